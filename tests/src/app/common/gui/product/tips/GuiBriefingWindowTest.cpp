// The briefing box on the manual clock over a started GUI: its line interval from the data
// sheet, the typing that slides and fades rows and reveals each line, fast-forward, the game's
// pause, the fixed layout, finishing early, review scrolling eased over half a second, the
// markers of "gr_btlparts01" and the clipped drawing.
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tips/GuiBriefingWindow.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/Ease.h>
#include <writers/GuiResourceWriter.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../GuiPackageFixture.h"

namespace vireo::gui::test {
namespace GuiBriefingWindowTest_ {
namespace {

namespace gr = guiresource;

// The markers 1006 and 1007: a component with one child, an in action (1) and a loop (2).
std::vector<std::uint8_t> markerParts() {
    gr::Resource r;
    // Parents go in before their children, and a child takes ten times its marker's id, 10060 and
    // 10070, so the ids stay apart.
    for (std::int32_t id : {1006, 1007}) {
        gr::Component c;
        c.id = id;
        c.actions = {gr::straightAction("in", 12, 0.0f, 1.0f, 6), gr::straightAction("loop", 12, 1.0f, 0.5f, 30, 1)};
        r.components.push_back(c);
        gr::Component child;
        child.id = id * 10;
        child.parentId = id;
        r.components.push_back(child);
    }
    return gr::writeResource(r).bytes;
}

// "l1@rl2@r..." : n short lines.
std::string briefingLines(int n) {
    std::string out;
    // Only lines after the first carry the break in front, so n = 3 gives "l1@rl2@rl3" with no
    // trailing break, and the box counts exactly n lines.
    for (int i = 1; i <= n; ++i) out += (i > 1 ? "@rl" : "l") + std::to_string(i);
    return out;
}

// Starts a GUI with one font and, if asked, the marker parts, and leaves the clock to the test:
// time passes in the box only through its update calls, in milliseconds.
class GuiBriefingWindowTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        // The packages are filled before the manager is initialized, so that it starts with them
        // in place.
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        if (withMarkers) packages()["system"] = package({{"gr_btlparts01", markerParts()}});
        ASSERT_TRUE(createProductIds());
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        // Resident sheets are reset here and again in TearDown, so rows added by one test do not
        // reach the next.
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
    }
    void TearDown() override {
        // The box goes first, while the manager and the datasheets it was built over still exist.
        // Left to the fixture's destructor it would outlive both.
        box.reset();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        delete manager;
        setGuiManager(nullptr);
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    static void setLanguage(std::int32_t language) {
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::markRegionSettingsReady();
    }
    // Replaces the box of an earlier call, so pointers from that call, to the box or to its lines,
    // are dead afterwards. The layout flag is set before the text because setText sorts the lines
    // into the fixed or the running list by it.
    GuiBriefingWindow* make(std::int32_t width, std::int32_t height, const char* text, bool fixed = false) {
        box.reset(new GuiBriefingWindow(width, height));
        box->fixedLayout = fixed ? 1 : 0;
        box->setText(text);
        return box.get();
    }
    // Runs the start delay out; the first line is due at the next update.
    void pastDelay() {
        // Two updates are needed: the one that uses up the delay shows no line, and the one of
        // zero length then shows the first. The extra millisecond is not taken off the first
        // line's time, so its timer starts at the full interval.
        box->update(GuiBriefingWindow::kStartDelayMs + 1.0f);
        box->update(0.0f);
    }
    // Fast-forwarded frames until the box is in review (bounded).
    void typeAll() {
        for (int i = 0; i < 2000 && !box->inReview(); ++i) {
            // The flag is set again for each frame because update clears it. A frame of 16 ms then
            // counts as 128, so a line of 2,000 ms takes about 16 frames and twenty lines about
            // 320, well within the bound.
            box->fastForward = 1;
            box->update(16.0f);
        }
        // A fatal assertion in a helper leaves only the helper; the calling test carries on after
        // it.
        ASSERT_TRUE(box->inReview());
    }

    // Read during SetUp, so a derived fixture must change it before calling the base SetUp.
    bool withMarkers = true;
    GuiManager* manager = nullptr;
    std::unique_ptr<GuiBriefingWindow> box;
};

TEST_F(GuiBriefingWindowTest, TheIntervalComesFromTheAreasAndLanguagesRow) {
    EXPECT_FLOAT_EQ(make(620, 240, "")->lineInterval(), 2000.0f) << "no row";
    // Two rows with different values show which one is picked: 1500 belongs to language 1 and 0 to
    // language 0. The default of 2,000 thus stands both for a missing row and for a zero.
    db::test::addSheet("r_vireo", {{"mn_bri_scr_jn", {{"fVal", "1500"}}}, {"mn_bri_scr_ja", {{"fVal", "0"}}}});
    EXPECT_FLOAT_EQ(make(620, 240, "")->lineInterval(), 1500.0f) << "language 1, area 0";
    setLanguage(0);
    EXPECT_FLOAT_EQ(make(620, 240, "")->lineInterval(), 2000.0f) << "a value of 0 keeps the default";
    EXPECT_FLOAT_EQ(box->startDelay(), GuiBriefingWindow::kStartDelayMs);
}

TEST_F(GuiBriefingWindowTest, CharactersPerLineByLanguageAndFont) {
    setLanguage(0);
    EXPECT_EQ(make(620, 240, "a")->charactersPerLine(), 30);
    setLanguage(1);
    EXPECT_EQ(make(620, 240, "a")->charactersPerLine(), 31);
    box->setLargeFont(true);
    EXPECT_EQ(box->charactersPerLine(), 23);
    EXPECT_FLOAT_EQ(box->lineHeight(), 34.0f);
    // Only whole rows count: 240 / 34 is 7.06, so 7. With the normal 26-pixel line the same box
    // holds 9.
    EXPECT_EQ(box->visibleRows(), 7);
    EXPECT_EQ(box->runningLines().count, 1) << "the text is laid out again";
}

TEST_F(GuiBriefingWindowTest, LinesComeInAtTheBottomRevealedAndSlideUpFading) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(12).c_str());
    ASSERT_EQ(b->visibleRows(), 9);
    ASSERT_EQ(b->runningLines().count, 12);
    b->update(500.0f);
    b->update(0.0f);
    EXPECT_EQ(b->shownCount(), 0) << "the start delay";
    pastDelay();
    BriefingLine* first = b->runningLines().first;
    ASSERT_NE(first->primitive, nullptr);
    // Rows count from 0 at the top, so the bottom one of nine is row 8, at y 208.
    EXPECT_FLOAT_EQ(first->primitive->position.y, 8.0f * 26.0f) << "the bottom row";
    EXPECT_TRUE(first->primitive->isRevealRunning());
    EXPECT_FLOAT_EQ(first->primitive->revealDuration(), float(first->width) * 2.0f) << "2 ms a pixel in language 1";
    EXPECT_EQ(first->row, 8);
    EXPECT_FLOAT_EQ(b->lineTimer(), 2000.0f);
    b->update(1000.0f);
    // The line glides through the whole interval: with 1,000 of 2,000 ms left it stands at 208 +
    // 13 - 26 = 195, and at the end of the interval it reaches row 7 at 182.
    EXPECT_FLOAT_EQ(first->primitive->position.y, 8.0f * 26.0f + 26.0f * 0.5f - 26.0f) << "half a row up";
    b->update(1000.0f);
    EXPECT_EQ(b->shownCount(), 2) << "the next line is due";
    EXPECT_EQ(first->row, 7);
    // Rows in the upper half fade: (row + e) / (V / 2).
    for (int i = 0; i < 7; ++i) b->update(2000.0f);
    ASSERT_EQ(b->shownCount(), 9);
    b->update(1000.0f);
    EXPECT_EQ(first->row, 0);
    // Half of nine rows is 4 in whole numbers. In row 0 with half the interval left the alpha is
    // 0.5 / 4 * 255 = 31.875, cut to 31.
    EXPECT_EQ(first->primitive->colorTop()[3], std::uint8_t((0.0f + 0.5f) / 4.0f * 255.0f));
    b->update(1000.0f);
    EXPECT_EQ(b->aboveLines().count, 1) << "the tenth line pushes the first out at the top";
    // The line itself lives on in the list above, so the pointer is still good; only its primitive
    // is given up.
    EXPECT_EQ(first->primitive, nullptr);
}

