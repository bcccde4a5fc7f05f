// The glyph-font label over writer-made glyph sheets: its layout (kerning tables chosen by
// glyph 0's width, accented letters, comma placement, fixed advance, alignment, the 32-entry
// limit), the sheets that lack glyphs or are not loaded, the "$" texts through the text
// primitive, and the glyph quads it draws into the render context's batch (held in memory
// without a device; the glyph texture is a render texture of the stand-in device).
#include "../GuiScreenFixture.h"

#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiPrimitiveScroll.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/main/RegionSettings.h>
#include <writers/GuiResourceWriter.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" int GuiResourceFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

constexpr float kTextureSize = 512.0f;

// A sheet resource: 56 glyphs (or count) of "glyph_sheet", every glyph width wide unless
// named in widths (glyph number, width).
struct Sheet {
    std::int32_t width = 42;
    std::int32_t height = 32;
    std::vector<std::pair<int, int>> widths;
    std::int32_t count = 56;
    std::int32_t top = 0;  // the v of the first row of cells
};

std::vector<std::uint8_t> sheetBlock(const Sheet& s) {
    gr::GlyphSheet sheet;
    sheet.cellWidth = s.width;
    sheet.cellHeight = s.height;
    sheet.count = s.count;
    sheet.top = s.top;
    sheet.widths.assign(std::size_t(s.count), s.width);
    for (auto [n, w] : s.widths) sheet.widths[std::size_t(n)] = w;
    gr::Resource r;
    r.parts = gr::glyphSheetParts(sheet);
    return gr::writeResource(r).bytes;
}

class GuiFontLabelTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        setLanguage(0);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        textures_ = GuiTextureManager::getInstance() ? GuiTextureManager::getInstance()
                                                     : GuiTextureManager::createInstance();
        ownTextures_ = textures_ != nullptr;
        ASSERT_NE(textures_, nullptr);
        textures_->createTextures("face", nullptr, 0, nullptr);
        GuiTextureManager::TextureInfo* info = textures_->getTexture("face");
        ASSERT_NE(info, nullptr);
        info->textureA = RI::CreateTexture2D(std::uint32_t(kTextureSize), std::uint32_t(kTextureSize), 1, 0, 4);
        ASSERT_NE(info->textureA, nullptr);
        ASSERT_TRUE(textures_->renameTexture("face", "face", "glyph_sheet"));
    }
    void TearDown() override {
        labels_.clear();
        delete manager;
        manager = nullptr;
        sheets_.clear();
        if (ownTextures_) GuiTextureManager::destroyInstance();
        RI::Finalize();
        main::testing::resetRegionSettings();
        GuiScreenTest::TearDown();
    }
    static void setLanguage(std::int32_t code) {
        main::testing::resetRegionSettings();
        main::setLanguage(code);
        main::markRegionSettingsReady();
    }
    GuiResourceProvider* sheet(const Sheet& s) {
        auto held = std::make_unique<Held>();
        held->bytes = sheetBlock(s);
        held->provider = std::make_unique<GuiResourceProvider>(held->bytes.data(), held->bytes.size(), 0, "sheet");
        EXPECT_TRUE(held->provider->isValid());
        sheets_.push_back(std::move(held));
        return sheets_.back()->provider.get();
    }
    GuiFontLabel* label(GuiResourceProvider* sheet, std::int32_t spacing = 0) {
        labels_.push_back(std::unique_ptr<GuiFontLabel>(new GuiFontLabel(sheet, spacing, nullptr)));
        return labels_.back().get();
    }
    static std::int32_t x(const GuiFontLabel::Glyph& g) { return g.packedX >> 2; }
    static std::int32_t width(const GuiFontLabel::Glyph& g) {
        return g.image ? std::int32_t(g.image[32] | g.image[33] << 8) : 0;
    }
    // The label's glyph quads as drawn, six vertices a glyph.
    std::vector<GuiVertex> drawn(GuiFontLabel* l) {
        GuiRenderContext& context = manager->getRenderContext();
        context.clearBatch();
        l->update(0.0f);
        l->draw(0);
        const std::uint32_t n = context.getWritePosition() / kGuiVertexStride;
        const GuiVertex* v = context.getHostVertices();
        return v ? std::vector<GuiVertex>(v, v + n) : std::vector<GuiVertex>();
    }

    struct Held {
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<GuiResourceProvider> provider;
    };
    std::vector<std::unique_ptr<Held>> sheets_;
    std::vector<std::unique_ptr<GuiFontLabel>> labels_;
    GuiTextureManager* textures_ = nullptr;
    bool ownTextures_ = false;
};

