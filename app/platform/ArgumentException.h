#pragma once
// An argument a caller should never have passed: carries the argument's name
// next to the message, so a crash entry says which one it was.

#include <stdexcept>
#include <string>

namespace ZOLT::Platform {

class ArgumentException : public std::invalid_argument
{
public:
    ArgumentException(const std::string& message, std::string paramName)
        : std::invalid_argument(message),
          m_paramName(std::move(paramName))
    {}

    const std::string& ParamName() const { return m_paramName; }

private:
    std::string m_paramName;
};

}  // namespace ZOLT::Platform
