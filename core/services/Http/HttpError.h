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
        Network,  // no usable reply: refused, reset, time-out, ...
        TooLarge,  // the reply passed the size cap
        Status,  // the service answered with a status outside 2xx
        Decoding,  // the reply names a charset we cannot read
    };

    HttpError(Kind kind, const QString& message, int status = 0, bool mayHaveTakenEffect = false)
        : ZoltError(message),
          m_kind(kind),
          m_status(status),
          m_mayHaveTakenEffect(mayHaveTakenEffect)
    {}

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }  // the HTTP status for Kind::Status, else 0

    // True when a request that changes data reached the service but no whole
    // answer came back (connection lost or cut, time-out, a reply too large
    // or unreadable): the change may have been made. Never resent by itself.
    bool mayHaveTakenEffect() const { return m_mayHaveTakenEffect; }

    void raise() const override { throw *this; }
    HttpError* clone() const override { return new HttpError(*this); }

private:
    Kind m_kind;
    int m_status;
    bool m_mayHaveTakenEffect;
};

}  // namespace ZOLT::Win10::Core::Services
