// The single owner of every cinema the game plays: it creates a context per request, steps
// it every frame until it reports completion and wraps it in its succession's zone triggers,
// waits and exit calls. Every cinema is named by a script task id from the controller's own
// id server (kind 3).
//
// The process-wide flag byte read through isSkipping is the low byte of the controller's flag
// word, published on every write into the database's copy, which the database, below the
// cinemas, reads from any thread.
#pragma once
#include <app/common/cinema/CinemaActorPool.h>
#include <app/common/cinema/CinemaCameraManager.h>
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/db/chara/DatabaseCinemaFlags.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_sys/AppGameFrame.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Listeners {
class ListenerInstances;
class ClipListenerHolder;
}  // namespace Varn::Kiva::Engine::Cut::Listeners

namespace vireo::cinema {

class CinemaController : public AppGameFrameInterface<CinemaController>, public main::ScriptTaskIdServer {
public:
    static constexpr std::uint8_t kFlagSkip = db::kCinemaFlagSkip;

    static constexpr std::uint32_t kPlayEnabled = 1u << 0;
    static constexpr std::uint32_t kCinemaDebugMode = 1u << 1;
    static constexpr std::uint32_t kZoneSync = 1u << 2;
    static constexpr std::uint32_t kMovieMode = 1u << 5;
    static constexpr std::uint32_t kCreationLocked = 1u << 6;
    static constexpr std::uint32_t kSuspended = 1u << 7;
    static constexpr std::uint32_t kMovieModeByRecord = 1u << 9;
    static constexpr std::uint32_t kAutoStartGuard = 1u << 10;
    static constexpr std::uint32_t kAutoStartViolation = 1u << 11;

    static constexpr std::int32_t kRunningSlots = 32;
    static constexpr std::int16_t kEventDepthMax = 4096;
    static constexpr std::int32_t kListRows = 64;
    static constexpr std::size_t kDebugLineSize = 256;
    static constexpr std::int32_t kTriggerLiveSkipRequest = 61;
    static constexpr std::int32_t kStateEventOnFieldIdle = 14;

    struct AutomaticRequest {
        const void* description = nullptr;
        FixedName blockName{};
        std::int32_t blockParameter = 0;
    };

    struct ListRow {
        FixedName name;
        FixedName controlClass;
    };

    // services: the game's answers; null uses the defaults (everything absent).
    explicit CinemaController(CinemaServices* services = nullptr);
    ~CinemaController() override;

    std::uint32_t getKind() const override { return 3; }

    // The process-wide flag byte; any thread.
    static std::uint8_t getFlags() { return db::cinemaFlagByte(); }
    static bool isSkipping() { return (getFlags() & kFlagSkip) != 0; }

    // The new cinema's task id, or 0 when nothing was created.
    std::uint32_t createCinema(std::int32_t kind, const FixedName* name, const FixedName* succession,
                               CinemaListener* listener, const float* origin, const FixedName* exitMethod,
                               const FixedName* controlClass, const FixedName* argument,
                               const AutomaticRequest* automaticRequest);
    void update();
    void processSkips();
    bool finishCinema(CinemaContext* context, CinemaExitRecord* record);
    bool endChained(CinemaContext* context, CinemaExitRecord* record);

    CinemaContext* findContext(const FixedName& name) const;
    CinemaContext* findContextFromPlayer(const FixedName& name) const;
    bool quitCinema(const FixedName& name);
    bool isCinemaIdle(const FixedName& name) const;
    void skipCinema(const FixedName& name);
    void skipCinemas(bool onlySkippable);
    void skipBlock(const FixedName& name);
    bool allContextsReady() const;
    bool hasContexts() const { return count_ > 0; }
    bool hasSkippable() const { return skippableCount_ > 0; }
    bool hasRunning() const;
    std::int32_t contextCount() const { return count_; }
    // The first context of the list (each links the next); null when there is none.
    const CinemaContext* firstContext() const { return head_; }

    void setPlayEnabled(std::uint32_t value) {
        flags_ = (flags_ & ~kPlayEnabled) | (value & 1u);
        publishFlags();
    }
    // Bit 1 of the flag word, which the process-wide byte (isSkipping) carries to the database.
    void setCinemaDebugMode(bool on) { setFlag(kCinemaDebugMode, on); }
    // A flag bit written by the zone around its script calls (0x400) and on the return to the
    // field (0x800).
    void setFlagBit(std::uint32_t bit, bool on) { setFlag(bit, on); }
    void setZoneSync(bool on) { setFlag(kZoneSync, on); }
    bool isZoneSync() const { return (flags_ & kZoneSync) != 0; }
    void setSuspended(bool on) { setFlag(kSuspended, on); }
    void setAutoStartGuard(bool on) { setFlag(kAutoStartGuard, on); }
    void clearAutoStartViolation() { setFlag(kAutoStartViolation, false); }
    std::uint32_t flags() const { return flags_; }

    void beginEvent();
    void endEvent();
    std::int16_t eventDepth() const { return eventDepth_; }
    std::int16_t createdCount() const { return createdCount_; }
    std::int32_t skippableCount() const { return skippableCount_; }
    const FixedName& lastSuccession() const { return lastSuccession_; }
    void setStandbyOverride(const FixedName& name) { standbyOverride_ = name; }

