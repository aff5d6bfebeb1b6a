#pragma once
// The one error type of the SQL Server client. what() is the message that a
// cashier or the settings screen may see; it never holds a password.

#include <QString>

#include <stdexcept>

namespace ZOLT::Win10::Core::Helpers {

class SqlException : public std::runtime_error
{
public:
    explicit SqlException(const QString& message, int number = 0, const QString& sqlState = {})
        : std::runtime_error(message.toStdString()),
          m_message(message),
          m_number(number),
          m_sqlState(sqlState)
    {}

    QString message() const { return m_message; }
    int number() const { return m_number; }  // the server's error number, 0 for client failures
    QString sqlState() const { return m_sqlState; }

    // True when the command reached the server but the call failed on the
    // client's side before the server's answer was in (connection lost,
    // time-out): what the command does may have been done.
    bool mayHaveTakenEffect() const { return m_mayHaveTakenEffect; }
    void setMayHaveTakenEffect(bool value) { m_mayHaveTakenEffect = value; }

private:
    QString m_message;
    int m_number;
    QString m_sqlState;
    bool m_mayHaveTakenEffect = false;
};

}  // namespace ZOLT::Win10::Core::Helpers
