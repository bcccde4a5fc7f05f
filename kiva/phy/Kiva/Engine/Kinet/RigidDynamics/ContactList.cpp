#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>

#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace Threading = Base::Threading;

ContactChunkPool::~ContactChunkPool() {
    for (Block& block : blocks_) Free(block.chunks);
}

bool ContactChunkPool::Initialize() {
    Threading::ScopedLock guard(lock_);
    return blocks_.Size() > 0 || AddBlockNoLock();
}

bool ContactChunkPool::AddBlockNoLock() {
    void* memory = AllocateAligned(16, sizeof(ContactChunk) * kChunksPerBlock);
    if (!memory) return false;
    if (!blocks_.PushBack(Block{static_cast<ContactChunk*>(memory), 0})) {
        Free(memory);
        return false;
    }
    freeChunks_ += kChunksPerBlock;
    return true;
}

ContactChunk* ContactChunkPool::TakeChunkNoLock() {
    if (freeChunks_ == 0) {
        if (!AddBlockNoLock()) return nullptr;
        lastBlock_ = std::uint32_t(blocks_.Size() - 1);
    }
    const std::uint32_t n = std::uint32_t(blocks_.Size());
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t b = (lastBlock_ + k) % n;
        Block& block = blocks_[b];
        if (block.mask == 0xFFFFFFFFu) continue;
        const std::uint32_t bit = std::uint32_t(__builtin_ctz(~block.mask));
        block.mask |= 1u << bit;
        --freeChunks_;
        lastBlock_ = b;
        ContactChunk* chunk = block.chunks + bit;
        chunk->next = nullptr;
        chunk->pool = this;
        chunk->count = 0;
        chunk->chunkCount = 1;
        chunk->references = 0;
        return chunk;
    }
    return nullptr;  // the free count said otherwise; not reached
}

void ContactChunkPool::ReturnChunkNoLock(ContactChunk* chunk) {
    for (Block& block : blocks_) {
        if (chunk < block.chunks || chunk >= block.chunks + kChunksPerBlock) continue;
        const std::uint32_t bit = std::uint32_t(chunk - block.chunks);
        if (block.mask & (1u << bit)) {
            block.mask &= ~(1u << bit);
            ++freeChunks_;
        }
        return;
    }
}

ContactChunk* ContactChunkPool::TakeList(std::int32_t n) {
    Threading::ScopedLock guard(lock_);
    ContactChunk* head = TakeChunkNoLock();
    if (!head) return nullptr;
    head->references = 1;
    if (!ResizeList(head, n)) {
        ContactList::Release(head);
        return nullptr;
    }
    return head;
}

bool ContactChunkPool::ResizeList(ContactChunk* list, std::int32_t n) {
    Threading::ScopedLock guard(lock_);
    if (n < 0) n = 0;
    const std::int32_t wanted = n == 0 ? 1 : (n + ContactChunk::kEntries - 1) / ContactChunk::kEntries;
    ContactChunk* tail = list;
    std::int32_t have = 1;
    while (have < wanted && tail->next) {
        tail = tail->next;
        ++have;
    }
    if (have < wanted) {
        ContactChunk* firstNew = nullptr;
        ContactChunk* last = tail;
        for (std::int32_t i = have; i < wanted; ++i) {
            ContactChunk* chunk = TakeChunkNoLock();
            if (!chunk) {
                // Undo: the list stays as it was.
                while (firstNew) {
                    ContactChunk* next = firstNew->next;
                    ReturnChunkNoLock(firstNew);
                    firstNew = next;
                }
                tail->next = nullptr;
                return false;
            }
            last->next = chunk;
            if (!firstNew) firstNew = chunk;
            last = chunk;
        }
    } else if (tail->next) {
        ContactChunk* extra = tail->next;
        tail->next = nullptr;
        ContactList::Release(extra);
    }
    list->chunkCount = wanted;
    list->count = n;
    return true;
}

void ContactChunkPool::AddReference(ContactChunk* list) {
    Threading::ScopedLock guard(lock_);
    ++list->references;
}

namespace ContactList {

void ReturnChunk(ContactChunkPool* pool, ContactChunk* chunk) {
    if (pool && chunk) pool->ReturnChunkNoLock(chunk);
}

void Release(ContactChunk* list) {
    if (!list) return;
    // Tail first: walk to the end, returning from the back.
    ContactChunk* chunks[1024];
    std::int32_t n = 0;
    for (ContactChunk* c = list; c; c = c->next) {
        if (n == 1024) {
            // Longer than any list a query makes; give back what was seen so far in order.
            for (std::int32_t i = n - 1; i >= 0; --i) ReturnChunk(chunks[i]->pool, chunks[i]);
            n = 0;
        }
        chunks[n++] = c;
    }
    for (std::int32_t i = n - 1; i >= 0; --i) ReturnChunk(chunks[i]->pool, chunks[i]);
}

}  // namespace ContactList

void ContactListRef::Reset() {
    if (!list_) return;
    ContactChunkPool* pool = list_->pool;
    {
        Threading::ScopedLock guard(pool->GetLock());
        if (--list_->references <= 0) ContactList::Release(list_);
    }
    list_ = nullptr;
}

const ContactEntry& ContactListRef::Entry(std::int32_t i) const {
    const ContactChunk* chunk = list_;
    while (i >= ContactChunk::kEntries) {
        chunk = chunk->next;
        i -= ContactChunk::kEntries;
    }
    return chunk->entries[i];
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
