// What the effects printer kept of its lines, for tests that check a report was made.
#pragma once
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdint>
#include <string>

namespace effect_test {

// The newest line kept at the level, or empty.
inline std::string lastLine(std::uint32_t level) {
    auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
    const std::int32_t n = printer->GetHistoryCount(level);
    const char* line = n > 0 ? printer->GetHistoryLine(level, n - 1) : nullptr;
    return line ? line : "";
}

// How many kept lines at the level hold the text.
inline std::int32_t countLines(std::uint32_t level, const char* text) {
    auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < printer->GetHistoryCount(level); ++i) {
        const char* line = printer->GetHistoryLine(level, i);
        n += line && std::string(line).find(text) != std::string::npos;
    }
    return n;
}

}  // namespace effect_test
