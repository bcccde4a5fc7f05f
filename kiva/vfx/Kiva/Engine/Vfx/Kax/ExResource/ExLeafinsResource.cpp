/*
 * Turns the items of a "vins" binary into Data::Leafins objects and its groups into
 * Data::LeafinsGroup objects, then answers queries and creates effects from those already made.
 * Building runs in two stages, because a group takes its members from the instances in objectMap_
 * and does not make them itself. Every instance also depends on a leaf already made by its leaf
 * resource, which is recorded beside it in list_. Destruction goes the other way, groups before
 * the instances they hold. Lookups, builds and queries share FindLeafins and FindLeafinsGroup,
 * whose create argument decides whether a miss makes the object.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Map.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leafins.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

using Common::Map::UsIntMap;
using KivaVfx::Resource::ChunkView;

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }
unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

constexpr const char* kFile = "kiva/vfx/Kiva/Engine/Vfx/Kax/ExResource/ExLeafinsResource";

// Indexed by status code, so the order must follow the kStatus constants of ExLeafinsResource.
// Entry 0 only fills the place of the code that means no error.
const char* const kText[] = {
    "",
    "missing LeafInstanceItem binary. (LeafInstanceItem binary  が存在しない)    ",
    "missing resource. (参照りそーすが存在しないので Data::Leafins が生成できない)    ",
    "missing Data::Leafins. (Data::Leafins が存在しない)    ",
    "CreateEffect error by Data::Leafins. (Data::Leafins による CreateEffect() エラー)    ",
    "index over. (指定された index が最大値をオーバー)    ",
    "unconformable vleaf binary. (対応する vleaf が不整合)    ",
    "vleafins version errror. (vleafins 自身のデータが不正合)    ",
    "fail bind Data::Leaf. (Data::Leaf との関連付けを失敗した LeafInstanceItem が存在します)    ",
    ("create Data::LeafinsGroup error. (Data::LeafinsGroup の生成を失敗した LeafInstanceGroupItem "
     "が存在します)    "),
    "missing LeafInstanceGroupItem binary. (LeafInstanceGroupItem binary が存在しない)    ",
    ("missing reference resource. then not create Data::LeafinsGroup. (参照りそーすが存在しないので "
     "Data::LeafinsGroup が生成できない)    "),
    "missing Data::LeafinsGroup. (Data::LeafinsGroup が存在しない)    ",
    "CreateEffect error by Data::LeafinsGroup. (Data::LeafinsGroup による CreateEffect() エラー)    ",
    "not supplied with memory. not create Data::Leafins. (メモリ不足により Data::Leafins が生成できない)    ",
    ("not supplied with memory. not create Data::LeafinsGroup. (メモリ不足により Data::LeafinsGroup "
     "が生成できない)    "),
    ("not supplied with memory. not create stl alloc pool. (深刻なメモリ不足により stl alloc pool "
     "が生成できないので何もできない)    "),
    ("not supplied with memory. not create reference resource wlist. (深刻なメモリ不足により reference resource list "
     "が生成できないので何もできない)    "),
    ("not supplied with memory. not create binary id map. (深刻なメモリ不足により binary id map "
     "が生成できないので何もできない)    "),
};
// Runs parallel to kText, with one level per status code. The highest code accepted comes from
// this table's length: 19 entries give kCodes = 18. A new code therefore needs an entry in both
// tables, or FormatStatus would read past the end of kText.
const std::uint8_t kLevel[] = {0, 2, 2, 3, 2, 1, 2, 1, 4, 4, 2, 2, 3, 2, 1, 1, 1, 1, 1};
constexpr std::uint16_t kCodes = sizeof kLevel / sizeof kLevel[0] - 1;

// A read that stores nothing yields 0, because value starts at 0.
std::uint32_t U32(const ChunkView& v, std::uint32_t at) {
    std::uint32_t value = 0;
    v.U32(at, &value);
    return value;
}

// Takes memory from the library's allocator with 16-byte alignment and constructs T in place,
// giving null when there is no memory. A constructor cannot return an error, so callers also look
// at the matching error variable of Data before using the object.
template <class T, class... Args>
T* NewOrNull(std::uint8_t category, const char* function, int line, Args&&... args) {
    void* at = Common::Memory::Malloc(sizeof(T), category, 16, function, kFile, line);
    return at ? new (at) T(static_cast<Args&&>(args)...) : nullptr;
}

}  // namespace

// The base constructor used here reads nothing. Construct_ runs in this body, when the object
// already counts as an ExLeafinsResource, so virtual calls made from it reach this class's
// overrides; from the base constructor they would reach the base versions.
ExLeafinsResource::ExLeafinsResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize,
                                     IResourceReference* finder, Context* context)
    : ExLeafResource(category, context, IVfxObject::kResourceTypeVins) {
    Construct_(handle, blockSize, finder);
}

// Releases here rather than leaving it to the base destructor, which can no longer reach this
// class's overrides or its group members. The qualified call names the version to run.
ExLeafinsResource::~ExLeafinsResource() {
    Out()->Print(4, "[ExLeafinsResource(x%016llx)(%s)] destruct ... start.", Address(this), IdText(id_));
    flags2_ |= kFlag2Quiet;
    ExLeafinsResource::ReleaseResourceData();
    Out()->Print(4, "[ExLeafinsResource(x%016llx)(%s)] destruct ... end. %d-usec", Address(this), IdText(id_), 0);
}

std::uint32_t ExLeafinsResource::GroupAt_(std::uint32_t index) const { return groupTable_ + kGroupSize * index; }

// Puts instances and groups into one map from binary id to image offset, so 3 items and 2 groups
// need room for 5. Whoever looks an id up must therefore test which table the offset lies in, as
// FindLeafins and FindLeafinsGroup do. With no entries the map stays null and that counts as
// success.
bool ExLeafinsResource::SetupItemMap() {
    const std::uint32_t total = itemCount_ + groupCount_;
    if (!total) return true;
    itemMap_ = NewMap_(total);
    if (!itemMap_) {
        Out()->Print(2, "[ExLeafinsResource] alloc error. binary id map.");
        return false;
    }
    for (std::uint32_t i = 0; i < itemCount_; ++i) itemMap_->Add(GetItemBinaryId(i), ItemAt_(i));
    for (std::uint32_t g = 0; g < groupCount_; ++g) itemMap_->Add(U32(binary_.image, GroupAt_(g) + 36), GroupAt_(g));
    return true;
}

// Allocates the lists and maps for made objects once. kFlag2Pools is set only at the end, and the
// find methods refuse to work without it, so a setup that failed halfway is not used and can be
// tried again.
bool ExLeafinsResource::SetupPools_() {
    if (flags2_ & kFlag2Pools) return true;
    auto fail = [this](const char* message) {
        Out()->Print(2, "%s", message);
        FreeMap_(objectMap_);
        FreeMap_(groupMap_);
        if (list_) Common::Memory::Free(list_);
        if (groups_) Common::Memory::Free(groups_);
        list_ = nullptr;
        groups_ = nullptr;
        listCapacity_ = 0;
        return false;
    };
    if (itemCount_) {
        list_ = static_cast<Entry*>(Common::Memory::Malloc(sizeof(Entry) * itemCount_, category_, 16,
                                                           "ExLeafinsResource::SetupPools_", kFile, __LINE__));
        if (!list_) return fail("[ExLeafinsResource] alloc error.");
        listCapacity_ = itemCount_;
        listCount_ = 0;
        objectMap_ = NewMap_(itemCount_);
        if (!objectMap_) return fail("[ExLeafinsResource] alloc pool error.");
        extraMemorySize_ += objectMap_->GetNeedMemorySize();
    }
    if (groupCount_) {
        // Has room for exactly groupCount_ entries and is not enlarged later;
        // CreateDataLeafinsGroup_ tests against that count before appending.
        groups_ = static_cast<GroupEntry*>(Common::Memory::Malloc(sizeof(GroupEntry) * groupCount_, category_, 16,
                                                                  "ExLeafinsResource::SetupPools_", kFile, __LINE__));
        if (!groups_) return fail("[ExLeafinsResource] alloc error.");
        groupListCount_ = 0;
        groupMap_ = NewMap_(groupCount_);
        if (!groupMap_) return fail("[ExLeafinsResource] alloc pool error.");
        extraMemorySize_ += groupMap_->GetNeedMemorySize();
    }
    // An empty binary is a success: the pools flag is still set below, with the lists and maps
    // left null. The find methods test itemCount_ before they touch a map.
    if (!itemCount_ && !groupCount_) {
        Out()->Print(3, "[ExLeafinsResource] item is zero.");
        flags_ |= kFlagNoItems;
    }
    flags2_ |= kFlag2Pools;
    return true;
}

// --- finding and making leaf instances and groups ---

Data::Leafins* ExLeafinsResource::FindLeafins(std::uint32_t binaryId, bool create, std::uint16_t* code) {
    // The order of the tests decides the reported status. An object already made is returned
    // whatever create says, and a miss without create gives kStatusMissingLeafins before the item
    // itself is questioned.
    std::uint16_t c = 0;
    Data::Leafins* leafins = nullptr;
    const std::uint32_t item = FindItem_(binaryId);
    // The item map also holds groups, so the offset must lie in the item table. With itemTable_ at
    // 1000 and 3 items of 80 bytes, offsets 1000 to 1239 pass, while the offset of a group fails
    // and gives kStatusMissingItem.
    const bool isItem = item && item >= itemTable_ && item < itemTable_ + kLeafinsItemSize * itemCount_;
    if (!itemCount_) {
        c = kStatusMissingLeafins;
    } else if (!(flags_ & kFlagBinaryValid)) {
        c = kStatusVersion;
    } else if (!(flags2_ & kFlag2Pools) || !objectMap_) {
        c = kStatusNoPoolMemory;
    } else if (void* entry = objectMap_->Find(binaryId)) {
        // An id can be present with a null object. That counts as an inconsistent leaf and no new
        // attempt is made to create it.
        leafins = reinterpret_cast<Data::Leafins*>(UsIntMap::ValueOfEntry(entry));
        c = leafins ? 0 : kStatusUnconformableLeaf;
    } else if (!create) {
        c = kStatusMissingLeafins;
    } else if (!isItem) {
        c = kStatusMissingItem;
    } else {
        leafins = CreateDataLeafins_(item);
        c = leafins ? 0 : createCode_;
    }
    if (code) *code = c;
    return leafins;
}

// Makes the instance at image offset item and enters it in list_ and objectMap_. On null,
// createCode_ holds the reason, which FindLeafins passes on.
Data::Leafins* ExLeafinsResource::CreateDataLeafins_(std::uint32_t item) {
    const ChunkView& v = binary_.image;
    const std::uint32_t binaryId = U32(v, item + 36);
    Out()->Print(4, "[ExLeafinsResource::CreateDataLeafins_] binaryid(x%08x), memo(%s)    ... start", binaryId,
                 Memo_(item));
    Out()->IncreaseIndent();
    // Set before the first test, so that each early return below reports a missing resource. Only
    // a failed bind or a failed allocation replaces it.
    createCode_ = kStatusMissingResource;
    // The kind is part of the binary id: 0x40012 & 0xF0000 is 0x40000, a leaf instance, while
    // 0x60012 would be a group and is turned away.
    if (!(flags2_ & kFlag2Pools) || !(flags_ & kFlagBinaryValid) || !itemCount_ ||
        (binaryId & kKindMask) != kKindLeafins) {
        Out()->DecreaseIndent();
        return nullptr;
    }
    const std::uint8_t* leafId = v.At(item + 44, 16);
    IResource* found = FindResource_(IVfxObject::kResourceTypeLeaf, leafId, true);
    // The type is tested because the static_cast to ExLeafResource further down relies on it.
    if (!found || *found->GetResourceType() != IVfxObject::kResourceTypeLeaf) {
        const char* text = DescribeText("missing resource ... ", leafId, IVfxObject::kResourceTypeLeaf);
        Out()->Print(2, "[ExLeafinsResource(x%016llx)] %s", Address(this), text);
        Out()->PrintResult(this, 0x10005, "ExLeafinsResource: %s", text);
        Out()->DecreaseIndent();
        return nullptr;
    }
    // The reference is recorded before the leaf is looked up, so it remains even when the leaf is
    // missing and no instance results.
    AddReference(found);
    // The leaf is looked up with create off, so the leaf resource must have made it beforehand.
    // Otherwise this returns null with the missing-resource code, and a later build can try again.
    auto* leafResource = static_cast<ExLeafResource*>(FromResource(found));
    // Without its leaf the instance has no effect data to stand on: nothing is made.
    Data::Leaf* parent = leafResource->FindLeaf(U32(v, item + 76), false, nullptr);
    if (!parent) {
        Out()->DecreaseIndent();
        return nullptr;
    }
    auto* leafins = NewOrNull<Data::Leafins>(category_, "ExLeafinsResource::CreateDataLeafins_", __LINE__, category_,
                                            static_cast<Data::BaseLeaf*>(parent), binary_.image,
                                            record_ + kControlTablesAt, item);
    // Tested before the instance is entered anywhere, so a rejected one can be deleted without
    // leaving a pointer in the list or map.
    if (leafins && !Data::LeafConstructError && !BindsRootUnit_(*leafins)) {
        Out()->Print(2, "[ExLeafinsResource] binaryid(x%08x) binds no leaf parameter of a root control.", binaryId);
        Common::DeleteObject(leafins);
        Out()->DecreaseIndent();
        createCode_ = kStatusBindFailed;
        SetStatus(kStatusBindFailed);
        return nullptr;
    }
    // AppendEntry_ comes last in the condition and before the map is touched. If it refuses,
    // objectMap_ does not know the instance and the deletion below leaves nothing dangling. The
    // size is added only for an instance that is kept, and DestroyLeafinsAt_ takes the same amount
    // off.
    if (leafins && !Data::LeafConstructError && AppendEntry_({leafins, leafResource, parent, binaryId})) {
        extraMemorySize_ += leafins->GetMemorySize();
        objectMap_->Add(binaryId, reinterpret_cast<UsIntMap::Value>(leafins));
        Out()->DecreaseIndent();
        Out()->Print(4, "[ExLeafinsResource::CreateDataLeafins_], binaryid(x%08x), memo(%s)    ... succeed. %d-usec",
                     binaryId, Memo_(item), 0);
        return leafins;
    }
    // Reached when memory ran out, when the constructor reported an error or when the list took no
    // entry; all three give the same status.
    Common::DeleteObject(leafins);
    Out()->Print(2, "[ExLeafinsResource] alloc error.");
    createCode_ = kStatusNoLeafinsMemory;
    SetStatus(kStatusNoLeafinsMemory);
    Out()->DecreaseIndent();
    return nullptr;
}

Data::LeafinsGroup* ExLeafinsResource::FindLeafinsGroup(std::uint32_t binaryId, bool create, std::uint16_t* code) {
    std::uint16_t c = 0;
    Data::LeafinsGroup* group = nullptr;
    // Follows the pattern of FindLeafins, with the range test on the group table. A binary without
    // items has no instances to group, so it answers kStatusMissingGroup at once.
    const std::uint32_t entry = FindItem_(binaryId);
    const bool isGroup = entry && groupCount_ && entry >= groupTable_ && entry < groupTable_ + kGroupSize * groupCount_;
    if (!itemCount_) {
        c = kStatusMissingGroup;
    } else if (!(flags_ & kFlagBinaryValid)) {
        c = kStatusVersion;
    } else if (!(flags2_ & kFlag2Pools)) {
        c = kStatusNoPoolMemory;
    } else if (void* held = groupMap_ ? groupMap_->Find(binaryId) : nullptr) {
        group = reinterpret_cast<Data::LeafinsGroup*>(UsIntMap::ValueOfEntry(held));
    } else if (!create) {
        c = kStatusMissingGroup;
    } else if (!isGroup) {
        c = kStatusMissingGroupItem;
    } else {
        group = CreateDataLeafinsGroup_(entry);
        // The creation gives no reason for a null, so every failure is reported here as a missing
        // reference.
        c = group ? 0 : kStatusMissingGroupReference;
    }
    if (code) *code = c;
    return group;
}

// Makes a group in two passes: the first checks that all members exist, the second adds them. If
// the second of 3 members is missing, it returns at m = 1 with nothing allocated, so a partly
// filled group cannot arise. Members are looked up with create off, so instances must be built
// first.
Data::LeafinsGroup* ExLeafinsResource::CreateDataLeafinsGroup_(std::uint32_t groupItem) {
    const ChunkView& v = binary_.image;
    const std::uint32_t binaryId = U32(v, groupItem + 36);
    Out()->Print(4, "[ExLeafinsResource::CreateDataLeafinsGroup_], binaryid(x%08x), memo(%s)    ... start", binaryId,
                 Memo_(groupItem));
    Out()->IncreaseIndent();
    // The group record holds a pointer to an array of 32-bit binary ids at 44 and their number at
    // 48. A count of 0 is refused below, which also guarantees that first is set when its context
    // is used.
    const std::uint32_t members = v.Pointer(groupItem + 44), count = U32(v, groupItem + 48);
    if (!(flags2_ & kFlag2Pools) || !groupMap_ || (binaryId & kKindMask) != kKindGroup || count < 1 ||
        groupListCount_ >= groupCount_) {
        Out()->DecreaseIndent();
        return nullptr;
    }
    Data::Leafins* first = nullptr;
    for (std::uint32_t m = 0; m < count; ++m) {
        Data::Leafins* member = FindLeafins(U32(v, members + 4 * m), false, nullptr);
        if (!member) {
            Out()->DecreaseIndent();
            return nullptr;
        }
        if (!first) first = member;
    }
    auto* group = NewOrNull<Data::LeafinsGroup>(category_, "ExLeafinsResource::CreateDataLeafinsGroup_", __LINE__,
                                                std::uint32_t(category_), first->GetContext(), std::int32_t(count));
    if (!group || Data::LeafinsGroupAllocError) {
        Out()->Print(2, "[ExLeafinsResource] malloc error.");
        SetStatus(kStatusNoGroupMemory);
        Common::DeleteObject(group);
        Out()->DecreaseIndent();
        return nullptr;
    }
    // DestroyGroupAt_ subtracts this same sum, so the two expressions must change together.
    extraMemorySize_ += std::uint32_t(group->GetMemberBytes()) + 4;
    // These lookups find what the first pass found, since nothing between the passes destroys an
    // instance.
    for (std::uint32_t m = 0; m < count; ++m) group->AddDataLeafins(FindLeafins(U32(v, members + 4 * m), false, nullptr));
    groups_[groupListCount_++] = {group, binaryId};
    groupMap_->Add(binaryId, reinterpret_cast<UsIntMap::Value>(group));
    Out()->DecreaseIndent();
    Out()->Print(4, "[ExLeafinsResource::CreateDataLeafinsGroup_], binaryid(x%08x), memo(%s)    ... succeed. %d-usec",
                 binaryId, Memo_(groupItem), 0);
    return group;
}

// Decides kFlagBuilt by looking, without making anything: it is set only when every item and every
// group has its object. Build_ and BuildFor return early on this flag, so each path that destroys
// an object clears it.
bool ExLeafinsResource::CheckAll_() {
    flags_ &= std::uint16_t(~kFlagBuilt);
    for (std::uint32_t i = 0; i < itemCount_; ++i)
        if (!FindLeafins(GetItemBinaryId(i), false, nullptr)) return false;
    for (std::uint32_t g = 0; g < groupCount_; ++g)
        if (!FindLeafinsGroup(U32(binary_.image, GroupAt_(g) + 36), false, nullptr)) return false;
    flags_ |= kFlagBuilt;
    return true;
}

// --- destruction of objects ---

void ExLeafinsResource::DestroyGroupAt_(std::uint32_t index) {
    if (index >= groupListCount_) return;
    // A copy, because closing the gap in groups_ further down overwrites this slot while the group
    // still has to be deleted.
    const GroupEntry entry = groups_[index];
    // The map entry is removed only if it still points to this group, so another object under the
    // same id would keep its entry.
    UsIntMap::Value held = 0;
    if (groupMap_ && groupMap_->Get(entry.binaryId, &held) && held == reinterpret_cast<UsIntMap::Value>(entry.group))
        groupMap_->Remove(entry.binaryId);
    const std::uint32_t size = std::uint32_t(entry.group->GetMemberBytes()) + 4;
    // The counter stops at 0 rather than going below it: 100 counted with 120 to take off leaves
    // 0. The size is read while the group still exists.
    extraMemorySize_ = extraMemorySize_ > size ? extraMemorySize_ - size : 0;
    for (std::uint32_t i = index + 1; i < groupListCount_; ++i) groups_[i - 1] = groups_[i];
    --groupListCount_;
    Common::DeleteObject(entry.group);
    flags_ &= std::uint16_t(~kFlagBuilt);
}

// Destroys one instance, and first every group that holds it, since a group would otherwise keep a
// pointer to a deleted member.
void ExLeafinsResource::DestroyLeafinsAt_(std::uint32_t index) {
    if (index >= listCount_) return;
    const Entry entry = list_[index];
    auto* leafins = static_cast<Data::Leafins*>(entry.object);
    // Runs downwards because DestroyGroupAt_ moves later groups down by one. If group 1 of 3 goes,
    // the old group 2 lands in slot 1, but it has been tested already; an upward loop would skip
    // it.
    for (std::uint32_t g = groupListCount_; g-- > 0;)
        if (groups_[g].group->IsMember(leafins)) DestroyGroupAt_(g);
    UsIntMap::Value held = 0;
    if (objectMap_ && objectMap_->Get(entry.binaryId, &held) && held == reinterpret_cast<UsIntMap::Value>(leafins))
        objectMap_->Remove(entry.binaryId);
    const std::uint32_t size = leafins->GetMemorySize();
    extraMemorySize_ = extraMemorySize_ > size ? extraMemorySize_ - size : 0;
    RemoveEntryAt_(index);
    Common::DeleteObject(leafins);
    flags_ &= std::uint16_t(~kFlagBuilt);
}

// Compares pointers only and does not read the leaf. It has to run while the leaf still exists, as
// the instances were constructed on it.
void ExLeafinsResource::DestroyObjectsOfLeaf(const Data::Leaf* leaf) {
    for (std::uint32_t i = listCount_; i-- > 0;)
        if (list_[i].parent == leaf) DestroyLeafinsAt_(i);
}

// Returns to the state before SetupPools_. The maps and lists are freed after the objects, because
// the destroy methods still use them, and clearing kFlag2Pools lets SetupPools_ allocate again.
// Taking entries from the end avoids shifting the group list.
void ExLeafinsResource::ReleaseObjects_() {
    flags_ &= std::uint16_t(~kFlagBuilt);
    while (groupListCount_) DestroyGroupAt_(groupListCount_ - 1);
    while (listCount_) DestroyLeafinsAt_(listCount_ - 1);
    for (UsIntMap** map : {&objectMap_, &groupMap_}) {
        if (*map) {
            const std::uint32_t size = (*map)->GetNeedMemorySize();
            extraMemorySize_ = extraMemorySize_ > size ? extraMemorySize_ - size : 0;
        }
        FreeMap_(*map);
    }
    if (list_) Common::Memory::Free(list_);
    if (groups_) Common::Memory::Free(groups_);
    list_ = nullptr;
    groups_ = nullptr;
    listCapacity_ = 0;
    flags2_ &= std::uint16_t(~kFlag2Pools);
    flags_ &= std::uint16_t(~kFlagNoItems);
}

// Destroys the instances whose leaf came from resource, and through them the groups they belong
// to. The reference is dropped only after the objects that depend on it are gone, and CheckAll_
// then brings kFlagBuilt up to date.
void ExLeafinsResource::ReleaseObjectsOf(IResource* resource, bool removeReference) {
    if ((flags2_ & kFlag2Pools) && !(flags_ & kFlagNoItems) && resource) {
        const ExBaseResource* source = FromResource(resource);
        for (std::uint32_t i = listCount_; i-- > 0;)
            if (list_[i].source == source) DestroyLeafinsAt_(i);
    }
    if (removeReference) RemoveReference(resource);
    CheckAll_();
}

void ExLeafinsResource::UnlinkReference(IResource* resource) {
    flags_ &= std::uint16_t(~kFlagBuilt);
    ReleaseObjectsOf(resource, true);
}

// Objects go first, while the binary and the maps are still there. Zeroing the counts last makes
// later lookups answer that the object is missing before they reach the freed tables.
void ExLeafinsResource::ReleaseResourceData() {
    ReleaseObjects_();
    FreeMap_(itemMap_);
    ExBaseResource::ReleaseResourceData();
    extraMemorySize_ = 0;
    record_ = 0;
    itemTable_ = itemCount_ = groupTable_ = groupCount_ = 0;
}

// --- builds ---

bool ExLeafinsResource::Build_(ExResourceManager* manager) {
    // Returns true when there is nothing more to do, even if the binary was refused or some
    // objects failed, and false when the manager stopped it and it must be called again. Without a
    // manager it runs through in one call.
    Out()->Print(4, "[ExLeafinsResource(x%016llx)(%s)] Build instance & group ... start", Address(this), IdText(id_));
    Out()->IncreaseIndent();
    if (!(flags_ & kFlagBinaryValid)) {
        Out()->Print(2, "binary error.");
        SetStatus(kStatusVersion);
        Out()->DecreaseIndent();
        return true;
    }
    ClearStatus();
    if (flags_ & kFlagBuilt) {
        Out()->Print(4, "have no use Build.");
        Out()->DecreaseIndent();
        return true;
    }
    Resolve_();
    auto limitOver = [this]() {
        Out()->DecreaseIndent();
        Out()->Print(4, "[ExLeafinsResource(x%016llx)(%s)] Build ... limit over exit. %d-usec", Address(this),
                     IdText(id_), 0);
        return false;
    };
    std::uint32_t failures = 0;
    // resume_ counts items in the first phase and groups in the second, and kFlag2GroupPhase tells
    // which. With 5 items and 2 groups, a stop after item 2 stores 3; the next call does items 3
    // and 4 and goes on to the groups; a stop after group 0 stores 1, and the call after that
    // skips the items.
    const bool groupPhase = manager && (flags2_ & kFlag2GroupPhase);
    if (!groupPhase) {
        for (std::uint32_t i = manager ? resume_ : 0; i < itemCount_; ++i) {
            std::uint16_t code = 0;
            // Items already made are simply found again, so a repeated build fills only the gaps.
            // A failure is printed with the item's memo and the loop goes on.
            if (!FindLeafins(GetItemBinaryId(i), true, &code)) {
                SetStatus(code);
                PrintStatus(Memo_(ItemAt_(i)));
                ++failures;
            }
            // There is no stop after the last item, so control falls through to the groups. With
            // at most 65,534 items, i + 1 is at most 65,533 here and fits the 16 bits of resume_.
            if (manager && i + 1 < itemCount_ && !manager->ShouldContinue(nullptr)) {
                resume_ = std::uint16_t(i + 1);
                return limitOver();
            }
        }
        if (manager) {
            flags2_ |= kFlag2GroupPhase;
            resume_ = 0;
        }
    }
    for (std::uint32_t g = groupPhase ? resume_ : 0; g < groupCount_; ++g) {
        std::uint16_t code = 0;
        if (!FindLeafinsGroup(U32(binary_.image, GroupAt_(g) + 36), true, &code)) {
            SetStatus(code);
            PrintStatus(Memo_(GroupAt_(g)));
            ++failures;
        }
        if (manager && g + 1 < groupCount_ && !manager->ShouldContinue(nullptr)) {
            resume_ = std::uint16_t(g + 1);
            return limitOver();
        }
    }
    // Both parts of the resume state are cleared together, so the next build starts at item 0.
    resume_ = 0;
    flags2_ &= std::uint16_t(~kFlag2GroupPhase);
    CheckAll_();
    Out()->DecreaseIndent();
    Out()->Print(3, failures ? "[ExLeafinsResource(x%016llx)(%s)] Build ... uncompleted. %d-usec"
                             : "[ExLeafinsResource(x%016llx)(%s)] Build ... succeed. %d-usec",
                 Address(this), IdText(id_), 0);
    return true;
}

// Makes the instances that name the leaf resource id, then the groups that have become possible
// through it. Other missing objects are left alone.
void ExLeafinsResource::BuildFor(const std::uint8_t* id) {
    if (!(flags_ & kFlagBinaryValid) || !id) {
        SetStatus(kStatusVersion);
        return;
    }
    if (flags_ & kFlagBuilt) {
        Out()->Print(4, "[ExLeafinsResource] have no use Build( rid )");
        ClearStatus();
        return;
    }
    Resolve_();
    const ChunkView& v = binary_.image;
    for (std::uint32_t i = 0; i < itemCount_; ++i) {
        if (std::memcmp(v.At(ItemAt_(i) + 44, 16), id, 16) != 0) continue;
        std::uint16_t code = 0;
        if (!FindLeafins(GetItemBinaryId(i), true, &code)) {
            SetStatus(code);
            PrintStatus();
        }
    }
    for (std::uint32_t g = 0; g < groupCount_; ++g) {
        const std::uint32_t group = GroupAt_(g), members = v.Pointer(group + 44), count = U32(v, group + 48);
        // Starting from count > 0 leaves an empty group out. With members A from the resource id
        // and B from another, the group is made if both exist; if B is missing, all turns false
        // and the group waits until BuildFor runs for B's resource.
        bool all = count > 0, named = false;
        for (std::uint32_t m = 0; m < count && all; ++m) {
            const Data::Leafins* member = FindLeafins(U32(v, members + 4 * m), false, nullptr);
            const std::int32_t at = member ? FindEntry_(member) : -1;
            all = at >= 0;
            if (all && !std::memcmp(list_[at].source->GetResourceId(), id, 16)) named = true;
        }
        if (all && named) FindLeafinsGroup(U32(v, group + 36), true, nullptr);
    }
    CheckAll_();
}

void ExLeafinsResource::Rebuild() { ExLeafResource::Rebuild(); }

// Reads the binary again and makes everything in one pass, instances before groups. Single
// failures are not reported here, but CheckAll_ leaves kFlagBuilt clear if anything is missing.
void ExLeafinsResource::Reload_() {
    record_ = ReadBinary_();
    if (record_ && SetupPools_()) {
        Resolve_();
        for (std::uint32_t i = 0; i < itemCount_; ++i) FindLeafins(GetItemBinaryId(i), true, nullptr);
        for (std::uint32_t g = 0; g < groupCount_; ++g)
            FindLeafinsGroup(U32(binary_.image, GroupAt_(g) + 36), true, nullptr);
    }
    CheckAll_();
}

// --- queries ---

std::uint32_t ExLeafinsResource::GetActorIdCount(std::uint32_t binaryId) {
    // For a group the result is the sum over its members. Nothing is made for a query, so an id
    // whose object does not exist yet gives 0.
    if ((binaryId & kKindMask) == kKindGroup) {
        const Data::LeafinsGroup* group = FindLeafinsGroup(binaryId, false, nullptr);
        std::uint32_t sum = 0;
        for (std::int32_t m = 0; group && m < group->GetCount(); ++m)
            if (const Data::Leafins* member = group->GetMember(m)) sum += member->GetActorIdCount();
        return sum;
    }
    const Data::Leafins* leafins = FindLeafins(binaryId, false, nullptr);
    return leafins ? leafins->GetActorIdCount() : 0;
}

std::uint32_t ExLeafinsResource::GetActorIdInfo(std::uint32_t binaryId, std::uint32_t index, const char** outName) {
    if (outName) *outName = nullptr;
    const Data::IdInfo* info = nullptr;
    if ((binaryId & kKindMask) == kKindGroup) {
        const Data::LeafinsGroup* group = FindLeafinsGroup(binaryId, false, nullptr);
        if (!group) return 0;
        // The index runs through the members in order. With member counts 2 and 3, index 4 is not
        // below 2, so rest becomes 2 and picks id 2 of the second member.
        std::uint32_t rest = index;
        for (std::int32_t m = 0; m < group->GetCount() && !info; ++m) {
            const Data::Leafins* member = group->GetMember(m);
            const std::uint32_t count = member ? member->GetActorIdCount() : 0;
            if (rest < count) info = member->GetActorIdInfo(rest);
            else rest -= count;
        }
    } else {
        const Data::Leafins* leafins = FindLeafins(binaryId, false, nullptr);
        if (!leafins) return 0;
        if (index < leafins->GetActorIdCount()) info = leafins->GetActorIdInfo(index);
    }
    // Reached when the object exists but the index is not below its count. info is null then, so
    // the lines below depend on the program ending here.
    if (!info) Common::Io::StopProgram("ExLeafinsResource::GetActorIdInfo index error");
    if (outName) *outName = info->name;
    return info->length;
}

bool ExLeafinsResource::CollectLeafResourceIds(std::uint32_t binaryId, std::uint8_t* ids, std::uint32_t* count,
                                               std::uint32_t capacity) const {
    const std::uint32_t item = FindItem_(binaryId);
    if (!item || item < itemTable_ || item >= itemTable_ + kLeafinsItemSize * itemCount_ || !ids || !count) return false;
    const std::uint8_t* id = binary_.image.At(item + 44, 16);
    for (std::uint32_t i = 0; i < *count; ++i)
        if (!std::memcmp(ids + 16 * i, id, 16)) return true;
    // With 2 ids present, the new one goes to byte 32 and the count becomes 3. At full capacity
    // the id is left out and the result is still true, as it only says that the item exists.
    if (*count < capacity) std::memcpy(ids + 16 * (*count)++, id, 16);
    return true;
}

BaseUpdatableEffect* ExLeafinsResource::CreateEffect(std::uint32_t binaryId, std::uint32_t callerWord,
                                                     Kax::Leaf* resolver) {
    Out()->Print(4, "[ExLeafinsResource(x%016llx)(%s)] CreateEffect(id=x%08x)", Address(this), IdText(id_), binaryId);
    // The old status is cleared first, so after a success none remains. Effects come only from
    // objects already made; the lookups below do not create any and pass on their reason in code.
    ClearStatus();
    std::uint16_t code = 0;
    BaseUpdatableEffect* effect = nullptr;
    const std::uint32_t kind = binaryId & kKindMask;
    if (kind == kKindLeafins) {
        const Data::Leafins* leafins = FindLeafins(binaryId, false, &code);
        if (leafins) {
            effect = leafins->CreateEffect(callerWord, resolver);
            if (!effect) code = kStatusCreateEffect;
        }
    } else if (kind == kKindGroup) {
        const Data::LeafinsGroup* group = FindLeafinsGroup(binaryId, false, &code);
        if (group) {
            effect = group->CreateEffect(callerWord, resolver);
            if (!effect) code = kStatusGroupCreateEffect;
        }
    } else {
        code = kStatusMissingLeafins;
    }
    if (effect) return effect;
    SetStatus(code);
    PrintStatus();
    return nullptr;
}

std::uint32_t ExLeafinsResource::GetStatusLevel(std::uint16_t code) const {
    if (code >= 1 && code <= kCodes) return kLevel[code];
    return ExBaseResource::GetStatusLevel(code);
}

int ExLeafinsResource::FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const {
    if (code < 1 || code > kCodes) return ExBaseResource::FormatStatus(code, buffer, size);
    // id_ is copied as 16 bytes without a terminator; the zeroed 17th byte ends the string for %s.
    char id[17] = {};
    std::memcpy(id, id_, 16);
    return std::snprintf(buffer, size, "[ExLeafinsResource(x%016llx)(%s)] %s\n", Address(this), id, kText[code]);
}

std::uint32_t ExLeafinsResource::GetMemorySize() const {
    return extraMemorySize_ + std::uint32_t(sizeof(ExLeafinsResource));
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
