// The arc drawn from a writer-made arc record: the arc program's constants, the quad's corners
// and coordinates (mirrored too), the textures it waits for, and its texture drift. Without a
// device the render context keeps its batch in memory, which the test reads.
#include "../GuiScreenFixture.h"

#include <app/common/gui/GuiRenderContext.h>
#include <app/common/gui/GuiTextureManager.h>
#include <app/common/gui/component/GuiPrimitiveArc.h>
#include <writers/GuiResourceWriter.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

// Each test finds two names in the texture manager: "arc_tex" with a real 64 by 32 texture, and
// "later", which is registered but has no texture to draw with.
class GuiPrimitiveArcTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        // The render interface has to be up before CreateTexture2D is called below, and TearDown
        // finalizes it only after the GUI and texture managers are gone.
        RI::Initialize();
        RI::CreateDevice(0, 0);
        textures_ = GuiTextureManager::getInstance() ? GuiTextureManager::getInstance()
                                                     : GuiTextureManager::createInstance();
        ownTextures_ = textures_ != nullptr;
        ASSERT_NE(textures_, nullptr);
        textures_->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures_->getTexture("face");
        ASSERT_NE(info, nullptr);
        info->textureA = RI::CreateTexture2D(64, 32, 1, 0, 4);
        ASSERT_TRUE(textures_->renameTexture("face", "face", "arc_tex"));
        // Known but not created yet.
        textures_->createTextures("face2", nullptr, 0, nullptr);
        ASSERT_NE(textures_->getTexture("face2"), nullptr);
        ASSERT_TRUE(textures_->renameTexture("face2", "face2", "later"));
        ASSERT_EQ(textures_->getTexture("later")->drawTexture(), nullptr);
    }
    void TearDown() override {
        delete manager;
        manager = nullptr;
        if (ownTextures_) GuiTextureManager::destroyInstance();
        RI::Finalize();
        GuiScreenTest::TearDown();
    }
    // An arc at (100, 50) of the record, its world matrix current.
    std::unique_ptr<GuiPrimitiveArc> arc(const std::vector<std::uint8_t>& record) {
        // setImage gets a raw pointer, while callers pass a temporary that dies with their
        // statement, so the bytes are kept in the fixture. The next call replaces them, so use one
        // arc at a time.
        record_ = record;
        auto a = std::make_unique<GuiPrimitiveArc>();
        a->setImage(record_.data());
        a->position = {100.0f, 50.0f, 0.0f, 1.0f};
        // A step of zero time brings the matrix up to date without moving the texture drift.
        a->update(0.0f);
        return a;
    }
    std::vector<GuiVertex> drawn(GuiPrimitiveArc& a) {
        GuiRenderContext& context = manager->getRenderContext();
        context.clearBatch();
        // The count is the difference across the draw, so vertices counted earlier in the frame do
        // not matter. The batch has just been cleared, so the new ones start at the front of the
        // host buffer.
        const std::uint32_t before = context.getFrameVertexCount();
        a.drawBeforeChildren(0);
        const std::uint32_t n = context.getFrameVertexCount() - before;
        const GuiVertex* v = context.getHostVertices();
        // Without host vertices the result is empty, just as when the arc draws nothing.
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
    // Edge softness is 2 / width: 2 / 200 = 0.01.
    EXPECT_FLOAT_EQ(context.getGradientTpd(), 0.01f);
    // The record holds the angle as a fraction of a full turn, so 0.25 becomes about 1.571
    // radians.
    EXPECT_FLOAT_EQ(context.getGradientAngle(), 0.25f * 6.2831854820251465f);
    EXPECT_FLOAT_EQ(context.getGradientRadius(), 0.5f);
    const float* begin = context.getGradientBeginColor();
    // Colour channels count 128 as full strength: 0x80 / 128 = 1, and the end colour's red 0xFF
    // gives about 1.99. Alpha differs, as 0xFF comes out as 1.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(begin[i], 1.0f) << i;
    const float* end = context.getGradientEndColor();
    EXPECT_FLOAT_EQ(end[0], 255.0f / 128.0f);
    EXPECT_FLOAT_EQ(end[1], 0.0f);
    EXPECT_FLOAT_EQ(end[3], 1.0f);
    const float* rect = context.getGradientTexRect();
    EXPECT_FLOAT_EQ(rect[2], 1.0f);
    EXPECT_FLOAT_EQ(rect[3], 1.0f);
    // (0, H), (0, 0), (W, 0), (W, H) with the quad coordinates the program reads.
    const float xs[4] = {100, 100, 300, 300}, ys[4] = {170, 50, 50, 170};
    const float us[4] = {-1, -1, 1, 1}, vs[4] = {1, -1, -1, 1};
    // The quad runs from the position (100, 50) to (100 + 200, 50 + 120) = (300, 170).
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
    // Vertex 0 now stands at (300, 170), where vertex 3 was, but keeps u = -1. That turns the
    // picture round.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(m[k].x, xs[3 - k]) << k;
        EXPECT_FLOAT_EQ(m[k].y, ys[3 - k]) << k;
        EXPECT_FLOAT_EQ(m[k].u, us[k]) << k;
    }
}

// A missing name and an unfinished texture are different cases: "none" still gives the four
// vertices of a quad, while "later" draws nothing until its texture exists. Width 0 is skipped
// because the softness would divide by it.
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
    // Written into the record before arc() copies it; a later change would not reach the arc.
    // memcpy stores the float without needing an aligned address.
    std::memcpy(&record[56], &speed, 4);
    auto a = arc(record);
    a->update(16.666666f);
    // One 1/60 s step moves 3 / 64 = 0.046875 downwards from 0, which wraps to 0.953125.
    EXPECT_NEAR(a->offsetU, 1.0f - 3.0f / 64.0f, 1e-5f);
    a->update(10000.0f);  // a stall of ten seconds
    // Ten seconds are 600 steps, or 600 * 3 / 64 = 28.125 periods. Adding a single period after
    // the step would leave the offset far below 0, so the wrap has to remove all the whole
    // periods.
    EXPECT_GE(a->offsetU, 0.0f);
    EXPECT_LE(a->offsetU, 1.0f);
    drawn(*a);
    // The drift reaches the program as the first value of the texture rectangle.
    EXPECT_NEAR(manager->getRenderContext().getGradientTexRect()[0], a->offsetU, 1e-6f);
}

}  // namespace
}  // namespace vireo::gui::test
