// The quest board over a quest-board double of the field, its picture set served by a held
// loader as a writer-made "shopmenu" package, and a sound recorder: which quests a board
// lists, the empty board, the detail page's texts by clear condition, and the accept and
// report flows with their stamps and the question window.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiScriptCalls.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../../../ShopPictureSets.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace bulletinboard_test {

using tarka::field::BulletinBoardMenu;
using tarka::field::QuestListCell;
using tarka::field::QuestListImpl;
using Board = BulletinBoardMenu;

// Recorder for the sounds the code under test plays. The two filtered names are dropped, so a test
// can compare whole lists of the remaining names.
class Sounds final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override {
        const std::string n = name.c_str();
        if (n != "system_sys_opn" && n != "system_sys_cls") names.push_back(n);
    }
    // Hands over what was recorded since the previous call and leaves the recorder empty. Tests
    // also call it just to discard sounds that came before the step they check.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(names);
        return out;
    }
    std::vector<std::string> names;
};

// An aggregate that the tests fill by position, so the order of the leading fields matters: {1002,
// 0, true, true} is id 1002, board 0, posted, condition met. A field inserted before those four
// would silently shift the values in the tests.
struct Quest {
    std::int32_t id;
    std::int32_t board;
    bool posted;
    bool met = false;
    bool accepted = false;
    const char* name16 = "q_named";
    const char* item = "";  // first clear item
    std::int32_t rank = 1;
    // Decides the flag the board is expected to pass to completeQuest: false should be logged as
    // "first", true as "again".
    bool clearedBefore = false;
    bool isNew = false;
};

// Keeps the quests as plain data that tests set up beforehand and read back afterwards. Accepting,
// completing and clearing the new mark write into that data, so a board that rebuilds its list
// sees the results of its own calls.
class QuestBoardDouble final : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}

    bool questBoardBusy() override { return busy; }
    void beginQuestBoardSession() override { ++sessions; }
    // Gives the ids in the order of the vector, unposted ones included; leaving those out is up to
    // the board. At most max ids are written, the rest are dropped, and the return value counts
    // only the written ones.
    std::int32_t questChain(std::int32_t* ids, std::int32_t max) override {
        std::int32_t n = 0;
        for (const Quest& q : quests)
            if (n < max) ids[n++] = q.id;
        return n;
    }
    // The pointer points into the vector, so it dies when a test assigns a new quest list. An
    // unknown id gives null, and of two equal ids the first wins.
    Quest* find(std::int32_t id) {
        for (Quest& q : quests)
            if (q.id == id) return &q;
        return nullptr;
    }
    bool findBoardQuest(std::int32_t id, BoardQuest* out) override {
        const Quest* q = find(id);
        if (q == nullptr) return false;
        *out = BoardQuest{};
        std::snprintf(out->nameText, sizeof out->nameText, "Quest %d", int(id));
        std::snprintf(out->clientText, sizeof out->clientText, "Client %d", int(id));
        std::snprintf(out->conditionText, sizeof out->conditionText, "Condition %d", int(id));
        // strncpy adds no terminator when the source fills all 15 characters, so the end of the
        // text relies on the record having been reset above.
        std::strncpy(out->name16, q->name16, 15);
        std::strncpy(out->items16[0], q->item, 15);
        // This count is the 2 in the "itm_herb x2" that the detail page test expects.
        out->counts[0] = 2;
        out->rank = q->rank;
        out->board = q->board;
        return true;
    }
    // The null check comes first, so an unknown id answers false. The other yes-or-no queries on a
    // quest work the same way.
    bool isQuestPosted(std::int32_t id) override { return find(id) && find(id)->posted; }
    bool isQuestNew(std::int32_t id) override { return find(id) && find(id)->isNew; }
    void setQuestNew(std::int32_t id, bool on) override {
        if (Quest* q = find(id)) q->isNew = on;
    }
    bool isQuestAccepted(std::int32_t id) override { return find(id) && find(id)->accepted; }
    bool isQuestClearConditionMet(std::int32_t id) override { return find(id) && find(id)->met; }
    bool isQuestClearedBefore(std::int32_t id) override { return find(id) && find(id)->clearedBefore; }
    void acceptQuest(std::int32_t id) override {
        log.push_back("accept " + std::to_string(id));
        if (Quest* q = find(id)) q->accepted = true;
    }
    // Taking the quest off the board here is what lets the report test expect an empty list
    // afterwards. The log entry is written before the lookup, so even a call with an unknown id
    // would show up in it.
    void completeQuest(std::int32_t id, bool firstTime) override {
        log.push_back("complete " + std::to_string(id) + (firstTime ? " first" : " again"));
        if (Quest* q = find(id)) q->posted = false;
    }
    // Both note calls report success whatever the id, so these tests do not cover a board whose
    // note was turned down.
    bool noteQuestAccepted(std::int32_t id) override {
        log.push_back("noted accepted " + std::to_string(id));
        return true;
    }
    bool noteQuestCleared(std::int32_t id) override {
        log.push_back("noted cleared " + std::to_string(id));
        return true;
    }

    std::vector<Quest> quests;
    std::vector<std::string> log;
    // While set, the board is expected to stay in its rebuild state instead of filling its list.
    bool busy = false;
    std::int32_t sessions = 0;
};

