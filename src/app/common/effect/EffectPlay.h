// Effect creation as the scene asks for it. Game effects do not play yet: playEffect answers the
// absent handle (-1, one log line) and records each request, in order, for tests.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <vector>

namespace vireo::effect {

struct EffectCreateInfo {
    FixedName name{};
    std::uint32_t word = 0;
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    std::int32_t owner = -1;
    std::int32_t value = 0;
    std::int32_t kind = 0;
    std::int32_t part = 0;  // -1: the owner's origin
    std::uint8_t byte = 0;
    std::int32_t value2 = 0;
    void reset() { *this = EffectCreateInfo{}; }
};

// The effect handle, -1 while game effects are absent. Any thread.
std::int32_t playEffect(const EffectCreateInfo& info);

namespace testing {
std::vector<EffectCreateInfo> takePlayedEffects();
}  // namespace testing

}  // namespace vireo::effect
