// The schedule's effect leaf: the effects engine places it, the schedule binds it to itself
// and to the effect resource its effects come from.
#pragma once
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IVfxActor;
}

namespace Varn::Kiva::Engine::Cut::Scheduler {

class Scheduler;

class CutLeaf : public ::Varn::Kiva::Engine::KivaVfx::Kax::EffectCreator {
public:
    static constexpr std::uint32_t kKind = 99;  // also the kind it is allocated with

    explicit CutLeaf(Scheduler* scheduler) : scheduler_(scheduler) {}
    std::uint32_t GetKind() const override { return kKind; }
    Scheduler* GetScheduler() const { return scheduler_; }
    // The resolver's own look-up by name stays reachable beside the by-bytes form below.
    using ::Varn::Kiva::Engine::KivaVfx::Kax::EffectCreator::GetActor;
    // The actor an effect follows, named by its four bytes (little-endian): the schedule's
    // actor is resolved here, its engine side by the effect listener of the "Leaf" holder.
    // Null when that holder or listener is missing (logged) or the listener finds none.
    ::Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* GetActor(const std::uint8_t* bytes) const;

private:
    Scheduler* scheduler_;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
