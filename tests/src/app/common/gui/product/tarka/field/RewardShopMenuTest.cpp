// The reward shop over fixture "r_item", "r_reward" and "r_dlc" sheets, the database's list
// of installed packages, the menu record's state words and a sound recorder: the package
// rows by the setting and the installed list, the seen bits (and a package past them), the
// command and category pages with their new marks and grey rows, the refusals of a page
// without goods, the way back from the buy list and the shop kind while the shop lives.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityListCell.h>
#include <app/common/gui/product/shop/GuiMainShopBuyList.h>
#include <app/common/gui/product/tarka/field/RewardShopMenu.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/main/RegionSettings.h>

#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

using db::test::Row;
using tarka::field::PackageListImpl;
using tarka::field::RewardShopMenu;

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

std::string sound(std::int32_t type) { return GuiManager::soundName(type); }

// A label's first colour as ARGB (the label keeps RGBA bytes).
std::uint32_t colourOf(const GuiTextLabel* label) {
    if (label == nullptr) return 0;
    const std::uint8_t* c = label->colors[0];
    return std::uint32_t(c[3]) << 24 | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
}

bool gContentOn = true;

Row item(const char* name, int kind) {
    return Row{name, {{"sItemNameStringId", std::string("$") + name}, {"u8ItemCategory", std::to_string(kind)}}};
}

class RewardShopMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabasePartyManager::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        db::DatabaseConfig::createInstance();
        for (std::int32_t kind = 0; kind < 10; ++kind)
            db::DatabasePartyManager::instance()->itemBags().setSize(kind, 10);
        // A weapon and a costume among the save-data rewards (always available); a trophy
        // reward whose trophy is locked.
        db::test::addSheet("r_item", {item("w_gift", 1), item("c_gift", 8), item("d_gift", 6)});
        db::test::addSheet("r_reward", {{"rw_1", {{"sItemId", "w_gift"}, {"u2Category", "3"}, {"u2SaveDataKind", "1"}}},
                                        {"rw_2", {{"sItemId", "c_gift"}, {"u2Category", "3"}, {"u2SaveDataKind", "2"}}},
                                        {"rw_3", {{"sItemId", "d_gift"}, {"u2Category", "2"}, {"u6TrophyId", "5"}}}});
        db::test::addSheet("r_dlc", {{"dlc_a", {{"u3Type", "1"}, {"u24PackageIndex", "3"}, {"s8NameStrResId", "$dlc_a"},
                                                {"s8HelpStrResId", "$dlc_a_h"}, {"s8TargetItemId0", "w_gift"}}},
                                     {"dlc_b", {{"u3Type", "1"}, {"u24PackageIndex", "7"}, {"s8NameStrResId", "$dlc_b"}}}});
        util::OptionPlatform platform;
        platform.hasPcConfig = [] { return true; };
        platform.pcConfigSecondSwitch = [] { return gContentOn; };
        util::setOptionPlatform(platform);
        gContentOn = true;
        install({3, 7});
        setGuiSoundPort(&sounds);
        manager->setShopKind(10);
    }
    void TearDown() override {
        setGuiSoundPort(nullptr);
        util::setOptionPlatform(util::OptionPlatform{});
        db::testing::resetDlcList();
        GuiSystemWindowTest::TearDown();
        db::DatabaseConfig::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    static void install(const std::vector<std::int32_t>& ids) {
        db::testing::setDlcScanResults(ids.data(), std::int32_t(ids.size()), ids.data(), std::int32_t(ids.size()));
    }
    static std::vector<std::int32_t> rows(const PackageListImpl& list) {
        return std::vector<std::int32_t>(list.packages, list.packages + list.count);
    }
    RewardShopMenu* openShop() {
        auto* shop = new RewardShopMenu(nullptr);
        frame();
        shop->open(true, true);
        for (int i = 0; i < 60 && shop->stateByte() != GuiProduct::kActive; ++i) frame(20.0f);
        EXPECT_EQ(shop->stateByte(), GuiProduct::kActive);
        sounds.take();
        return shop;
    }
    static std::vector<std::int32_t> rowIds(const GuiMainMenuList* list) {
        std::vector<std::int32_t> ids;
        for (std::int32_t r = 0; r < list->count(); ++r) ids.push_back(list->itemValue(r));
        return ids;
    }
    static bool marked(const GuiMainMenuList* list, std::int32_t row) {
        return (list->itemFlags(row) & GuiMainMenuList::kFlagMark) != 0;
    }
    Sounds sounds;
};

