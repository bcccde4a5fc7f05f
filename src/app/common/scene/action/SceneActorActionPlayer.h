// One part of a scene actor: the player that owns one engine actor's schedules and plays the
// game's actions (action and motion schedules of the character spec) on them. Twelve slots
// per player, never allocated while playing; the main action is the current slot, layer,
// sub-layer and additive actions play beside it. Start, loop and end of the main action reach
// the callback listener. Times: clip ticks (300,000 a second), frames at 30 a second, update
// steps in milliseconds. The thread that updates the scene; the player takes no lock.
// Without an engine actor every playback operation does nothing and answers false or 0.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <app/common/scene/action/ActorPhysicsState.h>
#include <app/common/scene/action/SceneActorModelControls.h>
#include <app/common/scene/action/SceneActorOverlapResult.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <util/lib_gf/IntrusiveQueue.h>

#include <cstdint>
#include <memory>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
}
namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {
class CharacterController;
}
namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class World;
class RigidBody;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace vireo::animation {
class EnhanceAnimationController;
}

namespace vireo::scene {

class SceneActorEnhanceHost;

class SceneActorActionPlayer;

// One playing action.
struct ActionSlot {
    using IScheduleController = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleController;
    using IScheduleObject = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;

    static constexpr std::uint32_t kAdditive = 1u << 0;
    static constexpr std::uint32_t kSubLayer = 1u << 1;
    static constexpr std::uint32_t kEnded = 1u << 2;
    static constexpr std::uint32_t kLayer0 = 1u << 3;
    static constexpr std::uint32_t kLayer1 = 1u << 4;
    static constexpr std::uint32_t kLayer2 = 1u << 5;
    static constexpr std::uint32_t kSubLayer24 = 1u << 6;
    static constexpr std::uint32_t kHitRamp = 1u << 7;
    static constexpr std::uint32_t kLayers = kLayer0 | kLayer1 | kLayer2;

    ActionSlot* next = nullptr;
    IScheduleController* scheduleController = nullptr;
    IScheduleObject* clip = nullptr;
    float speedMultiplier = 1.0f;
    FixedName actionId{};
    IScheduleObject* children[2] = {nullptr, nullptr};
    std::uint8_t ringIndex = 0;
    std::uint8_t priority = 128;
    std::uint16_t channelKey = 0;
    std::uint32_t flags = 0;
    void* completion = nullptr;
    std::int16_t motionId = -1;
    std::int16_t blendFrames = -1;
    std::uint32_t rampClock = 0;  // 24 bits
    std::uint8_t actionParameter = 0;
    float baseSpeed = 1.0f;
    float extraSpeedFactor = 1.0f;

    // Everything but the link back to its reset state.
    void reset();
};

// Twelve slots over a free and an active queue; the active queue is newest first.
class ActionSlotPool {
public:
    static constexpr std::int32_t kSlots = 12;
    ActionSlotPool();
    ActionSlotPool(const ActionSlotPool&) = delete;
    ActionSlotPool& operator=(const ActionSlotPool&) = delete;

    // Null when every slot is active.
    ActionSlot* take();
    void release(ActionSlot* slot);
    void moveToFront(ActionSlot* slot);

    const Gf::IntrusiveQueue<ActionSlot>& active() const { return active_; }
    const Gf::IntrusiveQueue<ActionSlot>& free() const { return free_; }

private:
    ActionSlot slots_[kSlots];
    Gf::IntrusiveQueue<ActionSlot> free_;
    Gf::IntrusiveQueue<ActionSlot> active_;
};

// The neighbours the player reaches, installed once at start-up. A null hook is an absent
// neighbour: no schedule is found, nobody is told, clip objects are destroyed at once.
struct ActionPlayerServices {
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using IScheduleController = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleController;
    using IScheduleObject = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;
    // The spec's schedule of kind 2 (action, "acb") or 1 (motion, "mcb") named id, quietly.
    ResourceNode* (*findSchedule)(std::int32_t kind, const FixedName& id, const FixedName& charaSpec,
                                  const FixedName& specId, const FixedName& wspecId) = nullptr;
    // The scene hears that a schedule ended (layout instance handle).
    void (*scheduleEnded)(std::int32_t layoutHandle, IScheduleController* controller, IScheduleObject* clip) = nullptr;
    // The scene destroys a released clip object later.
    void (*destroyLater)(IScheduleController* controller, IScheduleObject* clip) = nullptr;
    // A script or scene wait record is released.
    void (*releaseCompletion)(void* record) = nullptr;
    // The actor with this character spec has faded out.
    void (*fadedOut)(const FixedName& charaSpec) = nullptr;
    bool (*inBattle)() = nullptr;
    bool (*hitRampOption)() = nullptr;
    // The world clock's hour (0-23); -1 without a clock.
    std::int32_t (*worldHour)() = nullptr;
    // The root transform (translation, rotation and scale of the root curves) of the spec's
    // motion named motion at a frame; false when the motion or its curves are absent.
    bool (*sampleMotionRoot)(const FixedName& motion, const FixedName& charaSpec, const FixedName& specId,
                             const FixedName& wspecId, float frame, ::Varn::Kiva::Engine::Math::Matrix44& out) = nullptr;
    // The loaded model resource root of a model name; null when not loaded.
    ResourceNode* (*findModelResource)(const FixedName& model) = nullptr;
    // Whether the loader holds the resources of a character spec (after the database's spec
    // replacement), searched under the loader's lock.
    bool (*isSpecLoaded)(const FixedName& spec) = nullptr;
    // The scene deletes an engine actor (and its model) at a safe point of its frame. Without
    // it the main thread's queue does.
    void (*destroyEngineActorLater)(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor) = nullptr;
    // Whether the caller is the application's main thread; without it every thread not
    // started as a game thread counts as the main thread.
    bool (*isMainThread)() = nullptr;
};
void setActionPlayerServices(const ActionPlayerServices& services);
const ActionPlayerServices& actionPlayerServices();
// The wait record of a scene command that plays a motion is the command's task id, carried
// as the record's value (0: no record), so the record itself owns no memory.
inline void* taskCompletionRecord(std::uint32_t taskId) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(taskId));
}
inline std::uint32_t completionRecordTaskId(const void* record) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record));
}
// Releases such a record through the current scene's task ids (the game installs it as the
// services' releaseCompletion); nothing without a scene.
void releaseSceneTaskCompletion(void* record);
// Deletes an engine actor and its model now on the main thread; from another thread through
// the services' deferred deletion, else the main thread's queue.
void deleteEngineActor(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor);

