// ILayoutInstanceObject: one placement of a base object in a layout: where it stands,
// whether it is shown, the unit it roots or belongs to, and the type-specific property that
// does the work for its base object's type. LayoutInstanceObject implements every
// operation; the game derives its own kinds from it. Records are offsets of the instance's
// chunk (GetChunk). Transform overrides live in the owning layout's store (base object ->
// its manager -> the layout). Layout update thread only; nothing locks.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutStringList.h>
#include <Kiva/Engine/Lay/Calyra/Common/PropertyMap.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math

namespace Varn::Kiva::Engine::Lay::Calyra::Display::MotionUtils {
struct PlayMotionOptions;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBlock;
class ILayoutInstanceObject;
class ILayoutInstanceObjectProperty;
class ILayoutManager;
class ILayoutUnitInfo;

class ILayoutInstanceObjectListener {
public:
    virtual ~ILayoutInstanceObjectListener() = default;
    virtual void OnInstanceObjectReleased(ILayoutInstanceObject* instance) = 0;
};

enum TransformOverrideKind : std::int32_t {
    kOverrideTranslation = 0,
    kOverrideRotation = 1,
    kOverrideScale = 2,
    kOverrideKindCount = 3
};

// What the creator of an instance gives Initialize.
struct LayoutInstanceObjectCreateInfo {
    LayoutRecordRef binary;                       // the instance record
    ILayoutBaseObject* baseObject = nullptr;
    const Math::Matrix44* parentMatrix = nullptr;
    ILayoutManager* layout = nullptr;             // both passed on to a unit tree's unit info
    std::uintptr_t creationWord = 0;
};

// Offsets inside an instance record.
constexpr std::uint32_t kInstanceIdCrcField = 4;
constexpr std::uint32_t kInstanceIdField = 12;
constexpr std::uint32_t kInstanceTypeDataRef = 20;  // {user data ptr, base-type data ptr, flags byte}
constexpr std::uint32_t kInstanceTranslation = 32;
constexpr std::uint32_t kInstanceRotation = 48;
constexpr std::uint32_t kInstanceScale = 64;
// Flags of the type-data reference (its byte 8).
constexpr std::uint8_t kTypeDataVisible = 0x1;
constexpr std::uint8_t kTypeDataFlag1 = 0x2;
constexpr std::uint8_t kTypeDataInitOnResBound = 0x4;

class ILayoutInstanceObject {
public:
    using InstanceList = Common::TDynamicPointerArray<ILayoutInstanceObject>;

