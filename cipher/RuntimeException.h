#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tq {

// Layer: cipher (tq_cipher); caught in one place by the settings record.
// The run-time error the cipher raises; its message is a fixed English text that callers
// may show or compare.
class RuntimeException : public std::exception
{
public:
    explicit RuntimeException(const QString& message);

    QString Message() const { return message; }
    const char* what() const noexcept override { return utf8.constData(); }

private:
    QString message;
    QByteArray utf8;
};

} // namespace tq
