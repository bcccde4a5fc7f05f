// Line breaking and measuring of GUI texts in word and character mode, glyph counting, quad
// building and the text extents, over fonts bound from items written from the format.
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiFontState.h>
#include <writers/GuiFontWriter.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../GuiFixture.h"

namespace vireo::gui::test {
namespace {

constexpr std::int32_t kJp = 0, kEn = 1, kKr = 8, kCh = 10;
constexpr std::int32_t kCell = 20;

// Every single byte 10 pixels wide (both sets), two-byte cells of 20, "AV" kerned by -3.
struct TestFont {
    writers::GuiFontItem item;
    GuiFont font;
    explicit TestFont(std::int32_t language, std::uint32_t cell = kCell, std::uint32_t height = 16)
        : item(language, cell, height, 0, {{0x4156, -3}}) {
        for (int c = 0x20; c < 0x100; ++c) {
            item.metric(false, std::uint8_t(c), 0, 10, 0);
            item.metric(true, std::uint8_t(c), 0, 10, 0);
        }
        for (std::uint32_t i = 1; i < item.mapCount; ++i) item.mapEntry(i, std::uint8_t(i % 200), std::uint8_t(1 + i / 200));
        EXPECT_TRUE(GuiFont::attachMetrics(font, item.bytes.data(), std::uint32_t(item.bytes.size()), false, language));
    }
};

struct BreakCase {
    const char* text;
    std::int32_t maxWidth;
    std::int32_t spacing;
    bool stopAtBar;
    std::ptrdiff_t end, next;
    std::int32_t width;
};

void expectLines(const GuiFont& font, std::int32_t language, const std::vector<BreakCase>& cases) {
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "language " << language << ": " << ::testing::PrintToString(std::string(c.text))
                                          << " in " << c.maxWidth);
        const LineLayout line = GuiFont::measureText(font, c.stopAtBar, c.text, c.maxWidth, c.spacing, language);
        EXPECT_EQ(line.start, c.text);
        EXPECT_EQ(line.end - c.text, c.end);
        EXPECT_EQ(line.next - c.text, c.next);
        EXPECT_EQ(line.width, c.width);
    }
}

// The lines of a whole text as [start, end) strings, carrying the state.
std::vector<std::string> linesOf(const GuiFont& font, const char* text, std::int32_t maxWidth, std::int32_t language,
                                 std::vector<TextRunState>* states = nullptr) {
    std::vector<std::string> out;
    TextRunState state;
    const char* p = text;
    while (*p && out.size() < 100) {
        const LineLayout line = GuiFont::layoutText(font, false, p, maxWidth, 0, state, language);
        out.emplace_back(line.start, line.end);
        if (states) states->push_back(state);
        p = line.next;
    }
    return out;
}

TEST(GuiTextLayout, WordModeBreaksAtSpacesHyphensAndSoftHyphensAndNeverSplitsAWord) {
    TestFont f(kEn);
    expectLines(f.font, kEn,
                {
                    {"", 100, 0, false, 0, 0, 0},
                    {"abc def", 45, 0, false, 4, 4, 30},  // the space stays, uncounted
                    {"abc def", 70, 0, false, 7, 7, 70},
                    {"abcdefgh", 30, 0, false, 8, 8, 80},  // overflows
                    {"abcdefgh ij", 30, 0, false, 9, 9, 80},
                    {"a-b", 15, 0, false, 2, 2, 20},  // the hyphen counts
                    {"ab\x85\x6D" "cd", 30, 0, false, 4, 4, 20},
                    {"ab\x85\x6D" "c", 100, 0, false, 5, 5, 30},  // the soft hyphen measures 0
                    {"abc\ndef", 100, 0, false, 3, 4, 30},
                    {"abc@rdef", 100, 0, false, 3, 5, 30},
                    {"\x05" "a@rb\x05", 100, 0, false, 6, 6, 40},  // raw: "@r" is text
                    {"ab|cd", 100, 0, true, 2, 2, 20},
                    {"ab|cd", 100, 0, false, 5, 5, 50},
                    {"\x05" "a|b", 100, 0, true, 4, 4, 30},
                    {"\x03\ndef", 100, 0, false, 1, 2, 0},  // the page break swallows the 0x0A
                    {"\x03@rdef", 100, 0, false, 1, 3, 0},
                    {"ab\x03" "c", 100, 0, false, 2, 2, 20},
                    {"a\tb", 200, 2, false, 3, 3, 100},  // tab of 4 x (20 + 2)
                    {"\tb", 200, 0, false, 2, 2, 10},   // a tab at 0 stays at 0
                    {"a\xFF\x90\xFF\x85" "b", 200, 0, false, 6, 6, 31},
                    {"a\xFF\x4A" "b", 200, 0, false, 4, 4, 30},
                    {"AV", 200, 0, false, 2, 2, 17},
                    {"\x01" "ab\x01" "xyzw\x01" "c", 200, 0, false, 10, 10, 30},  // ruby width apart
                    {"a\xF9\x45" "b", 200, 0, false, 4, 4, 20},
                    {"a\xF1\x44" "b", 200, 0, false, 4, 4, 56},  // button 4 advances 36
                });
}

