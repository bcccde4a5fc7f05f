// The teleport screen over writer-made point sheets (with their destination sub-sheet), the
// party's teleport bits, writer-made texts and a field double: the list by point number with
// its "none" row and its limit, the question and its fallback, the answers of field and menu
// use, a question closed from outside, cancel, and the ring's scales.
#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>
#include <app/common/gui/product/tarka/field/TelepoMenu.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/main/RegionSettings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using tarka::field::TelepoMenu;

// Stands in for the field: what the screen hands over is kept in public members, so a test reads
// the outcome there after the question is answered or the screen cancelled. The notify and pause
// hooks do nothing.
class TeleportField final : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    std::int32_t teleportResult() override { return result; }
    void setTeleportResult(std::int32_t value) override { result = value; }
    // The pointer pair copies the four floats into a new vector, so the record holds after the
    // caller's array is gone, and the size of moves tells how often the player was moved.
    void teleportPlayer(const float position[4]) override { moves.emplace_back(position, position + 4); }
    // Bits are ORed in as they arrive, so one that was set stays until the test writes 0 to flags
    // itself.
    void setFieldStateFlags(std::uint32_t bits) override { flags |= bits; }
    void notifyTeleportDone() override { ++notified; }

    // A start value that none of the tests expects as an answer, so a later -1 or point number
    // must have been written by the screen.
    std::int32_t result = 7777;
    std::vector<std::vector<float>> moves;
    std::uint32_t flags = 0;
    std::int32_t notified = 0;
};

// The row is not checked here, so it must be below entries().count.
std::int32_t TelepoListImpl_icon(TelepoMenu* menu, std::int32_t row) {
    return tarka::field::TelepoListImpl::iconOf(menu->entries().records[row]);
}

class SoundRecorder final : public GuiSoundPort {
public:
    // Copies each name into a string in play order. The bool is ignored, so the tests can't tell
    // its two values apart.
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    std::vector<std::string> names;
};

