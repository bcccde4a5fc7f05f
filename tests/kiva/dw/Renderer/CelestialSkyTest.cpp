// The sky's free functions: the sun's path, the day/night factor and half-float texels.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstring>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;

// The expected vectors have unit length and keep y to z at 0.8199 to 0.5725, so the path lies in
// one tilted plane. At t 0.25 the sun stands 90 degrees times (1 - blend) above the horizon in
// that plane: 4.5 at blend 0.95 gives x = cos 4.5 = 0.9969, and 45 at blend 0.5 gives 0.7071.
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

// The smallest normal half is 2^-14, about 0.00006104. 0.000062 is 1.0158 times that, and 0.0158 *
// 1024 cut to 16 gives 0x0410; 0.00006 lies below it and becomes 0. 65504 is the largest finite
// half, so 65536 turns into infinity, 0x7C00.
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

namespace M = ::Varn::Kiva::Engine::Math;

TEST(SunLight, AirMassAndExtinctionWithTheDefaults) {
    const R::CelestialSphereFilter f;
    const M::Vector c = R::ComputeSunLightColor(0.5f, f.sunLightIntensity, 0.95f, f.nightLightLevel,
                                                f.atmosphereRadiusRatio, f.sunExtinction);
    EXPECT_NEAR(c.x, 0.4560f, 1e-4f);
    EXPECT_NEAR(c.y, 0.5203f, 1e-4f);
    EXPECT_NEAR(c.z, 0.6310f, 1e-4f);
    EXPECT_EQ(c.w, 1.0f);
    // Air mass 1.1937 at sun height 0.8199: one extinction of 1 gives e^-1.1937.
    const M::Vector unit = R::ComputeSunLightColor(0.5f, 1, 0.95f, 0.1f, 10, M::Vector(1, 0, 0, 0));
    // With radius ratio 10 the air mass is sqrt((10 * 0.8199)^2 + 2 * 10 + 1) - 10 * 0.8199 =
    // 9.3927 - 8.199 = 1.1937.
    EXPECT_NEAR(unit.x, std::exp(-1.1937f), 1e-4f);
    EXPECT_NEAR(unit.y, 1.0f, 1e-6f);
    // Night: the day/night factor scales it.
    const M::Vector night = R::ComputeSunLightColor(0.1f, 1, 0.95f, 0.1f, 10, M::Vector(0, 0, 0, 0));
    // Zero extinction takes the air mass out, so what remains is the intensity 1 times the night
    // level 0.1.
    EXPECT_NEAR(night.x, 0.1f, 1e-5f);
}

TEST(ZenithLuminance, TurbidityTwo) {
    // The two checks separate the terms: 1.9882 does not depend on the sun's height at turbidity
    // 2, so the tangent term supplies the other 3.3594 at noon.
    EXPECT_NEAR(R::ComputeZenithLuminance(0.5f, 0.95f, 2.0f), 5.3476f, 2e-3f);
    // Sun on the horizon: tan 0 leaves the constant part.
    EXPECT_NEAR(R::ComputeZenithLuminance(0.25f, 1.0f, 2.0f), 1.9882f, 2e-3f);
}

TEST(SkyTable, TexelsForTurbidityTwoAtNoon) {
    R::CelestialSphereFilter f;
    f.RebuildSkyDistributionTable(0.5f);  // disabled: untouched
    for (std::uint32_t w : f.skyDistributionTable) ASSERT_EQ(w, 0u);
    f.enabled = 1;
    f.RebuildSkyDistributionTable(0.5f);
    // Red sits in the low 16 bits and green in the high 16, the layout of PackSkyTexel, and the
    // halves are compared bit for bit.
    const struct {
        int i;
        std::uint16_t r, g;
    } cases[] = {{0, 0x40EC, 0x3CF5}, {128, 0x3B4F, 0x3C8B}, {255, 0x3695, 0x4658}};
    for (const auto& c : cases) {
        EXPECT_EQ(f.skyDistributionTable[c.i] & 0xFFFFu, c.r) << c.i;
        EXPECT_EQ(f.skyDistributionTable[c.i] >> 16, c.g) << c.i;
    }
    // The table's scale k = 1 / F(0, sun).
    const auto p = R::MakePerezCoefficients(2.0f);
    const float x = 0.8199f;
    // At the zenith cos theta is 1, so the first factor is 1 + a * e^b. The angle to the sun is
    // then the sun's own zenith angle, acos 0.8199 or about 0.61 radians, whose squared cosine is
    // x * x.
    const float k = 1.0f / ((1 + p.a * std::exp(p.b)) * (1 + p.c * std::exp(p.d * std::acos(x)) + p.e * x * x));
    EXPECT_NEAR(k, 2.4618f, 2e-3f);
}

