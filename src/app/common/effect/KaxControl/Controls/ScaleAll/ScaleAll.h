// The uniform scale: value 0's x, y, z and w each multiplied by its w, so one animated weight
// scales the whole unit (w 0: no size at all). The coordinate forms share these slots.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

namespace vireo::effect::KaxControl::Controls::ScaleAll {

struct alignas(16) ScaleWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    Vector output;
    const Vector* value;  // value 0 (null: the output stays)
};

Vector scaleOf(const Vector& v);

bool construct(void* work);
bool calc(void* work, std::int32_t step);
// Fills one of the four coordinate rows.
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ScaleAll
