// A text's button pictures drawn on the Vulkan device (lavapipe) over the GUI's whole screen
// and read back: each picture shows wherever it stands, though the mask stage holds a texture
// that would hide whatever it masked (the button pass masks nothing).
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiFontState.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <plat/gpu/VulkanCore.h>

#include <gtest/gtest.h>

#include <vector>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace gpu = ::plat::gpu;

constexpr std::uint32_t kWidth = 1280, kHeight = 720, kCell = 18;

RI::Texture* solidTexture(std::uint32_t argb) {
    RI::Texture* texture = RI::CreateTexture2D(4, 4, 1, 0, 4);
    if (!texture) return nullptr;
    const std::vector<std::uint32_t> texels(16, argb);
    gpu::Surface* level = texture->texture->GetSurfaceLevel(0);  // one more reference
    const bool loaded = level && gpu::loadSurfaceFromMemory(level, texels.data(), gpu::Format::A8R8G8B8, 16, 4, 4) ==
                                     gpu::Result::Ok;
    if (level) level->Release();
    if (!loaded) {
        RI::DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

class GuiTextPicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gpu::vulkan::context().ready()) << gpu::vulkan::context().error;
        gpu::testing::reset();
        gpu::setBackend(gpu::Backend::Vulkan);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        ASSERT_EQ(gpu::deviceBackend(), gpu::Backend::Vulkan);
        ASSERT_NE(GuiMemoryAllocator::createHeap(), nullptr);
        screen = RI::CreateTexture2D(kWidth, kHeight, 1, RI::kUsageRenderTarget, 4);
        ASSERT_NE(screen, nullptr);
        sheet.textureA = solidTexture(0xFFFFFFFFu);
        ASSERT_NE(sheet.textureA, nullptr);
        hidingMask = solidTexture(0x00000000u);
        ASSERT_NE(hidingMask, nullptr);
    }
    void TearDown() override {
        if (hidingMask) RI::DestroyTexture(hidingMask);
        if (sheet.textureA) RI::DestroyTexture(sheet.textureA);
        sheet.textureA = nullptr;
        if (screen) RI::DestroyTexture(screen);
        GuiMemoryAllocator::destroyHeap();
        RI::Finalize();
        gpu::setBackend(gpu::Backend::Automatic);
        gpu::testing::reset();
    }

    RI::Texture* screen = nullptr;
    RI::Texture* hidingMask = nullptr;
    GuiTextureManager::TextureInfo sheet;
};

TEST_F(GuiTextPicture, ButtonPicturesShowAnywhereOnTheScreenWhateverTheMaskStageHolds) {
    // One 18 x 18 picture in every cell of the screen, a pixel apart, at the text's origin.
    constexpr std::uint32_t columns = kWidth / (kCell + 1), rows = kHeight / (kCell + 1);
    std::vector<GuiGlyphVertex> quads(4 * columns * rows);
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c)
            GuiFont::makeQuad(&quads[4 * (r * columns + c)], float(c * (kCell + 1)), float(r * (kCell + 1)),
                              GuiButtonRect{0, 0, float(kCell), float(kCell), 0.25f, 0.25f, 0.75f, 0.75f});
    GuiFont font;
    GuiFontState state;
    state.bindFont(&font, nullptr);
    state.buttons = quads.data();
    state.buttonCapacity = std::uint16_t(columns * rows);
    state.buttonCount = std::uint16_t(columns * rows);
    state.buttonTexture = &sheet;

    GuiRenderContext context;
    ASSERT_TRUE(context.createBuffers());
    RI::SetColorTarget(0, screen->levelSurface);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
    const float black[4] = {0, 0, 0, 1};
    RI::Clear(1, black, 1.0f, 0);
    context.resetState();
    Varn::Kiva::Engine::Math::Matrix44 viewProjection;
    util::makeGuiViewProjection(&viewProjection);
    context.setViewProjection(viewProjection);
    context.setTexture(1, hidingMask);
    GuiTextDrawParams params;
    params.context = &context;
    params.world.setIdentity();
    state.draw(params);
    context.flush();
    RI::EndScene();

    std::vector<std::uint32_t> out(kWidth * kHeight);
    screen->levelSurface->ReadPixels(out.data());
    std::uint32_t hidden = 0;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint32_t x = c * (kCell + 1) + kCell / 2, y = r * (kCell + 1) + kCell / 2;
            if ((out[y * kWidth + x] & 0xFFFFFFu) != 0xFFFFFFu) {
                if (hidden++ < 5) ADD_FAILURE() << "the picture at (" << x << ", " << y << ") is hidden";
            }
        }
    EXPECT_EQ(hidden, 0u) << "of " << columns * rows << " pictures";
}

}  // namespace
}  // namespace vireo::gui::test
