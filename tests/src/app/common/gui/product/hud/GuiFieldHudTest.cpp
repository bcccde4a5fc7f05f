// The field head-up display through the facade, over a started GUI: the field menu with its
// HP and gauge window, signs and cursors, key guides, notices, missions, the small screens
// and the navigation map's placement from world positions and matrices.
#include "../../GuiScreenFixture.h"

#include <app/common/effect/EffectPlay.h>
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiEncountGauge.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/hud/GuiMissionTitle.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/gui/product/tarka/field/SnsPlate.h>
#include <app/common/gui/util/GuiEffectUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/BgInterface.h>
#include <util/lib_sys/DebugOptions.h>

#include <app/common/sns/SnsPostPosition.h>

#include "../../../db/DbSheetFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Records the sounds the GUI asks for instead of playing them. A name from the second set is
// stored with "2:" in front, so one string comparison checks both the set and the name:
// "casino_secret" from the second set becomes "2:casino_secret".
class Sounds : public GuiSoundPort {
public:
    void play(bool secondSet, const FixedName& name) override {
        played.push_back(std::string(secondSet ? "2:" : "") + name.c_str());
    }
    // Stops are dropped, so the list holds play requests only. It grows until a test clears it,
    // and for that reason the tests clear it just before the step whose sounds they count.
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// Adds to the started GUI a recorder for sounds and a few look-ups by name. The tests drive the
// facade in api:: and then read the outcome from the manager or from the screen itself.
class GuiFieldHudTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        setGuiSoundPort(&sounds);
    }
    // The port is a global pointer to a member of this fixture, so it has to be taken back before
    // the fixture goes. The pause function is cleared here as well, which also covers a test that
    // leaves early through a failed ASSERT.
    void TearDown() override {
        setGuiSoundPort(nullptr);
        GuiManager::setApplicationPause(nullptr);
        GuiScreenTest::TearDown();
    }
    // Counts the live products with exactly this name. A replaced or closing screen still counts
    // until the updates that destroy it have run, so callers run frame() before they expect a
    // lower count.
    std::int32_t liveNamed(const char* name) {
        std::int32_t n = 0;
        for (GuiProduct* p : live())
            if (p->getName() == FixedName::fromText(name)) ++n;
        return n;
    }
    // Gives null both when no product has the name and when the product found is of another type,
    // so the result is checked with ASSERT_NE before use wherever its presence is in doubt.
    template <class T>
    T* screen(const char* name) {
        return dynamic_cast<T*>(manager->findProductByName(name, true));
    }
    Sounds sounds;
};

// The clock has three modes; any other is reported and leaves the mode as it was.
TEST_F(GuiFieldHudTest, TheFieldMenusClockTakesModesZeroToTwoOnly) {
    db::DatabaseMenu::createInstance();
    // The clock's unlock bit is set before the menu is made, because the menu is expected to own a
    // clock as soon as it exists.
    db::setUnlockBitA(tarka::field::FieldMenu::kClockUnlockBit, true);
    ASSERT_GE(api::createFieldMenu(), 0);
    auto* menu = dynamic_cast<tarka::field::FieldMenu*>(manager->getFieldMenu());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->getClockMenu(), nullptr);
    // The rows run in order on one menu, and a refused mode must leave the one before it: 2 is
    // taken, 3 leaves 2, 1 is taken, -1 leaves 1, 0 is taken, 4 leaves 0. Reordering the rows
    // changes the expected "after" values.
    struct Case {
        std::int32_t mode, after;
        bool reported;
    } cases[] = {{2, 2, false}, {3, 2, true}, {1, 1, false}, {-1, 1, true}, {0, 0, false}, {4, 0, true}};
    for (const Case& c : cases) {
        // Reading the reports also empties them, so this call throws away what came before and the
        // next one sees only what setClockMode() said.
        reports();
        menu->setClockMode(c.mode);
        EXPECT_EQ(menu->getClockMode(), c.after) << c.mode;
        const std::string said = reports();
        // A refusal quotes the mode in angle brackets, for example "<3>". The comparison works
        // both ways: an accepted mode must not be quoted.
        EXPECT_EQ(said.find("<" + std::to_string(c.mode) + ">") != std::string::npos, c.reported) << c.mode << said;
    }
    api::destroyFieldMenu();
    db::DatabaseMenu::destroyInstance();
}

TEST_F(GuiFieldHudTest, TheFieldMenuAndItsHpWindowAreMadeAndDestroyedTogether) {
    reports();
    const std::int32_t menu = api::createFieldMenu();
    ASSERT_GE(menu, 0);
    EXPECT_EQ(manager->getFieldMenuId(), menu);
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<tarka::field::FieldMenu*>(manager->getFieldMenu()), nullptr);
    EXPECT_EQ(window->getLayout(), 3);  // the field layout from its construction
    EXPECT_EQ(window->member(0)->getBarMode(), 1);
    const std::string made = reports();
    // The creation report carries the ids of both products, so the text expected here can only be
    // built once the window has been fetched from the manager.
    EXPECT_NE(made.find("createFieldMenu() FieldMenu(" + std::to_string(menu) + ") HpQvt(" +
                        std::to_string(window->getId()) + ")"),
              std::string::npos)
        << made;
    // A second creation replaces both.
    const std::int32_t oldWindow = window->getId();
    const std::int32_t again = api::createFieldMenu();
    // The replaced pair leaves during an update, so the look-ups by the old ids are made only
    // after this frame.
    frame();
    EXPECT_NE(again, menu);
    EXPECT_EQ(api::findProduct(menu), nullptr);
    EXPECT_EQ(api::findProduct(oldWindow), nullptr);
    EXPECT_EQ(liveNamed("#BtlHpQvt"), 1);
    api::destroyFieldMenu();
    frame();
    EXPECT_EQ(manager->getFieldMenuId(), -1);
    EXPECT_EQ(manager->getHpQvtWindow(), nullptr);
    EXPECT_EQ(liveNamed("#FieldMenu"), 0);
    // The report must name the second menu's id, which shows that the replacement was destroyed
    // and not the menu that had already gone.
    EXPECT_NE(reports().find("destroyFieldMenu() FieldMenu(" + std::to_string(again)), std::string::npos);
}

// The field HP window shows the party leader as she is now: her handle, HP with its maximum,
// and her gauge; without the window nothing happens.
TEST_F(GuiFieldHudTest, TheFieldHpWindowIsRefreshedFromTheLeader) {
    api::refreshFieldHpWindow();  // no window yet
    // The sheets are shared by the whole program, so they are reset before this test adds its own
    // and again at its end.
    db::testing::resetResidentDatasheets();
    ds::DatasheetManager::createInstance();
    // The two sheets form a chain: the party row "p_hy" names "bs_hero" as its battle spec, and
    // that row supplies the maximum HP of 500. The HP of 320 set later lies below it, so the
    // maximum cannot alter the number.
    db::test::addSheet("r_bt_chspec", {{"bs_hero", {{"u24MaxHp", "500"}, {"u12MaxQvt", "5"}}}});
    db::test::addSheet("r_party", {{"p_hy", {{"sBattleCharaSpecId", "bs_hero"}}}});
    db::DatabasePartyManager::createInstance();
    const std::int32_t hero = db::DatabasePartyManager::instance()->addMember(FixedName::fromText("p_hy"));
    db::joinParty(hero, -1, -1);
    ASSERT_TRUE(db::setPartyLeader(hero));
    ASSERT_GE(api::createFieldMenu(), 0);
    GuiBattleHpQvtWindowMember* row = manager->getHpQvtWindow()->member(0);
    ASSERT_NE(row, nullptr);
    // Both values are changed after the window was made, so the row can show 320 and 250 only if
    // the refresh reads the leader again.
    db::setMemberHp(hero, 320);
    db::setMemberQvt(hero, 250);
    api::refreshFieldHpWindow();
    EXPECT_EQ(row->chara, hero);
    EXPECT_EQ(row->gauge, 250);
    EXPECT_EQ(row->getHp(), 320);
    // The menu and its window are destroyed, and a frame is run, before the party and the sheets
    // that fed the window are taken away.
    api::destroyFieldMenu();
    frame();
    db::DatabasePartyManager::destroyInstance();
    ds::DatasheetManager::destroyInstance();
    db::testing::resetResidentDatasheets();
}

