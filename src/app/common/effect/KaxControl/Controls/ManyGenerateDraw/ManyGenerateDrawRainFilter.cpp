/*
 * Simulates and draws a field of falling streaks that stays around the camera. A single allocation
 * holds a header with the direction and the gust timer, followed by the drops; construct marks
 * them as expired, so the first calc with time to spend places them through respawn. Later steps
 * age, recycle and move the drops, and draw turns each into a two-vertex line. The vertex buffer
 * has its own construct and destruct pair, and the construct, calc and draw slots parse the
 * parameter block afresh on each call.
 */
#include "ManyGenerateDrawRainFilter.h"

#include "../BufferWriter.h"
#include "../Utility.h"
#include "ManyGenerateDrawSlots.h"

#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawRainFilter {

namespace {

// Takes a first guess from the float's bits and refines it with one Newton step, which leaves a
// relative error under 0.2 percent; for 1 it gives about 0.998. The argument must be above zero,
// which fastNormalize3 checks first. memcpy reads the bits without breaking the aliasing rules.
float fastReciprocalSqrt(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits = 0x5f3759dfu - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, 4);
    return y * (1.5f - 0.5f * x * y * y);
}

// Restarts a drop somewhere in the box around the camera. velocity can be left at zero because
// calc sets it from speed and fall later in the same pass.
void respawn(RainDrop& drop, const RainParameters& p, const Vector& camera, EffectRandom& random) {
    // One draw dims both ends alike: with alphaRandom 0.5 and a draw of 0.6 the amount is 0.3, so
    // a lead alpha of 0.8 becomes 0.5 and a trail alpha of 0.2 is held at 0.
    const float fadeAmount = p.alphaRandom * randomUnit(random);
    drop.age = 0;
    drop.life = particleLifeTicks(random, p.lifeFrames, p.lifeRandomFrames);
    const float x = randomSigned(random) * p.radius;
    const float y = randomSigned(random) * p.heightRange;
    const float z = randomSigned(random) * p.radius;
    drop.position = Vector(camera.x + x, camera.y + y, camera.z + z, 1.0f);
    drop.velocity = Vector(0, 0, 0, 0);
    drop.length = p.length + randomUnit(random) * p.lengthRandom;
    drop.fall = p.fall - randomUnit(random) * p.fallRandom;
    drop.speed = drop.targetSpeed = p.speed + (p.gustFrames != 0 ? randomSigned(random) * p.gustSpeedRange : 0.0f);
    drop.leadAlpha = std::max(0.0f, p.leadColour[3] - fadeAmount);
    drop.trailAlpha = std::max(0.0f, p.trailColour[3] - fadeAmount);
}

}  // namespace

bool readParameters(RainParameters& out, const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < kParameterSize) return false;
    readF32x4(out.leadColour, block + 0);
    readF32x4(out.trailColour, block + 16);
    for (int i = 0; i < 3; ++i) out.direction[i] = readF32(block + 32 + 4 * i);
    out.heightRange = readF32(block + 44);
    out.gustSpeedRange = readF32(block + 48);
    out.speedFollowRate = readF32(block + 52);
    out.gustFrames = readS32(block + 56);
    out.radius = readF32(block + 60);
    out.dropCount = readS32(block + 64);
    out.length = readF32(block + 68);
    out.lengthRandom = readF32(block + 72);
    out.lifeFrames = readS32(block + 76);
    out.lifeRandomFrames = readS32(block + 80);
    out.alphaRandom = readF32(block + 84);
    out.fall = readF32(block + 88);
    out.fallRandom = readF32(block + 92);
    out.speed = readF32(block + 96);
    out.fadeInFrames = readU16(block + 100);
    out.fadeOutFrames = readU16(block + 102);
    out.blendMode = block[104];
    return true;
}

Vector fastNormalize3(const Vector& v, float w) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negated test so that a NaN length also ends here instead of reaching the square
    // root. w is passed through unscaled on both paths.
    if (!(squared > 0.0f)) return Vector(0, 0, 0, w);
    const float r = fastReciprocalSqrt(squared);
    return Vector(v.x * r, v.y * r, v.z * r, w);
}

