#include "conversion/main.h"

namespace tq {

// The destination row: choosing the folder that receives the outputs.

void main::btndest_Action(QPushButton*) {}

void main::btnadest_Action(QPushButton*) {}

void main::cleardest() {}

void main::CanvasTxtWidth(const QString&, QLabel*, Canvas*) {}

QString main::ShortPath(const QString& text) const
{
    return text;
}

void main::btnopt_Action(QPushButton*) {}

} // namespace tq
