// The radial blur circle's mesh limits and indices, the radial blur slot's exclusivity, the
// rectangle filter's layer order, the generate-master walk and generation chance, and the
// generate-time area and actor-sphere points.
#include <app/common/effect/KaxControl/Controls/FilterRadialBlurCircle/FilterRadialBlurCircle.h>
#include <app/common/effect/KaxControl/Controls/GenerateMaster/GenerateMaster.h>
#include <app/common/effect/KaxControl/Controls/GenerateTime/GenerateTime.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace RB = vireo::effect::KaxControl::Controls::FilterRadialBlurCircle;
namespace GM = vireo::effect::KaxControl::Controls::GenerateMaster;

// The expected counts follow rings x points for vertices and (rings - 1) x (points + 1) x 2 for
// indices: 4 rings of 31 give 124 and 3 x 32 x 2 = 192. One more point per ring, 128 and 198, is
// already refused. A single ring is accepted although it has no indices.
TEST(RadialBlurCircle, MeshLimits) {
    struct Case {
        std::int32_t rings, points, vertices, indices;
        bool accepted;
    };
    for (const Case& c : {Case{4, 31, 124, 192, true}, Case{4, 32, 128, 198, false}, Case{1, 20, 20, 0, true},
                          Case{2, 126, 252, 254, false}, Case{2, 60, 120, 122, true}, Case{0, 5, 0, -2, false},
                          Case{-3, 5, -1, -1, false}, Case{70000, 70000, INT32_MAX, INT32_MAX, false}}) {
        std::int32_t v = 0, i = 0;
        RB::circleCounts(c.rings, c.points, v, i);
        // Zero, negative and huge ring counts are checked here only for being refused, so the
        // counts in those rows are not compared. The clamping has its own test below.
        if (c.rings > 0 && c.rings < 1000) {
            EXPECT_EQ(v, c.vertices) << c.rings << "x" << c.points;
            EXPECT_EQ(i, c.indices) << c.rings << "x" << c.points;
        }
        EXPECT_EQ(RB::acceptsCircle(nullptr, c.rings, c.points), c.accepted) << c.rings << "x" << c.points;
    }
}

// Counts from data at the ends of their range clamp to -1 or INT32_MAX (the index count's
// product once ran past 64 bits).
TEST(RadialBlurCircle, ExtremeCountsClamp) {
    struct Case {
        std::int32_t rings, points, vertices, indices;
    };
    for (const Case& c : {Case{INT32_MIN, INT32_MAX, -1, -1}, Case{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                          Case{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, Case{INT32_MAX, INT32_MIN, -1, -1},
                          Case{1, INT32_MAX, INT32_MAX, 0}}) {
        std::int32_t v = 0, i = 0;
        RB::circleCounts(c.rings, c.points, v, i);
        EXPECT_EQ(v, c.vertices) << c.rings << "x" << c.points;
        EXPECT_EQ(i, c.indices) << c.rings << "x" << c.points;
        EXPECT_FALSE(RB::acceptsCircle(nullptr, c.rings, c.points)) << c.rings << "x" << c.points;
    }
}

// Between two neighbouring rings the indices alternate inner and outer point, then repeat the
// first pair to close the circle: 0, 4 up to 3, 7 and again 0, 4. Three rings of 4 points make 2
// bands of 5 pairs, 20 indices in all.
TEST(RadialBlurCircle, IndicesCloseEachRing) {
    // The filler value shows where writing stopped: entry 20 must still hold it after 20 indices
    // are written.
    std::vector<std::uint16_t> out(RB::kIndexLimit, 0xffff);
    ASSERT_EQ(RB::writeCircleIndices(3, 4, out.data(), static_cast<std::int32_t>(out.size())), 20);
    const std::uint16_t expected[20] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 4, 4, 8, 5, 9, 6, 10, 7, 11, 4, 8};
    for (int n = 0; n < 20; ++n) EXPECT_EQ(out[n], expected[n]) << n;
    EXPECT_EQ(out[20], 0xffff);
    EXPECT_EQ(RB::writeCircleIndices(1, 10, out.data(), 256), 0);  // one ring: no indices
    // With room for 19 of the 20 indices the function returns 0 instead of writing a shorter
    // strip.
    EXPECT_EQ(RB::writeCircleIndices(3, 4, out.data(), 19), 0);     // never past the buffer
}

TEST(RadialBlurCircle, ScreenVertexAroundTheCentre) {
    float position[2], uv[2];
    RB::screenVertex(0.5f, 0.5f, 0.0f, 0.0f, position, uv);
    EXPECT_FLOAT_EQ(position[0], 0.0f);
    EXPECT_FLOAT_EQ(position[1], 0.0f);
    // The x of 0.9 comes out as 1.6, which is 0.9 x 16 / 9, while y is not widened. The texture
    // position is half the screen offset from the middle with y turned over: 0.5 + 1.6 / 2 = 1.3
    // and 0.5 - 0.5 / 2 = 0.25. Values past 1 are not clamped here.
    RB::screenVertex(0.5f, 0.5f, 0.9f, 0.5f, position, uv);
    EXPECT_FLOAT_EQ(position[0], 1.6f);
    EXPECT_FLOAT_EQ(uv[0], 1.3f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);
}

// All checks but the last share one slot, so their order matters: each mayWrite answers for the
// state that the markWritten before it left.
TEST(RadialBlurSlot, ExclusivityRule) {
    RB::RadialBlurSlot slot;
    EXPECT_TRUE(RB::mayWrite(slot, false));  // free slot
    RB::markWritten(slot, 1.0f, false);
    EXPECT_FALSE(RB::mayWrite(slot, false));  // yields to a slot set this frame
    EXPECT_TRUE(RB::mayWrite(slot, true));    // overrides a set, non-exclusive slot
    RB::markWritten(slot, 1.0f, true);
    EXPECT_FALSE(RB::mayWrite(slot, true));  // one exclusive claim a frame
    RB::RadialBlurSlot invisible{true, false, 0.0f};
    EXPECT_TRUE(RB::mayWrite(invisible, false));  // a set slot with no alpha does not count
}

TEST(RectFilter, LayersDrawLastFirst) {
    std::int32_t order[3];
    RB::rectLayerOrder(3, order);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[2], 0);
    // In a grid of 3 by 3 vertices numbered by rows, 4 is the centre, where the fan starts. Entry
    // 9 is the corner 0.
    EXPECT_EQ(RB::kRectFan[0], 4);
    EXPECT_EQ(RB::kRectFan[9], 0);
}

