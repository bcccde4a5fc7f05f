// The blurred-snapshot background's programs on the software Vulkan device: the nine blur
// taps and their weights, the effect pass's desaturation, scan lines, clamp and colour scales,
// and the copy.
#include <app/common/gui/filter/GuiBlurFilters.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../../../../../kiva/dw/Fixtures/ProgramRunner.h"

namespace vireo::gui::test {
namespace {

using filter::GuiBlurProgram;
using kiva_test::Float4;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;

const std::vector<float> kWeights = {0.3125f, 0.1875f, 0.09375f, 0.0625f, 0.0f};

std::vector<std::uint8_t> code(GuiBlurProgram program) {
    std::uint32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(filter::blurProgramCode(program, &size));
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{};
}

// One triangle over a 1 x 1 target, every vertex with the coordinate (u, v).
ProgramRun run(GuiBlurProgram vertex, GuiBlurProgram pixel, float u, float v) {
    ProgramRun r;
    r.vertexBlob = code(vertex);
    r.pixelBlob = code(pixel);
    r.width = r.height = 1;
    r.target = RunnerFormat::kRGBA32F;
    const float corners[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
    for (const auto& p : corners) {
        r.attributes["i.position"].push_back(Float4{p[0], p[1], 0, 0});
        r.attributes["i.uv"].push_back(Float4{u, v, 0, 0});
    }
    return r;
}

// A row of nine texels, black but for texel `lit` (red 1) and the alpha 0.25.
RunnerTexture row(int lit) {
    RunnerTexture t;
    t.width = 9;
    t.format = RunnerFormat::kRGBA32F;
    t.texels.assign(9 * 4, 0.0f);
    for (int n = 0; n < 9; ++n) t.texels[n * 4 + 3] = 0.25f;
    t.texels[lit * 4] = 1.0f;
    return t;
}

TEST(GuiBlurShaderRun, EachOfTheNineTapsCarriesTheWeightOfItsDistanceFromTheCentre) {
    for (int lit = 0; lit < 9; ++lit) {
        SCOPED_TRACE(lit);
        // Along u for the horizontal pass, along v for the vertical one (a column then).
        ProgramRun r = run(GuiBlurProgram::kBlurVertex, GuiBlurProgram::kBlurPixel, 4.5f / 9.0f, 0.5f);
        r.textures["srcSampler"] = row(lit);
        r.uniforms["texelIncrement"] = {1.0f / 9.0f, 0.0f};
        r.uniforms["blendFactor"] = kWeights;
        const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
        ASSERT_TRUE(result.ok) << result.error;
        const Float4 got = result.Colour(0, 0);
        EXPECT_NEAR(got[0], kWeights[std::size_t(std::abs(lit - 4))], 1e-4f);
        EXPECT_NEAR(got[1], 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(got[3], 1.0f);  // the pass writes an opaque result
    }
    // A step of two texels reaches two texels per tap: the lit texel 2 is now tap k = -1.
    ProgramRun r = run(GuiBlurProgram::kBlurVertex, GuiBlurProgram::kBlurPixel, 4.5f / 9.0f, 0.5f);
    r.textures["srcSampler"] = row(2);
    r.uniforms["texelIncrement"] = {2.0f / 9.0f, 0.0f};
    r.uniforms["blendFactor"] = kWeights;
    const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NEAR(result.Colour(0, 0)[0], kWeights[1], 1e-4f);
}

TEST(GuiBlurShaderRun, TheEffectDesaturatesScanLinesClampsAndScales) {
    const float base[3] = {0.8f, 0.4f, 0.2f};
    const float grey = 0.299f * base[0] + 0.587f * base[1] + 0.114f * base[2];
    const struct {
        float desaturation, scanLine, scanLineAlpha, baseScale, postScale, baseAlpha;
    } cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f},   // the blurred colour itself
        {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.5f},   // grey
        {0.5f, 0.2f, 0.5f, 1.0f, 1.0f, 0.75f},  // half grey, scan lines at half strength
        {0.5f, 0.2f, 0.5f, 0.7f, 1.0f, 1.0f},   // the darkened pause
        {0.0f, 1.0f, 0.0f, 3.0f, 0.5f, 1.0f},   // clamped before the post scale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desaturation + c.baseScale * 10 + c.postScale * 100);
        ProgramRun r = run(GuiBlurProgram::kBlurVertex, GuiBlurProgram::kEffectPixel, 0.5f, 0.5f);
        RunnerTexture flat;
        flat.format = RunnerFormat::kRGBA32F;
        flat.texels = {base[0], base[1], base[2], 0.1f};
        r.textures["srcBaseSampler"] = flat;
        RunnerTexture lines;
        lines.format = RunnerFormat::kRGBA32F;
        lines.texels = {c.scanLine, c.scanLine, c.scanLine, 1.0f};
        r.textures["srcSCLineSampler"] = lines;
        r.uniforms["texelIncrement"] = {0.0f, 5.0f / 64.0f};
        r.uniforms["blendFactor"] = kWeights;  // they add up to 1 over the nine taps
        r.uniforms["scLineWidth"] = {213.33333f};
        r.uniforms["scLineHeight"] = {120.0f};
        r.uniforms["coefficient"] = {c.desaturation};
        r.uniforms["baseAlpha"] = {c.baseAlpha};
        r.uniforms["scLineAlpha"] = {c.scanLineAlpha};
        r.uniforms["baseColorScale"] = {c.baseScale};
        r.uniforms["postColorScale"] = {c.postScale};
        const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
        ASSERT_TRUE(result.ok) << result.error;
        const Float4 got = result.Colour(0, 0);
        const float lineFactor = c.scanLine * c.scanLineAlpha + 1.0f - c.scanLineAlpha;
        for (int i = 0; i < 3; ++i) {
            const float mixed = (base[i] + (grey - base[i]) * c.desaturation) * c.baseScale;
            EXPECT_NEAR(got[std::size_t(i)], std::clamp(mixed * lineFactor, 0.0f, 1.0f) * c.postScale, 2e-4f) << i;
        }
        EXPECT_NEAR(got[3], c.baseAlpha, 1e-5f);
    }
}

TEST(GuiBlurShaderRun, TheCopyPassesTheSampleThroughWithItsAlpha) {
    ProgramRun r = run(GuiBlurProgram::kCopyVertex, GuiBlurProgram::kCopyPixel, 0.75f, 0.5f);
    RunnerTexture t;
    t.width = 2;
    t.format = RunnerFormat::kRGBA32F;
    t.texels = {1.0f, 0.0f, 0.0f, 1.0f, 0.25f, 0.5f, 0.75f, 0.4f};
    r.textures["srcSampler"] = t;
    const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
    ASSERT_TRUE(result.ok) << result.error;
    const Float4 got = result.Colour(0, 0);
    EXPECT_NEAR(got[0], 0.25f, 1e-5f);
    EXPECT_NEAR(got[1], 0.5f, 1e-5f);
    EXPECT_NEAR(got[2], 0.75f, 1e-5f);
    EXPECT_NEAR(got[3], 0.4f, 1e-5f);
}

}  // namespace
}  // namespace vireo::gui::test
