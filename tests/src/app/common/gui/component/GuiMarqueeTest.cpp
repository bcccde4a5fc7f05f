// The marquee over a font whose every single-byte glyph is 10 pixels wide, on the manual
// update clock: still texts, the wait, fade and scroll states and their speeds, the two runs
// of a scrolling text, the control code carried into a run, the edge fades, a text ending in
// a lead byte and a colour-array allocation that fails.
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/gui/component/GuiMarquee.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/main/RegionSettings.h>
#include <writers/GuiFontWriter.h>

#include <string>
#include <vector>

#include "../GuiScreenFixture.h"

extern "C" int GuiTextLayoutFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

namespace Mem = Varn::Kiva::Engine::Memory;

class GuiMarqueeTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        language(0);
        for (int c = 0x20; c < 0x100; ++c)
            for (bool asian : {false, true}) item_.metric(asian, std::uint8_t(c), 0, 10, 0);
        ASSERT_TRUE(
            GuiFont::attachMetrics(font_, item_.bytes.data(), std::uint32_t(item_.bytes.size()), false, 0));
    }
    void TearDown() override {
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    static void language(std::int32_t code) {
        main::testing::resetRegionSettings();
        main::setLanguage(code);
        main::markRegionSettingsReady();
    }
    // Alpha of glyph g of run r, as the edge fade left it.
    static std::uint32_t alpha(const GuiMarquee& m, int r, std::uint32_t g) {
        return m.run(r).fillColours ? m.run(r).fillColours[g] >> 24 : 255u;
    }
    static std::string letters(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char('A' + i % 26);
        return s;
    }
    writers::GuiFontItem item_{0, 24, 16, 2};
    GuiFont font_;
};

TEST_F(GuiMarqueeTest, ATextAsWideAsTheBoxStandsStill) {
    GuiMarquee m(&font_, 100, 0);
    m.setText("ABCDEFGHIJ");
    EXPECT_EQ(m.getTextWidth(), 100);
    m.startScroll(1000.0f, 500.0f);
    EXPECT_EQ(m.state, GuiMarquee::kIdle);
    for (int i = 0; i < 50; ++i) m.update(100.0f);
    EXPECT_EQ(m.offset, 0.0f);
    EXPECT_EQ(m.run(0).glyphCount, 10u);
    EXPECT_EQ(m.runX[0], 0.0f);
    EXPECT_EQ(m.run(1).glyphCount, 0u);
    EXPECT_EQ(m.run(0).fillColours, nullptr);  // no edge fade on a still text
}

TEST_F(GuiMarqueeTest, AWiderTextWaitsFadesInAndScrollsAtTheLanguagesSpeed) {
    struct Case {
        std::int32_t language;
        float fade;
        float perSecond;
    } cases[] = {{0, 500.0f, 72.0f}, {1, 500.0f, 108.0f}, {0, 0.0f, 72.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.language << " " << c.fade);
        language(c.language);
        GuiMarquee m(&font_, 300, 0);
        m.setText(letters(40).c_str());  // 400 pixels
        m.startScroll(1000.0f, c.fade);
        ASSERT_EQ(m.state, GuiMarquee::kWaiting);
        m.update(500.0f);
        // Waiting: the left edge at full strength, only the right edge fades.
        EXPECT_EQ(m.state, GuiMarquee::kWaiting);
        EXPECT_EQ(m.run(0).glyphCount, 30u);
        EXPECT_EQ(alpha(m, 0, 0), 255u);
        EXPECT_EQ(alpha(m, 0, 29), 0u);
        EXPECT_EQ(alpha(m, 0, 15), 255u);
        m.update(500.0f);
        if (c.fade > 0.0f) {
            ASSERT_EQ(m.state, GuiMarquee::kFadingIn);
            m.update(250.0f);
            // Halfway: the first glyph (x 0) at half strength, the second glyph more.
            EXPECT_NEAR(double(alpha(m, 0, 0)), 127.0, 1.0);
            EXPECT_GT(alpha(m, 0, 1), alpha(m, 0, 0));
            EXPECT_EQ(m.offset, 0.0f);
            m.update(250.0f);
        }
        ASSERT_EQ(m.state, GuiMarquee::kScrolling);
        EXPECT_EQ(m.offset, 0.0f);
        for (int i = 0; i < 10; ++i) m.update(100.0f);
        EXPECT_NEAR(m.offset, c.perSecond, 1e-3);
    }
}

