// The customisation shop over fixture sheets (a shop, an upgradable weapon and shield with
// their stage tables and material), writer-made planning parts, the real party bags, money and
// menu record, the system windows and a sound recorder: the upgrade check and the item list's
// workshop rules, the planning frame's steps, edits and commit, the shop's command rows, its
// greeting, its messages for pieces at the top or at zero, the commit's notice with the piece
// before and after, the trophies, the tutorial's answers and gift, and a shop closed under its
// question.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/CustomStatusFrame.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainItemListCell.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/CustomShopMenu.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/ItemStatusInfo.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::test {
namespace custom_shop_test {

using db::test::Row;
using tarka::field::CustomShopMenu;

// Stands in for the sound output and keeps the names in the order played. Tests compare whole
// lists, so an extra or doubled sound fails as well as a missing one.
class ShopSounds final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    // Hands over the names gathered so far and empties the record, leaving out the two system
    // window sounds, so the lists in the tests hold just the sounds of the step under test. It is
    // also called for the emptying alone before such a step.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (n != "system_sys_opn" && n != "system_sys_cls") out.push_back(n);
        names.clear();
        return out;
    }
    std::vector<std::string> names;
};

// Global because the trophy sink is a plain function pointer and has no place to carry the fixture
// along. SetUp empties it before each test.
std::vector<std::int32_t> gShopTrophies;
void recordShopTrophy(std::int32_t index) { gShopTrophies.push_back(index); }

// A text node needs a style in its tail, which is added here, so the parts below can name just an
// id, a parent and a place.
grw::Component label(std::int32_t id, std::int32_t parent, float x, float y = 0.0f) {
    grw::Component c = guiNode(5, id, parent, x, y);
    c.tail = grw::textStyle(grw::TextStyle{});
    return c;
}

// "gr_mainmenu": the planning row 2161 with its six columns, the decide entry 2229, the edit
// panel 2174, the compact bars 2519, the status row 1918 and the titles 740 and 755.
std::vector<std::uint8_t> planningParts() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 2161, -1));
    // The order of this array is the order from left to right, 60 apart, and it is not the order
    // of the ids: 2169 comes fourth and 2171 last.
    const std::int32_t columns[6] = {2168, 2170, 2172, 2169, 2186, 2171};
    for (int i = 0; i < 6; ++i) r.components.push_back(label(columns[i], 2161, 60.0f * float(i)));
    r.components.push_back(guiNode(1, 2229, -1));
    r.components.push_back(label(2233, 2229, 8.0f));
    r.components.push_back(guiNode(1, 2174, -1));
    // Places follow from the ids: 2178 at 0, 2179 at 100 and 2180 at 200.
    for (const std::int32_t id : {2178, 2179, 2180}) r.components.push_back(label(id, 2174, float(id - 2178) * 100.0f));
    r.components.push_back(guiNode(1, 2519, -1));
    r.components.push_back(guiNode(1, 25190, 2519));
    for (const std::int32_t id : {2529, 2525, 2521, 2533, 2537}) r.components.push_back(guiNode(1, id, 2519));
    r.components.push_back(guiNode(1, 1918, -1));
    const std::int32_t rowColumns[5] = {1919, 1920, 1922, 1921, 1923};
    for (int i = 0; i < 5; ++i) r.components.push_back(label(rowColumns[i], 1918, 60.0f * float(i)));
    for (const std::int32_t id : {740, 755}) {
        r.components.push_back(guiNode(1, id, -1));
        // The title's label takes an id made from its parent, so 740 gets 7401 and 755 gets 7551,
        // both clear of the other ids in this resource.
        r.components.push_back(label(id * 10 + 1, id, 8.0f));
    }
    r.components.push_back(guiNode(1, 2288, -1));
    // The frame lists' row with its label and its colour strip.
    r.components.push_back(guiNode(1, 1308, -1));
    r.components.push_back(label(1324, 1308, 1069.0f));
    r.components.push_back(guiNode(1, 1313, 1308, 1040.0f));
    return grw::writeResource(r).bytes;
}

// SetUp gives each of these ids its own name without the dollar sign as its text. A test that
// expects "shop_mes_33" is therefore checking that the text of "$shop_mes_33" was looked up and
// shown.
const char* const kShopTexts[] = {"$shop_00",     "$shop_01",     "$shop_02",     "$shop_67",     "$shop_71",
                                  "$shop_mes_32", "$shop_mes_33", "$shop_mes_34", "$shop_mes_35", "$shop_mes_36",
                                  "$shop_mes_39", "$shop_mes_47", "$shop_69",     "$shop_73",     "$shop_94",
                                  "$shop_cus",    "$m_cus_wbt00_10", "$wmtut_cus_00"};

