// The screen filter manager and its tone, colour-correction and anti-alias filters: defaults
// and accessors, the singleton, the tone-curve vectors, the look-up table's textures by frame
// parity (stand-in device) and the chain's result.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cstring>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;
using V = R::FilterVector;

void ExpectVector(const V& got, const V& want, const char* what) {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
    EXPECT_FLOAT_EQ(got.w, want.w) << what;
}

// The tolerance is absolute, and 0 asks for exact equality.
void ExpectFloat4(const R::Float4& got, float x, float y, float z, float w, float tolerance) {
    EXPECT_NEAR(got[0], x, tolerance);
    EXPECT_NEAR(got[1], y, tolerance);
    EXPECT_NEAR(got[2], z, tolerance);
    EXPECT_NEAR(got[3], w, tolerance);
}

TEST(ScreenFilterManager, EveryDefaultReadsBack) {
    R::ScreenFilterManager m;
    struct Case {
        const char* what;
        // Switches and one-byte flags are turned into floats as well, so one table can hold every
        // scalar default.
        float got, want;
    };
    const Case floats[] = {
        {"CelestialSphereEnabled", float(m.GetCelestialSphereEnabled()), 0},
        {"SkySunPathBlend", m.GetSkySunPathBlend(), 0.95f},
        {"LightSunPathBlend", m.GetLightSunPathBlend(), 0.95f},
        {"SunLightIntensity", m.GetSunLightIntensity(), 1.3f},
        {"NightLightLevel", m.GetNightLightLevel(), 0.1f},
        {"SkyStoredValue3", m.GetSkyStoredValue3(), 0.76f},
        {"AtmosphereRadiusRatio", m.GetAtmosphereRadiusRatio(), 10.0f},
        {"SkyLuminanceTurbidity", m.GetSkyLuminanceTurbidity(), 2.0f},
        {"SkyTurbidity", m.GetSkyTurbidity(), 0.0f},
        {"SkyAirIntensity", m.GetSkyAirIntensity(), 0.1f},
        {"SkyBasisIntensity", m.GetSkyBasisIntensity(), 5.0f},
        {"SkyCloudReflectance", m.GetSkyCloudReflectance(), 1.0f},
        {"SkyCloudTurbidity", m.GetSkyCloudTurbidity(), 1.0f},
        {"SkyStarIntensity", m.GetSkyStarIntensity(), 1.0f},
        {"HazeScale", m.GetHazeScale(), 1.0f},
        {"HazeDensity", m.GetHazeDensity(), 0.0f},
        {"HazeMaxDistance", m.GetHazeMaxDistance(), 2000.0f},
        {"HazeHeight", m.GetHazeHeight(), 2000.0f},
        {"FogIntensity", m.Celestial().fogIntensity, 0.0f},
        {"FogHeightFactor", m.Celestial().fogHeightFactor, 1.0f},
        {"SkyStoredFlag", float(m.Celestial().skyStoredFlag), 1},
        {"SkyStoredValue5", m.Celestial().skyStoredValue5, 4000.0f},
        {"DepthSphereEnabled", float(m.GetDepthSphereEnabled()), 0},
        {"DepthSphereLineWidth", m.DepthSphere().lineWidth, 0.05f},
        {"DepthSphereInnerChromaRed", m.DepthSphere().innerChromaRed, 0.0f},  // no default: zero
        {"DepthOfFieldEnabled", float(m.GetDepthOfFieldEnabled()), 0},
        {"DepthOfFieldFocusDistance", m.DepthOfField().focusDistance, 20.0f},
        {"DepthOfFieldFarTransition", m.DepthOfField().farTransition, 170.0f},
        {"DepthOfField2Enabled", float(m.GetDepthOfField2Enabled()), 0},
        {"DepthOfField2FNumber", m.DepthOfField2().fNumber, 2.6f},
        {"DepthOfField2SensorHeight", m.DepthOfField2().sensorHeight, 0.014003f},
        {"ChromaticAberrationEnabled", float(m.GetChromaticAberrationEnabled()), 0},
        {"ChromaticAberrationShear", m.ChromaticAberration().shear, 0.02f},
        {"GlareEnabled", float(m.GetGlareEnabled()), 0},
        {"GlareLevelWeight3", m.Glare().levelWeights[3], 0.5f},
        {"FilmicCorrectionEnabled", float(m.GetFilmicCorrectionEnabled()), 0},
        {"FilmicLatitude", m.Filmic().latitude, 0.983f},
        {"FilmicScale", m.Filmic().scale, 10.0f},
        {"ColorCorrectionMatrixEnabled", float(m.GetColorCorrectionMatrixEnabled()), 0},
        {"ColorCorrectionSaturation", m.GetColorCorrectionSaturation(), 1.0f},
        {"ColorCorrectionBrightness", m.GetColorCorrectionBrightness(), 1.0f},
        {"ColorCorrectionLookUpTableEnabled", float(m.GetColorCorrectionLookUpTableEnabled()), 0},
        {"ColorCorrectionLookUpTableWeight", m.GetColorCorrectionLookUpTableWeight(), 1.0f},
        {"AntiAliasEnabled", float(m.GetAntiAliasEnabled()), 1},
    };
    // Equal to within a few units in the last place, with the name printed because all the cases
    // share this line.
    for (const Case& c : floats) EXPECT_FLOAT_EQ(c.got, c.want) << c.what;
    ExpectVector(m.GetSkyStoredVector1(), V(0.1544f, 0.4139f, 1.0f, 1.0f), "SkyStoredVector1");
    ExpectVector(m.GetSunExtinction(), V(0.87768155f, 0.76714438f, 0.60543680f, 1.0f), "SunExtinction");
    ExpectVector(m.GetHazeColor(), V(1, 1, 1, 1), "HazeColor");
    ExpectVector(m.GetColorCorrectionColor(), V(1, 1, 1, 1), "ColorCorrectionColor");
    ExpectVector(m.Celestial().skyStoredVector3, V(40.0f, 1.0f, 0.25f, 0.5f), "SkyStoredVector3");
    ExpectVector(m.DepthSphere().direction, V(0, 0, 0, 0), "DepthSphereDirection");
}

