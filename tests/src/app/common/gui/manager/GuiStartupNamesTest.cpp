// The GUI's fixed names, listener objects, colours and layout values, one table per owner
// family, each row checked against the unit that owns it: the screens the manager makes are
// found by the manager's name, the listeners carry no state, the colour constants land as the
// bytes R, G, B, A. Rows whose owner is not in the tree yet are listed by the test that skips
// them, with the screen or module they wait for.
#include "../GuiScreenFixture.h"

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiEncountProduct.h>
#include <app/common/gui/product/hud/GuiBattleResult.h>
#include <app/common/gui/product/hud/GuiBattleStartMessage.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/hud/GuiGameOver.h>
#include <app/common/gui/product/hud/GuiKeyGuide.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <app/common/gui/product/title/GuiTitleMovieViewMenu.h>
#include <app/common/gui/product/tarka/common/GalloonRenameMenu.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/gui/product/tarka/field/CodeInputMenu.h>
#include <app/common/gui/product/tarka/field/DirectionBoardMenu.h>
#include <app/common/gui/product/tarka/field/MemberChangeMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>
#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>
#include <app/common/gui/product/tarka/field/DovinPlate.h>
#include <app/common/gui/product/tarka/field/QuestEmblem.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// A name as the 16 bytes its screens and lookups compare.
void expectFilledName(const char* text) {
    SCOPED_TRACE(text);
    const std::size_t n = std::strlen(text);
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, 15u);
    const FixedName name = FixedName::fromText(text);
    char bytes[16];
    std::memcpy(bytes, &name, sizeof bytes);
    EXPECT_EQ(std::memcmp(bytes, text, n), 0);
    for (std::size_t i = n; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

class GuiStartupNamesTest : public GuiScreenTest {
protected:
    std::int32_t liveNamed(const char* name) {
        std::int32_t n = 0;
        for (GuiProduct* p : live())
            if (p->getName() == FixedName::fromText(name)) ++n;
        return n;
    }
};

// ---- the GUI manager's names ----

TEST(GuiManagerNames, EveryNameFillsItsBytesAndKeepsItsCase) {
    const char* const names[] = {"system",        "#TitleMovieView", "#mkeyguide",     "#MISTITLE",   "#FldAcSign",
                                 "navimap_cmn",   "title0",        "#CreditRoll",    "#FldPChange", "#FldRMsg",
                                 "#NoticeG",      "#RankUpG",      "#BtlStartMsg",   "#FldItem",    "#TipsWin",
                                 "#FldANG",       "#livetrg",      "#encount",       "#SaveLoadWin32",
                                 "#PAUSEMENU",    "#PAUSECHOICE",  "#PAUSERESTART",  "#PAUSERESTART2",
                                 "#GAMEOVER_SEL", "m_ref_mission01", "m_ref_mission02"};
    for (const char* name : names) expectFilledName(name);
    EXPECT_EQ(std::strlen("#PAUSERESTART2"), 14u);
    EXPECT_NE(FixedName::fromText("#PAUSEMENU"), FixedName::fromText("#pausemenu"));
    EXPECT_NE(FixedName::fromText("#mkeyguide"), FixedName::fromText("#MKEYGUIDE"));
    EXPECT_STREQ(GuiManager::kTitlePackage, "title0");
    // The pause's message screens are told apart by name alone.
    const char* const pauseWindows[] = {"#PAUSECHOICE", "#PAUSERESTART", "#PAUSERESTART2"};
    for (const char* a : pauseWindows) {
        for (const char* b : pauseWindows) {
            if (a == b) continue;
            EXPECT_NE(FixedName::fromText(a), FixedName::fromText(b)) << a << " " << b;
        }
    }
}

// Each screen the manager makes is found by the manager's name, by both lookups, and never by
// a class default the screen might have borne ("#noname", the longer class names).
TEST_F(GuiStartupNamesTest, ScreensTheManagerMakesAreFoundByItsNames) {
    const char signText[16] = "$sign_open";
    const std::int32_t gauge[7] = {1, 2, 3, 4, 5, 6, 7};
    const std::int32_t selectorData[8] = {};
    struct Row {
        const char* name;
        std::function<void()> make;
        bool onlyOne;  // a second request replaces the first or keeps it: one screen of the name
    };
    const Row rows[] = {
        {"#FldAcSign", [&] { api::showFieldActionSign(0, signText, 2); }, true},
        {"#FldItem", [] { api::createFieldItemMenu(); }, true},
        {"#mkeyguide", [] { api::showMenuKeyGuide(2); }, true},
        {"#MISTITLE", [] { api::showMissionTitle("$mission", 0, 0, 0); }, false},
        {"#CreditRoll", [] { api::showCreditRoll(); }, true},
        {"#FldPChange", [] { api::showPartyChange(nullptr, 0, nullptr, 0, 6000); }, true},
        {"#FldANG", [] { api::showFieldActionNG(1, 0); }, true},
        {"#encount", [&] { api::showEncountGauge(gauge); }, true},
        {"#livetrg", [&] { api::showLiveEventActionSelector(selectorData, 0); }, true},
        {"#NoticeG", [] { api::showNotice(21, 1, "text", 2, 4, false); }, true},
        {"#RankUpG", [] { api::showNotice(22, 1, "text", 2, 4, false); }, true},
        {"#TitleMovieView", [] { api::createMovieViewMenu(); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.make();
        if (row.onlyOne) row.make();
        frame();
        frame();
        GuiProduct* screen = manager->findProductByName(row.name, true);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(api::getProductIdByName(FixedName::fromText(row.name)), screen->getId());
        if (row.onlyOne) {
            EXPECT_EQ(liveNamed(row.name), 1);
        }
    }
    for (const char* never : {"#noname", "#FldActionSign", "#FieldItemMenu"}) {
        EXPECT_EQ(manager->findProductByName(never, true), nullptr) << never;
        EXPECT_EQ(api::getProductIdByName(FixedName::fromText(never)), -1) << never;
    }
    // Only kind 22 takes the rank-up name.
    for (GuiProduct* p : live()) {
        if (!dynamic_cast<GuiBattleStartMessage*>(p)) continue;
        EXPECT_TRUE(p->getName() == FixedName::fromText("#NoticeG") || p->getName() == FixedName::fromText("#RankUpG"));
    }
    EXPECT_NE(dynamic_cast<GuiKeyGuide*>(manager->findProductByName("#mkeyguide", true)), nullptr);
    EXPECT_NE(dynamic_cast<GuiTitleMovieViewMenu*>(manager->findProductByName("#TitleMovieView", true)), nullptr);
}

TEST_F(GuiStartupNamesTest, ANameNoLiveScreenBearsFindsNothingAndMakesNothing) {
    make("#FldAcSignX");
    frame();
    const std::size_t before = live().size();
    for (const char* name : {"#FldAcSign", "#PAUSEMENU", "#PAUSECHOICE", "#GAMEOVER_SEL", "#SaveLoadWin32", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(manager->findProductByName(name, true), nullptr);
        EXPECT_EQ(api::getProductIdByName(FixedName::fromText(name)), -1);
        EXPECT_FALSE(api::isProductPresentByName(FixedName::fromText(name)));
    }
    frame();
    EXPECT_EQ(live().size(), before);
}

// ---- the GUI interface's values ----

// ---- screen names and layout values ----

TEST(GuiScreenValues, NamesOfLandedOwners) {
    const char* const names[] = {"mission", filter::GuiEncountFilter::kEffectName, filter::GuiEncountFilter::kSoundName,
                                 GuiTitleMenu::kConfirmName};
    for (const char* name : names) expectFilledName(name);
    EXPECT_STREQ(filter::GuiEncountFilter::kEffectName, "v07e451622eb417");
    EXPECT_EQ(std::strlen(filter::GuiEncountFilter::kEffectName), 15u);
    EXPECT_STREQ(filter::GuiEncountFilter::kSoundName, "system_encnt");
    EXPECT_STREQ(GuiTitleMenu::kConfirmName, "#TitleConfirm");
}

// ---- listener objects ----

// Stateless: a table of operations and nothing else, so one object serves every screen.
TEST(GuiListenerObjects, SharedListenersHoldNoStateAndAreOneObject) {
    EXPECT_EQ(sizeof(GuiBattleResult::HidListener), sizeof(void*));
    EXPECT_EQ(sizeof(GuiBattleResult::BossBattleCommandListener), sizeof(void*));
    EXPECT_EQ(sizeof(GuiBattleStartMessage::HidListener), sizeof(void*));
    EXPECT_EQ(sizeof(GuiGameOver::HidListener), sizeof(void*));
    EXPECT_EQ(sizeof(TitleMenuHidListener), sizeof(void*));
    EXPECT_EQ(&GuiBattleResult::hidListener(), &GuiBattleResult::hidListener());
    EXPECT_EQ(&GuiBattleStartMessage::hidListener(), &GuiBattleStartMessage::hidListener());
    EXPECT_EQ(&GuiGameOver::hidListener(), &GuiGameOver::hidListener());
}

// ---- screen and message names of the title's menus ----

TEST_F(GuiStartupNamesTest, WorldMenusBearTheirNamesExactly) {
    struct Row {
        const char* name;
        GuiProduct* screen;
        bool queuesItself;  // the screen's build queues it with the manager
    };
    const Row rows[] = {
        {"#TrainHalcyTalk", new tarka::common::TrainHalcyraTalkMenu(nullptr, 0), true},
        {"#BulletinMenu", new tarka::field::BulletinBoardMenu(nullptr, 0, 0), true},
        {"#DovinPlate", new tarka::field::DovinPlate(nullptr, 0, "", 0), true},
        {"#MemberChange", new tarka::field::MemberChangeMenu(0, 0), false},
        {"#QuestDiscoverd", new tarka::field::QuestDiscoveredEmblem(nullptr, 0), true},
    };
    for (const Row& row : rows) {
        expectFilledName(row.name);
        EXPECT_EQ(row.screen->getName(), FixedName::fromText(row.name)) << row.name;
        if (!row.queuesItself) manager->addProduct(row.screen);
    }
    EXPECT_EQ(std::strlen("#TrainHalcyTalk"), 15u);
    EXPECT_EQ(std::strlen("#QuestDiscoverd"), 15u);
    frame();
    for (const Row& row : rows) EXPECT_EQ(manager->findProductByName(row.name, true), row.screen) << row.name;
    // "Discovered" misspelt is the name; the right spelling finds nothing.
    EXPECT_EQ(manager->findProductByName("#QuestDiscovered", true), nullptr);
}

TEST_F(GuiStartupNamesTest, ARenameResultWithNoRenameMenuIsReportedAndAnswersZero) {
    reports();
    EXPECT_EQ(api::getGalloonRenameResult(), 0);
    EXPECT_NE(reports().find("ガルーン命名メニューは存在しない"), std::string::npos);
}

// ---- colours ----

// A constant written 0xRRGGBBAA lands first byte first; the GUI writes its constants with alpha
// on top and turns them into those bytes once, by argbToRgba.
TEST(GuiColours, ConstantsLandAsRedGreenBlueAlpha) {
    struct Row {
        std::uint32_t argb;
        std::uint8_t rgba[4];
    };
    const Row rows[] = {
        {0xFFDCFFFFu, {0xDC, 0xFF, 0xFF, 0xFF}},  // 0xDCFFFFFF
        {0xFF80DCDCu, {0x80, 0xDC, 0xDC, 0xFF}},  // 0x80DCDCFF
        {0xFFFFF0DCu, {0xFF, 0xF0, 0xDC, 0xFF}},  // 0xFFF0DCFF
        {0xFFDCA000u, {0xDC, 0xA0, 0x00, 0xFF}},  // 0xDCA000FF
        {0x00FF00FFu, {0xFF, 0x00, 0xFF, 0x00}},  // 0xFF00FF00: no alpha at all
    };
    for (const Row& row : rows) {
        std::uint8_t out[4] = {1, 2, 3, 4};
        argbToRgba(row.argb, out);
        EXPECT_EQ(std::memcmp(out, row.rgba, 4), 0) << std::hex << row.argb;
    }
}

TEST(GuiColours, MessageWindowSchemes) {
    // Ordinary, current and disabled pairs of schemes 0-3 as the message window's table holds
    // them; scheme 4 has one pair for all three.
    const std::uint8_t schemes0to3[6][4] = {{220, 255, 255, 255}, {128, 220, 220, 255}, {255, 240, 220, 255},
                                            {220, 160, 0, 255},   {220, 220, 220, 255}, {128, 128, 128, 255}};
    for (int scheme = 0; scheme < 4; ++scheme)
        for (int c = 0; c < 6; ++c) {
            std::uint8_t out[4];
            argbToRgba(GuiMessageWindow::kSchemeColours[scheme][c], out);
            EXPECT_EQ(std::memcmp(out, schemes0to3[c], 4), 0) << scheme << " " << c;
        }
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ(GuiMessageWindow::kSchemeColours[4][c], GuiMessageWindow::kSchemeColours[4][c % 2]) << c;
    EXPECT_NE(GuiMessageWindow::kSchemeColours[4][0], GuiMessageWindow::kSchemeColours[4][1]);
    std::uint8_t warning[2][4];
    argbToRgba(GuiMessageWindow::kWarningColours[0], warning[0]);
    argbToRgba(GuiMessageWindow::kWarningColours[1], warning[1]);
    const std::uint8_t expected[2][4] = {{255, 220, 220, 255}, {220, 96, 96, 255}};
    EXPECT_EQ(std::memcmp(warning, expected, sizeof warning), 0);
}

// ---- the novice menu ----

}  // namespace
}  // namespace vireo::gui::test
