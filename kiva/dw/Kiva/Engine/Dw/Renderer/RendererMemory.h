// The renderer's memory: its space, the two bases of renderer heap objects and the one
// fixed-memory arena. An arena is an owner's block with a used-bytes counter; while it is
// open, fixed-memory allocations are carved from it in steps of their alignment and are
// never freed one by one (they go with the owner's block). The arena context is one global
// record: one builder at a time, on the loading thread.
#pragma once
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Dw::Renderer {

// The renderer's space: the global space until a non-null argument replaces it. Returns the
// space now in use.
::Varn::Kiva::Engine::Memory::Space* MemorySpace(::Varn::Kiva::Engine::Memory::Space* space = nullptr);

// The arena context record. Open only while it holds a block and is not disabled.
struct FixedMemoryContext {
    unsigned char* block = nullptr;  // the owner's arena, 16-byte aligned
    std::uint32_t* used = nullptr;   // the owner's bytes-used counter
    std::uint32_t capacity = 0;      // bytes
    std::uint8_t disabled = 0;
    std::uint32_t refused = 0;  // requests that did not fit since the arena was opened
};

// Creates the record, all zero, from the renderer space under "Kiva.Dw.Renderer" (the
// framework's draw manager does this once). True when the record exists afterwards; a
// second call keeps the first record.
bool CreateFixedMemoryContext();
// Frees the record; the arena it pointed at belongs to its owner and is not touched.
void DestroyFixedMemoryContext();
// Null until created.
FixedMemoryContext* GetFixedMemoryContext();

// Points the record at an owner's block, counter and capacity. False (and nothing changes)
// when the record does not exist, the block or counter is null, or the block is not 16-byte
// aligned.
bool OpenFixedMemory(void* block, std::uint32_t* used, std::uint32_t capacity);
// Clears the whole record, the disabled byte included. Call it when the build ends,
// also when the build failed.
void CloseFixedMemory();
// The record exists, holds a block and is not disabled.
bool IsFixedMemoryActive();

// Null when no arena is open. Otherwise size rounded up to alignment (a power of two) is
// taken at the counter, which advances; when it does not fit, "Error Fixed Memory %d" is
// reported at level 2, the counter is left alone and the result is null.
void* AllocateFromFixedMemory(std::size_t size, std::uint32_t alignment);
// From the open arena (alignment 16) or, when none is open, from the renderer space with the
// tag. Null on failure. Arena memory is not freed; space memory is freed through its owner word.
void* AllocateFixedObject(std::size_t size, const ::Varn::Kiva::Engine::Memory::AllocTag& tag);

// Base of renderer objects that live in the renderer space: `new (tag) T(...)`.
class DwRendererMemoryObject : public ::Varn::Kiva::Engine::Memory::Object {
public:
    using ::Varn::Kiva::Engine::Memory::Object::operator new;
    using ::Varn::Kiva::Engine::Memory::Object::operator delete;
    // From MemorySpace () with the caller's tag; null when the space is exhausted.
    static void* operator new(std::size_t size, const ::Varn::Kiva::Engine::Memory::AllocTag& tag) noexcept;
    static void operator delete(void* data, const ::Varn::Kiva::Engine::Memory::AllocTag& tag) noexcept;
    // The plain delete beside the tagged new, so the pair is one class's (optimised builds
    // check that they match).
    static void operator delete(void* data) noexcept;
};

// Base of renderer objects built with a model, material or skeleton: `new (tag) T(...)`
// takes the open arena when there is one (AllocateFixedObject). An object placed in an
// arena is ended by calling its destructor, never by delete (its owner keeps a placed-in-
// arena mark); `delete` is for objects that came from the renderer space.
class DwRendererFixedMemoryObject : public ::Varn::Kiva::Engine::Memory::Object {
public:
    using ::Varn::Kiva::Engine::Memory::Object::operator new;
    using ::Varn::Kiva::Engine::Memory::Object::operator delete;
    static void* operator new(std::size_t size, const ::Varn::Kiva::Engine::Memory::AllocTag& tag) noexcept;
    static void operator delete(void* data, const ::Varn::Kiva::Engine::Memory::AllocTag& tag) noexcept;
    // The plain delete beside the tagged new, so the pair is one class's (optimised builds
    // check that they match).
    static void operator delete(void* data) noexcept;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
