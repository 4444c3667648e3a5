#pragma once

// Small looks at real widgets that several window and dialog tests share.

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QMessageBox>
#include <QPalette>
#include <QPoint>
#include <QTest>
#include <QWidget>

namespace tq::test {

// A point on a radio button's or check box's indicator, where a click surely selects it.
inline QPoint onIndicator(QWidget* button)
{
    return QPoint(8, button->height() / 2);
}

// A click on a radio button's or check box's indicator.
inline void clickIndicator(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, onIndicator(button));
}

// Deletes now the objects whose deletion was posted (deleteLater, a closed window).
inline void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

// The destination label's text colours: grey while no folder is chosen, blue once one is.
inline const QColor defaultGrey(123, 123, 123);
inline const QColor chosenBlue(42, 39, 123);

} // namespace tq::test
