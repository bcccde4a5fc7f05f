/*
 * Keeps a pool of particles whose memory slots hold header, motion data, line data and a ring of
 * past positions, and turns those rings into one indexed line list. calc runs the frame through
 * the shared slot driver, whose callbacks set up new particles, then age, move and release the
 * existing ones while summing the segments of the survivors. draw walks the same pool, writes
 * vertices and indices into buffers sized beforehand by drawConstruct, and takes its index count
 * from that sum, so it relies on the latest calc. The motion size given to construct fixes where
 * the line data and ring lie, and all later access goes through it.
 */
#include "ManyGenerateDrawLine.h"

#include "../BufferWriter.h"
#include "../Utility.h"
#include "ManyGenerateDrawPoint.h"
#include "ManyGenerateDrawSlots.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>

#include <cstddef>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawLine {

namespace {

using Slots = ManyGenerateDrawSlots<LineWork, LineParameters>;

// The motion data begins right behind the particle header; lineData and ring add the motion size
// to this same offset.
constexpr std::uint32_t kDataOffset = sizeof(ParticleHeader);

// Lives on calc's stack for one runFrame call, so its pointers must not be kept. The fade record
// is built once per frame and shared by the particles.
struct CalcContext {
    LineState* state;
    const LineParameters* parameters;
    const ManyGenerateInputs* inputs;
    EffectRandom* random;
    FadeRecord fade;
};

// Life is drawn from the random source before the segment count; swapping the two changes the
// effect produced by a given random sequence.
void onNew(void* context, ParticleHeader& particle) {
    auto* c = static_cast<CalcContext*>(context);
    LineData& d = lineData(&particle, c->state->motionSize);
    d.age = 0;
    d.life = particleLifeTicks(*c->random, c->parameters->lifeFrames, c->parameters->lifeRandomFrames);
    d.fade = 1.0f;
    d.segments = static_cast<std::int16_t>(c->parameters->minSegments +
                                           randomIndexUpTo(*c->random, c->parameters->randomSegments));
    d.head = 0;
    d.spare = 0;
    Vector* points = ring(&particle, c->state->motionSize);
    // Every slot gets the birth position, so a new line starts with no length and grows as the
    // head moves. Otherwise draw would read slots that were never written for this particle.
    for (std::int32_t i = 0; i <= c->parameters->maxSegments(); ++i) points[i] = particle.position;
}

void onBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<CalcContext*>(visit.context);
    LinkArray& block = *visit.block;
    const std::uint16_t m = c->state->motionSize;
    const std::int32_t segments = c->parameters->maxSegments();
    for (std::int32_t i = firstParticle(block); i >= 0;) {
        // The successor is read first because releasing the particle below may change its links.
        const std::int32_t next = nextParticle(block, i);
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        LineData& d = lineData(particle, m);
        d.age += visit.elapsedTicks;
        // A life of 0 ends at the first visit. A released particle adds neither to the bounds nor
        // to the segment total.
        if (d.age >= d.life) {
            releaseParticle(block, i);
        } else {
            moveParticle(*c->inputs, *particle, reinterpret_cast<std::uint8_t*>(particle) + kDataOffset,
                         visit.elapsedTicks);
            d.fade = computeFade(c->fade, d.age, d.life);
            widenBounds(*visit.bounds, particle->position);
            // The head steps backwards, so head + k reaches older points as k grows. With 3
            // segments the ring has 4 slots and head 0 moves to 3. The timer is shared, so all
            // surviving particles step in the same frame.
            if (c->state->pointTimer <= 0.0f) d.head = static_cast<std::uint8_t>(wrapRing(d.head - 1, segments));
            // Written even when the head did not step: the newest point then follows the particle
            // and the front of the line stays attached to it.
            ring(particle, m)[d.head] = particle->position;
            // Must count the same particles and segments that drawBlock writes, since draw derives
            // its index count from it.
            c->state->segmentTotal += d.segments;
        }
        i = next;
    }
}

