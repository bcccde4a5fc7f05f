/*
 * Formats printf-style text into a fixed stack buffer, which vsnprintf terminates even when the
 * text is too long, then logs it.
 */
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>

#include <cstdarg>
#include <cstdio>

#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

void Report(int level, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ::Varn::Kiva::Engine::EngineLog(text, level);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
