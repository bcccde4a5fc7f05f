// The tips window's pages over a started GUI whose main font (cell 18, single-byte advance 10)
// comes from a font package made by the font writer and whose texts come from a written text
// table: cutting texts into pages, the page counter, page turning by the pad with its sounds,
// the button guide, and what the window draws (its body and guide labels). And the labels the
// received messages draw over the same font.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/hud/GuiFieldReceiveMessage.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tips/GuiTipsText.h>
#include <app/common/gui/product/tips/GuiSnsRuleWindow.h>
#include <app/common/gui/product/tips/GuiTipsWindow.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <unistd.h>
#include <writers/GuiFontWriter.h>
#include <writers/GuiResourceWriter.h>
#include <writers/TextureDataWriter.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/product/tips/ClipPictureRequest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../GuiPackageFixture.h"
#include "KvqWriter.h"
#include "../../TextTableWriter.h"

extern "C" int GuiTipsTextFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;

// The received-message trees: announcement parts 1365 (background, label at x 20, a last
// child) and item parts 1500 (background, label at x 20, two icons), in a resource stamped
// after the single-icon date.
std::vector<std::uint8_t> receiveTrees() {
    gr::Resource r;
    r.stamp = 2011060900;
    auto node = [](std::uint32_t type, std::int32_t id, std::int32_t parent) {
        gr::Component c;
        c.type = type;
        c.id = id;
        c.parentId = parent;
        return c;
    };
    for (std::int32_t root : {1365, 1500}) {
        r.components.push_back(node(1, root, -1));
        gr::Component background = node(0, root + 1, root);
        background.tail = gr::primitiveTail(7);
        r.components.push_back(background);
        gr::Component label = node(5, root + 2, root);
        label.position[0] = 20.0f;
        gr::TextStyle style;
        style.fontSelector = 18;
        label.tail = gr::textStyle(style);
        r.components.push_back(label);
        r.components.push_back(node(1, root + 3, root));
        if (root == 1500) r.components.push_back(node(1, root + 4, root));
    }
    // The clip pictures' frame: parts 1376, a component whose first child is a rectangle.
    r.components.push_back(node(1, 1376, -1));
    r.components.push_back(node(1, 1377, 1376));
    gr::Component edge = node(0, 1378, 1377);
    edge.tail = gr::primitiveTail(7);
    r.components.push_back(edge);
    gr::Image image;
    image.texture = "panel";
    image.width = 64;
    image.height = 32;
    r.parts = {{0, 7, gr::imagePart(image)}};
    return gr::writeResource(r).bytes;
}

class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// "l1@rl2@r...": n short lines.
std::string lines(int first, int last, const char* stem = "l") {
    std::string out;
    for (int i = first; i <= last; ++i) {
        if (!out.empty()) out += "@r";
        out += stem + std::to_string(i);
    }
    return out;
}

class GuiTipsWindowTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        const std::vector<std::uint8_t> metrics = testFontMetrics();
        packages()["font"] = package({{"wfnt18t", metrics}});
        packages()["system"] = package(systemEntries());
        ASSERT_TRUE(createProductIds());
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        texts_ = plainTable({{"$m_fltu_btn_00", "Next"},
                             {"$m_fltu_btn_01", "Close"},
                             {"$m_fltu_btn_02", "Turn"},
                             {"$m_fltu_btn_03", "Keys"},
                             {"$tip_long", lines(1, 20)},
                             {"$itm_potion", "Potion"},
                             {"$m_res_atcr_rs", "Reward"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        setGuiSoundPort(&sounds);
        hub_.pads[0] = &pad_;
        io::setHid(&hub_);
        savedConfirm_ = io::confirmButtonMask;
        savedCancel_ = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
    }
    void TearDown() override {
        io::confirmButtonMask = savedConfirm_;
        io::cancelButtonMask = savedCancel_;
        io::setHid(nullptr);
        hub_.pads[0] = nullptr;  // the hub deletes the pads it holds
        setGuiSoundPort(nullptr);
        api::resetTextTable();
        delete manager;
        setGuiManager(nullptr);
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    virtual std::vector<std::pair<std::string, std::vector<std::uint8_t>>> systemEntries() {
        return {{"gr_btlparts01", receiveTrees()}};
    }
    void frame() { manager->update(0.016f); }
    // A window over the texts, opened and run until it is active and has the focus.
    GuiTipsWindow* show(const char* texts, std::int32_t listFlag) {
        const std::int32_t id = manager->createTipsWindowWithText("tips_test", texts, listFlag);
        EXPECT_GE(id, 0);
        frame();
        auto* window = dynamic_cast<GuiTipsWindow*>(manager->findProduct(id, true));
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        window->open(false, true);
        for (int i = 0; i < 90 && !window->isActive(); ++i) frame();  // the pictures fade in over a second
        frame();
        EXPECT_TRUE(window->isActive());
        EXPECT_EQ(manager->getFocusProduct(), window);
        sounds.played.clear();
        return window;
    }
    void press(std::uint32_t buttons) {
        pad_.pressed = buttons;
        manager->handleInput();
        pad_.pressed = 0;
        frame();
    }
    // Page texts of a text cut as the window cuts it without pictures (32 characters of 18 +
    // 2 pixels, 15 lines).
    std::vector<std::string> cut(const std::string& text, std::int32_t linesPerPage = 15) {
        TipsPageList list;
        paginateTipsText(list, manager->getFont(1), 1, 0, 32, linesPerPage, 2, text.c_str(), 1);
        std::vector<std::string> out;
        for (const TipsPage* p = list.first; p; p = p->next) out.push_back(p->text.text());
        EXPECT_EQ(list.count, std::int32_t(out.size()));
        return out;
    }

    GuiManager* manager = nullptr;
    Sounds sounds;
    std::vector<std::uint8_t> texts_;
    io::PadState pad_;
    io::Hid hub_;
    std::uint32_t savedConfirm_ = 0, savedCancel_ = 0;
};

const std::string kPage = GuiManager::soundName(29), kClose = GuiManager::soundName(83);

TEST_F(GuiTipsWindowTest, PixelSpacesAreAdvanceCodesOfAtMostSixtyTwo) {
    struct Case {
        std::int32_t pixels;
        std::string bytes;
    };
    const Case cases[] = {{0, ""},
                          {-5, ""},
                          {62, "\xFF\x7E"},
                          {63, "\xFF\x7E\xFF\x41"},
                          {130, std::string("\xFF\x7E\xFF\x7E\xFF\x46")}};
    for (const Case& c : cases) {
        char buffer[16] = {};
        EXPECT_EQ(appendPixelSpace(buffer, c.pixels), c.bytes.size()) << c.pixels;
        EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << c.pixels;
    }
}

TEST_F(GuiTipsWindowTest, TextsAreCutIntoPagesAtBreaksBlankLinesAndPageCodes) {
    // Full pages end at the last line's break, which the next page skips.
    EXPECT_EQ(cut(lines(1, 20)), (std::vector<std::string>{lines(1, 15), lines(16, 20)}));
    // "@p" at a line start ends the page after the line before it.
    EXPECT_EQ(cut("a@rb@r@pc"), (std::vector<std::string>{"a@rb", "c"}));
    // A paragraph that would be split moves whole behind the blank line before it.
    EXPECT_EQ(cut(lines(1, 12, "p") + "@r@r" + lines(1, 5, "q")),
              (std::vector<std::string>{lines(1, 12, "p"), lines(1, 5, "q")}));
    // Words wider than a line wrap: eight words of 120 pixels take two lines of 640.
    std::string words;
    for (int i = 0; i < 8; ++i) words += i ? " xxxxxxxxx" : "xxxxxxxxx";
    EXPECT_EQ(cut(words + "@ry@rz", 2), (std::vector<std::string>{words, "y@rz"}));
    // Nothing gives no page, only breaks one empty page.
    EXPECT_TRUE(cut("").empty());
    EXPECT_EQ(cut("@r@r"), (std::vector<std::string>{""}));
}

TEST_F(GuiTipsWindowTest, APageCutInsideAColourOrTheMarkClosesAndReopensIt) {
    // Colour 3 (0xF9, 0x43) from line 1 on, the 0x02 mark from line 2 on, both open at the cut.
    const std::string text = "\xF9\x43" "a@r\x02" "b@rc";
    const std::vector<std::string> pages = cut(text, 2);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], "\xF9\x43" "a@r\x02" "b" "\xF9\x40" "\x02");
    EXPECT_EQ(pages[1], "\xF9\x43" "\x02" "c" "\xF9\x40" "\x02");
}

