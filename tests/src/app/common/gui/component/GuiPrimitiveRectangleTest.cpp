// The textured rectangle built by code over writer-made image and source records: its quad on
// the 1280 x 720 GUI screen, the colours, addressing, programs, the stencil and mask modes with
// the children they clip, and the render-context routines it relies on. The render context
// keeps its batch in memory (the stand-in device comes after the manager), which the test reads.
#include "../GuiScreenFixture.h"

#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <writers/GuiResourceWriter.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
using Vector = GuiActionObject::Vector;

// Powers of two keep the expected texture coordinates exact in a float, such as 32 / 256 = 0.125.
constexpr float kTextureWidth = 256.0f, kTextureHeight = 128.0f;

// An image record and a source record that live as long as the rectangle drawing them.
struct Records {
    // The rectangle is handed the address of these bytes, so a Records object must be declared
    // outside the rectangle's life and its vectors left unchanged.
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> source;
    // The region is always 64 x 32 texels from (32, 16), which in texture coordinates is 0.125 to
    // 0.375 on both axes. The size on screen is given separately, so a rectangle can stretch the
    // region.
    Records(const char* texture, std::int32_t w, std::int32_t h, std::int32_t drawMode, std::uint32_t imageFlags = 0,
            std::uint32_t corner = 0xFFFFFFFFu) {
        gr::Image part;
        part.texture = texture;
        part.source[0] = 32;
        part.source[1] = 16;
        part.source[2] = 64;
        part.source[3] = 32;
        part.width = w;
        part.height = h;
        part.flags = imageFlags;
        // One colour for all four corners, so that a colour check does not depend on which vertex
        // it reads.
        for (std::uint32_t& c : part.corners) c = corner;
        image = gr::imagePart(part);
        source = gr::primitiveTail(0, drawMode);
    }
};

// Gives each test a device, a texture manager and one real texture under the name the image
// records look up. Rectangles are built straight from records, without a screen or a resource
// provider, and their vertices are read back from the render context.
class GuiPrimitiveRectangleTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        textures_ = GuiTextureManager::getInstance() ? GuiTextureManager::getInstance()
                                                     : GuiTextureManager::createInstance();
        ownTextures_ = textures_ != nullptr;
        ASSERT_NE(textures_, nullptr);
        textures_->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures_->getTexture("face");
        ASSERT_NE(info, nullptr);
        // The record made under the name "face" gets its texture here, and the rename below makes
        // it findable as "rect_tex", the name most image records of these tests carry.
        info->textureA = RI::CreateTexture2D(std::uint32_t(kTextureWidth), std::uint32_t(kTextureHeight), 1, 0, 4);
        ASSERT_NE(info->textureA, nullptr);
        ASSERT_TRUE(textures_->renameTexture("face", "face", "rect_tex"));
        texture_ = info->textureA;
        context().clearBatch();
    }
    void TearDown() override {
        // The manager goes while the texture manager and the device still exist, and its pointer
        // is cleared before the base class takes its turn. The device is finalized only after the
        // textures' manager is gone.
        delete manager;
        manager = nullptr;
        if (ownTextures_) GuiTextureManager::destroyInstance();
        RI::Finalize();
        GuiScreenTest::TearDown();
    }
    GuiRenderContext& context() { return manager->getRenderContext(); }
    // A rectangle over the records at (x, y), not linked anywhere.
    static GuiPrimitiveRectangle* rectangle(const Records& r, float x, float y) {
        // The caller has to delete the result or append it to a parent. A screen position of (x,
        // y) holds only as long as no parent moves it.
        auto* rect = new GuiPrimitiveRectangle();
        rect->setImage(r.image.data());
        rect->setSource(r.source.data());
        rect->setPosition(Vector(x, y, 0.0f, 1.0f));
        return rect;
    }
    // Draws the whole subtree of the root and returns a copy of its vertices, which therefore
    // survives the next clearing of the batch. Passing false for update keeps values a test has
    // set after its own update.
    std::vector<GuiVertex> drawn(GuiActionObject& root, bool update = true) {
        context().clearBatch();
        if (update) root.update(0.0f);
        root.draw(0);
        const std::uint32_t n = context().getWritePosition() / kGuiVertexStride;
        const GuiVertex* v = context().getHostVertices();
        return v ? std::vector<GuiVertex>(v, v + n) : std::vector<GuiVertex>();
    }
    GuiTextureManager* textures_ = nullptr;
    bool ownTextures_ = false;
    RI::Texture* texture_ = nullptr;
};

