#pragma once

// What keeps a batch from destroying files: output names checked against the batch's own
// sources as the file system sees them, and encode runs that write into a hidden work file
// that takes the output's name only once the run has succeeded.
//
//     BatchFiles files;                       // emptied at each accepted drop
//     for (row : queue) files.addSource(row, IdentityOf(row));
//     output = UniqueOutput(OutputPathFor(...), [&](auto& p) { return files.taken(p); });
//     files.addOutput(output);
//     work = CreateWorkFile(output);          // the encoder writes here
//     ... exit status 0, complete:
//             PublishWorkFile(work, output, &error)                (replaces an older output)
//     ... exit status 0, but shorter than its source (ConsoleProgress::ShortOutput()):
//             PublishIncompleteWorkFile(work, output, &published, &error)
//                                                      (never replaces anything; say `published`)
//     ... anything else:  QFile::remove(work)                     (an older output survives)

#include "conversion/DropIntake.h"

#include <QSet>
#include <QString>

namespace tq {

// Layer: conversion core (tq_conversion_core), no window; depends on Qt Core only.
class BatchFiles
{
public:
    void clear();
    // A file queued in this batch: no output of the batch may land on it. identity: the file's,
    // as the caller found it (IdentityOf, or the drop's walk); none when nothing is there.
    void addSource(const QString& path, const std::optional<FileIdentity>& identity);
    // An output named in this batch: no later output may take its name.
    void addOutput(const QString& path);
    // path names a source or an output of this batch: the same place (its folder compared
    // through its canonical path, so a link to a folder is that folder), or, for a file that
    // exists, the same file (device and inode: a hard link or a link to a source).
    bool taken(const QString& path) const;

private:
    QSet<QString> m_places;
    QSet<FileIdentity> m_sourceFiles;
    // The last source's folder and its canonical path: a drop's files come folder by folder.
    QString m_lastFolder, m_lastFolderCanonical;
};

// The place path names: its folder's canonical path and its file name. For a folder that
// does not exist, the cleaned absolute path.
QString PlaceOf(const QString& path);

// Creates, beside output and exclusively (never over an existing file), an empty hidden
// file whose name ends in ".mov" like the output's, so the encoder picks the same container
// from the name, and fits in 255 bytes. When it cannot be created (a folder that is gone or
// closed), returns such a name all the same: the encoder then reports why it cannot write.
QString CreateWorkFile(const QString& output);

// Gives work the name output, replacing a file of that name in one step. On failure leaves
// both as they are and says why in error.
bool PublishWorkFile(const QString& work, const QString& output, QString* error);

// The output of a run that came out shorter than its source: it never replaces a file, so an
// earlier output of that name (a complete one, say, from before the source was cut) keeps its
// bytes. It takes output when no file has that name, otherwise the first free of
// "name_[TAG] (incomplete).mov", "name_[TAG] (incomplete 2).mov", ... (the source's part of the
// name shortened so that it stays within 255 bytes). Each name is taken in one step that fails
// if the name exists meanwhile. *published receives the name taken. On failure leaves work as
// it is and says why in error.
bool PublishIncompleteWorkFile(const QString& work, const QString& output, QString* published,
                               QString* error);

// "name_[TAG].mov" -> "name_[TAG] (incomplete).mov" (n 1), "name_[TAG] (incomplete 2).mov"...
QString IncompleteOutputName(const QString& output, int n);

} // namespace tq