TEST(PerezRatio, OneTowardsTheZenithFromTheSunOnlyAtTheSunAndZeroWhenDisabled) {
    R::CelestialSphereFilter f;
    const M::Vector up(0, 1, 0, 0);
    EXPECT_EQ(f.ComputePerezRatio(0.5f, 0.95f, 2.0f, up), 0.0f);
    f.enabled = 1;
    // Looking at the zenith: theta 0 and gamma theta_s, the ratio's own denominator.
    EXPECT_NEAR(f.ComputePerezRatio(0.5f, 0.95f, 2.0f, up), 1.0f, 1e-4f);
    // Towards the sun the circumsolar term brightens it.
    const M::Vector sun = R::ComputeSunDirection(0.5f, 0.95f);
    EXPECT_GT(f.ComputePerezRatio(0.5f, 0.95f, 2.0f, sun), 1.5f);
}

// The outputs are applied as colour * mul + add, so mul 1 with add 0 leaves a colour unchanged.
// One filter serves all the cases and each block starts from the settings the last one left: haze
// must be off again before the fog checks, or both would be in the pair.
TEST(FogForPoint, DisabledHazeAndFog) {
    R::CelestialSphereFilter f;
    M::Vector add, mul;
    f.ComputeFogForPoint(M::Vector(1, 2, 3, 1), add, mul);
    EXPECT_EQ(add.x, 0.0f);
    EXPECT_EQ(add.w, 0.0f);
    EXPECT_EQ(mul.x, 1.0f);
    EXPECT_EQ(mul.w, 1.0f);

    // Haze capped at 2,000: clip z 5,000 with density 0.001 gives tau 2^-2.
    f.enabled = 1;
    f.hazeDensity = 0.001f;
    f.hazeScale = 1.0f;
    f.hazeMaxDistance = 2000.0f;
    f.hazeColor = M::Vector(0.5f, 0.6f, 0.7f, 1.0f);
    // 0.001 * 2000 = 2, so mul is 2^-2 and add is the haze colour times the remaining 0.75.
    // Without the cap the exponent would be 5 and mul 0.03125.
    f.ComputeFogForPoint(M::Vector(0, 0, 5000, 1), add, mul);  // identity view-projection
    EXPECT_NEAR(mul.x, 0.25f, 1e-6f);
    EXPECT_NEAR(mul.w, 0.25f, 1e-6f);
    EXPECT_NEAR(add.x, 0.5f * 0.75f, 1e-6f);
    EXPECT_NEAR(add.z, 0.7f * 0.75f, 1e-6f);
    // A negative clip z is behind the camera, where the same formula would push mul above 1; the
    // neutral pair is expected instead.
    f.ComputeFogForPoint(M::Vector(0, 0, -10, 1), add, mul);
    EXPECT_EQ(mul.x, 1.0f);
    EXPECT_EQ(add.x, 0.0f);
    // Haze off: neutral pair.
    f.hazeScale = 0.0f;
    f.ComputeFogForPoint(M::Vector(0, 0, 5000, 1), add, mul);
    EXPECT_EQ(mul.y, 1.0f);
    EXPECT_EQ(add.y, 0.0f);

    // Fog, camera at the datum looking level along +x: dy 0 uses 0.001.
    f.fogIntensity = 1.0f;
    f.fogHeightFactor = 0.5f;
    f.fogDepthFactor = 0.01f;
    f.fogLightFactor = 0.0f;
    f.storedFogRayColor = M::Vector(1, 1, 1, 1);
    f.cameraPosition = M::Vector(0, 0, 0, 1);
    const float dist = 100.0f;
    f.ComputeFogForPoint(M::Vector(dist, 0, 0, 1), add, mul);
    // k is 0.0005, so k * dist = 0.05 and s = 0.01 * 0.04877 / 0.0005 = 0.9754, which gives mul =
    // 0.377. With no light term and a white ray colour, add is 1 - mul.
    const float k = 0.5f * 0.001f;
    const float s = 0.01f * (1.0f - std::exp(-k * dist)) / k;
    EXPECT_NEAR(mul.x, std::exp(-s), 1e-5f);
    EXPECT_NEAR(add.x, 1.0f - std::exp(-s), 1e-5f);
    // Slightly downwards also uses +0.001.
    M::Vector add2, mul2;
    // With -0.001 in its place s would grow to 1.0254 and mul fall to 0.359, far outside the 1e-6
    // allowed.
    f.ComputeFogForPoint(M::Vector(dist, -0.00005f, 0, 1), add2, mul2);
    EXPECT_NEAR(mul2.x, mul.x, 1e-6f);

    // No height fall-off: the limit, depth factor times distance.
    f.fogHeightFactor = 0.0f;
    // k is 0 here and the quotient above would be 0 / 0. The limit uses the plain distance:
    // sqrt(10900) = 104.4, so mul = exp(-1.044) = 0.352.
    f.ComputeFogForPoint(M::Vector(dist, 30, 0, 1), add, mul);
    const float d = std::sqrt(dist * dist + 900.0f);
    EXPECT_TRUE(std::isfinite(add.x) && std::isfinite(mul.x));
    EXPECT_NEAR(mul.x, std::exp(-0.01f * d), 1e-5f);
    // A point at the camera: no fog and finite.
    f.fogHeightFactor = 0.5f;
    // Distance 0 leaves no direction to normalise. The results are compared exactly, so a NaN
    // would fail.
    f.ComputeFogForPoint(M::Vector(0, 0, 0, 1), add, mul);
    EXPECT_EQ(mul.x, 1.0f);
    EXPECT_EQ(add.x, 0.0f);
}

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;

