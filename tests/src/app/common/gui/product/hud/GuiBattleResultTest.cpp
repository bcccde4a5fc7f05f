// The battle result screen over writer-made "gr_result" and results filled through the
// database's record operations (items from a written "r_item" sheet): reading, ranks, drops,
// the flow of both pages on a manual clock, input by mode, and the game-over title.
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/ports/GuiZoneInterfaces.h>
#include <app/common/gui/product/hud/GuiBattleResult.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiGameOver.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <climits>
#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../ResultResources.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

using db::test::Row;

// One frame at 60 per second, in milliseconds, about 16.67. frame() divides by 1000 because
// update() takes seconds, while counters and action times are compared in milliseconds, so 30
// frames are 500 ms.
constexpr float kFrame = 1000.0f / 60.0f;

// Times are cut to whole seconds: 3723000 ms is 3723 s, or 1 h 2 min 3 s. A negative time reads as
// zero. The last value below the cap is 356399999 ms (98:59:59); from 356400000 ms, a full 99
// hours, the text is 99:59:59.
TEST(GuiBattleResultFormat, TimesRowValuesAndBonusTexts) {
    struct Case {
        std::int32_t ms;
        const char* text;
    } times[] = {{0, "00:00:00"},       {-5, "00:00:00"},         {999, "00:00:00"},  {3723000, "01:02:03"},
                 {356399999, "98:59:59"}, {356400000, "99:59:59"}, {INT_MAX, "99:59:59"}};
    for (const Case& c : times) {
        char out[16] = {};
        GuiBattleResult::formatTime(out, sizeof out, c.ms);
        EXPECT_STREQ(out, c.text) << c.ms;
    }
    // Row 0 is a value in hundredths, so 12345 reads "123.45", and row 1 is the plain number. A
    // row outside these two gives an empty text. Inside this test the local struct hides
    // db::test::Row.
    struct Row {
        std::int32_t row, value;
        const char* text;
    } rows[] = {{0, 12345, "123.45"}, {0, 0, "0.00"}, {0, INT_MAX, "21474836.47"}, {1, 12345, "12345"}, {2, 7, ""}};
    for (const Row& r : rows) {
        // The buffer starts as "x", so the empty text expected for row 2 has to be written by the
        // call; a formatter that returned without touching the buffer would fail.
        char out[32] = {'x'};
        GuiBattleResult::formatRowValue(out, sizeof out, r.row, r.value);
        EXPECT_STREQ(out, r.text) << r.row << " " << r.value;
    }
}

// For a positive rank the tier is (rank - 1) / 5 and the stars are (rank - 1) % 5 + 1. Rank 7
// gives 6 / 5 = 1 and 6 % 5 + 1 = 2, and rank 5 still fills tier 0 with five stars. Ranks of zero
// or below give no tier and no stars.
TEST(GuiBattleResultFormat, RanksSplitIntoTiersOfFiveStars) {
    struct Case {
        std::int32_t rank, tier, stars;
    } cases[] = {{7, 1, 2}, {5, 0, 5}, {16, 3, 1}, {0, 0, 0}, {-3, 0, 0}, {1, 0, 1}, {10, 1, 5}, {11, 2, 1}};
    for (const Case& c : cases) {
        // No case expects -1, so an output that splitRank leaves unwritten shows up as a failure.
        std::int32_t tier = -1, stars = -1;
        db::splitRank(&tier, &stars, c.rank);
        EXPECT_EQ(tier, c.tier) << c.rank;
        EXPECT_EQ(stars, c.stars) << c.rank;
    }
}

