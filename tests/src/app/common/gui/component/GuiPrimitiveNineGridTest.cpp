// The nine-grid of a screen built from a writer-made resource block draws nine quads (54
// vertices) whose corner pieces keep their texel size on screen, sampled from the region of
// its texture cut by the four borders; in the mask modes its rectangle children are drawn
// through its pieces. Without a device the render context keeps the batch in memory, which
// the test reads; the texture is a render texture of the stand-in device.
#include "../GuiScreenFixture.h"

#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <writers/GuiResourceWriter.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

constexpr std::uint32_t kGridVertices = 54;
constexpr float kTextureWidth = 128.0f, kTextureHeight = 64.0f;

struct GridShape {
    std::int32_t drawMode = 1;
    std::int32_t width = 100, height = 60;
    std::int32_t borders[4] = {10, 8, 12, 6};  // left, top, right, bottom
    std::uint32_t flags = 0;
    bool rectangleChild = false;      // a 40 x 20 image at (10, 10) of the grid
    bool emptyRectangleChild = false;  // one of width 0 beside it
    bool frameChild = false;          // a frame holding a 16 x 16 image
};

// A frame at (100, 50) holding the nine-grid (id 2) at (0, 0): its region is (32, 0) 64 x 64
// of "ng_tex", corner colours top-left, bottom-left, top-right, bottom-right.
std::vector<std::uint8_t> block(const GridShape& shape) {
    gr::Resource r;
    gr::Component frame;
    frame.type = 1;
    frame.id = 1;
    frame.position[0] = 100.0f;
    frame.position[1] = 50.0f;
    gr::Component grid;
    grid.type = 0;
    grid.id = 2;
    grid.parentId = 1;
    grid.tail = gr::primitiveTail(7, shape.drawMode);
    r.components = {frame, grid};
    gr::Image part;
    part.texture = "ng_tex";
    part.source[0] = 32;
    part.source[2] = 64;
    part.source[3] = 64;
    part.width = shape.width;
    part.height = shape.height;
    part.flags = shape.flags;
    part.corners[0] = 0xFF102030;
    part.corners[1] = 0x80405060;
    part.corners[2] = 0xFF708090;
    part.corners[3] = 0x40A0B0C0;
    r.parts = {{5, 7, gr::nineGridPart(part, shape.borders)}};
    gr::Image picture;
    picture.texture = "ng_tex";
    picture.source[2] = 64;
    picture.source[3] = 32;
    picture.width = 40;
    picture.height = 20;
    picture.corners[0] = 0xFF808080;
    if (shape.rectangleChild) {
        gr::Component c;
        c.type = 0;
        c.id = 3;
        c.parentId = 2;
        c.position[0] = 10.0f;
        c.position[1] = 10.0f;
        c.tail = gr::primitiveTail(8, 1);
        r.components.push_back(c);
        r.parts.push_back({0, 8, gr::imagePart(picture)});
    }
    if (shape.emptyRectangleChild) {
        gr::Component c;
        c.type = 0;
        c.id = 4;
        c.parentId = 2;
        c.tail = gr::primitiveTail(9, 1);
        r.components.push_back(c);
        gr::Image empty = picture;
        empty.width = 0;
        r.parts.push_back({0, 9, gr::imagePart(empty)});
    }
    if (shape.frameChild) {
        gr::Component holder;
        holder.type = 1;
        holder.id = 5;
        holder.parentId = 2;
        gr::Component inner;
        inner.type = 0;
        inner.id = 6;
        inner.parentId = 5;
        inner.tail = gr::primitiveTail(10, 1);
        r.components.push_back(holder);
        r.components.push_back(inner);
        gr::Image small = picture;
        small.width = small.height = 16;
        r.parts.push_back({0, 10, gr::imagePart(small)});
    }
    return gr::writeResource(r).bytes;
}

class GuiPrimitiveNineGridTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        // The device comes after the manager, whose render context keeps its batch in memory.
        RI::Initialize();
        RI::CreateDevice(0, 0);
        textures_ = GuiTextureManager::getInstance() ? GuiTextureManager::getInstance()
                                                     : GuiTextureManager::createInstance();
        ownTextures_ = textures_ != nullptr;
        ASSERT_NE(textures_, nullptr);
        textures_->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures_->getTexture("face");
        ASSERT_NE(info, nullptr);
        info->textureA = RI::CreateTexture2D(std::uint32_t(kTextureWidth), std::uint32_t(kTextureHeight), 1, 0, 4);
        ASSERT_NE(info->textureA, nullptr);
        ASSERT_TRUE(textures_->renameTexture("face", "face", "ng_tex"));
    }
    void TearDown() override {
        delete manager;
        manager = nullptr;
        provider_.reset();
        if (ownTextures_) GuiTextureManager::destroyInstance();
        RI::Finalize();
        GuiScreenTest::TearDown();
    }
    // The frame of the block on an opened screen, updated once; the batch emptied.
    TestScreen* show(const GridShape& shape, float scale = 1.0f) {
        if (screen_) manager->destroyProduct(screen_->getId(), true);
        frame();
        provider_.reset();
        bytes_ = block(shape);
        provider_ = std::make_unique<GuiResourceProvider>(bytes_.data(), bytes_.size(), 0, "grid");
        EXPECT_TRUE(provider_->isValid());
        screen_ = make("#grid", 0, 0.0f, 0.0f);
        GuiActionObject* parts = provider_->createParts(1);
        EXPECT_NE(parts, nullptr);
        if (parts) {
            parts->scaleX = parts->scaleY = scale;
            screen_->getRoot()->appendChild(parts);
        }
        frame();
        screen_->open(true, false);
        frame();
        manager->getRenderContext().clearBatch();
        return screen_;
    }
    GuiPrimitiveNineGrid* grid() {
        return static_cast<GuiPrimitiveNineGrid*>(GuiActionObject::findById(screen_->getRoot(), 2));
    }
    std::vector<GuiVertex> drawn() {
        GuiRenderContext& context = manager->getRenderContext();
        context.clearBatch();
        screen_->draw(0);
        const std::uint32_t n = context.getWritePosition() / kGuiVertexStride;
        const GuiVertex* v = context.getHostVertices();
        return v ? std::vector<GuiVertex>(v, v + n) : std::vector<GuiVertex>();
    }
    // Grid line k (0..3) of the columns and rows, read from the quads: cell (i, j) is vertices
    // 6 (3j + i) onwards, top-left, bottom-left, top-right, top-right, bottom-left, bottom-right.
    static float column(const std::vector<GuiVertex>& v, int k) { return k < 3 ? v[6 * k].x : v[6 * 2 + 2].x; }
    static float row(const std::vector<GuiVertex>& v, int k) { return k < 3 ? v[6 * 3 * k].y : v[6 * 6 + 1].y; }
    static float texelColumn(const std::vector<GuiVertex>& v, int k) {
        return (k < 3 ? v[6 * k].u : v[6 * 2 + 2].u) * kTextureWidth;
    }

    GuiTextureManager* textures_ = nullptr;
    bool ownTextures_ = false;
    TestScreen* screen_ = nullptr;
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<GuiResourceProvider> provider_;
};

