// The trail sample ring, its follow rules, midpoint chain and index strip.
#include <app/common/effect/KaxControl/Controls/ContinualCommon/TrailHistory.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
using Varn::Kiva::Engine::Math::Quaternion;

struct Trail {
    // The ring borrows the vector's storage, so the vector keeps its size for the object's whole
    // life. The ring starts empty with its head at slot 0.
    explicit Trail(std::int32_t n) : samples(n) { ring.samples = samples.data(), ring.capacity = n; }
    // Samples newest first, as the clock and follow steps would leave them.
    void push(const Vector& p) {
        // The head moves first and the position is written into the new slot. Once the ring is
        // full, that slot holds the oldest sample, which is overwritten while the count stays at
        // the capacity.
        ring.head = ringStepBack(ring.capacity, ring.head);
        ring.count = ringGrow(ring.capacity, ring.count);
        samples[ring.head].position = Vector(p.x, p.y, p.z, 0);
    }
    // k counts back in time from the newest sample, and ringIndex wraps it past the end of the
    // storage.
    Vector at(std::int32_t k) const { return samples[ringIndex(ring.capacity, ring.head, k)].position; }
    std::vector<TrailSample> samples;
    TrailRing ring;
};

bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(TrailRingTest, IndexingAtCapacityEight) {
    // Stepping back from slot 0 wraps to the last slot, and the count stops at the capacity.
    EXPECT_EQ(ringStepBack(8, 0), 7);
    EXPECT_EQ(ringStepBack(8, 5), 4);
    EXPECT_EQ(ringGrow(8, 7), 8);
    EXPECT_EQ(ringGrow(8, 8), 8);
    EXPECT_EQ(ringIndex(8, 7, 1), 0);
    // 6 + 5 = 11 passes the end and wraps to 11 - 8 = 3.
    EXPECT_EQ(ringIndex(8, 6, 5), 3);
}

TEST(TrailRingTest, ClockSamplesTwiceThenOnInterval) {
    Trail t(8);
    std::int32_t timer = 0, state = 0;
    // The first two samples are taken whatever the interval, so a new trail gets a link at once.
    // The head goes from 0 to 7 and then to 6.
    EXPECT_TRUE(advanceTrailClock(t.ring, 2.0f, &timer, &state, 100));
    EXPECT_TRUE(advanceTrailClock(t.ring, 2.0f, &timer, &state, 100));
    EXPECT_EQ(t.ring.count, 2);
    EXPECT_EQ(t.ring.head, 6);
    // Timer 0 runs out at once and reloads with 2 units.
    EXPECT_TRUE(advanceTrailClock(t.ring, 2.0f, &timer, &state, 1));
    // One unit is 5000 ticks, so an interval of 2 reloads 10000.
    EXPECT_EQ(timer, 10000);
    // 9999 ticks leave 1 on the timer, which isn't enough; the next single tick uses it up.
    EXPECT_FALSE(advanceTrailClock(t.ring, 2.0f, &timer, &state, 9999));
    EXPECT_TRUE(advanceTrailClock(t.ring, 2.0f, &timer, &state, 1));
    // An interval below 1 still waits a whole unit.
    EXPECT_TRUE(advanceTrailClock(t.ring, 0.25f, &timer, &state, 10000));
    EXPECT_EQ(timer, 5000);
    // Two samples at the start and three when the timer ran out; the refused call added none.
    EXPECT_EQ(t.ring.count, 5);
}

TEST(TrailRingTest, MidpointChainAndLengths) {
    Trail t(8);
    t.push({0, 0, 0, 0});
    updateHeadMidpoint(t.ring);  // one sample: no midpoint
    EXPECT_EQ(t.samples[t.ring.head].position.w, 0.0f);
    // The clamp takes 0.00001 off the chain's length, so a chain without links comes out negative
    // whatever length is asked for.
    EXPECT_LT(clampTrailLength(t.ring, 5.0f), 0.0f);
    // Head at x = 0, then 2, 4, 6 behind it.
    Trail u(8);
    // Pushed from the tail forward, so that x = 0 is the newest sample. The midpoints are then at
    // 1, 3 and 5.
    for (float x : {6.0f, 4.0f, 2.0f, 0.0f}) u.push({x, 0, 0, 0});
    updateAllMidpoints(u.ring);
    // Entry 0 is the head itself and later entries are midpoints. The w of each holds the distance
    // to the next entry.
    EXPECT_FLOAT_EQ(ringSampleAddress(u.ring, 0).w, 1.0f);  // head to its midpoint (1, 0, 0)
    EXPECT_FLOAT_EQ(ringSampleAddress(u.ring, 1).x, 1.0f);
    EXPECT_FLOAT_EQ(ringSampleAddress(u.ring, 1).w, 2.0f);  // midpoint 1 to midpoint 3
    EXPECT_FLOAT_EQ(ringSampleAddress(u.ring, 3).x, 5.0f);
    // Each of these points is halfway between neighbouring entries: 0.5 between 0 and 1, and 4
    // between 3 and 5.
    EXPECT_FLOAT_EQ(ringSamplePoint(u.ring, 0).x, 0.5f);
    EXPECT_FLOAT_EQ(ringSamplePoint(u.ring, 2).x, 4.0f);
    // The links add up to 1 + 2 + 2 = 5.
    EXPECT_FLOAT_EQ(trailTotalLength(u.ring), 5.0f);
    // A length beyond the chain is cut to just short of its end, while a shorter one is returned
    // unchanged.
    EXPECT_FLOAT_EQ(clampTrailLength(u.ring, 100.0f), 5.0f - 0.00001f);
    EXPECT_FLOAT_EQ(clampTrailLength(u.ring, 2.0f), 2.0f);

    Vector lo, hi;
    trailBounds(u.ring, 2.0f, lo, hi);  // stops once the lengths reach 2: samples at 0 and 2
    EXPECT_EQ(lo.x, 0.0f);
    EXPECT_EQ(hi.x, 2.0f);
    trailBounds(u.ring, 100.0f, lo, hi);
    EXPECT_EQ(hi.x, 4.0f);  // the last position, at 6, lies past the chain's end
    // An empty ring gives a box of zeros instead of leaving the outputs unset.
    Trail empty(4);
    trailBounds(empty.ring, 1.0f, lo, hi);
    EXPECT_EQ(lo.x, 0.0f);
    EXPECT_EQ(hi.w, 0.0f);

    const Matrix44 shift{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 10, 0, 1}}};
    // w holds a length and not a coordinate, so the move must apply to x, y and z alone.
    transformTrail(u.ring, shift);
    EXPECT_EQ(u.at(2).y, 10.0f);
    EXPECT_FLOAT_EQ(ringSampleAddress(u.ring, 1).w, 2.0f);  // lengths survive
}

TEST(TrailRingTest, ExtraSizesAndSegmentLengths) {
    // The sizes are 4, 20 and 36 bytes per sample for rope, spring and elastic. Wave takes 16 per
    // sample plus one closing record of 36, so 160 + 36 = 196. Any other rule uses the per-sample
    // size passed in: 10 * 12 = 120.
    EXPECT_EQ(trailExtraSize(kTrailRope, 10, 0), 40u);
    EXPECT_EQ(trailExtraSize(kTrailSpring, 10, 0), 200u);
    EXPECT_EQ(trailExtraSize(kTrailElastic, 10, 0), 360u);
    EXPECT_EQ(trailExtraSize(kTrailWave, 10, 0), 196u);
    EXPECT_EQ(trailExtraSize(9, 10, 12), 120u);
    EffectRandom random(7);
    TrailSegmentLength fixed{0, 1.0f, 3.0f, 0.5f};
    EXPECT_EQ(initSegmentLength(fixed, random), 0.5f);
    TrailSegmentLength ranged{2, 1.0f, 3.0f, 0.5f};
    // This kind adds the base of 0.5 to a random value from 1 up to 3, giving 1.5 up to but not
    // including 3.5.
    for (int i = 0; i < 50; ++i) {
        const float l = initSegmentLength(ranged, random);
        EXPECT_GE(l, 1.5f);
        EXPECT_LT(l, 3.5f);
    }
    // A spring entry is five floats, the length and then the velocity. Indices 5 and 9 are the
    // length and the velocity's w of the second sample.
    std::vector<float> spring(5 * 3);
    initTrailExtra(kTrailSpring, spring.data(), 3, fixed, random, false);
    EXPECT_EQ(spring[5], 0.5f);
    EXPECT_EQ(spring[9], 1.0f);  // velocity w
    // Two velocities of four floats come first, then the nine-float record. The fill of -1 shows
    // which values the setup really writes.
    std::vector<float> wave(4 * 2 + 9, -1.0f);
    initTrailExtra(kTrailWave, wave.data(), 2, fixed, random, true);
    EXPECT_EQ(wave[7], 1.0f);
    EXPECT_EQ(wave[8 + 3], 1.0f);
    EXPECT_EQ(wave[16], 0.0f);  // the timer
}

