/*
 * Allocates objects from a given space or the current one and frees them through the block's
 * recorded owner.
 */
#include <Kiva/Engine/Memory/Object.h>
#include <Kiva/Engine/Memory/Space.h>

namespace Varn::Kiva::Engine::Memory {

void* Object::operator new(std::size_t size, Space* space, const AllocTag& tag) noexcept {
    if (!space) space = CurrentSpace();
    // As this operator is noexcept, a null result makes the new expression skip the constructor.
    return space ? space->Allocate(size, tag) : nullptr;
}

void* Object::operator new(std::size_t size, const AllocTag& tag) noexcept {
    Space* space = CurrentSpace();
    return space ? space->Allocate(size, tag) : nullptr;
}

void Object::operator delete(void* data) noexcept {
    FreeBlock(data);
}
// Runs if the constructor throws after the matching new.
void Object::operator delete(void* data, Space*, const AllocTag&) noexcept {
    FreeBlock(data);
}
void Object::operator delete(void* data, const AllocTag&) noexcept {
    FreeBlock(data);
}

}  // namespace Varn::Kiva::Engine::Memory