TEST_F(GuiTipsWindowTest, TheCounterCountsPagesWithTwoDigitsFromTen) {
    for (int count : {9, 10}) {
        SCOPED_TRACE(count);
        std::string list;
        for (int i = 0; i < count; ++i) list += "page" + std::to_string(i) + '\0';
        list += '\0';
        GuiTipsWindow* window = show(list.c_str(), 1);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->pageCount(), count);
        std::vector<std::string> counters{window->pageCounterText()};
        for (int i = 1; i < count; ++i) {
            press(io::pad::kLeftButtonRight);
            counters.push_back(window->pageCounterText());
        }
        EXPECT_EQ(counters.front(), count == 9 ? "1/9" : "01/10");
        EXPECT_EQ(counters.back(), count == 9 ? "9/9" : "10/10");
        EXPECT_EQ(counters[4], count == 9 ? "5/9" : "05/10");
        EXPECT_EQ(std::string(window->currentPage()->text.text()), "page" + std::to_string(count - 1));
        manager->destroyProduct(window->getId(), true);
    }
}

TEST_F(GuiTipsWindowTest, ListsKeepSixteenTextsAndStopAtAOneCharacterEntry) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "t" + std::to_string(i) + '\0';
    twenty += '\0';
    GuiTipsWindow* window = show(twenty.c_str(), 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->textCount(), 16);
    EXPECT_EQ(window->pageCount(), 16);
    manager->destroyProduct(window->getId(), true);

    // A first entry of one character gives no text: one empty page, 1/1.
    window = show("x\0longer\0", 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->textCount(), 0);
    EXPECT_EQ(window->pageCount(), 1);
    EXPECT_STREQ(window->pageCounterText(), "1/1");
    EXPECT_STREQ(window->currentPage()->text.text(), "");
    manager->destroyProduct(window->getId(), true);

    // Without the list flag the text is one text id, resolved and cut.
    window = show("$tip_long", 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pageCount(), 2);
    EXPECT_EQ(std::string(window->firstPage()->text.text()), lines(1, 15));
}

TEST_F(GuiTipsWindowTest, ThePadTurnsPagesAndClosesOnlyFromTheLastPage) {
    GuiTipsWindow* window = show("one\0two\0three\0", 1);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->pageCount(), 3);
    // On the first page left does nothing and makes no sound.
    press(io::pad::kLeftButtonLeft);
    EXPECT_EQ(window->pageIndex(), 0);
    EXPECT_TRUE(sounds.played.empty());
    press(io::pad::kLeftButtonRight);
    EXPECT_EQ(window->pageIndex(), 1);
    EXPECT_EQ(sounds.played, std::vector<std::string>{kPage});
    // Cancel on page 2 of 3 is ignored; decide turns to page 3.
    press(0x80);
    EXPECT_TRUE(window->isActive());
    EXPECT_EQ(window->pageIndex(), 1);
    press(0x20);
    EXPECT_EQ(window->pageIndex(), 2);
    EXPECT_STREQ(window->pageCounterText(), "3/3");
    // On the last page right does nothing; decide closes with sound 83.
    sounds.played.clear();
    press(io::pad::kLeftButtonRight);
    EXPECT_EQ(window->pageIndex(), 2);
    EXPECT_TRUE(sounds.played.empty());
    press(0x20);
    EXPECT_EQ(sounds.played, std::vector<std::string>{kClose});
    for (int i = 0; i < 60 && window->stateByte() != GuiProduct::kClosed; ++i) frame();
    EXPECT_EQ(window->stateByte(), GuiProduct::kClosed);
    manager->destroyProduct(window->getId(), true);

    // A single page closes on cancel too.
    window = show("only\0", 1);
    ASSERT_NE(window, nullptr);
    press(0x80);
    EXPECT_EQ(sounds.played, std::vector<std::string>{kClose});
    EXPECT_NE(window->stateByte(), GuiProduct::kActive);
}

TEST_F(GuiTipsWindowTest, TheGuideAndTheBodyAreTheLabelsItDraws) {
    GuiTipsWindow* window = show("first\0second\0", 1);
    ASSERT_NE(window, nullptr);
    // Several pages: the turn hint, then "next" until the last page, where it is "close".
    const std::string first = window->keyGuideText();
    EXPECT_EQ(first.find("Turn"), 0u);
    EXPECT_NE(first.find("Next"), std::string::npos);
    EXPECT_EQ(first.find("Close"), std::string::npos);
    EXPECT_STREQ(window->guideLabel()->textId, window->keyGuideText());
    EXPECT_STREQ(window->bodyLabel()->textId, "first");
    // A short Western page stands at (354, 238), 32 characters of 20 pixels wide.
    EXPECT_FLOAT_EQ(window->bodyLabel()->position.x, 354.0f);
    EXPECT_FLOAT_EQ(window->bodyLabel()->position.y, 238.0f);
    EXPECT_EQ(window->bodyLabel()->boxWidth, 640);

    GuiRenderContext& context = manager->getRenderContext();
    context.clearBatch();
    window->draw(0);
    // One glyph per character of the body and the guide, spaces too (the fixture's font
    // gives every byte a width).
    EXPECT_EQ(window->bodyLabel()->textState().glyphCount, 5);
    const std::uint32_t guideGlyphs = window->guideLabel()->textState().glyphCount;
    EXPECT_GE(guideGlyphs, 8u);
    EXPECT_GT(context.getWritePosition(), 0u);

    press(io::pad::kLeftButtonRight);
    EXPECT_STREQ(window->bodyLabel()->textId, "second");
    const std::string last = window->keyGuideText();
    EXPECT_NE(last.find("Close"), std::string::npos);
    EXPECT_EQ(last.find("Next"), std::string::npos);
    context.clearBatch();
    window->draw(0);
    EXPECT_EQ(window->bodyLabel()->textState().glyphCount, 6);
    // Right-aligned in its 684-pixel box: the guide's text ends at the box's right edge.
    const float guideWidth = window->guideLabel()->textState().widest;
    EXPECT_FLOAT_EQ(window->guideLabel()->textX(), float(std::int32_t(684.0f - guideWidth)));
    manager->destroyProduct(window->getId(), true);

    // A single page: only "close"; losing the focus empties the guide.
    window = show("alone\0", 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(window->keyGuideText()).find("Turn"), std::string::npos);
    EXPECT_NE(std::string(window->keyGuideText()).find("Close"), std::string::npos);
    window->deactivate();
    EXPECT_STREQ(window->keyGuideText(), "");
}

TEST_F(GuiTipsWindowTest, TheLargeFontPlacesLongerPagesByTheirLineCount) {
    manager->setLargeFont(true);
    // Ten lines: no longer the short-page place; lifted by the lines the page leaves free.
    const std::string ten = lines(1, 10) + '\0' + '\0';
    GuiTipsWindow* window = show(ten.c_str(), 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pageCount(), 1);
    EXPECT_FLOAT_EQ(window->bodyLabel()->position.x, 235.0f);
    EXPECT_FLOAT_EQ(window->bodyLabel()->position.y, 184.0f + 26.0f * 0.6666667f);
    EXPECT_FLOAT_EQ(window->bodyLabel()->scaleX, 1.3333334f);
    manager->destroyProduct(window->getId(), true);
    // Eleven lines a page with the large font.
    const std::string twelve = lines(1, 12) + '\0' + '\0';
    window = show(twelve.c_str(), 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pageCount(), 2);
    EXPECT_EQ(std::string(window->firstPage()->text.text()), lines(1, 11));
}

// Terms of 24 and 48 pixels (12 a character): the shorter stands 12 pixels in and 24 before
// its description, the longer 12 before; a line without a separator stays as it is; a long
// description wraps behind an indent of the column and the gap (60 pixels: 0xFF 0x7C).
TEST_F(GuiTipsWindowTest, GlossaryTermsStandCentredInAColumnBeforeTheirDescriptions) {
    const GuiFont& font = manager->getFont(1);
    char* laid = formatGlossaryText(font, "ab  first thing@rabcd  second@rplainline", 640, 2, 1);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(std::string(laid), "\xFF\x4C" "ab" "\xFF\x58" "first thing" "@r" "abcd" "\xFF\x4C" "second" "@r"
                                 "plainline");
    GuiMemoryAllocator::free(laid);
    laid = formatGlossaryText(font, "abcd  aaaa bbbb cccc", 160, 2, 1);
    ASSERT_NE(laid, nullptr);
    const std::string wrapped(laid);
    GuiMemoryAllocator::free(laid);
    EXPECT_EQ(wrapped.find("abcd\xFF\x4C" "aaaa"), 0u) << wrapped;
    EXPECT_NE(wrapped.find("@r\xFF\x7C" "bbbb"), std::string::npos) << wrapped;
    EXPECT_NE(wrapped.find("@r\xFF\x7C" "cccc"), std::string::npos) << wrapped;
    // A text longer than the buffer is cut within its 1,024 bytes.
    std::string huge;
    for (int i = 0; i < 200; ++i) huge += "ab  cdefgh@r";
    laid = formatGlossaryText(font, huge.c_str(), 640, 2, 1);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(std::strlen(laid), 1022u);
    GuiMemoryAllocator::free(laid);

    // The glossary tip lays its given text out so before cutting it into pages.
    GuiTipsWindow* window = show("ab  x@rabcd  y\0", 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(window->firstPage()->text.text()).find("ab"), 0u) << "another tip is not laid out";
    manager->destroyProduct(window->getId(), true);
    const std::int32_t id = manager->createTipsWindowWithText("atps_000", "ab  x@rabcd  y", 0);
    frame();
    auto* glossary = dynamic_cast<GuiTipsWindow*>(manager->findProduct(id, true));
    ASSERT_NE(glossary, nullptr);
    glossary->open(false, true);
    for (int i = 0; i < 90 && !glossary->isActive(); ++i) frame();
    ASSERT_NE(glossary->firstPage(), nullptr);
    EXPECT_EQ(std::string(glossary->firstPage()->text.text()), "\xFF\x4C" "ab" "\xFF\x58" "x" "@r" "abcd" "\xFF\x4C" "y");
}

// Whether a text is whole characters to its end: no lead byte or "@" stands alone before the
// terminator.
bool endsOnACharacter(const char* text) {
    for (const char* p = text; *p;) {
        const bool pair = std::uint8_t(*p) >= 0x80 || *p == '@';
        if (pair && !p[1]) return false;
        p += pair ? 2 : 1;
    }
    return true;
}

// Glossaries longer than the buffer are cut before the first character that would cross its
// end, never inside a two-byte character or a code pair, whatever the alignment of the text.
TEST_F(GuiTipsWindowTest, ALongGlossaryIsCutAtACharacterWithinItsBuffer) {
    const GuiFont& font = manager->getFont(1);
    for (const char* lead : {"", "x", "xy"}) {
        SCOPED_TRACE(std::strlen(lead));
        std::string huge = lead;
        while (huge.size() < 3000) huge += "ab  \x82\xA0\x82\xA1@r";
        char* laid = formatGlossaryText(font, huge.c_str(), 640, 2, 1);
        ASSERT_NE(laid, nullptr);
        EXPECT_LE(std::strlen(laid), 1022u);
        EXPECT_GE(std::strlen(laid), 1018u) << "cut further back than one character";
        EXPECT_TRUE(endsOnACharacter(laid));
        GuiMemoryAllocator::free(laid);
        char* flowed = reflowLabelledText(font, huge.c_str(), false, 1);
        ASSERT_NE(flowed, nullptr);
        EXPECT_LE(std::strlen(flowed), 1022u);
        EXPECT_GE(std::strlen(flowed), 1019u);
        EXPECT_TRUE(endsOnACharacter(flowed));
        GuiMemoryAllocator::free(flowed);
    }
    // A term longer than the work buffer is measured on its whole characters.
    std::string term(301, 'a');
    for (int i = 0; i < 150; ++i) term += "\x82\xA0";
    char* laid = formatGlossaryText(font, (term + "  d").c_str(), 640, 2, 1);
    ASSERT_NE(laid, nullptr);
    EXPECT_TRUE(endsOnACharacter(laid));
    GuiMemoryAllocator::free(laid);
}

// Labelled lists: "X " labels indent their continuation lines by the letter and the space
// (12 + 12 pixels: 0xFF 0x58) within 540 pixels; without the large font breaks stay, with it
// a single break joins the lines and a double one stays a paragraph break.
TEST_F(GuiTipsWindowTest, LabelledListsIndentTheirContinuationLines) {
    const GuiFont& font = manager->getFont(1);
    std::string item = "A ";
    for (int i = 0; i < 12; ++i) item += i ? " word" : "word";
    // 12 words of 4 letters are 59 characters: 45 of 12 pixels fit 540 less the label.
    char* flowed = reflowLabelledText(font, (item + "@rB end").c_str(), false, 1);
    ASSERT_NE(flowed, nullptr);
    const std::string out(flowed);
    GuiMemoryAllocator::free(flowed);
    // The first line takes 8 words and their spaces (480 of 516 pixels); the label's own
    // width wraps it where the layout did, and the rest stands behind the indent.
    std::string first = "A ";
    for (int i = 0; i < 8; ++i) first += "word ";
    EXPECT_EQ(out, first + "\xFF\x58" "word word word word@rB end");

    flowed = reflowLabelledText(font, "one@rtwo@r@rthree", true, 1);
    ASSERT_NE(flowed, nullptr);
    EXPECT_EQ(std::string(flowed), "onetwo@r@rthree");
    GuiMemoryAllocator::free(flowed);
    flowed = reflowLabelledText(font, "one@rtwo", false, 1);
    ASSERT_NE(flowed, nullptr);
    EXPECT_EQ(std::string(flowed), "one@rtwo");
    GuiMemoryAllocator::free(flowed);
}