TEST_F(GuiFontLabelTest, TheSheetsGlyphWidthsChooseTheKerningTableAndTheGlyphOrder) {
    struct Case {
        const char* what;
        Sheet sheet;
        char table;
        std::int32_t order;
    };
    const Case cases[] = {
        {"glyph 0 of 41", {41, 32, {}}, 'A', 1},
        {"glyph 0 of 40", {40, 32, {}}, 'B', 1},
        {"glyph 0 of 26", {26, 32, {}}, 'B', 1},
        {"glyph 0 of 25", {25, 32, {}}, 0, 1},
        {"glyph 0 of 16", {16, 32, {}}, 0, 1},
        {"glyph 0 of 15", {15, 32, {}}, 'C', 1},
        {"glyph 36 narrower than 37", {20, 32, {{36, 10}}}, 0, 2},
        {"glyph 44 + 2 narrower than 45", {20, 32, {{44, 10}}}, 0, 3},
        {"glyph 44 + 2 as wide as 45", {20, 32, {{44, 18}}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiFontLabel* l = label(sheet(c.sheet));
        EXPECT_EQ(l->kerningTable(), c.table);
        EXPECT_EQ(l->glyphOrder(), c.order);
    }
}

TEST_F(GuiFontLabelTest, LayoutPlacesGlyphsByKerningCommasAdvanceAndAlignment) {
    GuiResourceProvider* tableA = sheet({42, 32, {}});
    GuiResourceProvider* plain = sheet({20, 32, {}});

    // "12,345": the comma is the apostrophe glyph 7 pixels left of the pen, 19 down.
    GuiFontLabel* number = label(tableA);
    number->setText("12,345");
    ASSERT_EQ(number->glyphCount(), 6);
    EXPECT_EQ(number->glyphs()[2].image, tableA->getImagePartByIndex(44));
    EXPECT_EQ(x(number->glyphs()[2]), 84 - 7);
    EXPECT_EQ(number->glyphs()[2].y, 19);
    EXPECT_EQ(x(number->glyphs()[3]), 84 + 42);
    EXPECT_EQ(number->textWidth(), 5 * 42 + 42);
    GuiFontLabel* plainComma = label(plain);
    plainComma->setText("1,2");
    EXPECT_EQ(x(plainComma->glyphs()[1]), 20);
    EXPECT_EQ(plainComma->glyphs()[1].y, 9);

    // "AV": 9 pixels closer on table A than on a sheet without a table.
    GuiFontLabel* kerned = label(tableA);
    GuiFontLabel* unkerned = label(plain);
    kerned->setText("AV");
    unkerned->setText("AV");
    ASSERT_EQ(kerned->glyphCount(), 2);
    ASSERT_EQ(unkerned->glyphCount(), 2);
    EXPECT_EQ(x(kerned->glyphs()[1]) - 42, -9);
    EXPECT_EQ(x(unkerned->glyphs()[1]) - 20, 0);
    // Spacing adds on a table sheet only when positive; without a table it adds as it is.
    GuiFontLabel* spacedA = label(tableA, -3);
    spacedA->setText("AV");
    EXPECT_EQ(x(spacedA->glyphs()[1]), 42 - 9);
    GuiFontLabel* spacedPlain = label(plain, -3);
    spacedPlain->setText("AV");
    EXPECT_EQ(x(spacedPlain->glyphs()[1]), 17);

    // Spaces advance by glyph 41's width; characters outside the order are skipped.
    GuiFontLabel* spaced = label(plain);
    spaced->setText("1 2a3");
    ASSERT_EQ(spaced->glyphCount(), 3);
    EXPECT_EQ(x(spaced->glyphs()[1]), 40);
    EXPECT_EQ(x(spaced->glyphs()[2]), 60);

    // Right alignment in 100 of a 60-pixel text moves each glyph 40 right; centred by 20.
    for (auto [align, shift] : {std::pair{GuiFontLabel::kAlignRight, 40}, std::pair{GuiFontLabel::kAlignCentre, 20},
                                std::pair{0, 0}}) {
        GuiFontLabel* aligned = label(plain);
        aligned->align = align;
        aligned->alignWidth = 100;
        aligned->setText("123");
        ASSERT_EQ(aligned->glyphCount(), 3);
        EXPECT_EQ(aligned->textWidth(), 60);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(x(aligned->glyphs()[k]), 20 * k + shift) << align;
    }
}

// Titles and headers hand resolved texts to the glyphs: what they show, how wide, and how
// many characters the orders lack (a lower-case word shows its capital alone).
TEST_F(GuiFontLabelTest, CharactersTheOrdersLackAreCountedAndTakeNoRoom) {
    GuiResourceProvider* plain = sheet({20, 32, {}});
    struct Case {
        const char* text;
        std::int32_t glyphs, width, skipped;
    };
    const Case cases[] = {
        {"QUEST", 5, 100, 0},
        {"Quest", 1, 20, 4},
        {"Kind", 1, 20, 3},
        {"FIELD ABILITIES", 14, 300, 0},  // the space is glyph 41's width
        {"Field abilities", 1, 40, 13},   // "F", then the space; the rest shows nothing
        {"12,345", 6, 120, 0},
        {"#1", 1, 20, 1},
        {"\x85\xa8T\x85\x01", 2, 40, 1},  // an accented E (its base alone here), T, an unknown pair
        {"", 0, 0, 0},
    };
    GuiFontLabel* l = label(plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        l->setText(c.text);
        EXPECT_EQ(l->glyphCount(), c.glyphs);
        EXPECT_EQ(l->textWidth(), c.width);
        EXPECT_EQ(l->skippedCount(), c.skipped);
    }
    // A "$" text goes to the text primitive: nothing is laid out in glyphs, nothing lost.
    l->setText("Quest");
    l->setText("$f_mtxt_17");
    EXPECT_EQ(l->skippedCount(), 0);
}

TEST_F(GuiFontLabelTest, AccentedLettersTakeTheLeadByteOfTheLanguage) {
    GuiResourceProvider* tableA = sheet({42, 32, {}});
    GuiResourceProvider* plain = sheet({20, 32, {}});
    struct Case {
        const char* what;
        std::int32_t language;
        const char* text;
        bool tableSheet;
        std::vector<std::array<std::int32_t, 4>> entries;  // glyph, x, y, placement
    };
    const Case cases[] = {
        {"diaeresis A, language 0: the mark before at pen + 11, y -8", 0, "\x85\xA3", true, {{55, 11, -8, 3}, {10, 0, 0, 0}}},
        {"acute E after it", 0, "\x85\xA8", true, {{14, 0, 0, 0}, {52, 15, -14, 1}}},
        {"language 8 leads with 0x80", 8, "\x80\xA3", true, {{55, 11, -8, 3}, {10, 0, 0, 0}}},
        {"language 8 does not read 0x85", 8, "\x85\xA3", true, {}},
        {"the lead byte and 0x60 are a space", 0, "1\x85\x60" "2", true, {{1, 0, 0, 0}, {2, 84, 0, 0}}},
        {"OE ligature", 0, "\x85\x4C", true, {{48, 0, 0, 0}}},
        {"sharp s is glyph 51 and glyph 1", 0, "\x85\xBE", true, {{51, 0, 0, 0}, {1, 0, 0, 1}}},
        {"without a table the base letter alone", 0, "\x85\xA3", false, {{10, 0, 0, 0}}},
        {"a lead byte at the end ends the text", 0, "12\x85", true, {{1, 0, 0, 0}, {2, 42, 0, 0}}},
        {"an unknown second byte draws nothing", 0, "\x85\x41" "1", true, {{1, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setLanguage(c.language);
        GuiResourceProvider* s = c.tableSheet ? tableA : plain;
        GuiFontLabel* l = label(s);
        l->setText(c.text);
        ASSERT_EQ(l->glyphCount(), std::int32_t(c.entries.size()));
        for (std::size_t k = 0; k < c.entries.size(); ++k) {
            const GuiFontLabel::Glyph& g = l->glyphs()[k];
            EXPECT_EQ(g.image, s->getImagePartByIndex(std::uint32_t(c.entries[k][0]))) << k;
            EXPECT_EQ(x(g), c.entries[k][1]) << k;
            EXPECT_EQ(g.y, c.entries[k][2]) << k;
            EXPECT_EQ(g.packedX & 3, c.entries[k][3]) << k;
        }
    }
}

TEST_F(GuiFontLabelTest, InvertedMarksAndOrderThreeMinusUseTheBuiltInRecords) {
    GuiFontLabel* l = label(sheet({20, 32, {{44, 10}}}));
    ASSERT_EQ(l->glyphOrder(), 3);
    l->setText("\x85\x61\x85\x80-");
    ASSERT_EQ(l->glyphCount(), 3);
    const char* names[] = {"btl_number02", "btl_number02", "btl_number02"};
    const std::int32_t widths[] = {12, 26, 16};
    const std::int32_t ys[] = {2, 2, 0};
    for (int k = 0; k < 3; ++k) {
        const GuiFontLabel::Glyph& g = l->glyphs()[k];
        ASSERT_NE(g.image, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.image)), names[k]) << k;
        EXPECT_EQ(width(g), widths[k]) << k;
        EXPECT_EQ(g.y, ys[k]) << k;
    }
    // On table A the inverted exclamation mark is the other sheet's.
    GuiFontLabel* a = label(sheet({42, 32, {}}));
    a->setText("\x85\x61");
    ASSERT_EQ(a->glyphCount(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->glyphs()[0].image)), "btl_number01");
    // On table B the inverted question mark is the high one (at v 44) while the sheet's glyph 0
    // stands above v 80, else the plain one (at v 96).
    struct High {
        std::int32_t top, v, height;
    } highs[] = {{0, 44, 18}, {79, 44, 18}, {80, 96, 16}};
    for (const High& h : highs) {
        SCOPED_TRACE(h.top);
        GuiFontLabel* b = label(sheet({30, 32, {}, 56, h.top}));
        ASSERT_EQ(b->kerningTable(), 'B');
        b->setText("\x85\x80");
        ASSERT_EQ(b->glyphCount(), 1);
        const std::uint8_t* image = b->glyphs()[0].image;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image)), "btl_number02");
        EXPECT_EQ(image[16] | image[17] << 8, 455);
        EXPECT_EQ(image[20] | image[21] << 8, h.v);
        EXPECT_EQ(image[36] | image[37] << 8, h.height);
    }
}

