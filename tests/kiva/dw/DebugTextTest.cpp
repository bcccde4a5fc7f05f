// Debug text: the font image from the bitmap (decoded by the device and by ImageMagick), the
// Shift_JIS glyph numbers, the batched glyph vertices, alignment and 3-D placement.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/gpu/Testing.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace DT = Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;
namespace Math = Varn::Kiva::Engine::Math;
namespace Engine = Varn::Kiva::Engine;
namespace gpu = plat::gpu;
namespace probe = plat::gpu::testing;

namespace {

// A bitmap whose texel (x, y) is ink (bit 0) when (x + 2y) % 3 == 0.
std::vector<std::uint8_t> PatternBitmap() {
    // A set bit is paper and a clear bit is ink, so the bitmap starts out blank and ink is made by
    // clearing bits.
    std::vector<std::uint8_t> bitmap(DT::kFontBitmapBytes, 0xFF);
    for (std::uint32_t y = 0; y < 1024; ++y)
        for (std::uint32_t x = 0; x < 1024; ++x)
            if ((x + 2 * y) % 3 == 0) {
                // The bitmap is stored as 4 x 4 blocks of two bytes, 256 blocks to a row. Texel
                // (9, 3) is ink: it lies in block 2 at bit 3 x 4 + 1 = 13, which is bit 5 of byte
                // 5.
                const std::uint32_t block = (y / 4) * 256 + x / 4, bit = (y % 4) * 4 + x % 4;
                bitmap[2 * block + bit / 8] &= std::uint8_t(~(1u << (bit % 8)));
            }
    return bitmap;
}
// Has to stay the same rule as in PatternBitmap, since the decoded images are compared with it.
bool Ink(std::uint32_t x, std::uint32_t y) { return (x + 2 * y) % 3 == 0; }

// Tests do not look at pixels of the text. They let the manager draw into a small target and read
// back what the device journal recorded, through Draws and Vertices.
class DebugText : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::BeginFrame();
        // The 3-D placement and shader constant checks are worked out from this 640 x 360 size.
        target_ = RI::CreateTexture2D(640, 360, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        RI::SetColorTarget(0, target_->levelSurface);
        RI::BeginScene();
        // Setting up also leaves entries in the journal; clearing it lets a test count just its
        // own.
        probe::clearJournal();
    }
    void TearDown() override {
        // The manager goes first, while the device and its resources still exist. Deleting null is
        // fine for tests that made none.
        delete manager_;
        // The maker is global and would otherwise carry over into the next test.
        DT::SetFontTextureMaker(nullptr);
        if (RI::InScene()) RI::EndScene();
        // The target is unbound before it is destroyed, so the device is not left pointing at it.
        RI::SetColorTarget(0, nullptr);
        RI::DestroyTexture(target_);
        RI::Finalize();
        probe::reset();
    }
    // The fixture owns the manager through manager_. A test that wants a second one has to delete
    // the first and clear the pointer, or the first is leaked.
    DT::DebugTextManager* Manager(std::uint32_t bytes = 4096) {
        manager_ = new (Engine::Memory::MakeTag("Test.DebugText")) DT::DebugTextManager(bytes);
        return manager_;
    }
    static std::vector<probe::Entry> Draws() {
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::DrawUser) out.push_back(e);
        return out;
    }
    static std::vector<DT::TextVertex> Vertices(const probe::Entry& draw) {
        std::vector<DT::TextVertex> v(draw.vertices.size() / sizeof(DT::TextVertex));
        // The journal holds plain bytes, so they are copied into real vertices rather than read
        // through a cast pointer.
        std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(DT::TextVertex));
        return v;
    }
    RI::Texture* target_ = nullptr;
    DT::DebugTextManager* manager_ = nullptr;
};

}  // namespace

