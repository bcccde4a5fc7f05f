// The glare filters on the stand-in device: the curve and brightness, the blur weights, the
// constants each program lacks, and the passes in order with their targets and offsets.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;

// Checks the glare filters in two ways: the arithmetic with no device at all, and the passes by
// the draws they leave in the device's journal. The fixture makes seven levels of target pairs,
// each half the size of the one before, and boils a journal down to the list of colour targets
// drawn into. A pass test clears the journal just before Apply, then compares that list by address
// with the expected one. The last test runs the same passes through ScreenFilterManager, where two
// more draws follow the glare's.
TEST(Glare, DefaultCurveAndBrightness) {
    R::GlareFilter glare;  // no device: the programs are absent, the parameters are not
    R::Float4 curve{}, brightness{};
    glare.ComputeCurveAndBrightness(R::MakeRangeConstants(0.983f, 10.0f), curve, brightness);
    EXPECT_NEAR(curve[0], 10.0f, 1e-4f);
    EXPECT_NEAR(curve[1], 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(curve[2], 0.8f);
    EXPECT_FLOAT_EQ(curve[3], 0.0f);
    // 0.3f widens to double before the multiplication by 0.2, so the expected product is rounded
    // to float once.
    EXPECT_FLOAT_EQ(brightness[0], float(0.3f * 0.2)) << "products in double";
    EXPECT_NEAR(brightness[0], 0.06f, 1e-7f);
    EXPECT_NEAR(brightness[1], 0.04f, 1e-7f);
    EXPECT_NEAR(brightness[2], 0.02f, 1e-7f);
    EXPECT_NEAR(brightness[3], 0.1f, 1e-7f);
}

TEST(Glare, BlurWeightsSumToOneOverBothSides) {
    float n[5];
    R::GlareFilter::BlurWeights(n);
    const float want[5] = {0.29247f, 0.22364f, 0.09999f, 0.02614f, 0.00400f};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(n[k], want[k], 5e-6f) << k;
    // The centre weight counts once and the other four twice. The rounded table above would give
    // 0.29247 + 2 * 0.35377 = 1.00001, so the sum is taken over the computed weights to hold to
    // 1e-6.
    EXPECT_NEAR(n[0] + 2 * (n[1] + n[2] + n[3] + n[4]), 1.0f, 1e-6f);
}

class GlarePasses : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // Level i is 256 >> i by 128 >> i, so level 6 is 4 x 2. Index j picks the A target (0) or
        // the B target (1).
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 2; ++j) levels[i][j] = Target(256 >> i, 128 >> i);
        work = RI::CreateTexture2D(256, 128, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        input = RI::CreateTexture2D(256, 128, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        spare = RI::CreateTexture2D(256, 128, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    }
    // The textures are destroyed while the device still exists; Finalize has to come after them.
    void TearDown() override {
        for (auto& level : levels)
            for (RI::Texture* t : level) RI::DestroyTexture(t);
        for (RI::Texture* t : {work, input, spare}) RI::DestroyTexture(t);
        RI::Finalize();
        probe::reset();
    }
    static RI::Texture* Target(std::uint32_t w, std::uint32_t h) {
        return RI::CreateTexture2D(w, h, 1, RI::kUsageRenderTarget, RI::kFormatA16B16G16R16F);
    }
    // The colour target of each draw, in order.
    static std::vector<const void*> DrawTargets() {
        std::vector<const void*> out;
        // The target is state carried from entry to entry, so a draw is listed under the last one
        // set at index 0. A draw before any such call is listed as null.
        const void* target = nullptr;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
            if (e.op == probe::Op::DrawUser) out.push_back(target);
        }
        return out;
    }
    // The journal names a target by its level0 surface, so the expected lists are built from those
    // addresses and not from the Texture objects.
    const void* A(int level) const { return levels[level][0]->level0; }
    const void* B(int level) const { return levels[level][1]->level0; }
    // Levels 1/1 .. 1/64.
    RI::Texture* levels[7][2] = {};
    RI::Texture* work = nullptr;
    RI::Texture* input = nullptr;
    RI::Texture* spare = nullptr;
};

TEST_F(GlarePasses, ProgramsLackTheConstantsTheyDoNotRead) {
    // Both filters are built after SetUp has made the device, since the handles come from the
    // programs. A handle of 0 means the program has no such constant.
    R::GlareFilter glare;
    R::GlareAdvancedFilter advanced;
    // reduction: s_latitudeParameter, s_curve; composite: s_curve.
    for (int i : {1, 3, 15}) EXPECT_EQ(glare.handles[i], 0u) << i;
    for (int i : {2, 4, 5, 7, 9, 10, 11, 12, 14, 20, 21}) EXPECT_NE(glare.handles[i], 0u) << i;
    for (int i : {1, 3, 15}) EXPECT_EQ(advanced.handles[i], 0u) << i;
    for (int i : {2, 5, 7, 9, 10, 11, 12, 14, 20, 21}) EXPECT_NE(advanced.handles[i], 0u) << i;
}