// Puts a real shop on top of real databases filled from tiny sheets. The numbers are chosen to be
// traced by hand: a weapon starts with attack 30 and magic 10, rises 2 a step, and reaches its
// limits of 40 and 20 after five steps of each.
class CustomShopMenuTest : public GuiSystemWindowTest {
protected:
    // The region settings and the package are ready before the base SetUp runs, so the system
    // windows it brings up find their parts. After that come the sheets, then the databases that
    // read them, and last the state a test starts from: 1000 money, the fined flag on, the
    // tutorial seen and the shop visited.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", planningParts()}});
        GuiSystemWindowTest::SetUp();
        // Sheets of an earlier test are dropped before the new manager is made, so the rows added
        // below are the only ones.
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // The shop's category 5 is what the manager reports as the shop kind, and its save index 3
        // is the place where its visit is recorded.
        db::test::addSheet("r_shop", {Row{"shop_cus", {{"sShopNameStrId", "$shop_cus"}, {"u3Category", "5"}, {"u8SaveIndex", "3"}}}});
        // Two weapons with equal values are needed because the tutorial accepts only "wea_ea08";
        // "wea_plain" is the one it has to refuse.
        db::test::addSheet("r_item", {Row{"wea_ea08", {{"u8ItemCategory", "1"}}}, Row{"wea_plain", {{"u8ItemCategory", "1"}}},
                                      Row{"shi_up", {{"u8ItemCategory", "9"}}}, Row{"mat_ore", {{"u8ItemCategory", "3"}}}});
        // A stage of attack steps (2 each, one ore and 100 each, up to 40 from 30) and of
        // magic steps (2 each, three ores and 50 each, up to 20 from 10); 20 steps at most.
        db::test::addSheet("r_bt_upgrade", {Row{"up_w0", {{"sPhyAtkItemId", "mat_ore"}, {"u6PhyAtkItemCount", "1"},
                                                          {"u16PhyAtkDovin", "100"}, {"i16PhyAtkLimit", "40"},
                                                          {"sMagAtkItemId", "mat_ore"}, {"u6MagAtkItemCount", "3"},
                                                          {"u16MagAtkDovin", "50"}, {"i16MagAtkLimit", "20"},
                                                          {"u16UpgradeLimit", "20"}}},
                                            Row{"up_s0", {{"sMaxHpItemId", "mat_ore"}, {"u6MaxHpItemCount", "1"},
                                                          {"u16MaxHpDovin", "10"}, {"i16MaxHpLimit", "110"},
                                                          {"u16UpgradeLimit", "20"}}}});
        // One ore raises a value by 2. The rate of 100 means that a step taken back returns all of
        // its ore, so two steps back give two ores.
        db::test::addSheet("r_item_mat", {Row{"mat_ore", {{"iUpgradeModVal", "2"}, {"u8DowngradeRate", "100"}}}});
        // Both weapons share one stage table. The shield has a single value, which goes from 100
        // to 110, so its planning page has one row where a weapon has two.
        db::test::addSheet("r_itemwp", {Row{"wea_ea08", {{"i16AttackModVal", "30"}, {"i16MagicModVal", "10"}, {"sUpgradeId", "up_w0"}}},
                                        Row{"wea_plain", {{"i16AttackModVal", "30"}, {"i16MagicModVal", "10"}, {"sUpgradeId", "up_w0"}}},
                                        Row{"shi_up", {{"u4WeaponKind", "3"}, {"i16HpModVal", "100"}, {"sUpgradeId", "up_s0"}}}});
        // The version is taken from the schema, so the sheet text keeps matching it when the
        // schema's version changes.
        db::test::addSheetText("sheet r_eventflag\nversion " +
                                   std::to_string(ds::findResidentSchema("r_eventflag")->version) +
                                   "\nfield iFlagIndex\nrow flg_sys_fined 5\n",
                               "r_eventflag", "r_eventflag");
        db::DatabasePartyManager::createInstance();
        db::DatabaseEquipmentManager::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        db::DatabaseConfig::createInstance();
        // The bar separates the two choices of a question; lastMessage() joins them the same way,
        // which gives strings such as "shop_mes_34|Yes|No".
        std::vector<std::pair<std::string, std::string>> texts = {{"$restart_04", "Yes|No"}};
        for (const char* id : kShopTexts) texts.push_back({id, id + 1});
        // The table's bytes live in the fixture and so outlast the call that adds them.
        texts_ = plainTable(texts);
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts_.data(), texts_.size()), 0);
        setGuiSoundPort(&sounds);
        db::setTrophyProgressSink(&recordShopTrophy);
        gShopTrophies.clear();
        // Ten attack steps would cost exactly this much, so money does not stand in the way unless
        // a test lowers it.
        db::setDovin(1000);
        setFined(true);
        // The tutorial was seen and the shop visited unless a test says otherwise.
        db::setMenuStateBit(CustomShopMenu::kTutorialBit, true);
        const FixedName shop = FixedName::fromText("shop_cus");
        db::setShopVisited(&shop);
    }
    // The sink and the sound port go first. The base then takes the windows down while the
    // databases still exist, since a shop records its visit when it is destroyed, and only after
    // that are the databases removed.
    void TearDown() override {
        db::setTrophyProgressSink(nullptr);
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        db::DatabaseConfig::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        db::DatabaseEquipmentManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    static void setFined(bool on) {
        const FixedName fined = FixedName::fromText("flg_sys_fined");
        db::setEventFlag(&fined, on ? 1 : 0);
    }
    // The assertion ends only this helper. The test itself runs on, marked as failed.
    static void give(const char* item, std::int32_t count) {
        const FixedName n = FixedName::fromText(item);
        ASSERT_TRUE(db::addItem(&n, count, 0));
    }
    static std::int32_t owned(const char* item) { return db::ItemRef(FixedName::fromText(item)).getBagCount(); }
    // A weapon or shield put into its bag: its equipment id's name.
    static FixedName piece(const char* name) {
        // Adding an item does not say which equipment entry it became. The search takes the first
        // entry with the same name that has no upgrades and was not handed out before, so two
        // calls for the same weapon give two different pieces.
        db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
        const FixedName item = FixedName::fromText(name);
        EXPECT_TRUE(db::addItem(&item, 1, 0)) << name;
        for (std::int32_t id = 0; id < db::kEquipmentCount; ++id) {
            const db::EquipmentEntry* e = equipment->getEntry(id);
            // An entry can exist without an upgrade record, hence the null check before its count
            // is read.
            if (e != nullptr && e->name == item && equipment->getUpgrade(id) != nullptr &&
                equipment->getUpgrade(id)->upgradeCount == 0 && !taken_[id]) {
                taken_[id] = true;
                return db::EquipmentId::getName(id);
            }
        }
        // The failure is only recorded, since a function with a return value cannot use a fatal
        // assertion. The caller goes on with an empty name.
        ADD_FAILURE() << "no piece for " << name;
        return FixedName{};
    }
    // Points at the manager's own record and not at a copy: upgrade() called through it changes
    // the very piece that the shop lists.
    static db::EquipmentUpgrade* instanceOf(const FixedName& piece) {
        return db::DatabaseEquipmentManager::instance()->getUpgrade(db::EquipmentId::fromName(piece));
    }
    // Opens the shop and runs frames until it is active, 60 at most. The sounds of the opening are
    // thrown away, so a test starts with an empty record.
    CustomShopMenu* openShop() {
        auto* shop = new CustomShopMenu(nullptr, "shop_cus");
        frame();
        shop->open(true, true);
        for (int i = 0; i < 60 && shop->stateByte() != GuiProduct::kActive; ++i) frame(20.0f);
        EXPECT_EQ(shop->stateByte(), GuiProduct::kActive);
        frame();
        sounds.take();
        return shop;
    }
    // Keeps the last match of the walk, so the order of live() decides which window counts as the
    // newest. Closed windows are passed over even when they are still listed.
    GuiMessageWindow* newestWindow() {
        GuiMessageWindow* newest = nullptr;
        for (GuiProduct* p : live())
            if (auto* w = dynamic_cast<GuiMessageWindow*>(p); w && w->stateByte() != GuiProduct::kClosed) newest = w;
        return newest;
    }
    // Runs a frame first, so a window requested just before has its text. The choices are added
    // after the message, each behind a bar; without any window the result is an empty string.
    std::string lastMessage() {
        frame();
        GuiMessageWindow* w = newestWindow();
        if (w == nullptr) return "";
        std::string text = w->message() ? w->message() : "";
        for (std::int32_t i = 0; i < w->choiceCount(); ++i) text += std::string("|") + w->choice(i);
        return text;
    }
    // A negative choice cancels the window, any other puts the cursor there and decides. The two
    // frames afterwards give the answer time to reach the shop and the shop time to act on it.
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
    // From the commands to the item list of the kind row in the command's mode.
    void toItems(CustomShopMenu* shop, std::int32_t command, std::int32_t kindRow) {
        // The command is found by its id, because its row number depends on the fined flag. The
        // kind is then reached by that many presses of Down from the first row.
        shop->commandList()->setCursor(shop->commandList()->findIndexByValue(command));
        shop->onDecide();
        ASSERT_EQ(shop->state(), CustomShopMenu::kKinds);
        for (std::int32_t i = 0; i < kindRow; ++i) shop->onDown(false);
        shop->onDecide();
        ASSERT_EQ(shop->state(), CustomShopMenu::kItems);
        // Lets the list settle for a frame and drops the sounds of the way here, so the next
        // take() holds only what the test does itself.
        frame();
        sounds.take();
    }
    // Looks at the object's own flag alone; a visible object under a hidden parent counts as not
    // hidden.
    static bool hidden(const GuiActionObject* object) { return (object->flags & kObjectHidden) != 0; }
    // Returns the ids in row order, and an empty list for a missing list, which then fails the
    // comparison instead of crashing.
    static std::vector<std::int32_t> rowIds(GuiMainMenuList* list) {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; list && i < list->count(); ++i) ids.push_back(list->itemValue(i));
        return ids;
    }
    // "(none)" marks a missing row, label or text, so it cannot be mistaken for a label that is
    // present but empty.
    static std::string text(const StatusRow* row, int column) {
        return row != nullptr && row->labels[column] != nullptr && row->labels[column]->textId != nullptr
                   ? row->labels[column]->textId
                   : "(none)";
    }

    ShopSounds sounds;
    std::vector<std::uint8_t> texts_;
    // Static because piece() is static, so its marks outlive a test while the databases are made
    // anew. Tests that use piece() clear it first; otherwise an id handed out in an earlier test
    // would be skipped.
    static inline bool taken_[db::kEquipmentCount] = {};
};

// ---- the upgrade check and the item list's rules ----

TEST_F(CustomShopMenuTest, TheUpgradeCheckGivesEachCodeByMoneyAndMaterial) {
    // The marks belong to the databases of the previous test and mean nothing for the ones SetUp
    // has just made.
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    db::EquipmentUpgrade* instance = instanceOf(weapon);
    ASSERT_NE(instance, nullptr);
    EquipmentUpgradeCost cost;
    cost.fill(instance);
    EXPECT_EQ(cost.position, 0) << "the attack steps come first";
    EXPECT_EQ(cost.price, 100);
    EXPECT_EQ(cost.names[0], FixedName::fromText("mat_ore"));
    EXPECT_EQ(cost.counts[0], 1);
    struct Case {
        const char* what;
        // One attack step costs 100 and one ore. 99 gives code 1 although there is plenty of ore,
        // 100 without ore gives 2, and exactly 100 with exactly one ore is enough and gives 0.
        std::int32_t money, ore, code;
    } cases[] = {{"no money", 99, 5, 1}, {"no ore", 100, 0, 2}, {"both", 100, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::setDovin(c.money);
        const FixedName ore = FixedName::fromText("mat_ore");
        // All ore goes before each case, so the amount left by the case before cannot count in
        // this one.
        db::removeItems(&ore, owned("mat_ore"));
        if (c.ore > 0) give("mat_ore", c.ore);
        EXPECT_EQ(util::checkEquipmentUpgrade(instance), c.code);
    }
    // Null is an accepted argument with a code of its own, apart from the three results for a real
    // piece.
    EXPECT_EQ(util::checkEquipmentUpgrade(nullptr), -1);
    EXPECT_TRUE(util::isEquipmentAtZero(instance));
    EXPECT_FALSE(util::isEquipmentAtMaximum(instance));
    // Every attack and magic step made: nothing can rise any more.
    for (int i = 0; i < 10; ++i) {
        // Twenty calls but only ten steps: after five of each kind the value is at its limit and
        // further calls change nothing. That is why the count below is 10, well under the stage's
        // limit of 20 steps.
        instance->upgrade(0);
        instance->upgrade(1);
    }
    EXPECT_EQ(instance->upgradeCount, 10);
    EXPECT_TRUE(util::isEquipmentAtMaximum(instance));
    EXPECT_FALSE(util::isEquipmentAtZero(instance));
}

// Compares an untouched tutorial weapon in row 0 with a fully upgraded one in row 1. Upgrading
// greys the finished piece, downgrading the untouched one, the tutorial allows only its own
// weapon, and without a mode both rows can be used.
TEST_F(CustomShopMenuTest, TheItemListGreysByTheWorkshopsRules) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName tutorialWeapon = piece("wea_ea08");
    const FixedName plain = piece("wea_plain");
    db::EquipmentUpgrade* top = instanceOf(plain);
    for (int i = 0; i < 10; ++i) top->upgrade(0), top->upgrade(1);
    using Rules = GuiMainItemListImpl<9>;
    struct Case {
        const char* what;
        std::uint32_t flags;
        bool tutorialRow, plainRow;  // rows 0 (untouched) and 1 (at the top)
    } cases[] = {
        {"upgrade", Rules::kUpgradeMode, true, false},
        {"downgrade", Rules::kDowngradeMode, false, true},
        {"tutorial", Rules::kUpgradeMode | Rules::kTutorialMode, true, false},
        {"plain", 0, true, true},
    };
    // With no money the upgrade rows are still usable, which shows that these modes go by the
    // piece's steps and not by what the party can pay.
    db::setDovin(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiMainItemList<9> list;
        list.impl().flags = c.flags;
        // The category is set after the flags, so the list is filled under the rules of the case.
        list.impl().setCategory(1);
        list.resetToTop();
        ASSERT_EQ(list.impl().count, 2);
        EXPECT_EQ(list.impl().getEntry(0), tutorialWeapon);
        EXPECT_EQ(list.impl().isRowUsable(0), c.tutorialRow);
        EXPECT_EQ(list.impl().isRowUsable(1), c.plainRow);
    }
    // Price mode: usable only when the check passes (no money here).
    Rules price;
    // Price mode applies the same check as the upgrade codes: row 0 is greyed without money and
    // comes back once 100 and one ore are there.
    price.flags = Rules::kPriceMode;
    price.setCategory(1);
    EXPECT_FALSE(price.isRowUsable(0));
    db::setDovin(1000);
    give("mat_ore", 1);
    EXPECT_TRUE(price.isRowUsable(0));
    // Style mode lists the style's two pieces; rows past them are empty.
    Rules style;
    // The style is chosen before the category fills the list. A style offers two rows at most, so
    // asking for a third has to give an empty name and not read on.
    style.flags = Rules::kStyleMode;
    style.style = 0;
    style.setCategory(1);
    EXPECT_TRUE(style.getEntry(2).isEmpty());
}

// ---- the planning frame ----

TEST_F(CustomShopMenuTest, UpgradeStepsStopAtTheLimitsAndAtWhatThePartyCanPay) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    give("mat_ore", 3);
    // Money for two attack steps and half of a third, with ore for three: the third step fails on
    // money, while the magic step later fails on ore. Each limit is met on its own.
    db::setDovin(250);
    CustomStatusFrame frame(1, true);
    frame.build();
    frame.setItem(weapon);
    // Only values the piece has get a row. The decide entry comes after them, so with two rows it
    // is row 2.
    ASSERT_EQ(frame.shownRows(), 2) << "attack and magic; no break bonus, no extra parameters";
    EXPECT_EQ(frame.selectedPosition(), 0);
    EXPECT_FALSE(frame.stepOne(false)) << "nothing to take back below the piece's own level";
    sounds.take();
    EXPECT_TRUE(frame.stepOne(true));
    EXPECT_TRUE(frame.stepOne(true));
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_cusor2", "menu_cusor2"}));
    EXPECT_FALSE(frame.stepOne(true)) << "a third step would cost 300 of 250";
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_beep"});
    EXPECT_EQ(frame.plan().stepCount, 2);
    EXPECT_EQ(frame.plan().plannedTotals[0], 2);
    EXPECT_EQ(frame.plan().plannedSteps[0][0], 2);
    // Two steps of 2 on top of 30. The row shows this planned value with the stage's limit, and
    // the gain of 4 beside it.
    EXPECT_EQ(frame.planRecord().getValue(0), 34);
    EXPECT_EQ(text(frame.row(0), 2), "34/40");
    EXPECT_EQ(text(frame.row(0), 3), "4");
    EXPECT_EQ(frame.upDownFrame()->newCount, 2);
    EXPECT_EQ(frame.upDownFrame()->cost, 200);
    // Magic needs three ores a step: one left after the attack's two.
    frame.moveRow(true, false);
    EXPECT_EQ(frame.selectedPosition(), 1);
    EXPECT_FALSE(frame.stepOne(true)) << "the ores are spoken for";
    // Ten steps that all fail beep; the decide entry takes no step.
    sounds.take();
    EXPECT_FALSE(frame.stepTen(true));
    // The single beep is the point: ten refused steps sound once, and not once for each.
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_beep"});
    // Moving down from magic leads to the decide entry. There it is lit at 255 while the rows go
    // down to 64, and one more move down returns to the first row.
    frame.moveRow(true, false);
    EXPECT_TRUE(frame.onDecideEntry());
    EXPECT_TRUE((frame.sourceFrame()->flags & kObjectHidden) != 0) << "the materials frame hides on the decide entry";
    EXPECT_EQ(frame.decideEntry()->baseColor[0], 255);
    EXPECT_EQ(frame.row(0)->container->baseColor[0], 64) << "every parameter row dimmed";
    EXPECT_EQ(frame.row(1)->container->baseColor[0], 64);
    frame.moveRow(true, false);
    EXPECT_EQ(frame.selectedRow(), 0) << "wraps to the first row";

    // With money for more, ten steps stop at the stage's five.
    db::setDovin(100000);
    give("mat_ore", 20);
    sounds.take();
    // The two steps planned before still count, so only three of the ten succeed and bring attack
    // from 34 to its limit of 40. The call still returns true, and its sound is another one than
    // that of single steps.
    EXPECT_TRUE(frame.stepTen(true));
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_so_carsol"});
    EXPECT_EQ(frame.plan().plannedTotals[0], 5);
    EXPECT_EQ(frame.planRecord().getValue(0), 40);
}

// A piece with two attack steps can be planned from 0 to those two and no further in this mode.
// The step count is signed: two steps back give -2, one step up again -1. Above the level the
// piece had, or below 0, a step is refused.
TEST_F(CustomShopMenuTest, DowngradeStepsStayBetweenZeroAndTheLevelBefore) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    db::EquipmentUpgrade* instance = instanceOf(weapon);
    instance->upgrade(0);
    instance->upgrade(0);
    CustomStatusFrame frame(1, false);
    frame.build();
    frame.setItem(weapon);
    // Taking steps back uses up no material, so the frame for the materials is not built at all.
    EXPECT_EQ(frame.sourceFrame(), nullptr) << "no materials frame when taking back";
    EXPECT_FALSE(frame.stepOne(true)) << "not above the level before the plan";
    EXPECT_TRUE(frame.stepOne(false));
    EXPECT_TRUE(frame.stepOne(false));
    EXPECT_FALSE(frame.stepOne(false)) << "not below 0 steps";
    EXPECT_EQ(frame.plan().stepCount, -2);
    EXPECT_EQ(frame.plan().plannedTotals[0], -2);
    EXPECT_TRUE(frame.stepOne(true)) << "back up towards the level before";
    EXPECT_EQ(frame.plan().stepCount, -1);
}

// beginEdit() has to remember the plan as it is at that moment. Here one step was kept by an
// earlier edit, two more are added in a second, and cancelling has to go back to one step and not
// to an empty plan.
TEST_F(CustomShopMenuTest, CancellingAnEditRestoresThePlanAndTheRecordExactly) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    give("mat_ore", 10);
    CustomStatusFrame frame(1, true);
    frame.build();
    frame.setItem(weapon);
    frame.beginEdit();
    frame.stepOne(true);
    frame.endEdit(false);
    const UpgradePlan kept = frame.plan();
    const db::EquipmentUpgrade keptRecord = frame.planRecord();
    frame.beginEdit();
    EXPECT_TRUE(frame.editing());
    // The edit panel is visible only during an edit, so this checks the switch on screen as well
    // as the state.
    EXPECT_FALSE((frame.editPanel()->flags & kObjectHidden) != 0);
    frame.stepOne(true);
    frame.stepOne(true);
    frame.endEdit(true);
    EXPECT_FALSE(frame.editing());
    // Compares every byte of the plan, so a member that the restore left out would show up even if
    // no other check names it.
    EXPECT_EQ(std::memcmp(&frame.plan(), &kept, sizeof kept), 0);
    EXPECT_EQ(std::memcmp(frame.planRecord().upgradeValue, keptRecord.upgradeValue, sizeof keptRecord.upgradeValue), 0);
    EXPECT_EQ(frame.planRecord().upgradeCount, keptRecord.upgradeCount);
}

// A commit checks the whole price before it touches anything. It is tried from the decide entry,
// whose row number equals shownRows(), and it is given the real record, while the planning worked
// on the frame's own.
TEST_F(CustomShopMenuTest, CommitPaysOnlyWhatThePlanCostsAndNothingWhenShort) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    db::EquipmentUpgrade* instance = instanceOf(weapon);
    give("mat_ore", 5);
    CustomStatusFrame frame(1, true);
    frame.build();
    frame.setItem(weapon);
    // An empty plan says so and does nothing.
    frame.setSelectedRow(frame.shownRows());
    // With no step planned the commit answers with a message and returns false.
    EXPECT_FALSE(frame.commit(instance));
    EXPECT_EQ(lastMessage(), "shop_mes_33");
    frame.setSelectedRow(0);
    frame.stepOne(true);
    frame.stepOne(true);
    frame.setSelectedRow(frame.shownRows());
    // The money spent elsewhere meanwhile: nothing is paid or taken.
    db::setDovin(150);
    // The two planned steps cost 200 and only 150 are left by now. Money, ore and the piece must
    // all be unchanged, since paying for part of a plan would leave them out of step.
    EXPECT_FALSE(frame.commit(instance));
    EXPECT_EQ(db::getDovin(), 150);
    EXPECT_EQ(owned("mat_ore"), 5);
    EXPECT_EQ(instance->upgradeCount, 0);
    db::setDovin(1000);
    EXPECT_TRUE(frame.commit(instance));
    // Two steps at 100 and one ore each: 1000 becomes 800, five ores become three, and attack
    // rises from 30 to 34.
    EXPECT_EQ(db::getDovin(), 800);
    EXPECT_EQ(owned("mat_ore"), 3);
    EXPECT_EQ(instance->upgradeCount, 2);
    EXPECT_EQ(instance->getValue(0), 34);

    // Taking both steps back returns their ores (the material's rate is 100 %).
    CustomStatusFrame back(1, false);
    back.build();
    back.setItem(weapon);
    // The way back through a second frame, made after the commit so that it starts from the
    // piece's new level of two steps.
    back.stepOne(false);
    back.stepOne(false);
    back.setSelectedRow(back.shownRows());
    EXPECT_TRUE(back.commit(instance));
    EXPECT_EQ(instance->upgradeCount, 0);
    EXPECT_EQ(instance->getValue(0), 30);
    EXPECT_EQ(owned("mat_ore"), 5);
    // Both steps used the same ore, so the returns are one entry with a count of 2 and not two
    // entries.
    ASSERT_EQ(back.downgradeItems().count, 1);
    EXPECT_EQ(back.downgradeItems().counts[0], 2);
    EXPECT_EQ(db::getDovin(), 600) << "a step back costs its stage's price too";
}

// ---- the shop ----

TEST_F(CustomShopMenuTest, TheCommandRowsFollowTheFinedFlagAndTheShopKindIsTheShops) {
    // Before the flag is set, commands 2 and 3 are left out and the last row moves up from place 4
    // to place 2. Rows must therefore be identified by their id.
    struct Case {
        bool fined;
        std::vector<std::int32_t> ids;
    } cases[] = {{false, {0, 1, 4}}, {true, {0, 1, 2, 3, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fined);
        setFined(c.fined);
        CustomShopMenu* shop = openShop();
        EXPECT_EQ(shop->kind, 12);
        EXPECT_EQ(manager->getShopKind(), 5);
        EXPECT_STREQ(shop->titleText(), "shop_cus");
        EXPECT_EQ(rowIds(shop->commandList()), c.ids);
        // The help follows the row's id, not its place.
        shop->commandList()->setCursor(2);
        // Down and Up return to the same row but make the shop refresh its help on the way. Place
        // 2 holds id 4 without the flag and id 2 with it, so the two cases expect different help
        // texts.
        shop->onDown(false);
        shop->onUp(false);
        EXPECT_STREQ(shop->helpText(), c.fined ? "$shop_62h" : "$shop_03h");
        // The shop is removed and a frame run before the next case opens its own, so two shops do
        // not stand side by side.
        manager->destroyProduct(shop->getId(), true);
        frame();
    }
}

// Follows the list to the planning page and back. The chosen second row moves from y 28 to the top
// while the others leave; cancelling has to bring every cell back to x 0 and its row's 28 per
// line.
TEST_F(CustomShopMenuTest, TheItemListSlidesAsideForThePlanningPageAndBackWithItsScrollBar) {
    std::memset(taken_, 0, sizeof taken_);
    piece("wea_ea08");
    piece("wea_plain");
    CustomShopMenu* shop = openShop();
    toItems(shop, CustomShopMenu::kUpgrade, CustomShopMenu::kWeapons);
    CustomShopMenu::ItemList* list = shop->itemList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->clipWidth, 1280) << "the rows leave across the screen, not at the list's edge";
    ASSERT_NE(list->scrollBar, nullptr);
    EXPECT_FLOAT_EQ(list->scrollBar->position.x, 531.0f);
    EXPECT_TRUE(hidden(list->scrollBar)) << "two rows fit";
    shop->onDown(false);  // the second row is the one planned
    shop->onDecide();
    ASSERT_EQ(shop->state(), CustomShopMenu::kRows);
    EXPECT_FALSE(hidden(list));
    // Gives the slide time to end, since the cells are checked at rest and not on their way.
    for (int i = 0; i < 20; ++i) frame(20.0f);
    // Every row but the chosen one has gone; the chosen one heads the planning page.
    for (std::int32_t i = 0; i < CustomShopMenu::ItemList::kVisible; ++i) {
        SCOPED_TRACE(i);
        GuiComponent* cell = list->cellAt(std::uint32_t(i));
        // Cell 1 is the chosen row, and each other cell has to be hidden, including those without
        // a piece in them.
        EXPECT_EQ(hidden(cell), i != 1);
        if (i == 1) {
            EXPECT_FLOAT_EQ(cell->position.y, 0.0f);
        }
    }
    shop->onCancel();
    ASSERT_EQ(shop->state(), CustomShopMenu::kItems);
    for (int i = 0; i < 20; ++i) frame(20.0f);
    // All visible cells are checked and not just the two filled ones, because a cell left hidden
    // would be missing once the list has more rows.
    for (std::int32_t i = 0; i < CustomShopMenu::ItemList::kVisible; ++i) {
        SCOPED_TRACE(i);
        GuiComponent* cell = list->cellAt(std::uint32_t(i));
        EXPECT_FALSE(hidden(cell));
        EXPECT_FLOAT_EQ(cell->position.x, 0.0f);
        EXPECT_FLOAT_EQ(cell->position.y, 28.0f * float(i));
    }
    manager->destroyProduct(shop->getId(), true);
    frame();
}

// Works on the edge itself, nine pieces and then ten, with a shop opened anew for each. give() is
// enough here because the test needs the number of pieces and not their ids.
TEST_F(CustomShopMenuTest, TheScrollBarShowsFromTheTenthRow) {
    // Nine weapons fit the list's nine rows; the tenth needs the bar.
    for (std::int32_t i = 0; i < 9; ++i) give("wea_plain", 1);
    for (const bool tenth : {false, true}) {
        SCOPED_TRACE(tenth);
        // Adds to the nine from before the loop, so the second round has ten.
        if (tenth) give("wea_plain", 1);
        CustomShopMenu* shop = openShop();
        toItems(shop, CustomShopMenu::kUpgrade, CustomShopMenu::kWeapons);
        ASSERT_EQ(shop->itemList()->impl().count, tenth ? 10 : 9);
        ASSERT_NE(shop->itemList()->scrollBar, nullptr);
        EXPECT_EQ(!hidden(shop->itemList()->scrollBar), tenth);
        manager->destroyProduct(shop->getId(), true);
        frame();
    }
}

