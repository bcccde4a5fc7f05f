// One long voice line of a battle (a taunt, a call between party members): its state (0 free,
// 1 requested; the voice playback advances it, 3 playing), the voice resource, the speaking
// character, its sound (-1 none started) and the playback side's marks.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

struct BattleLongVoiceBuffer {
    std::int32_t progress = 0;
    std::int32_t state = 0;
    FixedName resourceName{};
    FixedName charaName{};
    std::int32_t sound = -1;
    std::uint8_t loaded = 0;
    std::uint8_t tag = 0;

    bool inUse() const { return state != 0; }
    bool soundStarted() const { return sound != -1; }
};

}  // namespace vireo::battle
