// The style screen over the party's real styles and bags, writer-made resources and texts,
// with a sound recorder: listing and wrapping, row texts and colours, the style in use,
// exchanging, deleting, leaving with incomplete battle styles, building and registering a new
// style, the quit question's choices, and a screen destroyed under its open question.
#include "../../../../db/DbSheetFixture.h"
#include "../../../GuiWindowResources.h"
#include "../../../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/component/GuiMainEquipFrame.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>
#include <app/common/gui/product/tarka/field/StyleMenu.h>
#include <app/common/gui/component/AbilityStatusFrame.h>
#include <app/common/gui/component/EquipStatusFrame.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/core/SceneCharaLoadWait.h>

#include <util/lib_gf/Ease.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using db::test::Row;
using tarka::field::StyleMenu;

// Stands in for the sound output: play() only notes the name, so a test can compare the exact
// sounds an action made, in order. SetUp installs it as the sound port and TearDown takes it out
// again before the member goes away.
class SoundRecorder final : public GuiSoundPort {
public:
    // The first argument is ignored. The name is copied into a string of its own, so the record
    // does not depend on how long the caller keeps its FixedName.
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    std::vector<std::string> take() {
        // Answers the sounds heard since the last take and empties the record, so each call starts
        // a new span. "system_sys_opn" is left out of the answer but cleared with the rest: a test
        // that opens a window need not list it, and cannot check for it through this method
        // either.
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (n != "system_sys_opn") out.push_back(n);
        names.clear();
        return out;
    }
    std::vector<std::string> names;
};

// A global because the trophy sink is installed as a plain function, which has no fixture object
// to write into. SetUp empties it, and tests that count trophies clear it again right before the
// step they check.
std::vector<std::int32_t> gTrophies;
void recordTrophy(std::int32_t index) { gTrophies.push_back(index); }

// Builds a whole small party database from written sheets, then the managers over it, then the
// screen's texts, and gives helpers to fill styles and to open and read the screen. Styles 0 to 2
// are the battle styles, 3 to 8 the stock styles and 9 the scratch style in which a new style is
// built. Nothing is worn at first: each test dresses the styles it needs before opening the
// screen, or relies on their being empty.
class StyleMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        // The font package is put in before the base SetUp runs, as the fixtures below do with
        // their "system" package. Both font names get the same metrics, so text can be measured
        // and the tests of squeezed names have a real width to work with.
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        std::vector<Row> items, weapons;
        // Garbs and shields share item category 2 and differ in u4WeaponKind: 2 for a garb, 3 for
        // a shield, while weapons have kind 1. Every garb gets a name id of its own, which the
        // garb change test needs, since it expects a style named after its garb to read
        // differently with another one.
        for (const char* g : {"cos_a", "cos_b", "cos_c", "cos_d", "cos_e", "cos_f", "cos_g", "cos_h", "cos_i", "cos_j", "cos_k"}) {
            items.push_back({g, {{"u8ItemCategory", "2"}, {"sItemNameStringId", std::string("Garb_") + g}}});
            weapons.push_back({g, {{"u4WeaponKind", "2"}}});
        }
        // The three attack values differ so that the status frame tells which weapon it shows:
        // wea_a gives "+30" and wea_c "+70" in the weapon status test.
        const char* const attacks[] = {"30", "50", "70"};
        for (int i = 0; i < 3; ++i) {
            const std::string w = std::string("wea_") + char('a' + i);
            items.push_back({w, {{"u8ItemCategory", "1"}}});
            weapons.push_back({w, {{"u4WeaponKind", "1"}, {"i16AttackModVal", attacks[i]}}});
        }
        for (const char* s : {"shi_a", "shi_b", "shi_c"}) {
            items.push_back({s, {{"u8ItemCategory", "2"}}});
            weapons.push_back({s, {{"u4WeaponKind", "3"}}});
        }
        // Two ability items carry the same ability at levels 3 and 1. They are separate pieces
        // with ids of their own, so the exchange test can tell which one sits on which button
        // although both are "fire".
        items.push_back({"i_abi", {{"u8ItemCategory", "5"}}});
        items.push_back({"i_abi2", {{"u8ItemCategory", "5"}}});
        db::test::addSheet("r_item", items);
        db::test::addSheet("r_bt_abi_grow", {{"fire", {}}});
        db::test::addSheet("r_item_abi", {{"i_abi", {{"sAbilityId", "fire"}, {"u4Lv", "3"}}},
                                          {"i_abi2", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}}});
        db::test::addSheet("r_bt_ability", {{"fire", {{"u8AbilityKind", "3"}}}});
        db::test::addSheet("r_itemwp", weapons);
        // The managers are made once the sheets they draw on are in place. The ability items have
        // their records resolved right after their manager exists, and all of it stands before any
        // test adds an item to a bag.
        db::DatabasePartyManager::createInstance();
        db::DatabaseEquipmentManager::createInstance();
        db::DatabaseAbilityItemManager::createInstance();
        db::DatabaseAbilityItemManager::instance()->resolveRecords();
        db::DatabaseMenu::createInstance();
        // The texts a test compares are made up here, so a different text id shows at once in a
        // failed comparison. "$restart_04" holds two choices in one text: the bar separates them,
        // and the question lists them as two entries. The table is built into a member, so its
        // bytes live as long as the test whether or not the manager copies them.
        texts = plainTable({{"$f_sty_05", "(empty)"},
                            {"$f_sty_mes_13", "A shield is missing."},
                            {"$f_sty_mes_09", "A garb is missing."},
                            {"$f_sty_mes_10", "Delete?"},
                            {"$f_sty_mes_02", "Overwrite?"},
                            {"$f_sty_mes_03", "No free garb."},
                            {"$f_sty_mes_01", "Quit?"},
                            {"$f_sty_sel_01", "Register"},
                            {"$f_sty_sel_02", "Discard"},
                            {"$f_sty_sel_03", "Go on"},
                            {"$restart_04", "Yes|No"},
                            {"$wmtut_sty_01", "T1"}, {"$wmtut_sty_02", "T2"}, {"$wmtut_sty_03", "T3"},
                            {"$wmtut_sty_04", "T4"}, {"$wmtut_sty_05", "T5"}, {"$wmtut_sty_06", "T6"},
                            {"$wmtut_sty_07", "T7"}, {"$wmtut_sty_08", "T8"}, {"$wmtut_sty_09", "T9"}});
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
        // The sound port and the trophy sink go in last, so nothing done while setting up is
        // recorded through them.
        setGuiSoundPort(&sounds);
        gTrophies.clear();
        db::setTrophyProgressSink(recordTrophy);
    }
    // The order matters. The sink and the sound port are taken out first, so a screen that goes
    // away cannot report into them. The GUI goes next, while the databases its screens read still
    // exist. The managers follow in the reverse of the order they were made, and the datasheets
    // they were built on go last.
    void TearDown() override {
        db::setTrophyProgressSink(nullptr);
        setGuiSoundPort(nullptr);
        GuiSystemWindowTest::TearDown();
        db::DatabaseMenu::destroyInstance();
        db::DatabaseAbilityItemManager::destroyInstance();
        db::DatabaseEquipmentManager::destroyInstance();
        db::DatabasePartyManager::destroyInstance();
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
    }
    static db::ItemBagSet& bags() { return db::DatabasePartyManager::instance()->itemBags(); }
    // Adds one piece and answers its equipment id.
    static std::int32_t piece(const char* name, std::int32_t bag) {
        // Adding an item does not tell which entry it became, so the entry is searched for
        // afterwards by its resolved name, from the end of the bag to its start. That lets a test
        // hold the same garb or weapon twice and get the id of a piece that is still free.
        FixedName n = FixedName::fromText(name);
        EXPECT_TRUE(db::addItem(&n, 1, 0)) << name;
        // The new piece is one of that name that nothing wears yet.
        for (std::int32_t i = bags().getSizeWithOver(bag) - 1; i >= 0; --i) {
            const FixedName entry = bags().getEntry(bag, i).name;
            // Bags can have empty entries between filled ones, so an empty name is stepped over
            // and does not end the search.
            if (entry.isEmpty()) continue;
            const db::ItemRef ref(bag, entry);
            if (ref.getResolvedName() == n && !ref.isInStyle() && !ref.isEquipped()) return db::EquipmentId::fromName(entry);
        }
        ADD_FAILURE() << name << " is in no free entry of bag " << bag;
        return -1;
    }
    // Style s wears the garb and, when given, a weapon and a shield.
    static void dress(std::int32_t style, const char* garb, const char* weapon, const char* shield) {
        // The slot and the bag go in pairs: slot 0 is the garb from bag 8, slot 1 the weapon from
        // bag 1, slot 2 the shield from bag 9. The garb goes in first and the others are put on a
        // style that already has one. A null weapon or shield leaves that slot as it was; it does
        // not empty it.
        db::setStyleEquipment(style, 0, piece(garb, 8));
        if (weapon) db::setStyleEquipment(style, 1, piece(weapon, 1));
        if (shield) db::setStyleEquipment(style, 2, piece(shield, 9));
    }
    // Makes the three battle styles complete, each with pieces of its own, so the screen may be
    // left and a swap or a deletion shows in the ids. It adds new pieces on every call, so call it
    // once, before opening the menu.
    static void dressAllBattleStyles() {
        dress(0, "cos_a", "wea_a", "shi_a");
        dress(1, "cos_b", "wea_b", "shi_b");
        dress(2, "cos_c", "wea_c", "shi_c");
    }
    // Opens the screen and runs 30 frames so that its opening is over before the test presses
    // anything. The sounds of the opening are thrown away, so the first take() in a test holds
    // just what the test caused. Styles, flags and bag content that the screen should find at its
    // opening have to be set before this call.
    StyleMenu* openMenu(bool tutorial = false) {
        auto* menu = static_cast<StyleMenu*>(tarka::field::createStyleMenu(tutorial));
        EXPECT_NE(menu, nullptr);
        menu->open(false, true);
        for (int i = 0; i < 30; ++i) frame();
        sounds.take();
        return menu;
    }
    // Answers null when no product has the id, and also when the product is not a message window,
    // so it can be used to ask whether a question or notice still stands.
    GuiMessageWindow* window(std::int32_t id) { return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false)); }
    // The question as "message|choice|choice".
    std::string asked(std::int32_t id) {
        GuiMessageWindow* w = window(id);
        if (!w) return "<none>";
        std::string out = w->message();
        for (std::int32_t i = 0; i < w->choiceCount(); ++i) out += std::string("|") + w->choice(i);
        return out;
    }
    std::string rowText(StyleMenu* menu, std::int32_t style) {
        GuiTextLabel* label = menu->rowLabel(style);
        return label && label->value().text() ? label->value().text() : "<none>";
    }
    // Packs the label's first colour, stored as red, green, blue, alpha, into one word with alpha
    // on top, the form the menu's colour constants have. For example the bytes 10 20 30 ff (hex)
    // give ff102030.
    static std::uint32_t colour(GuiLabel* label) {
        const std::uint8_t* c = label->colors[0];
        return std::uint32_t(c[3]) << 24 | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    // Answers the open question with a choice.
    void answer(StyleMenu* menu, std::int32_t choice) {
        // The window is looked up by the id the menu holds now, so this works for whichever
        // question is open. Choice numbers count from 0 in the order asked() shows them: for
        // "Delete?|Yes|No", 0 is yes and 1 is no. The assertion leaves this helper alone, not the
        // test that called it.
        GuiMessageWindow* question = window(menu->questionId());
        ASSERT_NE(question, nullptr);
        for (int i = 0; i < 3; ++i) frame();
        question->setCursorIndex(choice);
        question->decide();
        // One more frame after the decision, so what follows from the answer is done when the
        // caller looks at the styles and the mode.
        frame();
    }

    // Registered by address as the sound port, so it must not go before TearDown has taken it out.
    SoundRecorder sounds;
    std::vector<std::uint8_t> texts;
};

