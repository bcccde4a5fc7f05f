// What the cinemas need of the rest of the game: the zone, the scene, the script machine and
// the clock. The game installs its own answers; every default answers "absent" (no row, no
// script context, trigger refused), so the controller runs alone in tests and on screens
// without a field.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <vector>

namespace vireo {
class DelegateQueue;
}
namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutSceneObject;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class CutSceneResourceNode;
}

namespace vireo::cinema {

class CinemaContext;

// A row of "r_succession": three little-endian words of bit fields, low bit first.
struct SuccessionRow {
    std::uint32_t words[3] = {0, 0, 0};

    bool rideOffGalloon() const { return (words[0] & 1u) != 0; }
    std::int32_t userControlMode() const { return field(words[0], 7, 2); }
    std::int32_t triggerOnEnter() const { return field(words[0], 9, 9); }
    std::int32_t zoneStateWait() const { return field(words[0], 18, 9); }
    bool eventSkipAble() const { return (words[0] >> 27 & 1u) != 0; }
    std::int32_t triggerOnExit() const { return field(words[1], 0, 9); }
    std::int32_t zoneStateExit() const { return field(words[1], 9, 9); }
    std::uint32_t blendTimeOnEnter() const { return words[1] >> 18 & 0x1FFFu; }
    std::uint32_t blendTimeOnExit() const { return words[2] & 0x1FFFu; }
    bool fieldActiveFlag() const { return (words[2] >> 13 & 1u) != 0; }

    // A signed field of width bits at bit shift (two's complement).
    static std::int32_t field(std::uint32_t word, unsigned shift, unsigned width) {
        const std::uint32_t raw = word >> shift & ((1u << width) - 1u);
        const std::uint32_t sign = 1u << (width - 1);
        return static_cast<std::int32_t>(raw ^ sign) - static_cast<std::int32_t>(sign);
    }
};

class IAutomaticCinemaActionEvent;

// The field talk manager as the cinemas see it.
class ICinemaTalkManager {
public:
    virtual ~ICinemaTalkManager() = default;
    // Enters the skip state and marks the running talk lines skipped.
    virtual void enterSkip() = 0;
    // Leaves the skip state once a skipped script cinema has ended.
    virtual void leaveSkip() = 0;
    // The scene object the running talk places and the matrix it places it at; an all-zero
    // name when there is none (the field does not place talkers yet).
    virtual void getPlacement(FixedName* name, ::Varn::Kiva::Engine::Math::Matrix44* matrix) {
        *name = FixedName{};
        matrix->setIdentity();
    }
    // What the live events ask of the talk: a line and its participants announced, the
    // event's reference matrix and value, the line's first name, the event opened by name
    // (above 0 opened, below 0 failed, 0 not yet), the pending placement applied or forgotten,
    // a line started (its task id, 0 none) and the event's value.
    virtual void announceTalk(const FixedName& /*talkId*/, std::int32_t /*value*/) {}
    virtual void announceName(const FixedName& /*name*/) {}
    virtual void getReference(::Varn::Kiva::Engine::Math::Matrix44* matrix, float* value) {
        matrix->setIdentity();
        *value = 0.0f;
    }
    virtual void announceFirstName(const FixedName& /*name*/, const FixedName& /*talkId*/) {}
    virtual std::int32_t openEvent(const FixedName& /*name*/) { return -1; }
    virtual void applyPlacement() {}
    virtual void forgetPlacement() {}
    virtual std::uint32_t startLine(const FixedName& /*first*/, const FixedName& /*second*/,
                                    const FixedName& /*talkId*/, IAutomaticCinemaActionEvent* /*action*/,
                                    std::int32_t /*value*/) {
        return 0;
    }
    virtual std::int32_t eventValue() { return 0; }
};

// The talk manager hears a live event's line reach a point: its tasks of that name run.
class IAutomaticCinemaActionEvent {
public:
    virtual void onAction(const FixedName& name) = 0;
    virtual ~IAutomaticCinemaActionEvent() = default;
};

// The script class whose static methods the resource clip's script commands call.
inline constexpr const char kCutsceneEditorClass[] = "cutscene-editor";

class CinemaServices {
public:
    virtual ~CinemaServices() = default;

