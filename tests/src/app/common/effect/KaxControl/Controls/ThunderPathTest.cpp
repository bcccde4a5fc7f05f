// The thunder bolt's path: jag and interpolated points between the targets, rebuilds and
// blending, the head and tail along the path, and the children spawned at spans and points.
#include <app/common/effect/KaxControl/Controls/Common/ThunderPath.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
using Thunder::ThunderTarget;

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The targets lie on the x axis, so a y or z in a built path can come only from the jag.
std::vector<ThunderTarget> targetsAt(const std::vector<float>& xs) {
    std::vector<ThunderTarget> out(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) out[i].world = Vector(xs[i], 0, 0, 1);
    return out;
}

// A path over its own block.
struct Bolt {
    // The order counts: the block is sized from the settings and targets, attached to the path,
    // and the timing is filled before reset reads it. The timing points into this object's own
    // targets and the destructor frees the block, so a Bolt must not be copied.
    Bolt(const ThunderSettings& s, std::vector<ThunderTarget> t, float jagDivisor = 1.0f)
        : settings(s), targets(std::move(t)) {
        const std::int32_t m = static_cast<std::int32_t>(targets.size());
        // Each span between two targets is cut into the given number of segments. Five
        // subdivisions over two targets make 5 segments and a path of 6 points; fewer than two
        // targets have no span.
        const std::int32_t n = m >= 2 ? s.subdivisions * (m - 1) : 0;
        const std::size_t size = thunderBufferSize(n, m, s.spanSpawning());
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up, 33 bytes to 48 for example. A size of 0 leaves the block null, and the path is
        // attached to that.
        block = size ? std::aligned_alloc(16, (size + 15) / 16 * 16) : nullptr;
        path.attachBuffer(block, n, m, s.spanSpawning());
        timing.elapsed = 5000;
        timing.jagDivisor = jagDivisor;
        timing.targetCount = m;
        timing.targets = targets.data();
        path.reset(settings, timing, random);
    }
    ~Bolt() { std::free(block); }
    std::vector<Vector> points() const { return std::vector<Vector>(path.current(), path.current() + path.pointCount()); }
    std::vector<std::int32_t> kinds() const {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < path.pointCount(); ++i) out.push_back(path.records()[i].kind);
        return out;
    }
    ThunderSettings settings;
    std::vector<ThunderTarget> targets;
    void* block = nullptr;
    ThunderPath path;
    ThunderTiming timing;
    // The fixed seed makes every bolt draw the same offsets on each run.
    EffectRandom random{77};
};

// With both matrices set to identity, spawned records keep the bolt's own coordinates.
GenerationTarget identityTarget() {
    GenerationTarget t;
    t.generating = t.parent = kIdentity;
    return t;
}

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Records every unit created and the records sent to it.
class SpawnHost final : public GenerationHost {
public:
    std::int32_t inputs = 2;
    std::int32_t created = 0;
    std::vector<GenerationRecord> sent;
    std::vector<std::int32_t> sentInputs;
    EffectRandom generator{5};
    // The template's address doubles as the unit, so a template that is not null always yields a
    // unit and nothing has to be freed.
    void* createUnit(const void* unitTemplate) override {
        ++created;
        return const_cast<void*>(unitTemplate);
    }
    // Only slot 0 has inputs; a record sent through another slot would never be asked for.
    std::int32_t inputCount(void*, std::int32_t slot) override { return slot == 0 ? inputs : 0; }
    std::int32_t inputKind(void*, std::int32_t, std::int32_t) override { return 0; }
    // The record is copied at once, as the value is only borrowed for the call. Checking the size
    // first confirms that the cast reads the right type.
    void sendInput(void*, std::int32_t, std::int32_t input, const void* value, std::uint32_t size) override {
        EXPECT_EQ(size, sizeof(GenerationRecord));
        sent.push_back(*static_cast<const GenerationRecord*>(value));
        sentInputs.push_back(input);
    }
    // The angle is given in radians. SpanSpawning reads it back from the placement as degrees, 0.5
    // x 180 / pi = 28.648.
    bool eulerAngles(const Matrix44&, Vector& angles) override {
        angles = Vector(0.5f, 0, 0, 0);
        return true;
    }
    float cameraVerticalScale() override { return 0.0f; }
    bool nextVertex(Vector&, Vector&) override { return false; }
    EffectRandom& random() override { return generator; }
    const void* work() const override { return nullptr; }
};