TEST(DebugTextGlyphs, ShiftJisAndJisToGlyph) {
    struct Case {
        std::uint32_t pair, jis, glyph;
    } cases[] = {
        {0x82A0, 0x2422, 466},  // hiragana a: cell column 41, row 5
        {0x889F, 0x3021, 863},  // the first kanji
        {0x8140, 0x2121, 256},  // the ideographic space
        {0x0041, 0x0041, 65},   // a single byte keeps its value
        {0x8100, 0, 0},         // outside the pair ranges
        {0xF040, 0, 0},
    };
    for (const Case& c : cases) {
        // A pair outside the ranges gives 0, and 0 in turn gives glyph 0, so the two steps can be
        // chained without a check in between.
        EXPECT_EQ(DT::ShiftJisToJis(c.pair), c.jis) << std::hex << c.pair;
        EXPECT_EQ(DT::JisToGlyph(c.jis), c.glyph) << std::hex << c.jis;
    }
    // The sheet has 85 glyph cells to a row, so glyph 466 = 5 x 85 + 41.
    EXPECT_EQ(466u % DT::kGlyphCells, 41u);
    EXPECT_EQ(466u / DT::kGlyphCells, 5u);
    EXPECT_EQ(DT::JisToGlyph(0x2000), 0u);
    // The highest code of both bytes must still fall inside the glyph sheet.
    EXPECT_EQ(DT::JisToGlyph(0x7E7E) < DT::kGlyphCount, true);
}

TEST_F(DebugText, FontImageDecodesToInkAndTransparency) {
    const std::vector<std::uint8_t> bitmap = PatternBitmap();
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(DT::BuildFontImage(bitmap.data(), std::uint32_t(bitmap.size()), &image));
    ASSERT_EQ(image.size(), DT::kFontImageBytes);
    EXPECT_EQ(std::memcmp(image.data(), "DDS ", 4), 0);
    // One byte short is enough to be refused, and the output is emptied rather than left with its
    // former content.
    EXPECT_FALSE(DT::BuildFontImage(bitmap.data(), std::uint32_t(bitmap.size() - 1), &image));
    EXPECT_TRUE(image.empty());
    // Built again because the refused call has just emptied the image.
    ASSERT_TRUE(DT::BuildFontImage(bitmap.data(), std::uint32_t(bitmap.size()), &image));

    // Through the device: a DXT1 texture whose level reads back through the decoder.
    RI::Texture* font = RI::LoadDdsFromMemory(image.data(), std::uint32_t(image.size()), RI::kPoolManaged);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->width, 1024u);
    // An uncompressed texture of the same size, to decode into so that single texels can be read.
    RI::Texture* plain = RI::CreateTexture2D(1024, 1024, 1, 0, RI::kFormatA8R8G8B8);
    ASSERT_NE(plain, nullptr);
    gpu::Surface* level = font->texture->GetSurfaceLevel(0);
    gpu::Surface* out = plain->texture->GetSurfaceLevel(0);
    // The source pitch is measured from two neighbouring rows instead of being assumed.
    ASSERT_EQ(gpu::loadSurfaceFromMemory(out, level->Row(0), gpu::Format::DXT1,
                                        std::uint32_t(level->Row(1) - level->Row(0)), 1024, 1024),
              gpu::Result::Ok);
    // The samples take in the corners of the image, neighbours inside the first block and a few
    // places further in.
    for (std::uint32_t y : {0u, 1u, 5u, 511u, 1023u})
        for (std::uint32_t x : {0u, 1u, 2u, 3u, 700u, 1023u}) {
            // Four bytes a texel, with blue first and alpha last.
            const std::uint8_t* texel = out->Row(y) + 4 * x;
            if (Ink(x, y)) {
                EXPECT_EQ(texel[3], 0xFF) << x << "," << y;
                EXPECT_EQ(texel[0], 0xFF);
            } else {
                EXPECT_EQ(texel[3], 0x00) << x << "," << y;
            }
        }
    level->Release();
    out->Release();
    RI::DestroyTexture(font);
    RI::DestroyTexture(plain);

    // Through ImageMagick's own DXT1 decoder.
    const std::string dds = ::testing::TempDir() + "debug-font.dds";
    FILE* f = std::fopen(dds.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    // Crops to two blocks side by side and writes bare RGBA to the pipe. There is no header, so
    // exactly 8 x 4 x 4 = 128 bytes are expected.
    const std::string command = "/usr/bin/convert " + dds + " -crop 8x4+0+0 rgba:-";
    FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::uint8_t rgba[8 * 4 * 4] = {};
    const std::size_t got = std::fread(rgba, 1, sizeof rgba, p);
    // Checks the exit status, so a missing or failing converter fails the test instead of leaving
    // zeros to be compared.
    EXPECT_EQ(::pclose(p), 0);
    ASSERT_EQ(got, sizeof rgba);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(rgba[(y * 8 + x) * 4 + 3], Ink(x, y) ? 0xFF : 0x00) << x << "," << y;
    std::remove(dds.c_str());
}