// The two leading characters of a channel name, the first in the high byte.
std::uint16_t actionChannelKey(const char* channel);

// An element of an engine actor: kind 0 an attach-point number (value), kind 3 an element
// index (value), kinds 1 and 2 a name; any other kind refers to nothing.
struct ElementReference {
    std::int32_t kind = 0;
    std::int32_t value = 0;
    const char* name = nullptr;
};

class SceneActorCharacterProxy;
class FootSeEventListener;

// The record whose address is the user data of a player's engine actor, character proxy and
// rigid bodies: collision code reads the names, the effect layer the layout handle and part
// index, the engine actor's callbacks find the player through the last field. Lives as long
// as its player.
struct ActorUserData {
    FixedName charaSpec{};
    FixedName skeletonResource{};
    std::int32_t layoutHandle = -1;
    std::int32_t databaseCharaId = -1;  // the id word of the actor's database handle
    std::int32_t ownerValueA = -1;
    std::int32_t ownerValueB = -1;
    std::int32_t partIndex = 0;
    SceneActorActionPlayer* player = nullptr;
};

// The player's listener on its model's update (SceneActorModelUpdateListener.h).
class SceneActorActionPlayerModelObjectUpdateListener;

class SceneActorActionPlayer {
public:
    static constexpr std::int32_t kAttachPoints = 207;
    // Joint remap entries besides a source joint index.
    static constexpr std::uint16_t kRemapLeave = 0x4000;
    static constexpr std::uint16_t kRemapReset = 0x8000;
    // Null for entry 0 and for an index outside 0-206.
    static const char* getAttachPointName(std::int32_t index);
    static const char* getAttachPointBone(std::int32_t index);
    // The first entry with the name; 0 when none.
    static std::int32_t findAttachPoint(const char* name);
    // The element index on the engine actor, -1 when none (and without an engine actor).
    // Strict: element ids and joint names only.
    std::int32_t findElement(const ElementReference& element, bool strict) const;

    using Actor = ::Varn::Kiva::Engine::Fw::SceneObject::Actor;
    using IScheduleObject = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleObject;
    using IScheduleController = ::Varn::Kiva::Engine::Common::ISceneObject::IScheduleController;

    static constexpr std::int32_t kFadeChannels = 4;
    static constexpr std::int32_t kHistoryEntries = 8;
    static constexpr std::uint32_t kLiveMarker = 0x1234567;
    static constexpr std::uint32_t kDeadMarker = 0x89ABCDEF;
    // A full fade from 0 to 1 at the fade rate (0.125 x 29.97 a second).
    static constexpr float kFadeRate = 3.74625f;
    static constexpr float kFadeSpan = 0.2669336f;
    static constexpr std::uint32_t kRampHold = 66;
    static constexpr std::uint32_t kRampEnd = 332;
    static constexpr std::int32_t kMaxAdditive = 3;

    struct FadeChannel {
        float current = 1.0f;
        float target = 1.0f;
        float secondDelay = 0.0f;
        float rate = 0.0f;
        float firstDelay = 0.0f;
    };
    struct HistoryEntry {
        FixedName actionId{};
        std::uint32_t code = 0;
    };

    SceneActorActionPlayer(SceneActorActionController* owner, std::int32_t partIndex);
    ~SceneActorActionPlayer();
    // Players alive now, for the leak checks.
    static std::int32_t liveCount();
    SceneActorActionPlayer(const SceneActorActionPlayer&) = delete;
    SceneActorActionPlayer& operator=(const SceneActorActionPlayer&) = delete;

    // Binds the engine actor (borrowed: unbind it before it goes; null unbinds): its schedule
    // controller plays the actions and tells this player of starts, loops and ends (motion
    // schedules announce their start, action schedules do not). Every slot is released first.
    void bindEngineActor(Actor* actor);
    Actor* getEngineActor() const { return engineActor_; }

    // A second non-null listener while one is set is refused (false).
    bool setCallbackListener(ISceneActorActionPlayerCallbackListener* listener);

    bool requestAction(const FixedName& id, const ActionRequest& request, void* completion);
    bool requestActionAtCutIn(const FixedName& id, std::int32_t cutIn, const ActionRequest& request, void* completion);
    bool playAction_(const FixedName& id, std::int32_t cutIn, const ActionRequest& request, void* completion,
                     ActionSlot** outSlot);
    void stopCurrentAction();
    // Mode bit 0: release in mode 0; bit 1: in mode 1; otherwise the slots stay and the
    // result is the mode.
    std::int32_t stopAction(const FixedName& id, std::int32_t mode, bool modelSpecific);
    void stopLayerAction(std::int32_t layer);
    void stopAllActions(std::int32_t releaseMode);
    void releaseAdditiveActions();
    // Every slot neither layer nor sub-layer is stopped and released.
    void stopPlainActions();
    // Every slot with the id (empty channel key) runs to its end now: loop off, speed 1.0,
    // advanced in steps of 4 frames until stopped or at its end.
    void finishAction(const FixedName& id);
    bool hasPlainAction() const;
    void setCurrentTime(float seconds);
    bool isActionPlaying(const FixedName& id) const;
    // Whether an action or motion schedule of the id can be played (false without one).
    bool hasAction(const FixedName& id) const { return findSchedule(2, id) || findSchedule(1, id); }
    bool hasActions() const { return pool_.active().count() > 0; }
    float getCurrentFrame() const;
    float getCurrentEndFrame() const;
    float getFrameOfAction(const FixedName& id) const;
    void setCurrentFrame(float frame);

    void setActorSpeed(float speed);
    void setActionSpeedFactor(const FixedName& id, float factor);
    // The speed a slot plays at now, advancing its hit ramp by ms.
    float applySlotSpeed(ActionSlot* slot, std::uint32_t ms);

