// The ability list over the party's ability bag and the ability items' manager, with a battle
// port double: which owned items become rows under the options, the cells' colours, the
// scroll bar by size, the moves and the use question with its answers.
#include "../../../db/DbSheetFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/tarka/battle/PauseMenu.h>
#include <app/common/gui/ports/GuiBattlePort.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainAbilityList.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/main/RegionSettings.h>

#include <set>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using List10 = GuiMainAbilityListDefault<10>;
using Impl10 = GuiMainAbilityListImpl<10>;

class AbilityPort final : public GuiBattlePort {
public:
    bool canUseAbility(const FixedName& a) override { return usable.count(a.c_str()) != 0; }
    bool isClockStopped() override { return clockStopped; }
    bool useAbility(const FixedName& a) override {
        used.push_back(a.c_str());
        return true;
    }
    std::set<std::string> usable;
    std::vector<std::string> used;
    bool clockStopped = false;
};

// The names of the sounds the list played (the windows' own opening sound left out).
class ListSounds final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override {
        if (std::string(name.c_str()) != "system_sys_opn") names.push_back(name.c_str());
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(names);
        return out;
    }
    std::vector<std::string> names;
};

std::vector<std::string> soundsOf(std::initializer_list<std::int32_t> types) {
    std::vector<std::string> out;
    for (std::int32_t t : types) out.push_back(GuiManager::soundName(t));
    return out;
}

struct Receiver final : IUseAbilityEvent {
    void onAbilityUsed(const FixedName& a) override { names.push_back(a.c_str()); }
    std::vector<std::string> names;
};

class GuiMainAbilityListTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        db::DatabasePartyManager::createInstance();
        db::DatabaseAbilityItemManager::createInstance();
        texts = plainTable({{"$restart_04", "Yes|No"},
                                                            {"$f_sty_01", "(none)"},
                                                            {"$f_ite_20", std::string("Use \xf4\x40?", 8)},
                                                            {"$f_menu_mes_00", "Not now."},
                                                            {"$btl_msg_00", std::string("Time stands: \xf4\x40?", 16)}});
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
        setGuiBattlePort(&port);
    }
    void TearDown() override {
        setGuiBattlePort(nullptr);
        GuiSystemWindowTest::TearDown();
        db::DatabaseAbilityItemManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        main::testing::resetRegionSettings();
    }
    static db::ItemBag* bag() { return db::DatabasePartyManager::instance()->itemBags().bag(5); }
    // An owned ability item of that name in the next bag entry; its id value.
    std::int32_t own(const char* itemName, bool equipped = false, std::uint8_t level = 1) {
        db::AbilityId id;
        db::DatabaseAbilityItemManager::instance()->addAbilityItem(&id, FixedName::fromText(itemName), false);
        EXPECT_FALSE(id.isNone());
        // Without the growth sheet the item holds no ability: it carries one of its own name.
        db::AbilityItem* item = db::DatabaseAbilityItemManager::instance()->getItem(id);
        db::AbilityItem::Stored stored = item->stored();
        stored.itemName = stored.abilityName = FixedName::fromText(itemName);
        stored.level = level;
        if (equipped) stored.flags |= db::AbilityItem::kEquipped;
        item->restore(stored);
        bag()->setEntry(next_++, id.getName(), 1);
        return id.value();
    }
    static std::vector<std::string> rows(const Impl10& list) {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < list.count(); ++i) out.push_back(list.getEntry(i).c_str());
        return out;
    }

    AbilityPort port;
    std::int32_t next_ = 0;
    // The manager reads the text table where it lies: it lives as long as the test.
    std::vector<std::uint8_t> texts;
};

