// The six object classes the scene builds by type code: bodiless objects, actors, cameras,
// background runtime objects, the world and obstacles. Only what the scene core reaches is
// here: construction, the typed views, the trigger registrations of the world, actors and
// obstacles, and the few actor values the scene's frame reads (shadow attachment). Actor
// operations of the actor layer answer "absent" until it lands.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/scene/actor/SceneActorLipSync.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/object/SceneObject.h>

#include <string>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
struct ContactEvent;
}

namespace vireo::scene::Layout {
class VireoLayoutInstanceObject;
}

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class RigidBody;
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics

namespace vireo::scene {
class SceneActorOverlapResult;

class SceneObjectNull : public SceneObject {
public:
    SceneObjectNull* asNull() override { return this; }
};

// The drawable model of an actor as the blob-shadow pass reads it (the renderer's model
// settings): hidden, whether the model has shadow settings, their enable bit and strength,
// and the world matrix of each joint.
struct SceneActorModel {
    static constexpr std::uint8_t kFlagByteBit4 = 0x10;
    std::uint8_t flagByte = 0;
    std::int32_t drawLayers[2] = {0, 0};
    // The outline: enabled on the model, allowed by its owner, and the flag itself.
    bool outlineEnabled = false;
    bool outlineAllowed = false;
    bool outline = false;
    bool hidden = false;
    bool hasShadowSettings = false;
    bool shadowEnabled = false;
    float shadowStrength = 1.0f;
    std::vector<Varn::Kiva::Engine::Math::Matrix44> jointMatrices;
};

class ActorFsmContext;
class ActorMotionComponent;
class ActorStateMachineEntryList;
class SceneActorOverlapController;
class SceneActor;

// Told before and after an actor's model is built; the set-up asks it for the actor's scale
// (0 or less: keep the spec's).
class ISceneActorModelListener {
public:
    virtual void beforeCreate(SceneActor* actor) = 0;
    virtual void afterCreate(SceneActor* actor) = 0;
    virtual float actorScale(SceneActor* actor) = 0;
    virtual ~ISceneActorModelListener() = default;
};

class SceneActor : public SceneObject,
                   public SceneTriggerSource,
                   public ISceneActorActionControllerCallbackListener,
                   public sound::IBind {
public:
    // ---- The actor layer: construction, slots, requests, masks and fades (SceneActor*.cpp) ----
    SceneActor();
    ~SceneActor() override;
    static constexpr std::uint32_t kLiveMark = 0x01234567u;
    static constexpr std::uint32_t kDeadMark = 0x89ABCDEFu;
    static constexpr std::int32_t kActionRequestPlaces = 4;
    static constexpr std::int32_t kRigidBodyPlaces = 3;
    using EdgeAnimationManager = SceneActorEdgeAnimationManager;

    std::uint32_t liveMark = kLiveMark;
    std::int32_t guiIconIds[3] = {-1, -1, -1};
    Varn::Kiva::Engine::Math::Vector auxVector0{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector auxVector1{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector auxVector2{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector auxVector3{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector auxVector4{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Matrix44 offsetMatrix = SceneActorActionController::identity();
    Varn::Kiva::Engine::Math::Vector offsetVector{0.0f, 0.0f, 0.0f, 0.0f};
    FixedName resourceName{};
    FixedName skeletonResourceName{};
    FixedName charaSpecName{};
    FixedName extraName{};
    // Names the formation's "r_aispec" row; nothing sets it yet, so it stays empty.
    FixedName aiSpecName{};
    PendingActionRequest actionRequests[kActionRequestPlaces];
    float speedFactor = 1.0f, speedFactorTarget = 1.0f, speedFactorRate = 0.0f;
    float familySpeedClass = 1.0f, familySize = 0.0f;
    float speedScale = 1.0f;
    SceneActorTimedValue timedValueA, timedValueB, timedId;
    float fieldWindDirection[3] = {1.0f, 0.0f, 0.0f};
    std::uint32_t fieldWindWord = 0x00032064u;
    ActorFsmContext* fsmContext = nullptr;
    SceneActorActionController* actionController = nullptr;
    SceneActorActionController embeddedController;
    const void* charaSpecRow = nullptr;
    const void* charaFamilyRow = nullptr;
    const void* sdMastsRow = nullptr;
    // The database character's id in the field's character table (its field index) and its
    // battle handle, -1 none: set through the scene API (setFieldIndex, setBattleHandle).
    std::int32_t charaAuxId = -1, charaSpecId = -1;
    float groundOffset = 50.0f, groundOffsetOverride = 0.0f;
    std::int32_t commandId = -1;
    void* rigidBodies[kRigidBodyPlaces] = {};
    std::uint32_t stateFlags = 0, requestFlags = 0, modelFlags = 0, actorFlags = 0, layoutFlags = 0;
    // The scene object's two flag words as the actor layer reads them until placement keeps them.
    std::uint32_t objectFlagWord1 = 0, objectFlagWord2 = 0;
    float postureHeight = 1.0f;
    float tuning[4] = {1.0f, 1.0f, 1.4f, 0.5f};
    std::int32_t roleCode = -1;
    std::int32_t partyAiGroupBits[2] = {0, 0};
    std::uint16_t pathNodeAttributes = 0;
    // What a motion set writes when it takes the actor: a flag word (bit 0 set, bits 1-3
    // cleared), two floats and a last word.
    struct MotionSetSettings {
        std::uint32_t flags = 0;
        float first = 0.0f, second = 0.0f;
        std::uint32_t word = 0;
    };
    MotionSetSettings motionSetSettings;
    // The node attribute masks its path searches allow and forbid; pathMaskWidened notes that a
    // search had to widen the allowed one to the node the actor stands on.
    std::uint32_t allowedNodeMask = 0x7FFFFFFu, forbiddenNodeMask = 0;
    bool pathMaskWidened = false;
    // The path node last found under the actor, where it stood, on which mesh and block, and
    // the node's attribute word (bit 31 cleared); path searches take it again while the actor
    // stays near. The scene's and the field's searches share it, under the object's lock.
    struct PathNodeCache {
        bool set = false;
        Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        std::int32_t node = -1;
        std::int32_t meshIndex = -1;
        std::int32_t block = -1;
        std::uint32_t attributes = 0;
    };
    // The cached node, -1 while none is set.
    std::int32_t getCachedPathNode() { return cachedPathNode().node; }
    PathNodeCache cachedPathNode() {
        lock();
        const PathNodeCache copy = pathNodeCache_.set ? pathNodeCache_ : PathNodeCache{};
        unlock();
        return copy;
    }
    void setCachedPathNode(const Varn::Kiva::Engine::Math::Vector& position, std::int32_t node, std::int32_t meshIndex,
                           std::int32_t block, std::uint32_t attributes = 0) {
        lock();
        pathNodeCache_ = PathNodeCache{true, position, node, meshIndex, block, attributes & 0x7FFFFFFFu};
        unlock();
    }
    void clearCachedPathNode() {
        lock();
        pathNodeCache_ = PathNodeCache{};
        unlock();
    }
    PathNodeCache pathNodeCache_{};
    std::uint16_t activationMask = 0;
    std::uint16_t updateDisableMask = 0;
    std::uint8_t showHoldCount = 0;
    std::uint8_t distanceFlags = 0, previousDistanceFlags = 0;
    std::uint8_t serialNumber = 0;
    std::uint8_t carryMode = 0;
    std::uint8_t ladderEnabled = 1;
    // The hand the ladder motions start with (set: the "l" forms); the ladder handlers flip it.
    std::uint8_t ladderSide = 0;
    std::uint8_t drawSwitch = 1;
    float ledgeGrabTimer = 0.0f, ladderRetryTimer = 0.0f;
    float walkSpeedScale = 1.0f, runSpeedScale = 1.0f;
    char costumeId[5] = {};
    std::int32_t costumeNumber = 0;
    Varn::Kiva::Engine::Math::Vector objectSize{0.5f, 0.9f, 0.5f, 1.0f};
    Varn::Kiva::Engine::Math::Vector lowPosturePosition{0.0f, 0.0f, 0.0f, 1.0f};
    // The voice's state sound from the sound module's pool, given back when the actor goes
    // (after the dispatcher, which is destroyed first).
    struct StateSoundHolder {
        sound::StateSound* sound = sound::SoundModule::takeStateSound();
        StateSoundHolder() = default;
        StateSoundHolder(const StateSoundHolder&) = delete;
        StateSoundHolder& operator=(const StateSoundHolder&) = delete;
        ~StateSoundHolder() { sound::SoundModule::returnStateSound(sound); }
    } stateSound;
    using LipSyncDispatcher = SceneActorLipSyncDispatcher;
    LipSyncDispatcher lipSyncDispatcher{this, stateSound.sound};
    EdgeAnimationManager edgeAnimations;

    // The field's 8-bit actor counter: read and advanced by every construction.
    static std::uint8_t peekSerialCounter();

    // Slots.
    SceneActor* getCarrierActor() const;
    void syncTransform(std::int32_t flag) override;
    // syncTransform's step for an actor that moves under a high-level move control: the
    // control's two ground probes become the state machine's direction sectors (-1 where a
    // probe found nothing); requestFlags bit 25 then asks for the model matrix pass.
    void feedMoveProbes();
    // 27, 28: the controller's model offset and its inverse while both offset bits are set,
    // else identity.
    Varn::Kiva::Engine::Math::Matrix44 getModelOffset() const;
    Varn::Kiva::Engine::Math::Matrix44 getModelOffsetInverse() const;
    const Varn::Kiva::Engine::Math::Vector& getAuxVector0() const { return auxVector0; }
    const Varn::Kiva::Engine::Math::Vector& getAuxVector1() const { return auxVector1; }
    void setAuxVector1(const Varn::Kiva::Engine::Math::Vector& v) { auxVector1 = v; }
    const Varn::Kiva::Engine::Math::Vector& getAuxVector2() const { return auxVector2; }
    void setAuxVector2(const Varn::Kiva::Engine::Math::Vector& v) { auxVector2 = v; }
    // 36: the main part's overlap controller; null without a main part or before its engine
    // actor has physics.
    SceneActorOverlapController* getOverlapController() const;
    // 42: the index of a node name in the main part's engine actor; -1 when absent, without a
    // main part or without its engine actor.
    // The name is the caller's whole C string: node names may be longer than a 16-byte name.
    std::int32_t findNodeIndex(const char* node) const;
    using SceneObject::findNodeIndex;
    // The exact node of a name in the main part's engine actor; -1 without one.
    std::int32_t findModelNode(const char* name) const;
    // That node's world matrix from the main part's engine actor; false, out untouched, for an
    // index outside the model's joints (-1 among them) or without the engine actor.
    bool getNodeMatrix(std::int32_t node, Varn::Kiva::Engine::Math::Matrix44* out) const;
    // The node matrices scripts and services read: a joint of the main part's engine actor in
    // world space (while the object places itself, its own matrix over the joint's model-space
    // matrix), or the object's matrix when the model or the joint is missing.
    void getObjectNodeMatrix(std::int32_t node, Varn::Kiva::Engine::Math::Matrix44* out);
    void getObjectNodeMatrixByName(const FixedName& node, Varn::Kiva::Engine::Math::Matrix44* out);
    // The joint's model-space matrix, its translation times the controller's model scale,
    // under the object's matrix; the object's matrix when the model or the joint is missing.
    void getObjectNodeMatrixScaled(std::int32_t node, Varn::Kiva::Engine::Math::Matrix44* out);
    const Varn::Kiva::Engine::Math::Vector& getOffsetVector() const { return offsetVector; }
    // 89: event 0x10005 with the value to the state machine.
    void sendEvent10005(std::int32_t value);
    // 93: the main engine actor's bound sounds of a sound resource stop with the fade;
    // stopAllBoundSe stops all of them, disableSeBinding ends the binding. Without the engine
    // actor each is reported, the first two only while bit 30 of stateFlags is clear.
    void stopBoundSe(std::uint32_t resourceId, float fadeSeconds);
    void stopAllBoundSe();
    void disableSeBinding();
    void setPaused(bool on) override;
    void setSpeedFactor(float value, float seconds);
    float getSpeedFactor() const override { return speedScale * speedFactor; }
    void setGroundOffset(float value) { groundOffset = value; }
    float getGroundOffset() const;
    std::int32_t getRootState() const;
    // The landing switches of the foot component (part 0's foot-sound listener): one foot by
    // its joint name, or every foot at once. Nothing without the component or a matching foot.
    void setFootLand(const char* jointName, bool on);
    void setFootLandAll(bool on);
    std::int32_t getPreviousState() const;
    const Varn::Kiva::Engine::Math::Matrix44& getOffsetMatrix() const { return offsetMatrix; }
    std::int32_t requestAction(const FixedName& actionId, std::uint32_t flags, void* listener);
    std::int32_t requestActionWithParameters(const FixedName& actionId, const ActionRequest& parameters,
                                             void* listener);
    std::int32_t requestActionWithParametersQueued(const FixedName& actionId, const ActionRequest& parameters,
                                                   void* listener);
    std::int32_t setRequestListener(void* listener);
    std::int32_t playActionDirect(const FixedName& actionId, std::uint32_t flags, std::int32_t target);
    // The same with the action's code held while it plays (the actor's action code). In battle
    // the action starts at its short cut-in `cutIn` (-1: from its start), failing that at
    // `reactionCutIn`, both tried first with `cutInOffset` added (-1: no offset); with
    // `replace` the running action stops first, so that the same action starts again.
    std::int32_t playCodedActionDirect(const FixedName& actionId, std::uint32_t flags, std::int32_t code,
                                       std::int32_t cutIn = 0, std::int32_t reactionCutIn = -1,
                                       std::int32_t cutInOffset = -1, bool replace = false);
    // The rider as a live actor: null for -1 or a handle that no longer resolves to one.
    SceneActor* liveRider() const;
    // The end of the rider chain from this actor (this actor when it carries no live rider).
    const SceneActor* rootOfRiders() const;
    // The object this actor is attached to (the carrier it rides, -1 none) and its linked
    // object (the rider it carries, -1 none).
    std::int32_t attachHandle() const { return ridingTarget; }
    std::int32_t linkedObjectHandle() const { return rider; }
    // Every part's fade channels advance by ms.
    void stepFades(std::uint32_t ms);

    // The queue of pending action requests; its count is bits 2-7 of requestFlags.
    std::int32_t actionRequestCount() const { return static_cast<std::int32_t>((requestFlags >> 2) & 0x3F); }
    std::int32_t pushActionRequest(const FixedName& actionId, std::int32_t targetHandle, std::uint32_t value,
                                   const ActionRequest* parameters, void* listener);
    PendingActionRequest* frontActionRequest();
    PendingActionRequest* actionRequestAt(std::int32_t i);
    std::int32_t popActionRequest();
    void clearActionRequests();
    std::int32_t runFrontActionRequest();

    // Masks: enable clears the bit, otherwise sets it.
    void setActivationBit(std::int32_t bit, bool enable);
    bool isActivationBitClear(std::int32_t bit) const;
    void setActive(bool on) { setActivationBit(0, on); }
    bool isFullyActive() const { return activationMask == 0; }

    // Rigid bodies (count in bits 0-2 of stateFlags); a fourth is refused with a report.
    std::int32_t rigidBodyCount() const { return static_cast<std::int32_t>(stateFlags & 0x7); }
    bool addRigidBody(void* body);

    // The action lock and party-AI group bits.
    void lockActions(bool withTarget);
    void setPartyAiGroupBits0(std::int32_t bits);
    void setPartyAiGroupBits1(std::int32_t bits);
    std::int32_t getPartyAiGroupBits0() const;
    std::int32_t getPartyAiGroupBits1() const;

    void setTimedValueA(std::int32_t id, float value);
    void clearTimedValueA();
    void setTimedValueB(std::int32_t id, float value);
    void clearTimedValueB();
    void setTimedId(std::int32_t id);
    void clearTimedId();
    void setGroundOffsetOverride(float value);
    void clearGroundOffsetOverride();
    void setBodyNotExpected(bool flag);
    void markEnhanceRequest() { stateFlags |= 1u << 24; }
    void clearActivationBit0() { setActivationBit(0, true); }
    void setActivationBit0() { setActivationBit(0, false); }
    // Bit 10 of stateFlags, then the controller's collision update (no parts: nothing more).
    void setControllerSwitch(bool flag) { stateFlags = flag ? stateFlags | (1u << 10) : stateFlags & ~(1u << 10); }
    // One bit of the object's flag words counted from the first (0-63); others do nothing.
    void setObjectBit(std::int32_t bit, bool value);
    std::int32_t setObjectBit2() {
        objectFlagWord1 |= 0x4u;
        return 4;
    }
    void setDrawSwitch(bool flag) { drawSwitch = flag ? 1 : 0; }
    bool hasBody() const;
    void setLowPosture(bool on, const Varn::Kiva::Engine::Math::Vector& position);
    void resetPosture();

    // Edge fades through the scene API.
    std::int32_t fadeEdgeIn(std::uint32_t partMask, std::int32_t group, std::int32_t milliseconds);
    std::int32_t fadeEdgeOut(std::int32_t group, std::int32_t milliseconds);
    std::int32_t fadeEdgeKindIn(std::uint8_t kind, std::uint32_t partMask, std::int32_t group,
                                std::int32_t milliseconds);

    // Slot 2 (the scene calls it once after registering the object) and slot 3.
    void onSceneEnter() override;
    // The player leaving fills the scene-end record of the save section.
    void onSceneExit() override;
    void postUpdate();
    void createFsmContext();
    void deleteFsmContext();
    // What the two model-update controls run (each counts its runs). The frame update: lip
    // sync, the carrier seat, timed values, the parts' step, the matrix fed back, hover, the
    // speed factor and the parts' speed, idle weapon parts; the proxy's state, the blend mode
    // and the falling marker wait for the character proxy and the move control's velocity.
    void updateActorFrame();
    // The frame with the given frame times in seconds (updateActorFrame passes the scene's:
    // the actor's is the scene's times the object's time step).
    void runFrame(float actorSeconds, float sceneSeconds);
    // The database character's state (0-4 act; absent here: -1) and the role it gives.
    std::int32_t syncDatabaseState();
    void updateRole();
    // The frame's climbing checks, with the data sheet's layout present: on a ladder a
    // non-player's steering picks the climb event and no ladder in front leaves it; on a
    // ledge no ledge above ends the hold; on foot slides, the untouchable reaction, then the
    // ladder search and the ledge grab.
    void runClimbChecks();
    // What the character proxy reported since the last checks (the timer step after them
    // clears both): a "Slide" face (kind 1 or 2; 0 none) with its point and facing direction,
    // and the contact point of an "Untouchable" face.
    std::int32_t slideKind = 0;
    Varn::Kiva::Engine::Math::Vector slidePoint{0.0f, 0.0f, 0.0f, 1.0f}, slideNormal{0.0f, 0.0f, 0.0f, 0.0f};
    bool untouchableHit = false;
    Varn::Kiva::Engine::Math::Vector untouchablePoint{0.0f, 0.0f, 0.0f, 1.0f};
    void reportSlideFace(std::int32_t kind, const Varn::Kiva::Engine::Math::Vector& point,
                         const Varn::Kiva::Engine::Math::Vector& normal);
    void reportUntouchableFace(const Varn::Kiva::Engine::Math::Vector& point);
    // The player only. A slide starts on a reported face the player moves onto (the face's
    // direction against the way to its point): the player is put 0.6 short of the point,
    // turned down the slope for kind 1; for kind 2 facing the way to the point (state 40 with
    // 1) when it looks against the face's direction, away from it (40 with 2) otherwise.
    bool tryStartSlide(const Varn::Kiva::Engine::Math::Vector& position);
    // The player touching an untouchable face reacts (state 48).
    bool tryUntouchableReaction();
    // Ladder search on foot (up, then down when nothing is ahead) and the player's catch of a
    // ladder in a jump; a non-player's failed search blocks the next for 0.5 s.
    bool tryFindLadder(const Varn::Kiva::Engine::Math::Vector& position, const Varn::Kiva::Engine::Math::Vector& direction);
    // The player in a jump grabs a ledge face ("Ladder" 2) 0.9 above its position.
    bool tryGrabLedge(const Varn::Kiva::Engine::Math::Vector& position, const Varn::Kiva::Engine::Math::Vector& direction);
    // Kind 0 up, 1 down, 2 caught in the air: the enter state and the move onto the ladder.
    void startLadderClimb(std::int32_t kind, const Varn::Kiva::Engine::Math::Vector& target, float yaw);
    // The native climb handlers' placements: re-centre on the ladder (0.45 above), the top
    // (1.95 above), the bottom (0.15 below) and the ledge's top.
    void alignToLadder();
    void probeLadderTop();
    void probeLadderBottom();
    void probeLedgeTop();
    // A wall (no ladder, not untouchable) within reach at the height, yawOffset from the
    // actor's yaw: the main engine actor's IK effectors on "R_hand" aim at it; true on such
    // a wall.
    bool placeHandOnWall(float yawOffset, float height, float reach);
    // The scene object's next transform, as its writers left it (last element 1.0); no lock
    // taken, the callers hold the actor's.
    Varn::Kiva::Engine::Math::Matrix44 objectPendingMatrix() const {
        Varn::Kiva::Engine::Math::Matrix44 m = pendingBlock().matrix;
        m[3].w = 1.0f;
        return m;
    }
    // The hover height last handed to the main engine model (kept also without one);
    // mainModelIdle stands for the main motion controller's idle query.
    float hoverOffset = 0.0f;
    bool mainModelIdle = false;
    // Runs only while requestFlags bit 25 asks for it; no rotation source and no move hands
    // nothing to the controller. Scene-wide, the rotation-override lock skips the rotation.
    void applyModelMatrix();
    // The same with the object's step in milliseconds (applyModelMatrix passes the scene's
    // scaled frame times the object's time step).
    void applyModelMatrixStep(float stepMs);
    void updateModel();
    static void setRotationOverrideLock(bool on);
    static bool rotationOverrideLock();
    // State flag bit 10 of every part cleared (and flag word 2 bit 1).
    void refreshParts();
    // The ground query's hit: flag word 1 bit 29 and auxVector3.
    void setGroundHitPoint(const Varn::Kiva::Engine::Math::Vector& point);
    void clearGroundHitPoint();
    // The proxy hand-over as far as the main part keeps it (its physics drive and proxy
    // switch); the ground probe of resumeProxy comes with the proxy.
    void suspendProxy();
    void resumeProxy(bool probeGround);
    void releaseProxy();
    bool proxyDrivesPhysics() const;
    // The fade counter (frames), the opacity it gives the model, the ballistic velocity, the
    // transform-state word, the stored matrix and flag word 3 bit 6 as the hooks read them
    // until the engine actor binding and placement keep them.
    std::int32_t fadeCounter = 0;
    float modelOpacity = 1.0f;
    Varn::Kiva::Engine::Math::Vector ballisticVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t transformStateWord = 0;
    Varn::Kiva::Engine::Math::Matrix44 storedMatrix = SceneActorActionController::identity();
    void getStoredMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const { out = storedMatrix; }
    bool objectFlagWord3Bit6 = false;
    std::int32_t frameUpdateRuns = 0, modelMatrixRuns = 0, modelUpdateRuns = 0;

    SceneActor* asActor() override { return this; }
    SceneTriggerSource* asTriggerSource() override { return this; }
    void fireTriggerEvent(std::int32_t event, const SceneValue16& first, const SceneValue16& second) override;

    // Ready: no disable bit set, or either ready bit.
    static constexpr std::uint32_t kStateReadyBits = 0x3;
    std::uint32_t readyBits = 0;
    bool isReady() const { return updateDisableMask == 0 || (readyBits & kStateReadyBits) != 0; }

    // The flag words the switch setters and actor commands write: the collision word (its
    // low bits also count collision spheres and contacts), state words 2..5 (0 and 1 are the
    // actor layer's) and the actor's flag words addressed by bit number; the motion flags are
    // the motion component's.
    static constexpr std::int32_t kStateWords = 6;
    static constexpr std::int32_t kFlagWords = 4;
    std::uint32_t collisionWord = 0;
    std::uint32_t stateWords[kStateWords] = {};
    std::uint32_t flagWords[kFlagWords] = {};
    // The actor's scene-object handle, written to out; returns out.
    std::int32_t& getHandle(std::int32_t& out) const {
        out = handle();
        return out;
    }
    // The actor's radius: its object size across.
    float getRadius() const { return getPendingSizeX(); }
    // Bit n mod 32 of state word n / 32; false for a bit past the words.
    bool testStateBit(std::int32_t bit) const {
        if (bit < 0 || bit >= kStateWords * 32) return false;
        return (stateWords[bit / 32] >> (bit % 32) & 1u) != 0;
    }
    // The motion component and the main part's state-machine entry list, borrowed from the
    // actor layer (null: none yet; the scene API then answers its defaults).
    ActorMotionComponent* motionComponent = nullptr;
    ActorStateMachineEntryList* fsmEntryList = nullptr;
    // The clip word (level in bits 0-3) and the three clip scales; the actor layer reads them.
    std::uint32_t clipWord = 1;
    float clipScales[3] = {1.0f, 0.0f, 0.0f};
    // The actor's plain values the scene API reads and writes: the option word (switch 34),
    // the level byte, three sized values, three floats, the attribute word (bits 2-7 a
    // signed field), the link, byte and bind values and the bind pointer (borrowed).
    std::uint32_t optionWord = 0;
    std::uint8_t levelByte = 0;
    std::uint16_t valueU16 = 0;
    // Switches 17-19 store their value in the three 16-bit fields; switches 20 and 26 the two
    // values the special mode keeps.
    std::uint16_t switchFields[3] = {0, 0, 0};
    std::int32_t specialModeValues[2] = {0, 0};
    std::int8_t valueS8 = 0;
    std::int32_t value32 = 0;
    float floatValues[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t attributeWord = 0;
    std::int32_t linkValue = 0;
    std::uint8_t byteValue = 0;
    std::int32_t bindValue = 0;
    void* bindPointer = nullptr;
    // The word command 131 stores and the four floats of command 246 (selector 0 the base,
    // 1 the current value taken from the base, 2 and 3 the second and third values).
    std::int32_t actorWord = 0;
    float baseFloat = 0.0f, currentFloat = 0.0f, secondFloat = 0.0f, thirdFloat = 0.0f;
    // The third and fourth 16-byte names, the alternative name (empty: the spec record's
    // name is used) and the name-and-values block.
    FixedName thirdName{};
    FixedName fourthName{};
    FixedName altName{};
    struct NameAndValues {
        FixedName name{};
        float value = 0.0f;
        std::int32_t a = 0, b = 0;
    } nameAndValues;
    // Part switch 6 is on while its reference byte is non-zero or state word 5 bit 1 is set.
    std::uint8_t partSwitch6Refs = 0;
    bool partSwitch6On() const { return partSwitch6Refs != 0 || (stateWords[5] & 0x2) != 0; }
    static constexpr std::size_t kDisplayNameSize = 32;
    char displayName[kDisplayNameSize] = {};
    struct TargetRecord {
        std::int32_t mode = 0;
        std::int32_t first = 0;
        std::int32_t second = 0;
        std::int32_t value = 0;
    } target;

    // Each action part keeps its own two spec names; the actor's current spec is charaSpecName
    // and its base spec (the one it was created with) is extraName.
    static constexpr std::int32_t kActionParts = 30;
    // The spec's motion prefix (up to four characters) and the switch that tries "d" names
    // first; the spec binding fills them. The spec name of weapon slot 0.
    char motionPrefix[5] = {};
    bool motionPrefixFlag = false;
    FixedName weaponName{};
    // The collision group the scene's contact tests read (-1: none yet).
    std::int32_t actorCollisionGroup = -1;
    // The character the protagonist stands in for while object flag bit 31 is set (empty: none).
    FixedName replacementCharaName{};

    // The main part's action notifications (the action controller's listener).
    void onActionStart(SceneActorActionController* controller) override;
    void onActionEnd(SceneActorActionController* controller) override;
    void onActionLoop(SceneActorActionController* controller, std::int32_t count) override;

    // ---- Prop clips and holds (SceneActorActionProperty.cpp) ----
    // Flag word 1 bit 30.
    bool isBattleActor() const;
    // One prop clip of the action part partIndex is playing; 0 unless a handler answers.
    std::int32_t onActionProperty(std::int32_t partIndex, std::int32_t category, const ActionPropOperands& clip);
    // The actor stands still for frames of 30 a second; a negative count is 6.
    void holdForFrames(std::int32_t frames);
    void onActiveChanged(bool active) override;
    // The visibility the scene API set: the main part is physics-driven while visible.
    void onVisibilityChanged(bool visible) override {
        if (actionController) actionController->setMainPhysicsDriven(visible);
    }
    void setProxyActive(bool active);
    void setCollisionModeB(bool on);

    // ---- Character spec (SceneActorCharaSpec.cpp) ----
    // Rows are borrowed from the loaded sheets and cleared at every binding.
    void resolveCharaRows();
    void setInitialCharaSpec(const FixedName& name);
    void applyCharaSpec();
    // The motion-name prefix of the character: the text the data-sheet manager gives for the
    // spec row's word 5 (low 12 bits, column 1), at most 15 characters; empty without a row.
    void getMotionPrefix(FixedName* out) const;
    // Nothing for the current name unless forced.
    void rebindCharaSpec(const FixedName& name, bool force);
    // The element text of weapon part 1-4 (kind 0 its element, 1 its other element); null
    // for other parts and kinds. Valid until the next call on the thread.
    const char* getWeaponElementName(std::int32_t partIndex, std::int32_t kind);
    // An attach point computed from data that names nothing is reported; nothing attaches.
    void attachWeaponPart(std::int32_t partIndex, std::int32_t kind);
    void attachStyleDecoration();
    // Row values, with their defaults without the row.
    float getGroundThreshold() const;          // 0.01
    std::int32_t getAssumedJumpFrames() const;  // 10
    float getCheckStepOffset(std::int32_t n) const;  // 0.03, also for n outside 0-5
    // "check_step_0" ... "check_step_5"; 0.03 for any other name and for null.
    float getCheckStepOffsetByName(const char* name) const;
    float getVolumeCoefficient() const;  // 1.0
    // The family's offset x 0.1 x 1.2 in single precision; 0 without a family row.
    float getHighJumpOffset() const;
    std::int32_t getSoundRangeType() const;  // 1
    // A random loop count for the idle (aggressive 0-1, idle 0-2): between n / 2 and n, n from
    // the family (plus 4 for the first idle) or 3 without one. 0 outside the ranges.
    std::int32_t getIdleLoopCount(std::int32_t aggressive, std::int32_t idleIndex) const;
    // Gimmick states 37380-37383 through the spec's r_gimmicstate digits; others unchanged.
    std::int32_t remapGimmickState(std::int32_t id) const;
    // Bit 0-31 of the part's second mesh mask; another bit number is reported and ignored.
    void setMeshMaskBit(std::int32_t partIndex, std::int32_t bit, bool set);

    // ---- Forwarding (SceneActorForwarding.cpp); neutral values without the component ----
    bool isState0x8001() const;
    bool isState5() const;
    bool isState6Or0x8002() const;
    bool isMoving() const;
    bool isState32() const;
    bool isRootStateLadder() const;
    bool isLadderState33Or35Or36() const;
    bool isState40() const;
    bool isState44To47() const;
    bool isState44To46() const;
    bool isLedgeState49To51() const;
    bool isLedgeState49Or51() const;
    bool isState52() const;
    bool isFreeState() const;
    bool isState0x30000() const;
    bool isState0x30000WithInt0() const;
    bool isJumping() const;
    std::int32_t sendFsmEvent(std::int32_t event, std::int32_t value);
    std::int32_t getFsmInt(std::int32_t i) const;  // -1 without a context
    std::int32_t getFsmIntOrZero(std::int32_t i) const;
    // -1.0 without a context and for an index outside 0-7.
    float getFsmFloat(std::int32_t i) const;
    void setFsmInt(std::int32_t i, std::int32_t v);
    void setFsmFloat(std::int32_t i, float v);
    std::int32_t getTimeInState() const;
    void advanceActions(std::uint32_t actorMs, std::uint32_t sceneMs);
    float getModelScale() const;
    // Identity, then the controller's matrix.
    void getActorMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const;
    float getPartSpeed() const;
    // Tuning B value 1-3 back to its A value.
    void restoreOwnerTuningB(std::int32_t which);
    bool hasMotion(const FixedName& name, bool modelSpecific);
    void clearPartsDrawGroup();
    FixedName getPartModelName(std::int32_t index) const;
    // For the scene API: a part outside 0-29 or an element outside 0-206 is reported and
    // ignored.
    void setPartActivationAllowedAt(std::int32_t partIndex, bool flag);
    void attachPartToMainAt(std::int32_t partIndex, std::int32_t elementId);
    float getCurrentFrame() const;
    float getCurrentEndFrame() const;
    void setCurrentFrame(float frame);
    // All: the linked part and every part; else the main part. The waiting task goes.
    void stopPlainActions(bool all);
    bool isActionPlaying(const FixedName& name) const;
    // Bit 28 of the second flag word on this actor and each carrier up the chain; the last
    // actor reached, null for a stale handle or a loop.
    SceneActor* markCarrierChain();
    // 4-6 or 0x8000-0x8002, or the context's frame bit 2 (the move control's kind comes with
    // the movement controls: none is kind 4 yet).
    bool isJumpingOrLanding() const;
    // Stance 0 (1 to sheathe), and for the player the main part not playing the opposite
    // motion ("z_wep_in" / "z_wep_out").
    bool canDrawWeapon();
    bool canSheatheWeapon();
    // State 0 and stance 0: out = bank A int 3, result bank A int 1; otherwise out 0, -1.
    std::int32_t getIdleIndexes(std::int32_t& out) const;
    void setFsmMoveKind(std::int32_t kind);
    void setFsmStance(std::int32_t stance, bool notify, std::int32_t value);
    std::int32_t getFsmMoveKind() const;  // 0 without a context
    std::int32_t getFsmStance() const;    // -1
    std::int32_t getFsmDirHalf() const;
    std::int32_t getFsmDirQuadrant() const;
    std::int32_t getFsmTurnSector() const;
    std::int32_t getFsmCurrentValue() const;
    std::int32_t getFsmAppliedMoveKind() const;
    std::int32_t getFsmWalkStyle() const;
    void getFsmDirAngle(float& out) const;
    void getFsmTurnAngle(float& out) const;
    void getFsmPreviousTurnAngle(float& out) const;
    float getFsmFloatValueA() const;
    float getFsmFloatValueB() const;
    void setFsmAppliedMoveKind(std::int32_t v);
    void setFsmSubValue1(std::int32_t v);
    void setFsmWalkStyle(std::int32_t v);
    void setFsmSubValue3(std::int32_t v);
    void addFsmInt(std::int32_t i, std::int32_t v);
    void getFsmVectorB1(Varn::Kiva::Engine::Math::Vector& out) const;
    static void getFsmZeroAngle(float& out) { out = 0.0f; }
    void setFsmIntB(std::int32_t i, std::int32_t v);
    void setFsmFloatB(std::int32_t i, float v);
    std::int32_t getFsmIntB(std::int32_t i) const;  // -1
    float getFsmFloatB(std::int32_t i) const;       // -1.0
    void setFsmVectorA(std::int32_t i, const Varn::Kiva::Engine::Math::Vector& v);
    Varn::Kiva::Engine::Math::Vector getFsmVectorA(std::int32_t i) const;
    void setFsmVectorB(std::int32_t i, const Varn::Kiva::Engine::Math::Vector& v);
    Varn::Kiva::Engine::Math::Vector getFsmVectorB(std::int32_t i) const;
    void setFsmNameA(std::int32_t i, const FixedName& name);
    FixedName getFsmNameA(std::int32_t i) const;
    void setFsmName(std::int32_t i, const FixedName& name);
    FixedName getFsmName(std::int32_t i) const;
    std::int32_t runFsmNativeHandler(std::int32_t state, std::int32_t event);
    // Posted through the scene: state 0x30000 with the value (forgetting the previous state),
    // and event 0xC0000 with 0.
    void requestState0x30000(std::int32_t value);
    void sendEvent0xC0000();
    // The controller's values and switches; nothing (0) without a controller.
    void fadeParts(float target, float duration, std::int32_t channel);
    std::int32_t getCharaAuxId() const { return charaAuxId; }
    std::int32_t getCharaSpecId() const { return charaSpecId; }
    float getOwnerTuningB1() const;
    float getOwnerTuningB2() const;
    void setOwnerTuningB1(float x);
    void setOwnerTuningB2(float x);
    void setOwnerTuningB3(float x);
    void enableModelOffset();
    void setModelOffsetInUse(bool flag);
    bool testMainPartFlag(std::int32_t bit) const;
    void setMainProxySwitch6(bool flag);
    Varn::Kiva::Engine::Fw::SceneObject::Actor* getPartEngineActor(std::int32_t index) const;
    void returnAdoptedPart();
    // Slot 15: the linked part, then every part (only the first with flag bit 4); the waiting
    // task goes when the action was the main part's current one. Slot 16: every part.
    void stopAction(const FixedName& actionId, std::int32_t flags);
    void stopAllActions();
    void releaseAdditiveActions();
    float getFrameOfAction(const FixedName& actionId) const;
    void finishAction(const FixedName& actionId);
    void requestRootMotion(std::int32_t kind);
    std::uint32_t getMainPartStateWord() const;
    bool isMainPartBehaviourBit2Set() const;
    float getPartFadeProduct() const;  // 0.0 without parts
    // The GUI's marker icons are released and forgotten; modelFlags bits 0, 1, 15 and 16 and
    // actorFlags bit 2 cleared.
    void resetGui();
    void setGuiToggle16(bool flag) { modelFlags = flag ? modelFlags | (1u << 16) : modelFlags & ~(1u << 16); }
    // The database character the actor stands for, by its character id (-1 none); the
    // database's handle on it is built from the id above the scene.
    std::int32_t charaHandle = -1;
    void setCharaHandle(std::int32_t charaId) { charaHandle = charaId; }
    // The database character's field index and battle handle (charaAuxId and charaSpecId),
    // handed on to the action controller, whose parts carry them in their user data as the
    // owner's two values.
    void setFieldIndex(std::int32_t index) {
        charaAuxId = index;
        if (actionController) actionController->setPartsOwnerValues(charaAuxId, charaSpecId);
    }
    void setBattleHandle(std::int32_t handle) {
        charaSpecId = handle;
        if (actionController) actionController->setPartsOwnerValues(charaAuxId, charaSpecId);
    }
    std::int32_t getCharaHandle() const { return charaHandle; }
    void setCommandId(std::int32_t v) { commandId = v; }
    std::int32_t setRoleCode(std::int32_t v) { return roleCode = v; }
    // The debug view's draw kinds for a type value: 1 (0, 3), 2 (1, 4), 3 (1, 3), else (0, 4).
    static void getDebugDrawKinds(std::int32_t type, std::int32_t& out1, std::int32_t& out2);
    // The actors' small-node pool: five free lists by size class (up to 32 bytes, then one
    // per further 32 up to 160), each under its own lock inside the pool lock; a node's first
    // word links it. Larger sizes (and 0) are refused with a report: false.
    static constexpr std::size_t kPoolNodeClassBytes = 32, kPoolNodeClasses = 5;
    static std::int32_t poolNodeClass(std::size_t size);  // -1 outside 1-160
    static bool returnPoolNode(void* node, std::size_t size);
    // A node of the size's class, null when its list is empty.
    static void* takePoolNode(std::size_t size);
    static std::int32_t poolNodeCount(std::int32_t sizeClass);

    // ---- Movement speed, stance and jumps (SceneActorMove.cpp) ----
    // Move and turn speed from the family row by stance and movement kind; false while a
    // speed ramp (flag word 2 bit 4) still runs.
    bool updateMoveSpeed();
    // The speed updateMoveSpeed settles on for a movement kind (1 walk, 2 run) in the current
    // stance, without a ramp; 0 without a family row.
    float familyMoveSpeed(std::int32_t kind) const;
    void setMoveKind(std::int32_t kind);
    // Values of 1000 and above are stored as they are; quiet sends no refresh.
    void setStance(std::int32_t stance, bool quiet);
    void fixStance1();
    void setForcedStance1(bool on);
    // Kind 1 walk, 2 run; other kinds store nothing.
    void setSpeedScale(std::int32_t kind, float value);
    // Kinds 1-3 start a jump from the move control's jump record; any other kind sets up a
    // jump from the jump height.
    void jump(std::int32_t kind);
    void setJumpHeight(float height);

    // ---- State requests, steps and queries (SceneActorMove.cpp) ----
    void requestState(std::int32_t state, std::int32_t argument, bool forgetPrevious, bool keepStance);
    // Conditions 0-31 (others ignored; false); 3 is bit 9 or bit 10.
    void setCondition(std::int32_t n, bool on);
    bool testCondition(std::int32_t n) const;
    // Bits 0-63 (others ignored; false).
    bool testScriptBit(std::int32_t n) const;
    void setScriptBit(std::int32_t n, bool value);
    // Steps 0-11; others do nothing.
    void performStateStep(std::int32_t step);
    std::int32_t queryActor(std::int32_t query, std::int32_t argument);
    // Part n by code; 0 or less: parts 1-29.
    void attachWeaponParts(std::int32_t n, std::int32_t code);

    // Sets or clears mask in the first physics flag word of every part.
    void setPartsPhysicsBits(std::uint32_t mask, bool set);

    // ---- World queries (SceneActorClimb.cpp) ----
    // The slope under the actor along direction (radians), only while the field's player
    // controller is in state 4 and the ground under the actor is "Material" 5; 0 otherwise.
    float getSlopeAngle(const Varn::Kiva::Engine::Math::Vector& direction);
    // A ladder 1.5 along direction from 0.45 above (upward) or below the position: 1 with the
    // middle of the hit face's x and z range at its top (upward) or foot and the unit face
    // normal; 0 when the centre ray hit anything else, -1 when it hit nothing. The player
    // also tries rays turned by 30 degrees either way.
    std::int32_t findLadder(const Varn::Kiva::Engine::Math::Vector& position,
                            const Varn::Kiva::Engine::Math::Vector& direction, bool upward,
                            Varn::Kiva::Engine::Math::Vector* outPosition, Varn::Kiva::Engine::Math::Vector* outNormal);
    // A ladder face within 0.8 ahead at 0.45 or 0.55 above the actor.
    bool isLadderInFront();
    // The "pop" appearance: the pop effect twice on the actor, the pop sound, modelFlags bit 1.
    void popIn();
    // What getSlopeAngle makes of a slope hit: acos of the normalised (normal.y, d) pair's
    // second component minus a right angle, with d = direction . normal; the cosine is kept in
    // [-1, 1].
    static float slopeAngleFromNormal(const Varn::Kiva::Engine::Math::Vector& direction,
                                      const Varn::Kiva::Engine::Math::Vector& normal);

    // ---- Transformation sequence (SceneActorTransform.cpp) ----
    // Steps 0-5 (0, 5 reset; 1, 4 start; 2 end; 3 cancel) of the kind in layoutFlags bits
    // 15-19; the phase is bits 20-21 (0 idle, 1 running, 2 ending).
    void transformStep(std::int32_t step);
    // Step 6 finishes an ending; other steps do nothing while ending.
    void requestTransformStep(std::int32_t step);
    // Kinds 0-12; another kind is reported and the kind stays.
    void setTransformKind(std::int32_t kind);
    std::int32_t transformKind() const { return static_cast<std::int32_t>((layoutFlags >> 15) & 0x1F); }
    std::int32_t transformPhase() const { return static_cast<std::int32_t>((layoutFlags >> 20) & 0x3); }
    // The model update's part: an ending show finishes once all its effects are gone.
    void updateTransformEnding();
    std::int32_t transformEffectHandles[3] = {-1, -1, -1};
    FixedName transformSoundName{};

    // ---- State sounds and voices (SceneActorSound.cpp) ----
    // Kind -1: the current root state's. Muted by condition 1; once per frame while the state
    // stays; a carrier plays first.
    void playStateSound(std::int32_t kind);
    void playVoice(std::int32_t kind);
    // A voice state handed over directly (the scene API's call): the lip-sync dispatcher takes
    // its own reference, as a report of the state sound does.
    void notifyLipSync(const sound::SoundHandle& handle) { lipSyncDispatcher.onStateChanged(handle); }
    // The main part's enhance controller (SceneActorActionPlayerEnhance.cpp); nothing without
    // it. startLipSync starts a line (gestures when a is non-zero; b 0 restricts them);
    // setLipSyncData only changes the data (quietly when a is non-zero).
    void startLipSync(const FixedName& name, std::int32_t a, std::int32_t b);
    void setLipSyncData(const FixedName& name, std::int32_t a);
    // The weight of expression channel index (0 brows, 1 eyes, 2 mouth) in row set (0-3) of
    // the face; other values change nothing.
    void setExpressionValue(std::int32_t index, float value, std::int32_t set);
    // The face's expression code in a row (0-3; others change nothing); nothing without a face.
    void setExpression(std::int32_t code, std::int32_t row);
    // The scene frame counter at the last state sound.
    std::uint32_t stateSoundFrame = 0;
    // The sound layer's binding of a playing sound to an attach point of the actor: through the
    // main part's engine actor while canBindSe holds (dropped with a print otherwise); without
    // an engine actor the sound takes the actor's position while stateFlags bit 30 is set,
    // and is reported otherwise.
    void bindSe(const sound::SoundHandle& handle, const FixedName& element);
    // False only for an actor that is neither the player nor a party member (roles 1 and 4)
    // with flag word 1 bit 31 and flag word 2 bit 31 set.
    bool canBindSe() const;
    // The translation of the named attach point's world matrix; false, out untouched, for an
    // empty name or without the matrix (the name is reported).
    bool getElementPosition(const char* name, Varn::Kiva::Engine::Math::Vector* out) const;
    void bind(const sound::SoundHandle& handle, const FixedName& element) override { bindSe(handle, element); }
    Varn::Kiva::Engine::Math::Vector getElementPosition(const FixedName& element) override;

    // ---- Distance levels (SceneActorDistanceControl.cpp) ----
    // Bit 1 of actorFlags; bit 6 of updateDisableMask is clear while that bit is set or
    // showHoldCount is not 0.
    void setDistanceVisible(bool visible);

    // ---- Riding a carrier (SceneActorRide.cpp) ----
    // Gets off the current carrier, then on the new one (-1: only off). A carrier that is not
    // a live actor, is this actor or already rides it (through its own carriers) is refused:
    // ridingTarget stays -1.
    void setCarrier(std::int32_t carrier, bool snapToGround, char mode);

    // ---- Carried layout objects (SceneActorRide.cpp) ----
    // A layout instance that travels with one of the actor's nodes (a moving floor it carries),
    // with the last position and rotation handed to it.
    struct CarriedLayout {
        Layout::VireoLayoutInstanceObject* instance = nullptr;
        std::int32_t node = 0;
        float lastPosition[4] = {};
        float lastRotation[4] = {};
    };
    static constexpr std::uint32_t kCarriedARegistered = 1u << 16;
    static constexpr std::uint32_t kCarriedBRegistered = 1u << 17;
    CarriedLayout carriedLayoutA, carriedLayoutB;
    // Low 16 bits: the value given with the attachment; bits 16 and 17: A and B registered as
    // moving floors.
    std::uint32_t carriedLayoutWord = 0;
    // Registers A as a moving floor with the value (the low 16 bits are kept even without A);
    // nothing while layoutFlags bit 31 is set.
    void attachCarriedLayout(std::int32_t value);
    // Takes A off the moving floors; 0 without A.
    std::int32_t detachCarriedLayout();
    // A and B follow their node's world matrix (called by the model update).
    void followCarriedLayoutA();
    void followCarriedLayoutB();
    // What a follow makes of the node's matrix: the instance moves when the position changed
    // by more than 0.1 (squared 0.01) and turns when the angles changed by more than 1e-4
    // (squared 1e-8).
    void followCarriedLayout(CarriedLayout& layout, std::uint32_t registeredBit,
                             const Varn::Kiva::Engine::Math::Matrix44& node);
    // A's id, node, value, flag bit; the other outputs are fixed (0, -1, empty names, 0).
    void getCarriedLayoutInfo(FixedName* outId, std::int32_t* outNode, std::int32_t* outValue, float* outF,
                              bool* outFlag, std::int32_t* outIndex, FixedName* outName1, FixedName* outName2,
                              std::int32_t* outZero) const;
    // Commands 205 (A: parameter kinds 19 and 15) and 206 (B: kind 26) by the instance's name
    // in the current layout; a name that is not found, or of another kind, is reported.
    void attachCarriedLayoutAByName(const FixedName& name, std::int32_t node);
    void attachCarriedLayoutBByName(const FixedName& name, std::int32_t node);
    void releaseCarriedLayoutA();
    void releaseCarriedLayoutB();
    // Command 205's dispatch: v < 0 detaches (w != 0) or releases A (w == 0); v >= 0 with w
    // above 0xFFFF registers A with w's low half; otherwise A is taken up by name at node v.
    void runCarriedLayoutCommand(const FixedName& name, std::int32_t v, std::int32_t w);

    // ---- Debug view (SceneActorDebugView.cpp) ----
    // The actor's part of the scene's debug overlay, under each section's switch.
    void printDebugInfo();
    // An action history entry: its name and, in parentheses, its letters R B P F E A.
    static std::string formatActionHistoryEntry(const FixedName& id, std::uint32_t code);
    // The last five states oldest first ("<IDLE>→...", "<0x%08x>" above 15); empty without
    // a state machine or with an unused history.
    std::string formatStateHistory() const;

    // ---- Model (SceneActorModel.cpp) ----
    // Releases the model and builds it again from charaSpecName's row, at once or (deferred)
    // through the main queue; 0 without the row (printed, nothing set up).
    std::int32_t setUpFromCharaSpec(const FixedName& resource, std::uint32_t flags,
                                    ISceneActorModelListener* scaleSource, bool deferred, bool lockObject);
    void createModel(std::uint32_t flags, ISceneActorModelListener* listener);
    // The controller takes the scale; the main part's bounding half extents (times the scale
    // unless they are scaled already, w 1.0) become the object's size.
    void setModelScaleAndSize(float scale, bool extentsScaled);
    // The main model's draw switch by mask (distance levels); nothing without a drawable.
    void setModelDrawSwitch(bool on, std::uint32_t mask);
    // The deferred build: nothing for a handle that is no longer an actor or whose spec row is
    // gone by the time it runs; scene command 39 is posted once per actor.
    static std::int32_t onDeferredCreateModel(std::int32_t handle, std::uint32_t flags,
                                              ISceneActorModelListener* listener);
    static void createModelDeferred(std::int32_t handle, std::uint32_t flags, ISceneActorModelListener* listener);
    // The role's collision group for the main part and its fades (channel 1 of every part).
    void applyRoleCollision();
    // Takes back a queued plain build (flags 0, no listener) and lets the engine actors go.
    void releaseModel();
    // The body-type weight of the main model in fifteenths (0-15).
    std::int32_t bodyTypeStep = 0;

    // Blob shadow: the attach joint ("shadow_attach" or "body_hip", -1 when the model has
    // neither), the size pair, the scale and the drawable model (null: none).
    std::int32_t shadowAttachNode = -1;
    float shadowSize[2] = {0.0f, 0.0f};
    float scale = 1.0f;
    SceneActorModel* model = nullptr;

    // The disable bits (updateDisableMask, bits 1-15): enable clears the bit, otherwise it is
    // set; bit 0 and bits outside the mask are ignored. While any bit is set the actor's parts
    // are hidden and its model update stops early. The enable mask beside it: bit set =
    // enabled.
    void setDisableBit(std::int32_t bit, bool enable);
    std::uint32_t disableBits() const { return updateDisableMask; }
    std::uint32_t enableMask() const { return enableMask_; }
    void setEnableBit(std::int32_t bit, bool on);
    // The update-stop bits: while any is set the actor's update is stopped. A bit outside
    // 0..31 does nothing.
    void setUpdateStopBit(std::int32_t bit, bool on);
    std::uint32_t updateStopBits() const { return updateStopBits_; }

    // The main engine actor's model name (command 124 hands it over; props are named after it).
    FixedName modelName{};
    // The character resource the actor was made from; removeActorsWithKey matches it.
    FixedName resourceKey{};
    // What the actor's action part holds of a resource key: 0 until the actor layer lands.
    std::int32_t actionResourceCount(const FixedName& /*key*/) const { return 0; }

    // The actor that carries this one and the one it carries (-1 none).
    std::int32_t ridingTarget = -1;
    std::int32_t rider = -1;

    // What the ground ray cast reads of the actor until the actor layer keeps it: the
    // ground-following bit, the state byte, the movement mode and the object's time step (the
    // character kind is getCharaKind). Its position is its placement's (getWorldPosition).
    bool groundFollowing = false;
    std::uint8_t stateBits = 0;
    // Values the actor's action data keeps under 16-byte names, until the actor layer keeps
    // them; 0 for a name it does not hold.
    std::vector<std::pair<FixedName, float>> namedValues;
    float namedValue(const FixedName& name) const {
        for (const auto& v : namedValues)
            if (v.first == name) return v.second;
        return 0.0f;
    }

    // The push-outs' values until the actor layer keeps them (ScenePushOut.cpp): the weight
    // (negative: immovable; doubled under kFlagHeavy), the accumulated push and its count, the
    // stored forward direction, standing on ground and the ground's normal, the two collision
    // values (radius, height offset), the nearest object ahead, touch readiness, and what the
    // services asked of the actor (touches, movement, fade and behaviour resets).
    static constexpr std::uint32_t kFlagHeavy = 0x100000;        // in actorFlags
    static constexpr std::uint32_t kFlagPushOut = 0x40000000;    // in actorFlags
    static constexpr std::uint32_t kFlagTouchReady = 0x40000;    // in objectFlagWord2
    float pushWeight = 1.0f;
    Varn::Kiva::Engine::Math::Vector pushAccumulator{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint16_t pushCount = 0;
    Varn::Kiva::Engine::Math::Vector forward{0.0f, 0.0f, 1.0f, 0.0f};
    bool onGround = true;
    Varn::Kiva::Engine::Math::Vector groundNormal{0.0f, 0.0f, 0.0f, 0.0f};
    float collisionRadius = 0.5f;
    float collisionHeight = 0.0f;
    float nearestDistance = 1.0e30f;
    std::int32_t nearestHandle = -1;
    bool touchReady = false;
    std::vector<std::int32_t> touchedBy;
    std::int32_t movementResets = 0;
    std::int32_t behaviourResets = 0;
    void onTouchedBy(std::int32_t other) { touchedBy.push_back(other); }

    // The overlap resolution's values until the actor layer keeps them (SceneOverlap.cpp):
    // four flag words, the status byte, the collision group, the collision spheres (their count
    // in bits 0-2 of the collision word, the contact counter in bits 3-7), the push counter, the
    // frame's movement and the one requested by the move control, the moving direction, the
    // override movement, the posture and move-control type, the state machine's name slot 1,
    // the physics proxy and the "hip" node, the contact-reaction target and reaction resets.
    static constexpr std::uint32_t kMainCollision = 0x80000000u;
    static constexpr std::uint32_t kMainMovable = 0x80u;
    static constexpr std::uint32_t kMainPushed = 0x800u;
    static constexpr std::uint32_t kSecondExcluded = 1u << 17;
    static constexpr std::uint32_t kSecondFixed = 1u << 19;
    static constexpr std::uint32_t kThirdStay = 0x2u;
    static constexpr std::uint32_t kThirdCleared = 0x42u;
    static constexpr std::uint32_t kFourthExcluded = 1u << 22;
    static constexpr std::uint8_t kStatusLeftAlone = 0x10;
    static constexpr std::uint32_t kMoveOverride = 0x800u;
    static constexpr std::int32_t kMaxSpheres = 7;
    std::uint32_t mainFlags = 0, secondFlags = 0, thirdFlags = 0, fourthFlags = 0;
    std::uint8_t statusByte = 0;
    std::int32_t collisionGroup = -1;
    Varn::Kiva::Engine::Math::Vector spherePositions[kMaxSpheres] = {};
    float sphereRadii[kMaxSpheres] = {};
    std::uint8_t pushCounter = 0;
    // The push a contact lean puts on the actor: bit 0 of the push word while it pushes, and
    // the vector it last handed.
    std::uint32_t pushWord = 0;
    Varn::Kiva::Engine::Math::Vector pushVector{0.0f, 0.0f, 0.0f, 0.0f};
    void setPushVector(const Varn::Kiva::Engine::Math::Vector& v) { pushVector = v; }
    std::int32_t contactHandle = -1;
    Varn::Kiva::Engine::Math::Vector frameMovement{0.0f, 0.0f, 0.0f, 0.0f};
    bool hasMoveControl = false;
    Varn::Kiva::Engine::Math::Vector requestedMovement{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector moveDirection{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t movementFlags = 0;
    Varn::Kiva::Engine::Math::Vector overrideMovement{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t postureBits = 0;
    std::int32_t moveControlType = 0;
    FixedName stateName1{};
    bool proxyActive = false;
    Varn::Kiva::Engine::Math::Vector proxyBodyPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector proxyOffset{0.0f, 0.0f, 0.0f, 0.0f};
    bool hasHipNode = false;
    std::int32_t hipIndex = -1;
    Varn::Kiva::Engine::Math::Vector hipPosition{0.0f, 0.0f, 0.0f, 1.0f};
    bool hasContactReaction = false;
    std::int32_t contactReactionTarget = -1;
    std::int32_t reactionResets = 0;
    Varn::Kiva::Engine::Math::Vector getFrameMovement() const { return frameMovement; }
    void setFrameMovement(const Varn::Kiva::Engine::Math::Vector& m) { frameMovement = m; }
    std::int32_t sphereCount() const { return static_cast<std::int32_t>(collisionWord & 7u); }
    std::int32_t contactCounter() const { return static_cast<std::int32_t>((collisionWord >> 3) & 0x1Fu); }
    void setContactCounter(std::int32_t c) {
        collisionWord = (collisionWord & ~0xF8u) | ((static_cast<std::uint32_t>(c) & 0x1Fu) << 3);
    }
    bool isCharaKind33To36() const {
        const std::int32_t kind = getCharaKind();
        return kind >= 33 && kind <= 36;
    }
    std::int32_t movementMode = 0;
    float timeStep = 1.0f;

    // What the move control reads of the actor and asks of it (SceneActorMoveControl.cpp).
    // Until the actor's engine body is kept here: no suspend reason, a body that is ready and
    // follows the pending transform, no motion inputs, no chara spec row.
    std::uint16_t suspendMask = 0;
    bool isBodyReady() const { return true; }
    // The engine body's world matrix; an actor without a body answers its pending global
    // matrix, which is what places it then.
    void getEngineMatrix(Varn::Kiva::Engine::Math::Matrix44& out);
    // Copies the engine body's matrix into the object's transform: its position always, its
    // rotation only when asked and the actor's no-turn flag is clear. Without a body the
    // transform stays as its writers left it.
    void pullEngineMatrix(bool withRotation);
    // The character kind: the state code that the action controller of the chain's root actor
    // keeps (the rider chain followed as getRootState does); -1 when that actor has no
    // controller.
    std::int32_t getCharaKind() const;
    // The current state of the actor's own state machine (no rider chain); 0 without one.
    std::int32_t getMotionStateValue() const;
    bool isBodyFlagSet() const { return false; }
    // The player while the scene's player jump-cancel switch is on.
    bool refusesJump();
    float getExtraJumpHeight() const { return 0.0f; }
    // Ends the fall and the vertical jump of the move control.
    void onJumpEnd(bool landingTest);
    void onJumpRising() {}
    Varn::Kiva::Engine::Math::Vector getMotionInput(std::int32_t /*index*/) const {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }

    // Occluder fade: object flag bits, the actor's box flag, its bounds (when known), its own
    // fade distance and its fade byte (bit 4: use the stored one-shot time). Fades are
    // recorded here until the actor layer draws them.
    static constexpr std::uint32_t kFlagFadeNearCamera = 0x40000;
    static constexpr std::uint32_t kFlagShowAtOnce = 0x10000000;
    static constexpr std::uint32_t kBoxFlagFade = 0x100;
    std::uint32_t boxFlags = 0;
    bool hasBounds = false;
    Varn::Kiva::Engine::Math::Vector bounds[2] = {};
    float fadeDistance = 0.0f;
    std::uint8_t fadeByte = 0;
    float storedFadeTime = 0.0f;
    float fadeAlpha = 1.0f;
    float fadeTime = 0.0f;
    std::int32_t fadeLayer = -1;
    std::int32_t fadeRequests = 0;
    void startFade(float alpha, float time, std::int32_t layer) {
        fadeAlpha = alpha, fadeTime = time, fadeLayer = layer;
        ++fadeRequests;
    }

    // ---- What the character proxy reads of its owner (SceneActorCharacterProxy.cpp) ----
    // The next move keeps to vertical motion (the proxy clears the request when it reads it);
    // the fall notice: while the switch is on, a walker that loses its ground gets event
    // 0x10206 with (fallEventCode << 24) | (1 when fallEventTarget is not -1).
    bool verticalOnlyRequest = false;
    bool fallNoticeEnabled = false;
    std::int32_t fallEventCode = 0;
    std::int32_t fallEventTarget = -1;

private:
    std::uint32_t enableMask_ = 0xFFFFFFFFu;
    std::uint32_t updateStopBits_ = 0;
};

// The camera's parameter set: 80 bytes of floats and words (no pointers), copied whole by
// the camera's sync. Field-of-view angles in radians.
struct CameraParams {
    Varn::Kiva::Engine::Math::Vector listenerPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector focusPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float fov[2] = {0.6108653f, 0.6108653f};  // 0 the main projection, 1 the second parameter set
    float nearClip = 0.1f;
    float farClip = 2000.0f;
    float aspect = 1.7777778f;
    std::uint32_t fadeWord = 0;  // bit 0 enabled, bit 1 by bounds
    float fadeValues[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t cameraFlags = 0x3;
};
static_assert(sizeof(CameraParams) == 80, "the parameter set keeps its 80 bytes");

// The camera values of the scene's camera evaluation that are not camera parameters (the
// occluder fade of the frame, the aim and the API's stored vector), and the names of the
// camera flag bits.
struct SceneCameraComponent {
    static constexpr std::uint32_t kFlagScreenEnv = 0x1;  // bit 0: feeds the data sheet
    static constexpr std::uint32_t kFlagLive = 0x2;       // bit 1: drives the environment
    static constexpr std::uint32_t kFlagAux = 0x4;        // bit 2
    static constexpr std::uint32_t kFlagSoundAim = 0x8;   // bit 3: uses the listener point
    static constexpr std::uint32_t kFlagSelected = 0x10;  // bit 4: what a selection answers
    static constexpr std::uint32_t kFlagFocus = 0x20;     // bit 5: uses the focus point
    Varn::Kiva::Engine::Math::Vector target{0.0f, 0.0f, -1.0f, 1.0f};
    Varn::Kiva::Engine::Math::Vector up{0.0f, 1.0f, 0.0f, 0.0f};
    // The occluder fade of this frame: whether it applies, box tests, the player's thresholds.
    bool fadeOccluders = false;
    bool fadeBoxTests = false;
    float fadePlayerNear = 0.0f;
    float fadePlayerFar = 0.0f;
    Varn::Kiva::Engine::Math::Vector value{0.0f, 0.0f, 0.0f, 0.0f};
};

// The scene object of type 2: its matrix is the camera's placement (rows right, up, viewing
// direction, eye) and it carries the double-buffered camera parameters. Writers that pass
// lock true hold the object lock; a main-thread writer inside the direct-write window writes
// the current set (and the pending one when no deferred write of that group waits), every
// other writer fills the pending set, marks the group dirty and posts the sync.
class SceneCamera : public SceneObject {
public:
    // Dirty bits, one per writer group.
    static constexpr std::uint16_t kDirtyFov = 0x001;
    static constexpr std::uint16_t kDirtyClip = 0x002;
    static constexpr std::uint16_t kDirtyFeedsDataSheet = 0x004;
    static constexpr std::uint16_t kDirtyDrivesEnvironment = 0x008;
    static constexpr std::uint16_t kDirtyAux = 0x010;
    static constexpr std::uint16_t kDirtyUseListener = 0x020;
    static constexpr std::uint16_t kDirtyListenerPoint = 0x040;
    static constexpr std::uint16_t kDirtyUseFocus = 0x100;
    static constexpr std::uint16_t kDirtyFocusPoint = 0x200;

    SceneCamera* asCamera() override { return this; }
    Varn::Kiva::Engine::Math::Vector getWorldPosition() const override { return globalMatrix[3]; }
    // Null when the camera carries no component.
    SceneCameraComponent* cameraComponent() { return hasComponent ? &component : nullptr; }
    // The field camera's lens: half the vertical field of view in radians, the clip planes
    // and the aspect (the camera's own writers, locked).
    void setProjection(float halfFieldOfView, float nearPlane, float farPlane, float aspect) {
        setProjection(halfFieldOfView * 2.0f, nearPlane, farPlane, aspect, true);
    }
    void setAimPoint(const Varn::Kiva::Engine::Math::Vector& aim) { component.target = aim; }

    // ---- Parameters (SceneCameraParams.cpp) ----
    void setListenerPoint(const Varn::Kiva::Engine::Math::Vector& p, bool lock);
    void setFocusPoint(const Varn::Kiva::Engine::Math::Vector& p, bool lock);
    // index 0 or 1; another index writes nothing (reported).
    void setFov(float radians, std::uint8_t index, bool lock);
    void setProjection(float fov0, float nearClip, float farClip, float aspect, bool lock);
    void setClipRange(float nearClip, float farClip, bool lock);
    void setFeedsDataSheet(bool value, bool lock);
    void setDrivesEnvironment(bool value, bool lock);
    void setAuxFlag(bool value, bool lock);
    void setUseListenerPoint(bool value, bool lock);
    void setUseFocusPoint(bool value, bool lock);
    static float clampNearClip(float value) { return value < 0.1f ? 0.1f : value; }
    // The smaller of the value and the background's far limit, asked on every call.
    static float clampFarClip(float value);
    // Always locked and deferred: shows at the next sync.
    void setActorFadeParams(bool enabled, float value1, float value2, float value3, float value4, float value5,
                            bool byBounds);
    // index 0 or 1; another index reads index 0 (reported).
    float getFov(std::uint8_t index, bool pending) const;
    void getProjection(float& fov0, float& nearClip, float& farClip, float& aspect) const;
    void getActorFadeParams(bool& enabled, float& value1, float& value2, float& value3, float& value4,
                            float& value5, bool& byBounds) const;
    bool getListenerPoint(Varn::Kiva::Engine::Math::Vector& out) const;
    bool getFocusPoint(Varn::Kiva::Engine::Math::Vector& out) const;
    bool getFeedsDataSheet() const { return (currentParams.cameraFlags & 0x1u) != 0; }
    bool getDrivesEnvironment() const { return (currentParams.cameraFlags & 0x2u) != 0; }
    bool getUseFocusPoint() const { return (currentParams.cameraFlags & 0x20u) != 0; }

    // ---- Placement ----
    // The look-at matrix written as the camera's own matrix (setLookAt) or so that its global
    // matrix is it (setLookAtGlobal). Eye and target closer than 1e-6, or an up parallel to
    // the view, keep the matrix and lookAtPoint, with a report.
    void setLookAt(const Varn::Kiva::Engine::Math::Vector& eye, const Varn::Kiva::Engine::Math::Vector& target,
                   const Varn::Kiva::Engine::Math::Vector& up);
    void setLookAtGlobal(const Varn::Kiva::Engine::Math::Vector& eye, const Varn::Kiva::Engine::Math::Vector& target,
                         const Varn::Kiva::Engine::Math::Vector& up);
    // The object's sync, then the pending parameters over the current ones under the lock.
    void syncTransform(std::int32_t flag) override;
    // Every transform write refreshes globalMatrix.
    void onTransformChanged() override { refreshGlobalMatrix(); }

    // The placement the scene's camera evaluation reads: the camera's global matrix, kept by
    // every matrix write and sync (row vectors, translation in row 3).
    Varn::Kiva::Engine::Math::Matrix44 globalMatrix = identity();
    SceneCameraComponent component;
    bool hasComponent = true;
    Varn::Kiva::Engine::Math::Vector viewOffset{0.0f, 0.0f, 0.0f, 0.0f};
    Varn::Kiva::Engine::Math::Vector lookAtPoint{0.0f, 0.0f, 0.0f, 0.0f};
    CameraParams currentParams;
    CameraParams pendingParams;
    std::uint16_t paramsDirty = 0;

private:
    template <class Write>
    void writeParams(bool lock, std::uint16_t dirty, Write write);
    void setFlag(std::uint32_t bit, std::uint16_t dirty, bool value, bool lock);
    bool lookAt(Varn::Kiva::Engine::Math::Matrix44& out, const Varn::Kiva::Engine::Math::Vector& eye,
                const Varn::Kiva::Engine::Math::Vector& target, const Varn::Kiva::Engine::Math::Vector& up);
    void refreshGlobalMatrix() { getGlobalMatrix(&globalMatrix); }
    static Varn::Kiva::Engine::Math::Matrix44 identity() {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }
};

// The scene object of type 3: a background object that carries one static body at run time,
// the battle space whose walls keep the combatants inside. Its form (2 box, 3 cylinder) and
// size (half width or radius, half height, half depth) give the boundary; the object's origin
// is at the bottom of the space.
class SceneBgRuntimeObject : public SceneObject {
public:
    static constexpr std::int32_t kDefaultCollisionGroup = 18;
    static constexpr std::uint32_t kCylinderSides = 32;

    SceneBgRuntimeObject();
    ~SceneBgRuntimeObject() override;
    SceneBgRuntimeObject* asBgRuntimeObject() override { return this; }
    // Scene command 175: (re)builds the boundary walls selected by the switches (a: the side
    // walls, b: the floor, c: the ceiling) and the body in the physics world; with a set the
    // object becomes the scene's battle space.
    void createRigidBody(bool a, bool b, bool c);
    // Scene command 176; a body that exists takes it at once.
    void setCollisionGroup(std::int32_t group);
    void releaseRigidBody();
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body() const { return body_; }
    bool registered() const { return registered_ != 0; }
    // The boundary mesh's bytes (empty without a boundary).
    std::size_t boundarySize() const;
    const unsigned char* boundaryData() const;

    // The word the scene copies when this object takes the background focus.
    std::int32_t focusWord = 0;
    // The collision group its rigid body gets.
    std::int32_t collisionGroup = kDefaultCollisionGroup;

private:
    struct Boundary;
    Boundary* boundary_ = nullptr;  // outlives the body built on it
    Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body_ = nullptr;
    std::int32_t registered_ = 0;
};

class SceneWorld : public SceneObject, public SceneTriggerSource {
public:
    SceneWorld* asWorld() override { return this; }
    SceneTriggerSource* asTriggerSource() override { return this; }
    void fireTriggerEvent(std::int32_t event, const SceneValue16& first, const SceneValue16& second) override;
};

class SceneOverlapObject;

// An object whose only body is one overlap shape (SceneOverlapObject.h), placed at its
// global matrix times overlapOffset on every sync.
class SceneObstacle : public SceneObject, public SceneTriggerSource {
public:
    SceneObstacle() {
        overlapOffset.setIdentity();
        setFlagBits(1u << 1, true);  // in the selected debug-shape pass
    }
    ~SceneObstacle() override;
    SceneObstacle* asObstacle() override { return this; }
    SceneTriggerSource* asTriggerSource() override { return this; }
    void fireTriggerEvent(std::int32_t event, const SceneValue16& first, const SceneValue16& second) override;
    void syncTransform(std::int32_t flag) override;
    // The overlap body of a type (0..4, see obstacleOverlapShape) in mode 1; another type or
    // a body that cannot be made stops the program.
    void createOverlapBody(std::int32_t type, float a, float b, float c);
    void setCollisionMatrix(const Varn::Kiva::Engine::Math::Matrix44& m);
    void updateCollision();
    void getCollisionMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const { *out = overlapOffset; }
    void getCollisionInverseMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;

    // A contact a swept attack found for this obstacle: the point, the normal into the body,
    // the sweep's end (the obstacle's side has no body) and the body touched. It joins the
    // overlap list as a shape-group hit; a body of no overlap controller adds nothing.
    void addSweptContact(const Varn::Kiva::Engine::Math::Vector& point, const Varn::Kiva::Engine::Math::Vector& normal,
                         const Varn::Kiva::Engine::Math::Vector& end, const void* body);

    SceneOverlapObject* overlapBody = nullptr;  // owned
    // The overlap list (mode 2: per touched object and shape group, its farthest contact),
    // made with the first contact; null until then. The obstacle's user reads and clears it.
    SceneActorOverlapResult* overlapList() const { return overlapList_; }
    Varn::Kiva::Engine::Math::Matrix44 overlapOffset;
    std::int32_t overlapReports = 0;  // contacts the body reported

private:
    static void onOverlap(void* owner, const Varn::Kiva::Engine::Kinet::RigidDynamics::ContactEvent* event);
    SceneActorOverlapResult* overlapList_ = nullptr;  // owned
};

}  // namespace vireo::scene
