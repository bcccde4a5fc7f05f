/*
 * Hands out fixed-size records from storage supplied at construction, tracking each with one
 * bitmap bit under the pool's lock. Allocation takes the lowest clear bit, and free maps the
 * address back to its index to clear it. The lock is created on first use or up front by
 * createLoaderRecordPools.
 */
#include <app/common/loader/LoaderRecordPools.h>

#include <app/common/loader/ResourceReferenceManager.h>

namespace vireo::loader {

using ThreadUtil::MutexEx;

RecordPoolBase::RecordPoolBase(unsigned char* records, std::uint32_t* bitmap, std::size_t recordSize,
                               std::uint32_t capacity)
    : records_(records), bitmap_(bitmap), recordSize_(recordSize), capacity_(capacity) {}

void RecordPoolBase::createLock() {
    // Several threads may arrive here first together; call_once lets one create the lock while the
    // others wait.
    std::call_once(created_, [this] {
        MutexEx::prepare(&lock_);
        MutexEx::create(&lock_);
    });
}

void* RecordPoolBase::allocate() {
    createLock();
    MutexEx::lock(&lock_);
    void* record = nullptr;
    const std::uint32_t words = (capacity_ + 31) / 32;
    for (std::uint32_t w = 0; w < words; ++w) {
        // A full word must be skipped, since counting trailing zeros of its complement, 0, is
        // undefined.
        if (bitmap_[w] == 0xFFFFFFFFu) continue;
        const std::uint32_t index = w * 32 + std::uint32_t(__builtin_ctz(~bitmap_[w]));
        // The last word may have bits beyond the capacity. With 40 records all used, word 1 is
        // 0xFF and gives index 32 + 8 = 40, so the result stays null.
        if (index < capacity_) {
            bitmap_[w] |= 1u << (index % 32);
            ++count_;
            record = records_ + std::size_t(index) * recordSize_;
        }
        break;
    }
    MutexEx::unlock(&lock_);
    return record;
}

void RecordPoolBase::free(void* record) {
    const std::int32_t index = indexOf(record);
    // Null and foreign addresses are ignored.
    if (index < 0) return;
    createLock();
    MutexEx::lock(&lock_);
    const std::uint32_t bit = 1u << (index % 32);
    // Freeing a record that is already free changes nothing, which keeps count_ equal to the set
    // bits.
    if (bitmap_[index / 32] & bit) {
        bitmap_[index / 32] &= ~bit;
        --count_;
    }
    MutexEx::unlock(&lock_);
}

std::int32_t RecordPoolBase::indexOf(const void* record) const {
    const auto* p = static_cast<const unsigned char*>(record);
    if (p < records_ || p >= records_ + std::size_t(capacity_) * recordSize_) return -1;
    const std::size_t offset = std::size_t(p - records_);
    // Only the start of a record counts: with 24-byte records, offset 48 is index 2 and offset 50
    // gives -1.
    if (offset % recordSize_ != 0) return -1;
    return static_cast<std::int32_t>(offset / recordSize_);
}

// Checks the range only; the record may be free.
void* RecordPoolBase::recordAt(std::uint32_t index) const {
    return index < capacity_ ? records_ + std::size_t(index) * recordSize_ : nullptr;
}

std::uint32_t RecordPoolBase::inUse() {
    createLock();
    MutexEx::lock(&lock_);
    const std::uint32_t n = count_;
    MutexEx::unlock(&lock_);
    return n;
}

namespace {

template <class T, std::uint32_t Capacity>
using PoolOf = RecordPool<sizeof(T), alignof(T), Capacity>;

PoolOf<ResourceReferenceCounter, kReferenceCounterPoolSize> gCounterPool;
PoolOf<LoaderListLink, kListLinkPoolSize> gListLinkPool;

}  // namespace

RecordPoolBase& referenceCounterPool() {
    return gCounterPool;
}

RecordPoolBase& listLinkPool() {
    return gListLinkPool;
}

void createLoaderRecordPools() {
    gCounterPool.createLock();
    gListLinkPool.createLock();
    packResourcePool().createLock();
    packContainerPool().createLock();
    staticPackPool().createLock();
}

}  // namespace vireo::loader