    // The scene's elapsed milliseconds.
    virtual std::uint32_t elapsedMs() { return 0; }

    // Successions.
    virtual bool findSuccession(const FixedName& /*name*/, SuccessionRow* /*row*/) { return false; }

    // Zone: current state, triggers (false: refused), the event-ready answer, the state band
    // 64..73, the cinema bookkeeping on the exit record's flag word, counters.
    virtual std::int32_t zoneState() { return -1; }
    virtual bool sendZoneTrigger(std::int32_t /*trigger*/, const FixedName& /*succession*/) { return false; }
    virtual bool zoneReadyForEvent() { return true; }
    virtual void zoneCinemaBegin(std::uint32_t* /*flags*/) {}
    virtual void zoneCinemaEnd(std::uint32_t* /*flags*/) {}
    virtual void raiseUserControlLock() {}
    virtual void lowerUserControlLock() {}
    virtual void raiseDenyCounter() {}
    virtual void lowerDenyCounter() {}
    virtual void lowerZoneListenerCount() {}
    // Both field readiness flags set.
    virtual bool fieldReady() { return false; }
    // The main state machine's state (-1: none) and whether the executable configuration's
    // "skip_cancel_enable" reads "yes".
    virtual std::int32_t mainState() { return -1; }
    virtual bool skipCancelEnabled() { return false; }
    // Whether the input hub reports any input now; a resident 2-D sound played and let go.
    virtual bool anyInput() { return false; }
    virtual void playResidentSound2d(const FixedName& /*name*/) {}

    // Scene: posts the cinema preparation command; its task id (0: none, the step goes on).
    virtual std::uint32_t postScenePrepare() { return 0; }

    // Script machine. A taken script context runs a static method; runScript answers true
    // once the context has finished. Null: no script context to take.
    virtual void* takeScriptContext(std::int32_t /*pool*/) { return nullptr; }
    virtual void releaseScriptContext(void* /*script*/) {}
    // The cinema context a taken script context runs for (null: none), so that what the
    // script starts knows its owner; a released context has none.
    virtual void linkScriptContext(void* /*script*/, const CinemaContext* /*owner*/) {}
    virtual bool runScript(void* /*script*/, const FixedName& /*cls*/, const FixedName& /*method*/,
                           const FixedName* /*argument*/) {
        return true;
    }
    // What a cinema's quit, skip and pause ask of its script: stop, abort, hold or go on.
    virtual void stopScript(void* /*script*/) {}
    virtual void abortScript(void* /*script*/) {}
    virtual void pauseScript(void* /*script*/, bool /*on*/) {}
    virtual void callStatic(const FixedName& /*cls*/, const FixedName& /*method*/) {}
    // A script function of the default script class ("_sys_cb_mv_bgn" and the like).
    virtual void callScriptFunction(const FixedName& /*function*/) {}
    // The zone hears that a full-screen movie starts.
    virtual void movieStarts() {}

