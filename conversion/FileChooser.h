#pragma once

// The file chooser behind Ctrl+O (Cmd+O on macOS) and a click on the empty console: the
// window asks it for files to convert and takes the answer as a drop.
//
//     const QStringList chosen = ChooseFiles(window, french, startFolder);
//     if (!chosen.isEmpty()) OutputField_DropObject(urls of chosen);
//
// The real chooser is Qt's own file dialog, not the desktop's: the desktop's choosers that Qt
// reaches (GTK's, the portal's, the macOS panel) take files or a folder, never both at once,
// and a folder is as good a choice here as in a drop. Several entries can be chosen; "Open"
// takes the files and folders selected or typed, while a double click, or Return in the list,
// goes into a folder. Its own texts come from Qt's translations, in the interface's language.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tq {

// Given the window it belongs to, the interface's language and the folder to open in, answers
// the absolute paths of the files and folders chosen, in the order chosen; empty when the user
// cancels.
using FileChooser =
    std::function<QStringList(QWidget* window, bool french, const QString& startFolder)>;

// Replaces the file chooser (tests); an empty function restores the real one, a window-modal
// dialog (a sheet on macOS) that the call waits for.
void SetFileChooser(FileChooser chooser);
QStringList ChooseFiles(QWidget* window, bool french, const QString& startFolder);

// The real chooser's title.
inline QString ChooseFilesTitle(bool french)
{
    return french ? QStringLiteral("Ajouter des vidéos à convertir")
                  : QStringLiteral("Add videos to convert");
}

// Its two name filters: the video files the encoder reads most often (folders always show),
// and every file.
inline QStringList ChooseFilesFilters(bool french)
{
    const QString videos = QStringLiteral(
        "(*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.wmv *.asf *.flv *.mpg *.mpeg *.m2v *.vob "
        "*.ts *.m2ts *.mts *.3gp *.3g2 *.ogv *.dv *.mxf)");
    return {(french ? QStringLiteral("Vidéos ") : QStringLiteral("Videos ")) + videos,
            french ? QStringLiteral("Tous les fichiers (*)") : QStringLiteral("All files (*)")};
}

} // namespace tq