TEST_F(GuiMarqueeTest, TheSameTextKeepsTheScrollAndAnotherRestartsIt) {
    GuiMarquee m(&font_, 300, 0);
    const std::string text = letters(40);
    m.setText(text.c_str());
    m.startScroll(1000.0f, 0.0f);
    m.update(1000.0f);
    m.update(1000.0f);
    const float offset = m.offset;
    ASSERT_GT(offset, 0.0f);
    m.setText(text.c_str());
    EXPECT_EQ(m.offset, offset);
    EXPECT_EQ(m.state, GuiMarquee::kScrolling);
    m.setText(letters(41).c_str());
    EXPECT_EQ(m.offset, 0.0f);
    EXPECT_EQ(m.state, GuiMarquee::kIdle);
    m.update(1000.0f);
    EXPECT_EQ(m.offset, 0.0f);  // the screen must start it again
    m.setText(nullptr);
    EXPECT_STREQ(m.getText(), "");
    EXPECT_EQ(m.getTextWidth(), 0);
}

TEST_F(GuiMarqueeTest, PastItsStartTheTextShowsItsTailThenTheNextCopyHalfABoxLater) {
    GuiMarquee m(&font_, 300, 0);
    m.setText(letters(40).c_str());
    m.state = GuiMarquee::kScrolling;
    struct Case {
        float offset;
        std::uint32_t run0, run1;
        float x0, x1;
    } cases[] = {
        {0.0f, 30, 0, 0.0f, 0.0f},
        {355.0f, 5, 11, -5.0f, 195.0f},   // chars 35-39, then the copy at 400 + 150
        {550.0f, 30, 0, 0.0f, 0.0f},      // a whole cycle later: the start again
        {1005.0f, 0, 21, -55.0f, 95.0f},  // 455 into the cycle, in the gap: run 0 is empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        m.offset = c.offset;
        m.update(0.0f);
        EXPECT_EQ(m.run(0).glyphCount, c.run0);
        EXPECT_EQ(m.run(1).glyphCount, c.run1);
        EXPECT_FLOAT_EQ(m.runX[0], c.x0);
        if (c.run1) {
            EXPECT_FLOAT_EQ(m.runX[1], c.x1);
        }
    }
}

TEST_F(GuiMarqueeTest, AColourCodeBeforeTheVisiblePartColoursRunZero) {
    GuiMarquee m(&font_, 300, 0);
    const std::string text = "\xF9\x42" + letters(40);
    m.setText(text.c_str());
    m.state = GuiMarquee::kScrolling;
    m.offset = 100.0f;
    m.update(0.0f);
    m.update(0.0f);  // the second build writes into the colour arrays the first fade made
    ASSERT_NE(m.run(0).fillColours, nullptr);
    ASSERT_EQ(m.run(0).glyphCount, 30u);
    const std::uint32_t coloured = GuiFont::colourCodeFill(2) & 0xFFFFFF;
    ASSERT_NE(coloured, 0xFFFFFFu);
    EXPECT_EQ(m.run(0).fillColours[10] & 0xFFFFFF, coloured);
    EXPECT_EQ(alpha(m, 0, 10), 255u);
    // The same text without the code: the marquee's own colour.
    GuiMarquee plain(&font_, 300, 0);
    plain.setText(letters(40).c_str());
    plain.state = GuiMarquee::kScrolling;
    plain.offset = 100.0f;
    plain.update(0.0f);
    plain.update(0.0f);
    EXPECT_EQ(plain.run(0).fillColours[10] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GuiMarqueeTest, GlyphsFadeLinearlyOverTheLastSeventyTwoPixels) {
    GuiMarquee m(&font_, 300, 0);
    m.setText(letters(40).c_str());
    m.state = GuiMarquee::kScrolling;
    m.update(0.0f);
    // Right edge from x 228: a glyph ending at x1 has 1 - (x1 - 228) / 72; left edge x0 / 72.
    for (std::uint32_t g : {0u, 3u, 7u, 22u, 25u, 29u}) {
        const float x0 = 10.0f * float(g), x1 = x0 + 10.0f;
        const float t = x0 < 72.0f ? x0 / 72.0f : x1 >= 228.0f ? 1.0f - (x1 - 228.0f) / 72.0f : 1.0f;
        EXPECT_EQ(alpha(m, 0, g), std::uint32_t(t * 255.0f)) << g;
    }
    EXPECT_EQ(alpha(m, 0, 12), 255u);
}

TEST_F(GuiMarqueeTest, ATextEndingInALeadByteEndsBeforeIt) {
    const std::string text = letters(40);
    GuiMarquee clean(&font_, 300, 0), cut(&font_, 300, 0);
    clean.setText(text.c_str());
    cut.setText((text + "\x81").c_str());
    EXPECT_EQ(cut.getTextWidth(), clean.getTextWidth());
    clean.state = cut.state = GuiMarquee::kScrolling;
    for (float offset : {0.0f, 200.0f, 355.0f, 420.0f, 549.0f}) {
        clean.offset = cut.offset = offset;
        clean.update(0.0f);
        cut.update(0.0f);
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(cut.run(r).glyphCount, clean.run(r).glyphCount) << offset << " run " << r;
            EXPECT_EQ(cut.runX[r], clean.runX[r]) << offset << " run " << r;
        }
    }
}

TEST_F(GuiMarqueeTest, WithoutColourArraysTheRunScrollsWithoutTheFade) {
    GuiMarquee m(&font_, 300, 0);
    m.setText(letters(40).c_str());
    m.state = GuiMarquee::kScrolling;
    // The GUI heap and a small application space both exhausted.
    alignas(16) static std::uint8_t small[8192];
    Mem::Space* space = Mem::CreateSpace(Mem::kComplexLink, sizeof small, small, "Test.Small");
    ASSERT_NE(space, nullptr);
    Mem::PushCurrentSpace(space);
    std::vector<void*> held;
    for (std::size_t size = 65536; size >= 16;) {
        if (void* block = GuiMemoryAllocator::allocate(size))
            held.push_back(block);
        else
            size /= 2;
    }
    m.update(0.0f);
    EXPECT_EQ(m.run(0).fillColours, nullptr);
    EXPECT_EQ(m.run(0).edgeColours, nullptr);
    EXPECT_EQ(m.run(0).flags & GuiFontState::kGlyphColoursAlways, 0u);
    EXPECT_EQ(m.run(0).glyphCount, 30u);
    for (void* block : held) GuiMemoryAllocator::free(block);
    Mem::PopCurrentSpace();
    Mem::DestroySpace(space);
    // With memory again the fade comes back.
    m.update(100.0f);
    ASSERT_NE(m.run(0).fillColours, nullptr);
    EXPECT_EQ(m.run(0).flags & GuiFontState::kGlyphColoursAlways, GuiFontState::kGlyphColoursAlways);
}

TEST_F(GuiMarqueeTest, ReleasingGlyphColoursFreesTheFadeArrays) {
    GuiMarquee m(&font_, 300, 0);
    m.setText(letters(40).c_str());
    m.state = GuiMarquee::kScrolling;
    m.update(0.0f);
    ASSERT_NE(m.run(0).fillColours, nullptr);
    m.releaseGlyphColors();
    EXPECT_EQ(m.run(0).fillColours, nullptr);
    EXPECT_EQ(m.run(0).flags & GuiFontState::kGlyphColoursAlways, 0u);
}

