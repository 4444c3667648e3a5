#pragma once

// The scripted stand-in encoder (fake_encoder.sh beside this file) for tests that need exact
// console bytes: markers cut between pieces, pieces without markers, "N/A" times, a given
// exit status. It never replaces the real ffmpeg runs.
//
//     FakeRun run;
//     run.pieces = {"time=00:0", "0:01.00 "};
//     const QString plan = writeFakePlan(dir.filePath("plan"), run);
//     runner.Start(fakeEncoderProgram(), {"--plan", plan});
//
// As the window's encoder (ffpath), give the plans through the environment instead:
// TQ_FAKE_PROBE_PLAN (runs of at most three arguments), TQ_FAKE_ENCODE_PLAN, or TQ_FAKE_PLAN.
//
//     QVERIFY(setWindowPlans(dir.path(), probe, encode));
//     ... the window's runs ...
//     clearWindowPlans();                      // in cleanup()

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace tq::test {

struct FakeRun
{
    QList<QByteArray> pieces; // printed one after another, pauseMs apart
    int pauseMs = 30;
    int exitStatus = 0;
    QByteArray signalName;    // when set, the run ends by this signal ("SEGV") instead
    bool writeOutput = false; // write outputBytes into the last argument before the pieces
    QByteArray outputBytes;
    QString argumentsLog; // when set, every argument is appended to this file, one a line
};

inline QString fakeEncoderProgram()
{
    return qEnvironmentVariable("TQ_SOURCE_DIR") + QStringLiteral("/tests/common/fake_encoder.sh");
}

inline QByteArray fakeEncoderEscape(const QByteArray& bytes)
{
    QByteArray escaped;
    for (const char c : bytes)
        escaped += QByteArray("\\") + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
    return escaped;
}

// Writes the plan for run to planPath and returns planPath (empty if it cannot be written).
inline QString writeFakePlan(const QString& planPath, const FakeRun& run)
{
    QByteArray plan;
    if (!run.argumentsLog.isEmpty())
        plan += "args " + run.argumentsLog.toUtf8() + '\n';
    if (run.writeOutput)
        plan += "write " + fakeEncoderEscape(run.outputBytes) + '\n';
    for (qsizetype i = 0; i < run.pieces.size(); ++i) {
        if (i > 0 && run.pauseMs > 0)
            plan += "pause " + QByteArray::number(run.pauseMs / 1000.0, 'f', 3) + '\n';
        plan += "out " + fakeEncoderEscape(run.pieces[i]) + '\n';
    }
    if (!run.signalName.isEmpty())
        plan += "signal " + run.signalName + '\n';
    plan += "exit " + QByteArray::number(run.exitStatus) + '\n';
    QFile file(planPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(plan) != plan.size())
        return QString();
    return planPath;
}

// Writes the probe and encode plans in folder and gives them to the window's encoder through
// the environment; false when a plan cannot be written.
inline bool setWindowPlans(const QString& folder, const FakeRun& probe, const FakeRun& encode)
{
    const QString probePlan =
        writeFakePlan(QDir(folder).filePath(QStringLiteral("probe.plan")), probe);
    const QString encodePlan =
        writeFakePlan(QDir(folder).filePath(QStringLiteral("encode.plan")), encode);
    qputenv("TQ_FAKE_PROBE_PLAN", probePlan.toUtf8());
    qputenv("TQ_FAKE_ENCODE_PLAN", encodePlan.toUtf8());
    return !probePlan.isEmpty() && !encodePlan.isEmpty();
}

// Takes the plans of setWindowPlans out of the environment.
inline void clearWindowPlans()
{
    qunsetenv("TQ_FAKE_PROBE_PLAN");
    qunsetenv("TQ_FAKE_ENCODE_PLAN");
}

} // namespace tq::test
