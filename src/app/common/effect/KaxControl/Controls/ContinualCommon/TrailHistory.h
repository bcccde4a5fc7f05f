// The sample history of a continual trail: a ring of recent samples with their midpoint chain,
// the four rules by which samples behind the head follow it, the drawn length and bounds, and
// the index strip the trail's rings are drawn with.
#pragma once
#include "../Common/ControlCommon.h"

#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// Position with its length to its own midpoint in w; the midpoint with its length to the next
// sample's midpoint in w.
struct TrailSample {
    Vector position;
    Vector midpoint;
};
static_assert(sizeof(TrailSample) == 32, "a trail sample is 32 bytes");

struct TrailRing {
    TrailSample* samples = nullptr;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    std::int32_t head = 0;
};

enum TrailRule : std::uint8_t { kTrailRope = 1, kTrailSpring = 2, kTrailElastic = 3, kTrailWave = 4 };

std::int32_t ringIndex(std::int32_t capacity, std::int32_t head, std::int32_t k);
std::int32_t ringStepBack(std::int32_t capacity, std::int32_t head);
std::int32_t ringGrow(std::int32_t capacity, std::int32_t count);
// Node k of the midpoint chain: the head's position for k = 0, else the midpoint of sample k - 1.
const Vector& ringSampleAddress(const TrailRing& ring, std::int32_t k);
// The control point of chain segment k: the average of the head's position and midpoint for
// k = 0, else the position of sample k.
Vector ringSamplePoint(const TrailRing& ring, std::int32_t k);

// Takes a new sample (head back one, count up) when due: the first two calls always, then each
// time the timer runs out, reloading it with max(interval, 1) time units.
bool advanceTrailClock(TrailRing& ring, float interval, std::int32_t* timer, std::int32_t* state,
                       std::int32_t elapsedTicks);

// Random part of a segment length: bit 1 of flags.
struct TrailSegmentLength {
    std::uint8_t flags = 0;
    float minimum = 0;
    float maximum = 0;
    float base = 0;
};
float initSegmentLength(const TrailSegmentLength& settings, EffectRandom& random);
float randomFraction(float value, EffectRandom& random);

// The per-sample extra data of a rule; another rule takes elementSize bytes a sample.
std::uint64_t trailExtraSize(std::uint8_t rule, std::int32_t capacity, std::uint32_t elementSize);
// The wave rule's record for the whole trail (kept after its samples' vectors).
struct TrailWaveRecord {
    float jitter[4];
    float target[4];
    std::int32_t timer;
};
static_assert(sizeof(TrailWaveRecord) == 36, "the wave record is 36 bytes");
// Lays out the extra data of a rule: lengths from the settings, vectors (0, 0, 0, 1), the
// wave record after the wave vectors when keepWaveRecord.
void initTrailExtra(std::uint8_t rule, void* extra, std::int32_t capacity, const TrailSegmentLength& settings,
                    EffectRandom& random, bool keepWaveRecord);

// The rule parameters, read by the control from its effect data.
struct TrailFollowParams {
    Vector factor{0, 0, 0, 0};
    std::int32_t period = 0;
    Vector baseVelocity{0, 0, 0, 0};
    Vector amplitude{0, 0, 0, 0};
    float stiffness = 0;
    float linkWeight = 0;
    float reduction = 0;
};

// One follow step: the head takes source and the samples behind it follow by the rule. The
// wave rule reads record (null: the one kept after the extra data) and trailMatrix (null:
// identity). A link whose direction is zero (coinciding samples) leaves its sample where it
// is. False for an unknown rule.
bool followTrail(std::uint8_t rule, TrailRing& ring, void* extra, const Vector& source,
                 const TrailFollowParams& params, std::int32_t elapsedTicks, const Matrix44* trailMatrix,
                 EffectRandom& random, TrailWaveRecord* record);

void updateHeadMidpoint(TrailRing& ring);
void updateAllMidpoints(TrailRing& ring);

// The chain's whole length: position to midpoint of the head, then midpoint to midpoint.
float trailTotalLength(const TrailRing& ring);
float clampTrailLength(const TrailRing& ring, float requested);
void trailBounds(const TrailRing& ring, float requested, Vector& minimum, Vector& maximum);
// Positions and midpoints of the first count samples as points; the lengths in w are kept.
void transformTrail(TrailRing& ring, const Matrix44& matrix);

// The rotation turning direction from onto to. Opposite directions give a half turn about an
// axis perpendicular to from.
Varn::Kiva::Engine::Math::Quaternion shortestArcRotation(const Vector& from, const Vector& to);

// Two crossed ribbons (mode 2) take six vertices a ring and 16 indices a segment plus the join.
std::int32_t trailRingSize(std::uint8_t mode);
std::int32_t trailIndexCount(std::int32_t segments, std::uint8_t mode);
// Writes trailIndexCount(segments, mode) indices (capacity permitting); answers those written.
std::int32_t writeTrailIndices(std::uint16_t* out, std::int32_t capacity, std::int32_t segments, std::uint8_t mode);

}  // namespace vireo::effect::KaxControl::Controls
