// The shine filter's programs on the software Vulkan device, against values worked from their
// formulas: the bright pass's luminance, baseline blend, added brightness and clamp; the radial
// pass's 24 taps towards the light source; the gaussian's nine taps under an identity matrix;
// the composite's blend of the frame, its radial blur and the shafts.
#include <app/common/gui/filter/GuiShineFilter.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../../../../../kiva/dw/Fixtures/ProgramRunner.h"

namespace vireo::gui::test {
namespace {

using filter::GuiShineFilter;
using filter::GuiShineProgram;
using kiva_test::Float4;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;

// The sixteen floats are the same under transposition, so the test that uses them holds whether
// the program reads the matrix by rows or by columns.
const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Copies one program into an owned byte vector for the runner. A null result from the lookup gives
// an empty vector, so the pointer range is never built from null.
std::vector<std::uint8_t> code(GuiShineProgram program) {
    std::uint32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(filter::shineProgramCode(program, &size));
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{};
}

// One triangle over a 1 x 1 target, every vertex with the coordinate (u, v).
ProgramRun run(GuiShineProgram vertex, GuiShineProgram pixel, float u, float v) {
    // Textures and uniforms are left for the caller to add before RunProgram; only the programs,
    // the target and the vertices are set here.
    ProgramRun r;
    r.vertexBlob = code(vertex);
    r.pixelBlob = code(pixel);
    r.width = r.height = 1;
    r.target = RunnerFormat::kRGBA32F;
    // The long edge runs along x + y = 2 and passes through the corner (1, 1), so this one
    // triangle covers the whole clip square and with it the single pixel.
    const float corners[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
    for (const auto& p : corners) {
        r.attributes["i.position"].push_back(Float4{p[0], p[1], 0, 0});
        // All three vertices carry the same coordinate, so interpolation cannot shift it: the
        // pixel samples at exactly (u, v).
        r.attributes["i.uv"].push_back(Float4{u, v, 0, 0});
    }
    return r;
}

// Holds a single texel, so the expected values below need not depend on where a program samples
// it.
RunnerTexture flat(float r, float g, float b, float a = 1.0f) {
    RunnerTexture t;
    t.format = RunnerFormat::kRGBA32F;
    t.texels = {r, g, b, a};
    return t;
}

// A row of texels, black but for texel `lit` (red 1).
RunnerTexture row(std::uint32_t width, std::uint32_t lit) {
    RunnerTexture t;
    t.width = width;
    t.format = RunnerFormat::kRGBA32F;
    t.texels.assign(width * 4, 0.0f);
    // Alpha is 1 in every texel, lit or not, so only red tells the lit texel from the others.
    for (std::uint32_t n = 0; n < width; ++n) t.texels[n * 4 + 3] = 1.0f;
    // lit must be below width; nothing checks it, and a larger value would write past the end of
    // the vector.
    t.texels[lit * 4] = 1.0f;
    return t;
}

TEST(GuiShineShaderRun, TheBrightPassKeepsWhatIsBrighterThanItsOffset) {
    const float c[3] = {0.8f, 0.6f, 0.2f};
    // For this colour: 0.2392 + 0.3522 + 0.0228 = 0.6142.
    const float l = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
    // Worked from luminance 0.6142: the first case gives -0.3858, clamped to 0. The half way case
    // gives 0.6142 + 0.2858 * 0.5 - 0.2 = 0.5571, and its alpha is half of that. The last gives
    // 1.1142 * 2, clamped to 1.
    const struct {
        const char* what;
        float baseline, coefficient, add;
        Float4 scale;
    } cases[] = {
        {"the defaults: black", 0.5f, 0.0f, -1.0f, {1, 1, 1, 1}},
        {"luminance, coloured", 0.5f, 0.0f, 0.0f, {1.0f, 0.5f, 0.25f, 1.0f}},
        {"the baseline alone", 0.3f, 1.0f, 0.0f, {1, 1, 1, 1}},
        {"half way, offset", 0.9f, 0.5f, -0.2f, {1, 1, 1, 0.5f}},
        {"clamped above 1", 0.5f, 0.0f, 0.5f, {2, 2, 2, 2}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ProgramRun r = run(GuiShineProgram::kBrightVertex, GuiShineProgram::kBrightPixel, 0.5f, 0.5f);
        r.textures["texture0"] = flat(c[0], c[1], c[2]);
        r.uniforms["brightColorScale"] = {k.scale[0], k.scale[1], k.scale[2], k.scale[3]};
        r.uniforms["baseline"] = {k.baseline};
        r.uniforms["coefficient"] = {k.coefficient};
        r.uniforms["addBrightness"] = {k.add};
        const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
        ASSERT_TRUE(result.ok) << result.error;
        const float v = l + (k.baseline - l) * k.coefficient + k.add;
        const Float4 got = result.Colour(0, 0);
        // Alpha is checked with the colour channels because it is the same value times its own
        // scale, not a constant 1.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[std::size_t(i)], std::clamp(v * k.scale[std::size_t(i)], 0.0f, 1.0f), 2e-4f) << i;
    }
}

TEST(GuiShineShaderRun, EachRadialTapReachesOneTexelFurtherTowardsTheLight) {
    // Light at the row's left edge, drawn at the last texel's centre: with blurScale 1 / 31.5
    // tap k samples texel 31 - k, so the lit texel shows its tap's weight.
    constexpr std::uint32_t kWidth = 32;
    // The light is at u = 0, so the distance to it is 31.5 / 32, and times 1 / 31.5 that makes a
    // step of 1 / 32, exactly one texel. Each tap therefore lands on a texel centre.
    const float u = 31.5f / kWidth;
    std::vector<float> weights(24);
    // The weights run from 0.001 to 0.024. Neighbours differ by ten times the tolerance used
    // below, so a tap that took the wrong weight would fail.
    for (int k = 0; k < 24; ++k) weights[std::size_t(k)] = float(k + 1) / 1000.0f;
    // Covers the first two taps, a middle one, the last, and 24, which lights texel 7, one step
    // beyond the last tap.
    for (std::uint32_t k : {0u, 1u, 7u, 23u, 24u}) {
        SCOPED_TRACE(k);
        ProgramRun r = run(GuiShineProgram::kRadialVertex, GuiShineProgram::kRadialPixel, u, 0.5f);
        r.textures["texture0"] = row(kWidth, kWidth - 1 - k);
        // The light's v equals the drawn v, so the taps move along the row only.
        r.uniforms["lightSource"] = {0.0f, 0.5f};
        r.uniforms["blurScale"] = {1.0f / 31.5f};
        r.uniforms["alpha"] = {0.25f};
        r.uniforms["weight"] = weights;
        const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
        ASSERT_TRUE(result.ok) << result.error;
        const Float4 got = result.Colour(0, 0);
        // The centre sample carries alpha besides weight 0; past the last tap nothing.
        const float expected = k == 0 ? 0.25f + weights[0] : k < 24 ? weights[k] : 0.0f;
        EXPECT_NEAR(got[0], expected, 1e-4f);
        EXPECT_NEAR(got[1], 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(got[3], 1.0f);
    }
}

// Lights one texel per run, so the red that comes out is the weight of the single tap that hit it.
TEST(GuiShineShaderRun, TheGaussianUnderTheIdentityMatrixWeighsItsNineTaps) {
    float preset[5];
    GuiShineFilter::gaussianPreset(1, preset);
    const std::vector<float> weights(preset, preset + 5);
    for (int lit = 0; lit < 9; ++lit) {
        SCOPED_TRACE(lit);
        // 4.5 / 9 is the centre of texel 4, the middle of the row, which leaves four texels on
        // each side for the outer taps.
        ProgramRun r = run(GuiShineProgram::kGaussianVertex, GuiShineProgram::kGaussianPixel, 4.5f / 9.0f, 0.5f);
        r.textures["srcSampler"] = row(9, std::uint32_t(lit));
        r.uniforms["texelIncrement"] = {1.0f / 9.0f, 0.0f};
        r.uniforms["blendFactor"] = weights;
        r.uniforms["wvpMatrix"] = kIdentity;
        const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
        ASSERT_TRUE(result.ok) << result.error;
        // The five weights serve nine taps by symmetry: texels 1 and 7 both lie three steps from
        // the centre and both expect preset[3].
        EXPECT_NEAR(result.Colour(0, 0)[0], preset[std::abs(lit - 4)], 1e-4f);
        EXPECT_FLOAT_EQ(result.Colour(0, 0)[3], 1.0f);
    }
    // Without the matrix (all zero) the quad collapses and covers nothing: the matrix is read.
    ProgramRun r = run(GuiShineProgram::kGaussianVertex, GuiShineProgram::kGaussianPixel, 0.5f, 0.5f);
    r.textures["srcSampler"] = flat(1, 1, 1);
    r.uniforms["blendFactor"] = weights;
    r.uniforms["wvpMatrix"] = std::vector<float>(16, 0.0f);
    const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
    // Checked before the pixel count, so that a run that failed outright is not taken for a quad
    // that covers nothing.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.written, 0u);
}

TEST(GuiShineShaderRun, TheCompositeAddsTheShaftsToTheFrameOrItsBlur) {
    const float blurred[3] = {0.2f, 0.4f, 0.6f};  // texture0: what the radial blur samples
    const float sharp[3] = {0.6f, 0.2f, 0.1f};    // texture1: the frame
    const float shafts[3] = {0.3f, 0.25f, 0.0f};  // texture2
    // Red in the half blurred case: 0.6 - 0.4 * 0.5 = 0.4 for the mix, times 0.75 is 0.3, plus 0.3
    // * 0.5 for the shafts makes 0.45.
    const struct {
        const char* what;
        float blurAlpha, backAlpha, shineAlpha;
    } cases[] = {
        {"frame plus shafts", 0.0f, 0.0f, 1.0f},  {"only the shafts", 0.0f, 1.0f, 1.0f},
        {"the frame alone", 0.0f, 0.0f, 0.0f},    {"half blurred, weaker", 0.5f, 0.25f, 0.5f},
        {"clamped to 0-1", 2.0f, -1.0f, 3.0f},    {"a negative blur alpha is none", -1.0f, 0.25f, 0.5f},
        {"no blur, clamped", 0.0f, -1.0f, 3.0f},
    };
    // Sixteen weights of 1 / 16 add up to 1, so blurring a flat texture returns its own colour and
    // the step length has no effect on the result.
    std::vector<float> weights(16, 1.0f / 16.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun r = run(GuiShineProgram::kCompositeVertex, GuiShineProgram::kCompositePixel, 0.3f, 0.7f);
        r.textures["texture0"] = flat(blurred[0], blurred[1], blurred[2]);
        r.textures["texture1"] = flat(sharp[0], sharp[1], sharp[2]);
        r.textures["texture2"] = flat(shafts[0], shafts[1], shafts[2]);
        r.uniforms["lightSource"] = {0.5f, 0.5f};
        r.uniforms["blurScale"] = {0.25f * 0.0625f};
        r.uniforms["blurAlpha"] = {c.blurAlpha};
        r.uniforms["backAlpha"] = {c.backAlpha};
        r.uniforms["shineAlpha"] = {c.shineAlpha};
        r.uniforms["weight"] = weights;
        const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
        ASSERT_TRUE(result.ok) << result.error;
        // The uniforms above get the raw values and only the expectation is clamped here, so the
        // out-of-range cases pass only if the program clamps them itself.
        const float b = std::clamp(c.blurAlpha, 0.0f, 1.0f), back = std::clamp(c.backAlpha, 0.0f, 1.0f),
                    shine = std::clamp(c.shineAlpha, 0.0f, 1.0f);
        const Float4 got = result.Colour(0, 0);
        for (int i = 0; i < 3; ++i) {
            const float m = sharp[i] + (blurred[i] - sharp[i]) * b;
            EXPECT_NEAR(got[std::size_t(i)], m * (1.0f - back) + shafts[i] * shine, 2e-4f) << i;
        }
        EXPECT_FLOAT_EQ(got[3], 1.0f);
        // Zero and negative shares both go on to the second run. The "clamped to 0-1" case stops
        // here, which is why "no blur, clamped" repeats its other two values with no blur.
        if (c.blurAlpha > 0.0f) continue;
        // Without a share of the blur the filter draws the sharp composite: the same pixels.
        ProgramRun sharpRun =
            run(GuiShineProgram::kCompositeSharpVertex, GuiShineProgram::kCompositeSharpPixel, 0.3f, 0.7f);
        // This run gets no texture0, blur scale or weights, only the two textures and two factors
        // that still count without the blur.
        sharpRun.textures["texture1"] = r.textures["texture1"];
        sharpRun.textures["texture2"] = r.textures["texture2"];
        sharpRun.uniforms["backAlpha"] = {c.backAlpha};
        sharpRun.uniforms["shineAlpha"] = {c.shineAlpha};
        const kiva_test::ProgramResult sharpResult = kiva_test::RunProgram(sharpRun);
        ASSERT_TRUE(sharpResult.ok) << sharpResult.error;
        // Compared exactly, alpha included, where the formula check above allows a tolerance:
        // switching between the two programs must not change a pixel.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(sharpResult.Colour(0, 0)[i], got[i]) << "sharp " << i;
    }
}

}  // namespace
}  // namespace vireo::gui::test
