// One cinema in progress: its entry (zone wait, scene preparation, the mount-leaving standby
// script), its play and the hand-over of its exit to the controller. The controller steps it
// through update until it answers true, then deletes it.
#pragma once
#include <app/common/cinema/CinemaServices.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Scheduler/ISchedulerListener.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class CutSceneResourceNode;
}

namespace vireo::cinema {

class CinemaContext;
class CinemaController;

// The exit sequence's record: filled and stepped by CinemaController::finishCinema.
struct CinemaExitRecord {
    static constexpr std::uint32_t kFlagSysEnd = 1u << 0;
    static constexpr std::uint32_t kFlagUserControl = 1u << 1;
    static constexpr std::uint32_t kFlagFieldActive = 1u << 2;
    static constexpr std::uint32_t kFlagListenerCount = 1u << 3;
    static constexpr std::uint32_t kFlagTriggerSent = 1u << 6;
    static constexpr std::uint32_t kFlagExitReached = 1u << 7;
    static constexpr std::uint32_t kFlagEntryTrigger = 1u << 8;
    static constexpr std::uint32_t kStepShift = 9;

    FixedName exitMethod{};
    FixedName controlClass{};
    FixedName name{};
    FixedName succession{};
    std::uint32_t word = 0;  // flags 0-8, step from bit 9
    std::int32_t exitState = -1;
    std::int32_t exitTrigger = -1;
    void* script = nullptr;

    std::uint32_t step() const { return word >> kStepShift; }
    void setStep(std::uint32_t step) { word = (word & ((1u << kStepShift) - 1u)) | step << kStepShift; }
};

// The caller's interface on a cinema; every slot has a harmless default.
class CinemaListener {
public:
    virtual bool wantsPartyNames() { return false; }
    virtual bool releasesZoneListener() { return false; }
    virtual bool isReadyToPlay(CinemaContext* /*context*/) { return true; }
    virtual bool bindsWithRequestFlag() { return false; }
    virtual void onFinished() {}
    virtual void onExit(CinemaExitRecord* /*record*/) {}
    virtual void onStarted() {}
    virtual void onCamerasActive(std::int32_t /*count*/) {}
    virtual void onCamerasInactive(std::int32_t /*count*/) {}
    virtual void onSchedulerValue(std::int32_t /*value*/) {}
    virtual ~CinemaListener() = default;
};

class CinemaContext {
public:
    static constexpr std::uint32_t kFlagExitBegun = 0x2;
    static constexpr std::uint32_t kFlagIdle = 0x4;
    static constexpr std::uint32_t kFlagSchedulerFinished = 0x8;
    static constexpr std::uint32_t kFlagSkippable = 0x10;
    static constexpr std::uint32_t kFlagArgument = 0x20;
    static constexpr std::uint32_t kFlagCameraActivated = 0x40;
    static constexpr std::uint32_t kFlagNotInLiveList = 0x80;
    static constexpr std::uint32_t kFlagSkipRequested = 0x100;
    static constexpr std::uint32_t kFlagPlayPhase = 0x200;
    static constexpr std::uint32_t kFlagAutoStarted = 0x400;

    static constexpr std::int32_t kMaxCharacters = 128;
    static constexpr std::uint32_t kRequestPartyNames = 0x10;

    // A character the cinema borrows from the actor pool: its actor name, its spec, the
    // request flags and a value.
    struct CharacterRequest {
        FixedName name{};
        FixedName spec{};
        std::uint32_t flags = 0;
        std::int32_t value = 0;
    };

    explicit CinemaContext(CinemaController* controller);
    CinemaContext(const CinemaContext&) = delete;
    CinemaContext& operator=(const CinemaContext&) = delete;
    virtual ~CinemaContext();