TEST_F(GlarePasses, TheStandardGlareRunsItsSevenStepsIntoGlareQuarterB) {
    R::GlareFilter glare;
    const R::Float4 curve{{10, 0.1f, 0.8f, 0}}, brightness{{0.06f, 0.04f, 0.02f, 0.1f}};
    probe::clearJournal();
    EXPECT_FALSE(glare.Apply(levels[2][1], input, work, levels[1], levels[2], levels[3], levels[4], levels[5],
                             levels[6], curve, brightness));
    // Four reductions come first, then eleven blur draws: levels 3, 4 and 5 take B, A and a copy
    // into the next A, level 6 takes B and A. With the composite and the box that makes 17.
    const std::vector<const void*> want = {
        work->level0, A(1), A(2), A(3),
        B(3), A(3), A(4),  // blur 1/8, copy on
        B(4), A(4), A(5), B(5), A(5), A(6), B(6), A(6),
        B(3),   // composite
        B(2)};  // box into the destination
    EXPECT_EQ(DrawTargets(), want);
    // The reduction's texel offsets are half a texel of work 1/1 A.
    const std::vector<float> offset0{-0.5f / 256, -0.5f / 128, 0.5f / 256, -0.5f / 128};
    bool seen = false;
    // Both half texels are powers of two (0.5 / 256 is 1 / 512), so exact comparison works. The
    // match needs an entry holding just these four floats.
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetPixelShaderConstant && e.floats == offset0) seen = true;
    EXPECT_TRUE(seen);
}

TEST_F(GlarePasses, TheAdvancedGlareRunsItsTenStepsIntoGlareFullB) {
    R::GlareAdvancedFilter glare;
    const R::Float4 curve{{10, 0.1f, 0.8f, 0}}, brightness{{0.06f, 0.04f, 0.02f, 0.1f}};
    probe::clearJournal();
    EXPECT_FALSE(glare.Apply(levels[0][1], input, levels[0], levels[1], levels[2], levels[3], levels[4], levels[5],
                             levels[6], curve, brightness));
    // Five draws lead down to A(3), where the same eleven blur draws as in the standard glare
    // start. Four more climb back from B(3) to the destination B(0), 20 in all.
    const std::vector<const void*> want = {B(0), B(1), B(2), B(3), A(3),
                                           B(3), A(3), A(4), B(4), A(4), A(5), B(5), A(5), A(6), B(6), A(6),
                                           B(3), B(2), B(1), B(0)};
    EXPECT_EQ(DrawTargets(), want);
}

// In the chain neither glare touches the spare target, and GlareFlag changes nothing.
TEST_F(GlarePasses, TheChainRunsTheGlareByTheAdvancedFlagWithoutTheSpareTarget) {
    R::ScreenFilterManager m;
    R::DrawContext context;
    m.SetSpareTarget(spare);
    m.SetGlareTargets1(levels[0][0], levels[0][1]);
    m.SetGlareTargets2(levels[1][0], levels[1][1]);
    m.SetGlareTargets4(levels[2][0], levels[2][1]);
    m.SetGlareTargets8(levels[3][0], levels[3][1]);
    m.SetGlareTargets16(levels[4][0], levels[4][1]);
    m.SetGlareTargets32(levels[5][0], levels[5][1]);
    m.SetGlareTargets64(levels[6][0], levels[6][1]);
    m.SetWorkTargets1(work, nullptr);
    m.SetGlareEnabled(true);
    std::vector<const void*> runs[3];
    int run = 0;
    // The first two runs differ in the flag alone and must match; the third switches the advanced
    // glare on.
    for (auto [advanced, flag] : {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
        context.glareAdvanced = advanced;
        m.SetGlareFlag(flag);
        probe::clearJournal();
        m.Apply(input);
        runs[run] = DrawTargets();
        // The glare's draws, the uber filter's one into the spare target, the anti-alias
        // filter's back into the input.
        ASSERT_GE(runs[run].size(), 3u);
        // Third from the end is the glare's own last draw. The size check above keeps size() - 3
        // from wrapping round on a short list.
        EXPECT_EQ(runs[run][runs[run].size() - 3], advanced ? B(0) : B(2));
        EXPECT_EQ(runs[run].back(), input->level0);
        EXPECT_EQ(std::count(runs[run].begin(), runs[run].end(), spare->level0), 1);
        ++run;
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0].size(), 17u + 2u);
    EXPECT_EQ(runs[2].size(), 20u + 2u);
}

}  // namespace
