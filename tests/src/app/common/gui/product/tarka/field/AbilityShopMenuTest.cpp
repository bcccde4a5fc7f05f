// The ability shop over fixture sheets (shops, items, ability items and their growth), the
// real party bag, money and menu record, the system windows and a sound recorder: the command
// rows by the unlock, the sounds of decide and cancel, the tabs, the pages built and dropped,
// the composition check and its messages, a synthesis and a level-up with their payments and
// notices, the trophies, the tutorial's start, answers and gift, and the questions a closed
// shop leaves behind.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/AbilityShopMenu.h>
#include <app/common/gui/util/GuiAbilityComposition.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

using db::test::Row;
using tarka::field::AbilityShopMenu;

// Collects names until `take` hands them over and empties the list, so each check sees only the
// sounds since the previous one. `take` leaves out the two sounds "system_sys_opn" and
// "system_sys_cls", which lets a test name the exact list it expects from the shop.
class Sounds final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (n != "system_sys_opn" && n != "system_sys_cls") out.push_back(n);
        names.clear();
        return out;
    }
    std::vector<std::string> names;
};

// The sink is a free function and has no fixture to write to, so the list is global. `SetUp`
// clears it, or one test's trophies would show up in the next.
std::vector<std::int32_t> gTrophies;
void recordTrophy(std::int32_t index) { gTrophies.push_back(index); }

// Each id is registered with its own name, less the leading "$", as its text. A window that shows
// "shop_mes_48" therefore proves that "$shop_mes_48" was looked up.
const char* const kTextIds[] = {"$shop_77",     "$shop_76",     "$shop_01",     "$shop_02",     "$shop_mes_03",
                                "$shop_mes_09", "$shop_mes_41", "$shop_mes_44", "$shop_mes_45", "$shop_mes_48",
                                "$shop_mes_52", "$shop_mes_53", "$shop_86",     "$shop_88",     "$shop_abi",
                                "$m_uni_wbt00_10", "$wmtut_uni_00"};