TEST(GuiBattleResultFormat, CountersRunInDoubleAndEndOnTheirTarget) {
    using C = GuiBattleResult::Counter;
    // The counter's fields are start, target, elapsed and duration in milliseconds. A negative
    // elapsed time is a delay during which the start value stands. The third case is 100 + 100 *
    // 0.999 = 199.9, cut to 199. With float arithmetic INT_MAX would round up to 2147483648, out
    // of range for the result. The span from INT_MIN to INT_MAX does not fit 32 bits either; its
    // middle is -0.5, which truncates to 0.
    struct Case {
        C counter;
        std::int32_t value;
    } cases[] = {
        {{0, 1000, -500.0f, 1000.0f}, 0},                  // not yet due
        {{0, 1000, 250.0f, 1000.0f}, 250},
        {{100, 200, 999.0f, 1000.0f}, 199},                // truncated
        {{0, INT_MAX, 1000.0f, 1000.0f}, INT_MAX},         // the target itself, no float overflow
        {{0, INT_MAX, 500.0f, 1000.0f}, 1073741823},       // half way, in range
        {{INT_MIN, INT_MAX, 500.0f, 1000.0f}, 0},
        {{0, 5, 10.0f, 0.0f}, 5},                          // no duration: at once
    };
    for (const Case& c : cases) EXPECT_EQ(GuiBattleResult::counterValue(c.counter), c.value) << c.counter.elapsed;
}

// The GUI's frame object over a "system" package with "gr103", "gr_result" and "gr_gameover",
// a text table, the result manager, an "r_item" sheet and a pad.
class GuiBattleResultTest : public GuiHeapTest {
protected:
    // Stands in for the zone: closing is permitted, nothing is reserved, and the rank title is
    // empty. With these answers the result sequence can run back to state 0 with no zone behind
    // it.
    class ResultDouble : public IGuiResultInterface {
    public:
        bool isResultClosable() override { return true; }
        std::int32_t resultReserved() override { return 0; }
        void getRankTitle(std::int32_t, char* name16) override { name16[0] = '\0'; }
    };

