// Files given to the program from outside its window, as a file manager or a terminal gives
// them: the built program started for real on an X display under a window manager, with clips
// made by the real encoder on its command line; a later start handing its files to the running
// window, or bringing it to the front; two starts at the same moment; and the socket that
// carries the files, which must be the user's alone. The program runs from a copy of the
// application folder, so its settings stay in the test's folder.

#include "TestMedia.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace tq::test;

namespace {

const QString WindowTitle = QStringLiteral("^-= Trevalo Quelvane =-$");

QString xdotool(const QStringList& arguments)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(10000)) {
        run.kill();
        run.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

bool isH264(const QString& path)
{
    return QFileInfo::exists(path) && probeMedia(path).videoCodec == QLatin1String("h264");
}

} // namespace

class TestOpenFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_installed; // the copied application folder
    QString m_executable;
    QScopedPointer<QTemporaryDir> m_dir; // each test's clips, runtime and home folders
    QList<QProcess*> m_started;

    QString runtimeFolder() const { return m_dir->filePath(QStringLiteral("runtime")); }
    QString socketFolder() const { return runtimeFolder() + QStringLiteral("/trevalo-quelvane"); }

    // The program started as a user starts it: a session's display, runtime folder and home.
    QProcess* start(const QStringList& arguments, const QString& workingFolder = QString())
    {
        auto* program = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        environment.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program->setProcessEnvironment(environment);
        program->setWorkingDirectory(workingFolder.isEmpty() ? m_dir->path() : workingFolder);
        program->setProgram(m_executable);
        program->setArguments(arguments);
        program->start();
        m_started << program;
        return program;
    }

    // The processes that run the copied program now.
    int runningCopies() const
    {
        int count = 0;
        const QString executable = QFileInfo(m_executable).canonicalFilePath();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isProcess = false;
            entry.toInt(&isProcess);
            if (isProcess &&
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == executable)
                ++count;
        }
        return count;
    }

    // The window of a started program, once it shows (empty when it does not in 30 s).
    static QString windowOf(const QProcess* program)
    {
        QString window;
        const bool shown = QTest::qWaitFor(
            [&] {
                window = xdotool({"search", "--onlyvisible", "--pid",
                                  QString::number(program->processId()), "--name", WindowTitle})
                             .section(QLatin1Char('\n'), 0, 0);
                return !window.isEmpty();
            },
            30000);
        return shown ? window : QString();
    }

    static bool endedWith(QProcess* program, int status, int timeoutMs)
    {
        return (program->state() == QProcess::NotRunning || program->waitForFinished(timeoutMs)) &&
               program->exitStatus() == QProcess::NormalExit && program->exitCode() == status;
    }

    // Asks the program to end as a session does (SIGTERM); true when it ended with status 0.
    static bool closed(QProcess* program)
    {
        ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
        return endedWith(program, 0, 20000);
    }

    // Waits until every output is there (each is published whole, once its run has
    // succeeded).
    static bool converted(const QStringList& outputs, int timeoutMs = 90000)
    {
        return QTest::qWaitFor(
            [&] {
                return std::all_of(outputs.cbegin(), outputs.cend(),
                                   [](const QString& path) { return QFileInfo::exists(path); });
            },
            timeoutMs);
    }

    QString clip(const QString& name, double seconds = 1)
    {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        return makeClip(QFileInfo(path).path(), QFileInfo(path).fileName(), seconds, 160, 120,
                        true);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        if (QStandardPaths::findExecutable(ffmpegProgram()).isEmpty())
            QSKIP("ffmpeg is not installed");
        QVERIFY(m_installed.isValid());
        // The application folder with its encoder links, as the build made it.
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {"-a", TQ_APP_FOLDER, m_installed.path()}),
                 0);
        m_executable = m_installed.filePath(
            QStringLiteral("TrevaloQuelvane.app/Contents/MacOS/TrevaloQuelvane"));
        QVERIFY(QFileInfo(m_executable).isExecutable());
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(runtimeFolder()));
        QVERIFY(QFile::setPermissions(runtimeFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("home"))));
        // Each test starts in MP4, whatever the one before chose.
        const QString resources = QFileInfo(m_executable).path() + QStringLiteral("/../Resources");
        QFile::remove(resources + QStringLiteral("/main.ini"));
        QFile::remove(resources + QStringLiteral("/opt.ini"));
    }

    void cleanup()
    {
        for (QProcess* program : std::as_const(m_started)) {
            if (program->state() != QProcess::NotRunning && !closed(program)) {
                program->kill();
                program->waitForFinished();
            }
        }
        qDeleteAll(m_started);
        m_started.clear();
        QTRY_COMPARE(runningCopies(), 0);
        m_dir.reset();
    }

    // Files and folders on the command line are converted as a drop of them: a name relative
    // to where the program was started, a folder (its clips), and after "--" a name that
    // begins with "-".
    void commandLineFilesAreConverted()
    {
        const QString relative = clip(QStringLiteral("clips/one.mp4"));
        const QString inFolder = clip(QStringLiteral("a folder/two.avi"));
        const QString dashed = clip(QStringLiteral("clips/-dash.mkv"));
        QVERIFY(!relative.isEmpty() && !inFolder.isEmpty() && !dashed.isEmpty());

        QProcess* program = start({"./one.mp4", m_dir->filePath("a folder"), "--", "-dash.mkv"},
                                  m_dir->filePath(QStringLiteral("clips")));
        const QStringList outputs{m_dir->filePath("clips/one_[MP4].mov"),
                                  m_dir->filePath("a folder/two_[MP4].mov"),
                                  m_dir->filePath("clips/-dash_[MP4].mov")};
        QVERIFY2(converted(outputs), qPrintable(program->readAllStandardError()));
        for (const QString& output : outputs)
            QVERIFY2(isH264(output), qPrintable(output));
        QVERIFY(closed(program));
    }

    void unknownOptionIsRefused()
    {
        QProcess* program = start({"--frobnicate", "clip.mp4"});
        QVERIFY(endedWith(program, 2, 20000));
        QVERIFY(program->readAllStandardError().contains("unknown option --frobnicate"));
    }

    // A start while the program runs hands its files (relative to its own folder) to the running
    // window and ends at once with status 0, and so does a third start right after it. One
    // process is left, and every file is converted.
    void secondStartHandsItsFilesOver()
    {
        const QString first = clip(QStringLiteral("elsewhere/first.mp4"), 5);
        const QString second = clip(QStringLiteral("elsewhere/second.mov"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QProcess* running = start({});
        QVERIFY(!windowOf(running).isEmpty());

        // The socket is the user's alone: a socket in a folder of mode 0700.
        struct stat folder
        {
        };
        QCOMPARE(::lstat(QFile::encodeName(socketFolder()).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 07777, 0700u);
        QCOMPARE(folder.st_uid, ::geteuid());
        const QStringList sockets =
            QDir(socketFolder()).entryList({QStringLiteral("window*")}, QDir::System);
        QCOMPARE(sockets.size(), 1);

        QElapsedTimer took;
        took.start();
        QProcess* handing = start({"first.mp4"}, m_dir->filePath(QStringLiteral("elsewhere")));
        QVERIFY2(endedWith(handing, 0, 15000), qPrintable(handing->readAllStandardError()));
        qInfo("the second start ended after %lld ms", took.elapsed());

        // At once, while the first file converts.
        QProcess* joining = start({second});
        QVERIFY(endedWith(joining, 0, 15000));
        QCOMPARE(runningCopies(), 1);
        QVERIFY(converted({m_dir->filePath("elsewhere/first_[MP4].mov"),
                           m_dir->filePath("elsewhere/second_[MP4].mov")}));
        QVERIFY(isH264(m_dir->filePath("elsewhere/first_[MP4].mov")));
        QVERIFY(isH264(m_dir->filePath("elsewhere/second_[MP4].mov")));
        QCOMPARE(runningCopies(), 1);
        QVERIFY(closed(running));
    }

    // A start without files brings the running window back from the task bar, to the front,
    // and ends with status 0.
    void secondStartWithoutFilesShowsTheWindow()
    {
        QProcess* running = start({});
        const QString window = windowOf(running);
        QVERIFY(!window.isEmpty());
        xdotool({"windowminimize", "--sync", window});
        QTRY_VERIFY(xdotool({"search", "--onlyvisible", "--pid",
                             QString::number(running->processId()), "--name", WindowTitle})
                        .isEmpty());

        QProcess* again = start({});
        QVERIFY(endedWith(again, 0, 15000));
        QCOMPARE(windowOf(running), window);
        QTRY_COMPARE(xdotool({"getactivewindow"}), window);
        QCOMPARE(runningCopies(), 1);
        QVERIFY(closed(running));
    }

    // Two starts at the same moment, with no window yet: one window takes both files.
    void twoStartsAtOnceShareOneWindow()
    {
        const QString one = clip(QStringLiteral("one.mp4"));
        const QString two = clip(QStringLiteral("two.mp4"));
        QVERIFY(!one.isEmpty() && !two.isEmpty());
        QProcess* a = start({one});
        QProcess* b = start({two});
        QVERIFY(converted({m_dir->filePath("one_[MP4].mov"), m_dir->filePath("two_[MP4].mov")}));
        QTRY_COMPARE(runningCopies(), 1);
        // The one that handed its file over has ended with status 0.
        QProcess* ended = a->state() == QProcess::NotRunning ? a : b;
        QVERIFY(endedWith(ended, 0, 0));
        QVERIFY(closed(ended == a ? b : a));
    }

    // A folder in the socket's place that is not the user's is not used: the program runs on
    // its own and says so; it converts its files all the same.
    void foreignFolderIsNotUsed()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give the folder to another user");
        QVERIFY(QDir().mkpath(socketFolder()));
        QCOMPARE(::chown(QFile::encodeName(socketFolder()).constData(), 65534, 65534), 0);
        const QString source = clip(QStringLiteral("alone.mp4"));
        QVERIFY(!source.isEmpty());

        QProcess* program = start({source});
        QVERIFY(converted({m_dir->filePath("alone_[MP4].mov")}));
        QVERIFY(QDir(socketFolder())
                    .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
        QVERIFY(closed(program));
        const QByteArray said = program->readAllStandardError();
        QVERIFY2(said.contains("belongs to another user"), said.constData());
    }
};

QTEST_MAIN(TestOpenFiles)
#include "TestOpenFiles.moc"
