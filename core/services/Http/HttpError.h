#pragma once
// The one error type of the HTTP layer. Callers that only show the message
// catch std::exception; callers that care why can look at kind() and status().

#include <QString>

#include <stdexcept>

namespace ZOLT::Win10::Core::Services {

class HttpError : public std::runtime_error
{
public:
    enum class Kind {
        InvalidAddress,  // nothing was sent
        Network,         // no usable reply: refused, reset, time-out, ...
        Status,          // the service answered with a status outside 2xx
        Decoding,        // the reply names a charset we cannot read
    };

    HttpError(Kind kind, const QString& message, int status = 0)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_status(status), m_message(message)
    {
    }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }  // the HTTP status for Kind::Status, else 0
    QString message() const { return m_message; }

private:
    Kind m_kind;
    int m_status;
    QString m_message;
};

} // namespace ZOLT::Win10::Core::Services
