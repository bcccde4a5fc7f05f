/*
 * Turns draw-environment records of a layout chunk into runtime objects holding lights, flags and
 * wind, and keeps those objects in a map keyed by record address. The container creates an object
 * per record; once the layout is initialized it calls each one, which fills a DrawEnvRuntime,
 * collects its light nodes and hands its wind to the placed wind objects. Each object has two
 * slots, Front and Back, and swaps them when it takes on a different record. The record accessors
 * treat offset 0 as nothing, so a broken link anywhere in a chain ends in 0 or null. The container
 * also watches the layout memory's release count, because its objects live there and can vanish
 * before it does.
 */
#include <Kiva/Engine/Lay/Default/External/Dw/DrawEnv/LayoutDrawEnvContainer.h>

#include <Kiva/Engine/Dw/Renderer/DrawEnvRuntime.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutUnitInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LightInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/WindBaseObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using Calyra::LayTag;

// Owns the vector but not the lights in it. The runtime points straight at this vector, so a set
// must not be deleted while a runtime still refers to it.
struct LightSet : R::DwRendererMemoryObject {
    std::vector<R::LightNode*> lights;
};

namespace {

constexpr const char* kMemberMessage =
    "[Error][Lay][DrawEnv] LightSetのメンバーLightInstObjかLightBaseObjが正しく設定されていないので無視\n";

// Runtimes and light sets are allocated under this tag, apart from the draw-environment objects,
// which come from layout memory.
const Memory::AllocTag kRendererTag = Memory::MakeTag("Kiva.Lay.Extrn.Dw");

// Record fields.
constexpr std::uint32_t kName = 0x0C;
constexpr std::uint32_t kWindEntries = 0x1C;
constexpr std::uint32_t kWindEntryCount = 0x20;
// Covers the last field HandOverWind reads: the third strength float at 0x48 ends at 0x4C.
constexpr std::uint32_t kWindEntrySize = 0x4C;
constexpr std::uint32_t kLightList = 0x28;
constexpr std::uint32_t kPairTable = 0x2C;
constexpr std::uint32_t kFlags = 0x30;
constexpr std::uint32_t kFloatValue = 0x38;
constexpr std::uint32_t kWordValue = 0x3C;
// List nodes (the record itself for its groups): element pointers, count, a value.
constexpr std::uint32_t kElements = 0x14;
constexpr std::uint32_t kCount = 0x18;
// The same offset as kWindEntryCount, but on another kind of node: here it is read from sub-groups
// and the light list, there from the record itself.
constexpr std::uint32_t kListValue = 0x20;
// Applied to the pair table's node, not to the record, where 0x1C is the wind table.
constexpr std::uint32_t kPairs = 0x1C;
// Four 4-byte words at 0, 4, 8 and 12, and the type byte at 16.
constexpr std::uint32_t kItemSize = 17;

// Node 0 means a missing node and answers 0, which lets callers nest lookups without testing each
// step.
std::uint32_t Word(const CL::ChunkView& chunk, std::uint32_t node, std::uint32_t field) {
    std::uint32_t value = 0;
    if (node) chunk.U32(node + field, &value);
    return value;
}

// A list's count when its element pointers all lie inside the chunk; a damaged list is empty.
std::int32_t Count(const CL::ChunkView& chunk, std::uint32_t node) {
    // The count is read as signed, so a stored value of 0x80000000 or more turns negative and is
    // treated as empty. For a count of 3, all 12 bytes of pointers must lie inside the chunk.
    const auto n = std::int32_t(Word(chunk, node, kCount));
    if (n <= 0 || !chunk.Array(chunk.Pointer(node + kElements), std::uint32_t(n), 4)) return 0;
    return n;
}

// Element i of a list node: an offset inside the chunk, 0 outside the list or the chunk.
std::uint32_t Element(const CL::ChunkView& chunk, std::uint32_t node, std::int32_t i) {
    // Count is checked again on each call, so the pointer slot read below is known to lie inside
    // the chunk. Element 2 is read at the table's start + 8.
    if (!node || i < 0 || i >= Count(chunk, node)) return 0;
    return chunk.Pointer(chunk.Pointer(node + kElements) + 4 * std::uint32_t(i));
}

// An item or light-list member whose 17 bytes lie inside the chunk; 0 otherwise.
std::uint32_t Item(const CL::ChunkView& chunk, std::uint32_t item) {
    return item && chunk.At(item, kItemSize) ? item : 0;
}

// Answers 0 for a missing item as well as for a real type 0, so a caller that must tell them apart
// has to test the item or one of its words first.
std::uint8_t ItemType(const CL::ChunkView& chunk, std::uint32_t item) {
    std::uint8_t type = 0;
    if (Item(chunk, item)) chunk.U8(item + 16, &type);
    return type;
}

std::uint32_t ItemWord(const CL::ChunkView& chunk, std::uint32_t item, std::uint32_t field) {
    return Item(chunk, item) ? Word(chunk, item, field) : 0;
}

}  // namespace

