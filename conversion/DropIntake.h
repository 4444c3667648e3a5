#pragma once

// From the items dropped on the console to the rows of the batch queue `droplst`.
//
// `OutputField_DropObject` (when no encode run is under way) does
//
//     const QList<QueuedFile> queue = QueueFromDrop(event->mimeData()->urls());
//     droplst->clear(); for (file : queue) droplst->addItem(file.path);  // + its problem
//
// Items that carry no local file are skipped. A dropped folder queues what is inside it,
// recursively and in path order, leaving out hidden entries and never renaming them (links
// to folders inside it are not followed, so a link loop cannot stall the drop). A dropped
// file whose path has no extension (`getextension` of the whole path is empty) is renamed on
// disk to its name + ".mov" and queued under that name -- unless a file of that name
// exists or the rename fails: then it keeps its name and is queued as it is.
//
// Nothing dropped is left out silently: a name that is not valid UTF-8 cannot be handed to
// the encoder intact (its text would carry U+FFFD and name another file), so it is queued
// with the problem NameNotUtf8, and the window fails it with a reason instead of running the
// encoder. Whether a queued path is a regular file is asked at its turn, with SourceProblemOf.

#include <QList>
#include <QStringList>
#include <QUrl>

namespace tq {

enum class SourceProblem
{
    None,
    NameNotUtf8, // the name's bytes are not UTF-8: the text of the path is not the file
    NotRegular,  // a named pipe, device, socket or folder: nothing the encoder may read
};

// Layer: conversion core (tq_conversion_core), no window; depends on Qt Core only.
struct QueuedFile
{
    QString path; // for NameNotUtf8, the name decoded with U+FFFD where its bytes are not UTF-8
    SourceProblem problem = SourceProblem::None;
    friend bool operator==(const QueuedFile&, const QueuedFile&) = default;
};

QList<QueuedFile> QueueFromDrop(const QList<QUrl>& urls);

// The paths of QueueFromDrop, problems left aside.
QStringList QueueRowsFromDrop(const QList<QUrl>& urls);

// What is inside folder and its subfolders, hidden entries left out, sorted by path.
QList<QueuedFile> FilesInFolder(const QString& folder);

// Renames path to path + ".mov" unless that name is taken; returns the name the file now has.
QString GiveMovExtension(const QString& path);

// NotRegular when path names something that exists and is neither a regular file nor a link
// to one (reading a named pipe would block the encoder for ever). A path that names nothing
// is None: the encoder reports it.
SourceProblem SourceProblemOf(const QString& path);

} // namespace tq
