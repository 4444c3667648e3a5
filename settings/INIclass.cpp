#include "settings/INIclass.h"

#include "cipher/AsciiCase.h"
#include "settings/Numbers.h"
#include "settings/RecordText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>

#include <array>

namespace tq {

namespace {

QString recordNameOf(const QWidget* window)
{
    QString name = QString::fromLatin1(window->metaObject()->className());
    const qsizetype namespaceEnd = name.lastIndexOf(QLatin1String("::"));
    return namespaceEnd < 0 ? name : name.mid(namespaceEnd + 2);
}

// Depth first, in creation order; child widgets that are windows of their own (a dialog
// parented to this window) keep their controls to themselves.
void collectControls(const QObject* parent, QList<QWidget*>& controls)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->isWindow())
            continue;
        if (widget)
            controls.append(widget);
        collectControls(child, controls);
    }
}

QList<QWidget*> controlsOf(const QWidget* window)
{
    QList<QWidget*> controls;
    collectControls(window, controls);
    return controls;
}

// Switches a radio button or check box off even when it is the checked button of an
// exclusive set, which Qt otherwise refuses.
void setButtonChecked(QAbstractButton* button, bool checked)
{
    if (checked || !button->isChecked()) {
        button->setChecked(checked);
        return;
    }
    QButtonGroup* group = button->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (groupExclusive)
        group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (groupExclusive)
        group->setExclusive(true);
}

// The five kinds of control, in the order in which a control is tested.
struct ControlKind
{
    QStringView prefix;
    bool (*is)(QWidget*);
    QString (*capture)(QWidget*);
    void (*restore)(QWidget*, const QString&);
};

const std::array<ControlKind, 5> controlKinds{{
    {u"ck", [](QWidget* w) { return qobject_cast<QCheckBox*>(w) != nullptr; },
     [](QWidget* w) { return boolText(static_cast<QCheckBox*>(w)->isChecked()); },
     [](QWidget* w, const QString& v) { setButtonChecked(static_cast<QCheckBox*>(w), isOne(v)); }},
    {u"rad", [](QWidget* w) { return qobject_cast<QRadioButton*>(w) != nullptr; },
     [](QWidget* w) { return boolText(static_cast<QRadioButton*>(w)->isChecked()); },
     [](QWidget* w, const QString& v) {
         setButtonChecked(static_cast<QRadioButton*>(w), isOne(v));
     }},
    {u"sl", [](QWidget* w) { return qobject_cast<QSlider*>(w) != nullptr; },
     [](QWidget* w) { return QString::number(static_cast<QSlider*>(w)->value()); },
     [](QWidget* w, const QString& v) {
         // Text that is not a number leaves the slider as it is.
         if (auto number = parseNumber(v))
             if (auto value = clampToInt32(*number))
                 static_cast<QSlider*>(w)->setValue(*value);
     }},
    {u"lb", [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; },
     [](QWidget* w) { return toBase64(static_cast<QLabel*>(w)->text()); },
     [](QWidget* w, const QString& v) {
         // Text that is not Base64 leaves the label as it is.
         if (auto text = fromBase64(v))
             static_cast<QLabel*>(w)->setText(*text);
     }},
    {u"txt", [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr; },
     [](QWidget* w) { return toBase64(static_cast<QLineEdit*>(w)->text()); },
     [](QWidget* w, const QString& v) {
         if (auto text = fromBase64(v))
             static_cast<QLineEdit*>(w)->setText(*text);
     }},
}};

// The kind of the control, or null for a widget of no supported kind. The kinds exclude
// each other, so the first that fits is the only one.
const ControlKind* kindOf(QWidget* widget)
{
    for (const ControlKind& kind : controlKinds) {
        if (kind.is(widget))
            return &kind;
    }
    return nullptr;
}

} // namespace

bool INIclass::INIRead(QWidget* window, const QString& path)
{
    const std::optional<QList<INIentry>> entries = ReadRecord(recordNameOf(window), path);
    if (!entries)
        return false;
    for (const INIentry& entry : *entries) {
        QWidget* control = FindControl(window, entry.name);
        // An entry without a value has no state to give.
        if (!control || !entry.value)
            continue;
        if (const ControlKind* kind = kindOf(control))
            kind->restore(control, *entry.value);
    }
    return true;
}

void INIclass::INIWrite(QWidget* window, const QString& path)
{
    INIGetControl(window);
    const QByteArray controlStates = INIoutput;
    WriteRecord(recordNameOf(window), controlStates, path);
}

void INIclass::INIGetControl(QWidget* window)
{
    QString field;
    for (QWidget* control : controlsOf(window)) {
        const QString name = control->objectName();
        const ControlKind* kind = kindOf(control);
        if (kind && ascii::startsWith(name, kind->prefix))
            field += entrySeparator + name + nameSeparator + kind->capture(control);
    }
    INIoutput = field.mid(1).toUtf8();
}

QWidget* INIclass::FindControl(QWidget* window, const QString& name)
{
    for (QWidget* control : controlsOf(window)) {
        if (kindOf(control) && ascii::equal(control->objectName(), name))
            return control;
    }
    return nullptr;
}

} // namespace tq
