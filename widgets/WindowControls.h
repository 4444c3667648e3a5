#pragma once

// Layer: shared widgets (tq_widgets); depends on Qt Widgets only.
// Helpers both windows use to lay out their controls.

#include <QFont>
#include <QStringList>

class QWidget;

namespace tq {

// The interface font's families, first found first: Liberation Sans (Debian
// fonts-liberation2), then Arimo and Arial, which have the very same advance widths (Arial
// ships with macOS and Windows). The windows' fixed geometry is drawn for these widths.
QStringList InterfaceFamilies();

// The size of the controls that give none of their own, in pixels.
inline constexpr int InterfaceDefaultSize = 13;

// The interface font: one of InterfaceFamilies() at a fixed pixel size, whatever the
// desktop's font, size and hinting settings, which would otherwise widen the captions past
// their fixed boxes. The design sizes are points of a 72 dpi screen, so they are pixels
// here; a size of 0 is InterfaceDefaultSize.
QFont InterfaceFont(int designSize, bool bold);

// Places control at a rectangle given in window's coordinates, whatever its parent: a
// parent only groups and layers the controls, it does not offset them.
void PlaceInWindow(QWidget* window, QWidget* control, int left, int top, int width, int height);

} // namespace tq
