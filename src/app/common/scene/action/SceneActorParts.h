// The records a scene actor embeds: a request to play an action, the queue entries of
// pending requests, the timed value overrides, the edge (outline) fades and the action
// controller as far as the actor reaches it before its parts exist.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

class SceneActor;

// How one action is to be played; the controller reads it unchanged.
struct ActionRequest {
    std::uint32_t flags = 0;
    std::uint32_t flags2 = 0;
    std::int32_t loopLimit = -1;
    float startFrame = 0.0f;
    float speed = 1.0f;
    float blend = 0.0f;
    std::int32_t enhanceId = 0;
    std::uint8_t enhanceByteA = 0xFF;
    std::uint8_t enhanceByteB = 0xFF;
    std::int32_t actionParameter = 0;
    std::int32_t cutInId = -1;
    std::int32_t cutInOffset = -1;

    // Bit 18: the value of the state machine's event 4.
    static constexpr std::uint32_t kFlagEventValue = 1u << 18;
    // Any of bits 13, 14, 31: played at once by requestActionWithParameters.
    static constexpr std::uint32_t kFlagsPlayAtOnce = 0x80006000u;
    // Any of bits 13, 14, 21: no action-change event from playActionDirect.
    static constexpr std::uint32_t kFlagsNoChangeEvent = 0x206000u;
};

// One queued request. The listener is told of the outcome; it is a whole pointer.
struct PendingActionRequest {
    FixedName actionId{};
    std::int32_t targetHandle = -1;
    void* listener = nullptr;
    ActionRequest parameters{};
};

// A float override with the id that set it and the scene time it was set at.
struct SceneActorTimedValue {
    float value = 0.0f;
    std::int32_t id = 0;
    std::int64_t time = 0;
    // Whether the value is in force: the second value's flag bit is also the move ramp's, so
    // the bit alone cannot tell.
    bool set = false;
};

// Up to eight fades of the model's edge strength, each for one kind, group and set of part
// bits. Nothing runs the fades here: the record only keeps them and places new ones.
class SceneActorEdgeAnimationManager {
public:
    static constexpr std::int32_t kEntries = 8;
    static constexpr std::uint8_t kEveryKind = 255;
    // The smallest normal float: the shortest fade and the limit below which a target is 0.
    static constexpr float kMinDuration = 1.17549435e-38f;

    struct EdgeFade {
        std::uint8_t active = 0;
        std::uint8_t restartMark = 0;
        std::uint8_t kind = kEveryKind;
        std::int32_t group = 0;
        std::uint32_t partMask = 0;
        float from = 0.0f;
        float to = 0.0f;
        float duration = kMinDuration;
        float elapsed = 0.0f;
        // from + (to - from) x min(elapsed / duration, 1).
        float currentValue() const;
    };

    SceneActorEdgeAnimationManager() { reset(); }
    virtual ~SceneActorEdgeAnimationManager() = default;

    void reset();
    // The entry index used, or a negative value when no entry could be had; also a
    // non-negative 0 when nothing needed an entry.
    std::int32_t addFade(std::uint8_t kind, std::int32_t group, std::uint32_t partMask, float to, float seconds);
    // The first inactive entry; with all active, the group-0 entry that has run longest (a
    // later one winning a tie); -1 when no entry has group 0.
    std::int32_t findFreeEntry() const;

    const EdgeFade& entry(std::int32_t i) const { return entries_[i]; }
    EdgeFade& entry(std::int32_t i) { return entries_[i]; }

private:
    EdgeFade entries_[kEntries];
};

class SceneActorActionPlayer;
class SceneActorActionController;

// What a part's owner hears of its main action (the action controller).
class ISceneActorActionPlayerCallbackListener {
public:
    virtual void onActionStart(SceneActorActionPlayer* player) = 0;
    virtual void onActionLoop(SceneActorActionPlayer* player, std::int32_t count) = 0;
    virtual void onActionEnd(SceneActorActionPlayer* player) = 0;
    virtual ~ISceneActorActionPlayerCallbackListener() = default;
};

