#include "conversion/CommandBuilder.h"

#include "cipher/AsciiCase.h"

#include <initializer_list>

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
    qsizetype pos = ascii::indexOf(text, find, 0) + 1;
    qsizetype last = pos;
    const qsizetype limit = start == -1 ? text.size() : 0;
    while (pos > 0 && pos < limit) {
        last = pos;
        pos = ascii::indexOf(text, find, pos) + 1;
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
    return ProbeArguments(QStringList{source});
}

QStringList ProbeArguments(const QStringList& sources)
{
    QStringList arguments{QStringLiteral("-y")};
    for (const QString& source : sources)
        arguments << QStringLiteral("-i") << source;
    return arguments;
}

namespace {

using Fields = SourcePicture::Fields;

// Frames that carry the interlaced mark are deinterlaced, each into one frame; the others pass
// unchanged, so a progressive source loses nothing and a mixed one is mended frame by frame.
const QString Deinterlace = QStringLiteral("bwdif=mode=send_frame:parity=auto:deint=interlaced");

bool IsRgb(const QString& pixelFormat)
{
    static const char* const prefixes[] = {"rgb",  "bgr", "argb", "abgr",  "0rgb",
                                           "0bgr", "gbr", "pal8", "x2rgb", "x2bgr"};
    for (const char* prefix : prefixes)
        if (pixelFormat.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

// Interlaced, which field first said plainly.
bool HasFieldOrder(const SourcePicture& picture)
{
    return picture.fields == Fields::TopFirst || picture.fields == Fields::BottomFirst;
}

// Perceptual quantisation (HDR10) or hybrid log-gamma: a picture an SDR player shows washed out.
bool IsHdr(const SourcePicture& picture)
{
    return picture.transfer == QLatin1String("smpte2084") ||
           picture.transfer == QLatin1String("arib-std-b67");
}

// Players that find no colour tags take an HD picture for BT.709 and a smaller one for BT.601.
bool IsHd(const SourcePicture& picture)
{
    return picture.width >= 1280 || picture.height > 576;
}

bool OneOf(const QString& value, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (value == QLatin1String(name))
            return true;
    return false;
}

// The scaler's name of a YCbCr matrix; empty for one it does not know.
QString ScalerMatrix(const QString& matrix)
{
    if (matrix == QLatin1String("bt709"))
        return matrix;
    if (OneOf(matrix, {"bt470bg", "smpte170m"}))
        return QStringLiteral("bt601"); // the same matrix, for 625 and 525 lines
    if (OneOf(matrix, {"bt2020nc", "bt2020c"}))
        return QStringLiteral("bt2020");
    if (OneOf(matrix, {"fcc", "smpte240m"}))
        return matrix;
    return QString();
}

// The matrix the source's pixels are in: its tag, or for an untagged picture the one players
// assume from its size. Empty for RGB, which has none.
QString SourceMatrix(const SourcePicture& picture)
{
    if (IsRgb(picture.pixelFormat))
        return QString();
    if (!ScalerMatrix(picture.matrix).isEmpty())
        return picture.matrix;
    return IsHd(picture) ? QStringLiteral("bt709") : QStringLiteral("smpte170m");
}

// The matrix for a picture that must change matrix (RGB, or one a format cannot carry): BT.709
// for HD, BT.601 below, as players assume when tags are missing.
QString PlayersMatrix(const SourcePicture& picture)
{
    return IsHd(picture) ? QStringLiteral("bt709") : QStringLiteral("smpte170m");
}

// The source's primaries, or for an untagged picture those of its kind: an RGB (sRGB) or HD
// picture has BT.709's, an SD one those of its television system, told by its rate.
QString SourcePrimaries(const SourcePicture& picture)
{
    if (OneOf(picture.primaries,
              {"bt709", "bt470bg", "smpte170m", "bt2020", "smpte240m", "bt470m", "film"}))
        return picture.primaries;
    if (IsRgb(picture.pixelFormat) || IsHd(picture))
        return QStringLiteral("bt709");
    const bool pal = qAbs(picture.rate - 25.0) < 0.01 || qAbs(picture.rate - 50.0) < 0.01;
    return pal ? QStringLiteral("bt470bg") : QStringLiteral("smpte170m");
}

// The source's SDR transfer, BT.709's (also BT.601's) when untagged.
QString SourceTransfer(const SourcePicture& picture)
{
    if (OneOf(picture.transfer, {"bt709", "smpte170m", "bt470bg", "bt470m", "bt2020-10",
                                 "bt2020-12", "iec61966-2-1", "smpte240m"}))
        return picture.transfer;
    return QStringLiteral("bt709");
}

// Tags every frame with what it holds; the encoder and the container take them from there.
QString Tags(const QString& primaries, const QString& transfer, const QString& matrix,
             const QString& fieldMode = QString())
{
    QString tags = QStringLiteral("setparams=");
    if (!fieldMode.isEmpty())
        tags += QStringLiteral("field_mode=") + fieldMode + QLatin1Char(':');
    return tags + QStringLiteral("range=tv:color_primaries=%1:color_trc=%2:colorspace=%3")
                      .arg(primaries, transfer, matrix);
}

// "scale=" with the matrices: the source's (none for RGB, the frame's own when unknown) and
// the one to convert to; limited range out.
QString MatrixScale(const QString& options, const QString& from, const QString& to)
{
    QString scale = QStringLiteral("scale=") + options;
    if (!options.isEmpty())
        scale += QLatin1Char(':');
    if (!from.isEmpty())
        scale += QStringLiteral("in_color_matrix=") + from + QLatin1Char(':');
    return scale + QStringLiteral("out_color_matrix=") + to + QStringLiteral(":out_range=tv");
}

// An HDR picture brought to SDR: linear light, BT.709 primaries, the highlights rolled off
// (mobius keeps what lies within SDR's range as it is), then the output's matrix and chroma.
QString ToneMap(const SourcePicture& picture, const QString& matrix, const QString& pixelFormat)
{
    const QString primaries = OneOf(picture.primaries, {"bt2020", "bt709", "smpte431", "smpte432"})
                                  ? picture.primaries
                                  : QStringLiteral("bt2020");
    const QString source = OneOf(picture.matrix, {"bt2020nc", "bt2020c", "bt709"})
                               ? picture.matrix
                               : QStringLiteral("bt2020nc");
    return QStringLiteral("zscale=tin=%1:pin=%2:min=%3:rin=%4:t=linear:npl=100,format=gbrpf32le,"
                          "zscale=p=bt709,tonemap=tonemap=mobius:desat=0,"
                          "zscale=t=bt709:m=%5:r=limited,format=%6")
        .arg(picture.transfer, primaries, source,
             picture.range == QLatin1String("pc") ? QStringLiteral("full")
                                                  : QStringLiteral("limited"),
             matrix, pixelFormat);
}

QStringList Words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

QStringList Mp4Arguments(const SourcePicture& picture)
{
    QStringList chain;
    if (!IsRgb(picture.pixelFormat) && picture.fields != Fields::Progressive)
        chain << Deinterlace;
    chain << QStringLiteral("crop=trunc(iw/2)*2:trunc(ih/2)*2");
    if (picture.known()) {
        if (IsHdr(picture)) {
            const QString bt709 = QStringLiteral("bt709");
            chain << ToneMap(picture, bt709, QStringLiteral("yuv420p"))
                  << Tags(bt709, bt709, bt709);
        } else {
            // BT.601 and BT.709 pictures keep their matrix; RGB and rarer matrices take the one
            // players assume for the size.
            const QString source = SourceMatrix(picture);
            const QString matrix =
                OneOf(source, {"bt709", "bt470bg", "smpte170m"}) ? source : PlayersMatrix(picture);
            chain << MatrixScale(QString(), ScalerMatrix(source), ScalerMatrix(matrix))
                  << QStringLiteral("format=yuv420p")
                  << Tags(SourcePrimaries(picture), SourceTransfer(picture), matrix);
        }
    }

    QStringList arguments = Words("-movflags +faststart -c:v libx264 -crf 16 -pix_fmt yuv420p "
                                  "-preset ultrafast -profile:v baseline");
    // Level 3.0 where the picture fits it; above, the encoder's own choice, which it makes from
    // the size and rate (an explicit 3.0 would label a 1080p stream falsely).
    if (FitsH264Level30(picture.width & ~1, picture.height & ~1, picture.rate))
        arguments << QStringLiteral("-level") << QStringLiteral("3.0");
    arguments << QStringLiteral("-tune") << QStringLiteral("zerolatency") << QStringLiteral("-vf")
              << chain.join(QLatin1Char(','));
    return arguments + Words("-c:a aac -strict -2 -b:a 360k -ac 2 -ar 44100");
}

// ProRes tags the frame header can hold; others are written as 0, which reads as RGB.
QString ProResMatrix(const SourcePicture& picture)
{
    const QString source = SourceMatrix(picture);
    if (OneOf(source, {"bt709", "bt2020nc"}))
        return source;
    if (OneOf(source, {"bt470bg", "smpte170m"}))
        return QStringLiteral("smpte170m");
    return PlayersMatrix(picture);
}

QString ProResPrimaries(const SourcePicture& picture)
{
    if (picture.primaries == QLatin1String("smpte240m"))
        return QStringLiteral("smpte170m"); // the same primaries
    const QString primaries = SourcePrimaries(picture);
    return OneOf(primaries, {"bt709", "bt470bg", "smpte170m", "bt2020", "smpte431", "smpte432"})
               ? primaries
               : QStringLiteral("unknown");
}

QString ProResTransfer(const SourcePicture& picture)
{
    if (IsHdr(picture))
        return picture.transfer;
    const QString transfer = SourceTransfer(picture);
    // BT.601's and BT.2020's curves are BT.709's.
    return OneOf(transfer, {"bt709", "smpte170m", "bt2020-10", "bt2020-12"})
               ? QStringLiteral("bt709")
               : QStringLiteral("unknown");
}

QStringList ProResArguments(int level, const SourcePicture& picture)
{
    // An interlaced source keeps its fields: ProRes codes them as fields, and an editing
    // intermediate should lose neither the motion of each field nor a line of either. The
    // container's field order must then be said plainly; a source that leaves it in doubt is
    // deinterlaced frame by frame instead, as for MP4.
    const bool fields = HasFieldOrder(picture);
    QStringList chain;
    if (!fields && !IsRgb(picture.pixelFormat) && picture.fields != Fields::Progressive)
        chain << Deinterlace;
    chain << QStringLiteral("crop=trunc(iw/2)*2:ih");
    if (picture.known()) {
        // The chroma of an interlaced picture is resampled field by field.
        const QString matrix = ProResMatrix(picture);
        chain << MatrixScale(fields ? QStringLiteral("interl=1") : QString(),
                             ScalerMatrix(SourceMatrix(picture)), ScalerMatrix(matrix))
              << QStringLiteral("format=yuv422p10le")
              << Tags(ProResPrimaries(picture), ProResTransfer(picture), matrix,
                      fields ? (picture.fields == Fields::TopFirst ? QStringLiteral("tff")
                                                                   : QStringLiteral("bff"))
                             : QString());
    }
    QStringList arguments{QStringLiteral("-vcodec"),    QStringLiteral("prores"),
                          QStringLiteral("-profile:v"), QString::number(level),
                          QStringLiteral("-pix_fmt"),   QStringLiteral("yuv422p10le"),
                          QStringLiteral("-vf"),        chain.join(QLatin1Char(','))};
    if (fields)
        arguments << QStringLiteral("-flags") << QStringLiteral("+ildct")
                  << QStringLiteral("-field_order")
                  << (picture.fields == Fields::TopFirst ? QStringLiteral("tt")
                                                         : QStringLiteral("bb"));
    // An editing intermediate's sound is uncompressed: 24-bit PCM at 48 kHz, channels kept.
    return arguments + Words("-acodec pcm_s24le -ar 48000");
}

// The source's shape in a PAL picture: 4:3 or 16:9, whichever wastes less of it (the boundary
// is their geometric mean, 1.5396), the source scaled to fit and pillar- or letterboxed, sides
// in multiples of 4 so that the bars keep both fields and the chroma whole.
const QString DvWidth =
    QStringLiteral("'max(4,if(gte(dar,16/9),720,if(gte(dar,1.5396),4*floor(405*dar/4+0.5),"
                   "if(gte(dar,4/3),720,4*floor(540*dar/4+0.5)))))'");
const QString DvHeight =
    QStringLiteral("'max(4,if(gte(dar,16/9),4*floor(256/dar+0.5),if(gte(dar,1.5396),576,"
                   "if(gte(dar,4/3),4*floor(192/dar+0.5),576))))'");
const QString DvPad = QStringLiteral("pad=720:576:(ow-iw)/2:(oh-ih)/2");
// After the pad the picture's shape is 4:3 or 16:9 (within a rounding): the pixel aspect of
// that PAL picture, the one the DV stream's own flag gives.
const QString DvAspect = QStringLiteral("setsar=r='if(gte(dar,1.5396),64/45,16/15)'");

QStringList DvArguments(const SourcePicture& picture)
{
    // PAL DV is interlaced, bottom field first. An interlaced source gives real fields: each
    // field becomes a picture (50 or 59.94 a second; each frame's own mark says which field
    // comes first), the pictures are scaled, brought to 50 a second and woven back into
    // bottom-first frames. A progressive source gives progressive frames, marked so.
    const bool fields = HasFieldOrder(picture) || picture.fields == Fields::Interlaced;
    const QString size = QStringLiteral("w=") + DvWidth + QStringLiteral(":h=") + DvHeight;
    // Until the fields are woven, 4:2:2: 4:2:0 is made field by field at the end.
    const QString chroma = fields ? QStringLiteral("yuv422p") : QStringLiteral("yuv420p");
    QStringList chain;
    if (fields)
        chain << QStringLiteral("bwdif=mode=send_field:parity=auto:deint=interlaced");
    else if (!IsRgb(picture.pixelFormat) && picture.fields != Fields::Progressive)
        chain << Deinterlace;
    if (IsHdr(picture)) {
        chain << QStringLiteral("scale=") + size << DvPad
              << ToneMap(picture, QStringLiteral("bt470bg"), chroma);
    } else {
        // BT.601, SD's matrix, whatever the source's.
        const QString source = picture.known() ? ScalerMatrix(SourceMatrix(picture)) : QString();
        chain << MatrixScale(size, source, QStringLiteral("bt601"))
              << QStringLiteral("format=") + chroma << DvPad;
    }
    chain << DvAspect;
    const QString bt470bg = QStringLiteral("bt470bg");
    if (fields)
        chain << QStringLiteral("fps=50") << QStringLiteral("interlace=scan=bff")
              << QStringLiteral("scale=interl=1") << QStringLiteral("format=yuv420p")
              << Tags(bt470bg, QStringLiteral("bt709"), bt470bg, QStringLiteral("bff"));
    else
        chain << QStringLiteral("fps=25")
              << Tags(bt470bg, QStringLiteral("bt709"), bt470bg, QStringLiteral("prog"));

    QStringList arguments{QStringLiteral("-vf"),
                          chain.join(QLatin1Char(',')),
                          QStringLiteral("-r"),
                          QStringLiteral("25"),
                          QStringLiteral("-vcodec"),
                          QStringLiteral("dvvideo"),
                          QStringLiteral("-pix_fmt"),
                          QStringLiteral("yuv420p"),
                          QStringLiteral("-field_order"),
                          fields ? QStringLiteral("bb") : QStringLiteral("progressive")};
    return arguments + Words("-acodec pcm_s16le -ac 2 -ar 48000");
}

} // namespace

bool FitsH264Level30(int width, int height, double rate)
{
    if (width <= 0 || height <= 0 || rate <= 0.0)
        return false;
    // Level 3.0: at most 1,620 macroblocks a frame, 40,500 a second, and no side longer than
    // sqrt(8 x 1,620) = 113 macroblocks.
    const long long across = (width + 15) / 16, down = (height + 15) / 16;
    const long long frame = across * down;
    return frame <= 1620 && double(frame) * rate <= 40500.0 + 1e-6 && across <= 113 && down <= 113;
}

QStringList FormatArguments(const QString& mode, int level, const SourcePicture& picture)
{
    // The first video stream that is not an attached picture (cover art is not video), and the
    // first sound; each may be missing.
    const QStringList streams{QStringLiteral("-map"), QStringLiteral("0:V:0?"),
                              QStringLiteral("-map"), QStringLiteral("0:a:0?")};
    // Beyond the formats' base texts, each list holds what makes every source with a video
    // stream convert: the ProRes levels are 4:2:2 10-bit profiles, which the encoder does not
    // choose by itself from an RGB or 4:4:4 source, and both 4:2:x encoders refuse an odd
    // width (H.264 4:2:0 an odd height too), so the last column or row of an odd-sized
    // picture is cropped. DV is PAL DV: 4:2:0 whatever the source (a 4:2:2 source would
    // otherwise make the other DV format, of twice the rate), and its 25 frames per second
    // are made by a filter, which keeps the length, where the output rate alone adds frames
    // at the end of a 30 fps source.
    if (mode.compare(QLatin1String("apple"), Qt::CaseInsensitive) == 0)
        return streams + ProResArguments(level, picture);
    if (mode.compare(QLatin1String("dv"), Qt::CaseInsensitive) == 0)
        return streams + DvArguments(picture);
    return streams + Mp4Arguments(picture);
}

QStringList EncodeArguments(const QString& source, const QString& output, const QString& mode,
                            int level, const SourcePicture& picture)
{
    return ProbeArguments(source) + FormatArguments(mode, level, picture) + QStringList{output};
}

} // namespace tq
