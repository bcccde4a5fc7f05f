// The pause background drawn on the Vulkan device (lavapipe) and read back: a frame with one
// lit column, put through the blurred-snapshot renderer's horizontal pass and composite with a
// pause's block at full strength, comes out as the column spread into the blur's profile
// (five taps per side, blur step texels apart), desaturated and scaled as the block says. And
// the shine filter's whole chain over a frame: its defaults leave the frame as it was; with
// back alpha 1 only the shafts (here the bright pass's luminance) remain.
#include <app/common/gui/filter/GuiBlurFilters.h>
#include <app/common/gui/filter/GuiBlurRenderer.h>
#include <app/common/gui/filter/GuiShineFilter.h>
#include <app/common/gui/render/GuiTextureManager.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include <gtest/gtest.h>

#include <algorithm>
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
    gpu::Surface* level = texture->texture->GetSurfaceLevel(0);  // one more reference
    if (!level) return false;
    const bool loaded =
        gpu::loadSurfaceFromMemory(level, argb.data(), gpu::Format::A8R8G8B8, width * 4, width, height) == gpu::Result::Ok;
    level->Release();
    return loaded;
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

TEST_F(GuiBlurPicture, AFullStrengthBackgroundReplacesWhateverWasUnderIt) {
    // What the shine's skip under a pause rests on: the composite alone decides every pixel,
    // the frame's edges too, and only while the block says so.
    GuiBlurBlock full;
    full.source = 1;
    full.baseAlpha = 1.0f;
    full.background = 1.0f;
    GuiBlurBlock effectCovers = full;
    effectCovers.background = 0.5f;
    GuiBlurBlock backgroundCovers = full;
    backgroundCovers.baseAlpha = 0.5f;
    GuiBlurBlock seeThrough = full;
    seeThrough.background = 0.9f;
    seeThrough.baseAlpha = 0.9f;
    GuiBlurBlock smaller = full;
    smaller.halfWidth = 0.9f;
    GuiBlurBlock aside = full;
    aside.centreX = 0.25f;
    GuiBlurBlock depthTested = full;
    depthTested.flags = 1u << 8;
    const struct {
        const char* what;
        const GuiBlurBlock* block;
        bool replaces;
    } cases[] = {
        {"full strength over the whole frame", &full, true},
        {"the effect layer at full strength over a half background", &effectCovers, true},
        {"the background at full strength under a half effect layer", &backgroundCovers, true},
        {"both below full strength", &seeThrough, false},
        {"a quad narrower than the frame", &smaller, false},
        {"a quad off the centre", &aside, false},
        {"the depth test on", &depthTested, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(renderer.replacesFrame(*c.block), c.replaces);
        if (c.block->flags != 0) continue;  // no depth target here to test against
        std::vector<std::uint32_t> outs[2];
        for (int under = 0; under < 2; ++under) {
            drawFrame(0xFF20C040u);
            // Two different frames under the background: black, and a pattern to the edges.
            std::vector<std::uint32_t> below(kWidth * kHeight, 0xFF000000u);
            if (under == 1)
                for (std::uint32_t i = 0; i < below.size(); ++i) below[i] = 0xFF000000u | (i * 2654435761u >> 8);
            ASSERT_TRUE(load(screen, below, kWidth, kHeight));
            outs[under] = drawBackground(*c.block);
        }
        EXPECT_EQ(outs[0] == outs[1], c.replaces);
    }
    // Without its scan lines the composite draws nothing, so it replaces nothing.
    ASSERT_TRUE(textures->renameTexture("face", "scline", "gone"));
    EXPECT_FALSE(renderer.replacesFrame(full));
}

RI::Texture* gSceneCopy = nullptr;
RI::Texture* sceneCopy() { return gSceneCopy; }

class GuiShinePicture : public ::testing::Test {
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
        gSceneCopy = RI::CreateTexture2D(kWidth, kHeight, 1, RI::kUsageRenderTarget, 4);
        screen = RI::CreateTexture2D(kWidth, kHeight, 1, RI::kUsageRenderTarget, 4);
        ASSERT_NE(gSceneCopy, nullptr);
        ASSERT_NE(screen, nullptr);
        filter::GuiShineFilter::setTargetLookup(&lookup, &sceneCopy);
        ASSERT_TRUE(shine.makePrograms());
        shine.setEnabled(true);
        shine.updateLease(true);
        ASSERT_TRUE(shine.holdsLease());
        // The frame: a colour ramp across, a bright red patch in the middle.
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                frame[y * kWidth + x] = 0xFF000000u | (x * 4) << 8 | (y * 8);
        for (std::uint32_t y = 12; y < 20; ++y)
            for (std::uint32_t x = 28; x < 36; ++x) frame[y * kWidth + x] = 0xFFFF2010u;
        ASSERT_TRUE(load(screen, frame, kWidth, kHeight));
    }
    void TearDown() override {
        shine.release();
        filter::GuiShineFilter::setTargetLookup(nullptr, nullptr);
        for (RI::Texture*& t : gTargets) {
            if (t) RI::DestroyTexture(t);
            t = nullptr;
        }
        if (gSceneCopy) RI::DestroyTexture(gSceneCopy);
        gSceneCopy = nullptr;
        if (screen) RI::DestroyTexture(screen);
        RI::Finalize();
        gpu::setBackend(gpu::Backend::Automatic);
        gpu::testing::reset();
    }
    std::vector<std::uint32_t> drawShine() {
        RI::SetColorTarget(0, screen->levelSurface);
        RI::SetDepthTarget(nullptr);
        RI::BeginScene();
        shine.draw();
        RI::EndScene();
        return pixels(screen);
    }
    static int channel(std::uint32_t p, int shift) { return int(p >> shift & 0xFF); }

    RI::Texture* screen = nullptr;
    filter::GuiShineFilter shine;
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kWidth * kHeight);
};

