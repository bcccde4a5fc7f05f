// ILayoutInstanceObjectProperty: the per-copy runtime part an instance owns when its base
// object's type needs one (a rigid body, an effect, a sound). The common operations come
// first in slot order; each type's property interface appends its own. Properties embed a
// LayoutInstanceObjectPropertyBase holding their instance; LayoutInstanceObjectProperty<T>
// gives the common defaults. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
}
namespace Varn::Kiva::Engine::Lay::Calyra::Display {
class ILayoutDrawable;
}
namespace Varn::Kiva::Engine::Lay::Calyra::External::Kinet {
class ILayRigidBodyManipulator;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutBlock;
class ILayoutInstanceObject;

class ILayoutInstanceObjectProperty {
public:
    using Drawable = Display::ILayoutDrawable;
    using RigidBodyManipulator = External::Kinet::ILayRigidBodyManipulator;

    virtual ~ILayoutInstanceObjectProperty() = default;
    virtual std::int32_t GetType() = 0;  // base-object type number
    // Attaches the property to its instance; answers the instance.
    virtual ILayoutInstanceObject* SetInstanceObject(ILayoutInstanceObject* instance) = 0;
    virtual const ILayoutInstanceObject* GetInstanceObject() const = 0;
    virtual ILayoutInstanceObject* GetInstanceObject() = 0;
    virtual bool IsTypeSpecBusy() = 0;
    virtual void RefreshTypeSpec(std::uint32_t step) = 0;
    virtual void HoldTypeSpec(bool hold) = 0;
    virtual bool IsTypeSpecFinished() = 0;
    virtual void SetTypeSpecActive(bool active) = 0;
    virtual const Drawable* GetShape(std::int32_t index) const = 0;
    virtual Drawable* GetShape(std::int32_t index) = 0;
    virtual std::int32_t GetShapeCount() = 0;
    virtual const RigidBodyManipulator* GetRigidBodyManipulator() const = 0;
    virtual RigidBodyManipulator* GetRigidBodyManipulator() = 0;
    virtual void PropagateContext(std::uintptr_t word, ILayoutBlock* block, ILayoutInstanceObject* instance) = 0;
    virtual void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) = 0;
    virtual void OnChanged(ILayoutInstanceObject* instance) = 0;  // the instance was set changed
    virtual void OnBaseObjectNotify0(ILayoutBaseObject* object) = 0;
    virtual void OnBaseObjectNotify1(ILayoutBaseObject* object) = 0;  // the base object bound its resources
    virtual void OnBaseObjectNotify2(ILayoutBaseObject* object) = 0;  // and unbound them
    virtual void TerminateTypeSpec() = 0;
    virtual bool InitializeTypeSpec() = 0;
    virtual void Dump(Common::ILayoutStringList* lines) = 0;
};

// Embedded first in every property: the owning instance (null until attached).
class LayoutInstanceObjectPropertyBase {
public:
    virtual ~LayoutInstanceObjectPropertyBase() { instance_ = nullptr; }
    ILayoutInstanceObject* SetInstanceObject(ILayoutInstanceObject* instance) { return instance_ = instance; }
    ILayoutInstanceObject* GetInstanceObject() const { return instance_; }
    virtual void PropagateContext(std::uintptr_t, ILayoutBlock*, ILayoutInstanceObject*) {}
    virtual void OnBaseObjectNotify1(ILayoutBaseObject*) {}
    virtual void OnBaseObjectNotify2(ILayoutBaseObject*) {}

private:
    ILayoutInstanceObject* instance_ = nullptr;
};

// The common defaults over a type's property interface T; the type-specific operations
// (type, world matrix, initialise, terminate, dump) stay the type's own.
template <class T>
class LayoutInstanceObjectProperty : public LayoutMemoryObject, public T {
public:
    LayoutInstanceObjectProperty() = default;
    LayoutInstanceObjectProperty(const LayoutInstanceObjectProperty&) = delete;
    LayoutInstanceObjectProperty& operator=(const LayoutInstanceObjectProperty&) = delete;

    ILayoutInstanceObject* SetInstanceObject(ILayoutInstanceObject* instance) override {
        return base_.SetInstanceObject(instance);
    }
    const ILayoutInstanceObject* GetInstanceObject() const override { return base_.GetInstanceObject(); }
    ILayoutInstanceObject* GetInstanceObject() override { return base_.GetInstanceObject(); }
    bool IsTypeSpecBusy() override { return false; }
    void RefreshTypeSpec(std::uint32_t) override {}
    void HoldTypeSpec(bool) override {}
    bool IsTypeSpecFinished() override { return false; }
    void SetTypeSpecActive(bool) override {}
    const typename T::Drawable* GetShape(std::int32_t) const override { return nullptr; }
    typename T::Drawable* GetShape(std::int32_t) override { return nullptr; }
    std::int32_t GetShapeCount() override { return 0; }
    const typename T::RigidBodyManipulator* GetRigidBodyManipulator() const override { return nullptr; }
    typename T::RigidBodyManipulator* GetRigidBodyManipulator() override { return nullptr; }
    void PropagateContext(std::uintptr_t word, ILayoutBlock* block, ILayoutInstanceObject* instance) override {
        base_.PropagateContext(word, block, instance);
    }
    void OnChanged(ILayoutInstanceObject*) override {}
    void OnBaseObjectNotify0(ILayoutBaseObject*) override {}
    void OnBaseObjectNotify1(ILayoutBaseObject* object) override { base_.OnBaseObjectNotify1(object); }
    void OnBaseObjectNotify2(ILayoutBaseObject* object) override { base_.OnBaseObjectNotify2(object); }

protected:
    LayoutInstanceObjectPropertyBase base_;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