    // Builds the world in dependency order: the database managers first, then the package source,
    // then the interface that is initialised over them. Texts, pad and region settings follow, and
    // the message capture is emptied last so that tests count their own reports only.
    void SetUp() override {
        GuiHeapTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabaseBattleResultManager::createInstance();
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                        {"gr_result", resultBytes()},
                                        {"gr_gameover", gameOverBytes()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        interface = new GuiInterface();
        interface->onInitialize();
        // The interface is given a plain pointer to a fixture member. TearDown deletes the
        // interface while that member still exists, so the pointer does not outlive its object.
        interface->resultInterface = &result;
        manager = interface->getManager();
        texts = plainTable({{"$result_07", "No score"}, {"$augur_39", "Extinct"}, {"$gameover", "GAME OVER"}, {"$gameover_10", "Again"},
                            {"$result_but_00", "Next"}, {"$m_res_fl_iget", "Got"}});
        // The table's bytes stay in a fixture member rather than a local, so they remain alive
        // until after TearDown has reset the text table.
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The button masks are globals shared with other tests, so their old values are kept for
        // TearDown. From here on 0x20 is decide and 0x80 is cancel in every press().
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        capture_.Clear();
    }
    // Runs after a failed ASSERT in a test body too, so tests may stop half way without cleaning
    // up. The input globals are put back first, then the interface goes, and only after it the
    // package source and the database managers.
    void TearDown() override {
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        api::resetTextTable();
        interface->onTerminate();
        delete interface;
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        db::testing::destroyBattleResultManager();
        // SetUp creates neither the configuration nor the field battle instance; some tests do.
        // Both are destroyed here for every test, so flags set in one test do not reach the next.
        db::DatabaseConfig::destroyInstance();
        db::FieldBattleApi::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    // Advances the GUI by one step of the manual clock, given in milliseconds. frame(0.0f) runs an
    // update without letting any time pass.
    void frame(float ms = kFrame) { manager->update(ms / 1000.0f); }
    // Shows the buttons to a single handleInput() call and lets no time pass, so a test can check
    // what the press itself changed before the next frame(). Clearing the pad afterwards keeps a
    // later call from seeing the same press again.
    void press(std::uint32_t buttons) {
        pad.pressed = buttons;
        manager->handleInput();
        pad.pressed = 0;
    }
    static Row item(const char* id, int category) { return {id, {{"u8ItemCategory", std::to_string(category)}}}; }
    // The current record filled by the caller, then stored as the latest result.
    static void storeResult() { db::advanceBattleResult(); }
    // Returns null when no product has the result's id or when it is of another type, so callers
    // assert the pointer before using it.
    GuiBattleResult* start(std::int32_t mode = 0) {
        api::startBattleResult(mode, 1);
        return dynamic_cast<GuiBattleResult*>(manager->findProduct(manager->getBattleResultId(), true));
    }
    // Frames until the flow state is reached (or a bound of frames).
    bool runUntil(GuiBattleResult* screen, std::int32_t state, int frames = 600) {
        // The state is tested before each frame, so a screen already there costs no time. It is
        // seen only between updates: a state entered and left within one update is missed. The
        // default bound of 600 frames is ten seconds.
        for (int i = 0; i < frames && screen->flowState() != state; ++i) frame();
        return screen->flowState() == state;
    }
    // A missing label, an object of another type and a label without text all read "(none)", which
    // differs from a label holding an empty text (""). The pointer belongs to the label, so
    // compare it before the next frame changes the text.
    static const char* labelText(GuiActionObject* within, std::int32_t id) {
        auto* label = dynamic_cast<GuiLabel*>(GuiActionObject::findById(within, id));
        return label && label->textId ? label->textId : "(none)";
    }

    // Created in SetUp and deleted in TearDown. The manager below is obtained from it and must not
    // be deleted or used after it.
    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
    ResultDouble result;
    std::vector<std::uint8_t> texts;
    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
};

// The flow states as these tests meet them: 1 the summary waits for input, 2 it leaves, 3 the
// rewards page appears, 4 its notices run, 8 the rewards page waits for input, 10 the screen
// closes after decide there, and 12 the flow ends without a rewards page.
TEST_F(GuiBattleResultTest, WithoutAStoredResultThePlaceholdersCountUpAndDecideLeavesThroughBothPages) {
    GuiBattleResult* screen = start();
    ASSERT_NE(screen, nullptr);
    // The expected report says that the battle result data is invalid. The screen is still built,
    // with fixed placeholder values that the checks below pin down.
    EXPECT_EQ(count(reports(), "バトルリザルトデータが不正"), 1);
    EXPECT_EQ(screen->mode(), 0);
    EXPECT_TRUE(screen->isBuilt());
    EXPECT_FALSE(screen->isResultValid());
    EXPECT_STREQ(screen->shareName(), "VS Test");
    EXPECT_EQ(screen->shareTimeMs(), 9999);
    EXPECT_STREQ(labelText(screen->pageComponent(0, 1), 434), "VS");
    EXPECT_STREQ(labelText(screen->pageComponent(0, 2), 426), "00:00:00");
    EXPECT_EQ(screen->counter(2).target, 999999);
    EXPECT_EQ(screen->counter(5).target, 999999);
    EXPECT_EQ(screen->counter(0).target, 2147483647);
    EXPECT_EQ(screen->counter(1).target, 12345);
    EXPECT_EQ(screen->starCount(), 0);
    for (std::int32_t i = 0; i < GuiBattleResult::kStars; ++i) EXPECT_TRUE(screen->star(i)->flags & kObjectHidden) << i;
    EXPECT_EQ(screen->newRecordPanel(), nullptr);
    // The summary's slides wait by the table: title 0, name 30 frames, ..., button bar 240;
    // the stars from 120 frames on, ten apart.
    const float delays[] = {0, 30, 60, 90, -1, 150, 240};
    for (std::int32_t i = 0; i < GuiBattleResult::kSummaryComponents; ++i) {
        if (delays[i] < 0) continue;  // the rank frame goes by its stars
        // The title and the button bar are frames holding their two parts.
        GuiActionObject* c = screen->pageComponent(0, i);
        if (i == 0 || i == 6) c = c->getFirstChild();
        // A slide that is not yet due has a negative action time. The name's 30 frames are 30 / 60
        // * 1000 = 500 ms, so it starts at -500, and the button bar with 240 frames starts at
        // -4000.
        EXPECT_NEAR(c->getActionTime(1), -delays[i] / 60.0f * 1000.0f, 0.01f) << i;
    }
    for (std::int32_t i = 0; i < GuiBattleResult::kStars; ++i)
        EXPECT_NEAR(screen->starBase(i)->getActionTime(1), -(120.0f + 10.0f * float(i)) / 60.0f * 1000.0f, 0.01f) << i;
    frame();
    EXPECT_EQ(manager->getFocusProduct(), screen);

    ASSERT_TRUE(runUntil(screen, 1));
    EXPECT_STREQ(screen->pointsLabel()->textId, "999999") << "a second of counting has passed";
    press(0x80);  // cancel in mode 0: nothing
    frame();
    EXPECT_EQ(screen->flowState(), 1);
    press(0x20);
    // The press alone moves the flow on, with no frame in between.
    EXPECT_EQ(screen->flowState(), 2);
    ASSERT_TRUE(runUntil(screen, 3));
    EXPECT_EQ(screen->pageIndex(), 1);
    EXPECT_FLOAT_EQ(screen->counter(0).elapsed, -500.0f) << "the rows count from their appearance";
    ASSERT_TRUE(runUntil(screen, 8));
    // 90 frames add 1500 ms, enough for both figures to reach their targets. Row 0 then shows
    // 2147483647 as hundredths, 21474836.47, and row 1 shows 12345 unchanged.
    for (int i = 0; i < 90; ++i) frame();
    EXPECT_STREQ(labelText(screen->figureRow(0), 202), "21474836.47");
    EXPECT_STREQ(labelText(screen->figureRow(1), 202), "12345");
    press(0x20);
    EXPECT_EQ(screen->flowState(), 10);
    for (int i = 0; i < 20 && manager->getResultState() != 0; ++i) frame();
    EXPECT_EQ(manager->getResultState(), 0) << "closed, and the zone had nothing pending";
    EXPECT_EQ(manager->findProductByName("#BattleResult", true), nullptr);
    EXPECT_TRUE(api::isResultSequenceIdle());
}

// Only the percentage is stored and no score name. The result counts as valid, but the summary
// page is never built, so the flow begins at state 3 on page 1.
TEST_F(GuiBattleResultTest, AValidResultWithoutANameOpensOnTheRewardsPage) {
    db::setBattleResultPercent(12345);
    storeResult();
    GuiBattleResult* screen = start();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isResultValid());
    EXPECT_FALSE(screen->isBuilt());
    EXPECT_EQ(screen->summaryFrame(), nullptr);
    EXPECT_EQ(screen->flowState(), 3);
    EXPECT_EQ(screen->pageIndex(), 1);
    EXPECT_EQ(screen->counter(0).target, 12345);
    // Decide while the page still appears: every component loops and both figures end.
    frame();
    // Decide skips the page's entrance: progress jumps to the last component and the counters'
    // elapsed time to their duration, where a counter yields its target. The label is checked
    // after one more frame, and by then the flow has reached state 4.
    press(0x20);
    EXPECT_EQ(screen->progress(1), GuiBattleResult::kRewardsComponents - 1);
    EXPECT_EQ(screen->counter(0).elapsed, screen->counter(0).duration);
    frame();
    EXPECT_STREQ(labelText(screen->figureRow(0), 202), "123.45");
    EXPECT_EQ(screen->flowState(), 4);
}

TEST_F(GuiBattleResultTest, AfterABattleThePartysHpStandsBesideItInTheResultLayoutUntilItCloses) {
    manager->createFieldMenu();  // with the party's HP window
    frame();
    GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow();
    ASSERT_NE(hp, nullptr);
    // The starting layout differs from the 2 expected below, so that 2 can only come from the
    // result screen taking the window over.
    hp->setLayout(5);  // as the battle left it
    frame();
    GuiBattleResult* screen = start(0);
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 10 && screen->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(screen->stateByte(), GuiProduct::kActive);
    EXPECT_EQ(hp->getLayout(), 2);
    EXPECT_EQ(hp->getDrawLayer(), 6u);
    EXPECT_NE(hp->stateByte(), GuiProduct::kClosed);
    EXPECT_NE(hp->stateByte(), GuiProduct::kClosing);
    ASSERT_TRUE(runUntil(screen, 1));
    screen->close(false);
    EXPECT_TRUE(hp->stateByte() == GuiProduct::kClosing || hp->stateByte() == GuiProduct::kClosed);
    // A score-list replay leaves the window as it is.
    hp->setLayout(3);
    // The first screen has to be gone before the next one starts. Layout 3, set just above, is
    // neither the battle's nor the result's, so any change made by the mode 1 screen would show.
    for (int i = 0; i < 60 && manager->findProductByName("#BattleResult", true); ++i) frame();
    api::startBattleResult(1, 1);
    EXPECT_EQ(hp->getLayout(), 3);
}

// The grade is split as in splitRank: 7 is tier 1 with two stars and uses part 255, while grades 5
// (tier 0), 16 (tier 3) and 0 use part 306. With scoring off, grade 7 is treated like grade 0.
TEST_F(GuiBattleResultTest, RanksPickTheStarPartAndScoringOffHidesTheCounter) {
    struct Case {
        std::uint8_t grade;
        bool scoringOff;
        std::int32_t part, stars;
    } cases[] = {{7, false, 255, 2}, {5, false, 306, 5}, {16, false, 306, 1}, {0, false, 306, 0}, {7, true, 306, 0}};
    db::DatabaseConfig::createInstance();
    for (const Case& c : cases) {
        // Flag 22 switches scoring off. The stored score is still 4321 in that case, but the
        // counter's target becomes 0, the points label is hidden and the "No score" text takes its
        // place.
        db::DatabaseConfig::instance()->setFlag(22, c.scoringOff);
        db::setBattleResultScoreName(FixedName::fromText("sc_boss"));
        db::setBattleResultGrade(c.grade);
        db::setBattleResultScore(4321);
        storeResult();
        GuiBattleResult* screen = start();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->starCount(), c.stars) << int(c.grade);
        EXPECT_EQ(screen->star(0)->partsId, c.part) << int(c.grade);
        // Stars are filled from index 0, so star i is hidden exactly when i is not below the star
        // count.
        for (std::int32_t i = 0; i < GuiBattleResult::kStars; ++i)
            EXPECT_EQ((screen->star(i)->flags & kObjectHidden) != 0, i >= c.stars) << int(c.grade) << " " << i;
        EXPECT_EQ(screen->counter(2).target, c.scoringOff ? 0 : 4321);
        EXPECT_EQ((screen->pointsLabel()->flags & kObjectHidden) != 0, c.scoringOff);
        EXPECT_STREQ(labelText(screen->pageComponent(0, 3), 435), c.scoringOff ? "No score" : "(none)");
        EXPECT_STREQ(labelText(screen->pageComponent(0, 1), 434), "sc_boss");
        // Stars reveal one after another; the page then waits for input.
        ASSERT_TRUE(runUntil(screen, 1)) << int(c.grade);
        for (std::int32_t i = 0; i < c.stars; ++i) EXPECT_TRUE(screen->starBase(i)->flags & kObjectHidden) << i;
        screen->close(true);
        // The next case may start only when the manager has finished the sequence and given up the
        // screen's id. The stored results are then emptied so that no values carry over from one
        // grade to the next.
        for (int i = 0; i < 30 && manager->getResultState() != 0; ++i) frame();
        ASSERT_EQ(manager->getBattleResultId(), -1);
        db::DatabaseBattleResultManager::instance()->resetResults();
    }
}

