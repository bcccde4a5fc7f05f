// The per-context object heap: two halves of an area, an object table of 384 entries in
// allocation order, and a collector that sweeps in place or copies survivors into the
// other half. Each entry records what its block holds, so marking and rewriting reach
// every field slot of an instance and every element of a reference array.
#include <plat/os/Process.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "JavaVm.h"

namespace vireo::lang::java {

namespace {

ThreadUtil::MutexEx g_monitor;
std::once_flag g_monitorOnce;

VmHeapArea& activeArea(VmContext* c) {
    return (c->flags & kFlagBorrowedHeap) ? c->borrowedHeap : c->ownHeap;
}

void setUpArea(VmHeapArea& area, void* buffer, std::uint32_t bytes) {
    const std::uint32_t half = bytes / 2;
    auto* base = static_cast<std::uint8_t*>(buffer);
    area.size = bytes;
    area.buffer = vmOffsetChecked(buffer);
    area.halfBytes = half;
    for (int i = 0; i < 2; ++i) {
        // The context belongs to one thread and collections hold the monitor, so the halves
        // need no lock of their own.
        area.halves[i] = LockedHeap::create(base + i * half, half, -1, false);
        area.halfStart[i] = vmOffset(base + i * half);
    }
    if (area.halves[0]->usableBytes() != area.halves[1]->usableBytes())
        plat::os::fatal("[JavaVm] heap halves of unequal capacity");
}

bool isMarked(const VmContext* c, int i) {
    return (c->markBits[i >> 5] >> (i & 31)) & 1;
}

bool inAreas(const VmContext* c, VmAddr address) {
    for (const VmHeapArea* area : {&c->ownHeap, &c->borrowedHeap})
        if (area->size && address >= area->buffer && address - area->buffer < area->size) return true;
    return false;
}

// From the lowest start to the highest end of the table's blocks, taken when a collection
// begins: the statics' rows and constant texts that roots lead to lie outside, and need no
// scan of the table.
struct TableSpan {
    VmAddr low = ~VmAddr{0};
    VmAddr high = 0;

    explicit TableSpan(const VmContext* c) {
        for (int i = 0; i < c->objectCount; ++i) {
            low = std::min(low, c->objects[i].start);
            high = std::max(high, c->objects[i].end);
        }
    }
    bool holds(VmAddr address) const { return address >= low && address < high; }
};

int entryIndex(const VmContext* c, VmAddr address, const TableSpan* span = nullptr) {
    if (!address) return -1;
    if (const int hinted = hintedEntry(c, address); hinted >= 0) return hinted;
    if (span && !span->holds(address)) return -1;
    std::int16_t& hint = c->entryHint(address);
    // Newest first: recently made objects are the ones most looked up.
    for (int i = c->objectCount - 1; i >= 0; --i)
        if (address >= c->objects[i].start && address < c->objects[i].end) {
            hint = static_cast<std::int16_t>(i);
            return i;
        }
    return -1;
}

bool holdsReference(std::int16_t type) {
    return type >= kSlotObject && type <= kSlotLongArray;
}

// Marking with an explicit work list: each entry enters it once, when first marked.
struct Marker {
    VmContext* c;
    TableSpan span{c};
    int work[kObjectTableSize];
    int pending = 0;

