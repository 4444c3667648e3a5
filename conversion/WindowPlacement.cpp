#include "conversion/WindowPlacement.h"

#include <algorithm>

namespace tq {

QRect TitleBarStrip(QPoint position, QSize window, int titleBar)
{
    if (titleBar <= 0)
        return {position, QSize(window.width(), 1)};
    return {QPoint(position.x(), position.y() - titleBar), QSize(window.width(), titleBar)};
}

bool TitleBarOnScreen(QPoint position, QSize window, int titleBar, const QList<QRect>& areas)
{
    const QRect strip = TitleBarStrip(position, window, titleBar);
    if (strip.isEmpty())
        return false;
    int seen = 0;
    for (const QRect& area : areas) {
        const QRect shown = strip.intersected(area);
        if (shown.height() == strip.height())
            seen += shown.width();
    }
    return 2 * seen >= strip.width();
}

QPoint KeptOnScreen(QPoint position, QSize window, int titleBar, const QRect& area)
{
    int left = position.x();
    int top = position.y();
    // Right and bottom first, so that the left edge and the title bar win.
    left = std::min(left, area.left() + area.width() - window.width());
    top = std::min(top, area.top() + area.height() - window.height());
    left = std::max(left, area.left());
    top = std::max(top, area.top() + std::max(titleBar, 0));
    return {left, top};
}

} // namespace tq