TEST_F(GuiFieldHudTest, ShowingTheFieldMenuCarriesItsVisibilityToTheHud) {
    api::createFieldMenu();
    api::createNaviMap();
    frame();
    // "word" is compared with two things, the menu's visible word and the visibility of the field
    // messages. "mode" is kShown in both rows because hiding the field menu leaves the HP window's
    // display mode alone; only the window's own hide, further down, changes it.
    struct Step {
        bool visible;
        std::uint32_t hudBits;
        std::uint8_t layer0;
        std::int32_t word, mode, effect;
        std::uint8_t menuState;
    } steps[] = {
        {true, 0x18, 0xFF, 1, GuiBattleHpQvtWindow::kShown, 1, GuiProduct::kOpening},
        {false, 0x00, 0x00, 0, GuiBattleHpQvtWindow::kShown, 0, GuiProduct::kClosing},
    };
    // The showing step has to come first: the second row expects the menu to be closing, which
    // needs a menu that was opened before.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.visible);
        api::showHideFieldMenu(s.visible, false);
        EXPECT_EQ(manager->getHudFlags() & 0x18u, s.hudBits);
        EXPECT_EQ(manager->getNaviMapShowMask()[0], s.layer0);
        EXPECT_EQ(manager->getFieldMenuVisibleWord(), s.word);
        EXPECT_EQ(manager->getHpQvtWindow()->getDisplayMode(), s.mode);
        EXPECT_EQ(manager->getMissionEffectValue(), s.effect);
        EXPECT_EQ(manager->getFieldMenu()->stateByte(), s.menuState);
        EXPECT_EQ(manager->getFieldMessagesVisible(), s.word);
    }
    api::hideFieldHpQvtWindow();
    EXPECT_EQ(manager->getHpQvtWindow()->getDisplayMode(), GuiBattleHpQvtWindow::kHidden);
    api::showFieldHpQvtWindow();
    EXPECT_EQ(manager->getHpQvtWindow()->getDisplayMode(), GuiBattleHpQvtWindow::kShown);
    EXPECT_EQ(manager->getHpQvtWindow()->stateByte(), GuiProduct::kOpening);
}

// A battle takes the window into its battle layout and hides the leader's row when the fight
// is over; the field's show after the battle gives it the field layout back, open.
TEST_F(GuiFieldHudTest, TheFieldsShowAfterABattleRestoresTheFieldLayout) {
    api::createFieldMenu();
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getLayout(), 3);
    // Giving the window a battle leader is what moves it from layout 3 to layout 5.
    api::setBattleHpQvtLeader(1, 40, 120);
    EXPECT_EQ(window->getLayout(), 5);
    api::setBattleHpQvtLeader(0, 0, 0);
    // Neither clearing the leader nor closing the window brings layout 3 back. The layout is
    // checked again after the close, so the later change can be credited to showFieldHpQvtWindow()
    // alone.
    window->close(true);
    EXPECT_EQ(window->getLayout(), 5);
    api::showFieldHpQvtWindow();
    EXPECT_EQ(window->getLayout(), 3);
    EXPECT_EQ(window->getDisplayMode(), GuiBattleHpQvtWindow::kShown);
    EXPECT_EQ(window->stateByte(), GuiProduct::kOpening);
}

TEST_F(GuiFieldHudTest, TheHpWindowServesMemberZeroOnly) {
    api::setFieldHpQvtHp(5);  // no window: nothing
    // Without a window the getter answers 0 and the setters return quietly, so callers need not
    // ask first whether the window exists.
    EXPECT_EQ(api::getFieldHpQvtPair(1), 0);
    api::createFieldMenu();
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    // Index 0 is the one row of this window. Indices on both sides of it give null instead of a
    // neighbouring row.
    EXPECT_EQ(window->member(1), nullptr);
    EXPECT_EQ(window->member(-1), nullptr);
    api::setFieldHpQvtChara(7);
    api::setFieldHpQvtHp(1200);
    api::setFieldHpQvtValue(33);
    api::setFieldHpQvtGauge(90);
    const GuiBattleHpQvtWindowMember& m = *window->member(0);
    EXPECT_EQ(m.chara, 7);
    EXPECT_EQ(m.hp, 1200);
    EXPECT_EQ(m.gauge, 90);
    // This getter also writes. It returns the value set before, 33, and stores its own argument,
    // 4, in the row's pairValue, so calling it is not free of effects.
    EXPECT_EQ(api::getFieldHpQvtPair(4), 33);
    EXPECT_EQ(m.pairValue, 4);
    // The number is capped by the row's maximum and hidden for 0.
    GuiBattleHpQvtWindowMember row;
    row.base = 10;
    row.maximum = 100;
    // The number is base plus value, capped at the maximum: 10 + 50 gives 60, and 10 + 95 = 105
    // gives 100. A value of 0 leaves the base, 10, but is not shown. The last row would overflow
    // 32 bits if base were simply added, and it must still end at 100.
    struct Case {
        std::int32_t value, number;
        bool shown;
    } cases[] = {{50, 60, true}, {95, 100, true}, {0, 10, false}, {0x7FFFFFFF, 100, true}};
    for (const Case& c : cases) {
        row.showNumber(c.value);
        EXPECT_EQ(row.number, c.number) << c.value;
        EXPECT_EQ(row.numberShown, c.shown) << c.value;
    }
}

TEST_F(GuiFieldHudTest, AnActionSignReplacesTheOldAndTheCursorsSoundFollowsItsFlag) {
    const char text[16] = "$sign_open";
    const std::int32_t first = api::showFieldActionSign(0, text, 2);
    const std::int32_t second = api::showFieldActionSign(0, text, 3);
    // The old sign closes at once for destruction and is gone two updates later.
    frame();
    frame();
    EXPECT_NE(first, second);
    EXPECT_EQ(liveNamed("#FldAcSign"), 1);
    auto* sign = screen<GuiFieldActionSign>("#FldAcSign");
    ASSERT_NE(sign, nullptr);
    EXPECT_STREQ(sign->text(), "$sign_open");
    // The third argument of the call is kept as the sign's refused value. It is 3 here and not 2,
    // so this is the second sign.
    EXPECT_EQ(sign->refusedValue(), 3);
    const char zero[16] = {};
    api::showFieldActionSign(0, zero, 1);
    frame();
    frame();
    EXPECT_STREQ(screen<GuiFieldActionSign>("#FldAcSign")->text(), "");

    // Bit 0x1000 is a flag on top of the kind. It selects "system_click" and is removed before the
    // kind is stored, so 0x1000 | 4 and plain 4 both give kind 4 and differ only in their sound.
    struct Case {
        std::int32_t kind, stored;
        const char* sound;
    } cases[] = {{0x1000 | 4, 4, "system_click"}, {4, 4, "system_lockon1"}};
    for (const Case& c : cases) {
        // Cleared in each round so that the size check below proves that showing one cursor plays
        // exactly one sound, even though it takes the place of the previous cursor.
        sounds.played.clear();
        const std::int32_t id = api::showFieldActionTargetCursor(c.kind);
        auto* cursor = dynamic_cast<GuiFieldActionTargetCursor*>(api::findProduct(id));
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->getKind(), c.stored);
        ASSERT_EQ(sounds.played.size(), 1u);
        EXPECT_EQ(sounds.played[0], c.sound);
    }
    EXPECT_EQ(GuiManager::soundName(136), std::string("system_click"));
    api::setFieldActionTargetCursor({1, 2, 3, 1}, {4, 5, 6, 1}, 9);
    // The cursor is fetched through the id held by the manager, since each show in the loop made
    // that id refer to the newest cursor.
    auto* cursor = dynamic_cast<GuiFieldActionTargetCursor*>(api::findProduct(manager->getFieldTargetCursorId()));
    EXPECT_EQ(cursor->getKind(), 9);
    EXPECT_TRUE(cursor->getRoot()->flags & kObjectHidden) << "no scene camera: nothing to stand over";
    // The kind passed to the cursor also reaches the sign, where it overwrites the refused value
    // of 1 that the last sign was made with.
    EXPECT_EQ(screen<GuiFieldActionSign>("#FldAcSign")->refusedValue(), 9);  // the sign hears the kind
    api::hideFieldActionTargetCursor();
    EXPECT_EQ(manager->getFieldTargetCursorId(), -1);
    // Hiding forgets the id at once but only marks the cursor for destruction. No update has run
    // in between, so the pointer may still be read here.
    EXPECT_TRUE(cursor->flags() & GuiProduct::kFlagAutoDestroy);
}