TEST_F(GuiBriefingWindowTest, FastForwardRunsEightTimesFasterAndRevealsAtOnce) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(4).c_str());
    pastDelay();
    b->fastForward = 1;
    // 125 ms count as 1,000, which leaves half of the first line's 2,000; the second such update
    // brings the next line.
    b->update(125.0f);
    EXPECT_FLOAT_EQ(b->lineTimer(), 1000.0f);
    EXPECT_EQ(b->fastForward, 0) << "taken by the update";
    EXPECT_FALSE(b->runningLines().first->primitive->isRevealRunning());
    b->fastForward = 1;
    b->update(125.0f);
    ASSERT_EQ(b->shownCount(), 2);
    EXPECT_FALSE(b->runningLines().at(1)->primitive->isRevealRunning()) << "revealed from the frame it is shown in";
}

TEST_F(GuiBriefingWindowTest, APausedGameFreezesTheBoxUnlessItKeepsRunning) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(4).c_str());
    manager->setPauseMode(true, 0x40);
    b->update(5000.0f);
    EXPECT_FLOAT_EQ(b->startDelay(), GuiBriefingWindow::kStartDelayMs);
    b->keepRunning = 1;
    b->update(5000.0f);
    // The delay stops at zero although 5,000 ms exceed it, and this update shows no line yet.
    EXPECT_FLOAT_EQ(b->startDelay(), 0.0f);
    manager->setPauseMode(false, 0x40);
    b->keepRunning = 0;
    // With the delay already used up, the next running update would show the first line, so a
    // count of 0 can only come from this flag.
    b->paused = 1;
    b->update(5000.0f);
    EXPECT_EQ(b->shownCount(), 0) << "the owner's pause";
}