bool construct(RainState& state, const RainParameters& parameters, ControlMemory& memory) {
    state = RainState{};
    const std::int64_t count = parameters.dropCount;
    // The sum is made in 64 bits so that a huge count is caught by the limit instead of wrapping.
    // With 64-byte drops and a 32-byte header, 100 drops need 6432 bytes.
    const std::int64_t bytes = count * static_cast<std::int64_t>(sizeof(RainDrop)) + sizeof(RainHeader);
    if (count < 0 || bytes > static_cast<std::int64_t>(kMaxParticleBufferBytes)) {
        VIREO_CONTROL_REPORT(memory.work(), kReportWarning, "null ptr");
        return false;
    }
    state.block = static_cast<RainHeader*>(memory.allocate(static_cast<std::size_t>(bytes + 15) / 16 * 16));
    if (!state.block) {
        VIREO_CONTROL_REPORT(memory.work(), kReportWarning, "null ptr");
        return false;
    }
    state.dropCount = parameters.dropCount;
    state.vertexCount = static_cast<std::uint32_t>(2 * count);
    std::memset(static_cast<void*>(state.block), 0, sizeof(RainHeader));
    state.block->direction =
        fastNormalize3(Vector(parameters.direction[0], parameters.direction[1], parameters.direction[2], 0), 1.0f);
    RainDrop* drops = state.drops();
    for (std::int32_t i = 0; i < state.dropCount; ++i) {
        std::memset(static_cast<void*>(&drops[i]), 0, sizeof(RainDrop));
        // An age past the life makes calc respawn the drop on its first step; it cannot be placed
        // here because construct is given no camera.
        drops[i].age = 1;
        drops[i].life = 0;
    }
    return true;
}

void destruct(RainState& state, ControlMemory& memory) {
    memory.release(state.block);
    state.block = nullptr;
    state.dropCount = 0;
}

// Sizes the buffer from the parameters, while draw writes the vertices of the drops counted by
// construct, so both calls must see the same dropCount. For 1000 drops that is 32000 bytes. A
// count of zero, which construct accepts, is refused here.
bool drawConstruct(RainState& state, const RainParameters& parameters, ParticleRenderer& renderer, const void* work) {
    const std::int64_t bytes = static_cast<std::int64_t>(parameters.dropCount) * 2 * kPointVertexStride;
    if (parameters.dropCount <= 0 || bytes > static_cast<std::int64_t>(kMaxParticleBufferBytes)) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    state.vertexBuffer = renderer.createVertexBuffer(static_cast<std::uint32_t>(bytes));
    if (!state.vertexBuffer) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    state.declaration = effectLayoutDeclaration(work, kPointColourLayout, kPointVertexStride);
    return true;
}

void drawDestruct(RainState& state, ParticleRenderer& renderer) {
    if (state.vertexBuffer) renderer.deleteVertexBuffer(state.vertexBuffer);
    state.vertexBuffer = nullptr;
}

void calc(RainState& state, const RainParameters& p, std::int32_t elapsedTicks, const Vector& camera,
          EffectRandom& random) {
    if (elapsedTicks <= 0 || !state.block) return;
    const float frames = static_cast<float>(elapsedTicks) / static_cast<float>(kTicksPerFrame);
    const bool gusts = p.gustFrames > 0;
    bool gust = false;
    if (gusts) {
        state.block->gustTimer += elapsedTicks;
        const float period = static_cast<float>(static_cast<std::int64_t>(p.gustFrames) * kTicksPerFrame);
        // The timer restarts from zero rather than keeping the excess, so a step that spans
        // several periods still raises one gust.
        if (static_cast<float>(state.block->gustTimer) / period >= 1.0f) {
            state.block->gustTimer = 0;
            gust = true;
        }
    }
    const Vector& direction = state.block->direction;
    // Truncated: speed follows its target once per whole frame, so a step of 1.5 frames moves a
    // drop by 1.5 frames but eases its speed once.
    const std::int32_t wholeFrames = static_cast<std::int32_t>(frames);
    RainDrop* drops = state.drops();
    for (std::int32_t i = 0; i < state.dropCount; ++i) {
        RainDrop& d = drops[i];
        d.age += elapsedTicks;
        const float dx = d.position.x - camera.x, dz = d.position.z - camera.z;
        // Tested before the move, against the position of the last step, so drops left behind by a
        // moving camera are replaced near it. The volume is an upright cylinder, and comparing
        // squared distances saves a root.
        if (d.age >= d.life || std::fabs(d.position.y - camera.y) > p.heightRange ||
            dx * dx + dz * dz > p.radius * p.radius)
            respawn(d, p, camera, random);
        if (gust) d.targetSpeed = p.speed + randomSigned(random) * p.gustSpeedRange;
        // The gap closes by a fixed share per frame: from speed 1 towards 2 at a rate of 0.5, two
        // frames give 1.5 and then 1.75.
        if (gusts)
            for (std::int32_t f = 0; f < wholeFrames; ++f) d.speed += (d.targetSpeed - d.speed) * p.speedFollowRate;
        // direction has practically unit length, so speed is distance per frame along it, and fall
        // is an extra pull down on y. Direction (0, -1, 0), speed 0.5 and fall 0.2 give -0.7 on y.
        d.velocity = Vector(direction.x * d.speed, direction.y * d.speed - d.fall, direction.z * d.speed, 0.0f);
        d.position = Vector(d.position.x + d.velocity.x * frames, d.position.y + d.velocity.y * frames,
                            d.position.z + d.velocity.z * frames, 1.0f);
    }
}