TEST_F(GuiFieldHudTest, TheNoActionNoticeHidesTheSignAndPlaysUnlessKindTwo) {
    const char text[16] = "$x";
    // A sign is put up first so that the notice has something to hide; its id must be -1
    // afterwards.
    api::showFieldActionSign(0, text, 1);
    EXPECT_EQ(api::showFieldActionNG(1, 40), 0);
    EXPECT_EQ(manager->getFieldActionSignId(), -1);
    EXPECT_EQ(sounds.played.back(), GuiManager::soundName(26));
    // The query compares its argument with the second value given to showFieldActionNG(), so 40
    // matches and 41 does not until the next notice brings it.
    EXPECT_TRUE(api::isFieldActionNGShown(40));
    EXPECT_FALSE(api::isFieldActionNGShown(41));
    sounds.played.clear();
    api::showFieldActionNG(2, 41);
    // The frame comes before the check for silence, so a sound played late, during the update,
    // would be caught too. It also lets the first notice go before the screens are counted.
    frame();
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(liveNamed("#FldANG"), 1);
    EXPECT_TRUE(api::isFieldActionNGShown(41));
}

TEST_F(GuiFieldHudTest, NamedCursorsAreReplacedAndTakeTheirPosition) {
    api::showTargetCursorNamed("#cur", 5);
    api::showTargetCursorNamed("#cur", 6);
    frame();
    EXPECT_EQ(liveNamed("#cur"), 1);
    auto* cursor = screen<GuiFieldActionTargetCursor>("#cur");
    ASSERT_NE(cursor, nullptr);
    // In spite of its name this returns the number given to showTargetCursorNamed(). The value 6
    // belongs to the second call and shows that the first cursor was replaced.
    EXPECT_EQ(cursor->isSecondary(), 6);
    EXPECT_EQ(cursor->getKind(), 0);
    // A known position is written by hand so that an unwanted move would show. With no scene
    // camera the cursor is hidden and x stays 3 instead of taking anything from the 7 passed in.
    cursor->getRoot()->position = {3, 4, 0, 1};
    api::setNamedCursorPosition("#cur", {7, 8, 9, 1}, {1, 1, 1, 1});
    EXPECT_TRUE(cursor->getRoot()->flags & kObjectHidden) << "no scene camera";
    EXPECT_EQ(cursor->getRoot()->position.x, 3.0f) << "a hidden cursor keeps its place";
}

TEST_F(GuiFieldHudTest, MenuKeyGuidesTakeTheModeOfTheirType) {
    // Types 1 to 4 give the mode 10 + type. Every other type tried, 0 below the range and 7 above
    // it, falls back to mode 10.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 11}, {2, 12}, {3, 13}, {4, 14}, {0, 10}, {7, 10}};
    for (const auto& [type, mode] : cases) {
        api::showMenuKeyGuide(type);
        frame();
        EXPECT_EQ(liveNamed("#mkeyguide"), 1) << type;
        EXPECT_EQ(screen<GuiKeyGuide>("#mkeyguide")->getMode(), mode) << type;
    }
    EXPECT_TRUE(api::isMenuKeyGuidePresent());
    api::closeMenuKeyGuide();
    EXPECT_TRUE(screen<GuiKeyGuide>("#mkeyguide")->flags() & GuiProduct::kFlagAutoDestroy);
    // The resident guide is another screen; without it the operations do nothing.
    manager->setKeyGuideMode(3);
    manager->setKeyGuideButtonsA(true, 0x5);
    manager->openKeyGuide();
    EXPECT_EQ(manager->getKeyGuideState(), 0);
    EXPECT_EQ(manager->touchKeyGuide(), 0);
}