// Fourteen entries are stored. The slots skip the two with count 0 and take potion and key1 to
// key9, leaving key10 and key11 without one. The notices go by category 4 instead, whatever the
// count: key0 to key9 fill the ten places and the potion raises none.
TEST_F(GuiBattleResultTest, DropsSkipEmptyCountsFillTenSlotsAndQueueAtMostTenKeyItems) {
    std::vector<Row> items = {item("zero", 0), item("potion", 0), item("key0", 4)};
    for (int i = 1; i <= 11; ++i) items.push_back(item(("key" + std::to_string(i)).c_str(), 4));
    db::test::addSheet("r_item", items);
    db::setBattleResultScoreName(FixedName::fromText("sc_boss"));
    db::addBattleResultItem(FixedName::fromText("zero"), 0, 0, 0);
    db::addBattleResultItem(FixedName::fromText("key0"), 0, 0, 0);  // count 0: no slot, still a notice
    db::addBattleResultItem(FixedName::fromText("potion"), 3, 0, 0);
    for (int i = 1; i <= 11; ++i) db::addBattleResultItem(FixedName::fromText(("key" + std::to_string(i)).c_str()), 1, 0, 0);
    db::addBattleResultExtinct(FixedName::fromText("wolf"));
    db::addBattleResultExtinct(FixedName::fromText("bat"));
    storeResult();
    capture_.Clear();
    GuiBattleResult* screen = start();
    ASSERT_NE(screen, nullptr);
    // The report says that the kinds of dropped items exceed the display slots. Its 14 is the
    // number of all stored entries, including those with a count of 0.
    EXPECT_EQ(count(reports(), "ドロップアイテム種別がひょうじ枠数を超えています(14)"), 1);
    EXPECT_STREQ(labelText(screen->dropSlot(0), 328), " 3") << "the first entry with a count";
    EXPECT_STREQ(labelText(screen->dropSlot(1), 328), " 1");
    EXPECT_STREQ(labelText(screen->dropSlot(9), 328), " 1");
    EXPECT_EQ(screen->itemNoticeCount(), 10);
    EXPECT_EQ(screen->itemNotice(0).count, 0) << "key0 queued with its count of 0";
    EXPECT_EQ(screen->itemNotice(9).item, FixedName::fromText("key9"));
    EXPECT_EQ(screen->extinctCount(), 2);

    // The notices: one extinct-monster banner at a time, then the item banners.
    ASSERT_TRUE(runUntil(screen, 1));
    press(0x20);
    ASSERT_TRUE(runUntil(screen, 4));
    frame();
    GuiProduct* notice = manager->findProductByName("#NoticeG", true);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(screen->flowState(), 4) << "one banner for each of the two";
    frame();
    // The same product is found after another frame, so the flow does not replace or stack banners
    // while one is on screen.
    EXPECT_EQ(manager->findProductByName("#NoticeG", true), notice) << "waits while it shows";
    // Each banner put away lets the next one come.
    int banners = 0;
    for (int i = 0; i < 3000 && screen->flowState() != 8; ++i) {
        GuiProduct* shown = manager->findProductByName("#NoticeG", true);
        // A banner that is already closing can still be found for some frames. Skipping it keeps
        // it from being counted twice, which the exact total of 12 relies on.
        if (shown && shown->stateByte() != GuiProduct::kClosing && shown->stateByte() != GuiProduct::kClosed) {
            ++banners;
            shown->close(true);
        }
        frame();
    }
    EXPECT_EQ(screen->flowState(), 8);
    EXPECT_EQ(banners, 12) << "two monsters and ten items";
}

