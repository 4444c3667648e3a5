#pragma once

// The names that screen readers give the conversion window's controls without readable text,
// or without text in the interface's language, in both languages.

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

// The hidden list of the files queued for the batch (droplst).
inline QString QueueAccessibleName(bool french)
{
    return french ? QStringLiteral("Fichiers en attente") : QStringLiteral("Files waiting");
}

// The "option" button (btnopt), which opens the options dialog: its heading's words.
inline QString OptionsAccessibleName(bool french)
{
    return french ? QStringLiteral("Options d'encodage") : QStringLiteral("Encoding options");
}

// The "Destination..." button (btndest).
inline QString ChooseDestinationAccessibleName(bool french)
{
    return french ? QStringLiteral("Choisir le dossier de destination")
                  : QStringLiteral("Choose the destination folder");
}

// The "X" button (btnadest) beside the destination.
inline QString ClearDestinationAccessibleName(bool french)
{
    return french ? QStringLiteral("Effacer la destination")
                  : QStringLiteral("Clear the destination");
}

} // namespace tq
