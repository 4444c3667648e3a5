#include "conversion/main.h"

#include <QMessageBox>

namespace tq {

void main::encoderMissing()
{
    // Shown from the event loop, never from inside the drop that started the batch: a modal
    // loop and the window's close inside the platform's drop handling crash the X11 platform.
    if (m_encoderWarningQueued)
        return;
    m_encoderWarningQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            hide();
            QMessageBox warning(QMessageBox::Warning, QStringLiteral("Trevalo Quelvane"),
                                QStringLiteral("Warning : FFMPEG binary not found."),
                                QMessageBox::Ok);
            warning.exec();
            // Closing saves the settings and quits, as every close does.
            close();
        },
        Qt::QueuedConnection);
}

} // namespace tq
