/*
 * Pins the order and memory layout of the six planes built from a matrix, then uses the planes of
 * a known volume to check the answers for boxes inside, across and outside it.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Common/Math/Frustum.h>

#include <limits>

namespace Math = Varn::Kiva::Engine::Math;

namespace {

// An orthographic-like clip: x, y in [-10, 10], z in [-10, 10], w = 1.
Math::Matrix44 Scale(float s) {
    Math::Matrix44 m;
    m.setIdentity();
    m[0][0] = m[1][1] = m[2][2] = s;
    return m;
}

TEST(Frustum, PlanesFollowTheirOrderAndLayout) {
    Math::Matrix44 m;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m[r][k] = float(r * 4 + k + 1);
    Math::Frustum f;
    Math::BuildFrustum(f, m);
    const int column[6] = {0, 0, 1, 1, 2, 2};
    const float sign[6] = {-1, 1, 1, -1, -1, 1};
    for (int p = 0; p < 6; ++p)
        for (int r = 0; r < 4; ++r) {
            const float want = m[r][3] + sign[p] * m[r][column[p]];
            // The planes lie in two groups of three, one plane to a lane. Plane 4 is column 3
            // minus column 2 and sits in lane 1 of group 1; its entry for row 0 is 4 - 3 = 1.
            EXPECT_EQ(want, f.planes[p / 3][r][p % 3]) << p << " " << r;
            EXPECT_EQ(want < 0 ? -want : want, f.absPlanes[p / 3][r][p % 3]);
        }
    for (int g = 0; g < 2; ++g)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(0.0f, f.planes[g][r][3]);
}

TEST(Frustum, BoxesInsideTouchingAndOutside) {
    Math::Frustum f;
    // Against the plane x = 10, a centre at 12 gives 1 - 1.2 = -0.2. A half width of 3 adds 0.3,
    // so the box reaches inside; 1.5 adds 0.15 and it stays out.
    Math::BuildFrustum(f, Scale(0.1f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Math::Vector centre, half;
        int inside;
    } cases[] = {
        {{0, 0, 0, 1}, {1, 1, 1, 0}, 1},
        {{12, 0, 0, 1}, {3, 1, 1, 0}, 1},     // overlaps x = 10
        {{12, 0, 0, 1}, {1.5f, 1, 1, 0}, 0},  // wholly beyond x = 10
        {{0, -15, 0, 1}, {1, 1, 1, 0}, 0},
        {{0, 0, 11, 1}, {0.5f, 0.5f, 0.5f, 0}, 0},
        {{0, 0, -11, 1}, {0.5f, 0.5f, 0.5f, 0}, 0},
        {{0, 0, -11, 1}, {0.5f, 0.5f, 2.0f, 0}, 1},
        {{50, 50, 50, 1}, {100, 100, 100, 0}, 1},  // encloses the frustum
        {{nan, 0, 0, 1}, {1, 1, 1, 0}, 1},         // NaN never counts as outside
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.inside, Math::FrustumIntersectsBox(f, k.centre, k.half))
            << k.centre.x << " " << k.centre.y << " " << k.centre.z;
}

}  // namespace