// A test first loads texts and points and sets the unlock bits, then calls openMenu, drives the
// screen and answers its question. The order matters for the bits: a screen is opened after the
// unlocks it is meant to show.
class TelepoMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabasePartyManager::createInstance();
        frame_ = new GuiInterface();
        // The manager that is current once the GuiInterface exists is remembered here, then the
        // fixture's own is made current again for the test. TearDown needs the remembered one
        // while it deletes frame_.
        frameManager_ = getGuiManager();
        setGuiManager(manager);
        frame_->fieldInterfaceB = &field;
        setGuiSoundPort(&sounds);
        initDebugLog();
        // The switch belongs to the process and not to this fixture, so its old state is saved for
        // TearDown. It is turned on because reportsOf reads the captured log.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        // Drops whatever the set-up itself printed, so that reportsOf counts from zero in each
        // test.
        capture_.Clear();
    }
    std::size_t reportsOf(const std::string& what) { return db::test::count(capture_.Text(), what); }
    // Undoes SetUp roughly backwards. The sound port points at a member of this fixture and the
    // main menu may be a test's caller, so both are cleared before those objects go.
    void TearDown() override {
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        setGuiSoundPort(nullptr);
        manager->setMainMenu(nullptr);
        // frame_ is deleted with its own manager current, and the fixture's manager is put back
        // before the base class tears down.
        setGuiManager(frameManager_);
        delete frame_;
        setGuiManager(manager);
        GuiSystemWindowTest::TearDown();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    // With withQuestions false the two question texts are missing while the names remain, which
    // brings out the fallback message. $tp_d and the $p names never have a text, so tests that use
    // them compare ids or counts.
    void loadTexts(bool withQuestions) {
        std::vector<std::pair<std::string, std::string>> rows = {
            {"$tp_a", "Harbour"}, {"$tp_b", "Bridge"}, {"$tp_c", "Tower"}, {"$tp_a_h", "By the sea."},
            {"$telepo_name90", "Stay"}, {"$telepo_name91", "nowhere"}};
        if (withQuestions) {
            // The two escaped bytes are where the name goes: with Harbour chosen the message reads
            // "Go to Harbour?". The parts after the bars are the choices, so choice 0 is Yes and 1
            // is No. A hex digit straight after \x40 would be read as part of the escape.
            rows.push_back({"$telepo_menu00", "Go to \xf4\x40?|Yes|No"});
            rows.push_back({"$telepo_menu01", "Choose \xf4\x40?|Yes|No"});
        }
        texts = plainTable(rows);
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
    }
    // Points as (name, point number, icon) in sheet order, each with its destination
    // (point, 0, -point, 1) in the sub-sheet.
    struct Point {
        // Used three times: as the row's key, as its name text id and, with _h added, as its help
        // text id.
        const char* name;
        // The number shares a word with the icon and has only the low four bits, so it must stay
        // within 0 to 15.
        std::int32_t number, icon;
    };
    // Writes both sheets as text, with the version taken from the resident schema. A point and its
    // destination share the row name. With withPlaces false the sub-sheet is not added at all.
    void addPoints(const std::vector<Point>& points, bool withPlaces = true) {
        const std::string version = std::to_string(ds::findResidentSchema("r_telepopoint")->version);
        std::string main = "sheet r_telepopoint\nversion " + version +
                           "\nfield sNameStringId\nfield sHelpStringId\nfield iWord2\nfield iWord3\nfield iWord4\n";
        std::string places = "sheet r_telepopoint_1\nversion " + version +
                             "\nfield fX\nfield fY\nfield fZ\nfield fW\nfield iWord4\n";
        for (const Point& p : points) {
            // The last word packs number and icon: point 9 with icon 1 gives 9 | 16 = 25, and
            // point 7 with icon 2 gives 7 | 32 = 39.
            main += std::string("row ") + p.name + " " + p.name + " " + p.name + "_h 0 0 " +
                    std::to_string(p.number | p.icon << 4) + "\n";
            // For point 7 this writes 7 0 -7 1 and a last word of 0. As the values differ from
            // point to point, a destination paired with the wrong row shows up in the tests.
            places += std::string("row ") + p.name + " " + std::to_string(p.number) + " 0 " + std::to_string(-p.number) +
                      " 1 0\n";
        }
        db::test::addSheetText(main, "r_telepopoint", "r_telepopoint");
        if (withPlaces) db::test::addSheetText(places, "r_telepopoint_1", "r_telepopoint", "r_telepopoint");
    }
    // A null caller gives field use, any other gives menu use. The returned screen has had 20
    // frames to open.
    TelepoMenu* openMenu(GuiProduct* caller) {
        // Under a caller the page waits for the main menu: the caller stands for it.
        if (caller) {
            manager->setMainMenu(caller);
            // One caller can serve several screens in a row, so it is opened only when it isn't
            // active yet.
            if (!caller->isActive()) caller->open(true, true);
            for (int i = 0; i < 5; ++i) frame();
        }
        auto* menu = static_cast<TelepoMenu*>(tarka::field::createTelepoMenu(reinterpret_cast<GuiMainMenu*>(caller)));
        EXPECT_NE(menu, nullptr);
        menu->open(false, true);
        for (int i = 0; i < 20; ++i) frame();
        // Forgets the sounds of opening, so a test sees only those that its own steps cause.
        sounds.names.clear();
        return menu;
    }
    // Returns text ids and not translated names, so order checks hold even for points without a
    // text.
    std::vector<std::string> rows(TelepoMenu* menu) {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < menu->entries().count; ++i) out.push_back(menu->rowTextId(std::int32_t(i)));
        return out;
    }
    // Gives null when no product has the question's id or when it is not a message window, so
    // callers can use it to see whether a question stands.
    GuiMessageWindow* question(TelepoMenu* menu) {
        return dynamic_cast<GuiMessageWindow*>(manager->findProduct(menu->questionId(), false));
    }
    // Choice 0 is Yes, 1 is No. Frames run before the choice so the window can come up, and after
    // it so the screen can take the answer and act on it.
    void answer(TelepoMenu* menu, std::int32_t choice) {
        GuiMessageWindow* w = question(menu);
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < 3; ++i) frame();
        w->setCursorIndex(choice);
        w->decide();
        for (int i = 0; i < 20; ++i) frame();
    }

    GuiInterface* frame_ = nullptr;
    GuiManager* frameManager_ = nullptr;
    TeleportField field;
    SoundRecorder sounds;
    std::vector<std::uint8_t> texts;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// The sheet order is 9, 7, 2, 4. With 4 locked, sorting leaves 2, 7, 9, and in menu use the extra
