#include "conversion/CommandBuilder.h"

#include "conversion/TextSearch.h"

namespace tq {

QString getextension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return path.mid(dot + 1);
}

int InstrRev(const QString& text, const QString& find, int start)
{
    qsizetype pos = IndexOfIgnoringAsciiCase(text, find, 0) + 1;
    qsizetype last = pos;
    const qsizetype limit = start == -1 ? text.size() : 0;
    while (pos > 0 && pos < limit) {
        last = pos;
        pos = IndexOfIgnoringAsciiCase(text, find, pos) + 1;
    }
    return int(last);
}

QString FormatTag(const QString& mode)
{
    if (mode.compare(QLatin1String("apple"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("VURirUvi");
    if (mode.compare(QLatin1String("dv"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DV");
    return QStringLiteral("MP4");
}

QString OutputPathFor(const QString& source, const QString& mode, const QString& destinationFolder)
{
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    const QString name = source.mid(slash + 1);

    QString folder;
    if (!destinationFolder.isEmpty())
        folder = destinationFolder;
    else if (slash >= 0)
        folder = source.left(slash);
    else
        folder = QStringLiteral(".");
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1); // "/" itself becomes "", and "" + "/" + name is "/name" again

    const QString extension = getextension(name);
    const QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);

    QString output = folder + QLatin1Char('/') + stem + QStringLiteral("_[") + FormatTag(mode) +
                     QStringLiteral("].mov");
    if (output.startsWith(QLatin1Char('-')))
        output.prepend(QStringLiteral("./"));
    return output;
}

QString UniqueInBatch(const QString& output, const QSet<QString>& usedInBatch)
{
    if (!usedInBatch.contains(output))
        return output;
    const QString suffix = QStringLiteral(".mov");
    const QString head =
        output.endsWith(suffix) ? output.left(output.size() - suffix.size()) : output;
    const QString tail = output.endsWith(suffix) ? suffix : QString();
    for (int n = 2;; ++n) {
        QString candidate = head + QStringLiteral(" (%1)").arg(n) + tail;
        if (!usedInBatch.contains(candidate))
            return candidate;
    }
}

QStringList ProbeArguments(const QString& source)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source};
}

QStringList FormatArguments(const QString& mode, int level)
{
    if (mode.compare(QLatin1String("apple"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("-vcodec"), QStringLiteral("prores"), QStringLiteral("-profile:v"),
                QString::number(level)};
    if (mode.compare(QLatin1String("dv"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("-vf scale=720:576 -r 25 -vcodec dvvideo -acodec pcm_s16le -ac 2 "
                              "-ar 48000")
            .split(QLatin1Char(' '));
    return QStringLiteral("-movflags +faststart -c:v libx264 -crf 16 -pix_fmt yuv420p -preset "
                          "ultrafast -profile:v baseline -level 3.0 -tune zerolatency -c:a aac "
                          "-strict -2 -b:a 360k -ac 2 -ar 44100")
        .split(QLatin1Char(' '));
}

QStringList EncodeArguments(const QString& source, const QString& output, const QString& mode,
                            int level)
{
    return ProbeArguments(source) + FormatArguments(mode, level) + QStringList{output};
}

} // namespace tq
