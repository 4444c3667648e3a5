#pragma once

// Text search that ignores ASCII letter case only: "Time=" matches "time=", while other
// letters must match exactly. Shared by the command builder and the console progress.

#include <QString>

namespace tq {

// 0-based index of the first occurrence of find in text at or after from; -1 when none.
// An empty find is never found.
inline qsizetype IndexOfIgnoringAsciiCase(QStringView text, QStringView find, qsizetype from)
{
    const auto fold = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') ? char16_t(u + (u'a' - u'A')) : u;
    };
    if (find.isEmpty() || from < 0)
        return -1;
    for (qsizetype i = from; i + find.size() <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < find.size() && fold(text[i + k]) == fold(find[k]))
            ++k;
        if (k == find.size())
            return i;
    }
    return -1;
}

} // namespace tq
