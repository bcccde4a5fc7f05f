// The scene root: one instance for the run, made by the actor interface through the
// installed factory (none without one) and destroyed at shutdown. It owns the registries
// through which the game reaches the live world: the 256-slot object table with its
// per-type lists, index tables and object tree; the element (256), control (544) and
// callback (512) tables with the 31 keyed callback-link lists and the 13 control groups;
// the five command lists plus the deferred list over the process-wide pool of 8,192 command
// records; the ring of 1,024 callback requests; and scene-wide values (flags, time scale,
// frame counters, gravity). Handles are generation << 16 | slot; a stale handle is never an
// error (lookups give null). Programming errors stop the program (plat::os::fatal).
//
// Threads: the frame steps (the virtual operations the actor interface calls), the command
// runs and the callback delivery run on the main thread; creation, lookups, posting and
// the request wrappers may run on any thread. Locks nest in this order: list lock 3, the post
// lock, the command lock; the object-table lock may be held while an object's own lock is
// taken; no scene lock is held while a control or a callback runs.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/core/SceneCommand.h>
#include <app/common/scene/object/SceneObject.h>
#include <app/common/scene/core/SceneValue.h>
#include <util/lib_gf/GfIdNodeList.h>
#include <util/lib_gf/GfThreadSafeSingleton.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
class RigidBody;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
namespace Varn::Kiva::Engine::Kinet::Controller {
class PhysicsHost;
}

