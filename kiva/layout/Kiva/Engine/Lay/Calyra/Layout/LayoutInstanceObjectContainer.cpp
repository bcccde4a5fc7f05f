/*
 * Keeps a layout's instances under an address key and indexes each one a second time by the CRC of
 * its id and a third time by its base object's type. The key map is the one that decides
 * membership; Add, Remove and Clear keep the other two in step with it and hold one reference for
 * each entry. Apart from that, three tables hold translation, rotation and scale overrides, handed
 * out as indexes that stay valid until released. The critical section covers just these tables,
 * not the instance indexes.
 */
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectContainer.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Sync.h>

#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

struct LayoutInstanceObjectContainer::Lock : LayoutMemoryObject {
    plat::os::CriticalSection section;
};

namespace {

// Instances without a base object count as type -1 and get a list of their own under that number.
std::int32_t TypeOf(ILayoutInstanceObject* instance) {
    ILayoutBaseObject* base = instance->GetBaseObject();
    return base ? base->GetType() : -1;
}

// Settles CRC collisions: an equal hash does not prove an equal id.
bool SameName(ILayoutInstanceObject* instance, const char* name) {
    return std::strcmp(instance->GetId(), name) == 0;
}

}  // namespace

LayoutInstanceObjectContainer::LayoutInstanceObjectContainer()
    : lock_(new (LayTag("Kiva.Lay.Layout.etc")) Lock) {}

LayoutInstanceObjectContainer::~LayoutInstanceObjectContainer() {
    // Releases the instances while the indexes still exist; the type lists own no references, so
    // deleting them afterwards is enough.
    Clear();
    for (auto& [type, list] : types_) delete list;
    types_.clear();
    delete lock_;
}

// Fails on a null instance, a zero key or a key already taken. Uniqueness is by key, not by
// instance or id, so several instances may share one id.
bool LayoutInstanceObjectContainer::Add(TLayAddress_ key, ILayoutInstanceObject* instance) {
    if (clearing_) {
        EngineLog("[Lay] InstObjContainerで前削除中にInstanceObjectのAddを行おうとしましたがスキップ\n", 2);
        return false;
    }
    if (!instance || !key || map_.FindValue(key)) return false;
    if (!map_.Insert(key, instance)) return false;
    const std::uint32_t hash = NameCrc32(instance->GetId());
    // The low three bits pick the bucket and the full hash is the key inside it: hash 0x1D goes to
    // bucket 5.
    buckets_[hash & 7].emplace(hash, instance);
    InstanceList*& list = types_[TypeOf(instance)];
    if (!list) list = new (LayTag("Kiva.Lay.Common.DArray")) InstanceList;
    if (list) list->PushBack(instance);
    instance->AddRef();
    return true;
}

// Reads the id and the base object, so it must run before the reference is dropped, and the id
// must still be the one the instance was added under.
void LayoutInstanceObjectContainer::Unfile(ILayoutInstanceObject* instance) {
    const std::uint32_t hash = NameCrc32(instance->GetId());
    Bucket& bucket = buckets_[hash & 7];
    for (auto [it, end] = bucket.equal_range(hash); it != end; ++it)
        if (it->second == instance) {
            // The erased iterator is dead, so the loop has to end here.
            bucket.erase(it);
            break;
        }
    // Its type list by the type it was filed under; every list is searched when it changed.
    auto at = types_.find(TypeOf(instance));
    if (at != types_.end() && at->second) {
        const std::ptrdiff_t i = at->second->Find(instance);
        if (i >= 0) {
            at->second->RemoveSwap(std::size_t(i));
            return;
        }
    }
    // Reached when the base object was replaced after Add: filed under type 3 and now reporting 5,
    // the instance is still found in list 3.
    for (auto& entry : types_) {
        const std::ptrdiff_t i = entry.second ? entry.second->Find(instance) : -1;
        if (i >= 0) {
            entry.second->RemoveSwap(std::size_t(i));
            return;
        }
    }
}

bool LayoutInstanceObjectContainer::Remove(TLayAddress_ key) {
    if (clearing_) return false;
    ILayoutInstanceObject* instance = map_.FindValue(key);
    if (!instance) return false;
    map_.Erase(key);
    Unfile(instance);
    // Comes last because it may destroy the instance, which Unfile still needs.
    instance->Release();
    return true;
}

void LayoutInstanceObjectContainer::Clear() {
    if (clearing_) return;
    clearing_ = true;
    // The pointers move to a local list and every index is emptied before the first Release, so
    // code run by a destructor meets an empty container, and clearing_ turns its Add, Remove or
    // Clear away.
    InstanceList all;
    for (std::size_t s = map_.First(); s != map_.End(); s = map_.Next(s)) all.PushBack(map_.ValueAt(s));
    map_.Clear();
    for (Bucket& bucket : buckets_) bucket.clear();
    for (auto& [type, list] : types_)
        if (list) list->Reset();
    for (ILayoutInstanceObject* instance : all) instance->Release();
    clearing_ = false;
}