// Builds the sheets and databases the shop reads, then drives the shop by its button methods.
// State shared between shop and test lives in the party bag, the money, the menu bits and the use
// counters, so a test sets these before it opens the shop and reads them back afterwards. Bag 5
// holds the abilities.
class AbilityShopMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // Category 6 is what the manager's shop kind is expected to become while this shop is
        // open.
        db::test::addSheet("r_shop", {Row{"shop_abi", {{"sShopNameStrId", "$shop_abi"}, {"u3Category", "6"}}}});
        // Category 5 sends the two ability items to bag 5, where `owned` looks for them; the ore
        // has category 3 and is counted by name.
        db::test::addSheet("r_item", {Row{"i_fire", {{"u8ItemCategory", "5"}}},
                                      Row{"at010_00_00", {{"u8ItemCategory", "5"}}},
                                      Row{"b_ore", {{"u8ItemCategory", "3"}}}});
        // "fire" fuses for 40 and levels up for 100 and three ores; its points reach the
        // threshold at once (no steps above the minimum).
        db::test::addSheet("r_bt_abi_grow",
                           {{"fire",
                             {{"uRankupPrice", "100"}, {"uComposePrice", "40"}, {"sRankupItem2", "b_ore"},
                              {"u7RankupItemCount2", "3"}, {"iPowMin1", "5"}, {"iPowUnit1", "1"},
                              {"u8PowMaxCount1", "4"}}},
                            {"at010_00", {{"uComposePrice", "30"}}}});
        // Links a bag item to its ability: giving "i_fire" yields the ability "fire" at level 1,
        // whose growth row above sets the prices.
        db::test::addSheet("r_item_abi", {{"i_fire", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}},
                                          {"at010_00_00", {{"sAbilityId", "at010_00"}, {"u4Lv", "1"}}}});
        db::test::addSheet("r_bt_ability", {{"fire", {{"u8AbilityKind", "3"}, {"u1ComAbility", "1"}}},
                                            {"at010_00", {{"u8AbilityKind", "3"}, {"u1ComAbility", "1"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabaseAbilityItemManager::createInstance();
        // Comes after the sheets are filled, because the records are looked up in them.
        db::DatabaseAbilityItemManager::instance()->resolveRecords();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        db::DatabaseConfig::createInstance();
        std::vector<std::pair<std::string, std::string>> texts = {{"$restart_04", "Yes|No"}};
        // `id + 1` skips the "$".
        for (const char* id : kTextIds) texts.push_back({id, id + 1});
        texts_ = plainTable(texts);
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts_.data(), texts_.size()), 0);
        setGuiSoundPort(&sounds);
        db::setTrophyProgressSink(&recordTrophy);
        gTrophies.clear();
        db::setDovin(1000);
        // The tutorials were seen unless a test clears their bits.
        db::setMenuStateBit(AbilityShopMenu::kSynthesisTutorialBit, true);
        db::setMenuStateBit(AbilityShopMenu::kLevelUpTutorialBit, true);
    }
    // The sinks are cleared first, so nothing destroyed later can report to this test's recorder.
    // The databases go after the base teardown and the sheets after the databases, the reverse of
    // the order in which they were made.
    void TearDown() override {
        db::setTrophyProgressSink(nullptr);
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        db::DatabaseEquipmentManager::destroyInstance();  // made by the tests that need pieces
        db::DatabaseConfig::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        db::DatabaseAbilityItemManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    // A bag entry of an ability holds its unique id written as a name, not the item name such as
    // "i_fire", so it has to pass through `AbilityId` before the item manager can find it.
    static db::AbilityItem* owned(std::int32_t entry) {
        const FixedName id = db::DatabasePartyManager::instance()->itemBags().getEntry(5, entry).name;
        return db::DatabaseAbilityItemManager::instance()->getItem(db::AbilityId::fromName(id));
    }
    // The same id as a plain number, the form `removeAbility` is called with.
    static std::int32_t ownedId(std::int32_t entry) {
        return db::AbilityId::fromName(db::DatabasePartyManager::instance()->itemBags().getEntry(5, entry).name).value();
    }
    // The record's points, its growth row looked up again.
    static void setPower(db::AbilityItem* item, std::int32_t power) {
        // Works on a copy of the stored data, so every field except the power goes back as it was
        // read.
        db::AbilityItem::Stored s = item->stored();
        s.power = power;
        item->restore(s);
        item->resolveRecords();
    }
    // A failed add ends only this helper; the test continues and fails at its own checks.
    static void give(const char* item, std::int32_t count) {
        const FixedName n = FixedName::fromText(item);
        ASSERT_TRUE(db::addItem(&n, count, 0));
    }
    // A shop opened and active, its sounds so far forgotten.
    AbilityShopMenu* openShop(const char* name = "shop_abi") {
        auto* shop = new AbilityShopMenu(nullptr, name);
        frame();
        shop->open(true, true);
        // Page 0 slides in before the shop is active.
        for (int i = 0; i < 60 && shop->stateByte() != GuiProduct::kActive; ++i) frame(20.0f);
        // Reaching the limit of 60 frames without an active shop is reported here, but the shop is
        // still returned, so later failures in the same test may stem from this one.
        EXPECT_EQ(shop->stateByte(), GuiProduct::kActive);
        sounds.take();
        return shop;
    }
    // The newest open message window, null for none.
    GuiMessageWindow* newestWindow() {
        // The last open window in the order of `live()` wins. Closed windows are skipped because
        // they can still be listed.
        GuiMessageWindow* newest = nullptr;
        for (GuiProduct* p : live())
            if (auto* w = dynamic_cast<GuiMessageWindow*>(p); w && w->stateByte() != GuiProduct::kClosed) newest = w;
        return newest;
    }
    // Runs one frame first, so a window requested by the last button press can appear. The result
    // is the message followed by each choice behind a bar, such as "shop_mes_45|Yes|No", and an
    // empty string when no window is open.
    std::string lastMessage() {
        frame();
        GuiMessageWindow* w = newestWindow();
        if (w == nullptr) return "";
        std::string text = w->message() ? w->message() : "";
        for (std::int32_t i = 0; i < w->choiceCount(); ++i) text += std::string("|") + w->choice(i);
        return text;
    }
    // A negative choice means cancel, with the cursor put on the first choice beforehand, so the
    // cursor position and the cancel can be told apart. Two frames follow for the shop to take the
    // answer in.
    void answer(std::int32_t id, std::int32_t choice) {
        auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false));
        ASSERT_NE(w, nullptr);
        w->setCursorIndex(choice < 0 ? 0 : choice);
        if (choice < 0)
            w->cancel();
        else
            w->decide();
        frame();
        frame();
    }
    // From the command rows to the first list over every ability, in the mode's row.
    void toFirstList(AbilityShopMenu* shop, std::int32_t commandRow) {
        // `commandRow` is a position, not a row value. Position 0 is synthesis; position 1 is the
        // level-up only when it was unlocked before the shop opened, otherwise it is the sell row.
        shop->commandList()->setCursor(commandRow);
        shop->onDecide();
        shop->onDecide();  // source row 0: all abilities
        frame();
        ASSERT_EQ(shop->state(), AbilityShopMenu::kFirstList);
        sounds.take();
    }
    // Reads the value behind each row instead of its position. A null list gives an empty result.
    static std::vector<std::int32_t> rowIds(GuiMainMenuList* list) {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; list && i < list->count(); ++i) ids.push_back(list->itemValue(i));
        return ids;
    }

    Sounds sounds;
    std::vector<std::uint8_t> texts_;
};