namespace vireo::scene {

class SceneActor;
class SceneKivaActor;
class SceneElement;
class ISceneObjectControl;
class SceneObjectControlBase;
class SceneCallback;
class SceneTaskIdServer;
struct SceneCameraComponent;
class PhysicsRaycastInterfaceReplace;
class CameraVibrationManager;
struct SceneControlGroupEntry;

// 1 from the end of the actor phases to the camera phase of a running frame; objects whose
// setters run on the main thread inside the window keep the value pending.
extern std::atomic<std::int32_t> sceneCalculating;

struct SceneObjectList {
    SceneObject* first = nullptr;
    SceneObject* last = nullptr;
    std::int32_t count = 0;
};

struct SceneCallbackRequest {
    std::int32_t callback = -1;
    std::int32_t object = -1;
    std::int32_t code = -1;
    std::int32_t value = 0;
    SceneValue16 firstValue;
    SceneValue16 secondValue;
};

// A debug-draw request: kind 0 free, 1 placed shape, 2 line, 3 marker, 4 second shape.
struct SceneDebugDrawRequest {
    std::uint32_t kind = 0;
    Varn::Kiva::Engine::Math::Matrix44 data;
    std::int32_t owner = -1;
    std::uint32_t oneShot = 0;
};

// The player as the scene last saw it: kind 0 means empty.
struct SceneEndRecord {
    std::int32_t kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class Scene : public Gf::GfThreadSafeSingleton<Scene, ThreadUtil::MutexEx>, public Gf::SaveDataSerializer {
public:
    // Capacities and budgets.
    static constexpr std::int32_t kObjectSlots = 256;
    static constexpr std::int32_t kObjectBudgets[kSceneObjectTypeCount] = {8, 144, 48, 4, 1, 48};
    static constexpr std::int32_t kElementSlots = 256;
    static constexpr std::int32_t kElementBudgets[5] = {32, 64, 64, 96, 32};
    static constexpr std::int32_t kControlSlots = 544;
    static constexpr std::int32_t kCallbackSlots = 512;
    static constexpr std::int32_t kLinkLists = 31;
    static constexpr std::int32_t kControlGroups = 13;
    static constexpr std::int32_t kCommandLists = 5;
    static constexpr std::int32_t kDeferredList = 5;
    static constexpr std::uint32_t kCommandPoolSize = 8192;
    static constexpr std::int32_t kInFlightLimit = 1024;
    static constexpr std::int32_t kRequestRingSize = 1024;
    static constexpr std::int32_t kDebugDrawRequests = 32;
    static constexpr std::int32_t kTouchedObjects = 3;

    // Scene flag bits.
    static constexpr std::uint32_t kFlagDebugCamera = 0x4;
    static constexpr std::uint32_t kFlagTimeStopped = 0x10;
    static constexpr std::uint32_t kFlagFreeze = 0x20;
    static constexpr std::uint32_t kFlagMovePause = 0x40;
    static constexpr std::uint32_t kFlagMovePauseApplied = 0x400;
    static constexpr std::uint32_t kFlagThrownBody = 0x4000;
    static constexpr std::uint32_t kFlagSpeedFactorZero = 0x20000;
    static constexpr std::uint32_t kFlagFirstCalcDone = 0x200000;
    static constexpr std::uint32_t kFlagDeliverStopped = 0x400000;

    // The thirteen locks, in their order in the object.
    enum Lock : std::int32_t {
        kActorCallLock,    // recursive
        kObjectTableLock,  // recursive
        kElementActorLock,
        kControlLock,
        kCallbackLookupLock,
        kCallbackTableLock,
        kLinkLock,
        kCommandLock,
        kCameraLock,
        kPostLock,  // list lock 2, recursive
        kListLock3,
        kSpareLock,
        kRequestLock,
        kLockCount
    };

    // Builds the whole scene (pools, tables, the world object in slot 0 and the default
    // camera in slot 1) and publishes it as the instance.
    Scene();
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // ---- Frame steps called by the actor interface (one per task row) ----
    static constexpr std::int32_t kLastPhase = 12;
    static constexpr std::int32_t kLayerWords = 9;
    virtual void initialize() { setupResident(); }  // the actor interface's initialise slot
    virtual void lateInitialize();                  // the resident-ready hook
    virtual void updateActors(std::int32_t ticks);  // row 113, running frame
    // Phase 0-12, pass 0 (update) or 1 (post-update): the control group of that number.
    virtual void runUpdatePhase(std::int32_t phase, std::int32_t pass);
    // The debug-draw pass: debugDraw, then the draw counter's increment.
    void onDebugDraw() {
        debugDraw();
        ++drawCounter;
    }
    virtual void debugDraw() { drawDebugOverlay(); }
    virtual void preStep();    // row 117: the debug camera
    // Row 117: true once per resume (the first running frame after a pause); the actor
    // interface prints the line.
    virtual bool firstStepAfterPause() const;
    virtual void notifyFrameTime(std::int32_t ticks) {}  // the frame listeners (none yet)
    virtual void postStep();                             // row 127: main command lists
    virtual void transformSteps();                       // row 131: end-of-actor work
    virtual void setRunning(bool running);               // sceneCalculating
    // Row 417 (and row 409 of a frame without time, which first runs row 113's paused work):
    // the late group and list 2. Then the camera evaluation, and for a frame without time
    // row 512's work, which the actor interface does not run then.
    virtual void endOfFrameStep1();
    virtual void endOfFrameStep2();
    virtual void shadowAttachmentUpdate();   // row 512: list 3 and blob shadows
    virtual void copyRigidBodyMatrices() {}  // engine-actor end-of-frame pass
    virtual void followerStep() {}           // path search: the frame ends
    virtual void pathSearchUpdate() { onPathSearchMain(1); }
    virtual std::int32_t pathWorkerStep(std::int32_t worker) { return onPathSearchWorker(1, worker); }
    virtual std::int32_t sniffCameraQuery();
    virtual std::uint32_t flagWord() const { return flags_.load(); }
    // The render layer words (0-8) and the two renderer words; 0 means the switch is on.
    virtual std::uint32_t layerWord(std::int32_t index) const;
    virtual std::uint32_t rendererWord(std::int32_t index) const;
    std::uint32_t drawCounter = 0;
    // The walk and run speeds of an actor carried in mode 'c'; the field sets them (0 until then).
    float carriedWalkSpeed = 0.0f, carriedRunSpeed = 0.0f;

    // ---- Object registry ----
    // Handle, or -1 when the type's pool is exhausted. Any thread.
    std::int32_t createObject(std::int32_t type);
    SceneObject* findObject(std::int32_t handle) const;
    SceneActor* findActor(std::int32_t handle) const;
    SceneObject* findObjectByName(const FixedName& name) const;
    SceneActor* findActorByName(const FixedName& name) const;
    std::int32_t getTypeHandle(std::int32_t type, std::int32_t index) const;
    SceneObject* getTypeObject(std::int32_t type, std::int32_t index) const;
    const SceneObjectList& getTypeList(std::int32_t type) const;
    // The immediate removal; the caller holds the object-table lock. 0 for a stale handle.
    std::int32_t removeObject(std::int32_t handle);
    SceneObject* rootObject() const { return root_; }
    std::int32_t worldHandle() const { return worldHandle_; }
    std::int32_t defaultCameraHandle() const { return defaultCameraHandle_; }
    std::int32_t currentCameraHandle() const { return currentCameraHandle_; }
    const FixedName& currentCameraName() const { return currentCameraName_; }
    void setBgFocus(std::int32_t handle);
    std::int32_t bgFocusHandle() const { return bgFocusHandle_; }
    std::int32_t bgFocusWord() const { return bgFocusWord_; }
    std::int32_t objectCount() const;
    // The engine actor of a scene actor's main part: null until the actor layer lands.
    SceneKivaActor* getKivaActor(std::int32_t handle) const;
    // The handle in an engine object's scene link; -1 for null or no link.
    static std::int32_t getLinkedObjectHandle(const ISceneObjectLinkProvider* engineObject);
    // Removes every actor made from the resource key (under the object-table lock) and has the
    // actor elements of the key release their models; count gets what the actors' action parts
    // hold of the key. How many actors went.
    std::int32_t removeActorsWithKey(const FixedName& key, std::int32_t* count);

    // ---- Object requests (post commands; any thread) ----
    // Marks the object being deleted; only the first caller posts (riders first, then 2)
    // and raises world event 1. The post result (0 for command 2, also when refused); 0
    // when already marked or stale. Handle 0 (the world) is a caller error: stop.
    std::int32_t deleteObject(std::int32_t handle);
    void deleteObjectsOfType(std::int32_t type);
    // Command 2's work: camera and focus reset, then the removal under the table lock.
    void destroyObjectFinal(std::int32_t handle);
    void releaseElement(std::int32_t elementHandle);
    // Once per callback, which must be out of use (else stop): marks it and posts command 5.
    void requestCallbackRemove(std::int32_t callbackHandle);
    // Command 6 without its flag: every object registered for the callback drops it (force:
    // the last drop requests the removal); with none left, force requests it at once. 1 when
    // no object held the callback.
    std::int32_t detachCallbackObjects(std::int32_t callbackHandle, bool force);
    void requestAttachProp(std::int32_t actor, std::int32_t part, const FixedName& name,
                           std::int32_t version);
    void requestDetachProps(std::int32_t actor, std::int32_t part);
    void requestDetachPropsByName(std::int32_t actor, const FixedName& name);
    void requestCommand271(std::int32_t object, std::int32_t value);
    // Takes a record, fills it and posts it (checked: through postChecked); the post result.
    // No record from the pool: one report, nothing posted, 0, and *taken (when given) false.
    std::uint32_t post(std::int32_t list, bool checked, std::int32_t id, const SceneValue16& a = {},
                       const SceneValue16& b = {}, const SceneValue16& c = {}, const SceneValue16& d = {},
                       bool* taken = nullptr);

    // ---- Elements ----
    std::int32_t createElement(std::int32_t type, std::int32_t ownerHandle);
    std::int32_t createEffectElement(std::int32_t ownerHandle, std::int32_t value, float level);
    std::int32_t createSoundElement(std::int32_t ownerHandle, std::int32_t value, float level);
    std::int32_t createActorElement(std::int32_t ownerHandle, const FixedName& key);
    SceneElement* findElement(std::int32_t elementHandle) const;
    // The element, or the null element (kind -1) for a handle no element has.
    SceneElement& elementOrNull(std::int32_t elementHandle) const;
    // Shows or hides the models of every actor element (scene command 159).
    void setElementActorsVisible(bool visible);
    // 0 for -1, else 1 (also for a stale handle).
    std::int32_t removeElement(std::int32_t elementHandle);
    std::int32_t elementCount() const;
    // The element phase: update (stepMs) on every element, kind by kind 0..4 in list order.
    void updateElements(std::int32_t stepMs);
    // Over the actor elements: each using the key releases its model; how many had one.
    std::int32_t releaseActorElementModels(const FixedName& key);

    // ---- Control slots and the control registry ----
    std::int32_t addControlSlot(SceneObjectControlBase* control);
    // A slot for a control the scene owns from now on (deleted with its record); -1, the
    // control deleted, when no record can be had. Null gives -1.
    std::int32_t addOwnedControl(ISceneObjectControl* control);
    SceneObjectControlBase* findControlSlot(std::int32_t handle) const;
    std::int32_t getControlOwner(std::int32_t handle);
    bool removeControlSlot(std::int32_t handle);
    void setControlOwner(std::int32_t controlHandle, std::int32_t objectHandle, bool lock);
    bool removeControlFromGroup(std::int32_t controlHandle, std::int32_t group, std::int32_t value);
    void pauseControl(std::int32_t controlHandle);
    void resumeControl(std::int32_t controlHandle);
    std::int32_t registerControl(std::int32_t controlId, std::int32_t group, std::int32_t parentControlId,
                                 bool lockScene);
    std::int32_t unregisterControl(std::int32_t controlId, bool requestDelete);
    void requestControlDelete(std::int32_t controlId);
    void detachObjectControl(std::int32_t objectHandle, std::int32_t controlId);
    void pauseObjectControls(std::int32_t objectHandle);
    void resumeObjectControls(std::int32_t objectHandle);
    // Every entry of the group in list order, stage 0 (update) or 1 (post-update).
    void runControlGroup(std::int32_t group, std::int32_t stage);
    std::int32_t controlGroupCount(std::int32_t group) const;
    std::int32_t controlCount() const;

    // ---- Callbacks ----
    // A callback registers itself when made; adding one already registered gives its id.
    std::int32_t addCallback(SceneCallback* callback);
    SceneCallback* findCallback(std::int32_t handle) const;
    bool removeCallback(std::int32_t handle);
    void destroyCallback(std::int32_t handle);
    std::int32_t linkCallback(std::int32_t callbackHandle, std::int32_t value, std::int32_t listIndex,
                              std::int32_t extra);
    bool unlinkCallback(std::int32_t callbackHandle, std::int32_t value, std::int32_t listIndex);
    std::int32_t linkCount(std::int32_t listIndex);
    std::int32_t callbackCount() const;

    // ---- Callback request ring ----
    void postCallbackRequest(std::int32_t callback, std::int32_t object, std::int32_t code,
                             std::int32_t value, const SceneValue16& firstValue,
                             const SceneValue16& secondValue);
    void requeueCallbackRequest(const SceneCallbackRequest& request);
    std::int32_t runCallbackRequest(const SceneCallbackRequest& request);
    void processCallbackRequests();
    void retargetCallbackRequests(std::int32_t fromObject, std::int32_t toObject);
    std::int32_t pendingCallbackRequests();

    // ---- Commands ----
    // A record from the pool, or null (exhausted on the main thread: message and dump).
    // Off the main thread it waits in 1 ms steps while 1,025 counted records are in flight.
    SceneCommand* allocCommand();
    void freeCommand(SceneCommand* record);
    std::uint32_t postToList(std::int32_t list, SceneCommand* record, bool lock);
    std::uint32_t postCommand(SceneCommand* record, bool lock) { return postToList(0, record, lock); }
    // The scene API's post: list 0 while the API is on; otherwise reported, freed and 0.
    std::uint32_t postChecked(SceneCommand* record, bool lock);
    std::uint32_t appendCommand(std::int32_t list, SceneCommand* record, bool lock);
    void runMainCommandLists();
    void runCommandList(std::int32_t list);
    void runCommands(std::int32_t list, std::int32_t priorityList);
    std::int32_t requeueDeferredCommands(std::int32_t list);
    void executeCommand(SceneCommand* record);
    std::int32_t commandListCount(std::int32_t list);
    std::int32_t lastRunCount(std::int32_t list) const { return runCounts_[list]; }
    static std::uint32_t freeCommandCount();
    // Copies of the records waiting on a list (0-4, 5 the deferred list), in run order, read
    // under the command lock; for tests and dumps.
    std::vector<SceneCommand> listedCommands(std::int32_t list);
    static std::int32_t countedCommandsInFlight();

    // Drain test: lists 0, 1 and 2 hold what the frame update saved for them.
    bool commandListsDrained() const;
    bool isCommandDrainComplete();
    [[noreturn]] void waitCommandDrain();

    // ---- Task ids ----
    std::uint32_t nextTaskId();
    std::uint32_t commandNeedsTaskId(std::int32_t command);
    void releaseTaskId(std::uint32_t id);
    bool isKnownTaskId(std::uint32_t id) const;

    // ---- API switch ----
    void enableApi();
    bool isApiEnabled();
    void disableApi();

    // ---- Scene-wide values ----
    std::uint32_t flags() const { return flags_.load(); }
    void setFlag(std::int32_t bit, std::int32_t value);
    void setFlagBits(std::uint32_t bits, bool on);
    void setTimeScale(std::int32_t permille);
    float getTimeScale() const;
    std::int32_t timeScalePermille() const { return timeScalePermille_; }
    bool isIntervalFrame(std::int32_t phase, std::int32_t interval) const;
    std::int32_t frameMs() const { return frameMs_; }
    std::int32_t frameMsScaled() const { return frameMsScaled_; }
    std::int64_t totalMs() const { return totalMs_; }
    std::int64_t totalMsScaled() const { return totalMsScaled_; }
    std::uint32_t frameCounter() const { return frameCounter_; }
    std::uint32_t frameStartTime() const { return frameStartTime_; }
    void setDebugDelayFrames(std::int32_t frames) { debugDelayFrames_ = frames; }
    float gravity() const { return gravity_; }
    // The player's saved state and position (kept by the player's last update while the
    // record is empty, state 0): the state when (x, y, z) lies within a squared distance of
    // 0.2 of the position, else 0. Clearing sets state and position to zero.
    std::int32_t savedStateAt(float x, float y, float z) const;
    void clearSavedState();
    bool storeSavedStateIfEmpty(std::int32_t state, const Varn::Kiva::Engine::Math::Vector& position);
    std::int32_t noteTouchedObject(std::int32_t handle);
    // Actor blocks handed out by the actor pool and not yet given back (0 without a pool);
    // the teardown reports any that are still out before it frees the pool.
    static std::int32_t actorPoolLiveCount();
    // Command records taken from the pool and not given back.
    static std::int32_t commandPoolLiveCount();

    // ---- Push-out by collision forms and the character services (ScenePushOut.cpp) ----
    // Tests a's form (its form code) placed by a's matrix and size against b's; non-zero when
    // they touch, with the contact point of a.
    std::int32_t testForms(Varn::Kiva::Engine::Math::Vector* contact, SceneObject* a, SceneObject* b);
    static std::int32_t testFormByCode(std::int32_t code, Varn::Kiva::Engine::Math::Vector* contact,
                                       const Varn::Kiva::Engine::Math::Matrix44& matrixA,
                                       const Varn::Kiva::Engine::Math::Vector& sizeA, std::int32_t formB,
                                       const Varn::Kiva::Engine::Math::Matrix44& matrixB,
                                       const Varn::Kiva::Engine::Math::Vector& sizeB);
    // While the freeze bit is set: the pairs of collidable actors push each other apart.
    void pushOutByForms();
    static void deflectPush(Varn::Kiva::Engine::Math::Vector* push, const SceneActor& object,
                            const Varn::Kiva::Engine::Math::Vector& contact,
                            const Varn::Kiva::Engine::Math::Vector& plane);
    // How close the other is ahead of the actor: a smaller gap becomes the nearest.
    static void measureProximity(SceneActor& actor, const SceneObject& other, float* nearest);
    // The scene API's touch request, consumed by the next check.
    void requestPlayerTouch(std::int32_t target) {
        touchTarget_ = target;
        touchPending_ = true;
    }
    bool playerTouchPending() const { return touchPending_; }
    void checkPendingPlayerTouch();
    void warpFarPartyMembers(const FixedName& marker0, const FixedName& marker1, float distance);
    // A ray from 2.0 above the point down to (y + 2.0 - depth): 1 with the hit and its normal,
    // else 0 with the point and (0, 1, 0, 1).
    std::int32_t probeGround(Varn::Kiva::Engine::Math::Vector* hit, Varn::Kiva::Engine::Math::Vector* normal,
                             const Varn::Kiva::Engine::Math::Vector& point, float depth);

    // ---- Actor overlap resolution (SceneOverlap.cpp) ----
    // Skipped while kFlagMovePause (bit 6) is set; bit 19 stills the player.
    static constexpr std::uint32_t kFlagPlayerStill = 0x80000;
    static constexpr std::int32_t kOverlapRecords = 64;
    // Bends the movements of the frame so that characters keep out of each other.
    void resolveActorOverlaps();

    // ---- The "scene" save section (SceneSaveFormat.txt) ----
    static constexpr std::int32_t kSaveSize = 256;
    static void getSaveName(FixedName* out);
    std::int32_t isWorldState() override { return 1; }
    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 2; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return kSaveSize; }
    void getName(FixedName* out) override { getSaveName(out); }
    const SceneEndRecord& sceneEndRecord() const { return sceneEnd_; }
    void setSceneEndRecord(const SceneEndRecord& record) { sceneEnd_ = record; }
    // Only while the record is empty: the player's kind and position (the player's scene-exit
    // hook with its own handle, the save with the current player, -2). True when it filled it.
    bool fillSceneEndRecord(std::int32_t playerHandle);
    // The section's stored bytes (stored of them; the rest of the 256 reads as absent): the
    // record (empty when not whole), and whether the record was short or the reserve is
    // damaged (not zero or cut short).
    enum SaveAreaResult : std::int32_t { kSaveAreaGood, kSaveAreaShort, kSaveAreaDamaged };
    static std::int32_t readSaveArea(const std::uint8_t* area, std::int32_t stored, SceneEndRecord* out);
    // For "vireo-pack check": null when the section reads clean, else why not.
    static const char* checkSaveSection(const std::uint8_t* area, std::size_t size);
    void tickTouchedObjects();
    std::int32_t touchedObject(std::int32_t index) const { return touched_[index]; }
    float touchedTimer(std::int32_t index) const { return touchedTimers_[index]; }
    // The player's pending touch request: single stores, no lock; the frame takes it once.
    struct PlayerTouchRequest {
        std::atomic<bool> pending{false};
        std::atomic<std::int32_t> value{0};
        std::atomic<std::int32_t> target{-1};
    };
    PlayerTouchRequest& playerTouchRequest() { return touchRequest_; }
    std::uint32_t switchWord(std::int32_t index) const { return switchWords_[index]; }
    void setSwitchWord(std::int32_t index, std::uint32_t value) { switchWords_[index] = value; }

