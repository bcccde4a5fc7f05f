/*
 * Builds a randomly displaced polyline through a list of targets, moves a head and an optional
 * tail along it, and spawns units where the head has passed. A caller sizes a block with
 * thunderBufferSize, hands it to attachBuffer, calls reset and then step once a frame. Within a
 * step, update rebuilds or blends the points and sets the speed, advance walks them and raises the
 * reached flags, and the two tick methods turn those flags into units. Points, records and span
 * flags lie in the caller's block, which must outlive the path's use of it.
 */
#include "ThunderPath.h"

#include "../Utility.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {

// Elapsed ticks over this give time units, the unit of speeds, rates and delays here. The rebuild
// interval in update() uses the same 5000 as an integer, so the two must change together.
constexpr float kTicksPerUnit = 5000.0f;
constexpr float kDegreesPerRadian = 57.2957763671875f;

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// w takes part too: two points with w 1 differ by a vector with w 0, so adding a scaled difference
// to a point keeps its w at 1.
Vector sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
Vector add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
Vector scale(const Vector& a, float s) { return Vector(a.x * s, a.y * s, a.z * s, a.w * s); }
// x, y, z over their length; a zero vector stays zero.
Vector unit3(const Vector& v) {
    const float l = length3(v);
    if (l == 0.0f) return Vector(0, 0, 0, 0);
    return Vector(v.x / l, v.y / l, v.z / l, 0.0f);
}
// Row-vector product: row 3 is the translation and p.w is ignored, so p is always taken as a
// position.
Vector throughMatrix(const Vector& p, const Matrix44& m) {
    return Vector(p.x * m.row[0].x + p.y * m.row[1].x + p.z * m.row[2].x + m.row[3].x,
                  p.x * m.row[0].y + p.y * m.row[1].y + p.z * m.row[2].y + m.row[3].y,
                  p.x * m.row[0].z + p.y * m.row[1].z + p.z * m.row[2].z + m.row[3].z, 1.0f);
}
std::size_t roundUp16(std::size_t n) { return (n + 15) / 16 * 16; }

}  // namespace

// Straight-line length through the positions as given, without jags or mirroring; null targets or
// fewer than two give 0. reset() uses it as a first estimate until update() measures the built
// points.
float thunderPathLength(const Thunder::ThunderTarget* targets, std::int32_t count) {
    float total = 0.0f;
    for (std::int32_t i = 0; targets && i + 1 < count; ++i) total += length3(sub(targets[i + 1].world, targets[i].world));
    return total;
}

// Must add up to the layout that attachBuffer carves out: two point arrays, the records, then two
// flag bytes per span. With 8 segments there are 9 points, and their 72 bytes of records round up
// to 80.
std::size_t thunderBufferSize(std::int32_t segments, std::int32_t targets, bool spanSpawning) {
    if (segments <= 0 || targets < 2) return 0;
    const std::size_t points = static_cast<std::size_t>(segments) + 1;
    std::size_t size = 2 * points * sizeof(Vector) + roundUp16(points * sizeof(ThunderPointRecord));
    if (spanSpawning) size += 2 * static_cast<std::size_t>(targets - 1);
    return size;
}

// Splits the block in the order current, next, records, reached flags, pending flags. The path
// doesn't own the block and doesn't clear it, so reset() has to run before the first step to give
// the records and flags defined values.
void ThunderPath::attachBuffer(void* block, std::int32_t segments, std::int32_t targets, bool spanSpawning) {
    *this = ThunderPath{};
    if (!block || segments <= 0 || targets < 2) return;
    segments_ = segments;
    targets_ = targets;
    const std::size_t points = static_cast<std::size_t>(segments) + 1;
    auto* bytes = static_cast<std::uint8_t*>(block);
    current_ = reinterpret_cast<Vector*>(bytes);
    next_ = current_ + points;
    records_ = reinterpret_cast<ThunderPointRecord*>(next_ + points);
    if (spanSpawning) {
        spanReached_ = reinterpret_cast<std::uint8_t*>(records_) + roundUp16(points * sizeof(ThunderPointRecord));
        spanPending_ = spanReached_ + (targets - 1);
    }
}