TEST(TrailFollowTest, RopeKeepsEveryLinkAtItsLength) {
    Trail t(6);
    for (float x : {5.0f, 3.0f, 2.0f, 1.5f, 0.0f}) t.push({x, 0, 0, 0});
    // The samples start with uneven gaps, so every link has to move to reach its length of 2.
    std::vector<float> lengths(6, 2.0f);
    EffectRandom random(1);
    TrailFollowParams params;
    ASSERT_TRUE(followTrail(kTrailRope, t.ring, lengths.data(), Vector(0, 3, 0, 1), params, 5000, nullptr, random,
                            nullptr));
    EXPECT_EQ(t.at(0).y, 3.0f);
    // The head is placed on the source first and each sample is then drawn to its already moved
    // neighbour, so all the links hold at once.
    for (std::int32_t k = 0; k + 1 < t.ring.count; ++k) EXPECT_NEAR(t.at(k).distance3(t.at(k + 1)), 2.0f, 1e-5f);
    // An unknown rule is refused.
    EXPECT_FALSE(followTrail(7, t.ring, lengths.data(), Vector(0, 0, 0, 1), params, 5000, nullptr, random, nullptr));
}

// An emitter standing still leaves all samples on one point: no link has a direction.
TEST(TrailFollowTest, CoincidingSamplesStayFinite) {
    EffectRandom random(3);
    TrailFollowParams params;
    // The links want a length of 1 while all the samples and the source share one point. The rules
    // must leave them there, because normalising the zero offset would give NaN.
    params.stiffness = 1.0f, params.linkWeight = 0.5f, params.reduction = 1.0f;
    TrailSegmentLength length{0, 0, 0, 1.0f};
    for (std::uint8_t rule : {kTrailRope, kTrailSpring, kTrailElastic}) {
        Trail t(4);
        for (int i = 0; i < 4; ++i) t.push({1, 1, 1, 0});
        std::vector<std::uint8_t> extra(trailExtraSize(rule, 4, 0));
        initTrailExtra(rule, extra.data(), 4, length, random, false);
        for (int step = 0; step < 3; ++step) {
            ASSERT_TRUE(followTrail(rule, t.ring, extra.data(), Vector(1, 1, 1, 1), params, 5000, nullptr, random,
                                    nullptr));
        }
        for (std::int32_t k = 0; k < 4; ++k) {
            EXPECT_TRUE(finite(t.at(k))) << int(rule);
            EXPECT_EQ(t.at(k).x, 1.0f) << int(rule);
        }
    }
}

TEST(TrailFollowTest, SpringAndElasticPullTowardLength) {
    EffectRandom random(5);
    TrailFollowParams params;
    // Full stiffness with no link weight and no reduction lets one step correct a link completely.
    params.stiffness = 1.0f, params.linkWeight = 0.0f, params.reduction = 0.0f;
    TrailSegmentLength length{0, 0, 0, 1.0f};
    for (std::uint8_t rule : {kTrailSpring, kTrailElastic}) {
        Trail t(4);
        for (float x : {3.0f, 2.0f, 1.0f, 0.0f}) t.push({x, 0, 0, 0});
        std::vector<std::uint8_t> extra(trailExtraSize(rule, 4, 0));
        initTrailExtra(rule, extra.data(), 4, length, random, false);
        // The head moves from (0, 0) to (0, 1), which stretches the first link from 1 to about
        // 1.41. After the step the links are back at 1.
        ASSERT_TRUE(followTrail(rule, t.ring, extra.data(), Vector(0, 1, 0, 1), params, 5000, nullptr, random,
                                nullptr));
        EXPECT_EQ(t.at(0).y, 1.0f);
        for (std::int32_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(t.at(k).distance3(t.at(k + 1)), 1.0f, 1e-5f) << int(rule);
        }
    }
    // The spring records the head's movement as its velocity.
    Trail t(4);
    for (float x : {1.0f, 0.0f}) t.push({x, 0, 0, 0});
    std::vector<float> extra(5 * 4);
    initTrailExtra(kTrailSpring, extra.data(), 4, length, random, false);
    followTrail(kTrailSpring, t.ring, extra.data(), Vector(0, 2, 0, 1), params, 5000, nullptr, random, nullptr);
    // Extra entries are indexed by ring slot and not by age. Float 2 of the entry is the
    // velocity's y, and the head moved from 0 to 2.
    EXPECT_EQ(extra[t.ring.head * 5 + 2], 2.0f);
}

