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
class ConsoleTextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    // Lines the console keeps; the oldest go as new ones come.
    static constexpr int KeptLines = 2000;

    ConsoleTextArea(main* window, QWidget* parent);

    // Appends a piece of text at the very end, without starting a new line.
    void appendText(const QString& piece);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void dragOver(QDragMoveEvent* event);
    // Accepts the drag or drop as a copy; false (and ignored) when the source allows no copy.
    static bool takeAsCopy(QDropEvent* event);

    main* m_window;
};

} // namespace tq