// Puts the head back at the start and marks the records unbuilt, which makes the next update()
// build a path even if the point arrays are still flagged valid. Only here are the reached and
// spawned marks cleared, so this is what lets points spawn again.
void ThunderPath::reset(const ThunderSettings& settings, const ThunderTiming& timing, EffectRandom& random) {
    total_ = head_ = tail_ = 0.0f;
    spanClock_ = pointClock_ = 0.0f;
    rebuildClock_ = 0;
    visible_ = hidden_ = walked_ = 0;
    // Drawn before the empty test, so an empty path takes the same one number from the random
    // sequence as a filled one.
    maxLength_ = settings.maxLengthBase + randomUnit(random) * settings.maxLengthRange;
    if (empty()) return;
    if (spanReached_) {
        std::memset(spanReached_, 0, static_cast<std::size_t>(targets_ - 1));
        std::memset(spanPending_, 0, static_cast<std::size_t>(targets_ - 1));
    }
    total_ = thunderPathLength(timing.targets, timing.targetCount);
    if (settings.speedFromDuration)
        speed_ = settings.duration >= 1.0f ? total_ / settings.duration : total_;
    else
        speed_ = settings.speed;
    for (std::int32_t i = 0; i < pointCount(); ++i) records_[i] = ThunderPointRecord{kThunderUnbuilt, 0, 0, 0, 0};
}

void ThunderPath::step(const ThunderSettings& settings, const Matrix44& unit, const ThunderTiming& timing,
                       EffectRandom& random, GenerationHost* host, const GenerationTarget& target) {
    // The order matters: advance() walks the points and uses the speed that update() has just set,
    // and the spawn ticks read the marks that advance() raises, so a target reached in this frame
    // can spawn in it.
    update(settings, unit, timing, random);
    advance(settings, timing);
    if (settings.spanSpawning()) tickSpanSpawns(settings, timing, unit, host, target);
    if (settings.pointSpawning()) tickPointSpawns(settings, timing, unit, host, target);
}

void ThunderPath::update(const ThunderSettings& settings, const Matrix44& unit, const ThunderTiming& timing,
                         EffectRandom& random) {
    if (empty() || timing.targetCount < 2 || !timing.targets) return;
    // Makes sure the arrays needed below hold a path. Blending needs both, so a missing one is
    // copied from the other; with neither valid a build is forced.
    bool forced = false;
    if (currentValid_) {
        if (settings.blends() && !nextValid_) copyToNext();
    } else if (nextValid_) {
        copyToCurrent();
    } else {
        forced = true;
    }
    // A path never built since its reset.
    if (records_[0].kind == kThunderUnbuilt) forced = true;
    bool rebuild = forced;
    if (settings.periodic()) {
        rebuildClock_ += timing.elapsed;
        const std::int32_t interval = static_cast<std::int32_t>(settings.rebuildInterval) * 5000;
        if (rebuildClock_ >= interval) {
            // Keeps the remainder so the rebuild rhythm doesn't drift. With an interval of 2 the
            // limit is 10000 ticks: a clock of 9000 plus 1500 elapsed rebuilds and carries 500
            // over. One call rebuilds at most once, however long the frame was.
            rebuildClock_ -= interval;
            rebuild = true;
        }
    }
    if (rebuild) build(settings, timing, random);
    const std::int32_t n = pointCount();
    // Closes a fixed share of the remaining gap on each call, so the motion slows as it nears the
    // next path: with a factor of 0.25, a gap of 8 shrinks to 6, then to 4.5.
    if (settings.blends())
        for (std::int32_t i = 0; i < n; ++i)
            current_[i] = add(current_[i], scale(sub(next_[i], current_[i]), settings.blendFactor));
    const float previous = total_;
    total_ = 0.0f;
    for (std::int32_t i = 0; i + 1 < n; ++i)
        total_ += length3(sub(throughMatrix(current_[i + 1], unit), throughMatrix(current_[i], unit)));
    if (settings.speedFromDuration && settings.duration >= 1.0f) {
        speed_ = total_ / settings.duration;
        // Keeps the head at the same fraction of the path when its length changes: at 5 of 10, a
        // new length of 12 moves it to 6. The test avoids dividing by a zero length.
        if (previous > 0.0f) head_ *= total_ / previous;
    } else if (settings.speedFromDuration) {
        speed_ = total_;
    } else {
        speed_ = settings.speed;
    }
}

