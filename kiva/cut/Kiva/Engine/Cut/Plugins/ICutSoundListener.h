// What sound clips do to the sound driver: create sounds, start, stop, place them and set
// their volume, through the driver's sound controllers. Installed by the game through a clip
// listener holder; not owned by the clips that use it. Times are cut ticks.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutSceneObject;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class ResourceReference;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutSoundListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ResourceReference = ::Varn::Kiva::Engine::Cut::Scheduler::ResourceReference;
    using CutSceneObject = ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject;
    using SoundController = ::Varn::Kiva::Engine::Sd::Driver::SoundController;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    // The sound of the label made in the driver; an empty controller when none was made.
    virtual SoundController CreateSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                        std::int32_t word, std::int32_t soundLabel, std::int32_t value) = 0;
    virtual void RequestSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                              ResourceReference* reference, std::int32_t sound, std::int32_t value,
                              const SoundController& controller, bool flag1, bool flag2) = 0;
    virtual bool StartSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                            const SoundController& controller, std::int32_t word1, std::int32_t word2,
                            float volume, std::int32_t fadeInTicks, std::int32_t word3,
                            std::int32_t trackValue, std::int32_t word4, std::int32_t word5) = 0;
    virtual void StopSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                           const SoundController& controller, std::int32_t word,
                           std::int32_t fadeOutTicks) = 0;
    virtual void SoundHook4(std::int32_t, std::int32_t, std::int32_t, std::int32_t) = 0;
    virtual void SetSoundPosition(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                  const SoundController& controller, const Vector& position) = 0;
    virtual void SetSoundVolume(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                const SoundController& controller, float volume, std::int32_t fadeTicks) = 0;
    virtual void SetSoundTimedValue(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                    const SoundController& controller, float value,
                                    std::int32_t fadeTicks) = 0;
    virtual bool IsSoundReady(std::int32_t word1, std::int32_t word2) = 0;
    virtual void SoundHook9(std::int32_t, std::int32_t, std::int32_t, std::int32_t) = 0;
    virtual void SoundHook10(std::int32_t, std::int32_t, std::int32_t, std::int32_t) = 0;
    virtual void SetBGMVolume(IClip* clip, IScheduleActor* actor, CutSceneObject* object, float volume,
                              std::int32_t fadeTicks, bool flag, std::uint8_t value) = 0;
    virtual bool PrepareSound(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) = 0;
    virtual ~ICutSoundListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