// What the owning actor hears of its main part's action, through the controller.
class ISceneActorActionControllerCallbackListener {
public:
    virtual void onActionStart(SceneActorActionController* controller) = 0;
    virtual void onActionEnd(SceneActorActionController* controller) = 0;
    virtual void onActionLoop(SceneActorActionController* controller, std::int32_t count) = 0;
    virtual ~ISceneActorActionControllerCallbackListener() = default;
};

// A prop clip's operands as the controller reads them: a number, a name of up to 15
// characters and a 32-bit value.
struct ActionPropOperands {
    std::int32_t number = 0;
    FixedName name{};
    std::uint32_t value = 0;
};

// The actor's action controller: up to 30 parts, each an action player; part 0, the main
// part, plays the actor's own model and exists from construction on (except while a borrowed
// part stands in for it); parts 1-29 are weapon parts (weapon slot s is part s + 1). It turns
// requested names into the names the model holds, hands plays and stops to the parts, answers
// element matrices by combined element id (below 207: the main part's element; 207 or more
// with bit 0x1000: the main part's proxy point; else part x 1000 + element), keeps four
// element-id overrides and passes the main part's notifications to its listener. While the
// actor rides a carrier the carrier's main part (the linked part) mirrors the main part.
// No lock: the owning actor serialises calls. Data errors are reported (role 21) and skipped.
class SceneActorActionController : public ISceneActorActionPlayerCallbackListener {
public:
    static constexpr std::int32_t kParts = 30;
    static constexpr std::int32_t kElements = 207;
    static constexpr std::int32_t kProxyPointBit = 0x1000;
    static constexpr std::int32_t kOverrides = 4;
    static constexpr std::uint32_t kLiveMark = 0x01234567u;
    static constexpr std::uint32_t kDeadMark = 0x89ABCDEFu;
    // Both bits set: the model offset applies (bit 0 enabled, bit 1 in use).
    static constexpr std::uint32_t kOffsetBits = 0x3;
    // stateFlags bit 0: the main part is a part adopted from another actor.
    static constexpr std::uint32_t kStateAdopted = 0x1;
    // One override: the element id from is answered as to.
    struct ElementOverride {
        std::int32_t from = 0;
        std::int32_t to = 0;
    };

    SceneActorActionController();
    ~SceneActorActionController() override;
    SceneActorActionController(const SceneActorActionController&) = delete;
    SceneActorActionController& operator=(const SceneActorActionController&) = delete;

    Varn::Kiva::Engine::Math::Matrix44 modelOffset = identity();
    Varn::Kiva::Engine::Math::Matrix44 modelOffsetInverse = identity();
    Varn::Kiva::Engine::Math::Vector actorScale{1.0f, 1.0f, 1.0f, 1.0f};
    SceneActorActionPlayer* mainPart = nullptr;
    // The carrier's main part while this actor rides it; borrowed, set and cleared by the
    // actor's carrier link.
    SceneActorActionPlayer* linkedPart = nullptr;
    SceneActor* owner = nullptr;
    ISceneActorActionControllerCallbackListener* listener = nullptr;
    // The owner's scene handle, handed over when the actor enters the scene.
    std::int32_t ownerHandle = -1;
    std::uint32_t offsetFlags = kOffsetBits;
    float ownerTuningA[3] = {1.5f, 5.0f, 1.8f};
    float ownerTuningB[3] = {1.5f, 5.0f, 1.8f};
    float partSpeed = 1.0f;
    float modelScale = 1.0f;
    // Set by scripts through the scene API; the ledge handlers clear it when the actor jumps
    // off a ledge.
    float ledgeValue = 0.0f;
    // The completion record of the current main action; released when it ends or is replaced.
    void* waitingTask = nullptr;
    // The code of the actor's current action (0 none), as the battle and the field read it: a
    // state change request sets it to the state; a coded action (an ability's) holds its code
    // only while that action plays, and the code falls back to 0 when the action ends or
    // cannot start.
    std::int32_t actionCode = 0;
    ElementOverride elementOverrides[kOverrides] = {};
    std::int8_t overrideCount = 0;
    std::uint8_t overrideKeep = 0;
    std::uint32_t stateFlags = 0;
    std::uint32_t liveMark = kLiveMark;

