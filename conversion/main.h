#pragma once

#include "conversion/BatchEngine.h"
#include "conversion/BatchLog.h"
#include "conversion/Canvas.h"
#include "conversion/ConsoleTextArea.h"
#include "conversion/WinShellRunner.h"
#include "options/Environment.h"
#include "widgets/FilledRectangle.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace tq {

class DesktopNotice;
class DropWalk;

// Where the window opens before any saved position applies: centred
// horizontally, 100 pixels above the centre vertically.
QPoint centredPosition(QSize screen, QSize window);

// Layer: conversion window (tq_conversion); depends on tq_conversion_core, tq_widgets, tq_app,
// tq_options and tq_settings. The window class lives here; `int main()` is in app/main.cpp.
// The class name `main` is data: it names the window's settings record and file (main.ini).
// The conversion window: the application's only main window and the owner of
// the whole conversion state. One shared instance, created and opened on first
// reference.
class main : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ContentWidth = 506;
    static constexpr int ContentHeight = 274;

    // The shared window. The first reference builds the window for environment (the
    // language and encoder the application's open step found) and runs the open handlers;
    // later references get that window, whatever environment they name.
    static main& instance(const Environment& environment);
    // The shared window once built (one is built for the default environment, English and no
    // encoder, if none was).
    static main& instance();
    static bool hasInstance();
    // Deletes the shared window; the next reference builds a new one (tests).
    static void destroyInstance();

    ~main() override;

    // Controls, in creation order.
    WinShellRunner* WinShell() const { return m_WinShell; }
    ConsoleTextArea* OutputField() const { return m_OutputField; }
    Canvas* im() const { return m_im; }
    QLabel* nfo() const { return m_nfo; }
    QPushButton* btnopt() const { return m_btnopt; }
    QProgressBar* bar() const { return m_bar; }
    QTimer* Timer1() const { return m_Timer1; }
    QListWidget* droplst() const { return m_droplst; }
    QRadioButton* Rad1() const { return m_Rad1; }
    QLabel* lbenc() const { return m_lbenc; }
    QRadioButton* Rad2() const { return m_Rad2; }
    FilledRectangle* Rectangle1() const { return m_Rectangle1; }
    QLabel* txt() const { return m_txt; }
    QRadioButton* Rad3() const { return m_Rad3; }
    QPushButton* btndest() const { return m_btndest; }
    FilledRectangle* Rectangle2() const { return m_Rectangle2; }
    QLabel* lchem() const { return m_lchem; }
    QPushButton* btnadest() const { return m_btnadest; }
    Canvas* wsize() const { return m_wsize; }

    // The window's state. The batch's own (queue, runs, progress, counts) is the engine's.
    QString lbtmp;                        // the instruction text put back on txt after each run
    QString mode = QStringLiteral("mp4"); // "mp4", "apple" or "dv"
    bool isBtn = true;    // btnopt stays disabled at batch end (false only for "apple")
    bool newdest = false; // a destination folder was chosen
    QString tmpdoss;      // the destination folder's absolute path
    qint32 WsizeInt = 0;  // leading characters of a path that fit in lchem
    QString INIoption;    // the option text read from the settings file
    qint32 level = 0;     // ProRes profile number

    // Building the window.
    void Layout();
    void CreateControls();
    void CreateControls0();

    // Open handlers, run once in creation order after the application's open step.
    void OutputField_Open(ConsoleTextArea* control);
    void im_Open(Canvas* control);
    void nfo_Open(QLabel* control);
    void btnopt_Open(QPushButton* control);
    void Rad1_Open(QRadioButton* control);
    void lbenc_Open(QLabel* control);
    void Rad2_Open(QRadioButton* control);
    void txt_Open(QLabel* control);
    void Rad3_Open(QRadioButton* control);
    void lchem_Open(QLabel* control);

    // Format buttons: choose the target format.
    void Rad1_Action(QRadioButton* control);
    void Rad2_Action(QRadioButton* control);
    void Rad3_Action(QRadioButton* control);

    // The options button opens the ProRes level dialog.
    void btnopt_Action(QPushButton* control);

    // Destination row.
    void btndest_Action(QPushButton* control);
    void btnadest_Action(QPushButton* control);
    void cleardest();
    // Measures how many leading characters of text fit in label; leaves the
    // count in WsizeInt. The canvas is the width holder, as the label's twin.
    void CanvasTxtWidth(const QString& text, QLabel* label, Canvas* canvas);
    QString ShortPath(const QString& text) const;

    // Drag and drop on the console, connected to its dragOver and dropped signals.
    // DragOver returns true to refuse the drag.
    bool OutputField_DragOver(const QPoint& pos, const QList<QUrl>& items, Qt::DropAction action);
    void OutputField_DropObject(const QList<QUrl>& items);
    void Timer1_Action();
    // The batch position text of the current row for the last row, "... 2/5".
    QString ShNfo(qint32 current, qint32 last) const;

    // The output file of the current file of the batch (empty before the first).
    QString currentOutput() const { return m_engine->currentOutput(); }
    // The hidden file the current encode run writes, renamed to currentOutput() when the run
    // succeeds (empty when no encode run is under way).
    QString currentWorkFile() const { return m_engine->currentWorkFile(); }
    // Files of the current batch that failed or came out incomplete.
    int failedInBatch() const { return m_engine->failed(); }
    // A batch is under way: from the drop to its last file's end (or a stop).
    bool batchRunning() const { return m_engine->running(); }
    // The batch engine the window shows: it converts the dropped files.
    BatchEngine* engine() const { return m_engine; }
    // Dropped folders are still being read.
    bool intakeBusy() const { return m_walk || !m_pendingDrops.isEmpty(); }
    // Stops the batch under way (Esc; Cmd+. on macOS): the encoder is stopped as when
    // quitting, its unfinished output removed, the current file marked "[Stopped]", the files
    // left not started, and the controls enabled again. Nothing happens without a batch.
    void stopBatch();
    // What tells the desktop about the batch (notification, launcher progress).
    DesktopNotice* desktopNotice() const { return m_notice; }

    // Adding files without a drag: Ctrl+O (Cmd+O on macOS) at any time, or a click on the
    // console while it is empty, opens the file chooser (FileChooser.h); the files and folders
    // chosen, and those given on the command line or by a later start of the program, are
    // taken exactly as a drop. setUpFileOpening is run once, by the constructor.
    void setUpFileOpening();
    void FileOpen_Action();
    // Files from outside the window: the window comes to the front (without files, that is
    // all) and takes them as dropped on its console.
    void OpenFiles(const QList<QUrl>& items);

    // The window's own events.
    void Event_Open();
    void Event_Close();
    bool Event_CancelClose(bool appQuitting);

    // Settings persistence, run from Event_Open and Event_Close.
    void restoreSettings();
    void saveSettings();

    // What the window was built for: the interface's language and the encoder.
    const Environment& environment() const { return m_environment; }