TEST_F(DebugText, AGivenFontTextureIsBoundAtBegin) {
    const std::vector<std::uint8_t> bitmap = PatternBitmap();
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(DT::BuildFontImage(bitmap.data(), std::uint32_t(bitmap.size()), &image));
    RI::Texture* font = RI::LoadDdsFromMemory(image.data(), std::uint32_t(image.size()), RI::kPoolDefault);
    ASSERT_NE(font, nullptr);
    DT::DebugTextManager* m = Manager();
    m->SetFontTexture(font);
    m->Begin();
    EXPECT_EQ(RI::GetDevice()->GetTexture(0), font->texture);
    m->End();
    // Taking the font away falls back to the default texture at the next Begin. It also means that
    // the manager no longer refers to the font when the test destroys it.
    m->SetFontTexture(nullptr);
    m->Begin();
    EXPECT_EQ(RI::GetDevice()->GetTexture(0), RI::GetDefaultTexture()->texture);
    m->End();
    RI::DestroyTexture(font);
}

// A font source that counts its owners' deletions.
struct CountedFont final : DT::FontTextureSource {
    // Static, because the maker is a plain function without captures and has no other way to reach
    // the texture.
    static inline RI::Texture* made = nullptr;
    static inline int alive = 0;
    CountedFont() { ++alive; }
    ~CountedFont() override { --alive; }
    RI::Texture* texture() const override { return made; }
};

TEST_F(DebugText, TheInstalledMakerGivesEachManagerItsFontUntilItGoes) {
    ASSERT_EQ(DT::GetFontTextureMaker(), nullptr);
    EXPECT_EQ(Manager()->FontTexture(), nullptr);  // no maker: no font
    // TearDown deletes whatever manager_ points at, so the pointer is cleared along with the
    // manager.
    delete manager_;
    manager_ = nullptr;

    CountedFont::made = RI::CreateTexture2D(16, 16, 1, 0, RI::kFormatA8R8G8B8);
    DT::SetFontTextureMaker([]() -> DT::FontTextureSource* { return new CountedFont; });
    DT::DebugTextManager* m = Manager();
    // The source is made while the manager is being constructed, not at the first Begin.
    EXPECT_EQ(CountedFont::alive, 1);
    EXPECT_EQ(m->FontTexture(), CountedFont::made);
    m->Begin();
    EXPECT_EQ(RI::GetDevice()->GetTexture(0), CountedFont::made->texture);
    m->End();
    delete manager_;
    manager_ = nullptr;
    EXPECT_EQ(CountedFont::alive, 0);  // the source went with its manager
    // The maker is removed before the texture goes, so no later manager can be handed a destroyed
    // one.
    DT::SetFontTextureMaker(nullptr);
    RI::DestroyTexture(CountedFont::made);
    CountedFont::made = nullptr;
}

