// ILayoutUnitInfo: one live unit of a unit-tree instance (a prefab inside a layout): its
// transform, its member instances (one reference each), its child units (owned) and its
// listeners. The root instance owns the root unit. Operations in slot order; LayoutUnitInfo
// implements them and expands the unit records of the layout data. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>

#include <cstdint>
#include <functional>
#include <map>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
struct Vector;
}  // namespace Varn::Kiva::Engine::Math

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutBlock;
class ILayoutInstanceObject;
class ILayoutManager;
class ILayoutUnitInfo;

class ILayoutUnitInfoListener {
public:
    virtual ~ILayoutUnitInfoListener() = default;
    virtual void OnUnitInfoReleased(ILayoutUnitInfo* unit) = 0;
};

class ILayoutUnitInfo {
public:
    using BaseObjectList = Common::TDynamicPointerArray<ILayoutBaseObject>;

    virtual ~ILayoutUnitInfo() = default;
    // definition: the unit-tree record (its root unit record lies 32 bytes in). The layout
    // and the creation word find or create the members' base objects.
    virtual bool Initialize(const LayoutRecordRef& definition, ILayoutInstanceObject* root, ILayoutManager* layout,
                            std::uintptr_t word) = 0;
    virtual std::int32_t GetUnitId() = 0;       // -1 without record
    virtual const char* GetUnitName() = 0;      // null without record
    virtual void GetLocalTranslation(Math::Vector* out) = 0;
    virtual void SetLocalTranslation(const Math::Vector& value) = 0;
    virtual void GetLocalRotation(Math::Vector* out) = 0;  // radians
    virtual void SetLocalRotation(const Math::Vector& value) = 0;
    virtual void GetLocalScale(Math::Vector* out) = 0;
    virtual void SetLocalScale(const Math::Vector& value) = 0;
    virtual void GetLocalMatrix(Math::Matrix44* out) = 0;
    virtual void GetParentMatrix(Math::Matrix44* out) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;
    virtual void AddChildUnit(ILayoutUnitInfo* unit) = 0;
    virtual void RemoveChildUnit(ILayoutUnitInfo* unit) = 0;
    virtual void DestroyChildUnits() = 0;
    virtual std::uint32_t GetChildUnitCount() = 0;
    virtual const ILayoutUnitInfo* GetChildUnit(std::uint32_t index) const = 0;
    virtual ILayoutUnitInfo* GetChildUnit(std::uint32_t index) = 0;
    virtual void AddMember(ILayoutInstanceObject* instance) = 0;
    virtual void RemoveMember(ILayoutInstanceObject* instance) = 0;
    virtual void RemoveAllMembers() = 0;
    virtual std::uint32_t GetMemberCount() = 0;
    virtual const ILayoutInstanceObject* GetMember(std::uint32_t index) const = 0;
    virtual ILayoutInstanceObject* GetMember(std::uint32_t index) = 0;
    virtual void CreateInstanceTable() = 0;
    virtual void DestroyInstanceTable() = 0;
    virtual const ILayoutInstanceObject* FindMemberByKey(std::uint32_t key) const = 0;
    virtual ILayoutInstanceObject* FindMemberByKey(std::uint32_t key) = 0;
    virtual void RegisterMember(std::uint32_t key, ILayoutInstanceObject* instance) = 0;
    virtual void UnregisterMember(std::uint32_t key) = 0;
    virtual const ILayoutUnitInfo* FindUnitById(std::int32_t id) const = 0;
    virtual ILayoutUnitInfo* FindUnitById(std::int32_t id) = 0;
    virtual const ILayoutInstanceObject* GetRootInstance() const = 0;
    virtual ILayoutInstanceObject* GetRootInstance() = 0;
    virtual ILayoutInstanceObject* FindMemberById(const char* id, bool deep) = 0;
    virtual ILayoutInstanceObject* FindMemberByKey(std::uint32_t key, std::uintptr_t word) = 0;
    virtual void CollectBaseObjects(BaseObjectList* list, bool all) = 0;
    virtual void AddListener(ILayoutUnitInfoListener* listener) = 0;
    virtual void RemoveListener(ILayoutUnitInfoListener* listener) = 0;
    virtual void ClearListeners() = 0;
    virtual std::uint32_t GetListenerCount() = 0;
    virtual const ILayoutUnitInfoListener* GetListener(std::uint32_t index) const = 0;
    virtual ILayoutUnitInfoListener* GetListener(std::uint32_t index) = 0;
    virtual void NotifyReleased() = 0;
    virtual bool IsTypeSpecBusy() = 0;
    virtual void RefreshTypeSpec(std::uint32_t step) = 0;
    virtual void SetActive(std::uintptr_t word, bool on) = 0;
    virtual void UpdateWorldMatrix(const Math::Matrix44& parent) = 0;
    virtual void PropagateContext(std::uintptr_t word, ILayoutBlock* block) = 0;
};

