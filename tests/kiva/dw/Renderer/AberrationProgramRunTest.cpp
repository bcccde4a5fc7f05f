// The chromatic-aberration programs on the software device: no fringe at the screen centre, a
// growing one away from it, and the compose pass that blends it by its alpha.
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace AberrationCode {
Alt::IHandle& AberrationPS();
Alt::IHandle& AberrationComposePS();
}  // namespace AberrationCode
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

RunnerTexture Flat(Float4 c) {
    RunnerTexture t;
    t.format = RunnerFormat::kRGBA32F;
    t.texels = {c[0], c[1], c[2], c[3]};
    return t;
}

// The aberration pass at one point p from the centre (in half widths).
Float4 AberrationAt(float px, float py) {
    ProgramRun run;
    run.pixelBlob = Code(R::AberrationCode::AberrationPS());
    run.target = RunnerFormat::kRGBA32F;
    run.textures["s_colorSampler"] = Flat({0.25f, 0.5f, 0.75f, 1});
    run.uniforms["s_refraction"] = {0.2f, 0.2f, 0.2f, 0.2f};
    run.uniforms["s_shear"] = {0.02f, 0.02f, 0.02f, 0.02f};
    run.uniforms["s_aspectReciprocal"] = {0.5f, 0.5f * 1280 / 720.0f, 0.5f, 0.5f};
    const float k = 2.0f * 640 / 12.0f;
    run.uniforms["s_screenSize"] = {k, k, k, k};
    const Float4 uv{0.5f + px * 0.5f, 0.5f, 0, 0}, p{px, py, 0, 0};
    run.attributes["uv0"] = {uv, uv, uv};
    run.attributes["uv1"] = {p, p, p};
    const ProgramResult r = RunProgram(run);
    EXPECT_TRUE(r.ok) << r.error;
    return r.ok ? r.Colour(1, 1) : Float4{-1, -1, -1, -1};
}

TEST(AberrationPrograms, NoFringeAtTheCentreAGrowingOneOutside) {
    const Float4 centre = AberrationAt(0, 0);
    EXPECT_FLOAT_EQ(centre[3], 0.0f);
    EXPECT_NEAR(centre[0], 0.25f, 1e-5f);  // a flat image keeps its channels
    EXPECT_NEAR(centre[2], 0.75f, 1e-5f);
    const float near = AberrationAt(0.2f, 0)[3], far = AberrationAt(0.9f, 0)[3];
    EXPECT_GT(near, 0.0f);
    EXPECT_GT(far, near);
    // |o| = 0.5 S (r^2 + R r) r at r = 0.2, times k.
    const float o = 0.5f * 0.02f * (0.04f + 0.2f * 0.2f) * 0.2f;
    EXPECT_NEAR(near, o * 2.0f * 640 / 12.0f, 1e-5f);
}

TEST(AberrationPrograms, ComposeBlendsByTheFringeAlpha) {
    for (float alpha : {0.0f, 0.5f, 1.0f}) {
        ProgramRun run;
        run.pixelBlob = Code(R::AberrationCode::AberrationComposePS());
        run.target = RunnerFormat::kRGBA32F;
        run.textures["s_colorSampler"] = Flat({1, 0, 0, 1});
        run.textures["s_aberrationSampler"] = Flat({0, 0, 1, alpha});
        run.attributes["uv0"] = {Float4{0.5f, 0.5f, 0, 0}, Float4{0.5f, 0.5f, 0, 0}, Float4{0.5f, 0.5f, 0, 0}};
        const ProgramResult r = RunProgram(run);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_NEAR(r.Colour(0, 0)[0], 1.0f - alpha, 1e-5f);
        EXPECT_NEAR(r.Colour(0, 0)[2], alpha, 1e-5f);
        EXPECT_FLOAT_EQ(r.Colour(0, 0)[3], 1.0f);
    }
}

}  // namespace
