// The map image rectangle: the colour channel by layer, the grey swap, the layer switches, the
// picture turned about its centre with its texels, and the revealed part of the picture. The
// render context keeps its batch in memory without a device, which the tests read.
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/component/GuiPrimitiveRectangleOld.h>
#include <app/common/gui/product/map/GuiMapImage.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <cmath>

#include "../GuiScreenFixture.h"

namespace vireo::gui::test {
namespace {

namespace Ri = Varn::Kiva::Engine::Dw::RenderInterface;

// Draws one map image rectangle that is linked to no screen and never updated, so the tests place
// it by hand. The image and the texture are members of the fixture; the rectangle and the texture
// record hold pointers to them, and a test changes what is drawn by changing these members between
// draws.
class MapImageRectangleTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        rect = new GuiPrimitiveRectangleOld();
        // No update runs to compute a world matrix, so the identity is set here and the placement
        // below is directly the position on screen.
        rect->worldMatrix.setIdentity();
        texture.width = 256;
        texture.height = 128;
        info = new GuiTextureManager::TextureInfo();
        info->textureA = &texture;
        image.width = 40.0f;
        image.height = 20.0f;
        // Left, top, width and height in texels: the region runs from (16, 32) to (80, 64) of the
        // 256 x 128 texture, and its centre is (48, 48).
        image.texel[0] = 16.0f;
        image.texel[1] = 32.0f;
        image.texel[2] = 64.0f;
        image.texel[3] = 32.0f;
        image.red = 200;
        image.green = 100;
        image.blue = 50;
        image.alpha = 255;
        image.blendMode = 3;
        rect->mapImage = &image;
        rect->mapTextureInfo = info;
        rect->placement[0] = 100.0f;
        rect->placement[1] = 50.0f;
    }
    void TearDown() override {
        // Both switches are kept outside the fixture and outlive it, so they are put back here or
        // the next test would start with hidden layers or a revealed map.
        mapimage::setHiddenLayerMask(0);
        mapimage::setRevealAll(false);
        info->textureA = nullptr;  // the test's own
        delete info;
        delete rect;
        GuiScreenTest::TearDown();
    }
    // The vertices of one draw.
    const GuiVertex* draw(std::uint32_t* count) {
        // The batch is emptied first, so the count is that of this draw alone. The pointer leads
        // into the context's own batch memory, which is why the tests fetch it again after every
        // draw they look at.
        GuiRenderContext& context = manager->getRenderContext();
        context.clearBatch();
        rect->drawBeforeChildren(0);
        *count = context.getWritePosition() / kGuiVertexStride;
        return context.getHostVertices();
    }
    // Turns the channel vector back into an index: (0, 1, 0) gives 1. A vector without a component
    // of exactly 1 gives -1, which matches no expected channel.
    std::int32_t channel() const {
        const float* c = manager->getRenderContext().getMapColorChannel();
        return c[0] == 1.0f ? 0 : c[1] == 1.0f ? 1 : c[2] == 1.0f ? 2 : -1;
    }

    GuiPrimitiveRectangleOld* rect = nullptr;
    GuiMapImage image;
    Ri::Texture texture;
    GuiTextureManager::TextureInfo* info = nullptr;
};