TEST_F(DebugText, GlyphsAreSixPixelsApartAndBatched) {
    DT::DebugTextManager* m = Manager();
    EXPECT_EQ(m->FontTexture(), nullptr);  // debug facilities off: the default texture
    m->Print("AB", 10.0f, 20.0f, 0x80FF4020u);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, 4u);
    EXPECT_EQ(draws[0].value, 4u);  // two triangles per glyph
    EXPECT_EQ(draws[0].stride, 12u);
    const auto v = Vertices(draws[0]);
    ASSERT_EQ(v.size(), 12u);
    // The six vertices of a glyph share one position. The corner bytes, 0 or 255 on each axis, are
    // what tells them apart, so the glyph is spread out to its cell after the vertices leave the
    // manager.
    const std::uint8_t corners[6][2] = {{0, 0}, {0, 255}, {255, 255}, {255, 255}, {255, 0}, {0, 0}};
    for (std::uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(v[i].x, i < 6 ? 10 : 16);
        EXPECT_EQ(v[i].y, 20);
        EXPECT_EQ(v[i].glyph, i < 6 ? 'A' : 'B');
        EXPECT_EQ(v[i].cornerX, corners[i % 6][0]);
        EXPECT_EQ(v[i].cornerY, corners[i % 6][1]);
        // The colour is stored from its lowest byte up: 0x80FF4020 gives 0x20 (blue) first and the
        // alpha 0x80 last.
        EXPECT_EQ(v[i].color[0], 0x20);
        EXPECT_EQ(v[i].color[3], 0x80);
    }
    EXPECT_EQ(RI::GetDevice()->GetTexture(0), RI::GetDefaultTexture()->texture);

    // A Shift_JIS pair is one glyph two bytes wide.
    probe::clearJournal();
    // The literal is split because A is a hexadecimal digit and would otherwise be read as part of
    // the escape. The pair takes two bytes of 6 pixels, so the A after it starts at 12.
    m->Print("\x82\xA0" "A", 0.0f, 0.0f, 0xFFFFFFFFu);
    auto w = Vertices(Draws().at(0));
    ASSERT_EQ(w.size(), 12u);
    EXPECT_EQ(w[0].glyph, 466);
    EXPECT_EQ(w[6].x, 12);
    EXPECT_EQ(w[6].glyph, 'A');

    // A lead byte at the end has no pair: it is dropped, nothing past the text is read.
    probe::clearJournal();
    m->Print("A\x88", 0.0f, 0.0f, 0xFFFFFFFFu);
    EXPECT_EQ(Vertices(Draws().at(0)).size(), 6u);
    probe::clearJournal();
    // Neither an empty nor a null text issues a draw, not even one without vertices.
    m->Print("", 0.0f, 0.0f, 0xFFFFFFFFu);
    m->Print(nullptr, 0.0f, 0.0f, 0xFFFFFFFFu);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(DebugText, AStoreTooSmallFlushesAndContinues) {
    // 156 bytes hold 13 vertices. Two glyphs use 12, and the one left over must not tempt the
    // manager into storing part of a third.
    DT::DebugTextManager* m = Manager(12 * 13);  // room for two glyphs
    EXPECT_EQ(m->Capacity(), 13u);
    m->Begin();
    m->Print("ABCDE", 0.0f, 0.0f, 0xFFFFFFFFu);
    // AB and CD have gone out to make room. E is still stored and is drawn by End.
    EXPECT_EQ(Draws().size(), 2u);  // flushed twice while printing
    m->End();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    // Collapses the six equal numbers of each glyph into one. This works because no letter follows
    // itself in the text.
    std::vector<std::int16_t> glyphs;
    for (const auto& d : draws)
        for (const auto& v : Vertices(d))
            if (glyphs.empty() || glyphs.back() != v.glyph) glyphs.push_back(v.glyph);
    EXPECT_EQ(glyphs, (std::vector<std::int16_t>{'A', 'B', 'C', 'D', 'E'}));
    EXPECT_EQ(m->StoredVertices(), 0u);
}

TEST_F(DebugText, AlignmentAndShadow) {
    DT::DebugTextManager* m = Manager();
    struct Case {
        // The shifts add up. In x, 0x04 takes off the width and 0x20 half of it, so 0x24 gives 100
        // - 12 - 6 = 82. In y, 0x10 takes off the height and 0x40 half of it. 0x02 and 0x08 move
        // nothing, so 0x4A ends up where 0x40 does.
        std::uint32_t flags;
        float x, y;  // where "AB" (12 x 12) starts, given (100, 50)
    } cases[] = {
        {0x00, 100, 50}, {0x02, 100, 50}, {0x04, 88, 50},  {0x20, 94, 50},
        {0x24, 82, 50},  {0x10, 100, 38}, {0x40, 100, 44}, {0x4A, 100, 44},
    };
    for (const Case& c : cases) {
        probe::clearJournal();
        m->PrintAligned("AB", 100.0f, 50.0f, 0xFF00FF00u, c.flags);
        const auto v = Vertices(Draws().at(0));
        EXPECT_EQ(v[0].x, std::int16_t(c.x)) << c.flags;
        EXPECT_EQ(v[0].y, std::int16_t(c.y)) << c.flags;
    }
    probe::clearJournal();
    m->PrintAligned("A", 10.0f, 10.0f, 0x7F00FF00u, 0x1);
    const auto draws = Draws();
    // Two separate draws, in this order, so that the text covers its shadow. The shadow is one
    // pixel right and down, black, and keeps the alpha of the text.
    ASSERT_EQ(draws.size(), 2u);  // shadow, then the text
    const auto shadow = Vertices(draws[0]), text = Vertices(draws[1]);
    EXPECT_EQ(shadow[0].x, 11);
    EXPECT_EQ(shadow[0].y, 11);
    EXPECT_EQ(shadow[0].color[1], 0);
    EXPECT_EQ(shadow[0].color[3], 0x7F);
    EXPECT_EQ(text[0].x, 10);
    EXPECT_EQ(text[0].color[1], 0xFF);
}

