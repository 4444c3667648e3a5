// The batch log on real files in a temporary state folder: where it goes, what it holds while
// the batch still runs, who may read it, how many stay, and a folder that takes no log.

#include "conversion/BatchLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file's mode bits, or -1.
int Mode(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList Logs(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

} // namespace

class TestBatchLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_state;
    QString m_logs;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // With no mask, modes that were not chosen show as 0666 and 0777.
        ::umask(0);
    }

    void init()
    {
        m_state = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                 QString::fromLatin1(QTest::currentDataTag()).remove(' '));
        m_logs = m_state + QStringLiteral("/trevalo-quelvane/logs");
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state));
    }

    void logHoldsTheTextAsItComes()
    {
        tq::BatchLog log;
        QVERIFY(log.start());
        QCOMPARE(QFileInfo(log.path()).path(), m_logs);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log$)"))
                     .match(QFileInfo(log.path()).fileName())
                     .hasMatch(),
                 qPrintable(log.path()));

        // Read back while the log is still open: nothing waits in a buffer for the end.
        const QStringList pieces = {
            QStringLiteral("Input #0, mov, from '/home/zoé/clip.mov':\n"),
            QStringLiteral("frame=    1 time=00:00:00.04\rframe=   25 time=00:00:01.00\r"),
            QString::fromUtf8("\xf0\x9f\x98\x80 \xe2\x80\xa8"),
            QStringLiteral("[Completed]"),
        };
        QByteArray written;
        for (const QString& piece : pieces) {
            log.append(piece);
            written += piece.toUtf8();
            QCOMPARE(Read(log.path()), written);
        }
        log.appendKept(QStringLiteral("\n[Failed] b.avi: Invalid data found\n"));
        written += "\n[Failed] b.avi: Invalid data found\n";
        QCOMPARE(Read(log.path()), written);

        // The user's alone, and so are the folders the log made.
        QCOMPARE(Mode(log.path()), 0600);
        QCOMPARE(Mode(m_logs), 0700);
        QCOMPARE(Mode(m_state + QStringLiteral("/trevalo-quelvane")), 0700);
        QCOMPARE(Mode(m_state), 0700);

        log.finish();
        QVERIFY(!log.isOn());
        log.append(QStringLiteral("after the end"));
        QCOMPARE(Read(QDir(m_logs).filePath(Logs(m_logs).value(0))), written);
    }

    void folderFollowsTheEnvironment_data()
    {
        QTest::addColumn<QString>("stateHome"); // relative to the test's folder; "-": unset
        QTest::addColumn<QString>("logs");

        QTest::newRow("state home set") << "state"
                                        << "state/trevalo-quelvane/logs";
        QTest::newRow("state home unset") << "-"
                                          << "home/.local/state/trevalo-quelvane/logs";
        QTest::newRow("state home relative, so not used")
            << "relative"
            << "home/.local/state/trevalo-quelvane/logs";
    }

    void folderFollowsTheEnvironment()
    {
#ifdef Q_OS_MACOS
        QSKIP("macOS keeps logs in ~/Library/Logs");
#endif
        QFETCH(QString, stateHome);
        QFETCH(QString, logs);
        const QByteArray home = qgetenv("HOME");
        QDir().mkpath(m_state + QStringLiteral("/home"));
        qputenv("HOME", QFile::encodeName(m_state + QStringLiteral("/home")));
        if (stateHome == QLatin1String("-"))
            qunsetenv("XDG_STATE_HOME");
        else if (stateHome == QLatin1String("relative"))
            qputenv("XDG_STATE_HOME", "relative/state");
        else
            qputenv("XDG_STATE_HOME", QFile::encodeName(m_state + '/' + stateHome));

        const auto restore = qScopeGuard([&] { qputenv("HOME", home); });

        tq::BatchLog log;
        QVERIFY(log.start());
        QCOMPARE(QFileInfo(log.path()).path(), m_state + '/' + logs);
        QCOMPARE(tq::BatchLog::Folder(), m_state + '/' + logs);
        QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
    }

    void tenNewestLogsStay()
    {
        // Logs of earlier days, and files of the user's own that look like none.
        QVERIFY(QDir().mkpath(m_logs));
        QCOMPARE(::chmod(QFile::encodeName(m_logs).constData(), 0755), 0); // made private again
        const QStringList others = {QStringLiteral("notes.txt"),
                                    QStringLiteral("2001-01-01_00-00-00.log.bak"),
                                    QStringLiteral("kept.log")};
        for (const QString& name : QStringList{QStringLiteral("2001-01-01_00-00-00.log"),
                                               QStringLiteral("2001-01-01_00-00-00_2.log")} +
                                       others) {
            QFile file(QDir(m_logs).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        // Eleven batches, most within one second: _2 ... _11 after the first name, and _10
        // is newer than _9.
        tq::BatchLog log;
        QStringList paths;
        for (int batch = 1; batch <= 11; ++batch) {
            QVERIFY(log.start());
            QVERIFY2(!paths.contains(log.path()), qPrintable(log.path()));
            paths.append(log.path());
            log.append(QStringLiteral("batch %1\n").arg(batch));
        }
        log.finish();
        QCOMPARE(Mode(m_logs), 0700);

        QStringList kept;
        for (const QString& name : Logs(m_logs))
            if (name != QLatin1String("kept.log"))
                kept.append(QDir(m_logs).filePath(name));
        std::sort(kept.begin(), kept.end());
        QStringList newest = paths.mid(1);
        std::sort(newest.begin(), newest.end());
        QCOMPARE(kept, newest);
        for (int batch = 2; batch <= 11; ++batch)
            QCOMPARE(Read(paths[batch - 1]), QStringLiteral("batch %1\n").arg(batch).toUtf8());
        for (const QString& name : others)
            QVERIFY2(QFileInfo::exists(QDir(m_logs).filePath(name)), qPrintable(name));
    }

    void folderThatTakesNoLog_data()
    {
        // Relative to the state folder ("." itself): where it is blocked, and how.
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<bool>("readOnly"); // a folder without write permission, else a file

        QTest::newRow("state folder is a file") << "." << false;
        QTest::newRow("log folder is a file") << "trevalo-quelvane/logs" << false;
        QTest::newRow("state folder read-only") << "." << true;
        // The log folder is the program's own, yet it stays read-only: what the user may do
        // in it stays as the user set it.
        QTest::newRow("log folder read-only") << "trevalo-quelvane/logs" << true;
    }

    void folderThatTakesNoLog()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, readOnly);
        if (readOnly && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder (run as another user to see it)");
        const QString path = QDir::cleanPath(m_state + '/' + blocked);
        if (readOnly) {
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0500), 0);
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        tq::BatchLog log;
        QVERIFY(!log.start());
        QVERIFY(!log.isOn());
        QVERIFY(log.path().isEmpty());
        log.append(QStringLiteral("text"));
        log.appendKept(QStringLiteral("outcome\n"));
        log.finish();

        // Off for that batch only: the next batch, with the folder usable again, has its log.
        if (readOnly) {
            QCOMPARE(Mode(path), 0500);
            QVERIFY(Logs(m_logs).isEmpty());
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0700), 0);
        } else {
            QVERIFY(QFile::remove(path));
        }
        QVERIFY(log.start());
        log.append(QStringLiteral("text"));
        QCOMPARE(Read(log.path()), QByteArray("text"));
    }

    void encoderTextStopsAtTheBound()
    {
        tq::BatchLog log;
        QVERIFY(log.start());
        const QString mebibyte(1 << 20, QLatin1Char('x'));
        for (qint64 n = 0; n <= tq::BatchLog::MaxBytes >> 20; ++n)
            log.append(mebibyte);
        log.append(QStringLiteral("more encoder text"));
        log.appendKept(QStringLiteral("[Failed] b.avi: Invalid data found\n"));

        const QByteArray text = Read(log.path());
        const qsizetype lastLine = text.lastIndexOf("\n[Log full:");
        QCOMPARE(lastLine, tq::BatchLog::MaxBytes);
        QVERIFY(text.endsWith("\n[Failed] b.avi: Invalid data found\n"));
        QCOMPARE(text.count("[Log full:"), 1);
        QVERIFY(!text.contains("more encoder text"));
    }
};

QTEST_GUILESS_MAIN(TestBatchLog)
#include "TestBatchLog.moc"
