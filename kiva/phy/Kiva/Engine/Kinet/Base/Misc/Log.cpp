/*
 * Formats printf-style text for the registered message handler, routes failed checks to a
 * replaceable handler, and supplies a bounded string formatter and a microsecond clock. The print
 * functions differ only in the prefix and type numbers they pass to Send, which looks the message
 * handler up anew for each message. A failed check goes through gAssertHandler, which starts as
 * the handler that aborts.
 */
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <plat/os/Clock.h>

#include <Kiva/Engine/Kinet/Base/Misc/Timer.h>
#include <Kiva/Engine/Kinet/Base/Misc/FormatString.h>
#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Engine::Kinet::Base::Misc {
namespace {

constexpr int kBufferSize = 512;

// vsnprintf terminates within the buffer, so at most 511 characters of text go out.
void Send(const char* prefix, int prefixType, int textType, int endType, const char* format, va_list args) {
    IMessageHandler* handler = GetMessageHandler();
    if (!handler) return;
    char text[kBufferSize];
    std::vsnprintf(text, sizeof text, format, args);
    handler->Output(prefix, prefixType);
    handler->Output(text, textType);
    handler->Output("\n", endType);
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

namespace {
AssertHandler gAssertHandler = DefaultAssertHandler;
}

void testing::SetAssertHandler(AssertHandler handler) { gAssertHandler = handler; }
AssertHandler GetAssertHandler() { return gAssertHandler; }

void AssertFailed(const char* text) {
    if (gAssertHandler) gAssertHandler(text);
}

// The text goes to the handler as it is, not through a format, so a % in a failed condition does
// no harm.
void DefaultAssertHandler(const char* text) {
    if (IMessageHandler* handler = GetMessageHandler()) handler->Output(text, 2);
    std::abort();
}

// Longer results are cut but still terminated; the array reference rejects buffers of another size
// at compile time.
void FormatString(char (&buffer)[kFormatStringSize], const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, kFormatStringSize, format, args);
    va_end(args);
}

std::uint64_t GetMicroseconds() { return plat::os::microseconds(); }

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