TEST_F(GuiMainAbilityListTest, OwnedItemsBecomeRowsByTheOptions) {
    const std::int32_t a = own("ab_a");
    own("ab_b", true);
    const std::int32_t c = own("ab_c");
    const std::int32_t d = own("ab_d");
    own("ab_b");
    db::DatabaseParty* party = db::DatabasePartyManager::instance()->currentParty();
    ASSERT_NE(party, nullptr);
    party->setStyleAbility(0, 0, a);
    party->setStyleAbility(0, 2, c);
    party->setStyleAbility(0, 3, d);
    struct Case {
        const char* what;
        std::uint32_t options;
        std::int32_t compare;  // bag entry of the compare item, -1 none
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"every item", Impl10::kNoStyle, -1, {"ab_a", "ab_b", "ab_c", "ab_d", "ab_b"}},
        {"the empty row first", Impl10::kNoStyle | Impl10::kEmptyFirstRow, -1, {"", "ab_a", "ab_b", "ab_c", "ab_d", "ab_b"}},
        {"style 0's other buttons left out while editing button 1", 0u | (1u << 5), -1, {"ab_b", "ab_b"}},
        // Binding an item to a style equips it: only the second copy of ab_b is free.
        {"equipped left out", Impl10::kNoStyle | Impl10::kNoEquipped, -1, {"ab_b"}},
        {"other copies of the compare item only", Impl10::kNoStyle | Impl10::kOnlyCopies, 1, {"ab_b"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        List10 list(0, 31, 0, -1);
        list.options = k.options;
        list.compareItem = k.compare >= 0 ? db::AbilityId::fromName(bag()->getEntry(k.compare).name).slot() : -1;
        list.rebuild(-1);
        EXPECT_EQ(rows(list), k.rows);
        EXPECT_NE(list.options & Impl10::kItemKeys, 0u);
    }
}

TEST_F(GuiMainAbilityListTest, AnEmptyBagGivesTheEmptyRowAndAFullOneStopsAt410) {
    {
        List10 list(0, 31, 0, -1);
        list.options |= Impl10::kEmptyFirstRow;
        list.rebuild(-1);
        EXPECT_EQ(list.count(), 1);
        GuiString name;
        EXPECT_STREQ(list.getDisplayName(0, &name), "(none)");
        EXPECT_FALSE(list.scrollBarShown());
        port.usable.clear();
        list.confirmUse(nullptr);
        frame();
        EXPECT_EQ(list.questionId(), -1) << "the empty row asks nothing";
    }
    for (int i = 0; i < 416; ++i) own(("ab_" + std::to_string(i)).c_str());
    List10 list(0, 31, 0, -1);
    EXPECT_EQ(list.count(), 410);
}

TEST_F(GuiMainAbilityListTest, TheScrollBarShowsPastTheVisibleRowsAndMovesWrapOnAPressOnly) {
    for (int i = 0; i < 10; ++i) own(("ab_" + std::to_string(i)).c_str());
    {
        List10 list(0, 31, 0, -1);
        EXPECT_EQ(list.count(), 10);
        EXPECT_FALSE(list.scrollBarShown());
        EXPECT_FALSE(list.previousRow(true)) << "no wrap on a repeat";
        EXPECT_TRUE(list.previousRow(false));
        EXPECT_EQ(list.cursor(), 9);
    }
    own("ab_10");
    List10 list(0, 31, 0, -1);
    EXPECT_TRUE(list.scrollBarShown());
    EXPECT_TRUE(list.pageDown());
    EXPECT_EQ(list.cursor(), 10);
    EXPECT_EQ(list.top(), 1);
}

TEST_F(GuiMainAbilityListTest, CellsGreyWhatCannotBeUsed) {
    own("ab_a");
    own("ab_b");
    port.usable = {"ab_b"};
    List10 list(0, 31, 0, -1);
    list.options |= Impl10::kGreyUnusable;
    list.refreshCells();
    EXPECT_EQ(list.cell(0).textColour, 0xff404040u);
    EXPECT_FALSE(list.cell(0).enabled);
    EXPECT_EQ(list.cell(1).textColour, 0xffffffffu);
    EXPECT_TRUE(list.cell(1).enabled);
    EXPECT_EQ(list.cell(2).levelValue, GuiAbilityListCell::kLevelHidden) << "past the end";
}

TEST_F(GuiMainAbilityListTest, TheUseQuestionUsesOnYesOnlyAndAGoneListLeavesNoListener) {
    own("ab_a");
    port.usable = {"ab_a"};
    for (const std::int32_t choice : {1, 0}) {
        SCOPED_TRACE(choice);
        port.used.clear();
        Receiver r;
        List10 list(0, 31, 0, -1);
        list.confirmUse(&r);
        ASSERT_GE(list.questionId(), 0);
        EXPECT_TRUE(list.markerShown());
        auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(list.questionId(), false));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(std::string(w->message()), "Use ab_a?");
        // Under the menu's model layer (6), which hides what is drawn higher; it keeps running
        // while the battle's pause holds the other screens.
        EXPECT_EQ(w->getDrawLayer(), 6u);
        EXPECT_TRUE(w->flags() & GuiProduct::kFlagKeepsRunning);
        w->setCursorIndex(choice);
        w->decide();
        EXPECT_FALSE(list.markerShown());
        EXPECT_EQ(port.used.size(), choice == 0 ? 1u : 0u);
        EXPECT_EQ(r.names, choice == 0 ? std::vector<std::string>{"ab_a"} : std::vector<std::string>{});
        for (int i = 0; i < 3; ++i) frame();
    }
    Receiver r;
    auto* list = new List10(0, 31, 0, -1);
    list->confirmUse(&r);
    const std::int32_t id = list->questionId();
    delete list;
    if (auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false))) {
        w->setCursorIndex(0);
        w->decide();
    }
    EXPECT_TRUE(r.names.empty());
}

