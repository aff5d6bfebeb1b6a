#pragma once

#include <QException>
#include <QString>

#include <string>

namespace ZOLT::Win10::Core::Models {

// The till's own failure: a message for the cashier or the log. It derives from
// QException so that a failure on a worker thread (QtConcurrent) reaches the
// waiting caller as this very type, not as a QUnhandledException.
class ZoltError : public QException
{
public:
    explicit ZoltError(const QString& message) : m_message(message), m_utf8(message.toStdString()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

    void raise() const override { throw *this; }
    ZoltError* clone() const override { return new ZoltError(*this); }

private:
    QString m_message;
    std::string m_utf8;
};

}  // namespace ZOLT::Win10::Core::Models

// Declares a subclass of a ZoltError type that keeps its own type when it is
// carried across threads by QFuture.
#define ZOLT_DECLARE_ERROR(Name, Base)                           \
    class Name : public Base                                     \
    {                                                            \
    public:                                                      \
        using BaseError = Base;                                  \
        using BaseError::BaseError;                              \
        void raise() const override { throw *this; }             \
        Name* clone() const override { return new Name(*this); } \
    };