TEST_F(GuiFieldHudTest, NoticesTakeTheirNameLayerAndSound) {
    // "sound" has two forms: a number to be looked up with GuiManager::soundName(), or a name from
    // the second set in the recorder's "2:" form. "layer" is what is asked for and "drawLayer"
    // what results; they differ for type 2 alone, which asks for 5 and is drawn on 2.
    struct Case {
        std::int32_t type, layer;
        const char* name;
        std::uint32_t drawLayer;
        const char* sound;
    } cases[] = {
        {12, 5, "#NoticeG", 5, "46"},        {2, 5, "#NoticeG", 2, "46"},  {11, 4, "#NoticeG", 4, "169"},
        {22, 4, "#RankUpG", 4, "170"},       {20, 4, "#NoticeG", 4, "159"},
        {8, 4, "#NoticeG", 4, "2:casino_secret"}, {10, 4, "#NoticeG", 4, "2:casino_callenge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The icon is shown again in each round, since most rows hide it. Without this the flag
        // would already be clear and its check would prove nothing.
        api::showFakeIcon(0);
        sounds.played.clear();
        const std::int32_t id = api::showNotice(c.type, 1, "text", 2, c.layer, true);
        auto* notice = dynamic_cast<GuiBattleStartMessage*>(api::findProduct(id));
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getName(), FixedName::fromText(c.name));
        EXPECT_EQ(notice->getDrawLayer(), c.drawLayer);
        EXPECT_TRUE(notice->flags() & GuiProduct::kFlagAutoDestroy);
        EXPECT_STREQ(notice->text(), "text");
        // Type 2 leaves the fake icon; the others hide it.
        EXPECT_EQ((manager->getFlags() & GuiManager::kFlagFakeIconShown) != 0, c.type == 2);
        ASSERT_FALSE(sounds.played.empty());
        // The first character decides which form the table entry has. A plain sound number that
        // begins with 2 would be taken for a name, so such a number cannot be added to the table
        // as it stands.
        const std::string sound = c.sound[0] == '2' ? c.sound : GuiManager::soundName(std::stoi(c.sound));
        EXPECT_EQ(sounds.played.back(), sound);
        frame();
    }
    // Six rows made a "#NoticeG" and one is left, so each new notice of that name replaces the one
    // before it.
    EXPECT_EQ(liveNamed("#NoticeG"), 1);
    EXPECT_TRUE(api::isNoticeShown());
    sounds.played.clear();
    // The last argument controls the sound: the same type 12 that played in the first row is
    // silent when it is false.
    api::showNotice(12, 1, "quiet", 2, 3, false);
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(GuiFieldHudTest, MissionTitlesOfTheFacadeAreNeverKept) {
    EXPECT_FALSE(api::isMissionTitleShown());
    api::showMissionTitle("$mis_01", 3, 4, 5);
    api::showMissionTitle("$mis_02", 3, 4, 5);
    frame();
    // Unlike the notices, titles made through the facade do not replace each other, so two calls
    // leave two screens.
    EXPECT_EQ(liveNamed("#MISTITLE"), 2);
    EXPECT_TRUE(api::isMissionTitleShown());
    auto* title = screen<GuiMissionTitle>("#MISTITLE");
    ASSERT_NE(title, nullptr);
    // The facade's title: its duration, destroyed once closed, without input.
    EXPECT_EQ(title->duration(), 3);
    EXPECT_TRUE(title->destroysAfter());
    EXPECT_EQ(title->getListener(), nullptr);
    // A kept title stops the next.
    manager->createMissionTitle("$kept", 0, false, false, 0, false);
    manager->createMissionTitle("$kept", 0, false, false, 0, false);
    frame();
    // The two facade titles and the first kept one make 3. The second createMissionTitle() call
    // adds nothing, otherwise the count would be 4.
    EXPECT_EQ(liveNamed("#MISTITLE"), 3);
}

TEST_F(GuiFieldHudTest, FieldMissionIconsNeedTheMapAndFillASlotForEveryKind) {
    GuiManager::FieldMission mission{0, "mission_a", 7, {12.0f, 0.0f, 30.0f, 1.0f}};
    // Without a navigation map no icon can be made and the answer is -1, the same value that
    // stands for an empty slot later on.
    EXPECT_EQ(api::createFieldMissionIcon(mission), -1);
    reports();
    // Destroying an icon id after the map has gone is reported, but -1 means there is no icon and
    // passes silently. A caller may therefore hand over an id it never filled.
    api::destroyFieldMissionIcon(3);
    EXPECT_NE(reports().find("ナビマップを破棄した後でミッションアイコン破棄"), std::string::npos);
    api::destroyFieldMissionIcon(-1);
    EXPECT_EQ(reports().find("ナビマップを破棄した後で"), std::string::npos);
    GuiFrame panel;
    // Renting without a map reports the problem and returns. The first argument is the renter's
    // number, which rentedTo() gives back once there is a map.
    manager->rentNaviMap(7, &panel);  // no map yet
    EXPECT_NE(reports().find("rentNaviMap ナビマップが見つかりませんでした。バグ報告ください"), std::string::npos);
    manager->releaseNaviMap();  // nothing to release

    api::createNaviMap();
    GuiNaviMap* map = api::getNaviMap();
    ASSERT_NE(map, nullptr);
    manager->rentNaviMap(7, &panel);
    EXPECT_EQ(reports().find("rentNaviMap"), std::string::npos);
    EXPECT_EQ(map->rentedTo(), 7);
    ASSERT_NE(map->iconLayer(), nullptr);
    EXPECT_EQ(map->iconLayer()->getParent(), &panel);
    // The release takes the icon layer out of the panel. The panel is a local object of this test,
    // so the layer must not still hang on it when the test ends.
    manager->releaseNaviMap();
    EXPECT_FALSE(map->isRented());
    EXPECT_NE(map->iconLayer()->getParent(), &panel);
    // An icon's place is its world position less the map's origin, with world z becoming map y.
    // The mission at x 12 and z 30 therefore lands on 12 - 10 = 2 and 30 - 20 = 10.
    map->originX = 10.0f;
    map->originZ = 20.0f;
    // Indexed by mission kind: kinds 0 and 2 use icon type 16, kinds 1 and 3 use type 3.
    const std::int32_t types[4] = {16, 3, 16, 3};
    for (std::int32_t kind = 0; kind < 4; ++kind) {
        mission.kind = kind;
        const std::int32_t id = api::createFieldMissionIcon(mission);
        ASSERT_GE(id, 0) << kind;
        EXPECT_EQ(map->icon(id)->type, types[kind]);
        EXPECT_EQ(map->icon(id)->position.x, 2.0f);
        EXPECT_EQ(map->icon(id)->position.y, 10.0f);
        EXPECT_EQ(manager->getMissionIconId(kind), id);
    }
    // There are four slots, for kinds 0 to 3. Kind 4 gets no icon and the answer -1, yet the map
    // is still asked to refresh, so the refresh count rises by one while the icon count stays at
    // 4.
    mission.kind = 4;
    const std::int32_t refreshes = map->refreshCount();
    EXPECT_EQ(api::createFieldMissionIcon(mission), -1);
    EXPECT_EQ(map->iconCount(), 4);
    EXPECT_EQ(map->refreshCount(), refreshes + 1);
    const std::int32_t first = manager->getMissionIconId(0);
    // Destruction goes by icon id, and the manager must also clear the slot that held it. A slot
    // left filled would keep pointing to an icon that no longer exists.
    api::destroyFieldMissionIcon(first);
    EXPECT_EQ(map->icon(first), nullptr);
    EXPECT_EQ(manager->getMissionIconId(0), -1);
}

// A screen's effect is made by name unless the GUI is switched off (bit 18 of debug option
// word 1), which makes none and answers -1.
TEST_F(GuiFieldHudTest, AScreensEffectIsMadeOnlyWhileTheGuiIsOn) {
    effect::testing::setStandInHandles(true);
    effect::testing::takeStandInCalls();
    // The option word is shared by the whole program, so its bit is remembered here and put back
    // at the end.
    const bool wasOff = (debugOptionWord(1) & (1u << 18)) != 0;
    Varn::Kiva::Engine::Math::Matrix44 at;
    at.setIdentity();
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off);
        setDebugOptionBits(1, 1u << 18, off);
        const std::int32_t handle = util::playGuiEffect("m_reaugur", at, 8, nullptr, 0);
        const auto calls = effect::testing::takeStandInCalls();
        if (off) {
            EXPECT_EQ(handle, -1);
            // With the GUI off the request must not reach the effect layer at all. A handle of -1
            // alone would not show that, so the recorded calls are checked as well.
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_GE(handle, 0);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_STREQ(calls[0].call, "playEffectAtPosition");
            EXPECT_STREQ(calls[0].resource.c_str(), "m_reaugur");
            EXPECT_EQ(calls[0].values[0], 8);
            EXPECT_EQ(calls[0].handle, handle);
        }
    }
    setDebugOptionBits(1, 1u << 18, wasOff);
    effect::testing::setStandInHandles(false);
}

TEST_F(GuiFieldHudTest, MissionIconsOfKindsZeroAndOnePlayTheirEffectAndLetItGo) {
    effect::testing::takeStandInCalls();
    effect::testing::takePlayedEffects();
    effect::testing::setStandInHandles(true);
    api::createNaviMap();
    GuiManager::FieldMission mission{0, "m", 1, {5.0f, 6.0f, 7.0f, 1.0f}};
    // Indexed by mission kind. Kinds 2 and 3 have an icon but no effect, so four icons give two
    // played effects, in the order of their kinds.
    const char* const names[4] = {"m_ref_mission02", "m_ref_mission01", nullptr, nullptr};
    std::int32_t icons[4];
    for (std::int32_t kind = 0; kind < 4; ++kind) {
        mission.kind = kind;
        icons[kind] = api::createFieldMissionIcon(mission);
        ASSERT_GE(icons[kind], 0);
    }
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_STREQ(played[i].resourceName.c_str(), names[i]);
        // Row 3 of the matrix holds the translation; its z is the mission's z of 7, so the effect
        // plays at the mission's place in the world.
        EXPECT_EQ(played[i].matrix[3].z, 7.0f);
        EXPECT_NE(played[i].listener, nullptr);
    }
    const std::int32_t first = manager->getMissionEffect(0), second = manager->getMissionEffect(1);
    EXPECT_NE(first, -1);
    EXPECT_NE(second, -1);
    EXPECT_EQ(manager->getMissionEffect(2), -1);
    // The ended effect is forgotten, unbound and destroyed; the icon stays.
    effect::testing::takeStandInCalls();
    // The listener is called by hand, with the handle of kind 1's effect, to act out the end of
    // that effect. The manager must find the slot by this handle and leave kind 0 alone.
    played[1].listener->onEffectEnded(nullptr, second);
    EXPECT_EQ(manager->getMissionEffect(1), -1);
    EXPECT_EQ(manager->getMissionIconId(1), icons[1]);
    // A handle of -1 must do nothing. Any call it made would appear in the recorded list and break
    // the comparison below.
    manager->destroyMissionEffect(-1);
    // Destroying the icon lets its effect go too.
    api::destroyFieldMissionIcon(icons[0]);
    EXPECT_EQ(manager->getMissionEffect(0), -1);
    std::vector<std::string> calls;
    for (const auto& c : effect::testing::takeStandInCalls())
        calls.push_back(std::string(c.call) + " " + std::to_string(c.handle));
    // For each effect the listener is unbound before the effect is destroyed, so the destruction
    // cannot call back into it. The second effect comes first in the list because it ended before
    // icon 0 was destroyed.
    const std::vector<std::string> expected = {"clearEffectListener " + std::to_string(second),
                                               "destroyEffect " + std::to_string(second),
                                               "clearEffectListener " + std::to_string(first),
                                               "destroyEffect " + std::to_string(first)};
    EXPECT_EQ(calls, expected);
    effect::testing::setStandInHandles(false);
}

