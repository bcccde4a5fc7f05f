// What the mass generators share between their unit, form, motion and draw modules: emission
// along the emitter's path, where a new particle appears in its form, how it starts moving and
// moves, the per-particle drawing jitter, the resource checks and the small bounds and curve
// helpers. Particles are ParticleHeader records; the motion data follows them.
#pragma once
#include "ControlCommon.h"
#include "ManyGenerate.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// ---- Emission by distance ----

struct DistanceEmitterState {
    Vector previous{0, 0, 0, 1};
    float accumulated = 0.0f;
    float nextDistance = 0.0f;
};
struct DistanceEmission {
    std::int32_t count = 0;  // particles an emission
    float probability = 1.0f;
    float nextBase = 0.0f;
    float nextRange = 0.0f;
};
// base + range x u, at least 0.001.
float nextEmissionDistance(const DistanceEmission& settings, EffectRandom& random);
// Places one particle with the emitter's translation at origin; false once the array is full.
using DistanceEmitFunction = bool (*)(void* context, const Vector& origin);
// One frame: every whole next distance the emitter has covered since the previous frame emits
// count particles (each with the probability) spread along the move; a backlog above 1,000
// intervals left by a full array is dropped. A position that is not a number starts the state
// over from the origin. Answers the particles emitted and keeps the position for the next frame.
std::int32_t emitByDistance(DistanceEmitterState& state, const DistanceEmission& settings, const Vector& position,
                            EffectRandom& random, DistanceEmitFunction emit, void* context);

// ---- Forms ----

enum ManyFormType : std::uint8_t {
    kManyFormSphere = 1,
    kManyFormBox = 2,
    kManyFormCylinder = 3,
    kManyFormModel = 4,
};
struct ManyFormSettings {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;  // bit 0: the sphere's upper half only
    // Sphere.
    float offset[3] = {0, 0, 0};
    float radiusBase = 0.0f, radiusRange = 0.0f;
    // Box.
    float size[3] = {0, 0, 0};
    float topScale = 1.0f;
    float depth[3] = {0, 0, 0};
    float bottomScale = 1.0f;
    // Cylinder.
    float radialBase = 0.0f, radialRange = 0.0f;
    float height = 0.0f;
    float topRadius = 0.0f, bottomRadius = 0.0f;
};
// The model form's next vertex (through its node matrix); false when there is none.
using ManyFormVertexFunction = bool (*)(void* context, Vector& vertex);
struct ManyFormSource {
    ManyFormVertexFunction nextVertex = nullptr;
    void* context = nullptr;
};
// Position (w 1) and unit direction (w 0) of a new particle; a zero direction points up. With
// an attached emitter both are taken into its space.
void sampleManyForm(const ManyFormSettings& form, const Matrix44& formMatrix, const Matrix44* attachedEmitter,
                    const ManyFormSource& source, EffectRandom& random, ParticleHeader& out);

// ---- Motions ----

enum ManyMotionType : std::uint8_t {
    kManyMotionEmission = 1,
    kManyMotionCylinderRotation = 2,
    kManyMotionSphereRotation = 3,
};

struct EmissionMotionSettings {
    float axisVelocityBase[3] = {0, 0, 0};
    float speedBase = 0.0f;
    float axisVelocityRange[3] = {0, 0, 0};
    float speedRange = 0.0f;
    float axisAccelerationBase[3] = {0, 0, 0};
    float factorBase = 1.0f;
    float axisAccelerationRange[3] = {0, 0, 0};
    float factorRange = 0.0f;
    float axisLimit[3] = {0, 0, 0};
    float inherit = 0.0f;
    std::uint8_t curveKind = 0;
};
// The 88-byte emission block of effect data (little-endian); false when it is shorter.
bool readEmissionMotion(const std::uint8_t* block, std::uint32_t size, EmissionMotionSettings& out);

