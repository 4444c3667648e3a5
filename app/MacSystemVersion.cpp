#include "app/MacSystemVersion.h"

namespace tq {

QString MacSystemVersion::Name() const
{
    if (!valid)
        return {};
    return QString::number(First) + QString::number(Second) + QString::number(Third);
}

void MacSystemVersion::Constructor(const VersionQuery& query)
{
    const auto major = query(QStringLiteral("sys1"));
    if (major) {
        const auto minor = query(QStringLiteral("sys2"));
        if (minor) {
            const auto bugfix = query(QStringLiteral("sys3"));
            if (bugfix) {
                First = *major;
                Second = *minor;
                Third = *bugfix;
                valid = true;
                return;
            }
        }
    }

    // The older selector packs the version in binary-coded decimal: 0x1068 is 10.6.8.
    const auto packed = query(QStringLiteral("sysv"));
    if (!packed)
        return;
    const qint32 bcd = *packed;
    valid = true;
    Third = bcd & 0xF;
    Second = (bcd / 16) & 0xF;
    First = ((bcd / 4096) & 0xF) * 10 + ((bcd / 256) & 0xF);
}

} // namespace tq
