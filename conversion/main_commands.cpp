#include "conversion/main.h"

#include "app/App.h"
#include "conversion/CommandBuilder.h"
#include "conversion/DropIntake.h"
#include "conversion/WindowTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace tq {

// The command builder: one file's output name and encoder arguments.

namespace {

// The chosen destination folder, when there is one; the outputs go beside their
// sources otherwise. A chosen folder that has gone stays the destination: its
// files then fail, rather than land beside sources where the user never asked.
QString destinationFolder(bool newdest, const QString& tmpdoss)
{
    if (!newdest || tmpdoss.isEmpty())
        return QString();
    return QFileInfo(QDir::fromNativeSeparators(tmpdoss)).absoluteFilePath();
}

} // namespace

void main::NextFile(const QString& source)
{
    // What the drop found out about the row, and what the file is now.
    const QListWidgetItem* row = m_droplst->item(currentItem);
    SourceProblem problem = row && row->text() == source
                                ? SourceProblem(row->data(Qt::UserRole).toInt())
                                : SourceProblem::None;
    if (problem == SourceProblem::None)
        problem = SourceProblemOf(source);
    if (problem != SourceProblem::None) {
        const bool fr = App::instance().fr;
        failWithoutRun(
            (problem == SourceProblem::NameNotUtf8 ? NameNotUtf8Text(fr) : NotRegularFileText(fr)) +
            source + QLatin1Char('\n'));
        return;
    }

    // Never onto a file of this batch: an earlier output, or a source still to come (the
    // user's own "x_[MP4].mov" dropped beside "x.mp4", the same folder dropped twice).
    const QString output =
        UniqueOutput(OutputPathFor(source, mode, destinationFolder(newdest, tmpdoss)),
                     [this](const QString& name) { return m_batchFiles.taken(name); });
    m_batchFiles.addOutput(output);

    const QString& encoder = App::instance().ffpath;
    if (encoder.isEmpty()) {
        encoderMissing();
        return;
    }

    m_currentOutput = output;
    encodeSTR = EncodeArguments(source, output, mode, level);
    m_progress.StartFile();
    m_clock.StartFile(m_batchTime.elapsed());
    total = 0;
    time = 0;
    m_WinShell->Start(encoder, ProbeArguments(source));
}

void main::encoderMissing()
{
    // Shown from the event loop, never from inside the drop that started the batch: a modal
    // loop and the window's close inside the platform's drop handling crash the X11 platform.
    if (m_encoderWarningQueued)
        return;
    m_encoderWarningQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            hide();
            QMessageBox warning(QMessageBox::Warning, QStringLiteral("Trevalo Quelvane"),
                                QStringLiteral("Warning : FFMPEG binary not found."),
                                QMessageBox::Ok);
            warning.exec();
            // Closing saves the settings and quits, as every close does.
            close();
        },
        Qt::QueuedConnection);
}

void main::failWithoutRun(const QString& reason)
{
    m_currentOutput.clear();
    m_failReason = reason;
    m_failTimer.start();
}

QString main::getextension(const QString& path) const
{
    return tq::getextension(path);
}

int main::InstrRev(const QString& text, const QString& find, int start) const
{
    return tq::InstrRev(text, find, start);
}

float main::RegexMe(const QString& text, const QString& marker, int length) const
{
    return tq::RegexMe(text, marker, length);
}

} // namespace tq