    // ---- Owner and parts (SceneActorActionController.cpp) ----
    void setOwner(SceneActor* actor) { owner = actor; }
    // A second non-null listener while one is set stops the program; null clears it.
    void setListener(ISceneActorActionControllerCallbackListener* newListener);
    // False, nothing changed, for a used index or with 30 parts; an index outside 0-29 too.
    bool createPart(std::int32_t index);
    // Null for a free index and outside 0-29.
    SceneActorActionPlayer* getPart(std::int32_t index) const {
        return index >= 0 && index < kParts ? partsByIndex_[index] : nullptr;
    }
    std::int32_t partCount() const { return activeCount_; }
    std::int32_t activeCount() const { return activeCount_; }
    // The live parts in creation order; null past activeCount.
    SceneActorActionPlayer* activePart(std::int32_t i) const {
        return i >= 0 && i < activeCount_ ? activeParts_[i] : nullptr;
    }
    // False for a free index. A part adopted by another actor is handed back to it first; a
    // part this controller adopted is only let go (its owner frees it).
    bool removePart(std::int32_t index);
    // Another actor's part becomes this actor's main part. Refused (false, reported) while
    // weapon parts exist: the active list would lose an entry.
    bool adoptPart(SceneActorActionPlayer* part);
    // Lets an adopted main part go and makes a fresh part 0; nothing when none is adopted.
    void returnAdoptedPart();
    // Builds weapon part slot + 1 from specName; a used slot is reported. Without engine
    // actors on both the main part and the new part the part stays unattached.
    void createWeaponActor(std::int32_t slot, const FixedName& specName, const void* data, const char* attachName,
                           std::int32_t targetIndex);
    // Only while the main part has an engine actor.
    void deleteWeaponActor(std::int32_t slot);
    std::int32_t countPartsBySpecName(const FixedName& name) const;
    std::int32_t deletePartsBySpecName(const FixedName& name);
    // The empty name for a free index.
    const FixedName& getPartSpecName(std::int32_t index) const;
    const FixedName& getPartBaseSpecName(std::int32_t index) const;
    void releaseEngineActors();
    // The actor's teardown: every part lets its engine actor go, then the listener is cleared.
    void releaseParts();

    // Scale and owner values.
    void setActorScale(const Varn::Kiva::Engine::Math::Vector& v);
    void setModelScale(float s);
    float getModelScale() const { return modelScale; }
    void applySpecSize(const FixedName& specName, std::uint32_t flags);
    // The main part's engine actor from the spec (named by data); false when none was made.
    bool setMainModel(const FixedName& specName, const char* data);
    void setOwnerTuningA(float second, float first, float third);
    void setOwnerTuningB1(float x) { ownerTuningB[0] = x; }
    void setOwnerTuningB2(float x) { ownerTuningB[1] = x; }
    void setOwnerTuningB3(float x) { ownerTuningB[2] = x; }
    float getOwnerTuningB3() const { return ownerTuningB[2]; }
    void setPartsActorSpeed(float x);
    // The owner's two values (field index, battle handle) into every part's user data; parts
    // made later take them when created.
    void setPartsOwnerValues(std::int32_t a, std::int32_t b);
    std::int32_t ownerValueA = -1, ownerValueB = -1;

    // The players' notifications: only the main part's reach the listener.
    void onActionStart(SceneActorActionPlayer* part) override;
    void onActionEnd(SceneActorActionPlayer* part) override;
    void onActionLoop(SceneActorActionPlayer* part, std::int32_t loopCount) override;