// Going up or down runs in a ring: command row, the listed styles, command row again. Style 4 is
// filled but not listed while the stock bit is clear, so a count of 3 shows that the bit decides
// and not the content. The second half opens the screen anew with the bit set and finds all nine
// styles in two lists.
TEST_F(StyleMenuTest, TheListWrapsThroughTheCommandRowOverTheStylesItLists) {
    dressAllBattleStyles();
    dress(4, "cos_d", nullptr, nullptr);
    db::setCurrentStyle(0);
    StyleMenu* menu = openMenu();
    EXPECT_EQ(menu->styleCount(), 3) << "menu bit 23 clear: the battle styles only";
    EXPECT_EQ(menu->stockList(), nullptr);
    ASSERT_EQ(menu->styleIndex(), 0);
    menu->onUp(false);
    EXPECT_EQ(menu->mode(), StyleMenu::kModeCommand) << "up from style 0 lands on the command row";
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_cusor2"}));
    menu->onUp(false);
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
    EXPECT_EQ(menu->styleIndex(), 2) << "up from the command row lands on the last style";
    menu->onDown(false);
    EXPECT_EQ(menu->mode(), StyleMenu::kModeCommand) << "down from the last style wraps to the command row too";
    menu->onDown(false);
    EXPECT_EQ(menu->styleIndex(), 0) << "down from the command row lands on style 0";
    EXPECT_EQ(menu->battleList()->cursor(), 0);
    // The finger cursor stands at the row shown, on the command row while it has the cursor.
    menu->onDown(false);
    GuiProduct::Vector at{};
    // The menu stands on style 1 here; two steps up then pass style 0 and reach the command row,
    // where the second point is read.
    menu->getCursorRect(&at);
    menu->onUp(false);
    menu->onUp(false);
    GuiProduct::Vector command{};
    menu->getCursorRect(&command);
    EXPECT_EQ(menu->mode(), StyleMenu::kModeCommand);
    // The list starts at y 188 and the command row stands at 120. The first point was read on
    // style 1, one row pitch below the list's start, so the points differ by 68 plus one pitch.
    // Taking the difference drops whatever offset the cursor has from its row.
    EXPECT_FLOAT_EQ(at.y - command.y, 188.0f - 120.0f + GuiMainMenuFrameList::kRowPitch);
    EXPECT_GT(at.x, 0.0f) << "on the screen, left of the row";
    EXPECT_LT(at.x, 640.0f);
    menu->close(true);
    frame();

    db::setMenuUnlockBit(StyleMenu::kStockBit, true);
    StyleMenu* all = openMenu();
    EXPECT_EQ(all->styleCount(), 9);
    ASSERT_NE(all->stockList(), nullptr);
    EXPECT_EQ(all->stockList()->count(), 6);
    // Four steps from style 0 cross from the battle list into the stock list: 1, 2, 3, 4. The
    // stock list counts its own rows from 0, so style 4 is its row 1.
    for (int i = 0; i < 4; ++i) all->onDown(false);
    EXPECT_EQ(all->styleIndex(), 4);
    EXPECT_EQ(all->stockList()->cursor(), 1) << "stock rows stand at index - 3";
    all->onR1();
    EXPECT_EQ(all->styleIndex(), 0) << "R1 skips the empty stock styles and wraps";
}

// The one garb held is worn by style 1, so there is nothing to build a new style from, and the
// empty rows and the command row are dim. The second half adds a free garb and opens the screen
// again, which lights both.
TEST_F(StyleMenuTest, RowsShowTheMarkAndNameOrTheEmptyTextFittedAndDimmed) {
    dress(1, "cos_b", "wea_b", nullptr);
    db::setStyleName(1, "Scout");
    StyleMenu* menu = openMenu();
    // The mark is a glyph written as text in front of the style's name, so the expected row is the
    // same glyph text with the name behind it.
    char mark[8] = {};
    util::makeMarkGlyph(mark, 12);
    EXPECT_EQ(rowText(menu, 1), std::string(mark) + "Scout") << "battle style 1 carries mark 12";
    EXPECT_EQ(rowText(menu, 0), "(empty)");
    // A free garb exists (cos_b is worn, but no other garb is held): add one for the dimming.
    EXPECT_FALSE(menu->styleFlags() & StyleMenu::kFreeGarbExists);
    EXPECT_EQ(colour(menu->rowLabel(0)), StyleMenu::kDimColour) << "an empty row is dim without a free garb";
    EXPECT_EQ(colour(menu->rowLabel(1)), StyleMenu::kNormalColour);
    EXPECT_EQ(colour(menu->commandList()->itemLabel(0)), StyleMenu::kDimColour);
    menu->close(true);
    frame();

    piece("cos_e", 8);
    // Sixty wide letters are certain to pass the row's width in the fixture's font; the assertion
    // below checks this, because a name that fits would not be squeezed and the last check would
    // say nothing.
    const std::string longName(60, 'W');
    db::setStyleName(1, longName.c_str());
    StyleMenu* again = openMenu();
    EXPECT_TRUE(again->styleFlags() & StyleMenu::kFreeGarbExists);
    EXPECT_EQ(colour(again->rowLabel(0)), StyleMenu::kNormalColour) << "with a free garb an empty row is lit";
    EXPECT_EQ(colour(again->commandList()->itemLabel(0)), StyleMenu::kNormalColour);
    GuiTextLabel* label = again->rowLabel(1);
    ASSERT_NE(label->font(), nullptr);
    // Measured without the label's scale, so width times scaleX is the width drawn. A wide name
    // has to come out at exactly kRowTextWidth.
    const std::int32_t width = GuiFont::textWidth(*label->font(), 0, label->value().text(), false, 0);
    ASSERT_GT(width, StyleMenu::kRowTextWidth);
    EXPECT_NEAR(label->scaleX * float(width), float(StyleMenu::kRowTextWidth), 0.01f) << "a wide name is fitted";
}

// Square puts the highlighted style in use when it is a battle style with content. A stock style
// is passed over without a sound, and an empty battle style is refused with a beep.
TEST_F(StyleMenuTest, SquareWearsOnlyAFilledBattleStyle) {
    dress(1, "cos_b", "wea_b", "shi_b");
    dress(4, "cos_d", nullptr, nullptr);
    db::setMenuUnlockBit(StyleMenu::kStockBit, true);
    db::setCurrentStyle(1);
    StyleMenu* menu = openMenu();
    struct Case {
        std::int32_t style;
        std::int32_t inUse;
        std::vector<std::string> sounds;
    };
    // From style 1: stock style 4 (nothing), empty battle style 0 (refused), style 1 (worn).
    const Case cases[] = {{4, 1, {}}, {0, 1, {"system_me_beep"}}, {1, 1, {"menu_equip"}}};
    // The cases run on one open menu, each going on from the row where the last one ended. The
    // walk goes down until the wanted style is highlighted and takes one more step whenever a step
    // ends in mode 13.
    for (const Case& c : cases) {
        while (menu->styleIndex() != c.style) menu->onDown(false), menu->mode() == 13 ? menu->onDown(false) : void();
        // Drops the sounds of the walk, so what is compared comes from Square alone.
        sounds.take();
        menu->onSquare();
        EXPECT_EQ(db::getCurrentStyleIndex(), c.inUse) << c.style;
        EXPECT_EQ(sounds.take(), c.sounds) << c.style;
    }
    // The last case pressed Square on the style that was already in use, so the index could not
    // show a change. Here style 0 is put in use first, and Square on style 1 has to move both the
    // index and the marker.
    db::setCurrentStyle(0);
    dress(0, "cos_a", nullptr, nullptr);
    while (menu->styleIndex() != 1) menu->onDown(false);
    menu->onSquare();
    EXPECT_EQ(db::getCurrentStyleIndex(), 1);
    EXPECT_FLOAT_EQ(menu->inUseMarker()->position.y - 188.0f, GuiMainMenuFrameList::kRowPitch) << "the marker follows";
}

// Triangle picks the highlighted style as the source and the next decide names the target.
// Choosing the source itself is refused and the pick stays open. The garb ids are read before the
// swap, because afterwards they can only be compared crosswise.
TEST_F(StyleMenuTest, ExchangeSwapsTwoStylesAndRefusesTheSameOne) {
    dressAllBattleStyles();
    const std::int32_t garb0 = db::getStyleEquipmentId(0, 0), garb2 = db::getStyleEquipmentId(2, 0);
    StyleMenu* menu = openMenu();
    while (menu->styleIndex() != 0) menu->onDown(false);
    menu->onTriangle();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeExchangeTarget);
    EXPECT_EQ(menu->moveSource(), 0);
    sounds.take();
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeExchangeTarget) << "the same style stays picked";
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_beep"}));
    menu->onDown(false);
    menu->onDown(false);
    ASSERT_EQ(menu->styleIndex(), 2);
    sounds.take();
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
    EXPECT_EQ(db::getStyleEquipmentId(0, 0), garb2);
    EXPECT_EQ(db::getStyleEquipmentId(2, 0), garb0);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_sort"}));

    // The swap has ended the exchange, so this triangle starts a new one. Cancel then drops the
    // source, which reads -1 again, and the screen itself stays open.
    menu->onTriangle();
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList) << "cancel on the target goes back through the pick";
    EXPECT_EQ(menu->moveSource(), -1);
}

// The screen refuses to close while a battle style lacks a piece and names the missing kind in a
// notice. Each round takes one piece away, tries to leave, and then closes the screen by force so
// that the next round begins with a new one.
TEST_F(StyleMenuTest, LeavingNeedsThreeCompleteBattleStyles) {
    dressAllBattleStyles();
    const std::int32_t shield1 = db::getStyleEquipmentId(1, 2), garb2 = db::getStyleEquipmentId(2, 0);
    struct Case {
        std::int32_t style, slot;
        const char* notice;
    };
    const Case cases[] = {{1, 2, "A shield is missing."}, {2, 0, "A garb is missing."}};
    for (const Case& c : cases) {
        // Both styles are set in every round: -1 empties the slot the case is about, and the other
        // style gets its own piece back. So just one of the two pieces is missing when the screen
        // opens, and the notice can be tied to it.
        db::setStyleEquipment(1, 2, c.style == 1 ? -1 : shield1);
        db::setStyleEquipment(2, 0, c.style == 2 ? -1 : garb2);
        StyleMenu* menu = openMenu();
        menu->onCancel();
        ASSERT_GE(menu->noticeId(), 0) << c.notice;
        EXPECT_STREQ(window(menu->noticeId())->message(), c.notice);
        EXPECT_EQ(menu->stateByte(), GuiProduct::kActive) << "the screen stays";
        menu->close(true);
        frame();
    }
    db::setStyleEquipment(1, 2, shield1);
    dress(2, "cos_d", "wea_c", "shi_c");  // a style without its garb lost its other pieces too
    StyleMenu* menu = openMenu();
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeClosing);
    EXPECT_EQ(menu->stateByte(), GuiProduct::kClosing);
}

// A party without any garment in its battle styles, and none free, is let go; with a free
// garment it is held to make them.
TEST_F(StyleMenuTest, APartyWithNoGarmentAtAllMayLeave) {
    StyleMenu* bare = openMenu();
    bare->onCancel();
    EXPECT_EQ(bare->mode(), StyleMenu::kModeClosing) << "nothing could be completed";
    // Lets the closing screen finish before the free garb is added and a second screen opened. The
    // styles are as empty as before; the free garb alone makes the difference between being let go
    // and being held.
    for (int i = 0; i < 30; ++i) frame();
    piece("cos_e", 8);
    StyleMenu* held = openMenu();
    held->onCancel();
    EXPECT_NE(held->mode(), StyleMenu::kModeClosing);
    EXPECT_STREQ(window(held->noticeId())->message(), "A garb is missing.");
}

// R2 asks before it deletes, and the style is cleared only by the answer yes. After that the row
// shows the empty text, all eight equipment slots read -1, and the garb counts as free, all
// without opening the screen again.
TEST_F(StyleMenuTest, DeleteAsksAndClearsTheStyle) {
    dressAllBattleStyles();
    db::setStyleName(1, "Scout");
    StyleMenu* menu = openMenu();
    while (menu->styleIndex() != 1) menu->onDown(false);
    menu->onR2();
    ASSERT_GE(menu->questionId(), 0);
    EXPECT_EQ(asked(menu->questionId()), "Delete?|Yes|No");
    answer(menu, 1);
    EXPECT_FALSE(StyleMenu::isStyleEmpty(1)) << "no keeps the style";
    menu->onR2();
    answer(menu, 0);
    EXPECT_TRUE(StyleMenu::isStyleEmpty(1));
    for (std::int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(db::getStyleEquipmentId(1, slot), -1) << slot;
    EXPECT_EQ(rowText(menu, 1), "(empty)");
    EXPECT_TRUE(menu->styleFlags() & StyleMenu::kFreeGarbExists) << "the freed garb is free again";
    sounds.take();
    // The highlight is still on style 1, which is empty by now, so R2 beeps.
    menu->onR2();
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"system_me_beep"})) << "an empty style is not asked about";
}

