#include "widgets/KeyboardControls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>

namespace tq {

namespace {

// Clicks the button it watches on Return or Enter, without modifiers.
class ReturnClicks : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!returnKey || key->isAutoRepeat() || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void OneTabStop(const QList<QAbstractButton*>& group)
{
    const auto onChecked = [group] {
        for (QAbstractButton* button : group)
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    onChecked();
    if (group.isEmpty())
        return;
    auto* buttons = new QButtonGroup(group.first()->parent());
    for (QAbstractButton* button : group) {
        buttons->addButton(button);
        QObject::connect(button, &QAbstractButton::toggled, button, onChecked);
    }
}

void ClickOnReturn(QAbstractButton* button)
{
    button->installEventFilter(new ReturnClicks(button));
}

} // namespace tq
