// RGB and HSL conversions of the facade.
#include <app/common/gui/GuiApi.h>

#include <gtest/gtest.h>

namespace vireo::gui::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Colour channels get a 1e-6 tolerance, but w must match exactly. A failed check doesn't stop the
// caller.
void expectNear(const Vector& v, float x, float y, float z, float w) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
    EXPECT_EQ(v.w, w);
}

TEST(GuiColourTest, KnownColoursConvertBothWays) {
    expectNear(api::hslToRgb(Vector(0, 0, 0.5f, 1)), 0.5f, 0.5f, 0.5f, 1);
    expectNear(api::rgbToHsl(Vector(1, 0, 0, 1)), 0, 1, 0.5f, 1);
    struct Case {
        float r, g, b, h, s, l;
    };
    // Hue is in degrees, saturation and lightness run from 0 to 1. For the last row, max 0.6 and
    // min 0.2 give l = 0.4, s = 0.4 / 0.8 = 0.5 and h = 60 * (4 + (0.2 - 0.4) / 0.4) = 210. Greys
    // expect hue 0.
    const Case cases[] = {
        {0, 1, 0, 120, 1, 0.5f},      {0, 0, 1, 240, 1, 0.5f},       {1, 1, 0, 60, 1, 0.5f},
        {1, 0, 1, 300, 1, 0.5f},      {0.5f, 0, 0, 0, 1, 0.25f},      {1, 0.5f, 0.5f, 0, 1, 0.75f},
        {1, 1, 1, 0, 0, 1},           {0, 0, 0, 0, 0, 0},             {0.2f, 0.4f, 0.6f, 210, 0.5f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.r << " " << c.g << " " << c.b);
        const Vector hsl = api::rgbToHsl(Vector(c.r, c.g, c.b, 0.25f));
        // Floats near 300 are about 3e-5 apart, so hue needs a wider tolerance than the 0 to 1
        // values.
        EXPECT_NEAR(hsl.x, c.h, 1e-4f);
        EXPECT_NEAR(hsl.y, c.s, 1e-5f);
        EXPECT_NEAR(hsl.z, c.l, 1e-6f);
        EXPECT_EQ(hsl.w, 1.0f);  // the input's alpha is not carried
        expectNear(api::hslToRgb(hsl), c.r, c.g, c.b, 1);
    }
    // A hue beyond 360 or below 0 wraps.
    expectNear(api::hslToRgb(Vector(480, 1, 0.5f, 1)), 0, 1, 0, 1);
    // -120 + 360 = 240, which is blue.
    expectNear(api::hslToRgb(Vector(-120, 1, 0.5f, 1)), 0, 0, 1, 1);
}

TEST(GuiColourTest, RoundTripsOverAGridAgree) {
    // Integer counters keep step errors from adding up over the 1331 colours, greys included.
    for (int r = 0; r <= 10; ++r)
        for (int g = 0; g <= 10; ++g)
            for (int b = 0; b <= 10; ++b) {
                const Vector in(r / 10.0f, g / 10.0f, b / 10.0f, 1);
                const Vector out = api::hslToRgb(api::rgbToHsl(in));
                // ASSERT ends the test at the first bad colour, and the message gives its grid
                // indices in tenths.
                ASSERT_NEAR(out.x, in.x, 1e-5f) << r << " " << g << " " << b;
                ASSERT_NEAR(out.y, in.y, 1e-5f) << r << " " << g << " " << b;
                ASSERT_NEAR(out.z, in.z, 1e-5f) << r << " " << g << " " << b;
            }
}

}  // namespace
}  // namespace vireo::gui::test
