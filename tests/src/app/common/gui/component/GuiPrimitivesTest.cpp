// The arc drawn from a writer-made arc record (the arc program's constants, the quad's corners
// and coordinates, mirrored too, the textures it waits for, its texture drift) and the scroll
// built by the resource provider (start offsets, drift, its tiling on screen, drawn through a
// masking nine-grid). Without a device the render context keeps its batch in memory, which the
// test reads.
#include "../GuiScreenFixture.h"

#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiPrimitiveArc.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/component/GuiPrimitiveScroll.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <writers/GuiResourceWriter.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <gtest/gtest.h>

#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

// Draws arcs and scrolls straight into the render context and reads back the vertices and shader
// state they leave there. The arc fixture prepares a device and two texture entries, "arc_tex"
// with a texture and "later" without one. The scroll fixture builds on it and adds an object tree
// made by the resource provider. Objects are updated before they are drawn, since the vertices
// come out in screen positions taken from the world matrix. Each test then compares them with
// numbers worked out from the record's size, colours, speed or texel scale.
class GuiPrimitiveArcTest : public GuiScreenTest {
protected:
    // Made before the manager, the device gets the manager's programs and batches.
    virtual bool deviceFirst() const { return false; }
    void SetUp() override {
        if (deviceFirst()) {
            RI::Initialize();
            RI::CreateDevice(0, 0);
            GuiScreenTest::SetUp();
        } else {
            GuiScreenTest::SetUp();
            RI::Initialize();
            RI::CreateDevice(0, 0);
        }
        textures_ = GuiTextureManager::getInstance() ? GuiTextureManager::getInstance()
                                                     : GuiTextureManager::createInstance();
        ownTextures_ = textures_ != nullptr;
        ASSERT_NE(textures_, nullptr);
        textures_->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures_->getTexture("face");
        ASSERT_NE(info, nullptr);
        // The 64 x 32 size carries many expected values below: a drift of 3 texels is 3/64 of the
        // width, and a texel scale of 2 repeats every 128 pixels across and 64 down.
        info->textureA = RI::CreateTexture2D(64, 32, 1, 0, 4);
        ASSERT_TRUE(textures_->renameTexture("face", "face", "arc_tex"));
        // Known but not created yet.
        textures_->createTextures("face2", nullptr, 0, nullptr);
        ASSERT_NE(textures_->getTexture("face2"), nullptr);
        ASSERT_TRUE(textures_->renameTexture("face2", "face2", "later"));
        // The case of a texture not created yet rests on this: if "later" had something to draw
        // with, the arc would no longer be waiting for it.
        ASSERT_EQ(textures_->getTexture("later")->drawTexture(), nullptr);
    }
    void TearDown() override {
        // The manager goes while the texture manager and the device still exist, and the pointer
        // is cleared so that no later teardown step meets a deleted object.
        delete manager;
        manager = nullptr;
        if (ownTextures_) GuiTextureManager::destroyInstance();
        RI::Finalize();
        GuiScreenTest::TearDown();
    }
    // An arc at (100, 50) of the record, its world matrix current.
    std::unique_ptr<GuiPrimitiveArc> arc(const std::vector<std::uint8_t>& record) {
        // The arc is handed a raw pointer, and callers often pass a temporary, so the bytes are
        // copied into the fixture. The next call replaces them, so an arc from an earlier call
        // should not be used after it.
        record_ = record;
        auto a = std::make_unique<GuiPrimitiveArc>();
        a->setImage(record_.data());
        a->position = {100.0f, 50.0f, 0.0f, 1.0f};
        // An update of no time brings the matrix up to date without moving the texture drift.
        a->update(0.0f);
        return a;
    }
    // The number of vertices is the growth of the frame's count during the call, so it holds
    // whether or not emptying the batch resets that count. The result is a copy, which a later
    // draw cannot overwrite. It is empty when nothing was drawn and also when the context has no
    // vertices in host memory.
    std::vector<GuiVertex> drawn(GuiPrimitiveArc& a) {
        GuiRenderContext& context = manager->getRenderContext();
        context.clearBatch();
        const std::uint32_t before = context.getFrameVertexCount();
        a.drawBeforeChildren(0);
        const std::uint32_t n = context.getFrameVertexCount() - before;
        const GuiVertex* v = context.getHostVertices();
        return v ? std::vector<GuiVertex>(v, v + n) : std::vector<GuiVertex>();
    }