// Chooses which interior points of one span get displaced. Steps longer than jagDistance displace
// them all; shorter ones spread the jags out. With step 1, distance 2.5 and 8 steps, k = 3 is the
// first jag (3 >= 2.5) and k = 5 the second (5 - 2.5 >= 2.5), while k = 7 falls short with 2. The
// span's two ends are left for build() to mark.
void ThunderPath::markJagPoints(const ThunderSettings& settings, std::int32_t first, float stepLength) {
    const std::int32_t steps = settings.subdivisions;
    if (stepLength > settings.jagDistance) {
        for (std::int32_t k = 1; k < steps; ++k) records_[first + k].kind = kThunderJag;
        return;
    }
    float granted = 0.0f;
    for (std::int32_t k = 1; k < steps; ++k) {
        if (stepLength * static_cast<float>(k) - granted >= settings.jagDistance) {
            records_[first + k].kind = kThunderJag;
            granted += settings.jagDistance;
        } else {
            records_[first + k].kind = kThunderInterpolated;
        }
    }
}

// Writes only the points strictly between from and to, so both ends must be set beforehand.
// Neighbours have nothing between them and return early.
void ThunderPath::fillLine(Vector* points, std::int32_t from, std::int32_t to) {
    const std::int32_t steps = to - from;
    if (steps < 2) return;
    const Vector delta = scale(sub(points[to], points[from]), 1.0f / static_cast<float>(steps));
    for (std::int32_t i = from + 1; i < to; ++i) points[i] = add(points[from], scale(delta, static_cast<float>(i - from)));
}

// Lays the spans end to end, sharing the target points: 3 targets and 4 subdivisions fill points 0
// to 8, with targets at 0, 4 and 8. When blending, the result goes to next_, so that current_ can
// move towards it instead of jumping.
void ThunderPath::build(const ThunderSettings& settings, const ThunderTiming& timing, EffectRandom& random) {
    if (empty() || timing.targetCount < 2 || !timing.targets) return;
    const std::int32_t steps = settings.subdivisions;
    const std::int32_t spans = std::min(targets_, timing.targetCount) - 1;
    // The path was sized for its subdivisions; other settings would write outside it.
    if (steps <= 0 || static_cast<std::int64_t>(steps) * spans > segments_) return;
    const bool blend = settings.blends();
    Vector* out = blend ? next_ : current_;
    if (blend) nextValid_ = false;
    // Holds the resolved start of the span at hand. It becomes the previous span's end after
    // mirroring, so a mirrored target also shifts the point that a following mirrored target is
    // reflected through.
    Vector start = timing.targets[0].world;
    start.w = 1.0f;
    out[0] = start;
    records_[0].kind = kThunderTarget;
    for (std::int32_t j = 0; j < spans; ++j) {
        const std::int32_t first = j * steps, last = first + steps;
        Vector end = timing.targets[j + 1].world;
        // A mirrored target lies as far behind the span start as it is given ahead of it.
        if (timing.targets[j + 1].fixed) end = sub(scale(start, 2.0f), end);
        end.w = 1.0f;
        const Vector step = scale(sub(end, start), 1.0f / static_cast<float>(steps));
        const float stepLength = length3(step);
        // The jag size follows the step length, so longer spans jag more. A divisor of zero or
        // less gives straight spans.
        const float amplitude = timing.jagDivisor > 0.0f ? stepLength / timing.jagDivisor : 0.0f;
        markJagPoints(settings, first, stepLength);
        out[last] = end;
        records_[last].kind = kThunderTarget;
        std::int32_t anchor = first;
        for (std::int32_t k = 1; k < steps; ++k) {
            const std::int32_t i = first + k;
            if (records_[i].kind != kThunderJag) continue;
            const float lengthFactor = 0.5f + 0.5f * randomSigned(random);
            // Separate declarators are evaluated left to right, which fixes the draw order as
            // length, z, y, x. Drawing inside the Vector call's arguments would leave the order to
            // the compiler and could change the path obtained from a given random sequence.
            const float z = randomSigned(random), y = randomSigned(random), x = randomSigned(random);
            const Vector offset = scale(unit3(Vector(x, y, z, 0.0f)), lengthFactor * amplitude);
            out[i] = add(add(start, scale(step, static_cast<float>(k))), Vector(offset.x, offset.y, offset.z, 0.0f));
            // Straightens the run since the last fixed point; the jag then becomes the start of
            // the next run. The call after the loop closes the gap to the span's end.
            fillLine(out, anchor, i);
            anchor = i;
        }
        fillLine(out, anchor, last);
        start = end;
    }
    resetSpawnMarks(settings);
    if (blend) {
        nextValid_ = true;
        // The first blended build has no earlier path to move from, so it appears at once.
        if (!currentValid_) copyToCurrent();
    } else {
        currentValid_ = true;
    }
}

