#include <Kiva/Engine/Lay/Calyra/Common/FixedMemory.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Sync.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra {

namespace {
constexpr std::array<std::uint32_t, kLayMemorySizeClassCount> kClassSizes = {
    4, 8, 16, 24, 32, 36, 48, 56, 64, 80, 88, 96, 104, 128, 140, 144, 156, 160, 164, 224, 232, 256};
}  // namespace

const std::uint32_t LayMemorySizeClasses[kLayMemorySizeClassCount] = {
    4, 8, 16, 24, 32, 36, 48, 56, 64, 80, 88, 96, 104, 128, 140, 144, 156, 160, 164, 224, 232, 256};

namespace {

constexpr const char* kLabels[kLayMemoryLabelCount] = {
    "- Not Categorized -",     "Kiva.Lay.API",          "Kiva.Lay.Mem",          "Kiva.Lay.Mem.Space",
    "Kiva.Lay.Common",         "Kiva.Lay.Common.STL",   "Kiva.Lay.Common.DArray", "Kiva.Lay.Common.PtrMap",
    "Kiva.Lay.Common.Chrono",  "Kiva.Lay.Common.Stats", "Kiva.Lay.Common.QTree", "Kiva.Lay.Common.Iter",
    "Kiva.Lay.Common.etc",     "Kiva.Lay.Layout",       "Kiva.Lay.Layout.World", "Kiva.Lay.Layout.Layout",
    "Kiva.Lay.Layout.Block",   "Kiva.Lay.Layout.BaseObj", "Kiva.Lay.Layout.InstObj", "Kiva.Lay.Layout.InstProp",
    "Kiva.Lay.Layout.InstAct", "Kiva.Lay.Layout.UnitInfo", "Kiva.Lay.Layout.ShrFldr", "Kiva.Lay.Layout.DrawEnv",
    "Kiva.Lay.Layout.EnvInfo", "Kiva.Lay.Layout.etc",   "Kiva.Lay.Factory",      "Kiva.Lay.Factory.BaseObjCtr",
    "Kiva.Lay.Factory.etc",    "Kiva.Lay.Disp",         "Kiva.Lay.Extrn",        "Kiva.Lay.Extrn.Cut",
    "Kiva.Lay.Extrn.Kinet",    "Kiva.Lay.Extrn.Sd",     "Kiva.Lay.Extrn.Vfx",    "Kiva.Lay.Extrn.Dw",
    "Kiva.Lay.Resrc",          "Kiva.Lay.Resrc.ResNode", "(Null)",               "(Unavailable Type)"};

constexpr const char* kSpaceLabel = "Kiva.Lay.Mem.Space";

// Label look-up by a hash of the text: one pass over the text and one comparison.
constexpr std::uint32_t HashText(const char* text) {
    std::uint32_t h = 2166136261u;
    for (; *text; ++text) h = (h ^ std::uint8_t(*text)) * 16777619u;
    return h;
}
constexpr int kLabelBuckets = 128;
struct LabelHashTable {
    std::array<std::int8_t, kLabelBuckets> slot{};
    constexpr LabelHashTable() {
        for (auto& s : slot) s = -1;
        for (int i = 0; i < kLayMemoryLabelCount; ++i) {
            std::uint32_t b = HashText(kLabels[i]) & (kLabelBuckets - 1);
            while (slot[b] >= 0) b = (b + 1) & (kLabelBuckets - 1);
            slot[b] = std::int8_t(i);
        }
    }
};
constexpr LabelHashTable kLabelHash{};

// Class of each block size 0..256.
struct ClassTable {
    std::array<std::int8_t, 257> of{};
    constexpr ClassTable() {
        int c = 0;
        for (int s = 0; s <= 256; ++s) {
            while (std::uint32_t(s) > kClassSizes[c]) ++c;
            of[s] = std::int8_t(c);
        }
    }
};
constexpr ClassTable kClassOf{};

std::uint32_t StrideOf(int sizeClass) {
    const std::uint32_t s = LayMemorySizeClasses[sizeClass];
    return s <= 8 ? s : (s + 7) & ~7u;
}

struct Pool {
    Common::FixedMemory mem;
    Pool* next;
    std::uint8_t sizeClass;
};

struct PoolPage {
    Common::FixedMemory mem;
    PoolPage* next;
    Pool records[kLayMemoryPoolsPerPoolPage];
    std::uint16_t freeIndices[kLayMemoryPoolsPerPoolPage];
};

// Pages for the pools: from an optional reserve of whole pages, otherwise the backing space.
struct PageAllocator {
    Memory::Space* backing = nullptr;
    unsigned char* reserve = nullptr;
    Common::FixedMemory reserveMem;
    LayMemoryPageCounters counters;

