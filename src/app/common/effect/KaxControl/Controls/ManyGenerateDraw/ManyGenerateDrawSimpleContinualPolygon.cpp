/*
 * Draws a ribbon behind each particle from a ring of its recent positions. Each element of the
 * particle array holds the particle header, the motion data, a TrailData and then the ring, and
 * the callbacks find the last two through trailData and trailRing with the motionSize stored by
 * construct. calc hands onNew and onBlock to the shared frame routine for births, aging, motion
 * and recording; draw then walks the blocks, writes the strips one after another into shared
 * buffers and issues one indexed draw call. construct must come before drawConstruct, since it
 * computes the buffer sizes.
 */
#include "ManyGenerateDrawSimpleContinualPolygon.h"

#include "../BufferWriter.h"
#include "../ContinualCommon/ContinualCommon.h"
#include "../Utility.h"
#include "ManyGenerateDrawPoint.h"
#include "ManyGenerateDrawSlots.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>

#include <cmath>
#include <cstddef>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawSimpleContinualPolygon {

namespace {

using Slots = ManyGenerateDrawSlots<PolygonWork, PolygonParameters>;

constexpr std::uint32_t kDataOffset = sizeof(ParticleHeader);
constexpr std::uint32_t kPrimitiveTriangleStrip = 5;

struct CalcContext {
    PolygonState* state;
    const PolygonParameters* parameters;
    const ManyGenerateInputs* inputs;
    EffectRandom* random;
    FadeRecord fade;
};

// The remainder takes the sign of index in C++, so negative results are shifted up: with size 5,
// -1 gives 4 and 6 gives 1. size must not be zero.
std::int32_t wrap(std::int32_t index, std::int32_t size) {
    index %= size;
    return index < 0 ? index + size : index;
}

float distance3(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void onNew(void* context, ParticleHeader& particle) {
    auto* c = static_cast<CalcContext*>(context);
    PolygonState& s = *c->state;
    TrailData& d = trailData(&particle, s.motionSize);
    d = TrailData{};
    d.life = particleLifeTicks(*c->random, c->parameters->lifeFrames, c->parameters->lifeRandomFrames);
    d.segments = static_cast<std::int16_t>(s.segmentBase + randomIndexUpTo(*c->random, s.segmentRandom));
    const float inverse = d.segments > 0 ? 1.0f / static_cast<float>(d.segments) : 0.0f;
    d.inverseSegments[0] = d.inverseSegments[1] = inverse;
    d.fade = 1.0f;
    Vector* ring = trailRing(&particle, s.motionSize);
    // Filling all trailPoints + 1 slots with the birth position starts the trail at zero length; a
    // slot left unset would pull the ribbon towards old data.
    for (std::int32_t k = 0; k <= s.trailPoints; ++k) ring[k] = particle.position;
}

void onBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<CalcContext*>(visit.context);
    PolygonState& s = *c->state;
    LinkArray& block = *visit.block;
    const std::int32_t ringSize = s.trailPoints + 1;
    for (std::int32_t i = firstParticle(block); i >= 0;) {
        // Taken before the particle can be released, as its link may no longer lead on afterwards.
        const std::int32_t next = nextParticle(block, i);
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        TrailData& d = trailData(particle, s.motionSize);
        d.age += visit.elapsedTicks;
        if (d.age >= d.life) {
            releaseParticle(block, i);
            i = next;
            continue;
        }
        moveParticle(*c->inputs, *particle, reinterpret_cast<std::uint8_t*>(particle) + kDataOffset, visit.elapsedTicks);
        Vector* ring = trailRing(particle, s.motionSize);
        d.pointTimer -= visit.elapsedTicks;
        // At most one point is recorded per step. After a long step the timer can stay below zero,
        // and the following steps then record one point each until it has caught up.
        if (d.pointTimer < 0) {
            // The head steps backwards, so the newest point sits at head and older ones follow at
            // rising indices, the oldest being overwritten. With a ring of 5, head goes 0, 4, 3.
            d.head = static_cast<std::int16_t>(d.head - 1 < 0 ? ringSize - 1 : d.head - 1);
            ring[d.head] = particle->position;
            d.pointTimer += kPointTicks;
        }
        // A trail has at most as many segments as its ring has gaps.
        const std::int32_t segments = d.segments < s.trailPoints ? d.segments : s.trailPoints;
        // Rebuilt from scratch each step, walking from the newest point to older ones. With head
        // 3, a ring of 5 and 3 segments it adds the gaps 3-4, 4-0 and 0-1.
        d.length = 0.0f;
        for (std::int32_t k = 0; k < segments; ++k)
            d.length += distance3(ring[wrap(d.head + k, ringSize)], ring[wrap(d.head + k + 1, ringSize)]);
        d.fade = computeFade(c->fade, d.age, d.life);
        // The whole ring counts, including points beyond the segments in use, so the box may reach
        // further than the ribbon.
        for (std::int32_t k = 0; k < ringSize; ++k) widenBounds(*visit.bounds, ring[k]);
        i = next;
    }
}

struct TransformContext {
    const PolygonState* state;
};

// Moves the live particles of a block through the matrix in place. The ring has to go along with
// the position, or the ribbon would stretch from the old place to the new one.
void transformBlock(LinkArray& block, const Matrix44& matrix, void* context) {
    const PolygonState& s = *static_cast<TransformContext*>(context)->state;
    auto affine = [&](Vector& p) {
        // w is set aside and put back, because the transform must run with 1 there for the
        // translation to count.
        const float w = p.w;
        p = transformPoint(Vector(p.x, p.y, p.z, 1.0f), matrix);
        p.w = w;
    };
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        affine(particle->position);
        particle->velocity = transformDirection(particle->velocity, matrix);
        Vector* ring = trailRing(particle, s.motionSize);
        for (std::int32_t k = 0; k <= s.trailPoints; ++k) affine(ring[k]);
    }
}

struct DrawContext {
    PolygonState* state;
    ContinualStripWriter* writer;
    Matrix44 camera;
    std::uint8_t* vertices;
    std::uint8_t* indices;
    std::uint32_t vertexCount;
    std::uint32_t indexCount;
};

// Writes a block's trails behind those already written, with the counts in DrawContext carried
// from block to block. With 4 trail points a full trail takes 10 vertices and 12 indices.
void drawBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<DrawContext*>(visit.context);
    PolygonState& s = *c->state;
    LinkArray& block = *visit.block;
    const std::uint32_t perTrailVertices = 2u * static_cast<std::uint32_t>(s.trailPoints + 1);
    const std::uint32_t perTrailIndices = 2u * static_cast<std::uint32_t>(s.trailPoints + 2);
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        // The buffers hold every trail at its longest: stop rather than write past them.
        if (c->vertexCount + perTrailVertices > s.vertexCount || c->indexCount + perTrailIndices > s.indexCount) return;
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        const TrailData& d = trailData(particle, s.motionSize);
        ContinualTrail trail;
        trail.ring = trailRing(particle, s.motionSize);
        trail.ringSize = s.trailPoints + 1;
        trail.head = d.head;
        trail.segments = d.segments < s.trailPoints ? d.segments : s.trailPoints;
        trail.fade = d.fade;
        trail.length = d.length;
        // The running vertex count goes to the writer too, since the strips share one buffer and
        // each begins at a different vertex.
        const std::int32_t written =
            c->writer->write(trail, s.polygon, c->camera, c->vertices + std::size_t(c->vertexCount) * kPointVertexStride,
                             c->indices + std::size_t(c->indexCount) * 2, c->vertexCount);
        // A trail that yields nothing leaves the counts alone, so the next one takes its place.
        if (written <= 0) continue;
        const std::uint32_t used = static_cast<std::uint32_t>(written) < perTrailVertices ? written : perTrailVertices;
        c->vertexCount += used;
        c->indexCount += used + 2;  // each strip joined to the next by two repeated indices
    }
}

}  // namespace

bool readParameters(PolygonParameters& out, const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < kParameterSize) return false;
    out.settings = readDrawSettings(block);
    out.fadeInFrames = readU16(block + 26);
    out.maxCount = readS32(block + 28);
    out.fadeOutFrames = readU16(block + 70);
    out.space = block[77];
    out.trailRandom = block[78];
    out.trailBase = block[79];
    out.polygonOffset = static_cast<std::uint32_t>(readS32(block + 84));
    out.lifeFrames = readS32(block + 92);
    out.lifeRandomFrames = readS32(block + 96);
    return true;
}

// motionSize must be the value construct sized the elements with; any other would miss the
// TrailData and land on neighbouring bytes.
TrailData& trailData(void* element, std::uint16_t motionSize) {
    return *reinterpret_cast<TrailData*>(static_cast<std::uint8_t*>(element) + kDataOffset + motionSize);
}

Vector* trailRing(void* element, std::uint16_t motionSize) {
    return reinterpret_cast<Vector*>(static_cast<std::uint8_t*>(element) + kDataOffset + motionSize + sizeof(TrailData));
}

// Resolves the polygon record first, as the segment settings come from it, then sizes the buffers
// and makes the particle array. On failure the state is emptied again, so draw sees null pointers
// and returns.
bool construct(PolygonState& state, const PolygonParameters& parameters, const ImageSpan& image,
               std::uint16_t motionSize, ControlMemory& memory) {
    const void* work = memory.work();
    state = PolygonState{};
    initBounds(state.bounds);
    state.motionSize = motionSize;
    state.trailPoints = parameters.trailPoints();
    // The pointer is kept and read again by drawBlock, so the data behind it must stay valid as
    // long as trails are drawn.
    state.polygon = resolveImageArray(image, parameters.polygonOffset, 1, kPolygonSize);
    if (!state.polygon || parameters.maxCount < 0) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        state = PolygonState{};
        return false;
    }
    state.segmentBase = state.polygon[64 + 14];
    state.segmentRandom = state.polygon[64 + 15];
    state.drawSettings[0] = state.polygon[64 + 26];
    state.drawSettings[1] = state.polygon[64 + 27];
    const std::int64_t count = parameters.maxCount;
    // Two vertices per ring point, and two further indices per trail to join the strips. 4 trail
    // points and 100 particles give 1000 vertices and 1200 indices, in line with the per-trail
    // sizes drawBlock checks against.
    state.vertexCount = static_cast<std::int64_t>(state.trailPoints + 1) * count * 2;
    state.indexCount = static_cast<std::int64_t>(state.trailPoints + 2) * count * 2;
    state.particles = createLinkArray(memory, static_cast<std::uint32_t>(parameters.maxCount),
                                      kDataOffset + motionSize + sizeof(TrailData) +
                                          sizeof(Vector) * static_cast<std::uint32_t>(state.trailPoints + 1));
    if (!state.particles) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        state = PolygonState{};
        return false;
    }
    return true;
}

void destruct(PolygonState& state, ControlMemory& memory) {
    destroyLinkArray(memory, state.particles);
    state.particles = nullptr;
}

bool drawConstruct(PolygonState& state, ParticleRenderer& renderer, const void* work) {
    return createContinualBuffers(renderer, state.vertexCount, state.indexCount, &state.vertexBuffer,
                                  &state.indexBuffer, work);
}

void drawDestruct(PolygonState& state, ParticleRenderer& renderer) {
    releaseContinualBuffers(renderer, &state.vertexBuffer, &state.indexBuffer);
}

void calc(PolygonState& state, const PolygonParameters& parameters, std::int32_t elapsedTicks,
          const ManyGenerateInputs& inputs, EffectRandom& random, const void* work) {
    CalcContext context{&state, &parameters, &inputs, &random,
                        makeFadeRecord(parameters.fadeInFrames, parameters.fadeOutFrames)};
    Slots::runFrame(state, &context, onNew, onBlock, nullptr, elapsedTicks, parameters.space != 0, inputs, work);
}

void retransform(PolygonState& state, const PolygonParameters& parameters, const Matrix44& matrix) {
    TransformContext context{&state};
    retransformParticles(state.particles, parameters.space != 0, matrix, transformBlock, &context);
}

void draw(PolygonState& state, const PolygonParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          const Matrix44& view, ParticleRenderer& renderer) {
    if (!(unitColour.w > 0.0f) || !state.particles || !state.vertexBuffer || !state.indexBuffer) return;
    ContinualStripWriter* writer = continualStripWriter();
    if (!writer) return;
    VertexBufferWriter vertices;
    vertices.Setup(state.vertexBuffer, kPointVertexStride, static_cast<std::uint32_t>(state.vertexCount) * kPointVertexStride);
    IndexBufferWriter indices;
    indices.Setup(state.indexBuffer, 2, static_cast<std::uint32_t>(state.indexCount) * 2);
    if (!vertices.Begin()) return;
    // Both buffers must be open before anything is written; if the second fails, the first is
    // closed again before leaving.
    if (!indices.Begin()) {
        vertices.End();
        return;
    }
    DrawContext context{&state, writer, Matrix44{}, static_cast<std::uint8_t*>(vertices.LockedAddress()),
                        static_cast<std::uint8_t*>(indices.LockedAddress()), 0, 0};
    // A camera-facing basis: the view's rotation inverted (transposed), no translation.
    Matrix44 camera{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    // Multiplying by the comparisons picks one component: row 1 becomes the y values of the view's
    // first three rows. The transpose equals the inverse only while the view's rotation part has
    // no scale.
    for (int r = 0; r < 3; ++r)
        camera.row[r] = Vector(view.row[0].x * (r == 0) + view.row[0].y * (r == 1) + view.row[0].z * (r == 2),
                               view.row[1].x * (r == 0) + view.row[1].y * (r == 1) + view.row[1].z * (r == 2),
                               view.row[2].x * (r == 0) + view.row[2].y * (r == 1) + view.row[2].z * (r == 2), 0.0f);
    context.camera = camera;
    ParticleBlockVisit visit;
    visit.context = &context;
    forEachParticleBlock(visit, state.particles, drawBlock);
    // Both are closed before the draw call, which uses the counts really written rather than the
    // buffers' capacity.
    indices.End();
    vertices.End();
    if (context.indexCount == 0) return;
    ParticleDrawCall call;
    call.primitive = kPrimitiveTriangleStrip;
    call.vertexBuffer = state.vertexBuffer;
    call.indexBuffer = state.indexBuffer;
    call.vertexCount = context.vertexCount;
    call.indexCount = context.indexCount;
    call.matrix = matrix;
    call.colour = unitColour;
    call.settings = parameters.settings;
    renderer.draw(call);
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;

bool calcSlot(void* work, std::int32_t elapsed) {
    auto* w = static_cast<PolygonWork*>(work);
    PolygonParameters p;
    if (!Slots::parameters(work, p, readParameters)) return false;
    calc(w->state, p, elapsed, Slots::inputs(*w), Slots::random(), work);
    return true;
}
void drawSlot(void* work, void*) {
    auto* w = static_cast<PolygonWork*>(work);
    PolygonParameters p;
    if (!Slots::parameters(work, p, readParameters)) return;
    Matrix44 view;
    // The view goes only into the camera basis that the strip writer receives; placing the ribbons
    // is left to the draw matrix.
    S::GetViewMatrix_Static(work, view);
    draw(w->state, p, Slots::unitColour(*w), Slots::drawMatrix(work, p), view, engineParticleRenderer(work));
}
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
    const PolygonState& s = static_cast<PolygonWork*>(work)->state;
    Slots::printArray(printer, s.particles);
    // These are the full capacities, not what the last draw used: 1000 vertices of 16 bytes show
    // as 15.625KB.
    if (printer)
        printer->Print(kReportInfo, "VertexBuffer Size: %3.3fKB IndexBuffer Size: %3.3fKB\n",
                       static_cast<double>(s.vertexCount) * kPointVertexStride / 1024.0,
                       static_cast<double>(s.indexCount) * 2 / 1024.0);
}
// A slot of its own, since this drawConstruct takes its sizes from the state and needs no
// parameter block.
bool drawConstructSlot(void* work) {
    return drawConstruct(static_cast<PolygonWork*>(work)->state, engineParticleRenderer(work), work);
}

}  // namespace

// Uses the image variant of the construct slot because construct looks up the polygon record in
// the image.
void describe(ControlModule& module) {
    Slots::describeLayout(module, 6, 0x6080233, 0x8, kParameterSize);
    module.handlers.construct = Slots::imageConstructSlot<readParameters>;
    module.handlers.destruct = Slots::destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.draw = drawSlot;
    module.handlers.event = Slots::eventSlot<readParameters>;
    module.handlers.bounds = Slots::boundsSlot<readParameters>;
    module.handlers.debugPrint = debugPrintSlot;
    module.handlers.drawConstruct = drawConstructSlot;
    module.handlers.drawDestruct = Slots::drawDestructSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawSimpleContinualPolygon
