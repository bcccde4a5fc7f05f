// One process-wide block pool per class T: a GfMemBlockBuffer of sizeof(T) blocks guarded by
// its own static lock M (a type with static create, lock and unlock over a record, such as
// vireo::ThreadUtil::MutexEx). createPool makes the buffer when absent, destroyPool frees it;
// allocate gives raw storage for one T (null when the pool is absent or empty) and the
// caller constructs in it. Any thread.
#pragma once
#include <util/lib_gf/GfMemBlockBuffer.h>
#include <util/lib_gf/GfStaticLock.h>

#include <cstdint>

namespace Gf {

template <class T, class M>
class GfMemBlockClassWithMutex {
public:
    // True when this call made the pool; false when one already existed.
    static bool createPool(std::uint32_t count) {
        Guard guard;
        if (buffer() != nullptr) return false;
        buffer() = new GfMemBlockBuffer(sizeof(T), count);
        return true;
    }
    // Frees the storage of every block, live or not; the caller has destroyed its objects.
    static void destroyPool() {
        Guard guard;
        delete buffer();
        buffer() = nullptr;
    }
    static bool poolExists() {
        Guard guard;
        return buffer() != nullptr;
    }
    static void* allocate() {
        Guard guard;
        return buffer() != nullptr ? buffer()->allocate() : nullptr;
    }
    // False for a block that is not from the pool (or no pool).
    static bool free(void* block) {
        Guard guard;
        return buffer() != nullptr && buffer()->free(block);
    }
    static bool owns(const void* block) {
        Guard guard;
        return buffer() != nullptr && buffer()->contains(block);
    }
    static std::uint32_t freeCount() {
        Guard guard;
        return buffer() != nullptr ? buffer()->freeCount() : 0;
    }
    // Blocks handed out and not yet freed; 0 without a pool.
    static std::uint32_t liveCount() {
        Guard guard;
        return buffer() != nullptr ? buffer()->capacity() - buffer()->freeCount() : 0;
    }

private:
    using Guard = typename GfStaticLock<GfMemBlockClassWithMutex, M>::Guard;
    static GfMemBlockBuffer*& buffer() {
        static GfMemBlockBuffer* pool = nullptr;
        return pool;
    }
};

}  // namespace Gf