// Chooses the piece of id in the open item list (the id's row must be there).
void choose(StyleMenu* menu, std::int32_t id) {
    // Works on whatever item list is open at the moment, so it serves the garb, weapon and shield
    // lists alike. It drives the list with cursor steps and a decide, as a player would, and does
    // not write the style itself.
    GuiMainEquipList* list = menu->equipList();
    ASSERT_NE(list, nullptr);
    std::int32_t row = -1;
    for (std::int32_t r = 0; r < list->impl().getCount(); ++r)
        if (list->impl().id(r) == id) row = r;
    // The walk below ends when the cursor reaches the row, so a row that was not found has to stop
    // the helper here.
    ASSERT_GE(row, 0) << "id " << id << " is not listed";
    while (list->cursor() != row) ASSERT_TRUE(list->moveCursor(1, true));
    list->onDecide();
}

// Follows a new style from the command row to its registration. The pieces go into the scratch
// style 9 while the garb, weapon and shield lists open one after the other, and registering moves
// them into a real style. Styles 0 and 1 are filled, so style 2 is the first empty one and becomes
// the target.
TEST_F(StyleMenuTest, ANewStyleChainsItsListsAndRegistersIntoTheFirstEmptyBattleStyle) {
    dress(0, "cos_a", "wea_a", "shi_a");
    dress(1, "cos_b", "wea_b", "shi_b");
    // Added before the screen opens, so the free garb that the command row needs is there. No
    // style wears these three pieces yet.
    const std::int32_t garb = piece("cos_e", 8), weapon = piece("wea_c", 1), shield = piece("shi_c", 9);
    StyleMenu* menu = openMenu();
    menu->onUp(false);
    ASSERT_EQ(menu->mode(), StyleMenu::kModeCommand);
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame) << "decide on the command row opens the frame on style 9";
    EXPECT_EQ(menu->styleIndex(), StyleMenu::kScratchStyle);
    ASSERT_NE(menu->equipList(), nullptr) << "the garb list opens at once";
    EXPECT_EQ(menu->equipList()->kind(), 0);
    // The lists are handed over between frames: after a choice or a cancel one frame has to pass
    // before equipList() is the next one. The frames below between the choices are there for the
    // same reason.
    frame();
    choose(menu, garb);
    frame();
    ASSERT_NE(menu->equipList(), nullptr);
    EXPECT_EQ(menu->equipList()->kind(), 1) << "the weapon list follows without input";
    EXPECT_EQ(db::getStyleEquipmentId(9, 0), garb);
    menu->equipList()->onCancel();
    frame();
    ASSERT_NE(menu->equipList(), nullptr);
    EXPECT_EQ(menu->equipList()->kind(), 0) << "cancelling the weapon list reopens the garb list";
    // The garb is already in the scratch style when its list comes up a second time; choosing the
    // same one again is accepted and the chain goes on to the weapons.
    choose(menu, garb);
    frame();
    choose(menu, weapon);
    frame();
    ASSERT_NE(menu->equipList(), nullptr);
    EXPECT_EQ(menu->equipList()->kind(), 2);
    choose(menu, shield);
    // Gives the last list time to close and be destroyed, which the check for a null list below
    // relies on.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeRegisterRow) << "the chain ends on the register row";
    EXPECT_FALSE(menu->styleFlags() & StyleMenu::kNewStyleChain);
    EXPECT_EQ(menu->equipList(), nullptr) << "the closed list is destroyed";

    // After the chain the quit question offers register, discard and go on, on "go on".
    menu->onCancel();
    // With the chain finished the question has three choices and its cursor starts on the last, so
    // a hasty decide loses nothing. While the chain still runs, "Register" is missing; the discard
    // test below covers that.
    ASSERT_GE(menu->questionId(), 0);
    EXPECT_EQ(asked(menu->questionId()), "Quit?|Register|Discard|Go on");
    EXPECT_EQ(window(menu->questionId())->cursorIndex(), 2);
    answer(menu, 2);
    EXPECT_EQ(menu->mode(), StyleMenu::kModeRegisterRow);

    // Emptied here so that the check at the end sees just what the registration reports.
    gTrophies.clear();
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeRegisterTarget);
    EXPECT_EQ(menu->styleIndex(), 2) << "the first empty style is the target";
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
    EXPECT_EQ(db::getStyleEquipmentId(2, 0), garb);
    EXPECT_EQ(db::getStyleEquipmentId(2, 1), weapon);
    EXPECT_EQ(db::getStyleEquipmentId(2, 2), shield);
    EXPECT_TRUE(StyleMenu::isStyleEmpty(9)) << "the scratch style is cleared";
    EXPECT_EQ(db::getCurrentStyleIndex(), 2) << "a battle target is worn";
    EXPECT_EQ(gTrophies, (std::vector<std::int32_t>{StyleMenu::kRegisterTrophy}));
}

// With no empty style left the target starts at style 0 with a notice, and a filled target is
// asked about before it is replaced. The old content must not end up in the scratch style, as it
// would if the two were simply swapped.
TEST_F(StyleMenuTest, RegisteringIntoAFilledStockStyleAsksAndDropsItsOldContent) {
    dressAllBattleStyles();
    db::setMenuUnlockBit(StyleMenu::kStockBit, true);
    const std::int32_t old = piece("cos_d", 8);
    const char* const stock[] = {"cos_f", "cos_g", "", "cos_h", "cos_i", "cos_j"};
    // Fills styles 3 to 8 with a garb each, style 5 with the one whose id is kept. The list index
    // is the style minus 3: style 3 gets cos_f, style 6 gets cos_h. The empty string at index 2
    // belongs to style 5 and is never asked for.
    for (std::int32_t s = 3; s < 9; ++s) db::setStyleEquipment(s, 0, s == 5 ? old : piece(stock[s - 3], 8));
    // The weapon and the shield have the names of the ones style 0 wears, but they are second
    // pieces with ids of their own; piece() passes over the worn ones.
    const std::int32_t garb = piece("cos_e", 8), weapon = piece("wea_a", 1), shield = piece("shi_a", 9);
    StyleMenu* menu = openMenu();
    ASSERT_TRUE(menu->styleFlags() & StyleMenu::kFreeGarbExists) << bags().getSizeWithOver(8);
    menu->onUp(false);
    menu->onDecide();
    frame();
    choose(menu, garb);
    frame();
    choose(menu, weapon);
    frame();
    choose(menu, shield);
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeRegisterRow);
    menu->onDecide();
    EXPECT_EQ(menu->styleIndex(), 0) << "no empty style: the target starts at 0";
    ASSERT_GE(menu->noticeId(), 0);
    while (menu->styleIndex() != 5) menu->onDown(false);
    // The trophy is expected for this route too, where a question stands between the decide and
    // the registration, so the record is emptied before the decide.
    gTrophies.clear();
    menu->onDecide();
    ASSERT_GE(menu->questionId(), 0);
    EXPECT_EQ(asked(menu->questionId()), "Overwrite?|Yes|No");
    // The cursor of the overwrite question starts on "No", so a repeated decide cannot replace a
    // style by accident.
    EXPECT_EQ(window(menu->questionId())->cursorIndex(), 1);
    answer(menu, 0);
    EXPECT_EQ(db::getStyleEquipmentId(5, 0), garb);
    EXPECT_TRUE(StyleMenu::isStyleEmpty(9)) << "the old content of style 5 is dropped";
    EXPECT_EQ(gTrophies, (std::vector<std::int32_t>{StyleMenu::kRegisterTrophy}));
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
}

// Throws a half-built style away through the quit question. The scratch style has to be empty
// afterwards, or the next new style would begin with leftovers.
TEST_F(StyleMenuTest, DiscardingANewStyleClearsTheScratchAndReturnsToTheStyleInUse) {
    dressAllBattleStyles();
    db::setCurrentStyle(1);
    piece("cos_e", 8);
    StyleMenu* menu = openMenu();
    // Three steps up from style 1 pass style 0 and the command row and end in the list again. The
    // walk below then reaches the command row from style 0, so the highlight's return to style 1
    // at the end is not just the row it came from.
    menu->onUp(false);
    menu->onUp(false);
    menu->onUp(false);
    ASSERT_EQ(menu->mode(), StyleMenu::kModeList);
    while (menu->mode() != StyleMenu::kModeCommand) menu->onUp(false);
    menu->onDecide();
    frame();
    // The id of the spare garb was not kept, so it is read back from the bag: entry 3, counted
    // from 0, is the fourth garb added, after the three that the battle styles wear.
    choose(menu, db::EquipmentId::fromName(bags().getEntry(8, 3).name));
    frame();
    ASSERT_FALSE(StyleMenu::isStyleEmpty(9));
    // While the chain runs the question has two choices, on "go on".
    menu->onCancel();
    EXPECT_EQ(asked(menu->questionId()), "Quit?|Discard|Go on");
    EXPECT_EQ(window(menu->questionId())->cursorIndex(), 1);
    answer(menu, 0);
    EXPECT_TRUE(StyleMenu::isStyleEmpty(9));
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
    EXPECT_EQ(menu->styleIndex(), 1) << "the highlight returns to the style in use";
}

// Decide on an empty row starts a new style just as the command row does. With each garb held
// already worn it ends in a notice; the highlight must be on the empty row again and the flag that
// remembered this way in must be cleared, or it would still mark the next start.
TEST_F(StyleMenuTest, WithEveryGarbWornTheCommandRowRefusesAndAnEmptyRowGetsItsCursorBack) {
    dress(0, "cos_a", "wea_a", "shi_a");
    dress(2, "cos_c", "wea_c", "shi_c");
    StyleMenu* menu = openMenu();
    while (menu->styleIndex() != 1) menu->onDown(false);
    menu->onDecide();
    ASSERT_GE(menu->noticeId(), 0);
    EXPECT_STREQ(window(menu->noticeId())->message(), "No free garb.");
    // Under the page's model layer (6), which hides what is drawn higher.
    EXPECT_EQ(window(menu->noticeId())->getDrawLayer(), 6u);
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
    EXPECT_EQ(menu->styleIndex(), 1) << "started from the empty row, the cursor is back on it";
    EXPECT_FALSE(menu->styleFlags() & StyleMenu::kFromEmptyRow);
}

TEST_F(StyleMenuTest, AGarbChangeKeepsAnOwnNameAndLetsAGarbNameFollow) {
    dressAllBattleStyles();
    const std::int32_t spare = piece("cos_e", 8);
    db::setStyleName(2, "Mine");
    StyleMenu* menu = openMenu();
    // Style 1 has no name of its own and shows its garb's, while style 2 was named. The same spare
    // garb is put on both in turn, which is why each round ends by giving the style another garb
    // and leaving the spare unworn.
    for (const std::int32_t style : {1, 2}) {
        // The walk is bounded, so a list that never reaches the style fails at the assertion below
        // and does not hang the test.
        for (int i = 0; i < 16 && menu->styleIndex() != style; ++i) menu->onDown(false);
        ASSERT_EQ(menu->styleIndex(), style);
        char before[64] = {};
        db::getStyleText(style, before, sizeof before);
        menu->onDecide();
        ASSERT_EQ(menu->mode(), StyleMenu::kModeFrame);
        // The first decide opened the style's frame with the garb row highlighted; this one opens
        // the garb list.
        menu->onDecide();
        frame();
        choose(menu, spare);
        // The list closes through its title's and window's out actions.
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(db::getStyleEquipmentId(style, 0), spare);
        char after[64] = {};
        db::getStyleText(style, after, sizeof after);
        if (style == 2)
            EXPECT_STREQ(after, "Mine") << "an own name stays";
        else
            EXPECT_STRNE(after, before) << "a garb's name follows the garb";
        menu->onCancel();
        EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
        // The spare is free again for the next round.
        db::setStyleEquipment(style, 0, piece(style == 1 ? "cos_b" : "cos_c", 8));
    }
}