// The marquee's walk is part of the text fuzz entry: texts of any bytes, scrolled.
TEST_F(GuiMarqueeTest, TheTextFuzzEntryScrollsMarqueesOverOddTexts) {
    const std::vector<std::string> inputs = {
        std::string("\x00\x20\x01\x00", 4) + "ABC\x81",
        std::string("\x08\x40\x03\x10", 4) + "\xAC\xA2\x80\x41\x02XYZ\xF9\x80\x80",
        std::string("\x0A\x10\x05\x05", 4) + std::string(600, 'W') + "\xF9\x41" + std::string(600, 'i') +
            "\xFE",
    };
    for (const std::string& in : inputs)
        EXPECT_EQ(GuiTextLayoutFuzzEntry(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()), 0);
}

// Drawn through the GUI manager's render context: each run's glyphs stand at the run's x
// from the marquee, six vertices a glyph.
class GuiMarqueeDrawTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        main::testing::resetRegionSettings();
        main::setLanguage(0);
        main::markRegionSettingsReady();
        for (int c = 0x20; c < 0x100; ++c)
            for (bool asian : {false, true}) item_.metric(asian, std::uint8_t(c), 0, 10, 0);
        ASSERT_TRUE(GuiFont::attachMetrics(font_, item_.bytes.data(), std::uint32_t(item_.bytes.size()), false, 0));
    }
    void TearDown() override {
        main::testing::resetRegionSettings();
        GuiScreenTest::TearDown();
    }
    writers::GuiFontItem item_{0, 24, 16, 2};
    GuiFont font_;
};

TEST_F(GuiMarqueeDrawTest, BothRunsDrawAtTheirPlacesFromTheMarquee) {
    GuiMarquee m(&font_, 300, 0);
    std::string text;
    for (int i = 0; i < 40; ++i) text += char('A' + i % 26);
    m.setText(text.c_str());
    m.position = GuiActionObject::Vector{50.0f, 20.0f, 0.0f, 1.0f};
    m.flags |= kObjectDirty;
    m.state = GuiMarquee::kScrolling;
    m.offset = 355.0f;
    m.update(0.0f);
    ASSERT_EQ(m.run(0).glyphCount, 5u);
    ASSERT_EQ(m.run(1).glyphCount, 11u);
    GuiRenderContext& context = manager->getRenderContext();
    context.clearBatch();
    m.draw(0);
    const std::uint32_t n = context.getWritePosition() / kGuiVertexStride;
    const GuiVertex* v = context.getHostVertices();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(n, 16u * 6u);
    float run0Left = 1e9f, run1Left = 1e9f;
    for (std::uint32_t i = 0; i < 5 * 6; ++i) run0Left = std::min(run0Left, v[i].x);
    for (std::uint32_t i = 5 * 6; i < n; ++i) run1Left = std::min(run1Left, v[i].x);
    EXPECT_FLOAT_EQ(run0Left, 50.0f - 5.0f);
    EXPECT_FLOAT_EQ(run1Left, 50.0f + 195.0f);
    // A still text draws run 0 only, at the marquee's own x.
    GuiMarquee still(&font_, 300, 0);
    still.setText("ABC");
    still.position = GuiActionObject::Vector{50.0f, 20.0f, 0.0f, 1.0f};
    still.flags |= kObjectDirty;
    still.update(0.0f);
    context.clearBatch();
    still.draw(0);
    ASSERT_EQ(context.getWritePosition() / kGuiVertexStride, 3u * 6u);
    EXPECT_FLOAT_EQ(context.getHostVertices()[0].x, 50.0f);
}

}  // namespace
}  // namespace vireo::gui::test
