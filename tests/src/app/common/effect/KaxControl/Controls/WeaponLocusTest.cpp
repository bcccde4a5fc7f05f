// The weapon trail's sample ring: limits, distance and time sampling, fading, world shifts and
// the colour gradient along the weapon.
#include <app/common/effect/KaxControl/Controls/WeaponLocus/WeaponLocus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace WL = vireo::effect::KaxControl::Controls::WeaponLocus;

// A pure translation for row vectors, with the offset in the fourth row, used both as the weapon's
// placement and as a world shift.
Matrix44 at(float x, float y, float z) { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }

// Keeps the points and the block that the ring is given, so the storage lives as long as the ring.
// make must succeed before the ring is stepped.
struct Trail {
    std::vector<WL::WeaponPoint> points;
    std::vector<Vector> block;  // 16-aligned storage
    WL::TrailRing ring;
    bool make(WL::TrailSettings s) {
        // A count of zero or less leaves the vector empty, so refused settings can reach init
        // without a negative size being turned into a huge one.
        points.resize(s.points > 0 ? s.points : 0);
        // Point i sits at local (0, i, 0), one unit above the one before, with split 0.5 and flags
        // 0.
        for (std::size_t i = 0; i < points.size(); ++i) points[i] = WL::WeaponPoint{{0, float(i), 0}, 0.5f, {}, {}, {}, 0};
        // The division rounds down, so one extra Vector covers any remainder.
        block.resize(WL::TrailRing::bytesFor(s.points, s.samples) / sizeof(Vector) + 1);
        return ring.init(block.data(), s, points.data());
    }
};

// A lifetime of 1000 is far longer than the few dozen steps taken here, so samples expire only in
// the test that lowers it.
WL::TrailSettings settings(std::uint8_t mode, std::int32_t points, std::int32_t samples) {
    WL::TrailSettings s;
    s.mode = mode;
    s.points = points;
    s.samples = samples;
    s.trailLength = 10.0f;
    s.lifetime = 1000.0f;
    return s;
}

TEST(WeaponTrail, PointAndSampleLimits) {
    struct Case {
        std::int32_t points, samples;
        bool accepted;
    };
    // The largest accepted pair comes first, then one over each limit, then zero for each count.
    for (const Case& c : {Case{8, 128, true}, Case{9, 128, false}, Case{8, 129, false}, Case{0, 10, false},
                          Case{2, 0, false}}) {
        Trail t;
        EXPECT_EQ(t.make(settings(WL::kModeTime, c.points, c.samples)), c.accepted) << c.points << " " << c.samples;
    }
}

TEST(WeaponTrail, DistanceModeAtRestAddsNothing) {
    Trail t;
    ASSERT_TRUE(t.make(settings(WL::kModeDistance, 2, 10)));  // one sample per unit travelled
    // Twenty steps in one place travel no distance, however many frames pass.
    for (int n = 0; n < 20; ++n) t.ring.step(at(5, 0, 0), 5000);
    EXPECT_EQ(t.ring.live(), 1);  // the head alone, following the weapon
    // Four moves of one unit each add a sample: 1 + 4 = 5.
    for (int n = 1; n <= 4; ++n) t.ring.step(at(5.0f + n, 0, 0), 5000);
    EXPECT_EQ(t.ring.live(), 5);
    t.ring.step(at(9.5f, 0, 0), 5000);  // half a step: no new sample
    EXPECT_EQ(t.ring.live(), 5);
    // Forty more positions would give far more samples than fit, so the count stops at capacity,
    // 10 + 1.
    for (int n = 0; n < 40; ++n) t.ring.step(at(10.0f + n, 0, 0), 5000);
    EXPECT_EQ(t.ring.live(), 11);  // the ring is full: samples + 1
}

TEST(WeaponTrail, TimeModeSamplesEveryFrameUntilExpired) {
    WL::TrailSettings s = settings(WL::kModeTime, 2, 4);
    s.lifetime = 6.0f;
    Trail t;
    ASSERT_TRUE(t.make(s));
    // Four samples plus the head make five slots, and one step fills one slot even though lifetime
    // is short.
    for (int n = 0; n < 5; ++n) t.ring.step(at(float(n), 0, 0), 5000);
    EXPECT_EQ(t.ring.live(), 5);
    t.ring.step(at(5, 0, 0), 5000);
    EXPECT_EQ(t.ring.live(), 5);  // full: the oldest is overwritten
    // Three steps take the count from 5 to 2, one sample less each time.
    for (int n = 6; n < 9; ++n) t.ring.step(at(float(n), 0, 0), 5000);  // past 6 frames of life: expired
    EXPECT_EQ(t.ring.live(), 2);  // the trail retracts one sample a frame
}

TEST(WeaponTrail, FadingRetiresOldSamples) {
    WL::TrailSettings s = settings(WL::kModeTime, 2, 16);
    // Retiring takes 1 / 0.5 = 2 frames. With 17 slots, ten steps cannot fill the ring, so a low
    // count comes from fading and not from overwriting.
    s.fadeRate = 0.5f;  // two frames to retire
    Trail t;
    ASSERT_TRUE(t.make(s));
    for (int n = 0; n < 10; ++n) t.ring.step(at(float(n), 0, 0), 5000);
    EXPECT_LE(t.ring.live(), 3);
    EXPECT_GE(t.ring.live(), 2);
}