ThunderSettings straight(std::int32_t subdivisions, float speed) {
    ThunderSettings s;
    s.subdivisions = subdivisions;
    s.speed = speed;
    s.jagDistance = 100.0f;  // no jag points: the path is the straight line
    return s;
}

TEST(ThunderPathTest, FewerThanTwoTargetsBuildNothing) {
    for (std::vector<float> xs : {std::vector<float>{}, std::vector<float>{3}}) {
        Bolt bolt(straight(4, 1), targetsAt(xs));
        EXPECT_TRUE(bolt.path.empty());
        EXPECT_EQ(bolt.path.pointCount(), 0);
        bolt.path.step(bolt.settings, kIdentity, bolt.timing, bolt.random, nullptr, GenerationTarget{});
        EXPECT_FALSE(bolt.path.currentValid());
        EXPECT_EQ(bolt.path.visiblePoints(), 0);
    }
    EXPECT_EQ(thunderBufferSize(0, 1, true), 0u);
    // Targets gone after the path was sized: it is not built, and nothing is walked.
    Bolt bolt(straight(2, 1), targetsAt({0, 4, 8}));
    // The path keeps the size it was given for three targets; only the timing now says there are
    // none. Reset and step have to go by that count, although the target pointer is still set.
    bolt.timing.targetCount = 0;
    bolt.path.reset(bolt.settings, bolt.timing, bolt.random);
    bolt.path.step(bolt.settings, kIdentity, bolt.timing, bolt.random, nullptr, GenerationTarget{});
    EXPECT_FALSE(bolt.path.currentValid());
    EXPECT_EQ(bolt.path.visiblePoints(), 0);
    EXPECT_EQ(bolt.path.records()[0].kind, kThunderUnbuilt);
    // Subdivisions that no longer fit the path it was sized for write nothing outside it.
    Bolt resized(straight(2, 1), targetsAt({0, 4, 8}));
    // Three targets at 2 subdivisions give 4 segments and 5 points. Five subdivisions would need
    // 11 points, so build refuses, and the point count stays at 5.
    resized.settings.subdivisions = 5;
    resized.path.build(resized.settings, resized.timing, resized.random);
    EXPECT_FALSE(resized.path.currentValid());
    EXPECT_EQ(resized.path.pointCount(), 5);
}

