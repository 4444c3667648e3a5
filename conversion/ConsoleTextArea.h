#pragma once

#include <QTextEdit>

namespace tq {

class main;

// The black console of the conversion window. The user can neither type nor
// select in it, yet it stays enabled, because a disabled widget receives no
// drags: it takes drops of any file and hands them to the window's drag-over
// and drop handlers. Text added at the end keeps the newest line in view.
//
// Nobody can scroll back in it, so it keeps the newest lines only: a batch of any length
// holds the memory of a few thousand lines at most.
class ConsoleTextArea : public QTextEdit
{
    Q_OBJECT
public:
    // Lines the console keeps at least; the oldest go, many at a time, once there are half
    // as many again.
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
    void dropOldestLines();

    main* m_window;
};

} // namespace tq
