#include "conversion/ConsoleProgress.h"

#include <algorithm>
#include <cmath>

#include "cipher/AsciiCase.h"
#include "conversion/CommandBuilder.h"
#include "settings/Numbers.h"

namespace tq {

namespace {

const QString DurationMarker = QStringLiteral("Duration: ");
const QString TimeMarker = QStringLiteral("Time=");

bool IsNumeric(QStringView text)
{
    bool ok = false;
    [[maybe_unused]] const double value = text.trimmed().toDouble(&ok);
    return ok;
}

enum class Scan
{
    Complete,
    NotAClock,
    Unfinished
};

struct ClockRead
{
    Scan state;
    double seconds = 0.0;
};

// Reads "[-]H:MM:SS.hh" (one to nine hour digits) at from. Unfinished when the text ends
// while everything so far still fits the clock. The reader the window uses; why RegexMe
// below reads clock times its own way is said there.
ClockRead ScanClock(QStringView text, qsizetype from)
{
    constexpr int MaxHourDigits = 9;
    qsizetype i = from;
    const bool negative = i < text.size() && text[i] == u'-';
    if (negative)
        ++i;
    const auto digits = [&](int count, int* value) {
        for (int k = 0; k < count; ++k, ++i) {
            if (i >= text.size())
                return Scan::Unfinished;
            if (text[i].unicode() < u'0' || text[i].unicode() > u'9')
                return Scan::NotAClock;
            *value = *value * 10 + (text[i].unicode() - u'0');
        }
        return Scan::Complete;
    };
    const auto separator = [&](char16_t c) {
        if (i >= text.size())
            return Scan::Unfinished;
        return text[i++] == c ? Scan::Complete : Scan::NotAClock;
    };

    long long hours = 0;
    int hourDigits = 0;
    while (i < text.size() && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
        if (++hourDigits > MaxHourDigits)
            return {Scan::NotAClock};
        hours = hours * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    if (hourDigits == 0)
        return {i >= text.size() ? Scan::Unfinished : Scan::NotAClock};

    int minutes = 0, seconds = 0, hundredths = 0;
    Scan s = separator(u':');
    if (s == Scan::Complete)
        s = digits(2, &minutes);
    if (s == Scan::Complete)
        s = separator(u':');
    if (s == Scan::Complete)
        s = digits(2, &seconds);
    if (s == Scan::Complete)
        s = separator(u'.');
    if (s == Scan::Complete)
        s = digits(2, &hundredths);
    if (s != Scan::Complete)
        return {s};

    const double value = double(hours) * 3600 + minutes * 60 + seconds + hundredths / 100.0;
    return {Scan::Complete, negative ? -value : value};
}

// Clears *tail and reads every marker in *tail + piece. Keeps in *tail what a later piece
// may complete: from an unfinished clock's marker on, or else the last characters that may
// begin a cut marker. When onlyFirst is set, reading stops at the first decided marker.
// Returns the first decided marker's reading when onlyFirst is set, else the last complete
// clock time; nothing when there is none.
std::optional<ClockRead> ReadMarkers(QString* tail, const QString& piece, const QString& marker,
                                     bool onlyFirst)
{
    const QString text = *tail + piece;
    tail->clear();
    std::optional<ClockRead> found;
    qsizetype at = ascii::indexOf(text, marker, 0);
    while (at >= 0) {
        const ClockRead read = ScanClock(text, at + marker.size());
        if (read.state == Scan::Unfinished) {
            *tail = text.mid(at);
            return found;
        }
        if (onlyFirst)
            return read;
        if (read.state == Scan::Complete)
            found = read;
        at = ascii::indexOf(text, marker, at + marker.size());
    }
    *tail = text.right(std::min<qsizetype>(text.size(), marker.size() - 1));
    return found;
}

// Splits text at ", " outside parentheses and brackets: "yuv420p(tv, bt709), 320x240" is two
// parts.
QList<QStringView> TopLevelParts(QStringView text)
{
    QList<QStringView> parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'(' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u']') && depth > 0)
            --depth;
        else if (depth == 0 && c == u',' && i + 1 < text.size() && text[i + 1] == u' ') {
            parts << text.mid(start, i - start).trimmed();
            start = i + 2;
        }
    }
    parts << text.mid(start).trimmed();
    return parts;
}

