// Glyph codes of every language, the Latin row, metrics, kerning, rectangles and the binding
// of metrics and extension items, over items written from the format.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>
#include <writers/GuiFontWriter.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "../GuiFixture.h"

// Declared by hand so the last tests can run the fuzz target directly. The input is a language
// byte, a split byte, and then the bytes of a metrics item and an extension item.
extern "C" int GuiFontFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

// These numbers select the two-byte layout, the Latin-row lead and the line-breaking rules in the
// calls below.
constexpr std::int32_t kJp = 0, kEn = 1, kKr = 8, kCk = 9, kCh = 10;

// The expected codes are 256 plus a running index over the valid pairs. A row has 188 cells for
// kJp, 178 for kKr, 190 for kCk and 157 for kCh. For kJp, 0x82 0x9F is 188 + 94 = 282, so 538:
// trail 0x7F is not used and costs one cell.
TEST(GuiFontCodes, TwoByteGlyphCodesPerLanguage) {
    struct Case {
        std::int32_t language;
        std::uint8_t lead, trail;
        std::int32_t code;
    };
    const Case cases[] = {
        {kJp, 0x81, 0x40, 256},       {kJp, 0x82, 0x9F, 538},      {kJp, 0xE0, 0x40, 6084},
        {kJp, 0xA5, 0x40, 0},         {kEn, 0x81, 0x7E, 256 + 62}, {kEn, 0x81, 0x80, 256 + 63},
        {kKr, 0x81, 0x41, 256},       {kKr, 0x81, 0x61, 256 + 26}, {kKr, 0x81, 0x81, 256 + 52},
        {kKr, 0x82, 0x41, 256 + 178}, {kCk, 0x81, 0x7E, 256 + 62}, {kCk, 0x81, 0x80, 256 + 63},
        {kCk, 0x82, 0x40, 256 + 190}, {kCh, 0xA1, 0x40, 256},      {kCh, 0xA1, 0xA1, 256 + 63},
        {kCh, 0xA2, 0x40, 256 + 157}, {kKr, 0x80, 0x60, 0xA0},     {kCk, 0x80, 0x80, 0xBF},
        {kCh, 0x80, 0x9E, 0xDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.language << " " << int(c.lead) << " " << int(c.trail));
        EXPECT_EQ(GuiFont::glyphCode(c.language, c.lead, c.trail), c.code);
    }
    // The hollow squares sit at their map indices.
    EXPECT_EQ(GuiFont::glyphCode(kJp, 0x81, 0xA0) - 256, 95);
    // Worked out from the row sizes: 0xA1 is 32 rows after 0x81, so kKr has 32 * 178 + 52 + 95 =
    // 5843, and kCk has 32 * 190 + 63 + 117 = 6260.
    EXPECT_EQ(GuiFont::glyphCode(kKr, 0xA1, 0xE0) - 256, 5843);
    EXPECT_EQ(GuiFont::glyphCode(kCk, 0xA1, 0xF5) - 256, 6260);
    EXPECT_EQ(GuiFont::glyphCode(kCh, 0xA1, 0xBC) - 256, 90);
}

// Codes that already fit one byte pass through. The Latin row has lead 0x85 for kJp and kEn and
// lead 0x80 for the others, and the lead of the other group yields 0x3F, the question mark.
TEST(GuiFontCodes, ExtendedLatinToSingleBytePerLanguage) {
    struct Case {
        std::int32_t language;
        std::uint32_t code;
        std::uint8_t single;
    };
    const Case cases[] = {
        {kJp, 0x0041, 0x41}, {kJp, 0x8580, 0xBF}, {kJp, 0x859F, 0xC0}, {kJp, 0x8541, 0x81},
        {kJp, 0x8041, 0x3F}, {kEn, 0x85FF, 0x20}, {kKr, 0x809F, 0xC0}, {kKr, 0x859F, 0x3F},
        {kCk, 0x8080, 0xBF}, {kCh, 0x8041, 0x81}, {kCh, 0x0000, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.language << " " << std::hex << c.code);
        EXPECT_EQ(GuiFont::extendedToSingleByte(c.code, c.language), c.single);
    }
}

TEST(GuiFontCodes, LatinRowBothWays) {
    // Most of these trails are the single byte minus 0x40, as with 0x60 and 0xA0. 0x80 and 0x9F do
    // not fit that: they give 0xBF and 0xC0, where adding 0x40 would give 0xC0 and 0xDF.
    for (auto [trail, single] :
         {std::pair{0x80, 0xBF}, {0x9E, 0xDE}, {0x9F, 0xC0}, {0x60, 0xA0}, {0x57, 0x97}}) {
        SCOPED_TRACE(trail);
        EXPECT_EQ(GuiFont::latinTrailToSingleByte(std::uint8_t(trail)), single);
        EXPECT_EQ(GuiFont::glyphCode(kKr, 0x80, std::uint8_t(trail)), single);
    }
    EXPECT_EQ(GuiFont::latinRowCode(kJp, 0x60), 0x8560u);
    EXPECT_EQ(GuiFont::latinRowCode(kKr, 0x60), 0x8060u);
    // Colour 31 shares its fill with colour 1 and has an edge of its own, so the two tables cannot
    // be derived from one another.
    EXPECT_EQ(GuiFont::colourCodeFill(31), GuiFont::colourCodeFill(1));
    EXPECT_EQ(GuiFont::colourCodeEdge(31), 0xFF80DCDCu);
    EXPECT_EQ(GuiFont::colourCodeFill(0), 0u);
    EXPECT_EQ(GuiFont::colourCodeEdge(30), 0xFF000040u);
}