void LayoutInstanceObjectContainer::DropReleased() {
    Common::TDynamicArray<TLayAddress_> keys;
    // A count of 1 is the container's own reference. Keys are gathered first because Remove
    // changes the map being walked. An instance that falls to 1 during the removals stays until
    // the next call.
    for (std::size_t s = map_.First(); s != map_.End(); s = map_.Next(s))
        if (map_.ValueAt(s)->GetRefCount() == 1) keys.PushBack(map_.KeyAt(s));
    for (TLayAddress_ key : keys) Remove(key);
}

ILayoutInstanceObject* LayoutInstanceObjectContainer::Find(ILayoutInstanceObjectPredicate* predicate) const {
    if (!predicate) return nullptr;
    for (std::size_t s = map_.First(); s != map_.End(); s = map_.Next(s))
        if (predicate->Test(map_.ValueAt(s))) return map_.ValueAt(s);
    return nullptr;
}

// The hash must be NameCrc32 of the name, or the lookup misses. The result carries no added
// reference.
ILayoutInstanceObject* LayoutInstanceObjectContainer::FindByHashAndName(std::uint32_t hash, const char* name) const {
    if (!name) return nullptr;
    const Bucket& bucket = buckets_[hash & 7];
    for (auto [it, end] = bucket.equal_range(hash); it != end; ++it)
        if (SameName(it->second, name)) return it->second;
    return nullptr;
}

ILayoutInstanceObject* LayoutInstanceObjectContainer::FindByName(const char* name) const {
    return name ? FindByHashAndName(NameCrc32(name), name) : nullptr;
}

ILayoutInstanceObject* LayoutInstanceObjectContainer::FindByTypeAndName(std::int32_t type, const char* name) const {
    if (!name) return nullptr;
    const std::uint32_t hash = NameCrc32(name);
    const Bucket& bucket = buckets_[hash & 7];
    // Tests the type the instance has now, which can differ from the list it was filed in.
    for (auto [it, end] = bucket.equal_range(hash); it != end; ++it)
        if (TypeOf(it->second) == type && SameName(it->second, name)) return it->second;
    return nullptr;
}

// Hands out the live list, not a copy. It is null for a type never added, and may be empty once
// its instances are gone.
LayoutInstanceObjectContainer::InstanceList* LayoutInstanceObjectContainer::GetList(std::int32_t type) const {
    const auto it = types_.find(type);
    return it == types_.end() ? nullptr : it->second;
}

void LayoutInstanceObjectContainer::CollectAll(InstanceList* out) const {
    for (std::size_t s = map_.First(); s != map_.End(); s = map_.Next(s)) out->PushBack(map_.ValueAt(s));
}

// Takes the hinted free slot, or appends when the hint is -1. Returns -1 for a bad kind or when
// the table cannot grow.
std::int32_t LayoutInstanceObjectContainer::AllocateOverride(std::int32_t kind) {
    if (kind < 0 || kind > 2) return -1;
    plat::os::ScopedCriticalSection guard(lock_->section);
    Common::TDynamicArray<OverrideEntry>& table = overrides_[kind];
    std::int32_t index = hints_[kind];
    const bool hinted = index >= 0;
    if (!hinted) {
        if (!table.PushBack(OverrideEntry{})) return -1;
        index = std::int32_t(table.GetCount() - 1);
    }
    const float start = kind == 2 ? 1.0f : 0.0f;
    // Also overwrites the free mark in the first component, so the scan below cannot pick this
    // slot again.
    for (float& v : table[std::size_t(index)].v) v = start;
    if (hinted) {
        hints_[kind] = -1;
        // Looks for another free slot to hint at. After releasing 2 and then 5, the next calls
        // give 5, then 2, and then append.
        for (std::size_t i = 0; i < table.GetCount(); ++i) {
            std::uint32_t first;
            std::memcpy(&first, &table[i].v[0], 4);
            if (first == kFreeMark) {
                hints_[kind] = std::int32_t(i);
                break;
            }
        }
    }
    return index;
}

// The slot is marked and kept in the table, so the other indexes do not shift.
bool LayoutInstanceObjectContainer::ReleaseOverride(std::int32_t kind, std::int32_t index) {
    if (kind < 0 || kind > 2) return false;
    plat::os::ScopedCriticalSection guard(lock_->section);
    if (index < 0 || std::size_t(index) >= overrides_[kind].GetCount()) return false;
    std::memcpy(&overrides_[kind][std::size_t(index)].v[0], &kFreeMark, 4);
    hints_[kind] = index;
    return true;
}

// Points into the table itself. The free mark is not checked, so a released index still yields its
// slot and callers must drop it.
float* LayoutInstanceObjectContainer::GetOverride(std::int32_t kind, std::int32_t index) {
    if (kind < 0 || kind > 2 || index < 0) return nullptr;
    plat::os::ScopedCriticalSection guard(lock_->section);
    return std::size_t(index) < overrides_[kind].GetCount() ? overrides_[kind][std::size_t(index)].v : nullptr;
}

void LayoutInstanceObjectContainer::SetOverride(std::int32_t kind, std::int32_t index, const float* value) {
    if (!value) return;
    if (float* entry = GetOverride(kind, index)) {
        plat::os::ScopedCriticalSection guard(lock_->section);
        entry[0] = value[0];
        entry[1] = value[1];
        entry[2] = value[2];
    }
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
