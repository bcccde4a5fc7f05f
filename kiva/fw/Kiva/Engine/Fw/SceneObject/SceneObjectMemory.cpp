/*
 * Keeps the library's memory space in one file-wide pointer; passing null to MemorySpace reads it
 * without replacing it, which is how operator new finds its space.
 */
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <Kiva/Engine/Memory/Space.h>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
Mem::Space* gSpace = nullptr;
}

Mem::Space* MemorySpace(Mem::Space* space) {
    if (space) gSpace = space;
    // Looked up once and then kept, so a later change of the global space is not followed.
    if (!gSpace) gSpace = Mem::GetGlobalSpace();
    return gSpace;
}

void* SceneObjectMemoryObject::operator new(std::size_t size) noexcept {
    return MemorySpace(nullptr)->Allocate(size, Mem::MakeTag("Kiva.Fw.SceneObject"));
}

void SceneObjectMemoryObject::operator delete(void* data) noexcept { Mem::Object::operator delete(data); }

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
