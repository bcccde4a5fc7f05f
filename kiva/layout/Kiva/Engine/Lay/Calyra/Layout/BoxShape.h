// The shapes of trigger and collision boxes: a shape kind from the record and the placed
// instance's scale give one shape descriptor and the bottom-fit height that lifts the shape
// so its lowest point rests on the instance origin.
#pragma once
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutInstanceObject;

enum BoxShapeKind : std::uint8_t {
    kBoxShapeBox = 0,
    kBoxShapeSphere = 1,  // an ellipse unless the three scale components agree within 0.01
    kBoxShapeCylinder = 2,
    kBoxShapePlate = 3,
    kBoxShapeHemisphere = 4,
};

// False (descriptor and height untouched) for a kind above 4.
bool MakeBoxShape(std::uint8_t kind, const Math::Vector& scale, External::Kinet::LayShapeDescriptor* descriptor,
                  float* bottomFit);

// The 4x4 of a stored parent (rotation rows then translation row, three floats each).
void ParentRowsToMatrix(const float rows[4][3], Math::Matrix44* out);
void MatrixToParentRows(const Math::Matrix44& matrix, float rows[4][3]);

// A new body for a placed box: null without instance, physics manager or body. The shape of
// the kind is added (none for a kind above 4) and the body placed at
// offset x rotation x translation x parent; *bottomFit gets the kind's height (0 without shape).
External::Kinet::ILayRigidBodyManipulator* CreatePlacedBoxBody(ILayoutInstanceObject* instance,
                                                               const Math::Matrix44* parent, std::uint8_t kind,
                                                               bool* shaped, float* bottomFit);

// Places the body at world: the translation row as position, the rest as rotation.
void PlaceBody(External::Kinet::ILayRigidBodyManipulator* body, const Math::Matrix44& world);

// Keeps parent in rows and, with an instance, places body (when there is one) at
// offset x the instance's rotation and translation x parent.
void PlaceUnderParent(const Math::Matrix44& parent, float rows[4][3], const Math::Vector& offset,
                      ILayoutInstanceObject* instance, External::Kinet::ILayRigidBodyManipulator* body);

// Sets the instance up again through its base object under the kept parent rows.
void SetupUnderParentRows(ILayoutInstanceObject* instance, const float rows[4][3]);

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
