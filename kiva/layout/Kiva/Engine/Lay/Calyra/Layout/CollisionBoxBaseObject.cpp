#include <Kiva/Engine/Lay/Calyra/Layout/CollisionBoxBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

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
    if (!shaped) {
        body->Release();
        return nullptr;
    }
    body->Unnamed14(1);
    body->SetCollisionGroup(GetCollisionGroup());
    body->SetBodySwitchA(true);  // solid
    body->SetLayoutOwner(instance);
    ILayoutInstanceObjectProperty* property = instance->GetProperty();
    if (!property || property->GetType() != kType) {
        body->Release();
        return nullptr;
    }
    auto* box = static_cast<ICollisionBoxInstanceObjectProperty*>(property);
    box->SetRigidBodyManipulator(body);
    body->Release();
    box->SetBottomFitOffset(Math::Vector(0, h, 0, 1));
    return body;
}

void CollisionBoxInstanceObjectProperty::SetRigidBodyManipulator(RigidBodyManipulator* manipulator) {
    if (manipulator == manipulator_) return;
    if (manipulator_) manipulator_->Release();
    manipulator_ = manipulator;
    if (manipulator_) manipulator_->AddRef();
}

bool CollisionBoxInstanceObjectProperty::CreateRigidBody() {
    ILayoutInstanceObject* instance = GetInstanceObject();
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (!base || base->GetType() != CollisionBoxBaseObject::kType) return false;
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    return static_cast<ICollisionBoxBaseObject*>(base)->CreateInstanceRigidBody(instance, &parent) != nullptr;
}

void CollisionBoxInstanceObjectProperty::UpdateWorldMatrix(const Math::Matrix44& parent,
                                                           ILayoutInstanceObject* instance) {
    PlaceUnderParent(parent, parent_, Math::Vector(offset_[0], offset_[1], offset_[2], 1), instance, manipulator_);
}

void CollisionBoxInstanceObjectProperty::OnChanged(ILayoutInstanceObject* instance) {
    Math::Matrix44 parent;
    ParentRowsToMatrix(parent_, &parent);
    UpdateWorldMatrix(parent, instance);
}

bool CollisionBoxInstanceObjectProperty::InitializeTypeSpec() {
    SetupUnderParentRows(GetInstanceObject(), parent_);
    return true;
}

void CollisionBoxInstanceObjectProperty::Dump(Common::ILayoutStringList* lines) {
    Common::AppendLine(lines, "RigidBody Manip: 0x%8p", static_cast<void*>(manipulator_));
    Common::AppendLine(lines, "BottomFit Offset(%.2f, %.2f, %.2f)", double(offset_[0]), double(offset_[1]),
                       double(offset_[2]));
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
