#pragma once

#include <QColor>
#include <QWidget>

namespace tq {

// Layer: shared widgets (tq_widgets); depends on Qt Widgets only.
// A filled rectangle with a one-pixel border: the top and left edges in one
// colour, the bottom and right edges in another.
class FilledRectangle : public QWidget
{
    Q_OBJECT
public:
    FilledRectangle(QWidget* parent, QColor fill, QColor topLeftBorder, QColor bottomRightBorder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_topLeft;
    QColor m_bottomRight;
};

} // namespace tq
