// A resource package as the tree builder sees it: resources 0 .. GetCount() - 1, each with a
// name, a type code, a 16-byte id in two 64-bit halves and its data (a pointer into the
// package, and a sub-handle when the package lives in a movable block). Out-of-range
// indexes answer 0 or null. Read by one thread at a time.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace Varn::Kiva::Engine::Dw::ResourceLoader {

class IResourceData {
public:
    virtual ~IResourceData() = default;
    virtual std::uint32_t GetCount() const = 0;
    // Data of the n-th resource (from 0) whose name equals name exactly; null when none.
    virtual const void* FindData(const char* name, std::uint32_t n) const = 0;
    virtual const void* GetData(std::uint32_t i) const = 0;
    // Null without an owner handle.
    virtual ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetHandle(std::uint32_t i) const = 0;
    virtual std::int32_t GetOwnerValue() const = 0;
    virtual std::uint32_t GetSize(std::uint32_t i) const = 0;
    virtual const char* GetEntryName(std::uint32_t i) const = 0;
    virtual std::uint32_t GetType(std::uint32_t i) const = 0;
    // Half 1, or half 0 for any other value, as a number.
    virtual std::uint64_t GetIdHalf(std::uint32_t i, std::uint32_t half) const = 0;
    virtual std::uint32_t GetRootType() const = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::ResourceLoader
