// The text primitive over a writer-made test font (every single byte 10 pixels wide, size 24):
// its lines and wrap width, the separator rule, line centring, and the two wipes on the manual
// clock; and the labels' alignment and text setting over the GUI manager's fonts.
#include "../GuiScreenFixture.h"

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/main/RegionSettings.h>
#include <writers/GuiFontWriter.h>
#include <writers/GuiResourceWriter.h>

#include "../TextTableWriter.h"

#include <cmath>
#include <string>
#include <vector>

extern "C" int GuiResourceFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

struct Language {
    explicit Language(std::int32_t code) {
        main::testing::resetRegionSettings();
        main::setLanguage(code);
        main::markRegionSettingsReady();
    }
    ~Language() { main::testing::resetRegionSettings(); }
};

// Single bytes 10 pixels wide; 'z' has no width.
struct TestFont {
    writers::GuiFontItem item;
    GuiFont font;
    explicit TestFont(std::uint32_t size = 24) : item(1, size, 16, 0) {
        for (int c = 0x20; c < 0x100; ++c) {
            const std::uint8_t width = c == 'z' ? 0 : 10;
            item.metric(false, std::uint8_t(c), 0, width, 0);
            item.metric(true, std::uint8_t(c), 0, width, 0);
        }
        EXPECT_TRUE(GuiFont::attachMetrics(font, item.bytes.data(), std::uint32_t(item.bytes.size()), false, 1));
    }
};

std::vector<int> glyphAlphas(const GuiPrimitiveText& text) {
    std::vector<int> out;
    const GuiFontState& s = text.fontState();
    for (std::uint32_t g = 0; g < s.glyphCount; ++g) out.push_back(s.fillColours ? int(s.fillColours[g] >> 24) : 255);
    return out;
}

class GuiPrimitiveTextTest : public GuiScreenTest {
protected:
    Language language_{1};
    TestFont font_;
};

TEST_F(GuiPrimitiveTextTest, LinesWrapWidthsAndAdvances) {
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t size;
        std::int16_t columns, mode;
        std::uint32_t lines;
        float advance;
        std::vector<float> widths;
    };
    std::string manyLines, words;
    for (int i = 0; i < 25; ++i) manyLines += "ab\n";
    for (int i = 0; i < 30; ++i) words += "aaaaaaaaa ";  // 300 characters, words of 90 pixels
    // Words do not split: a line ends before the word that would pass the wrap width (its
    // space uncounted); the text's last space counts.
    const Case cases[] = {
        {"unwrapped", words, 24, 0, 0, 3, 32.0f, {1190, 1190, 600}},
        {"columns", words.substr(0, 30), 24, 10, 0, 2, 32.0f, {190, 100}},
        {"resource columns", words.substr(0, 30), 24, 10, 1, 1, 32.0f, {300}},
        {"size 28", "ab", 28, 0, 0, 1, 42.0f, {20}},
        {"twenty lines", manyLines, 24, 0, 0, 20, 32.0f, {}},
        {"empty", "", 24, 0, 0, 0, 32.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFont font(c.size);
        GuiPrimitiveText text;
        text.setFont(&font.font);
        text.setColumns(c.columns, c.mode);
        text.setText(c.text.c_str(), false);
        EXPECT_EQ(text.lineCount(), c.lines);
        if (c.lines > 0) {
            EXPECT_FLOAT_EQ(text.lineAdvance(), c.advance);
        }
        for (std::size_t i = 0; i < c.widths.size(); ++i) EXPECT_FLOAT_EQ(text.line(std::uint32_t(i)).width, c.widths[i]) << i;
    }
    // Nothing is drawn for an empty text; the option bit follows the switch.
    GuiPrimitiveText text;
    text.setFont(&font_.font);
    text.setText("", true);
    EXPECT_EQ(text.textFlags & 0x2, 0x2);
    manager->getRenderContext().clearBatch();
    text.update(0.0f);
    text.draw(0);
    EXPECT_EQ(manager->getRenderContext().getWritePosition(), 0u);
    text.setText(nullptr, false);
    EXPECT_EQ(text.lineCount(), 0u);
    EXPECT_EQ(text.textFlags & 0x2, 0);
    // With option 0x100 every line starts literal: "@r" breaks no line, "|" ends none.
    text.stopAtBar = true;
    text.setText("ab@rcd|ef", false);
    EXPECT_EQ(text.lineCount(), 3u);
    EXPECT_FLOAT_EQ(text.line(1).width, 20.0f);
    text.textFlags |= GuiPrimitiveText::kLiteralLines;
    text.setText("ab@rcd|ef", false);
    EXPECT_EQ(text.lineCount(), 1u);
    EXPECT_FLOAT_EQ(text.line(0).width, 90.0f);
}

