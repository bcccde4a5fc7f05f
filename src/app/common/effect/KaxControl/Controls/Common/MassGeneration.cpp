/*
 * Creates particles inside a form, moves them step by step and computes the per-particle values
 * that vary their drawing. emitParticles takes a free item from the array, lets sampleManyForm
 * write a position and a direction into its header, starts the motion from those two and then
 * calls the callback. Distance emission reaches the same path one particle at a time, through
 * emitByDistance and a small context adapter. The motion state lies in the item's memory right
 * after the ParticleHeader, so stepParticleMotion must be given the same motion type that
 * startParticleMotion was given. Drawing jitter is kept apart in ManyDrawJitter, which
 * initDrawJitter must fill before stepDrawJitter advances it.
 */
#include "MassGeneration.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>

#include <algorithm>
#include <cmath>

namespace vireo::effect::KaxControl::Controls {

namespace {

namespace E = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;

// Divides elapsed ticks into the time unit that speeds and accelerations use: 2500 ticks give 0.5.
constexpr float kTicksPerUnit = 5000.0f;
constexpr std::uint32_t kSphereTiltOrder = 4;

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// A zero vector comes back as zero instead of being divided by its length, which lets
// sampleManyForm detect a missing direction. w is whatever the caller passes and takes no part in
// the length.
Vector unit3(const Vector& v, float w) {
    const float l = length3(v);
    if (l == 0.0f) return Vector(0, 0, 0, w);
    return Vector(v.x / l, v.y / l, v.z / l, w);
}
float symmetric(EffectRandom& random, float half) { return randomSigned(random) * half; }
// The particle position as kept by the rotations: relative to an attached emitter.
void relativeToEmitter(const ManyEmitter& emitter, const Vector& position, float relative[3], float translation[3]) {
    // Without an attached emitter the translation is zero, so the rotations turn about the origin.
    // The rotation states store this translation at the start, and their steps do not read the
    // emitter again.
    const Vector t = emitter.attached ? emitter.attached->row[3] : Vector(0, 0, 0, 1);
    const bool attached = emitter.attached != nullptr;
    relative[0] = position.x - (attached ? t.x : 0.0f);
    relative[1] = position.y - (attached ? t.y : 0.0f);
    relative[2] = position.z - (attached ? t.z : 0.0f);
    translation[0] = attached ? t.x : 0.0f;
    translation[1] = attached ? t.y : 0.0f;
    translation[2] = attached ? t.z : 0.0f;
}
// The rotated relative position moved back by the emitter's translation.
Vector fromEmitter(const Vector& p, const float translation[3]) {
    return Vector(p.x + translation[0], p.y + translation[1], p.z + translation[2], 1.0f);
}
// A rotation's clock advanced by elapsed ticks and the particle rotated to it; nothing when no
// time passed.
template <class Settings, class State>
void stepRotation(const Settings& settings, std::int32_t elapsed, ParticleHeader& particle, State& state,
                  void (*rotate)(const Settings&, ParticleHeader&, const State&)) {
    if (elapsed == 0) return;
    // The rotate functions work from the total time and the stored starting point, so no rounding
    // error builds up in the position from step to step.
    state.time += static_cast<float>(elapsed) / kTicksPerUnit;
    rotate(settings, particle, state);
}
// A value a range apart from its base: half the range times a signed draw, the other way
// round when a second draw (times 3) falls below 1.
float axisValue(float base, float range, EffectRandom& random) {
    // Both draws are made whatever the range is. With base 10, range 4 and a first draw of 0.5, v
    // is 1; a second draw of 0.2 gives 0.6, below 1, so the result is 9, while a second draw of
    // 0.5 gives 1.5 and the result is 11.
    float v = range * randomSigned(random) * 0.5f;
    if (randomSigned(random) * 3.0f < 1.0f) v = -v;
    return base + v;
}

}  // namespace

// ---- Emission by distance ----

float nextEmissionDistance(const DistanceEmission& settings, EffectRandom& random) {
    // The lower bound makes each interval use up some distance; with an interval of zero the loop
    // in emitByDistance would not end.
    return std::max(settings.nextBase + settings.nextRange * randomUnit(random), 0.001f);
}

std::int32_t emitByDistance(DistanceEmitterState& state, const DistanceEmission& settings, const Vector& position,
                            EffectRandom& random, DistanceEmitFunction emit, void* context) {
    Vector d(position.x - state.previous.x, position.y - state.previous.y, position.z - state.previous.z, 0.0f);
    float length = length3(d);
    // A component that is not a number makes the length one too. The accumulated distance is
    // cleared with it, as it would otherwise stay not a number in later frames.
    if (std::isnan(length)) {
        d = Vector(0, 0, 0, 0);
        length = 0.0f;
        state.previous = Vector(0, 0, 0, 1);
        state.accumulated = 0.0f;
    }
    // For a tiny move the direction is zero, so anything emitted this frame appears at the
    // previous position. The short length still counts towards the next interval.
    const Vector u = length > 0.0001f ? Vector(d.x / length, d.y / length, d.z / length, 0.0f) : Vector(0, 0, 0, 0);
    // Written as a negated comparison so that it catches the initial 0 and also a value that is
    // not a number.
    if (!(state.nextDistance >= 0.001f)) state.nextDistance = nextEmissionDistance(settings, random);
    // Distance left over from earlier frames. It has to be subtracted when placing, because that
    // part of the interval was covered before this move began.
    const float before = state.accumulated;
    state.accumulated += length;
    float covered = 0.0f;
    // With a count of zero or less nothing is emitted, yet the distance keeps accumulating and the
    // position is still recorded.
    bool emitting = settings.count > 0;
    std::int32_t emitted = 0;
    while (emitting && state.accumulated >= state.nextDistance) {
        covered += state.nextDistance;
        // With 0.3 carried over, intervals of 1.0 and a move of 2.5, the accumulated distance is
        // 2.8. Emissions fall 0.7 and 1.7 along the move, and 0.8 remains for the next frame.
        const float along = covered - before;
        const Vector origin(state.previous.x + u.x * along, state.previous.y + u.y * along,
                            state.previous.z + u.z * along, 1.0f);
        bool dropped = false;
        // One draw decides for all count particles of this interval. A failed draw still uses the
        // interval up.
        if (randomUnit(random) <= settings.probability) {
            for (std::int32_t i = 0; i < settings.count; ++i) {
                // A refusal ends the inner loop and, through emitting, the outer one after this
                // interval. A null emit places nothing but still counts as emitted.
                if (emit && !emit(context, origin)) {
                    emitting = false;
                    // With an interval of 0.5, a backlog above 500 is thrown away. Smaller
                    // backlogs stay and are tried again in the next frame.
                    if (state.accumulated > state.nextDistance * 1000.0f) {
                        state.accumulated = -0.00001f;
                        dropped = true;
                    }
                    break;
                }
                ++emitted;
            }
        }
        // After a drop the accumulated distance already holds its restart value, so the interval
        // must not be subtracted from it as well.
        if (!dropped) state.accumulated -= state.nextDistance;
        state.nextDistance = nextEmissionDistance(settings, random);
    }
    // A position that is not a number is not stored, so the next valid frame measures its move
    // from the origin set above.
    if (!std::isnan(position.x + position.y + position.z)) state.previous = Vector(position.x, position.y, position.z, 1.0f);
    return emitted;
}

// ---- Forms ----

void sampleManyForm(const ManyFormSettings& form, const Matrix44& formMatrix, const Matrix44* attachedEmitter,
                    const ManyFormSource& source, EffectRandom& random, ParticleHeader& out) {
    // An unknown form type, or a model form without a vertex, keeps these values. The particle
    // then sits at the origin, and the zero direction is replaced by up further down.
    Vector position(0, 0, 0, 1), direction(0, 0, 0, 0);
    switch (form.type) {
    case kManyFormSphere: {
        // The draws run z, y, x. Changing the order would give each axis a different number from
        // the same random sequence.
        const float z = randomSigned(random) * 0.5f, y = randomSigned(random) * 0.5f, x = randomSigned(random) * 0.5f;
        // The offset is added before normalising, so it pulls the points towards one side of the
        // sphere rather than moving the sphere.
        Vector p(x + form.offset[0], y + form.offset[1], z + form.offset[2], 1.0f);
        // Folding y after the offset keeps the point in the upper half whatever the offset is.
        if (form.flags & 1) p.y = std::fabs(p.y);
        const float radius = form.radiusBase + form.radiusRange * randomSigned(random);
        const Vector n = unit3(p, 1.0f);
        position = transformPoint(Vector(n.x * radius, n.y * radius, n.z * radius, 1.0f), formMatrix);
        // The direction is taken from the transformed point, so a translation in the form matrix
        // influences it too.
        direction = position;
        break;
    }
    case kManyFormBox: {
        // Picks a face of a unit cube: one axis is pinned to plus or minus 0.5 by the top bit of a
        // draw, and the other two are drawn freely.
        const std::int32_t axis = randomIndexUpTo(random, 2);
        float c[3];
        c[axis] = static_cast<std::int32_t>(random.Next()) >= 0 ? 0.5f : -0.5f;
        for (int i = 0; i < 3; ++i)
            if (i != axis) c[i] = symmetric(random, 0.5f);
        const float r = symmetric(random, 1.0f);
        // Kept before scaling because the taper needs the height as a fraction: -0.5 selects
        // bottomScale and 0.5 topScale.
        const float unscaledY = c[1];
        // Depth applies to the pinned axis alone and gives the face its thickness. With size 10,
        // depth 2 and r 0.5 the face lies at 0.5 * 11 = 5.5.
        for (int i = 0; i < 3; ++i) c[i] *= form.size[i] + form.depth[i] * (i == axis ? r : 0.0f);
        // The box narrows or widens from its bottom face to its top face.
        const float taper = form.bottomScale + (form.topScale - form.bottomScale) * (unscaledY + 0.5f);
        position = transformPoint(Vector(c[0] * taper, c[1], c[2] * taper, 1.0f), formMatrix);
        direction = position;
        break;
    }
    case kManyFormCylinder: {
        // The same u sets radius and height, which keeps the point on the slanted wall. With
        // bottom radius 2, top radius 4, height 10 and u 0.5, the radius is 3 at height 5.
        const float u = randomUnit(random);
        const float radius = form.bottomRadius + (form.topRadius - form.bottomRadius) * u;
        const float z = randomSigned(random) * 0.5f, x = randomSigned(random) * 0.5f;
        const Vector around = unit3(Vector(x, 0, z, 0), 0.0f);
        // A multiplier of the wall radius: 1 lies on the wall, smaller positive values lie inside
        // it.
        const float factor = (form.radialBase + form.radialRange * randomSigned(random)) * radius;
        const Vector p(around.x * factor, form.height * u, around.z * factor, 1.0f);
        position = transformPoint(p, formMatrix);
        // The height is left out, so before the form matrix is applied the direction points
        // straight away from the axis.
        direction = transformPoint(Vector(p.x, 0.0f, p.z, factor), formMatrix);
        break;
    }
    case kManyFormModel: {
        Vector vertex(0, 0, 0, 1);
        if (source.nextVertex && source.nextVertex(source.context, vertex)) {
            position = transformPoint(Vector(vertex.x, vertex.y, vertex.z, 1.0f), formMatrix);
            position.w = 1.0f;
            direction = position;
        }
        break;
    }
    default:
        break;
    }
    direction = unit3(direction, direction.w);
    // The replacement happens before the change into emitter space, so up is turned along with any
    // other direction.
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) direction = Vector(0, 1, 0, 1);
    if (attachedEmitter) {
        Matrix44 local;
        // The position and direction are moved into the emitter's space by its inverse matrix. The
        // direction is not normalised again afterwards.
        attachedEmitter->inverseAffine(local);
        position = transformPoint(Vector(position.x, position.y, position.z, 1.0f), local);
        direction = transformDirection(direction, local);
    }
    position.w = 1.0f;
    direction.w = 0.0f;
    out.position = position;
    // The velocity field carries the direction for now. startEmissionMotion multiplies it by a
    // speed; the rotation motions leave it as it is.
    out.velocity = direction;
}

// ---- Motions ----

bool readEmissionMotion(const std::uint8_t* block, std::uint32_t size, EmissionMotionSettings& out) {
    // The block is five groups of 16 bytes, each with three axis floats and one single float,
    // followed by the curve kind at byte 84. On failure out is left unchanged.
    if (!block || size < 88) return false;
    for (int i = 0; i < 3; ++i) {
        out.axisVelocityBase[i] = readF32(block + 4 * i);
        out.axisVelocityRange[i] = readF32(block + 16 + 4 * i);
        out.axisAccelerationBase[i] = readF32(block + 32 + 4 * i);
        out.axisAccelerationRange[i] = readF32(block + 48 + 4 * i);
        out.axisLimit[i] = readF32(block + 64 + 4 * i);
    }
    out.speedBase = readF32(block + 12);
    out.speedRange = readF32(block + 28);
    out.factorBase = readF32(block + 44);
    out.factorRange = readF32(block + 60);
    out.inherit = readF32(block + 76);
    out.curveKind = block[84];
    return true;
}

// The position moves with the velocity of the middle of the step, which is exact for constant
// acceleration. From rest with acceleration 10 and dt 0.1, the velocity becomes 0.5, the position
// moves 0.05 and the velocity ends at 1.0.
void integrateMotion(Vector& position, Vector& velocity, const Vector& acceleration, float dt) {
    const float half = dt * 0.5f;
    velocity = Vector(velocity.x + acceleration.x * half, velocity.y + acceleration.y * half,
                      velocity.z + acceleration.z * half, velocity.w);
    position = Vector(position.x + velocity.x * dt, position.y + velocity.y * dt, position.z + velocity.z * dt,
                      position.w);
    velocity = Vector(velocity.x + acceleration.x * half, velocity.y + acceleration.y * half,
                      velocity.z + acceleration.z * half, velocity.w);
}