TEST_F(GuiPrimitiveRectangleTest, QuadsOfTheImageRecord) {
    struct Case {
        const char* name;
        const char* texture;
        std::int32_t height;
        std::uint32_t imageFlags, drawFlags;
        float offsetU;
        float x[6], y[6];
        float uL, uR, vT, vB;  // texture coordinates of the corners before the offset
        std::int32_t address;  // 0 wrap, 1 mirror, 2 clamp, 3 border
    };
    const float l = 32.0f / kTextureWidth, r = 96.0f / kTextureWidth, t = 16.0f / kTextureHeight,
                b = 48.0f / kTextureHeight;
    // The top edge moves right by about 36.4 for a height of 100 while the bottom edge stays, so
    // only vertices 0, 2 and 3 of the slanted case differ from the plain one.
    const float lean = 100.0f * 0.36397022f;
    // Positions are in draw order: top-left, bottom-left, top-right, top-right, bottom-left,
    // bottom-right. Flipping swaps only the texture edges, bit 0 of the image flags for v and bit
    // 1 for u, and never the positions. Clamping is the usual addressing; a texture offset changes
    // it to wrap, image flag 8 to mirror and the border flag to border.
    const Case cases[] = {
        {"plain", "rect_tex", 32, 0, 0, 0.0f, {100, 100, 164, 164, 100, 164}, {50, 82, 50, 50, 82, 82}, l, r, t, b, 2},
        {"slanted", "rect_tex", 100, 0, GuiPrimitiveRectangle::kSlanted, 0.0f,
         {100 + lean, 100, 164 + lean, 164 + lean, 100, 164}, {50, 150, 50, 50, 150, 150}, l, r, t, b, 2},
        {"flipped v", "rect_tex", 32, 1, 0, 0.0f, {100, 100, 164, 164, 100, 164}, {50, 82, 50, 50, 82, 82}, l, r, b, t, 2},
        {"flipped u", "rect_tex", 32, 2, 0, 0.0f, {100, 100, 164, 164, 100, 164}, {50, 82, 50, 50, 82, 82}, r, l, t, b, 2},
        {"turned", "rect_tex", 32, 3, 0, 0.0f, {100, 100, 164, 164, 100, 164}, {50, 82, 50, 50, 82, 82}, r, l, b, t, 2},
        {"offset", "rect_tex", 32, 0, 0, 0.25f, {100, 100, 164, 164, 100, 164}, {50, 82, 50, 50, 82, 82}, l, r, t, b, 0},
        {"mirrored", "rect_tex", 32, 8, 0, 0.0f, {100, 100, 164, 164, 100, 164}, {50, 82, 50, 50, 82, 82}, l, r, t, b, 1},
        {"border", "rect_tex", 32, 0, GuiPrimitiveRectangle::kBorder, 0.0f, {100, 100, 164, 164, 100, 164},
         {50, 82, 50, 50, 82, 82}, l, r, t, b, 3},
        {"no texture", "no_such_tex", 32, 0, 0, 0.0f, {100, 100, 164, 164, 100, 164}, {50, 82, 50, 50, 82, 82}, 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records records(c.texture, 64, c.height, 1, c.imageFlags);
        GuiPrimitiveRectangle* rect = rectangle(records, 100.0f, 50.0f);
        rect->drawFlags = c.drawFlags;
        RI::SetSamplerBorderColor(0, 0x11223344u);
        // The states of the case before would otherwise still be recorded in the context.
        context().resetState();
        // The order matters: the update comes first, then the offset is set, and the draw is told
        // not to update again, so it sees just this offset.
        rect->update(0.0f);
        rect->textureOffsetU = c.offsetU;  // as its actions would set it
        const std::vector<GuiVertex> v = drawn(*rect, false);
        ASSERT_EQ(v.size(), 6u);
        // Spreads the four texture edges over the six vertices in the same order as the positions.
        const float us[6] = {c.uL, c.uL, c.uR, c.uR, c.uL, c.uR}, vs[6] = {c.vT, c.vB, c.vT, c.vT, c.vB, c.vB};
        const bool textured = std::string(c.texture) == "rect_tex";
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(v[i].x, c.x[i]);
            EXPECT_FLOAT_EQ(v[i].y, c.y[i]);
            // With the offset of 0.25 the left edge moves from 0.125 to 0.375. A rectangle whose
            // texture is not found keeps 0 everywhere, without the offset.
            EXPECT_FLOAT_EQ(v[i].u, us[i] + (textured ? c.offsetU : 0.0f));
            EXPECT_FLOAT_EQ(v[i].v, vs[i]);
            // This large value in u2 marks a vertex that is drawn without a mask.
            EXPECT_EQ(v[i].u2, 16777215.0f);
            EXPECT_EQ(v[i].v2, 0.0f);
        }
        EXPECT_EQ(context().getAddressMode(0), c.address);
        // The context's own record and the state that reached the sampler are checked apart, as
        // one could change without the other.
        EXPECT_EQ(RI::SamplerCache()[0].addressU, std::uint32_t(c.address));
        EXPECT_EQ(context().getTexture(0), textured ? texture_ : nullptr);
        if (c.drawFlags & GuiPrimitiveRectangle::kBorder) {
            EXPECT_EQ(context().getBorderColor(0), 0u);
        }
        EXPECT_EQ(rect->getWidth(), 64);
        delete rect;
    }
}

