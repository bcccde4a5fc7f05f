// Skeleton memory: while the renderer's fixed-memory arena is open, skeletons, joints and
// their arrays are carved from it (16-byte steps, never freed one by one); otherwise they
// come from the global space under "Kiva.Dw.SceneGraph" and are freed one by one.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

#include <cstddef>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

// Null when no arena is open; otherwise size rounded up to 16 from the arena, or null with
// "Error Fixed Memory %d" when it does not fit.
void* AllocateFixed(std::size_t size);
// From the open arena (*fromArena true) or the global space (false); null on failure.
void* AllocateSceneGraphMemory(std::size_t size, bool* fromArena);
// Frees what AllocateSceneGraphMemory took from the global space; arena memory is left alone.
void FreeSceneGraphMemory(void* data, bool fromArena);

// Base of the skeleton's heap objects. They are made with AllocateSceneGraphMemory and
// placement new, and ended by their owner, who knows where they came from.
class DwSceneGraphFixedMemoryObject : public ::Varn::Kiva::Engine::Memory::Object {};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
