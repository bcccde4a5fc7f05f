// The jump units of the movement parts: gravity and jump value of the owner, read from its
// character family.
#pragma once
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>

#include <cstdint>

namespace vireo::scene {

class SceneObject;

// Gravity from a family record's 6-bit field (0: 9.8) and the jump value from its signed
// 8-bit field in sixteenths; the two words hold the fields at bits 25-30 and 9-16.
void hiMoveDecodeFamilyJump(std::uint32_t jumpWord, std::uint32_t gravityWord, float* gravity, float* jumpValue);
// What the character data of a spec gives: 0 found (the two values written), 1 no chara
// spec row, 2 no family row.
std::int32_t hiMoveReadFamilyJump(const FixedName& charaSpec, float* gravity, float* jumpValue);

class SceneObjectHiMoveJumpBase {
public:
    static constexpr std::uint8_t kJumping = 0x1;
    static constexpr std::uint8_t kJumpingBefore = 0x2;
    static constexpr float kDefaultGravity = 9.8f;

    SceneObjectHiMoveJumpBase() = default;
    virtual ~SceneObjectHiMoveJumpBase() = default;
    virtual void setGravity(float) {}
    virtual float getGravity() const { return 0.0f; }
    virtual void setJumpValue(const HiMoveParamValue&) {}
    virtual void getJumpValue(HiMoveParamValue* out) const { *out = HiMoveParamValue{}; }
    virtual void loadJumpParams(SceneObject*) {}
    // The owner's gravity back to 9.8.
    virtual void resetGravity(SceneObject* owner);
    virtual std::int32_t startJump(SceneObject* owner, const Varn::Kiva::Engine::Math::Vector& target, float a,
                                   float scale, std::int32_t data);
    virtual bool isJumpRunning() const;
    virtual void endJump(SceneObject* owner);
    virtual std::int32_t reservedJumpQuery();
    virtual void setParam(std::int32_t, std::int32_t, const HiMoveParamValue&) {}
    virtual void getParam(std::int32_t, std::int32_t, HiMoveParamValue*) const {}
    virtual std::int32_t getParamCount() const { return 0; }
    virtual std::int32_t getJumpCount() const { return 0; }
    virtual void addJumpCount(std::int32_t) {}
    virtual void setJumpHandle(std::uint32_t) {}

    bool isJumping() const { return (jumpFlags & kJumping) != 0; }
    // The jumping bit into the previous-frame bit; answers whether it is jumping.
    bool latchJumping() {
        jumpFlags = static_cast<std::uint8_t>((jumpFlags & ~kJumpingBefore) | (isJumping() ? kJumpingBefore : 0));
        return isJumping();
    }

    std::uint8_t jumpFlags = 0;
    std::int32_t values[2] = {0, 0};
    std::int32_t value3 = 0;
    float ratio = 1.0f;
    float sinceJump = 2.0f;  // seconds, at most 2.0

private:
    HiMoveInstanceCounted<HiMoveCounter::JumpBase> counted_;
};

class SceneObjectHiMoveTargetJump : public SceneObjectHiMoveJumpBase {
public:
    ~SceneObjectHiMoveTargetJump() override;
    void setGravity(float g) override { gravity = g; }
    float getGravity() const override { return gravity; }
    void setJumpValue(const HiMoveParamValue& v) override { jumpValue = v.asFloat(); }
    void getJumpValue(HiMoveParamValue* out) const override { *out = HiMoveParamValue::ofFloat(jumpValue); }
    // From the owner's character family; a missing spec or family is reported (role 21)
    // and leaves jump value 5.0 and the gravity as it was.
    void loadJumpParams(SceneObject* owner) override;
    std::int32_t startJump(SceneObject* owner, const Varn::Kiva::Engine::Math::Vector& target, float a,
                           float scale, std::int32_t data) override;
    bool isJumpRunning() const override;
    void endJump(SceneObject* owner) override;
    void setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& v) override {
        if (id == 0) setJumpValue(v);
    }
    void getParam(std::int32_t, std::int32_t id, HiMoveParamValue* out) const override {
        if (id == 0) getJumpValue(out);
    }
    std::int32_t getParamCount() const override { return 1; }
    std::int32_t getJumpCount() const override { return jumpCount; }
    void addJumpCount(std::int32_t n) override { jumpCount += n; }
    void setJumpHandle(std::uint32_t handle) override { jumpHandle = handle; }

    float gravity = 0.0f;
    float jumpValue = 0.0f;
    float scale = 1.0f;
    std::int32_t jumpCount = 0;
    std::uint32_t jumpHandle = 0;  // the scene task id of the jump, 0 none

private:
    HiMoveInstanceCounted<HiMoveCounter::TargetJump> counted_;
};

}  // namespace vireo::scene