void startEmissionMotion(const EmissionMotionSettings& settings, const ManyEmitter& emitter, EffectRandom& random,
                         ParticleHeader& particle, EmissionMotionState& state) {
    const float speed = settings.speedBase + settings.speedRange * randomSigned(random);
    // This refers to the direction still held in the particle's velocity, so v must be computed
    // before that field is overwritten below.
    const Vector& d = particle.velocity;
    Vector v(d.x * speed, d.y * speed, d.z * speed, 0.0f);
    // The state is plain memory behind the header. It is set in full here, before the early return
    // for curves, because the step reads factor and timer in either case.
    state = EmissionMotionState{Vector(0, 0, 0, 0), Vector(0, 0, 0, 0), 0.0f, 0.0f};
    state.factor = settings.factorBase + settings.factorRange * randomSigned(random);
    state.timer = 0.0f;
    // Used as a switch: any value other than 0 adds the whole emitter velocity, unscaled.
    if (settings.inherit != 0.0f)
        v = Vector(v.x + emitter.velocity.x, v.y + emitter.velocity.y, v.z + emitter.velocity.z, 0.0f);
    particle.velocity = v;
    // Curve-driven motion belongs to the curve state, which no module provides yet.
    if (settings.curveKind != 0) return;
    float av[3], aa[3];
    for (int i = 0; i < 3; ++i) av[i] = axisValue(settings.axisVelocityBase[i], settings.axisVelocityRange[i], random);
    for (int i = 0; i < 3; ++i)
        aa[i] = axisValue(settings.axisAccelerationBase[i], settings.axisAccelerationRange[i], random);
    state.axisVelocity = Vector(av[0], av[1], av[2], 0.0f);
    state.axisAcceleration = Vector(aa[0], aa[1], aa[2], 0.0f);
    // A factor of exactly 1 never rescales: the velocity moves the particle through the axis velocity.
    if (state.factor == 1.0f)
        state.axisVelocity = Vector(state.axisVelocity.x + v.x, state.axisVelocity.y + v.y, state.axisVelocity.z + v.z,
                                    state.axisVelocity.w + v.w);
}

