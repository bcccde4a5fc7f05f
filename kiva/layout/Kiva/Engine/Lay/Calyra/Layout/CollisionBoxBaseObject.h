// Collision boxes (type 9): placed solid volumes. Each instance owns one body shaped like a
// trigger box's, in the collision group the record names, without contact reporting.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/External/Kinet/LayRigidBodyManipulator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BoxShape.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/PlacedBoxProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassCollisionBox = "BaseObjects/CollisionBox/CollisionBoxBaseObject";

// What a collision box adds to a base object. The property template below takes this interface as
// an argument, so it is the view of the base object that the property is built against.
class ICollisionBoxBaseObject : public ILayoutBaseObject {
public:
    virtual std::uint8_t GetShapeKind() = 0;  // record byte 17
    // A new body for the instance, handed to its property; null without body or for a kind above 4.
    virtual External::Kinet::ILayRigidBodyManipulator* CreateInstanceRigidBody(ILayoutInstanceObject* instance,
                                                                               const Math::Matrix44* parent) = 0;
};

// The instance side: it keeps the body and the bottom-fit offset that lifts it.
// CreateInstanceRigidBody delivers both together, because the height depends on the shape kind and
// on the scale at that moment.
class ICollisionBoxInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    virtual const RigidBodyManipulator* GetManipulator() const = 0;
    virtual RigidBodyManipulator* GetManipulator() = 0;
    virtual void SetRigidBodyManipulator(RigidBodyManipulator* manipulator) = 0;
    virtual bool CreateRigidBody() = 0;
    virtual void GetBottomFitOffset(Math::Vector* out) = 0;
    virtual const float* GetBottomFitOffset() = 0;  // x, y, z
    virtual void SetBottomFitOffset(const Math::Vector& offset) = 0;
    virtual void SetBottomFitOffset(float x, float y, float z) = 0;
};

class CollisionBoxBaseObject : public LayoutBaseObject<ICollisionBoxBaseObject> {
public:
    // The creator, the property and the hand-over of the body all take the type number from here,
    // so they cannot drift apart.
    static constexpr std::int32_t kType = 9;

    std::int32_t GetType() override { return kType; }
    std::uint8_t GetShapeKind() override;
    External::Kinet::ILayRigidBodyManipulator* CreateInstanceRigidBody(ILayoutInstanceObject* instance,
                                                                       const Math::Matrix44* parent) override;
    // Setting up an instance means making its body. The pointer is only tested, since the property
    // has already received the body; false means there was no body or no shape for the kind.
    bool SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* world) override {
        return CreateInstanceRigidBody(instance, world) != nullptr;
    }
    // Not part of the interface, so it is reached only through this class. A derived class can
    // override it to change the group that CreateInstanceRigidBody sets.
    virtual std::uint8_t GetCollisionGroup();  // record byte 18

protected:
    std::uint32_t TypeDataField() override { return 28; }
};

// Shares the placed-box property and replaces only the reaction to a changed instance.
class CollisionBoxInstanceObjectProperty
    : public PlacedBoxInstanceObjectProperty<ICollisionBoxInstanceObjectProperty, ICollisionBoxBaseObject,
                                             CollisionBoxBaseObject::kType> {
public:
    void OnChanged(ILayoutInstanceObject* instance) override;
};

// Makes both halves of the type, so a base object and its instance properties agree on the type
// number.
class CollisionBoxBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    CollisionBoxBaseObjectCreator() : LayoutBaseObjectCreator(CollisionBoxBaseObject::kType, kClassCollisionBox) {}
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) CollisionBoxBaseObject;
    }
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (LayTag("Kiva.Lay.Layout.InstProp")) CollisionBoxInstanceObjectProperty;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
