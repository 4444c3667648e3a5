#pragma once

// The options dialog's texts in both languages: every French/English pair of the dialog
// `opt` is here.

#include <QChar>
#include <QString>

namespace tq {

// The level buttons rad1, rad2 and rad3: "Niveau 1" ... "Level 3".
inline QString LevelButtonText(bool french, int number)
{
    return (french ? QStringLiteral("Niveau %1") : QStringLiteral("Level %1")).arg(number);
}

// The heading (Label1), after its prefix.
inline QString OptionsHeadingText(bool french)
{
    return french ? QStringLiteral("Options d'encodage :") : QStringLiteral("Encoding options :");
}

// The description of the levels (Label2). The French lines are parted by a bare carriage
// return, which the label breaks at; the English ones by line feeds.
inline QString LevelsDescriptionText(bool french)
{
    if (french)
        return QStringLiteral("Niveau 1 : taille réduite, qualité optimisée.") + QChar(13) +
               QStringLiteral("Niveau 2 : taille élévée, qualité intermediaire.") + QChar(13) +
               QStringLiteral("Niveau3 : taille très élevée, haute qualité.");
    return QStringLiteral("Level 1: small size, optimized quality.\n"
                          "Level 2: tall, intermediate quality.\n"
                          "Level3: high waist, high quality.");
}

} // namespace tq
