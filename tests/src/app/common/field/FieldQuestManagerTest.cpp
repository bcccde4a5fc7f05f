// The field's quest table over quest-control sheets written with the sheet writer in the
// resident layout, with a database, script and GUI double: slots and duplicates, the offered
// check and the re-evaluation pass, activation and clearing, clear conditions, the script
// natives' reports, board buffers and rows that vanish.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldQuestManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include "SheetText.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vireo::field::test {
namespace {

// Counts screen rows, not occurrences, so a row holding the text twice counts once. The message is
// read only when the row could be fetched.
std::int32_t reportsContaining(const char* text) {
    std::int32_t n = 0;
    ScreenMessage m;
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row)
        if (getScreenMessage(row, &m) && std::strstr(m.text, text) != nullptr) ++n;
    return n;
}

// Holds in plain maps everything the manager keeps outside itself: active flags, activation days,
// marks and the bag. Tests set these directly to reach a state and read them to see what the
// manager did.
struct QuestWorld : IFieldQuestServices {
    const ds::Datasheet* sheet = nullptr;
    std::map<std::string, std::int32_t> scripts;  // "quest.method" -> result
    std::vector<std::string> calls;               // "quest.method(value)"
    std::map<std::int32_t, bool> active;
    std::map<std::int32_t, std::int8_t> days;
    std::set<std::vector<std::int32_t>> marks;  // table, kind, bit
    std::map<std::string, std::int32_t> bag;
    std::vector<std::string> notices, markers;

    const ds::Datasheet* questSheet() override { return sheet; }
    // The call is logged before its result is looked up, so calls to scripts without a set result
    // are seen too. Those return 0, which the manager takes as "not offered" or "cannot clear".
    std::int32_t callScript(const FixedName& quest, const FixedName& method, std::int32_t value) override {
        const std::string key = std::string(quest.c_str()) + "." + method.c_str();
        calls.push_back(key + "(" + std::to_string(value) + ")");
        auto it = scripts.find(key);
        return it != scripts.end() ? it->second : 0;
    }
    bool questActive(std::int32_t slot) override { return active[slot]; }
    void setQuestActive(std::int32_t slot, bool on) override { active[slot] = on; }
    // A slot whose day was never set answers -128, which the manager treats as never activated.
    std::int8_t activationDay(std::int32_t slot) override {
        auto it = days.find(slot);
        return it != days.end() ? it->second : std::int8_t(-128);
    }
    void setActivationDay(std::int32_t slot, std::int8_t day) override { days[slot] = day; }
    // A mark is the triple of table, kind and bit, and its presence in the set means on. Taken and
    // completed marks of one quest differ only in the table.
    bool questMark(std::int32_t table, std::int32_t kind, std::int32_t bit) override {
        return marks.count({table, kind, bit}) != 0;
    }
    void setQuestMark(std::int32_t table, std::int32_t kind, std::int32_t bit, bool on) override {
        if (on)
            marks.insert({table, kind, bit});
        else
            marks.erase({table, kind, bit});
    }
    // An item the test never put in the bag counts as 0, because the map lookup creates it with
    // that value.
    std::int32_t itemCount(const FixedName& item) override { return bag[item.c_str()]; }
    void takeItem(const FixedName& item, std::int32_t count) override { bag[item.c_str()] -= count; }
    // The fixed 7 lets a test see that the manager passes the window's result back unchanged.
    std::int32_t openQuestWindow(const char* window, std::int32_t value, std::int32_t mode) override {
        notices.push_back(std::string("open ") + window + " " + std::to_string(value) + " " + std::to_string(mode));
        return 7;
    }
    void showQuestNotice(const char* window, std::int32_t value) override {
        notices.push_back(std::string(window) + " " + std::to_string(value));
    }
    void setMarkerObjectState(const FixedName& name, std::int32_t state) override {
        markers.push_back(std::string(name.c_str()) + "=" + std::to_string(state));
    }
};

// A quest-control sheet of the resident layout from keyed rows ("name field=value ...").
std::string questSheetText(const std::vector<std::string>& rows) {
    // The columns come from the schema's own field list, so a row can name any of them and the
    // sheet keeps the layout the manager reads.
    std::string text = "sheet r_quest_ctrl\nversion 1\n";
    for (const char* f : ds::schema::kQuestCtrlFields) text += std::string("field ") + f + "\n";
    for (const std::string& r : rows) text += "keyed " + r + "\n";
    return text;
}

