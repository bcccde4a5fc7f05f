/*
 * Formats a failed assertion as one line of text and passes it to a replaceable handler.
 * EngineAssert forwards to the installed handler; both handlers here build the text in a stack
 * buffer and log it, and the fatal one then ends the program with it.
 */
#include <Kiva/Engine/Fw/Assert.h>

#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Fw::Framework {
namespace {

// Never null: it starts as the reporting form and SetAssertHandler swaps null for that form, so
// EngineAssert calls it untested.
AssertHandler gHandler = &AssertReportHandler;

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

std::size_t FormatAssertText(char* out, std::size_t size, const char* expression, const char* message,
                             const char* file, int line, const char* component) {
    if (!out || size == 0) return 0;
    const int n = component
                      ? std::snprintf(out, size, "%s(%d):[%s] <assert> (%s) %s\n", OrEmpty(file), line, component,
                                      OrEmpty(expression), OrEmpty(message))
                      : std::snprintf(out, size, "%s(%d): <assert> (%s) %s\n", OrEmpty(file), line,
                                      OrEmpty(expression), OrEmpty(message));
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length the whole text needed, not what was stored. With size 2048 and a
    // need of 3000 the answer is 2047, the characters really in the buffer.
    return std::size_t(n) < size ? std::size_t(n) : size - 1;
}

int AssertReportHandler(const char* expression, const char* message, const char* file, int line,
                        const char* component) {
    char text[kAssertTextSize];
    FormatAssertText(text, sizeof text, expression, message, file, line, component);
    return ::Varn::Kiva::Engine::EngineLog(text, 6);
}

int AssertFatalHandler(const char* expression, const char* message, const char* file, int line,
                       const char* component) {
    char text[kAssertTextSize];
    const std::size_t length = FormatAssertText(text, sizeof text, expression, message, file, line, component);
    ::Varn::Kiva::Engine::EngineLog(text, 6);
    // The log sink may be silent; the reason must still reach standard error.
    if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
    // The text goes through "%s" because the asserted expression may hold percent signs. Nothing
    // is returned after this call, so it must not come back.
    plat::os::fatal("%s", text);
}

void SetAssertHandler(AssertHandler handler) { gHandler = handler ? handler : &AssertReportHandler; }
AssertHandler GetAssertHandler() { return gHandler; }

int EngineAssert(const char* expression, const char* message, const char* file, int line, const char* component) {
    return gHandler(expression, message, file, line, component);
}

}  // namespace Varn::Kiva::Engine::Fw::Framework
