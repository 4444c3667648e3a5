#pragma once

#include "settings/INIclass.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaType>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QTest>
#include <QWidget>

Q_DECLARE_METATYPE(tq::Variant)
Q_DECLARE_METATYPE(tq::Color)

namespace tq {

// Reaches the store's private helpers and buffers from the tests.
class INIclassTestAccess
{
public:
    static QString Bool2Str(bool value) { return INIclass::Bool2Str(value); }
    static bool Str2Bool(const QString& text) { return INIclass::Str2Bool(text); }
    static QString getTypeOf(const Variant& value) { return INIclass::getTypeOf(value); }
    static QString Color2Rgb(Color value) { return INIclass::Color2Rgb(value); }
    static QString tempOUT(const INIclass& ini) { return ini.tempOUT; }
    static QByteArray controlStates(QWidget* window)
    {
        INIclass ini;
        ini.INIGetControl(window);
        return ini.INIoutput;
    }
    static QWidget* FindControl(QWidget* window, const QString& name)
    {
        return INIclass::FindControl(window, name);
    }
    static QByteArray CKData(INIclass& ini, QByteArray& data, const QString& mode,
                             const QString& key)
    {
        return ini.CKData(data, mode, key);
    }
};

// The window of the first worked example: a check box and a text field.
class prefs : public QWidget
{
    Q_OBJECT
public:
    prefs()
    {
        ckSound = new QCheckBox(this);
        ckSound->setObjectName(QStringLiteral("ckSound"));
        txtName = new QLineEdit(this);
        txtName->setObjectName(QStringLiteral("txtName"));
    }
    QCheckBox* ckSound;
    QLineEdit* txtName;
};

// The window of the control-state example: one control of each kind, and one check box
// whose name lacks the prefix.
class panel : public QWidget
{
    Q_OBJECT
public:
    panel()
    {
        ckSound = named(new QCheckBox(this), "ckSound");
        muteBox = named(new QCheckBox(this), "muteBox");
        slVolume = named(new QSlider(this), "slVolume");
        lbHint = named(new QLabel(this), "lbHint");
        txtName = named(new QLineEdit(this), "txtName");
        radFast = named(new QRadioButton(this), "radFast");
    }
    template <typename W> static W* named(W* widget, const char* name)
    {
        widget->setObjectName(QString::fromUtf8(name));
        return widget;
    }
    QCheckBox* ckSound;
    QCheckBox* muteBox;
    QSlider* slVolume;
    QLabel* lbHint;
    QLineEdit* txtName;
    QRadioButton* radFast;
};

// An empty window that a test fills with the controls it needs.
class form : public QWidget
{
    Q_OBJECT
public:
    template <typename W> W* add(const QString& name, QWidget* parent = nullptr)
    {
        auto* widget = new W(parent ? parent : this);
        widget->setObjectName(name);
        return widget;
    }
};

inline char* toString(const Variant& value)
{
    static const char* kinds[] = {"empty",  "int32", "single", "double",
                                  "string", "bool",  "color",  "int64"};
    return QTest::toString(
        QStringLiteral("%1(%2)").arg(QLatin1String(kinds[int(value.kind())]), value.toString()));
}

inline char* toString(Color value)
{
    return QTest::toString(INIclassTestAccess::Color2Rgb(value));
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

} // namespace tq