// The sheet manager and the world timer are shared by the whole process, so both are set up anew
// and cleaned again around each test. The clock starts on day 10 at 12 o'clock, which is the day
// an activation records.
class FieldQuestManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        testing::clearScreenMessages();
        ds::DatasheetManager::createInstance();
        FieldWorldTimerManager::instance().reset();
        setDay(10, 12);
    }
    void TearDown() override {
        // The sheet is removed through the manager's instance, so this has to come before the
        // instance is destroyed.
        ds::DatasheetManager::instance()->removeSheet(FixedName::fromText("r_quest_ctrl"));
        ds::DatasheetManager::destroyInstance();
        FieldWorldTimerManager::instance().reset();
        testing::clearScreenMessages();
    }
    static void setDay(std::uint32_t day, std::uint32_t hour) {
        FieldWorldTimerManager::instance().setTime(WorldTime::fromDayHourMinuteSecond(day, hour, 0, 0));
    }
    // Removes the sheet of the same name first, so a test can load twice to replace its rows. A
    // manager already built must then call resolveRecords. The assertion ends only this helper, so
    // the calling test carries on after a failed load.
    void load(const std::vector<std::string>& rows) {
        ds::DatasheetManager::instance()->removeSheet(FixedName::fromText("r_quest_ctrl"));
        world.sheet = addTextSheet(questSheetText(rows), "r_quest_ctrl", 92);
        ASSERT_NE(nullptr, world.sheet);
    }
    QuestWorld world;
};

TEST_F(FieldQuestManagerTest, RowsTakeTheSlotsOfTheirNumbers) {
    // Quests 1 to 150 take slots 0 to 149, and 1001 to 1512 take slots 150 to 661: 1512 - 1001 +
    // 150 = 661. Six rows give three registered quests: the second row numbered 1 loses to the
    // first, 151 lies between the ranges, and 2500 is a main quest.
    load({"qst_a iQuestIndex=1 sIsActiveScript=isActive", "bbd_last iQuestIndex=1512 sIsActiveScript=isActive",
          "qst_150 iQuestIndex=150", "qst_dup iQuestIndex=1", "mn_main iQuestIndex=2500", "qst_bad iQuestIndex=151"});
    FieldQuestManager quests(&world);
    quests.build();
    EXPECT_EQ(3, quests.registeredCount());
    // The last board quest takes the last slot.
    ASSERT_NE(nullptr, quests.findQuest(1512));
    EXPECT_EQ(661, quests.findQuest(1512)->slot);
    EXPECT_STREQ("bbd_last", quests.slot(661).name.c_str());
    EXPECT_EQ(149, quests.findQuest(150)->slot);
    EXPECT_EQ(nullptr, quests.findQuest(151));
    EXPECT_EQ(nullptr, quests.findQuest(2500));
    EXPECT_STREQ("qst_a", quests.findQuest(1)->name.c_str());  // the first of a duplicate number stays
    // The three rejected rows are treated differently. The duplicate and the number outside the
    // ranges are each reported once, while the main quest is passed over without a word.
    EXPECT_EQ(1, reportsContaining("<qst_a>と<qst_dup>の番号<1>が重複"));
    EXPECT_EQ(1, reportsContaining("クエスト<qst_bad>番号が不正です！<151>"));
    EXPECT_EQ(0, reportsContaining("mn_main"));
    // Scripted quests are evaluated and their index nodes wait inactive; the other is listed apart.
    EXPECT_EQ(2, quests.scripted().count);
    EXPECT_EQ(2, quests.inactiveIndices().count);
    EXPECT_EQ(1, quests.unscripted().count);
    EXPECT_EQ(149, quests.unscripted().slots[0]);
    // These lookups read the sheet directly and not the manager's slots. An unknown name gives 0,
    // which is no quest's number.
    EXPECT_EQ(1512, questNumberOfName(world.sheet, FixedName::fromText("bbd_last")));
    EXPECT_EQ(0, questNumberOfName(world.sheet, FixedName::fromText("nobody")));
    EXPECT_STREQ("qst_a", questNameOfNumber(world.sheet, 1).c_str());
    // Quest 150 has a slot but no marks.
    world.marks.insert({IFieldQuestServices::kTakenTable, 0, 149});
    EXPECT_FALSE(quests.findQuest(150)->isTaken());
}

TEST_F(FieldQuestManagerTest, APassActivatesOfferedQuestsAndEndsThoseNoLongerOffered) {
    load({"bbd_q iQuestIndex=1001 sIsActiveScript=isActive sStartScript=onStart sEndScript=onEnd "
          "sTargetObject=bbd_marker u4DayLimit=3 u4Category=2",
          "qst_q iQuestIndex=5 sIsActiveScript=isActive u4Category=1"});
    // Only the board quest's script offers it. Quest 5 gets the double's 0 and stays inactive
    // through the same pass.
    world.scripts["bbd_q.isActive"] = 1;
    FieldQuestManager quests(&world);
    quests.build();
    // An update evaluates the quests only when a pass has been asked for, so this call has to come
    // first.
    quests.beginPass();
    quests.update();
    const std::int32_t slot = questSlotOfNumber(1001);
    EXPECT_TRUE(world.active[slot]);
    EXPECT_FALSE(world.active[questSlotOfNumber(5)]);
    EXPECT_EQ(10, world.days[slot]);
    EXPECT_EQ(std::vector<std::string>({"bbd_marker=0"}), world.markers);  // marker state of word A: 0
    EXPECT_EQ(1, quests.activeIndices().count);
    EXPECT_TRUE(quests.activeIndices().contains(slot));
    // Category 0 counts the offered quests of every category. Category 1 gives 0 although quest 5
    // belongs to it, because quest 5 is not offered.
    EXPECT_EQ(1, quests.countOfferedQuests(0, true));
    EXPECT_EQ(1, quests.countOfferedQuests(2, true));
    EXPECT_EQ(0, quests.countOfferedQuests(1, true));
    // Offered on days 10, 11 and 12 of the limit; on day 11 two days are left.
    FieldQuest* q = quests.findQuest(1001);
    // The script still answers 1, so the date alone decides. Activated on day 10 with a limit of
    // 3, the quest is offered through day 12 and refused on day 13. The check only answers: the
    // quest is still active further down.
    for (std::uint32_t day : {11u, 12u, 13u}) {
        SCOPED_TRACE(day);
        setDay(day, 12);
        EXPECT_EQ(day < 13, q->checkOffered());
    }
    setDay(11, 12);
    // 10 + 3 - 11 leaves 2, so the current day is counted among the days left.
    EXPECT_EQ(2, q->remainingDays());
    // The script no longer offers it: the next pass ends it.
    world.calls.clear();
    // The call log was emptied just before, so the list checked below covers only what follows.
    // The update without a pending pass must add nothing to it.
    world.scripts["bbd_q.isActive"] = 0;
    quests.update();
    EXPECT_TRUE(world.active[slot]);  // no pass pending
    // Starting a board operation also asks for a pass, so the next update evaluates the quests
    // again and ends this one.
    quests.beginBoardOperation();
    quests.update();
    EXPECT_FALSE(world.active[slot]);
    // Quests are asked in slot order, slot 4 before slot 150, and the end script runs after its
    // own quest has been asked. It gets 0 here because the offer ran out; a cleared quest passes
    // 1.
    EXPECT_EQ(std::vector<std::string>({"qst_q.isActive(0)", "bbd_q.isActive(0)", "bbd_q.onEnd(0)"}), world.calls);
    EXPECT_EQ(0, quests.activeIndices().count);
    EXPECT_EQ(2, quests.inactiveIndices().count);
}

