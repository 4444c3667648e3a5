#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace tq {

// Layer: shared widgets (tq_widgets); depends on Qt Widgets only.
// Gives an enabled control's text (role WindowText for labels, ButtonText for buttons)
// its colour; a disabled control keeps the style's dimmed look.
void SetTextColour(QWidget* control, QPalette::ColorRole role, const QColor& colour);

} // namespace tq
