#include "conversion/ConsoleTextArea.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace tq {

namespace {

// A line's user state when appendKept wrote into it.
constexpr int KeptState = 1;
// The width of the frame that shows the keyboard focus, in pixels: inside the text's margin.
constexpr int FocusFrameWidth = 2;

QString Text(bool french, const char* english, const char* inFrench)
{
    return QString::fromUtf8(french ? inFrench : english);
}

LogFileChooser& ReplacedChooser()
{
    static LogFileChooser chooser;
    return chooser;
}

QString ChooseLogFile(QWidget* window, const QString& caption, const QString& suggested)
{
    if (ReplacedChooser())
        return ReplacedChooser()(window, caption, suggested);
    return QFileDialog::getSaveFileName(window, caption, suggested);
}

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

void SetLogFileChooser(LogFileChooser chooser)
{
    ReplacedChooser() = std::move(chooser);
}

ConsoleTextArea::ConsoleTextArea(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true); // Tab goes on to the next control, as from any other
    setContextMenuPolicy(Qt::DefaultContextMenu);
    viewport()->setCursor(Qt::IBeamCursor);
    // Nobody can undo in the console, and a long encode run would fill the undo history:
    // with it, every piece appended costs more than the one before.
    setUndoRedoEnabled(false);

    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, QColor(0, 0, 0));
        colours.setColor(group, QPalette::Text, QColor(255, 255, 255));
    }
    setPalette(colours);

    // Whatever grows the text (a piece appended, a whole text set), the view follows the end
    // while it is there. A view whose end has come up to it (the text cleared) is there again.
    QScrollBar* scroll = verticalScrollBar();
    connect(scroll, &QScrollBar::rangeChanged, this, [this, scroll](int, int maximum) {
        if (!m_appending && (scroll->value() == m_end || scroll->value() >= maximum))
            followEnd();
    });
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_appending)
            m_stale = true;
    });
}

void ConsoleTextArea::appendText(const QString& piece)
{
    append(piece, false);
}

void ConsoleTextArea::appendKept(const QString& text)
{
    append(text, true);
}

void ConsoleTextArea::append(const QString& piece, bool kept)
{
    if (piece.isEmpty())
        return;
    if (m_stale)
        recount();
    QScrollBar* scroll = verticalScrollBar();
    const int top = scroll->value();
    const bool follow = atEnd();
    m_appending = true;

    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // One edit: the view lays out the changed lines once, after the cuts and the insertion.
    end.beginEditBlock();

    // The piece's first line continues the last line; together they keep their last
    // KeptLineLength characters, so the last line loses what goes beyond.
    const QTextBlock last = end.block();
    const int firstLine = last.blockNumber();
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

    QTextBlock line = document()->lastBlock();
    const int added = line.blockNumber() - firstLine;
    m_lines += added;
    if (kept) {
        // The lines the text wrote into; an empty line after its last break holds none of it.
        int written = added + 1;
        if (IsLineBreak(piece.back())) {
            line = line.previous();
            --written;
        }
        for (; written > 0; --written, line = line.previous()) {
            if (line.userState() != KeptState) {
                line.setUserState(KeptState);
                --m_lines;
                ++m_keptLines;
            }
        }
    }
    const int rowsGone = trim(top);

    end.endEditBlock();
    if (firstLength < piece.size())
        showNewLines(std::count_if(piece.cbegin(), piece.cend(), IsLineBreak));
    if (follow) {
        followEnd();
    } else {
        m_end = -1;
        if (rowsGone > 0)
            scroll->setValue(top - rowsGone); // the lines the user is reading stay in view
    }
    m_appending = false;
}

bool ConsoleTextArea::atEnd() const
{
    const QScrollBar* scroll = verticalScrollBar();
    if (scroll->value() == m_end || scroll->value() >= scroll->maximum())
        return true;
    // Keys bring the end into view without going to the view's last row (Ctrl+End shows the
    // last line at the bottom, one row short of it): the last line shown whole is the end too.
    // The walk goes over the lines in view only.
    const QTextBlock last = document()->lastBlock();
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const qreal bottom = viewport()->height();
    qreal y = contentOffset().y();
    for (QTextBlock line = firstVisibleBlock(); line.isValid() && y < bottom; line = line.next()) {
        y += layout->blockBoundingRect(line).height();
        if (line == last)
            return y <= bottom;
    }
    return false;
}

void ConsoleTextArea::followEnd()
{
    m_end = verticalScrollBar()->maximum();
    verticalScrollBar()->setValue(m_end);
}

int ConsoleTextArea::trim(int top)
{
    int rowsGone = 0;
    if (m_lines > KeptLines)
        rowsGone += removeOldest(m_lines - KeptLines, false, top);
    if (m_keptLines > LastingLines)
        rowsGone += removeOldest(m_keptLines - LastingLines, true, top - rowsGone);
    return rowsGone;
}

