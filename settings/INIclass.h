#pragma once

#include "settings/INIrecord.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace tq {

// Layer: settings binding (tq_settings: tq_settings_core and Qt Widgets). The record name
// is the window's class name ("main", "opt") and the file is that name + ".ini"; the
// control names are the keys of the saved states: renaming either loses users' settings.
// The settings store of a window: its settings record (see INIrecord for the format, the
// typed options and the encryption) with the states of the window's named controls.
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
class INIclass : public INIrecord
{
public:
    // Reads the window's settings file (when `path` is empty, the default one of
    // settings/SettingsLocation.h), restores the control states and fills INIOption. False, with no
    // control touched and INIOption empty, when no record for this window was taken.
    bool INIRead(QWidget* window, const QString& path);
    // Replaces the window's settings file by its control states and the pending options.
    // The file is replaced whole or not at all, as INIrecord::WriteRecord does; a failure is
    // not reported. The pending options are dropped either way.
    void INIWrite(QWidget* window, const QString& path);

private:
    friend class INIclassTestAccess;

    // Sets INIoutput to the window's control-state field.
    void INIGetControl(QWidget* window);
    static QWidget* FindControl(QWidget* window, const QString& name);
};

} // namespace tq
