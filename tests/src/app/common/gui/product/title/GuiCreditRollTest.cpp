// The credit roll: its pack and interval record by area, the markup of its lines (titles with
// columns, name groups, headings, pictures, paragraph blocks and their buffer), the layout
// table with its scale-down, the emission 42 pixels an interval apart, the end logos and the
// settings page's roll without them, and a roll with no pack to read that still ends.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/title/GuiCreditRoll.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../GuiScreenFixture.h"

namespace vireo::gui::test {
namespace {

using Markup = GuiCreditMarkup;

// Feeds short texts to the markup reader, numbers to the static layout functions and whole rolls
// to the screen fixture. The reader is a cursor: reset gives it text, area and language, and next
// hands out one row at a time until kEnd. A roll is opened, brought to its active state and then
// moved by frames of chosen length, so its positions can be worked out from 42 pixels in 500 ms.
// The text normally comes through the constructor, while the last test opens a roll through the
// manager with no text at all.
TEST(GuiCreditRollChoice, PackAndIntervalLetterByAreaAndLanguage) {
    struct Case {
        std::int32_t area, language, pack;
        char letter;
    };
    // Area 5 is listed twice because its answer turns on the language: 0 gives 63 and 'j', 3 gives
    // 62 and 'n'. Area 9 shows that the two functions do not fall back together: it gets pack 63
    // but the letter 'n'.
    const Case cases[] = {{0, 3, 63, 'j'}, {2, 1, 61, 'a'}, {5, 0, 63, 'j'}, {5, 3, 62, 'n'}, {6, 9, 62, 'n'},
                          {3, 0, 62, 'n'}, {1, 1, 62, 'n'}, {4, 2, 62, 'n'}, {9, 0, 63, 'n'}};
    for (const Case& c : cases) {
        EXPECT_EQ(GuiCreditRoll::packNumber(c.area, c.language), c.pack) << c.area << "/" << c.language;
        EXPECT_EQ(GuiCreditRoll::intervalLetter(c.area, c.language), c.letter) << c.area << "/" << c.language;
    }
}

// Holds the texts as strings of its own, because the reader they came from is local to rows and
// gone when the result is compared.
struct Seen {
    Markup::Kind kind;
    std::vector<std::string> texts;
    std::vector<std::int32_t> layouts;
};

std::vector<Seen> rows(const char* text, std::int32_t area = 1, std::int32_t language = 1) {
    Markup m;
    m.reset(text, area, language);
    std::vector<Seen> out;
    // The bound stops the loop if the reader never reports its end. The end row itself is not part
    // of the result.
    for (int guard = 0; guard < 100; ++guard) {
        const Markup::Row r = m.next();
        if (r.kind == Markup::kEnd) break;
        Seen s{r.kind, {}, {}};
        for (std::int32_t i = 0; i < r.count; ++i) {
            s.texts.push_back(r.items[i].text);
            s.layouts.push_back(r.items[i].layout);
        }
        out.push_back(s);
    }
    return out;
}

TEST(GuiCreditMarkupRows, TitlesSetTheColumnsOfTheNamesAfterThem) {
    const auto r = rows("Staff,3\n\ta\n\tb\n\tc\n\td\n\te\nCast\n\tf\tg\n\th\n");
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].texts, (std::vector<std::string>{"Staff"}));
    EXPECT_EQ(r[1].texts, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r[1].layouts, (std::vector<std::int32_t>{3, 4, 5}));
    EXPECT_EQ(r[2].texts, (std::vector<std::string>{"d", "e"}));
    // The layout follows the number of names in the row, not the title's count: the two names left
    // over from three columns get the pair 1 and 2, and a single name gets 0.
    EXPECT_EQ(r[2].layouts, (std::vector<std::int32_t>{1, 2}));
    // A title without a count goes back to one column, where a second tab splits the line.
    EXPECT_EQ(r[4].texts, (std::vector<std::string>{"f", "g"}));
    EXPECT_EQ(r[4].layouts, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(r[5].layouts, (std::vector<std::int32_t>{0}));
}

TEST(GuiCreditMarkupRows, FourColumnsAndTheSpecialCodeEndAGroupEarly) {
    const auto four = rows("Many,4\n\ta\n\tb\n\tc\n\td\n\te\n");
    ASSERT_EQ(four.size(), 3u);
    EXPECT_EQ(four[1].layouts, (std::vector<std::int32_t>{6, 7, 8, 9}));
    EXPECT_EQ(four[2].layouts, (std::vector<std::int32_t>{0}));
    // Area 0: (0x81, 0x63) after the tab starts a group of its own.
    const auto early = rows("Staff,3\n\ta\n\t\x81\x63x\n\tb\n", 0, 0);
    // The marked line closes the group holding "a" and opens the next, which "b" then joins.
    // Without the mark all three names would fill one row, leaving two rows in total.
    ASSERT_EQ(early.size(), 3u);
    EXPECT_EQ(early[1].texts, (std::vector<std::string>{"a"}));
    EXPECT_EQ(early[2].texts.size(), 2u);
    // Other areas stop at (L, 0x45), L being 0x85 outside the languages 8-10.
    const auto other = rows("Staff,3\n\ta\n\t\x85\x45x\n", 3, 1);
    // In the literal, the x after the code ends the hex escape because it is not a hex digit. A
    // letter from a to f in its place would be read as part of the number.
    ASSERT_EQ(other.size(), 3u);
    EXPECT_EQ(other[1].texts.size(), 1u);
    const auto notStop = rows("Staff,3\n\ta\n\t\x85\x45x\n", 3, 9);
    // With another lead byte the same two bytes are ordinary text, so both names share the row
    // after the title.
    ASSERT_EQ(notStop.size(), 2u) << "language 9 has lead 0x80";
}

TEST(GuiCreditMarkupRows, HeadingsPicturesEmptyLinesAndBars) {
    Markup m;
    m.reset("<Heading\n<  logo.dds\n\n|Bar title\r\n", 1, 1);
    Markup::Row r = m.next();
    EXPECT_STREQ(r.items[0].text, "Heading");
    EXPECT_EQ(r.items[0].colour, 1);
    EXPECT_FALSE(r.items[0].picture);
    r = m.next();
    EXPECT_TRUE(r.items[0].picture);
    // A picture row gives the bare name: the blanks before it and the extension are gone.
    EXPECT_STREQ(r.items[0].text, "logo");
    // The empty line is a row of its own and is not skipped.
    EXPECT_EQ(m.next().kind, Markup::kEmpty);
    r = m.next();
    EXPECT_STREQ(r.items[0].text, "Bar title") << "the bar and the carriage return go";
    EXPECT_EQ(r.items[0].colour, 2);
    EXPECT_FLOAT_EQ(r.items[0].scale, 0.8f);
    EXPECT_EQ(m.next().kind, Markup::kEnd);
}

TEST(GuiCreditMarkupRows, LinesAreCutAndConvertedByArea) {
    const std::string longLine(300, 'x');
    Markup m;
    m.reset(longLine.c_str(), 1, 1);
    char line[Markup::kLineSize];
    ASSERT_TRUE(m.readLine(line));
    // Of the 300 characters 255 are kept, followed by the terminating zero.
    EXPECT_EQ(std::strlen(line), 255u);
    // In area 2 a pair is rewritten as a whole: 0xA7 becomes 0x53 and 0xA8 becomes 0x54, while the
    // new lead byte depends on the language, 0x85 for 1 and 0x80 for 9.
    m.reset("\xA1\xA7\xA1\xA8", 2, 1);
    ASSERT_TRUE(m.readLine(line));
    EXPECT_EQ(std::string(line), "\x85\x53\x85\x54");
    m.reset("\xA1\xA7", 2, 9);
    ASSERT_TRUE(m.readLine(line));
    EXPECT_EQ(std::string(line), "\x80\x53");
    // Area 5 text already has the 0x85 lead, so only that byte changes, and only for language 8 of
    // the two tried here. The plain "a" passes through.
    m.reset("a\x85\x40", 5, 8);
    ASSERT_TRUE(m.readLine(line));
    EXPECT_EQ(std::string(line), "a\x80\x40");
    m.reset("a\x85\x40", 5, 1);
    ASSERT_TRUE(m.readLine(line));
    EXPECT_EQ(std::string(line), "a\x85\x40");
}

TEST(GuiCreditMarkupRows, BlocksAreReadAheadAndCutAtTheirBuffer) {
    Markup m;
    m.reset("::\nfirst line\nsecond\n::\nAfter\n", 1, 1);
    EXPECT_EQ(m.next().kind, Markup::kBlockOpen);
    // The whole block is available as soon as it opens, yet its lines still come out one by one as
    // rows afterwards. Reading ahead does not move the cursor past them.
    EXPECT_STREQ(m.blockText(), "first line\nsecond\n");
    Markup::Row r = m.next();
    EXPECT_EQ(r.items[0].layout, GuiCreditRoll::kBlockLayout);
    EXPECT_TRUE(r.items[0].blockFont);
    EXPECT_EQ(m.next().items[0].layout, GuiCreditRoll::kBlockLayout);
    EXPECT_EQ(m.next().kind, Markup::kBlockClose);
    // Closing the block also ends its layout, so the next line is back to the single centred
    // column.
    EXPECT_EQ(m.next().items[0].layout, 0);
}

TEST(GuiCreditRollLayout, ColumnsPlaceAndScaleDownTheirItems) {
    struct Case {
        std::int32_t layout;
        float width, scale, x, scaleOut;
    };
    // The column is 156.42 wide, and a text of 700 is over that even at the scale of 0.9 it came
    // with. The result is the column over the unscaled width, about 0.223, and replaces the 0.9
    // instead of multiplying it.
    const float narrow = 156.42f / 700.0f;
    const Case cases[] = {
        {0, 100.0f, 1.0f, (1088.0f - 100.0f) / 2.0f + 96.0f, 1.0f},
        {1, 100.0f, 1.0f, 520.0f, 1.0f},
        {2, 100.0f, 1.0f, 660.0f, 1.0f},
        {3, 700.0f, 0.9f, 368.0f, narrow},
        {4, 100.0f, 1.0f, 559.42f + 28.21f, 1.0f},
        {9, 100.0f, 1.0f, 844.74f + 29.87f, 1.0f},
        {0, 2000.0f, 1.0f, 96.0f, 1088.0f / 2000.0f},
    };
    for (const Case& c : cases) {
        float x = 0.0f, scale = 0.0f;
        GuiCreditRoll::placeText(c.layout, c.width, c.scale, 0.0f, &x, &scale);
        EXPECT_NEAR(x, c.x, 0.01f) << c.layout;
        EXPECT_NEAR(scale, c.scaleOut, 0.0001f) << c.layout;
    }
    float x = 0.0f, scale = 0.0f;
    GuiCreditRoll::placeText(GuiCreditRoll::kBlockLayout, 50.0f, 0.8f, 400.0f, &x, &scale);
    // A block line is placed by the width of the block, 400, not by its own 50, so the lines of a
    // block share one left edge at 440.
    EXPECT_FLOAT_EQ(x, (1088.0f - 400.0f) / 2.0f + 96.0f);
    // Centred like a line of text: (1088 - 88) / 2 + 96.
    EXPECT_FLOAT_EQ(GuiCreditRoll::pictureX(88.0f), 596.0f);
}

class GuiCreditRollTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        // Region settings are shared by the whole program, so they are reset before and after each
        // test, and the language is set before they are marked ready.
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
    }
    void TearDown() override {
        main::testing::resetRegionSettings();
        GuiScreenTest::TearDown();
    }
    // Frames of ms until the roll is active (at most 100).
    void untilActive(GuiCreditRoll* roll, float ms = 16.0f) {
        // Gives up silently after 100 frames, so a test that depends on the active state checks it
        // itself. With 0 ms the roll becomes active without moving, which leaves the first line
        // exactly at its entry height.
        for (int i = 0; i < 100 && roll->stateByte() != GuiProduct::kActive; ++i) frame(ms / 1000.0f);
    }
    std::vector<float> ys(GuiCreditRoll* roll) {
        std::vector<float> out;
        for (GuiActionObject* c = roll->list()->getFirstChild(); c; c = c->getNextSibling()) out.push_back(c->position.y);
        return out;
    }
};