void draw(RainState& state, const RainParameters& p, const Vector& unitColour, ParticleRenderer& renderer) {
    if (!(unitColour.w > 0.0f) || !state.block || !state.vertexBuffer || state.dropCount <= 0) return;
    VertexBufferWriter writer;
    writer.Setup(state.vertexBuffer, kPointVertexStride, state.vertexCount * kPointVertexStride);
    writer.SetWriteFunction(writePointColourVertex);
    if (!writer.Begin()) return;
    const FadeRecord fadeRecord = makeFadeRecord(p.fadeInFrames, p.fadeOutFrames);
    const RainDrop* drops = state.drops();
    for (std::int32_t i = 0; i < state.dropCount; ++i) {
        const RainDrop& d = drops[i];
        const float fade = computeFade(fadeRecord, d.age, d.life);
        // The streak points along the actual velocity, fall and gust included. A drop with no
        // velocity yields a zero vector, and both ends meet at its position.
        const Vector along = fastNormalize3(d.velocity, 0.0f);
        PointColourVertex lead;
        lead.position = Vector(d.position.x + along.x * d.length, d.position.y + along.y * d.length,
                               d.position.z + along.z * d.length, 1.0f);
        std::memcpy(lead.colour, p.leadColour, sizeof lead.colour);
        lead.colour[3] = d.leadAlpha * fade;
        PointColourVertex trail;
        trail.position = d.position;
        std::memcpy(trail.colour, p.trailColour, sizeof trail.colour);
        trail.colour[3] = d.trailAlpha * fade;
        writer.Write(&lead);
        writer.Write(&trail);
    }
    writer.End();
    ParticleDrawCall call;
    call.primitive = kPrimitiveLineList;
    call.vertexBuffer = state.vertexBuffer;
    call.vertexCount = state.vertexCount;
    call.stride = kPointVertexStride;
    call.declaration = state.declaration;
    // Drops are stored in the same space as the camera position, so no unit matrix is applied.
    call.matrix = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    call.colour = unitColour;
    call.blend = blendModeCode(p.blendMode);
    call.settings.pass = 3;  // its own fixed header: no depth offset, depth mode 0, no alpha test
    renderer.draw(call);
}

namespace {

using Slots = ManyGenerateDrawSlots<RainWork, RainParameters>;

// Inverts the view matrix and takes its last row, which holds the translation in this row-vector
// layout. Without a camera, or with a matrix that cannot be inverted, the field centres on the
// origin.
Vector cameraPosition(const RainWork& w) {
    if (!w.camera) return Vector(0, 0, 0, 1);
    Matrix44 inverse;
    if (!w.camera->inverseGeneral(inverse)) return Vector(0, 0, 0, 1);
    return inverse.row[3];
}

bool constructSlot(void* work) {
    RainParameters p;
    if (!Slots::parameters(work, p, readParameters)) return false;
    WorkMemory memory(work);
    return construct(static_cast<RainWork*>(work)->state, p, memory);
}
bool calcSlot(void* work, std::int32_t elapsed) {
    auto* w = static_cast<RainWork*>(work);
    RainParameters p;
    if (!Slots::parameters(work, p, readParameters)) return false;
    calc(w->state, p, elapsed, cameraPosition(*w), Slots::random());
    return true;
}
void drawSlot(void* work, void*) {
    auto* w = static_cast<RainWork*>(work);
    RainParameters p;
    if (!Slots::parameters(work, p, readParameters)) return;
    draw(w->state, p, Slots::unitColour(*w), engineParticleRenderer(work));
}
// Never culled: the identity and a box holding everything.
bool boundsSlot(void*, void* report) {
    auto* out = static_cast<Varn::Kiva::Engine::Vfx::Kax::Unit::BoundsReport*>(report);
    if (!out) return false;
    const float big = std::numeric_limits<float>::max();
    out->matrix = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    out->box.set(Vector(-big, -big, -big, 1), Vector(big, big, big, 1));
    return true;
}

}  // namespace

void describe(ControlModule& module) {
    Slots::describeLayout(module, 2, 0x6080233, 0, kParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.destruct = Slots::destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.draw = drawSlot;
    module.handlers.bounds = boundsSlot;
    module.handlers.drawConstruct = Slots::drawConstructSlot<readParameters>;
    module.handlers.drawDestruct = Slots::drawDestructSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawRainFilter
