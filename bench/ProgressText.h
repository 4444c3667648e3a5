#pragma once

// The console text of a long encode run, for the console and overhead benchmarks: progress
// lines as ffmpeg prints them, and their cutting into the pieces that reach the reader.

#include <algorithm>

#include <QByteArray>
#include <QRandomGenerator>

namespace tq::bench {

// The clock time HH:MM:SS.hh of frame n at 25 frames a second.
inline QByteArray clockTime(long long n)
{
    const long long hundredths = n * 4;
    const auto two = [](long long v) { return QByteArray::number(v).rightJustified(2, '0'); };
    return two(hundredths / 360000) + ':' + two(hundredths / 6000 % 60) + ':' +
           two(hundredths / 100 % 60) + '.' + two(hundredths % 100);
}

// The progress line of frame n, ended by a carriage return as ffmpeg ends it.
inline QByteArray progressLine(long long n)
{
    return QByteArray("frame=") + QByteArray::number(n).rightJustified(6, ' ') +
           " fps=512 q=-0.0 size=" + QByteArray::number(n * 12).rightJustified(9, ' ') +
           "kB time=" + clockTime(n) + " bitrate=2412.6kbits/s speed=20.5x    \r";
}

// Calls f with each piece of text in order, the pieces 1 to 256 bytes long; the sizes come
// from a fixed seed, so every run cuts the text the same way.
template <class F> void forEachPiece(const QByteArray& text, F&& f)
{
    QRandomGenerator sizes(20261213);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype size = std::min<qsizetype>(1 + sizes.bounded(256), text.size() - at);
        const QByteArray piece = text.mid(at, size);
        f(piece);
        at += size;
    }
}

} // namespace tq::bench