    // ---- Debug overlay (SceneDebugOverlay.cpp) ----
    // Group 12 at stage 0 and the camera export every call; with the scene debug display on
    // (bit 21 of debug word 0) also the object views (bit 1 picks the dump view), the
    // composition guides of guideMode, the camera lines and the statistics. The statistics'
    // window counters advance on every call.
    void drawDebugOverlay();
    // 0 none; 1-4 ratios 0.382, 1/3, 0.240 and the centre without margins, 5-8 with margin
    // pair A and its frame, 9-12 with pair B. Another value draws no guides.
    std::int32_t guideMode = 0;
    float guideMarginsA[2] = {0.0f, 0.0f};  // horizontal, vertical (pixels)
    float guideMarginsB[2] = {0.0f, 0.0f};

    // ---- Debug aids, pause and service hooks ----
    void dumpCommandsAndObjects(bool lock);
    std::int32_t addDebugDraw(std::int32_t slot, std::uint32_t kind,
                              const Varn::Kiva::Engine::Math::Matrix44& data, std::int32_t owner);
    std::int32_t addDebugLine(const Varn::Kiva::Engine::Math::Vector& from,
                              const Varn::Kiva::Engine::Math::Vector& to, std::int32_t owner,
                              std::int32_t slot);
    std::int32_t addDebugMarker(const Varn::Kiva::Engine::Math::Matrix44& matrix, float size,
                                std::int32_t owner, std::int32_t slot);
    std::int32_t addDebugMarkerAt(const Varn::Kiva::Engine::Math::Vector& position, float value,
                                  std::int32_t owner, std::int32_t slot);
    std::int32_t clearDebugDraw(std::int32_t index);
    void drawDebugRequests();
    const SceneDebugDrawRequest& debugDrawRequest(std::int32_t index) const { return debugDraws_[index]; }
    // The object tree's three debug views (nothing without a root): the third view then the
    // debug-draw requests; the first view; the second view then the debug callback.
    void drawObjectTreeDebug();
    void drawObjectTreeDebug1();
    void drawObjectTreeDebug2();
    using DebugCallback = void (*)(Scene& scene);
    void setDebugCallback(DebugCallback callback) { debugCallback_ = callback; }
    void setPaused(bool on);
    bool isPaused() const { return (flags_.load() & kFlagTimeStopped) != 0; }
    void applyMovementPause();
    static float speedFactor();
    void setActorDisableBitAll(std::int32_t bit, std::int32_t value);
    // mode and linkData: the attach point's kind and value on the parent.
    void linkObject(std::int32_t child, std::int32_t parent, std::int32_t linkData, std::int32_t mode = 0);
    void unlinkObject(std::int32_t child);
    std::int32_t callScript(const char* className, const char* methodName);
    // The data sheet's activation events 3 to 6 on the world object (no values).
    void raiseActivationEvent(std::int32_t event) { raiseWorldEvent(event, 0); }
    void refreshAfterSheetReload();
    void onResidentReady();
    void onPathSearchMain(std::int32_t step);
    std::int32_t onPathSearchWorker(std::int32_t step, std::int32_t worker);
    void onPreTransform(std::int32_t step) {}
    void onEffectCamera() { applyCameraToView(); }
    // The slowest control seen: its duration in ms and control id.
    std::uint32_t slowestControlMs() const { return slowestControlMs_; }
    std::int32_t slowestControlId() const { return slowestControlId_; }

