// Where a window's settings file lives: in the Resources folder of the application folder as
// the build makes it, and in each user's configuration folder when the Resources folder is
// an installed one (marked by the install). Run as an unprivileged user when the tests run as
// root, so that the installed folder is read-only as it is for a user.
#include "settings/SettingsLocation.h"
#include "SettingsTestSupport.h"
#include "TempResources.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tq;
using namespace tq::test;

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempResources> resources;
    QTemporaryDir homes;
    QByteArray savedConfigHome;

    // Acts as the user whose configuration folder is homes/<user>.
    void beUser(const QString& user)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(homes.filePath(user)));
    }
    QString userFile(const QString& user) const
    {
        return homes.filePath(user + "/trevalo-quelvane/prefs.ini");
    }
    static void save(bool sound, const QString& name)
    {
        prefs window;
        window.ckSound->setChecked(sound);
        window.txtName->setText(name);
        INIclass store;
        store.INIWrite(&window, {});
    }
    // The name field as the store restores it; empty when nothing was read.
    static QString restoredName()
    {
        prefs window;
        INIclass store;
        return store.INIRead(&window, {}) ? window.txtName->text() : QString();
    }
    void install()
    {
        QVERIFY(writeFileBytes(resources->filePath(PerUserSettingsMarker), "installed\n"));
    }
    void makeReadOnly(const QString& path)
    {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                QFile::ExeOther));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(homes.isValid());
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    }
    void init()
    {
        resources = std::make_unique<TempResources>();
        QVERIFY(resources->isValid());
    }
    void cleanup()
    {
        QFile::setPermissions(resources->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        resources.reset();
        QDir(homes.path()).removeRecursively();
        QDir().mkpath(homes.path());
    }
    void cleanupTestCase() { qputenv("XDG_CONFIG_HOME", savedConfigHome); }

    void buildFolderKeepsSettingsInResources()
    {
        beUser("ann");
        // A file in the user's folder is not the build folder's business.
        QVERIFY(writeFileBytes(userFile("ann"), "prefs-->ckSound:1#txtName:Tm8=|\n"));
        const auto userBefore = snapshotTree(homes.path());

        save(true, "Ann");
        QVERIFY(QFileInfo(resources->filePath("prefs.ini")).isFile());
        QCOMPARE(restoredName(), QStringLiteral("Ann"));
        QCOMPARE(SettingsFileToWrite("prefs"), resources->filePath("prefs.ini"));
        QCOMPARE(treeChanges(userBefore, snapshotTree(homes.path()), {}), QStringList());
    }

    // Two users of one installed copy, whose Resources folder an administrator gave a
    // default: each reads that default until they save, then their own, never the other's,
    // and nobody writes into the installation.
    void installedCopyKeepsEachUsersOwn()
    {
        beUser("admin");
        save(false, "Site");
        QVERIFY(QFileInfo(resources->filePath("prefs.ini")).isFile());
        install();
        makeReadOnly(resources->path());
        const auto installed = snapshotTree(resources->path());

        beUser("ann");
        QCOMPARE(restoredName(), QStringLiteral("Site"));
        save(true, "Ann");
        QVERIFY2(QFileInfo(userFile("ann")).isFile(), qPrintable(userFile("ann")));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY2(!(QFileInfo(QFileInfo(userFile("ann")).path()).permissions() & others),
                 "the user's settings folder is open to others");
        QCOMPARE(restoredName(), QStringLiteral("Ann"));

        beUser("bob");
        QCOMPARE(restoredName(), QStringLiteral("Site"));
        save(false, "Bob");
        QCOMPARE(restoredName(), QStringLiteral("Bob"));

        beUser("ann");
        QCOMPARE(restoredName(), QStringLiteral("Ann"));
        QCOMPARE(treeChanges(installed, snapshotTree(resources->path()), {}), QStringList());
    }

    // Settings files are the user's alone, whatever their folder lets others do and whatever
    // mode the file had before.
    void settingsFilesAreTheUsersAlone_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("previousMode"); // of the file before the save; -1: no file
        QTest::newRow("Resources folder, new file") << false << -1;
        QTest::newRow("Resources folder, file of mode 644") << false << 0644;
        QTest::newRow("user's folder of mode 755, new file") << true << -1;
        QTest::newRow("user's folder of mode 755, file of mode 666") << true << 0666;
    }
    void settingsFilesAreTheUsersAlone()
    {
#ifdef Q_OS_UNIX
        QFETCH(bool, installed);
        QFETCH(int, previousMode);
        beUser("ann");
        const QString folder = installed ? QFileInfo(userFile("ann")).path() : resources->path();
        if (installed)
            install();
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const QString file = QDir(folder).filePath("prefs.ini");
        if (previousMode >= 0) {
            QVERIFY(writeFileBytes(file, "prefs-->ckSound:0#txtName:|\n"));
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(previousMode)), 0);
        }
        const mode_t savedMask = ::umask(022);
        save(true, "Ann");
        ::umask(savedMask);

        struct stat status = {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
        QCOMPARE(QString::number(status.st_mode & 07777, 8), QStringLiteral("600"));
        QCOMPARE(restoredName(), QStringLiteral("Ann"));
#else
        QSKIP("file modes are Unix's");
#endif
    }

    // A user whose configuration folder cannot be made (its parent is a file) saves nothing,
    // anywhere, and still reads the installation's default.
    void unusableUserFolderSavesNothing()
    {
        save(false, "Site");
        install();
        QVERIFY(writeFileBytes(homes.filePath("plain file"), "x"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(homes.filePath("plain file/config")));
        const auto installed = snapshotTree(resources->path());
        const auto home = snapshotTree(homes.path());

        QCOMPARE(SettingsFileToWrite("prefs"), QString());
        save(true, "Ann");
        QCOMPARE(restoredName(), QStringLiteral("Site"));
        QCOMPARE(treeChanges(installed, snapshotTree(resources->path()), {}), QStringList());
        QCOMPARE(treeChanges(home, snapshotTree(homes.path()), {}), QStringList());
    }
};

QTEST_MAIN(TestSettingsLocation)
#include "TestSettingsLocation.moc"
