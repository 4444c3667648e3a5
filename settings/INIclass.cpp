#include "settings/INIclass.h"

#include "cipher/Blowfish.h"
#include "cipher/RuntimeException.h"
#include "settings/Numbers.h"
#include "settings/ResourcesFolder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QSlider>
#include <QWidget>

#include <array>
#include <optional>

#ifndef TQ_SETTINGS_KEY
#error "TQ_SETTINGS_KEY must be defined by the build"
#endif
#ifndef TQ_SETTINGS_IV
#error "TQ_SETTINGS_IV must be defined by the build"
#endif

namespace tq {

namespace {

const QString recordSeparator = QStringLiteral("-->");
const QString fieldSeparator = QStringLiteral("|");
const QString entrySeparator = QStringLiteral("#");
const QString nameSeparator = QStringLiteral(":");
const QString tagSeparator = QStringLiteral(";;");

#ifdef Q_OS_WIN
const QString lineEnd = QStringLiteral("\r\n");
#else
const QString lineEnd = QStringLiteral("\n");
#endif

// The format compares names and words ignoring ASCII letter case only.
QString asciiLower(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lower;
}

bool equalsIgnoringAsciiCase(const QString& a, const QString& b)
{
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

QString toBase64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Empty optional for text that is not strict Base64.
std::optional<QString> fromBase64(const QString& text)
{
    // Letters outside Latin-1 become "?", which is no Base64 letter either.
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QString::fromUtf8(*decoded);
}

QString recordNameOf(const QWidget* window)
{
    QString name = QString::fromLatin1(window->metaObject()->className());
    const qsizetype namespaceEnd = name.lastIndexOf(QLatin1String("::"));
    return namespaceEnd < 0 ? name : name.mid(namespaceEnd + 2);
}

QString settingsFilePath(const QString& recordName, const QString& path)
{
    if (!path.isEmpty())
        return path;
    return QDir(ResourcesFolder()).filePath(recordName + QLatin1String(".ini"));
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
    QLatin1String prefix;
    bool (*is)(QWidget*);
    QString (*capture)(QWidget*);
    void (*restore)(QWidget*, const QString&);
};

QString boolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

bool isOne(const QString& text)
{
    return text == QLatin1String("1");
}

const std::array<ControlKind, 5> controlKinds{{
    {QLatin1String("ck"), [](QWidget* w) { return qobject_cast<QCheckBox*>(w) != nullptr; },
     [](QWidget* w) { return boolText(static_cast<QCheckBox*>(w)->isChecked()); },
     [](QWidget* w, const QString& v) { setButtonChecked(static_cast<QCheckBox*>(w), isOne(v)); }},
    {QLatin1String("rad"), [](QWidget* w) { return qobject_cast<QRadioButton*>(w) != nullptr; },
     [](QWidget* w) { return boolText(static_cast<QRadioButton*>(w)->isChecked()); },
     [](QWidget* w, const QString& v) {
         setButtonChecked(static_cast<QRadioButton*>(w), isOne(v));
     }},
    {QLatin1String("sl"), [](QWidget* w) { return qobject_cast<QSlider*>(w) != nullptr; },
     [](QWidget* w) { return QString::number(static_cast<QSlider*>(w)->value()); },
     [](QWidget* w, const QString& v) {
         // Text that is not a number leaves the slider as it is.
         if (auto number = parseNumber(v))
             if (auto value = clampToInt32(*number))
                 static_cast<QSlider*>(w)->setValue(*value);
     }},
    {QLatin1String("lb"), [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; },
     [](QWidget* w) { return toBase64(static_cast<QLabel*>(w)->text()); },
     [](QWidget* w, const QString& v) {
         // Text that is not Base64 leaves the label as it is.
         if (auto text = fromBase64(v))
             static_cast<QLabel*>(w)->setText(*text);
     }},
    {QLatin1String("txt"), [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr; },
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

INIclass::INIclass() : qCK(QStringLiteral(TQ_SETTINGS_KEY)) {}

void INIclass::INIoptionOut(const QString& name, const Variant& value)
{
    std::optional<QString> text;
    switch (value.kind()) {
    case Variant::Kind::Int32:
    case Variant::Kind::Single:
    case Variant::Kind::Double:
        text = value.toString();
        break;
    case Variant::Kind::String:
        text = toBase64(value.toString());
        break;
    case Variant::Kind::Boolean:
        text = Bool2Str(value.toBool());
        break;
    case Variant::Kind::Color:
        text = Color2Rgb(value.toColor());
        break;
    case Variant::Kind::Empty:
    case Variant::Kind::Int64:
        break;
    }
    // An empty value, or a kind the store does not write, gives an entry without tag and value.
    const QString payload = text ? getTypeOf(value) + tagSeparator + *text : QString();
    tempOUT += name + nameSeparator + payload + entrySeparator;
}

Variant INIclass::INIoptionIN(const QString& options, const QString& name) const
{
    if (options.isEmpty())
        return {};
    const QString wanted = asciiLower(name);
    QStringList entry;
    for (const QString& piece : options.split(entrySeparator)) {
        if (piece.isEmpty())
            continue;
        QStringList parts = piece.split(nameSeparator);
        if (asciiLower(parts.first()).contains(wanted)) {
            entry = parts;
            break;
        }
    }
    // No entry, or one without a tag (written for an empty value): nothing to give back.
    if (entry.size() < 2)
        return {};
    const QStringList typed = entry.at(1).split(tagSeparator);
    if (typed.size() < 2)
        return {};
    const QString tag = asciiLower(typed.at(0));
    const QString& text = typed.at(1);

    if (tag == QLatin1String("str")) {
        if (auto decoded = fromBase64(text))
            return *decoded;
        return {};
    }
    if (tag == QLatin1String("int") || tag == QLatin1String("single") ||
        tag == QLatin1String("double")) {
        if (auto number = parseNumber(text))
            return *number;
        return {};
    }
    if (tag == QLatin1String("bool"))
        return Str2Bool(text);
    if (tag == QLatin1String("color")) {
        const QStringList components = text.split(QLatin1Char(','));
        if (components.size() < 3)
            return {};
        std::array<qint32, 3> rgb{};
        for (int i = 0; i < 3; ++i) {
            auto number = parseNumber(components.at(i));
            auto component = number ? clampToInt32(*number) : std::nullopt;
            if (!component)
                return {};
            rgb[i] = *component;
        }
        return Color(rgb[0], rgb[1], rgb[2]);
    }
    return {};
}

bool INIclass::INIRead(QWidget* window, const QString& path)
{
    INIOption.clear();
    const QString recordName = recordNameOf(window);
    const QFileInfo fileInfo(settingsFilePath(recordName, path));
    if (!fileInfo.isFile())
        return false;
    QFile file(fileInfo.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    file.close();

    if (isCrypted)
        bytes = CKData(bytes, QStringLiteral("in"), qCK);

    // One record; line ends inside it are not separators.
    const QStringList record = QString::fromUtf8(bytes).split(recordSeparator);
    if (!equalsIgnoringAsciiCase(record.first(), recordName) || record.size() < 2)
        return false;
    const QStringList body = record.at(1).split(fieldSeparator);
    // A body without the vertical bar is a record cut short: take nothing from it.
    if (body.size() < 2)
        return false;
    const QString& controlStates = body.at(0);
    const QString& options = body.at(1);
    if (controlStates.isEmpty())
        return false;

    for (const QString& piece : controlStates.split(entrySeparator)) {
        const QStringList parts = piece.split(nameSeparator);
        QWidget* control = FindControl(window, parts.first());
        // An entry without a value has no state to give.
        if (!control || parts.size() < 2)
            continue;
        if (const ControlKind* kind = kindOf(control))
            kind->restore(control, parts.at(1));
    }

    if (!options.isEmpty())
        INIOption = options;
    return true;
}

void INIclass::INIWrite(QWidget* window, const QString& path)
{
    INIGetData(window, tempOUT);
    const QString filePath = settingsFilePath(recordNameOf(window), path);

    bool encrypted = true;
    if (isCrypted) {
        const bool hadRecord = !INIoutput.isEmpty();
        INIoutput = CKData(INIoutput, QStringLiteral("out"), qCK);
        // Encryption never turns a record into nothing; if it did, it failed.
        encrypted = !(hadRecord && INIoutput.isEmpty());
    }

    // Written aside and renamed over the old file, so that a failure keeps the old one.
    // Unbuffered, because a buffered QSaveFile commits a file cut short when the flush
    // inside commit() stops early (a full disk); unbuffered, the write itself tells.
    if (encrypted) {
        QSaveFile file(filePath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            if (file.write(INIoutput) == INIoutput.size())
                file.commit();
            else
                file.cancelWriting();
        }
    }

    tempOUT.clear();
    INIoutput.clear();
}

QString INIclass::Bool2Str(bool value)
{
    return boolText(value);
}

bool INIclass::Str2Bool(const QString& text)
{
    return isOne(text);
}

QString INIclass::getTypeOf(const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::Empty:
        return QStringLiteral("nil");
    case Variant::Kind::Int32:
        return QStringLiteral("int");
    case Variant::Kind::Single:
        return QStringLiteral("single");
    case Variant::Kind::Double:
        return QStringLiteral("double");
    case Variant::Kind::String:
        return QStringLiteral("str");
    case Variant::Kind::Boolean:
        return QStringLiteral("bool");
    case Variant::Kind::Color:
        return QStringLiteral("color");
    case Variant::Kind::Int64:
        break;
    }
    return {};
}

QString INIclass::Color2Rgb(Color value)
{
    return QStringLiteral("%1,%2,%3").arg(value.Red()).arg(value.Green()).arg(value.Blue());
}

void INIclass::INIGetData(QWidget* window, const QString& options)
{
    INIoutput.clear();
    INIGetControl(window);
    if (INIoutput.isEmpty() && options.isEmpty())
        return;
    const QString record = recordNameOf(window) + recordSeparator + QString::fromUtf8(INIoutput) +
                           fieldSeparator + options + lineEnd;
    INIoutput = record.toUtf8();
}

void INIclass::INIGetControl(QWidget* window)
{
    QString field;
    for (QWidget* control : controlsOf(window)) {
        const QString name = control->objectName();
        const ControlKind* kind = kindOf(control);
        if (kind && asciiLower(name).startsWith(kind->prefix))
            field += entrySeparator + name + nameSeparator + kind->capture(control);
    }
    INIoutput = field.mid(1).toUtf8();
}

QWidget* INIclass::FindControl(QWidget* window, const QString& name)
{
    for (QWidget* control : controlsOf(window)) {
        if (kindOf(control) && equalsIgnoringAsciiCase(control->objectName(), name))
            return control;
    }
    return nullptr;
}

QByteArray INIclass::CKData(QByteArray& data, const QString& mode, const QString& key)
{
    const bool encrypt = equalsIgnoringAsciiCase(mode, QStringLiteral("out"));
    const bool decrypt = mode.isEmpty() || equalsIgnoringAsciiCase(mode, QStringLiteral("in"));
    if (!encrypt && !decrypt)
        return {};
    try {
        Blowfish cipher;
        cipher.Key((key.isEmpty() ? qCK : key).toUtf8());
        cipher.RandomIV = false;
        cipher.SetIVHex(QStringLiteral(TQ_SETTINGS_IV));
        cipher.Mode = 1;
        if (encrypt)
            cipher.Encrypt(data);
        else
            cipher.Decrypt(data);
        return data;
    } catch (const RuntimeException&) {
        return {};
    }
}

} // namespace tq