int ConsoleTextArea::removeOldest(int count, bool kept, int top)
{
    // The lines to remove lie in runs between lines of the other kind. Each run is removed
    // whole, from the start of its first line to the start of the line after it (the newer
    // lines of the same kind that stay guarantee that one exists), the newest run first so
    // that the older runs' positions still hold.
    struct Run
    {
        int from, to;       // positions
        int firstRow, rows; // the view's rows
        int stateAfter;     // the user state of the line that takes the run's place
    };
    QList<Run> runs;
    bool pastOther = false;
    int left = count;
    QTextBlock line =
        kept ? document()->firstBlock() : document()->findBlockByNumber(m_keptOpening);
    while (left > 0 && line.isValid()) {
        if ((line.userState() == KeptState) != kept) {
            pastOther = true;
            line = line.next();
            continue;
        }
        const QTextBlock first = line;
        while (left > 0 && line.isValid() && (line.userState() == KeptState) == kept) {
            line = line.next();
            --left;
        }
        if (!line.isValid())
            break;
        runs.append({first.position(), line.position(), first.firstLineNumber(),
                     line.firstLineNumber() - first.firstLineNumber(), line.userState()});
    }

    int rowsGone = 0;
    int removed = 0;
    QTextCursor cutter(document());
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        const int before = document()->blockCount();
        cutter.setPosition(run->from);
        cutter.setPosition(run->to, QTextCursor::KeepAnchor);
        cutter.removeSelectedText();
        removed += before - document()->blockCount();
        document()->findBlock(run->from).setUserState(run->stateAfter);
        rowsGone += std::clamp(top - run->firstRow, 0, run->rows);
    }

    if (kept) {
        m_keptLines -= removed;
        if (pastOther)
            recount();
        else
            m_keptOpening -= removed;
    } else {
        m_lines -= removed;
        // The kept lines that lay between the removed ones now come first.
        for (line = document()->findBlockByNumber(m_keptOpening);
             line.isValid() && line.userState() == KeptState; line = line.next())
            ++m_keptOpening;
    }
    return rowsGone;
}

void ConsoleTextArea::recount()
{
    m_lines = m_keptLines = m_keptOpening = 0;
    for (QTextBlock line = document()->firstBlock(); line.isValid(); line = line.next()) {
        if (line.userState() != KeptState) {
            ++m_lines;
        } else {
            ++m_keptLines;
            if (m_lines == 0)
                ++m_keptOpening;
        }
    }
    m_stale = false;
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

void ConsoleTextArea::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu of the window's, not of the console, so that it does not take the console's
    // black colours.
    auto* menu = new QMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyText =
        menu->addAction(Text(m_french, "Copy", "Copier"), this, &ConsoleTextArea::copy);
    copyText->setShortcut(QKeySequence::Copy);
    copyText->setEnabled(textCursor().hasSelection());
    QAction* selectAllText = menu->addAction(Text(m_french, "Select All", "Tout sélectionner"),
                                             this, &ConsoleTextArea::selectAll);
    selectAllText->setShortcut(QKeySequence::SelectAll);
    selectAllText->setEnabled(!document()->isEmpty());
    menu->addSeparator();
    QAction* save = menu->addAction(Text(m_french, "Save Log...", "Enregistrer le journal..."),
                                    this, &ConsoleTextArea::saveLog);
    save->setEnabled(!document()->isEmpty());
    menu->popup(event->globalPos());
    event->accept();
}

void ConsoleTextArea::saveLog()
{
    const QString caption = Text(m_french, "Save Log", "Enregistrer le journal");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString name =
        Text(m_french, "log", "journal") +
        QDateTime::currentDateTime().toString(QStringLiteral(" yyyy-MM-dd HH-mm")) +
        QStringLiteral(".txt");
    const QString path = ChooseLogFile(window(), caption, QDir(folder).filePath(name));
    if (path.isEmpty())
        return;

    // Written whole or not at all: an earlier file of that name keeps its bytes on a failure.
    QSaveFile file(path);
    const QByteArray bytes = toPlainText().toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, caption,
                                Text(m_french, "The log could not be saved in %1.",
                                     "Le journal n'a pas pu être enregistré dans %1.")
                                    .arg(QDir::toNativeSeparators(path)),
                                QMessageBox::Ok, window());
    box->setInformativeText(file.errorString());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void ConsoleTextArea::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus())
        return;
    // The console is a focus target like any other: the user must see where the keys go.
    QPainter painter(viewport());
    QPen frame(palette().color(QPalette::Highlight), FocusFrameWidth);
    frame.setJoinStyle(Qt::MiterJoin);
    painter.setPen(frame);
    const qreal half = FocusFrameWidth / 2.0;
    painter.drawRect(QRectF(viewport()->rect()).adjusted(half, half, -half, -half));
}

void ConsoleTextArea::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    viewport()->update();
}

void ConsoleTextArea::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    viewport()->update();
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
    m_dropRefused = false;
    emit dropped(event->mimeData()->urls());
    const bool refused = m_dropRefused;
    m_dropRefused = false;
    if (refused) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

} // namespace tq
