#include "conversion/main.h"

#include "conversion/Destination.h"
#include "conversion/DestinationChooser.h"
#include "conversion/WindowTexts.h"
#include "options/opt.h"
#include "widgets/TextColour.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>

namespace tq {

// The destination row: choosing the folder that receives the outputs.

namespace {

FolderChooser& replacedChooser()
{
    static FolderChooser chooser;
    return chooser;
}

// A window-modal folder dialog, which macOS shows as a sheet on the window;
// open() rather than exec() so that it stays attached to it.
QString folderDialog(QWidget* window, const QString& prompt, const QString& startFolder)
{
    QFileDialog dialog(window, prompt, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowModality(Qt::WindowModal);
    QEventLoop wait;
    QObject::connect(&dialog, &QDialog::finished, &wait, &QEventLoop::quit);
    dialog.open();
    wait.exec();
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetFolderChooser(FolderChooser chooser)
{
    replacedChooser() = std::move(chooser);
}

QString ChooseFolder(QWidget* window, const QString& prompt, const QString& startFolder)
{
    if (replacedChooser())
        return replacedChooser()(window, prompt, startFolder);
    return folderDialog(window, prompt, startFolder);
}

void main::btndest_Action(QPushButton*)
{
    const QString prompt = DestinationPromptText(m_environment.french);
    const QString startFolder =
        QFileInfo(QDir::fromNativeSeparators(tmpdoss)).isDir() ? tmpdoss : QString();
    const QString chosen = ChooseFolder(this, prompt, startFolder);
    if (chosen.isEmpty())
        return;
    const QFileInfo folder(chosen);
    if (!folder.isDir())
        return;

    showDestination(QDir::toNativeSeparators(folder.absoluteFilePath()));
}

void main::showDestination(const QString& folder)
{
    tmpdoss = folder;
    // The count that ShortPath reads.
    CanvasTxtWidth(folder, m_lchem, m_wsize);
    m_lchem->setText(ShortPath(folder));
    SetTextColour(m_lchem, QPalette::WindowText, DestinationChosenColour);
    m_btnadest->setEnabled(true);
    newdest = true;
}

void main::btnadest_Action(QPushButton*)
{
    cleardest();
    m_btnadest->setEnabled(false);
}

void main::cleardest()
{
    newdest = false;
    SetTextColour(m_lchem, QPalette::WindowText, DestinationDefaultColour);
    m_lchem->setText(SameFolderText(m_environment.french));
}

void main::CanvasTxtWidth(const QString& text, QLabel* label, Canvas* canvas)
{
    // The canvas keeps the width of the last prefix measured, one character
    // shorter than the count.
    int measured = 0;
    WsizeInt = tq::CanvasTxtWidth(text, label->font(), label->width(), &measured);
    if (WsizeInt == 0)
        return;
    canvas->resize(measured, canvas->height());
}

QString main::ShortPath(const QString& text) const
{
    return tq::ShortPath(text, WsizeInt);
}

void main::btnopt_Action(QPushButton*)
{
    // A new dialog reports the level it restores as it opens; the connection
    // must be in place by then.
    opt* dialog = opt::instance(m_environment.french, [this](opt* created) {
        // Transient for the window, so that it stays above it; still a window of its own.
        created->setParent(this, created->windowFlags());
        connect(created, &opt::levelChosen, this, [this](int chosen) { level = chosen; });
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace tq
