#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace tq {

// The running system's version by four-character selector: "sys1" major,
// "sys2" minor, "sys3" maintenance, "sysv" the three packed in binary-coded
// decimal (0x1068). Nothing when the system cannot answer. On macOS from the
// running OS version; elsewhere from the OS product version, so Debian 12 reads
// 12, 0, 0 and the packed form is not available.
std::optional<qint32> SystemVersionBySelector(const QString& selector);

// A version query by selector, as SystemVersionBySelector answers it.
using VersionQuery = std::function<std::optional<qint32>(const QString& selector)>;

// The user locale's text, for example "fr_FR" (macOS: through osascript).
QString SystemUserLocale();

} // namespace tq