TEST_F(AbilityShopMenuTest, TheCommandRowsFollowTheLevelUpUnlockAndTheShopKindIsTheShops) {
    {
        AbilityShopMenu* shop = openShop();
        EXPECT_EQ(shop->kind, 11);
        EXPECT_EQ(manager->getShopKind(), 6);
        // Value 1, the level-up, is absent while locked, so the sell row moves up to position 1
        // and leave to position 2. Code that treats positions as values would pick the wrong
        // command here.
        EXPECT_EQ(rowIds(shop->commandList()), (std::vector<std::int32_t>{0, 2, 3}));
        EXPECT_EQ(shop->getShopMode(), AbilityShopMenu::kModeSynthesis);
        EXPECT_EQ(shop->getSourceStatusKind(), 5);
        EXPECT_STREQ(shop->titleText(), "shop_abi");
        // The finger stands on the command row: a zero fourth value would hide it.
        GuiProduct::Vector rect;
        shop->getCursorRect(&rect);
        EXPECT_NE(rect.w, 0.0f);
        manager->destroyProduct(shop->getId(), true);
        frame();
        EXPECT_EQ(manager->getShopKind(), 10) << "leaving restores the kind";
    }
    // Set while no shop is open, so the next one meets the unlock from its construction on.
    db::setMenuUnlockBit(AbilityShopMenu::kLevelUpUnlockBit, true);
    AbilityShopMenu* shop = openShop();
    EXPECT_EQ(rowIds(shop->commandList()), (std::vector<std::int32_t>{0, 1, 2, 3}));
    shop->commandList()->setCursor(1);
    EXPECT_EQ(shop->getShopMode(), AbilityShopMenu::kModeLevelUp);
    // 4 for the level-up and 5 for synthesis are the same numbers the price column test below uses
    // as its value modes.
    EXPECT_EQ(shop->getSourceStatusKind(), 4);
    manager->destroyProduct(shop->getId(), true);
    frame();
    AbilityShopMenu* unknown = openShop("shop_none");
    // The shop still opens and becomes active. The title must be an empty string and not null,
    // since `EXPECT_STREQ` tells the two apart.
    EXPECT_STREQ(unknown->titleText(), "") << "a shop the sheet does not hold has no title";
}

TEST_F(AbilityShopMenuTest, DecideAndCancelPlayTheirSoundsByState) {
    AbilityShopMenu* shop = openShop();
    shop->onUp(false);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_cusor2"});
    // With the level-up locked there are three rows, so the last position is 2.
    EXPECT_EQ(shop->commandList()->cursor(), 2) << "up from the top wraps";
    shop->commandList()->setCursor(0);
    shop->onDecide();
    EXPECT_EQ(shop->state(), AbilityShopMenu::kSource);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_kettei2"});
    shop->onCancel();
    EXPECT_EQ(shop->state(), AbilityShopMenu::kCommands);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_cancel2"});
    // Leave is the cancel of the top: the closing sound, the cancel, then the decide.
    shop->commandList()->setCursor(2);
    // One press yields three sounds because leaving runs through the cancel first; the decide
    // sound comes last.
    shop->onDecide();
    EXPECT_EQ(shop->state(), AbilityShopMenu::kClosing);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_shop_close", "menu_cancel2", "menu_kettei2"}));
    shop->onCancel();
    EXPECT_TRUE(sounds.take().empty()) << "a closing shop takes no cancel";
}

TEST_F(AbilityShopMenuTest, TheSellListComesBackToTheCommandsAndClosesWithTheShop) {
    AbilityShopMenu* shop = openShop();
    shop->commandList()->setCursor(1);  // the sell row while level-up is locked
    shop->onDecide();
    EXPECT_EQ(shop->state(), AbilityShopMenu::kSelling);
    GuiProduct* sell = manager->findProduct(shop->sellListId(), false);
    ASSERT_NE(sell, nullptr);
    // Destroys the list from outside in place of a player closing it. The shop has to notice that
    // its child is gone, return to the commands and reset the id to -1.
    manager->destroyProduct(shop->sellListId(), true);
    for (int i = 0; i < 5; ++i) frame(20.0f);
    EXPECT_EQ(shop->state(), AbilityShopMenu::kCommands);
    EXPECT_EQ(shop->sellListId(), -1);
    // The cursor is still on the sell row, so this opens a second list. The longer wait below lets
    // it become active, without which the check after `close` would prove nothing.
    shop->onDecide();
    for (int i = 0; i < 30; ++i) frame(20.0f);
    sell = manager->findProduct(shop->sellListId(), false);
    ASSERT_NE(sell, nullptr);
    ASSERT_EQ(sell->stateByte(), GuiProduct::kActive);
    shop->close(false);
    EXPECT_NE(sell->stateByte(), GuiProduct::kActive) << "the shop's close takes the sell list along";
}

