// "Whirl": the source swings around a centre on a circle about an axis given by two
// parameters, its radius and angle changing with their own speeds, accelerations and limits.
// The centre is the start point, a joint of the owner or the target's aim point (optionally
// on the ground), and may trail a moving centre. WhirlY (its own file) shares the motion.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

// The motion both whirl programs share; aboutY makes the WhirlY variant.
struct WhirlMotion {
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    explicit WhirlMotion(bool aboutY_, const char* kind_) : aboutY(aboutY_), kind(kind_) {}
    std::int32_t update(IBattleMagicControl& program, BattleDamageSourceControl* control, std::int32_t object,
                        std::int32_t stepMs);
    void handBack(BattleDamageSourceControl* control) const;

    bool aboutY;
    const char* kind;
    std::int32_t state = 0;
    Matrix44 matrix{};
    float elapsed = 0.0f;
    Vector startPosition{};
    Vector centre{};
    Vector axis{0, 1, 0, 1};
    Matrix44 baseRotation{};
    float radius = 0.0f;
    float radialSpeed = 0.0f;
    float radialAcceleration = 0.0f;
    float radialAccelerationStart = 0.0f;
    float minRadius = 0.0f;
    float maxRadius = 0.0f;
    float followRatio = 0.0f;
    std::int32_t follows = 0;
    float angle = 0.0f;  // degrees
    float angularSpeed = 0.0f;
    float minAngularStep = 0.0f;
    float maxAngularStep = 0.0f;
    float angularAcceleration = 0.0f;
    float angularAccelerationStart = 0.0f;
    float axisX = 0.0f;  // Whirl
    float axisY = 0.0f;
    float radialAcceleration2 = 0.0f;  // WhirlY
    float radialAccelerationStart2 = 0.0f;
    float heightOffset = 0.0f;
    std::int32_t centreMode = 0;
    std::int32_t modelFacing = 0;

private:
    bool initialise(BattleDamageSourceControl* control, std::int32_t object);
    bool getCentre(BattleDamageSourceControl* control, Vector& out) const;
    // The axis turn by a (degrees), then the base rotation.
    void makeRotation(Matrix44& out, float a) const;
    Vector positionAt(float a) const;
    bool rotateModel(Matrix44& out) const;
};

// A program class T that flies the whirl motion and nothing else.
template <class T>
class WhirlProgram : public BattleMagicControlBase<T> {
public:
    WhirlProgram(bool aboutY, const char* kind) : whirl{aboutY, kind} {}
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override {
        return whirl.update(*this, control, sceneObject, stepMs);
    }
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t) override {
        whirl.handBack(control);
        return 0;
    }
    WhirlMotion whirl;
};

class BattleMagicControlWhirl : public WhirlProgram<BattleMagicControlWhirl> {
public:
    BattleMagicControlWhirl() : WhirlProgram(false, "Whirl") {}
    static IBattleMagicControl* create();
};

}  // namespace vireo::battle