TEST_F(GuiBriefingWindowTest, TheFixedLayoutTypesATextThatFitsInPlace) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(9).c_str(), true);
    EXPECT_EQ(b->fixedLines().count, 9);
    EXPECT_EQ(b->runningLines().count, 0);
    pastDelay();
    for (int i = 0; i < 3; ++i) b->update(2000.0f);
    BriefingLine* third = b->fixedLines().at(2);
    ASSERT_NE(third->primitive, nullptr);
    // In the sliding layout these 10 ms would move the line off its row; here it stays at y 52.
    b->update(10.0f);
    EXPECT_FLOAT_EQ(third->primitive->position.y, 2.0f * 26.0f) << "each line in its own row";
    typeAll();
    EXPECT_FLOAT_EQ(b->fixedLines().last->primitive->position.y, 8.0f * 26.0f);
    EXPECT_EQ(b->reviewIndex(), 0);
    // This frees the first box, so b and third must not be used from here on.
    GuiBriefingWindow* slides = make(620, 240, briefingLines(10).c_str(), true);
    EXPECT_EQ(slides->fixedLines().count, 0) << "one line more than the box slides";
    EXPECT_EQ(slides->runningLines().count, 10);
}

TEST_F(GuiBriefingWindowTest, FinishingEarlyNeedsThreeQuartersOfTheBox) {
    GuiBriefingWindow* b = make(620, 210, briefingLines(20).c_str());
    // 210 / 26 is 8.07, so eight rows, and a quarter of the box is 2.
    ASSERT_EQ(b->visibleRows(), 8);
    pastDelay();
    while (b->shownCount() < 5) b->update(2000.0f);
    b->finishTyping();
    EXPECT_FALSE(b->inReview()) << "8 - 5 is not below 2";
    while (b->shownCount() < 7) b->update(2000.0f);
    b->finishTyping();
    // With seven shown one row is free, and 1 is below 2. Six shown would leave 2 and still be
    // refused.
    EXPECT_TRUE(b->inReview());
    // The lines not yet typed stay in the list; review only adds enough empty ones to fill the box
    // above those shown.
    EXPECT_EQ(b->runningLines().count, 20 + 1) << "one empty line above the seven shown";
}