    // ---- Actions and motion names (SceneActorActionControllerActions.cpp) ----
    // Non-zero when the main part plays it; 0 for an actor that carries a rider.
    std::int32_t playAction(const FixedName& name, std::int32_t cutInId, const ActionRequest& request,
                            void* completion);
    bool hasMotion(const FixedName& name, bool modelSpecific);
    void stopAllActions();
    // Index above 0: that part; 0 or less: every weapon part.
    void stopPartAction(std::int32_t index);
    void stopPartActionByName(std::int32_t index, const FixedName& name);
    std::int32_t playPartAction(std::int32_t index, const FixedName& name, const ActionRequest& request);
    // Always 0; name is rewritten in place to the form the main part holds.
    std::int32_t resolveMotionName(FixedName& name);
    // prefix + the name from its first '_' when the part before it has at most 2 characters,
    // else prefix + '_' + name; cut to 15 characters.
    static FixedName composeMotionName(const FixedName& name, const char* prefix);
    void convertNameForLinkedPart(FixedName& name);
    void updateParts(std::uint32_t actorMs, std::uint32_t sceneMs);
    // The state change's code (-1, the stop, reads 0); it ends no action.
    void setStateCode(std::int32_t state);
    // Plays the action as playAction does (at the cut-in), its code held while it plays (0 when
    // it did not start); the result is playAction's.
    std::int32_t playCodedAction(const FixedName& name, std::int32_t code, const ActionRequest& request,
                                 std::int32_t cutIn);

    // ---- Elements, matrices and overrides (SceneActorActionControllerElements.cpp) ----
    // Part and element of a combined id; false (reported, outs untouched) outside 30 parts
    // or 207 elements: ids come from clips and scripts.
    static bool decodeElementId(std::int32_t id, std::int32_t& part, std::int32_t& element);
    // False, out untouched, for an id that names nothing.
    bool getElementMatrix(Varn::Kiva::Engine::Math::Matrix44& out, std::int32_t id);
    bool getElementMatrixLocal(Varn::Kiva::Engine::Math::Matrix44& out, std::int32_t id);
    bool getPartElementMatrix(Varn::Kiva::Engine::Math::Matrix44& out, std::int32_t index, std::int32_t element);
    bool getPartElementMatrixLocal(Varn::Kiva::Engine::Math::Matrix44& out, std::int32_t index,
                                   std::int32_t element);
    std::int32_t setMatrix(const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t arg);
    std::int32_t getMatrix(Varn::Kiva::Engine::Math::Matrix44& out);
    void setModelOffset(const Varn::Kiva::Engine::Math::Matrix44& matrix);
    void enableModelOffset() { offsetFlags |= 0x1u; }
    void disableModelOffset() { offsetFlags &= ~0x1u; }
    void setModelOffsetInUse(bool flag) { offsetFlags = flag ? offsetFlags | 0x2u : offsetFlags & ~0x2u; }
    bool modelOffsetApplies() const { return (offsetFlags & kOffsetBits) == kOffsetBits; }
    // Element 0 means element 2 ("attach_active_weapon_right").
    void attachPartToMain(std::int32_t index, std::int32_t elementId);
    void attachPartByName(std::int32_t index, const char* elementName, std::int32_t targetIndex);
    void attachMainToPartOf(SceneActorActionController* other, std::int32_t combinedId, std::int32_t mode);
    bool addElementOverride(std::int32_t from, std::int32_t to, bool keep);
    std::int32_t findElementOverride(std::int32_t id) const;
    void rebuildElementOverrides(bool reset);
    // One prop clip of a playing action; a part index from the clip outside its range is
    // reported and the clip does nothing.
    std::int32_t handleActionProperty(std::int32_t partIndex, std::int32_t category, const ActionPropOperands& clip,
                                      bool active);
    void setPartActivationAllowed(std::int32_t index, bool flag);
    void setPartsActive(bool flag);

