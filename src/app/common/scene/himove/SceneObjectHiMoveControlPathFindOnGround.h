// The path-find movement controls: kind 2 walks to a position and kind 3 to another object
// found by name, both along the route the scene's path search finds (the path-search target
// unit), handing each point to head for to the ground move part. A scene task handle given
// through request is released once the owner stands at the destination.
#pragma once
#include <app/common/scene/himove/SceneObjectHiMoveControlOnGround.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitPathSearchTarget.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectHiMoveControlPathFindOnGroundBase : public SceneObjectTargetMove {
public:
    static constexpr std::uint8_t kPathFailed = 0x01;
    static constexpr std::uint8_t kPathBit1 = 0x02;
    static constexpr std::uint8_t kOption3 = 0x04;
    static constexpr std::uint8_t kPathBit5 = 0x20;
    static constexpr std::uint8_t kNoPath = 0x40;
    static constexpr float kUnset = 99999.0f;

    SceneObjectHiMoveControlPathFindOnGroundBase();
    ~SceneObjectHiMoveControlPathFindOnGroundBase() override;

    void onDetachDeferred(SceneObject* owner) override { onBlocked(owner, 1); }
    void onDetach(SceneObject* owner) override;
    // Releases a held task and keeps the new one.
    bool request(std::uint32_t taskId, std::int32_t kind, std::int32_t id, const SceneValue16& value) override;
    void init(SceneObject* owner) override;
    std::int32_t begin(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    std::int32_t updateStep(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    std::int32_t onMove(SceneObject* owner, std::int32_t a, std::int32_t b, HiMoveTargetInfoBase* info) override;
    std::int32_t onArrive(SceneObject* owner, std::int32_t a, std::int32_t b, HiMoveTargetInfoBase* info) override;
    std::int32_t onWait(SceneObject* owner, std::int32_t a, std::int32_t b, HiMoveTargetInfoBase* info) override;
    void onBlocked(SceneObject* owner, std::int32_t) override;
    SceneObjectMoveToTargetBase* createMovePart() override;
    HiMoveTargetBase* createTarget() override;
    HiMoveTargetInitArgInfoBase* getInitArgs() override { return &initArgs_; }
    HiMoveTargetUpdateArgInfoBase* getUpdateArgs() override { return &updateArgs_; }
    HiMoveTargetInfoBase* getTargetInfo() override { return &targetInfo_; }
    float getPathTimer() const override { return pathTimer; }
    void setPathTimer(float t) { pathTimer = t; }

    bool isPathFindControl() const { return true; }
    bool isPathFailed() const { return (pathFlags & kPathFailed) != 0; }
    void setPathFailed(bool on) { setPathFlag(kPathFailed, on); }
    bool isNoPath() const { return (pathFlags & kNoPath) != 0; }
    void setNoPath(bool on) { setPathFlag(kNoPath, on); }
    bool getOption3() const { return (pathFlags & kOption3) != 0; }
    void setOption3(bool on) { setPathFlag(kOption3, on); }
    const Vector& getSecondPoint() const { return secondPoint; }
    void setSecondPoint(const Vector& v) { secondPoint = v; }
    std::int32_t getMovePartParamCount() const;
    // The storage's waypoints (w = 1) into out, at most max; the cursor into *cursor.
    std::int32_t getWaypoints(Vector* out, std::int32_t max, std::int32_t* cursor);
    bool getWaypointPosition(Vector* out);
    bool getLastWaypointPosition(Vector* out);
    bool isFollowingPath() const { return (flags2 & 0x04) == 0 && (flags & kPathFollow) != 0; }
    // Releases the held task once the owner stands within its size y of the destination
    // vertically and its size x plus the arrival margin (at least 0) horizontally. 1 while a
    // task is held.
    std::int32_t checkArrival(SceneObject* owner);
    std::uint32_t heldTask() const { return taskHandle; }
    HiMovePathSearchTarget* pathTarget() const { return dynamic_cast<HiMovePathSearchTarget*>(target); }

    Vector destination{0.0f, 0.0f, 0.0f, 1.0f};
    Vector secondPoint{kUnset, kUnset, kUnset, 1.0f};
    std::uint32_t taskHandle = 0;
    float pathTimer = -1.0f;
    std::uint8_t pathFlags = 0;

protected:
    void setPathFlag(std::uint8_t bit, bool on) {
        pathFlags = static_cast<std::uint8_t>(on ? (pathFlags | bit) : (pathFlags & ~bit));
    }
    // Ids 44, 54 and 58, shared by both kinds; true when the id was one of them.
    bool setSharedParam(std::int32_t id, const SceneValue16& value);
    void releaseTask();
    // The rebegin request: the route is dropped and searched anew.
    void restartRoute();

private:
    HiMovePathSearchTargetInitArgInfo initArgs_{&destination};
    HiMovePathSearchTargetUpdateArgInfo updateArgs_{&destination};
    HiMovePathSearchTargetInfo targetInfo_;
};

// What the position control asks of the field, installed by the game. Without it (one log
// line) no activity is available.
struct PositionControlFieldServices {
    bool (*isActivityAvailable)(std::uint32_t low, std::uint32_t high, std::int32_t subtype) = nullptr;
};
void setPositionControlFieldServices(const PositionControlFieldServices& services);
// What the notice logic asks of the field, installed by the game: whether the player may act
// (absent: never), the play-log counters and the field player's noticed flag (absent: one log
// line each, nothing counted or set).
struct PositionNoticeFieldServices {
    bool (*playerMayAct)() = nullptr;
    void (*addPlayLogValue)(std::int32_t index, std::int32_t delta) = nullptr;
    void (*setPlayerNoticed)() = nullptr;
};
void setPositionNoticeFieldServices(const PositionNoticeFieldServices& services);

// Kind 2: to a position, then what the behaviour modes ask there: face a direction, keep a
// distance, hold, perform an activity motion or request.
class SceneObjectHiMoveControlPathFindPositionOnGround
    : public SceneObjectControlSub<SceneObjectHiMoveControlPathFindPositionOnGround, SceneObject,
                                   SceneObjectHiMoveControlPathFindOnGroundBase> {
public:
    // modeFlags
    static constexpr std::uint32_t kModeDistance = 1u << 2;
    static constexpr std::uint32_t kModeWander = 1u << 3;
    static constexpr std::uint32_t kModeBand = 1u << 4;
    static constexpr std::uint32_t kModeHold = 1u << 5;
    static constexpr std::uint32_t kModes = kModeDistance | kModeWander | kModeBand | kModeHold;
    static constexpr std::uint32_t kActorPresent = 1u << 6;
    static constexpr std::uint32_t kTurnToLook = 1u << 7;
    static constexpr std::uint32_t kSlide = 1u << 8;
    static constexpr std::uint32_t kTriggerFired = 1u << 9;
    static constexpr std::uint32_t kLookTalk = 1u << 10;
    static constexpr std::uint32_t kSlowLatch = 1u << 11;
    static constexpr std::uint32_t kRandomCall = 1u << 15;
    static constexpr std::uint32_t kInteract = 1u << 19;
    static constexpr std::uint32_t kInteractNow = 1u << 20;
    static constexpr std::uint32_t kPlainUpdate = 1u << 22;
    static constexpr std::uint32_t kPlainNotPlayer = 1u << 23;
    static constexpr std::uint32_t kActivityAvailable = 1u << 27;
    static constexpr std::uint32_t kFaceAway = 1u << 26;
    static constexpr std::uint32_t kChase = 1u << 30;
    // modeFlags2
    static constexpr std::uint32_t kHeld = 1u << 0;
    static constexpr std::uint32_t kNoLookRequest = 1u << 3;
    static constexpr std::uint32_t kGate = 1u << 6;
    static constexpr std::uint32_t kBlocked = 1u << 7;
    static constexpr std::uint32_t kGateCountBits = 0x3Fu << 8;
    // arriveState
    static constexpr std::int32_t kArriveNone = 0;
    static constexpr std::int32_t kArriveReplan = 1;
    static constexpr std::int32_t kArriveTurning = 2;

    // Ids of the behaviour modes and of the move part; see the parameter table of the control.
    void setParam(std::int32_t kind, std::int32_t id, const SceneValue16& value) override;
    void getParam(std::int32_t kind, std::int32_t id, SceneValue16* out) override;
    std::int32_t updateStep(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    std::int32_t onWait(SceneObject* owner, std::int32_t a, std::int32_t b, HiMoveTargetInfoBase* info) override;
    // The point handed to the move part: the route's while it runs (phase 1); before, the
    // owner's own position, or for character kind 2 a point 10 away as the mode asks.
    std::int32_t onMove(SceneObject* owner, std::int32_t a, std::int32_t b, HiMoveTargetInfoBase* info) override;
    // Flag bit 11 with an extra displacement longer than 0.000008.
    static bool isPushed(SceneObject* owner);
    std::int32_t runArrivalBehaviour(SceneObject* owner) override;
    std::int32_t getWaitCounter() const override { return waitCounter; }
    void setWaitCounter(std::int32_t v) override { waitCounter = static_cast<std::int16_t>(v); }
    void addWaitCounter(std::int32_t v) override { waitCounter = static_cast<std::int16_t>(waitCounter + v); }
    void onDetach(SceneObject* owner) override;
    ~SceneObjectHiMoveControlPathFindPositionOnGround() override;

    // The signed 6-bit gate count of modeFlags2.
    std::int32_t gateCount() const;
    // The activity speed multiplier of a chase at the distance d beyond the owner's size x.
    static float chaseMultiplier(float distance, float sizeX);
    // Tests the activity; the answer also goes to bit 27.
    bool testActivity(SceneObject* owner);
    // Performs the activity's table entry unless the gate or the block holds it.
    void performActivity(SceneObject* owner, bool available);
    void slideOnto(SceneObject* owner, float d2);
    // Applies talkCategory (actor parameter 18) once per value.
    void applyTalkCategory(SceneObject* owner);

    Vector facing{0.0f, 0.0f, 0.0f, -1.0f};
    Vector lookVector{0.0f, 0.0f, 0.0f, -1.0f};
    float settleTimer = 0.0f;
    std::int16_t waitCounter = 0;
    std::uint32_t modeFlags = 0;
    std::uint32_t modeFlags2 = kGateCountBits;
    std::int32_t iconHandle = -1;
    std::int32_t moveMode = 0;
    std::int32_t arriveState = kArriveNone;
    float radiusValue = 0.0f;
    float bandMin = 0.0f;
    float bandMax = 0.0f;
    std::int32_t lookTarget = -1;
    float lookValue = 0.0f;
    std::int32_t lookRequest = -1;
    std::int32_t chaseTarget = -1;
    std::int32_t lookIdleFlag = 0;
    Vector zoneCentre{0.0f, 0.0f, 0.0f, 1.0f};
    float zoneRadius = 0.0f;
    std::int32_t zoneEntered = 0;
    std::int32_t idleFlag = 0;
    std::int32_t chatterFlag = 0;
    std::int32_t playerNearFlag = 0;
    float followWaitTimer = 0.0f;
    float noticeTime = 0.0f;
    std::uint64_t activity = 0;
    std::int32_t activitySubtype = 0;
    FixedName activityTargetName{};
    std::int32_t talkCategory = -1;
    FixedName activityObjectName{};
    // The path lengths the two anchors reported (kNoAnchorDistance: none) and the keys they
    // are registered under ("%s_m" and "%s_t" of the owner's name; empty while none is).
    static constexpr float kNoAnchorDistance = 10000.0f;
    static constexpr std::uint32_t kAnchors = 1u << 14;
    float anchorDistanceMove = kNoAnchorDistance, anchorDistanceTarget = kNoAnchorDistance;
    FixedName moveAnchor{}, targetAnchor{};
    float waitTimer = 0.0f;
    // The notice logic (notice kind, bits 24 and 25): true when it held the owner this frame.
    bool noticeLogic(SceneObject* owner, SceneActor& actor);

    std::int32_t begin(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    void onBlocked(SceneObject* owner, std::int32_t value) override;
    // Reads the answers of the registered anchors; each answered one is cleared.
    void refreshAnchors(SceneObject* owner);
    // Registers the missing anchors toward the point on the frames the interval picks.
    void registerAnchors(SceneObject* owner, SceneActor& actor, const Vector& point);
    void releaseAnchors();
    // Stops the owner to look at its target while it is in reach (and, with the anchors,
    // while the target lags behind on the path to the point); true when it held the owner.
    bool lookLogic(SceneObject* owner, SceneActor& actor, const Vector& direction, float d2, float dot,
                   float reach, const Vector& point);

private:
    std::int32_t approach(SceneObject* owner, SceneActor& actor, std::int32_t a, std::int32_t b);
    bool facesWithin(SceneObject* owner, const Vector& direction, float dot) const;
    void requestReplan();
    void dropLookRequest();
    // Mode 4: keeps radiusValue away from the destination, standing turned to it beyond.
    std::int32_t distanceStep(SceneObject* owner, SceneActor& actor, std::int32_t a, std::int32_t b);
    // The idle waits of mode 4; true while one holds the owner this frame.
    bool idleWait(SceneObject* owner, const SceneActor& actor);
    // Mode 8: wanders along the route, running while it follows a path.
    std::int32_t wanderStep(SceneObject* owner, SceneActor& actor, std::int32_t a, std::int32_t b);
    // Mode 16: keeps the gap to the destination within the band, walking or running to it.
    std::int32_t bandStep(SceneObject* owner, SceneActor& actor, std::int32_t a, std::int32_t b);
    void setStyle(std::int32_t style, float value);
    void setMoveKind(SceneActor& actor, std::int32_t type);
    std::int32_t appliedTalkCategory_ = -1;
};

// Kind 3: to an object found by name (up to three, switched at random).
class SceneObjectHiMoveControlPathFindTargetOnGround
    : public SceneObjectControlSub<SceneObjectHiMoveControlPathFindTargetOnGround, SceneObject,
                                   SceneObjectHiMoveControlPathFindOnGroundBase> {
public:
    void setParam(std::int32_t kind, std::int32_t id, const SceneValue16& value) override;
    // Id 0 writes nothing; other ids are the move part's.
    void getParam(std::int32_t kind, std::int32_t id, SceneValue16* out) override;
    // Waits (0) until the named targets exist, then heads for the first.
    std::int32_t begin(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    std::int32_t updateStep(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    void getTargetObject(std::int32_t* out) const override { *out = targetHandle; }
    void setTargetObject(std::int32_t handle) override { targetHandle = handle; }

    std::int32_t targetHandle = -1;
    HiMoveRandomTargetInfo random;
    std::int32_t reactionIcon = -1;
    std::uint8_t iconFlags = 0;

private:
    bool followObject(std::int32_t handle);
};

}  // namespace vireo::scene
