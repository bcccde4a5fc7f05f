// The parameters of one motion play request, as callers fill them and the scene commands carry
// them field by field (the record itself never travels). Their meaning is the actor's motion
// layer's; the scene API only copies them into its command slots.
#pragma once
#include <cstdint>

namespace vireo::animation {

struct MotionPlayParam {
    std::int32_t a0 = 0;
    std::int32_t a1 = 0;
    std::int32_t a2 = 0;
    std::int32_t a3 = 0;
    float a4 = 0.0f;
    std::int32_t a5 = 0;
    std::int32_t a6 = 0;
    std::int32_t a8 = 0;  // a8 and a9: the second form's two trailing words
    std::int32_t a9 = 0;
    std::uint8_t b0 = 0;
    std::uint8_t b1 = 0;
    std::uint8_t b2 = 0;
};

}  // namespace vireo::animation
