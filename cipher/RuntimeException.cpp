#include "cipher/RuntimeException.h"

namespace tq {

RuntimeException::RuntimeException(const QString& text)
    : message(text), utf8(text.toUtf8())
{
}

} // namespace tq
