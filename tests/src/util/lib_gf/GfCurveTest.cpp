/*
 * Checks three kinds of curve: a scalar spline, a 3D spline and a NURBS curve whose parameter is
 * normalised arc length. Most tests build a curve from a few samples, evaluate it at known
 * parameters, then search for the nearest parameter and compare the two directions. The NURBS
 * tests share a fixture that builds its curve twice, because the arc table has to be sampled from
 * the curve before it can be handed to it. Death tests cover calls that must stop the program
 * instead of returning a value.
 */
#include <gtest/gtest.h>
#include <util/lib_gf/Curve.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Gf::Vector;

// Values given without positions are spread evenly over 0 to 1, here at 0, 0.5 and 1. End slopes
// use the one neighbouring difference, 1 / 0.5 = 2, and the middle slope spans both neighbours, 0
// / 1 = 0. At 0.25 the cubic gives 0.5 + 0.5 * (2 - 0) / 8 = 0.625.
TEST(GfCurveSpline, ThreeValuesGiveCatmullRomShape) {
    const float values[] = {0.0f, 1.0f, 0.0f};
    Gf::CurveSpline s(values, 3);
    struct Case {
        float x, y;
    };
    const Case cases[] = {
        {0.0f, 0.0f}, {0.25f, 0.625f}, {0.5f, 1.0f}, {0.75f, 0.625f}, {1.0f, 0.0f},
        {-3.0f, 0.0f}, {7.0f, 0.0f},  // outside the positions: the end values
    };
    for (const Case& c : cases) EXPECT_NEAR(s.evaluate(c.x), c.y, 1e-6f) << c.x;
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.valueMin, 0.0f);
    EXPECT_EQ(s.valueMax, 1.0f);
    EXPECT_FLOAT_EQ(s.dy[0] / s.dx[0], 2.0f);
    EXPECT_FLOAT_EQ(s.dy[1] / s.dx[1], 0.0f);
    EXPECT_FLOAT_EQ(s.dy[2] / s.dx[2], -2.0f);
}

TEST(GfCurveSpline, DegenerateSampleCounts) {
    const float one[] = {4.5f};
    Gf::CurveSpline single(one, 1);
    for (float x : {-1.0f, 0.0f, 0.3f, 9.0f}) EXPECT_EQ(single.evaluate(x), 4.5f);
    // Null with a count of zero is valid input and becomes one sample of value 0, so evaluate
    // still has something to return.
    Gf::CurveSpline empty(nullptr, 0);
    EXPECT_EQ(empty.count, 1);
    EXPECT_EQ(empty.evaluate(0.5f), 0.0f);

    const float two[] = {1.0f, 3.0f};  // one difference for both ends: a straight line
    Gf::CurveSpline line(two, 2);
    EXPECT_NEAR(line.evaluate(0.25f), 1.5f, 1e-6f);
    EXPECT_NEAR(line.evaluate(0.5f), 2.0f, 1e-6f);
}

// setSamples replaces the single sample from construction with unevenly spaced ones. The last
// rebuild passes the spline's own arrays as input, so setSamples must finish reading them before
// it replaces them.
TEST(GfCurveSpline, ArbitraryPositionsAndFlatTolerance) {
    Gf::CurveSpline s(nullptr, 0);
    const float xs[] = {-2.0f, 0.0f, 1.0f, 5.0f};
    const float ys[] = {10.0f, 10.5f, 20.0f, -4.0f};
    s.setSamples(xs, ys, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.evaluate(xs[i]), ys[i], 1e-5f);
    EXPECT_EQ(s.valueMin, -4.0f);
    EXPECT_EQ(s.valueMax, 20.0f);
    EXPECT_EQ(s.evaluate(-100.0f), 10.0f);
    EXPECT_EQ(s.evaluate(100.0f), -4.0f);
    // Within the tolerance a segment is a straight line.
    s.flatTolerance = 1.0f;
    // The segment from 10 to 10.5 changes by only 0.5, below the tolerance of 1, so its midpoint
    // is the plain average 10.25.
    EXPECT_NEAR(s.evaluate(-1.0f), 10.25f, 1e-6f);
    // A sample block can be rebuilt from its own arrays.
    s.setSamples(s.xs, s.ys, s.count);
    EXPECT_NEAR(s.evaluate(1.0f), 20.0f, 1e-6f);
}

