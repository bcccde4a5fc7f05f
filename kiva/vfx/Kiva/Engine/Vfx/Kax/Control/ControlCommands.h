// The typed calls through which an effect talks to the three built-in controls of its root
// unit (colour -2, matrix -1, life -3) by their ByKax commands, and the transform combination
// of leaf instances. A control without a ByKax handler that receives a command stops the
// program ("ByKax が定義されていない"); a unit without the control answers false.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Unit {
class UnitNode;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Control {

// Sends command to the unit's control of that id; false when the unit has none.
bool SendControlCommand(Unit::UnitNode* unit, std::int16_t controlId, ControlCommand* command);

// Colour command 1: the control's colour, (1, 1, 1, 1) when it answers null or is absent.
Math::Vector GetColor(Unit::UnitNode* root);
// Matrix command 1: the requested matrix, the identity when it answers null or is absent.
void GetMatrix(Unit::UnitNode* root, Math::Matrix44& out);

// Scale = component product; rotation = the Euler angles of (second x first) so the second
// rotation acts first on row vectors; translation = the plain sum (the second is not rotated).
void CombineTransforms(const Math::Vector& scale1, const Math::Vector& rotation1, const Math::Vector& translation1,
                       const Math::Vector& scale2, const Math::Vector& rotation2, const Math::Vector& translation2,
                       Math::Vector& scaleOut, Math::Vector& rotationOut, Math::Vector& translationOut);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
