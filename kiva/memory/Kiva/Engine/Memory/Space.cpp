#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/ComplexLinkLocal.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Module.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Memory {

namespace {

static_assert(sizeof(Space) <= kSpaceFrontSize, "the front object must fit before the module");
static_assert(sizeof(plat::os::TurnCriticalSection) <= 48 && alignof(plat::os::TurnCriticalSection) <= 8);
static_assert(kSpaceFrontSize % 16 == 0 && kSystemHeapModuleSize % 16 == 0 &&
              kComplexLinkModuleSize % 16 == 0);

// Calls hold the lock for a few hundred instructions at most, and threads that allocate
// much do so in long runs of calls: the lock passes between them in turns.
plat::os::TurnCriticalSection& LockOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<plat::os::TurnCriticalSection*>(storage));
}

const char* OrUnknown(const char* text) {
    return text ? text : "Unknown";
}

void LogAllocationFailure(std::size_t size, const char* label, const char* spaceName) {
    char buffer[1024];
    int n = std::snprintf(buffer, 1023, "Memory allocation fail, %zu bytes, for %s, in %s.", size,
                          OrUnknown(label), OrUnknown(spaceName));
    if (n < 0) n = 0;
    if (n > 1022) n = 1022;
    buffer[n] = '\n';
    buffer[n + 1] = '\0';
    EngineLog(buffer, 3);
}

// Current-space stack: four slots filled from the top; index 4 means empty.
constexpr int kStackSlots = 4;
constinit Space* gStack[kStackSlots] = {};
constinit int gTop = kStackSlots;
constinit std::atomic<Space*> gCurrent{nullptr};

// Makes "GlobalSpace" the first entry, whichever comes first: the static initialiser
// below or an allocation made by another library's static initialiser.
void EnsureGlobalSpacePushed() {
    static const bool pushed = (PushCurrentSpace(GetGlobalSpace()), true);
    (void)pushed;
}

struct InitGlobalSpace {
    InitGlobalSpace() { EnsureGlobalSpacePushed(); }
} initGlobalSpace;

}  // namespace

std::size_t GetSpaceHeaderSize(std::uint32_t kind) {
    switch (kind) {
        case kSystemHeap:
            return kSystemHeapSpaceHeaderSize;
        case kComplexLink:
            return kComplexLinkSpaceHeaderSize;
        default:
            return 0;
    }
}

Space* CreateSpace(std::uint32_t kind, std::size_t size, void* memory, const char* name) {
    char line[256];
    const std::size_t header = GetSpaceHeaderSize(kind);
    if (header == 0) {
        std::snprintf(line, sizeof line, "CreateSpace: unknown kind %u for %s.\n", kind, OrUnknown(name));
        EngineLog(line, 2);
        return nullptr;
    }
    // A complex-link area needs its three sentinel headers; its sizes are 32-bit.
    const bool tooSmall =
        (size != 0 && size < header) || (kind == kComplexLink && size < header + kComplexLinkSentinelBytes);
    const bool tooLarge = kind == kComplexLink && size - header > 0xFFFFFFFFu;
    if (tooSmall || tooLarge) {
        std::snprintf(line, sizeof line, "CreateSpace: %zu bytes do not make a space of kind %u for %s.\n",
                      size, kind, OrUnknown(name));
        EngineLog(line, 2);
        return nullptr;
    }
    bool owns = false;
    if (!memory) {
        Space* current = CurrentSpace();
        if (!current) return nullptr;
        memory = current->Allocate(size != 0 ? size : header, MakeTag("Kiva.Memory"));
        if (!memory) return nullptr;
        owns = true;
    } else if (reinterpret_cast<std::uintptr_t>(memory) % 16 != 0) {
        std::snprintf(line, sizeof line, "CreateSpace: memory %p for %s is not 16-byte aligned.\n", memory,
                      OrUnknown(name));
        EngineLog(line, 2);
        return nullptr;
    }

    auto* space = new (memory) Space();
    space->headerSize_ = header;
    space->dataSize_ = size != 0 ? size - header : 0;
    space->ownsMemory_ = owns;
    space->name_ = name;
    new (space->lock_) plat::os::TurnCriticalSection();
    unsigned char* modulePlace = static_cast<unsigned char*>(memory) + kSpaceFrontSize;
    if (kind == kSystemHeap)
        space->module_ = new (modulePlace) SystemHeap();
    else
        space->module_ = new (modulePlace) ComplexLink(space->GetDataArea(), space->dataSize_);
    space->complexLink_ = kind == kComplexLink ? 1 : 0;
    return space;
}

void DestroySpace(Space* space) {
    if (!space) return;
    LockOf(space->lock_).~TurnCriticalSection();
    // The module is not destroyed and blocks still allocated are left as they are.
    if (space->ownsMemory_) FreeBlock(space);
}

