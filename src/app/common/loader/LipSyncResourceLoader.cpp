/*
 * Keeps lip-sync data in a hash table of counted entries, under one mutex. load() reads a pack
 * without holding the lock and gives its block to addPack(), which checks it, builds an offset
 * table and enters it; registerVoiceData() enters blocks that belong to someone else, marked
 * external. Both kinds share one set of names and leave through dropUser(). A manipulator locks
 * the table when built, finds the data and unlocks when destroyed, so its pointer must not be used
 * after that.
 */
#include <app/common/loader/LipSyncResourceLoader.h>

#include <cstring>
#include <new>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <util/lib_gf/FileIdProbe.h>

namespace vireo::loader {

namespace {

constexpr std::int32_t kCategoryPop = 6;
constexpr std::int32_t kCategoryHy = 11;
constexpr std::int32_t kLipFileKind = 1;

void charge(std::int32_t category, std::int32_t bytes) {
    if (AppGameMemoryStateChecker* checker = loaderMemoryChecker()) checker->addMainMemory(category, bytes);
}

}  // namespace

LipSyncResourceData::~LipSyncResourceData() {
    // An external entry owns neither block nor offsets. The search key in findNoLock is marked
    // external as well, so destroying it frees nothing.
    if (external) return;
    if (block) freeMovableHandle(block);
    delete[] offsets;
}

LipSyncResourceLoader::LipSyncResourceLoader(Varn::Kiva::Engine::Memory::Alternative::ISpace* space)
    : space_(space) {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

LipSyncResourceLoader::~LipSyncResourceLoader() {
    // Locked by hand rather than with a scoped hold, which would unlock only at the end of the
    // body, after the mutex is destroyed.
    ThreadUtil::MutexEx::lock(&lock_);
    for (Gf::GfList& bucket : buckets_) {
        while (bucket.head) {
            // The list stores plain nodes, so the cast goes down through the hashed base to reach
            // the entry.
            auto* entry = static_cast<LipSyncResourceData*>(static_cast<Gf::GfHashedNodeBase<LipSyncResourceData>*>(bucket.head));
            bucket.remove(entry);
            if (!entry->external) charge(entry->category, -std::int32_t(entry->size));
            delete entry;
        }
    }
    ThreadUtil::MutexEx::unlock(&lock_);
    ThreadUtil::MutexEx::destroy(&lock_);
}

// The pack name decides first, then zone and user type: user type 2 gives kCategoryHy in any zone
// but 110, and also with the -1 that load() passes when no zone probe is set.
std::int32_t LipSyncResourceLoader::categoryOf(const FixedName& pack, std::int32_t zoneId, std::uint32_t userType) {
    if (std::strcmp(pack.chars, "sk_c301_hy") == 0) return kCategoryHy;
    if (zoneId != 110 && userType == 2) return kCategoryHy;
    return kCategoryPop;
}

// The caller must hold the lock, also while it uses the returned entry. The mask picks the bucket
// and needs a power of two as bucket count: with 128 buckets, hash 300 goes to bucket 300 & 127 =
// 44.
LipSyncResourceData* LipSyncResourceLoader::findNoLock(const FixedName& name) {
    LipSyncResourceData key;
    key.name = name;
    key.external = 1;
    return Gf::findInBucket(buckets_[FixedName::hash(name) & (kLipSyncBuckets - 1)], &key);
}

std::uint32_t LipSyncResourceLoader::entryCount() {
    ThreadUtil::MutexExLock hold(&lock_);
    std::uint32_t n = 0;
    for (const Gf::GfList& bucket : buckets_) n += bucket.count;
    return n;
}

void LipSyncResourceLoader::load(const FixedName& pack, bool queryOnly, std::int32_t value, std::uint32_t userType) {
    {
        ThreadUtil::MutexExLock hold(&lock_);
        if (LipSyncResourceData* entry = findNoLock(pack)) {
            // A pack already present only gains a user; the value and userType of this call are
            // ignored.
            if (!queryOnly) ++entry->count;
            return;
        }
    }
    if (queryOnly) return;
    const std::uint64_t id = FileIdProbe::makeFileId(kLipFileKind, pack, 0, "Lip");
    if (id == kNoFileId) return;
    auto* space = space_ ? space_ : Varn::Kiva::Engine::Memory::Alternative::GetResourceSeparateHeap();
    LoaderFileMemoryAllocatorResource allocator(space, "Vireo.Lip");
    std::int32_t size = 0;
    if (!io::FileController::loadById(id, &size, &allocator, 0, -1)) return;
    const std::int32_t category = categoryOf(pack, zone_ ? zone_() : -1, userType);
    // The lock was free during the read, so another thread may have entered the same pack by now;
    // addPack looks again before it inserts.
    addPack(pack, allocator.takeHandle(), std::uint32_t(size), value, category);
}

bool LipSyncResourceLoader::addPack(const FixedName& pack, LipBlock* block, std::uint32_t size, std::int32_t value,
                                    std::int32_t category) {
    if (!block) return false;
    // relocate must succeed before the table is read below. The size is checked against the block
    // first, so that the reader stays inside it.
    auto* package = static_cast<std::uint8_t*>(block->GetAddress());
    // The package's table decides the offsets; a damaged one is refused by the reader.
    if (!package || size > block->GetSize() || !ds::XkqPackage::relocate(package, size)) {
        block->Unlock();
        freeMovableHandle(block);
        return false;
    }
    const std::uint32_t n = ds::XkqPackage::entryCount(package, size);
    auto* entry = new (std::nothrow) LipSyncResourceData();
    auto* offsets = n ? new (std::nothrow) std::int32_t[n] : nullptr;
    if (!entry || (n && !offsets)) {
        // The entry does not hold the block yet, so deleting it leaves the block to be freed here,
        // once.
        delete entry;
        delete[] offsets;
        block->Unlock();
        freeMovableHandle(block);
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        FixedName name;
        std::uint32_t offset = 0, dataSize = 0;
        // Entries the reader refuses get -1, which the manipulator takes as no data. Offsets are
        // kept instead of pointers because the block is asked for its address again at each use.
        offsets[i] = ds::XkqPackage::entryAt(package, size, i, &name, &offset, &dataSize) ? std::int32_t(offset) : -1;
    }
    entry->name = pack;
    entry->block = block;
    entry->offsets = offsets;
    entry->offsetCount = n;
    entry->value = value;
    entry->size = size;
    entry->category = category;
    ThreadUtil::MutexExLock hold(&lock_);
    if (findNoLock(pack)) {
        // Another thread read the same pack meanwhile: its entry counts one more user.
        ++findNoLock(pack)->count;
        block->Unlock();
        // The entry owns the block by now, so its destructor frees block and offsets. The result
        // is false although the caller has been counted as a user.
        delete entry;
        return false;
    }
    // Charged only once the entry is sure to stay, so the paths that give the block back have
    // nothing to refund.
    charge(category, std::int32_t(size));
    buckets_[FixedName::hash(pack) & (kLipSyncBuckets - 1)].pushBack(entry);
    block->Unlock();
    return true;
}

// The caller must hold the lock. The refund uses the category stored at load time, so it matches
// the charge even if the zone has changed since.
void LipSyncResourceLoader::destroyNoLock(LipSyncResourceData* entry, bool chargeBack) {
    buckets_[FixedName::hash(entry->name) & (kLipSyncBuckets - 1)].remove(entry);
    if (chargeBack && !entry->external) charge(entry->category, -std::int32_t(entry->size));
    delete entry;
}

void LipSyncResourceLoader::dropUser(const FixedName& name, bool chargeBack) {
    ThreadUtil::MutexExLock hold(&lock_);
    LipSyncResourceData* entry = findNoLock(name);
    if (!entry) return;
    // count holds the users beyond the first: only a release that finds none left destroys.
    if (entry->count > 0) {
        --entry->count;
        return;
    }
    destroyNoLock(entry, chargeBack);
}

void LipSyncResourceLoader::release(const FixedName& pack) { dropUser(pack, true); }

void LipSyncResourceLoader::registerVoiceData(const FixedName& name, LipBlock* block) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (LipSyncResourceData* entry = findNoLock(name)) {
        // A name already present keeps its first block; the new one is not stored.
        ++entry->count;
        return;
    }
    auto* entry = new (std::nothrow) LipSyncResourceData();
    if (!entry) return;
    entry->name = name;
    entry->block = block;
    entry->external = 1;
    buckets_[FixedName::hash(name) & (kLipSyncBuckets - 1)].pushBack(entry);
}

// No refund, since registering a voice block charged nothing.
void LipSyncResourceLoader::unregisterVoiceData(const FixedName& name) { dropUser(name, false); }

void LipSyncResourceLoader::unloadAll() {
    ThreadUtil::MutexExLock hold(&lock_);
    for (Gf::GfList& bucket : buckets_) {
        Gf::GfListNode* node = bucket.head;
        while (node) {
            // Read before the entry may be deleted, as the node is part of it.
            Gf::GfListNode* next = node->next;
            auto* entry = static_cast<LipSyncResourceData*>(static_cast<Gf::GfHashedNodeBase<LipSyncResourceData>*>(node));
            // Packs go whatever their user count is.
            if (!entry->external && entry->block) destroyNoLock(entry, true);
            node = next;
        }
    }
}

LipSyncResourceManipulator::LipSyncResourceManipulator(LipSyncResourceLoader* loader, const FixedName& pack,
                                                       const FixedName& entryName)
    : loader_(loader) {
    // The early returns below leave the lock held; the destructor releases it in every case.
    // Threads that load or release meanwhile wait, so a manipulator should be short-lived.
    ThreadUtil::MutexEx::lock(loader_->lock());
    if (LipSyncResourceData* voice = loader_->findNoLock(entryName); voice && voice->external) {
        LipBlock* block = voice->block;
        auto* base = block ? static_cast<const std::uint8_t*>(block->GetAddress()) : nullptr;
        const std::uint32_t size = block ? block->GetSize() : 0;
        std::uint32_t offset = 0;
        // The size must reach 20 bytes to hold the 4-byte offset at 16, which also keeps size - 4
        // from wrapping. In a block of 100 bytes the greatest offset accepted is 96. A voice entry
        // that fails the test does not fall back to the pack.
        if (base && size >= kVoiceLipOffsetAt + 4) std::memcpy(&offset, base + kVoiceLipOffsetAt, 4);
        // The stored offset comes from the file: the chunk's tag must lie inside the block.
        if (base && size >= kVoiceLipOffsetAt + 4 && offset <= size - 4 && std::memcmp(base + offset, "SRD", 3) == 0) {
            data_ = base + offset;
            size_ = size - offset;
            block_ = block;
        }
        return;
    }
    LipSyncResourceData* entry = loader_->findNoLock(pack);
    if (!entry || entry->external || !entry->block) return;
    auto* package = static_cast<const std::uint8_t*>(entry->block->GetAddress());
    const std::int32_t index = ds::XkqPackage::findEntryIndex(package, entry->size, entryName);
    // The index comes from the package and the offset table was built at load time, so the index
    // is checked against the table's length before use.
    if (index < 0 || std::uint32_t(index) >= entry->offsetCount || entry->offsets[index] < 0) return;
    FixedName name;
    std::uint32_t offset = 0, dataSize = 0;
    if (!ds::XkqPackage::entryAt(package, entry->size, std::uint32_t(index), &name, &offset, &dataSize)) return;
    data_ = package + entry->offsets[index];
    size_ = dataSize;
    block_ = entry->block;
}

LipSyncResourceManipulator::~LipSyncResourceManipulator() { ThreadUtil::MutexEx::unlock(loader_->lock()); }

}  // namespace vireo::loader
