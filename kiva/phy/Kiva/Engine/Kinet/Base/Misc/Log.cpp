#include <Kiva/Engine/Kinet/Base/Misc/Log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include <plat/os/Clock.h>

#include <Kiva/Engine/Kinet/Base/Misc/Timer.h>
#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Engine::Kinet::Base::Misc {
namespace {

constexpr int kBufferSize = 512;
std::atomic<AssertionHook> gAssertionHook{nullptr};

void Send(const char* prefix, int prefixType, int textType, int endType, const char* format, va_list args) {
    IMessageHandler* handler = GetMessageHandler();
    if (!handler) return;
    char text[kBufferSize];
    std::vsnprintf(text, sizeof text, format, args);
    handler->OnMessage(prefix, prefixType);
    handler->OnMessage(text, textType);
    handler->OnMessage("\n", endType);
}

}  // namespace

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Send("DuzavarERI: ", 0, 0, 0, format, args);
    va_end(args);
}

void PrintWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Send("DuzavarERI: ", 1, 1, 1, format, args);
    va_end(args);
}

void PrintError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Send("DuzavarERI: error: !", 0, 0, 2, format, args);
    va_end(args);
}

void SetAssertionHook(AssertionHook hook) { gAssertionHook.store(hook); }
AssertionHook GetAssertionHook() { return gAssertionHook.load(); }

void Assertion(const void* detector, const char* file, int line, const char* condition) {
    const AssertionHook hook = gAssertionHook.load();
    if (!hook) return;
    char text[kBufferSize];
    std::snprintf(text, sizeof text, "%s(%d): %s", file, line, condition);
    hook(detector, text);
}

std::uint64_t GetMicroseconds() { return plat::os::microseconds(); }

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
