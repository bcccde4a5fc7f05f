// ILayoutBaseObject: a template object of a layout, shared by its placed copies (instances,
// which listen to it). LayoutBaseObject<T> implements the common operations over the type
// interface T; each type's class derives from it and appends its own. A base object lives
// while its count is positive; Release at zero hands it to the layout object factory.
// Layout build thread only; nothing locks.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Common/PropertyMap.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>

#include <cassert>
#include <cstdint>

struct FixedName;
namespace Varn::Kiva::Engine::Math {
struct Matrix44;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutBlock;
class ILayoutInstanceObject;
class ILayoutResourceBindInfo;

using LayoutInstanceArray = Common::TDynamicPointerArray<ILayoutInstanceObject>;

// Told by a base object about its resources; instances forward to their property.
class ILayoutBaseObjectListener {
public:
    virtual ~ILayoutBaseObjectListener() = default;
    virtual void OnBaseObjectNotify0(ILayoutBaseObject** owner) = 0;
    virtual void OnBaseObjectNotify1(ILayoutBaseObject** owner) = 0;  // notification 2: resources bound
    virtual void OnBaseObjectNotify2(ILayoutBaseObject** owner) = 0;  // notification 3: resources unbound
    virtual bool IsInstanceObjectListener() = 0;
    virtual ILayoutInstanceObject* GetInstanceObject() = 0;
};

class ILayoutBaseObject {
public:
    virtual ~ILayoutBaseObject() = default;
    virtual std::int32_t GetType() = 0;  // base-object type number
    virtual const char* GetId() = 0;     // "" without record
    virtual std::uint32_t GetIdCrc() = 0;
    // A pointer-sized word for the owner (the base-object manager keeps itself here).
    virtual std::uintptr_t GetUserData() const = 0;
    virtual std::uintptr_t GetUserData() = 0;
    virtual void SetUserData(std::uintptr_t word) = 0;
    // The record (an offset of the checked chunk); true.
    virtual bool SetData(const ChunkView& chunk, std::uint32_t record) = 0;
    virtual std::uint32_t GetData() = 0;
    virtual const ChunkView& GetChunk() = 0;
    virtual std::uint32_t GetParameterData() = 0;  // offset; 0 without record or when absent
    virtual std::uint32_t GetTypeData() = 0;       // offset; 0 without record or for types without one
    virtual void Setup(const LayoutSetupContext& context) = 0;
    virtual bool SetupInstance(ILayoutInstanceObject* instance, const Math::Matrix44* world) = 0;
    virtual void AddListener(ILayoutBaseObjectListener* listener) = 0;
    virtual void RemoveListener(ILayoutBaseObjectListener* listener) = 0;
    virtual void ClearListeners() = 0;
    virtual std::uint32_t GetListenerCount() = 0;
    virtual const ILayoutBaseObjectListener* GetListener(std::uint32_t index) const = 0;  // index < count
    virtual ILayoutBaseObjectListener* GetListener(std::uint32_t index) = 0;
    virtual void CollectInstanceObjects(LayoutInstanceArray* out) = 0;
    // Sets the instance's runtime part up when it asks for set-up on resource binding.
    virtual void OnInstanceSetup(ILayoutInstanceObject* instance, const Math::Matrix44* world) = 0;
    virtual void OnBlockBuilt(ILayoutBlock* block, ILayoutManager* layout) = 0;
    virtual void OnLayoutBuilt(ILayoutManager* layout) = 0;
    virtual bool BindResources(ILayoutResourceBindInfo* info) = 0;
    virtual bool UnbindResources(LayoutResourceResults* releaseArray) = 0;
    virtual std::int32_t GetResourceCount() = 0;
    virtual const ::FixedName* GetResourceName(std::int32_t index) = 0;
    virtual std::uint32_t GetResourceTypeCode(std::int32_t index) = 0;
    virtual ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* FindBoundResource(
        const std::uint32_t* typeCode, const ::FixedName* name) = 0;
    virtual bool IsValidPropertyKey(const std::uint32_t* key) = 0;
    virtual void SetPropertyValue(const std::uint32_t* key, const std::uint32_t* value) = 0;
    virtual void RemovePropertyValue(const std::uint32_t* key) = 0;
    virtual void ClearPropertyValues() = 0;
    virtual const std::uint32_t* FindPropertyValue(const std::uint32_t* key) const = 0;
    virtual std::uint32_t* FindPropertyValue(const std::uint32_t* key) = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual std::int32_t GetRefCount() = 0;
};

// The state every base object shares.
struct LayoutBaseObjectCore {
    ChunkView chunk;
    std::uint32_t record = 0;
    ILayoutBaseObject* owner = nullptr;
    std::uintptr_t userData = 0;
    std::int32_t refCount = 1;
    Common::TDynamicPointerArray<ILayoutBaseObjectListener> listeners;
    Common::PropertyMap properties;

    // Calls one notification on every listener in order; the count is read again after each
    // call, so a listener may remove itself.
    void Notify(void (ILayoutBaseObjectListener::*notification)(ILayoutBaseObject**)) {
        for (std::size_t i = 0; i < listeners.GetCount(); ++i) (listeners[i]->*notification)(&owner);
    }
};

// Hands a base object whose count reached zero to the current object factory.
void DestroyReleasedBaseObject(ILayoutBaseObject* owner);
// IsInitTypeSpecOnResBound of the instance (false for null).
bool InstanceWantsSetupOnBound(ILayoutInstanceObject* instance);

template <class T>
class LayoutBaseObject : public LayoutMemoryObject, public T {
public:
    static constexpr std::uint32_t kPropertyKeyLimit = 128;

    LayoutBaseObject() { core_.owner = this; }
    ~LayoutBaseObject() override {
        core_.properties.Clear();
        core_.listeners.Reset();
    }

