// The pause background drawn on the Vulkan device (lavapipe) and read back: a frame with one
// lit column, put through the blurred-snapshot renderer's horizontal pass and composite with a
// pause's block at full strength, comes out as the column spread into the blur's profile
// (five taps per side, blur step texels apart), desaturated and scaled as the block says.
#include <app/common/gui/GuiTextureManager.h>
#include <app/common/gui/filter/GuiBlurFilters.h>
#include <app/common/gui/filter/GuiBlurRenderer.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace gpu = ::plat::gpu;
using filter::GuiBlurBlock;
using filter::GuiBlurRenderer;

constexpr std::uint32_t kWidth = 64, kHeight = 32, kColumn = 32;
RI::Texture* gTargets[5] = {};
RI::Texture* lookup(std::int32_t kind) { return kind >= 1 && kind <= 4 ? gTargets[kind] : nullptr; }

// Pixels of a surface as A8R8G8B8 words, rows top down.
std::vector<std::uint32_t> pixels(RI::Texture* texture) {
    std::vector<std::uint32_t> out(kWidth * kHeight);
    texture->levelSurface->ReadPixels(out.data());
    return out;
}

bool load(RI::Texture* texture, const std::vector<std::uint32_t>& argb, std::uint32_t width, std::uint32_t height) {
    return gpu::loadSurfaceFromMemory(texture->texture->GetSurfaceLevel(0), argb.data(), gpu::Format::A8R8G8B8,
                                      width * 4, width, height) == gpu::Result::Ok;
}

class GuiBlurPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gpu::vulkan::context().ready()) << gpu::vulkan::context().error;
        gpu::testing::reset();
        gpu::setBackend(gpu::Backend::Vulkan);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        ASSERT_EQ(gpu::deviceBackend(), gpu::Backend::Vulkan);
        for (int kind = 1; kind <= 4; ++kind) {
            gTargets[kind] = RI::CreateTexture2D(kWidth, kHeight, 1, RI::kUsageRenderTarget, 4);
            ASSERT_NE(gTargets[kind], nullptr);
        }
        screen = RI::CreateTexture2D(kWidth, kHeight, 1, RI::kUsageRenderTarget, 4);
        ASSERT_NE(screen, nullptr);
        GuiBlurRenderer::setTargetLookup(&lookup);
        // Scan lines of white: the pattern's strength alone decides what they do.
        textures = GuiTextureManager::createInstance();
        ASSERT_NE(textures, nullptr);
        textures->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures->getTexture("face");
        ASSERT_NE(info, nullptr);
        info->textureA = RI::CreateTexture2D(4, 4, 1, 0, 4);
        ASSERT_NE(info->textureA, nullptr);
        ASSERT_TRUE(load(info->textureA, std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4));
        ASSERT_TRUE(textures->renameTexture("face", "face", "scline"));
        ASSERT_TRUE(renderer.makePrograms());
        renderer.updateLease(true);
    }
    void TearDown() override {
        renderer.release();
        GuiBlurRenderer::setTargetLookup(nullptr);
        GuiTextureManager::destroyInstance();
        for (RI::Texture*& t : gTargets) {
            if (t) RI::DestroyTexture(t);
            t = nullptr;
        }
        if (screen) RI::DestroyTexture(screen);
        RI::Finalize();
        gpu::setBackend(gpu::Backend::Automatic);
        gpu::testing::reset();
    }
    // The frame: black with one column of the colour; the frame's copy is the source (target 1).
    void drawFrame(std::uint32_t argb) {
        std::vector<std::uint32_t> frame(kWidth * kHeight, 0xFF000000u);
        for (std::uint32_t y = 0; y < kHeight; ++y) frame[y * kWidth + kColumn] = argb;
        ASSERT_TRUE(load(gTargets[1], frame, kWidth, kHeight));
        RI::SetColorTarget(0, screen->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        const float black[4] = {0, 0, 0, 1};
        RI::Clear(1, black, 1.0f, 0);
        RI::EndScene();
    }
    std::vector<std::uint32_t> drawBackground(const GuiBlurBlock& block) {
        RI::SetColorTarget(0, screen->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        renderer.horizontalPass(block);
        renderer.composite(block);
        RI::EndScene();
        return pixels(screen);
    }

    RI::Texture* screen = nullptr;
    GuiTextureManager* textures = nullptr;
    GuiBlurRenderer renderer;
};

TEST_F(GuiBlurPicture, APausedFrameBecomesTheBlurredDesaturatedBackground) {
    const float kWeights[5] = {0.3125f, 0.1875f, 0.09375f, 0.0625f, 0.0f};
    const struct {
        const char* what;
        float desaturation, baseScale, step;
    } cases[] = {
        {"colour kept, one texel apart", 0.0f, 1.0f, 1.0f},
        {"the pause of type 0: half grey, five texels apart", 0.5f, 1.0f, 5.0f},
        {"the pause of type 2: darker", 0.5f, 0.7f, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drawFrame(0xFFFF0000u);  // a red column
        // At full strength: the source covers the frame, the effect covers that.
        GuiBlurBlock block;
        block.source = 1;
        block.baseAlpha = 1.0f;
        block.background = 1.0f;
        block.blurStep = c.step;
        block.scanLineAlpha = 0.5f;
        block.desaturation = c.desaturation;
        block.baseColourScale = c.baseScale;
        {
            const std::vector<std::uint32_t> in = pixels(gTargets[1]);
            ASSERT_EQ(in[(kHeight / 2) * kWidth + kColumn], 0xFFFF0000u) << "the frame holds its column";
        }
        gpu::testing::clearJournal();
        const std::vector<std::uint32_t> out = drawBackground(block);
        std::size_t draws = 0;
        for (const auto& e : gpu::testing::journal()) draws += e.op == gpu::testing::Op::DrawUser;
        ASSERT_EQ(draws, 3u);
        // The middle row (the vertical blur of a column that is lit in every row changes nothing).
        const std::uint32_t y = kHeight / 2;
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const int distance = std::abs(int(x) - int(kColumn));
            float w = 0.0f;
            if (distance % int(c.step) == 0 && distance / int(c.step) <= 4) w = kWeights[distance / int(c.step)];
            const float grey = 0.299f * w;
            const float red = (w + (grey - w) * c.desaturation) * c.baseScale;
            const float other = grey * c.desaturation * c.baseScale;
            const std::uint32_t p = out[y * kWidth + x];
            EXPECT_NEAR(float(p >> 16 & 0xFF), red * 255.0f, 2.0f) << "x " << x;
            EXPECT_NEAR(float(p >> 8 & 0xFF), other * 255.0f, 2.0f) << "x " << x;
            EXPECT_NEAR(float(p & 0xFF), other * 255.0f, 2.0f) << "x " << x;
        }
    }
}

TEST_F(GuiBlurPicture, AtHalfStrengthTheFrameShowsThroughBothLayers) {
    drawFrame(0xFFFFFFFFu);  // a white column; the screen under it is black
    GuiBlurBlock block;
    block.source = 1;
    block.baseAlpha = 0.5f;
    block.background = 0.5f;
    block.blurStep = 1.0f;
    block.scanLineAlpha = 0.0f;
    block.desaturation = 0.0f;
    const std::vector<std::uint32_t> out = drawBackground(block);
    // Column: source over black by 0.5 (0.5), then the blur's centre (0.3125) at alpha 0.5.
    const std::uint32_t y = kHeight / 2;
    const float centre = (0.5f * 0.5f + 0.3125f * 0.5f) * 255.0f;
    const float next = (0.0f * 0.5f + 0.1875f * 0.5f) * 255.0f;
    EXPECT_NEAR(float(out[y * kWidth + kColumn] >> 8 & 0xFF), centre, 2.0f);
    EXPECT_NEAR(float(out[y * kWidth + kColumn + 1] >> 8 & 0xFF), next, 2.0f);
    EXPECT_NEAR(float(out[y * kWidth + 5] >> 8 & 0xFF), 0.0f, 1.0f);
}

}  // namespace
}  // namespace vireo::gui::test