TEST_F(GuiShinePicture, TheDefaultsLeaveTheFrameAsItWas) {
    const std::vector<std::uint32_t> out = drawShine();
    EXPECT_EQ(shine.drawCount(), 1u);
    int worst = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(channel(out[i], shift) - channel(frame[i], shift)));
    EXPECT_LE(worst, 1);
}

TEST_F(GuiShinePicture, WithBackAlphaOneOnlyTheShaftsRemain) {
    // The bright pass passes the luminance through; no gaussian, no radial pass: the shafts are
    // the bright image, and back alpha 1 takes the frame away under them.
    filter::GuiShineParameters p;
    p.addBrightness = 0.0f;
    p.gaussianStep = 0.0f;
    p.radialIterations = 0;
    p.backAlpha = 1.0f;
    shine.setParameters(p);
    const std::vector<std::uint32_t> out = drawShine();
    for (std::uint32_t i : {0u, 5u * kWidth + 40u, 16u * kWidth + 30u, kWidth * kHeight - 1u}) {
        SCOPED_TRACE(i);
        const float l = 0.299f * float(channel(frame[i], 16)) + 0.587f * float(channel(frame[i], 8)) +
                        0.114f * float(channel(frame[i], 0));
        for (int shift : {0, 8, 16}) EXPECT_NEAR(float(channel(out[i], shift)), l, 2.0f) << shift;
    }
}

TEST_F(GuiShinePicture, UnderALayerThatReplacesTheFrameItDrawsNothingUntilItIsGone) {
    filter::GuiShineParameters p;
    p.addBrightness = 0.0f;
    p.backAlpha = 1.0f;  // drawn, the frame would become its shafts
    shine.setParameters(p);
    bool covered = true;
    shine.setCoverQuery([](const void* user) { return *static_cast<const bool*>(user); }, &covered);
    gpu::testing::clearJournal();
    EXPECT_EQ(drawShine(), frame);
    EXPECT_EQ(shine.drawCount(), 0u);
    for (const auto& e : gpu::testing::journal()) {
        EXPECT_NE(e.op, gpu::testing::Op::DrawUser);
        EXPECT_NE(e.op, gpu::testing::Op::StretchRect);
    }
    // The cover goes: the very next frame has its shafts again.
    covered = false;
    EXPECT_NE(drawShine(), frame);
    EXPECT_EQ(shine.drawCount(), 1u);
}

}  // namespace
}  // namespace vireo::gui::test
