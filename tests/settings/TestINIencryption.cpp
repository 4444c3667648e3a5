// Encrypted settings files: their length and bytes, and files that must not be taken.
#include "SettingsCipher.h"
#include "SettingsTestSupport.h"
#include "TempResources.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace tq;

class TestINIencryption : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempResources> resources;
    QString formPath() const { return resources->filePath(QStringLiteral("form.ini")); }

    // Writes an encrypted file for a window with one check box of the given name.
    QByteArray writeEncrypted(const QString& checkBoxName, const QString& key = {})
    {
        form window;
        window.add<QCheckBox>(checkBoxName)->setChecked(true);
        INIclass ini;
        ini.isCrypted = true;
        if (!key.isEmpty())
            ini.qCK = key;
        ini.INIWrite(&window, {});
        return readBytes(formPath());
    }

private slots:
    void init()
    {
        resources = std::make_unique<test::TempResources>();
        QVERIFY(resources->isValid());
    }
    void cleanup() { resources.reset(); }

    // "form-->" + entry + "|" + line end: entries of 7 and 8 characters give records of
    // 16 and 17 bytes.
    void fileLengthFollowsTheRecord_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("recordLength");
        QTest::addColumn<int>("fileLength");
        QTest::newRow("16 bytes, no padding") << "ckABC" << 16 << 16;
        QTest::newRow("17 bytes, 7 bytes of padding") << "ckABCD" << 17 << 24;
    }
    void fileLengthFollowsTheRecord()
    {
        QFETCH(QString, name);
        QFETCH(int, recordLength);
        QFETCH(int, fileLength);
        const QByteArray record = "form-->" + name.toLatin1() + ":1|\n";
        QCOMPARE(record.size(), recordLength);

        const QByteArray file = writeEncrypted(name);
        QCOMPARE(file.size(), fileLength);
        // The padding is n bytes of value n, encrypted with the record in one CBC chain.
        const int padding = fileLength - recordLength;
        QCOMPARE(file, encryptUnderSettingsKey(record + QByteArray(padding, char(padding)),
                                               INIclass().qCK));

        form window;
        auto* box = window.add<QCheckBox>(name);
        INIclass ini;
        ini.isCrypted = true;
        QVERIFY(ini.INIRead(&window, {}));
        QVERIFY(box->isChecked());
        QCOMPARE(ini.INIOption, QStringLiteral("\n"));
    }

    void sameRecordGivesSameFile()
    {
        const QByteArray first = writeEncrypted(QStringLiteral("ckSame"));
        QVERIFY(!first.isEmpty());
        QCOMPARE(writeEncrypted(QStringLiteral("ckSame")), first);
    }

    void emptyRecordGivesEmptyFile()
    {
        form window;
        INIclass ini;
        ini.isCrypted = true;
        ini.INIWrite(&window, {});
        QVERIFY(QFileInfo::exists(formPath()));
        QCOMPARE(readBytes(formPath()), QByteArray());
        QVERIFY(!ini.INIRead(&window, {}));
    }

    // Each of these reads as false, touches no control and leaves no options.
    void damagedOrForeignFileIsNotTaken_data()
    {
        QTest::addColumn<std::function<QByteArray(const QByteArray&)>>("damage");
        using Damage = std::function<QByteArray(const QByteArray&)>;
        QTest::newRow("cut by one byte")
            << Damage([](const QByteArray& f) { return f.chopped(1); });
        QTest::newRow("extended by one byte")
            << Damage([](const QByteArray& f) { return f + 'x'; });
        QTest::newRow("first block damaged") << Damage([](const QByteArray& f) {
            QByteArray d = f;
            d[3] = char(d[3] ^ 0x40);
            return d;
        });
        QTest::newRow("empty") << Damage([](const QByteArray&) { return QByteArray(); });
        QTest::newRow("plain record")
            << Damage([](const QByteArray&) { return QByteArray("form-->ckSound:1|w:int;;1#\n"); });
        QTest::newRow("plain record of 16 bytes")
            << Damage([](const QByteArray&) { return QByteArray("form-->ckSou:1|\n"); });
    }
    void damagedOrForeignFileIsNotTaken()
    {
        QFETCH(std::function<QByteArray(const QByteArray&)>, damage);
        form saved;
        saved.add<QCheckBox>(QStringLiteral("ckSound"))->setChecked(true);
        INIclass out;
        out.isCrypted = true;
        out.INIoptionOut(QStringLiteral("w"), 1);
        out.INIWrite(&saved, {});
        QVERIFY(test::writeFileBytes(formPath(), damage(readBytes(formPath()))));

        form window;
        auto* box = window.add<QCheckBox>(QStringLiteral("ckSound"));
        INIclass in;
        in.isCrypted = true;
        QVERIFY(!in.INIRead(&window, {}));
        QVERIFY(!box->isChecked());
        QCOMPARE(in.INIOption, QString());
    }

    void keyDecidesWhoReads()
    {
        const QString otherKey = QStringLiteral("Abc(1)+Def(2)");
        form window;
        auto* box = window.add<QCheckBox>(QStringLiteral("ckSound"));

        writeEncrypted(QStringLiteral("ckSound"), otherKey);
        INIclass defaultKey;
        defaultKey.isCrypted = true;
        QVERIFY(!defaultKey.INIRead(&window, {}));
        QVERIFY(!box->isChecked());
        INIclass sameKey;
        sameKey.isCrypted = true;
        sameKey.qCK = otherKey;
        QVERIFY(sameKey.INIRead(&window, {}));
        QVERIFY(box->isChecked());

        // Two objects with the default key read each other's files.
        box->setChecked(false);
        writeEncrypted(QStringLiteral("ckSound"));
        QVERIFY(defaultKey.INIRead(&window, {}));
        QVERIFY(box->isChecked());
    }

    void encryptedFileReadPlainIsNotTaken()
    {
        writeEncrypted(QStringLiteral("ckSound"));
        form window;
        auto* box = window.add<QCheckBox>(QStringLiteral("ckSound"));
        INIclass plain;
        QVERIFY(!plain.INIRead(&window, {}));
        QVERIFY(!box->isChecked());
    }

    void recordNameInOtherCaseIsTaken()
    {
        INIclass ini;
        QByteArray record = "FORM-->ckSound:1|w:int;;5#\n";
        QVERIFY(test::writeFileBytes(
            formPath(), INIclassTestAccess::CKData(ini, record, QStringLiteral("out"), {})));
        form window;
        auto* box = window.add<QCheckBox>(QStringLiteral("ckSound"));
        ini.isCrypted = true;
        QVERIFY(ini.INIRead(&window, {}));
        QVERIFY(box->isChecked());
        QCOMPARE(ini.INIoptionIN(ini.INIOption, QStringLiteral("w")), Variant(5.0));
    }
};

QTEST_MAIN(TestINIencryption)
#include "TestINIencryption.moc"
