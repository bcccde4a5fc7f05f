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

// A failed internal assertion of a detector: the hook, when one is registered, receives the
// detector and the text ("<file>(<line>): <condition>"); the caller carries on either way.
using AssertionHook = void (*)(const void* detector, const char* text);
void SetAssertionHook(AssertionHook hook);
AssertionHook GetAssertionHook();
void Assertion(const void* detector, const char* file, int line, const char* condition);

}  // namespace Varn::Kiva::Engine::Kinet::Base::Misc
