// The four physical motions a move control adds to its own displacement: a push that loses
// energy to friction, a fall under gravity, a slide (constant speed over a distance, then
// friction) and a vertical jump with rise, hang and fall. Each integrates one sub-step h in
// seconds and answers a displacement (w = 1) and whether it has ended; the move control runs
// them in sub-steps of at most kMaxSubStep. Plain records: no lock, no allocation.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

struct MoveControlStep {
    Varn::Kiva::Engine::Math::Vector displacement{0.0f, 0.0f, 0.0f, 1.0f};
    bool ended = false;
};

constexpr float kMoveGravity = 9.8f;
constexpr float kMaxSubStep = 1.0f / 30.0f;

struct MoveControlPush {
    static constexpr float kDefaultMass = 50000.0f;
    Varn::Kiva::Engine::Math::Vector direction{0.0f, 0.0f, -1.0f, 0.0f};
    float speed = 0.0f;
    float mass = kDefaultMass;
    float friction = 0.4f;

    MoveControlStep step(float h);
    // direction normalised (w = 1).
    void set(const Varn::Kiva::Engine::Math::Vector& dir, float newSpeed);
    // Adds the impulse as energy vectors; with no push running it is set.
    void add(const Varn::Kiva::Engine::Math::Vector& dir, float newSpeed);
    // A mass of 0 or below would divide the energy by zero: the default mass is kept, with a
    // report. Answers whether the mass was taken.
    bool setMass(float newMass);
};

// What the fall reads of its owner each step: the body-physics flag (no speed cap) and the
// glide (none until the field's global values exist).
struct MoveControlFallContext {
    bool bodyPhysics = false;
    bool glide = false;
    // Field values 85 (falling factor), 86 (glide time), 87 (glide acceleration), 88 (start
    // weight) when glide is set.
    float glideValues[4] = {1.0f, 0.0f, 0.0f, 0.0f};
};

struct MoveControlFall {
    static constexpr float kMaxFallSpeed = 12.0f;
    std::int32_t state = 0;
    Varn::Kiva::Engine::Math::Vector velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Varn::Kiva::Engine::Math::Vector gravityDirection{0.0f, -1.0f, 0.0f, 0.0f};
    float risingAcceleration = 30.0f;
    float fallingAcceleration = 9.8f;
    float apexAcceleration = 9.8f;
    float apexSpeedThreshold = 10.0f;
    float blendTime = 1.0f;
    float timeInState = 0.0f;
    float drag = 0.05f;
    std::int32_t glideCount = 0;

    // Never ends by itself.
    MoveControlStep step(float h, const MoveControlFallContext& context);
};

struct MoveControlSlideParams {
    float initialSpeed = 10.0f;
    float runDistance = 5.0f;
    float mass = 50.0f;
    float friction = 0.5f;
};

struct MoveControlSlide {
    std::int32_t state = -1;  // -1 idle, 0 run, 1 friction
    Varn::Kiva::Engine::Math::Vector direction{0.0f, 0.0f, 1.0f, 1.0f};
    float runTime = 0.5f;
    float elapsed = 0.0f;
    float speed = 0.0f;
    std::int32_t stopRequest = 0;
    MoveControlSlideParams active;
    MoveControlSlideParams defaults;

    // A slide whose initial speed is not above 0 would never leave its run phase: it ends at
    // once (state idle, ended), with a report. Answers whether it started.
    bool start(const Varn::Kiva::Engine::Math::Vector& dir);
    MoveControlStep step(float h);
    void stop() { state = -1; }
};

struct MoveControlJumpParams {
    std::int32_t startKind = 0;  // 0 by height, 1 by vertical speed
    float value = 8.0f;          // height or vertical speed
    float hangTime = 3.0f;
    float risingGravity = 9.8f;
    float fallingGravity = 9.8f;
    float swayX = 0.0f;
    float swayZ = 0.0f;
    float swayPeriod = 0.0f;  // frames
    float swayClock = 0.0f;
};
static_assert(sizeof(MoveControlJumpParams) == 36, "nine 32-bit fields");

// The state block a jump is described by (copied out for predictions).
struct MoveControlJumpState {
    std::int32_t state = -1;  // -1 idle, 0 rising, 1 hanging, 2 falling
    float elapsed = 0.0f;
    float height = 0.0f;
    float initialSpeed = 0.0f;
    float gravity = 0.0f;
    float baseHeight = 0.0f;
    float lastHeightStep = 0.0f;
};

struct MoveControlJump {
    MoveControlJumpState s;
    MoveControlJumpParams active;
    MoveControlJumpParams defaults;
    float clock = 0.0f;
    std::int32_t timeSource = -1;

    // Starts from the defaults at the base height; any start kind but 0 and 1 starts nothing
    // (answers false).
    bool start(float baseHeight);
    // swayFactor: the time source's speed factor while the scene asks for it, else 1.
    MoveControlStep step(float h, float swayFactor = 1.0f);
    void stop() { s.state = -1; }
    // The height after timeAhead more seconds of a jump in the copied state.
    static float predictHeight(float timeAhead, const MoveControlJumpState& state,
                               const MoveControlJumpParams& params);

private:
    void enterRising();
};

}  // namespace vireo::scene