// The chords have different lengths, and w is a non-zero 9 so that a test can tell whether it
// leaks into the results.
std::vector<Vector> polyline() {
    return {Vector(0, 0, 0, 9), Vector(4, 0, 0, 9), Vector(4, 3, 0, 9), Vector(8, 3, 2, 9), Vector(8, 6, 2, 9)};
}

TEST(GfCurveSpline3D, PassesThroughItsPoints) {
    const std::vector<Vector> pts = polyline();
    Gf::CurveSpline3D c(pts.data(), static_cast<std::int32_t>(pts.size()));
    for (std::size_t i = 0; i < pts.size(); ++i) {
        Vector v;
        // Five points give four equal parameter steps, so point i sits at i / 4 whatever the chord
        // lengths are. The w of the input is not carried over; the result has 0.
        c.evaluate(static_cast<float>(i) / 4.0f, &v);
        EXPECT_NEAR(v.x, pts[i].x, 1e-5f);
        EXPECT_NEAR(v.y, pts[i].y, 1e-5f);
        EXPECT_NEAR(v.z, pts[i].z, 1e-5f);
        EXPECT_EQ(v.w, 0.0f);
    }
}

TEST(GfCurveSpline3D, NearestParameterOfPointsOnTheCurve) {
    const std::vector<Vector> pts = polyline();
    Gf::CurveSpline3D c(pts.data(), static_cast<std::int32_t>(pts.size()));
    for (float t : {0.0f, 0.1f, 0.25f, 0.33f, 0.5f, 0.61f, 0.9f, 1.0f}) {
        Vector p;
        c.evaluate(t, &p);
        float dist2 = -1.0f;
        const float found = c.findNearestParameter(p, &dist2);
        Vector q;
        c.evaluate(found, &q);
        // The search result is judged by the point it leads to, not by the parameter itself. dist2
        // is squared, so 1e-3 allows a distance of about 0.03.
        EXPECT_LT(dist2, 1e-3f) << t;
        EXPECT_LT(p.distance3(q), 0.05f) << t << " found " << found;
    }
    // A point far beyond the first sample clamps to the start; the distance is squared.
    float dist2 = 0.0f;
    EXPECT_EQ(c.findNearestParameter(Vector(-10, 0, 0, 0), &dist2), 0.0f);
    EXPECT_NEAR(dist2, 100.0f, 1e-3f);
}

TEST(GfCurveSpline3D, RepeatedPointsDoNotStopTheSearch) {
    // The first and last segments have no length, so only the middle one, from 1/3 to 2/3, moves.
    // The point (1, 1, 0) is nearest to (1, 0, 0) inside it, at distance 1. Dividing by the length
    // of an empty chord would give NaN and spoil the comparison.
    const Vector pts[] = {Vector(0, 0, 0, 0), Vector(0, 0, 0, 0), Vector(2, 0, 0, 0), Vector(2, 0, 0, 0)};
    Gf::CurveSpline3D c(pts, 4);
    float dist2 = -1.0f;
    const float t = c.findNearestParameter(Vector(1, 1, 0, 0), &dist2);
    EXPECT_GT(t, 0.3f);
    EXPECT_LT(t, 0.7f);
    EXPECT_NEAR(dist2, 1.0f, 1e-3f);
    // Standing on a repeated point: a zero-length chord is measured to its end.
    EXPECT_EQ(c.findNearestParameter(Vector(0, 0, 0, 0), &dist2), 0.0f);
    EXPECT_EQ(dist2, 0.0f);
}

