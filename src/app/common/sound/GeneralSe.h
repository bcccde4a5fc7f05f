// The "general" group's 3-D sound plays the scene reaches, as fire and forget: each is
// recorded, in order, for tests, and plays through the sound interface (values: fade-in,
// start offset, range; positional is the create flag). Without an interface nothing plays
// (-1, one log line).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <vector>

namespace vireo::sound {

struct GeneralSe3dCall {
    FixedName key{};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float values[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t positional = 0;
};

// The driver sound id of the play, -1 when nothing started. Any thread.
std::int32_t playGeneralSe3d(const FixedName& key, const float position[4], float a, float b, float c,
                             std::int32_t positional);

namespace testing {
// Every call so far, oldest first; empties the record.
std::vector<GeneralSe3dCall> takeGeneralSe3dCalls();
}  // namespace testing

}  // namespace vireo::sound
