#pragma once

#include <QFile>
#include <QString>

namespace tq {

// Layer: conversion core (tq_conversion_core); Qt Core only.
// The log file of a batch: everything the console shows of it, written as it comes, so that the
// user can read a batch again after the console has dropped its old lines, or after the
// program has crashed. Each batch writes a new file, named after the date and time it started,
// in the user's state folder (Folder()); the newest KeptLogs logs stay, the older ones are
// removed when a new batch starts. The folder is the user's alone (0700), each log too (0600):
// encoder text holds the paths of the user's files.
//
// A log that cannot be written costs the batch nothing: a folder that cannot be made, a file
// that cannot be made or a write that fails turns the log off until the next start(), with no
// message. Each piece is one write() to the file, unbuffered and without fsync: the text is the
// kernel's as soon as it is appended, so a crash of the program keeps it, and a piece costs one
// system call.
//
//     BatchLog log(french);                  // a member of the window, for the whole session
//     log.start();                           // a batch starts (false: no log for this batch)
//     log.append(piece);                     // each piece the console shows, as it comes
//     log.appendKept(outcomeLine);           // outcome and summary lines, never cut by MaxBytes
//     log.finish();                          // the batch ended (start() also ends the last)
class BatchLog
{
public:
    // Logs kept in the folder, the one being written included.
    static constexpr int KeptLogs = 10;
    // Bytes of append()'s text that one log takes: an encoder that prints without end (a
    // broken source may print an error line per frame) must not fill the user's disk. The
    // text of a usual batch is far smaller, a few hundred kilobytes per hour of encoding.
    // Beyond it a log ends its encoder text with one line saying so; appendKept's lines are
    // still written.
    static constexpr qint64 MaxBytes = qint64(64) << 20;

    explicit BatchLog(bool french = false) : m_french(french) {}
    BatchLog(const BatchLog&) = delete;
    BatchLog& operator=(const BatchLog&) = delete;

    // The language of the line that says a log is full.
    void setFrench(bool french) { m_french = french; }

    // Where logs go: $XDG_STATE_HOME/trevalo-quelvane/logs (when XDG_STATE_HOME is not set or
    // not an absolute path, ~/.local/state/trevalo-quelvane/logs); on macOS
    // ~/Library/Logs/Trevalo Quelvane.
    static QString Folder();

    // Ends the log being written, if any, and starts the log of a new batch: makes the folder
    // if need be, a new file named yyyy-MM-dd_HH-mm-ss.log after the local time (with _2,
    // _3... when that name is taken), and removes the older logs beyond KeptLogs. False when
    // no log could be made: append() then writes nothing until the next start().
    bool start();
    // Writes the text at the end of the log, as UTF-8.
    void append(const QString& text);
    // Writes the text like append(), also beyond MaxBytes.
    void appendKept(const QString& text);
    // Ends the log being written; append() writes nothing until the next start().
    void finish();

    bool isOn() const { return m_file.isOpen(); }
    // The log being written; empty when none.
    QString path() const { return isOn() ? m_file.fileName() : QString(); }

private:
    void write(const QByteArray& bytes);
    // Removes the oldest logs of the folder so that KeptLogs remain, the new one among them.
    void removeOldLogs(const QString& folder) const;

    bool m_french;
    QFile m_file;
    qint64 m_textBytes = 0; // bytes of append()'s text written
    bool m_full = false;
};

} // namespace tq