struct TransformContext {
    const LineParameters* parameters;
    std::uint16_t motionSize;
};

// Forces w to 1 so that the matrix's translation applies, then puts back the w the point came
// with.
Vector affine(const Vector& p, const Matrix44& matrix) {
    Vector out = transformPoint(Vector(p.x, p.y, p.z, 1.0f), matrix);
    out.w = p.w;
    return out;
}

// Carries the past positions along with the particle, otherwise the trail would stay behind in the
// old space. The whole ring is transformed, not just the particle's own segments, because the head
// may stand at any slot.
void transformBlock(LinkArray& block, const Matrix44& matrix, void* context) {
    auto* c = static_cast<TransformContext*>(context);
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        particle->position = affine(particle->position, matrix);
        particle->velocity = transformDirection(particle->velocity, matrix);
        Vector* points = ring(particle, c->motionSize);
        for (std::int32_t k = 0; k <= c->parameters->maxSegments(); ++k) points[k] = affine(points[k], matrix);
    }
}

// vertexNumber runs on across blocks, so the indices of a later block still point at its own
// vertices.
struct DrawContext {
    const LineParameters* parameters;
    VertexBufferWriter* vertices;
    IndexBufferWriter* indices;
    std::uint16_t motionSize;
    std::uint32_t vertexNumber;
    std::uint32_t indexNumber;
};

// Copies one 16-bit index, matching the stride of 2 that draw sets up.
void writeIndex(void* destination, const void* element) { std::memcpy(destination, element, 2); }

// Writes e + 1 vertices and 2e indices for a particle of e segments. Lines of different particles
// are never joined, as no index pair crosses from one to the next.
void drawBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<DrawContext*>(visit.context);
    const LineParameters& p = *c->parameters;
    const std::int32_t segments = p.maxSegments();
    LinkArray& block = *visit.block;
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        const LineData& d = lineData(particle, c->motionSize);
        const Vector* points = ring(particle, c->motionSize);
        const std::int32_t e = d.segments;
        float step[4] = {0, 0, 0, 0};
        // Guards the division: a particle without segments writes one vertex in the head colour
        // and no indices. With head alpha 1, tail alpha 0 and 4 segments the step is -0.25, giving
        // 1, 0.75, 0.5, 0.25, 0.
        if (e > 0)
            for (int k = 0; k < 4; ++k) step[k] = (p.tailColour[k] - p.headColour[k]) / static_cast<float>(e);
        const std::uint32_t first = c->vertexNumber;
        for (std::int32_t k = 0; k <= e; ++k) {
            PointColourVertex v;
            v.position = points[wrapRing(d.head + k, segments)];
            for (int n = 0; n < 4; ++n) v.colour[n] = p.headColour[n] + static_cast<float>(k) * step[n];
            // The age fade scales alpha only, and only alpha is clamped to 0..1; the other three
            // channels are written as interpolated.
            const float alpha = d.fade * v.colour[3];
            v.colour[3] = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
            c->vertices->Write(&v);
        }
        c->vertexNumber += static_cast<std::uint32_t>(e) + 1;
        for (std::int32_t k = 0; k < e; ++k) {
            // With first 5 and two segments the pairs are (5, 6) and (6, 7). The 16-bit casts hold
            // because drawConstruct refuses more vertices than such an index can address.
            const std::uint16_t pair[2] = {static_cast<std::uint16_t>(first + k), static_cast<std::uint16_t>(first + k + 1)};
            c->indices->Write(&pair[0]);
            c->indices->Write(&pair[1]);
            c->indexNumber += 2;
        }
    }
}

}  // namespace

// Fields sit at fixed byte offsets, and a block shorter than kParameterSize is refused before any
// is read. The values are not range-checked here: construct and drawConstruct turn down unusable
// counts.
bool readParameters(LineParameters& out, const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < kParameterSize) return false;
    out.settings = readDrawSettings(block);
    out.fadeInFrames = readU16(block + 26);
    out.maxCount = readS32(block + 28);
    readF32x4(out.headColour, block + 32);
    readF32x4(out.tailColour, block + 48);
    out.lifeFrames = readS32(block + 64);
    out.lifeRandomFrames = readS32(block + 68);
    out.fadeOutFrames = readU16(block + 72);
    out.space = block[74];
    out.minSegments = block[75];
    out.randomSegments = block[76];
    out.blendMode = block[78];
    return true;
}

// Corrects by one lap at most, which is enough for head - 1 and for head + k with both within the
// ring. With maxSegments 3, index 5 gives 1 and -1 gives 3.
std::int32_t wrapRing(std::int32_t index, std::int32_t maxSegments) {
    if (index >= maxSegments + 1) return index - (maxSegments + 1);
    if (index < 0) return maxSegments;
    return index;
}

// motionSize must be the value construct sized the elements with; another one would land inside
// the motion data or the ring.
LineData& lineData(void* element, std::uint16_t motionSize) {
    return *reinterpret_cast<LineData*>(static_cast<std::uint8_t*>(element) + kDataOffset + motionSize);
}

Vector* ring(void* element, std::uint16_t motionSize) {
    return reinterpret_cast<Vector*>(static_cast<std::uint8_t*>(element) + kDataOffset + motionSize + sizeof(LineData));
}

// Clears the whole state first, so buffers are null until drawConstruct runs, and the point timer
// starts at 0, which makes the first calc with elapsed time step the rings.
bool construct(LineState& state, const LineParameters& parameters, std::uint16_t motionSize, ControlMemory& memory) {
    state = LineState{};
    initBounds(state.bounds);
    state.motionSize = motionSize;
    // Checked before the cast to unsigned below, which would turn a negative count into a huge
    // one.
    if (parameters.maxCount < 0) {
        VIREO_CONTROL_REPORT(memory.work(), kReportWarning, "null ptr");
        return false;
    }
    const std::uint32_t segments = static_cast<std::uint32_t>(parameters.maxSegments());
    state.particles = createLinkArray(memory, static_cast<std::uint32_t>(parameters.maxCount),
                                      sizeof(ParticleHeader) + motionSize + sizeof(LineData) +
                                          sizeof(Vector) * (segments + 1));
    if (!state.particles) {
        VIREO_CONTROL_REPORT(memory.work(), kReportWarning, "null ptr");
        return false;
    }
    return true;
}

// Frees the particles only; the draw buffers are released by drawDestruct, which needs the
// renderer.
void destruct(LineState& state, ControlMemory& memory) {
    destroyLinkArray(memory, state.particles);
    state.particles = nullptr;
}

// 100 particles of 9 segments need 1000 vertices and 1800 indices, or 3600 index bytes. A count or
// segment number of zero is refused too, as there would be nothing to draw.
bool drawConstruct(LineState& state, const LineParameters& parameters, ParticleRenderer& renderer, const void* work) {
    const std::int64_t count = parameters.maxCount;
    const std::int64_t segments = parameters.maxSegments();
    const std::int64_t vertices = count * (segments + 1);
    const std::int64_t indices = 2 * count * segments;
    const std::int64_t vertexBytes = vertices * kPointVertexStride;
    const std::int64_t indexBytes = indices * 2;
    if (count <= 0 || segments <= 0 || vertices > static_cast<std::int64_t>(kMaxIndexedVertices) ||
        vertexBytes > static_cast<std::int64_t>(kMaxParticleBufferBytes) ||
        indexBytes > static_cast<std::int64_t>(kMaxParticleBufferBytes)) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    state.vertexBuffer = renderer.createVertexBuffer(static_cast<std::uint32_t>(vertexBytes));
    state.indexBuffer = state.vertexBuffer ? renderer.createIndexBuffer(static_cast<std::uint32_t>(indexBytes)) : nullptr;
    if (!state.vertexBuffer || !state.indexBuffer) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        // Releases the vertex buffer when only the index buffer could not be made.
        drawDestruct(state, renderer);
        return false;
    }
    state.vertexCount = static_cast<std::uint32_t>(vertices);
    state.indexCount = static_cast<std::uint32_t>(indices);
    state.declaration = effectLayoutDeclaration(work, kPointColourLayout, kPointVertexStride);
    return true;
}

// Copes with a half-built pair, and the nulls make a second call harmless and let draw return
// early.
void drawDestruct(LineState& state, ParticleRenderer& renderer) {
    if (state.vertexBuffer) renderer.deleteVertexBuffer(state.vertexBuffer);
    if (state.indexBuffer) renderer.deleteIndexBuffer(state.indexBuffer);
    state.vertexBuffer = state.indexBuffer = nullptr;
}

void calc(LineState& state, const LineParameters& parameters, const std::uint8_t* block, std::int32_t elapsedTicks,
          const ManyGenerateInputs& inputs, EffectRandom& random, const void* work) {
    // Lowered before runFrame because onBlock tests it there. At one frame per call, a timer of 2
    // goes to 1 without a step, then to 0 with one, and is raised to 2 again.
    state.pointTimer -= static_cast<float>(elapsedTicks) / static_cast<float>(kTicksPerFrame);
    state.segmentTotal = 0;
    CalcContext context{&state, &parameters, &inputs, &random,
                        makeFadeRecord(parameters.fadeInFrames, parameters.fadeOutFrames)};
    Slots::runFrame(state, &context, onNew, onBlock, block, elapsedTicks, parameters.space != 0, inputs, work);
    // Adding 2 instead of setting it keeps the remainder. After a long call the timer can stay at
    // or below 0, so the rings step once in each following call until it has caught up.
    if (state.pointTimer <= 0.0f) state.pointTimer += 2.0f;
}

void retransform(LineState& state, const LineParameters& parameters, const Matrix44& matrix) {
    TransformContext context{&parameters, state.motionSize};
    retransformParticles(state.particles, parameters.space != 0, matrix, transformBlock, &context);
}

void draw(LineState& state, const LineParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          ParticleRenderer& renderer) {
    // The negated comparison also turns away a NaN alpha, which a plain test for <= 0 would let
    // through.
    if (!(unitColour.w > 0.0f) || !state.particles || state.particles->usedTotal() <= 0 || !state.vertexBuffer ||
        !state.indexBuffer)
        return;
    VertexBufferWriter vertices;
    vertices.Setup(state.vertexBuffer, kPointVertexStride, state.vertexCount * kPointVertexStride);
    vertices.SetWriteFunction(writePointColourVertex);
    IndexBufferWriter indices;
    indices.Setup(state.indexBuffer, 2, state.indexCount * 2);
    indices.SetWriteFunction(writeIndex);
    if (!vertices.Begin()) return;
    if (!indices.Begin()) {
        // The vertex writer has already begun, so it has to be ended before leaving.
        vertices.End();
        return;
    }
    DrawContext context{&parameters, &vertices, &indices, state.motionSize, 0, 0};
    ParticleBlockVisit visit;
    visit.context = &context;
    forEachParticleBlock(visit, state.particles, drawBlock);
    // Both writers are ended before the draw call is built and handed to the renderer.
    indices.End();
    vertices.End();
    ParticleDrawCall call =
        Slots::drawCall(kPrimitiveLineList, state.vertexBuffer, state.vertexCount, matrix, unitColour, parameters);
    call.indexBuffer = state.indexBuffer;
    call.declaration = state.declaration;
    // Two indices a segment, never more than the buffer holds.
    const std::uint32_t wanted = 2u * static_cast<std::uint32_t>(state.segmentTotal > 0 ? state.segmentTotal : 0);
    call.indexCount = wanted < state.indexCount ? wanted : state.indexCount;
    renderer.draw(call);
}

void describe(ControlModule& module) {
    Slots::describeBuffered<readParameters>(module, 5, 0x6080633, 0x8, kParameterSize);
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawLine
