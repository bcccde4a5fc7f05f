// The status frames over writer-made "gr_mainmenu" rows and titles and "gr_btlparts01" arrows:
// the layout by anchor set, hidden rows and highlighting, the name widths, the arrows' blink
// phase, the comparison colours, the gauge points (also with no cost scale), a missing row part,
// the quest and growth frames over the party and the quest bits, and the quest menu around them.
#include "../../db/DbSheetFixture.h"
#include "../GuiWindowResources.h"
#include "../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiGauge.h>
#include <app/common/gui/component/AbilityStatusFrame.h>
#include <app/common/gui/component/BaseStatusFrame.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/component/GradeStatusFrame.h>
#include <app/common/gui/component/QuestStatusFrame.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestList.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestMenu.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/gui/util/ItemStatusInfo.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace vireo::gui::test {
namespace {

using db::test::Row;

// "gr_mainmenu": the row 1918 with its five column labels (the arrow anchor 1923 at (436, 2)),
// the titles 740 and 755 (each a plate holding a label); withRow false leaves the row out.
std::vector<std::uint8_t> mainMenuBytes(bool withRow) {
    // The ids and positions here are what the frames look up by number, so a changed id makes a
    // row, a title or a bar disappear from the tests below rather than fail to load.
    grw::Resource r;
    if (withRow) {
        r.components.push_back(guiNode(1, 1918, -1));
        // The positions are paired with the ids by index and do not rise with them: 1921 stands at
        // 370 and 1922 at 280. The last pair gives (436, 2), the point where the blink test
        // expects a change arrow.
        const float xs[5] = {0.0f, 28.0f, 370.0f, 280.0f, 436.0f};
        const std::int32_t ids[5] = {1919, 1920, 1921, 1922, 1923};
        for (int i = 0; i < 5; ++i) {
            grw::Component label = guiNode(5, ids[i], 1918, xs[i], 2.0f);
            label.tail = grw::textStyle(grw::TextStyle{});
            r.components.push_back(label);
        }
    }
    // The garb's button-ability row 1924, its labels in column order 1925, 1927, 1928, 1926
    // and 1929.
    r.components.push_back(guiNode(1, 1924, -1));
    {
        const float xs[5] = {0.0f, 350.0f, 28.0f, 280.0f, 436.0f};
        const std::int32_t ids[5] = {1925, 1926, 1927, 1928, 1929};
        for (int i = 0; i < 5; ++i) {
            grw::Component label = guiNode(5, ids[i], 1924, xs[i], 2.0f);
            label.tail = grw::textStyle(grw::TextStyle{});
            r.components.push_back(label);
        }
    }
    // The level bars 2181: a backing, then the five bars the gauges take.
    r.components.push_back(guiNode(1, 2181, -1));
    // The backing comes first among the children and is not one of the bars, so a gauge that took
    // children by position alone would be off by one.
    r.components.push_back(guiNode(1, 21810, 2181));
    for (const std::int32_t id : {2301, 2183, 2184, 2185, 2187}) r.components.push_back(guiNode(1, id, 2181));
    // The style parameters 1930: captions and numbers in the glyph font, icon labels, and
    // each number's arrow placeholder 40 units to its right.
    r.components.push_back(guiNode(1, 1930, -1));
    for (const std::int32_t id : {1931, 1932, 1948}) {
        grw::Component label = guiNode(6, id, 1930);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    // Each pair is a number label and its arrow placeholder, in the order of the frame's six
    // values. Pair 3 is {1940, 1941}, whose placeholder lands at (140, 60); the style test expects
    // the arrow of value 3 exactly there.
    const std::int32_t pairs[6][2] = {{1937, 1938}, {1935, 1936}, {1933, 1934}, {1940, 1941}, {1943, 1944}, {1946, 1947}};
    for (int i = 0; i < 6; ++i) {
        grw::Component number = guiNode(6, pairs[i][0], 1930, 100.0f, 20.0f * float(i));
        number.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(number);
        r.components.push_back(guiNode(1, pairs[i][1], 1930, 140.0f, 20.0f * float(i)));
    }
    for (const std::int32_t id : {1939, 1942, 1945}) {
        grw::Component label = guiNode(5, id, 1930);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    for (const std::int32_t id : {740, 755}) {
        r.components.push_back(guiNode(1, id, -1));
        // The label's id is built from its title's, giving 7401 and 7551, so the two titles do not
        // share a child id.
        grw::Component label = guiNode(5, id * 10 + 1, id, 8.0f, 2.0f);
        label.tail = grw::textStyle(grw::TextStyle{});
        r.components.push_back(label);
    }
    return grw::writeResource(r).bytes;
}

// "gr_btlparts01": the arrows 1394 and 1399, each with a looping action "loop" (id 2), and
// the style frame's gauge bar 2710 (its bar 2711 after a backing) with its frame 2704.
std::vector<std::uint8_t> arrowBytes() {
    grw::Resource r;
    // As with the level bars, 2711 is the second child of 2710, after a backing that the gauge has
    // to pass over.
    r.components.push_back(guiNode(1, 2710, -1));
    r.components.push_back(guiNode(1, 27100, 2710));
    r.components.push_back(guiNode(1, 2711, 2710));
    r.components.push_back(guiNode(1, 2704, -1));
    for (const std::int32_t id : {1394, 1399}) {
        grw::Component c = guiNode(1, id, -1);
        grw::Action loop;
        loop.name = "loop";
        loop.flags = 1;
        // Thirty frames make 500 ms at 60 frames a second, the same span after which a status
        // frame's blink time wraps. The phase test compares arrow times modulo 500 and depends on
        // the two agreeing.
        loop.endFrame = 30;
        grw::Track track;
        track.keyType = 12;
        grw::Key first, last;
        // The value falls from 1 to 0.5 over the loop, so the track has a real change to play.
        first.value = 1.0f;
        last.frame = 30;
        last.value = 0.5f;
        track.keys = {first, last};
        loop.tracks.push_back(track);
        c.actions.push_back(loop);
        r.components.push_back(c);
    }
    return grw::writeResource(r).bytes;
}

// A frame of four rows whose row 1 is declined.
class FourRowFrame : public BaseStatusFrame {
public:
    // Row 1 is the declined one because it has shown rows on both sides: the tests can see the
    // rows below move up and the shown-row count part from the row index.
    std::int32_t getRowCount() override { return 4; }
    bool setupRow(std::int32_t index) override { return index != 1; }
};

// The fixture builds a small game around the frames: fonts and GUI packages, datasheets, the
// party, equipment, menu and ability databases, and a text table. The static helpers turn sheet
// rows into a leader or into pieces the frames can show. Much of this state is process-wide, so
// TearDown has to put back what SetUp changed.
class StatusFrameTest : public GuiSystemWindowTest {
protected:
    void SetUp() override { setUpWith(true); }
    // The choice has to be made before the base SetUp runs, since the package bytes are handed
    // over ahead of it. That is why the flag is a parameter and the derived fixture overrides
    // SetUp, not a setting a test could change later.
    void setUpWith(bool withRow) {
        // The settings are cleared first so that a language left by an earlier test cannot leak
        // in; TearDown clears them again.
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        // Both font sizes share one set of metrics, so a width measured in a test does not depend
        // on which of the two a label picks for its glyph shapes.
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                        {"gr_mainmenu", mainMenuBytes(withRow)},
                                        {"gr_btlparts01", arrowBytes()}});
        GuiSystemWindowTest::SetUp();
        initDebugLog();
        // The switch is read before it is forced on, so TearDown can restore the earlier setting.
        // Tests that search the captured output need the log enabled.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        // Resident sheets from an earlier test are dropped before the manager is created. The rows
        // added next are then the ones the databases and frames find.
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // These are the start values the growth rows subtract: 500 HP, 5 gauge units, 40 strength
        // and 30 magic. Changing one of them shifts the expected differences in the growth test.
        db::test::addSheet("r_bt_chspec", {Row{"bs_hero", {{"u24MaxHp", "500"}, {"u12MaxQvt", "5"},
                                                           {"u16StatusStr", "40"}, {"u16StatusMgk", "30"}}}});
        // The link from the member to "bs_hero" is what lets a frame find the leader's start
        // values; makeLeader checks that it resolves.
        db::test::addSheet("r_party", {Row{"p_hy", {{"sBattleCharaSpecId", "bs_hero"}}}});
        // Weapons (kind 0) and shields (kind 3): wea_a with no break bonus and an extra HP
        // parameter, wea_b stronger with a break bonus of 15 %, shi_b stronger than shi_a.
        db::test::addSheet("r_item", {Row{"wea_a", {{"u8ItemCategory", "1"}}}, Row{"wea_b", {{"u8ItemCategory", "1"}}},
                                      Row{"wea_up", {{"u8ItemCategory", "1"}}}, Row{"mat_ore", {{"u8ItemCategory", "3"}}},
                                      Row{"mat_gem", {{"u8ItemCategory", "3"}}},
                                      Row{"shi_a", {{"u8ItemCategory", "9"}}}, Row{"shi_b", {{"u8ItemCategory", "9"}}},
                                      Row{"acc_two", {{"u8ItemCategory", "2"}}}, Row{"wea_ab", {{"u8ItemCategory", "1"}}}, Row{"acc_one", {{"u8ItemCategory", "2"}}},
                                      Row{"acc_none", {{"u8ItemCategory", "2"}}},
                                      Row{"cos_bare", {{"u8ItemCategory", "8"}}}, Row{"cos_full", {{"u8ItemCategory", "8"}}},
                                      Row{"i_guard", {{"u8ItemCategory", "5"}, {"u8MenuIcon", "40"}}},
                                      Row{"i_cure", {{"u8ItemCategory", "5"}, {"u8MenuIcon", "41"}}}});
        // Automatic abilities: one with its value in the caption, one without.
        db::test::addSheet("r_btautoablty", {Row{"au_vig", {{"sStringResId", "$au_vig"}, {"u9AutoAblKind", "1"},
                                                            {"i16AutoAblArgInt0", "50"}}},
                                             Row{"au_calm", {{"sStringResId", "$au_calm"}, {"u9AutoAblKind", "1"}}}});
        // Ability items: a guard (category 2) carrying au_calm, a cure (category 3) without.
        db::test::addSheet("r_bt_abi_grow", {Row{"ab_guard", {{"u2Category", "2"}}},
                                             Row{"ab_cure", {{"u2Category", "3"}, {"sRankupItem2", "mat_ore"},
                                                             {"u7RankupItemCount2", "3"}, {"sRankupItem3", "mat_ore"},
                                                             {"u7RankupItemCount3", "3"}}}});
        // These rows carry no fields. The abilities just have to exist under the names the item
        // sheet refers to.
        db::test::addSheet("r_bt_ability", {Row{"ab_guard", {}}, Row{"ab_cure", {}}});
        // The two items differ in level (3 against 2), in power and in the attached ability, so
        // one pair serves for a rise, a fall and an ability that is present on one side alone.
        db::test::addSheet("r_item_abi", {Row{"i_guard", {{"sAbilityId", "ab_guard"}, {"u4Lv", "3"}, {"u1Fixed", "1"},
                                                          {"iPower", "40"}, {"sPasvAbility", "au_calm"}}},
                                          Row{"i_cure", {{"sAbilityId", "ab_cure"}, {"u4Lv", "2"}, {"u1Fixed", "1"},
                                                         {"iPower", "10"}}}});
        // wea_up's first rank needs one ore per attack step and three per magic step.
        db::test::addSheet("r_bt_upgrade", {Row{"up_a0", {{"sPhyAtkItemId", "mat_ore"}, {"u6PhyAtkItemCount", "1"},
                                                          {"sMagAtkItemId", "mat_ore"}, {"u6MagAtkItemCount", "3"},
                                                          {"sRankupItem1", "mat_gem"}, {"u6RankupItem1Count", "2"},
                                                          {"u16UpgradeLimit", "20"}}}});
        // Fields left out count as no value, and the frames hide rows for them. So wea_a has no
        // break bonus, shi_a and shi_b share a speed of 5 to give an unchanged row, and cos_full
        // fills triangle and circle but leaves square and cross empty.
        db::test::addSheet("r_itemwp", {Row{"wea_a", {{"i16AttackModVal", "30"}, {"i16MagicModVal", "10"},
                                                      {"i16HpModVal", "50"}}},
                                        Row{"wea_up", {{"i16AttackModVal", "30"}, {"sUpgradeId", "up_a0"}}},
                                        Row{"wea_b", {{"i16AttackModVal", "45"}, {"i16MagicModVal", "10"},
                                                      {"iBreakBonus", "1500"}}},
                                        Row{"shi_a", {{"u4WeaponKind", "3"}, {"i16HpModVal", "100"},
                                                      {"i16QvtSpeedModVal", "5"}, {"iGuardModVal", "20"}}},
                                        Row{"shi_b", {{"u4WeaponKind", "3"}, {"i16HpModVal", "150"},
                                                      {"i16QvtSpeedModVal", "5"}, {"iGuardModVal", "30"}}},
                                        Row{"acc_two", {{"sAbility", "au_vig"}, {"sAbility2", "au_calm"}}},
                                        Row{"wea_ab", {{"i16AttackModVal", "30"}, {"sAbility", "au_vig"}, {"sAbility2", "ab_slash"}}},
                                        Row{"acc_one", {{"sAbility", "au_calm"}}},
                                        Row{"acc_none", {{"i16HpModVal", "5"}}},
                                        Row{"cos_bare", {{"u4WeaponKind", "2"}, {"i16QvtModVal", "3"}, {"i16QvtStartModVal", "20"}}},
                                        Row{"cos_full", {{"u4WeaponKind", "2"}, {"i16QvtModVal", "4"}, {"sAbility", "au_vig"},
                                                         {"sCosAbilityTri", "i_guard"}, {"sCosAbilityCir", "i_cure"}}}});
        // The managers are created once the sheets are filled and are destroyed in the reverse
        // order in TearDown.
        db::DatabasePartyManager::createInstance();
        db::DatabaseEquipmentManager::createInstance();
        db::DatabaseMenu::createInstance();
        db::DatabaseAbilityItemManager::createInstance();
        // The table is a member so that the pointer passed on stays valid for the whole test.
        // "$au_vig" has a %d for the ability's argument, "$au_calm" has none, and the style
        // frame's speed name is left out so that its row must do without.
        texts = plainTable({{"$f_qclear_01", "Requests"}, {"$f_mtxt_21", "GP"}, {"$f_sta_31", "HP"},
                            {"$au_vig", "Vigour +%d"}, {"$au_calm", "Calm"}, {"$ft_df000", "None"},
                            {"$f_sta_33", "Attack"}, {"$f_sta_34", "Magic"}});
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
        // Tests overwrite the cost unit in a cache that outlives them, so the value is kept here
        // for TearDown.
        savedUnit_ = db::battleConstantsCache().gpUnit;
    }
    void TearDown() override {
        db::battleConstantsCache().gpUnit = savedUnit_;
        // The base fixture is taken down while the databases still exist, so GUI objects that read
        // them go first.
        GuiSystemWindowTest::TearDown();
        db::DatabaseAbilityItemManager::destroyInstance();
        db::DatabaseMenu::destroyInstance();
        db::DatabaseEquipmentManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        // The earlier setting is put back, not simply switched off.
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        main::testing::resetRegionSettings();
    }
    // The hero as the current party's leader.
    static std::int32_t makeLeader() {
        // The member has to be in the party before it can be made its leader. The two expectations
        // stop a broken setup from showing up later as odd numbers in a frame.
        const std::int32_t hero = db::DatabasePartyManager::instance()->addMember(FixedName::fromText("p_hy"));
        db::joinParty(hero, -1, -1);
        db::setPartyLeader(hero);
        EXPECT_EQ(db::getPartyLeader(), hero);
        FixedName spec;
        EXPECT_STREQ(db::getMemberCharaSpecName(hero, &spec)->c_str(), "bs_hero");
        return hero;
    }
    // A piece of equipment made from its weapon row: its equipment id's name.
    static FixedName piece(const char* name) {
        // The result is the name of the new piece's equipment id, not the item name passed in.
        // Each call adds another piece. The upgrade record must exist because the weapon frame
        // takes its values and its comparison from one.
        db::DatabaseEquipmentManager* equipment = db::DatabaseEquipmentManager::instance();
        const std::int32_t id = equipment->addPiece(FixedName::fromText(name));
        EXPECT_NE(equipment->getUpgrade(id), nullptr) << name;
        return db::EquipmentId::getName(id);
    }
    // A garb or accessory: a piece without an upgrade record.
    static FixedName plainPiece(const char* name) {
        // No upgrade record is asked for here, so a valid id is the one thing to check.
        const std::int32_t id = db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText(name));
        EXPECT_GE(id, 0) << name;
        return db::EquipmentId::getName(id);
    }
    // An ability item made from its item row, as the style buttons hold them.
    static std::int32_t abilityItem(const char* name) {
        // The result is the numeric ability id. Callers that need a name, such as the item panel,
        // wrap it in db::AbilityId first.
        return db::DatabaseAbilityItemManager::instance()->addTemporaryAbilityItem(nullptr, FixedName::fromText(name)).value();
    }
    // A missing row, label or text reads "(none)", while a label with an empty text reads "". A
    // test that expects "" therefore fails if the column is gone.
    static std::string text(const StatusRow* row, int column) {
        return row != nullptr && row->labels[column] != nullptr && row->labels[column]->textId != nullptr
                   ? row->labels[column]->textId
                   : "(none)";
    }
    std::vector<std::uint8_t> texts;
    bool logWasOn_ = false;
    std::int32_t savedUnit_ = 0;
    // The capture lives as long as the fixture, so a test that counts messages clears it first to
    // drop those from setup.
    plat::os::testing::DebugOutputCapture capture_;
};

