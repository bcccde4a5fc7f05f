// The style screen over the party's real styles and bags, writer-made resources and texts,
// with a sound recorder: listing and wrapping, row texts and colours, the style in use,
// exchanging, deleting, leaving with incomplete battle styles, building and registering a new
// style, the quit question's choices, and a screen destroyed under its open question.
#include "../../db/DbSheetFixture.h"
#include "../GuiWindowResources.h"
#include "../TextTableWriter.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/GuiFont.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/FieldMenuScreens.h>
#include <app/common/gui/product/tarka/field/StyleMenu.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/main/RegionSettings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using db::test::Row;
using tarka::field::StyleMenu;

// Stands in for the GUI's sound output and keeps the names in the order they were played, so a
// test can compare the sounds of one action. The flag that comes with each name is ignored.
class SoundRecorder final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    // Returns what was played since the last call and empties the list, so calling it just before
    // an action drops the earlier sounds and calling it after yields that action's alone.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // system_sys_opn is left out of the result but cleared with the rest, so the expected
        // lists below never have to name it.
        for (const std::string& n : names)
            if (n != "system_sys_opn") out.push_back(n);
        names.clear();
        return out;
    }
    std::vector<std::string> names;
};

// Global because the trophy sink is handed over as a plain function, which has no object to keep
// its data in. SetUp empties it so nothing carries over from an earlier test.
std::vector<std::int32_t> gTrophies;
void recordTrophy(std::int32_t index) { gTrophies.push_back(index); }