    // ---- Camera state (SceneCamera.cpp) ----
    static constexpr std::int32_t kCameraStackSize = 8;
    // Pushes onto the eight-deep stack; a full stack reports and drops the push.
    void pushCameraStack(std::int32_t handle);
    // -1 (with a report) when the stack is empty.
    std::int32_t popCameraStack();
    void clearCameraStack();
    std::int32_t cameraStackDepth() const { return cameraStackDepth_; }
    // Makes the camera current (also a stale handle, whose name is then not copied) and answers
    // bit 0x10 of its component's flag word as 0 or 1. Without an owner while a cutscene holds
    // the camera, the handle is only remembered as deferred and the answer is 0. With an owner
    // (a cutscene context) and no holder yet, the camera becomes the cutscene's.
    std::int32_t selectCamera(std::int32_t handle, const void* owner = nullptr);
    std::int32_t cutsceneCameraHandle() const { return cutsceneCameraHandle_; }
    std::int32_t deferredCameraHandle() const { return deferredCameraHandle_; }
    std::int32_t deferredCameraBlend() const { return deferredCameraBlend_; }
    std::uint32_t deferredCameraFlags() const { return deferredCameraFlags_; }
    bool isCameraBlending() const { return blendElapsed_ < blendDuration_; }
    // Under the camera lock (not recursive: not from inside the camera evaluation).
    void getCameraMatrix(Varn::Kiva::Engine::Math::Matrix44& out);
    float getFieldOfView();
    // Both projections from the screen size and the field of view (taken as degrees). A field
    // of view whose tangent is not positive and finite, or a screen of no size, keeps the
    // previous projection.
    void updateProjection();
    const Varn::Kiva::Engine::Math::Matrix44& projectionA() const { return projectionA_; }
    const Varn::Kiva::Engine::Math::Matrix44& projectionB() const { return projectionB_; }
    float nearPlane() const { return nearPlane_; }
    float farPlane() const { return farPlane_; }
    // Through the view-projection product; 0 (out untouched) behind the camera.
    std::int32_t projectToScreen(float out[2], const Varn::Kiva::Engine::Math::Vector& point, float, float);
    // Normalised and turned by the camera matrix (or its inverse); w 1. A zero direction
    // gives (0, 0, 0, 1).
    void worldToCameraDirection(Varn::Kiva::Engine::Math::Vector& out,
                                const Varn::Kiva::Engine::Math::Vector& d);
    void cameraToWorldDirection(Varn::Kiva::Engine::Math::Vector& out,
                                const Varn::Kiva::Engine::Math::Vector& d);
    // The horizontal move for a stick vector (x, z; y not read) seen from the camera, scaled
    // by the stick's length; a zero stick gives a zero move.
    void cameraRelativeMove(Varn::Kiva::Engine::Math::Vector& out,
                            const Varn::Kiva::Engine::Math::Vector& stick,
                            const Varn::Kiva::Engine::Math::Vector& reference);
    // Debug camera (flag 0x4): each frame while the application's debug flag 0x1000 is set,
    // the debug pad's button 0x4000 (or flag 0x40000) toggles it; on, the default camera takes
    // the current camera's pose and the pad is taken from the game.
    static constexpr std::uint32_t kFlagDriverCameraDebug = 0x8;
    static constexpr std::uint32_t kFlagDebugCameraRequest = 0x40000;
    void updateDebugCamera();
    // Flag 0x8; the driver camera's mode follows (3 on, 1 off) unless the debug camera is on.
    void setDriverCameraDebug(bool on);
    // Camera sway: the input words accumulate two sway values (-1..1) that turn the eye about
    // the target. Returns the adjusted eye (also in out).
    Varn::Kiva::Engine::Math::Vector applyCameraSway(Varn::Kiva::Engine::Math::Vector& out,
                                                     const Varn::Kiva::Engine::Math::Vector& eye,
                                                     const Varn::Kiva::Engine::Math::Vector& target,
                                                     const Varn::Kiva::Engine::Math::Vector& forward);
    // The occluder fade over the 144 actor slots, from the camera's eye: 1 when it applied
    // this frame (flag 0x800), else 0 (a fade that stops returns every actor to alpha 1).
    static constexpr std::uint32_t kFlagOccluderFade = 0x800;
    std::int32_t updateOccluderFade(SceneCamera& camera, const Varn::Kiva::Engine::Math::Vector& target);
    void setSwayInput(float x, float y) { swayInput_[0] = x, swayInput_[1] = y; }
    void setSwayOff(std::int32_t off) { swayOff_ = off; }
    std::int32_t swayOff() const { return swayOff_; }
    void requestSwayReset() { swayReset_ = 1; }
    // The camera block's vector, (0, 0, 0, 1) at construction, and its integer, 40: stored by
    // scene commands 14 and 15; nothing in the scene reads them back.
    void setCameraBlockVector(const Varn::Kiva::Engine::Math::Vector& v) { cameraBlockVector_ = v; }
    const Varn::Kiva::Engine::Math::Vector& cameraBlockVector() const { return cameraBlockVector_; }
    void setCameraBlockWord(std::int32_t value) { cameraBlockWord_ = value; }
    std::int32_t cameraBlockWord() const { return cameraBlockWord_; }
    // The debug-pad camera's speed factor (2.0 at construction): it moves by stick value x
    // this factor x 3.0 per frame.
    void setDebugCameraSpeed(float speed) { debugCameraSpeed_ = speed; }
    float debugCameraSpeed() const { return debugCameraSpeed_; }
    // Set while a development tool (the motion viewer) drives the scene from a camera of its
    // own; off at construction. Only the tool reads it back.
    void setMainCameraSwitch(std::int32_t on) { mainCameraSwitch_ = on; }
    std::int32_t mainCameraSwitch() const { return mainCameraSwitch_; }
    // The two jump-cancel switches the move control reads when it plans a jump to a point: any
    // actor's jump, and the player's. Off at construction.
    bool jumpCancelSwitch = false;
    bool playerJumpCancelSwitch = false;
    // The camera's vibration sources, made with the scene; the camera update adds their offset.
    CameraVibrationManager* cameraVibration() const { return vibration_.get(); }
    bool swayResetRequested() const { return swayReset_ != 0; }
    float swayU() const { return swayU_; }
    float swayV() const { return swayV_; }
    float smoothedSwayU() const { return swaySmoothedU_; }
    float smoothedSwayV() const { return swaySmoothedV_; }