// Slot 0 of a style holds its garb and slot 1 its weapon. Styles 0 and 2 have slot 0 filled and
// are listed; style 1 has only a weapon and is left out. Row 1 of the page is therefore style 2,
// and names, colours and the item list have to follow the style and not the row.
TEST_F(CustomShopMenuTest, TheStylePageListsTheStylesWithAGarbInTheirColours) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    const std::int32_t id = db::EquipmentId::fromName(weapon);
    db::resetAllStyles();
    // Style 1 has no garb: a weapon alone does not make a style.
    db::setStyleEquipment(0, 0, id);
    // The weapon's id is used for both slots; in slot 0 it merely fills the garb's place, which is
    // enough for the style to be listed.
    db::setStyleEquipment(1, 1, id);
    db::setStyleEquipment(2, 0, id);
    db::setStyleEquipment(2, 1, id);
    db::setStyleName(0, "Alpha");
    db::setStyleName(2, "Gamma");
    CustomShopMenu* shop = openShop();
    // Done by hand and not with toItems(), because choosing the third kind leads to the page of
    // styles before the items.
    shop->commandList()->setCursor(shop->commandList()->findIndexByValue(CustomShopMenu::kUpgrade));
    shop->onDecide();
    shop->onDown(false);
    shop->onDown(false);
    shop->onDecide();
    ASSERT_EQ(shop->state(), CustomShopMenu::kStyles);
    GuiMainMenuFrameList* styles = shop->styleList();
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->count(), 2);
    EXPECT_EQ(styles->cursor(), 0);
    const std::int32_t expected[2] = {0, 2};
    for (std::int32_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(styles->itemValue(row), expected[row]);
        // Starts as all zeros, so it is an empty string should the call write nothing, and the
        // comparison then fails cleanly.
        char marked[66] = {};
        db::getStyleTextQuoted(expected[row], marked, sizeof marked);
        ASSERT_NE(styles->itemLabel(row)->textId, nullptr);
        EXPECT_STREQ(styles->itemLabel(row)->textId, marked);
        GuiActionObject* strip = GuiActionObject::findById(styles->itemFrame(row), util::kStyleRowColourPart);
        ASSERT_NE(strip, nullptr);
        const util::StyleColor c = util::getStyleColor(expected[row]);
        // Colour shares from 0 to 1 become steps up to 255; the tolerance of 1 allows for rounding
        // either way.
        EXPECT_NEAR(strip->baseColor[0], c.r * 255.0f, 1.0f);
        EXPECT_NEAR(strip->baseColor[1], c.g * 255.0f, 1.0f);
        EXPECT_NEAR(strip->baseColor[2], c.b * 255.0f, 1.0f);
    }
    // Style 0 has neither weapon nor shield: nothing to list, the decide is refused.
    EXPECT_EQ(shop->itemList()->impl().style, 0);
    // The list beside the page is already filled for the style under the cursor. Style 0 has no
    // piece to work on, so deciding there beeps and stays on the page.
    EXPECT_EQ(shop->itemList()->impl().count, 0);
    sounds.take();
    shop->onDecide();
    EXPECT_EQ(shop->state(), CustomShopMenu::kStyles);
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_beep"});
    // Down picks style 2, whose weapon is what the list shows; Up wraps back to it.
    shop->onDown(false);
    EXPECT_EQ(shop->itemList()->impl().style, 2);
    EXPECT_EQ(shop->itemList()->impl().count, 1);
    // There are two rows, so Down from the second comes back to the first, and Up from the first
    // goes to the second.
    shop->onDown(false);
    EXPECT_EQ(shop->itemList()->impl().style, 0) << "the cursor wraps";
    shop->onUp(false);
    EXPECT_EQ(shop->itemList()->impl().style, 2);
    // Style 2 has a weapon, so the same button that was refused for style 0 now opens the list.
    shop->onDecide();
    EXPECT_EQ(shop->state(), CustomShopMenu::kItems);
    manager->destroyProduct(shop->getId(), true);
    frame();
}

// The comparison belongs to one stay in the list. It is switched on, the list is left and entered
// again, and it has to be off; outside the list Select neither switches it nor makes a sound.
TEST_F(CustomShopMenuTest, SelectTurnsTheComparisonAndEnteringTheListTurnsItOff) {
    std::memset(taken_, 0, sizeof taken_);
    piece("wea_ea08");
    CustomShopMenu* shop = openShop();
    toItems(shop, CustomShopMenu::kUpgrade, CustomShopMenu::kWeapons);
    EXPECT_FALSE(shop->statusInfo().detailShown());
    shop->onSelect();
    EXPECT_TRUE(shop->statusInfo().detailShown());
    EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_page"});
    shop->onCancel();
    ASSERT_EQ(shop->state(), CustomShopMenu::kKinds);
    shop->onDecide();
    ASSERT_EQ(shop->state(), CustomShopMenu::kItems);
    EXPECT_FALSE(shop->statusInfo().detailShown()) << "a list entered again starts without the comparison";
    // Outside the list Select does nothing.
    shop->onCancel();
    sounds.take();
    shop->onSelect();
    EXPECT_FALSE(shop->statusInfo().detailShown());
    EXPECT_TRUE(sounds.take().empty());
    manager->destroyProduct(shop->getId(), true);
    frame();
}

// SetUp marks the shop as visited, so the mark at save index 3 is taken away first. The second
// round depends on the first: destroying that shop sets the mark again, and the next one starts at
// its commands.
TEST_F(CustomShopMenuTest, TheGreetingShowsOnTheFirstVisitOnly) {
    const FixedName shopName = FixedName::fromText("shop_cus");
    db::setShopUnlockedAt(3, false);
    EXPECT_FALSE(db::isShopVisited(&shopName));
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first);
        auto* shop = new CustomShopMenu(nullptr, "shop_cus");
        // Read before open(), since the constructor already decides between the greeting and the
        // commands.
        EXPECT_EQ(shop->state(), first ? CustomShopMenu::kGreeting : CustomShopMenu::kCommands);
        frame();
        shop->open(true, true);
        for (int i = 0; i < 30; ++i) frame(20.0f);
        if (first) {
            EXPECT_EQ(lastMessage(), "shop_mes_47");
            EXPECT_EQ(shop->state(), CustomShopMenu::kGreetingWait);
            // The greeting is ended by removing its window from outside, and the shop has to
            // notice that and move on. The frames after it give it the time to do so.
            manager->destroyProduct(shop->messageId(), true);
            frame();
            frame();
            EXPECT_EQ(shop->state(), CustomShopMenu::kCommands);
        }
        manager->destroyProduct(shop->getId(), true);
        frame();
        EXPECT_TRUE(db::isShopVisited(&shopName)) << "visited once destroyed";
    }
}

