// The game's sound listener for cutscenes: music named by the game sound layer goes through
// the game's music manager and the field music's records instead of the engine's sound
// controllers; a voice line takes the version of the character bound to its actor. Every
// other sound and slot keeps the engine's behaviour. Clip times are cutscene ticks.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Listeners/CutSoundListener.h>

namespace vireo::cinema {

class CinemaServices;

class CutSoundListener : public ::Varn::Kiva::Engine::Cut::Listeners::CutSoundListener {
public:
    static constexpr std::int32_t kDefaultMusicFadeTicks = 20000;
    static constexpr float kTicksPerSecond = 300000.0f;
    static constexpr std::int32_t kCutsceneLayer = 1;
    static constexpr std::int32_t kMusicStateStoppedByClip = 3;
    static constexpr std::uint8_t kVoiceVersionFlag = 0x10;

    // services: null reaches the program's cinema controller's services when called.
    explicit CutSoundListener(CinemaServices* services = nullptr) : services_(services) {}

    // Music has no sound controller of its own: it plays through the music manager.
    SoundController CreateSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                ResourceReference* reference, ResourceNode* node, std::int32_t sound) override;
    // Music starts through the music manager from the configured offset (else the clip's
    // value) and is recorded for the field music; the answer is whether it started.
    bool StartSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object, const SoundController& controller,
                    ResourceNode* node, float fadeInValue, float volume, std::int32_t fadeInTicks,
                    std::int32_t schedulerKind, std::int32_t positional, bool stopPending, bool loop) override;
    // A sound whose resource is missing is reported, unless the schedule is stopping.
    void SoundHook4(IClip* clip, IScheduleActor* actor, CutSceneObject* object, const ::FixedName& name,
                    std::uint32_t typeCode, bool stopping) override;
    // Music: reported unless it is being stopped by its own clip, then stopped with the fade
    // (0 ticks: 20,000) and recorded for the field music.
    void StopSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object, const SoundController& controller,
                   ResourceNode* node, std::int32_t fadeOutTicks, bool stopPending) override;
    // The current music stopped (at once when the clip says so).
    void SoundHook9(IClip* clip, IScheduleActor* actor, CutSceneObject* object, std::int32_t fadeTicks, bool atOnce,
                    std::uint16_t value) override;
    // The listed music stopped; a count of 0 stops the program.
    void SoundHook10(IClip* clip, IScheduleActor* actor, CutSceneObject* object, std::int32_t fadeTicks,
                     std::int32_t count, const ::FixedName* names) override;
    void SetBGMVolume(IClip* clip, IScheduleActor* actor, CutSceneObject* object, float volume,
                      std::int32_t fadeTicks, bool atOnce, std::uint8_t value) override;
    // With the voice-version flag: "fp_XXXX_..." takes characters 5 to 8 of the actor's
    // binding "p_hy_YYYY..." in place of XXXX; true when the name was changed.
    bool PrepareSound(IClip* clip, IScheduleActor* actor, ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener*,
                      ResourceReference* reference, ::FixedName& name, std::uint32_t typeCode,
                      std::uint8_t flags) override;

    // The voice version rule alone: false (name untouched) unless the name and the binding
    // have their forms and the version differs.
    static bool voiceVersion(const ::FixedName& binding, ::FixedName* name);

    // The game's own calls beside the engine's slots, whose meanings stay the engine's: the
    // engine's release (RequestSound), readiness (IsSoundReady: always ready) and start (the
    // caller's controller read only) are kept, and what the game adds comes through these.
    //
    // A sound the clip will play handed to the cut sound resources: looked up for the clip's
    // cinema, and loaded into the shared cut pool unless flag (value, the clip's sound number,
    // is not needed: sounds are kept by name). True once the resources hold the sound.
    bool prepareCutSound(IClip* clip, const ::FixedName& name, std::int32_t value, bool flag);
    // An action schedule's continuous music: with its sound resource the cut sound resources
    // keep the name (1); without one it is reported and 0 answers.
    std::int32_t continuousMusic(IClip* clip, const ::FixedName& name, ResourceNode* node);
    // Music started as StartSound starts it (offset: the configured one, else clipValue);
    // controller becomes a controller of the playing music (empty when none plays).
    bool startMusic(const ::FixedName& name, float clipValue, SoundController* controller);

    // A positional sound of an actor that lends a cinema actor follows that character's engine
    // actor from its next physics wait on; false (nothing bound) without a cinema actor, its
    // engine actor or a started sound.
    static bool attachToCinemaActor(const IScheduleActor* actor, const SoundController& controller,
                                    const ::FixedName& name);

private:
    static constexpr std::int32_t kRootJoint = 0;
    CinemaServices* services();
    CinemaServices* services_;
};

}  // namespace vireo::cinema
