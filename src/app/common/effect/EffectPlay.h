// The request record of playEffect and the bound-instance form the scene's transformations
// use. playEffect registers a simple effect with the effect manager and queues its creation;
// the handle is -1 when there is no manager or it refuses. The bound-instance form goes to
// the effect packs' player once one is installed (none is yet).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <vector>

namespace vireo::effect {

class ISimpleEffectListener;

// reset gives the defaults but leaves resourceName and bindHandle to the caller (callers
// zero the name and set -1 for no bind).
struct EffectCreateInfo {
    FixedName resourceName{};
    std::int32_t leafId = -1;  // negative: the whole resource
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    std::int32_t bindHandle = -1;  // the scene object to bind to
    ISimpleEffectListener* listener = nullptr;
    std::uint32_t flags = 0;  // 0x1: matrix is local; the others become effect flags
    std::int32_t slot = 0;    // the action slot (part) of the bound actor; -1 its origin
    std::int32_t category = 6;
    std::int32_t meshMask = -1;
    std::int32_t creationWord = 0;
    std::int32_t priority = 255;  // only 0..127 can be evicted
    std::int32_t abilityBits = 0;
    std::int32_t userValue = -1;  // handed back with the effect to its listener's owner
    std::uint8_t alpha = 255;
    void reset() {
        leafId = -1;
        matrix.setIdentity();
        listener = nullptr;
        flags = 0;
        slot = 0;
        category = 6;
        meshMask = -1;
        creationWord = 0;
        priority = 255;
        abilityBits = 0;
        userValue = -1;
        alpha = 255;
    }
};

// The effect handle, -1 when nothing was registered. Any thread.
std::int32_t playEffect(const EffectCreateInfo& info);

namespace testing {
// The requests playEffect was given while there was no manager, oldest first (at most 256).
std::vector<EffectCreateInfo> takePlayedEffects();
// With handles on, plays without a manager answer 1, 2, 3 ... instead of -1, so a caller's
// bookkeeping of its handles can be followed; off by default and after takeStandInCalls(true).
void setStandInHandles(bool on);
// A call on a handle made while there was no manager: the function and its values.
struct StandInCall {
    const char* call = "";
    std::int32_t handle = -1;
    std::int32_t values[3] = {0, 0, 0};
    // The resource of a play: playEffectAtPosition is recorded here (its handle the one it
    // answered, its values category, creation word and flags), not among the played effects.
    FixedName resource{};
};
// The calls so far, oldest first (at most 1024); empties the record.
std::vector<StandInCall> takeStandInCalls();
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
// An instance handle of the installed player, or else a game effect handle.
bool isEffectAlive(std::int32_t handle);
void finishEffect(std::int32_t handle);

}  // namespace vireo::effect
