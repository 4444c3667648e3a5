#pragma once

#include <QString>
#include <QtGlobal>

namespace tq {

// Layer: application (tq_app); depends on App's version query.
// One reading of the operating-system version (10.6.8 -> 10, 6, 8).
class MacSystemVersion
{
public:
    qint32 First = 0;
    qint32 Second = 0;
    qint32 Third = 0;
    bool valid = false;

    // The three numbers' decimal forms joined ("1068"); empty when not valid.
    QString Name() const;
    // Reads the version through App::queryVersion.
    void Constructor();
};

} // namespace tq
