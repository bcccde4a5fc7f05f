// Global allocation. While DefaultSpace exists, global operator new is a tagged allocation
// from it under "Vireo.Global"; before it exists and after it is gone, 16-byte-aligned
// C runtime memory whose header carries a marker instead of a space. Global operator
// delete reads the word before the block and frees either kind, on either side of that
// boundary (a DefaultSpace block deleted after DefaultSpace is gone is dropped: its memory
// went with the space). The throwing operator new forms call the new-handler and throw
// std::bad_alloc when memory cannot be had; the nothrow forms return null. A new called from
// an outside library (a module other than the program and the C++ runtime: the Vulkan
// loader's layers and drivers, say) always takes marked C runtime memory: it is no
// allocation of the game or the engine, so it neither counts against DefaultSpace nor can
// run it out.
#pragma once
#include <cstddef>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace vireo {

// From DefaultSpace under "Vireo.Local". DefaultSpace must exist (the program stops
// otherwise); null when it is exhausted.
void* operatorNewLocal(std::size_t size);
// From DefaultSpace under the caller's label; C runtime memory before/after DefaultSpace.
// Null on failure. Free with global delete.
void* allocateTagged(std::size_t size, const char* label);
// From the given space under the caller's label; C runtime memory when space is null.
void* allocateFromSpace(std::size_t size, Varn::Kiva::Engine::Memory::Space* space, const char* label);

// True when the block came from the C runtime path (its owner word is the marker).
bool isRuntimeBlock(const void* data);

}  // namespace vireo
