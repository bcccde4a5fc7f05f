// Named memory spaces. A space is a front object at the start of the memory it manages,
// a module (system heap or complex link) and a data area. The pointer-sized word just
// before every block's data holds the owning Space, so any block can be freed from its
// pointer alone (FreeBlock). Every operation on a space is serialised by its lock.
#pragma once
#include <Kiva/Engine/Memory/AllocTag.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {

class IModule;
class Space;
class SpaceGuard;

enum SpaceKind : std::uint32_t { kSystemHeap = 0, kComplexLink = 1 };

// Layout of a space on this (64-bit) build. Block headers hold pointers, so they are twice
// the 32-bit figures; the rules (front object, module at the next 16-byte boundary, data
// area after the header, 16-byte data alignment) are unchanged.
constexpr std::size_t kSpaceFrontSize = 128;  // front object, module starts right after it
constexpr std::size_t kSystemHeapModuleSize = 64;
constexpr std::size_t kComplexLinkModuleSize = 1072;  // 33 ring heads + two counters
constexpr std::size_t kSystemHeapSpaceHeaderSize = kSpaceFrontSize + kSystemHeapModuleSize;    // 192
constexpr std::size_t kComplexLinkSpaceHeaderSize = kSpaceFrontSize + kComplexLinkModuleSize;  // 1200
constexpr std::size_t kSystemHeapBlockHeaderSize = 32;   // {next, prev, roundedSize, owner}
constexpr std::size_t kSystemHeapBlockTrailerSize = 32;  // {raw, total, alignment, label}
constexpr std::size_t kComplexLinkHeaderSize = 32;       // {size, previous size|used, label|next, owner|prev}
constexpr std::size_t kComplexLinkClassCount = 33;
// A fresh complex-link data area holds a start sentinel, one free block and an end sentinel.
constexpr std::size_t kComplexLinkSentinelBytes = 3 * kComplexLinkHeaderSize;
// Largest request a space accepts; block sizes are reported as 32-bit values.
constexpr std::size_t kMaxBlockSize = 0xFFFF0000u;

using AllocHook = void (*)(std::uint32_t size, const char* label);
using FreeHook = void (*)(std::uint32_t size, const char* label);
using ResizeHook = void (*)(std::uint32_t oldSize, std::uint32_t newSize, const char* label);

// Creates a space of the given kind over memory (or, when memory is null, over size bytes
// taken from CurrentSpace under "Kiva.Memory", which the space then owns). Size 0 makes a
// space without a data area (system heap without budget). Memory must be 16-byte aligned.
// Null (with a log line) on failure, also when the size cannot hold the kind's header, or
// for a complex-link space, its three sentinel headers.
Space* CreateSpace(std::uint32_t kind, std::size_t size, void* memory, const char* name);
// Releases the lock and, when the space owns its memory, that memory. Blocks are not touched.
void DestroySpace(Space* space);

// Header size of a space kind (kSystemHeapSpaceHeaderSize or kComplexLinkSpaceHeaderSize); 0 for others.
std::size_t GetSpaceHeaderSize(std::uint32_t kind);

// The space current for allocations that name none (top of a four-slot stack).
// Push and pop run on the main thread; a fifth push or a pop of the empty stack stops the program.
Space* CurrentSpace();
void PushCurrentSpace(Space* space);
void PopCurrentSpace();

// The system-heap space "GlobalSpace" in static storage, created on first call; never null.
Space* GetGlobalSpace();

// Frees a block of any space through the owner word before it; null does nothing.
void FreeBlock(void* data);
// The space that owns a block (the word before its data).
Space* OwnerOf(const void* data);

class Space {
public:
    // Null on failure, after logging "Memory allocation fail, %u bytes, for %s, in %s." at level 3.
    void* Allocate(std::size_t size, const AllocTag& tag);
    void* Allocate(std::size_t size, const char* label) { return Allocate(size, MakeTag(label)); }
    void Free(void* data);  // null does nothing
    // Moves a system-heap block (null when the new block cannot be had; the old one then
    // stays valid); stops the program on a complex-link space.
    void* Reallocate(void* data, std::size_t newSize);
    std::uint32_t GetBlockSize(const void* data);  // 0 for null
    const char* GetBlockLabel(const void* data);
    void SetHooks(AllocHook allocHook, FreeHook freeHook, ResizeHook resizeHook);
    std::uint32_t GetFreeBytes();
    std::uint32_t GetLowestFreeBytes();
    std::uint32_t GetLargestFree();
    std::uint32_t GetKind();
    void Verify();  // stops the program on an inconsistency (complex link only)
    const char* GetName() const { return name_; }
    std::size_t GetHeaderSize() const { return headerSize_; }
    std::size_t GetDataSize() const { return dataSize_; }
    // Start of the data area (complex link) or of the budget-less nothing (system heap).
    unsigned char* GetDataArea() { return reinterpret_cast<unsigned char*>(this) + headerSize_; }
    IModule* GetModule() const { return module_; }
    bool OwnsMemory() const { return (flags_ & kOwnsMemory) != 0; }
    void SetFill(bool on) { fill_ = on ? 1 : 0; }
    bool GetFill() const { return fill_ != 0; }

    // The space lock, for callers that walk the blocks while others may allocate.
    void Lock();
    void Unlock();

private:
    friend Space* CreateSpace(std::uint32_t, std::size_t, void*, const char*);
    friend void DestroySpace(Space*);
    friend class SpaceGuard;
    Space() = default;

    // The lock is a turn section; a thread that has taken it many times in a row with nobody
    // else asking is favoured and enters with plain stores until another thread takes the
    // favour back (through a process-wide barrier, while that thread holds the turn section).
    static constexpr std::uint8_t kOwnsMemory = 1, kComplexLinkModule = 2;
    void EnterLock();
    void LeaveLock();
    void EnterTurn(std::uintptr_t self);
    void Unfavour();

    // Fields every call reads first; inside_ is written only while one thread is favoured.
    IModule* module_ = nullptr;
    std::size_t dataSize_ = 0;
    const char* name_ = nullptr;
    AllocHook allocHook_ = nullptr;
    FreeHook freeHook_ = nullptr;
    ResizeHook resizeHook_ = nullptr;
    std::atomic<std::uintptr_t> inside_{0};  // the favoured thread while it is inside
    std::uint16_t headerSize_ = 0;
    // kOwnsMemory; kComplexLinkModule: the module is a ComplexLink, whose calls need no table.
    std::uint8_t flags_ = 0;
    std::uint8_t fill_ = 0;
    std::uint32_t favouredDepth_ = 0;  // entries the favoured thread holds; touched by it only
    // Beside the turn section, whose holder writes them at each entry.
    std::atomic<std::uintptr_t> favoured_{0};  // the favoured thread; written under the turn section
    std::uint32_t streakMark_ = 0;             // low bits of the thread that took the turn section last
    std::uint16_t streak_ = 0;                 // its entries in a row, counted up to the favour
    alignas(8) unsigned char lock_[48];        // plat::os::TurnCriticalSection, kept out of this header
};

}  // namespace Varn::Kiva::Engine::Memory
