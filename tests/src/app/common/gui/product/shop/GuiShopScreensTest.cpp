// The shops over fixture "r_shop" and "r_item" sheets, the real party bags and money, the
// system windows and a sound recorder: the stock by levels and required items, the rows'
// looks, the buy list's refusals, quantities, confirmation and payment in money and GP, the
// confirmation listeners, the shop menu's entries and tutorial question, the sell list's
// refusals, quantity, sale and list repair, the text joins and the coin frame.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/product/shop/GuiMainBuyList.h>
#include <app/common/gui/product/shop/GuiMainSellList.h>
#include <app/common/gui/product/shop/GuiMainShopBuyList.h>
#include <app/common/gui/product/shop/GuiMainShopMenu.h>
#include <app/common/gui/product/shop/GuiMainShopSellList.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/shop/GuiShopMessageListeners.h>
#include <app/common/gui/product/tarka/common/BattleItemList.h>
#include <app/common/gui/util/GuiFontLabelUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <iterator>
#include <fstream>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

using db::test::Row;

// Installed as the sound port in SetUp, it keeps the names of the sounds in the order they were
// played. A test calls take() before an action to empty the record and again after it, so an exact
// list comparison covers just that action.
class SoundRecorder final : public GuiSoundPort {
public:
    // The name is copied into a std::string, so the record does not depend on how long the
    // caller's FixedName lives. The bool is ignored.
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // The sounds of system windows opening and closing are dropped here, not in play().
        // Without this, each refusal message would add its window sounds to the lists the tests
        // compare. A search straight through `names` still sees them.
        for (const std::string& n : names)
            if (n != "system_sys_opn" && n != "system_sys_cls") out.push_back(n);
        names.clear();
        return out;
    }
    std::vector<std::string> names;
};

// Builds an "r_item" row whose `kind` is also the number of the bag the item goes into. The sell
// price is half the purchase price in whole numbers, so 30 gives 15 and 5 gives 2. An item is
// sellable unless `more` says otherwise.
Row item(const char* name, int kind, int price, std::vector<std::pair<std::string, std::string>> more = {}) {
    Row r{name, {{"sItemNameStringId", std::string("$") + name}, {"u8ItemCategory", std::to_string(kind)},
                 {"uPurchasePrice", std::to_string(price)}, {"uSellPrice", std::to_string(price / 2)},
                 {"u1IsSellable", "1"}}};
    // The extra fields are written last, so they replace the defaults above. {"u1IsSellable", "0"}
    // turns off the flag that was just set, while a field such as "uGpCost" is simply added.
    for (auto& m : more) r.values[m.first] = m.second;
    return r;
}

// A shop of the kind with its slots (item, level).
Row shop(const char* name, int kind, std::vector<std::pair<const char*, int>> slots) {
    Row r{name, {{"u3Category", std::to_string(kind)}, {"sShopNameStrId", std::string("$") + name}}};
    // The sheet numbers its columns from 1: the first slot goes to "sItemLabel1" and
    // "u2ItemFlag1". An empty label still takes up its number, which is how a test places a hole
    // between two goods.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        r.values["sItemLabel" + std::to_string(i + 1)] = slots[i].first;
        r.values["u2ItemFlag" + std::to_string(i + 1)] = std::to_string(slots[i].second);
    }
    return r;
}

// SetUp gives each of these ids a text equal to the id without its "$". A window showing
// "shop_mes_01" therefore proves that the code asked for "$shop_mes_01", and no real wording has
// to be repeated in the tests.
const char* const kTextIds[] = {
    "$shop_mes_00", "$shop_mes_01", "$shop_mes_02", "$shop_mes_03", "$shop_mes_04", "$shop_mes_05",
    "$shop_mes_20", "$shop_mes_23", "$shop_mes_24", "$shop_mes_30", "$shop_mes_31", "$shop_mes_40",
    "$shop_mes_47", "$shop_mes_49", "$m_itm_wbt00_10", "$wmtut_item_00", "$wmtut_item_01", "$wmtut_item_02",
    "$wmtut_item_03"};

class GuiShopScreensTest : public GuiSystemWindowTest {
protected:
    // Builds the state every shop test starts from: fresh sheets, fresh singletons, ten bags of
    // ten slots, 1000 in money and a GP scale of 10. Many expected numbers below follow from these
    // values, so changing one here moves limits and totals across the tests.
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
        // bags() goes through the party manager's instance, so this must come after its
        // createInstance() above.
        for (std::int32_t kind = 0; kind < 10; ++kind) bags().setSize(kind, 10);
        // The two-byte code in the buy and sell questions is where the item's name is put: the
        // tests expect "Buy $it_mat?|Yes|No". The name shows as its id because no text is
        // registered for "$it_mat".
        std::vector<std::pair<std::string, std::string>> texts = {
            {"$shop_05", "Buy \xf4\x40?"}, {"$shop_06", "Yes|No"}, {"$shop_03", "Sell \xf4\x40?"},
            {"$shop_04", "Yes|No"},       {"$shop_07", "Sell \xf4\x40?"}, {"$f_sho_def_04", "D"},
            {"$f_mtxt_15", "GP"},         {"$f_sho_def_09", "Sold"},       {"$f_sho_mtxt_02", "HELD"},
            {"$f_ite_mtxt_07", "QTY"},    {"$f_equ_mtxt_05", "SWORDS"}};
        // `id + 1` skips the leading "$" of the literal, so "$shop_mes_00" gets the text
        // "shop_mes_00".
        for (const char* id : kTextIds) texts.push_back({id, id + 1});
        // The table is kept in a member and not in a local, because the manager is handed only a
        // pointer and a size. The bytes then last as long as the fixture.
        texts_ = plainTable(texts);
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts_.data(), texts_.size()), 0);
        setGuiSoundPort(&sounds);
        db::setDovin(1000);
        // GP costs are shown divided by this unit and paid multiplied by it again: a cost of 250
        // reads as 25. Tests that set it to 0 check that a GP price then cannot be worked out or
        // paid.
        db::battleConstantsCache().gpUnit = 10;
    }
    void TearDown() override {
        // The port is cleared first because the recorder is a member of this fixture. No sound
        // played during the teardown below can then reach it, and no pointer to it remains after
        // the test.
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        // The constants cache is not one of the instances destroyed below, so the unit is put back
        // by hand. Otherwise it would carry over into whichever test runs next.
        db::battleConstantsCache().gpUnit = 0;
        db::DatabaseConfig::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    static db::ItemBagSet& bags() { return db::DatabasePartyManager::instance()->itemBags(); }
    // Every entry of the kind's bag taken.
    static void fill(std::int32_t kind) {
        // The filler "it_fill" is not one of the goods the tests sell. A bag filled this way is
        // full without the item counting as held, which keeps the "no room" cases apart from the
        // "already has it" cases.
        for (std::int32_t i = 0; i < bags().getSizeWithOver(kind); ++i)
            bags().setEntry(kind, i, FixedName::fromText("it_fill"), 1);
    }
    void items(const std::vector<Row>& rows) { db::test::addSheet("r_item", rows); }
    void shops(const std::vector<Row>& rows) { db::test::addSheet("r_shop", rows); }
    void makeCurrent(const char* name) {
        // The buffer is zeroed and the name copied without its terminator, so the rest stays zero.
        // A name has to be at most 15 characters to keep a closing zero, and more than 16 would
        // run past the array.
        char buffer[16] = {};
        std::memcpy(buffer, name, std::strlen(name));
        manager->setCurrentShop(buffer);
    }
    // Makes the shop current before constructing the list, opens it, runs one frame and throws
    // away the sounds of opening. Tests therefore start with an empty record. Passing a menu as
    // `owner` gives the list that menu's setup instead of a default one. A list is ended through
    // destroyProduct with its id, not with delete.
    GuiMainShopBuyList* buyList(const char* name, GuiMainShopMenu* owner = nullptr) {
        makeCurrent(name);
        auto* list = new GuiMainShopBuyList(owner ? owner->buyListSetup() : ShopBuyListSetup{}, FixedName::fromText(name), &timer);
        list->open(true, true);
        frame();
        sounds.take();
        return list;
    }
    std::vector<std::string> stock(GuiMainShopBuyList* list) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < list->list().count(); ++i) out.push_back(list->list().getEntry(i).c_str());
        return out;
    }
    // The newest open message window's text, "" for none.
    std::string lastMessage() {
        // Asking for the message advances the screen by one frame, so that a window created by the
        // last call can appear. Callers that count frames or modes must allow for it, as the
        // tutorial test does when a mode changes across this call.
        frame();
        GuiMessageWindow* newest = nullptr;
        // Each open message window replaces the one found before it, so the last in live() order
        // wins. Closed windows that are still in the list are skipped, so a message that was
        // dismissed is not reported again.
        for (GuiProduct* p : live())
            if (auto* w = dynamic_cast<GuiMessageWindow*>(p); w && w->stateByte() != GuiProduct::kClosed) newest = w;
        return newest && newest->message() ? newest->message() : "";
    }
    // Closes every message window without choosing an answer, then runs a frame so the screens
    // under them notice. For a question this is the "vanished unanswered" case, unlike answer(),
    // which decides or cancels.
    void closeMessages() {
        for (GuiProduct* p : live())
            if (auto* w = dynamic_cast<GuiMessageWindow*>(p)) w->close(true);
        frame();
    }
    // Gives null both for an id that is not found and for a product that is not a message window.
    GuiMessageWindow* window(std::int32_t id) { return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false)); }
    // Answers the open confirmation with the choice and lets the screen see it.
    void answer(std::int32_t id, std::int32_t choice) {
        // Choice 0 is the first answer ("Yes"), 1 the second ("No"), and a negative value cancels.
        // The ASSERT leaves only this helper, so a test goes on after a missing window and the
        // failure is reported from here.
        GuiMessageWindow* w = window(id);
        ASSERT_NE(w, nullptr);
        w->setCursorIndex(choice);
        if (choice < 0)
            w->cancel();
        else
            w->decide();
        frame();
        frame();
    }

    SoundRecorder sounds;
    float timer = 0.0f;
    std::vector<std::uint8_t> texts_;
};

