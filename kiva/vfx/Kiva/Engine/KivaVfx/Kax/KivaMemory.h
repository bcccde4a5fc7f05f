// The effects memory callbacks of the bridge: blocks of the engine's memory spaces labelled
// by category ("Kiva.Vfx.*"). Category 14 (intermediate resources) comes from the resource
// space, every other category from the general space; a space not given falls back to
// "GlobalSpace". KivaManager::InstallMemoryCallbacks installs them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

void* KivaAllocate(std::size_t size, std::uint32_t category, std::uint32_t alignment, const char* function,
                   const char* file, std::int32_t line);
void KivaFree(void* block);
std::size_t KivaBlockSize(void* block);  // 0 for null
// Counts false up and true down; below 0 stops with "[Malloc] random malloc switch error.".
void KivaSwitchNotification(bool on);

// The spaces the callbacks allocate from (null: "GlobalSpace").
void SetKivaMemorySpaces(::Varn::Kiva::Engine::Memory::Space* general,
                         ::Varn::Kiva::Engine::Memory::Space* resource);
::Varn::Kiva::Engine::Memory::Space* GetKivaGeneralSpace();
::Varn::Kiva::Engine::Memory::Space* GetKivaResourceSpace();
void ResetKivaSwitchCounter();  // tests

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
