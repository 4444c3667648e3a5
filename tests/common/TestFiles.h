#pragma once

// Files in tests: writing and reading whole files, copying a clip into a folder tree, and
// proving that nothing else was touched (file hashes and a snapshot of a whole folder tree).
//
//     QVERIFY(writeFileBytes(dir.filePath("a/notes.txt"), "notes"));
//     const auto before = snapshotTree(dir.path());
//     ... run the code under test ...
//     QCOMPARE(snapshotTree(dir.path()), before);   // or compare with an expected change

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tq::test {

// The whole file, or an empty array when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes as the whole file at path, making its folders; true when every byte was
// written. An old file there is removed first: rewriting a truncated file makes ext4 flush
// it on close, which slows tests that write thousands of files a hundredfold.
inline bool writeFileBytes(const QString& path, const QByteArray& bytes = {})
{
    QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A copy of file at root/relative, folders made as needed; the copy's path, or empty on
// failure.
inline QString copyInto(const QString& file, const QString& root, const QString& relative)
{
    const QString target = QDir(root).filePath(relative);
    if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
        return QString();
    return target;
}

// SHA-256 of the file's bytes; a null array when it cannot be read.
inline QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

// Every entry under root (hidden ones included), by path relative to root: a file maps to
// its hash, a folder to "dir", a symbolic link to "link:" and its target, a named pipe or
// device to "special".
inline QMap<QString, QByteArray> snapshotTree(const QString& root)
{
    QMap<QString, QByteArray> snapshot;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = base.relativeFilePath(path);
        if (info.isSymLink())
            snapshot.insert(relative, "link:" + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            snapshot.insert(relative, "dir");
        else if (info.exists() && !info.isFile())
            snapshot.insert(relative, "special"); // reading a named pipe would block
        else
            snapshot.insert(relative, fileHash(path));
    }
    return snapshot;
}

// How a tree's snapshot now differs from before beyond the expected changes: the entries in
// added must be new, those in removed must be gone (paths relative to the root), and every
// other entry must be there with the same bytes. One line per difference ("gone: ",
// "changed: ", "appeared: ", "still there: ", "already there before: ", "missing: " and the
// path); empty when nothing else changed.
inline QStringList treeChanges(const QMap<QString, QByteArray>& before,
                               const QMap<QString, QByteArray>& now, const QStringList& added,
                               const QStringList& removed = {})
{
    const QSet<QString> expectedNew(added.begin(), added.end());
    const QSet<QString> expectedGone(removed.begin(), removed.end());
    QStringList problems;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (expectedGone.contains(it.key())) {
            if (now.contains(it.key()))
                problems << QStringLiteral("still there: ") + it.key();
        } else if (!now.contains(it.key())) {
            problems << QStringLiteral("gone: ") + it.key();
        } else if (now.value(it.key()) != it.value()) {
            problems << QStringLiteral("changed: ") + it.key();
        }
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!before.contains(it.key()) && !expectedNew.contains(it.key()))
            problems << QStringLiteral("appeared: ") + it.key();
    for (const QString& name : added) {
        if (before.contains(name))
            problems << QStringLiteral("already there before: ") + name;
        else if (!now.contains(name))
            problems << QStringLiteral("missing: ") + name;
    }
    return problems;
}

} // namespace tq::test