TEST(WeaponTrail, WorldShiftMovesEverySample) {
    Trail t;
    ASSERT_TRUE(t.make(settings(WL::kModeTime, 3, 8)));
    for (int n = 0; n < 4; ++n) t.ring.step(at(float(n), 0, 0), 5000);
    // Collected over live slots in slot order. The loop after the shift walks the same way, so i
    // pairs each position with its old value.
    std::vector<Vector> before;
    for (int slot = 0; slot < t.ring.slots(); ++slot)
        if (t.ring.sample(slot).live)
            for (int p = 0; p < 3; ++p) before.push_back(t.ring.position(slot, p));
    t.ring.shift(at(100, -50, 7));
    std::size_t i = 0;
    for (int slot = 0; slot < t.ring.slots(); ++slot)
        if (t.ring.sample(slot).live)
            for (int p = 0; p < 3; ++p, ++i) {
                EXPECT_FLOAT_EQ(t.ring.position(slot, p).x, before[i].x + 100);
                EXPECT_FLOAT_EQ(t.ring.position(slot, p).y, before[i].y - 50);
                EXPECT_FLOAT_EQ(t.ring.position(slot, p).z, before[i].z + 7);
            }
    // Four live samples of three points each. The total also proves that the comparisons ran at
    // all.
    EXPECT_EQ(i, 12u);
    ControlBounds box;
    ASSERT_TRUE(t.ring.bounds(box));
    EXPECT_FLOAT_EQ(box.minimum.x, 101.0f);  // the first sample followed the weapon to x 1
    // The highest of the three points is at local y 2, and 2 - 50 = -48.
    EXPECT_FLOAT_EQ(box.maximum.y, -48.0f);
    // Point 1 of three is halfway along: 1 / (3 - 1).
    EXPECT_FLOAT_EQ(t.ring.alongWeapon(1), 0.5f);
}

TEST(WeaponTrail, TrailPositionsRunFromTheHeadToTheFarEnd) {
    Trail t;
    ASSERT_TRUE(t.make(settings(WL::kModeDistance, 2, 10)));
    for (int n = 0; n <= 4; ++n) t.ring.step(at(float(n), 0, 0), 5000);  // samples at 0..4, head at 4
    ASSERT_EQ(t.ring.live(), 5);
    // Indexed by slot, not by age, so it needs room for every slot; -1 marks those without a live
    // sample.
    std::vector<float> along(t.ring.slots(), -1.0f);
    EXPECT_EQ(t.ring.measure(along.data()), 5);
    EXPECT_FLOAT_EQ(along[t.ring.head()], 0.0f);
    // Both start outside the range 0 to 1, so the first live sample replaces them.
    float lowest = 2.0f, highest = -1.0f;
    for (int slot = 0; slot < t.ring.slots(); ++slot)
        if (t.ring.sample(slot).live) {
            // Each sample's position along the trail is its distance from the head over the total.
            const float x = t.ring.position(slot, 1).x;
            // The sample at x 3 gives (4 - 3) / 4 = 0.25; the one at x 0 is the far end at 1.
            // Point 1 has local x 0, so its x is the weapon's own.
            EXPECT_NEAR(along[slot], (4.0f - x) / 4.0f, 1e-5f) << slot;
            lowest = std::min(lowest, along[slot]);
            highest = std::max(highest, along[slot]);
        }
    EXPECT_FLOAT_EQ(lowest, 0.0f);
    EXPECT_FLOAT_EQ(highest, 1.0f);
}

TEST(WeaponTrail, ThreeColourSplitGivesTheMiddleAtTheMiddle) {
    // Red at the start, blue at the end and green in the middle at split 0.5; the final 1 switches
    // the middle colour on.
    WL::WeaponPoint p{{0, 0, 0}, 0.5f, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, 1};
    const Vector middle = WL::gradient(p, 0.5f);
    EXPECT_FLOAT_EQ(middle.y, 1.0f);
    EXPECT_FLOAT_EQ(middle.x, 0.0f);
    // 0.25 is half of the way to the split, so half of the red remains.
    EXPECT_FLOAT_EQ(WL::gradient(p, 0.25f).x, 0.5f);
    EXPECT_FLOAT_EQ(WL::gradient(p, 1.0f).z, 1.0f);
    p.flags = 0;  // two colours: start to end
    EXPECT_FLOAT_EQ(WL::gradient(p, 0.5f).x, 0.5f);
    EXPECT_FLOAT_EQ(WL::gradient(p, 0.5f).z, 0.5f);

    // Only the second record is filled in, so reading it correctly requires stepping by the full
    // record size.
    std::uint8_t bytes[2 * WL::kWeaponPointSize] = {};
    const float split = 0.25f;
    // The split follows three position floats, at byte 12. memcpy writes it without assuming the
    // byte array is aligned for a float.
    std::memcpy(bytes + WL::kWeaponPointSize + 12, &split, 4);
    // Position, split and three colours take 12 + 4 + 3 * 16 = 64 bytes, which puts the flags
    // here.
    bytes[WL::kWeaponPointSize + 64] = 1;
    WL::WeaponPoint read[2];
    ASSERT_TRUE(WL::readWeaponPoints(bytes, sizeof bytes, 2, read));
    EXPECT_FLOAT_EQ(read[1].split, 0.25f);
    EXPECT_EQ(read[1].flags, 1);
    // One byte short of two whole records refuses the read.
    EXPECT_FALSE(WL::readWeaponPoints(bytes, sizeof bytes - 1, 2, read));
}

}  // namespace