// The detail page and the set's other parts: part 331 holds the labels the page writes.
grw::Resource boardSet() {
    // The progress group and the owned note must be in this set: hidden() also answers true for a
    // part that does not exist, so without them the checks for a shown part would fail.
    grw::Resource set;
    set.components.push_back(guiNode(1, Board::kDetailPart, -1));
    const std::int32_t labels[] = {Board::kNamePart,      Board::kRankPart,     Board::kClientPart,
                                   Board::kConditionPart, Board::kItemConditionPart, Board::kProgressPart,
                                   Board::kRewardPart,    403, 438, 365, 368, 430};
    for (const std::int32_t id : labels)
        set.components.push_back(pictureSetLabel(id, Board::kDetailPart));
    set.components.push_back(guiNode(1, Board::kProgressGroupPart, Board::kDetailPart));
    set.components.push_back(guiNode(1, Board::kOwnedNotePart, -1));
    set.components.push_back(pictureSetLabel(4420, Board::kOwnedNotePart));
    const std::int32_t plain[] = {Board::kBoardTitlePart, Board::kSingleTitlePart, Board::kMarkerPart,
                                  Board::kDetailFramePart, Board::kConditionMarkPart};
    for (const std::int32_t id : plain)
        set.components.push_back(guiNode(1, id, -1));
    return set;
}

