/*
 * Reads the shape kind and collision group from a collision box's record and turns a placed
 * instance into one configured body, which goes to the instance's property.
 */
#include <Kiva/Engine/Lay/Calyra/Layout/CollisionBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

// Without a record the value stays 0, which selects the box shape.
std::uint8_t CollisionBoxBaseObject::GetShapeKind() {
    std::uint8_t value = 0;
    if (core_.record) core_.chunk.U8(core_.record + 17, &value);
    return value;
}

std::uint8_t CollisionBoxBaseObject::GetCollisionGroup() {
    std::uint8_t value = 0;
    if (core_.record) core_.chunk.U8(core_.record + 18, &value);
    return value;
}

External::Kinet::ILayRigidBodyManipulator* CollisionBoxBaseObject::CreateInstanceRigidBody(
    ILayoutInstanceObject* instance, const Math::Matrix44* parent) {
    bool shaped = false;
    float h = 0.0f;
    External::Kinet::ILayRigidBodyManipulator* body = CreatePlacedBoxBody(instance, parent, GetShapeKind(), &shaped, &h);
    if (!body) return nullptr;
    // CreatePlacedBoxBody returns a body even for a kind without a shape, so it is released here
    // before anything refers to it.
    if (!shaped) {
        body->Release();
        return nullptr;
    }
    body->Unnamed14(1);
    body->SetCollisionGroup(GetCollisionGroup());
    body->SetBodySwitchA(true);  // solid
    body->SetLayoutOwner(instance);
    return GiveBodyToProperty<ICollisionBoxInstanceObjectProperty>(body, instance, kType, h);
}

// Rebuilds the kept parent, so a changed instance is placed again without the caller supplying
// one.
void CollisionBoxInstanceObjectProperty::OnChanged(ILayoutInstanceObject* instance) {
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    UpdateWorldMatrix(parent, instance);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