TEST(GuiTextLayout, ALeadByteAtTheEndStopsTheText) {
    for (std::int32_t language : {kJp, kEn, kKr, kCh}) {
        TestFont f(language);
        for (const char* text : {"ab\x81", "ab\xFF", "ab\xF9", "ab\x85", "ab\x80", "ab\xAC", "ab\xFE"}) {
            SCOPED_TRACE(::testing::Message() << language << " " << ::testing::PrintToString(std::string(text)));
            const LineLayout line = GuiFont::measureText(f.font, false, text, 1000, 0, language);
            EXPECT_EQ(line.end, text + 2);
            EXPECT_EQ(line.next, text + 3);  // the NUL: the text is over
            EXPECT_EQ(line.width, 20);
            std::uint32_t glyphs = 9, buttons = 9, ruby = 9;
            GuiFont::countGlyphs(text, 3, &glyphs, &buttons, &ruby, language);
            EXPECT_EQ(glyphs, 2u);
        }
    }
}

TEST(GuiTextLayout, CentringCodesMakeTheirOwnLines) {
    TestFont f(kEn);
    std::vector<TextRunState> states;
    const std::vector<std::string> lines = linesOf(f.font, "x\x04y\x04z", 500, kEn, &states);
    ASSERT_EQ(lines, (std::vector<std::string>{"x", "\x04y\x04", "z"}));
    EXPECT_EQ(states[0].centring, 0);
    EXPECT_EQ(states[1].centring, 0);  // closed by the line's own end
    EXPECT_EQ(linesOf(f.font, "\x04" "ab\x04\ncd", 500, kEn), (std::vector<std::string>{"\x04" "ab\x04", "cd"}));
    // The italic and colour states carry into the next line.
    states.clear();
    linesOf(f.font, "\x02\xF9\x47" "ab\ncd", 500, kEn, &states);
    EXPECT_EQ(states[0].italic, 1);
    EXPECT_EQ(states[0].colourCode, 7);
}

// Japanese text: hiragana 0x82A0 0x82A2 0x82A4 0x82A6 (a, i, u, e), each a 20-pixel cell.
#define JA "\x82\xA0"
#define JI "\x82\xA2"
#define JU "\x82\xA4"
#define JE "\x82\xA6"
#define JPERIOD "\x81\x42"
#define JCOMMA "\x81\x41"
#define JOPEN "\x81\x75"
#define JDASH "\x81\x5C"