TEST_F(GuiPrimitiveRectangleTest, WithoutASourceOrAnImageNothingIsDrawnAndTheSizeIsStoredOnly) {
    // Mode 9 is a mask, so a draw that still read the mode would leave a mask or a scissor behind.
    // The mode comes from the source record; once that is taken away, neither the draw nor the
    // step after the children may touch those states.
    Records records("rect_tex", 64, 32, 9);
    GuiPrimitiveRectangle* rect = rectangle(records, 0.0f, 0.0f);
    rect->setSource(nullptr);
    EXPECT_TRUE(drawn(*rect).empty());
    rect->drawAfterChildren(0);
    EXPECT_FALSE(context().isMaskActive());
    EXPECT_FALSE(context().getScissorTest());
    GuiPrimitiveRectangle bare;
    bare.setWidthValue(40);
    bare.setHeightValue(20);
    // The size comes from the image record, so without one it is 0 whatever was stored; the stored
    // numbers come back only through the value getters.
    EXPECT_EQ(bare.getWidth(), 0);
    EXPECT_EQ(bare.getHeight(), 0);
    EXPECT_EQ(bare.getWidthValue(), 40);
    EXPECT_EQ(bare.getHeightValue(), 20);
    delete rect;
}

TEST_F(GuiPrimitiveRectangleTest, CornerColoursTimesTheDrawColourPackClamped) {
    // Packed as alpha, red, green, blue: alpha 128, red 255, no green and no blue.
    Records records("rect_tex", 64, 32, 1, 0, 0x80FF0000u);
    GuiPrimitiveRectangle* rect = rectangle(records, 0.0f, 0.0f);
    rect->update(0.0f);
    GuiDrawOverride half;
    half.matrix.setIdentity();
    // The factors are ordered red, green, blue, alpha, so index 3 is the alpha, while the vertex
    // stores alpha at index 0. Half of 128 gives the 64 expected below.
    half.color[3] = 0.5f;
    GuiVertex v[6];
    rect->buildQuad(v, &half, texture_, false, false);
    EXPECT_EQ(v[0].color[0], 64);  // alpha, stored first
    EXPECT_EQ(v[0].color[1], 255);
    EXPECT_EQ(v[0].color[2], 0);
    EXPECT_EQ(v[0].color[3], 0);
    // Without an override the result colour (255, 255, 255, 128) enters once.
    rect->baseColor[3] = 128;
    // The dirty flag makes the next update compute the result colour anew. 128 x 128 / 255 is
    // 64.25, stored as 64; a factor that entered twice would give 32.
    rect->flags |= kObjectDirty;
    rect->update(0.0f);
    rect->buildQuad(v, nullptr, texture_, false, false);
    EXPECT_EQ(v[5].color[0], 64);

    util::GuiVertexColorSlot slot;
    // Filled with a pattern first, so that the zeros found later must have been written by the
    // packing.
    std::memset(&slot, 0xAB, sizeof slot);
    // Red is cut down to 255, green raised to 0, blue loses its fraction and becomes 127, and the
    // alpha that is no number becomes 0.
    const float colour[4] = {300.0f, -5.0f, 127.9f, std::nanf("")};
    util::packVertexColor(&slot, colour);
    EXPECT_EQ(slot.color[0], 0);  // NaN alpha
    EXPECT_EQ(slot.color[1], 255);
    EXPECT_EQ(slot.color[2], 0);
    EXPECT_EQ(slot.color[3], 127);
    for (std::uint8_t byte : slot.cleared) EXPECT_EQ(byte, 0);
    float out[4];
    const float factors[4] = {0.5f, 1.0f, 0.0f, 2.0f};
    // The colour is alpha 64, red 255, green 128, blue 32. The products keep their fraction and
    // stay on the 0 to 255 scale, as in 255 x 0.5 = 127.5 and 64 x 2 = 128; clamping is left to
    // the packing.
    util::modulateColor(out, 0x40FF8020u, factors);
    EXPECT_FLOAT_EQ(out[0], 127.5f);
    EXPECT_FLOAT_EQ(out[1], 128.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    EXPECT_FLOAT_EQ(out[3], 128.0f);
    delete rect;
}

TEST_F(GuiPrimitiveRectangleTest, ProgramsByFlagAndNoExtraFlushForTheSameStates) {
    struct Case {
        std::uint32_t flags;
        bool naviSwitch;
        std::int32_t program;
    };
    // The circle program is chosen by the flag alone. The manager's switch changes only the clip
    // value, 1 when on and -1 when off.
    const Case cases[] = {{0, false, 1}, {GuiPrimitiveRectangle::kGreyed, false, 2},
                          {GuiPrimitiveRectangle::kNaviCircle, true, 7}, {GuiPrimitiveRectangle::kNaviCircle, false, 7}};
    Records records("rect_tex", 64, 32, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        manager->setNaviCircleSwitch(c.naviSwitch);
        GuiPrimitiveRectangle* rect = rectangle(records, 0.0f, 0.0f);
        rect->drawFlags = c.flags;
        drawn(*rect);
        EXPECT_EQ(context().getPixelShaderMode(), c.program);
        EXPECT_EQ(context().getVertexShaderMode(), c.program);
        if (c.program == 2) {
            EXPECT_FLOAT_EQ(context().getSaturation(), 0.25f);
            EXPECT_FLOAT_EQ(context().getBrightness(), 0.75f);
        }
        if (c.program == 7) {
            EXPECT_FLOAT_EQ(context().getNaviCircleClip2(), c.naviSwitch ? 1.0f : -1.0f);
        }
        delete rect;
    }
    // Two rectangles of the same states share one batch.
    GuiFrame parent;
    parent.appendChild(rectangle(records, 0.0f, 0.0f));
    parent.appendChild(rectangle(records, 100.0f, 0.0f));
    // The first draw brings the context to the states these rectangles need. After the counters
    // are cleared, the second draw changes no state, so its 12 vertices wait in the batch until
    // the explicit flush sends them as one draw.
    drawn(parent);
    context().clearFrameCounters();
    const std::vector<GuiVertex> v = drawn(parent);
    EXPECT_EQ(v.size(), 12u);
    EXPECT_EQ(context().getFrameDrawCount(), 0u);
    context().flush();
    EXPECT_EQ(context().getFrameDrawCount(), 1u);
}

// A stencil or mask rectangle with one child rectangle; the states seen while the child draws
// are recorded by a child that looks at the context.
struct Probe : GuiPrimitiveRectangle {
    // The states are taken before the probe draws itself, so they are what the parent left for its
    // children and not what the probe's own draw sets.
    void drawBeforeChildren(int layer) override {
        GuiRenderContext& c = getGuiManager()->getRenderContext();
        stencil = c.getStencilMode();
        maskActive = c.isMaskActive();
        scissorOn = c.getScissorTest();
        stage1 = c.getTexture(1);
        GuiPrimitiveRectangle::drawBeforeChildren(layer);
    }
    // No case expects -1, so a probe that was never drawn cannot pass for one that was.
    std::int32_t stencil = -1;
    bool maskActive = false, scissorOn = false;
    RI::Texture* stage1 = nullptr;
};

TEST_F(GuiPrimitiveRectangleTest, StencilAndMaskModesClipTheSubtreeUntilTheAfterStep) {
    struct Case {
        std::int32_t mode;
        bool stencilTarget;
        std::uint32_t flags;
        std::uint32_t ownVertices;
        std::int32_t stencilInChild, stencilAfter;
        bool masked, scissor;
    };
    // Modes 7 and 8 show the child stencil mode 3 and leave 1 afterwards, but only on a target
    // with a stencil; without one the mode stays 0 and the rectangle still draws. The stencil
    // flags on mode 1 leave 1 throughout. Modes 9 and 10 mask the child instead, and only mode 10
    // also draws its own quad. The keep-scissor flag leaves the mask without a scissor.
    const Case cases[] = {
        {7, true, 0, 6, 3, 1, false, false},
        {8, true, 0, 6, 3, 1, false, false},
        {7, false, 0, 6, 0, 0, false, false},
        {1, true, GuiPrimitiveRectangle::kStencilWrite, 6, 1, 1, false, false},
        {1, true, GuiPrimitiveRectangle::kStencilTest, 6, 1, 1, false, false},
        {9, true, 0, 0, 0, 0, true, true},
        {9, true, GuiPrimitiveRectangle::kKeepScissor, 0, 0, 0, true, false},
        {10, true, 0, 6, 0, 0, true, true},
    };
    Records maskRecords("rect_tex", 64, 32, 0);
    Records childRecords("rect_tex", 16, 16, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.flags);
        Records own("rect_tex", 64, 32, c.mode);
        context().resetState();
        // Equal screen and target sizes make one GUI unit one pixel, so the scissor box can be
        // compared with the mask's own coordinates.
        context().setScreenSizes(1280, 720, 1280, 720);
        context().setStencilCapable(c.stencilTarget);
        context().setScissorTest(false);
        GuiPrimitiveRectangle* mask = rectangle(own, 100.0f, 50.0f);
        mask->drawFlags = c.flags;
        auto* child = new Probe();
        child->setImage(childRecords.image.data());
        child->setSource(childRecords.source.data());
        child->setPosition(Vector(8.0f, 4.0f, 0.0f, 1.0f));
        mask->appendChild(child);
        const std::vector<GuiVertex> v = drawn(*mask);
        // The mask's own vertices come first in the batch, so the child's top-left vertex is at
        // index ownVertices, which is 0 for mode 9 and 6 for mode 10.
        ASSERT_EQ(v.size(), c.ownVertices + 6);
        EXPECT_EQ(child->stencil, c.stencilInChild);
        EXPECT_EQ(child->maskActive, c.masked);
        EXPECT_EQ(child->scissorOn, c.scissor);
        // The mask's texture sits on the second stage while the child draws, beside the child's
        // own on the first.
        EXPECT_EQ(child->stage1, c.masked ? texture_ : nullptr);
        EXPECT_EQ(context().getStencilMode(), c.stencilAfter);
        EXPECT_FALSE(context().isMaskActive());
        EXPECT_FALSE(context().getScissorTest());
        const GuiVertex& first = v[c.ownVertices];
        if (c.masked) {
            // The child's top-left (108, 54) lies 8 and 4 pixels into the mask: its texels.
            EXPECT_FLOAT_EQ(first.u2, (32.0f + 8.0f) / kTextureWidth);
            EXPECT_FLOAT_EQ(first.v2, (16.0f + 4.0f) / kTextureHeight);
            // The box is stored as left, top, right, bottom and can still be read after the
            // scissor test is off: 64 x 32 from (100, 50) ends at (164, 82).
            const std::int32_t* box = context().getScissor();
            EXPECT_EQ(box[0], 100);
            EXPECT_EQ(box[1], 50);
            EXPECT_EQ(box[2], 164);
            EXPECT_EQ(box[3], 82);
        } else {
            EXPECT_EQ(first.u2, 16777215.0f);
        }
        delete mask;
    }
}