// Level 0 is always in stock. Level 1 needs the cleared flag and a difficulty of at least 1, level
// 2 the flag and a difficulty of 2. A required item is a separate condition: with the flag off,
// difficulty 2 and the key held, "it_need" is listed while "it_b" and "it_c" are not. The empty
// slot adds no row.
TEST_F(GuiShopScreensTest, StockFollowsLevelsClearingDifficultyAndRequiredItems) {
    items({item("it_a", 3, 10), item("it_b", 3, 10), item("it_c", 3, 10), item("it_need", 3, 10, {{"sRequiredItem", "it_key"}}),
           item("it_key", 4, 10)});
    shops({shop("s", 1, {{"it_a", 0}, {"it_b", 1}, {"it_c", 2}, {"it_need", 0}, {"", 0}, {"it_a", 3}})});
    // The sheet's one field is the flag's number.
    db::test::addSheetText("sheet r_eventflag\nversion " +
                               std::to_string(ds::findResidentSchema("r_eventflag")->version) +
                               "\nfield iFlagIndex\nrow flg_sys_fined 5\n",
                           "r_eventflag", "r_eventflag");
    // The flag functions take the name by address, so it needs a variable of its own. The same
    // name is the row label in the sheet above.
    const FixedName cleared = FixedName::fromText("flg_sys_fined");
    struct Case {
        bool cleared;
        std::int32_t difficulty;
        bool holdsKey;
        std::vector<std::string> stock;
    } cases[] = {
        {false, 0, false, {"it_a"}},
        {false, 2, true, {"it_a", "it_need"}},
        {true, 1, false, {"it_a", "it_b"}},
        {true, 2, false, {"it_a", "it_b", "it_c"}},
        {true, 2, true, {"it_a", "it_b", "it_c", "it_need"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cleared << " " << c.difficulty << " " << c.holdsKey);
        db::setEventFlag(&cleared, c.cleared ? 1 : 0);
        db::setConfigValue(db::kConfigDifficultyKey, c.difficulty);
        // The bags live on from one case to the next, so the case without the key writes an empty
        // name with count 0. Without that, a key from an earlier case would keep "it_need" in
        // stock.
        bags().setEntry(4, 0, c.holdsKey ? FixedName::fromText("it_key") : FixedName{}, c.holdsKey ? 1 : 0);
        GuiMainShopBuyList* list = buyList("s");
        EXPECT_EQ(stock(list), c.stock) << "a level-3 slot is never listed";
        manager->destroyProduct(list->getId(), true);
    }
}

// Covers how a row looks, apart from what happens when it is chosen. For GP the cost of 250 is
// shown as 25, but the full amount decides: 300 GP is enough and 200 is not. With a unit of 0
// there is no price at all, and the row is disabled even with 5000 GP.
TEST_F(GuiShopScreensTest, RowsShowSoldFullDearFreeAndHeldLooks) {
    items({item("it_mat", 3, 30), item("it_one", 3, 30, {{"u1OnlyOne", "1"}}), item("it_dear", 3, 5000),
           item("it_battle", 0, 20), item("it_gp", 3, 0, {{"uGpCost", "250"}})});
    shops({shop("s", 1, {{"it_mat", 0}, {"it_one", 0}, {"it_dear", 0}, {"it_battle", 0}}),
           shop("g", 4, {{"it_gp", 0}})});
    struct Case {
        const char* shop;
        std::int32_t row;
        std::function<void()> setUp;
        std::int32_t held, price;
        bool sold, enabled;
        const char* priceText;
    } cases[] = {
        {"s", 0, [] {}, -1, 30, false, true, "30 D"},
        {"s", 0, [] { bags().setEntry(3, 0, FixedName::fromText("it_mat"), 7); }, 7, 30, false, true, "30 D"},
        {"s", 0, [] { bags().setEntry(3, 0, FixedName::fromText("it_mat"), 99); }, 99, 30, false, false, "30 D"},
        {"s", 1, [] { bags().setEntry(3, 0, FixedName::fromText("it_one"), 1); }, 1, 30, true, false, "Sold"},
        {"s", 2, [] {}, -1, 5000, false, false, "5,000 D"},
        {"s", 3, [] { fill(0); }, -1, 20, false, false, "20 D"},
        {"s", 9, [] {}, -1, -1, false, true, ""},
        {"g", 0, [] { db::setMaxGp(10000); db::setGp(300); }, -1, 25, false, true, "25 GP"},
        {"g", 0, [] { db::setMaxGp(10000); db::setGp(200); }, -1, 25, false, false, "25 GP"},
        {"g", 0, [] { db::battleConstantsCache().gpUnit = 0; db::setGp(5000); }, -1, -1, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shop << " row " << c.row << " " << c.priceText);
        // Every bag is emptied and sized again before each case, since the set-ups write into
        // shared bags. A stack of 99 left from one case would otherwise disable the row in the
        // next.
        for (std::int32_t kind = 0; kind < 10; ++kind) {
            bags().bag(kind)->reset();
            bags().setSize(kind, 10);
        }
        // This must come before the case's own set-up: the last case sets the unit to 0, and a
        // reset placed after it would undo that.
        db::battleConstantsCache().gpUnit = 10;
        c.setUp();
        GuiMainShopBuyList* list = buyList(c.shop);
        const ShopRowLook look = list->list().rowLook(c.row);
        // Zero and negative held counts are folded into -1, so the table only separates "holds
        // some" from "holds none".
        EXPECT_EQ(look.held > 0 ? look.held : -1, c.held);
        EXPECT_EQ(look.price, c.price);
        EXPECT_EQ(look.sold, c.sold);
        EXPECT_EQ(look.enabled, c.enabled);
        // Row 9 lies past the stock and past the visible rows, so only its look is checked and no
        // cell is read. Its look is blank yet enabled, with price -1.
        if (c.row < GuiMainShopBuyList::kVisibleRows) {
            GuiMainBuyListCell* cell = list->cell(c.row);
            EXPECT_STREQ(cell->priceText(), c.priceText);
            // Counts are written with two digits, so 7 reads "07". An item that is not held leaves
            // the column blank instead of showing "00".
            EXPECT_STREQ(cell->heldText(), c.held == 7 ? "07" : c.held == 99 ? "99" : c.held == 1 ? "01" : "");
        }
        manager->destroyProduct(list->getId(), true);
    }
}

// The money, the switch and the bag all change after the list has been opened, and rowLook()
// follows each change. The look is therefore worked out on each call and not stored when the stock
// is filled.
TEST_F(GuiShopScreensTest, TheFirstRowIsFreeWhileTheSwitchIsOnAndTheBagHasRoom) {
    items({item("it_mat", 3, 30)});
    shops({shop("s", 1, {{"it_mat", 0}})});
    GuiMainShopBuyList* list = buyList("s");
    db::setDovin(0);
    EXPECT_FALSE(list->list().rowLook(0).enabled);
    list->list().firstRowFree = true;
    EXPECT_EQ(list->list().rowLook(0).price, 0);
    EXPECT_TRUE(list->list().rowLook(0).enabled);
    fill(3);
    EXPECT_FALSE(list->list().rowLook(0).enabled) << "free, but no room";
}

// Each case breaks one condition and leaves the rest met, so the message shows which check
// refused. The goods cost 10 against 1000 in money, except "it_dear" and "it_gp", which are there
// to be too expensive.
TEST_F(GuiShopScreensTest, EveryRefusalIsAMessageAndABeepWithTheModeUnchanged) {
    items({item("it_wp", 1, 10), item("it_sh", 2, 10), item("it_acc", 2, 10), item("it_mat", 3, 10),
           item("it_key", 4, 10), item("it_one", 3, 10, {{"u1OnlyOne", "1"}}), item("it_battle", 0, 10),
           item("it_dear", 3, 5000), item("it_gp", 3, 0, {{"uGpCost", "5000"}})});
    // "it_sh" and "it_acc" share category 2 in the item sheet. The weapon kind given here makes
    // "it_sh" a shield, whose bag is number 9. So filling bag 9 refuses the shield with one
    // message, and filling bag 2 refuses the accessory with another.
    db::test::addSheet("r_itemwp", {{"it_sh", {{"u4WeaponKind", "3"}}}});
    shops({shop("s", 1, {{"it_wp", 0}, {"it_sh", 0}, {"it_acc", 0}, {"it_mat", 0}, {"it_key", 0}, {"it_one", 0},
                         {"it_battle", 0}, {"it_dear", 0}}),
           shop("g", 4, {{"it_gp", 0}})});
    struct Case {
        const char* shop;
        std::int32_t row;
        std::function<void()> setUp;
        const char* message;
    } cases[] = {
        {"s", 0, [] { fill(1); }, "shop_mes_01"},
        {"s", 1, [] { fill(9); }, "shop_mes_49"},
        {"s", 2, [] { fill(2); }, "shop_mes_02"},
        {"s", 3, [] { bags().setEntry(3, 0, FixedName::fromText("it_mat"), 99); }, "shop_mes_00"},
        {"s", 4, [] { bags().setEntry(4, 0, FixedName::fromText("it_key"), 1); }, "shop_mes_20"},
        {"s", 6, [] { fill(0); }, "shop_mes_31"},
        {"s", 7, [] {}, "shop_mes_03"},
        {"g", 0, [] { db::setMaxGp(10000); db::setGp(100); }, "shop_mes_30"},
        {"g", 0, [] { db::battleConstantsCache().gpUnit = 0; }, "shop_mes_30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shop << " row " << c.row);
        for (std::int32_t kind = 0; kind < 10; ++kind) {
            bags().bag(kind)->reset();
            bags().setSize(kind, 10);
        }
        // Restored before the case's set-up for the same reason as in the row test: one case sets
        // the unit to 0.
        db::battleConstantsCache().gpUnit = 10;
        c.setUp();
        GuiMainShopBuyList* list = buyList(c.shop);
        list->placeCursor(c.row, 0);
        const std::int32_t mode = list->mode();
        list->onDecide();
        // This call also runs the frame in which the message appears, so it has to come before the
        // mode is compared below.
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_beep"});
        EXPECT_EQ(list->mode(), mode);
        // -1 means that no confirmation is open; an open one has an id of 0 or more.
        EXPECT_EQ(list->confirmId(), -1);
        // The notice is closed before the next case, so that lastMessage() cannot find it and
        // credit it to the wrong row.
        closeMessages();
        manager->destroyProduct(list->getId(), true);
    }
}

// A shop closed under its refusal (the list destroyed by its owner while the notice is up)
// takes the notice with it: left behind, it stood over the field until a press.
TEST_F(GuiShopScreensTest, TheRefusalGoesWithTheListClosedUnderIt) {
    items({item("it_dear", 3, 5000)});
    shops({shop("s", 1, {{"it_dear", 0}})});
    GuiMainShopBuyList* list = buyList("s");
    // The cursor starts on the first row, whose price of 5000 is over the 1000 in hand, so this
    // decide brings up the notice about money.
    list->onDecide();
    ASSERT_EQ(lastMessage(), "shop_mes_03");
    manager->destroyProduct(list->getId(), true);
    EXPECT_EQ(lastMessage(), "");
}

// The largest quantity is the smaller of two limits: 99 - 90 = 9 by the stack and 1000 / 30 = 33
// by the money. Up and down move by 10 and are clamped to 1 and that limit. Left takes off one
// piece.
TEST_F(GuiShopScreensTest, QuantitiesStopAtTheLargestAndTotalsNeverOverflow) {
    items({item("it_mat", 3, 30), item("it_gold", 7, 999999999)});
    shops({shop("s", 1, {{"it_mat", 0}, {"it_gold", 0}})});
    bags().setEntry(3, 0, FixedName::fromText("it_mat"), 90);
    GuiMainShopBuyList* list = buyList("s");
    list->onDecide();
    ASSERT_EQ(list->mode(), 2) << "a stack of more than one asks for a quantity";
    EXPECT_EQ(list->maxQuantity(), 9) << "99 - 90 held, 1000 / 30 affordable";
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_kettei2"});
    // The `false` passed to each move marks a fresh press and not a held button's repeat. From 1,
    // down would give -9 and stays at 1 with a beep. Up would give 11 and lands on 9 with the
    // cursor sound. The second up changes nothing and beeps.
    struct Step {
        void (GuiMainShopBuyList::*move)(bool);
        std::int32_t quantity;
        const char* sound;
    } steps[] = {
        {&GuiMainShopBuyList::onDown, 1, "menu_beep"},  // -10 at 1 stays 1
        {&GuiMainShopBuyList::onUp, 9, "menu_so_carsol"},
        {&GuiMainShopBuyList::onUp, 9, "menu_beep"},
    };
    for (const Step& s : steps) {
        (list->*s.move)(false);
        EXPECT_EQ(list->quantity(), s.quantity);
        EXPECT_EQ(sounds.take(), std::vector<std::string>{s.sound});
    }
    EXPECT_STREQ(list->quantityFrame()->quantityText(), "09");
    // The total is 9 x 30 = 270.
    EXPECT_STREQ(list->quantityFrame()->totalText(), "270");
    list->onLeft();
    EXPECT_EQ(list->quantity(), 8);
    list->onCancel();
    // Cancelling the quantity goes back to mode 1, the choice of a row, and does not leave the
    // list.
    EXPECT_EQ(list->mode(), 1);
    // 99 x 999,999,999 is past 32 bits: the total is worked wide and capped at the money limit.
    EXPECT_EQ(shopTotal(99, 999999999), 999999999);
    // The third argument is a scale that multiplies the total: 7 x 30 x 10 = 2100 below. Here 3 x
    // 999,999,999 x 10 is far over the limit, so the cap applies after the scaling too.
    EXPECT_EQ(shopTotal(3, 999999999, 10), 999999999);
    EXPECT_EQ(shopTotal(7, 30, 10), 2100);
    EXPECT_EQ(shopTotal(0, 30), 0);
}

// Takes one purchase through quantity, question, refusal and consent. Nothing is paid or added
// until the answer is "Yes", and the quantity of 11 outlives the refusal, so the second decide
// asks about the same 11 pieces.
TEST_F(GuiShopScreensTest, BuyingAStackTakesTheMoneyAndAddsTheItem) {
    items({item("it_mat", 3, 30)});
    shops({shop("s", 1, {{"it_mat", 0}})});
    GuiMainShopBuyList* list = buyList("s");
    // The first tally entry starts at its largest 16-bit value, so one more purchase wraps it to
    // 0. It counts purchases and not pieces: adding the 11 pieces would have left 10.
    manager->getShopTally()[0] = 65535;
    list->onDecide();
    list->onUp(false);  // 11
    ASSERT_EQ(list->quantity(), 11);
    list->onDecide();
    ASSERT_GE(list->confirmId(), 0);
    // The text joins the question and its choices with "|", the form in which the message window
    // is given its answers.
    EXPECT_EQ(std::string(list->confirmText()), "Buy $it_mat?|Yes|No");
    sounds.take();
    answer(list->confirmId(), 1);
    EXPECT_EQ(db::getDovin(), 1000) << "declined";
    EXPECT_EQ(list->mode(), 2) << "without a slot list the quantity frame stays";
    list->onDecide();
    answer(list->confirmId(), 0);
    // 11 pieces at 30 cost 330, which leaves 670.
    EXPECT_EQ(db::getDovin(), 1000 - 330);
    const FixedName mat = FixedName::fromText("it_mat");
    EXPECT_EQ(db::getItemHeldCount(&mat), 11);
    EXPECT_EQ(list->mode(), 1);
    EXPECT_EQ(manager->getShopTally()[0], 0) << "16 bits wrap";
    // The second entry adds up the money spent, while the first counts purchases.
    EXPECT_EQ(manager->getShopTally()[1], 330);
    EXPECT_EQ(list->list().rowLook(0).held, 11);
}

TEST_F(GuiShopScreensTest, AnItemShopBuysIntoAChosenEmptySlotAndAGpShopPaysScaledGp) {
    items({item("it_potion", 0, 50), item("it_gp", 0, 0, {{"uGpCost", "120"}})});
    shops({shop("s", 0, {{"it_potion", 0}}), shop("g", 4, {{"it_gp", 0}})});
    // With tutorial flag 0 set, the item shop's tutorial is already over and does not hold up the
    // modes checked here.
    db::setMenuTutorialFlag(0, true);
    // An item in slot 0 pushes the suggested slot on to 1 and gives the test an occupied slot to
    // be refused on.
    bags().setEntry(0, 0, FixedName::fromText("it_ether"), 1);
    GuiMainShopBuyList* list = buyList("s");
    ASSERT_NE(list->slotList(), nullptr);
    list->onDecide();
    // Mode 3 is the choice of a slot. An item of kind 0 goes there straight from the row, without
    // the quantity step a stack of materials gets.
    ASSERT_EQ(list->mode(), 3);
    EXPECT_EQ(list->slotList()->cursor(), 1) << "the first empty slot";
    list->slotList()->setCursor(0);
    sounds.take();
    list->onDecide();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_beep"}) << "an occupied slot";
    EXPECT_EQ(list->mode(), 3);
    list->slotList()->setCursor(2);
    list->onDecide();
    ASSERT_GE(list->confirmId(), 0);
    answer(list->confirmId(), 1);
    EXPECT_EQ(list->mode(), 3) << "declining returns to the slot choice";
    EXPECT_EQ(list->slotList()->selectedRow(), -1);
    // The slot cursor is still on 2 after the refusal, so this asks again for the same slot. The
    // item is found in entry 2 below.
    list->onDecide();
    // The listener is called directly, as if the confirm button had been pressed in the window. It
    // plays the purchase sound itself, which answer() would bypass by calling decide() on the
    // window.
    BuyMessageWindowHidListener::act(window(list->confirmId()), io::confirmButtonMask, 0);
    frame();
    frame();
    EXPECT_EQ(db::getDovin(), 950);
    EXPECT_STREQ(bags().getEntry(0, 2).name.chars, "it_potion");
    // The record is searched without take(), because other sounds have been played since it was
    // last emptied and only the presence of this one matters.
    EXPECT_NE(std::find(sounds.names.begin(), sounds.names.end(), "menu_shop_buy"), sounds.names.end());
    manager->destroyProduct(list->getId(), true);

    db::setMaxGp(10000);
    db::setGp(1000);
    list = buyList("g");
    list->onDecide();
    ASSERT_EQ(list->mode(), 3);
    list->onDecide();
    sounds.take();
    BuyMessageWindowHidListener::act(window(list->confirmId()), io::confirmButtonMask, 0);
    // Read before any frame runs, so the sound comes from the listener and not from the list's
    // later payment. A GP shop has a different purchase sound from a money shop.
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_hokyu"});
    frame();
    frame();
    // The cost of 120 is shown as 12, and one piece then takes 10 x 1 x 12 = 120 GP, leaving 880.
    // Because the payment is built from the divided price, the scale must be the same when showing
    // and when paying.
    EXPECT_EQ(db::getGp(), 1000 - 10 * 12) << "scale x quantity x (cost / scale)";
}

// The first cancel only moves the cursor to "No", with the move sound. The second really cancels
// and leaves the index at -2. A player who hits cancel by mistake therefore still has the question
// open.
TEST_F(GuiShopScreensTest, TheConfirmationListenersCancelInTwoStepsAndDecideBeforeMoving) {
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, "Buy?|Yes|No", true, 0.0f, 0, 1, 0, 0, false, 0);
    GuiMessageWindow* w = window(id);
    ASSERT_NE(w, nullptr);
    w->open(true, true);
    sounds.take();
    BuyMessageWindowHidListener::act(w, io::cancelButtonMask, 0);
    EXPECT_EQ(w->cursorIndex(), 1);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_casor"});
    BuyMessageWindowHidListener::act(w, io::cancelButtonMask, 0);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_cance"});
    EXPECT_EQ(w->cursorIndex(), -2);

    const std::int32_t second = manager->createSystemMessage(0, 0, 0, 0, "Sell?|Yes|No", true, 0.0f, 0, 1, 0, 0, false, 0);
    w = window(second);
    w->open(true, true);
    sounds.take();
    // A decide on "no" and a move in one frame: the decide first, then the move.
    w->setCursorIndex(1);
    // The second argument carries decide and cancel, the third the cursor moves. Both are set here
    // to fix the order: deciding on "No" gives the cancel sound first and the move sound after it.
    // If the move came first, the decide could fall on "Yes".
    SellMessageWindowHidListener::act(w, io::confirmButtonMask, io::pad::kLeftButtonUp);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"system_me_cance", "system_me_casor"}));
}

