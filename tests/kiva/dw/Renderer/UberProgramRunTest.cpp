// What the uber filter's programs compute, run on the software device: the display curve and
// its continuity, the filmic round trip, dithered quantisation, luma in alpha, the look-up
// and grading steps, and the pass-through vertex program over the full-screen triangle.
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
// The programs vireo-shaders compiles into the library at build time.
namespace UberCode {
Alt::IHandle& UberVS();
Alt::IHandle& UB_0(); Alt::IHandle& UB_1(); Alt::IHandle& UB_4(); Alt::IHandle& UB_8(); Alt::IHandle& UB_17();
}  // namespace UberCode
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using kiva_test::Float4;
using kiva_test::ProgramResult;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;
using kiva_test::RunProgram;

std::vector<std::uint8_t> Code(R::Alt::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

RunnerTexture Texel(float r, float g, float b, float a) {
    RunnerTexture t;
    t.format = RunnerFormat::kRGBA32F;
    t.texels = {r, g, b, a};
    return t;
}

// One colour through a program, with the identity curves (B decompresses nothing, A
// compresses nothing) unless the case sets others, and one dither threshold everywhere.
ProgramRun UberRun(R::Alt::IHandle& program, float colour, float threshold) {
    ProgramRun run;
    run.pixelBlob = Code(program);
    run.attributes["uv0"] = {Float4{0.5f, 0.5f, 0, 0}, Float4{0.5f, 0.5f, 0, 0}, Float4{0.5f, 0.5f, 0, 0}};
    run.target = RunnerFormat::kRGBA32F;
    run.textures["s_colorSampler"] = Texel(colour, colour, colour, 1.0f);
    run.textures["s_ditherSampler"] = Texel(0, 0, 0, threshold);
    run.uniforms["s_latitudeParameterInverse"] = {0, 1, 0, 1};
    run.uniforms["s_latitudeParameter"] = {0, 1, 0, 1};
    return run;
}

float Display(double x) { return float(x >= 0.51103 ? 1.0 - std::exp2(-3.5424 * x) : std::sqrt(x)); }

// The quantisation of the programs with threshold t.
float Quantised(float y, float t) {
    const float q = 255.0f * y, f = q - std::floor(q);
    return std::min(1.0f, (std::floor(q) + (f >= t ? 1.0f : 0.0f)) / 255.0f);
}

float Luma(const Float4& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

TEST(UberPrograms, IndexZeroIsTheDisplayCurveDitheredWithLumaInAlpha) {
    // Both sides of 0.51103 and values well inside each branch.
    for (float x : {0.1f, 0.3f, 0.5110f, 0.5112f, 0.8f}) {
        SCOPED_TRACE(x);
        const ProgramResult r = RunProgram(UberRun(R::UberCode::UB_0(), x, 0.5f));
        ASSERT_TRUE(r.ok) << r.error;
        const Float4 c = r.Colour(1, 1);
        EXPECT_NEAR(c[0], Quantised(Display(x), 0.5f), 1.0f / 255.0f + 1e-5f);
        EXPECT_FLOAT_EQ(c[0], c[1]);
        EXPECT_NEAR(c[3], Luma(c), 1e-5f);
    }
    // The branches meet: 0.71486 and 0.71485 land on one level.
    const ProgramResult below = RunProgram(UberRun(R::UberCode::UB_0(), 0.51102f, 0.5f));
    const ProgramResult above = RunProgram(UberRun(R::UberCode::UB_0(), 0.51104f, 0.5f));
    ASSERT_TRUE(below.ok && above.ok);
    EXPECT_EQ(below.Colour(0, 0)[0], above.Colour(0, 0)[0]);
    EXPECT_FLOAT_EQ(below.Colour(0, 0)[0], 182.0f / 255.0f);
}

TEST(UberPrograms, FilmicAloneOnlyDithersAndWritesLuma) {
    // The engine's own curve, p 0.983 and s 10: vectors A and B undo each other.
    const R::Float4 a = R::MakeFadeConstants(0.983f, 10.0f), b = R::MakeRangeConstants(0.983f, 10.0f);
    for (float y : {0.05f, 0.4f, 0.77f}) {
        ProgramRun run = UberRun(R::UberCode::UB_1(), y, 0.5f);
        run.uniforms["s_latitudeParameter"] = {a[0], a[1], a[2], a[3]};
        run.uniforms["s_latitudeParameterInverse"] = {b[0], b[1], b[2], b[3]};
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.Colour(2, 3)[0], Quantised(y, 0.5f), 1.0f / 255.0f + 1e-5f) << y;
        EXPECT_NEAR(r.Colour(2, 3)[3], Luma(r.Colour(2, 3)), 1e-5f);
    }
}

TEST(UberPrograms, AValueOnALevelMovesUpOnlyWhereTheThresholdIsZero) {
    const struct {
        float colour, threshold, want;
    } cases[] = {{0.0f, 0.5f, 0.0f}, {0.0f, 0.03125f, 0.0f}, {0.0f, 0.0f, 1.0f / 255.0f},
                 {0.5f, 0.5f, 128.0f / 255.0f}, {0.5f, 0.75f, 127.0f / 255.0f}};
    for (const auto& c : cases) {
        const ProgramResult r = RunProgram(UberRun(R::UberCode::UB_1(), c.colour, c.threshold));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_FLOAT_EQ(r.Colour(0, 0)[0], c.want) << c.colour << " " << c.threshold;
    }
}

TEST(UberPrograms, SaturationAndBrightness) {
    ProgramRun run = UberRun(R::UberCode::UB_4(), 0.0f, 0.5f);
    run.textures["s_colorSampler"] = Texel(0.4f, 0.1f, 0.2f, 1.0f);
    run.uniforms["s_saturation"] = {0, 0, 0, 0};  // grey at the luma
    run.uniforms["s_brightness"] = {1, 0.5f, 0.25f, 1};
    const ProgramResult r = RunProgram(run);
    ASSERT_TRUE(r.ok) << r.error;
    const float l = 0.2126f * 0.4f + 0.7152f * 0.1f + 0.0722f * 0.2f;
    const Float4 c = r.Colour(0, 0);
    EXPECT_NEAR(c[0], Quantised(Display(l), 0.5f), 1.0f / 255.0f + 1e-5f);
    EXPECT_NEAR(c[1], Quantised(Display(l * 0.5f), 0.5f), 1.0f / 255.0f + 1e-5f);
    EXPECT_NEAR(c[2], Quantised(Display(l * 0.25f), 0.5f), 1.0f / 255.0f + 1e-5f);
}

// A volume whose texel (r, g, b) holds (r, g, b) / 15 reads back its own coordinate under the
// lattice-centre addressing, so the look-up and grading steps show their coordinates.
RunnerTexture Ramp() {
    RunnerTexture t;
    t.width = t.height = t.depth = 16;
    t.format = RunnerFormat::kRGBA32F;
    t.linear = true;
    t.clamp = true;
    for (int b = 0; b < 16; ++b)
        for (int g = 0; g < 16; ++g)
            for (int r = 0; r < 16; ++r) t.texels.insert(t.texels.end(), {r / 15.0f, g / 15.0f, b / 15.0f, 1.0f});
    return t;
}

TEST(UberPrograms, TheLookUpTableBlendsByItsWeight) {
    RunnerTexture dark = Ramp();
    for (std::size_t i = 0; i < dark.texels.size(); i += 4) dark.texels[i] = dark.texels[i + 1] = dark.texels[i + 2] = 0;
    for (float w : {0.0f, 0.5f, 1.0f}) {
        ProgramRun run = UberRun(R::UberCode::UB_8(), 0.25f, 0.5f);
        run.textures["s_lutSampler"] = dark;
        run.uniforms["s_lutWeight"] = {w, w, w, w};
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.Colour(0, 0)[0], Quantised(Display(0.25) * (1.0f - w), 0.5f), 1.0f / 255.0f + 1e-5f) << w;
    }
}