// ---- object ----

LayoutDrawEnvObject::LayoutDrawEnvObject(LayoutDrawEnvContainer* container, const CL::LayoutRecordRef& data)
    : Data(data), Container(container) {}

// The light lists go first because ClearLightLists still writes to the runtime. Either slot may be
// without a runtime, and deleting null does nothing.
LayoutDrawEnvObject::~LayoutDrawEnvObject() {
    for (Slot* slot : {&Front, &Back}) {
        ClearLightLists(*slot);
        delete slot->Runtime;
        slot->Runtime = nullptr;
    }
}

// The last release deletes the object, so the caller must not touch it afterwards.
void LayoutDrawEnvObject::Release() {
    if (--RefCount == 0) delete this;
}

// The record doubles as the top list node: groups hang from it, sub-groups from a group, and items
// from a sub-group.
std::int32_t LayoutDrawEnvObject::GetGroupCount() {
    return Data.IsNull() ? 0 : Count(Data.chunk, Data.offset);
}
std::int32_t LayoutDrawEnvObject::GetSubGroupCount(std::int32_t i) {
    return Data.IsNull() ? 0 : Count(Data.chunk, Element(Data.chunk, Data.offset, i));
}
std::uint32_t LayoutDrawEnvObject::GetSubGroupValue(std::int32_t i, std::int32_t j) {
    if (Data.IsNull()) return 0;
    return Word(Data.chunk, Element(Data.chunk, Element(Data.chunk, Data.offset, i), j), kListValue);
}
std::int32_t LayoutDrawEnvObject::GetItemCount(std::int32_t i, std::int32_t j) {
    if (Data.IsNull()) return 0;
    return Count(Data.chunk, Element(Data.chunk, Element(Data.chunk, Data.offset, i), j));
}

namespace {
// Follows three lists from the record. For (1, 0, 2) that is group 1, its sub-group 0, then item
// 2; an index out of range at any level gives 0, which carries through to the end.
std::uint32_t ItemAt(const CL::LayoutRecordRef& data, std::int32_t i, std::int32_t j, std::int32_t k) {
    if (data.IsNull()) return 0;
    const CL::ChunkView& c = data.chunk;
    return Element(c, Element(c, Element(c, data.offset, i), j), k);
}
// The light list is a node of its own, reached through a pointer in the record, and uses the same
// element layout as the groups.
std::uint32_t Member(const CL::LayoutRecordRef& data, std::int32_t i) {
    if (data.IsNull()) return 0;
    return Element(data.chunk, data.chunk.Pointer(data.offset + kLightList), i);
}
}  // namespace