    // Scene objects (the cinema cameras are objects of type 2): a handle, -1 when none was
    // made; scene command 17 while camera users hold the view (the field camera's controller
    // count and cinema flag go with it).
    virtual std::int32_t createSceneObject(std::int32_t /*type*/, const char* /*name*/) { return -1; }
    virtual void deleteSceneObject(std::int32_t /*handle*/) {}
    virtual void postCameraOverride(bool /*on*/) {}
    // The field camera's count of cinema camera users (each running camera command is one, and
    // the camera clips holding the view together one), each increment setting its cinema flag; the zone hears a cinema camera become active;
    // the scene camera's effect parameter set (on: the cinema set) and mode value.
    virtual void fieldCameraCinemaUsers(std::int32_t /*delta*/) {}
    virtual void cinemaCameraActivates() {}
    virtual void setCameraEffect(std::int32_t /*camera*/, bool /*on*/) {}
    virtual void setCameraMode(std::int32_t /*camera*/, std::int32_t /*value*/) {}
    // The field camera's sphere sweep against the collision geometry (mode 0 or 1): true
    // with the hit point and normal on a hit. Its blend of a stored camera frame toward a new
    // one by rate (false: no blend, the new frame holds). The scene's last time step.
    virtual bool cameraSweepSphere(const float /*from*/[3], const float /*to*/[3], float /*radius*/,
                                   float /*hit*/[3], float /*normal*/[3], std::int32_t /*mode*/) {
        return false;
    }
    virtual bool cameraBlendFrame(const float /*stored*/[16], const float /*target*/[16], float /*rate*/,
                                  float /*out*/[16]) {
        return false;
    }
    virtual std::uint32_t lastStepMs() { return 0; }

    // Fades of the GUI (type 0-4 of a script cinema's fade record).
    virtual bool fadeActive(std::int32_t /*target*/) { return false; }
    virtual void screenFade(std::int32_t /*direction*/, std::uint8_t /*r*/, std::uint8_t /*g*/, std::uint8_t /*b*/,
                            std::int32_t /*time*/) {}
    virtual void layerFade(std::int32_t /*target*/, std::int32_t /*direction*/, std::uint8_t /*r*/, std::uint8_t /*g*/,
                           std::uint8_t /*b*/, std::int32_t /*time*/, std::int32_t /*parameter*/) {}
    virtual void layerOwnFade(std::int32_t /*target*/, std::int32_t /*time*/, std::int32_t /*parameter*/) {}
    // "3DAfterFade", "MenuAfterFade" and "TextAfterFade" cleared to no colour at once.
    virtual void resetScreenFades() {}

    // Full-screen movies: the fifth word of a row of "r_ch_cinema" (resident sheet 35; false
    // without the row), the hold value of the file controller's open requests of kind 7 and
    // the asynchronous loader manager's run word.
    virtual bool movieRecordWord(const FixedName& /*movie*/, std::uint32_t* /*word*/) { return false; }
    virtual void setMovieRequestHold(std::int32_t /*hold*/) {}
    virtual void setLoaderRunWord(std::int32_t /*run*/) {}

    // The cinema name for the party database and the effect layer (false: it ends).
    virtual void cinemaNameBegins(const FixedName& /*name*/) {}
    virtual void cinemaNameEnds(const FixedName& /*name*/) {}

    // Cutscene show and hide: every in-use map of the BG manager; a background object of the
    // playing schedule's background set by name and the placed layout instances of that name
    // in every layout set (false: none found).
    virtual void setAllBackgroundVisible(bool /*visible*/) {}
    virtual bool setBackgroundObjectVisible(const FixedName& /*name*/, bool /*visible*/) { return false; }
    virtual bool setLayoutInstanceVisible(const FixedName& /*name*/, bool /*visible*/) { return false; }
    // Whether the character spec table has a row of that name (the bind clips' check).
    virtual bool hasCharaSpec(const FixedName& /*spec*/) { return false; }