// The menu is never opened here, so its entries must be ready once the constructor returns. Id 1
// is buying, 2 selling and 3 leaving, while the GP shop has 60 in place of the first two.
// "shop_itm_ys05" has the same kind as "s" but no selling, so its name decides that.
TEST_F(GuiShopScreensTest, TheShopMenuListsItsEntriesByShopType) {
    // "s" has to be the first row: the unknown name "nosuch" falls back to the first shop and is
    // expected to show the entries of "s".
    shops({shop("s", 1, {}), shop("g", 4, {}), shop("shop_itm_ys05", 1, {})});
    struct Case {
        const char* shop;
        std::vector<std::int32_t> ids;
    } cases[] = {{"s", {1, 2, 3}}, {"g", {60, 3}}, {"shop_itm_ys05", {1, 3}}, {"nosuch", {1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shop);
        auto* menu = new GuiMainShopMenu(nullptr, c.shop);
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < menu->entryCount(); ++i) ids.push_back(menu->entryId(i));
        EXPECT_EQ(ids, c.ids);
        manager->destroyProduct(menu->getId(), true);
        frame();
    }
    EXPECT_EQ(db::test::count(reports(), "<nosuch>"), 1) << "a missing shop is reported and the first one used";
}

// The menu keeps the id of the list it opened in childId(), with -1 for none. While that id is
// set, leaving is ignored, so the menu cannot close beneath an open list.
TEST_F(GuiShopScreensTest, TheShopMenuOpensItsListsAndLeavesOnlyWithoutOne) {
    items({item("it_mat", 3, 30)});
    shops({shop("s", 1, {{"it_mat", 0}})});
    auto* menu = new GuiMainShopMenu(nullptr, "s");
    menu->open(true, true);
    frame();
    sounds.take();
    menu->onDecide();
    ASSERT_GE(menu->childId(), 0);
    EXPECT_NE(dynamic_cast<GuiMainShopBuyList*>(manager->findProduct(menu->childId(), false)), nullptr);
    menu->onCancel();
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive) << "leave does nothing under an open list";
    manager->destroyProduct(menu->childId(), true);
    frame();
    // The menu drops the id during the frame after the list is destroyed. Only then does it accept
    // the next entry, the selling list below.
    EXPECT_EQ(menu->childId(), -1);
    menu->onDown();
    menu->onDecide();
    EXPECT_NE(dynamic_cast<GuiMainShopSellList*>(manager->findProduct(menu->childId(), false)), nullptr);
}

