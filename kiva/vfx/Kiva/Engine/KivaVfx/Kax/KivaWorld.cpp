#include <Kiva/Engine/KivaVfx/Kax/KivaWorld.h>

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <atomic>
#include <cmath>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace IV = ::Varn::Kiva::Engine::Vfx::IVfxObject;

std::int32_t KivaWorld::SecondsToTicks(double seconds) {
    double ticks = std::trunc(seconds * IV::kTicksPerSecond);
    if (!std::isfinite(ticks)) return 0;
    // Reduced below 2^32 first: a conversion of a value outside the target range is undefined.
    ticks = std::fmod(ticks, 4294967296.0);
    return std::int32_t(std::uint32_t(std::int64_t(ticks)));
}

void KivaWorld::GetTime(std::int32_t* ticks) {
    if (!ticks) return;
    const auto* clock = commonWorld_ ? commonWorld_->GetWorldClock() : nullptr;
    *ticks = clock ? SecondsToTicks(clock->GetTimeInSeconds()) : 0;
}

IV::IHandleAdapter* KivaWorld::GetHandleAdapter() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        ::Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
            3, "[KivaWorld] handle adapter: absent\n");
    return nullptr;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
