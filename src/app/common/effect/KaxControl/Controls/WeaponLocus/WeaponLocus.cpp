/*
 * Draws the ribbon a moving weapon leaves behind. Calc turns the weapon's points into world space
 * with the linked weapon matrix and keeps them as samples in a ring; the head slot is the newest,
 * and higher slots, wrapping round, are older. Draw measures the live samples, then writes them as
 * a vertex grid with trail samples as rows and weapon points as columns, optionally smoothed by a
 * Hermite curve. Construct checks the parameter block and places the trail's state and arrays in
 * one allocation, which destruct gives back. The other handlers work on that same state and do
 * little or nothing when construct refused.
 */
#include "WeaponLocus.h"

#include "../Common/HermiteCurve.h"
#include "../Common/LinkArray.h"
#include "../Common/ManyGenerate.h"
#include "../Resource/LocusShape.h"
#include "../Utility.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo::effect::KaxControl::Controls::WeaponLocus {

namespace {

// Copies the bytes instead of casting the pointer, so the address needs no float alignment.
float readFloat(const std::uint8_t* at) {
    float v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

Vector readVector(const std::uint8_t* at) {
    return Vector(readFloat(at), readFloat(at + 4), readFloat(at + 8), readFloat(at + 12));
}

// t is not clamped here; gradient clamps its position before it calls.
Vector mix(const Vector& a, const Vector& b, float t) {
    return Vector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
}

// Row-vector product that takes p.w as 1 whatever it holds, so the translation is applied and the
// result is a point. Not usable for directions.
Vector transform(const Vector& p, const Matrix44& m) {
    return Vector(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                  p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                  p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z, 1.0f);
}

float distance3(const Vector& a, const Vector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// Rounds up to a multiple of 16: 20 becomes 32, 32 stays 32.
std::size_t align16(std::size_t n) { return (n + 15) & ~std::size_t(15); }

}  // namespace

// The table must hold count whole entries; the product is taken in 64 bits so that a large count
// cannot wrap past the size check. A count of 0 succeeds even with null bytes. On failure out is
// untouched; on success it must have room for count points.
bool readWeaponPoints(const std::uint8_t* bytes, std::uint32_t size, std::int32_t count, WeaponPoint* out) {
    if (count < 0 || (count > 0 && !bytes) || static_cast<std::uint64_t>(count) * kWeaponPointSize > size)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* at = bytes + i * kWeaponPointSize;
        for (int k = 0; k < 3; ++k) out[i].offset[k] = readFloat(at + 4 * k);
        out[i].split = readFloat(at + 12);
        out[i].start = readVector(at + 16);
        out[i].end = readVector(at + 32);
        out[i].middle = readVector(at + 48);
        out[i].flags = at[64];
    }
    return true;
}

// Colour at x along the trail, 0 at the newest sample and 1 at the oldest. Without flag bit 0 it
// is a plain blend from start to end. With it the middle colour sits at split: for split 0.25, x
// 0.625 gives (0.625 - 0.25) / 0.75 = 0.5, halfway from middle to end. The inner conditions keep a
// split of 0 or 1 from dividing by zero.
Vector gradient(const WeaponPoint& point, float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    if (!(point.flags & 1)) return mix(point.start, point.end, x);
    const float split = point.split;
    if (x < split) return mix(point.start, point.middle, split > 0.0f ? x / split : 1.0f);
    return mix(point.middle, point.end, split < 1.0f ? (x - split) / (1.0f - split) : 0.0f);
}

// The upper limits match the fixed arrays of TrailBlock. The lower ones guarantee a first weapon
// point and a divisor above zero for the distance step.
bool acceptsSettings(const TrailSettings& s) {
    return s.points >= 1 && s.points <= kMaxPoints && s.samples >= 1 && s.samples <= kMaxSamples;
}

// There is one slot more than samples, since that many segments need one more row: 10 samples with
// 3 points take 11 slots and 33 positions. The order of samples, positions and shares, with their
// padding, must match how init cuts up the block.
std::size_t TrailRing::bytesFor(std::int32_t points, std::int32_t samples) {
    const std::size_t slots = static_cast<std::size_t>(samples) + 1;
    return align16(slots * sizeof(TrailSample)) + slots * points * sizeof(Vector) + align16(points * sizeof(float));
}

// block must hold bytesFor bytes and stays the caller's. The points are kept by address, not
// copied, so they must outlive the ring and be filled in before this call, which already measures
// them.
bool TrailRing::init(void* block, const TrailSettings& settings, const WeaponPoint* points) {
    if (!block || !points || !acceptsSettings(settings)) return false;
    settings_ = settings;
    points_ = points;
    const std::int32_t slots = settings.samples + 1;
    auto* bytes = static_cast<std::uint8_t*>(block);
    samples_ = reinterpret_cast<TrailSample*>(bytes);
    positions_ = reinterpret_cast<Vector*>(bytes + align16(slots * sizeof(TrailSample)));
    along_ = reinterpret_cast<float*>(positions_ + slots * settings.points);
    for (std::int32_t i = 0; i < slots; ++i) new (&samples_[i]) TrailSample{Vector(0, 0, 0, 0), 0, 0, 0, 0, 0};
    for (std::int32_t i = 0; i < slots * settings.points; ++i) new (&positions_[i]) Vector(0, 0, 0, 1);
    // Each point's share of the weapon's length, measured from the first point.
    float total = 0.0f;
    // Points lying 0, 1 and 3 units along the weapon end up with shares 0, 1/3 and 1. If all
    // points coincide, the total is 0 and the shares stay 0.
    along_[0] = 0.0f;
    for (std::int32_t p = 1; p < settings.points; ++p) {
        const Vector a(points[p - 1].offset[0], points[p - 1].offset[1], points[p - 1].offset[2], 1);
        const Vector b(points[p].offset[0], points[p].offset[1], points[p].offset[2], 1);
        total += distance3(a, b);
        along_[p] = total;
    }
    for (std::int32_t p = 1; p < settings.points; ++p) along_[p] = total > 0.0f ? along_[p] / total : 0.0f;
    // Outside time mode the trail length is divided among the samples: length 4 with 8 samples
    // asks for a new sample every 0.5 units of movement.
    distanceStep_ = settings.mode == kModeTime ? 0.0f : settings.trailLength / static_cast<float>(settings.samples);
    // The last slot is a valid head even before anything is live, and the head moves downwards
    // from there.
    head_ = settings.samples;
    previousHead_ = -1;
    live_ = 0;
    countdown_ = 0.0f;
    trailAge_ = 0;
    expired_ = false;
    return true;
}

// Writes pose, direction and index only; live, age and stamp are left to the caller, so the head
// can be refreshed repeatedly without restarting it.
void TrailRing::sampleAt(std::int32_t slot, const Matrix44& weapon) {
    for (std::int32_t p = 0; p < settings_.points; ++p) {
        const Vector local(points_[p].offset[0], points_[p].offset[1], points_[p].offset[2], 1.0f);
        positions_[slot * settings_.points + p] = transform(local, weapon);
    }
    const Vector& first = positions_[slot * settings_.points];
    const Vector& last = positions_[slot * settings_.points + settings_.points - 1];
    Vector d(last.x - first.x, last.y - first.y, last.z - first.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The unit direction from first to last weapon point. With a single point or coinciding ends
    // it stays zero, and the stamp offset in drawPosition then moves nothing.
    samples_[slot].direction = length > 0.0f ? Vector(d.x / length, d.y / length, d.z / length, 0.0f) : d;
    samples_[slot].index = static_cast<std::uint16_t>(slot * settings_.points);
}

// Going down makes slot + 1 the next older sample, which the other walks rely on. With 4 slots the
// head runs 3, 2, 1, 0, 3; in a full ring it lands on the oldest sample, which is then
// overwritten.
void TrailRing::advance() {
    previousHead_ = head_;
    head_ = head_ - 1 < 0 ? slots() - 1 : head_ - 1;
}

// Answers -1 when no slot is live.
std::int32_t TrailRing::oldestLive() const {
    // Walking from the head towards older samples, the last live one.
    std::int32_t oldest = -1;
    for (std::int32_t n = 0, slot = head_; n < slots(); ++n, slot = (slot + 1) % slots())
        if (samples_[slot].live) oldest = slot;
    return oldest;
}

// Runs in a fixed order: age the trail, refresh the head, decide whether a sample is due, add it,
// then fade the older ones. Fading comes last and skips the head, so a sample made in this step
// starts at age 0.
void TrailRing::step(const Matrix44& weapon, std::int32_t ticks) {
    if (!samples_) return;
    const float frames = static_cast<float>(ticks) / kTicksPerFrame;
    if (settings_.mode == kModeTime) {
        trailAge_ += ticks;
        // The lifetime is in frames and the age in ticks. Once set, the flag stays until the next
        // init.
        if (trailAge_ > settings_.lifetime * kTicksPerFrame) expired_ = true;
    }
    // The newest sample follows the weapon until a newer one leaves it behind.
    if (live_ > 0 && settings_.mode == kModeTime) sampleAt(head_, weapon);
    // An interval of 0 or less makes every step due. Otherwise the count starts at 0, so the first
    // step is due; with interval 3 and one-frame steps it is then set to 3 and falls due again
    // three steps later. One step adds at most one sample, however long it is.
    bool due = true;
    if (settings_.interval > 0) {
        countdown_ -= frames;
        if (countdown_ > 0.0f)
            due = false;
        else
            countdown_ = (countdown_ - std::floor(countdown_)) + settings_.interval;
    }
    // The sample left behind was just moved to the current pose, so it and the new head coincide
    // until the next step moves the head on.
    if (due && settings_.mode == kModeTime) {
        advance();
        sampleAt(head_, weapon);
        samples_[head_].live = 1;
        samples_[head_].age = 0.0f;
        samples_[head_].stamp = settings_.stamp;
        if (expired_) {
            // An expired trail retracts: each new sample takes the oldest one away, and the
            // count drops.
            const std::int32_t oldest = oldestLive();
            // The sample just placed is never the one taken away. When live_ reaches 0, bounds and
            // measure treat the trail as empty.
            if (oldest >= 0 && oldest != head_) samples_[oldest].live = 0;
            live_ = std::max(live_ - 1, 0);
        } else {
            live_ = std::min(live_ + 1, slots());
        }
    } else if (due && live_ == 0) {
        sampleAt(head_, weapon);
        samples_[head_].live = 1;
        samples_[head_].stamp = settings_.stamp;
        anchorTip_ = positions_[head_ * settings_.points];
        live_ = 1;
    } else if (settings_.mode != kModeTime && live_ > 0) {
        const Vector local(points_[0].offset[0], points_[0].offset[1], points_[0].offset[2], 1.0f);
        const Vector tip = transform(local, weapon);
        const float moved = distance3(tip, anchorTip_);
        // The test for movement above 0 protects the divisions by moved when the distance step is
        // 0.
        if (due && moved > 0.0f && moved >= distanceStep_) {
            // The surplus beyond one step carries over to the next; the sample left behind
            // keeps the pose it had.
            const float keep = moved - distanceStep_;
            anchorTip_ = Vector(tip.x + (anchorTip_.x - tip.x) / moved * keep,
                                tip.y + (anchorTip_.y - tip.y) / moved * keep,
                                tip.z + (anchorTip_.z - tip.z) / moved * keep, 1.0f);
            advance();
            samples_[head_].live = 1;
            samples_[head_].age = 0.0f;
            samples_[head_].stamp = settings_.stamp;
            live_ = std::min(live_ + 1, slots());
        }
        // After an advance this also gives the new slot its positions, which until now are those
        // of whatever the slot held before.
        sampleAt(head_, weapon);  // the head follows the weapon
    }
    // The walk starts one past the head, so the newest sample does not age. At fadeRate 0.25 and
    // one-frame steps a sample reaches age 1 after four steps and dies on the fifth. The age is
    // also the slide towards the newer sample in drawPosition, so a sample has nearly or fully
    // closed up with its neighbour's stored position before it vanishes.
    if (settings_.fadeRate > 0.0f && live_ > 1) {
        for (std::int32_t n = 1, slot = (head_ + 1) % slots(); n < slots(); ++n, slot = (slot + 1) % slots()) {
            TrailSample& s = samples_[slot];
            if (!s.live) continue;
            s.age += frames * settings_.fadeRate;
            if (s.age > 1.0f) {
                s.live = 0;
                --live_;
            }
        }
    }
}

// Carries the stored world positions along by a matrix. Dead slots can be skipped because sampleAt
// fills a slot afresh in the same step that makes it live.
void TrailRing::shift(const Matrix44& moved) {
    if (!samples_) return;
    for (std::int32_t slot = 0; slot < slots(); ++slot) {
        if (!samples_[slot].live) continue;
        for (std::int32_t p = 0; p < settings_.points; ++p) {
            Vector& v = positions_[slot * settings_.points + p];
            v = transform(v, moved);
        }
    }
}

// Encloses the stored positions of live samples, before the slide and stamp offset of
// drawPosition. An empty ring answers false and leaves out untouched, so callers reset it
// themselves.
bool TrailRing::bounds(ControlBounds& out) const {
    if (!samples_ || live_ == 0) return false;
    initBounds(out);
    for (std::int32_t slot = 0; slot < slots(); ++slot) {
        if (!samples_[slot].live) continue;
        for (std::int32_t p = 0; p < settings_.points; ++p) {
            const Vector& v = positions_[slot * settings_.points + p];
            out.minimum = Vector(std::min(out.minimum.x, v.x), std::min(out.minimum.y, v.y),
                                 std::min(out.minimum.z, v.z), 1.0f);
            out.maximum = Vector(std::max(out.maximum.x, v.x), std::max(out.maximum.y, v.y),
                                 std::max(out.maximum.z, v.z), 1.0f);
        }
    }
    return true;
}

// newer is the slot of the next newer live sample, or -1 for the newest, which does not slide. At
// age 0.25 the point is drawn a quarter of the way to that neighbour's stored position, then moved
// by stamp along the sample's own weapon direction.
Vector TrailRing::drawPosition(std::int32_t slot, std::int32_t point, std::int32_t newer) const {
    const TrailSample& sample = samples_[slot];
    Vector p = positions_[slot * settings_.points + point];
    if (newer >= 0) {
        const Vector& q = positions_[newer * settings_.points + point];
        p = Vector(p.x + (q.x - p.x) * sample.age, p.y + (q.y - p.y) * sample.age, p.z + (q.z - p.z) * sample.age, 1.0f);
    }
    return Vector(p.x + sample.direction.x * sample.stamp, p.y + sample.direction.y * sample.stamp,
                  p.z + sample.direction.z * sample.stamp, 1.0f);
}

// Walks from newest to oldest along the last weapon point and stores the distance so far in each
// live sample: distances 0, 1 and 4 normalise to 0, 0.25 and 1. normalised is indexed by slot and
// needs slots() entries; those of dead slots are not written. Returns the number of live samples,
// and a trail without length normalises to 0.
std::int32_t TrailRing::measure(float* normalised) {
    if (!samples_ || live_ == 0) return 0;
    const std::int32_t last = settings_.points - 1;
    std::int32_t walked = 0, newer = -1;
    float total = 0.0f;
    Vector previous;
    for (std::int32_t n = 0, slot = head_; n < slots(); ++n, slot = (slot + 1) % slots()) {
        if (!samples_[slot].live) continue;
        const Vector p = drawPosition(slot, last, newer);
        if (newer >= 0) total += distance3(p, previous);
        samples_[slot].length = total;
        previous = p;
        newer = slot;
        ++walked;
    }
    for (std::int32_t slot = 0; slot < slots(); ++slot)
        if (samples_[slot].live) normalised[slot] = total > 0.0f ? samples_[slot].length / total : 0.0f;
    return walked;
}

// Sits at the start of the trail's single allocation; ringBytes and the curve pointers lead into
// the memory behind it and are not freed separately. The ring keeps the address of points, so a
// block in use must not be moved or copied.
struct TrailBlock {
    Resource::LocusShape shape;
    TrailRing ring;
    WeaponPoint points[kMaxPoints];
    float normalised[kMaxSamples + 1];
    std::int32_t order[kMaxSamples + 1];  // live slots from the head
    bool smooth = false;
    bool uNormalised = false;
    std::int32_t subdivisions = 0;
    void* ringBytes = nullptr;
    Vector* curvePoints = nullptr;    // smoothing: slots per weapon point
    Vector* curveTangents = nullptr;
    // One set of segment lengths, refilled for each weapon point's curve.
    float* curveLengths = nullptr;
};

namespace {

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct RibbonInput {
    Vector position, normal, colour, texture;
};

// The record holds addresses into in, so it is only good while in lives. The explicit index is
// needed because the grid is filled column by column, not in memory order.
void writeOne(VertexBufferWriter& writer, const RibbonInput& in, std::int32_t index) {
    const Resource::RibbonVertexRecord record{&in.position, &in.normal, &in.colour, &in.texture};
    writer.WriteAt(&record, static_cast<std::uint32_t>(index));
}

}  // namespace

// Measures first, as lengths and normalised positions feed texture and colour below. The vertex of
// sample o and weapon point p goes to o * steps * points + p, and the rows between samples are
// left for the curve. With 3 points and 2 steps, sample 1 at point 2 is vertex 8, and the curve
// vertex before it is vertex 5.
TrailDrawCounts writeTrailVertices(WeaponLocusWork& work, VertexBufferWriter& writer) {
    TrailDrawCounts counts;
    TrailBlock* t = work.trail;
    if (!t) return counts;
    TrailRing& ring = t->ring;
    const std::int32_t live = ring.measure(t->normalised);
    // A plain ribbon needs two rows, and the smoothed one is drawn only from three samples on.
    if (live < (t->smooth ? 3 : 2)) return counts;
    std::int32_t n = 0;
    for (std::int32_t k = 0, slot = ring.head(); k < ring.slots(); ++k, slot = (slot + 1) % ring.slots())
        if (ring.sample(slot).live) t->order[n++] = slot;
    const std::int32_t points = t->shape.columns();
    const std::int32_t steps = t->smooth ? t->subdivisions + 1 : 1;
    const Vector normal(0, 0, 0, 0);
    // Texture u runs either from 0 to 1 over the whole trail or in world units of length.
    auto u = [&](std::int32_t slot) { return t->uNormalised ? t->normalised[slot] : ring.sample(slot).length; };
    for (std::int32_t p = points - 1; p >= 0; --p) {
        const float v = ring.alongWeapon(p);
        for (std::int32_t o = 0; o < n; ++o) {
            const std::int32_t slot = t->order[o];
            RibbonInput in{ring.drawPosition(slot, p, o > 0 ? t->order[o - 1] : -1), normal,
                           gradient(t->points[p], t->normalised[slot]), Vector(u(slot), v, 0, 0)};
            writeOne(writer, in, o * steps * points + p);
            // The curve runs through the drawn positions, with slide and stamp already applied,
            // packed without gaps for dead slots.
            if (t->smooth) t->curvePoints[p * ring.slots() + o] = in.position;
        }
        if (!t->smooth) continue;
        HermiteCurve curve;
        curve.points = t->curvePoints + p * ring.slots();
        curve.tangents = t->curveTangents + p * ring.slots();
        curve.lengths = t->curveLengths;
        curve.count = n;
        for (std::int32_t o = 0; o + 1 < n; ++o) {
            const Vector& a = curve.points[o];
            const Vector& b = curve.points[o + 1];
            curve.lengths[o] = distance3(a, b);
        }
        curve.lengths[n - 1] = 0.0f;
        // Points and lengths must be complete before the tangents are computed; the last point
        // begins no segment, hence its length of 0.
        curve.computeTangents();
        for (std::int32_t o = 0; o + 1 < n; ++o) {
            const std::int32_t a = t->order[o], b = t->order[o + 1];
            // k starts at 1 because the sample itself was written above.
            for (std::int32_t k = 1; k < steps; ++k) {
                const float s = static_cast<float>(k) / static_cast<float>(steps);
                // The colour is looked up again at the in-between position, not blended from the
                // two samples, so a split lying between them still shows.
                const float x = t->normalised[a] + (t->normalised[b] - t->normalised[a]) * s;
                RibbonInput in{curve.evaluate(o, s), normal, gradient(t->points[p], x),
                               Vector(u(a) + (u(b) - u(a)) * s, v, 0, 0)};
                in.position.w = 1.0f;
                writeOne(writer, in, (o * steps + k) * points + p);
            }
        }
    }
    // 4 samples with 2 steps give 6 rows of faces and 7 rows of vertices. A triangle strip has two
    // fewer triangles than indices, hence the minus 2.
    const std::int32_t rows = (n - 1) * steps;
    counts.vertices = (rows + 1) * points;
    counts.primitives = rows * t->shape.indicesPerRow() - 2;
    return counts;
}

// The work's pointers are cleared first and set only at the very end, so after a refusal the other
// handlers find no trail.
bool constructSlot(void* work) {
    auto* w = static_cast<WeaponLocusWork*>(work);
    initBounds(w->bound);
    w->trail = nullptr;
    w->shape = nullptr;
    std::uint32_t size = 0;
    const std::uint8_t* block = controlParameterBlock(work, size);
    if (!block || size < kParameterSize) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    TrailSettings settings;
    settings.mode = block[kModeAt];
    settings.points = readS32(block + kPointCountAt);
    settings.samples = readS32(block + kSampleCountAt);
    settings.trailLength = readF32(block + kTrailLengthAt);
    settings.interval = static_cast<std::int16_t>(readU16(block + kIntervalAt));
    settings.lifetime = readF32(block + kLifetimeAt);
    settings.fadeRate = readF32(block + kFadeRateAt);
    // Must come before the point and sample counts are used in any size below.
    if (!acceptsSettings(settings)) return false;
    const bool smooth = (block[kFlagsAt] & kSmoothFlag) != 0;
    const std::int32_t subdivisions = smooth ? static_cast<std::int16_t>(readU16(block + kSubdivisionsAt)) : 0;
    const std::uint32_t stampAt = readU32(block + kStampAt);
    // Offset 0 means there is no stamp and gives 0; any other offset has to resolve.
    const std::uint8_t* stamp = stampAt ? controlDataAt(work, stampAt, 4) : nullptr;
    const std::uint8_t* table =
        controlDataAt(work, readU32(block + kPointTableAt), std::uint32_t(settings.points) * kWeaponPointSize);
    // A negative subdivision count or one whose grid outgrows what the shape can index is the
    // shape's to refuse; a table or stamp outside the image is never read.
    if (!table || (stampAt && !stamp) || subdivisions < 0) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    settings.stamp = stamp ? readF32(stamp) : 0.0f;
    const void* model = findModel(work, block + kMaterialAt);
    // A placeholder refuses the control without a further report, since findModel has already made
    // one. The test for non-null lets a missing model reach the report below even when there is no
    // placeholder either.
    if (model == placeholderModel() && model) return false;
    if (!model) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "can't get resource マテリアル参照するリそースが取得出来ませんでした");
        return false;
    }
    // One allocation holds the block, then the ring, then, only when smoothing, the curve points,
    // the tangents and one row of lengths. The first two parts are rounded up to 16 so that the
    // vectors behind them keep the alignment of the start.
    const std::size_t slots = std::size_t(settings.samples) + 1;
    const std::size_t head = (sizeof(TrailBlock) + 15) & ~std::size_t(15);
    const std::size_t ringBytes = (TrailRing::bytesFor(settings.points, settings.samples) + 15) & ~std::size_t(15);
    const std::size_t curveBytes = smooth ? 2 * slots * std::size_t(settings.points) * sizeof(Vector) + slots * sizeof(float) : 0;
    WorkMemory memory(work);
    auto* bytes = static_cast<std::uint8_t*>(memory.allocate(head + ringBytes + curveBytes));
    if (!bytes) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    auto* t = new (bytes) TrailBlock;
    t->smooth = smooth;
    t->uNormalised = block[kTextureUAt] != 0;
    t->subdivisions = subdivisions;
    t->ringBytes = bytes + head;
    if (smooth) {
        t->curvePoints = reinterpret_cast<Vector*>(bytes + head + ringBytes);
        t->curveTangents = t->curvePoints + slots * std::size_t(settings.points);
        t->curveLengths = reinterpret_cast<float*>(t->curveTangents + slots * std::size_t(settings.points));
    }
    // The result can be ignored because the size passed is exactly what the count needs. The
    // points must be read before ring.init measures them.
    readWeaponPoints(table, std::uint32_t(settings.points) * kWeaponPointSize, settings.points, t->points);
    // Rows between samples multiply: 16 samples with 3 subdivisions give 64. The sum is done in 64
    // bits and checked before setup, so the narrowing cast cannot lose anything.
    const std::int64_t rows = std::int64_t(settings.samples) * (subdivisions + 1);
    if (!t->ring.init(t->ringBytes, settings, t->points) || rows > 0x7FFF ||
        !t->shape.setup(static_cast<std::int32_t>(rows), settings.points, work)) {
        // Placement new needs the destructor called by hand before the memory goes back.
        t->~TrailBlock();
        memory.release(bytes);
        return false;
    }
    t->shape.setWork(work);
    t->shape.setModel(model);
    w->trail = t;
    w->shape = &t->shape;
    return true;
}