TEST_F(StatusFrameTest, AnchorSetsAndTitlesFollowTheLargeLayoutFlag) {
    // The first row's place is the frame's origin plus an offset that depends on the layout: 97 -
    // 425 = -328 and 338 - 311 = 27 for the small one, 789 - 786 = 3 and 113 - 88 = 25 for the
    // large one.
    struct Case {
        bool large;
        float originX, originY, firstX, firstY;
        std::int32_t titlePart;
    } cases[] = {{false, 425, 311, 97, 338, 740}, {true, 786, 88, 789, 113, 755}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.large ? "large" : "small");
        GpStatusFrame frame;
        // The large layout is the default, so the small case clears the bit. It does so before
        // build(), which picks the title part and the row anchors by it.
        if (!c.large) frame.statusFlags &= ~BaseStatusFrame::kFlagLarge;
        frame.build();
        frame.position = GuiActionObject::Vector(c.originX, c.originY, 0.0f, 1.0f);
        ASSERT_NE(frame.title(), nullptr);
        EXPECT_EQ(frame.title()->partsId, c.titlePart);
        EXPECT_EQ(frame.rowHeight(), 21);
        // The position asked for is in screen terms, so it includes the frame's own position set
        // above; the container further down is checked relative to the frame.
        const GuiActionObject::Vector at = frame.getRowPosition(0);
        EXPECT_FLOAT_EQ(at.x, c.firstX);
        EXPECT_FLOAT_EQ(at.y, c.firstY);
        // Two rows of 21 units each.
        EXPECT_FLOAT_EQ(frame.getRowPosition(2).y, c.firstY + 42.0f);
        // The row container sits at the first row's offset from the origin.
        const StatusRow* row = frame.row(0);
        ASSERT_NE(row, nullptr);
        EXPECT_FLOAT_EQ(row->container->position.x, c.firstX - c.originX);
        EXPECT_FLOAT_EQ(row->container->position.y, c.firstY - c.originY);
        EXPECT_EQ(row->largeLayout, c.large);
        EXPECT_EQ(text(row, 1), "GP");
        // This frame has no use for columns 3 and 4, and their labels are taken out rather than
        // left blank.
        EXPECT_EQ(row->labels[3], nullptr);
        EXPECT_EQ(row->labels[4], nullptr);
    }
}