TEST_F(GuiPrimitiveRectangleTest, AMaskUnderATurnedMirroredOrEmptyParentClipsWithItsAxisAlignedBox) {
    struct Case {
        const char* name;
        float angle, scaleX, width;
    };
    // Mirroring puts the far corner left of the near one, at 1000 - 64 = 936, so the edges must be
    // sorted. A scale of 30 takes the right edge to 2920, past both limits. A width of 0 gives the
    // mask mapping no extent to divide by.
    const Case cases[] = {
        {"turned", 0.5235988f, 1.0f, 64.0f},
        {"turned past a right angle", 2.0f, 1.0f, 64.0f},
        {"mirrored", 0.0f, -1.0f, 64.0f},
        {"clamped", 0.0f, 30.0f, 64.0f},
        {"empty", 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records own("rect_tex", std::int32_t(c.width), 32, 9);
        Records childRecords("rect_tex", 16, 16, 1);
        GuiFrame parent;
        parent.setPosition(Vector(1000.0f, 300.0f, 0.0f, 1.0f));
        parent.rotation.z = c.angle;
        parent.scaleX = c.scaleX;
        GuiPrimitiveRectangle* mask = rectangle(own, 0.0f, 0.0f);
        GuiPrimitiveRectangle* child = rectangle(childRecords, 0.0f, 0.0f);
        mask->appendChild(child);
        parent.appendChild(mask);
        context().setScreenSizes(1280, 720, 1280, 720);
        const std::vector<GuiVertex> v = drawn(parent);
        // The mask of mode 9 draws nothing itself, so the six vertices are the child's.
        ASSERT_EQ(v.size(), 6u);
        // The box of the two corners per axis, inside 0..2048 and then the 1280 x 720 target.
        const GuiActionObject::Matrix44& m = mask->worldMatrix;
        const float tlx = m[3].x, tly = m[3].y;
        // Row 0 of the matrix is the x axis, row 1 the y axis and row 3 the position, so the far
        // corner is the position plus the width along row 0 and the height of 32 along row 1.
        const float brx = m[3].x + c.width * m[0].x + 32.0f * m[1].x, bry = m[3].y + c.width * m[0].y + 32.0f * m[1].y;
        // The value is limited before it is converted, because converting a float outside the
        // integer's range is undefined in C++.
        auto bound = [](float value, float limit) { return std::int32_t(std::clamp(value, 0.0f, limit)); };
        const std::int32_t* box = context().getScissor();
        // One pixel of tolerance leaves room for the rounding of the two conversions on the way to
        // the target.
        EXPECT_NEAR(box[0], bound(std::min(tlx, brx), 1280.0f), 1);
        EXPECT_NEAR(box[1], bound(std::min(tly, bry), 720.0f), 1);
        EXPECT_NEAR(box[2], bound(std::max(tlx, brx), 1280.0f), 1);
        EXPECT_NEAR(box[3], bound(std::max(tly, bry), 720.0f), 1);
        EXPECT_LE(box[0], box[2]);
        EXPECT_LE(box[1], box[3]);
        if (std::string(c.name) == "mirrored") {
            EXPECT_EQ(box[0], 936);
            EXPECT_EQ(box[2], 1000);
        }
        // The second coordinates go through the mask mapping, so an empty mask that divided by its
        // zero width would show here.
        for (const GuiVertex& vertex : v) {
            EXPECT_TRUE(std::isfinite(vertex.u2));
            EXPECT_TRUE(std::isfinite(vertex.v2));
        }
        const float* mapping = context().getMaskMapping();
        EXPECT_TRUE(std::isfinite(mapping[4]));
        EXPECT_TRUE(std::isfinite(mapping[5]));
    }
}

// A damaged transform puts the mask's corners at no number: its box is empty at the origin
// (UndefinedBehaviorSanitizer watches the conversions), as is a scissor box of such a matrix.
TEST_F(GuiPrimitiveRectangleTest, AMaskOfCornersThatAreNotNumbersClipsToNothing) {
    Records own("rect_tex", 64, 32, 9);
    GuiFrame parent;
    parent.setPosition(Vector(std::nanf(""), 100.0f, 0.0f, 1.0f));
    // The position spoils x for both corners, while this scale spoils y for the far corner only.
    parent.scaleY = std::nanf("");
    parent.appendChild(rectangle(own, 0.0f, 0.0f));
    context().setScreenSizes(1280, 720, 1280, 720);
    drawn(parent);
    const std::int32_t* box = context().getScissor();
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(box[3], 0);
    GuiActionObject::Matrix44 broken;
    broken.setIdentity();
    broken[3].x = std::nanf("");
    // The same kind of matrix is passed straight to the scissor routine, whose request holds left,
    // top, width and height, so index 2 is a width here and not a right edge.
    context().beginScissor(broken, 0.0f, 0.0f, 100.0f, 100.0f);
    EXPECT_EQ(context().getScissorRequest()[0], 0);
    EXPECT_EQ(context().getScissorRequest()[2], 0);
    context().endScissor();
}

TEST_F(GuiPrimitiveRectangleTest, MaskMappingOfAZeroExtentIsItsCorner) {
    // Each corner is x, y, u, v. Both have x 10, so u stays at the first corner's 0.25 whatever x
    // is asked for; y 40 lies halfway between 20 and 60, so v is halfway between 0.5 and 1.
    const float a[4] = {10.0f, 20.0f, 0.25f, 0.5f}, b[4] = {10.0f, 60.0f, 0.75f, 1.0f};
    context().setMaskMapping(a, b);
    const float in[2] = {50.0f, 40.0f};
    float out[2];
    context().mapToMask(out, in);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.75f);
}

