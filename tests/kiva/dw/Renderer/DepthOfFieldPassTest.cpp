// The depth-of-field drawings on the stand-in device: their passes in order with their
// targets, and the chain running both filters, the second on the first's output.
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

// A fresh fixture object serves each test: SetUp brings up the device and makes the textures, the
// test fills the journal by drawing, and DrawTargets turns that journal into a list to compare.
// The full-size images are 128 x 64 and the quarter-size ones 32 x 16, so the expected texel sizes
// follow from these numbers.
class DepthOfFieldPasses : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        input = Make(128, 64);
        spare = Make(128, 64);
        depth = Make(128, 64);
        coc = Make(128, 64);
        // The arrays decay to pointers in this list, so the assignments reach the members
        // themselves, not copies.
        for (auto* pair : {work1, blur, glare1})
            for (int i = 0; i < 2; ++i) pair[i] = Make(128, 64);
        for (int i = 0; i < 2; ++i) work4[i] = Make(32, 16);
    }
    void TearDown() override {
        // Textures go before Finalize, because destroying them needs the interface still up.
        for (RI::Texture* t : {input, spare, depth, coc}) RI::DestroyTexture(t);
        for (auto* pair : {work1, blur, glare1, work4})
            for (int i = 0; i < 2; ++i) RI::DestroyTexture(pair[i]);
        RI::Finalize();
        probe::reset();
    }
    static RI::Texture* Make(std::uint32_t w, std::uint32_t h) {
        return RI::CreateTexture2D(w, h, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    }
    // Gives one entry per draw: the object last bound to target 0 when the draw was issued.
    // Clearing the journal also drops earlier bindings, so a draw with no binding after the clear
    // yields null.
    static std::vector<const void*> DrawTargets() {
        std::vector<const void*> out;
        const void* target = nullptr;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
            if (e.op == probe::Op::DrawUser) out.push_back(target);
        }
        return out;
    }
    RI::Texture *input = nullptr, *spare = nullptr, *depth = nullptr, *coc = nullptr;
    RI::Texture* work1[2] = {};
    RI::Texture* blur[2] = {};
    RI::Texture* glare1[2] = {};
    RI::Texture* work4[2] = {};
};

// No Apply runs here, so the constructors alone must fill the stages and handles, using the device
// from SetUp.
TEST_F(DepthOfFieldPasses, EveryProgramDeclaresItsSamplers) {
    R::DepthOfFieldFilter standard;
    R::DepthOfFieldAdvancedFilter advanced;
    for (std::int32_t s : standard.stages) EXPECT_GE(s, 0);
    for (std::uint32_t h : standard.handles) EXPECT_NE(h, 0u);
    for (std::int32_t s : advanced.stages) EXPECT_GE(s, 0);
    for (std::uint32_t h : advanced.handles) EXPECT_NE(h, 0u);
}

TEST_F(DepthOfFieldPasses, TheStandardDrawingsSevenPasses) {
    R::DepthOfFieldFilter filter;
    R::Float4 nearRamp{}, farRamp{};
    filter.ComputeRamps(nearRamp, farRamp);
    // Cleared after construction and the ramps, so that only the work of Apply is compared.
    probe::clearJournal();
    EXPECT_TRUE(filter.Apply(spare, input, depth, work1, blur, work4, nearRamp, farRamp));
    // The fourth and sixth draws share a target: the quarter-size pair is written A, B, A, and the
    // last draw lands in the spare.
    const std::vector<const void*> want = {work1[0]->level0, work1[1]->level0, blur[0]->level0, work4[0]->level0,
                                           work4[1]->level0, work4[0]->level0, spare->level0};
    EXPECT_EQ(DrawTargets(), want);
    // Pass 4 reduces blur A (128 x 64) to work 1/4 A (32 x 16) with k 0.125.
    const std::vector<float> reduce{0.125f * 2 / 32, 0.125f * 2 / 16, 0, 0};
    bool seen = false;
    // Exact comparison works because the values, 0.0078125 and 0.015625, are exact binary
    // fractions.
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetPixelShaderConstant && e.floats == reduce) seen = true;
    EXPECT_TRUE(seen);
}

TEST_F(DepthOfFieldPasses, TheAdvancedDrawingsNinePasses) {
    R::DepthOfFieldAdvancedFilter filter;
    // Taken as slope and offset over depth, near falls from 1 at 7 to 0 at 15, and far rises from
    // 0 at 25 to 1 at 125.
    const R::Float4 nearRamp{{-0.125f, 1.875f, 1, 0}}, farRamp{{0.01f, -0.25f, 1, 0}};
    probe::clearJournal();
    EXPECT_TRUE(filter.Apply(spare, input, depth, coc, work1, glare1, nearRamp, farRamp));
    const void* a = glare1[0]->level0;
    const void* b = glare1[1]->level0;
    // The five middle draws alternate between the glare textures and end on A; work 1/1 A is
    // written twice, before and after them.
    const std::vector<const void*> want = {coc->level0, work1[0]->level0, a, b, a, b, a, work1[0]->level0,
                                           spare->level0};
    EXPECT_EQ(DrawTargets(), want);
    // The gather radii: 0.25, 0.5, 1 and 2 texels of glare 1/1 A.
    for (float k : {0.25f, 0.5f, 1.0f, 2.0f}) {
        // Radius 0.25 gives 0.001953125 across and 0.00390625 down. The search shows that each
        // size was set at some point, not in which draw.
        const std::vector<float> size{k / 128, k / 64, 0, 0};
        bool seen = false;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::SetPixelShaderConstant && e.floats == size) seen = true;
        EXPECT_TRUE(seen) << k;
    }
}

// Both filters enabled: both draw, the second reading the first's output.
TEST_F(DepthOfFieldPasses, BothDepthsOfFieldDrawTheSecondOnTheFirstsOutput) {
    // The manager is local to the test body, so it is gone before TearDown destroys the textures
    // lent to it.
    R::ScreenFilterManager m;
    R::DrawContext context;
    m.SetSpareTarget(spare);
    m.SetWorkTargets1(work1[0], work1[1]);
    m.SetWorkTargets4(work4[0], work4[1]);
    m.SetBlurTargets(blur[0], blur[1]);
    m.SetSceneDepthTarget(depth);
    m.SetDepthOfFieldEnabled(true);
    m.SetDepthOfField2Enabled(true);
    probe::clearJournal();
    m.Apply(input);
    const std::vector<const void*> targets = DrawTargets();
    // Seven passes each, then the uber filter (the anti-alias flag is on) into the spare.
    ASSERT_GE(targets.size(), 15u);
    // The targets swap after each filter: draw 7 ends in the spare, draw 14 in the input, and draw
    // 15 in the spare again. Indices count from zero, and further draws may follow.
    EXPECT_EQ(targets[14], spare->level0);
    EXPECT_EQ(targets[6], spare->level0);
    EXPECT_EQ(targets[13], input->level0);
}

}  // namespace
