#pragma once

#include "settings/Color.h"
#include "settings/Variant.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tq {

// One control entry of a settings record, in record order: the name as written and, when
// the entry has one, its state text ("ckSound:1" gives "1", "ckSound" gives none).
struct INIentry
{
    QString name;
    std::optional<QString> value;
};

// Layer: settings record (tq_settings_core: Qt Core and tq_cipher, no widgets).
// The settings file without widgets: one small file per record name, holding one record
// with a field of control states and a list of typed options, encrypted or plain.
//
//     <record name>--><name>:<value>#...|<option>:<tag>;;<value>#...<line end>
//
// One object serves one read or one write. To save: set isCrypted, call INIoptionOut once
// per option, then WriteRecord. To restore: set isCrypted, call ReadRecord and, when it
// gives entries, INIoptionIN(INIOption, name) for each option wanted. INIclass does the
// same for a window, taking the control states from its controls and giving them back.
//
// Encrypted files are Blowfish in CBC under qCK and the build's settings IV, with the last
// block padded by n bytes of value n; a record that fills whole blocks gets no padding.
class INIrecord
{
public:
    // The largest settings file a read takes, in bytes. The program's records stay under
    // 6 KiB: the longest is main.ini with a destination path (at most 4,096 bytes, 5,464 in
    // Base64) beside a few labels and numbers. A larger file is refused as unreadable, after
    // reading no more than this and one byte, so that a huge or endless file costs nothing.
    static constexpr qsizetype MaxFileSize = 64 * 1024;

    INIrecord();

    // Appends one option entry; a second entry of the same name is appended too.
    void INIoptionOut(const QString& name, const Variant& value);
    // The value of the first entry whose name contains `name` (ASCII letter case ignored);
    // empty when there is none or it cannot be read. Numbers come back as double.
    Variant INIoptionIN(const QString& options, const QString& name) const;

    // Reads the settings file (`path`, or when empty <recordName>.ini where
    // SettingsFileToRead finds it: the Resources folder, or the user's own in an installed
    // copy) and, when it holds a record of that name (ASCII letter case ignored) with a
    // non-empty control-state field and a vertical bar after it, gives its control entries
    // and puts its options field in INIOption. Otherwise gives nothing and INIOption is empty.
    // A file larger than MaxFileSize is not read: it gives nothing.
    std::optional<QList<INIentry>> ReadRecord(const QString& recordName, const QString& path);
    // Replaces the settings file (`path`, or when empty the one SettingsFileToWrite names)
    // by the record of `recordName` with the control-state field `controlStates` (UTF-8,
    // entries joined by "#") and the pending options; with neither, the file is emptied.
    // The file is replaced whole or not at all, by a new regular file that only its owner
    // may read and write (a link at its name is replaced, never followed); a failure is not
    // reported. The pending options are dropped either way.
    void WriteRecord(const QString& recordName, const QByteArray& controlStates,
                     const QString& path);

    // The options field of the record taken by the last successful read.
    QString INIOption;
    // Work buffer of a write; empty outside it.
    QByteArray INIoutput;
    bool isCrypted = false;
    // Key text of the file's cipher.
    QString qCK;

protected:
    static QString Bool2Str(bool value);
    static bool Str2Bool(const QString& text);
    static QString getTypeOf(const Variant& value);
    static QString Color2Rgb(Color value);

    // Sets INIoutput to the record text, or empties it when there are neither control
    // states nor options.
    void INIGetData(const QString& recordName, const QByteArray& controlStates,
                    const QString& options);
    // Encrypts ("out") or decrypts ("in" or empty) the buffer in place under `key` (qCK when
    // empty) and returns its bytes; any other mode word, or a cipher error, gives empty.
    QByteArray CKData(QByteArray& data, const QString& mode, const QString& key);

    QString tempOUT;

private:
    friend class INIrecordTestAccess;
};

} // namespace tq