// Picks the points that may spawn, passing over targets. g is a debt of points to skip: density
// 0.5 gives a = 2, so one point is marked and the next two pay the debt down to 0 before another
// is marked. The reached and spawned marks stay, so a rebuild doesn't make a point spawn twice.
void ThunderPath::resetSpawnMarks(const ThunderSettings& settings) {
    const std::int32_t n = pointCount();
    for (std::int32_t i = 0; i < n; ++i) records_[i].spawnMark = 0;
    if (!settings.pointSpawning()) return;
    const float a = 1.0f / settings.pointDensity;
    float g = 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        if (records_[i].kind == kThunderTarget) continue;
        if (g > 0.0f) {
            g -= 1.0f;
        } else {
            records_[i].spawnMark = 1;
            g += a;
        }
    }
}

void ThunderPath::advance(const ThunderSettings& settings, const ThunderTiming& timing) {
    // Nothing to walk before the first build.
    if (empty() || !currentValid_) return;
    head_ += static_cast<float>(timing.elapsed) / kTicksPerUnit * speed_;
    if (settings.limited()) {
        // Two ways to limit the length: either the head halts at maxLength_, or the tail follows
        // it at that distance.
        if (settings.stopsAtLength())
            head_ = std::min(head_, maxLength_);
        else if (head_ - tail_ > maxLength_)
            tail_ = head_ - maxLength_;
    }
    const bool noTail = !settings.limited() || settings.stopsAtLength() || tail_ <= 0.0f;
    // visible_ counts the points to show, including cut ends; hidden_ counts segments wholly
    // behind the tail; walked_ is the index of the last path point passed.
    visible_ = hidden_ = 0;
    walked_ = 0;
    if (noTail) {
        startPoint_ = current_[0];
        visible_ = 1;
    }
    float budget = head_;
    float behind = noTail ? 0.0f : tail_;
    bool tailActive = !noTail;
    for (std::int32_t i = 0; i < segments_; ++i) {
        const Vector d = sub(current_[i + 1], current_[i]);
        const float l = length3(d);
        const Vector u = unit3(d);
        budget -= l;
        if (tailActive) {
            behind -= l;
            if (behind > 0.0f) {
                ++hidden_;
                walked_ = i + 1;
                continue;
            }
            // behind is now zero or negative, so l + behind is the distance into this segment.
            // With segments of 4 and a tail at 6, it goes 6, 2, -2, and the start lies 2 into the
            // second segment. The head is then tested on the same segment, since both ends may
            // fall within it.
            startPoint_ = add(current_[i], scale(u, l + behind));
            startPoint_.w = 1.0f;
            ++visible_;
            tailActive = false;
        }
        ++visible_;
        if (budget <= 0.0f) {
            endPoint_ = add(current_[i], scale(u, l + budget));
            endPoint_.w = 1.0f;
            // Landing exactly on the segment's end counts as reaching that point; otherwise only
            // its start has been passed.
            walked_ = budget == 0.0f ? i + 1 : i;
            break;
        }
        walked_ = i + 1;
        // The head has run past the path, so the end stays on the final point.
        if (i == segments_ - 1) endPoint_ = current_[segments_];
    }
    // A span counts once its end point is passed. With 4 subdivisions, walked_ = 9 gives 9 / 4 - 1
    // = 1, so spans 0 and 1 are marked; walked_ = 3 gives -1 and marks nothing.
    if (settings.spanSpawning() && spanReached_ && settings.subdivisions > 0)
        markSpans(settings, walked_ / settings.subdivisions - 1);
    if (settings.pointSpawning()) markPoints();
}

void ThunderPath::markSpans(const ThunderSettings& settings, std::int32_t lastSpan) {
    const std::int32_t spans = targets_ - 1;
    if (lastSpan < 0) return;
    lastSpan = std::min(lastSpan, spans - 1);
    for (std::int32_t s = 0; s <= lastSpan; ++s) {
        // The first arrival always arms a span. Later calls arm it again unless the once-per-span
        // bit is set, in which case spanReached_ keeps it from returning after its spawn.
        if (!spanReached_[s]) {
            spanReached_[s] = spanPending_[s] = 1;
        } else if (!(settings.spanFlags & 2)) {
            spanPending_[s] = 1;
        }
    }
    if (settings.spanFlags & 4)
        for (std::int32_t s = 0; s < spans - 1; ++s) spanPending_[s] = 0;
}

void ThunderPath::markPoints() {
    for (std::int32_t i = 0; i <= walked_ && i < pointCount(); ++i)
        if (records_[i].spawnMark) records_[i].reached = 1;
}

// Fires at most one round of spawns per call, even if the clock has passed several whole units.
// Without the once-per-span bit the pending flags stay up and the same spans spawn again next
// time.
void ThunderPath::tickSpanSpawns(const ThunderSettings& settings, const ThunderTiming& timing, const Matrix44& unit,
                                 GenerationHost* host, const GenerationTarget& target) {
    if (empty() || !spanPending_) return;
    spanClock_ += static_cast<float>(timing.elapsed) / kTicksPerUnit * settings.spanRate;
    if (spanClock_ < 1.0f) return;
    const float whole = std::floor(spanClock_);
    // The delay pushes the clock below zero. At rate 2 and delay 1.5, a clock of 1.25 drops to
    // 0.25 - 3 = -2.75, and the next round comes 3.75 / 2 = 1.875 time units later.
    spanClock_ = spanClock_ - whole - settings.spanDelay * settings.spanRate;
    if (whole < 1.0f) return;
    for (std::int32_t s = 0; s < targets_ - 1; ++s) {
        if (!spanPending_[s]) continue;
        if (host) spawnAtSpan(settings, timing, s, unit, *host, target);
        if (settings.spanFlags & 2) spanPending_[s] = 0;
    }
}

void ThunderPath::tickPointSpawns(const ThunderSettings& settings, const ThunderTiming& timing, const Matrix44& unit,
                                  GenerationHost* host, const GenerationTarget& target) {
    if (empty()) return;
    pointClock_ += static_cast<float>(timing.elapsed) / kTicksPerUnit * settings.pointRate;
    if (pointClock_ < 1.0f) return;
    const float whole = std::floor(pointClock_);
    pointClock_ = pointClock_ - whole - settings.pointDelay * settings.pointRate;
    if (whole < 1.0f) return;
    for (std::int32_t i = 0; i < pointCount(); ++i) {
        ThunderPointRecord& r = records_[i];
        if (!r.spawnMark || !r.reached || r.spawned) continue;
        if (host) spawnAtPoint(settings, i, unit, *host, target);
        // Set even when host is null, so a point passed over without a host won't spawn later.
        r.spawned = 1;
    }
}

// Only records the placement for lastPlacement(); spawnUnit() gets position and direction
// separately. If no angles can be extracted, they are zero.
void ThunderPath::place(const Vector& position, const Vector& direction, const Matrix44& unit, GenerationHost& host) {
    Vector angles(0, 0, 0, 0);
    if (!host.eulerAngles(normalizedRotationMatrix(unit), angles)) angles = Vector(0, 0, 0, 0);
    placement_.position = position;
    placement_.direction = direction;
    placement_.angles = Vector(angles.x * kDegreesPerRadian, angles.y * kDegreesPerRadian, angles.z * kDegreesPerRadian, 0.0f);
    placement_.scale = Vector(unit.row[0].x, unit.row[1].y, unit.row[2].z, 1.0f);
}

void ThunderPath::spawnAtSpan(const ThunderSettings& settings, const ThunderTiming& timing, std::int32_t span,
                              const Matrix44& unit, GenerationHost& host, const GenerationTarget& target) {
    // The target list comes fresh with each call and may be shorter than the count given to
    // attachBuffer, so the span's end is checked against it.
    if (span < 0 || span + 1 >= timing.targetCount || !timing.targets) return;
    Vector position = timing.targets[span + 1].world;
    position.w = 1.0f;
    const Vector direction = unit3(sub(timing.targets[span + 1].world, timing.targets[span].world));
    place(position, direction, unit, host);
    spawnUnit(host, settings.spanUnit, position, direction, settings.spanValueA, settings.spanValueB, target);
}

void ThunderPath::spawnAtPoint(const ThunderSettings& settings, std::int32_t point, const Matrix44& unit,
                               GenerationHost& host, const GenerationTarget& target) {
    if (point < 0 || point >= pointCount()) return;
    // Direction of the segment arriving at the point; the first point has none and gets a zero
    // vector.
    const Vector direction = point > 0 ? unit3(sub(current_[point], current_[point - 1])) : Vector(0, 0, 0, 0);
    place(current_[point], direction, unit, host);
    spawnUnit(host, settings.pointUnit, current_[point], direction, settings.pointValueA, settings.pointValueB, target);
}

bool ThunderPath::spawnUnit(GenerationHost& host, const void* unitTemplate, const Vector& position,
                            const Vector& direction, float valueA, float valueB, const GenerationTarget& target) {
    if (!unitTemplate) return false;
    void* unit = host.createUnit(unitTemplate);
    if (!unit) return false;
    const std::int32_t inputs = host.inputCount(unit, 0);
    if (inputs <= 0) return false;
    GenerationRecord record{};
    record.position = Vector(position.x, position.y, position.z, 1.0f);
    record.direction = Vector(direction.x, direction.y, direction.z, 0.0f);
    record.valueA = valueA;
    record.valueB = valueB;
    // The kind of input 0 decides the transform, and the one resulting record goes to all inputs
    // of the slot.
    transformGenerationRecord(record, host.inputKind(unit, 0, 0), target.generating, target.parent);
    for (std::int32_t i = 0; i < inputs; ++i) host.sendInput(unit, 0, i, &record, sizeof record);
    return true;
}

// Copies positions only. Both arrays share one set of records, so kinds and spawn marks need no
// copy.
void ThunderPath::copyToNext() {
    if (empty()) return;
    std::memcpy(static_cast<void*>(next_), current_, sizeof(Vector) * static_cast<std::size_t>(pointCount()));
    nextValid_ = true;
}

void ThunderPath::copyToCurrent() {
    if (empty()) return;
    std::memcpy(static_cast<void*>(current_), next_, sizeof(Vector) * static_cast<std::size_t>(pointCount()));
    currentValid_ = true;
}

}  // namespace vireo::effect::KaxControl::Controls
