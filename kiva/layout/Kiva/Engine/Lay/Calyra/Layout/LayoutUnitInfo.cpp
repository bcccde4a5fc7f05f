/*
 * Expands the unit records of a layout chunk into a tree of live units and then carries transform,
 * activity, type-spec and context calls down that tree. Initialize picks the parent matrix and
 * hands over to Setup, which stores the unit's transform, places its members through PlaceMember
 * and then recurses into the child records. Member keys from the whole tree go to the unit root of
 * the root instance, and a LayoutUnitInfo there drops them unless CreateInstanceTable ran first. A
 * unit keeps its parent's matrix, not its own world matrix, so every transform setter recomputes
 * the world and pushes it to members and children.
 */
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutUnitInfo.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

constexpr float kDegreesPerRadian = 57.2957763671875f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr double kTwoPi = 6.283185307179586;
// Base objects of this type get no OnInstanceSetup call when PlaceMember places them.
constexpr std::int32_t kUnitTreeType = 18;

// Reads three floats and leaves w at 1. The fourth word of a record's vector slots can hold other
// data: the member key sits at 44, right behind the scale at 32.
Math::Vector ReadVector(const ChunkView& chunk, std::uint32_t at) {
    Math::Vector v(0, 0, 0, 1);
    chunk.F32(at, &v.x);
    chunk.F32(at + 4, &v.y);
    chunk.F32(at + 8, &v.z);
    return v;
}

// The array at a pointer field with its s32 count beside it; 0 entries when it does not fit.
std::uint32_t RecordArray(const ChunkView& chunk, std::uint32_t field, std::uint32_t elementSize,
                          std::uint32_t* count) {
    std::uint32_t n = 0;
    const std::uint32_t at = chunk.Pointer(field);
    // The count is tested as signed, so 0xFFFFFFFF reads as -1 and gives an empty array.
    if (!chunk.U32(field + 4, &n) || std::int32_t(n) <= 0 || !chunk.Array(at, n, elementSize)) n = 0;
    *count = n;
    return n ? at : 0;
}

// The format must hold exactly one unsigned conversion; text beyond 159 characters is cut.
void Report(const char* format, std::uint32_t value) {
    char line[160];
    std::snprintf(line, sizeof line, format, unsigned(value));
    EngineLog(line, 2);
}

}  // namespace

bool NameListContains(const ChunkView& chunk, std::uint32_t record, const char* text) {
    if (!text) return false;
    std::uint32_t node = GetRecordClassNode(chunk, record);
    // The link limit ends the walk when damaged data makes a base chain loop.
    for (int i = 0; node && i < kLayoutClassChainLimit; ++i) {
        LayoutClassNode c;
        if (!ReadClassNode(chunk, node, &c)) return false;
        // A node without text is passed over and its base still examined, while an unreadable node
        // ends the search.
        if (c.path && std::strcmp(c.path, text) == 0) return true;
        node = c.base;
    }
    return false;
}

std::uint32_t NameListFirstCrc(const ChunkView& chunk, std::uint32_t record) {
    LayoutClassNode c;
    const std::uint32_t node = GetRecordClassNode(chunk, record);
    // ReadClassNode has to succeed before c.path is looked at, which the order of the tests
    // ensures.
    return node && ReadClassNode(chunk, node, &c) && c.path ? NameCrc32(c.path) : 0;
}

// parentMatrix_ has no initializer of its own; without the identity, a setter called before Setup
// would push undefined values to members and children.
LayoutUnitInfo::LayoutUnitInfo() {
    Math::Matrix44 identity;
    identity.setIdentity();
    StoreParent(identity);
}

// Does not notify this unit's listeners: RemoveChildUnit and DestroyChildUnits of the owning unit
// do that just before destroying it.
LayoutUnitInfo::~LayoutUnitInfo() {
    RemoveAllMembers();
    DestroyChildUnits();
    DestroyInstanceTable();
    childUnits_.Reset();
    members_.Reset();
    listeners_.Reset();
}

// Drops the fourth column, which GetParentMatrix puts back as 0, 0, 0, 1.
void LayoutUnitInfo::StoreParent(const Math::Matrix44& parent) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) parentMatrix_[r][c] = parent[r][c];
}

