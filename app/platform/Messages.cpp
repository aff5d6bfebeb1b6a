/*
 * Turns an exception or an exception_ptr into display text by rethrowing it and reading what() as
 * UTF-8.
 */
#include "platform/Messages.h"

namespace ZOLT::Platform {

QString MessageOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString MessageOf(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return MessageOf(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace ZOLT::Platform
