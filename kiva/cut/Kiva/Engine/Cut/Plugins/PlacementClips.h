// Clips that place an actor through the character listener, relative to the schedule's origin.
// SetPosClip sets position, rotation and scale once at enter, component by component.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// Adds the placement clips to a registry of its own (tests, fuzzing); the game's registries
// get them from the framework's class tables.
void RegistPlacementClips(Sched::RegistClassFactory<Sched::IClip>& clips);

struct SetPosRecord {
    static constexpr std::size_t kRecordLength = 68;
};

// 16: position x, y, z; 28: rotation components 0-2; 40: scale x, y, z (all f32);
// 52/56/60: one byte per component, non-zero when given; 64: data version 2 places at once.
class SetPosClip : public Sched::BaseClipImpl<SetPosRecord> {
public:
    using Sched::BaseClipImpl<SetPosRecord>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
