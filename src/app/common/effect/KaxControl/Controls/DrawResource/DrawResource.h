// The control that draws the effect's own resource (a model of the effect data) at its matrix
// link in its colour link: a thin control over the resource operations of the control
// utilities. Every slot first resolves the parameter's resource reference and does nothing
// else when that fails. Slots run on the effect threads, Draw on the renderer's.
#pragma once
#include "../Common/ControlCommon.h"
#include "../ControlTable.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Io {
class Printer;
}

namespace vireo::effect::KaxControl::Controls::DrawResource {

// The parameter block is one resource reference.
inline constexpr std::uint16_t kDrawResourceParameterSize = kResourceRefSize;

// The work after the engine's header: the reference's state, then the links (colour, world
// matrix).
struct alignas(16) DrawResourceWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    ResourceState state;
    const void* links[2];
};

bool constructSlot(void* work);
void destructSlot(void* work);
bool calcSlot(void* work, std::int32_t step);
// Nothing unless the colour's alpha is above 0.
void drawSlot(void* work, void* drawArgument);
// The resource's box under the matrix link; false when the resource does not resolve.
bool boundsSlot(void* work, void* boundsReport);
void cullingSlot(void* work);
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer);
void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::DrawResource
