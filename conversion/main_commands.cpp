#include "conversion/main.h"

#include "app/App.h"
#include "conversion/CommandBuilder.h"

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
    const QString output = UniqueInBatch(
        OutputPathFor(source, mode, destinationFolder(newdest, tmpdoss)), m_batchOutputs);
    m_batchOutputs.insert(output);

    const QString& encoder = App::instance().ffpath;
    if (encoder.isEmpty()) {
        encoderMissing();
        return;
    }

    m_currentOutput = output;
    encodeSTR = EncodeArguments(source, output, mode, level);
    m_progress.StartFile();
    total = 0;
    time = 0;
    m_WinShell->Start(encoder, ProbeArguments(source));
}

void main::encoderMissing()
{
    hide();
    QMessageBox warning(QMessageBox::Warning, QStringLiteral("Trevalo Quelvane"),
                        QStringLiteral("Warning : FFMPEG binary not found."), QMessageBox::Ok);
    warning.exec();
    // Closing saves the settings and quits, as every close does.
    close();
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
