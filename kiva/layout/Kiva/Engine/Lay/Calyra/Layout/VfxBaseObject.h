// Effect placements (type 15): the base object names the effect resource ("vins") and its
// leaf resource ("leaf"); each instance holds an effect manipulator of the layout effect
// bridge on the bound effect node, fed with the instance's parent matrix.
#pragma once
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassVfx = "BaseObjects/VFX/VFXBaseObject";

// Every accessor reads the placement's binary record at the byte noted beside it. The names are
// resource names, not loaded nodes; the nodes are held separately by VfxBaseObject.
class IVfxBaseObject : public ILayoutBaseObject {
public:
    virtual const ::FixedName* GetEffectResourceName() = 0;  // record byte 32
    virtual const ::FixedName* GetLeafResourceName() = 0;    // record byte 36
    virtual std::uint32_t GetEffectDataWord() = 0;           // record byte 40
};

class IVfxInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    // The effect's entry, the word at byte 4 of the instance's base-type data; null without.
    virtual const void* GetEffectEntry() = 0;
    virtual void GetParentMatrix(Math::Matrix44* out) = 0;
    // Ends the effect held, then makes and starts a new one on the node; false when none.
    virtual bool SetupEffect(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) = 0;
    virtual void DestroyEffectManipulator() = 0;
    virtual const External::ILayEffectManipulator* GetEffectManipulator() const = 0;
    virtual External::ILayEffectManipulator* GetEffectManipulator() = 0;
    virtual void SetEffectMatrix(const Math::Matrix44* matrix) = 0;
};

// Keeps up to two counted nodes, the effect and its leaf. The generic resource queries speak for
// one resource, the effect; the leaf is reached only through its own name and node accessors.
class VfxBaseObject : public LayoutBaseObject<IVfxBaseObject> {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    static constexpr std::int32_t kType = 15;

    ~VfxBaseObject() override;

    std::int32_t GetType() override { return kType; }
    void Setup(const LayoutSetupContext& context) override;
    bool SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* matrix) override;
    bool BindResources(ILayoutResourceBindInfo* info) override;
    bool UnbindResources(LayoutResourceResults* releaseArray) override;
    std::int32_t GetResourceCount() override { return 1; }
    // Index 0 is the only valid one, matching GetResourceCount. Any other index, negative ones
    // included, answers null instead of the leaf's name.
    const ::FixedName* GetResourceName(std::int32_t index) override {
        return index == 0 ? GetEffectResourceName() : nullptr;
    }
    std::uint32_t GetResourceTypeCode(std::int32_t index) override;

    const ::FixedName* GetEffectResourceName() override { return Name(32); }
    const ::FixedName* GetLeafResourceName() override { return Name(36); }
    std::uint32_t GetEffectDataWord() override;

    // Each setter drops the reference on the old node and takes one on the new.
    virtual const ResourceNode* GetEffectResource() const { return effect_; }
    virtual ResourceNode* GetEffectResource() { return effect_; }
    // Both setters go through Hold, which gets the slot by reference so that one routine can
    // exchange either pointer together with its count.
    virtual void SetEffectResource(ResourceNode* node) { Hold(effect_, node); }
    virtual const ResourceNode* GetLeafResource() const { return leaf_; }
    virtual ResourceNode* GetLeafResource() { return leaf_; }
    virtual void SetLeafResource(ResourceNode* node) { Hold(leaf_, node); }

protected:
    // Byte offset in the record: the data word at 40 takes four bytes, so this field follows at 40
    // + 4 = 44.
    std::uint32_t TypeDataField() override { return 44; }

private:
    const ::FixedName* Name(std::uint32_t field);
    static void Hold(ResourceNode*& slot, ResourceNode* node);

    // Plain pointers whose references are counted by hand. Change them through the setters only: a
    // direct assignment would leave the old node's count too high and the new one's too low.
    ResourceNode* effect_ = nullptr;
    ResourceNode* leaf_ = nullptr;
};

// The effect of one placement. manipulator_ is null while no effect is held, and every inline
// member here tests it first, so these calls may come before SetupEffect or after the effect has
// been ended.
class VfxInstanceObjectProperty : public LayoutInstanceObjectProperty<IVfxInstanceObjectProperty> {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // A virtual call in a destructor runs this class's own version. TerminateTypeSpec may already
    // have ended the effect, so DestroyEffectManipulator has to accept being called with nothing
    // held.
    ~VfxInstanceObjectProperty() override { DestroyEffectManipulator(); }

    std::int32_t GetType() override { return VfxBaseObject::kType; }
    // Without a manipulator the answer is false, so a placement that never got an effect does not
    // count as finished. Code that waits for the end must not rely on this alone.
    bool IsTypeSpecFinished() override { return manipulator_ ? manipulator_->IsFinished() : false; }
    // The bridge takes an integer, hence the 1 or 0. A call made while no effect is held is not
    // remembered for a later one.
    void SetTypeSpecActive(bool active) override {
        if (manipulator_) manipulator_->SetActive(active ? 1 : 0);
    }
    void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) override;
    void OnChanged(ILayoutInstanceObject* instance) override;
    void OnBaseObjectNotify0(ILayoutBaseObject* object) override;
    void OnBaseObjectNotify1(ILayoutBaseObject* object) override;
    void OnBaseObjectNotify2(ILayoutBaseObject* object) override;
    void TerminateTypeSpec() override { DestroyEffectManipulator(); }
    bool InitializeTypeSpec() override;
    void Dump(Common::ILayoutStringList* lines) override;

    const void* GetEffectEntry() override;
    void GetParentMatrix(Math::Matrix44* out) override;
    bool SetupEffect(ResourceNode* node) override;
    void DestroyEffectManipulator() override;
    const External::ILayEffectManipulator* GetEffectManipulator() const override { return manipulator_; }
    External::ILayEffectManipulator* GetEffectManipulator() override { return manipulator_; }
    // Goes straight to the manipulator and leaves parent_ as it was. With no effect held the
    // matrix is dropped.
    void SetEffectMatrix(const Math::Matrix44* matrix) override {
        if (manipulator_) manipulator_->SetWorldMatrix(matrix);
    }

private:
    VfxBaseObject* Base();
    void SetUpOnBinding();

    // Four rows of three floats, 48 bytes instead of the 64 of a Matrix44: three axis rows, then
    // the translation row. It starts as the identity with no translation, so an effect made before
    // any parent matrix arrives sits at the origin.
    float parent_[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    // Owned by this property and given up through DestroyEffectManipulator, which both
    // TerminateTypeSpec and the destructor call.
    External::ILayEffectManipulator* manipulator_ = nullptr;
};

// Ties type 15 and the class path to the two objects made for it. Base object and property must
// stay a pair, because the property reports VfxBaseObject::kType as its own type.
class VfxBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    VfxBaseObjectCreator() : LayoutBaseObjectCreator(VfxBaseObject::kType, kClassVfx) {}
    ILayoutBaseObject* CreateBaseObject() override { return new (LayTag("Kiva.Lay.Layout.BaseObj")) VfxBaseObject; }
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (LayTag("Kiva.Lay.Layout.InstProp")) VfxInstanceObjectProperty;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
