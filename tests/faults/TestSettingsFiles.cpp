// Settings files under the real window and the real dialog.
//
// Damaged: main.ini and opt.ini of random bytes, cut short, empty, of ten megabytes, or a good
// record padded out to ten megabytes (far larger than any record the program writes). The
// damaged part gives the defaults, the other file still gives what it holds, nothing is
// reported, nothing crashes or hangs, and the next close writes good files again.
//
// Written by an earlier build (tests/settings/golden): they restore the session that wrote
// them, in either interface language, and the same session saved again gives the same bytes.

#include <QtTest>

#include "cipher/Blowfish.h"
#include "conversion/DestinationChooser.h"
#include "conversion/main.h"
#include "EncoderProcesses.h"
#include "LoadChecks.h"
#include "options/opt.h"
#include "settings/ResourcesFolder.h"
#include "SettingsRecord.h"
#include "TestFiles.h"
#include "WidgetChecks.h"
#include "WindowDriver.h"

#include <QMessageBox>
#include <QRandomGenerator>

using namespace tq;
using namespace tq::test;

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// What the window shows that its settings decide.
struct WindowState
{
    QPoint position;
    bool rad1 = false, rad2 = false, rad3 = false;
    QString mode, lbenc, lchem;
    bool newdest = false;
    QString tmpdoss;
    bool operator==(const WindowState&) const = default;
};

WindowState stateOf(const main& window)
{
    return {window.geometry().topLeft(),
            window.Rad1()->isChecked(),
            window.Rad2()->isChecked(),
            window.Rad3()->isChecked(),
            window.mode,
            window.lbenc()->text(),
            window.lchem()->text(),
            window.newdest,
            window.tmpdoss};
}

// A plain record encrypted as the settings files are.
QByteArray encryptedRecord(QByteArray record)
{
    Blowfish cipher;
    cipher.Key(QByteArrayLiteral(TQ_SETTINGS_KEY));
    cipher.RandomIV = false;
    cipher.SetIVHex(QStringLiteral(TQ_SETTINGS_IV));
    cipher.Mode = Blowfish::ModeCBC;
    cipher.Encrypt(record);
    return record;
}

} // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void damagedFiles_data();
    void damagedFiles();
    void filesOfAnEarlierBuild_data();
    void filesOfAnEarlierBuild();

private:
    // Closes the window as the user does, inside the application's event loop.
    void closeWindow();

    QTemporaryDir m_home;
    QTemporaryDir m_resources;
    QScopedPointer<WindowDriver> m_driver;
    QTemporaryDir m_folders;
    WindowState m_defaults;
    WindowState m_saved;
    QByteArray m_savedMain, m_savedOpt;
};

void TestSettingsFiles::closeWindow()
{
    QVERIFY(main::hasInstance());
    QCOMPARE(closeInEventLoop(main::instance()), 0);
    main::destroyInstance();
    flushDeletions();
}

void TestSettingsFiles::initTestCase()
{
    QVERIFY(m_home.isValid() && m_resources.isValid() && m_folders.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    m_driver.reset(new WindowDriver(m_resources.path()));

    // The defaults: a first start with no files at all.
    m_defaults = stateOf(m_driver->open(false));
    QCOMPARE(main::instance().level, 0);
    closeWindow();

    // A session that leaves everything away from the defaults: ProRes at level 3, another
    // place, a destination folder. Its files are the good ones each row starts from.
    QFile::remove(m_resources.filePath("main.ini"));
    QFile::remove(m_resources.filePath("opt.ini"));
    main& window = m_driver->open(false);
    window.setGeometry(QRect(QPoint(301, 202), window.size()));
    clickIndicator(window.Rad2());
    QTest::mouseClick(window.btnopt(), Qt::LeftButton);
    QVERIFY(opt::existing());
    clickIndicator(opt::existing()->rad3());
    QTest::mouseClick(opt::existing()->BevelButton1(), Qt::LeftButton);
    flushDeletions();
    SetFolderChooser([this](QWidget*, const QString&, const QString&) { return m_folders.path(); });
    QTest::mouseClick(window.btndest(), Qt::LeftButton);
    SetFolderChooser({});
    QVERIFY(window.newdest);
    closeWindow();
    m_savedMain = fileBytes(m_resources.filePath("main.ini"));
    m_savedOpt = fileBytes(m_resources.filePath("opt.ini"));
    QVERIFY(!m_savedMain.isEmpty() && !m_savedOpt.isEmpty());

    m_saved = stateOf(m_driver->open(false));
    QCOMPARE(main::instance().level, 3);
    QVERIFY(!(m_saved == m_defaults));
    QVERIFY(m_saved.rad2 && m_saved.newdest && m_saved.tmpdoss == m_folders.path());
    main::destroyInstance();
}

void TestSettingsFiles::init()
{
    QVERIFY(writeFileBytes(m_resources.filePath("main.ini"), m_savedMain));
    QVERIFY(writeFileBytes(m_resources.filePath("opt.ini"), m_savedOpt));
}

void TestSettingsFiles::cleanup()
{
    if (main::hasInstance())
        main::destroyInstance();
    if (opt* dialog = opt::existing())
        delete dialog;
    flushDeletions();
}

void TestSettingsFiles::cleanupTestCase()
{
    m_driver.reset();
}

void TestSettingsFiles::damagedFiles_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("mainDamaged");
    QTest::addColumn<bool>("optDamaged");
    for (const char* damage : {"random bytes", "truncated", "empty", "10 MB", "padded record"}) {
        QTest::addRow("main.ini %s", damage) << damage << true << false;
        QTest::addRow("opt.ini %s", damage) << damage << false << true;
        QTest::addRow("both %s", damage) << damage << true << true;
    }
}