// The block starts the allocation, so its address is also the one to release. The shape lies
// inside it, which is why both pointers are cleared together; a second call then does nothing.
void destructSlot(void* work) {
    auto* w = static_cast<WeaponLocusWork*>(work);
    if (!w->trail) return;
    w->trail->~TrailBlock();
    WorkMemory(work).release(w->trail);
    w->trail = nullptr;
    w->shape = nullptr;
}

// Without a linked weapon matrix the trail stands still: it neither grows nor fades, and the
// control carries on. The bound is renewed after each step and reset when nothing is live.
bool calcSlot(void* work, std::int32_t step) {
    auto* w = static_cast<WeaponLocusWork*>(work);
    const auto* weapon = static_cast<const Matrix44*>(w->links[1]);
    if (!w->trail || !weapon) return true;
    w->trail->ring.step(*weapon, step);
    if (!w->trail->ring.bounds(w->bound)) initBounds(w->bound);
    return true;
}

void drawSlot(void* work, void*) {
    auto* w = static_cast<WeaponLocusWork*>(work);
    const auto* colourLink = static_cast<const Vector*>(w->links[0]);
    const Vector colour = colourLink ? *colourLink : Vector(1, 1, 1, 1);
    // Written as a negation so that a NaN alpha is skipped as well as one of 0 or less.
    if (!w->shape || !(colour.w > 0.0f)) return;
    VertexBufferWriter writer;
    if (!w->shape->bindVertexWriter(writer) || !writer.Begin()) return;
    const TrailDrawCounts counts = writeTrailVertices(*w, writer);
    // The writer is closed before the count is looked at, so an empty trail does not leave it
    // open.
    writer.End();
    if (counts.vertices <= 0) return;
    // Samples are stored in world space.
    w->shape->draw(engineParticleRenderer(work), counts.vertices, counts.primitives, kIdentity, colour, nullptr);
}