TEST_F(GuiCreditRollTest, ABlockLongerThanItsBufferIsCutWithAReport) {
    Markup m;
    std::string big = "::\n" + std::string(5000, 'y') + "\n::\n";
    reports();
    m.reset(big.c_str(), 1, 1);
    EXPECT_EQ(m.next().kind, Markup::kBlockOpen);
    // The buffer keeps 4095 characters and the terminating zero, and the block still opens with
    // the part that fitted.
    EXPECT_EQ(std::strlen(m.blockText()), 4095u);
    EXPECT_EQ(count(reports(), "ライセンスを先読みするバファが足りなかった！"), 1);
}

TEST_F(GuiCreditRollTest, LinesEnterAnIntervalApartAndRiseFortyTwoPixelsAnInterval) {
    auto* roll = new GuiCreditRoll("One\nTwo\nThree\n");
    roll->open(false, true);
    untilActive(roll, 0.0f);
    ASSERT_EQ(roll->stateByte(), GuiProduct::kActive);
    EXPECT_EQ(ys(roll), (std::vector<float>{760.0f}));
    // One whole interval of 500 ms: the first line rises 42 pixels and the second enters where the
    // first began.
    frame(0.5f);
    std::vector<float> y = ys(roll);
    ASSERT_EQ(y.size(), 2u);
    EXPECT_NEAR(y[0], 760.0f - 42.0f, 0.01f);
    EXPECT_NEAR(y[1], 760.0f, 0.01f);
    frame(0.25f);
    y = ys(roll);
    ASSERT_EQ(y.size(), 2u) << "the third line waits for its interval";
    // Half an interval lifts both lines by 21, so the gap between them stays the same.
    EXPECT_NEAR(y[0] - y[1], -42.0f, 0.01f);
}

