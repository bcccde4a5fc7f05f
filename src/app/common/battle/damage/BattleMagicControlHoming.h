// "Homing": the source flies along a straight line that keeps turning toward the target's
// aim point (or, reversed, from the target back to a joint of its owner), with a sideways
// sine wave over the line, an optional turn of the model along its path, a lift off the
// ground and a ground shadow that fades with height. Past a defeated destination it flies
// on straight for 26 units with its half-waves doubled. HomingSP1 (its own file) flies the
// same path toward a point in the target's facing frame.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

// The line and the wave both homing programs fly.
struct HomingPath {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    Vector startPosition{};
    Vector basePosition{};
    Vector direction{0, 0, 0, 1};
    float speed = 0.0f;
    float amplitude = 0.0f;
    float travelled = 0.0f;
    float rollAngle = 0.0f;  // degrees
    std::int32_t waveCount = 0;
    std::int32_t halfWaveIndex = 0;
    float baseAmplitude = 0.0f;
    float amplitudeFrom = 0.0f;
    float amplitudeTo = 0.0f;
    float amplitudeJitter = 0.0f;
    std::int32_t arrived = 0;

    // The wave's parameters P1, P2, P3, P5 and P6 of the block.
    void startWave(const std::int32_t (&p)[16]);
    // The half-waves and the speed by the distance to the destination.
    void distanceRule(float distance);
    // One frame of s seconds toward k (its character defeated or not): the point on the line
    // moves and the waved position is answered.
    Vector step(const Vector& k, bool defeated, float s);
    void move(const Matrix44& m);

private:
    float jitter() const;
};

class BattleMagicControlHoming : public ShadowedProgram<BattleMagicControlHoming> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    // Hands the frame's starting matrix to the obstacle again (for a seeking source, only on
    // a hit of its target).
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;
    // Carries the flight's points and the shadow with a move of the object.
    void onMoved(const Matrix44& m, std::int32_t extra) override;

    HomingPath path;
    float shadowFadeExtra = 0.0f;
    std::int32_t faceAlongPath = 0;
    std::int32_t reverse = 0;

    // The shadow's alpha at a height above the ground: 1 on it, fading over fadeExtra + 2
    // units to 0.01. A fade span not above 0 is taken as 0.01.
    static float shadowAlphaAt(float height, float fadeExtra);
    // The shadow under a position on the ground of height g.
    static void placeShadow(std::int32_t effect, const Vector& position, float g, float fadeExtra);
    // The model's turn toward a movement (yaw 0 for a zero one).
    static void faceMovement(Matrix44& out, const Vector& movement);

private:
    bool initialise(BattleDamageSourceControl* control, std::int32_t object);
    bool destination(BattleDamageSourceControl* control, Vector& out) const;
};

}  // namespace vireo::battle
