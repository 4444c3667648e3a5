#pragma once

// Texts and colours of the conversion window that more than one place sets.

#include <QColor>
#include <QString>

namespace tq {

// The completion label after a batch without failures, and after one with failures.
inline const QColor DoneColour{57, 139, 31};
inline const QColor FailedColour{200, 30, 30};

inline QString DoneText(bool french)
{
    return french ? QStringLiteral("Opération terminée !") : QStringLiteral("Done!");
}

// The destination label: its default text, and a chosen folder.
inline const QColor DestinationDefaultColour{123, 123, 123};
inline const QColor DestinationChosenColour{42, 39, 123};

// The destination label while no destination folder is chosen.
inline QString SameFolderText(bool french)
{
    return french ? QStringLiteral("Identique au(x) fichier(s)")
                  : QStringLiteral("Same as destination(s) file(s)");
}

// The console's one-line reasons for a file failed without an encoder run, each followed by
// the file's path.
inline QString NotRegularFileText(bool french)
{
    return french ? QStringLiteral("Pas un fichier ordinaire (dossier, tube nommé, périphérique "
                                   "ou socket), non converti : ")
                  : QStringLiteral("Not a regular file (folder, named pipe, device or socket), "
                                   "not converted: ");
}

inline QString NameNotUtf8Text(bool french)
{
    return french ? QStringLiteral("Nom de fichier hors UTF-8, impossible à transmettre intact à "
                                   "l'encodeur : ")
                  : QStringLiteral("File name not in UTF-8, cannot be passed intact to the "
                                   "encoder: ");
}

// After a successful run whose work file could not take the output's name.
inline QString OutputNotNamedText(bool french, const QString& output, const QString& why)
{
    return (french ? QStringLiteral("Impossible de nommer la sortie %1 : %2")
                   : QStringLiteral("Could not give the output its name %1: %2"))
        .arg(output, why);
}

} // namespace tq
