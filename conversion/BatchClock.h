#pragma once

// The time a batch still needs, from what the encoder reports and the lengths of the files to
// come as their probes tell them.
//
// The engine keeps one BatchClock per batch and feeds it as the batch goes:
//
//     a new batch:            clock.StartBatch(files, now);
//     files join it:          clock.AddFiles(count);
//     a probe ended (any file, ahead or at its turn):
//                             clock.SetLengthOf(index, probeProgress.Total());  // 0: unknown
//     a file's turn:          clock.StartFile(index, now);          // before its probe, if any
//     each encode piece:      clock.Report(progress.Time(), progress.Speed());
//     the file ended:         clock.FileDone(now);                  // converted or not
//     status line, at most twice a second:
//                             TimeLeftText(fr, clock.FileLeft(), clock.BatchLeft(now))
//
// The encoder's speed= is its own average since its run began, first frames included, and
// the time it has encoded is position / speed. The clock takes the encoder's rate (media
// seconds per second of encoding) from what it did between one report and the next, across the
// files of the batch, the latest counting most (a weight that halves every HalfLife seconds of
// encoding). So a run's start up to its first report, slow while the encoder sets up, is not
// counted, and the machine's load of a minute ago counts little. The current file's time left
// is its media still to convert at that rate: from its turn on, once its length is known,
// since the files before it tell the rate.
//
// The batch's time left adds the files to come: the media seconds they hold at the same rate
// (one batch has one target format), plus each file's time beside its encoding (the process
// starting and ending, the gap between files), as the files done took it on average. The
// batch's first file is no sample of that (its probe ran alone, and the next files' probes
// beside its encoding); until a second one is done, the current file's own so far stands for
// it.
//
// A file to come whose length is not known yet counts as long as the mean of the lengths known
// in the batch (the mean, not the median: it is a sum that is estimated). The batch figure is
// said only when that estimate is sound: when every file to come has a known length, or when
// at least MinSample lengths are known and their spread makes the estimated part uncertain by
// at most a tenth of the whole figure (one standard deviation of the unknown files' sum, with
// the mean's own uncertainty). A few very different lengths say nothing of the rest.
//
// Nothing is said when it would be a guess: no length for the current file, or no rate yet (it
// takes two reports with a speed); and no file figure between two files.

#include <optional>
#include <vector>

#include <QtGlobal>

namespace tq {

// Layer: conversion core (tq_conversion_core); no Qt beyond its types.
class BatchClock
{
public:
    // Known lengths needed before unknown ones are estimated from them.
    static constexpr int MinSample = 8;
    // Seconds of encoding over which the weight of what the encoder did halves.
    static constexpr double HalfLife = 10.0;

    void StartBatch(int files, qint64 nowMs);
    // Files joined the batch under way, at its end.
    void AddFiles(int count);
    // File index's length as its probe said it, in seconds; 0 or less: unknown. Indexes
    // outside the batch are ignored.
    void SetLengthOf(int index, double seconds);
    // File index's turn begins (its probe run, or its encode run when it was probed ahead).
    void StartFile(int index, qint64 nowMs);
    // The current file's encode run: position reached (s) and the encoder's speed= (media
    // seconds per second; 0 when none was read or it said N/A).
    void Report(double position, double speed);
    // The current file ended, converted or not.
    void FileDone(qint64 nowMs);

    // Earlier calls: the next file's turn, and the current file's length.
    void StartFile(qint64 nowMs) { StartFile(m_done, nowMs); }
    void SetLength(double seconds) { SetLengthOf(m_current, seconds); }

    // Seconds left for the current file, and for the whole batch (the current file included),
    // as of nowMs; nothing when unknown.
    std::optional<double> FileLeft() const;
    std::optional<double> BatchLeft(qint64 nowMs) const;

    int FilesDone() const { return m_done; }

private:
    // Media seconds per second of encoding; nothing before the batch's second report.
    std::optional<double> rate() const;
    // Each file's time beside its encoding (its process starting and ending, the gap before
    // it), as the files done took it on average.
    double besidePerFile(qint64 nowMs) const;

    std::vector<double> m_lengths; // per file; 0: unknown
    int m_current = -1;            // the file whose turn it is, or the last one done
    bool m_inFile = false;
    int m_done = 0;
    qint64 m_lastDone = 0; // the last file's end, or the batch's start

    // The current file's last report, and the one its next increment is counted from.
    double m_position = 0.0;
    bool m_anchored = false;
    double m_anchorPosition = 0.0;
    double m_anchorEncoded = 0.0;
    double m_fileEncoded = 0.0; // seconds of encoding counted in the current file

    // The rate's weighted sums.
    double m_rateMedia = 0.0;
    double m_rateSeconds = 0.0;
    // The files done after the batch's first: their time beside their encoding, together.
    double m_besideSeconds = 0.0;
    int m_besideFiles = 0;
};

} // namespace tq
