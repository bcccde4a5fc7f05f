/*
 * Supplies the calculations behind a tail of objects strung along a history path: one memory
 * block's layout, the random setup of each object, key curves, and the placing and matrices for
 * drawing. Weights are normalised before a model is chosen from them, and the object setup stores
 * random seeds that the scale calculation later turns into factors. Key curves are first expanded
 * into segments, which the lookup then walks. No state is kept here; results pass through the
 * caller's arrays and return values, so the caller sets the order and provides room for the
 * output.
 */
#include "ContinualObject.h"

#include "../Utility.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vireo::effect::KaxControl::Controls::ContinualObject {

namespace {

// A negative count becomes 0 here; converted directly it would turn into a huge unsigned size.
std::uint64_t count64(std::int32_t n) { return n > 0 ? static_cast<std::uint64_t>(n) : 0u; }

// Each seed lies in -127 to 127, so dividing by 127 later gives a symmetric -1 to 1. A byte of 200
// is masked to 72, and a separate draw decides the sign.
void seeds(EffectRandom& random, std::int8_t out[3]) {
    std::uint8_t magnitudes[3];
    randomColorBytes(random, magnitudes);
    for (int i = 0; i < 3; ++i) {
        const bool negative = static_cast<std::int32_t>(random.Next()) < 0;
        const int m = magnitudes[i] & 0x7F;
        out[i] = static_cast<std::int8_t>(negative ? -m : m);
    }
}

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// Each offset is the running sum of the parts before it. With 2 models, 10 history samples and
// shape mode 0, history starts at 32, shape at 352 and the scale segments at 512. The sums are
// 64-bit, so large counts do not wrap at 32 bits.
TailBlockLayout tailBlockLayout(const TailCounts& c) {
    TailBlockLayout l{};
    std::uint64_t at = 0;
    l.modelTable = at;
    at += 16 * count64(c.modelCount);
    l.history = at;
    at += 32 * count64(c.historyLength);
    l.shape = at;
    at += (c.shapeMode == 0 ? 16u : c.shapeBytesPerPoint) * count64(c.historyLength);
    l.scaleSegments = at;
    // One segment more than there are keys, for the closing segment that buildSegments writes even
    // without keys.
    at += 64 * (count64(c.scaleKeyCount) + 1);
    l.rotationSegments = at;
    at += 64 * (count64(c.rotationKeyCount) + 1);
    l.colourSegments = at;
    at += 64 * (count64(c.colourKeyCount) + 1);
    l.objects = at;
    at += 64 * count64(c.objectCount);
    l.deferred = at;
    // In other modes the deferred part takes no room and its offset equals the total.
    if (c.extraMode == 2) at += 96 * count64(c.objectCount);
    l.total = at;
    return l;
}

// The layout is handed out even when the allocation fails, so the returned pointer is what tells
// success. The block comes back as the allocator gave it; nothing is filled in here.
void* allocateTailBlock(const TailCounts& counts, BlockAllocator allocate, void* user, const void* work,
                        TailBlockLayout* layout) {
    const TailBlockLayout l = tailBlockLayout(counts);
    if (layout) *layout = l;
    void* block = nullptr;
    // The size test matters where size_t is 32 bits, since a larger total would be cut down and
    // give too small a block.
    if (allocate && l.total <= std::numeric_limits<std::size_t>::max()) block = allocate(l.total, user);
    if (!block) VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
    return block;
}

bool checkModelCount(std::int32_t modelCount, const void* work) {
    if (modelCount <= kMaxModels) return true;
    VIREO_CONTROL_REPORT(work, kReportNotice, "しっぽオブジェクトの描画オブジェクトリスト数が多すぎです。");
    return false;
}

void normaliseWeights(const ModelEntry* entries, std::int32_t count, float* out) {
    float sum = 0;
    for (std::int32_t i = 0; i < count; ++i) sum += entries[i].weight;
    // Weights 1 and 3 become 0.25 and 0.75. A sum of 0 gives zeros instead of a division by zero.
    for (std::int32_t i = 0; i < count; ++i) out[i] = sum != 0.0f ? entries[i].weight / sum : 0.0f;
}

std::uint8_t chooseModel(const float* weights, std::int32_t count, float x) {
    for (std::int32_t i = 0; i < count; ++i) {
        // Uses up x weight by weight: with 0.25 and 0.75, x = 0.6 leaves 0.35 after the first and
        // drops below 0 at the second, so model 1 is chosen. The index is returned as a byte, so
        // it has to stay below 256.
        x -= weights[i];
        if (x <= 0.0f) return static_cast<std::uint8_t>(i);
    }
    return 0;  // every weight 0 (or rounding past the last): the first model
}

// The order of the random draws is part of the result: adding, removing or moving one changes
// every later value for the same generator state.
float buildObjects(TailObject* objects, std::int32_t count, const ModelEntry* entries, const float* weights,
                   std::int32_t modelCount, const TailSettings& settings, EffectRandom& random) {
    std::int32_t group = 0;
    float total = 0;
    for (std::int32_t j = 0; j < count; ++j) {
        TailObject& o = objects[j];
        o = TailObject{};
        o.model = modelCount > 0 ? chooseModel(weights, modelCount, randomUnit(random)) : 0;
        // Drawn in every spacing mode, even where the value goes unused, so the mode does not
        // shift the draws that follow.
        const float randomSpacing = settings.spacingBase + randomUnit(random) * settings.spacingRange;
        if (settings.spacingMode == 0) {
            o.spacing = randomSpacing;
        } else if (settings.spacingMode == 1) {
            // With two models the spacings run 0, 0, random, 0, 0, random: the counter lets that
            // many zeros through, then one gap resets it.
            if (group < modelCount) {
                o.spacing = 0;
                ++group;
            } else {
                group = 0;
                o.spacing = randomSpacing;
            }
        } else {
            o.spacing = 0;  // no spacing of its own
        }
        seeds(random, o.scaleSeeds);
        seeds(random, o.modelScaleSeeds);
        seeds(random, o.rotationSeeds);
        seeds(random, o.entryRotationSeeds);
        // Copying one seed to all axes keeps the random scale uniform. It is done after all seeds
        // are drawn, so the flag leaves the sequence unchanged.
        if (settings.tailFlags & 2) o.scaleSeeds[1] = o.scaleSeeds[2] = o.scaleSeeds[0];
        const ModelEntry* entry = entries && modelCount > 0 ? &entries[o.model] : nullptr;
        if (entry && (entry->flags & 8)) o.modelScaleSeeds[1] = o.modelScaleSeeds[2] = o.modelScaleSeeds[0];
        o.rotation = Vector(0, 0, 0, 0);
        o.xFlip = static_cast<std::int8_t>(randomSign(random, entry ? entry->xFlipKind : 0));
        o.yFlip = static_cast<std::int8_t>(randomSign(random, entry ? entry->yFlipKind : 0));
        const float frames = entry ? entry->startFrameBase + randomUnit(random) * entry->startFrameRange : 0.0f;
        // Start frames become ticks, with any fraction of a tick cut off.
        o.age = static_cast<std::int32_t>(frames * kTicksPerFrame);
        if (j >= 1) total += o.spacing;
    }
    return total;
}

// Writes count + 1 segments, so out must have room for them. Keys carry their position in w and
// should ascend, since curveAt stops at the first segment ending past its fraction. Keys 2 at 0
// and 6 at 0.5 give a rise of 4 over 0.5, then a flat stretch to 1, then the closing segment.
void buildSegments(const Vector* keys, std::int32_t count, KeySegment* out, const float rowScale[3]) {
    const auto scaled = [&](const Vector& k) {
        return rowScale ? Vector(k.x * rowScale[0], k.y * rowScale[1], k.z * rowScale[2], k.w) : k;
    };
    const std::int32_t n = count > 0 && keys ? count : 0;
    for (std::int32_t i = 0; i <= n; ++i) {
        KeySegment& s = out[i];
        s = KeySegment{};
        const bool closing = i == n;
        const Vector v = n == 0 ? Vector(0, 0, 0, 0) : scaled(keys[closing ? n - 1 : i]);
        const float position = closing ? 1.0f : keys[i].w;
        s.value = s.value2 = Vector(v.x, v.y, v.z, 0);
        s.position = position;
        if (!closing) {
            const Vector next = scaled(keys[i + 1 < n ? i + 1 : n - 1]);
            const float nextPosition = i + 1 < n ? keys[i + 1].w : 1.0f;
            s.delta = Vector(next.x - v.x, next.y - v.y, next.z - v.z, 0);
            s.length = nextPosition - position;
        }
    }
}

// Here count is the number of keys, so segments[count] is the closing segment, where a fraction of
// 1 ends up. For keys 2 at 0 and 6 at 0.5, fraction 0.25 gives t = 0.5 and the value 4.
Vector curveAt(const KeySegment* segments, std::int32_t count, float fraction) {
    const std::int32_t n = count > 0 ? count : 0;
    std::int32_t i = 0;
    while (i < n && !(fraction < segments[i].position + segments[i].length)) ++i;
    const KeySegment& s = segments[i];
    // The clamp holds the first key's value for fractions before it, and the length test avoids
    // dividing by zero on the closing segment.
    const float t = s.length > 0.0f ? std::max(0.0f, std::min(1.0f, (fraction - s.position) / s.length)) : 0.0f;
    return Vector(s.value.x + s.delta.x * t, s.value.y + s.delta.y * t, s.value.z + s.delta.z * t, 0);
}

Vector spin(const Vector& rotation, const Vector& speed, std::int32_t step) {
    // Tested before the limit, so a rotation that is not spinning is never reset.
    if (speed.x == 0.0f && speed.y == 0.0f && speed.z == 0.0f) return rotation;
    // Looks at the rotation before this step is added, so a result may pass the limit once and
    // falls back to zero on the next call.
    if (length3(rotation) > kSpinLimit) return Vector(0, 0, 0, 0);
    const float s = static_cast<float>(step);
    return Vector(rotation.x + speed.x * s, rotation.y + speed.y * s, rotation.z + speed.z * s, rotation.w);
}

// With the flag set, spacing follows the mean absolute scale: spacing 4 and scale (1, 2, 3) give
// 8. Negative results become 0 in that case only.
float pathSize(const TailObject& o, std::uint8_t tailFlags) {
    if (!(tailFlags & 1)) return o.spacing;
    const float size =
        o.spacing * (std::fabs(o.scale.x) + std::fabs(o.scale.y) + std::fabs(o.scale.z)) * 0.33333334f;
    return size > 0.0f ? size : 0.0f;
}

Vector curvePoint(const Vector& a, const Vector& b, const Vector& c, float segmentLength, float distance) {
    // A quadratic Bezier from a to c with control point b, where the share of the length serves as
    // t; halfway gives a/4 + b/2 + c/4. A segment of almost no length yields a.
    const float t = segmentLength > 0.0001f ? distance / segmentLength : 0.0f;
    const float u = 1.0f - t;
    return Vector(a.x * u * u + 2 * b.x * t * u + c.x * t * t, a.y * u * u + 2 * b.y * t * u + c.y * t * t,
                  a.z * u * u + 2 * b.z * t * u + c.z * t * t, 1.0f);
}

// Reads historyCount - 1 lengths and counts objects until one would start beyond the path; one
// exactly at the end still counts. Lengths 3 and 3 with spacing 4 put objects at 0 and 4, while 8
// exceeds 6, so the answer is 2.
std::int32_t placeObjects(const TailObject* objects, std::int32_t count, const float* lengths,
                          std::int32_t historyCount) {
    if (historyCount < 2 || !lengths) return 0;
    float total = 0;
    for (std::int32_t i = 0; i + 1 < historyCount; ++i) total += lengths[i];
    float distance = 0;
    std::int32_t placed = 0;
    for (std::int32_t j = 0; j < count; ++j) {
        if (distance > total) break;
        ++placed;
        distance += objects[j].spacing;
    }
    return placed;
}

Vector objectScale(const TailObject& o, const float base[3], const float range[3]) {
    // A seed of -127 with base 2 and range 1 gives 1, and +127 gives 3; the object's own scale
    // then multiplies this.
    const auto axis = [&](int i, float s) { return s * (base[i] + range[i] * o.modelScaleSeeds[i] / 127.0f); };
    return Vector(axis(0, o.scale.x), axis(1, o.scale.y), axis(2, o.scale.z), 0);
}

// One axis other than zero is enough to draw; a scale that is flat on one or two axes still
// passes.
bool drawsScale(const Vector& s) { return !(s.x == 0.0f && s.y == 0.0f && s.z == 0.0f); }

Matrix44 objectMatrix(const Vector& scale, const Matrix44& rotation, const Matrix44& orientation,
                      const Vector& position, std::int8_t xFlip, std::int8_t yFlip) {
    const auto mul = [](const Matrix44& a, const Matrix44& b) {
        Matrix44 out;
        b.multiply(out, a);  // a x b
        return out;
    };
    Matrix44 m;
    m.makeScaling(Vector(scale.x, scale.y, scale.z, 1));
    if (xFlip == -1 || yFlip == -1) {
        Matrix44 flip;
        flip.makeScaling(Vector(xFlip == -1 ? -1.0f : 1.0f, yFlip == -1 ? -1.0f : 1.0f, 1, 1));
        m = mul(flip, m);
    }
    // The product applies left to right: flip, scale, rotation, then orientation. The position is
    // added to the last row afterwards, so none of these turn or scale it.
    m = mul(mul(m, rotation), orientation);
    m.row[3] = Vector(m.row[3].x + position.x, m.row[3].y + position.y, m.row[3].z + position.z, 1);
    return m;
}

void drawOrder(std::int32_t placed, std::uint8_t extraMode, std::int32_t* out) {
    // Mode 2 goes from the last placed object to the first, so 3 objects give 2, 1, 0. The array
    // needs room for placed entries.
    for (std::int32_t i = 0; i < placed; ++i) out[i] = extraMode == 2 ? placed - 1 - i : i;
}

}  // namespace vireo::effect::KaxControl::Controls::ContinualObject
