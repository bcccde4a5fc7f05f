// The screen filter helpers with a simple camera: looking down -z, projection w = -z.
#include <app/common/effect/KaxControl/Controls/ContinualCommon/FilterHelpers.h>

#include <gtest/gtest.h>

namespace {

using namespace vireo::effect::KaxControl::Controls;

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

FilterCamera camera() {
    FilterCamera c;
    c.view = kIdentity;
    // x' = x, y' = y, w' = -z: a unit in front (z < 0) has w > 0.
    c.projection = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -1}, {0, 0, 0, 0}}};
    return c;
}

// Points multiply as row vectors, so the translation sits in row 3, and the -1 in the projection's
// third row turns z into w.
Matrix44 at(float x, float y, float z) { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }

TEST(FilterHelpers, Interpolations) {
    EXPECT_EQ(filterLerp(3, 9, 0.5f, 1, 1, 1), 0.0f);  // flag 3 wins over everything
    EXPECT_EQ(filterLerp(3, 9, 0.5f, 1, 1, 0), 6.0f);
    EXPECT_EQ(filterLerp(3, 9, 0.5f, 1, 0, 0), 3.0f);
    Vector target(10, 0, 0, 0);
    FilterPlacement placement;
    placement.target = &target;
    EXPECT_EQ(filterTargetValue(2, 0.25f, 1, 1, 0, placement), 0.0f);
    EXPECT_EQ(filterTargetValue(2, 0.25f, 0, 1, 1, placement), 10.0f);
    // The weight runs from the target towards the passed value: 10 + (2 - 10) * 0.25 = 8.
    EXPECT_EQ(filterTargetValue(2, 0.25f, 1, 1, 1, placement), 8.0f);
    Matrix44 m = at(1, 2, 3);
    // With 0 as its second argument the call drops the translation, so x goes from 1 back to 0.
    filterScreenMatrix(m, 0, placement);
    EXPECT_EQ(m.row[3].x, 0.0f);
    EXPECT_EQ(m.row[0].x, 1.0f);
}

TEST(FilterHelpers, ScreenPositionFollowsTheUnitAndFailsBehindTheCamera) {
    const float fixed[2] = {0.25f, 0.75f};
    float x = -1, y = -1;
    // The unit at z = 5 is behind the camera, yet this succeeds: without following, the fixed pair
    // is returned and the matrix plays no part.
    EXPECT_TRUE(filterScreenPosition(x, y, fixed, at(5, 5, 5), false, camera()));
    EXPECT_EQ(x, 0.25f);
    EXPECT_EQ(y, 0.75f);
    EXPECT_TRUE(filterScreenPosition(x, y, fixed, at(0, 0, -4), true, camera()));
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    // w is 4, so x / w and y / w are both 1; mapping to 0..1 flips y, which puts the top at 0.
    EXPECT_TRUE(filterScreenPosition(x, y, fixed, at(4, 4, -4), true, camera()));
    EXPECT_FLOAT_EQ(x, 1.0f);  // right edge
    EXPECT_FLOAT_EQ(y, 0.0f);  // top
    // Values no screen position would give show that a failed call leaves both outputs untouched.
    x = y = -7;
    EXPECT_FALSE(filterScreenPosition(x, y, fixed, at(0, 0, 4), true, camera()));
    EXPECT_EQ(x, -7.0f);
    EXPECT_EQ(y, -7.0f);
}

TEST(FilterHelpers, DepthFadeFromNearToFar) {
    // Near 10, far 20, exponent 2: at depth 15 the fade is ((15 - 10) / 10)^2 = 0.25, clamped to
    // 0..1 outside the range.
    Vector range(10, 20, 2, 0);
    Vector value(0.7f, 0, 0, 0);
    FilterDepth depth{&range, &value};
    struct Case {
        float z;
        std::int32_t a, b;
        float factor;
    };
    const Case cases[] = {
        {-10, 1, 1, 0.0f}, {-15, 1, 1, 0.25f}, {-20, 1, 1, 1.0f}, {-50, 1, 1, 1.0f}, {-5, 1, 1, 0.0f},
        {-15, 1, 0, 0.0f}, {-15, 0, 1, 0.0f},
    };
    for (const Case& c : cases) {
        // The factor starts at -1, outside its range, so a call that wrote nothing would fail the
        // check.
        float v = 0, f = -1;
        filterDepthFade(v, f, c.a, c.b, at(0, 0, c.z), depth, camera());
        // The value comes through even where a zero flag or a near unit makes the factor 0.
        EXPECT_FLOAT_EQ(v, 0.7f);
        EXPECT_FLOAT_EQ(f, c.factor) << c.z << " " << c.a << c.b;
    }
    // An empty range steps at its distance instead of dividing by zero.
    Vector empty(10, 10, 1, 0);
    FilterDepth flat{&empty, &value};
    float v = 0, f = -1;
    filterDepthFade(v, f, 1, 1, at(0, 0, -9), flat, camera());
    EXPECT_EQ(f, 0.0f);
    filterDepthFade(v, f, 1, 1, at(0, 0, -10), flat, camera());
    EXPECT_EQ(f, 1.0f);
}

}  // namespace
