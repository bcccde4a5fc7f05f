/*
 * Gives the effects engine its time and its handle adapter. The adapter is built in memory from
 * the effects allocator, so the memory callbacks must be in place before a world is constructed.
 * Time is read from the borrowed common world on each call and converted to wrapping 32-bit ticks.
 */
#include <Kiva/Engine/KivaVfx/Kax/KivaWorld.h>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <cmath>
#include <new>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;

KivaWorld::KivaWorld(CommonWorld* commonWorld) : commonWorld_(commonWorld) {
    void* block = ::Varn::Kiva::Engine::Vfx::Common::Memory::Malloc(
        sizeof(KivaHandleAdapter), ::Varn::Kiva::Engine::Vfx::Common::Memory::kCategoryMustFix, 16,
        "Varn::Kiva::Engine::KivaVfx::Kax::KivaWorld::KivaWorld", "kiva/vfx/Kiva/Engine/KivaVfx/Kax/KivaWorld", __LINE__);
    if (!block) ::Varn::Kiva::Engine::Vfx::Common::Io::StopProgram("[KivaWorld] no memory for the handle adapter.");
    adapter_ = new (block) KivaHandleAdapter();
}

KivaWorld::~KivaWorld() {
    // Placement new needs an explicit destructor call. It returns the blocks of the adapter's own
    // handle before the adapter's memory is freed.
    adapter_->~KivaHandleAdapter();
    ::Varn::Kiva::Engine::Vfx::Common::Memory::Free(adapter_);
}

std::int32_t KivaWorld::SecondsToTicks(double seconds) {
    double ticks = std::trunc(seconds * IV::kTicksPerSecond);
    // Catches infinities as well as not-a-number, including a product that overflowed; fmod of an
    // infinity would be not-a-number.
    if (!std::isfinite(ticks)) return 0;
    // Reduced below 2^32 first: a conversion of a value outside the target range is undefined.
    ticks = std::fmod(ticks, 4294967296.0);
    // The signed 64-bit step keeps negative ticks defined, and the unsigned one keeps the low 32
    // bits. So 3000000000 ticks become -1294967296, 4294967301 become 5, and -1 stays -1.
    return std::int32_t(std::uint32_t(std::int64_t(ticks)));
}

void KivaWorld::GetTime(std::int32_t* ticks) {
    // A null target is ignored; otherwise a value is always written.
    if (!ticks) return;
    const auto* clock = commonWorld_ ? commonWorld_->GetWorldClock() : nullptr;
    *ticks = clock ? SecondsToTicks(clock->GetTimeInSeconds()) : 0;
}

// Lent, not given: the pointer is valid only while this world lives.
IV::IHandleAdapter* KivaWorld::GetHandleAdapter() { return adapter_; }

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
