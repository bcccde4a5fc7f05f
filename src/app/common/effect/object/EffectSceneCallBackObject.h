// The effect subsystem's scene event: for a scene actor whose character is a battle
// character of type 10 it plays the six leaves 0x200013..0x200018 of "v7dc4ff15e210df"
// bound to the actor; for anything else it does nothing. The scene's callback object of
// the effect manager calls it from its event operation (the scene's callback base lives
// above this library), on the main thread.
#pragma once
#include <cstdint>

namespace vireo::effect {

constexpr std::int32_t kSceneCallbackEffectCount = 6;
constexpr std::int32_t kSceneCallbackFirstLeaf = 0x200013;
constexpr const char* kSceneCallbackResource = "v7dc4ff15e210df";

// payload: the event record's payload words (the first is the scene object handle). Always 0.
std::int32_t invokeEffectSceneCallback(const std::int32_t* payload);

}  // namespace vireo::effect