TEST(ScreenFilterManager, SettersStoreWholeValuesAndOnlyTheRangesAreClamped) {
    R::ScreenFilterManager m;
    m.SetDepthOfFieldNearRange(-3.0f);
    m.SetDepthOfFieldFarRange(-0.5f);
    // Negative ranges are raised to zero when they are set, so the stored value is already
    // clamped.
    EXPECT_EQ(m.DepthOfField().nearRange, 0.0f);
    EXPECT_EQ(m.DepthOfField().farRange, 0.0f);
    m.SetDepthOfFieldNearRange(2.5f);
    // A positive range is kept as given, so zero is a lower limit and nothing more.
    EXPECT_EQ(m.DepthOfField().nearRange, 2.5f);
    m.SetDepthOfFieldFocusDistance(-4.0f);  // stored as given
    EXPECT_EQ(m.DepthOfField().focusDistance, -4.0f);
    m.SetHazeColor(V(0.1f, 0.2f, 0.3f, 0.4f));
    ExpectVector(m.GetHazeColor(), V(0.1f, 0.2f, 0.3f, 0.4f), "HazeColor");
    m.SetGlareEnabled(true);
    EXPECT_EQ(m.Glare().enabled, 1);  // one byte
}

TEST(ScreenFilterManager, TheSingletonIsSetDuringTheManagersLifeOnly) {
    // This also requires that no earlier test left a manager alive, since the constructor sets the
    // pointer and the destructor clears it.
    EXPECT_EQ(R::GetScreenFilterManager(), nullptr);
    {
        // The inner scope ends the manager's life before the last check.
        R::ScreenFilterManager m;
        EXPECT_EQ(R::GetScreenFilterManager(), &m);
    }
    EXPECT_EQ(R::GetScreenFilterManager(), nullptr);
}

TEST(ScreenFilterManager, ColorCorrectionIsActiveWithEitherSwitch) {
    R::ScreenFilterManager m;
    const struct {
        // All four combinations: the result is the OR of the two switches.
        bool matrix, table, active;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases) {
        m.SetColorCorrectionMatrixEnabled(c.matrix);
        m.SetColorCorrectionLookUpTableEnabled(c.table);
        EXPECT_EQ(m.IsColorCorrectionActive(), c.active) << c.matrix << c.table;
    }
}

