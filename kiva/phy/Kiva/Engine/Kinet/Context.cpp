/*
 * Holds the engine's process-wide state: an initialise count, the current allocator, handler,
 * renderer and world, and a shared random generator. Allocations go through whichever allocator is
 * set. Only the random state is behind a lock; the rest is read and written directly.
 */
#include <Kiva/Engine/Kinet/Context.h>

#include <mutex>

#include <plat/os/Clock.h>

namespace Varn::Kiva::Engine::Kinet {
namespace {

Base::Memory::DefaultMemoryAllocator gDefaultAllocator;
Base::Memory::KivaMemoryAllocator gKivaAllocator;

struct ContextState {
    std::uint32_t count = 0;
    Base::Memory::IMemoryAllocator* allocator = nullptr;
    Base::Misc::IMessageHandler* handler = nullptr;
    IDebugRenderable* renderer = nullptr;
    RigidDynamics::World* world = nullptr;
    std::uint8_t flagByte = 0;
};

// Constant-initialised, so the default allocator is in place before any other static
// initialiser can allocate.
constinit ContextState gContext{0, &gDefaultAllocator, nullptr, nullptr, nullptr, 0};
std::mutex gRandomLock;
std::uint32_t gRandomState = 1;

// The classic 15-bit linear congruential draw, kept here so the helpers' ranges do not
// depend on the C library's rand() width.
std::uint32_t Draw15() {
    std::lock_guard<std::mutex> guard(gRandomLock);
    // Unsigned arithmetic wraps by design. From state 1 the next state is 2745024, and its upper
    // bits give 41.
    gRandomState = gRandomState * 214013u + 2531011u;
    return (gRandomState >> 16) & 0x7FFFu;
}

}  // namespace

namespace Base::Memory {
DefaultMemoryAllocator& GetDefaultMemoryAllocator() { return gDefaultAllocator; }
KivaMemoryAllocator& GetKivaMemoryAllocator() { return gKivaAllocator; }
}  // namespace Base::Memory

void Initialize(const InitParams& params) {
    // Only the call that finds a count of 0 takes the flags and seeds the generator; nested calls
    // just raise the count.
    if (gContext.count == 0) {
        gContext.flagByte = std::uint8_t(params.flags & 0xFF);
        SeedRandom(std::uint32_t(plat::os::unixTimeSeconds()));
    }
    ++gContext.count;
}

void Finalize() {
    // An extra call at 0 does nothing, since the unsigned count would otherwise wrap.
    if (gContext.count) --gContext.count;
}

std::uint32_t GetInitializeCount() { return gContext.count; }
std::uint8_t GetInitFlagByte() { return gContext.flagByte; }
std::uint32_t GetVersion() { return 260; }

void SetMessageHandler(Base::Misc::IMessageHandler* handler) { gContext.handler = handler; }
Base::Misc::IMessageHandler* GetMessageHandler() { return gContext.handler; }
void SetDebugRenderer(IDebugRenderable* renderer) { gContext.renderer = renderer; }
IDebugRenderable* GetDebugRenderer() { return gContext.renderer; }
void SetMemoryAllocator(Base::Memory::IMemoryAllocator* allocator) {
    // Null restores the default. Free uses the allocator current at that time, so change it only
    // when no blocks from the old one are outstanding.
    gContext.allocator = allocator ? allocator : &gDefaultAllocator;
}
Base::Memory::IMemoryAllocator* GetMemoryAllocator() { return gContext.allocator; }

void SetCurrentWorld(RigidDynamics::World* world) { gContext.world = world; }
RigidDynamics::World* GetCurrentWorld() { return gContext.world; }

void* Allocate(std::size_t size) { return gContext.allocator->Allocate(size); }
void* AllocateAligned(std::size_t alignment, std::size_t size) {
    return gContext.allocator->AllocateAligned(alignment, size);
}
void Free(void* block) {
    if (block) gContext.allocator->Free(block);
}

// Scales the draw into 0 to n - 1: for n = 10, a draw of 16384 gives 5. An n of 0 gives 0, and the
// 64-bit product cannot overflow.
std::uint32_t RandomInt(std::uint32_t n) { return std::uint32_t((std::uint64_t(n) * Draw15()) >> 15); }

// At most 32767 / 32768, so 1 is never returned.
float RandomFloat() { return float(Draw15()) / 32768.0f; }

void SeedRandom(std::uint32_t seed) {
    std::lock_guard<std::mutex> guard(gRandomLock);
    gRandomState = seed;
}

}  // namespace Varn::Kiva::Engine::Kinet