void stepEmissionMotion(const EmissionMotionSettings& settings, std::int32_t elapsed, ParticleHeader& particle,
                        EmissionMotionState& state) {
    if (elapsed == 0) return;
    const float dt = static_cast<float>(elapsed) / kTicksPerUnit;
    // The timer starts at 0, so the first step already rescales the velocity. With dt 0.1 it goes
    // to -0.1 and then to 1.9, and later rescales follow about 2 units apart. One call rescales at
    // most once.
    state.timer -= dt;
    const bool scales = state.factor != 1.0f;
    if (scales && state.timer <= 0.0f) {
        const Vector& v = particle.velocity;
        particle.velocity = Vector(v.x * state.factor, v.y * state.factor, v.z * state.factor, v.w);
        state.timer += 2.0f;
    }
    // Curve-driven particles get their velocity rescaled above, but their position is not moved
    // here.
    if (settings.curveKind != 0) return;
    // With a factor other than 1 the particle velocity moves the position by itself. With a factor
    // of 1 it was merged into the axis velocity at the start, and adding it here would count it
    // twice.
    if (scales) {
        const Vector& v = particle.velocity;
        particle.position =
            Vector(particle.position.x + v.x * dt, particle.position.y + v.y * dt, particle.position.z + v.z * dt, 1.0f);
    }
    integrateMotion(particle.position, state.axisVelocity, state.axisAcceleration, dt);
    float* axis[3] = {&state.axisVelocity.x, &state.axisVelocity.y, &state.axisVelocity.z};
    const float acceleration[3] = {state.axisAcceleration.x, state.axisAcceleration.y, state.axisAcceleration.z};
    for (int i = 0; i < 3; ++i) {
        // A limit of 0 means no limit, and an axis without acceleration is not limited either. The
        // clamp follows the move, so it first affects the next step's position.
        if (settings.axisLimit[i] == 0.0f || acceleration[i] == 0.0f) continue;
        // The absolute value keeps the lower bound from exceeding the upper one, which std::clamp
        // requires.
        const float limit = std::fabs(settings.axisLimit[i] * dt);
        *axis[i] = std::clamp(*axis[i], -limit, limit);
    }
}

