// The battle item list over the party's battle bag and the battle pause menu around it, with
// a battle port double and a sound recorder: rows that follow the bag, the use and discard
// questions and their answers, the moves, a list or menu destroyed under its open question,
// the pause's end and the restart question, and the control actor's speed.
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/component/TabPage.h>
#include <app/common/gui/product/mainmenu/GuiMainItemSortMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tips/GuiTutorialFrame.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tarka/battle/PauseMenu.h>
#include <app/common/gui/product/tarka/common/BattleItemList.h>
#include <app/common/gui/product/tarka/common/BattleItemMenu.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/scene/core/SceneControlActorSpeed.h>
#include <app/common/ds/DsBytes.h>

#include <cstring>

#include <map>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using tarka::battle::PauseMenu;
using tarka::common::BattleItemList;
using tarka::common::BattleItemListCell;
using tarka::common::BattleItemMenu;

// Stands in for the battle: the public fields preset what the menus are told, and the lists and
// counters keep what they asked for. It is a member of the fixture, and SetUp hands its address to
// the GUI.
class PortDouble final : public GuiBattlePort {
public:
    bool battleRunning() override { return running; }
    bool isMenuForced() override { return forced; }
    bool isBattle9900() override { return testScene; }
    bool slowTimeOn() override { return slow; }
    float slowTimeFactor() override { return 0.25f; }
    // Looks at whether the name is a key and not at the value stored with it, so an item is
    // refused by leaving it out of the map; storing false would still make it usable.
    bool canUseItem(const FixedName& item) override { return usable.count(item.c_str()) != 0; }
    // The call is noted before the preset result goes back, so a use that fails is counted as
    // well. A use of "it_a" from slot 2 is noted as "it_a@2".
    bool useItem(const FixedName& item, std::int32_t slot) override {
        uses.push_back(std::string(item.c_str()) + "@" + std::to_string(slot));
        return useSucceeds;
    }
    void endPause() override { ++pauseEnds; }
    void requestRestart() override { ++restarts; }

    bool running = true, forced = false, slow = false, useSucceeds = true, testScene = false;
    std::map<std::string, bool> usable;
    std::vector<std::string> uses;
    int pauseEnds = 0, restarts = 0;
};

class SoundRecorder final : public GuiSoundPort {
public:
    // Keeps the name alone; the leading bool plays no part in what the tests compare.
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    // What the menus played (the windows' own opening sound left out).
    std::vector<std::string> take() {
        // Hands out what was played since the last call and empties the recorder, the filtered
        // opening sounds included. Tests call it once to drop earlier sounds and again after the
        // step they check.
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (n != "system_sys_opn") out.push_back(n);
        names.clear();
        return out;
    }
    std::vector<std::string> names;
};

// Counts the answers a list passes on. It takes no part in the bag or the battle, so a count that
// stays 0 means the list told nobody.
struct Receiver final : BattleItemList::IUseItemEvent, BattleItemList::IRemoveItemEvent {
    void onItemUsed() override { ++used; }
    void onItemRemoved() override { ++removed; }
    int used = 0, removed = 0;
};

// Shared ground of all the tests here: a bag of six slots, the question texts and the two port
// doubles. The helpers drive the GUI by frames, because windows and menus change their state over
// several of them.
class BattlePauseMenuTest : public GuiSystemWindowTest {
protected:
    // The region settings are filled in and marked ready before the base fixture starts, and the
    // databases are there before a test builds its first list, which reads the bag.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::createInstance();
        // Six slots give a list of six rows, 0 to 5, whether filled or not; the wrap, paging and
        // frame height tests count on it.
        bag()->setSize(6);
        // The two item questions are built with an explicit length that takes in the closing null:
        // 4 letters and blanks, 2 bytes, the question mark and the null make 8, and "Drop " with
        // one character more makes 9.
        texts = plainTable({{"$restart_04", "Yes|No"},
                                                            {"$restart_03", "Quit?"},
                                                            {"$f_ite_20", std::string("Use \xf4\x40?", 8)},
                                                            {"$f_ite_21", std::string("Drop \xf4\x40?", 9)}});
        // A fatal check inside SetUp leaves SetUp at once, so a table that is refused also leaves
        // both ports unset.
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
        setGuiBattlePort(&port);
        setGuiSoundPort(&sounds);
    }
    // The ports point at members of this fixture and are taken back first, so nothing that ends
    // later can reach them. The base goes down while the party and menu databases still exist;
    // those go after it, and the region settings last.
    void TearDown() override {
        setGuiSoundPort(nullptr);
        setGuiBattlePort(nullptr);
        GuiSystemWindowTest::TearDown();
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        main::testing::resetRegionSettings();
    }
    // Asked for anew at each call instead of being kept, as the party manager that owns the bags
    // is created and destroyed around each test.
    static db::ItemBag* bag() { return db::DatabasePartyManager::instance()->itemBags().bag(0); }
    static void put(std::int32_t slot, const char* name, std::int32_t count) {
        bag()->setEntry(slot, FixedName::fromText(name), count);
    }
    // Reads the list's data and not its drawn cells, one string for a row, with "" for an empty
    // slot. Tests that care about the drawing look at the cells besides.
    static std::vector<std::string> rows(const BattleItemList& list) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < list.data()->rowCount(); ++i) out.push_back(list.data()->item(i).c_str());
        return out;
    }
    // Gives null both for an id that is gone and for a product that is no message window, since a
    // dynamic_cast of null is null.
    GuiMessageWindow* window(std::int32_t id) { return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false)); }
    // The live message windows of the manager.
    std::vector<GuiMessageWindow*> windows() {
        // A window that has closed can still stand among the live products for a while, so those
        // in the closed state are left out of the count.
        std::vector<GuiMessageWindow*> out;
        for (GuiProduct* p : live())
            if (auto* w = dynamic_cast<GuiMessageWindow*>(p); w && w->stateByte() != GuiProduct::kClosed) out.push_back(w);
        return out;
    }
    // Answers the question with the choice (0 yes) as the pad would.
    void answer(std::int32_t id, std::int32_t choice) {
        // The fatal check ends this helper and not the calling test, which goes on with its own
        // checks.
        GuiMessageWindow* w = window(id);
        ASSERT_NE(w, nullptr);
        w->setCursorIndex(choice);
        w->decide();
        // One frame runs before returning, so callers look at the outcome after the window and its
        // listeners have had a turn.
        frame();
    }
    PauseMenu* openMenu() {
        // A plain expectation is used because the fatal kind cannot stand in a function that
        // returns a value.
        PauseMenu* menu = api::openBattlePauseMenu();
        EXPECT_NE(menu, nullptr);
        // The menu and its GP frame fade in over 10 frames of 1/60 s, the main menu it stands
        // on over a quarter of a second.
        auto up = [&] {
            // Both layers must have finished fading in: the page itself and the main menu under
            // it. Having no main menu at all also counts as ready.
            GuiProduct* host = manager->getMainMenu();
            return menu != nullptr && menu->stateByte() == GuiProduct::kActive &&
                   (host == nullptr || host->stateByte() == GuiProduct::kActive);
        };
        // Bounded at 60 frames, well past the 10 of the page and the 15 that a quarter of a second
        // takes, so a menu that never becomes active fails the check below instead of hanging the
        // test.
        for (int i = 0; i < 60 && !up(); ++i) frame();
        // Three frames more let what starts with the active state, such as a tutorial message,
        // settle before a test looks at it.
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(menu->stateByte(), GuiProduct::kActive);
        // Drops what the opening played, so that the next take() holds the sounds of the test's
        // own button presses.
        sounds.take();
        return menu;
    }

    // Closes the menu and lets it fade out and go (bounded).
    void closeMenu() {
        // Waits for both the page and the main menu to go, as the next openMenu() in a loop should
        // start without either. Nothing is asserted here; tests that care check afterwards.
        api::closeBattlePauseMenu();
        for (int i = 0; i < 60 && (manager->findProductByName("#BtlPauseMenu", false) != nullptr ||
                                   manager->getMainMenu() != nullptr);
             ++i)
            frame();
    }

    PortDouble port;
    SoundRecorder sounds;
    // The manager reads the text table where it lies: it lives as long as the test.
    std::vector<std::uint8_t> texts;
};

