#include "widgets/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace tq {

FramePacer::FramePacer(QWidget* window, std::function<bool()> on)
    : QObject(window), m_window(window), m_on(std::move(on))
{
    m_frameEnd.setSingleShot(true);
    m_frameEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_frameEnd, &QTimer::timeout, this, &FramePacer::paintHeld);
    window->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest)
        return false;
    // A repaint is held: the changes made since are painted with it at the frame's end.
    if (m_frameEnd.isActive())
        return true;
    if (m_on() && m_lastPaint.isValid() && m_lastPaint.elapsed() < FrameMs) {
        m_frameEnd.start(int(FrameMs - m_lastPaint.elapsed()));
        return true;
    }
    m_lastPaint.start();
    return false;
}

void FramePacer::paintHeld()
{
    // The frame has passed: the filter lets the request through.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
}

} // namespace tq
