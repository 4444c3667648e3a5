#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace tq {

// Layer: shared widgets (tq_widgets); depends on Qt Widgets only.
// Paints a window at most once a frame while its owner asks for it. A window repaints as soon
// as the event loop is free after any change, so text that comes in many small pieces (an
// encoder's lines) repaints it once a piece, several times a frame, each paint showing little
// more than the one before. While the pacer is on, a repaint asked for within a frame of the
// last one waits for that frame's end, and the changes made meanwhile are painted together
// then. Nothing is left out: the last change is painted, at most a frame after it was made.
// Off, the window paints as before.
//
//     FramePacer* pacer = new FramePacer(window, [engine] { return engine->running(); });
class FramePacer : public QObject
{
public:
    // One frame at 60 Hz.
    static constexpr int FrameMs = 16;

    // The pacer watches window (a top-level widget) and is its child; on says, at each
    // repaint asked for, whether to pace it.
    FramePacer(QWidget* window, std::function<bool()> on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintHeld();

    QWidget* m_window;
    std::function<bool()> m_on;
    QElapsedTimer m_lastPaint; // when the window last painted through a repaint request
    QTimer m_frameEnd;         // the held repaint's time
};

} // namespace tq
