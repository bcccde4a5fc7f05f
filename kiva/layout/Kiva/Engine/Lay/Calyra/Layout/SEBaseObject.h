// Sound-effect placements (type 6): the base object names one sound resource ("hxqf") and
// the sound-layout record its instances create through the layout sound manager.
#pragma once
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassSoundEffect = "BaseObjects/SE/SEBaseObject";

class ISEBaseObject : public ILayoutBaseObject {
public:
    virtual std::uint8_t GetPlayMode() = 0;  // the sound kind, record byte 40
    virtual const ::FixedName* GetSoundResourceName() = 0;
    // The bound sound's resource id; 0 without one.
    virtual std::uint32_t GetSoundResourceId() = 0;
    // The sound object of the record at the request's page and matrix; false when refused.
    virtual bool CreateSoundObject(const External::SoundObjectRequest* request, std::int32_t* id) = 0;
};

// The property of a placed sound effect: the block's page and the sound object made there.
class ISEInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    virtual std::int32_t GetSoundPageId() = 0;
    virtual std::int32_t GetSoundObjectId() = 0;
    virtual void GetParentMatrix(Math::Matrix44* out) = 0;
    virtual std::uint8_t GetBaseRecordByte21() = 0;
    // Removes the sound it has, then makes a new one at the instance; false when none was made.
    virtual bool PlaySound() = 0;
    virtual bool StopSound() = 0;  // false without a sound
    virtual void SendSoundValue(float value) = 0;  // a blend weight
    virtual void SetSoundSwitchOn() = 0;
    virtual void SetSoundSwitchOff() = 0;
};

class SEBaseObject : public LayoutBaseObject<ISEBaseObject> {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    static constexpr std::int32_t kType = 6;

    ~SEBaseObject() override { SetSoundResource(nullptr); }

    std::int32_t GetType() override { return kType; }
    void Setup(const LayoutSetupContext& context) override;
    bool BindResources(ILayoutResourceBindInfo* info) override;
    bool UnbindResources(LayoutResourceResults* releaseArray) override;
    std::int32_t GetResourceCount() override { return 1; }
    const ::FixedName* GetResourceName(std::int32_t index) override {
        return index == 0 ? GetSoundResourceName() : nullptr;
    }
    std::uint32_t GetResourceTypeCode(std::int32_t) override;

    std::uint8_t GetPlayMode() override;
    const ::FixedName* GetSoundResourceName() override;
    std::uint32_t GetSoundResourceId() override;
    bool CreateSoundObject(const External::SoundObjectRequest* request, std::int32_t* id) override;

    virtual bool IsSoundEffect() { return true; }
    virtual const ResourceNode* GetSoundResource() const { return sound_; }
    virtual ResourceNode* GetSoundResource() { return sound_; }
    virtual void SetSoundResource(ResourceNode* node);

    std::uint8_t GetRecordByte(std::uint32_t at);

protected:
    std::uint32_t TypeDataField() override { return 44; }

private:
    ResourceNode* sound_ = nullptr;
};

class SEInstanceObjectProperty : public LayoutInstanceObjectProperty<ISEInstanceObjectProperty> {
public:
    ~SEInstanceObjectProperty() override;

    std::int32_t GetType() override { return SEBaseObject::kType; }
    void PropagateContext(std::uintptr_t word, ILayoutBlock* block, ILayoutInstanceObject* instance) override;
    void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) override;
    void OnBaseObjectNotify1(ILayoutBaseObject* object) override;
    void TerminateTypeSpec() override;
    bool InitializeTypeSpec() override;
    void Dump(Common::ILayoutStringList* lines) override;

    std::int32_t GetSoundPageId() override { return page_; }
    std::int32_t GetSoundObjectId() override { return object_; }
    void GetParentMatrix(Math::Matrix44* out) override;
    std::uint8_t GetBaseRecordByte21() override;
    bool PlaySound() override;
    bool StopSound() override;
    void SendSoundValue(float value) override;
    void SetSoundSwitchOn() override;
    void SetSoundSwitchOff() override;

private:
    SEBaseObject* Base();
    void World(Math::Matrix44* out);

    std::int32_t page_ = -1;
    std::int32_t object_ = -1;
    float parent_[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
};

class SEBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    SEBaseObjectCreator() : LayoutBaseObjectCreator(SEBaseObject::kType, kClassSoundEffect) {}
    ILayoutBaseObject* CreateBaseObject() override { return new (LayTag("Kiva.Lay.Layout.BaseObj")) SEBaseObject; }
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (LayTag("Kiva.Lay.Layout.InstProp")) SEInstanceObjectProperty;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
