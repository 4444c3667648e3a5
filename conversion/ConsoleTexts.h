#pragma once

// The batch's own lines in the console, in both languages: why a file was not converted, or
// what became of its output. Qt Core only: the batch engine writes them without a window.

#include <QString>

namespace tq {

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

// A sound-only file dropped for a video format (ProRes, DV), followed by the file's path.
inline QString NoVideoText(bool french, const QString& format)
{
    return (french ? QStringLiteral("Aucune piste vidéo, rien à convertir en %1 : ")
                   : QStringLiteral("No video stream, nothing to convert to %1: "))
        .arg(format);
}

// An output that came out clearly shorter than its source's length (a source cut short); it is
// kept. Lengths in seconds.
inline QString ShortOutputText(bool french, double seconds, double ofSeconds, const QString& output)
{
    const QString got = QString::number(seconds, 'f', 1);
    const QString of = QString::number(ofSeconds, 'f', 1);
    return french ? QStringLiteral("Sortie plus courte que la source (%1 s sur %2 s), conservée "
                                   "telle quelle : %3")
                        .arg(got, of, output)
                  : QStringLiteral("Output shorter than its source (%1 s of %2 s), kept as it "
                                   "is: %3")
                        .arg(got, of, output);
}

// After a successful run whose work file could not take the output's name.
inline QString OutputNotNamedText(bool french, const QString& output, const QString& why)
{
    return (french ? QStringLiteral("Impossible de nommer la sortie %1 : %2")
                   : QStringLiteral("Could not give the output its name %1: %2"))
        .arg(output, why);
}

// A converted file that could not take its output's name stays where the encoder wrote it,
// under its work name: followed by that file's path.
inline QString KeptUnderWorkNameText(bool french)
{
    return french ? QStringLiteral("Le fichier converti est conservé sous son nom de travail : ")
                  : QStringLiteral("The converted file is kept under its work name: ");
}

// A file whose turn came while the encoder could not be started (removed since the program
// started, or no longer executable), once a batch, followed by the encoder's path.
inline QString EncoderNotStartedText(bool french)
{
    return french ? QStringLiteral("Impossible de lancer l'encodeur : ")
                  : QStringLiteral("The encoder could not be started: ");
}

// A failed encoder run that printed no line of its own to say why.
inline QString EncoderFailedText(bool french)
{
    return french ? QStringLiteral("L'encodeur s'est arrêté sur une erreur")
                  : QStringLiteral("The encoder stopped with an error");
}

// Files inside dropped folders that are this program's own outputs, left out.
inline QString LeftOutOutputsText(bool french, int files)
{
    return (french ? QStringLiteral("Laissé(s) de côté, sortie(s) de ce programme : %1 fichier(s)")
                   : QStringLiteral("Left out, outputs of this program: %1 file(s)"))
        .arg(files);
}

// A file dropped again while it is still in the batch, followed by its path.
inline QString AlreadyQueuedText(bool french)
{
    return french ? QStringLiteral("Déjà dans le lot, non ajouté à nouveau : ")
                  : QStringLiteral("Already in the batch, not queued again: ");
}

// The summary that ends a batch in which files were not converted: a heading, then one line a
// file with its mark and reason, and the files a stop left unstarted.
inline QString SummaryHeadingText(bool french, int files)
{
    return (french ? QStringLiteral("Non converti(s) : %1 fichier(s)")
                   : QStringLiteral("Not converted: %1 file(s)"))
        .arg(files);
}

inline QString StoppedByUserText(bool french)
{
    return french ? QStringLiteral("arrêté par l'utilisateur") : QStringLiteral("stopped by the user");
}

inline QString NotStartedText(bool french, int files)
{
    return (french ? QStringLiteral("%1 fichier(s) non commencé(s)")
                   : QStringLiteral("%1 file(s) not started"))
        .arg(files);
}

} // namespace tq
