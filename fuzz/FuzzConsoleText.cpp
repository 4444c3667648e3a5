// libFuzzer target for reading the encoder's console text: RegexMe on arbitrary pieces, and
// ConsoleProgress fed a probe run and an encode run cut into arbitrary pieces.
//
// Input: the first byte picks the decoding (bit 0: UTF-8, else Latin-1); the rest is the
// probe run's text, a 0x01 byte, then the encode run's text; inside each run a 0x00 byte
// ends a piece. Every piece is also read by RegexMe with the two usual markers.
//
// Must hold: no crash; RegexMe gives 0 when its marker is absent and never NaN; the bar
// stays 0 during the probe run, within -1..100 during the encode run, is busy (-1) exactly
// when no duration is known, never goes back within a file, and EncodeText reports exactly
// the bar's changes; the duration read from the pieces is the one read from the probe's
// text in one piece, and so is the last position of the encode run.
#include "cipher/AsciiCase.h"
#include "conversion/ConsoleProgress.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "FuzzConsoleText: %s\n  text: %s\n", what, qPrintable(text.left(400)));
    std::abort();
}

void CheckRegexMe(const QString& piece, const QString& marker, int length)
{
    const float value = tq::RegexMe(piece, marker, length);
    if (std::isnan(value))
        Fail("RegexMe gave NaN", piece);
    if (tq::ascii::indexOf(piece, marker, 0) < 0 && value != 0.0f)
        Fail("RegexMe read a number although its marker is absent", piece);
}

QList<QString> Pieces(const QByteArray& run, bool utf8)
{
    QList<QString> pieces;
    for (const QByteArray& bytes : run.split('\0'))
        pieces.append(utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes));
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const QByteArray raw(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = raw.indexOf('\x01');
    const QList<QString> probe = Pieces(split < 0 ? raw : raw.left(split), utf8);
    const QList<QString> encode = Pieces(split < 0 ? QByteArray() : raw.mid(split + 1), utf8);

    const QString duration = QStringLiteral("Duration: ");
    const QString time = QStringLiteral("Time=");

    tq::ConsoleProgress progress;
    progress.StartFile();
    QString probeWhole;
    for (const QString& piece : probe) {
        CheckRegexMe(piece, duration, 21);
        CheckRegexMe(piece, time, 16);
        progress.ProbeText(piece);
        probeWhole += piece;
        if (progress.Bar() != 0)
            Fail("the bar moved during the probe run", probeWhole);
        if (progress.Total() < 0 || !std::isfinite(progress.Total()))
            Fail("a negative or infinite duration", probeWhole);
    }

    tq::ConsoleProgress oneProbe;
    oneProbe.StartFile();
    oneProbe.ProbeText(probeWhole);
    if (oneProbe.Total() != progress.Total() ||
        oneProbe.DurationKnown() != progress.DurationKnown())
        Fail("the duration depends on where the probe's text was cut", probeWhole);

    progress.StartEncode();
    tq::ConsoleProgress oneEncode = progress;
    QString encodeWhole;
    for (const QString& piece : encode) {
        CheckRegexMe(piece, time, 16);
        const int before = progress.Bar();
        const bool changed = progress.EncodeText(piece);
        encodeWhole += piece;
        const int bar = progress.Bar();
        if (bar < tq::ConsoleProgress::Busy || bar > 100)
            Fail("the bar left -1..100", encodeWhole);
        if ((bar == tq::ConsoleProgress::Busy) != !progress.DurationKnown())
            Fail("the bar is busy with a known duration, or not busy without one", encodeWhole);
        if (bar < before)
            Fail("the bar went back within a file", encodeWhole);
        if (changed != (bar != before))
            Fail("EncodeText did not report the bar's change", encodeWhole);
        if (!std::isfinite(progress.Time()))
            Fail("an infinite or NaN position", encodeWhole);
    }
    oneEncode.EncodeText(encodeWhole);
    if (oneEncode.Time() != progress.Time())
        Fail("the last position depends on where the encode text was cut", encodeWhole);
    return 0;
}
