// The quit signals as the program's own handlers see them: a signal raised on another thread
// reaches the close request on the GUI thread, in the event loop, once; the signals that
// follow while the close goes on are read and left aside; the code the signal interrupted
// finds errno as it left it. The road through the real program (kill, a process group, a
// dialog open) is taken by tests/acceptance/signals.sh.

#include "app/QuitSignals.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <thread>

using namespace tq;

class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstSignalClosesOnTheGuiThread_data();
    void firstSignalClosesOnTheGuiThread();

private:
    QList<int> m_taken;
};

void TestQuitSignals::initTestCase()
{
    // The test's own start must not have ignored any of them (a background job may).
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action = {};
        ::sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN)
            ::signal(signal, SIG_DFL);
    }
    m_taken = InstallQuitSignals(this, [](int) {});
    QCOMPARE(m_taken, (QList<int>{SIGTERM, SIGINT, SIGHUP}));
}

void TestQuitSignals::firstSignalClosesOnTheGuiThread_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("SIGTERM, then SIGINT") << int(SIGTERM) << int(SIGINT);
    QTest::newRow("SIGINT, then SIGHUP") << int(SIGINT) << int(SIGHUP);
    QTest::newRow("SIGHUP, then SIGTERM") << int(SIGHUP) << int(SIGTERM);
}

void TestQuitSignals::firstSignalClosesOnTheGuiThread()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QList<int> received;
    QList<QThread*> threads;
    QCOMPARE(InstallQuitSignals(this,
                                [&](int signal) {
                                    received.append(signal);
                                    threads.append(QThread::currentThread());
                                }),
             m_taken);

    // Raised on a thread of its own, which the signal is delivered to; errno set there just
    // before must be there just after.
    int errnoAfter = 0;
    std::thread([&] {
        errno = EDOM;
        ::raise(first);
        errnoAfter = errno;
    }).join();
    QCOMPARE(errnoAfter, EDOM);
    QVERIFY2(received.isEmpty(), "the close ran inside the signal handler");
    QTRY_COMPARE(received, QList<int>{first});
    QCOMPARE(threads, QList<QThread*>{QThread::currentThread()});

    // More signals while the close goes on: no second close, and the program is still here.
    ::raise(second);
    ::raise(first);
    QTest::qWait(200);
    QCOMPARE(received, QList<int>{first});
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "TestQuitSignals.moc"