    // The engine camera-parameter block as the evaluation computes it: view and projection.
    struct CameraParameter {
        std::uint32_t header[4] = {};
        float fieldOfView = 0.0f;
        std::uint32_t words[2] = {};
        float nearPlane = 0.0f;
        float farPlane = 0.0f;
        Varn::Kiva::Engine::Math::Matrix44 view;
        Varn::Kiva::Engine::Math::Matrix44 projection;
        void initialize();  // zero header, identity matrices
    };
    // Initialises out and copies the block under the camera lock.
    void getCameraParameter(CameraParameter& out);

    // Field-camera tuning values (angles in radians); the first three have no default.
    struct FieldCameraParams {
        float walk = 0.0f;
        float run = 0.0f;
        float ridingFieldOfView = 0.0f;
        float sandFieldOfView = 1.0471976f;
        float sandHeightOffset = 0.0f;
        float sandDistance = 4.7f;
        float sandStartAngle = -0.24434609f;
        float sandEndAngle = -0.05235988f;
        std::int32_t sandTime = 1100;
    };
    // Reads the nine rows of resident sheet 16 through the installed row source; a missing
    // row (or no source) keeps its value.
    void loadFieldCameraParams();
    const FieldCameraParams& fieldCameraParams() const { return fieldCameraParams_; }
    // Hands the engine's main view camera, when it is ready, the near and far planes, the
    // driver camera's view, the field of view, the third view value, the camera-parameter
    // block's projection and the three camera vectors.
    void applyCameraToView();

    // ---- Camera switching and evaluation (SceneCameraEval.cpp) ----
    // Once per frame: the current camera (the default camera for one that does not resolve,
    // reported once per handle) with the blend applied, published under the camera lock.
    void updateCamera();
    // The component of the debug camera while it is on, else of the current camera; the
    // default camera's stands in for a camera that does not resolve (reported once per handle).
    SceneCameraComponent* getActiveCameraComponent();
    // Makes the camera current with a blend of blendMs from wherever the view is now. Without
    // a cutscene context while a cutscene holds the camera, the switch is deferred (a repeat
    // for the same camera is ignored); a switch to the current camera changes nothing.
    void switchCamera(std::int32_t handle, std::int32_t blendMs, const void* cutscene);
    // Blended for blend > 0, else the immediate selection.
    void setCamera(std::int32_t handle, std::int32_t blendMs);
    // As setCamera; then the stack is emptied unless a cutscene holds the camera.
    void setCameraImmediate(std::int32_t handle, std::int32_t blendMs);
    void pushAndSetCamera(std::int32_t handle, std::int32_t blendMs, const void* cutscene);
    // Back to the popped camera; a release of the cutscene hold also applies a deferred switch.
    void popCamera(std::int32_t blendMs, const void* cutscene);
    // The camera's pose with the running blend applied (its own pose when none runs).
    void getBlendedCameraPose(Varn::Kiva::Engine::Math::Matrix44& out, float& fieldOfView,
                              SceneCamera& camera) const;
    std::int32_t blendElapsed() const { return blendElapsed_; }
    std::int32_t blendDuration() const { return blendDuration_; }
    const Varn::Kiva::Engine::Math::Vector& blendTranslation() const { return blendTranslation_; }
    const Varn::Kiva::Engine::Math::Quaternion& blendRotation() const { return blendRotation_; }
    float blendFieldOfView() const { return blendFieldOfView_; }
    float subFieldOfView() const { return subFieldOfView_; }

    // Once, at the resident start-up (a repeat makes nothing new): the default camera's pose,
    // lens and name "default_camera", its debug-pad control, and the auxiliary physics bodies
    // (player-size probe from "dummy_spec", two probe capsules, the thrown body, a tall probe)
    // in the installed physics world.
    void setupResident();
    // The control id of a new debug-pad camera control, or -1.
    std::int32_t createDebugPadCameraControl();
    // The auxiliary bodies (null until made): 0 player-size probe, 1 and 2 probe capsules,
    // 3 thrown body, 4 tall probe.
    static constexpr std::int32_t kResidentBodies = 5;
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* residentBody(std::int32_t index) const {
        return index >= 0 && index < kResidentBodies ? residentBodies_[index] : nullptr;
    }

    // ---- Gate recording ----
    // The player's second body, which the scene switches on while it records the gates the
    // player passes (null: none); the trigger boxes tell its crossings apart. Any thread.
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* ghostBody() const { return ghostBody_.load(); }
    // Sets the ghost body and the recording flag with it (null: recording off).
    void setGhostBody(Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body);
    bool isGateRecording() const { return ghostBody_.load() != nullptr; }
    static constexpr std::int32_t kRecordedGateCount = 16;
    // Appends the box unless present; further boxes past 16 are not recorded.
    void recordGate(const void* box);
    bool isGateRecorded(const void* box) const;
    std::int32_t recordedGateCount() const;
    void clearRecordedGates();

    // The evaluation's results, set here by the camera evaluation under the camera lock.
    void setCameraMatrices(const Varn::Kiva::Engine::Math::Matrix44& world,
                           const Varn::Kiva::Engine::Math::Matrix44& viewProjection, float fieldOfView);

    // ---- Physics world set-up (ScenePhysics.cpp) ----
    // One record of a collision pair table; a table ends with a record whose group a is -1.
    struct CollisionPair {
        std::int32_t a;
        std::int32_t b;
        std::uint8_t enabled;
    };
    // The application world's physics world, installed by the game (borrowed; null: none).
    // The game takes it out again before it finalises the world (which deletes every body
    // left); the scene deletes its own bodies only while a world is installed.
    static void setPhysicsWorld(Varn::Kiva::Engine::Kinet::RigidDynamics::World* world);
    static Varn::Kiva::Engine::Kinet::RigidDynamics::World* physicsWorld();
    // World switch bit 0 off, gravity (0, gravity, 0, 0) and the game's collision matrix for
    // the switch value. False, with one log line, without a physics world.
    bool setupPhysicsWorld(std::int32_t switchOn);
    // Clears every group's mask, then applies the records in order (later ones override).
    // Nothing for a null table or without a world.
    void applyCollisionPairs(const CollisionPair* table);
    // The game's pairs: those that always collide and those that collide with the switch on.
    static constexpr std::int32_t kAlwaysCollidingPairs = 32;
    static constexpr std::int32_t kSwitchedCollidingPairs = 14;
    static const std::int32_t kAlwaysPairs[kAlwaysCollidingPairs][2];
    static const std::int32_t kSwitchedPairs[kSwitchedCollidingPairs][2];

    // The one ground ray cast of the IK layers, made on the first call and kept until the
    // scene goes. Given a physics host, the host hands it to every new IK instance until
    // releaseIkRaycastHost (or the scene's end) takes it back.
    PhysicsRaycastInterfaceReplace* installIkRaycast(
        Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* host = nullptr);
    void releaseIkRaycastHost();

    // ---- Thrown body (SceneThrow.cpp) ----
    // Plans the arc from start to target and arms it for the next launch.
    void planThrow(const Varn::Kiva::Engine::Math::Vector& start,
                   const Varn::Kiva::Engine::Math::Vector& target);
    void launchThrow();  // nothing without an armed plan
    void stopThrow();
    // Plans towards the player's jump target, or stops any flight when there is none.
    void planPlayerJump();
    // 0 only for a player whose move control is in mode 4 without its hold flag; 1 otherwise.
    std::int32_t isPlayerOutsideJumpMode();
    // One fixed 0.1332 s step of the flight (the frame's end-of-actor work).
    void stepThrownBody();
    void skipNextThrowStep() { throwSkipStep_ = 1; }
    float throwTime() const { return throwTime_; }
    float throwDuration() const { return throwDuration_; }
    std::int32_t throwPending() const { return throwPending_; }
    std::int32_t throwInFlight() const { return throwInFlight_; }
    const Varn::Kiva::Engine::Math::Vector& throwVelocity() const { return throwVelocity_; }
    const Varn::Kiva::Engine::Math::Vector& throwTarget() const { return throwTarget_; }
    // Where the thrown body stands (kept here, and mirrored into its physics body when made).
    const Varn::Kiva::Engine::Math::Vector& thrownPosition() const { return thrownPosition_; }

    // ---- What the character proxies read and move (SceneActorCharacterProxy.cpp) ----
    // Freeze-all stops every proxy move, freeze-player the player's. The player's two follower
    // bodies (borrowed, null: none): the proxy puts the first where the player's proxy body ends
    // each move; the main part's wait hook gives both the body's user data.
    bool freezeAllMoves = false;
    bool freezePlayerMoves = false;
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* playerFollowerBodies[2] = {nullptr, nullptr};
    // A body the actors' ground queries must not meet (borrowed, null: none); it is switched
    // inactive for the length of each query.
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* probeExclusionBody = nullptr;
    // The 8-bit stamp counter: each call answers the counter and advances it (any thread).
    std::uint8_t nextStamp() { return static_cast<std::uint8_t>(stampCounter_.fetch_add(1)); }
    std::atomic<std::uint32_t> stampCounter_{0};

    // ---- Locks ----
    void lock(Lock which);
    void unlock(Lock which);

private:
    struct ElementList {
        SceneElement* first = nullptr;
        SceneElement* last = nullptr;
        std::int32_t count = 0;
    };
    struct CommandList {
        SceneCommand* head = nullptr;
        SceneCommand* tail = nullptr;
        std::int32_t count = 0;
    };
    struct CallbackLink {
        std::int32_t callback;
        std::int32_t value;
        std::int32_t unused;
        std::int32_t listIndex;
        std::int32_t extra;
        CallbackLink* next;
    };
    struct GroupList {
        SceneControlGroupEntry* head = nullptr;
        SceneControlGroupEntry* tail = nullptr;
        std::int32_t count = 0;
    };
    struct TypeTable {
        std::unique_ptr<Gf::GfIdNodeList> ids;
        std::unique_ptr<SceneObject*[]> objects;
        std::unique_ptr<std::int32_t[]> handles;
    };
    struct ElementTypeTable {
        std::unique_ptr<Gf::GfIdNodeList> ids;
        std::unique_ptr<SceneElement*[]> elements;
        ElementList list;
    };