TEST_F(GuiCreditRollTest, ABlockComesEveryQuarterSecondTwentyOnePixelsApart) {
    auto* roll = new GuiCreditRoll("::\na\nb\nc\n::\n");
    roll->open(false, true);
    untilActive(roll, 0.0f);
    // Inside a block the interval is halved but the speed is not: 42 pixels in 500 ms make 21 in
    // 250 ms, hence the closer lines.
    EXPECT_FLOAT_EQ(roll->interval(), 250.0f);
    frame(0.25f);
    const std::vector<float> y = ys(roll);
    ASSERT_EQ(y.size(), 2u);
    EXPECT_NEAR(y[1] - y[0], 21.0f, 0.01f);
}

TEST_F(GuiCreditRollTest, AnEmptyRollShowsBothLogosAndCloses) {
    auto* roll = new GuiCreditRoll("");
    // Taken now because the roll is destroyed by the end of the test, when only the manager can be
    // asked about it.
    const std::int32_t id = roll->getId();
    roll->open(false, true);
    untilActive(roll);
    frame(0.1f);
    ASSERT_EQ(roll->endPhase(), 1);
    ASSERT_NE(roll->endLogo(), nullptr);
    float t = 0.0f;
    // The timer stays negative while the logo rises. The 400 pixels at 0.084 pixels a millisecond
    // take about 4762 ms, which frames of 100 ms can only meet roughly.
    while (roll->endTimer() < 0.0f && t < 20000.0f) {
        frame(0.1f);
        t += 100.0f;
    }
    EXPECT_NEAR(roll->endLogo()->position.y, 360.0f, 0.01f) << "the maker logo stops at the line";
    EXPECT_NEAR(t, (760.0f - 360.0f) / (42.0f / 500.0f), 150.0f);
    // 41 frames are 4.1 s, one more than the four seconds need.
    for (int i = 0; i < 41 && roll->endPhase() == 1; ++i) frame(0.1f);
    EXPECT_EQ(roll->endPhase(), 2) << "the second logo after four seconds";
    for (int i = 0; i < 61 && roll->endPhase() == 2; ++i) frame(0.1f);
    EXPECT_EQ(roll->endPhase(), 0);
    for (int i = 0; i < 100 && manager->findProduct(id, true); ++i) frame(0.1f);
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "closed and destroyed";
}

