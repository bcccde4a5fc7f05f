/*
 * Formats each message in a stack buffer and passes it to EngineLog, which takes the text before
 * the level.
 */
#include <Kiva/Engine/Cut/Common/CutLog.h>

#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace Varn::Kiva::Engine::Cut::Common {

void CutLog(int level, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    EngineLog(line, level);
}

void CutLogLine(int level, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf answers the uncut length, so it is limited to 1,022: a 2,000-character message
    // gets its line feed at index 1,022 and its terminator at 1,023.
    const std::size_t at = static_cast<std::size_t>(n) < sizeof line - 2 ? static_cast<std::size_t>(n) : sizeof line - 2;
    line[at] = '\n';
    line[at + 1] = '\0';
    EngineLog(line, level);
}

}  // namespace Varn::Kiva::Engine::Cut::Common