class StyleMenuTest : public GuiSystemWindowTest {
protected:
    // Builds the database managers from nothing for each test. The item sheets are registered
    // after the datasheet manager exists and before the party and equipment managers are created.
    void SetUp() override {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}, {"wfnt28t", testFontMetrics()}});
        GuiSystemWindowTest::SetUp();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        std::vector<Row> items, weapons;
        // Garbs and shields share item category 2 and differ only in weapon kind, 2 against 3. So
        // cos_a is later looked up in bag 8 and shi_a in bag 9, while weapons (category 1, kind 1)
        // are looked up in bag 1.
        for (const char* g : {"cos_a", "cos_b", "cos_c", "cos_d", "cos_e"}) {
            items.push_back({g, {{"u8ItemCategory", "2"}}});
            weapons.push_back({g, {{"u4WeaponKind", "2"}}});
        }
        for (const char* w : {"wea_a", "wea_b", "wea_c"}) {
            items.push_back({w, {{"u8ItemCategory", "1"}}});
            weapons.push_back({w, {{"u4WeaponKind", "1"}}});
        }
        for (const char* s : {"shi_a", "shi_b", "shi_c"}) {
            items.push_back({s, {{"u8ItemCategory", "2"}}});
            weapons.push_back({s, {{"u4WeaponKind", "3"}}});
        }
        db::test::addSheet("r_item", items);
        db::test::addSheet("r_itemwp", weapons);
        db::DatabasePartyManager::createInstance();
        db::DatabaseEquipmentManager::createInstance();
        db::DatabaseAbilityItemManager::createInstance();
        db::DatabaseMenu::createInstance();
        // Every message has a different wording, so a test can tell from the text which one was
        // shown. The last entry supplies both answers of the delete question: Yes is choice 0 and
        // No is choice 1.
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
                            {"$restart_04", "Yes|No"}});
        // The table lives in a member, so the bytes handed over here stay in place for the whole
        // test.
        ASSERT_EQ(manager->addTextData(FixedName::fromText("msg"), texts.data(), texts.size()), 0);
        setGuiSoundPort(&sounds);
        gTrophies.clear();
        db::setTrophyProgressSink(recordTrophy);
    }
    // Undoes SetUp. The sink and the sound port go first, since the port points at a member of
    // this fixture. The GUI base is taken down while the databases its screens read still exist,
    // and the managers then go in the reverse of the order they were created in.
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
        FixedName n = FixedName::fromText(name);
        EXPECT_TRUE(db::addItem(&n, 1, 0)) << name;
        // Searches from the newest entry back, so a name that was added before still gives an
        // entry from the end of the bag. An entry's own name carries the equipment id, so the
        // resolved name is what is compared with the item's name.
        for (std::int32_t i = bags().getSizeWithOver(bag) - 1; i >= 0; --i) {
            const FixedName entry = bags().getEntry(bag, i).name;
            if (!entry.isEmpty() && db::ItemRef(bag, entry).getResolvedName() == n) return db::EquipmentId::fromName(entry);
        }
        // Fails the test without stopping it. The -1 returned is the same value an empty style
        // slot reads as.
        ADD_FAILURE() << name << " is in no entry of bag " << bag;
        return -1;
    }
    // Style s wears the garb and, when given, a weapon and a shield.
    static void dress(std::int32_t style, const char* garb, const char* weapon, const char* shield) {
        // Slot 0 is the garb, 1 the weapon and 2 the shield. Each call adds new pieces to the bags
        // and never reuses one already held, so dressing a style again leaves its earlier pieces
        // behind.
        db::setStyleEquipment(style, 0, piece(garb, 8));
        if (weapon) db::setStyleEquipment(style, 1, piece(weapon, 1));
        if (shield) db::setStyleEquipment(style, 2, piece(shield, 9));
    }
    // Completes styles 0 to 2. Every garb added this way is worn, so on its own this leaves no
    // free garb, which the delete test relies on.
    static void dressAllBattleStyles() {
        dress(0, "cos_a", "wea_a", "shi_a");
        dress(1, "cos_b", "wea_b", "shi_b");
        dress(2, "cos_c", "wea_c", "shi_c");
    }
    StyleMenu* openMenu(bool tutorial = false) {
        auto* menu = static_cast<StyleMenu*>(tarka::field::createStyleMenu(tutorial));
        EXPECT_NE(menu, nullptr);
        menu->open(false, true);
        // Runs enough frames for the opening to finish, then throws away the sounds made so far,
        // so a test starts with an empty record.
        for (int i = 0; i < 30; ++i) frame();
        sounds.take();
        return menu;
    }
    // Null when no product has this id, and also when the product is not a message window.
    GuiMessageWindow* window(std::int32_t id) { return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false)); }
    // The question as "message|choice|choice".
    std::string asked(std::int32_t id) {
        // A missing window gives a text that no question has, so the comparison fails with a
        // readable message and no null pointer is followed.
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
    // Packs the first of the label's colours with its fourth byte on top, to match the form of the
    // menu's colour constants. For example the bytes 11 22 33 FF (hex) become 0xFF112233.
    static std::uint32_t colour(GuiLabel* label) {
        const std::uint8_t* c = label->colors[0];
        return std::uint32_t(c[3]) << 24 | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
    }
    // Answers the open question with a choice.
    void answer(StyleMenu* menu, std::int32_t choice) {
        GuiMessageWindow* question = window(menu->questionId());
        // A fatal assertion leaves only this helper, not the test that called it, so the caller's
        // own checks still run after a failure here.
        ASSERT_NE(question, nullptr);
        for (int i = 0; i < 3; ++i) frame();
        question->setCursorIndex(choice);
        question->decide();
        frame();
    }

    // The sound port holds this member's address from SetUp until TearDown clears it.
    SoundRecorder sounds;
    std::vector<std::uint8_t> texts;
};

