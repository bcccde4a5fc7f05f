// The depth-of-field ramps: the distance parameters of the first filter and the thin-lens
// camera of the second, with the focus distances where the lens formula breaks down.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <algorithm>
#include <cmath>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;

float RampAt(const R::Float4& ramp, float z) { return std::clamp(z * ramp[0] + ramp[1], 0.0f, 1.0f) * ramp[2]; }

// The depth where a ramp's unclamped value is v.
float DepthOf(const R::Float4& ramp, float v) { return (v - ramp[1]) / ramp[0]; }

TEST(DepthOfFieldRamps, DistanceParameters) {
    struct Case {
        const char* what;
        float nearTransition, farTransition;
        float nearScale, nearOffset, farScale, farOffset;
    };
    const Case cases[] = {
        {"defaults", 8.0f, 170.0f, -0.125f, 1.875f, 1.0f / 170.0f, -25.0f / 170.0f},
        {"transitions 0", 0.0f, 0.0f, -100.0f, 1501.0f, 100.0f, -2500.0f},
        {"negative transitions", -3.0f, -1.0f, -100.0f, 1801.0f, 100.0f, -2500.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        R::DepthOfFieldFilter filter;
        filter.nearTransition = c.nearTransition;
        filter.farTransition = c.farTransition;
        R::Float4 nearRamp{}, farRamp{};
        filter.ComputeRamps(nearRamp, farRamp);
        EXPECT_NEAR(nearRamp[0], c.nearScale, 1e-4f);
        EXPECT_NEAR(nearRamp[1], c.nearOffset, 1e-3f);
        EXPECT_FLOAT_EQ(nearRamp[2], 1.0f);
        EXPECT_FLOAT_EQ(nearRamp[3], 0.0f);
        EXPECT_NEAR(farRamp[0], c.farScale, 1e-4f);
        EXPECT_NEAR(farRamp[1], c.farOffset, 1e-3f);
        EXPECT_FLOAT_EQ(farRamp[2], 1.0f);
    }
    R::DepthOfFieldFilter filter;
    R::Float4 nearRamp{}, farRamp{};
    filter.ComputeRamps(nearRamp, farRamp);
    EXPECT_FLOAT_EQ(RampAt(nearRamp, 7.0f), 1.0f);
    EXPECT_FLOAT_EQ(RampAt(nearRamp, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(RampAt(nearRamp, 15.0f), 0.0f);
    EXPECT_FLOAT_EQ(RampAt(farRamp, 25.0f), 0.0f);
    EXPECT_NEAR(RampAt(farRamp, 195.0f), 1.0f, 1e-6f);
}

TEST(DepthOfFieldRamps, TheLensAtItsDefaults) {
    R::DepthOfField2Filter lens;
    R::Float4 nearRamp{}, farRamp{};
    lens.ComputeRamps(1280, 720, nearRamp, farRamp);
    EXPECT_NEAR(DepthOf(nearRamp, 0.0f), 0.8975f, 1e-4f);
    EXPECT_NEAR(DepthOf(nearRamp, 1.0f), 0.1854f, 1e-4f);
    EXPECT_NEAR(DepthOf(farRamp, 0.0f), 1.1026f, 1e-4f);
    EXPECT_NEAR(DepthOf(farRamp, 1.0f), 1.8261f, 1e-4f);
    EXPECT_FLOAT_EQ(nearRamp[2], 0.8f);
    EXPECT_FLOAT_EQ(farRamp[2], 0.8f);
    EXPECT_FLOAT_EQ(RampAt(nearRamp, 1.0f), 0.0f);  // the focus itself is sharp
    EXPECT_FLOAT_EQ(RampAt(farRamp, 1.0f), 0.0f);
}

// F / 8p is about 143 at the defaults and 1,280 x 720: below it the far ramp rises with depth;
// at and beyond it, and for a focus of 0 or less, a ramp with no blur instead of one that
// turns over or is infinite.
TEST(DepthOfFieldRamps, FocusDistancesOutsideTheLensFormula) {
    struct Case {
        float focus;
        bool nearBlur, farBlur;
    };
    const Case cases[] = {{1.0f, true, true}, {140.0f, true, true}, {143.5f, true, false},
                          {200.0f, true, false}, {0.0f, false, false}, {-5.0f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        R::DepthOfField2Filter lens;
        lens.focusDistance = c.focus;
        R::Float4 nearRamp{}, farRamp{};
        lens.ComputeRamps(1280, 720, nearRamp, farRamp);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(std::isfinite(nearRamp[i]));
            EXPECT_TRUE(std::isfinite(farRamp[i]));
        }
        EXPECT_EQ(farRamp[0] > 0.0f, c.farBlur);
        EXPECT_EQ(nearRamp[0] < 0.0f, c.nearBlur);
        if (!c.farBlur) {
            EXPECT_FLOAT_EQ(farRamp[0], 0.0f);
            EXPECT_FLOAT_EQ(farRamp[1], 0.0f);
            EXPECT_FLOAT_EQ(RampAt(farRamp, 1e6f), 0.0f);
        }
        EXPECT_FLOAT_EQ(farRamp[2], 0.8f);
    }
}

}  // namespace

namespace {

TEST(DepthOfFieldReduce, OffsetsOfTheReduction) {
    const R::Float4 twice = R::DepthOfFieldFilter::ReduceContext(0.25f, 1280, 720, 640, 360);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(twice[i], 0.0f);
    const R::Float4 quarter = R::DepthOfFieldFilter::ReduceContext(0.25f, 1280, 720, 320, 180);
    EXPECT_FLOAT_EQ(quarter[0], 0.0015625f);
    EXPECT_FLOAT_EQ(quarter[1], 0.25f * 2.0f / 180.0f);
    const R::Float4 same = R::DepthOfFieldFilter::ReduceContext(0.125f, 640, 360, 640, 360);
    EXPECT_EQ(same[0], 0.0f);
    EXPECT_EQ(same[1], 0.0f);
}

}  // namespace
