#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tq {

// The folder chooser behind "Destination...": given the window it belongs to,
// its prompt and the folder to open in (empty for the chooser's own default),
// it answers the chosen folder's path, or empty when the user cancels.
using FolderChooser =
    std::function<QString(QWidget* window, const QString& prompt, const QString& startFolder)>;

// Replaces the folder chooser (tests); an empty function restores the real one,
// a window-modal folder dialog (a sheet on macOS).
void SetFolderChooser(FolderChooser chooser);
QString ChooseFolder(QWidget* window, const QString& prompt, const QString& startFolder);

} // namespace tq