TEST_F(GuiFontLabelTest, ALongTextIsCutAtThirtyTwoAndSaidOnce) {
    GuiFontLabel* l = label(sheet({20, 32, {}}));
    reports();
    const std::string digits(33, '7');
    l->setText(digits.c_str());
    EXPECT_EQ(l->glyphCount(), 32);
    EXPECT_EQ(count(reports(), "英数字テキストが長すぎます(" + digits + ")"), 1);
    // An accent that would not fit takes its base letter with it.
    const std::string accented = std::string(31, '7') + "\x85\xA3";
    GuiFontLabel* a = label(sheet({42, 32, {}}));
    a->setText(accented.c_str());
    EXPECT_EQ(a->glyphCount(), 31);
}

TEST_F(GuiFontLabelTest, MissingGlyphsAndMissingSheetsLayOutSafely) {
    // A sheet of 40 records: ":" (45) and the marks are missing, counted 0 wide and not drawn.
    GuiFontLabel* shortSheet = label(sheet({20, 32, {}, 40}));
    shortSheet->setText("1:2\x85\xA3");
    ASSERT_EQ(shortSheet->glyphCount(), 4);
    EXPECT_EQ(shortSheet->glyphs()[1].image, nullptr);
    EXPECT_EQ(x(shortSheet->glyphs()[2]), 20);
    EXPECT_EQ(drawn(shortSheet).size(), 6u * 4u);

    // Without a sheet nothing is laid out, and that is said once.
    reports();
    GuiFontLabel* none = label(nullptr);
    none->fontIndex = 7;  // a slot the manager has not loaded
    none->setText("123");
    none->setText("456");
    EXPECT_EQ(none->glyphCount(), 0);
    EXPECT_EQ(count(reports(), "its glyph sheet (slot 7) is not loaded"), 1);
    EXPECT_TRUE(drawn(none).empty());
}

