// The allocator base of every game effect class (effect objects, movement controls, the
// manager, effect data records): class-level new and delete on the program's global heap
// ("Vireo.Global"), so effect objects count there in the memory report.
#pragma once
#include <cstddef>
#include <new>

namespace vireo::effect {

class EffectMemoryAllocator {
public:
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* block) noexcept { ::operator delete(block); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
};

}  // namespace vireo::effect