TEST_F(StatusFrameTest, ADeclinedRowIsHiddenAndHighlightCountsShownRowsOnly) {
    FourRowFrame frame;
    frame.build();
    ASSERT_EQ(frame.rowCount(), 4);
    // The hidden row still counts: rowCount stays 4 and row(1) is still an object. Hiding affects
    // the display and the placing, not the indices.
    EXPECT_FALSE(frame.row(1)->shown());
    // Row 2 takes row 1's place.
    EXPECT_FLOAT_EQ(frame.row(2)->container->position.y, frame.row(0)->container->position.y + 21.0f);
    EXPECT_FLOAT_EQ(frame.row(3)->container->position.y, frame.row(0)->container->position.y + 42.0f);

    // The index counts shown rows, so 1 means row 2 here because row 1 is hidden. The other shown
    // rows are darkened to 64 in colour while their alpha stays at 255.
    frame.highlightRow(1);
    EXPECT_EQ(frame.row(2)->container->baseColor[0], 255);
    EXPECT_EQ(frame.row(0)->container->baseColor[0], 64);
    EXPECT_EQ(frame.row(3)->container->baseColor[0], 64);
    EXPECT_EQ(frame.row(0)->container->baseColor[3], 255);

    // With the second argument true the other rows are dimmed through alpha instead. Row 2's
    // colour is back at 255, so dimming left by the call before must be undone and not added to.
    frame.highlightRowWith(0, true);
    EXPECT_EQ(frame.row(0)->container->baseColor[3], 255);
    EXPECT_EQ(frame.row(2)->container->baseColor[3], 64);
    EXPECT_EQ(frame.row(2)->container->baseColor[0], 255);

    // An index of -1 picks no row and lifts the dimming from the shown ones.
    frame.highlightRowWith(-1, true);
    for (int i : {0, 2, 3}) EXPECT_EQ(frame.row(i)->container->baseColor[3], 255) << i;
}

TEST_F(StatusFrameTest, TheNameColumnIsSqueezedToItsWidth) {
    GpStatusFrame frame;
    frame.build();
    StatusRow* row = frame.row(0);
    ASSERT_NE(row, nullptr);
    // Sixty wide letters have to exceed the largest limit, 376. The assertion below guards this,
    // since a shorter text would not be squeezed and the expected scale would be wrong.
    const std::string name(60, 'W');
    // The width is measured in the slot after the label's fontSlot and unscaled, because the
    // squeeze is the limit divided by the natural width.
    const std::int32_t width = GuiFont::textWidth(
        manager->getFont(static_cast<GuiTextLabel*>(row->labels[1])->fontSlot + 1), 0, name.c_str(), false, 0);
    ASSERT_GT(width, 376);
    // A narrow name gets 240 in either layout. Otherwise the layout decides, with 376 for the
    // large one and 320 for the small one.
    struct Case {
        bool narrow, large;
        float limit;
    } cases[] = {{true, true, 240}, {true, false, 240}, {false, true, 376}, {false, false, 320}};
    constexpr std::uint32_t kDrawSwitch = GuiPrimitiveText::kDrawSwitch;
    for (const Case& c : cases) {
        row->narrowName = c.narrow;
        row->largeLayout = c.large;
        row->setText(1, name.c_str());
        // A text twice as wide as its limit would be drawn at scale 0.5.
        EXPECT_FLOAT_EQ(row->labels[1]->scaleX, c.limit / float(width)) << c.limit;
        // Squeezing also sets a draw option on the label, and a short text must clear it again, as
        // the lines after the loop check.
        EXPECT_NE(row->labels[1]->textOptions & kDrawSwitch, 0u) << c.limit;
    }
    // The same label is used again on purpose: the scale and the option from the long name must
    // not stay behind on a text that fits.
    row->setText(1, "GP");
    EXPECT_FLOAT_EQ(row->labels[1]->scaleX, 1.0f);
    EXPECT_EQ(row->labels[1]->textOptions & kDrawSwitch, 0u);
    // Under the large font every text carries the switch, squeezed or not.
    manager->setLargeFont(true);
    row->setText(1, "GP");
    EXPECT_NE(row->labels[1]->textOptions & kDrawSwitch, 0u);
    // The large font is a setting of the manager, so it is turned off again. Another setText is
    // needed before the label follows.
    manager->setLargeFont(false);
    row->setText(1, "GP");
    EXPECT_EQ(row->labels[1]->textOptions & kDrawSwitch, 0u);
    // A removed column takes no text.
    row->setText(3, "x");
    // Column 3's label was removed by the frame. Setting its text stores nothing, so callers need
    // not check for the label first.
    EXPECT_TRUE(row->texts[3].empty());
}

TEST_F(StatusFrameTest, ArrowsShareTheFramesBlinkPhaseAndAZeroChangeRemovesThem) {
    FourRowFrame frame;
    frame.build();
    // The blink time wraps at 500 ms: 700 leaves 200, and 300 more makes 500, which reads as 0.
    frame.update(700.0f);
    EXPECT_FLOAT_EQ(frame.blinkTime(), 200.0f);
    frame.update(300.0f);
    EXPECT_FLOAT_EQ(frame.blinkTime(), 0.0f);

    StatusRow* a = frame.row(0);
    StatusRow* b = frame.row(2);
    // The sign of the change picks the arrow and zero means none; the size of the change plays no
    // part.
    a->setChangeArrow(5, frame.blinkTime());
    ASSERT_NE(a->changeArrow, nullptr);
    EXPECT_EQ(a->changeArrow->partsId, BaseStatusFrame::kUpArrowPart);
    // The arrow hangs under the row's container, so it moves and hides together with the row.
    EXPECT_EQ(a->changeArrow->getParent(), a->container);
    EXPECT_FLOAT_EQ(a->changeArrow->position.x, 436.0f);
    EXPECT_FLOAT_EQ(a->changeArrow->position.y, 2.0f);
    // The first arrow has now run for 300 ms while the second is just being made. The second is
    // started at the frame's blink time instead of 0, or the two would flicker out of step.
    frame.update(300.0f);
    b->setChangeArrow(-3, frame.blinkTime());
    ASSERT_NE(b->changeArrow, nullptr);
    EXPECT_EQ(b->changeArrow->partsId, BaseStatusFrame::kDownArrowPart);
    const float ta = a->changeArrow->getActionTime(2), tb = b->changeArrow->getActionTime(2);
    // Adding 1000, two whole periods, keeps the argument of fmod positive when the second arrow's
    // time is the larger. In-step arrows differ by a multiple of 500, which leaves 0.
    EXPECT_NEAR(std::fmod(ta - tb + 1000.0f, 500.0f), 0.0f, 0.01f) << ta << " " << tb;

    a->setChangeArrow(0, frame.blinkTime());
    EXPECT_EQ(a->changeArrow, nullptr);
    // The arrow has to leave the tree as well as the pointer, which the child count shows.
    EXPECT_EQ(util::countChildren(a->container), 1) << "only the row part is left";
}

TEST_F(StatusFrameTest, ComparisonColoursAreOneTableWithMarkedWinning) {
    // The marked flag beats the direction: 5 to 1 and 5 to 9 give the same colours once it is set,
    // though unmarked they would be Worse and Better.
    struct Case {
        std::int32_t current, next;
        bool marked;
        std::uint8_t fill[3], edge[3];
    } cases[] = {
        {5, 5, false, {255, 255, 255}, {128, 128, 128}},
        {5, 9, false, {128, 192, 255}, {32, 64, 128}},
        {5, 1, false, {255, 128, 128}, {128, 64, 64}},
        {5, 1, true, {255, 255, 220}, {220, 220, 20}},
        {5, 9, true, {255, 255, 220}, {220, 220, 20}},
    };
    for (const Case& c : cases) {
        // The comparison result is the key into one shared table, so frames that take their
        // colours through it agree with one another.
        const StatusColours& colours = statusColours(compareStatusValues(c.current, c.next, c.marked));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(colours.fill[i], c.fill[i]) << c.current << "->" << c.next;
            EXPECT_EQ(colours.edge[i], c.edge[i]) << c.current << "->" << c.next;
        }
        EXPECT_EQ(colours.fill[3], 255);
    }
}

TEST_F(StatusFrameTest, GaugePointsReadInCostUnitsAndSurviveNoCostScale) {
    // The points set next belong to the party's leader, so one has to exist first.
    makeLeader();
    db::setMaxGp(40);
    db::setGp(5);
    // The points are divided by the unit, rounded down, and shown as one digit: with unit 2, 5
    // gives 2 and 40 gives 20, shown as 9. With unit 10 they give 0 and 4. A unit of zero or less
    // cannot divide, and the text becomes "0/1".
    struct Case {
        std::int32_t unit;
        const char* shown;
    } cases[] = {{2, "2/9"}, {10, "0/4"}, {0, "0/1"}, {-3, "0/1"}};
    for (const Case& c : cases) {
        db::battleConstantsCache().gpUnit = c.unit;
        char out[32];
        GpStatusFrame::formatPoints(out, sizeof out);
        EXPECT_STREQ(out, c.shown) << c.unit;
    }
    db::battleConstantsCache().gpUnit = 2;
    GpStatusFrame frame;
    frame.build();
    EXPECT_EQ(text(frame.row(0), 2), "2/9");
    db::setGp(8);
    // refresh() reads the points again into the rows already built: 8 over a unit of 2 gives 4.
    frame.refresh();
    EXPECT_EQ(text(frame.row(0), 2), "4/9");
}

class StatusFrameWithoutRowTest : public StatusFrameTest {
protected:
    // The override leaves part 1918 out of the package before the GUI loads it, which a test body
    // would be too late to do.
    void SetUp() override { setUpWith(false); }
};

TEST_F(StatusFrameWithoutRowTest, AMissingRowPartBuildsWhatItCanAndSaysSoOnce) {
    // Output from the fixture's setup is dropped, so the search below sees what this frame writes
    // and nothing older.
    capture_.Clear();
    FourRowFrame frame;
    frame.build();
    // Building stops at the first row that cannot be made. That gives a count of 0 rather than
    // four null rows, and one message instead of four.
    EXPECT_EQ(frame.rowCount(), 0);
    EXPECT_EQ(frame.madeRows(), 0);
    EXPECT_EQ(frame.row(0), nullptr);
    const std::string out = capture_.Text();
    EXPECT_NE(out.find("[GUI] status frame: row 0 of 4 cannot be made"), std::string::npos) << out;
    EXPECT_EQ(out.find("row 1 of 4"), std::string::npos) << out;
    // Later operations pass over the rows that are not there.
    frame.highlightRow(1);
    frame.clearValues();
    frame.update(16.0f);
    // The title does not depend on the row part and is still made.
    EXPECT_NE(frame.title(), nullptr);
}

