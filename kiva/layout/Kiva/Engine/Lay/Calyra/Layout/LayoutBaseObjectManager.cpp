/*
 * Keeps a layout's base objects in two independent ways: an array per type number, filled at
 * creation, and a registry by address and id, filled by RegisterBaseObject. A look-up by address
 * or by id alone therefore misses an object until it is registered, while one by type sees it at
 * once. Destroying an object takes it out of both before releasing it, and whether it dies then
 * depends on the references left. One flag refuses creation and nested destruction while
 * everything is being torn down.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

// A chunk base of 0x10000 and a record offset of 0x40 give 0x10040. Offset 0 means no record, so
// DestroyBaseObject reads the result 0 as no address to erase.
TLayAddress_ GetBaseObjectAddress(ILayoutBaseObject* object) {
    if (!object || object->GetData() == 0 || object->GetChunk().IsEmpty()) return 0;
    return reinterpret_cast<TLayAddress_>(object->GetChunk().Base() + object->GetData());
}

namespace {

bool SameId(ILayoutBaseObject* object, const char* id) {
    const char* own = object->GetId();
    return own && id && std::strcmp(own, id) == 0;
}

}  // namespace

LayoutBaseObjectManager::~LayoutBaseObjectManager() {
    // The objects go first, while the arrays listing them still exist. DestroyAllBaseObjects only
    // empties those arrays; they are owned here and deleted next.
    DestroyAllBaseObjects();
    for (auto& [type, array] : classified_) delete array;
    classified_.clear();
}

ILayoutBaseObject* LayoutBaseObjectManager::CreateBaseObject(std::int32_t type) {
    if (destroyingAll_) {
        EngineLog("[Lay] BaseObjMgrで全削除中にBaseObjectをCreateしようとしましたがスキップ\n", 2);
        return nullptr;
    }
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    ILayoutBaseObject* object = factory ? factory->CreateBaseObject(type) : nullptr;
    if (!object) return nullptr;
    // Filed under the type the object itself reports, because RemoveClassified looks it up by
    // GetType again. A failed array allocation leaves a null entry in the map, hence the null
    // tests elsewhere.
    LayoutBaseObjectArray*& array = classified_[object->GetType()];
    if (!array) array = new (LayTag("Kiva.Lay.Common.DArray")) LayoutBaseObjectArray;
    if (!array || !array->PushBack(object)) {
        // Not kept: hand it straight back.
        factory->DestroyBaseObject(object);
        return nullptr;
    }
    object->SetUserData(reinterpret_cast<std::uintptr_t>(static_cast<ILayoutBaseObjectManager*>(this)));
    return object;
}

bool LayoutBaseObjectManager::RemoveClassified(ILayoutBaseObject* object) {
    auto it = classified_.find(object->GetType());
    if (it == classified_.end() || !it->second) return false;
    const std::ptrdiff_t at = it->second->Find(object);
    if (at < 0) return false;
    it->second->RemoveSwap(std::size_t(at));
    return true;
}

void LayoutBaseObjectManager::DestroyBaseObject(ILayoutBaseObject* object) {
    if (destroyingAll_ || !object) return;
    // The address, id and type are all read from the object, so every index is cleared before
    // Release, which may delete it.
    const TLayAddress_ address = GetBaseObjectAddress(object);
    if (address) addressMap_.Erase(address);
    EraseFromBucket(object);
    RemoveClassified(object);
    object->SetUserData(0);
    object->Release();
}

void LayoutBaseObjectManager::DestroyAllBaseObjects() {
    if (destroyingAll_) return;
    destroyingAll_ = true;
    // The indexes hold bare pointers, so they are emptied before the first release can leave one
    // dangling.
    ClearRegistry();
    for (auto& [type, array] : classified_) {
        if (!array || array->GetCount() == 0) continue;
        // The releases run over a copy with the live array already emptied, so a count or type
        // look-up made during a release does not meet this type's destroyed objects.
        LayoutBaseObjectArray copy;
        if (copy.Resize(array->GetCount()))
            std::memcpy(static_cast<void*>(copy.GetData()), array->GetData(), array->GetCount() * sizeof(ILayoutBaseObject*));
        array->Reset();
        // A release may create or destroy base objects: both are refused while the flag is set.
        for (std::size_t i = 0; i < copy.GetCount(); ++i) {
            copy[i]->SetUserData(0);
            copy[i]->Release();
        }
    }
    destroyingAll_ = false;
}

std::uint32_t LayoutBaseObjectManager::GetBaseObjectCount() {
    std::uint32_t count = 0;
    for (auto& [type, array] : classified_)
        if (array) count += std::uint32_t(array->GetCount());
    return count;
}

// Appends to out without clearing it first.
void LayoutBaseObjectManager::CollectBaseObjects(LayoutBaseObjectArray* out) {
    if (destroyingAll_ || !out) return;
    for (auto& [type, array] : classified_)
        for (std::size_t i = 0; array && i < array->GetCount(); ++i) out->PushBack((*array)[i]);
}

LayoutBaseObjectArray* LayoutBaseObjectManager::GetBaseObjectsOfType(std::int32_t type) {
    auto it = classified_.find(type);
    return it == classified_.end() ? nullptr : it->second;
}

ILayoutBaseObject* LayoutBaseObjectManager::RegisterBaseObject(TLayAddress_ address, ILayoutBaseObject* object) {
    ILayoutBaseObject* previous = addressMap_.FindValue(address);
    // With a null object the call is a plain query of the address and changes nothing.
    if (!object) return previous;
    addressMap_.Insert(address, object);
    // UnregisterBaseObject and ClearRegistry do not give this reference back; it has to be
    // released separately.
    object->AddRef();
    const std::uint32_t crc = object->GetIdCrc();
    // The low three bits pick the bucket: CRC 0x1D goes to bucket 5. Searching and erasing must
    // mask the same way.
    buckets_[crc & 7].emplace(crc, object);  // after equal keys: the first registered stays first
    return previous;
}

void LayoutBaseObjectManager::UnregisterBaseObject(TLayAddress_ address, ILayoutBaseObject* object) {
    addressMap_.Erase(address);
    if (object) EraseFromBucket(object);
}

void LayoutBaseObjectManager::EraseFromBucket(ILayoutBaseObject* object) {
    const std::uint32_t crc = object->GetIdCrc();
    Bucket& bucket = buckets_[crc & 7];
    auto [first, last] = bucket.equal_range(crc);
    const char* id = object->GetId();
    for (auto it = first; it != last; ++it)
        if (SameId(it->second, id)) {
            bucket.erase(it);
            return;
        }
}

void LayoutBaseObjectManager::ClearRegistry() {
    addressMap_.Clear();
    for (Bucket& bucket : buckets_) bucket.clear();
}

ILayoutBaseObject* LayoutBaseObjectManager::FindBaseObjectByAddress(TLayAddress_ address) {
    return addressMap_.FindValue(address);
}

// Different ids can share a CRC, so the text decides among equal keys. The crc must be the one of
// id, or the search looks under the wrong key.
ILayoutBaseObject* LayoutBaseObjectManager::FindBaseObjectByIdCrc(std::uint32_t crc, const char* id) {
    auto [first, last] = buckets_[crc & 7].equal_range(crc);
    for (auto it = first; it != last; ++it)
        if (SameId(it->second, id)) return it->second;
    return nullptr;
}

ILayoutBaseObject* LayoutBaseObjectManager::FindBaseObjectById(const char* id) {
    return FindBaseObjectByIdCrc(NameCrc32(id), id);
}

// Walks the type's array instead of the buckets, so it also finds objects that were never
// registered. Comparing the CRC first spares the text comparison where it differs.
ILayoutBaseObject* LayoutBaseObjectManager::FindBaseObjectOfTypeById(std::int32_t type, const char* id) {
    LayoutBaseObjectArray* array = GetBaseObjectsOfType(type);
    const std::uint32_t crc = NameCrc32(id);
    for (std::size_t i = 0; array && i < array->GetCount(); ++i)
        if ((*array)[i]->GetIdCrc() == crc && SameId((*array)[i], id)) return (*array)[i];
    return nullptr;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
