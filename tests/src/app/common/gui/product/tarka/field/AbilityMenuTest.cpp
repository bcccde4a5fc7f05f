// The field ability menu over writer-made ability records, the party leader's learned
// abilities and a port double: the leader's menu abilities as rows, the teleport list opened
// for a teleport ability with the picked row's slide and its way back, cancel held while the
// list is up, a healing use that keeps the menu, a time-stop use that closes it, stops the
// clock and hands back once, and a closing value of 1.
#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/AbilityMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>
#include <app/common/gui/product/tarka/field/TelepoMenu.h>
#include <app/common/main/RegionSettings.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace abilitymenu_test {

using tarka::field::AbilityMenu;

// Stands in for the battle side of the menu. A test decides through `usable` which abilities are
// permitted, while `useAbility` reports success for whatever it is given and logs the name, so
// `used` shows both which abilities were spent and in what order. `clockStops` is a count rather
// than a flag so that a second stop would show.
class FieldPort final : public GuiBattlePort {
public:
    bool canUseAbility(const FixedName& a) override { return usable.count(a.c_str()) != 0; }
    bool useAbility(const FixedName& a) override {
        used.push_back(a.c_str());
        return true;
    }
    void startClockStop() override { ++clockStops; }
    std::set<std::string> usable;
    std::vector<std::string> used;
    std::int32_t clockStops = 0;
};

// Keeps each played name and ignores the first argument. The list grows until a test clears it, so
// `heard` answers for everything since `openMenu` emptied it.
class SoundRecorder final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    // Takes a sound type number and compares by the name `GuiManager::soundName` gives for it, so
    // the tests need not repeat the names themselves.
    bool heard(std::int32_t type) const {
        for (const std::string& n : names)
            if (n == GuiManager::soundName(type)) return true;
        return false;
    }
    std::vector<std::string> names;
};

