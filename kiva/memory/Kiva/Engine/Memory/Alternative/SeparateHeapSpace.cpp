/*
 * Manages a caller-supplied region as a list of records, used blocks and free ranges alike, that
 * covers it without gaps from the highest address down to the lowest. Allocation splits a free
 * record, freeing merges neighbours, and the compaction passes move unpinned blocks into free
 * ranges and then tell their listeners. Handles are the records themselves, and sub-handles reach
 * their memory through the root record, so a move updates one address. Records come from two
 * pools, and an empty pool stops the program. Allocation, freeing and compaction take the space's
 * lock; the private helpers and the debug view expect it to be held.
 */
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "AlternativeLocal.h"

namespace Varn::Kiva::Engine::Memory::Alternative {

using Detail::RoundDown;
using Detail::RoundUp;

// A listener registered on one handle, kept in the handle's listener list.
struct HandleListenerElement : Link {
    IHandleListener* listener = nullptr;
    std::uint32_t userValue = 0;
};

// One record per block of the region (used or free) and per sub-handle. Roots sit in the
// space's block list; sub-handles in their root's sub-handle list, with address null and an
// offset into the root.
class SeparateHeapBlock final : public IBlock, public IHandle, public Link {
public:
    // A new record is a free root with alignment 1, so the Capacity of a free range equals its
    // size.
    explicit SeparateHeapBlock(SeparateHeapSpace* owner) : space(owner), root(this) {}
    ~SeparateHeapBlock() override = default;

    void* GetRecord() override { return this; }
    std::uint32_t GetReserved() override { return 0; }

    void* GetAddress() override {
        // Waits for a pass running on another thread, which may be changing the root's address.
        plat::os::ScopedCriticalSection guard(space->lock_);
        return Address();
    }
    std::uint32_t GetSize() override { return size; }
    std::uint32_t GetAlignment() override { return alignment; }
    const char* GetLabel() override { return label; }
    IBlock* GetBlock() override { return this; }
    ISpace* GetSpace() override { return space; }
    void* Lock() override;
    void Unlock() override;
    IHandle* CreateSubHandle(std::uint32_t subOffset, std::uint32_t subSize, std::uint32_t subAlignment,
                             const char* subLabel) override;
    void ReleaseSubHandle(IHandle* subHandle) override;
    HandleListenerElement* AddListener(IHandleListener* listener, std::uint32_t userValue) override;
    void RemoveListener(HandleListenerElement* record) override;

    // A sub-handle has no address of its own, so it follows when the root's address changes; a
    // root has offset 0.
    unsigned char* Address() const { return root->address + offset; }
    // The bytes a block really occupies: 100 bytes at alignment 32 take 128. size keeps the
    // requested figure, so arithmetic on ranges must use Capacity.
    std::uint64_t Capacity() const { return RoundUp(size, alignment); }
    bool IsRoot() const { return root == this; }
    // Returns the listener and sub-handle records to their pools and takes this handle's
    // pins off its root; the record itself stays linked.
    void ReleaseContents();

    static SeparateHeapBlock* FromLink(Link* link) { return static_cast<SeparateHeapBlock*>(link); }

