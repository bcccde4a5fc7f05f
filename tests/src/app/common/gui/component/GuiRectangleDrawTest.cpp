// The image rectangle of a screen built from a resource block draws one quad of its display
// size through its world matrix: six vertices in the order top-left, bottom-left, top-right,
// top-right, bottom-left, bottom-right, each with its corner colour (stored A, R, G, B) times
// the result colour, blended by the draw mode of its source record. Without a device the
// render context keeps the batch in memory, which the test reads.
#include "../GuiScreenFixture.h"

#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/main/RegionSettings.h>
#include <writers/GuiResourceWriter.h>

#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <memory>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;

// A frame at (100, 50) holding a 128 x 64 image rectangle at (10, 20) with four corner colours,
// drawn with the draw mode given.
std::vector<std::uint8_t> block(std::int32_t drawMode, std::uint32_t imageFlags = 0) {
    gr::Resource r;
    gr::Component frame;
    frame.type = 1;
    frame.id = 1;
    frame.position[0] = 100.0f;
    frame.position[1] = 50.0f;
    gr::Component image;
    image.type = 0;
    image.id = 2;
    image.parentId = 1;
    image.position[0] = 10.0f;
    image.position[1] = 20.0f;
    image.tail = gr::primitiveTail(7);
    image.tail[4] = std::uint8_t(drawMode);
    r.components = {frame, image};
    gr::Image part;
    part.texture = "no_such_texture";
    part.width = 128;
    part.height = 64;
    part.corners[0] = 0xFF102030;  // top-left
    part.corners[1] = 0x80405060;  // bottom-left
    part.corners[2] = 0xFF708090;  // top-right
    part.corners[3] = 0x40A0B0C0;  // bottom-right
    part.flags = imageFlags;
    r.parts = {{0, 7, gr::imagePart(part)}};
    return gr::writeResource(r).bytes;
}

class GuiRectangleDrawTest : public GuiScreenTest {
protected:
    void TearDown() override {
        // The screens go before the provider and the block their trees point into.
        delete manager;
        manager = nullptr;
        provider_.reset();
        GuiScreenTest::TearDown();
    }
    // A screen showing the frame of the block of that draw mode, opened and updated once; the
    // batch emptied.
    TestScreen* show(std::int32_t drawMode, std::uint32_t imageFlags = 0) {
        bytes_ = block(drawMode, imageFlags);
        provider_ = std::make_unique<GuiResourceProvider>(bytes_.data(), bytes_.size(), 0, "rect");
        EXPECT_TRUE(provider_->isValid());
        TestScreen* screen = make("#rect", 0, 0.0f, 0.0f);
        GuiActionObject* parts = provider_->createParts(1);
        EXPECT_NE(parts, nullptr);
        if (parts) screen->getRoot()->appendChild(parts);
        frame();
        screen->open(true, false);
        frame();
        manager->getRenderContext().clearBatch();
        return screen;
    }
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<GuiResourceProvider> provider_;
};

constexpr std::uint32_t kQuadBytes = 6 * kGuiVertexStride;

TEST_F(GuiRectangleDrawTest, AQuadOfTheDisplaySizeWithTheCornerColoursInQuadOrder) {
    TestScreen* screen = show(1);
    GuiRenderContext& context = manager->getRenderContext();
    screen->draw(0);
    ASSERT_EQ(context.getWritePosition(), kQuadBytes);
    const GuiVertex* v = context.getHostVertices();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(context.getBlendMode(), 1);
    EXPECT_EQ(context.getPixelShaderMode(), 1);
    struct Expected {
        float x, y;
        std::uint8_t argb[4];
    };
    const Expected tl{110, 70, {0xFF, 0x10, 0x20, 0x30}}, bl{110, 134, {0x80, 0x40, 0x50, 0x60}},
        tr{238, 70, {0xFF, 0x70, 0x80, 0x90}}, br{238, 134, {0x40, 0xA0, 0xB0, 0xC0}};
    const Expected* order[6] = {&tl, &bl, &tr, &tr, &bl, &br};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, order[i]->x);
        EXPECT_FLOAT_EQ(v[i].y, order[i]->y);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(v[i].color[c], order[i]->argb[c]) << c;
        // An unknown texture: no coordinates, and no mask.
        EXPECT_EQ(v[i].u, 0.0f);
        EXPECT_EQ(v[i].v, 0.0f);
        EXPECT_GE(v[i].u2, 65535.0f);
    }
    // Hidden, the rectangle draws nothing; shown again, a half-transparent parent halves alpha.
    GuiActionObject* image = GuiActionObject::findById(screen->getRoot(), 2);
    ASSERT_NE(image, nullptr);
    image->setHidden(true);
    context.clearBatch();
    screen->draw(0);
    EXPECT_EQ(context.getWritePosition(), 0u);
    image->setHidden(false);
    GuiActionObject* frameParts = GuiActionObject::findById(screen->getRoot(), 1);
    frameParts->baseColor[3] = 128;
    frameParts->flags |= kObjectDirty;
    frame();
    context.clearBatch();
    screen->draw(0);
    ASSERT_EQ(context.getWritePosition(), kQuadBytes);
    EXPECT_EQ(context.getHostVertices()[0].color[0], 0x80);  // 255 x 128 / 255
    EXPECT_EQ(context.getHostVertices()[0].color[1], 0x10);
}

