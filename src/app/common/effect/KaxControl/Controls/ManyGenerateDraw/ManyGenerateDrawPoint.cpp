#include "ManyGenerateDrawPoint.h"

#include "../BufferWriter.h"
#include "../Utility.h"
#include "ManyGenerateDrawSlots.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>

#include <cstddef>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawPoint {

namespace {

constexpr std::uint32_t kDataOffset = sizeof(ParticleHeader);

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
        const std::int32_t next = nextParticle(block, i);
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        PointData& d = dataOf(particle, m);
        d.age += visit.elapsedTicks;
        if (d.age >= d.life) {
            releaseParticle(block, i);
        } else {
            moveParticle(*c->inputs, *particle, reinterpret_cast<std::uint8_t*>(particle) + kDataOffset,
                         visit.elapsedTicks);
            d.fade = computeFade(c->fade, d.age, d.life);
            widenBounds(*visit.bounds, particle->position);
            ++c->state->liveCount;
        }
        i = next;
    }
}

void transformBlock(LinkArray& block, const Matrix44& matrix, void*) {
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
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
        v.colour[3] *= dataOf(particle, c->motionSize).fade;
        c->writer->Write(&v);
    }
}

}  // namespace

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

void destruct(PointState& state, ControlMemory& memory) {
    destroyLinkArray(memory, state.particles);
    state.particles = nullptr;
}

bool drawConstruct(PointState& state, const PointParameters& parameters, ParticleRenderer& renderer,
                   const void* work) {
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
    state.vertexCapacity = static_cast<std::uint32_t>(bytes);
    return true;
}

void drawDestruct(PointState& state, ParticleRenderer& renderer) {
    if (state.vertexBuffer) renderer.deleteVertexBuffer(state.vertexBuffer);
    state.vertexBuffer = nullptr;
}

void calc(PointState& state, const PointParameters& parameters, const std::uint8_t* block, std::int32_t elapsedTicks,
          const ManyGenerateInputs& inputs, EffectRandom& random, const void* work) {
    ControlBounds box;
    initBounds(box);
    state.liveCount = 0;
    CalcContext context{&state, &parameters, &inputs, &random,
                        makeFadeRecord(parameters.fadeInFrames, parameters.fadeOutFrames)};
    ManyGenerateFrame frame;
    frame.onNew = onNew;
    frame.newContext = &context;
    frame.onBlock = onBlock;
    frame.blockContext = &context;
    frame.bounds = &box;
    frame.work = work;
    frame.parameters = block;
    frame.elapsedTicks = elapsedTicks;
    frame.outsideUnit = parameters.space != 0;
    frame.inputs = inputs;
    frame.array = state.particles;
    updateManyGenerate(frame);
    copyBounds(state.bounds, box);
}

void retransform(PointState& state, const PointParameters& parameters, const Matrix44& matrix) {
    retransformParticles(state.particles, parameters.space != 0, matrix, transformBlock, nullptr);
}

void draw(PointState& state, const PointParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          ParticleRenderer& renderer) {
    if (!(unitColour.w > 0.0f) || state.liveCount <= 0 || !state.vertexBuffer || !state.particles) return;
    VertexBufferWriter writer;
    writer.Setup(state.vertexBuffer, kPointVertexStride, state.vertexCapacity);
    writer.SetWriteFunction(writePointColourVertex);
    if (!writer.Begin()) return;
    DrawContext context{&parameters, &writer, state.motionSize};
    ParticleBlockVisit visit;
    visit.context = &context;
    forEachParticleBlock(visit, state.particles, drawBlock);
    writer.End();
    ParticleDrawCall call;
    call.primitive = kPrimitivePointList;
    call.vertexBuffer = state.vertexBuffer;
    call.vertexCount = writer.ElementsWritten();
    call.matrix = matrix;
    call.colour = unitColour;
    call.blend = blendModeCode(parameters.blendMode);
    call.settings = parameters.settings;
    renderer.draw(call);
}

// Engine slots.
namespace {

using Slots = ManyGenerateDrawSlots<PointWork, PointParameters>;

bool constructSlot(void* work) {
    auto* w = static_cast<PointWork*>(work);
    PointParameters p;
    if (!Slots::parameters(work, p, readParameters)) return false;
    WorkMemory memory(work);
    return construct(w->state, p, motionDataSize(w->motion), memory);
}
void destructSlot(void* work) {
    WorkMemory memory(work);
    destruct(static_cast<PointWork*>(work)->state, memory);
}
bool calcSlot(void* work, std::int32_t elapsed) {
    auto* w = static_cast<PointWork*>(work);
    PointParameters p;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, &size);
    if (!readParameters(p, block, size)) return false;
    calc(w->state, p, block, elapsed, ManyGenerateInputs{w->generator, w->form, w->motion}, Slots::random(), work);
    return true;
}
void drawSlot(void* work, void*) {
    auto* w = static_cast<PointWork*>(work);
    PointParameters p;
    if (!Slots::parameters(work, p, readParameters)) return;
    const Vector colour = w->colour ? *w->colour : Vector(1, 1, 1, 1);
    draw(w->state, p, colour, spaceMatrix(p.space, w->matrix, Slots::rootMatrix(work)), engineParticleRenderer(work));
}
void eventSlot(void* work, const void* record) {
    auto* w = static_cast<PointWork*>(work);
    PointParameters p;
    const auto* event = static_cast<const Varn::Kiva::Engine::Vfx::Kax::Control::EffectEvent*>(record);
    if (!event || event->type != 3 || !event->difference || !Slots::parameters(work, p, readParameters)) return;
    retransform(w->state, p, *event->difference);
}
bool boundsSlot(void* work, void* report) {
    auto* w = static_cast<PointWork*>(work);
    PointParameters p;
    if (!Slots::parameters(work, p, readParameters)) return false;
    return Slots::reportBounds(report, spaceMatrix(p.space, w->matrix, Slots::rootMatrix(work)), w->state.bounds);
}
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
    Slots::printArray(printer, static_cast<PointWork*>(work)->state.particles);
}
bool drawConstructSlot(void* work) {
    PointParameters p;
    if (!Slots::parameters(work, p, readParameters)) return false;
    return drawConstruct(static_cast<PointWork*>(work)->state, p, engineParticleRenderer(work), work);
}
void drawDestructSlot(void* work) {
    drawDestruct(static_cast<PointWork*>(work)->state, engineParticleRenderer(work));
}

}  // namespace

void describe(ControlModule& module) {
    module.workSize = sizeof(PointWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    module.parameterTableOffset = offsetof(PointWork, colour);
    module.parameterCount = 0;
    module.staticLinkOffset = offsetof(PointWork, colour);
    module.staticLinkCount = 5;
    module.expressionLinkOffset = sizeof(PointWork);
    module.expressionLinkCount = 0;
    module.flags = 0x6080633;
    module.eventMask = 0x8;
    setControlSignature(module, 5, 0, kParameterSize);
    module.handlers.construct = constructSlot;
    module.handlers.destruct = destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.draw = drawSlot;
    module.handlers.event = eventSlot;
    module.handlers.bounds = boundsSlot;
    module.handlers.debugPrint = debugPrintSlot;
    module.handlers.drawConstruct = drawConstructSlot;
    module.handlers.drawDestruct = drawDestructSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawPoint
