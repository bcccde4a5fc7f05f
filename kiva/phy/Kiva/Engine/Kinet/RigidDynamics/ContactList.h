// Contact lists: the shared, reference-counted result of RigidBody::QueryContacts, made of
// chunks of 64 entries taken from the world's chunk pool (blocks of 32 chunks, one
// occupancy mask each). Taking and releasing chunks and counting references happen under
// the pool's lock, so lists may be held and released on any thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Threading/Lock.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

struct ContactEntry {
    Vector point;
    Vector normal;
    float depth;
    Shape* shape;          // the other shape
    std::int32_t feature;  // the other shape's triangle for a mesh, else 0
};

class ContactChunkPool;

// One chunk; the first chunk of a list carries the list's totals and reference count.
struct ContactChunk {
    static constexpr std::int32_t kEntries = 64;
    ContactChunk* next;
    ContactChunkPool* pool;
    std::int32_t count;       // entries (first chunk: of the whole list)
    std::int32_t chunkCount;  // first chunk: chunks in the list
    std::int32_t references;  // first chunk
    ContactEntry entries[kEntries];
};

class ContactChunkPool {
public:
    static constexpr std::uint32_t kChunksPerBlock = 32;

    ContactChunkPool() = default;
    ~ContactChunkPool();
    ContactChunkPool(const ContactChunkPool&) = delete;
    ContactChunkPool& operator=(const ContactChunkPool&) = delete;

    bool Initialize();  // one block; false when it cannot be had

    // A list with room for n entries (at least one chunk), one reference, count n; null
    // when the allocator refuses a new block.
    ContactChunk* TakeList(std::int32_t n);
    // Adds or releases whole chunks at the list's tail so that n entries fit; the count
    // becomes n. False (list unchanged) when a chunk cannot be had.
    bool ResizeList(ContactChunk* list, std::int32_t n);
    // Takes a reference under the lock.
    void AddReference(ContactChunk* list);

    std::uint32_t BlockCount() const { return std::uint32_t(blocks_.Size()); }
    std::uint32_t FreeChunkCount() const { return freeChunks_; }
    std::size_t BlockCapacity() const { return blocks_.Capacity(); }
    Base::Threading::CriticalSection& GetLock() { return lock_; }

    // Unlocked forms; callers hold GetLock().
    ContactChunk* TakeChunkNoLock();
    void ReturnChunkNoLock(ContactChunk* chunk);

private:
    struct Block {
        ContactChunk* chunks;
        std::uint32_t mask;  // bit i: chunk i is taken
    };
    bool AddBlockNoLock();

    Base::Memory::Array<Block> blocks_;
    std::uint32_t freeChunks_ = 0;
    std::uint32_t lastBlock_ = 0;
    Base::Threading::CriticalSection lock_;
};

namespace ContactList {
// Gives the chunk back to its pool: clears its bit and counts it free. A chunk outside
// every block of the pool changes nothing.
void ReturnChunk(ContactChunkPool* pool, ContactChunk* chunk);
// Returns every chunk of the list, tail first, to its pool. Null does nothing. Callers hold
// the pool's lock.
void Release(ContactChunk* list);
}  // namespace ContactList

// A counted handle on a list; Reset drops its reference (the last one returns the chunks).
class ContactListRef {
public:
    ContactListRef() = default;
    ~ContactListRef() { Reset(); }
    ContactListRef(const ContactListRef&) = delete;
    ContactListRef& operator=(const ContactListRef&) = delete;

    // Takes over one reference the caller already holds.
    void Adopt(ContactChunk* list) {
        Reset();
        list_ = list;
    }
    void Reset();
    ContactChunk* Get() const { return list_; }
    std::int32_t Count() const { return list_ ? list_->count : 0; }
    // Entry i of the list (i < Count()).
    const ContactEntry& Entry(std::int32_t i) const;

private:
    ContactChunk* list_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
