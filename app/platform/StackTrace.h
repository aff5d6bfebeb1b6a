#pragma once
// Stack traces for the crash log. Every throw on every thread records the
// stack at the throw site (a wrapper around the C++ runtime's throw), so an
// error caught far away — in the event dispatch or in std::terminate — can
// still tell where it came from.

#include <QString>

namespace ZOLT::Platform::StackTrace {

// The stack at the throw of the exception object thrown last on this thread
// when that is thrownObject (the address a catch by reference binds to; null
// accepts whatever was thrown last); otherwise the stack of the caller.
// One frame a line ("   at function (module+offset)"), lines separated by
// CR LF, nothing after the last.
QString OfThrow(const void* thrownObject);

// The stack of the caller, in the same form.
QString Current();

// Called by the throw wrapper (ThrowHook.cpp) for every throw, with the
// return address into the function that threw.
void RecordThrow(const void* object, const void* throwSite);

// Defined beside the throw wrapper and read here, so that linking this unit
// always brings the wrapper along: a runtime linked ahead of our libraries
// (a sanitizer's) also defines the throw, and the linker would otherwise
// leave the wrapper's archive member out and record nothing.
extern const bool ThrowHookLinked;

}  // namespace ZOLT::Platform::StackTrace
