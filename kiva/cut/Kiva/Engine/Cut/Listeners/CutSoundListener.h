// The engine's own sound listener over the sound driver's controllers. A controller that no
// longer names a sound, or the driver not running, makes every operation do nothing. The
// music volume belongs to the game's listener. Stateless; the game derives from it.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutSoundListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

class CutSoundListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject,
                         public ::Varn::Kiva::Engine::Cut::Plugins::ICutSoundListener {
public:
    // Made unplaced from the node's sound bank, the sound number its index; empty without a
    // running driver or when the node is not a loaded sound bank.
    SoundController CreateSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                ResourceReference* reference, ResourceNode* node, std::int32_t sound) override;
    void RequestSound(IClip*, IScheduleActor*, CutSceneObject*, ResourceReference*, ResourceNode*, std::int32_t,
                      const SoundController&, bool, bool) override {}
    // Plays at the volume, fading in over the time (0 becomes one tick); true.
    bool StartSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                    const SoundController& controller, ResourceNode* node, float fadeInValue, float volume,
                    std::int32_t fadeInTicks, std::int32_t schedulerKind, std::int32_t positional, bool stopPending,
                    bool loop) override;
    void StopSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                   const SoundController& controller, ResourceNode* node, std::int32_t fadeOutTicks,
                   bool stopPending) override;
    void SoundHook4(IClip*, IScheduleActor*, CutSceneObject*, const ::FixedName&, std::uint32_t, bool) override {}
    void SetSoundPosition(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                          const SoundController& controller, const Vector& position) override;
    // The fade in milliseconds.
    void SetSoundVolume(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                        const SoundController& controller, float volume, std::int32_t fadeTicks) override;
    // The sound's pitch, moved over the fade (0: at once).
    void SetSoundTimedValue(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                            const SoundController& controller, float value, std::int32_t fadeTicks) override;
    bool IsSoundReady(IClip*, IScheduleActor*, CutSceneObject*, ResourceNode*) override { return true; }
    void SoundHook9(IClip*, IScheduleActor*, CutSceneObject*, std::int32_t, bool, std::uint16_t) override {}
    void SoundHook10(IClip*, IScheduleActor*, CutSceneObject*, std::int32_t, std::int32_t,
                     const ::FixedName*) override {}
    void SetBGMVolume(IClip*, IScheduleActor*, CutSceneObject*, float, std::int32_t, bool,
                      std::uint8_t) override {}
    bool PrepareSound(IClip*, IScheduleActor*, ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener*,
                      ResourceReference*, ::FixedName&,
                      std::uint32_t, std::uint8_t) override {
        return false;
    }

protected:
    // What the operations do to the driver, one call each.
    virtual void Play(const SoundController& controller, float volume, std::uint32_t fadeTicks);
    virtual void Stop(const SoundController& controller, std::uint32_t fadeTicks);
    virtual void SetVolume(const SoundController& controller, float volume, std::int32_t fadeMs);
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
