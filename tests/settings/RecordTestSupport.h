#pragma once

#include "settings/INIrecord.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QMetaType>
#include <QString>
#include <QTest>

Q_DECLARE_METATYPE(tq::Variant)
Q_DECLARE_METATYPE(tq::Color)

namespace tq {

// Reaches the record's protected helpers and buffers from the tests.
class INIrecordTestAccess
{
public:
    static QString Bool2Str(bool value) { return INIrecord::Bool2Str(value); }
    static bool Str2Bool(const QString& text) { return INIrecord::Str2Bool(text); }
    static QString getTypeOf(const Variant& value) { return INIrecord::getTypeOf(value); }
    static QString Color2Rgb(Color value) { return INIrecord::Color2Rgb(value); }
    static QString tempOUT(const INIrecord& ini) { return ini.tempOUT; }
    static QByteArray CKData(INIrecord& ini, QByteArray& data, const QString& mode,
                             const QString& key)
    {
        return ini.CKData(data, mode, key);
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
    return QTest::toString(INIrecordTestAccess::Color2Rgb(value));
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

} // namespace tq