TEST_F(StatusFrameTest, QuestFrameCountsClearedOrdinaryAndBulletinQuests) {
    {
        // With no quest bits set the rows must read "0" rather than stay empty.
        QuestStatusFrame frame;
        frame.build();
        EXPECT_EQ(text(frame.row(0), 2), "0");
        EXPECT_EQ(text(frame.row(1), 2), "0");
        EXPECT_EQ(text(frame.row(0), 1), "Requests");
    }
    // Bit 6 marks a quest as cleared, and the id decides its kind: 1, 2 and 150 count for kind 1,
    // and 1001 for kind 2. This gives the 3 and the 1 expected in the two rows.
    for (int q : {1, 2, 150, 1001}) db::setQuestFlag(q, 6, true);
    db::setQuestFlag(3, 0, true);     // listed, not cleared
    db::setQuestFlag(2001, 6, true);  // a main quest: counted by kind 0 only
    EXPECT_EQ(db::countClearedQuests(0), 1);
    EXPECT_EQ(db::countClearedQuests(1), 3);
    EXPECT_EQ(db::countClearedQuests(2), 1);
    // Kinds outside 0 to 2 count as zero, on either side of the range.
    EXPECT_EQ(db::countClearedQuests(3), 0);
    EXPECT_EQ(db::countClearedQuests(-1), 0);
    QuestStatusFrame frame;
    frame.build();
    EXPECT_EQ(text(frame.row(0), 2), "3");
    EXPECT_EQ(text(frame.row(1), 2), "1");
    char mark[8] = {};
    // The expected text is built with the same helper the rows use, so the test does not depend on
    // the bytes of the mark.
    util::makeMarkGlyph(mark, 6);
    EXPECT_EQ(text(frame.row(0), 0), mark);
    EXPECT_EQ(frame.row(0)->labels[3], nullptr);
}

TEST_F(StatusFrameTest, GrowthIsTheLeadersValuesOverTheSpecsStartValues) {
    const std::int32_t hero = makeLeader();
    db::battleConstantsCache().gpUnit = 2;
    // 14 points over a unit of 2 make 7 units, and the spec starts with 5, hence the "+2" in row
    // 4. Without setting the unit the row would depend on whatever the cache holds.
    db::setMaxGp(14);  // 7 units
    db::DatabasePartyManager::instance()->itemBags().setSize(0, 10);
    {
        GrowUpStatusFrame frame;
        frame.build();
        ASSERT_EQ(frame.rowCount(), 6);
        // An unchanged value reads "0" without a sign; a plus appears for growth.
        for (int r = 0; r < 4; ++r) EXPECT_EQ(text(frame.row(r), 2), "0") << r;
        EXPECT_EQ(text(frame.row(4), 2), "+2");
        EXPECT_EQ(text(frame.row(5), 2), "+4");
        char icon[8] = {};
        util::makeIconGlyph(icon, 33);
        EXPECT_EQ(text(frame.row(0), 0), icon);
    }
    // The growth row shows 55 - 40 = +15.
    db::setMemberParam(hero, 5, 55);  // attack 40 -> 55
    // The HP is set below its start on purpose: 450 - 500 must read "-50" and not be held at zero.
    db::setMemberParam(hero, 1, 450);
    GrowUpStatusFrame frame;
    frame.build();
    EXPECT_EQ(text(frame.row(1), 2), "+15");
    EXPECT_EQ(text(frame.row(0), 2), "-50");
}

// ---- the quest menu ----

class QuestMenuTest : public StatusFrameTest {
protected:
    // The thirty frames let the opening run out, so the menu takes input when it is returned. The
    // tests do not delete the pointer: they close the menu and let the frames after it finish the
    // job, and must not use the pointer from then on.
    GuiMainQuestMenu* openMenu() {
        auto* menu = new GuiMainQuestMenu();
        menu->open(false, true);
        for (int i = 0; i < 30; ++i) frame();
        return menu;
    }
    // The buttons go straight to the menu's handler, so no frame passes and the effect can be
    // checked at once. Cursor moves arrive in the repeated bits and the decision in the pressed
    // bits.
    static void press(GuiMainQuestMenu* menu, std::uint32_t pressed, std::uint32_t repeated = 0) {
        menu->handleButtons(pressed, repeated);
    }
};

TEST_F(QuestMenuTest, TheFramesStandBesideTheRowsOnlyWithALeader) {
    // The category is available in both halves of the test, so the leader is the sole difference
    // between the two menus.
    db::setCategoryAvailable(1, true);
    GuiMainQuestMenu* without = openMenu();
    EXPECT_EQ(without->questFrame(), nullptr);
    EXPECT_EQ(without->growUpFrame(), nullptr);
    // The container exists without a leader but stays empty.
    EXPECT_EQ(util::countChildren(without->statusContainer()), 0);
    without->close(true);
    for (int i = 0; i < 30; ++i) frame();

    makeLeader();
    GuiMainQuestMenu* menu = openMenu();
    ASSERT_NE(menu->questFrame(), nullptr);
    ASSERT_NE(menu->growUpFrame(), nullptr);
    EXPECT_EQ(menu->questFrame()->getParent(), menu->statusContainer());
    // (786, 88) is also the origin of the large layout in the anchor test above. The growth frame
    // stands 110 units below the quest frame.
    EXPECT_FLOAT_EQ(menu->questFrame()->position.x, 786.0f);
    EXPECT_FLOAT_EQ(menu->questFrame()->position.y, 88.0f);
    EXPECT_FLOAT_EQ(menu->growUpFrame()->position.y, 198.0f);
    EXPECT_EQ(menu->growUpFrame()->rowCount(), 6);
}

TEST_F(QuestMenuTest, RowsFollowTheAvailableBitsAndFewRowsIgnoreTheCursor) {
    GuiMainQuestMenu* none = openMenu();
    EXPECT_EQ(none->entryCount(), 0);
    // 0x2 moves the cursor down and 0x1 moves it up. An empty menu must ignore both of them as
    // well as the decision, since there is no entry to index.
    press(none, 0, 0x2);
    press(none, io::confirmButtonMask);
    EXPECT_EQ(none->cursor(), 0);
    EXPECT_EQ(none->childList(), nullptr);
    none->close(true);
    for (int i = 0; i < 30; ++i) frame();

    // A lone available category becomes entry 0 but keeps its number, 2. The entry index and the
    // category are different things, and code that reads quest data needs the latter.
    db::setCategoryAvailable(2, true);
    GuiMainQuestMenu* one = openMenu();
    ASSERT_EQ(one->entryCount(), 1);
    EXPECT_EQ(one->entry(0).category, 2);
    press(one, 0, 0x2);
    press(one, 0, 0x1);
    // With one row a move would wrap onto itself, so the cursor stays where it is.
    EXPECT_EQ(one->cursor(), 0);
    one->close(true);
    for (int i = 0; i < 30; ++i) frame();

    // Category 0 is enabled after category 2 and still comes first: the entries follow the
    // category numbers, not the order in which they were opened.
    db::setCategoryAvailable(0, true);
    GuiMainQuestMenu* two = openMenu();
    ASSERT_EQ(two->entryCount(), 2);
    EXPECT_EQ(two->entry(0).category, 0);
    EXPECT_EQ(two->entry(1).category, 2);
    press(two, 0, 0x1);
    EXPECT_EQ(two->cursor(), 1) << "up from the first row wraps";
}

TEST_F(QuestMenuTest, TheListClosingAndDestroyingItselfLeavesTheMenuSound) {
    db::setCategoryAvailable(1, true);
    // Clearing the acknowledged bit after making the category available is what gives the row its
    // news mark.
    db::setCategoryAcknowledged(1, false);  // news in the category
    GuiMainQuestMenu* menu = openMenu();
    EXPECT_FALSE(menu->entry(0).markLabel->flags & kObjectHidden) << "news not yet acknowledged";
    const float startY = menu->entry(0).part->position.y;
    // The decision opens the list and acknowledges the category at once. The mark on the row is
    // not touched until the menu is activated again at the end.
    press(menu, io::confirmButtonMask);
    GuiMainQuestList* list = menu->childList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(db::isCategoryAcknowledged(1));
    // The list deletes itself after closing, so its pointer cannot be used to ask whether it still
    // exists. The id can, through findProduct.
    const std::int32_t listId = list->getId();
    // The picked row waits 166.66 ms, then slides to the first row in 166.66 ms.
    menu->update(166.0f);
    EXPECT_FLOAT_EQ(menu->entry(0).part->position.y, startY);
    menu->update(168.0f);
    EXPECT_FLOAT_EQ(menu->entry(0).part->position.y, GuiMainQuestMenu::kFirstRowY);

    for (int i = 0; i < 30; ++i) frame();
    // One frame after close() the list is still playing its exit. The menu must treat this time as
    // busy, or a second list could be opened over the first.
    list->close(false);
    frame();
    ASSERT_NE(manager->findProduct(listId, false), nullptr) << "still closing";
    press(menu, io::confirmButtonMask);
    EXPECT_EQ(menu->childList(), list) << "decide while the list closes is ignored";
    // The limit of sixty frames makes a list that does not go away fail the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 60 && manager->findProduct(listId, false) != nullptr; ++i) frame();
    ASSERT_EQ(manager->findProduct(listId, false), nullptr) << "the list destroyed itself";
    // The menu's next updates read nothing of it.
    frame();
    EXPECT_EQ(menu->childList(), nullptr);
    menu->activate();
    EXPECT_TRUE(menu->entry(0).markLabel->flags & kObjectHidden) << "acknowledged on return";
}

// ---- weapons and shields ----