TEST_F(AbilityShopMenuTest, TabsFilterByCategoryAndActOnlyInTheFirstList) {
    give("i_fire", 1);
    AbilityShopMenu* shop = openShop();
    shop->onButton14();
    EXPECT_EQ(shop->tabIndex(), 0) << "R1 outside the first list";
    EXPECT_TRUE(sounds.take().empty());
    toFirstList(shop, 0);
    // The filters in the order the tabs come after the first one. Tab 0 has filter -1, so five
    // presses visit tabs 1, 2, 3 and 4 and then tab 0 again. Categories 3 and 2 are swapped
    // against counting order, so the tab index cannot serve as the filter.
    const std::int32_t filters[] = {0, 1, 3, 2, -1};
    for (std::int32_t f : filters) {
        shop->onButton14();
        EXPECT_EQ(shop->tabFilter(), f);
        EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_page"});
    }
    EXPECT_EQ(shop->tabIndex(), 0) << "R1 on the last tab wraps to the first";
    // The other direction wraps as well: from tab 0 to tab 4, whose filter is 2.
    shop->onButton11();
    EXPECT_EQ(shop->tabIndex(), 4);
    // "fire" is of category 0: only tabs -1 and 0 list it.
    EXPECT_EQ(shop->firstList()->count(), 0);
    shop->onButton14();
    EXPECT_EQ(shop->firstList()->count(), 1);
}

TEST_F(AbilityShopMenuTest, TriangleSortsTheAbilitiesOnlyInTheFirstList) {
    give("i_fire", 1);
    AbilityShopMenu* shop = openShop();
    // In the command rows the press must not create a sort menu.
    shop->onButton8();
    EXPECT_EQ(shop->sortInfo().menu(), nullptr);
    toFirstList(shop, 0);
    shop->onButton8();
    ASSERT_NE(shop->sortInfo().menu(), nullptr);
    // 5 is the bag of the abilities, the same one that `owned` reads.
    EXPECT_EQ(shop->sortInfo().category(), 5);
    manager->destroyProduct(shop->getId(), true);
    frame();
    GuiProduct* sort = manager->findProductByName("#ItemSortMenu", false);
    // The sort menu may be gone already or still on its way out; either is accepted as long as it
    // no longer takes part as an active product.
    EXPECT_TRUE(sort == nullptr || sort->stateByte() != GuiProduct::kActive) << "the shop takes its sort menu along";
}

TEST_F(AbilityShopMenuTest, PagesAreBuiltWhenShownAndDroppedOnceHiddenAndStill) {
    AbilityShopMenu* shop = openShop();
    EXPECT_NE(shop->page(0), nullptr);
    EXPECT_EQ(shop->page(1), nullptr);
    shop->onDecide();
    EXPECT_NE(shop->page(1), nullptr);
    shop->onCancel();
    // Bit 1 stands for page 1. It clears at once on cancel, while the page object stays until it
    // has come to rest, which is why the loop below has to wait for the pointer.
    EXPECT_EQ(shop->pageMask() & 2u, 0u);
    for (int i = 0; i < 60 && shop->page(1) != nullptr; ++i) frame();
    EXPECT_EQ(shop->page(1), nullptr);
    // The list belongs to its page and goes with it, so a pointer taken from `sourceList()` must
    // not be kept across a cancel.
    EXPECT_EQ(shop->sourceList(), nullptr);
    // Shown again, it is built anew.
    shop->onDecide();
    EXPECT_NE(shop->sourceList(), nullptr);
}

