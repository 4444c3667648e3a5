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
    if (m_engine->encoding())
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
    if (m_engine->encoding())
        return;
    const QList<QueuedFile> queue = QueueFromDrop(items);
    if (queue.isEmpty())
        return; // nothing to convert: not a batch, and a probe under way goes on

    // The instruction text to put back is the one from before the batch this drop replaces,
    // not its position text.
    const bool replacingBatch = m_engine->replaceable();

    m_droplst->clear();
    for (const QueuedFile& file : queue)
        new QListWidgetItem(file.path, m_droplst);

    m_im->setVisible(false);
    m_nfo->setVisible(false);
    setBatchControlsEnabled(false);
    if (!replacingBatch)
        lbtmp = m_txt->text();

    m_engine->setLanguage(App::instance().fr);
    m_engine->setEncoder(App::instance().ffpath);
    m_engine->start(queue, {mode, level, destinationFolder(newdest, tmpdoss)});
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