TEST_F(GuiBriefingWindowTest, EnteringReviewEarlyPutsNoNegativeCountOfLines) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(12).c_str());
    pastDelay();
    while (b->shownCount() < 3) b->update(2000.0f);
    b->enterReview();
    // Three shown lines less nine rows would be -6, so the count is held at 0 and six empty lines
    // fill the box.
    EXPECT_EQ(b->aboveLines().count, 0);
    EXPECT_EQ(b->runningLines().count, 12 + 6);
    EXPECT_FLOAT_EQ(b->reviewProgress(), 500.0f) << "nothing to scroll to";
}

TEST_F(GuiBriefingWindowTest, ReviewScrollsALineEasedOverHalfASecond) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(20).c_str());
    pastDelay();
    typeAll();
    // 640 ms let the glide that entering review may start run out, so the scroll below begins from
    // rest.
    for (int i = 0; i < 40; ++i) b->update(16.0f);
    ASSERT_FLOAT_EQ(b->reviewProgress(), 500.0f);
    const std::int32_t index = b->reviewIndex();
    const float from = b->reviewOffset();
    EXPECT_FLOAT_EQ(from, float(index) * 26.0f);
    b->scrollUp();
    EXPECT_EQ(b->reviewIndex(), index - 1);
    b->update(250.0f);
    const float s = Gf::easeSineIn(0.5f);
    // The offset is a blend of the old and the new top by the eased share of the time, here 250 of
    // 500 ms.
    EXPECT_NEAR(b->reviewOffset(), (1.0f - s) * from + s * (from - 26.0f), 1e-3f);
    b->update(100.0f);
    // The glide is at 350 of 500 ms, past half, so the next scroll is taken; the one after comes
    // at only 10 ms and is refused.
    b->scrollUp();
    EXPECT_EQ(b->reviewIndex(), index - 2) << "a scroll half done takes the next";
    b->update(10.0f);
    b->scrollUp();
    EXPECT_EQ(b->reviewIndex(), index - 2) << "one not half done refuses it";
    b->update(500.0f);
    EXPECT_FLOAT_EQ(b->reviewOffset(), float(index - 2) * 26.0f);
    EXPECT_EQ(b->aboveLines().count, index - 2);
    EXPECT_NE(b->runningLines().first->primitive, nullptr) << "the first shown line";
    // Lines move between the two lists, so their sum is the whole text: 20 lines less 9 rows make
    // 11 the last top line.
    const std::int32_t last = b->runningLines().count + b->aboveLines().count - b->visibleRows();
    for (int i = 0; i < 40; ++i) {
        b->scrollDown();
        // A full half second after each scroll ends its glide; otherwise the next one could be
        // refused.
        b->update(500.0f);
    }
    EXPECT_EQ(b->reviewIndex(), last) << "the last line stays in the box";
}

TEST_F(GuiBriefingWindowTest, AtEitherEndOfTheReviewAScrollChangesNothing) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(20).c_str());
    pastDelay();
    typeAll();
    for (int i = 0; i < 40; ++i) b->update(16.0f);
    for (int i = 0; i < 40; ++i) {
        b->scrollDown();
        b->update(500.0f);
    }
    const std::int32_t last = b->reviewIndex();
    b->scrollDown();
    EXPECT_EQ(b->reviewIndex(), last);
    EXPECT_FLOAT_EQ(b->reviewProgress(), 500.0f) << "no glide restarts at the last line";
    for (int i = 0; i < 40; ++i) {
        b->scrollUp();
        b->update(500.0f);
    }
    ASSERT_EQ(b->reviewIndex(), 0);
    b->scrollUp();
    EXPECT_FLOAT_EQ(b->reviewProgress(), 500.0f) << "nor at the first";
    EXPECT_FLOAT_EQ(b->reviewOffset(), 0.0f);
}

