// Counting the users of shared loaded resources by name and type. The first acquire of a
// key tells its owner to load (addReference answers 0), later ones only count (1); the
// release that takes the count to zero tells it to unload (release answers 1). Counters
// come from the module's fixed counter pool. A count is a 10-bit field: an acquire that
// would pass 511 pins the counter at 511 (one report), and a pinned counter is never
// released, so a resource that is still held is never unloaded.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

constexpr std::int32_t kReferenceCountMax = 511;

class ResourceReferenceCounter : public Gf::GfHashedNodeBase<ResourceReferenceCounter> {
public:
    // type: up to three characters of '0'-'9' and 'a'-'z' (null counts as empty); anything
    // else stops the program.
    ResourceReferenceCounter(const FixedName& name, const char* type);

    bool isEqual(const ResourceReferenceCounter* key) const override;
    std::uint32_t getHash() const override;

    // The signed 10-bit count.
    std::int16_t count() const;
    void setCount(std::int32_t value);
    std::uint32_t userBits() const { return (state_ >> 10) & 0xf; }
    void setUserBits(std::uint32_t bits) { state_ = (state_ & ~(0xfu << 10)) | ((bits & 0xf) << 10); }
    std::uint32_t state() const { return state_; }
    const FixedName& name() const { return name_; }
    bool pinned() const { return pinned_; }
    void pin() { pinned_ = true; }
    void unpin() { pinned_ = false; }

    // The 18-bit packed type of a type text (bits 14-31 of the state word, shifted down).
    static std::uint32_t packType(const char* type);

private:
    std::uint32_t state_;
    FixedName name_;
    bool pinned_ = false;
};

// Visits counters in bucket order.
class IReferenceCounterVisitor {
public:
    virtual void visit(ResourceReferenceCounter* counter) = 0;
    virtual ~IReferenceCounterVisitor() = default;
};
using ReferenceCounterFunction = void (*)(ResourceReferenceCounter* counter, void* argument, void* userData);

class ResourceReferenceTable {
public:
    explicit ResourceReferenceTable(std::uint32_t bucketCount, Gf::GfList* buckets);
    // The lock must not be held. Counters still in the table stay in the pool (owners empty
    // their tables first with setAllCounts (0)).
    virtual ~ResourceReferenceTable();
    ResourceReferenceTable(const ResourceReferenceTable&) = delete;
    ResourceReferenceTable& operator=(const ResourceReferenceTable&) = delete;

    // A short text naming the owner, for logs.
    virtual const char* getKindName() const = 0;

    // The caller holds lock(). 0: a new counter, load the resource; 1: it is already there.
    // ceiling < 0: none. A full counter pool stops the program with a report.
    std::int32_t addReference(const FixedName& name, const char* type, std::int32_t ceiling);
    // 1 when the count reached zero (unload now; the counter is gone), else 0.
    std::int32_t release(const FixedName& name, const char* type);
    std::int16_t getReferenceCount(const FixedName& name, const char* type);
    bool hasReference(const FixedName& name, const char* type);
    void addUserBits(const FixedName& name, const char* type, std::uint32_t bits);
    // The mask left (0 when the key is absent).
    std::uint32_t removeUserBits(const FixedName& name, const char* type, std::uint32_t bits);
    void forEach(IReferenceCounterVisitor* visitor, ReferenceCounterFunction function, void* argument,
                 void* userData);
    // The caller holds lock(). 0 frees every counter; any other value becomes every count.
    void setAllCounts(std::int32_t value);

    void lock() { ThreadUtil::MutexEx::lock(lock_); }
    void unlock() { ThreadUtil::MutexEx::unlock(lock_); }
    std::uint32_t counterCount() const;

private:
    ResourceReferenceCounter* findNoLock(const ResourceReferenceCounter& key);
    void destroyCounter(Gf::GfList& bucket, ResourceReferenceCounter* counter);

    std::uint32_t bucketCount_;
    Gf::GfList* buckets_;
    ThreadUtil::MutexEx* lock_;
};

// N: the reference ceiling its owner passes (-1: none); M: the bucket count.
template <std::int32_t N, std::uint32_t M>
class ResourceReferenceManager : public ResourceReferenceTable {
public:
    static constexpr std::int32_t kCeiling = N;
    ResourceReferenceManager() : ResourceReferenceTable(M, buckets_) {}

private:
    Gf::GfList buckets_[M];
};

class ChrSpecReferenceManager final : public ResourceReferenceManager<1, 148> {
public:
    const char* getKindName() const override { return "Chr"; }
};
class TempResourceReferenceManager final : public ResourceReferenceManager<1, 148> {
public:
    const char* getKindName() const override { return "temp"; }
};
class ChrModelReferenceManager final : public ResourceReferenceManager<148, 148> {
public:
    const char* getKindName() const override { return "ChMdl"; }
};
class ActionReferenceManager final : public ResourceReferenceManager<-1, 128> {
public:
    const char* getKindName() const override { return "Action"; }
};
class CutSceneDataReferenceManager final : public ResourceReferenceManager<1, 32> {
public:
    const char* getKindName() const override { return "CutSceneData"; }
};
class BattlePackReferenceManager final : public ResourceReferenceManager<-1, 256> {
public:
    const char* getKindName() const override { return "BattlePack"; }
};

}  // namespace vireo::loader
