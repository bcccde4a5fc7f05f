/*
 * Splits a cutscene's sounds in two: names the services know as music go to the game's music
 * manager and are recorded for the field music, and other sounds go to the engine. Create, start
 * and stop each repeat that test on the resource node's name, so all three must agree for a sound
 * to stay on one path. Without services, or with an unnamed node, a sound counts as an engine
 * sound. Positional engine sounds are also bound to the cinema actor's character after they start,
 * and voice lines can be renamed to fit that character before they play.
 */
#include <app/common/cinema/CutSoundListener.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaListeners.h>
#include <app/common/sound/SoundResourceNode.h>
#include <app/common/sound/cut/CutResourceManager.h>
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/driver/SoundControllerProxy.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstring>

namespace vireo::cinema {

namespace {

constexpr const char* kSource = "CinemaCutSceneListener";
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::uint32_t kRoleMissingSound = 0x8014;
constexpr std::uint32_t kRoleAction = 37;

// Converts clip ticks to the seconds the music manager takes: 150000 ticks are 0.5 s.
float seconds(std::int32_t ticks) { return float(ticks) / CutSoundListener::kTicksPerSecond; }

// A null or unnamed node gives an empty name, which the callers treat as not being music.
FixedName nodeName(::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node) {
    const char* name = node ? node->GetName() : nullptr;
    return name ? FixedName::fromText(name) : FixedName{};
}

}  // namespace

CinemaServices* CutSoundListener::services() {
    if (services_) return services_;
    CinemaController* controller = getCinemaController();
    return controller ? &controller->services() : nullptr;
}

CutSoundListener::SoundController CutSoundListener::CreateSound(IClip* clip, IScheduleActor* actor,
                                                                CutSceneObject* object, ResourceReference* reference,
                                                                ResourceNode* node, std::int32_t sound) {
    CinemaServices* s = services();
    const FixedName name = nodeName(node);
    // Music gets an empty controller and the engine creates nothing for it. StartSound makes the
    // same test and does not use that controller for music.
    if (s && !name.isEmpty() && s->isMusic(name)) return SoundController{};
    return ::Varn::Kiva::Engine::Cut::Listeners::CutSoundListener::CreateSound(clip, actor, object, reference, node,
                                                                             sound);
}

bool CutSoundListener::StartSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                  const SoundController& controller, ResourceNode* node, float fadeInValue,
                                  float volume, std::int32_t fadeInTicks, std::int32_t schedulerKind,
                                  std::int32_t positional, bool stopPending, bool loop) {
    CinemaServices* s = services();
    const FixedName name = nodeName(node);
    // The same test as in CreateSound, negated. If the two differed, music could reach the
    // engine's start with an empty controller.
    if (!s || name.isEmpty() || !s->isMusic(name)) {
        const bool started = ::Varn::Kiva::Engine::Cut::Listeners::CutSoundListener::StartSound(
            clip, actor, object, controller, node, fadeInValue, volume, fadeInTicks, schedulerKind, positional,
            stopPending, loop);
        // After the start: the actor's table binds started sounds only.
        if (positional != 0) attachToCinemaActor(actor, controller, name);
        return started;
    }
    // The engine hands its controller in read only: the music's own stays with the game.
    SoundController music;
    // fadeInValue serves as the start offset here. The clip's volume, fade-in ticks and loop flag
    // have no effect on music.
    return startMusic(name, fadeInValue, &music);
}

bool CutSoundListener::attachToCinemaActor(const IScheduleActor* actor, const SoundController& controller,
                                           const ::FixedName& name) {
    const std::int32_t index = CutCharacterListener::resolveCinemaActor(actor);
    // A negative index means the actor lends no cinema actor, and an id of 0 means there is no
    // started sound to bind.
    if (index < 0 || controller.GetId() == 0) return false;
    scene::SceneKivaActor* engine = scene::api::GetKivaActor(api::GetActorSceneObject(index));
    if (!engine) return false;
    // The actor's table keeps its own reference on the sound through the handle; the root
    // joint carries it, so it sounds where the character stands as the character moves.
    const sound::SoundHandle handle(sound::driver::createSoundControllerProxy(controller.GetId()), name);
    engine->boundSe().bindSe(handle, kRootJoint, false, false);
    return true;
}

