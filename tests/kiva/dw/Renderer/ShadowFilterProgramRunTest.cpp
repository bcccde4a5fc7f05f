// The shadow filter's programs on the software device: the depth copy's pick of each 2x2
// block, the cascade resolve against a synthetic atlas, the depth-aware blur and the bilateral
// upsample.
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace ShadowFilterCode {
Alt::IHandle& ShadowCopyVS(); Alt::IHandle& ShadowCopyPS(); Alt::IHandle& ShadowResolveVS();
Alt::IHandle& ShadowResolvePS(); Alt::IHandle& ShadowBlurVS(); Alt::IHandle& ShadowBlurPS();
Alt::IHandle& ShadowUpsampleVS(); Alt::IHandle& ShadowUpsamplePS(); Alt::IHandle& ShadowBlobVS();
Alt::IHandle& ShadowBlobPS();
}  // namespace ShadowFilterCode
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace {

namespace Code = ::Varn::Kiva::Engine::Dw::Renderer::ShadowFilterCode;
using kiva_test::Float4;
using kiva_test::ProgramResult;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;
using kiva_test::RunProgram;

std::vector<std::uint8_t> Blob(::Varn::Kiva::Engine::Memory::Alternative::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

// A point-sampled, clamped float texture of one value per texel (rows top down).
RunnerTexture Values(std::uint32_t w, std::uint32_t h, const std::vector<float>& v) {
    RunnerTexture t;
    t.width = w;
    t.height = h;
    t.format = RunnerFormat::kRGBA32F;
    t.clamp = true;
    for (float x : v) t.texels.insert(t.texels.end(), {x, x, x, x});
    return t;
}

// The full-screen pass over a target of w x h: the filter's own triangle and surface size.
ProgramRun Pass(::Varn::Kiva::Engine::Memory::Alternative::IHandle& vs,
                ::Varn::Kiva::Engine::Memory::Alternative::IHandle& ps, std::uint32_t w, std::uint32_t h) {
    ProgramRun run;
    run.vertexBlob = Blob(vs);
    run.pixelBlob = Blob(ps);
    run.width = w;
    run.height = h;
    run.target = RunnerFormat::kRGBA32F;
    run.attributes["position"] = {Float4{-1, 1, 0, 1}, Float4{-1, -3, 0, 1}, Float4{3, 1, 0, 1}};
    run.uniforms["s_surfaceSize"] = {float(w), float(h), 0, 1};
    return run;
}

TEST(ShadowFilterPrograms, DepthCopyTakesTexel2x2yPlus1) {
    std::vector<float> e;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) e.push_back(float(x + 10 * y));
    ProgramRun run = Pass(Code::ShadowCopyVS(), Code::ShadowCopyPS(), 4, 2);
    run.textures["s_depthSampler"] = Values(8, 4, e);
    run.uniforms["s_screenReciprocal"] = {1.0f / 4, 1.0f / 2, 0, 0};
    const ProgramResult r = RunProgram(run);
    ASSERT_TRUE(r.ok) << r.error;
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const float want = float(2 * x + 10 * (2 * y + 1));
            for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(want, r.Colour(x, y)[std::size_t(c)]) << x << "," << y;
        }
}

// The resolve over one row of pixels at the given view distances, against an atlas whose near
// half holds depth 0.3 and far half 0.6. The columns send every pixel to the middle of its
// cascade's half with receiver depth distance / 20.
ProgramResult Resolve(const std::vector<float>& distances) {
    const auto w = std::uint32_t(distances.size());
    ProgramRun run = Pass(Code::ShadowResolveVS(), Code::ShadowResolvePS(), w, 1);
    run.textures["s_depthSampler"] = Values(w, 1, distances);
    run.textures["s_shadowAtlasSampler"] = Values(2, 4, {0.3f, 0.3f, 0.3f, 0.3f, 0.6f, 0.6f, 0.6f, 0.6f});
    run.textures["s_randomSampler"] = Values(1, 1, {1.0f});
    // A projection with P00 = P11 = 1 and P23 = -1: the view ray's z is -1.
    run.uniforms["s_projectionReciprocal"] = {1, 1, -1, 0};
    run.uniforms["s_viewBound"] = {2, 10, 25, 25};
    run.uniforms["s_screenReciprocal"] = {1.0f / float(w), 1, 0, 0};
    run.uniforms["s_viewShadowMatrixNearColumn0"] = {0, 0, 0, 0.5f};
    run.uniforms["s_viewShadowMatrixNearColumn1"] = {0, 0, 0, 0.25f};
    run.uniforms["s_viewShadowMatrixNearColumn2"] = {0, 0, -0.05f, 0};
    run.uniforms["s_viewShadowMatrixNearColumn3"] = {0, 0, 0, 1};
    run.uniforms["s_viewShadowMatrixFarColumn0"] = {0, 0, 0, 0.5f};
    run.uniforms["s_viewShadowMatrixFarColumn1"] = {0, 0, 0, 0.75f};
    run.uniforms["s_viewShadowMatrixFarColumn2"] = {0, 0, -0.05f, 0};
    run.uniforms["s_viewShadowMatrixFarColumn3"] = {0, 0, 0, 1};
    run.uniforms["s_shadowRatio0"] = {0.125f, 0.125f, 0.125f, 0.125f};
    run.uniforms["s_shadowRatio1"] = {0.125f, 0.125f, 0.125f, 0.125f};
    return RunProgram(run);
}

TEST(ShadowFilterPrograms, ResolvePicksTheCascadeByDistanceAndComparesDepths) {
    struct Case {
        float distance;
        float alpha;
        const char* why;
    } cases[] = {
        {5, 1, "near cascade, receiver 0.25 in front of the caster at 0.3"},
        {8, 0, "near cascade, receiver 0.4 behind it"},
        {9.9f, 0, "still near: 0.495 behind 0.3"},
        {10, 1, "far cascade from d0 on: 0.5 in front of 0.6"},
        {14, 0, "far cascade, 0.7 behind 0.6"},
        {24.9f, 0, "far cascade up to the shadow end"},
        {25, 1, "at the shadow end: lit whatever the map"},
        {40, 1, "beyond it"},
    };
    std::vector<float> distances;
    for (const Case& c : cases) distances.push_back(c.distance);
    const ProgramResult r = Resolve(distances);
    ASSERT_TRUE(r.ok) << r.error;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        EXPECT_NEAR(cases[i].alpha, r.Colour(std::uint32_t(i), 0)[3], 1e-5f) << cases[i].why;
        EXPECT_FLOAT_EQ(1.0f, r.Colour(std::uint32_t(i), 0)[0]) << "colour stays white";
    }
}

// The horizontal blur step at the centre of five texels: alpha 1 at the centre, 0 around it.
float BlurCentre(const std::vector<float>& depths) {
    ProgramRun run = Pass(Code::ShadowBlurVS(), Code::ShadowBlurPS(), 5, 1);
    run.textures["s_colorSampler"] = Values(5, 1, {0, 0, 1, 0, 0});
    run.textures["s_depthSampler"] = Values(5, 1, depths);
    const float g0 = 0.32938075f, g1 = 0.24077734f, g2 = 0.09453228f, m = 20.0f;
    const float steps[4] = {-1, 1, -2, 2}, side[4] = {g1, g1, g2, g2};
    run.uniforms["s_blurWeight"] = {g0, g0, g0, g0};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        run.uniforms["s_blurOffset" + n] = {steps[i] / 5, 0, 0, 0};
        run.uniforms["s_blurWeight" + n] = {side[i], side[i], side[i], side[i]};
        run.uniforms["s_blurEdge" + n] = {m * side[i], m * side[i], m * side[i], m * side[i]};
    }
    const ProgramResult r = RunProgram(run);
    EXPECT_TRUE(r.ok) << r.error;
    return r.ok ? r.Colour(2, 0)[3] : -1.0f;
}

TEST(ShadowFilterPrograms, BlurWeighsNeighboursByDepth) {
    const float g0 = 0.32938075f, g2 = 0.09453228f;
    // Equal depths: the Gaussian alone, whose weights sum to 1.
    EXPECT_NEAR(g0, BlurCentre({0.5f, 0.5f, 0.5f, 0.5f, 0.5f}), 1e-5f);
    // Neighbours one texel away and 0.05 deeper get no weight.
    EXPECT_NEAR(g0 / (g0 + 2 * g2), BlurCentre({0.5f, 0.55f, 0.5f, 0.55f, 0.5f}), 1e-4f);
    // Every neighbour far off in depth: the centre alone.
    EXPECT_NEAR(1.0f, BlurCentre({0.9f, 0.1f, 0.5f, 0.9f, 0.1f}), 1e-5f);
}

// Pixel 1 of a 4 x 2 mask from two low-resolution texels (alpha 0 and 1, depth 0.2 and 0.8).
float UpsampleAt(float fullDepth) {
    ProgramRun run = Pass(Code::ShadowUpsampleVS(), Code::ShadowUpsamplePS(), 4, 2);
    run.textures["s_colorSampler"] = Values(2, 1, {0, 1});
    run.textures["s_depthSampler"] = Values(2, 1, {0.2f, 0.8f});
    run.textures["s_fullDepthSampler"] = Values(4, 2, std::vector<float>(8, fullDepth));
    const float tx = 0.5f / 4, ty = 0.5f / 2;
    run.uniforms["s_bilateralOffset0"] = {3 * tx, 3 * ty, 0, 0};
    run.uniforms["s_bilateralOffset1"] = {-1 * tx, 3 * ty, 0, 0};
    run.uniforms["s_bilateralOffset2"] = {3 * tx, -1 * ty, 0, 0};
    run.uniforms["s_bilateralOffset3"] = {-1 * tx, -1 * ty, 0, 0};
    const ProgramResult r = RunProgram(run);
    EXPECT_TRUE(r.ok) << r.error;
    return r.ok ? r.Colour(1, 0)[3] : -1.0f;
}

TEST(ShadowFilterPrograms, UpsampleFavoursTheSampleNearestInDepth) {
    // Equally far from both: the bilinear weights, 1/16 + 3/16 on the right texel.
    EXPECT_NEAR(0.25f, UpsampleAt(0.5f), 1e-4f);
    EXPECT_GT(UpsampleAt(0.8f), 0.999f);
    EXPECT_LT(UpsampleAt(0.2f), 0.001f);
}

// The blob programs over a 4 x 4 buffer whose depth is 5 everywhere, with identity world-view
// and world-projection: pixel (x, y) then sees the view point 5 x (clip x, clip y, -1), 2.5
// apart from pixel to pixel. One triangle covers the screen in place of a box.
ProgramResult Blobs(Float4 centreRadius, Float4 axisHalfLength) {
    ProgramRun run;
    run.vertexBlob = Blob(Code::ShadowBlobVS());
    run.pixelBlob = Blob(Code::ShadowBlobPS());
    run.target = RunnerFormat::kRGBA32F;
    run.attributes["position"] = {Float4{-1, 1, 0, 1}, Float4{-1, -3, 0, 1}, Float4{3, 1, 0, 1}};
    run.attributes["centre"] = {centreRadius, centreRadius, centreRadius};
    run.attributes["axis"] = {axisHalfLength, axisHalfLength, axisHalfLength};
    run.uniforms["s_surfaceSize"] = {4, 4, 0, 1};
    run.uniforms["s_projectionReciprocal"] = {1, 1, -1, 0};
    run.uniforms["s_worldProjectionMatrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    run.uniforms["s_worldViewMatrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    run.uniforms["s_screenReciprocal"] = {0.25f, 0.25f, 0, 0};
    run.uniforms["s_shadeFactor"] = {0.5f, 0, 0, 0};
    run.textures["s_depthSampler"] = Values(4, 4, std::vector<float>(16, 5.0f));
    return RunProgram(run);
}

TEST(ShadowFilterPrograms, BlobShadeRisesFromTheShadeFactorToOneAtThreeRadii) {
    // A sphere of radius 1.25 at the point of pixel (1, 1).
    const ProgramResult r = Blobs({-1.25f, 1.25f, -5, 1.25f}, {1, 0, 0, 0});
    ASSERT_TRUE(r.ok) << r.error;
    const float twoRadii = 3.73f / 4.73f;
    struct Case {
        std::uint32_t x, y;
        float shade;
    } cases[] = {{1, 1, 0.5f}, {2, 1, twoRadii}, {0, 1, twoRadii}, {1, 2, twoRadii}, {3, 1, 1.0f}, {3, 3, 1.0f}};
    for (const Case& c : cases) {
        const Float4 got = r.Colour(c.x, c.y);
        EXPECT_NEAR(c.shade, got[0], 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(c.shade, got[2], 1e-4f) << c.x << "," << c.y;
    }
    EXPECT_NEAR(0.7886f, twoRadii, 1e-4f);
}

TEST(ShadowFilterPrograms, BlobShadeMeasuresToTheSegment) {
    // A segment from the point of pixel (1, 1) to that of pixel (2, 1), radius 1.25.
    const ProgramResult r = Blobs({0, 1.25f, -5, 1.25f}, {1, 0, 0, 1.25f});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(0.5f, r.Colour(1, 1)[0], 1e-4f) << "on the segment";
    EXPECT_NEAR(0.5f, r.Colour(2, 1)[0], 1e-4f) << "on the segment";
    EXPECT_NEAR(3.73f / 4.73f, r.Colour(3, 1)[0], 1e-4f) << "two radii past its end";
    EXPECT_NEAR(3.73f / 4.73f, r.Colour(1, 2)[0], 1e-4f) << "two radii beside it";
    EXPECT_NEAR(1.0f, r.Colour(2, 3)[0], 1e-4f) << "four radii beside it";
}

}  // namespace
