#include "conversion/FileChooser.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

namespace tq {

namespace {

FileChooser& replacedChooser()
{
    static FileChooser chooser;
    return chooser;
}

// Qt's file dialog in its "existing files" mode, which goes into a folder instead of taking
// it. Here "Open" takes folders too: whatever is selected or typed, as long as every entry
// exists. "." and ".." typed alone still move about, as they say.
class FilesAndFoldersDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    QStringList chosen;

    void accept() override
    {
        const QStringList selected = selectedFiles();
        const auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString text = typed ? typed->text().trimmed() : QString();
        const bool moving = text == QLatin1String(".") || text == QLatin1String("..");
        const bool allThere = std::all_of(selected.cbegin(), selected.cend(),
                                          [](const QString& p) { return QFileInfo::exists(p); });
        if (moving || selected.isEmpty() || !allThere) {
            // Qt's own handling: it moves, or says which entry is not there.
            QFileDialog::accept();
            return;
        }
        chosen = selected;
        QDialog::accept();
    }
};

// Window-modal, which macOS shows as a sheet on the window; open() rather than exec() so that
// it stays attached to it.
QStringList filesDialog(QWidget* window, bool french, const QString& startFolder)
{
    FilesAndFoldersDialog dialog(window, ChooseFilesTitle(french), startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(ChooseFilesFilters(french));
    dialog.setWindowModality(Qt::WindowModal);
    QEventLoop wait;
    QObject::connect(&dialog, &QDialog::finished, &wait, &QEventLoop::quit);
    dialog.open();
    wait.exec();
    if (dialog.result() != QDialog::Accepted)
        return {};
    QStringList chosen;
    for (const QString& path : std::as_const(dialog.chosen))
        chosen << QFileInfo(path).absoluteFilePath();
    return chosen;
}

} // namespace

void SetFileChooser(FileChooser chooser)
{
    replacedChooser() = std::move(chooser);
}

QStringList ChooseFiles(QWidget* window, bool french, const QString& startFolder)
{
    if (replacedChooser())
        return replacedChooser()(window, french, startFolder);
    return filesDialog(window, french, startFolder);
}

} // namespace tq