TEST_F(GuiFieldHudTest, SmallScreensAreMadeOnceAndForgottenWhenHidden) {
    // The wait button: one screen, its guide text by kind.
    const std::int32_t button = api::showWaitButton();
    EXPECT_EQ(api::showWaitButton(), button);
    api::setWaitButtonText(2);
    auto* wait = dynamic_cast<GuiWaitButton*>(api::findProduct(button));
    ASSERT_NE(wait, nullptr);
    EXPECT_STREQ(wait->guideText(), "$talk_guide01");
    api::hideWaitButton();
    EXPECT_TRUE(wait->flags() & GuiProduct::kFlagAutoDestroy);
    // The manager forgets the button as soon as it is hidden. A new one is made under another id
    // although no update has yet removed the old.
    EXPECT_NE(api::showWaitButton(), button);

    // The fake icon: persistent, flag 0x2 while shown.
    const std::int32_t fake = api::showFakeIcon(0);
    EXPECT_EQ(api::showFakeIcon(0), fake);
    EXPECT_TRUE(api::findProduct(fake)->flags() & GuiProduct::kFlagPersistent);
    // The whole flag word is compared, not just one bit, so no other flag may be set at this
    // point, and none may be left after the icon is hidden.
    EXPECT_EQ(manager->getFlags(), GuiManager::kFlagFakeIconShown);
    api::hideFakeIcon();
    EXPECT_EQ(manager->getFlags(), 0u);

    // The field item menu and its visible word.
    EXPECT_FALSE(api::isFieldItemMenuPresent());
    api::createFieldItemMenu();
    api::createFieldItemMenu();
    frame();
    EXPECT_EQ(liveNamed("#FldItem"), 1);
    api::setFieldItemMenuItem(FixedName::fromText("$itm_potion"));
    api::setFieldItemMenuCursor(2);
    auto* items = screen<GuiFieldItemMenu>("#FldItem");
    // Without "gr_mainmenu" the window has no parts and its setters write nothing.
    EXPECT_EQ(items->getRoot(), nullptr);
    EXPECT_EQ(items->getItem(), FixedName{});
    EXPECT_STREQ(items->countText(), "");
    // Hiding and closing both return the menu they acted on. Hiding clears the visible word, and
    // after closing the menu also counts as absent, without waiting for an update.
    EXPECT_EQ(api::hideFieldItemMenu(), items);
    EXPECT_EQ(api::isFieldItemMenuVisible(), 0);
    EXPECT_EQ(api::closeFieldItemMenu(), items);
    EXPECT_FALSE(api::isFieldItemMenuPresent());

    // The encounter gauge and the live-event sign.
    const std::int32_t setUp[7] = {1, 2, 3, 4, 5, 6, 7};
    api::showEncountGauge(setUp);
    api::showEncountGauge(setUp);
    frame();
    EXPECT_EQ(liveNamed("#encount"), 1);
    const std::int32_t values[4] = {9, 8, 7, 6};
    api::setEncountGauge(values);
    api::flashEncountGauge(0);
    auto* gauge = screen<GuiEncountGauge>("#encount");
    EXPECT_EQ(gauge->values()[3], 6);
    EXPECT_EQ(gauge->setUpValues()[6], 7);
    EXPECT_EQ(gauge->flashCount(), 1);
    api::showLiveEventSignType3();
    // A sign of kind 3 is already there, so this call neither replaces it nor changes its kind to
    // 5.
    api::showLiveEventSign(5);
    api::updateLiveEventSign();
    frame();
    std::int32_t signs = 0;
    // The signs are found by type and not by name, so a second sign under any name would be
    // counted. One refresh is expected, from the single updateLiveEventSign() call.
    for (GuiProduct* p : live())
        if (auto* sign = dynamic_cast<GuiLiveEventSign*>(p)) {
            ++signs;
            EXPECT_EQ(sign->getKind(), 3);
            EXPECT_EQ(sign->refreshCount(), 1);
        }
    EXPECT_EQ(signs, 1);
}

TEST_F(GuiFieldHudTest, TheSelectorPausesTheGameAndWaitsForAConfirmedEntry) {
    // The pause function is a lambda without captures, so it can write only to storage such as
    // this static vector. A static outlives the test body, hence the clear() before use.
    static std::vector<std::pair<bool, std::uint32_t>> pauses;
    pauses.clear();
    GuiManager::setApplicationPause([](bool paused, std::uint32_t flags) { pauses.push_back({paused, flags}); });
    reports();
    api::showLiveEventActionSelector(nullptr, 3);
    EXPECT_NE(reports().find("[GuiManager::showLiveEventActionSelector] setLiveEventActionSelectorMode"),
              std::string::npos);
    ASSERT_EQ(pauses.size(), 1u);
    // The first value says whether to pause and 67 is the reason. The same reason must be used
    // again to lift the pause.
    EXPECT_EQ(pauses[0], std::make_pair(true, 67u));
    EXPECT_TRUE(manager->isLiveEventSelectorMode());
    EXPECT_TRUE(api::isLiveEventActionSelectorShown());
    EXPECT_EQ(api::getLiveEventActionChoice(), -1);
    screen<GuiLiveEventActionSelector>("#livetrg")->confirm(4);
    EXPECT_EQ(api::getLiveEventActionChoice(), 4);
    // The choice of 4 must not survive into the next prompt: -1 means undecided, and a stale
    // answer would look like one just given.
    api::showLiveEventActionSelector(nullptr, 3);  // a new one starts undecided
    EXPECT_EQ(api::getLiveEventActionChoice(), -1);
}

// The pad answers the prompt: a direction picks the answer at that place of the panel, the
// decide button records its kind and closes the selector; the script's end of the pause sequence
// lifts the pause of reason 67.
TEST_F(GuiFieldHudTest, ADecidedAnswerEndsThePromptAndItsPause) {
    static std::vector<std::pair<bool, std::uint32_t>> pauses;
    pauses.clear();
    GuiManager::setApplicationPause([](bool paused, std::uint32_t flags) { pauses.push_back({paused, flags}); });
    io::PadState pad;
    io::Hid hub;
    hub.pads[0] = &pad;
    io::setHid(&hub);
    // The hub deletes the pads it holds: the test's own goes back before the hub, on every way out.
    struct HandBack {
        io::Hid& hub;
        ~HandBack() {
            io::setHid(nullptr);
            hub.pads[0] = nullptr;
        }
    } handBack{hub};
    const std::uint32_t confirm = io::confirmButtonMask;
    // The decide button is fixed to 0x20 so that press(0x20, 0) means "decide" whatever mask was
    // in force. The old mask is put back after the loop.
    io::confirmButtonMask = 0x20;
    // Feeds one round of input to the manager. Directions go in through "repeated" and the decide
    // button through "pressed". Both are zeroed afterwards so that a later input pass does not see
    // the same press again.
    auto press = [&](std::uint32_t pressed, std::uint32_t moves) {
        pad.pressed = pressed;
        pad.repeated = moves;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
    };
    // Each direction picks a kind, and the kinds do not follow the order of the directions: up
    // gives 2, right 0, down 3 and left 1.
    struct Case {
        std::uint32_t direction;
        std::int32_t kind;
    } cases[] = {{io::pad::kLeftButtonUp, 2}, {io::pad::kLeftButtonRight, 0}, {io::pad::kLeftButtonDown, 3},
                 {io::pad::kLeftButtonLeft, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        api::showLiveEventActionSelector(nullptr, 0);
        // The selector needs a few updates to finish opening, and isActive() is asserted before
        // any button is pressed.
        for (int i = 0; i < 5; ++i) frame();
        auto* selector = screen<GuiLiveEventActionSelector>("#livetrg");
        ASSERT_NE(selector, nullptr);
        ASSERT_TRUE(selector->isActive());
        // Deciding with nothing picked must neither record an answer nor close the selector, so
        // the player cannot dismiss the prompt by accident.
        press(0x20, 0);
        EXPECT_EQ(api::getLiveEventActionChoice(), -1) << "nothing picked yet";
        EXPECT_TRUE(selector->isActive());
        press(0, c.direction);
        press(0x20, 0);
        EXPECT_EQ(api::getLiveEventActionChoice(), c.kind);
        EXPECT_EQ(selector->stateByte(), GuiProduct::kClosing);
        for (int i = 0; i < 10; ++i) frame();
        EXPECT_FALSE(api::isLiveEventActionSelectorShown()) << "gone once closed";
        // This drops the pause request made when the selector was shown, so the list then holds
        // only what endPauseSequence() asks for: (false, 67).
        pauses.clear();
        manager->endPauseSequence();
        EXPECT_FALSE(manager->isLiveEventSelectorMode());
        ASSERT_EQ(pauses.size(), 1u);
        EXPECT_EQ(pauses[0], std::make_pair(false, 67u));
        // The selector mode has ended by now, so a second call must not send another request,
        // which could lift a pause that belongs to something else.
        manager->endPauseSequence();
        EXPECT_EQ(pauses.size(), 1u) << "only the selector's pause is lifted";
    }
    io::confirmButtonMask = confirm;
}

TEST_F(GuiFieldHudTest, ResetsRemovalsAndTheAutoSaveIconGuard) {
    // The two removals of the received-item message are one operation.
    for (void (*remove)() : {&api::destroyFieldReceiveMessage, &api::removeFieldReceiveMessage}) {
        api::showFieldReceiveMessage(2, 5);
        frame();
        ASSERT_EQ(liveNamed("#FldRMsg"), 1);
        remove();
        frame();
        EXPECT_EQ(liveNamed("#FldRMsg"), 0);
    }
    api::showPartyChange(nullptr, 0, nullptr, 0, 6000);
    frame();
    ASSERT_EQ(liveNamed("#FldPChange"), 1);
    manager->destroyPartyChange();
    manager->destroyPartyChange();  // none left: nothing
    frame();
    EXPECT_EQ(liveNamed("#FldPChange"), 0);
    EXPECT_FALSE(GuiManager::isWorldMapZone());  // no party record: no current zone
    api::createNaviMap();
    api::setNaviMapMode(3);
    manager->setBattlePause(true);
    // The reset has to bring the map's mode back from 3 to 0 while the map stays in existence.
    api::resetFieldGui();
    EXPECT_EQ(api::getNaviMapMode(), 0);
    api::setLifeDurationState(2);
    api::setLifeDurationAngle(90.0f);
    EXPECT_EQ(manager->getWorldClockState(), 2);
    EXPECT_EQ(manager->getLifeDurationAngle(), 90.0f);
    // No field menu exists in this test, so the call works on HUD flag 0x08 alone and must cope
    // with the missing screen.
    api::setFieldMenuShown(true);
    EXPECT_EQ(manager->getHudFlags() & 0x08u, 0x08u);
    api::setFieldMenuShown(false);
    EXPECT_EQ(manager->getHudFlags() & 0x08u, 0u);

    api::showAutoSaveIcon(1);
    EXPECT_GE(manager->getAutoSaveIconId(), 0);
    api::hideAutoSaveIcon();
    // Terminating the GUI comes last because the checks above need it running. From here on the
    // icon request has to be refused, which leaves the id at -1.
    manager->terminate();  // a GUI that is not running shows no icon
    api::showAutoSaveIcon(1);
    EXPECT_EQ(manager->getAutoSaveIconId(), -1);
}

TEST_F(GuiFieldHudTest, TheShowMaskOpensAndClosesTheMap) {
    // The layer is switched off before the map exists, so the mask is kept by the manager and not
    // by the map. Creation must respect it.
    api::disableShowNaviMap(1);
    api::createNaviMap();  // a layer hides it: made closed
    GuiNaviMap* map = api::getNaviMap();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(manager->isNaviMapShown());
    api::enableShowNaviMap(1);
    EXPECT_TRUE(manager->isNaviMapShown());
    // Permission to show and the open state are separate: isNaviMapShown() is true at once, while
    // isNaviMapOpen() becomes true only after the opening has run for these updates.
    frame();
    frame();
    EXPECT_TRUE(api::isNaviMapOpen());
    // One layer switched off is enough to close the map, even though layer 1 allows it again.
    api::disableShowNaviMap(3);
    EXPECT_FALSE(manager->isNaviMapShown());
    EXPECT_EQ(map->stateByte(), GuiProduct::kClosing);
    api::disableShowNaviMap(3);  // no change: nothing is asked of the map
    api::enableShowNaviMap(3);
    EXPECT_TRUE(manager->isNaviMapShown());
    // States an implication: if showNaviMapIfAllowed() answers true, the map must count as shown.
    // An answer of false is accepted here too.
    EXPECT_FALSE(manager->showNaviMapIfAllowed() && !manager->isNaviMapShown());
    api::destroyNaviMap();
    EXPECT_FALSE(manager->hideNaviMap());
    EXPECT_FALSE(manager->showNaviMapIfAllowed());
}

// A battle on the field's stage: the field's own HUD is not drawn and keeps its states; the
// HP window stays for the battle; the resume draws it all again as it was.
TEST_F(GuiFieldHudTest, TheSuspendedFieldDrawsNoneOfItsOwnHud) {
    db::DatabaseMenu::createInstance();
    // Makes the clock part of the field menu, so that the suspend is checked on the menu, its
    // clock and the map together.
    db::setUnlockBitA(tarka::field::FieldMenu::kClockUnlockBit, true);
    ASSERT_GE(api::createFieldMenu(), 0);
    api::createNaviMap();
    frame();
    auto* menu = dynamic_cast<tarka::field::FieldMenu*>(manager->getFieldMenu());
    GuiNaviMap* map = api::getNaviMap();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(map, nullptr);
    GuiProduct* clock = menu->getClockMenu();
    ASSERT_NE(clock, nullptr);
    GuiProduct* const hud[] = {menu, clock, map};
    for (GuiProduct* p : hud) ASSERT_NE(p->getRoot(), nullptr);
    // A value other than 0 is set first. The suspend writes 0 over it, and only a restored 1 can
    // prove that it was saved.
    api::setMissionEffectValue(1);
    api::showFieldActionNG(0, 40);
    api::suspendFieldHud(true);
    EXPECT_TRUE(manager->isFieldHudSuspended());
    for (GuiProduct* p : hud) EXPECT_TRUE(p->isHiddenForDraw()) << p->getName().c_str();
    EXPECT_EQ(manager->getMissionEffectValue(), 0);
    GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isHiddenForDraw());
    // If the repeat saved the state again, it would save the 0 that the first suspend had written,
    // and the resume would restore 0 instead of 1.
    api::suspendFieldHud(true);  // a repeat changes nothing it saved
    frame();
    EXPECT_FALSE(api::isFieldActionNGShown(40));
    // Hidden, not closed: they go on as they were.
    for (GuiProduct* p : hud) EXPECT_NE(p->stateByte(), GuiProduct::kClosing) << p->getName().c_str();

    api::suspendFieldHud(false);
    EXPECT_FALSE(manager->isFieldHudSuspended());
    for (GuiProduct* p : hud) EXPECT_FALSE(p->isHiddenForDraw()) << p->getName().c_str();
    EXPECT_EQ(manager->getMissionEffectValue(), 1);
    api::destroyNaviMap();
    api::destroyFieldMenu();
    db::DatabaseMenu::destroyInstance();
}

TEST_F(GuiFieldHudTest, HidingTheMapRecordsWherePostsAreTakenFrom) {
    // Supplies a fixed player position and zone, so the recorded values can be recognised: zone 21
    // and a z of 5.
    sns::PostPositionServices field;
    field.playerPosition = [](sns::Vector* out) { *out = sns::Vector{3.0f, 4.0f, 5.0f, 1.0f}; };
    field.zoneNumber = [] { return 21; };
    sns::setPostPositionServices(field);
    // Clears any earlier record, so what is found below must come from the hideNaviMap() call.
    sns::clearPostPosition();
    EXPECT_FALSE(manager->hideNaviMap()) << "no map";
    EXPECT_EQ(sns::testing::storedPostZone(), 21) << "recorded even without a map";
    EXPECT_FLOAT_EQ(sns::testing::storedPostPosition().z, 5.0f);
    // The services are global. Empty ones are put back and the record is cleared so that later
    // tests do not see this position.
    sns::setPostPositionServices(sns::PostPositionServices{});
    sns::clearPostPosition();
}