    GuiTextureManager* textures_ = nullptr;
    bool ownTextures_ = false;
    std::vector<std::uint8_t> record_;
};

TEST_F(GuiPrimitiveArcTest, DefaultsAreAHalfRingOfInnerRadiusThreeQuarters) {
    GuiPrimitiveArc a;
    EXPECT_FLOAT_EQ(a.angle, 3.1415927f);
    EXPECT_FLOAT_EQ(a.radius, 0.75f);
    EXPECT_EQ(a.getWidth(), 100);
    EXPECT_EQ(a.getHeight(), 100);
}

TEST_F(GuiPrimitiveArcTest, RecordSetsTheProgramsConstantsAndTheQuad) {
    auto a = arc(gr::arcPart("arc_tex", 200, 120, 0xFF808080u, 0xFFFF0000u, 0.25f, 0.5f));
    const std::vector<GuiVertex> v = drawn(*a);
    ASSERT_EQ(v.size(), 4u);
    const GuiRenderContext& context = manager->getRenderContext();
    EXPECT_EQ(context.getPixelShaderMode(), 8);
    // The edge softness is 2 / width, here 2 / 200.
    EXPECT_FLOAT_EQ(context.getGradientTpd(), 0.01f);
    // The record holds the angle as a share of a full turn: 0.25 gives about 1.5708 radians.
    EXPECT_FLOAT_EQ(context.getGradientAngle(), 0.25f * 6.2831854820251465f);
    EXPECT_FLOAT_EQ(context.getGradientRadius(), 0.5f);
    const float* begin = context.getGradientBeginColor();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(begin[i], 1.0f) << i;
    const float* end = context.getGradientEndColor();
    // Colour channels are scaled so that 128 is 1.0: the begin colour's 0x80 gives 1.0 and 0xFF
    // gives about 1.99. Alpha is scaled by 255 instead, so 0xFF there is 1.0.
    EXPECT_FLOAT_EQ(end[0], 255.0f / 128.0f);
    EXPECT_FLOAT_EQ(end[1], 0.0f);
    EXPECT_FLOAT_EQ(end[3], 1.0f);
    const float* rect = context.getGradientTexRect();
    EXPECT_FLOAT_EQ(rect[2], 1.0f);
    EXPECT_FLOAT_EQ(rect[3], 1.0f);
    // (0, H), (0, 0), (W, 0), (W, H) with the quad coordinates the program reads.
    const float xs[4] = {100, 100, 300, 300}, ys[4] = {170, 50, 50, 170};
    const float us[4] = {-1, -1, 1, 1}, vs[4] = {1, -1, -1, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(v[k].x, xs[k]) << k;
        EXPECT_FLOAT_EQ(v[k].y, ys[k]) << k;
        EXPECT_FLOAT_EQ(v[k].u, us[k]) << k;
        EXPECT_FLOAT_EQ(v[k].v, vs[k]) << k;
    }

    // Mirrored: the positions run the other way, the quad coordinates stay.
    a->mirrored = true;
    const std::vector<GuiVertex> m = drawn(*a);
    ASSERT_EQ(m.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        // Reading the corners backwards swaps only x, because ys reads the same in both
        // directions. Vertex 0 moves from (100, 170) to (300, 170) but keeps u = -1, which flips
        // the picture.
        EXPECT_FLOAT_EQ(m[k].x, xs[3 - k]) << k;
        EXPECT_FLOAT_EQ(m[k].y, ys[3 - k]) << k;
        EXPECT_FLOAT_EQ(m[k].u, us[k]) << k;
    }
}