// Japanese with the large font: a full-width label opening the text writes no break before it
// and reads nothing before the text (the text stands at the very start of its allocation, so
// the address sanitizer sees any read before it); one after a single break gets its own.
TEST_F(GuiTipsWindowTest, AFullWidthLabelAtTheStartOfTheTextWritesNoBreak) {
    const GuiFont& font = manager->getFont(1);
    const char body[] = "\x82\x60\x82\xA0\x82\xA1";
    auto* exact = static_cast<char*>(std::malloc(sizeof body));
    std::memcpy(exact, body, sizeof body);
    char* flowed = reflowLabelledText(font, exact, true, 0);
    std::free(exact);
    ASSERT_NE(flowed, nullptr);
    const std::string out(flowed);
    GuiMemoryAllocator::free(flowed);
    EXPECT_EQ(out.rfind("\x82\x60", 0), 0u) << out;
    EXPECT_NE(out.find("\x82\xA0\x82\xA1"), std::string::npos) << out;

    flowed = reflowLabelledText(font, "\x82\xA0@r\x82\x61\x82\xA2", true, 0);
    ASSERT_NE(flowed, nullptr);
    EXPECT_NE(std::string(flowed).find("@r\x82\x61"), std::string::npos) << flowed;
    GuiMemoryAllocator::free(flowed);
}

// Pages of a font whose glyphs are wider than the line: the text ends with the lines before
// the glyph, at once (a line of no characters holds nothing).
TEST_F(GuiTipsWindowTest, AGlyphWiderThanTheLineEndsTheText) {
    TipsPageList list;
    paginateTipsText(list, manager->getFont(1), 1, 0, 0, 15, 2, "abc@rdef", 1);
    EXPECT_EQ(list.count, 1);
    ASSERT_NE(list.first, nullptr);
    EXPECT_STREQ(list.first->text.text(), "");
}

// The fuzz entry over damaged texts: page codes and breaks at the ends, open colour and literal
// spans, lone lead bytes, advance codes, every language's spaces; each input at every length.
TEST_F(GuiTipsWindowTest, FuzzEntryCutsDamagedTexts) {
    const std::vector<std::string> inputs = {
        std::string("\x01\x05\x03\x02" "@p@r@@p\x05@p\x05@r@r@p\xF9\x45" "ab@p", 24),
        std::string("\x00\x00\x00\x00" "\x81\x40\x81\x40 x@r\x82", 14),
        std::string("\x08\x3F\x13\x01" "\xA1\xA1 term  desc@r\x02\xFF\x7E" "long long long", 33),
        std::string("\x0A\x01\x01\x03" "\n\n\n\x05\x05\x04\x04\xFE\x41\x85", 14),
    };
    for (const std::string& in : inputs)
        for (std::size_t n = 4; n <= in.size(); ++n) GuiTipsTextFuzzEntry(reinterpret_cast<const std::uint8_t*>(in.data()), n);
}

bool hidden(const GuiActionObject& object) { return (object.flags & kObjectHidden) != 0; }
bool hidden(const GuiActionObject* object) { return object && hidden(*object); }

// A loader that keeps its tasks running until told, and the texture packs it "loads".
class PackLoader : public GuiLoadServices {
public:
    std::uint32_t menuCommand(const GuiLoadCommand& command) override {
        commands.push_back(command);
        return ++lastTask;
    }
    bool isTaskKnown(std::uint32_t task) override { return busy && task == lastTask; }
    void log(const char*) override {}
    std::vector<GuiLoadCommand> commands;
    std::uint32_t lastTask = 0;
    bool busy = true;
};

// A DDS file of ImageMagick as a "txbh" texture entry.
std::vector<std::uint8_t> magickTexture(const char* colour) {
    char folder[] = "/tmp/guitips_XXXXXX";
    if (!mkdtemp(folder)) return {};
    const std::string out = std::string(folder) + "/p.dds";
    const int status = std::system(("convert -size 8x4 xc:" + std::string(colour) +
                                    " -define dds:compression=none -define dds:mipmaps=0 DDS:" + out)
                                       .c_str());
    std::ifstream in(out, std::ios::binary);
    fixtures::TextureData data;
    data.payload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    rmdir(folder);
    if (status != 0 || data.payload.empty()) ADD_FAILURE() << "ImageMagick failed";
    return fixtures::WriteTextureData(data);
}

// Tips from the tips sheet with their picture packs, over a load manager whose loader double
// holds each pack until released, and a texture manager that gets the pack's textures.
class GuiTipsPicturesTest : public GuiTipsWindowTest {
protected:
    void SetUp() override {
        GuiTipsWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::test::addSheet("r_atclip",
                           {{"tips_pics", {{"sTitleStrId", "$tip_t"}, {"sHelpStrId", "$tip_p1"},
                                           {"sThumbnailId", "tutorial007"}, {"u4Category", "3"}, {"u8SortId", "9"}}},
                            {"tips_six", {{"sHelpStrId", "$tip_p1"}, {"sThumbnailId", "aclip0000012"},
                                          {"u4Category", "6"}}},
                            {"tips_014", {{"sHelpStrId", "$tip_p1"}, {"sThumbnailId", "tutorial007"}}},
                            {"tips_short", {{"sHelpStrId", "$tip_p1"}, {"sThumbnailId", "abc"}}}});
        texts_ = plainTable({{"$m_fltu_btn_00", "Next"}, {"$m_fltu_btn_01", "Close"}, {"$m_fltu_btn_02", "Turn"},
                             {"$m_fltu_btn_03", "Keys"}, {"$tip_p1", "first set"}, {"$tip_p2", "second set"},
                             {"$tip_p3", "third set"}});
        api::resetTextTable();
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        GuiTextureManager::createInstance();
        loads = GuiLoadManager::createInstance(&loader);
    }
    void TearDown() override {
        GuiLoadManager::destroyInstance();
        GuiTextureManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GuiTipsWindowTest::TearDown();
    }
    // The pack's textures arrive: snap_p<set>_<index> for each pair.
    void arrive(const std::vector<std::pair<int, int>>& pictures) {
        std::vector<pack::XkqEntrySpec> specs;
        for (auto [set, index] : pictures) {
            char name[24];
            formatSnapTextureName(name, sizeof name, set, index);
            specs.push_back({name, "txbh", magickTexture("red"), ""});
        }
        std::string error;
        ASSERT_TRUE(pack::buildTypedXkq(specs, &pack_, &error)) << error;
        GuiTextureManager::getInstance()->createTextures("tutorial", pack_.data(), std::uint32_t(pack_.size()), &loader);
        loader.busy = false;
    }
    GuiTipsWindow* open(const char* name) {
        const std::int32_t id = manager->createTipsWindow(name);
        frame();
        auto* window = dynamic_cast<GuiTipsWindow*>(manager->findProduct(id, true));
        if (window) window->open(false, true);
        return window;
    }
    void settle(GuiTipsWindow* window) {
        for (int i = 0; i < 90 && !window->isActive(); ++i) frame();
    }
    PackLoader loader;
    GuiLoadManager* loads = nullptr;
    std::vector<std::uint8_t> pack_;
};

TEST_F(GuiTipsPicturesTest, TextIdsOfPictureSetsAdvanceTheLastCharacter) {
    struct Case {
        const char* body;
        std::int32_t set;
        std::size_t size;
        const char* id;
    };
    const Case cases[] = {{"$tip_p1", 1, 17, "$tip_p1"}, {"$tip_p1", 3, 17, "$tip_p3"},
                          {"$tip_p1", 2, 5, "$tiq"}, {"", 4, 17, ""}, {nullptr, 2, 17, ""}};
    for (const Case& c : cases) {
        TipsRecord record;
        record.body = c.body;
        char id[17] = "junk";
        makeTipsTextId(id, c.size, record, c.set);
        EXPECT_STREQ(id, c.id) << (c.body ? c.body : "null") << " " << c.set;
    }
}

TEST_F(GuiTipsPicturesTest, SnapTextureNamesAndCounts) {
    struct Case {
        int set, index;
        const char* name;
    };
    for (const Case& c : {Case{3, 1, "snap_p03_1"}, Case{12, 0, "snap_p12_0"}, Case{1, 0, "snap_p01_0"}}) {
        char name[24];
        formatSnapTextureName(name, sizeof name, c.set, c.index);
        EXPECT_STREQ(name, c.name);
    }
    arrive({{1, 0}, {1, 1}, {2, 0}, {3, 1}});
    EXPECT_EQ(countSnapTextures(1), 2);
    EXPECT_EQ(countSnapTextures(2), 1);
    EXPECT_EQ(countSnapTextures(3), 0) << "the count stops at the first missing picture";
    EXPECT_EQ(countSnapTextures(4), 0);
}

// Pack names: "a..." asks for an automatic-clip pack, anything else a tutorial pack, numbered
// from the ninth character on; a name too short to carry the number asks for nothing.
TEST_F(GuiTipsPicturesTest, PackRequestsByKindAndNumber) {
    struct Case {
        const char* name;
        bool deferred;
        std::int32_t type, number, list;
    };
    const Case cases[] = {{"aXXXXXXX012", false, kLoadAutoClip, 12, kListA},
                          {"tXXXXXXX7", true, kLoadTutorial, 7, kListB},
                          {"zzzzzzzz99x", false, kLoadTutorial, 99, kListA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipPictureRequest holder;
        holder.request(c.name, c.deferred);
        ASSERT_FALSE(holder.isEmpty());
        EXPECT_EQ(holder.held()->type, c.type);
        EXPECT_EQ(holder.held()->argument, c.number);
        EXPECT_EQ(loads->listFirst(c.list), holder.held());
        EXPECT_TRUE(holder.isLoading());
        holder.release();
        EXPECT_TRUE(holder.isEmpty());
        EXPECT_FALSE(holder.isLoading());
        // Handed back: the manager drops it at its next turn.
        loader.busy = false;
        manager->update(0.0f);
        manager->update(0.0f);
        EXPECT_EQ(loads->listCount(c.list), 0);
        loader.busy = true;
    }
    for (const char* empty : {static_cast<const char*>(nullptr), "abc", "aXXXXXXX"}) {
        ClipPictureRequest holder;
        holder.request(empty, false);
        EXPECT_TRUE(holder.isEmpty()) << (empty ? empty : "null");
        EXPECT_FALSE(holder.isLoading());
        holder.release();  // nothing to hand back
    }
    EXPECT_EQ(loads->listCount(kListA) + loads->listCount(kListB), 0);
    // Loaded once the loader is done; a request the loader drops is handed back.
    ClipPictureRequest holder;
    holder.request("tXXXXXXX3", false);
    manager->update(0.0f);
    EXPECT_TRUE(holder.isLoading());
    loader.busy = false;
    manager->update(0.0f);
    EXPECT_FALSE(holder.isLoading());
    holder.releaseIfDropped();
    EXPECT_FALSE(holder.isEmpty()) << "a loaded pack is kept";
    loads->listFirst(kListA)->state = kLoadHeld;
    holder.releaseIfDropped();
    EXPECT_TRUE(holder.isEmpty());
}

TEST_F(GuiTipsPicturesTest, PicturesAreFramedRectanglesOfTheirOwnRecord) {
    GuiAutoClipPicture picture;
    ASSERT_NE(picture.frame(), nullptr) << "gr_btlparts01 holds the frame parts";
    picture.setHidden(true);
    picture.setPicture(2, 1, 410, 230);
    EXPECT_FALSE(hidden(picture));
    EXPECT_EQ(picture.width, 410);
    EXPECT_EQ(picture.height, 230);
    ASSERT_NE(picture.data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture.data), 10), "snap_p02_1");
    auto* frame = dynamic_cast<GuiPrimitiveRectangle*>(picture.frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 418);
    EXPECT_EQ(frame->height, 238);
    EXPECT_FLOAT_EQ(frame->position.x, -4.0f);
    picture.setFrameVisible(false);
    EXPECT_TRUE(hidden(frame));
    picture.setFrameVisible(true);
    EXPECT_FALSE(hidden(frame));
    // A missing texture still shows the rectangle, untextured, and draws.
    picture.update(0.0f);
    picture.draw(0);

    // Without the battle parts there is no frame, and the switch does nothing.
    packages()["system"] = package({});
    delete manager;
    manager = new GuiManager();
    setGuiManager(manager);
    manager->initialize();
    GuiAutoClipPicture bare;
    EXPECT_EQ(bare.frame(), nullptr);
    bare.setFrameVisible(true);
    bare.setPicture(1, 0, 512, 288);
    EXPECT_EQ(bare.getFirstChild(), nullptr);
}

// The window waits for its pack before it cuts the pages; each picture set's text becomes its
// pages with the pictures of that set the pack holds, set after set until the text table has
// no text for the next; the pictures stand by the two-picture layout.
TEST_F(GuiTipsPicturesTest, TheWindowWaitsForItsPackAndShowsEachSetsPictures) {
    GuiTipsWindow* window = open("tips_pics");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->hasRecord());
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(window->openingStep(), 1) << "still waiting for the pack";
    EXPECT_EQ(window->pageCount(), 0);
    ASSERT_FALSE(loader.commands.empty());
    EXPECT_EQ(loader.commands.back().number, 51);
    EXPECT_EQ(loader.commands.back().subKind, 3) << "a tutorial pack";
    EXPECT_EQ(loader.commands.back().value, 7);
    arrive({{1, 0}, {1, 1}, {2, 0}});
    settle(window);
    ASSERT_TRUE(window->isActive());
    ASSERT_EQ(window->pageCount(), 3);
    EXPECT_STREQ(window->firstPage()->text.text(), "first set");
    EXPECT_EQ(window->firstPage()->pictureCount, 2);
    EXPECT_EQ(window->firstPage()->next->pictureCount, 1);
    EXPECT_EQ(window->firstPage()->next->pictureSet, 2);
    EXPECT_EQ(window->firstPage()->next->next->pictureCount, 0) << "set 3's pictures are not in the pack";
    GuiAutoClipPicture* left = window->picture(0);
    GuiAutoClipPicture* right = window->picture(1);
    ASSERT_TRUE(left && right);
    EXPECT_FALSE(hidden(left));
    EXPECT_FALSE(hidden(right));
    EXPECT_FLOAT_EQ(left->position.x, 167.0f);
    EXPECT_FLOAT_EQ(left->position.y, 324.0f);
    EXPECT_FLOAT_EQ(right->position.x, 703.0f);
    EXPECT_EQ(left->width, 410);
    EXPECT_FALSE(hidden(left->frame()));
    press(io::pad::kLeftButtonRight);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(left->data), 10), "snap_p02_0");
    EXPECT_EQ(left->width, 512);
    EXPECT_FLOAT_EQ(left->position.x, 111.0f);
    EXPECT_TRUE(hidden(right));
    press(io::pad::kLeftButtonRight);
    EXPECT_TRUE(hidden(left));
    // Closed, the pack is handed back.
    press(0x20);
    for (int i = 0; i < 60 && window->stateByte() != GuiProduct::kClosed; ++i) frame();
    EXPECT_TRUE(window->pictureRequest().isEmpty());
    manager->destroyProduct(window->getId(), true);
}

TEST_F(GuiTipsPicturesTest, KindSixUnframedAndPacklessTips) {
    arrive({{1, 0}, {1, 1}});
    // Kind 6: one picture a page, from set 1, whatever the page's set.
    GuiTipsWindow* six = open("tips_six");
    ASSERT_NE(six, nullptr);
    settle(six);
    ASSERT_EQ(six->pageCount(), 3);
    EXPECT_EQ(loader.commands.back().subKind, 2) << "an automatic-clip pack";
    EXPECT_EQ(loader.commands.back().value, 12);
    press(io::pad::kLeftButtonRight);
    EXPECT_EQ(six->currentPage()->pictureCount, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(six->picture(0)->data), 10), "snap_p01_0");
    EXPECT_TRUE(hidden(six->picture(1)));
    manager->destroyProduct(six->getId(), true);
    // "tips_014" shows its pictures without frames.
    GuiTipsWindow* plain = open("tips_014");
    ASSERT_NE(plain, nullptr);
    settle(plain);
    ASSERT_FALSE(hidden(plain->picture(0)));
    EXPECT_TRUE(hidden(plain->picture(0)->frame()));
    manager->destroyProduct(plain->getId(), true);
    // A pack name too short to carry a number: no request, no pictures on any page.
    auto loadsAsked = [&] {
        int n = 0;
        for (const GuiLoadCommand& c : loader.commands) n += c.load == 1;
        return n;
    };
    const int asked = loadsAsked();
    GuiTipsWindow* bare = open("tips_short");
    ASSERT_NE(bare, nullptr);
    settle(bare);
    EXPECT_EQ(loadsAsked(), asked);
    EXPECT_TRUE(bare->pictureRequest().isEmpty());
    ASSERT_EQ(bare->pageCount(), 3);
    for (const TipsPage* p = bare->firstPage(); p; p = p->next) EXPECT_EQ(p->pictureCount, 0);
    EXPECT_TRUE(hidden(bare->picture(0)));
    manager->destroyProduct(bare->getId(), true);
    // No row and no texts: one empty page.
    GuiTipsWindow* none = open("tips_none");
    ASSERT_NE(none, nullptr);
    settle(none);
    EXPECT_FALSE(none->hasRecord());
    EXPECT_EQ(none->pageCount(), 1);
    EXPECT_STREQ(none->pageCounterText(), "1/1");
    manager->destroyProduct(none->getId(), true);
}

// Opened by a main menu's tips list, the tip is marked read, the window sits below the menu's
// header and cancel leaves from any page.
TEST_F(GuiTipsPicturesTest, AnOwnedWindowMarksItsTipReadAndCancelsFromAnyPage) {
    db::DatabaseMenu::createInstance();
    EXPECT_FALSE(db::isClipRead(3, 9));
    GuiProduct owner("#owner");
    auto* window = new GuiTipsWindow("tips_pics", nullptr, 0, &owner);
    EXPECT_TRUE(db::isClipRead(3, 9));
    EXPECT_FALSE(db::isClipRead(3, 8));
    ASSERT_NE(window->getRoot(), nullptr);
    EXPECT_FLOAT_EQ(window->getRoot()->position.y, 38.0f);
    manager->addProduct(window);
    EXPECT_TRUE(loader.commands.empty());
    window->open(false, true);
    frame();
    EXPECT_EQ(loads->listCount(kListB), 1) << "a menu's tip asks on the deferred queue";
    arrive({});
    settle(window);
    ASSERT_EQ(window->pageCount(), 3);
    EXPECT_EQ(window->pageIndex(), 0);
    press(0x80);
    EXPECT_NE(window->stateByte(), GuiProduct::kActive);
    EXPECT_EQ(sounds.played.back(), kClose);
    manager->destroyProduct(window->getId(), true);
    db::DatabaseMenu::destroyInstance();
}

// The window's frame of "gr_mainmenu": the header 740 with its label, the background 927, the
// frame 1264 whose row 1270 fades in and out and holds the title label 1281, and the guide's
// plate 948; the glyph sheets "gr303" and "gr304" for the caption and the counter.
std::vector<std::uint8_t> tipsFrameParts() {
    gr::Resource r;
    auto node = [&](std::uint32_t type, std::int32_t id, std::int32_t parent) -> gr::Component& {
        gr::Component c;
        c.type = type;
        c.id = id;
        c.parentId = parent;
        if (type == 5) c.tail = gr::textStyle(gr::TextStyle{});
        r.components.push_back(c);
        return r.components.back();
    };
    node(1, 740, -1);
    node(5, 741, 740);
    node(1, 927, -1);
    node(1, 1264, -1);
    gr::Component& row = node(1, 1270, 1264);
    row.actions = {gr::straightAction("in", 12, 0.0f, 1.0f, 30), gr::straightAction("out", 12, 1.0f, 0.0f, 30)};
    node(5, 1281, 1270);
    node(1, 948, -1);
    return gr::writeResource(r).bytes;
}

std::vector<std::uint8_t> tipsGlyphSheet() {
    gr::Resource r;
    gr::GlyphSheet sheet;
    sheet.texture = "glyphs";
    r.parts = gr::glyphSheetParts(sheet);
    return gr::writeResource(r).bytes;
}

class GuiTipsFrameTest : public GuiTipsPicturesTest {
protected:
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> systemEntries() override {
        return {{"gr_btlparts01", receiveTrees()},
                {"gr_mainmenu", tipsFrameParts()},
                {"gr303", tipsGlyphSheet()},
                {"gr304", tipsGlyphSheet()}};
    }
    static std::int32_t childCount(GuiActionObject* root, std::int32_t partsId) {
        std::int32_t n = 0;
        for (GuiActionObject* at = root ? root->getFirstChild() : nullptr; at; at = at->getNextSibling())
            n += at->partsId == partsId;
        return n;
    }
};

TEST_F(GuiTipsFrameTest, TheFrameCarriesTheTitleCaptionAndCounter) {
    GuiTipsWindow* window = open("tips_pics");
    ASSERT_NE(window, nullptr);
    arrive({});
    settle(window);
    GuiActionObject* root = window->getRoot();
    ASSERT_NE(window->framePart(), nullptr);
    EXPECT_EQ(window->framePart()->getParent(), root);
    ASSERT_NE(window->titleLabel(), nullptr);
    EXPECT_EQ(window->titleLabel()->partsId, 1281);
    auto* title = dynamic_cast<GuiTextLabel*>(window->titleLabel());
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->value().source(), "$tip_t") << "the record's title id";
    for (std::int32_t id : {740, 927, 948}) EXPECT_EQ(childCount(root, id), 1) << id;
    GuiActionObject* background = GuiActionObject::findById(root, 927);
    ASSERT_NE(background, nullptr);
    EXPECT_FLOAT_EQ(background->position.y, 142.0f);
    background->stopAction(3);
    background->playAction(3);
    EXPECT_TRUE(background->isActionPlaying(3)) << "the background fades with the frame's row";
    GuiActionObject* plate = GuiActionObject::findById(root, 948);
    EXPECT_FLOAT_EQ(plate->position.x, 1536.0f);
    EXPECT_FLOAT_EQ(plate->scaleX, -1.25f);
    GuiFontLabel* counter = window->counterLabel();
    ASSERT_NE(counter, nullptr);
    EXPECT_STREQ(window->pageCounterText(), "1/3");
    EXPECT_EQ(counter->glyphCount(), 3) << "the counter's text in glyphs";
    EXPECT_FLOAT_EQ(counter->position.x, 98.0f);
    EXPECT_FLOAT_EQ(counter->position.y, 144.0f);
    EXPECT_FLOAT_EQ(counter->scaleX, 0.8f);
    EXPECT_EQ(counter->fixedAdvance, 26);
    press(0x20);
    EXPECT_STREQ(window->pageCounterText(), "2/3");
    EXPECT_EQ(counter->glyphCount(), 3);
    manager->destroyProduct(window->getId(), true);
}

