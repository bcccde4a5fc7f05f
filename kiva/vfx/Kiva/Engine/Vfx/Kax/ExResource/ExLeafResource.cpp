/*
 * Turns the items of a leaf or leaf-instance binary into objects that effects are created from.
 * Construct_ attaches the binary, ReadBinary_ checks its tables and indexes the items, and
 * SetupPools_ reserves the object list and map. Build_ then resolves the references and asks
 * FindLeaf for each item, which makes a missing leaf from the effect resource named by the item.
 * list_ owns the leaves, objectMap_ finds them by binary id, and CheckAll_ decides kFlagBuilt from
 * what is present. Objects go before the binary or effect data they were made from, so releases
 * and replacements start with ReleaseObjects_ or DestroyLeaf_.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Map.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

namespace {

using Common::Map::UsIntMap;
using KivaVfx::Resource::ChunkView;

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }
unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

constexpr const char* kFile = "kiva/vfx/Kiva/Engine/Vfx/Kax/ExResource/ExLeafResource";

// Indexed by status code, in step with kLevel: 13 entries for codes 0 to 12. The parentheses mark
// two adjacent literals as a single entry; a comma between them would shift the later texts by one
// code.
const char* const kText[] = {
    "",
    "missing LeafItem binary. (LeafItem binary が存在しない)    ",
    "missing resource. (参照りそーすが存在しないので Data::Leaf が生成できない)    ",
    "reference veffbin version error. (対応する veffbin が不整合)    ",
    "CreateEffect error by Data::Leaf. (Data::Leaf による CreateEffect() エラー)    ",
    "vleaf(vleafins) version error. (もしくは vleaf 自身のデータがおかしい)    ",
    "fail bind LeafItem. (Data::Effect との関連付けを失敗した LeafItem が存在します)    ",
    "missing Data::Leaf. (Data::Leaf が存在しない)    ",
    "not supplied with memory. not create Data::Leaf. (メモリ不足により Data::Leaf が生成できない)    ",
    ("not supplied with memory. not create stl alloc pool. (深刻なメモリ不足により stl alloc pool "
     "が生成できないので何もできない)    "),
    "vleaf(vleafins) active control version error.    ",
    ("not supplied with memory. not create reference resource wlist. (深刻なメモリ不足により reference resource list "
     "が生成できないので何もできない)    "),
    ("not supplied with memory. not create binary id map. (深刻なメモリ不足により binary id map "
     "が生成できないので何もできない)    "),
};
// Severity by status code, returned by GetStatusLevel; code 6, for example, gives 4 and code 7
// gives 3. A new code needs an entry here and one in kText.
const std::uint8_t kLevel[] = {0, 2, 2, 2, 2, 1, 4, 3, 1, 1, 1, 1, 1};
// The highest valid code: 13 entries less the unused entry 0 gives 12.
constexpr std::uint16_t kCodes = sizeof kLevel / sizeof kLevel[0] - 1;

// The value starts at zero, so a read that writes nothing yields 0, which the table checks take as
// an empty count.
std::uint32_t U32(const ChunkView& v, std::uint32_t at) {
    std::uint32_t value = 0;
    v.U32(at, &value);
    return value;
}

// The distinct 16-byte ids at +44 of count items, in item order, into buffer (null: the
// temporal buffer; 18 x 1,024 bytes), made unique through a sorted index beside them; their count, or kMaxReferences + 1 once
// there are more. The items lie inside the image.
std::uint32_t CollectDistinctIds(const ChunkView& v, std::uint32_t table, std::uint32_t count, std::uint32_t itemSize,
                                 const std::uint8_t** out, std::uint8_t* buffer = nullptr) {
    constexpr std::uint32_t kMax = ExLeafResource::kMaxReferences;
    // Returns before out is written, so a caller must not use the ids when the count is 0. The
    // same holds when the limit is exceeded.
    if (count == 0) return 0;
    auto* ids = buffer ? buffer : static_cast<std::uint8_t*>(Common::Memory::GetTemporalBuffer());
    // Needs 18 x 1,024 = 18,432 bytes: 16 for an id and 2 for its index entry. A buffer handed in
    // by the caller is not measured and must have that room.
    if (!buffer && (!ids || Common::Memory::GetTemporalBufferSize() < (16 + 2) * kMax)) {
        Out()->Print(0, "give more temporal buffer.");
        Common::Io::StopProgram("give more temporal buffer.", false);
    }
    // The index starts behind room for the full 1,024 ids, at byte 16,384, and holds slot numbers
    // in id order while the ids themselves stay in item order.
    auto* sorted = reinterpret_cast<std::uint16_t*>(ids + 16 * kMax);
    std::uint32_t distinct = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* id = v.At(table + itemSize * i + 44, 16);
        std::uint32_t low = 0, high = distinct;
        bool seen = false;
        // Binary search over the index; when the id is new, low ends as its insertion place. For
        // ids C, A, B the slots are 0, 1, 2 and the index becomes 0, then 1 0, then 1 2 0.
        while (low < high && !seen) {
            const std::uint32_t mid = (low + high) / 2;
            const int order = std::memcmp(id, ids + 16 * sorted[mid], 16);
            if (order == 0) seen = true;
            else if (order < 0) high = mid;
            else low = mid + 1;
        }
        if (seen) continue;
        // Tested after the duplicate check, so 1,024 distinct ids followed by repeats of them
        // still pass; only a further new id exceeds the limit.
        if (distinct == kMax) return kMax + 1;
        std::memcpy(ids + 16 * distinct, id, 16);
        // The ranges overlap, which memmove allows. With 2 entries and low = 1, one entry moves
        // from place 1 to place 2.
        std::memmove(sorted + low + 1, sorted + low, sizeof(std::uint16_t) * (distinct - low));
        sorted[low] = std::uint16_t(distinct++);
    }
    *out = ids;
    return distinct;
}

}  // namespace

// --- construction and the binary ---

ExLeafResource::ExLeafResource(std::uint8_t category, Context* context, std::uint32_t type)
    : ExBaseResource(category), context_(context), instance_(type == IVfxObject::kResourceTypeVins) {
    // Without a context from the caller the manager's default is taken. If there is no manager
    // either, context_ stays null and ReadBinary_ skips resolving the controls.
    if (!context_)
        if (Manager* effects = Manager::GetInstance()) context_ = effects->GetDefaultContext();
}

// The delegated constructor only records the context and the kind. Construct_ runs afterwards
// because it picks the expected type, the codes and the log names from instance_.
ExLeafResource::ExLeafResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize,
                               IResourceReference* finder, Context* context)
    : ExLeafResource(category, context, IVfxObject::kResourceTypeLeaf) {
    Construct_(handle, blockSize, finder);
}

// The base's refusal and those in ReadBinary_ share one code, which depends on the kind of binary.
std::uint16_t ExLeafResource::BinaryErrorStatus_() const { return Refusal_(); }

// Attaches and reads the binary but makes no leaves; they wait for a build. If the base refuses
// the binary, nothing is registered and no start line is printed.
void ExLeafResource::Construct_(ILinkHandle* handle, std::uint32_t blockSize, IResourceReference* finder) {
    if (!SetResourceData(handle, blockSize, finder)) return;
    SetType_(instance_ ? IVfxObject::kResourceTypeVins : IVfxObject::kResourceTypeLeaf);
    std::uint8_t id[16];
    GetResourceIdOfBinary(binary_, id);
    SetId_(id);
    const char* kind = instance_ ? "vinsbin" : "vleafbin";
    Out()->Print(3, "[%s(x%016llx)(%s).%s] construct ... start.", ClassName_(), Address(this), IdText(id_), kind);
    Out()->IncreaseIndent();
    Register();
    record_ = ReadBinary_();
    // A record of 0 means that ReadBinary_ refused the binary and has already set the status, so
    // no pools are reserved for it.
    if (record_) {
        if (!SetupPools_()) {
            SetStatus(instance_ ? ExLeafinsResource::kStatusNoPoolMemory : kStatusNoPoolMemory);
            PrintStatus();
            Out()->Print(2, "[%s] alloc stl pool error.", ClassName_());
        }
        // No leaf exists yet, so kFlagBuilt can come out set only for a binary with zero items.
        CheckAll_();
    }
    Out()->DecreaseIndent();
    Out()->Print(3, HasStatus() ? "[%s(x%016llx)(%s).%s] construct ... failed. %d-usec"
                                : "[%s(x%016llx)(%s).%s] construct ... succeed. %d-usec",
                 ClassName_(), Address(this), IdText(id_), kind, 0);
}

// Returns the main record's offset, or 0 after a refusal. State from the previous binary is
// cleared first, so a refusal halfway cannot leave old offsets pointing into a new image.
std::uint32_t ExLeafResource::ReadBinary_() {
    FreeMap_(itemMap_);
    flags_ &= std::uint16_t(~kFlagBinaryValid);
    record_ = 0;
    itemTable_ = itemCount_ = groupTable_ = groupCount_ = 0;
    version_ = 0;
    const char* name = instance_ ? "vins" : "vleaf";
    // A replacement the base refused leaves no data (its status is set).
    if (!handle_) return 0;
    const ChunkView& v = binary_.image;
    const std::uint32_t record = binary_.mainRecord;
    const std::uint32_t expected = instance_ ? IVfxObject::kResourceTypeVins : IVfxObject::kResourceTypeLeaf;
    if (binary_.type != expected) {
        Out()->Print(1, "    | %s binary of another type %s. %s", name, TypeText(binary_.type), IdText(id_));
        SetStatus(Refusal_());
        PrintStatus();
        return 0;
    }
    v.U16(record + 28, &version_);
    // The version is settled before the tables are checked, because it decides whether a
    // leaf-instance record has a group table.
    if (version_ != 7 && version_ != 8) {
        Out()->Print(1, "[%s] version error. (your version=%d). (now version=%d)", name, int(version_), 8);
        Out()->Print(1, "    | %s binary version error. %s", name, IdText(id_));
        SetStatus(Refusal_());
        PrintStatus();
        return 0;
    }
    const char* why = nullptr;
    if (!CheckTables_(record, &why)) {
        Out()->Print(1, "    | %s binary refused: %s. %s", name, why, IdText(id_));
        itemTable_ = itemCount_ = groupTable_ = groupCount_ = 0;
        SetStatus(Refusal_());
        PrintStatus();
        return 0;
    }
    const std::uint32_t controls = v.Pointer(record), controlCount = U32(v, record + 4);
    // A control entry holds four version bytes, a 16-bit version at +4 and a pointer to its name
    // at +16. One control that the context cannot resolve refuses the whole binary.
    for (std::uint32_t i = 0; i < controlCount && context_; ++i) {
        const std::uint32_t entry = controls + kControlEntrySize * i;
        Control::ControlReference reference;
        for (int b = 0; b < 4; ++b) v.U8(entry + std::uint32_t(b), &reference.version.bytes[b]);
        v.U16(entry + 4, &reference.version.version);
        reference.name = v.Text(v.Pointer(entry + 16));
        if (context_->ResolveControl(reference, nullptr)) continue;
        Out()->Print(1, "    | %s binary control version error. %s", name, IdText(id_));
        // The leaf-instance table has no control code: its data error stands for it.
        SetStatus(instance_ ? ExLeafinsResource::kStatusVersion : kStatusControlVersion);
        PrintStatus();
        return 0;
    }
    // A missing map does not refuse the binary: FindItem_ then scans the items in order. The
    // status is still set, and the reference table is not set up on this pass.
    if (!SetupItemMap()) {
        SetStatus(instance_ ? ExLeafinsResource::kStatusNoMapMemory : kStatusNoMapMemory);
        PrintStatus();
    } else if (itemMap_) {
        mapBytes_ = itemMap_->GetNeedMemorySize();
        extraMemorySize_ += mapBytes_;
    }
    if (!HasStatus() && SetupReferenceTable()) LinkReferences();
    // Set last, since FindLeaf and the builds take this flag as proof that the table offsets were
    // checked against the image.
    flags_ |= kFlagBinaryValid;
    return record;
}

// Every table the objects are found and made from, against the image; why names the first
// that does not fit.
namespace {

// Offsets are relative to the image. The caller's copy is filled only after the checks have
// passed, so it does not hold half-checked tables.
struct LeafTablesRead {
    std::uint32_t itemTable = 0, itemCount = 0, groupTable = 0, groupCount = 0;
};

// Every table of a leaf or leaf-instance main record against the image; why names the first
// that does not fit. buffer: room for the distinct ids (null: the temporal buffer).
bool CheckLeafTables(const ChunkView& v, std::uint32_t record, bool instance, std::uint16_t version,
                     std::uint8_t* buffer, LeafTablesRead* out, const char** why) {
    using L = ExLeafResource;
    // Only a version 8 leaf-instance record has the group table, whose pointer at +64 and count at
    // +68 make the record 8 bytes longer.
    const bool groups = instance && version == 8;
    // The comma operator stores the reason and then yields false as the return value; the other
    // refusals below use the same form.
    if (!v.Contains(record, groups ? L::kMainRecordSize + 8 : L::kMainRecordSize))
        return *why = "main record too short", false;
    const std::uint32_t controlCount = U32(v, record + 4);
    if (controlCount) {
        const std::uint32_t list = v.Pointer(record);
        // The list's extent is checked before its entries are read for their names.
        if (!v.Array(list, controlCount, L::kControlEntrySize)) return *why = "control list past the end", false;
        for (std::uint32_t i = 0; i < controlCount; ++i)
            if (!v.Text(v.Pointer(list + L::kControlEntrySize * i + 16))) return *why = "control name not inside", false;
    }
    const std::uint32_t itemSize = instance ? L::kLeafinsItemSize : L::kLeafItemSize;
    LeafTablesRead t;
    t.itemCount = U32(v, record + 60);
    t.itemTable = v.Pointer(record + 56);
    // The count is limited before the table is measured, and the limit also bounds the loops and
    // allocations made later from itemCount_.
    if (t.itemCount > L::kMaxItems) return *why = "too many items", false;
    if (t.itemCount && !v.Array(t.itemTable, t.itemCount, itemSize)) return *why = "item table past the end", false;
    // A zero word at +40 means no memo and is accepted. Otherwise the text has to lie in the image
    // with its terminator, because memos are printed with %s.
    auto memoFits = [&v](std::uint32_t entry) {
        const std::uint32_t word = U32(v, entry + 40);
        return word == 0 || v.Text(v.Pointer(entry + 40)) != nullptr;
    };
    for (std::uint32_t i = 0; i < t.itemCount; ++i)
        if (!memoFits(t.itemTable + itemSize * i)) return *why = "item memo without a terminator", false;
    if (groups) {
        t.groupCount = U32(v, record + 68);
        t.groupTable = v.Pointer(record + 64);
        if (t.groupCount > L::kMaxItems) return *why = "too many groups", false;
        if (t.groupCount && !v.Array(t.groupTable, t.groupCount, L::kGroupSize))
            return *why = "group table past the end", false;
        // Groups get the same checks as items, and in addition a list of 4-byte members, with its
        // pointer at +44 and its count at +48. An empty member list is not looked at.
        for (std::uint32_t g = 0; g < t.groupCount; ++g) {
            const std::uint32_t group = t.groupTable + L::kGroupSize * g;
            if (!memoFits(group)) return *why = "group memo without a terminator", false;
            const std::uint32_t members = U32(v, group + 48);
            if (members && !v.Array(v.Pointer(group + 44), members, 4)) return *why = "member list past the end", false;
        }
    }
    // The distinct referenced ids, as the reference table will hold them.
    const std::uint8_t* ids = nullptr;
    // Runs the same collection as SetupReferenceTable, so a binary accepted here also fits that
    // table. The ids are discarded; only the count matters.
    if (CollectDistinctIds(v, t.itemTable, t.itemCount, itemSize, &ids, buffer) > L::kMaxReferences)
        return *why = "more than 1,024 referenced ids", false;
    *out = t;
    return true;
}

}  // namespace

// Members are written only after the whole check has passed. The null buffer makes the id
// collection use the temporal buffer.
bool ExLeafResource::CheckTables_(std::uint32_t record, const char** why) {
    LeafTablesRead t;
    if (!CheckLeafTables(binary_.image, record, instance_, version_, nullptr, &t, why)) return false;
    itemTable_ = t.itemTable;
    itemCount_ = t.itemCount;
    groupTable_ = t.groupTable;
    groupCount_ = t.groupCount;
    return true;
}

// Checks raw bytes without making a resource. An empty result means accepted; otherwise the view
// holds the reason. Formatted reasons lie in one static buffer that a later call overwrites, so
// copy a text that must be kept.
std::string_view ExLeafResource::CheckLeafBinary(const std::uint8_t* data, std::uint32_t size) {
    static char text[160];
    ResourceBinary binary;
    KivaVfx::Resource::ChunkRefusal refusal;
    if (!CheckBinary(data, size, &binary, &refusal))
        return std::snprintf(text, sizeof text, "the resource binary check refuses it: %s", refusal.text), text;
    const bool instance = binary.type == IVfxObject::kResourceTypeVins;
    if (!instance && binary.type != IVfxObject::kResourceTypeLeaf) return "neither a leaf nor a leaf-instance binary";
    std::uint16_t version = 0;
    binary.image.U16(binary.mainRecord + 28, &version);
    if (version != 7 && version != 8)
        return std::snprintf(text, sizeof text, "its version %d is neither 7 nor 8", int(version)), text;
    // The ids are made unique here, without an effects manager.
    static std::uint8_t ids[(16 + 2) * kMaxReferences];
    // Runs the same table check as ReadBinary_, but with the static id buffer. Controls are not
    // resolved here, as that needs a context.
    LeafTablesRead t;
    const char* why = nullptr;
    if (!CheckLeafTables(binary.image, binary.mainRecord, instance, version, ids, &t, &why))
        return std::snprintf(text, sizeof text, "the leaf binary check refuses it: %s", why), text;
    return {};
}

// Gives an image offset and does no range check: index must be below itemCount_. The item size
// differs between the two kinds of binary.
std::uint32_t ExLeafResource::ItemAt_(std::uint32_t index) const {
    return itemTable_ + (instance_ ? kLeafinsItemSize : kLeafItemSize) * index;
}

// An index past the end gives 0 instead of reading outside the table.
std::uint32_t ExLeafResource::GetItemBinaryId(std::uint32_t index) const {
    return index < itemCount_ ? U32(binary_.image, ItemAt_(index) + 36) : 0;
}

// Returns the item's image offset, or 0 when no item has the id. The scan used without a map stops
// at the first match, which agrees with the map where a repeated id keeps its first item.
std::uint32_t ExLeafResource::FindItem_(std::uint32_t binaryId) const {
    if (itemMap_) {
        UsIntMap::Value value = 0;
        return itemMap_->Get(binaryId, &value) ? std::uint32_t(value) : 0;
    }
    for (std::uint32_t i = 0; i < itemCount_; ++i)
        if (GetItemBinaryId(i) == binaryId) return ItemAt_(i);
    return 0;
}

// Returns an empty text in place of null, so the result can go straight into a %s.
const char* ExLeafResource::Memo_(std::uint32_t entry) const {
    const char* memo = binary_.image.Text(binary_.image.Pointer(entry + 40));
    return memo ? memo : "";
}

// The map is constructed in memory from Malloc, so it has to be taken down by FreeMap_ and not by
// delete. A map whose own storage failed is undone here, so callers need to test only for null.
UsIntMap* ExLeafResource::NewMap_(std::uint32_t capacity) {
    void* at = Common::Memory::Malloc(sizeof(UsIntMap), category_, 16,
                                      "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExLeafResource::NewMap_", kFile, __LINE__);
    if (!at) return nullptr;
    auto* map = new (at) UsIntMap(capacity, false);
    if (capacity && !map->IsAllocated()) {
        map->~UsIntMap();
        Common::Memory::Free(at);
        return nullptr;
    }
    return map;
}

// Takes the pointer by reference and clears it, so a second call does nothing; the destructor
// relies on this when ReleaseResourceData frees itemMap_ again.
void ExLeafResource::FreeMap_(UsIntMap*& map) {
    if (!map) return;
    map->~UsIntMap();
    Common::Memory::Free(map);
    map = nullptr;
}

bool ExLeafResource::SetupItemMap() {
    // No items is a success with no map, which is why ReadBinary_ tests itemMap_ before it counts
    // the map's size.
    if (!itemCount_) return true;
    itemMap_ = NewMap_(itemCount_);
    if (!itemMap_) {
        Out()->Print(2, "[ExLeafResource] alloc error. binary id map.");
        return false;
    }
    // A repeated binary id keeps its first item.
    for (std::uint32_t i = 0; i < itemCount_; ++i) itemMap_->Add(GetItemBinaryId(i), ItemAt_(i));
    return true;
}

bool ExLeafResource::SetupReferenceTable() {
    // The old tables go first because this runs again for a replaced binary.
    FreeReferenceTables();
    // Read from the binary as it stands: a replacement reaches here before it is read.
    const ChunkView& v = binary_.image;
    // Count and table come from the record and not from itemCount_ and itemTable_, which may still
    // describe the previous binary.
    const std::uint32_t record = binary_.mainRecord;
    const std::uint32_t count = U32(v, record + 60), table = v.Pointer(record + 56);
    const std::uint32_t itemSize = instance_ ? kLeafinsItemSize : kLeafItemSize;
    // A leaf instance refers to leaf resources, a leaf to veff resources, so one type serves the
    // whole table.
    const std::uint32_t type = instance_ ? IVfxObject::kResourceTypeLeaf : IVfxObject::kResourceTypeVeff;
    // These bounds are checked again because the call can come before CheckTables_ has seen the
    // binary. Tables that do not fit list nothing, and the flag marks the setup as done.
    if (!count || count > kMaxItems || !v.Array(table, count, itemSize)) {
        flags_ |= kFlagReferenceTables;
        return true;
    }
    const std::uint8_t* ids = nullptr;
    const std::uint32_t distinct = CollectDistinctIds(v, table, count, itemSize, &ids);
    // A binary with more is refused before its objects are made: list none.
    if (distinct > kMaxReferences) {
        flags_ |= kFlagReferenceTables;
        return true;
    }
    if (!AllocateReferenceTables(std::uint16_t(distinct))) {
        SetStatus(instance_ ? ExLeafinsResource::kStatusNoReferenceMemory : kStatusNoReferenceMemory);
        PrintStatus();
        return false;
    }
    // The ids lie in the temporal buffer, which other code may reuse, so they are copied into the
    // resource's own table now.
    std::memcpy(referenceIds_, ids, 16 * std::size_t(distinct));
    for (std::uint32_t i = 0; i < distinct; ++i) referenceTypes_[i] = type;
    RefreshReferenceCache();
    return true;
}

// Reserves room for one object per item; the list does not grow later. A second call returns at
// once, so ReleaseObjects_ must clear kFlag2Pools before a binary with another item count can get
// its own pools.
bool ExLeafResource::SetupPools_() {
    if (flags2_ & kFlag2Pools) return true;
    if (itemCount_) {
        list_ = static_cast<Entry*>(Common::Memory::Malloc(sizeof(Entry) * itemCount_, category_, 16,
                                                           "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExLeafResource::SetupPools_",
                                                           kFile, __LINE__));
        if (!list_) {
            Out()->Print(2, "[ExLeafResource] alloc error.");
            return false;
        }
        listCapacity_ = itemCount_;
        listCount_ = 0;
        objectMap_ = NewMap_(itemCount_);
        if (!objectMap_) {
            Out()->Print(2, "[ExLeafResource] alloc pool error.");
            // The list is given back when the map fails, so list and map exist together or not at
            // all.
            Common::Memory::Free(list_);
            list_ = nullptr;
            listCapacity_ = 0;
            return false;
        }
        extraMemorySize_ += objectMap_->GetNeedMemorySize();
    } else {
        Out()->Print(3, "[ExLeafResource] item is zero.");
        // With zero items the pools count as set up although list_ and objectMap_ stay
        // unallocated; the flag tells ReleaseObjectsOf that there is nothing to search.
        flags_ |= kFlagNoItems;
    }
    flags2_ |= kFlag2Pools;
    return true;
}

// --- the object list ---

bool ExLeafResource::AppendEntry_(const Entry& entry) {
    // On false the entry was not taken and the caller still owns the object.
    if (listCount_ >= listCapacity_) return false;
    list_[listCount_++] = entry;
    return true;
}

// Closes the gap by moving later entries down one place, which keeps their order. A loop that
// removes while it walks must therefore go from the end.
void ExLeafResource::RemoveEntryAt_(std::uint32_t index) {
    if (index >= listCount_) return;
    for (std::uint32_t i = index + 1; i < listCount_; ++i) list_[i - 1] = list_[i];
    --listCount_;
}

// Returns -1 when the object is not in the list.
std::int32_t ExLeafResource::FindEntry_(const Data::BaseLeaf* object) const {
    for (std::uint32_t i = 0; i < listCount_; ++i)
        if (list_[i].object == object) return std::int32_t(i);
    return -1;
}

// Takes one leaf out of the list, the map and the memory count, then deletes it; index must be
// below listCount_. The entry is copied because RemoveEntryAt_ overwrites its slot.
void ExLeafResource::DestroyLeaf_(std::uint32_t index) {
    const Entry entry = list_[index];
    auto* leaf = static_cast<Data::Leaf*>(entry.object);
    // The leaf instances standing on the leaf go first.
    for (std::uint32_t n = 0, count = ReferrerCount(); n < count; ++n) {
        ExBaseResource* referrer = ReferrerAt(n);
        if (referrer && *referrer->GetResourceType() == IVfxObject::kResourceTypeVins)
            static_cast<ExLeafinsResource*>(referrer)->DestroyObjectsOfLeaf(leaf);
    }
    const std::uint32_t size = leaf->GetMemorySize();
    // Held at 0 instead of wrapping round: taking 300 from an unsigned count of 200 would
    // otherwise give a huge size.
    extraMemorySize_ = extraMemorySize_ > size ? extraMemorySize_ - size : 0;
    UsIntMap::Value held = 0;
    // The map entry is removed only if it still holds this very leaf, so another value stored
    // under the same id survives.
    if (objectMap_ && objectMap_->Get(entry.binaryId, &held) && held == reinterpret_cast<UsIntMap::Value>(leaf))
        objectMap_->Remove(entry.binaryId);
    RemoveEntryAt_(index);
    Common::DeleteObject(leaf);
    // An item is now without its leaf, so a later Build must not return early.
    flags_ &= std::uint16_t(~kFlagBuilt);
}

// Destroys from the end, so no entries have to be moved. Clearing the pool and built flags lets
// SetupPools_ and Build start afresh.
void ExLeafResource::ReleaseObjects_() {
    while (listCount_) DestroyLeaf_(listCount_ - 1);
    if (list_) Common::Memory::Free(list_);
    list_ = nullptr;
    listCapacity_ = 0;
    if (objectMap_) {
        const std::uint32_t size = objectMap_->GetNeedMemorySize();
        extraMemorySize_ = extraMemorySize_ > size ? extraMemorySize_ - size : 0;
    }
    FreeMap_(objectMap_);
    flags2_ &= std::uint16_t(~kFlag2Pools);
    flags_ &= std::uint16_t(~(kFlagBuilt | kFlagNoItems));
}

// --- finding and making leaves ---

Data::Leaf* ExLeafResource::FindLeaf(std::uint32_t binaryId, bool create, std::uint16_t* code) {
    // The tests go from the whole resource to the single item, and the first that fails gives the
    // code. A leaf comes with code 0. With create false nothing is made, so queries and CheckAll_
    // can call this freely.
    std::uint16_t c = 0;
    Data::Leaf* leaf = nullptr;
    if (!itemCount_) {
        c = kStatusMissingLeaf;
    } else if (!(flags_ & kFlagBinaryValid)) {
        c = kStatusVersion;
    } else if (!(flags2_ & kFlag2Pools) || !objectMap_) {
        c = kStatusNoPoolMemory;
    } else if (void* entry = objectMap_->Find(binaryId)) {
        leaf = reinterpret_cast<Data::Leaf*>(UsIntMap::ValueOfEntry(entry));
        c = leaf ? 0 : kStatusNoEffectData;
    } else if (!create) {
        c = kStatusMissingLeaf;
    } else if (const std::uint32_t item = FindItem_(binaryId); !item) {
        c = kStatusMissingItem;
    } else {
        const std::uint8_t* effectId = binary_.image.At(item + 44, 16);
        IResource* found = FindResource_(IVfxObject::kResourceTypeVeff, effectId, true);
        // The type is compared as well, because the result is cast to ExEffectResource below
        // without a check.
        if (!found || *found->GetResourceType() != IVfxObject::kResourceTypeVeff) {
            const char* text = DescribeText("missing resource ... ", effectId, IVfxObject::kResourceTypeVeff);
            Out()->Print(2, "[ExLeafResource(x%016llx)] %s", Address(this), text);
            Out()->PrintResult(this, 0x10005, "ExLeafResource: %s", text);
            c = kStatusMissingResource;
        } else {
            auto* effect = static_cast<ExEffectResource*>(FromResource(found));
            if (effect->GetEffectData()) {
                leaf = CreateDataLeaf_(effect, item);
                // CreateDataLeaf_ leaves its reason in createCode_, which keeps a failed binding
                // apart from a lack of memory.
                c = leaf ? 0 : createCode_;
            } else {
                // Remembers the failure under the binary id, so later calls skip the resource
                // lookup until the effect resource is replaced or goes.
                objectMap_->Add(binaryId, 0);
                c = kStatusNoEffectData;
            }
        }
    }
    // The code is optional: callers that want only the leaf pass null.
    if (code) *code = c;
    return leaf;
}

// Makes one leaf from an item and the effect's data. The effect resource must have effect data,
// which FindLeaf tests before the call. On failure it returns null with the reason in createCode_.
Data::Leaf* ExLeafResource::CreateDataLeaf_(ExEffectResource* effect, std::uint32_t item) {
    const std::uint32_t binaryId = U32(binary_.image, item + 36);
    Out()->Print(4, "[ExLeafResource::CreateDataLeaf_] binaryid(x%08x), memo(%s)    ... start", binaryId, Memo_(item));
    Out()->IncreaseIndent();
    // Preset to the memory code, as the exits below share it; only a failed binding changes it.
    createCode_ = kStatusNoLeafMemory;
    if (!(flags2_ & kFlag2Pools) || !(flags_ & kFlagBinaryValid) || !itemCount_) {
        Out()->DecreaseIndent();
        return nullptr;
    }
    void* at = Common::Memory::Malloc(sizeof(Data::Leaf), category_, 16,
                                      "Varn::Kiva::Engine::Vfx::Kax::ExResource::ExLeafResource::CreateDataLeaf_", kFile,
                                      __LINE__);
    Data::Leaf* leaf = at ? new (at) Data::Leaf(category_, context_, effect->GetEffectData(), binary_.image,
                                                record_ + kControlTablesAt, item)
                          : nullptr;
    // Controls the leaf's effects could not bind come from the binary: the item is refused.
    if (leaf && !Data::LeafConstructError && !BindsRootUnit_(*leaf)) {
        Out()->Print(2, "[ExLeafResource] binaryid(x%08x) binds no leaf parameter of a root control.", binaryId);
        Common::DeleteObject(leaf);
        Out()->DecreaseIndent();
        createCode_ = kStatusBindFailed;
        SetStatus(kStatusBindFailed);
        return nullptr;
    }
    // AppendEntry_ comes last in the condition because it hands the leaf over to the list. If it
    // fails, control falls through to the delete below.
    if (leaf && !Data::LeafConstructError && AppendEntry_({leaf, effect, nullptr, binaryId})) {
        extraMemorySize_ += leaf->GetMemorySize();
        objectMap_->Add(binaryId, reinterpret_cast<UsIntMap::Value>(leaf));
        // The reference links this resource to the effect resource, whose replacement or end then
        // reaches ReleaseObjectsOf and removes the leaf.
        AddReference(effect);
        Out()->DecreaseIndent();
        Out()->Print(4, "[ExLeafResource::CreateDataLeaf_] binaryid(x%08x), memo(%s)    ... succeed. %d-usec", binaryId,
                     Memo_(item), 0);
        return leaf;
    }
    Common::DeleteObject(leaf);
    Out()->Print(2, "[ExLeafResource] alloc error.");
    Out()->DecreaseIndent();
    SetStatus(kStatusNoLeafMemory);
    return nullptr;
}

// Every resource found is referenced at once: one that goes is then unlinked from this one
// (its cache slot cleared) even before an object was made from it.
void ExLeafResource::Resolve_() {
    ResolveReferences();
    LinkReferences();
}

// Tells whether the leaf gives parameters to the root unit's controls that need them. A control
// needs them when its module has a leafConstruct handler; others are passed over. Without a unit
// there is nothing to bind, while a missing table fails at the first control in need.
bool ExLeafResource::BindsRootUnit_(const Data::BaseLeaf& leaf) {
    const Data::UnitInstance* instance = leaf.GetUnitInstance();
    const Data::UnitData* unit = instance ? instance->GetUnitData() : nullptr;
    if (!unit) return true;
    const Control::LeafControlTable* table = leaf.MergeLeafControls();
    for (std::uint32_t i = 0; i < unit->GetControlCount(); ++i) {
        const Data::ControlData* control = unit->GetControl(i);
        const Control::ControlModule* module = control ? control->Module() : nullptr;
        if (module && module->handlers.leafConstruct && (!table || !table->Find(control->GetControlId()))) return false;
    }
    return true;
}

// Works out kFlagBuilt anew from the leaves present, without making one. Items that repeat a
// binary id share one leaf and pass together; zero items count as built.
bool ExLeafResource::CheckAll_() {
    flags_ &= std::uint16_t(~kFlagBuilt);
    for (std::uint32_t i = 0; i < itemCount_; ++i)
        if (!FindLeaf(GetItemBinaryId(i), false, nullptr)) return false;
    flags_ |= kFlagBuilt;
    return true;
}

// --- builds ---

bool ExLeafResource::Build_(ExResourceManager* manager) {
    // The result says whether the build is finished, not whether it succeeded; the status tells
    // that. With a manager the work may stop between items, with null it runs to the end.
    Out()->Print(4, "[ExLeafResource(x%016llx)(%s)] Build ... start", Address(this), IdText(id_));
    Out()->IncreaseIndent();
    if (!(flags_ & kFlagBinaryValid)) {
        // A refused binary keeps its status: the node reads it as a failed build.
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
    // With 10 items and a stop after item 3, resume_ is 4 and the next call goes on with item 4.
    for (std::uint32_t i = manager ? resume_ : 0; i < itemCount_; ++i) {
        std::uint16_t code = 0;
        // An item that fails sets the status but does not stop the loop, so the remaining items
        // still get their leaves.
        if (!FindLeaf(GetItemBinaryId(i), true, &code)) {
            SetStatus(code);
            PrintStatus(Memo_(ItemAt_(i)));
        }
        // Asked after an item is done, so each call moves on by at least one. After the last item
        // it is not asked, since the build is then complete anyway.
        if (manager && i + 1 < itemCount_ && !manager->ShouldContinue(nullptr)) {
            resume_ = std::uint16_t(i + 1);
            Out()->DecreaseIndent();
            Out()->Print(4, "[ExLeafResource(x%016llx)(%s)] Build ... limit over exit. %d-usec", Address(this),
                         IdText(id_), 0);
            return false;
        }
    }
    resume_ = 0;
    // Sets kFlagBuilt only if each item now has its leaf; after a failure it stays clear and a
    // later Build tries the missing ones.
    CheckAll_();
    Out()->DecreaseIndent();
    Out()->Print(4, "[ExLeafResource(x%016llx)(%s)] Build ... succeed. %d-usec", Address(this), IdText(id_), 0);
    return true;
}

void ExLeafResource::Build() {
    // A queued build is withdrawn first, because the direct one handles the items to the end.
    CancelAsynchronousBuild();
    Build_(nullptr);
}

void ExLeafResource::AsynchronousBuild() {
    if (flags_ & kFlagBuilt) return;
    // A new request starts at the first item, not where an interrupted build stopped.
    resume_ = 0;
    flags2_ &= std::uint16_t(~kFlag2GroupPhase);
    RequestAsynchronousBuild();
}

bool ExLeafResource::AsynchronousUpdate(IVfxObject::IResourceManager* manager) {
    Out()->Print(4, "[%s(x%016llx)(%s)] ashynchronous update.", ClassName_(), Address(this), IdText(id_));
    Out()->IncreaseIndent();
    // False passes on that the time limit stopped the build, so the update has to be called again
    // to continue from resume_.
    const bool done = Build_(static_cast<ExResourceManager*>(manager));
    Out()->DecreaseIndent();
    return done;
}

// Builds only the items whose effect id at +44 equals id. A null id is treated like a refused
// binary and sets the version status.
void ExLeafResource::BuildFor(const std::uint8_t* id) {
    Out()->Print(4, "[ExLeafResource(x%016llx)(%s)] only veff(%s) Build ... start", Address(this), IdText(id_),
                 id ? IdText(id) : "");
    Out()->IncreaseIndent();
    ClearStatus();
    if (flags_ & kFlagBuilt) {
        Out()->Print(4, "have no use Build");
        Out()->DecreaseIndent();
        return;
    }
    if (!(flags_ & kFlagBinaryValid) || !id) {
        SetStatus(kStatusVersion);
        Out()->DecreaseIndent();
        return;
    }
    Resolve_();
    for (std::uint32_t i = 0; i < itemCount_; ++i) {
        if (std::memcmp(binary_.image.At(ItemAt_(i) + 44, 16), id, 16) != 0) continue;
        std::uint16_t code = 0;
        if (!FindLeaf(GetItemBinaryId(i), true, &code)) {
            SetStatus(code);
            PrintStatus();
        }
    }
    // Other items may still lack a leaf, in which case kFlagBuilt stays clear and a full Build
    // makes the rest.
    CheckAll_();
    Out()->DecreaseIndent();
    Out()->Print(4, "[ExLeafResource(x%016llx)(%s)] Build ... succeed. %d-usec", Address(this), IdText(id_), 0);
}

void ExLeafResource::Rebuild() {
    Out()->Print(4, "[%s(x%016llx)(%s)] Rebuild ... start.", ClassName_(), Address(this), IdText(id_));
    Out()->IncreaseIndent();
    // Also clears kFlagBuilt and kFlag2Pools; with them set, SetupPools_ and Build would return
    // early and make nothing.
    ReleaseObjects_();
    if (record_ && !SetupPools_()) {
        SetStatus(instance_ ? ExLeafinsResource::kStatusNoPoolMemory : kStatusNoPoolMemory);
        PrintStatus();
    }
    Build();
    Out()->DecreaseIndent();
    Out()->Print(4, "[%s(x%016llx)(%s)] Rebuild ... succeed. %d-usec", ClassName_(), Address(this), IdText(id_), 0);
}

// --- queries ---

std::uint32_t ExLeafResource::GetActorIdCount(std::uint32_t binaryId) {
    // Looks up without creating, so an item that is not built yet reports 0.
    const Data::Leaf* leaf = FindLeaf(binaryId, false, nullptr);
    return leaf ? leaf->GetActorIdCount() : 0;
}

std::uint32_t ExLeafResource::GetActorIdInfo(std::uint32_t binaryId, std::uint32_t index, const char** outName) {
    const Data::Leaf* leaf = FindLeaf(binaryId, false, nullptr);
    // Cleared before the lookup result is tested, so the caller has a defined name pointer even
    // when the leaf is missing.
    if (outName) *outName = nullptr;
    if (!leaf) return 0;
    // An unknown leaf gives 0, but an index past the leaf's count stops the program: callers must
    // stay below GetActorIdCount.
    if (index >= leaf->GetActorIdCount()) Common::Io::StopProgram("ExLeafResource::GetActorIdInfo index error");
    const Data::IdInfo* info = leaf->GetActorIdInfo(index);
    if (outName) *outName = info->name;
    return info->length;
}

bool ExLeafResource::SetLeafValid(std::uint32_t binaryId, bool valid) {
    // An id whose kind bits are not those of a leaf is turned away before the lookup.
    if ((binaryId & kKindMask) != kKindLeaf) return false;
    Data::Leaf* leaf = FindLeaf(binaryId, false, nullptr);
    if (!leaf) return false;
    if (valid)
        leaf->Validate();
    else
        leaf->Invalidate();
    return true;
}

BaseUpdatableEffect* ExLeafResource::CreateEffect(std::uint32_t binaryId, std::uint32_t callerWord, Kax::Leaf* resolver) {
    Out()->Print(4, "[ExLeafResource(x%016llx)(%s)] CreateEffect(id=x%08x)", Address(this), IdText(id_), binaryId);
    Out()->IncreaseIndent();
    std::uint16_t code = 0;
    // Effects are made only from leaves already built; a missing one is reported and not created
    // here.
    const Data::Leaf* leaf = FindLeaf(binaryId, false, &code);
    // The old status is dropped first, so that what remains describes this call alone.
    ClearStatus();
    if (code) SetStatus(code);
    if (!leaf) {
        Out()->DecreaseIndent();
        PrintStatus();
        return nullptr;
    }
    BaseUpdatableEffect* effect = leaf->CreateEffect(callerWord, resolver);
    Out()->DecreaseIndent();
    if (effect) {
        ClearStatus();
        return effect;
    }
    // Reached when the leaf exists but made no effect, which keeps this case apart from the lookup
    // codes.
    SetStatus(kStatusCreateEffect);
    PrintStatus();
    return nullptr;
}

std::uint32_t ExLeafResource::GetStatusLevel(std::uint16_t code) const {
    // The range test also guards the table index; codes outside 1 to 12 belong to the base.
    if (code >= 1 && code <= kCodes) return kLevel[code];
    return ExBaseResource::GetStatusLevel(code);
}

int ExLeafResource::FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const {
    if (code < 1 || code > kCodes) return ExBaseResource::FormatStatus(code, buffer, size);
    char id[17] = {};
    // Copies 16 id bytes into a zeroed buffer of 17, which leaves the last byte as the terminator.
    std::memcpy(id, id_, 16);
    return std::snprintf(buffer, size, "[ExLeafResource(%s)] %s\n", id, kText[code]);
}

// extraMemorySize_ is a running sum of maps and leaves, kept up as they are made and destroyed;
// the object itself is added here.
std::uint32_t ExLeafResource::GetMemorySize() const { return extraMemorySize_ + std::uint32_t(sizeof(ExLeafResource)); }

// --- dependencies, replacement, moves ---

void ExLeafResource::ReleaseObjectsOf(IResource* resource, bool removeReference) {
    if ((flags2_ & kFlag2Pools) && !(flags_ & kFlagNoItems) && resource) {
        const ExBaseResource* source = FromResource(resource);
        // Goes backwards because DestroyLeaf_ moves later entries down: removing entry 3 of 5 puts
        // entry 4 in its place, and that one was already visited.
        for (std::uint32_t i = listCount_; i-- > 0;)
            if (list_[i].source == source) DestroyLeaf_(i);
        // Items whose effect had no data are looked at again.
        if (objectMap_) objectMap_->RemoveValue(0);
    }
    // The reference is dropped after the leaves made from the resource are gone.
    if (removeReference) RemoveReference(resource);
    // The loss of leaves may have left items without one, so the built flag is worked out again.
    CheckAll_();
}

// The resource is going away, so the reference goes with its leaves.
void ExLeafResource::UnlinkReference(IResource* resource) { ReleaseObjectsOf(resource, true); }

// The resource stays and only its data changed, so the reference is kept and the next build can
// make leaves from the new data.
void ExLeafResource::OnReferenceReplaced(IResource* resource) { ReleaseObjectsOf(resource, false); }

// The leaves were constructed over the binary's image, so they go before the base lets go of it.
// The offsets are cleared last, since they mean nothing without the image.
void ExLeafResource::ReleaseResourceData() {
    ReleaseObjects_();
    FreeMap_(itemMap_);
    ExBaseResource::ReleaseResourceData();
    extraMemorySize_ = 0;
    mapBytes_ = 0;
    record_ = 0;
    itemTable_ = itemCount_ = groupTable_ = groupCount_ = 0;
}

// Reads the attached binary and makes its leaves at once, unlike construction, which leaves them
// to a build. Items that fail are skipped, and CheckAll_ then keeps kFlagBuilt clear.
void ExLeafResource::Reload_() {
    record_ = ReadBinary_();
    if (record_ && SetupPools_()) {
        Resolve_();
        for (std::uint32_t i = 0; i < itemCount_; ++i) FindLeaf(GetItemBinaryId(i), true, nullptr);
    }
    CheckAll_();
}

// The referrers stood on the old leaves: they build again over the new ones.
void ExLeafResource::Replaced_() {
    // Rebuild is virtual, so a referrer releases and builds in its own way. The slot is tested
    // because ReferrerAt may give null.
    for (std::uint32_t n = 0, count = ReferrerCount(); n < count; ++n)
        if (ExBaseResource* referrer = ReferrerAt(n)) referrer->Rebuild();
}

// The order matters: old objects go while the old image is still attached, the base swaps the
// binary, Reload_ makes the new leaves, and only then do the referrers rebuild on them.
void ExLeafResource::ReplaceHandle(ILinkHandle* handle) {
    if (instance_)
        Out()->Print(4, "[ExLeafinsResource(x%016llx)(%s)] replace.", Address(this), IdText(id_));
    else
        Out()->Print(4, "[ExLeafResource(%s)] replace.", IdText(id_));
    // The objects and maps go; the finder stays for the new binary's references.
    ReleaseObjects_();
    FreeMap_(itemMap_);
    // Starts the sum again from zero, as ReadBinary_, SetupPools_ and CreateDataLeaf_ add their
    // sizes for the new binary.
    extraMemorySize_ = 0;
    ClearStatus();
    ExBaseResource::ReplaceHandle(handle);
    Reload_();
    Replaced_();
}

// Takes the same steps as ReplaceHandle, with the new binary given by its address; a change to the
// order in one belongs in the other too.
void ExLeafResource::ReplaceData(const void* binary) {
    if (instance_)
        Out()->Print(4, "[ExLeafinsResource(x%016llx)(%s)] replace.", Address(this), IdText(id_));
    else
        Out()->Print(4, "[ExLeafResource(%s)] replace.", IdText(id_));
    ReleaseObjects_();
    FreeMap_(itemMap_);
    extraMemorySize_ = 0;
    ClearStatus();
    ExBaseResource::ReplaceData(binary);
    Reload_();
    Replaced_();
}

// displacement is new address minus old. record_, itemTable_ and the values in itemMap_ are
// offsets and stay right, but leaves hold addresses into the image and must be shifted by the same
// amount.
void ExLeafResource::OnLinkHandleMoved(ILinkHandle* handle, std::int32_t displacement) {
    const auto* now = static_cast<const std::uint8_t*>(handle->GetAddress());
    Out()->Print(4, "[%s(x%016llx)(%s)] gc. src(x%016llx), dst(x%016llx)", ClassName_(), Address(this), IdText(id_),
                 Address(now - displacement), Address(now));
    // Items are kept as image offsets: only the view and the objects' names follow.
    binary_.image = ChunkView(now + binary_.imageOffset, binary_.image.Length());
    for (std::uint32_t i = 0; i < listCount_; ++i) list_[i].object->Relocate(displacement);
}

ExLeafResource::~ExLeafResource() {
    FreeMap_(itemMap_);
    // With this flag set only the item map is freed here; the steps below, with their log lines,
    // are skipped.
    if (flags2_ & kFlag2Quiet) return;
    Out()->Print(4, "[ExLeafResource(x%016llx)(%s)] destruct ... start.", Address(this), IdText(id_));
    Out()->IncreaseIndent();
    // Leaf instances built on these leaves have to let go while the leaves still exist, so the
    // referrers are unlinked before the release.
    UnlinkReferrers();
    // The qualified name states which version runs: inside a destructor an override of a derived
    // class is no longer reachable.
    ExLeafResource::ReleaseResourceData();
    Out()->DecreaseIndent();
    Out()->Print(4, "[ExLeafResource(x%016llx)(%s)] destruct ... end. %d-usec", Address(this), IdText(id_), 0);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