TEST_F(GuiFontLabelTest, SpacingsAndAdvancesFromDamagedDataNeverOverflowTheLayout) {
    // A resource may give any 32-bit spacing or advance: the pen stops at the largest width
    // instead of wrapping round to the left of the label.
    GuiFontLabel* wide = label(sheet({20, 32, {}}), std::numeric_limits<std::int32_t>::max());
    wide->setText("1111");
    ASSERT_EQ(wide->glyphCount(), 4);
    EXPECT_EQ(wide->textWidth(), std::numeric_limits<std::int32_t>::max());
    GuiFontLabel* advanced = label(sheet({20, 32, {}}));
    advanced->fixedAdvance = std::numeric_limits<std::int32_t>::max();
    advanced->alignWidth = std::numeric_limits<std::int32_t>::min();
    advanced->align = 5;
    advanced->setText("22");
    EXPECT_EQ(advanced->textWidth(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(drawn(advanced).size(), 6u * 2u);
}

TEST_F(GuiFontLabelTest, DollarTextsGoThroughTheTextPrimitiveAndDigitsBack) {
    GuiFontLabel* l = label(sheet({20, 32, {}}));
    l->setColors(0xFF804020, 0x80100810);
    l->setText("$f_mtxt_17");
    EXPECT_TRUE(l->showsResolvedText());
    EXPECT_EQ(l->glyphCount(), 0);
    ASSERT_NE(l->textId, nullptr);
    const std::uint8_t top[4] = {255, 127, 63, 255}, bottom[4] = {31, 15, 31, 128};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(l->colors[0][k], top[k]) << k;
        EXPECT_EQ(l->colors[1][k], bottom[k]) << k;
    }
    l->setText("123");
    EXPECT_FALSE(l->showsResolvedText());
    EXPECT_EQ(l->textId, nullptr);
    EXPECT_EQ(l->glyphCount(), 3);

    // A screen's text buffer is laid out again when its bytes change (a "$" id through the
    // text primitive); setFontLabelText resolves "$" texts so the glyphs show them.
    char buffer[8] = "12";
    l->textId = buffer;
    l->update(0.0f);
    EXPECT_EQ(l->glyphCount(), 2);
    std::snprintf(buffer, sizeof buffer, "%d", 4567);
    l->update(0.0f);
    EXPECT_EQ(l->glyphCount(), 4);
    l->textId = "$f_mtxt_17";
    l->update(0.0f);
    EXPECT_TRUE(l->showsResolvedText());
    util::setFontLabelText(l, "$f_mtxt_17");
    EXPECT_FALSE(l->showsResolvedText());
    util::setFontLabelText(nullptr, "12");
}

// A centred label's "$" text, which the text primitive draws, is centred in the label's width
// as its glyphs would be; a left-aligned one keeps its place.
TEST_F(GuiFontLabelTest, ACentredDollarTextIsCentredInItsWidth) {
    GuiFontLabel* centred = label(sheet({20, 32, {}}));
    centred->align = GuiFontLabel::kAlignCentre;
    centred->alignWidth = 144;
    centred->setText("$f_mtxt_17");
    EXPECT_EQ(centred->alignmentKind, 3u);
    EXPECT_EQ(centred->boxWidth, 144);
    if (centred->ensureLayout()) {
        const float widest = float(centred->textState().widest);
        EXPECT_FLOAT_EQ(centred->textX(), float(std::int64_t(144 - std::int64_t(widest)) / 2));
        EXPECT_FLOAT_EQ(centred->textY(), 0.0f);
    }
    GuiFontLabel* left = label(sheet({20, 32, {}}));
    left->alignWidth = 144;
    left->setText("$f_mtxt_17");
    EXPECT_EQ(left->alignmentKind, 0u);
    EXPECT_EQ(left->boxWidth, 0);
}

TEST_F(GuiFontLabelTest, GlyphQuadsCarryTheRegionTheSlantAndTheGradient) {
    GuiResourceProvider* s = sheet({20, 32, {{1, 10}, {8, 16}}});
    const std::uint8_t* one = s->getImagePartByIndex(1);

    GuiFontLabel* plain = label(s);
    plain->setText("1");
    std::vector<GuiVertex> v = drawn(plain);
    ASSERT_EQ(v.size(), 6u);
    // top-left, bottom-left, top-right, top-right, bottom-left, bottom-right; glyph 1 is the
    // sheet's cell (24, 0) cut 10 x 32.
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[1].y, 32.0f);
    EXPECT_FLOAT_EQ(v[5].x, 10.0f);
    EXPECT_FLOAT_EQ(v[0].u, float(one[16]) / kTextureSize);
    EXPECT_FLOAT_EQ(v[5].u, float(one[16] + 10) / kTextureSize);
    EXPECT_FLOAT_EQ(v[5].v, 32.0f / kTextureSize);
    EXPECT_EQ(v[0].color[0], 255);  // alpha of 0xFF808080 (stored A, R, G, B)
    EXPECT_EQ(v[0].color[1], 255);

    // Slanted: the top corners move right by h x tan 20 degrees.
    GuiFontLabel* slanted = label(s);
    slanted->options = 2;
    slanted->setText("1");
    v = drawn(slanted);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 32.0f * 0.36397022f);
    EXPECT_FLOAT_EQ(v[1].x, 0.0f);
    EXPECT_FLOAT_EQ(v[2].x, 10.0f + 32.0f * 0.36397022f);

    // Fixed advance 20: "1" (10 wide) and "8" (16) centred in their cells.
    GuiFontLabel* fixed = label(s);
    fixed->fixedAdvance = 20;
    fixed->setText("18");
    v = drawn(fixed);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].x, 5.0f);
    EXPECT_FLOAT_EQ(v[6].x, 22.0f);

    // A gradient over a glyph lowered by 5 of a 32-high glyph 0: colours at 5/32 and 37/32.
    GuiFontLabel* gradient = label(s);
    gradient->setColors(0xFF800000, 0xFF000080);
    gradient->setText("1,");  // the comma sits 9 down without table A
    v = drawn(gradient);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].color[1], 255);  // red of the top
    EXPECT_EQ(v[1].color[3], 255);  // blue of the bottom
    const float t = 9.0f / 32.0f;
    EXPECT_NEAR(v[6].color[1], (1.0f - t) * 255.0f, 2.0f);
    EXPECT_NEAR(v[6].color[3], t * 255.0f, 2.0f);
    EXPECT_NEAR(v[7].color[1], 0.0f, 2.0f);  // (9 + 32) / 32 lies past the bottom
}

