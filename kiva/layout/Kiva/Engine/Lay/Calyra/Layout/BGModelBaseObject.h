// Background models: the static scenery of a layout. A chip (type 1) or parts (type 2) base
// object holds one model resource node ("brt") and one node per part ("btm", "bcm" or "bca"),
// each with a reference; every placed instance shows the model through one drawable of the
// layout display, made by its property, and plays the parts that follow the global time.
// The host may derive its own chip type from BGChipModelBaseObject. Records are read through
// the chunk view; a part table that does not lie inside the chunk counts as empty. Layout
// build and update thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Layout/GlobalTimeMotionInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr std::int32_t kBGChipBaseType = 1;
inline constexpr std::int32_t kBGPartsBaseType = 2;
inline constexpr const char* kClassBGChip = "BaseObjects/BG/BGChipBaseObject";
inline constexpr const char* kClassBGParts = "BaseObjects/BG/BGPartsBaseObject";

class IBGModelBaseObject : public ILayoutBaseObject {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    virtual const ::FixedName* GetModelResourceName() = 0;  // null without record or name
    // Releases the previous node, stores and references the new one (null allowed).
    virtual void SetModelNode(ResourceNode* node) = 0;
    virtual const ResourceNode* GetModelNode() const = 0;
    virtual ResourceNode* GetModelNode() = 0;
    virtual std::uint32_t GetDataWord44() = 0;
    virtual std::uint32_t GetDataWord52() = 0;
    virtual std::uint32_t GetPartCount() = 0;  // 0 when the part table does not fit
    // Part fields; out of range: null or 0.
    virtual const ::FixedName* GetPartResourceName(std::int32_t part) = 0;
    virtual std::uint8_t GetPartKind(std::int32_t part) = 0;
    virtual std::uint32_t GetPartWord8(std::int32_t part) = 0;
    virtual ResourceNode* GetPartNode(std::int32_t part) = 0;  // null out of range
    // Out of range does nothing. A "btm" node is swapped for the layout's "bcm" node of the
    // same name when there is one.
    virtual void SetPartNode(std::uint32_t part, ResourceNode* node) = 0;
    virtual void ReleasePartNodes() = 0;
    virtual std::int32_t ResourceIndexToPart(std::int32_t index) = 0;
    // The request index a part's node is resolved at.
    virtual std::int32_t PartToResourceIndex(std::int32_t part) = 0;
    virtual bool HasMotionPart() = 0;
    virtual std::int32_t GetMotionPart() = 0;  // -1 for none
    virtual bool IsPartGlobalTimed(std::int32_t part) = 0;
    virtual std::int32_t GetPartTimeOffset(std::int32_t part) = 0;  // in frames
    virtual bool IsPartTimeRandom(std::int32_t part) = 0;
};

class IBGChipModelBaseObject : public IBGModelBaseObject {};
class IBGPartsModelBaseObject : public IBGModelBaseObject {};

class ILayoutManager;
class ILayoutSetupListener;

// Drops the object's part nodes, asks listener for its resources on behalf of layout, then
// gives each part the result at its request index and the model the first result. Without a
// listener the model gets null and nothing else is asked. Results that did not resolve, or
// indices outside the results, give null.
void ResolveBaseObjectResources(IBGModelBaseObject* object, ILayoutManager* layout,
                                ILayoutSetupListener* listener);

// The instance side of both model types: the drawable and the timed part animations.
class IBGModelInstanceObjectProperty : public ILayoutInstanceObjectProperty {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // The instance's user data; 0 or false when it has none.
    virtual std::uint32_t GetDrawEnvKey() = 0;  // offset of a draw-environment record, 0 for none
    virtual bool GetDrawSwitch0() = 0;
    virtual bool GetDrawSwitch1() = 0;
    virtual bool GetDrawFlagA() = 0;
    virtual bool GetDrawFlagB() = 0;
    virtual std::uint8_t GetUserByte4() = 0;
    virtual std::uint8_t GetDrawSwitchValue() = 0;
    virtual bool GetDrawFlagC() = 0;
    virtual bool GetModelValue() = 0;
    // Replaces the drawable with a new one of the model; false without a model node or when
    // the display makes none, or when a timed part has no node (the drawable stays then).
    virtual bool CreateDrawable(ResourceNode* model, const char* name, std::int32_t mode, bool flag) = 0;
    virtual void ReleaseDrawable() = 0;
    virtual const Drawable* GetDrawable() const = 0;
    virtual Drawable* GetDrawable() = 0;  // null when none; owned by the property
    virtual void SetWorldMatrix(const Math::Matrix44& matrix) = 0;  // local x matrix to the drawable
    virtual std::int32_t GetTimeMotionCount() = 0;
    virtual void PlayTimeMotion(std::int32_t index) = 0;  // out of range does nothing
    virtual void StopTimeMotion(std::int32_t index) = 0;
};

