// The runtime resources of leaf ("leaf") and leaf-instance ("vins") binaries
// (LeafBinaryFormat.txt). A leaf resource makes one Data::Leaf per leaf item from the item and
// the effect data of the "veff" resource the item names; a leaf-instance resource makes one
// Data::Leafins per item from a leaf of a leaf resource, and one Data::LeafinsGroup per group.
// Objects are found by binary id and made at once (Build), a few per resource-manager update
// (AsynchronousUpdate resumes where the last one stopped), or for one referenced id
// (BuildFor). Objects made from another resource go when it is replaced or unlinked.
//
// Every table, member list, memo and name of the binary is checked against it before use; a
// binary of another type, another version, more than 65,534 items or 1,024 distinct
// referenced ids, or one that does not check is refused with status 5 ("leaf") or 7 ("vins")
// and makes nothing. No lock: the resource pass's thread.
#pragma once
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>

#include <cstdint>
#include <string_view>

namespace Varn::Kiva::Engine::Vfx::Common::Map {
class UsIntMap;
}
namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
class Context;
class Leaf;
}
namespace Varn::Kiva::Engine::Vfx::Kax::Data {
class BaseLeaf;
class Leaf;
class Leafins;
class LeafinsGroup;
}

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

class ExEffectResource;
class ExLeafinsResource;

class ExLeafResource : public ExBaseResource {
public:
    static constexpr std::uint16_t kStatusMissingItem = 1;
    static constexpr std::uint16_t kStatusMissingResource = 2;
    static constexpr std::uint16_t kStatusNoEffectData = 3;
    static constexpr std::uint16_t kStatusCreateEffect = 4;
    static constexpr std::uint16_t kStatusVersion = 5;
    static constexpr std::uint16_t kStatusBindFailed = 6;
    static constexpr std::uint16_t kStatusMissingLeaf = 7;
    static constexpr std::uint16_t kStatusNoLeafMemory = 8;
    static constexpr std::uint16_t kStatusNoPoolMemory = 9;
    static constexpr std::uint16_t kStatusControlVersion = 10;
    static constexpr std::uint16_t kStatusNoReferenceMemory = 11;
    static constexpr std::uint16_t kStatusNoMapMemory = 12;

    static constexpr std::uint16_t kFlagBinaryValid = 0x0002;
    static constexpr std::uint16_t kFlagNoItems = 0x0080;
    static constexpr std::uint16_t kFlag2Pools = 0x0001;
    static constexpr std::uint16_t kFlag2GroupPhase = 0x0002;
    static constexpr std::uint16_t kFlag2Quiet = 0x1000;

    // The main record and its tables.
    static constexpr std::uint32_t kMainRecordSize = 64;          // "vins" version 8: 72
    static constexpr std::uint32_t kControlTablesAt = 8;          // the leaves' control tables
    static constexpr std::uint32_t kControlEntrySize = 24;        // versions at 0, name at 16
    static constexpr std::uint32_t kLeafItemSize = 84;
    static constexpr std::uint32_t kLeafinsItemSize = 80;
    static constexpr std::uint32_t kGroupSize = 52;
    static constexpr std::uint32_t kMaxItems = 65534;             // the resume index is 16 bits
    static constexpr std::uint32_t kMaxReferences = 1024;
    static constexpr std::uint32_t kKindMask = 0xF0000;
    static constexpr std::uint32_t kKindLeaf = 0;
    static constexpr std::uint32_t kKindLeafins = 0x40000;
    static constexpr std::uint32_t kKindGroup = 0x60000;

