#pragma once

#include "conversion/BatchClock.h"
#include "conversion/Canvas.h"
#include "conversion/ConsoleProgress.h"
#include "conversion/ConsoleTextArea.h"
#include "conversion/OutputFiles.h"
#include "conversion/WinShellRunner.h"
#include "widgets/FilledRectangle.h"

#include <QElapsedTimer>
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

    // The shared window. The first reference builds the window and runs the
    // open handlers, so the application's open step must have run before.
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

    // Conversion state.
    float total = 0;                      // length of the current source, in seconds
    float time = 0;                       // position reached by the encode run, in seconds
    bool processing = false;              // a file is being worked on
    QStringList encodeSTR;                // the encode run's arguments for the current file
    bool encoding = false;                // an encode run (not a probe run) is under way
    bool OneMore = false;                 // more files of the batch follow the current one
    qint32 currentItem = 0;               // row of droplst being converted
    qint32 totalItem = 0;                 // row of the batch's last file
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

    // One file of the batch: builds its output name and encode arguments (kept in
    // encodeSTR) and starts its probe run. Without an encoder the window warns and
    // the application quits.
    void NextFile(const QString& source);
    // Forwarders to the free functions of the same names, kept as part of the window's
    // interface; nothing in the program calls them.
    QString getextension(const QString& path) const;
    int InstrRev(const QString& text, const QString& find, int start) const;
    float RegexMe(const QString& text, const QString& marker, int length) const;

    // The encoder's console text and the end of each run.
    void WinShell_DataAvailable(WinShellRunner* control);
    void WinShell_Completed(WinShellRunner* control);

    // The output file of the current file of the batch (empty before the first).
    QString currentOutput() const { return m_currentOutput; }
    // The hidden file the current encode run writes, renamed to currentOutput() when the run
    // succeeds (empty when no encode run is under way).
    QString currentWorkFile() const { return m_currentWork; }
    // Files of the current batch that failed or came out incomplete.
    int failedInBatch() const { return m_failedInBatch; }
    // A batch is under way: from the drop to its last file's end (or a stop).
    bool batchRunning() const { return m_batchActive; }
    // Stops the batch under way (Esc; Cmd+. on macOS): the encoder is stopped as when
    // quitting, its unfinished output removed, the current file marked "[Stopped]", the files
    // left not started, and the controls enabled again. Nothing happens without a batch.
    void stopBatch();
    // What tells the desktop about the batch (notification, launcher progress).
    DesktopNotice* desktopNotice() const { return m_notice; }

    // The window's own events.
    void Event_Open();
    void Event_Close();
    bool Event_CancelClose(bool appQuitting);

    // Settings persistence, run from Event_Open and Event_Close.
    void restoreSettings();
    void saveSettings();

protected:
    main();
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
    // The text that closes a batch in nfo: done, or how many files failed.
    void showBatchOutcome();
    // How a file of the batch ended: its mark in the console.
    enum class FileOutcome
    {
        Completed,  // "[Completed]"
        Incomplete, // "[Incomplete]": the output is kept, but clearly shorter than the source
        Failed      // "[Failed]": no output
    };
    // The end of the current file: its last text and its mark in the console, then the next
    // file or the batch's end.
    void finishFile(FileOutcome outcome, const QString& lastText);
    // The current file cannot be handed to the encoder: it fails with reason, as a run would,
    // from the event loop.
    void failWithoutRun(const QString& reason);
    // Removes the current encode run's work file (it stopped or failed).
    void removePartialOutput();
    // Stops a run under way (quitting): its end is not reported, its partial
    // output removed. No encoder process outlives the window.
    void stopRun();
    // The warning for a missing encoder, then quitting.
    void encoderMissing();
    // The status line during a batch: the time left, at most twice a second unless now is set;
    // the launcher's progress with it.
    void showTimeLeft(bool now);
    // The batch has ended by itself: the desktop is told when the window is not the active one.
    void batchEnded();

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

    // The current file's progress as read from the console text.
    ConsoleProgress m_progress;
    // The sources and outputs of this batch, so that no output lands on one of them.
    BatchFiles m_batchFiles;
    QString m_currentOutput;
    QString m_currentWork;
    int m_failedInBatch = 0;
    // A file failed without a run ends from the event loop, as a run's end would; the drop
    // that starts another batch first cancels it. Not a child: it is no control.
    QTimer m_failTimer;
    QString m_failReason;
    bool m_encoderWarningQueued = false;

    bool m_batchActive = false;
    int m_completedInBatch = 0;
    BatchClock m_clock;
    QElapsedTimer m_batchTime;
    qint64 m_timeLeftShownAt = 0;
    QFont m_nfoFont; // the status line's own font, for the batch's outcome
    DesktopNotice* m_notice = nullptr;
};

} // namespace tq