TEST_F(AbilityShopMenuTest, TheStyleSourceListsTheStylesWithAGarbAndFiltersByTheOneChosen) {
    db::test::addSheet("r_item", {Row{"gar_a", {{"u8ItemCategory", "8"}}}, Row{"wea_a", {{"u8ItemCategory", "1"}}}});
    db::DatabaseEquipmentManager::createInstance();
    db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
    // Two separate pieces of the same garb, one for each style that is to be offered.
    const std::int32_t garbs[2] = {equipment->addPiece(FixedName::fromText("gar_a")),
                                   equipment->addPiece(FixedName::fromText("gar_a"))};
    const std::int32_t weapon = equipment->addPiece(FixedName::fromText("wea_a"));
    ASSERT_GE(garbs[0], 0);
    ASSERT_GE(garbs[1], 0);
    ASSERT_GE(weapon, 0);
    // Starts from empty styles, so only the three assignments below decide which ones are listed.
    // The arguments are style, slot and piece; the garbs go to slot 0 and the weapon to slot 1.
    db::resetAllStyles();
    // Style 1 holds only a weapon: without a garb it is no style to choose.
    db::setStyleEquipment(0, 0, garbs[0]);
    db::setStyleEquipment(1, 1, weapon);
    db::setStyleEquipment(2, 0, garbs[1]);
    AbilityShopMenu* shop = openShop();
    shop->commandList()->setCursor(0);
    shop->onDecide();
    shop->onDown(false);  // source row 1: a style's abilities
    shop->onDecide();
    ASSERT_EQ(shop->state(), AbilityShopMenu::kStyles);
    GuiMainMenuFrameList* styles = shop->styleList();
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->count(), 2);
    // Styles 0 and 2 remain, so row 1 holds style 2: position and style number differ from here
    // on.
    EXPECT_EQ(styles->itemValue(0), 0);
    EXPECT_EQ(styles->itemValue(1), 2);
    using Impl = AbilityShopMenu::FirstList::Impl;
    // Fetches the list and its options anew on each call, so it reads the filter as it is after
    // the latest cursor move.
    const auto filteredStyle = [&] { return std::int32_t(shop->firstList()->options & Impl::kStyleBits); };
    EXPECT_EQ(filteredStyle(), 0);
    EXPECT_NE(shop->firstList()->options & Impl::kOnlyBoundHere, 0u);
    shop->onDown(false);
    // One step down gives 2 and not 1, which shows that the filter takes the style number from the
    // row's value and not its position.
    EXPECT_EQ(filteredStyle(), 2);
    shop->onDown(false);
    EXPECT_EQ(filteredStyle(), 0) << "the cursor wraps";
    shop->onUp(false);
    EXPECT_EQ(filteredStyle(), 2);
    manager->destroyProduct(shop->getId(), true);
    frame();
}

TEST_F(AbilityShopMenuTest, TheCheckGivesEachCodeAndItsMessage) {
    give("i_fire", 1);
    give("at010_00_00", 1);
    // This copy stays in entry 0 through all the cases; only the copies behind it are added or
    // removed, so the pointer remains usable.
    db::AbilityItem* fire = owned(0);
    ASSERT_NE(fire, nullptr);
    struct Case {
        const char* what;
        bool levelUp;
        std::int32_t money, level, ores, copies;
        bool ready;
        std::int32_t code;
        const char* message;
    };
    // The amounts sit on both sides of each limit: 39 against 40 for a fusion, 99 against 100 for
    // a level-up, two ores against three. A refusal is meant to have a single cause, so the other
    // conditions of a case are met. Code 0 means the composition may go ahead and has no message.
    const Case cases[] = {
        {"fusion without a second copy", false, 1000, 1, 0, 0, true, 4, "$shop_mes_48"},
        {"fusion short of money", false, 39, 1, 0, 1, true, 1, "$shop_mes_03"},
        {"fusion that can go ahead", false, 40, 1, 0, 1, true, 0, nullptr},
        {"level-up at the limit", true, 1000, 5, 3, 0, true, 3, "$shop_mes_41"},
        {"level-up before the threshold", true, 1000, 1, 3, 0, false, 5, "$shop_mes_52"},
        {"level-up short of money", true, 99, 1, 3, 0, true, 1, "$shop_mes_03"},
        {"level-up short of ores", true, 1000, 1, 2, 0, true, 2, "$shop_mes_09"},
        {"level-up that can go ahead", true, 100, 1, 3, 0, true, 0, nullptr},
    };
    // The cases share one bag, so each sets money, ores, copies, level and points before it
    // checks. With n other copies, the checked ability is entry 0 and the last copy is entry n,
    // which is why the count also serves as the index of the copy to remove.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::setDovin(c.money);
        const FixedName ore = FixedName::fromText("b_ore");
        // Removes all ores held first, so the case ends with exactly its own number and not a sum
        // with earlier cases.
        db::removeItems(&ore, db::getItemHeldCount(&ore));
        if (c.ores > 0) give("b_ore", c.ores);
        while (util::countOtherCopies(fire) > c.copies) db::removeAbility(ownedId(util::countOtherCopies(fire)));
        while (util::countOtherCopies(fire) < c.copies) give("i_fire", 1);
        db::AbilityItem::Stored s = fire->stored();
        s.level = std::uint8_t(c.level);
        fire->restore(s);
        // Restoring changes the level, and the growth row must be looked up again for it before
        // the points are set below.
        fire->resolveRecords();
        if (c.ready)
            fire->setMaxPower();
        else
            setPower(fire, 0);
        UpgradeRequirement cost;
        EXPECT_EQ(util::checkAbilityComposition(fire, c.levelUp, &cost), c.code);
        const char* text = util::compositionErrorText(c.code);
        EXPECT_STREQ(text ? text : "", c.message ? c.message : "");
    }
    // Without an ability the answer is -1, a value apart from the codes above, and here no place
    // for the cost is given.
    EXPECT_EQ(util::checkAbilityComposition(nullptr, false, nullptr), -1);
}

