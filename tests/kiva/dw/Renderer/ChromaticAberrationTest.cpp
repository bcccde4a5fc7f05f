// The chromatic-aberration filter on the stand-in device: its three passes, their targets and
// the constants of the aberration pass.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;

class Aberration : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
    }
    void TearDown() override {
        RI::Finalize();
        probe::reset();
    }
    static RI::Texture* Make(std::uint32_t w, std::uint32_t h) {
        return RI::CreateTexture2D(w, h, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
    }
};

TEST_F(Aberration, ThreePassesAtHalfSizeWithTheirConstants) {
    RI::Texture* input = Make(1280, 720);
    RI::Texture* spare = Make(1280, 720);
    RI::Texture* a = Make(640, 360);
    RI::Texture* b = Make(640, 360);
    R::ScreenFilterManager m;
    m.SetSpareTarget(spare);
    m.SetAberrationTargets(a, b);
    m.SetChromaticAberrationEnabled(true);
    // Drops the entries made by setup, so that targets[0] is the first draw of Apply.
    probe::clearJournal();
    m.Apply(input);
    std::vector<const void*> targets;
    const void* target = nullptr;
    std::vector<std::vector<float>> vertex, pixel;
    for (const probe::Entry& e : probe::journal()) {
        // A draw is credited to the target last bound at index 0, so this state carries over
        // between entries.
        if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
        if (e.op == probe::Op::DrawUser) targets.push_back(target);
        if (e.op == probe::Op::SetVertexShaderConstant) vertex.push_back(e.floats);
        if (e.op == probe::Op::SetPixelShaderConstant) pixel.push_back(e.floats);
    }
    // Copy, aberration, compose into the spare; then the uber filter back into the input.
    ASSERT_GE(targets.size(), 4u);
    EXPECT_EQ(targets[0], a->level0);
    EXPECT_EQ(targets[1], b->level0);
    EXPECT_EQ(targets[2], spare->level0);
    EXPECT_EQ(targets[3], input->level0);
    // Matches all four floats exactly, in any upload of that stage; neither register nor pass is
    // checked.
    const auto has = [](const std::vector<std::vector<float>>& list, std::vector<float> v) {
        return std::find(list.begin(), list.end(), v) != list.end();
    };
    EXPECT_TRUE(has(vertex, {1.0f, 720.0f / 1280.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(has(pixel, {0.2f, 0.2f, 0.2f, 0.2f}));
    EXPECT_TRUE(has(pixel, {0.02f, 0.02f, 0.02f, 0.02f}));
    // The second component is 0.5 * 1280 / 720, about 0.889.
    EXPECT_TRUE(has(pixel, {0.5f, 0.5f * 1280.0f / 720.0f, 0.5f, 0.5f}));
    // 640 is the width of the half-size targets, giving about 106.67.
    const float k = 2.0f * 640.0f / 12.0f;
    EXPECT_TRUE(has(pixel, {k, k, k, k}));
    for (RI::Texture* t : {input, spare, a, b}) RI::DestroyTexture(t);
}

}  // namespace
