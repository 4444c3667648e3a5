#pragma once

// Reading the encoder's console text: the source's length from the probe run and the
// position reached from the encode run, turned into the progress bar's value.
//
// The window keeps one ConsoleProgress and feeds it every piece it appends to the console:
//
//     NextFile:                progress.StartFile();
//     WinShell_DataAvailable:  text = WinShell->ReadAll(); append text to OutputField;
//                              encoding ? progress.EncodeText(text) : progress.ProbeText(text);
//                              ShowBar(progress.Bar());
//     WinShell_Completed, probe ended:
//                              text = WinShell->ReadAll(); append it; progress.ProbeText(text);
//                              progress.StartEncode(); ShowBar(progress.Bar()); start encoding
//     WinShell_Completed, encode ended:
//                              read and append the rest as usual; the bar goes back to 0
//
// where ShowBar(v) sets bar's range to (0, 0) -- busy -- when v is ConsoleProgress::Busy and
// to (0, 100) with value v otherwise.
//
// The encoder writes in chunks as small as one byte, so a marker or a clock time may be cut
// between two pieces: the unfinished tail of a piece is kept and read with the next one.
// The duration is the one found in the probe's text as a whole; a later piece never resets
// it. An encode piece without a complete position leaves time and bar as they were; the bar
// never moves back within a file and stays within 0 to 100. With no known duration
// ("Duration: N/A", or none at all) the bar is busy during the encode run.
//
// The probe's text also tells which kinds of streams the source holds (its "Stream #0:n: Video:"
// lines; an attached picture, cover art, is not video), what its picture is (Picture(), for
// the encode run's arguments), and the encode run's last position how long the output came
// out: ShortOutput() is true when it fell clearly short of the source's length (a source cut
// short, whose encoder still ends with status 0).
//
// The source's length is that of its longest audio or video stream where the probe lists the
// streams' own lengths (Matroska's DURATION tags): a subtitle cue or an attachment may make
// the container's "Duration:" far longer than any picture or sound an output can hold.
// Otherwise it is the container's "Duration:".
//
// Every piece costs time in proportion to its own length, whatever came before, and what is
// kept between pieces is bounded.

#include <optional>

#include <QString>

#include "conversion/CommandBuilder.h"

namespace tq {

// Reads the clock time HH:MM:SS.hh that follows the first occurrence of marker in text
// (letter case of the marker ignored), taking length characters from the marker on.
// Returns the seconds; 0 when the marker is missing, when the text after it is not a number
// ("N/A"), or when the text ends before the clock time is complete. A clock time that starts
// with "-" is read as negative as a whole.
// Usual calls: RegexMe(piece, "Duration: ", 21) and RegexMe(piece, "Time=", 16).
float RegexMe(const QString& text, const QString& marker, int length);

// Layer: conversion core (tq_conversion_core), no window; depends on Qt Core only.
class ConsoleProgress
{
public:
    // Bar() while the encode run of a file of unknown length is under way.
    static constexpr int Busy = -1;

    // A new file: duration unknown, time 0, bar 0, probe text expected.
    void StartFile();
    // A piece of the probe run's text.
    void ProbeText(const QString& piece);
    // The probe run has ended and the encode run starts.
    void StartEncode();
    // A piece of the encode run's text. Returns true when Bar() changed.
    bool EncodeText(const QString& piece);

    // The source's length in seconds; 0 while unknown. From StartEncode() on, the longest of
    // its first video and first audio stream where the probe gave both their lengths.
    double Total() const { return m_total.value_or(0.0); }
    bool DurationKnown() const { return m_total.has_value(); }
    // The last position read in the encode run, in seconds (may be negative at the start).
    double Time() const { return m_time; }
    // 0..100, or Busy.
    int Bar() const { return m_bar; }
    // The encoder's last speed= in the encode run (media seconds per second, its average since
    // the run began); 0 while none was read or it said N/A.
    double Speed() const { return m_speed; }

    // The probe's text listed at least one stream (of any kind), and whether one of them is
    // video: an attached picture (cover art) is not.
    bool StreamsListed() const { return m_streams > 0; }
    bool HasVideo() const { return m_picture.has_value(); }
    // What the probe said of the first video stream; a default SourcePicture when none.
    SourcePicture Picture() const { return m_picture.value_or(SourcePicture()); }

    // A position was read in the encode run, and the last one lies more than a second and more
    // than 5 % short of the known length. False whenever either is unknown.
    bool ShortOutput() const;

private:
    void readStreamLines(const QString& piece);
    void readProbeLine(QStringView line);
    void readSpeed(const QString& piece);

    enum class Stage
    {
        Probe,
        Encode
    };

    Stage m_stage = Stage::Probe;
    bool m_durationDecided = false; // the probe's "Duration:" was read, as a time or as N/A
    std::optional<double> m_total;
    double m_time = 0.0;
    int m_bar = 0;
    QString m_tail; // unfinished end of the previous piece
    bool m_timeRead = false;
    double m_speed = 0.0;
    QString m_speedTail; // unfinished speed= at the end of the previous piece
    int m_streams = 0;
    std::optional<SourcePicture> m_picture; // the first video stream
    bool m_audioListed = false;
    std::optional<double> m_videoLength, m_audioLength; // the first video and audio stream's
    enum class Role
    {
        None,
        FirstVideo,
        FirstAudio
    };
    Role m_lastStream = Role::None; // whose metadata the probe lines now give
    QString m_probeLine;            // unfinished last line of the probe's text
    bool m_probeLineTooLong = false;
};

} // namespace tq
