/*
 * Chooses between the renderer's arena and the global space for skeleton memory. The caller must
 * keep the fromArena answer and pass it back on freeing, because the arena may have been opened or
 * closed in between.
 */
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphFixedMemory.h>

#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Memory/Space.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;

void* AllocateFixed(std::size_t size) {
    if (!Renderer::IsFixedMemoryActive()) return nullptr;
    return Renderer::AllocateFromFixedMemory(size, 16);
}

void* AllocateSceneGraphMemory(std::size_t size, bool* fromArena) {
    const bool arena = Renderer::IsFixedMemoryActive();
    if (fromArena) *fromArena = arena;
    // A full arena gives null; there is no fallback to the global space.
    return arena ? AllocateFixed(size) : Mem::GetGlobalSpace()->Allocate(size, Mem::MakeTag("Kiva.Dw.SceneGraph"));
}

void FreeSceneGraphMemory(void* data, bool fromArena) {
    if (!fromArena) Mem::FreeBlock(data);
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
