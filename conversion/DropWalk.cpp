#include "conversion/DropWalk.h"

#include <QElapsedTimer>
#include <QThread>

#include <utility>

namespace tq {

namespace {

// After the first file, found files are gathered for this long before they are sent: the
// window then handles a few pieces a second, not one event per file.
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
        QMetaObject::invokeMethod(
            this, [this, files = std::exchange(piece, {})] { deliver(files); },
            Qt::QueuedConnection);
        sinceSent.restart();
        sentAny = true;
    };
    const auto due = [&] { return !sentAny || sinceSent.elapsed() >= PieceMilliseconds; };

    const int leftOutOutputs = WalkDrop(
        urls,
        [&](QueuedFile&& file) {
            piece.append(std::move(file));
            if (due())
                send();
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
}

void DropWalk::end(int leftOutOutputs)
{
    if (!m_walking)
        return;
    m_walking = false;
    emit finished(leftOutOutputs);
}

} // namespace tq