// Offsets of the unit records (see LayoutBinaryFormat.txt).
constexpr std::uint32_t kUnitTreeRootRecord = 32;     // in the unit-tree definition
constexpr std::uint32_t kUnitRecordSize = 64;
constexpr std::uint32_t kUnitMemberRecordSize = 64;
constexpr std::uint32_t kUnitTypeDataEntrySize = 16;
constexpr std::uint32_t kUnitTypeDataTable = 88;      // in the root instance's record: ptr, count
constexpr int kUnitDepthLimit = 64;

// Key to member instance of a unit tree; an existing key keeps its instance.
class UnitTreeInstanceObjectTable : public LayoutMemoryObject {
public:
    virtual void Clear() { map_.clear(); }
    virtual void Insert(std::uint32_t key, ILayoutInstanceObject* instance) { map_.emplace(key, instance); }
    virtual void Erase(std::uint32_t key) { map_.erase(key); }
    virtual const ILayoutInstanceObject* Find(std::uint32_t key) const {
        const auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->second;
    }
    virtual ILayoutInstanceObject* Find(std::uint32_t key) {
        const auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    std::map<std::uint32_t, ILayoutInstanceObject*, std::less<std::uint32_t>,
             LaySTLAllocator<std::pair<const std::uint32_t, ILayoutInstanceObject*>>>
        map_;
};

class LayoutUnitInfo : public LayoutMemoryObject, public ILayoutUnitInfo {
public:
    LayoutUnitInfo();
    ~LayoutUnitInfo() override;
    LayoutUnitInfo(const LayoutUnitInfo&) = delete;
    LayoutUnitInfo& operator=(const LayoutUnitInfo&) = delete;

    bool Initialize(const LayoutRecordRef& definition, ILayoutInstanceObject* root, ILayoutManager* layout,
                    std::uintptr_t word) override;
    std::int32_t GetUnitId() override;
    const char* GetUnitName() override;
    void GetLocalTranslation(Math::Vector* out) override;
    void SetLocalTranslation(const Math::Vector& value) override;
    void GetLocalRotation(Math::Vector* out) override;
    // Each angle wrapped into [-pi, pi] and kept in 1/128 degree; a non-finite one is kept
    // as 0 with a report.
    void SetLocalRotation(const Math::Vector& value) override;
    void GetLocalScale(Math::Vector* out) override;
    void SetLocalScale(const Math::Vector& value) override;
    void GetLocalMatrix(Math::Matrix44* out) override;
    void GetParentMatrix(Math::Matrix44* out) override;
    void SetVisible(bool visible) override;
    bool IsVisible() override { return (flags_ & kFlagVisible) != 0; }
    void AddChildUnit(ILayoutUnitInfo* unit) override { childUnits_.PushBack(unit); }
    void RemoveChildUnit(ILayoutUnitInfo* unit) override;
    void DestroyChildUnits() override;
    std::uint32_t GetChildUnitCount() override { return std::uint32_t(childUnits_.GetCount()); }
    const ILayoutUnitInfo* GetChildUnit(std::uint32_t index) const override {
        return index < childUnits_.GetCount() ? childUnits_[index] : nullptr;
    }
    ILayoutUnitInfo* GetChildUnit(std::uint32_t index) override {
        return index < childUnits_.GetCount() ? childUnits_[index] : nullptr;
    }
    void AddMember(ILayoutInstanceObject* instance) override;
    void RemoveMember(ILayoutInstanceObject* instance) override;
    void RemoveAllMembers() override;
    std::uint32_t GetMemberCount() override { return std::uint32_t(members_.GetCount()); }
    const ILayoutInstanceObject* GetMember(std::uint32_t index) const override {
        return index < members_.GetCount() ? members_[index] : nullptr;
    }
    ILayoutInstanceObject* GetMember(std::uint32_t index) override {
        return index < members_.GetCount() ? members_[index] : nullptr;
    }
    void CreateInstanceTable() override;
    void DestroyInstanceTable() override;
    const ILayoutInstanceObject* FindMemberByKey(std::uint32_t key) const override {
        return memberTable_ ? static_cast<const UnitTreeInstanceObjectTable*>(memberTable_)->Find(key) : nullptr;
    }
    ILayoutInstanceObject* FindMemberByKey(std::uint32_t key) override {
        return memberTable_ ? memberTable_->Find(key) : nullptr;
    }
    void RegisterMember(std::uint32_t key, ILayoutInstanceObject* instance) override {
        if (memberTable_) memberTable_->Insert(key, instance);
    }
    void UnregisterMember(std::uint32_t key) override {
        if (memberTable_) memberTable_->Erase(key);
    }
    const ILayoutUnitInfo* FindUnitById(std::int32_t id) const override {
        return const_cast<LayoutUnitInfo*>(this)->FindUnitById(id);
    }
    ILayoutUnitInfo* FindUnitById(std::int32_t id) override;
    const ILayoutInstanceObject* GetRootInstance() const override { return rootInstance_; }
    ILayoutInstanceObject* GetRootInstance() override { return rootInstance_; }
    ILayoutInstanceObject* FindMemberById(const char* id, bool deep) override;
    ILayoutInstanceObject* FindMemberByKey(std::uint32_t key, std::uintptr_t) override { return FindMemberByKey(key); }
    void CollectBaseObjects(BaseObjectList* list, bool all) override;
    void AddListener(ILayoutUnitInfoListener* listener) override {
        if (listener) listeners_.PushBack(listener);
    }
    void RemoveListener(ILayoutUnitInfoListener* listener) override;
    void ClearListeners() override { listeners_.Reset(); }
    std::uint32_t GetListenerCount() override { return std::uint32_t(listeners_.GetCount()); }
    const ILayoutUnitInfoListener* GetListener(std::uint32_t index) const override {
        return index < listeners_.GetCount() ? listeners_[index] : nullptr;
    }
    ILayoutUnitInfoListener* GetListener(std::uint32_t index) override {
        return index < listeners_.GetCount() ? listeners_[index] : nullptr;
    }
    void NotifyReleased() override;
    bool IsTypeSpecBusy() override;
    void RefreshTypeSpec(std::uint32_t step) override;
    void SetActive(std::uintptr_t word, bool on) override;
    void UpdateWorldMatrix(const Math::Matrix44& parent) override;
    void PropagateContext(std::uintptr_t word, ILayoutBlock* block) override;

    // Builds this unit from its record (chunk offset) under the parent's world matrix.
    // path: the unit records from the root down to the parent (depth entries); a record
    // already on it is refused with a report, and no unit is built deeper than the limit.
    void Setup(const ChunkView& chunk, std::uint32_t record, ILayoutInstanceObject* root, ILayoutManager* layout,
               std::uintptr_t word, const Math::Matrix44& parent, const std::uint32_t* path, int depth);
    // The stored angles, in 1/128 degree.
    const std::int16_t* GetStoredRotation() const { return rotation_; }

private:
    static constexpr std::uint8_t kFlagVisible = 0x1;

    void StoreParent(const Math::Matrix44& parent);
    void PlaceMember(const ChunkView& chunk, std::uint32_t member, ILayoutInstanceObject* root,
                     ILayoutManager* layout, std::uintptr_t word, const Math::Matrix44& world);

    float parentMatrix_[4][3];
    float translation_[3] = {0, 0, 0};
    float scale_[3] = {1, 1, 1};
    std::int16_t rotation_[3] = {0, 0, 0};
    std::uint8_t flags_ = kFlagVisible;
    ChunkView chunk_;
    std::uint32_t unitRecord_ = 0;
    Common::TDynamicPointerArray<ILayoutUnitInfo> childUnits_;
    Common::TDynamicPointerArray<ILayoutInstanceObject> members_;
    Common::TDynamicPointerArray<ILayoutUnitInfoListener> listeners_;
    ILayoutInstanceObject* rootInstance_ = nullptr;
    UnitTreeInstanceObjectTable* memberTable_ = nullptr;
};

// Walks the record's class-path list (its class node chain) for a node whose text equals
// text; the list is followed for at most the class-chain limit of links.
bool NameListContains(const ChunkView& chunk, std::uint32_t record, const char* text);
// NameCrc32 of the first node's text; 0 without one.
std::uint32_t NameListFirstCrc(const ChunkView& chunk, std::uint32_t record);

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
