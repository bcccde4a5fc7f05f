/*
 * Formats into a fixed stack buffer, truncating longer text, and passes it on through "%s" so
 * percent signs stay literal.
 */
#include <util/lib_gf/LibGfLocal.h>

#include <cstdarg>
#include <cstdio>

#include <util/lib_sys/DebugLog.h>

namespace Gf::detail {

void debugPrint(const char* format, ...) {
    char text[vireo::kDebugTextBufferSize];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    vireo::debugPrintf("%s", text);
}

}  // namespace Gf::detail