class Points final : public GM::PointSink {
public:
    std::vector<Vector> at;
    void point(const Vector& p) override { at.push_back(p); }
};

TEST(GenerateMasterWalk, StillUnitMakesNothing) {
    GM::MasterWalk walk;
    EffectRandom random;
    Points points;
    // The first call has no earlier position to measure from, and the nine after it cover no
    // distance, so none of them makes a point.
    for (int n = 0; n < 10; ++n) GM::walk(walk, Vector(3, 4, 5, 1), GM::Spacing{1.0f, 0.0f}, random, points);
    EXPECT_TRUE(points.at.empty());
}

TEST(GenerateMasterWalk, JumpsGiveEvenPointsUpToAHundred) {
    GM::MasterWalk walk;
    EffectRandom random;
    Points points;
    // This call only sets the starting place, since a new walk makes no points. The jump is the
    // next call, 10 units at a spacing of 1.
    GM::walk(walk, Vector(0, 0, 0, 1), GM::Spacing{1.0f, 0.0f}, random, points);
    // Ten spacings: a point at the start and one per spacing (the walk starts a hair short).
    EXPECT_EQ(GM::walk(walk, Vector(10, 0, 0, 1), GM::Spacing{1.0f, 0.0f}, random, points), 10);
    for (std::size_t k = 0; k < points.at.size(); ++k) EXPECT_NEAR(points.at[k].x, float(k), 1e-3f) << k;

    GM::MasterWalk far;
    Points many;
    GM::walk(far, Vector(0, 0, 0, 1), GM::Spacing{1.0f, 0.0f}, random, many);
    // A thousand spacings in one step are cut to the limit for a frame, so a unit that is moved
    // far away cannot flood the sink.
    EXPECT_EQ(GM::walk(far, Vector(0, 0, 1000, 1), GM::Spacing{1.0f, 0.0f}, random, many), GM::kMaxPointsPerFrame);
    GM::resetWalk(far);
    Points none;
    EXPECT_EQ(GM::walk(far, Vector(0, 0, 5000, 1), GM::Spacing{1.0f, 0.0f}, random, none), 0);  // a reset starts over
}

TEST(GenerateMasterWalk, HalfRateLetsHalfThrough) {
    EffectRandom random;
    int passed = 0;
    for (int n = 0; n < 10000; ++n) passed += GM::passesGenerationChance(0.5f, random) ? 1 : 0;
    // The number passed out of 10000 at one half has a standard deviation of 50, so the margin of
    // 200 is four deviations wide.
    EXPECT_NEAR(passed, 5000, 200);
    EXPECT_TRUE(GM::passesGenerationChance(1.0f, random));
}

}  // namespace

