/*
 * Drives one frame of particle generation and aging over the blocks of a LinkArray, and holds the
 * helpers the draws share: fades, transforms, bounded parameter reads and a renderer over the
 * effects engine. updateManyGenerate moves elements from a block's free list to its used list, has
 * the installed emitter fill them, then hands every block to the caller's callback. Aging and
 * drawing are left to that callback, which can call moveParticle and releaseParticle. The
 * installed emitter is one atomic pointer shared by all controls, while the engine renderer is
 * kept per thread.
 */
#include "ManyGenerate.h"

#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Manager.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {

// Not owned: whoever installs an emitter must keep it alive until another one, or null, replaces
// it and no update still uses it.
std::atomic<ParticleEmitter*> gEmitter{nullptr};

ParticleEmitter* emitterOrSay() {
    ParticleEmitter* emitter = gEmitter.load();
    static std::atomic<bool> said{false};
    // exchange lets just one thread print, even when several find the emitter missing at once.
    if (!emitter && !said.exchange(true)) debugPrintf("effect many-generate: no particle emitter installed\n");
    return emitter;
}

// A NaN fails both comparisons and is returned unchanged.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace VRI = Varn::Kiva::Engine::Vfx::RenderInterface;

class EngineRenderer final : public ParticleRenderer {
public:
    const void* work = nullptr;
    void* createVertexBuffer(std::uint32_t bytes) override { return S::CreateVertexBuffer_Static(work, bytes, 0, 0, 0); }
    void* createIndexBuffer(std::uint32_t bytes) override { return S::CreateIndexBuffer_Static(work, bytes, 0, 0, 0); }
    void deleteVertexBuffer(void* buffer) override { S::DeleteVertexBuffer_Static(work, buffer); }
    void deleteIndexBuffer(void* buffer) override { S::DeleteIndexBuffer_Static(work, buffer); }
    void draw(const ParticleDrawCall& call) override {
        VRI::ICore* core = VRI::GetCore();
        if (!core) return;
        // Bit 0 of the flags byte switches the alpha test, so flags 3 and flags 1 both turn it on.
        core->SetAlphaTestEnable((call.settings.flags & 1) != 0);
        core->SetAlphaBlendEnable(true);
        core->SetStreamSource(0, call.vertexBuffer, call.streamOffset, call.stride);
        // With a null declaration the one set by an earlier draw stays in force.
        if (call.declaration) core->SetVertexDeclaration(call.declaration);
        if (call.indexBuffer) {
            core->SetIndices(call.indexBuffer);
            // The vertex range runs from 0 to vertexCount - 1, so 4 vertices give 0 to 3. The zero
            // test keeps the unsigned subtraction from wrapping to the largest 32-bit value.
            core->DrawIndexedPrimitive(call.primitive, 0, call.vertexCount ? call.vertexCount - 1 : 0, call.firstIndex,
                                       call.indexCount);
        } else {
            // firstIndex has no effect here; a draw without indices picks its start through
            // streamOffset.
            core->DrawPrimitive(call.primitive, 0, call.vertexCount);
        }
    }
};

}  // namespace

// The record must have at least 6 readable bytes, as bytes 4 and 5 are read.
std::uint16_t motionDataSize(const void* motionRecord) {
    return motionRecord ? readU16(static_cast<const std::uint8_t*>(motionRecord) + 4) : 0;
}

FadeRecord makeFadeRecord(std::uint16_t fadeInFrames, std::uint16_t fadeOutFrames) {
    FadeRecord f;
    f.inTicks = framesToTicks(fadeInFrames);
    f.outTicks = framesToTicks(fadeOutFrames);
    // The reciprocal is taken once so that computeFade multiplies for each particle instead of
    // dividing. A zero length gets 1 to avoid dividing by zero, and computeFade skips that side
    // anyway.
    f.inverseIn = f.inTicks ? 1.0f / static_cast<float>(f.inTicks) : 1.0f;
    f.inverseOut = f.outTicks ? 1.0f / static_cast<float>(f.outTicks) : 1.0f;
    return f;
}

// Both fades can apply at once and then multiply. With outTicks 20000 and life 100000, the
// fade-out begins at age 80000; at age 90000 it gives (100000 - 90000) / 20000 = 0.5. An age past
// life clamps to 0.
float computeFade(const FadeRecord& fade, std::int32_t age, std::int32_t life) {
    float factor = 1.0f;
    if (fade.inTicks) factor = clamp01(static_cast<float>(age) * fade.inverseIn);
    if (fade.outTicks && age >= life - fade.outTicks)
        factor *= clamp01(static_cast<float>(life - age) * fade.inverseOut);
    return factor;
}

void setParticleEmitter(ParticleEmitter* emitter) { gEmitter.store(emitter); }
ParticleEmitter* particleEmitter() { return gEmitter.load(); }

void updateManyGenerate(const ManyGenerateFrame& frame) {
    LinkArray* array = frame.array;
    if (!array) return;
    // The block count is kept in the first block, so even an array meant to be empty needs one
    // block with a nonzero count.
    if (array->blockCount == 0) plat::os::fatal("iNumBlock is 0!");
    ParticleEmitter* emitter = emitterOrSay();
    if (emitter && frame.inputs.generator) {
        const std::int32_t room = array->totalCount() - array->usedTotal();
        // The emitter is told the room, and its answer is capped again here. A negative answer
        // makes no particles, because the loop runs only while count is above 0.
        std::int32_t count = std::min(emitter->emitCount(frame.inputs, frame.elapsedTicks, room), room);
        std::int32_t block = 0;
        for (; count > 0; --count) {
            // findFree reports through block which block the index belongs to. The index means
            // nothing without it, and the variable lives outside the loop so that each search
            // receives the last block found.
            const std::int32_t index = array->findFree(&block);
            if (index < 0) break;  // full: no new particle
            LinkArray& b = array[block];
            // The element must leave the free list before it joins the used one, since both lists
            // run through the same links. Inserting right after the used head is what makes
            // firstParticle return the newest.
            b.unlink(index);
            b.insertAfter(b.usedHead(), index);
            ++b.usedCount;
            auto* particle = static_cast<ParticleHeader*>(b.item(index));
            // Defaults for an emitter that leaves a field alone: a point at the origin (w 1) and
            // no velocity (w 0).
            particle->position = Vector(0, 0, 0, 1);
            particle->velocity = Vector(0, 0, 0, 0);
            emitter->emitOne(frame.inputs, *particle, frame.outsideUnit);
            // Runs after emitOne, so the control sees the particle's starting position and
            // velocity when it fills in its own data.
            if (frame.onNew) frame.onNew(frame.newContext, *particle);
        }
        array->updatePeak();
    }
    ParticleBlockVisit visit;
    visit.work = frame.work;
    visit.parameters = frame.parameters;
    visit.bounds = frame.bounds;
    visit.elapsedTicks = frame.elapsedTicks;
    visit.context = frame.blockContext;
    // Runs even without an emitter or generator, so living particles still age. Particles made
    // above are visited in this same frame.
    forEachParticleBlock(visit, array, frame.onBlock);
}

// One visit object serves all blocks: only its block field is reset, so anything a callback
// changes in the other fields carries over to the next block.
void forEachParticleBlock(ParticleBlockVisit& visit, LinkArray* array, ParticleBlockCallback callback) {
    if (!array || !callback) return;
    if (array->blockCount == 0) plat::os::fatal("iNumBlock is 0!");
    for (std::int32_t b = 0; b < array->blockCount; ++b) {
        visit.block = &array[b];
        callback(visit);
    }
}

void moveParticle(const ManyGenerateInputs& inputs, ParticleHeader& particle, void* motionData,
                  std::int32_t elapsedTicks) {
    if (elapsedTicks == 0) return;
    if (ParticleEmitter* emitter = gEmitter.load()) emitter->move(inputs, particle, motionData, elapsedTicks);
}

// Read nextParticle before calling this: afterwards the element's next link belongs to the free
// list, and a walk over the used list would go astray. The index must be a used element of this
// very block, or usedCount no longer matches the list.
void releaseParticle(LinkArray& block, std::int32_t index) {
    block.unlink(index);
    block.insertAfter(block.freeHead(), index);
    --block.usedCount;
}

void retransformParticles(LinkArray* array, bool outsideUnit, const Matrix44& matrix,
                          ParticleTransformCallback callback, void* context) {
    if (!outsideUnit || !array || !callback) return;
    for (std::int32_t b = 0; b < array->blockCount; ++b) callback(array[b], matrix, context);
}

// The translation in row 3 is weighted by v.w, so w 1 moves the point and w 0 leaves it out. The
// result is not divided by its w.
Vector transformPoint(const Vector& v, const Matrix44& m) {
    return Vector(v.x * m.row[0].x + v.y * m.row[1].x + v.z * m.row[2].x + v.w * m.row[3].x,
                  v.x * m.row[0].y + v.y * m.row[1].y + v.z * m.row[2].y + v.w * m.row[3].y,
                  v.x * m.row[0].z + v.y * m.row[1].z + v.z * m.row[2].z + v.w * m.row[3].z,
                  v.x * m.row[0].w + v.y * m.row[1].w + v.z * m.row[2].w + v.w * m.row[3].w);
}

// Row 3 is left out, so translation has no effect, and w passes through unchanged.
Vector transformDirection(const Vector& v, const Matrix44& m) {
    return Vector(v.x * m.row[0].x + v.y * m.row[1].x + v.z * m.row[2].x,
                  v.x * m.row[0].y + v.y * m.row[1].y + v.z * m.row[2].y,
                  v.x * m.row[0].z + v.y * m.row[1].z + v.z * m.row[2].z, v.w);
}

void writePointColourVertex(void* destination, const void* element) {
    const auto* v = static_cast<const PointColourVertex*>(element);
    auto* out = static_cast<std::uint8_t*>(destination);
    const float xyz[3] = {v->position.x, v->position.y, v->position.z};
    // Copied bytewise, so the destination needs no alignment: bytes 0 to 11 take the position
    // without its w, bytes 12 to 15 the packed colour.
    std::memcpy(out, xyz, 12);
    const std::uint32_t packed = packColor(v->colour);
    std::memcpy(out + 12, &packed, 4);
}

void* effectLayoutDeclaration(const void* work, std::uint32_t layout, std::uint32_t stride) {
    namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
    Kax::Context* context = work ? S::GetContext_Static(work) : nullptr;
    Kax::Resource::Manager* manager = context ? context->GetResourceManager() : nullptr;
    if (!manager) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect draw: no effect context for the vertex declaration\n");
        return nullptr;
    }
    const auto& found = manager->GetLayout(layout);
    // The layout's elements must lie inside the vertex the stream steps by (a ribbon vertex
    // keeps 4 bytes past them).
    if (layout >= Kax::Resource::Manager::kLayouts || found.stride > stride) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            debugPrintf("effect draw: vertex layout %u does not fit a %u-byte vertex\n", layout, stride);
        return nullptr;
    }
    return found.declaration;
}

// Reads bytes 8 to 11, 22, 23 and 25 with no size check, so the caller must first make sure that
// kDrawSettingsSize bytes are there.
DrawSettings readDrawSettings(const std::uint8_t* header) {
    DrawSettings s;
    s.depthOffset = readF32(header + 8);
    s.depthMode = header[22];
    s.pass = header[23];
    s.flags = header[25];
    return s;
}

// Each thread has a single renderer, and every call points it at a new work. A reference kept from
// an earlier call then acts for the newer control, so fetch it again for each control and don't
// hand it to another thread.
ParticleRenderer& engineParticleRenderer(const void* work) {
    thread_local EngineRenderer renderer;
    renderer.work = work;
    return renderer;
}

std::uint16_t readU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::int32_t readS32(const std::uint8_t* at) {
    // Assembled unsigned because shifting a byte into the sign bit of a signed int is a trap;
    // bytes FE FF FF FF give -2.
    const std::uint32_t u = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                            (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(u);
}

float readF32(const std::uint8_t* at) {
    const std::uint32_t u = static_cast<std::uint32_t>(readS32(at));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

void readF32x4(float out[4], const std::uint8_t* at) {
    for (int i = 0; i < 4; ++i) out[i] = readF32(at + 4 * i);
}

std::int32_t randomIndexUpTo(EffectRandom& random, std::int32_t n) {
    if (n <= 0) return 0;
    // Adding 1 makes n itself reachable: n = 3 gives 0 to 3. The addition is unsigned, so the
    // largest n does not overflow.
    return static_cast<std::int32_t>(random.Next() % (static_cast<std::uint32_t>(n) + 1u));
}

// A random range of -1, 0 or less draws nothing from the generator, so its sequence does not
// advance. At 5,000 ticks a frame, 429,496 frames still fit, while 429,497 are held at INT32_MAX.
std::int32_t particleLifeTicks(EffectRandom& random, std::int32_t lifeFrames, std::int32_t lifeRandomFrames) {
    const std::int64_t frames =
        static_cast<std::int64_t>(lifeFrames) + (lifeRandomFrames == -1 ? 0 : randomIndexUpTo(random, lifeRandomFrames));
    const std::int64_t ticks = frames * kTicksPerFrame;
    // Lives beyond the tick counter's range are held at its top rather than wrapped negative.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ticks, INT32_MIN, INT32_MAX));
}

const std::uint8_t* controlParameterBlock(const void* work, std::uint32_t* size) {
    return S::GetParameterBlock_Static(work, size);
}

const std::uint8_t* resolveImageArray(const ImageSpan& image, std::uint32_t offset, std::int64_t count,
                                      std::uint32_t elementSize) {
    if (!image.base || count < 0) return nullptr;
    // Summed in 64 bits: offset 0xFFFFFFF0 plus 2 elements of 16 bytes gives 0x100000010, which 32
    // bits would wrap to 0x10 and let through. A count of 0 passes with offset equal to the size,
    // and the pointer returned must then not be read.
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) * elementSize;
    if (offset > image.size || end > image.size) return nullptr;
    return image.base + offset;
}

void widenBounds(ControlBounds& bounds, const Vector& p) {
    bounds.minimum = Vector(std::min(bounds.minimum.x, p.x), std::min(bounds.minimum.y, p.y),
                            std::min(bounds.minimum.z, p.z), 1.0f);
    bounds.maximum = Vector(std::max(bounds.maximum.x, p.x), std::max(bounds.maximum.y, p.y),
                            std::max(bounds.maximum.z, p.z), 1.0f);
}

}  // namespace vireo::effect::KaxControl::Controls
