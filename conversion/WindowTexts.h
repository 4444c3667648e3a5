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

} // namespace tq
