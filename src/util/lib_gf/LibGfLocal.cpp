#include <util/lib_gf/LibGfLocal.h>

#include <cstdarg>
#include <cstdio>

#include <plat/os/Process.h>

namespace Gf::detail {

void debugPrint(const char* format, ...) {
    char text[1024];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    plat::os::debugOutput(text);
}

}  // namespace Gf::detail
