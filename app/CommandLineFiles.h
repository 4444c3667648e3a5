#pragma once

// The files and folders named on the command line, as the file items of a drop.
//
//     QApplication application(argc, argv);          // takes Qt's own options out of argv
//     const CommandLineFiles files = ReadCommandLine(argc, argv, CurrentFolderBytes());
//     if (!files.error.isEmpty()) { print it; return 2; }
//     ... window.OpenFiles(files.items);
//
// An argument is a file or folder; "--" ends the options, so that a name that begins with "-"
// can follow it. The program has no options of its own: any other argument that begins with
// "-" before "--" is an error. A relative name is made absolute against the folder the program
// was started in; "." parts and doubled slashes go, ".." stays (it is the file system's to
// resolve, through links). The bytes of a name are kept as they are, as a drop keeps them, so
// that a name that is not UTF-8 still names its file (the batch then says why it cannot take
// it).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace tq {

struct CommandLineFiles
{
    QList<QUrl> items; // in the order given
    QString error;     // what is wrong with the command line; empty when nothing is
};

// argv[1] to argv[argc - 1]; workingFolder is an absolute path.
CommandLineFiles ReadCommandLine(int argc, const char* const* argv,
                                 const QByteArray& workingFolder);

// The file item of an absolute path's bytes: a "file:" URL whose path carries those bytes.
QUrl FileItem(const QByteArray& absolutePath);

// The folder the program runs in, as the system names it (bytes, not text).
QByteArray CurrentFolderBytes();

} // namespace tq
