#include <genplib/GenpLocal.h>

#include <cstdarg>
#include <cstdio>

#include <plat/os/Process.h>

namespace genp_detail {

void report(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    plat::os::debugOutput(text);
}

void assertFailed(const char* expression) {
    report("[genp]assert: %s\n", expression);
    plat::os::fatal("[genp]assert: %s", expression);
}

}  // namespace genp_detail
