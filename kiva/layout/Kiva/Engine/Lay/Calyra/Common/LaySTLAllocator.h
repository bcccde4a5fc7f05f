// Standard allocator over the layout memory: the library's ordered maps take their nodes
// from its small-block pools under "Kiva.Lay.Common.STL". Running out of layout memory
// inside a map stops the program (the maps cannot report it).
#pragma once
#include <cstddef>

namespace Varn::Kiva::Engine::Lay::Calyra {

void* LaySTLAllocate(std::size_t bytes);
void LaySTLFree(void* block, std::size_t bytes);

template <class T>
class LaySTLAllocator {
public:
    using value_type = T;
    LaySTLAllocator() noexcept = default;
    template <class U>
    LaySTLAllocator(const LaySTLAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(LaySTLAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { LaySTLFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LaySTLAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra
