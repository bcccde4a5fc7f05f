/*
 * Counts the users of loaded resources in a hash table whose bucket array comes from the derived
 * class. A lookup builds a temporary counter as its key; hash and equality use only the name and
 * the type bits, so counts and user bits can change while an entry stays in its bucket. Acquiring
 * an unknown key constructs a counter in pool memory and links it, and the release that reaches
 * zero unlinks it and returns the memory. addReference and setAllCounts run under the caller's
 * lock, while release, the keyed queries and forEach take it themselves.
 */
#include <app/common/loader/ResourceReferenceManager.h>

#include <app/common/loader/LoaderRecordPools.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::loader {

using ThreadUtil::MutexEx;

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
// The state word holds the count in bits 0-9, the user bits in 10-13 and the packed type in 14-31.
constexpr std::uint32_t kCountMask = 0x3ff;
// One past the digit of 'z' (35), so a missing character differs from '0' and "a" does not pack
// like "a0". It still fits in six bits.
constexpr std::uint32_t kAbsentCharacter = 36;

std::uint32_t typeDigit(char c, const char* type) {
    if (c >= '0' && c <= '9') return std::uint32_t(c - '0');
    if (c >= 'a' && c <= 'z') return std::uint32_t(c - 'a' + 10);
    plat::os::fatal("resource type \"%s\": character 0x%02x is not 0-9 or a-z", type,
                    static_cast<unsigned char>(c));
}

// Holds the mutex for a scope, so early returns unlock too. A copy would unlock a second time,
// hence no copying.
struct Guard {
    explicit Guard(MutexEx* m) : mutex(m) { MutexEx::lock(mutex); }
    ~Guard() { MutexEx::unlock(mutex); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    MutexEx* mutex;
};

}  // namespace

std::uint32_t ResourceReferenceCounter::packType(const char* type) {
    const char* text = type ? type : "";
    std::uint32_t packed = 0;
    bool ended = false;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Once the terminator is seen the flag stays set, so nothing behind it is read.
        if (!ended && text[i] == 0) ended = true;
        const std::uint32_t digit = ended ? kAbsentCharacter : typeDigit(text[i], text);
        // The first character lands in the lowest six bits: "txb" gives 29, 33 and 11, packed as
        // 29 + 33 * 64 + 11 * 4096 = 47197.
        packed |= digit << (6 * i);
    }
    if (!ended && text[3] != 0) plat::os::fatal("resource type \"%s\" is longer than three characters", text);
    return packed;
}

ResourceReferenceCounter::ResourceReferenceCounter(const FixedName& name, const char* type)
    : state_(packType(type) << 14), name_(name) {}

bool ResourceReferenceCounter::isEqual(const ResourceReferenceCounter* key) const {
    // The shift drops count and user bits, so a fresh key with count 0 matches a stored counter
    // with any count.
    return name_ == key->name_ && (state_ >> 14) == (key->state_ >> 14);
}

std::uint32_t ResourceReferenceCounter::getHash() const {
    return (state_ >> 14) ^ FixedName::hash(name_);
}

std::int16_t ResourceReferenceCounter::count() const {
    const std::uint32_t raw = state_ & kCountMask;
    // Bit 9 is the sign: 0x1ff reads as 511, 0x3ff as 1023 - 1024 = -1.
    return static_cast<std::int16_t>((raw & 0x200) ? std::int32_t(raw) - 0x400 : std::int32_t(raw));
}

void ResourceReferenceCounter::setCount(std::int32_t value) {
    state_ = (state_ & ~kCountMask) | (std::uint32_t(value) & kCountMask);
}

// --- ResourceReferenceTable ---

ResourceReferenceTable::ResourceReferenceTable(std::uint32_t bucketCount, Gf::GfList* buckets)
    : bucketCount_(bucketCount), buckets_(buckets) {
    // The buckets must not be touched here: ResourceReferenceManager passes its own member array,
    // which is constructed only after this base constructor returns.
    lock_ = ThreadUtil::createLockRecord("reference table");
}

ResourceReferenceTable::~ResourceReferenceTable() {
    ThreadUtil::destroyLockRecord(lock_, "reference table");
}

ResourceReferenceCounter* ResourceReferenceTable::findNoLock(const ResourceReferenceCounter& key) {
    return Gf::findInBucket(buckets_[key.getHash() % bucketCount_], &key);
}

void ResourceReferenceTable::destroyCounter(Gf::GfList& bucket, ResourceReferenceCounter* counter) {
    // Unlinking comes first, while the node's links are still valid. The destructor is called by
    // hand because the object was built with placement new in pool memory.
    bucket.remove(counter);
    counter->~ResourceReferenceCounter();
    referenceCounterPool().free(counter);
}