// The span of 10 in 5 segments has a step of 2, and kinds 0, 1 and 2 are target, jag and
// interpolated. With a jag distance of 3 the thresholds are 3, 6 and 9: the point at 2 is short of
// 3, the one at 4 passes it, the one at 6 reaches 6, and the one at 8 is short of 9.
TEST(ThunderPathTest, JagAndInterpolatedPoints) {
    struct Case {
        float jagDistance;
        float jagDivisor;
        std::vector<std::int32_t> kinds;
    } cases[] = {
        {100.0f, 1.0f, {0, 2, 2, 2, 2, 0}},  // never far enough: a straight line
        {3.0f, 1.0f, {0, 2, 1, 1, 2, 0}},    // a jag once 3 more of the span is covered
        {1.0f, 0.0f, {0, 1, 1, 1, 1, 0}},    // a step past the jag distance: every point jags
        {1.0f, 4.0f, {0, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        ThunderSettings s = straight(5, 1);
        s.jagDistance = c.jagDistance;
        Bolt bolt(s, targetsAt({0, 10}), c.jagDivisor);
        bolt.path.build(bolt.settings, bolt.timing, bolt.random);
        EXPECT_EQ(bolt.kinds(), c.kinds) << c.jagDistance;
        const std::vector<Vector> p = bolt.points();
        ASSERT_EQ(p.size(), 6u);
        EXPECT_EQ(p.front().x, 0.0f);
        EXPECT_EQ(p.back().x, 10.0f);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Measures how far a point has moved from its place on the straight line, which is 2 x
            // i.
            const Vector offset(p[i].x - 2.0f * static_cast<float>(i), p[i].y, p[i].z, 0);
            // Amplitude: the step (2) over the divisor; a divisor of 0 gives none.
            const float amplitude = c.jagDivisor > 0.0f ? 2.0f / c.jagDivisor : 0.0f;
            if (c.kinds[i] == kThunderJag) {
                EXPECT_LE(length3(offset), amplitude + 1e-5f) << i;
            }
            // With a divisor of 0 the points are still marked as jags, yet they must stay on the
            // line, since the amplitude is 0.
            if (c.jagDistance == 100.0f || c.jagDivisor == 0.0f) {
                EXPECT_NEAR(length3(offset), 0.0f, 1e-5f) << i;
            }
        }
        if (c.jagDistance == 3.0f) {
            // Interpolated points lie halfway between their neighbours.
            EXPECT_NEAR(p[1].y, (p[0].y + p[2].y) / 2, 1e-6f);
            EXPECT_NEAR(p[4].x, (p[3].x + p[5].x) / 2, 1e-6f);
            EXPECT_NEAR(p[4].z, (p[3].z + p[5].z) / 2, 1e-6f);
        }
        // The bound above would also hold for points that never moved. This shows that a jag with
        // an amplitude of 2 / 4 = 0.5 really leaves the line.
        if (c.jagDivisor == 4.0f) {
            EXPECT_GT(length3(Vector(p[2].x - 4, p[2].y, p[2].z, 0)), 0.0f);
        }
    }
}

TEST(ThunderPathTest, MirroredTargetAndPathLength) {
    std::vector<ThunderTarget> t = targetsAt({0, 4, 6});
    t[2].fixed = 1;  // through the start of its span: 2 x 4 - 6
    // Mirroring turns the last span round but keeps its length, so the sum is 4 + 2 with the end
    // at 2.
    EXPECT_FLOAT_EQ(thunderPathLength(t.data(), 3), 6.0f);
    Bolt bolt(straight(2, 1), t);
    bolt.path.build(bolt.settings, bolt.timing, bolt.random);
    const std::vector<Vector> p = bolt.points();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_FLOAT_EQ(p[2].x, 4.0f);
    EXPECT_FLOAT_EQ(p[3].x, 3.0f);
    EXPECT_FLOAT_EQ(p[4].x, 2.0f);
    EXPECT_EQ(bolt.kinds(), (std::vector<std::int32_t>{0, 2, 0, 2, 0}));
}

// The head moves 4 per step along points 2 apart. With bit 0x08 the tail follows 3 behind: after
// two steps the head is at 8 and the tail at 5, so the visible points are 5, 6 and 8, and the
// segments 0-2 and 2-4 are hidden. Adding 0x10 holds the head at 3, which leaves 0, 2 and 3
// visible.
TEST(ThunderPathTest, HeadAndTail) {
    struct Case {
        std::uint8_t flags;
        int steps;
        float startX, endX;
        std::int32_t visible, hidden;
    } cases[] = {
        {0x00, 1, 0, 4, 3, 0},   // unlimited: from the first point to the head
        {0x00, 3, 0, 10, 6, 0},  // past the end: the last point
        {0x08, 1, 1, 4, 3, 0},   // limited to 3: the tail 3 behind the head
        {0x08, 2, 5, 8, 3, 2},   // two segments wholly behind the tail
        {0x18, 2, 0, 3, 3, 0},   // stop at the length: the head waits at 3
    };
    for (const Case& c : cases) {
        ThunderSettings s = straight(5, 4);
        s.flags = c.flags;
        s.maxLengthBase = 3.0f;
        Bolt bolt(s, targetsAt({0, 10}));
        for (int i = 0; i < c.steps; ++i)
            bolt.path.step(bolt.settings, kIdentity, bolt.timing, bolt.random, nullptr, GenerationTarget{});
        EXPECT_FLOAT_EQ(bolt.path.totalLength(), 10.0f);
        EXPECT_FLOAT_EQ(bolt.path.startPoint().x, c.startX) << int(c.flags) << " " << c.steps;
        EXPECT_FLOAT_EQ(bolt.path.endPoint().x, c.endX) << int(c.flags) << " " << c.steps;
        EXPECT_EQ(bolt.path.visiblePoints(), c.visible) << int(c.flags) << " " << c.steps;
        EXPECT_EQ(bolt.path.hiddenPoints(), c.hidden) << int(c.flags) << " " << c.steps;
    }
}

// An elapsed value of 5000 counts as 1 towards the interval of 2, and 7500 as 1.5. At 7500 the
// first update leaves 1.5; the second reaches 3, rebuilds and keeps 1; the third reaches 2.5 and
// keeps 0.5; the fourth reaches 2 and keeps 0. The fifth has only 1.5, so it is the one without a
// rebuild, and the pattern starts again.
TEST(ThunderPathTest, PeriodicRebuildsKeepTheRemainder) {
    struct Case {
        std::int32_t elapsed;
        std::vector<int> rebuilds;
    } cases[] = {
        {5000, {2, 4, 6, 8}},
        {7500, {2, 3, 4, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        ThunderSettings s = straight(4, 1);
        s.jagDistance = 0.5f;  // every interior point jags: each build moves them
        s.flags = 0x40;
        s.rebuildInterval = 2;
        Bolt bolt(s, targetsAt({0, 8}));
        bolt.timing.elapsed = c.elapsed;
        bolt.path.update(bolt.settings, kIdentity, bolt.timing, bolt.random);  // the first update builds
        ASSERT_TRUE(bolt.path.currentValid());
        std::vector<int> rebuilds;
        for (int u = 2; u <= 8; ++u) {
            const std::vector<Vector> before = bolt.points();
            bolt.path.update(bolt.settings, kIdentity, bolt.timing, bolt.random);
            // A rebuild draws new offsets, so a changed y at the first interior point gives it
            // away. This works only because the jag distance of 0.5 makes that point a jag.
            if (bolt.points()[1].y != before[1].y) rebuilds.push_back(u);
        }
        EXPECT_EQ(rebuilds, c.rebuilds) << c.elapsed;
    }
}

TEST(ThunderPathTest, BlendingMovesTowardTheNextPath) {
    ThunderSettings s = straight(4, 1);
    s.jagDistance = 0.5f;
    // 0x40 turns on the periodic rebuild and 0x80 the blending. With an interval of 1 each update
    // makes a new next path, so the second update has something to blend towards.
    s.flags = 0x40 | 0x80;
    s.rebuildInterval = 1;
    s.blendFactor = 0.25f;
    Bolt bolt(s, targetsAt({0, 8}));
    bolt.path.update(bolt.settings, kIdentity, bolt.timing, bolt.random);
    // The first path is taken whole.
    EXPECT_TRUE(bolt.path.nextValid());
    EXPECT_EQ(bolt.points()[2].y, bolt.path.next()[2].y);
    const std::vector<Vector> before = bolt.points();
    bolt.path.update(bolt.settings, kIdentity, bolt.timing, bolt.random);
    for (int i = 0; i < 5; ++i) {
        // Each update closes a quarter of the gap between the current point and the next path's
        // point. The copy taken before the update is needed because the current points are changed
        // in place.
        EXPECT_FLOAT_EQ(bolt.points()[i].y, before[i].y + (bolt.path.next()[i].y - before[i].y) * 0.25f) << i;
    }
    // The end target lies at 8 in both paths, so blending leaves it where it is.
    EXPECT_FLOAT_EQ(bolt.points()[4].x, 8.0f);
}

TEST(ThunderPathTest, SpeedFromDurationFollowsTheLength) {
    ThunderSettings s = straight(2, 0);
    s.speedFromDuration = true;
    s.duration = 2.0f;
    Bolt bolt(s, targetsAt({0, 10}));
    // The speed is the length over the duration, 10 / 2, and is known right after reset.
    EXPECT_FLOAT_EQ(bolt.path.speed(), 5.0f);
    bolt.path.step(bolt.settings, kIdentity, bolt.timing, bolt.random, nullptr, GenerationTarget{});
    EXPECT_FLOAT_EQ(bolt.path.head(), 5.0f);
    Matrix44 doubled = kIdentity;
    doubled.row[0].x = doubled.row[1].y = doubled.row[2].z = 2.0f;
    // Doubling the matrix doubles the length to 20, and the speed follows at 20 / 2. The head is
    // moved from 5 of 10 to 10 of 20, so the bolt does not appear to jump back. An update rather
    // than a step is used, so the head is not also advanced.
    bolt.path.update(bolt.settings, doubled, bolt.timing, bolt.random);
    EXPECT_FLOAT_EQ(bolt.path.totalLength(), 20.0f);
    EXPECT_FLOAT_EQ(bolt.path.speed(), 10.0f);
    EXPECT_FLOAT_EQ(bolt.path.head(), 10.0f);  // the same share of the path
    s.duration = 0.5f;
    Bolt quick(s, targetsAt({0, 10}));
    // Dividing 10 by 0.5 would give 20, but the speed stops at 10, the whole path in one step.
    EXPECT_FLOAT_EQ(quick.path.speed(), 10.0f);
}

// A speed of 100 passes the full length of 8 on the first step, so both spans are reached for all
// ten steps. Bit 0x2 limits each span to one unit, which gives 2; without it two spans over ten
// steps give 20; bit 0x4 leaves one span a step, which gives 10.
TEST(ThunderPathTest, SpanSpawning) {
    struct Case {
        std::uint8_t spanFlags;
        std::int32_t spawns;
    } cases[] = {
        {0x1 | 0x2, 2},   // once per span however long the bolt lives
        {0x1, 2 * 10},    // every tick at every reached span
        {0x1 | 0x4, 10},  // only the newest span
    };
    for (const Case& c : cases) {
        ThunderSettings s = straight(2, 100);
        s.spanFlags = c.spanFlags;
        s.spanRate = 1.0f;
        // Only the address is needed, because the host hands it back as the unit and never reads
        // it.
        const int templateByte = 0;
        s.spanUnit = &templateByte;
        s.spanValueA = 7.0f;
        s.spanValueB = 8.0f;
        Bolt bolt(s, targetsAt({0, 4, 8}));
        SpawnHost host;
        host.inputs = 1;
        GenerationTarget target;
        target.generating = kIdentity;
        // The shift in y is one the bolt cannot produce itself, so a y of 100 in the record proves
        // that the matrix was applied.
        target.generating.row[3] = Vector(0, 100, 0, 1);
        for (int i = 0; i < 10; ++i) bolt.path.step(bolt.settings, kIdentity, bolt.timing, bolt.random, &host, target);
        EXPECT_EQ(host.created, c.spawns) << int(c.spanFlags);
        ASSERT_FALSE(host.sent.empty());
        const GenerationRecord& r = host.sent.back();
        EXPECT_FLOAT_EQ(r.position.x, 8.0f);  // at the span's end target, through the generating matrix
        EXPECT_FLOAT_EQ(r.position.y, 100.0f);
        EXPECT_FLOAT_EQ(r.direction.x, 1.0f);
        EXPECT_FLOAT_EQ(r.valueA, 7.0f);
        EXPECT_FLOAT_EQ(r.valueB, 8.0f);
        EXPECT_NEAR(bolt.path.lastPlacement().angles.x, 28.6478882f, 1e-4f);
        EXPECT_FLOAT_EQ(bolt.path.lastPlacement().scale.w, 1.0f);
    }
}

// The targets at the ends are not candidates. Of the interior points 1, 2 and 3, every other one
// is marked, which gives 1 and 3 at x = 2 and x = 6. Six steps carry the head well past the end,
// yet each marked point makes one unit only.
TEST(ThunderPathTest, PointSpawningOncePerMarkedPoint) {
    ThunderSettings s = straight(4, 4);
    s.pointFlags = 1;
    s.pointDensity = 1.0f;  // every other non-target point
    s.pointRate = 1.0f;
    const int templateByte = 0;
    s.pointUnit = &templateByte;
    Bolt bolt(s, targetsAt({0, 8}));
    SpawnHost host;
    host.inputs = 3;
    for (int i = 0; i < 6; ++i)
        bolt.path.step(bolt.settings, kIdentity, bolt.timing, bolt.random, &host, identityTarget());
    std::vector<int> marks;
    for (int i = 0; i < bolt.path.pointCount(); ++i) marks.push_back(bolt.path.records()[i].spawnMark);
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(host.created, 2);
    // Two units with three inputs each receive six records, unit after unit, so entry 0 belongs to
    // the first marked point and entry 3 to the second.
    ASSERT_EQ(host.sent.size(), 6u);  // every input of slot 0
    EXPECT_EQ(host.sentInputs, (std::vector<std::int32_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_FLOAT_EQ(host.sent[0].position.x, 2.0f);
    EXPECT_FLOAT_EQ(host.sent[3].position.x, 6.0f);
}

TEST(ThunderPathTest, SpawnUnitNeedsTemplateAndInputs) {
    SpawnHost host;
    const int templateByte = 0;
    EXPECT_FALSE(ThunderPath::spawnUnit(host, nullptr, Vector(1, 2, 3, 1), Vector(0, 1, 0, 0), 0, 0, GenerationTarget{}));
    // A null template is turned away before the host is asked for a unit. In the case after it the
    // template is present but no input can take the record, and that counts as a failure too.
    EXPECT_EQ(host.created, 0);
    host.inputs = 0;
    EXPECT_FALSE(ThunderPath::spawnUnit(host, &templateByte, Vector(1, 2, 3, 1), Vector(0, 1, 0, 0), 0, 0,
                                        GenerationTarget{}));
    EXPECT_TRUE(host.sent.empty());
}

}  // namespace