TEST_F(GuiFontLabelTest, MaskModeFillsTheMaskQuadsAndDrawsNothing) {
    GuiFontLabel* l = label(sheet({20, 32, {}}));
    l->drawMode = 9;
    l->appendChild(new GuiFrame());
    l->setText("12");
    EXPECT_TRUE(drawn(l).empty());
    ASSERT_NE(l->maskQuads(), nullptr);
    EXPECT_FLOAT_EQ(l->maskQuads()[1].x[0], 20.0f);
    EXPECT_FLOAT_EQ(l->maskQuads()[1].y[3], 32.0f);
    // Mode 10 draws as mode 1 and keeps the quads too.
    l->drawMode = 10;
    EXPECT_EQ(drawn(l).size(), 12u);
}

TEST_F(GuiFontLabelTest, ARectangleChildIsDrawnThroughEachGlyphWithTheGlyphTextureAsItsMask) {
    GuiResourceProvider* s = sheet({20, 32, {{1, 10}}});
    GuiFontLabel* l = label(s);
    // A 64 x 32 picture of region (0, 0) at (10, 0) of the label, under the glyph "1" at 0.
    gr::Image picture;
    picture.texture = "glyph_sheet";
    picture.source[2] = 64;
    picture.source[3] = 32;
    picture.width = 64;
    picture.height = 32;
    const std::vector<std::uint8_t> image = gr::imagePart(picture);
    const std::vector<std::uint8_t> source = gr::primitiveTail(0, 1);
    auto* child = new GuiPrimitiveRectangle();
    child->setImage(image.data());
    child->setSource(source.data() + 0);
    child->position = GuiActionObject::Vector(10.0f, 0.0f, 0.0f, 1.0f);
    l->appendChild(child);
    l->setText("11");
    const std::vector<GuiVertex> v = drawn(l);
    ASSERT_EQ(v.size(), 24u);  // two glyphs, then the child through each
    // The child continues its own mapping to the glyph's top-left corner 10 pixels left of
    // it; the glyph's texture coordinates (cell (20, 0)) are the mask's.
    EXPECT_FLOAT_EQ(v[12].x, 0.0f);
    EXPECT_FLOAT_EQ(v[12].u, -10.0f / kTextureSize);
    EXPECT_FLOAT_EQ(v[12].v, 0.0f);
    EXPECT_FLOAT_EQ(v[12].u2, 20.0f / kTextureSize);
    EXPECT_FLOAT_EQ(v[17].u, 0.0f);
    EXPECT_FLOAT_EQ(v[17].v, 32.0f / kTextureSize);
    EXPECT_FLOAT_EQ(v[17].u2, 30.0f / kTextureSize);
    EXPECT_FLOAT_EQ(v[23].x, 20.0f);
    EXPECT_FLOAT_EQ(v[23].u, 10.0f / kTextureSize);
    // The mask stage samples with the filter switch on; the child's stage 0 takes the child's
    // own switch (its second-sampling flag), the glyphs' own quads switch it on.
    GuiRenderContext& context = manager->getRenderContext();
    EXPECT_TRUE(context.getFilter(1));
    EXPECT_FALSE(context.getFilter(0));
    child->drawFlags |= GuiPrimitiveRectangle::kDrawSecondSampling;
    context.setFilter(1, false);
    drawn(l);
    EXPECT_TRUE(context.getFilter(0));
    EXPECT_TRUE(context.getFilter(1));
    child->detach();
    delete child;
    context.setFilter(0, false);
    drawn(l);
    EXPECT_TRUE(context.getFilter(0)) << "the glyph quads sample with the switch on";
}