    virtual ~ILayoutInstanceObject() = default;
    virtual bool Initialize(const LayoutInstanceObjectCreateInfo& info) = 0;
    virtual void Terminate() = 0;
    virtual std::uint32_t PropagateContext(ILayoutBlock* block, std::uintptr_t word) = 0;
    virtual const char* GetId() = 0;
    virtual std::uint32_t GetBinary() = 0;  // record offset; 0 without one
    virtual std::uint32_t GetIdCrc() = 0;
    virtual void SetBinary(std::uint32_t record) = 0;
    virtual std::uint32_t GetTypeDataRef() = 0;
    virtual void SetTypeDataRef(std::uint32_t ref) = 0;
    virtual std::uint32_t GetUserDataBinary() = 0;
    virtual std::uint32_t GetBaseTypeDataBinary() = 0;
    virtual const ILayoutBaseObject* GetBaseObject() const = 0;
    virtual ILayoutBaseObject* GetBaseObject() = 0;
    virtual void SetBaseObject(ILayoutBaseObject* object) = 0;
    virtual bool IsBaseObjectType(std::uint32_t type) = 0;
    virtual void GetLocalTranslation(Math::Vector* out) = 0;
    virtual void SetLocalTranslation(const Math::Vector& value) = 0;
    virtual void GetBinaryLocalTranslation(Math::Vector* out) = 0;
    virtual void GetLocalRotation(Math::Vector* out) = 0;
    virtual void SetLocalRotation(const Math::Vector& value) = 0;
    virtual void GetBinaryLocalRotation(Math::Vector* out) = 0;
    virtual void GetLocalScale(Math::Vector* out) = 0;
    virtual void SetLocalScale(const Math::Vector& value) = 0;
    virtual void GetBinaryLocalScale(Math::Vector* out) = 0;
    virtual void GetLocalMatrix(Math::Matrix44* out) = 0;
    virtual void GetLocalRotationTranslationMatrix(Math::Matrix44* out) = 0;
    virtual void SetChanged(bool changed) = 0;
    virtual bool IsChanged() = 0;
    virtual bool HasTransformOverride(std::int32_t kind) = 0;
    virtual std::int16_t GetTransformOverrideHandle(std::int32_t kind) = 0;
    virtual bool IsVisible() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetVisibleFlag(bool visible) = 0;
    virtual bool SetNodeVisibleOnShape(std::uintptr_t a, std::uintptr_t b, float c, std::int32_t shapeIndex) = 0;
    virtual void SetNodeVisible(std::uintptr_t a, std::uintptr_t b, float c) = 0;
    virtual bool GetBinaryFlag1() = 0;
    virtual const ILayoutInstanceObjectProperty* GetProperty() const = 0;
    virtual ILayoutInstanceObjectProperty* GetProperty() = 0;
    virtual bool InitializeTypeSpec() = 0;
    virtual void TerminateTypeSpec() = 0;
    virtual bool IsInitTypeSpecOnResBound() = 0;
    virtual void SetInitTypeSpecOnResBound(bool on) = 0;
    virtual bool IsValidPropertyKey(const std::uint32_t& key) = 0;  // below 128
    virtual std::uint32_t* SetPropertyValue(const std::uint32_t& key, const std::uint32_t& value) = 0;
    virtual void RemovePropertyValue(const std::uint32_t& key) = 0;
    virtual void ClearPropertyValues() = 0;
    virtual const std::uint32_t* FindPropertyValue(const std::uint32_t& key) const = 0;
    virtual std::uint32_t* FindPropertyValue(const std::uint32_t& key) = 0;
    virtual void CreateUnitInfo() = 0;
    virtual void DestroyUnitInfo() = 0;
    virtual ILayoutUnitInfo* GetUnitInfo() = 0;
    virtual void SetUnitRoot(ILayoutUnitInfo* unit) = 0;
    virtual ILayoutUnitInfo* GetUnitRoot() = 0;
    virtual std::uint32_t GetUnitMemberBinary() = 0;
    virtual void SetUnitMemberBinary(std::uint32_t record) = 0;
    virtual void UpdateWorldMatrix(const Math::Matrix44& parent) = 0;
    virtual ILayoutInstanceObject* GetParent() = 0;
    virtual ILayoutInstanceObject* GetOwner() = 0;
    virtual ILayoutInstanceObject* GetRoot() = 0;
    virtual ILayoutInstanceObject* GetTopOwner() = 0;
    virtual std::uint32_t GetRootBinary() = 0;
    virtual std::uint32_t GetChildCount() = 0;
    virtual void* Extension63(std::uintptr_t) = 0;
    virtual ILayoutInstanceObject* GetChild(std::uint32_t index) = 0;
    // Extension points without an overriding kind in this library.
    virtual void Extension65(std::uintptr_t) = 0;
    virtual bool Extension66(std::uintptr_t) = 0;
    virtual void Extension67() = 0;
    virtual void* Extension68(std::uintptr_t) = 0;
    virtual void* Extension69(std::uintptr_t) = 0;
    virtual void* Extension70(std::uintptr_t, std::uintptr_t) = 0;
    virtual void* Extension71(std::uintptr_t, std::uintptr_t) = 0;
    virtual void* Extension72(std::uintptr_t) = 0;
    virtual void* Extension73(std::uintptr_t) = 0;
    virtual void Extension74(std::uintptr_t, std::uintptr_t) = 0;
    virtual void Extension75(std::uintptr_t) = 0;
    virtual void Extension76(std::uintptr_t) = 0;
    virtual void AddListener(ILayoutInstanceObjectListener* listener) = 0;
    virtual void RemoveListener(ILayoutInstanceObjectListener* listener) = 0;
    virtual void ClearListeners() = 0;
    virtual std::uint32_t GetListenerCount() = 0;
    virtual const ILayoutInstanceObjectListener* GetListener(std::uint32_t index) const = 0;
    virtual ILayoutInstanceObjectListener* GetListener(std::uint32_t index) = 0;
    virtual bool Extension83(std::uintptr_t) = 0;
    virtual bool Extension84(std::uintptr_t) = 0;
    virtual void Extension85() = 0;
    virtual bool IsTypeSpecBusy() = 0;
    virtual void RefreshTypeSpec(std::uint32_t step) = 0;
    virtual void SetActive(bool on) = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual std::uint32_t GetRefCount() = 0;
    virtual void Dump(Common::ILayoutStringList* lines) = 0;
    // The chunk every record offset of this instance lies in.
    virtual void SetChunk(const ChunkView& chunk) = 0;
    virtual const ChunkView& GetChunk() = 0;
};

class LayoutInstanceObject : public LayoutMemoryObject,
                             public ILayoutInstanceObject,
                             public ILayoutBaseObjectListener {
public:
    static constexpr std::uint32_t kPropertyKeyLimit = 128;

    LayoutInstanceObject();
    ~LayoutInstanceObject() override;  // ReleaseReferences once more
    LayoutInstanceObject(const LayoutInstanceObject&) = delete;
    LayoutInstanceObject& operator=(const LayoutInstanceObject&) = delete;

    // Destroys the previous property through the object factory, keeps this one and attaches it.
    virtual void SetInstanceProperty(ILayoutInstanceObjectProperty* property);

    bool Initialize(const LayoutInstanceObjectCreateInfo& info) override;
    void Terminate() override;
    std::uint32_t PropagateContext(ILayoutBlock* block, std::uintptr_t word) override;
    const char* GetId() override;
    std::uint32_t GetBinary() override { return binary_; }
    std::uint32_t GetIdCrc() override;
    void SetBinary(std::uint32_t record) override { binary_ = record; }
    std::uint32_t GetTypeDataRef() override { return typeDataRef_; }
    void SetTypeDataRef(std::uint32_t ref) override { typeDataRef_ = ref; }
    std::uint32_t GetUserDataBinary() override;
    std::uint32_t GetBaseTypeDataBinary() override;
    const ILayoutBaseObject* GetBaseObject() const override { return baseObject_; }
    ILayoutBaseObject* GetBaseObject() override { return baseObject_; }
    void SetBaseObject(ILayoutBaseObject* object) override;
    bool IsBaseObjectType(std::uint32_t type) override;
    void GetLocalTranslation(Math::Vector* out) override;
    void SetLocalTranslation(const Math::Vector& value) override;
    void GetBinaryLocalTranslation(Math::Vector* out) override;
    void GetLocalRotation(Math::Vector* out) override;
    void SetLocalRotation(const Math::Vector& value) override;
    void GetBinaryLocalRotation(Math::Vector* out) override;
    void GetLocalScale(Math::Vector* out) override;
    void SetLocalScale(const Math::Vector& value) override;
    void GetBinaryLocalScale(Math::Vector* out) override;
    void GetLocalMatrix(Math::Matrix44* out) override;
    void GetLocalRotationTranslationMatrix(Math::Matrix44* out) override;
    void SetChanged(bool changed) override;
    bool IsChanged() override { return (flags_ & kFlagChanged) != 0; }
    bool HasTransformOverride(std::int32_t kind) override;
    std::int16_t GetTransformOverrideHandle(std::int32_t kind) override;
    bool IsVisible() override { return (flags_ & kFlagVisible) != 0; }
    void SetVisible(bool visible) override;
    void SetVisibleFlag(bool visible) override;
    bool SetNodeVisibleOnShape(std::uintptr_t a, std::uintptr_t b, float c, std::int32_t shapeIndex) override;
    void SetNodeVisible(std::uintptr_t a, std::uintptr_t b, float c) override;
    bool GetBinaryFlag1() override;
    const ILayoutInstanceObjectProperty* GetProperty() const override { return property_; }
    ILayoutInstanceObjectProperty* GetProperty() override { return property_; }
    bool InitializeTypeSpec() override;
    void TerminateTypeSpec() override;
    bool IsInitTypeSpecOnResBound() override { return (flags_ & kFlagInitOnResBound) != 0; }
    void SetInitTypeSpecOnResBound(bool on) override;
    bool IsValidPropertyKey(const std::uint32_t& key) override { return key < kPropertyKeyLimit; }
    std::uint32_t* SetPropertyValue(const std::uint32_t& key, const std::uint32_t& value) override {
        return properties_.Set(key, value);
    }
    void RemovePropertyValue(const std::uint32_t& key) override { properties_.Remove(key); }
    void ClearPropertyValues() override { properties_.Clear(); }
    const std::uint32_t* FindPropertyValue(const std::uint32_t& key) const override {
        return const_cast<Common::PropertyMap&>(properties_).Find(key);
    }
    std::uint32_t* FindPropertyValue(const std::uint32_t& key) override { return properties_.Find(key); }
    void CreateUnitInfo() override;
    void DestroyUnitInfo() override;
    ILayoutUnitInfo* GetUnitInfo() override { return unitInfo_; }
    void SetUnitRoot(ILayoutUnitInfo* unit) override { unitRoot_ = unit; }
    ILayoutUnitInfo* GetUnitRoot() override { return unitRoot_; }
    std::uint32_t GetUnitMemberBinary() override { return unitMemberBinary_; }
    void SetUnitMemberBinary(std::uint32_t record) override { unitMemberBinary_ = record; }
    void UpdateWorldMatrix(const Math::Matrix44& parent) override;
    ILayoutInstanceObject* GetParent() override { return nullptr; }
    ILayoutInstanceObject* GetOwner() override { return nullptr; }
    ILayoutInstanceObject* GetRoot() override;
    ILayoutInstanceObject* GetTopOwner() override;
    std::uint32_t GetRootBinary() override { return GetRoot()->GetBinary(); }
    std::uint32_t GetChildCount() override { return 0; }
    void* Extension63(std::uintptr_t) override { return nullptr; }
    ILayoutInstanceObject* GetChild(std::uint32_t) override { return nullptr; }
    void Extension65(std::uintptr_t) override {}
    bool Extension66(std::uintptr_t) override { return true; }
    void Extension67() override {}
    void* Extension68(std::uintptr_t) override { return nullptr; }
    void* Extension69(std::uintptr_t) override { return nullptr; }
    void* Extension70(std::uintptr_t, std::uintptr_t) override { return nullptr; }
    void* Extension71(std::uintptr_t, std::uintptr_t) override { return nullptr; }
    void* Extension72(std::uintptr_t) override { return nullptr; }
    void* Extension73(std::uintptr_t) override { return nullptr; }
    void Extension74(std::uintptr_t, std::uintptr_t) override {}
    void Extension75(std::uintptr_t) override {}
    void Extension76(std::uintptr_t) override {}
    void AddListener(ILayoutInstanceObjectListener* listener) override;
    void RemoveListener(ILayoutInstanceObjectListener* listener) override;
    void ClearListeners() override { listeners_.Reset(); }
    std::uint32_t GetListenerCount() override { return std::uint32_t(listeners_.GetCount()); }
    const ILayoutInstanceObjectListener* GetListener(std::uint32_t index) const override { return listeners_[index]; }
    ILayoutInstanceObjectListener* GetListener(std::uint32_t index) override { return listeners_[index]; }
    bool Extension83(std::uintptr_t) override { return true; }
    bool Extension84(std::uintptr_t) override { return true; }
    void Extension85() override {}
    bool IsTypeSpecBusy() override;
    void RefreshTypeSpec(std::uint32_t step) override;
    void SetActive(bool on) override;
    void AddRef() override { ++refCount_; }
    void Release() override;
    std::uint32_t GetRefCount() override { return refCount_; }
    void Dump(Common::ILayoutStringList* lines) override;
    void SetChunk(const ChunkView& chunk) override { chunk_ = chunk; }
    const ChunkView& GetChunk() override { return chunk_; }

    // The base-object listener side: notifications go on to the property (the word, not
    // the pointer); the instance reports itself as an instance listener.
    void OnBaseObjectNotify0(ILayoutBaseObject** owner) override;
    void OnBaseObjectNotify1(ILayoutBaseObject** owner) override;
    void OnBaseObjectNotify2(ILayoutBaseObject** owner) override;
    bool IsInstanceObjectListener() override { return true; }
    ILayoutInstanceObject* GetInstanceObject() override { return this; }

    // Ends the type-specific parts below an instance, depth first: children, then the units
    // it roots (child units first, then each member), then the instance itself.
    static void ReleaseTree(ILayoutInstanceObject* instance);

    // Binds what the base object still misses unless resourceId is the empty text (null
    // binds too), then sets the type-specific part up again.
    void RebindResources(const char* resourceId);
    // Looks every reference the base object has not bound up in the layout's binder and binds
    // the answers; nothing when all are bound or the layout has no binder.
    void BindMissingResources();

    // The game's motion and shape requests on shape 0 of a model instance (base types 1, 2
    // and 14; the others are reported). A key is the base object's motion index. Options
    // give (flag, value, pause, from end, start time); the forms below pass parts of them,
    // and null options pass all zero.
    using PlayMotionOptions = Display::MotionUtils::PlayMotionOptions;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    bool PlayMotion(std::int32_t key, const PlayMotionOptions* options);
    bool PlayMotionResource(ResourceNode* resource, const PlayMotionOptions* options);
    bool PlayMotionDefault(std::int32_t key);
    bool PlayMotionResourceDefault(ResourceNode* resource);
    bool PlayMotionFromEnd(std::int32_t key, const PlayMotionOptions* options);
    bool PlayMotionResourceFromEnd(ResourceNode* resource, const PlayMotionOptions* options);
    bool StopMotion(std::int32_t key);
    bool StopMotionResource(ResourceNode* resource);
    bool IsPlayingMotion(std::int32_t key);
    bool IsPlayingMotionResource(ResourceNode* resource);
    bool SetShapeNodeVisible(std::uintptr_t data, std::uintptr_t a);
    // Gives shape 0 the model mask 1 << (index mod 32); 0 without property or shape.
    std::int32_t SetShapeMaskBit(std::uint32_t index);

protected:
    // Empties the listener array, leaves the base object, destroys the property and the unit info.
    void ReleaseReferences();

private:
    static constexpr std::uint8_t kFlagChanged = 0x1;
    static constexpr std::uint8_t kFlagVisible = 0x2;
    static constexpr std::uint8_t kFlagInitOnResBound = 0x4;

    void RebuildInstanceProperty();
    ILayoutManager* OwningLayout();
    void ReadBinaryVector(std::uint32_t field, float w, Math::Vector* out);
    void GetOverridden(std::int32_t kind, std::uint32_t field, Math::Vector* out);
    void SetOverride(std::int32_t kind, const Math::Vector& value);
    std::uint8_t TypeDataFlags();
    // Model-only requests: true for the model types; else the report and false.
    bool IsModelType();

    ChunkView chunk_;
    std::uint32_t binary_ = 0;
    std::uint32_t typeDataRef_ = 0;
    ILayoutBaseObject* baseObject_ = nullptr;
    ILayoutInstanceObjectProperty* property_ = nullptr;
    ILayoutUnitInfo* unitInfo_ = nullptr;
    ILayoutUnitInfo* unitRoot_ = nullptr;
    std::uint32_t unitMemberBinary_ = 0;
    std::int16_t overrideHandle_[kOverrideKindCount] = {-1, -1, -1};
    std::uint8_t flags_ = 0xFE;
    Common::PropertyMap properties_;
    Common::TDynamicPointerArray<ILayoutInstanceObjectListener> listeners_;
    // Full width: blocks, folders, units and the root folder each hold one, and data can put
    // one instance into more than 255 of them.
    std::uint32_t refCount_ = 1;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
