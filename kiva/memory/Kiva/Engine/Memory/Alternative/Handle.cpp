/*
 * Gives fixed memory the movable-handle interface. A sub-handle is a full Handle over part of its
 * parent's range, linked into the parent's list, and deleting a parent deletes its sub-handles
 * recursively while leaving the memory itself alone.
 */
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Space.h>

namespace Varn::Kiva::Engine::Memory::Alternative {

Handle::Handle() : Handle(nullptr, 0) {}

Handle::Handle(void* address, std::uint32_t size, std::uint32_t alignment, const char* label)
    : address_(static_cast<unsigned char*>(address)),
      size_(size),
      alignment_(alignment),
      label_(label),
      space_(GetGlobalSpace()) {}

Handle::~Handle() {
    while (!subHandles_.IsEmpty()) delete static_cast<Handle*>(subHandles_.next);
}

IHandle* Handle::CreateSubHandle(std::uint32_t offset, std::uint32_t size, std::uint32_t alignment,
                                 const char* label) {
    // The sum is taken in 64 bits, so offset 0xFFFFFFF0 with size 0x20 is refused instead of
    // wrapping to 0x10.
    if (std::uint64_t{offset} + size > size_) return nullptr;
    auto* sub = new (space_, MakeTag("Kiva.Memory.Alternative.Handle"))
        Handle(address_ + offset, size, alignment, label);
    if (!sub) return nullptr;
    // Passed on so that sub-handles of the sub-handle come from the same space.
    sub->space_ = space_;
    sub->InsertBefore(&subHandles_);
    return sub;
}

void Handle::ReleaseSubHandle(IHandle* subHandle) {
    for (Link* l = subHandles_.next; l != &subHandles_; l = l->next) {
        auto* sub = static_cast<Handle*>(l);
        if (static_cast<IHandle*>(sub) != subHandle) continue;
        delete sub;  // unlinks itself
        return;
    }
}

void Handle::SetSubHandleSpace(Space* space) {
    space_ = space ? space : GetGlobalSpace();
}

}  // namespace Varn::Kiva::Engine::Memory::Alternative