    // Channel outside 0-3: ignored, with one report.
    void setFade(float target, float duration, float delay, std::int32_t channel);
    // 0.0 for a channel outside 0-3, with one report.
    float getFadeWeight(std::int32_t channel) const;
    float fadeProduct() const;
    // Advances every fade channel by ms and hands the model its alpha, as a frame does (for a
    // caller that steps fades itself while the frame does not run them).
    void stepFades(std::uint32_t ms) { advanceFades(ms); }
    // What the model is handed: 1.0 above 0.95, 0 below 0.05.
    static float modelAlpha(float product);

    void update(std::uint32_t actorMs, std::uint32_t sceneMs);

    // Nested action schedules deeper than this are not sampled (a schedule may name itself).
    static constexpr std::int32_t kMaxRootNesting = 8;
    // The root transform of an action or motion schedule at a frame: a motion schedule's own
    // motion; in an action schedule the first motion clip covering the frame (sampled at the
    // frame less its start), else the first nested action clip covering it that samples.
    // False when nothing could be sampled (out is then left as it was).
    bool sampleRootTransform(::Varn::Kiva::Engine::Math::Matrix44& out, IScheduleObject* clip, float frame);

    // ---- Prop clips of an action (the scene side's VireoActionPropClip records) ----
    // What an action start learns of them: flags bit 0 a prop-transition clip (category 31
    // or 32 matching the prop state, asked for with request bit 20), bit 2 a hit command
    // (category 36, the last one's frame), bit 3 a category-37 clip. Frames of 30 a second.
    struct PropSummary {
        std::uint32_t flags = 0;
        float transitionFrame = 0.0f;
        std::int32_t one = 1;
        float hitCommandFrame = 0.0f;
        float frame37 = 0.0f;
    };
    // The prop-transition events (categories 31 and 32) around a frame: the last one at or
    // before it (its frame and state: 1 for 31, 0 for 32) and the next one after it (the
    // schedule's last frame without one). True when an event lies at or before the frame.
    bool findPropEvents_(float& last, float& next, std::int32_t& state, float frame, IScheduleObject* clip) const;
    // The summary of an action's prop clips; the next-hit index goes back to 0, and in battle
    // the first four hit commands give the hit targets' reference root distances.
    void summariseProps_(PropSummary& out, const ActionRequest& request, IScheduleObject* clip, const FixedName& id,
                         bool inBattle);
    const PropSummary& propSummary() const { return propSummary_; }
    // The short cut-in clips of an action (nested schedules included): the first clip whose id
    // is `wanted` gives its id and start frame; failing that the first whose id is `fallback`
    // (-1: none). False, id -1 and frame 0, when neither is there.
    bool findShortCutIn_(std::int32_t& id, float& frame, std::int32_t wanted, std::int32_t fallback,
                         IScheduleObject* clip) const;
    // Where a battle action starts for the cut-in id of its request: the wanted and fallback
    // ids with the request's cut-in offset first, then without it. False when none matched.
    bool cutInStart_(float& frame, std::int32_t cutIn, const ActionRequest& request, IScheduleObject* clip) const;
    // The start frame that keeps a continued prop transition at the same relative place: d
    // between the previous action's events f and e, the new action's f2 and e2 (truncated).
    static std::int32_t continuedTransitionFrame(float d, float f, float e, float f2, float e2);

    // Root motion on the model's motion controller: mode 0 (on with the option), 1 (on
    // without) or 2 (off); rotation scale (1, 1, 1, 1) or (0, 0, 0, 1). Without an engine actor
    // nothing; without a motion controller only behaviour bit 7.
    void setRootMotion(bool on, bool option, bool rotation, bool keepOption);
    // A timed move of the current action (started with request bit 29): the first a + b
    // seconds climb to half its frames, then it follows the actor's height to its end. c is
    // kept but not used.
    void setTimedMove(float a, float b, float c);
    bool timedMoveActive() const { return timedMove_.active; }
    // The frame a timed move places the action at (d = (a + b) x 30 frames, h half the
    // action's frames, y and start the current and start height); records the rise while
    // climbing. A d of 0 or less is past its climb from the first frame.
    static float timedMoveFrame(float elapsed, float d, float h, float y, float start, float& rise);

