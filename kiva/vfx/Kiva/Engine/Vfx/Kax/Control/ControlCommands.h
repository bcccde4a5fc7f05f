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

// Colour command 0: the requested colour; false without a colour control.
bool SetColor(Unit::UnitNode* root, const Math::Vector& colour);
// Colour command 1: the control's colour, (1, 1, 1, 1) when it answers null or is absent.
Math::Vector GetColor(Unit::UnitNode* root);
// Colour command 4: the colour after inheritance (alpha in w); (1, 1, 1, 1) likewise.
Math::Vector GetResultColor(Unit::UnitNode* root);

// Matrix command 0 (immediate: applied now rather than at the root-once pass) and command 2,
// the requested local matrix; false without a matrix control.
bool SetMatrix(Unit::UnitNode* root, const Math::Matrix44& matrix, bool immediate);
bool SetPosition(Unit::UnitNode* root, const Math::Matrix44& matrix, bool immediate);
// Matrix commands 1, 3 and 4: the requested, requested local and result (world) matrices,
// the identity when the control answers null or is absent.
void GetMatrix(Unit::UnitNode* root, Math::Matrix44& out);
void GetLocalMatrix(Unit::UnitNode* root, Math::Matrix44& out);
void GetResultMatrix(Unit::UnitNode* root, Math::Matrix44& out);

// Life commands: 0 whether the life still runs (false without a life control), 1-3 the time
// control's mode, start and end (ticks; the leaf life control takes the end as its fade
// length), 4 the time control's mode (0 without a life control).
bool IsLifeRunning(Unit::UnitNode* root);
bool SetTimeControlMode(Unit::UnitNode* root, std::uint32_t mode);
bool SetTimeControlStart(Unit::UnitNode* root, std::int32_t start);
bool SetTimeControlEnd(Unit::UnitNode* root, std::int32_t end);
std::uint8_t GetTimeControlMode(Unit::UnitNode* root);

// The record the effect's events hand to the controls' event handlers.
enum EffectEventType : std::uint32_t {
    kEventActorBound = 0,   // no value
    kEventDataMoved = 1,    // value: the move's delta in bytes
    kEventVisibility = 2,   // value: visible
    kEventMatrixMoved = 3,  // the old and new matrices and the difference between them
};
struct EffectEvent {
    std::uint32_t type = 0;
    std::intptr_t value = 0;
    const Math::Matrix44* oldMatrix = nullptr;
    const Math::Matrix44* newMatrix = nullptr;
    // inverse (old) x new, so that a point placed by old lands where new places it; the
    // translation row's fourth component is 0. The identity when old has no inverse.
    const Math::Matrix44* difference = nullptr;
};
// Events 0-2 to every control of the tree whose module asks for the type.
void BroadcastEffectEvent(Unit::UnitNode* root, std::uint32_t type, std::intptr_t value = 0);
// Event 3 after the effect moved from oldMatrix to newMatrix.
void BroadcastMoveEvent(Unit::UnitNode* root, const Math::Matrix44& oldMatrix, const Math::Matrix44& newMatrix);

// Scale = component product; rotation = the Euler angles of (second x first) so the second
// rotation acts first on row vectors; translation = the plain sum (the second is not rotated).
void CombineTransforms(const Math::Vector& scale1, const Math::Vector& rotation1, const Math::Vector& translation1,
                       const Math::Vector& scale2, const Math::Vector& rotation2, const Math::Vector& translation2,
                       Math::Vector& scaleOut, Math::Vector& rotationOut, Math::Vector& translationOut);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control