void TestSettingsFiles::damagedFiles()
{
    QFETCH(QString, damage);
    QFETCH(bool, mainDamaged);
    QFETCH(bool, optDamaged);

    auto damaged = [&](const QByteArray& good, quint32 seed) {
        if (damage == "random bytes")
            return randomBytes(4096 + seed, seed);
        if (damage == "truncated")
            return good.left(good.size() / 2 + 3);
        if (damage == "empty")
            return QByteArray();
        if (damage == "padded record") {
            // The good record with one more option that takes it to ten megabytes.
            QByteArray record = decryptedRecord(good);
            record.insert(record.size() - 1, "pad:str;;" + QByteArray(10 * 1024 * 1024, 'A') + '#');
            return encryptedRecord(record);
        }
        return randomBytes(10 * 1024 * 1024, seed);
    };
    if (mainDamaged)
        QVERIFY(writeFileBytes(m_resources.filePath("main.ini"), damaged(m_savedMain, 1)));
    if (optDamaged)
        QVERIFY(writeFileBytes(m_resources.filePath("opt.ini"), damaged(m_savedOpt, 2)));

    main& window = m_driver->open(false);
    QVERIFY(!messageShown());
    const WindowState opened = stateOf(window);
    if (mainDamaged) {
        QCOMPARE(opened.position, m_defaults.position);
        QCOMPARE(opened.rad1, true);
        QCOMPARE(opened.mode, QString("mp4"));
        QCOMPARE(opened.lbenc, m_defaults.lbenc);
        QCOMPARE(opened.lchem, m_defaults.lchem);
        QVERIFY(opened == m_defaults);
    } else {
        QVERIFY(opened == m_saved);
    }
    QCOMPARE(window.level, optDamaged ? 0 : 3);

    // The dialog, opened as the user does.
    if (!window.Rad2()->isChecked())
        clickIndicator(window.Rad2());
    QTest::mouseClick(window.btnopt(), Qt::LeftButton);
    opt* dialog = opt::existing();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->rad1()->isChecked(), optDamaged);
    QCOMPARE(dialog->rad3()->isChecked(), !optDamaged);
    QVERIFY(!dialog->rad2()->isChecked());
    QCOMPARE(window.level, optDamaged ? 0 : 3);
    QVERIFY(!messageShown());

    // Closed for real (the dialog closes with it): both files are good records again.
    closeWindow();
    const QByteArray mainRecord = decryptedRecord(fileBytes(m_resources.filePath("main.ini")));
    const QByteArray optRecord = decryptedRecord(fileBytes(m_resources.filePath("opt.ini")));
    QVERIFY2(mainRecord.startsWith("main-->Rad1:0#") && mainRecord.contains("|top:int;;") &&
                 mainRecord.endsWith("#\n"),
             mainRecord.left(80).constData());
    QCOMPARE(optRecord, optDamaged ? QByteArray("opt-->rad1:1#rad2:0#rad3:0|\n")
                                   : QByteArray("opt-->rad1:0#rad2:0#rad3:1|\n"));
    QVERIFY(childProcesses().isEmpty());
}

void TestSettingsFiles::filesOfAnEarlierBuild_data()
{
    QTest::addColumn<QString>("written");  // the language of the session that wrote the files
    QTest::addColumn<QString>("language"); // the language of this session
    for (const char* written : {"fr", "en"})
        for (const char* language : {"fr", "en"})
            QTest::addRow("written in %s, read in %s", written, language) << written << language;
}

void TestSettingsFiles::filesOfAnEarlierBuild()
{
    QFETCH(QString, written);
    QFETCH(QString, language);
    const QDir golden(QStringLiteral(TQ_GOLDEN_SETTINGS));
    for (const char* name : {"main.ini", "opt.ini"}) {
        const QByteArray bytes = fileBytes(golden.filePath(written + '/' + name));
        QVERIFY2(!bytes.isEmpty(), name);
        QVERIFY(writeFileBytes(m_resources.filePath(name), bytes));
    }
    // The destination the files name. A saved destination that is no folder is dropped, so
    // it must exist; it is left in place for the next run.
    const QString destination = QStringLiteral("/tmp/Vid\u00e9os \u00e0 convertir");
    QVERIFY2(QDir().mkpath(destination), qPrintable(destination));

    const bool french = language == "fr";
    main& window = m_driver->open(french);
    QCOMPARE(window.geometry().topLeft(), QPoint(301, 202));
    QVERIFY(window.Rad2()->isChecked() && !window.Rad1()->isChecked() &&
            !window.Rad3()->isChecked());
    QCOMPARE(window.mode, QString("apple"));
    QCOMPARE(window.level, 3);
    QVERIFY(window.newdest);
    QCOMPARE(window.tmpdoss, destination);
    // The format label speaks this session's language, whichever wrote the file.
    QCOMPARE(window.lbenc()->text(),
             french ? QString("Format d'encodage :") : QString("Encoding format :"));
    QTest::mouseClick(window.btnopt(), Qt::LeftButton);
    opt* dialog = opt::existing();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->rad3()->isChecked() && !dialog->rad1()->isChecked() &&
            !dialog->rad2()->isChecked());
    QTest::mouseClick(dialog->BevelButton1(), Qt::LeftButton);
    flushDeletions();
    QVERIFY(!messageShown());

    // Saved again, the same session gives the files this session's language writes.
    closeWindow();
    for (const char* name : {"main.ini", "opt.ini"}) {
        QCOMPARE(fileBytes(m_resources.filePath(name)),
                 fileBytes(golden.filePath(language + '/' + name)));
    }
}

QTEST_MAIN(TestSettingsFiles)
#include "TestSettingsFiles.moc"