void startCylinderRotation(const CylinderRotationSettings& settings, const ManyEmitter& emitter, EffectRandom& random,
                           ParticleHeader& particle, CylinderRotationState& state) {
    // The starting point is recorded before the first rotation, because that rotation overwrites
    // the particle's position.
    relativeToEmitter(emitter, particle.position, state.relative, state.translation);
    state.time = 0.0f;
    state.sign = randomSign(random, settings.signKind);
    const float z = randomSigned(random), y = randomSigned(random), x = randomSigned(random);
    state.randomSpeed[0] = x * settings.angularSpeedRange[0];
    state.randomSpeed[1] = y * settings.angularSpeedRange[1];
    state.randomSpeed[2] = z * settings.angularSpeedRange[2];
    // Reads time, sign and random speeds, so it has to come after all of them are set.
    rotateAroundCylinder(settings, particle, state);
}

void rotateAroundCylinder(const CylinderRotationSettings& settings, ParticleHeader& particle,
                          const CylinderRotationState& state) {
    float angles[3];
    // Absolute angles for the whole time so far: speed 2, random part 0.5, time 2 and sign -1 give
    // -5.
    for (int i = 0; i < 3; ++i) angles[i] = (settings.angularSpeed[i] + state.randomSpeed[i]) * state.time * state.sign;
    Matrix44 rotation;
    E::MakeRotation(rotation, settings.eulerOrder, Vector(angles[0], angles[1], angles[2], 0.0f));
    const Vector p = transformPoint(Vector(state.relative[0], state.relative[1], state.relative[2], 1.0f), rotation);
    // Overwrites the position with one derived from the state, so a change made to it elsewhere
    // does not last past the next rotation.
    particle.position = fromEmitter(p, state.translation);
}

void stepCylinderRotation(const CylinderRotationSettings& settings, std::int32_t elapsed, ParticleHeader& particle,
                          CylinderRotationState& state) {
    stepRotation(settings, elapsed, particle, state, &rotateAroundCylinder);
}

void startSphereRotation(const SphereRotationSettings& settings, const ManyEmitter& emitter, EffectRandom& random,
                         ParticleHeader& particle, SphereRotationState& state) {
    relativeToEmitter(emitter, particle.position, state.relative, state.translation);
    state.sign = randomSign(random, settings.signKind);
    state.randomRise = settings.riseRange * randomSigned(random);
    state.randomSpin = settings.spinRange * randomSigned(random);
    state.time = 0.0f;
    rotateAroundSphere(settings, particle, state);
}