TEST_F(GuiPrimitiveTextTest, ALineOfCodeThreeDrawsOneRuleAcrossTheWidestLine) {
    GuiPrimitiveText text;
    text.setFont(&font_.font);
    text.setText("abcdef\x03\nab", false);
    ASSERT_EQ(text.lineCount(), 3u);
    EXPECT_TRUE(text.line(1).separator);
    EXPECT_FALSE(text.line(0).separator);
    text.setPosition(GuiActionObject::Vector(100.0f, 200.0f, 0.0f, 1.0f));
    text.baseColor[3] = 128;
    text.flags |= kObjectDirty;
    text.update(0.0f);
    GuiRenderContext& context = manager->getRenderContext();
    context.clearBatch();
    text.draw(0);
    EXPECT_EQ(context.getPixelShaderMode(), 9);
    EXPECT_EQ(context.getTexture(0), nullptr);
    // The rule is the last quad: from x 0 to the widest line (60), 32 + 11 down, 2 high.
    const std::uint32_t n = context.getWritePosition() / kGuiVertexStride;
    ASSERT_GE(n, 6u);
    const GuiVertex* rule = context.getHostVertices() + n - 6;
    EXPECT_FLOAT_EQ(rule[0].x, 100.0f);
    EXPECT_FLOAT_EQ(rule[0].y, 243.0f);
    EXPECT_FLOAT_EQ(rule[5].x, 160.0f);
    EXPECT_FLOAT_EQ(rule[5].y, 245.0f);
    // (180, 240, 240, 255) times C, C the result colour taken twice: alpha 128/255 squared.
    const float c = (128.0f / 255.0f) * (128.0f / 255.0f);
    EXPECT_EQ(rule[0].color[0], std::uint8_t(255.0f * c));
    EXPECT_EQ(rule[0].color[1], 180);
    EXPECT_EQ(rule[0].color[2], 240);
    EXPECT_EQ(rule[0].color[3], 240);
    EXPECT_EQ(n, 6u * (6 + 2) + 6);  // eight glyphs and the rule
}

TEST_F(GuiPrimitiveTextTest, CentredLinesMoveByLanguage) {
    struct Case {
        std::int32_t language;
        float secondLineX;
    };
    for (const Case& c : {Case{1, 10.0f}, Case{0, 0.0f}}) {
        SCOPED_TRACE(c.language);
        Language language(c.language);
        TestFont font;
        GuiPrimitiveText text;
        text.textFlags |= 0x4;
        text.setFont(&font.font);
        text.setText("abcd\nab", false);
        ASSERT_EQ(text.lineCount(), 2u);
        text.centerLines(100);
        const GuiFontState& s = text.fontState();
        EXPECT_FLOAT_EQ(s.glyphs[4 * text.line(1).firstGlyph].x, c.secondLineX);
        EXPECT_FLOAT_EQ(s.glyphs[0].x, 0.0f);
        EXPECT_FLOAT_EQ(text.position.x, 30.0f);  // (100 - 40) / 2
    }
    // Without the option nothing moves.
    Language english(1);
    TestFont font;
    GuiPrimitiveText text;
    text.setFont(&font.font);
    text.setText("abcd\nab", false);
    text.centerLines(100);
    EXPECT_FLOAT_EQ(text.position.x, 0.0f);
}

