// The render interface's own program pairs on the software device: each vertex program must
// hand the device a position (or nothing is drawn) and each pair must give its colour.
#include <Kiva/Engine/Dw/RenderInterface/BuiltinShaderCode.h>
#include <gtest/gtest.h>

#include "../Fixtures/ProgramRunner.h"

namespace {

namespace code = ::Varn::Kiva::Engine::Dw::RenderInterface::BuiltinCode;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using kiva_test::Float4;
using kiva_test::ProgramRun;
using kiva_test::RunnerTexture;
using kiva_test::RunProgram;

// Copies the bytes out of the handle, so each run holds its own program code.
std::vector<std::uint8_t> Code(Alt::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

// Supplies a single texel and leaves the size at the runner's default. With clamping, a lookup at
// any uv gives the same value, so the expected colours do not depend on filtering or on exact
// coordinates.
RunnerTexture Flat(const Float4& texel) {
    RunnerTexture t;
    t.format = kiva_test::RunnerFormat::kRGBA32F;
    t.texels.assign(texel.begin(), texel.end());
    t.clamp = true;
    return t;
}

TEST(BuiltinPrograms, EveryPairCoversTheTargetWithItsColour) {
    // With identity matrices the default pair leaves the positions as given, so the same
    // clip-space triangle serves every case.
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Holds the functions that return the programs, not the handles, so a program is fetched only
    // when its case runs. Uniforms and textures are keyed by their names in the program.
    struct Case {
        const char* what;
        Alt::IHandle& (*vertex)();
        Alt::IHandle& (*pixel)();
        std::map<std::string, std::vector<float>> uniforms;
        std::map<std::string, RunnerTexture> textures;
        Float4 colour;     // the vertex colour input
        Float4 expected;
    };
    // The expected values follow from the inputs. Screen multiplies texture, uniform and vertex
    // colour: green is 0.5 * 0.5 * 1 = 0.25. Fade at alpha 0.25 keeps 0.75 of the red source and
    // takes 0.25 of the blue destination.
    const Case cases[] = {
        {"solid colour", code::SolidColorVS, code::SolidColorPS, {{"s_color", {0.25f, 0.5f, 0.75f, 1}}}, {},
         {0, 0, 0, 0}, {0.25f, 0.5f, 0.75f, 1}},
        {"fill", code::FillVS, code::FillPS, {{"s_color", {0.5f, 0.25f, 0, 1}}}, {}, {0, 0, 0, 0},
         {0.5f, 0.25f, 0, 1}},
        {"default", code::DefaultVS, code::DefaultPS,
         {{"s_worldMatrix", identity}, {"s_viewProjectionMatrix", identity}}, {}, {0.5f, 0.25f, 1, 1},
         {0.5f, 0.25f, 1, 1}},
        {"screen", code::ScreenVS, code::ScreenPS, {{"s_color", {1, 0.5f, 1, 1}}},
         {{"s_source", Flat({0.5f, 0.5f, 0.5f, 1})}}, {1, 1, 1, 1}, {0.5f, 0.25f, 0.5f, 1}},
        {"fade", code::FadeVS, code::FadePS, {{"s_alpha", {0.25f, 0, 0, 0}}},
         {{"s_source", Flat({1, 0, 0, 1})}, {"s_destination", Flat({0, 0, 1, 1})}}, {0, 0, 0, 0},
         {0.75f, 0, 0.25f, 1}},
        {"upscale", code::UpscaleVS, code::UpscalePS, {{"s_size", {1, 1, 1, 1}}},
         {{"s_sourceSampler", Flat({0.2f, 0.4f, 0.6f, 1})}}, {0, 0, 0, 0}, {0.2f, 0.4f, 0.6f, 1}},
    };
    // One oversized triangle covers the whole clip square from -1 to 1: its long side is the line
    // x + y = 2, which only touches the corner (1, 1).
    const Float4 corners[3] = {{-1, -1, 0, 1}, {-1, 3, 0, 1}, {3, -1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        run.vertexBlob = Code(c.vertex());
        run.pixelBlob = Code(c.pixel());
        run.uniforms = c.uniforms;
        run.textures = c.textures;
        run.target = kiva_test::RunnerFormat::kRGBA32F;
        for (const Float4& p : corners) {
            run.attributes["position"].push_back(p);
            run.attributes["color"].push_back(c.colour);
            // Maps clip space to texture space with v pointing down: (-1, -1) gives (0, 1), (-1,
            // 3) gives (0, -1) and (3, -1) gives (2, 1). Across the visible square uv therefore
            // runs from 0 to 1.
            run.attributes["uv"].push_back({(p[0] + 1) / 2, (1 - p[1]) / 2, 0, 0});
        }
        const auto r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        // The whole 4 x 4 target. A vertex program that puts its position in the wrong place would
        // cover fewer pixels, and this fails before any colour is compared.
        EXPECT_EQ(r.covered, 16u);
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x) {
                const Float4 got = r.Colour(x, y);
                for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-4f) << x << "," << y;
            }
    }
}

}  // namespace
