// The boot logo's pixel programs on the software Vulkan device: the brightness scales the
// texel, the small logo stands in the middle of the screen with black around it, and the
// full-screen logo is white above the division and gold below it.
#include <app/common/gui/product/title/CompanyLogo.h>
#include <gtest/gtest.h>

#include "../../../../../../kiva/dw/Fixtures/ProgramRunner.h"

namespace vireo::gui::test {
namespace {

using kiva_test::Float4;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;

std::vector<std::uint8_t> code(bool fullScreen, bool pixel) {
    std::uint32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(CompanyLogo::programCode(fullScreen, pixel, &size));
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

// The program over a 1 x 1 target, every vertex with the texture coordinate.
Float4 run(bool fullScreen, float u, float v, float brightness, float screenWidth = 1280.0f, float screenHeight = 720.0f) {
    ProgramRun r;
    r.vertexBlob = code(fullScreen, false);
    r.pixelBlob = code(fullScreen, true);
    r.width = r.height = 1;
    r.target = RunnerFormat::kRGBA32F;
    RunnerTexture logo;
    logo.format = RunnerFormat::kRGBA32F;
    logo.texels = {0.8f, 0.6f, 0.4f, 1.0f};
    r.textures["s_logo"] = logo;
    r.uniforms["s_brightness"] = {brightness, brightness, brightness, brightness};
    if (fullScreen) {
        r.uniforms["s_division"] = {CompanyLogo::kDivision, CompanyLogo::kDivision, CompanyLogo::kDivision,
                                    CompanyLogo::kDivision};
    } else {
        r.uniforms["s_screenRectangle"] = {screenWidth, screenHeight, 0.0f, 0.0f};
        r.uniforms["s_textureRectangle"] = {CompanyLogo::kSmallWidth, CompanyLogo::kSmallHeight, 0.0f, 0.0f};
    }
    const float corners[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
    for (const auto& p : corners) {
        r.attributes["i.position"].push_back(Float4{p[0], p[1], 0, 0});
        r.attributes["i.uv"].push_back(Float4{u, v, 0, 0});
    }
    const kiva_test::ProgramResult result = kiva_test::RunProgram(r);
    EXPECT_TRUE(result.ok) << result.error;
    return result.ok ? result.Colour(0, 0) : Float4{-1, -1, -1, -1};
}

TEST(CompanyLogoShaderRun, TheSmallLogoStandsInTheMiddleAtItsBrightness) {
    struct Case {
        float u, v, brightness;
        float r, g, b;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 1.0f, 0.8f, 0.6f, 0.4f},
        {0.5f, 0.5f, 0.5f, 0.4f, 0.3f, 0.2f},  // half the texel
        {0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.05f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f},  // left of the logo
        {0.5f, 0.9f, 1.0f, 0.0f, 0.0f, 0.0f},   // below it
    };
    for (const Case& c : cases) {
        const Float4 got = run(false, c.u, c.v, c.brightness);
        EXPECT_NEAR(got[0], c.r, 2e-3f) << c.u << "," << c.v << " at " << c.brightness;
        EXPECT_NEAR(got[1], c.g, 2e-3f);
        EXPECT_NEAR(got[2], c.b, 2e-3f);
    }
}

TEST(CompanyLogoShaderRun, TheFullScreenLogoIsTintedByTheDivisionAtItsBrightness) {
    const Float4 top = run(true, 0.5f, 0.1f, 1.0f);
    EXPECT_NEAR(top[0], 0.8f, 2e-3f);
    EXPECT_NEAR(top[1], 0.8f, 2e-3f);
    EXPECT_NEAR(top[2], 0.8f, 2e-3f);
    const Float4 half = run(true, 0.5f, 0.1f, 0.5f);
    EXPECT_NEAR(half[0], 0.4f, 2e-3f) << "brightness 0.5 halves the texel";
    const Float4 low = run(true, 0.5f, 0.9f, 1.0f);
    EXPECT_NEAR(low[0], 0.8f, 2e-3f);
    EXPECT_NEAR(low[1], 0.64f, 2e-3f);
    EXPECT_NEAR(low[2], 0.32f, 2e-3f);
}

}  // namespace
}  // namespace vireo::gui::test
