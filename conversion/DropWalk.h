#pragma once

// The walk of a drop on a thread of its own, so that the window stays live while a folder of
// many thousand files is read: the files come in order, in pieces, as they are found.
//
//     auto* walk = new DropWalk(this);
//     connect(walk, &DropWalk::found, this, [this](const QList<QueuedFile>& files) {
//         engine.add(files);                   // the first piece holds the first file alone
//     });
//     connect(walk, &DropWalk::finished, this, [this, walk](int leftOutOutputs) {
//         ... say how many outputs of this program were left out ...
//         walk->deleteLater();
//     });
//     walk->start(event->mimeData()->urls());
//     ...
//     walk->cancel();                          // Esc or quitting: nothing more comes
//     delete walk;                             // or later: waits for its thread to end
//
// The files and their order are those of QueueFromDrop (DropIntake.h), and so are the files
// it renames. Every signal is emitted from the event loop of the thread the walk belongs to
// (the one that made it), never from inside start() or cancel(); a handler of these signals
// that is done with the walk deletes it with deleteLater(), not delete.

#include "conversion/DropIntake.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <memory>

class QThread;

namespace tq {

// Layer: conversion core (tq_conversion_core), no window; depends on Qt Core only.
class DropWalk : public QObject
{
    Q_OBJECT
public:
    // The most files one found() holds: a walk faster than its owner's thread waits for it to
    // have handled the piece before, so that no piece holds that thread (the window) for long.
    static constexpr qsizetype PieceFiles = 2000;

    explicit DropWalk(QObject* parent = nullptr);
    // Cancels the walk and waits for its thread: no thread outlives the walk.
    ~DropWalk() override;

    // Starts walking the dropped items; a walk is started once.
    void start(const QList<QUrl>& urls);
    // Ends the walk at once as far as its owner can tell: no signal is emitted after this
    // call. Returns without waiting; the walk's thread stops within one folder entry's work.
    void cancel();
    // Started, and neither finished nor cancelled.
    bool isWalking() const { return m_walking; }

signals:
    // The next files of the queue, in queue order. The first piece holds only the first file,
    // sent as soon as it is known; later pieces gather what was found meanwhile.
    void found(const QList<tq::QueuedFile>& files);
    // The walk is over (after the last found()); leftOutOutputs: how many outputs of this
    // program the dropped folders held, left out.
    void finished(int leftOutOutputs);

private:
    void walk(const QList<QUrl>& urls); // on the walk's thread
    void deliver(const QList<QueuedFile>& files);
    void end(int leftOutOutputs);

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_pieceOut{false}; // a piece sent and not yet handled by this thread
    bool m_walking = false;
};

} // namespace tq
