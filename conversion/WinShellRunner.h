#pragma once

// The window's child-process runner `WinShell`: one encoder run at a time, started with a
// program and an argument list (never a shell), both output streams merged.
//
// Use from the window:
//
//     NextFile:                WinShell->Start(ffpath, ProbeArguments(source));
//     WinShell_DataAvailable:  connected to DataAvailable(); reads WinShell->ReadAll()
//     WinShell_Completed:      connected to Completed(); reads what is left with ReadAll()
//                              (after the probe too: Start() drops a run's unread text),
//                              then, after an encode run, WinShell->Succeeded() tells
//                              "[Completed]" from "[Failed]" (a probe's status means nothing)
//     a drop during a probe:   WinShell->Abandon(); then start the new batch
//     quitting:                WinShell->StopAndWait(); then remove the partial output
//     an encode run:           WinShell->RemoveOnExit(file) right after Start(), for the file
//                              the run writes
//
// Completed() comes exactly once per run that was neither abandoned nor stopped: after a
// normal end, after a crash, and after a failed start (then from the event loop, never from
// inside Start()). ReadAll() decodes UTF-8 with a decoder that keeps its state between
// pieces, so a character cut between two pieces comes out whole. No process outlives the
// runner: the destructor stops the current run as StopAndWait() does.
//
// Nor does one outlive the program, however it ends. The encoder runs in a process group of
// its own, so a signal sent to the program's whole group (Ctrl+C in a terminal) reaches the
// program alone, which then stops the encoder in order. On Linux the encoder is killed as
// soon as the thread that started it ends: start runs from the GUI thread, so that is when
// the program ends, by a crash or SIGKILL too. When the program ends through exit() with a
// run under way (the toolkit exits when the X server goes away), the encoder is killed and
// the file given to RemoveOnExit() removed on the way out.

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

namespace tq {

// Layer: conversion core (tq_conversion_core), no window; depends on Qt Core only.
class WinShellRunner : public QObject
{
    Q_OBJECT

public:
    explicit WinShellRunner(QObject* parent = nullptr);
    ~WinShellRunner() override;

    // Starts program with arguments. A run still under way is abandoned first.
    void Start(const QString& program, const QStringList& arguments);

    // The text received and not yet read; reading empties the buffer. Works until the next
    // Start(), so the completion handler can read the last piece.
    QString ReadAll();

    // True from Start() until the run has ended (and Completed() is on its way).
    bool IsRunning() const;

    // The last run started, ended normally and exited with code 0.
    bool Succeeded() const;
    // The last run's process was started (false after a failed start: the program missing or
    // not executable).
    bool Started() const { return m_started; }

    // Stops the current run and makes sure neither its text nor its end is reported.
    void Abandon();

    // How StopAndWait() ended the run.
    enum class StopOutcome
    {
        NothingRunning, // there was no run under way
        OnRequest,      // the process ended after "q" on its standard input
        Terminated,     // ... after the terminate signal
        Killed          // ... after the kill signal
    };

    // Asks the encoder to stop ("q" on its standard input), then terminates and at last
    // kills it, waiting quitGraceMs and terminateGraceMs in between; returns when the process
    // is gone. The run's end is not reported.
    StopOutcome StopAndWait(int quitGraceMs = 1500, int terminateGraceMs = 1000);

    // Whether runs are watched for the program's end through exit() (on by default): a runner
    // whose runs write nothing (probe runs) leaves the watch to the one that writes.
    void SetExitWatch(bool watch) { m_exitWatch = watch; }

    // file is the current run's unfinished work, worth nothing unless the run succeeds: it is
    // removed, after the encoder is killed, should the program end through exit() while the
    // run is under way. Forgotten when the run ends however it ends (the window then keeps or
    // removes the file itself) and when another runner starts a run: one run at a time per
    // program is watched. Does nothing when no run is under way.
    void RemoveOnExit(const QString& file);

signals:
    void DataAvailable();
    void Completed();

private:
    void Finish(bool succeeded);
    void DropProcess();
    // The current run's encoder and file are no longer this program's to clean up at exit.
    void ForgetAtExit();

    QProcess* m_process = nullptr;
    QProcess* m_lastProcess = nullptr; // an ended run's process, kept until it is surely idle
    QStringDecoder m_decoder;
    quint64 m_run = 0; // counts runs, so that a late report of an earlier run is recognised
    bool m_started = false;
    bool m_ended = true;
    bool m_succeeded = false;
    bool m_exitWatch = true;
};

} // namespace tq