std::int32_t ResourceReferenceTable::addReference(const FixedName& name, const char* type, std::int32_t ceiling) {
    const ResourceReferenceCounter key(name, type);
    ResourceReferenceCounter* counter = findNoLock(key);
    const bool existed = counter != nullptr;
    if (!counter) {
        void* memory = referenceCounterPool().allocate();
        if (!memory) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "[%s] reference counters exhausted (%u): <%s> cannot be counted", getKindName(),
                             kReferenceCounterPoolSize, name.c_str());
            plat::os::fatal("reference counter pool full (%u)", kReferenceCounterPoolSize);
        }
        counter = new (memory) ResourceReferenceCounter(name, type);
        buckets_[counter->getHash() % bucketCount_].pushBack(counter);
    }
    if (!counter->pinned()) {
        std::int32_t next = counter->count() + 1;
        // With ceiling 1 a second acquire leaves the count at 1, so a single release then ends the
        // entry however many acquires came before.
        if (ceiling >= 0 && next > ceiling) next = ceiling;
        if (next > kReferenceCountMax) {
            // Past 511 the 10-bit count would wrap and a later release would unload a
            // resource that is still held: keep it loaded for good instead.
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "[%s] <%s> [%s] has more than %d references; it stays loaded", getKindName(),
                             name.c_str(), type ? type : "", kReferenceCountMax);
            counter->pin();
            next = kReferenceCountMax;
        }
        counter->setCount(next);
    }
    // A pinned counter skips the counting above but still answers 1.
    if (existed) {
        debugPrintf("***%s: <%s> [%s] is already loaded.\n", getKindName(), name.c_str(), type ? type : "");
        return 1;
    }
    return 0;
}

std::int32_t ResourceReferenceTable::release(const FixedName& name, const char* type) {
    Guard guard(lock_);
    const ResourceReferenceCounter key(name, type);
    ResourceReferenceCounter* counter = findNoLock(key);
    // Releasing an unknown key changes nothing and answers 0.
    if (!counter || counter->pinned()) return 0;
    std::int32_t next = counter->count() - 1;
    // A negative count, possible after setAllCounts, is also brought to zero and ends the entry.
    if (next < 0) next = 0;
    counter->setCount(next);
    if (next != 0) return 0;
    destroyCounter(buckets_[counter->getHash() % bucketCount_], counter);
    return 1;
}

std::int16_t ResourceReferenceTable::getReferenceCount(const FixedName& name, const char* type) {
    Guard guard(lock_);
    const ResourceReferenceCounter key(name, type);
    const ResourceReferenceCounter* counter = findNoLock(key);
    return counter ? counter->count() : 0;
}

bool ResourceReferenceTable::hasReference(const FixedName& name, const char* type) {
    Guard guard(lock_);
    const ResourceReferenceCounter key(name, type);
    return findNoLock(key) != nullptr;
}

void ResourceReferenceTable::addUserBits(const FixedName& name, const char* type, std::uint32_t bits) {
    Guard guard(lock_);
    const ResourceReferenceCounter key(name, type);
    if (ResourceReferenceCounter* counter = findNoLock(key)) counter->setUserBits(counter->userBits() | (bits & 0xf));
}

std::uint32_t ResourceReferenceTable::removeUserBits(const FixedName& name, const char* type, std::uint32_t bits) {
    Guard guard(lock_);
    const ResourceReferenceCounter key(name, type);
    ResourceReferenceCounter* counter = findNoLock(key);
    if (!counter) return 0;
    // User bits do not keep a counter alive; release ignores them. Removing 2 from a mask of 7
    // leaves 5.
    counter->setUserBits(counter->userBits() & ~bits);
    return counter->userBits();
}

void ResourceReferenceTable::forEach(IReferenceCounterVisitor* visitor, ReferenceCounterFunction function,
                                     void* argument, void* userData) {
    Guard guard(lock_);
    for (std::uint32_t b = 0; b < bucketCount_; ++b) {
        for (Gf::GfListNode* n = buckets_[b].head; n != nullptr;) {
            auto* counter = static_cast<ResourceReferenceCounter*>(
                static_cast<Gf::GfHashedNodeBase<ResourceReferenceCounter>*>(n));
            // Steps on before the callbacks, so the walk does not read this counter afterwards.
            // The lock stays held while they run.
            n = n->next;
            if (visitor) visitor->visit(counter);
            if (function) function(counter, argument, userData);
        }
    }
}

void ResourceReferenceTable::setAllCounts(std::int32_t value) {
    for (std::uint32_t b = 0; b < bucketCount_; ++b) {
        for (Gf::GfListNode* n = buckets_[b].head; n != nullptr;) {
            auto* counter = static_cast<ResourceReferenceCounter*>(
                static_cast<Gf::GfHashedNodeBase<ResourceReferenceCounter>*>(n));
            // The next node must be read first, since destroyCounter frees the current one.
            n = n->next;
            if (value == 0) {
                destroyCounter(buckets_[b], counter);
            } else {
                // Without unpinning, later acquires and releases would leave the new count
                // unchanged.
                counter->unpin();
                counter->setCount(value);
            }
        }
    }
}

std::uint32_t ResourceReferenceTable::counterCount() const {
    std::uint32_t n = 0;
    // Adds up the list sizes without taking the lock.
    for (std::uint32_t b = 0; b < bucketCount_; ++b) n += buckets_[b].count;
    return n;
}

}  // namespace vireo::loader
