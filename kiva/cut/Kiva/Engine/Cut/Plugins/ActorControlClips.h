// Clips that change the state of an actor's scene object for a clip's span: constraining an
// actor to a joint of another and releasing it, saving and restoring an actor's transform
// and visibility, shadow, foot-sound and clipping switches, physics switches by group name,
// the motion controller's root-move mode, a background action request and a hold for wind.
// They act through the clip's listeners only. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
class ICutCharacterListener;

// Adds the clips to a registry of its own (tests, fuzzing); the game's registries get them
// from the framework's class tables.
void RegistActorControlClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// Target actor 16, two vectors at 20 and 32, name choice 56, option bit 57, u32 L1 at 60,
// first name (L1 bytes) at 64, u32 L2 at 64 + L1, second name at 68 + L1.
struct ConstrainClipRecord {
    static constexpr std::size_t kRecordLength = 68;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};
struct UnconstrainClipRecord {  // constrain clip index 16, actor index 20
    static constexpr std::size_t kRecordLength = 24;
};
struct HoldClipRecord {  // u32 end 16, hold byte 20
    static constexpr std::size_t kRecordLength = 24;
};
struct ShadowOnOffClipRecord {  // switches at 18 and 19
    static constexpr std::size_t kRecordLength = 24;
};
struct SwitchClipRecord {  // switch byte 16
    static constexpr std::size_t kRecordLength = 20;
};
// Count byte 16; entries from 20: u32 blend ticks, name length n, flags, count value, name.
struct PhysicsClipRecord {
    static constexpr std::size_t kRecordLength = 20;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};
struct RootMoveClipRecord {  // mode index 16
    static constexpr std::size_t kRecordLength = 20;
};
struct BGActionClipRecord {  // u32 action 16, name text from 24
    static constexpr std::size_t kRecordLength = 24;
};
// Rotation and scale bytes 17, 18, marker byte 19; fields by data revision from 20.
struct SetGlobalPosClipRecord {
    static constexpr std::size_t kRecordLength = 72;
};

class ConstrainClip : public Sched::BaseClipImpl<ConstrainClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class UnconstrainClip : public Sched::BaseClipImpl<UnconstrainClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class PushPopClip : public Sched::BaseClipImpl<HoldClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

    // What enter saved and exit puts back; in memory only.
    struct Saved {
        ::Varn::Kiva::Engine::Math::Vector position;
        ::Varn::Kiva::Engine::Math::Quaternion rotation;
        ::Varn::Kiva::Engine::Math::Vector scale;
        bool visible;
        bool saved;
    };
    const Saved& GetSaved() const { return saved_; }

private:
    Saved saved_{};
};

class ShadowOnOffClip : public Sched::BaseClipImpl<ShadowOnOffClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class FootSeOnOffClip : public Sched::BaseClipImpl<SwitchClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class ClippingClip : public Sched::BaseClipImpl<SwitchClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// The three physics clips differ only in the call each entry makes.
class PhysicsClipBase : public Sched::BaseClipImpl<PhysicsClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;

protected:
    struct Entry {
        const char* name;
        std::int32_t ticks;
        std::uint8_t flags;
        std::uint8_t count;
    };
    virtual void Apply(ICutCharacterListener& characters, Sched::IScheduleActor* actor, const Entry& entry) = 0;
};

class PhysicsEnableDrawClip : public PhysicsClipBase {
public:
    using PhysicsClipBase::PhysicsClipBase;

protected:
    void Apply(ICutCharacterListener& characters, Sched::IScheduleActor* actor, const Entry& entry) override;
};

class PhysicsCollectEnableClip : public PhysicsClipBase {
public:
    using PhysicsClipBase::PhysicsClipBase;

protected:
    void Apply(ICutCharacterListener& characters, Sched::IScheduleActor* actor, const Entry& entry) override;
};

class PhysicsPauseClip : public PhysicsClipBase {
public:
    using PhysicsClipBase::PhysicsClipBase;

protected:
    void Apply(ICutCharacterListener& characters, Sched::IScheduleActor* actor, const Entry& entry) override;
};

class WindClip : public Sched::BaseClipImpl<HoldClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
};

class RootMoveClip : public Sched::BaseClipImpl<RootMoveClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class BGActionClip : public Sched::BaseClipImpl<BGActionClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

// Places the whole schedule: its origin becomes translation x rotation x scale, read from
// the record or from a placed layout marker.
class SetGlobalPosClip : public Sched::BaseClipImpl<SetGlobalPosClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
