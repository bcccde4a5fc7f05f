/*
 * Builds, hands out and tears down the process-wide memory spaces, all kept in one state object.
 * The region setters only record sizes and addresses; InitializeSpaces turns them into spaces,
 * record pools and buffers, in an order where later parts allocate from DefaultSpace or are handed
 * the pools. FinalizeSpaces goes the other way, and a made flag beside a part tells it whether
 * that part is its to release. Named spaces are carved out of DefaultSpace on request, while
 * VolatileSpace has its own create and destroy calls outside that pair. The state has no lock of
 * its own.
 */
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Memory/TagStatistics.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <new>

namespace Varn::Kiva::Engine::Memory {

namespace {

using Alternative::FixedAllocatorCompound;
using Alternative::ISpace;

// The spaces test size first, so memory with size 0 counts as not given; the buffers test memory
// first and use such a region as it is.
struct Region {
    std::size_t size = 0;
    void* memory = nullptr;
};

// A buffer handed to a later consumer as it is; `made` when the set-up allocated it.
struct Buffer {
    Region region;
    void* pointer = nullptr;
    bool made = false;
};

// A ninth named space stops the program; no slot is reused before FinalizeSpaces empties the
// table.
constexpr int kNamedSpaceSlots = 8;

#if defined(VIREO_SANITIZE_ADDRESS)
// Process-heap blocks keep every allocation visible to AddressSanitizer.
constexpr std::uint32_t kDefaultSpaceKind = kSystemHeap;
#else
constexpr std::uint32_t kDefaultSpaceKind = kComplexLink;
#endif

struct State {
    Region defaultRegion, debugRegion, managedRegion, soundRegion, volatileRegion;
    Buffer graphics, file, graphics2;  // graphics2 has no setter: its size stays 0
    std::size_t blockPoolSize = kDefaultBlockRecordPoolSize;
    std::size_t listenerPoolSize = kDefaultListenerRecordPoolSize;

    Space* defaultSpace = nullptr;
    Space* debugSpace = nullptr;
    Space* volatileSpace = nullptr;
    ISpace* managedSpace = nullptr;
    ISpace* soundSpace = nullptr;
    FixedAllocatorCompound* blockPool = nullptr;
    FixedAllocatorCompound* listenerPool = nullptr;
    Space* named[kNamedSpaceSlots] = {};
    int namedCount = 0;

