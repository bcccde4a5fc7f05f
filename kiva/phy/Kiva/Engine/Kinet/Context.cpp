#include <Kiva/Engine/Kinet/Context.h>

#include <mutex>

#include <plat/os/Clock.h>

namespace Varn::Kiva::Engine::Kinet {
namespace {

struct ContextState {
    std::uint32_t count = 0;
    std::uint8_t flagByte = 0;
    Base::Memory::IMemoryAllocator* allocator = nullptr;
    Base::Misc::IMessageHandler* handler = nullptr;
    IDebugRenderable* renderer = nullptr;
};

ContextState gContext;
std::mutex gRandomLock;
std::uint32_t gRandomState = 1;

// The classic 15-bit linear congruential draw, kept here so the helpers' ranges do not
// depend on the C library's rand() width.
std::uint32_t Draw15() {
    std::lock_guard<std::mutex> guard(gRandomLock);
    gRandomState = gRandomState * 214013u + 2531011u;
    return (gRandomState >> 16) & 0x7FFFu;
}

}  // namespace

void Initialize(const InitParams& params) {
    if (gContext.count == 0) {
        gContext.flagByte = std::uint8_t(params.flags & 0xFF);
        SeedRandom(std::uint32_t(plat::os::unixTimeSeconds()));
    }
    ++gContext.count;
}

void Finalize() {
    if (gContext.count) --gContext.count;
}

std::uint32_t GetInitializeCount() { return gContext.count; }
std::uint8_t GetInitFlagByte() { return gContext.flagByte; }
std::uint32_t GetVersion() { return 260; }

void SetMessageHandler(Base::Misc::IMessageHandler* handler) { gContext.handler = handler; }
Base::Misc::IMessageHandler* GetMessageHandler() { return gContext.handler; }
void SetDebugRenderer(IDebugRenderable* renderer) { gContext.renderer = renderer; }
IDebugRenderable* GetDebugRenderer() { return gContext.renderer; }
void SetMemoryAllocator(Base::Memory::IMemoryAllocator* allocator) { gContext.allocator = allocator; }
Base::Memory::IMemoryAllocator* GetMemoryAllocator() { return gContext.allocator; }

void* Allocate(std::size_t size) { return gContext.allocator ? gContext.allocator->Allocate(size, 16) : nullptr; }

void Free(void* block) {
    if (block && gContext.allocator) gContext.allocator->Free(block);
}

std::uint32_t RandomBelow(std::uint32_t n) { return std::uint32_t((std::uint64_t(n) * Draw15()) >> 15); }

float RandomUnit() { return float(Draw15()) / 32768.0f; }

void SeedRandom(std::uint32_t seed) {
    std::lock_guard<std::mutex> guard(gRandomLock);
    gRandomState = seed;
}

}  // namespace Varn::Kiva::Engine::Kinet

#include <Kiva/Engine/Kinet/DebugRenderable.h>

namespace Varn::Kiva::Engine::Kinet::Base::Memory {

void* Allocatable::operator new(std::size_t size) noexcept { return ::Varn::Kiva::Engine::Kinet::Allocate(size); }
void Allocatable::operator delete(void* block) noexcept { ::Varn::Kiva::Engine::Kinet::Free(block); }

}  // namespace Varn::Kiva::Engine::Kinet::Base::Memory
