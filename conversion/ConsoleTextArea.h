#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QPoint>
#include <QUrl>

#include <functional>

namespace tq {

// Layer: conversion window (tq_conversion); depends on Qt Widgets only, not on the window.
// The black console of the conversion window. The user cannot type in it, but can select its
// text with the mouse and the keys (it takes the focus by a click or Tab, and shows it with a
// frame), copy it (Ctrl+C, or the context menu's Copy), and save it all as a UTF-8 text file
// (the context menu's Save Log...). It stays enabled, because a disabled widget receives no
// drags: it takes drags and drops of any file and reports them through dragOver and dropped,
// which the window connects to its handlers; either handler may refuse. It knows nothing of
// the window, and reads no global state: the window gives it the interface language.
//
// Text added at the end brings the newest line into view while the view is at the end; once
// the user has scrolled back, the view stays on the lines the user is reading, and follows the
// end again when the user scrolls back to it.
//
// It keeps the newest KeptLines lines of text added by appendText: a batch of any length holds
// the memory of a few thousand lines at most. A plain-text view lays out each line on its own,
// so dropping the oldest line as a new one comes costs the same however long the run has been.
// Lines added by appendKept (each file's outcome, the summary of the files that failed) are not
// among those dropped: they stay, up to LastingLines of them, when the encoder's lines around
// them have gone. They add nothing to a piece's cost: the oldest lines to drop are looked for
// past the kept lines that come first, and each kept line is passed over once.
//
// For the same reason it keeps only the end of an over-long line. A view lays out the whole
// line again whenever text is added to it, so text without line breaks (an encoder that never
// ends its lines) would cost more with every piece and hold ever more memory; kept to its
// tail, a line costs the same at every piece. Line breaks are what the document takes as one:
// "\n", "\r" (ffmpeg ends its progress lines with it alone), "\r\n" and the Unicode
// paragraph separator.
//
//     console->setFrench(french);                 // the context menu's language
//     connect(engine, &BatchEngine::consoleText, console, &ConsoleTextArea::appendText);
//     console->appendKept(QStringLiteral("[Failed] clip.avi: Invalid data...\n"));
//     connect(console, &ConsoleTextArea::dropped, this, [&](const QList<QUrl>& items) {
//         if (!takeFiles(items))
//             console->refuseDrop();              // the drag source is told: not taken
//     });
class ConsoleTextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    // Lines of appendText's text the console keeps; the oldest go as new ones come.
    static constexpr int KeptLines = 2000;
    // Lines of appendKept's text the console keeps at most, on top of KeptLines: far more than
    // the outcome lines of any batch a user drops (two or three per file), yet a bound, so
    // that a batch of any length still holds a bounded memory. Beyond it the oldest go.
    static constexpr int LastingLines = 10000;
    // Characters kept of a line: its last ones. The longest line ffmpeg prints, its build
    // configuration (some 1,400 characters in Debian's build, more in builds with more
    // libraries), stays whole with room to spare; wrapped, 4,096 characters fill the console
    // five times over, so the cut part could not be seen anyway. A piece appended to a line
    // that long costs about a millisecond (bench/console).
    static constexpr int KeptLineLength = 4096;

    explicit ConsoleTextArea(QWidget* parent = nullptr);

    // The language of the context menu and of the Save Log dialog (English by default).
    void setFrench(bool french) { m_french = french; }
    bool french() const { return m_french; }

    // Appends a piece of text at the very end, without starting a new line. A line that grows
    // past KeptLineLength loses its beginning.
    void appendText(const QString& piece);
    // Appends like appendText; the lines that the text writes into (the line it continues and
    // each line it starts, but not an empty line after its last line break) are not dropped
    // for KeptLines: only the newest LastingLines of them are kept. A kept line still keeps
    // only its last KeptLineLength characters.
    void appendKept(const QString& text);

    // Called by a receiver of dragOver, while the signal is delivered, to refuse the drag.
    void refuseDrag() { m_dragRefused = true; }
    // Called by a receiver of dropped, while the signal is delivered, to refuse the drop: the
    // drag source is then told that nothing was taken.
    void refuseDrop() { m_dropRefused = true; }

signals:
    // A drag carrying file items entered or moved over the console (pos in the viewport's
    // coordinates). Unless a receiver calls refuseDrag(), the drag is taken as a copy.
    void dragOver(const QPoint& pos, const QList<QUrl>& items, Qt::DropAction action);
    // File items were dropped. Unless a receiver calls refuseDrop(), the drop is taken as a
    // copy (or a link, when the source offers no copy).
    void dropped(const QList<QUrl>& items);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void append(const QString& piece, bool kept);
    // The view shows the end: the user has not scrolled away from it.
    bool atEnd() const;
    void followEnd();
    // Drops the oldest lines beyond KeptLines and LastingLines; returns how many rows of the
    // view above row `top` went with them.
    int trim(int top);
    // Removes the oldest `count` lines that are kept (or not); returns the rows above `top`
    // that went.
    int removeOldest(int count, bool kept, int top);
    // Counts the lines again after the document was changed by other means (clear()).
    void recount();
    // Lays out the last count + 1 lines and has the view take their rows into its range.
    void showNewLines(qsizetype count);
    void saveLog();
    void offerDrag(QDragMoveEvent* event);
    // Accepts the drag or drop as a copy; false (and ignored) when the source allows no copy.
    static bool takeAsCopy(QDropEvent* event);

    bool m_french = false;
    bool m_dragRefused = false;
    bool m_dropRefused = false;
    // The end the view was last brought to, or -1 once it was left there by the user. The
    // view's range can grow after the view went to its end (lines laid out later), so a view
    // still on that row is at the end too. Its moves are not watched: Page Up moves it without
    // a valueChanged signal.
    int m_end = 0;
    // Text is being added: the view's moves meanwhile are not the user's.
    bool m_appending = false;
    // The document changed by other means than append(): the counts below are stale.
    bool m_stale = false;
    int m_lines = 1;       // lines not kept (the document's one empty line at first)
    int m_keptLines = 0;   // lines kept
    int m_keptOpening = 0; // the first lines, all of them kept (none of the others comes first)
};

// The file chooser behind Save Log...: given the window it belongs to, its caption and the
// suggested path, it answers the chosen file's path, or empty when the user cancels.
using LogFileChooser =
    std::function<QString(QWidget* window, const QString& caption, const QString& suggested)>;

// Replaces the file chooser (tests); an empty function restores the real one, a save dialog
// that asks before replacing a file.
void SetLogFileChooser(LogFileChooser chooser);

} // namespace tq