    void* Allocate(std::size_t bytes) {
        void* page = nullptr;
        if (reserve && bytes <= kLayMemoryPageSize) page = reserveMem.Allocate();
        if (!page) page = backing->Allocate(bytes, Memory::MakeTag(kSpaceLabel));
        if (!page) return nullptr;
        ++counters.pagesAllocated;
        const std::uint32_t live = counters.pagesAllocated - counters.pagesFreed;
        if (live > counters.peakLivePages) counters.peakLivePages = live;
        counters.pageBytes += kLayMemoryPageSize;
        if (counters.pageBytes > counters.peakPageBytes) counters.peakPageBytes = counters.pageBytes;
        return page;
    }
    void Free(void* page) {
        if (reserve && reserveMem.Contains(page))
            reserveMem.Free(page);
        else
            Memory::FreeBlock(page);
        ++counters.pagesFreed;
        counters.pageBytes -= kLayMemoryPageSize;
    }
};

struct DeferredState {
    bool active = false;
    LayMemoryDeferredRecord* records = nullptr;
    std::uint32_t limit = 0;
    std::uint32_t count = 0;
};

void Raise(LayMemoryCounter& c, std::size_t bytes) {
    ++c.allocations;
    const std::uint32_t live = c.allocations - c.frees;
    if (live > c.peakLive) c.peakLive = live;
    c.liveBytes += bytes;
    if (c.liveBytes > c.peakBytes) c.peakBytes = c.liveBytes;
}
void Lower(LayMemoryCounter& c, std::size_t bytes) {
    ++c.frees;
    c.liveBytes -= bytes;
}

struct SpaceState {
    Pool* heads[kLayMemorySizeClassCount] = {};
    Memory::Space* backing = nullptr;
    PoolPage* pages = nullptr;
    PageAllocator* pageAllocator = nullptr;
    LayMemoryCounter* labels = nullptr;  // kLayMemoryLabelCount entries from the backing space
    LayMemoryStatistics stats;
    DeferredState deferred;
    // Label texts are static (blocks keep pointing at them), so an index found once for a
    // label address holds; the cache saves the text comparison on every allocation.
    struct LabelCacheEntry {
        const char* label;
        int index;
    } labelCache[64] = {};

    int LabelIndexOf(const char* label) {
        if (!label) return kLayMemoryNullLabel;
        LabelCacheEntry& e = labelCache[(reinterpret_cast<std::uintptr_t>(label) >> 3) & 63];
        if (e.label != label) e = LabelCacheEntry{label, LayMemoryLabelIndex(label)};
        return e.index;
    }
    // Loaders and tasks allocate in long runs of calls: the lock passes between them in turns.
    plat::os::TurnCriticalSection lock;
    std::atomic<std::uint32_t> releaseCount{0};

    SpaceState() { ClearStatistics(); }
    ~SpaceState() {
        plat::os::ScopedTurnCriticalSection guard(lock);
        ReleaseAll();
    }

    void ClearStatistics() {
        stats = LayMemoryStatistics{};
        for (int c = 0; c < kLayMemorySizeClassCount; ++c) stats.classes[c].classSize = LayMemorySizeClasses[c];
        if (labels)
            for (int i = 0; i < kLayMemoryLabelCount; ++i) labels[i] = LayMemoryCounter{};
        for (auto& e : labelCache) e = LabelCacheEntry{};
    }

