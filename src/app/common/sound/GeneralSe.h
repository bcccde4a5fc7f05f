// The "general" group's 3-D sound plays the scene reaches, as fire and forget: each is
// recorded, in order, for tests, and plays through the sound interface (values: fade-in,
// start offset, range; positional is the create flag). Without an interface nothing plays
// (-1, one log line).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/sound/driver/SoundControllerProxy.h>

#include <cstdint>
#include <vector>

namespace vireo::sound {

struct GeneralSe3dCall {
    FixedName key{};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float values[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t positional = 0;
};

// One 2-D play of a sound set: the set, the key, the fade-in and the create flag.
struct Sound2dCall {
    FixedName set{};
    FixedName key{};
    float fadeIn = 0.0f;
    std::int32_t option = 0;
};

// One 3-D play of a sound set at a point: the set, the key, the point and the fade-in.
struct Sound3dCall {
    FixedName set{};
    FixedName key{};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fadeIn = 0.0f;
};

// A sound without position, recorded like the 3-D plays; out (may be null) holds it while it
// plays. Without an interface nothing plays and out stays as it was. Any thread.
void play2d(SoundHandle* out, const FixedName& set, const FixedName& key, float fadeIn, std::uint8_t option);

// A sound of a set at a point, recorded like the others; out (may be null) holds it while it
// plays. Without an interface nothing plays and out stays as it was. Any thread.
void play3d(SoundHandle* out, const FixedName& set, const FixedName& key, const float position[4], float fadeIn,
            std::uint8_t option);

// The driver sound id of the play, -1 when nothing started. Any thread.
std::int32_t playGeneralSe3d(const FixedName& key, const float position[4], float a, float b, float c,
                             std::int32_t positional);

namespace testing {
// Every call so far, oldest first; empties the record.
std::vector<GeneralSe3dCall> takeGeneralSe3dCalls();
std::vector<Sound2dCall> takeSound2dCalls();
std::vector<Sound3dCall> takeSound3dCalls();
}  // namespace testing

}  // namespace vireo::sound
