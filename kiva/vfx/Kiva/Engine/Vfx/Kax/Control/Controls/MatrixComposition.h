// Matrix composition shared by the engine's matrix controls and the game's: rotations from
// Euler angles in six orders, the twelve placement types (most turn the unit towards the
// camera) and the scale-channel operations. Row-vector convention throughout (a point p
// becomes p x M; A x B applies A first). Pure functions, any thread.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls {

// Orders 0-5: XYZ, XZY, YXZ, YZX, ZXY, ZYX (the first named rotation applies first). Three
// zero angles or any other order give the identity.
void MakeRotation(Math::Matrix44& out, std::uint32_t order, const Math::Vector& angles);
// The angles (x, y, z, 0) whose order-0 rotation is m's rotation part.
void EulerFromMatrix(Math::Vector& out, const Math::Matrix44& m);
// The lengths of m's rows 0-2 over x, y and z (w 1).
Math::Vector RowLengths(const Math::Matrix44& m);

enum PlacementType : std::uint32_t {
    kPlaceParent = 0,
    kPlaceBillboard = 1,
    kPlaceBillboardY = 2,
    kPlaceFaceCamera = 3,
    kPlaceFaceCameraY = 4,
    kPlaceCamera = 5,
    kPlaceScreenSize = 6,
    kPlaceDirection = 7,
    kPlaceDirectionArc = 8,
    kPlaceUpright = 9,
    kPlaceMotion = 10,
    kPlaceCameraSpace = 11,
};
// Types 1-5 and 11: recomputed by the second pass when the camera changes.
bool IsCameraDependent(std::uint32_t type);

struct CompositionRecord {
    Math::Matrix44 parent;    // identity when none
    Math::Matrix44 view;      // the camera's view matrix; its rigid inverse is the camera matrix
    Math::Matrix44 scale;     // identity when the scale is (1, 1, 1)
    Math::Matrix44 rotation;  // identity when every angle is 0
    Math::Vector position{0, 0, 0, 0};
    bool hasPosition = false;  // without one the world position is the parent's translation
    const Math::Vector* direction = nullptr;         // types 7 and 8
    const Math::Vector* previousPosition = nullptr;  // type 10
    std::uint32_t type = 0;
};
// The placement of the record's type; an unknown type gives the identity. Directions exactly
// (or within 0.999 of) opposite to +Y turn by half a turn about +X in types 8 and 10, where the
// shortest arc has no single axis.
void Compose(Math::Matrix44& out, const CompositionRecord& record);

struct TrsRecord {
    const Math::Vector* position = nullptr;  // null: none
    Math::Vector angles{0, 0, 0, 0};         // radians
    Math::Vector scale{1, 1, 1, 1};
    std::uint32_t order = 0;
    const Math::Matrix44* parent = nullptr;  // null: identity
    const Math::Matrix44* view = nullptr;    // null: identity
    const Math::Vector* direction = nullptr;
    const Math::Vector* previousPosition = nullptr;
    std::uint32_t type = 0;
};
inline constexpr float kMinimumScale = 0.01f;
// Scale components below 0.01 in magnitude become +-0.01 (unless the scale is exactly
// (1, 1, 1), which builds no scale matrix), the rotation in the record's order, then Compose.
void BuildTrs(Math::Matrix44& out, const TrsRecord& record);

// One scalar of (x, y, z) by channel code: 1, 2, 4 single components; 19, 21, 22, 23 means;
// 35, 37, 38, 39 minima; 51, 53, 54, 55 maxima (of xy, xz, yz, xyz); any other code 1.
float SelectChannel(const Math::Vector& v, std::uint32_t code);
// min(max(selected, minimum, 0), maximum).
float ClampedChannel(const Math::Vector& v, std::uint32_t code, float minimum, float maximum);
// Rows picked by mask bits 1, 2, 4 times the clamped channel; nothing for code 0 or a channel
// of exactly 1.
void ScaleRows(Math::Matrix44& m, std::uint32_t rowMask, const Math::Vector& v, std::uint32_t code, float minimum,
               float maximum);
// out = source with the components picked by mask bits 1, 2, 4 times the clamped channel of
// channel; source unchanged for code 0 or a channel of exactly 1.
void ScaleVector(Math::Vector& out, const Math::Vector& source, const Math::Vector& channel, std::uint32_t mask,
                 std::uint32_t code, float minimum, float maximum);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Control::Controls
