// The game's per-frame sound object and the public face of the sound layer: the application
// pauses, resumes and updates sound through it; field, battle, GUI, cinema, scene and script
// code play and stop sounds through it and the free functions below. Pause levels are counted
// per attribute (music, menu bus, the rest) under the interface's lock. One instance lives from
// the sound root's initialisation to its shutdown; the free functions reach it through the
// process-wide pointer and do nothing (one log line) while there is none. What it needs of the
// scene (objects and actors by name, their joints) comes through the scene host the game
// installs; absent, no object or actor is found.
#pragma once
#include <util/lib_sys/AppGameFrame.h>
#include <app/common/sound/driver/SoundControllerProxy.h>
#include <plat/os/Sync.h>

#include <cstdint>
#include <list>

namespace vireo::sound {

class IBind;
class ResourceStorage;
namespace driver {
class ISoundService;
}
namespace lazy {
class LazyPlayer;
}

constexpr std::uint32_t PAUSE_ATR_STOP_BGM = 0x10;
constexpr std::uint32_t PAUSE_ATR_STOP_MENU_BUS = 0x20;
// Bit of the application's debug flags that shows the sound debug lines.
constexpr std::uint32_t kSoundDebugLinesFlag = 0x200000;

// An engine actor as the bound plays use it (implemented over the scene's actor).
class ISoundActor {
public:
    virtual ~ISoundActor() = default;
    // -1 when the actor has no joint of that name.
    virtual std::int32_t getJointIndex(const FixedName& joint) = 0;
    // The translation row of the joint's world matrix.
    virtual void getJointPosition(std::int32_t joint, float out[4]) = 0;
    // The owner word the sound service records for bound sounds.
    virtual std::uint32_t ownerId() = 0;
    // The bound sound follows the joint from now on.
    virtual void bindSe(const SoundHandle& handle, std::int32_t joint, std::int32_t value, std::int32_t bindArgument) = 0;
    virtual void stopSound(const FixedName& name, float fadeSeconds) = 0;
};

// What the front ends read of the scene, installed by the game. A hook not installed finds
// nothing.
struct SoundSceneHost {
    // The scene object of the name as a bind target (null: none); *owner its owner word.
    IBind* (*findSceneObject)(const FixedName& name, std::uint32_t* owner) = nullptr;
    // The engine actor of the name in the scene data sheet (null: none).
    ISoundActor* (*findEngineActor)(const FixedName& name) = nullptr;
    // The engine actor of a scene object's part (null: none).
    ISoundActor* (*findActorPart)(std::uint32_t objectHandle, std::int32_t part) = nullptr;
    // The scene actor of the object name stops the sound; false when no such scene object.
    bool (*stopSceneActorSound)(const FixedName& object, const FixedName& sound, float fadeSeconds) = nullptr;
    // The asynchronous loader's load of a pack into "resident": its task id (0: refused),
    // whether that task still runs, and the release of the pack.
    std::uint32_t (*requestResidentPack)(const FixedName& pack) = nullptr;
    bool (*isLoadRunning)(std::uint32_t taskId) = nullptr;
    void (*releaseResidentPack)(const FixedName& pack) = nullptr;
    // The application's debug flags; absent: 0.
    std::uint32_t (*debugFlags)() = nullptr;
    // One debug line on screen; absent: the debug log.
    void (*drawDebugLine)(const char* text, std::uint32_t colour) = nullptr;
};
void setSoundSceneHost(const SoundSceneHost& host);

class SoundInterface final : public AppGameFrameInterface<SoundInterface> {
public:
    static constexpr std::int32_t kPauseLayer = 1;
    static constexpr std::int32_t kScriptMuteLayer = 2;
    static constexpr std::int32_t kMusicBus = 1;
    static constexpr std::int32_t kMenuBus = 7;
    static constexpr std::int32_t kPauseDuckBus = 22;

    // None is owned; all three outlive the interface.
    SoundInterface(ResourceStorage* storage, driver::ISoundService* service, lazy::LazyPlayer* lazyPlayer);
    // Drops the remaining resident requests without stopping their sounds.
    ~SoundInterface() override;
    SoundInterface(const SoundInterface&) = delete;
    SoundInterface& operator=(const SoundInterface&) = delete;

    // The process-wide interface (null while there is none); the sound root sets it.
    static SoundInterface* getInstance();
    static void setInstance(SoundInterface* instance);

    // Stops the program while the loader's sound frame still exists.
    void onTerminate() override;
    void onDebugDraw() override;
    void onUpdate(std::int32_t* ticks) override;
    void onPause(std::uint32_t attributes) override { pauseOn(attributes); }
    void onResume(std::uint32_t attributes) override { pauseOff(attributes); }
    void pauseOn(std::uint32_t attributes);
    void pauseOff(std::uint32_t attributes);