// Select in an item list toggles the weapon detail only in the weapon and shield lists and
// only once "flg_sys_fined" is set, the list's guide telling what Select does; a list opened
// again starts without it.
TEST_F(StyleMenuTest, SelectInAWeaponListTogglesTheDetailOnlyAfterTheFinedFlag) {
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    // Opens the frame of the highlighted style. The frames below let the page settle before the
    // cursor is moved.
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeFrame);
    for (int i = 0; i < 30; ++i) frame();
    // The flag's number comes from the event flag sheet.
    db::test::addSheetText("sheet r_eventflag\nversion " + std::to_string(ds::findResidentSchema("r_eventflag")->version) +
                               "\nfield iFlagIndex\nrow flg_sys_fined 5\n",
                           "r_eventflag", "r_eventflag");
    const FixedName fined = FixedName::fromText("flg_sys_fined");
    struct Case {
        std::int32_t row;
        bool fined, toggles;
    };
    // Row 1 comes twice, first without the flag and then with it, so the flag alone makes the
    // difference. Row 2 shows the shield list behaves like the weapon list, and row 0 that the
    // garb list offers no detail even with the flag set.
    const Case cases[] = {{1, false, false}, {1, true, true}, {2, true, true}, {0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        db::setEventFlag(&fined, c.fined ? 1 : 0);
        // Walks down only, so going from row 2 to row 0 runs through the remaining rows and wraps.
        // The limit of kFrameRows steps is one full round, enough to reach any row.
        for (int step = 0; step < StyleMenu::kFrameRows && menu->frameRow() != c.row; ++step) {
            menu->onDown(false);
            frame();
        }
        ASSERT_EQ(menu->frameRow(), c.row);
        menu->onDecide();
        frame();
        GuiMainEquipList* list = menu->equipList();
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(menu->weaponDetail());
        char guide[32] = {};
        // The return value tells whether the open list has the toggle at all; the text id goes
        // into the buffer, which is compared only when there is one.
        EXPECT_EQ(menu->weaponDetailGuide(guide, sizeof guide), c.toggles);
        if (c.toggles) {
            EXPECT_STREQ(guide, "$f_sty_but_10") << "Select would turn it on";
        }
        sounds.take();
        list->onButtons(0x4000, 0, 0);
        EXPECT_EQ(menu->weaponDetail(), c.toggles);
        EXPECT_EQ(sounds.take(), c.toggles ? std::vector<std::string>{"menu_page"} : std::vector<std::string>{});
        if (c.toggles) {
            ASSERT_TRUE(menu->weaponDetailGuide(guide, sizeof guide));
            EXPECT_STREQ(guide, "$f_sty_but_14") << "Select would turn it off";
            list->onButtons(0x4000, 0, 0);
            EXPECT_FALSE(menu->weaponDetail()) << "Select again turns it off";
            // A third press leaves the detail on, so that closing the list has something to clear.
            // After two presses it would be off already and the last check would prove nothing.
            list->onButtons(0x4000, 0, 0);
        }
        list->onCancel();
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_FALSE(menu->weaponDetail()) << "closing the list clears it";
    }
    db::setEventFlag(&fined, 0);
}

// With the main menu's status row, so that the status frames make their rows.
class StyleMenuStatusTest : public StyleMenuTest {
protected:
    // Writes a small resource by hand: node 1918 as the parent, with the five labels 1919 to 1923
    // below it, 60 apart in x, so the first stands at 0 and the last at 240. The status frames
    // build their rows from this part, and without it the tests of this fixture would have no rows
    // to read.
    void SetUp() override {
        grw::Resource r;
        r.components.push_back(guiNode(1, 1918, -1));
        for (const std::int32_t id : {1919, 1920, 1921, 1922, 1923}) {
            grw::Component label = guiNode(5, id, 1918, float(id - 1919) * 60.0f, 0.0f);
            label.tail = grw::textStyle(grw::TextStyle{});
            r.components.push_back(label);
        }
        // This sets the whole "system" package, so the window resource gr103 is put in beside the
        // new gr_mainmenu. It has to stand before the StyleMenuTest set-up, which goes on to the
        // base fixture.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", grw::writeResource(r).bytes}});
        StyleMenuTest::SetUp();
    }
};

TEST_F(StyleMenuStatusTest, EachFrameRowShowsItsPiecesFrameAndTheOthersHide) {
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    // The style's automatic abilities stand on the parameters' page with all twelve rows.
    ASSERT_NE(menu->autoAbilityFrame(), nullptr);
    EXPECT_EQ(menu->autoAbilityFrame()->rowCount(), 12);
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeFrame);
    for (int i = 0; i < 30; ++i) frame();
    // A frame that was never made counts as hidden, so the table can be compared without asking
    // first which frames exist.
    auto shown = [](GuiComponent* f) { return f != nullptr && !(f->flags & kObjectHidden); };
    struct Case {
        std::int32_t row;
        bool wear, weapon, accessory, ability;
    };
    // Which frame shows depends on the kind of row: the garb row has two, weapon and accessory
    // rows one each, ability rows their own, and row 5 none. Row 0 comes again at the end to show
    // that a hidden frame returns.
    const Case cases[] = {{0, true, false, false, false},  {1, false, true, false, false},
                          {3, false, false, true, false},  {4, false, false, true, false},
                          {5, false, false, false, false}, {6, false, false, false, true},
                          {9, false, false, false, true},  {0, true, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Walks towards the row in the shorter written direction, so the last case goes from row 9
        // back up through the other rows to 0. When the row is already right the loop does not run
        // at all.
        const std::int32_t step = c.row >= menu->frameRow() ? 1 : -1;
        for (int i = 0; i < StyleMenu::kFrameRows && menu->frameRow() != c.row; ++i) {
            if (step > 0)
                menu->onDown(false);
            else
                menu->onUp(false);
        }
        ASSERT_EQ(menu->frameRow(), c.row);
        EXPECT_EQ(shown(menu->wearFrame()), c.wear);
        EXPECT_EQ(shown(menu->wearAbilityFrame()), c.wear);
        EXPECT_EQ(shown(menu->weaponFrame()), c.weapon);
        EXPECT_EQ(shown(menu->accessoryFrame()), c.accessory);
        EXPECT_EQ(shown(menu->abilityFrame()), c.ability);
    }
    EXPECT_EQ(menu->wearFrame()->getParent(), menu->getRoot());
    ASSERT_NE(menu->wearFrame()->row(0), nullptr);
    EXPECT_TRUE(menu->wearFrame()->row(0)->shown()) << "the garb's gauge row";
}

// Rows 1 and 2 share one status frame, whose kind tells what it shows: 1 on the weapon row, 9 on
// the shield row. The cases visit the rows in both directions, so the frame has to change kind and
// hide again as the cursor moves.
TEST_F(StyleMenuStatusTest, RowsOneAndTwoShowTheStylesWeaponOrShieldAndTheListsPieceAgainstIt) {
    dressAllBattleStyles();
    const std::int32_t spare = piece("wea_c", 1);  // a weapon no style wears
    StyleMenu* menu = openMenu();
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeFrame);
    for (int i = 0; i < 30; ++i) frame();
    // Folds two questions into one number: 0 when the frame is missing or hidden, otherwise its
    // kind.
    auto shownKind = [&] {
        WeaponStatusFrame* f = menu->weaponFrame();
        return f && !(f->flags & kObjectHidden) ? f->kind() : 0;
    };
    auto attack = [&] {
        WeaponStatusFrame* f = menu->weaponFrame();
        StatusRow* row = f ? f->row(0) : nullptr;
        return row && !(row->container->flags & kObjectHidden) && row->labels[2]->textId ? std::string(row->labels[2]->textId)
                                                                         : std::string("<none>");
    };
    struct Case {
        std::int32_t row, kind;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 9}, {3, 0}, {2, 9}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const std::int32_t step = c.row >= menu->frameRow() ? 1 : -1;
        for (int i = 0; i < StyleMenu::kFrameRows && menu->frameRow() != c.row; ++i) {
            if (step > 0)
                menu->onDown(false);
            else
                menu->onUp(false);
        }
        ASSERT_EQ(menu->frameRow(), c.row);
        EXPECT_EQ(shownKind(), c.kind);
        if (c.kind != 0) {
            EXPECT_EQ(menu->weaponFrame()->getParent(), menu->getRoot());
        }
    }
    EXPECT_EQ(attack(), "+30") << "the style's own weapon";

    // The list's piece under its cursor against the style's own, and the own one again after.
    menu->onDecide();
    frame();
    GuiMainEquipList* list = menu->equipList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(attack(), "+30");
    // Hands the piece to the menu directly, as if the list's cursor had come to it, and does not
    // walk the list. The frame then shows wea_c's 70 in place of the 30 of the worn wea_a; the
    // style itself is not changed, since cancelling the list brings "+30" back.
    menu->previewItem(list, spare);
    EXPECT_EQ(shownKind(), 1);
    EXPECT_EQ(attack(), "+70");
    list->onCancel();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(menu->equipList(), nullptr);
    EXPECT_EQ(attack(), "+30");

    // Leaving the frame hides it with the page.
    menu->onCancel();
    // The page goes some frames after the cancel. The wait ends as soon as it is gone and gives up
    // after 60 frames, so the check below fails and the test does not hang.
    for (int i = 0; i < 60 && menu->page(2); ++i) frame();
    EXPECT_EQ(menu->page(2), nullptr);
    EXPECT_EQ(shownKind(), 0);
}

TEST_F(StyleMenuTest, AbilityExchangeStaysOnTheAbilityRowsAndSwapsTwoButtons) {
    dressAllBattleStyles();
    // Adding an ability item answers its id at once, so no search through the bag is needed as
    // with the equipment.
    const db::AbilityId a = db::DatabasePartyManager::instance()->addAbilityItemToBag(FixedName::fromText("i_abi"), false);
    const db::AbilityId b = db::DatabasePartyManager::instance()->addAbilityItemToBag(FixedName::fromText("i_abi2"), false);
    db::setStyleAbility(0, 2, a.value());  // triangle: row 6
    db::setStyleAbility(0, 1, b.value());  // cross: row 9
    StyleMenu* menu = openMenu();
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeFrame);
    for (int i = 0; i < 30; ++i) frame();  // the page's fade ends: the frame cursor moves
    sounds.take();
    menu->onTriangle();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame) << "triangle on a piece row only sounds";
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_kettei2"}));
    // Six steps down from the garb row pass the five equipment rows between and reach row 6, the
    // first ability row.
    for (int i = 0; i < 6; ++i) menu->onDown(false);
    ASSERT_EQ(menu->frameRow(), 6);
    menu->onTriangle();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeAbilityExchange);
    EXPECT_EQ(menu->abilityMoveSource(), 6);
    sounds.take();
    menu->onDecide();
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_beep"})) << "a row with itself is refused";
    EXPECT_EQ(menu->mode(), StyleMenu::kModeAbilityExchange);
    // Rows 0-5 are never rested on: up from 6 lands on 9, down from 9 on 6.
    menu->onUp(false);
    EXPECT_EQ(menu->frameRow(), 9);
    menu->onDown(false);
    EXPECT_EQ(menu->frameRow(), 6);
    menu->onUp(false);
    ASSERT_EQ(menu->frameRow(), 9);
    // Swaps the picked row 6 with row 9. In button terms buttons 2 and 1 change their abilities,
    // which the next lines read back from the style.
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame);
    EXPECT_EQ(db::getStyleAbilityId(0, 2), b.value());
    EXPECT_EQ(db::getStyleAbilityId(0, 1), a.value());
    EXPECT_EQ(menu->abilityMoveSource(), -1);
    // Started again from row 9, where the cursor has stayed. The mode check after the cancel shows
    // that the frame is still open and that the cancel was not passed on to it.
    menu->onTriangle();
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame) << "cancel ends the exchange only";
}

TEST_F(StyleMenuTest, TheTutorialWalksItsNineMessagesThroughANewStyleAndEndsTheMenusTutorial) {
    dress(0, "cos_a", "wea_a", "shi_a");
    dress(1, "cos_b", "wea_b", "shi_b");
    const std::int32_t garb = piece("cos_e", 8), weapon = piece("wea_c", 1), shield = piece("shi_c", 9);
    // Marks the style tutorial as pending in the menus. Registering the tutorial's style has to
    // clear this flag, which the end of the test checks together with a flag of the second table.
    db::setMenuFlag(8, true);
    StyleMenu* menu = openMenu(true);
    // The messages are gathered in the order they appear and compared once at the end, so a
    // skipped, repeated or misplaced one shows with its neighbours.
    std::vector<std::string> said;
    // Reads the standing tutorial message and puts it away.
    auto readMessage = [&]() {
        // Waits for the message, notes its text and destroys the window, which stands for the
        // player putting it away. The 30 frames after that let the menu notice this and take its
        // next step, so a test line after readMessage() finds the menu ready for input.
        for (int i = 0; i < 3; ++i) frame();
        const std::int32_t id = menu->tutorialMessage();
        ASSERT_GE(id, 0) << "mode " << menu->mode();
        said.push_back(window(id)->message());
        manager->destroyProduct(id, true);
        for (int i = 0; i < 30; ++i) frame();
    };
    EXPECT_EQ(menu->styleCount(), 3);
    readMessage();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeCommand);
    menu->onCancel();
    EXPECT_EQ(menu->stateByte(), GuiProduct::kActive) << "the tutorial cannot be left";
    menu->onDecide();
    readMessage();
    ASSERT_NE(menu->equipList(), nullptr);
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame);
    // From here each choice is followed by a message and not by the next list; the list opens once
    // the message has been put away.
    choose(menu, garb);
    readMessage();
    choose(menu, weapon);
    readMessage();
    choose(menu, shield);
    readMessage();
    EXPECT_EQ(menu->frameRow(), 6) << "the shield leads to the ability rows";
    menu->onDecide();
    readMessage();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeAbilityList) << "the ability list opens after its message";
    ASSERT_NE(menu->abilityList(), nullptr);
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeAbilityList) << "the tutorial's list is not left by cancel";
    menu->onDecide();  // row 0: no ability on the button
    readMessage();
    // The empty row of the ability list is enough to go on; the tutorial does not need an ability
    // to be owned, and none is in the bag here.
    EXPECT_EQ(menu->mode(), StyleMenu::kModeRegisterRow) << "from row 0 one move up reaches the register row";
    menu->onDecide();
    readMessage();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeRegisterTarget);
    EXPECT_EQ(menu->styleIndex(), 2);
    EXPECT_TRUE(menu->styleFlags() & StyleMenu::kTutorialDimAllButSlot2);
    menu->onDecide();
    readMessage();
    EXPECT_EQ(said, (std::vector<std::string>{"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"}));
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
    EXPECT_FALSE(menu->styleFlags() & StyleMenu::kTutorial);
    EXPECT_EQ(db::getStyleEquipmentId(2, 0), garb) << "the tutorial's style is registered into style 2";
    EXPECT_FALSE(db::isMenuFlagSet(8)) << "the menus' style tutorial is over";
    EXPECT_TRUE(db::testMenuFlagTable2(4));
    EXPECT_EQ(menu->styleCount(), 3) << "menu bit 23 is still clear";
}

