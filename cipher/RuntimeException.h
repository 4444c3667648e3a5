#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace tq {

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