TEST_F(DebugText, TextIn3DFollowsTheCamera) {
    DT::DebugTextManager* m = Manager();
    // Identity view; a projection that keeps x, y and puts the depth in w.
    Math::Matrix44 identity, projection;
    identity.setIdentity();
    projection.setIdentity();
    // With row vectors, z goes into both z and w while the incoming w is dropped, so dividing by w
    // divides by the depth.
    projection.row[2] = {0.0f, 0.0f, 1.0f, 1.0f};
    projection.row[3] = {0.0f, 0.0f, 0.0f, 0.0f};
    RI::renderSetTransform(1, identity);
    RI::renderSetTransform(2, projection);
    m->DrawText3D("A", Math::Vector(0.5f, 0.5f, 2.0f, 1.0f), 0xFFFFFFFFu, 0);
    const auto v = Vertices(Draws().at(0));
    // 0.5 / 2 = 0.25 on both axes, which gives x = 400 and, as y runs downwards on the screen, y =
    // 135.
    EXPECT_EQ(v[0].x, std::int16_t((0.25f + 1.0f) / 2.0f * 640.0f));
    EXPECT_EQ(v[0].y, std::int16_t((1.0f - 0.25f) / 2.0f * 360.0f));
    probe::clearJournal();
    // Dividing by w = -2 would put this point at (240, 225), well inside the screen, so it has to
    // be refused by the sign of w and not by its position. The next one would divide by zero.
    m->DrawText3D("A", Math::Vector(0.5f, 0.5f, -2.0f, 1.0f), 0xFFFFFFFFu, 0);  // behind
    m->DrawText3D("A", Math::Vector(0.5f, 0.5f, 0.0f, 1.0f), 0xFFFFFFFFu, 0);   // w = 0
    EXPECT_TRUE(Draws().empty());
}

TEST_F(DebugText, BeginSetsTheTextStates) {
    DT::DebugTextManager* m = Manager();
    m->Begin();
    m->Begin();  // nested: nothing more
    EXPECT_EQ(RI::RenderStateCache().alphaBlend, 1);
    EXPECT_EQ(RI::RenderStateCache().zEnable, 0);
    EXPECT_EQ(RI::RenderStateCache().cullMode, 0u);
    EXPECT_EQ(RI::SamplerCache()[0].addressU, 2u);
    EXPECT_EQ(RI::SamplerCache()[0].magFilter, 1u);
    EXPECT_NE(RI::GetCurrentVertexShader(), nullptr);
    // The registers are looked up by name in the bound shader, so the test does not depend on
    // where the constants were placed. A negative result means that the name was not found.
    const std::int32_t locate = RI::ConstantRegister(RI::GetCurrentVertexShader(), "s_locate");
    const std::int32_t code = RI::ConstantRegister(RI::GetCurrentVertexShader(), "s_code");
    ASSERT_GE(locate, 0);
    ASSERT_GE(code, 0);
    std::vector<float> locateValue, codeValue;
    // Later entries overwrite earlier ones, so what is left is the value that was in force last.
    for (const probe::Entry& e : probe::journal()) {
        if (e.op != probe::Op::SetVertexShaderConstant) continue;
        if (std::int32_t(e.index) == locate) locateValue = e.floats;
        if (std::int32_t(e.index) == code) codeValue = e.floats;
    }
    // The size of one pixel as a fraction of the target, then the 12 x 12 pixel cell.
    EXPECT_EQ(locateValue, (std::vector<float>{1.0f / 640.0f, 1.0f / 360.0f, 12.0f, 12.0f}));
    // The size of a cell as a fraction of the 1024 texel sheet, then its 85 cells to a row.
    EXPECT_EQ(codeValue, (std::vector<float>{12.0f / 1024.0f, 12.0f / 1024.0f, 85.0f, 85.0f}));
    // Each Begin needs its own End, the nested one included.
    m->End();
    m->End();
    EXPECT_EQ(DT::DebugTextManager::TextWidth("abc"), 18u);
}
