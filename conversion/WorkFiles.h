#pragma once

// The life of an encode run's hidden work file beyond its run.
//
//     WorkFileHold hold;
//     work = CreateWorkFile(output);  hold.take(work);     // as the run starts
//     ... run fails to publish: hold.whereNow() says where the file is, even moved
//     hold.release();                                       // as the run ends
//     RemoveLeftoverWorkFiles(folder);                      // before a run in that folder
//
// While its run lasts, the program holds each work file open with a shared lock on it. The
// lock goes with the program however it ends (kill -9 included), so a work file that nobody
// holds is the leftover of a run whose program is gone: the next run in its folder removes
// it. A file's lock is taken right after the file is made; in that instant another program's
// clean-up could take it for a leftover, a window of a few microseconds that two programs
// would both have to hit in the same folder.

#include <QString>

namespace tq {

// Layer: conversion core (tq_conversion_core), no window; depends on Qt Core only.
class WorkFileHold
{
public:
    WorkFileHold() = default;
    WorkFileHold(const WorkFileHold&) = delete;
    WorkFileHold& operator=(const WorkFileHold&) = delete;
    ~WorkFileHold() { release(); }

    // Opens path and locks it (shared); false when the file cannot be opened.
    bool take(const QString& path);
    // Where the held file is now: its folder may have been renamed or moved since it was
    // taken (Linux reads it from the open file; elsewhere the path it was taken with). Empty
    // when it has been removed.
    QString whereNow() const;
    void release();

private:
    int m_fd = -1;
    QString m_path;
};

// Removes, from folder, the hidden work files ("." name ".part.mov", as CreateWorkFile makes
// them) that no program holds; returns how many went.
int RemoveLeftoverWorkFiles(const QString& folder);

} // namespace tq
