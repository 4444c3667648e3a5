#include "conversion/CommandBuilder.h"

#include "conversion/TextSearch.h"

namespace tq {

namespace {

// The longest file name the usual file systems take, in bytes of its UTF-8 form.
constexpr qsizetype MaxNameBytes = 255;

// The longest start of text whose UTF-8 form takes at most maxBytes, cut between two
// characters (never inside a surrogate pair).
QString fitUtf8(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char16_t unit = text.at(end).unicode();
        const bool pair = QChar::isHighSurrogate(unit) && end + 1 < text.size() &&
                          text.at(end + 1).isLowSurrogate();
        const qsizetype width = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

} // namespace

QString FittedFileName(const QString& stem, const QString& ending)
{
    return fitUtf8(stem, qMax<qsizetype>(0, MaxNameBytes - ending.toUtf8().size())) + ending;
}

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

    QString output =
        folder + QLatin1Char('/') +
        FittedFileName(stem, QStringLiteral("_[") + FormatTag(mode) + QStringLiteral("].mov"));
    if (output.startsWith(QLatin1Char('-')))
        output.prepend(QStringLiteral("./"));
    return output;
}

QString UniqueInBatch(const QString& output, const QSet<QString>& usedInBatch)
{
    return UniqueOutput(output,
                        [&usedInBatch](const QString& name) { return usedInBatch.contains(name); });
}

QString UniqueOutput(const QString& output, const std::function<bool(const QString&)>& taken)
{
    if (!taken(output))
        return output;
    const QString suffix = QStringLiteral(".mov");
    const QString head =
        output.endsWith(suffix) ? output.left(output.size() - suffix.size()) : output;
    const QString tail = output.endsWith(suffix) ? suffix : QString();
    // The number goes after the tag; what makes room for it, in a name already as long as
    // a name may be, is the source's part of the name before the tag.
    const qsizetype nameStart = head.lastIndexOf(QLatin1Char('/')) + 1;
    qsizetype tagStart = head.lastIndexOf(QLatin1String("_["));
    if (tagStart < nameStart)
        tagStart = head.size();
    const QString folder = head.left(nameStart);
    const QString stem = head.mid(nameStart, tagStart - nameStart);
    const QString tag = head.mid(tagStart);
    for (int n = 2;; ++n) {
        QString candidate =
            folder + FittedFileName(stem, tag + QStringLiteral(" (%1)").arg(n) + tail);
        if (!taken(candidate))
            return candidate;
    }
}

QStringList ProbeArguments(const QString& source)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source};
}

QStringList FormatArguments(const QString& mode, int level)
{
    // Beyond the formats' base texts, each list holds what makes every source with a video
    // stream convert: the ProRes levels are 4:2:2 10-bit profiles, which the encoder does not
    // choose by itself from an RGB or 4:4:4 source, and both 4:2:x encoders refuse an odd
    // width (H.264 4:2:0 an odd height too), so the last column or row of an odd-sized
    // picture is cropped. DV is PAL DV: 4:2:0 whatever the source (a 4:2:2 source would
    // otherwise make the other DV format, of twice the rate), and its 25 frames per second
    // are made by a filter, which keeps the length, where the output rate alone adds frames
    // at the end of a 30 fps source.
    if (mode.compare(QLatin1String("apple"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("-vcodec"),    QStringLiteral("prores"),
                QStringLiteral("-profile:v"), QString::number(level),
                QStringLiteral("-pix_fmt"),   QStringLiteral("yuv422p10le"),
                QStringLiteral("-vf"),        QStringLiteral("crop=trunc(iw/2)*2:ih")};
    if (mode.compare(QLatin1String("dv"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("-vf scale=720:576,fps=25 -r 25 -vcodec dvvideo -pix_fmt yuv420p "
                              "-acodec pcm_s16le -ac 2 -ar 48000")
            .split(QLatin1Char(' '));
    return QStringLiteral("-movflags +faststart -c:v libx264 -crf 16 -pix_fmt yuv420p -preset "
                          "ultrafast -profile:v baseline -level 3.0 -tune zerolatency "
                          "-vf crop=trunc(iw/2)*2:trunc(ih/2)*2 -c:a aac -strict -2 -b:a 360k "
                          "-ac 2 -ar 44100")
        .split(QLatin1Char(' '));
}

QStringList EncodeArguments(const QString& source, const QString& output, const QString& mode,
                            int level)
{
    return ProbeArguments(source) + FormatArguments(mode, level) + QStringList{output};
}

} // namespace tq
