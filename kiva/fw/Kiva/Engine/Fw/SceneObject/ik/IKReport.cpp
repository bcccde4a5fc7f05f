/*
 * Formats a message into a fixed stack buffer and logs it as one line.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdarg>
#include <cstdio>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

void IKReport(const char* format, ...) {
#ifdef VIREO_FUZZ_BUILD
    (void)format;
#else
    char text[1024];
    std::va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    if (n < 0) n = 0;
    // vsnprintf returns the untruncated length: 2000 becomes 1022, leaving the last two bytes for
    // line feed and terminator.
    if (n > int(sizeof text) - 2) n = int(sizeof text) - 2;
    text[n] = '\n';
    text[n + 1] = '\0';
    ::Varn::Kiva::Engine::EngineLog(text, 3);
#endif
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