    // The main thread's queue, which runs every operation on a cutscene object; null runs
    // them at once on the caller.
    virtual DelegateQueue* mainQueue() { return nullptr; }
    // The cutscene data loader: the named schedule is ready; its schedule node (taken under
    // the loader's lock; null while not loaded).
    virtual bool cutsceneDataReady(const FixedName& /*name*/) { return false; }
    virtual ::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceNode* cutsceneData(const FixedName& /*name*/) {
        return nullptr;
    }
    // The field's world clock: the hour of its current time (-1: no clock), the override a
    // schedule asks for (its hour) and the end of that override.
    virtual std::int32_t worldHour() { return -1; }
    virtual void setWorldClockOverride(std::int32_t /*hour*/) {}
    virtual void clearWorldClockOverride() {}
    // The game sound's cut resources of a cutscene played from its start, following its cut
    // scene (object) from its play to its end.
    virtual void cutSoundSetup(const FixedName& /*name*/,
                               ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject* /*object*/) {}
    virtual void cutSoundEventEnd(const FixedName& /*name*/,
                                  ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject* /*object*/) {}
    // The field handle held while a cutscene object exists (0: none) and its release.
    // Loads a cutscene asks for by name: the asynchronous loader's character load and release
    // and its command 53, the field population's load and the zone's BG set load; whether the
    // loaders are idle (true without them).
    virtual void requestCharaLoad(const FixedName& /*name*/) {}
    virtual void requestFieldCharaLoad(const FixedName& /*name*/) {}
    virtual void requestBgSetLoad(const FixedName& /*name*/) {}
    virtual void requestCharaRelease(const FixedName& /*name*/) {}
    virtual void requestLoaderCommand53(const FixedName& /*name*/) {}
    virtual bool loadersIdle() { return true; }
    // Calls the static method of that name of kCutsceneEditorClass; false when it gives no
    // answer, else its answer.
    virtual bool callScriptMethod(const FixedName& /*method*/, std::int32_t* /*answer*/) { return false; }
    // Calls the script method of that name with a character and spec name pair it may change;
    // false when it gives no answer (the names then stay as given).
    virtual bool callScriptNamePair(const FixedName& /*method*/, FixedName* /*character*/, FixedName* /*spec*/) {
        return false;
    }
    // Location titles: the loader's title request (-1 releases every loaded title) answers its
    // request id (0 none); whether a request is still pending; the story's elapsed and
    // remaining days (false without the world timer or the remaining-days manager); the title
    // effect by resource name (-1 none), whether it is alive, its destruction; the zone told
    // that a title shows.
    virtual std::uint32_t requestLocationTitle(std::int32_t /*title*/, bool /*load*/) { return 0; }
    virtual bool loaderRequestPending(std::uint32_t /*id*/) { return false; }
    // The asynchronous loader manager's loader: a command with a value posted, answering its
    // request id (negative: refused; so without a loader).
    virtual std::int32_t postLoaderCommand(std::int32_t /*command*/, std::int32_t /*value*/) { return -1; }
    virtual bool storyDays(std::int32_t* /*elapsed*/, std::int32_t* /*remaining*/) { return false; }
    virtual std::int32_t playEffectByResourceName(const FixedName& /*name*/, std::int32_t /*value*/) { return -1; }
    virtual bool effectAlive(std::int32_t /*handle*/) { return false; }
    virtual void destroyEffect(std::int32_t /*handle*/) {}
    virtual void onLocationTitle(std::int32_t /*on*/) {}
    // Background animations of the map's placed objects (the scene data sheet's): whether its
    // layout manager is set up; a named animation or an animation resource played (false when
    // it could not start); whether it still plays; the group id of the clip that animated an
    // object last, kept on the object's actor (false without one).
    virtual bool bgLayoutReady() { return false; }
    virtual bool playBgAnim(const FixedName& /*instance*/, const FixedName& /*animation*/, std::uint32_t /*flags*/) {
        return false;
    }
    virtual bool playBgAnimResource(const FixedName& /*instance*/, const void* /*resource*/, std::uint32_t /*flags*/) {
        return false;
    }
    virtual bool isBgAnimPlaying(const FixedName& /*instance*/, const FixedName& /*animation*/) { return false; }
    virtual bool isBgAnimResourcePlaying(const FixedName& /*instance*/, const void* /*resource*/) { return false; }
    virtual bool setBgAnimOwner(const FixedName& /*instance*/, std::int16_t /*group*/) { return false; }
    virtual bool bgAnimOwner(const FixedName& /*instance*/, std::int16_t* /*group*/) { return false; }
    virtual std::int32_t takeFieldHandle() { return 0; }
    virtual void releaseFieldHandle(std::int32_t /*handle*/) {}
    // The field population hears that a cutscene ended.
    virtual void cutsceneEnded() {}
    // The cutscene data loader's name table 1, forward or back (false: no entry).
    virtual bool translateName(const FixedName& /*name*/, bool /*back*/, FixedName* /*out*/) { return false; }
    // The party's members and, for index 0 or 1, each one's role name and character name
    // (false: no such member).
    virtual std::int32_t partyMemberCount() { return 0; }
    virtual bool partyMemberNames(std::int32_t /*member*/, std::int32_t /*index*/, FixedName* /*role*/,
                                  FixedName* /*character*/) {
        return false;
    }
    // Bit 7 of the scene data sheet's state flag word: a story cutscene was created.
    virtual void markSceneSheetCutscene() {}

