#pragma once

// What every load and quitting run checks around the real window: the sources keep their
// bytes, nothing appears or changes but the expected outputs, and the memory the process
// holds.
//
//     const TreeGuard guard(dir.path());
//     ... the batch ...
//     QVERIFY2(guard.onlyAdded(expectedOutputs, &why), qPrintable(why));

#include "conversion/main.h"
#include "TestFiles.h"

#include <QFile>
#include <QSet>
#include <QStringList>

namespace tq::test {

// A folder tree as it was when the guard was made.
class TreeGuard
{
public:
    explicit TreeGuard(const QString& root) : m_root(root), m_before(snapshotTree(root)) {}

    // True when the tree now holds exactly what it held, with the same bytes, plus the
    // files named in added (paths relative to the root); otherwise why says what differs.
    bool onlyAdded(const QStringList& added, QString* why) const
    {
        const QMap<QString, QByteArray> now = snapshotTree(m_root);
        const QSet<QString> expectedNew(added.begin(), added.end());
        QStringList problems;
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            if (!now.contains(it.key()))
                problems << QStringLiteral("gone: ") + it.key();
            else if (now.value(it.key()) != it.value())
                problems << QStringLiteral("changed: ") + it.key();
        }
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (!m_before.contains(it.key()) && !expectedNew.contains(it.key()))
                problems << QStringLiteral("appeared: ") + it.key();
        }
        for (const QString& name : added) {
            if (m_before.contains(name))
                problems << QStringLiteral("already there before: ") + name;
            else if (!now.contains(name))
                problems << QStringLiteral("missing: ") + name;
        }
        if (why)
            *why = problems.mid(0, 10).join(QStringLiteral("; "));
        return problems.isEmpty();
    }

    bool unchanged(QString* why) const { return onlyAdded({}, why); }

private:
    QString m_root;
    QMap<QString, QByteArray> m_before;
};

// The resident memory of this process in KiB, from /proc/self/status (Linux); 0 if unknown.
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A /proc file has no size, so it is read whole rather than line by line to its end.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace tq::test
