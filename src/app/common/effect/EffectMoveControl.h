// Movement controls of simple effects: they carry the effect from a start joint to a target
// joint of scene objects over a fixed time, swinging it sideways on the way, write the
// effect's world matrix every update and, once the time is up, put it on the target and ask
// it to end. Kind 1 (Homing): constant speed and a sine swing whose half-waves have a fixed
// path length, each with a freshly drawn height. Kind 3 (GP): three speed stages and one
// arch over the whole distance, re-reading the target every N frames.
//
// A control belongs to its simple effect, which hands it the engine effect and updates it
// under the effect manager's lock (0 seconds while the manager is paused). Stale handles
// resolve to the scene's null object, whose joint is the identity.
#pragma once
#include <app/common/effect/object/EffectMemoryAllocator.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}

namespace vireo::effect {

constexpr std::int32_t kMoveControlHoming = 1;
constexpr std::int32_t kMoveControlGP = 3;

struct HomingMoveParams {
    std::int32_t startHandle = -1;
    std::int32_t startNode = 0;
    std::int32_t targetHandle = -1;
    std::int32_t targetNode = 0;
    float duration = 0.0f;         // seconds from start to arrival
    float waveLength = 0.0f;       // path length of one half-wave; 0 or less: no swing
    float amplitudeBase = 0.0f;    // swing height
    float amplitudeRandom = 0.0f;  // random part of it
    float angleBase = 0.0f;        // tilt of the swing plane about the path, degrees
    float angleRandom = 0.0f;
    std::uint32_t keepRotation = 0;  // not 0: the effect keeps the start joint's rotation
};

struct GpMoveParams {
    std::int32_t startHandle = -1;
    std::int32_t startNode = 0;
    std::int32_t targetHandle = -1;
    std::int32_t targetNode = 0;
    float duration = 0.0f;
    float arcLength = 0.0f;  // overwritten every frame by the start-to-target distance
    float amplitudeBase = 0.0f;
    float amplitudeRandom = 0.0f;
    float angleBase = 0.0f;
    float angleRandom = 0.0f;
    float middleFraction = 0.0f;  // f: part of the distance covered in the middle stage
    float middleSpeed = 0.0f;     // m: speed factor of the middle stage
    std::int32_t refreshFrames = 1;  // the target is re-read every this many frames (below 1: 1)
};

class EffectMoveControl : public EffectMemoryAllocator {
public:
    using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    static constexpr std::int32_t kWaiting = 0;
    static constexpr std::int32_t kMoving = 1;
    static constexpr std::int32_t kArrived = 2;

    EffectMoveControl() = default;
    virtual ~EffectMoveControl() = default;
    EffectMoveControl(const EffectMoveControl&) = delete;
    EffectMoveControl& operator=(const EffectMoveControl&) = delete;

    // Copies the kind's parameter record; null is ignored. The base does nothing.
    virtual void init(const void*) {}
    // Nothing without an effect or once arrived. The base does nothing.
    virtual void update(float) {}

    // Borrowed: the owning simple effect's engine effect (null: the control waits).
    void setEffect(IEffect* effect) { effect_ = effect; }
    IEffect* getEffect() const { return effect_; }

    std::int32_t getState() const { return state_; }
    float getElapsed() const { return elapsed_; }
    std::int32_t getHalfWaves() const { return halfWaves_; }
    float getAmplitude() const { return amplitude_; }
    float getAngle() const { return angle_; }
    const Vector& getStartPos() const { return startPos_; }
    const Vector& getCurrentPos() const { return currentPos_; }
    bool isShrunk() const { return shrunk_ != 0; }

protected:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    // The first update: the start joint's matrix, the swing drawn, the start place set.
    template <class Params>
    Matrix44 beginMove_(const Params& p);

    IEffect* effect_ = nullptr;
    std::int32_t state_ = kWaiting;
    std::int32_t phase_ = kWaiting;
    float elapsed_ = 0.0f;
    std::int32_t halfWaves_ = 0;
    float amplitude_ = 0.0f;
    float angle_ = 0.0f;
    Vector startPos_{0.0f, 0.0f, 0.0f, 1.0f};
    Vector currentPos_{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t shrunk_ = 0;
};

class EffectMoveControlHoming : public EffectMoveControl {
public:
    void init(const void* params) override;
    void update(float seconds) override;
    const HomingMoveParams& params() const { return params_; }

private:
    HomingMoveParams params_;
    // With keepRotation: the start joint's matrix of the first update, whose rotation rows
    // every later update keeps.
    Matrix44 startMatrix_;
};

class EffectMoveControlGP : public EffectMoveControl {
public:
    void init(const void* params) override;
    void update(float seconds) override;
    const GpMoveParams& params() const { return params_; }
    std::int32_t getSpeedStage() const { return speedStage_; }
    std::int32_t getFrameCounter() const { return frameCounter_; }

private:
    GpMoveParams params_;
    std::int32_t speedStage_ = 0;
    float stage2Start_ = 0.0f;
    std::int32_t frameCounter_ = 0;
    Vector cachedTarget_{0.0f, 0.0f, 0.0f, 1.0f};
};

// The control of a kind (1 Homing, 3 GP), or null for any other kind. Delete it when done.
EffectMoveControl* createEffectMoveControl(std::int32_t kind);

// base when random is 0, else base + 2 random - u random with u in [0, 1) from the source:
// above base + random, up to base + 2 random.
float drawEffectMoveValue(float base, float random);

// The source of u (the program's random generator by default; a value of 1 or more is
// taken as just below 1). Tests install a fixed one; null restores the default.
using EffectMoveRandomSource = float (*)();
void setEffectMoveRandomSource(EffectMoveRandomSource source);

}  // namespace vireo::effect
