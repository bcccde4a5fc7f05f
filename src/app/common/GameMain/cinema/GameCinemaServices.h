// The cinemas' neighbours as the game has them: successions from "r_succession" (resident
// sheet 22), the zone state machine's state, triggers and cinema bookkeeping, the scene clock
// the script machine's pools and the scene's objects, the camera override (scene command 17)
// and the field camera's cinema users, the GUI's fades. The scene's preparation command keeps
// its absent answer until its subsystem takes it.
#pragma once
#include <Kiva/Engine/Dw/Renderer/SHCoefficients.h>
#include <app/common/GameMain/AbsentOnce.h>

#include <app/common/cinema/CinemaServices.h>

namespace vireo {

class AppGame;

class GameCinemaServices final : public cinema::CinemaServices {
public:
    explicit GameCinemaServices(AppGame* game) : game_(game) {}

    std::uint32_t elapsedMs() override;
    bool findSuccession(const FixedName& name, cinema::SuccessionRow* row) override;
    std::int32_t zoneState() override;
    bool sendZoneTrigger(std::int32_t trigger, const FixedName& succession) override;
    void zoneCinemaBegin(std::uint32_t* flags) override;
    void zoneCinemaEnd(std::uint32_t* flags) override;
    void* takeScriptContext(std::int32_t pool) override;
    void releaseScriptContext(void* script) override;
    void linkScriptContext(void* script, const cinema::CinemaContext* owner) override;
    // A script that waits is continued by the next call, unless it is held; it has finished
    // once a call returns without a pause in force.
    bool runScript(void* script, const FixedName& cls, const FixedName& method, const FixedName* argument) override;
    // Stop: a waiting script's call is dropped (the cinema no longer runs it). Abort (skip): its
    // waits end at once, so it runs to its end. Pause: it is held, not continued, until let go.
    void stopScript(void* script) override;
    void abortScript(void* script) override;
    void pauseScript(void* script, bool on) override;
    void callStatic(const FixedName& cls, const FixedName& method) override;
    void callScriptFunction(const FixedName& function) override;
    // The method of the cutscene editor's class without arguments and its int answer; no
    // answer when the class or the method is not loaded.
    bool callScriptMethod(const FixedName& method, std::int32_t* answer) override;
    // The method takes the character and spec names as two Strings and answers the pair to
    // bind as "character,spec" (a name alone keeps the spec); null or "" is no answer.
    bool callScriptNamePair(const FixedName& method, FixedName* character, FixedName* spec) override;
    // The fifth word of the movie's row of "r_ch_cinema" (resident sheet 35).
    bool movieRecordWord(const FixedName& movie, std::uint32_t* word) override;
    // Scene objects made and named through the scene's API (-1 without a scene or budget).
    std::int32_t createSceneObject(std::int32_t type, const char* name) override;
    void deleteSceneObject(std::int32_t handle) override;
    // The GUI's named fades, through its facade.
    void screenFade(std::int32_t direction, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::int32_t time) override;
    void layerFade(std::int32_t target, std::int32_t direction, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   std::int32_t time, std::int32_t parameter) override;
    void layerOwnFade(std::int32_t target, std::int32_t time, std::int32_t parameter) override;
    bool fadeActive(std::int32_t target) override;
    std::int32_t mainState() override;
    bool skipCancelEnabled() override;
    bool anyInput() override;
    void playResidentSound2d(const FixedName& name) override;
    void resetScreenFades() override;
    // Scene command 17 with the override; the field camera's count of cinema camera users.
    void postCameraOverride(bool on) override;
    void fieldCameraCinemaUsers(std::int32_t delta) override;
    // Not built yet by their subsystems: one log line each, the first time.
    void cinemaCameraActivates() override;
    void setCameraEffect(std::int32_t camera, bool on) override;
    void setCameraMode(std::int32_t camera, std::int32_t value) override;
    void movieStarts() override;
    void setMovieRequestHold(std::int32_t hold) override;
    void setLoaderRunWord(std::int32_t run) override;
    void setAllBackgroundVisible(bool visible) override;
    bool setBackgroundObjectVisible(const FixedName& name, bool visible) override;
    bool setLayoutInstanceVisible(const FixedName& name, bool visible) override;
    bool hasCharaSpec(const FixedName& spec) override;
    // The cutscene contexts: the main queue, the cutscene data loader's schedules, the field's
    // world clock, the game sound's cut resources, the field root's handle, the field
    // population's notice and the scene data sheet's cutscene bit (7).
    DelegateQueue* mainQueue() override;
    bool cutsceneDataReady(const FixedName& name) override;
    // The resources of a cutscene's pack (the folder is the cutscene's name).
    std::int32_t cutPackResourceNames(const FixedName& pack, const FixedName& folder,
                                      std::vector<FixedName>* names) override;
    ::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceNode* cutsceneData(const FixedName& name) override;
    std::int32_t worldHour() override;
    void setWorldClockOverride(std::int32_t hour) override;
    void clearWorldClockOverride() override;
    void cutSoundSetup(const FixedName& name, ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject* object) override;
    void cutSoundEventEnd(const FixedName& name,
                          ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject* object) override;
    void requestCharaLoad(const FixedName& name) override;
    void requestCharaRelease(const FixedName& name) override;
    bool loadersIdle() override;
    std::uint32_t requestLocationTitle(std::int32_t title, bool load) override;
    bool loaderRequestPending(std::uint32_t id) override;
    // Only the population budget commands (16, and 17 with its value) are posted this way.
    std::int32_t postLoaderCommand(std::int32_t command, std::int32_t value) override;
    void requestLoaderCommand53(const FixedName& name) override;
    void requestBgSetLoad(const FixedName& name) override;
    bool storyDays(std::int32_t* elapsed, std::int32_t* remaining) override;
    bool effectAlive(std::int32_t handle) override;
    bool bgLayoutReady() override;
    bool playBgAnim(const FixedName& instance, const FixedName& animation, std::uint32_t flags) override;
    bool playBgAnimResource(const FixedName& instance, const void* resource, std::uint32_t flags) override;
    bool isBgAnimPlaying(const FixedName& instance, const FixedName& animation) override;
    bool isBgAnimResourcePlaying(const FixedName& instance, const void* resource) override;
    void destroyEffect(std::int32_t handle) override;
    std::int32_t takeFieldHandle() override;
    void releaseFieldHandle(std::int32_t handle) override;
    void cutsceneEnded() override;
    void markSceneSheetCutscene() override;
    // The cinema cameras' collision: the field camera's sphere sweeps (mode 1 the refined
    // one) and its matrix blend; the scene's last frame time.
    bool cameraSweepSphere(const float from[3], const float to[3], float radius, float hit[3], float normal[3],
                           std::int32_t mode) override;
    bool cameraBlendFrame(const float stored[16], const float target[16], float rate, float out[16]) override;
    std::uint32_t lastStepMs() override;
    // Live events: talk records of the field data loader (records of "r_talk" size; names from
    // the "r_talk" sheet's string arrays, which answer "" for an index they do not hold) and
    // the party leader.
    const std::uint8_t* findTalkRecord(const FixedName& talkId, std::uint32_t* size) override;
    std::uint32_t talkNameCount(std::int32_t column) override;
    const char* talkNameAt(std::int32_t column, std::uint32_t index) override;
    FixedName partyLeader() override;
    // The quiz sheet and its text through the first loader (0 without one: nothing to wait
    // for); its records are the loaded sheet's own rows in order.
    std::uint32_t loadQuizSheet() override;
    std::uint32_t unloadQuizSheet() override;
    bool quizSheetLoaded() override;
    std::int32_t quizRecordCount() override;
    FixedName quizRecordName(std::int32_t index) override;
    // The quiz's action selector is the GUI's: it shows the kept quiz name; the choice is the
    // GUI's confirmed entry, or none (-1) once the selector is gone without one.
    void openActionSelector(const FixedName& quiz, std::int32_t value) override;
    bool selectorBusy() override;
    bool selectorChoice(std::int32_t* choice) override;
    // The live events' screens are the GUI's: by name the tips window of the auto clip of that
    // name (known while "r_atclip" holds it; its menu bit is the clip's unlock bit and its
    // record answer unlocks the clip), the yes/no questions on the confirmation window.
    std::int32_t openQuestion(const char* text, std::int32_t firstOption) override;
    bool screenAnswer(std::int32_t screen, std::int32_t* answer) override;
    void closeScreen(std::int32_t screen) override;
    void destroyScreen(std::int32_t screen) override;
    bool screenKnown(const FixedName& name) override;
    bool screenMenuBit(const FixedName& name) override;
    std::int32_t createScreen(const FixedName& name) override;
    void openScreen(std::int32_t screen) override;
    bool screenClosed(std::int32_t screen) override;
    void giveRecordAnswer(const FixedName& name) override;
    std::int32_t createYesNoScreen(const FixedName& name) override;
    // Cutscene music through the music manager and the field's music priorities.
    bool isMusic(const FixedName& name) override;
    void stopMusic(const FixedName& name, float fadeSeconds) override;
    FixedName currentMusic() override;
    void setMusicParameter(float value, float fadeSeconds) override;
    void recordMusicStop(const FixedName& name, std::int32_t layer) override;
    bool configuredMusicOffset(float* offset) override;
    bool playMusic(const FixedName& name, float offset) override;
    bool playMusicWithId(const FixedName& name, float offset, std::int32_t* soundId) override;
    void recordMusicPlay(const FixedName& name, std::int32_t layer) override;

    // The renderer's time-of-day light scale, debug value and SH override (a copy of the clip's
    // coefficients); the world clock's time of day; movie playback is on while the game has a
    // movie player.
    void setTimeLightScale(float scale) override;
    void setBakedLightScale(float r, float g, float b) override;
    void setEnvironmentLightScale(float r, float g, float b) override;
    bool worldTimeOfDay(float* hours) override;
    float lightDebugValue() override;
    void setLightDebugValue(float value) override;
    void setShOverride(const float* coefficients) override;
    bool moviePlaybackEnabled() override;

private:
    AppGame* game_;
    ::Varn::Kiva::Engine::Dw::Renderer::SHCoefficients shOverride_{};
    AbsentOnce absent_{"[Cinema]"};
    FixedName selectorQuiz_{};  // the selector keeps a pointer to it
};

}  // namespace vireo