class BulletinBoardTest : public GuiPackageTest {
protected:
    // The font and system packages are registered before the manager is initialised, and the
    // picture set is installed before a test opens its first board. The loader is left holding its
    // loads; a test releases them by clearing loader.running.
    void SetUp() override {
        GuiPackageTest::SetUp();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        packages()["system"] = package({{"gr103", systemWindowBytes()}});
        ASSERT_TRUE(createProductIds());
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        setGuiSoundPort(&sounds);
        // The page is expected to turn "$qst_prog" into "3 of 5", so the two escaped pairs mark
        // where the first and second number go. A hex escape takes in all hex digits that follow
        // it, so text placed right after one must not begin with such a digit.
        texts_ = plainTable({{"$f_bltn_fix04", "Condition"},
                             {"$f_bltn_fix07", "Items"},
                             {"$f_bltn_fix08", "Progress"},
                             {"$f_bltn_info09", "Report?"},
                             {"$f_bltn_info12", "No reward"},
                             {"$f_bltn_icn03", "Hunt"},
                             {"$qst_prog", "\xf7\x40 of \xf7\x41"},
                             {"$f_bltn_info13", " x\xf7\x40"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        loads = GuiLoadManager::createInstance(&loader);
        installPictureSet(boardSet());
        frame();
        // Throws away anything recorded during setup, so each test starts with an empty sound
        // list.
        sounds.take();
    }
    // The manager is terminated and deleted while the load manager and the product ids still
    // exist. The sound port is cleared first because it points at a member of this fixture.
    void TearDown() override {
        setGuiSoundPort(nullptr);
        manager->terminate();
        api::resetTextTable();
        delete manager;
        setGuiManager(nullptr);
        GuiLoadManager::destroyInstance();
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // A board page opened, its pictures in, run until it waits in a state other than the
    // opening ones.
    Board* openBoard(std::int32_t board, std::int32_t quest = 0) {
        // The tests do not delete the page themselves: they hand its id to the manager's
        // destroyProduct.
        auto* page = new Board(nullptr, board, quest, &field);
        page->open(false, true);
        // Lets the held loads finish. A test that opens several boards sets this back to true
        // before each further one, so that each page goes through its waiting states again.
        loader.running = false;
        // The comparison relies on the order of the state enumerators: those up to kAwaitMainMenu
        // count as opening states. After 40 frames the loop gives up, and the state check in the
        // calling test then reports the failure.
        for (int i = 0; i < 40 && page->state() <= Board::kAwaitMainMenu; ++i) frame();
        frames(2);
        return page;
    }
    std::vector<std::int32_t> listed(const Board* page) {
        std::vector<std::int32_t> ids;
        for (std::uint32_t i = 0; i < page->list()->impl.count(); ++i) ids.push_back(page->list()->impl.at(i));
        return ids;
    }
    // Looks only at the part's own flag, not at its parents, and treats a missing part as hidden.
    static bool hidden(Board* page, std::int32_t id) {
        GuiActionObject* part = page->background()->findPart(id);
        return part == nullptr || (part->flags & kObjectHidden) != 0;
    }

    GuiManager* manager = nullptr;
    HeldShopLoader loader;
    GuiLoadManager* loads = nullptr;
    QuestBoardDouble field;
    Sounds sounds;

private:
    // Held as a member so the bytes handed to the text loader stay valid until TearDown has reset
    // the text table.
    std::vector<std::uint8_t> texts_;
};

TEST_F(BulletinBoardTest, ABoardListsItsOwnPostedQuestsAndThoseOfEveryBoard) {
    // Board 0 marks a quest for all boards, and 1004 is the only unposted one. Board 3 therefore
    // lists 1001, 1002 and 7 but not 1003, which belongs to board 5, while a page opened for board
    // 0 lists all four posted quests.
    field.quests = {{1001, 0, true}, {1002, 3, true}, {1003, 5, true}, {1004, 3, false}, {7, 3, true}};
    struct Case {
        std::int32_t board;
        std::vector<std::int32_t> ids;
    } cases[] = {{3, {1001, 1002, 7}}, {5, {1001, 1003}}, {0, {1001, 1002, 1003, 7}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        loader.running = true;
        Board* page = openBoard(c.board);
        EXPECT_EQ(page->state(), Board::kBrowsing);
        EXPECT_EQ(listed(page), c.ids);
        EXPECT_EQ(page->questId(), c.ids.front()) << "the quest under the cursor";
        manager->destroyProduct(page->getId(), true);
        frame();
    }
    EXPECT_EQ(field.sessions, 3) << "every board visit begins a session";
    EXPECT_TRUE(sounds.take().empty()) << "no listed quest meets its condition";
}

TEST_F(BulletinBoardTest, TheListWaitsForTheQuestManagerAndAnnouncesAMetCondition) {
    // Only 1002 meets its condition, so a single notice sound is expected once the list is built,
    // and the mark should appear only after the cursor has moved down one row.
    field.quests = {{1001, 0, true}, {1002, 0, true, true}};
    field.busy = true;
    auto* page = new Board(nullptr, 0, 0, &field);
    page->open(false, true);
    loader.running = false;
    // Does not go through openBoard, because the test has to look at the page while it is still
    // held back by the busy flag.
    frames(5);
    EXPECT_EQ(page->state(), Board::kRebuild) << "the board waits while the quests are worked through";
    field.busy = false;
    frames(10);
    EXPECT_EQ(listed(page), (std::vector<std::int32_t>{1001, 1002}));
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_oshirase"}));
    // The condition mark follows the cursor.
    EXPECT_FALSE(page->conditionMarkShown());
    page->onButton2(false);
    frame();
    EXPECT_EQ(page->questId(), 1002);
    EXPECT_TRUE(page->conditionMarkShown());
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_cusor2"}));
}

TEST_F(BulletinBoardTest, AnEmptyBoardShowsThirteenEmptyRowsAndDecidePlaysOnly) {
    // No quests are set, so the list has nothing to show for any board number.
    Board* page = openBoard(2);
    ASSERT_EQ(page->state(), Board::kBrowsing);
    EXPECT_EQ(page->list()->impl.count(), 0u);
    ASSERT_NE(page->list()->scrollBar, nullptr);
    // The bar's total is 1 even with no quests, so emptiness has to be read from the list's count
    // or the hidden flag, not from this value.
    EXPECT_EQ(page->list()->scrollBar->total, 1);
    EXPECT_TRUE(page->list()->scrollBar->flags & kObjectHidden);
    for (std::uint32_t slot = 0; slot < QuestListImpl::kVisibleRows; ++slot) {
        auto* cell = dynamic_cast<QuestListCell*>(page->list()->cellAt(slot));
        ASSERT_NE(cell, nullptr);
        for (const std::string& text : cell->texts) EXPECT_EQ(text, "") << slot;
    }
    page->onButton5();
    frames(2);
    EXPECT_EQ(page->state(), Board::kBrowsing);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_kettei2"}));
    page->onButton6();
    frames(2);
    EXPECT_EQ(page->state(), Board::kLeft);
}

TEST_F(BulletinBoardTest, TheDetailPageWritesItsConditionByKind) {
    std::vector<std::int32_t> seen;
    // The number call answers 3 for "scm_qst_count" and 5 for other ids, and the name call answers
    // with the "$qst_prog" text, which together produce "3 of 5".
    setGuiScriptCalls(GuiScriptCalls{
        [](const char* first, const char* id, std::int32_t) {
            EXPECT_STREQ(first, "#BulletinMenu");
            return std::strcmp(id, "scm_qst_count") == 0 ? 3 : 5;
        },
        [](const char*, const char*, const char*) { return FixedName::fromText("$qst_prog"); }});
    struct Case {
        const char* item;
        const char* heading;  // as the text table gives it
        bool group;      // part 347 shown
        bool ownedNote;  // part 442 shown
        std::int32_t conditionPart;
    } cases[] = {{"", "Condition", false, false, Board::kConditionPart},
                 {"scm_qst_item", "Progress", true, false, Board::kItemConditionPart},
                 {"itm_herb", "Items", true, true, Board::kItemConditionPart}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        field.quests = {{1001, 0, true}};
        field.quests[0].item = c.item;
        field.quests[0].isNew = true;
        loader.running = true;
        Board* page = openBoard(0);
        page->onButton5();
        frames(3);
        ASSERT_EQ(page->state(), Board::kAccept);
        EXPECT_FALSE(field.quests[0].isNew) << "the detail page clears the new mark";
        EXPECT_EQ(page->detailText(Board::kNamePart), "Quest 1001");
        EXPECT_EQ(page->detailText(Board::kRankPart), "Hunt");
        EXPECT_EQ(page->detailText(Board::kClientPart), "Client 1001");
        EXPECT_EQ(page->detailText(Board::kConditionPart), c.heading) << "the heading is written in every kind";
        // In the first case the condition part holds only the heading, and the condition text
        // itself is expected in the progress part below. The two item kinds write it to a part of
        // its own, which is checked here.
        if (c.conditionPart != Board::kConditionPart) {
            EXPECT_EQ(page->detailText(c.conditionPart), "Condition 1001");
        }
        EXPECT_EQ(!hidden(page, Board::kProgressGroupPart), c.group);
        EXPECT_EQ(!hidden(page, Board::kOwnedNotePart), c.ownedNote);
        const std::string progress = page->detailText(Board::kProgressPart);
        // The text table has no entry for "itm_herb", so the expected text starts with the item's
        // own name.
        const char* expected = std::strcmp(c.item, "scm_qst_item") == 0 ? "3 of 5"
                               : c.item[0] == 0                         ? "Condition 1001"
                                                                        : "itm_herb x2";
        // rfind with position 0 can match only at the start, so this is a prefix test and text
        // after the expected part is allowed.
        EXPECT_EQ(progress.rfind(expected, 0), 0u) << progress;
        EXPECT_EQ(page->detailText(Board::kRewardPart), "No reward");
        page->onButton6();
        frames(3);
        EXPECT_EQ(page->state(), Board::kBrowsing) << "cancel goes back to the list";
        manager->destroyProduct(page->getId(), true);
        frame();
    }
    // The script calls are installed globally, so they are put back to empty ones to keep them
    // from reaching later tests.
    setGuiScriptCalls(GuiScriptCalls{});
}

TEST_F(BulletinBoardTest, AcceptingStampsTheQuestAndLeavesASingleQuestPage) {
    field.quests = {{1001, 0, true}};
    Board* page = openBoard(0);
    page->onButton5();
    frames(3);
    ASSERT_EQ(page->state(), Board::kAccept);
    page->onButton7();
    // Checked without running a frame: the button call itself must accept the quest first and note
    // it second.
    EXPECT_EQ(field.log, (std::vector<std::string>{"accept 1001", "noted accepted 1001"}));
    EXPECT_EQ(page->state(), Board::kChildShown);
    EXPECT_NE(manager->findProductByName("#QuestEmblem", true), nullptr) << "the accepted stamp";
    // Destroying the stamp from outside stands in for its normal end; the page must notice that
    // its child is gone, forget the id and move on.
    api::destroyProduct(page->childId(), true);
    frames(3);
    EXPECT_EQ(page->state(), Board::kAccepted);
    EXPECT_EQ(page->childId(), -1);
    manager->destroyProduct(page->getId(), true);
    frame();

    // Quest 12 alone: cancel is refused, accepting leaves.
    field.quests = {{12, 0, true}};
    loader.running = true;
    // With board -1 and a quest id the page skips the list and opens directly on that quest, so
    // there is no list for cancel to go back to.
    page = openBoard(-1, 12);
    ASSERT_EQ(page->state(), Board::kAccept);
    EXPECT_TRUE(page->noCancel());
    sounds.take();
    page->onButton6();
    frame();
    EXPECT_EQ(page->state(), Board::kAccept);
    EXPECT_TRUE(sounds.take().empty()) << "refused silently";
    page->onButton7();
    frames(2);
    EXPECT_EQ(page->state(), Board::kLeft);
}

// The main menu pauses the game under the board: the report question still takes the pad.
TEST_F(BulletinBoardTest, TheReportQuestionTakesThePadWhileTheGameIsPaused) {
    field.quests = {{1001, 0, true, true}};
    loader.running = true;
    Board* page = openBoard(0);
    manager->setPauseMode(true, 0x40);  // the pause without its own screens
    page->onButton5();
    frames(3);
    ASSERT_EQ(page->state(), Board::kReport);
    page->onButton7();
    ASSERT_EQ(page->state(), Board::kAsking);
    frames(2);
    GuiProduct* window = manager->findProduct(page->childId(), true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(manager->getFocusProduct(), window);
    // Lifts the pause with the same value it was set with, before the question window and then the
    // page are destroyed.
    manager->setPauseMode(false, 0x40);
    api::destroyProduct(page->childId(), true);
    manager->destroyProduct(page->getId(), true);
    frame();
}

TEST_F(BulletinBoardTest, ReportingAMetBoardQuestAcceptsAndCompletesItInOneStep) {
    struct Case {
        const char* name16;
        bool clearedBefore;
        const char* completion;
    } cases[] = {{"", false, "complete 1512 first"}, {"q_named", true, "complete 1512 again"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completion);
        field.quests = {{1512, 0, true, true}};
        field.quests[0].name16 = c.name16;
        field.quests[0].clearedBefore = c.clearedBefore;
        // The field lives through both cases, so the entries of the first would otherwise show up
        // in the second.
        field.log.clear();
        loader.running = true;
        Board* page = openBoard(0);
        page->onButton5();
        frames(3);
        ASSERT_EQ(page->state(), Board::kReport) << "quest 1512 is a board quest too";
        // First answered no, then yes.
        for (const std::int32_t answer : {1, 0}) {
            page->onButton7();
            ASSERT_EQ(page->state(), Board::kAsking);
            // Looked up anew in each round, since the second press opens another window under a
            // new child id.
            auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(page->childId(), true));
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->getName(), FixedName::fromText("bulletinYesNo"));
            // Gives the window time to open before it gets any input.
            frames(30);
            if (answer == 1) window->cursorDown();
            window->decide();
            for (int i = 0; i < 40 && page->state() == Board::kAsking; ++i) frame();
            if (answer == 1) {
                for (int i = 0; i < 200 && page->state() != Board::kReport; ++i) frame();
                EXPECT_EQ(page->state(), Board::kReport) << "no asks again";
                // Answering no must leave the quest untouched: neither accepted nor completed.
                EXPECT_TRUE(field.log.empty());
            }
        }
        // The question window closes, then the completion stamp shows.
        for (int i = 0; i < 200 && page->state() != Board::kCompletionStamp; ++i) frame();
        frame();
        ASSERT_EQ(page->state(), Board::kChildShown);
        EXPECT_NE(manager->findProductByName("#QuestEmblem", true), nullptr) << "the completion stamp";
        api::destroyProduct(page->childId(), true);
        // A named quest asks for its reward window (this fixture has no reward: none opens).
        for (int i = 0; i < 20 && page->state() != Board::kBrowsing; ++i) frame();
        // The quest was not accepted beforehand, so reporting accepts it first. Only the cleared
        // note is expected, not the accepted one that the plain accept flow writes.
        EXPECT_EQ(field.log, (std::vector<std::string>{"accept 1512", "noted cleared 1512", c.completion}));
        EXPECT_EQ(page->state(), Board::kBrowsing);
        EXPECT_TRUE(listed(page).empty()) << "the completed quest left the board";
        manager->destroyProduct(page->getId(), true);
        frame();
    }
}

}  // namespace bulletinboard_test
}  // namespace vireo::gui::test
