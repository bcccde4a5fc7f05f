/*
 * Passes log text to one process-wide handler, kept in an atomic pointer so that it can be changed
 * while other threads log.
 */
#include <Kiva/Engine/Fw/FrameworkLogHook.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace Varn::Kiva::Engine::Fw {
namespace {
std::atomic<FrameworkLogHandler> gHandler{nullptr};
}

void setFrameworkLogHandler(FrameworkLogHandler handler) {
    gHandler.store(handler);
}

void frameworkLog(const char* text, std::int32_t level) {
    // The pointer is loaded once, so the handler tested is the one called even if another thread
    // clears it in between.
    if (FrameworkLogHandler handler = gHandler.load()) handler(text != nullptr ? text : "", level);
}

void frameworkLogf(std::int32_t level, const char* format, ...) {
    FrameworkLogHandler handler = gHandler.load();
    if (handler == nullptr) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    handler(text, level);
}

}  // namespace Varn::Kiva::Engine::Fw
