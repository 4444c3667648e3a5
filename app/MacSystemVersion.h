#pragma once

#include "app/SystemQueries.h"

#include <QString>
#include <QtGlobal>

namespace tq {

// Layer: application (tq_app); depends on the system queries only (App depends on it).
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
    // Reads the version through query (the application passes its own, which tests replace).
    void Constructor(const VersionQuery& query = SystemVersionBySelector);
};

} // namespace tq
