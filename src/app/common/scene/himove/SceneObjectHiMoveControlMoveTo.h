// The move-to base (an init step, a move part and a jump part) and kind 7, which moves
// along a given direction and leaves jumps to its jump part. The control is inert until the
// direction arrives; its first update then shows the owner.
#pragma once
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectHiMoveInitStep;
class SceneObjectHiMoveMoveDirVector;
class SceneObjectHiMoveTargetJump;

// The jump values of the owner's character: true when its family was found; otherwise the
// report (role 21, twice for a missing spec) and the defaults 9.8 and 5.0.
bool hiMoveApplyCharaJumpValues(SceneObject* owner, SceneObjectHiMoveTargetJump* jump);

class SceneObjectHiMoveControlMoveToBase : public SceneObjectHiMoveControl {
public:
    static constexpr std::uint8_t kFaceTravel = 0x1;

    SceneObjectHiMoveControlMoveToBase() = default;
    ~SceneObjectHiMoveControlMoveToBase() override;
    virtual SceneObjectHiMoveMoveDirVector* createMovePart() { return nullptr; }
    virtual SceneObjectHiMoveTargetJump* createJumpPart() { return nullptr; }
    virtual void resetForOwner(SceneObject* owner);
    virtual std::int32_t finishInit(SceneObject* owner);
    virtual std::int32_t stepMove(SceneObject* owner, std::int32_t a, std::int32_t b);
    virtual bool getFacing() const { return (moveFlags & kFaceTravel) != 0; }
    virtual void setFacing(bool on) {
        moveFlags = static_cast<std::uint8_t>(on ? (moveFlags | kFaceTravel) : (moveFlags & ~kFaceTravel));
    }

    std::int32_t ownerHandle = -1;
    SceneObjectHiMoveInitStep* initStep = nullptr;
    SceneObjectHiMoveMoveDirVector* movePart = nullptr;
    SceneObjectHiMoveTargetJump* jumpPart = nullptr;
    std::uint8_t moveFlags = kFaceTravel;

protected:
    void releaseParts();
};

class SceneObjectHiMoveControlMoveDirAutoJump
    : public SceneObjectControlSub<SceneObjectHiMoveControlMoveDirAutoJump, SceneObject,
                                   SceneObjectHiMoveControlMoveToBase> {
public:
    SceneObjectHiMoveControlMoveDirAutoJump();
    SceneObjectHiMoveMoveDirVector* createMovePart() override;
    SceneObjectHiMoveTargetJump* createJumpPart() override;
    void update(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    void onAttach(SceneObject* owner) override;
    void onDetach(SceneObject* owner) override;
    // Kind 7 id 0: the direction (one that is not finite or whose x lies outside -1.1..1.1
    // is refused with a report); ids other than 0, 1, 40, 41 and 46 of kind 7 are refused.
    void setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& value) override;
    void getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) override;
    // The move asked for, as the owner's state machine reads it each frame: the direction's
    // signed angle from the owner's facing in the ground plane (negative when facing x
    // direction points up, as the turn's angle is) and its two-, four- and eight-way sectors;
    // -1 each while no move is asked for (no direction, or a speed of 0).
    ContactProbe contactProbe() const override;
};

}  // namespace vireo::scene
