#pragma once

// The batch: the files queued from drops, converted one after another by the encoder, each
// with a probe run (its length and streams) and an encode run into a hidden work file that
// takes the output's name once the run has succeeded. No window: the conversion window gives
// it values and shows what its signals say.
//
//     BatchEngine engine(runner);                 // runner: the window's WinShell, or its own
//     engine.setLanguage(french); engine.setEncoder(ffpath);
//     engine.add(queue, {mode, level, destination});     // a drop: a new batch
//       -> batchStarted(), fileStarted(0, n), consoleText(...)..., bar(...), timeLeft(...),
//          keptText("[Completed]"), fileEnded(0, Completed), fileStarted(1, n), ...,
//          keptText(summary, when a file was not converted), batchEnded(done, failed)
//     engine.add(more, ...);                      // a drop during the batch: appended
//       -> queueGrew(current, n + more)
//     engine.stop();                              // Esc: the current file "[Stopped]"
//     engine.abort();                             // quitting: nothing more is reported
//
// The queue only grows: files added during a batch join its end, whatever the batch is doing,
// except files already in it (the same file: device and inode). One encode run at a time; the
// next files are probed beside it (a probe reads only the headers), several in one run of the
// encoder, whose start is nearly all a probe's cost (and a run beside an encode slows it by
// about as much whatever it probes, so the fewer runs the better); the batch's first file is
// probed in one run with the next few. Each file's text is shown at its turn, so the console
// reads file by file as though each probe ran then, alone.

#include "conversion/BatchClock.h"
#include "conversion/ConsoleProgress.h"
#include "conversion/DropIntake.h"
#include "conversion/OutputFiles.h"
#include "conversion/SharedProbeText.h"
#include "conversion/WorkFiles.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace tq {

class WinShellRunner;

// Layer: conversion core (tq_conversion_core), no window; depends on Qt Core only.
class BatchEngine : public QObject
{
    Q_OBJECT
public:
    // What a batch converts to; taken as the batch starts.
    struct Target
    {
        QString mode = QStringLiteral("mp4"); // "mp4", "apple" or "dv"
        int level = 0;                        // ProRes profile number
        QString destination;                  // the outputs' folder; empty: beside each source
    };

    // How a file of the batch ended: its mark in the console.
    enum class Outcome
    {
        Completed,  // "[Completed]"
        Incomplete, // "[Incomplete]": the output is kept, but clearly shorter than the source
        Failed,     // "[Failed]": no output
        Stopped     // "[Stopped]": the user stopped the batch during this file
    };
    Q_ENUM(Outcome)

    // The files after the current one are probed beside its encode run, up to ProbeAhead of
    // them in one run of the encoder, and ProbeFirst where the next file itself is not probed
    // yet (its run must end within the current encode). A file not probed ahead (the batch's
    // first) is probed in one run with the ProbeFirst files after it.
    static constexpr int ProbeAhead = 32;
    static constexpr int ProbeFirst = 4;

    // runner: the process runner to use (the window's own control); the engine makes its own
    // when there is none. Either way the engine alone starts and stops its runs.
    explicit BatchEngine(WinShellRunner* runner = nullptr, QObject* parent = nullptr);
    ~BatchEngine() override;

    // The interface language of the console's lines, and the encoder program.
    void setLanguage(bool french) { m_french = french; }
    void setEncoder(const QString& program)
    {
        m_encoder = program;
        m_probesShared = true;
        m_probeTrailer.reset();
    }
    QString encoder() const { return m_encoder; }

    // Starts a batch of files for target, or, while a batch runs, appends the files to it
    // (its target stays the batch's own). Files already in the batch are left out. Returns
    // how many files were queued: 0 for an empty list or files all queued already.
    int add(const QList<QueuedFile>& files, const Target& target);
    // While the intake is open (files of a drop still being found), a batch that has converted
    // all it holds waits for more instead of ending; closing it ends such a batch.
    void setIntakeOpen(bool open);

    // Stops the batch under way: the encoder is stopped as when quitting, its unfinished
    // output removed, the current file marked "[Stopped]", the files not started left, and
    // batchStopped() emitted. Nothing happens without a batch.
    void stop();
    // Stops a run under way without reporting anything (the program is quitting): no encoder
    // process outlives the engine, and no unfinished output stays.
    void abort();

    // From start() to the last file's end (or a stop).
    bool running() const { return m_active; }
    // A file is being worked on (a probe or encode run, or a failure on its way).
    bool processing() const { return m_processing; }
    // An encode run (not a probe run) is under way.
    bool encoding() const { return m_encoding; }
    const QList<QueuedFile>& queue() const { return m_queue; }
    int current() const { return m_current; }
    int completed() const { return m_completed; }
    int failed() const { return m_failed; }
    // The output file of the current file (empty before the first or after a failure
    // without run), and the hidden file its encode run writes (empty when none is under way).
    QString currentOutput() const { return m_currentOutput; }
    QString currentWorkFile() const { return m_currentWork; }
    // The current file's arguments for the encode run (empty before its probe has run).
    QStringList encodeArguments() const { return m_encodeArguments; }
    const ConsoleProgress& progress() const { return m_progress; }
    WinShellRunner* runner() const { return m_runner; }