TEST_F(StyleMenuTest, TheListWrapsThroughTheCommandRowOverTheStylesItLists) {
    dressAllBattleStyles();
    // Style 4 is filled on purpose: with the stock bit clear it must stay out of the list although
    // it has a garb.
    dress(4, "cos_d", nullptr, nullptr);
    db::setCurrentStyle(0);
    StyleMenu* menu = openMenu();
    EXPECT_EQ(menu->styleCount(), 3) << "menu bit 23 clear: the battle styles only";
    EXPECT_EQ(menu->stockList(), nullptr);
    ASSERT_EQ(menu->styleIndex(), 0);
    // The cycle upwards is style 0, command row, style 2. Downwards it is style 2, command row,
    // style 0. The command row is therefore one stop between the last style and the first in both
    // directions.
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
    menu->close(true);
    frame();

    // Opens the stock styles as well: 3 battle styles and 6 stock styles make the 9 counted below.
    db::setMenuUnlockBit(StyleMenu::kStockBit, true);
    StyleMenu* all = openMenu();
    EXPECT_EQ(all->styleCount(), 9);
    ASSERT_NE(all->stockList(), nullptr);
    EXPECT_EQ(all->stockList()->count(), 6);
    // Four steps from style 0 pass from the battle list into the stock list without a stop between
    // them. Style 4 is then stock row 4 - 3 = 1.
    for (int i = 0; i < 4; ++i) all->onDown(false);
    EXPECT_EQ(all->styleIndex(), 4);
    EXPECT_EQ(all->stockList()->cursor(), 1) << "stock rows stand at index - 3";
    // Styles 5 to 8 are empty, so the jump from style 4 passes them, and the command row too, and
    // ends on the filled style 0.
    all->onR1();
    EXPECT_EQ(all->styleIndex(), 0) << "R1 skips the empty stock styles and wraps";
}

TEST_F(StyleMenuTest, RowsShowTheMarkAndNameOrTheEmptyTextFittedAndDimmed) {
    dress(1, "cos_b", "wea_b", nullptr);
    db::setStyleName(1, "Scout");
    StyleMenu* menu = openMenu();
    char mark[8] = {};
    // The mark is built by the same helper that encodes glyphs for GUI texts, so the expected row
    // is its bytes followed by the name. The zeroed buffer keeps the string terminated.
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

    // This garb is added to the bag and not worn, which is what makes it free. The screen is
    // opened again so its flags and row colours come from the new state.
    piece("cos_e", 8);
    const std::string longName(60, 'W');
    db::setStyleName(1, longName.c_str());
    StyleMenu* again = openMenu();
    EXPECT_TRUE(again->styleFlags() & StyleMenu::kFreeGarbExists);
    EXPECT_EQ(colour(again->rowLabel(0)), StyleMenu::kNormalColour) << "with a free garb an empty row is lit";
    EXPECT_EQ(colour(again->commandList()->itemLabel(0)), StyleMenu::kNormalColour);
    GuiTextLabel* label = again->rowLabel(1);
    ASSERT_NE(label->font(), nullptr);
    // Measures the name without scaling. The asserted width above the limit makes sure there is
    // something to fit, and the scale must then bring it to the limit: a name twice as wide as the
    // row would need a scale of 0.5.
    const std::int32_t width = GuiFont::textWidth(*label->font(), 0, label->value().text(), false, 0);
    ASSERT_GT(width, StyleMenu::kRowTextWidth);
    EXPECT_NEAR(label->scaleX * float(width), float(StyleMenu::kRowTextWidth), 0.01f) << "a wide name is fitted";
}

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
    // The cases share one screen and depend on their order, because the cursor only walks down: 1
    // to 4, on through the command row to 0, then to 1. An extra step is taken where the walk
    // meets the command row.
    for (const Case& c : cases) {
        while (menu->styleIndex() != c.style) menu->onDown(false), menu->mode() == 13 ? menu->onDown(false) : void();
        // Drops the sounds of the walk, so the check below sees only what the square button
        // played.
        sounds.take();
        menu->onSquare();
        EXPECT_EQ(db::getCurrentStyleIndex(), c.inUse) << c.style;
        EXPECT_EQ(sounds.take(), c.sounds) << c.style;
    }
    // Style 1 was in use through all the cases, so the last one could show its success only by the
    // sound. Starting from style 0 makes the change itself visible.
    db::setCurrentStyle(0);
    dress(0, "cos_a", nullptr, nullptr);
    while (menu->styleIndex() != 1) menu->onDown(false);
    menu->onSquare();
    EXPECT_EQ(db::getCurrentStyleIndex(), 1);
    // The marker stands at y 188 for style 0 and one row pitch lower for each style after it, so
    // for style 1 the difference is exactly one pitch.
    EXPECT_FLOAT_EQ(menu->inUseMarker()->position.y - 188.0f, GuiMainMenuFrameList::kRowPitch) << "the marker follows";
}

