// The conversion window's settings across restarts: the window is closed for
// real (which saves) and built again over the same Resources folder (which
// restores), in one process.

#include "cipher/Blowfish.h"
#include "conversion/DestinationChooser.h"
#include "conversion/main.h"
#include "options/opt.h"
#include "settings/INIclass.h"
#include "settings/ResourcesFolder.h"
#include "SettingsRecord.h"
#include "TestMedia.h"
#include "WidgetChecks.h"
#include "WindowDriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace tq::test;

namespace {

QByteArray base64(const QString& text)
{
    return text.toUtf8().toBase64();
}

QPoint centred()
{
    return tq::centredPosition(QGuiApplication::primaryScreen()->geometry().size(),
                               QSize(tq::main::ContentWidth, tq::main::ContentHeight));
}

} // namespace

class TestWindowSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_resources;
    QTemporaryDir m_folders;
    QString m_chooserAnswer;
    QString m_encoder; // the encoder the next window is built with; none by default

    QString mainIni() const { return m_resources.filePath("main.ini"); }
    QString optIni() const { return m_resources.filePath("opt.ini"); }

    tq::main& openWindow(bool french = true)
    {
        tq::main& window = tq::main::instance({french, m_encoder});
        window.show();
        return window;
    }

    // Closes the window as the user does: the close ends the application's
    // event loop and saves on the way.
    void closeWindow()
    {
        QVERIFY(tq::main::hasInstance());
        QCOMPARE(closeInEventLoop(tq::main::instance(), 5000), 0);
        tq::main::destroyInstance();
        flushDeletions();
    }

    tq::main& restart(bool french = true)
    {
        closeWindow();
        return openWindow(french);
    }

    void choose(tq::main& window, const QString& folder)
    {
        m_chooserAnswer = folder;
        QTest::mouseClick(window.btndest(), Qt::LeftButton);
    }

    QString folder(const QString& relative)
    {
        const QString path = m_folders.filePath(relative);
        QDir().mkpath(path);
        return path;
    }

    // The window as it opens with nothing saved.
    void verifyDefaults(const tq::main& window)
    {
        QCOMPARE(window.geometry().topLeft(), centred());
        QVERIFY(window.Rad1()->isChecked());
        QVERIFY(!window.Rad2()->isChecked());
        QVERIFY(!window.Rad3()->isChecked());
        QCOMPARE(window.mode, QStringLiteral("mp4"));
        QVERIFY(window.isBtn);
        QVERIFY(!window.btnopt()->isEnabled());
        QVERIFY(!window.newdest);
        QCOMPARE(window.lchem()->text(), QStringLiteral("Identique au(x) fichier(s)"));
        QCOMPARE(textColour(window.lchem()), defaultGrey);
        QVERIFY(!window.btnadest()->isEnabled());
        QCOMPARE(window.tmpdoss, m_home.path());
        QVERIFY(!messageShown());
    }

    // A session that leaves everything away from the defaults.
    void saveNonDefaults()
    {
        tq::main& window = openWindow();
        window.setGeometry(QRect(QPoint(301, 202), window.size()));
        clickIndicator(window.Rad2());
        choose(window, folder("saved"));
        closeWindow();
        QVERIFY(QFileInfo(mainIni()).isFile());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_resources.isValid() && m_folders.isValid());
        // A home folder without a Desktop folder, and no user folder settings.
        qputenv("HOME", m_home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        tq::SetResourcesFolderOverride(m_resources.path());
        tq::SetFolderChooser(
            [this](QWidget*, const QString&, const QString&) { return m_chooserAnswer; });
    }

    void init()
    {
        QFile::remove(mainIni());
        QFile::remove(optIni());
        m_encoder.clear();
    }

    void cleanup()
    {
        if (tq::main::hasInstance())
            closeWindow();
        tq::SetResourcesFolderOverride(m_resources.path());
    }

    void cleanupTestCase()
    {
        tq::SetFolderChooser({});
        tq::SetResourcesFolderOverride({});
    }

    // The Desktop folder stands for "no destination"; the home folder where
    // there is none.
    void desktopFallback()
    {
        verifyDefaults(openWindow());
        closeWindow();
        QVERIFY(QDir(m_home.path()).mkdir("Desktop"));
        QCOMPARE(openWindow().tmpdoss, m_home.filePath("Desktop"));
        closeWindow();
        QVERIFY(QDir(m_home.filePath("Desktop")).removeRecursively());
    }

    // A file that cannot be taken gives the defaults, with no message.
    void unreadableFileGivesDefaults_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty") << "empty";
        QTest::newRow("foreign record") << "foreign";
        QTest::newRow("plain record") << "plain";
        QTest::newRow("corrupted") << "corrupted";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("other key") << "other key";
    }

    void unreadableFileGivesDefaults()
    {
        QFETCH(QString, damage);
        saveNonDefaults();
        const QByteArray saved = fileBytes(mainIni());
        QByteArray bytes;
        if (damage == "missing") {
            QVERIFY(QFile::remove(mainIni()));
        } else if (damage == "empty") {
            QVERIFY(writeFileBytes(mainIni()));
        } else if (damage == "foreign") {
            // The dialog's record, readable but for another window.
            tq::opt::instance(true)->close();
            flushDeletions();
            QVERIFY(QFileInfo(optIni()).isFile());
            QVERIFY(writeFileBytes(mainIni(), fileBytes(optIni())));
        } else if (damage == "plain") {
            QVERIFY(writeFileBytes(mainIni(), decryptedRecord(saved)));
        } else if (damage == "corrupted") {
            bytes = saved;
            bytes[2] = char(bytes.at(2) ^ 0x55);
            QVERIFY(writeFileBytes(mainIni(), bytes));
        } else if (damage == "truncated") {
            QVERIFY(writeFileBytes(mainIni(), saved.left(saved.size() / 2 + 3)));
        } else {
            tq::main& window = openWindow();
            tq::INIclass store;
            store.isCrypted = true;
            store.qCK = QStringLiteral("another key");
            store.INIoptionOut("top", qint32(5));
            store.INIWrite(&window, {});
            tq::main::destroyInstance(); // not closed: the file stays as written
        }
        QVERIFY(QFile::exists(mainIni()) == (damage != "missing"));
        verifyDefaults(openWindow());
    }

    // Left or top 0 stands for the centred value, each on its own.
    void position_data()
    {
        QTest::addColumn<QPoint>("closedAt");
        QTest::addColumn<bool>("centreLeft");
        QTest::addColumn<bool>("centreTop");
        QTest::newRow("anywhere") << QPoint(301, 202) << false << false;
        QTest::newRow("left 0") << QPoint(0, 202) << true << false;
        QTest::newRow("top 0") << QPoint(301, 0) << false << true;
        QTest::newRow("both 0") << QPoint(0, 0) << true << true;
    }

    void position()
    {
        QFETCH(QPoint, closedAt);
        QFETCH(bool, centreLeft);
        QFETCH(bool, centreTop);
        tq::main& first = openWindow();
        first.setGeometry(QRect(closedAt, first.size()));
        QCOMPARE(first.geometry().topLeft(), closedAt);
        const QPoint reopened = restart().geometry().topLeft();
        QCOMPARE(reopened.x(), centreLeft ? centred().x() : closedAt.x());
        QCOMPARE(reopened.y(), centreTop ? centred().y() : closedAt.y());
    }

    // The restored format button takes effect as a click does.
    void format_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("optionEnabled");
        QTest::newRow("ProRes") << 2 << "apple" << true;
        QTest::newRow("DV") << 3 << "dv" << false;
        QTest::newRow("MP4 after ProRes") << 1 << "mp4" << false;
    }

    void format()
    {
        QFETCH(int, button);
        QFETCH(QString, mode);
        QFETCH(bool, optionEnabled);
        // A session in ProRes first, so that MP4 has something to replace.
        tq::main& first = openWindow();
        clickIndicator(first.Rad2());
        tq::main& second = restart();
        QVERIFY(second.Rad2()->isChecked());
        QRadioButton* chosen = button == 1   ? second.Rad1()
                               : button == 2 ? second.Rad2()
                                             : second.Rad3();
        clickIndicator(chosen);

        tq::main& window = restart();
        QCOMPARE(window.Rad1()->isChecked(), button == 1);
        QCOMPARE(window.Rad2()->isChecked(), button == 2);
        QCOMPARE(window.Rad3()->isChecked(), button == 3);
        QCOMPARE(window.mode, mode);
        QCOMPARE(window.isBtn, !optionEnabled);
        QCOMPARE(window.btnopt()->isEnabled(), optionEnabled);
    }

    // The destination comes back as long as its folder exists, however long
    // its path.
    void destination_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("vanishes");
        QTest::newRow("fitting path") << "fits" << false;
        QTest::newRow("long path") << QString(60, 'l') + "/" + QString(60, 'm') << false;
        QTest::newRow("vanished folder") << "gone" << true;
    }

    void destination()
    {
        QFETCH(QString, relative);
        QFETCH(bool, vanishes);
        const QString path = folder(relative);
        tq::main& first = openWindow();
        choose(first, path);
        QVERIFY(first.newdest);
        const QString shown = first.lchem()->text();
        closeWindow();
        if (vanishes)
            QVERIFY(QDir(path).removeRecursively());

        tq::main& window = openWindow();
        if (vanishes) {
            QVERIFY(!window.newdest);
            QCOMPARE(window.lchem()->text(), QStringLiteral("Identique au(x) fichier(s)"));
            QCOMPARE(textColour(window.lchem()), defaultGrey);
            QVERIFY(!window.btnadest()->isEnabled());
            QCOMPARE(window.tmpdoss, m_home.path());
        } else {
            QVERIFY(window.newdest);
            QCOMPARE(window.tmpdoss, path);
            QCOMPARE(window.lchem()->text(), shown);
            QCOMPARE(textColour(window.lchem()), chosenBlue);
            QVERIFY(window.btnadest()->isEnabled());
        }
    }

    // Files that hold the label's text, as older versions wrote it: a path that
    // fitted is found, a shortened one is not.
    void labelTextInOlderFiles_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("found");
        QTest::newRow("fitted") << "old" << true;
        QTest::newRow("shortened") << QString(150, 's') << false;
    }

    void labelTextInOlderFiles()
    {
        QFETCH(QString, relative);
        QFETCH(bool, found);
        const QString path = folder(relative);
        tq::main& first = openWindow();
        choose(first, path);
        const QString label = first.lchem()->text();
        QCOMPARE(label == path, found);

        tq::INIclass store;
        store.isCrypted = true;
        store.INIoptionOut("top", qint32(first.geometry().top()));
        store.INIoptionOut("left", qint32(first.geometry().left()));
        store.INIoptionOut("newdest", true);
        store.INIoptionOut("lchem", label);
        store.INIWrite(&first, {});
        tq::main::destroyInstance(); // not closed: the file stays as written

        tq::main& window = openWindow();
        QCOMPARE(window.newdest, found);
        QCOMPARE(window.tmpdoss, found ? path : m_home.path());
        QCOMPARE(window.lchem()->text(),
                 found ? path : QStringLiteral("Identique au(x) fichier(s)"));
        QCOMPARE(window.btnadest()->isEnabled(), found);
    }

    // The record still holds the format label's text, but a restored label speaks the
    // language of the start that reads it, whichever language wrote the file.
    void formatLabelFollowsTheLanguage_data()
    {
        QTest::addColumn<bool>("writtenInFrench");
        QTest::addColumn<bool>("readInFrench");
        QTest::newRow("French file, English start") << true << false;
        QTest::newRow("English file, French start") << false << true;
        QTest::newRow("French file, French start") << true << true;
    }

    void formatLabelFollowsTheLanguage()
    {
        QFETCH(bool, writtenInFrench);
        QFETCH(bool, readInFrench);
        const QString french = QStringLiteral("Format d'encodage :");
        const QString english = QStringLiteral("Encoding format :");
        openWindow(writtenInFrench);
        tq::main& window = restart(readInFrench);
        QCOMPARE(window.lbenc()->text(), readInFrench ? french : english);
        QCOMPARE(window.lchem()->text(), readInFrench
                                             ? QStringLiteral("Identique au(x) fichier(s)")
                                             : QStringLiteral("Same as destination(s) file(s)"));
        closeWindow();
        QVERIFY(decryptedRecord(fileBytes(mainIni()))
                    .startsWith("main-->Rad1:1#lbenc:" + base64(readInFrench ? french : english) +
                                "#Rad2:0#Rad3:0|"));
    }

    // The exact records, decrypted.
    void records()
    {
        tq::main& window = openWindow();
        window.setGeometry(QRect(QPoint(467, 213), window.size()));
        closeWindow();
        const QByteArray expected = "main-->Rad1:1#lbenc:" + base64("Format d'encodage :") +
                                    "#Rad2:0#Rad3:0|top:int;;213#left:int;;467#newdest:bool;;0"
                                    "#lchem:str;;" +
                                    base64("Identique au(x) fichier(s)") + "#\n";
        QCOMPARE(decryptedRecord(fileBytes(mainIni())), expected);

        // A chosen destination is saved whole, though the label shortens it.
        tq::main& second = openWindow();
        const QString path = folder(QString(100, 'p'));
        clickIndicator(second.Rad2());
        choose(second, path);
        QVERIFY(second.lchem()->text() != path);
        QTest::mouseClick(second.btnopt(), Qt::LeftButton);
        tq::opt* dialog = tq::opt::existing();
        QVERIFY(dialog);
        clickIndicator(dialog->rad2());
        closeWindow(); // the open dialog is closed first, and saves
        QVERIFY(!tq::opt::existing());
        const QByteArray withDestination =
            "main-->Rad1:0#lbenc:" + base64("Format d'encodage :") +
            "#Rad2:1#Rad3:0|top:int;;213#left:int;;467#newdest:bool;;1#lchem:str;;" + base64(path) +
            "#\n";
        QCOMPARE(decryptedRecord(fileBytes(mainIni())), withDestination);
        QCOMPARE(decryptedRecord(fileBytes(optIni())), QByteArray("opt-->rad1:0#rad2:1#rad3:0|\n"));
    }

    // The ProRes level follows the dialog: at the press, and from the saved
    // selection at the next start, before the dialog is opened again.
    void levelFollowsTheDialog()
    {
        tq::main& window = openWindow();
        QCOMPARE(window.level, 0);
        clickIndicator(window.Rad2());
        QTest::mouseClick(window.btnopt(), Qt::LeftButton);
        tq::opt* dialog = tq::opt::existing();
        QVERIFY(dialog && dialog->isVisible());
        clickIndicator(dialog->rad3());
        QCOMPARE(window.level, 3);
        QTest::mouseClick(window.btnopt(), Qt::LeftButton);
        QCOMPARE(tq::opt::existing(), dialog);
        QTest::mouseClick(dialog->BevelButton1(), Qt::LeftButton);
        QVERIFY(!tq::opt::existing());
        flushDeletions();

        tq::main& second = restart();
        QCOMPARE(second.level, 3);
        QVERIFY(second.btnopt()->isEnabled());
        QTest::mouseClick(second.btnopt(), Qt::LeftButton);
        dialog = tq::opt::existing();
        QVERIFY(dialog);
        QVERIFY(dialog->rad3()->isChecked());
        QCOMPARE(second.level, 3);
        clickIndicator(dialog->rad1());
        QCOMPARE(second.level, 0);

        // Closed with the window: the selection is saved all the same.
        QCOMPARE(restart().level, 0);
    }

    // What a session chose is what the next one converts with: ProRes HQ into
    // the chosen folder.
    void restoredChoicesConvert()
    {
        if (!tq::test::haveEncoder())
            QSKIP("no ffmpeg and ffprobe were found at configure time");
        const QString destination = folder("converted");
        const QString clip = tq::test::makeClip(m_folders.path(), "clip.avi", 1, 320, 240, true);
        QVERIFY(!clip.isEmpty());

        tq::main& first = openWindow(false);
        clickIndicator(first.Rad2());
        QTest::mouseClick(first.btnopt(), Qt::LeftButton);
        QVERIFY(tq::opt::existing());
        clickIndicator(tq::opt::existing()->rad3());
        QTest::mouseClick(tq::opt::existing()->BevelButton1(), Qt::LeftButton);
        choose(first, destination);

        m_encoder = tq::test::ffmpegProgram();
        tq::main& window = restart(false);
        QVERIFY(dropFiles(window, {clip}));
        QVERIFY(waitForBatchEnd(window));

        const QString output = QDir(destination).filePath("clip_[VURirUvi].mov");
        QVERIFY2(QFileInfo(output).isFile(), qPrintable(window.OutputField()->toPlainText()));
        QVERIFY(!QFile::exists(m_folders.filePath("clip_[VURirUvi].mov")));
        const tq::test::MediaInfo info = tq::test::probeMedia(output);
        QCOMPARE(info.videoCodec, QStringLiteral("prores"));
        QCOMPARE(info.profile, QStringLiteral("HQ"));
    }

    // Settings that cannot be written are lost quietly.
    void unwritableResources_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("main.ini is a folder") << "folder";
        QTest::newRow("Resources under a file") << "file";
    }

    void unwritableResources()
    {
        QFETCH(QString, obstacle);
        QTemporaryDir place;
        QString resources = place.path();
        if (obstacle == "folder") {
            QVERIFY(QDir(resources).mkpath("main.ini/inside"));
        } else {
            QVERIFY(writeFileBytes(place.filePath("plain file"), "not a folder"));
            resources = place.filePath("plain file/Resources");
        }
        tq::SetResourcesFolderOverride(resources);

        tq::main& window = openWindow();
        clickIndicator(window.Rad3());
        window.setGeometry(QRect(QPoint(301, 202), window.size()));
        tq::main& again = restart();
        QVERIFY(!messageShown());
        QCOMPARE(again.geometry().topLeft(), centred());
        QVERIFY(again.Rad1()->isChecked());
        if (obstacle == "folder")
            QVERIFY(QFileInfo(resources + "/main.ini/inside").isDir());
        else
            QCOMPARE(fileBytes(place.filePath("plain file")), QByteArray("not a folder"));
    }
};

QTEST_MAIN(TestWindowSettings)
#include "TestWindowSettings.moc"
