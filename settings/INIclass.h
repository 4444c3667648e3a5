#pragma once

#include "settings/Color.h"
#include "settings/Variant.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace tq {

// The settings store: one small settings file per window class, holding one record with
// the states of the window's named controls and a list of typed options.
//
//     <window class>--><name>:<value>#...|<option>:<tag>;;<value>#...<line end>
//
// One object serves one read or one write. To save: set isCrypted, call INIoptionOut once
// per option, then INIWrite(window, {}). To restore: set isCrypted, call INIRead(window, {})
// and, when it returns true, INIoptionIN(INIOption, name) for each option wanted.
//
// The window is any top-level widget. Its record name is its class name without the
// namespace ("main" for tq::main); its controls are its descendant widgets in creation
// order (depth first), not descending into child widgets that are windows of their own.
// A control takes part when it is a QCheckBox ("ck"), QRadioButton ("rad"), QSlider
// ("sl"), QLabel ("lb") or QLineEdit ("txt"), or derives from one, and its name starts with
// that prefix (ASCII letter case ignored).
//
// A restore sets states through the controls' ordinary setters, so their change signals
// fire (toggled, valueChanged, textChanged) but no user-action signal does (clicked,
// textEdited): a window that must act on a restored radio button does so itself after
// INIRead. A radio button restored to off is switched off even when it is the checked
// button of its exclusive set.
class INIclass
{
public:
    INIclass();

    // Appends one option entry; a second entry of the same name is appended too.
    void INIoptionOut(const QString& name, const Variant& value);
    // The value of the first entry whose name contains `name` (ASCII letter case ignored);
    // empty when there is none or it cannot be read. Numbers come back as double.
    Variant INIoptionIN(const QString& options, const QString& name) const;

    // Reads the window's settings file (the default file in the Resources folder when
    // `path` is empty), restores the control states and fills INIOption. False, with no
    // control touched and INIOption empty, when no record for this window was taken.
    bool INIRead(QWidget* window, const QString& path);
    // Replaces the window's settings file by its control states and the pending options.
    // The file is replaced whole or not at all; a failure is not reported. The pending
    // options are dropped either way.
    void INIWrite(QWidget* window, const QString& path);

    // The options field of the record taken by the last successful INIRead.
    QString INIOption;
    // Work buffer of a write; empty outside INIWrite.
    QByteArray INIoutput;
    bool isCrypted = false;
    // Key text of the file's cipher.
    QString qCK;

private:
    friend class INIclassTestAccess;

    static QString Bool2Str(bool value);
    static bool Str2Bool(const QString& text);
    static QString getTypeOf(const Variant& value);
    static QString Color2Rgb(Color value);

    void INIGetData(QWidget* window, const QString& options);
    void INIGetControl(QWidget* window);
    static QWidget* FindControl(QWidget* window, const QString& name);
    // Encrypts ("out") or decrypts ("in" or empty) the buffer in place under `key` (qCK when
    // empty) and returns its bytes; any other mode word, or a cipher error, gives empty.
    QByteArray CKData(QByteArray& data, const QString& mode, const QString& key);

    QString tempOUT;
};

} // namespace tq