struct EmissionMotionState {
    Vector axisVelocity;
    Vector axisAcceleration;
    float factor;
    float timer;
};
static_assert(sizeof(EmissionMotionState) <= 48, "fits the emission's per-particle record");

struct CylinderRotationSettings {
    float angularSpeed[3] = {0, 0, 0};
    std::uint8_t eulerOrder = 0;
    std::uint8_t signKind = 0;
    float angularSpeedRange[3] = {0, 0, 0};
};
struct CylinderRotationState {
    float relative[3];
    float translation[3];
    float time;
    float sign;
    float randomSpeed[3];
};
static_assert(sizeof(CylinderRotationState) <= 48, "fits the cylinder rotation's per-particle record");

struct SphereRotationSettings {
    float tilt[3] = {0, 0, 0};
    float spinBase = 0.0f, spinRange = 0.0f;
    float riseBase = 0.0f, riseRange = 0.0f;
    std::uint8_t signKind = 0;
};
struct SphereRotationState {
    float relative[3];
    float translation[3];
    float time;
    float sign;
    float randomRise;
    float randomSpin;
};
static_assert(sizeof(SphereRotationState) <= 56, "fits the sphere rotation's per-particle record");

// The emitter as a starting particle sees it.
struct ManyEmitter {
    const Matrix44* attached = nullptr;  // the emitter matrix when particles follow it
    Vector velocity{0, 0, 0, 0};         // handed over by the unit step
};

// Position by velocity with the acceleration applied half before and half after the move.
void integrateMotion(Vector& position, Vector& velocity, const Vector& acceleration, float dt);

void startEmissionMotion(const EmissionMotionSettings& settings, const ManyEmitter& emitter, EffectRandom& random,
                         ParticleHeader& particle, EmissionMotionState& state);
// Nothing for elapsed 0.
void stepEmissionMotion(const EmissionMotionSettings& settings, std::int32_t elapsed, ParticleHeader& particle,
                        EmissionMotionState& state);
void startCylinderRotation(const CylinderRotationSettings& settings, const ManyEmitter& emitter, EffectRandom& random,
                           ParticleHeader& particle, CylinderRotationState& state);
void rotateAroundCylinder(const CylinderRotationSettings& settings, ParticleHeader& particle,
                          const CylinderRotationState& state);
void stepCylinderRotation(const CylinderRotationSettings& settings, std::int32_t elapsed, ParticleHeader& particle,
                          CylinderRotationState& state);
void startSphereRotation(const SphereRotationSettings& settings, const ManyEmitter& emitter, EffectRandom& random,
                         ParticleHeader& particle, SphereRotationState& state);
void rotateAroundSphere(const SphereRotationSettings& settings, ParticleHeader& particle, const SphereRotationState& state);
void stepSphereRotation(const SphereRotationSettings& settings, std::int32_t elapsed, ParticleHeader& particle,
                        SphereRotationState& state);

// The motion of a module by its type byte; other types leave the particle alone.
struct ManyMotionSettings {
    std::uint8_t type = 0;
    EmissionMotionSettings emission;
    CylinderRotationSettings cylinder;
    SphereRotationSettings sphere;
};
// The motion state is the particle's data after its header.
void startParticleMotion(const ManyMotionSettings& motion, const ManyEmitter& emitter, EffectRandom& random,
                         ParticleHeader& particle);
void stepParticleMotion(const ManyMotionSettings& motion, std::int32_t elapsed, ParticleHeader& particle);

// ---- Emission ----

// What a unit module emits into: the array, the form and its matrix, the motion and the
// drawing module's callback for each new particle.
struct ManyEmission {
    LinkArray* array = nullptr;
    const ManyFormSettings* form = nullptr;
    Matrix44 formMatrix;
    ManyFormSource source;
    const ManyMotionSettings* motion = nullptr;
    ManyEmitter emitter;
    NewParticleCallback onNew = nullptr;
    void* newContext = nullptr;
};
// Up to count particles from free items (none once the array is full), each placed in the
// form, started moving and handed to the callback; origin, when given, replaces the form
// matrix's translation. Answers the particles emitted.
std::int32_t emitParticles(const ManyEmission& emission, std::int32_t count, EffectRandom& random,
                           const Vector* origin = nullptr);
