#pragma once

#include <QPlainTextEdit>

namespace tq {

class main;

// The black console of the conversion window. The user can neither type nor
// select in it, yet it stays enabled, because a disabled widget receives no
// drags: it takes drops of any file and hands them to the window's drag-over
// and drop handlers. Text added at the end keeps the newest line in view.
//
// Nobody can scroll back in it, so it keeps the newest lines only: a batch of any length
// holds the memory of a few thousand lines at most. A plain-text view lays out each line on
// its own, so dropping the oldest line as a new one comes costs the same however long the
// run has been.
//
// For the same reason it keeps only the end of an over-long line. A view lays out the whole
// line again whenever text is added to it, so text without line breaks (an encoder that never
// ends its lines) would cost more with every piece and hold ever more memory; kept to its
// tail, a line costs the same at every piece. Line breaks are what the document takes as one:
// "\n", "\r" (ffmpeg ends its progress lines with it alone), "\r\n" and the Unicode
// paragraph separator.
class ConsoleTextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    // Lines the console keeps; the oldest go as new ones come.
    static constexpr int KeptLines = 2000;
    // Characters kept of a line: its last ones. The longest line ffmpeg prints, its build
    // configuration (some 1,400 characters in Debian's build, more in builds with more
    // libraries), stays whole with room to spare; wrapped, 4,096 characters fill the console
    // five times over, so the cut part could not be seen anyway. A piece appended to a line
    // that long costs about a millisecond (bench/console).
    static constexpr int KeptLineLength = 4096;

    ConsoleTextArea(main* window, QWidget* parent);

    // Appends a piece of text at the very end, without starting a new line. A line that grows
    // past KeptLineLength loses its beginning.
    void appendText(const QString& piece);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Lays out the last count + 1 lines and has the view take their rows into its range.
    void showNewLines(qsizetype count);
    void dragOver(QDragMoveEvent* event);
    // Accepts the drag or drop as a copy; false (and ignored) when the source allows no copy.
    static bool takeAsCopy(QDropEvent* event);

    main* m_window;
};

} // namespace tq
