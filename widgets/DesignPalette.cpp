#include "widgets/DesignPalette.h"

#include <QWidget>

namespace tq {

namespace {

// One role: its colour while the control is enabled (active or inactive window) and while it
// is disabled.
void setRole(QPalette& palette, QPalette::ColorRole role, const QColor& enabled,
             const QColor& disabled)
{
    palette.setColor(QPalette::Active, role, enabled);
    palette.setColor(QPalette::Inactive, role, enabled);
    palette.setColor(QPalette::Disabled, role, disabled);
}

} // namespace

QPalette DesignPalette()
{
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor face(239, 239, 239);
    const QColor dimmed(190, 190, 190);
    QPalette palette;
    setRole(palette, QPalette::WindowText, black, dimmed);
    setRole(palette, QPalette::Button, face, face);
    setRole(palette, QPalette::Light, white, white);
    setRole(palette, QPalette::Midlight, QColor(202, 202, 202), QColor(202, 202, 202));
    setRole(palette, QPalette::Dark, QColor(159, 159, 159), dimmed);
    setRole(palette, QPalette::Mid, QColor(184, 184, 184), QColor(184, 184, 184));
    setRole(palette, QPalette::Text, black, dimmed);
    setRole(palette, QPalette::BrightText, white, white);
    setRole(palette, QPalette::ButtonText, black, dimmed);
    setRole(palette, QPalette::Base, white, face);
    setRole(palette, QPalette::Window, face, face);
    setRole(palette, QPalette::Shadow, QColor(118, 118, 118), QColor(177, 177, 177));
    setRole(palette, QPalette::Highlight, QColor(48, 140, 198), QColor(145, 145, 145));
    setRole(palette, QPalette::HighlightedText, white, white);
    setRole(palette, QPalette::Link, QColor(0, 0, 255), QColor(0, 0, 255));
    setRole(palette, QPalette::LinkVisited, QColor(255, 0, 255), QColor(255, 0, 255));
    setRole(palette, QPalette::AlternateBase, QColor(247, 247, 247), QColor(247, 247, 247));
    setRole(palette, QPalette::NoRole, black, black);
    setRole(palette, QPalette::ToolTipBase, QColor(255, 255, 220), QColor(255, 255, 220));
    setRole(palette, QPalette::ToolTipText, black, black);
    setRole(palette, QPalette::PlaceholderText, QColor(0, 0, 0, 128), QColor(0, 0, 0, 128));
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    setRole(palette, QPalette::Accent, QColor(48, 140, 198), QColor(145, 145, 145));
#endif
    return palette;
}

void UseDesignPalette(QWidget* window, const QColor& background)
{
    QPalette palette = DesignPalette();
    if (background.isValid())
        setRole(palette, QPalette::Window, background, background);
    window->setPalette(palette);
}

} // namespace tq
