// The scene's development drawing switches the field debug page sets: the path search drawn
// around the player and the AI path search warnings. 0 at start; relaxed atomics (set on the
// kit's thread, read by the scene's debug drawing).
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo::scene {

struct SceneDebugSwitches {
    static inline std::atomic<std::int32_t> nearPlayerPathDraw{0};
    static inline std::atomic<std::int32_t> aiPathWarningDraw{0};
};

}  // namespace vireo::scene
