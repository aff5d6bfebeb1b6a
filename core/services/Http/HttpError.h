#pragma once
// The one error type of the HTTP layer. It is a ZoltError (header only, Qt
// Core), so screens show its message like any other failure of the till and
// it crosses threads in a QFuture as itself. Callers that care why it failed
// look at kind() and status().

#include "models/Errors.h"

namespace ZOLT::Win10::Core::Services {

class HttpError : public Models::ZoltError
{
public:
    enum class Kind {
        InvalidAddress,  // nothing was sent
        Network,         // no usable reply: refused, reset, time-out, ...
        Status,          // the service answered with a status outside 2xx
        Decoding,        // the reply names a charset we cannot read
    };

    HttpError(Kind kind, const QString& message, int status = 0)
        : ZoltError(message), m_kind(kind), m_status(status)
    {
    }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }  // the HTTP status for Kind::Status, else 0

    void raise() const override { throw *this; }
    HttpError* clone() const override { return new HttpError(*this); }

private:
    Kind m_kind;
    int m_status;
};

} // namespace ZOLT::Win10::Core::Services