// "1920x1080" at the start of part, before its end or a blank.
bool ReadSize(QStringView part, int* width, int* height)
{
    const qsizetype x = part.indexOf(u'x');
    if (x <= 0)
        return false;
    qsizetype end = x + 1;
    while (end < part.size() && part[end].isDigit())
        ++end;
    if (end == x + 1 || (end < part.size() && part[end] != u' '))
        return false;
    bool wide = false, high = false;
    const int w = part.left(x).toInt(&wide);
    const int h = part.mid(x + 1, end - x - 1).toInt(&high);
    if (!wide || !high || w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

// A rate as the encoder prints it: "25", "29.97", "90k".
double ReadRate(QStringView text)
{
    double scale = 1.0;
    if (text.endsWith(u'k')) {
        scale = 1000.0;
        text.chop(1);
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value > 0.0 ? value * scale : 0.0;
}

QString ColourName(QStringView name)
{
    return name == u"unknown" ? QString() : name.toString();
}

// "yuv420p(tv, bt709, top first)": the pixel format, then what the encoder knows of range,
// colour (one name when matrix, primaries and transfer share it, else all three) and fields.
void ReadPixelFormat(QStringView part, SourcePicture* picture)
{
    const qsizetype open = part.indexOf(u'(');
    picture->pixelFormat = (open < 0 ? part : part.left(open)).trimmed().toString();
    if (open < 0 || !part.endsWith(u')'))
        return;
    for (const QStringView detail : TopLevelParts(part.mid(open + 1, part.size() - open - 2))) {
        if (detail == u"tv" || detail == u"pc") {
            picture->range = detail.toString();
        } else if (detail.count(u'/') == 2) {
            const qsizetype first = detail.indexOf(u'/');
            const qsizetype second = detail.indexOf(u'/', first + 1);
            picture->matrix = ColourName(detail.left(first));
            picture->primaries = ColourName(detail.mid(first + 1, second - first - 1));
            picture->transfer = ColourName(detail.mid(second + 1));
        } else if (detail == u"bt709" || detail == u"bt470bg" || detail == u"smpte170m" ||
                   detail == u"smpte240m") {
            picture->matrix = picture->primaries = picture->transfer = detail.toString();
        } else if (detail == u"progressive") {
            picture->fields = SourcePicture::Fields::Progressive;
        } else if (detail == u"top first") {
            picture->fields = SourcePicture::Fields::TopFirst;
        } else if (detail == u"bottom first") {
            picture->fields = SourcePicture::Fields::BottomFirst;
        } else if (detail.contains(u"coded first")) {
            // "top coded first (swapped)" and its twin: files disagree on which field such a
            // mark shows first, so only that the picture is interlaced is taken from it.
            picture->fields = SourcePicture::Fields::Interlaced;
        }
    }
}

// The text after "Video: " of a stream line: "h264 (High), yuv420p(tv, bt709, progressive),
// 1920x1080 [SAR 1:1 DAR 16:9], 2000 kb/s, 25 fps, 25 tbr, 12800 tbn (default)".
SourcePicture ReadVideoStream(QStringView description)
{
    SourcePicture picture;
    double fps = 0.0, tbr = 0.0;
    const QList<QStringView> parts = TopLevelParts(description);
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const QStringView part = parts[k];
        if (picture.width == 0 && ReadSize(part, &picture.width, &picture.height))
            continue;
        if (part.endsWith(u" fps"))
            fps = ReadRate(part.chopped(4));
        else if (part.endsWith(u" tbr"))
            tbr = ReadRate(part.chopped(4));
        else if (k == 1)
            ReadPixelFormat(part, &picture);
    }
    // The rate the encoder takes: the base rate ("tbr"), unless that is a timestamp clock far
    // above a usual average rate.
    picture.rate = tbr > 0.0 && !(tbr > 210.0 && fps > 0.0 && fps < 70.0) ? tbr : fps;
    return picture;
}

// "00:00:04.021000000", as Matroska's DURATION tags read: the seconds, or nothing.
std::optional<double> ReadLength(QStringView text)
{
    const QList<QStringView> fields = text.trimmed().split(u':');
    if (fields.size() != 3)
        return std::nullopt;
    bool hoursOk = false, minutesOk = false, secondsOk = false;
    const int hours = fields[0].toInt(&hoursOk);
    const int minutes = fields[1].toInt(&minutesOk);
    const double seconds = fields[2].toDouble(&secondsOk);
    if (!hoursOk || !minutesOk || !secondsOk || hours < 0 || minutes < 0 || seconds < 0.0)
        return std::nullopt;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

} // namespace

// RegexMe is a second clock-time reader beside ScanClock on purpose: its results cannot be had
// from ScanClock. It reads a window of exactly `length` characters from the marker, and each
// field leniently. With 16 characters after "Time=", "-00:00:01.50" reads -1.5 and
// "-00:00:00.02" reads 0 (the last digit is outside the window), where ScanClock finds the
// window's clock unfinished and the whole text's -0.02; "1:2:3" reads 3723 where ScanClock
// sees no clock. The window's progress reads through ScanClock (ConsoleProgress); RegexMe
// keeps the results its tests hold.
float RegexMe(const QString& text, const QString& marker, int length)
{
    const int p = InstrRev(text, marker, 1);
    if (p == 0)
        return 0.0f;
    QString piece = text.mid(p - 1, length);
    if (piece.size() < length)
        return 0.0f; // the text ends inside the clock time: nothing complete to read
    // The piece starts with the marker (in any letter case) when it is long enough to hold it.
    if (piece.size() >= marker.size())
        piece.remove(0, marker.size());

    const QStringList fields = piece.split(QLatin1Char(':'));
    if (fields.size() < 3 || !IsNumeric(fields[0]))
        return 0.0f;
    const double hours = leadingNumber(fields[0]);
    const double value =
        std::abs(hours) * 3600 + leadingNumber(fields[1]) * 60 + leadingNumber(fields[2]);
    return float(fields[0].trimmed().startsWith(QLatin1Char('-')) ? -value : value);
}

void ConsoleProgress::StartFile()
{
    *this = ConsoleProgress();
}

void ConsoleProgress::ProbeText(const QString& piece)
{
    if (m_stage != Stage::Probe)
        return;
    readStreamLines(piece);
    if (m_durationDecided)
        return;
    const std::optional<ClockRead> read = ReadMarkers(&m_tail, piece, DurationMarker, true);
    if (!read)
        return;
    m_durationDecided = true;
    m_tail.clear();
    if (read->state == Scan::Complete && read->seconds > 0)
        m_total = read->seconds;
}

void ConsoleProgress::readStreamLines(const QString& piece)
{
    // A line is short; one without an end for this long is no stream line, and is not kept.
    constexpr qsizetype LongestKept = 4096;
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (piece[i] != u'\n' && piece[i] != u'\r')
            continue;
        const QStringView end = QStringView(piece).mid(start, i - start);
        if (m_probeLineTooLong || m_probeLine.size() + end.size() > LongestKept) {
            // not read
        } else if (m_probeLine.isEmpty()) {
            readProbeLine(end);
        } else {
            m_probeLine += end;
            readProbeLine(m_probeLine);
        }
        m_probeLine.clear();
        m_probeLineTooLong = false;
        start = i + 1;
    }
    const QStringView rest = QStringView(piece).mid(start);
    if (m_probeLineTooLong || m_probeLine.size() + rest.size() > LongestKept) {
        m_probeLine.clear();
        m_probeLineTooLong = true;
    } else {
        m_probeLine += rest;
    }
}

void ConsoleProgress::readProbeLine(QStringView line)
{
    // "  Stream #0:0(und): Video: h264 ...": the marker is looked for in whole lines only, so
    // that a title or comment in the source's metadata cannot pass for a stream. The lines
    // after a stream's line (its metadata) belong to it until the next line of the input's
    // own.
    line = line.trimmed();
    if (line.startsWith(u"Stream #")) {
        ++m_streams;
        m_lastStream = Role::None;
        const qsizetype colon = line.indexOf(u": ");
        if (colon < 0)
            return;
        const QStringView kind = line.mid(colon + 2);
        if (kind.startsWith(u"Video: ")) {
            // Cover art, and a file's thumbnails, are pictures beside the sound, not video.
            if (line.contains(u"(attached pic)") || line.contains(u"(timed thumbnails)"))
                return;
            if (!m_picture) {
                m_picture = ReadVideoStream(kind.mid(7));
                m_lastStream = Role::FirstVideo;
            }
        } else if (kind.startsWith(u"Audio: ") && !m_audioListed) {
            m_audioListed = true;
            m_lastStream = Role::FirstAudio;
        }
        return;
    }
    if (line.startsWith(u"DURATION")) {
        // "DURATION        : 00:00:04.021000000" (or "DURATION-eng"), a stream's own length.
        const qsizetype colon = line.indexOf(u':');
        const QStringView key = colon < 0 ? line : line.left(colon).trimmed();
        if (colon < 0 || !(key == u"DURATION" || key.startsWith(u"DURATION-")))
            return;
        const std::optional<double> length = ReadLength(line.mid(colon + 1));
        if (m_lastStream == Role::FirstVideo)
            m_videoLength = length;
        else if (m_lastStream == Role::FirstAudio)
            m_audioLength = length;
        return;
    }
    static const char16_t* const inputLines[] = {u"Input #",   u"Output #",       u"Chapter",
                                                 u"Duration:", u"Stream mapping", u"At least one"};
    for (const char16_t* start : inputLines)
        if (line.startsWith(QStringView(start)))
            m_lastStream = Role::None;
}

bool ConsoleProgress::ShortOutput() const
{
    if (!m_total || !m_timeRead)
        return false;
    const double missing = *m_total - m_time;
    return missing > 1.0 && missing > 0.05 * *m_total;
}

void ConsoleProgress::StartEncode()
{
    // The output holds the first video and the first audio stream: where the probe gave the
    // length of each of them, the longer is the source's length.
    if (m_stage == Stage::Probe && (m_picture || m_audioListed) && (!m_picture || m_videoLength) &&
        (!m_audioListed || m_audioLength)) {
        const double length = std::max(m_videoLength.value_or(0.0), m_audioLength.value_or(0.0));
        if (length > 0.0)
            m_total = length;
    }
    m_stage = Stage::Encode;
    m_tail.clear();
    m_speed = 0.0;
    m_speedTail.clear();
    m_time = 0.0;
    m_bar = m_total ? 0 : Busy;
}

void ConsoleProgress::readSpeed(const QString& piece)
{
    // "speed=20.8x", "speed= 1.5x", "speed=N/A"; the last complete one counts. A speed is
    // short: text that goes on longer after the marker is no speed, and is neither kept nor
    // read again with the next piece.
    static const QString marker = QStringLiteral("speed=");
    constexpr qsizetype LongestSpeed = 40; // the marker, blanks and digits
    const QString text = m_speedTail + piece;
    m_speedTail.clear();
    qsizetype at = ascii::indexOf(text, marker, 0);
    while (at >= 0) {
        const qsizetype limit = at + LongestSpeed;
        qsizetype i = at + marker.size();
        while (i < text.size() && i < limit && text[i] == u' ')
            ++i;
        const qsizetype numberStart = i;
        while (i < text.size() && i < limit && (text[i].isDigit() || text[i] == u'.'))
            ++i;
        if (i >= text.size()) {
            m_speedTail = text.mid(at);
            return;
        }
        if (i < limit && text[i] == u'x' && i > numberStart)
            m_speed = QStringView(text).mid(numberStart, i - numberStart).toDouble();
        else
            m_speed = 0.0; // N/A, or not a speed
        at = ascii::indexOf(text, marker, i);
    }
    m_speedTail = text.right(std::min<qsizetype>(text.size(), marker.size() - 1));
}

bool ConsoleProgress::EncodeText(const QString& piece)
{
    if (m_stage != Stage::Encode)
        return false;
    readSpeed(piece);
    const std::optional<ClockRead> read = ReadMarkers(&m_tail, piece, TimeMarker, false);
    if (!read || read->state != Scan::Complete)
        return false; // no complete position ("time=N/A" included): nothing changes
    m_time = read->seconds;
    m_timeRead = true;
    if (!m_total)
        return false;
    const double percent = std::clamp(m_time * 100.0 / *m_total, 0.0, 100.0);
    const int value = int(std::lround(percent));
    if (value <= m_bar)
        return false;
    m_bar = value;
    return true;
}

} // namespace tq
