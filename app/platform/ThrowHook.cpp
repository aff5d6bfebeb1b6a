// Wraps the C++ runtime's throw so that every throw records its stack (see
// StackTrace.h). The executable's definition takes the place of the runtime's
// for every library in the process. Kept apart from <cxxabi.h>, which
// declares the runtime's own.

#include "platform/StackTrace.h"

#include <dlfcn.h>

const bool ZOLT::Platform::StackTrace::ThrowHookLinked = true;

// The type's std::type_info is passed as void*, as the compiler declares it.
extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destroy)(void*))
{
    using Throw = void (*)(void*, void*, void (*)(void*));
    static const Throw realThrow = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    ZOLT::Platform::StackTrace::RecordThrow(object, __builtin_return_address(0));
    realThrow(object, type, destroy);
    __builtin_unreachable();
}