    void play2d(SoundHandle* out, const FixedName& group, const FixedName& name, float fadeIn, std::uint8_t createFlag);
    void play3d(SoundHandle* out, const FixedName& group, const FixedName& name, const float position[4], float fadeIn,
                std::uint8_t createFlag, float startOffset, float range);
    void stop(const FixedName& group, const FixedName& name, float fadeSeconds);
    void stopAll(float fadeSeconds);
    void stopAllExceptKept(float fadeSeconds);
    void selectKeptBank(const FixedName& group, const FixedName& name);
    // Every sound in the driver at once.
    void stopAllImmediately();
    bool isGeneralLoaded(const FixedName& name);
    bool requestPlay2d(const FixedName& name, float fadeIn);
    bool requestPlay3d(const FixedName& name, const float position[4], float fadeIn);
    bool requestBindPlay(const FixedName& name, const FixedName& object, const FixedName& joint, float fadeIn);
    void requestResidentSe(const FixedName& pack, const FixedName& sound, float fadeIn);
    void releaseResidentSe(const FixedName& sound, float fadeSeconds);
    void setAllMusicFlagOn();
    void setAllMusicFlagOff();
    // The layout controller's mask (what the snapshot saves).
    void setLayoutValue(std::int32_t value);
    void stopEffectBuses();
    void playFootstep(SoundHandle* out, const FixedName& name, std::int32_t soundIndex, float volume,
                      const float position[4], std::uint8_t createFlag);
    void playBoundToActor(SoundHandle* out, const FixedName& group, const FixedName& name, ISoundActor* actor,
                          const FixedName& joint, float fadeIn, std::int32_t bindArgument, std::int32_t jointIndex,
                          std::uint8_t createFlag);
    // Main thread only (the program stops on a worker thread).
    void playBoundToObject(SoundHandle* out, const FixedName& group, const FixedName& name, const FixedName& object,
                           const FixedName& joint, float fadeIn, std::int32_t bindArgument, std::int32_t jointIndex,
                           std::uint8_t createFlag);
    void playBoundToActorPart(SoundHandle* out, const FixedName& group, const FixedName& name,
                              std::uint32_t objectHandle, std::int32_t part, const FixedName& joint, float fadeIn,
                              std::uint8_t createFlag);
    // Main thread only.
    void stopActorSound(const FixedName& sound, const FixedName& owner, float fadeSeconds);

    void setAutoSeEnabled(bool on) { autoSeEnabled_ = on; }
    bool isAutoSeEnabled() const { return autoSeEnabled_; }
    struct PauseLevels {
        std::int32_t pause, menu, bgm;
    };
    PauseLevels pauseLevels();
    std::int32_t residentRequestCount() const { return std::int32_t(residentRequests_.size()); }

private:
    struct ResidentRequest {
        FixedName pack, sound;
        float fadeIn = 0.0f;
        std::uint32_t taskId = 0;
        SoundHandle handle;
        float fadeRemaining = 0.0f;
        bool fading = false;
        bool played = false;
    };
    void updateResidentRequests(float seconds);

    driver::ISoundService* service_;
    ResourceStorage* storage_;
    lazy::LazyPlayer* lazyPlayer_;
    plat::os::CriticalSection lock_;
    std::int32_t pauseCount_ = 0;
    std::int32_t menuPauseCount_ = 0;
    std::int32_t bgmPauseCount_ = 0;
    std::list<ResidentRequest> residentRequests_;
    bool autoSeEnabled_ = true;
};

void playResidentSe2d(SoundHandle* out, const FixedName& name, float fadeIn, std::uint8_t createFlag);
void stopResidentSe(const FixedName& name, float fadeSeconds);
void playGeneralSe3d(SoundHandle* out, const FixedName& name, const float position[4], float fadeIn,
                     std::uint8_t createFlag, float startOffset, float range);
// A music name is refused (reported); else fire and forget.
void playSe3d(const FixedName& group, const FixedName& name, const float position[4], float fadeIn);
void playSe2d(const FixedName& group, const FixedName& name, float fadeIn);
void stopSe2d(const FixedName& group, const FixedName& name, float fadeSeconds);
bool isGeneralSeLoaded(const FixedName& name);
// Overwrites the first four characters of name with "fbtl".
bool isBattleFieldSeLoaded(FixedName& name);
bool isTechCode(const char code[4]);
// True when the bank cannot tell the sound's audible distance.
bool isAudible(const float position[4], std::uint32_t bankId, float margin, std::int32_t soundIndex);
bool isGeneralAudible(const float position[4], const FixedName& name, float margin);
void playGeneralBoundToObject(SoundHandle* out, const FixedName& name, const FixedName& object,
                              const FixedName& joint, float fadeIn, std::int32_t bindArgument,
                              std::int32_t jointIndex, std::uint8_t createFlag);
void playGeneralBoundToActorPart(SoundHandle* out, const FixedName& name, std::uint32_t objectHandle,
                                 std::int32_t part, const FixedName& joint, float fadeIn, std::uint8_t createFlag);
void setScriptMute(bool on);
void fadeOutDriverBus15();
void fadeInDriverBus15();
void fadeInDriverBus15Slow();
// Seconds times 300,000 ticks to the first reverb's time operations; absent in the driver,
// reported once.
void setReverbTimeA(float seconds);
void setReverbTimeB(float seconds);
// The largest sound-effect resource size the debug lines have seen.
std::uint32_t debugMaxSeResourceBytes();
// The number of shown mob NPCs (negatives count as 0) and the crowd sound level it gives:
// count / 15, clamped to 0..1. Any thread.
void setCrowdCount(std::int32_t count);
std::int32_t crowdCount();
float crowdLevel();

}  // namespace vireo::sound
