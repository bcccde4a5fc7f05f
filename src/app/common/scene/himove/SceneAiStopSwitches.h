// Development switches that hold every non-player character or every enemy still: the field
// AI stops their AI, and the high-level movement controls refuse to move them. 0 at start;
// set by the field debug page. Relaxed atomics: set on the kit's thread, read on the update's.
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo::scene {

inline std::atomic<std::int32_t> gNpcAiStopped{0};
inline std::atomic<std::int32_t> gEnemyAiStopped{0};

}  // namespace vireo::scene