// The two refusals mirror each other: ten steps made and nothing left to upgrade, none made and
// nothing to take back. Either way the shop shows a message, stays in the list and builds no
// planning page, while the decide sound is still the normal one.
TEST_F(CustomShopMenuTest, APieceAtTheTopOrAtZeroAnswersWithItsMessageAndStays) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    db::EquipmentUpgrade* instance = instanceOf(weapon);
    struct Case {
        std::int32_t command;
        std::int32_t steps;
        const char* message;
    } cases[] = {{CustomShopMenu::kUpgrade, 10, "shop_mes_32"}, {CustomShopMenu::kDowngrade, 0, "shop_mes_35"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Both cases use the same piece, so its count and values are cleared together; clearing
        // only one would leave a record that contradicts itself.
        instance->upgradeCount = 0;
        std::memset(instance->upgradeValue, 0, sizeof instance->upgradeValue);
        // Five rounds of one attack and one magic step make the ten steps that bring both values
        // to their limits.
        for (int i = 0; i < c.steps / 2; ++i) instance->upgrade(0), instance->upgrade(1);
        CustomShopMenu* shop = openShop();
        toItems(shop, c.command, CustomShopMenu::kWeapons);
        shop->onDecide();
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(shop->state(), CustomShopMenu::kItems);
        EXPECT_EQ(shop->page(3), nullptr);
        EXPECT_EQ(sounds.take(), std::vector<std::string>{"menu_kettei2"});
        // The message window goes before the shop that opened it, and the next case then starts
        // without either.
        manager->destroyProduct(shop->messageId(), true);
        manager->destroyProduct(shop->getId(), true);
        frame();
    }
}

// Walks the whole way of a purchase: choose the piece, edit the attack row by one step, keep it,
// go down past magic to the decide entry and answer the question. It is first cancelled and then
// accepted, to show that nothing is paid before the answer.
TEST_F(CustomShopMenuTest, AnUpgradeCommitsThroughItsQuestionAndShowsThePieceBeforeAndAfter) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    db::EquipmentUpgrade* instance = instanceOf(weapon);
    give("mat_ore", 5);
    CustomShopMenu* shop = openShop();
    toItems(shop, CustomShopMenu::kUpgrade, CustomShopMenu::kWeapons);
    shop->onDecide();
    ASSERT_EQ(shop->state(), CustomShopMenu::kRows);
    ASSERT_NE(shop->customFrame(), nullptr);
    shop->onDecide();  // edit the attack row
    ASSERT_EQ(shop->state(), CustomShopMenu::kEditing);
    // One press to the right plans one step, the same as stepOne(true) on the frame.
    shop->onRight(false);
    shop->onDecide();  // keep it
    ASSERT_EQ(shop->state(), CustomShopMenu::kRows);
    // Two presses, because a weapon has two value rows above the decide entry.
    shop->onDown(false);
    shop->onDown(false);
    ASSERT_TRUE(shop->customFrame()->onDecideEntry());
    shop->onDecide();
    EXPECT_EQ(lastMessage(), "shop_mes_34|Yes|No");
    // A cancelled question leaves the plan as it was.
    answer(shop->messageId(), -1);
    EXPECT_EQ(shop->state(), CustomShopMenu::kRows);
    EXPECT_NE(shop->page(3), nullptr);
    // The planned step is still there after the cancelled question, so the next decide can ask
    // again without a new edit.
    EXPECT_EQ(shop->customFrame()->plan().stepCount, 1);
    EXPECT_EQ(instance->upgradeCount, 0);
    shop->onDecide();
    answer(shop->messageId(), 0);
    EXPECT_EQ(instance->upgradeCount, 1);
    // One attack step at 100 out of the 1000 from SetUp.
    EXPECT_EQ(db::getDovin(), 900);
    EXPECT_STREQ(shop->noticeText(), "shop_69");
    ASSERT_NE(shop->beforeFrame(), nullptr);
    ASSERT_NE(shop->afterFrame(), nullptr);
    // The piece itself has already changed, so the frame for the time before needs a copy taken
    // ahead of the commit. The two frames then show +30 and +32.
    EXPECT_EQ(shop->beforeRecord().getValue(0), 30) << "the copy holds the values before";
    EXPECT_EQ(text(shop->afterFrame()->row(0), 2), "+32") << text(shop->afterFrame()->row(0), 2);
    EXPECT_EQ(text(shop->beforeFrame()->row(0), 2), "+30") << text(shop->beforeFrame()->row(0), 2);
    EXPECT_EQ(shop->state(), CustomShopMenu::kResultWait);
    api::closeNotice(true);
    // Closing the notice starts the way back to the list, which takes some frames; 40 is only an
    // upper bound.
    for (int i = 0; i < 40 && shop->state() != CustomShopMenu::kItems; ++i) frame(20.0f);
    EXPECT_EQ(shop->state(), CustomShopMenu::kItems);
    // A first weapon upgrade reports index 19 once and raises counter 0.
    EXPECT_EQ(gShopTrophies, std::vector<std::int32_t>{19});
    EXPECT_EQ(db::getUseCounter(0), 1);
    manager->destroyProduct(shop->getId(), true);
    frame();
}

// Counter 0 already stands at 29 from weapons, so a shared counter would reach 30 here. The shield
// raises counter 1 to 1 instead, and only index 20 is reported.
TEST_F(CustomShopMenuTest, TheThirtiethWeaponUpgradeRequestsItsTrophyAndShieldsCountApart) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName shield = piece("shi_up");
    // Makes sure that the piece lies in the shields' bag, category 9, before the shop is asked to
    // list it.
    ASSERT_EQ(db::DatabasePartyManager::instance()->itemBags().getEntry(9, 0).name, shield);
    for (int i = 0; i < 29; ++i) db::incrementUseCounter(0);
    give("mat_ore", 5);
    CustomShopMenu* shop = openShop();
    toItems(shop, CustomShopMenu::kUpgrade, CustomShopMenu::kShields);
    ASSERT_EQ(shop->itemList()->impl().getEntry(0), shield);
    shop->onDecide();
    ASSERT_EQ(shop->state(), CustomShopMenu::kRows);
    shop->onDecide();
    shop->onRight(false);
    shop->onDecide();
    // One press is enough here: the shield has only its HP row above the decide entry.
    shop->onDown(false);
    shop->onDecide();
    answer(shop->messageId(), 0);
    api::closeNotice(true);
    for (int i = 0; i < 40 && shop->state() != CustomShopMenu::kItems; ++i) frame(20.0f);
    EXPECT_EQ(gShopTrophies, std::vector<std::int32_t>{20}) << "the weapons' 29 do not count for shields";
    EXPECT_EQ(db::getUseCounter(1), 1);
    manager->destroyProduct(shop->getId(), true);
    frame();
}

