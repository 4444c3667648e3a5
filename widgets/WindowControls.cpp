#include "widgets/WindowControls.h"

#include <QWidget>

namespace tq {

QStringList InterfaceFamilies()
{
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")};
}

QFont InterfaceFont(int designSize, bool bold)
{
    // Every property is set, so that nothing is taken over from the desktop's font when the
    // control's font is resolved against it.
    QFont font;
    font.setFamilies(InterfaceFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setStyleName(QString());
    font.setPixelSize(designSize > 0 ? designSize : InterfaceDefaultSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStretch(QFont::Unstretched);
    font.setLetterSpacing(QFont::PercentageSpacing, 100);
    font.setWordSpacing(0);
    font.setCapitalization(QFont::MixedCase);
    font.setKerning(true);
    // Hinted only vertically: the advance widths stay those of the design at every scale,
    // whatever hinting the desktop asks for (full hinting widens some captions by 3 pixels).
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

void PlaceInWindow(QWidget* window, QWidget* control, int left, int top, int width, int height)
{
    const QPoint origin = control->parentWidget()->mapTo(window, QPoint(0, 0));
    control->setGeometry(QRect(QPoint(left, top) - origin, QSize(width, height)));
}

} // namespace tq