    // One chained cutscene prepared ahead and started later (state 0 idle, 1 prepared, 3
    // loaded, 4-7 running). A prepared one is loaded once its data is ready; the slot is idle
    // again when the running one's context is deleted.
    void prepareChainedCinema(const FixedName& name);
    bool isChainedIdleOrLoaded() const { return chainedState_ == 0 || chainedState_ >= 3; }
    bool requestChainedStop();
    bool isChainedIdle() const { return chainedState_ == 0; }
    void startChainedCinema();
    void setChainedStopRequest() { chainedStopRequest_ = 1; }
    bool isChainedRunning() const { return chainedState_ >= 4 && chainedState_ <= 7; }
    // A chained cutscene context going away: the running chained cinema of its name returns
    // the slot to idle.
    void onChainedContextGone(const CinemaContext* context);
    std::int32_t chainedState() const { return chainedState_; }
    // A context's camera became the scene's camera (on) or left it: its listener hears the
    // new count of its active cameras when it changed.
    void updateActiveCameraCount(CinemaContext* context, bool on);

    // A full-screen movie plays: file requests of kind 7 are held and the loaders stop.
    void enterMovieMode(const FixedName& movieName);
    void leaveMovieMode();

    // At most 64 rows in list order; the count.
    std::int32_t listContexts(ListRow* out) const;
    // "CINEMA [a] [b] ..." of every context, cut where the next piece does not fit.
    void formatDebugLine(char* out, std::size_t size) const;
    // Frame-object initialise: the game's clip classes go into the cutscene player's clip
    // registry (once; later calls change nothing).
    void onInitialize() override;
    // The game's listener sets: one for the cutscene player's schedules, one for the scene
    // objects' schedules (given to their controllers), each over the engine's defaults with
    // the game's camera, motion and character listeners. Installing again replaces (and
    // deletes) the previous listeners; the controller's destructor takes them back out.
    void installListeners();
    // Frame-object hooks: every context paused or resumed; the terminate stops them all and
    // closes creation (zone sync cleared).
    void onPause(std::uint32_t flags) override;
    void onResume(std::uint32_t flags) override;
    void onTerminate() override;
    // With bit 21 of debug option word 0: the mount-leaving note and the line of contexts.
    void onDebugDraw() override;
    // Every context asked to stop (each then runs its exit).
    void stopAll();
    // Whether a listed context holds the task id.
    bool knowsTask(std::uint32_t id) const;

    ICinemaTalkManager* talkManager = nullptr;
    CinemaServices& services() const { return *services_; }
    CinemaCameraManager& cameraManager() { return cameraManager_; }
    CinemaActorPool& actorPool() { return actorPool_; }
    ::Varn::Kiva::Engine::Cut::Listeners::ListenerInstances* cutSceneListeners() const { return cutSceneListeners_; }
    ::Varn::Kiva::Engine::Cut::Listeners::ListenerInstances* scheduleListeners() const { return scheduleListeners_; }

private:
    void setFlag(std::uint32_t bit, bool on) {
        flags_ = on ? (flags_ | bit) : (flags_ & ~bit);
        publishFlags();
    }
    // The low byte of the flag word is the process-wide byte the database reads.
    void publishFlags() const { db::publishCinemaFlagByte(static_cast<std::uint8_t>(flags_)); }
    void removeContext(CinemaContext* context);
    void stepSlot(std::int32_t slot);
    void fillFreeSlot(std::int32_t slot);
    bool lookUpSuccession(const FixedName& name, SuccessionRow* row) const;

    CinemaServices defaultServices_;
    CinemaServices* services_;
    CinemaCameraManager cameraManager_;
    CinemaContext* head_ = nullptr;
    CinemaContext* tail_ = nullptr;
    std::int32_t count_ = 0;
    std::uint32_t flags_ = kPlayEnabled;
    std::int16_t eventDepth_ = 0;
    std::int16_t createdCount_ = 0;
    CinemaContext* running_[kRunningSlots] = {};
    FixedName lastSuccession_{};
    FixedName standbyOverride_{};
    std::int32_t skippableCount_ = 0;
    bool inScriptCall_ = false;
    std::int32_t chainedState_ = 0;
    std::int32_t chainedStopRequest_ = 0;
    std::int32_t chainedFlag_ = 0;
    FixedName chainedPrepared_{};
    FixedName chainedRunning_{};
    bool clipsRegistered_ = false;
    CinemaActorPool actorPool_;
    ::Varn::Kiva::Engine::Cut::Listeners::ListenerInstances* cutSceneListeners_ = nullptr;
    ::Varn::Kiva::Engine::Cut::Listeners::ListenerInstances* scheduleListeners_ = nullptr;
    ::Varn::Kiva::Engine::Cut::Listeners::ClipListenerHolder* cutSceneHolder_ = nullptr;
    ::Varn::Kiva::Engine::Cut::Listeners::ClipListenerHolder* scheduleHolder_ = nullptr;
    void removeListeners();
};

// The program-wide controller (null until the resident initialiser makes it); main thread.
CinemaController* getCinemaController();
void setCinemaController(CinemaController* controller);

namespace testing {
inline void setFlags(std::uint8_t flags) {
    db::publishCinemaFlagByte(flags);
}
}  // namespace testing

}  // namespace vireo::cinema