TEST_F(StyleMenuTest, ExchangeSwapsTwoStylesAndRefusesTheSameOne) {
    dressAllBattleStyles();
    // The ids are taken before the swap, since they identify the single pieces and show that the
    // styles' contents changed places.
    const std::int32_t garb0 = db::getStyleEquipmentId(0, 0), garb2 = db::getStyleEquipmentId(2, 0);
    StyleMenu* menu = openMenu();
    while (menu->styleIndex() != 0) menu->onDown(false);
    menu->onTriangle();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeExchangeTarget);
    EXPECT_EQ(menu->moveSource(), 0);
    sounds.take();
    // The cursor still stands on the source, style 0, so this decision would swap a style with
    // itself. It is refused and the pick stays open for another target.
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

    // A single cancel must leave the target mode, pass through the picking step and forget the
    // source, which reads -1 when nothing is picked.
    menu->onTriangle();
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeList) << "cancel on the target goes back through the pick";
    EXPECT_EQ(menu->moveSource(), -1);
}

TEST_F(StyleMenuTest, LeavingNeedsThreeCompleteBattleStyles) {
    struct Case {
        // A null shield leaves that slot of style 1 empty, and a null garb leaves the whole of
        // style 2 undressed.
        const char* shield1;
        const char* garb2;
        const char* notice;
    };
    const Case cases[] = {{nullptr, "cos_c", "A shield is missing."}, {"shi_b", nullptr, "A garb is missing."}};
    for (const Case& c : cases) {
        // Empties the styles but the pieces added before stay in the bags, which does no harm here
        // because dress adds new ones.
        db::resetAllStyles();
        dress(0, "cos_a", "wea_a", "shi_a");
        dress(1, "cos_b", "wea_b", c.shield1);
        if (c.garb2) dress(2, c.garb2, "wea_c", "shi_c");
        StyleMenu* menu = openMenu();
        menu->onCancel();
        // This has to be fatal: without a notice the next line would read the message of a null
        // window.
        ASSERT_GE(menu->noticeId(), 0) << c.notice;
        EXPECT_STREQ(window(menu->noticeId())->message(), c.notice);
        EXPECT_EQ(menu->stateByte(), GuiProduct::kActive) << "the screen stays";
        menu->close(true);
        frame();
    }
    db::resetAllStyles();
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    menu->onCancel();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeClosing);
    EXPECT_EQ(menu->stateByte(), GuiProduct::kClosing);
}

TEST_F(StyleMenuTest, DeleteAsksAndClearsTheStyle) {
    dressAllBattleStyles();
    db::setStyleName(1, "Scout");
    StyleMenu* menu = openMenu();
    while (menu->styleIndex() != 1) menu->onDown(false);
    menu->onR2();
    ASSERT_GE(menu->questionId(), 0);
    EXPECT_EQ(asked(menu->questionId()), "Delete?|Yes|No");
    answer(menu, 1);
    // Choice 1 is No, so the style must survive. The same question is then asked again and
    // answered with choice 0.
    EXPECT_FALSE(StyleMenu::isStyleEmpty(1)) << "no keeps the style";
    menu->onR2();
    answer(menu, 0);
    EXPECT_TRUE(StyleMenu::isStyleEmpty(1));
    for (std::int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(db::getStyleEquipmentId(1, slot), -1) << slot;
    EXPECT_EQ(rowText(menu, 1), "(empty)");
    // All garbs were worn at the start, so the flag can only have come from the garb that style 1
    // gave back.
    EXPECT_TRUE(menu->styleFlags() & StyleMenu::kFreeGarbExists) << "the freed garb is free again";
    sounds.take();
    menu->onR2();
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"system_me_beep"})) << "an empty style is not asked about";
}