TEST(GuiTextLayout, CharacterModeKeepsForbiddenStartsAndEndsDashPairsAndLatinWords) {
    TestFont f(kJp);
    expectLines(f.font, kJp,
                {
                    {JA JI JU, 45, 0, false, 4, 4, 40},
                    {JA JI JPERIOD JU, 45, 0, false, 6, 6, 60},      // the period hangs past the limit
                    {JA JI JPERIOD JCOMMA, 45, 0, false, 2, 2, 20},   // both forbidden: before the previous
                    {JA JI JU JPERIOD, 45, 0, false, 8, 8, 60},      // the punctuation behind hangs
                    {JA JI JU JCOMMA JE, 45, 0, false, 8, 8, 60},
                    {JA JDASH JDASH, 45, 0, false, 2, 2, 20},        // dashes stay together
                    {JA JOPEN JI, 45, 0, false, 2, 2, 20},           // an opening bracket goes along
                    {JA JI "@r" JU, 45, 0, false, 4, 6, 40},         // an "@r" at the break is skipped
                    {JA JI JU, 200, 0, false, 6, 6, 60},
                    {"\x81\x4A" "a", 200, 2, false, 3, 3, 6 + 2 + 12},  // voiced mark: a third of a cell
                });
    // Latin words in a Japanese line go to the next line whole: behind the space before them,
    // at their start after a two-byte character, or after a hyphen; a word wider than the box
    // is cut where it overflows.
    EXPECT_EQ(linesOf(f.font, "The narrator reads", 150, kJp),
              (std::vector<std::string>{"The narrator ", "reads"}));
    EXPECT_EQ(linesOf(f.font, JA JI "reads", 60, kJp), (std::vector<std::string>{JA JI, "reads"}));
    EXPECT_EQ(linesOf(f.font, "ab-cdef", 50, kJp), (std::vector<std::string>{"ab-", "cdef"}));
    EXPECT_EQ(linesOf(f.font, "abcdefgh", 50, kJp), (std::vector<std::string>{"abcde", "fgh"}));
    EXPECT_EQ(linesOf(f.font, "ab " JA JI JU JE, 75, kJp), (std::vector<std::string>{"ab " JA JI, JU JE}));
    // A box narrower than any character: one character per line, and the text ends.
    EXPECT_EQ(linesOf(f.font, JA JI JU, 10, kJp), (std::vector<std::string>{JA, JI, JU}));
    EXPECT_EQ(linesOf(f.font, JOPEN JI JU, 10, kJp), (std::vector<std::string>{JOPEN, JI, JU}));
    EXPECT_EQ(linesOf(f.font, JDASH JDASH JDASH, 30, kJp), (std::vector<std::string>{JDASH JDASH, JDASH}));
    EXPECT_EQ(linesOf(f.font, "\xFF\xFF\xFF\xFF" "a", 100, kJp).size(), 2u);  // 127 + 127 + a
}