// A scroll child shows its pattern through the glyph shapes as over its own box: its offset
// and texel scale continue over each glyph's corners, repeated (wrap), with the glyph texture
// as the mask.
TEST_F(GuiFontLabelTest, AScrollChildIsDrawnThroughEachGlyphWithItsOffsetAndTexelScale) {
    GuiResourceProvider* s = sheet({20, 32, {{1, 10}}});
    GuiFontLabel* l = label(s);
    // Scrolls come from a resource: the provider puts their records in the drawn form.
    const std::uint32_t corners[4] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
    gr::Resource r;
    gr::Component root;
    root.type = 1;
    root.id = 10;
    r.components.push_back(root);
    for (std::int32_t id : {1, 2}) {
        gr::Component c;
        c.type = 0;
        c.id = id;
        c.parentId = 10;
        c.tail = gr::primitiveTail(30 + id, 1);
        r.components.push_back(c);
    }
    r.parts.push_back({3, 31, gr::scrollPart("glyph_sheet", 64, 32, corners, 2.0f, 1.0f)});
    r.parts.push_back({3, 32, gr::scrollPart("glyph_sheet", 64, 32, corners, 0.0f, 1.0f)});
    std::vector<std::uint8_t> bytes = gr::writeResource(r).bytes;
    GuiResourceProvider scrolls(bytes.data(), bytes.size(), 0, "scrolls");
    std::unique_ptr<GuiActionObject> made(scrolls.createParts(10));
    ASSERT_NE(made, nullptr);
    auto* child = dynamic_cast<GuiPrimitiveScroll*>(GuiActionObject::findById(made.get(), 1));
    ASSERT_NE(child, nullptr);
    child->detach();
    child->position = GuiActionObject::Vector(10.0f, 0.0f, 0.0f, 1.0f);
    l->appendChild(child);
    l->setText("11");
    l->update(0.0f);
    child->offsetU = 16.0f;
    const std::vector<GuiVertex> v = drawn(l);
    ASSERT_EQ(v.size(), 24u);  // two glyphs, then the scroll through each
    // A period of 2 x 512 screen pixels in u, 512 in v; the glyph's top-left corner is 10 pixels
    // left of the scroll's box.
    const float du = 2.0f * kTextureSize, dv = kTextureSize;
    EXPECT_FLOAT_EQ(v[12].x, 0.0f);
    EXPECT_FLOAT_EQ(v[12].u, (16.0f - 10.0f) / du);
    EXPECT_FLOAT_EQ(v[12].v, 0.0f);
    EXPECT_FLOAT_EQ(v[12].u2, 20.0f / kTextureSize);
    EXPECT_FLOAT_EQ(v[17].v, 32.0f / dv);
    EXPECT_FLOAT_EQ(v[23].u, (16.0f + 10.0f) / du);
    // A texel scale of 0 has no pattern to show: only the glyphs draw.
    child->detach();
    delete child;
    auto* flat = dynamic_cast<GuiPrimitiveScroll*>(GuiActionObject::findById(made.get(), 2));
    ASSERT_NE(flat, nullptr);
    flat->detach();
    l->appendChild(flat);
    l->update(0.0f);
    EXPECT_EQ(drawn(l).size(), 12u);
    flat->detach();  // its record is the local provider's
    delete flat;
}

