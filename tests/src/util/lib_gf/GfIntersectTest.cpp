#include <gtest/gtest.h>
#include <util/lib_gf/Intersect.h>

#include <cmath>
#include <string>

namespace {

using Gf::Matrix44;
using Gf::Vector;

void expectNear3(const Vector& a, const Vector& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

Matrix44 frame(float angleZ, const Vector& centre) {
    Matrix44 m;
    m.makeRotationZ(angleZ);
    m[3] = Vector(centre.x, centre.y, centre.z, 1);
    return m;
}

const Vector kUnit(1, 1, 1, 0);

TEST(GfIntersect, SegmentAgainstBoxTable) {
    struct Case {
        const char* name;
        Vector p0, p1;
        bool insideOut, hits;
        Vector hit, normal;
    };
    const Case cases[] = {
        {"through along z", Vector(0, 0, -5, 1), Vector(0, 0, 5, 1), false, true, Vector(0, 0, -1, 1),
         Vector(0, 0, -1, 0)},
        {"backwards along z", Vector(0.5f, 0.5f, 5, 1), Vector(0.5f, 0.5f, -5, 1), false, true,
         Vector(0.5f, 0.5f, 1, 1), Vector(0, 0, 1, 0)},
        {"inside to inside", Vector(-0.5f, 0, 0, 1), Vector(0.5f, 0.2f, 0, 1), false, false, {}, {}},
        {"leaves through +x", Vector(0, 0, 0, 1), Vector(3, 0, 0, 1), false, true, Vector(1, 0, 0, 1),
         Vector(1, 0, 0, 0)},
        {"leaves, inside out", Vector(0, 0, 0, 1), Vector(3, 0, 0, 1), true, true, Vector(1, 0, 0, 1),
         Vector(-1, 0, 0, 0)},
        {"inside out from outside", Vector(-3, 0, 0, 1), Vector(0, 0, 0, 1), true, true, Vector(-1, 0, 0, 1),
         Vector(-1, 0, 0, 0)},
        {"passes beside", Vector(-5, 2, 0, 1), Vector(5, 2, 0, 1), false, false, {}, {}},
        {"beyond the same face", Vector(2, -3, 0, 1), Vector(3, 3, 0, 1), false, false, {}, {}},
        {"stops short", Vector(0, 0, -5, 1), Vector(0, 0, -1.5f, 1), false, false, {}, {}},
        {"misses a corner", Vector(2.5f, 0, 0, 1), Vector(0, 2.5f, 0, 1), false, false, {}, {}},
        {"clips an edge region", Vector(1.5f, 0, 0.5f, 1), Vector(0, 1.5f, 0.5f, 1), false, true,
         Vector(1, 0.5f, 0.5f, 1), Vector(1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector hit, normal;
        ASSERT_EQ(Gf::intersectSegmentAabb(hit, normal, c.p0, c.p1, kUnit, c.insideOut), c.hits);
        if (!c.hits) continue;
        expectNear3(hit, c.hit);
        EXPECT_EQ(hit.w, 1.0f);
        expectNear3(normal, c.normal);
    }
}

TEST(GfIntersect, SegmentAgainstOrientedBox) {
    // Local x runs along world y after a quarter turn about Z.
    const Matrix44 m = frame(Gf::kPi / 2, Vector(10, 0, 0, 1));
    const Vector e(1, 2, 3, 0);
    Vector hit, normal;
    ASSERT_TRUE(Gf::intersectSegmentBox(hit, normal, Vector(10, -10, 0, 1), Vector(10, 10, 0, 1), e, m, false));
    expectNear3(hit, Vector(10, -1, 0, 1));
    expectNear3(normal, Vector(0, -1, 0, 0));
    EXPECT_FALSE(Gf::intersectSegmentBox(hit, normal, Vector(0, -10, 0, 1), Vector(0, 10, 0, 1), e, m, false));
}

TEST(GfIntersect, SegmentAgainstSphere) {
    const Vector c(1, 2, 3, 1);
    struct Case {
        const char* name;
        Vector p0, p1;
        bool hits;
        Vector hit;
    };
    const Case cases[] = {
        {"entry from outside", Vector(-9, 2, 3, 1), Vector(9, 2, 3, 1), true, Vector(-1, 2, 3, 1)},
        {"exit from inside", Vector(1, 2, 3, 1), Vector(1, 9, 3, 1), true, Vector(1, 4, 3, 1)},
        {"exit from inside, near the back", Vector(1, 2, 4.5f, 1), Vector(1, 2, -9, 1), true, Vector(1, 2, 1, 1)},
        {"wholly inside", Vector(0.5f, 2, 3, 1), Vector(1.5f, 2.5f, 3, 1), false, {}},
        {"misses beside", Vector(-9, 4.5f, 3, 1), Vector(9, 4.5f, 3, 1), false, {}},
        {"stops short", Vector(-9, 2, 3, 1), Vector(-1.5f, 2, 3, 1), false, {}},
        {"sphere behind the start", Vector(4, 2, 3, 1), Vector(9, 2, 3, 1), false, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vector hit, normal;
        ASSERT_EQ(Gf::intersectSegmentSphere(hit, normal, k.p0, k.p1, c, 2.0f), k.hits);
        if (!k.hits) continue;
        expectNear3(hit, k.hit);
        Vector expectedNormal((k.hit.x - c.x) / 2, (k.hit.y - c.y) / 2, (k.hit.z - c.z) / 2, 0);
        expectNear3(normal, expectedNormal);
    }
}

TEST(GfIntersect, SegmentAgainstCylinderAndCapsule) {
    const Vector a(0, 0, 0, 1), b(0, 4, 0, 1);
    struct Case {
        const char* name;
        Vector p0, p1;
        bool cylinderHits;
        Vector hit, normal;
        bool capsuleHits;
        Vector capsuleHit, capsuleNormal;
    };
    const Case cases[] = {
        {"side entry", Vector(-5, 2, 0, 1), Vector(5, 2, 0, 1), true, Vector(-1, 2, 0, 1), Vector(-1, 0, 0, 0), true,
         Vector(-1, 2, 0, 1), Vector(-1, 0, 0, 0)},
        {"side exit from inside", Vector(0, 2, 0.2f, 1), Vector(0, 2, 5, 1), true, Vector(0, 2, 1, 1),
         Vector(0, 0, 1, 0), true, Vector(0, 2, 1, 1), Vector(0, 0, 1, 0)},
        {"cap A from below", Vector(0, -5, 0, 1), Vector(0, 2, 0, 1), true, Vector(0, 0, 0, 1), Vector(0, -1, 0, 0),
         true, Vector(0, -1, 0, 1), Vector(0, -1, 0, 0)},
        {"cap B from above", Vector(0.5f, 9, 0, 1), Vector(0.5f, 1, 0, 1), true, Vector(0.5f, 4, 0, 1),
         Vector(0, 1, 0, 0), true, Vector(0.5f, 4 + std::sqrt(0.75f), 0, 1), Vector(0.5f, std::sqrt(0.75f), 0, 0)},
        {"misses beside", Vector(-5, 2, 3, 1), Vector(5, 2, 3, 1), false, {}, {}, false, {}, {}},
        {"passes over the end", Vector(-5, 4.5f, 0, 1), Vector(5, 4.5f, 0, 1), false, {}, {}, true,
         Vector(-std::sqrt(0.75f), 4.5f, 0, 1), Vector(-std::sqrt(0.75f), 0.5f, 0, 0)},
        {"stops short", Vector(-5, 2, 0, 1), Vector(-1.5f, 2, 0, 1), false, {}, {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector hit, normal;
        ASSERT_EQ(Gf::intersectSegmentCylinder(hit, normal, c.p0, c.p1, a, b, 1.0f), c.cylinderHits);
        if (c.cylinderHits) {
            expectNear3(hit, c.hit);
            expectNear3(normal, c.normal);
        }
        ASSERT_EQ(Gf::intersectSegmentCapsule(hit, normal, c.p0, c.p1, a, b, 1.0f), c.capsuleHits);
        if (c.capsuleHits) {
            expectNear3(hit, c.capsuleHit);
            expectNear3(normal, c.capsuleNormal);
        }
    }
}

TEST(GfIntersect, SegmentAgainstRoundedBox) {
    const float k2 = 0.5f / std::sqrt(2.0f), k3 = 0.5f / std::sqrt(3.0f);
    const float n2 = 1.0f / std::sqrt(2.0f), n3 = 1.0f / std::sqrt(3.0f);
    struct Case {
        const char* name;
        Vector p0, p1;
        bool hits;
        Vector hit, normal;
    };
    const Case cases[] = {
        {"face", Vector(0, 0, -5, 1), Vector(0, 0, 5, 1), true, Vector(0, 0, -1.5f, 1), Vector(0, 0, -1, 0)},
        {"edge", Vector(0, 5, 5, 1), Vector(0, 0, 0, 1), true, Vector(0, 1 + k2, 1 + k2, 1), Vector(0, n2, n2, 0)},
        {"corner", Vector(5, 5, 5, 1), Vector(0, 0, 0, 1), true, Vector(1 + k3, 1 + k3, 1 + k3, 1),
         Vector(n3, n3, n3, 0)},
        {"past the rounded corner", Vector(1.45f, 1.45f, -5, 1), Vector(1.45f, 1.45f, 5, 1), false, {}, {}},
        {"leaves from the shell", Vector(0, 0, -1.2f, 1), Vector(0, 0, 5, 1), true, Vector(0, 0, 1.5f, 1),
         Vector(0, 0, 1, 0)},
        // Wholly within the rounding shell: the start steps back by r and meets the face.
        {"wholly in the shell", Vector(0, 0, -1.2f, 1), Vector(0, 0, -1.1f, 1), true, Vector(0, 0, -1.5f, 1),
         Vector(0, 0, -1, 0)},
        {"wholly in the box", Vector(0, 0, -0.5f, 1), Vector(0, 0, 0.5f, 1), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector hit, normal;
        ASSERT_EQ(Gf::intersectSegmentRoundedAabb(hit, normal, c.p0, c.p1, 0.5f, kUnit), c.hits);
        if (!c.hits) continue;
        expectNear3(hit, c.hit);
        expectNear3(normal, c.normal);

        // The same moved and turned into world space.
        const Matrix44 m = frame(Gf::kPi / 2, Vector(10, 0, 0, 1));
        Vector w0, w1, wantHit, wantNormal;
        m.transformVector(w0, c.p0);
        m.transformVector(w1, c.p1);
        m.transformVector(wantHit, c.hit);
        m.transformDirection(wantNormal, c.normal);
        ASSERT_TRUE(Gf::intersectSegmentRoundedBox(hit, normal, w0, w1, 0.5f, kUnit, m));
        expectNear3(hit, wantHit);
        expectNear3(normal, wantNormal);
        EXPECT_EQ(normal.w, 0.0f);
    }
}

TEST(GfIntersect, PointContainment) {
    EXPECT_TRUE(Gf::pointInAabb(Vector(1, -1, 0, 1), Vector(-1, -1, -1, 1), kUnit));  // inclusive
    EXPECT_FALSE(Gf::pointInAabb(Vector(1.001f, 0, 0, 1), Vector(-1, -1, -1, 1), kUnit));

    const Matrix44 m = frame(Gf::kPi / 4, Vector(5, 0, 0, 1));
    const Vector e(2, 0.5f, 1, 0);
    EXPECT_TRUE(Gf::pointInBox(Vector(5 + 1.3f, 1.3f, 0, 1), e, m));   // along the turned x axis
    EXPECT_FALSE(Gf::pointInBox(Vector(5 + 1.3f, 0, 0, 1), e, m));     // off the thin y extent
    EXPECT_FALSE(Gf::pointInBox(Vector(50, 0, 0, 1), e, m));

    const Vector a(0, 0, 0, 1), b(0, 4, 0, 1);
    EXPECT_TRUE(Gf::pointInCylinder(Vector(0.5f, 3, 0.5f, 1), a, b, 1.0f));
    EXPECT_FALSE(Gf::pointInCylinder(Vector(0.8f, 3, 0.8f, 1), a, b, 1.0f));
    EXPECT_FALSE(Gf::pointInCylinder(Vector(0, 4.1f, 0, 1), a, b, 1.0f));
}

TEST(GfIntersect, NearestPoints) {
    Vector point, normal;
    // Beyond a corner: false, the corner itself.
    EXPECT_FALSE(Gf::nearestOnAabb(point, normal, Vector(3, 4, -5, 1), Vector(-1, -1, -1, 1), kUnit));
    expectNear3(point, Vector(1, 1, -1, 1));
    // Beyond a face: true, normal along the face.
    EXPECT_TRUE(Gf::nearestOnAabb(point, normal, Vector(0.5f, 7, 0, 1), Vector(-1, -1, -1, 1), kUnit));
    expectNear3(point, Vector(0.5f, 1, 0, 1));
    expectNear3(normal, Vector(0, 1, 0, 0));
    // Inside: the nearest face, the first of equals.
    EXPECT_TRUE(Gf::nearestOnAabb(point, normal, Vector(0.2f, -0.9f, 0.1f, 1), Vector(-1, -1, -1, 1), kUnit));
    expectNear3(point, Vector(0.2f, -1, 0.1f, 1));
    expectNear3(normal, Vector(0, -1, 0, 0));
    EXPECT_TRUE(Gf::nearestOnAabb(point, normal, Vector(0, 0, 0, 1), Vector(-1, -1, -1, 1), kUnit));
    expectNear3(normal, Vector(-1, 0, 0, 0));

    const Matrix44 m = frame(Gf::kPi / 2, Vector(10, 0, 0, 1));
    EXPECT_TRUE(Gf::nearestOnBox(point, normal, Vector(10, 5, 0, 1), m, Vector(2, 1, 1, 0)));
    expectNear3(point, Vector(10, 2, 0, 1));
    expectNear3(normal, Vector(0, 1, 0, 0));

    Gf::nearestOnSphere(point, normal, Vector(0, 0, 9, 1), Vector(0, 0, 1, 1), 2.0f);
    expectNear3(point, Vector(0, 0, 3, 1));
    expectNear3(normal, Vector(0, 0, 1, 0));

    const Vector a(0, 0, 0, 1), b(0, 4, 0, 1);
    EXPECT_TRUE(Gf::nearestOnCylinder(point, normal, Vector(3, 2, 0, 1), a, b, 1.0f));  // side
    expectNear3(point, Vector(1, 2, 0, 1));
    expectNear3(normal, Vector(1, 0, 0, 0));
    EXPECT_TRUE(Gf::nearestOnCylinder(point, normal, Vector(0.5f, 6, 0, 1), a, b, 1.0f));  // cap B
    expectNear3(point, Vector(0.5f, 4, 0, 1));
    expectNear3(normal, Vector(0, 1, 0, 0));
    EXPECT_FALSE(Gf::nearestOnCylinder(point, normal, Vector(0, -3, 4, 1), a, b, 1.0f));  // rim at A
    expectNear3(point, Vector(0, 0, 1, 1));
    expectNear3(normal, Vector(0, -std::sqrt(0.5f), std::sqrt(0.5f), 0));
}

TEST(GfIntersect, RaySphereOrdersRootsByDistance) {
    Vector nearPoint, farPoint;
    ASSERT_TRUE(Gf::intersectRaySphere(nearPoint, farPoint, Vector(0, 0, -5, 1), Vector(0, 0, 1, 0),
                                       Vector(0, 0, 0, 1), 1.0f));
    expectNear3(nearPoint, Vector(0, 0, -1, 1));
    expectNear3(farPoint, Vector(0, 0, 1, 1));
    ASSERT_TRUE(Gf::intersectRaySphere(nearPoint, farPoint, Vector(0, 0, 0.5f, 1), Vector(0, 0, 1, 0),
                                       Vector(0, 0, 0, 1), 1.0f));
    expectNear3(nearPoint, Vector(0, 0, 1, 1));  // behind or ahead: whichever is nearer
    expectNear3(farPoint, Vector(0, 0, -1, 1));
    EXPECT_FALSE(Gf::intersectRaySphere(nearPoint, farPoint, Vector(0, 3, -5, 1), Vector(0, 0, 1, 0),
                                        Vector(0, 0, 0, 1), 1.0f));
}

TEST(GfIntersect, BoxCornersFollowTheCornerOrder) {
    Vector c[8];
    Matrix44 m;
    m.setIdentity();
    m[3] = Vector(10, 20, 30, 1);
    Gf::boxCorners(c, m, Vector(1, 2, 3, 0));
    expectNear3(c[0], Vector(11, 22, 33, 1));
    expectNear3(c[1], Vector(9, 22, 33, 1));
    expectNear3(c[6], Vector(11, 18, 27, 1));
    expectNear3(c[7], Vector(9, 18, 27, 1));
    for (const auto& edge : Gf::BoxEdgeTable) {
        const int diff = edge[0] ^ edge[1];
        EXPECT_TRUE(diff == 1 || diff == 2 || diff == 4) << edge[0] << "-" << edge[1];
    }
}

TEST(GfIntersect, BoxOverlaps) {
    Matrix44 outer, inner, crossing;
    outer.setIdentity();
    inner.setIdentity();
    inner[3] = Vector(4, 0, 0, 1);
    Vector point(7, 7, 7, 7), normal(7, 7, 7, 7);
    // Wholly inside: the outer box's nearest face to the inner centre.
    ASSERT_TRUE(Gf::overlapBoxes(point, normal, inner, Vector(0.5f, 0.5f, 0.5f, 0), outer, Vector(5, 5, 5, 0)));
    expectNear3(point, Vector(5, 0, 0, 1));
    expectNear3(normal, Vector(1, 0, 0, 0));
    // The other way round finds the same through the second direction.
    ASSERT_TRUE(Gf::overlapBoxes(point, normal, outer, Vector(5, 5, 5, 0), inner, Vector(0.5f, 0.5f, 0.5f, 0)));
    expectNear3(point, Vector(5, 0, 0, 1));

    // Half overlapping: four edges cross the +x face.
    crossing.setIdentity();
    crossing[3] = Vector(1.5f, 0, 0, 1);
    ASSERT_TRUE(Gf::overlapBoxes(point, normal, crossing, kUnit, outer, kUnit));
    expectNear3(point, Vector(1, 0, 0, 1));
    expectNear3(normal, Vector(1, 0, 0, 0));

    // A cross of two long bars: no corner inside the other, so no overlap is reported.
    EXPECT_FALSE(Gf::overlapBoxes(point, normal, outer, Vector(10, 0.5f, 0.5f, 0), outer,
                                  Vector(0.5f, 10, 0.5f, 0)));
    // Far apart.
    crossing[3] = Vector(50, 0, 0, 1);
    EXPECT_FALSE(Gf::overlapBoxes(point, normal, crossing, kUnit, outer, kUnit));
}

TEST(GfIntersect, BoxCylinderOverlaps) {
    Matrix44 cylinder, box;
    cylinder.setIdentity();  // axis along y
    box.setIdentity();
    Vector point, normal;
    // A small box within the cylinder.
    box[3] = Vector(0.5f, 1, 0, 1);
    ASSERT_TRUE(Gf::overlapBoxCylinder(point, normal, box, Vector(0.1f, 0.1f, 0.1f, 0), cylinder,
                                       Vector(2, 3, 0, 0)));
    expectNear3(point, Vector(2, 1, 0, 1));
    expectNear3(normal, Vector(1, 0, 0, 0));
    // No corner inside: the cylinder meets the box's rounded edge.
    box[3] = Vector(1.3f, 0, 0, 1);
    ASSERT_TRUE(Gf::overlapBoxCylinder(point, normal, box, kUnit, cylinder, Vector(0.5f, 3, 0, 0)));
    expectNear3(point, Vector(0, -1.4f, 0, 1));
    expectNear3(normal, Vector(0.6f, 0.8f, 0, 0));
    // Some corners inside: the box edges cross the cylinder side.
    box[3] = Vector(2.5f, 0, 0, 1);
    ASSERT_TRUE(Gf::overlapBoxCylinder(point, normal, box, kUnit, cylinder, Vector(2, 3, 0, 0)));
    EXPECT_GT(point.x, 1.4f);
    EXPECT_LT(point.x, 2.0f);
    // Apart.
    box[3] = Vector(9, 0, 0, 1);
    EXPECT_FALSE(Gf::overlapBoxCylinder(point, normal, box, kUnit, cylinder, Vector(0.5f, 3, 0, 0)));
}

TEST(GfIntersect, ClosestPointsOfWholeLines) {
    expectNear3(Gf::closestPointOnLine(Vector(3, 5, 0, 1), Vector(0, 0, 0, 1), Vector(1, 0, 0, 1)),
                Vector(3, 0, 0, 1));  // beyond b: the line goes on
    expectNear3(Gf::closestPointOnLine(Vector(3, 5, 0, 1), Vector(2, 2, 2, 1), Vector(2, 2, 2, 1)),
                Vector(2, 2, 2, 1));  // a point for a line: a
    struct Case {
        const char* name;
        Vector a0, a1, b0, b1, pa, pb;
        float distance;
    } cases[] = {
        {"crossing at right angles", Vector(0, -1, 0, 1), Vector(0, 1, 0, 1), Vector(-1, 0, 2, 1),
         Vector(1, 0, 2, 1), Vector(0, 0, 0, 1), Vector(0, 0, 2, 1), 2.0f},
        {"past the ends of both segments", Vector(0, 0, 0, 1), Vector(0, 1, 0, 1), Vector(5, 7, 1, 1),
         Vector(6, 7, 1, 1), Vector(0, 7, 0, 1), Vector(0, 7, 1, 1), 1.0f},
        {"parallel", Vector(0, 0, 0, 1), Vector(0, 1, 0, 1), Vector(3, 5, 0, 1), Vector(3, 6, 0, 1),
         Vector(0, 0, 0, 1), Vector(3, 0, 0, 1), 3.0f},
    };
    for (const Case& c : cases) {
        Vector pa, pb;
        EXPECT_NEAR(Gf::segmentSegmentClosest(pa, pb, c.a0, c.a1, c.b0, c.b1), c.distance, 1e-4f) << c.name;
        expectNear3(pa, c.pa);
        expectNear3(pb, c.pb);
        EXPECT_EQ(pa.w, 1.0f) << c.name;
    }
}

}  // namespace
