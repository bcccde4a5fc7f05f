// The placement clips built so far: the game's move-pos clip (the engine's move along its
// curve, ending at the record's end time), the walk or run to a point and the jump of a
// character to a global position named in the "r_evnt_glbpos" sheet. Record layouts in CutClipFormat.txt. Scheduler thread
// only.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// The engine's move with the game's exit: the clip base's only.
class VireoMovePosClip : public ::Varn::Kiva::Engine::Cut::Plugins::MovePosClip {
public:
    using MovePosClip::MovePosClip;
    void OnExit(Sched::ClipParameter& parameter) override { ClipBase::OnExit(parameter); }
    std::int32_t GetEndTime() const override { return Sched::ReadS32(record_ + 16); }
};

}  // namespace vireo::cinema::cutclip

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoSetGlobalPosClip {
    static constexpr std::size_t kRecordLength = 40;
    static constexpr std::size_t kMode = 16, kRow = 17, kRowLength = 15;
};

struct SVireoTransCorrectClip {
    static constexpr std::size_t kRecordLength = 32;
    static constexpr std::size_t kValue = 16;
    static constexpr std::uint32_t kCorrectedBit = 0x40;
};

struct SVireoMoveToPosClip {
    static constexpr std::size_t kRecordLength = 36;
    static constexpr std::size_t kX = 16, kY = 20, kZ = 24, kGait = 28, kResetMotion = 32;
    static constexpr std::int32_t kRun = 1;
};

// Walks (or runs) the actor to a point relative to the schedule's origin and lasts until it
// is there in the horizontal plane (within 0.4, running 0.8); the exit locks and stops it.
class VireoMoveToPosClip : public Sched::BaseClipImpl<SVireoMoveToPosClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;

private:
    ::Varn::Kiva::Engine::Math::Vector target(const Sched::ClipParameter& parameter) const;
    std::int32_t actor_ = -1;   // cinema actor index
    std::int32_t object_ = -1;  // its scene object
};

// The position of an "r_evnt_glbpos" row: three signed 12-bit integers, x in bits 0-11 and y
// in bits 12-23 of the first word, z in bits 0-11 of the second (w 1).
::Varn::Kiva::Engine::Math::Vector decodeGlobalPosition(std::uint32_t word0, std::uint32_t word1);

// Mode 1 places the actor at the row's position through the schedule listener; other modes,
// a sheet not loaded, a missing listener or row do nothing.
class VireoSetGlobalPosClip : public Sched::BaseClipImpl<SVireoSetGlobalPosClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace vireo::cinema::clip

namespace vireo::clip {

// Marks the main part of the actor's scene actor as root-corrected with the record's value;
// nothing without a bound scene actor or its main part.
class VireoTransCorrectClip
    : public ::Varn::Kiva::Engine::Cut::Scheduler::BaseClipImpl<cinema::clip::SVireoTransCorrectClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(::Varn::Kiva::Engine::Cut::Scheduler::ClipParameter& parameter) override;
};

}  // namespace vireo::clip
