#pragma once
// The one road from a failure to the cashier: the text a caught exception
// carries, and the kind of a message a screen shows in its message line.
//
//     try { ... } catch (const std::exception& e) { ShowMessage(MessageOf(e), MessageKind::Error); }
//     try { ... } catch (...) { return MessageOf(std::current_exception()); }

#include <QString>

#include <exception>

namespace ZOLT::Platform {

// Error: drawn in the danger red. Success: in green, for what went through.
enum class MessageKind { Error, Success };

// The cashier's text of a failure: what it carries as its message. The till's
// own failures carry the cashier's text as UTF-8; so do the standard ones.
QString MessageOf(const std::exception& e);

// The same for whatever was thrown: "Unknown error" when it is no standard
// exception, an empty text when nothing was.
QString MessageOf(const std::exception_ptr& error);

}  // namespace ZOLT::Platform