TEST_F(GuiTipsFrameTest, AMenusTipHasNoHeaderPlateOrGuideOfItsOwn) {
    db::DatabaseMenu::createInstance();
    GuiProduct owner("#owner");
    auto* window = new GuiTipsWindow("tips_pics", nullptr, 0, &owner);
    GuiActionObject* root = window->getRoot();
    EXPECT_NE(window->framePart(), nullptr);
    EXPECT_NE(window->counterLabel(), nullptr);
    EXPECT_EQ(window->guideLabel(), nullptr);
    EXPECT_EQ(childCount(root, 740), 0);
    EXPECT_EQ(childCount(root, 948), 0);
    delete window;
    db::DatabaseMenu::destroyInstance();
}

TEST_F(GuiTipsPicturesTest, WithoutTheMainMenusPartsTheWindowHasNoFrame) {
    GuiTipsWindow* window = open("tips_pics");
    ASSERT_NE(window, nullptr);
    arrive({});
    settle(window);
    EXPECT_EQ(window->framePart(), nullptr);
    EXPECT_EQ(window->titleLabel(), nullptr);
    EXPECT_EQ(window->counterLabel(), nullptr);
    EXPECT_STREQ(window->pageCounterText(), "1/3");
    EXPECT_NE(window->guideLabel(), nullptr);
    manager->destroyProduct(window->getId(), true);
}

// The rules window over a text of 40 lines (pages 1 and 2 of the rule text, 20 lines each;
// page 3 is not in the table): decide does nothing until the view has come to line 24, the
// next down then reaches the end (the guide gains "next"), decide accepts and closes; the top
// never passes line 25 and the end is silent.
class GuiSnsRuleWindowTest : public GuiTipsWindowTest {
protected:
    void SetUp() override {
        GuiTipsWindowTest::SetUp();
        texts_ = plainTable({{"$m_fltu_btn_00", "Next"}, {"$m_fltu_btn_01", "Close"}, {"$m_fltu_btn_02", "Turn"},
                             {"$g_sns_rule_p1", lines(1, 20)}, {"$g_sns_rule_p2", lines(21, 40)},
                             {"$g_oss_lic_p1", lines(1, 40, "c")}, {"$g_sns_n_ru_p1", lines(1, 16, "n")}});
        api::resetTextTable();
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        GuiSnsRuleWindow::ruleConfirmed = 1;
    }
    GuiSnsRuleWindow* openRule(std::int32_t mode) {
        auto* window = new GuiSnsRuleWindow(mode);
        manager->addProduct(window);
        window->open(false, true);
        for (int i = 0; i < 90 && !window->isActive(); ++i) frame();
        frame();
        sounds.played.clear();
        return window;
    }
    // One move, then the frames of its quarter-second scroll.
    void repeat(std::uint32_t buttons) {
        pad_.repeated = buttons;
        manager->handleInput();
        pad_.repeated = 0;
        for (int i = 0; i < 17; ++i) frame();
    }
};

TEST_F(GuiSnsRuleWindowTest, RulesAreAcceptedOnlyOnceReadToTheEnd) {
    GuiSnsRuleWindow* window = openRule(1);
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 0) << "a rules window clears the flag";
    ASSERT_TRUE(window->isActive());
    ASSERT_EQ(window->lines().lineCount(), 40);
    EXPECT_STREQ(window->lines().line(20), "l21");
    EXPECT_EQ(window->cursorLine(), 14);
    EXPECT_STREQ(window->cell(0)->textId, "l1");
    EXPECT_STREQ(window->keyGuideText(), "Turn\x81\x40" "Close");
    press(0x20);
    EXPECT_TRUE(window->isActive()) << "decide waits for the end";
    EXPECT_TRUE(sounds.played.empty());
    for (int i = 0; i < 24; ++i) repeat(io::pad::kLeftButtonDown);
    EXPECT_EQ(window->scrollPosition(), 24);
    ASSERT_NE(window->scrollBar(), nullptr);
    EXPECT_EQ(window->scrollBar()->total, 40);
    EXPECT_EQ(window->scrollBar()->itemPosition, 24) << "the bar follows the list";
    EXPECT_EQ(window->scrollBar()->height, 345);
    EXPECT_FALSE(window->endReached());
    EXPECT_EQ(sounds.played.size(), 24u);
    repeat(io::pad::kLeftButtonDown);
    EXPECT_TRUE(window->endReached());
    EXPECT_STREQ(window->keyGuideText(), "Turn\x81\x40" "Close\x81\x40" "Next");
    EXPECT_EQ(window->topLine(), 25);
    EXPECT_STREQ(window->cell(14)->textId, "l40");
    sounds.played.clear();
    repeat(io::pad::kLeftButtonDown);
    repeat(io::pad::kLeftButtonRight);
    EXPECT_EQ(window->topLine(), 25) << "the top never passes 40 - 15";
    EXPECT_TRUE(sounds.played.empty());
    // Pages back: 25 -> 10 -> 0, then silent.
    repeat(io::pad::kLeftButtonLeft);
    EXPECT_EQ(window->topLine(), 10);
    repeat(io::pad::kLeftButtonLeft);
    EXPECT_EQ(window->topLine(), 0);
    sounds.played.clear();
    repeat(io::pad::kLeftButtonUp);
    EXPECT_TRUE(sounds.played.empty());
    press(0x20);
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 1);
    EXPECT_EQ(sounds.played, std::vector<std::string>{kClose});
    manager->destroyProduct(window->getId(), true);
}

TEST_F(GuiSnsRuleWindowTest, PagesDownCancelAndLicence) {
    // Right pages on by 15 until fewer than 30 lines remain, then to the last page.
    GuiSnsRuleWindow* window = openRule(1);
    repeat(io::pad::kLeftButtonRight);
    EXPECT_EQ(window->topLine(), 15);
    repeat(io::pad::kLeftButtonRight);
    EXPECT_EQ(window->topLine(), 25);
    EXPECT_FALSE(window->endReached()) << "the move read the position before it";
    // With the end in view down does nothing; a line up and down again reach it.
    repeat(io::pad::kLeftButtonDown);
    EXPECT_FALSE(window->endReached());
    repeat(io::pad::kLeftButtonUp);
    repeat(io::pad::kLeftButtonDown);
    EXPECT_TRUE(window->endReached());
    // Cancel leaves the flag even at the end.
    press(0x80);
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 0);
    EXPECT_EQ(sounds.played.back(), kClose);
    manager->destroyProduct(window->getId(), true);
    // Licence mode: never "next", decide closes at once, the flag untouched.
    GuiSnsRuleWindow::ruleConfirmed = 1;
    GuiSnsRuleWindow* licence = openRule(0);
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 1);
    EXPECT_STREQ(licence->titleText(), "$g_oss_lic_t");
    EXPECT_STREQ(licence->lines().line(0), "c1");
    repeat(io::pad::kLeftButtonRight);
    EXPECT_STREQ(licence->keyGuideText(), "Turn\x81\x40" "Close");
    press(0x20);
    EXPECT_NE(licence->stateByte(), GuiProduct::kActive);
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 1);
    manager->destroyProduct(licence->getId(), true);
    // Area 1 reads its own rules; 16 lines are read at once.
    main::testing::resetRegionSettings();
    main::setLanguage(1);
    main::setArea(1);
    main::markRegionSettingsReady();
    GuiSnsRuleWindow* area = openRule(1);
    EXPECT_STREQ(area->titleText(), "$g_sns_n_ru_t");
    EXPECT_EQ(area->lines().lineCount(), 16);
    EXPECT_TRUE(area->endReached());
    press(0x20);
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 1);
    manager->destroyProduct(area->getId(), true);
}