TEST_F(GuiBattleResultTest, ScoreListModesCancelAndTheBossRetryLeavesThroughTheEncounter) {
    db::setBattleResultScoreName(FixedName::fromText("sc_boss"));
    storeResult();
    GuiBattleResult* screen = start(1);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getDrawLayer(), 4u);
    EXPECT_TRUE(screen->flags() & GuiProduct::kFlagKeepsRunning);
    ASSERT_TRUE(runUntil(screen, 1));
    // Cancel does nothing in mode 0 but works like decide here. The flow then goes from 2 to 12
    // and passes over the rewards page.
    press(0x80);  // cancel advances in mode 1
    EXPECT_EQ(screen->flowState(), 2);
    ASSERT_TRUE(runUntil(screen, 12)) << "the score list's result ends with its summary";
    for (int i = 0; i < 30 && manager->getResultState() != 0; ++i) frame();
    ASSERT_EQ(manager->getResultState(), 0);
    ASSERT_EQ(manager->getBattleResultId(), -1);

    // Nothing is stored again: the second screen reads the same latest result as the first one,
    // now in mode 2.
    screen = start(2);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(runUntil(screen, 1)) << screen->flowState() << " " << screen->progress(0) << " " << int(screen->stateByte());
    press(0x40);  // no share menu without a network service
    EXPECT_EQ(screen->shareMenu(), nullptr);
    // In mode 2 decide on the summary opens a question window instead of leaving. The screen keeps
    // the window's id, which is how a second decide is kept from opening another.
    press(0x20);
    const std::int32_t question = screen->retryWindowId();
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(question, true));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getDrawLayer(), 2u);
    press(0x20);
    EXPECT_EQ(screen->retryWindowId(), question) << "a second decide asks nothing more";
    window->setCursorIndex(0);
    GuiBattleResult::BossBattleCommandListener listener;
    // The listener is called directly with the cursor on answer 0. It gets the window alone, so it
    // has to find the result screen by itself before setting the retry flag.
    listener.onDecide(window);
    EXPECT_TRUE(screen->resultFlags() & GuiBattleResult::kFlagRetry);
    EXPECT_TRUE(screen->summaryButtonLabel()->flags & kObjectHidden);
    EXPECT_EQ(screen->flowState(), 2);
    frame();
    EXPECT_EQ(screen->flowState(), 2) << "waits for the question to go";
    // The flow stays in state 2 while the question exists. Once it is destroyed, one frame clears
    // the stored id and the next one reaches state 12.
    manager->destroyProduct(question, true);
    frame();
    EXPECT_EQ(screen->retryWindowId(), -1);
    frame();
    EXPECT_EQ(screen->flowState(), 12);
}