class GuiFontTest : public GuiHeapTest {};

// Latin-row trails from 0xDF fold past 0xFF onto the control codes (found by the fuzz target
// under AddressSanitizer: the rectangle read before the metrics table).
TEST_F(GuiFontTest, LatinRowCodesThatFoldOntoControlCodesHaveNoGlyph) {
    writers::GuiFontItem item(kJp, 24, 16, 2);
    GuiFont font;
    ASSERT_TRUE(GuiFont::attachMetrics(font, item.bytes.data(), std::uint32_t(item.bytes.size()), false, kJp));
    // 0x9F maps to 0xC0, a step of 0x21. The same step takes 0xDF to 0x100 and 0xFC to 0x11D,
    // whose low bytes 0x00 and 0x1D lie below the first printable code.
    for (std::uint8_t trail : {0xDF, 0xE5, 0xFC}) {
        SCOPED_TRACE(int(trail));
        const std::int32_t code = GuiFont::glyphCode(kJp, 0x85, trail);
        // An empty rectangle together with a zero advance means such a code neither draws nor
        // moves the pen.
        EXPECT_TRUE(GuiFont::glyphRect(font, code, kJp).isEmpty());
        EXPECT_EQ(GuiFont::glyphMetrics(font, code, kJp).advance(), 0);
    }
}

TEST_F(GuiFontTest, MetricsAndRectanglesOfBoundItems) {
    // Cells are 24 pixels with a gap of 2, so column n of the two-byte grid starts at 2 + 26 * n;
    // single-byte glyphs are 16 high. A kerning key is the left letter in the high byte and the
    // right one in the low: 0x4156 is A then V.
    writers::GuiFontItem item(kJp, 24, 16, 2, {{0x4156, -3}, {0x5441, -2}, {0x6162, 1}});
    // The three numbers are left bearing, width and right bearing. The advance is their sum, 1 + 7
    // + 2 = 10, while the rectangle covers just the width, from 300 to 307.
    item.metric(true, 0xA0, 1, 7, 2);
    item.metric(true, 'A', 0, 12, 1);
    item.metric(false, 'A', 9, 9, 9);  // the Latin set, not read in Japanese
    item.position(true, 0xA0, 300, 40);
    item.mapEntry(0, 0, 0);          // code 256: a glyph at column 0, row 0
    item.mapEntry(95, 5, 1);         // the hollow square
    item.mapEntry(10, 7, 2);         // 0x814A
    item.mapEntry(538 - 256, 3, 4);  // 0x829F
    GuiFont font;
    ASSERT_TRUE(
        GuiFont::attachMetrics(font, item.bytes.data(), std::uint32_t(item.bytes.size()), false, kJp));
    EXPECT_EQ(font.cell, 24u);
    EXPECT_EQ(GuiFont::glyphMetrics(font, 'A', kJp).advance(), 13);

    // 0x85 0x60 is the Latin row's no-break space: the single byte 0xA0's metrics and rectangle.
    const std::int32_t latin = GuiFont::glyphCode(kJp, 0x85, 0x60);
    EXPECT_EQ(GuiFont::glyphMetrics(font, latin, kJp).advance(), 10);
    const GuiGlyphRect a0 = GuiFont::glyphRect(font, 0xA0, kJp);
    EXPECT_EQ(a0.x0, 300);
    EXPECT_EQ(a0.y0, 40);
    EXPECT_EQ(a0.x1, 307);
    EXPECT_EQ(a0.y1, 56);
    const GuiGlyphRect folded = GuiFont::glyphRect(font, latin, kJp);
    EXPECT_EQ(folded.x0, a0.x0);
    EXPECT_EQ(folded.x1, a0.x1);

    // Map entries: 256 with entry 0 is real; another entry 0, codes past the map and pairs
    // outside the layout show the square.
    EXPECT_TRUE(GuiFont::isMissingInMap(font, 256 + 11280));
    // The kJp map has 60 rows of 188, so index 11280 is the first one past its end. The result is
    // the square's column 5, at 2 + 5 * 26 = 132.
    EXPECT_EQ(GuiFont::glyphRect(font, 256 + 11280, kJp).x0, 2 + 5 * 26);
    const GuiGlyphRect first = GuiFont::glyphRect(font, 256, kJp);
    EXPECT_EQ(first.x0, 2);
    EXPECT_EQ(first.y0, 2);
    // Index 96 was given no entry. Its entry of 0 would point at the first glyph, so for any index
    // but 0 that value has to be read as missing.
    const GuiGlyphRect square = GuiFont::glyphRect(font, GuiFont::glyphCode(kJp, 0x81, 0xA1), kJp);
    EXPECT_EQ(square.x0, 2 + 5 * 26);
    EXPECT_EQ(square.y0, 2 + 26);
    // Pairs outside the layout already become the square's own code in glyphCode(), before the map
    // is consulted.
    for (std::int32_t code : {GuiFont::glyphCode(kJp, 0xFE, 0x40), GuiFont::glyphCode(kJp, 0xFD, 0xFC)}) {
        EXPECT_EQ(code, 256 + 95);
        EXPECT_EQ(GuiFont::glyphRect(font, code, kJp).x0, square.x0);
    }
    const GuiGlyphRect hiragana = GuiFont::glyphRect(font, 538, kJp);
    EXPECT_EQ(hiragana.x0, 2 + 3 * 26);
    EXPECT_EQ(hiragana.y1 - hiragana.y0, 24);

    // The voiced-sound mark: a third of a cell when present, a full cell when absent.
    EXPECT_EQ(GuiFont::glyphMetrics(font, 266, kJp).advance(), 8);
    EXPECT_EQ(GuiFont::glyphRect(font, 266, kJp).x1 - GuiFont::glyphRect(font, 266, kJp).x0, 8);
    EXPECT_EQ(GuiFont::glyphMetrics(font, 267, kJp).advance(), 24);
    // The zero-advance icon draws a full cell over the glyph before it.
    const GuiGlyphMetrics zero = GuiFont::glyphMetrics(font, GuiFont::glyphCode(kJp, 0xF0, 0x60), kJp);
    // A left bearing of minus one cell moves the drawing back over the preceding glyph, and the
    // zero advance leaves the pen where it was.
    EXPECT_EQ(zero.left, -24);
    EXPECT_EQ(zero.advance(), 0);

    EXPECT_EQ(GuiFont::kerning(font, 'A', 'V'), -3);
    EXPECT_EQ(GuiFont::kerning(font, 'T', 'A'), -2);
    EXPECT_EQ(GuiFont::kerning(font, 'a', 'b'), 1);
    // The pair is ordered: A then V is in the table, V then A is not. A two-byte code such as 300
    // has no kerning at all.
    EXPECT_EQ(GuiFont::kerning(font, 'V', 'A'), 0);
    EXPECT_EQ(GuiFont::kerning(font, 300, 'A'), 0);
}

