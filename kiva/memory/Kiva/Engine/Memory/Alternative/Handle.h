// A handle over fixed memory (an embedded picture, a texture's pixels) with the movable
// handle interface: it never moves, Lock returns the same address every time and listeners
// are not kept. Sub-handles are Handles allocated from the handle's space ("GlobalSpace"
// unless set) and are released with their parent. Not thread-safe; the owner serialises.
#pragma once
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/Link.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Memory::Alternative {

class Handle : public IHandle, public IBlock, public Link, public Object {
public:
    Handle();  // no memory
    Handle(void* address, std::uint32_t size, std::uint32_t alignment = 32, const char* label = nullptr);
    // Releases every sub-handle; the memory itself belongs to whoever supplied it.
    ~Handle() override;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void* GetAddress() override { return address_; }
    std::uint32_t GetSize() override { return size_; }
    std::uint32_t GetAlignment() override { return alignment_; }
    const char* GetLabel() override { return label_; }
    IBlock* GetBlock() override { return this; }
    ISpace* GetSpace() override { return nullptr; }
    void* Lock() override { return address_; }
    void Unlock() override {}
    // Null when the range is outside this handle or the space is exhausted.
    IHandle* CreateSubHandle(std::uint32_t offset, std::uint32_t size, std::uint32_t alignment,
                             const char* label) override;
    void ReleaseSubHandle(IHandle* subHandle) override;  // not a sub-handle of this: nothing
    HandleListenerElement* AddListener(IHandleListener*, std::uint32_t) override { return nullptr; }
    void RemoveListener(HandleListenerElement*) override {}

    void* GetRecord() override { return this; }
    std::uint32_t GetReserved() override { return 0; }

    // The space sub-handles come from; null restores "GlobalSpace".
    void SetSubHandleSpace(Space* space);
    Space* GetSubHandleSpace() const { return space_; }

private:
    Link subHandles_;
    unsigned char* address_;
    std::uint32_t size_;
    std::uint32_t alignment_;
    const char* label_;
    Space* space_;
};

}  // namespace Varn::Kiva::Engine::Memory::Alternative