TEST_F(GuiBattleResultTest, TheShareButtonMakesTheScoresPostMenuWhilePostingIsPossible) {
    // Posting needs the social-network setting (flag 16) without flag 22.
    struct Case {
        bool sns, flag22, menu;
    } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    db::DatabaseConfig::createInstance();
    for (const Case& c : cases) {
        db::DatabaseConfig::instance()->setFlag(16, c.sns);
        db::DatabaseConfig::instance()->setFlag(22, c.flag22);
        // The answer follows the flags as they are set now. The middle case has flag 16 on and
        // still gets no menu, because flag 22 overrides it.
        EXPECT_EQ(api::isSnsPostAvailable(), c.menu) << c.sns << c.flag22;
        db::setBattleResultScoreName(FixedName::fromText("sc_boss"));
        db::setBattleResultScore(4321);
        storeResult();
        GuiBattleResult* screen = start(2);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(runUntil(screen, 1));
        press(0x40);
        ASSERT_EQ(screen->shareMenu() != nullptr, c.menu) << c.sns << c.flag22;
        if (c.menu) {
            EXPECT_EQ(screen->shareMenu()->getName(), FixedName::fromText("#ScoreSnsMenu"));
            // The second press must leave the first menu in place; finding the same pointer by
            // name shows that it was not replaced.
            press(0x40);
            EXPECT_EQ(manager->findProductByName("#ScoreSnsMenu", true), screen->shareMenu()) << "one menu at a time";
        }
        screen->close(true);
        for (int i = 0; i < 30 && manager->getResultState() != 0; ++i) frame();
    }
}