// An overlay drifts by its pattern's speed a 60th of a second, inside one period of its
// texture however long the frame, and draws every glyph again last: its texture at the
// glyph's local corners plus the drift, the glyph texture as the mask, its colour times the
// label's.
TEST_F(GuiFontLabelTest, OverlaysDriftInsideOnePeriodAndDrawEveryGlyphAgainLast) {
    GuiResourceProvider* s = sheet({20, 32, {{1, 10}}});
    GuiFontLabel* l = label(s);
    GuiTextureManager::TextureInfo* glyphs = textures_->getTexture("glyph_sheet");
    ASSERT_NE(glyphs, nullptr);
    GuiFontLabel::OverlayPattern pattern;
    pattern.uSpeed = 2.0f;
    pattern.vSpeed = -1.0f;
    pattern.colour[0] = 128;
    l->addOverlay(&pattern, 3, glyphs);
    l->addOverlay(nullptr, 1, glyphs);  // no pattern: neither drifts nor draws
    ASSERT_EQ(l->overlayCount(), 2);
    l->setText("11");
    l->update(1000.0f / 60.0f * 10.0f);
    EXPECT_NEAR(l->overlay(0).u, -20.0f, 1e-3f);
    EXPECT_NEAR(l->overlay(0).v, 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(l->overlay(1).u, 0.0f);
    // A ten-second stall: still inside one period of the 512-texel texture.
    l->update(10000.0f);
    EXPECT_GT(l->overlay(0).u, -kTextureSize);
    EXPECT_LT(l->overlay(0).v, kTextureSize);
    const float u = l->overlay(0).u, v = l->overlay(0).v;

    const std::vector<GuiVertex> out = drawn(l);
    ASSERT_EQ(out.size(), 24u);  // two glyphs, then the one overlay through each
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(out[12 + k].x, out[k].x);
        EXPECT_FLOAT_EQ(out[12 + k].y, out[k].y);
        EXPECT_FLOAT_EQ(out[12 + k].u2, out[k].u);  // the glyph's own coordinates mask it
        EXPECT_FLOAT_EQ(out[12 + k].v2, out[k].v);
    }
    EXPECT_FLOAT_EQ(out[12].u, u / kTextureSize);                    // glyph 0's top-left
    EXPECT_FLOAT_EQ(out[17].u, (10.0f + u) / kTextureSize);          // its bottom-right
    EXPECT_FLOAT_EQ(out[17].v, (32.0f + v) / kTextureSize);
    EXPECT_FLOAT_EQ(out[18].u, (10.0f + u) / kTextureSize);          // glyph 1 starts at 10
    EXPECT_EQ(out[12].color[0], 255);                                // alpha (A, R, G, B)
    EXPECT_EQ(out[12].color[1], 128);                                // the pattern's red
    EXPECT_EQ(out[12].color[2], 255);

    // Mask-only labels draw neither glyphs nor overlays.
    l->drawMode = 9;
    EXPECT_TRUE(drawn(l).empty());
}