TEST_F(FieldQuestManagerTest, ClearingChecksAndTakesTheItems) {
    load({"bbd_items iQuestIndex=1002 sIsActiveScript=isActive sWindowId=qst_bbd sEndScript=onEnd "
          "s9ClearItem0=itm_ore u7ClearItemNum0=2 s9ClearItem1=itm_herb u7ClearItemNum1=3",
          "bbd_dup iQuestIndex=1003 s9ClearItem0=itm_ore u7ClearItemNum0=1 s9ClearItem2=itm_ore u7ClearItemNum2=1",
          "bbd_none iQuestIndex=1004", "bbd_script iQuestIndex=1005 sClearScript=canClear s9ClearItem0=itm_ore"});
    FieldQuestManager quests(&world);
    quests.build();
    FieldQuest* items = quests.findQuest(1002);
    // Quest 1002 asks for 2 ore and 3 herbs. With 2 herbs the first check fails although the ore
    // is enough, so every item named must be covered.
    world.bag["itm_ore"] = 2;
    world.bag["itm_herb"] = 2;
    EXPECT_FALSE(items->canClear());
    world.bag["itm_herb"] = 3;
    EXPECT_TRUE(items->canClear());
    // No pass has run, so the quest is switched on by hand. Otherwise the inactive state checked
    // after the clear would prove nothing.
    world.active[items->slot] = true;
    // Clearing takes exactly the amounts asked for, 2 and 3, which empties the bag. The argument 4
    // goes to the notice in the quest's window, and the end script gets 1.
    items->clear(4);
    EXPECT_EQ(0, world.bag["itm_ore"]);
    EXPECT_EQ(0, world.bag["itm_herb"]);
    EXPECT_FALSE(world.active[items->slot]);
    EXPECT_EQ(std::vector<std::string>({"qst_bbd 4"}), world.notices);
    EXPECT_EQ("bbd_items.onEnd(1)", world.calls.back());

    // The same item stands in places 0 and 2, so the duplicate check has to compare more than
    // neighbours. By now the bag holds no ore and the quest could not be cleared anyway, so it is
    // the report that shows the duplicate was found.
    EXPECT_FALSE(quests.findQuest(1003)->canClear());
    EXPECT_EQ(1, reportsContaining("<bbd_dup>のクリアアイテム定義が重複している！Item<itm_ore>,Item<itm_ore>"));
    EXPECT_FALSE(quests.findQuest(1004)->canClear());
    EXPECT_EQ(1, reportsContaining("<bbd_none>にクリアアイテムもクリアスクリプトも定義がない"));
    // The bag has no ore left, yet a script result of 1 is enough. When a clear script is defined,
    // the item fields do not decide.
    world.scripts["bbd_script.canClear"] = 1;
    EXPECT_TRUE(quests.findQuest(1005)->canClear());  // the script decides, not the bag

    // An item is wanted by a taken quest not yet completed that asks for some of it.
    EXPECT_FALSE(quests.isItemWanted(FixedName::fromText("itm_herb")));
    // Board quests use kind 2 with bits counted from 1001, so quest 1002 is bit 1. The item was
    // not wanted before this mark, although the sheet asks for it.
    world.marks.insert({IFieldQuestServices::kTakenTable, 2, 1});
    EXPECT_TRUE(quests.isItemWanted(FixedName::fromText("itm_herb")));
    world.marks.insert({IFieldQuestServices::kCompletedTable, 2, 1});
    EXPECT_FALSE(quests.isItemWanted(FixedName::fromText("itm_herb")));
}