    PoolPage* TakePoolPage() {
        for (PoolPage* p = pages; p; p = p->next)
            if (p->mem.HasFree()) return p;
        auto* page = static_cast<PoolPage*>(backing->Allocate(sizeof(PoolPage), Memory::MakeTag(kSpaceLabel)));
        if (!page) return nullptr;
        page->mem.Initialize(page->records, page->freeIndices, sizeof(Pool), kLayMemoryPoolsPerPoolPage);
        PoolPage** link = &pages;
        while (*link && *link < page) link = &(*link)->next;
        page->next = *link;
        *link = page;
        return page;
    }

    Pool* MakePool(int sizeClass) {
        PoolPage* page = TakePoolPage();
        if (!page) return nullptr;
        auto* pool = static_cast<Pool*>(page->mem.Allocate());
        const std::uint32_t stride = StrideOf(sizeClass);
        const std::uint32_t n = LayMemoryPoolCapacity(sizeClass);
        auto* storage = static_cast<unsigned char*>(pageAllocator->Allocate(std::size_t(n) * (stride + 2)));
        if (!storage) {
            page->mem.Free(pool);
            return nullptr;
        }
        pool->mem.Initialize(storage, reinterpret_cast<std::uint16_t*>(storage + std::size_t(n) * stride),
                             std::uint16_t(stride), std::uint16_t(n));
        pool->sizeClass = std::uint8_t(sizeClass);
        Pool** link = &heads[sizeClass];
        while (*link && *link < pool) link = &(*link)->next;
        pool->next = *link;
        *link = pool;
        return pool;
    }

    void* AllocateBlock(std::size_t size, const char* label, int labelIndex) {
        if (size <= 512) ++stats.histogram[size <= 8 ? 32 : (size + 15) / 16];
        if (!backing || !pageAllocator) return nullptr;
        void* block;
        if (size <= 256) {
            const int c = kClassOf.of[size];
            Pool* pool = heads[c];
            while (pool && !pool->mem.HasFree()) pool = pool->next;
            if (!pool) pool = MakePool(c);
            if (!pool) return nullptr;
            block = pool->mem.Allocate();
            LayMemoryClassCounter& cc = stats.classes[c];
            ++cc.allocations;
            const std::uint32_t live = cc.allocations - cc.frees;
            if (live > cc.peakLive) cc.peakLive = live;
            cc.liveBytes += cc.classSize;
            if (cc.liveBytes > cc.peakBytes) cc.peakBytes = cc.liveBytes;
            Raise(stats.pooled, size);
        } else {
            block = backing->Allocate(size, Memory::MakeTag(label));
            if (!block) return nullptr;
            Raise(stats.large, size);
        }
        Raise(stats.all, size);
        Raise(labels[labelIndex], size);
        return block;
    }

    void FreeNow(void* address, std::size_t size, int labelIndex) {
        if (size <= 256) {
            const int c = kClassOf.of[size];
            Pool* pool = heads[c];
            while (pool && !pool->mem.Contains(address)) pool = pool->next;
            if (!pool) return;  // not ours: ignored, no counter moves
            pool->mem.Free(address);
            LayMemoryClassCounter& cc = stats.classes[c];
            ++cc.frees;
            cc.liveBytes -= cc.classSize;
            Lower(stats.pooled, size);
        } else {
            Memory::FreeBlock(address);
            Lower(stats.large, size);
        }
        Lower(stats.all, size);
        if (labels) Lower(labels[labelIndex], size);
    }

