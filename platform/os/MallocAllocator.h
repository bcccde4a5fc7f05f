// Internal: containers of this layer allocate with malloc, never through the global
// operator new, which the program routes into memory spaces that come and go.
#pragma once
#include <cstdlib>
#include <new>

namespace plat::os::detail {

template <class T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = std::malloc(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const { return true; }
};

}  // namespace plat::os::detail