// Here the list is left by its own cancel, where the test above destroys it from outside. The menu
// has to notice the closing, destroy the list and become usable again.
TEST_F(GuiShopScreensTest, ABuyListLeftByCancelGoesAndTheSellListOpensAfterIt) {
    items({item("it_mat", 3, 30)});
    shops({shop("s", 1, {{"it_mat", 0}})});
    auto* menu = new GuiMainShopMenu(nullptr, "s");
    menu->open(true, true);
    frame();
    menu->onDecide();
    auto* list = dynamic_cast<GuiMainShopBuyList*>(manager->findProduct(menu->childId(), false));
    ASSERT_NE(list, nullptr);
    // Opening takes some frames, and the cancel is meant for a list that is fully active. The
    // limit of 60 turns a list that never gets there into a failed ASSERT below instead of an
    // endless loop.
    for (int i = 0; i < 60 && list->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(list->stateByte(), GuiProduct::kActive);
    list->onCancel();
    for (int i = 0; i < 60 && menu->childId() >= 0; ++i) frame();
    EXPECT_EQ(menu->childId(), -1) << "the closed list is destroyed";
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive);
    menu->onDown();
    menu->onDecide();
    EXPECT_NE(dynamic_cast<GuiMainShopSellList*>(manager->findProduct(menu->childId(), false)), nullptr);
}

// Follows the tutorial through the list's modes: 6 before it opens, 7 under the first message, 1
// choosing the row, 4 and 5 up to the second message, 3 choosing the slot, 9 under the closing
// words, then 1 again. Each message has to be closed before the next step takes input.
TEST_F(GuiShopScreensTest, TheItemShopTutorialGivesTheFirstRowFreeAndEndsWithItsClosingWords) {
    items({item("it_potion", 0, 50)});
    shops({shop("s", 0, {{"it_potion", 0}})});
    // With no money at all, the purchase can succeed only if the first row really is free.
    db::setDovin(0);
    auto* menu = new GuiMainShopMenu(nullptr, "s");
    ASSERT_TRUE(menu->isItemTutorialPending());
    // The list is made by hand but with the menu's setup, which ties it to the pending tutorial.
    // Made this way it is not the menu's child, so the menu is updated separately at the end.
    auto* list = new GuiMainShopBuyList(menu->buyListSetup(), FixedName::fromText("s"), &timer);
    EXPECT_EQ(list->mode(), 6);
    list->open(true, true);
    frame();
    EXPECT_EQ(list->mode(), 7);
    EXPECT_EQ(lastMessage(), "wmtut_item_01");
    closeMessages();
    frame();
    ASSERT_EQ(list->mode(), 1);
    EXPECT_EQ(list->list().rowLook(0).price, 0);
    EXPECT_TRUE(list->list().rowLook(0).enabled) << "free while the tutorial runs, money or not";
    sounds.take();
    list->onCancel();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_beep"}) << "the list cannot be left";
    list->onDecide();
    EXPECT_EQ(list->mode(), 4);
    frame();
    EXPECT_EQ(list->mode(), 5);
    EXPECT_EQ(lastMessage(), "wmtut_item_02");
    closeMessages();
    frame();
    ASSERT_EQ(list->mode(), 3);
    list->onDecide();
    ASSERT_GE(list->confirmId(), 0);
    answer(list->confirmId(), 0);
    EXPECT_STREQ(bags().getEntry(0, 0).name.chars, "it_potion");
    // The balance stays at 0: the free row takes nothing.
    EXPECT_EQ(db::getDovin(), 0);
    EXPECT_FALSE(list->list().firstRowFree) << "after the purchase it costs its price again";
    EXPECT_EQ(list->mode(), 9);
    EXPECT_EQ(lastMessage(), "wmtut_item_03");
    closeMessages();
    frame();
    EXPECT_EQ(list->mode(), 1);
    // The flag is set only once the closing words are gone. It is also what stops the tutorial
    // from being offered again.
    EXPECT_TRUE(db::isMenuTutorialFlagSet(0));
    EXPECT_FALSE(menu->isItemTutorialPending());
    menu->update(0.0f);  // the menu under the list, at its next update
    EXPECT_EQ(menu->entryColour(1), GuiMainShopMenu::kEnabledColour) << "the menu's entries look plain again";
}

// While the tutorial is pending, only the first entry has its normal colour. Removing the question
// without an answer counts as declining: the flag is set, the sequence goes back to 0 and the
// other entries lose their grey.
TEST_F(GuiShopScreensTest, ACancelledTutorialQuestionFinishesTheItemShopTutorial) {
    items({item("it_potion", 0, 50)});
    shops({shop("s", 0, {{"it_potion", 0}})});
    auto* menu = new GuiMainShopMenu(nullptr, "s");
    ASSERT_TRUE(menu->isItemTutorialPending());
    EXPECT_EQ(menu->entryColour(0), GuiMainShopMenu::kEnabledColour);
    EXPECT_EQ(menu->entryColour(1), GuiMainShopMenu::kTutorialGrey);
    menu->open(true, true);
    // The title display has to pass before the question is asked. At 0.05 seconds a frame the
    // limit is 20 seconds of game time, after which the ASSERT below fails instead of the loop
    // running on.
    for (int i = 0; i < 400 && menu->sequence() != 7; ++i) frame(0.05f);
    ASSERT_EQ(menu->sequence(), 7) << "the title display goes, the question comes";
    EXPECT_EQ(lastMessage(), "m_itm_wbt00_10");
    sounds.take();
    menu->onCancel();
    menu->onDecide();
    // Both presses are swallowed without even a beep, unlike a refused action in the lists.
    EXPECT_TRUE(sounds.take().empty()) << "all input waits for the answer";
    closeMessages();  // the question vanishes unanswered
    frame();
    EXPECT_EQ(menu->sequence(), 0);
    EXPECT_FALSE(menu->isItemTutorialPending());
    EXPECT_TRUE(db::isMenuTutorialFlagSet(0));
    EXPECT_EQ(menu->entryColour(1), GuiMainShopMenu::kEnabledColour);
}

// The list moves between three states: 0 is the category column, 1 the rows and 2 the quantity. A
// purchase price of 40 gives a sell price of 20, which is behind all the sums here. An empty
// category and an unsellable item beep differently, since the first is refused by the column and
// the second by the rows.
TEST_F(GuiShopScreensTest, SellRefusalsQuantitiesAndTheSale) {
    items({item("it_mat", 3, 40), item("it_dlc", 3, 40), item("it_keep", 7, 40, {{"u1IsSellable", "0"}})});
    shops({shop("s", 1, {})});
    makeCurrent("s");
    bags().setEntry(3, 0, FixedName::fromText("it_mat"), 20);
    bags().setEntry(7, 0, FixedName::fromText("it_keep"), 3);
    auto* list = new GuiMainShopSellList(nullptr, FixedName::fromText("s"), &timer);
    list->open(true, true);
    frame();
    sounds.take();
    EXPECT_EQ(list->categoryColour(0), GuiMainShopSellList::kEmptyCategoryColour) << "no weapons";
    list->decide();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_beep"});
    EXPECT_EQ(list->state(), 0);
    // The column runs through kinds 1, 9, 5, 3, 7 and 0, so four steps down from the weapons reach
    // kind 7 and one step up from there is the materials, kind 3.
    list->moveDown(false);
    list->moveDown(false);
    list->moveDown(false);
    list->moveDown(false);  // other items (kind 7)
    ASSERT_EQ(list->currentKind(), 7);
    list->decide();
    ASSERT_EQ(list->state(), 1);
    EXPECT_FALSE(list->list().rowLook(0).enabled) << "listed, not sellable";
    sounds.take();
    list->decide();
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_beep"});
    list->cancel();
    list->moveUp(false);  // materials
    ASSERT_EQ(list->currentKind(), 3);
    list->decide();
    list->decide();
    ASSERT_EQ(list->state(), 2);
    EXPECT_EQ(list->maxQuantity(), 20);
    sounds.take();
    // Starting from 1, a step of 10 gives 11. The next would give 21 and stops at the 20 held. One
    // more changes nothing and beeps, and a step down gives 10.
    struct Step {
        void (GuiMainShopSellList::*move)(bool);
        std::int32_t quantity;
        const char* sound;
    } steps[] = {
        {&GuiMainShopSellList::moveUp, 11, "menu_so_carsol"},
        {&GuiMainShopSellList::moveUp, 20, "menu_so_carsol"},
        {&GuiMainShopSellList::moveUp, 20, "menu_beep"},
        {&GuiMainShopSellList::moveDown, 10, "menu_so_carsol"},
    };
    for (const Step& s : steps) {
        (list->*s.move)(false);
        EXPECT_EQ(list->quantity(), s.quantity);
        EXPECT_EQ(sounds.take(), std::vector<std::string>{s.sound});
    }
    list->decide();
    ASSERT_GE(list->confirmId(), 0);
    EXPECT_EQ(std::string(list->confirmText()), "Sell $it_mat?|Yes|No");
    answer(list->confirmId(), 0);
    // 10 pieces at 20 bring in 200.
    EXPECT_EQ(db::getDovin(), 1000 + 10 * 20);
    EXPECT_EQ(bags().getEntry(3, 0).count, 10);
    // Sales have tally entries of their own: the third counts sales and not pieces, the fourth
    // adds up the money.
    EXPECT_EQ(manager->getShopTally()[2], 1);
    EXPECT_EQ(manager->getShopTally()[3], 200);
    EXPECT_EQ(list->state(), 1);
    // The rest, one confirmation later: the kind is empty and the column takes the cursor.
    list->decide();
    // Ten pieces are left, so the first step already goes from 1 to 10 and the others only beep.
    // The loop just makes sure the whole stack is chosen.
    for (int i = 0; i < 10; ++i) list->moveUp(false);
    list->decide();
    answer(list->confirmId(), 0);
    EXPECT_EQ(db::getDovin(), 1000 + 20 * 20);
    // After the first sale the state was 1, because some of the stack remained. Now no rows are
    // left to stand on, so the list returns to the categories and greys this one.
    EXPECT_EQ(list->state(), 0);
    EXPECT_EQ(list->categoryColour(3), GuiMainShopSellList::kEmptyCategoryColour);
}