    // Live events. A talk line's record of the field data (little-endian words; null when the
    // talk id has none) and the talk sheet's name table by column: its entry count and an
    // entry, asked for only below the count.
    virtual const std::uint8_t* findTalkRecord(const FixedName& /*talkId*/, std::uint32_t* /*size*/) {
        return nullptr;
    }
    virtual std::uint32_t talkNameCount(std::int32_t /*column*/) { return 0; }
    virtual const char* talkNameAt(std::int32_t /*column*/, std::uint32_t /*index*/) { return ""; }
    // The application's flag word and the party's leading character.
    virtual std::uint32_t applicationFlags() { return 0; }
    virtual FixedName partyLeader() { return FixedName{}; }
    // A bus volume of a sound layer, faded over seconds.
    virtual void setBusVolume(std::int32_t /*layer*/, std::int32_t /*bus*/, float /*volume*/, float /*fade*/) {}
    // The quiz sheet "r_quiz" (folder "r_select") with the text "game": the load or unload
    // task id (0: nothing to wait for), whether it is loaded, its record names in order.
    virtual std::uint32_t loadQuizSheet() { return 0; }
    virtual std::uint32_t unloadQuizSheet() { return 0; }
    virtual bool quizSheetLoaded() { return false; }
    virtual std::int32_t quizRecordCount() { return 0; }
    virtual FixedName quizRecordName(std::int32_t /*index*/) { return FixedName{}; }
    virtual void setZoneQuizName(const FixedName& /*name*/) {}
    // The GUI of live events: the quiz's action selector (busy while open; the choice once
    // made, false before) and its judgement; questions and screens by id (-1 none).
    virtual void openActionSelector(const FixedName& /*quiz*/, std::int32_t /*value*/) {}
    virtual bool selectorBusy() { return false; }
    virtual bool selectorChoice(std::int32_t* /*choice*/) { return true; }
    virtual std::int32_t judgeQuiz(const FixedName& /*quiz*/, std::int32_t /*choice*/) { return 0; }
    virtual std::int32_t openQuestion(const char* /*text*/, std::int32_t /*firstOption*/) { return -1; }
    virtual bool screenAnswer(std::int32_t /*screen*/, std::int32_t* /*answer*/) { return true; }
    virtual void closeScreen(std::int32_t /*screen*/) {}
    virtual void destroyScreen(std::int32_t /*screen*/) {}
    virtual bool screenKnown(const FixedName& /*name*/) { return false; }
    virtual bool screenMenuBit(const FixedName& /*name*/) { return false; }
    virtual std::int32_t createScreen(const FixedName& /*name*/) { return -1; }
    virtual void openScreen(std::int32_t /*screen*/) {}
    virtual bool screenClosed(std::int32_t /*screen*/) { return true; }
    virtual void giveRecordAnswer(const FixedName& /*name*/) {}
    virtual std::int32_t createYesNoScreen(const FixedName& /*name*/) { return -1; }
    // A cutscene's text label screen with its text (-1: none opened) and its close (at once
    // when the cutscene is cut short).
    virtual std::int32_t openTextLabel(const char* /*text*/) { return -1; }
    virtual void closeTextLabel(std::int32_t /*id*/, bool /*immediate*/) {}
    // A random number seeded from the time.
    virtual std::uint32_t timeSeededRandom() { return 0; }