    virtual std::int32_t getKind() const = 0;
    virtual const char* getKindName() const = 0;
    // Above 0 loaded, below 0 failed, 0 not yet.
    virtual std::int32_t load() { return 1; }
    virtual bool isSettled() { return true; }
    // The step machine; true once the cinema is over.
    virtual bool update();
    virtual void prepare() = 0;
    virtual void end() = 0;
    // True once the play is over.
    virtual bool play() = 0;
    virtual void quit() = 0;
    virtual void setPause(bool on) = 0;
    virtual void afterSkip() {}
    virtual void skip() { flags |= kFlagSkipRequested; }
    virtual void skipBlock() {}
    // The pool id of the new character in a free slot of this cinema, or -1 (no free slot,
    // reported; the pool refused it).
    std::int32_t addCharacter(const CharacterRequest& request);
    // Every slot holding the id is cleared; the id is released in the pool once.
    void releaseCharacter(std::int32_t id);
    void releaseCharacterByName(const FixedName& name);
    void releaseAllCharacters();
    std::int32_t characterCount() const { return characterCount_; }
    // With a listener that wants party names: a role name of a party member becomes that
    // member's character name (an 'E' name through the loader's name table 1 and back).
    FixedName mapPartyName(const FixedName& name) const;
    void clearSkip() { flags &= ~kFlagSkipRequested; }
    bool isSkipRequested() const { return (flags & kFlagSkipRequested) != 0; }
    bool isInPlayPhase() const { return (flags & kFlagPlayPhase) != 0; }
    void setIdle(bool on) { flags = on ? (flags | kFlagIdle) : (flags & ~kFlagIdle); }
    bool isIdle() const { return (flags & kFlagIdle) != 0; }

    CinemaContext* next = nullptr;
    CinemaContext* prev = nullptr;
    float origin[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FixedName name{};
    FixedName controlClass{};
    FixedName succession{};
    FixedName blockName{};
    FixedName exitMethod{};
    FixedName standbyMethod{};
    std::uint32_t enterBlendTime = 0;
    std::uint32_t exitBlendTime = 0;
    std::uint32_t flags = kFlagIdle;
    std::uint32_t taskId = 0;
    std::int32_t state = 0;
    std::uint32_t prepareTask = 0;
    std::int32_t loaded = 0;
    bool changed = false;
    FixedName argument{};
    CinemaListener* listener = nullptr;
    void* standbyScript = nullptr;
    std::int32_t activeCameraCount = -1;
    std::int32_t blockParameter = 0;
    bool fileHold = false;
    bool appHold = false;
    bool inExitCall = false;
    CinemaExitRecord exitRecord{};
    bool running = false;  // holds a slot of the controller's running table

protected:
    CinemaServices& services() const;
    CinemaController* controller_;

private:
    std::int32_t characters_[kMaxCharacters] = {};
    std::uint32_t characterUsed_[kMaxCharacters / 32] = {};
    std::int32_t characterCount_ = 0;
};

// Kind 0: a static script method of the control class named like the cinema drives the scene.
class CinemaContextScript : public CinemaContext {
public:
    static constexpr std::uint32_t kScriptSkipped = 1u << 7;
    static constexpr std::uint32_t kScriptStopRequested = 1u << 8;
    static constexpr std::uint32_t kScriptEnded = 1u << 9;
    static constexpr std::uint32_t kSettleMs = 1000;

    struct Fade {
        std::int32_t type = -1;
        std::int32_t target = 0;  // negative: the whole screen
        std::int32_t parameter = 0;
        std::int32_t time = 0;
    };

    using CinemaContext::CinemaContext;
    ~CinemaContextScript() override;

    std::int32_t getKind() const override { return 0; }
    const char* getKindName() const override { return "script"; }
    bool isSettled() override;
    void prepare() override;
    void end() override;
    bool play() override;
    void quit() override;
    void setPause(bool on) override;
    void skip() override;
    void setFade(const Fade& fade);

    std::uint32_t scriptFlags() const { return scriptFlags_; }

private:
    void issueFade();
    std::uint32_t substate() const { return scriptFlags_ & 0x7Fu; }
    void setSubstate(std::uint32_t s) { scriptFlags_ = (scriptFlags_ & ~0x7Fu) | s; }

