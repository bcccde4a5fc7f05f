#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

namespace Varn::Kiva::Engine::Vfx::Common::Memory {

void* Malloc(std::size_t size, std::uint32_t, std::uint32_t alignment, const char*) {
    ::Varn::Kiva::Engine::Memory::Space* space = ::Varn::Kiva::Engine::Memory::GetGlobalSpace();
    return space ? space->Allocate(size, ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Vfx", alignment))
                 : nullptr;
}

void Free(void* block) {
    ::Varn::Kiva::Engine::Memory::FreeBlock(block);
}

void FreeDebug(void* block, const char*) {
    Free(block);
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Memory
