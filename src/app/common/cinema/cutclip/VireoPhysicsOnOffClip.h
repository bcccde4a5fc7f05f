// A character's secondary physics switched by feature masks and part names, the bone noise
// generator and the wind of a character or of the scene. Record layouts in CutClipFormat.txt.
// Scheduler thread, except the deferred physics switches, which the scene runs.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoPhysicsOnOffClip {
    // Revision 0 records end at 28, where their lists start.
    static constexpr std::size_t kRecordLength = 28;
    static constexpr std::size_t kFullLength = 37;
    static constexpr std::size_t kPartEntry = 8, kCollisionEntry = 4, kValueEntry = 4;
    // Where the lists start and where they end for the class revision; false when the
    // record is too short for its revision's fields or its lists run past its size.
    static bool Lists(const std::uint8_t* record, std::uint8_t revision, std::size_t& start, std::size_t& end);
};

// Registered under "VireoPhysicsOnOffClip" in the scene objects' clip registry: the switches
// are made at once on enter.
class VireoPhysicsOnOffClip : public Sched::BaseClipImpl<SVireoPhysicsOnOffClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    bool AcceptsFilter(std::uint16_t filter) const override;
    // The switches of the record on the actor's scene object (base enter first).
    void ApplySwitches(Sched::ClipParameter& parameter);
};

// The cutscene player's form: the switches are posted to the scene, which makes them on its
// update; a schedule being cut short makes none.
class VireoPhysicsOnOffClipCinema : public VireoPhysicsOnOffClip {
public:
    using VireoPhysicsOnOffClip::VireoPhysicsOnOffClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

struct SVireoWindClip {
    static constexpr std::size_t kRecordLength = 36;
};

class VireoWindClip : public Sched::BaseClipImpl<SVireoWindClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::clip

namespace vireo::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoBonePhysicsNoiseGeneratorClip {
    static constexpr std::size_t kRecordLength = 32;
};

class VireoBonePhysicsNoiseGeneratorClip : public Sched::BaseClipImpl<SVireoBonePhysicsNoiseGeneratorClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::clip