TEST(StyleMenuDecorationCamera, EachTypeReadsItsSevenBitsAndTypesPastTheTableReadNone) {
    // Each word holds distinct seven-bit values so that a wrong word or shift shows.
    auto pack = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::int32_t first) {
        // Packs four values into one word, seven bits apart, beginning at bit "first". With first
        // = 1 the second value starts at bit 8, the third at 15 and the fourth at 22. The values
        // have to stay below 128, or they would run into their neighbour.
        return a << first | b << (first + 7) | c << (first + 14) | d << (first + 21);
    };
    // In the first word the fields of types 0, 1 and 2 begin at bit 8; the low byte belongs to
    // something else and is filled with 0x55, so a reader that starts too low gets a wrong number.
    // The second word holds types 3 to 6 from bit 0 and the third types 7 to 9.
    const std::uint32_t words[3] = {pack(0, 11, 22, 33, 1) | 0x55u, pack(44, 55, 66, 77, 0), pack(88, 99, 111, 0, 0)};
    struct Case {
        std::int32_t type, field;
    };
    // Types 0 to 9 are each checked against their own value. Above that, and for a negative type,
    // the answer has to be -1, and no word past the third may be read.
    const Case cases[] = {{0, 11 >> 0}, {1, 22}, {2, 33}, {3, 44}, {4, 55}, {5, 66}, {6, 77}, {7, 88}, {8, 99}, {9, 111},
                          {10, -1},     {12, -1}, {15, -1}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(StyleMenu::decorationCameraField(c.type, words), c.field) << c.type;
}

// An ability sits on one button at a time across the styles. Binding one that another style holds
// asks first: no changes neither style, yes takes it from there and puts it on the button. The
// rows of the frame stand for buttons, and row 6 is button 2.
TEST_F(StyleMenuTest, TheAbilityListBindsAButtonAndTakesAnAbilityFromAnotherStyleOnlyWhenAsked) {
    dressAllBattleStyles();
    const db::AbilityId a = db::DatabasePartyManager::instance()->addAbilityItemToBag(FixedName::fromText("i_abi"), false);
    db::setStyleAbility(1, 0, a.value());  // style 1's circle holds it
    StyleMenu* menu = openMenu();
    menu->onDecide();  // style 0's frame
    for (int i = 0; i < 30; ++i) frame();
    for (int i = 0; i < 6; ++i) menu->onDown(false);
    ASSERT_EQ(menu->frameRow(), 6);
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeAbilityList);
    GuiMainAbilityListDefault<11>* list = menu->abilityList();
    ASSERT_NE(list, nullptr);
    // Finds the ability's row by the id that its entry key gives. It must not be row 0, which
    // stands for no ability and would take one off.
    std::int32_t row = -1;
    for (std::int32_t r = 0; r < list->count(); ++r)
        if (db::AbilityId::fromName(list->entryKey(r)).value() == a.value()) row = r;
    ASSERT_GT(row, 0) << "row 0 is the empty row";
    list->setCursor(row);
    menu->onDecide();
    ASSERT_GE(menu->questionId(), 0) << "another style holds it: asked";
    answer(menu, 1);
    EXPECT_EQ(db::getStyleAbilityId(1, 0), a.value()) << "no leaves it where it was";
    EXPECT_EQ(db::getStyleAbilityId(0, 2), -1);
    // The list is still open after the no, with its cursor on the same row, so another decide asks
    // the same question again.
    menu->onDecide();
    answer(menu, 0);
    EXPECT_EQ(db::getStyleAbilityId(1, 0), -1) << "yes empties the other style's button";
    EXPECT_EQ(db::getStyleAbilityId(0, 2), a.value()) << "row 6 is the triangle button";
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame);
    EXPECT_EQ(menu->abilityList(), nullptr);
    // Row 0 of the list takes it off again.
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeAbilityList);
    ASSERT_NE(menu->abilityTab(), nullptr) << "the category tabs stand with the list";
    sounds.take();
    menu->onR1();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeAbilityList) << "L1/R1 step the tabs, not the style";
    EXPECT_EQ(menu->styleIndex(), 0);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_page"}));
    ASSERT_NE(menu->abilityList(), nullptr);
    // The list is fetched from the menu again: the pointer from the beginning belonged to a list
    // that was closed after the yes.
    menu->abilityList()->setCursor(0);
    menu->onDecide();
    EXPECT_EQ(db::getStyleAbilityId(0, 2), -1);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_equip_off"}));
    EXPECT_EQ(menu->abilityTab(), nullptr) << "and go with it";
}

// Triangle in the ability list opens the ability bag's sort menu for the tab's category over
// the list, dimmed to half; sorting gives the list back sorted again, and a sort menu put away
// without sorting gives it back as it was.
TEST_F(StyleMenuTest, TriangleInTheAbilityListSortsUnderTheDimmedListUntilTheSortMenuSortsOrGoes) {
    dressAllBattleStyles();
    // Two ability items are in the bag and bound to nothing, so the list has three rows with the
    // empty one and there is something to sort.
    db::DatabasePartyManager::instance()->addAbilityItemToBag(FixedName::fromText("i_abi"), false);
    db::DatabasePartyManager::instance()->addAbilityItemToBag(FixedName::fromText("i_abi2"), false);
    StyleMenu* menu = openMenu();
    menu->onDecide();
    for (int i = 0; i < 30; ++i) frame();
    for (int i = 0; i < 6; ++i) menu->onDown(false);
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeAbilityList);
    GuiMainAbilityListDefault<11>* list = menu->abilityList();
    ASSERT_NE(list, nullptr);
    sounds.take();
    menu->onTriangle();
    ASSERT_NE(menu->sortInfo().menu(), nullptr) << "the sort menu opened";
    EXPECT_EQ(menu->sortInfo().category(), 5) << "the ability bag's";
    EXPECT_TRUE(menu->abilitySorting());
    EXPECT_EQ(list->baseColor[3], 127) << "the list waits at half strength";
    EXPECT_EQ(menu->mode(), StyleMenu::kModeAbilityList);
    // Searched for the one sound and not compared as a whole, because opening the sort menu may
    // add sounds of its own.
    const std::vector<std::string> heard = sounds.take();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "menu_kettei2"), heard.end());
    // Sorting: the list stands at full strength again, the menu stays in the list.
    menu->sortInfo().onButtons(io::confirmButtonMask, 0);
    EXPECT_FALSE(menu->abilitySorting());
    EXPECT_EQ(list->baseColor[3], 255);
    // The same list object has to be kept through the sorting. The test still uses its pointer
    // below, and a list made anew would show here.
    ASSERT_EQ(menu->abilityList(), list);
    EXPECT_GT(list->count(), 2) << "the empty row and both abilities";
    // Put away without sorting.
    menu->sortInfo().onButtons(io::cancelButtonMask, 0);
    menu->onTriangle();
    ASSERT_TRUE(menu->abilitySorting());
    menu->sortInfo().onButtons(io::cancelButtonMask, 0);
    // After a sort the list is back at once, but after a cancel it takes some frames until the
    // menu sees that the sort menu is gone.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(menu->abilitySorting());
    EXPECT_EQ(list->baseColor[3], 255);
    // Leaving the list takes an open sort menu with it.
    menu->onTriangle();
    ASSERT_NE(menu->sortInfo().menu(), nullptr);
    menu->onCancel();
    EXPECT_EQ(menu->abilityList(), nullptr);
    EXPECT_EQ(menu->sortInfo().menu(), nullptr);
}

// The opening's wait for the scene's characters: the screen stays opening while they load,
// sets the viewer up once they stand (three steps later) or opens at once when the wait ended
// otherwise, and gives the wait back.
TEST_F(StyleMenuTest, TheOpeningWaitsForTheCharactersUntilTheirWaitSaysLoadedOrEnded) {
    dressAllBattleStyles();
    // Both ways the wait can end are run, each on a screen of its own. Loaded goes through the
    // steps 2, 3 and 4 to 5, one a frame; ended goes straight to 5.
    for (const std::int32_t answer : {scene::SceneCharaLoadWait::kLoaded, scene::SceneCharaLoadWait::kEnded}) {
        SCOPED_TRACE(answer);
        // Made by hand and not with openMenu(), because waitForCharacters() has to come before
        // open() and openMenu() runs 30 frames at once.
        auto* menu = static_cast<StyleMenu*>(tarka::field::createStyleMenu(false));
        ASSERT_NE(menu, nullptr);
        menu->waitForCharacters();
        menu->open(false, true);
        frame();
        ASSERT_NE(menu->loadWait(), nullptr);
        EXPECT_EQ(menu->loadState(), 1);
        // The test plays the loader: it sets the wait's state itself, and the menu just reads it
        // each frame. Ten frames without a change must leave the screen opening, so the opening
        // does not run out by time.
        menu->loadWait()->setState(scene::SceneCharaLoadWait::kWaiting);
        for (int i = 0; i < 10; ++i) frame();
        EXPECT_EQ(menu->loadState(), 1) << "still loading";
        EXPECT_EQ(menu->stateByte(), GuiProduct::kOpening);
        menu->loadWait()->setState(answer);
        frame();
        if (answer == scene::SceneCharaLoadWait::kLoaded) {
            EXPECT_EQ(menu->loadState(), 2);
            frame();
            EXPECT_EQ(menu->loadState(), 3);
            frame();
            EXPECT_EQ(menu->loadState(), 4);
        } else {
            EXPECT_EQ(menu->loadState(), 5) << "nothing to set up";
            EXPECT_EQ(menu->loadWait(), nullptr) << "given back at once";
        }
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(menu->loadState(), 5);
        EXPECT_EQ(menu->stateByte(), GuiProduct::kActive);
        menu->close(false);
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_EQ(menu->loadWait(), nullptr);
        // Closed without force this time, and the product is then destroyed, so that the second
        // round starts without the first screen.
        manager->destroyProduct(menu->getId(), true);
        frame();
    }
}

