// Small geometry of the scene actors: the two-way and eight-way sectors of a direction
// angle (radians, relative to the facing).
#pragma once
#include <cstdint>

namespace vireo::scene {

// 0 or 1; a non-finite angle gives 0.
std::int32_t directionHalf(float theta);
// 0..7, 0 straight ahead; a non-finite angle gives 0.
std::int32_t directionOctant(float theta);

}  // namespace vireo::scene