// Moves the samples already in world space by the event's matrix and renews the bound at once,
// without waiting for the next calc.
void eventSlot(void* work, const void* record) {
    auto* w = static_cast<WeaponLocusWork*>(work);
    const auto* event = static_cast<const Varn::Kiva::Engine::Vfx::Kax::Control::EffectEvent*>(record);
    if (!w->trail || !event || event->type != 3 || !event->difference) return;
    w->trail->ring.shift(*event->difference);
    if (!w->trail->ring.bounds(w->bound)) initBounds(w->bound);
}

// The box is already in world space, hence the identity. An empty trail hands over whatever
// initBounds set.
bool boundsSlot(void* work, void* report) {
    auto* out = static_cast<Varn::Kiva::Engine::Vfx::Kax::Unit::BoundsReport*>(report);
    if (!out) return false;
    const auto* w = static_cast<const WeaponLocusWork*>(work);
    out->matrix = kIdentity;
    out->box.set(w->bound.minimum, w->bound.maximum);
    return true;
}

// Indices count as two bytes each, so 512 of them print as 1 KB.
void debugPrintSlot(void* work, Varn::Kiva::Engine::Vfx::Common::Io::Printer* printer) {
    const auto* w = static_cast<const WeaponLocusWork*>(work);
    if (!printer || !w->shape) return;
    printer->Print(kReportInfo, "VertexBuffer Size: %3.3fKB IndexBuffer Size: %3.3fKB\n",
                   double(w->shape->vertexCount()) * Resource::kRibbonVertexStride / 1024.0,
                   double(w->shape->indexCount()) * 2.0 / 1024.0);
}

