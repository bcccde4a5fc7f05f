// References to bytes that may move: shader code and vertex and index data kept inside a
// loaded model image. A reference answers the data's current address; nobody keeps an
// address taken from it across a move. The buffer allocator is the model owner's.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class IDataReference {
public:
    virtual ~IDataReference() = default;
    virtual const void* GetData() const = 0;
    virtual std::uint32_t GetSize() const = 0;
};

class IBufferAllocator {
public:
    virtual ~IBufferAllocator() = default;
    // The address of the block that holds data of the size; null when there is none.
    virtual const void* GetBlockBase(std::uint32_t size, std::uint32_t alignment, const char* label) = 0;
    // A reference to the data at the offset from that base; null when it cannot be made.
    virtual IDataReference* MakeReference(std::uintptr_t offset) = 0;
    virtual void ReleaseReference(IDataReference* reference) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
