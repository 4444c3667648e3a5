#pragma once

// The names that screen readers give the conversion window's controls without readable text,
// in both languages.

#include <QString>

namespace tq {

// The black console (OutputField), which takes the dropped files and shows the encoder's text.
inline QString ConsoleAccessibleName(bool french)
{
    return french ? QStringLiteral("Console de l'encodeur : déposer les vidéos ici")
                  : QStringLiteral("Encoder console: drop videos here");
}

// The progress bar (bar) of the file being converted.
inline QString ProgressAccessibleName(bool french)
{
    return french ? QStringLiteral("Progression de l'encodage")
                  : QStringLiteral("Encoding progress");
}

// The hint picture (im) on the empty console.
inline QString HintPictureAccessibleName(bool french)
{
    return french ? QStringLiteral("Déposer les vidéos sur la console")
                  : QStringLiteral("Drop videos on the console");
}

// The "X" button (btnadest) beside the destination.
inline QString ClearDestinationAccessibleName(bool french)
{
    return french ? QStringLiteral("Effacer la destination")
                  : QStringLiteral("Clear the destination");
}

} // namespace tq
