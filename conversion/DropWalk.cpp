#include "conversion/DropWalk.h"

#include <QElapsedTimer>
#include <QThread>

#include <utility>

namespace tq {

namespace {

// After the first file, found files are gathered for this long before they are sent: the
// window then handles a few pieces a second, not one event per file. A piece is sent only once
// the one before has been handled, so that pieces never queue up before the window's event
// loop (which handles all queued pieces in one go, before its timers and paints): while it
// handles one, the walk gathers the next, up to PieceFiles (adding a file to the batch costs
// the window a few microseconds), and then waits.
constexpr qint64 PieceMilliseconds = 25;

} // namespace

DropWalk::DropWalk(QObject* parent) : QObject(parent) {}

DropWalk::~DropWalk()
{
    cancel();
    if (m_thread)
        m_thread->wait();
}

void DropWalk::start(const QList<QUrl>& urls)
{
    Q_ASSERT(!m_thread);
    if (m_thread)
        return;
    m_walking = true;
    m_thread.reset(QThread::create([this, urls] { walk(urls); }));
    m_thread->start();
}

void DropWalk::cancel()
{
    m_cancelled.store(true, std::memory_order_relaxed);
    m_walking = false;
    m_pieceOut.store(false, std::memory_order_release);
    m_pieceOut.notify_all();
}

void DropWalk::walk(const QList<QUrl>& urls)
{
    QList<QueuedFile> piece;
    QElapsedTimer sinceSent;
    sinceSent.start();
    bool sentAny = false;
    // Through this object's thread's event loop: deliver() and end() then run there, after
    // any cancel() made before them, and never once the object is gone (its posted events go
    // with it).
    const auto send = [&] {
        if (piece.isEmpty())
            return;
        m_pieceOut.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(
            this, [this, files = std::exchange(piece, {})] { deliver(files); },
            Qt::QueuedConnection);
        sinceSent.restart();
        sentAny = true;
    };
    const auto due = [&] {
        return !m_pieceOut.load(std::memory_order_acquire) &&
               (!sentAny || sinceSent.elapsed() >= PieceMilliseconds);
    };

    const int leftOutOutputs = WalkDrop(
        urls,
        [&](QueuedFile&& file) {
            piece.append(std::move(file));
            if (piece.size() >= PieceFiles) {
                m_pieceOut.wait(true, std::memory_order_acquire); // cancel() wakes it too
                if (!m_cancelled.load(std::memory_order_relaxed))
                    send();
            } else if (due()) {
                send();
            }
        },
        [&] {
            // Also asked while a folder yields nothing to queue: what was found goes out.
            if (!piece.isEmpty() && due())
                send();
            return m_cancelled.load(std::memory_order_relaxed);
        });
    if (m_cancelled.load(std::memory_order_relaxed))
        return;
    send();
    QMetaObject::invokeMethod(
        this, [this, leftOutOutputs] { end(leftOutOutputs); }, Qt::QueuedConnection);
}

void DropWalk::deliver(const QList<QueuedFile>& files)
{
    if (m_walking)
        emit found(files);
    m_pieceOut.store(false, std::memory_order_release);
    m_pieceOut.notify_all();
}

void DropWalk::end(int leftOutOutputs)
{
    if (!m_walking)
        return;
    m_walking = false;
    emit finished(leftOutOutputs);
}

} // namespace tq
