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

// Kind 2: to a position.
class SceneObjectHiMoveControlPathFindPositionOnGround
    : public SceneObjectControlSub<SceneObjectHiMoveControlPathFindPositionOnGround, SceneObject,
                                   SceneObjectHiMoveControlPathFindOnGroundBase> {
public:
    // 100 and 148: the destination (enables the control; one not finite is refused);
    // 44 move type, 47 speed, 49 arrival margin, 54, 58, 59 (flags3 bit 3), 57 option 3.
    void setParam(std::int32_t kind, std::int32_t id, const SceneValue16& value) override;
    void getParam(std::int32_t kind, std::int32_t id, SceneValue16* out) override;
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
