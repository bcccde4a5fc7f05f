// The screen filter control: while a unit with it lives, its filter kind is applied to the
// screen every step from the unit's values. Kind 1 is the shine (the GUI's light shafts): its
// twenty values, in the shine control's order (ShineControl.h), are five four-float values the
// description names by value reference. The filter goes off when the unit ends.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::DwFilter {

inline constexpr std::uint8_t kShineKind = 1;

// Parameter block: the image offset of the description, then the filter kind.
inline constexpr std::uint16_t kParameterSize = 8;
inline constexpr std::uint32_t kKindAt = 4;
// The description: five value references, four values each.
inline constexpr std::uint32_t kValueCount = 5;
inline constexpr std::uint32_t kDescriptionSize = kValueCount * 4;

struct alignas(16) DwFilterWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    std::uint8_t kind;
    std::uint8_t applied;  // the filter was switched on by this unit
    const Vector* values[kValueCount];
};

// A description outside the effect data fails the unit with "resource error!".
bool constructSlot(void* work);
// The filter off, when this unit switched it on.
void destructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::DwFilter