    // ---- Forwarding (SceneActorActionControllerForward.cpp) ----
    void setMainPartSpecNames(const FixedName& name);
    // Nothing when the name is unchanged.
    void setMainPartSpecName(const FixedName& name);
    void setPartSpecName(std::int32_t index, const FixedName& name);
    void setPartsLayoutInstance(std::int32_t instance);
    // The empty name without a main part (or without a current action).
    void getMainPartCurrentActionId(FixedName& out) const;
    void getMainPartLastActionId(FixedName& out) const;
    // Closes the main part's overlap frame and gives its average push; false (out untouched)
    // without a main part.
    bool getMainPartOverlapResult(Varn::Kiva::Engine::Math::Vector* out);
    // The main part's bounding half extents; out untouched without a main part.
    void getMainPartBoundingExtents(Varn::Kiva::Engine::Math::Vector* out) const;
    void setPartsDrawGroup(std::int32_t value);
    void setPartsCurrentTime(float seconds);
    // The linked part takes channel 0 only.
    void setPartsFade(float target, float duration, float delay, std::int32_t channel);
    // The linked part first (while riding), then the main part.
    void setPartsTurnAngle(float angle);
    // Every part's bind effects of the state (-1: the owner's), first layer.
    void setPartsState(std::int32_t state);
    // Immediate: the main part applies a pending collision mode now; otherwise its next
    // update applies it.
    void updateMainCollision(bool immediate);
    void setMainCollisionGroupOverride(std::int32_t group, bool active);
    // Bind-effect entries 6 and 7 only.
    void stopPartsGroupAction(std::int32_t index);
    void stopPartsGroupActions();
    void stopPartsLayerAction(std::int32_t layer);
    // Bit n of the main part's behaviour (0-31) and state (32-63) words; false otherwise.
    bool testMainPartFlag(std::int32_t bit) const;
    void setMainCollisionModeA(bool flag, bool proxyOption);
    void setMainProxySwitch6(bool flag);
    void setMainProxySwitch5(bool flag, float value);
    // Behaviour bit 3 of the main part.
    void setMainPhysicsDriven(bool flag);
    // Bit n of the main part's behaviour (0-31) and state (32-63) words; others do nothing.
    void setMainPartFlag(std::int32_t bit, bool value);
    // The main engine model's offset vector (added to its translation); false without an
    // engine actor or its model.
    bool setMainEngineModelVector(const Varn::Kiva::Engine::Math::Vector& v);
    // Bit 2 of the main part's state byte (the ground was found).
    bool isMainPartFlag2Set() const;
    void setMainCollisionGroup(std::int32_t group);
    // The named node's matrix of the main part's engine actor, world or relative to the actor;
    // without such a node the model's matrix (world) or the identity (local). False without
    // a main part.
    bool getMainNodeMatrixByName(Varn::Kiva::Engine::Math::Matrix44& out, const char* nodeName) const;
    bool getMainNodeMatrixByNameLocal(Varn::Kiva::Engine::Math::Matrix44& out, const char* nodeName) const;

    static Varn::Kiva::Engine::Math::Matrix44 identity() {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }

    // The field action's end-cancel switch, held on by the action clips that allow it.
    void setActionEndCancel(std::int32_t value) { actionEndCancel_ = value; }
    std::int32_t actionEndCancel() const { return actionEndCancel_; }

private:
    // Set while actionCode belongs to the main action started with it.
    bool codeWithAction_ = false;
    void endPart(SceneActorActionPlayer* part);
    void releaseWaitingTask();

    SceneActorActionPlayer* activeParts_[kParts] = {};
    std::int32_t activeCount_ = 0;
    SceneActorActionPlayer* partsByIndex_[kParts] = {};
    std::int32_t actionEndCancel_ = 0;
};

}  // namespace vireo::scene
