#pragma once

// Layer: shared widgets (tq_widgets); depends on Qt Widgets only.
// Helpers both windows use to lay out their controls.

#include <QFont>

class QWidget;

namespace tq {

// The platform's interface font. The design sizes are points of a 72 dpi screen, so they
// are pixels here; a size of 0 keeps the font's own size.
QFont InterfaceFont(int designSize, bool bold);

// Places control at a rectangle given in window's coordinates, whatever its parent: a
// parent only groups and layers the controls, it does not offset them.
void PlaceInWindow(QWidget* window, QWidget* control, int left, int top, int width, int height);

} // namespace tq