protected:
    explicit main(const Environment& environment);
    // Runs the controls' open handlers in creation order, then Event_Open.
    void Open();

    void closeEvent(QCloseEvent* event) override;

private:
    // The chosen target format: "mp4", "apple" or "dv".
    void setFormat(const QString& format);
    // A chosen destination folder (native separators) shown on the row and kept.
    void showDestination(const QString& folder);

    // The controls a batch locks: the format buttons, the options button and the destination
    // row; disabled as a batch starts, enabled again as it ends (the options button only for
    // ProRes).
    void setBatchControlsEnabled(bool enabled);
    // The bar shows a ConsoleProgress value: 0..100, or busy for Busy.
    void showBar(int value);
    // What the window shows of the engine's batch.
    void connectEngine();
    void showBatchStarted();
    // Text for the console, which the batch's log file also takes; kept text (each file's
    // outcome, the summary) is never trimmed from the console.
    void showConsoleText(const QString& text);
    void showKeptText(const QString& text);
    // The batch's files in the hidden list, and the position text.
    void showQueue(int index, int count);
    void showFileStarted(int index, int count);
    void showFileEnded();
    void showTimeLeft(std::optional<double> file, std::optional<double> batch, double done);
    // The text that closes a batch in nfo: done, or how many files failed.
    void showBatchOutcome(int failed);
    void showBatchStopped(int completed, int notConverted);
    // The batch has ended by itself: the desktop is told when the window is not the active one.
    void batchEnded(int completed, int failed);
    // The warning for a missing encoder, then quitting.
    void encoderMissing();
    // Hands queued files to the engine: a new batch with the chosen target, or its end.
    void addFiles(const QList<QueuedFile>& files);
    // Reads the next dropped items, if any; ends the intake (closes the batch's end) when none.
    void walkNextDrop();
    // Stops reading drops (a stop, or quitting): what was not found yet is not queued.
    void stopIntake();
    // Stops a run under way (quitting): its end is not reported, its partial output removed.
    // No encoder process outlives the window.
    void stopRun();

    Environment m_environment;
    WinShellRunner* m_WinShell = nullptr;
    ConsoleTextArea* m_OutputField = nullptr;
    Canvas* m_im = nullptr;
    QLabel* m_nfo = nullptr;
    QPushButton* m_btnopt = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer* m_Timer1 = nullptr;
    QListWidget* m_droplst = nullptr;
    QRadioButton* m_Rad1 = nullptr;
    QLabel* m_lbenc = nullptr;
    QRadioButton* m_Rad2 = nullptr;
    FilledRectangle* m_Rectangle1 = nullptr;
    QLabel* m_txt = nullptr;
    QRadioButton* m_Rad3 = nullptr;
    QPushButton* m_btndest = nullptr;
    FilledRectangle* m_Rectangle2 = nullptr;
    QLabel* m_lchem = nullptr;
    QPushButton* m_btnadest = nullptr;
    Canvas* m_wsize = nullptr;

    BatchEngine* m_engine = nullptr;
    // The drop whose folders are being read, and the drops waiting their turn.
    DropWalk* m_walk = nullptr;
    QList<QList<QUrl>> m_pendingDrops;
    bool m_encoderWarningQueued = false;
    BatchLog m_log;
    QFont m_nfoFont; // the status line's own font, for the batch's outcome
    DesktopNotice* m_notice = nullptr;
};

} // namespace tq