// Follows one list through three changes of its bag. The list is built once and never rebuilt, so
// each later row must come from a refresh or from the list's own discard.
TEST_F(BattlePauseMenuTest, RowsFollowTheBagAfterASortAnExchangeAndAnEmptyingDiscard) {
    put(0, "it_a", 2);
    put(1, "it_b", 1);
    put(2, "it_c", 1);
    Receiver r;
    BattleItemList list(0, 0);
    EXPECT_EQ(rows(list), (std::vector<std::string>{"it_a", "it_b", "it_c", "", "", ""}));
    EXPECT_EQ(list.data()->filledCount(), 3);

    // The bag is changed behind the list's back. The refresh must bring over both the data rows
    // and the drawn cells, which is why the row and the cell are checked apart.
    bag()->swapItems(0, 2);  // a sort done elsewhere
    list.refresh();
    EXPECT_EQ(rows(list)[0], "it_c");
    EXPECT_EQ(std::string(list.cell(0).item.c_str()), "it_c");

    // Row 1 holds "it_b", which the swap of slots 0 and 2 left in place.
    list.setCursor(1);
    list.confirmRemove(&r);
    ASSERT_GE(list.questionId(), 0);
    EXPECT_EQ(list.markedRow(), 1);
    answer(list.questionId(), 0);
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(bag()->countItem(FixedName::fromText("it_b")), 0);
    // The discard empties slot 1 and closes no gap: "it_a" stays in slot 2. Rows and slots
    // therefore keep the same numbers, which the use below depends on.
    EXPECT_EQ(rows(list), (std::vector<std::string>{"it_c", "", "it_a", "", "", ""}));
    EXPECT_TRUE(list.cell(1).item.isEmpty()) << "the emptied row shows no stale item";
    EXPECT_EQ(list.markedRow(), -1);

    // A use after the discard passes the row's own item and slot.
    port.usable["it_a"] = true;
    list.setCursor(2);
    list.decide(&r);
    answer(list.questionId(), 0);
    EXPECT_EQ(port.uses, (std::vector<std::string>{"it_a@2"}));
}

// Walks through the three outcomes of a decide: no item, an item the battle refuses and an item it
// allows. The refusal also opens a window, so the number of windows alone does not tell a question
// from a notice.
TEST_F(BattlePauseMenuTest, DecideAsksOnlyForAUsableItem) {
    put(0, "it_a", 1);
    put(1, "it_b", 1);
    port.usable["it_a"] = true;
    // The expected question says whether questionId() is set; the window count also takes in the
    // notice, which has no question id.
    struct Case {
        const char* what;
        std::int32_t row;
        bool question;
        std::vector<std::string> sounds;
        std::size_t windows;
    };
    const Case cases[] = {
        {"an empty slot beeps", 3, false, {"menu_beep"}, 0},
        {"an unusable item is refused", 1, false, {"menu_beep"}, 1},
        {"a usable item is asked about", 0, true, {"menu_kettei2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Receiver r;
        {
            // The list lives in an inner scope, so it is destroyed before the windows left behind
            // are closed and before the receiver goes.
            BattleItemList list(1, BattleItemList::kGreyUnusable);
            list.setCursor(c.row);
            // Moving the cursor may have played something; it is dropped so that the sounds
            // compared below are those of the decide.
            sounds.take();
            list.decide(&r);
            frame();
            EXPECT_EQ(list.questionId() >= 0, c.question);
            // The row is marked for as long as its question stands. With no question the mark is
            // -1, also after a refusal.
            EXPECT_EQ(list.markedRow(), c.question ? c.row : -1);
            EXPECT_EQ(sounds.take(), c.sounds);
            EXPECT_EQ(windows().size(), c.windows);
            if (c.question) {
                // The table's text does not hold the item's name, so finding "it_a" here shows
                // that the list put it into the question.
                const std::string text = window(list.questionId())->message();
                EXPECT_NE(text.find("it_a"), std::string::npos) << text;
                // The two choices come from the "Yes|No" entry of the text table, split at the
                // bar.
                EXPECT_EQ(window(list.questionId())->choiceCount(), 2);
                // Under the pause's model layer (6), which hides what is drawn higher.
                EXPECT_EQ(window(list.questionId())->getDrawLayer(), 6u);
                // Without this flag the question would stand still while the paused battle holds
                // the GUI, and could not be answered.
                EXPECT_TRUE(window(list.questionId())->flags() & GuiProduct::kFlagKeepsRunning);
            }
        }
        // Closes the windows a case left behind and runs a few frames, so that the next case
        // counts from zero.
        for (GuiMessageWindow* w : windows()) w->close(true);
        for (int i = 0; i < 3; ++i) frame();
        // No case gives an answer, so the receiver must not have been told of a use, neither by
        // the refusal nor by a question that was closed unanswered.
        EXPECT_EQ(r.used, 0);
    }
}

// A yes reaches the screen whether or not the battle carries the use out: with useItem() returning
// false there is still one call and one event. A no makes neither. In all three cases the mark and
// the question id are cleared.
TEST_F(BattlePauseMenuTest, TheUseAnswerTellsTheScreenOnSuccessAndFailureButNotOnNo) {
    // The double notes a use and takes nothing out of the bag, so the same item serves all three
    // cases.
    put(0, "it_a", 3);
    port.usable["it_a"] = true;
    struct Case {
        std::int32_t choice;
        bool succeeds;
        int used;
        std::size_t uses;
    };
    for (const Case c : {Case{0, true, 1, 1}, Case{0, false, 1, 1}, Case{1, true, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.choice) + (c.succeeds ? " succeeding" : " failing"));
        port.uses.clear();
        port.useSucceeds = c.succeeds;
        Receiver r;
        BattleItemList list(1, BattleItemList::kGreyUnusable);
        // A new list has its cursor on row 0, where "it_a" lies, so no move is needed first.
        list.decide(&r);
        ASSERT_GE(list.questionId(), 0);
        answer(list.questionId(), c.choice);
        EXPECT_EQ(r.used, c.used);
        EXPECT_EQ(port.uses.size(), c.uses);
        EXPECT_EQ(list.markedRow(), -1);
        EXPECT_EQ(list.questionId(), -1);
    }
}

// The steps form one chain, each starting where the one before ended: 0, 0, 5, 5, 0, 1. Changing
// or moving a step shifts the cursor expected by those after it.
TEST_F(BattlePauseMenuTest, MovesWrapExceptOnARepeatAndSoundOnlyWhenMoved) {
    put(0, "it_a", 1);
    BattleItemList list(1, 0);
    // An empty sound list stands for a move that was stopped; a held button at the end of the list
    // is silent and does not beep.
    struct Step {
        const char* what;
        bool up;
        bool repeat;
        std::int32_t cursor;
        std::vector<std::string> sounds;
    };
    const Step steps[] = {
        {"a repeat stops at the top", true, true, 0, {}},
        {"a press wraps to the last row", true, false, 5, {"menu_cusor2"}},
        {"a repeat stops at the bottom", false, true, 5, {}},
        {"a press wraps to the top", false, false, 0, {"menu_cusor2"}},
        {"down one", false, true, 1, {"menu_cusor2"}},
    };
    sounds.take();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.up)
            list.previousRow(s.repeat);
        else
            list.nextRow(s.repeat);
        EXPECT_EQ(list.cursor(), s.cursor);
        EXPECT_EQ(sounds.take(), s.sounds);
    }
    // From row 1 the page move lands on the last row, 5, because six rows are fewer than a page.
    // The second call has nowhere to go, returns false and is silent, which leaves a single sound
    // for both calls.
    EXPECT_TRUE(list.pageDown());
    EXPECT_EQ(list.cursor(), 5);
    EXPECT_FALSE(list.pageDown());
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_page"}));
}