TEST_F(AbilityShopMenuTest, ThePriceColumnShowsTheCompositionsPriceAndGreysARefusal) {
    using List = AbilityShopMenu::FirstList;
    // Two copies, so that a fusion is not refused for want of a second one and the money alone
    // decides.
    give("i_fire", 2);
    owned(0)->setMaxPower();  // ready: the level-up's check reaches its price
    struct Case {
        const char* what;
        std::uint32_t mode;
        std::int32_t money;
        bool refused;
        const char* price;
    };
    const Case cases[] = {
        {"fusion affordable", 5, 40, false, "   40 "},
        {"fusion short of money", 5, 39, true, "   40 "},
        {"level-up without ores", 4, 1000, true, "   100 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::setDovin(c.money);
        List list(0, 31, 0, -1);
        // The mode's bits are cleared before the new value is put in; a plain OR would mix it with
        // what the options already hold. The rebuild comes afterwards, so the rows are made under
        // the new mode.
        list.options = (list.options & ~List::Impl::kValueModeBits) | (c.mode << List::Impl::kValueModeShift);
        list.rebuild(-1);
        ASSERT_EQ(list.count(), 2);
        GuiAbilityListCell cell;
        list.fillCell(cell, 0);
        // A refused row is only greyed: the price is still shown, as for the level-up, which has
        // money enough but no ores.
        EXPECT_EQ(cell.textColour == List::Impl::kUnusableColour, c.refused);
        // `rfind` with start 0 matches only at the beginning, so this compares a prefix and leaves
        // whatever follows the price unchecked.
        EXPECT_EQ(std::string(cell.valueText.text() ? cell.valueText.text() : "").rfind(c.price, 0), 0u)
            << cell.valueText.text();
        list.options |= List::Impl::kNoValueText;
        // Fills the same cell again, so an empty text also proves that the price from the first
        // fill was removed.
        list.fillCell(cell, 0);
        EXPECT_STREQ(cell.valueText.text() ? cell.valueText.text() : "", "");
    }
}

TEST_F(AbilityShopMenuTest, AFirstAbilityThatFailsTheCheckOpensItsMessageAndStays) {
    give("i_fire", 1);
    AbilityShopMenu* shop = openShop();
    toFirstList(shop, 0);
    // A single copy gives code 4 of the composition check, whose message is "$shop_mes_48".
    shop->onDecide();
    EXPECT_EQ(lastMessage(), "shop_mes_48");
    EXPECT_EQ(shop->state(), AbilityShopMenu::kFirstList);
    EXPECT_TRUE(sounds.take().empty()) << "an error message plays no decide";
}

TEST_F(AbilityShopMenuTest, AFusionConsumesTheSecondCopyPaysAndShowsItsNotice) {
    give("i_fire", 2);
    db::setDovin(100);
    // An ability that is ready would bring up a question between the two lists, as the test of the
    // ready question shows; at zero points the decide leads straight to the second list.
    setPower(owned(0), 0);  // not ready: no question
    AbilityShopMenu* shop = openShop();
    toFirstList(shop, 0);
    shop->onDecide();
    EXPECT_EQ(shop->state(), AbilityShopMenu::kSecondList);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_kettei2"});
    ASSERT_NE(shop->secondList(), nullptr);
    // Two copies are owned, and the one picked first is not offered as its own material.
    EXPECT_EQ(shop->secondList()->count(), 1) << "only the other copy";
    shop->onDecide();  // held by no style: the final question
    EXPECT_EQ(lastMessage(), "shop_mes_45|Yes|No");
    answer(shop->questionId(), 0);
    frame();
    // 100 less the fusion price of 40.
    EXPECT_EQ(db::getDovin(), 60);
    EXPECT_EQ(util::countFilledBagEntries(5), 1) << "the second copy is gone";
    EXPECT_TRUE(api::isNoticeShown());
    EXPECT_EQ(shop->state(), AbilityShopMenu::kResultShown);
    EXPECT_STREQ(shop->resultText(), "shop_88");
    // The shop stays in the result state until the notice is closed; only then does it run the
    // step that requests the trophy and counts the composition, which is why both are checked at
    // the end.
    api::closeNotice(true);
    for (int i = 0; i < 90 && shop->state() != AbilityShopMenu::kFirstList; ++i) frame();
    EXPECT_EQ(shop->state(), AbilityShopMenu::kFirstList);
    EXPECT_EQ(gTrophies, std::vector<std::int32_t>{21});
    EXPECT_EQ(db::getUseCounter(2), 1);
}

TEST_F(AbilityShopMenuTest, TheThirtiethCompositionAlsoRequestsItsTrophy) {
    // 28 compositions counted beforehand make the two rounds below the 29th and the 30th.
    for (int i = 0; i < 28; ++i) db::incrementUseCounter(2);
    AbilityShopMenu* shop = openShop();
    for (std::int32_t round = 0; round < 2; ++round) {
        // Jumps to the step after a composition, which does the counting, so no abilities or money
        // are needed.
        shop->setStateForTest(AbilityShopMenu::kAfterComposition);
        frame();
        EXPECT_EQ(shop->state(), AbilityShopMenu::kFirstList);
    }
    // The 29th requests only 21; the 30th requests 21 again and then 27.
    EXPECT_EQ(gTrophies, (std::vector<std::int32_t>{21, 21, 27}));
}

TEST_F(AbilityShopMenuTest, ALevelUpTakesItsMaterialsAndAFailureChangesNothing) {
    db::setMenuUnlockBit(AbilityShopMenu::kLevelUpUnlockBit, true);
    give("i_fire", 1);
    give("b_ore", 3);
    // Without enough points the check would stop at code 5 and the question would never open.
    owned(0)->setMaxPower();
    db::setDovin(150);
    AbilityShopMenu* shop = openShop();
    toFirstList(shop, 1);
    shop->onDecide();
    EXPECT_EQ(lastMessage(), "shop_mes_44|Yes|No") << "a level-up asks at once";
    // Before the answer the money goes elsewhere: the composition fails and changes nothing.
    db::setDovin(50);
    answer(shop->questionId(), 0);
    EXPECT_EQ(shop->state(), AbilityShopMenu::kFirstList);
    EXPECT_EQ(db::getDovin(), 50);
    EXPECT_EQ(owned(0)->getLevel(), 1);
    const FixedName ore = FixedName::fromText("b_ore");
    EXPECT_EQ(db::getItemHeldCount(&ore), 3);
    // The failed attempt left the shop in the first list on the same ability, so one decide asks
    // again. This time 150 less 100 leaves 50, and all three ores are used.
    db::setDovin(150);
    shop->onDecide();
    answer(shop->questionId(), 0);
    frame();
    EXPECT_EQ(owned(0)->getLevel(), 2);
    EXPECT_EQ(db::getDovin(), 50);
    EXPECT_EQ(db::getItemHeldCount(&ore), 0);
    EXPECT_EQ(shop->state(), AbilityShopMenu::kResultShown);
    EXPECT_STREQ(shop->beforeRecord().itemName.c_str(), "i_fire");
    // The record was taken before the composition, so it still says level 1 although the ability
    // itself is now at level 2.
    EXPECT_EQ(shop->beforeRecord().level, 1);
}

TEST_F(AbilityShopMenuTest, TheReadyQuestionCancelledOnItsFirstChoiceProceeds) {
    give("i_fire", 2);
    owned(0)->setMaxPower();
    AbilityShopMenu* shop = openShop();
    toFirstList(shop, 0);
    shop->onDecide();
    EXPECT_EQ(lastMessage(), "shop_mes_53|Yes|No");
    // The answer is a cancel with the cursor on "Yes", and the shop goes on as if it had been
    // chosen. The tutorial's question below treats the same cancel as a refusal.
    answer(shop->questionId(), -1);
    EXPECT_EQ(shop->state(), AbilityShopMenu::kSecondList);
}

TEST_F(AbilityShopMenuTest, AShopClosedUnderItsQuestionLeavesNoWindowCallingIt) {
    give("i_fire", 2);
    AbilityShopMenu* shop = openShop();
    toFirstList(shop, 0);
    shop->onDecide();
    shop->onDecide();
    // The id is read while the shop still exists; afterwards only the manager may be asked about
    // the window.
    const std::int32_t question = shop->questionId();
    ASSERT_GE(question, 0);
    manager->destroyProduct(shop->getId(), true);
    frame();
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(question, false));
    // The window may be gone with the shop or may outlive it for a while. Only in the second case
    // is there something to press, and then the answer must have no effect.
    if (window != nullptr) window->decide();  // would reach the freed shop through its listener
    frame();
    EXPECT_EQ(util::countFilledBagEntries(5), 2) << "nothing composed";
}

