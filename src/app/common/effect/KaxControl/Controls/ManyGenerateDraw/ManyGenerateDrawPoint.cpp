/*
 * Simulates particles that are drawn as coloured points. construct creates the particle array and
 * drawConstruct the vertex buffer; each has its own counterpart for release. calc lets
 * Slots::runFrame call onNew for births and onBlock for ageing, moving and fading, and counts the
 * survivors in liveCount. draw then writes one vertex per live particle into the buffer and
 * submits a single point list. identity and spaceMatrix are also open to code outside this
 * namespace's internals.
 */
#include "ManyGenerateDrawPoint.h"

#include "../BufferWriter.h"
#include "../Utility.h"
#include "ManyGenerateDrawSlots.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>

#include <cstddef>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawPoint {

namespace {

using Slots = ManyGenerateDrawSlots<PointWork, PointParameters>;

constexpr std::uint32_t kDataOffset = sizeof(ParticleHeader);

// The point data sits behind the header and the motion data, whose size is only known at run time.
// motionSize must be the value construct used for the element size.
PointData& dataOf(void* element, std::uint16_t motionSize) {
    return *reinterpret_cast<PointData*>(static_cast<std::uint8_t*>(element) + kDataOffset + motionSize);
}

struct CalcContext {
    PointState* state;
    const PointParameters* parameters;
    const ManyGenerateInputs* inputs;
    EffectRandom* random;
    FadeRecord fade;
};

// Life is fixed at birth from the base and random frame counts; onBlock later compares the age
// with it. Fade starts at 1 until onBlock computes the real value.
void onNew(void* context, ParticleHeader& particle) {
    auto* c = static_cast<CalcContext*>(context);
    PointData& d = dataOf(&particle, c->state->motionSize);
    d.age = 0;
    d.life = particleLifeTicks(*c->random, c->parameters->lifeFrames, c->parameters->lifeRandomFrames);
    d.fade = 1.0f;
    d.spare = 0;
}

void onBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<CalcContext*>(visit.context);
    LinkArray& block = *visit.block;
    const std::uint16_t m = c->state->motionSize;
    for (std::int32_t i = firstParticle(block); i >= 0;) {
        // Fetched first, because releasing particle i changes the links the walk follows.
        const std::int32_t next = nextParticle(block, i);
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        PointData& d = dataOf(particle, m);
        d.age += visit.elapsedTicks;
        if (d.age >= d.life) {
            releaseParticle(block, i);
        } else {
            // Moving comes before the bounds are widened, so they enclose the position that will
            // be drawn.
            moveParticle(*c->inputs, *particle, reinterpret_cast<std::uint8_t*>(particle) + kDataOffset,
                         visit.elapsedTicks);
            d.fade = computeFade(c->fade, d.age, d.life);
            widenBounds(*visit.bounds, particle->position);
            // Released particles are not counted. draw uses the total to skip frames without
            // points.
            ++c->state->liveCount;
        }
        i = next;
    }
}

void transformBlock(LinkArray& block, const Matrix44& matrix, void*) {
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        // The stored w is not part of the point: the transform runs with w = 1 and the old value
        // is put back.
        const float w = particle->position.w;
        particle->position = transformPoint(Vector(particle->position.x, particle->position.y,
                                                   particle->position.z, 1.0f), matrix);
        particle->position.w = w;
        particle->velocity = transformDirection(particle->velocity, matrix);
    }
}

struct DrawContext {
    const PointParameters* parameters;
    VertexBufferWriter* writer;
    std::uint16_t motionSize;
};

void drawBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<DrawContext*>(visit.context);
    LinkArray& block = *visit.block;
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        PointColourVertex v;
        v.position = particle->position;
        std::memcpy(v.colour, c->parameters->colour, sizeof v.colour);
        // The particle's fade scales only the alpha of the vertex copy: 0.8 with a fade of 0.5
        // gives 0.4. The unit's colour is not mixed in here but goes along with the draw call.
        v.colour[3] *= dataOf(particle, c->motionSize).fade;
        c->writer->Write(&v);
    }
}

}  // namespace

// Checks the size before reading at fixed offsets; a null or short block leaves out unchanged.
bool readParameters(PointParameters& out, const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < kParameterSize) return false;
    out.settings = readDrawSettings(block);
    out.fadeInFrames = readU16(block + 26);
    out.maxCount = readS32(block + 28);
    readF32x4(out.colour, block + 32);
    out.lifeFrames = readS32(block + 48);
    out.lifeRandomFrames = readS32(block + 52);
    out.fadeOutFrames = readU16(block + 56);
    out.space = block[58];
    out.blendMode = block[59];
    return true;
}

Matrix44 identity() { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// Space 0 uses the unit's matrix, or identity when there is none, and space 2 the root matrix.
// Every other value, including 1, gives identity.
Matrix44 spaceMatrix(std::uint8_t space, const Matrix44* unitMatrix, const Matrix44& rootMatrix) {
    if (space == 0) return unitMatrix ? *unitMatrix : identity();
    if (space == 2) return rootMatrix;
    return identity();
}

bool construct(PointState& state, const PointParameters& parameters, std::uint16_t motionSize,
               ControlMemory& memory) {
    state = PointState{};
    initBounds(state.bounds);
    state.motionSize = motionSize;
    // Refused before the cast to unsigned, which would turn -1 into 4294967295. A count of 0
    // passes here, but drawConstruct rejects it.
    if (parameters.maxCount < 0) {
        VIREO_CONTROL_REPORT(memory.work(), kReportWarning, "null ptr");
        return false;
    }
    state.particles = createLinkArray(memory, static_cast<std::uint32_t>(parameters.maxCount),
                                      sizeof(ParticleHeader) + motionSize + sizeof(PointData));
    if (!state.particles) {
        VIREO_CONTROL_REPORT(memory.work(), kReportWarning, "null ptr");
        return false;
    }
    return true;
}

// Frees only the particle array. The vertex buffer belongs to the renderer side and is given back
// by drawDestruct.
void destruct(PointState& state, ControlMemory& memory) {
    destroyLinkArray(memory, state.particles);
    state.particles = nullptr;
}

bool drawConstruct(PointState& state, const PointParameters& parameters, ParticleRenderer& renderer,
                   const void* work) {
    // Multiplied in 64 bits, so a large maxCount cannot wrap around and slip under the size limit.
    const std::int64_t bytes = static_cast<std::int64_t>(parameters.maxCount) * kPointVertexStride;
    if (parameters.maxCount <= 0 || bytes > static_cast<std::int64_t>(kMaxParticleBufferBytes)) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    state.vertexBuffer = renderer.createVertexBuffer(static_cast<std::uint32_t>(bytes));
    if (!state.vertexBuffer) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    // Kept in bytes, not vertices; draw hands it to the writer as the size of the buffer.
    state.vertexCapacity = static_cast<std::uint32_t>(bytes);
    state.declaration = effectLayoutDeclaration(work, kPointColourLayout, kPointVertexStride);
    return true;
}

void drawDestruct(PointState& state, ParticleRenderer& renderer) {
    if (state.vertexBuffer) renderer.deleteVertexBuffer(state.vertexBuffer);
    // Cleared so that a second call does nothing and draw sees that there is no buffer.
    state.vertexBuffer = nullptr;
}

void calc(PointState& state, const PointParameters& parameters, const std::uint8_t* block, std::int32_t elapsedTicks,
          const ManyGenerateInputs& inputs, EffectRandom& random, const void* work) {
    // onBlock only adds to this count, so it has to restart before the blocks are visited.
    state.liveCount = 0;
    // The fade record depends only on the parameters, so it is built once here and shared by all
    // particles of the frame.
    CalcContext context{&state, &parameters, &inputs, &random,
                        makeFadeRecord(parameters.fadeInFrames, parameters.fadeOutFrames)};
    Slots::runFrame(state, &context, onNew, onBlock, block, elapsedTicks, parameters.space != 0, inputs, work);
}

void retransform(PointState& state, const PointParameters& parameters, const Matrix44& matrix) {
    retransformParticles(state.particles, parameters.space != 0, matrix, transformBlock, nullptr);
}

void draw(PointState& state, const PointParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          ParticleRenderer& renderer) {
    // Nothing is written when alpha is zero, negative or not a number, when no particle is alive,
    // or when either resource is absent.
    if (!(unitColour.w > 0.0f) || state.liveCount <= 0 || !state.vertexBuffer || !state.particles) return;
    VertexBufferWriter writer;
    writer.Setup(state.vertexBuffer, kPointVertexStride, state.vertexCapacity);
    writer.SetWriteFunction(writePointColourVertex);
    if (!writer.Begin()) return;
    DrawContext context{&parameters, &writer, state.motionSize};
    ParticleBlockVisit visit;
    visit.context = &context;
    forEachParticleBlock(visit, state.particles, drawBlock);
    // Writing is finished before the draw call is built, which takes its vertex count from what
    // the writer recorded rather than from liveCount.
    writer.End();
    ParticleDrawCall call =
        Slots::drawCall(kPrimitivePointList, state.vertexBuffer, writer.ElementsWritten(), matrix, unitColour, parameters);
    call.declaration = state.declaration;
    renderer.draw(call);
}

void describe(ControlModule& module) {
    Slots::describeBuffered<readParameters>(module, 5, 0x6080633, 0x8, kParameterSize);
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawPoint
