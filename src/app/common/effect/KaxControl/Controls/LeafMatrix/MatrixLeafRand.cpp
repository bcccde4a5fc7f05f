/*
 * Builds a leaf's local transform from a 96-byte record: twelve floats of translation, rotation
 * and scale, then 48 bytes of random ranges. Construction adds the random part to the floats and
 * passes the sum to the engine's matrix leaf. Under a parent leaf, the merge hook writes one
 * combined record in the same layout, with its ranges still undrawn. The module row joins these
 * two slots to the engine's own handlers for the rest.
 */
#include "MatrixLeafRand.h"

#include "../Common/ManyGenerate.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlWorks.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlsLocal.h>

#include <cstring>

namespace vireo::effect::KaxControl::Controls::LeafMatrix {

namespace {

namespace K = Varn::Kiva::Engine::Vfx::Kax;
namespace L = Varn::Kiva::Engine::Vfx::Kax::Control::Controls::Local;

}  // namespace

// Without a record the MatrixRecord defaults stand: no translation or rotation, a scale of 1 and
// zero ranges.
void matrixLeafRandTransform(const std::uint8_t* record, EffectRandom& random, float out[12]) {
    MatrixRecord r;
    if (record) {
        for (int i = 0; i < 3; ++i) {
            // The three parts start 16 bytes apart and the fourth float of each is not read, so
            // rotation y is at 20 and scale z at 40.
            r.translation[i] = readF32(record + 4 * i);
            r.rotation[i] = readF32(record + 16 + 4 * i);
            r.scale[i] = readF32(record + 32 + 4 * i);
        }
        r.ranges = readRanges(record + 48);
    }
    // The random part goes into the local copy r, so the record itself stays as it was.
    addRandomPart(r, random);
    const float p[12] = {r.translation[0], r.translation[1], r.translation[2], 0, r.rotation[0], r.rotation[1],
                         r.rotation[2],    0,                r.scale[0],       r.scale[1], r.scale[2], 0};
    std::memcpy(out, p, sizeof p);
}

bool matrixLeafRandConstructSlot(void* work, const void* record) {
    EffectRandom* random = K::GetEffectRandom();
    // Stands in when the engine has no effect random, so the transform can still be drawn.
    EffectRandom fallback;
    alignas(16) float p[12];
    matrixLeafRandTransform(static_cast<const std::uint8_t*>(record), random ? *random : fallback, p);
    return L::LeafConstructMatrix(work, p);
}

// The transforms are combined by the engine; the ranges of each part come from the parent
// when the child's byte for it is 1.
bool matrixLeafRandHookSlot(K::Control::LeafMergeContext* context, const char*, const void* parentValue,
                            const char*, const void* ownValue) {
    if (!context || !context->cursor) return false;
    const auto* parent = static_cast<const std::uint8_t*>(parentValue);
    const auto* child = static_cast<const std::uint8_t*>(ownValue);
    auto* out = static_cast<std::uint8_t*>(context->cursor);
    std::uint8_t zero[kMatrixLeafRandRecordSize] = {};
    // A missing side is read as zero bytes, so the code below needs no null checks.
    if (!parent) parent = zero;
    if (!child) child = zero;
    // The fourth component comes from the caller, not the record: 1 for scale and translation, 0
    // for rotation.
    const auto v = [](const std::uint8_t* b, std::size_t at, float w) {
        return Vector(readF32(b + at), readF32(b + at + 4), readF32(b + at + 8), w);
    };
    Vector s, r, t;
    K::Control::CombineTransforms(v(parent, 32, 1), v(parent, 16, 0), v(parent, 0, 1), v(child, 32, 1),
                                  v(child, 16, 0), v(child, 0, 1), s, r, t);
    // Only the ranges of these two are filled in. mergeRecords also writes transform fields, but
    // those are dropped, because the transform comes from CombineTransforms above.
    MatrixRecord pr, cr;
    pr.ranges = readRanges(parent + 48);
    cr.ranges = readRanges(child + 48);
    MatrixRecord merged;
    mergeRecords(merged, pr, cr, true);
    // The range fields take 43 of their 48 bytes, so clearing first leaves any padding that
    // writeRanges skips at zero.
    std::memset(out, 0, kMatrixLeafRandRecordSize);
    const float values[12] = {t.x, t.y, t.z, 0, r.x, r.y, r.z, 0, s.x, s.y, s.z, 0};
    for (int i = 0; i < 12; ++i) writeF32(out + 4 * i, values[i]);
    writeRanges(merged.ranges, out + 48);
    context->size = kMatrixLeafRandRecordSize;
    return true;
}

void describeMatrixLeafRand(ControlModule& module) {
    using Work = Varn::Kiva::Engine::Vfx::Kax::Control::Controls::MatrixLeafWork;
    // The record must lie within the effect data; merging may take the leaf's 128 bytes.
    describeLeafModule(module, sizeof(Work), kMatrixLeafRandRecordSize, 16);
    module.handlers.debugDraw = L::DebugDrawMatrixLeaf;
    module.handlers.components = L::ComponentsClear;
    module.handlers.leafConstruct = matrixLeafRandConstructSlot;
    module.handlers.byKax = L::CommandMatrix;
    module.handlers.debugPrint = L::PrintMatrixLeaf;
    module.leafMerge = matrixLeafRandHookSlot;
    // Must not fall below the 96 bytes the hook writes at the cursor.
    module.leafMergeSize = 128;
}

}  // namespace vireo::effect::KaxControl::Controls::LeafMatrix
