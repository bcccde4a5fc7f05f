// Light schedulers from bare schedule bytes, which carry no length to check them against:
// Create answers null unless a maker is installed (tests install one that builds from their
// own fixtures). Schedule nodes build through MccSchedulerFactory / AccSchedulerFactory
// (LightSchedulers.h). Main thread.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Plugins {

// Builds the scheduler of `data`, writing its frame count; null when it cannot.
using LightSchedulerMaker = Scheduler::Scheduler* (*)(const void* data, Scheduler::SchedulerKind kind,
                                                       std::int32_t* frames);

class LightSchedulerFactory {
public:
    LightSchedulerFactory(const void* data, Scheduler::SchedulerKind kind) : data_(data), kind_(kind) {}
    // A new scheduler (the caller deletes it) or null.
    Scheduler::Scheduler* Create();
    std::int32_t GetFrameCount() const { return frames_; }

private:
    const void* data_;
    Scheduler::SchedulerKind kind_;
    std::int32_t frames_ = 0;
};

namespace testing {
// Installs (or, with null, removes) the maker; tests restore null.
void SetLightSchedulerMaker(LightSchedulerMaker maker);
// While a maker is installed, schedule nodes build through it too.
bool HasLightSchedulerMaker();
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Cut::Plugins