bool LayoutUnitInfo::Initialize(const LayoutRecordRef& definition, ILayoutInstanceObject* root,
                                ILayoutManager* layout, std::uintptr_t word) {
    if (definition.IsNull()) return false;
    rootInstance_ = root;
    Math::Matrix44 parent;
    if (root) root->GetLocalMatrix(&parent);
    else parent.setIdentity();
    // Depth 0 means the null path is never read. The result is true even when the root record does
    // not fit the chunk; the unit then has no record and GetUnitId gives -1.
    Setup(definition.chunk, definition.offset + kUnitTreeRootRecord, root, layout, word, parent, nullptr, 0);
    return true;
}

void LayoutUnitInfo::Setup(const ChunkView& chunk, std::uint32_t record, ILayoutInstanceObject* root,
                           ILayoutManager* layout, std::uintptr_t word, const Math::Matrix44& parent,
                           const std::uint32_t* path, int depth) {
    // Child units receive their root instance here; for the root unit Initialize has already set
    // it.
    if (!rootInstance_) rootInstance_ = root;
    chunk_ = chunk;
    unitRecord_ = chunk.At(record, kUnitRecordSize) ? record : 0;
    // Must come before the setters below, since each of them reads the stored parent back to
    // compute the world matrix.
    StoreParent(parent);
    if (!unitRecord_) return;
    SetLocalTranslation(ReadVector(chunk, record));
    SetLocalRotation(ReadVector(chunk, record + 16));
    SetLocalScale(ReadVector(chunk, record + 32));
    Math::Matrix44 local, world;
    GetLocalMatrix(&local);
    parent.multiply(world, local);

    std::uint32_t memberCount = 0;
    const std::uint32_t members = RecordArray(chunk, record + 56, kUnitMemberRecordSize, &memberCount);
    // Members are placed before child units, and the key table keeps the first instance of a key,
    // so an ancestor's member wins over a descendant's with the same key.
    for (std::uint32_t i = 0; i < memberCount; ++i)
        PlaceMember(chunk, members + i * kUnitMemberRecordSize, root, layout, word, world);

    std::uint32_t childCount = 0;
    const std::uint32_t children = RecordArray(chunk, record + 48, kUnitRecordSize, &childCount);
    if (!childCount) return;
    // Data that leads back to a unit on its own path would expand for ever.
    std::uint32_t here[kUnitDepthLimit + 1];
    for (int i = 0; i < depth; ++i) here[i] = path[i];
    here[depth] = record;
    // The root has depth 0, so a path holds at most 64 units: one at depth 63 keeps its members
    // but gets no children.
    if (depth + 1 >= kUnitDepthLimit) {
        Report("[Lay] UnitInfo: units below record 0x%08x lie deeper than the limit; not built\n", record);
        return;
    }
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    for (std::uint32_t i = 0; i < childCount; ++i) {
        const std::uint32_t child = children + i * kUnitRecordSize;
        bool onPath = false;
        // Only ancestors count. With 0x100 leading to 0x200 and that back to 0x100, the last step
        // is refused, but two sibling units may lead to the same record and each builds its own
        // copy.
        for (int k = 0; k <= depth; ++k) onPath = onPath || here[k] == child;
        if (onPath) {
            Report("[Lay] UnitInfo: unit record 0x%08x is its own ancestor; not built\n", child);
            continue;
        }
        ILayoutUnitInfo* made = factory ? factory->CreateUnitInfo() : nullptr;
        if (!made) break;
        auto* unit = dynamic_cast<LayoutUnitInfo*>(made);
        // A unit of another implementation is still added as a child, but is not filled from the
        // record.
        if (unit) unit->Setup(chunk, child, root, layout, word, world, here, depth + 1);
        AddChildUnit(made);
    }
}

