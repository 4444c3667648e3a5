#pragma once

// One probe run for several files ("-y -i a -i b -i c"): the encoder starts once instead of
// once a file (its start, not the header reading, is nearly all a probe's cost), and its text
// is cut into each file's text as a run of that file alone would print it: the banner, what
// was said while the file was opened, its "Input #0" block (numbered 0 as in a run of its own)
// and the run's closing line.
//
//     SharedProbeText text({a, b, c});          // the files, in the run's order
//     for each piece of the run:   for (auto& p : text.Read(piece)) keep(p.file, p.text);
//     at the run's end:            for (auto& p : text.Finish(trailer)) keep(p.file, p.text);
//                                  text.Whole(k): file k's text is as its own run prints it;
//                                  a file whose text is not whole is probed again.
//
// The encoder opens its inputs in order and stops at the first it cannot open: that file's
// text is its own run's (the same error, which names the file), the files after it are not
// probed.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tq {

// Layer: conversion core, Qt Core only.
class SharedProbeText
{
public:
    explicit SharedProbeText(const QStringList& sources = {});

    struct Piece
    {
        int file;
        QString text;
    };
    // A piece of the run's text: the text it settles for the files, in order. Text is settled
    // by whole lines; the unended rest waits for the next piece or the end.
    QList<Piece> Read(const QString& piece);
    // The run has ended: the rest. A run that stopped at a file it could not open has no
    // closing line for the files before that one; knownTrailer, when given (the closing text of
    // an earlier run that went through all its files), completes them.
    QList<Piece> Finish(const std::optional<QString>& knownTrailer = std::nullopt);

    // After Finish: whether file's text is whole.
    bool Whole(int file) const;
    // After Finish of a run that went through all its files: its closing text.
    std::optional<QString> Trailer() const;

    // A probe's text is a few kilobytes; a file's text past this bound is not kept, and an
    // unended line is cut there.
    static constexpr qsizetype MaxFileText = 256 * 1024;

private:
    enum class State
    {
        Start,  // nothing read yet
        Banner, // the encoder's version lines
        Before, // the current file's text before its block
        Block,  // its "Input #k" block (lines that begin with a blank)
        After   // the last file's block has ended: the run's closing text
    };
    void line(const QString& text, QList<Piece>& out);
    void give(int file, const QString& text, QList<Piece>& out);
    int files() const { return int(m_sources.size()); }
    // The run printed its last file's block.
    bool ranToEnd() const;

    QStringList m_sources;
    int m_file = 0;
    State m_state = State::Start;
    QString m_pending;
    QString m_banner;
    QString m_trailer;
    QList<qsizetype> m_given;
    QList<bool> m_whole;
    QList<bool> m_named; // a line given to the file holds its path
    bool m_finished = false;
};

} // namespace tq