    SeparateHeapSpace* space;
    unsigned char* address = nullptr;
    std::uint32_t size = 0;
    std::uint32_t alignment = 1;
    const char* label = nullptr;
    bool used = false;
    std::uint32_t offset = 0;
    SeparateHeapBlock* root;
    // On a root this also counts the pins of its sub-handles, and the compaction passes skip a
    // root while it is not 0.
    std::uint32_t pinCount = 0;
    Link listeners;
    Link subHandles;
};

static_assert(sizeof(SeparateHeapBlock) <= kBlockRecordSize,
              "block records outgrew their pool's record size");
static_assert(sizeof(HandleListenerElement) <= kListenerRecordSize,
              "listener records outgrew their pool's record size");

namespace {

void* DefaultMove(void* destination, const void* source, std::size_t count) {
    return std::memmove(destination, source, count);
}
void* DefaultCopy(void* destination, const void* source, std::size_t count) {
    return std::memcpy(destination, source, count);
}
void NoBeforeMove(IHandle*, void*) {}
// Freed bytes keep their old contents unless a fill function is installed; the 0xCC passed by the
// space has no effect here.
void NoFill(void*, int, std::size_t) {}
const char* NameOf(const char* name) {
    return name ? name : "Unknown";
}

std::uint32_t CountLinks(const Link& head) {
    std::uint32_t n = 0;
    for (const Link* l = head.next; l != &head; l = l->next) ++n;
    return n;
}

}  // namespace

// ---- handles ----

void* SeparateHeapBlock::Lock() {
    plat::os::ScopedCriticalSection guard(space->lock_);
    ++pinCount;
    ++root->pinCount;  // a root counts 2 per Lock
    return Address();
}

void SeparateHeapBlock::Unlock() {
    plat::os::ScopedCriticalSection guard(space->lock_);
    // A root's own Lock adds 2, so a count of 1 on a root comes from a sub-handle and is not the
    // root's to take off.
    if (pinCount < (IsRoot() ? 2u : 1u))
        plat::os::fatal("[%s] Unlock of a handle (%s) that is not locked", NameOf(space->name_),
                        label ? label : "Unknown");
    --pinCount;
    --root->pinCount;
}

IHandle* SeparateHeapBlock::CreateSubHandle(std::uint32_t subOffset, std::uint32_t subSize,
                                            std::uint32_t subAlignment, const char* subLabel) {
    plat::os::ScopedCriticalSection guard(space->lock_);
    // An empty range at the very end, with the offset equal to size, is accepted.
    if (std::uint64_t{subOffset} + subSize > size) {
        char text[256];
        std::snprintf(text, sizeof text, "[%s] sub-handle %u+%u outside its %u-byte handle\n",
                      NameOf(space->name_), subOffset, subSize, size);
        EngineLog(text, 2);
        return nullptr;
    }
    SeparateHeapBlock* sub = space->NewRecord();
    sub->size = subSize;
    sub->alignment = subAlignment == 0 ? 1 : subAlignment;
    sub->label = subLabel;
    sub->used = true;
    // Offsets add up from the root: a sub-handle at 64 inside one at 256 gets 320. It is linked to
    // the root and not to this handle, so releasing this handle leaves it alive.
    sub->offset = offset + subOffset;
    sub->root = root;
    sub->InsertBefore(&root->subHandles);
    return sub;
}

void SeparateHeapBlock::ReleaseSubHandle(IHandle* subHandle) {
    if (!subHandle) return;
    plat::os::ScopedCriticalSection guard(space->lock_);
    if (subHandle->GetSpace() != space)
        plat::os::fatal("[%s] releasing a sub-handle of another space", NameOf(space->name_));
    auto* sub = static_cast<SeparateHeapBlock*>(subHandle);
    // Only the roots are compared, so any handle onto the same block may release the sub-handle.
    if (sub->IsRoot() || sub->root != root)
        plat::os::fatal("[%s] releasing a handle that is not a sub-handle of this block",
                        NameOf(space->name_));
    sub->ReleaseContents();
    space->ReleaseRecord(sub);
}

HandleListenerElement* SeparateHeapBlock::AddListener(IHandleListener* listener, std::uint32_t userValue) {
    plat::os::ScopedCriticalSection guard(space->lock_);
    HandleListenerElement* record = space->NewListenerRecord();
    record->listener = listener;
    record->userValue = userValue;
    // Added at the tail, so listeners are told of a move in the order they were registered.
    record->InsertBefore(&listeners);
    return record;
}

void SeparateHeapBlock::RemoveListener(HandleListenerElement* record) {
    if (!record) return;
    plat::os::ScopedCriticalSection guard(space->lock_);
    // The record unlinks itself when destroyed, so this handle's list is not searched.
    space->ReleaseListenerRecord(record);
}

void SeparateHeapBlock::ReleaseContents() {
    while (!listeners.IsEmpty())
        space->ReleaseListenerRecord(static_cast<HandleListenerElement*>(listeners.next));
    // Only a root has entries in this list, so the recursion goes one level deep.
    while (!subHandles.IsEmpty()) {
        SeparateHeapBlock* sub = FromLink(subHandles.next);
        sub->ReleaseContents();
        space->ReleaseRecord(sub);
    }
    if (!IsRoot()) {
        // A root locked once and its sub-handle locked twice give the root a count of 4. Releasing
        // the sub-handle leaves 2, so the root's own pin still holds.
        root->pinCount -= pinCount;
        pinCount = 0;
    }
}

// ---- the space ----

SeparateHeapSpace* createSeparateHeapSpace(std::size_t size, void* memory, Space* parent,
                                           FixedAllocatorCompound* blockRecordPool,
                                           FixedAllocatorCompound* listenerRecordPool, const char* name) {
    if (!parent || !memory || size > kMaxSeparateHeapSize) {
        char text[256];
        std::snprintf(text, sizeof text, "[%s] no separate heap over %zu bytes at %p\n",
                      name ? name : "Unknown", size, memory);
        EngineLog(text, 2);
        return nullptr;
    }
    // The space object lives in the parent's memory and not in the region, which leaves the whole
    // region to blocks. destroyAlternativeSpace returns the object to the same parent.
    void* place = parent->Allocate(sizeof(SeparateHeapSpace), "Kiva.Memory.Alternative");
    if (!place) return nullptr;
    return new (place) SeparateHeapSpace(size, memory, parent, blockRecordPool, listenerRecordPool, name);
}

SeparateHeapSpace::SeparateHeapSpace(std::size_t size, void* memory, Space* parent,
                                     FixedAllocatorCompound* blockRecordPool,
                                     FixedAllocatorCompound* listenerRecordPool, const char* name)
    : size_(size),
      memory_(static_cast<unsigned char*>(memory)),
      parent_(parent),
      blockPool_(blockRecordPool),
      listenerPool_(listenerRecordPool),
      name_(name),
      beforeMove_(NoBeforeMove),
      move_(DefaultMove),
      copy_(DefaultCopy),
      fill_(NoFill) {
    if (size_ > kMaxSeparateHeapSize)
        plat::os::fatal("[%s] separate heap of %zu bytes is too large", NameOf(name_), size_);
    // The region starts as one free range; from here on, splits and merges must keep each byte in
    // exactly one record.
    NewFreeRecord(memory_, size_)->InsertAfter(&blocks_);
}

SeparateHeapSpace::~SeparateHeapSpace() {
    plat::os::ScopedCriticalSection guard(lock_);
    // Blocks still allocated are abandoned, but their records must not stay taken from
    // pools that other spaces share.
    while (!blocks_.IsEmpty()) {
        SeparateHeapBlock* record = SeparateHeapBlock::FromLink(blocks_.next);
        record->ReleaseContents();
        ReleaseRecord(record);
    }
}

SeparateHeapBlock* SeparateHeapSpace::NewRecord() {
    void* place = blockPool_ ? blockPool_->Take() : nullptr;
    // Callers use the result unchecked, because an empty or absent pool ends the program here.
    if (!place) plat::os::fatal("[%s] the block-record pool is empty", NameOf(name_));
    return new (place) SeparateHeapBlock(this);
}

void SeparateHeapSpace::ReleaseRecord(SeparateHeapBlock* record) {
    // ReleaseContents must come first for a record with listeners or sub-handles: destroying the
    // list heads only detaches the heads and would leave those records taken from their pools. The
    // destructor runs before Return because the pool writes its chain link over the record's first
    // bytes.
    record->~SeparateHeapBlock();  // unlinks it
    blockPool_->Return(record);
}

HandleListenerElement* SeparateHeapSpace::NewListenerRecord() {
    void* place = listenerPool_ ? listenerPool_->Take() : nullptr;
    if (!place) plat::os::fatal("[%s] the listener-record pool is empty", NameOf(name_));
    return new (place) HandleListenerElement;
}

void SeparateHeapSpace::ReleaseListenerRecord(HandleListenerElement* record) {
    record->~HandleListenerElement();
    listenerPool_->Return(record);
}

// The record comes back unlinked; the caller must insert it where its address belongs in the list.
SeparateHeapBlock* SeparateHeapSpace::NewFreeRecord(unsigned char* address, std::size_t size) {
    SeparateHeapBlock* record = NewRecord();
    record->address = address;
    record->size = static_cast<std::uint32_t>(size);
    return record;
}

// The list runs from high to low addresses, so the neighbour above is prev and the one below is
// next. At either end of the region the answer is null.
SeparateHeapBlock* SeparateHeapSpace::Above(SeparateHeapBlock* record) {
    return record->prev == &blocks_ ? nullptr : SeparateHeapBlock::FromLink(record->prev);
}
SeparateHeapBlock* SeparateHeapSpace::Below(SeparateHeapBlock* record) {
    return record->next == &blocks_ ? nullptr : SeparateHeapBlock::FromLink(record->next);
}
SeparateHeapBlock* SeparateHeapSpace::Lowest() {
    return blocks_.prev == &blocks_ ? nullptr : SeparateHeapBlock::FromLink(blocks_.prev);
}
SeparateHeapBlock* SeparateHeapSpace::Highest() {
    return blocks_.next == &blocks_ ? nullptr : SeparateHeapBlock::FromLink(blocks_.next);
}

IHandle* SeparateHeapSpace::AllocateHandle(std::size_t size, std::uint32_t alignment, const char* label) {
    plat::os::ScopedCriticalSection guard(lock_);
    if (alignment == 0) alignment = 1;
    const std::uint64_t rounded = RoundUp(size, alignment);
    SeparateHeapBlock* hole = nullptr;
    std::uint64_t pad = 0;
    // An oversized request skips the search and fails below with hole still null, which keeps the
    // later casts of the size to 32 bits exact.
    if (size <= Detail::kMaxHandleSize) {
        // The highest free range that fits is taken, not the tightest. For 100 bytes at alignment
        // 32, a 256-byte hole at 0x1008 gives rounded 128 and pad 24, so the block starts at
        // 0x1020 and 104 bytes stay free above it.
        for (SeparateHeapBlock* r = Highest(); r; r = Below(r)) {
            if (r->used) continue;
            const auto start = reinterpret_cast<std::uintptr_t>(r->address);
            const std::uint64_t p = RoundUp(start, alignment) - start;
            if (r->size >= rounded + p) {
                hole = r;
                pad = p;
                break;
            }
        }
    }
    if (!hole) {
        Detail::LogAllocationFailure(rounded, label, name_);
        return nullptr;
    }

    unsigned char* const start = hole->address;
    const std::uint64_t rest = hole->size - pad - rounded;
    // Even an exact fit needs a spare record for a moment, because the hole's own record goes back
    // to the pool last.
    SeparateHeapBlock* block = NewRecord();
    block->address = start + pad;
    block->size = static_cast<std::uint32_t>(size);
    block->alignment = alignment;
    block->label = label;
    block->used = true;
    block->InsertBefore(hole);
    if (rest != 0) NewFreeRecord(start + pad + rounded, rest)->InsertBefore(block);
    // The hole's record lives on as the padding below the block, or is given up when there is no
    // padding.
    if (pad != 0)
        hole->size = static_cast<std::uint32_t>(pad);
    else
        ReleaseRecord(hole);

    // Both hooks run with the lock held and receive the requested size, not the rounded one.
    if (allocHook_) allocHook_(block->GetSize(), block->GetLabel());
    return block;
}

void SeparateHeapSpace::FreeHandle(IHandle* handle) {
    if (!handle) return;
    // The owner is asked through the virtual call before the cast below, which would be wrong for
    // a handle of another kind of space.
    if (handle->GetSpace() != this)
        plat::os::fatal("[%s] freeing a handle (%s) of another space", NameOf(name_),
                        handle->GetLabel() ? handle->GetLabel() : "Unknown");
    plat::os::ScopedCriticalSection guard(lock_);
    auto* block = static_cast<SeparateHeapBlock*>(handle);
    if (!block->IsRoot() || !block->used)
        plat::os::fatal(
            "[%s] FreeHandle of a sub-handle or a free block; release sub-handles through their root",
            NameOf(name_));
    if (freeHook_) freeHook_(block->size, block->label);

    unsigned char* start = block->address;
    // Capacity gives back the rounding bytes as well as the requested ones.
    std::uint64_t length = block->Capacity();
    fill_(start, 0xCC, length);
    // Merging on both sides keeps free ranges from lying side by side, so the size of a hole is
    // all the room there is at that spot.
    if (SeparateHeapBlock* below = Below(block); below && !below->used) {
        start = below->address;
        length += below->size;
        ReleaseRecord(below);
    }
    if (SeparateHeapBlock* above = Above(block); above && !above->used) {
        length += above->size;
        ReleaseRecord(above);
    }
    // Read only after the merges, because the free record that was below may just have gone back
    // to the pool.
    Link* position = block->next;
    block->ReleaseContents();
    ReleaseRecord(block);
    NewFreeRecord(start, length)->InsertBefore(position);
}

bool SeparateHeapSpace::IsCompacting() {
    // Another thread waits here until the pass is over and then reads false. True is seen by code
    // the pass itself calls, such as a listener.
    plat::os::ScopedCriticalSection guard(lock_);
    return compacting_;
}

void SeparateHeapSpace::SetHooks(HandleAllocHook allocHook, HandleFreeHook freeHook) {
    plat::os::ScopedCriticalSection guard(lock_);
    allocHook_ = allocHook;
    freeHook_ = freeHook;
}

// move has to cope with overlapping ranges, as memmove does; copy is used where source and
// destination lie apart. A null argument restores the default.
void SeparateHeapSpace::SetMoveFunctions(BeforeMoveFunction beforeMove, MoveFunction move, MoveFunction copy,
                                         FillFunction fill) {
    plat::os::ScopedCriticalSection guard(lock_);
    beforeMove_ = beforeMove ? beforeMove : NoBeforeMove;
    move_ = move ? move : DefaultMove;
    copy_ = copy ? copy : DefaultCopy;
    fill_ = fill ? fill : NoFill;
}

// ---- compaction ----

void SeparateHeapSpace::CompactLow() {
    plat::os::ScopedCriticalSection guard(lock_);
    compacting_ = true;
    LowPass(false);
    compacting_ = false;
    // Makes the next CompactAlternating begin with a high pass.
    direction_ = false;
}

void SeparateHeapSpace::NotifyCompactionCandidates() {
    plat::os::ScopedCriticalSection guard(lock_);
    compacting_ = true;
    // direction_ stays as it was, so a dry run does not disturb the alternation.
    LowPass(true);
    compacting_ = false;
}

void SeparateHeapSpace::CompactAlternating() {
    plat::os::ScopedCriticalSection guard(lock_);
    compacting_ = true;
    if (!direction_) {
        HighPass();
        direction_ = true;
    } else {
        LowPass(false);
        direction_ = false;
    }
    compacting_ = false;
}

// Walks the holes from the bottom up. For each it takes the nearest unpinned block above that can
// go in, then carries on above that block, so the pass never turns back and must end.
void SeparateHeapSpace::LowPass(bool dryRun) {
    SeparateHeapBlock* hole = Lowest();
    while (hole) {
        if (hole->used) {
            hole = Above(hole);
            continue;
        }
        const auto low = reinterpret_cast<std::uintptr_t>(hole->address);
        const std::uint64_t end = low + hole->size;
        SeparateHeapBlock* chosen = nullptr;
        std::uint64_t to = 0;
        bool adjacent = false;
        bool first = true;
        for (SeparateHeapBlock* m = Above(hole); m; m = Above(m), first = false) {
            if (!m->used || m->pinCount != 0) continue;
            const std::uint64_t d = RoundUp(low, m->alignment);
            // Right above the hole the block may slide into part of it; further up it must fit.
            if (first ? d < end : d + m->Capacity() <= end) {
                chosen = m;
                to = d;
                adjacent = first;
                break;
            }
        }
        if (!chosen) {
            hole = Above(hole);
            continue;
        }
        auto* destination = reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(to));
        if (dryRun)
            Notify(chosen, 0);
        else if (adjacent)
            SlideDown(hole, chosen, destination);
        else
            MoveInto(hole, chosen, destination, false);
        // After a move the block sits in the hole, so the next record above it covers any room
        // left there. The old hole pointer may name a released record and must not be used.
        hole = Above(chosen);
    }
}

// Works from the top down and puts each block as high in its hole as alignment allows. Unlike the
// low pass, even the direct neighbour must fit completely.
void SeparateHeapSpace::HighPass() {
    SeparateHeapBlock* hole = Highest();
    while (hole) {
        if (hole->used) {
            hole = Below(hole);
            continue;
        }
        const auto low = reinterpret_cast<std::uintptr_t>(hole->address);
        const std::uint64_t end = low + hole->size;
        SeparateHeapBlock* chosen = nullptr;
        std::uint64_t to = 0;
        bool adjacent = false;
        bool first = true;
        for (SeparateHeapBlock* m = Below(hole); m; m = Below(m), first = false) {
            if (!m->used || m->pinCount != 0) continue;
            const std::uint64_t s = m->Capacity();
            // Also keeps end - s from falling below the start of the hole.
            if (s > hole->size) continue;
            // For the hole [0x2000, 0x2110) and a block of capacity 0x80 at alignment 0x40, 0x2090
            // rounds down to 0x2080. That leaves [0x2000, 0x2080) and [0x2100, 0x2110) free.
            const std::uint64_t d = RoundDown(end - s, m->alignment);
            if (d >= low) {
                chosen = m;
                to = d;
                adjacent = first;
                break;
            }
        }
        if (!chosen) {
            hole = Below(hole);
            continue;
        }
        MoveInto(hole, chosen, reinterpret_cast<unsigned char*>(static_cast<std::uintptr_t>(to)), adjacent);
        hole = Below(chosen);
    }
}

// The block keeps its place in the list, since it passes no other block. Source and destination
// can overlap, hence move_ and not copy_.
void SeparateHeapSpace::SlideDown(SeparateHeapBlock* hole, SeparateHeapBlock* block, unsigned char* to) {
    unsigned char* const from = block->address;
    const std::uint64_t s = block->Capacity();
    beforeMove_(block, to);
    move_(to, from, s);

    if (to == hole->address)
        ReleaseRecord(hole);
    else
        hole->size = static_cast<std::uint32_t>(to - hole->address);
    // What the block leaves at its top end joins the free record above it, or becomes one.
    const std::uint64_t freed = from - to;
    if (SeparateHeapBlock* above = Above(block); above && !above->used) {
        above->address = to + s;
        above->size += static_cast<std::uint32_t>(freed);
    } else {
        NewFreeRecord(to + s, freed)->InsertBefore(block);
    }
    fill_(to + s, 0xCC, freed);
    // Stored before the listeners run, so a listener that calls GetAddress already gets the new
    // address.
    block->address = to;
    Notify(block, static_cast<std::int32_t>(to - from));
}

// Can need two spare records, one for the top of the hole and one for the range left behind, so a
// pass may stop the program on a drained pool although it allocates no memory.
void SeparateHeapSpace::MoveInto(SeparateHeapBlock* hole, SeparateHeapBlock* block, unsigned char* to,
                                 bool adjacent) {
    unsigned char* const from = block->address;
    const std::uint64_t s = block->Capacity();
    unsigned char* const holeStart = hole->address;
    unsigned char* const holeEnd = holeStart + hole->size;
    beforeMove_(block, to);
    (adjacent ? move_ : copy_)(to, from, s);

    Link* oldPosition = block->next;  // never the hole: an adjacent low move slides instead
    block->Link::Unlink();
    // The hole becomes [holeStart, to) free, the block, [to + s, holeEnd) free.
    block->InsertBefore(hole);
    if (to == holeStart)
        ReleaseRecord(hole);
    else
        hole->size = static_cast<std::uint32_t>(to - holeStart);
    if (to + s != holeEnd) NewFreeRecord(to + s, holeEnd - (to + s))->InsertBefore(block);

    // The range the block left merges with its free neighbours into one free record.
    SeparateHeapBlock* left = NewFreeRecord(from, s);
    left->InsertBefore(oldPosition);
    // The lower record survives the merge because its address is already the start of the joined
    // range.
    if (SeparateHeapBlock* below = Below(left); below && !below->used) {
        below->size += left->size;
        ReleaseRecord(left);
        left = below;
    }
    // When the direct neighbour has moved up, the record above can be the shrunken hole itself,
    // which is released here.
    if (SeparateHeapBlock* above = Above(left); above && !above->used) {
        left->size += above->size;
        ReleaseRecord(above);
    }
    fill_(from, 0xCC, s);
    block->address = to;
    Notify(block, static_cast<std::int32_t>(to - from));
}

void SeparateHeapSpace::Notify(SeparateHeapBlock* block, std::int32_t delta) {
    // A listener may remove its own record, so the next link is read first.
    auto tell = [delta](SeparateHeapBlock* handle) {
        for (Link* l = handle->listeners.next; l != &handle->listeners;) {
            // This covers a listener removing its own record only; removing the one after it would
            // leave next pointing at a record already back in the pool.
            Link* next = l->next;
            auto* record = static_cast<HandleListenerElement*>(l);
            record->listener->OnHandleMoved(handle, record->userValue, delta);
            l = next;
        }
    };
    tell(block);
    // Listeners on a sub-handle get that sub-handle and the same delta. The next link is read
    // after the calls, so a listener must not release the sub-handle it is being told about.
    for (Link* l = block->subHandles.next; l != &block->subHandles; l = l->next)
        tell(SeparateHeapBlock::FromLink(l));
}

// ---- debug walk ----

IDebugBlock* SeparateHeapSpace::DebugView::First() {
    // The tail of the list is the lowest address, and following prev climbs from there. The view
    // returns itself as the block, so each step changes what an earlier result shows.
    cursor_ = space_->blocks_.prev;
    return cursor_ == &space_->blocks_ ? nullptr : this;
}

IDebugBlock* SeparateHeapSpace::DebugView::Next() {
    // At the end cursor_ rests on the list head, so further calls keep returning null until First
    // is called again.
    if (!cursor_ || cursor_ == &space_->blocks_) return nullptr;
    cursor_ = cursor_->prev;
    return cursor_ == &space_->blocks_ ? nullptr : this;
}

