/*
 * Keeps the instances of one grid cell in a plain list and, by x and z, in a quad tree, and
 * answers look-ups, area queries and bulk calls over them. Adding takes a reference and registers
 * a tree entry; removing tells the listeners, drops the entry and gives the reference back. Two
 * parallel arrays pair each instance with its entry and must change together. Set the position
 * before the layout manager, because the tree's area is worked out from it at that moment. A flag
 * turns away adds and removes while the whole block is being emptied.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutUnitInfo.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

// Starts at 1, so the first block gets ID 1. The atomic add gives blocks built on different
// threads different numbers.
std::atomic<std::uint32_t> gNextBlockId{1};

// A key in the instance's property map. The block's own map also uses key 0, but for its sound
// page.
constexpr std::uint32_t kEntryKey = 0;
constexpr float kFloatLimit = 3.4028234663852886e38f;

// False for infinities, for the largest float itself and for NaN, since a comparison with NaN
// fails.
bool Indexable(float v) {
    return -kFloatLimit < v && v < kFloatLimit;
}

// The pointer form of an instance's property value (the map's values are pointer-sized).
void StoreEntry(ILayoutInstanceObject* instance, Common::LinearQuadTreeObject* entry) {
    // Sets the key with 0 first to obtain the slot, then writes the full pointer over it.
    std::uint32_t* slot = instance->SetPropertyValue(kEntryKey, 0);
    if (slot) reinterpret_cast<Common::TPropertyData_*>(slot)->pointer = entry;
}

using Common::AppendLine;

// Borders count as inside. Here y is tested too, which the quad tree does not do.
bool InBox(const Math::Vector& p, const Math::Aabb& box) {
    return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y && box.min.z <= p.z &&
           p.z <= box.max.z;
}

// Gathers from the instance's unit first, then the extension call, then its own base object.
// Without all, a base object with no resources is left out; one already listed is not added again.
void AppendBaseObject(ILayoutBlock::BaseObjectList* list, ILayoutInstanceObject* instance, bool all) {
    if (ILayoutUnitInfo* unit = instance->GetUnitRoot()) unit->CollectBaseObjects(list, all);
    instance->Extension74(reinterpret_cast<std::uintptr_t>(list), all ? 1 : 0);
    ILayoutBaseObject* base = instance->GetBaseObject();
    if (base && (all || base->GetResourceCount() > 0) && !list->Contains(base)) list->PushBack(base);
}

}  // namespace

LayoutBlock::LayoutBlock() : id_(gNextBlockId.fetch_add(1)) {}

LayoutBlock::~LayoutBlock() {
    // Runs while the listeners are still registered, so they hear of each instance that leaves.
    RemoveAllInstanceObjects();
    // Key 0 holds the sound page the block's sound effects registered: unregister its
    // objects, then release the page.
    const std::uint32_t soundKey = 0;
    if (const std::uint32_t* page = properties_.Find(soundKey)) {
        External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
        if (External::ILaySoundManager* sound = external ? external->GetSoundManager() : nullptr) {
            sound->RemoveAllSoundObjects(std::int32_t(*page));
            sound->DeletePage(std::int32_t(*page));
        }
    }
    ClearBlockListeners();
    properties_.Clear();
    listeners_.Reset();
    quadTree_.DestroyCells();
    entries_.Reset();
    instances_.Reset();
}

void LayoutBlock::PropagateContext(std::uintptr_t word) {
    // Walks by index and reads the count on each pass, so no iterator is held across the call into
    // the instance.
    for (std::size_t i = 0; i < instances_.GetCount(); ++i) instances_[i]->PropagateContext(this, word);
}

// On each false return the block holds no new reference, because AddRef comes after the last step
// that can fail.
bool LayoutBlock::AddInstanceObject(ILayoutInstanceObject* instance) {
    if (flags_ & kFlagRemovingAll) {
        EngineLog("[Lay] BlockのInstObj全削除中にInstObjを追加しようとしましたがスキップ\n", 2);
        return false;
    }
    if (!instance || instances_.Contains(instance)) return false;
    if (!instances_.PushBack(instance)) return false;
    if (!entries_.PushBack(nullptr)) {
        // Takes the instance out again, so that the two arrays keep the same length and indexes.
        instances_.RemoveSwap(instances_.GetCount() - 1);
        return false;
    }
    Math::Vector t;
    instance->GetLocalTranslation(&t);
    // An instance with an unusable x or z still joins the block. Look-ups by ID find it, but area
    // queries do not, as it has no tree entry.
    if (Indexable(t.x) && Indexable(t.z)) {
        Common::LinearQuadTreeObject* entry = quadTree_.Register({t.x, t.z, t.x, t.z}, instance);
        if (entry) {
            entries_[entries_.GetCount() - 1] = entry;
            StoreEntry(instance, entry);
        }
    }
    instance->AddRef();
    return true;
}

std::uint32_t LayoutBlock::CountInstanceObjectsOfType(std::int32_t type) {
    std::uint32_t n = 0;
    for (ILayoutInstanceObject* instance : instances_) {
        ILayoutBaseObject* base = instance->GetBaseObject();
        if (base && base->GetType() == type) ++n;
    }
    return n;
}

// An instance that is not in the block counts as removed and gives true; false is returned only
// while the block is being emptied.
bool LayoutBlock::RemoveInstanceObject(ILayoutInstanceObject* instance) {
    if (flags_ & kFlagRemovingAll) return false;
    const std::ptrdiff_t at = instances_.Find(instance);
    if (at < 0) return true;
    Common::LinearQuadTreeObject* entry = entries_[std::size_t(at)];
    // Both arrays drop the same index, which keeps each remaining instance beside its own entry.
    instances_.RemoveSwap(std::size_t(at));
    entries_.RemoveSwap(std::size_t(at));
    // Listeners are called after the instance has left the list but before Release, so the block's
    // reference still holds it during the call.
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnInstanceObjectRemoved(this, instance);
    // The entry is null for an instance that was not indexed, and deleting null does nothing.
    delete entry;  // unlinks it from its cell
    instance->RemovePropertyValue(kEntryKey);
    // Must stay last: this may be the final reference, and the instance is not touched afterwards.
    instance->Release();
    return true;
}

// Works from a copy with the block's own lists already emptied, so a listener that asks for the
// count gets 0. The flag turns away adds, removes and a nested call of this method until the end.
void LayoutBlock::RemoveAllInstanceObjects() {
    if (flags_ & kFlagRemovingAll) return;
    flags_ |= kFlagRemovingAll;
    InstanceList copy;
    for (ILayoutInstanceObject* instance : instances_) copy.PushBack(instance);
    instances_.Reset();
    entries_.Reset();
    for (ILayoutInstanceObject* instance : copy) {
        for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnInstanceObjectRemoved(this, instance);
        instance->RemovePropertyValue(kEntryKey);
        instance->Release();
    }
    copy.Reset();
    // Tree entries are not deleted one by one here; the cells are cleared together after the last
    // instance has been released.
    quadTree_.ClearCells();
    flags_ &= std::uint8_t(~kFlagRemovingAll);
}

const ILayoutInstanceObject* LayoutBlock::FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) const {
    // Casts const away to share the search loop of the other overload, which does not change the
    // block itself.
    return const_cast<LayoutBlock*>(this)->FindInstanceObject(predicate);
}

ILayoutInstanceObject* LayoutBlock::FindInstanceObject(ILayoutInstanceObjectPredicate* predicate) {
    if (!predicate) return nullptr;
    for (ILayoutInstanceObject* instance : instances_)
        if (predicate->Test(instance)) return instance;
    return nullptr;
}

// The caller must pass the hash that belongs to id, or nothing matches. The cheap type and hash
// tests come first, and strcmp settles two IDs with the same hash. The id must not be null.
ILayoutInstanceObject* LayoutBlock::FindInstanceObjectByTypeIdCrc(std::int32_t type, const char* id,
                                                                   std::uint32_t crc) {
    for (ILayoutInstanceObject* instance : instances_) {
        ILayoutBaseObject* base = instance->GetBaseObject();
        if (base && base->GetType() == type && instance->GetIdCrc() == crc && std::strcmp(instance->GetId(), id) == 0)
            return instance;
    }
    return nullptr;
}

ILayoutInstanceObject* LayoutBlock::FindInstanceObjectByIdCrc(const char* id, std::uint32_t crc) {
    for (ILayoutInstanceObject* instance : instances_)
        if (instance->GetIdCrc() == crc && std::strcmp(instance->GetId(), id) == 0) return instance;
    return nullptr;
}

ILayoutInstanceObject* LayoutBlock::FindInstanceObjectByTypeId(std::int32_t type, const char* id) {
    return id ? FindInstanceObjectByTypeIdCrc(type, id, NameCrc32(id)) : nullptr;
}

ILayoutInstanceObject* LayoutBlock::FindInstanceObjectById(const char* id) {
    return id ? FindInstanceObjectByIdCrc(id, NameCrc32(id)) : nullptr;
}

// The tree narrows the search with the region's x and z bounds, then the region tests each
// candidate's full position. Matches are appended to what the list already holds.
bool LayoutBlock::CollectInstanceObjectsInShape(ILayoutQueryRegion* region, InstanceList* list) {
    if (!region || !list) return false;
    Math::Aabb bounds;
    region->GetBounds(&bounds);
    Common::LinearQuadTreeRect rect{bounds.min.x, bounds.min.z, bounds.max.x, bounds.max.z};
    if (!quadTree_.Clip(rect)) return false;
    struct Visitor : Common::ILinearQuadTreeVisitor {
        Visitor(ILayoutQueryRegion* r, InstanceList* l) : region(r), list(l) {}
        void Visit(void* payload) override {
            auto* instance = static_cast<ILayoutInstanceObject*>(payload);
            Math::Vector t;
            instance->GetLocalTranslation(&t);
            if (region->Contains(t)) list->PushBack(instance);
        }
        ILayoutQueryRegion* region;
        InstanceList* list;
    } visitor(region, list);
    return quadTree_.VisitRect(rect, &visitor);
}

void LayoutBlock::CollectInstanceObjectsInBox(const Math::Aabb& box, InstanceList* list) {
    if (!list) return;
    Common::LinearQuadTreeRect rect{box.min.x, box.min.z, box.max.x, box.max.z};
    if (!quadTree_.Clip(rect)) return;
    Common::TDynamicPointerArray<void> candidates;
    quadTree_.CollectRect(rect, &candidates);
    if (candidates.IsEmpty()) return;
    // Asks for room as if each candidate were in the box: 10 listed and 5 candidates ask for 15.
    // The test below may append fewer.
    list->Resize(list->GetCount() + candidates.GetCount(), true);
    for (void* payload : candidates) {
        auto* instance = static_cast<ILayoutInstanceObject*>(payload);
        Math::Vector t;
        instance->GetLocalTranslation(&t);
        if (InBox(t, box)) list->PushBack(instance);
    }
}

void LayoutBlock::CollectInstanceObjectsOfType(std::int32_t type, InstanceList* list) {
    for (ILayoutInstanceObject* instance : instances_) {
        ILayoutBaseObject* base = instance->GetBaseObject();
        if (base && base->GetType() == type) list->PushBack(instance);
    }
}

void LayoutBlock::CollectInstanceObjects(InstanceList* list) {
    list->Resize(list->GetCount() + instances_.GetCount(), true);
    for (ILayoutInstanceObject* instance : instances_) list->PushBack(instance);
}

void LayoutBlock::CollectBaseObjects(BaseObjectList* list, bool all) {
    for (std::size_t i = 0; i < instances_.GetCount(); ++i) AppendBaseObject(list, instances_[i], all);
}

// With 250 instances, three calls cover 0 to 99, 100 to 199 and 200 to 249, and the third returns
// true. The cursor then stays at 200, so a new sweep needs ResetCollectStep first.
bool LayoutBlock::CollectBaseObjectsStep(BaseObjectList* list, bool all) {
    const std::size_t count = instances_.GetCount();
    std::size_t end = std::size_t(collectCursor_) + kCollectStep;
    // If the block has shrunk below the cursor, the loop runs zero times and the sweep ends with
    // true.
    if (end > count) end = count;
    for (std::size_t i = collectCursor_; i < end; ++i) AppendBaseObject(list, instances_[i], all);
    if (end >= count) return true;
    collectCursor_ = std::uint32_t(end);
    return false;
}

void LayoutBlock::RemoveBlockListener(ILayoutBlockListener* listener) {
    const std::ptrdiff_t at = listeners_.Find(listener);
    if (at >= 0) listeners_.RemoveSwap(std::size_t(at));
}

void LayoutBlock::SetLayoutManager(ILayoutManager* manager) {
    layout_ = manager;
    // Without a manager there is no grid to ask, so the tree keeps its present area and entries.
    if (!manager) return;
    Math::Vector origin;
    manager->GetBlockMinimum(position_, &origin);
    float sizeX = manager->GetBlockSize(0);
    float sizeZ = manager->GetBlockSize(2);
    // A size close to zero would leave the tree no area to divide, so 1 is used instead.
    if (std::fabs(sizeX) < 1e-5f) sizeX = 1.0f;
    if (std::fabs(sizeZ) < 1e-5f) sizeZ = 1.0f;
    Common::LinearQuadTreeInitRecord record;
    record.levels = 4;
    record.minX = origin.x;
    record.minZ = origin.z;
    // Widened by a thousandth so that an instance exactly on the far edge still falls inside: from
    // 100 with size 200 the range ends at 300.2, not 300.
    record.width = sizeX + sizeX * 0.001f;
    record.height = sizeZ + sizeZ * 0.001f;
    // Entries of instances already here go with the old cells; they are registered again.
    quadTree_.Initialize(record);
    for (std::size_t i = 0; i < instances_.GetCount(); ++i) {
        Math::Vector t;
        instances_[i]->GetLocalTranslation(&t);
        entries_[i] = Indexable(t.x) && Indexable(t.z) ? quadTree_.Register({t.x, t.z, t.x, t.z}, instances_[i])
                                                       : nullptr;
        // An instance that got no new entry loses its property as well, since the old value would
        // point to an entry that went with the old cells.
        if (entries_[i]) StoreEntry(instances_[i], entries_[i]);
        else instances_[i]->RemovePropertyValue(kEntryKey);
    }
}

// Starts from the values already in the box, so the caller must set it up before the call.
std::uint32_t LayoutBlock::MergeInstanceBounds(Math::Aabb* box) {
    Math::Vector bounds[2] = {box->min, box->max};
    std::uint32_t n = 0;
    for (ILayoutInstanceObject* instance : instances_)
        if (MergeShapeBounds(instance, bounds)) ++n;
    box->set(bounds[0], bounds[1]);
    return n;
}

void LayoutBlock::CollectBusyInstanceObjects(InstanceList* list) {
    for (ILayoutInstanceObject* instance : instances_)
        if (instance->IsTypeSpecBusy()) list->PushBack(instance);
}

void LayoutBlock::RefreshTypeSpec(std::uint32_t step, const char* text) {
    // The text only decides whether anything happens; the instances receive the step alone.
    if (!text || !*text) return;
    for (std::size_t i = 0; i < instances_.GetCount(); ++i) instances_[i]->RefreshTypeSpec(step);
}

void LayoutBlock::ActivateInstanceObjects() {
    for (std::size_t i = 0; i < instances_.GetCount(); ++i) instances_[i]->SetActive(true);
}

void LayoutBlock::BindResources(ILayoutResourceBindInfo* info) {
    BaseObjectList bases;
    // Asks only for base objects with resources, but a unit adds its own by its own rule, so the
    // count is checked again below.
    CollectBaseObjects(&bases, false);
    const LayoutHeaderInfo* header = layout_ ? layout_->GetHeaderInfo() : nullptr;
    for (ILayoutBaseObject* base : bases) {
        const std::int32_t count = base->GetResourceCount();
        if (count <= 0 || !info) continue;
        for (std::int32_t i = 0; i < count; ++i) {
            const ::FixedName* name = base->GetResourceName(i);
            const char* id = name ? name->chars : "";
            const std::uint32_t type = base->GetResourceTypeCode(i);
            // A failed look-up is reported and the loop goes on, so the base object is still set
            // up with whatever was found.
            if (info->FindResource(id, type, reinterpret_cast<std::uintptr_t>(header)) < 0) {
                char line[128];
                std::snprintf(line, sizeof line, "[Lay:BindInfo] ResID:%s ResType:0x%08x -> failed.\n", id, type);
                EngineLog(line, 2);
            }
        }
        if (layout_) layout_->SetupBaseObjectResources(base, info);
        // Empties the info after each base object, so the next one does not start with this one's
        // resources.
        info->ClearResources();
    }
}

void LayoutBlock::Dump(Common::ILayoutStringList* lines) {
    if (!lines) return;
    AppendLine(lines, "Block Addr: 0x%8p", static_cast<void*>(this));
    AppendLine(lines, "Block ID: %u", id_);
    AppendLine(lines, "Position: ( %d, %d, %d )", position_.x, position_.y, position_.z);
    // Counts are size_t, which does not match %u, hence the cast.
    AppendLine(lines, "InstanceObject Count: %u", unsigned(instances_.GetCount()));
    AppendLine(lines, "BlockListener Count: %u", unsigned(listeners_.GetCount()));
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