// Needs no null test of its own: without a record ItemAt gives 0, and ItemType answers 0 for that.
std::uint8_t LayoutDrawEnvObject::GetItemType(std::int32_t i, std::int32_t j, std::int32_t k) {
    return ItemType(Data.chunk, ItemAt(Data, i, j, k));
}
std::uint32_t LayoutDrawEnvObject::GetItemWord0(std::int32_t i, std::int32_t j, std::int32_t k) {
    return ItemWord(Data.chunk, ItemAt(Data, i, j, k), 0);
}
std::uint32_t LayoutDrawEnvObject::GetItemWord12(std::int32_t i, std::int32_t j, std::int32_t k) {
    return ItemWord(Data.chunk, ItemAt(Data, i, j, k), 12);
}
std::uint32_t LayoutDrawEnvObject::GetItemWord4(std::int32_t i, std::int32_t j, std::int32_t k) {
    return ItemWord(Data.chunk, ItemAt(Data, i, j, k), 4);
}
std::int32_t LayoutDrawEnvObject::GetLightMemberCount() {
    return Data.IsNull() ? 0 : Count(Data.chunk, Data.chunk.Pointer(Data.offset + kLightList));
}
std::uint8_t LayoutDrawEnvObject::GetLightMemberType(std::int32_t i) { return ItemType(Data.chunk, Member(Data, i)); }
std::uint32_t LayoutDrawEnvObject::GetLightMemberId(std::int32_t i) { return ItemWord(Data.chunk, Member(Data, i), 0); }
std::uint32_t LayoutDrawEnvObject::GetLightMemberInstanceId(std::int32_t i) {
    return ItemWord(Data.chunk, Member(Data, i), 12);
}
std::uint32_t LayoutDrawEnvObject::GetLightListValue() {
    return Data.IsNull() ? 0 : Word(Data.chunk, Data.chunk.Pointer(Data.offset + kLightList), kListValue);
}
std::uint32_t LayoutDrawEnvObject::GetLightMemberWord4(std::int32_t i) {
    return ItemWord(Data.chunk, Member(Data, i), 4);
}

std::uint32_t LayoutDrawEnvObject::GetPairTable() {
    // Prefers the record last applied and uses the creation record until there is one. The result
    // is an offset in the chosen record's chunk, not an address.
    const CL::LayoutRecordRef& from = InitializedData.IsNull() ? Data : InitializedData;
    return from.IsNull() ? 0 : from.chunk.Pointer(from.offset + kPairTable);
}

namespace {
// Word half of pair i of the record's pair table; 0 without a table or outside the chunk.
std::uint32_t PairWord(const CL::LayoutRecordRef& data, std::int32_t i, std::uint32_t half) {
    if (data.IsNull() || i < 0) return 0;
    const std::uint32_t table = data.chunk.Pointer(data.offset + kPairTable);
    const std::uint32_t pairs = table ? data.chunk.Pointer(table + kPairs) : 0;
    // Checks the table up to and including pair i: for i = 2, three pairs of 8 bytes. The word is
    // then read at pairs + 16, plus 0 for the first half or 4 for the second.
    if (!data.chunk.Array(pairs, std::uint32_t(i) + 1, 8)) return 0;
    return Word(data.chunk, pairs + 8 * std::uint32_t(i), half);
}
}  // namespace

std::uint32_t LayoutDrawEnvObject::GetPairSecond(std::int32_t i) { return PairWord(Data, i, 4); }
std::uint32_t LayoutDrawEnvObject::GetPairFirst(std::int32_t i) { return PairWord(Data, i, 0); }

float LayoutDrawEnvObject::GetFloatValue() {
    float value = 0.0f;
    if (!Data.IsNull()) Data.chunk.F32(Data.offset + kFloatValue, &value);
    return value;
}
std::uint32_t LayoutDrawEnvObject::GetWordValue() { return Data.IsNull() ? 0 : Word(Data.chunk, Data.offset, kWordValue); }

// Points into the chunk without a copy, so it is valid only while the chunk is.
const char* LayoutDrawEnvObject::GetName() {
    return Data.IsNull() ? nullptr : Data.chunk.Text(Data.chunk.Pointer(Data.offset + kName));
}

void LayoutDrawEnvObject::UpdateWind(const std::int32_t* time) {
    // Only the front slot advances. Before the first successful Initialize there is no runtime and
    // the call does nothing.
    if (Front.Runtime) Front.Runtime->UpdateRuntimeWind(time);
}

void LayoutDrawEnvObject::OnLayoutInitialized(CL::ILayoutManager* layout) {
    if (!Initialize(Data, layout))
        EngineLog("[Error] LayのDrawEnvObject初期化(OnLayoutInitialized)に失敗しました\n", 2);
}

void LayoutDrawEnvObject::ClearLightLists(Slot& slot) {
    for (LightSet* set : slot.LightLists) delete set;
    slot.LightLists.clear();
    // The runtime's pointer led into one of the sets just deleted, so it must not survive them.
    if (slot.Runtime) slot.Runtime->lights = nullptr;
}

