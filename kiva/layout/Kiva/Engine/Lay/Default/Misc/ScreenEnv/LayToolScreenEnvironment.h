// Layout tools for the game's scene code: the screen-environment parameter record filled
// from a screen-environment object, and whether a world point lies in the volume of a
// placed trigger box (the game's map-area boxes). Layout update thread.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Graphics/ScreenEnvironmentParameters.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class IScreenEnvBaseObject;
class ILayoutInstanceObject;
}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout

namespace Varn::Kiva::Engine::Lay::Default::Misc {

using ScreenEnvironmentParameters = ::Varn::Kiva::Engine::Fw::Framework::Graphics::ScreenEnvironmentParameters;

// Resets the record and fills the groups the object's record version and blocks allow.
// A null object leaves the record reset.
void ReadScreenEnvironment(ScreenEnvironmentParameters* record, Calyra::Layout::IScreenEnvBaseObject* object);

// The shared default colour table: entry (r, g, b), r outermost, is
// (r x 17) << 24 | (g x 17) << 16 | (b x 17) << 8.
const std::uint32_t* GetDefaultScreenColorTable();

struct AreaRectangle {
    float minX, minZ, maxX, maxZ;
};

// The point strictly inside the rectangle in x and z, the instance a trigger box, and the
// point, taken by worldToLocal, strictly inside the unit box; a sphere or ellipse body then
// needs x² + y² + z² <= 0.25 and a cylinder x² + z² <= 0.25.
bool IsPointInAreaBox(Calyra::Layout::ILayoutInstanceObject* instance, const Math::Vector& point,
                      const AreaRectangle& rectangle, const Math::Matrix44& worldToLocal);
// The same over the square around the instance's translation whose half side is its largest
// scale component, with the trigger box's own inverse world matrix.
bool IsPointInAreaBoxFast(Calyra::Layout::ILayoutInstanceObject* instance, const Math::Vector& point);

}  // namespace Varn::Kiva::Engine::Lay::Default::Misc
