#pragma once

#include <QFont>
#include <QString>

namespace tq {

// How many leading characters of `text` the destination label can show: the
// prefixes of `text` are measured in `font`, whole pixels, against the label's
// width less 8. The answer is k + 1 for the shortest prefix of k characters
// (0 <= k < length) that is wider than that, else the length of `text`; 0 for
// an empty text. The whole text is never measured. Characters are Unicode code
// points. With lastWidth, the width of the last prefix measured is left there (0 when
// nothing was measured).
int CanvasTxtWidth(const QString& text, const QFont& font, int labelWidth,
                   int* lastWidth = nullptr);

// `text` itself when it has no more than `wsizeInt` characters; otherwise its
// head, "(...)" and its tail, with h = wsizeInt / 2: the first h - 4 and the last
// h characters, fractions dropped. Characters are Unicode code points.
QString ShortPath(const QString& text, int wsizeInt);

} // namespace tq