TEST_F(RewardShopMenuTest, PackageRowsFollowTheSettingAndTheInstalledList) {
    std::vector<std::int32_t> seventy;
    for (std::int32_t i = 0; i < 70; ++i) seventy.push_back(21 + i);
    std::vector<std::int32_t> first64(seventy.begin(), seventy.begin() + 64);
    struct Case {
        bool setting;
        std::vector<std::int32_t> installed, rows;
    } cases[] = {
        {false, {3, 7}, {}},
        {true, {0, 3, 19, 20, 7}, {3, 7}},
        {true, {}, {}},
        {true, seventy, first64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "setting " << c.setting << ", " << c.installed.size() << " installed");
        gContentOn = c.setting;
        install(c.installed);
        PackageListImpl list;
        list.collect();
        EXPECT_EQ(rows(list), c.rows);
        EXPECT_EQ(list.packageAt(list.count), -1) << "past the end";
    }
}

TEST_F(RewardShopMenuTest, PackageSeenBitsLieFromWordOneHundredAndAPackagePastThemSetsNothing) {
    using tarka::field::isPackageSeen;
    using tarka::field::setPackageSeen;
    EXPECT_FALSE(isPackageSeen(3));
    setPackageSeen(3);
    EXPECT_TRUE(isPackageSeen(3));
    EXPECT_TRUE(db::getMenuStateWordBit(100, 3));
    setPackageSeen(255);
    EXPECT_TRUE(db::getMenuStateWordBit(107, 31));
    // 300 would be bit 12 of word 109: no mark, and no menu word changes.
    const db::MenuData before = db::DatabaseMenu::instance()->data();
    EXPECT_TRUE(isPackageSeen(300)) << "no new mark";
    setPackageSeen(300);
    setPackageSeen(-1);
    EXPECT_EQ(0, std::memcmp(&before, &db::DatabaseMenu::instance()->data(), sizeof before));
}

TEST_F(RewardShopMenuTest, TheShopKindIsNineWhileTheShopLivesAndTenAfter) {
    RewardShopMenu* shop = openShop();
    EXPECT_EQ(manager->getShopKind(), RewardShopMenu::kShopKind);
    // The finger stands on the command row (a zero fourth value would hide it).
    GuiProduct::Vector rect;
    shop->getCursorRect(&rect);
    EXPECT_NE(rect.w, 0.0f);
    EXPECT_FLOAT_EQ(rect.y, 116.0f + 18.0f);
    EXPECT_EQ(shop->kind, 10);
    EXPECT_EQ(rowIds(shop->commandList()), (std::vector<std::int32_t>{0, 1, 2}));
    manager->destroyProduct(shop->getId(), true);
    frame();
    EXPECT_EQ(manager->getShopKind(), 10);
}

TEST_F(RewardShopMenuTest, CommandRowsCarryTheirNewMarkUntilDecided) {
    db::setMenuStateWordBit(RewardShopMenu::kCommandSeenWord, 2, true);  // row 2 seen
    RewardShopMenu* shop = openShop();
    GuiMainMenuList* commands = shop->commandList();
    EXPECT_TRUE(marked(commands, 0));
    EXPECT_TRUE(marked(commands, 1));
    EXPECT_FALSE(marked(commands, 2));
    commands->setCursor(1);
    EXPECT_EQ(shop->getCommandKind(), 4);
    shop->onDecide();
    EXPECT_TRUE(db::getMenuStateWordBit(102, 4)) << "goods kind 4's bit";
    EXPECT_FALSE(marked(commands, 1));
    EXPECT_TRUE(marked(commands, 0));
    manager->destroyProduct(shop->getId(), true);
}