// The question window can outlive the list that opened it. The list has to take itself off the
// window when it is destroyed, or the answer would call into freed memory.
TEST_F(BattlePauseMenuTest, AListDestroyedUnderItsOpenQuestionTakesItsListenerBack) {
    put(0, "it_a", 1);
    port.usable["it_a"] = true;
    Receiver r;
    // Made on the heap so that it can be destroyed in the middle of the test while the receiver
    // lives on.
    auto* list = new BattleItemList(1, 0);
    list->decide(&r);
    const std::int32_t id = list->questionId();
    ASSERT_GE(id, 0);
    delete list;
    // The window may still be there until the manager lets it go: answering it calls nobody.
    if (GuiMessageWindow* w = window(id)) {
        // Answers yes, the choice that would lead to a use if anything were still listening.
        w->setCursorIndex(0);
        w->decide();
    }
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(r.used, 0);
    // Neither the battle nor the receiver hears of the answer, and the window itself is gone after
    // the frames.
    EXPECT_TRUE(port.uses.empty());
    EXPECT_TRUE(windows().empty());
}

// With both flags set the menu drops both and opens on the item list as if none had been asked
// for. Each flag by itself starts its tutorial, as the tests below show.
TEST_F(BattlePauseMenuTest, BothTutorialsAskedAtOnceAreClearedAndNeitherRuns) {
    db::setMenuFlag(PauseMenu::kItemsTutorialFlag, true);
    db::setMenuFlag(PauseMenu::kGpTutorialFlag, true);
    PauseMenu* menu = openMenu();
    EXPECT_EQ(menu->tutorials(), 0u);
    EXPECT_FALSE(db::isMenuFlagSet(PauseMenu::kItemsTutorialFlag));
    EXPECT_FALSE(db::isMenuFlagSet(PauseMenu::kGpTutorialFlag));
    EXPECT_EQ(menu->state(), PauseMenu::kItems);
    EXPECT_EQ(menu->kind, 14);
    EXPECT_EQ(menu->getName(), FixedName::fromText("#BtlPauseMenu"));
    EXPECT_NE(menu->flags() & GuiProduct::kFlagKeepsRunning, 0u);
}

// Goes through the whole items tutorial: message up, message read, potion asked for, potion used.
// The pause may end at the last of these and not before, which the pauseEnds checks along the way
// follow.
TEST_F(BattlePauseMenuTest, AnItemsTutorialHoldsTheMenuUntilItsMessageIsRead) {
    // The flag is set before the menu opens, because the opening menu is what reads it and picks
    // its first state.
    db::setMenuFlag(PauseMenu::kItemsTutorialFlag, true);
    PauseMenu* menu = openMenu();
    EXPECT_EQ(menu->state(), PauseMenu::kItemsTutorialWait);
    ASSERT_GE(menu->tutorialMessageId(), 0);
    EXPECT_EQ(manager->getFocusProduct(), window(menu->tutorialMessageId())) << "the pad reaches the message";
    // A tutorial message's layer: the menu under the pause shows its model at layer 6, and
    // nothing drawn above that layer shows then (the front layer 8 left the message unseen).
    EXPECT_EQ(window(menu->tutorialMessageId())->getDrawLayer(), 3u);
    // The message keeps the pad while it is up, even when the manager hands it elsewhere.
    manager->setFocusProduct(menu, true);
    frame();
    frame();
    EXPECT_EQ(manager->getFocusProduct(), window(menu->tutorialMessageId()));
    menu->onCancel();
    EXPECT_EQ(port.pauseEnds, 0) << "nothing while the message is up";
    // The tab button is held back like cancel, so the tab stays at 0 while the message is up.
    menu->onR1();
    EXPECT_EQ(menu->tab(), 0);
    window(menu->tutorialMessageId())->decide();
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(menu->state(), PauseMenu::kItems);
    // The tutorial put its potion into the empty bag and leads to it: it stays until the
    // potion is used, and cancel only beeps meanwhile.
    EXPECT_EQ(rows(*menu->itemList()), (std::vector<std::string>{"it_potion", "", "", "", "", ""}));
    EXPECT_EQ(menu->itemList()->cursor(), 0);
    // Reading the message does not finish the tutorial. The flag stays set until the potion is
    // used, so a menu closed before that would show it again.
    EXPECT_TRUE(db::isMenuFlagSet(PauseMenu::kItemsTutorialFlag));
    sounds.take();
    menu->onCancel();
    EXPECT_EQ(port.pauseEnds, 0);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_beep"});
    // The lock lets the potion be asked for although the battle would refuse it; yes uses it.
    menu->onDecide();
    ASSERT_GE(menu->itemList()->questionId(), 0);
    answer(menu->itemList()->questionId(), 0);
    EXPECT_EQ(port.uses, std::vector<std::string>{"it_potion@0"});
    EXPECT_FALSE(db::isMenuFlagSet(PauseMenu::kItemsTutorialFlag));
    // Exactly one end of the pause in the whole run: it comes from the use, and the two cancels
    // before it added none.
    EXPECT_EQ(port.pauseEnds, 1);
}