TEST(GuiTextLayout, CountsGlyphsButtonsAndRubyOfALine) {
    struct Case {
        std::int32_t language;
        std::string text;
        std::uint32_t flags, glyphs, buttons, ruby;
    };
    const Case cases[] = {
        {kEn, "ab c", 0, 3, 0, 0},
        {kEn, "a\xF9\x41" "b", GuiFont::kCountHasColour, 2, 0, 0},
        {kEn, "\xFF\x90\xFF\x81" "a", 0, 1, 0, 0},
        {kJp, "\x01" JA JI "\x01" "ab\x01", 0, 2, 0, 2},
        {kJp, JDASH JDASH JDASH JA JDASH, 0, 3, 0, 0},
        {kEn, "\x85\x57\x85\x57", 0, 1, 0, 0},
        {kJp, "\x81\x40\x85\x60", 0, 0, 0, 0},  // full-width and no-break spaces
        {kEn, "a\x85\x6D" "b", 0, 2, 0, 0},     // a soft hyphen inside the line draws nothing
        {kEn, "ab\x85\x6D", 0, 3, 0, 0},
        {kJp, "\xF1\x40\xF1\x54", 0, 0, 1 + 4, 0},  // picture 0; picture 20 with overlay and marks
        {kKr, "\xC9\xD4\xA1\xAA\xA1\xAA", 0, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        std::uint32_t glyphs = 0, buttons = 0, ruby = 0;
        EXPECT_EQ(GuiFont::countGlyphs(c.text.c_str(), std::uint32_t(c.text.size()), &glyphs, &buttons, &ruby, c.language),
                  c.flags);
        EXPECT_EQ(glyphs, c.glyphs);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(ruby, c.ruby);
    }
}

TEST(GuiTextLayout, TextExtentsMeasureTheWidestLineAndCountLines) {
    TestFont f(kEn);
    EXPECT_EQ(GuiFont::textWidth(f.font, 0, "abc|def", true, 0, kEn), 30);
    EXPECT_EQ(GuiFont::textWidth(f.font, 0, "|abc", true, 0, kEn), 0);
    EXPECT_EQ(GuiFont::textWidth(f.font, 0, "abc|def", false, 0, kEn), 70);
    EXPECT_EQ(GuiFont::textWidth(f.font, 0, "ab\nabcd\nc", false, 0, kEn), 40);
    EXPECT_EQ(GuiFont::textWidth(f.font, 0, "abc def", false, 45, kEn), 30);
    EXPECT_EQ(GuiFont::textWidth(f.font, 0, "", false, 0, kEn), 0);
    EXPECT_EQ(GuiFont::textWidth(f.font, 0, nullptr, false, 0, kEn), 0);
    EXPECT_EQ(GuiFont::textHeight(f.font, 0, "", 2, kEn), 48);
    EXPECT_EQ(GuiFont::textHeight(f.font, 0, "ab", 0, kEn), 28);
    EXPECT_EQ(GuiFont::textHeight(f.font, 0, "ab\ncd\n", 1, kEn), 2 * 28 + 24);
    TestFont big(kEn, 28), small(kEn, 18);
    EXPECT_EQ(GuiFont::lineHeight(big.font), 42);
    EXPECT_EQ(GuiFont::lineHeight(small.font), 26);
    // A Japanese text far wider than 1,088 pixels ends line by line.
    TestFont jp(kJp);
    std::string wide;
    for (int i = 0; i < 120; ++i) wide += JA;
    EXPECT_EQ(GuiFont::textHeight(jp.font, 0, wide.c_str(), 0, kJp), 3 * 28);
    EXPECT_EQ(GuiFont::textWidth(jp.font, 0, wide.c_str(), false, 0, kJp), 1080);
}

// Quads of one line into buffers of chosen room.
struct Built {
    std::vector<GuiGlyphVertex> glyphs, buttons, ruby;
    std::vector<std::uint32_t> fill, edge, bits;
    LineQuads result;
    Built(const GuiFont& font, const std::string& text, std::int32_t language, std::uint32_t flags = 0,
          std::uint32_t glyphRoom = 64, float x = 0, std::int32_t colour = 0)
        : glyphs(4 * 64), buttons(4 * 64), ruby(4 * 64), fill(64), edge(64), bits(2) {
        GuiQuadTarget t;
        t.glyphs = glyphs.data();
        t.glyphRoom = 4 * glyphRoom;
        t.buttons = buttons.data();
        t.buttonRoom = 4 * 64;
        t.ruby = ruby.data();
        t.rubyRoom = 4 * 64;
        t.fillColours = fill.data();
        t.edgeColours = edge.data();
        t.extensionBits = bits.data();
        t.extensionBitCount = 64;
        result = GuiFont::buildLineQuads(font, nullptr, t, colour, text.c_str(), std::uint32_t(text.size()), x, 100,
                                         flags, language);
    }
    float left(std::uint32_t g) const { return glyphs[4 * g].x; }
    float right(std::uint32_t g) const { return glyphs[4 * g + 2].x; }
};

TEST(GuiTextQuads, PensKerningTabsAndPositions) {
    TestFont en(kEn), jp(kJp);
    struct Case {
        const GuiFont* font;
        std::int32_t language;
        std::string text;
        std::vector<float> lefts;
        float width;
    };
    const Case cases[] = {
        {&en.font, kEn, "ab", {0, 10}, 20},
        {&en.font, kEn, "AV", {0, 7}, 17},        // kerning draws in the Western languages
        {&jp.font, kJp, "AV", {0, 10}, 20},       // but not between ASCII in Japanese
        {&en.font, kEn, "a b", {0, 20}, 30},
        {&en.font, kEn, "a\tb", {0, 80}, 90},     // drawn at 4 x cell, whatever the spacing
        {&en.font, kEn, "a\xFF\x90" "b", {0, 16}, 26},
        {&en.font, kEn, "ab\xFF\x3C" "c", {0, 10, 16}, 26},
        {&jp.font, kJp, JA "\xF0\x60" JI, {0, 0, 20}, 40},  // the zero-advance icon draws over
        {&en.font, kEn, "a\x85\x6D" "b\x85\x6D", {0, 10, 20}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        Built b(*c.font, c.text, c.language);
        ASSERT_EQ(b.result.glyphs, c.lefts.size());
        for (std::size_t g = 0; g < c.lefts.size(); ++g) EXPECT_FLOAT_EQ(b.left(std::uint32_t(g)), c.lefts[g]) << g;
        EXPECT_FLOAT_EQ(b.result.width, c.width);
    }
}

TEST(GuiTextQuads, VerticalPlacementDashesColoursAndFullBuffers) {
    TestFont jp(kJp);
    // Line box 24, ascent 18: single bytes sit 3 higher, two-byte glyphs keep y.
    Built b(jp.font, "a" JA, kJp);
    EXPECT_FLOAT_EQ(b.glyphs[0].y, 97);
    EXPECT_FLOAT_EQ(b.glyphs[1].y, 97 + 16);
    EXPECT_FLOAT_EQ(b.glyphs[4].y, 100);
    EXPECT_FLOAT_EQ(b.glyphs[5].y, 120);

    // An ascent above the line box would wrap the unsigned half to four billion pixels: no
    // raise then, every glyph at y.
    TestFont tall(kJp);
    tall.font.ascent = tall.font.lineBoxHeight + 6;
    Built wrapped(tall.font, "a" JA, kJp);
    EXPECT_FLOAT_EQ(wrapped.glyphs[0].y, 100);
    EXPECT_FLOAT_EQ(wrapped.glyphs[4].y, 100);

    Built dashes(jp.font, JA JDASH JDASH JDASH JI, kJp);
    ASSERT_EQ(dashes.result.glyphs, 3u);
    EXPECT_FLOAT_EQ(dashes.left(1), 20);
    EXPECT_FLOAT_EQ(dashes.right(1), 80);
    EXPECT_FLOAT_EQ(dashes.glyphs[7].x, 80);
    EXPECT_FLOAT_EQ(dashes.left(2), 80);

    // Colour code 35 draws as code 1 and carries to the end of the line; 0 is the text's own.
    Built coloured(jp.font, "a\xF9\x63" "b\xF9\x40" "c", kJp, GuiFont::kLineColours, 64, 0, 5);
    EXPECT_EQ(coloured.fill[0], GuiFont::colourCodeFill(5));
    EXPECT_EQ(coloured.fill[1], GuiFont::colourCodeFill(1));
    EXPECT_EQ(coloured.edge[1], GuiFont::colourCodeEdge(1));
    EXPECT_EQ(coloured.fill[2], 0u);
    EXPECT_EQ(coloured.result.colourCode, 0);
    Built plain(jp.font, "a\xF9\x63" "b", kJp);
    EXPECT_EQ(plain.fill[1], 0u);
    EXPECT_EQ(plain.result.colourCode, 35);

    // Room for two: the third glyph is dropped and the pen still moves.
    Built full(jp.font, "abc", kJp, 0, 2);
    EXPECT_EQ(full.result.glyphs, 2u);
    EXPECT_FLOAT_EQ(full.left(1), 10);
    EXPECT_FLOAT_EQ(full.result.width, 30);

    Built centred(jp.font, "\x04" "a\x04", kJp);
    EXPECT_EQ(centred.result.flags & LineQuads::kCentred, LineQuads::kCentred);
    EXPECT_EQ(centred.result.flags & LineQuads::kCentringAtEnd, 0u);
}

TEST(GuiTextQuads, ItalicsLeanAndRubySpreadsOrCentres) {
    TestFont jp(kJp);
    constexpr float kTan = 0.36397022f;
    Built italic(jp.font, "\x02" "ab\x02" "c", kJp);
    EXPECT_EQ(italic.result.flags & LineQuads::kItalicUsed, LineQuads::kItalicUsed);
    EXPECT_FLOAT_EQ(italic.glyphs[1].x, -3 * kTan);            // bottom-left: the first glyph's shift
    EXPECT_FLOAT_EQ(italic.glyphs[0].x, -3 * kTan + 16 * kTan);  // the top leans right
    EXPECT_FLOAT_EQ(italic.glyphs[5].x, 10);                   // later glyphs are not shifted
    // Italics off: the pen moves past the overhang ('b': class 2 of a 24-pixel box, 12 * tan).
    EXPECT_FLOAT_EQ(italic.left(2), std::ceil(20 + 12 * kTan));

    // A base of 40 over a ruby of 10: spread with a half gap each side.
    Built spread(jp.font, "\x01" JA JI "\x01" "a\x01", kJp);
    ASSERT_EQ(spread.result.ruby, 1u);
    EXPECT_FLOAT_EQ(spread.ruby[0].x, 15);
    EXPECT_FLOAT_EQ(spread.ruby[0].y, 100 - 3 - 18);  // above by the ruby font's ascent
    EXPECT_FLOAT_EQ(spread.result.width, 40);
    Built spreadTwo(jp.font, "b\x01" JA JI "\x01" "ab\x01", kJp);
    EXPECT_FLOAT_EQ(spreadTwo.ruby[0].x, 10 + 5);
    EXPECT_FLOAT_EQ(spreadTwo.ruby[4].x, 10 + 5 + 10 + 10);
    // A ruby of 30 over a base of 10: centred, overhanging both sides.
    Built centred(jp.font, "\x01" "a\x01" "abc\x01", kJp);
    ASSERT_EQ(centred.result.ruby, 3u);
    EXPECT_FLOAT_EQ(centred.ruby[0].x, -10);
    EXPECT_FLOAT_EQ(centred.ruby[8].x, 10);
    EXPECT_FLOAT_EQ(centred.result.width, 10);
    // No ruby glyphs: nothing moves.
    Built empty(jp.font, "\x01" "a\x01\x01" "b", kJp);
    EXPECT_EQ(empty.result.ruby, 0u);
    EXPECT_FLOAT_EQ(empty.left(1), 10);
}

}  // namespace
}  // namespace vireo::gui::test

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/main/RegionSettings.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