TEST_F(AbilityShopMenuTest, TheTutorialStartsByItsBitsAndTheBagsRoom) {
    struct Case {
        const char* what;
        bool synthesisSeen, levelUpSeen, unlocked;
        std::int32_t owned;
        bool synthesis, levelUp;
    };
    // The tutorial hands over two abilities, so it needs two free places in a bag of 400: with 398
    // held the gift just fits, with 399 it would make 401 and the tutorial does not start.
    const Case cases[] = {
        {"first visit", false, false, false, 0, true, false},
        {"first visit with 398 abilities", false, false, false, 398, true, false},
        {"a full bag but for one", false, false, false, 399, false, false},
        {"level-up not unlocked", true, false, false, 0, false, false},
        {"level-up unlocked", true, false, true, 0, false, true},
        {"both seen", true, true, true, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::setMenuStateBit(AbilityShopMenu::kSynthesisTutorialBit, c.synthesisSeen);
        db::setMenuStateBit(AbilityShopMenu::kLevelUpTutorialBit, c.levelUpSeen);
        db::setMenuUnlockBit(AbilityShopMenu::kLevelUpUnlockBit, c.unlocked);
        db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
        bags.setSize(5, 400);
        // Writes all 400 entries, filled up to the case's count and empty beyond, so nothing is
        // left over from the case before.
        for (std::int32_t i = 0; i < 400; ++i)
            bags.setEntry(5, i, i < c.owned ? FixedName::fromText("0000001_0000000") : FixedName{}, i < c.owned ? 1 : 0);
        // Constructed directly and not through `openShop`, because the choice of tutorial and the
        // starting state are already settled by the constructor, before any frame has run.
        auto* shop = new AbilityShopMenu(nullptr, "shop_abi");
        EXPECT_EQ(shop->synthesisTutorial(), c.synthesis);
        EXPECT_EQ(shop->levelUpTutorial(), c.levelUp);
        EXPECT_EQ(shop->state(), c.synthesis || c.levelUp ? AbilityShopMenu::kTutorialTitle : AbilityShopMenu::kCommands);
        manager->destroyProduct(shop->getId(), true);
        frame();
    }
}

TEST_F(AbilityShopMenuTest, TheTutorialQuestionsAnswerEndsOrGivesItsGift) {
    struct Case {
        const char* what;
        std::int32_t choice;  // -1 cancelled, -3 the window destroyed from outside
        bool gift;
    };
    const Case cases[] = {{"yes", 0, true}, {"no", 1, false}, {"cancelled", -1, false}, {"gone", -3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, since a refusal sets the bit and the next shop would then start
        // without the tutorial.
        db::setMenuStateBit(AbilityShopMenu::kSynthesisTutorialBit, false);
        db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
        // Goes by the size with the overflow entries included, so those are emptied too and the
        // counts below start from zero.
        for (std::int32_t i = 0; i < bags.getSizeWithOver(5); ++i) bags.setEntry(5, i, FixedName{}, 0);
        db::setDovin(0);
        AbilityShopMenu* shop = openShop();
        // The title shows for a second first.
        for (int i = 0; i < 300 && shop->state() != AbilityShopMenu::kTutorialAnswer; ++i) frame(20.0f);
        ASSERT_EQ(shop->state(), AbilityShopMenu::kTutorialAnswer);
        EXPECT_EQ(lastMessage(), "m_uni_wbt00_10|Yes|No");
        const std::int32_t id = shop->tutorialWindowId();
        // A window destroyed from outside gives no answer at all; the shop must treat that as a
        // refusal and not keep waiting for it.
        if (c.choice == -3)
            manager->destroyProduct(id, true);
        else
            answer(id, c.choice);
        frame();
        if (c.gift) {
            ASSERT_EQ(shop->state(), AbilityShopMenu::kTutorialGift);
            EXPECT_TRUE(shop->hasTutorial());
            // The message shown, then its acknowledgement gives the gift.
            manager->destroyProduct(shop->tutorialWindowId(), true);
            frame();
            frame();
            EXPECT_EQ(shop->state(), AbilityShopMenu::kCommands);
            EXPECT_EQ(util::countFilledBagEntries(5), 2) << "two copies of the tutorial ability";
            EXPECT_TRUE(util::isTutorialAbility(owned(0)));
            // The money started at 0, so the 30 is the gift alone, equal to the fusion price in
            // the growth row of "at010_00".
            EXPECT_EQ(db::getDovin(), 30) << "the fusion's price";
            // The gift does not end the tutorial, so its bit is still unset here; in the refused
            // cases below it is set as soon as the answer is taken.
            EXPECT_FALSE(db::getMenuStateBit(AbilityShopMenu::kSynthesisTutorialBit));
            sounds.take();
            // Position 1 is the sell row, as the level-up is locked. While the tutorial runs, both
            // choosing it and cancelling out of the shop give only the beep.
            shop->commandList()->setCursor(1);
            shop->onDecide();
            EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_beep"}) << "only the tutorial's row";
            shop->onCancel();
            EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_beep"});
        } else {
            EXPECT_EQ(shop->state(), AbilityShopMenu::kCommands);
            EXPECT_FALSE(shop->hasTutorial());
            EXPECT_TRUE(db::getMenuStateBit(AbilityShopMenu::kSynthesisTutorialBit)) << "never again";
            EXPECT_EQ(util::countFilledBagEntries(5), 0);
        }
        // Destroyed inside the loop so that the next case opens its shop without this one still
        // present.
        manager->destroyProduct(shop->getId(), true);
        frame();
    }
}

}  // namespace
}  // namespace vireo::gui::test
