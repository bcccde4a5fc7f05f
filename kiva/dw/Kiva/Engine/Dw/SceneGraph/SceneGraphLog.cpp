/*
 * Formats a report into a stack buffer, makes sure it ends in a line feed and passes it to the
 * installed callback. The text lives only during that call, so a callback that keeps it must copy
 * it.
 */
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

void DefaultLogCallback(const char* text, int level) {
    if (level != 1) std::fputs(text, stderr);
}

// Constant initialization lets Log work even from constructors of static objects.
constinit LogCallback logCallback = DefaultLogCallback;

void Log(int level, const char* format, ...) {
    constexpr std::size_t kSize = 1024;
    char text[kSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, kSize, format, args);
    va_end(args);
    if (n < 0) return;
    std::size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n') {
        // A cut text loses its last character to the line feed.
        if (length + 1 >= kSize) length = kSize - 2;
        text[length] = '\n';
        text[length + 1] = '\0';
    }
    if (LogCallback sink = logCallback) sink(text, level);
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
