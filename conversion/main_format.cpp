#include "conversion/main.h"

namespace tq {

// The format buttons. Each sets the target format, and the options button is
// usable only for ProRes, whose level it chooses.

void main::Rad1_Action(QRadioButton*)
{
    mode = QStringLiteral("mp4");
    m_btnopt->setEnabled(false);
    isBtn = true;
}

void main::Rad2_Action(QRadioButton*)
{
    mode = QStringLiteral("apple");
    m_btnopt->setEnabled(true);
    isBtn = false;
}

void main::Rad3_Action(QRadioButton*)
{
    mode = QStringLiteral("dv");
    m_btnopt->setEnabled(false);
    isBtn = true;
}

} // namespace tq
