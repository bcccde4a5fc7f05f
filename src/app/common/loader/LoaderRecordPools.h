// The loader module's fixed record pools: arrays in static storage with an occupancy bitmap,
// a count and their own lock, created on first use (createLoaderRecordPools creates them
// all at once, for the resident initialiser). allocate hands out raw memory (the caller
// constructs in place) or null when the pool is full; free ignores pointers outside the
// pool. A pool lock is always taken inside a reference table's lock, never around one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

class RecordPoolBase {
public:
    // count bits of bitmap (count / 32 words, rounded up), records of recordSize bytes.
    RecordPoolBase(unsigned char* records, std::uint32_t* bitmap, std::size_t recordSize, std::uint32_t capacity);
    RecordPoolBase(const RecordPoolBase&) = delete;
    RecordPoolBase& operator=(const RecordPoolBase&) = delete;

    void* allocate();
    void free(void* record);
    // The index of a record of this pool, or -1 for any other pointer.
    std::int32_t indexOf(const void* record) const;
    void* recordAt(std::uint32_t index) const;
    bool contains(const void* record) const { return indexOf(record) >= 0; }
    std::uint32_t inUse();
    std::uint32_t capacity() const { return capacity_; }
    void createLock();

private:
    unsigned char* records_;
    std::uint32_t* bitmap_;
    std::size_t recordSize_;
    std::uint32_t capacity_;
    std::uint32_t count_ = 0;
    ThreadUtil::MutexEx lock_;
    std::once_flag created_;
};

template <std::size_t RecordSize, std::size_t Alignment, std::uint32_t Capacity>
class RecordPool : public RecordPoolBase {
public:
    RecordPool() : RecordPoolBase(storage_, bitmap_, RecordSize, Capacity) {}

private:
    static constexpr std::size_t kStride = (RecordSize + Alignment - 1) / Alignment * Alignment;
    alignas(Alignment) unsigned char storage_[kStride * Capacity] = {};
    std::uint32_t bitmap_[(Capacity + 31) / 32] = {};
};

// {next; previous; payload}: chains pack containers into an action pack's container list.
struct LoaderListLink {
    LoaderListLink* next;
    LoaderListLink* prev;
    void* payload;
};

constexpr std::uint32_t kReferenceCounterPoolSize = 12288;
constexpr std::uint32_t kListLinkPoolSize = 256;
constexpr std::uint32_t kStaticPackPoolSize = 128;

RecordPoolBase& referenceCounterPool();
RecordPoolBase& listLinkPool();
// PackedResourceData (12,288) and PackedResourceDataContainer (256) records.
RecordPoolBase& packResourcePool();
RecordPoolBase& packContainerPool();
// The battle pack loader's static-pack records (128).
RecordPoolBase& staticPackPool();

// Creates every pool's lock now (otherwise each is created on its first use).
void createLoaderRecordPools();

}  // namespace vireo::loader
