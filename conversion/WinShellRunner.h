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
//
// Completed() comes exactly once per run that was neither abandoned nor stopped: after a
// normal end, after a crash, and after a failed start (then from the event loop, never from
// inside Start()). ReadAll() decodes UTF-8 with a decoder that keeps its state between
// pieces, so a character cut between two pieces comes out whole. No process outlives the
// runner: the destructor stops the current run as StopAndWait() does.

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

namespace tq {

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

signals:
    void DataAvailable();
    void Completed();

private:
    void Finish(bool succeeded);
    void DropProcess();

    QProcess* m_process = nullptr;
    QProcess* m_lastProcess = nullptr; // an ended run's process, kept until it is surely idle
    QStringDecoder m_decoder;
    quint64 m_run = 0; // counts runs, so that a late report of an earlier run is recognised
    bool m_started = false;
    bool m_ended = true;
    bool m_succeeded = false;
};

} // namespace tq
