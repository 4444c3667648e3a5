#pragma once

// Layer: shared widgets (tq_widgets); depends on Qt Widgets only.
// The colours the windows were drawn for: a light palette, whatever the desktop's. A dark
// desktop palette (GNOME's dark preference read through Qt's GTK theme, a qt6ct scheme) would
// otherwise reach every control that takes its colours from the palette, beside the captions
// and fills that the design fixes: black captions on dark grey, white captions on the options
// dialog's white panel. The interface font ignores the desktop's font for the same reason.
//
//     UseDesignPalette(window);   // in the window's Layout, before its controls exist

#include <QPalette>

class QWidget;

namespace tq {

// The design's palette: Qt's own light palette (Fusion's), every role of every colour group
// set, so that nothing of the desktop's palette shows through.
QPalette DesignPalette();

// Gives window the design's palette, with its own background colour when one is given. Its
// controls inherit it; a control's own text colour (SetTextColour) still wins. Every role is
// set, so a palette change of the desktop while the program runs changes nothing either.
void UseDesignPalette(QWidget* window, const QColor& background = QColor());

} // namespace tq
