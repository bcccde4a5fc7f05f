// The lens flare's axis, intensity curve and angle, its element layout and draw order, and
// sources behind the camera.
#include <app/common/effect/KaxControl/Controls/Lensflare2/Lensflare2.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace LF = vireo::effect::KaxControl::Controls::Lensflare2;

// Checks the arithmetic behind a lens flare without a renderer. A source position gives an axis
// vector with an intensity, curve and angle, groups spread their elements along positions and
// keys, and sorting links the elements into a draw order. That order is a chain of next indices
// through the element array, entered at the returned index and ended by -1.
TEST(LensFlare, SourceAtTheAxisPointAndBeyondTheFalloff) {
    const float axis[3] = {0.25f, -0.5f, 0};
    const LF::FlareAxis at = LF::flareAxis(axis, 0.25f, -0.5f, 0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(at.intensity, 1.0f);
    EXPECT_FLOAT_EQ(at.curve, 1.0f);
    EXPECT_FLOAT_EQ(at.angle, 0.0f);
    // The vector runs from the source to the axis point, so x is 2 x (0.25 + 0.75) = 2. The source
    // is 1 unit away, past the falloff of 0.5, which leaves no intensity.
    const LF::FlareAxis far = LF::flareAxis(axis, -0.75f, -0.5f, 0.5f, 3.0f, 3.0f);
    EXPECT_FLOAT_EQ(far.x, 2.0f);  // doubled
    EXPECT_FLOAT_EQ(far.intensity, 0.0f);
    EXPECT_FLOAT_EQ(far.curve, 0.0f);  // the curve-0 colours and sizes
    const LF::FlareAxis below = LF::flareAxis(axis, 0.25f, 0.0f, 10.0f, 0.0f, 0.0f);
    EXPECT_NEAR(below.angle, 1.5f * 3.14159265f, 1e-5f);  // straight down: in [0, 2 pi)
    EXPECT_NEAR(LF::flareCurve(0.5f, 0.0f, 0.0f), 0.5f, 1e-6f);
}

TEST(LensFlare, EqualKeysDrawInDescendingIndexOrder) {
    LF::FlareElement e[5] = {};
    const std::int32_t keys[5] = {10, 5, 10, 0, 5};
    for (int i = 0; i < 5; ++i) e[i].key = keys[i];
    std::int32_t at = LF::sortDrawOrder(e, 5);
    // Keys ascend: index 3 holds 0, then 4 and 1 hold 5, then 2 and 0 hold 10.
    const std::int32_t expected[5] = {3, 4, 1, 2, 0};
    for (int n = 0; n < 5; ++n) {
        ASSERT_EQ(at, expected[n]) << n;
        at = e[at].next;
    }
    EXPECT_EQ(at, -1);
}

TEST(LensFlare, GroupLayoutSpreadsPositionsAndKeys) {
    LF::FlareGroupLayout g;
    g.elementCount = 5;
    g.firstPosition = 0.0f;
    g.lastPosition = 2.0f;
    g.firstKey = 100;
    g.lastKey = 500;
    EffectRandom random;
    LF::FlareElement e[6] = {};
    // Filling starts at element 1, so the result 6 is the next free index. Positions step by 2 / 4
    // = 0.5, which puts the third element, e[3], at 1.0.
    EXPECT_EQ(LF::layoutGroup(g, 3, e, 1, random), 6);
    EXPECT_FLOAT_EQ(e[1].position, 0.0f);
    EXPECT_FLOAT_EQ(e[3].position, 1.0f);
    EXPECT_EQ(e[5].key, 500);
    EXPECT_EQ(e[2].group, 3);
    g.elementCount = 1;  // one element: no division by zero
    EXPECT_EQ(LF::layoutGroup(g, 0, e, 0, random), 1);
    EXPECT_FLOAT_EQ(e[0].position, 0.0f);
}

TEST(LensFlare, SourceBehindTheCameraDoesNotShow) {
    float x = 9, y = 9;
    EXPECT_FALSE(LF::sourceOnScreen(Vector(0, 0, 1, 1), Vector(0, 0, 0, 1), x, y));
    // This source is in front, but its projected w is 0 and cannot be divided by.
    EXPECT_FALSE(LF::sourceOnScreen(Vector(0, 0, -1, 1), Vector(1, 1, 0, 0), x, y));
    // With w = 4 the screen position is 1 / 4 and -2 / 4.
    ASSERT_TRUE(LF::sourceOnScreen(Vector(0, 0, -5, 1), Vector(1, -2, 0, 4), x, y));
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, -0.5f);
}

}  // namespace