// The program's constants reach the device only when they change: a second draw of the same
// arc sends none, a new angle sends that one.
class GuiPrimitiveArcOnDeviceTest : public GuiPrimitiveArcTest {
protected:
    // SetUp runs once the object is fully constructed, so its virtual call reaches this override.
    bool deviceFirst() const override { return true; }
};

TEST_F(GuiPrimitiveArcOnDeviceTest, UnchangedConstantsAreNotSentAgain) {
    auto a = arc(gr::arcPart("arc_tex", 200, 120, 0xFF808080u, 0xFFFF0000u, 0.25f, 0.5f));
    auto constantWrites = [] {
        int n = 0;
        for (const auto& e : plat::gpu::testing::journal()) n += e.op == plat::gpu::testing::Op::SetPixelShaderConstant;
        return n;
    };
    GuiRenderContext& context = manager->getRenderContext();
    auto draw = [&] {
        // The journal is emptied first so that only this draw is counted, and the flush is inside
        // the count so that constants sent along with the batch are included.
        plat::gpu::testing::clearJournal();
        a->drawBeforeChildren(0);
        context.flush();
        return constantWrites();
    };
    EXPECT_GE(draw(), 1) << "the first draw sends the arc's constants";
    EXPECT_EQ(draw(), 0);
    a->angle = 1.0f;
    // Exactly one write: the new angle alone, with the unchanged colours, radius and softness held
    // back.
    EXPECT_EQ(draw(), 1);
}