// Both model base objects; T is the chip or parts interface.
template <class T, std::int32_t kTypeNumber>
class BGModelBaseObjectT : public LayoutBaseObject<T> {
public:
    using ResourceNode = IBGModelBaseObject::ResourceNode;

    ~BGModelBaseObjectT() override {
        SetModelNode(nullptr);
        ReleasePartNodes();
        partNodes_.Reset();
    }

    std::int32_t GetType() override { return kTypeNumber; }
    void Setup(const LayoutSetupContext& context) override;
    bool SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* world) override;
    bool BindResources(ILayoutResourceBindInfo* info) override;
    bool UnbindResources(LayoutResourceResults* releaseArray) override;
    std::int32_t GetResourceCount() override { return std::int32_t(GetPartCount()) + 1; }
    const ::FixedName* GetResourceName(std::int32_t index) override {
        return index == 0 ? GetModelResourceName() : GetPartResourceName(index - 1);
    }
    std::uint32_t GetResourceTypeCode(std::int32_t index) override;
    ResourceNode* FindBoundResource(const std::uint32_t* typeCode, const ::FixedName* name) override;

    const ::FixedName* GetModelResourceName() override;
    void SetModelNode(ResourceNode* node) override;
    const ResourceNode* GetModelNode() const override { return model_; }
    ResourceNode* GetModelNode() override { return model_; }
    std::uint32_t GetDataWord44() override { return Word(44); }
    std::uint32_t GetDataWord52() override { return Word(52); }
    std::uint32_t GetPartCount() override;
    const ::FixedName* GetPartResourceName(std::int32_t part) override;
    std::uint8_t GetPartKind(std::int32_t part) override;
    std::uint32_t GetPartWord8(std::int32_t part) override;
    ResourceNode* GetPartNode(std::int32_t part) override {
        return part >= 0 && std::size_t(part) < partNodes_.GetCount() ? partNodes_[std::size_t(part)] : nullptr;
    }
    void SetPartNode(std::uint32_t part, ResourceNode* node) override;
    void ReleasePartNodes() override;
    std::int32_t ResourceIndexToPart(std::int32_t index) override { return index - 1; }
    std::int32_t PartToResourceIndex(std::int32_t part) override { return part + 1; }
    bool HasMotionPart() override { return GetMotionPart() >= 0; }
    std::int32_t GetMotionPart() override;
    bool IsPartGlobalTimed(std::int32_t part) override { return (PartFlags(part) & 1) != 0; }
    std::int32_t GetPartTimeOffset(std::int32_t part) override;
    bool IsPartTimeRandom(std::int32_t part) override { return (PartFlags(part) & 2) != 0; }

protected:
    std::uint32_t TypeDataField() override { return 56; }

private:
    std::uint32_t Word(std::uint32_t field);
    std::uint32_t Part(std::int32_t part);  // the part record's offset; 0 out of range
    std::uint8_t PartFlags(std::int32_t part);
    ILayoutManager* Layout();

    ResourceNode* model_ = nullptr;
    Common::TDynamicPointerArray<ResourceNode> partNodes_;
};

class BGChipModelBaseObject : public BGModelBaseObjectT<IBGChipModelBaseObject, kBGChipBaseType> {};
class BGPartsModelBaseObject : public BGModelBaseObjectT<IBGPartsModelBaseObject, kBGPartsBaseType> {};

// Both model properties: chips count holds and read the default-model name of their user
// data; parts pass holds straight on.
template <std::int32_t kTypeNumber>
class BGModelInstanceObjectPropertyT : public LayoutInstanceObjectProperty<IBGModelInstanceObjectProperty> {
public:
    BGModelInstanceObjectPropertyT() { parent_.setIdentity(); }
    ~BGModelInstanceObjectPropertyT() override {
        ReleaseDrawable();
        timeMotions_.Reset();
    }

