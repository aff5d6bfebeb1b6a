#include "platform/StackTrace.h"

#include <QFileInfo>
#include <QStringList>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ZOLT::Platform::StackTrace {

namespace {

constexpr int MaxFrames = 64;

struct ThrowSite
{
    const void* object = nullptr;
    int depth = 0;
    void* frames[MaxFrames];
};

thread_local ThrowSite t_lastThrow;

QString functionName(const char* symbol)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : symbol);
}

// One frame: the function when the loader knows its name, and always the
// module with the offset, which addr2line turns into a source line.
QString describe(void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return QStringLiteral("   at 0x%1").arg(quintptr(address), 0, 16);
    const QString module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
    const auto offset = quintptr(address) - quintptr(info.dli_fbase);
    if (info.dli_sname)
        return QStringLiteral("   at %1 (%2+0x%3)").arg(functionName(info.dli_sname), module).arg(offset, 0, 16);
    return QStringLiteral("   at %1+0x%2").arg(module).arg(offset, 0, 16);
}

QString format(void* const* frames, int depth)
{
    QStringList lines;
    lines.reserve(depth);
    for (int i = 0; i < depth; ++i)
        lines << describe(frames[i]);
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

void RecordThrow(const void* object, const void* throwSite)
{
    // The trace starts at the frame that threw. Counting the frames above it
    // is not enough: a sanitizer's runtime puts frames of its own between.
    constexpr int Above = 4;
    void* frames[MaxFrames + Above];
    const int depth = backtrace(frames, MaxFrames + Above);
    int first = 0;
    while (first < depth && first < Above && frames[first] != throwSite)
        ++first;
    if (first == depth || frames[first] != throwSite)
        first = std::min(2, depth);  // this function and the wrapper
    ThrowSite& site = t_lastThrow;
    site.object = object;
    site.depth = std::min(depth - first, MaxFrames);
    for (int i = 0; i < site.depth; ++i)
        site.frames[i] = frames[i + first];
}

QString OfThrow(const void* thrownObject)
{
    const ThrowSite& site = t_lastThrow;
    if (ThrowHookLinked && site.depth > 0 && (!thrownObject || site.object == thrownObject))
        return format(site.frames, site.depth);
    return Current();
}

QString Current()
{
    void* frames[MaxFrames];
    const int depth = backtrace(frames, MaxFrames);
    // Leave out this function itself.
    return depth > 1 ? format(frames + 1, depth - 1) : QString();
}

}  // namespace ZOLT::Platform::StackTrace