// The distance mode over emitParticles: count particles at every next distance covered.
std::int32_t emitParticlesByDistance(const ManyEmission& emission, DistanceEmitterState& state,
                                     const DistanceEmission& settings, const Vector& emitterPosition,
                                     EffectRandom& random);

// ---- Drawing jitter ----

enum ManyDrawKind : std::uint8_t {
    kManyDrawModel = 1,
    kManyDrawModelList = 2,
    kManyDrawTexture = 3,
    kManyDrawTextureList = 4,
};
inline constexpr std::int32_t kMaxRandomTextures = 7;

// One resource of a list as the jitter reads it.
struct ManyDrawEntry {
    std::int32_t startFrame = 0;
    float randomStartRange = 0.0f;
    std::int32_t loopFrames = 0;
    std::uint8_t loopMode = 0;
    std::uint8_t signKind[2] = {0, 0};
    float frameRate = 1.0f;
};
struct ManyDrawSettings {
    std::uint8_t kind = kManyDrawModel;
    const ManyDrawEntry* entries = nullptr;  // the list (kinds 2 to 4) or the one model
    std::int32_t entryCount = 0;
    bool present = false;  // the model (model mode) or the resource is there
    std::int32_t lifeFrames = 0;
    std::int32_t lifeRandomFrames = -1;
    float angleBase[3] = {0, 0, 0};
    float angleRange[3] = {0, 0, 0};
    float speedBase[3] = {0, 0, 0};
    float speedRange[3] = {0, 0, 0};
    bool animate = false;
    bool rotate = true;
};
struct ManyDrawJitter {
    float angles[3];
    std::int32_t animationTime;
    std::int32_t life;
    std::int8_t rotation[3];
    std::uint8_t colour[4];
    std::int32_t resource;
    std::uint8_t flags;  // bits 0, 1 mirrored axes, bit 2 finished
};
// True (reported once at level 3) when the module cannot draw: a kind outside 1 to 4, a
// random texture list of 8 or more, an empty list or a missing resource.
bool checkManyDrawResource(const void* work, const ManyDrawSettings& settings);
void initDrawJitter(const ManyDrawSettings& settings, EffectRandom& random, ManyDrawJitter& out);
// False (finished flag set) once age reaches the life; otherwise animation and rotation advance.
bool stepDrawJitter(const ManyDrawSettings& settings, ManyDrawJitter& jitter, std::int32_t age, std::int32_t elapsed);

// ---- Small helpers ----

ControlBounds makeCubeBounds(float half);
// The cube of the largest component of the extents (a + b + c + d per axis) times scale.
ControlBounds particleBounds(const Vector& a, const Vector& b, float c, float d, float scale);

// Two packed three-component vectors (24 bytes); the w components are not kept.
struct VectorPair {
    float first[3];
    float second[3];
};
static_assert(sizeof(VectorPair) == 24, "packed pair of three floats each");
VectorPair makeVectorPair(const Vector& first, const Vector& second);

// Per axis (x, y, z) the coefficients (c3, c2, c1, c0) of the cubic from p0 with tangent m0 to
// p1 with tangent m1.
struct HermiteCoefficients {
    float c[3][4];
};
HermiteCoefficients hermiteCoefficients(const Vector& p0, const Vector& m0, const Vector& m1, const Vector& p1);
// c3 s^3 + c2 s^2 + c1 s + c0 + offset per axis, from powers (s^3, s^2, s, 1).
Vector evaluateHermiteCoefficients(const HermiteCoefficients& h, const float powers[4], const Vector& offset);

}  // namespace vireo::effect::KaxControl::Controls