    static std::int32_t makeHandle(Gf::GfIdNodeList::Node* node);
    SceneObject* buildObject(std::int32_t type);
    void destroyObject(SceneObject* object);
    void unlinkFromTree(SceneObject* object);
    void appendChild(SceneObject* parent, SceneObject* child);
    void prependChild(SceneObject* parent, SceneObject* child);
    void raiseWorldEvent(std::int32_t event, std::int32_t handle);
    void reportBudget(std::int32_t type, std::int32_t count, bool exhausted);
    void teardown();
    // Control entries.
    SceneControlGroupEntry* findEntry(SceneObjectControlBase* record, std::int32_t group) const;
    void unlinkGroupEntry(SceneControlGroupEntry* entry);
    void unlinkFromContainer(SceneControlGroupEntry* entry);
    void linkIntoContainer(SceneControlGroupEntry* parent, SceneControlGroupEntry* entry);
    void removeRecordEntry(SceneObjectControlBase* record, SceneControlGroupEntry* entry);
    void freeEntry(SceneControlGroupEntry* entry);
    void runControlChain(SceneControlGroupEntry* entry, std::int32_t stage);
    void runOneControl(SceneControlGroupEntry* entry, std::int32_t stage);
    void runLateGroup();
    // The frame's two millisecond values from a step.
    void computeFrameTimes(std::int32_t ticks);
    void pausedFrameStart();
    void blobShadowPass();
    SceneCallbackRequest takeRequest(std::int32_t index);
    void initCameraState();
    SceneCamera* resolveEvaluatedCamera();
    SceneCamera* findCamera(std::int32_t handle) const;
    void absorbTargetMotion(const SceneCamera& camera);
    void releaseResidentBodies();
    void feedCameraServices(SceneCamera& camera, const Varn::Kiva::Engine::Math::Matrix44& pose, float fov);

    mutable std::atomic<std::uint32_t> flags_{0};
    SceneObject* root_ = nullptr;
    std::int32_t worldHandle_ = -1;
    std::int32_t defaultCameraHandle_ = -1;
    std::int32_t currentCameraHandle_ = -1;
    FixedName currentCameraName_{};
    float debugCameraSpeed_ = 2.0f;
    std::int32_t mainCameraSwitch_ = 0;
    std::int32_t frameMsScaled_ = 0;
    std::int32_t frameMs_ = 0;
    std::int64_t totalMs_ = 0;
    std::int64_t totalMsScaled_ = 0;
    std::uint32_t frameStartTime_ = 0;
    std::int32_t debugDelayFrames_ = 0;
    std::int32_t timeScalePermille_ = 1000;
    std::unique_ptr<SceneTaskIdServer> taskIdServer_;
    std::int32_t bgFocusHandle_ = -1;
    std::int32_t bgFocusWord_ = 0;

    Gf::GfIdNodeList objectIds_{kObjectSlots};
    SceneObject* objects_[kObjectSlots] = {};
    SceneObjectList typeLists_[kSceneObjectTypeCount];
    TypeTable typeTables_[kSceneObjectTypeCount];

    Gf::GfIdNodeList elementIds_{kElementSlots};
    SceneElement* elements_[kElementSlots] = {};
    ElementTypeTable elementTypes_[5];

    Gf::GfIdNodeList controlIds_{kControlSlots};
    SceneObjectControlBase* controls_[kControlSlots] = {};
    Gf::GfIdNodeList callbackIds_{kCallbackSlots};
    SceneCallback* callbacks_[kCallbackSlots] = {};
    CallbackLink* links_[kLinkLists] = {};
    std::int32_t linkCounts_[kLinkLists] = {};
    GroupList groups_[kControlGroups];
    // Where each running group walk goes next; an unlink moves a cursor past its entry.
    static constexpr std::int32_t kMaxRunDepth = 32;
    SceneControlGroupEntry** runCursors_[kMaxRunDepth] = {};
    std::int32_t runDepth_ = 0;
    std::uint32_t slowestControlMs_ = 0;
    std::int32_t slowestControlId_ = -1;

    CommandList commandLists_[kCommandLists + 1];
    std::int32_t savedCounts_[kCommandLists] = {};
    std::int32_t runCounts_[kCommandLists] = {};
    std::int32_t overlayCounts_[kCommandLists] = {};  // each list's count as its last run began

    ThreadUtil::MutexEx locks_[kLockCount];
    std::atomic<std::uint64_t> lockOwners_[kLockCount];
    std::int32_t apiEnabled_ = 0;

    SceneCallbackRequest requests_[kRequestRingSize];
    std::int32_t requestRead_ = 0;
    std::int32_t requestWrite_ = 0;
    std::int32_t requestCount_ = 0;