// Applies a record to the slot that is not in use and makes that slot the front. The former front
// keeps its runtime and light lists in Back until the next call. A null record, or the one already
// applied, counts as success.
bool LayoutDrawEnvObject::Initialize(const CL::LayoutRecordRef& record, CL::ILayoutManager* layout) {
    // Comes before the early return, so even a call that changes nothing frees the light lists of
    // the retired slot.
    ClearLightLists(Back);
    if (record.IsNull() || record.Address() == InitializedData.Address()) return true;
    std::swap(Front, Back);
    // Each slot makes its runtime once and reuses it: a first record creates one, a second record
    // creates the other, and a third gets the first back. An object therefore has at most two.
    if (!Front.Runtime) {
        Front.Runtime = new (kRendererTag) R::DrawEnvRuntime();
        if (!Front.Runtime) return false;
    }
    const CL::ChunkView& chunk = record.chunk;
    const std::uint32_t name = chunk.Pointer(record.offset + kName);
    // The id is the address of the name inside the chunk, not a hash of its text, so equal names
    // stored at different places give different ids.
    Front.Runtime->id = name ? reinterpret_cast<std::uintptr_t>(chunk.Base() + name) : 0;
    // Only bit 0 is taken over: a flags word of 3 becomes 1, and 2 becomes 0.
    Front.Runtime->flags = std::uint8_t(Word(chunk, record.offset, kFlags) & 1);
    Front.Runtime->lights = nullptr;
    // Null only when the set cannot be allocated. A record without lights still gets a set, so the
    // runtime then points to an empty vector instead of null.
    if (LightSet* set = BuildLightList(record, layout)) {
        Front.LightLists.push_back(set);
        Front.Runtime->lights = &set->lights;
    }
    // Has to follow the runtime's setup, because applying wind does nothing to an object without a
    // runtime.
    HandOverWind(record, layout);
    // Set only at the end, so a failed runtime allocation does not mark the record as applied and
    // a later call tries again.
    InitializedData = record;
    return true;
}

// Walks the record's table of wind entries and gives each referenced wind object this object and a
// wind vector. Entries with no usable target are skipped without a report.
void LayoutDrawEnvObject::HandOverWind(const CL::LayoutRecordRef& record, CL::ILayoutManager* layout) {
    if (!layout) return;
    const CL::ChunkView& chunk = record.chunk;
    const std::uint32_t entries = chunk.Pointer(record.offset + kWindEntries);
    const std::uint32_t count = Word(chunk, record.offset, kWindEntryCount);
    // A table that does not lie inside the chunk hands nothing over.
    if (!chunk.Array(entries, count, 4)) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = chunk.Pointer(entries + 4 * i);
        // The whole entry is checked at once, so the fixed-offset reads below stay inside the
        // chunk.
        if (!entry || !chunk.At(entry, kWindEntrySize)) continue;
        const std::uint32_t wind = Word(chunk, entry, 0x2C);
        if (!wind) continue;
        // The word at 0x2C is the offset of the wind object's own record in the same chunk; the
        // layout finds the object by that record.
        CL::ILayoutBaseObject* base = layout->FindBaseObjectByRecord(CL::LayoutRecordRef{chunk, wind});
        // The type number is compared first, so the dynamic cast is tried only on objects that
        // report themselves as wind.
        auto* windObject =
            base && base->GetType() == CL::kWindBaseType ? dynamic_cast<CL::IWindBaseObject*>(base) : nullptr;
        if (!windObject) continue;
        float angle[3] = {}, strength[3] = {};
        for (std::uint32_t k = 0; k < 3; ++k) {
            chunk.F32(entry + 0x30 + 4 * k, &angle[k]);
            chunk.F32(entry + 0x40 + 4 * k, &strength[k]);
        }
        Math::Matrix44 rotation;
        rotation.makeRotationEuler(angle[0], angle[1], angle[2]);
        // Row 2 of the rotation is the turned z axis, and each strength scales one component of
        // it. With all angles 0 the row is (0, 0, 1), so strengths (2, 3, 4) give the wind (0, 0,
        // 4, 0).
        const Math::Vector& d = rotation[2];
        CL::DrawEnvWindRecord hand;
        hand.object = this;
        hand.wind = Math::Vector(d.x * strength[0], d.y * strength[1], d.z * strength[2], 0.0f);
        // hand.object is never null here, so false means the wind object has no manipulator.
        if (!windObject->ApplyDrawEnvWind(hand))
            EngineLog("[Error][Lay:Wind] 風パラメータのセットアップに失敗\n", 2);
    }
}

