/*
 * Routes cutscene allocations through one atomically held space pointer that `new` looks up
 * afresh, so replacing the space affects later objects, while blocks are given back through
 * FreeBlock without consulting it.
 */
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <atomic>

namespace Varn::Kiva::Engine::Cut::Common {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
std::atomic<Mem::Space*> gSpace{nullptr};
}

Mem::Space* MemorySpace(Mem::Space* replace) {
    if (replace) gSpace.store(replace);
    if (Mem::Space* space = gSpace.load()) return space;
    // Before the spaces are set up (tools, tests) the process-wide heap stands in.
    Mem::Space* space = Mem::GetDefaultSpace();
    // Neither fallback is stored in gSpace, so a default space created later is found by the next
    // call.
    return space ? space : Mem::GetGlobalSpace();
}

void* CutSceneMemoryObject::operator new(std::size_t size) noexcept {
    return operator new(size, "Kiva.Cut.CutScenePlayer");
}

void* CutSceneMemoryObject::operator new(std::size_t size, const char* label) noexcept {
    Mem::Space* space = MemorySpace();
    return space ? space->Allocate(size, Mem::MakeTag(label)) : nullptr;
}

void CutSceneMemoryObject::operator delete(void* data) noexcept {
    Mem::FreeBlock(data);
}
// The language calls this form when a constructor throws after the labelled `new`.
void CutSceneMemoryObject::operator delete(void* data, const char*) noexcept {
    Mem::FreeBlock(data);
}

}  // namespace Varn::Kiva::Engine::Cut::Common