TEST_F(GuiRectangleDrawTest, TheDrawModeIsTheBlendModeAndTheMaskOnlyModeDrawsNothing) {
    struct Case {
        std::int32_t mode;
        std::uint32_t vertices;
        std::int32_t blend;
    };
    const Case cases[] = {{0, 6, 0}, {1, 6, 1}, {3, 6, 3}, {4, 6, 4}, {9, 0, -2}, {10, 6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TestScreen* screen = show(c.mode);
        GuiRenderContext& context = manager->getRenderContext();
        screen->draw(0);
        EXPECT_EQ(context.getWritePosition(), c.vertices * kGuiVertexStride);
        if (c.blend != -2) {
            EXPECT_EQ(context.getBlendMode(), c.blend);
        }
        manager->destroyProduct(screen->getId(), true);
        provider_.reset();
    }
}

TEST_F(GuiRectangleDrawTest, TheRecordChoosesMirroredWrappedOrClampedAddressing) {
    namespace Ri = Varn::Kiva::Engine::Dw::RenderInterface;
    struct Case {
        std::uint32_t flags;
        float offset;
        std::uint32_t address;  // the render interface's kinds: 0 wrap, 1 mirror, 2 clamp
    };
    const Case cases[] = {{0, 0.0f, 2}, {8, 0.0f, 1}, {16, 0.0f, 0}, {8 | 16, 0.0f, 1}, {0, 0.25f, 0}};
    const Ri::SamplerRecord saved = Ri::SamplerCache()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TestScreen* screen = show(1, c.flags);
        GuiActionObject::findById(screen->getRoot(), 2)->textureOffsetU = c.offset;
        Ri::setSamplerAddress(0, 3, 3, 3, 0);
        screen->draw(0);
        EXPECT_EQ(Ri::SamplerCache()[0].addressU, c.address);
        EXPECT_EQ(Ri::SamplerCache()[0].addressV, c.address);
        manager->destroyProduct(screen->getId(), true);
        provider_.reset();
    }
    Ri::setSamplerAddress(0, saved.addressU, saved.addressV, saved.addressW, saved.extra);
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// The layout reads the current language.
struct EnglishRun {
    EnglishRun() {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
    }
    ~EnglishRun() { main::testing::resetRegionSettings(); }
};

class GuiLabelDrawTest : public GuiScreenTest {
protected:
    EnglishRun language_;
};

// A text label draws its text on top of its children with the text program: two triangles a
// glyph, through its world matrix, in its colour times its drawn alpha; a new text is laid out
// again, a hidden label draws nothing and one at alpha 0 still draws.
TEST_F(GuiLabelDrawTest, ATextLabelDrawsSixVerticesAGlyphThroughItsPlace) {
    TestScreen* screen = make("#label", 0, 0.0f, 0.0f);
    auto* label = new GuiTextLabel();
    label->position = GuiActionObject::Vector{40.0f, 30.0f, 0.0f, 1.0f};
    label->flags |= kObjectDirty;
    for (int c = 0; c < 4; ++c) label->colors[0][c] = 0xFF;
    label->colors[0][0] = 0x20;
    label->textId = "abc";
    screen->getRoot()->appendChild(label);
    frame();
    screen->open(true, false);
    frame();
    GuiRenderContext& context = manager->getRenderContext();
    context.clearBatch();
    screen->draw(0);
    ASSERT_EQ(context.getWritePosition(), 3 * kQuadBytes);
    EXPECT_EQ(context.getPixelShaderMode(), 3);
    const GuiVertex* v = context.getHostVertices();
    for (int i = 0; i < 18; ++i) {
        EXPECT_GE(v[i].x, 40.0f) << i;
        EXPECT_GE(v[i].y, 30.0f) << i;
        EXPECT_EQ(v[i].color[0], 0xFF);  // stored A, R, G, B
        EXPECT_EQ(v[i].color[1], 0x20);
    }
    EXPECT_EQ(label->textState().glyphCount, 3);

    label->textId = "de";
    context.clearBatch();
    screen->draw(0);
    EXPECT_EQ(context.getWritePosition(), 2 * kQuadBytes);
    // A new text written into the same buffer is laid out again too.
    char buffer[8] = "wxyz";
    label->textId = buffer;
    context.clearBatch();
    screen->draw(0);
    EXPECT_EQ(context.getWritePosition(), 4 * kQuadBytes);
    buffer[1] = 0;
    context.clearBatch();
    screen->draw(0);
    EXPECT_EQ(context.getWritePosition(), kQuadBytes);
    label->textId = "de";

    label->setHidden(true);
    context.clearBatch();
    screen->draw(0);
    EXPECT_EQ(context.getWritePosition(), 0u);
    label->setHidden(false);
    label->baseColor[3] = 0;
    label->flags |= kObjectDirty;
    frame();
    context.clearBatch();
    screen->draw(0);
    ASSERT_EQ(context.getWritePosition(), 2 * kQuadBytes);
    EXPECT_EQ(context.getHostVertices()[0].color[0], 0);

    // No text, no glyphs.
    label->textId = "";
    context.clearBatch();
    screen->draw(0);
    EXPECT_EQ(context.getWritePosition(), 0u);
}

// A label's text reveals its characters one after another once its delay has passed and hides
// them in the same order; the characters' alpha is what the draw sends, and a finished hide
// keeps the text hidden. An empty text takes a reveal without anything to colour.
TEST_F(GuiLabelDrawTest, ALabelsTextRevealsAndHidesCharacterByCharacter) {
    TestScreen* screen = make("#reveal", 0, 0.0f, 0.0f);
    auto* label = new GuiTextLabel();
    for (int c = 0; c < 4; ++c) label->colors[0][c] = 0xFF;
    label->textId = "abcd";
    screen->getRoot()->appendChild(label);
    frame();
    screen->open(true, false);
    frame();
    GuiRenderContext& context = manager->getRenderContext();
    auto alphas = [&] {
        context.clearBatch();
        screen->draw(0);
        std::vector<int> out;
        const GuiVertex* v = context.getHostVertices();
        for (std::uint32_t q = 0; q < context.getWritePosition() / kQuadBytes; ++q) out.push_back(v[6 * q].color[0]);
        return out;
    };
    ASSERT_EQ(alphas(), (std::vector<int>{255, 255, 255, 255}));
    GuiPrimitiveText& text = label->textPrimitive();
    text.startCharacterReveal(500.0f, 400.0f);
    EXPECT_TRUE(text.isRevealRunning());
    EXPECT_EQ(alphas(), (std::vector<int>{0, 0, 0, 0}));
    label->update(499.0f);
    EXPECT_EQ(alphas(), (std::vector<int>{0, 0, 0, 0}));  // the delay shows nothing
    label->update(201.0f);                                 // halfway: two characters
    EXPECT_EQ(alphas(), (std::vector<int>{255, 255, 0, 0}));
    label->update(50.0f);  // the third half way in
    const std::vector<int> partial = alphas();
    ASSERT_EQ(partial.size(), 4u);
    EXPECT_GT(partial[2], 100);
    EXPECT_LT(partial[2], 155);
    EXPECT_EQ(partial[3], 0);
    label->update(200.0f);
    EXPECT_FALSE(text.isRevealRunning());
    EXPECT_EQ(alphas(), (std::vector<int>{255, 255, 255, 255}));

    text.startCharacterHide(0.0f, 400.0f);
    EXPECT_TRUE(text.isRevealRunning());
    EXPECT_EQ(alphas(), (std::vector<int>{255, 255, 255, 255}));
    label->update(100.0f);
    EXPECT_EQ(alphas(), (std::vector<int>{0, 255, 255, 255}));
    label->update(300.0f);
    EXPECT_FALSE(text.isRevealRunning());
    EXPECT_EQ(alphas(), (std::vector<int>{0, 0, 0, 0}));
    // A new text laid out while hidden stays hidden; a reveal of no duration shows it at once.
    label->textId = "xyz";
    EXPECT_EQ(alphas(), (std::vector<int>{0, 0, 0}));
    text.startCharacterReveal(0.0f, 0.0f);
    label->update(0.0f);
    EXPECT_EQ(alphas(), (std::vector<int>{255, 255, 255}));

    label->textId = "";
    text.startCharacterReveal(0.0f, 100.0f);
    EXPECT_EQ(alphas(), std::vector<int>{});
    label->update(100.0f);
    EXPECT_FALSE(text.isRevealRunning());
}

}  // namespace
}  // namespace vireo::gui::test
