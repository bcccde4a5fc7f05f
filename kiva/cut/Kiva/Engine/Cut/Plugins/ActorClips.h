// Clips that act on their actor through the character listener: MovePosClip moves, turns and
// scales it along a ratio curve for the clip's span; BindActorClip and UnbindActorClip bind a
// proxy to its game object and let it go; ShowHideClip shows or hides it. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Plugins/ClipCurves.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// Adds these clips to a registry of its own (tests, fuzzing); the game's registries get them
// from the framework's class tables.
void RegistActorClips(Sched::RegistClassFactory<Sched::IClip>& clips);

template <std::size_t N>
struct ActorClipRecord {
    static constexpr std::size_t kRecordLength = N;
};

// 16: s32 end time; 20: u16 curve entry ("MoveRatio" tx); 24/36/48: position, rotation
// (radians), scale, three f32 each; 60: nine enable bytes; 69: absolute mode; 70: relative
// offset in the actor's own orientation; 71: face the movement; 72: keep the pitch.
class MovePosClip : public Sched::BaseClipImpl<ActorClipRecord<76>> {
public:
    using Sched::BaseClipImpl<ActorClipRecord<76>>::BaseClipImpl;
    std::int32_t GetEndTime() const override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    ClipCurves curves_;
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* ratio_ = nullptr;
    bool ready_ = false;
    // position, rotation (Euler), scale in the schedule's frame
    float start_[9] = {};
    float delta_[9] = {};
    float current_[9] = {};
};

// 16: s32 end time; 20: f32 x, y, z target offset; 32: f32 weight; 36: target actor index
// (modes 1 and 2); 40: mode (0 a point, 1 or 2 a joint of the target actor); 41: hold;
// 44: the joint and physics group names: data version 1 a length byte and the text each (no
// joint in mode 0), else s16 string indices at 44 and 46 (negative: none).
class IKTargetClip : public Sched::BaseClipImpl<ActorClipRecord<48>> {
public:
    using Sched::BaseClipImpl<ActorClipRecord<48>>::BaseClipImpl;
    std::int32_t GetEndTime() const override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    // Fills the target the listener gets from the clip's record; the game's clip adds its own.
    virtual void BuildIKTarget(PhysicsIKTargetRecord& out, const std::uint8_t* record,
                               Sched::ClipParameter& parameter, ICutCharacterListener& listener);

protected:
    PhysicsIKTargetRecord target_{};
    std::int32_t targetActor_ = -1;  // -1: none
};

// 16: byte set the visibility (data version 2 on); 17: the visibility; 18: deactivate the model.
class BindActorClip : public Sched::BaseClipImpl<ActorClipRecord<20>> {
public:
    using Sched::BaseClipImpl<ActorClipRecord<20>>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class UnbindActorClip : public Sched::BaseClipImpl<ActorClipRecord<16>> {
public:
    using Sched::BaseClipImpl<ActorClipRecord<16>>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// 16: flags, bit 0 visible, bit 1 the attached actors too.
class ShowHideClip : public Sched::BaseClipImpl<ActorClipRecord<20>> {
public:
    using Sched::BaseClipImpl<ActorClipRecord<20>>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