    // The label index is worked out only when the free is done, not when it is recorded.
    void FreeBlock(void* address, std::size_t size, const char* label, int labelIndex) {
        if (deferred.active) {
            if (deferred.count < deferred.limit) {
                deferred.records[deferred.count++] = LayMemoryDeferredRecord{address, size, label};
                return;
            }
            // The array is full: free at once rather than write past it.
            ++stats.deferredImmediateFrees;
        }
        if (!address) return;
        FreeNow(address, size, labelIndex >= 0 ? labelIndex : LabelIndexOf(label));
    }

    bool Initialize(Memory::Space* space, std::uint32_t reservePages) {
        ReleaseAll();
        backing = nullptr;
        if (!space) return false;
        auto* pa = static_cast<PageAllocator*>(space->Allocate(sizeof(PageAllocator), Memory::MakeTag(kSpaceLabel)));
        auto* table = static_cast<LayMemoryCounter*>(
            space->Allocate(sizeof(LayMemoryCounter) * kLayMemoryLabelCount, Memory::MakeTag(kSpaceLabel)));
        if (!pa || !table) {
            Memory::FreeBlock(pa);
            Memory::FreeBlock(table);
            return false;
        }
        pa = new (pa) PageAllocator();
        pa->backing = space;
        if (reservePages != 0) {
            const std::size_t bytes = std::size_t(reservePages) * (kLayMemoryPageSize + 2);
            pa->reserve = static_cast<unsigned char*>(space->Allocate(bytes, Memory::MakeTag(kSpaceLabel)));
            if (pa->reserve)
                pa->reserveMem.Initialize(pa->reserve,
                                          reinterpret_cast<std::uint16_t*>(pa->reserve + std::size_t(reservePages) *
                                                                                             kLayMemoryPageSize),
                                          std::uint16_t(kLayMemoryPageSize), std::uint16_t(reservePages));
        }
        for (int i = 0; i < kLayMemoryLabelCount; ++i) new (&table[i]) LayMemoryCounter();
        for (auto& h : heads) h = nullptr;
        pages = nullptr;
        pageAllocator = pa;
        labels = table;
        backing = space;
        return true;
    }

    void ReleaseAll() {
        if (!backing) return;
        if (pageAllocator) {
            releaseCount.fetch_add(1);
            for (auto& head : heads) {
                for (Pool* pool = head; pool;) {
                    Pool* next = pool->next;
                    pageAllocator->Free(pool->mem.GetStorage());
                    pool = next;
                }
                head = nullptr;
            }
            for (PoolPage* page = pages; page;) {
                PoolPage* next = page->next;
                Memory::FreeBlock(page);
                page = next;
            }
            pages = nullptr;
            if (pageAllocator->reserve) Memory::FreeBlock(pageAllocator->reserve);
            Memory::FreeBlock(pageAllocator);
            pageAllocator = nullptr;
        }
        if (labels) {
            Memory::FreeBlock(labels);
            labels = nullptr;
        }
    }

    void ReleaseUnusedPools() {
        if (!pageAllocator) return;
        for (auto& head : heads) {
            Pool** link = &head;
            while (*link) {
                Pool* pool = *link;
                if (pool->mem.GetFreeCount() == pool->mem.GetCapacity()) {
                    *link = pool->next;
                    pageAllocator->Free(pool->mem.GetStorage());
                    for (PoolPage* page = pages; page; page = page->next)
                        if (page->mem.Contains(pool)) {
                            page->mem.Free(pool);
                            break;
                        }
                } else {
                    link = &pool->next;
                }
            }
        }
        PoolPage** link = &pages;
        while (*link) {
            PoolPage* page = *link;
            if (page->mem.GetFreeCount() == page->mem.GetCapacity()) {
                *link = page->next;
                Memory::FreeBlock(page);
            } else {
                link = &page->next;
            }
        }
    }
};

SpaceState gSpace;

bool gOwnsBacking = false;
bool gRemainCheck = false;

void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(int level, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    EngineLog(buffer, level);
}

}  // namespace

int LayMemorySizeClassOf(std::size_t blockSize) {
    return blockSize <= 256 ? kClassOf.of[blockSize] : -1;
}

