#pragma once

// The drop actions a drag source may offer, and the one the console takes, as a data table:
//
//     void drops_data() { addOfferedDropActionRows(); }
//     void drops() { QFETCH(int, offered); QFETCH(int, taken); ... }

#include <QtTest>

namespace tq::test {

// Columns "offered" (Qt::DropActions) and "taken" (Qt::DropAction; IgnoreAction: refused).
// A file manager offers all three and proposes a move when asked with a modifier; a move
// would let the source delete the files, so a copy is taken, or a link, and a move only is
// refused.
inline void addOfferedDropActionRows()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("taken");
    QTest::newRow("copy, move or link")
        << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << int(Qt::CopyAction);
    QTest::newRow("move or link") << int(Qt::MoveAction | Qt::LinkAction) << int(Qt::LinkAction);
    QTest::newRow("move only: refused") << int(Qt::MoveAction) << int(Qt::IgnoreAction);
}

} // namespace tq::test
