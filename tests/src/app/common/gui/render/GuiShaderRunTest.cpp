// The GUI's programs on the software Vulkan device: each pixel mode with chosen texels, drawn
// as one full-screen triangle whose vertices share their texture coordinates and colour.
#include <app/common/gui/render/GuiRenderContext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../../../../kiva/dw/Fixtures/ProgramRunner.h"

namespace vireo::gui::test {
namespace {

using kiva_test::Float4;
using kiva_test::ProgramResult;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;

std::vector<std::uint8_t> code(bool pixel, int index) {
    std::uint32_t size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(guiProgramCode(pixel, index, &size));
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

RunnerTexture solid(Float4 texel) {
    RunnerTexture t;
    t.format = RunnerFormat::kRGBA32F;
    t.texels.assign(texel.begin(), texel.end());
    return t;
}

// One draw of mode over a target of width x height; clip = 1000 x NDC, so that the circle
// of modes 6 and 7 sees clip positions in the hundreds.
struct Draw {
    int mode = 1;
    float uv[2] = {0.5f, 0.5f};
    float uv2[2] = {65535.0f, 0.0f};
    Float4 colour{1, 1, 1, 1};  // R, G, B, A after the vertex program's rotation
    std::map<std::string, RunnerTexture> textures;
    std::map<std::string, std::vector<float>> uniforms;
    std::uint32_t width = 1, height = 1;

    ProgramResult run() const {
        ProgramRun r;
        r.vertexBlob = code(false, mode);
        r.pixelBlob = code(true, mode);
        r.width = width;
        r.height = height;
        r.target = RunnerFormat::kRGBA32F;
        r.textures = textures;
        r.uniforms = uniforms;
        r.uniforms["s_viewProjection"] = {1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1000};
        const float corners[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
        for (const auto& c : corners) {
            r.attributes["i.position"].push_back(Float4{c[0], c[1], uv[0], uv[1]});
            r.attributes["i.uv2"].push_back(Float4{uv2[0], uv2[1], 0, 0});
            // Stored A, R, G, B: the program rotates it into R, G, B, A.
            r.attributes["i.color"].push_back(Float4{colour[3], colour[0], colour[1], colour[2]});
        }
        return kiva_test::RunProgram(r);
    }
};

void expectColour(const ProgramResult& result, Float4 expected, float tolerance = 2e-3f, std::uint32_t x = 0,
                  std::uint32_t y = 0) {
    ASSERT_TRUE(result.ok) << result.error;
    const Float4 got = result.Colour(x, y);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "channel " << i;
}

constexpr float kHalfByte = 128.0f / 255.0f;  // a colour byte of 128: full intensity

TEST(GuiShaderRun, MaskedTexturedTextAndPlainModes) {
    const Float4 texel{0.5f, 0.25f, 1.0f, 0.8f};
    const float l = 0.299f * 0.5f + 0.587f * 0.25f + 0.114f * 1.0f;
    struct Case {
        int mode;
        bool masked;
        std::vector<float> saturation;  // mode 2: saturation, brightness
        Float4 expected;
    };
    const Case cases[] = {
        {1, false, {}, {0.5f, 0.25f, 1.0f, 0.8f * kHalfByte}},
        {1, true, {}, {0.5f, 0.25f, 1.0f, 0.8f * kHalfByte * 0.5f}},
        {2, false, {0.0f, 1.0f}, {l, l, l, 0.8f * kHalfByte}},
        {2, false, {1.0f, 0.5f}, {0.25f, 0.125f, 0.5f, 0.8f * kHalfByte}},
        {3, false, {}, {kHalfByte, kHalfByte, kHalfByte, 0.25f * kHalfByte}},
        {5, false, {}, {kHalfByte, kHalfByte, kHalfByte, 0.8f * 0.75f * kHalfByte}},
        {9, false, {}, {0.5f * kHalfByte, 0.25f * kHalfByte, kHalfByte, 0.8f * kHalfByte}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        Draw d;
        d.mode = c.mode;
        d.colour = {kHalfByte, kHalfByte, kHalfByte, kHalfByte};
        d.textures["s_colorSampler"] = solid(texel);
        d.textures["s_maskSampler"] = solid({0, 0, 0, 0.5f});
        if (c.masked) d.uv2[0] = 0.5f, d.uv2[1] = 0.5f;
        if (!c.saturation.empty()) {
            d.uniforms["s_saturation"] = {c.saturation[0]};
            d.uniforms["s_brightness"] = {c.saturation[1]};
        }
        expectColour(d.run(), c.expected);
    }
}

TEST(GuiShaderRun, OutlineWeightsFollowTheDistanceAndSkipTheBoxEdges) {
    struct Case {
        int dx, dy;
        float uv2x;
        float alpha;
    };
    const Case cases[] = {
        {1, 0, 0, 1.0f}, {1, 1, 0, 1.0f}, {2, 0, 0, 0.99f}, {0, -2, 0, 0.99f}, {2, 1, 0, 0.76f},
        {-1, 2, 0, 0.76f}, {2, 2, 0, 0.13f}, {-2, 0, 0, 0.99f}, {-2, 0, -1.5f, 0.0f}, {2, 0, 1.5f, 0.0f},
        {1, 0, 1.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " u2 " + std::to_string(c.uv2x));
        RunnerTexture glyph;
        glyph.width = glyph.height = 8;
        glyph.format = RunnerFormat::kRGBA32F;
        glyph.texels.assign(8 * 8 * 4, 0.0f);
        glyph.texels[((4 + c.dy) * 8 + (4 + c.dx)) * 4 + 1] = 1.0f;  // green
        Draw d;
        d.mode = 4;
        d.uv[0] = d.uv[1] = 4.5f / 8.0f;
        d.uv2[0] = c.uv2x;
        d.uv2[1] = 0.0f;
        d.colour = {0.2f, 0.4f, 0.6f, 1.0f};
        d.textures["s_colorSampler"] = glyph;
        d.uniforms["s_textureSizeRCP"] = {1.0f / 8.0f, 1.0f / 8.0f};
        d.uniforms["s_hemColor"] = {0.9f, 0.8f, 0.7f, 1.0f};
        expectColour(d.run(), {0.9f, 0.8f, 0.7f, c.alpha});
    }
    // Inside the glyph: its colour over the hem colour by the coverage.
    RunnerTexture half = solid({0, 0.5f, 0, 1});
    Draw d;
    d.mode = 4;
    d.colour = {0.2f, 0.4f, 0.6f, 0.5f};
    d.textures["s_colorSampler"] = half;
    d.uniforms["s_textureSizeRCP"] = {1, 1};
    d.uniforms["s_hemColor"] = {1.0f, 0.0f, 0.0f, 1.0f};
    expectColour(d.run(), {0.6f, 0.2f, 0.3f, 0.5f});
}

TEST(GuiShaderRun, NavigationMapChannelsAndTheCircleClip) {
    struct Case {
        Float4 texel;
        std::vector<float> channel;
        float u;
        Float4 expected;
    };
    const Float4 c{0.5f, 0.5f, 1.0f, 0.8f};
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f, 0.0f}, {1, 0, 0}, 0.5f, {0.5f, 0.5f, 1.0f, 0.8f}},
        {{0.0f, 0.4f, 0.0f, 1.0f}, {1, 0, 0}, 0.5f, {0.2f, 0.2f, 0.4f, 0.0f}},   // green not above 0.5
        {{0.2f, 1.0f, 1.0f, 1.0f}, {0, 0, 1}, 0.5f, {0.5f, 0.5f, 1.0f, 0.0f}},   // red above 0.1 with z
        {{0.05f, 1.0f, 1.0f, 1.0f}, {0, 0, 1}, 0.5f, {0.5f, 0.5f, 1.0f, 0.8f}},
        {{0.5f, 1.0f, 0.0f, 1.0f}, {-1, 0, 0}, 0.5f, {0.5f, 0.5f, 1.0f, 0.0f}},  // s not above 0
        {{0.0f, 1.0f, 0.0f, 1.0f}, {1, 0, 0}, 1.5f, {0.0f, 0.0f, 0.0f, 0.0f}},   // outside the texture
    };
    for (const Case& k : cases) {
        Draw d;
        d.mode = 6;
        d.uv[0] = k.u;
        d.colour = c;
        d.textures["s_colorSampler"] = solid(k.texel);
        d.uniforms["s_mapColorChannel"] = k.channel;
        d.uniforms["s_clipNaviCircle"] = {0.0f};
        expectColour(d.run(), k.expected);
    }
    // The circle of radius 174.34471 around (747, 555), y squeezed by 0.5625, in clip units.
    for (int mode : {6, 7}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Draw d;
        d.mode = mode;
        d.width = d.height = 128;
        d.colour = {kHalfByte, kHalfByte, kHalfByte, 1.0f};
        d.textures["s_colorSampler"] = solid({0.0f, 1.0f, 0.0f, 1.0f});
        d.uniforms["s_mapColorChannel"] = {1, 0, 0};
        d.uniforms["s_clipNaviCircle"] = {1.0f};
        ProgramResult r = d.run();
        ASSERT_TRUE(r.ok) << r.error;
        int inside = 0;
        for (std::uint32_t y = 0; y < 128; ++y)
            for (std::uint32_t x = 0; x < 128; ++x) {
                // Direct3D 9 puts pixel centres on whole coordinates.
                const float X = (2.0f * float(x) / 128.0f - 1.0f) * 1000.0f;
                const float Y = (1.0f - 2.0f * float(y) / 128.0f) * 1000.0f;
                const float distance = std::sqrt((X - 747.0f) * (X - 747.0f) + 0.5625f * 0.5625f * (Y - 555.0f) * (Y - 555.0f));
                if (std::fabs(distance - 174.34471f) < 2.0f) continue;  // on the edge either answer is right
                const Float4 got = r.Colour(x, y);
                if (distance >= 174.34471f) {
                    EXPECT_EQ(got, (Float4{1, 1, 1, 0})) << x << "," << y;
                } else {
                    ++inside;
                    EXPECT_NEAR(got[3], 1.0f, 1e-3f) << x << "," << y;
                }
            }
        EXPECT_GT(inside, 100);
    }
}

TEST(GuiShaderRun, ArcRingCoverageAndAngleCut) {
    struct Case {
        float u, v;
        float alpha;
    };
    // Radius 0.5, soft edge 0.1, arc up to half a turn.
    const Case cases[] = {
        {0.0f, -0.75f, 1.0f}, {0.0f, -0.45f, 0.5f}, {0.0f, -1.05f, 0.5f}, {0.0f, -1.2f, 0.0f},
        {0.75f, 0.0f, 1.0f},  // a quarter turn
        {-0.75f, 0.0f, 0.0f}, // three quarters: past the cut
        {0.0f, 0.75f, 0.0f},  // exactly half a turn is cut too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.u) + "," + std::to_string(c.v));
        Draw d;
        d.mode = 8;
        d.uv[0] = c.u;
        d.uv[1] = c.v;
        d.colour = {1, 1, 1, 1};
        d.textures["s_colorSampler"] = solid({1, 1, 1, 1});
        d.uniforms["s_begColor"] = {1, 0, 0, 1};
        d.uniforms["s_endColor"] = {0, 0, 1, 1};
        d.uniforms["s_texRect"] = {0, 0, 1, 1};
        d.uniforms["s_angle"] = {3.14159265f};
        d.uniforms["s_radius"] = {0.5f};
        d.uniforms["s_tpd"] = {0.1f};
        ProgramResult r = d.run();
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.Colour(0, 0)[3], c.alpha, 2e-3f);
    }
    // The colour runs from the begin colour at the start of the turn to the end colour.
    Draw d;
    d.mode = 8;
    d.uv[0] = 0.75f;
    d.uv[1] = 0.0f;  // a quarter turn: t = 0.25
    d.textures["s_colorSampler"] = solid({1, 1, 1, 1});
    d.uniforms["s_begColor"] = {1, 0, 0, 1};
    d.uniforms["s_endColor"] = {0, 0, 1, 1};
    d.uniforms["s_texRect"] = {0, 0, 1, 1};
    d.uniforms["s_angle"] = {6.2831853f};
    d.uniforms["s_radius"] = {0.5f};
    d.uniforms["s_tpd"] = {0.1f};
    expectColour(d.run(), {0.75f, 0.0f, 0.25f, 1.0f});
}

}  // namespace
}  // namespace vireo::gui::test