extern "C" int GuiTextLayoutFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;

// A text's glyphs in buffers of 16 glyphs, buttons and ruby glyphs.
struct StateBuffers {
    std::vector<GuiGlyphVertex> glyphs = std::vector<GuiGlyphVertex>(64), buttons = std::vector<GuiGlyphVertex>(64),
                                ruby = std::vector<GuiGlyphVertex>(64);
    std::vector<std::uint32_t> fill = std::vector<std::uint32_t>(16), edge = std::vector<std::uint32_t>(16);
    std::uint32_t bits[1] = {};
    GuiFontState state;
    StateBuffers(const GuiFont& font, std::uint32_t flags) {
        state.glyphs = glyphs.data();
        state.glyphCapacity = 16;
        state.buttons = buttons.data();
        state.buttonCapacity = 16;
        state.ruby = ruby.data();
        state.rubyCapacity = 16;
        state.fillColours = fill.data();
        state.edgeColours = edge.data();
        state.extensionBits = bits;
        state.extensionBitCount = 16;
        state.flags = flags;
        state.bindFont(&font, nullptr);
    }
};

GuiTextDrawParams drawParams(GuiRenderContext& rc, float dx, float dy) {
    GuiTextDrawParams p;
    p.context = &rc;
    p.world.setIdentity();
    p.world[3].x = dx;
    p.world[3].y = dy;
    p.fill = 0xFF102030u;
    p.edge = 0x80405060u;
    p.button = 0x40808080u;
    return p;
}

// The state's operations read the current language; the fixtures set it for one test.
struct LanguageScope {
    explicit LanguageScope(std::int32_t language) {
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::markRegionSettingsReady();
    }
    ~LanguageScope() { main::testing::resetRegionSettings(); }
};

class GuiFontStateTest : public GuiHeapTest {
protected:
    LanguageScope language_{kEn};
};

TEST_F(GuiFontStateTest, QuadOperationsMoveGrowAndFadeTheGlyphs) {
    TestFont f(kEn);
    StateBuffers b(f.font, 0);
    b.state.buildLine("ab", 2, 0, 100);
    ASSERT_EQ(b.state.glyphCount, 2);
    EXPECT_FLOAT_EQ(b.state.widest, 20);
    const std::vector<GuiGlyphVertex> before = b.glyphs;
    b.state.translateGlyphs(1, 1, 5, -2);
    EXPECT_FLOAT_EQ(b.glyphs[4].x, before[4].x + 5);
    EXPECT_FLOAT_EQ(b.glyphs[7].y, before[7].y - 2);
    EXPECT_FLOAT_EQ(b.glyphs[0].x, before[0].x);
    b.state.mainRcp[0] = 1 / 256.0f;
    b.state.mainRcp[1] = 1 / 128.0f;
    b.state.growGlyphQuads(0, 1);
    EXPECT_FLOAT_EQ(b.glyphs[0].x, before[0].x - 2);
    EXPECT_FLOAT_EQ(b.glyphs[3].y, before[3].y + 2);
    EXPECT_FLOAT_EQ(b.glyphs[3].u, before[3].u + 2 / 256.0f);
    EXPECT_FLOAT_EQ(b.glyphs[0].v, before[0].v - 2 / 128.0f);
    b.state.shrinkGlyphQuads(0, 1);
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(b.glyphs[v].x, before[v].x);
        EXPECT_FLOAT_EQ(b.glyphs[v].v, before[v].v);
    }

    // The gradient runs from the run's left edge: the same colours wherever the run lies.
    const std::uint8_t fill[4] = {10, 20, 30, 200}, edge[4] = {1, 2, 3, 100};
    b.state.translateGlyphs(1, 1, -5, 2);
    b.state.applyAlphaGradient(0, 2, fill, edge, 1.0f, 0.0f, 1.0f);
    const std::uint32_t atZero[2] = {b.fill[0], b.fill[1]};
    EXPECT_EQ(atZero[0], 100u << 24 | 10u << 16 | 20u << 8 | 30u);  // right edge at half the run
    EXPECT_EQ(atZero[1] >> 24, 0u);
    EXPECT_EQ(b.edge[0], 50u << 24 | 1u << 16 | 2u << 8 | 3u);
    b.state.translateGlyphs(0, 2, 300, 0);
    b.state.applyAlphaGradient(0, 2, fill, edge, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(b.fill[0], atZero[0]);
    EXPECT_EQ(b.fill[1], atZero[1]);
    // A run of no width takes the end factor, never NaN.
    b.state.clear();
    b.state.buildLine(JA, 2, 0, 0);  // a Western font: a full cell... made zero wide below
    for (int v = 0; v < 4; ++v) b.glyphs[v].x = 7;
    b.state.applyAlphaGradient(0, 1, fill, edge, 0.0f, 0.5f, 2.0f);
    EXPECT_EQ(b.fill[0] >> 24, 200u);
    b.state.applyAlphaGradient(0, 1, fill, edge, 0.0f, 0.25f, 1.0f);
    EXPECT_EQ(b.fill[0] >> 24, 50u);

    b.bits[0] = 0x15;
    EXPECT_EQ(b.state.countExtensionGlyphs(), 3u);
}

