#include "conversion/main.h"

namespace tq {

// The format buttons. Each sets the target format, and the options button is
// usable only for ProRes, whose level it chooses.

void main::setFormat(const QString& format)
{
    mode = format;
    isBtn = format != QLatin1String("apple");
    m_btnopt->setEnabled(!isBtn);
}

void main::Rad1_Action(QRadioButton*)
{
    setFormat(QStringLiteral("mp4"));
}

void main::Rad2_Action(QRadioButton*)
{
    setFormat(QStringLiteral("apple"));
}

void main::Rad3_Action(QRadioButton*)
{
    setFormat(QStringLiteral("dv"));
}

} // namespace tq
