#pragma once

// Small looks at real widgets that several window and dialog tests share.

#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <QPoint>
#include <QWidget>

namespace tq::test {

// A point on a radio button's or check box's indicator, where a click surely selects it.
inline QPoint onIndicator(QWidget* button)
{
    return QPoint(8, button->height() / 2);
}

// Whether a message box is on screen.
inline bool messageShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
            return true;
    return false;
}

// The colour a label draws its text in.
inline QColor textColour(const QWidget* label)
{
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

} // namespace tq::test