// The shops' value columns: a composition the party cannot make greys its row and disables
// it, any value column hides the level, and 0x800000 leaves the price text empty.
TEST_F(GuiMainAbilityListTest, AShopValueColumnDisablesARefusedCompositionAndHidesTheLevel) {
    own("ab_a");
    own("ab_a");
    own("ab_b", false, 5);
    struct Case {
        const char* what;
        std::uint32_t mode;
        bool noValueText;
        bool enabled[3];  // the two copies of ab_a, then the lone ab_b
    };
    const Case cases[] = {
        {"synthesis: only what has another copy", Impl10::kSynthesisValueMode, false, {true, true, false}},
        {"synthesis without the price text", Impl10::kSynthesisValueMode, true, {true, true, false}},
        {"level-up: not past the last level", Impl10::kLevelUpValueMode, false, {true, true, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        List10 list(0, 31, 0, -1);
        list.options = (list.options & ~Impl10::kValueModeBits) | (k.mode << Impl10::kValueModeShift) |
                       (k.noValueText ? Impl10::kNoValueText : 0u);
        list.refreshCells();
        ASSERT_EQ(list.count(), 3);
        for (std::int32_t row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const GuiAbilityListCell& c = list.cell(row);
            EXPECT_EQ(c.enabled, k.enabled[row]);
            EXPECT_EQ(c.textColour, k.enabled[row] ? 0xffffffffu : 0xff404040u);
            EXPECT_EQ(c.outlineColour, c.textColour);
            EXPECT_EQ(c.levelValue, GuiAbilityListCell::kLevelHidden);
            EXPECT_EQ(std::string(c.valueText.text() ? c.valueText.text() : "").empty(), k.noValueText);
        }
    }
    // Without a value column the level shows.
    List10 plain(0, 31, 0, -1);
    plain.refreshCells();
    EXPECT_EQ(plain.cell(0).levelValue, 1);
    EXPECT_EQ(plain.cell(2).levelValue, 5);
    EXPECT_TRUE(plain.cell(2).enabled);
}

// Moves sound only when the cursor moved: the cursor sound a row, the page sound a page.
// Decide on the empty row beeps and asks nothing; on an ability the battle refuses it opens
// the refusal notice instead of the question.
TEST_F(GuiMainAbilityListTest, MovesSoundOnlyWhenTheyMoveAndRefusedDecidesBeepOrExplain) {
    ListSounds sounds;
    setGuiSoundPort(&sounds);
    {
        List10 empty(0, 31, 0, -1);
        empty.options |= Impl10::kEmptyFirstRow;
        empty.rebuild(-1);
        sounds.take();
        empty.confirmUse(nullptr);
        frame();
        EXPECT_EQ(empty.questionId(), -1);
        EXPECT_EQ(empty.openWindowId(), -1);
        EXPECT_EQ(sounds.take(), soundsOf({73}));
    }
    for (int i = 0; i < 11; ++i) own(("ab_" + std::to_string(i)).c_str());
    {
        List10 list(0, 31, 0, -1);
        sounds.take();
        EXPECT_FALSE(list.previousRow(true));
        EXPECT_TRUE(sounds.take().empty()) << "no move on a repeat at the top";
        EXPECT_TRUE(list.nextRow(false));
        EXPECT_EQ(sounds.take(), soundsOf({5}));
        EXPECT_TRUE(list.pageDown());
        EXPECT_EQ(sounds.take(), soundsOf({29}));
        EXPECT_FALSE(list.pageDown()) << "already on the last row";
        EXPECT_FALSE(list.nextRow(true));
        EXPECT_TRUE(sounds.take().empty());
        EXPECT_TRUE(list.pageUp());
        EXPECT_EQ(sounds.take(), soundsOf({29}));

        // ab_0 under the cursor, refused by the battle.
        list.setCursor(0);
        port.usable.clear();
        list.confirmUse(nullptr);
        frame();
        EXPECT_EQ(list.questionId(), -1);
        const std::int32_t notice = list.openWindowId();
        auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(notice, false));
        ASSERT_NE(w, nullptr) << "the refusal notice";
        EXPECT_EQ(std::string(w->message()), "Not now.");
        EXPECT_TRUE(port.used.empty());
    }
    setGuiSoundPort(nullptr);
}

// The character set: the leader's learned abilities that have a menu use, by their sort
// value; without it, the others after the empty row. An ability without a row is left out.
class GuiMainAbilityListSheetTest : public GuiMainAbilityListTest {
protected:
    void SetUp() override {
        GuiMainAbilityListTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::DatabaseMenu::createInstance();
        const std::map<std::string, std::string> learnable = {{"u1ComAbility", "1"}};
        auto with = [&](std::map<std::string, std::string> v) {
            v.insert(learnable.begin(), learnable.end());
            return v;
        };
        db::test::addSheet("r_bt_ability", {{"m_b", with({{"u4MenuCategory", "1"}, {"i12MenuSortNo", "30"}})},
                                            {"m_a", with({{"u4MenuCategory", "2"}, {"i12MenuSortNo", "10"}})},
                                            {"plain", with({{"u8AbilityKind", "2"}})},
                                            {"m_c", with({{"u4MenuCategory", "3"}, {"i12MenuSortNo", "20"}})},
                                            {"m_stop", with({{"u4MenuCategory", "1"}, {"i12MenuSortNo", "40"},
                                                             {"u8AbilityKind", "17"}})},
                                            // Learned only where a test asks for it.
                                            {"rk_rank", with({{"u4MenuCategory", "1"}, {"i12MenuSortNo", "5"}})}});
        db::test::addSheet("r_party", {{"p_hy", {{"sCharaSpecId", "cs_hero"}}}});
        db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
        const std::int32_t hero = party->addMember(FixedName::fromText("p_hy"));
        ASSERT_EQ(1, db::joinParty(hero, -1, -1));
        ASSERT_TRUE(db::setPartyLeader(hero));
        for (const char* a : {"m_b", "plain", "m_a", "ghost", "m_c", "m_stop"})
            party->getMember(hero)->learnAbility(FixedName::fromText(a));
    }
    void TearDown() override {
        GuiMainAbilityListTest::TearDown();
        db::DatabaseMenu::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
    }
};

TEST_F(GuiMainAbilityListSheetTest, TheCharacterSetListsMenuAbilitiesBySortValue) {
    List10 list(1, -1, 0, -1);
    EXPECT_NE(list.options & Impl10::kCharacterSet, 0u);
    EXPECT_EQ(rows(list), (std::vector<std::string>{"m_a", "m_c", "m_b", "m_stop"}));
    EXPECT_EQ(list.options & Impl10::kItemKeys, 0u);
    list.options &= ~Impl10::kCharacterSet;
    list.collectCharacterAbilities(db::getPartyLeader());
    EXPECT_EQ(rows(list), (std::vector<std::string>{"", "plain"}));
}

// A first-use class 2 ability asked while the battle pause stands, the world clock stopped and
// the difficulty above easy asks the stopped-time question; otherwise the plain use question.
TEST_F(GuiMainAbilityListSheetTest, TheStoppedTimeQuestionNeedsThePauseTheStoppedClockAndClassTwo) {
    port.usable = {"m_stop", "m_a"};
    struct Case {
        const char* ability;
        bool paused, stopped;
        const char* question;
    };
    const Case cases[] = {
        {"m_stop", true, true, "Time stands: "},
        {"m_stop", false, true, "Use "},
        {"m_stop", true, false, "Use "},
        {"m_a", true, true, "Use "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ability) + (c.paused ? " paused" : "") + (c.stopped ? " stopped" : ""));
        port.clockStopped = c.stopped;
        tarka::battle::PauseMenu* pause = c.paused ? api::openBattlePauseMenu() : nullptr;
        if (c.paused) {
            ASSERT_NE(pause, nullptr);
        }
        frame();
        {
            List10 list(1, -1, 0, -1);
            for (std::int32_t row = 0; row < list.count(); ++row)
                if (list.getEntry(row) == FixedName::fromText(c.ability)) list.setCursor(row);
            list.confirmUse(nullptr);
            auto* w = dynamic_cast<GuiMessageWindow*>(manager->findProduct(list.questionId(), false));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(std::string(w->message()).rfind(c.question, 0), 0u) << w->message();
        }
        // The pause goes with the main menu it stands on.
        if (pause != nullptr) api::closeBattlePauseMenu();
        for (int i = 0; i < 60 && manager->getMainMenu() != nullptr; ++i) frame();
        for (int i = 0; i < 3; ++i) frame();
    }
}