    // The variation action id: the model name's first four characters, "UV" and n as four
    // digits ("c012UV0007"); a model name shorter than four characters is the whole id.
    static FixedName charaVariationId(const FixedName& modelResourceName, std::uint32_t n);
    // Picks variation (random % count) of an `r_charavari` row (null: none; a debug override
    // of 0 or more replaces the choice), narrows the shown mesh groups to its mask and
    // requests its up to four "UV" actions as looping sub-layers. The variation chosen, or -1.
    std::int32_t applyCharaVariation(const FixedName& modelResourceName, const std::uint8_t* variRow,
                                     std::uint32_t random);
    static void setCharaVariationOverride(std::int32_t index);
    std::int32_t meshGroupMaskB() const { return meshGroupMaskB_; }
    void setMeshGroupMaskB(std::int32_t mask) { meshGroupMaskB_ = mask; }
    // Mask A: the extra mesh groups requested; nothing is shown or hidden by it here.
    std::int32_t meshGroupMaskA() const { return meshGroupMaskA_; }
    void setMeshGroupMaskA(std::int32_t mask) { meshGroupMaskA_ = mask; }
    void setMeshGroupBits(std::uint32_t bits) { meshGroupMaskA_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(meshGroupMaskA_) | bits); }
    void clearMeshGroupBits(std::uint32_t bits) { meshGroupMaskA_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(meshGroupMaskA_) & ~bits); }
    // Mask B goes to the model's drawable; without one behaviour bit 25 keeps the apply
    // pending and every update tries again.
    void applyMeshGroups();
    // Mask B (re-read from the drawable when there is one) gains or loses the bits; applied.
    void showMeshGroups(std::uint32_t bits);
    void hideMeshGroups(std::uint32_t bits);
    // One prop clip of a playing action, by category; "active" categories act only with the
    // active flag. A bit operand outside 0-31 changes nothing (reported). 0.
    std::int32_t onPropClip(std::int32_t category, const ActionPropOperands& clip, bool active);

    // The set of bind-effect names (0-2; above 2 counts as 2).
    void setBindEffectSet(std::int32_t set);
    std::int32_t bindEffectSet() const { return loopWord_ >> 14; }
    // The bind effects of a state (-1: the owner's; no owner state is read yet, so 0); flag 1
    // plays on the second layer. Whether the last request played.
    bool playBindEffects(std::int32_t state, std::int32_t flag);
    // Entries 6 and 7 only.
    void stopBindEffect(std::int32_t entry);
    void stopBindEffects();

    // ---- Hit targets ----
    static constexpr std::int32_t kHitTargets = 4;
    struct HitTarget {
        float hitFrame = 0.0f;
        float targetDistance = 0.0f;     // the clip's forward (z) translation
        float rootDistance = 0.0f;       // the motion's root forward distance at the hit frame
        float referenceDistance = 0.0f;  // the root forward distance at the matching hit command
    };
    // Behaviour bit 26 tells that a point is set; setting one also allows a new alignment.
    void setTargetPoint(const Varn::Kiva::Engine::Math::Vector& point);
    void clearTargetPoint();
    const Varn::Kiva::Engine::Math::Vector& targetPoint() const { return targetPoint_; }
    // The table of the current action (at most four entries) and the next hit to align to.
    void setHitTargets(const HitTarget* entries, std::int32_t count);
    std::int32_t hitTargetCount() const { return hitTargetCount_; }
    // Entry 0-3 of the table.
    const HitTarget& hitTarget(std::int32_t index) const { return hitTargets_[index & 3]; }
    std::int32_t nextHitIndex() const { return nextHit_; }
    // The per-hit root-motion correction at the current time (ticks): the root's forward
    // translation is scaled so the motion ends at the target point. The next-hit index
    // advances (at most to 4) and the motion controller gets the root record.
    void alignToHitTarget(std::int32_t ticks);
    // The forward scale a needed and a scaled motion distance give: current when the motion
    // is 0.1 or less; never negative; above 2 only while the needed distance is at most 5.
    static float fitHitRatio(float needed, float scaledMotion, float current);
    const Varn::Kiva::Engine::Math::Vector& rootRecord() const { return rootRecord_; }

    // Kind 0 all off, 1 on with option and rotation, 2 on; taken by the next main action that
    // brings no root-motion settings of its own.
    void requestRootMotion(std::int32_t kind);

    // From the debug heap ("Vireo.Debug"), once; false when it cannot be had.
    bool enableHistory();
    bool hasHistory() const { return history_ != nullptr; }
    // Oldest first; the rest cleared; 0 without a history.
    std::int32_t readHistory(HistoryEntry (&out)[kHistoryEntries]) const;

    void setCharaSpec(const FixedName& spec) { charaSpec_ = spec; baseCharaSpec_ = spec; userData_.charaSpec = spec; }
    void changeCharaSpec(const FixedName& spec);
    void setModelName(const FixedName& name) { modelName_ = name; }
    const FixedName& modelName() const { return modelName_; }
    void setLayoutInstance(std::int32_t handle) { layoutHandle_ = handle; userData_.layoutHandle = handle; }
    void setWspecId(const FixedName& id) { wspecId_ = id; }
    const FixedName& charaSpec() const { return charaSpec_; }
    const FixedName& baseCharaSpec() const { return baseCharaSpec_; }

    // ---- What the action controller reaches of its parts ----
    // The part's physics side: flag words the actor and the distance levels switch, its kind.
    ActorPhysicsState physicsState;
    // The motion flags a cutscene sets on the main part (bit 6: its root translation is
    // corrected) and the correction value that goes with them.
    std::uint32_t motionFlags = 0;
    std::int32_t rootCorrection = 0;
    // -1, or the scene handle of the actor that adopted this part as its main part.
    std::int32_t adopterHandle() const { return adopterHandle_; }
    void setAdopterHandle(std::int32_t handle) { adopterHandle_ = handle; }
    // Whether the id names an action or a motion schedule of this spec ("%s_%s" of the model
    // name and the id when model-specific).
    bool isActionAvailable(const FixedName& id, bool modelSpecific) const;
    void setActorScale(const Varn::Kiva::Engine::Math::Vector& v) { actorScale_ = v; }
    const Varn::Kiva::Engine::Math::Vector& actorScale() const { return actorScale_; }
    // Also rescales the overlap bodies.
    void setModelScale(float s);
    float modelScale() const { return modelScale_; }
    // The model scale the spec's row gives: (u9Scale + a random whole number below u9ScaleRnd)
    // x 0.01 when either is nonzero and flags bit 20 is clear, else 1.0; without the row the
    // scale stays. The scale after the call.
    float applySpecScale(const FixedName& spec, std::uint32_t flags = 0);

    // ---- Creation from a character spec (SceneActorActionPlayerCreate.cpp) ----
    // The main part's engine actor from the spec's row: false (reported) without the row or
    // when no engine actor could be made. resourceRoot names the engine actor.
    bool setUpCharacterActor(const FixedName& spec, const char* resourceRoot);
    // A weapon part's engine actor: never a proxy or body capsules.
    bool setUpWeaponActor(const FixedName& spec, const char* resourceRoot);
    // The common creation; false when the model resource, the spec row or the loaded spec is
    // missing (three reports) or the world makes no engine actor. The engine actor made here
    // belongs to the player until releaseActor.
    bool createEngineActor_(const FixedName& spec, const FixedName& model, const char* resourceRoot,
                            bool createProxy, bool createBodies, bool physics, bool familyFlag);
    // The proxy (shape type not 9) and, with createBodies, the two body capsules of the main
    // part on its bound engine actor, sized by the spec row and the model scale. False when
    // no proxy was made.
    bool createProxyAndBodies_(const std::uint8_t* specRow,
                               ::Varn::Kiva::Engine::Kinet::RigidDynamics::World* world, bool createProxy,
                               bool createBodies);
    // The body capsules a shape type gives: first radius, second radius, length (before the
    // two capsules take their radii off).
    struct CapsuleSizes {
        float first = 0.0f;
        float second = 0.0f;
        float length = 0.0f;
    };
    // Types 1 and 3 from the proxy sizes (radius r, height h, battle b, added a, all scaled);
    // 2 and the others from the shaped proxy (box half height, or bounding radius q and
    // height) passed in shapeHalf and shapeRadius/shapeHeight.
    static CapsuleSizes capsuleSizes(std::int32_t shapeType, float r, float h, float b, float a, float shapeHalf,
                                     float shapeRadius, float shapeHeight);
    // (radius, height) of the capsule effects use; zero until a proxy was sized.
    const Varn::Kiva::Engine::Math::Vector& getCapsuleSize() const { return capsuleSize_; }
    // Half extents of the body the actor is sized by; set from the proxy when the engine
    // actor is built, 1.0 each before.
    const Varn::Kiva::Engine::Math::Vector& getBoundingExtents() const { return boundingExtents_; }
    void setBoundingExtents(const Varn::Kiva::Engine::Math::Vector& v) { boundingExtents_ = v; }
    // Body capsule 0 (group 4) or 1 (group 21); null when not made.
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* bodyCapsule(std::int32_t i) const {
        return (i == 0 || i == 1) ? bodies_[i] : nullptr;
    }
    // Bits 28-30 of the family row's sixteenth word.
    std::uint32_t familyBits() const { return familyBits_; }
    bool ownsEngineActor() const { return ownsEngineActor_; }
    // The collision mode (behaviour bits 1 and 2) on the proxy and the body capsules; run by
    // the update while the collisions are dirty. Nothing without an owner scene actor.
    void updateCollision_();
    // The body becomes the proxy's extra body (null: none) and is put back at its own place.
    void setProxyExtraBody_(::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body);
    // Behaviour bit 13: the part's engine actor may be active.
    void setActivationAllowed(bool on);
    // The part is active only while activation is allowed.
    void setActive(bool on) { active_ = on && (behaviour_ & (1u << 13)) != 0; }
    bool isActive() const { return active_; }
    // The proxy's world matrix (true); without a proxy the model's world matrix (false);
    // identity without an engine actor.
    bool getWorldMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const;
    // The Euler angles of getWorldMatrix (w 0).
    Varn::Kiva::Engine::Math::Vector getWorldEuler() const;
    // Through the proxy (teleport nonzero: also the model's transform); without a proxy the
    // matrix goes into the model's transform; 0 without an engine actor.
    std::int32_t setWorldMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t teleport);
    // The proxy's position, (0, 0, 0, 1) without one.
    Varn::Kiva::Engine::Math::Vector getProxyPosition() const;
    // Only while the proxy takes a velocity (its gravity flag).
    void setProxyVelocity(const Varn::Kiva::Engine::Math::Vector& velocity);
    // The engine actor's stored position, zero without one.
    Varn::Kiva::Engine::Math::Vector getModelPosition() const;
    // The world position of the element "trans"; without it reported with the model name and
    // (0, 0, 0, 1).
    Varn::Kiva::Engine::Math::Vector getTransPosition() const;
    // The Euler angles of the element "trans"; (0, 0, 0, 1) without it.
    Varn::Kiva::Engine::Math::Vector getTransEuler() const;
    // With an element index its local (relative to the part) or world matrix; without one the
    // identity (local) or the model's world matrix. False only without an engine actor.
    bool getElementMatrix(Varn::Kiva::Engine::Math::Matrix44& out, const ElementReference& element, bool local) const;
    // Strict lookup of a joint name or element id; -1 without an engine actor.
    std::int32_t findElementByName(const char* name) const;
    // The element's world matrix; false for -1 or without an engine actor.
    bool getElementMatrixByIndex(std::int32_t index, Varn::Kiva::Engine::Math::Matrix44& out) const;
    // The attach point's (or its fallback bone's) matrix as getElementMatrix gives it, with
    // its last element 1.0; a skinned model (behaviour bit 28) with neither is reported.
    bool getAttachPointMatrix(Varn::Kiva::Engine::Math::Matrix44& out, std::int32_t number, bool local) const;
    // Constrains this part to an element of another part: reported and refused for itself;
    // a constrained part is released first. Behaviour bit 16 and the element name record it.
    void constrainTo(SceneActorActionPlayer* other, const char* elementName, bool useTrans);
    // constrainTo with the attach point's name; a number outside 1-206 names nothing and
    // changes nothing (reported).
    void constrainToAttachPoint(SceneActorActionPlayer* other, std::int32_t number, bool useTrans);
    void releaseConstraint();
    // The point offset of the constraint (w 1).
    // The point offset (w 1) of the constraint; while constrained also the engine actor's.
    void setConstraintOffset(const Varn::Kiva::Engine::Math::Vector& offset);
    const Varn::Kiva::Engine::Math::Vector& constraintOffset() const { return constraintOffset_; }
    SceneActorActionPlayer* constraintTarget() const { return constraintTarget_; }
    // One entry per joint of this model against another engine actor's joints: the root
    // joint is reset, a joint the other lacks is left alone. The previous table is freed
    // first; false (and no table) without both skeletons or memory. Switches the model's IK
    // off.
    bool buildJointRemap_(Actor* other, const char* rootName);
    void freeJointRemap_();
    const std::uint16_t* jointRemap() const { return jointRemap_; }
    std::int32_t jointRemapCount() const { return jointRemapCount_; }
    SceneActorActionPlayerModelObjectUpdateListener& modelUpdateListener() { return *modelListener_; }
    // The remap's copy from the source player's pose (the model's second update notice).
    void copyRemappedJoints_();
    const FixedName& constraintElement() const { return constraintElement_; }
    void setDrawGroup(std::int32_t value) { drawGroup_ = value; }
    std::int32_t getDrawGroup() const { return drawGroup_; }
    void setStateFlag(std::int32_t bit, bool on) {
        state_ = on ? state_ | (1u << bit) : state_ & ~(1u << bit);
    }
    // The request flags of the current main action; 0 without one.
    std::uint32_t currentRequestFlags() const { return currentSlot_ ? currentRequest_.flags : 0; }
    // Deletes the body capsules, releases the model controls and unbinds the engine actor.
    // An engine actor this player made is deleted: at once on the main thread (actions
    // stopped in release mode 1), else by the scene later (release mode 0); a borrowed one is
    // only let go.
    void releaseActor();
    // Lets go of the engine actor alone (the bodies and model controls stay for a new one): an
    // engine actor this player made is deleted as releaseActor deletes it, a borrowed one is
    // only unbound.
    void releaseEngineActor();
    // The engine actor's model is about to go while the actor stays (its DeleteModel): what
    // was built on the model's physics controller goes first, the overlap bodies' user data
    // while the bodies still exist.
    void onModelDeleting();
    // Set up when an engine actor is bound (with its model's physics controller), released
    // when it goes; updated and run by update.
    SceneActorModelControls& modelControls() { return modelControls_; }
    const SceneActorModelControls& modelControls() const { return modelControls_; }
    SceneActorActionController* actionController() const { return owner_; }
    // Behaviour bits 1 (collision mode A), 2 (collision mode B) and 6 (proxy switch 6); a
    // change of the first two marks the collisions dirty for the proxy to pick up.
    void setCollisionModeA(bool on) { setBehaviourBit(1, on, true); }
    void setCollisionModeB(bool on) { setBehaviourBit(2, on, true); }
    void setProxySwitch6(bool on) { setBehaviourBit(6, on, false); }
    // Behaviour bit 5 and the proxy value: the proxy's floor plane and its height.
    void setProxySwitch5(bool on, float value);
    float proxyValue() const { return proxyValue_; }
    // Behaviour bit 3; the proxy's velocity is zeroed.
    void setPhysicsDriven(bool on);
    // A behaviour bit the state steps name (0-31).
    void setBehaviourFlag(int n, bool on) {
        if (n >= 0 && n < 32) setBehaviourBit(n, on, false);
    }
    // The collision group the part's proxy and bodies take (0-31); while an override is
    // active the override group is taken instead. Switching an override marks a collision
    // update pending.
    void setCollisionGroup(std::int32_t group) {
        if (group != collisionGroup_) collisionDirty_ = true;
        collisionGroup_ = group;
    }
    void setCollisionGroupOverride(std::int32_t group, bool active) {
        overrideGroup_ = group;
        overrideActive_ = active;
        collisionDirty_ = true;
    }
    bool collisionGroupOverridden() const { return overrideActive_; }
    // A new turn angle keeps the one it replaces as the previous angle.
    void setTurnAngle(float angle) {
        if (angle == turnAngle_) return;
        previousTurnAngle_ = turnAngle_;
        turnAngle_ = angle;
    }
    float turnAngle() const { return turnAngle_; }
    float previousTurnAngle() const { return previousTurnAngle_; }
    std::int32_t collisionGroup() const { return overrideActive_ ? overrideGroup_ : collisionGroup_; }
    bool collisionDirty() const { return collisionDirty_; }
    // The collision mode is applied by the next update.
    void markCollisionDirty() { collisionDirty_ = true; }

    // The formatted not-found line (at most 1,022 characters, then "\n"); its length.
    static std::int32_t formatNotFound(char (&out)[1024], const char* resolved, const char* actor, const char* model,
                                       const char* requested, const char* spec, const char* wspec);

    std::int32_t partIndex() const { return partIndex_; }
    std::uint32_t behaviourFlags() const { return behaviour_; }
    std::uint32_t stateFlags() const { return state_; }
    // Bit 1 prop state, bit 2 ground found, bits 3-5 the main clip's kind (0 action schedule,
    // 1 motion schedule, 7 none).
    std::uint32_t stateWord() const { return stateWord_; }
    std::int32_t additiveCount() const { return additiveCount_; }
    std::int32_t loopCount() const { return loopWord_ & 0x3FFF; }
    ActionSlot* currentSlot() const { return currentSlot_; }
    const ActionSlotPool& pool() const { return pool_; }
    const FixedName& layerId(std::int32_t layer) const { return layerIds_[layer]; }
    const FixedName& lastRequestedId() const { return lastRequested_; }
    float actorSpeed() const { return actorSpeed_; }
    std::uint32_t liveMarker() const { return liveMarker_; }

    // ---- User data, character proxy and the engine actor's hooks (SceneActorActionPlayerHooks.cpp) ----
    ActorUserData& userData() { return userData_; }
    const ActorUserData& userData() const { return userData_; }
    void setDatabaseCharaId(std::int32_t id) { userData_.databaseCharaId = id; }
    void setOwnerValueA(std::int32_t v) { userData_.ownerValueA = v; }
    void setOwnerValueB(std::int32_t v) { userData_.ownerValueB = v; }
    // The main part's proxy over the world, handed to the bound engine actor, which answers
    // its character controller (and owns both from then on); the capsule is made in group 6
    // by the controller, the body gets the user data. False for another part, without an
    // engine actor or world, or when the engine actor has a controller already.
    bool createCharacterProxy_(::Varn::Kiva::Engine::Kinet::RigidDynamics::World* world);
    // One ground ray cast (IKRaycast) per IK layer of the engine actor's model with ray-cast
    // feet, one ray a foot, over the world and this player's layout handle; the layers own
    // them. The number of layers served (0 without a model or IK controller).
    std::int32_t createIkRaycasts_(::Varn::Kiva::Engine::Kinet::RigidDynamics::World* world);
    // Borrowed from the engine actor's controller; null without a proxy.
    SceneActorCharacterProxy* characterProxy() const { return proxy_; }
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::CharacterController* proxyController() const {
        return proxyController_;
    }
    // False without a proxy. Teleport: the controller teleports there; else the controller's
    // matrix with its translation replaced is set back.
    bool setProxyPosition(const Varn::Kiva::Engine::Math::Vector& position, bool teleport);
    // stickToGround = on; unless snap mode is 2, snapWhileWalking = (snap mode != 0).
    void setProxyGrounded(bool on, std::int32_t snapMode);
    void setProxySuspended(bool on);
    // Proxy flags; false without a proxy.
    bool isProxyTouchingCharacter() const;
    bool isProxyTouchingWall() const;
    bool isProxySuspended() const;
    bool isProxySnapWhileWalking() const;
    bool isProxyWithoutGround() const;
    bool isProxyOnObject() const;
    // The proxy body's user data; null without a proxy or body.
    void* getProxyBodyUserData() const;
    std::int32_t getProxyMapBlockWall() const;
    // (0, 0, 0, 1) and false without a proxy.
    bool getProxyLastGround(Varn::Kiva::Engine::Math::Vector* out) const;
    void invalidateProxyProbe();
    Varn::Kiva::Engine::Math::Vector getProxyAuxVectorA() const;
    Varn::Kiva::Engine::Math::Vector getProxyAuxVectorB() const;
    // The user data (this player's record, or null) of the engine actor and of the proxy body;
    // the body's is only set while it has none, or cleared.
    void setEngineActorUserData(bool on);
    void setProxyBodyUserData(bool on);
    // The translation of the controller's model matrix; (0, 0, 0, 1) and false without one.
    bool getControllerPosition(Varn::Kiva::Engine::Math::Vector* out) const;
    // State bit 10 cleared.
    void enableFootSounds() { state_ &= ~(1u << 10); }
    // The overlap controller made with the engine actor's physics (null before or without),
    // and the result its contacts go to (mode 1, owned by this player).
    SceneActorOverlapController* overlapController() const { return overlap_.get(); }
    SceneActorOverlapResult& overlapResult() { return overlapResult_; }
    void bindOverlapData();
    void unbindOverlap();
    void addOverlapContact(const OverlapContact& contact) { overlapResult_.addContact(contact); }
    void endOverlapFrame() { overlapResult_.endFrame(); }
    std::int32_t getOverlapPush(Varn::Kiva::Engine::Math::Vector* out) const {
        return overlapResult_.getAveragePush(out);
    }
    // The footstep listener this player owns; null until one is installed.
    FootSeEventListener* footSeListener() const { return footSe_; }
    // What the foot sounds read of this part: the ground under it as the ground query leaves
    // it (material name, the material's two foot-sound packs, water), and the character spec's
    // sound pack with the bit that reports its absence once.
    struct FootGround {
        FixedName material{};
        FixedName pack{};
        FixedName secondPack{};
        bool inWater = false;
        FixedName charaPack{};
        bool charaPackReported = false;
    };
    FootGround& footGround() { return footGround_; }
    // The ground under the main part as the second physics hook asks it: on its interval
    // frames once the trans point moved more than 0.24 from the last query point; a hit
    // rewrites the owner's ground attributes and the receiving part's ground names, a miss
    // clears them. Also the owner's in-water state and the character spec's sound pack in the
    // foot sounds' record. True when a query ran.
    bool updateGroundSurface(SceneActor* owner);
    // The point of the last ground query ((0, 0, 0) before any and after a miss).
    const Varn::Kiva::Engine::Math::Vector& groundQueryPoint() const { return groundQueryPoint_; }
    // The character spec's own foot-sound pack (text column 27 of its row); empty without one.
    static FixedName charaSpecSoundPack(const FixedName& charaSpec);
    // State bit 10: the part's foot sounds are off.
    bool areFootSoundsOff() const { return (state_ & (1u << 10)) != 0; }
    // Takes the listener, deleting the one installed before; the listener's owner becomes
    // this player and it receives the player's manual contact mode.
    void installFootSounds(FootSeEventListener* listener);
    void releaseFootSounds();
    // The listener's sound switch; false without a listener.
    void setFootSoundsEnabled(bool on);
    bool areFootSoundsEnabled() const;
    // The listener's reset, its history not kept.
    void resetFootSounds();
    // Fills the listener from the model's foot-sound resource and installs it: racial type
    // forcedType (0: the family's), limb records from entry firstEntry on. False leaves the
    // player without a listener; the caller deletes the one it passed.
    bool setUpFootSounds_(FootSeEventListener* listener, std::uint32_t forcedType, std::int32_t firstEntry);
    // A new listener: with the flag racial type 2 from the third entry, else the family's
    // from the first; the manual contact mode is re-applied.
    bool rebuildFootSounds(bool flag);
    // Behaviour bit 18; the listener follows it when it changes or when forced.
    void setManualFootContact(bool on, bool force);
    bool isManualFootContact() const { return (behaviour_ & (1u << 18)) != 0; }
    // The speed per second that, losing g / 30 every frame at 30 frames a second, climbs h.
    static float jumpStartSpeed(float gravity, float height);
    // Whether the first physics hook updates the footstep listener of an actor of this sound
    // range type at these distance flags.
    static bool footstepsAudible(std::int32_t rangeType, std::uint8_t distanceFlags);
    // The five per-frame callbacks of the engine actor; nothing when it carries no user data.
    static void physicsFirstHook(Actor* actor, std::int32_t* elapsed);
    static void physicsSecondHook(Actor* actor, std::int32_t* elapsed);
    static void physicsWaitHook(Actor* actor);
    static void attachmentHook(Actor* actor, std::int32_t* elapsed);
    static void transformUpdatedHook(Actor* actor, std::int32_t* elapsed);
    // The player an engine actor's user data names; null without one.
    static SceneActorActionPlayer* fromEngineActor(Actor* actor);

    // ---- Enhance animation (SceneActorActionPlayerEnhance.cpp) ----
    // The main part's controller of idle enhancements, lip sync and the face: made when the
    // character is set up, at most once; null before, for other parts and without an owner
    // actor. Playing requests with flag bit 31 go to it; update runs it.
    bool createEnhanceController();
    animation::EnhanceAnimationController* getEnhanceController() const { return enhance_.get(); }
    // Its partial motions of that name (every one for an empty name); nothing or false
    // without the controller.
    void stopEnhance(const FixedName& name);
    bool isEnhancePlaying(const FixedName& name) const;

    // The engine's notices (reached through the listener objects).
    void onScheduleStarted_(IScheduleObject* clip);
    void onScheduleLooped_(IScheduleObject* clip);
    void onScheduleEnded_(IScheduleObject* clip);
    // A motion schedule started: a footstep listener in manual contact mode is reset.
    void onMotionChanged_(IScheduleObject* clip);