TEST_F(GuiCreditRollTest, TheSettingsRollEndsWithoutLogos) {
    auto* roll = new GuiCreditRoll("Only\n");
    roll->setShowEndLogos(false);
    // Keeps the roll in existence after it closes, so that its state can still be read below. The
    // test then has to destroy it itself.
    roll->setFlags(GuiProduct::kFlagAutoDestroy, false);
    roll->open(false, true);
    untilActive(roll);
    for (int i = 0; i < 200 && roll->stateByte() == GuiProduct::kActive; ++i) frame(0.1f);
    EXPECT_NE(roll->stateByte(), GuiProduct::kActive);
    EXPECT_EQ(roll->endLogo(), nullptr);
    EXPECT_EQ(roll->endPhase(), 0);
    manager->destroyProduct(roll->getId(), true);
}

TEST_F(GuiCreditRollTest, WithoutAPackToAskForTheRollGoesStraightToItsEnd) {
    manager->showCreditRoll();
    frame();
    auto* roll = dynamic_cast<GuiCreditRoll*>(manager->findProductByName("#CreditRoll", true));
    ASSERT_NE(roll, nullptr);
    EXPECT_TRUE(api::isCreditRollPresent());
    untilActive(roll);
    EXPECT_EQ(roll->packStep(), 3);
    // With no text the roll behaves as with an empty one: the next frame starts the end phase.
    EXPECT_EQ(roll->text(), nullptr);
    frame(0.1f);
    EXPECT_EQ(roll->endPhase(), 1) << "the end phase starts rather than waiting for a pack";
}

}  // namespace
}  // namespace vireo::gui::test
