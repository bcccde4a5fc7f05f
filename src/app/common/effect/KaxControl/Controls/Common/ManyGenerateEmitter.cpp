/*
 * Turns the records published by the unit, form and motion controls into new and moving particles
 * for the many-generate driver. emitCount takes the unit's count, emitOne places a particle by the
 * form and then starts its motion, and move steps it. Records are copied out and decoded again on
 * each call, so nothing is cached between particles and a changed record takes effect at the next
 * call. The only state kept is a random generator per thread and the flags for messages already
 * printed.
 */
#include "ManyGenerateEmitter.h"

#include "../ManyGenerateForm/ManyGenerateForm.h"
#include "../ManyGenerateMotion/ManyGenerateMotion.h"
#include "../ManyGenerateUnit/ManyGenerateUnit.h"
#include "../Utility.h"

#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {

// Copied rather than cast, because the parameter bytes need not be aligned for a float.
float floatAt(const std::uint8_t* bytes, std::uint32_t offset) {
    float v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

void sayOnce(std::atomic<bool>& said, const char* line) {
    if (!said.exchange(true)) debugPrintf("%s", line);
}

// Units update on several threads: each keeps its own generator.
EffectRandom& threadGenerator() {
    thread_local EffectRandom generator;
    return generator;
}

// The settings of one motion record, read again for every particle it moves.
bool motionOf(const ManyGenerateInputs& inputs, ManyMotionSettings& out) {
    return readPublishedMotion(inputs.motion, out);
}

}  // namespace

std::int32_t publishedEmitCount(const void* unitRecord) {
    if (!unitRecord) return 0;
    ManyGenerateUnit::UnitOutput unit;
    // The record must be at least as large as UnitOutput; only null is checked for.
    std::memcpy(&unit, unitRecord, sizeof unit);
    return std::max(unit.count, 0);
}

bool readPublishedForm(const void* formRecord, ManyFormSettings& settings, Matrix44& transform) {
    settings = ManyFormSettings{};
    // Starts as the identity, so a caller without a form record still gets a usable origin of (0,
    // 0, 0, 1) in row 3.
    transform = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    if (!formRecord) return false;
    ManyGenerateForm::FormOutput form;
    std::memcpy(&form, formRecord, sizeof form);
    // Scale applies before position: with scale x 2 and position x 5, a point at x 1 lands at 1 *
    // 2 + 5 = 7.
    transform.row[0] = Vector(form.scale[0], 0, 0, 0);
    transform.row[1] = Vector(0, form.scale[1], 0, 0);
    transform.row[2] = Vector(0, 0, form.scale[2], 0);
    transform.row[3] = Vector(form.position[0], form.position[1], form.position[2], 1.0f);
    const std::uint8_t* p = form.parameters;
    settings.flags = form.flags;
    // The same parameter bytes mean different fields for each kind: byte 12 is a sphere's base
    // radius, a box's top scale or a cylinder's top radius. The offsets must stay in step with the
    // form control's layout.
    switch (form.kind) {
    case kFormSphere:
        for (int i = 0; i < 3; ++i) settings.offset[i] = floatAt(p, 4 * i);
        settings.radiusBase = floatAt(p, 12);
        settings.radiusRange = floatAt(p, 16);
        break;
    case kFormBox:
        for (int i = 0; i < 3; ++i) settings.size[i] = floatAt(p, 4 * i);
        settings.topScale = floatAt(p, 12);
        for (int i = 0; i < 3; ++i) settings.depth[i] = floatAt(p, 16 + 4 * i);
        settings.bottomScale = floatAt(p, 28);
        break;
    case kFormCylinder:
        settings.radialBase = floatAt(p, 0);
        settings.radialRange = floatAt(p, 4);
        settings.height = floatAt(p, 8);
        settings.topRadius = floatAt(p, 12);
        settings.bottomRadius = floatAt(p, 16);
        break;
    default:
        // Clears the flags copied before the switch, so a kind that is not read leaves only the
        // transform filled.
        settings.flags = 0;
        return false;
    }
    settings.type = form.kind;
    return true;
}

bool readPublishedMotion(const void* motionRecord, ManyMotionSettings& settings) {
    settings = ManyMotionSettings{};
    if (!motionRecord) return false;
    ManyGenerateMotion::MotionOutput motion;
    std::memcpy(&motion, motionRecord, sizeof motion);
    if (motion.kind != ManyGenerateMotion::kKindEmission) return false;
    if (!readEmissionMotion(motion.parameters, ManyGenerateMotion::kEmissionParameterSize, settings.emission))
        return false;
    // Set last, so a failed read never leaves settings marked as an emission motion.
    settings.type = kManyMotionEmission;
    return true;
}

std::int32_t MassGenerationEmitter::emitCount(const ManyGenerateInputs& inputs, std::int32_t, std::int32_t room) {
    // The upper bound is raised to at least 0 because std::clamp requires low <= high. A published
    // 12 with room for 5 gives 5. Elapsed time plays no part.
    return std::clamp(publishedEmitCount(inputs.generator), 0, std::max(room, 0));
}

void MassGenerationEmitter::emitOne(const ManyGenerateInputs& inputs, ParticleHeader& particle, bool) {
    EffectRandom& random = threadGenerator();
    ManyFormSettings form;
    Matrix44 transform;
    // The form comes first: startParticleMotion receives the particle with its position already
    // set.
    if (readPublishedForm(inputs.form, form, transform)) {
        sampleManyForm(form, transform, nullptr, ManyFormSource{}, random, particle);
    } else {
        static std::atomic<bool> said{false};
        // Printed only when a form is linked; without one the particle goes to (0, 0, 0, 1)
        // silently.
        if (inputs.form) sayOnce(said, "effect many-generate: a model form places particles at its origin\n");
        particle.position = transform.row[3];
        particle.velocity = Vector(0, 0, 0, 0);
    }
    ManyMotionSettings motion;
    if (motionOf(inputs, motion)) {
        startParticleMotion(motion, ManyEmitter{}, random, particle);
    } else if (inputs.motion) {
        static std::atomic<bool> said{false};
        sayOnce(said, "effect many-generate: the rotation motions are not read, particles stay\n");
    }
}

void MassGenerationEmitter::move(const ManyGenerateInputs& inputs, ParticleHeader& particle, void*,
                                 std::int32_t elapsedTicks) {
    ManyMotionSettings motion;
    // A motion that cannot be read leaves the particle untouched. The motion data bytes go unused,
    // so all movement state is in the header's position and velocity.
    if (motionOf(inputs, motion)) stepParticleMotion(motion, elapsedTicks, particle);
}

MassGenerationEmitter& massGenerationEmitter() {
    // Built on first use and kept until the program ends, which suits setParticleEmitter, as that
    // stores only the pointer.
    static MassGenerationEmitter emitter;
    return emitter;
}

}  // namespace vireo::effect::KaxControl::Controls
