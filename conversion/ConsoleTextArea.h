#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QPoint>
#include <QUrl>

namespace tq {

// Layer: conversion window (tq_conversion); depends on Qt Widgets only, not on the window.
// The black console of the conversion window. The user can neither type nor
// select in it, yet it stays enabled, because a disabled widget receives no
// drags: it takes drags and drops of any file and reports them through dragOver
// and dropped, which the window connects to its handlers. It knows nothing of the
// window. Text added at the end keeps the newest line in view.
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

    explicit ConsoleTextArea(QWidget* parent = nullptr);

    // Appends a piece of text at the very end, without starting a new line. A line that grows
    // past KeptLineLength loses its beginning.
    void appendText(const QString& piece);

    // Called by a receiver of dragOver, while the signal is delivered, to refuse the drag.
    void refuseDrag() { m_dragRefused = true; }

signals:
    // A drag carrying file items entered or moved over the console (pos in the viewport's
    // coordinates). Unless a receiver calls refuseDrag(), the drag is taken as a copy.
    void dragOver(const QPoint& pos, const QList<QUrl>& items, Qt::DropAction action);
    // File items were dropped, and taken as a copy.
    void dropped(const QList<QUrl>& items);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Lays out the last count + 1 lines and has the view take their rows into its range.
    void showNewLines(qsizetype count);
    void offerDrag(QDragMoveEvent* event);
    // Accepts the drag or drop as a copy; false (and ignored) when the source allows no copy.
    static bool takeAsCopy(QDropEvent* event);

    bool m_dragRefused = false;
};

} // namespace tq
