#include "conversion/Destination.h"

#include <QFontMetricsF>
#include <QList>

#include <algorithm>

namespace tq {

namespace {

// The UTF-16 offset at which each character (code point) of `text` starts,
// followed by the text's end, so that a count of characters never cuts a
// surrogate pair in two.
QList<qsizetype> characterStarts(const QString& text)
{
    QList<qsizetype> starts;
    starts.reserve(text.size() + 1);
    qsizetype i = 0;
    while (i < text.size()) {
        starts.append(i);
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
    }
    starts.append(text.size());
    return starts;
}

} // namespace

int CanvasTxtWidth(const QString& text, const QFont& font, int labelWidth, int* lastWidth)
{
    if (lastWidth)
        *lastWidth = 0;
    const QList<qsizetype> starts = characterStarts(text);
    const qsizetype length = starts.size() - 1;
    const QFontMetricsF metrics(font);
    const int limit = labelWidth - 8;
    int wsizeInt = 0;
    for (qsizetype i = 0; i < length; ++i) {
        wsizeInt = int(i + 1);
        const int width = int(metrics.horizontalAdvance(text.left(starts[i]))); // fraction dropped
        if (lastWidth)
            *lastWidth = width;
        if (width > limit)
            break;
    }
    return wsizeInt;
}

QString ShortPath(const QString& text, int wsizeInt)
{
    const QList<qsizetype> starts = characterStarts(text);
    const qsizetype length = starts.size() - 1;
    if (wsizeInt >= length)
        return text;
    const double h = wsizeInt / 2.0;
    // A very small count gives a negative head: it is then empty.
    const qsizetype head = std::max<qsizetype>(0, qsizetype(h - 4));
    const qsizetype tail = std::max<qsizetype>(0, qsizetype(h));
    return text.left(starts[head]) + QStringLiteral("(...)") + text.mid(starts[length - tail]);
}

} // namespace tq
