#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/ComplexLinkLocal.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Module.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <plat/os/Thread.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Memory {

namespace {

static_assert(sizeof(Space) <= kSpaceFrontSize, "the front object must fit before the module");
static_assert(kComplexLinkSpaceHeaderSize <= 0xFFFF && kSystemHeapSpaceHeaderSize <= 0xFFFF);
static_assert(sizeof(plat::os::TurnCriticalSection) <= 48 && alignof(plat::os::TurnCriticalSection) <= 8);
static_assert(kSpaceFrontSize % 16 == 0 && kSystemHeapModuleSize % 16 == 0 &&
              kComplexLinkModuleSize % 16 == 0);

// Calls hold the lock for a few hundred instructions at most, and threads that allocate
// much do so in long runs of calls: the lock passes between them in turns.
plat::os::TurnCriticalSection& LockOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<plat::os::TurnCriticalSection*>(storage));
}

// An address that no other running thread shares.
std::uintptr_t ThreadMark() {
    static thread_local constinit char mark = 0;
    return reinterpret_cast<std::uintptr_t>(&mark);
}

// Entries in a row by one thread after which a space favours it: far more than one turn holds
// while other threads wait (a few thousand calls), so threads that share a space keep passing
// the turn section, and the barrier that takes a favour back is paid at most once per this many
// calls.
constexpr std::uint16_t kFavourAfter = 16384;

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

inline void Space::EnterTurn(std::uintptr_t self) {
    LockOf(lock_).Enter();
    const std::uintptr_t favoured = favoured_.load(std::memory_order_relaxed);
    if (favoured != 0 && favoured != self) Unfavour();
    const auto mark = static_cast<std::uint32_t>(self);
    if (streakMark_ != mark) {
        streakMark_ = mark;
        streak_ = 0;
    }
    if (streak_ < kFavourAfter && ++streak_ == kFavourAfter && plat::os::HasProcessWideBarrier())
        favoured_.store(self, std::memory_order_relaxed);
}

// The favoured thread enters and leaves with plain loads and stores; every other entry takes
// the turn section and, holding it, takes any favour back first.
inline void Space::EnterLock() {
    const std::uintptr_t self = ThreadMark();
    if (inside_.load(std::memory_order_relaxed) == self) {
        ++favouredDepth_;
        return;
    }
    if (favoured_.load(std::memory_order_relaxed) == self) {
        inside_.store(self, std::memory_order_relaxed);
        // Only the compiler is kept from reading the favour before the store: the processor is
        // ordered by the barrier of the thread that takes the favour back.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (favoured_.load(std::memory_order_relaxed) == self) {
            favouredDepth_ = 1;
            return;
        }
        inside_.store(0, std::memory_order_release);
    }
    EnterTurn(self);
}

inline void Space::LeaveLock() {
    if (inside_.load(std::memory_order_relaxed) == ThreadMark()) {
        if (--favouredDepth_ == 0) inside_.store(0, std::memory_order_release);
        return;
    }
    LockOf(lock_).Leave();
}

// Enters and leaves a space's lock over a scope.
class SpaceGuard {
public:
    explicit SpaceGuard(Space& space) : space_(space) { space_.EnterLock(); }
    ~SpaceGuard() { space_.LeaveLock(); }
    SpaceGuard(const SpaceGuard&) = delete;
    SpaceGuard& operator=(const SpaceGuard&) = delete;

private:
    Space& space_;
};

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
    space->headerSize_ = static_cast<std::uint16_t>(header);
    space->dataSize_ = size != 0 ? size - header : 0;
    space->flags_ = owns ? Space::kOwnsMemory : 0;
    space->name_ = name;
    new (space->lock_) plat::os::TurnCriticalSection();
    unsigned char* modulePlace = static_cast<unsigned char*>(memory) + kSpaceFrontSize;
    if (kind == kSystemHeap)
        space->module_ = new (modulePlace) SystemHeap();
    else
        space->module_ = new (modulePlace) ComplexLink(space->GetDataArea(), space->dataSize_);
    if (kind == kComplexLink) space->flags_ |= Space::kComplexLinkModule;
    return space;
}

void DestroySpace(Space* space) {
    if (!space) return;
    LockOf(space->lock_).~TurnCriticalSection();
    // The module is not destroyed and blocks still allocated are left as they are.
    if (space->OwnsMemory()) FreeBlock(space);
}

void* Space::Allocate(std::size_t size, const AllocTag& tag) {
    void* data;
    {
        SpaceGuard guard(*this);
        data = (flags_ & kComplexLinkModule)
                   ? static_cast<ComplexLink*>(module_)->TakeBlock(this, size, tag, tag.label)
                   : module_->Allocate(this, size, tag, tag.label);
        if (data && allocHook_) allocHook_(module_->GetBlockSize(data), module_->GetBlockLabel(data));
    }
    if (!data) LogAllocationFailure(size, tag.label, name_);
    return data;
}

void Space::Free(void* data) {
    if (!data) return;
    if (flags_ & kComplexLinkModule) Detail::PrefetchFollowing(data);
    SpaceGuard guard(*this);
    if (freeHook_) freeHook_(module_->GetBlockSize(data), module_->GetBlockLabel(data));
    if (flags_ & kComplexLinkModule)
        static_cast<ComplexLink*>(module_)->ReturnBlock(this, data);
    else
        module_->Free(this, data);
}

void* Space::Reallocate(void* data, std::size_t newSize) {
    if (!data) return Allocate(newSize, AllocTag{});
    void* moved;
    const char* label;
    {
        SpaceGuard guard(*this);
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
    SpaceGuard guard(*this);
    return module_->GetBlockSize(data);
}

const char* Space::GetBlockLabel(const void* data) {
    if (!data) return nullptr;
    SpaceGuard guard(*this);
    return module_->GetBlockLabel(data);
}

void Space::SetHooks(AllocHook allocHook, FreeHook freeHook, ResizeHook resizeHook) {
    SpaceGuard guard(*this);
    allocHook_ = allocHook;
    freeHook_ = freeHook;
    resizeHook_ = resizeHook;
}

std::uint32_t Space::GetFreeBytes() {
    SpaceGuard guard(*this);
    return module_->GetFreeBytes(this);
}

std::uint32_t Space::GetLowestFreeBytes() {
    SpaceGuard guard(*this);
    return module_->GetLowestFreeBytes(this);
}

std::uint32_t Space::GetLargestFree() {
    SpaceGuard guard(*this);
    return module_->GetLargestFree(this);
}

std::uint32_t Space::GetKind() {
    return module_->GetKind();
}

void Space::Verify() {
    SpaceGuard guard(*this);
    module_->Verify(this);
}

void Space::Lock() {
    EnterLock();
}
void Space::Unlock() {
    LeaveLock();
}

// Under the turn section, so no thread can be favoured again meanwhile.
void Space::Unfavour() {
    favoured_.store(0, std::memory_order_relaxed);
    // After the barrier the favoured thread either sees it is no longer favoured or is seen
    // inside; it then leaves in its own time.
    if (!plat::os::ProcessWideBarrier()) plat::os::fatal("Memory: the process-wide barrier failed");
    for (int polls = 0; inside_.load(std::memory_order_acquire) != 0; ++polls)
        if (polls > 64) plat::os::yieldThread();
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
