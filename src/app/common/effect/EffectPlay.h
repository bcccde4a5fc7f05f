// Effect instances by request: a creation record names the effect, its number, the scene
// object it is bound to, a flag word and an instance index. The effect packs' player comes
// with the effects engine; until one is installed every request answers -1 (said once) and
// no effect is alive.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::effect {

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