namespace {

namespace GT = vireo::effect::KaxControl::Controls::GenerateTime;
using vireo::effect::OverlapShapeInfo;

// The radius varies by radiusRandom to either side, 3 - 1 to 3 + 1. The direction is the point
// divided by its distance from the origin, so scaling it by that distance must give the point
// back.
TEST(GenerateTimeArea, PointsLieOnTheShell) {
    EffectRandom random;
    GT::AreaRecord area;
    area.radius = 3.0f;
    area.radiusRandom = 1.0f;
    for (int n = 0; n < 200; ++n) {
        Vector p, d;
        GT::areaPoint(random, area, p, d);
        const float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        EXPECT_GE(r, 2.0f - 1e-4f);
        EXPECT_LE(r, 4.0f + 1e-4f);
        EXPECT_NEAR(d.x * r, p.x, 1e-4f);
        EXPECT_EQ(p.w, 1.0f);
    }
}

TEST(GenerateTimeActor, SpheresOrReports) {
    EffectRandom random;
    Vector at;
    GT::ActorArea area;
    area.radiusFactor = 1.0f;
    EXPECT_FALSE(GT::actorSpherePoint(nullptr, nullptr, 0, area, random, at));  // no actor
    OverlapShapeInfo spheres[2];
    // The array exists but the count is 0, and the count decides.
    EXPECT_FALSE(GT::actorSpherePoint(nullptr, spheres, 0, area, random, at));  // no spheres: nothing made
    spheres[0].matrix = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {100, 0, 0, 1}}};
    spheres[0].radius = 2.0f;
    spheres[1].matrix = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-100, 0, 0, 1}}};
    spheres[1].radius = 2.0f;
    int near[2] = {0, 0};
    for (int n = 0; n < 200; ++n) {
        ASSERT_TRUE(GT::actorSpherePoint(nullptr, spheres, 2, area, random, at));
        // The spheres sit at x = 100 and x = -100 with radius 2, so the sign of x tells which one
        // a point came from. Taking off that centre must leave the radius times the factor of 1.
        const float dx = at.x > 0 ? at.x - 100 : at.x + 100;
        EXPECT_NEAR(std::sqrt(dx * dx + at.y * at.y + at.z * at.z), 2.0f, 1e-3f);
        ++near[at.x > 0 ? 0 : 1];
    }
    // An even choice puts about 100 of the 200 points on each sphere, so 50 is a loose lower bound
    // that still catches a sphere being ignored.
    EXPECT_GT(near[0], 50);
    EXPECT_GT(near[1], 50);
    std::intptr_t stored = 0;
    EXPECT_FALSE(GT::setActorParameter(nullptr, 2, 77, stored));
    EXPECT_TRUE(GT::setActorParameter(nullptr, 1, 77, stored));
    EXPECT_EQ(stored, 77);
}

}  // namespace

namespace {

// The switch is shared by the whole process. The first check needs it to be unset when the test
// starts, and installing null at the end puts it back for tests that run later.
TEST(GenerateMasterWalk, FieldSwitchReadsOffUntilInstalled) {
    EXPECT_FALSE(GM::generationSwitchOn());
    GM::setGenerationSwitch([] { return true; });
    EXPECT_TRUE(GM::generationSwitchOn());
    GM::setGenerationSwitch(nullptr);
    EXPECT_FALSE(GM::generationSwitchOn());
}

}  // namespace

namespace {

TEST(RectFilter, GridCentreSqueezeAndSymmetry) {
    RB::RectGridInput in;
    RB::rectCentreFromValues(0.25f, 0.75f, in.centreX, in.centreY);
    EXPECT_FLOAT_EQ(in.centreX, 0.5f);
    EXPECT_FLOAT_EQ(in.centreY, 0.5f);
    // The two factors differ so that swapping row and column would show in the expected values.
    in.rowSqueeze = 2.0f;
    in.columnSqueeze = 0.5f;
    // The red channel holds the colour's own index, so a vertex's red shows which colour it took
    // once the layer factor of 0.5 is divided out.
    for (int i = 0; i < 9; ++i) in.colours[i] = Vector(float(i), 0, 0, 1);
    in.layerColour = Vector(0.5f, 1, 1, 1);
    RB::RectVertex v[9];
    RB::rectGrid(in, v);
    EXPECT_FLOAT_EQ(v[4].x, 0.5f);
    // The texture position follows the moved centre: 0.5 + 0.5 / 2 = 0.75 across and 0.5 - 0.5 / 2
    // = 0.25 down.
    EXPECT_FLOAT_EQ(v[4].u, 0.75f);
    EXPECT_FLOAT_EQ(v[4].v, 0.25f);
    EXPECT_FLOAT_EQ(v[1].x, 0.25f);  // top middle: centre x times the column squeeze
    EXPECT_FLOAT_EQ(v[5].y, 1.0f);   // right middle: centre y times the row squeeze
    EXPECT_FLOAT_EQ(v[8].x, 1.0f);
    EXPECT_FLOAT_EQ(v[8].y, -1.0f);
    EXPECT_FLOAT_EQ(v[6].colour.x, 3.0f);  // colour 6 x layer 0.5
    // The rows are 0-2, 3-5 and 6-8. With symmetry 1 vertex 0 takes colour 3, giving 3 x 0.5 =
    // 1.5, and vertex 7 takes colour 4, giving 2.
    in.symmetry = 1;
    RB::rectGrid(in, v);
    EXPECT_FLOAT_EQ(v[0].colour.x, 1.5f);  // the top row takes the middle row's colours
    EXPECT_FLOAT_EQ(v[7].colour.x, 2.0f);
    // With symmetry 2 the same happens across the columns: vertex 0 takes colour 1 and vertex 5
    // takes colour 4.
    in.symmetry = 2;
    RB::rectGrid(in, v);
    EXPECT_FLOAT_EQ(v[0].colour.x, 0.5f);  // the left column takes the middle column's
    EXPECT_FLOAT_EQ(v[5].colour.x, 2.0f);
    in.centreX = 5.0f;  // clamped to the screen
    RB::rectGrid(in, v);
    EXPECT_FLOAT_EQ(v[4].x, 1.0f);
}

}  // namespace
