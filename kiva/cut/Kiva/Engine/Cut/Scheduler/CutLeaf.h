// The schedule's effect leaf: the effects engine places it, the schedule binds it to itself
// and to the effect resource its effects come from.
#pragma once
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

class Scheduler;

class CutLeaf : public ::Varn::Kiva::Engine::KivaVfx::Kax::EffectCreator {
public:
    static constexpr std::uint32_t kKind = 99;  // also the kind it is allocated with

    explicit CutLeaf(Scheduler* scheduler) : scheduler_(scheduler) {}
    std::uint32_t GetKind() const override { return kKind; }
    Scheduler* GetScheduler() const { return scheduler_; }

private:
    Scheduler* scheduler_;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