TEST(GfCurveSpline3DDeathTest, NearestParameterNeedsTwoSamples) {
    const Vector one[] = {Vector(1, 2, 3, 0)};
    Gf::CurveSpline3D c(one, 1);
    float d;
    EXPECT_DEATH(c.findNearestParameter(Vector(0, 0, 0, 0), &d), "2 or more samples");
}

// A clamped quadratic B-spline with an arc table sampled from the curve itself.
class NurbsFixture : public ::testing::Test {
protected:
    // The first curve has no arc table, which is enough for pointAt. Its samples then fill table_,
    // and the second curve is built with that table so that calls based on arc length work too.
    void SetUp() override {
        points_ = {Vector(0, 0, 0, 1), Vector(4, 0, 0, 2), Vector(4, 4, 0, 1), Vector(8, 4, 3, 1)};
        knots_ = {0, 0, 0, 0.5f, 1, 1, 1};
        curve_ = makeCurve(nullptr, 0);
        // Rows every 1/40 of the knot range, lengths summed along the chords.
        float length = 0.0f;
        Vector prev = curve_->pointAt(0.0f);
        // The inclusive bound gives 41 rows, so both ends of the knot range have one and row 20
        // lies at u = 0.5. prev starts at the first point, which makes the first length 0.
        for (int i = 0; i <= 40; ++i) {
            const float u = i / 40.0f;
            const Vector p = curve_->pointAt(u);
            length += p.distance3(prev);
            prev = p;
            table_.push_back(Gf::NurbsArcEntry{p.x, p.y, p.z, length, u});
        }
        curve_ = makeCurve(table_.data(), static_cast<std::int32_t>(table_.size()));
    }

    // A null table with zero rows is accepted here; such a curve can answer pointAt but not
    // evaluate.
    std::unique_ptr<Gf::Nurbs> makeCurve(const Gf::NurbsArcEntry* table, std::int32_t rows) {
        return std::make_unique<Gf::Nurbs>(points_.data(), static_cast<std::int32_t>(points_.size()),
                                           knots_.data(), static_cast<std::int32_t>(knots_.size()), table, rows,
                                           3.0f);
    }

    std::vector<Vector> points_;
    std::vector<float> knots_;
    std::vector<Gf::NurbsArcEntry> table_;
    // Declared last, so it is destroyed before the arrays it was built from.
    std::unique_ptr<Gf::Nurbs> curve_;
};

TEST_F(NurbsFixture, ClampedEndsAndPartitionOfUnity) {
    // The order is the knot count minus the point count, 7 - 4 = 3, which means quadratic pieces.
    // Three equal knots at each end make the curve start and finish exactly on its outer points.
    EXPECT_EQ(curve_->splineOrder, 3);
    const Vector start = curve_->pointAt(0.0f), end = curve_->pointAt(1.0f);
    EXPECT_NEAR(start.distance3(points_.front()), 0.0f, 1e-6f);
    EXPECT_NEAR(end.distance3(points_.back()), 0.0f, 1e-6f);
    for (float u : {0.0f, 0.2f, 0.5f, 0.77f, 1.0f}) {
        float sum = 0.0f;
        // The sum must also be 1 at u = 1, where basis functions defined on half-open knot spans
        // would all be 0 without special handling of the end.
        for (int i = 0; i < 4; ++i) sum += curve_->basis(u, i, 3);
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << u;
    }
}

TEST_F(NurbsFixture, WeightsMakeARationalCurve) {
    // The quarter circle: weights 1, sqrt(1/2), 1 over a single quadratic span.
    const Vector arc[] = {Vector(1, 0, 0, 1), Vector(1, 1, 0, std::sqrt(0.5f)), Vector(0, 1, 0, 1)};
    const float knots[] = {0, 0, 0, 1, 1, 1};
    Gf::Nurbs circle(arc, 3, knots, 6, nullptr, 0, 3.0f);
    // The step 0.125 is exact in binary, so the loop does reach u = 1. At u = 0.5, x is (0.25 +
    // 0.5 * 0.7071) / (0.5 + 0.5 * 0.7071) = 0.7071 and y is the same, giving radius 1. With equal
    // weights both would be 0.75 and the radius about 1.06.
    for (float u = 0.0f; u <= 1.0f; u += 0.125f) {
        const Vector p = circle.pointAt(u);
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 1.0f, 1e-5f) << u;
    }
}