TEST_F(GuiPrimitiveTextTest, FadesWipeFromTheLeftOnTheFrameClock) {
    GuiPrimitiveText text;
    text.setFont(&font_.font);
    text.setText("abcd", false);
    text.startFadeIn(500.0f, 250.0f);
    EXPECT_TRUE(text.isFading());
    EXPECT_EQ(glyphAlphas(text), (std::vector<int>{0, 0, 0, 0}));
    text.update(500.0f);
    EXPECT_EQ(glyphAlphas(text), (std::vector<int>{0, 0, 0, 0}));
    text.update(125.0f);  // halfway: t = sin(pi / 4), the left edge in full, the right edge partly
    const std::vector<int> half = glyphAlphas(text);
    EXPECT_EQ(half[0], 255);
    const float t = std::sin(0.7853982f);
    EXPECT_NEAR(half[3], 255.0f * (2.0f * t - 1.0f), 1.0f);
    EXPECT_LT(half[3], 255);
    text.update(125.0f);
    EXPECT_FALSE(text.isFading());
    EXPECT_EQ(glyphAlphas(text), (std::vector<int>{255, 255, 255, 255}));

    // The fade out takes the left edge first and starts at once.
    text.startFadeOut(0.0f, 250.0f);
    EXPECT_EQ(glyphAlphas(text), (std::vector<int>{255, 255, 255, 255}));
    text.update(62.5f);  // c = 0.25: weight 0.5 + p
    const std::vector<int> out = glyphAlphas(text);
    EXPECT_NEAR(out[0], 255.0f * 0.75f, 1.0f);
    EXPECT_EQ(out[3], 255);
    EXPECT_LT(out[0], out[1]);
    text.update(250.0f);
    EXPECT_FALSE(text.isFading());
    EXPECT_EQ(glyphAlphas(text), (std::vector<int>{0, 0, 0, 0}));

    // A colour set during a fade stops it and shows in full.
    text.startFadeIn(0.0f, 250.0f);
    text.update(10.0f);
    const std::uint8_t red[4] = {255, 0, 0, 255};
    text.setColor(red);
    EXPECT_FALSE(text.isFading());
    EXPECT_EQ(text.fontState().fillColours, nullptr);
    EXPECT_EQ(text.colorTop()[1], 0);
    EXPECT_EQ(text.colorBottom()[0], 255);
}

TEST_F(GuiPrimitiveTextTest, FadesOfNoDurationAndLinesOfNoWidthEndWithoutDividingByZero) {
    struct Case {
        const char* name;
        const char* text;
        bool in;
        float duration, step;
        std::vector<int> alphas;
    };
    const Case cases[] = {
        {"fade in of no duration", "abcd", true, 0.0f, 0.0f, {255, 255, 255, 255}},
        {"fade out of no duration", "abcd", false, 0.0f, 0.0f, {0, 0, 0, 0}},
        {"fade out below zero", "abcd", false, -5.0f, 0.0f, {0, 0, 0, 0}},
        // One glyph of no width: the ramp's right weight, 2 - 2c at c = 0.5.
        {"zero-width line", "z", false, 100.0f, 50.0f, {255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiPrimitiveText text;
        text.setFont(&font_.font);
        text.setText(c.text, false);
        if (c.in)
            text.startFadeIn(0.0f, c.duration);
        else
            text.startFadeOut(0.0f, c.duration);
        text.update(c.step);
        EXPECT_EQ(glyphAlphas(text), c.alphas);
        EXPECT_FALSE(std::isnan(text.fadeElapsed()));
    }
    // The zero-width line goes at the end.
    GuiPrimitiveText text;
    text.setFont(&font_.font);
    text.setText("z", false);
    text.startFadeOut(0.0f, 100.0f);
    text.update(100.0f);
    EXPECT_EQ(glyphAlphas(text), std::vector<int>{0});
}

// Labels laying out with the test font.
struct TestLabel : GuiTextLabel {
    explicit TestLabel(const GuiFont* f) : testFont(f) {}
    const GuiFont* labelFont() const override { return testFont; }
    const GuiFont* testFont;
};

class GuiLabelTest : public GuiScreenTest {
protected:
    Language language_{1};
    TestFont font_;
};

// The box centres the font's height, not its line advance: the 8 pixels the advance adds
// below the glyphs would stand every centred label 4 pixels high.
TEST_F(GuiLabelTest, AlignmentPlacesTheTextInTheBoxByType) {
    const std::int32_t lineH = std::int32_t(font_.font.cell);
    const std::int32_t textW = 40;
    ASSERT_EQ(lineH, 24);
    ASSERT_EQ(GuiFont::lineHeight(font_.font), 32);
    struct Case {
        std::int32_t type;
        float x, y;
    };
    const Case cases[] = {
        {1, 0.0f, float((40 - lineH) / 2)},
        {2, float((200 - textW) / 2), float((40 - lineH) / 2 + lineH)},
        {3, float((200 - textW) / 2), 0.0f},
        {4, float(200 - textW), float((40 - lineH) / 2)},
        {5, float((200 - textW) / 2), float((40 - lineH) / 2)},
        {7, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TestLabel label(&font_.font);
        label.setTextData("abcd", false);
        label.ensureLayout();
        ASSERT_FLOAT_EQ(label.textState().widest, 40.0f);
        label.alignText(c.type, 200, 40);
        EXPECT_FLOAT_EQ(label.textX(), c.x);
        EXPECT_FLOAT_EQ(label.textY(), c.y);
        EXPECT_EQ(label.alignmentKind, std::uint32_t(c.type));
        EXPECT_EQ(label.boxWidth, 200);
        EXPECT_EQ(label.boxHeight, 40);
        // A later text keeps the stored type and box.
        label.setTextData("ab", false);
        label.ensureLayout();
        if (c.type == 7) {
            EXPECT_FLOAT_EQ(label.textX(), 0.0f);
        } else if (c.type != 1) {
            EXPECT_NE(label.textX(), c.x);
        }
    }
    // A box of 0 x 0 stores nothing.
    TestLabel label(&font_.font);
    label.alignText(3, 50, 10);
    label.alignText(5, 0, 0);
    EXPECT_EQ(label.alignmentKind, 3u);
    EXPECT_EQ(label.boxWidth, 50);
    // Right alignment takes the label's own x scale: a text of width w at 200 - w / 2.
    TestLabel scaled(&font_.font);
    scaled.scaleX = 0.5f;
    scaled.setTextData("abcd", false);
    scaled.ensureLayout();
    scaled.alignText(4, 200, 40);
    EXPECT_FLOAT_EQ(scaled.textX(), 180.0f);
}

TEST_F(GuiLabelTest, TheSameTextIsLaidOutOnceAndNullIsTheEmptyText) {
    TestLabel label(&font_.font);
    label.setText("hello");
    label.ensureLayout();
    EXPECT_EQ(label.layoutCount(), 1u);
    EXPECT_GT(label.textState().glyphCount, 0);
    label.setText("hello");
    label.ensureLayout();
    EXPECT_EQ(label.layoutCount(), 1u);
    label.setText("world!");
    label.ensureLayout();
    EXPECT_EQ(label.layoutCount(), 2u);
    EXPECT_STREQ(label.value().text(), "world!");
    label.setText(nullptr);
    label.ensureLayout();
    EXPECT_EQ(label.layoutCount(), 3u);
    EXPECT_EQ(label.textState().glyphCount, 0);
    EXPECT_STREQ(label.value().text(), "");
    // A text of the fixed table set twice by its id: laid out once.
    const std::vector<std::uint8_t> table = plainTable({{"$fixed_one", "one from the table"}});
    ASSERT_EQ(manager->addTextData(FixedName::fromText("fixedtab"), table.data(), table.size()), 0);
    label.setText("$fixed_one");
    label.ensureLayout();
    EXPECT_EQ(label.layoutCount(), 4u);
    EXPECT_EQ(label.value().flags(), GuiString::kResolved);
    EXPECT_STREQ(label.value().text(), "one from the table");
    label.setText("$fixed_one");
    label.ensureLayout();
    EXPECT_EQ(label.layoutCount(), 4u);
    manager->clearTextTable();
    // The option 0x20 reaches the text.
    label.setTextOption20(true);
    EXPECT_EQ(label.textPrimitive().textFlags & 0x20, 0x20);
    label.setTextOption20(false);
    EXPECT_EQ(label.textPrimitive().textFlags & 0x20, 0);
}

// The vertices the object's draw wrote into the render context's batch.
std::vector<GuiVertex> drawnVertices(GuiRenderContext& context, GuiActionObject& object) {
    context.clearBatch();
    object.draw(0);
    const std::uint32_t n = context.getWritePosition() / kGuiVertexStride;
    const GuiVertex* v = context.getHostVertices();
    return v ? std::vector<GuiVertex>(v, v + n) : std::vector<GuiVertex>();
}

// Drawn alpha 0 hides a subtree, but a label still draws its text, at alpha 0; its children
// are hidden as any other.
TEST_F(GuiLabelTest, AtDrawnAlphaZeroALabelStillDrawsItsTextAndNothingElseDoes) {
    GuiRenderContext& context = manager->getRenderContext();
    GuiComponent frame;
    frame.baseColor[3] = 0;
    frame.flags |= kObjectDirty;
    auto* text = new GuiPrimitiveText();
    text->setFont(&font_.font);
    text->setText("abcd", false);
    frame.appendChild(text);
    frame.update(0.0f);
    EXPECT_TRUE(drawnVertices(context, frame).empty());
    frame.baseColor[3] = 255;
    frame.flags |= kObjectDirty;
    frame.update(0.0f);
    EXPECT_FALSE(drawnVertices(context, frame).empty()) << "the text draws when shown";

    TestLabel label(&font_.font);
    argbToRgba(0xFFFFFFFFu, label.colors[0]);
    label.setTextData("abcd", false);
    auto* child = new GuiPrimitiveText();
    child->setFont(&font_.font);
    child->setText("zz", false);
    label.appendChild(child);
    label.baseColor[3] = 0;
    label.flags |= kObjectDirty;
    label.update(0.0f);
    const std::vector<GuiVertex> v = drawnVertices(context, label);
    ASSERT_EQ(v.size(), 4u * 6u) << "the four glyphs, not the child's";
    for (const GuiVertex& vertex : v) EXPECT_EQ(vertex.color[0], 0);
    label.baseColor[3] = 255;
    label.flags |= kObjectDirty;
    label.update(0.0f);
    const std::vector<GuiVertex> shown = drawnVertices(context, label);
    ASSERT_EQ(shown.size(), v.size() + 2u * 6u) << "the child draws too";
    EXPECT_EQ(shown.back().color[0], 255);
}

// setFont binds a font over the label's own, wraps at its characters per line (none with line
// mode 1) in its first line height, aligns with its second, and shows a string when given one.
TEST_F(GuiLabelTest, SetFontBindsAFontColumnsAndLineHeightsOverTheLabelsOwn) {
    TestFont big(28);
    struct Case {
        const char* name;
        const GuiFont* font;
        std::int32_t lineHeight, lineHeightOverride, chars, mode;
        std::uint32_t lines;
        float advance, alignedY;  // the y of alignment 1 in a box 200 x 40
    };
    // Three words of 40 pixels: 140 in one line.
    const Case cases[] = {
        {"its own font", nullptr, 0, 0, 0, 0, 1, 32.0f, 8.0f},
        {"bound, the box wraps", &big.font, 0, 0, 4, 1, 1, 42.0f, 6.0f},
        {"4 characters of 28", &big.font, 0, 0, 4, 0, 2, 42.0f, 6.0f},
        {"4 characters of 20", &big.font, 20, 0, 4, 0, 3, 28.0f, 10.0f},
        {"aligned by 10", &big.font, 0, 10, 0, 1, 1, 42.0f, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLabel label(&font_.font);
        label.setTextData("aaaa aaaa aaaa", false);
        label.ensureLayout();
        const std::uint32_t before = label.layoutCount();
        label.setFont(c.font, c.lineHeight, c.lineHeightOverride, c.chars, c.mode, nullptr);
        EXPECT_EQ(label.font(), c.font ? c.font : &font_.font);
        EXPECT_STREQ(label.textId, "aaaa aaaa aaaa") << "no string: the text stays";
        label.ensureLayout();
        EXPECT_EQ(label.layoutCount(), before + (c.font ? 1u : 0u));
        EXPECT_EQ(label.textPrimitive().lineCount(), c.lines);
        EXPECT_FLOAT_EQ(label.textPrimitive().lineAdvance(), c.advance);
        label.alignText(1, 200, 40);
        EXPECT_FLOAT_EQ(label.textY(), c.alignedY);
    }
    // A string given shows at once; the columns changing alone lays the text out again.
    TestLabel label(&font_.font);
    GuiString value;
    value.set("aaaa aaaa aaaa");
    label.setFont(&big.font, 0, 0, 0, 1, &value);
    EXPECT_EQ(label.textId, value.text());
    label.ensureLayout();
    EXPECT_EQ(label.textPrimitive().lineCount(), 1u);
    label.setFont(&big.font, 0, 0, 4, 0, nullptr);
    label.ensureLayout();
    EXPECT_EQ(label.layoutCount(), 2u);
    EXPECT_EQ(label.textPrimitive().lineCount(), 2u);
}

// A label's text wipes in through its own update and draw: nothing before the delay has run,
// the full colours once the fade is over.
TEST_F(GuiLabelTest, ALabelsTextWipesInThroughItsOwnUpdate) {
    GuiRenderContext& context = manager->getRenderContext();
    TestLabel label(&font_.font);
    argbToRgba(0xFFFFFFFFu, label.colors[0]);
    label.setTextData("abcd", false);
    label.textPrimitive().startFadeIn(200.0f, 250.0f);
    label.update(100.0f);
    std::vector<GuiVertex> v = drawnVertices(context, label);
    ASSERT_EQ(v.size(), 24u);
    for (const GuiVertex& vertex : v) EXPECT_EQ(vertex.color[0], 0);
    label.update(225.0f);  // halfway: the left edge shown, the right one not yet in full
    v = drawnVertices(context, label);
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(v.front().color[0], 255);
    EXPECT_LT(v.back().color[0], 255);
    label.update(200.0f);
    EXPECT_FALSE(label.textPrimitive().isFading());
    v = drawnVertices(context, label);
    ASSERT_EQ(v.size(), 24u);
    for (const GuiVertex& vertex : v) EXPECT_EQ(vertex.color[0], 255);
}

// The resource fuzz entry over a frame holding a label, a text part, a stencil rectangle and a
// mask rectangle with a picture under it: whole, cut short at every word, and with every word
// damaged.
TEST_F(GuiLabelTest, TheResourceFuzzEntryDrawsMasksStencilsTextsAndLabels) {
    namespace gr = guiresource;
    gr::Resource r;
    gr::Component frame;
    frame.type = 1;
    frame.id = 1;
    frame.actions.push_back(gr::straightAction("in", 12, 0.0f, 1.0f, 6));
    gr::Component label;
    label.type = 5;
    label.id = 2;
    label.parentId = 1;
    gr::TextStyle style;
    style.boxWidth = 200;
    style.boxHeight = 40;
    style.alignment = 5;
    style.text = "title";
    label.tail = gr::textStyle(style);
    auto primitive = [](std::int32_t id, std::int32_t parent, std::int32_t part, std::int32_t mode) {
        gr::Component c;
        c.type = 0;
        c.id = id;
        c.parentId = parent;
        c.tail = gr::primitiveTail(part, mode);
        return c;
    };
    r.components = {frame, label, primitive(3, 1, 20, 0), primitive(4, 1, 10, 7), primitive(5, 1, 10, 9),
                    primitive(6, 5, 11, 1), primitive(7, 1, 10, 10)};
    gr::Image mask;
    mask.texture = "no_such_tex";
    mask.width = 0;  // a gauge at 0
    mask.height = 32;
    gr::Image picture = mask;
    picture.width = 64;
    r.parts = {{0, 10, gr::imagePart(mask)}, {0, 11, gr::imagePart(picture)}, {2, 20, gr::textStyle(style)}};
    const std::vector<std::uint8_t> bytes = gr::writeResource(r).bytes;
    GuiResourceFuzzEntry(bytes.data(), bytes.size());
    EXPECT_FALSE(manager->getRenderContext().isMaskActive());
    for (std::size_t n = 0; n < bytes.size(); n += 4) GuiResourceFuzzEntry(bytes.data(), n);
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::vector<std::uint8_t> damaged = bytes;
        for (std::size_t k = 0; k < 4; ++k) damaged[at + k] = k == 0 ? 0xF0 : 0xFF;
        GuiResourceFuzzEntry(damaged.data(), damaged.size());
    }
}

}  // namespace
}  // namespace vireo::gui::test
