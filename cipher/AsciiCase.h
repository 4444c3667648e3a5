#pragma once

#include <QString>
#include <QStringView>

namespace tq::ascii {

// Layer: the lowest (header only, Qt Core), so that every layer can include it.
// Texts in this system compare, search and change letter case on the ASCII letters A-Z and
// a-z only: "Time=" matches "time=" and "MAIN" matches "main", while "É" and "é" stay
// different, whatever the locale. The cipher upper-cases hexadecimal digits with it, the
// settings record compares names and words, the conversion core finds the encoder's markers.
//
//     ascii::equal(u"MAIN", u"main")                  // true
//     ascii::indexOf(u"frame= time=1", u"TIME=")      // 7
//     ascii::lower(u"CKbig")                          // "ckbig"

// The character with an upper-case ASCII letter made lower case; any other unchanged.
constexpr char16_t fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

constexpr char16_t upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

// Only ASCII letters change, so every character keeps its position.
inline QString lower(QStringView text)
{
    QString result = text.toString();
    for (QChar& c : result)
        c = QChar(fold(c.unicode()));
    return result;
}

inline QString upper(QStringView text)
{
    QString result = text.toString();
    for (QChar& c : result)
        c = QChar(upper(c.unicode()));
    return result;
}

inline bool equal(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a[i].unicode()) != fold(b[i].unicode()))
            return false;
    }
    return true;
}

inline bool startsWith(QStringView text, QStringView start)
{
    return start.size() <= text.size() && equal(text.first(start.size()), start);
}

inline bool endsWith(QStringView text, QStringView end)
{
    return end.size() <= text.size() && equal(text.last(end.size()), end);
}

// 0-based index of the first occurrence of find in text at or after from; -1 when there is
// none. An empty find is never found.
inline qsizetype indexOf(QStringView text, QStringView find, qsizetype from = 0)
{
    if (find.isEmpty() || from < 0)
        return -1;
    for (qsizetype i = from; i + find.size() <= text.size(); ++i) {
        if (equal(text.sliced(i, find.size()), find))
            return i;
    }
    return -1;
}

inline bool contains(QStringView text, QStringView find)
{
    return indexOf(text, find) >= 0;
}

} // namespace tq::ascii