// Creates the shape's buffers with the renderer, separately from construct; it fails when
// construct left no shape.
bool drawConstructSlot(void* work) {
    auto* w = static_cast<WeaponLocusWork*>(work);
    if (!w->shape) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    return w->shape->build(engineParticleRenderer(work), work);
}

// Needs the shape pointer, so it has to run before destructSlot clears it.
void drawDestructSlot(void* work) {
    auto* w = static_cast<WeaponLocusWork*>(work);
    if (w->shape) w->shape->releaseBuffers(engineParticleRenderer(work));
}

// The offsets tell the engine where in the work the values and links lie, so they must follow the
// layout of WeaponLocusWork. The alignment is given twice, as 16 and as its exponent 4, and both
// must change together.
void describe(ControlModule& module) {
    module.workSize = sizeof(WeaponLocusWork);
    module.workAlignment = 16;
    module.alignmentExponent = 4;
    module.parameterTableOffset = offsetof(WeaponLocusWork, values);
    module.parameterCount = 1;
    module.staticLinkOffset = offsetof(WeaponLocusWork, links);
    module.staticLinkCount = 3;
    module.expressionLinkOffset = sizeof(WeaponLocusWork);
    module.expressionLinkCount = 0;
    module.flags = 0x6080233;
    module.eventMask = 0x8;
    setControlSignature(module, 3, 0, kParameterSize);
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

}  // namespace vireo::effect::KaxControl::Controls::WeaponLocus
