#include "conversion/main.h"

#include "conversion/DropIntake.h"
#include "conversion/DropWalk.h"
#include "conversion/WindowTexts.h"

#include <QDir>

#include <algorithm>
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
    // Only local files and folders can be converted; anything else is not taken.
    const bool anyLocal =
        std::any_of(items.begin(), items.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (!anyLocal) {
        m_OutputField->refuseDrop();
        return;
    }
    // Loose files are queued at once, unless an earlier drop is still being read: they come
    // after it.
    const bool anyFolder = std::any_of(items.begin(), items.end(), [](const QUrl& url) {
        return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
    });
    if (!anyFolder && !m_walk && m_pendingDrops.isEmpty()) {
        const QList<QueuedFile> files = QueueFromDrop(items);
        if (files.isEmpty()) {
            m_OutputField->refuseDrop(); // nothing to convert: the drag source is told so
            return;
        }
        addFiles(files);
        return;
    }
    // Dropped folders are read on a thread of their own, one drop after another, so that a
    // folder of many thousand files never holds the window; each file joins the batch as it
    // is found (a drop during a batch joins its end, whatever the batch is doing).
    m_pendingDrops.append(items);
    if (!m_walk)
        walkNextDrop();
}

void main::addFiles(const QList<QueuedFile>& files)
{
    m_engine->setLanguage(m_environment.french);
    m_engine->setEncoder(m_environment.encoder);
    m_engine->add(files, {mode, level, destinationFolder(newdest, tmpdoss)});
}

void main::walkNextDrop()
{
    if (m_pendingDrops.isEmpty()) {
        m_engine->setIntakeOpen(false);
        return;
    }
    m_engine->setIntakeOpen(true);
    m_walk = new DropWalk(this);
    connect(m_walk, &DropWalk::found, this, &main::addFiles);
    connect(m_walk, &DropWalk::finished, this, [this](int leftOutOutputs) {
        if (leftOutOutputs > 0)
            showConsoleText(LeftOutOutputsText(m_environment.french, leftOutOutputs) +
                            QLatin1Char('\n'));
        m_walk->deleteLater();
        m_walk = nullptr;
        walkNextDrop();
    });
    m_walk->start(m_pendingDrops.takeFirst());
}

void main::stopIntake()
{
    m_pendingDrops.clear();
    if (m_walk) {
        m_walk->cancel();
        m_walk->deleteLater();
        m_walk = nullptr;
    }
    m_engine->setIntakeOpen(false);
}

void main::showBatchStarted()
{
    m_log.setFrench(m_environment.french);
    m_log.start();
    m_OutputField->clear();
    m_droplst->clear();
    m_im->setVisible(false);
    m_nfo->setVisible(false);
    setBatchControlsEnabled(false);
    lbtmp = m_txt->text();
}

void main::showQueue(int index, int count)
{
    // The hidden list holds the batch's files, as the engine queued them, each piece added in
    // one go (a drop of many thousand files comes in pieces of a few thousand).
    const QList<QueuedFile>& queue = m_engine->queue();
    QStringList added;
    added.reserve(queue.size() - m_droplst->count());
    for (qsizetype row = m_droplst->count(); row < queue.size(); ++row)
        added.append(queue.at(row).path);
    m_droplst->addItems(added);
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
    return BatchPositionText(m_environment.french) + position;
}

} // namespace tq