void rotateAroundSphere(const SphereRotationSettings& settings, ParticleHeader& particle, const SphereRotationState& state) {
    const float theta = (settings.spinBase + state.randomSpin) * state.time * state.sign;
    Matrix44 spin;
    spin.makeRotationY(theta);
    Vector p = transformPoint(Vector(state.relative[0], state.relative[1], state.relative[2], 1.0f), spin);
    // The sign is left out here, so particles spinning in opposite directions still rise the same
    // way.
    p.y += (settings.riseBase + state.randomRise) * state.time;
    // The tilt comes after spin and rise, so it leans both: the particle climbs along the tilted
    // axis. Applied earlier, it would leave the rise vertical.
    Matrix44 tilt;
    E::MakeRotation(tilt, kSphereTiltOrder, Vector(settings.tilt[0], settings.tilt[1], settings.tilt[2], 0.0f));
    p = transformPoint(Vector(p.x, p.y, p.z, 1.0f), tilt);
    particle.position = fromEmitter(p, state.translation);
}

void stepSphereRotation(const SphereRotationSettings& settings, std::int32_t elapsed, ParticleHeader& particle,
                        SphereRotationState& state) {
    stepRotation(settings, elapsed, particle, state, &rotateAroundSphere);
}

void startParticleMotion(const ManyMotionSettings& motion, const ManyEmitter& emitter, EffectRandom& random,
                         ParticleHeader& particle) {
    // Each array item must have room for the state behind its header. The asserts in the header
    // file cap the states at 48 bytes for emission and cylinder rotation and 56 for sphere
    // rotation.
    void* state = &particle + 1;
    switch (motion.type) {
    case kManyMotionEmission:
        startEmissionMotion(motion.emission, emitter, random, particle, *static_cast<EmissionMotionState*>(state));
        break;
    case kManyMotionCylinderRotation:
        startCylinderRotation(motion.cylinder, emitter, random, particle, *static_cast<CylinderRotationState*>(state));
        break;
    case kManyMotionSphereRotation:
        startSphereRotation(motion.sphere, emitter, random, particle, *static_cast<SphereRotationState*>(state));
        break;
    default:
        break;
    }
}

void stepParticleMotion(const ManyMotionSettings& motion, std::int32_t elapsed, ParticleHeader& particle) {
    if (elapsed == 0) return;
    void* state = &particle + 1;
    switch (motion.type) {
    case kManyMotionEmission:
        stepEmissionMotion(motion.emission, elapsed, particle, *static_cast<EmissionMotionState*>(state));
        break;
    case kManyMotionCylinderRotation:
        stepCylinderRotation(motion.cylinder, elapsed, particle, *static_cast<CylinderRotationState*>(state));
        break;
    case kManyMotionSphereRotation:
        stepSphereRotation(motion.sphere, elapsed, particle, *static_cast<SphereRotationState*>(state));
        break;
    default:
        break;
    }
}

// ---- Emission ----

std::int32_t emitParticles(const ManyEmission& emission, std::int32_t count, EffectRandom& random,
                           const Vector* origin) {
    LinkArray* array = emission.array;
    if (!array || !emission.form || count <= 0) return 0;
    // Works on a copy, so an origin replaces the translation for this call while the caller's
    // matrix stays as it is. Rotation and scale are kept.
    Matrix44 placement = emission.formMatrix;
    if (origin) placement.row[3] = Vector(origin->x, origin->y, origin->z, 1.0f);
    std::int32_t emitted = 0;
    std::int32_t block = 0;
    for (; emitted < count; ++emitted) {
        const std::int32_t index = array->findFree(&block);
        // A negative index means no free item is left; the particles placed so far remain and are
        // counted in the result.
        if (index < 0) break;
        LinkArray& b = array[block];
        // The item is taken out of its present list before it is linked behind the used head.
        // usedCount is raised separately and has to stay in step with the list.
        b.unlink(index);
        b.insertAfter(b.usedHead(), index);
        ++b.usedCount;
        auto* particle = static_cast<ParticleHeader*>(b.item(index));
        // The order matters: the motion start reads the position and direction written here, and
        // the callback receives the particle after its motion has started.
        sampleManyForm(*emission.form, placement, emission.emitter.attached, emission.source, random, *particle);
        if (emission.motion) startParticleMotion(*emission.motion, emission.emitter, random, *particle);
        if (emission.onNew) emission.onNew(emission.newContext, *particle);
    }
    return emitted;
}