TEST_F(GuiPrimitiveRectangleTest, ScissorBoxesKeepTheirNearEdgeOnTheTarget) {
    struct Case {
        float x, width;
        std::int32_t left, clipWidth;
    };
    // The width loses as much as the left edge is moved: from -50 to 0 leaves 100 - 50 = 50, from
    // 5000 to 4095 leaves 1000 - 905 = 95, and from -300 nothing is left, so it stops at 0. A
    // width of 5000 is itself limited to 4096.
    const Case cases[] = {{-300.0f, 100.0f, 0, 0}, {-50.0f, 100.0f, 0, 50}, {5000.0f, 1000.0f, 4095, 95},
                          {100.0f, 5000.0f, 100, 4096}};
    GuiActionObject::Matrix44 identity;
    identity.setIdentity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        context().beginScissor(identity, c.x, 10.0f, c.width, 20.0f);
        EXPECT_TRUE(context().getScissorTest());
        EXPECT_EQ(context().getScissorRequest()[0], c.left);
        EXPECT_EQ(context().getScissorRequest()[2], c.clipWidth);
        EXPECT_EQ(context().getScissorRequest()[1], 10);
        EXPECT_EQ(context().getScissorRequest()[3], 20);
        context().endScissor();
        EXPECT_FALSE(context().getScissorTest());
    }
    // The end draws what was batched inside the clip.
    Records records("rect_tex", 64, 32, 1);
    GuiPrimitiveRectangle* rect = rectangle(records, 0.0f, 0.0f);
    context().beginScissor(identity, 0.0f, 0.0f, 100.0f, 100.0f);
    rect->update(0.0f);
    rect->draw(0);
    // Cleared after the draw, so that flushes caused by its state changes are not counted; the one
    // draw found below is the batch sent by the end of the clip. It has to be sent there, since
    // afterwards it would be drawn unclipped.
    context().clearFrameCounters();
    context().endScissor();
    EXPECT_EQ(context().getFrameDrawCount(), 1u);
    EXPECT_EQ(context().getBatchStart(), context().getWritePosition());
    delete rect;
}