std::uint32_t LayMemoryPoolCapacity(int sizeClass) {
    if (sizeClass < 0 || sizeClass >= kLayMemorySizeClassCount) return 0;
    return kLayMemoryPageSize / (StrideOf(sizeClass) + 2);
}

int LayMemoryLabelIndex(const char* label) {
    if (!label) return kLayMemoryNullLabel;
    std::uint32_t b = HashText(label) & (kLabelBuckets - 1);
    for (int i = kLabelHash.slot[b]; i >= 0; b = (b + 1) & (kLabelBuckets - 1), i = kLabelHash.slot[b])
        if (std::strcmp(kLabels[i], label) == 0) return i;
    return kLayMemoryUnavailableLabel;
}

const char* LayMemoryLabelName(int index) {
    return index >= 0 && index < kLayMemoryLabelCount ? kLabels[index] : nullptr;
}

void* LayMemorySpace::Allocate(std::size_t size, const Memory::AllocTag& tag) {
    if (size > 0xFFFFFFFFu - kLayMemoryHeaderSize) return nullptr;
    const std::size_t blockSize = size + kLayMemoryHeaderSize;
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    const int labelIndex = gSpace.LabelIndexOf(tag.label);
    auto* block = static_cast<unsigned char*>(gSpace.AllocateBlock(blockSize, tag.label, labelIndex));
    if (!block) return nullptr;
    const std::uint32_t stored = std::uint32_t(blockSize);
    std::memcpy(block, &stored, sizeof stored);
    block[4] = std::uint8_t(labelIndex);
    Raise(gSpace.stats.caller, size);
    return block + kLayMemoryHeaderSize;
}

void LayMemorySpace::Free(void* address) {
    if (!address) return;
    unsigned char* block = static_cast<unsigned char*>(address) - kLayMemoryHeaderSize;
    std::uint32_t blockSize;
    std::memcpy(&blockSize, block, sizeof blockSize);
    const int labelIndex = block[4];
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    Lower(gSpace.stats.caller, blockSize - kLayMemoryHeaderSize);
    gSpace.FreeBlock(block, blockSize, LayMemoryLabelName(labelIndex), labelIndex);
}

void* LayMemorySpace::AllocateBlock(std::size_t size, const char* label) {
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    return gSpace.AllocateBlock(size, label, gSpace.LabelIndexOf(label));
}

void LayMemorySpace::FreeBlock(void* address, std::size_t size, const char* label) {
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    gSpace.FreeBlock(address, size, label, -1);
}

bool LayMemorySpace::Initialize(Memory::Space* backing, std::uint32_t reservePages) {
    return gSpace.Initialize(backing, reservePages);
}

void LayMemorySpace::ReleaseAll() {
    gSpace.ReleaseAll();
}

void LayMemorySpace::ReleaseUnusedPools() {
    gSpace.ReleaseUnusedPools();
}

std::uint32_t LayMemorySpace::GetReleaseCount() {
    return gSpace.releaseCount.load();
}

void LayMemorySpace::BeginDeferredFree(LayMemoryDeferredRecord* records, std::uint32_t limit) {
    gSpace.deferred.active = true;
    gSpace.deferred.records = records;
    gSpace.deferred.limit = records ? limit : 0;
}

LayMemoryDeferredRecord* LayMemorySpace::FlushDeferredFree() {
    DeferredState& d = gSpace.deferred;
    d.active = false;
    if (!d.records) return nullptr;
    for (std::uint32_t done = 0; d.count > 0 && done < kLayMemoryFlushBatch; ++done) {
        const LayMemoryDeferredRecord& r = d.records[--d.count];
        FreeBlock(r.address, r.size, r.label);
    }
    if (d.count > 0) return nullptr;
    LayMemoryDeferredRecord* records = d.records;
    d.records = nullptr;
    d.limit = 0;
    return records;
}

std::uint32_t LayMemorySpace::GetDeferredFreeCount() {
    return gSpace.deferred.count;
}

