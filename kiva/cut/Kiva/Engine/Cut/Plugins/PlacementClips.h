// Clips that place an actor through the character listener, relative to the schedule's origin.
// SetPosClip sets position, rotation and scale once at enter, component by component;
// AutoMoveClip walks the actor along trace points at a steady speed with a limited turn rate;
// TransformClip moves it along an animated path whose progress follows a ratio curve. The
// movers keep rotations as Euler angles (radians, X then Y then Z) in the schedule's frame and
// hand the listener quaternions.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Plugins/ClipCurves.h>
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

struct AutoMoveRecord {
    static constexpr std::size_t kRecordLength = 36;
};

// 20: s32 last trace point; 24: f32 speed setting (x 0.15 a frame); 28: f32 turn setting
// (x 0.07 radians a frame); 32: byte, 0 jumps to point 0 first; 33: byte level movement;
// 34: u16 curve entry with the group "TracePoint" (point i at curve time i).
class AutoMoveClip : public Sched::BaseClipImpl<AutoMoveRecord> {
public:
    using Sched::BaseClipImpl<AutoMoveRecord>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    ::Varn::Kiva::Engine::Math::Vector Point(std::int32_t index) const;
    void NextTarget();

    ClipCurves curves_;
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* trace_[3] = {};
    bool ready_ = false;
    std::int32_t index_ = 0;
    std::int32_t counter_ = 0;
    ::Varn::Kiva::Engine::Math::Vector position_{0, 0, 0, 1};
    ::Varn::Kiva::Engine::Math::Vector rotation_{0, 0, 0, 0};  // Euler angles
    ::Varn::Kiva::Engine::Math::Vector scale_{1, 1, 1, 1};
    ::Varn::Kiva::Engine::Math::Vector target_{0, 0, 0, 1};
};

struct TransformRecord {
    static constexpr std::size_t kRecordLength = 32;
};

// 16: s32 end time; 20: byte mode (1 relative); 24: byte flags (bit 3 rotation channels,
// bit 4 relative offsets turned by the rotation at enter, bit 5 yaw only, bit 6 scale
// channels, bit 7 face along the path); 26: u16 curve entry ("TransForm" path, "MoveRatio"
// tx progress); 28: f32 path length in curve frames.
class TransformClip : public Sched::BaseClipImpl<TransformRecord> {
public:
    using Sched::BaseClipImpl<TransformRecord>::BaseClipImpl;
    std::int32_t GetEndTime() const override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    // The path position at curve time t, turned by T (identity without bit 4).
    ::Varn::Kiva::Engine::Math::Vector PathAt(float t) const;
    void FaceAlong(const ::Varn::Kiva::Engine::Math::Vector& direction);

    ClipCurves curves_;
    ::Varn::Kiva::Engine::Dw::Animation::ChannelList path_{nullptr, 0, 0};
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* ratio_ = nullptr;
    bool ready_ = false;
    bool immediate_ = false;
    ::Varn::Kiva::Engine::Math::Matrix44 turn_;
    ::Varn::Kiva::Engine::Math::Vector startPosition_{0, 0, 0, 1};
    ::Varn::Kiva::Engine::Math::Vector startRotation_{0, 0, 0, 0};
    ::Varn::Kiva::Engine::Math::Vector position_{0, 0, 0, 1};
    ::Varn::Kiva::Engine::Math::Vector rotation_{0, 0, 0, 0};  // Euler angles
    ::Varn::Kiva::Engine::Math::Vector scale_{1, 1, 1, 1};
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
