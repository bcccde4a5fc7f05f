/*
 * Keeps a moving trail as a ring of samples, newest first, and turns it into a chain of midpoints
 * that later code can measure and draw. In a step the clock may open a new head slot, then the
 * follow rule writes the source position there and moves the older samples. The midpoints and the
 * lengths in w are stale after that until an update method rebuilds them, and the total length,
 * the clamp and the bounds read those lengths. The per-sample extra data uses the same ring index
 * as the samples, so a record stays with its sample while the head moves.
 */
#include "TrailHistory.h"

#include "../Utility.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

using Varn::Kiva::Engine::Math::Quaternion;

namespace {

// Floats a sample's extra record takes, by rule.
constexpr std::int32_t kRopeFloats = 1, kSpringFloats = 5, kElasticFloats = 9, kWaveFloats = 4;

Vector sub3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vector addScaled3(const Vector& a, const Vector& d, float s) {
    return Vector(a.x + d.x * s, a.y + d.y * s, a.z + d.z * s, a.w);
}
Vector unit3(const Vector& v) {
    Vector out;
    v.normalize3(out);
    return out;
}
bool isZero(const Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
float dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Reciprocal square root refined by one Newton step.
float refinedRsqrt(float v) {
    const float r = 1.0f / std::sqrt(v);
    return r * (1.5f - 0.5f * v * r * r);
}

// Moves a sample's position (keeping its length in w).
void placeAt(TrailSample& sample, const Vector& p) {
    sample.position.x = p.x, sample.position.y = p.y, sample.position.z = p.z;
}

}  // namespace

// Sample k counts from the newest, so with capacity 8 and head 6, k = 3 lands in slot (6 + 3) % 8
// = 1. A negative k is not wrapped, because % keeps the sign.
std::int32_t ringIndex(std::int32_t capacity, std::int32_t head, std::int32_t k) {
    return capacity > 0 ? (head + k) % capacity : 0;
}

// The head runs downwards so that older samples lie at rising k; with capacity 8, head 0 steps
// back to 7.
std::int32_t ringStepBack(std::int32_t capacity, std::int32_t head) { return head <= 0 ? capacity - 1 : head - 1; }

// Once the count has reached the capacity it stays there, and each new head then takes over the
// slot of the oldest sample.
std::int32_t ringGrow(std::int32_t capacity, std::int32_t count) { return count < capacity ? count + 1 : capacity; }

const Vector& ringSampleAddress(const TrailRing& ring, std::int32_t k) {
    if (k == 0) return ring.samples[ring.head].position;
    // A midpoint is stored with the newer sample of its pair, hence k - 1: node 1 is the midpoint
    // between samples 0 and 1.
    return ring.samples[ringIndex(ring.capacity, ring.head, k - 1)].midpoint;
}

Vector ringSamplePoint(const TrailRing& ring, std::int32_t k) {
    if (k > 0) return ring.samples[ringIndex(ring.capacity, ring.head, k)].position;
    const TrailSample& s = ring.samples[ring.head];
    return Vector((s.position.x + s.midpoint.x) * 0.5f, (s.position.y + s.midpoint.y) * 0.5f,
                  (s.position.z + s.midpoint.z) * 0.5f, (s.position.w + s.midpoint.w) * 0.5f);
}

// Only moves the head and count. The new head slot still holds its old contents until followTrail
// writes the source position into it.
bool advanceTrailClock(TrailRing& ring, float interval, std::int32_t* timer, std::int32_t* state,
                       std::int32_t elapsedTicks) {
    // The start-up calls leave the timer alone, so its initial value only begins to run down on
    // the third call.
    if (*state < 2) {
        ++*state;
    } else {
        *timer -= elapsedTicks;
        // The reload that follows replaces the timer instead of adding to it, so an overshoot is
        // dropped and one call takes at most one sample.
        if (*timer > 0) return false;
        *timer = static_cast<std::int32_t>(std::max(interval, 1.0f) * static_cast<float>(kTicksPerFrame));
    }
    ring.head = ringStepBack(ring.capacity, ring.head);
    ring.count = ringGrow(ring.capacity, ring.count);
    return true;
}

float randomFraction(float value, EffectRandom& random) { return value * randomUnit(random); }

float initSegmentLength(const TrailSegmentLength& settings, EffectRandom& random) {
    float length = settings.base;
    // With base 2, minimum 1, maximum 3 and a draw of 0.5 the length is 2 + 1 + 1 = 4. Without the
    // flag nothing is drawn and the random sequence does not advance.
    if (settings.flags & 0x02) length += settings.minimum + randomFraction(settings.maximum - settings.minimum, random);
    return length;
}

// The factors are four bytes times the float counts above and must change together with them. A
// wave trail of 10 samples takes 16 * 10 + 36 = 196 bytes.
std::uint64_t trailExtraSize(std::uint8_t rule, std::int32_t capacity, std::uint32_t elementSize) {
    const std::uint64_t n = capacity > 0 ? static_cast<std::uint64_t>(capacity) : 0;
    switch (rule) {
    case kTrailRope: return 4 * n;
    case kTrailSpring: return 20 * n;
    case kTrailElastic: return 36 * n;
    case kTrailWave: return 16 * n + sizeof(TrailWaveRecord);
    default: return static_cast<std::uint64_t>(elementSize) * n;
    }
}

// Fills every slot up to the capacity, not just those in use, since samples come into use later
// without being initialised again. A rule outside the four leaves the memory untouched.
void initTrailExtra(std::uint8_t rule, void* extra, std::int32_t capacity, const TrailSegmentLength& settings,
                    EffectRandom& random, bool keepWaveRecord) {
    float* f = static_cast<float*>(extra);
    for (std::int32_t i = 0; i < capacity; ++i) {
        switch (rule) {
        case kTrailRope: f[i] = initSegmentLength(settings, random); break;
        case kTrailSpring: {
            float* e = f + i * kSpringFloats;
            e[0] = initSegmentLength(settings, random);
            e[1] = e[2] = e[3] = 0.0f, e[4] = 1.0f;
            break;
        }
        case kTrailElastic: {
            float* e = f + i * kElasticFloats;
            e[0] = initSegmentLength(settings, random);
            // Two vectors follow the length: floats 1 to 4 hold the sample's last movement and
            // floats 5 to 8 its last link to the next sample, as followTrail reads them.
            for (int v = 0; v < 2; ++v) e[1 + v * 4] = e[2 + v * 4] = e[3 + v * 4] = 0.0f, e[4 + v * 4] = 1.0f;
            break;
        }
        case kTrailWave: {
            float* e = f + i * kWaveFloats;
            e[0] = e[1] = e[2] = 0.0f, e[3] = 1.0f;
            break;
        }
        default: return;
        }
    }
    if (rule == kTrailWave && keepWaveRecord) {
        // The zero timer makes the first follow step with elapsed time draw a jitter target at
        // once.
        TrailWaveRecord record{{0, 0, 0, 1}, {0, 0, 0, 1}, 0};
        std::memcpy(f + capacity * kWaveFloats, &record, sizeof record);
    }
}

// Works from the head towards the tail, so each sample follows a neighbour already moved in this
// step. The caller must update the midpoints afterwards, as only positions change here. An empty
// ring or missing data counts as success, but an unknown rule is rejected first.
bool followTrail(std::uint8_t rule, TrailRing& ring, void* extra, const Vector& source,
                 const TrailFollowParams& params, std::int32_t elapsedTicks, const Matrix44* trailMatrix,
                 EffectRandom& random, TrailWaveRecord* record) {
    if (rule < kTrailRope || rule > kTrailWave) return false;
    if (ring.count <= 0 || !ring.samples || !extra) return true;
    float* f = static_cast<float*>(extra);
    // Velocities are per frame, so a step of half a frame's ticks gives dt = 0.5.
    const float dt = static_cast<float>(elapsedTicks) / static_cast<float>(kTicksPerFrame);
    const std::int32_t n = ring.capacity;
    auto at = [&](std::int32_t k) -> TrailSample& { return ring.samples[ringIndex(n, ring.head, k)]; };
    auto slot = [&](std::int32_t k, std::int32_t floats) { return f + ringIndex(n, ring.head, k) * floats; };

    if (rule == kTrailWave) {
        TrailWaveRecord local;
        TrailWaveRecord* r = record;
        // Without a caller's record the stored one is worked on as a copy and must be written back
        // at the end, or the timer and jitter would stand still between steps.
        if (!r) {
            std::memcpy(&local, f + n * kWaveFloats, sizeof local);
            r = &local;
        }
        // Under the wave rule samples do not pull on each other: each drifts with the velocity it
        // was given while it was the head. The head is moved here too, but the source overwrites
        // it straight after.
        for (std::int32_t k = 0; k < ring.count; ++k) {
            const float* v = slot(k, kWaveFloats);
            placeAt(at(k), addScaled3(at(k).position, Vector(v[0], v[1], v[2], 0), dt));
        }
        placeAt(at(0), source);
        r->timer -= elapsedTicks;
        if (r->timer < 1) {
            // Adding the period keeps the overshoot: timer 3, elapsed 5 and period 10 give -2,
            // then 8.
            r->timer += params.period;
            for (int i = 0; i < 3; ++i) r->target[i] = randomSigned(random) * params.amplitude[i];
        }
        // Eases the jitter towards its target by a fixed share per call, whatever the elapsed
        // time. With target 8 and factor 0.25 it goes 0, 2, 3.5.
        for (int i = 0; i < 4; ++i) r->jitter[i] += (r->target[i] - r->jitter[i]) * params.factor[i];
        Vector jitter(r->jitter[0], r->jitter[1], r->jitter[2], r->jitter[3]);
        if (trailMatrix) {
            Vector moved, origin;
            trailMatrix->transformVector(moved, jitter);
            // Subtracting the image of a vector with only w set removes what w contributes, such
            // as a translation, and leaves the turned and scaled jitter.
            trailMatrix->transformVector(origin, Vector(0, 0, 0, jitter.w));
            jitter = sub3(moved, origin);
        }
        // Written after the drift loop, so this velocity first acts in the next step and replaces
        // whatever the slot held from earlier use.
        float* headVelocity = slot(0, kWaveFloats);
        headVelocity[0] = params.baseVelocity.x + jitter.x;
        headVelocity[1] = params.baseVelocity.y + jitter.y;
        headVelocity[2] = params.baseVelocity.z + jitter.z;
        if (r == &local) std::memcpy(f + n * kWaveFloats, &local, sizeof local);
        return true;
    }

    // The head's displacement has to be taken before the source overwrites its position. The loop
    // below never reads the head's own velocity; it matters once a newer head makes this sample a
    // follower.
    if (rule == kTrailSpring) {
        float* v = slot(0, kSpringFloats) + 1;
        const Vector moved = ring.count < 2 ? Vector(0, 0, 0, 0) : sub3(source, at(0).position);
        v[0] = moved.x, v[1] = moved.y, v[2] = moved.z;
    }
    placeAt(at(0), source);

    const float springFactor = 0.2f * params.stiffness;
    // Weight of a sample's previous movement in the elastic rule; it shrinks from link to link,
    // while springFactor stays the same along the trail.
    float w = 0.4f * params.stiffness;
    const float increment = n > 0 ? params.reduction / static_cast<float>(n) : 0.0f;
    for (std::int32_t k = 0; k + 1 < ring.count; ++k) {
        const Vector p = at(k).position;
        TrailSample& qs = at(k + 1);
        switch (rule) {
        // Keeps the direction to the neighbour and resets the distance: with p at 0, the next
        // sample at x = 3 and length 1, it moves to x = 1. The length belongs to the sample nearer
        // the head.
        case kTrailRope: {
            const Vector d = unit3(sub3(qs.position, p));
            if (!isZero(d)) placeAt(qs, addScaled3(p, d, *slot(k, kRopeFloats)));
            break;
        }
        case kTrailSpring: {
            float* vq = slot(k + 1, kSpringFloats) + 1;
            // The sample first coasts on its velocity, then is pulled to the link length, and that
            // correction feeds back into the velocity. With p at 0, a resting sample at x = 3,
            // length 2, stiffness 1 and dt 1, it lands at x = 2 with velocity -0.2.
            const Vector predicted = addScaled3(qs.position, Vector(vq[0], vq[1], vq[2], 0), dt);
            const Vector d = unit3(sub3(predicted, p));
            if (isZero(d)) break;
            const Vector constrained = addScaled3(p, d, *slot(k, kSpringFloats));
            for (int i = 0; i < 3; ++i) vq[i] += (constrained[i] - predicted[i]) * springFactor * dt;
            placeAt(qs, constrained);
            break;
        }
        case kTrailElastic: {
            float* ep = slot(k, kElasticFloats);
            float* eq = slot(k + 1, kElasticFloats);
            const float a = static_cast<float>(k + 1) * increment;
            const Vector link = unit3(Vector(ep[5], ep[6], ep[7], 0));
            const Vector movement = unit3(Vector(eq[1], eq[2], eq[3], 0));
            // The new direction blends the present direction with last step's link and last step's
            // movement. All three are unit vectors, so only the weights decide their shares.
            Vector sum = unit3(sub3(qs.position, p));
            sum = addScaled3(addScaled3(sum, link, params.linkWeight), movement, w);
            const Vector d = unit3(sum);
            // Decays before the zero test, so a skipped link still counts. With stiffness 1,
            // reduction 1 and capacity 10 the weight runs 0.4, 0.36, 0.288.
            w *= 1.0f - a;
            if (isZero(d)) break;
            const Vector q = addScaled3(p, d, ep[0]);
            // Must come before placeAt, which would make the movement zero.
            for (int i = 0; i < 3; ++i) eq[1 + i] = q[i] - qs.position[i];
            for (int i = 0; i < 3; ++i) ep[5 + i] = q[i] - p[i];
            placeAt(qs, q);
            break;
        }
        default: break;
        }
    }
    return true;
}

namespace {
void setMidpoint(TrailRing& ring, std::int32_t k) {
    TrailSample& s = ring.samples[ringIndex(ring.capacity, ring.head, k)];
    const Vector& next = ring.samples[ringIndex(ring.capacity, ring.head, k + 1)].position;
    // The averaging loop also overwrites w, so the length to the next midpoint is saved around it.
    const float secondLength = s.midpoint.w;
    for (int i = 0; i < 4; ++i) s.midpoint[i] = (s.position[i] + next[i]) * 0.5f;
    s.midpoint.w = secondLength;
    s.position.w = s.position.distance3(s.midpoint);
}
void setSecondLength(TrailRing& ring, std::int32_t k) {
    TrailSample& s = ring.samples[ringIndex(ring.capacity, ring.head, k)];
    // Both midpoints must be up to date, so setMidpoint has to run first for samples k and k + 1.
    s.midpoint.w = s.midpoint.distance3(ring.samples[ringIndex(ring.capacity, ring.head, k + 1)].midpoint);
}
}  // namespace

// Enough while only the head has moved; the links further back keep their stored midpoints and
// lengths.
void updateHeadMidpoint(TrailRing& ring) {
    if (ring.count < 2) return;
    setMidpoint(ring, 0);
    if (ring.count > 2) setSecondLength(ring, 0);
}

void updateAllMidpoints(TrailRing& ring) {
    for (std::int32_t k = 0; k + 1 < ring.count; ++k) setMidpoint(ring, k);
    // Needs its own pass, because each length reads the midpoint of the following sample. With 4
    // samples there are 3 midpoints and 2 lengths between them.
    for (std::int32_t k = 0; k + 2 < ring.count; ++k) setSecondLength(ring, k);
}

// The chain ends at the last midpoint, not at the last sample: three samples 2 apart give 1 + 2 =
// 3, although their positions span 4.
float trailTotalLength(const TrailRing& ring) {
    float total = 0.0f;
    for (std::int32_t k = 0; k + 1 < ring.count; ++k) total += ringSampleAddress(ring, k).w;
    return total;
}

float clampTrailLength(const TrailRing& ring, float requested) {
    // Stays just short of the end, so a walk that stops on reaching this length stops within the
    // chain. For a trail of no length the result is slightly negative.
    return std::min(requested, trailTotalLength(ring) - 0.00001f);
}

void trailBounds(const TrailRing& ring, float requested, Vector& minimum, Vector& maximum) {
    if (ring.count <= 0) {
        minimum = maximum = Vector(0, 0, 0, 0);
        return;
    }
    minimum = Vector(100000.0f, 100000.0f, 100000.0f, 1.0f);
    maximum = Vector(-100000.0f, -100000.0f, -100000.0f, 1.0f);
    const float length = clampTrailLength(ring, requested);
    float sum = 0.0f;
    for (std::int32_t k = 0; k < ring.count; ++k) {
        const Vector& p = ring.samples[ringIndex(ring.capacity, ring.head, k)].position;
        for (int i = 0; i < 3; ++i) minimum[i] = std::min(minimum[i], p[i]), maximum[i] = std::max(maximum[i], p[i]);
        sum += ringSampleAddress(ring, k).w;
        // Tested after the sample has been included, so the box also covers the sample at which
        // the drawn length is reached.
        if (sum >= length) break;
    }
}

void transformTrail(TrailRing& ring, const Matrix44& matrix) {
    for (std::int32_t k = 0; k < ring.count; ++k) {
        TrailSample& s = ring.samples[ringIndex(ring.capacity, ring.head, k)];
        for (Vector* v : {&s.position, &s.midpoint}) {
            // The transform writes the whole vector in place, so w is put back. A scaling matrix
            // therefore leaves lengths in the old units until the midpoints are updated.
            const float length = v->w;
            matrix.transformPoint(*v, *v);
            v->w = length;
        }
    }
}

Quaternion shortestArcRotation(const Vector& from, const Vector& to) {
    const Vector a = unit3(from), b = unit3(to);
    const float twice = 2.0f + 2.0f * std::clamp(dot3(a, b), -1.0f, 1.0f);
    if (twice <= 1e-6f) {
        // Folding back: any axis perpendicular to a makes the half turn.
        Vector axis;
        // Crossing with an axis nearly parallel to a would give almost nothing to normalise, so Y
        // replaces X when a lies close to X.
        a.cross3(axis, std::fabs(a.x) < 0.9f ? Vector(1, 0, 0, 0) : Vector(0, 1, 0, 0));
        axis = unit3(axis);
        return Quaternion(axis.x, axis.y, axis.z, 0.0f);
    }
    // With angle t between the directions, twice equals (2 cos(t/2))^2, so the half-angle values
    // come without trigonometry. At 90 degrees twice is 2, inv about 0.707 and w about 0.707.
    const float inv = refinedRsqrt(twice);
    Vector c;
    a.cross3(c, b);
    return Quaternion(c.x * inv, c.y * inv, c.z * inv, twice * inv * 0.5f);
}

std::int32_t trailRingSize(std::uint8_t mode) { return mode == 2 ? 6 : 3; }

std::int32_t trailIndexCount(std::int32_t segments, std::uint8_t mode) {
    if (segments < 0) segments = 0;
    // Eight indices a segment for each ribbon: 3 segments give 24, or 24 + 2 + 24 = 50 for two
    // ribbons.
    return mode == 2 ? 16 * segments + 2 : 8 * segments;
}

// Indices beyond the capacity are dropped, so a result below trailIndexCount means a cut strip.
// Values are narrowed to 16 bits, which limits the segments to 21844 with three vertices a ring
// and 10921 with six.
std::int32_t writeTrailIndices(std::uint16_t* out, std::int32_t capacity, std::int32_t segments, std::uint8_t mode) {
    const std::int32_t r = trailRingSize(mode);
    std::int32_t written = 0;
    auto put = [&](std::int32_t value) {
        if (written < capacity) out[written++] = static_cast<std::uint16_t>(value);
    };
    auto pass = [&](std::int32_t shift) {
        std::int32_t base = 0;
        for (std::int32_t s = 0; s < segments; ++s, base += r) {
            const std::int32_t b = base + shift;
            // Even segments cross the ribbon one way and odd ones come back, so the strip
            // continues from the edge it reached. With r = 3 the first two segments write 3 0 4 1
            // 4 2 5 5 and 8 5 7 4 7 3 6 6; the repeats make triangles without area.
            if (s % 2 == 0) {
                for (std::int32_t v : {b + r, b, b + r + 1, b + 1, b + r + 1, b + 2, b + r + 2, b + r + 2}) put(v);
            } else {
                for (std::int32_t v : {b + r + 2, b + 2, b + r + 1, b + 1, b + r + 1, b, b + r, b + r}) put(v);
            }
        }
    };
    pass(0);
    if (mode == 2) {
        // Vertex 3 is where the second ribbon begins in the first ring; repeating it carries the
        // strip across without a visible triangle.
        put(3), put(3);
        pass(3);
    }
    return written;
}

}  // namespace vireo::effect::KaxControl::Controls