    void mark(VmAddr address) {
        const int i = entryIndex(c, address, &span);
        if (i < 0 || isMarked(c, i)) return;
        c->markBits[i >> 5] |= 1u << (i & 31);
        work[pending++] = i;
    }
    void markSlot(const VmSlot& s) {
        if (holdsReference(s.type)) mark(s.value);
    }
    void drain() {
        while (pending) {
            const VmObjectEntry& e = c->objects[work[--pending]];
            if (e.slotType == kSlotObject) {
                const auto* slots = static_cast<const VmSlot*>(vmPtr(e.start));
                for (std::uint32_t k = 0; k < (e.end - e.start) / sizeof(VmSlot); ++k) markSlot(slots[k]);
            } else if (e.slotType == kSlotRefArray) {
                const auto* words = static_cast<const VmAddr*>(vmPtr(e.start));
                for (std::uint32_t k = 0; k < (e.end - e.start) / 4; ++k) mark(words[k]);
            }
        }
    }
};

template <typename F>
void forEachRoot(VmContext* c, F&& f) {
    for (int slot = 0, bound = classSlotBound(); slot < bound; ++slot) {
        ClassRecord* cls = classAt(slot);
        if (!cls) continue;
        FieldRecord* fields = fieldsOf(cls);
        for (std::uint32_t i = 0; i < cls->fieldCount; ++i)
            if (fields[i].access & kAccStatic) f(fields[i].staticValue);
    }
    for (VmSlot* s = c->localsAt; s && s < c->emptyLocals(); ++s) f(*s);
    for (VmSlot* s = c->stackTop; s && s < c->emptyStack(); ++s) f(*s);
}

void markAll(VmContext* c) {
    std::memset(c->markBits, 0, sizeof c->markBits);
    Marker m{c};
    forEachRoot(c, [&](VmSlot& s) {
        m.markSlot(s);
        m.drain();
    });
}

VmAddr forwarded(const VmContext* c, VmAddr address, const TableSpan& span) {
    const int i = entryIndex(c, address, &span);
    return i < 0 ? address : c->objects[i].forward + (address - c->objects[i].start);
}

void sweep(VmContext* c) {
    markAll(c);
    int kept = 0;
    void* live[kObjectTableSize];
    for (int i = 0; i < c->objectCount; ++i) {
        VmObjectEntry e = c->objects[i];
        if (!isMarked(c, i)) continue;
        e.forward = 0;
        // A survivor's entry moves down the table: its hint follows, or the next marking
        // would scan for it.
        c->entryHint(e.start) = static_cast<std::int16_t>(kept);
        live[kept] = vmPtr(e.start);
        c->objects[kept++] = e;
    }
    c->objectCount = kept;
    // Every block of the active half is an object of the table: the dead ones are freed at
    // once, around the survivors in address order, as freeing each would leave the half.
    std::sort(live, live + kept);
    activeArea(c).halves[c->heapHalf]->freeAllExcept(live, static_cast<std::size_t>(kept));
}

void copy(VmContext* c) {
    markAll(c);
    const TableSpan span(c);  // of the blocks before they move
    const int from = c->heapHalf;
    const int to = 1 - from;
    LockedHeap* target = activeArea(c).halves[to];
    for (int i = 0; i < c->objectCount; ++i) {
        if (!isMarked(c, i)) continue;
        VmObjectEntry& e = c->objects[i];
        const std::uint32_t bytes = e.end - e.start;
        void* block = target->allocate(static_cast<std::int32_t>(bytes));
        if (!block) plat::os::fatal("[JavaVm] survivors do not fit the other heap half");
        std::memcpy(block, vmPtr(e.start), bytes);
        e.forward = vmOffset(block);
    }
    forEachRoot(c, [&](VmSlot& s) {
        if (holdsReference(s.type)) s.value = forwarded(c, s.value, span);
    });
    // The copies' contents still hold old addresses; rewrite them while the table does.
    for (int i = 0; i < c->objectCount; ++i) {
        if (!isMarked(c, i)) continue;
        const VmObjectEntry& e = c->objects[i];
        if (e.slotType == kSlotObject) {
            auto* slots = static_cast<VmSlot*>(vmPtr(e.forward));
            for (std::uint32_t k = 0; k < (e.end - e.start) / sizeof(VmSlot); ++k)
                if (holdsReference(slots[k].type)) slots[k].value = forwarded(c, slots[k].value, span);
        } else if (e.slotType == kSlotRefArray) {
            auto* words = static_cast<VmAddr*>(vmPtr(e.forward));
            for (std::uint32_t k = 0; k < (e.end - e.start) / 4; ++k) words[k] = forwarded(c, words[k], span);
        }
    }
    int kept = 0;
    for (int i = 0; i < c->objectCount; ++i) {
        VmObjectEntry e = c->objects[i];
        if (!isMarked(c, i)) continue;
        const std::uint32_t bytes = e.end - e.start;
        c->entryHint(e.forward) = static_cast<std::int16_t>(kept);
        c->objects[kept++] = VmObjectEntry{e.forward, e.forward + bytes, 0, e.slotType, e.aux};
    }
    c->objectCount = kept;
    // Every block of a from half is an object of the table, and all of them have moved or
    // died: the halves are emptied whole rather than block by block.
    for (VmHeapArea* area : {&c->ownHeap, &c->borrowedHeap})
        if (area->halves[from]) area->halves[from]->freeAll();
    c->heapHalf = static_cast<std::int16_t>(to);
}

}  // namespace

void lockMonitor() {
    ThreadUtil::MutexEx::lock(&g_monitor);
}
void unlockMonitor() {
    ThreadUtil::MutexEx::unlock(&g_monitor);
}

void initContextHeap(VmContext* context, std::uint32_t bytes) {
    std::call_once(g_monitorOnce, [] {
        ThreadUtil::MutexEx::prepare(&g_monitor);
        ThreadUtil::MutexEx::create(&g_monitor);
    });
    if (!initVmRegion()) plat::os::fatal("[JavaVm] cannot reserve the script memory region");
    if (!context->ownHeap.buffer) {
        void* buffer = vmAllocate(bytes);
        if (!buffer) plat::os::fatal("[JavaVm] no script memory for a context heap of %u bytes", bytes);
        setUpArea(context->ownHeap, buffer, bytes);
    }
    if (!context->argText) {
        void* text = vmAllocate(kArgTextBytes);
        if (!text) plat::os::fatal("[JavaVm] no script memory for a context");
        context->argText = vmOffset(text);
    }
    context->heapHalf = 0;
    context->objectCount = 0;
    context->flags &= ~(kFlagInMonitor | kFlagHostScript | kFlagHeld | kFlagCutscene | kFlagHostMark);
    context->flags |= kFlagCollectPermitted;
    context->hostFlags &= ~1u;
}

void* allocateObject(VmContext* context, std::uint32_t bytes, std::int16_t slotType, std::uint16_t aux) {
    if (bytes == 0) bytes = 1;
    if (bytes > 0x7FFFFFF0u) plat::os::fatal("[JavaVm] allocation of %u bytes", bytes);
    // Most blocks come from the front of the half's first free block: inline, and zeroed
    // by stores of whole granules (the block holds them), not by a call.
    void* block = context->objectCount < kCollectThreshold
                      ? activeArea(context).halves[context->heapHalf]->allocateFront(bytes)
                      : nullptr;
    if (block && bytes <= 4 * LockedHeap::kGranule) {
        auto* granule = static_cast<std::uint64_t*>(block);
        for (std::uint32_t done = 0; done < bytes; done += LockedHeap::kGranule, granule += 2) {
            granule[0] = 0;
            granule[1] = 0;
            asm("" : "+r"(granule));  // stores, not a call to memset
        }
    } else {
        if (!block) {
            if (context->objectCount >= kCollectThreshold) collectLocked(context, kCollectCopy);
            const auto size = static_cast<std::int32_t>(bytes);
            block = activeArea(context).halves[context->heapHalf]->allocate(size);
            if (!block) {
                collectLocked(context, kCollectSweep);
                block = activeArea(context).halves[context->heapHalf]->allocate(size);
            }
            if (!block) {
                collectLocked(context, kCollectCopy);
                block = activeArea(context).halves[context->heapHalf]->allocate(size);
            }
            if (!block) plat::os::fatal("[JavaVm] script heap full: %u bytes wanted after collecting", bytes);
        }
        std::memset(block, 0, bytes);
    }
    const VmAddr start = vmOffset(block);
    // A new object is looked up soon (a row stored in its table, then read): its hint at once.
    context->entryHint(start) = static_cast<std::int16_t>(context->objectCount);
    context->objects[context->objectCount++] = VmObjectEntry{start, start + bytes, 0, slotType, aux};
    if (context->objectCount >= kObjectTableSize)
        plat::os::fatal("[JavaVm] script object table full (%d entries)", kObjectTableSize);
    return block;
}

void collect(VmContext* context, int mode) {
    if (context->suspendCode) plat::os::fatal("[JavaVm] collection while a script is paused");
    if (!(context->flags & kFlagCollectPermitted)) plat::os::fatal("[JavaVm] collection while not permitted");
    if (mode == kCollectSweep) {
        sweep(context);
    } else {
        copy(context);
    }
}

void collectLocked(VmContext* context, int mode) {
    lockMonitor();
    collect(context, mode);
    unlockMonitor();
}

void useBorrowedHeap(VmContext* context, void* buffer, std::uint32_t bytes) {
    lockMonitor();
    setUpArea(context->borrowedHeap, buffer, bytes);
    context->flags |= kFlagBorrowedHeap;
    collect(context, kCollectCopy);
    collect(context, kCollectCopy);
    unlockMonitor();
}

void useOwnHeap(VmContext* context) {
    lockMonitor();
    context->borrowedHeap = VmHeapArea{};
    context->flags &= ~kFlagBorrowedHeap;
    collect(context, kCollectCopy);
    collect(context, kCollectCopy);
    unlockMonitor();
}

void freeObjectMemory(VmContext* context, int half, void* address) {
    const VmAddr a = vmOffset(address);
    for (VmHeapArea* area : {&context->ownHeap, &context->borrowedHeap}) {
        if (!area->halves[half]) continue;
        if (a >= area->halfStart[half] && a < area->halfStart[half] + area->halfBytes) {
            area->halves[half]->free(address);
            return;
        }
    }
}

const VmObjectEntry* findObjectEntry(const VmContext* context, VmAddr address) {
    const int i = entryIndex(context, address);
    return i < 0 ? nullptr : &context->objects[i];
}

// Rows of static tables and constant texts lie outside the context's heap: their look-ups
// must not scan the context's whole object table first, on every element load.
const VmObjectEntry* findObjectEntryAnyHeap(const VmContext* context, VmAddr address) {
    const VmContext* statics = staticInitContext();
    if (statics == context) statics = nullptr;
    if (statics) {
        if (const int hinted = hintedEntry(statics, address); hinted >= 0) return &statics->objects[hinted];
    }
    if (inAreas(context, address)) {
        if (const VmObjectEntry* e = findObjectEntry(context, address)) return e;
    }
    return statics && inAreas(statics, address) ? findObjectEntry(statics, address) : nullptr;
}

}  // namespace vireo::lang::java