    // The binary behind handle (blockSize bytes); finder as SetResourceData; context: the one
    // whose control modules the leaves use and whose compliance check the controls pass (null:
    // the effects manager's default).
    ExLeafResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize, IResourceReference* finder,
                   Context* context);
    ~ExLeafResource() override;

    std::uint32_t GetStatusLevel(std::uint16_t code) const override;
    int FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const override;
    std::uint32_t GetMemorySize() const override;
    void Rebuild() override;
    void Build() override;
    void AsynchronousBuild() override;
    bool AsynchronousUpdate(IVfxObject::IResourceManager* manager) override;
    void ReplaceHandle(ILinkHandle* handle) override;
    void ReplaceData(const void* binary) override;
    void ReleaseResourceData() override;
    void UnlinkReference(IResource* resource) override;
    void OnReferenceReplaced(IResource* resource) override;
    bool SetupReferenceTable() override;
    void OnLinkHandleMoved(ILinkHandle* handle, std::int32_t displacement) override;

    // Why a "leaf" or "vins" binary of size bytes would be refused, empty when it would be read
    // (the reader's checks, for tools; no effects manager needed). The image check may mark
    // data as relocated: pass a copy. The text lives until the next call.
    static std::string_view CheckLeafBinary(const std::uint8_t* data, std::uint32_t size);

    // Builds only the items that name id (16 bytes).
    virtual void BuildFor(const std::uint8_t* id);
    // The actor-id count of the object of binaryId (0: none).
    virtual std::uint32_t GetActorIdCount(std::uint32_t binaryId);
    // The index-th actor id of that object: its name into outName, its length returned; 0 and
    // null without the object. An index not below the count stops the program.
    virtual std::uint32_t GetActorIdInfo(std::uint32_t binaryId, std::uint32_t index, const char** outName);
    bool InvalidateLeaf(std::uint32_t binaryId) { return SetLeafValid(binaryId, false); }
    bool ValidateLeaf(std::uint32_t binaryId) { return SetLeafValid(binaryId, true); }
    virtual bool SetupItemMap();
    // Destroys the objects made from resource's data (then RemoveReference when asked).
    virtual void ReleaseObjectsOf(IResource* resource, bool removeReference);
    // A leaf item's leaf made valid or invalid; false without that leaf.
    virtual bool SetLeafValid(std::uint32_t binaryId, bool valid);

    // The leaf of a leaf item, made when create is set and it does not exist; null with the
    // status code in code (0 with a leaf).
    Data::Leaf* FindLeaf(std::uint32_t binaryId, bool create, std::uint16_t* code);
    // An effect of the object of binaryId (callerWord and resolver as Data::Leaf::CreateEffect);
    // null with the status set and printed.
    virtual BaseUpdatableEffect* CreateEffect(std::uint32_t binaryId, std::uint32_t callerWord, Kax::Leaf* resolver);

    std::uint32_t GetItemCount() const { return itemCount_; }
    std::uint32_t GetItemBinaryId(std::uint32_t index) const;  // 0 past the items
    std::uint32_t GetObjectCount() const { return listCount_; }
    std::uint16_t GetResumeIndex() const { return resume_; }
    std::uint16_t GetFlags2() const { return flags2_; }
    bool IsBinaryValid() const { return flags_ & kFlagBinaryValid; }
    Context* GetContext() const { return context_; }

protected:
    // A made object with what it was made from: the resource whose data it uses and, for a
    // leaf instance, its parent leaf.
    struct Entry {
        Data::BaseLeaf* object = nullptr;
        ExBaseResource* source = nullptr;
        Data::Leaf* parent = nullptr;
        std::uint32_t binaryId = 0;
    };

    // For the leaf-instance class: nothing is read yet.
    ExLeafResource(std::uint8_t category, Context* context, std::uint32_t type);
    std::uint16_t BinaryErrorStatus_() const override;
    // Reads and checks the binary; the main record's offset, or 0 when it is refused.
    std::uint32_t ReadBinary_();
    bool CheckTables_(std::uint32_t record, const char** why);
    void Construct_(ILinkHandle* handle, std::uint32_t blockSize, IResourceReference* finder);
    virtual bool SetupPools_();
    virtual void ReleaseObjects_();
    virtual bool CheckAll_();
    virtual bool Build_(ExResourceManager* manager);
    virtual void Reload_();
    void Replaced_();
    std::uint32_t ItemAt_(std::uint32_t index) const;  // image offset of item index
    std::uint32_t FindItem_(std::uint32_t binaryId) const;
    const char* Memo_(std::uint32_t item) const;
    const char* ClassName_() const { return instance_ ? "ExLeafinsResource" : "ExLeafResource"; }
    std::uint16_t Refusal_() const { return instance_ ? 7 : kStatusVersion; }
    bool AppendEntry_(const Entry& entry);
    void RemoveEntryAt_(std::uint32_t index);
    std::int32_t FindEntry_(const Data::BaseLeaf* object) const;
    void FreeMap_(Common::Map::UsIntMap*& map);
    Common::Map::UsIntMap* NewMap_(std::uint32_t capacity);
    void DestroyLeaf_(std::uint32_t entryIndex);
    Data::Leaf* CreateDataLeaf_(ExEffectResource* effect, std::uint32_t item);
    // Whether effects of the leaf can bind its leaf parameters: every control of the root unit
    // that takes one finds its id in the leaf's merged table.
    static bool BindsRootUnit_(const Data::BaseLeaf& leaf);
    void Resolve_();

    Context* context_ = nullptr;
    bool instance_ = false;
    std::uint32_t record_ = 0;    // image offset of the main record (0: none)
    std::uint16_t version_ = 0;
    std::uint32_t itemTable_ = 0;
    std::uint32_t itemCount_ = 0;
    std::uint32_t groupTable_ = 0;
    std::uint32_t groupCount_ = 0;
    std::uint16_t resume_ = 0;
    Common::Map::UsIntMap* itemMap_ = nullptr;    // binary id -> image offset of the entry
    Common::Map::UsIntMap* objectMap_ = nullptr;  // binary id -> object (null allowed)
    Entry* list_ = nullptr;
    std::uint32_t listCount_ = 0;
    std::uint32_t listCapacity_ = 0;
    std::uint32_t mapBytes_ = 0;
    std::uint16_t createCode_ = 0;  // why the last creation made nothing

    friend class ExLeafinsResource;
};

