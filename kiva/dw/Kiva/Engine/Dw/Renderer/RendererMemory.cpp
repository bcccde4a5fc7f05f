/*
 * Hands out renderer memory from one of two places: a general space or, while one is open, an
 * arena owned by the caller. Builders create the context once, then open an arena, allocate
 * objects and close it again. The state is held in two unsynchronised globals, so opening a second
 * arena replaces the first.
 */
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstdio>
#include <new>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
Mem::Space* gSpace = nullptr;
FixedMemoryContext* gContext = nullptr;

bool InOpenArena(const void* data) {
    if (!IsFixedMemoryActive()) return false;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    return p >= gContext->block && p < gContext->block + gContext->capacity;
}
}  // namespace

Mem::Space* MemorySpace(Mem::Space* space) {
    if (space) gSpace = space;
    // The global space is looked up on first use and then kept, so a space passed in later still
    // replaces it.
    if (!gSpace) gSpace = Mem::GetGlobalSpace();
    return gSpace;
}

bool CreateFixedMemoryContext() {
    if (gContext) return true;
    void* raw = MemorySpace()->Allocate(sizeof(FixedMemoryContext), Mem::MakeTag("Kiva.Dw.Renderer"));
    if (!raw) return false;
    gContext = new (raw) FixedMemoryContext();
    return true;
}

void DestroyFixedMemoryContext() {
    if (!gContext) return;
    Mem::FreeBlock(gContext);
    gContext = nullptr;
}

FixedMemoryContext* GetFixedMemoryContext() { return gContext; }

bool OpenFixedMemory(void* block, std::uint32_t* used, std::uint32_t capacity) {
    if (!gContext || !block || !used || (reinterpret_cast<std::uintptr_t>(block) & 15u) != 0) return false;
    // The owner's counter is used in place and not reset, so allocation continues after whatever
    // the block already holds.
    gContext->block = static_cast<unsigned char*>(block);
    gContext->used = used;
    gContext->capacity = capacity;
    return true;
}

void CloseFixedMemory() {
    if (gContext) *gContext = FixedMemoryContext();
}

bool IsFixedMemoryActive() { return gContext && gContext->block && !gContext->disabled; }

void* AllocateFromFixedMemory(std::size_t size, std::uint32_t alignment) {
    if (!IsFixedMemoryActive()) return nullptr;
    if (alignment == 0) alignment = 1;
    const std::uint64_t used = *gContext->used;
    // Rounded in 64 bits so that a huge request cannot wrap into a small one.
    const std::uint64_t rounded = (static_cast<std::uint64_t>(size) + alignment - 1) & ~std::uint64_t{alignment - 1};
    // A 20-byte request at alignment 16 rounds to 32. With capacity 64 and 32 used it just fits,
    // and after that even one byte, rounded to 16, is refused. The first test catches a size so
    // large that the rounding itself wrapped.
    if (rounded < size || used > gContext->capacity || rounded > gContext->capacity - used) {
        char text[64];
        std::snprintf(text, sizeof text, "Error Fixed Memory %d\n", static_cast<int>(size));
        EngineLog(text, 2);
        ++gContext->refused;
        return nullptr;
    }
    *gContext->used = static_cast<std::uint32_t>(used + rounded);
    return gContext->block + used;
}

void* AllocateFixedObject(std::size_t size, const Mem::AllocTag& tag) {
    // A full arena gives null here and does not fall back to the space, so callers must handle
    // null in both cases.
    if (IsFixedMemoryActive()) return AllocateFromFixedMemory(size, 16);
    return MemorySpace()->Allocate(size, tag);
}

void* DwRendererMemoryObject::operator new(std::size_t size, const Mem::AllocTag& tag) noexcept {
    return MemorySpace()->Allocate(size, tag);
}

void DwRendererMemoryObject::operator delete(void* data, const Mem::AllocTag&) noexcept { Mem::FreeBlock(data); }

void* DwRendererFixedMemoryObject::operator new(std::size_t size, const Mem::AllocTag& tag) noexcept {
    return AllocateFixedObject(size, tag);
}

// Reached only when a constructor fails: arena memory stays with its owner.
void DwRendererFixedMemoryObject::operator delete(void* data, const Mem::AllocTag&) noexcept {
    // An arena object is only a slice of the owner's block, so it must not be passed to FreeBlock.
    // The range test recognises it only while that arena is open.
    if (!InOpenArena(data)) Mem::FreeBlock(data);
}

void DwRendererMemoryObject::operator delete(void* data) noexcept { Mem::Object::operator delete(data); }

void DwRendererFixedMemoryObject::operator delete(void* data) noexcept { Mem::Object::operator delete(data); }

}  // namespace Varn::Kiva::Engine::Dw::Renderer