TEST(UberPrograms, IndexSeventeenDecompressesAgainBeforeTheGradingTable) {
    const R::Float4 a = R::MakeFadeConstants(0.983f, 10.0f), b = R::MakeRangeConstants(0.983f, 10.0f);
    for (float y : {0.02f, 0.3f, 0.6f}) {
        ProgramRun run = UberRun(R::UberCode::UB_17(), y, 0.5f);
        run.uniforms["s_latitudeParameter"] = {a[0], a[1], a[2], a[3]};
        run.uniforms["s_latitudeParameterInverse"] = {b[0], b[1], b[2], b[3]};
        run.textures["s_advancedSampler"] = Ramp();
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        double z = y / (b[0] * y + b[1]) * (b[0] + b[1]);
        z = std::clamp(z, 0.0, 1.0);
        z = std::min(1.0, 1.0625 * 16 * z / (16 * z + 1));
        z = std::pow(z, 0.454545);
        EXPECT_NEAR(r.Colour(0, 0)[0], Quantised(float(z), 0.5f), 1.0f / 255.0f + 1e-4f) << y;
    }
}

// The filter's own vertex program on the full-screen triangle: pixel (x, y) reads texel
// (x, y) of a source of the target's size.
TEST(UberPrograms, TheTriangleMapsTexelsOntoPixels) {
    ProgramRun run = UberRun(R::UberCode::UB_1(), 0.0f, 0.5f);
    run.vertexBlob = Code(R::UberCode::UberVS());
    float v[15];
    R::FilterPass::FullScreenTriangle(4, 4, v);
    for (int i = 0; i < 3; ++i) {
        run.attributes["position"].push_back(Float4{v[i * 5], v[i * 5 + 1], v[i * 5 + 2], 1});
        run.attributes["uv"].push_back(Float4{v[i * 5 + 3], v[i * 5 + 4], 0, 0});
    }
    RunnerTexture source;
    source.width = source.height = 4;
    source.format = RunnerFormat::kRGBA32F;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const float value = (y * 4 + x) * 16.0f / 255.0f;
            source.texels.insert(source.texels.end(), {value, value, value, 1});
        }
    run.textures["s_colorSampler"] = source;
    const ProgramResult r = RunProgram(run);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.covered, 16u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(r.Colour(x, y)[0], (y * 4 + x) * 16.0f / 255.0f, 1e-5f) << x << "," << y;
}

}  // namespace