TEST_F(MapImageRectangleTest, TheLayerChoosesTheChannelAndTheGreyFlagSwapsTheSecondOnly) {
    struct Case {
        std::int32_t layer, red, alpha;
        bool greyFlag;
        std::int32_t channel;
        std::uint8_t colour[4];  // as the vertex holds it: A, R, G, B
    };
    // Without the grey flag layer 2 takes channel 1 and the other layers listed, 0 and -2 among
    // them, take channel 0. The flag moves layer 2 to channel 2 with a 128 grey, but not for a red
    // of 128 or an alpha of 0; layers 1 and 3 ignore it. The alpha is kept through the swap.
    const Case cases[] = {
        {1, 200, 255, false, 0, {255, 200, 100, 50}}, {2, 200, 255, false, 1, {255, 200, 100, 50}},
        {3, 200, 255, false, 0, {255, 200, 100, 50}}, {7, 200, 255, false, 0, {255, 200, 100, 50}},
        {0, 200, 255, false, 0, {255, 200, 100, 50}}, {-2, 200, 255, false, 0, {255, 200, 100, 50}},
        {2, 200, 10, true, 2, {10, 128, 128, 128}},   {1, 200, 10, true, 0, {10, 200, 100, 50}},
        {3, 200, 10, true, 0, {10, 200, 100, 50}},    {2, 128, 10, true, 1, {10, 128, 100, 50}},
        {2, 200, 0, true, 1, {0, 200, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer * 1000 + c.red * 10 + c.alpha);
        image.layer = c.layer;
        image.red = c.red;
        image.alpha = c.alpha;
        rect->drawFlags = c.greyFlag ? std::uint32_t(GuiPrimitiveRectangle::kGreyed) : 0u;
        std::uint32_t n = 0;
        const GuiVertex* v = draw(&n);
        ASSERT_EQ(n, 6u);
        EXPECT_EQ(channel(), c.channel);
        GuiRenderContext& context = manager->getRenderContext();
        EXPECT_EQ(context.getPixelShaderMode(), GuiPrimitiveRectangleOld::kMapProgram);
        EXPECT_EQ(context.getVertexShaderMode(), GuiPrimitiveRectangleOld::kMapProgram);
        EXPECT_EQ(context.getBlendMode(), 3);
        EXPECT_EQ(context.getAddressMode(0), GuiRenderContext::kAddressClamp);
        EXPECT_EQ(context.getNaviCircleClip(), manager->getNaviCircleSwitch() ? 1.0f : -1.0f);
        // A map image has a single colour, so all six vertices must carry the same four bytes.
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(v[i].color[k], c.colour[k]) << i << " " << k;
    }
}

TEST_F(MapImageRectangleTest, TheLayerSwitchesHideRedPicturesOthersAndChannels) {
    struct Case {
        std::uint32_t mask;
        std::int32_t layer, red;
        bool drawn;
    };
    // Bit 3 hides pictures whose red is 255 and bit 4 those of another red, so 254 and 255 swap
    // places between the two. Among the low bits, bit 1 hides layer 2 and bit 0 hides layer 3,
    // while layer 0 stays visible under bit 0.
    const Case cases[] = {{0, 1, 255, true},         {1u << 3, 1, 255, false}, {1u << 3, 1, 254, true},
                          {1u << 4, 1, 255, true},   {1u << 4, 1, 254, false}, {1u << 1, 2, 10, false},
                          {1u << 1, 1, 10, true},    {1u << 0, 3, 10, false},  {1u << 0, 0, 10, true},
                          {1u << 2, 2, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask * 1000 + std::uint32_t(c.layer) * 300 + std::uint32_t(c.red));
        mapimage::setHiddenLayerMask(c.mask);
        image.layer = c.layer;
        image.red = c.red;
        std::uint32_t n = 0;
        draw(&n);
        EXPECT_EQ(n, c.drawn ? 6u : 0u);
    }
}

TEST_F(MapImageRectangleTest, ATurnedPictureKeepsItsSizeAndTurnsItsTexelsAboutTheRegionsCentre) {
    std::uint32_t n = 0;
    const GuiVertex* v = draw(&n);
    ASSERT_EQ(n, 6u);
    // Unturned: the texels' half offsets on the near edges, the quad at the placement.
    const float plain[4][4] = {{100, 50, 16.5f / 256, 32.5f / 128},
                               {100, 70, 16.5f / 256, 64.0f / 128},
                               {140, 50, 80.0f / 256, 32.5f / 128},
                               {140, 70, 80.0f / 256, 64.0f / 128}};
    // The tables list top-left, bottom-left, top-right, bottom-right; the two triangles reuse the
    // second and third corners.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, plain[order[i]][0]);
        EXPECT_FLOAT_EQ(v[i].y, plain[order[i]][1]);
        EXPECT_FLOAT_EQ(v[i].u, plain[order[i]][2]);
        EXPECT_FLOAT_EQ(v[i].v, plain[order[i]][3]);
        EXPECT_EQ(v[i].u2, 0.0f);
        EXPECT_EQ(v[i].v2, 0.0f);
    }
    // A quarter turn (applied negated): corners about (20, 10), texels about (48, 48), by hand.
    rect->placement[2] = float(M_PI / 2.0);
    v = draw(&n);
    ASSERT_EQ(n, 6u);
    // Worked for the top-left corner: (0, 0) is (-20, -10) from the centre, a turn by minus 90
    // degrees makes it (-10, 20), and with the centre and the placement added back it is (110,
    // 80). Its texel (16.5, 32.5) goes the same way from (-31.5, -15.5) to (-15.5, 31.5), which is
    // (32.5, 79.5).
    const float turned[4][4] = {{110, 80, 32.5f / 256, 79.5f / 128},
                                {130, 80, 64.0f / 256, 79.5f / 128},
                                {110, 40, 32.5f / 256, 16.0f / 128},
                                {130, 40, 64.0f / 256, 16.0f / 128}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, turned[order[i]][0], 1e-4);
        EXPECT_NEAR(v[i].y, turned[order[i]][1], 1e-4);
        EXPECT_NEAR(v[i].u, turned[order[i]][2], 1e-6);
        EXPECT_NEAR(v[i].v, turned[order[i]][3], 1e-6);
    }
    // Vertices 0 and 2 span the top edge, 0 and 1 the left one.
    const float top = std::hypot(v[2].x - v[0].x, v[2].y - v[0].y), side = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
    EXPECT_NEAR(top, 40.0f, 1e-4) << "the size is kept";
    EXPECT_NEAR(side, 20.0f, 1e-4);
    // Without the texture created, every coordinate is 0.
    info->textureA = nullptr;
    v = draw(&n);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i].u + v[i].v, 0.0f);
}