// A potion already in the bag is the one the tutorial leads to; nothing is added.
TEST_F(BattlePauseMenuTest, TheItemsTutorialLeadsToThePotionTheBagHolds) {
    // Slot 1 is left empty between the two items, so the cursor can reach row 2 only by looking
    // for the potion and not by stopping at the first filled row.
    put(0, "it_ether", 2);
    put(2, "it_potion", 3);
    db::setMenuFlag(PauseMenu::kItemsTutorialFlag, true);
    PauseMenu* menu = openMenu();
    EXPECT_EQ(menu->itemList()->cursor(), 2);
    // Both counts are as they were put in, so the tutorial took the potion it found instead of
    // adding one.
    EXPECT_EQ(bag()->getEntry(0).count, 2);
    EXPECT_EQ(bag()->getEntry(2).count, 3);
    // The tutorial's lock: only its item can be chosen.
    ASSERT_EQ(menu->itemList()->top(), 0);
    EXPECT_FALSE(menu->itemList()->cell(0).usable);
    EXPECT_TRUE(menu->itemList()->cell(2).usable);
    db::setMenuFlag(PauseMenu::kItemsTutorialFlag, false);
}

// The tutorials frame what they speak of: the item list's shown rows, the GP frame.
TEST_F(BattlePauseMenuTest, EachTutorialFramesItsPartWhileItsMessageIsUp) {
    put(0, "it_potion", 2);
    put(1, "it_ether", 1);
    db::setMenuFlag(PauseMenu::kItemsTutorialFlag, true);
    PauseMenu* menu = openMenu();
    ASSERT_GE(menu->highlightId(), 0);
    // The highlight is a product of its own that the manager knows by id; the cast also proves
    // that it is a tutorial frame.
    auto* frameShown = dynamic_cast<GuiTutorialFrame*>(manager->findProduct(menu->highlightId(), false));
    ASSERT_NE(frameShown, nullptr);
    // The bag's six slots all count as rows, the empty ones too, and stay below the list's visible
    // maximum. Only then does the height tell the shown rows from the full page.
    const std::int32_t rows = menu->itemList()->data()->rowCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, BattleItemList::kVisibleRows);
    // With six rows this is 6 * 28 + 12 = 180.
    EXPECT_EQ(frameShown->height(), rows * 28 + 12) << "the shown rows, not all thirteen";
    EXPECT_EQ(frameShown->width(), BattleItemList::kWidth);
    window(menu->tutorialMessageId())->decide();
    for (int i = 0; i < 4; ++i) frame();
    // The frame goes together with its message, and the id is set back to -1.
    EXPECT_EQ(menu->highlightId(), -1);
    closeMenu();
    // Its potion unused, the items tutorial would come again: it is put aside here.
    EXPECT_TRUE(db::isMenuFlagSet(PauseMenu::kItemsTutorialFlag));
    db::setMenuFlag(PauseMenu::kItemsTutorialFlag, false);

    // The GP tutorial opens the abilities tab for good and frames the GP frame.
    ASSERT_FALSE(db::isMenuUnlocked(PauseMenu::kAbilityTabMenu));
    db::setMenuFlag(PauseMenu::kGpTutorialFlag, true);
    menu = openMenu();
    // The unlock is written to the menu database, so it outlasts this menu; closing the menu does
    // not take it back.
    EXPECT_TRUE(db::isMenuUnlocked(PauseMenu::kAbilityTabMenu));
    EXPECT_EQ(menu->state(), PauseMenu::kGpTutorialWait);
    frameShown = dynamic_cast<GuiTutorialFrame*>(manager->findProduct(menu->highlightId(), false));
    ASSERT_NE(frameShown, nullptr);
    EXPECT_EQ(frameShown->width(), 360);
    EXPECT_EQ(frameShown->height(), 40);
    closeMenu();
    db::setMenuFlag(PauseMenu::kGpTutorialFlag, false);
}

// Runs with posting off and then on. The button makes a post menu and a sound in the second case
// alone, and pressing it again adds neither.
TEST_F(BattlePauseMenuTest, ThePostButtonMakesOneBattlePostMenuWhilePostingIsPossible) {
    // The fixture does not create the configuration, so the tests that need its flags make it and
    // destroy it themselves.
    db::DatabaseConfig::createInstance();
    for (const bool sns : {false, true}) {
        SCOPED_TRACE(sns ? "posting possible" : "social network off");
        // Flag 16 is the setting that decides whether posting is possible; it is set before the
        // menu opens.
        db::DatabaseConfig::instance()->setFlag(16, sns);
        PauseMenu* menu = openMenu();
        menu->onSquare();
        GuiProduct* post = manager->findProductByName("#BtlSnsMenu", false);
        EXPECT_EQ(post != nullptr, sns);
        EXPECT_EQ(sounds.take(), sns ? std::vector<std::string>{"menu_pge_sikaku"} : std::vector<std::string>{});
        menu->onSquare();
        // Comparing pointers covers both cases: the same menu when posting is possible, and null
        // both times when it is not.
        EXPECT_EQ(manager->findProductByName("#BtlSnsMenu", false), post) << "one at a time";
        EXPECT_TRUE(sounds.take().empty());
        // The post menu is a product of its own in the manager and is destroyed here before the
        // pause menu below it is closed.
        if (post) manager->destroyProduct(post->getId(), true);
        closeMenu();
    }
    db::DatabaseConfig::destroyInstance();
}

// The post test scenes and a pending tutorial keep the post menu shut.
TEST_F(BattlePauseMenuTest, ThePostButtonDoesNothingInATestSceneOrDuringATutorial) {
    db::DatabaseConfig::createInstance();
    // Posting is switched on for both cases, so a refusal can come only from the test scene or the
    // tutorial.
    db::DatabaseConfig::instance()->setFlag(16, true);
    for (const bool testScene : {true, false}) {
        SCOPED_TRACE(testScene ? "post test scene" : "items tutorial");
        port.testScene = testScene;
        // The flag is the opposite of testScene, so each pass has exactly one of the two reasons
        // to refuse.
        db::setMenuFlag(PauseMenu::kItemsTutorialFlag, !testScene);
        PauseMenu* menu = openMenu();
        menu->onSquare();
        EXPECT_EQ(manager->findProductByName("#BtlSnsMenu", false), nullptr);
        EXPECT_TRUE(sounds.take().empty());
        closeMenu();
    }
    // The tutorial of the last pass was not finished and would still be pending, so its flag is
    // taken back by hand.
    db::setMenuFlag(PauseMenu::kItemsTutorialFlag, false);
    db::DatabaseConfig::destroyInstance();
}

// The pause menu is a page of the main menu and shares its life: opening makes the main menu with
// it, closing takes both away. The middle part reopens the pause while the old pair is still
// fading out.
TEST_F(BattlePauseMenuTest, ThePauseStandsOnTheMainMenusPausePageAndGoesWithIt) {
    PauseMenu* menu = openMenu();
    auto* host = dynamic_cast<GuiMainMenu*>(manager->getMainMenu());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->mode(), 6);
    // The main menu and the page it carries must be the very product the open call returned.
    EXPECT_EQ(host->subScreen(), menu);
    EXPECT_EQ(api::openBattlePauseMenu(), menu) << "asked again: the same page";
    // Only the screens that keep running under the menu are drawn; the battle's own picture
    // stands under the page, with no background screen or second clock of the menu's.
    EXPECT_TRUE(manager->isMenuOpen());
    EXPECT_EQ(host->getShopBackground(), nullptr);
    EXPECT_EQ(host->getClockMenu(), nullptr);
    EXPECT_TRUE(api::isBattlePauseMenuOpen());
    EXPECT_TRUE(menu->abilityList()->flags & kObjectHidden) << "the items tab shows only its list";
    EXPECT_FALSE(menu->itemList()->flags & kObjectHidden);

    // Asked again while the last menu fades out, the pause gets a page of its own.
    api::closeBattlePauseMenu();
    // One frame is enough to start the fade but not to finish it, and the next check needs exactly
    // that state.
    frame();
    ASSERT_EQ(menu->stateByte(), GuiProduct::kClosing);
    // From here on the pointer means the new page; the old one is fading and must not be touched
    // again.
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive);
    EXPECT_EQ(dynamic_cast<GuiMainMenu*>(manager->getMainMenu())->subScreen(), menu);
    // Counted by name over all live products, since getMainMenu() gives one alone and would not
    // show a second that was left over.
    std::int32_t hosts = 0;
    for (GuiProduct* p : live())
        if (p->getName() == FixedName::fromText("#MainMenu")) ++hosts;
    EXPECT_EQ(hosts, 1);
    closeMenu();
    EXPECT_EQ(manager->getMainMenu(), nullptr) << "the main menu went with its page";
    EXPECT_EQ(manager->findProductByName("#BtlPauseMenu", false), nullptr);
    EXPECT_FALSE(manager->isMenuOpen());
    EXPECT_FALSE(api::isBattlePauseMenuOpen());
}

// Cancel is tried twice on each menu. In the forced case both presses do nothing at all; in the
// free case the first ends the pause and the second, with the menu already leaving, must not end
// it again.
TEST_F(BattlePauseMenuTest, CancelEndsThePauseUnlessTheBattleForcesItsMenu) {
    for (const bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "forced" : "free");
        // Set before opening, because a forced menu also picks its first state by it: the bag is
        // empty here, so it starts on the abilities.
        port.forced = forced;
        port.pauseEnds = 0;
        PauseMenu* menu = openMenu();
        menu->onCancel();
        EXPECT_EQ(port.pauseEnds, forced ? 0 : 1);
        // Forced with no usable item, the menu starts on the abilities.
        EXPECT_EQ(menu->state(), forced ? PauseMenu::kAbilities : PauseMenu::kLeaving);
        EXPECT_EQ(sounds.take(), forced ? std::vector<std::string>{} : std::vector<std::string>{"menu_b_p_out"});
        menu->onCancel();
        EXPECT_EQ(port.pauseEnds, forced ? 0 : 1) << "once";
        // A forced menu refuses the player's cancel but still goes when the battle closes it
        // through the API.
        closeMenu();
        EXPECT_FALSE(api::isBattlePauseMenuOpen());
    }
}

// An answered use ends the pause whether the battle carried it out or refused it, since the list
// tells the menu in both cases.
TEST_F(BattlePauseMenuTest, UsingAnItemEndsThePause) {
    // One item is enough for both passes, as the double takes nothing from the bag.
    put(0, "it_a", 1);
    port.usable["it_a"] = true;
    api::setBattlePause(true);  // the paused battle holds the GUI's other screens
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "used" : "refused by the battle");
        port.useSucceeds = succeeds;
        port.pauseEnds = 0;
        PauseMenu* menu = openMenu();
        menu->onDecide();
        ASSERT_GE(menu->itemList()->questionId(), 0);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(window(menu->itemList()->questionId())->stateByte(), GuiProduct::kActive)
            << "the question runs while the battle holds the GUI";
        answer(menu->itemList()->questionId(), 0);
        EXPECT_EQ(port.pauseEnds, 1);
        EXPECT_EQ(menu->state(), PauseMenu::kLeaving);
        const std::vector<std::string> said = sounds.take();
        // Just the last sound is compared; the question and its answer may have played theirs
        // before it.
        EXPECT_EQ(said.back(), "menu_b_p_out");
        closeMenu();
    }
}

// The question must leave the menu usable however it ends: by yes, by no, or by its window being
// destroyed without an answer.
TEST_F(BattlePauseMenuTest, TheRestartQuestionOpensOnceAndItsAnswerIsActedOn) {
    enum class End { Yes, No, DestroyedFromOutside };
    for (const End end : {End::Yes, End::No, End::DestroyedFromOutside}) {
        SCOPED_TRACE(int(end));
        port.restarts = 0;
        PauseMenu* menu = openMenu();
        menu->onSelect();
        const std::int32_t id = menu->restartQuestionId();
        ASSERT_GE(id, 0);
        EXPECT_EQ(menu->state(), PauseMenu::kRestartQuestion);
        // A second press while the question is up must keep the same window, which the id and the
        // count by name both check.
        menu->onSelect();
        EXPECT_EQ(menu->restartQuestionId(), id);
        frame();
        std::int32_t named = 0;
        for (GuiProduct* p : live())
            if (p->getName() == FixedName::fromText("#BackToTitleMsg")) ++named;
        EXPECT_EQ(named, 1);
        if (end == End::DestroyedFromOutside) {
            // The window goes without giving an answer, so the menu has to notice by itself that
            // its question is no longer there, or it would stay in the question state with its
            // buttons dead.
            manager->destroyProduct(id, true);
            frame();
        } else {
            answer(id, end == End::Yes ? 0 : 1);
        }
        frame();
        // Only a yes asks the battle for a restart; a window that vanished counts as a no.
        EXPECT_EQ(port.restarts, end == End::Yes ? 1 : 0);
        // This holds after a yes too: the double merely counts the request, so the menu lives on
        // and must be back in its earlier state.
        EXPECT_EQ(menu->state(), PauseMenu::kItems) << "the saved state comes back";
        EXPECT_EQ(menu->restartQuestionId(), -1);
        menu->onCancel();
        EXPECT_EQ(menu->state(), PauseMenu::kLeaving) << "buttons work again";
        closeMenu();
    }
}

TEST_F(BattlePauseMenuTest, TheControlActorStopsWhileTheMenuLivesAndGetsItsSpeedBack) {
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow time" : "normal time");
        port.slow = slow;
        // 0.5 differs from both speeds expected at the end, 0.25 and 1. The closing menu must
        // therefore take the speed from the battle's slow time and not put back the one it found.
        scene::setControlActorSpeed(0.5f);
        PauseMenu* menu = openMenu();
        EXPECT_EQ(scene::getControlActorSpeed(), 0.0f);
        menu->onSelect();  // a question open when the menu goes
        closeMenu();
        EXPECT_FALSE(api::isBattlePauseMenuOpen());
        EXPECT_EQ(scene::getControlActorSpeed(), slow ? 0.25f : 1.0f);
        EXPECT_TRUE(windows().empty()) << "its question went with it";
    }
    // The speed is global and not reset by the fixture, so it is put back to normal for the tests
    // that follow.
    scene::setControlActorSpeed(1.0f);
}

