#include "conversion/ConsoleProgress.h"

#include <algorithm>
#include <cmath>

#include "conversion/CommandBuilder.h"
#include "conversion/TextSearch.h"

namespace tq {

namespace {

const QString DurationMarker = QStringLiteral("Duration: ");
const QString TimeMarker = QStringLiteral("Time=");

// Lenient decimal conversion: the longest number at the start of the text, 0 when none.
double LenientNumber(QStringView text)
{
    text = text.trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
        ++end;
    while (end < text.size() && text[end].isDigit())
        ++end;
    if (end < text.size() && text[end] == u'.')
        ++end;
    while (end < text.size() && text[end].isDigit())
        ++end;
    bool ok = false;
    const double value = text.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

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
    qsizetype at = IndexOfIgnoringAsciiCase(text, marker, 0);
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
        at = IndexOfIgnoringAsciiCase(text, marker, at + marker.size());
    }
    *tail = text.right(std::min<qsizetype>(text.size(), marker.size() - 1));
    return found;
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
    const double hours = LenientNumber(fields[0]);
    const double value =
        std::abs(hours) * 3600 + LenientNumber(fields[1]) * 60 + LenientNumber(fields[2]);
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
    // "  Stream #0:0(und): Video: h264 ...": the marker is looked for in whole lines only, so
    // that a title or comment in the source's metadata cannot pass for a stream.
    const QString text = m_probeLine + piece;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (end == text.size())
            break;
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        if (line.startsWith(u"Stream #")) {
            ++m_streams;
            const qsizetype colon = line.indexOf(u": ");
            if (colon >= 0 && line.mid(colon).startsWith(u": Video: "))
                ++m_videoStreams;
        }
        start = end + 1;
    }
    // A line is short; one without an end for this long is no stream line.
    constexpr qsizetype LongestKept = 4096;
    m_probeLine = text.mid(start).right(LongestKept);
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
    m_stage = Stage::Encode;
    m_tail.clear();
    m_speed = 0.0;
    m_speedTail.clear();
    m_time = 0.0;
    m_bar = m_total ? 0 : Busy;
}

void ConsoleProgress::readSpeed(const QString& piece)
{
    // "speed=20.8x", "speed= 1.5x", "speed=N/A"; the last complete one counts.
    static const QString marker = QStringLiteral("speed=");
    const QString text = m_speedTail + piece;
    m_speedTail.clear();
    qsizetype at = IndexOfIgnoringAsciiCase(text, marker, 0);
    while (at >= 0) {
        qsizetype i = at + marker.size();
        while (i < text.size() && text[i] == u' ')
            ++i;
        const qsizetype numberStart = i;
        while (i < text.size() && (text[i].isDigit() || text[i] == u'.'))
            ++i;
        if (i >= text.size()) {
            m_speedTail = text.mid(at);
            return;
        }
        if (text[i] == u'x' && i > numberStart)
            m_speed = QStringView(text).mid(numberStart, i - numberStart).toDouble();
        else
            m_speed = 0.0; // N/A, or not a speed
        at = IndexOfIgnoringAsciiCase(text, marker, i);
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