// A 4 x 2 x 3 A8R8G8B8 volume on the stand-in device, rows padded, texel (x, y, z) holding
// red 10x, green 10y + 1, blue 10z + 2, alpha 200.
class SkyTableRead : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // Set before the volume is created, so that its rows are longer than 4 texels * 4 bytes =
        // 16 and a reader that assumes tight rows fetches the wrong bytes. The row pitch assertion
        // below confirms that it took effect.
        probe::setPitchPadding(64);
        table = RI::CreateVolumeTexture(4, 2, 3, 1, 0, 4, 1);
        ASSERT_NE(table, nullptr);
        plat::gpu::LockedBox box{};
        ASSERT_EQ(table->volume->LockBox(0, &box, 0), plat::gpu::Result::Ok);
        ASSERT_GT(box.rowPitch, 16);
        for (std::uint32_t z = 0; z < 3; ++z)
            for (std::uint32_t y = 0; y < 2; ++y)
                for (std::uint32_t x = 0; x < 4; ++x) {
                    // Alpha is the top byte and blue the lowest: texel (3, 1, 2) is 0xC81E0B16.
                    // Each axis has a channel of its own, so a sample tells which texel it came
                    // from.
                    const std::uint32_t v = 200u << 24 | (10 * x) << 16 | (10 * y + 1) << 8 | (10 * z + 2);
                    std::memcpy(static_cast<unsigned char*>(box.bits) + z * box.slicePitch + y * box.rowPitch + x * 4,
                                &v, 4);
                }
        table->volume->UnlockBox(0);
    }
    void TearDown() override {
        RI::DestroyTexture(table);
        RI::Finalize();
        probe::reset();
    }
    RI::Texture* table = nullptr;
};

// A coordinate is multiplied by the size and cut, not rounded or filtered: u 0.74 * 4 = 2.96 reads
// column 2 and 0.75 reads column 3. The index is held inside the volume, so u 1.0 gives column 3
// instead of 4, and -0.5 gives 0.
TEST_F(SkyTableRead, ClampsCutsAndHonoursPitches) {
    const struct {
        float u, v, w;
        int x, y, z;
    } cases[] = {{0, 0, 0, 0, 0, 0},          {1.0f, 0, 0, 3, 0, 0},       {-0.5f, 0.6f, 0.5f, 0, 1, 1},
                 {0.74f, 0.49f, 0.99f, 2, 0, 2}, {0.75f, 2.0f, -1.0f, 3, 1, 0}};
    for (const auto& c : cases) {
        const M::Vector got = R::SampleSkyTable(M::Vector(c.u, c.v, c.w, 0), table);
        EXPECT_NEAR(got.x, 10 * c.x / 255.0f, 1e-6f) << c.u << " " << c.v << " " << c.w;
        EXPECT_NEAR(got.y, (10 * c.y + 1) / 255.0f, 1e-6f) << c.u << " " << c.v << " " << c.w;
        EXPECT_NEAR(got.z, (10 * c.z + 2) / 255.0f, 1e-6f) << c.u << " " << c.v << " " << c.w;
        EXPECT_NEAR(got.w, 200 / 255.0f, 1e-6f);
    }
    const M::Vector none = R::SampleSkyTable(M::Vector(0, 0, 0, 0), nullptr);
    EXPECT_EQ(none.x + none.y + none.z + none.w, 0.0f);
}