// A decoration's camera: the garb's colour-custom row names a camera for each decoration type
// in its words 40-42, and that camera row gives the eye and the point looked at; the type is
// also the decoration's motion on the viewer.
TEST_F(StyleMenuTest, ADecorationsCameraComesFromItsGarbsRowForItsType) {
    // Writes the sheet in the layout the reader counts on. Five nodes of eight fields, if each
    // takes a word, make 40, so u8ColorSet opens word 40. Its eight bits and three camera fields
    // of seven make 29; a fourth would not fit in 32, so types 3 to 6 go into the next word and 7
    // to 9 into the one after.
    std::string custom = "sheet r_colorcustom\n";
    for (int n = 0; n < 5; ++n)
        custom += "field sNode" + std::to_string(n) + "Name\nfield fNode" + std::to_string(n) + "Factor\n" +
                  "field fR" + std::to_string(n) + "\nfield fG" + std::to_string(n) + "\nfield fB" + std::to_string(n) +
                  "\nfield fR2" + std::to_string(n) + "\nfield fG2" + std::to_string(n) + "\nfield fB2" +
                  std::to_string(n) + "\n";
    custom += "field u8ColorSet\n";
    for (int t = 0; t < 10; ++t) custom += "field s7Camera" + std::to_string(t) + "\n";
    // cos_a names cameras for types 1, 3 and 9 and cos_b for type 3 alone. They name different
    // cameras for type 3, so the result shows that the garb's row was used and not just the
    // decoration's type.
    custom += "keyed cos_a fR0=1 u8ColorSet=4 s7Camera1=cam_one s7Camera3=cam_hat s7Camera9=cam_nine\n"
              "keyed cos_b fR0=1 u8ColorSet=5 s7Camera3=cam_nine\n";
    db::test::addSheetText(custom, "r_colorcustom", "r_colorcustom");
    db::test::addSheetText("sheet r_decoration\nfield fScale\nfield fPosX\nfield fPosY\nfield fPosZ\nfield fAngleZ\n"
                           "field fAngleY\nfield fAngleX\nfield fOffsetY\nfield u4Type\nfield u1Hide\n"
                           "keyed dc_hat u4Type=3 u1Hide=1\nkeyed dc_nine u4Type=9\nkeyed dc_odd u4Type=12\n"
                           "keyed dc_two u4Type=2\n",
                           "r_decoration", "r_decoration");
    // cam_nine leaves out fAtX and fAtZ, and the expected point has 0 there: a field that a row
    // does not give reads as zero.
    db::test::addSheetText("sheet r_decocamera\nfield fEyeX\nfield fEyeY\nfield fEyeZ\nfield fAtX\nfield fAtY\nfield fAtZ\n"
                           "keyed cam_hat fEyeX=1 fEyeY=2 fEyeZ=3 fAtX=4 fAtY=5 fAtZ=6\n"
                           "keyed cam_nine fEyeX=-1 fEyeY=-2 fEyeZ=-3 fAtY=0.5\n",
                           "r_decocamera", "r_decocamera");
    const struct {
        const char* garb;
        const char* decoration;
        bool found;
        float eye[3], at[3];
    } cases[] = {
        {"cos_a", "dc_hat", true, {1, 2, 3}, {4, 5, 6}},
        {"cos_a", "dc_nine", true, {-1, -2, -3}, {0, 0.5f, 0}},
        {"cos_b", "dc_hat", true, {-1, -2, -3}, {0, 0.5f, 0}},  // the same type, another garb's camera
        {"cos_b", "dc_nine", false, {}, {}},                    // no camera for that type
        {"cos_a", "dc_two", false, {}, {}},                     // a type without a name
        {"cos_a", "dc_odd", false, {}, {}},                     // a type past the table
        {"cos_c", "dc_hat", false, {}, {}},                     // a garb without a row
        {"cos_a", "dc_none", false, {}, {}},                    // a decoration without a row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.garb << " " << c.decoration);
        // Both points start at 9, so a component that the call does not write fails the comparison
        // and cannot pass as a leftover zero.
        GuiProduct::Vector eye{9, 9, 9, 9}, at{9, 9, 9, 9};
        ASSERT_EQ(StyleMenu::decorationCameraPoints(FixedName::fromText(c.garb), FixedName::fromText(c.decoration),
                                                    &eye, &at),
                  c.found);
        if (!c.found) continue;
        EXPECT_FLOAT_EQ(eye.x, c.eye[0]);
        EXPECT_FLOAT_EQ(eye.y, c.eye[1]);
        EXPECT_FLOAT_EQ(eye.z, c.eye[2]);
        // The fourth component is set to 1 in both points and does not come from the sheet.
        EXPECT_FLOAT_EQ(eye.w, 1.0f);
        EXPECT_FLOAT_EQ(at.x, c.at[0]);
        EXPECT_FLOAT_EQ(at.y, c.at[1]);
        EXPECT_FLOAT_EQ(at.z, c.at[2]);
        EXPECT_FLOAT_EQ(at.w, 1.0f);
    }
    // What comes back for dc_hat is its u4Type, 3, and a decoration without a row gives -1.
    EXPECT_EQ(StyleMenu::decorationColour(FixedName::fromText("dc_hat")), 3);
    EXPECT_EQ(StyleMenu::decorationColour(FixedName::fromText("dc_none")), -1);
}

TEST_F(StyleMenuTest, SelectHidesThePagesAndSelectAgainBringsThemBack) {
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    // Two pages are up in the list, one bit each. Viewing clears both bits, and Select has to
    // bring the same two back.
    ASSERT_EQ(menu->pageMask(), 0x3u);
    menu->onSelect();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeView);
    EXPECT_EQ(menu->pageMask(), 0u);
    // Long enough for a page that was really left to be destroyed; the weapon status test waits no
    // longer than this for its page to go.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_NE(menu->page(0), nullptr) << "no page is destroyed while viewing";
    menu->onDecide();
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeView) << "only select acts while viewing";
    menu->onSelect();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList);
    EXPECT_EQ(menu->pageMask(), 0x3u);
    // Not while the ability list is open.
    menu->onDecide();
    for (int i = 0; i < 30; ++i) frame();
    for (int i = 0; i < 6; ++i) menu->onDown(false);
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeAbilityList);
    menu->onSelect();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeAbilityList);
}

TEST_F(StyleMenuTest, AScreenDestroyedUnderItsQuestionLeavesTheWindowWithoutItsListener) {
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    // Opens the delete question for the highlighted style. The window is a product of its own, so
    // it can outlive the screen that opened it.
    menu->onR2();
    const std::int32_t id = menu->questionId();
    ASSERT_GE(id, 0);
    for (int i = 0; i < 3; ++i) frame();
    manager->destroyProduct(menu->getId(), true);
    frame();
    // The window may have gone with the screen or may still stand; both are accepted. When it
    // stands, choice 0 is the yes that would delete style 0, so an answer that still got through
    // would show in the last check.
    if (GuiMessageWindow* question = window(id)) {
        question->setCursorIndex(0);
        question->decide();  // would call the freed screen's listener
    }
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(StyleMenu::isStyleEmpty(0)) << "no answer reached a style";
}

TEST_F(StyleMenuTest, PadButtonsReachTheirHandlers) {
    dressAllBattleStyles();
    db::setCurrentStyle(0);
    StyleMenu* menu = openMenu();
    // Moves off the style in use, so that Square has something to change when it arrives.
    menu->onDown(false);
    ASSERT_EQ(menu->styleIndex(), 1);
    // Table index 7 is the square button.
    ButtonRecord table[kMenuButtonCount] = {};
    // One record of the table is filled and the others stay zero, so a single button event goes
    // out and the style in use shows which handler it reached.
    table[7] = {1, 1, 0};
    util::dispatchButtons(table, menu);
    EXPECT_EQ(db::getCurrentStyleIndex(), 1);
    // Blocked input drops every event.
    menu->setFlags(0x400, true);
    ButtonRecord up[kMenuButtonCount] = {};
    // Index 0 would move the highlight from style 1. As the input is blocked by the flag set
    // above, the index has to stay where it is.
    up[0] = {1, 1, 0};
    util::dispatchButtons(up, menu);
    EXPECT_EQ(menu->styleIndex(), 1);
}

// The field's colour store as the colour pages see it: one garb with two parts, four sets (set
// 0 the defaults) and a palette whose swatches are told apart by their colours.
class ColourStore final : public IGuiFieldInterface {
public:
    // Colours tell where they come from: red is a tenth of the set, green a fifth for each part
    // counted from 1, blue is fixed. Set 2, part 1 is (0.2, 0.4, 0.3). In the palette, row 0
    // counts its swatches in red and row 1 in blue, so swatch 3 is a quarter in either.
    ColourStore() {
        for (int set = 0; set < 4; ++set)
            for (int part = 0; part < 2; ++part) fill(colours[set][part], 0.1f * float(set), 0.2f * float(part + 1), 0.3f);
        for (int i = 0; i < 12; ++i) {
            fill(palette[0][i], float(i) / 12.0f, 0.5f, 0.25f);
            fill(palette[1][i], 0.0f, 0.0f, float(i) / 12.0f);
        }
    }
    static void fill(float* c, float r, float g, float b) {
        c[0] = r, c[1] = g, c[2] = b, c[3] = 1.0f;
    }
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    // One garb is known, cos_a. For any other, the set and the number of parts are 0 and changes
    // are ignored.
    std::int32_t garbColourSet(const char* garb16) override { return known(garb16) ? set : 0; }
    void setGarbColourSet(const char* garb16, std::int32_t value) override {
        if (known(garb16)) set = value;
    }
    std::int32_t garbColourParts(const char* garb16) override { return known(garb16) ? 2 : 0; }
    // The 16 bytes are cleared before the short name is copied in, so nothing old stays behind its
    // end.
    void garbPartName(const char*, std::int32_t part, char name16[16]) override {
        std::memset(name16, 0, 16);
        std::strcpy(name16, part == 0 ? "body" : "trim");
    }
    // False for an unknown garb or a part other than 0 and 1, and then rgba is not touched. The
    // set is used as it comes and must be 0 to 3.
    bool garbPartColour(const char* garb16, std::int32_t s, std::int32_t part, float rgba[4]) override {
        if (!known(garb16) || part < 0 || part > 1) return false;
        std::memcpy(rgba, colours[s][part], 16);
        return true;
    }
    // Set 0 is never written, so the defaults stay what the constructor made them. The reset test
    // compares against them after the menu has stored into another set.
    void setGarbPartColour(const char* garb16, std::int32_t s, std::int32_t part, const float rgba[4]) override {
        if (known(garb16) && s >= 1 && part >= 0 && part <= 1) std::memcpy(colours[s][part], rgba, 16);
    }
    // Row 0 or 1 and index 0 to 11 are taken as given; the store does not check them.
    bool paletteColour(std::int32_t row, std::int32_t index, float rgba[4]) override {
        std::memcpy(rgba, palette[row][index], 16);
        return true;
    }
    // Only row 1 can be changed; row 0 is fixed. This is why a colour from the wheel is looked for
    // in palette[1].
    void setPaletteSwatch(std::int32_t index, const float rgba[4]) override { std::memcpy(palette[1][index], rgba, 16); }
    // Compares at most 16 characters, the size of a name field, so a name that fills its field
    // without an end mark is not read past its end.
    static bool known(const char* garb16) { return std::strncmp(garb16, "cos_a", 16) == 0; }

    // The set that cos_a wears now. Tests write it before opening the screen and read it to see
    // what the menu has stored.
    std::int32_t set = 0;
    // By set, part and component; the palette below by row, swatch and component.
    float colours[4][2][4] = {};
    float palette[2][12][4] = {};
};

class StyleColourTest : public StyleMenuTest {
protected:
    void SetUp() override {
        StyleMenuTest::SetUp();
        // The GUI frame carries the field's answers; the screens keep the fixture's manager.
        frame_ = new GuiInterface();
        // The manager in place after the GuiInterface was made is kept, and the fixture's own is
        // put back, so the screens go on using the one with the test's texts. TearDown needs the
        // kept one.
        frameManager_ = getGuiManager();
        setGuiManager(manager);
        frame_->fieldInterfaceB = &store;
    }
    void TearDown() override {
        // The GuiInterface gets the manager back that stood when it was new before it is deleted.
        // After that the fixture's manager is set again, because the base TearDown works with it.
        setGuiManager(frameManager_);
        delete frame_;
        setGuiManager(manager);
        StyleMenuTest::TearDown();
    }
    // The frame of style 0 (garb cos_a) open and still, then Square: the colour sets.
    StyleMenu* openColours() {
        // Opens style 0 because it wears cos_a, the garb the store knows. It expects store.set to
        // be chosen already, as the cursor of the sets list begins there. The sounds up to the
        // opened sets list are dropped.
        dressAllBattleStyles();
        db::setCurrentStyle(0);
        StyleMenu* menu = openMenu();
        menu->onDecide();
        EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame);
        for (int i = 0; i < 30; ++i) frame();
        menu->onSquare();
        EXPECT_EQ(menu->mode(), StyleMenu::kModeColourSet);
        sounds.take();
        return menu;
    }
    // Compares red, green and blue and leaves alpha out. A null colour fails with its label and
    // ends this helper, while the test goes on.
    static void expectColour(const float* got, const float* want, const char* what) {
        ASSERT_NE(got, nullptr) << what;
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(got[c], want[c]) << what << " component " << c;
    }

    // The underscore keeps it apart from frame(), the fixture's step of one frame.
    GuiInterface* frame_ = nullptr;
    GuiManager* frameManager_ = nullptr;
    ColourStore store;
};