// The message window's own drawing is in GuiMessageWindowTest.cpp.
using GuiMessageWindowDrawTest = GuiTipsWindowTest;

GuiFieldReceiveMessage* newestReceiveMessage(GuiManager* manager) {
    GuiFieldReceiveMessage* found = nullptr;
    for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
        if (auto* m = dynamic_cast<GuiFieldReceiveMessage*>(p)) found = m;
    return found;
}

// An item notice shows the item's name centred (a 60-pixel name with its label at x 20 is 84
// wide: x (1280 - 84) / 2), one icon of two; announcements stand at x 98; both at y 126.
TEST_F(GuiMessageWindowDrawTest, ReceivedMessagesShowTheirTextInTheirTree) {
    char name[16] = "$itm_potion";
    manager->showReceiveMessageFor(9, name, 3000);  // any other kind: type 2
    frame();
    GuiFieldReceiveMessage* item = newestReceiveMessage(manager);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type(), 2);
    EXPECT_EQ(item->getRoot()->partsId, 1500);
    ASSERT_NE(item->label(), nullptr);
    EXPECT_STREQ(item->label()->textId, "Potion");
    EXPECT_FLOAT_EQ(item->getRoot()->position.x, 598.0f);
    EXPECT_FLOAT_EQ(item->getRoot()->position.y, 126.0f);
    GuiActionObject* lastIcon = GuiActionObject::findById(item->getRoot(), 1504);
    GuiActionObject* firstIcon = GuiActionObject::findById(item->getRoot(), 1503);
    ASSERT_NE(lastIcon, nullptr);
    EXPECT_TRUE(lastIcon->flags & kObjectHidden);
    EXPECT_FALSE(firstIcon->flags & kObjectHidden);
    GuiRenderContext& context = manager->getRenderContext();
    context.clearBatch();
    item->draw(0);
    EXPECT_EQ(item->label()->textState().glyphCount, 6);
    EXPECT_EQ(context.getWritePosition(), (6u + 1u) * 6u * kGuiVertexStride) << "the name and the background";

    // The large font scales item notices at once, not announcements.
    for (std::int32_t kind : {0, 20}) {
        SCOPED_TRACE(kind);
        manager->showFieldReceiveMessage(kind, 3000);
        frame();
        GuiFieldReceiveMessage* other = newestReceiveMessage(manager);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->getRoot()->partsId, 1365);
        EXPECT_STREQ(other->label()->textId, "Reward");
        EXPECT_FLOAT_EQ(other->getRoot()->position.x, 98.0f);
        manager->setLargeFont(true);
        frame();
        EXPECT_FLOAT_EQ(item->getRoot()->scaleX, 1.3333334f);
        EXPECT_FLOAT_EQ(other->getRoot()->scaleX, 1.0f);
        manager->setLargeFont(false);
        frame();
        EXPECT_FLOAT_EQ(item->getRoot()->scaleX, 1.0f);
    }
}

// 3,000 ms keep a notice active for 2,000 once it has opened; then it closes and goes.
TEST_F(GuiMessageWindowDrawTest, AReceivedMessageStaysItsTimeLessASecond) {
    manager->showFieldReceiveMessage(7, 3000);
    frame();
    GuiFieldReceiveMessage* m = newestReceiveMessage(manager);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 5 && !m->isActive(); ++i) frame();
    ASSERT_TRUE(m->isActive());
    manager->update(1.0f);
    EXPECT_TRUE(m->isActive());
    manager->update(0.9f);
    EXPECT_TRUE(m->isActive());
    manager->update(0.1f);
    EXPECT_FALSE(m->isActive());
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(newestReceiveMessage(manager), nullptr) << "destroyed once closed";
}

// Over "gr_mainmenu" the window stands on the menus' background (taking the fades of the
// frame's row), inside the frame whose label carries its title, with the guide's plate; the
// list fades in after the rest.
class GuiSnsRuleFrameTest : public GuiTipsFrameTest {
protected:
    void SetUp() override {
        GuiTipsFrameTest::SetUp();
        texts_ = plainTable({{"$g_sns_rule_p1", lines(1, 40)}});
        api::resetTextTable();
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
    }
};

TEST_F(GuiSnsRuleFrameTest, TheWindowStandsInTheMenusFrameAndItsListEasesToANewLine) {
    auto* window = new GuiSnsRuleWindow(1);
    manager->addProduct(window);
    GuiActionObject* root = window->getRoot();
    ASSERT_NE(root, nullptr);
    std::vector<std::int32_t> parts;
    for (GuiActionObject* at = root->getFirstChild(); at; at = at->getNextSibling()) parts.push_back(at->partsId);
    ASSERT_GE(parts.size(), 3u);
    EXPECT_EQ(parts[0], GuiSnsRuleWindow::kBackgroundPart);
    EXPECT_EQ(parts[1], GuiSnsRuleWindow::kFramePart);
    EXPECT_EQ(parts[2], GuiSnsRuleWindow::kGuidePlatePart);
    GuiActionObject* background = root->getFirstChild();
    EXPECT_FLOAT_EQ(background->position.y, 142.0f);
    GuiActionObject* plate = background->getNextSibling()->getNextSibling();
    EXPECT_FLOAT_EQ(plate->scaleX, -1.25f);
    EXPECT_FLOAT_EQ(plate->position.x, 1536.0f);
    ASSERT_NE(window->framePart(), nullptr);
    GuiLabel* title = util::asLabel(GuiActionObject::findById(window->framePart(), GuiSnsRuleWindow::kTitlePart));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->textId, "$g_sns_rule_t");
    ASSERT_NE(window->list(), nullptr);

    window->open(false, true);
    for (int i = 0; i < 90 && !window->isActive(); ++i) frame();
    ASSERT_TRUE(window->isActive());
    frame();
    // One line down: the top is the new line at once, the view eases there over 250 ms.
    pad_.repeated = io::pad::kLeftButtonDown;
    manager->handleInput();
    pad_.repeated = 0;
    EXPECT_EQ(window->topLine(), 1);
    frame();
    const float early = window->shownTop();
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 0.5f);
    EXPECT_LT(window->list()->position.y, 208.0f) << "the list moves up by the part of a line passed";
    EXPECT_FALSE(window->cell(15)->flags & kObjectHidden) << "the row coming in shows";
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_GT(window->shownTop(), early);
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_FLOAT_EQ(window->shownTop(), 1.0f);
    EXPECT_FLOAT_EQ(window->list()->position.y, 208.0f);
    EXPECT_TRUE(window->cell(15)->flags & kObjectHidden);
    EXPECT_STREQ(window->cell(0)->textId, "l2");
    EXPECT_EQ(window->scrollBar()->itemPosition, 1);
    manager->destroyProduct(window->getId(), true);
}

}  // namespace
}  // namespace vireo::gui::test
