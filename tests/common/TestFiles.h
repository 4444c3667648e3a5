#pragma once

// Proving that nothing else was touched: file hashes and a snapshot of a whole folder tree.
//
//     const auto before = snapshotTree(dir.path());
//     ... run the code under test ...
//     QCOMPARE(snapshotTree(dir.path()), before);   // or compare with an expected change

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace tq::test {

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
// its hash, a folder to "dir", a symbolic link to "link:" and its target.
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
        else
            snapshot.insert(relative, fileHash(path));
    }
    return snapshot;
}

} // namespace tq::test