// Moving the cursor over the sets puts the set on the garb at once, in the store and on the model.
// Set 0 holds the defaults and can be worn, but decide on it gives a notice and does not lead to
// the parts.
TEST_F(StyleColourTest, TheSetsListWearsTheSetUnderTheCursorAndKeepsTheDefaultsUnedited) {
    store.set = 2;
    StyleMenu* menu = openColours();
    EXPECT_STREQ(menu->colourGarb(), "cos_a");
    frame();
    EXPECT_FALSE(menu->styleFlags() & StyleMenu::kWeaponsShown) << "the colour pages hide the weapons";
    EXPECT_EQ(menu->colourSetCursor(), 2) << "the cursor starts on the garb's set";
    EXPECT_EQ(menu->partCount(), 2);
    ASSERT_NE(menu->setList(), nullptr);
    EXPECT_EQ(menu->setList()->count(), 4);
    expectColour(menu->shownColour(1), store.colours[2][1], "the model shows set 2");
    EXPECT_STREQ(menu->helpText(), "$f_sty_22h");
    // From set 2 two steps go to 3 and then around to 0. Each step stores its set, so the store
    // ends at 0 and two cursor sounds are heard.
    for (int step = 0; step < 2; ++step) menu->onDown(false);
    EXPECT_EQ(menu->colourSetCursor(), 0) << "down from set 3 wraps to the defaults";
    EXPECT_EQ(store.set, 0) << "the garb wears the set under the cursor";
    expectColour(menu->shownColour(0), store.colours[0][0], "the model shows the defaults");
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_cusor2", "menu_cusor2"}));
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeColourSet) << "the defaults are not edited";
    ASSERT_GE(menu->noticeId(), 0);
    EXPECT_FALSE(menu->styleFlags() & StyleMenu::kColourEffectPending);
    // Down from the defaults is set 1, which may be edited, so the same decide now opens the
    // parts.
    menu->onDown(false);
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeColourPart);
    EXPECT_TRUE(menu->styleFlags() & StyleMenu::kColourEffectPending) << "the colour effect waits for the model";
    EXPECT_EQ(menu->colourEffect(), -1) << "no model viewer: no effect";
    ASSERT_NE(menu->partList(), nullptr);
    EXPECT_EQ(menu->partList()->count(), 3) << "the all-parts row and one row a part";
    // -1 stands for all parts together. The row is therefore the part plus one: three rows for two
    // parts, with part 1 on the last.
    EXPECT_EQ(menu->colourPart(), -1);
    menu->onUp(false);
    EXPECT_EQ(menu->colourPart(), 1) << "up from the all-parts row wraps to the last part";
    EXPECT_STREQ(menu->helpText(), "$f_sty_25h");
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeColourSet);
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame) << "cancel from the sets goes back to the frame";
    frame();
    EXPECT_TRUE(menu->styleFlags() & StyleMenu::kWeaponsShown) << "back on the frame the weapons stand again";
}

// Copies the default set over the edited one, part by part. Between set 1 and set 0 only red
// differs, 0.1 against 0, so red is what shows that the copy was made.
TEST_F(StyleColourTest, SquareOnTheAllPartsRowResetsEveryPartOfTheSet) {
    store.set = 1;
    StyleMenu* menu = openColours();
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeColourPart);
    ASSERT_EQ(menu->colourPart(), -1);
    menu->onSquare();
    for (int part = 0; part < 2; ++part) {
        expectColour(store.colours[1][part], store.colours[0][part], "the part takes its default");
        expectColour(menu->shownColour(part), store.colours[0][part], "and the model shows it");
    }
    // One sound for the decide that opened the parts and one for Square, since openColours()
    // emptied the record before both.
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_kettei2", "menu_kettei2"}));
}

TEST_F(StyleColourTest, PaletteRowsWrapSwitchAndStoreIntoTheHighlightedPart) {
    store.set = 3;
    StyleMenu* menu = openColours();
    menu->onDecide();
    menu->onDown(false);  // part 0
    ASSERT_EQ(menu->colourPart(), 0);
    // A copy of the other part's colour, because the store changes in place; it shows that storing
    // into one part leaves its neighbour alone.
    const std::vector<float> before(store.colours[3][1], store.colours[3][1] + 4);
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModePaletteA);
    EXPECT_EQ(menu->paletteIndex(), 0);
    expectColour(menu->previewColour(), store.palette[0][0], "the swatch under the cursor");
    menu->onUp(false);
    EXPECT_EQ(menu->paletteIndex(), 11) << "up from swatch 0 wraps to 11 of the same row";
    EXPECT_EQ(menu->mode(), StyleMenu::kModePaletteA);
    expectColour(menu->shownColour(0), store.palette[0][11], "the model previews it on the part");
    sounds.take();
    // Changing the row keeps the swatch number, 11, and shows the other row's colour. Nothing is
    // stored yet, so the cancel below can bring back the part's own colour.
    menu->onRight(false);
    EXPECT_EQ(menu->mode(), StyleMenu::kModePaletteB);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_page"}));
    expectColour(menu->previewColour(), store.palette[1][11], "row B's swatch");
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeColourPart);
    expectColour(menu->shownColour(0), store.colours[3][0], "cancel shows the part's colour again");

    // Opening the palette again starts at swatch 0 of row A, not where it was left, so two steps
    // down end on swatch 2.
    menu->onDecide();
    menu->onDown(false);
    menu->onDown(false);
    sounds.take();
    gTrophies.clear();
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeColourPart);
    expectColour(store.colours[3][0], store.palette[0][2], "the swatch is stored into the part");
    EXPECT_EQ(std::vector<float>(store.colours[3][1], store.colours[3][1] + 4), before) << "the other part keeps its colour";
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_status02"}));
    EXPECT_EQ(gTrophies, (std::vector<std::int32_t>{24}));
}

TEST_F(StyleColourTest, TheWheelPlacesItsCursorByHueAndSaturationAndStoresIntoRowB) {
    struct Case {
        float hue, saturation, x, y;
    };
    // The wheel has radius 96 with hue 0 at the top, and hue grows against the clock. Hue 90 at
    // half saturation lies 48 to the left; hue 270 at full saturation lies 96 to the right; hue
    // 180 at a quarter lies 24 below the middle, as y grows downwards.
    const Case cases[] = {{90.0f, 0.5f, -48.0f, 0.0f}, {0.0f, 1.0f, 0.0f, -96.0f}, {270.0f, 1.0f, 96.0f, 0.0f},
                          {180.0f, 0.25f, 0.0f, 24.0f}};
    for (const Case& c : cases) {
        float x = 0, y = 0;
        StyleMenu::wheelPosition(c.hue, c.saturation, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-4f) << c.hue;
        EXPECT_NEAR(y, c.y, 1e-4f) << c.hue;
    }
    StyleMenu* menu = openColours();
    // The store begins on set 0, which cannot be edited, so one step down comes first. On the
    // parts page the cursor is left on the all-parts row, and so the colour has to go into both
    // parts at the end.
    menu->onDown(false);  // set 1
    menu->onDecide();     // the parts, all of them highlighted
    menu->onDecide();     // row A
    menu->onRight(false);
    menu->onDown(false);  // swatch 1 of row B
    sounds.take();
    menu->onSquare();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeWheel);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_pge_sikaku"}));
    menu->onWheelStick(1.0f, 0.0f);  // full right
    EXPECT_NEAR(menu->wheelX(), 96.0f, 1e-3f) << "the cursor goes where the stick leans";
    EXPECT_NEAR(menu->wheelY(), 0.0f, 1e-3f);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_cos_c"}));
    // The colour picked with the stick leaned is copied before the stick is let go. The stored
    // colour has to equal it, so letting go must not change what was picked.
    const std::vector<float> wheel(menu->previewColour(), menu->previewColour() + 3);
    menu->onWheelStick(0.0f, 0.0f);
    // One decide stores in two places: in swatch 1 of row B, the one the wheel was opened from,
    // and in every highlighted part of the set.
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeColourPart) << "the wheel's colour is stored at once";
    EXPECT_EQ(std::vector<float>(store.palette[1][1], store.palette[1][1] + 3), wheel) << "as row B's swatch";
    for (int part = 0; part < 2; ++part)
        EXPECT_EQ(std::vector<float>(store.colours[1][part], store.colours[1][part] + 3), wheel) << "and into part " << part;
}


// Over the demo's own main menu resource: its row part, as the style lists place it.
class StyleMenuDemoRowsTest : public StyleMenuTest {
protected:
    void SetUp() override {
        // Read as raw bytes from the folder that the build names in VIREO_DEMO_GUI. If the file
        // cannot be opened the bytes are empty, the assertion fails, and the test body is not run
        // on a missing resource.
        std::ifstream in(std::string(VIREO_DEMO_GUI) + "/mainmenu.gui", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty());
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_mainmenu", bytes}});
        StyleMenuTest::SetUp();
    }
};

TEST_F(StyleMenuDemoRowsTest, EachStyleRowStandsOnScreenWithTheCursorLeftOfItsText) {
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    ASSERT_NE(menu->battleList(), nullptr);
    for (std::int32_t s = 0; s < 3; ++s) {
        while (menu->styleIndex() != s) menu->onDown(false);
        // A few frames after each move, so that the world positions read below are the ones of the
        // present layout.
        for (int i = 0; i < 3; ++i) frame();
        GuiComponent* row = menu->battleList()->itemFrame(s);
        GuiTextLabel* label = menu->rowLabel(s);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(row->getFirstChild(), nullptr);
        // The fourth row of the world matrix is the position on the screen. The row's first child
        // is its bar, so the checks order three points from left to right: bar, cursor, text.
        const float bar = row->getFirstChild()->worldMatrix[3].x, text = label->worldMatrix[3].x;
        GuiProduct::Vector at{};
        menu->getCursorRect(&at);
        // The list's own place on the page is where its bar starts.
        EXPECT_FLOAT_EQ(bar, menu->battleList()->position.x + GuiMainMenuFrameList::kRowPartX) << "style " << s;
        EXPECT_GE(bar, 0.0f) << "style " << s << ": the bar starts off screen";
        EXPECT_GT(text, bar) << "style " << s;
        // The cursor's mark stands left of the point it is given, so the point is left of the text.
        EXPECT_LT(at.x, text) << "style " << s << ": the cursor covers the name";
        EXPECT_GE(at.x, bar) << "style " << s;
    }
}


TEST_F(StyleMenuDemoRowsTest, TheValueRowsOfTheGlyphFontStandClearOfEachOtherInsideTheirBox) {
    // The glyph font's digits draw this high, this far below a label's place (as seen drawn);
    // rows with less room between them than the gap read as one block of digits.
    constexpr float kDigitHeight = 25.0f, kDigitDrop = 6.0f, kGap = 3.0f;
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    ASSERT_NE(menu->styleFrame(), nullptr);
    GuiActionObject* box = GuiActionObject::findById(menu->styleFrame(), 1930);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getFirstChild(), nullptr);
    // The first child of the box is its backing rectangle, whose height is the room the rows have.
    const GuiPrimitiveRectangle* backing = util::asRectangle(box->getFirstChild());
    ASSERT_NE(backing, nullptr);
    std::vector<float> rows;
    // Gathers each different height once. Six labels give five rows, because two of them stand
    // side by side; labels that should share a row but differ in height would make a sixth and
    // fail the count.
    for (const std::int32_t id : {1937, 1935, 1933, 1940, 1943, 1946}) {
        GuiActionObject* value = GuiActionObject::findById(box, id);
        ASSERT_NE(value, nullptr) << id;
        // Measured from the box's own place, so it can be compared with the height of the backing.
        const float y = value->worldMatrix[3].y - box->worldMatrix[3].y;
        if (std::find(rows.begin(), rows.end(), y) == rows.end()) rows.push_back(y);
    }
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(rows.size(), 5u) << "the gauge and its share share a row";
    // Two rows have to be at least 28 apart, 25 for the digits and 3 for the gap. The drop is the
    // same for every row and falls out of the difference; it counts only for the last row, whose
    // digits end at its place plus 31.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i] - rows[i - 1], kDigitHeight + kGap) << "row " << i << " runs into the row above";
    EXPECT_LE(rows.back() + kDigitDrop + kDigitHeight, float(backing->height)) << "the last row leaves its box";
}

}  // namespace
}  // namespace vireo::gui::test