namespace {
// Carries the typed arguments through the void pointer of emitByDistance. It owns nothing and
// lives on the caller's stack for the length of that call.
struct DistanceContext {
    const ManyEmission* emission;
    EffectRandom* random;
};
// Asks for one particle, so the answer is 1 or 0. A 0 makes emitByDistance stop for this frame and
// keep or drop its backlog.
bool emitOneAt(void* context, const Vector& origin) {
    auto* c = static_cast<DistanceContext*>(context);
    return emitParticles(*c->emission, 1, *c->random, &origin) == 1;
}
}  // namespace

std::int32_t emitParticlesByDistance(const ManyEmission& emission, DistanceEmitterState& state,
                                     const DistanceEmission& settings, const Vector& emitterPosition,
                                     EffectRandom& random) {
    DistanceContext context{&emission, &random};
    return emitByDistance(state, settings, emitterPosition, random, emitOneAt, &context);
}

// ---- Drawing jitter ----

bool checkManyDrawResource(const void* work, const ManyDrawSettings& settings) {
    // The range test relies on the kinds being numbered without gaps from the first to the last.
    if (settings.kind < kManyDrawModel || settings.kind > kManyDrawTextureList) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "大量描画オブジェクト:対応していないリそースタイプです");
        return true;
    }
    if (settings.kind == kManyDrawTextureList && settings.entryCount > kMaxRandomTextures) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "大量描画オブジェクト:ランダムVAnmの最大登録数を超えています");
        return true;
    }
    // A random entry of an empty list would be drawn modulo 0.
    const bool list = settings.kind == kManyDrawModelList || settings.kind == kManyDrawTextureList;
    // Entry count and entries matter for the two list kinds; the single model and single texture
    // need just the present flag.
    if (!settings.present || (list && (settings.entryCount <= 0 || !settings.entries))) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "モデルかVAnmが選択されていません。");
        return true;
    }
    return false;
}

void initDrawJitter(const ManyDrawSettings& settings, EffectRandom& random, ManyDrawJitter& out) {
    // The struct has no default values, so everything, including flags and the resource index, is
    // zeroed first.
    out = ManyDrawJitter{};
    const bool list = settings.kind == kManyDrawModelList || settings.kind == kManyDrawTextureList;
    // Single resources keep index 0 and use up no random number. The count test prevents a modulo
    // by zero.
    if (list && settings.entryCount > 0)
        out.resource = static_cast<std::int32_t>(random.Next() % static_cast<std::uint32_t>(settings.entryCount));
    // Default values for when there is no entry to read. Treating the count as at least 1 below
    // lets a single model supply its entry even if entryCount is 0.
    const ManyDrawEntry none;
    const ManyDrawEntry& entry =
        settings.entries && out.resource < std::max(settings.entryCount, 1) ? settings.entries[out.resource] : none;
    out.life = particleLifeTicks(random, settings.lifeFrames, settings.lifeRandomFrames);
    // Summed in 64 bits, as start frame, random part and the factor 5000 can exceed 32 bits. Frame
    // 10 becomes 50000 ticks; frames beyond 429496 are clamped to the largest value.
    const std::int64_t frames =
        entry.startFrame + static_cast<std::int64_t>(std::trunc(entry.randomStartRange * randomUnit(random)));
    out.animationTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(frames * 5000, INT32_MIN, INT32_MAX));
    for (int i = 0; i < 4; ++i) out.colour[i] = static_cast<std::uint8_t>(random.Next() % 256u);
    // The remainder 0 to 254 becomes -127 to 127, a range symmetric about zero that fits the
    // signed byte.
    for (int i = 0; i < 3; ++i) out.rotation[i] = static_cast<std::int8_t>(static_cast<std::int32_t>(random.Next() % 255u) - 127);
    if (randomSign(random, entry.signKind[0]) < 0.0f) out.flags |= 1;
    if (randomSign(random, entry.signKind[1]) < 0.0f) out.flags |= 2;
    for (int i = 0; i < 3; ++i) out.angles[i] = settings.angleBase[i] + settings.angleRange[i] * randomSigned(random);
}