// row comes first and moves each point down by one.
TEST_F(TelepoMenuTest, TheListHoldsTheUnlockedPointsByNumberAndMenuUseAddsTheNoneRow) {
    loadTexts(true);
    addPoints({{"$tp_c", 9, 1}, {"$tp_a", 7, 2}, {"$tp_b", 2, 3}, {"$tp_d", 4, 1}});
    for (std::int32_t point : {7, 2, 9}) db::setTeleportUnlocked(point, true);
    db::setTeleportVisited(7, true);
    TelepoMenu* menu = openMenu(nullptr);
    EXPECT_EQ(field.result, -1) << "the result word starts at -1";
    EXPECT_EQ(rows(menu), (std::vector<std::string>{"$tp_b", "$tp_a", "$tp_c"})) << "by number, the locked 4 left out";
    EXPECT_TRUE(menu->rowIsNew(0));
    EXPECT_FALSE(menu->rowIsNew(1)) << "point 7 was visited";
    EXPECT_EQ(TelepoListImpl_icon(menu, 0), 3);
    // Row 2 is point 9, whose third coordinate was written as -9, so destinations were sorted
    // along with their records.
    EXPECT_FLOAT_EQ(menu->entries().destinations[2][2], -9.0f) << "the destination follows its point";
    ASSERT_NE(menu->list(), nullptr);
    EXPECT_EQ(menu->list()->count(), 3);
    menu->close(true);
    frame();

    GuiProduct* caller = make("#caller");
    for (int i = 0; i < 3; ++i) frame();
    TelepoMenu* inMenu = openMenu(caller);
    EXPECT_EQ(rows(inMenu), (std::vector<std::string>{"$telepo_name90", "$tp_b", "$tp_a", "$tp_c"}));
    EXPECT_EQ(TelepoListImpl_icon(inMenu, 0), 16);
    EXPECT_FALSE(inMenu->rowIsNew(0));
}

TEST_F(TelepoMenuTest, EqualNumbersKeepSheetOrderAndNoUnlockedPointLeavesOnlyTheNoneRow) {
    loadTexts(true);
    // The sheet keeps its rows by name: a (5), b (3), c (5).
    addPoints({{"$tp_a", 5, 1}, {"$tp_b", 3, 1}, {"$tp_c", 5, 1}});
    // Opened before anything is unlocked. The bits are set only after it is closed, and the next
    // screen picks them up.
    TelepoMenu* none = openMenu(nullptr);
    EXPECT_EQ(none->entries().count, 0u) << "field use with nothing unlocked is empty";
    none->close(true);
    frame();
    for (std::int32_t point : {5, 3}) db::setTeleportUnlocked(point, true);
    TelepoMenu* menu = openMenu(nullptr);
    EXPECT_EQ(rows(menu), (std::vector<std::string>{"$tp_b", "$tp_a", "$tp_c"})) << "equal numbers in sheet order";
}

