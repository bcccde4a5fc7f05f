// The summoned angel pair of a battle: two characters circling a centre on opposite sides, at
// a radius and angular speed that build up, while the centre follows a target object. The
// battle's script natives create the control, start it and move it to its later states; the
// per-frame dispatcher calls the step of the current state with the battle's frame step.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/battle/chara/BattleCharaHandle.h>

#include <cstdint>

namespace vireo::battle {

// Speeds and accelerations per 1,000 units of frame step; spins in radians.
struct BattleAngelTuning {
    float followSpeedA = 0.5f;
    float followSpeedAY = 0.5f;
    float followSpeedB = 1.0f;
    float followSpeedBY = 1.0f;
    float spinAcceleration = 0.0f;
    float spinMax = 0.0f;
    float spinDeceleration = 0.0f;
    float radiusMax = 4.0f;
    float radiusAcceleration = 0.25f;
    float radiusSpeedMax = 1.0f;

    // From the battle constants as they are loaded now, each with its default when absent.
    static BattleAngelTuning load();
};

class BattleAngelControl {
public:
    enum State : std::int8_t {
        kIdle = 0,
        kStartA = 1,
        kStartB = 2,
        kIntro = 3,
        kFollowA = 4,
        kFollowB = 5,
        kEnding = 6,
    };

    BattleAngelControl();

    // Spawning the pair ("m121", "m122") around the target object, from its place at height
    // 0; 1 when started. A start while the control runs is reported and refused (0), as is a
    // target of -1.
    std::int32_t start(std::int32_t targetObject);
    // Runs the step of the current state with the battle's frame step, scaled by the battle's
    // time scale (truncated) while its slow motion is on.
    void update(std::int32_t dt);

    void switchToSecondFollow() { state = kFollowB; }
    void requestEnd() { state = kEnding; }

    // The spawned angels get native 101, are put on the centre and play their two opening
    // actions; then they are set running and the flight begins.
    void stepSpawned();
    void stepPlaced();
    void stepIntro(std::int32_t dt);
    void stepFollowA(std::int32_t dt);
    void stepFollowB(std::int32_t dt);
    void stepEnd(std::int32_t dt);

    void moveCenter(std::int32_t dt, float horizontalSpeed, float verticalSpeed);
    void updateRadius(std::int32_t dt);
    void spinUp(std::int32_t dt);
    void spinDown(std::int32_t dt);
    void placeAngels();

    // The angel's scene object when its handle is live and it shows one, else -1.
    static std::int32_t angelSceneObject(const BattleCharaHandle& angel);

    std::int8_t state = kIdle;
    Varn::Kiva::Engine::Math::Vector centre{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t target = -1;
    BattleCharaHandle angel1;
    BattleCharaHandle angel2;
    float radius = 0.0f;
    float radiusSpeed = 0.0f;
    float angle = 0.0f;
    float angularSpeed = 0.0f;

    BattleAngelTuning tuning;
    FixedName angel1Motions[2];
    FixedName angel2Motions[2];
};

}  // namespace vireo::battle