bool stepDrawJitter(const ManyDrawSettings& settings, ManyDrawJitter& jitter, std::int32_t age, std::int32_t elapsed) {
    // A finished particle gets its flag and nothing else: animation time and angles stay where
    // they were.
    if (age >= jitter.life) {
        jitter.flags |= 4;
        return false;
    }
    const ManyDrawEntry none;
    const ManyDrawEntry& entry =
        settings.entries && jitter.resource < std::max(settings.entryCount, 1) ? settings.entries[jitter.resource] : none;
    if (settings.animate) {
        // The product is cut to whole ticks in each call: 5 elapsed ticks at a rate of 0.5 add 2.
        // Wrapping follows the advance so that the stored time is already looped.
        jitter.animationTime += static_cast<std::int32_t>(static_cast<float>(elapsed) * entry.frameRate);
        wrapAnimationTime(&jitter.animationTime, entry.loopFrames, entry.loopMode);
    }
    if (settings.rotate) {
        const float units = static_cast<float>(elapsed) / kTicksPerUnit;
        // The factor is 1/127 and turns the stored byte back into -1 to 1. With base 10, range 5,
        // byte 127 and 2500 ticks, the angle grows by 15 * 0.5 = 7.5.
        for (int i = 0; i < 3; ++i)
            jitter.angles[i] += (settings.speedBase[i] + settings.speedRange[i] * jitter.rotation[i] * 0.007874016f) * units;
    }
    return true;
}

// ---- Small helpers ----

ControlBounds makeCubeBounds(float half) {
    // half should not be negative, or the minimum corner would lie above the maximum one.
    return ControlBounds{Vector(-half, -half, -half, 1), Vector(half, half, half, 1)};
}

ControlBounds particleBounds(const Vector& a, const Vector& b, float c, float d, float scale) {
    // The terms are added with their signs before the absolute value is taken, so opposite ones
    // cancel. Sums of 2, -6 and 3 with scale 2 give a cube from -12 to 12.
    const float e[3] = {a.x + b.x + c + d, a.y + b.y + c + d, a.z + b.z + c + d};
    const float largest = std::max({std::fabs(e[0]), std::fabs(e[1]), std::fabs(e[2])});
    return makeCubeBounds(largest * scale);
}

VectorPair makeVectorPair(const Vector& first, const Vector& second) {
    return VectorPair{{first.x, first.y, first.z}, {second.x, second.y, second.z}};
}

// The argument order is point, tangent, tangent, point, not point and tangent in pairs.
HermiteCoefficients hermiteCoefficients(const Vector& p0, const Vector& m0, const Vector& m1, const Vector& p1) {
    HermiteCoefficients h{};
    const float P0[3] = {p0.x, p0.y, p0.z}, M0[3] = {m0.x, m0.y, m0.z}, M1[3] = {m1.x, m1.y, m1.z},
                P1[3] = {p1.x, p1.y, p1.z};
    for (int i = 0; i < 3; ++i) {
        // At s = 0 just the last coefficient remains, which is p0. At s = 1 the four add up to p1,
        // as the p0 and tangent terms cancel.
        h.c[i][0] = 2 * P0[i] + M0[i] + M1[i] - 2 * P1[i];
        h.c[i][1] = -3 * P0[i] - 2 * M0[i] - M1[i] + 3 * P1[i];
        h.c[i][2] = M0[i];
        h.c[i][3] = P0[i];
    }
    return h;
}

// The caller supplies the powers, highest first, so one set can serve several curves. From 0 to 10
// with zero tangents the coefficients are -20, 30, 0, 0, and s = 0.5 gives -2.5 + 7.5 = 5. The
// result's w comes from offset.
Vector evaluateHermiteCoefficients(const HermiteCoefficients& h, const float powers[4], const Vector& offset) {
    float v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = h.c[i][0] * powers[0] + h.c[i][1] * powers[1] + h.c[i][2] * powers[2] + h.c[i][3] * powers[3];
    return Vector(v[0] + offset.x, v[1] + offset.y, v[2] + offset.z, offset.w);
}

}  // namespace vireo::effect::KaxControl::Controls