TEST_F(GuiFontTest, CodesOutsideTheMapOfEachLanguageShowTheSquare) {
    // Nothing is put into these maps, so every rectangle here has to come from the fallback, one
    // full cell of 20.
    for (std::int32_t language : {kKr, kCk, kCh}) {
        SCOPED_TRACE(language);
        writers::GuiFontItem item(language, 20, 14, 1);
        GuiFont font;
        ASSERT_TRUE(GuiFont::attachMetrics(font, item.bytes.data(), std::uint32_t(item.bytes.size()), false,
                                           language));
        // Leads below the first, trails below the row's first and leads past the last rows.
        for (auto [lead, trail] : {std::pair{0x81, 0x20}, {0x90, 0x40}, {0xFF, 0xFF}, {0xFE, 0x40}}) {
            SCOPED_TRACE(::testing::Message() << lead << " " << trail);
            const std::int32_t code = GuiFont::glyphCode(language, std::uint8_t(lead), std::uint8_t(trail));
            const std::int32_t index = code - 256;
            ASSERT_GE(index, 0);
            // The index must lie inside the map even for impossible pairs, because glyphRect()
            // uses it to look up an entry.
            ASSERT_LT(std::uint32_t(index), font.mapCount);
            const GuiGlyphRect r = GuiFont::glyphRect(font, code, language);
            EXPECT_EQ(r.x1 - r.x0, 20);
            EXPECT_EQ(GuiFont::glyphMetrics(font, code, language).advance(), 20);
        }
    }
    const std::int32_t square = GuiFont::glyphCode(kCh, 0xA1, 0xBC);
    EXPECT_EQ(GuiFont::glyphCode(kCh, 0x90, 0x40), square);
    EXPECT_EQ(GuiFont::glyphCode(kJp, 0xFE, 0x40), GuiFont::glyphCode(kJp, 0x81, 0xA0));
    EXPECT_EQ(GuiFont::glyphCode(kJp, 0xFD, 0xFC), GuiFont::glyphCode(kJp, 0x81, 0xA0));
    EXPECT_EQ(GuiFont::glyphCode(kKr, 0x81, 0x20), GuiFont::glyphCode(kKr, 0xA1, 0xE0));
}