TEST_F(GuiPrimitiveRectangleTest, SamplerRoutinesRecordWhatTheySet) {
    context().setFilter(1, true);
    EXPECT_TRUE(context().getFilter(1));
    EXPECT_EQ(RI::SamplerCache()[1].minFilter, 2u);
    EXPECT_EQ(RI::SamplerCache()[1].magFilter, 2u);
    context().setFilter(1, false);
    EXPECT_FALSE(context().getFilter(1));
    context().setAddressMode(1, GuiRenderContext::kAddressMirror);
    EXPECT_EQ(RI::SamplerCache()[1].addressU, 1u);
    EXPECT_EQ(RI::SamplerCache()[1].addressV, 1u);
    context().setAddressMode(1, -1);  // recorded, not sent
    // Here -1 is the recorded value, and the sampler keeps the mirror addressing set before. For
    // stage 7 below the same -1 means that there is no such stage to ask.
    EXPECT_EQ(context().getAddressMode(1), -1);
    EXPECT_EQ(RI::SamplerCache()[1].addressU, 1u);
    context().setBorderColor(1, 0x80402010u);
    EXPECT_EQ(context().getBorderColor(1), 0x80402010u);
    EXPECT_EQ(RI::SamplerCache()[1].borderColor, 0x80402010u);
    // Stages past the fourth are not the GUI's.
    context().setAddressMode(7, 0);
    EXPECT_EQ(context().getAddressMode(7), -1);
}

