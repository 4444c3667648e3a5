#include "settings/INIrecord.h"

#include "cipher/AsciiCase.h"
#include "cipher/Blowfish.h"
#include "cipher/RuntimeException.h"
#include "settings/Numbers.h"
#include "settings/RecordText.h"
#include "settings/SettingsKey.h"
#include "settings/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

#ifdef Q_OS_UNIX
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace tq {

namespace {

#ifdef Q_OS_WIN
const QString lineEnd = QStringLiteral("\r\n");
#else
const QString lineEnd = QStringLiteral("\n");
#endif

// Puts a new regular file holding bytes at path, readable and writable by its owner only
// (the settings tell where the user keeps their videos), whatever the folder's mode. It is
// written aside in the same folder and renamed over the name: a failure keeps the old file,
// and a link or a file of another kind (a pipe, a device) at the name is replaced, never
// written through. False when the file could not be replaced.
bool replaceFile(const QString& path, const QByteArray& bytes)
{
#ifdef Q_OS_UNIX
    const QFileInfo target(path);
    // QTemporaryFile makes its file new (never an existing one) with mode 0600.
    QTemporaryFile aside(
        target.dir().filePath(QLatin1Char('.') + target.fileName() + QLatin1String(".XXXXXX")));
    if (!aside.open())
        return false;
    // Checked through the flush: a full disk shows there, not in the buffered write.
    if (aside.write(bytes) != bytes.size() || !aside.flush() || ::fsync(aside.handle()) != 0)
        return false;
    if (std::rename(QFile::encodeName(aside.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    aside.setAutoRemove(false);
    return true;
#else
    // Unbuffered, because a buffered QSaveFile commits a file cut short when the flush inside
    // commit() stops early (a full disk); unbuffered, the write itself tells.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
#endif
}

} // namespace

INIrecord::INIrecord() : qCK(QStringLiteral(TQ_SETTINGS_KEY)) {}

void INIrecord::INIoptionOut(const QString& name, const Variant& value)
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

Variant INIrecord::INIoptionIN(const QString& options, const QString& name) const
{
    if (options.isEmpty())
        return {};
    QStringList entry;
    for (const QString& piece : options.split(entrySeparator)) {
        if (piece.isEmpty())
            continue;
        QStringList parts = piece.split(nameSeparator);
        if (ascii::contains(parts.first(), name)) {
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
    const QString tag = ascii::lower(typed.at(0));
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

std::optional<QList<INIentry>> INIrecord::ReadRecord(const QString& recordName, const QString& path)
{
    INIOption.clear();
    const QFileInfo fileInfo(path.isEmpty() ? SettingsFileToRead(recordName) : path);
    if (!fileInfo.isFile())
        return std::nullopt;
    QFile file(fileInfo.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than a settings file may hold tells a larger one without reading it.
    QByteArray bytes = file.read(MaxFileSize + 1);
    file.close();
    if (bytes.size() > MaxFileSize)
        return std::nullopt;

    if (isCrypted)
        bytes = CKData(bytes, QStringLiteral("in"), qCK);

    // One record; line ends inside it are not separators.
    const QStringList record = QString::fromUtf8(bytes).split(recordSeparator);
    if (!ascii::equal(record.first(), recordName) || record.size() < 2)
        return std::nullopt;
    const QStringList body = record.at(1).split(fieldSeparator);
    // A body without the vertical bar is a record cut short: take nothing from it.
    if (body.size() < 2)
        return std::nullopt;
    const QString& controlStates = body.at(0);
    const QString& options = body.at(1);
    if (controlStates.isEmpty())
        return std::nullopt;

    QList<INIentry> entries;
    for (const QString& piece : controlStates.split(entrySeparator)) {
        const QStringList parts = piece.split(nameSeparator);
        INIentry& entry = entries.emplaceBack();
        entry.name = parts.first();
        if (parts.size() >= 2)
            entry.value = parts.at(1);
    }

    if (!options.isEmpty())
        INIOption = options;
    return entries;
}

void INIrecord::WriteRecord(const QString& recordName, const QByteArray& controlStates,
                            const QString& path)
{
    INIGetData(recordName, controlStates, tempOUT);
    const QString filePath = path.isEmpty() ? SettingsFileToWrite(recordName) : path;

    bool encrypted = true;
    if (isCrypted) {
        const bool hadRecord = !INIoutput.isEmpty();
        INIoutput = CKData(INIoutput, QStringLiteral("out"), qCK);
        // Encryption never turns a record into nothing; if it did, it failed.
        encrypted = !(hadRecord && INIoutput.isEmpty());
    }

    if (encrypted && !filePath.isEmpty())
        replaceFile(filePath, INIoutput);

    tempOUT.clear();
    INIoutput.clear();
}

QString INIrecord::Bool2Str(bool value)
{
    return boolText(value);
}

bool INIrecord::Str2Bool(const QString& text)
{
    return isOne(text);
}

QString INIrecord::getTypeOf(const Variant& value)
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

QString INIrecord::Color2Rgb(Color value)
{
    return QStringLiteral("%1,%2,%3").arg(value.Red()).arg(value.Green()).arg(value.Blue());
}

void INIrecord::INIGetData(const QString& recordName, const QByteArray& controlStates,
                           const QString& options)
{
    if (controlStates.isEmpty() && options.isEmpty()) {
        INIoutput.clear();
        return;
    }
    const QString record = recordName + recordSeparator + QString::fromUtf8(controlStates) +
                           fieldSeparator + options + lineEnd;
    INIoutput = record.toUtf8();
}

QByteArray INIrecord::CKData(QByteArray& data, const QString& mode, const QString& key)
{
    const bool encrypt = ascii::equal(mode, u"out");
    const bool decrypt = mode.isEmpty() || ascii::equal(mode, u"in");
    if (!encrypt && !decrypt)
        return {};
    try {
        Blowfish cipher;
        cipher.Key((key.isEmpty() ? qCK : key).toUtf8());
        cipher.RandomIV = false;
        cipher.SetIVHex(QStringLiteral(TQ_SETTINGS_IV));
        cipher.Mode = Blowfish::ModeCBC;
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
