// Base of every layout object: `new (LayTag("Kiva.Lay.Layout.World")) T(...)` takes the
// object from the layout memory space under that label (null when it is exhausted, and
// the constructor then does not run); `delete` gives it back. Its one virtual operation is
// the destructor, so the interfaces of a derived class follow its dispatch pointer.
// Types that need more than 8-byte alignment must not derive from it.
#pragma once
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cstddef>

namespace Varn::Kiva::Engine::Lay::Calyra {

constexpr Memory::AllocTag LayTag(const char* label) {
    return Memory::MakeTag(label);
}

class LayoutMemoryObject {
public:
    virtual ~LayoutMemoryObject() = default;

    static void* operator new(std::size_t size, const Memory::AllocTag& tag) noexcept;
    static void operator delete(void* address) noexcept;
    // Runs when a constructor of a freshly allocated object is unwound.
    static void operator delete(void* address, const Memory::AllocTag& tag) noexcept;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra
