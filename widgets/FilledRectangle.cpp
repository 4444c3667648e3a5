#include "widgets/FilledRectangle.h"

#include <QPainter>

namespace tq {

FilledRectangle::FilledRectangle(QWidget* parent, QColor fill, QColor topLeftBorder,
                                 QColor bottomRightBorder)
    : QWidget(parent), m_fill(fill), m_topLeft(topLeftBorder), m_bottomRight(bottomRightBorder)
{
}

void FilledRectangle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.fillRect(rect(), m_fill);
    painter.setPen(m_topLeft);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(m_bottomRight);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}

} // namespace tq
