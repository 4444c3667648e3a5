#pragma once

#include "RecordTestSupport.h"
#include "settings/INIclass.h"

#include <QByteArray>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QWidget>

namespace tq {

// Reaches the store's private helpers and buffers from the tests, the record's among them.
class INIclassTestAccess : public INIrecordTestAccess
{
public:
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

} // namespace tq
