#pragma once

#include <QString>

namespace tq {

// Layer: options (tq_options), a plain value. What the program found out as it started and
// only reads afterwards: the interface's language and the encoder to run. The application
// decides it once; the windows are given it as they are built.
struct Environment
{
    bool french = false; // the interface speaks French
    QString encoder;     // absolute path of the encoder program; empty: none found
};

} // namespace tq