TEST(ToneCurve, TheLatitudeVectorsFollowTheFilmicSwitch) {
    R::ScreenFilterManager m;
    R::DrawContext context;
    m.SetFilmicLatitude(0.5f);
    m.SetFilmicScale(2.0f);
    // Values the update never produces, so a component it failed to write would show.
    context.filterVectorA = R::Float4{{9, 9, 9, 9}};
    m.UpdateLatitudeParameters(context);
    // While the switch is off, the latitude and scale set above are ignored and the defaults 0.983
    // and 10 are used: (1 - 0.983) * 10 = 0.17.
    ExpectFloat4(context.filterVectorA, 0, 1, 0.983f, 0.17f, 1e-6f);
    // The inverse from the same defaults: 0.0983 / -0.017 = -5.7824 and 0.1 / 0.017 = 5.8824.
    ExpectFloat4(context.filterVectorB, -5.7824f, 5.8824f, 0, 1, 1e-4f);
    m.SetFilmicCorrectionEnabled(true);
    m.UpdateLatitudeParameters(context);
    // With the switch on, the stored 0.5 and 2 count: (1 - 0.5) * 2 = 1. These numbers are exact
    // in binary, which allows a tolerance of zero.
    ExpectFloat4(context.filterVectorA, 0, 1, 0.5f, 1.0f, 0.0f);
    // (0.5 / 2) / (0.5 - 1) = -0.5 and (1 / 2) / (1 - 0.5) = 1.
    ExpectFloat4(context.filterVectorB, -0.5f, 1.0f, 0, 1, 0.0f);
    // The curve and its inverse undo each other.
    const float x = 3.0f;
    const R::Float4 a = context.filterVectorA, b = context.filterVectorB;
    // With 3 this is 3 / (0.5 * 3 + 1) = 1.2, and the way back is 1.2 / (-0.5 * 1.2 + 1) = 1.2 /
    // 0.4 = 3.
    const float y = x / (a[2] * x + a[3]);
    EXPECT_NEAR(y / (b[0] * y + b[1]), x, 1e-5f);
}

TEST(ToneCurve, ComputedInDoubleAndStoredAsFloats) {
    const R::Float4 b = R::MakeRangeConstants(0.983f, 10.0f);
    // The f suffixes matter: these are the float values widened to double, the same numbers the
    // functions receive. A plain 0.983 would differ slightly and could break the exact
    // comparisons.
    const double p = 0.983f, s = 10.0f;
    // Compared exactly, because 1 - p is small and doing the steps in float could change the last
    // bits.
    EXPECT_EQ(b[0], float((p / s) / (p - 1.0)));
    EXPECT_EQ(b[1], float((1.0 / s) / (1.0 - p)));
    EXPECT_EQ(R::MakeFadeConstants(0.983f, 10.0f)[3], float((1.0 - p) * s));
}

TEST(AntiAlias, ConstantsOfTheSourceSize) {
    // Half a texel each way: 0.5 / 1280 = 0.000390625 and 0.5 / 720 = 0.00069444, negative in the
    // first pair and positive in the second.
    ExpectFloat4(R::AntiAliasFilter::ReciprocalTextureNeighborhood(1280, 720), -0.000390625f, -0.00069444f,
                 0.000390625f, 0.00069444f, 1e-8f);
    // Half a texel in the first pair and two texels in the second: 2 / 1280 = 0.0015625 and 2 /
    // 720 = 0.0027778.
    ExpectFloat4(R::AntiAliasFilter::NeighborhoodValue(1280, 720), 0.000390625f, 0.00069444f, 0.0015625f,
                 0.0027778f, 1e-7f);
}

// The stand-in device, with a given row padding for the textures made after SetUp.
class ColorTable : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
    }
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
    // The texel (r, g, b) of a table texture.
    static std::uint32_t Texel(RI::Texture* t, int r, int g, int b, plat::gpu::LockedBox* seen = nullptr) {
        plat::gpu::LockedBox box{};
        EXPECT_EQ(t->volume->LockBox(0, &box, 0), plat::gpu::Result::Ok);
        std::uint32_t v = 0;
        // The offset uses the pitches reported by the lock and not 16 * 4, because rows may be
        // padded. Blue picks the slice, green the row and red the texel.
        std::memcpy(&v, static_cast<const unsigned char*>(box.bits) + std::size_t(b) * box.slicePitch +
                            std::size_t(g) * box.rowPitch + std::size_t(r) * 4,
                    4);
        t->volume->UnlockBox(0);
        // Handed out for its pitches only: the volume is unlocked by now, so the bits pointer is
        // no longer to be used.
        if (seen) *seen = box;
        return v;
    }
    // Big-endian words whose lattice point (r, g, b) holds the colour (r, g, b).
    static std::vector<unsigned char> BigEndianTable() {
        // 16 * 16 * 16 lattice points of four bytes each.
        std::vector<unsigned char> bytes(4096 * 4);
        for (int b = 0; b < 16; ++b)
            for (int g = 0; g < 16; ++g)
                for (int r = 0; r < 16; ++r) {
                    // Red runs fastest, then green, then blue: the point (7, 2, 11) is word 11 *
                    // 256 + 2 * 16 + 7 = 2855.
                    unsigned char* w = &bytes[std::size_t(b * 256 + g * 16 + r) * 4];
                    // Alpha comes first in memory, so the word for (7, 2, 11) reads 0xFF07020B in
                    // big-endian order.
                    w[0] = 0xFF;
                    w[1] = std::uint8_t(r);
                    w[2] = std::uint8_t(g);
                    w[3] = std::uint8_t(b);
                }
        return bytes;
    }
};