TEST_F(GuiFontLabelTest, TheProviderBuildsLabelsOverTheSlotOfTheirSheetNumber) {
    // A font label record: sheet 2 (slot 7), spacing -2, right-aligned in 100, two colours.
    gr::Resource r;
    gr::Component c;
    c.type = 6;
    c.id = 5;
    c.scale[0] = 2.0f;
    gr::TextStyle style;
    style.boxWidth = 100;
    style.boxHeight = -2;
    style.fontSelector = 2;
    style.alignment = 4;
    style.textColor = 0xFF808080;
    style.secondColor = 0xFF404040;
    style.flags = 2 | (9 << 2);
    c.tail = gr::textStyle(style);
    r.components = {c};
    std::vector<std::uint8_t> bytes = gr::writeResource(r).bytes;
    GuiResourceProvider provider(bytes.data(), bytes.size(), 0, "labels");
    std::unique_ptr<GuiActionObject> made(provider.createParts(5));
    auto* l = util::asFontLabel(made.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->fontIndex, 7);
    EXPECT_EQ(l->spacing, -2);
    EXPECT_EQ(l->align, 4);
    EXPECT_EQ(l->alignWidth, 100);
    EXPECT_EQ(l->options, 2u);
    EXPECT_EQ(l->drawMode, 9);
    EXPECT_TRUE(l->coloursSet());
    EXPECT_EQ(l->bottomColour(), 0xFF404040u);
    EXPECT_FLOAT_EQ(l->scaleX, 2.0f);
    EXPECT_EQ(util::asFontLabel(nullptr), nullptr);
}

// The resource fuzz entry lays glyph-font labels out over the block itself: a glyph sheet
// holding a label with a picture child, cut short at every word and with every word flipped.
TEST_F(GuiFontLabelTest, TheResourceFuzzEntryTakesADamagedSheetHoldingALabel) {
    gr::GlyphSheet glyphs;
    glyphs.texture = "glyph_sheet";
    glyphs.cellWidth = 42;
    gr::Resource r;
    r.parts = gr::glyphSheetParts(glyphs);
    gr::Component c;
    c.type = 6;
    c.id = 5;
    gr::TextStyle style;
    style.boxWidth = 100;
    style.fontSelector = 1;
    style.alignment = 4;
    style.textColor = 0xFF808080;
    style.secondColor = 0xFF402010;
    c.tail = gr::textStyle(style);
    gr::Component picture;
    picture.type = 0;
    picture.id = 6;
    picture.parentId = 5;
    picture.tail = gr::primitiveTail(0, 1);
    r.components = {c, picture};
    const std::vector<std::uint8_t> bytes = gr::writeResource(r).bytes;
    for (std::size_t n = 0; n <= bytes.size(); n += 4) GuiResourceFuzzEntry(bytes.data(), n);
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::vector<std::uint8_t> damaged = bytes;
        for (std::size_t k = 0; k < 4; ++k) damaged[at + k] = k == 0 ? 0xF0 : 0xFF;
        GuiResourceFuzzEntry(damaged.data(), damaged.size());
    }
}

}  // namespace
}  // namespace vireo::gui::test
