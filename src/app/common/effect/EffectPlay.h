// Effect creation as the scene asks for it. Game effects do not play yet: both request forms
// answer the absent handle (-1, one log line each). The object form records each request, in
// order, for tests; the bound-instance form goes to the effect packs' player once one is
// installed (none is yet).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <vector>

namespace vireo::effect {

// An effect placed by the scene's object operations.
// reset gives the defaults: no owner, identity matrix, kind (category) 6, leaf index
// (value) -1, byte (priority) 255.
struct EffectCreateInfo {
    FixedName name{};
    std::uint32_t word = 0;
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    std::int32_t owner = -1;
    std::int32_t value = -1;
    std::int32_t kind = 6;
    std::int32_t part = 0;  // -1: the owner's origin
    std::uint8_t byte = 255;
    std::int32_t value2 = 0;
    void reset() {
        *this = EffectCreateInfo{};
        matrix.setIdentity();
    }
};

// The effect handle, -1 while game effects are absent. Any thread.
std::int32_t playEffect(const EffectCreateInfo& info);

namespace testing {
std::vector<EffectCreateInfo> takePlayedEffects();
}  // namespace testing

// An effect instance bound to a scene object by its number (the actor's transformation).
struct EffectCreateRequest {
    FixedName name{};
    std::int32_t number = -1;
    std::int32_t object = -1;
    std::uint32_t flags = 0;
    std::int32_t instance = 0;
};

struct EffectPlayer {
    std::int32_t (*play)(const EffectCreateRequest& request) = nullptr;
    bool (*alive)(std::int32_t handle) = nullptr;
    void (*finish)(std::int32_t handle) = nullptr;
};
void setEffectPlayer(const EffectPlayer& player);

// The handle of the new instance, -1 when none was made.
std::int32_t playEffect(const EffectCreateRequest& request);
bool isEffectAlive(std::int32_t handle);
void finishEffect(std::int32_t handle);

}  // namespace vireo::effect
