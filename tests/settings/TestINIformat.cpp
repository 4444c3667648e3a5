// A window's settings record: its exact bytes, typed options read back, and the read and
// write rules.
#include "SettingsTestSupport.h"
#include "TempResources.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tq;

namespace {

// A record of the window prefs with its check box on and one option, padded out to size
// bytes by a string option of "A"s.
QByteArray paddedRecord(qsizetype size)
{
    const QByteArray head = "prefs-->ckSound:1|w:int;;1#p:str;;";
    const QByteArray tail = "#\n";
    return head + QByteArray(size - head.size() - tail.size(), 'A') + tail;
}

#ifdef Q_OS_UNIX
// The most memory this process has held so far, in KiB, from /proc (Linux); -1 if unknown.
qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct stat linkStatus(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        status.st_mode = 0;
    return status;
}
#endif

} // namespace

class TestINIformat : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempResources> resources;
    QString iniPath(const QString& name) const { return resources->filePath(name + ".ini"); }

private slots:
    void init()
    {
        resources = std::make_unique<test::TempResources>();
        QVERIFY(resources->isValid());
    }
    void cleanup() { resources.reset(); }

    void workedExampleGivesExactBytesAndReadsBack()
    {
        prefs saved;
        saved.ckSound->setChecked(true);
        saved.txtName->setText(QStringLiteral("Ann"));
        INIclass out;
        out.INIoptionOut(QStringLiteral("width"), 640);
        out.INIoptionOut(QStringLiteral("shown"), true);
        out.INIoptionOut(QStringLiteral("title"), QStringLiteral("Hi"));
        out.INIoptionOut(QStringLiteral("tint"), Color(255, 128, 0));
        out.INIWrite(&saved, {});

        const QByteArray options =
            "width:int;;640#shown:bool;;1#title:str;;SGk=#tint:color;;255,128,0#\n";
        QCOMPARE(readBytes(iniPath("prefs")), "prefs-->ckSound:1#txtName:QW5u|" + options);

        prefs restored;
        INIclass in;
        QVERIFY(in.INIRead(&restored, {}));
        QVERIFY(restored.ckSound->isChecked());
        QCOMPARE(restored.txtName->text(), QStringLiteral("Ann"));
        QCOMPARE(in.INIOption, QString::fromLatin1(options));
        QCOMPARE(in.INIoptionIN(in.INIOption, "width"), Variant(640.0));
        QCOMPARE(in.INIoptionIN(in.INIOption, "shown"), Variant(true));
        QCOMPARE(in.INIoptionIN(in.INIOption, "title"), Variant("Hi"));
        QCOMPARE(in.INIoptionIN(in.INIOption, "tint"), Variant(Color(255, 128, 0)));
    }

    void typedOptionRoundTrip_data()
    {
        QTest::addColumn<Variant>("written");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<Variant>("readBack");

        QTest::newRow("int") << Variant(640) << QByteArray("opt:int;;640#") << Variant(640.0);
        QTest::newRow("negative int")
            << Variant(-120) << QByteArray("opt:int;;-120#") << Variant(-120.0);
        QTest::newRow("lowest int")
            << Variant(std::numeric_limits<qint32>::min()) << QByteArray("opt:int;;-2147483648#")
            << Variant(-2147483648.0);
        QTest::newRow("single") << Variant(0.1f) << QByteArray("opt:single;;0.1#") << Variant(0.1);
        QTest::newRow("double") << Variant(-3.141592653589793)
                                << QByteArray("opt:double;;-3.141592653589793#")
                                << Variant(-3.141592653589793);
        QTest::newRow("large double")
            << Variant(6.02214076e23) << QByteArray("opt:double;;6.02214076e+23#")
            << Variant(6.02214076e23);
        QTest::newRow("infinity") << Variant(-std::numeric_limits<double>::infinity())
                                  << QByteArray("opt:double;;-inf#")
                                  << Variant(-std::numeric_limits<double>::infinity());
        QTest::newRow("true") << Variant(true) << QByteArray("opt:bool;;1#") << Variant(true);
        QTest::newRow("false") << Variant(false) << QByteArray("opt:bool;;0#") << Variant(false);
        QTest::newRow("separators")
            << Variant("a#b|c:d-->e;;f\r\ng") << QByteArray("opt:str;;YSNifGM6ZC0tPmU7O2YNCmc=#")
            << Variant("a#b|c:d-->e;;f\r\ng");
        QTest::newRow("non-ASCII")
            << Variant(QStringLiteral("Déjà vu ✓")) << QByteArray("opt:str;;RMOpasOgIHZ1IOKckw==#")
            << Variant(QStringLiteral("Déjà vu ✓"));
        QTest::newRow("empty string")
            << Variant(QString()) << QByteArray("opt:str;;#") << Variant(QString());
        QTest::newRow("colour") << Variant(Color(57, 139, 31))
                                << QByteArray("opt:color;;57,139,31#") << Variant(Color(0x398B1F));
        QTest::newRow("empty value") << Variant() << QByteArray("opt:#") << Variant();
        QTest::newRow("unsupported kind")
            << Variant(qint64(1) << 40) << QByteArray("opt:#") << Variant();
    }
    void typedOptionRoundTrip()
    {
        QFETCH(Variant, written);
        QFETCH(QByteArray, entry);
        QFETCH(Variant, readBack);

        prefs window;
        INIclass out;
        out.INIoptionOut(QStringLiteral("opt"), written);
        out.INIWrite(&window, {});
        QCOMPARE(readBytes(iniPath("prefs")), "prefs-->ckSound:0#txtName:|" + entry + "\n");

        INIclass in;
        QVERIFY(in.INIRead(&window, {}));
        const Variant value = in.INIoptionIN(in.INIOption, QStringLiteral("opt"));
        QCOMPARE(value, readBack);
        QCOMPARE(value.kind(), readBack.kind());
    }

    void singleReadsBackAsTheSameSingle()
    {
        for (float f : {0.1f, -1.0f / 3.0f, 3.4028235e38f, 1.17549435e-38f}) {
            INIclass ini;
            ini.INIoptionOut(QStringLiteral("f"), f);
            prefs window;
            ini.INIWrite(&window, {});
            QVERIFY(ini.INIRead(&window, {}));
            QCOMPARE(float(ini.INIoptionIN(ini.INIOption, "f").toDouble()), f);
        }
    }

    void readRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("options");

        QTest::newRow("record") << QByteArray("prefs-->ckSound:1|w:int;;1#\n") << true
                                << "w:int;;1#\n";
        QTest::newRow("name in other letter case")
            << QByteArray("PREFS-->ckSound:1|w:int;;1#\n") << true << "w:int;;1#\n";
        QTest::newRow("no options keeps the line end")
            << QByteArray("prefs-->ckSound:1|\n") << true << "\n";
        QTest::newRow("no options, no line end") << QByteArray("prefs-->ckSound:1|") << true << "";
        QTest::newRow("after a second bar ignored")
            << QByteArray("prefs-->ckSound:1|w:int;;1#|x:int;;2#\n") << true << "w:int;;1#";
        QTest::newRow("after a second arrow ignored")
            << QByteArray("prefs-->ckSound:1|w:int;;1#-->ckSound:0|\n") << true << "w:int;;1#";
        QTest::newRow("another window")
            << QByteArray("main-->ckSound:1|w:int;;1#\n") << false << "";
        QTest::newRow("name with a prefix") << QByteArray("xprefs-->ckSound:1|\n") << false << "";
        QTest::newRow("empty control states") << QByteArray("prefs-->|w:int;;1#\n") << false << "";
        QTest::newRow("empty file") << QByteArray() << false << "";
        QTest::newRow("only the name") << QByteArray("prefs") << false << "";
        QTest::newRow("no bar") << QByteArray("prefs-->ckSound:1") << false << "";
        QTest::newRow("not UTF-8") << QByteArray("prefs-->ckSound:1|\xff\xfe#\n") << true
                                   << QString::fromUtf8("\xff\xfe#\n");
        // Far above any record the program writes, a file is refused whatever it holds.
        const QByteArray largest = paddedRecord(INIrecord::MaxFileSize);
        QTest::newRow("record as large as a file may be")
            << largest << true << QString::fromLatin1(largest.mid(largest.indexOf('|') + 1));
        QTest::newRow("record one byte larger")
            << paddedRecord(INIrecord::MaxFileSize + 1) << false << "";
    }
    void readRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, taken);
        QFETCH(QString, options);
        QVERIFY(test::writeFileBytes(iniPath("prefs"), file));

        prefs window;
        window.txtName->setText(QStringLiteral("kept"));
        INIclass ini;
        ini.INIOption = QStringLiteral("stale");
        QCOMPARE(ini.INIRead(&window, {}), taken);
        QCOMPARE(ini.INIOption, options);
        QCOMPARE(window.ckSound->isChecked(), taken);
        QCOMPARE(window.txtName->text(), QStringLiteral("kept"));
    }

    // A huge settings file (here 1 GiB, sparse) is refused without being read whole.
    void hugeFileIsNotReadWhole()
    {
#ifdef Q_OS_LINUX
        QFile file(iniPath("prefs"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(paddedRecord(1000)) == 1000);
        QVERIFY(file.resize(qint64(1) << 30));
        file.close();
        const qint64 before = peakKiB();
        QVERIFY(before > 0);

        prefs window;
        INIclass ini;
        QVERIFY(!ini.INIRead(&window, {}));
        QVERIFY(!window.ckSound->isChecked());
        const qint64 grown = peakKiB() - before;
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(grown)));
#else
        QSKIP("reads the peak memory from /proc");
