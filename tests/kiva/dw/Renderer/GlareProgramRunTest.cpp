// The glare filters' blur program on the software device: a bright pixel blooms evenly, and
// one at a level's edge loses the taps that fall outside instead of smearing the edge.
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace GlareCode {
Alt::IHandle& GlareVS();
Alt::IHandle& GL_Blur();
}  // namespace GlareCode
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

// The horizontal blur of a 16 x 1 level holding one pixel of value 1 at x.
ProgramResult BlurRow(std::uint32_t bright) {
    ProgramRun run;
    run.pixelBlob = Code(R::GlareCode::GL_Blur());
    run.width = 16;
    run.height = 1;
    run.target = RunnerFormat::kRGBA32F;
    RunnerTexture level;
    level.width = 16;
    level.format = RunnerFormat::kRGBA32F;
    level.border = true;
    for (std::uint32_t x = 0; x < 16; ++x) level.texels.insert(level.texels.end(), {x == bright ? 1.0f : 0, 0, 0, 1});
    run.textures["s_colorSampler"] = level;
    float n[5];
    R::GlareFilter::BlurWeights(n);
    run.uniforms["s_blendFactor0"] = {n[0], n[1], n[2], n[3]};
    run.uniforms["s_blendFactor1"] = {n[4], 0, 0, 0};
    run.uniforms["s_texelOffset0"] = {1 / 16.0f, 0, 2 / 16.0f, 0};
    run.uniforms["s_texelOffset1"] = {3 / 16.0f, 0, 4 / 16.0f, 0};
    // The filter's own vertex program on the full-screen triangle.
    run.vertexBlob = Code(R::GlareCode::GlareVS());
    float v[15];
    R::FilterPass::FullScreenTriangle(16, 1, v);
    for (int i = 0; i < 3; ++i) {
        run.attributes["position"].push_back(Float4{v[i * 5], v[i * 5 + 1], v[i * 5 + 2], 1});
        run.attributes["uv"].push_back(Float4{v[i * 5 + 3], v[i * 5 + 4], 0, 0});
    }
    return RunProgram(run);
}

TEST(GlarePrograms, ABrightPixelBloomsSymmetrically) {
    float n[5];
    R::GlareFilter::BlurWeights(n);
    const ProgramResult r = BlurRow(8);
    ASSERT_TRUE(r.ok) << r.error;
    float sum = 0;
    for (std::uint32_t x = 0; x < 16; ++x) sum += r.Colour(x, 0)[0];
    EXPECT_NEAR(sum, 1.0f, 1e-4f);
    for (int k = 0; k <= 4; ++k) {
        EXPECT_NEAR(r.Colour(8 + k, 0)[0], n[k], 1e-4f) << k;
        EXPECT_NEAR(r.Colour(8 - k, 0)[0], n[k], 1e-4f) << k;
    }
    EXPECT_NEAR(r.Colour(2, 0)[0], 0.0f, 1e-6f);
}

TEST(GlarePrograms, AtTheEdgeTheOutsideTapsReadBlack) {
    float n[5];
    R::GlareFilter::BlurWeights(n);
    const ProgramResult r = BlurRow(0);
    ASSERT_TRUE(r.ok) << r.error;
    float sum = 0;
    for (std::uint32_t x = 0; x < 16; ++x) sum += r.Colour(x, 0)[0];
    // Half the kernel falls outside: energy lost, and the edge pixel is not brightened by
    // clamped taps.
    EXPECT_NEAR(sum, n[0] + n[1] + n[2] + n[3] + n[4], 1e-4f);
    EXPECT_NEAR(r.Colour(0, 0)[0], n[0], 1e-4f);
}

}  // namespace
