// The framework's log hook: engine and game code hand it a text and a level; the game installs
// the handler that decides whether and how to print (its log switch). With no handler
// installed the hook does nothing. Any thread; the handler must be thread-safe.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw {

using FrameworkLogHandler = void (*)(const char* text, std::int32_t level);
void setFrameworkLogHandler(FrameworkLogHandler handler);  // null: none
void frameworkLog(const char* text, std::int32_t level);
// printf-style; texts longer than 511 bytes are cut.
void frameworkLogf(std::int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Varn::Kiva::Engine::Fw