// Resolves each member of the light list to a light node. A member that cannot be resolved is
// logged and skipped, so the set can be shorter than the list, and positions in it need not match
// member indices.
LightSet* LayoutDrawEnvObject::BuildLightList(const CL::LayoutRecordRef& record, CL::ILayoutManager* layout) {
    auto* set = new (kRendererTag) LightSet();
    if (!set) return nullptr;
    const CL::ChunkView& chunk = record.chunk;
    const std::uint32_t list = chunk.Pointer(record.offset + kLightList);
    const std::int32_t n = Count(chunk, list);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t member = Item(chunk, Element(chunk, list, i));
        // The id is a chunk offset, while the layout looks instances up by address, so it is
        // turned into a record address below. A damaged member gives id 0 and ends up in the
        // not-found report.
        const std::uint32_t id = ItemWord(chunk, member, 0);
        CL::ILayoutInstanceObject* instance =
            id && layout ? layout->FindInstanceObjectByKey(CL::LayoutRecordRef{chunk, id}.Address()) : nullptr;
        if (!instance) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "[Error][Lay] バイナリ(0x%016" PRIxPTR "に対応するLightのInstanceObjectが見つかりませんでした\n",
                          std::uintptr_t(id));
            EngineLog(line, 2);
            continue;
        }
        const std::uint8_t type = ItemType(chunk, member);
        // Type 0 uses the instance found above directly. Type 1 uses it only as the way into its
        // unit: word 8 picks a unit under the unit root, and word 12 picks the member inside that
        // one.
        if (type == 1) {
            CL::ILayoutUnitInfo* unit = instance->GetUnitRoot();
            CL::ILayoutUnitInfo* node = unit ? unit->FindUnitById(std::int32_t(ItemWord(chunk, member, 8))) : nullptr;
            instance = node ? node->FindMemberByKey(ItemWord(chunk, member, 12), 1) : nullptr;
            if (!instance) {
                EngineLog(kMemberMessage, 2);
                continue;
            }
        } else if (type != 0) {
            EngineLog("[Error][Lay] 未知のLightSetMemberTypeに遭遇しました！\n", 2);
            EngineLog(kMemberMessage, 2);
            continue;
        }
        // The property is asked for only when the instance has a base object; otherwise the member
        // is treated as invalid.
        CL::ILayoutInstanceObjectProperty* property = instance->GetBaseObject() ? instance->GetProperty() : nullptr;
        // Only lights carry a node; any other property is skipped like an invalid member.
        R::LightNode* light = property && property->GetType() == CL::kLightBaseType
                                  ? static_cast<CL::ILightInstanceObjectProperty*>(property)->GetLightNode()
                                  : nullptr;
        if (!light) {
            EngineLog(kMemberMessage, 2);
            continue;
        }
        light->inLightSet = 1;
        // Stores the bare pointer and takes no reference, so the light must stay alive while this
        // set is in use.
        set->lights.push_back(light);
    }
    return set;
}

// ---- container ----

namespace {

// Walks the container's live map by slot number, without a snapshot. It must not outlive the
// container, and after objects are added or removed its slot may no longer fit; Rewind starts
// afresh.
class Iterator : public Calyra::LayoutMemoryObject, public CD::ILayoutDrawEnvObjectIterator {
public:
    explicit Iterator(Calyra::Common::TPointerMap<CD::ILayoutDrawEnvObject>* map) : map_(map), slot_(map->First()) {}
    void Rewind() override { slot_ = map_->First(); }
    // Either output may be null when the caller does not need it. At the end both are left
    // untouched and the answer is false.
    bool Current(TLayAddress_* key, CD::ILayoutDrawEnvObject** value) override {
        if (IsEnd()) return false;
        if (key) *key = map_->KeyAt(slot_);
        if (value) *value = map_->ValueAt(slot_);
        return true;
    }
    void Next() override {
        if (!IsEnd()) slot_ = map_->Next(slot_);
    }
    bool IsEnd() override { return slot_ >= map_->End(); }
    void Release() override { delete this; }

private:
    Calyra::Common::TPointerMap<CD::ILayoutDrawEnvObject>* map_;
    std::size_t slot_;
};

}  // namespace

LayoutDrawEnvContainer::LayoutDrawEnvContainer() : releaseCount_(Calyra::LayMemorySpace::GetReleaseCount()) {}

