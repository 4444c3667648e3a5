// The settings record without widgets: the text of its values, typed options and lookups,
// its control entries, its encryption and its default folder.
#include "cipher/AsciiCase.h"
#include "RecordTestSupport.h"
#include "settings/Numbers.h"
#include "settings/ResourcesFolder.h"
#include "SettingsCipher.h"
#include "TempResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <limits>

using namespace tq;

class TestINIrecord : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempResources> resources;
    QString formPath() const { return resources->filePath(QStringLiteral("form.ini")); }

private slots:
    void init()
    {
        resources = std::make_unique<test::TempResources>();
        QVERIFY(resources->isValid());
    }
    void cleanup() { resources.reset(); }

    void helpers()
    {
        QCOMPARE(INIrecordTestAccess::Bool2Str(true), QStringLiteral("1"));
        QCOMPARE(INIrecordTestAccess::Bool2Str(false), QStringLiteral("0"));
        QVERIFY(INIrecordTestAccess::Str2Bool(QStringLiteral("1")));
        QVERIFY(!INIrecordTestAccess::Str2Bool(QStringLiteral("true")));
        QVERIFY(!INIrecordTestAccess::Str2Bool(QStringLiteral("01")));
        QVERIFY(!INIrecordTestAccess::Str2Bool(QString()));
        QCOMPARE(INIrecordTestAccess::Color2Rgb(Color(0x398B1F)), QStringLiteral("57,139,31"));
        QCOMPARE(INIrecordTestAccess::Color2Rgb(Color(0, 0, 0)), QStringLiteral("0,0,0"));
        QCOMPARE(INIrecordTestAccess::getTypeOf(Variant()), QStringLiteral("nil"));
        QCOMPARE(INIrecordTestAccess::getTypeOf(Variant(qint64(1) << 40)), QString());
        QCOMPARE(INIrecordTestAccess::getTypeOf(1.5f), QStringLiteral("single"));
        QCOMPARE(INIrecordTestAccess::getTypeOf("text"), QStringLiteral("str"));
    }

    void emptyVariantConvertsToDefaults()
    {
        const Variant empty;
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.toInt32(), 0);
        QCOMPARE(empty.toDouble(), 0.0);
        QCOMPARE(empty.toBool(), false);
        QCOMPARE(empty.toString(), QString());
        QCOMPARE(empty.toColor(), Color());
        // The window stores integers and reads them back as doubles.
        QCOMPARE(Variant(640.0).toInt32(), 640);
        QCOMPARE(Variant(-120.0).toInt32(), -120);
        QCOMPARE(Variant(1e12).toInt32(), std::numeric_limits<qint32>::max());
    }

    // The lenient decimal conversion: the number a text starts with, 0 when it starts with
    // none. Text held in a Variant converts through it.
    void leadingNumberReadsWhatTheTextStartsWith_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("whole number") << "640" << 640.0;
        QTest::newRow("fraction and unit") << " 12.5 kB" << 12.5;
        QTest::newRow("negative") << "-120" << -120.0;
        QTest::newRow("plus sign") << "+7" << 7.0;
        QTest::newRow("version part with a dash") << "1110-1" << 1110.0;
        QTest::newRow("point first") << ".5" << 0.5;
        QTest::newRow("point last") << "5." << 5.0;
        QTest::newRow("no exponent") << "1e5" << 1.0;
        QTest::newRow("N/A") << "N/A" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("point alone") << "." << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("infinity is no number") << "inf" << 0.0;
        // Only ASCII digits count: Arabic-Indic digits end the number.
        QTest::newRow("other digits") << QStringLiteral("12\u0663") << 12.0;
        QTest::newRow("only other digits") << QStringLiteral("\u0661\u0662") << 0.0;
    }
    void leadingNumberReadsWhatTheTextStartsWith()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(leadingNumber(text), value);
        QCOMPARE(Variant(text).toDouble(), value);
    }

    // Letter case is that of the ASCII letters alone, whatever Unicode folds.
    void asciiLetterCaseOnly()
    {
        QVERIFY(ascii::equal(u"MAIN", u"main"));
        QVERIFY(!ascii::equal(u"\u00c9t\u00e9", u"\u00e9t\u00e9")); // "Été", "été"
        QVERIFY(!ascii::equal(u"\u212a", u"k"));                    // the Kelvin sign
        QVERIFY(!ascii::equal(u"stra\u00dfe", u"STRASSE"));
        QCOMPARE(ascii::lower(u"CKbig \u00c0"), QStringLiteral("ckbig \u00c0"));
        QCOMPARE(ascii::upper(u"0a1f \u00e0"), QStringLiteral("0A1F \u00e0"));
        QVERIFY(ascii::startsWith(u"CKbig", u"ck") && !ascii::startsWith(u"c", u"ck"));
        QVERIFY(ascii::endsWith(u"clip.MOV", u".mov") && !ascii::endsWith(u"v", u".mov"));
        QCOMPARE(ascii::indexOf(u"frame= time=00:00:01.00", u"TIME="), 7);
        QCOMPARE(ascii::indexOf(u"time=1 time=2", u"Time=", 1), 7);
        QCOMPARE(ascii::indexOf(u"time=", u""), -1);
        QCOMPARE(ascii::indexOf(u"time=", u"time=", -1), -1);
        QVERIFY(ascii::contains(u"fontSIZE", u"size") && !ascii::contains(u"siz", u"size"));
        QVERIFY(Variant("TRUE").toBool() && !Variant("Vrai").toBool());
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Variant>("expected");

        QTest::newRow("substring: earlier fontsize answers size")
            << "fontsize:int;;12#size:int;;3#\n"
            << "size" << Variant(12.0);
        QTest::newRow("substring: desktop answers top") << "desktop:str;;eA==#top:int;;5#\n"
                                                        << "top" << Variant("x");
        QTest::newRow("letter case of the name") << "width:int;;640#\n"
                                                 << "WIDTH" << Variant(640.0);
        QTest::newRow("letter case of the tag") << "width:INT;;7#\n"
                                                << "width" << Variant(7.0);
        QTest::newRow("first of two entries wins") << "a:int;;1#a:int;;2#\n"
                                                   << "a" << Variant(1.0);
        QTest::newRow("empty pieces skipped") << "##w:int;;1#\n"
                                              << "w" << Variant(1.0);
        QTest::newRow("no entry contains the name") << "width:int;;640#\n"
                                                    << "height" << Variant();
        QTest::newRow("empty options text") << ""
                                            << "width" << Variant();
        QTest::newRow("bool text true is not 1") << "b:bool;;true#\n"
                                                 << "b" << Variant(false);
        QTest::newRow("colour components clamped") << "c:color;;300,-4,12#\n"
                                                   << "c" << Variant(Color(255, 0, 12));
        QTest::newRow("colour with more parts") << "c:color;;1,2,3,4#\n"
                                                << "c" << Variant(Color(1, 2, 3));
        QTest::newRow("only ASCII letters fold")
            << QString::fromUtf8("\u212Aey:int;;1#\n") << "key" << Variant();
    }
    void lookup()
    {
        QFETCH(QString, options);
        QFETCH(QString, name);
        QFETCH(Variant, expected);
        INIrecord ini;
        const Variant value = ini.INIoptionIN(options, name);
        QCOMPARE(value, expected);
        QCOMPARE(value.kind(), expected.kind());
    }

    // What the format cannot answer gives an empty value, never a failure.
    void malformedEntryGivesEmptyValue_data()
    {
        QTest::addColumn<QString>("options");
        QTest::newRow("no colon") << "width#";
        QTest::newRow("no tag") << "width:#";
        QTest::newRow("no ;;") << "width:int640#";
        QTest::newRow("unknown tag") << "width:date;;2020-01-01#";
        QTest::newRow("colour with two parts") << "width:color;;1,2#";
        QTest::newRow("colour not numeric") << "width:color;;1,x,3#";
        QTest::newRow("number not numeric") << "width:int;;abc#";
        QTest::newRow("empty number") << "width:double;;#";
        QTest::newRow("invalid Base64") << "width:str;;@@@@#";
        QTest::newRow("no final #") << "width:str;;SGk=\n";
    }
    void malformedEntryGivesEmptyValue()
    {
        QFETCH(QString, options);
        INIrecord ini;
        QCOMPARE(ini.INIoptionIN(options, QStringLiteral("width")), Variant());
    }

    void modeWords_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("action");
        QTest::newRow("out") << "out"
                             << "encrypt";
        QTest::newRow("OUT") << "OUT"
                             << "encrypt";
        QTest::newRow("Out") << "Out"
                             << "encrypt";
        QTest::newRow("in") << "in"
                            << "decrypt";
        QTest::newRow("IN") << "IN"
                            << "decrypt";
        QTest::newRow("empty") << ""
                               << "decrypt";
        QTest::newRow("other word") << "output"
                                    << "none";
        QTest::newRow("padded word") << " in"
                                     << "none";
        QTest::newRow("crypt") << "crypt"
                               << "none";
    }
    void modeWords()
    {
        QFETCH(QString, mode);
        QFETCH(QString, action);
        INIrecord ini;
        const QByteArray plain = "form-->ckSound:1|\n";
        const QByteArray cipher = encryptUnderSettingsKey(plain, ini.qCK);
        QByteArray buffer = action == "decrypt" ? cipher : plain;
        const QByteArray before = buffer;
        const QByteArray result = INIrecordTestAccess::CKData(ini, buffer, mode, ini.qCK);
        if (action == "encrypt") {
            QCOMPARE(result, cipher);
            QCOMPARE(buffer, cipher);
        } else if (action == "decrypt") {
            QCOMPARE(result, plain);
            QCOMPARE(buffer, plain);
        } else {
            QCOMPARE(result, QByteArray());
            QCOMPARE(buffer, before);
        }
    }

    void emptyKeyTextMeansSettingsKey()
    {
        INIrecord ini;
        ini.qCK = QStringLiteral("Xyz(42)");
        QByteArray a = "form-->ckSound:1|\n";
        QByteArray b = a;
        QCOMPARE(INIrecordTestAccess::CKData(ini, a, QStringLiteral("out"), {}),
                 encryptUnderSettingsKey(b, ini.qCK));
    }

    void cipherErrorGivesEmptyText()
    {
        INIrecord ini;
        QByteArray twelve(12, 'a');
        QCOMPARE(INIrecordTestAccess::CKData(ini, twelve, QStringLiteral("in"), {}), QByteArray());
        QCOMPARE(twelve, QByteArray(12, 'a'));
    }

    void defaultFolderIsResourcesBesideTheExecutableFolder()
    {
        SetResourcesFolderOverride({});
        const QFileInfo folder(ResourcesFolder());
        QVERIFY(folder.isAbsolute());
        QCOMPARE(folder.fileName(), QStringLiteral("Resources"));
        QCOMPARE(QDir::cleanPath(folder.absolutePath()),
                 QFileInfo(QCoreApplication::applicationDirPath()).absolutePath());
        SetResourcesFolderOverride(resources->path());
        QCOMPARE(ResourcesFolder(), resources->path());
    }

    // What a taken record gives for its control entries, written "name:value", or "name"
    // for an entry without a value: INIclass restores from exactly these.
    void readGivesControlEntriesInRecordOrder_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("values and an entry without one")
            << QByteArray("form-->ckA:1#lbB#slC:-5|w:int;;1#\n")
            << QStringList{"ckA:1", "lbB", "slC:-5"};
        QTest::newRow("an empty value is a value")
            << QByteArray("form-->txtE:#ckA|\n") << QStringList{"txtE:", "ckA"};
        QTest::newRow("a second colon ends the value")
            << QByteArray("form-->ckA:1:0|\n") << QStringList{"ckA:1"};
        QTest::newRow("repeats and empty pieces kept")
            << QByteArray("form-->ckA:1##ckA:0|\n") << QStringList{"ckA:1", "", "ckA:0"};
        QTest::newRow("names as written") << QByteArray("FORM-->CKa:1|\n") << QStringList{"CKa:1"};
    }
    void readGivesControlEntriesInRecordOrder()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, entries);
        QVERIFY(test::writeFileBytes(formPath(), file));
        INIrecord ini;
        const std::optional<QList<INIentry>> read = ini.ReadRecord(QStringLiteral("form"), {});
        QVERIFY(read);
        QStringList written;
        for (const INIentry& entry : *read)
            written << (entry.value ? entry.name + QLatin1Char(':') + *entry.value : entry.name);
        QCOMPARE(written, entries);
    }

    void writeThenReadWithoutWindow_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }
    void writeThenReadWithoutWindow()
    {
        QFETCH(bool, encrypted);
        INIrecord out;
        out.isCrypted = encrypted;
        out.INIoptionOut(QStringLiteral("w"), 640);
        out.WriteRecord(QStringLiteral("form"), "ckA:1#txtE:QW5u", {});
        const QByteArray record = "form-->ckA:1#txtE:QW5u|w:int;;640#\n";
        QCOMPARE(readBytes(formPath()),
                 encrypted ? encryptUnderSettingsKey(record, out.qCK) : record);
        QCOMPARE(INIrecordTestAccess::tempOUT(out), QString());
        QCOMPARE(out.INIoutput, QByteArray());

        INIrecord in;
        in.isCrypted = encrypted;
        const std::optional<QList<INIentry>> read = in.ReadRecord(QStringLiteral("form"), {});
        QVERIFY(read);
        QCOMPARE(read->size(), 2);
        QCOMPARE(in.INIoptionIN(in.INIOption, QStringLiteral("w")), Variant(640.0));
    }
};

QTEST_GUILESS_MAIN(TestINIrecord)
#include "TestINIrecord.moc"
