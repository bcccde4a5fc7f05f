// Memory the host lends the effects engine through handles: a handle grows by whole blocks up
// to its limit, and hands back each block's address. The handle's form is the host's; the
// effects engine only passes it back to the adapter that made it.
#pragma once
#include <Kiva/Engine/Vfx/IVfxObject/IObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class IAdapterHandle {
public:
    virtual ~IAdapterHandle() = default;
    // A new block of size bytes; null at the limit or when the host has no memory.
    virtual void* Grow(std::uint32_t size, std::uint32_t alignment, const char* label) = 0;
    virtual void Free(void* block) = 0;  // a block of another handle: nothing
    virtual std::uint32_t GetSize() const = 0;
    virtual std::uint32_t GetLimit() const = 0;
};

class IHandleAdapter : public IObject {
public:
    // Grows handle to size bytes in one block and answers it; a null handle or a size of 0
    // stops the program.
    virtual void* AllocateOnHandle(IAdapterHandle* handle, std::uint32_t size, std::uint32_t alignment) = 0;
    // The same on the adapter's own handle.
    virtual void* Allocate(std::uint32_t size, std::uint32_t alignment) = 0;
    virtual void Free(IAdapterHandle* handle, void* block) = 0;  // either null: nothing
    virtual void DestroyHandle(IAdapterHandle* handle) = 0;      // null: nothing
    virtual std::uint32_t GetSize(IAdapterHandle* handle) = 0;
    virtual std::uint32_t GetLimit(IAdapterHandle* handle) = 0;
    virtual void Hook7() {}
    virtual void Hook8() {}
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