// This kind of menu may not be left while the bag holds more than its size. The test tries to
// leave, takes back a discard and then carries one out, after which the menu goes without another
// press.
TEST_F(BattlePauseMenuTest, AnOverfullBagHoldsTheCapacityMenuUntilAnItemIsThrownAway) {
    // Slots 0 to 6 get "it_0" to "it_6". The entry in slot 6 lies past the size of six.
    for (int slot = 0; slot < 7; ++slot) put(slot, ("it_" + std::to_string(slot)).c_str(), 1);  // one past the six
    // The test does not delete the menu: once created it is a product, and closing it is what ends
    // it.
    auto* menu = new BattleItemMenu(nullptr, BattleItemMenu::kCapacityType);
    ASSERT_TRUE(menu->create());
    menu->open(true, true);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(menu->list()->data()->rowCount(), 7) << "the caught item is a row";
    sounds.take();
    menu->onCancel();
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_beep"}));
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive);

    // Row 2 holds "it_2", and the square button asks the discard question for the row under the
    // cursor.
    menu->list()->setCursor(2);
    menu->onSquare();
    ASSERT_GE(menu->list()->questionId(), 0);
    // A cancel while the row is marked only takes the mark away.
    menu->onCancel();
    EXPECT_EQ(menu->list()->markedRow(), -1);
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive);
    // The question is asked again directly, with the menu itself as the listener, so the answer
    // reaches it as it would after the button.
    menu->list()->confirmRemove(menu);
    answer(menu->list()->questionId(), 0);
    // The discard answer runs the cancel by itself: the bag fits, is compacted and the menu goes.
    EXPECT_EQ(bag()->countItem(FixedName::fromText("it_2")), 0);
    // Here the gap is closed, unlike after a plain discard from a list: "it_3" moves from slot 3
    // to 2, "it_6" ends in slot 5 and slot 6 is empty.
    EXPECT_EQ(std::string(bag()->getEntry(2).name.c_str()), "it_3");
    EXPECT_TRUE(bag()->getEntry(6).name.isEmpty());
    EXPECT_NE(menu->stateByte(), GuiProduct::kActive);
    // Lets the closing menu finish before the fixture is torn down.
    for (int i = 0; i < 4; ++i) frame();
}

// Two things keep the sort menu shut: the menu's type, here 1, and a marked row. Type 0 runs
// alongside to show that the same button does open it when neither holds.
TEST_F(BattlePauseMenuTest, TheSortMenuNeverOpensForThePauseMenusKindNorOverAMarkedRow) {
    put(0, "it_a", 1);
    port.usable["it_a"] = true;
    for (const std::int32_t type : {1, 0}) {
        SCOPED_TRACE(type);
        auto* menu = new BattleItemMenu(nullptr, type);
        ASSERT_TRUE(menu->create());
        menu->onTriangle();
        EXPECT_EQ(menu->sortRequests(), type == 1 ? 0 : 1);
        EXPECT_EQ(menu->sortMenuInfo().menu() != nullptr, type != 1);
        // Closes the sort menu again, so that the second press can be turned down for the marked
        // row and for no other reason.
        menu->sortMenuInfo().close();
        menu->onDecide();  // marks the row under its question
        menu->onTriangle();
        // The count has not moved since the first press: 0 for type 1, still 1 for type 0.
        EXPECT_EQ(menu->sortRequests(), type == 1 ? 0 : 1);
        // The menu is destroyed while its question is open, and the question has to go with it.
        manager->destroyProduct(menu->getId(), true);
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_TRUE(windows().empty()) << "the question went with its menu";
    }
}

TEST_F(BattlePauseMenuTest, TheSortMenuSortsTheBattleBagAndTheListStartsAgainAtTheTop) {
    // The items lie in the reverse order of their names, so a sort that did nothing would be seen.
    put(0, "it_b", 1);
    put(1, "it_a", 2);
    auto* menu = new BattleItemMenu(nullptr, 0);
    ASSERT_TRUE(menu->create());
    // The cursor is moved off the top first; otherwise its return to 0 after the sort would show
    // nothing.
    menu->list()->setCursor(1);
    menu->onTriangle();
    GuiMainItemSortMenu* sort = menu->sortMenuInfo().menu();
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->keyCount(), 2) << "the battle bag sorts by the table's order or by name";
    // Neither item has a record: the table's order falls to the names.
    menu->sortMenuInfo().onButtons(io::confirmButtonMask, 0);
    // The bag and the drawn cell are checked apart: the sort changes the bag, and the list has to
    // refresh itself from it.
    EXPECT_EQ(std::string(bag()->getEntry(0).name.c_str()), "it_a");
    EXPECT_EQ(std::string(bag()->getEntry(1).name.c_str()), "it_b");
    EXPECT_EQ(std::string(menu->list()->cell(0).item.c_str()), "it_a");
    EXPECT_EQ(menu->list()->cursor(), 0);
    manager->destroyProduct(menu->getId(), true);
    for (int i = 0; i < 3; ++i) frame();
}

// The frame is part of the menu's own tree from the start and is brought in or sent off by
// actions: number 1 plays when the ability tab comes, number 3 when it goes.
TEST_F(BattlePauseMenuTest, TheGpFrameComesAndGoesWithTheAbilityTab) {
    // Without the unlock the tab button would have no second tab to go to.
    db::setMenuUnlockBit(PauseMenu::kAbilityTabMenu, true);
    PauseMenu* menu = openMenu();
    GpStatusFrame* gp = menu->gpFrame();
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->getParent(), menu->getRoot());
    menu->onR1();
    EXPECT_TRUE(gp->isActionPlaying(1));
    EXPECT_FALSE(gp->flags & kObjectHidden);
    // Only the tab's own list stands.
    EXPECT_NE(menu->itemList()->flags & kObjectHidden, 0u);
    EXPECT_EQ(menu->abilityList()->flags & kObjectHidden, 0u);
    menu->onL1();
    EXPECT_TRUE(gp->isActionPlaying(3));
    // Both could be playing at once if the first were not stopped, and they would then work
    // against each other on the same frame.
    EXPECT_FALSE(gp->isActionPlaying(1));
    EXPECT_EQ(menu->itemList()->flags & kObjectHidden, 0u);
    EXPECT_NE(menu->abilityList()->flags & kObjectHidden, 0u);
    closeMenu();
}

// Every menu listed (the setting "menu_full_open") opens the abilities tab as its unlock does.
TEST_F(BattlePauseMenuTest, EveryMenuListedOpensTheAbilityTab) {
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "every menu listed" : "menu 22 locked");
        // Set before the menu opens; nothing is unlocked in the menu database here, so the tab in
        // the second pass comes from this setting alone.
        manager->setMenuFullOpenForTest(listed);
        PauseMenu* menu = openMenu();
        menu->onR1();
        // With the abilities locked the button leaves the tab at 0.
        EXPECT_EQ(menu->tab(), listed ? 1 : 0);
        closeMenu();
    }
    // The setting is switched off again so that it does not reach past this test.
    manager->setMenuFullOpenForTest(false);
}

