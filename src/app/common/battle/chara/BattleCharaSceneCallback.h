// A battle character's scene callback: registered with the scene when made, it receives the
// events of the character's scene object and routes them back to the character by handle.
// The battle main object keeps one with no owner, whose events change nothing.
#pragma once
#include <app/common/scene/core/SceneCallback.h>

#include <cstdint>

namespace vireo::battle {

class BattleCharaSceneCallback : public scene::SceneCallbackObject<BattleCharaSceneCallback> {
public:
    BattleCharaSceneCallback() = default;
    explicit BattleCharaSceneCallback(std::int32_t owner) : owner(owner) {}

    // Event 23 clears the clip-event flags (168 to 175) of a live owner; every other event,
    // and any event after the owner went, changes nothing. Always 0.
    std::int32_t onEvent(std::int32_t object, std::int32_t code, std::int32_t value, const scene::SceneValue16& first,
                         const scene::SceneValue16& second);

    std::int32_t owner = -1;
};

// A callback for the character, kept by the scene until command 6 lets it go; its
// registration id, -1 when it could not be made or registered (no scene).
std::int32_t createBattleCharaSceneCallback(std::int32_t owner);

}  // namespace vireo::battle
