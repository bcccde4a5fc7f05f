// The anti-alias filter on the stand-in device: its pass, and the chain's last step that draws
// back into the input so the caller copies nothing.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;

// Fixture whose tests run against a reset probe and a new device. The two 1280 x 720 targets play
// the two ends of the filter chain: a pass reads one and writes the other. What a draw did is read
// back from the probe's journal afterwards, so tests clear the journal just before the call they
// examine.
class AntiAliasPass : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        input = Target();
        spare = Target();
    }
    // Textures go first, while the render interface is still up; the last reset leaves no journal
    // entries for the next test.
    void TearDown() override {
        RI::DestroyTexture(input);
        RI::DestroyTexture(spare);
        RI::Finalize();
        probe::reset();
    }
    static RI::Texture* Target(std::uint32_t w = 1280, std::uint32_t h = 720) {
        return RI::CreateTexture2D(w, h, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    }
    // The colour target of every draw, in order.
    static std::vector<const void*> DrawTargets() {
        // Replays the journal: a SetRenderTarget on index 0 becomes the current target, and each
        // DrawUser records whichever target is current. Bindings on other indices are skipped. A
        // draw with no earlier binding in the journal is recorded as null, so the journal must be
        // cleared before the target is bound, not between binding and drawing.
        std::vector<const void*> targets;
        const void* target = nullptr;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
            if (e.op == probe::Op::DrawUser) targets.push_back(target);
        }
        return targets;
    }
    RI::Texture* input = nullptr;
    RI::Texture* spare = nullptr;
};

TEST_F(AntiAliasPass, OneDrawWithItsConstantsAndClampedLinearSampler) {
    R::ScreenFilterManager m;
    R::AntiAliasFilter& aa = m.AntiAlias();
    ASSERT_NE(aa.vertexShader, nullptr);
    ASSERT_NE(aa.pixelShader, nullptr);
    ASSERT_NE(aa.reciprocalHandle, 0u);
    ASSERT_NE(aa.neighborhoodHandle, 0u);
    aa.source = input;
    aa.destination = spare;
    // Drops the entries left by building the manager and its filter, so the counts below belong to
    // Draw alone.
    probe::clearJournal();
    EXPECT_TRUE(aa.Draw());

    // Render target entries name the surface (level0), while the SetTexture entries checked
    // further down name the texture object itself.
    EXPECT_EQ(DrawTargets(), std::vector<const void*>{spare->level0});
    std::vector<std::vector<float>> vertex, pixel;
    const void* bound = nullptr;
    std::map<std::uint32_t, std::uint32_t> samplerStates;
    int begins = 0, ends = 0;
    for (const probe::Entry& e : probe::journal()) {
        // Each upload adds one element, so the later size checks of 1 mean one constant call per
        // shader stage. The texture and the sampler states keep the last value written instead.
        if (e.op == probe::Op::SetVertexShaderConstant) vertex.push_back(e.floats);
        if (e.op == probe::Op::SetPixelShaderConstant) pixel.push_back(e.floats);
        if (e.op == probe::Op::SetTexture && e.index == 0) bound = e.object;
        if (e.op == probe::Op::SetSamplerState && e.index == 0) samplerStates[e.type] = e.value;
        begins += e.op == probe::Op::BeginScene;
        ends += e.op == probe::Op::EndScene;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(bound, input->texture);
    ASSERT_EQ(vertex.size(), 1u);
    ASSERT_GE(vertex[0].size(), 4u);
    // Half a texel in both directions: 0.5 / 1280 = 0.000390625 and 0.5 / 720 = 0.00069444,
    // negative in x and y, positive in z and w.
    EXPECT_FLOAT_EQ(vertex[0][0], -0.000390625f);
    EXPECT_NEAR(vertex[0][1], -0.00069444f, 1e-8f);
    EXPECT_FLOAT_EQ(vertex[0][2], 0.000390625f);
    EXPECT_NEAR(vertex[0][3], 0.00069444f, 1e-8f);
    ASSERT_EQ(pixel.size(), 1u);
    ASSERT_GE(pixel[0].size(), 4u);
    EXPECT_FLOAT_EQ(pixel[0][0], 0.5f / 1280);
    EXPECT_FLOAT_EQ(pixel[0][2], 2.0f / 1280);
    EXPECT_FLOAT_EQ(pixel[0][3], 2.0f / 720);
    // Direct3D 9 sampler states: address U, V clamp and W wrap; linear, linear, point.
    EXPECT_EQ(samplerStates[1], 3u);
    EXPECT_EQ(samplerStates[2], 3u);
    EXPECT_EQ(samplerStates[3], 1u);
    EXPECT_EQ(samplerStates[5], 2u);
    EXPECT_EQ(samplerStates[6], 2u);
    EXPECT_EQ(samplerStates[7], 1u);
}

TEST_F(AntiAliasPass, WithEveryDefaultTheChainEndsInTheInput) {
    R::ScreenFilterManager m;
    m.SetSpareTarget(spare);
    probe::clearJournal();
    // The uber pass into the spare target, the anti-alias pass back into the input.
    EXPECT_EQ(m.Apply(input), input);
    // Two passes, hence two swaps: input to spare, then spare to input. An even number of swaps
    // brings the image back to where it started.
    EXPECT_EQ(DrawTargets(), (std::vector<const void*>{spare->level0, input->level0}));
    EXPECT_EQ(m.AntiAlias().source, spare);
    EXPECT_EQ(m.AntiAlias().destination, input);
}

// One more swapping pass before the uber filter leaves the anti-alias pass writing the spare
// target, which Apply then returns for the caller to copy.
TEST_F(AntiAliasPass, AfterAnOddNumberOfSwapsTheChainEndsInTheSpare) {
    R::ScreenFilterManager m;
    // Half of 1280 x 720 in each direction. The fixture frees only its own two targets, so this
    // test destroys these itself.
    RI::Texture* half[2] = {Target(640, 360), Target(640, 360)};
    m.SetSpareTarget(spare);
    m.SetAberrationTargets(half[0], half[1]);
    m.SetChromaticAberrationEnabled(true);
    probe::clearJournal();
    EXPECT_EQ(m.Apply(input), spare);
    const std::vector<const void*> targets = DrawTargets();
    // Guards the index size() - 2 below, which would wrap round on an unsigned size. Only the last
    // two draws are compared, so the test does not depend on how many draws the aberration takes.
    ASSERT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[targets.size() - 2], input->level0);  // the uber pass
    EXPECT_EQ(targets.back(), spare->level0);
    EXPECT_EQ(m.AntiAlias().source, input);
    for (RI::Texture* t : half) RI::DestroyTexture(t);
}

// Without a source there is no width or height to take a reciprocal of. The pass must still draw,
// and with constants free of infinity and NaN, which would otherwise spread into every coordinate
// computed from them.
TEST_F(AntiAliasPass, AMissingSourceDrawsWithFiniteConstants) {
    R::ScreenFilterManager m;
    m.AntiAlias().source = nullptr;
    m.AntiAlias().destination = spare;
    probe::clearJournal();
    EXPECT_TRUE(m.AntiAlias().Draw());
    for (const probe::Entry& e : probe::journal()) {
        if (e.op != probe::Op::SetVertexShaderConstant && e.op != probe::Op::SetPixelShaderConstant) continue;
        for (float f : e.floats) EXPECT_TRUE(std::isfinite(f));
    }
    EXPECT_EQ(DrawTargets(), std::vector<const void*>{spare->level0});
}

}  // namespace
