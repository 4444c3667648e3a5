#include "widgets/WindowControls.h"

#include <QApplication>
#include <QWidget>

namespace tq {

QFont InterfaceFont(int designSize, bool bold)
{
    QFont font = QApplication::font();
    if (designSize > 0)
        font.setPixelSize(designSize);
    font.setBold(bold);
    return font;
}

void PlaceInWindow(QWidget* window, QWidget* control, int left, int top, int width, int height)
{
    const QPoint origin = control->parentWidget()->mapTo(window, QPoint(0, 0));
    control->setGeometry(QRect(QPoint(left, top) - origin, QSize(width, height)));
}

} // namespace tq