void LayMemorySpace::DumpPools() {
    char rule[64];
    std::memset(rule, '=', 51);
    rule[51] = '\n';
    rule[52] = '\0';
    EngineLog(rule, 2);
    char dash[64];
    std::memset(dash, '-', 52);
    dash[52] = '\n';
    dash[53] = '\0';
    for (int c = 0; c < kLayMemorySizeClassCount; ++c) {
        EngineLog(dash, 2);
        Log(2, "%d\n", int(LayMemorySizeClasses[c]));
        EngineLog(dash, 2);
        for (Pool* pool = gSpace.heads[c]; pool; pool = pool->next)
            Log(2, "GetUsedElemsCount = %d, GetAllocatableCountMax = %d\n", int(pool->mem.GetUsedCount()),
                int(pool->mem.GetCapacity()));
    }
    EngineLog(rule, 2);
}

Memory::Space* LayMemorySpace::GetBackingSpace() {
    return gSpace.backing;
}

LayMemoryStatistics LayMemorySpace::GetStatistics() {
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    return gSpace.stats;
}

bool LayMemorySpace::GetLabelCounter(int index, LayMemoryCounter* out) {
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    if (index < 0 || index >= kLayMemoryLabelCount || !gSpace.labels || !out) return false;
    *out = gSpace.labels[index];
    return true;
}

LayMemoryPageCounters LayMemorySpace::GetPageCounters() {
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    return gSpace.pageAllocator ? gSpace.pageAllocator->counters : LayMemoryPageCounters{};
}

int LayMemorySpace::GetPoolCount(int sizeClass) {
    if (sizeClass < 0 || sizeClass >= kLayMemorySizeClassCount) return 0;
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    int n = 0;
    for (Pool* p = gSpace.heads[sizeClass]; p; p = p->next) ++n;
    return n;
}

int LayMemorySpace::GetPoolPageCount() {
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    int n = 0;
    for (PoolPage* p = gSpace.pages; p; p = p->next) ++n;
    return n;
}

bool SetLayoutMemoryBackingSpace(Memory::Space* space, bool owned) {
    gSpace.ReleaseAll();
    Memory::Space* previous = gSpace.backing;
    if (previous && gOwnsBacking && previous != space) Memory::DestroySpace(previous);
    gOwnsBacking = space && owned;
    if (gSpace.Initialize(space, 0)) return true;
    // An owned space that cannot serve is not kept: nobody else would destroy it.
    if (space && owned) Memory::DestroySpace(space);
    gOwnsBacking = false;
    return false;
}

Memory::Space* GetLayoutMemoryBackingSpace() {
    return gSpace.backing;
}

bool CreateLayoutMemoryBackingSpace(const LayoutMemorySettings& settings) {
    Memory::Space* space =
        Memory::CreateSpace(settings.spaceKind, std::size_t(settings.sizeKiB) * 1024, nullptr, "Kiva.Lay.Mem.Space");
    if (!space || !SetLayoutMemoryBackingSpace(space, true)) return false;
    SetLayoutMemoryRemainCheck(settings.remainCheck != 0);
    return true;
}

void SetLayoutMemoryRemainCheck(bool on) {
    gRemainCheck = on;
}

bool GetLayoutMemoryRemainCheck() {
    return gRemainCheck;
}

void* LayoutMemoryObject::operator new(std::size_t size, const Memory::AllocTag& tag) noexcept {
    return LayMemorySpace::Allocate(size, tag);
}

void LayoutMemoryObject::operator delete(void* address) noexcept {
    LayMemorySpace::Free(address);
}

void LayoutMemoryObject::operator delete(void* address, const Memory::AllocTag&) noexcept {
    LayMemorySpace::Free(address);
}

namespace testing {
void ResetLayMemoryStatistics() {
    plat::os::ScopedTurnCriticalSection guard(gSpace.lock);
    gSpace.ClearStatistics();
    gSpace.deferred = DeferredState{};
}
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Lay::Calyra
