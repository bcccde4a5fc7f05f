#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Sd {

void SdLog(int level, const char* format, ...) {
#ifdef VIREO_FUZZ_BUILD
    (void)level;
    (void)format;
#else
    char text[1024];
    va_list args;
    va_start(args, format);
    // 1,023 bytes for the text leaves room for the line feed and the terminator.
    std::vsnprintf(text, 1023, format, args);
    va_end(args);
    const std::size_t length = std::strlen(text);
    text[length] = '\n';
    text[length + 1] = '\0';
    EngineLog(text, level);
#endif
}

}  // namespace Varn::Kiva::Engine::Sd
