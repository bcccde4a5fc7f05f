/*
 * Turns a trail's chain of samples into rings of ribbon vertices and draws them as triangle
 * strips. createTrailBuffers makes the buffers and fills the index pattern once, bindTrailWriters
 * points the writers at them, buildTrailVertices writes the rings and answers a primitive count,
 * and drawTrail needs that count in its record. buildTrailVertices neither begins nor ends the
 * vertex writer it is given, so its caller does both. The index pattern covers the full
 * subdivisions, and a shorter trail simply draws less of it.
 */
#include "TrailDraw.h"

#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vireo::effect::KaxControl::Controls {

using Varn::Kiva::Engine::Math::Quaternion;

namespace {

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
const Vector kWhite(1, 1, 1, 1);

Vector unit3(const Vector& v) {
    Vector out;
    v.normalize3(out);
    return out;
}
Vector cross(const Vector& a, const Vector& b) {
    Vector out;
    a.cross3(out, b);
    out.w = 0.0f;
    return out;
}
// Works on x, y and z only and leaves w at 0, so a point built with it needs its w set back to 1.
Vector combine(const Vector& a, float sa, const Vector& b, float sb) {
    return Vector(a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, 0.0f);
}
Vector lanes(const Vector& a, const Vector& b) { return Vector(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w); }
float dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool isZero(const Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

Vector asPoint(const Vector& v, const Matrix44* matrix) {
    Vector p(v.x, v.y, v.z, 1.0f);
    if (matrix) matrix->transformVector(p, p);
    return p;
}
// Divides by w, so visible points land in -1..1. A w of 0 gives the origin instead of infinities.
Vector screen(const Vector& p, const Matrix44& vp) {
    Vector s;
    vp.transformVector(s, Vector(p.x, p.y, p.z, 1.0f));
    const float inv = s.w != 0.0f ? 1.0f / s.w : 0.0f;
    return Vector(s.x * inv, s.y * inv, s.z * inv, 1.0f);
}
Vector throughTexture(const Vector& v, const Matrix44* matrix) {
    Vector out = v;
    if (matrix) matrix->transformVector(out, v);
    return out;
}

// A value interpolated from its start toward a middle key, then on to its end.
struct Ramp {
    Vector value, gradient, middle, end;
    float distance = 0, countdown = 0, key = 0;
    // Both k and length must be above 0, as they are divided by. The w lane has its own line
    // because combine drops it, and colours need it for alpha.
    void begin(const Vector& start, const Vector& mid, const Vector& last, float k, float length) {
        value = start, middle = mid, end = last, key = k;
        gradient = combine(mid, 1.0f / (k * length), start, -1.0f / (k * length));
        gradient.w = (mid.w - start.w) / (k * length);
        countdown = k * length;
    }
    Vector at() const {
        return Vector(value.x + gradient.x * distance, value.y + gradient.y * distance, value.z + gradient.z * distance,
                      value.w + gradient.w * distance);
    }
    // Once the key is passed, distance restarts at the overshoot so that no length is lost. With
    // length 10, key 0.25 and step 1, the countdown runs 2.5, 1.5, 0.5, -0.5: the third step sets
    // distance to 0.5 and ramps to the end value over the remaining 7.5.
    void advance(float step, float length) {
        distance += step;
        countdown -= step;
        if (countdown >= 0.0f) return;
        distance = -countdown;
        value = middle;
        const float span = (1.0f - key) * length;
        // A key at the very end leaves no span to ramp over: hold the middle value.
        for (int i = 0; i < 4; ++i) gradient[i] = span > 0.0f ? (end[i] - middle[i]) / span : 0.0f;
        countdown = 2.0f * length;  // the key is passed once
    }
};

}  // namespace

// Walks the chain in steps of length / subdivisions and writes one ring of vertices at each stop.
// The previous point, the heading, the side vector and the three ramps carry over from ring to
// ring, so rings can only be made in order from the first sample.
std::int32_t buildTrailVertices(std::uint8_t options, const TrailBuildInput& in) {
    const TrailRing& ring = in.ring;
    if (!in.writer || !ring.samples || ring.count < 2 || in.subdivisions <= 0) return 0;
    const float offset = in.widthOffset ? *in.widthOffset : 0.0f;
    const float startWidth = in.startWidth + offset, middleWidth = in.middleWidth + offset;
    const float endWidth = in.endWidth + offset;
    const float f = in.faceAngle * 0.63661975f;
    auto colour = [](const Vector* c) { return c ? *c : kWhite; };
    const Vector centreStart = colour(in.centreStart), edgeStart = colour(in.edgeStart);
    Vector centreMiddle = centreStart, edgeMiddle = edgeStart;
    // The tiny key keeps Ramp::begin from dividing by 0. Without a middle key the middle equals
    // the start, so the first step normally passes the key and the value then ramps from start to
    // end over nearly the whole length.
    float widthKey = 0.00001f, colourKey = 0.00001f;
    if (in.middleKey) {
        const Vector m = colour(in.middleMultiplier);
        centreMiddle = lanes(colour(in.centreMiddle), m);
        edgeMiddle = lanes(colour(in.edgeMiddle), m);
        widthKey = std::max(in.widthKey, 0.00001f);
        colourKey = std::max(in.colourKey, 0.00001f);
    }

    const Matrix44& view = in.view ? *in.view : kIdentity;
    const Matrix44& projection = in.projection ? *in.projection : kIdentity;
    Matrix44 vp, cameraRotation;
    projection.multiply(vp, view);
    // Only the rotation back from view space is wanted, because it turns directions and not
    // points; the translation is cleared for that reason.
    view.inverseRigid(cameraRotation);
    cameraRotation.row[3] = Vector(0, 0, 0, 1);

    const float length = clampTrailLength(ring, in.lengthFlag ? in.grownLength : in.length);
    // Written as a negation so that a NaN length is refused as well.
    if (!(length > 0.0f)) return 0;
    const float step = length / static_cast<float>(in.subdivisions);
    const Matrix44* toWorld = in.worldSpace ? nullptr : in.trailMatrix;

    const Vector node0 = ringSampleAddress(ring, 0);
    const Vector d0 = combine(ringSampleAddress(ring, 1), 1.0f, node0, -1.0f);
    // Starts one segment behind the first sample, so that the first ring, which lies on that
    // sample, already has a direction to face along.
    Vector previous = asPoint(combine(node0, 1.0f, d0, -1.0f), toWorld);
    Vector previousScreen = screen(previous, vp);

    const std::uint8_t mode = in.mode;
    Vector heading(0, 1, 0, 0), side(1, 0, 0, 0);
    if (mode == 1 || mode == 2) {
        heading = std::sqrt(dot3(d0, d0)) < 0.000001f ? Vector(0, 1, 0, 0) : unit3(d0);
        // The cross product with the y axis vanishes for a heading that is nearly vertical, so the
        // x axis is used there.
        side = heading.y * heading.y >= 0.999f ? Vector(1, 0, 0, 1) : unit3(cross(heading, Vector(0, 1, 0, 0)));
        side = Quaternion::fromAxisAngle(in.twistStart, heading).rotateVector(side);
        // Makes x the larger of the two lanes and positive: (0.2, 0, -0.9) becomes (0.9, 0, 0.2).
        if (std::fabs(side.z) > std::fabs(side.x)) {
            const float x = side.x;
            side.x = std::fabs(side.z);
            side.z = x;
        }
    }

    const float startHalf = startWidth * 0.5f;
    Ramp width, centre, edge;
    width.begin(Vector(startHalf, 0, 0, 0), Vector(in.middleKey ? middleWidth * 0.5f : startHalf, 0, 0, 0),
                Vector(endWidth * 0.5f, 0, 0, 0), widthKey, length);
    centre.begin(centreStart, centreMiddle, colour(in.centreEnd), colourKey, length);
    edge.begin(edgeStart, edgeMiddle, colour(in.edgeEnd), colourKey, length);
    const Vector multiplier = colour(in.colourMultiplier);
    const std::uint8_t mapping = in.texture ? in.texture->mapping : 0;
    const bool secondSet = mode == 2 && in.texture && in.texture->secondCoords;

    // Segment j joins samples j and j + 1, so the last one starts two below the count.
    const std::int32_t lastSegment = ring.count - 2;
    std::int32_t j = 0, rings = 0;
    float carry = 0.0f, remaining = ringSampleAddress(ring, 0).w, textureDistance = 0.0f;
    const std::int32_t ringSize = trailRingSize(mode);
    while (j <= lastSegment) {
        float segment = ringSampleAddress(ring, j).w;
        // A step can be longer than several short segments; each one passed takes its length off
        // the carry.
        while (carry > segment && j < lastSegment) {
            carry -= segment;
            segment = ringSampleAddress(ring, ++j).w;
            remaining = segment;
        }
        if (carry > segment) break;  // past the last segment
        // remaining is what was left of the segment at the last ring, and carry is how far this
        // ring lies beyond that. With segments of 10 and a step of 4, t runs 0, 0.4, 0.8; then 2
        // is left, so carry becomes 2 in the next segment and t is 0.2. A segment of no length
        // puts the ring at its end.
        const float t = segment > 0.0f ? (segment + carry - remaining) / segment : 1.0f;
        const Vector a = asPoint(ringSampleAddress(ring, j), toWorld);
        const Vector q = asPoint(ringSamplePoint(ring, j), toWorld);
        const Vector b = asPoint(ringSampleAddress(ring, j + 1), toWorld);
        const float u = 1.0f - t;
        // A quadratic curve from a to b, pulled toward q: the weights are 0.25, 0.5 and 0.25 at t
        // 0.5. It meets a and b exactly, so neighbouring segments join.
        Vector P = combine(combine(a, u * u, q, 2.0f * t * u), 1.0f, b, t * t);
        P.w = 1.0f;
        const Vector d = combine(P, 1.0f, previous, -1.0f);

        Vector up(0, 0, 0, 0);
        if (mode == 0) {
            // The trail's direction on screen is turned by a quarter, (1, 0) becoming (0, 1), and
            // taken back to world space. The ribbon's width therefore lies across the trail as the
            // camera sees it.
            const Vector s = screen(P, vp);
            Vector flat(-(s.y - previousScreen.y), s.x - previousScreen.x, 0, 0);
            flat = unit3(flat);
            cameraRotation.transformVector(side, flat);
            previousScreen = s;
        } else {
            // The side vector is turned by the same smallest rotation that takes the old heading
            // to the new one, then twisted by the rate for one step. Working it out afresh for
            // each ring could make the ribbon flip where the trail turns vertical.
            const Vector n = unit3(d);
            side = shortestArcRotation(heading, n).rotateVector(side);
            side = Quaternion::fromAxisAngle(in.twistRate * step, n).rotateVector(side);
            heading = n;
            if (mode == 2) up = unit3(cross(side, n));
        }
        side.w = 0.0f;

        const Vector m = unit3(cross(d, side));
        // The outer normals lean away from the middle one by f. At a face angle of 0 all three are
        // equal and the ribbon shades flat; at about 1.5708 f is about 1 and the edges point
        // straight out along the side.
        Vector normals[6] = {unit3(combine(side, f, m, 1.0f - f)), m, unit3(combine(side, -f, m, 1.0f - f))};
        if (mode == 2) {
            const Vector m2 = unit3(cross(d, up));
            normals[3] = unit3(combine(up, f, m2, 1.0f - f));
            normals[4] = m2;
            normals[5] = unit3(combine(up, -f, m2, 1.0f - f));
        }
        const Vector centreColour = lanes(multiplier, centre.at());
        const Vector edgeColour = lanes(multiplier, edge.at());

        float half = width.at().x;
        // Narrowing starts above 1 degree between the way in and the way on, and stops at half
        // width from 45.5 degrees: a 10 degree corner keeps 1 - 9 / 89, about 0.9. The clamp on
        // the cosine keeps rounding from handing acos a value outside its range.
        if (options & 0x01) {
            const Vector ahead = combine(b, 1.0f, P, -1.0f);
            if (!isZero(d) && !isZero(ahead)) {
                const float c = std::clamp(dot3(unit3(d), unit3(ahead)), -1.0f, 1.0f);
                const float angle = std::acos(c) * 180.0f / 3.1415927f;
                if (angle > 1.0f) half *= std::clamp(1.0f - (angle - 1.0f) / 89.0f, 0.5f, 1.0f);
            }
        }
        const Vector o = combine(side, half, side, 0.0f), o2 = combine(up, half, up, 0.0f);
        Vector corners[6] = {combine(P, 1.0f, o, 1.0f), P, combine(P, 1.0f, o, -1.0f),
                             combine(P, 1.0f, o2, 1.0f), P, combine(P, 1.0f, o2, -1.0f)};
        Vector textures[6];
        for (int v = 0; v < 3; ++v) {
            Vector tex;
            // Screen mapping skips the texture matrices. The others run u along the trail, as
            // plain distance for mapping 1 and as a share of the length otherwise: 2.5 along a
            // length of 10 gives 2.5 or 0.25.
            if (mapping == 2) {
                const Vector s = screen(corners[v], vp);
                tex = Vector(s.x * 0.5f + 0.5f, 0.5f - s.y * 0.5f, 0, 1);
                textures[v] = textures[v + 3] = tex;
                continue;
            }
            tex = mapping == 1 ? Vector(textureDistance, 0.5f + static_cast<float>(v - 1) * half, 0, 1)
                               : Vector(textureDistance / length, 0.5f * static_cast<float>(v), 0, 1);
            textures[v] = throughTexture(tex, in.firstTextureMatrix);
            textures[v + 3] = secondSet ? throughTexture(tex, in.secondTextureMatrix) : textures[v];
        }
        for (std::int32_t v = 0; v < ringSize; ++v) {
            corners[v].w = 1.0f;
            const Resource::RibbonVertexRecord vertex{&corners[v], &normals[v],
                                                      v % 3 == 1 ? &centreColour : &edgeColour, &textures[v]};
            in.writer->Write(&vertex);
        }

        ++rings;
        previous = P;
        textureDistance += step;
        width.advance(step, length);
        centre.advance(step, length);
        edge.advance(step, length);
        remaining -= carry;
        carry = step;
        // At most subdivisions + 1 rings are written, so the trail's part of the vertex buffer
        // needs room for that many.
        if (rings > in.subdivisions) break;
        if (step > remaining) {
            carry = step - remaining;
            if (++j > lastSegment) break;
            remaining = ringSampleAddress(ring, j).w;
        }
    }
    // The extra closing ring does not raise the count: with 10 subdivisions, 11 rings pass 9 on,
    // and 4 rings pass 3.
    return trailIndexCount(std::min(rings, in.subdivisions) - 1, mode);
}

// A buffer that already exists is kept as it is, and its index pattern is not rewritten, so a
// change of subdivisions or mode needs releaseTrailBuffers first. When the index buffer fails, a
// vertex buffer made just before stays with the caller to release.
bool createTrailBuffers(ParticleRenderer& renderer, const void* work, void** vertexBuffer, std::int64_t vertexCount,
                        void** indexBuffer, std::int64_t indexCount, std::int32_t subdivisions, std::uint8_t mode) {
    const std::int64_t pattern = subdivisions > 0 ? trailIndexCount(subdivisions, mode) : 0;
    // The counts come from effect parameters: a buffer they cannot fill, or indices past 16
    // bits, would draw whatever memory held.
    if (vertexCount <= 0 || vertexCount > static_cast<std::int64_t>(kMaxIndexedVertices) || indexCount <= 0 ||
        indexCount * 2 > static_cast<std::int64_t>(kMaxParticleBufferBytes) || pattern <= 0 || pattern > indexCount) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    if (!*vertexBuffer) {
        *vertexBuffer = renderer.createVertexBuffer(static_cast<std::uint32_t>(vertexCount) * Resource::kRibbonVertexStride);
        if (!*vertexBuffer) {
            VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
            return false;
        }
    }
    if (!*indexBuffer) {
        *indexBuffer = renderer.createIndexBuffer(static_cast<std::uint32_t>(indexCount) * 2);
        if (!*indexBuffer) {
            VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
            return false;
        }
        IndexBufferWriter writer;
        writer.Setup(*indexBuffer, 2, static_cast<std::uint32_t>(indexCount) * 2);
        if (!writer.Begin()) {
            // Without this the next call would find an index buffer, take it as filled and draw
            // with no pattern in it.
            renderer.deleteIndexBuffer(*indexBuffer);
            *indexBuffer = nullptr;
            return false;
        }
        writeTrailIndices(static_cast<std::uint16_t*>(writer.LockedAddress()), static_cast<std::int32_t>(indexCount),
                          subdivisions, mode);
        writer.End();
    }
    return true;
}

void releaseTrailBuffers(ParticleRenderer& renderer, void** vertexBuffer, void** indexBuffer) {
    if (*vertexBuffer) renderer.deleteVertexBuffer(*vertexBuffer);
    if (*indexBuffer) renderer.deleteIndexBuffer(*indexBuffer);
    *vertexBuffer = *indexBuffer = nullptr;
}

bool bindTrailWriters(TrailDrawRecord& record, VertexBufferWriter& vertices, IndexBufferWriter& indices) {
    if (!record.vertexBuffer || !record.indexBuffer) return false;
    if (record.material && record.material->useModelMaterial) {
        // A model's mesh comes from the effect model services, which none provides yet.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect trail: no model mesh service\n");
        return false;
    }
    if (vertices.SetupVertex(record.vertexBuffer, Resource::kRibbonVertexStride) == 0) return false;
    vertices.SetWriteFunction(Resource::encodeRibbonVertex);
    if (!record.declaration) record.declaration = Resource::effectVertexDeclaration(record.work);
    return indices.SetupIndex(record.indexBuffer) != 0;
}

void drawTrail(ParticleRenderer& renderer, const TrailDrawRecord& record) {
    if (record.primitiveCount <= 0 || !record.vertexBuffer || !record.indexBuffer || !record.trailMatrix) return;
    if (record.startVertex < 0 || record.startVertex >= record.vertexCount) return;
    ParticleDrawCall call;
    call.primitive = Resource::kPrimitiveTriangleStrip;
    call.vertexBuffer = record.vertexBuffer;
    call.indexBuffer = record.indexBuffer;
    call.vertexCount = static_cast<std::uint32_t>(record.vertexCount - record.startVertex);
    call.stride = Resource::kRibbonVertexStride;
    call.declaration = record.declaration;
    // The index pattern is the same for every start vertex, so the stream is shifted instead. With
    // 99 vertices, a trail starting at vertex 33 gets 66 vertices and an offset of 33 * 32 = 1056
    // bytes.
    call.streamOffset = static_cast<std::uint32_t>(record.startVertex) * Resource::kRibbonVertexStride;
    call.matrix = *record.trailMatrix;
    call.colour = record.colour ? *record.colour : kWhite;
    if (record.settings) call.settings = *record.settings;
    if (record.texture) call.blend = record.texture->blend;
    auto strip = [&](std::int64_t first, std::int64_t primitives) {
        // The core counts a strip by its indices, two more than its triangles; never past the buffer.
        const std::int64_t indices = std::min<std::int64_t>(primitives + 2, record.indexCount - first);
        if (primitives <= 0 || indices < 3) return;
        call.firstIndex = static_cast<std::uint32_t>(first);
        call.indexCount = static_cast<std::uint32_t>(indices);
        renderer.draw(call);
    };
    if (record.mode != 2) {
        strip(0, record.primitiveCount);
        return;
    }
    // The two crossed strips lie one after the other, joined by two indices: a trail still
    // growing draws each as far as it has grown rather than the first whole and the second's start.
    const std::int64_t segments = (record.primitiveCount - 2) / 16;
    // The second strip's place depends on the full subdivisions, not on the grown length, because
    // the pattern was written for all of them. A primitive count of 66 gives 4 segments, so each
    // strip draws 32 primitives; below 18 there is no whole segment and nothing is drawn.
    const std::int64_t second = static_cast<std::int64_t>(trailIndexCount(record.subdivisions, 0)) + 2;
    strip(0, 8 * segments);
    strip(second, 8 * segments);
}

}  // namespace vireo::effect::KaxControl::Controls