TEST_F(GuiFontTest, DamagedItemsAreRefusedAndTheFontHasNoTables) {
    writers::GuiFontItem good(kEn, 18, 14, 1);
    writers::GuiFontItem bigKerning(kEn, 18, 14, 1);
    // Offset 16 holds the number of kerning pairs. Times four, this count wraps to 0 in 32 bits,
    // which makes it a sharper test of the size check than a count that is merely too large.
    bigKerning.put32(16, 0x40000000);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> cut = good.bytes;
    cut.pop_back();
    const Case cases[] = {
        {"one byte short", cut},
        {"kerning count past the item", bigKerning.bytes},
        {"header only", std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.begin() + 32)},
        {"shorter than the header", std::vector<std::uint8_t>(10, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiFont font;
        EXPECT_FALSE(GuiFont::attachMetrics(font, c.bytes.data(), std::uint32_t(c.bytes.size()), false, kEn));
        // One report is expected in every round, so reading the reports must also use them up;
        // otherwise the number would grow with the cases.
        EXPECT_EQ(count(reports(), "font metrics of"), 1);
        EXPECT_EQ(font.metrics, nullptr);
        EXPECT_EQ(font.map, nullptr);
        EXPECT_EQ(font.kerningPairs, nullptr);
        // With at least 32 bytes the header could be read, so cell 18, height 14 and gap 1 still
        // place single-byte glyphs. A sits at column 1, row 2 of the grid, so x0 is 1 + 19 = 20
        // and y0 is 1 + 2 * 15 = 31, and its advance is half a cell.
        if (c.bytes.size() >= 32) {
            // Half-cell widths on the 16-column grid.
            EXPECT_EQ(GuiFont::glyphMetrics(font, 'A', kEn).advance(), 9);
            EXPECT_EQ(GuiFont::glyphRect(font, 'A', kEn).x0, 1 + ('A' & 15) * 19);
            EXPECT_EQ(GuiFont::glyphRect(font, 'A', kEn).y0, 1 + (('A' - 32) >> 4) * 15);
        }
        // Without a map a two-byte code has nothing to look up, so even the square is unavailable
        // and the rectangle is empty.
        EXPECT_TRUE(GuiFont::glyphRect(font, 300, kEn).isEmpty());
    }
    // Sizes past the sheet's 16-bit places are refused and leave nothing to compute with.
    writers::GuiFontItem huge(kEn, 18, 14, 1);
    huge.put32(4, 0x4C4C4C4C);
    GuiFont font;
    EXPECT_FALSE(GuiFont::attachMetrics(font, huge.bytes.data(), std::uint32_t(huge.bytes.size()), false, kEn));
    EXPECT_EQ(count(reports(), "font metrics with cell"), 1);
    // Unlike the damaged tables above, an impossible cell size clears the sizes too. The grid
    // formula then yields 0 and not a huge coordinate.
    EXPECT_EQ(font.cell, 0u);
    EXPECT_EQ(GuiFont::glyphRect(font, 'A', kEn).x0, 0);
}

TEST_F(GuiFontTest, ExtensionItemsBindToManyFontsAndDamagedOnesAreRefused) {
    writers::GuiFontItem item(kJp, 24, 16, 2);
    // The first argument is the number of columns and the list holds map indices; a glyph's place
    // follows from its position in the list. 0x1234 is entry 3, so column 3 of row 0, and 9 is
    // entry 4, which wraps to column 0 of row 1.
    const std::vector<std::uint8_t> extension = writers::guiFontExtensionItem(4, {10, 300, 7, 0x1234, 9});
    const std::vector<std::uint8_t> kept = extension;
    GuiFont a, b;
    for (GuiFont* font : {&a, &b}) {
        ASSERT_TRUE(
            GuiFont::attachMetrics(*font, item.bytes.data(), std::uint32_t(item.bytes.size()), false, kJp));
        ASSERT_TRUE(GuiFont::attachExtension(*font, extension.data(), std::uint32_t(extension.size())));
    }
    // Binding must leave the item's bytes alone, since the same item is bound to two fonts here
    // and has to read the same for the second.
    EXPECT_EQ(extension, kept);
    for (GuiFont* font : {&a, &b}) {
        const GuiGlyphRect r = GuiFont::extensionRect(*font, 256 + 0x1234, kJp);
        EXPECT_EQ(r.x0, 2 + 3 * 26);
        EXPECT_EQ(r.y0, 2);
        const GuiGlyphRect second = GuiFont::extensionRect(*font, 256 + 9, kJp);
        EXPECT_EQ(second.x0, 2);
        EXPECT_EQ(second.y0, 2 + 26);
        EXPECT_EQ(GuiFont::extensionRect(*font, 266, kJp).x1 - GuiFont::extensionRect(*font, 266, kJp).x0, 8);
        // Index 11 is not in the list. The extension answers with an empty rectangle and does not
        // fall back to the square, so a caller can go on to the main sheet.
        EXPECT_TRUE(GuiFont::extensionRect(*font, 256 + 11, kJp).isEmpty());
        EXPECT_TRUE(GuiFont::extensionRect(*font, 'A', kJp).isEmpty());
    }
    // The place of a glyph is found by dividing by the column count, so a count of 0 has to be
    // refused when the item is bound.
    std::vector<std::uint8_t> noColumns = writers::guiFontExtensionItem(0, {1, 2});
    std::vector<std::uint8_t> shortList = writers::guiFontExtensionItem(4, {1, 2, 3});
    shortList.pop_back();
    for (const auto& bad : {noColumns, shortList, std::vector<std::uint8_t>(3, 0)}) {
        // The copy starts out with a valid extension. A refused item must clear that pointer and
        // not leave the previous one in force.
        GuiFont font = a;
        EXPECT_FALSE(GuiFont::attachExtension(font, bad.data(), std::uint32_t(bad.size())));
        EXPECT_EQ(font.extension, nullptr);
        EXPECT_TRUE(GuiFont::extensionRect(font, 257, kJp).isEmpty());
    }
    EXPECT_EQ(count(reports(), "font extension of"), 3);
}

// Cuts of real items, and items with their counts damaged, are read within their bytes.
TEST_F(GuiFontTest, FuzzEntryReadsCutAndDamagedItems) {
    for (std::int32_t language : {kJp, kEn, kKr, kCh}) {
        writers::GuiFontItem item(language, 18, 14, 1, {{0x4141, 1}});
        // The language and a placeholder for the split go first; the loops below rewrite the
        // second byte and cut the length.
        std::vector<std::uint8_t> input{std::uint8_t(language), 0};
        input.insert(input.end(), item.bytes.begin(), item.bytes.end());
        const std::vector<std::uint8_t> extension = writers::guiFontExtensionItem(3, {1, 2, 3});
        input.insert(input.end(), extension.begin(), extension.end());
        for (std::uint8_t split : {0, 1, 200, 254, 255}) {
            input[1] = split;
            // The lengths run from the two control bytes alone, through a cut early in the metrics
            // item and one missing byte, to the whole input. Nothing is asserted: the test passes
            // if the reads stay in bounds, which a sanitizer build can check.
            for (std::size_t n : {std::size_t(2), std::size_t(40), input.size() - 1, input.size()})
                GuiFontFuzzEntry(input.data(), n);
        }
        std::vector<std::uint8_t> damaged = input;
        damaged[1] = 254;
        // 2 control bytes, then offset 16 of the header, then the highest byte of a little-endian
        // count, which makes the number of pairs enormous.
        damaged[2 + 16 + 3] = 0x7f;          // kerning count
        damaged[damaged.size() - 9] = 0xff;  // extension count
        GuiFontFuzzEntry(damaged.data(), damaged.size());
    }
    // Discards what the refusals reported, as the number of reports is not part of this test.
    reports();
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

TEST(GuiFontCodes, LineHeightLineBreakingAndButtons) {
    GuiFont font;
    font.cell = 28;
    EXPECT_EQ(GuiFont::lineHeight(font), 42);
    font.cell = 18;
    // Half a cell added to 28 gives 42, but for 18 that would be 27. The expected 26 shows that
    // the height is not simply one and a half cells.
    EXPECT_EQ(GuiFont::lineHeight(font), 26);

    struct Case {
        std::int32_t language;
        std::uint32_t code;
        bool noStart, noEnd;
    };
    // Rules exist for kJp, kCk and kCh in these cases, while kEn leaves even an exclamation mark
    // free. A code may be barred from both ends: 0x806B for kCk can neither start nor end a line.
    const Case breaks[] = {
        {kJp, '!', true, false},     {kJp, 0x8142, true, false},  {kJp, 0x8149, true, false},
        {kJp, 0x8781, true, false},  {kJp, '(', false, true},     {kJp, 0x8175, false, true},
        {kJp, 'a', false, false},    {kJp, 0x82A0, false, false}, {kEn, '!', false, false},
        {kKr, 0xA1A1, false, false}, {kCk, 0xA979, true, false},  {kCk, '!', true, false},
        {kCk, 0x806B, true, true},   {kCk, 0xA978, false, true},  {kCh, 0xA17E, true, false},
        {kCh, 0xA1AB, false, true},  {kCh, 0xA1A1, false, true},  {kCh, 0xA150, false, false},
    };
    for (const Case& c : breaks) {
        SCOPED_TRACE(::testing::Message() << c.language << " " << std::hex << c.code);
        EXPECT_EQ(GuiFont::isLineStartForbidden(c.language, c.code), c.noStart);
        EXPECT_EQ(GuiFont::isLineEndForbidden(c.language, c.code), c.noEnd);
    }

    const std::uint32_t base = GuiFont::buttonBaseCode(kJp);
    EXPECT_EQ(GuiFont::buttonIndex(base, kJp, false), 0);
    // The last argument exchanges indexes 0 and 1. Offsets 33 and 34 from the base have no index
    // of their own and also land on 0 or 1, and offset 35 is past the end.
    EXPECT_EQ(GuiFont::buttonIndex(base, kJp, true), 1);
    EXPECT_EQ(GuiFont::buttonIndex(base + 1, kJp, true), 0);
    EXPECT_EQ(GuiFont::buttonIndex(base + 34, kJp, true), 0);
    EXPECT_EQ(GuiFont::buttonIndex(base + 33, kJp, false), 1);
    EXPECT_EQ(GuiFont::buttonIndex(base + 35, kJp, false), -1);
    // 0xC9D0 is the first button code for kKr, so the code just before it must give -1 and not
    // wrap to a large index.
    EXPECT_EQ(GuiFont::buttonIndex(0xC9CF, kKr, false), -1);
    EXPECT_EQ(GuiFont::buttonIndex(0xC9D0 + 5, kKr, false), 5);
    EXPECT_EQ(GuiFont::buttonIndex(0xFAA1 + 20, kCh, false), 20);
    // A button made of n pictures takes n * 18 pixels plus the spacing between them. Two give 36 +
    // 3 = 39, one gives 18 with no spacing, and four keys give 72 + 9 = 81.
    EXPECT_EQ(GuiFont::buttonAdvance(4, 3, false), 39);
    EXPECT_EQ(GuiFont::buttonAdvance(0, 3, false), 18);
    EXPECT_EQ(GuiFont::buttonAdvance(28, 3, true), 81);
    EXPECT_EQ(GuiFont::buttonAdvance(18, 3, true), 39);
    EXPECT_EQ(GuiFont::buttonAdvance(-1, 3, false), 0);
    EXPECT_EQ(GuiFont::buttonMarkClass(14), 0);
    EXPECT_EQ(GuiFont::buttonMarkClass(20), 2);
    EXPECT_EQ(GuiFont::buttonMarkClass(21), 3);
    EXPECT_EQ(GuiFont::buttonMarkClass(27), 1);
    EXPECT_EQ(GuiFont::buttonMarkClass(28), -1);
    // Four vertices make one picture, so these counts stand for one to four pictures. With the
    // last argument true the count follows the keys: four for index 28 and two for index 30.
    EXPECT_EQ(GuiFont::buttonVertexCount(0, false), 4);
    EXPECT_EQ(GuiFont::buttonVertexCount(4, false), 8);
    EXPECT_EQ(GuiFont::buttonVertexCount(14, false), 12);
    EXPECT_EQ(GuiFont::buttonVertexCount(20, false), 16);
    EXPECT_EQ(GuiFont::buttonVertexCount(28, true), 16);
    EXPECT_EQ(GuiFont::buttonVertexCount(30, true), 8);
    EXPECT_EQ(GuiFont::buttonVertexCount(32, false), 4);
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

// Sets up the renderer before the heap fixture and takes it down after it, so a texture can be
// created inside a test. The graphics test double is reset at both ends, which keeps one test's
// state out of the next.
class GuiFontQuadTest : public GuiHeapTest {
protected:
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        GuiHeapTest::SetUp();
    }
    void TearDown() override {
        GuiHeapTest::TearDown();
        RI::Finalize();
        plat::gpu::testing::reset();
    }
};

TEST_F(GuiFontQuadTest, GlyphQuadsComeFromTheExtensionFirstAndButtonsWithTheirOverlays) {
    writers::GuiFontItem item(kJp, 24, 16, 2);
    item.mapEntry(538 - 256, 3, 4);
    // Code 600 is the extension's single entry, so it lies at column 0, row 0. Code 538 is in the
    // main map alone, which makes the answering sheet plain from the result.
    const std::vector<std::uint8_t> extension = writers::guiFontExtensionItem(4, {600 - 256});
    GuiFont font;
    ASSERT_TRUE(
        GuiFont::attachMetrics(font, item.bytes.data(), std::uint32_t(item.bytes.size()), false, kJp));
    ASSERT_TRUE(GuiFont::attachExtension(font, extension.data(), std::uint32_t(extension.size())));
    // Sixteen vertices are the most that the calls below write: four pictures of four.
    GuiGlyphVertex v[16] = {};
    // No main texture yet: zero texture coordinates, answered as the main sheet.
    EXPECT_TRUE(GuiFont::emitGlyphQuad(font, v, 10, 20, 24, 24, 538, kJp));
    EXPECT_EQ(v[3].u, 0.0f);
    // Vertex 0 is the top left corner, vertex 1 the bottom left and vertex 3 the bottom right.
    // Hence 10 + 24 = 34 and 20 + 24 = 44.
    EXPECT_EQ(v[3].x, 34.0f);
    EXPECT_EQ(v[1].y, 44.0f);

    auto* texture = new GuiTextureManager::TextureInfo();
    // Texture coordinates are pixels divided by the texture's size, so the expected values divide
    // by 512 across and 256 down.
    texture->textureA = RI::CreateTexture(512, 256, 1, 0, 4, 0);
    ASSERT_NE(texture->textureA, nullptr);
    font.mainTexture = texture;
    EXPECT_TRUE(GuiFont::emitGlyphQuad(font, v, 0, 0, 24, 24, 538, kJp));
    EXPECT_FLOAT_EQ(v[0].u, (2 + 3 * 26) / 512.0f);
    EXPECT_FLOAT_EQ(v[0].v, (2 + 4 * 26) / 256.0f);
    EXPECT_FLOAT_EQ(v[3].u, (2 + 3 * 26 + 24) / 512.0f);
    // False means the glyph was taken from the extension sheet, so the caller has to draw the quad
    // with the other texture.
    EXPECT_FALSE(GuiFont::emitGlyphQuad(font, v, 0, 0, 24, 24, 600, kJp));
    EXPECT_FLOAT_EQ(v[0].u, 2 / 512.0f);
    EXPECT_FLOAT_EQ(v[1].v, 26 / 256.0f);
    // font.mainTexture still holds this address, so no glyph quad may be emitted with the font
    // from here on. The calls that follow need just its line measures.
    delete texture;

    // Italic heights: class 2 and 3 letters, a descender, a two-byte glyph.
    EXPECT_EQ(GuiFont::italicOverhang(font, 'a'), 2 * font.lineBoxHeight / 4);
    EXPECT_EQ(GuiFont::italicOverhang(font, 'A'), 3 * font.lineBoxHeight / 4);
    EXPECT_EQ(GuiFont::italicOverhang(font, ' '), 0u);
    EXPECT_EQ(GuiFont::italicOverhang(font, 0xCC), font.lineBoxHeight);
    EXPECT_EQ(GuiFont::italicOverhang(font, 538), font.ascent);
    EXPECT_EQ(GuiFont::italicBaseHeight(font, 'g'), font.descent);
    EXPECT_EQ(GuiFont::italicBaseHeight(font, 'a'), 0u);

    // Buttons: picture, overlay, mark and mark 4; a transposed overlay; no index.
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, 20, 100, 50), GuiFont::buttonVertexCount(20, false));
    EXPECT_FLOAT_EQ(v[4].x, 102.0f);
    EXPECT_FLOAT_EQ(v[4].y, 49.0f);
    EXPECT_FLOAT_EQ(v[8].v, 0.5859375f);
    EXPECT_FLOAT_EQ(v[12].x, 109.0f);
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, 11, 0, 0), 8);
    EXPECT_FLOAT_EQ(v[5].y, 10.0f);  // upwards from y 18
    EXPECT_FLOAT_EQ(v[5].u, 0.609375f);
    EXPECT_FLOAT_EQ(v[5].v, 0.765625f);
    EXPECT_FLOAT_EQ(v[6].u, 0.546875f);
    EXPECT_FLOAT_EQ(v[6].v, 0.8125f);
    // In pad mode a missing index still yields one quad, collapsed at the pen position with zero
    // coordinates. Keyboard mode returns 0 vertices for it instead.
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, -1, 7, 7), 4);
    EXPECT_EQ(v[3].x, 7.0f);
    EXPECT_EQ(v[3].u, 0.0f);
}

