#include "LocusRibbon.h"

#include "../Resource/LocusShape.h"

#include <plat/os/Process.h>

#include <cmath>

namespace vireo::effect::KaxControl::Controls {

namespace {

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

Vector unit3(const Vector& v) {
    Vector out;
    v.normalize3(out);
    return out;
}
Vector diff3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vector cross(const Vector& a, const Vector& b) {
    Vector out;
    a.cross3(out, b);
    out.w = 0.0f;
    return out;
}
Vector along(const Vector& p, const Vector& d, float s) { return Vector(p.x + d.x * s, p.y + d.y * s, p.z + d.z * s, 1.0f); }
Vector lanes(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }

Vector colourOf(const RibbonColourKey& key) { return Vector(key.colour[0], key.colour[1], key.colour[2], key.colour[3]); }

// The key walk shared by both key kinds: value(i) of the listed key i, linear between keys.
template <class Value, class KeyAt, class Lerp>
Value sampleKeys(std::int32_t count, float x, Value neutral, KeyAt keyAt, Value (*valueAt)(std::int32_t, const void*),
                 const void* user, Lerp lerp) {
    if (count <= 0) return neutral;
    if (x == 0.0f || count == 1) return valueAt(0, user);
    if (x == 1.0f) return valueAt(count - 1, user);
    for (std::int32_t i = 1; i < count; ++i) {
        const float k = keyAt(i);
        if (k == x) return valueAt(i, user);
        if (x > k) continue;
        const float k0 = keyAt(i - 1);
        const float t = k != k0 ? (x - k0) / (k - k0) : 0.0f;
        return lerp(valueAt(i - 1, user), valueAt(i, user), t);
    }
    return valueAt(count - 1, user);
}

struct WidthSet {
    const RibbonWidthKey* keys;
    const std::int32_t* order;
    const RibbonWidthKey& at(std::int32_t i) const { return keys[order ? order[i] : i]; }
};
struct ColourSet {
    const RibbonColourKey* keys;
    const std::int32_t* order;
    const RibbonColourKey& at(std::int32_t i) const { return keys[order ? order[i] : i]; }
};

}  // namespace

std::int32_t ribbonVerticesAcross(const RibbonSettings& settings) {
    if (!(settings.flags & 0x20)) return 2;
    return settings.coreRatio == 0.0f ? 3 : 4;
}

std::int32_t ribbonIndicesPerSegment(std::int32_t across) { return across == 2 ? 5 : 2 * across + 2; }

float sampleWidthKeys(const RibbonWidthKey* keys, const std::int32_t* order, std::int32_t count, float x) {
    if (!keys) count = 0;
    const WidthSet set{keys, order};
    return sampleKeys<float>(
        count, x, 1.0f, [&](std::int32_t i) { return set.at(i).key; },
        [](std::int32_t i, const void* u) { return static_cast<const WidthSet*>(u)->at(i).value; }, &set,
        [](float a, float b, float t) { return a + (b - a) * t; });
}

Vector sampleColourKeys(const RibbonColourKey* keys, const std::int32_t* order, std::int32_t count, float x) {
    if (!keys) count = 0;
    const ColourSet set{keys, order};
    return sampleKeys<Vector>(
        count, x, Vector(1, 1, 1, 1), [&](std::int32_t i) { return set.at(i).key; },
        [](std::int32_t i, const void* u) { return colourOf(static_cast<const ColourSet*>(u)->at(i)); }, &set,
        [](const Vector& a, const Vector& b, float t) {
            return Vector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
        });
}

float sampleRibbonCurves(const RibbonSettings& settings, const RibbonBolt& bolt, float totalLength, float distance,
                         float step, RibbonSample& out) {
    const float d = distance + step;
    const float t = d <= 0.0f ? 0.0f : (d > totalLength ? 1.0f : d / totalLength);
    out.width = sampleWidthKeys(settings.widthKeys, bolt.widthOrder, settings.widthCount, t);
    out.colour1 = sampleColourKeys(settings.colourKeys1, bolt.colour1Order, settings.colour1Count, t);
    out.colour2 = (settings.flags & 0x20)
                      ? sampleColourKeys(settings.colourKeys2, bolt.colour2Order, settings.colour2Count, t)
                      : Vector(1, 1, 1, 1);
    return d;
}

Vector ribbonSideVector(const Vector& q, const Vector& previous, const Vector& next, float& half, float& innerHalf) {
    const Vector d = diff3(next, previous);
    const Vector v(std::fabs(q.x), std::fabs(q.y), std::fabs(q.z), 0.0f);
    const Vector a = unit3(d), b = unit3(v);
    const float c = a.x * b.x + a.y * b.y + a.z * b.z;
    if (c > 0.9f) {
        const float narrow = (1.0f - c) * 9.999997615814777f;
        half *= narrow;
        innerHalf *= narrow;
    }
    return unit3(cross(d, v));
}

void buildLocusRibbon(const RibbonSettings& settings, const RibbonBolt& bolt, const RibbonContext& context,
                      std::int32_t across) {
    if (across < 2 || across > 4) plat::os::fatal("対応していない頂点数を発見");
    const std::int32_t n = bolt.pointCount;
    if (n < 2 || !bolt.writer || !context.points || !context.facingPoints) return;
    const Matrix44& toBolt = context.facingToBolt ? *context.facingToBolt : kIdentity;
    const Matrix44& textureMatrix = context.textureMatrix ? *context.textureMatrix : kIdentity;
    const float baseHalf = bolt.baseWidth * 0.5f;
    const float baseInner = settings.coreRatio * baseHalf;
    const float r = settings.coreRatio;

    float distance = context.startDistance;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t prev = i > 0 ? i - 1 : 0, next = i + 1 < n ? i + 1 : n - 1;
        const float step = i > 0 ? context.points[i].distance3(context.points[i - 1]) : 0.0f;
        RibbonSample sample;
        distance = sampleRibbonCurves(settings, bolt, context.totalLength, distance, step, sample);
        float half = baseHalf * sample.width, inner = baseInner;
        const Vector side =
            ribbonSideVector(context.facingPoints[i], context.facingPoints[prev], context.facingPoints[next], half, inner);
        Vector s;
        toBolt.transformDirection(s, side);
        s.w = 0.0f;
        const Vector& p = context.points[i];
        Vector normal = unit3(cross(diff3(p, context.points[prev]), side));
        const Vector c1 = lanes(sample.colour1, context.colour), c2 = lanes(sample.colour2, context.colour);
        Vector positions[4], textures[4];
        const Vector* colours[4];
        std::int32_t count = 0;
        auto add = [&](float offset, float v, const Vector* colour) {
            positions[count] = along(p, s, offset);
            textureMatrix.transformVector(textures[count], Vector(distance, v, 0, 1));
            colours[count++] = colour;
        };
        if (across == 2) {
            add(half, 1.0f, &c1), add(-half, 0.0f, &c1);
        } else if (across == 3) {
            add(half, 1.0f, &c1), add(0.0f, 0.5f, &c2), add(-half, 0.0f, &c1);
        } else {
            add(half, 1.0f, &c1), add(inner, 0.5f + r * 0.5f, &c2), add(-inner, 0.5f - r * 0.5f, &c2);
            add(-half, 0.0f, &c1);
        }
        for (std::int32_t k = 0; k < count; ++k) {
            const Resource::RibbonVertexRecord record{&positions[k], &normal, colours[k], &textures[k]};
            bolt.writer->Write(&record);
        }
    }
}

std::int32_t thunderPointTotal(std::int32_t* cache, std::int32_t subdivisions, std::int32_t targets) {
    if (cache && *cache >= 0) return *cache;
    const std::int32_t total = subdivisions > 0 && targets >= 2 ? subdivisions * (targets - 1) : 0;
    if (cache) *cache = total;
    return total;
}

}  // namespace vireo::effect::KaxControl::Controls