class ExLeafinsResource : public ExLeafResource {
public:
    static constexpr std::uint16_t kStatusMissingItem = 1;
    static constexpr std::uint16_t kStatusMissingResource = 2;
    static constexpr std::uint16_t kStatusMissingLeafins = 3;
    static constexpr std::uint16_t kStatusCreateEffect = 4;
    static constexpr std::uint16_t kStatusIndexOver = 5;
    static constexpr std::uint16_t kStatusUnconformableLeaf = 6;
    static constexpr std::uint16_t kStatusVersion = 7;
    static constexpr std::uint16_t kStatusBindFailed = 8;
    static constexpr std::uint16_t kStatusGroupFailed = 9;
    static constexpr std::uint16_t kStatusMissingGroupItem = 10;
    static constexpr std::uint16_t kStatusMissingGroupReference = 11;
    static constexpr std::uint16_t kStatusMissingGroup = 12;
    static constexpr std::uint16_t kStatusGroupCreateEffect = 13;
    static constexpr std::uint16_t kStatusNoLeafinsMemory = 14;
    static constexpr std::uint16_t kStatusNoGroupMemory = 15;
    static constexpr std::uint16_t kStatusNoPoolMemory = 16;
    static constexpr std::uint16_t kStatusNoReferenceMemory = 17;
    static constexpr std::uint16_t kStatusNoMapMemory = 18;

    ExLeafinsResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize, IResourceReference* finder,
                      Context* context);
    ~ExLeafinsResource() override;

    std::uint32_t GetStatusLevel(std::uint16_t code) const override;
    int FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const override;
    std::uint32_t GetMemorySize() const override;
    void Rebuild() override;
    void ReleaseResourceData() override;
    void UnlinkReference(IResource* resource) override;
    void BuildFor(const std::uint8_t* id) override;
    std::uint32_t GetActorIdCount(std::uint32_t binaryId) override;
    std::uint32_t GetActorIdInfo(std::uint32_t binaryId, std::uint32_t index, const char** outName) override;
    bool SetupItemMap() override;
    void ReleaseObjectsOf(IResource* resource, bool removeReference) override;
    bool SetLeafValid(std::uint32_t, bool) override { return false; }
    BaseUpdatableEffect* CreateEffect(std::uint32_t binaryId, std::uint32_t callerWord, Kax::Leaf* resolver) override;

    Data::Leafins* FindLeafins(std::uint32_t binaryId, bool create, std::uint16_t* code);
    Data::LeafinsGroup* FindLeafinsGroup(std::uint32_t binaryId, bool create, std::uint16_t* code);
    // Adds the leaf resource id an item names to ids (count entries of 16 bytes, room for
    // capacity) unless present; false without the item.
    bool CollectLeafResourceIds(std::uint32_t binaryId, std::uint8_t* ids, std::uint32_t* count,
                                std::uint32_t capacity) const;
    // The leaf instances made from leaf go, with every group holding one (a leaf resource
    // destroying leaf asks this first).
    void DestroyObjectsOfLeaf(const Data::Leaf* leaf);

    std::uint32_t GetGroupCount() const { return groupCount_; }
    std::uint32_t GetMadeGroupCount() const { return groupListCount_; }

protected:
    bool SetupPools_() override;
    void ReleaseObjects_() override;
    bool CheckAll_() override;
    bool Build_(ExResourceManager* manager) override;
    void Reload_() override;

private:
    struct GroupEntry {
        Data::LeafinsGroup* group = nullptr;
        std::uint32_t binaryId = 0;
    };
    Data::Leafins* CreateDataLeafins_(std::uint32_t item);
    Data::LeafinsGroup* CreateDataLeafinsGroup_(std::uint32_t groupItem);
    std::uint32_t GroupAt_(std::uint32_t index) const;
    void DestroyGroupAt_(std::uint32_t index);
    void DestroyLeafinsAt_(std::uint32_t index);

    Common::Map::UsIntMap* groupMap_ = nullptr;
    GroupEntry* groups_ = nullptr;
    std::uint32_t groupListCount_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