void LayoutUnitInfo::PlaceMember(const ChunkView& chunk, std::uint32_t m, ILayoutInstanceObject* root,
                                 ILayoutManager* layout, std::uintptr_t word, const Math::Matrix44& world) {
    std::uint32_t key = 0;
    chunk.U32(m + 44, &key);
    // The member's type-data entry in the root instance's table.
    std::uint32_t entry = 0;
    if (root) {
        const ChunkView& rootChunk = root->GetChunk();
        std::uint32_t count = 0;
        const std::uint32_t table =
            root->GetBinary() ? RecordArray(rootChunk, root->GetBinary() + kUnitTypeDataTable, kUnitTypeDataEntrySize,
                                            &count)
                              : 0;
        // The first entry with the member's key wins; entry stays 0 when there is none.
        for (std::uint32_t i = 0; i < count && !entry; ++i) {
            std::uint32_t entryKey = 0;
            const std::uint32_t at = table + i * kUnitTypeDataEntrySize;
            if (rootChunk.U32(at + 12, &entryKey) && entryKey == key) entry = at;
        }
    }
    const std::uint32_t baseRecord = chunk.Pointer(m + 28);
    // Nothing is placed unless the class chain of the referenced record names the base object
    // class.
    if (!baseRecord || !NameListContains(chunk, baseRecord, kClassBaseObject)) return;
    const LayoutRecordRef ref{chunk, baseRecord};
    // Members that refer to the same record share one base object; it is created only when the
    // layout does not have it yet.
    ILayoutBaseObject* base = layout ? layout->FindBaseObjectByRecord(ref) : nullptr;
    // The creation word carries the setup listener's address, so callers must pass an
    // ILayoutSetupListener pointer or 0.
    if (!base && layout) base = layout->CreateBaseObject(ref, reinterpret_cast<ILayoutSetupListener*>(word));
    if (!base) return;
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    ILayoutInstanceObject* instance = factory ? factory->CreateInstanceObject(LayoutRecordRef{chunk, m}) : nullptr;
    if (!instance) return;
    instance->SetChunk(chunk);
    instance->SetUnitRoot(root ? root->GetUnitRoot() : nullptr);
    instance->SetUnitMemberBinary(m);
    instance->SetTypeDataRef(entry);
    instance->SetBaseObject(base);
    if (entry) {
        std::uint8_t flags = 0;
        chunk.U8(entry + 8, &flags);
        instance->SetVisible((flags & kTypeDataVisible) != 0);
    } else {
        // Placed without type data, shown.
        Report("[Lay] UnitInfo: member key %u has no type data; placed visible without it\n", key);
        instance->SetVisible(true);
    }
    // The local transform is in place before OnInstanceSetup runs, which also receives the unit's
    // world matrix.
    instance->SetLocalTranslation(ReadVector(chunk, m));
    instance->SetLocalRotation(ReadVector(chunk, m + 16));
    instance->SetLocalScale(ReadVector(chunk, m + 32));
    if (base->GetType() != kUnitTreeType) base->OnInstanceSetup(instance, &world);
    AddMember(instance);
    // Gives up the creation reference. AddMember has taken the unit's own by now; releasing
    // earlier could destroy the instance.
    instance->Release();
    // Registers with the unit root rather than this unit, so one table answers for keys at any
    // depth.
    if (root && root->GetUnitRoot()) root->GetUnitRoot()->RegisterMember(key, instance);
}

std::int32_t LayoutUnitInfo::GetUnitId() {
    std::uint32_t id = 0;
    if (!unitRecord_ || !chunk_.U32(unitRecord_ + 28, &id)) return -1;
    return std::int32_t(id);
}

const char* LayoutUnitInfo::GetUnitName() {
    return unitRecord_ ? chunk_.Text(chunk_.Pointer(unitRecord_ + 44)) : nullptr;
}

void LayoutUnitInfo::GetLocalTranslation(Math::Vector* out) {
    *out = Math::Vector(translation_[0], translation_[1], translation_[2], 1.0f);
}

// Takes effect at once: the new world matrix goes down the whole subtree. Changing translation,
// rotation and scale one by one walks it three times.
void LayoutUnitInfo::SetLocalTranslation(const Math::Vector& value) {
    translation_[0] = value.x;
    translation_[1] = value.y;
    translation_[2] = value.z;
    Math::Matrix44 parent;
    GetParentMatrix(&parent);
    UpdateWorldMatrix(parent);
}

// Converts back from 1/128 degree: a stored 5760 is 45 degrees, about 0.7854 radians. The result
// can differ slightly from the angle that was set.
void LayoutUnitInfo::GetLocalRotation(Math::Vector* out) {
    *out = Math::Vector(float(rotation_[0]) / 128.0f * kRadiansPerDegree, float(rotation_[1]) / 128.0f * kRadiansPerDegree,
                        float(rotation_[2]) / 128.0f * kRadiansPerDegree, 0.0f);
}

