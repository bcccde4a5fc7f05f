// Sound clips: a sound effect played on an actor from the schedule's local resources (with
// fades, pitch, loop, element binding and an optional wait until it ends), the music and
// sound-effect stop clips, and the two volume clips that fade playing sound effects and the
// music over their span. All sound work goes through the clip's listeners; the clips only
// choose arguments and timing. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ISEVolume.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutSceneObject;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
class ICutResourceListener;
class ICutSoundListener;

// Adds the five clips to a registry of its own (tests, fuzzing); the game's registries get
// them from the framework's class tables.
void RegistSoundClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// s32 end 16, resource index 20, sound number 24, u32 volume percent 28, pitch 32, bind
// byte 37, exit-fade byte 38, flags 39, fade-in frames 40, fade-out frames 44, then the
// alternative actor and element fields by data version, fade-in value at 56.
struct SEClipRecord {
    static constexpr std::size_t kRecordLength = 60;
};
// s32 fade frames 16, flag byte 20, u16 value 22, u16 count 24, s16 clip indices from 28.
struct BGMStopClipRecord {
    static constexpr std::size_t kRecordLength = 28;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};
// 16-byte name at 16, f32 value at 32.
struct StopBindSeClipRecord {
    static constexpr std::size_t kRecordLength = 36;
};
// u32 end 16, s32 percent 20, u16 count 24, s16 clip indices from 28.
struct SEVolumeClipRecord {
    static constexpr std::size_t kRecordLength = 28;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};
// u32 end 16, flag byte 20, percent 21, value 22, start-volume bit 0 of 24, start percent 25.
struct BGMVolumeClipRecord {
    static constexpr std::size_t kRecordLength = 28;
};

class SEClip : public Sched::BaseClipImpl<SEClipRecord>, public Sched::ISEVolume {
public:
    using BaseClipImpl::BaseClipImpl;
    // A stopping schedule cuts longer exit fades to this many frames.
    static constexpr std::int32_t kStopFadeFrames = 15;

    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    Sched::ISEVolume* GetSEVolume() override { return this; }

    float GetBaseVolume() const override;
    float GetVolume() const override { return volume_; }
    void SetVolume(float volume) override;

    bool IsStarted() const { return started_; }
    bool IsLoadPending() const { return loadPending_; }

protected:
    // The driver's answers about the sound; tests stand in for a running driver here.
    virtual bool IsSoundValid() const { return controller_.IsValid(); }
    virtual bool IsSoundPlaying() const { return controller_.IsPlaying(); }

private:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    void Load(Sched::ClipParameter& parameter);
    bool StopPending() const;
    bool ElementName(char (&out)[FixedName::kSize + 1]) const;

    bool started_ = false;
    bool loading_ = false;
    bool loadPending_ = false;
    float volume_ = 1.0f;
    std::int32_t fadeInTicks_ = 0;
    Sched::IScheduleActor* actor_ = nullptr;
    CutScenePlayer::CutSceneObject* object_ = nullptr;
    ICutSoundListener* sounds_ = nullptr;
    ICutResourceListener* resources_ = nullptr;
    ::Varn::Kiva::Engine::Sd::Driver::SoundController controller_;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode> node_;
    FixedName name_{};
    std::uint32_t type_ = 0;
};

class BGMStopClip : public Sched::BaseClipImpl<BGMStopClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    static constexpr std::int32_t kMaxNames = 16;
    void OnEnter(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override { return record_ + 32; }
};

class StopBindSeClip : public Sched::BaseClipImpl<StopBindSeClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class SEVolumeClip : public Sched::BaseClipImpl<SEVolumeClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~SEVolumeClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

    // One per target clip, captured the first time the target is seen updating.
    struct State {
        Sched::ISEVolume* target;
        float captured;
        std::uint8_t seen;
    };
    const State* GetStates() const { return states_; }

private:
    void Apply(Sched::ClipParameter& parameter, double x);

    State* states_ = nullptr;
};

class BGMVolumeClip : public Sched::BaseClipImpl<BGMVolumeClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    float GetTargetVolume() const { return target_; }

private:
    float target_ = 0.0f;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
