// The sky's free functions: the sun's path, the day/night factor and half-float texels.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;

TEST(SunDirection, FollowsTheDayWithTheBlend) {
    const struct {
        float t, blend, x, y, z;
    } cases[] = {
        {0.5f, 0.95f, 0, 0.8199f, 0.5725f},          {0.0f, 0.95f, 0, 0.8199f, 0.5725f},
        {0.25f, 0.95f, 0.9969f, 0.0643f, 0.0449f},   {0.3f, 0.95f, 0.9869f, 0.1323f, 0.0924f},
        {0.75f, 0.95f, -0.9969f, 0.0643f, 0.0449f},  {0.25f, 0.5f, 0.7071f, 0.5798f, 0.4048f},
    };
    for (const auto& c : cases) {
        const auto d = R::ComputeSunDirection(c.t, c.blend);
        EXPECT_NEAR(d.x, c.x, 1e-4f) << c.t << " " << c.blend;
        EXPECT_NEAR(d.y, c.y, 1e-4f) << c.t << " " << c.blend;
        EXPECT_NEAR(d.z, c.z, 1e-4f) << c.t << " " << c.blend;
        EXPECT_EQ(d.w, 1.0f);
    }
    // Blend 1 puts the sun on the horizon at dawn.
    EXPECT_NEAR(R::ComputeSunDirection(0.25f, 1.0f).y, 0.0f, 1e-4f);
}

TEST(DayNight, NightLevelAtNightOneByDaySmoothBetween) {
    const struct {
        float t, want;
    } cases[] = {{0.2f, 0.1f},  {0.9f, 0.1f}, {0.25f, 0.55f}, {0.75f, 0.55f},
                 {0.5f, 1.0f},  {1.0f, 1.0f}, {-0.01f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(R::DayNightFactor(c.t, 0.1f), c.want, 1e-5f) << c.t;
}

TEST(SkyTexel, HalvesWithoutRoundingOrSubnormals) {
    const struct {
        float value;
        std::uint32_t half;
    } cases[] = {{1.0f, 0x3C00}, {65504.0f, 0x7BFF}, {65536.0f, 0x7C00}, {0.000062f, 0x0410},
                 {0.00006f, 0},  {-2.0f, 0xC000},    {1.0004f, 0x3C00}};
    for (const auto& c : cases) {
        EXPECT_EQ(R::PackSkyTexel(c.value, 0.0f), c.half) << c.value;        // R low
        EXPECT_EQ(R::PackSkyTexel(0.0f, c.value), c.half << 16) << c.value;  // G high
    }
}

}  // namespace