TEST_F(GuiFontStateTest, EdgedLinesGrowAndCarryTheirStates) {
    TestFont f(kEn);
    StateBuffers b(f.font, GuiFontState::kEdged);
    b.state.buildLine("\x02" "a\xF9\x43\x04", 5, 0, 0);
    EXPECT_EQ(b.state.flags & GuiFontState::kItalicState, GuiFontState::kItalicState);
    EXPECT_EQ(b.state.flags & GuiFontState::kHasItalics, GuiFontState::kHasItalics);
    EXPECT_EQ(b.state.flags & GuiFontState::kCentringState, GuiFontState::kCentringState);
    EXPECT_EQ(b.state.colourCode, 3);
    b.state.buildLine("b\x02" "c", 3, 0, 40);
    EXPECT_EQ(b.state.flags & GuiFontState::kItalicState, 0u);
    // Edged text: letter spacing 2 and every new glyph grown by 2 pixels.
    EXPECT_FLOAT_EQ(b.glyphs[4].x, -2.0f + (16 - 3) * 0.36397022f);  // leaning, carried from line one
    EXPECT_FLOAT_EQ(b.glyphs[8 + 2].x, std::ceil(12 + 12 * 0.36397022f) + 10 + 2);
}

// The draw with the software GUI buffer: six vertices per glyph through the world matrix.
TEST_F(GuiFontStateTest, DrawingWritesTwoTrianglesPerGlyphWithTheirColoursAndCornerBoxes) {
    TestFont f(kEn);
    GuiRenderContext rc;
    ASSERT_TRUE(rc.createBuffers());
    {
        StateBuffers b(f.font, GuiFontState::kGlyphColoursWhereSet);
        b.state.buildLine("ab", 2, 0, 0);
        b.fill[1] = 0xFF804020u;
        GuiTextDrawParams p = drawParams(rc, 100, 50);
        p.colourScale[0] = 0.5f;
        b.state.draw(p);
        EXPECT_EQ(rc.getBlendMode(), 1);  // blend 0 draws with 1
        EXPECT_EQ(rc.getPixelShaderMode(), 3);
        ASSERT_EQ(rc.getWritePosition(), 12 * kGuiVertexStride);
        const GuiVertex* v = rc.getHostVertices();
        const int corner[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k) {
            EXPECT_FLOAT_EQ(v[k].x, b.glyphs[corner[k]].x + 100);
            EXPECT_FLOAT_EQ(v[k].y, b.glyphs[corner[k]].y + 50);
            EXPECT_FLOAT_EQ(v[k].u, b.glyphs[corner[k]].u);
        }
        EXPECT_EQ(v[0].color[0], 0xFF);  // stored A, R, G, B
        EXPECT_EQ(v[0].color[1], 0x10);
        EXPECT_EQ(v[0].color[3], 0x30);
        EXPECT_EQ(v[6].color[1], 0x40);  // per-glyph colour, red halved
        EXPECT_EQ(v[6].color[2], 0x40);
    }
    rc.clearBatch();
    {
        StateBuffers b(f.font, GuiFontState::kEdged | 3u << GuiFontState::kBlendShift);
        b.state.buildLine("a", 1, 0, 0);
        b.state.draw(drawParams(rc, 0, 0));
        EXPECT_EQ(rc.getBlendMode(), 3);
        EXPECT_EQ(rc.getPixelShaderMode(), 4);
        const GuiVertex* v = rc.getHostVertices();
        // Grown 10 x 16 glyph: the ungrown rectangle spans -1..1.
        EXPECT_FLOAT_EQ(v[0].u2, -(1 + 4 / 10.0f));
        EXPECT_FLOAT_EQ(v[0].v2, -(1 + 4 / 16.0f));
        EXPECT_FLOAT_EQ(v[5].u2, 1 + 4 / 10.0f);
        EXPECT_FLOAT_EQ(v[1].v2, 1 + 4 / 16.0f);
    }
}