void LayoutUnitInfo::SetLocalRotation(const Math::Vector& value) {
    for (int i = 0; i < 3; ++i) {
        const float angle = value[i];
        // Tested first because the remainder of an infinity is NaN, and converting NaN to an
        // integer is undefined.
        if (!std::isfinite(angle)) {
            EngineLog("[Lay] UnitInfo: a rotation angle is not finite; kept as 0\n", 2);
            rotation_[i] = 0;
            continue;
        }
        // Whole turns taken off in floating point: [-pi, pi] then fits 16 bits at 1/128 degree.
        const float wrapped = float(std::remainder(double(angle), kTwoPi));
        // Half a turn is 180 * 128 = 23040, well inside 16 bits. 7 radians wrap to about 0.7168,
        // or 41.07 degrees, and are kept as 5257; the fraction is cut toward zero.
        rotation_[i] = std::int16_t(std::trunc(wrapped * kDegreesPerRadian * 128.0f));
    }
    Math::Matrix44 parent;
    GetParentMatrix(&parent);
    UpdateWorldMatrix(parent);
}

void LayoutUnitInfo::GetLocalScale(Math::Vector* out) {
    *out = Math::Vector(scale_[0], scale_[1], scale_[2], 1.0f);
}

void LayoutUnitInfo::SetLocalScale(const Math::Vector& value) {
    scale_[0] = value.x;
    scale_[1] = value.y;
    scale_[2] = value.z;
    Math::Matrix44 parent;
    GetParentMatrix(&parent);
    UpdateWorldMatrix(parent);
}

// Built from the stored angles, so it carries their rounding. Scale multiplies the three rotation
// rows, the unit's own axes, and leaves the translation row alone.
void LayoutUnitInfo::GetLocalMatrix(Math::Matrix44* out) {
    Math::Vector r;
    GetLocalRotation(&r);
    out->makeRotationEuler(r.x, r.y, r.z);
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c) (*out)[row][c] *= scale_[row];
    out->setTranslation(Math::Vector(translation_[0], translation_[1], translation_[2], 1.0f));
}

void LayoutUnitInfo::GetParentMatrix(Math::Matrix44* out) {
    for (int r = 0; r < 4; ++r)
        (*out)[r] = Math::Vector(parentMatrix_[r][0], parentMatrix_[r][1], parentMatrix_[r][2], r == 3 ? 1.0f : 0.0f);
}

// Changes the flag only; members and child units notice at the next SetActive.
void LayoutUnitInfo::SetVisible(bool visible) {
    if (visible) flags_ |= kFlagVisible;
    else flags_ &= std::uint8_t(~kFlagVisible);
}

void LayoutUnitInfo::RemoveChildUnit(ILayoutUnitInfo* unit) {
    const std::ptrdiff_t at = childUnits_.Find(unit);
    if (at < 0) return;
    // Listeners receive the unit's pointer, so they are told while it still exists.
    unit->NotifyReleased();
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) factory->DestroyUnitInfo(unit);
    childUnits_.RemoveSwap(std::size_t(at));
}

void LayoutUnitInfo::DestroyChildUnits() {
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    for (std::size_t i = 0; i < childUnits_.GetCount(); ++i) {
        childUnits_[i]->NotifyReleased();
        if (factory) factory->DestroyUnitInfo(childUnits_[i]);
    }
    childUnits_.Resize(0);
}

// Takes one reference per call. There is no duplicate check: an instance added twice has two
// entries and needs two removals.
void LayoutUnitInfo::AddMember(ILayoutInstanceObject* instance) {
    if (!instance) return;
    instance->AddRef();
    members_.PushBack(instance);
}

// An instance that is not a member keeps its references. The key table is left as it is;
// UnregisterMember is a separate call.
void LayoutUnitInfo::RemoveMember(ILayoutInstanceObject* instance) {
    const std::ptrdiff_t at = members_.Find(instance);
    if (at < 0) return;
    // The entry goes before the Release, which may destroy the instance.
    members_.RemoveSwap(std::size_t(at));
    instance->Release();
}

void LayoutUnitInfo::RemoveAllMembers() {
    Common::TDynamicPointerArray<ILayoutInstanceObject> copy;
    for (ILayoutInstanceObject* m : members_) copy.PushBack(m);
    // Emptied before the releases, so code that a Release runs finds no departing member in this
    // unit.
    members_.Resize(0);
    for (ILayoutInstanceObject* m : copy) m->Release();
}

// Starts an empty table in place of any earlier one; members placed before this call are not
// entered again.
void LayoutUnitInfo::CreateInstanceTable() {
    DestroyInstanceTable();
    memberTable_ = new (LayTag("Kiva.Lay.Layout.etc")) UnitTreeInstanceObjectTable;
}

