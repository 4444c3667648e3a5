// Settings files written by an earlier build (tests/settings/golden, see its README): the
// store of this build reads them back to the records kept beside them, and writing the same
// state gives the same bytes. A change of the settings key, the IV, the padding or the
// record's text makes every user's settings unreadable; it fails here.
#include "RecordTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace tq;

namespace {

using Options = QList<QPair<QString, Variant>>;

QString goldenFile(const QString& language, const QString& name)
{
    return QDir(QStringLiteral(TQ_GOLDEN_SETTINGS)).filePath(language + QLatin1Char('/') + name);
}

// The labels' texts are kept as the Base64 of their UTF-8.
QString base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace

Q_DECLARE_METATYPE(Options)

class TestSettingsGolden : public QObject
{
    Q_OBJECT

private slots:
    // The session that wrote the files: ProRes at level 3, the window at (301, 202), the
    // destination "/tmp/Vidéos à convertir", in each interface language.
    void goldenFiles_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("controls"); // name:state, states as the record has them
        QTest::addColumn<Options>("options");      // in the order in which they are written
        const Options mainOptions = {
            {"top", qint32(202)},
            {"left", qint32(301)},
            {"newdest", true},
            {"lchem", QStringLiteral("/tmp/Vid\u00e9os \u00e0 convertir")},
        };
        const QStringList optControls = {"rad1:0", "rad2:0", "rad3:1"};
        QTest::newRow("fr main.ini")
            << "fr"
            << "main"
            << QStringList{"Rad1:0", "lbenc:" + base64("Format d'encodage :"), "Rad2:1", "Rad3:0"}
            << mainOptions;
        QTest::newRow("fr opt.ini") << "fr"
                                    << "opt" << optControls << Options();
        QTest::newRow("en main.ini")
            << "en"
            << "main"
            << QStringList{"Rad1:0", "lbenc:" + base64("Encoding format :"), "Rad2:1", "Rad3:0"}
            << mainOptions;
        QTest::newRow("en opt.ini") << "en"
                                    << "opt" << optControls << Options();
    }

    // The file decrypts to the record beside it, and the record's entries and options read
    // back as the session left them.
    void goldenFiles()
    {
        QFETCH(QString, language);
        QFETCH(QString, record);
        QFETCH(QStringList, controls);
        QFETCH(Options, options);
        const QString file = goldenFile(language, record + ".ini");
        const QByteArray encrypted = readBytes(file);
        const QByteArray plain = readBytes(file + ".txt");
        QVERIFY2(!encrypted.isEmpty() && !plain.isEmpty(), qPrintable(file));

        INIrecord store;
        QByteArray buffer = encrypted;
        QCOMPARE(INIrecordTestAccess::CKData(store, buffer, QStringLiteral("in"), {}), plain);

        store.isCrypted = true;
        const std::optional<QList<INIentry>> entries = store.ReadRecord(record, file);
        QVERIFY2(entries, "the store of this build does not take the file");
        QStringList read;
        for (const INIentry& entry : *entries)
            read << entry.name + ':' + entry.value.value_or(QStringLiteral("<none>"));
        QCOMPARE(read, controls);
        // The options field as stored, its line end included.
        QVERIFY(store.INIOption.endsWith(QLatin1Char('\n')));
        for (const auto& [name, value] : options) {
            // Numbers come back as doubles.
            const Variant expected =
                value.kind() == Variant::Kind::Int32 ? Variant(value.toDouble()) : value;
            QCOMPARE(store.INIoptionIN(store.INIOption, name), expected);
        }
    }

    // The same state written by this build gives the file byte for byte.
    void writingTheSameStateGivesTheSameBytes_data() { goldenFiles_data(); }
    void writingTheSameStateGivesTheSameBytes()
    {
        QFETCH(QString, language);
        QFETCH(QString, record);
        QFETCH(QStringList, controls);
        QFETCH(Options, options);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString written = dir.filePath(record + ".ini");

        INIrecord store;
        store.isCrypted = true;
        for (const auto& [name, value] : options)
            store.INIoptionOut(name, value);
        store.WriteRecord(record, controls.join(QLatin1Char('#')).toUtf8(), written);
        QCOMPARE(readBytes(written), readBytes(goldenFile(language, record + ".ini")));
    }
};

QTEST_MAIN(TestSettingsGolden)
#include "TestSettingsGolden.moc"
