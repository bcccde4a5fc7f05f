// The now-loading veil's pixel program on the software Vulkan device: the tiled scan-line
// colour and the diagonal alpha ramp, as a table of texture coordinates.
#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <gtest/gtest.h>

#include "../../../../../kiva/dw/Fixtures/ProgramRunner.h"

namespace vireo::gui::test {
namespace {

using filter::GuiNowLoadingFilter;
using kiva_test::Float4;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;

// programCode writes the size through the pointer, so the call has to finish before the size is
// read. The vector takes its own copy of the bytes.
std::vector<std::uint8_t> code(bool pixel) {
    std::uint32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(GuiNowLoadingFilter::programCode(pixel, &size));
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

TEST(GuiNowLoadingShaderRun, TheRampIsClearBeforeTheGradationLineAndTheBaseAlphaAtTheFarCorner) {
    const float baseAlpha = 0.6f;
    struct Case {
        float u, v;
        float ramp;
    };
    // The ramp values fit ((u + v) / 2 - 0.6) / 0.4, clamped at 0. For (1.0, 0.6) the mean is 0.8,
    // which gives 0.2 / 0.4 = 0.5, while (0.6, 0.6) lies on the line itself and gives 0.
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.6f, 0.6f, 0.0f}, {1.0f, 0.6f, 0.5f}, {1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        ProgramRun r;
        r.vertexBlob = code(false);
        r.pixelBlob = code(true);
        r.width = r.height = 1;
        r.target = RunnerFormat::kRGBA32F;
        RunnerTexture scline;
        scline.format = RunnerFormat::kRGBA32F;
        // With a single texel the tiling cannot change the sampled colour, so one expected colour
        // serves every case.
        scline.texels = {0.8f, 0.4f, 0.2f, 1.0f};
        r.textures["srcSCLineSampler"] = scline;
        r.uniforms["scLineWidth"] = {GuiNowLoadingFilter::kScanLineWidth};
        r.uniforms["scLineHeight"] = {GuiNowLoadingFilter::kScanLineHeight};
        r.uniforms["scLineAlpha"] = {GuiNowLoadingFilter::kScanLineAlpha};
        r.uniforms["baseAlpha"] = {baseAlpha};
        r.uniforms["gradationLine"] = {GuiNowLoadingFilter::kGradationLine};
        r.uniforms["animationUV"] = {0.0f};
        // One triangle over the whole target, every vertex with the case's coordinate.
        const float corners[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
        // All three vertices carry the same coordinate, so interpolation leaves it unchanged and
        // the single pixel is shaded at exactly (u, v).
        for (const auto& p : corners) {
            r.attributes["i.position"].push_back(Float4{p[0], p[1], 0, 0});
            r.attributes["i.uv"].push_back(Float4{c.u, c.v, 0, 0});
        }
        const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
        ASSERT_TRUE(result.ok) << result.error;
        const Float4 got = result.Colour(0, 0);
        // The colour is expected at half the texel, 0.8 to 0.4, whatever the ramp is. Only the
        // alpha channel follows the coordinate.
        EXPECT_NEAR(got[0], 0.4f, 2e-3f) << c.u << "," << c.v;
        EXPECT_NEAR(got[1], 0.2f, 2e-3f);
        EXPECT_NEAR(got[2], 0.1f, 2e-3f);
        EXPECT_NEAR(got[3], c.ramp * baseAlpha, 2e-3f) << c.u << "," << c.v;
    }
}

}  // namespace
}  // namespace vireo::gui::test
