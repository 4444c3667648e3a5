#pragma once

// The conversion window's texts in both languages, and the colours of its labels: every
// French/English pair of the window `main` is here, whichever unit sets it.

#include <optional>
#include <QColor>
#include <QString>

#include "conversion/ConsoleTexts.h"

namespace tq {

// The completion label after a batch without failures, and after one with failures.
inline const QColor DoneColour{57, 139, 31};
inline const QColor FailedColour{200, 30, 30};

inline QString DoneText(bool french)
{
    return french ? QStringLiteral("Opération terminée !") : QStringLiteral("Done!");
}

inline QString FailedText(bool french, int failed)
{
    const QString count = QString::number(failed);
    return french ? QStringLiteral("Opération terminée : %1 échec(s).").arg(count)
                  : QStringLiteral("Done: %1 failed.").arg(count);
}

// The heading of the format buttons (lbenc).
inline QString FormatHeadingText(bool french)
{
    return french ? QStringLiteral("Format d'encodage :") : QStringLiteral("Encoding format :");
}

// The instruction on the band above the console (txt), while no file is being converted.
inline QString DropHereText(bool french)
{
    return french ? QStringLiteral("Déposer votre fichier à convertir ci-dessous :")
                  : QStringLiteral("Drop your file below :");
}

// The band while a single file is converted, and the start of its text during a batch of
// several, which the position "2/5" follows.
inline QString EncodingText(bool french)
{
    return french ? QStringLiteral("Encodage en cours...") : QStringLiteral("Encoding...");
}

inline QString BatchPositionText(bool french)
{
    return french ? QStringLiteral("Encodage en cours => Fichier ")
                  : QStringLiteral("Enconding => File ");
}

// The folder chooser's prompt behind "Destination...".
inline QString DestinationPromptText(bool french)
{
    return french ? QStringLiteral("Choisir un dossier de destination :")
                  : QStringLiteral("Choose a destination directory :");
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

// A batch stopped with Esc: "[Stopped]" ends the current file's text in the console, and the
// status line says how many files were converted and how many were not.
inline QString StoppedText(bool french, int converted, int notConverted)
{
    return (french ? QStringLiteral("Arrêté : %1 converti(s), %2 non converti(s).")
                   : QStringLiteral("Stopped: %1 converted, %2 not converted."))
        .arg(converted)
        .arg(notConverted);
}

// The status line's colour while a batch runs.
inline const QColor TimeLeftColour{123, 123, 123};

// A length of time as the status line shows it: "45 s", "3 min 05 s", "2 h 07 min".
inline QString DurationText(double seconds)
{
    const qint64 s = qint64(seconds + 0.5);
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 h %2 min").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
}

// The status line during a batch: the current file's time left and, for a batch of several
// files, the whole batch's. Empty when the file's is unknown.
inline QString TimeLeftText(bool french, std::optional<double> file, std::optional<double> batch)
{
    if (!file)
        return QString();
    QString text = (french ? QStringLiteral("Temps restant : %1") : QStringLiteral("Time left: %1"))
                       .arg(DurationText(*file));
    if (batch)
        text += (french ? QStringLiteral(" (lot : %1)") : QStringLiteral(" (batch: %1)"))
                    .arg(DurationText(*batch));
    return text;
}

// The desktop notification at the end of a batch the user was not watching.
inline QString BatchNoticeText(bool french, int converted, int failed)
{
    return (french ? QStringLiteral("%1 converti(s), %2 en échec")
                   : QStringLiteral("%1 converted, %2 failed"))
        .arg(converted)
        .arg(failed);
}

} // namespace tq
