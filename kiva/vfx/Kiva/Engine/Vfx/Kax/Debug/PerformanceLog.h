// The process-wide performance log of the effects debug tools: three pages of text lines
// ("Performance", "Scene", "DrawInfo"), a few counters and four drawing switches that the
// effect model and unit drawing consult (switch 1: a box round every drawn unit; switch 3: a
// box round every effect model). Nothing in the engine writes lines or sets switches; the debug
// tools do. Made on first use in the effects memory, gone with the effects manager. Main thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Debug {

class PerformanceLog {
public:
    static constexpr std::int32_t kPages = 3, kLines = 512, kLineBytes = 128, kCounters = 4, kSwitches = 4;

    struct Page {
        const char* title;
        char lines[kLines][kLineBytes];
        std::int32_t lineCount;
    };

    // The one log, made (and reset) on first use; null when no memory could be had.
    static PerformanceLog* Get();
    // The log of the process if made, else null; never makes one.
    static PerformanceLog* Find();
    static void Destroy();

    PerformanceLog() { Reset(); }
    // Empties the pages, clears the counters and switches, sets the titles.
    void Reset();

    Page pages[kPages];
    std::int32_t counters[kCounters];
    std::uint8_t switches[kSwitches];
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Debug