TEST_F(GuiFieldHudTest, TutorialFramesAreMovedScaledAndPlacedFromTheChainWindow) {
    // The frame is moved by 20 up and left and kept at 0 or above: 10 - 20 becomes 0, 120 - 20
    // gives 100 and 80 - 20 gives 60. With the large font type 2 grows by 1.3, from 100 by 50 to
    // 130 by 65, while type 3 keeps its size. Type 1 adds the chain window's x: 100 + 30 = 130.
    struct Case {
        std::int32_t x, y, w, h, type;
        bool largeFont;
        float atX, atY;
        std::int32_t width, height;
    } cases[] = {
        {10, 5, 100, 50, 0, false, 0.0f, 0.0f, 100, 50},     // moved up and left, kept at 0
        {120, 80, 100, 50, 2, false, 100.0f, 60.0f, 100, 50},
        {120, 80, 100, 50, 2, true, 100.0f, 60.0f, 130, 65},  // the large font scales type 2
        {120, 80, 100, 51, 3, true, 100.0f, 60.0f, 100, 51},
        {120, 80, 10, 10, 1, false, 130.0f, 60.0f, 10, 10},   // from "#BtlChain"'s root
    };
    // The chain window exists for every row, so the unmoved positions of types 0, 2 and 3 show
    // that type 1 alone is placed from it.
    TestScreen* chain = make("#BtlChain");
    chain->getRoot()->position = {30.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " type " << c.type);
        manager->setLargeFont(c.largeFont);
        sounds.played.clear();
        const std::int32_t id = api::showTutorialFrame(c.x, c.y, c.w, c.h, c.type, 7);
        auto* made = dynamic_cast<GuiTutorialFrame*>(api::findProduct(id));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getName(), FixedName::fromText("#BtlTFrame"));
        EXPECT_EQ(made->getRoot()->position.x, c.atX);
        EXPECT_EQ(made->getRoot()->position.y, c.atY);
        EXPECT_EQ(made->width(), c.width);
        EXPECT_EQ(made->height(), c.height);
        EXPECT_EQ(made->getDrawLayer(), 7u);
        ASSERT_EQ(sounds.played.size(), 1u);
        EXPECT_EQ(sounds.played[0], GuiManager::soundName(21));
        // Each frame is destroyed and an update is run before the next row, so the rows do not
        // influence one another.
        api::destroyProduct(id, false);
        frame();
    }
    const std::int32_t id = api::showTutorialFrame(50, 50, 10, 10, 0, 6);
    frame();
    // A position set later is taken as it is, without the shift by 20 used at creation: 3 stays 3.
    api::setTutorialFramePosition(3.0f, 4.0f);
    EXPECT_EQ(api::findProduct(id)->getRoot()->position.x, 3.0f);
    api::closeTutorialFrame();
    EXPECT_EQ(api::findProduct(id)->stateByte(), GuiProduct::kClosing);
    // The floats are cut to whole numbers before the shift: 30.9 becomes 30 and then 10, where
    // shifting first would give 10.9. The width of 5.7 becomes 5.
    const std::int32_t truncated = api::showTutorialFrameAt(30.9f, 40.2f, 5.7f, 6.1f, 0, 6);
    auto* fromFloats = dynamic_cast<GuiTutorialFrame*>(api::findProduct(truncated));
    ASSERT_NE(fromFloats, nullptr);
    EXPECT_EQ(fromFloats->width(), 5);
    EXPECT_EQ(fromFloats->getRoot()->position.x, 10.0f);
}

// Builds a world matrix from a turn about the vertical axis and a position. Rows 0 to 2 are the
// axes and row 3 the translation. The height is always 5, a value the flat map must not pick up as
// a coordinate.
Varn::Kiva::Engine::Math::Matrix44 placed(float x, float z, float yawRadians) {
    Varn::Kiva::Engine::Math::Matrix44 m{};
    m[0] = {std::cos(yawRadians), 0.0f, -std::sin(yawRadians), 0.0f};
    m[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    m[2] = {std::sin(yawRadians), 0.0f, std::cos(yawRadians), 0.0f};
    m[3] = {x, 5.0f, z, 1.0f};
    return m;
}

TEST_F(GuiFieldHudTest, MapIconsArePlacedFromWorldMatrices) {
    EXPECT_EQ(api::createNaviMapIconAt(2, 1, placed(0, 0, 0)), -1);
    api::createNaviMap();
    GuiNaviMap* map = api::getNaviMap();
    map->originX = 100.0f;
    map->originZ = -50.0f;
    map->size = 64.0f;
    const float quarter = 1.57079633f;
    // The place is again world less origin: 110 - 100 = 10, and -40 - (-50) = 10. The rotation has
    // to come back out of the matrix as the quarter turn put in.
    const std::int32_t id = api::createNaviMapIconAt(2, 3, placed(110.0f, -40.0f, quarter));
    ASSERT_GE(id, 0);
    const GuiNaviMap::Icon& icon = *map->icon(id);
    EXPECT_EQ(icon.position.x, 10.0f);
    EXPECT_EQ(icon.position.y, 10.0f);
    EXPECT_EQ(icon.position.w, 1.0f);
    EXPECT_NEAR(icon.rotation, quarter, 1e-5);
    EXPECT_EQ(icon.state, 3);
    EXPECT_TRUE(icon.dirty);
    // The icon is updated in place, so the reference taken above stays valid. 90 - 100 gives -10:
    // a position outside the map is kept and not pushed back to the edge.
    api::setNaviMapIconMatrix(id, placed(90.0f, -50.0f, 0.0f), 2);
    EXPECT_EQ(icon.position.x, -10.0f);
    EXPECT_NEAR(icon.rotation, 0.0f, 1e-6);
    EXPECT_EQ(icon.placeMode, 2);

    // The centre needs the player icon; its state says whether it lies on the map.
    api::setNaviMapCenter({110.0f, 0.0f, -40.0f, 1.0f}, 0);
    EXPECT_EQ(map->centreState, 0);
    api::createNaviMapIcon(0, "pc");
    // The map reaches 64 from its origin, so x runs from 100 up to but not including 164, and z
    // starts at -50. The lower edges count as on the map, state 1; x 164 and x 99 lie outside,
    // state 3.
    struct Case {
        float x, z;
        std::int32_t state;
    } cases[] = {{110.0f, -40.0f, 1}, {100.0f, -50.0f, 1}, {164.0f, -40.0f, 3}, {99.0f, -40.0f, 3}};
    for (const Case& c : cases) {
        api::setNaviMapCenter({c.x, 0.0f, c.z, 1.0f}, 0);
        EXPECT_EQ(map->centreState, c.state) << c.x << " " << c.z;
    }

    // The destination icon moves and is no longer hidden by the map.
    const std::int32_t goal = api::createNaviMapIcon(3, "goal");
    map->setDestinationIcon(goal);
    // Both hide bits are set so that the result shows which one is cleared: placing the icon
    // removes kHideUnplaced and leaves kHideDestination to whoever set it.
    map->icon(goal)->hideMask = GuiNaviMap::kHideUnplaced | GuiNaviMap::kHideDestination;
    api::setNaviMapDestination({120.0f, 0.0f, -30.0f, 1.0f});
    EXPECT_EQ(map->icon(goal)->position.x, 20.0f);
    EXPECT_EQ(map->icon(goal)->hideMask, GuiNaviMap::kHideDestination);

    // The layer: a change asks for a refresh, the current layer changes nothing.
    EXPECT_EQ(map->getLayer(), -1);
    api::setNaviMapLayer(3);
    EXPECT_EQ(map->getLayer(), 3);
    EXPECT_EQ(map->refreshRequest, 1);
    // The request is zeroed by hand, as if it had been served, so that a needless second request
    // for the same layer would be seen.
    map->refreshRequest = 0;
    api::setNaviMapLayer(3);
    EXPECT_EQ(map->refreshRequest, 0);
    EXPECT_FALSE(map->changeLayer(3));
}

TEST_F(GuiFieldHudTest, TheMapKeepsTheMapTexturesItIsHanded) {
    ASSERT_NE(GuiTextureManager::createInstance(), nullptr);
    api::createGuiMapTextures("map_a", nullptr, 1, 256, 2.0f, 3.0f, 4);  // no map: only the texture manager
    api::createNaviMap();
    GuiNaviMap* map = api::getNaviMap();
    // The call made before the map existed left nothing behind for it: textures handed over
    // earlier are not passed on when the map is created.
    EXPECT_EQ(map->findMapTexture("map_a"), nullptr);
    reports();
    api::createGuiMapTextures("map_a", nullptr, 1, 256, 2.0f, 3.0f, 4);
    EXPECT_NE(reports().find("createGuiMapTextures map_a"), std::string::npos);
    api::createGuiMapTextures("map_a", nullptr, 5, 128, 6.0f, 7.0f, 8);  // the same name replaces
    const GuiNaviMap::MapTexture* t = map->findMapTexture("map_a");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 6.0f);
    EXPECT_EQ(t->b, 128);
    // "map_a" already holds one entry, so one less than the capacity fills the table and the next
    // add is refused. Had the second "map_a" taken a new entry instead of replacing the first, the
    // last add of this loop would fail.
    for (int i = 0; i < GuiNaviMap::kMapTextureCount - 1; ++i)
        EXPECT_TRUE(map->addMapTexture(("m" + std::to_string(i)).c_str(), 0, 0, 0, 0, 0));
    EXPECT_FALSE(map->addMapTexture("full", 0, 0, 0, 0, 0));
    api::destroyGuiTextures("map_a");
    EXPECT_EQ(map->findMapTexture("map_a"), nullptr);
    EXPECT_NE(reports().find("destroyGuiTextures map_a"), std::string::npos);
    GuiTextureManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

using tarka::field::SnsPlate;

TEST_F(GuiFieldHudTest, TheSocialPostPlateIsMadeOnceOpenedAndGoesWhenHidden) {
    // The plate takes its object handle from the first number of the record.
    const std::int32_t record[2] = {12345, 0};
    api::showSnsPlate(record, true);
    const std::int32_t id = manager->getSnsPlateId();
    ASSERT_GE(id, 0);
    auto* plate = dynamic_cast<SnsPlate*>(manager->findProduct(id, true));
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->objectHandle(), 12345);
    EXPECT_EQ(plate->getDrawLayer(), 11u);
    EXPECT_FALSE(plate->flags() & GuiProduct::kFlagFocusable);
    EXPECT_NE(plate->stateByte(), GuiProduct::kCreatedClosed) << "showing opens it";

    api::showSnsPlate(record, true);
    EXPECT_EQ(manager->getSnsPlateId(), id) << "one plate while one is live";
    frame();
    api::showSnsPlate(record, true);
    EXPECT_EQ(liveNamed("#SnsPlate"), 1);

    api::showSnsPlate(record, false);
    // The id is forgotten at once, while the plate itself still needs updates to close. The 120
    // updates of 0.016 that follow add up to about 1.9 seconds.
    EXPECT_EQ(manager->getSnsPlateId(), -1);
    for (int i = 0; i < 120; ++i) manager->update(0.016f);
    EXPECT_EQ(liveNamed("#SnsPlate"), 0) << "a closed plate is destroyed";
    // Hiding with no record and no plate must be harmless, so a caller may hide without knowing
    // whether one was shown.
    api::showSnsPlate(nullptr, false);
    EXPECT_EQ(manager->getSnsPlateId(), -1);

    api::showSnsPlate(record, true);
    EXPECT_GE(manager->getSnsPlateId(), 0) << "shown again after hiding";
}