TEST_F(StatusFrameTest, AWeaponWithoutBreakBonusHidesRowTwoAndTheRowsBelowMoveUp) {
    // The argument is the item category, 1 for weapons and 9 for shields in the sheets above. It
    // decides what the rows mean: HP is in row 3 for a weapon but in row 0 for a shield.
    WeaponStatusFrame frame(1);
    frame.build();
    frame.showItem(piece("wea_a"));
    // The positions below are taken relative to row 0, so the test does not depend on the layout's
    // anchors.
    const float y0 = frame.row(0)->container->position.y;
    EXPECT_TRUE(frame.row(0)->shown());
    EXPECT_EQ(text(frame.row(0), 2), "+30");
    EXPECT_EQ(text(frame.row(1), 2), "+10");
    EXPECT_FALSE(frame.row(2)->shown());
    // The extra HP parameter takes the shield's HP label in row 3, one step below row 1.
    ASSERT_TRUE(frame.row(3)->shown());
    EXPECT_EQ(text(frame.row(3), 1), "HP");
    EXPECT_EQ(text(frame.row(3), 2), "+50");
    // Rows 0 and 1 are shown above it and hidden row 2 takes no space, so the distance is 2 x 21 =
    // 42.
    EXPECT_FLOAT_EQ(frame.row(3)->container->position.y, y0 + 42.0f);
    EXPECT_FALSE(frame.row(4)->shown());
    EXPECT_FALSE(frame.row(7)->shown()) << "the upgrade count shows in the upgrade view only";
    for (int r : {0, 1, 3}) EXPECT_EQ(frame.row(r)->changeArrow, nullptr) << "compared with itself";

    // The same frame now shows a piece with a bonus but no extra HP. Row 2 comes back into the
    // place row 3 had, so rows must be hidden and placed afresh for each item.
    frame.showItem(piece("wea_b"));
    ASSERT_TRUE(frame.row(2)->shown());
    EXPECT_FALSE(frame.row(3)->shown());
    EXPECT_FLOAT_EQ(frame.row(2)->container->position.y, y0 + 42.0f);
    // The sheet's 1500 reads as 15 per cent, so the bonus is stored in hundredths of a per cent. A
    // search is used because the text holds more than the number.
    EXPECT_NE(text(frame.row(2), 2).find("+15"), std::string::npos) << text(frame.row(2), 2);
}

TEST_F(StatusFrameTest, AShieldComparedWithAStrongerOneColoursAndRaisesArrows) {
    WeaponStatusFrame frame(9);
    frame.build();
    frame.showItem(piece("shi_a"));
    // Row 0 is the HP, row 1 the gauge speed and row 2 the guard. The speed is the same for both
    // shields and is left for its own check below.
    for (int r : {0, 2}) {
        ASSERT_TRUE(frame.row(r)->shown()) << r;
        EXPECT_EQ(frame.row(r)->changeArrow, nullptr) << r;
        // Green at 255 rules out the Better and Worse fills, which have 192 and 128 there.
        EXPECT_EQ(frame.row(r)->labels[2]->colors[0][1], 255) << r;
    }
    EXPECT_EQ(text(frame.row(0), 1), "HP");

    // The record to compare with is filled straight from the item name and belongs to no piece in
    // the equipment manager. The source holds just a pointer to it, so it must stay alive while
    // the source is used.
    db::EquipmentUpgrade weaker;
    weaker.deriveUpgradeData(FixedName::fromText("shi_a"));
    EquipStatusSource source(piece("shi_b"));
    // Replacing the current record makes this a comparison; left as it was, the piece would be
    // compared with itself and show no change.
    source.currentRecord = &weaker;
    frame.showSource(source);
    const StatusColours& better = statusColours(StatusComparison::Better);
    for (int r : {0, 2}) {
        SCOPED_TRACE(r);
        const StatusRow* row = frame.row(r);
        for (int i = 0; i < 4; ++i) {
            // Entry 0 of the label's colours takes the fill and entry 1 the edge.
            EXPECT_EQ(row->labels[2]->colors[0][i], better.fill[i]);
            EXPECT_EQ(row->labels[2]->colors[1][i], better.edge[i]);
        }
        ASSERT_NE(row->changeArrow, nullptr);
        EXPECT_EQ(row->changeArrow->partsId, BaseStatusFrame::kUpArrowPart);
    }
    // The row shows the new shield's value, 150, not the difference of 50 from the old one.
    EXPECT_EQ(text(frame.row(0), 2), "+150");
    // The speed is the same: plain colours, no arrow.
    EXPECT_EQ(frame.row(1)->changeArrow, nullptr);
    EXPECT_EQ(frame.row(1)->labels[2]->colors[0][0], 255);
    EXPECT_EQ(frame.row(1)->labels[2]->colors[0][1], 255);

    // Shown again alone, the arrows go.
    frame.showItem(piece("shi_b"));
    // Showing the piece by itself must also remove arrows left from the comparison, since the rows
    // are used again.
    for (int r : {0, 1, 2}) EXPECT_EQ(frame.row(r)->changeArrow, nullptr) << r;
}

TEST_F(StatusFrameTest, TheUpgradeViewShowsTheCountWithoutValuesOrArrows) {
    WeaponStatusFrame frame(9);
    // The pair of shields is the one that coloured the rows and raised arrows in the test above.
    // Here the flag has to hold both back.
    frame.statusFlags |= WeaponStatusFrame::kFlagUpgradeView;
    frame.build();
    db::EquipmentUpgrade weaker;
    weaker.deriveUpgradeData(FixedName::fromText("shi_a"));
    EquipStatusSource source(piece("shi_b"));
    source.currentRecord = &weaker;
    frame.showSource(source);
    ASSERT_TRUE(frame.row(7)->shown());
    // shi_b names no upgrade row in its sheet entry, so it has neither steps nor a limit.
    EXPECT_EQ(text(frame.row(7), 2), "0/0");
    for (int r : {0, 1, 2}) {
        // The expected text is empty rather than "(none)": the value labels stay in place and are
        // blanked.
        EXPECT_EQ(text(frame.row(r), 2), "") << r;
        EXPECT_EQ(frame.row(r)->changeArrow, nullptr) << r;
    }
}

TEST_F(StatusFrameTest, AnUnknownNameWithFlag0x100HidesEveryRow) {
    WeaponStatusFrame frame(1);
    frame.build();
    // The name belongs to no piece of equipment, so there is no record to read. The rows stay
    // built and are hidden, and the frame can show another item later.
    frame.showItem(FixedName::fromText("nothing"));
    for (int r = 0; r < frame.rowCount(); ++r) EXPECT_FALSE(frame.row(r)->shown()) << r;
}

TEST_F(StatusFrameTest, TheItemPanelKeepsOneFramePerKindAndHidesOnAnEmptyName) {
    // The parent is declared outside the block so that it outlives the panel, and its child count
    // can be read after the panel's destructor has run.
    GuiFrame parent;
    {
        ItemStatusInfo info;
        info.setAnchor(425.0f, 171.0f);
        info.show(&parent, 1, piece("wea_a"));
        WeaponStatusFrame* first = info.weaponFrame();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getParent(), &parent);
        EXPECT_FLOAT_EQ(first->position.y, 171.0f);
        // A new item of the same kind fills the existing frame again, so a pointer to the frame
        // stays good across such a change.
        info.show(&parent, 1, piece("wea_b"));
        EXPECT_EQ(info.weaponFrame(), first) << "kept while the kind stays";
        info.show(&parent, 9, piece("shi_a"));
        ASSERT_NE(info.weaponFrame(), nullptr);
        // The kind is checked and not the pointer, because a new frame may be given the address of
        // the one just deleted.
        EXPECT_EQ(info.weaponFrame()->kind(), 9);
        EXPECT_EQ(util::countChildren(&parent), 1);
        // An empty name means nothing is selected. The frame is removed, not just hidden, as the
        // null pointer and the child count show.
        info.show(&parent, 9, FixedName{});
        EXPECT_EQ(info.weaponFrame(), nullptr);
        EXPECT_EQ(util::countChildren(&parent), 0);
        // A frame is put up once more so that the destructor has something to remove.
        info.show(&parent, 1, piece("wea_a"));
    }
    EXPECT_EQ(util::countChildren(&parent), 0) << "the panel takes its frames with it";
}

TEST_F(StatusFrameTest, AnUpgradePlanSumsOneMaterialOverItsPositionsAgainstWhatIsOwned) {
    const FixedName weapon = piece("wea_up");
    FixedName ore = FixedName::fromText("mat_ore");
    // Five ore are owned, fewer than the plan needs, so the two numbers in the row can be told
    // apart.
    ASSERT_TRUE(db::addItem(&ore, 5, 0));
    UpGradeSourceStatusFrame frame(1, 1);
    frame.build();
    frame.position = 0;
    // The planned steps are multiplied by the item count of each parameter in the upgrade row: 2 x
    // 1 for attack plus 3 x 3 for magic. Both use the same ore, so one row shows 11 against the 5
    // owned.
    frame.plannedSteps[0][0] = 2;  // two attack steps: 2 ore
    frame.plannedSteps[1][0] = 3;  // three magic steps: 9 ore
    frame.showItem(weapon);
    ASSERT_TRUE(frame.row(0)->shown());
    EXPECT_EQ(text(frame.row(0), 2), "11/5");
    EXPECT_FALSE(frame.row(1)->shown()) << "no material for the later ranks";
    EXPECT_EQ(frame.row(0)->labels[0]->colors[0][0], 240) << "the first rank's mark colour";
    // The name keeps its full colour although 5 does not cover the 11 needed. Owning some of the
    // material is enough; the grey is for owning none.
    EXPECT_EQ(frame.row(0)->labels[1]->colors[0][0], 255) << "owned";

    // The special materials, none owned: greyed, not hidden.
    UpGradeSourceStatusFrame special(3, 1);
    special.build();
    special.showItem(weapon);
    ASSERT_TRUE(special.row(0)->shown());
    // Two gems come from the rank-up fields of "up_a0". This list pads both numbers to two digits,
    // unlike the planned steps above.
    EXPECT_EQ(text(special.row(0), 2), "02/00");
    EXPECT_EQ(special.row(0)->labels[1]->colors[0][0], 128);
    EXPECT_FALSE(special.row(1)->shown());

    UpDownGradeStatusFrame count(1, true);
    count.build();
    // The new count and the cost are set from outside; the limit of 20 comes from the weapon's
    // upgrade row.
    count.newCount = 4;
    count.cost = 1500;
    count.showItem(weapon);
    EXPECT_EQ(text(count.row(0), 2), "4/20");
    // The search is for "500", so a thousands separator after the 1 would not matter.
    EXPECT_NE(text(count.row(1), 2).find("500"), std::string::npos) << text(count.row(1), 2);
}

// ---- material lists ----

