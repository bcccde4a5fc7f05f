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
    // Made by label with value as its user word; empty without a running driver.
    SoundController CreateSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object, std::int32_t word,
                                std::int32_t soundLabel, std::int32_t value) override;
    void RequestSound(IClip*, IScheduleActor*, CutSceneObject*, ResourceReference*, std::int32_t,
                      std::int32_t, const SoundController&, bool, bool) override {}
    // Plays at the volume, fading in over the time (0 becomes one tick); true.
    bool StartSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                    const SoundController& controller, std::int32_t word1, std::int32_t word2, float volume,
                    std::int32_t fadeInTicks, std::int32_t word3, std::int32_t trackValue, std::int32_t word4,
                    std::int32_t word5) override;
    void StopSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                   const SoundController& controller, std::int32_t word, std::int32_t fadeOutTicks) override;
    void SoundHook4(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetSoundPosition(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                          const SoundController& controller, const Vector& position) override;
    // The fade in milliseconds.
    void SetSoundVolume(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                        const SoundController& controller, float volume, std::int32_t fadeTicks) override;
    // The driver's controllers have no second timed setting: nothing.
    void SetSoundTimedValue(IClip*, IScheduleActor*, CutSceneObject*, const SoundController&, float,
                            std::int32_t) override {}
    bool IsSoundReady(std::int32_t, std::int32_t) override { return true; }
    void SoundHook9(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SoundHook10(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetBGMVolume(IClip*, IScheduleActor*, CutSceneObject*, float, std::int32_t, bool,
                      std::uint8_t) override {}
    bool PrepareSound(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return false;
    }

protected:
    // What the operations do to the driver, one call each.
    virtual void Play(const SoundController& controller, float volume, std::uint32_t fadeTicks);
    virtual void Stop(const SoundController& controller, std::uint32_t fadeTicks);
    virtual void SetVolume(const SoundController& controller, float volume, std::int32_t fadeMs);
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
