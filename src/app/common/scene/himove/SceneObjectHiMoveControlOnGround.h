// The on-ground movement controls: kind 5 walks straight to a position, kind 6 to another
// object found by name (optionally switching at random among up to three named targets
// every 15 to 25 seconds). Both are target-move controls with the ground move part and the
// default target unit.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectHiMoveGround;

class SceneObjectHiMoveControlOnGroundBase : public SceneObjectTargetMove {
public:
    static constexpr std::uint8_t kGroundOption1 = 0x1;
    static constexpr std::uint8_t kStartAtOwner = 0x2;
    static constexpr std::uint8_t kGroundOption3 = 0x4;

    void init(SceneObject* owner) override;
    std::int32_t onMove(SceneObject* owner, std::int32_t a, std::int32_t b, HiMoveTargetInfoBase* info) override;
    std::int32_t onArrive(SceneObject* owner, std::int32_t a, std::int32_t b, HiMoveTargetInfoBase* info) override;
    SceneObjectMoveToTargetBase* createMovePart() override;
    HiMoveTargetBase* createTarget() override;
    bool getOption1() const override { return (groundFlags & kGroundOption1) != 0; }
    void setOption1(bool on) override { setGroundFlag(kGroundOption1, on); }
    virtual bool getGoalPosition(Vector* out) const {
        *out = goal;
        return true;
    }
    bool isStartAtOwnerPosition() const { return (groundFlags & kStartAtOwner) != 0; }
    void setStartAtOwnerPosition(bool on) { setGroundFlag(kStartAtOwner, on); }
    bool getOption3() const { return (groundFlags & kGroundOption3) != 0; }
    void setOption3(bool on) { setGroundFlag(kGroundOption3, on); }
    std::int32_t getMovePartParamCount() const;
    const Vector& getGoal() const { return goal; }
    void setGoal(const Vector& v) { goal = v; }
    void onDetach(SceneObject* owner) override;

    Vector goal{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t groundFlags = 0;

protected:
    void setGroundFlag(std::uint8_t bit, bool on) {
        groundFlags = static_cast<std::uint8_t>(on ? (groundFlags | bit) : (groundFlags & ~bit));
    }
    // The target-move flags bit 5 (id 54) and flags2 bit 1 (id 58); true when the id was one.
    bool setSharedParam(std::int32_t id, const HiMoveParamValue& value);
};

// Kind 5; the class name is spelled so.
class SceneObjectHiMoveControlOnGroundPositon
    : public SceneObjectControlSub<SceneObjectHiMoveControlOnGroundPositon, SceneObject,
                                   SceneObjectHiMoveControlOnGroundBase> {
public:
    // Id 0 (the goal) enables the control; a goal that is not finite is refused with a
    // report and the control keeps its previous goal.
    void setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& value) override;
    void getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) override;
    std::int32_t begin(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    std::int32_t getWaitCounter() const override { return waitCounter; }
    void setWaitCounter(std::int32_t v) override { waitCounter = static_cast<std::int16_t>(v); }
    void addWaitCounter(std::int32_t v) override { waitCounter = static_cast<std::int16_t>(waitCounter + v); }

    std::int16_t waitCounter = 0;
};

// Up to three named targets, switched at random every 15 to 25 seconds once more than one
// resolved when it was set.
class HiMoveRandomTargetInfo {
public:
    static constexpr std::uint8_t kRandomOn = 0x1;
    HiMoveRandomTargetInfo() = default;
    virtual ~HiMoveRandomTargetInfo() = default;
    // Looks up the names not resolved yet; false when one of them is still missing.
    bool resolveTargets();
    // True when the timer ran out and a new index (flags bits 1-2) was chosen.
    bool tickRandomSwitch();
    void rearmTimer();
    // Names the target of slot 0 (param 0), 1 (param 4) or 2 (param 5) and looks it up; a found
    // second or third target switches the random choice on. True when slot 0's was found, its
    // handle in *found.
    bool nameTarget(std::int32_t id, const FixedName& name, std::int32_t* found);
    // True when the random choice switched now, the chosen target's handle in *handle.
    bool switchTarget(std::int32_t* handle);
    std::int32_t currentIndex() const { return (flags >> 1) & 0x3; }
    bool randomOn() const { return (flags & kRandomOn) != 0; }

    FixedName names[3] = {};
    std::int32_t handles[3] = {-1, -1, -1};
    float timer = 0.0f;
    std::uint8_t flags = 0;
};

class SceneObjectHiMoveControlOnGroundTarget
    : public SceneObjectControlSub<SceneObjectHiMoveControlOnGroundTarget, SceneObject,
                                   SceneObjectHiMoveControlOnGroundBase> {
public:
    void setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& value) override;
    void getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) override;
    std::int32_t begin(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    std::int32_t updateStep(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    bool getGoalPosition(Vector* out) const override;
    void getTargetObject(std::int32_t* out) const override { *out = targetHandle; }
    void setTargetObject(std::int32_t handle) override { targetHandle = handle; }

    std::int32_t targetHandle = -1;
    HiMoveRandomTargetInfo random;

private:
    // The goal = the object's position when it exists.
    void followObject(std::int32_t handle);
};

}  // namespace vireo::scene