    // Teardown destroys by these flags and then clears them, so running it again does not destroy
    // a part twice.
    bool defaultMade = false, debugMade = false, managedMade = false, soundMade = false,
         blockPoolMade = false, listenerPoolMade = false, pushed = false;
    bool leakReport = true;
    SpaceDistribution distribute = nullptr;
    SpaceDistribution release = nullptr;
};

// constinit: other libraries allocate from static initialisers, before dynamic init here.
constinit State g;

void InstallStatistics(Space* space, bool on) {
    if (!space) return;
    if (on)
        space->SetHooks(TagStatistics::OnAllocate, TagStatistics::OnFree, TagStatistics::OnResize);
    else
        space->SetHooks(nullptr, nullptr, nullptr);
}

// Without a size the kind is ignored and the result is a system heap with no budget. With a size
// but no memory, CreateSpace draws on the current space, and InitializeSpaces has not pushed
// DefaultSpace yet at that point.
Space* MakeRegionSpace(const Region& region, std::uint32_t kind, const char* name) {
    if (region.size == 0) return CreateSpace(kSystemHeap, 0, nullptr, name);
    return CreateSpace(kind, region.size, region.memory, name);
}

// The pool object is itself a DefaultSpace block, so DefaultSpace must exist first; null when that
// block cannot be had.
FixedAllocatorCompound* MakePool(std::uint32_t recordSize, std::size_t totalSize) {
    void* place = g.defaultSpace->Allocate(sizeof(FixedAllocatorCompound), "Kiva.Memory");
    return place ? new (place) FixedAllocatorCompound(g.defaultSpace, recordSize, totalSize) : nullptr;
}

void DestroyPool(FixedAllocatorCompound*& pool, bool& made) {
    if (made && pool) {
        // Placement new built the object, so its destructor is called by hand before the block
        // under it is freed.
        pool->~FixedAllocatorCompound();
        FreeBlock(pool);
    }
    pool = nullptr;
    made = false;
}

// The separate heap is handed both pools, so they must be made before this runs; a pool whose size
// was set to 0 is passed as null.
void MakeMovableSpace(const Region& region, ISpace*& space, bool& made, const char* name) {
    if (space) return;
    if (region.size == 0) {
        space = Alternative::createSystemHeapSpace(name);
    } else {
        if (!region.memory) plat::os::fatal("Memory: %s needs its region, only a size was given", name);
        space = Alternative::createSeparateHeapSpace(region.size, region.memory, g.defaultSpace, g.blockPool,
                                                     g.listenerPool, name);
    }
    made = space != nullptr;
}

void DestroyMovableSpace(ISpace*& space, bool& made) {
    if (made) Alternative::destroyAlternativeSpace(space);
    space = nullptr;
    made = false;
}

// Memory that was given stays the caller's, so made remains false; a size alone is allocated from
// DefaultSpace; with neither, the pointer stays null.
void MakeBuffer(Buffer& buffer) {
    if (buffer.region.memory) {
        buffer.pointer = buffer.region.memory;
    } else if (buffer.region.size != 0) {
        buffer.pointer = g.defaultSpace->Allocate(buffer.region.size, AllocTag{});
        buffer.made = buffer.pointer != nullptr;
    }
}

void ReleaseBuffer(Buffer& buffer) {
    if (buffer.made) FreeBlock(buffer.pointer);
    buffer.pointer = nullptr;
    buffer.made = false;
}

}  // namespace

void SetDefaultSpaceRegion(std::size_t size, void* memory) {
    g.defaultRegion = {size, memory};
}
void SetDebugSpaceRegion(std::size_t size, void* memory) {
    g.debugRegion = {size, memory};
}
void SetManagedSpaceRegion(std::size_t size, void* memory) {
    g.managedRegion = {size, memory};
}
void SetSoundSpaceRegion(std::size_t size, void* memory) {
    g.soundRegion = {size, memory};
}
void SetGraphicsBufferRegion(std::size_t size, void* memory) {
    g.graphics.region = {size, memory};
}
void SetFileBufferRegion(std::size_t size, void* memory) {
    g.file.region = {size, memory};
}
void SetVolatileSpaceRegion(std::size_t size, void* memory) {
    g.volatileRegion = {size, memory};
}
void SetFixedPoolSizes(std::size_t blockRecordPool, std::size_t listenerRecordPool) {
    g.blockPoolSize = blockRecordPool;
    g.listenerPoolSize = listenerRecordPool;
}

void InitializeSpaces() {
    if (!g.defaultSpace) {
        g.defaultSpace = MakeRegionSpace(g.defaultRegion, kDefaultSpaceKind, "DefaultSpace");
        if (!g.defaultSpace)
            plat::os::fatal("Memory: DefaultSpace could not be made over %zu bytes", g.defaultRegion.size);
        g.defaultMade = true;
        // Installed before the pools and buffers are allocated, so that their blocks are counted.
        // The tracking call at the end sets the same hooks again and adds the flag that
        // TakeSnapshot tests.
        InstallStatistics(g.defaultSpace, true);
    }

    if (g.blockPoolSize != 0) {
        g.blockPool = MakePool(kBlockRecordSize, g.blockPoolSize);
        g.blockPoolMade = g.blockPool != nullptr;
    }
    if (g.listenerPoolSize != 0) {
        g.listenerPool = MakePool(kListenerRecordSize, g.listenerPoolSize);
        g.listenerPoolMade = g.listenerPool != nullptr;
    }

    if (!g.debugSpace) {
        g.debugSpace = MakeRegionSpace(g.debugRegion, kComplexLink, "DebugSpace");
        g.debugMade = g.debugSpace != nullptr;
        InstallStatistics(g.debugSpace, true);
    }

    MakeMovableSpace(g.managedRegion, g.managedSpace, g.managedMade, "ManagedSpace");
    MakeMovableSpace(g.soundRegion, g.soundSpace, g.soundMade, "SoundSpace");

    MakeBuffer(g.graphics);
    MakeBuffer(g.file);
    MakeBuffer(g.graphics2);

    // Pushed before the distribution hook runs, so that what the hook allocates without naming a
    // space comes from DefaultSpace.
    PushCurrentSpace(g.defaultSpace);
    g.pushed = true;
    if (g.distribute) g.distribute();
    SetDefaultSpaceTracking(true);
}

void FinalizeSpaces() {
    // With the hooks gone, the DefaultSpace frees below are not taken off the tag table.
    SetDefaultSpaceTracking(false);
    if (g.release) g.release();
    // The pop removes whatever is on top, so spaces pushed by the distribution hook must be popped
    // by the release hook before this.
    if (g.pushed) {
        PopCurrentSpace();
        g.pushed = false;
    }
    for (int i = 0; i < g.namedCount; ++i) {
        Space* space = g.named[i];
        DestroySpace(space);  // does not own its memory: that goes back to DefaultSpace here
        // The front object lies at the first byte of the block, so the space pointer is also the
        // data pointer FreeBlock expects.
        FreeBlock(space);
        g.named[i] = nullptr;
    }
    g.namedCount = 0;
    // Set-up blocks must go back before the DefaultSpace report below, or they would be listed as
    // leaks.
    ReleaseBuffer(g.graphics);
    ReleaseBuffer(g.file);
    ReleaseBuffer(g.graphics2);
    DestroyMovableSpace(g.soundSpace, g.soundMade);
    DestroyMovableSpace(g.managedSpace, g.managedMade);

    if (g.debugMade) {
        ReportLeaks(g.debugSpace);
        DestroySpace(g.debugSpace);
    }
    g.debugSpace = nullptr;
    g.debugMade = false;

    // The movable spaces were given these pools, so the pools may go only after them, and before
    // DefaultSpace, which holds them.
    DestroyPool(g.listenerPool, g.listenerPoolMade);
    DestroyPool(g.blockPool, g.blockPoolMade);
    // A later InitializeSpaces makes no pools until SetFixedPoolSizes or ResetSpaces sets the
    // sizes again.
    g.blockPoolSize = 0;
    g.listenerPoolSize = 0;

    if (g.defaultMade) {
        ReportLeaks(g.defaultSpace);
        DestroySpace(g.defaultSpace);
    }
    g.defaultSpace = nullptr;
    g.defaultMade = false;
}

Space* GetDefaultSpace() {
    return g.defaultSpace;
}
Space* GetDebugSpace() {
    return g.debugSpace;
}
Space* GetVolatileSpace() {
    return g.volatileSpace;
}
ISpace* GetManagedSpace() {
    return g.managedSpace;
}
ISpace* GetSoundSpace() {
    return g.soundSpace;
}
void* GetGraphicsBuffer() {
    return g.graphics.pointer;
}
void* GetSecondGraphicsBuffer() {
    return g.graphics2.pointer;
}
void* GetFileBuffer() {
    return g.file.pointer;
}
std::size_t GetFileBufferSize() {
    // Reports 0 when no buffer exists, even if a size was recorded, so the size agrees with the
    // null pointer.
    return g.file.pointer ? g.file.region.size : 0;
}
Alternative::FixedAllocatorCompound* GetBlockRecordPool() {
    return g.blockPool;
}
Alternative::FixedAllocatorCompound* GetListenerRecordPool() {
    return g.listenerPool;
}

void SetSpaceDistribution(SpaceDistribution distribute, SpaceDistribution release) {
    g.distribute = distribute;
    g.release = release;
}

Space* CreateNamedSpace(std::size_t size, const char* name) {
    if (!g.defaultSpace) return nullptr;
    if (g.namedCount == kNamedSpaceSlots)
        plat::os::fatal("Memory: more than %d named spaces", kNamedSpaceSlots);
    // The size includes the space's own header: of 65536 bytes, 1200 go to the front object and
    // module, leaving a data area of 64336.
    void* memory = g.defaultSpace->Allocate(size, MakeTag(name));
    if (!memory) return nullptr;
    Space* space = CreateSpace(kComplexLink, size, memory, name);
    if (!space) {
        // Returned at once, so a failed creation uses up neither memory nor a slot.
        g.defaultSpace->Free(memory);
        return nullptr;
    }
    g.named[g.namedCount++] = space;
    return space;
}

Space* CreateVolatileSpace() {
    if (!g.volatileRegion.memory) plat::os::fatal("Memory: VolatileSpace needs its region, none was given");
    g.volatileSpace =
        CreateSpace(kComplexLink, g.volatileRegion.size, g.volatileRegion.memory, "VolatileSpace");
    SetVolatileSpaceTracking(true);
    return g.volatileSpace;
}

void DestroyVolatileSpace() {
    // The hooks are stored in the space, so they are cleared while it still exists.
    SetVolatileSpaceTracking(false);
    DestroySpace(g.volatileSpace);
    g.volatileSpace = nullptr;
}

// The hooks do the counting; the flag only lets TakeSnapshot run. Blocks freed while tracking is
// off stay counted as live.
void SetDefaultSpaceTracking(bool on) {
    InstallStatistics(g.defaultSpace, on);
    TagStatistics::SetDefaultSpaceTracked(on);
}

void SetVolatileSpaceTracking(bool on) {
    InstallStatistics(g.volatileSpace, on);
    TagStatistics::SetVolatileSpaceTracked(on);
}

void SetLeakReportEnabled(bool on) {
    g.leakReport = on;
}

// Walks the space's blocks, so it must run before DestroySpace. The heading is logged even when no
// block is in use.
void ReportLeaks(Space* space) {
    if (!g.leakReport || !space) return;
    EngineLog("Kiva Memory Leak\n", 2);
    BlockIterator it(space);
    for (bool more = it.Get(); more; more = it.Next() && it.Get()) {
        const BlockInfo& info = it.Info();
        if (!info.used) continue;
        char line[512];
        // Eight digits are a minimum: 0x1000 prints as 0x00001000, a longer address in full. A
        // label too long for the buffer is cut.
        std::snprintf(line, sizeof line, "Leak : 0x%08llx %10d bytes : Tag %s\n",
                      static_cast<unsigned long long>(info.dataAddress), static_cast<int>(info.dataSize),
                      info.label ? info.label : "(null)");
        EngineLog(line, 2);
    }
}

namespace testing {

// This also restores the pool sizes that FinalizeSpaces leaves at 0.
void ResetSpaces() { g = State{}; }

}  // namespace testing

}  // namespace Varn::Kiva::Engine::Memory