// In keyboard glyph mode a button shows a key cap of the key sheet per key bound to its pad
// buttons, spacing apart, and stops at the first button without a key. The pad buttons are
// the entries of the application's keyboard table, in its order (the sticks first).
std::uint32_t gKeys[util::kKeyTableEntries] = {};
// A plain function, as its address is handed to the platform settings as the source of the key
// table.
std::uint32_t* keys() { return gKeys; }

TEST(GuiFontKeyCaps, KeyboardModeDrawsTheKeysTheKeyboardTableBindsToItsPadButtons) {
    // The table is global, so entries left by an earlier run are cleared. A value of 0 means that
    // no key is bound.
    std::fill(std::begin(gKeys), std::end(gKeys), 0u);
    // The left stick's up, down, left and right; the right buttons' right, down, up and left.
    const std::uint32_t bound[][2] = {{0, 0x11}, {1, 0x1F}, {2, 0x1E}, {3, 0x20},
                                      {12, 0x0E}, {13, 0x1C}, {14, 0x34}, {15, 0x32}};
    for (const auto& b : bound) gKeys[b[0]] = b[1];
    util::OptionPlatform platform;
    platform.keyTable = &keys;
    util::setOptionPlatform(platform);
    GuiGlyphVertex v[16] = {};
    // Index 28: the four pad buttons 0-3, W, S, A and D.
    ASSERT_EQ(GuiFont::emitButtonGlyph(v, 28, 10, 5, 2, true), 16);
    for (int i = 0; i < 4; ++i) {
        // A key cap is 18 pixels wide and the spacing passed in is 2, so caps start 20 pixels
        // apart and the first one ends at 28.
        EXPECT_FLOAT_EQ(v[4 * i].x, 10.0f + 20.0f * float(i));
        EXPECT_FLOAT_EQ(v[4 * i].y, 5.0f);
        EXPECT_FLOAT_EQ(v[4 * i + 3].x, 28.0f + 20.0f * float(i));
        EXPECT_FLOAT_EQ(v[4 * i + 3].y, 23.0f);
    }
    // DIK_W (0x11) is column 1, row 1 of the 20-pixel grid; DIK_S (0x1F) column 15, row 1.
    EXPECT_FLOAT_EQ(v[0].u, 21.0f / 512);
    EXPECT_FLOAT_EQ(v[0].v, 21.0f / 512);
    EXPECT_FLOAT_EQ(v[3].u, 39.0f / 512);
    EXPECT_FLOAT_EQ(v[3].v, 39.0f / 512);
    EXPECT_FLOAT_EQ(v[4].u, 301.0f / 512);
    EXPECT_FLOAT_EQ(v[4].v, 21.0f / 512);
    // The four face pictures (indexes 0-3) are the right buttons 13, 12, 15 and 14: Return,
    // Backspace, comma and period.
    const struct {
        std::int32_t index;
        std::uint32_t key;
    } faces[] = {{0, 0x1C}, {1, 0x0E}, {2, 0x32}, {3, 0x34}};
    // The same grid rule applied to four other keys: 0x34 is column 4, row 3, so its corner is at
    // 81 and 61.
    for (const auto& f : faces) {
        SCOPED_TRACE(f.index);
        ASSERT_EQ(GuiFont::emitButtonGlyph(v, f.index, 0, 0, 0, true), 4);
        EXPECT_FLOAT_EQ(v[0].u, float((f.key & 15) * 20 + 1) / 512);
        EXPECT_FLOAT_EQ(v[0].v, float((f.key >> 4 & 15) * 20 + 1) / 512);
    }
    // Index 31 (pad buttons 4 and 5) and index 30 (6 and 7): nothing bound; index 32 names
    // no button; no index at all.
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, 31, 0, 0, 0, true), 0);
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, 30, 0, 0, 0, true), 0);
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, 32, 0, 0, 0, true), 0);
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, -1, 0, 0, 0, true), 0);
    // The first of index 18's two buttons (2 and 3) unbound: nothing after it shows.
    gKeys[2] = 0;
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, 18, 0, 0, 0, true), 0);
    // Pad pictures are unchanged by the bindings.
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, 28, 0, 0, 2, false), GuiFont::buttonVertexCount(28, false));
    // Without the table no key is bound.
    util::setOptionPlatform({});
    EXPECT_EQ(GuiFont::emitButtonGlyph(v, 0, 0, 0, 2, true), 0);
}

}  // namespace
}  // namespace vireo::gui::test


