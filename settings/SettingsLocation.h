#pragma once

#include <QString>

namespace tq {

// Layer: settings record (tq_settings_core).
// Where a window's settings file is read and written when its caller names no file.
//
// The application folder as the build makes it, and a macOS bundle, keep the files in the
// Resources folder. An installed copy is shared by every user of the machine and its folder
// belongs to the system, so it keeps each user's files in that user's configuration folder
// instead: the install puts the file named by PerUserSettingsMarker into the Resources
// folder, and its presence is the whole switch (no check of write permission, which root
// would always pass). Such a copy reads the user's file first and, when the user has none,
// the one in the Resources folder (defaults an administrator put there); it writes only the
// user's file and never anything in the installation.
//
//     SettingsFileToRead("main")    // ~/.config/trevalo-quelvane/main.ini, when it exists
//     SettingsFileToWrite("main")   // ~/.config/trevalo-quelvane/main.ini, folder made
//
// (~/.config is $XDG_CONFIG_HOME when that is set.)

// The name of the marker file in the Resources folder.
inline constexpr char PerUserSettingsMarker[] = "per-user-settings";

// True when the Resources folder holds the marker.
bool SettingsArePerUser();

// The user's configuration folder for this application; it may not exist. Empty when the
// platform names no configuration folder.
QString UserSettingsFolder();

// The file to read for `recordName` ("main" reads main.ini).
QString SettingsFileToRead(const QString& recordName);

// The file to write for `recordName`, its folder created when it is the user's; empty when
// that folder cannot be made, so that nothing is written.
QString SettingsFileToWrite(const QString& recordName);

} // namespace tq