TEST_F(ColorTable, AWriteReachesOneTextureAFrameInParityOrder) {
    R::ColorCorrectionFilter filter;
    ASSERT_NE(filter.textures[0], nullptr);
    ASSERT_NE(filter.textures[1], nullptr);
    // The word at (1, 3, 5). The identity table spreads the 16 steps over 0 to 255, 17 apart,
    // which gives 0x11, 0x33 and 0x55.
    EXPECT_EQ(filter.Table()[5 * 256 + 3 * 16 + 1], 0xFF113355u);  // identity before any write

    const std::vector<unsigned char> bytes = BigEndianTable();
    std::vector<std::uint32_t> words(4096);
    // The bytes are copied without swapping, so the words are still big-endian when passed on.
    // Turning them into host order is left to SetLookUpTable.
    std::memcpy(words.data(), bytes.data(), bytes.size());
    filter.SetLookUpTable(words.data());
    // One write makes both textures stale, and each needs an update of its own in a frame of its
    // parity.
    EXPECT_EQ(filter.outOfDate[0], 1);
    EXPECT_EQ(filter.outOfDate[1], 1);

    // The starting parity is read and not assumed, so the test holds whichever texture comes
    // first.
    const std::uint32_t first = RI::GetFrameParity();
    EXPECT_EQ(filter.GetLookUpTableTexture(), filter.textures[first]);
    filter.UpdateLookUpTableTexture();
    EXPECT_EQ(filter.outOfDate[first], 0);
    // The update touches only the texture of the current parity. The other one waits for the next
    // frame.
    EXPECT_EQ(filter.outOfDate[first ^ 1], 1);
    EXPECT_EQ(Texel(filter.textures[first], 7, 2, 11), 0xFF07020Bu);
    EXPECT_EQ(Texel(filter.textures[first], 15, 0, 15), 0xFF0F000Fu);

    // Presenting flips the parity, so the same call now reaches the second texture without another
    // write.
    RI::Present();
    ASSERT_EQ(RI::GetFrameParity(), first ^ 1);
    EXPECT_EQ(filter.GetLookUpTableTexture(), filter.textures[first ^ 1]);
    filter.UpdateLookUpTableTexture();
    EXPECT_EQ(filter.outOfDate[first ^ 1], 0);
    EXPECT_EQ(Texel(filter.textures[first ^ 1], 1, 14, 3), 0xFF010E03u);

    // A null write keeps the table and marks both again.
    filter.SetLookUpTable(nullptr);
    EXPECT_EQ(filter.outOfDate[0], 1);
    EXPECT_EQ(filter.outOfDate[1], 1);
    // The same point (7, 2, 11) read from the table itself: the earlier colours are still there,
    // in host order.
    EXPECT_EQ(filter.Table()[11 * 256 + 2 * 16 + 7], 0xFF07020Bu);
}

TEST_F(ColorTable, PaddedRowsAreFilledRowByRow) {
    // Must come before the filter is built, because the padding applies only to textures made
    // afterwards.
    probe::setPitchPadding(64);
    R::ColorCorrectionFilter filter;
    const std::vector<unsigned char> bytes = BigEndianTable();
    std::vector<std::uint32_t> words(4096);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    filter.SetLookUpTable(words.data());
    filter.UpdateLookUpTableTexture();
    RI::Texture* t = filter.GetLookUpTableTexture();
    plat::gpu::LockedBox box{};
    // First, middle and last rows and slices, with both ends of each row. Ignoring the padding
    // would shift every row after the first.
    for (int b : {0, 9, 15})
        for (int g : {0, 8, 15})
            for (int r : {0, 15}) EXPECT_EQ(Texel(t, r, g, b, &box), 0xFF000000u | r << 16 | g << 8 | b);
    // 16 texels of 4 bytes plus 64 of padding. This confirms that the texture really was padded,
    // without which the loop would prove little.
    EXPECT_EQ(box.rowPitch, 128);
}

TEST_F(ColorTable, TheManagerUploadsOnlyWhileColorCorrectionIsActive) {
    R::ScreenFilterManager m;
    R::ColorCorrectionFilter& filter = m.ColorCorrection();
    const std::uint32_t i = RI::GetFrameParity();
    // Both switches are off by default, so nothing is uploaded and the texture stays marked. Null
    // is enough here, as no drawing is tested.
    m.Apply(nullptr);
    EXPECT_EQ(filter.outOfDate[i], 1);
    // The table switch alone makes colour correction active.
    m.SetColorCorrectionLookUpTableEnabled(true);
    m.Apply(nullptr);
    EXPECT_EQ(filter.outOfDate[i], 0);
    // One Apply brings only the texture of this frame's parity up to date.
    EXPECT_EQ(filter.outOfDate[i ^ 1], 1);
}

}  // namespace