TEST_F(NurbsFixture, ParameterIsNormalisedArcLength) {
    Vector p;
    curve_->evaluate(0.0f, &p);
    EXPECT_NEAR(p.distance3(points_.front()), 0.0f, 1e-5f);
    curve_->evaluate(1.0f, &p);
    EXPECT_NEAR(p.distance3(points_.back()), 0.0f, 1e-5f);
    float lastU = -1.0f;
    // s is summed in float steps and need not land exactly on 1; the end itself is checked above.
    // u may never step back as s grows, and converting it back must return s within the error of
    // the table.
    for (float s = 0.0f; s <= 1.0f; s += 0.05f) {
        const float u = curve_->parameterAtLength(s);
        EXPECT_GE(u, lastU);
        lastU = u;
        EXPECT_NEAR(curve_->normalizedLengthAtParameter(u), s, 2e-3f) << s;
    }
}

TEST_F(NurbsFixture, NearestParameterOfPointsNearTheCurve) {
    for (float s : {0.0f, 0.12f, 0.4f, 0.5f, 0.83f, 1.0f}) {
        Vector p;
        curve_->evaluate(s, &p);
        p.z += 0.05f;  // a little off the curve
        float dist = -1.0f;
        const float found = curve_->findNearestParameter(p, &dist);
        // The result is compared with s directly, because the search returns the same normalised
        // length that evaluate takes, not a knot parameter.
        EXPECT_NEAR(found, s, 0.02f) << s;
        EXPECT_LT(dist, 0.1f) << s;
    }
}

TEST_F(NurbsFixture, RepeatedArcRowsMeasureToTheirPoint) {
    // The first two rows are equal and form a chord of no length. The query point lies one unit
    // before the start, so the answer must be parameter 0 at distance 1, not NaN.
    std::vector<Gf::NurbsArcEntry> rows = {table_.front(), table_.front(), table_[20], table_.back()};
    std::unique_ptr<Gf::Nurbs> c = makeCurve(rows.data(), 4);
    float dist = -1.0f;
    const float t = c->findNearestParameter(Vector(-1, 0, 0, 1), &dist);
    EXPECT_NEAR(t, 0.0f, 1e-3f);
    EXPECT_NEAR(dist, 1.0f, 1e-3f);
}

using NurbsFixtureDeathTest = NurbsFixture;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has an alias. NaN needs its own case, since it compares false with both limits and would slip
// past a check for too small or too large.
TEST_F(NurbsFixtureDeathTest, CallerErrorsStop) {
    Vector p;
    EXPECT_DEATH(curve_->evaluate(1.01f, &p), "outside");
    EXPECT_DEATH(curve_->evaluate(-0.01f, &p), "outside");
    EXPECT_DEATH(curve_->evaluate(std::numeric_limits<float>::quiet_NaN(), &p), "outside");
    EXPECT_DEATH(curve_->lengthAtParameter(1.5f), "beyond the last arc row");
    // Seven knots have indices 0 to 6, so index 7 starts past the end.
    EXPECT_DEATH(curve_->basis(0.5f, 7, 1), "outside the knot vector");
    std::unique_ptr<Gf::Nurbs> bare = makeCurve(nullptr, 0);
    EXPECT_DEATH(bare->evaluate(0.5f, &p), "empty arc-length table");
    std::unique_ptr<Gf::Nurbs> oneRow = makeCurve(table_.data(), 1);
    float d;
    // One row forms no chord to measure against.
    EXPECT_DEATH(oneRow->findNearestParameter(Vector(0, 0, 0, 1), &d), "fewer than two arc rows");
}

}  // namespace