TEST_F(GuiPrimitiveNineGridTest, CornersKeepTheirTexelSizeAndTheMiddleStretches) {
    struct Case {
        const char* what;
        float scale;
        std::int32_t borders[4];
        std::uint32_t flags;
        float columns[4], rows[4];  // on screen
        float texels[4];            // texel columns
    };
    // The grid stands at (100, 50), 100 x 60 (200 x 120 scaled); its region starts at texel
    // 32 and is 64 wide.
    const Case cases[] = {
        {"unscaled", 1.0f, {10, 8, 12, 6}, 0, {100, 110, 188, 200}, {50, 58, 104, 110}, {32, 42, 84, 96}},
        {"scaled by 2", 2.0f, {10, 8, 12, 6}, 0, {100, 110, 288, 300}, {50, 58, 164, 170}, {32, 42, 84, 96}},
        {"flipped across", 1.0f, {10, 8, 12, 6}, 2, {100, 110, 188, 200}, {50, 58, 104, 110}, {96, 86, 44, 32}},
        // Borders wider than the grid are not clamped: the middle column runs backwards.
        {"borders too wide", 1.0f, {60, 8, 50, 6}, 0, {100, 160, 150, 200}, {50, 58, 104, 110}, {32, 92, 46, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridShape shape;
        std::copy(c.borders, c.borders + 4, shape.borders);
        shape.flags = c.flags;
        show(shape, c.scale);
        const std::vector<GuiVertex> v = drawn();
        ASSERT_EQ(v.size(), kGridVertices);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_FLOAT_EQ(column(v, k), c.columns[k]);
            EXPECT_FLOAT_EQ(row(v, k), c.rows[k]);
            EXPECT_FLOAT_EQ(texelColumn(v, k), c.texels[k]);
        }
        // Rows in texels: 0, 8, 58, 64 of the 64-high texture.
        EXPECT_FLOAT_EQ(v[6 * 3].v * kTextureHeight, 8.0f);
        EXPECT_FLOAT_EQ(v[6 * 6 + 1].v * kTextureHeight, 64.0f);
        for (const GuiVertex& vertex : v) EXPECT_GE(vertex.u2, 16777215.0f);  // no mask
        EXPECT_EQ(manager->getRenderContext().getBlendMode(), 1);
        EXPECT_EQ(manager->getRenderContext().getPixelShaderMode(), 1);
    }
}

TEST_F(GuiPrimitiveNineGridTest, CornerColoursBlendAcrossTheGridAndAnEmptyGridTakesTheTopLeft) {
    show(GridShape{});
    std::vector<GuiVertex> v = drawn();
    ASSERT_EQ(v.size(), kGridVertices);
    // Stored A, R, G, B: the grid's own corners carry the record's corner colours.
    const std::uint8_t topLeft[4] = {0xFF, 0x10, 0x20, 0x30}, bottomRight[4] = {0x40, 0xA0, 0xB0, 0xC0};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(v[0].color[c], topLeft[c]) << c;
        EXPECT_EQ(v[kGridVertices - 1].color[c], bottomRight[c]) << c;
    }
    // Halfway down the left edge (row 1 is at y 8 of 60) the alpha has moved 8/60 of the way.
    EXPECT_NEAR(v[6 * 3].color[0], 0xFF + (0x80 - 0xFF) * 8.0f / 60.0f, 1.0f);

    // A greyed grid draws with the desaturating program.
    grid()->greyed = true;
    EXPECT_EQ(drawn().size(), kGridVertices);
    EXPECT_EQ(manager->getRenderContext().getPixelShaderMode(), 2);

    GridShape flat;
    flat.width = 0;
    show(flat);
    v = drawn();
    ASSERT_EQ(v.size(), kGridVertices);
    for (const GuiVertex& vertex : v)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(vertex.color[c], topLeft[c]);
}

TEST_F(GuiPrimitiveNineGridTest, AGridScaledToNothingDrawsNothingAndLeavesItsCornersAtTheOrigin) {
    show(GridShape{}, 0.0f);
    EXPECT_TRUE(drawn().empty());
    for (const GuiPrimitiveNineGrid::CellPoint& p : grid()->cellCorners) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_FALSE(std::isnan(p.u));
    }
    // Grown back the grid draws again.
    grid()->getParent()->scaleX = grid()->getParent()->scaleY = 1.0f;
    grid()->getParent()->flags |= kObjectDirty;
    frame();
    EXPECT_EQ(drawn().size(), kGridVertices);
}

// Records and scales from outside: whatever the borders, flags and sizes, a grid draws its 54
// vertices or nothing, and never a coordinate that is not finite.
TEST_F(GuiPrimitiveNineGridTest, AnyRecordAndScaleDrawsFiniteVerticesOrNothing) {
    std::mt19937 random(103);
    const float scales[] = {1.0f, 0.5f, 1e-3f, 1e-30f, 1e-38f, -1.0f, 0.0f};
    const std::int32_t extremes[] = {0, 1, -1, 8, 32767, -32768, 0x7FFFFFFF, std::int32_t(0x80000000u)};
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        GridShape shape;
        for (std::int32_t& border : shape.borders) border = extremes[random() % 8];
        shape.width = std::int16_t(extremes[random() % 8]);
        shape.height = std::int16_t(random());
        shape.flags = random() & 0xF;
        show(shape);
        // Each axis its own scale: a tiny one against a plain one overflows the borders.
        GuiActionObject* holder = grid()->getParent();
        holder->scaleX = scales[random() % 7];
        holder->scaleY = scales[random() % 7];
        holder->flags |= kObjectDirty;
        frame();
        const std::vector<GuiVertex> v = drawn();
        EXPECT_TRUE(v.empty() || v.size() == kGridVertices) << v.size();
        for (const GuiVertex& vertex : v)
            for (const float f : {vertex.x, vertex.y, vertex.u, vertex.v}) ASSERT_TRUE(std::isfinite(f));
    }
}

