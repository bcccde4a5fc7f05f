// The engine's assertion handler: receives the expression text, a message, the source file,
// the line and an optional component name, formats them and sends the text to the engine log
// at level 6. The framework installs the fatal form (stops the program after logging) or the
// reporting form (returns the log sink's result).
#pragma once
#include <cstddef>

namespace Varn::Kiva::Engine::Fw::Framework {

using AssertHandler = int (*)(const char* expression, const char* message, const char* file, int line,
                              const char* component);

constexpr std::size_t kAssertTextSize = 2048;  // at most 2,047 characters are kept

// "%s(%d):[%s] <assert> (%s) %s\n" (file, line, component, expression, message) when a
// component is given, else "%s(%d): <assert> (%s) %s\n". Null texts print as empty. Returns
// the length written (truncated to size - 1).
std::size_t FormatAssertText(char* out, std::size_t size, const char* expression, const char* message,
                             const char* file, int line, const char* component);

int AssertReportHandler(const char* expression, const char* message, const char* file, int line,
                        const char* component);
// Logs like the reporting form, then stops the program with the same text.
int AssertFatalHandler(const char* expression, const char* message, const char* file, int line,
                       const char* component);

void SetAssertHandler(AssertHandler handler);  // null installs the reporting form
AssertHandler GetAssertHandler();
// Calls the installed handler.
int EngineAssert(const char* expression, const char* message, const char* file, int line,
                 const char* component = nullptr);

}  // namespace Varn::Kiva::Engine::Fw::Framework