TEST_F(StatusFrameTest, MaterialsSumByItemAndASixteenthIsLeftOutWithOneReport) {
    MaterialList list;
    // clear() has to come before use: it sets the defaults checked next, a money value of -1 and
    // all fifteen rows.
    list.clear();
    EXPECT_EQ(list.money, -1);
    EXPECT_EQ(list.shownRows, 15);
    const FixedName ore = FixedName::fromText("mat_ore");
    EXPECT_TRUE(list.add(ore, 3));
    // An empty name is accepted and ignored. It returns true, so a caller looping over unused
    // material positions does not take it for a full list.
    EXPECT_TRUE(list.add(FixedName{}, 9));  // nothing
    EXPECT_TRUE(list.add(ore, 4));           // a second position using the same material
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.counts[0], 7);
    // The ore holds one of the fifteen entries, so fourteen new names fill the list.
    for (int i = 1; i < 15; ++i) EXPECT_TRUE(list.add(FixedName::fromText(("mat_" + std::to_string(i)).c_str()), i));
    EXPECT_EQ(list.count, 15);
    capture_.Clear();
    // Two refusals in a row must give a single report, or a long list would flood the log. The
    // refused materials are not stored, as the failed lookup further down shows.
    EXPECT_FALSE(list.add(FixedName::fromText("mat_16"), 2));
    EXPECT_FALSE(list.add(FixedName::fromText("mat_17"), 2));
    // Room is needed for a new name, not for a larger count, so the full list still takes 7 + 1 =
    // 8 ore.
    EXPECT_TRUE(list.add(ore, 1)) << "a known material still adds up";
    EXPECT_EQ(list.counts[0], 8);
    EXPECT_EQ(list.count, 15);
    EXPECT_EQ(list.find(FixedName::fromText("mat_16")), -1);
    const std::string out = capture_.Text();
    const std::size_t first = out.find("[GUI] material list: no room");
    EXPECT_NE(first, std::string::npos) << out;
    // The second search starts one character after the first hit, so it finds a repeated message
    // and not the same one.
    EXPECT_EQ(out.find("[GUI] material list", first + 1), std::string::npos) << "said once";
    list.clear();
    EXPECT_EQ(list.count, 0);
    // After clear() an old name must not be found, though the list held it a moment ago.
    EXPECT_EQ(list.find(ore), -1);
    EXPECT_TRUE(list.add(ore, 1));
}

TEST_F(StatusFrameTest, ADowngradeListShowsItsMaterialsThenTheMoney) {
    MaterialList list;
    list.clear();
    list.add(FixedName::fromText("mat_a"), 3);
    list.add(FixedName::fromText("mat_b"), 12);
    list.add(FixedName::fromText("mat_c"), 1);
    list.money = 1200;
    // Three materials and the money make four filled rows. With shownRows at 4 the rest are
    // hidden, and with 15 they are shown blank, which keeps the panel at its full height.
    for (const std::int32_t shownRows : {4, 15}) {
        SCOPED_TRACE(shownRows);
        list.shownRows = shownRows;
        DownGradeItemListStatusFrame frame(list);
        frame.build();
        EXPECT_EQ(frame.title(), nullptr);
        // The contents come from the list given to the constructor; the call with an empty name
        // just makes the frame fill its rows.
        frame.showItem(FixedName{});
        ASSERT_EQ(frame.rowCount(), 15);
        EXPECT_EQ(text(frame.row(0), 2), "03");
        EXPECT_EQ(text(frame.row(1), 2), "12");
        EXPECT_EQ(text(frame.row(2), 2), "01");
        // The amount stands in column 0, which holds the icon in other rows, and the value column
        // stays empty.
        EXPECT_NE(text(frame.row(3), 0).find("200"), std::string::npos) << text(frame.row(3), 0);
        EXPECT_EQ(text(frame.row(3), 2), "");
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(frame.row(r)->shown()) << r;
        for (int r = 4; r < 15; ++r) {
            EXPECT_EQ(frame.row(r)->shown(), shownRows == 15) << r;
            if (frame.row(r)->shown()) {
                EXPECT_EQ(text(frame.row(r), 0), "") << r;
            }
        }
        // The rows stand at the list's own anchors, 21 apart, each on its background.
        EXPECT_FLOAT_EQ(frame.row(1)->container->position.y - frame.row(0)->container->position.y, 21.0f);
        EXPECT_FLOAT_EQ(frame.row(0)->container->position.x, 0.0f);
    }
}

// ---- a style's parameters ----

TEST_F(StatusFrameTest, TheStyleFrameComparesSixParametersInHalvedColours) {
    StyleStatusFrame frame;
    frame.build();
    ASSERT_NE(frame.stats(), nullptr);
    ASSERT_NE(frame.gauge(), nullptr);
    ASSERT_NE(frame.title(), nullptr);
    for (int i = 0; i < StyleStatusFrame::kValues; ++i) {
        ASSERT_NE(frame.valueLabel(i), nullptr) << i;
        // The fixed advance makes digits take equal room, so the numbers stay in column whatever
        // their digits.
        EXPECT_EQ(frame.valueLabel(i)->fixedAdvance, 26);
        ASSERT_NE(frame.arrow(i), nullptr) << "the placeholder stands first";
    }
    // The arrays are indexed by parameter number. Those set here are 1, 3, 5, 6, 7 and 13; the
    // others stay zero.
    std::int32_t values[70] = {}, better[70] = {};
    values[1] = 400;  // HP
    values[3] = 5;    // gauge
    values[7] = 40;   // per cent of the gauge: 2
    values[5] = 30;
    values[6] = 20;
    values[13] = 100;
    std::copy(values, values + 70, better);
    better[5] = 45;  // a stronger physical attack
    better[6] = 10;  // a weaker magic attack
    better[3] = 6;   // a longer gauge: 40 % of it reads 2.4 -> 2

    // Without compare values: the plain colours halved, no arrows.
    frame.refresh(values, nullptr);
    const StatusColours& equal = statusColours(StatusComparison::Equal);
    // The colour is packed with alpha in the top byte, then red, green and blue. The halving drops
    // the remainder, so 255 becomes 127.
    const std::uint32_t plainTop = 0xFF000000u | std::uint32_t(equal.fill[0] / 2) << 16 |
                                   std::uint32_t(equal.fill[1] / 2) << 8 | std::uint32_t(equal.fill[2] / 2);
    for (int i = 0; i < StyleStatusFrame::kValues; ++i) {
        EXPECT_EQ(frame.arrow(i), nullptr) << i;
        EXPECT_EQ(frame.valueLabel(i)->topColour(), plainTop) << i;
    }
    EXPECT_STREQ(frame.valueLabel(0)->textId, "400");
    // The start value is a percentage of the gauge: 40 per cent of 5 is 2.
    EXPECT_STREQ(frame.valueLabel(2)->textId, "2");
    // The gauge counts in hundredths of a unit, so a gauge of 5 gives 500 and a start of 2 gives
    // 200.
    EXPECT_EQ(frame.gauge()->getMax(), 500);
    EXPECT_EQ(frame.gauge()->getValue(), 200);

    frame.refresh(values, better);
    // In a comparison the number shown is the one from the second array, 45, and the first array
    // gives the 30 it is measured against.
    EXPECT_STREQ(frame.valueLabel(3)->textId, "45");
    // The Better fill of 128, 192, 255 halves to 64, 96, 127, and its edge of 32, 64, 128 to 16,
    // 32, 64.
    EXPECT_EQ(frame.valueLabel(3)->topColour(), 0xFF000000u | 64u << 16 | 96u << 8 | 127u) << "better, halved";
    EXPECT_EQ(frame.valueLabel(3)->bottomColour(), 0xFF000000u | 16u << 16 | 32u << 8 | 64u);
    EXPECT_EQ(frame.valueLabel(4)->topColour(), 0xFF000000u | 127u << 16 | 64u << 8 | 64u) << "worse, halved";
    ASSERT_NE(frame.arrow(3), nullptr);
    EXPECT_EQ(frame.arrow(3)->partsId, BaseStatusFrame::kUpArrowPart);
    EXPECT_EQ(frame.arrow(3)->getParent(), frame.stats());
    // The arrow takes over the position of the placeholder it replaces, which mainMenuBytes put at
    // (140, 60) for value 3.
    EXPECT_FLOAT_EQ(frame.arrow(3)->position.x, 140.0f);
    EXPECT_FLOAT_EQ(frame.arrow(3)->position.y, 60.0f);
    ASSERT_NE(frame.arrow(4), nullptr);
    EXPECT_EQ(frame.arrow(4)->partsId, BaseStatusFrame::kDownArrowPart);
    EXPECT_EQ(frame.arrow(0), nullptr);
    EXPECT_EQ(frame.gauge()->getMax(), 600);
    // The value stays at 200 and not 240: 40 per cent of 6 is 2.4, and the fraction is dropped
    // before the change to gauge units.
    EXPECT_EQ(frame.gauge()->getValue(), 200);

    // A value at its cap is marked.
    std::int32_t capped[70] = {};
    std::copy(values, values + 70, capped);
    // The HP rises from 400 to its limit, which alone would be Better. Reaching the limit makes it
    // Marked, and that wins over the direction.
    capped[1] = api::getStatusLimit(1);
    frame.refresh(values, capped);
    const StatusColours& marked = statusColours(StatusComparison::Marked);
    EXPECT_EQ(frame.valueLabel(0)->topColour(), 0xFF000000u | std::uint32_t(marked.fill[0] / 2) << 16 |
                                                    std::uint32_t(marked.fill[1] / 2) << 8 |
                                                    std::uint32_t(marked.fill[2] / 2));
}

// The three rows led by an icon name their value after it, as the growth rows do; a name the
// texts lack leaves the icon alone.
TEST_F(StatusFrameTest, TheStyleFramesIconRowsNameTheirValues) {
    StyleStatusFrame frame;
    frame.build();
    ASSERT_NE(frame.stats(), nullptr);
    // Attack and magic are led by icon glyphs and speed by a mark glyph, so the two helpers are
    // not interchangeable here.
    char attack[8] = {}, magic[8] = {}, speed[8] = {};
    util::makeIconGlyph(attack, 26);
    util::makeIconGlyph(magic, 27);
    util::makeMarkGlyph(speed, 29);
    const struct {
        std::int32_t id;
        // The third row expects the glyph without even the space before the name, because the
        // fixture's table has no text for the speed.
        std::string text;
    } rows[3] = {{1939, std::string(attack) + " Attack"}, {1942, std::string(magic) + " Magic"}, {1945, speed}};
    for (const auto& row : rows) {
        GuiLabel* label = util::asLabel(GuiActionObject::findById(frame.stats(), row.id));
        ASSERT_NE(label, nullptr) << row.id;
        ASSERT_NE(label->textId, nullptr) << row.id;
        EXPECT_EQ(std::string(label->textId), row.text) << row.id;
    }
}

// ---- shared helpers ----