    void* script_ = nullptr;
    std::uint32_t startTime_ = 0;
    bool startTimeSet_ = false;
    Fade fade_{};
    std::uint32_t scriptFlags_ = 0;
};

// The cutscene object's listener of a cutscene context: the end of the schedule marks the
// context's scheduler-finished flag; a schedule object's value goes to the cinema listener.
class CinemaContextListener final : public ::Varn::Kiva::Engine::Cut::Scheduler::ISchedulerListener {
public:
    explicit CinemaContextListener(CinemaContext* context) : context_(context) {}
    void OnStart(CutSceneObject*, std::uint64_t) override {}
    void OnEnd(CutSceneObject* object, std::uint64_t frame) override;
    void OnBlockChange(CutSceneObject*, std::uint64_t, std::int32_t, std::int32_t) override {}
    void OnUpdate(CutSceneObject*, std::uint64_t) override {}
    std::int32_t OnSelectNextBlock(CutSceneObject* object, std::int32_t proposed) override;
    bool OnQueryPause(CutSceneObject*) override { return false; }
    void OnStop(CutSceneObject*, std::uint64_t) override {}
    void OnMessage(void*, const void*) override {}
    void OnDestroy(CutSceneObject*) override {}
    void OnRelease(CutSceneObject*) override {}

private:
    CinemaContext* context_;
};

// Kind 1: a schedule of the cutscene data loader played by the engine's cutscene player.
// Every operation on the cutscene object runs on the main thread through the services' main
// queue: posted for play, quit, skip, pause, the check and the block skip; END waits with call.
class CinemaContextCutScene : public CinemaContext {
public:
    using CutSceneObject = ::Varn::Kiva::Engine::Cut::CutScenePlayer::CutSceneObject;
    using CutSceneResourceNode = ::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceNode;

    enum Operation : std::int32_t {
        kOpPlay = 0,
        kOpQuit = 1,
        kOpSkip = 2,
        kOpEnd = 3,
        kOpQuery = 4,
        kOpPauseOn = 5,
        kOpPauseOff = 6,
        kOpCheck = 7,
        kOpSkipBlock = 8,
    };
    static constexpr std::int32_t kEndedStatus = 4;
    static constexpr std::int64_t kSettleTicks = 300000;

    using CinemaContext::CinemaContext;
    ~CinemaContextCutScene() override;

    std::int32_t getKind() const override { return 1; }
    const char* getKindName() const override { return "cutscene"; }
    std::int32_t load() override;
    bool isSettled() override;
    void prepare() override {}
    void end() override;
    bool play() override;
    void quit() override;
    void setPause(bool on) override;
    void skip() override;
    void skipBlock() override;

    CutSceneObject* scene() const { return scene_; }
    bool posted() const { return posted_; }
    std::int32_t fieldHandle() const { return fieldHandle_; }
    // Runs one operation on the main thread; the posted word is the context's pointer.
    static std::uintptr_t runOperation(std::uintptr_t context, std::uintptr_t operation, std::uintptr_t);

protected:
    void post(Operation operation);
    void callAndWait(Operation operation);
    std::uintptr_t operate(Operation operation);
    // Fetches the named schedule; true (and PLAY posted) once it is there.
    bool fetchAndPost();

    CutSceneObject* scene_ = nullptr;
    CutSceneResourceNode* cutSceneData_ = nullptr;
    CinemaContextListener* schedulerListener_ = nullptr;
    bool posted_ = false;
    bool finished_ = false;
    std::int32_t loadState_ = 0;
    std::uint32_t loadStart_ = 0;
    std::int32_t playState_ = 0;
    std::int32_t fieldHandle_ = 0;
};

// Kind 2: a cutscene prepared ahead through the controller's chained slot; its own short
// step machine ends through the controller's endChained.
class ChainedCinemaContextCutScene final : public CinemaContextCutScene {
public:
    using CinemaContextCutScene::CinemaContextCutScene;
    ~ChainedCinemaContextCutScene() override;

    std::int32_t getKind() const override { return 2; }
    std::int32_t load() override;
    bool update() override;
    bool play() override;
};

}  // namespace vireo::cinema
