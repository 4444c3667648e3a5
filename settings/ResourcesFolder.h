#pragma once

#include <QString>

namespace tq {

// Layer: settings record (tq_settings_core).
// The folder named "Resources" in the parent of the folder that holds the
// running executable (Contents/Resources of the application folder). It holds
// the encoder builds, img.png and the settings files. The path is absolute and
// the folder may not exist.
QString ResourcesFolder();

// Points ResourcesFolder() at another folder (tests); empty restores the default.
void SetResourcesFolderOverride(const QString& path);

} // namespace tq
