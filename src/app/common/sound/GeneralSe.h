// The "general" group's 3-D sound plays the scene reaches. Game sound does not play them yet:
// each answers the absent handle (-1, one log line) and is recorded, in order, for tests.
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

// The sound handle, -1 while game sound is absent. Any thread.
std::int32_t playGeneralSe3d(const FixedName& key, const float position[4], float a, float b, float c,
                             std::int32_t positional);

namespace testing {
// Every call so far, oldest first; empties the record.
std::vector<GeneralSe3dCall> takeGeneralSe3dCalls();
}  // namespace testing

}  // namespace vireo::sound
