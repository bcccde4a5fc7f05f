// A colour whose RGB follows value 0 and whose alpha is a constant of the effect data.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

namespace vireo::effect::KaxControl::Controls::ColorRGBDefaultA {

struct alignas(16) DefaultAlphaWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector output;
    const Vector* value;  // value 0: the animated RGB
};

// (rgb.x, rgb.y, rgb.z, alpha); a missing value reads as zero.
Vector colourOf(const Vector* rgb, float alpha);

// The data's alpha (the parameter block's one float; 0 without data), then the colour.
bool calc(void* work, std::int32_t step);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ColorRGBDefaultA
