#include "widgets/TextColour.h"

#include <QWidget>

namespace tq {

void SetTextColour(QWidget* control, QPalette::ColorRole role, const QColor& colour)
{
    QPalette colours = control->palette();
    colours.setColor(QPalette::Active, role, colour);
    colours.setColor(QPalette::Inactive, role, colour);
    control->setPalette(colours);
}

} // namespace tq