// An item that holds its ability's record carries the mark: a usable one in the extra
// colours, an unusable one grey all the same; an item without a record keeps the plain
// colours. A rank row shows the custom label with icon 41.
TEST_F(GuiMainAbilityListSheetTest, TheExtraAbilityColoursOnlyOnUsableRowsAndARankRowShowsTheLabel) {
    own("m_a");
    own("m_b");
    own("ab_none");
    // As a load does: each item finds its ability's record.
    db::DatabaseAbilityItemManager::instance()->resolveRecords();
    port.usable = {"m_a", "ab_none"};
    {
        List10 list(0, 31, 0, -1);
        list.options |= Impl10::kGreyUnusable;
        list.refreshCells();
        ASSERT_EQ(list.count(), 3);
        struct Row {
            bool highlight, enabled;
            std::uint32_t text, outline;
        };
        const Row want[] = {{true, true, 0xffdcffffu, 0xff60dcdcu},
                            {true, false, 0xff404040u, 0xff404040u},
                            {false, true, 0xffffffffu, 0xffffffffu}};
        for (std::int32_t row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const GuiAbilityListCell& c = list.cell(row);
            EXPECT_EQ(c.highlight, want[row].highlight);
            EXPECT_EQ(c.enabled, want[row].enabled);
            EXPECT_EQ(c.textColour, want[row].text);
            EXPECT_EQ(c.outlineColour, want[row].outline);
        }
    }
    db::DatabasePartyManager::instance()->getMember(db::getPartyLeader())->learnAbility(FixedName::fromText("rk_rank"));
    List10 list(1, -1, 0, -1);
    ASSERT_GT(list.count(), 1);
    ASSERT_EQ(std::string(list.getEntry(0).c_str()), "rk_rank") << "first by its sort value";
    list.customLabel = FixedName::fromText("$rank_up");
    list.refreshCells();
    EXPECT_EQ(list.cell(0).icon, 41);
    EXPECT_STREQ(list.cell(0).nameText.text(), "$rank_up");
    EXPECT_FALSE(list.cell(0).highlight);
    GuiString name;
    EXPECT_STREQ(list.getDisplayName(0, &name), "$rank_up");
    EXPECT_NE(list.cell(1).icon, 41);
}

}  // namespace
}  // namespace vireo::gui::test