TEST_F(FieldQuestManagerTest, ScriptNativesAndBoardBuffersReportWhatTheyRefuse) {
    load({"bbd_q iQuestIndex=1001 sIsActiveScript=isActive sWindowId=qst_bbd"});
    FieldQuestManager quests(&world);
    quests.build();
    struct Case {
        std::int32_t number;
        bool on;
        std::int32_t result;
        const char* report;
    };
    // The cases run in order on one manager and each builds on the state left by the last.
    // Switching off fails while the quest is inactive, then on succeeds, on again fails, and off
    // succeeds. Reordering them changes the expected results.
    const Case cases[] = {
        {3000, true, 0, "クエスト番号が不正です！<3000>"},
        {1002, true, 0, "クエスト番号<1002>がquestcontrol.xlsに定義されていない"},
        {1001, false, 0, "クエスト<1001>がですに起動されていないので"},
        {1001, true, 1, nullptr},
        {1001, true, 0, "クエスト<1001>がすでに起動されているので"},
        {1001, false, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Cleared for each case, so the count of one belongs to this call and not to an earlier
        // refusal.
        testing::clearScreenMessages();
        EXPECT_EQ(c.result, quests.setQuestActive(c.number, c.on));
        if (c.report != nullptr) {
            EXPECT_EQ(1, reportsContaining(c.report));
        }
    }
    // A known quest returns what the window service gave, here the double's 7. A number that is in
    // range but not in the sheet returns -1.
    EXPECT_EQ(7, quests.openQuestWindow(1001, 1, 2));
    EXPECT_EQ(-1, quests.openQuestWindow(1002, 1, 2));
    // The same number is added each time and every add succeeds, so the buffer does not drop
    // duplicates. The 33rd add returns false with a report, and the count stays at 32.
    for (std::int32_t i = 0; i < FieldQuestManager::kBufferSize; ++i) EXPECT_TRUE(quests.addAcceptedToBuffer(1001));
    EXPECT_FALSE(quests.addAcceptedToBuffer(1001));
    EXPECT_EQ(1, reportsContaining("32個以上のクエストを受理"));
    std::int32_t n = 0;
    quests.accepted(&n);
    EXPECT_EQ(32, n);
    // A new board operation empties the accepted buffer, so entries do not carry over from one
    // visit to the next.
    quests.beginBoardOperation();
    quests.accepted(&n);
    EXPECT_EQ(0, n);
    // Never activated: no days left to count, with the report; without a limit -1.
    FieldQuest* q = quests.findQuest(1001);
    // The activation in the cases above may have stored a day. Erasing it makes the double answer
    // -128, which leads to the report and 0 days.
    world.days.erase(q->slot);
    EXPECT_EQ(0, q->remainingDays());
    EXPECT_EQ(1, reportsContaining("有効になったことがないのに"));
    // With an activation day but no limit in the row, the result is -1. Callers must tell this "no
    // limit" apart from 0 days left.
    world.days[q->slot] = 9;
    EXPECT_EQ(-1, q->remainingDays());
}

// The board's accept and report: the board script and the taken mark, then the clear and the
// completed mark, on the bits of each number range (1512 included).
TEST_F(FieldQuestManagerTest, AcceptingAndCompletingMarkTheQuest) {
    load({"bbd_last iQuestIndex=1512 sIsActiveScript=isActive sBoardScript=onBoard sEndScript=onEnd "
          "s9ClearItem0=itm_ore u7ClearItemNum0=2",
          "qst_side iQuestIndex=3 sEndScript=onEnd"});
    FieldQuestManager quests(&world);
    quests.build();
    struct Case {
        std::int32_t number, kind, bit;
        bool firstTime;
        const char* boardCall;  // null: the quest has no board script
        const char* endCall;
    };
    // Bits count from the start of each range: 1512 - 1001 = 511 under kind 2, and 3 - 1 = 2 under
    // kind 1. One case completes for the first time and the other does not, and the end script
    // gets 1 in both.
    const Case cases[] = {{1512, 2, 511, true, "bbd_last.onBoard(0)", "bbd_last.onEnd(1)"},
                          {3, 1, 2, false, nullptr, "qst_side.onEnd(1)"}};
    world.bag["itm_ore"] = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        FieldQuest* q = quests.findQuest(c.number);
        ASSERT_NE(nullptr, q);
        world.calls.clear();
        // Set by hand because no pass runs here, so that completing has an active quest to switch
        // off.
        world.active[q->slot] = true;
        EXPECT_FALSE(q->isTaken());
        q->accept();
        // The whole call list is compared, so accepting runs the board script and nothing else. A
        // quest without one makes no call at all, but is still marked as taken.
        EXPECT_EQ(c.boardCall ? std::vector<std::string>({c.boardCall}) : std::vector<std::string>(), world.calls);
        EXPECT_TRUE(q->isTaken());
        EXPECT_EQ(1u, world.marks.count({IFieldQuestServices::kTakenTable, c.kind, c.bit}));
        EXPECT_FALSE(q->isCompleted());
        // Completing does the clear as well: it takes the items, runs the end script, switches the
        // quest off and sets the completed mark. The taken mark must already be there without the
        // completed one, as checked just above.
        q->complete(c.firstTime);
        EXPECT_TRUE(q->isCompleted());
        EXPECT_EQ(1u, world.marks.count({IFieldQuestServices::kCompletedTable, c.kind, c.bit}));
        EXPECT_FALSE(world.active[q->slot]);  // off the board
        ASSERT_FALSE(world.calls.empty());
        EXPECT_EQ(c.endCall, world.calls.back());
    }
    // The bag started with 5 ore and quest 1512 took 2. The side quest names no item and takes
    // nothing.
    EXPECT_EQ(3, world.bag["itm_ore"]);  // only the board quest asked for ore
}

