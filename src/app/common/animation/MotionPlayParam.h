// The parameters of one motion play request: built with its defaults, then callers set the
// flags and the fields they need. Their meaning is the actor's motion player's; the scene API
// copies them field by field into its command slots (the record itself never travels).
#pragma once
#include <cstdint>

namespace vireo::animation {

struct MotionPlayParam {
    std::uint32_t flags = 0;  // play options
    std::uint32_t word1 = 0;
    std::int32_t index = -1;  // the repeat count of the activity motions
    std::uint32_t word3 = 0;  // an end time in ten-thousandths of a second for a single play
    float speed = 1.0f;
    float value5 = 0.0f;
    float value6 = 0.0f;
    std::int16_t index16 = -1;
    std::uint8_t byte8 = 0;
    std::int32_t index9 = -1;
    std::int32_t index10 = -1;
};

}  // namespace vireo::animation
