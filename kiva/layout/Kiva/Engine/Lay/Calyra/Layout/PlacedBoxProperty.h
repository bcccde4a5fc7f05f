// What the properties of placed boxes share: the body they own, set up again under the kept
// parent rows, and handed to them by their base object together with the bottom-fit height.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

// Gives a new body to the instance's property of the type, which takes its reference, and
// sets the bottom-fit height; without such a property the body is let go (nobody could
// release it later) and the answer is null.
template <class PropertyInterface>
External::Kinet::ILayRigidBodyManipulator* GiveBodyToProperty(External::Kinet::ILayRigidBodyManipulator* body,
                                                              ILayoutInstanceObject* instance,
                                                              std::int32_t type, float bottomFit) {
    ILayoutInstanceObjectProperty* property = instance->GetProperty();
    if (!property || property->GetType() != type) {
        body->Release();
        return nullptr;
    }
    auto* owner = static_cast<PropertyInterface*>(property);
    owner->SetRigidBodyManipulator(body);
    body->Release();
    owner->SetBottomFitOffset(0.0f, bottomFit, 0.0f);
    return body;
}

// Asks the instance's base object, when it is of the type, for a new body under the parent
// kept in rows.
template <class BaseInterface>
bool CreateBodyUnderParentRows(ILayoutInstanceObject* instance, std::int32_t type, const float rows[4][3]) {
    ILayoutBaseObject* base = instance ? instance->GetBaseObject() : nullptr;
    if (!base || base->GetType() != type) return false;
    Math::Matrix44 parent;
    ParentRowsToMatrix(rows, &parent);
    return static_cast<BaseInterface*>(base)->CreateInstanceRigidBody(instance, &parent) != nullptr;
}

// A placed box's property over its interface: one body, a three-float bottom-fit offset and
// the parent rows the body is placed under. OnChanged stays the type's own.
template <class Interface, class BaseInterface, std::int32_t kBaseType>
class PlacedBoxInstanceObjectProperty : public LayoutInstanceObjectProperty<Interface> {
public:
    using RigidBodyManipulator = typename Interface::RigidBodyManipulator;

    ~PlacedBoxInstanceObjectProperty() override { SetRigidBodyManipulator(nullptr); }

    std::int32_t GetType() override { return kBaseType; }
    const RigidBodyManipulator* GetRigidBodyManipulator() const override { return manipulator_; }
    RigidBodyManipulator* GetRigidBodyManipulator() override { return manipulator_; }
    void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) override {
        PlaceUnderParent(parent, parent_, Math::Vector(offset_[0], offset_[1], offset_[2], 1), instance,
                         manipulator_);
    }
    void TerminateTypeSpec() override { SetRigidBodyManipulator(nullptr); }
    bool InitializeTypeSpec() override {
        SetupUnderParentRows(this->GetInstanceObject(), parent_);
        return true;
    }
    void Dump(Common::ILayoutStringList* lines) override {
        Common::AppendLine(lines, "RigidBody Manip: 0x%8p", static_cast<void*>(manipulator_));
        Common::AppendLine(lines, "BottomFit Offset(%.2f, %.2f, %.2f)", double(offset_[0]),
                           double(offset_[1]), double(offset_[2]));
    }

    const RigidBodyManipulator* GetManipulator() const override { return manipulator_; }
    RigidBodyManipulator* GetManipulator() override { return manipulator_; }
    void SetRigidBodyManipulator(RigidBodyManipulator* manipulator) override {
        if (manipulator == manipulator_) return;
        if (manipulator_) manipulator_->Release();
        manipulator_ = manipulator;
        if (manipulator_) manipulator_->AddRef();
    }
    bool CreateRigidBody() override {
        return CreateBodyUnderParentRows<BaseInterface>(this->GetInstanceObject(), kBaseType, parent_);
    }
    void GetBottomFitOffset(Math::Vector* out) override {
        *out = Math::Vector(offset_[0], offset_[1], offset_[2], 1);
    }
    const float* GetBottomFitOffset() override { return offset_; }
    void SetBottomFitOffset(const Math::Vector& o) override { SetBottomFitOffset(o.x, o.y, o.z); }
    void SetBottomFitOffset(float x, float y, float z) override {
        offset_[0] = x, offset_[1] = y, offset_[2] = z;
    }

protected:
    RigidBodyManipulator* manipulator_ = nullptr;
    float offset_[3] = {0, 0, 0};
    float parent_[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
