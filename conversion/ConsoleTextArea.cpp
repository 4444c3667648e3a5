#include "conversion/ConsoleTextArea.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tq {

namespace {

// The characters at which the document starts a new line when text is inserted: those a
// console prints, and the paragraph separator and frame marks of Qt's own text.
bool IsLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::ParagraphSeparator:
    case 0xfdd0:
    case 0xfdd1:
        return true;
    default:
        return false;
    }
}

// Where the last `keep` characters of text[from, to) begin; one later when that would split a
// surrogate pair.
qsizetype TailStart(QStringView text, qsizetype from, qsizetype to, qsizetype keep)
{
    qsizetype start = std::max(from, to - keep);
    if (start > from && start < to && text[start].isLowSurrogate() &&
        text[start - 1].isHighSurrogate())
        ++start;
    return start;
}

// The piece with each of its lines that is longer than `keep` cut to its last characters.
QString LinesKept(const QString& piece, qsizetype keep)
{
    QString kept;
    bool cut = false;
    qsizetype copied = 0; // piece[0, copied) is dealt with
    qsizetype lineStart = 0;
    for (qsizetype at = 0; at <= piece.size(); ++at) {
        if (at < piece.size() && !IsLineBreak(piece[at]))
            continue;
        if (at - lineStart > keep) {
            kept += QStringView(piece).sliced(copied, lineStart - copied);
            copied = TailStart(piece, lineStart, at, keep);
            cut = true;
        }
        lineStart = at + 1;
    }
    if (!cut)
        return piece;
    kept += QStringView(piece).sliced(copied);
    return kept;
}

} // namespace

ConsoleTextArea::ConsoleTextArea(QWidget* parent) : QPlainTextEdit(parent)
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
    // One edit: the view lays out the changed lines once, after the cut and the insertion.
    end.beginEditBlock();

    // The piece's first line continues the last line; together they keep their last
    // KeptLineLength characters, so the last line loses what goes beyond.
    const QTextBlock last = end.block();
    const qsizetype lastLength = last.length() - 1; // without the block's end
    qsizetype firstLength = 0;
    while (firstLength < piece.size() && !IsLineBreak(piece[firstLength]))
        ++firstLength;
    qsizetype cut = std::min(lastLength, lastLength + firstLength - KeptLineLength);
    if (cut > 0) {
        if (cut < lastLength &&
            document()->characterAt(last.position() + int(cut)).isLowSurrogate())
            ++cut;
        QTextCursor head(last);
        head.setPosition(last.position() + int(cut), QTextCursor::KeepAnchor);
        head.removeSelectedText();
    }
    end.insertText(LinesKept(piece, KeptLineLength));

    end.endEditBlock();
    if (firstLength < piece.size())
        showNewLines(std::count_if(piece.cbegin(), piece.cend(), IsLineBreak));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsoleTextArea::showNewLines(qsizetype count)
{
    // The view counts a line that it has not laid out yet as one row. When the new lines are
    // laid out after it has set its scroll range (on the way to the end), the rows of those
    // that wrap come on top of that range, and the end falls out of view until more text
    // comes. So they are laid out here, and the view is told the document's size again.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    QTextBlock line = document()->lastBlock();
    for (qsizetype n = 0; n <= count && line.isValid(); ++n, line = line.previous())
        layout->blockBoundingRect(line);
    emit layout->documentSizeChanged(layout->documentSize());
}

void ConsoleTextArea::dragEnterEvent(QDragEnterEvent* event)
{
    offerDrag(event);
}

void ConsoleTextArea::dragMoveEvent(QDragMoveEvent* event)
{
    offerDrag(event);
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

void ConsoleTextArea::offerDrag(QDragMoveEvent* event)
{
    // Only file items are taken, of any type.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    m_dragRefused = false;
    emit dragOver(event->position().toPoint(), event->mimeData()->urls(), event->proposedAction());
    const bool refused = m_dragRefused;
    m_dragRefused = false;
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
    emit dropped(event->mimeData()->urls());
}

} // namespace tq
