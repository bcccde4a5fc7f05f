// The now-loading veil on the stand-in device: nothing at alpha 0 or without "scline"; otherwise
// one fan of four vertices at the half-pixel offsets with the programs' six constants.
#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = ::plat::gpu::testing;
using filter::GuiNowLoadingFilter;

// Each test draws the veil into a small render target and inspects the recorded draw calls and
// shader constants.
class GuiNowLoadingDrawTest : public ::testing::Test {
protected:
    // Powers of two keep the half-pixel offsets, 1/64 and 1/32, exact in a float.
    static constexpr std::uint32_t kWidth = 64, kHeight = 32;
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        target = RI::CreateTexture2D(kWidth, kHeight, 1, RI::kUsageRenderTarget, 4);
        ASSERT_NE(target, nullptr);
        // Made after the device and destroyed before it, as its records refer to device textures.
        textures = GuiTextureManager::createInstance();
        ASSERT_NE(textures, nullptr);
    }
    void TearDown() override {
        GuiTextureManager::destroyInstance();
        RI::DestroyTexture(target);
        RI::Finalize();
        probe::reset();
    }
    // A "scline" record with a texture of its own.
    void addScanLines() {
        // The record is made under another name, given its texture and only then renamed, so
        // "scline" appears already complete.
        textures->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures->getTexture("face");
        ASSERT_NE(info, nullptr);
        // A package texture without a source draws its first texture.
        info->textureA = RI::CreateTexture2D(4, 4, 1, 0, 4);
        ASSERT_NE(info->textureA, nullptr);
        ASSERT_TRUE(textures->renameTexture("face", "face", "scline"));
    }
    std::vector<probe::Entry> drawOnce(GuiNowLoadingFilter& veil) {
        // The target must be bound and the scene open for the draw. The journal is cleared after
        // both, so it holds only the veil's own calls.
        RI::SetColorTarget(0, target->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        probe::clearJournal();
        veil.draw(0);
        std::vector<probe::Entry> journal = probe::journal();
        RI::EndScene();
        return journal;
    }
    // The pointers lead into the given journal, which must outlive them. A temporary is enough for
    // a count within one expression; looking at an entry later needs a named journal.
    static std::vector<const probe::Entry*> draws(const std::vector<probe::Entry>& journal) {
        std::vector<const probe::Entry*> out;
        for (const auto& e : journal)
            if (e.op == probe::Op::DrawUser) out.push_back(&e);
        return out;
    }

    RI::Texture* target = nullptr;
    GuiTextureManager* textures = nullptr;
};

TEST_F(GuiNowLoadingDrawTest, NothingAtAlphaZeroOrWithoutTheScanLineTexture) {
    GuiNowLoadingFilter veil;
    EXPECT_TRUE(draws(drawOnce(veil)).empty());  // alpha 0
    // A zero duration lands on the target alpha at the next update, whatever time has passed.
    veil.start(0.0f, 0.5f);
    veil.update(0.016f);
    ASSERT_EQ(veil.alpha(), 0.5f);
    EXPECT_TRUE(draws(drawOnce(veil)).empty());  // no "scline"
    // The programs are ready although nothing was drawn, so a missing texture does not keep them
    // from being set up.
    EXPECT_TRUE(veil.programsReady());
    addScanLines();
    EXPECT_EQ(draws(drawOnce(veil)).size(), 1u);
    veil.draw(1);  // another item draws nothing
    // Back at alpha 0 the draw stops again, even with the texture and the programs present.
    veil.start(0.0f, 0.0f);
    veil.update(0.016f);
    EXPECT_TRUE(draws(drawOnce(veil)).empty());
}

TEST_F(GuiNowLoadingDrawTest, OneFanAtTheHalfPixelOffsetsWithTheSixConstants) {
    addScanLines();
    GuiNowLoadingFilter veil;
    veil.start(0.0f, 0.25f);
    veil.update(0.016f);
    const std::vector<probe::Entry> journal = drawOnce(veil);
    const std::vector<const probe::Entry*> drawn = draws(journal);
    ASSERT_EQ(drawn.size(), 1u);
    // Five floats of four bytes per vertex: three for the position and two for the texture
    // coordinates.
    EXPECT_EQ(drawn[0]->stride, 20u);
    ASSERT_EQ(drawn[0]->vertices.size(), 4u * 20u);
    float vertices[4][5];
    // The size was asserted above, so the copy stays within the recorded bytes.
    std::memcpy(vertices, drawn[0]->vertices.data(), sizeof vertices);
    float expected[4][5];
    GuiNowLoadingFilter::fullScreenQuad(expected, float(kWidth), float(kHeight));
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(vertices[v][c], expected[v][c]) << v << "," << c;
    // The first corner is at x = -1.015625 and y = 1.03125.
    EXPECT_FLOAT_EQ(vertices[0][0], -1.0f - 1.0f / kWidth);
    EXPECT_FLOAT_EQ(vertices[0][1], 1.0f + 1.0f / kHeight);
    // The constants reach the pixel program before the draw, by register.
    std::map<std::uint32_t, float> constants;
    for (const auto& e : journal) {
        // Found by address, so the loop must take the entries by reference. Constants set after
        // the draw do not count.
        if (&e == drawn[0]) break;
        // Only the first float of a constant is kept, and a later write to the same register
        // replaces an earlier one.
        if (e.op == probe::Op::SetPixelShaderConstant && !e.floats.empty()) constants[e.index] = e.floats[0];
    }
    EXPECT_GE(constants.size(), 6u);
    std::vector<float> values;
    for (const auto& [reg, value] : constants) values.push_back(value);
    // The values are looked for in any register, so the test does not depend on the register
    // numbers. 0.25 is the alpha set above.
    for (float wanted : {GuiNowLoadingFilter::kScanLineWidth, GuiNowLoadingFilter::kScanLineHeight,
                         GuiNowLoadingFilter::kScanLineAlpha, 0.25f, GuiNowLoadingFilter::kGradationLine})
        EXPECT_NE(std::find(values.begin(), values.end(), wanted), values.end()) << wanted;
}

}  // namespace
}  // namespace vireo::gui::test