TEST(TrailFollowTest, WaveMovesSamplesByVelocity) {
    EffectRandom random(9);
    TrailFollowParams params;
    params.baseVelocity = Vector(0, 1, 0, 0);
    params.period = 10000;
    params.factor = Vector(0.5f, 0.5f, 0.5f, 0);
    // No amplitude leaves the base velocity as the only motion, so the result is exact despite the
    // random source.
    params.amplitude = Vector(0, 0, 0, 0);
    Trail t(3);
    for (float x : {2.0f, 1.0f, 0.0f}) t.push({x, 0, 0, 0});
    std::vector<std::uint8_t> extra(trailExtraSize(kTrailWave, 3, 0));
    initTrailExtra(kTrailWave, extra.data(), 3, TrailSegmentLength{}, random, true);
    followTrail(kTrailWave, t.ring, extra.data(), Vector(0, 0, 0, 1), params, 5000, nullptr, random, nullptr);
    // The head took velocity (0, 1, 0): the next step carries it up a unit before the source holds it.
    const float* v = reinterpret_cast<const float*>(extra.data()) + t.ring.head * 4;
    EXPECT_EQ(v[1], 1.0f);
    TrailWaveRecord record;
    // The record follows the three 16-byte velocities and is copied out because the buffer is
    // plain bytes.
    std::memcpy(&record, extra.data() + 3 * 16, sizeof record);
    // The overrun is kept when the period is added: -5000 + 10000 = 5000.
    EXPECT_EQ(record.timer, 5000);  // 0 - 5000 < 1: reloaded by the period
}

TEST(TrailArcTest, TurnsOneDirectionOntoAnother) {
    struct Case {
        Vector a, b;
    } cases[] = {{{1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 0, 2, 0}, {1, 1, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}},
                 {{1, 0, 0, 0}, {-1, 0, 0, 0}}, {{0, 1, 0, 0}, {0, -3, 0, 0}}};
    for (const Case& c : cases) {
        const Quaternion q = shortestArcRotation(c.a, c.b);
        Vector a, b;
        c.a.normalize3(a);
        c.b.normalize3(b);
        // Rotating the first unit direction must give the second, which checks the turn itself and
        // not one particular quaternion.
        const Vector r = q.rotateVector(a);
        EXPECT_TRUE(finite(r));
        EXPECT_NEAR(r.x, b.x, 1e-4f);
        EXPECT_NEAR(r.y, b.y, 1e-4f);
        EXPECT_NEAR(r.z, b.z, 1e-4f);
    }
}

TEST(TrailIndicesTest, Patterns) {
    EXPECT_EQ(trailRingSize(0), 3);
    EXPECT_EQ(trailRingSize(2), 6);
    // Each step between rings takes 8 indices per ribbon. Mode 2 has two ribbons and 2 indices to
    // join them, so 3 steps give 2 * 24 + 2 = 50.
    EXPECT_EQ(trailIndexCount(3, 0), 24);
    EXPECT_EQ(trailIndexCount(3, 2), 50);
    std::uint16_t out[64];
    ASSERT_EQ(writeTrailIndices(out, 64, 2, 1), 16);
    // Two steps over three rings of three vertices. The first step zigzags from one edge to the
    // other and the second comes back, so the strip never jumps across. The doubled 5 and 6 form
    // triangles without area where the direction changes.
    const std::vector<std::uint16_t> ribbon{3, 0, 4, 1, 4, 2, 5, 5, 8, 5, 7, 4, 7, 3, 6, 6};
    EXPECT_EQ(std::vector<std::uint16_t>(out, out + 16), ribbon);
    ASSERT_EQ(writeTrailIndices(out, 64, 2, 2), 34);
    // Rings now have six vertices, so the first ribbon uses 0 to 2, 6 to 8 and 12 to 14. The
    // second has the same pattern shifted by 3, and the pair 3, 3 between them joins both into one
    // strip without a visible triangle.
    const std::vector<std::uint16_t> crossed{6,  0, 7,  1,  7,  2, 8,  8,  14, 8,  13, 7,  13, 6, 12, 12, 3,
                                             3,  9, 3,  10, 4,  10, 5, 11, 11, 17, 11, 16, 10, 16, 9, 15, 15};
    EXPECT_EQ(std::vector<std::uint16_t>(out, out + 34), crossed);
    // A short buffer takes what fits.
    EXPECT_EQ(writeTrailIndices(out, 5, 2, 0), 5);
}

}  // namespace