TEST_F(GuiShopScreensTest, ASortedBagIsReadAgainByTheSellRows) {
    items({item("it_a", 3, 10), item("it_b", 3, 20)});
    shops({shop("s", 1, {})});
    makeCurrent("s");
    bags().setEntry(3, 0, FixedName::fromText("it_a"), 1);
    bags().setEntry(3, 1, FixedName::fromText("it_b"), 1);
    auto* list = new GuiMainShopSellList(nullptr, FixedName::fromText("s"), &timer);
    for (int i = 0; i < 3; ++i) list->moveDown(false);
    ASSERT_EQ(list->currentKind(), 3);
    // Half of 10 is 5 for "it_a"; after the swap the first row has to show 10, half of 20 for
    // "it_b".
    EXPECT_EQ(list->cell(0)->look().price, 5);
    bags().swap(3, 0, 1);
    // The swap changes only the bag. This call is how the list is told to read its rows again; the
    // cells are not checked before it.
    list->onSortExecuted();
    EXPECT_EQ(list->cell(0)->look().price, 10) << "the sort menu's order shows at once";
}

TEST_F(GuiShopScreensTest, SellingInAScrolledListNeverLeavesAGapInView) {
    std::vector<Row> rows;
    for (int i = 0; i < 12; ++i) rows.push_back(item(("it_m" + std::to_string(i)).c_str(), 3, 10));
    items(rows);
    shops({shop("s", 1, {})});
    makeCurrent("s");
    bags().setSize(3, 20);
    for (int i = 0; i < 12; ++i) bags().setEntry(3, i, FixedName::fromText(("it_m" + std::to_string(i)).c_str()), 1);
    auto* list = new GuiMainShopSellList(nullptr, FixedName::fromText("s"), &timer);
    list->open(true, true);
    frame();
    list->moveDown(false);
    list->moveDown(false);
    list->moveDown(false);  // materials
    list->decide();
    // The arguments are the cursor row and the top row. With nine rows visible from row 3, row 11
    // is the last in view and the last of the twelve items, so selling it shortens the list at the
    // very bottom.
    list->placeCursor(11, 3);
    ASSERT_EQ(list->topRow(), 3);
    list->decide();  // one piece: straight to the confirmation
    ASSERT_GE(list->confirmId(), 0);
    answer(list->confirmId(), 0);
    bags().compact(3);
    EXPECT_EQ(list->list().count(), 11);
    EXPECT_EQ(list->cursorRow(), 10) << "the last row sold: the cursor moves up";
    EXPECT_LE(list->topRow() + GuiMainShopSellList::kVisibleRows, 12);
}