TEST_F(GuiPrimitiveArcTest, WhatIsNotDrawn) {
    struct Case {
        const char* what;
        const char* texture;
        std::int32_t width;
        std::size_t vertices;
    } cases[] = {
        {"no texture at all: untextured", "none", 100, 4},
        {"a texture not created yet", "later", 100, 0},
        {"a width of 0 (edge softness 2 / width)", "arc_tex", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = arc(gr::arcPart(c.texture, c.width, 100, 0xFF808080u, 0xFF808080u, 0.5f));
        EXPECT_EQ(drawn(*a).size(), c.vertices);
    }
}

TEST_F(GuiPrimitiveArcTest, DriftStaysInsideOnePeriodAfterALongFrame) {
    std::vector<std::uint8_t> record = gr::arcPart("arc_tex", 100, 100, 0xFF808080u, 0xFF808080u, 0.5f);
    const float speed = 3.0f;  // texels per 1/60 s over a 64-texel-wide texture
    // The writer call takes no speed, so it is patched into the finished record at byte 56. This
    // offset must follow any change to the record's layout.
    std::memcpy(&record[56], &speed, 4);
    auto a = arc(record);
    a->update(16.666666f);
    // One frame of 1/60 s moves the offset from 0 to -3/64, which wraps to 0.953125.
    EXPECT_NEAR(a->offsetU, 1.0f - 3.0f / 64.0f, 1e-5f);
    // Ten seconds are 600 frames, or 600 x 3 / 64 = 28.125 periods, so adding a single period
    // would not bring the offset back into range.
    a->update(10000.0f);  // a stall of ten seconds
    EXPECT_GE(a->offsetU, 0.0f);
    EXPECT_LE(a->offsetU, 1.0f);
    drawn(*a);
    EXPECT_NEAR(manager->getRenderContext().getGradientTexRect()[0], a->offsetU, 1e-6f);
}

// A resource with scrolls 2 and 3 of one record (part 30), and a masking nine-grid 4 holding
// scroll 5 (part 31).
std::vector<std::uint8_t> scrollResource(float speed, float texelScale) {
    const std::uint32_t corners[4] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
    gr::Resource r;
    gr::Component root;
    root.type = 1;
    root.id = 1;
    r.components.push_back(root);
    // Both scrolls name the same part, so a difference between their start offsets cannot come
    // from the record.
    for (std::int32_t id : {2, 3}) {
        gr::Component c;
        c.type = 0;
        c.id = id;
        c.parentId = 1;
        c.tail = gr::primitiveTail(30, 1);
        r.components.push_back(c);
    }
    gr::Component grid;
    grid.type = 0;
    grid.id = 4;
    grid.parentId = 1;
    // Mode 9 makes the grid a mask: it adds no vertices of its own, and its child is drawn through
    // its cells.
    grid.tail = gr::primitiveTail(32, 9);
    r.components.push_back(grid);
    gr::Component inner;
    inner.type = 0;
    inner.id = 5;
    inner.parentId = 4;
    inner.tail = gr::primitiveTail(31, 1);
    r.components.push_back(inner);
    // The second number is the part id that the component tails refer to. The caller's texel scale
    // reaches only scrolls 2 and 3; scroll 5 keeps a scale of 1.
    r.parts.push_back({3, 30, gr::scrollPart("arc_tex", 200, 40, corners, texelScale, texelScale, speed, 0.0f)});
    r.parts.push_back({3, 31, gr::scrollPart("arc_tex", 100, 60, corners, 1.0f, 1.0f, speed, 0.0f)});
    gr::Image image;
    image.texture = "arc_tex";
    image.width = 100;
    image.height = 60;
    image.source[2] = 64;
    image.source[3] = 32;
    const std::int32_t borders[4] = {4, 4, 4, 4};
    r.parts.push_back({5, 32, gr::nineGridPart(image, borders)});
    return gr::writeResource(r).bytes;
}

class GuiPrimitiveScrollTest : public GuiPrimitiveArcTest {
protected:
    // A second build destroys the earlier tree, so pointers taken from it are dead and scroll()
    // must be called again.
    GuiActionObject* build(float speed, float texelScale = 1.0f) {
        bytes_ = scrollResource(speed, texelScale);
        provider_ = std::make_unique<GuiResourceProvider>(bytes_.data(), bytes_.size(), 0, "scroll");
        root_.reset(provider_->createParts(1));
        if (root_) root_->update(0.0f);
        return root_.get();
    }
    GuiPrimitiveScroll* scroll(std::int32_t id) {
        // The result is null when the object with this id is not a scroll, so a wrong type shows
        // up as a failed null check.
        return dynamic_cast<GuiPrimitiveScroll*>(GuiActionObject::findById(root_.get(), id));
    }
    std::vector<GuiVertex> drawnScroll(GuiActionObject& o) {
        GuiRenderContext& context = manager->getRenderContext();
        context.clearBatch();
        const std::uint32_t before = context.getFrameVertexCount();
        o.drawBeforeChildren(0);
        const std::uint32_t n = context.getFrameVertexCount() - before;
        const GuiVertex* v = context.getHostVertices();
        return v ? std::vector<GuiVertex>(v, v + n) : std::vector<GuiVertex>();
    }
    void TearDown() override {
        // The tree goes before the provider that built it, and both go before the base fixture
        // removes the manager and the device.
        root_.reset();
        provider_.reset();
        GuiPrimitiveArcTest::TearDown();
    }
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<GuiResourceProvider> provider_;
    std::unique_ptr<GuiActionObject> root_;
};

TEST_F(GuiPrimitiveScrollTest, MovingScrollsStartApartAndStillOnesAtZero) {
    ASSERT_NE(build(1.0f), nullptr);
    ASSERT_NE(scroll(2), nullptr);
    EXPECT_EQ(scroll(2)->width, 200);
    EXPECT_EQ(scroll(2)->height, 40);
    EXPECT_NE(scroll(2)->offsetU, scroll(3)->offsetU);
    EXPECT_GE(scroll(2)->offsetU, 0.0f);
    EXPECT_LE(scroll(2)->offsetU, 255.0f);
    EXPECT_EQ(scroll(2)->offsetV, 0.0f);  // no speed in v
    ASSERT_NE(build(0.0f), nullptr);
    EXPECT_EQ(scroll(2)->offsetU, 0.0f);
    EXPECT_EQ(scroll(3)->offsetU, 0.0f);
}

TEST_F(GuiPrimitiveScrollTest, DriftsSixtyPixelsASecondAndStaysInOnePeriod) {
    ASSERT_NE(build(-1.0f), nullptr);  // -1 a frame: the offset grows
    GuiPrimitiveScroll* s = scroll(2);
    const float start = s->offsetU;
    const float period = 64.0f;  // texel scale 1 over a 64-texel texture
    for (int i = 0; i < 60; ++i) s->update(1000.0f / 60.0f);
    // The start offset may be as large as 255 while the current one is wrapped, so ten periods are
    // added to keep the argument of fmod positive. With a start of 10, the offset reaches 70 and
    // wraps to 6; 6 - 10 + 640 = 636, which leaves 60.
    EXPECT_NEAR(std::fmod(s->offsetU - start + 10.0f * period, period), std::fmod(60.0f, period), 1e-2f);
    // 600 frames move it 600 pixels, more than nine periods in one step.
    s->update(10000.0f);  // a stall of ten seconds
    EXPECT_GE(s->offsetU, 0.0f);
    EXPECT_LT(s->offsetU, period);
    // A texel scale of 0 has no period: no drift, and nothing drawn.
    ASSERT_NE(build(1.0f, 0.0f), nullptr);
    // The offset is compared with its own start value, since a moving scroll need not start at 0.
    const float still = scroll(2)->offsetU;
    scroll(2)->update(1000.0f);
    EXPECT_EQ(scroll(2)->offsetU, still);
    EXPECT_TRUE(drawnScroll(*scroll(2)).empty());
}

TEST_F(GuiPrimitiveScrollTest, TilesByItsTexelScaleOnScreenEvenRotated) {
    ASSERT_NE(build(0.0f, 2.0f), nullptr);
    GuiPrimitiveScroll* s = scroll(2);
    std::vector<GuiVertex> v = drawnScroll(*s);
    ASSERT_EQ(v.size(), 6u);
    // 200 pixels across a texture repeating every 64 x 2 pixels; 40 down one of 32 x 2.
    EXPECT_FLOAT_EQ(v[2].u - v[0].u, 200.0f / 128.0f);
    // Vertices 0, 1 and 2 are the top-left, bottom-left and top-right corners, so these
    // differences count the repeats: 1.5625 across and 0.625 down.
    EXPECT_FLOAT_EQ(v[1].v - v[0].v, 40.0f / 64.0f);
    EXPECT_EQ(v[0].color[0], 255);  // stored A, R, G, B: the corner colour times white
    EXPECT_EQ(v[0].color[1], 128);
    // Turned a quarter: the on-screen extent is swapped, the repeat length stays 128 pixels.
    s->rotation = {0.0f, 0.0f, 1.5707964f, 1.0f};
    // The rotation is written directly, so the object must be marked dirty for the update to
    // rebuild its matrix.
    s->flags |= kObjectDirty;
    s->update(0.0f);
    v = drawnScroll(*s);
    ASSERT_EQ(v.size(), 6u);
    // The repeats follow the extent on screen, not the scroll's own width and height: 40 / 128 =
    // 0.3125 and 200 / 64 = 3.125.
    EXPECT_NEAR(v[2].u - v[0].u, 40.0f / 128.0f, 1e-4f);
    EXPECT_NEAR(v[1].v - v[0].v, 200.0f / 64.0f, 1e-4f);
}

TEST_F(GuiPrimitiveScrollTest, AMaskingNineGridDrawsItsScrollThroughItselfFromOffsetZero) {
    ASSERT_NE(build(1.0f), nullptr);
    GuiPrimitiveScroll* inner = scroll(5);
    ASSERT_NE(inner, nullptr);
    // A drifted offset: start offsets follow a count of the program's scrolls, and some are 0.
    inner->offsetU = 12.0f;
    auto* grid = dynamic_cast<GuiPrimitiveNineGrid*>(GuiActionObject::findById(root_.get(), 4));
    ASSERT_NE(grid, nullptr);
    GuiRenderContext& context = manager->getRenderContext();
    context.clearBatch();
    const std::uint32_t before = context.getFrameVertexCount();
    grid->draw(0);
    // Nine cells of two triangles make 9 x 6 = 54 vertices.
    EXPECT_EQ(context.getFrameVertexCount() - before, 54u);  // mode 9: only the masked scroll
    EXPECT_EQ(inner->offsetU, 0.0f);
    EXPECT_TRUE(inner->offsetsReset);
    // The drift takes the offset away from 0, so a second reset by the next draw would be noticed.
    inner->update(100.0f);
    const float drifted = inner->offsetU;
    grid->draw(0);
    EXPECT_EQ(inner->offsetU, drifted);  // reset only once
}

TEST_F(GuiPrimitiveScrollTest, MarkedForTheNavigationCircleItDrawsWithItsProgramAndTheSwitch) {
    ASSERT_NE(build(0.0f), nullptr);
    GuiPrimitiveScroll* s = scroll(2);
    GuiRenderContext& context = manager->getRenderContext();
    // An unmarked scroll keeps program 1 and leaves the clip value alone even with the switch on.
    // A marked one uses program 7, and the switch decides only the sign of the clip value.
    struct Case {
        bool marked, switchOn;
        std::int32_t program;
        float clip;
    } const cases[] = {{false, true, 1, 0.0f}, {true, true, 7, 1.0f}, {true, false, 7, -1.0f}};
    for (const Case& c : cases) {
        // The same tree serves all the cases, so the mark of an earlier one is cleared here.
        s->programFlags = 0;
        if (c.marked) util::markNaviCircleClip(root_.get(), false);
        EXPECT_EQ(s->programFlags, c.marked ? 1u : 0u);
        manager->setNaviCircleSwitch(c.switchOn);
        // A known value before each draw shows whether the draw wrote the clip value at all.
        context.setNaviCircleClip2(0.0f);
        ASSERT_EQ(drawnScroll(*s).size(), 6u);
        EXPECT_EQ(context.getPixelShaderMode(), c.program) << c.marked << c.switchOn;
        EXPECT_EQ(context.getVertexShaderMode(), c.program);
        EXPECT_EQ(context.getNaviCircleClip2(), c.clip) << c.marked << c.switchOn;
    }
    manager->setNaviCircleSwitch(false);
}

TEST_F(GuiPrimitiveScrollTest, UnderAnActiveMaskTheCornersCarryMaskCoordinatesFromOffsetZero) {
    ASSERT_NE(build(1.0f), nullptr);
    GuiPrimitiveScroll* s = scroll(2);
    GuiRenderContext& context = manager->getRenderContext();
    std::vector<GuiVertex> v = drawnScroll(*s);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].u2, 16777215.0f) << "no mask: the far mask coordinate";
    EXPECT_EQ(v[0].v2, 0.0f);
    // A drifted offset: start offsets follow a count of the program's scrolls, and some are 0.
    s->offsetU = 12.0f;
    // A mask over screen (0, 0)-(400, 200) mapped to (0, 0)-(1, 1).
    const float a[4] = {0.0f, 0.0f, 0.0f, 0.0f}, b[4] = {400.0f, 200.0f, 1.0f, 1.0f};
    context.setMaskMapping(a, b);
    context.setMaskActive(true);
    v = drawnScroll(*s);
    // Switched off before the assertions, because a failing ASSERT leaves the test at once and
    // would leave the mask on.
    context.setMaskActive(false);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(s->offsetU, 0.0f);
    EXPECT_TRUE(s->offsetsReset);
    for (const GuiVertex& vertex : v) {
        // The mask coordinates come from the screen position, not from the scroll's own texture
        // coordinates: a corner at x = 200 gets 0.5.
        EXPECT_FLOAT_EQ(vertex.u2, vertex.x / 400.0f);
        EXPECT_FLOAT_EQ(vertex.v2, vertex.y / 200.0f);
    }
    // Two pairs at once map as two single ones.
    const float pairs[4] = {100.0f, 50.0f, 300.0f, 150.0f};
    float out[4] = {};
    // The mapping still applies after the mask is switched off. The input is x, y, x, y: (100, 50)
    // becomes (0.25, 0.25) and (300, 150) becomes (0.75, 0.75).
    context.mapToMaskPairs(out, pairs);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.75f);
    EXPECT_FLOAT_EQ(out[3], 0.75f);
}

}  // namespace
}  // namespace vireo::gui::test