    std::int32_t GetType() override { return kTypeNumber; }
    bool IsTypeSpecBusy() override;
    void RefreshTypeSpec(std::uint32_t step) override;
    void HoldTypeSpec(bool hold) override;
    bool IsTypeSpecFinished() override { return drawable_ ? drawable_->IsVisible() : false; }
    void SetTypeSpecActive(bool active) override {
        if (drawable_) drawable_->SetVisible(active);
    }
    const Drawable* GetShape(std::int32_t) const override { return drawable_; }
    Drawable* GetShape(std::int32_t) override { return drawable_; }
    void UpdateWorldMatrix(const Math::Matrix44& parent, ILayoutInstanceObject* instance) override;
    void OnChanged(ILayoutInstanceObject* instance) override;
    void OnBaseObjectNotify0(ILayoutBaseObject* object) override;
    void OnBaseObjectNotify1(ILayoutBaseObject* object) override;
    void OnBaseObjectNotify2(ILayoutBaseObject* object) override;
    void TerminateTypeSpec() override { ReleaseDrawable(); }
    bool InitializeTypeSpec() override;
    void Dump(Common::ILayoutStringList* lines) override;

    std::uint32_t GetDrawEnvKey() override;
    bool GetDrawSwitch0() override { return (UserByte(7) & 1) != 0; }
    bool GetDrawSwitch1() override { return (UserByte(7) & 2) != 0; }
    bool GetDrawFlagA() override { return (UserByte(7) & 4) != 0; }
    bool GetDrawFlagB() override { return (UserByte(7) & 8) != 0; }
    std::uint8_t GetUserByte4() override { return UserByte(4); }
    std::uint8_t GetDrawSwitchValue() override { return UserByte(6); }
    bool GetDrawFlagC() override { return (UserByte(12) & 1) != 0; }
    bool GetModelValue() override { return (UserByte(12) & 2) != 0; }
    bool CreateDrawable(ResourceNode* model, const char* name, std::int32_t mode, bool flag) override;
    void ReleaseDrawable() override;
    const Drawable* GetDrawable() const override { return drawable_; }
    Drawable* GetDrawable() override { return drawable_; }
    void SetWorldMatrix(const Math::Matrix44& matrix) override;
    std::int32_t GetTimeMotionCount() override { return std::int32_t(timeMotions_.GetCount()); }
    void PlayTimeMotion(std::int32_t index) override;
    void StopTimeMotion(std::int32_t index) override;

    std::int32_t GetHoldCount() const { return holdCount_; }
    const Math::Matrix44& GetParentTransform() const { return parent_; }
    // The motion of a timed part entry; null out of range.
    const GlobalTimeMotionInfo* GetTimeMotion(std::int32_t index) const {
        return index >= 0 && std::size_t(index) < timeMotions_.GetCount() ? timeMotions_[std::size_t(index)] : nullptr;
    }

private:
    std::uint8_t UserByte(std::uint32_t field);
    // The chip's default-model name ("@Def@" and four digits) and its number; null and 0 otherwise.
    const char* DefaultModelName(std::uint32_t* number);
    IBGModelBaseObject* Base();
    void SetUpFromBase();

    Math::Matrix44 parent_;  // rows x, y, z and translation; last column 0, 0, 0, 1
    Drawable* drawable_ = nullptr;
    std::int32_t holdCount_ = 0;
    Common::TDynamicPointerArray<GlobalTimeMotionInfo> timeMotions_;
};

using BGChipInstanceObjectProperty = BGModelInstanceObjectPropertyT<kBGChipBaseType>;
using BGPartsInstanceObjectProperty = BGModelInstanceObjectPropertyT<kBGPartsBaseType>;

class BGChipBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    BGChipBaseObjectCreator() : LayoutBaseObjectCreator(kBGChipBaseType, kClassBGChip) {}
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) BGChipModelBaseObject;
    }
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (LayTag("Kiva.Lay.Layout.InstProp")) BGChipInstanceObjectProperty;
    }
};

class BGPartsBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    BGPartsBaseObjectCreator() : LayoutBaseObjectCreator(kBGPartsBaseType, kClassBGParts) {}
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) BGPartsModelBaseObject;
    }
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override {
        return new (LayTag("Kiva.Lay.Layout.InstProp")) BGPartsInstanceObjectProperty;
    }
};

extern template class BGModelBaseObjectT<IBGChipModelBaseObject, kBGChipBaseType>;
extern template class BGModelBaseObjectT<IBGPartsModelBaseObject, kBGPartsBaseType>;
extern template class BGModelInstanceObjectPropertyT<kBGChipBaseType>;
extern template class BGModelInstanceObjectPropertyT<kBGPartsBaseType>;

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