TEST_F(GuiBattleResultTest, FieldBattleFlagFifteenEndsAfterTheSummary) {
    db::FieldBattleApi::createInstance();
    // The flag is set before the screen starts. With it, a mode 0 result that would normally go on
    // to the rewards page ends in state 12 on page 0, and no notices are raised.
    db::FieldBattleApi::instance()->setFlag(15, true);
    db::setBattleResultScoreName(FixedName::fromText("sc_boss"));
    storeResult();
    GuiBattleResult* screen = start();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(runUntil(screen, 1));
    press(0x20);
    ASSERT_TRUE(runUntil(screen, 12));
    EXPECT_EQ(screen->pageIndex(), 0) << "no rewards page";
    EXPECT_EQ(manager->findProductByName("#NoticeG", true), nullptr);
}

// The game-over title through the manager's sequence.
TEST_F(GuiBattleResultTest, GameOverSpellsItsLettersAndDecideDuringTheOpeningMakesItReady) {
    // Language 6 uses the Spanish letter group and language 1 the other one. Both passes share one
    // fixture, so each must play the whole sequence to its end; showGameOver() during a running
    // title only produces a report.
    for (const std::int32_t language : {1, 6}) {
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::markRegionSettingsReady();
        manager->showGameOver();
        // An update with no elapsed time, so the title can be examined before its opening has
        // advanced.
        frame(0.0f);
        auto* screen = dynamic_cast<GuiGameOver*>(manager->findProduct(manager->getGameOverId(), true));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getAccessor(kAccessGameOver), screen);
        EXPECT_EQ(screen->getDrawLayer(), 8u);
        const bool spanish = language == 6;
        GuiActionObject* used = spanish ? screen->spanishGroup() : screen->otherGroup();
        GuiActionObject* hidden = spanish ? screen->otherGroup() : screen->spanishGroup();
        ASSERT_NE(used, nullptr);
        EXPECT_EQ(used->partsId, spanish ? kGameOverSpanishGroup : kGameOverOtherGroup);
        EXPECT_TRUE(hidden->flags & kObjectHidden);
        EXPECT_FALSE(used->flags & kObjectHidden);
        const std::string expected = "GAMEOVER";
        const std::int32_t group = spanish ? kGameOverSpanishGroup : kGameOverOtherGroup;
        for (std::int32_t k = 0; k < kGameOverCells; ++k) {
            // The first eight cells spell the word and any later cell must hold an empty text, not
            // lack its label. The condition also keeps substr() from being called beyond the end
            // of the word, where it would throw.
            const std::string letter = k < 8 ? expected.substr(std::size_t(k), 1) : "";
            EXPECT_EQ(std::string(labelText(used, gameOverLabel(group, k, false))), letter) << k;
            EXPECT_EQ(std::string(labelText(used, gameOverLabel(group, k, true))), letter) << k;
        }
        // Opening (30 frames): decide makes it ready at once; the opening still plays.
        frame();
        EXPECT_EQ(screen->finishedWord(), 0);
        press(0x20);
        // The finished word is set by the press itself, while the state checked below is still the
        // opening.
        EXPECT_EQ(screen->finishedWord(), 1);
        EXPECT_EQ(screen->stateByte(), GuiProduct::kOpening);
        capture_.Clear();
        manager->showGameOver();
        EXPECT_EQ(count(reports(), "ゲームオーバー中に再度再生しようとしました"), 1);
        for (int i = 0; i < 40 && screen->stateByte() != GuiProduct::kActive; ++i) frame();
        EXPECT_EQ(screen->stateByte(), GuiProduct::kActive);
        // The restart notice: centred, in front of the title, and answered by decide even
        // while the GUI is paused around it.
        for (int i = 0; i < 5 && manager->getGameOverState() != 11; ++i) frame();
        ASSERT_EQ(manager->getGameOverState(), 11);
        // The pause is set while the question is still opening. Its keeps-running flag lets it go
        // on to become active and accept decide, which the following lines depend on.
        manager->setBattlePause(true);
        auto* question = dynamic_cast<GuiMessageWindow*>(manager->findProductByName("#GAMEOVER_SEL", true));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->placementX(), 1);
        EXPECT_EQ(question->placementY(), 1);
        // A smaller draw layer lies further in front, so the question has to be below the title's
        // 8.
        EXPECT_LT(question->getDrawLayer(), screen->getDrawLayer());
        EXPECT_TRUE(question->flags() & GuiProduct::kFlagKeepsRunning);
        for (int i = 0; i < 60 && question->stateByte() != GuiProduct::kActive; ++i) frame();
        ASSERT_EQ(question->stateByte(), GuiProduct::kActive);
        press(0x20);
        for (int i = 0; i < 60 && manager->findProductByName("#GAMEOVER_SEL", true); ++i) frame();
        EXPECT_EQ(manager->findProductByName("#GAMEOVER_SEL", true), nullptr);
        manager->setBattlePause(false);
        std::int32_t choice = -1;
        // The choice stays negative until the sequence has its answer, so it is fetched again
        // after each frame. Confirming the question as it opened gives 0, and the title's id is
        // then released for the next language.
        for (int i = 0; i < 60 && (choice = api::getGameOverChoice()) < 0; ++i) frame();
        EXPECT_EQ(choice, 0);
        EXPECT_EQ(manager->getGameOverId(), -1);
    }
}

TEST_F(GuiBattleResultTest, BothPagesStandOnTheResultPictureSetWhichGoesWithTheScreen) {
    // Created before the screen so that the background's picture request is entered in its list,
    // and destroyed only after the screen has given that request back.
    GuiLoadManager* loads = GuiLoadManager::createInstance();
    GuiBattleResult* screen = start();
    ASSERT_NE(screen, nullptr);
    ShopBgInfo* background = screen->background();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(screen->getRoot()->getFirstChild(), background) << "under both pages";
    ASSERT_NE(background->getRequest(), nullptr);
    EXPECT_EQ(background->getRequest()->argument, GuiBattleResult::kBackgroundKind);
    EXPECT_EQ(loads->listCount(kListA), 1);
    // The screen and its background are gone from here on, so the pointers above must not be used
    // again. A few frames are allowed for the request to leave the list.
    manager->destroyProduct(screen->getId(), true);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(loads->listCount(kListA), 0) << "given back";
    GuiLoadManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::gui::test
