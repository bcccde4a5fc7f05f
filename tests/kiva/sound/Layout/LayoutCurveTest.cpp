// Layout curves in both modes over the listener manager's own curves, and the geometry the
// placed sounds share.
#include <Kiva/Engine/Sd/Layout/LayoutCurve.h>
#include <Kiva/Engine/Sd/Layout/LayoutGeometry.h>
#include <gtest/gtest.h>

#include <cmath>

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Layout::CurvePoint;
using Layout::LayoutCurve;
using Varn::Kiva::Engine::Math::Vector;

namespace {

// The slope drops sharply after the first segment (-1.13, then -0.2 and -0.25), so smooth and
// linear evaluation part visibly around the bend at 0.3.
const CurvePoint kHighCut[4] = {{0.0f, 1.0f}, {0.3f, 0.66f}, {0.6f, 0.6f}, {1.0f, 0.5f}};
// Flat at 1, so both modes must give 1; a smooth piece whose weights did not add up to one would
// show here.
const CurvePoint kVolume[4] = {{0.0f, 1.0f}, {0.3f, 1.0f}, {0.6f, 1.0f}, {1.0f, 1.0f}};

LayoutCurve Curve(const CurvePoint* points, int count, std::uint8_t mode) {
    LayoutCurve c;
    c.SetPoints(points, count, mode);
    return c;
}

// Mode 1 runs straight to the middle of the first segment, then follows a quadratic from middle to
// middle with the inner point as control. At x 0.2 that piece starts at (0.15, 0.83) and ends at
// (0.45, 0.63), so t = 0.05 / 0.3 = 1/6 and y = (25 x 0.83 + 10 x 0.66 + 0.63) / 36 = 0.777222.
// Mode 0 gives 1 - 0.34 x 2/3 = 0.773333. Outside the points the end values hold, while an unknown
// mode or an empty curve gives 0.
TEST(LayoutCurveTest, EvaluatesByModeOverTheListenerCurves) {
    const CurvePoint two[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    struct Case {
        const char* name;
        LayoutCurve curve;
        float x;
        float expected;
    } cases[] = {
        {"smooth, first half of the first segment", Curve(kHighCut, 4, 1), 0.15f, 0.83f},
        {"smooth, quadratic with k = 0", Curve(kHighCut, 4, 1), 0.2f, 0.777222f},
        {"smooth, t = 1", Curve(kHighCut, 4, 1), 0.45f, 0.63f},
        {"smooth, past the end", Curve(kHighCut, 4, 1), 2.0f, 0.5f},
        {"smooth, before the start", Curve(kHighCut, 4, 1), -1.0f, 1.0f},
        {"smooth, last half of the last segment", Curve(kHighCut, 4, 1), 0.9f, 0.525f},
        {"linear at 0.15", Curve(kHighCut, 4, 0), 0.15f, 0.83f},
        {"linear at 0.2", Curve(kHighCut, 4, 0), 0.2f, 0.773333f},
        {"linear at 0.45", Curve(kHighCut, 4, 0), 0.45f, 0.63f},
        {"linear past the end", Curve(kHighCut, 4, 0), 2.0f, 0.5f},
        {"linear before the start", Curve(kHighCut, 4, 0), -1.0f, 1.0f},
        {"volume, linear", Curve(kVolume, 4, 0), 0.37f, 1.0f},
        {"volume, smooth", Curve(kVolume, 4, 1), 0.37f, 1.0f},
        {"volume, smooth quadratic", Curve(kVolume, 4, 1), 0.5f, 1.0f},
        {"mode 2", Curve(kHighCut, 4, 2), 0.3f, 0.0f},
        {"empty, linear", Curve(kHighCut, 0, 0), 0.3f, 0.0f},
        {"empty, smooth", Curve(kHighCut, 0, 1), 0.3f, 0.0f},
        {"two points beyond their middle", Curve(two, 2, 1), 0.8f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance of 1e-5 is far below the gap of about 0.0039 between the two modes at x
        // 0.2, so a mix-up of modes cannot pass.
        EXPECT_NEAR(c.expected, c.curve.EvaluateByMode(c.x), 1e-5f);
    }
    // The smooth piece differs from the linear one where it should.
    EXPECT_GT(std::fabs(Curve(kHighCut, 4, 1).EvaluateByMode(0.2f) - Curve(kHighCut, 4, 0).Evaluate(0.2f)), 3e-3f);
}

TEST(LayoutCurveTest, KeepsEightPointsAndClears) {
    CurvePoint ten[10];
    // Point i is (i, 10i), so the value read past the end names the last point that was kept: 70
    // means index 7.
    for (int i = 0; i < 10; ++i) ten[i] = {float(i), float(i * 10)};
    LayoutCurve c = Curve(ten, 10, 0);
    EXPECT_EQ(8, c.GetCount());
    EXPECT_FLOAT_EQ(70.0f, c.Evaluate(100.0f));  // the eighth point is the last
    c.Clear();
    EXPECT_EQ(0, c.GetCount());
    // A cleared curve answers 0, not the value of its former last point.
    EXPECT_EQ(0.0f, c.Evaluate(3.0f));

    Layout::EnvironmentCurves curves;
    curves.highCut.SetPoints(kHighCut, 4, 1);
    curves.volume.SetPoints(kVolume, 4, 1);
    // The curve was set with mode 1, so the quadratic value shows that the wrapper follows the
    // stored mode; a linear reading would give 0.773333.
    EXPECT_NEAR(0.777222f, curves.EvaluateHighCut(0.2f), 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, curves.EvaluateVolume(0.2f));
}

TEST(LayoutGeometryTest, ClosestPointAndDistanceToASegment) {
    Vector out;
    const Vector a(1, 2, 3, 1), b(4, 2, 3, 1);
    // Both ends are equal, so the segment has no length to divide by; the result must be that
    // point.
    Layout::ClosestPointOnSegment(a, a, Vector(9, 9, 9, 1), out);
    EXPECT_EQ(1.0f, out.x);
    EXPECT_EQ(2.0f, out.y);
    Layout::ClosestPointOnSegment(a, b, Vector(10, 0, 0, 1), out);  // beyond b
    EXPECT_EQ(4.0f, out.x);
    Layout::ClosestPointOnSegment(a, b, Vector(-5, 0, 0, 1), out);  // before a
    EXPECT_EQ(1.0f, out.x);
    // The projection falls at t = 1/3 of the three units along x, which gives (2, 2, 3); y and z
    // come from the segment, not from the point.
    Layout::ClosestPointOnSegment(a, b, Vector(2, 7, -1, 1), out);
    EXPECT_FLOAT_EQ(2.0f, out.x);
    EXPECT_FLOAT_EQ(2.0f, out.y);
    EXPECT_FLOAT_EQ(3.0f, out.z);

    // No point is passed, since the distance is taken from the origin and the ends are relative to
    // it. The nearest point is (0, 3, 4), 5 away.
    EXPECT_FLOAT_EQ(5.0f, Layout::DistanceToSegment(Vector(-2, 3, 4, 0), Vector(2, 3, 4, 0), out));
    EXPECT_FLOAT_EQ(0.0f, out.x);
    EXPECT_FLOAT_EQ(3.0f, out.y);
    EXPECT_FLOAT_EQ(4.0f, out.z);
}

TEST(LayoutGeometryTest, OriginInsideTrianglesAndQuads) {
    // Relative to the tested point; the normal comes from the same points.
    auto inQuad = [](Vector p0, Vector p1, Vector p2, Vector p3) {
        Vector n;
        // The normal follows the winding of the points, so reversing them flips it as well and the
        // inside test must still agree.
        Layout::TriangleNormal(p0, p1, p2, n);
        return Layout::IsOriginInQuad(p0, p1, p2, p3, n);
    };
    auto inTriangle = [](Vector p0, Vector p1, Vector p2) {
        Vector n;
        Layout::TriangleNormal(p0, p1, p2, n);
        return Layout::IsOriginInTriangle(p0, p1, p2, n);
    };
    EXPECT_TRUE(inQuad({-1, 0, -1, 1}, {1, 0, -1, 1}, {1, 0, 1, 1}, {-1, 0, 1, 1}));
    EXPECT_TRUE(inQuad({-1, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, -1, 1}, {-1, 0, -1, 1}));  // other winding
    EXPECT_FALSE(inQuad({1, 0, -1, 1}, {3, 0, -1, 1}, {3, 0, 1, 1}, {1, 0, 1, 1}));  // moved 2 along x
    EXPECT_TRUE(inQuad({0, 0, -1, 1}, {2, 0, -1, 1}, {2, 0, 1, 1}, {0, 0, 1, 1}));  // on an edge
    EXPECT_TRUE(inTriangle({-1, 0, -1, 1}, {1, 0, -1, 1}, {0, 0, 1, 1}));
    EXPECT_FALSE(inTriangle({1, 0, -1, 1}, {3, 0, -1, 1}, {2, 0, 1, 1}));
    EXPECT_TRUE(inTriangle({0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}));  // on a corner

    Vector n;
    // Collinear points span no area; the result must be a zero vector, not the outcome of a
    // division by zero length.
    Layout::TriangleNormal({0, 0, 0, 1}, {1, 1, 1, 1}, {2, 2, 2, 1}, n);
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(0.0f, n.y);
    EXPECT_EQ(0.0f, n.z);
    // The edges (0, 0, 3) and (3, 0, 0) have the cross product (0, 9, 0), which is scaled to
    // length 1. Swapping the last two points would give -1.
    Layout::TriangleNormal({0, 0, 0, 1}, {0, 0, 3, 1}, {3, 0, 0, 1}, n);
    EXPECT_NEAR(0.0f, n.x, 1e-6f);
    EXPECT_NEAR(1.0f, n.y, 1e-5f);
    EXPECT_NEAR(0.0f, n.z, 1e-6f);
}

}  // namespace
