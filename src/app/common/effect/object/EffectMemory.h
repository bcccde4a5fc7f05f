// The memory routing the game installs into the effects engine. Type 14 (the engine's
// intermediate resources) comes from the resource space, falling back once to the engine's
// general space; type 129 from the Obsidia space (null while none is installed); every
// other type from the default effects space. The default and resource places take the
// global space on first use when start-up left them empty. Only the default and the
// intermediate types report a failure, as one "space full" line to the effects log sink
// (level 1). The callbacks run on any thread that allocates for the effects engine; the
// spaces lock themselves.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace vireo::effect {

constexpr std::uint32_t kVfxMemoryTypeIntermediateResource = 14;
constexpr std::uint32_t kVfxMemoryTypeDefault = 128;
constexpr std::uint32_t kVfxMemoryTypeObsidia = 129;

// "vireo.Vfx.Default" (128), "vireo.Vfx.Obsidia" (129), "vireo.Vfx.Unknown" (130 and
// above); the effects engine's own label below 128.
const char* getVfxMemoryTypeName(std::uint32_t type);

// Null on failure. alignment: a power of two.
void* allocateVfxMemory(std::size_t size, std::uint32_t type, std::uint32_t alignment);
// Returns a block to the space recorded before it; null does nothing.
void freeVfxMemory(void* block);
// The size of a block as its owning space records it; 0 for null.
std::size_t queryVfxMemoryBlock(void* block);
// false counts up, true down; a count below zero stops the program.
void countVfxMemoryHook(bool flag);
std::int32_t vfxMemoryHookCount();

// Hands the four callbacks above to the effects engine (resetting its memory map). The
// application calls it before and after it creates the effects spaces.
void installVfxMemoryCallbacks();

// The places the routing allocates from; null empties a place (it then takes the global
// space on its next use). Main thread, at start-up and shutdown.
void setVfxMemorySpaces(Varn::Kiva::Engine::Memory::Space* defaultSpace,
                        Varn::Kiva::Engine::Memory::Space* resourceSpace);
void setVfxObsidiaSpace(Varn::Kiva::Engine::Memory::Space* space);
// The engine's general space, the second try of the intermediate type; null takes the
// program's DefaultSpace (or the global space when that does not exist).
void setVfxFallbackSpace(Varn::Kiva::Engine::Memory::Space* space);

namespace testing {
// Every place empty and the hook count 0, as at program start.
void resetVfxMemory();
}  // namespace testing

}  // namespace vireo::effect
