#pragma once

// From the items dropped on the console to the files of the batch queue.
//
// A drop is walked in two forms that share one walk: DropWalk (DropWalk.h) walks on a thread
// of its own and hands the files over in pieces as it finds them, so that a folder of many
// thousand files never holds up the window; QueueFromDrop walks while the caller waits:
//
//     int leftOut = 0;
//     const QList<QueuedFile> queue = QueueFromDrop(urls, &leftOut);
//
// Items that carry no local file are skipped. The queue follows the order of the dropped
// items. A dropped folder queues what is inside it, recursively and in path order, leaving
// out hidden entries (the encoder's work files among them) and the outputs of this program
// (IsProgramOutputName: converting them again would make "clip_[MP4]_[MP4].mov"; the walk
// counts them so that the console can say so), and never renaming anything. Links to folders
// inside it are not followed, so a link loop cannot stall the walk. A file dropped by itself
// is always queued, whatever its name; one whose path has no extension (`getextension` of the
// whole path is empty) is renamed on disk to its name + ".mov" and queued under that name --
// unless a file of that name exists or the rename fails: then it keeps its name and is
// queued as it is.
//
// A file is queued once per drop: the same item dropped twice, a folder and a file inside it,
// a hard link or a link to a file already queued (FileIdentities: device and inode).
//
// Nothing dropped is left out silently: a name that is not valid UTF-8 cannot be handed to
// the encoder intact (its text would carry U+FFFD and name another file), so it is queued
// with the problem NameNotUtf8, and the batch fails it with a reason instead of running the
// encoder. Whether a queued path is a regular file is asked at its turn, with SourceProblemOf.

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTypeInfo>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace tq {

enum class SourceProblem
{
    None,
    NameNotUtf8, // the name's bytes are not UTF-8: the text of the path is not the file
    NotRegular,  // a named pipe, device, socket or folder: nothing the encoder may read
};

// A file as the file system tells files apart: two paths name the same file when they give
// the same device and inode (a hard link, a link to it, the same path written twice).
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    friend size_t qHash(const FileIdentity& id, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, id.device, id.inode);
    }
};

// Layer: conversion core (tq_conversion_core), no window; depends on Qt Core only.
struct QueuedFile
{
    QueuedFile() = default;
    QueuedFile(QString filePath, SourceProblem fileProblem = SourceProblem::None,
               std::optional<FileIdentity> fileIdentity = std::nullopt)
        : path(std::move(filePath)), problem(fileProblem), identity(fileIdentity)
    {
    }

    QString path; // for NameNotUtf8, the name decoded with U+FFFD where its bytes are not UTF-8
    SourceProblem problem = SourceProblem::None;
    // The file's identity as the drop's walk found it, so that the batch, on the interface
    // thread, need not ask the file system again; none: not known (asked when queued).
    std::optional<FileIdentity> identity;
    // The same entry of a queue: the same path and problem (the identity is what was found of
    // that path).
    friend bool operator==(const QueuedFile& a, const QueuedFile& b)
    {
        return a.path == b.path && a.problem == b.problem;
    }
};

} // namespace tq

// A queue of many thousand files grows by moving its memory, not by moving each file.
Q_DECLARE_TYPEINFO(tq::QueuedFile, Q_RELOCATABLE_TYPE);

namespace tq {

// The identity of the file path names, links followed; none when nothing can be found there.
std::optional<FileIdentity> IdentityOf(const QString& path);

// The files met so far, by identity: a queue's files, to keep a file from being queued twice.
//
//     FileIdentities queued;
//     for (file : files) if (queued.insert(file.path)) queue.append(file);
class FileIdentities
{
public:
    // Records the file path names; false when it was met before. A path that names nothing
    // (a file gone, a dangling link) is always new: it is queued and fails at its turn.
    bool insert(const QString& path);
    bool insert(const FileIdentity& id);
    bool contains(const QString& path) const;
    bool contains(const FileIdentity& id) const { return m_ids.contains(id); }
    void clear() { m_ids.clear(); }
    qsizetype size() const { return m_ids.size(); }

private:
    QSet<FileIdentity> m_ids;
};

// name (a file name, no folder) is one this program gives its outputs: the source's name, "_["
// and a format tag ("MP4", "VURirUvi", "DV") and "]", then a batch's number (" (2)", " (3)",
// ...) and an incomplete output's words (" (incomplete)", " (incomplete 2)", ...) when
// present, and ".mov". ASCII letter case is ignored.
bool IsProgramOutputName(QStringView name);

// The walk both forms share. Each file to queue is handed to take as soon as it is known, in
// queue order; stopped (when given) is asked between the entries of a folder and between the
// dropped items, and the walk ends as soon as it answers true. Returns how many outputs of
// this program were left out of the dropped folders.
int WalkDrop(const QList<QUrl>& urls, const std::function<void(QueuedFile&&)>& take,
             const std::function<bool()>& stopped = {});

// The whole queue of a drop, walked while the caller waits; *leftOutOutputs (when given)
// receives the number of program outputs left out of the dropped folders.
QList<QueuedFile> QueueFromDrop(const QList<QUrl>& urls, int* leftOutOutputs = nullptr);

// Renames path to path + ".mov" unless that name is taken; returns the name the file now has.
QString GiveMovExtension(const QString& path);

// NotRegular when path names something that exists and is neither a regular file nor a link
// to one (reading a named pipe would block the encoder for ever). A path that names nothing
// is None: the encoder reports it.
SourceProblem SourceProblemOf(const QString& path);

} // namespace tq