// A volume of the stand-in device filled by texel(x, y, z).
template <class F>
RI::Texture* MakeVolume(std::uint32_t w, std::uint32_t h, std::uint32_t d, F texel) {
    // The caller owns the texture and must destroy it before the render interface is finalised.
    // Null comes back when creation fails.
    RI::Texture* t = RI::CreateVolumeTexture(w, h, d, 1, 0, 4, 1);
    if (!t) return nullptr;
    plat::gpu::LockedBox box{};
    if (t->volume->LockBox(0, &box, 0) != plat::gpu::Result::Ok) return t;
    for (std::uint32_t z = 0; z < d; ++z)
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint32_t v = texel(x, y, z);
                std::memcpy(static_cast<unsigned char*>(box.bits) + z * box.slicePitch + y * box.rowPitch + x * 4, &v, 4);
            }
    t->volume->UnlockBox(0);
    return t;
}

TEST_F(SkyTableRead, SkyLightReadsBothTablesFortyFiveDegreesUp) {
    // Chroma: red = row, green = 60 column + 10 slice + 1, blue and alpha 255; polarisation white.
    RI::Texture* chroma = MakeVolume(4, 256, 4, [](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        // Red has one value for each of the 256 rows, and the largest green is 60 * 3 + 10 * 3 + 1
        // = 211, so neither wraps and each pair of column and slice has its own green.
        return 0xFFu << 24 | y << 16 | (60 * x + 10 * z + 1) << 8 | 0xFFu;
    });
    RI::Texture* polar = MakeVolume(2, 2, 2, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(chroma && polar);
    R::DrawContext context;
    context.timeOfDay = 0.3f;
    R::CelestialSphereFilter f;
    f.hazeDensity = 0.0f;
    // Disabled, or either table missing: black.
    context.skyChromaTexture = chroma;
    context.skyPolarisationTexture = polar;
    // Blue is 255 in the whole chroma table, so a z of 0 shows the refusal and not a dark texel.
    EXPECT_EQ(f.ComputeSkyLight(context).z, 0.0f);
    f.enabled = 1;
    context.skyPolarisationTexture = nullptr;
    EXPECT_EQ(f.ComputeSkyLight(context).z, 0.0f);
    context.skyPolarisationTexture = polar;
    context.skyChromaTexture = nullptr;
    EXPECT_EQ(f.ComputeSkyLight(context).z, 0.0f);
    context.skyChromaTexture = chroma;

    const struct {
        float turbidity;
        std::uint32_t slice;
    } cases[] = {{0.0f, 0}, {1.0f, 3}};
    for (const auto& c : cases) {
        f.skyTurbidity = c.turbidity;
        const M::Vector light = f.ComputeSkyLight(context);
        ASSERT_GT(light.z, 0.0f);
        // v 0.2945 picks row 75 of 256; u = t 0.3 column 1 of 4.
        EXPECT_NEAR(light.x / light.z * 255.0f, 75.0f, 1e-3f) << c.turbidity;
        // Dividing by z, whose texel byte is 255, cancels the brightness and leaves the texel's
        // own byte: 61 for slice 0 and 91 for slice 3.
        EXPECT_NEAR(light.y / light.z * 255.0f, 60.0f + 10.0f * c.slice + 1.0f, 1e-3f) << c.turbidity;
        EXPECT_EQ(light.w, light.z);
    }
    // Haze: 2,000 / sin 45 capped at 2,000; density 0.0005 halves it towards the haze colour.
    const M::Vector clear = f.ComputeSkyLight(context);
    // Only density and colour change after clear was taken. 0.0005 * 2000 = 1 gives 2^-1, so the
    // light is halved and the blue haze adds 0.5 to z alone.
    f.hazeDensity = 0.0005f;
    f.hazeColor = M::Vector(0, 0, 1, 0);
    const M::Vector hazy = f.ComputeSkyLight(context);
    EXPECT_NEAR(hazy.x, clear.x * 0.5f, 1e-5f);
    EXPECT_NEAR(hazy.z, clear.z * 0.5f + 0.5f, 1e-5f);
    RI::DestroyTexture(chroma);
    RI::DestroyTexture(polar);
}

}  // namespace