    float gravity_ = -9.8f;
    std::int32_t savedState_ = 0;
    SceneEndRecord sceneEnd_{};
    bool touchPending_ = false;
    std::int32_t touchTarget_ = -1;
    float savedPosition_[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t touched_[kTouchedObjects] = {-1, -1, -1};
    float touchedTimers_[kTouchedObjects] = {0.0f, 0.0f, 0.0f};
    PlayerTouchRequest touchRequest_;
    std::uint32_t frameCounter_ = 0;
    std::uint32_t switchWords_[11] = {};
    SceneDebugDrawRequest debugDraws_[kDebugDrawRequests];

    // Camera block. The camera lock guards the matrices and the field of view.
    Varn::Kiva::Engine::Math::Quaternion blendRotation_;
    Varn::Kiva::Engine::Math::Matrix44 blendReference_;
    float blendLastFieldOfView_ = 0.0f;
    Varn::Kiva::Engine::Math::Vector blendTranslation_{0.0f, 0.0f, 0.0f, 1.0f};
    float blendFieldOfView_ = 0.0f;
    std::int32_t blendElapsed_ = 0;
    std::int32_t blendDuration_ = 0;
    Varn::Kiva::Engine::Math::Matrix44 viewProjection_;
    Varn::Kiva::Engine::Math::Matrix44 viewProjectionInverse_;
    Varn::Kiva::Engine::Math::Matrix44 cameraMatrix_;
    Varn::Kiva::Engine::Math::Matrix44 projectionA_;
    Varn::Kiva::Engine::Math::Matrix44 projectionB_;
    float nearPlane_ = 0.0f;
    float farPlane_ = 30000.0f;
    float fieldOfView_ = 1.0471976f;
    float subFieldOfView_ = 1.0471976f;
    std::int32_t cameraStack_[kCameraStackSize] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t cameraStackDepth_ = 0;
    std::int32_t cutsceneCameraHandle_ = -1;
    std::int32_t deferredCameraHandle_ = -1;
    std::int32_t deferredCameraBlend_ = 0;
    std::uint32_t deferredCameraFlags_ = 0;
    std::int32_t reportedCameraHandle_ = -1;
    CameraParameter cameraParameter_;
    FieldCameraParams fieldCameraParams_;
    float viewThird_ = 0.0f;
    Varn::Kiva::Engine::Math::Vector cameraVectors_[3] = {};
    Varn::Kiva::Engine::Math::Vector cameraBlockVector_{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t cameraBlockWord_ = 40;
    bool focusSent_ = false;
    bool debugBlinkStarted_ = false;
    std::uint32_t debugBlinkOrigin_ = 0;
    std::int32_t swayOff_ = 0;
    std::int32_t swayReset_ = 0;
    float swayInput_[3] = {};
    float swayU_ = 0.0f;
    float swayV_ = 0.0f;
    float swaySmoothedU_ = 0.0f;
    float swaySmoothedV_ = 0.0f;

    // Thrown body.
    float throwTime_ = 0.0f;
    float throwDuration_ = 0.0f;
    std::int32_t throwPending_ = 0;
    std::int32_t throwInFlight_ = 0;
    Varn::Kiva::Engine::Math::Vector throwVelocity_{};
    Varn::Kiva::Engine::Math::Vector throwTarget_{};
    Varn::Kiva::Engine::Math::Vector thrownPosition_{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t throwSkipStep_ = 0;
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* thrownBody_ = nullptr;
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* residentBodies_[kResidentBodies] = {};
    std::atomic<Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody*> ghostBody_{nullptr};
    mutable std::mutex gateLock_;  // the gate list: contacts arrive on the physics fetch thread
    const void* recordedGates_[kRecordedGateCount] = {};
    std::int32_t recordedGateCount_ = 0;
    std::unique_ptr<PhysicsRaycastInterfaceReplace> ikRaycast_;
    Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* ikHost_ = nullptr;
    std::unique_ptr<CameraVibrationManager> vibration_;
    bool running_ = false;
    DebugCallback debugCallback_ = nullptr;
};

// A one-word cursor over one per-type list, in creation order.
class SceneObjectTypeIterator {
public:
    void begin(const Scene& scene, std::int32_t type) { current_ = scene.getTypeList(type).first; }
    // The current object, then advances; null at the end.
    SceneObject* next() {
        SceneObject* object = current_;
        if (object) current_ = object->listNext();
        return object;
    }

private:
    SceneObject* current_ = nullptr;
};

using SceneFactory = Scene* (*)();
// Installed by the scene's owner (null: no scene is made).
void setSceneFactory(SceneFactory factory);
SceneFactory sceneFactory();
// The game's factory: a plain Scene.
Scene* makeGameScene();
// The save data's registration of the "scene" section: a scene adds itself when it is made
// and removes itself before it is destroyed (none installed: the scene is not saved).
using SceneSaveRegistrar = void (*)(Gf::SaveDataSerializer* section);
void setSceneSaveRegistrars(SceneSaveRegistrar add, SceneSaveRegistrar remove);

// The handle of the player's object, which stands for handle -2; installed by the field's
// owner, since the field sits above the scene (null, or a source answering -1: no player).
using PlayerHandleSource = std::int32_t (*)();
// The current layout's collision ray cast (from, to): true with the hit and its normal.
// Installed by the layout's owner (null: nothing is hit, reported once).
using LayoutRaySource = bool (*)(const Varn::Kiva::Engine::Math::Vector& from,
                                 const Varn::Kiva::Engine::Math::Vector& to, Varn::Kiva::Engine::Math::Vector* hit,
                                 Varn::Kiva::Engine::Math::Vector* normal);
void setLayoutRaySource(LayoutRaySource source);
// The current layout's instance of that name when it exists and is ready: its world matrix.
// Installed by the layout's owner (null: no instance is found, reported once).
using LayoutInstanceSource = bool (*)(const FixedName& name, Varn::Kiva::Engine::Math::Matrix44* world);
void setLayoutInstanceSource(LayoutInstanceSource source);
// The field interface's interaction target (the field sits above the scene; null: nothing).
using InteractionTargetSink = void (*)(std::int32_t target);
void setInteractionTargetSink(InteractionTargetSink sink);
// The field shutter manager's push of the player with the field's scale (global float 127):
// true with the push. Installed by the field's owner (null: no push).
using ShutterPushSource = bool (*)(std::int32_t player, Varn::Kiva::Engine::Math::Vector* push, float* scale);
void setShutterPushSource(ShutterPushSource source);
void setPlayerHandleSource(PlayerHandleSource source);
// The object-event sink: told (event, object handle, value) of object events, event 2 after
// an actor's model was built. Installed by whoever follows the scene's objects (null: nobody
// is told).
using ObjectEventSink = void (*)(std::int32_t event, std::int32_t handle, std::int32_t value);
void setObjectEventSink(ObjectEventSink sink);
void notifyObjectEvent(std::int32_t event, std::int32_t handle, std::int32_t value);
// The largest far plane a camera may take (the background manager's far limit), asked on
// every near-far set; null: none is known, the far plane is stored as given.
using CameraFarLimitSource = float (*)();
void setCameraFarLimitSource(CameraFarLimitSource source);

// A field of a character spec of the database's spec sheet, as a signed integer; false when
// the spec or the field is missing. Installed by the database's owner, which sits above the
// scene (null: no spec is found).
using CharaSpecFieldSource = bool (*)(const FixedName& spec, std::int32_t field, std::int32_t* value);
void setCharaSpecFieldSource(CharaSpecFieldSource source);

// The field character table's entry of an id: its 4-bit character type (0 for an unused id)
// and its special flag. Installed by the field, which sits above the scene (null: type 0).
using FieldCharaTypeSource = std::int32_t (*)(std::int32_t id, bool* special);
void setFieldCharaTypeSource(FieldCharaTypeSource source);
FieldCharaTypeSource fieldCharaTypeSource();

// A row of a resident data sheet by name: its first float and its second word; false when the
// sheet or the row is missing. Installed by the database's owner (null: no row is found).
using ResidentRowSource = bool (*)(std::int32_t sheet, const FixedName& row, float* firstFloat,
                                   std::int32_t* secondWord);
void setResidentRowSource(ResidentRowSource source);

// An action clip's value: the signed 14-bit field in bits 14-27 of a data word, in sixteenths.
float actionClipValue(std::uint32_t word);
// The rotation angle 2 acos(|w|) of a unit quaternion (x, y, z, w).
float quaternionAngle(const Varn::Kiva::Engine::Math::Vector& q);
// out = box {min, max} widened by |margin| on every side.
void widenBox(Varn::Kiva::Engine::Math::Vector out[2], const Varn::Kiva::Engine::Math::Vector box[2],
              const Varn::Kiva::Engine::Math::Vector& margin);

namespace testing {
// Called for every command the executor takes, before its handler (null: none); a test
// may set the record's retry flag there. The command handlers of the families come later.
using CommandObserver = void (*)(Scene& scene, SceneCommand& record);
void setCommandObserver(CommandObserver observer);
// The sleep the scene's 1 ms waits use (null: the real sleep).
using SleepHook = void (*)(std::uint32_t ms);
void setSleepHook(SleepHook hook);
}  // namespace testing

}  // namespace vireo::scene