void LayoutUnitInfo::DestroyInstanceTable() {
    // The table holds plain pointers without references, so deleting it releases no instance. Key
    // lookups give null afterwards.
    delete memberTable_;
    memberTable_ = nullptr;
}

ILayoutUnitInfo* LayoutUnitInfo::FindUnitById(std::int32_t id) {
    // The unit itself comes first, then its children depth first; the first match wins. Units
    // without a record answer to -1.
    if (GetUnitId() == id) return this;
    for (ILayoutUnitInfo* child : childUnits_)
        if (ILayoutUnitInfo* found = child->FindUnitById(id)) return found;
    return nullptr;
}

ILayoutInstanceObject* LayoutUnitInfo::FindMemberById(const char* id, bool deep) {
    if (!id) return nullptr;
    const std::uint32_t crc = NameCrc32(id);
    for (ILayoutInstanceObject* m : members_)
        if (m->GetIdCrc() == crc && std::strcmp(m->GetId(), id) == 0) return m;
    if (!deep) return nullptr;
    for (ILayoutUnitInfo* child : childUnits_)
        if (ILayoutInstanceObject* found = child->FindMemberById(id, true)) return found;
    return nullptr;
}

void LayoutUnitInfo::CollectBaseObjects(BaseObjectList* list, bool all) {
    for (ILayoutInstanceObject* m : members_) {
        ILayoutBaseObject* base = m->GetBaseObject();
        // Adds to what the list already holds, each base object once even when several members
        // share it. Without all, those that request no resources are left out.
        if (base && (all || base->GetResourceCount() > 0) && !list->Contains(base)) list->PushBack(base);
    }
    for (ILayoutUnitInfo* child : childUnits_) child->CollectBaseObjects(list, all);
}

void LayoutUnitInfo::RemoveListener(ILayoutUnitInfoListener* listener) {
    const std::ptrdiff_t at = listeners_.Find(listener);
    if (at >= 0) listeners_.RemoveSwap(std::size_t(at));
}

void LayoutUnitInfo::NotifyReleased() {
    // Tells this unit's listeners only; those of child units are told when the children are
    // destroyed.
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnUnitInfoReleased(this);
}

bool LayoutUnitInfo::IsTypeSpecBusy() {
    for (ILayoutInstanceObject* m : members_)
        if (m->IsTypeSpecBusy()) return true;
    for (ILayoutUnitInfo* child : childUnits_)
        if (child->IsTypeSpecBusy()) return true;
    return false;
}

void LayoutUnitInfo::RefreshTypeSpec(std::uint32_t step) {
    for (std::size_t i = 0; i < members_.GetCount(); ++i) members_[i]->RefreshTypeSpec(step);
    for (std::size_t i = 0; i < childUnits_.GetCount(); ++i) childUnits_[i]->RefreshTypeSpec(step);
}

void LayoutUnitInfo::SetActive(std::uintptr_t word, bool on) {
    // A hidden unit passes false to its whole subtree, so a visible child under a hidden parent is
    // inactive too.
    const bool v = on && IsVisible();
    for (std::size_t i = 0; i < members_.GetCount(); ++i) members_[i]->SetActive(v);
    for (std::size_t i = 0; i < childUnits_.GetCount(); ++i) childUnits_[i]->SetActive(word, v);
}

// With no rotation and unit scale, a parent at x = 10 and a local x of 2 give a world x of 12;
// members receive 12, and child units store it as their parent.
void LayoutUnitInfo::UpdateWorldMatrix(const Math::Matrix44& parent) {
    StoreParent(parent);
    Math::Matrix44 local, world;
    GetLocalMatrix(&local);
    parent.multiply(world, local);
    for (std::size_t i = 0; i < members_.GetCount(); ++i) members_[i]->UpdateWorldMatrix(world);
    for (std::size_t i = 0; i < childUnits_.GetCount(); ++i) childUnits_[i]->UpdateWorldMatrix(world);
}

void LayoutUnitInfo::PropagateContext(std::uintptr_t word, ILayoutBlock* block) {
    // Members take the block first and the word second, child units the other way round.
    for (std::size_t i = 0; i < members_.GetCount(); ++i) members_[i]->PropagateContext(block, word);
    for (std::size_t i = 0; i < childUnits_.GetCount(); ++i) childUnits_[i]->PropagateContext(word, block);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