// "gr_mainmenu" with the battle item list's cells of styles 3-5: each root holds its icon,
// name and row-number labels and the number's companion mark; the roots blink by action 2.
std::vector<std::uint8_t> itemCellBytes() {
    grw::Resource r;
    struct Cell {
        std::int32_t root, icon, name, number, companion;
    };
    // One line per cell style, in the order 3, 4, 5, with the root first and then its four
    // children. The tests below look the parts up by these numbers.
    for (const Cell& c : {Cell{2431, 2452, 2451, 2435, 2442}, Cell{2457, 2467, 2466, 2469, 2463},
                          Cell{2470, 2481, 2480, 2478, 2471}}) {
        // A parent of -1 makes the node a root of the resource; the labels further down name the
        // root's number instead.
        grw::Component root = guiNode(1, c.root, -1);
        grw::Action blink;
        blink.name = "loop";
        blink.flags = 1;
        blink.endFrame = 60;
        // The value falls from 1 to 0.4 at frame 30 and is back at 1 at frame 60, so the end meets
        // the beginning and the loop shows no jump.
        blink.tracks.push_back(grw::Track{12, 0, {grw::Key{0, 1.0f}, grw::Key{30, 0.4f}, grw::Key{60, 1.0f}}});
        root.actions.push_back(blink);
        r.components.push_back(root);
        for (const std::int32_t id : {c.icon, c.name, c.number, c.companion}) {
            // The offset comes from the numbers and keeps the labels apart: icon 2452 under root
            // 2431 stands at 21 * 10 = 210.
            grw::Component label = guiNode(5, id, c.root, float(id - c.root) * 10.0f, 4.0f);
            label.tail = grw::textStyle(grw::TextStyle{});
            r.components.push_back(label);
        }
    }
    // The tab strip, bare: the pause menu's tab page of two tabs.
    r.components.push_back(guiNode(1, 1829, -1));
    // The status frames' row with its five column labels: the GP frame's one row.
    r.components.push_back(guiNode(1, 1918, -1));
    for (const std::int32_t id : {1919, 1920, 1921, 1922, 1923}) {
        // The five columns stand 40 apart, from 40 for part 1919 to 200 for part 1923.
        grw::Component label = guiNode(5, id, 1918, float(id - 1918) * 40.0f, 2.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    return grw::writeResource(r).bytes;
}

// Adds the resource built above, so that cells, tab page and GP row have real parts to find. Tests
// about what is drawn use this fixture.
class BattleItemCellsTest : public BattlePauseMenuTest {
protected:
    void SetUp() override {
        // Done before the base SetUp, so the resources are in place when the GUI starts. The
        // assignment replaces the whole "system" entry, which is why the window resource is listed
        // again beside the new one.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", itemCellBytes()}});
        BattlePauseMenuTest::SetUp();
    }
    // A missing label or text gives "?", so it cannot be mistaken for a label that was found and
    // is empty.
    static const char* text(const GuiTextLabel* label) { return label != nullptr && label->textId ? label->textId : "?"; }
};

// The GP figure the battle asks to refresh after spending is written again from the party's GP.
TEST_F(BattleItemCellsTest, TheGpFigureIsWrittenAgainWhenTheBattleAsks) {
    db::setMenuUnlockBit(PauseMenu::kAbilityTabMenu, true);
    PauseMenu* menu = openMenu();
    GpStatusFrame* gp = menu->gpFrame();
    ASSERT_NE(gp, nullptr);
    StatusRow* row = gp->row(0);
    ASSERT_NE(row, nullptr);
    char want[32];
    // The expected text is made by the frame's own formatter, so the test holds for whatever GP
    // the party has.
    GpStatusFrame::formatPoints(want, sizeof want);
    EXPECT_EQ(row->texts[2], want);
    // A text the formatter would not write is put in first; if the refresh did nothing, it would
    // still be there.
    row->setText(2, "stale");
    api::refreshBattlePauseMenuGp();
    EXPECT_EQ(row->texts[2], want);
    closeMenu();
    api::refreshBattlePauseMenuGp();  // nothing without a menu
}

// Types 0, 3 and 5 use style 3, types 1 and 4 use style 4, and type 2 uses style 5. The root's
// part number proves that the style's own node was taken.
TEST_F(BattleItemCellsTest, EachListTypeTakesItsCellStyle) {
    struct Case {
        std::int32_t type, style, root;
    };
    for (const Case c : {Case{0, 3, 2431}, Case{1, 4, 2457}, Case{2, 5, 2470}, Case{3, 3, 2431}, Case{4, 4, 2457},
                         Case{5, 3, 2431}}) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        BattleItemList list(c.type, 0);
        EXPECT_EQ(list.cell(0).style(), c.style);
        ASSERT_NE(list.cell(0).root(), nullptr);
        EXPECT_EQ(list.cell(0).root()->partsId, c.root);
        EXPECT_NE(list.cell(0).nameLabel(), nullptr) << "the style's name label was found";
    }
}

TEST_F(BattleItemCellsTest, ARowShowsItsNumberIconAndNameAndAnEmptySlotOnlyItsNumber) {
    // Slots 0 and 2 are filled and slot 1 is not, so one list shows a usable row, an empty one and
    // a row the battle refuses.
    put(0, "it_a", 2);
    put(2, "it_b", 1);
    port.usable["it_a"] = true;
    BattleItemList list(1, BattleItemList::kGreyUnusable);
    const BattleItemListCell& filled = list.cell(0);
    // Row numbers are shown from 1, so cell 0 reads "1" and the empty cell 1 reads "2".
    EXPECT_STREQ(filled.rowNumberText(), "1");
    EXPECT_STREQ(text(filled.nameLabel()), "it_a");
    EXPECT_EQ(filled.enabled(), 1);
    EXPECT_FALSE(filled.flags & kObjectHidden);
    // Part 2463 is the number's companion mark in style 4, the style that a list of type 1 uses.
    EXPECT_FALSE(GuiActionObject::findById(filled.root(), 2463)->flags & kObjectHidden);
    // An item the battle cannot use now is greyed.
    EXPECT_EQ(list.cell(2).enabled(), 0);
    EXPECT_STREQ(text(list.cell(2).nameLabel()), "it_b");
    // An empty slot within the bag shows its number, without the mark beside it.
    const BattleItemListCell& empty = list.cell(1);
    EXPECT_STREQ(empty.rowNumberText(), "2");
    EXPECT_STREQ(text(empty.nameLabel()), "");
    EXPECT_FALSE(empty.flags & kObjectHidden);
    EXPECT_TRUE(GuiActionObject::findById(empty.root(), 2463)->flags & kObjectHidden);
    // Past the bag's six slots a cell is hidden.
    EXPECT_TRUE(list.cell(6).flags & kObjectHidden);
    EXPECT_TRUE(list.cell(6).hidden);
}

// Items held past the bag's size blink: their rows are reddened and play action 2 on the
// list's one clock, so that they blink together whenever each was filled.
TEST_F(BattleItemCellsTest, RowsPastTheBagsSizeBlinkInStepAndReddened) {
    bag()->setSize(2);
    // Four entries go into a bag of size 2: two of "it_a" in slots 0 and 1, two of "it_b" in slots
    // 2 and 3, which are the ones past the size.
    for (int i = 0; i < 4; ++i) bag()->pushItem(FixedName::fromText(i < 2 ? "it_a" : "it_b"), 1);
    ASSERT_EQ(bag()->getEntry(3).overflow, 1);
    BattleItemList list(3, 0);
    ASSERT_EQ(list.data()->rowCount(), 4);
    // The clock is moved on before the refresh, so rows filled now have to join a blink that is
    // already running instead of starting at 0.
    for (int i = 0; i < 20; ++i) list.update(16.0f);
    list.refresh();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const bool past = i >= 2;
        EXPECT_EQ(list.cell(i).marked, past);
        EXPECT_EQ(list.cell(i).root()->isActionPlaying(2), past);
        EXPECT_EQ(list.cell(i).colour, past ? 0xffb2b2ffu : 0xffffffffu);
    }
    EXPECT_FLOAT_EQ(list.cell(2).root()->getActionTime(2), list.cell(3).root()->getActionTime(2));
    EXPECT_FLOAT_EQ(list.cell(2).root()->getActionTime(2), list.impl.clock);
    // Rules out that the times above agreed merely because nothing had moved.
    EXPECT_GT(list.impl.clock, 0.0f);
    // A discard that brings the bag back within its size stops the blinking.
    bag()->popItemAt(3, 1);
    bag()->popItemAt(2, 1);
    // Both steps are needed before the check: the overflow state is cleared in the bag, and the
    // refresh carries it to the cells.
    bag()->clearOverflow();
    list.refresh();
    EXPECT_FALSE(list.cell(2).root()->isActionPlaying(2));
}

