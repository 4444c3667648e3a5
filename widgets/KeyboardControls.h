#pragma once

// Layer: shared widgets (tq_widgets); depends on Qt Widgets only.
// The windows' buttons from the keyboard.
//
//     OneTabStop({rad1, rad2, rad3});   // Tab reaches the chosen one, the arrows choose
//     ClickOnReturn(button);            // Return and Enter press it, as Space does

#include <QList>

class QAbstractButton;

namespace tq {

// Exclusive buttons (radio buttons) form one stop of the Tab key: Tab reaches the checked one
// only, and the arrow keys move the choice along the group. The others still take focus from
// a click. The buttons are put in a button group of their own (a child of the first one's
// parent): without one, Qt takes every auto-exclusive button below their parent for the group,
// and a dialog that is a child of the window would lend its radio buttons to the window's.
void OneTabStop(const QList<QAbstractButton*>& group);

// Return and Enter (on the keypad too) click button while it has the focus, as Space does.
// Outside a dialog Qt gives Return to no push button that is not a default one.
void ClickOnReturn(QAbstractButton* button);

} // namespace tq
