#pragma once

// From the items dropped on the console to the rows of the batch queue `droplst`.
//
// `OutputField_DropObject` (when no encode run is under way) does
//
//     const QStringList rows = QueueRowsFromDrop(event->mimeData()->urls());
//     droplst->clear(); for (row : rows) droplst->addItem(row);
//
// Items that carry no local file are skipped. A dropped folder queues the files inside it,
// recursively and in path order, leaving out hidden entries and never renaming them (links
// to folders inside it are not followed, so a link loop cannot stall the drop). A dropped
// file whose path has no extension (`getextension` of the whole path is empty) is renamed on
// disk to its name + ".mov" and queued under that name -- unless a file of that name
// exists or the rename fails: then it keeps its name and is queued as it is.

#include <QList>
#include <QStringList>
#include <QUrl>

namespace tq {

QStringList QueueRowsFromDrop(const QList<QUrl>& urls);

// The files inside folder and its subfolders, hidden entries left out, sorted by path.
QStringList FilesInFolder(const QString& folder);

// Renames path to path + ".mov" unless that name is taken; returns the name the file now has.
QString GiveMovExtension(const QString& path);

} // namespace tq
