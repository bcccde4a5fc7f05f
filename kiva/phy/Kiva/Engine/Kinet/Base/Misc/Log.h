// The library's log sinks through the registered message handler. Each formats into 512
// bytes (longer text is cut) and sends prefix, text and a line end as three messages:
// Print "DuzavarERI: " at type 0; PrintWarning the same at type 1; PrintError
// "DuzavarERI: error: !" and the text at type 0, the line end at type 2. Without a handler
// nothing is formatted or sent. Any thread.
#pragma once

namespace Varn::Kiva::Engine::Kinet::Base::Misc {

void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The library's failed checks ("file(line): condition") reach the replaceable handler.
using AssertHandler = void (*)(const char* text);
void AssertFailed(const char* text);
// Sends the text at severity 2 when a handler is registered, then ends the program: a
// failed check is a broken precondition, not something to recover from.
[[noreturn]] void DefaultAssertHandler(const char* text);
AssertHandler GetAssertHandler();

namespace testing {
// Replaces the assertion handler (null drops assertions); tests put the old one back.
void SetAssertHandler(AssertHandler handler);
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
