// The control base of every target-chasing movement control, with its two-phase cycle (a
// begin step, then an update step each frame until the update reports completion); the
// move-stop control (kind 18) and the five-sector classification of a relative angle.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectMoveToTargetBase;
class HiMoveTargetBase;
class HiMoveTargetInfoBase;
class HiMoveTargetInitArgInfoBase;
class HiMoveTargetUpdateArgInfoBase;

class SceneObjectTargetMove : public SceneObjectHiMoveControl {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    static constexpr std::uint8_t kEnabled = 0x01;
    static constexpr std::uint8_t kOption1 = 0x02;
    static constexpr std::uint8_t kOption2 = 0x04;
    static constexpr std::uint8_t kPathFollowGiven = 0x08;
    static constexpr std::uint8_t kPathFollow = 0x10;
    static constexpr std::uint8_t kOption5 = 0x20;
    static constexpr std::uint8_t kRebegin = 0x40;
    static constexpr std::uint8_t kHold = 0x02;  // in flags2

    SceneObjectTargetMove();
    ~SceneObjectTargetMove() override;

    void update(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    void onAttach(SceneObject* owner) override;
    bool request(std::uint32_t, std::int32_t, std::int32_t, const HiMoveParamValue&) override { return false; }

    virtual void restart() {
        phase = 0;
        flags = static_cast<std::uint8_t>(flags & ~kOption2);
    }
    virtual void init(SceneObject* owner);
    virtual std::int32_t begin(SceneObject* owner, std::int32_t a, std::int32_t b);
    virtual std::int32_t updateStep(SceneObject* owner, std::int32_t a, std::int32_t b);
    virtual std::int32_t onMove(SceneObject*, std::int32_t, std::int32_t, HiMoveTargetInfoBase*) { return 0; }
    virtual std::int32_t onArrive(SceneObject*, std::int32_t, std::int32_t, HiMoveTargetInfoBase*) { return 0; }
    virtual std::int32_t onWait(SceneObject*, std::int32_t, std::int32_t, HiMoveTargetInfoBase*) { return 0; }
    virtual void onBlocked(SceneObject*, std::int32_t) {}
    virtual SceneObjectMoveToTargetBase* createMovePart() { return nullptr; }
    virtual HiMoveTargetBase* createTarget() { return nullptr; }
    SceneObjectMoveToTargetBase* getMovePart() const { return movePart; }
    HiMoveTargetBase* getTarget() const { return target; }
    virtual HiMoveTargetInitArgInfoBase* getInitArgs() { return nullptr; }
    virtual HiMoveTargetUpdateArgInfoBase* getUpdateArgs() { return nullptr; }
    virtual HiMoveTargetInfoBase* getTargetInfo() { return nullptr; }
    bool isEnabled() const { return (flags & kEnabled) != 0; }
    void setEnabled(bool on) { setFlag(kEnabled, on); }
    virtual bool getOption1() const { return (flags & kOption1) != 0; }
    virtual void setOption1(bool on) { setFlag(kOption1, on); }
    virtual float getFactorA() const { return 1.0f; }
    virtual float getFactorB() const { return 1.0f; }
    virtual float getFactorC() const { return 1.0f; }
    // Must be overridden: reported, null and 0.
    virtual void* getDerivedRecord();
    virtual std::int32_t getDerivedValue();
    void setMoveTargetPoint(const Vector& point);
    bool getMoveTargetPoint(Vector* out) const;
    virtual void getTargetObject(std::int32_t* out) const { *out = -1; }
    virtual void setTargetObject(std::int32_t) {}
    virtual void getTargetName(FixedName* out) const { *out = FixedName{}; }
    bool getOption2() const { return (flags & kOption2) != 0; }
    void setOption2(bool on) { setFlag(kOption2, on); }
    virtual float getPathTimer() const { return -1.0f; }
    // The arrival behaviour of move type 3 (the path-find controls'); nothing here.
    virtual std::int32_t runArrivalBehaviour(SceneObject*) { return 0; }
    virtual std::int32_t getWaitCounter() const { return 0; }
    virtual void setWaitCounter(std::int32_t) {}
    virtual void addWaitCounter(std::int32_t) {}
    // The parameters every ground control takes: the move type (44), option 5 (54) and hold
    // (58); false for any other.
    bool setGroundCommonParam(std::int32_t id, const HiMoveParamValue& value);
    // Speed (47) and arrival margin (49) for the move part, the rest to its own parameters.
    void setMovePartParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& value);
    void renewMovePart();
    void renewTarget();
    void releaseMovePart();
    void releaseTarget();

    std::int32_t ownerHandle = -1;
    SceneObjectMoveToTargetBase* movePart = nullptr;
    HiMoveTargetBase* target = nullptr;
    std::int32_t phase = 0;
    std::uint8_t flags = kOption1;
    std::uint8_t flags2 = 0;
    std::uint8_t flags3 = 0;
    std::int32_t moveStyle = 0;
    float styleValue = 10.0f;
    std::int32_t actorMoveType = -1;
    std::int32_t styleValues[3] = {0, 0, 0};

protected:
    void setFlag(std::uint8_t bit, bool on) { flags = static_cast<std::uint8_t>(on ? (flags | bit) : (flags & ~bit)); }
};

// Kind 18: keeps the object standing, pauses it or turns it toward a heading.
class SceneObjectHiMoveControlMoveStop
    : public SceneObjectControlSub<SceneObjectHiMoveControlMoveStop, SceneObject, SceneObjectHiMoveControl> {
public:
    void update(SceneObject* owner, std::int32_t a, std::int32_t b) override;
    void onAttach(SceneObject* owner) override;
    void onDetach(SceneObject* owner) override;
    // Id 51: the heading (low 16 bits); kind 18 with id 0: awake = value != 0.
    void setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& value) override;

    std::int32_t ownerHandle = -1;
    std::int32_t turnState = 0;
    std::int16_t heading = 400;
    std::uint8_t turnFlags = 0;
    std::uint8_t requestedState = 0;
    std::uint8_t appliedState = 0;
    std::uint8_t awake = 0;

private:
    bool turnStep(SceneObject* owner);
};

// 0 the front quarter, 1 the next, 3 the one after, the back quarter 2 (angle not negative)
// or 4 (negative).
std::int32_t angleToSector(float angle);

// The translation of the object of the handle; a missing scene stops the program.
std::int32_t getObjectPositionByHandle(std::int32_t handle, Varn::Kiva::Engine::Math::Vector* out);

}  // namespace vireo::scene