TEST_F(RewardShopMenuTest, CategoriesShowGreyWithoutRewardsAndTheirDecideIsRefusedWithoutGoods) {
    RewardShopMenu* shop = openShop();
    shop->commandList()->setCursor(1);
    shop->onDecide();
    frame();
    ASSERT_EQ(shop->state(), RewardShopMenu::kCategories);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{sound(4)});
    GuiMainMenuList* categories = shop->categoryList();
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(rowIds(categories), (std::vector<std::int32_t>{0, 1, 2}));
    for (std::int32_t r = 0; r < 3; ++r) EXPECT_TRUE(marked(categories, r)) << r;
    // Costumes and weapons are among the save-data rewards; shields are not.
    auto colour = [&](std::int32_t row) { return colourOf(categories->itemText(row)); };
    EXPECT_NE(colour(0), 0xff808080u);
    EXPECT_NE(colour(1), 0xff808080u);
    EXPECT_EQ(colour(2), 0xff808080u);
    GuiMainShopBuyList* list = shop->buyList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isListShown());
    EXPECT_EQ(list->list().count(), 1) << "the costume";
    // The list of no shop leaves the caption and the cursor to the shop's own page.
    ASSERT_NE(list->headingList(), nullptr);
    EXPECT_NE(list->headingList()->flags & kObjectHidden, 0u);
    EXPECT_FALSE(manager->getFocusProduct() == list) << "the shop keeps the focus";

    // The shield row can be chosen; its decide is refused, nothing marked seen.
    shop->onDown(false);
    shop->onDown(false);
    EXPECT_EQ(shop->cursorItemCategory(), 9);
    EXPECT_EQ(list->list().count(), 0);
    sounds.take();
    shop->onDecide();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{sound(73)});
    EXPECT_EQ(shop->state(), RewardShopMenu::kCategories);
    EXPECT_TRUE(marked(categories, 2));
    EXPECT_FALSE(db::getMenuStateWordBit(107, 512));

    // The weapons: the buy list shows them and the row's seen bit is set.
    shop->onUp(false);
    EXPECT_EQ(shop->cursorItemCategory(), 1);
    shop->onDecide();
    EXPECT_EQ(shop->state(), RewardShopMenu::kBrowsing);
    EXPECT_TRUE(list->isListShown());
    EXPECT_TRUE(db::getMenuStateWordBit(107, 2));
    EXPECT_FALSE(marked(categories, 1));

    // Back from the buy list: the category page with its cursor.
    shop->onCancel();
    EXPECT_EQ(shop->state(), RewardShopMenu::kCategories);
    EXPECT_EQ(categories->cursor(), 1);
    EXPECT_FALSE(list->isListShown());
    // And back to the commands: the buy list goes.
    shop->onCancel();
    frame();
    EXPECT_EQ(shop->state(), RewardShopMenu::kCommands);
    for (int i = 0; i < 30 && shop->buyList() != nullptr; ++i) frame(20.0f);
    EXPECT_EQ(shop->buyList(), nullptr);
    manager->destroyProduct(shop->getId(), true);
}

TEST_F(RewardShopMenuTest, TrophyGroupOffersCostumesAndDecorations) {
    RewardShopMenu* shop = openShop();
    shop->commandList()->setCursor(2);
    EXPECT_EQ(shop->getCommandKind(), 2);
    shop->onDecide();
    EXPECT_EQ(rowIds(shop->categoryList()), (std::vector<std::int32_t>{0, 3}));
    // The trophy is locked: neither has a reward.
    for (std::int32_t r = 0; r < 2; ++r)
        EXPECT_EQ(colourOf(shop->categoryList()->itemText(r)), 0xff808080u) << r;
    manager->destroyProduct(shop->getId(), true);
}

TEST_F(RewardShopMenuTest, PackagePageFeedsTheBuyListAndComesBackWithItsCursor) {
    RewardShopMenu* shop = openShop();
    shop->onDecide();  // row 0: the packages
    frame();
    ASSERT_EQ(shop->state(), RewardShopMenu::kPackages);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{sound(4)});
    auto* packages = shop->packageList();
    EXPECT_EQ(rows(packages->impl), (std::vector<std::int32_t>{3, 7}));
    EXPECT_STREQ(shop->helpText(), "$dlc_a_h");
    GuiMainShopBuyList* list = shop->buyList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isListShown());
    EXPECT_EQ(list->list().count(), 1) << "package 3's weapon";

    // Package 7 has no goods: refused, still unseen.
    shop->onDown(false);
    EXPECT_EQ(packages->cursorPackage(), 7);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{sound(5)});
    EXPECT_EQ(list->list().count(), 0);
    shop->onDecide();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{sound(73)});
    EXPECT_FALSE(tarka::field::isPackageSeen(7));

    // Package 3: the buy list shows its goods, the package is seen; cancel comes back to the
    // package page on the same row.
    shop->onUp(false);
    sounds.take();
    shop->onDecide();
    EXPECT_EQ(shop->state(), RewardShopMenu::kBrowsing);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{sound(4)});
    EXPECT_TRUE(tarka::field::isPackageSeen(3));
    EXPECT_TRUE(list->isListShown());
    shop->onCancel();
    EXPECT_EQ(shop->state(), RewardShopMenu::kPackages);
    EXPECT_EQ(packages->cursorPackage(), 3);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{sound(3)});

    shop->onCancel();
    EXPECT_EQ(shop->state(), RewardShopMenu::kCommands);
    // Leaving from the commands closes the shop (it has no owner).
    shop->onCancel();
    EXPECT_EQ(shop->state(), RewardShopMenu::kLeaving);
    frame();
    EXPECT_NE(shop->stateByte(), GuiProduct::kActive);
    manager->destroyProduct(shop->getId(), true);
}

TEST_F(RewardShopMenuTest, AShopDestroyedUnderItsBuyListTakesTheListAlong) {
    // The buy list reads the shop's clock for its marks: it must not outlive the shop.
    RewardShopMenu* shop = openShop();
    shop->commandList()->setCursor(1);
    shop->onDecide();
    const std::int32_t listId = shop->buyListId();
    ASSERT_NE(manager->findProduct(listId, false), nullptr);
    manager->destroyProduct(shop->getId(), true);
    frame();
    frame();
    EXPECT_EQ(manager->findProduct(listId, false), nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