// The objects go first, since DestroyAll still needs the map to find them.
LayoutDrawEnvContainer::~LayoutDrawEnvContainer() {
    DestroyAll();
    Objects.Release();
}

// A map without capacity has nothing to lose, so a changed count matters only once storage was
// taken. The count is compared with the one noted at the last successful insertion.
bool LayoutDrawEnvContainer::LostMemory() const {
    return Objects.GetCapacity() != 0 && Calyra::LayMemorySpace::GetReleaseCount() != releaseCount_;
}

CD::ILayoutDrawEnvObject* LayoutDrawEnvContainer::CreateDrawEnvObject(const CL::LayoutRecordRef& record) {
    if (record.IsNull()) return nullptr;
    auto* object = new (LayTag("Kiva.Lay.Layout.DrawEnv")) LayoutDrawEnvObject(this, record);
    if (!object) return nullptr;
    // The map does not hold the object if the insertion fails, so it is released here instead of
    // being left without an owner.
    if (!Objects.Insert(record.Address(), object)) {
        object->Release();
        return nullptr;
    }
    // The object and its map entry exist as of this release count; a different count later tells
    // LostMemory that they are gone.
    releaseCount_ = Calyra::LayMemorySpace::GetReleaseCount();
    return object;
}

bool LayoutDrawEnvContainer::DestroyDrawEnvObject(CD::ILayoutDrawEnvObject* object) {
    // Looks the object up under its own key and compares pointers, so an object that is not in
    // this container is refused and keeps its reference.
    if (!object || Objects.FindValue(object->GetData()) != object) return false;
    // Erased before the release, because the key comes from the object and the release may delete
    // it. Someone else's reference can keep the object alive outside the map.
    Objects.Erase(object->GetData());
    object->Release();
    return true;
}

void LayoutDrawEnvContainer::DestroyAll() {
    if (LostMemory()) {
        EngineLog("[Lay:DrawEnv] the layout memory was released before the draw environment container; its objects "
                  "went with it\n",
                  2);
        // The stored pointers lead into memory already given back, so the objects are neither
        // released nor read.
        Objects.Forget();
        return;
    }
    // The pointers are copied out and the map is emptied before the first release, so no object is
    // destroyed while the map still lists it.
    std::vector<CD::ILayoutDrawEnvObject*> held;
    for (std::size_t s = Objects.First(); s < Objects.End(); s = Objects.Next(s)) held.push_back(Objects.ValueAt(s));
    Objects.Clear();
    for (CD::ILayoutDrawEnvObject* object : held) object->Release();
}

CD::ILayoutDrawEnvObject* LayoutDrawEnvContainer::FindByAddress(TLayAddress_ address) {
    return address ? Objects.FindValue(address) : nullptr;
}

// A linear search comparing text; with equal names, the first in map order wins. Objects without a
// name never match.
CD::ILayoutDrawEnvObject* LayoutDrawEnvContainer::FindByName(const char* name) {
    if (!name) return nullptr;
    for (std::size_t s = Objects.First(); s < Objects.End(); s = Objects.Next(s)) {
        CD::ILayoutDrawEnvObject* object = Objects.ValueAt(s);
        const char* own = object->GetName();
        if (own && std::strcmp(own, name) == 0) return object;
    }
    return nullptr;
}

// The caller ends the iterator with its Release. The result is null when layout memory has no
// room.
CD::ILayoutDrawEnvObjectIterator* LayoutDrawEnvContainer::CreateIterator() {
    return new (LayTag("Kiva.Lay.Common.Iter")) Iterator(&Objects);
}

void LayoutDrawEnvContainer::ForEachUpdateWind(const std::int32_t* time) {
    for (std::size_t s = Objects.First(); s < Objects.End(); s = Objects.Next(s)) Objects.ValueAt(s)->UpdateWind(time);
}

// Call this once the layout can find its base objects and instances, because Initialize looks them
// up at that moment. A light or wind object missing then is skipped, and a second call with the
// same record returns early without looking again.
void LayoutDrawEnvContainer::ForEachLayoutInitialized(CL::ILayoutManager* layout) {
    for (std::size_t s = Objects.First(); s < Objects.End(); s = Objects.Next(s))
        Objects.ValueAt(s)->OnLayoutInitialized(layout);
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv
