// The anti-alias programs on the software device: a hard vertical edge (luma in alpha) comes
// out blended on both sides of the edge, flat areas keep their colour, alpha is 1.
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <gtest/gtest.h>

#include <cmath>

#include "../Fixtures/ProgramRunner.h"

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace AntiAliasCode {
// Declared here by hand, so the namespace and signature must match the definitions or the test
// does not link.
Alt::IHandle& AntiAliasVS();
Alt::IHandle& AntiAliasPS();
}  // namespace AntiAliasCode
}  // namespace Varn::Kiva::Engine::Dw::Renderer

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using kiva_test::Float4;
using kiva_test::ProgramResult;
using kiva_test::ProgramRun;
using kiva_test::RunnerFormat;
using kiva_test::RunnerTexture;
using kiva_test::RunProgram;

// Small, yet wide enough for the edge test: with the edge between columns 3 and 4, columns 0, 1, 6
// and 7 each have two columns between them and the edge.
constexpr std::uint32_t kW = 8, kH = 4;

// Copies the program's bytes, so the run owns its blob and does not depend on the handle's memory
// afterwards.
std::vector<std::uint8_t> Code(R::Alt::IHandle& handle) {
    const auto* bytes = static_cast<const std::uint8_t*>(handle.GetAddress());
    return std::vector<std::uint8_t>(bytes, bytes + handle.GetSize());
}

// Both programs over a kW x kH source through the filter's own triangle and constants, with
// the sampler of the pass (linear, clamped).
ProgramResult RunOver(const std::vector<Float4>& texels) {
    // The texels must be kW * kH in number, row by row, because they are flattened below with no
    // size check.
    ProgramRun run;
    run.vertexBlob = Code(R::AntiAliasCode::AntiAliasVS());
    run.pixelBlob = Code(R::AntiAliasCode::AntiAliasPS());
    run.target = RunnerFormat::kRGBA32F;
    run.width = kW;
    run.height = kH;
    // Three vertices of five floats each: x, y, z, u, v. Vertex i starts at i * 5, so its uv sits
    // at i * 5 + 3 and i * 5 + 4. The position's w is not in the array and is filled in as 1.
    float v[15];
    R::FilterPass::FullScreenTriangle(kW, kH, v);
    for (int i = 0; i < 3; ++i) {
        run.attributes["position"].push_back(Float4{v[i * 5], v[i * 5 + 1], v[i * 5 + 2], 1});
        run.attributes["uv"].push_back(Float4{v[i * 5 + 3], v[i * 5 + 4], 0, 0});
    }
    // The constants come from the filter's own static functions, so a change that makes them
    // disagree with the programs shows up in these tests.
    const R::Float4 r = R::AntiAliasFilter::ReciprocalTextureNeighborhood(kW, kH);
    const R::Float4 n = R::AntiAliasFilter::NeighborhoodValue(kW, kH);
    run.uniforms["s_reciprocalTextureNeighborhood"] = {r[0], r[1], r[2], r[3]};
    run.uniforms["s_neighborhoodValue"] = {n[0], n[1], n[2], n[3]};
    RunnerTexture source;
    source.width = kW;
    source.height = kH;
    source.format = RunnerFormat::kRGBA32F;
    source.linear = true;
    source.clamp = true;
    for (const Float4& t : texels) source.texels.insert(source.texels.end(), t.begin(), t.end());
    run.textures["s_colorSampler"] = source;
    return RunProgram(run);
}

// Black texels carry alpha 0 and white ones alpha 1, so the luma edge lies exactly on the colour
// edge.
TEST(AntiAliasPrograms, AHardVerticalEdgeIsBlendedOnBothSides) {
    std::vector<Float4> texels;
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) texels.push_back(x < kW / 2 ? Float4{0, 0, 0, 0} : Float4{1, 1, 1, 1});
    const ProgramResult r = RunOver(texels);
    ASSERT_TRUE(r.ok) << r.error;
    // All 32 pixels must be covered, or a pixel left undrawn could be mistaken for a flat black
    // one.
    EXPECT_EQ(r.covered, std::uint64_t(kW * kH));
    for (std::uint32_t y = 0; y < kH; ++y) {
        for (std::uint32_t x = 0; x < kW; ++x) {
            const Float4 c = r.Colour(x, y);
            EXPECT_FLOAT_EQ(c[3], 1.0f) << x << "," << y;
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(c[k])) << x << "," << y;
        }
        // Flat on both sides, away from the edge.
        for (std::uint32_t x : {0u, 1u}) EXPECT_NEAR(r.Colour(x, y)[0], 0.0f, 1e-5f) << x << "," << y;
        for (std::uint32_t x : {6u, 7u}) EXPECT_NEAR(r.Colour(x, y)[0], 1.0f, 1e-5f) << x << "," << y;
        // Next to the edge each side takes some of the other.
        const float dark = r.Colour(kW / 2 - 1, y)[0], bright = r.Colour(kW / 2, y)[0];
        // The bounds ask for a visible blend that does not cross the middle: the dark side ends
        // between 0.01 and 0.5, the bright side between 0.5 and 0.99. The edge gets softer but
        // keeps its direction.
        EXPECT_GT(dark, 0.01f) << y;
        EXPECT_LT(dark, 0.5f) << y;
        EXPECT_LT(bright, 0.99f) << y;
        EXPECT_GT(bright, 0.5f) << y;
    }
}

// The alphas are chosen apart from the colours, for example 1 on {1, 0.5, 0}. With no contrast
// between neighbours the colour must pass through, and the output alpha is 1 even where the source
// holds 0 or 0.5.
TEST(AntiAliasPrograms, AFlatImageKeepsItsColourWhateverItsLuma) {
    for (const Float4 texel : {Float4{0.2f, 0.4f, 0.6f, 0.5f}, Float4{0, 0, 0, 0}, Float4{1, 0.5f, 0, 1}}) {
        const ProgramResult r = RunOver(std::vector<Float4>(kW * kH, texel));
        ASSERT_TRUE(r.ok) << r.error;
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x) {
                const Float4 c = r.Colour(x, y);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], texel[k], 1e-5f) << x << "," << y;
                EXPECT_FLOAT_EQ(c[3], 1.0f);
            }
    }
}

}  // namespace