TEST_F(GuiFieldHudTest, ThePlateFadesOverHalfASecondScaledByTheDistanceFactor) {
    struct Case {
        float start, ms, factor;
        bool visible;
        float timer, alpha;
    };
    // The timer moves by the elapsed milliseconds, up while visible and down otherwise, and stays
    // within 0 to 500. The alpha is timer / 500 times the factor: 500 - 100 = 400 gives 0.8, and 0
    // + 600 is held at 500 and gives 1 * 0.5 = 0.5.
    const Case cases[] = {
        {0.0f, 250.0f, 1.0f, true, 250.0f, 0.5f},   {0.0f, 600.0f, 0.5f, true, 500.0f, 0.5f},
        {500.0f, 100.0f, 1.0f, false, 400.0f, 0.8f}, {100.0f, 300.0f, 1.0f, false, 0.0f, 0.0f},
        {500.0f, 16.0f, 0.25f, true, 500.0f, 0.25f},
    };
    for (const Case& c : cases) {
        float timer = c.start;
        EXPECT_FLOAT_EQ(SnsPlate::fade(c.ms, &timer, c.factor, c.visible), c.alpha) << c.start << " " << c.ms;
        EXPECT_FLOAT_EQ(timer, c.timer);
    }
}

// The plate's sight: the background's collision between the camera and the head, asked with
// the plate's filter; no background (or nothing hit) leaves the head in sight.
std::vector<std::int32_t> gSightFilters;
// Acts as a wall on the plane x = 0. Ends on the same side give no hit, with x = 0 counted as the
// positive side; otherwise the hit is reported on the plane. The filter is noted before the sides
// are compared, so a miss is recorded too.
bool wallAtZero(const Varn::Kiva::Engine::Math::Vector& from, const Varn::Kiva::Engine::Math::Vector& to,
                std::int32_t filter, bool, bg::GfCollisionResultRaycast* out) {
    gSightFilters.push_back(filter);
    if ((from.x < 0.0f) == (to.x < 0.0f)) return false;
    out->position = {0.0f, from.y, from.z, 1.0f};
    return true;
}

TEST_F(GuiFieldHudTest, APlateSeesTheHeadUnlessTheBackgroundLiesBetween) {
    using V = Varn::Kiva::Engine::Math::Vector;
    // This has to run before the background object exists, since it checks the answer given
    // without one.
    EXPECT_TRUE(SnsPlate::lineOfSight(V(-1, 0, 0, 1), V(1, 0, 0, 1))) << "no background";
    bg::BgInterface background;
    background.onInitialize();
    bg::setBgPhysicsCast(wallAtZero);
    gSightFilters.clear();
    EXPECT_FALSE(SnsPlate::lineOfSight(V(-1, 1, 0, 1), V(1, 1, 0, 1)));
    EXPECT_TRUE(SnsPlate::lineOfSight(V(1, 1, 0, 1), V(3, 1, 0, 1)));
    // Two entries show that each question made exactly one cast, and that the clear view was
    // decided by the cast and not by skipping it.
    EXPECT_EQ(gSightFilters, (std::vector<std::int32_t>{0x40002, 0x40002}));
    bg::setBgPhysicsCast(nullptr);
    background.onTerminate();
}

TEST_F(GuiFieldHudTest, APlateWhoseCharacterIsMissingStaysHidden) {
    // The odd value -7 makes any write visible. For a missing character the function fails and
    // leaves the position alone, but still sets the factor to 1.
    GuiProduct::Vector at(-7.0f, -7.0f, -7.0f, -7.0f);
    float factor = 0.0f;
    EXPECT_FALSE(SnsPlate::projectPlate(-1, &at, &factor, true));
    EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(at.x, -7.0f);

    const std::int32_t record[1] = {-1};
    api::showSnsPlate(record, true);
    auto* plate = dynamic_cast<SnsPlate*>(manager->findProduct(manager->getSnsPlateId(), true));
    ASSERT_NE(plate, nullptr);
    // Ten updates would have moved the fade timer well above 0 if the plate counted as visible. It
    // has to stay at exactly 0, with the root hidden.
    for (int i = 0; i < 10; ++i) manager->update(0.016f);
    EXPECT_EQ(plate->fadeTimer(), 0.0f);
    ASSERT_NE(plate->getRoot(), nullptr);
    EXPECT_TRUE(plate->getRoot()->flags & kObjectHidden);
}

}  // namespace
}  // namespace vireo::gui::test
