// EffectClip plays one visual effect for a clip's span, attached to the clip's actor and moved
// along an animated transform ("TransForm" sampled at the length times the "MoveRatio"
// progress); EffectElapsedClip passes a speed to the effects other effect clips are playing.
// Both reach the effects only through the clip's effect listener. A schedule without an
// embedded "Effect" resource has nothing to play: its effect clips end at once.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/ClipCurves.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// Adds the effect clips to a registry of its own (tests, fuzzing); the game's registries get
// them from the framework's class tables.
void RegistEffectClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// 16: end time; 20: effect identifier; 24: s32 transform length L (frames); 28: u16 curve
// entry; 30: flags (bit 0 keep the effect, bit 1 hold, bit 2 queried); 31: 0 places through
// the schedule's origin; 32: u32 count N of 12-byte entries from 36 (at least one's room).
struct EffectRecord {
    static constexpr std::size_t kRecordLength = 48;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class EffectClip : public Sched::BaseClipImpl<EffectRecord>,
                   private ::Varn::Kiva::Engine::Common::ISceneObject::IEffectListener {
public:
    using IEffect = ::Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    using Sched::BaseClipImpl<EffectRecord>::BaseClipImpl;
    ~EffectClip() override = default;

    std::int32_t GetEndTime() const override;
    const std::uint8_t* GetDataTail() const override;  // just past the N entries
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    // Creates and starts the effect, releasing an older one first.
    void Restore() override;
    // Lets the effect go: listener removed, effect destroyed.
    void Suspend() override;

    bool GetQueriedFlag() const { return (record_[30] & 4) != 0; }
    IEffect* GetEffect() const { return effect_; }

private:
    void OnEffectEvent(IEffect* effect, std::int32_t event) override;
    void OnEffectFinished(IEffect* effect) override;
    void OnEffectDestroyed(IEffect* effect, std::int32_t value) override;

    class ICutEffectListener* Listener() const;
    bool HasEffectResources() const;

    IEffect* effect_ = nullptr;
    Sched::IScheduleActor* actor_ = nullptr;
    ClipCurves curves_;
    ::Varn::Kiva::Engine::Dw::Animation::ChannelList transform_{nullptr, 0, 0};
    ::Varn::Kiva::Engine::Dw::Animation::ICurve* ratio_ = nullptr;
};

// 16: f32 speed; 20: s16 count; 24: the count's s16 clip indices.
struct EffectElapsedRecord {
    static constexpr std::size_t kRecordLength = 28;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class EffectElapsedClip : public Sched::BaseClipImpl<EffectElapsedRecord> {
public:
    using Sched::BaseClipImpl<EffectElapsedRecord>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
