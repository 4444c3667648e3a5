#include "cipher/RuntimeException.h"

namespace tq {

RuntimeException::RuntimeException(const QString& message)
    : message(message), utf8(message.toUtf8())
{
}

} // namespace tq