// A step back ends with two notices in a row, first the result and then the material returned. The
// party starts without any ore, so the one it owns afterwards can only be the returned one.
TEST_F(CustomShopMenuTest, ADowngradeShowsTheReturnedMaterialsAfterItsNotice) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    db::EquipmentUpgrade* instance = instanceOf(weapon);
    instance->upgrade(0);
    CustomShopMenu* shop = openShop();
    toItems(shop, CustomShopMenu::kDowngrade, CustomShopMenu::kWeapons);
    shop->onDecide();
    shop->onDecide();
    // In this mode a press to the left plans a step, as one to the right does when upgrading.
    shop->onLeft(false);
    shop->onDecide();
    shop->onDown(false);
    shop->onDown(false);
    shop->onDecide();
    EXPECT_EQ(lastMessage(), "shop_mes_36|Yes|No");
    answer(shop->messageId(), 0);
    EXPECT_EQ(instance->upgradeCount, 0);
    EXPECT_EQ(owned("mat_ore"), 1);
    EXPECT_STREQ(shop->noticeText(), "shop_73");
    api::closeNotice(true);
    frame();
    frame();
    // The first notice is closed but the shop is not done: it waits on the second one and returns
    // to the list only after that is closed too.
    EXPECT_EQ(shop->state(), CustomShopMenu::kReturnsWait);
    EXPECT_TRUE(api::isNoticeShown()) << "the returns' notice";
    api::closeNotice(true);
    for (int i = 0; i < 40 && shop->state() != CustomShopMenu::kItems; ++i) frame(20.0f);
    // Taking a step back reports the weapons' index 19 as well, although the counter of upgrades
    // stays at 0.
    EXPECT_EQ(gShopTrophies, std::vector<std::int32_t>{19});
    EXPECT_EQ(db::getUseCounter(0), 0) << "only upgrades count";
    manager->destroyProduct(shop->getId(), true);
    frame();
}

// The question window is a product of its own and can outlive the shop by some frames. The plan
// holds one step that could be paid for, so an answer that still got through would show in the
// piece's count.
TEST_F(CustomShopMenuTest, AShopClosedUnderItsQuestionLeavesNoWindowCallingIt) {
    std::memset(taken_, 0, sizeof taken_);
    const FixedName weapon = piece("wea_ea08");
    give("mat_ore", 5);
    CustomShopMenu* shop = openShop();
    toItems(shop, CustomShopMenu::kUpgrade, CustomShopMenu::kWeapons);
    shop->onDecide();
    shop->onDecide();
    shop->onRight(false);
    shop->onDecide();
    shop->onDown(false);
    shop->onDown(false);
    shop->onDecide();
    // Read while the shop exists; the pointer must not be used after the next lines.
    const std::int32_t question = shop->messageId();
    ASSERT_GE(question, 0);
    manager->destroyProduct(shop->getId(), true);
    frame();
    // Both outcomes are accepted, a window already gone and one still there. In the second case
    // deciding it must have no effect.
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(question, false));
    if (window != nullptr) window->decide();  // would reach the freed shop through its listener
    frame();
    EXPECT_EQ(instanceOf(weapon)->upgradeCount, 0) << "nothing committed";
}

// ---- the tutorial ----

TEST_F(CustomShopMenuTest, TheTutorialsAnswerEndsItOrGivesExactlyTheFirstStepsCost) {
    struct Case {
        const char* what;
        std::int32_t choice;  // -1 cancelled, -3 the window destroyed from outside
        bool weapon, gift;
    };
    // Only "yes" with the weapon in the bag leads to the gift. The other four ways, a window
    // removed without any answer among them, have to end the tutorial for good and give nothing.
    const Case cases[] = {{"yes", 0, true, true},       {"yes without the weapon", 0, false, false},
                          {"no", 1, true, false},       {"cancelled", -1, true, false},
                          {"gone", -3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::setMenuStateBit(CustomShopMenu::kTutorialBit, false);
        db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
        // Weapons and materials, categories 1 and 3, are emptied so that neither the weapon nor
        // the gift of an earlier case counts in this one.
        for (std::int32_t k : {1, 3})
            for (std::int32_t i = 0; i < bags.getSizeWithOver(k); ++i) bags.setEntry(k, i, FixedName{}, 0);
        std::memset(taken_, 0, sizeof taken_);
        if (c.weapon) piece("wea_ea08");
        // Starting from 0 money and no ore, what the party owns afterwards is the gift itself.
        db::setDovin(0);
        // Holds for the case without the weapon as well: the tutorial may start, and only the
        // answer finds that it cannot go on.
        EXPECT_TRUE(CustomShopMenu::canStartTutorial());
        CustomShopMenu* shop = openShop();
        EXPECT_TRUE(shop->tutorial());
        // The question comes after the opening and the messages before it, so the wait is much
        // longer than elsewhere, and the state is asserted after it.
        for (int i = 0; i < 300 && shop->state() != CustomShopMenu::kTutorialAnswer; ++i) frame(20.0f);
        ASSERT_EQ(shop->state(), CustomShopMenu::kTutorialAnswer);
        EXPECT_EQ(lastMessage(), "m_cus_wbt00_10|Yes|No");
        const std::int32_t id = shop->messageId();
        // Under the main menu a question that stops with the other screens never answers.
        ASSERT_NE(manager->findProduct(id, false), nullptr);
        EXPECT_TRUE(manager->findProduct(id, false)->flags() & GuiProduct::kFlagKeepsRunning);
        if (c.choice == -3)
            manager->destroyProduct(id, true);
        else
            answer(id, c.choice);
        frame();
        // Choosing "yes" shows one more message whether or not the weapon is there. The case
        // without the weapon ends only after that message is gone.
        if (c.choice == 0) {
            ASSERT_EQ(shop->state(), CustomShopMenu::kTutorialGift);
            manager->destroyProduct(shop->messageId(), true);
            frame();
            frame();
        }
        if (c.gift) {
            EXPECT_TRUE(shop->tutorial());
            EXPECT_EQ(db::getDovin(), 100) << "the first attack step's price";
            EXPECT_EQ(owned("mat_ore"), 1) << "and its one ore";
            // The bit stays unset while the tutorial is under way, so the gift alone does not
            // count as having seen it.
            EXPECT_FALSE(db::getMenuStateBit(CustomShopMenu::kTutorialBit));
            for (int i = 0; i < 10 && shop->state() != CustomShopMenu::kTutorialCommandsWait; ++i) frame();
            manager->destroyProduct(shop->messageId(), true);
            frame();
            frame();
            EXPECT_EQ(shop->state(), CustomShopMenu::kCommands);
            sounds.take();
            // The cursor is put on the first row, which is not the upgrade command. Until the
            // tutorial's step is done, both this row and leaving by cancel are refused with a
            // beep.
            shop->commandList()->setCursor(0);
            shop->onDecide();
            EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_beep"}) << "only the upgrade row";
            shop->onCancel();
            EXPECT_EQ(sounds.take(), std::vector<std::string>{"system_me_beep"});
        } else {
            EXPECT_EQ(shop->state(), CustomShopMenu::kCommands);
            EXPECT_FALSE(shop->tutorial());
            EXPECT_TRUE(db::getMenuStateBit(CustomShopMenu::kTutorialBit)) << "never again";
            // Still at 0 and without ore: an ended tutorial must not have handed out any part of
            // the gift.
            EXPECT_EQ(db::getDovin(), 0);
            EXPECT_EQ(owned("mat_ore"), 0);
        }
        manager->destroyProduct(shop->getId(), true);
        frame();
    }
}

}  // namespace custom_shop_test
}  // namespace vireo::gui::test