// controller must not be null: it is emptied first, so that a return without services leaves no
// old id in it.
bool CutSoundListener::startMusic(const ::FixedName& name, float clipValue, SoundController* controller) {
    *controller = SoundController{};
    CinemaServices* s = services();
    if (!s) return false;
    // The clip's value stands unless the services put a configured offset in its place.
    float offset = clipValue;
    s->configuredMusicOffset(&offset);
    std::int32_t soundId = 0;
    const bool started = s->playMusicWithId(name, offset, &soundId);
    // The play is recorded whatever playMusicWithId answered; the caller learns of a failed start
    // from the return value.
    s->recordMusicPlay(name, kCutsceneLayer);
    // soundId began at 0, so the controller stays empty when no id was written.
    controller->id = soundId;
    return started;
}

bool CutSoundListener::prepareCutSound(IClip* clip, const ::FixedName& name, std::int32_t, bool flag) {
    sound::cut::CutResourceManager* sounds = sound::cut::getCutResourceManager();
    if (!sounds || name.isEmpty()) return false;
    const CinemaContext* cinema = cinemaContextOfClip(clip);
    // The last argument asks for a load, hence the inverted flag: with flag set the sound is just
    // looked up. The reference returned ends with this statement; the test is whether there was
    // one.
    return sounds->getResourceNode(cinema ? cinema->name : ::FixedName{}, name, !flag).Get() != nullptr;
}

// The answer tells whether the request was taken, not whether the sound was found: 1 once the
// manager has been asked, 0 without a node or a manager.
std::int32_t CutSoundListener::continuousMusic(IClip* clip, const ::FixedName& name, ResourceNode* node) {
    if (!node) {
        reportDebugError(nullptr, kSource, 1549, kRoleAction,
                         "ACCデータにBGMの垂れ流し設定が記述してある [%s]。ACCでは垂れ流し設定は出来ません",
                         name.c_str());
        return 0;
    }
    sound::cut::CutResourceManager* sounds = sound::cut::getCutResourceManager();
    if (!sounds) return 0;
    const CinemaContext* cinema = cinemaContextOfClip(clip);
    // Looked up only: a continuous music is never released by its clip.
    sounds->getResourceNode(cinema ? cinema->name : ::FixedName{}, name, false);
    return 1;
}

void CutSoundListener::SoundHook4(IClip*, IScheduleActor*, CutSceneObject*, const ::FixedName& name, std::uint32_t,
                                  bool stopping) {
    // While the schedule is stopping, an absent sound no longer matters, so nothing is reported.
    if (stopping) return;
    reportDebugError(nullptr, kSource, 1406, kRoleMissingSound,
                     "サウンド: Cutシーンの音素材[%s]が読み込まれていない。トラックへの張り付けミス or "
                     "qzbが存在しない or データの先読みが間に合っていない  etc...",
                     name.c_str());
}

// Takes the engine's path under the same test as CreateSound and StartSound, so a sound is stopped
// by the side that started it.
void CutSoundListener::StopSound(IClip* clip, IScheduleActor* actor, CutSceneObject* object,
                                 const SoundController& controller, ResourceNode* node, std::int32_t fadeOutTicks,
                                 bool stopPending) {
    CinemaServices* s = services();
    const FixedName name = nodeName(node);
    if (!s || name.isEmpty() || !s->isMusic(name)) {
        ::Varn::Kiva::Engine::Cut::Listeners::CutSoundListener::StopSound(clip, actor, object, controller, node,
                                                                        fadeOutTicks, stopPending);
        return;
    }
    // The state is used for the report alone; the music is stopped in either case.
    if (s->musicState(name) != kMusicStateStoppedByClip) {
        reportDebugError(nullptr, kSource, 1434, kRoleEvent,
                         "CUTでのBGMの停止は、BgmStopクリップを使用してください [%s]", name.c_str());
    }
    // A fade of 0 ticks does not mean an immediate stop here: it becomes 20000 ticks, about 0.067
    // s. SoundHook9 and SoundHook10 pass 0 on as 0 s.
    s->stopMusic(name, seconds(fadeOutTicks == 0 ? kDefaultMusicFadeTicks : fadeOutTicks));
    s->recordMusicStop(name, kCutsceneLayer);
}