namespace vireo::gui::test {
namespace {

// The builders' codes read back through the font's code tests.
TEST(GuiTextCodes, BuildersWriteTheCodesOfEachLanguage) {
    // Two bytes of code and a terminator, the longest text that the builders in this test produce.
    char b[3];
    struct Case {
        std::int32_t language;
        // The three builders have the same signature, so one table can cover them all through a
        // pointer.
        void (*build)(char*, std::int32_t, std::int32_t);
        std::int32_t n;
        std::string bytes;
    };
    // In kJp the number is added to a first trail byte of 0x40: icon 52 gives 0x74, and mark 32
    // gives 0x60. A number outside the range, such as 127 or -1, gives an empty string and not a
    // wrong glyph.
    const Case cases[] = {
        {kKr, &util::makeIconGlyph, 0, "\xFE\xA1"},   {kJp, &util::makeIconGlyph, 52, "\xF2\x74"},
        {kJp, &util::makeIconGlyph, 127, ""},         {kEn, &util::makeIconGlyph, -1, ""},
        {kCh, &util::makeIconGlyph, 126, "\xFB\xBE"}, {kJp, &util::makeMarkGlyph, 32, "\xF0\x60"},
        {kCk, &util::makeMarkGlyph, 32, "\xAA\xC1"},  {kJp, &util::makeButtonGlyph, 3, "\xF1\x43"},
        {kKr, &util::makeButtonGlyph, 0, "\xC9\xD0"}, {kCh, &util::makeButtonGlyph, 2, "\xFA\xA3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.language << " " << c.n);
        c.build(b, c.n, c.language);
        EXPECT_EQ(std::string(b), c.bytes);
    }
    for (std::int32_t language : {kJp, kKr, kCk, kCh}) {
        util::makeButtonGlyph(b, 5, language);
        // Each char goes through an unsigned byte first. Where char is signed, a lead such as 0xF1
        // would otherwise extend its sign over the whole code.
        const std::uint32_t code = std::uint32_t(std::uint8_t(b[0])) << 8 | std::uint8_t(b[1]);
        EXPECT_EQ(GuiFont::buttonIndex(code, language, false), 5);
        util::makeMarkGlyph(b, 32, language);
        // Mark 32 has to be the glyph without advance in each of these languages, although its
        // bytes differ; for kJp it is the 0xF0 0x60 used in the metrics test.
        EXPECT_TRUE(GuiFont::isZeroAdvanceGlyph(
            GuiFont::glyphCode(language, std::uint8_t(b[0]), std::uint8_t(b[1])), language));
        util::makeFullWidthSpace(b, language);
        EXPECT_EQ(std::uint32_t(std::uint8_t(b[0])) << 8 | std::uint8_t(b[1]),
                  GuiFont::fullWidthSpaceCode(language));
    }
}

}  // namespace
}  // namespace vireo::gui::test
