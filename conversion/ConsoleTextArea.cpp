#include "conversion/ConsoleTextArea.h"

#include "conversion/main.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace tq {

ConsoleTextArea::ConsoleTextArea(main* window, QWidget* parent)
    : QPlainTextEdit(parent), m_window(window)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setCursor(Qt::ArrowCursor);
    document()->setMaximumBlockCount(KeptLines);
    // Nobody can undo in the console, and a long encode run would fill the undo history:
    // with it, every piece appended costs more than the one before.
    setUndoRedoEnabled(false);

    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, QColor(0, 0, 0));
        colours.setColor(group, QPalette::Text, QColor(255, 255, 255));
    }
    setPalette(colours);

    // Whatever grows the text (a piece appended, a whole text set), the view
    // follows the end.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { verticalScrollBar()->setValue(maximum); });
}

void ConsoleTextArea::appendText(const QString& piece)
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(piece);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsoleTextArea::dragEnterEvent(QDragEnterEvent* event)
{
    dragOver(event);
}

void ConsoleTextArea::dragMoveEvent(QDragMoveEvent* event)
{
    dragOver(event);
}

void ConsoleTextArea::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

bool ConsoleTextArea::takeAsCopy(QDropEvent* event)
{
    // The files are only read: the drag source is told Copy (or Link), never Move, which
    // would let it delete what was dropped. A drag that offers nothing but Move is refused.
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    event->ignore();
    return false;
}

void ConsoleTextArea::dragOver(QDragMoveEvent* event)
{
    // Only file items are taken, of any type.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const bool refused = m_window->OutputField_DragOver(
        event->position().toPoint(), event->mimeData()->urls(), event->proposedAction());
    if (refused || !takeAsCopy(event))
        event->ignore();
}

void ConsoleTextArea::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    if (!takeAsCopy(event))
        return;
    m_window->OutputField_DropObject(event->mimeData()->urls());
}

} // namespace tq