namespace vireo::gui::test {
namespace {

// Tests the equipment frame mostly on its own, without the menu around it. The larger fixture is
// still needed for the fonts that measure names and for the party whose pieces a style shows.
class GuiMainEquipFrameTest : public StyleMenuTest {
protected:
    // The width before scaling, in the font that the label itself uses, so that it can be
    // multiplied by a scale and set against the limit.
    static float nameWidth(const GuiTextLabel* label) {
        GuiManager* m = getGuiManager();
        return float(GuiFont::textWidth(m->getFont(label->fontSlot + 1), 0, label->value().text(), false, 0));
    }
};

TEST_F(GuiMainEquipFrameTest, MovesGoRowByRowOrGroupByGroupAndTellWhenTheyWrapped) {
    GuiMainEquipFrame frame;
    struct Case {
        std::int32_t from;
        bool grouped, up;
        std::int32_t to;
        bool stayed;
    };
    // The groups begin at rows 0, 1, 2, 3, 5 and 6. Down goes to the start of the next group, so 3
    // and 4 both go to 5. Up goes to the start of the group before, so 4 goes to 2 and not to 3,
    // and 8 goes to 5. The answer is false when the move ran over an end, such as 0 up to 6 or 9
    // down to 0.
    const Case cases[] = {
        {0, false, true, 9, false}, {9, false, false, 0, false}, {4, false, true, 3, true}, {5, false, false, 6, true},
        {0, true, true, 6, false},  {1, true, true, 0, true},    {3, true, true, 2, true},  {4, true, true, 2, true},
        {5, true, true, 3, true},   {8, true, true, 5, true},    {2, true, false, 3, true}, {3, true, false, 5, true},
        {4, true, false, 5, true},  {5, true, false, 6, true},   {6, true, false, 0, false}, {9, true, false, 0, false},
    };
    for (const Case& c : cases) {
        // The row is set directly, so each case stands alone and does not depend on the one
        // before.
        frame.cursorRow = c.from;
        const bool stayed = c.up ? frame.moveCursorUp(c.grouped) : frame.moveCursorDown(c.grouped);
        EXPECT_EQ(frame.cursorRow, c.to) << c.from << (c.up ? " up" : " down") << (c.grouped ? " grouped" : "");
        EXPECT_EQ(stayed, c.stayed) << c.from << (c.up ? " up" : " down") << (c.grouped ? " grouped" : "");
    }
}

TEST_F(GuiMainEquipFrameTest, AChosenGroupSlidesToTheTopAndTheOverviewBringsEveryRowHome) {
    GuiMainEquipFrame frame;
    // Home places, which a slide does not change: the row and header positions checked below are
    // what moves, and they are compared with these.
    const GuiActionObject::Vector row0 = frame.row(0).ownPosition, row2 = frame.row(2).ownPosition;
    // Headers take 16 pixels above their rows: garment, weapon, shield each have one.
    EXPECT_FLOAT_EQ(row0.y, 16.0f);
    // Two whole groups stand above: 16 for a header and 28 for its row, twice, and then row 2's
    // own header of 16, which makes 104.
    EXPECT_FLOAT_EQ(row2.y, 16.0f + 28.0f + 16.0f + 28.0f + 16.0f);
    EXPECT_FLOAT_EQ(frame.row(4).ownPosition.y - frame.row(3).ownPosition.y, 28.0f) << "the arm row has no header";
    // Group 2 is chosen without a delay and slides for 200. Its row goes up to where row 0 stands
    // at home, while the rows of the later groups go 432 to the left, out of the way.
    frame.selectGroup(2, 0.0f, 200.0f);
    EXPECT_EQ(frame.currentGroup(), 2);
    EXPECT_EQ(frame.cursorTarget(), frame.row(2).header);
    // Half of the duration has passed, so each row should stand at the eased half of its way and
    // not at the middle.
    frame.update(100.0f);
    const float half = Gf::easeSineIn(0.5f);
    EXPECT_NEAR(frame.row(2).row->position.y, row2.y + (row0.y - row2.y) * half, 1e-3f);
    EXPECT_NEAR(frame.row(5).row->position.x, GuiMainEquipFrame::kRowX - 432.0f * half, 1e-3f);
    // The same group again changes nothing, not even the running slide.
    const float elapsed = frame.row(5).tween.elapsed;
    frame.selectGroup(2, 0.0f, 200.0f);
    EXPECT_FLOAT_EQ(frame.row(5).tween.elapsed, elapsed);
    // Brings the time to 250, past the duration of 200; the rows have to stop at their targets and
    // not run on.
    frame.update(150.0f);
    EXPECT_FLOAT_EQ(frame.row(2).row->position.y, row0.y);
    EXPECT_FLOAT_EQ(frame.row(7).row->position.x, GuiMainEquipFrame::kRowX - 432.0f);
    EXPECT_FLOAT_EQ(frame.row(2).header->position.y, frame.row(0).groupPosition.y) << "the group's header leads";
    // With a delay of 50 the first 40 must not move anything. The next update passes both the
    // delay and the 200 of the slide, and every row has to be home on both axes, including those
    // that had gone to the left.
    frame.selectGroup(GuiMainEquipFrame::kOverview, 50.0f, 200.0f);
    frame.update(40.0f);
    EXPECT_FLOAT_EQ(frame.row(2).row->position.y, row0.y) << "the delay holds the rows";
    frame.update(300.0f);
    for (std::int32_t r = 0; r < GuiMainEquipFrame::kRows; ++r) {
        EXPECT_FLOAT_EQ(frame.row(r).row->position.x, frame.row(r).ownPosition.x) << r;
        EXPECT_FLOAT_EQ(frame.row(r).row->position.y, frame.row(r).ownPosition.y) << r;
    }
    EXPECT_FLOAT_EQ(frame.row(2).header->position.y, frame.row(2).groupPosition.y);
    // Without a duration the rows stay where the slide starts.
    frame.selectGroup(1, 0.0f, 0.0f);
    frame.update(500.0f);
    EXPECT_FLOAT_EQ(frame.row(1).row->position.y, frame.row(1).ownPosition.y);
}

TEST_F(GuiMainEquipFrameTest, GroupHeadersNameTheGroupWhileItIsChosen) {
    GuiMainEquipFrame frame;
    struct Case {
        std::int32_t cursor, headerRow;
        const char* chosen;
        const char* overview;
    };
    // Rows 4 and 8 are not the first of their groups, so the header that changes its text is the
    // one further up, at row 3 and row 6. Choosing the overview gives the header its other text
    // back.
    for (const Case& c : {Case{4, 3, "$f_equ_mtxt_03", "$f_equ_mtxt_07"}, Case{8, 6, "$f_equ_mtxt_47", "$f_equ_mtxt_23"}}) {
        frame.cursorRow = c.cursor;
        frame.selectGroup(c.cursor, 0.0f, 200.0f);
        EXPECT_STREQ(frame.headerText(c.headerRow), c.chosen);
        frame.selectGroup(GuiMainEquipFrame::kOverview, 0.0f, 200.0f);
        EXPECT_STREQ(frame.headerText(c.headerRow), c.overview);
    }
}

TEST_F(GuiMainEquipFrameTest, ALongAccessoryNameIsSqueezedTo245AlsoUnderASmallerRowScale) {
    GuiMainEquipFrame frame;
    // The first entry of rowScales belongs to row 3, not to row 0. The name would still be too
    // wide at 0.9, so the limit has to win over the row's scale in x, while y keeps 0.9.
    frame.rowScales[0] = 0.9f;
    const std::string longName(60, 'W');
    frame.setRowName(3, longName.c_str());
    const GuiTextLabel* label = frame.row(3).nameLabel;
    const float w = nameWidth(label);
    ASSERT_GT(w * 0.9f, GuiMainEquipFrame::kNameLimit) << "the fixture's font measures the name";
    EXPECT_NEAR(label->scaleX * w, GuiMainEquipFrame::kNameLimit, 1e-2f);
    EXPECT_FLOAT_EQ(frame.row(3).row->scaleY, 0.9f) << "rows 3 and 4 take their own scales";
    // Set on the same label that was just squeezed, so the old scale must not stay behind for a
    // name that fits.
    frame.setRowName(3, "Ring");
    EXPECT_FLOAT_EQ(label->scaleX, 0.9f) << "a short name follows the row's scale";
}

// A style with a garb, a weapon and one ability, and with nothing on the other rows. Names are
// filled or left empty by what the style holds, while the icons follow their own rule: the head
// row keeps one without a piece, row 5 does not.
TEST_F(GuiMainEquipFrameTest, AStyleFillsItsRowsAndOneWithoutADecorationShowsRowFiveEmpty) {
    dress(0, "cos_a", "wea_a", nullptr);
    const db::AbilityId a = db::DatabasePartyManager::instance()->addAbilityItemToBag(FixedName::fromText("i_abi"), false);
    db::setStyleAbility(0, 0, a.value());  // circle: row 8
    GuiMainEquipFrame frame;
    frame.showStyle(0);
    char garb[84] = {};
    // The expected name is asked from the same garb through an ItemRef, so the test does not
    // depend on what the name id turns into.
    db::ItemRef(8, FixedName::fromText("cos_a")).getDisplayName(garb, sizeof garb);
    EXPECT_STREQ(frame.rowName(0), garb);
    EXPECT_STREQ(frame.rowName(2), "") << "no shield";
    EXPECT_STREQ(frame.rowName(5), "");
    EXPECT_STREQ(frame.rowIcon(5), "");
    char icon[16] = {};
    util::makeAbilityIconText(icon, 18, false, true);
    EXPECT_STREQ(frame.rowIcon(3), icon) << "the head row keeps its slot icon while empty";
    // The circle's fixed glyph, as the battle's command menu shows it: under the opposite
    // confirm layout (the default) not the plain glyph of button 0.
    char button[8] = {}, plain[8] = {};
    // Both glyphs of button 0 are made so that they can be compared. They differ exactly when the
    // confirm button is swapped, so the check below holds under either layout and not just under
    // the default.
    util::makeFixedButtonGlyph(button, 0);
    util::makeButtonGlyph(plain, 0);
    EXPECT_STREQ(frame.rowIcon(8), button);
    EXPECT_EQ(std::strcmp(frame.rowIcon(8), plain) != 0, GuiFont::confirmButtonSwapped());
    EXPECT_EQ(frame.abilitySlot(0).abilityName, FixedName::fromText("fire")) << "the button's ability";
    EXPECT_STRNE(frame.rowName(8), "") << "the bound ability is named";
    EXPECT_STREQ(frame.rowName(6), "");
}

TEST_F(GuiMainEquipFrameTest, TheStylePageMarksAndSlidesTheChosenRowAndLeftRightJumpGroups) {
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    menu->onDecide();
    ASSERT_EQ(menu->mode(), StyleMenu::kModeFrame);
    for (int i = 0; i < 30; ++i) frame();
    GuiMainEquipFrame* equip = menu->equipFrame();
    ASSERT_NE(equip, nullptr);
    EXPECT_TRUE(equip->active);
    sounds.take();
    // Right jumps from group to group: 0, 1, 2, 3. From 3 the next one goes to 5 and passes row 4,
    // which belongs to the same group.
    menu->onRight(false);
    menu->onRight(false);
    menu->onRight(false);
    EXPECT_EQ(menu->frameRow(), 3) << "garment, weapon, shield, then the accessories";
    menu->onRight(false);
    EXPECT_EQ(menu->frameRow(), 5);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>(4, "menu_page")));
    menu->onLeft(false);
    menu->onLeft(false);
    EXPECT_EQ(menu->frameRow(), 2);
    // The page's cursor has to follow the equipment frame's own position, so the two are compared
    // with each other and not with fixed numbers.
    GuiProduct::Vector at{};
    menu->getCursorRect(&at);
    const GuiProduct::Vector expected = equip->getCursorPosition();
    EXPECT_FLOAT_EQ(at.y, expected.y);
    EXPECT_FLOAT_EQ(at.w, 1.0f);
    // Opens the shield list from row 2. The frame marks the row and slides its group to the top
    // while the list is open, and takes both back once the list is cancelled and gone.
    menu->onDecide();
    ASSERT_NE(menu->equipList(), nullptr);
    EXPECT_NE(equip->marker(), nullptr);
    EXPECT_EQ(equip->currentGroup(), 2);
    for (int i = 0; i < 5; ++i) frame();
    menu->equipList()->onCancel();
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(equip->marker(), nullptr);
    EXPECT_EQ(equip->currentGroup(), GuiMainEquipFrame::kOverview);
    // A button that is not available refuses its ability row.
    menu->onRight(false);
    menu->onRight(false);
    menu->onRight(false);
    ASSERT_EQ(menu->frameRow(), 6);
    // Entry 2 is the button of row 6, where the cursor stands. Decide then beeps and stays in the
    // frame, where it would otherwise have opened the ability list.
    equip->buttonAvailable[2] = false;
    sounds.take();
    menu->onDecide();
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"menu_beep"}));
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame);
}

}  // namespace
}  // namespace vireo::gui::test