TEST_F(GuiPrimitiveNineGridTest, DrawModesDrawMaskOrStencilAndOnlyRectanglesShowThroughAMask) {
    struct Case {
        std::int32_t mode;
        bool children;
        std::uint32_t vertices;
        std::int32_t blend;  // after the draw; -1: not looked at
    };
    // The children: a 40 x 20 image, an image of width 0 and a frame holding a 16 x 16 image.
    // Drawn normally they make a quad each (the empty image one of no area); through a mask
    // only the 40 x 20 image shows, over the nine pieces.
    const Case cases[] = {
        {1, false, kGridVertices, 1},
        {3, false, kGridVertices, 3},
        {8, false, kGridVertices, 1},
        {10, false, kGridVertices, 1},
        {7, false, 0, -1},
        {9, false, 0, -1},
        {1, true, kGridVertices + 18, -1},
        {7, true, 18, -1},
        {8, true, kGridVertices + 18, -1},
        {9, true, kGridVertices, -1},
        {10, true, 2 * kGridVertices, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << (c.children ? " with children" : ""));
        GridShape shape;
        shape.drawMode = c.mode;
        shape.rectangleChild = shape.emptyRectangleChild = shape.frameChild = c.children;
        show(shape);
        EXPECT_EQ(drawn().size(), c.vertices);
        if (c.blend >= 0) {
            EXPECT_EQ(manager->getRenderContext().getBlendMode(), c.blend);
        }
    }
}

TEST_F(GuiPrimitiveNineGridTest, AMaskedRectangleContinuesItsImageMappingOverTheGrid) {
    GridShape shape;
    shape.drawMode = 9;
    shape.rectangleChild = true;
    show(shape);
    const std::vector<GuiVertex> v = drawn();
    ASSERT_EQ(v.size(), kGridVertices);
    // The first cell's top-left is the grid's (100, 50); the image (64 x 32 texels of 128 x 64
    // from 0, 0) stands 40 x 20 at (110, 60): 10 pixels left of it is a quarter of its width,
    // 10 above half its height.
    EXPECT_FLOAT_EQ(v[0].x, 100.0f);
    EXPECT_FLOAT_EQ(v[0].y, 50.0f);
    EXPECT_FLOAT_EQ(v[0].u, -0.25f * 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, -0.5f * 0.5f);
    // The mask coordinates are the grid's texture coordinates there: texel (32, 0).
    EXPECT_FLOAT_EQ(v[0].u2, 32.0f / kTextureWidth);
    EXPECT_FLOAT_EQ(v[0].v2, 0.0f);
    // The last vertex: the grid's bottom-right (200, 110), texel (96, 64).
    const GuiVertex& last = v.back();
    EXPECT_FLOAT_EQ(last.x, 200.0f);
    EXPECT_FLOAT_EQ(last.y, 110.0f);
    EXPECT_FLOAT_EQ(last.u, 0.5f * (200.0f - 110.0f) / 40.0f);
    EXPECT_FLOAT_EQ(last.u2, 96.0f / kTextureWidth);
    EXPECT_FLOAT_EQ(last.v2, 1.0f);
    // One colour, the image's top-left (0x80 grey, opaque).
    for (const GuiVertex& vertex : v) EXPECT_EQ(vertex.color[1], 0x80);
}

TEST_F(GuiPrimitiveNineGridTest, WithoutACreatedTextureOrItsRecordNothingIsDrawnNotEvenMaskedChildren) {
    GridShape shape;
    shape.drawMode = 9;
    shape.rectangleChild = true;
    show(shape);
    GuiTextureManager::TextureInfo* info = textures_->getTexture("ng_tex");
    ASSERT_NE(info, nullptr);
    RI::Texture* kept = info->textureA;
    info->textureA = nullptr;
    EXPECT_TRUE(drawn().empty());
    info->textureA = kept;
    EXPECT_EQ(drawn().size(), kGridVertices);
    // The package's records go (an unloaded package): no record of the last frame is used,
    // the grid draws nothing and, being no mask without a texture record, lets its image
    // child draw as it is; a new record of the name is found again.
    textures_->destroyTextures("face");
    EXPECT_EQ(textures_->getTexture("ng_tex"), nullptr);
    EXPECT_EQ(drawn().size(), 6u);
    EXPECT_EQ(grid()->textureInfo, nullptr);
    textures_->createTextures("face", nullptr, 0, nullptr);
    GuiTextureManager::TextureInfo* again = textures_->getTexture("face");
    ASSERT_NE(again, nullptr);
    again->textureA = RI::CreateTexture2D(std::uint32_t(kTextureWidth), std::uint32_t(kTextureHeight), 1, 0, 4);
    ASSERT_TRUE(textures_->renameTexture("face", "face", "ng_tex"));
    EXPECT_EQ(drawn().size(), kGridVertices);
}

}  // namespace
}  // namespace vireo::gui::test