// The tab page is a display of its own beside the menu's tab number, so each move has to be passed
// on to it in both directions.
TEST_F(BattleItemCellsTest, ThePauseMenusTabPageFollowsItsTab) {
    db::setMenuUnlockBit(PauseMenu::kAbilityTabMenu, true);
    PauseMenu* menu = openMenu();
    ASSERT_NE(menu->tabPage(), nullptr);
    EXPECT_EQ(menu->tabPage()->count, 2);
    EXPECT_EQ(menu->tabPage()->current, 0);
    menu->onR1();
    EXPECT_EQ(menu->tabPage()->current, 1);
    menu->onL1();
    EXPECT_EQ(menu->tabPage()->current, 0);
    closeMenu();
}

TEST_F(BattleItemCellsTest, TheQuestionsRowCarriesTheMarkerUntilItIsAnswered) {
    put(0, "it_a", 1);
    put(1, "it_b", 1);
    port.usable["it_b"] = true;
    Receiver r;
    BattleItemList list(1, BattleItemList::kGreyUnusable);
    // The marker is there from the start and hidden; a question shows and places it, and the
    // answer hides it again.
    ASSERT_NE(list.rowMarker(), nullptr);
    EXPECT_TRUE(list.rowMarker()->flags & kObjectHidden);
    list.setCursor(1);
    list.decide(&r);
    ASSERT_GE(list.questionId(), 0);
    EXPECT_FALSE(list.rowMarker()->flags & kObjectHidden);
    // Row 1 with rows 28 high, plus half a row to its middle: 28 + 14 = 42.
    EXPECT_FLOAT_EQ(list.rowMarker()->position.y, 28.0f + 14.0f);
    // The answer is no, so the marker goes with the question itself and does not depend on a use.
    answer(list.questionId(), 1);
    EXPECT_TRUE(list.rowMarker()->flags & kObjectHidden);
    EXPECT_EQ(list.markedRow(), -1);
}

// The header part 2516 of "gr_btlparts01" with its image 2518, for the post menu's snapshot.
class BattlePauseMenuHeaderTest : public BattlePauseMenuTest {
protected:
    void SetUp() override {
        grw::Resource r;
        r.components.push_back(guiNode(1, PauseMenu::kHeaderParts, -1));
        // The image refers to its picture by the part number 92518, which must match the part
        // added on the next line; that part's width of 400 is checked again at the end of the
        // test.
        r.components.push_back(guiPrimitive(PauseMenu::kHeaderImagePart, PauseMenu::kHeaderParts, 92518));
        r.parts.push_back(guiImagePart(92518, 400, 60));
        packages()["system"] =
            package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", grw::writeResource(r).bytes}});
        BattlePauseMenuTest::SetUp();
    }
};

// The image's record lies in the resource and must not be written to. While a backup is shown the
// image points at a changed copy, and the release must bring back the same pointer and the same
// flags.
TEST_F(BattlePauseMenuHeaderTest, TheSnapshotShowsInACopyAndTheImageGetsItsOwnRecordAndFlagsBack) {
    PauseMenu* menu = openMenu();
    GuiPrimitiveRectangle* image = menu->headerImage();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->drawFlags & GuiPrimitiveRectangle::kSnapshot, 0u);
    const std::uint8_t* own = image->data;
    ASSERT_NE(own, nullptr);
    // The 64 bytes kept reach past the two size fields at 0x20 and 0x24, so a write to the
    // resource's own record would show in the comparison.
    std::uint8_t before[64];
    std::memcpy(before, own, sizeof before);
    // Showing the backup turns second sampling on. Trying it from both settings proves that the
    // release restores the earlier one and does not simply clear it.
    for (const std::uint32_t sampling : {0u, std::uint32_t(GuiPrimitiveRectangle::kDrawSecondSampling)}) {
        SCOPED_TRACE(sampling ? "second sampling on" : "second sampling off");
        image->drawFlags = (image->drawFlags & ~GuiPrimitiveRectangle::kDrawSecondSampling) | sampling;
        const std::uint32_t flags = image->drawFlags;
        menu->onBackupReady("#backup");
        ASSERT_NE(image->data, own) << "a copy, never the resource's own record";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->data), 7), "#backup");
        // The copy carries the size of the backup picture, 1280 by 720, as little-endian numbers,
        // in place of the header image's own.
        EXPECT_EQ(ds::readLe32(image->data + 0x20), 1280u);
        EXPECT_EQ(ds::readLe32(image->data + 0x24), 720u);
        // The two flags change over: the snapshot flag goes off while the backup is shown, and
        // second sampling goes on.
        EXPECT_EQ(image->drawFlags & GuiPrimitiveRectangle::kSnapshot, 0u);
        EXPECT_NE(image->drawFlags & GuiPrimitiveRectangle::kDrawSecondSampling, 0u);
        EXPECT_EQ(std::memcmp(own, before, sizeof before), 0) << "the resource's record is untouched";
        menu->onBackupReleased();
        EXPECT_EQ(image->data, own);
        EXPECT_EQ(image->drawFlags, flags);
        EXPECT_EQ(image->getWidth(), 400);
    }
    // A release without a backup changes nothing.
    const std::uint32_t flags = image->drawFlags;
    // The last pass has already released its backup, so this call finds nothing to put back and
    // must leave pointer and flags alone.
    menu->onBackupReleased();
    EXPECT_EQ(image->data, own);
    EXPECT_EQ(image->drawFlags, flags);
    closeMenu();
}

}  // namespace
}  // namespace vireo::gui::test