// This and the other getters need a First or Next that returned non-null: at the end of the walk
// cursor_ is the list head, which is not part of a block record.
void* SeparateHeapSpace::DebugView::GetAddress() {
    return SeparateHeapBlock::FromLink(cursor_)->address;
}
std::uint32_t SeparateHeapSpace::DebugView::GetSize() {
    return SeparateHeapBlock::FromLink(cursor_)->size;
}
std::uint32_t SeparateHeapSpace::DebugView::GetAlignment() {
    return SeparateHeapBlock::FromLink(cursor_)->alignment;
}
const char* SeparateHeapSpace::DebugView::GetLabel() {
    return SeparateHeapBlock::FromLink(cursor_)->label;
}
bool SeparateHeapSpace::DebugView::IsUsed() {
    return SeparateHeapBlock::FromLink(cursor_)->used;
}
bool SeparateHeapSpace::DebugView::IsPinned() {
    // True as well when only a sub-handle is locked, since its pins count on the root.
    return SeparateHeapBlock::FromLink(cursor_)->pinCount != 0;
}
void* SeparateHeapSpace::DebugView::GetRecord() {
    return SeparateHeapBlock::FromLink(cursor_);
}

std::uint32_t SeparateHeapSpace::DebugView::GetSubHandleCount() {
    return CountLinks(SeparateHeapBlock::FromLink(cursor_)->subHandles);
}

std::uint32_t SeparateHeapSpace::DebugView::GetListenerCount() {
    SeparateHeapBlock* block = SeparateHeapBlock::FromLink(cursor_);
    std::uint32_t n = CountLinks(block->listeners);
    // One level is enough, because sub-handles of sub-handles hang on the root too.
    for (Link* l = block->subHandles.next; l != &block->subHandles; l = l->next)
        n += CountLinks(SeparateHeapBlock::FromLink(l)->listeners);
    return n;
}

}  // namespace Varn::Kiva::Engine::Memory::Alternative
