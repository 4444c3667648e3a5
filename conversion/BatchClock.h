#pragma once

// The time a batch still needs, from what the encoder reports.
//
// The window keeps one BatchClock per batch and feeds it as the batch goes:
//
//     drop:                   clock.StartBatch(files, now);
//     each file's turn:       clock.StartFile(now);
//     probe ended:            clock.SetLength(progress.Total());      // 0: unknown
//     each encode piece:      clock.Report(progress.Time(), progress.Speed());
//     file ended:             clock.FileDone(now);
//     status line, at most twice a second:
//                             TimeLeftText(fr, clock.FileLeft(), clock.BatchLeft())
//
// The current file's time left is (length - position) / speed, where the encoder's speed= is
// its own average since the run began, so the figure moves as the encoder's reports do and is
// never extrapolated between them. Files still to come have not been probed yet: each counts
// as long as the files done so far took on average (or, before the first is done, as long as
// the current one will have taken). Nothing is said when it would be a guess: no length, no
// speed yet, or a speed of zero.

#include <optional>

#include <QtGlobal>

namespace tq {

// Layer: conversion core (tq_conversion_core); no Qt beyond its types.
class BatchClock
{
public:
    void StartBatch(int files, qint64 nowMs);
    void StartFile(qint64 nowMs);
    // Files joined the batch under way.
    void AddFiles(int count) { m_files += count; }
    void SetLength(double seconds);
    void Report(double position, double speed);
    void FileDone(qint64 nowMs);

    // Seconds left for the current file, and for the whole batch (the current file included),
    // as of nowMs; nothing when unknown.
    std::optional<double> FileLeft() const;
    std::optional<double> BatchLeft(qint64 nowMs) const;

    int FilesDone() const { return m_done; }

private:
    int m_files = 0;
    int m_done = 0;
    qint64 m_fileStart = 0;
    qint64 m_doneMs = 0; // wall time the finished files took, together
    double m_length = 0.0;
    double m_position = 0.0;
    double m_speed = 0.0;
};

} // namespace tq
