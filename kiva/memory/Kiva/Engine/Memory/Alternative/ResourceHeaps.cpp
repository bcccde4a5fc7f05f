/*
 * Keeps the two heap pointers the application sets and copies data into the first. Setting a
 * pointer replaces it without destroying the heap it named before.
 */
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <cstring>

namespace Varn::Kiva::Engine::Memory::Alternative {

namespace {
ISpace* gResourceHeap = nullptr;
ISpace* gAlternativeHeap = nullptr;
}  // namespace

ISpace* GetResourceSeparateHeap() { return gResourceHeap ? gResourceHeap : GetManagedSpace(); }
void SetResourceSeparateHeap(ISpace* space) { gResourceHeap = space; }
ISpace* GetAlternativeSeparateHeap() { return gAlternativeHeap; }
void SetAlternativeSeparateHeap(ISpace* space) { gAlternativeHeap = space; }

IHandle* CopyIntoResourceHeap(const void* data, std::uint32_t size, const char* label) {
    ISpace* heap = GetResourceSeparateHeap();
    IHandle* handle = heap ? heap->AllocateHandle(size, 16, label) : nullptr;
    if (!handle) return nullptr;
    // The pin keeps a compaction pass from moving the block during the copy. It comes off on
    // return, so the caller gets an unpinned handle.
    HandleLock lock(handle);
    std::memcpy(lock.bytes(), data, size);
    return handle;
}

}  // namespace Varn::Kiva::Engine::Memory::Alternative