TEST_F(StatusFrameTest, ShowComponentPlaysInOrOutAndLeavesItVisible) {
    // The part is a plain frame with just the two default actions, 1 for coming in and 3 for going
    // out.
    GuiFrame part;
    part.addAction(GuiAction::createDefaultIn(1));
    part.addAction(GuiAction::createDefaultOut(3));
    // It starts hidden so that the first call has to clear the flag; otherwise the entrance would
    // play unseen.
    part.setHidden(true);
    EXPECT_TRUE(util::showComponent(&part, true));
    EXPECT_TRUE(part.isActionPlaying(1));
    EXPECT_FALSE(part.flags & kObjectHidden);
    EXPECT_TRUE(util::showComponent(&part, false));
    EXPECT_TRUE(part.isActionPlaying(3));
    // Starting one action must stop the other, or the two would work on the part at the same time.
    EXPECT_FALSE(part.isActionPlaying(1));
    // Playing the exit does not set the hidden flag, since a part hidden at once would not be seen
    // leaving.
    EXPECT_FALSE(part.flags & kObjectHidden);
    EXPECT_TRUE(util::showComponent(&part, true));
    EXPECT_FALSE(part.isActionPlaying(3));
    EXPECT_FALSE(util::showComponent(nullptr, true));
}

TEST_F(StatusFrameTest, TheAbilityIconTextFramesTheIconOnlyWhenAsked) {
    char plain[16], framed[16], icon[8];
    util::makeIconGlyph(icon, 12);
    // The helper returns the buffer it filled, so it can be used directly as an argument. Without
    // the frame the text is exactly the icon glyph.
    EXPECT_STREQ(util::makeAbilityIconText(plain, 12, false, true), icon);
    util::makeAbilityIconText(framed, 12, true, true);
    EXPECT_GT(std::strlen(framed), std::strlen(icon));
    EXPECT_NE(std::string(framed).find(icon), std::string::npos);
    char inactive[16];
    util::makeAbilityIconText(inactive, 12, true, false);
    EXPECT_STRNE(framed, inactive) << "the bracket form follows active";
    // The framed form is the longest one, and with its terminator it must fit the 16 bytes used
    // for these texts.
    EXPECT_LT(std::strlen(framed), sizeof framed);
}

// ---- garbs, accessories and abilities ----

TEST_F(StatusFrameTest, AnAccessoryShowsItsAutomaticAbilitiesAndHidesAnEmptyOne) {
    // "Vigour +50" is the caption "Vigour +%d" filled with the ability's argument, 50. "Calm" has
    // no place for a number and stays as it is.
    const struct {
        const char* item;
        const char* first;   // null: row hidden
        const char* second;
    } cases[] = {
        {"acc_two", "Vigour +50", "Calm"},
        {"acc_one", "Calm", nullptr},
        {"acc_none", nullptr, nullptr},
    };
    // One frame serves the three accessories in turn, from two abilities to none, so rows shown
    // for one item have to be hidden again for the next.
    AccessoryStatusFrame frame;
    frame.build();
    EXPECT_EQ(frame.row(0)->labels[2], nullptr) << "only the icon and the name stay";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // By its equipment id and by its item name alike.
        for (const FixedName& name : {plainPiece(c.item), FixedName::fromText(c.item)}) {
            frame.showItem(name);
            EXPECT_EQ(frame.row(0)->shown(), c.first != nullptr);
            EXPECT_EQ(frame.row(1)->shown(), c.second != nullptr);
            if (c.first) {
                EXPECT_EQ(text(frame.row(0), 1), c.first);
            }
            if (c.second) {
                EXPECT_EQ(text(frame.row(1), 1), c.second);
            }
        }
    }
    // The buffer starts with a character in it to show that a failed lookup clears the text and
    // does not leave old contents behind.
    char none[64] = "x";
    EXPECT_EQ(util::getAutoAbilityName(none, sizeof none, -1, nullptr, 0), 0);
    EXPECT_STREQ(none, "");
    EXPECT_EQ(util::getAutoAbilityName(none, sizeof none, db::EquipmentId::fromName(plainPiece("acc_two")), nullptr, 2), 0)
        << "only texts 0 and 1";
}

TEST_F(StatusFrameTest, AGarbWithoutAutomaticAbilitiesShowsOnlyItsTwoGaugeRows) {
    WearStatusFrame frame;
    frame.build();
    frame.showItem(plainPiece("cos_bare"));
    EXPECT_TRUE(frame.row(0)->shown());
    EXPECT_TRUE(frame.row(1)->shown());
    // The first gauge row is cos_bare's length bonus of 3, and the second its start bonus of 20.
    EXPECT_EQ(text(frame.row(0), 2), "+3");
    EXPECT_NE(text(frame.row(1), 2).find("20"), std::string::npos) << text(frame.row(1), 2);
    EXPECT_NE(text(frame.row(1), 2), "20") << "the start carries the per cent sign";
    for (int r = 2; r < 7; ++r) EXPECT_FALSE(frame.row(r)->shown()) << r;

    // Its own automatic ability in row 2, its button abilities' attached ones in 3-6 (the
    // triangle first): only the guard carries one.
    frame.showItem(plainPiece("cos_full"));
    ASSERT_TRUE(frame.row(2)->shown());
    // This is cos_full's own ability. The ones below it come from the ability items on its
    // buttons, so they take a lookup through the item sheet.
    EXPECT_EQ(text(frame.row(2), 1), "Vigour +50");
    ASSERT_TRUE(frame.row(3)->shown());
    EXPECT_EQ(text(frame.row(3), 1), "Calm");
    for (int r = 4; r < 7; ++r) EXPECT_FALSE(frame.row(r)->shown()) << r;
    // Rows 0 to 3 are shown without a gap, so row 3 is 3 x 21 = 63 below row 0.
    EXPECT_FLOAT_EQ(frame.row(3)->container->position.y - frame.row(0)->container->position.y, 63.0f)
        << "the shown rows close up";
}

TEST_F(StatusFrameTest, TheGarbAbilityFrameKeepsItsFourRowsAndDashesForAnEmptySlot) {
    WearAbilityStatusFrame frame;
    frame.build();
    ASSERT_EQ(frame.rowCount(), 4);
    // The row part itself is the container here, unlike the other frames, where it is a child of
    // one.
    EXPECT_EQ(frame.row(0)->container->partsId, WearAbilityStatusFrame::kRowPart) << "the part is the row";
    frame.showItem(plainPiece("cos_full"));
    // The row order is triangle, square, circle, cross, while the glyph helper numbers the buttons
    // differently, so the rows need this mapping: row 0 uses glyph 3 and row 2 glyph 0.
    const int buttons[4] = {3, 2, 0, 1};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(frame.row(r)->shown());
        char glyph[8];
        util::makeFixedButtonGlyph(glyph, buttons[r]);
        EXPECT_EQ(text(frame.row(r), 0), glyph);
    }
    // Triangle: the guard, framed icon and marked name for its attached ability.
    EXPECT_NE(text(frame.row(0), 1), "");
    EXPECT_NE(text(frame.row(0), 2), "---");
    char framed[16];
    // 40 is the guard's menu icon from the item sheet. It is framed because the guard carries an
    // automatic ability, and the cure's icon 41 is not.
    util::makeAbilityIconText(framed, 40, true, true);
    EXPECT_EQ(text(frame.row(0), 3), framed);
    // Blue at 220 identifies the Marked fill; the Equal one has 255 there.
    EXPECT_EQ(frame.row(0)->labels[1]->colors[0][2], 220);
    // Circle: the cure, plain.
    char plain[16];
    util::makeAbilityIconText(plain, 41, false, true);
    EXPECT_EQ(text(frame.row(2), 3), plain);
    EXPECT_EQ(frame.row(2)->labels[1]->colors[0][2], 255);
    // Square and cross are empty.
    for (int r : {1, 3}) {
        // An empty slot blanks the name but puts dashes in the two value columns, and the row
        // itself stays shown.
        EXPECT_EQ(text(frame.row(r), 1), "") << r;
        EXPECT_EQ(text(frame.row(r), 2), "---") << r;
        EXPECT_EQ(text(frame.row(r), 3), "---") << r;
    }
}

TEST_F(StatusFrameTest, AnAbilityShowsItsRowsByCategory) {
    // Row 2 belongs to category 3 and row 4 needs an attached automatic ability, which is why the
    // guard and the cure differ in just these two. Row 3 is hidden for both.
    const struct {
        const char* item;
        bool shown[5];
    } cases[] = {
        {"i_guard", {true, true, false, false, true}},  // category 2, carries an automatic ability
        {"i_cure", {true, true, true, false, false}},   // category 3, none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        AbilityStatusFrame frame;
        frame.build();
        frame.showAbilityId(abilityItem(c.item));
        for (int r = 0; r < 5; ++r) EXPECT_EQ(frame.row(r)->shown(), c.shown[r]) << r;
        for (int r = 0; r < 5; ++r) EXPECT_EQ(frame.row(r)->changeArrow, nullptr) << "compared with itself";
    }
    AbilityStatusFrame frame;
    frame.build();
    frame.showAbilityId(abilityItem("i_guard"));
    EXPECT_EQ(frame.shownLevel(), 3);
    EXPECT_EQ(text(frame.row(4), 1), "Calm");
    // An id of -1 stands for an empty slot. It must hide the five rows left over from the guard.
    frame.showAbilityId(-1);
    for (int r = 0; r < 5; ++r) EXPECT_FALSE(frame.row(r)->shown()) << r;
}

TEST_F(StatusFrameTest, TheGrowthViewColoursIncreasesWithoutArrowsAndLeavesDecreasesPlain) {
    // These two are built from their names as loose records and serve as the other side of the
    // comparison; the item shown comes from the ability database.
    db::AbilityItem weaker, stronger;
    weaker.setFromName(FixedName::fromText("i_cure"), false);
    stronger.setFromName(FixedName::fromText("i_guard"), false);
    AbilityStatusFrame frame;
    frame.growthView = true;
    frame.build();
    // The cure shown against the guard: the level rises 2 -> 3.
    frame.showAbility(abilityItem("i_cure"), &stronger, nullptr);
    const StatusColours& better = statusColours(StatusComparison::Better);
    EXPECT_EQ(frame.row(0)->labels[2]->colors[0][0], better.fill[0]);
    EXPECT_EQ(frame.row(0)->changeArrow, nullptr);
    // The guard shown against the cure: its level falls 3 -> 2, uncoloured.
    frame.showAbility(abilityItem("i_guard"), &weaker, nullptr);
    // Green at 255 rules out the Worse fill, which has 128 there. A falling level keeps the plain
    // colours in this view.
    EXPECT_EQ(frame.row(0)->labels[2]->colors[0][1], 255);
    EXPECT_EQ(frame.row(0)->changeArrow, nullptr);
    // Its automatic ability against one without: marked.
    EXPECT_EQ(frame.row(4)->labels[1]->colors[0][0], 128);
}