// A manager made without services takes the ones the game installed, when it is built.
TEST_F(FieldQuestManagerTest, AManagerWithoutServicesUsesTheInstalledOnes) {
    load({"bbd_a iQuestIndex=1001 sIsActiveScript=isActive"});
    // The manager is made before any services are installed, so it has to look for them in build
    // and not in its constructor.
    FieldQuestManager quests;
    setFieldQuestServices(&world);
    quests.build();
    // Taken out straight after the build, before the pass. The activation below still reaches the
    // double, so the manager keeps the services it found. It also leaves no global pointer to a
    // fixture member that dies with the test.
    setFieldQuestServices(nullptr);
    ASSERT_NE(nullptr, quests.findQuest(1001));
    world.scripts["bbd_a.isActive"] = 1;
    quests.beginPass();
    quests.update();
    EXPECT_TRUE(world.active[questSlotOfNumber(1001)]);
}

TEST_F(FieldQuestManagerTest, AVanishedRowEmptiesItsSlot) {
    load({"bbd_a iQuestIndex=1001 sIsActiveScript=isActive", "bbd_b iQuestIndex=1002 sIsActiveScript=isActive"});
    FieldQuestManager quests(&world);
    quests.build();
    // Replaces the sheet under a manager that is already built. Until resolveRecords has run, the
    // manager's records still belong to the removed sheet.
    load({"bbd_b iQuestIndex=1002 sIsActiveScript=isActive"});
    quests.resolveRecords();
    // Rows are looked up again by name. A quest whose row is gone loses its slot and its place in
    // the scripted list and is reported once, while the other keeps its number and slot.
    EXPECT_EQ(nullptr, quests.findQuest(1001));
    ASSERT_NE(nullptr, quests.findQuest(1002));
    EXPECT_EQ(1, quests.registeredCount());
    EXPECT_EQ(1, quests.scripted().count);
    EXPECT_EQ(1, reportsContaining("クエスト<bbd_a>が見つからなくなりましたよ"));
    world.scripts["bbd_b.isActive"] = 1;
    quests.beginPass();
    quests.update();  // reads the new sheet's row
    EXPECT_TRUE(world.active[questSlotOfNumber(1002)]);
}

TEST_F(FieldQuestManagerTest, TheDemoSheetBuildsItsQuests) {
    std::ifstream in(std::string(DEMO_SHEETS) + "/r_quest_ctrl.txt");
    ASSERT_TRUE(in.good());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Mapped at the test schema's version; the resident package writes the registry's.
    const std::size_t sheetLine = text.find("sheet r_quest_ctrl\n");
    // Without this check a missing line would give npos, and npos plus the 19 characters of the
    // line wraps to 18. The version would then be inserted in the middle of unrelated text.
    ASSERT_NE(std::string::npos, sheetLine);
    text.insert(sheetLine + std::strlen("sheet r_quest_ctrl\n"), "version 1\n");
    world.sheet = addTextSheet(text, "r_quest_ctrl", 92);
    ASSERT_NE(nullptr, world.sheet);
    FieldQuestManager quests(&world);
    quests.build();
    EXPECT_EQ(6, quests.registeredCount());  // the six side and board quests; main quests are not the field's
    FieldQuest* smith = quests.findQuest(1001);
    ASSERT_NE(nullptr, smith);
    // This quest names no item, so it relies on its clear script, which script(3) returns. A quest
    // with neither could never be cleared.
    EXPECT_STREQ("", smith->itemName(0).c_str());  // met by its script
    EXPECT_STREQ("canClear", smith->script(3).c_str());
    EXPECT_EQ(0, smith->category());  // on every board
    FieldQuest* watch = quests.findQuest(1002);
    ASSERT_NE(nullptr, watch);
    // The plain item case: the row itself gives the item and the amount, so the manager can check
    // and take them from the bag.
    EXPECT_STREQ("it_potion", watch->itemName(0).c_str());
    EXPECT_EQ(2, watch->itemCount(0));
    EXPECT_EQ(3, watch->category());
    FieldQuest* shepherd = quests.findQuest(1003);
    ASSERT_NE(nullptr, shepherd);
    EXPECT_STREQ("scm_qst_item", shepherd->itemName(0).c_str());  // counted by its scripts
    EXPECT_STREQ("canClear", shepherd->script(3).c_str());
    EXPECT_EQ(0, shepherd->category());
    EXPECT_EQ(3, quests.findQuest(1)->dayLimit());
}

}  // namespace
}  // namespace vireo::field::test
