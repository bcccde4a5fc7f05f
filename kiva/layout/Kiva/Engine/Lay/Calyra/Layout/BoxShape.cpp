/*
 * Turns a record's shape kind and an instance's scale into a rigid body and keeps that body placed
 * under its parent. CreatePlacedBoxBody takes the shape and lift height from MakeBoxShape, builds
 * the world matrix and hands it to PlaceBody. Later moves go through PlaceUnderParent, which also
 * stores the parent as twelve floats. SetupUnderParentRows reads those rows back to run the base
 * object's setup again, so they must have been filled first.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>

#include <cmath>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

// Works on a local descriptor and copies it out only at the end, so an unknown kind leaves both
// outputs as they were. Box extents are halves: scale (4, 2, 3) gives 2, 1, 1.5 and a lift of 1.
bool MakeBoxShape(std::uint8_t kind, const Math::Vector& s, External::Kinet::LayShapeDescriptor* d, float* bottomFit) {
    External::Kinet::LayShapeDescriptor out;
    out.creation = 2000.0f;
    float h = 0.5f * s.y;
    switch (kind) {
        case kBoxShapeBox:
            out.kind = 0, out.x = 0.5f * s.x, out.y = 0.5f * s.y, out.z = 0.5f * s.z;
            break;
        case kBoxShapeSphere:
            // All three pairs are compared because two close pairs do not bound the third: 2.000,
            // 2.008, 2.016 passes the first two tests and fails the last. Scale (2, 2.5, 2) takes
            // the other branch with 1, 1.25, 1 and a lift of 1.25.
            if (std::fabs(s.x - s.y) < 0.01f && std::fabs(s.y - s.z) < 0.01f && std::fabs(s.z - s.x) < 0.01f) {
                out.kind = 1, out.x = 0.5f * s.x, out.y = 1.0f, out.z = 0.0f;
                h = 0.5f * s.x;
            } else {
                out.kind = 5, out.x = 0.5f * s.x, out.y = 0.5f * s.y, out.z = 0.5f * s.z;
            }
            break;
        case kBoxShapeCylinder:
            // The cylinder takes the full height in y, unlike the box, while the lift stays half
            // of it.
            out.kind = 4, out.x = 0.5f * s.x, out.y = s.y, out.z = 0.0f;
            break;
        case kBoxShapePlate:
            // A plate is a box whose z is cut to a hundredth: scale z 3 gives a half extent of
            // 0.015.
            out.kind = 0, out.x = 0.5f * s.x, out.y = 0.5f * s.y, out.z = 0.005f * s.z;
            break;
        case kBoxShapeHemisphere:
            out.kind = 6, out.x = 0.5f * s.x, out.y = s.y, out.z = 0.5f * s.z;
            break;
        default:
            return false;
    }
    *d = out;
    *bottomFit = h;
    return true;
}

void ParentRowsToMatrix(const float rows[4][3], Math::Matrix44* out) {
    // The fourth column is not stored; it is restored as 0, 0, 0, 1.
    for (int r = 0; r < 4; ++r) out->row[r] = Math::Vector(rows[r][0], rows[r][1], rows[r][2], r == 3 ? 1.0f : 0.0f);
}

void MatrixToParentRows(const Math::Matrix44& m, float rows[4][3]) {
    for (int r = 0; r < 4; ++r) rows[r][0] = m.row[r].x, rows[r][1] = m.row[r].y, rows[r][2] = m.row[r].z;
}

void PlaceBody(External::Kinet::ILayRigidBodyManipulator* body, const Math::Matrix44& world) {
    body->SetPosition(Math::Vector(world.row[3].x, world.row[3].y, world.row[3].z, 1.0f));
    // The translation row is cleared in a copy, since the position has already been set
    // separately.
    Math::Matrix44 rotation = world;
    rotation.row[3] = Math::Vector(0, 0, 0, 1);
    body->SetRotationMatrix(rotation);
}

External::Kinet::ILayRigidBodyManipulator* CreatePlacedBoxBody(ILayoutInstanceObject* instance,
                                                               const Math::Matrix44* parent, std::uint8_t kind,
                                                               bool* shaped, float* bottomFit) {
    *shaped = false;
    *bottomFit = 0.0f;
    if (!instance) return nullptr;
    External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
    External::ILayPhysicsManager* physics = external ? external->GetPhysicsManager() : nullptr;
    if (!physics) return nullptr;
    External::Kinet::ILayRigidBodyManipulator* body = physics->CreateRigidBody();
    if (!body) return nullptr;

    Math::Vector scale, angles, translation;
    instance->GetLocalScale(&scale);
    External::Kinet::LayShapeDescriptor shape;
    // An unknown kind still returns a body, with *shaped false and no lift; the caller has to
    // release it if it wants none.
    if (MakeBoxShape(kind, scale, &shape, bottomFit)) {
        body->AddShape(shape);
        *shaped = true;
    }
    instance->GetLocalRotation(&angles);
    instance->GetLocalTranslation(&translation);
    Math::Matrix44 identity, offset, rotation, local, world;
    identity.setIdentity();
    if (!parent) parent = &identity;
    // The lift is applied before the rotation, so it tilts with the instance. Scale y 2,
    // translation (5, 0, 0), no rotation and no parent put a box at (5, 1, 0).
    Math::Matrix44::makeTranslation(offset, Math::Vector(0, *bottomFit, 0, 1));
    rotation.makeRotationEuler(angles.x, angles.y, angles.z);
    rotation.setTranslation(translation);
    rotation.multiply(local, offset);  // offset first
    parent->multiply(world, local);
    PlaceBody(body, world);
    return body;
}

void PlaceUnderParent(const Math::Matrix44& parent, float rows[4][3], const Math::Vector& offset,
                      ILayoutInstanceObject* instance, External::Kinet::ILayRigidBodyManipulator* body) {
    // The rows are stored before the instance check, so the parent is kept even when there is
    // nothing to place yet.
    MatrixToParentRows(parent, rows);
    if (!instance) return;
    Math::Matrix44 shift, local, lifted, stored, world;
    // The parent is read back from the rows, so the placement matches what a later rebuild from
    // them gives. Only the body moves; its shape keeps the scale it was created with.
    ParentRowsToMatrix(rows, &stored);
    Math::Matrix44::makeTranslation(shift, offset);
    instance->GetLocalRotationTranslationMatrix(&local);
    local.multiply(lifted, shift);
    stored.multiply(world, lifted);
    if (body) PlaceBody(body, world);
}

void SetupUnderParentRows(ILayoutInstanceObject* instance, const float rows[4][3]) {
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (!base) return;
    Math::Matrix44 parent;
    ParentRowsToMatrix(rows, &parent);
    base->SetupInstance(instance, &parent);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