private:
    void setBehaviourBit(int n, bool on, bool markDirty) {
        const std::uint32_t before = behaviour_;
        behaviour_ = on ? behaviour_ | (1u << n) : behaviour_ & ~(1u << n);
        if (markDirty && before != behaviour_) collisionDirty_ = true;
    }
    class ScheduleObserver;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    void releaseSlot(ActionSlot* slot, std::int32_t mode);
    ActionSlot* takeSlot();
    ResourceNode* findSchedule(std::int32_t kind, const FixedName& id) const;
    void stopActionExcept(const FixedName& id, ActionSlot* keep);
    bool layerRestart(std::int32_t layer) const;
    void clearLayerRestart(std::int32_t layer);
    ActionSlot* slotOf(IScheduleObject* clip);
    void releaseCompletion(void*& record);
    void markEnded(ActionSlot* slot);
    void endOrLoop(IScheduleObject* clip, bool looped);
    ActionSlot* findSlot(std::uint16_t channelKey, const FixedName& id) const;
    bool slotFinished(const ActionSlot* slot) const;
    void writeHistory(const FixedName& id, std::uint32_t code);
    void freeHistory();
    void recomputeBaseSpeed(ActionSlot* slot);
    void advanceFades(std::uint32_t ms);
    void applyAlpha();
    std::uint32_t requestCode(const ActionRequest& request) const;
    void applyRequestRootMotion(const ActionRequest& request);
    void updateTimedMove(std::uint32_t actorMs);
    bool playBindEffect(std::int32_t entry, std::int32_t flag, bool setZero);
    bool ownerFlag31() const;
    bool sampleRootAt_(::Varn::Kiva::Engine::Math::Matrix44& out, IScheduleObject* clip, float frame,
                       std::int32_t depth, bool& reported);
    bool sampleMotionNamed_(::Varn::Kiva::Engine::Math::Matrix44& out, const char* motion, float frame) const;

    // The request goes to the enhance controller (flag bit 31); false when there is none.
    bool routeToEnhance_(const FixedName& id, const ActionRequest& request);

    SceneActorActionController* owner_;
    std::int32_t partIndex_;
    // The host outlives the controller that calls it.
    std::unique_ptr<SceneActorEnhanceHost> enhanceHost_;
    std::unique_ptr<animation::EnhanceAnimationController> enhance_;
    FixedName modelName_{};
    FixedName lastRequested_{};
    FixedName layerIds_[3]{};
    FixedName currentChannel_{};
    FixedName currentId_{};
    FixedName charaSpec_{};
    FixedName baseCharaSpec_{};
    FixedName wspecId_{};
    ActionSlotPool pool_;
    std::uint32_t behaviour_;
    std::uint32_t state_;
    std::uint32_t stateWord_ = (1u << 1) | (7u << 3);
    ScheduleObserver* observer_;
    ISceneActorActionPlayerCallbackListener* callback_ = nullptr;
    Actor* engineActor_ = nullptr;
    IScheduleController* schedules_ = nullptr;
    float actorSpeed_ = 1.0f;
    float actionSpeedFactor_ = 1.0f;
    ActionSlot* currentSlot_ = nullptr;
    ActionRequest currentRequest_{};
    std::uint16_t loopWord_ = 0;
    std::uint8_t pendingRootMotion_ = 0;
    std::int32_t meshGroupMaskA_ = -1;
    std::int32_t meshGroupMaskB_ = -1;
    struct TimedMove {
        bool active = false;
        float a = 0.0f, b = 0.0f, c = 0.0f;
        float elapsed = 0.0f;  // frames
        float startHeight = 0.0f;
        float rise = 0.0f;
    } timedMove_;
    std::int16_t previousMotionId_ = -1;
    std::int16_t currentMotionId_ = -1;
    std::int16_t previousSubMotionId_ = -1;
    std::int16_t currentSubMotionId_ = -1;
    // Counted exactly: a two-bit count would wrap at the fourth additive motion.
    std::int32_t additiveCount_ = 0;
    std::int32_t layoutHandle_ = -1;
    HistoryEntry* history_ = nullptr;
    std::int32_t historyRead_ = 0;
    std::int32_t historyWrite_ = 0;
    FadeChannel fades_[kFadeChannels];
    std::uint32_t liveMarker_ = kLiveMarker;
    std::int32_t adopterHandle_ = -1;
    bool collisionDirty_ = false;
    std::int32_t collisionGroup_ = 6;
    std::int32_t overrideGroup_ = 0;
    bool overrideActive_ = false;
    float turnAngle_ = 0.0f, previousTurnAngle_ = 0.0f;
    Varn::Kiva::Engine::Math::Vector actorScale_{1.0f, 1.0f, 1.0f, 1.0f};
    float modelScale_ = 1.0f;
    bool active_ = true;
    std::int32_t drawGroup_ = 0;
    SceneActorActionPlayer* constraintTarget_ = nullptr;
    SceneActorActionPlayerModelObjectUpdateListener* modelListener_;  // owned
    std::uint16_t* jointRemap_ = nullptr;
    std::int32_t jointRemapCount_ = 0;
    FixedName constraintElement_{};
    Varn::Kiva::Engine::Math::Vector constraintOffset_{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector targetPoint_{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector rootRecord_{1.0f, 1.0f, 1.0f, 1.0f};
    HitTarget hitTargets_[kHitTargets]{};
    SceneActorModelControls modelControls_;
    std::int32_t hitTargetCount_ = 0;
    std::int32_t nextHit_ = 0;
    PropSummary propSummary_{};
    ActorUserData userData_{};
    FootSeEventListener* footSe_ = nullptr;
    FootGround footGround_{};
    Varn::Kiva::Engine::Math::Vector groundQueryPoint_{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t groundPhase_ = -1;  // the interval phase, drawn on the first query
    std::unique_ptr<SceneActorOverlapController> overlap_;
    SceneActorOverlapResult overlapResult_{};
    bool ownsEngineActor_ = false;
    std::uint32_t familyBits_ = 0;
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* bodies_[2] = {nullptr, nullptr};
    Varn::Kiva::Engine::Math::Vector bodyPlaces_[2]{};
    Varn::Kiva::Engine::Math::Vector capsuleSize_{0.0f, 0.0f, 0.0f, 0.0f};
    Varn::Kiva::Engine::Math::Vector boundingExtents_{1.0f, 1.0f, 1.0f, 1.0f};
    float proxyValue_ = 0.0f;
    void unbindEngineActor_();
    void onEngineActorReleased_(::Varn::Kiva::Engine::Common::ISceneObject::IActor* actor);
    void deleteBodies_();
    SceneActorCharacterProxy* proxy_ = nullptr;
    ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::CharacterController* proxyController_ = nullptr;
};

}  // namespace vireo::scene
