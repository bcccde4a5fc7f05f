// The bridge's world: the effects engine's view of the engine world. Its time is the world
// clock's seconds in ticks; a world without a clock answers 0. It owns the handle adapter it
// lends the effects engine.
#pragma once
#include <Kiva/Engine/KivaVfx/Kax/KivaHandleAdapter.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IWorld.h>

#include <atomic>
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

class KivaWorld final : public ::Varn::Kiva::Engine::Vfx::IVfxObject::IWorld,
                        public ::Varn::Kiva::Engine::Vfx::Common::Object {
public:
    using CommonWorld = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;
    explicit KivaWorld(CommonWorld* commonWorld);
    ~KivaWorld() override;
    KivaWorld(const KivaWorld&) = delete;
    KivaWorld& operator=(const KivaWorld&) = delete;

    void GetTime(std::int32_t* ticks) override;
    ::Varn::Kiva::Engine::Vfx::IVfxObject::IHandleAdapter* GetHandleAdapter() override;
    CommonWorld* GetCommonWorld() const { return commonWorld_; }

    // The world's flag word. Bit 0 stops the world: its update is skipped while set (the debug
    // tools' switch). Any thread.
    static constexpr std::uint32_t kFlagStopped = 1u << 0;
    std::uint32_t GetFlags() const { return flags_.load(); }
    void SetFlag(std::uint32_t flag, bool on) {
        if (on)
            flags_.fetch_or(flag);
        else
            flags_.fetch_and(~flag);
    }
    bool IsStopped() const { return (GetFlags() & kFlagStopped) != 0; }

    // Seconds as the effects engine's 32-bit tick count: through 64 bits, low 32 bits kept, so
    // it wraps after about 14,316 s like every tick count; not-a-number gives 0.
    static std::int32_t SecondsToTicks(double seconds);

private:
    CommonWorld* commonWorld_;
    KivaHandleAdapter* adapter_;
    std::atomic<std::uint32_t> flags_{0};
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