#endif
    }

    void missingFileReadsFalseAndClearsOptions()
    {
        prefs window;
        INIclass ini;
        ini.INIOption = QStringLiteral("stale");
        QVERIFY(!ini.INIRead(&window, {}));
        QCOMPARE(ini.INIOption, QString());
        // A folder where the file should be is no file either.
        QVERIFY(QDir(resources->path()).mkdir(QStringLiteral("prefs.ini")));
        QVERIFY(!ini.INIRead(&window, {}));
    }

    void writeWithNothingToStoreEmptiesTheFile()
    {
        QVERIFY(test::writeFileBytes(iniPath("form"), "form-->ckOld:1|\n"));
        form window;
        window.add<QPushButton>(QStringLiteral("btnGo"));
        INIclass ini;
        ini.INIWrite(&window, {});
        QVERIFY(QFileInfo::exists(iniPath("form")));
        QCOMPARE(readBytes(iniPath("form")), QByteArray());
        ini.INIOption = QStringLiteral("stale");
        QVERIFY(!ini.INIRead(&window, {}));
        QCOMPARE(ini.INIOption, QString());
    }

    void optionsWithoutControlStatesAreWrittenButNotTaken()
    {
        form window;
        INIclass ini;
        ini.INIoptionOut(QStringLiteral("w"), 1);
        ini.INIWrite(&window, {});
        QCOMPARE(readBytes(iniPath("form")), QByteArray("form-->|w:int;;1#\n"));
        QVERIFY(!ini.INIRead(&window, {}));
        QCOMPARE(ini.INIOption, QString());
    }

    void writeEmptiesPendingEntries()
    {
        prefs window;
        INIclass ini;
        ini.INIoptionOut(QStringLiteral("w"), 1);
        ini.INIoptionOut(QStringLiteral("w"), 2);
        QCOMPARE(INIclassTestAccess::tempOUT(ini), QStringLiteral("w:int;;1#w:int;;2#"));
        ini.INIWrite(&window, {});
        QCOMPARE(INIclassTestAccess::tempOUT(ini), QString());
        QCOMPARE(ini.INIoutput, QByteArray());
        ini.INIWrite(&window, {});
        QCOMPARE(readBytes(iniPath("prefs")), QByteArray("prefs-->ckSound:0#txtName:|\n"));
    }

    void explicitPathKeepsTheRecordName()
    {
        const QString path = resources->filePath(QStringLiteral("elsewhere.cfg"));
        prefs window;
        window.ckSound->setChecked(true);
        INIclass ini;
        ini.INIWrite(&window, path);
        QCOMPARE(readBytes(path), QByteArray("prefs-->ckSound:1#txtName:|\n"));
        QVERIFY(!QFileInfo::exists(iniPath("prefs")));
        prefs restored;
        QVERIFY(ini.INIRead(&restored, path));
        QVERIFY(restored.ckSound->isChecked());
        QVERIFY(!ini.INIRead(&restored, {}));
    }

    // A write that cannot be completed keeps whatever stood at the target, reports
    // nothing and still drops the pending entries.
    void failedWriteKeepsPreviousFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("encryptWithoutKey");
        QTest::newRow("target is a folder") << "folder" << false;
        QTest::newRow("target under a regular file") << "plain.txt/prefs.ini" << false;
        QTest::newRow("encryption fails") << "" << true;
    }
    void failedWriteKeepsPreviousFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, encryptWithoutKey);
        QVERIFY(QDir(resources->path()).mkdir(QStringLiteral("folder")));
        QVERIFY(test::writeFileBytes(resources->filePath("folder/keep.txt"), "folder content"));
        QVERIFY(test::writeFileBytes(resources->filePath("plain.txt"), "plain content"));
        const QByteArray previous = "prefs-->ckSound:1#txtName:QW5u|w:int;;1#\n";
        QVERIFY(test::writeFileBytes(iniPath("prefs"), previous));

        prefs window;
        INIclass ini;
        ini.INIoptionOut(QStringLiteral("w"), 2);
        if (encryptWithoutKey) {
            ini.isCrypted = true;
            ini.qCK.clear();
        }
        ini.INIWrite(&window, target.isEmpty() ? QString() : resources->filePath(target));

        QCOMPARE(INIclassTestAccess::tempOUT(ini), QString());
        QCOMPARE(ini.INIoutput, QByteArray());
        QCOMPARE(readBytes(iniPath("prefs")), previous);
        QCOMPARE(readBytes(resources->filePath("folder/keep.txt")), QByteArray("folder content"));
        QCOMPARE(readBytes(resources->filePath("plain.txt")), QByteArray("plain content"));
        QCOMPARE(QDir(resources->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
    }

    // A write that stops half way (here at a file size limit, as on a full disk) must not
    // leave a cut record in place of the old one.
    void writeStoppedHalfWayKeepsPreviousFile()
    {
#ifdef Q_OS_UNIX
        const QByteArray previous = "prefs-->ckSound:1#txtName:QW5u|\n";
        QVERIFY(test::writeFileBytes(iniPath("prefs"), previous));
        prefs window;
        window.txtName->setText(QString(3000, QLatin1Char('x')));
        INIclass ini;
        ini.INIoptionOut(QStringLiteral("w"), 1);

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        limited.rlim_cur = 512;
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        ini.INIWrite(&window, {});
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(readBytes(iniPath("prefs")), previous);
        QCOMPARE(INIclassTestAccess::tempOUT(ini), QString());
        QCOMPARE(QDir(resources->path()).entryList(QDir::Files).size(), 1);
#else
        QSKIP("needs a file size limit");
#endif
    }

    // Whatever stands at the file's name, a save puts a new regular file there and writes into
    // nothing else: a link is replaced, not followed, and a named pipe (as any file that is
    // not a regular one) gets no byte.
    void saveReplacesWhatStandsAtTheName_data()
    {
        QTest::addColumn<QString>("standing");
        QTest::newRow("link to a regular file") << "link to file";
        QTest::newRow("link to a named pipe") << "link to pipe";
        QTest::newRow("link to nothing") << "dangling link";
        QTest::newRow("named pipe") << "pipe";
    }
    void saveReplacesWhatStandsAtTheName()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, standing);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.filePath("target");
        const QString pipe = standing == "pipe" ? iniPath("prefs") : target;
        const QByteArray targetBytes = "not a settings file\n";
        if (standing == "link to file")
            QVERIFY(test::writeFileBytes(target, targetBytes));
        if (standing.endsWith("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (standing != "pipe")
            QVERIFY(QFile::link(target, iniPath("prefs")));
        // A reader on the pipe, so that a write into it neither blocks nor goes unseen.
        int reader = -1;
        if (standing.endsWith("pipe")) {
            reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
        }

        prefs window;
        window.ckSound->setChecked(true);
        INIclass ini;
        ini.isCrypted = true;
        ini.INIWrite(&window, {});

        if (reader >= 0) {
            char byte = 0;
            const ssize_t got = ::read(reader, &byte, 1);
            ::close(reader);
            QVERIFY2(got <= 0, "the settings were written into the named pipe");
        }
        QVERIFY(S_ISREG(linkStatus(iniPath("prefs")).st_mode));
        if (standing == "link to file") {
            QCOMPARE(readBytes(target), targetBytes);
        } else if (standing == "link to pipe") {
            QVERIFY(S_ISFIFO(linkStatus(target).st_mode));
        } else if (standing == "dangling link") {
            QVERIFY(!QFileInfo::exists(target));
        }
        prefs restored;
        QVERIFY(ini.INIRead(&restored, {}));
        QVERIFY(restored.ckSound->isChecked());
        QCOMPARE(
            QDir(resources->path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList{"prefs.ini"});
#else
        QSKIP("links and named pipes are Unix's");
#endif
    }

    void readOnlyFolderKeepsPreviousFile()
    {
#ifdef Q_OS_UNIX
        if (geteuid() == 0)
            QSKIP("running as root, folder permissions do not stop writes");
#endif
        const QByteArray previous = "prefs-->ckSound:1#txtName:|\n";
        QVERIFY(test::writeFileBytes(iniPath("prefs"), previous));
        QFile::Permissions writable = QFile::permissions(resources->path());
        QVERIFY(QFile::setPermissions(resources->path(), QFile::ReadOwner | QFile::ExeOwner));
        prefs window;
        INIclass ini;
        ini.INIWrite(&window, {});
        QFile::setPermissions(resources->path(), writable);
        QCOMPARE(readBytes(iniPath("prefs")), previous);
    }
};

QTEST_MAIN(TestINIformat)
#include "TestINIformat.moc"