void* Space::Allocate(std::size_t size, const AllocTag& tag) {
    void* data;
    {
        plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
        data = complexLink_ ? static_cast<ComplexLink*>(module_)->TakeBlock(this, size, tag, tag.label)
                            : module_->Allocate(this, size, tag, tag.label);
        if (data && allocHook_) allocHook_(module_->GetBlockSize(data), module_->GetBlockLabel(data));
    }
    if (!data) LogAllocationFailure(size, tag.label, name_);
    return data;
}

void Space::Free(void* data) {
    if (!data) return;
    if (complexLink_) Detail::PrefetchFollowing(data);
    plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
    if (freeHook_) freeHook_(module_->GetBlockSize(data), module_->GetBlockLabel(data));
    if (complexLink_)
        static_cast<ComplexLink*>(module_)->ReturnBlock(this, data);
    else
        module_->Free(this, data);
}

void* Space::Reallocate(void* data, std::size_t newSize) {
    if (!data) return Allocate(newSize, AllocTag{});
    void* moved;
    const char* label;
    {
        plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
        const std::uint32_t oldSize = module_->GetBlockSize(data);
        label = module_->GetBlockLabel(data);
        moved = module_->Reallocate(this, data, newSize);
        // Keeps the per-label byte counts right when the block changes size.
        if (moved && resizeHook_) resizeHook_(oldSize, module_->GetBlockSize(moved), label);
    }
    if (!moved) LogAllocationFailure(newSize, label, name_);
    return moved;
}

std::uint32_t Space::GetBlockSize(const void* data) {
    if (!data) return 0;
    plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
    return module_->GetBlockSize(data);
}

const char* Space::GetBlockLabel(const void* data) {
    if (!data) return nullptr;
    plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
    return module_->GetBlockLabel(data);
}

void Space::SetHooks(AllocHook allocHook, FreeHook freeHook, ResizeHook resizeHook) {
    plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
    allocHook_ = allocHook;
    freeHook_ = freeHook;
    resizeHook_ = resizeHook;
}

std::uint32_t Space::GetFreeBytes() {
    plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
    return module_->GetFreeBytes(this);
}

std::uint32_t Space::GetLowestFreeBytes() {
    plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
    return module_->GetLowestFreeBytes(this);
}

std::uint32_t Space::GetLargestFree() {
    plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
    return module_->GetLargestFree(this);
}

std::uint32_t Space::GetKind() {
    return module_->GetKind();
}

void Space::Verify() {
    plat::os::ScopedTurnCriticalSection guard(LockOf(lock_));
    module_->Verify(this);
}

void Space::Lock() {
    LockOf(lock_).Enter();
}
void Space::Unlock() {
    LockOf(lock_).Leave();
}

Space* CurrentSpace() {
    EnsureGlobalSpacePushed();
    return gCurrent.load(std::memory_order_acquire);
}

void PushCurrentSpace(Space* space) {
    if (gTop == 0) plat::os::fatal("Memory: current-space stack is full (4 slots)");
    gStack[--gTop] = space;
    gCurrent.store(space, std::memory_order_release);
}

void PopCurrentSpace() {
    if (gTop == kStackSlots) plat::os::fatal("Memory: current-space stack popped while empty");
    gStack[gTop++] = nullptr;
    gCurrent.store(gTop < kStackSlots ? gStack[gTop] : nullptr, std::memory_order_release);
}

Space* GetGlobalSpace() {
    alignas(16) static unsigned char storage[kSystemHeapSpaceHeaderSize];
    static Space* const space = CreateSpace(kSystemHeap, 0, storage, "GlobalSpace");
    return space;
}

Space* OwnerOf(const void* data) {
    Space* owner;
    std::memcpy(&owner, static_cast<const unsigned char*>(data) - sizeof(Space*), sizeof owner);
    return owner;
}

void FreeBlock(void* data) {
    if (data) OwnerOf(data)->Free(data);
}

BlockIterator::BlockIterator(Space* space) : space_(space) {
    if (!space) return;
    switch (space->GetKind()) {
        case kSystemHeap:
            current_ = static_cast<SystemHeap*>(space->GetModule())->FirstBlock();
            break;
        case kComplexLink:
            current_ = ComplexLink::FirstBlock(space);
            break;
        default:
            break;
    }
}

bool BlockIterator::Get() {
    if (!current_) return false;
    if (space_->GetKind() == kSystemHeap)
        SystemHeap::Describe(static_cast<const SystemHeapBlockHeader*>(current_), info_);
    else
        ComplexLink::Describe(static_cast<const ComplexLinkBlockHeader*>(current_), info_);
    return true;
}

bool BlockIterator::Next() {
    if (!current_) return false;
    if (space_->GetKind() == kSystemHeap)
        current_ = static_cast<SystemHeap*>(space_->GetModule())
                       ->NextBlock(static_cast<const SystemHeapBlockHeader*>(current_));
    else
        current_ = ComplexLink::NextBlock(space_, static_cast<const ComplexLinkBlockHeader*>(current_));
    return current_ != nullptr;
}

}  // namespace Varn::Kiva::Engine::Memory
