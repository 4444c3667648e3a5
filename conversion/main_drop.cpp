#include "conversion/main.h"

namespace tq {

// Drag and drop on the console and the hint timer: the console delivers every
// drag and drop here.

bool main::OutputField_DragOver(const QPoint&, const QList<QUrl>&, Qt::DropAction)
{
    return false;
}

void main::OutputField_DropObject(const QList<QUrl>&) {}

void main::Timer1_Action() {}

} // namespace tq