TEST_F(StatusFrameTest, TheMultiplicationSignIsOneTableByLanguage) {
    // Languages 0, 8, 9 and 10 have byte pairs of their own, while 1 and 5 share one. The sign
    // depends on the text encoding, so it cannot be a single constant.
    const struct {
        std::int32_t language;
        std::uint8_t lead, trail;
    } cases[] = {{0, 0x81, 0x7E}, {8, 0xA1, 0xBF}, {9, 0xA1, 0xC1}, {10, 0xA1, 0xD1}, {1, 0x85, 0xB6}, {5, 0x85, 0xB6}};
    for (const auto& c : cases) {
        // Two bytes and a terminator: three is the smallest buffer the helper can be given.
        char sign[3];
        makeMultiplySign(sign, c.language);
        EXPECT_EQ(std::uint8_t(sign[0]), c.lead) << c.language;
        EXPECT_EQ(std::uint8_t(sign[1]), c.trail) << c.language;
        EXPECT_EQ(sign[2], '\0');
    }
}

TEST_F(StatusFrameTest, AStyleWithoutAnArmAccessoryFillsItsRowWithNone) {
    // The base values are zero because this frame reads abilities and not parameters.
    const std::int32_t base[db::kStatusKindCount] = {};
    db::StyleParamCalc work(base);
    const std::int32_t garb = db::EquipmentId::fromName(plainPiece("cos_full"));
    const std::int32_t head = db::EquipmentId::fromName(plainPiece("acc_two"));
    // Slots are addressed through equipSlotOrder, where 0 is the garb and 3 the head accessory.
    // The weapon, shield and arm slots are left empty on purpose.
    work.setSlot(db::equipSlotOrder(0), garb);
    work.setSlot(db::equipSlotOrder(3), head);
    // The abilities are gathered from the slots here, so this has to come after both of them are
    // set.
    work.recalculate();
    AutoAbilityStatusFrame frame;
    frame.build();
    ASSERT_EQ(frame.rowCount(), 12);
    frame.showStyle(0, &work, nullptr);
    // Garb 1 row, weapon 2, shield 2, head 2, arm 1, then four buttons.
    const char* expected[12] = {"Vigour +50", "None", "None", "None", "None", "Vigour +50", "Calm", "None",
                                "None",       "None", "None", "None"};
    for (int r = 0; r < 12; ++r) EXPECT_EQ(text(frame.row(r), 1), expected[r]) << r;
    char head0[8], arm[8], triangle[8];
    util::makeIconGlyph(head0, 18);
    util::makeIconGlyph(arm, 15);
    util::makeFixedButtonGlyph(triangle, 3);
    // Row 5 is the first head row, after one garb, two weapon and two shield rows; row 7 is the
    // arm's and row 8 the first button's.
    EXPECT_EQ(text(frame.row(5), 0), head0);
    EXPECT_EQ(text(frame.row(7), 0), arm);
    EXPECT_EQ(text(frame.row(8), 0), triangle) << "the buttons come triangle, square, circle, cross";
}

TEST_F(StatusFrameTest, TheItemPanelShowsEachKindsFramesAndTakesTheOthersDown) {
    GuiFrame parent;
    ItemStatusInfo info;
    info.show(&parent, 2, plainPiece("acc_two"));
    ASSERT_NE(info.accessoryFrame(), nullptr);
    EXPECT_EQ(text(info.accessoryFrame()->row(0), 1), "Vigour +50");
    info.show(&parent, 8, plainPiece("cos_full"));
    // The panel shows one kind at a time, so changing to a garb removes the accessory's frame
    // before the garb's two are counted below.
    EXPECT_EQ(info.accessoryFrame(), nullptr);
    ASSERT_NE(info.wearFrame(), nullptr);
    ASSERT_NE(info.wearAbilityFrame(), nullptr);
    EXPECT_GT(info.wearAbilityFrame()->position.y, info.wearFrame()->position.y) << "the buttons stand below";
    // A garb is the one kind here with two frames, one for its parameters and one for its button
    // abilities.
    EXPECT_EQ(util::countChildren(&parent), 2);
    // The plain item name is refused, yet the call still clears what was shown before, so the
    // garb's frames are gone as well.
    info.show(&parent, 5, FixedName::fromText("i_guard"));
    EXPECT_EQ(info.abilityFrame(), nullptr) << "an ability is shown by its ability id only";
    EXPECT_EQ(util::countChildren(&parent), 0);
    // The same guard is accepted when named by its ability id, which is the form the style buttons
    // hold.
    info.show(&parent, 5, db::AbilityId(abilityItem("i_guard")).getName());
    ASSERT_NE(info.abilityFrame(), nullptr);
    EXPECT_EQ(info.abilityFrame()->shownLevel(), 3);
    info.show(&parent, 1, piece("wea_a"));
    EXPECT_NE(info.weaponFrame(), nullptr);
    info.show(&parent, 6, FixedName::fromText("dc_any"));
    EXPECT_EQ(util::countChildren(&parent), 0) << "a decoration shows no frame";
}

TEST_F(StatusFrameTest, AWeaponsAbilitiesShowAsTheirTextsInRowsFiveAndSix) {
    WeaponStatusFrame frame(1);
    frame.build();
    const FixedName weapon = piece("wea_ab");
    {
        // The record is checked before the frame is. If the ability name does not reach it from
        // the sheet, the failure shows here and not as a hidden row.
        EquipStatusSource source(weapon);
        ASSERT_NE(source.newRecord, nullptr);
        EXPECT_STREQ(source.newRecord->getRankAbilityName(0).c_str(), "au_vig");
    }
    frame.showItem(weapon);
    ASSERT_TRUE(frame.row(5)->shown());
    EXPECT_EQ(text(frame.row(5), 1), "Vigour +50") << "an automatic ability by its caption";
    ASSERT_TRUE(frame.row(6)->shown());
    // "ab_slash" has no entry in the text table, so the row falls back to the name instead of
    // staying blank.
    EXPECT_EQ(text(frame.row(6), 1), "ab_slash") << "a battle ability without a text by its name";
    EXPECT_EQ(frame.row(5)->changeArrow, nullptr);
    // The next weapon has no abilities, so both rows must be hidden again and not keep the old
    // texts.
    frame.showItem(piece("wea_a"));
    EXPECT_FALSE(frame.row(5)->shown());
    EXPECT_FALSE(frame.row(6)->shown());
}

TEST_F(StatusFrameTest, TheAbilityMaterialsShowTheNextLevelsMaterialAndTheOtherCopies) {
    const FixedName cure = db::AbilityId(abilityItem("i_cure")).getName();
    // The second argument, 5, is the category of ability items. The first picks the list: 4 gives
    // the material for the next level and 5 the other copies of the same ability.
    UpGradeSourceStatusFrame growth(4, 5), fusion(5, 5);
    growth.build();
    fusion.build();
    growth.showItem(cure);
    ASSERT_TRUE(growth.row(0)->shown());
    EXPECT_FALSE(growth.row(1)->shown()) << "one row only";
    // The ability sheet asks for three ore, and none is owned yet.
    EXPECT_EQ(text(growth.row(0), 2), "03/00");
    EXPECT_EQ(growth.row(0)->labels[1]->colors[0][0], 128) << "none owned: greyed";
    FixedName ore = FixedName::fromText("mat_ore");
    ASSERT_TRUE(db::addItem(&ore, 5, 0));
    // Ownership is read each time an item is shown, so showing the same cure again picks up the
    // five ore just added.
    growth.showItem(cure);
    EXPECT_EQ(text(growth.row(0), 2), "03/05");
    EXPECT_EQ(growth.row(0)->labels[1]->colors[0][0], 255);
    fusion.showItem(cure);
    ASSERT_TRUE(fusion.row(0)->shown());
    // One copy is needed, and the cure being grown does not count as its own material.
    EXPECT_EQ(text(fusion.row(0), 2), "01/00") << "no other copy held";
    EXPECT_EQ(fusion.row(0)->labels[1]->colors[0][0], 128);
}

TEST_F(StatusFrameTest, TheLevelBarsShowInTheUpgradeViewOnly) {
    WeaponStatusFrame frame(1);
    frame.build();
    ASSERT_NE(frame.bar(0), nullptr);
    // bar() gives null for a row without a level bar, so callers have to check before they use it.
    EXPECT_EQ(frame.bar(7), nullptr) << "the upgrade count's row has no position";
    for (int i = 0; i < CustomBarComponent::kBars; ++i) EXPECT_NE(frame.bar(0)->gauge(i), nullptr) << i;
    const FixedName weapon = piece("wea_up");
    frame.showItem(weapon);
    // The bars are made in build() whatever the view and are then shown or hidden. The flag can be
    // changed later, and the next showItem follows it without a rebuild.
    EXPECT_TRUE(frame.bar(0)->flags & kObjectHidden);
    frame.statusFlags |= WeaponStatusFrame::kFlagUpgradeView;
    frame.showItem(weapon);
    CustomBarComponent* attack = frame.bar(0);
    EXPECT_FALSE(attack->flags & kObjectHidden);
    const db::EquipmentUpgrade* record = db::DatabaseEquipmentManager::instance()->getUpgrade(db::EquipmentId::fromName(weapon));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(attack->maximum(), db::EquipmentUpgrade::getUpgradeCountMax());
    // The expected numbers are read from the weapon's own record, so the test checks which figure
    // goes to which bar and not a fixed amount.
    EXPECT_EQ(attack->value(0), record->getSteps(0, 0));
    EXPECT_EQ(attack->value(3), record->getStepsDone(0));
    EXPECT_EQ(attack->value(4), record->getSteps(0));
    // The bar of stage 1 is hidden while the display rank is below 1.
    EXPECT_EQ(bool(attack->gauge(1)->flags & kObjectHidden), record->getDisplayRank() < 1) << "stage 1 shows once reached";
    // The value is held at zero, so a negative count cannot reach the gauge.
    attack->setBarValue(3, -4);
    EXPECT_EQ(attack->value(3), 0) << "a negative value shows as none";
}

}  // namespace
}  // namespace vireo::gui::test
