// The cutscene player's preview settings: eight words, all 0 when made. The player's update
// reads only the preview loop flag, the low byte of the seventh word; nothing in the engine
// sets them (a preview tool would).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

struct PreviewParameter {
    std::uint32_t words[8] = {};
    bool IsPreviewLoop() const { return (words[6] & 0xFFu) != 0; }
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