TEST_F(StyleMenuTest, ANewStyleIsBuiltInTheScratchStyleAndRegisteredIntoATarget) {
    dress(0, "cos_a", "wea_a", "shi_a");
    dress(1, "cos_b", "wea_b", "shi_b");
    // Held but worn by no style, so there is a free garb to build a new style from.
    piece("cos_e", 8);
    db::setMenuUnlockBit(StyleMenu::kStockBit, true);
    dress(5, "cos_d", "wea_c", "shi_c");
    StyleMenu* menu = openMenu();
    menu->onUp(false);
    ASSERT_EQ(menu->mode(), StyleMenu::kModeCommand);
    menu->onDecide();
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame) << "decide on the command row opens the frame on style 9";
    EXPECT_EQ(menu->styleIndex(), StyleMenu::kScratchStyle);
    EXPECT_TRUE(menu->styleFlags() & StyleMenu::kNewStyleFrame);
    ASSERT_NE(menu->page(2), nullptr);
    // The new style's pieces, as the frame's lists would choose them.
    const std::int32_t garb = piece("cos_e", 8);
    // The scratch style is filled directly through the database here, in place of choosing in the
    // frame's lists. Each piece call adds another copy, so none is taken from styles 0, 1 or 5.
    db::resetStyle(StyleMenu::kScratchStyle);
    db::setStyleEquipment(9, 0, garb);
    db::setStyleEquipment(9, 1, piece("wea_a", 1));
    db::setStyleEquipment(9, 2, piece("shi_a", 9));

    // The quit question while the chain runs has two choices on "go on".
    menu->onCancel();
    ASSERT_GE(menu->questionId(), 0);
    EXPECT_EQ(asked(menu->questionId()), "Quit?|Discard|Go on");
    // The cursor starts on Go on, so confirming without moving does not throw the new style away.
    EXPECT_EQ(window(menu->questionId())->cursorIndex(), 1);
    answer(menu, 1);
    EXPECT_EQ(menu->mode(), StyleMenu::kModeFrame) << "go on stays in the frame";
    EXPECT_FALSE(StyleMenu::isStyleEmpty(9));

}

TEST_F(StyleMenuTest, AScreenDestroyedUnderItsQuestionLeavesTheWindowWithoutItsListener) {
    dressAllBattleStyles();
    StyleMenu* menu = openMenu();
    menu->onR2();
    const std::int32_t id = menu->questionId();
    ASSERT_GE(id, 0);
    for (int i = 0; i < 3; ++i) frame();
    manager->destroyProduct(menu->getId(), true);
    frame();
    // The window may or may not outlive its screen, and both are accepted. If it does, it is
    // answered with choice 0, the Yes that would delete style 0, so an answer getting through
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
    menu->onDown(false);
    ASSERT_EQ(menu->styleIndex(), 1);
    // Table index 7 is the square button.
    ButtonRecord table[kMenuButtonCount] = {};
    // The other records stay zero, so square is the only button reported as pressed.
    table[7] = {1, 1, 0};
    util::dispatchButtons(table, menu);
    EXPECT_EQ(db::getCurrentStyleIndex(), 1);
    // Blocked input drops every event.
    menu->setFlags(0x400, true);
    ButtonRecord up[kMenuButtonCount] = {};
    // Style 1 is selected, so an up event that got through would move the cursor to style 0. An
    // unchanged index shows it was dropped.
    up[0] = {1, 1, 0};
    util::dispatchButtons(up, menu);
    EXPECT_EQ(menu->styleIndex(), 1);
}

}  // namespace
}  // namespace vireo::gui::test