    // Cutscene music through the game's music manager: whether a sound name is music, the
    // manager's state of it (-1 unknown), a stop over seconds, the current music's name, the
    // music parameter over seconds, and the field music's record of a stop made by a
    // cutscene on a layer.
    virtual bool isMusic(const FixedName& /*name*/) { return false; }
    virtual std::int32_t musicState(const FixedName& /*name*/) { return -1; }
    virtual void stopMusic(const FixedName& /*name*/, float /*fadeSeconds*/) {}
    virtual FixedName currentMusic() { return FixedName{}; }
    virtual void setMusicParameter(float /*value*/, float /*fadeSeconds*/) {}
    virtual void recordMusicStop(const FixedName& /*name*/, std::int32_t /*layer*/) {}
    // A cutscene's music start: the start offset the executable's configuration gives for
    // cutscene music (false: none given), the music manager's play from an offset (whether
    // the music started) and the field music's record of a play made by a cutscene.
    virtual bool configuredMusicOffset(float* /*offset*/) { return false; }
    virtual bool playMusic(const FixedName& /*name*/, float /*offset*/) { return false; }
    // The same play, with the playing music's sound id (0 when none) for a controller of it.
    virtual bool playMusicWithId(const FixedName& name, float offset, std::int32_t* soundId) {
        *soundId = 0;
        return playMusic(name, offset);
    }
    virtual void recordMusicPlay(const FixedName& /*name*/, std::int32_t /*layer*/) {}
    // Whether a sound of that name can be played (a voice version); without a sound layer
    // every name is taken as it is.
    virtual bool soundNameAvailable(const FixedName& /*name*/) { return true; }

    // The renderer's cutscene lighting: the draw manager's baked-light and environment-light
    // scales (1.0 each when no clip acts), the draw context's debug value, and the
    // spherical-harmonics set (seven 4-float vectors) lit with instead of the light probes
    // (null: the probes again). The block stays the caller's until it passes null.
    virtual void setBakedLightScale(float /*r*/, float /*g*/, float /*b*/) {}
    // The draw context's time-of-day light scale (1.0 when no clip acts); the world clock's
    // time of day in hours, [0, 24) (false: no clock).
    virtual void setTimeLightScale(float /*scale*/) {}
    virtual bool worldTimeOfDay(float* /*hours*/) { return false; }
    virtual void setEnvironmentLightScale(float /*r*/, float /*g*/, float /*b*/) {}
    virtual float lightDebugValue() { return 0.0f; }
    virtual void setLightDebugValue(float /*value*/) {}
    virtual void setShOverride(const float* /*coefficients*/) {}
    // Movies in cutscenes: whether movie playback is switched on (off: the movie clips do
    // nothing); the sound layout controller's pending state reset and its flag word (under its
    // lock); the effects' hide mask; one draw flag of the application's world.
    virtual bool moviePlaybackEnabled() { return false; }
    virtual void resetSoundLayoutPending() {}
    virtual void setSoundLayoutFlag(std::uint32_t /*word*/) {}
    virtual void setEffectHideMask(std::int32_t /*which*/, std::uint32_t /*mask*/) {}
    virtual void setWorldDrawFlag(std::uint32_t /*flag*/, bool /*on*/) {}

    // The names of the resources of a cutscene pack of a folder (their count; 0: none known).
    virtual std::int32_t cutPackResourceNames(const FixedName& /*pack*/, const FixedName& /*folder*/,
                                              std::vector<FixedName>* /*names*/) {
        return 0;
    }
};

}  // namespace vireo::cinema