TEST_F(MapImageRectangleTest, SizesComeFromTheMapImageAndASourceRecordDrawsTheOrdinaryWay) {
    image.width = 40.9f;
    image.height = 20.7f;
    // The float sizes are cut, not rounded: 40.9 gives 40 and 20.7 gives 20.
    EXPECT_EQ(rect->getWidth(), 40);
    EXPECT_EQ(rect->getHeight(), 20);
    EXPECT_EQ(rect->asRectangleOld(), rect);
    EXPECT_EQ(static_cast<GuiPrimitive*>(rect)->asRectangle(), rect);
    rect->mapImage = nullptr;
    EXPECT_FALSE(rect->hasMapImage());
    EXPECT_EQ(rect->getHeight(), rect->GuiPrimitiveRectangle::getHeight());
    std::uint32_t n = 0;
    draw(&n);
    EXPECT_EQ(n, 0u);
    rect->mapImage = &image;
    const std::uint8_t source[16] = {};
    rect->setSource(source);  // a rectangle without an image record draws nothing
    // A known program is set first, because a draw by the map path would leave the map program
    // behind; the check below then shows that the source record won over the map image, which is
    // still set.
    manager->getRenderContext().setPixelShaderMode(1);
    draw(&n);
    EXPECT_EQ(n, 0u);
    EXPECT_NE(manager->getRenderContext().getPixelShaderMode(), GuiPrimitiveRectangleOld::kMapProgram);
    GuiPrimitiveRectangle plain;
    EXPECT_EQ(static_cast<GuiPrimitive&>(plain).asRectangleOld(), nullptr);
}

TEST_F(MapImageRectangleTest, TheVisibleRectNarrowsToTheRevealedRowsAndColumnsByEighths) {
    image.width = 160.0f;
    // An eighth of the picture is now 20 wide and 10 high, the steps in which the revealed part is
    // measured.
    image.height = 80.0f;
    rect->placement[3] = 9.0f;
    float at[4];
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(rect->getVisibleRect(at, &w, &h)) << "without flag 0x20 the whole picture";
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 80);
    EXPECT_EQ(at[3], 9.0f);
    rect->drawFlags = GuiPrimitiveRectangle::kMapImage;
    // The result alone says that nothing is revealed; the outputs are still filled with the whole
    // picture.
    EXPECT_FALSE(rect->getVisibleRect(at, &w, &h)) << "nothing revealed";
    EXPECT_EQ(at[0], 100.0f);
    EXPECT_EQ(at[1], 50.0f);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 80);
    // Each column takes two bits of a row: 0x3C sets bits 2 to 5, columns 1 and 2, and 0xC0 sets
    // bits 6 and 7, column 3. A column counts as soon as one row has it.
    for (int row = 2; row <= 5; ++row) image.revealedRows[row] = 0x3Cu;  // columns 1 and 2
    image.revealedRows[4] |= 0xC0u;                                     // and 3 in one row
    ASSERT_TRUE(rect->getVisibleRect(at, &w, &h));
    EXPECT_EQ(at[1], 50.0f + 2 * 10.0f);
    EXPECT_EQ(h, 30);  // (5 - 2) eighths of 80
    EXPECT_EQ(at[0], 100.0f + 1 * 20.0f);
    EXPECT_EQ(w, 40);  // (3 - 1) eighths of 160
    // The revealed bits and the flag stay as they were, so the full size below comes from the
    // switch alone.
    mapimage::setRevealAll(true);
    ASSERT_TRUE(rect->getVisibleRect(at, &w, &h));
    EXPECT_EQ(at[1], 50.0f);
    EXPECT_EQ(h, 80);
    EXPECT_EQ(w, 160);
}

TEST_F(MapImageRectangleTest, TheIntegerChannelIsTakenModuloThree) {
    GuiRenderContext& context = manager->getRenderContext();
    const std::int32_t channels[] = {0, 1, 2, 3, 4, 5};
    for (std::int32_t c : channels) {
        context.setMapColorChannel(c);
        // 3, 4 and 5 come round to 0, 1 and 2 again.
        EXPECT_EQ(channel(), c % 3) << c;
    }
}

}  // namespace
}  // namespace vireo::gui::test