TEST_F(GuiBriefingWindowTest, AnEmptyLineHoldsABlockOfItsOwn) {
    BriefingLine line("", 0, 0);
    ASSERT_NE(line.text, nullptr);
    EXPECT_EQ(line.text[0], '\0');
    // Both texts are empty, so the pointers are compared, not the contents.
    EXPECT_NE(line.text, GuiString::emptyText()) << "a one-byte block of the GUI heap";
}

TEST_F(GuiBriefingWindowTest, MarkersShowWhileTheTextGoesOnAndLoopAfterTheirIn) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(12).c_str());
    ASSERT_NE(b->topMarker(), nullptr);
    ASSERT_NE(b->bottomMarker(), nullptr);
    EXPECT_FLOAT_EQ(b->topMarker()->position.y, -5.0f);
    // The bottom marker stands at half the width and 5 pixels below the box, the top one 5 pixels
    // above it.
    EXPECT_FLOAT_EQ(b->bottomMarker()->position.x, 310.0f);
    EXPECT_FLOAT_EQ(b->bottomMarker()->position.y, 245.0f);
    EXPECT_TRUE(b->bottomMarker()->isActionPlaying(1)) << "lines to come";
    EXPECT_TRUE(b->topMarker()->isActionPlaying(3));
    b->update(200.0f);
    EXPECT_FALSE(b->bottomMarker()->isActionPlaying(1));
    EXPECT_TRUE(b->bottomMarker()->isActionPlaying(2)) << "the in gives way to the loop";
    make(620, 240, "");
    // Checked through box, because making the second window freed the one b points to.
    EXPECT_TRUE(box->bottomMarker()->isActionPlaying(3)) << "an empty text";
    EXPECT_FALSE(box->bottomMarker()->isActionPlaying(1));
}

class GuiBriefingWindowBareTest : public GuiBriefingWindowTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, which decides by it whether the "system" package exists at
        // all.
        withMarkers = false;
        GuiBriefingWindowTest::SetUp();
    }
};

TEST_F(GuiBriefingWindowBareTest, WithoutTheBattlePartsTheBoxTypesWithoutMarkers) {
    GuiBriefingWindow* b = make(620, 240, briefingLines(3).c_str());
    EXPECT_EQ(b->topMarker(), nullptr);
    EXPECT_EQ(b->bottomMarker(), nullptr);
    pastDelay();
    typeAll();
    EXPECT_EQ(b->runningLines().count, 3 + 6) << "six empty rows above the three typed";
    EXPECT_NE(b->runningLines().last->primitive, nullptr);
}

TEST_F(GuiBriefingWindowTest, DrawingClipsTheLinesToTheBox) {
    struct Case {
        std::int32_t language;
        std::int32_t width;
    };
    for (const Case& c : {Case{1, 620 + 8}, Case{10, 620 + 16}}) {
        setLanguage(c.language);
        GuiBriefingWindow* b = make(620, 240, briefingLines(3).c_str());
        b->position = GuiActionObject::Vector(100.0f, 50.0f, 0.0f, 1.0f);
        // The position is written directly, so the object is marked dirty by hand for the draw to
        // take it up.
        b->flags |= kObjectDirty;
        pastDelay();
        GuiRenderContext& context = manager->getRenderContext();
        b->draw(b->drawLayer);
        const std::int32_t* clip = context.getScissorRequest();
        // The clip starts 4 pixels left of the box in both languages; the rest of the added width,
        // 4 pixels or 12, lies on the right.
        EXPECT_EQ(clip[0], 96) << c.language;
        EXPECT_EQ(clip[1], 50);
        EXPECT_EQ(clip[2], c.width);
        EXPECT_EQ(clip[3], 240);
        // The requested rectangle can still be read after the draw, but the test itself is off
        // again.
        EXPECT_FALSE(context.getScissorTest()) << "the markers draw outside the clip";
    }
}

}  // namespace
}  // namespace GuiBriefingWindowTest_
}  // namespace vireo::gui::test
