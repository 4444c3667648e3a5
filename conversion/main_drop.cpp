#include "conversion/main.h"

#include "app/App.h"
#include "conversion/DropIntake.h"
#include "conversion/WindowTexts.h"

#include <QCoreApplication>

namespace tq {

// Drag and drop on the console, the hint timer and the batch position text:
// the window connects the console's drag and drop signals to these handlers.

bool main::OutputField_DragOver(const QPoint&, const QList<QUrl>&, Qt::DropAction)
{
    if (encoding)
        return false;
    m_OutputField->clear();
    m_im->setVisible(false);
    m_nfo->setVisible(false);
    // The hint picture comes back if the drag leaves without a drop.
    m_Timer1->start();
    return false;
}

void main::OutputField_DropObject(const QList<QUrl>& items)
{
    if (encoding)
        return;
    const QList<QueuedFile> queue = QueueFromDrop(items);
    if (queue.isEmpty())
        return; // nothing to convert: not a batch, and a probe under way goes on

    // A probe run under way (or a file failing without one) belongs to the batch this drop
    // replaces: stop it and forget its end. The instruction text to put back is the one from
    // before that batch, not its position text.
    const bool replacingBatch = m_WinShell->IsRunning() || m_failTimer.isActive();
    m_WinShell->Abandon();
    m_failTimer.stop();

    m_droplst->clear();
    m_batchFiles.clear();
    for (const QueuedFile& file : queue) {
        auto* row = new QListWidgetItem(file.path, m_droplst);
        row->setData(Qt::UserRole, int(file.problem));
        if (file.problem == SourceProblem::None)
            m_batchFiles.addSource(file.path);
    }
    QCoreApplication::processEvents();

    OneMore = false;
    currentItem = 0;
    m_im->setVisible(false);
    m_nfo->setVisible(false);
    processing = true;
    setBatchControlsEnabled(false);

    if (!replacingBatch)
        lbtmp = m_txt->text();
    m_txt->setText(EncodingText(App::instance().fr));
    if (m_droplst->count() > 1) {
        OneMore = true;
        totalItem = m_droplst->count() - 1;
        m_txt->setText(ShNfo(currentItem, totalItem));
    }

    m_failedInBatch = 0;
    m_completedInBatch = 0;
    m_batchActive = true;
    m_batchTime.start();
    m_clock.StartBatch(m_droplst->count(), 0);
    m_timeLeftShownAt = 0;
    m_nfoFont = m_nfo->font();
    NextFile(m_droplst->item(0)->text());
}

void main::Timer1_Action()
{
    if (!processing && m_OutputField->document()->isEmpty())
        m_im->setVisible(true);
}

QString main::ShNfo(qint32 current, qint32 last) const
{
    const QString position =
        QString::number(current + 1) + QLatin1Char('/') + QString::number(last + 1);
    return BatchPositionText(App::instance().fr) + position;
}

} // namespace tq