void CutSoundListener::SoundHook9(IClip*, IScheduleActor*, CutSceneObject*, std::int32_t fadeTicks, bool atOnce,
                                  std::uint16_t) {
    CinemaServices* s = services();
    if (!s) return;
    // The clip names no music, so the name is taken once, before the stop, and the record and the
    // stop both refer to the same music.
    const FixedName name = s->currentMusic();
    s->recordMusicStop(name, kCutsceneLayer);
    s->stopMusic(name, atOnce ? 0.0f : seconds(fadeTicks));
}

void CutSoundListener::SoundHook10(IClip*, IScheduleActor*, CutSceneObject*, std::int32_t fadeTicks,
                                   std::int32_t count, const ::FixedName* names) {
    // Checked before the services are looked up, so a bad list stops the program even when there
    // are none. A negative count and a null list are caught as well.
    if (count <= 0 || !names) plat::os::fatal("cutscene music stop with %d names", int(count));
    CinemaServices* s = services();
    if (!s) return;
    for (std::int32_t i = 0; i < count; ++i) {
        s->recordMusicStop(names[i], kCutsceneLayer);
        s->stopMusic(names[i], seconds(fadeTicks));
    }
}

// No music is named, so the volume goes to the services as a general music parameter. atOnce
// overrides the clip's fade with 0 s.
void CutSoundListener::SetBGMVolume(IClip*, IScheduleActor*, CutSceneObject*, float volume, std::int32_t fadeTicks,
                                    bool atOnce, std::uint8_t) {
    if (CinemaServices* s = services()) s->setMusicParameter(volume, atOnce ? 0.0f : seconds(fadeTicks));
}

// With the binding "p_hy_0203", the name "fp_0100_abc" becomes "fp_0203_abc". name is both input
// and output and must not be null.
bool CutSoundListener::voiceVersion(const ::FixedName& binding, ::FixedName* name) {
    const char* sound = name->c_str();
    const char* bound = binding.c_str();
    // "fp_" + four characters + "_", and a binding with characters 5 to 8 after "p_hy_".
    if (std::strncmp(sound, "fp_", 3) != 0 || std::strlen(sound) < 8 || sound[7] != '_') return false;
    // Nine characters are the least that fill positions 5 to 8, which are read below without
    // another check.
    if (std::strncmp(bound, "p_hy_", 5) != 0 || std::strlen(bound) < 9) return false;
    // The name already carries this version, so false tells the caller that there is nothing to
    // change.
    if (std::memcmp(sound + 3, bound + 5, 4) == 0) return false;
    // Four characters replace four, so the length, the rest of the name and its terminator stay as
    // they were.
    std::memcpy(name->chars + 3, bound + 5, 4);
    return true;
}

bool CutSoundListener::PrepareSound(IClip*, IScheduleActor* actor,
                                    ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener*, ResourceReference*,
                                    ::FixedName& name, std::uint32_t, std::uint8_t flags) {
    if ((flags & kVoiceVersionFlag) == 0) return false;
    // The cast gives null for a null actor or one of another kind; such an actor has no bound
    // character to take a version from.
    const auto* proxy = dynamic_cast<const cutclip::VireoProxyActor*>(actor);
    if (!proxy) return false;
    // The change is made on a copy, so the caller's name is untouched on every path that answers
    // false.
    FixedName version = name;
    if (!voiceVersion(proxy->boundName, &version)) return false;
    CinemaServices* s = services();
    // Characters 5 and 6 are the last two of the version, so "fp_0203_abc" falls back to
    // "fp_0200_abc". The fallback is not looked up in turn, and without services the full version
    // is used unchecked.
    if (s && !s->soundNameAvailable(version)) {
        // No line for this version: the plain one of that voice.
        version.chars[5] = '0';
        version.chars[6] = '0';
    }
    name = version;
    return true;
}

}  // namespace vireo::cinema