class GuiFontDrawJournalTest : public GuiHeapTest {
protected:
    LanguageScope language_{kJp};
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::BeginFrame();
        RI::BeginScene();
        GuiHeapTest::SetUp();
    }
    void TearDown() override {
        GuiHeapTest::TearDown();
        if (RI::InScene()) RI::EndScene();
        RI::Finalize();
        probe::reset();
    }
    static GuiTextureManager::TextureInfo* sheet(std::uint32_t w, std::uint32_t h) {
        auto* info = new GuiTextureManager::TextureInfo();
        info->textureA = RI::CreateTexture(w, h, 1, 0, 4, 0);
        return info;
    }
};

TEST_F(GuiFontDrawJournalTest, FourPassesMainRubyExtensionAndButtonsEachFromItsTexture) {
    TestFont f(kJp);
    // JI (0x82A2, code 541) lives only in the extension sheet.
    const std::vector<std::uint8_t> extension = writers::guiFontExtensionItem(8, {541 - 256});
    ASSERT_TRUE(GuiFont::attachExtension(f.font, extension.data(), std::uint32_t(extension.size())));
    const std::unique_ptr<GuiTextureManager::TextureInfo> main(sheet(512, 256)), extra(sheet(512, 256)),
        buttons(sheet(256, 256));
    f.font.mainTexture = main.get();
    f.font.extensionTexture = extra.get();
    {
        GuiRenderContext rc;
        ASSERT_TRUE(rc.createBuffers());
        rc.resetState();
        StateBuffers b(f.font, 0);
        b.state.buttonTexture = buttons.get();
        const std::string text = "a" JA "\x01" JE "\x01" "b\x01" JI "\xF1\x42";
        b.state.buildLine(text.c_str(), std::uint32_t(text.size()), 0, 0);
        ASSERT_EQ(b.state.glyphCount, 4);
        ASSERT_EQ(b.state.rubyCount, 1);
        ASSERT_EQ(b.state.buttonCount, 1);
        EXPECT_EQ(b.state.countExtensionGlyphs(), 1u);
        EXPECT_TRUE(b.state.isExtensionGlyph(3));
        probe::clearJournal();
        b.state.draw(drawParams(rc, 0, 0));
        rc.flush();
        std::vector<const void*> textures;
        std::vector<std::uint32_t> draws;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op == probe::Op::SetTexture && e.index == 0) textures.push_back(e.object);
            if (e.op == probe::Op::Draw) draws.push_back(e.value);
        }
        EXPECT_EQ(textures, (std::vector<const void*>{f.font.mainTexture->textureA->texture,
                                                      f.font.extensionTexture->textureA->texture,
                                                      buttons->textureA->texture}));
        // Main: 3 glyphs, and the ruby glyph from the same sheet in the same batch; then the
        // extension glyph and the button.
        EXPECT_EQ(draws, (std::vector<std::uint32_t>{8, 2, 2}));
        EXPECT_EQ(rc.getVertexShaderMode(), 1);
    }
}

// Every byte of each literal, its NULs included.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

TEST_F(GuiFontStateTest, FuzzEntryLaysOutDamagedTexts) {
    const std::vector<std::string> inputs = {
        bytesOf("\x00\x10\x02\x05" "abc def-ghi\x85\x6D" "jk"),
        bytesOf("\x80\x01\x03\x00|ab|\x05|\x05"),
        bytesOf("\x00\x02\x00\x1F\x82\xA0\x81\x42\x81\x5C\x81\x5C\xFF\xFF\xFF\xFF\x01\x01\x01\x82"),
        bytesOf("\x08\x00\x07\x03\xC9\xD4\xAC\xC1\x04\x04\x04\xA1\xAA\x80"),
        bytesOf("\x0A\x30\x01\x10\xFE\x41\xFA\xA5\xA1\x40\xFF"),
        bytesOf("\x01\x40\x05\x08\x85\xDF\x85\xFE\xF4\x40\xF6\x61\x85"),
    };
    for (const std::string& in : inputs) {
        GuiTextLayoutFuzzEntry(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
        for (std::size_t n = 4; n < in.size(); ++n)
            GuiTextLayoutFuzzEntry(reinterpret_cast<const std::uint8_t*>(in.data()), n);
    }
}

}  // namespace
}  // namespace vireo::gui::test
