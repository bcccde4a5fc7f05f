// One long voice line of a battle (a taunt, a call between party members): its state (0 free,
// 1 load requested, 2 loading, 3 playing), the voice resource, the speaking character, its
// sound (-1 none started) with the three words of the created sound, the playing mark (set
// when the sound is made) and the request's parameter. The sound, its words and the playing
// mark are written by the game-update thread: read and write them under the battle lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

struct BattleLongVoiceBuffer {
    std::int32_t progress = 0;  // the loader's request id
    std::int32_t state = 0;
    FixedName resourceName{};
    FixedName charaName{};
    std::int32_t sound = -1;
    std::uint32_t words[3] = {};
    std::uint8_t loaded = 0;  // the playing mark
    std::uint8_t tag = 0;     // the parameter of the sound's creation

    bool inUse() const { return state != 0; }
    bool soundStarted() const { return sound != -1; }
};

}  // namespace vireo::battle
