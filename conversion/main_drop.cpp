#include "conversion/main.h"

#include "app/App.h"
#include "conversion/DropIntake.h"
#include "conversion/WindowTexts.h"

#include <QDir>
#include <QFileInfo>

namespace tq {

// Drag and drop on the console, the hint timer and the batch position text:
// the window connects the console's drag and drop signals to these handlers.

namespace {

// The chosen destination folder, when there is one; the outputs go beside their
// sources otherwise. A chosen folder that has gone stays the destination: its
// files then fail, rather than land beside sources where the user never asked.
QString destinationFolder(bool newdest, const QString& tmpdoss)
{
    if (!newdest || tmpdoss.isEmpty())
        return QString();
    return QFileInfo(QDir::fromNativeSeparators(tmpdoss)).absoluteFilePath();
}

} // namespace

bool main::OutputField_DragOver(const QPoint&, const QList<QUrl>&, Qt::DropAction)
{
    // The console keeps the last batch's text and outcome until a drop starts a new batch; a
    // drag that only passes over changes nothing but the hint picture, which comes back when
    // the drag leaves without a drop.
    if (m_OutputField->document()->isEmpty()) {
        m_im->setVisible(false);
        m_Timer1->start();
    }
    return false;
}

void main::OutputField_DropObject(const QList<QUrl>& items)
{
    const QList<QueuedFile> queue = QueueFromDrop(items);
    m_engine->setLanguage(App::instance().fr);
    m_engine->setEncoder(App::instance().ffpath);
    // A drop during a batch joins its end, whatever the batch is doing.
    m_engine->add(queue, {mode, level, destinationFolder(newdest, tmpdoss)});
}

void main::showBatchStarted()
{
    m_OutputField->clear();
    m_droplst->clear();
    m_im->setVisible(false);
    m_nfo->setVisible(false);
    setBatchControlsEnabled(false);
    lbtmp = m_txt->text();
}

void main::showQueue(int index, int count)
{
    // The hidden list holds the batch's files, as the engine queued them.
    const QList<QueuedFile>& queue = m_engine->queue();
    for (qsizetype row = m_droplst->count(); row < queue.size(); ++row)
        new QListWidgetItem(queue.at(row).path, m_droplst);
    if (count > 1)
        m_txt->setText(ShNfo(index, count - 1));
}

void main::Timer1_Action()
{
    if (!m_engine->processing() && m_OutputField->document()->isEmpty())
        m_im->setVisible(true);
}

QString main::ShNfo(qint32 current, qint32 last) const
{
    const QString position =
        QString::number(current + 1) + QLatin1Char('/') + QString::number(last + 1);
    return BatchPositionText(App::instance().fr) + position;
}

} // namespace tq
