#include <genplib/GenpLocal.h>

#include <cstdarg>
#include <cstdio>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Process.h>

namespace genp_detail {

void report(const char* format, ...) {
#ifndef VIREO_FUZZ_BUILD  // quiet there: the fuzz build refuses most of its inputs
    constexpr int kLogWarning = 2;
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The engine's log sink: the game's debug print once the framework has installed it.
    Varn::Kiva::Engine::EngineLog(text, kLogWarning);
#else
    (void)format;
#endif
}

void assertFailed(const char* expression) {
    report("[genp]assert: %s\n", expression);
    plat::os::fatal("[genp]assert: %s", expression);
}

}  // namespace genp_detail