// Holds the doubles and the text buffer as members because the GUI is handed their addresses.
// `SetUp` builds the data, `openMenu` puts the menu over an owner, and the helpers then press
// buttons and run frames. Products are looked up by id, since a closed one may already be
// destroyed.
class AbilityMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // Menu categories: 3 the teleport list, 2 the time stop (use class 3), 1 a plain menu
        // use; the attack has none. Sort numbers put the warp last.
        db::test::addSheet("r_bt_ability",
                           {{"ab_warp", {{"u4MenuCategory", "3"}, {"i12MenuSortNo", "30"}, {"u1ComAbility", "1"}}},
                            {"ab_stop", {{"u4MenuCategory", "2"}, {"i12MenuSortNo", "20"}, {"u1ComAbility", "1"}}},
                            {"ab_heal", {{"u4MenuCategory", "1"}, {"i12MenuSortNo", "10"}, {"u1ComAbility", "1"}}},
                            {"ab_hit", {{"u8AbilityKind", "2"}, {"u1ComAbility", "1"}}}});
        // The sheets are filled before the party exists, so the member added below under "p_hy"
        // already has its row.
        db::test::addSheet("r_party", {{"p_hy", {{"sCharaSpecId", "cs_hero"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        const std::int32_t hero = party->addMember(FixedName::fromText("p_hy"));
        ASSERT_EQ(1, db::joinParty(hero, -1, -1));
        ASSERT_TRUE(db::setPartyLeader(hero));
        // The learning order differs from the sort numbers on purpose: hit, warp, heal, stop is
        // learned, but 10, 20, 30 must give heal, stop, warp. A menu that merely copied the
        // learned list would fail the first test.
        for (const char* a : {"ab_hit", "ab_warp", "ab_heal", "ab_stop"})
            ASSERT_TRUE(party->getMember(hero)->learnAbility(FixedName::fromText(a))) << a;
        texts = plainTable({{"$restart_04", "Yes|No"}, {"$f_ite_20", std::string("Use \xf4\x40?", 8)}});
        // The table is a fixture member, so the bytes passed here stay allocated for the whole
        // test.
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
        port.usable = {"ab_warp", "ab_stop", "ab_heal"};
        setGuiBattlePort(&port);
        setGuiSoundPort(&sounds);
    }
    // The ports and the main menu pointer refer to objects of this test, so they are cleared
    // first, while `manager` can still be called. The databases and sheets go only after the base
    // class has finished its own teardown.
    void TearDown() override {
        setGuiSoundPort(nullptr);
        setGuiBattlePort(nullptr);
        manager->setMainMenu(nullptr);
        GuiSystemWindowTest::TearDown();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    // The menu over an open owner that stands for the main menu's top page (which keeps
    // running under the menu, as every screen that takes the pad there does).
    AbilityMenu* openMenu(std::int32_t value) {
        // Kept in the fixture so that a test can compare the focused product with it once the menu
        // has closed.
        owner = make("#owner");
        owner->setFlags(GuiProduct::kFlagKeepsRunning, true);
        manager->setMainMenu(owner);
        owner->open(true, true);
        frames(3);
        auto* menu = static_cast<AbilityMenu*>(tarka::field::createAbilityMenu(owner, value));
        EXPECT_NE(menu, nullptr);
        menu->setFlags(GuiProduct::kFlagAutoDestroy, true);
        menu->open(false, true);
        // Twenty frames of 16 ms give the menu 320 ms to open, and the tests send input straight
        // afterwards. The opening sounds are then dropped, so `heard` reports only what the test
        // itself caused.
        frames(20);
        sounds.names.clear();
        return menu;
    }
    void frames(int n, float seconds = 0.016f) {
        for (int i = 0; i < n; ++i) frame(seconds);
    }
    // Presses down until the wanted row is under the cursor, at most five times, so a missing row
    // ends in a failed check and not an endless loop. From ab_heal, two presses reach ab_warp. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void moveTo(AbilityMenu* menu, const char* ability) {
        for (int i = 0; i < 5 && !(menu->list()->getEntry(menu->list()->cursor()) == FixedName::fromText(ability)); ++i)
            menu->onDown(false);
        ASSERT_EQ(std::string(menu->list()->getEntry(menu->list()->cursor()).c_str()), ability);
    }
    // Answers the use question that the list has open: 0 is "Yes" and 1 is "No". The cast yields
    // null both for a missing product and for one of another type, so one check covers both. The
    // frames before let the window open; those after let the answer reach the menu.
    void answerUse(AbilityMenu* menu, std::int32_t choice) {
        auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(menu->list()->questionId(), false));
        ASSERT_NE(w, nullptr);
        frames(3);
        w->setCursorIndex(choice);
        w->decide();
        frames(20);
    }
    // Asks the manager by id and touches no product pointer, so it may be called after the product
    // has been destroyed.
    bool alive(std::int32_t id) { return manager->findProduct(id, false) != nullptr; }

    FieldPort port;
    SoundRecorder sounds;
    TestScreen* owner = nullptr;
    std::vector<std::uint8_t> texts;
};

TEST_F(AbilityMenuTest, TheLeadersMenuAbilitiesAreTheRowsOfAKindSixPage) {
    AbilityMenu* menu = openMenu(0);
    EXPECT_EQ(std::string(menu->getName().c_str()), "#AbilityMenu");
    EXPECT_EQ(menu->kind, 6);
    EXPECT_EQ(menu->getDrawLayer(), 6u);
    // Comparing with the mask itself requires both bits; a test for non-zero would pass with just
    // one of them set.
    EXPECT_EQ(menu->flags() & 0x180u, 0x180u);
    std::vector<std::string> rows;
    for (std::int32_t i = 0; i < menu->list()->count(); ++i) rows.push_back(menu->list()->getEntry(i).c_str());
    EXPECT_EQ(rows, (std::vector<std::string>{"ab_heal", "ab_stop", "ab_warp"})) << "menu uses only, by sort number";
    EXPECT_EQ(menu->list()->listWidth(), 640) << "the wide layout";
    EXPECT_EQ(menu->state(), AbilityMenu::kListActive);
    // Starts zeroed, so a non-zero y can only come from `getCursorRect`.
    GuiProduct::Vector at{};
    menu->getCursorRect(&at);
    EXPECT_NE(at.y, 0.0f) << "the finger points at the list";
}

TEST_F(AbilityMenuTest, ATeleportAbilityOpensTheTeleportListAndInputWaitsUntilThePickedRowIsBack) {
    AbilityMenu* menu = openMenu(0);
    moveTo(menu, "ab_warp");
    const float home = menu->list()->cursorCellY();
    // ab_warp is the third row, index 2, and rows are 28 high, so its cell starts at 56.
    EXPECT_EQ(home, 2.0f * 28.0f);
    menu->onDecide();
    ASSERT_EQ(menu->state(), AbilityMenu::kTeleportOpen);
    const std::int32_t telepo = menu->teleportMenuId();
    ASSERT_TRUE(alive(telepo));
    auto* list = dynamic_cast<tarka::field::TelepoMenu*>(manager->findProduct(telepo, false));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->fieldUse()) << "opened without an owner";
    EXPECT_EQ(menu->list()->questionId(), -1) << "no use question for a teleport";
    EXPECT_TRUE(menu->list()->markerShown());
    EXPECT_TRUE(sounds.heard(4));
    EXPECT_EQ(menu->getDrawLayer(), 5u);
    EXPECT_TRUE(menu->list()->rowFaded(0));
    EXPECT_FALSE(menu->list()->rowFaded(2));
    // The slide waits its 166.66 ms, then moves over as long to the first row's place.
    frame(0.100f);
    EXPECT_EQ(menu->list()->cursorCellY(), home);
    // Together with the 100 ms above this makes 400 ms. The wait and the movement take 166.66 ms
    // each, 333.32 ms in all, so the slide has ended here, while at 100 ms it was still waiting
    // and the cell had not moved.
    frames(3, 0.100f);
    EXPECT_EQ(menu->list()->cursorCellY(), 0.0f);
    EXPECT_FALSE(menu->list()->isAnimating());

    menu->onCancel();
    frames(5);
    EXPECT_TRUE(alive(menu->getId())) << "cancel does nothing while the teleport list is up";
    EXPECT_EQ(menu->state(), AbilityMenu::kTeleportOpen);

    // The cancel goes to the teleport list this time, not to the menu. `list` must not be used
    // after the frames below, because the product is destroyed in them.
    list->cancel();
    frames(30);
    ASSERT_FALSE(alive(telepo));
    EXPECT_EQ(menu->teleportMenuId(), -1);
    EXPECT_EQ(menu->getDrawLayer(), 6u);
    EXPECT_FALSE(menu->list()->markerShown());
    EXPECT_EQ(menu->state(), AbilityMenu::kListActive) << "30 frames outlast the slide back";
    EXPECT_EQ(menu->list()->cursorCellY(), home);
    EXPECT_FALSE(menu->list()->rowFaded(0));
}

TEST_F(AbilityMenuTest, WhileThePickedRowSlidesBackTheButtonsDoNothing) {
    AbilityMenu* menu = openMenu(0);
    moveTo(menu, "ab_warp");
    menu->onDecide();
    // 480 ms, more than the 333.32 ms of waiting and sliding, so the row rests at the top before
    // the list is cancelled.
    frames(30);
    auto* list = dynamic_cast<tarka::field::TelepoMenu*>(manager->findProduct(menu->teleportMenuId(), false));
    ASSERT_NE(list, nullptr);
    list->cancel();
    // Frame by frame until the list is gone and the row starts back.
    for (int i = 0; i < 60 && menu->state() != AbilityMenu::kSlidingBack; ++i) frame(0.001f);
    ASSERT_EQ(menu->state(), AbilityMenu::kSlidingBack);
    // Steps of 1 ms stop the loop just as the slide back begins, which leaves nearly all of its
    // 166.66 ms for the presses below.
    const std::int32_t cursor = menu->list()->cursor();
    menu->onUp(false);
    menu->onCancel();
    menu->onDecide();
    frame(0.001f);
    EXPECT_EQ(menu->list()->cursor(), cursor);
    EXPECT_TRUE(alive(menu->getId()));
    EXPECT_EQ(menu->teleportMenuId(), -1);
    // 170 ms alone exceeds the 166.66 ms of the slide; the short frame after it gives the menu one
    // more update before its state is read.
    frame(0.170f);
    frame(0.001f);
    EXPECT_EQ(menu->state(), AbilityMenu::kListActive) << "back after 166.66 ms";
    menu->onUp(false);
    EXPECT_NE(menu->list()->cursor(), cursor);
}

TEST_F(AbilityMenuTest, AHealingUseKeepsTheMenuAndATimeStopClosesItStopsTheClockAndHandsBackOnce) {
    AbilityMenu* menu = openMenu(0);
    const std::int32_t id = menu->getId();
    // The count is compared with this starting value, because opening the menu may already have
    // refreshed the frame.
    const std::int32_t gp = menu->gpRefreshes();
    moveTo(menu, "ab_heal");
    menu->onDecide();
    answerUse(menu, 0);
    EXPECT_EQ(port.used, std::vector<std::string>{"ab_heal"});
    EXPECT_EQ(menu->gpRefreshes(), gp + 1) << "the GP frame shows the cost paid";
    ASSERT_TRUE(alive(id));
    EXPECT_EQ(menu->state(), AbilityMenu::kListActive);
    EXPECT_EQ(port.clockStops, 0);

    moveTo(menu, "ab_stop");
    menu->onDecide();
    answerUse(menu, 0);
    EXPECT_EQ(port.clockStops, 1);
    EXPECT_TRUE(sounds.heard(3));
    // Runs well past the closing and then reads the counter again, so a stop repeated during or
    // after the close would be caught.
    frames(30);
    EXPECT_FALSE(alive(id)) << "closed and gone";
    EXPECT_EQ(port.clockStops, 1);
    EXPECT_EQ(manager->getFocusProduct(), owner) << "handed back to the page it stood on";
}

TEST_F(AbilityMenuTest, ANoAnswerUsesNothingAndValueOneClosesAfterAnyUse) {
    AbilityMenu* menu = openMenu(1);
    const std::int32_t id = menu->getId();
    // The cursor starts on the first row, which is ab_heal by its sort number 10, so no `moveTo`
    // is needed.
    menu->onDecide();  // ab_heal
    answerUse(menu, 1);
    EXPECT_TRUE(port.used.empty());
    ASSERT_TRUE(alive(id));
    // The refused use left the menu open on the same row, so the same ability can be picked again.
    // With value 1 even this plain use closes the menu, which value 0 kept open in the test above.
    menu->onDecide();
    answerUse(menu, 0);
    EXPECT_EQ(port.used, std::vector<std::string>{"ab_heal"});
    EXPECT_EQ(port.clockStops, 0) << "a plain use stops no clock";
    frames(30);
    EXPECT_FALSE(alive(id));
}

}  // namespace abilitymenu_test
}  // namespace vireo::gui::test