// Flag 0x800 draws as mode 0 (whatever the source's mode) and, while a main menu is up and a
// capture is ready, over the snapshot texture spanning its whole size from the record's corner.
TEST_F(GuiPrimitiveRectangleTest, TheSnapshotFlagShowsTheWholeCaptureWhileAMainMenuIsUp) {
    // Twice the size of the fixture's texture on each axis, so the expected coordinates also tell
    // which of the two was used for the division.
    RI::Texture* capture = RI::CreateTexture2D(512, 256, 1, 0, 4);
    ASSERT_NE(capture, nullptr);
    RI::SetSpecialTexture(1, capture);
    filter::GuiSnapManager::createInstance();
    struct Snaps {
        // Runs on every way out of the test, a failed assertion included, so neither the snap
        // manager nor the pointer to the capture stays behind for the next test.
        ~Snaps() {
            filter::GuiSnapManager::destroyInstance();
            RI::SetSpecialTexture(1, nullptr);
        }
    } snapsGuard;
    filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance();
    ASSERT_NE(snaps, nullptr);
    // The request alone is not enough; the update after it makes the capture available, which the
    // assertion checks before any case relies on it.
    snaps->requestSnap(12, 0, 0, -1);
    snaps->update();
    ASSERT_EQ(snaps->getSnapTexture(), capture);
    GuiProduct menu;
    struct Case {
        const char* name;
        bool mainMenu;
        std::uint32_t drawFlags;
        std::size_t vertices;
        RI::Texture* texture;
        float uL, uR, vT, vB;
    };
    const float l = 32.0f / kTextureWidth, t = 16.0f / kTextureHeight;
    // The span starts at the record's corner and covers one whole texture. For the capture u runs
    // from 32 / 512 = 0.0625 to 544 / 512 = 1.0625, for the rectangle's own texture from 0.125 to
    // 1.125.
    const Case cases[] = {
        // Mode 9 of the source: a mask, which draws nothing itself.
        {"mask without the flag", true, 0, 0, nullptr, 0, 0, 0, 0},
        // Its own texture, still spanned whole.
        {"no main menu", false, GuiPrimitiveRectangle::kSnapshot, 6, texture_, l, 1.0f + l, t, 1.0f + t},
        {"snapshot", true, GuiPrimitiveRectangle::kSnapshot, 6, capture, 32.0f / 512.0f, 544.0f / 512.0f,
         16.0f / 256.0f, 272.0f / 256.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->setMainMenu(c.mainMenu ? &menu : nullptr);
        // The source asks for a mask in every case, so the six vertices of the flagged cases show
        // that the flag overrides the mode.
        Records records("rect_tex", 64, 32, 9);
        GuiPrimitiveRectangle* rect = rectangle(records, 100.0f, 50.0f);
        rect->drawFlags = c.drawFlags;
        context().resetState();
        const std::vector<GuiVertex> v = drawn(*rect);
        rect->drawAfterChildren(0);
        ASSERT_EQ(v.size(), c.vertices);
        if (c.vertices > 0) {
            EXPECT_EQ(context().getTexture(0), c.texture);
            EXPECT_FLOAT_EQ(v[0].u, c.uL);
            EXPECT_FLOAT_EQ(v[0].v, c.vT);
            EXPECT_FLOAT_EQ(v[5].u, c.uR);
            EXPECT_FLOAT_EQ(v[5].v, c.vB);
            EXPECT_FLOAT_EQ(v[5].x, 164.0f);  // the quad keeps the image's size
        }
        delete rect;
    }
    // The product is a local object, so the manager must let go of its address before the test
    // ends.
    manager->setMainMenu(nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
