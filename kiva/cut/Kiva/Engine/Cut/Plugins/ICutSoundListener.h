// What sound clips do to the sound driver: create sounds, start, stop, place them and set
// their volume, through the driver's sound controllers. Installed by the game through a clip
// listener holder; not owned by the clips that use it. Times are cut ticks.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>

#include <cstdint>

struct FixedName;

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutSceneObject;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class ResourceReference;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutResourceListener;

class ICutSoundListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ResourceReference = ::Varn::Kiva::Engine::Cut::Scheduler::ResourceReference;
    using CutSceneObject = ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject;
    using SoundController = ::Varn::Kiva::Engine::Sd::Driver::SoundController;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // Makes the sound numbered `sound` of the sound resource node; an empty controller when
    // none was made.
    virtual SoundController CreateSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                        ResourceReference* reference, ResourceNode* node, std::int32_t sound) = 0;
    // The clip is done with the sound (fade: it was faded out at exit).
    virtual void RequestSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                              ResourceReference* reference, ResourceNode* node, std::int32_t sound,
                              const SoundController& controller, bool fade, bool stopPending) = 0;
    // fadeInValue: the record's own fade-in value (0 when it gives none); positional: the
    // sound is not bound to an element of the actor.
    virtual bool StartSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                            const SoundController& controller, ResourceNode* node, float fadeInValue,
                            float volume, std::int32_t fadeInTicks, std::int32_t schedulerKind,
                            std::int32_t positional, bool stopPending, bool loop) = 0;
    virtual void StopSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                           const SoundController& controller, ResourceNode* node, std::int32_t fadeOutTicks,
                           bool stopPending) = 0;
    // A sound whose resource cannot be found while the schedule is stopping.
    virtual void SoundHook4(IClip* clip, IScheduleActor* actor, CutSceneObject* object, const ::FixedName& name,
                            std::uint32_t typeCode, bool stopping) = 0;
    virtual void SetSoundPosition(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                  const SoundController& controller, const Vector& position) = 0;
    virtual void SetSoundVolume(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                const SoundController& controller, float volume, std::int32_t fadeTicks) = 0;
    virtual void SetSoundTimedValue(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                    const SoundController& controller, float value,
                                    std::int32_t fadeTicks) = 0;
    // Asked before a sound starts while a stop request is pending.
    virtual bool IsSoundReady(IClip* clip, IScheduleActor* actor, CutSceneObject* object, ResourceNode* node) = 0;
    // Stops the music (flag and value are the clip record's own).
    virtual void SoundHook9(IClip* clip, IScheduleActor* actor, CutSceneObject* object, std::int32_t fadeTicks,
                            bool flag, std::uint16_t value) = 0;
    // Stops the playing sound effects of the `count` names.
    virtual void SoundHook10(IClip* clip, IScheduleActor* actor, CutSceneObject* object, std::int32_t fadeTicks,
                             std::int32_t count, const ::FixedName* names) = 0;
    virtual void SetBGMVolume(IClip* clip, IScheduleActor* actor, CutSceneObject* object, float volume,
                              std::int32_t fadeTicks, bool flag, std::uint8_t value) = 0;
    // Called before a sound effect looks its resource up, with the name it will look up: the
    // game may change it (a voice version of the bound character). The answer is advisory.
    virtual bool PrepareSound(IClip* clip, IScheduleActor* actor, ICutResourceListener* resources,
                              ResourceReference* reference, ::FixedName& name, std::uint32_t typeCode,
                              std::uint8_t flags) = 0;
    virtual ~ICutSoundListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