// A price of -1 leaves the text empty, while 0 is a real price and reads "0 D". A held count of 0
// is blank, 3 is padded to "03" and 123 keeps its three digits. In the last case the row is both
// specially coloured and disabled, and the disabled grey wins.
TEST_F(GuiShopScreensTest, SellRowsShowPricesCountsAndTheirLook) {
    struct Case {
        ShopRowLook look;
        const char* price;
        const char* count;
        std::uint32_t nameTop, nameBottom, priceTop;
    } cases[] = {
        {{-1, "a", 3, 0, false, false, false, true}, "0 D", "03", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {{-1, "b", 123, -1, false, false, false, true}, "", "123", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {{-1, "c", 0, 1234, false, true, false, true}, "1,234 D", "", 0xFFDCFFFF, 0xFF60DCDC, 0xFFFFFFFF},
        {{-1, "d", 7, 10, false, true, false, false}, "10 D", "07", 0xFF404040, 0xFF404040, 0xFF808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look.name);
        GuiMainSellListCell cell;
        cell.show(c.look);
        EXPECT_STREQ(cell.priceText(), c.price);
        EXPECT_STREQ(cell.heldText(), c.count);
        std::uint8_t top[4], bottom[4], price[4];
        // The table writes colours as ARGB numbers, but the labels store bytes in RGBA order, so
        // they are converted before the byte comparison. Index 0 is checked as the top of the
        // letters and index 1 as the bottom, since a name may have a gradient.
        argbToRgba(c.nameTop, top);
        argbToRgba(c.nameBottom, bottom);
        argbToRgba(c.priceTop, price);
        EXPECT_EQ(std::memcmp(cell.nameLabel()->colors[0], top, 4), 0);
        EXPECT_EQ(std::memcmp(cell.nameLabel()->colors[1], bottom, 4), 0);
        EXPECT_EQ(std::memcmp(cell.priceLabel()->colors[0], price, 4), 0);
    }
    // A listed material without the sellable bit is drawn disabled.
    items({item("it_keep", 3, 40, {{"u1IsSellable", "0"}})});
    bags().setEntry(3, 0, FixedName::fromText("it_keep"), 4);
    GuiMainShopSellListImpl rows;
    rows.setKind(3);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_FALSE(rows.rowLook(0).enabled);
    EXPECT_EQ(rows.rowLook(0).held, 4);
    EXPECT_EQ(rows.rowLook(1).price, -1) << "past the rows: blank";
    EXPECT_TRUE(rows.rowLook(1).enabled);
}

// Two things the menu takes from its shop. A GP shop gives the leave entry its own help text, and
// the second step down wraps from there to the first entry. A shop row with a day and a save index
// shows a notice about new stock once.
TEST_F(GuiShopScreensTest, AGpShopLeavesWithItsOwnHelpAndNewStockIsAnnouncedOnce) {
    shops({shop("g", 4, {}), {"s2", {{"u3Category", "1"}, {"sBaseId", "s"}, {"u4Day", "1"}, {"u8SaveIndex", "5"}}}});
    auto* menu = new GuiMainShopMenu(nullptr, "g");
    menu->open(true, true);
    frame();
    menu->onDown();
    EXPECT_EQ(menu->entryId(menu->cursorRow()), 3);
    EXPECT_STREQ(menu->helpText(), "$shop_03ph");
    menu->onDown();
    EXPECT_STREQ(menu->helpText(), "$shop_60h");
    manager->destroyProduct(menu->getId(), true);
    frame();
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        menu = new GuiMainShopMenu(nullptr, "s2");
        // The sequence is read straight after construction, so the constructor itself decides
        // whether to show the notice. The first visit is remembered outside the menu, which is
        // destroyed and built anew for the second one.
        EXPECT_EQ(menu->sequence(), visit == 0 ? 2 : 0) << "the notice shows on the first visit only";
        menu->open(true, true);
        frame();
        frame();
        if (visit == 0) {
            EXPECT_EQ(lastMessage(), "shop_mes_47");
        }
        closeMessages();
        manager->destroyProduct(menu->getId(), true);
        frame();
    }
}

// The choices matter more than the message, so the message gives way first. At size 12 there is
// room for 11 characters: "|Yes|No" takes 7 and leaves 4, "Sell". At size 6 the message is gone
// and the choices are cut as well. At size 1 only the closing zero fits.
TEST_F(GuiShopScreensTest, TheMessageIsCutBeforeTheChoicesAndAlwaysEnds) {
    struct Case {
        std::size_t size;
        std::string message, choices, out;
    } cases[] = {
        {32, "Sell it?", "Yes|No", "Sell it?|Yes|No"},
        {12, "Sell it?", "Yes|No", "Sell|Yes|No"},
        {6, "Sell it?", "Yes|No", "|Yes|"},
        {1, "Sell it?", "Yes|No", ""},
    };
    for (const Case& c : cases) {
        // Eight extra bytes of 'x' lie behind the size that is passed on. If the first of them has
        // changed, the function wrote past its buffer.
        std::vector<char> out(c.size + 8, 'x');
        joinMessageAndChoices(out.data(), c.size, c.message.c_str(), c.choices.c_str());
        EXPECT_EQ(std::string(out.data()), c.out) << c.size;
        EXPECT_EQ(out[c.size], 'x') << "nothing past the buffer";
    }
    // A data text of 600 bytes for the choices.
    std::vector<char> out(520, 'x');
    const std::string longChoices(600, 'c');
    joinMessageAndChoices(out.data(), 512, "Sell?", longChoices.c_str());
    // 512 bytes hold 511 characters and the closing zero, so the 600 characters of choices are cut
    // and still end properly.
    EXPECT_EQ(std::strlen(out.data()), 511u);
    EXPECT_EQ(out[512], 'x');
}

TEST_F(GuiShopScreensTest, TheCoinFrameStepsByTheSelectedDigitWithinItsLimits) {
    // Three digits, a maximum of 25 and a cost of 7 for each coin.
    CoinExchangeFrame coin(3, 25, 7);
    sounds.take();
    EXPECT_FALSE(coin.down()) << "at 0 it stays, without a sound";
    EXPECT_TRUE(sounds.take().empty());
    // Moves from the ones to the tens, so each step is now worth 10: the count goes 10, 20, and
    // then 30 is held at 25. A step that can only be partly made still counts as a move, while one
    // from the limit returns false.
    EXPECT_TRUE(coin.selectHigherDigit());
    EXPECT_TRUE(coin.up());
    EXPECT_TRUE(coin.up());
    EXPECT_EQ(coin.count(), 20);
    EXPECT_TRUE(coin.up());
    EXPECT_EQ(coin.count(), 25) << "clamped to the maximum";
    EXPECT_FALSE(coin.up());
    EXPECT_STREQ(coin.countText(), "025");
    // 25 x 7 = 175, padded with zeros to nine digits, as the count is padded to three.
    EXPECT_STREQ(coin.costText(), "000000175");
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_cusor2", "menu_cusor2", "menu_cusor2"}));
}

// The application's switches as the menu record reads them, for the download-content stock.
std::uint32_t gShopOptionFlags = 0, gShopAppFlags = 0;

// Option bit 0x100000 turns the download stock on, ahead of the shop's own goods. Shop kind 1
// takes the records of type 2, kind 2 those of type 5, and kind 3 none. Application bit 0x200 then
// leaves out the record marked below, so "w_d4" disappears.
TEST_F(GuiShopScreensTest, DownloadStockComesFirstForItsShopTypesAndSkipsMarkedRecords) {
    items({item("it_a", 1, 10), item("w_d1", 1, 10), item("w_d2", 1, 10), item("w_d3", 1, 10), item("w_d4", 1, 10),
           item("w_d5", 5, 10)});
    shops({shop("s", 1, {{"it_a", 0}}), shop("t", 2, {{"it_a", 0}}), shop("u", 3, {{"it_a", 0}})});
    // "dlc_a" has no item at index 2, so its item at index 3 is never reached: "w_d3" is in no
    // expected stock. A record's items have to be filled in without holes.
    db::test::addSheet("r_dlc", {{"dlc_a", {{"u3Type", "2"}, {"u24PackageIndex", "1"}, {"s8TargetItemId0", "w_d1"},
                                            {"s8TargetItemId1", "w_d2"}, {"s8TargetItemId3", "w_d3"}}},
                                 {"dlc_b", {{"u3Type", "2"}, {"u24PackageIndex", "2"}, {"s8TargetItemId0", "w_d4"}}},
                                 {"dlc_c", {{"u3Type", "5"}, {"u24PackageIndex", "3"}, {"s8TargetItemId0", "w_d5"}}}});
    // Bit 27 of the second record's first word (little-endian: byte 3, bit 3).
    const ds::Datasheet* dlc = db::getResidentDatasheet(db::kSheetDlc);
    ASSERT_NE(dlc, nullptr);
    // Row 1 is the second record, "dlc_b". Byte 3 holds bits 24 to 31 of a little-endian word, and
    // 0x08 there is bit 27. The mark is written into the loaded sheet, so the const has to be cast
    // away.
    const_cast<std::uint8_t*>(dlc->body().getRowData(1))[3] |= 0x08;
    db::MenuEnvironment environment;
    // The lambdas capture nothing and read the two globals on each call. A case can thus change
    // the switches without installing the environment again.
    environment.optionFlags = [] { return gShopOptionFlags; };
    environment.applicationFlags = [] { return gShopAppFlags; };
    db::setMenuEnvironment(environment);
    bags().setEntry(1, 0, FixedName::fromText("w_d2"), 1);
    // The item is both held and recorded as obtained, which takes away its "new" mark. "w_d1" has
    // neither and stays new.
    db::DatabasePartyManager::instance()->recordObtained(FixedName::fromText("w_d2"), 1);
    struct Case {
        std::uint32_t options, app;
        const char* shop;
        std::vector<std::string> stock;
    } cases[] = {
        {0, 0, "s", {"it_a"}},
        {0x100000, 0, "s", {"w_d1", "w_d2", "w_d4", "it_a"}},
        {0x100000, 0x200, "s", {"w_d1", "w_d2", "it_a"}},
        {0x100000, 0, "t", {"w_d5", "it_a"}},
        {0x100000, 0, "u", {"it_a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shop << " " << c.options << " " << c.app);
        gShopOptionFlags = c.options;
        gShopAppFlags = c.app;
        GuiMainShopBuyList* list = buyList(c.shop);
        EXPECT_EQ(stock(list), c.stock);
        // Only the stocks with "w_d1" and "w_d2" in front have more than two entries. In the
        // others, rows 0 and 1 are different items and the two checks would not apply.
        if (c.stock.size() > 2) {
            EXPECT_TRUE(list->list().isNew(0)) << "never obtained";
            EXPECT_FALSE(list->list().isNew(1)) << "held once";
        }
        manager->destroyProduct(list->getId(), true);
    }
    // A record by its package number: its items up to the first empty one.
    GuiMainShopBuyList* list = buyList("s");
    list->fillFromDlcList(1);
    EXPECT_EQ(stock(list), (std::vector<std::string>{"w_d1", "w_d2"}));
    EXPECT_STREQ(list->titleId(), "$f_equ_mtxt_44");
    // No record has package number 19, so the list ends up empty and does not keep the rows of the
    // previous call.
    list->fillFromDlcList(19);
    EXPECT_EQ(list->list().count(), 0);
    // The fixture's TearDown does not touch the environment, so the test removes its own.
    db::setMenuEnvironment(db::MenuEnvironment{});
}

// Filling from rewards takes a category and an item kind: (3, 1) gives the two weapons and (3, 3)
// the material. The "new" mark comes from the received state, so "w_r3", marked beforehand, is
// listed without it.
TEST_F(GuiShopScreensTest, RewardStockKeepsItsItemKindAndTypeNineMarksWhatNoShopGaveYet) {
    items({item("w_r1", 1, 10), item("it_r2", 3, 10), item("w_r3", 1, 10)});
    shops({shop("s", 1, {{"w_r1", 0}, {"w_r3", 0}})});
    db::test::addSheet("r_reward", {{"rw_1", {{"sItemId", "w_r1"}, {"u2Category", "3"}, {"u2SaveDataKind", "1"}}},
                                    {"rw_2", {{"sItemId", "it_r2"}, {"u2Category", "3"}, {"u2SaveDataKind", "1"}}},
                                    {"rw_3", {{"sItemId", "w_r3"}, {"u2Category", "3"}, {"u2SaveDataKind", "2"}}}});
    const FixedName w1 = FixedName::fromText("w_r1"), w3 = FixedName::fromText("w_r3");
    EXPECT_FALSE(db::isItemReceived(&w1));
    db::markItemReceived(&w3);
    EXPECT_TRUE(db::isItemReceived(&w3));
    const FixedName none = FixedName::fromText("zz_none");
    EXPECT_TRUE(db::isItemReceived(&none)) << "an item without a row counts as received";
    GuiMainShopBuyList* list = buyList("s");
    list->fillFromRewards(3, 1);
    EXPECT_EQ(stock(list), (std::vector<std::string>{"w_r1", "w_r3"}));
    EXPECT_TRUE(list->list().isNew(0));
    EXPECT_FALSE(list->list().isNew(1));
    EXPECT_STREQ(list->titleId(), "$f_equ_mtxt_04");
    EXPECT_STREQ(list->subtitleId(), "$f_equ_mtxt_05");
    list->fillFromRewards(3, 3);
    EXPECT_EQ(stock(list), std::vector<std::string>{"it_r2"});
    manager->destroyProduct(list->getId(), true);

    // Shop type 9: the new mark until the item is bought there, and the purchase marks it.
    list = buyList("s");
    // The kind is changed after the list has filled itself as an ordinary shop, so fillFromShop()
    // has to run again for the rows to pick up the marks of type 9.
    manager->setShopKind(9);
    list->fillFromShop();
    EXPECT_TRUE(list->list().rowLook(0).newMark);
    EXPECT_FALSE(list->list().rowLook(1).newMark) << "received before";
    EXPECT_TRUE(list->cell(0)->newMark() != nullptr);
    // A weapon is bought one at a time, so there is no quantity step and the confirmation opens at
    // once.
    list->onDecide();
    ASSERT_GE(list->confirmId(), 0);
    answer(list->confirmId(), 0);
    EXPECT_TRUE(db::isItemReceived(&w1));
    EXPECT_FALSE(list->list().rowLook(0).newMark);
    // The purchase also refreshes the cell: the mark object is gone, not just the flag in the
    // row's look.
    EXPECT_EQ(list->cell(0)->newMark(), nullptr);
}

// Eight rows are visible. The cursor moves at once, but the top row changes only when the scroll
// has finished, so the test checks the two separately and runs 0.3 seconds between them.
TEST_F(GuiShopScreensTest, TheBuyListScrollsItsRowsWithABarThatShowsFromNineEntries) {
    std::vector<Row> rows;
    std::vector<std::pair<const char*, int>> slots;
    static const char* const kNames[] = {"it_0", "it_1", "it_2", "it_3", "it_4", "it_5", "it_6", "it_7", "it_8", "it_9"};
    for (const char* n : kNames) {
        rows.push_back(item(n, 3, 10));
        slots.push_back({n, 0});
    }
    items(rows);
    shops({shop("few", 1, std::vector<std::pair<const char*, int>>(slots.begin(), slots.begin() + 8)),
           shop("many", 1, slots)});
    GuiMainShopBuyList* few = buyList("few");
    ASSERT_NE(few->listBox()->scrollBar, nullptr);
    EXPECT_TRUE((few->listBox()->scrollBar->flags & kObjectHidden) != 0) << "eight rows fit";
    manager->destroyProduct(few->getId(), true);

    GuiMainShopBuyList* list = buyList("many");
    GuiMainShopBuyList::ListBox* box = list->listBox();
    EXPECT_FALSE((box->scrollBar->flags & kObjectHidden) != 0);
    EXPECT_EQ(box->scrollBar->position.x, 543.0f - 12.0f);
    for (int i = 0; i < 8; ++i) list->onDown(false);
    EXPECT_EQ(list->cursorRow(), 8);
    EXPECT_TRUE(box->scrolling) << "the ninth row scrolls into view";
    // The cursor is already on row 8 while the top is still 0. Code that works out a cell from
    // these two has to allow for a cursor just outside the view during a scroll.
    EXPECT_EQ(list->topRow(), 0);
    frame(0.3f);
    EXPECT_FALSE(box->scrolling);
    EXPECT_EQ(list->topRow(), 1);
    EXPECT_STREQ(list->cell(0)->nameLabel()->textId, "$it_1") << "the cells show the rows from the top";
    // A repeat goes from 8 to 7; the three that follow reach 8 and 9 and then stay at 9. Only a
    // fresh press goes round to row 0, so a held button cannot race past the end.
    list->onUp(true);
    EXPECT_EQ(list->cursorRow(), 7);
    list->onDown(true);
    list->onDown(true);
    list->onDown(true);
    EXPECT_EQ(list->cursorRow(), 9) << "a repeat stops at the end";
    frame(0.3f);
    list->onDown(false);
    EXPECT_EQ(list->cursorRow(), 0) << "a press wraps";
    frame(0.3f);
    EXPECT_EQ(list->topRow(), 0);
    // Without the enlarged text no row ever grows.
    for (int i = 0; i < 10; ++i) frame(0.05f);
    for (std::int32_t i = 0; i < GuiMainShopBuyList::kCells; ++i) EXPECT_EQ(list->cell(i)->rowScale(), 1.0f);
    manager->destroyProduct(list->getId(), true);

    // Row growth belongs to the enlarged text only. The scale is reached over several frames,
    // which is why ten short ones run before each check.
    manager->setLargeFont(true);
    list = buyList("many");
    list->onDown(false);
    for (int i = 0; i < 10; ++i) frame(0.05f);
    EXPECT_FLOAT_EQ(list->cell(1)->rowScale(), 1.3333334f) << "the cursor row grows to 4/3";
    EXPECT_EQ(list->cell(0)->rowScale(), 1.0f);
    list->setListActive(false);
    for (int i = 0; i < 10; ++i) frame(0.05f);
    EXPECT_EQ(list->cell(1)->rowScale(), 1.0f) << "an inactive list shrinks it back";
    // The switch belongs to the manager and not to the list, so it is turned off again here.
    manager->setLargeFont(false);
}

TEST_F(GuiShopScreensTest, TheSellListScrollsNineRowsAndItsPanelFollowsTheCursor) {
    std::vector<Row> rows;
    static const char* const kNames[] = {"w_0", "w_1", "w_2", "w_3", "w_4", "w_5", "w_6", "w_7", "w_8", "w_9"};
    for (const char* n : kNames) rows.push_back(item(n, 1, 10));
    items(rows);
    shops({shop("s", 1, {})});
    makeCurrent("s");
    bags().setSize(1, 20);
    for (std::int32_t i = 0; i < 10; ++i) bags().setEntry(1, i, FixedName::fromText(kNames[i]), 1);
    auto* list = new GuiMainShopSellList(nullptr, FixedName::fromText("s"), &timer);
    list->open(true, true);
    frame();
    ASSERT_EQ(list->currentKind(), 1);
    GuiMainShopSellList::ListBox* box = list->listBox();
    EXPECT_FALSE((box->scrollBar->flags & kObjectHidden) != 0) << "ten weapons, nine shown";
    EXPECT_EQ(list->itemStatus().weaponFrame(), nullptr) << "no panel over the categories";
    list->decide();
    ASSERT_NE(list->itemStatus().weaponFrame(), nullptr) << "the cursor weapon's panel";
    EXPECT_TRUE(box->highlight) << "list focus on";
    // A move to the right jumps ahead by a page. From row 0 that reaches row 9, the last of ten.
    // With nine rows in view the top becomes 10 - 9 = 1.
    list->moveRight();
    frame(0.3f);
    EXPECT_EQ(list->cursorRow(), 9);
    EXPECT_EQ(list->topRow(), 1);
    list->cancel();
    // Returning to the categories removes the weapon's panel and the list highlight together, so
    // no panel is left for a row that no longer has the cursor.
    EXPECT_EQ(list->itemStatus().weaponFrame(), nullptr);
    EXPECT_FALSE(box->highlight);
}

TEST_F(GuiShopScreensTest, TheBuyListsStatusPanelFollowsItsCursorAndItsHeadingHoldsTheGoods) {
    items({item("w_a", 1, 10), item("it_mat", 3, 10)});
    shops({shop("s", 1, {{"w_a", 0}, {"it_mat", 0}})});
    GuiMainShopBuyList* list = buyList("s");
    ASSERT_NE(list->headingList(), nullptr);
    // The heading is a list of its own with a single entry, although two goods are on sale.
    EXPECT_EQ(list->headingList()->count(), 1);
    EXPECT_NE(list->itemStatus().weaponFrame(), nullptr) << "the weapon under the cursor";
    list->onDown(false);
    EXPECT_EQ(list->itemStatus().weaponFrame(), nullptr) << "a material has no frame";
    list->onUp(false);
    EXPECT_NE(list->itemStatus().weaponFrame(), nullptr);
    list->onCancel();
    EXPECT_EQ(list->itemStatus().weaponFrame(), nullptr) << "leaving the list clears the panel";
}

// The status button turns the weapon panel's upgrade page once the game is cleared, in the
// buy list and in the sell list's item box, never for a material or before the flag.
TEST_F(GuiShopScreensTest, TheStatusButtonTurnsTheWeaponPanelsPageOnlyOnceTheGameIsCleared) {
    items({item("w_a", 1, 10), item("it_mat", 3, 10)});
    shops({shop("s", 1, {{"w_a", 0}, {"it_mat", 0}})});
    // The version is taken from the schema in the program, so the sheet written here keeps
    // matching when the schema's version changes.
    db::test::addSheetText("sheet r_eventflag\nversion " +
                               std::to_string(ds::findResidentSchema("r_eventflag")->version) +
                               "\nfield iFlagIndex\nrow flg_sys_fined 5\n",
                           "r_eventflag", "r_eventflag");
    const FixedName cleared = FixedName::fromText("flg_sys_fined");
    db::setEventFlag(&cleared, 0);
    GuiMainShopBuyList* list = buyList("s");
    list->toggleStatusDetail();
    EXPECT_FALSE(list->itemStatus().detailShown()) << "not before the game is cleared";
    db::setEventFlag(&cleared, 1);
    list->toggleStatusDetail();
    EXPECT_TRUE(list->itemStatus().detailShown());
    ASSERT_NE(list->itemStatus().weaponFrame(), nullptr);
    EXPECT_TRUE(list->itemStatus().weaponFrame()->statusFlags & WeaponStatusFrame::kFlagUpgradeView);
    // The button was pressed twice but only one page sound was recorded: the press before the flag
    // was set was ignored silently.
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_page"}));
    list->onDown(false);
    list->toggleStatusDetail();
    // The page state is still true on the material's row. The press is ignored there and does not
    // turn the page back for the next weapon.
    EXPECT_TRUE(list->itemStatus().detailShown()) << "a material's row turns nothing";
    manager->destroyProduct(list->getId(), true);

    bags().setSize(1, 4);
    bags().setEntry(1, 0, FixedName::fromText("w_a"), 1);
    auto* sell = new GuiMainShopSellList(nullptr, FixedName::fromText("s"), &timer);
    sell->open(true, true);
    frame();
    ASSERT_EQ(sell->currentKind(), 1);
    sell->toggleStatusPage();
    // The sell list starts with the page off, whatever the buy list showed before, and over the
    // categories there is no weapon panel to turn.
    EXPECT_FALSE(sell->itemStatus().detailShown()) << "not over the categories";
    sell->decide();
    sell->toggleStatusPage();
    EXPECT_TRUE(sell->itemStatus().detailShown()) << "in the item box";
    manager->destroyProduct(sell->getId(), true);
}

// "gr_mainmenu" with the shop's common parts: the row 1188 with its four labels, the new-item
// mark 2403 with its label 2404, the frame 1419 of three nine-grid pieces, the bar 907 and the
// window 1057 with its wide and narrow titles.
std::vector<std::uint8_t> shopPartsBytes() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 907, -1));
    r.components.push_back(guiNode(1, 1057, -1));
    for (const std::int32_t id : {1058, 1828}) {
        grw::Component title = guiNode(6, id, 1057);
        title.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(title);
    }
    r.components.push_back(guiNode(1, 1188, -1));
    for (const std::int32_t id : {1843, 1204, 1844, 2160}) {
        // The name label stands at 36 and the price label at 300. The price position checked in
        // the parts test, 404, is this 300 plus the shift of 104 made by the row.
        grw::Component label = guiNode(5, id, 1188, id == 1204 ? 36.0f : id == 1844 ? 300.0f : 0.0f, 4.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    r.components.push_back(guiNode(1, 2403, -1));
    grw::Component mark = guiNode(5, 2404, 2403);
    mark.tail = grw::textStyle(grw::TextStyle{});
    r.components.push_back(mark);
    r.components.push_back(guiNode(1, 1419, -1));
    for (std::int32_t i = 0; i < 3; ++i) {
        // Each piece has its own id and points to a nine-grid part with the matching number: 14190
        // uses 9419, 14191 uses 9420 and 14192 uses 9421. They are 400 wide here, so a width of
        // 826 on screen can only come from the quantity frame.
        r.components.push_back(guiPrimitive(14190 + i, 1419, 9419 + i, 0.0f, float(i) * 10.0f));
        r.parts.push_back(guiNineGridPart(9419 + i, 400, 10));
    }
    return grw::writeResource(r).bytes;
}

class GuiShopPartsTest : public GuiShopScreensTest {
protected:
    void SetUp() override {
        // The packages are filled before the base SetUp runs, because the manager comes up there
        // and the shop parts should be present from the start.
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", shopPartsBytes()}});
        GuiShopScreensTest::SetUp();
    }
};

TEST_F(GuiShopPartsTest, RowsAndTheQuantityFrameAreBuiltFromTheCommonParts) {
    items({item("it_mat", 3, 30), item("it_new", 3, 30)});
    shops({shop("s", 1, {{"it_mat", 0}, {"it_new", 0}})});
    GuiMainShopBuyList* list = buyList("s");
    GuiMainBuyListCell* cell = list->cell(0);
    ASSERT_NE(cell, nullptr);
    GuiActionObject* row = cell->getFirstChild();
    ASSERT_NE(row, nullptr);
    ASSERT_NE(GuiActionObject::findById(row, 1204), nullptr) << "the row is part 1188";
    // Pointers are compared here, not texts: the cell has to use the labels of the built part
    // itself and not make others beside them.
    EXPECT_EQ(cell->nameLabel(), GuiActionObject::findById(row, 1204));
    EXPECT_EQ(cell->priceLabel(), GuiActionObject::findById(row, 1844));
    EXPECT_EQ(cell->priceLabel()->position.x, 404.0f) << "the price moved 104 to the right";
    EXPECT_EQ(cell->heldLabel(), GuiActionObject::findById(row, 2160));
    EXPECT_STREQ(cell->priceText(), "30 D");

    // The new-item mark is part 2403, 24 left of the icon.
    ShopRowLook look = cell->look();
    look.newMark = true;
    cell->show(look);
    ASSERT_NE(cell->newMark(), nullptr);
    EXPECT_NE(GuiActionObject::findById(cell->newMark(), 2404), nullptr);
    EXPECT_EQ(cell->newMark()->position.x, -24.0f);
    look.newMark = false;
    cell->show(look);
    EXPECT_EQ(cell->newMark(), nullptr);

    // The quantity frame stands on part 1419 with every piece 826 wide.
    list->onDecide();
    ASSERT_EQ(list->mode(), 2);
    GuiMainShopBuyFrame* frame = list->quantityFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->framePart(), nullptr);
    std::int32_t pieces = 0;
    for (GuiActionObject* c = frame->framePart()->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (GuiPrimitiveNineGrid* grid = util::asNineGrid(c)) {
            EXPECT_EQ(grid->width, 826);
            ++pieces;
        }
    // The count shows that the loop really met the three pieces. Without it, a frame with no
    // nine-grids would pass the width check unnoticed.
    EXPECT_EQ(pieces, 3);
    EXPECT_STREQ(frame->quantityText(), "01");
    EXPECT_STREQ(frame->totalText(), "30");
}

namespace gui_shop_screens_test {

// The bars and windows of a screen's root in their order, with their places.
struct Piece {
    std::int32_t id;
    float x, y;
    // The floats are compared exactly, which works because the expected places are whole numbers
    // that the screens set directly.
    bool operator==(const Piece&) const = default;
};
// Looks only at the root's direct children and keeps their order, so a test can check that a bar
// comes before the window on top of it. Other objects between them are left out.
std::vector<Piece> headerPieces(GuiActionObject* root) {
    std::vector<Piece> out;
    for (GuiActionObject* c = root->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (c->partsId == 907 || c->partsId == 1057) out.push_back({c->partsId, c->position.x, c->position.y});
    return out;
}
// Titles share the part number 1057 and differ only by their place, so x picks the column. The
// comparison is exact, and the result is null when nothing stands there.
GuiActionObject* windowAt(GuiActionObject* root, float x) {
    for (GuiActionObject* c = root->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (c->partsId == 1057 && c->position.x == x) return c;
    return nullptr;
}

}  // namespace gui_shop_screens_test

TEST_F(GuiShopPartsTest, TheStockStandsUnderItsHeadedBarAndTheTitlesOfItsColumns) {
    using namespace gui_shop_screens_test;
    items({item("w_r1", 1, 10), item("it_mat", 3, 30)});
    shops({shop("s", 1, {{"w_r1", 0}, {"it_mat", 0}}), shop("i", 0, {{"it_mat", 0}})});
    db::test::addSheet("r_reward", {{"rw_1", {{"sItemId", "w_r1"}, {"u2Category", "3"}, {"u2SaveDataKind", "1"}}}});
    // One bar with three windows on it: the goods at 641, then the price at 1059 and the held
    // count at 1170.
    const std::vector<Piece> stock = {{907, 640, 112}, {1057, 641, 114}, {1057, 1059, 114}, {1057, 1170, 114}};
    GuiMainShopBuyList* list = buyList("s");
    EXPECT_EQ(headerPieces(list->getRoot()), stock) << "the bar first, under its window";
    // A reward list writes its subtitle on the goods' window.
    grw::GlyphSheet glyphs;
    grw::Resource sheetResource;
    sheetResource.parts = grw::glyphSheetParts(glyphs);
    std::vector<std::uint8_t> sheetBytes = grw::writeResource(sheetResource).bytes;
    // The labels need a glyph sheet before their glyphs can be counted. The provider is built on a
    // pointer into sheetBytes, so those bytes have to stay alive and unchanged while it is used.
    GuiResourceProvider sheet(sheetBytes.data(), sheetBytes.size(), 0);
    auto* goods = util::asFontLabel(GuiActionObject::findById(windowAt(list->getRoot(), 641.0f), 1058));
    ASSERT_NE(goods, nullptr);
    goods->setSheet(&sheet);
    list->fillFromRewards(3, 1);
    EXPECT_EQ(goods->glyphCount(), 6) << "SWORDS";
    // The sheet is a local of this test, so it is taken off the label before the list goes on
    // without it. The held label below is treated the same way.
    goods->setSheet(nullptr);
    manager->destroyProduct(list->getId(), true);

    // The slot list of an item shop has its own headed bar, left.
    list = buyList("i");
    const std::vector<Piece> slots = {{907, -848, 187}, {1057, 114, 189}};
    std::vector<Piece> both = slots;
    both.insert(both.end(), stock.begin(), stock.end());
    EXPECT_EQ(headerPieces(list->getRoot()), both);
    manager->destroyProduct(list->getId(), true);

    // The sell list: the same stock header; the held column's title follows the category.
    auto* sell = new GuiMainShopSellList(nullptr, FixedName::fromText("s"), &timer);
    sell->open(true, true);
    frame();
    EXPECT_EQ(headerPieces(sell->getRoot()), stock);
    auto* held = util::asFontLabel(GuiActionObject::findById(windowAt(sell->getRoot(), 1170.0f), 1828));
    ASSERT_NE(held, nullptr);
    held->setSheet(&sheet);
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    // Starts at 1 because the cursor already stands on the first category, the weapons. The glyph
    // count is enough to tell the titles apart: "QTY" has 3, "HELD" has 4 and no title has 0.
    for (std::int32_t row = 1; row < GuiMainShopSellList::kCategories; ++row) {
        sell->moveDown(false);
        seen.push_back({sell->currentKind(), held->glyphCount()});
    }
    // Shields and abilities count pieces (QTY), materials and other items stacks (HELD);
    // consumables show their slots without a title.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, 3}, {5, 3}, {3, 4}, {7, 4}, {0, 0}}));
    held->setSheet(nullptr);
    manager->destroyProduct(sell->getId(), true);
}

// A row grows to 4/3 of its size, and a long name would then run into the price. The cell narrows
// the name so that its own scale x text width x row scale comes to exactly the allowed width.
TEST_F(GuiShopPartsTest, AGrowingSellRowHoldsItsNameToItsWidth) {
    GuiMainSellListCell cell;
    ShopRowLook look;
    std::snprintf(look.name, sizeof look.name, "%s", std::string(40, 'W').c_str());
    look.price = 5;
    cell.show(look);
    // The width is measured from look.name and not from the 40 letters, because snprintf may have
    // cut them to the size of the field.
    const float width = float(GuiFont::textWidth(manager->getFont(cell.nameLabel()->fontSlot + 1), 0, look.name, false, 0));
    ASSERT_GT(width * 1.3333334f, GuiMainSellListCell::kMaxNameWidth) << "the name must be long enough to bite";
    cell.setRowScale(1.3333334f);
    EXPECT_NEAR(cell.nameLabel()->scaleX * width * 1.3333334f, GuiMainSellListCell::kMaxNameWidth, 0.01f);
    std::snprintf(look.name, sizeof look.name, "W");
    cell.show(look);
    cell.setRowScale(1.3333334f);
    // The narrowing is worked out anew for each name: after the long one, the short name is back
    // at full width.
    EXPECT_EQ(cell.nameLabel()->scaleX, 1.0f) << "a short name grows with its row";
}


// The buy list over the demo's own "gr_mainmenu", as the game builds it: each row's price and
// held count stand inside the windows of their column titles, the row's band reaches under
// every title, and a row the player cannot afford keeps its texts readable on that band while
// it still looks dimmed beside an affordable one.
class GuiShopDemoRowsTest : public GuiShopScreensTest {
protected:
    void SetUp() override {
        std::ifstream in(std::string(VIREO_DEMO_GUI) + "/mainmenu.gui", std::ios::binary);
        // A file that cannot be opened gives an empty vector, which the ASSERT below reports
        // before any screen is built on it.
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty());
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", bytes}});
        GuiShopScreensTest::SetUp();
    }
    // A colour as drawn (the resource counts 0x80 as full) and its relative luminance.
    static double shopRowLuminance(const std::uint8_t rgb[3], bool resourceScale) {
        double sum = 0.0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i) {
            const double c = std::min(255.0, double(rgb[i]) * (resourceScale ? 2.0 : 1.0)) / 255.0;
            // Turns an sRGB value into linear light before weighting it, with the straight part
            // for very dark values. A channel at half, 128 of 255, comes to about 0.22 and not
            // 0.5.
            sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    }
    // The brighter value always goes on top, so the order of the arguments does not matter. Equal
    // colours give 1, and white on black gives 1.05 / 0.05 = 21.
    static double shopRowContrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }
};

TEST_F(GuiShopDemoRowsTest, EachValueStandsUnderItsTitleAndARowSheCannotAffordStillReads) {
    using namespace gui_shop_screens_test;
    items({item("it_mat", 3, 30), item("it_dear", 3, 5000)});
    shops({shop("s", 1, {{"it_mat", 0}, {"it_dear", 0}})});
    bags().setEntry(3, 0, FixedName::fromText("it_mat"), 7);
    bags().setEntry(3, 1, FixedName::fromText("it_dear"), 2);
    GuiMainShopBuyList* list = buyList("s");
    // Gives the list time to finish opening, since the checks read world positions and not the
    // places set inside a row.
    for (int i = 0; i < 20; ++i) frame();
    GuiActionObject* priceTitle = windowAt(list->getRoot(), util::kShopPriceTitleX);
    GuiActionObject* heldTitle = windowAt(list->getRoot(), util::kShopHeldTitleX);
    ASSERT_NE(priceTitle, nullptr);
    ASSERT_NE(heldTitle, nullptr);
    GuiActionObject::Vector priceLo, priceHi, heldLo, heldHi;
    priceTitle->getBounds(&priceLo, &priceHi);
    heldTitle->getBounds(&heldLo, &heldHi);
    EXPECT_FLOAT_EQ(heldHi.x - heldLo.x, util::kShopColumnTitleWidth) << "the titles' windows are this wide";

    std::int32_t checked = 0;
    for (std::int32_t i = 0; i < GuiMainShopBuyList::kCells; ++i) {
        GuiMainBuyListCell* cell = list->cell(i);
        // There can be more cells than goods; a cell without a name shows nothing and has no
        // columns to check.
        if (cell == nullptr || cell->look().name[0] == 0) continue;
        SCOPED_TRACE(cell->look().name);
        ++checked;
        // Element 3 of the world matrix holds the translation, so this is the row's place on the
        // screen with all its parents included.
        const float row = cell->worldMatrix[3].x;
        EXPECT_FLOAT_EQ(row, util::kShopListX);
        const float price = cell->priceLabel()->worldMatrix[3].x, held = cell->heldLabel()->worldMatrix[3].x;
        EXPECT_GE(price, priceLo.x) << "the price starts left of its title";
        EXPECT_LT(price, priceHi.x);
        EXPECT_GE(held, heldLo.x) << "the held count stands left of its title";
        EXPECT_LE(held + float(cell->heldLabel()->boxWidth), heldHi.x);
        EXPECT_GT(held, price) << "the held count left of the price";
        // The affordable item is held 7 times and the expensive one twice, so this also shows that
        // each count stands in its own row.
        EXPECT_STREQ(cell->heldText(), cell->look().enabled ? "07" : "02");
        // The band under the row: from the list's start under every title.
        GuiActionObject* part = cell->getFirstChild();
        ASSERT_NE(part, nullptr);
        GuiPrimitiveRectangle* band = util::asRectangle(part->getFirstChild());
        ASSERT_NE(band, nullptr);
        // The band has to reach the right edge of the last title, or the held count would stand on
        // the bare background.
        EXPECT_GE(row + float(band->width), heldHi.x) << "the band ends before the held title does";
        // Its texts against the band: white when she can afford it, dimmed but readable when not.
        const double backdrop = shopRowLuminance(band->corners[0], true);
        const double name = shopRowLuminance(cell->nameLabel()->colors[0], false);
        const double value = shopRowLuminance(cell->priceLabel()->colors[0], false);
        EXPECT_GE(shopRowContrast(name, backdrop), 3.0);
        EXPECT_GE(shopRowContrast(value, backdrop), 3.0);
        if (!cell->look().enabled) {
            // A luminance under 0.5 makes the name clearly darker than white, while the contrast
            // of at least 3 above keeps it readable. Changing the disabled colour or the band has
            // to respect both limits.
            EXPECT_LT(name, 0.5) << "a row she cannot afford looks like one she can";
        }
    }
    // Confirms that both goods went through the loop and that neither was skipped as an empty
    // cell.
    EXPECT_EQ(checked, 2);
    EXPECT_FALSE(list->cell(1)->look().enabled) << "5,000 D is more than her 1,000";
    manager->destroyProduct(list->getId(), true);
}

}  // namespace
}  // namespace vireo::gui::test