    const char* GetId() override {
        const char* id = GetRecordName(core_.chunk, core_.record);
        return id ? id : "";
    }
    std::uint32_t GetIdCrc() override { return core_.record ? NameCrc32(GetId()) : 0; }
    std::uintptr_t GetUserData() const override { return core_.userData; }
    std::uintptr_t GetUserData() override { return core_.userData; }
    void SetUserData(std::uintptr_t word) override { core_.userData = word; }
    bool SetData(const ChunkView& chunk, std::uint32_t record) override {
        core_.chunk = chunk;
        core_.record = record;
        return true;
    }
    std::uint32_t GetData() override { return core_.record; }
    const ChunkView& GetChunk() override { return core_.chunk; }
    std::uint32_t GetParameterData() override {
        return core_.chunk.At(core_.record, kLayoutRecordPrefixSize) ? core_.chunk.Pointer(core_.record + 24) : 0;
    }
    std::uint32_t GetTypeData() override {
        const std::uint32_t field = TypeDataField();
        return field && core_.chunk.At(core_.record, field + 4) ? core_.chunk.Pointer(core_.record + field) : 0;
    }
    void Setup(const LayoutSetupContext&) override {}
    bool SetupInstance(ILayoutInstanceObject*, const Math::Matrix44*) override { return true; }
    void AddListener(ILayoutBaseObjectListener* listener) override { core_.listeners.PushBack(listener); }
    void RemoveListener(ILayoutBaseObjectListener* listener) override {
        const std::ptrdiff_t at = core_.listeners.Find(listener);
        if (at >= 0) core_.listeners.RemoveSwap(std::size_t(at));
    }
    void ClearListeners() override { core_.listeners.Reset(); }
    std::uint32_t GetListenerCount() override { return std::uint32_t(core_.listeners.GetCount()); }
    const ILayoutBaseObjectListener* GetListener(std::uint32_t index) const override {
        return const_cast<LayoutBaseObject*>(this)->GetListener(index);
    }
    ILayoutBaseObjectListener* GetListener(std::uint32_t index) override {
        assert(index < core_.listeners.GetCount() && "GetListener: index at or past the listener count");
        return core_.listeners[index];
    }
    void CollectInstanceObjects(LayoutInstanceArray* out) override {
        for (std::size_t i = 0; i < core_.listeners.GetCount(); ++i)
            if (core_.listeners[i]->IsInstanceObjectListener()) out->PushBack(core_.listeners[i]->GetInstanceObject());
    }
    void OnInstanceSetup(ILayoutInstanceObject* instance, const Math::Matrix44* world) override {
        if (InstanceWantsSetupOnBound(instance)) this->SetupInstance(instance, world);
    }
    void OnBlockBuilt(ILayoutBlock*, ILayoutManager*) override {}
    void OnLayoutBuilt(ILayoutManager*) override {}
    bool BindResources(ILayoutResourceBindInfo*) override { return true; }
    bool UnbindResources(LayoutResourceResults*) override { return true; }
    std::int32_t GetResourceCount() override { return 0; }
    const ::FixedName* GetResourceName(std::int32_t) override { return nullptr; }
    std::uint32_t GetResourceTypeCode(std::int32_t) override { return 0; }
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* FindBoundResource(const std::uint32_t*,
                                                                                   const ::FixedName*) override {
        return nullptr;
    }
    bool IsValidPropertyKey(const std::uint32_t* key) override { return *key < kPropertyKeyLimit; }
    void SetPropertyValue(const std::uint32_t* key, const std::uint32_t* value) override {
        core_.properties.Set(*key, *value);
    }
    void RemovePropertyValue(const std::uint32_t* key) override { core_.properties.Remove(*key); }
    void ClearPropertyValues() override { core_.properties.Clear(); }
    const std::uint32_t* FindPropertyValue(const std::uint32_t* key) const override {
        return const_cast<Common::PropertyMap&>(core_.properties).Find(*key);
    }
    std::uint32_t* FindPropertyValue(const std::uint32_t* key) override { return core_.properties.Find(*key); }
    void AddRef() override { ++core_.refCount; }
    void Release() override {
        if (--core_.refCount == 0) DestroyReleasedBaseObject(core_.owner);
    }
    std::int32_t GetRefCount() override { return core_.refCount; }

    // Notification 2 (resources bound) to one listener only.
    void NotifyBound(ILayoutBaseObjectListener* listener) { listener->OnBaseObjectNotify1(&core_.owner); }

protected:
    // Record offset of the type-data pointer (28, 32 or 44 by type); 0 for none.
    virtual std::uint32_t TypeDataField() { return 0; }

    // Asks the context's listener for keyCount resources into results (sized first, entries
    // null until filled); false, results emptied, without a listener or layout.
    bool RequestResources(const LayoutSetupContext& context, const LayoutResourceKey* keys, std::uint32_t keyCount,
                          LayoutResourceResults* results);

    LayoutBaseObjectCore core_;
};

template <class T>
bool LayoutBaseObject<T>::RequestResources(const LayoutSetupContext& context, const LayoutResourceKey* keys,
                                           std::uint32_t keyCount, LayoutResourceResults* results) {
    if (!context.listener || !context.layout) {
        results->Reset();
        return false;
    }
    LayoutResourceRequest request;
    request.keyCount = keyCount;
    request.keys = keys;
    request.id = GetId();
    request.type = this->GetType();
    request.layoutId = context.layout->GetLayoutId();
    request.binder = context.layout->GetBinder();
    request.results = results;
    if (!results->Resize(keyCount)) return false;
    for (std::uint32_t i = 0; i < keyCount; ++i) (*results)[i] = nullptr;
    context.listener->RequestResources(&request);
    return true;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
