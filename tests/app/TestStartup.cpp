// Start-up: reading the OS version, choosing the encoder build, choosing the
// language, and when the encoder stays unset.

#include "app/App.h"
#include "app/MacSystemVersion.h"
#include "app/MenuBar1.h"
#include "settings/ResourcesFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using tq::App;
using tq::test::writeFileBytes;

namespace {

constexpr int Fails = -1;

// A version query answering the four selectors; Fails stands for a failed query.
App::VersionQuery versionAnswering(int sys1, int sys2, int sys3, int sysv)
{
    return [=](const QString& selector) -> std::optional<qint32> {
        const int answer = selector == "sys1"   ? sys1
                           : selector == "sys2" ? sys2
                           : selector == "sys3" ? sys3
                           : selector == "sysv" ? sysv
                                                : Fails;
        if (answer == Fails)
            return std::nullopt;
        return answer;
    };
}

// Writes path (and its folders) as a small shell script, executable or not.
void writeEncoder(const QString& path, bool executable)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(writeFileBytes(path, "#!/bin/sh\nexit 0\n"));
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    QVERIFY(QFile::setPermissions(path, permissions));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        App::instance().reset();
        App::setLocaleQuery([] { return QStringLiteral("en_US"); });
    }

    void cleanup()
    {
        App::setVersionQuery({});
        App::setLocaleQuery({});
        tq::SetResourcesFolderOverride({});
        App::instance().reset();
    }

    void versionChoosesEncoder_data()
    {
        QTest::addColumn<int>("sys1");
        QTest::addColumn<int>("sys2");
        QTest::addColumn<int>("sys3");
        QTest::addColumn<int>("sysv");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVector<int>>("fields");
        QTest::addColumn<QString>("folder");

        QTest::newRow("10.6.8 is below 10.7")
            << 10 << 6 << 8 << Fails << "1068" << QVector<int>{10, 6, 8} << "106";
        QTest::newRow("10.7.0 belongs to 107")
            << 10 << 7 << 0 << Fails << "1070" << QVector<int>{10, 7, 0} << "107";
        QTest::newRow("10.10.5 reads five digits")
            << 10 << 10 << 5 << Fails << "10105" << QVector<int>{10, 10, 5} << "107";
        QTest::newRow("Debian 12 reads 1200")
            << 12 << 0 << 0 << Fails << "1200" << QVector<int>{12, 0, 0} << "107";
        QTest::newRow("selectors fail, packed 0x1068")
            << Fails << Fails << Fails << 0x1068 << "1068" << QVector<int>{10, 6, 8} << "106";
        QTest::newRow("maintenance fails, packed 0x1075")
            << 10 << 7 << Fails << 0x1075 << "1075" << QVector<int>{10, 7, 5} << "107";
        QTest::newRow("nothing answers")
            << Fails << Fails << Fails << Fails << "" << QVector<int>{0, 0, 0} << "106";
    }

    void versionChoosesEncoder()
    {
        QFETCH(int, sys1);
        QFETCH(int, sys2);
        QFETCH(int, sys3);
        QFETCH(int, sysv);
        QFETCH(QString, name);
        QFETCH(QVector<int>, fields);
        QFETCH(QString, folder);
        App::setVersionQuery(versionAnswering(sys1, sys2, sys3, sysv));

        tq::MacSystemVersion version;
        version.Constructor(&App::queryVersion);
        QCOMPARE(version.valid, !name.isEmpty());
        QCOMPARE((QVector<int>{version.First, version.Second, version.Third}), fields);
        QCOMPARE(version.Name(), name);
        QCOMPARE(App::instance().MacVersion(), name);

        // Both builds present: the version alone decides.
        QTemporaryDir resources;
        QVERIFY(resources.isValid());
        writeEncoder(resources.filePath("106/ffmpeg"), true);
        writeEncoder(resources.filePath("107/ffmpeg"), true);
        tq::SetResourcesFolderOverride(resources.path());

        App::instance().Event_Open();
        QCOMPARE(App::instance().ffpath, resources.filePath(folder + "/ffmpeg"));
    }

    void localeChoosesLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("lg");
        QTest::addColumn<bool>("fr");

        QTest::newRow("French") << "fr_FR"
                                << "fr" << true;
        QTest::newRow("French Canadian") << "fr_CA"
                                         << "fr" << true;
        QTest::newRow("upper-case FR") << "FR_fr"
                                       << "FR" << true;
        QTest::newRow("osascript line") << "fr_FR\n"
                                        << "fr" << true;
        QTest::newRow("British English") << "en_GB"
                                         << "en" << false;
        QTest::newRow("empty answer") << ""
                                      << "" << false;
        QTest::newRow("one letter") << "f"
                                    << "f" << false;
        QTest::newRow("C locale") << "C"
                                  << "C" << false;
    }

    void localeChoosesLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, lg);
        QFETCH(bool, fr);
        App::setLocaleQuery([locale] { return locale; });
        App::setVersionQuery(versionAnswering(10, 6, 8, Fails));
        tq::SetResourcesFolderOverride(QDir::tempPath() + "/no-such-folder");

        App::instance().Event_Open();
        QCOMPARE(App::instance().lg, lg);
        QCOMPARE(App::instance().fr, fr);
    }

    void defaultLocaleQueryIsSystemLocale()
    {
        App::setLocaleQuery({});
        QCOMPARE(App::queryLocale(), QLocale::system().name());
    }

    // The encoder stays unset unless the chosen build is there and can run.
    void encoderUnset_data()
    {
        QTest::addColumn<QString>("layout");

        QTest::newRow("no Resources folder") << "none";
        QTest::newRow("only the other version folder") << "107";
        QTest::newRow("version folder without ffmpeg") << "106-empty";
        QTest::newRow("ffmpeg not executable") << "106-plain";
        QTest::newRow("ffmpeg is a folder") << "106-folder";
    }

    void encoderUnset()
    {
        QFETCH(QString, layout);
        App::setVersionQuery(versionAnswering(10, 6, 8, Fails)); // chooses "106"
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString resources = root.filePath("Resources");
        if (layout == "107")
            writeEncoder(resources + "/107/ffmpeg", true);
        else if (layout == "106-empty")
            QVERIFY(QDir().mkpath(resources + "/106"));
        else if (layout == "106-plain")
            writeEncoder(resources + "/106/ffmpeg", false);
        else if (layout == "106-folder")
            QVERIFY(QDir().mkpath(resources + "/106/ffmpeg"));
        tq::SetResourcesFolderOverride(resources);

        App::instance().Event_Open();
        QVERIFY2(App::instance().ffpath.isEmpty(), qPrintable(App::instance().ffpath));
        // The language is still chosen.
        QCOMPARE(App::instance().lg, QStringLiteral("en"));
    }

    void builtApplicationFolderHasEncoder()
    {
#ifndef TQ_BUNDLE_RESOURCES
        QSKIP("the application is not part of this build");
#else
        if (!QFileInfo(TQ_ENCODER_PATH).isExecutable())
            QSKIP("the encoder that the application folder links to, " TQ_ENCODER_PATH
                  ", is not on this machine");
        App::setVersionQuery(versionAnswering(10, 7, 0, Fails));
        tq::SetResourcesFolderOverride(TQ_BUNDLE_RESOURCES);

        App::instance().Event_Open();
        const QFileInfo encoder(App::instance().ffpath);
        QCOMPARE(encoder.absoluteFilePath(), QString(TQ_BUNDLE_RESOURCES "/107/ffmpeg"));
        QVERIFY(encoder.isSymLink());
        QCOMPARE(encoder.symLinkTarget(), QFileInfo(TQ_ENCODER_PATH).absoluteFilePath());
        QVERIFY(QFileInfo(TQ_BUNDLE_RESOURCES "/106/ffmpeg").isExecutable());
        QVERIFY(!QImage(TQ_BUNDLE_RESOURCES "/img.png").isNull());
#endif
    }

    void menuBarHasNoMenus()
    {
        tq::MenuBar1& bar = tq::MenuBar1::shared();
        QCOMPARE(&tq::MenuBar1::shared(), &bar);
        QVERIFY(bar.actions().isEmpty());
        // Never placed inside a window.
        QCOMPARE(bar.parentWidget(), nullptr);
    }
};

QTEST_MAIN(TestStartup)
#include "TestStartup.moc"