    // The runner's two events, connected as the engine is made: a piece of console text, and
    // the end of a run (the probe's, then the encode's).
    void WinShell_DataAvailable();
    void WinShell_Completed();

signals:
    // A new batch starts (not files joining the running one).
    void batchStarted();
    // Files joined the running batch: it now holds count files, index the current one.
    void queueGrew(int index, int count);
    // The console's text: the encoder's pieces and the engine's own lines.
    void consoleText(const QString& text);
    // Text the console must keep however long the batch: each file's mark ("[Completed]"...)
    // and the summary that names every file not converted, with its reason.
    void keptText(const QString& text);
    // File index (from 0) of count starts: its probe run, or its failure without a run.
    void fileStarted(int index, int count);
    // The bar: 0..100, or ConsoleProgress::Busy.
    void bar(int value);
    // The time left, at most twice a second during an encode run: for the current file, for
    // the whole batch (only when it holds more than one file), and the batch's part done
    // (0..1).
    void timeLeft(std::optional<double> file, std::optional<double> batch, double done);
    // File index ended with outcome; its mark is already in the console.
    void fileEnded(int index, tq::BatchEngine::Outcome outcome);
    // The last file has ended by itself.
    void batchEnded(int completed, int failed);
    // stop() ended the batch: converted, and files not converted (the current one included).
    void batchStopped(int completed, int notConverted);
    // A file's turn came with no encoder to run: the batch waits; the owner warns and quits.
    void encoderMissing();

private:
    void NextFile();
    // The current file's probe: its text, and its end (started: the encoder could be run).
    void probeText(const QString& piece);
    // The current file's probe: the text its probe ahead gave, shown with its end, or, with
    // none, one run for it and the next files (it waits for its end), or a run of its own, in
    // view.
    void probeCurrent();
    void probeEnded(bool started);
    // While an encode run is under way and no other probe runs, and a file within half of
    // ProbeAhead files of the current one is not probed yet: one probe run for it and the
    // files after it not yet probed (or for it alone, where shared runs are not understood).
    void probeAhead();
    // Whether file index is still to probe (and can be: it is there, a regular file).
    bool needsProbe(int index) const;
    // File first and the files after it still to probe, files of them at most; one run of the
    // encoder probes them all.
    QList<int> probeGroup(int first, int files) const;
    void startProbeRun(const QList<int>& group);
    // The current file's probe run of its own, in view.
    void probeAlone();
    void proberData();
    void keepProbeText(const QList<SharedProbeText::Piece>& pieces);
    void proberCompleted();
    void forgetProbeOf(int index);
    void stopProbesAhead();
    void encodeEnded();
    void finishFile(Outcome outcome, const QString& lastText);
    void endBatch();
    void failWithoutRun(const QString& reason);
    void removePartialOutput();
    // Stops a run under way (or a failure on its way): its end is not reported, its work file
    // removed. Returns whether anything was under way.
    bool stopRun();
    void reportTimeLeft();
    // Reads the console text of the current run for its last line that is not a progress
    // line: the encoder's own reason when it fails.
    void readLines(const QString& piece);
    // The line that names every file of the batch that was not converted.
    QString summary(int notStarted) const;

    WinShellRunner* m_runner = nullptr;
    WinShellRunner* m_prober = nullptr;
    // What the probes ahead said, by file: kept until the file's turn.
    struct Probed
    {
        QString text;
        bool ended = false;
        bool started = false;
    };
    QHash<int, Probed> m_probed;
    QList<int> m_probeGroup;     // the files the prober's run probes, in its order
    SharedProbeText m_probeText; // ... its text, cut into theirs
    // The current file waits for the end of the prober's run, which probes it: a run ahead
    // still under way at its turn, or the run it shares with the next files.
    bool m_probeInView = false;
    // Whether the encoder's shared probe runs are understood: off, for this encoder, after one
    // gave no file whole (each file is then probed alone). And the closing text of a shared
    // run that went through all its files.
    bool m_probesShared = true;
    std::optional<QString> m_probeTrailer;
    bool m_french = false;
    QString m_encoder;

    Target m_target;
    QList<QueuedFile> m_queue;
    int m_current = 0;
    bool m_active = false;
    bool m_processing = false;
    bool m_encoding = false;
    int m_completed = 0;
    int m_failed = 0;
    // The batch's files (device and inode), so that none is queued twice.
    FileIdentities m_queuedFiles;
    bool m_intakeOpen = false;
    bool m_waitingForFiles = false; // all converted, the intake still open
    // Each file not converted: its name, mark and one-line reason, for the batch's summary.
    struct NotConverted
    {
        QString name;
        Outcome outcome;
        QString reason;
    };
    QList<NotConverted> m_notConverted;
    QString m_reason;   // why the current file is failing
    QString m_lineTail; // the current run's text since its last line break
    QString m_lastLine; // its last complete line that is not a progress line
    bool m_startFailureSaid = false;

    QStringList m_encodeArguments;
    QString m_currentOutput;
    QString m_currentWork;
    // The work file held (locked) while its run lasts, so that no clean-up takes it for a
    // leftover; and the folders cleaned of leftovers in this batch.
    WorkFileHold m_workHold;
    QSet<QString> m_cleanedFolders;
    // The current file's progress as read from the console text.
    ConsoleProgress m_progress;
    // The sources and outputs of this batch, so that no output lands on one of them.
    BatchFiles m_batchFiles;

    // A file failed without a run ends from the event loop, as a run's end would.
    QTimer m_failTimer;
    QString m_failReason;

    BatchClock m_clock;
    QElapsedTimer m_batchTime;
    qint64 m_timeLeftShownAt = 0;
};

} // namespace tq