TEST_F(TelepoMenuTest, MoreThanFifteenRecordsAreReportedAndFifteenConsidered) {
    loadTexts(true);
    std::vector<Point> points;
    static const char* names[17] = {"$p0", "$p1", "$p2", "$p3", "$p4", "$p5", "$p6", "$p7", "$p8",
                                    "$p9", "$p10", "$p11", "$p12", "$p13", "$p14", "$p15", "$p16"};
    // 17 records use the numbers 0 to 15, with 0 twice. All sixteen numbers are unlocked below, so
    // it is the limit and not a lock that brings the list down to 15. Two records are over, yet
    // the report comes once.
    for (std::int32_t i = 0; i < 17; ++i) points.push_back({names[i], i % 16, 0});
    addPoints(points);
    for (std::int32_t p = 0; p < 16; ++p) db::setTeleportUnlocked(p, true);
    TelepoMenu* menu = openMenu(nullptr);
    EXPECT_EQ(menu->entries().count, 15u);
    EXPECT_EQ(reportsOf("テレポの行き先が多すぎですよ。"), 1u);
}

TEST_F(TelepoMenuTest, AYesInFieldUseMovesThePlayerAndMarksThePointVisited) {
    loadTexts(true);
    addPoints({{"$tp_a", 7, 1}, {"$tp_b", 12, 1}});
    db::setTeleportUnlocked(7, true);
    db::setTeleportUnlocked(12, true);
    TelepoMenu* menu = openMenu(nullptr);
    EXPECT_TRUE(menu->cursorEffectShown()) << "point 7 has a place on the map";
    menu->moveCursor(1, false);
    EXPECT_FALSE(menu->cursorEffectShown()) << "point 12 has none";
    menu->moveCursor(-1, false);
    menu->ask();
    ASSERT_TRUE(menu->isAsking());
    EXPECT_STREQ(question(menu)->message(), "Go to Harbour?");
    EXPECT_EQ(question(menu)->padIndex(), 0) << "the player's pad answers it";
    menu->cancel();
    EXPECT_TRUE(menu->isAsking()) << "cancel waits while the question stands";
    answer(menu, 0);
    ASSERT_EQ(field.moves.size(), 1u);
    EXPECT_EQ(field.moves[0], (std::vector<float>{7.0f, 0.0f, -7.0f, 1.0f}));
    EXPECT_TRUE(db::isTeleportVisited(7));
    EXPECT_EQ(field.notified, 1);
    EXPECT_EQ(field.flags, 0u) << "field use sets no flag";
    bool teleported = false;
    // Other sounds may be recorded as well, so the test looks for this name anywhere in the list
    // and not at a fixed place.
    for (const std::string& n : sounds.names) teleported = teleported || n == GuiManager::soundName(171);
    EXPECT_TRUE(teleported);
}

// The destinations' rows are no points (their point word reads 0); without the destination
// sheet a point's own record is no place to go: the player stays.
TEST_F(TelepoMenuTest, OnlyThePointRowsAreListed) {
    loadTexts(true);
    addPoints({{"$tp_a", 7, 1}, {"$tp_b", 3, 1}});
    // Point 0 is unlocked on purpose: the destination rows carry 0 in their point word, so they
    // would appear in the list if they were taken for points.
    for (std::int32_t point : {0, 3, 7}) db::setTeleportUnlocked(point, true);
    TelepoMenu* menu = openMenu(nullptr);
    EXPECT_EQ(rows(menu), (std::vector<std::string>{"$tp_b", "$tp_a"}));
    EXPECT_TRUE(menu->entries().hasDestination[0]);
}

TEST_F(TelepoMenuTest, APointWithoutItsPlaceMovesNoOne) {
    loadTexts(true);
    db::setTeleportUnlocked(7, true);
    addPoints({{"$tp_a", 7, 1}}, false);
    TelepoMenu* bare = openMenu(nullptr);
    ASSERT_EQ(bare->entries().count, 1u);
    EXPECT_FALSE(bare->entries().hasDestination[0]);
    bare->ask();
    answer(bare, 0);
    EXPECT_TRUE(field.moves.empty()) << "no place: the player stays";
    // A yes marks the point visited even when there is no place to move the player to.
    EXPECT_TRUE(db::isTeleportVisited(7));
}

TEST_F(TelepoMenuTest, MenuUseAnswersThePointTheNoneRowOrCancelled) {
    loadTexts(true);
    addPoints({{"$tp_a", 7, 1}});
    db::setTeleportUnlocked(7, true);
    GuiProduct* caller = make("#caller");
    for (int i = 0; i < 3; ++i) frame();
    TelepoMenu* menu = openMenu(caller);
    // The cursor starts on the none row, so one step down reaches Harbour.
    menu->moveCursor(1, false);
    menu->ask();
    EXPECT_STREQ(question(menu)->message(), "Choose Harbour?");
    answer(menu, 0);
    EXPECT_EQ(field.result, 7);
    EXPECT_EQ(field.flags, 0x1000u);
    EXPECT_TRUE(field.moves.empty()) << "menu use leaves the move to its caller";

    // The double only adds bits, so 0x1000 from the first answer has to be cleared to show that
    // the none row sets no flag.
    field.flags = 0;
    TelepoMenu* again = openMenu(caller);
    again->ask();
    // The question names the none row with $telepo_name91, while the list shows it with
    // $telepo_name90.
    EXPECT_STREQ(question(again)->message(), "Choose nowhere?");
    answer(again, 0);
    EXPECT_EQ(field.result, TelepoMenu::kResultNone);
    EXPECT_EQ(field.flags, 0u);

    TelepoMenu* third = openMenu(caller);
    third->cancel();
    // No question stands here, so cancel writes its result at once, without a frame in between.
    EXPECT_EQ(field.result, TelepoMenu::kResultCancelled);
}

TEST_F(TelepoMenuTest, AnUntranslatedQuestionFallsBackAndAQuestionClosedFromOutsideTeleportsNoOne) {
    loadTexts(false);
    addPoints({{"$tp_a", 7, 1}});
    db::setTeleportUnlocked(7, true);
    TelepoMenu* menu = openMenu(nullptr);
    menu->ask();
    ASSERT_NE(question(menu), nullptr);
    EXPECT_STREQ(question(menu)->message(), "Confirm");
    EXPECT_EQ(reportsOf("製品版で翻訳必須なものが翻訳されてません。 $telepo_menu00"), 1u);
    // An earlier yes must not act for a question that is closed without an answer.
    answer(menu, 1);
    EXPECT_FALSE(menu->answerYes());
    TelepoMenu* second = openMenu(nullptr);
    second->ask();
    GuiMessageWindow* w = question(second);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 3; ++i) frame();
    // The cursor rests on Yes but decide is never called, so destroying the window must not count
    // as an answer.
    w->setCursorIndex(0);
    manager->destroyProduct(second->questionId(), true);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(second->isAsking());
    EXPECT_TRUE(field.moves.empty());
}

TEST_F(TelepoMenuTest, TheRingGrowsOverItsTimeAndTheDestructorPutsItBack) {
    loadTexts(true);
    addPoints({{"$tp_a", 7, 1}});
    auto* menu = static_cast<TelepoMenu*>(tarka::field::createTelepoMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    // The time is fed in by hand on a screen that was never opened. The two steps add up to 625,
    // past the end of the growth, where the scale holds at 1.86.
    menu->update(125.0f);
    EXPECT_NEAR(menu->ringScaleA(), 1.43f, 1e-4f);
    EXPECT_NEAR(menu->ringScaleB(), 0.83f, 1e-4f);
    menu->update(500.0f);
    EXPECT_NEAR(menu->ringScaleA(), 1.86f, 1e-4f) << "the end pair remains";
    // The id is read first because menu must not be used once the product is destroyed.
    const std::int32_t id = menu->getId();
    manager->destroyProduct(id, true);
    frame();
    EXPECT_EQ(manager->findProduct(id, false), nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
