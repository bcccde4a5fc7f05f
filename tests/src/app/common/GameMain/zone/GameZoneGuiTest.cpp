// The zone's GUI calls reach the real GUI facade through the game's services: now-loading
// requests by their bits, and the menu sounds; the battle's damage and message popups become
// the GUI's damage numbers.
#include "../../gui/GuiWindowResources.h"
#include "../../gui/ResultResources.h"

#include <app/common/GameMain/battle/GameBattleServices.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/GameMainStateServices.h>
#include <app/common/GameMain/cinema/GameCinemaServices.h>
#include <app/common/GameMain/effect/GameEffectServices.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/gui/filter/GuiCrossFadeProduct.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiBattleHud.h>
#include <app/common/gui/product/hud/GuiBattleResult.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>
#include <app/common/gui/product/hud/GuiGameOver.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/zone/ZoneInterface.h>
#include <plat/os/Process.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vireo {
namespace {

class GameZoneGuiTest : public gui::test::GuiSystemWindowTest {};

// Effects bound with text show while the GUI manager's head-up display does: the field-menu
// bit of its HUD flag word, none of the others; no GUI manager, no HUD.
TEST_F(GameZoneGuiTest, TheEffectsSeeTheHudShownWhileTheFieldMenuBitIsSet) {
    installGameEffectServices(true);
    effect::IEffectServices& services = effect::effectServices();
    const std::uint32_t kept = manager->getHudFlags();
    manager->setHudFlags(0);
    EXPECT_FALSE(services.isHudShown());
    manager->setHudFlags(gui::GuiManager::kHudFieldMenuShown);
    EXPECT_TRUE(services.isHudShown());
    manager->setHudFlags(~gui::GuiManager::kHudFieldMenuShown);
    EXPECT_FALSE(services.isHudShown()) << "the warning, mute and menu-visible bits are not the HUD";
    manager->setHudFlags(gui::GuiManager::kHudFieldMenuShown);
    gui::setGuiManager(nullptr);
    EXPECT_FALSE(services.isHudShown());
    gui::setGuiManager(manager);
    manager->setHudFlags(kept);
    installGameEffectServices(false);
}

TEST_F(GameZoneGuiTest, NowLoadingRequestsFromTheZoneAreAReferenceSetOfBits) {
    GameZoneStateServices state(nullptr);
    GameZoneServices services(nullptr);
    zone::ZoneInterface zones(nullptr, &state, &services);
    zones.showNowLoading(1);
    EXPECT_EQ(manager->getNowLoadingMask(), 1u);
    state.showNowLoading(2, 4);
    EXPECT_EQ(manager->getNowLoadingMask(), 5u);
    zones.hideNowLoading(1);
    EXPECT_EQ(manager->getNowLoadingMask(), 4u);
    state.hideNowLoading(4);
    EXPECT_EQ(manager->getNowLoadingMask(), 0u);
    // The first bit made the screen; the last one leaving holds it for its minimum time.
    EXPECT_GE(manager->getNowLoadingId(), 0);
    EXPECT_TRUE(manager->isNowLoadingMinimumHeld());
    state.playGuiSound(3);  // a menu sound of the table, through the GUI manager
    gui::setGuiManager(nullptr);
    state.playGuiSound(3);  // no GUI: nothing, and no crash
    gui::setGuiManager(manager);
}

TEST_F(GameZoneGuiTest, TheBattlesPopupsBecomeDamageNumbers) {
    GameBattleServices battle(nullptr);
    battle::BattleDamagePopup popup;
    popup.sceneObject = 77;
    popup.value = 300;
    popup.secondValue = 320;
    popup.thirdValue = 10000;
    popup.kind = battle::BattleDamagePopup::kHeal;
    popup.elementMask = 1;
    popup.flags = battle::BattleDamagePopup::kByLeader | battle::BattleDamagePopup::kWeakElement;
    battle.hudDamagePopup(popup);
    // A message popup for a character the battle does not know is reported and shows nothing.
    battle.hudMessagePopup(0x1234, 3);
    EXPECT_NE(reports().find("createMsgPopup: battle chara handle error"), std::string::npos);
    frame();
    std::vector<const gui::DamagePopInfo*> pops;
    for (gui::GuiProduct* p : live())
        if (auto* pop = static_cast<gui::GuiDamagePop*>(p->getAccessor(gui::kAccessDamagePop))) pops.push_back(&pop->info());
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(pops[0]->object, 77);
    // The number is sized by the amount and counts up to it: the battle's computed damage
    // (its second value, 0 on many landed strikes) is not what the pop shows.
    EXPECT_EQ(pops[0]->value, 300);
    EXPECT_EQ(pops[0]->value2, 300);
    EXPECT_EQ(pops[0]->reserved, 10000);
    EXPECT_EQ(pops[0]->styleWord, 2u);
    EXPECT_EQ(pops[0]->flagWord, 0x1001u);
    EXPECT_EQ(pops[0]->anchor, 0) << "placed at the object's place, not following a joint";
}

// The battle's ability names become the GUI's arts names, owned by the game's battle services:
// four at most (a fifth character's takes the oldest one's place, a character's new one
// replaces hers), an early close plays the window out and lets it go, and the battle's end
// takes down the rest. A window the GUI destroys itself is forgotten by its owner.
TEST_F(GameZoneGuiTest, TheBattlesAbilityNamesBecomeArtsNamesKeptFourAtATime) {
    // Every character stands somewhere, so that no window closes for a lost character.
    static gui::api::BattleValueSource standing{};
    standing.combatantWorldPoint = [](std::int32_t, std::int32_t, gui::GuiProduct::Vector* out) {
        *out = gui::GuiProduct::Vector{0.0f, 0.0f, 0.0f, 1.0f};
        return true;
    };
    gui::api::setBattleValueSource(&standing);
    struct Unset {
        ~Unset() { gui::api::setBattleValueSource(nullptr); }
    } unset;
    constexpr std::int32_t kLong = 60000;
    GameBattleServices battle(nullptr);
    auto names = [&] {
        std::vector<std::pair<std::int32_t, gui::GuiBattleArtsName*>> found;
        for (gui::GuiProduct* p : live())
            if (auto* n = static_cast<gui::GuiBattleArtsName*>(p->getAccessor(gui::kAccessArtsName)))
                found.push_back({n->value(0), n});
        return found;
    };
    auto charaShown = [&](std::int32_t chara) {
        for (const auto& [c, n] : names())
            if (c == chara) return true;
        return false;
    };
    for (std::int32_t chara = 1; chara <= 4; ++chara) battle.hudArtsName(chara, FixedName::fromText("$ab_attack"), kLong);
    frame();
    ASSERT_EQ(names().size(), 4u);
    EXPECT_EQ(names()[0].second->value(1), kLong) << "its auto-close time";
    EXPECT_NE(names()[0].second->owner(), nullptr);
    battle.hudArtsName(5, FixedName::fromText("$ab_bite"), kLong);
    frame();
    EXPECT_EQ(names().size(), 4u);
    EXPECT_FALSE(charaShown(1)) << "the oldest made room";
    EXPECT_TRUE(charaShown(5));
    battle.hudArtsName(2, FixedName::fromText("$ab_bite"), kLong);
    frame();
    EXPECT_EQ(names().size(), 4u) << "her new name replaced her old one";
    EXPECT_TRUE(charaShown(3));
    // Her early close: the window loses its owner and goes once its out action has played.
    battle.hudArtsNameEnds(3);
    for (int i = 0; i < 120 && charaShown(3); ++i) frame();
    EXPECT_FALSE(charaShown(3));
    battle.hudArtsNameEnds(3);  // nothing left of hers: nothing happens
    // The GUI destroys one itself: its owner hears of it and forgets it.
    std::int32_t gone = -1;
    for (const auto& [c, n] : names())
        if (c == 4) gone = n->getId();
    ASSERT_GE(gone, 0);
    gui::api::destroyProduct(gone, false);
    frame();
    EXPECT_FALSE(charaShown(4));
    // A new name fills the freed place without taking another's.
    battle.hudArtsName(6, FixedName::fromText("$ab_attack"), kLong);
    frame();
    EXPECT_TRUE(charaShown(2));
    EXPECT_TRUE(charaShown(5));
    EXPECT_TRUE(charaShown(6));
    // One whose time runs out closes and goes by itself; its place is free again.
    battle.hudArtsName(7, FixedName::fromText("$ab_bite"), 100);
    frame();
    EXPECT_TRUE(charaShown(7));
    for (int i = 0; i < 240 && charaShown(7); ++i) frame();
    EXPECT_FALSE(charaShown(7));
    battle.hudArtsName(8, FixedName::fromText("$ab_bite"), kLong);
    frame();
    for (const std::int32_t chara : {2, 5, 6, 8}) EXPECT_TRUE(charaShown(chara)) << chara;
    battle.hudArtsNamesEnd();
    frame();
    EXPECT_TRUE(names().empty());
}

// The battle's chain info and character information numbers are the GUI's screens, made
// closed, opened, told and destroyed by id through the game's battle services.
TEST_F(GameZoneGuiTest, TheBattlesChainInfoNamesItsTargetWithHerLetter) {
    static gui::api::BattleValueSource names{};
    names.combatantNameId = [](std::int32_t chara, FixedName* out) {
        if (chara != 5) return false;
        *out = FixedName::fromText("Wolf");
        return true;
    };
    names.combatantLetter = [](std::int32_t chara) { return chara == 5 ? 1 : -1; };
    gui::api::setBattleValueSource(&names);
    struct Unset {
        ~Unset() { gui::api::setBattleValueSource(nullptr); }
    } unset;
    GameBattleServices battle(nullptr);
    const std::int32_t id = battle.hudMakeChainInfo();
    ASSERT_GE(id, 0);
    gui::GuiProduct* product = manager->findProduct(id, false);
    ASSERT_NE(product, nullptr);
    EXPECT_STREQ(product->getName().c_str(), "#BtlChain");
    auto* chain = static_cast<gui::GuiBattleChainInfo*>(product->getAccessor(gui::GuiBattleChainInfo::kAccessor));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(product->stateByte(), gui::GuiProduct::kCreatedClosed);
    battle.hudScreenOpen(id, true);
    for (int i = 0; i < 60 && product->stateByte() != gui::GuiProduct::kActive; ++i) frame();
    EXPECT_EQ(product->stateByte(), gui::GuiProduct::kActive);
    std::int32_t values[9] = {};
    values[8] = 5;
    battle.hudChainInfo(id, values);
    // The fixture's language is Japanese: the full-width letter, no space.
    EXPECT_STREQ(chain->nameText(), "Wolf\x82\x61");
    // No target keeps her name.
    values[8] = -1;
    battle.hudChainInfo(id, values);
    EXPECT_STREQ(chain->nameText(), "Wolf\x82\x61");
    battle.hudScreenDestroy(id);
    frame();
    EXPECT_EQ(manager->findProduct(id, false), nullptr);
}

TEST_F(GameZoneGuiTest, ACharacterInformationNumberWaitsForItsCharactersPlace) {
    GameBattleServices battle(nullptr);
    const std::int32_t id = battle.hudMakeCharaInfo();
    ASSERT_GE(id, 0);
    gui::GuiProduct* product = manager->findProduct(id, false);
    ASSERT_NE(product, nullptr);
    auto* info = static_cast<gui::GuiBattleCharaInfo*>(product->getAccessor(gui::GuiBattleCharaInfo::kAccessor));
    ASSERT_NE(info, nullptr);
    // No battle knows the character: the number is not placed at some other place.
    battle.hudCharaInfo(id, 3, 7);
    EXPECT_STREQ(info->label(), "");
    battle.hudScreenOpen(id, true);
    frame();
    battle.hudScreenOpen(id, false);
    for (int i = 0; i < 60 && product->stateByte() != gui::GuiProduct::kClosed; ++i) frame();
    EXPECT_EQ(product->stateByte(), gui::GuiProduct::kClosed) << "closed, kept for its owner";
    battle.hudScreenDestroy(id);
    frame();
    EXPECT_EQ(manager->findProduct(id, false), nullptr);
}

// The battle's special-ability items are the HP window's role-change box: on shows it with its
// text, off hides it and holds the text back; either twice changes nothing.
TEST_F(GameZoneGuiTest, TheSpecialAbilityItemsShowAndHideTheRoleChangeBox) {
    gui::api::createFieldMenu();
    gui::GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    GameBattleServices battle(nullptr);
    using W = gui::GuiBattleHpQvtWindow;
    struct Step {
        bool on;
        bool shown, suppressed;
    };
    const Step steps[] = {{true, true, false}, {true, true, false}, {false, false, true},
                          {false, false, true}, {true, true, false}};
    for (const Step& step : steps) {
        battle.setSpecialAbilityItems(step.on);
        EXPECT_EQ((window->getWindowFlags() & W::kRoleBoxShown) != 0, step.shown) << step.on;
        EXPECT_EQ((window->getWindowFlags() & W::kRoleTextSuppressed) != 0, step.suppressed) << step.on;
    }
}

TEST_F(GameZoneGuiTest, AShowDuringTheMinimumTimeEndsItAndTypeOneIsNothing) {
    gui::api::showNowLoading(1, 0, 8);
    EXPECT_EQ(manager->getNowLoadingMask(), 0u);
    manager->setNowLoadingMinimum(true, 1.0f);
    gui::api::showNowLoading(2, 0, 1);
    EXPECT_FALSE(manager->isNowLoadingMinimumHeld());
    EXPECT_FLOAT_EQ(manager->getNowLoadingMinimumTime(), 0.0f);
    gui::api::showNowLoading(3, 0, 2);
    EXPECT_EQ(manager->getNowLoadingMask(), 3u);
    gui::api::hideNowLoading(1);
    EXPECT_EQ(manager->getNowLoadingMask(), 2u);
    gui::setGuiManager(nullptr);
    gui::api::showNowLoading(2, 0, 4);  // nothing without a manager
    gui::api::hideNowLoading(2);
    gui::setGuiManager(manager);
    EXPECT_EQ(manager->getNowLoadingMask(), 2u);
}

TEST_F(GameZoneGuiTest, TheZonesPauseAndResultFilterCallsEndOnTimeAndItsCloseTakesThePauseScreens) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;  // as the zone's actions call them
    // No snapshot is captured in this build: the fades run on their own time, so no pause
    // wait of the zone hangs on them.
    auto framesUntilDone = [&] {
        int frames = 0;
        for (; frames < 100 && !state.pauseFilterDone(); ++frames) frame();
        return frames;
    };
    state.startPauseFilter(500.0f, 1);
    EXPECT_FALSE(state.pauseFilterDone());
    EXPECT_GT(framesUntilDone(), 1);
    EXPECT_TRUE(state.pauseFilterDone());
    EXPECT_EQ(gui::api::isPauseFilterShown(), 1);
    state.endPauseFilter(200.0f);
    EXPECT_GT(framesUntilDone(), 1);
    EXPECT_EQ(gui::api::isPauseFilterShown(), 0);
    state.startResultFilter(1000.0f, 1);
    EXPECT_TRUE(manager->getResultFilter().isActive());
    state.endResultFilter(0.0f);
    frame();
    EXPECT_FALSE(manager->getResultFilter().isActive());
    EXPECT_FALSE(manager->isGuiHidden());

    manager->setPauseMode(true, 0);
    ASSERT_NE(manager->findProductByName("#PAUSEMENU", true), nullptr);
    state.closePauseScreen();
    for (int i = 0; i < 20 && manager->findProductByName("#PAUSEMENU", true); ++i) frame();
    EXPECT_EQ(manager->findProductByName("#PAUSEMENU", true), nullptr);
    manager->setPauseMode(false, 0);
    gui::setGuiManager(nullptr);
    state.closePauseScreen();  // nothing without a manager
    gui::setGuiManager(manager);
}

TEST_F(GameZoneGuiTest, TheGuiIsIdleForTheZoneOnceItsScreenFadeHasFinished) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;
    EXPECT_TRUE(state.guiIdle());
    gui::api::startScreenFade(false, 0, 0, 0, 500.0f);
    EXPECT_FALSE(state.guiIdle());
    frame(0.3f);
    EXPECT_FALSE(state.guiIdle());
    frame(0.3f);
    EXPECT_TRUE(state.guiIdle());
    gui::api::startScreenFade(true, 0, 0, 0, 500.0f);
    gui::setGuiManager(nullptr);
    EXPECT_TRUE(state.guiIdle());  // no GUI: nothing to wait for
    gui::setGuiManager(manager);
    gui::api::finishAllFades();
    EXPECT_TRUE(state.guiIdle());
}

// A battle started straight from another leaves the white of the battle's fade on the
// screen until the zone's pending fade is ended: it clears from that white over the stored
// time, once; without a pending fade nothing moves.
TEST_F(GameZoneGuiTest, APendingBattleStartFadeClearsTheScreenFromItsColour) {
    GameZoneStateServices state(nullptr);
    GameZoneServices services(nullptr);
    zone::ZoneInterface zones(nullptr, &state, &services);
    gui::api::startScreenFade(false, 255, 255, 255, 0.0f);
    frame();
    ASSERT_FLOAT_EQ(manager->getFadeAmount(), 1.0f);
    zones.restoreScreenVolume();  // nothing pending
    frame(0.3f);
    EXPECT_FLOAT_EQ(manager->getFadeAmount(), 1.0f);
    zones.setSoundRestore(400.0f);
    zones.restoreScreenVolume();
    frame(0.3f);
    const float midway = manager->getFadeAmount();
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 1.0f);
    EXPECT_FLOAT_EQ(gui::GuiFadeFilter::instance().currentColor("3DAfterFade").r, 1.0f) << "it stays white";
    frame(0.3f);
    EXPECT_FLOAT_EQ(manager->getFadeAmount(), 0.0f);
    gui::api::startScreenFade(false, 0, 0, 0, 0.0f);
    frame();
    zones.restoreScreenVolume();  // the pending mark went with the first
    frame(0.5f);
    EXPECT_FLOAT_EQ(manager->getFadeAmount(), 1.0f);
    gui::api::finishAllFades();
    gui::api::startScreenFade(true, 0, 0, 0, 0.0f);
    frame();
}

// The battle's end asks the game for the fade back into the field: the zone keeps it as its
// pending mark, so that a battle started straight from the field afterwards clears the screen
// it faded (white here) over the time the end gave.
TEST_F(GameZoneGuiTest, TheBattlesReturnFadeMarksTheZoneForTheNextDirectBattle) {
    AppGame game;
    GameZoneStateServices state(&game);
    GameZoneServices services(&game);
    zone::ZoneInterface zones(nullptr, &state, &services);
    testing::setAppGameZoneInterface(game, &zones);
    state.setReturnFade(400);
    runPendingReturnFade();
    gui::api::finishAllFades();
    gui::api::startScreenFade(false, 255, 255, 255, 0.0f);
    frame();
    ASSERT_FLOAT_EQ(manager->getFadeAmount(), 1.0f);
    zones.restoreScreenVolume();  // what the direct battle's start does
    frame(0.3f);
    EXPECT_GT(manager->getFadeAmount(), 0.0f);
    EXPECT_LT(manager->getFadeAmount(), 1.0f) << "over the 400 ms the end gave";
    frame(0.3f);
    EXPECT_FLOAT_EQ(manager->getFadeAmount(), 0.0f);
    testing::setAppGameZoneInterface(game, nullptr);
    state.setReturnFade(0);  // the game's own fade-in is due at once: nothing stays pending
    EXPECT_TRUE(runPendingReturnFade());
    gui::api::finishAllFades();
}

// The way back from a battle: the zone asks for the fade into the field with a delay; the
// frame's input step starts the GUI's screen fade-in once it has run, and only once.
TEST_F(GameZoneGuiTest, TheReturnFadeFadesTheScreenInOnceItsDelayHasRun) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;
    gui::api::startScreenFade(false, 0, 0, 0, 0.0f);
    frame();
    ASSERT_FLOAT_EQ(manager->getFadeAmount(), 1.0f);
    EXPECT_FALSE(runPendingReturnFade());  // none asked for
    state.setReturnFade(60000);
    EXPECT_FALSE(runPendingReturnFade());
    frame();
    EXPECT_FLOAT_EQ(manager->getFadeAmount(), 1.0f);
    state.setReturnFade(40);  // the latest request holds
    EXPECT_FALSE(runPendingReturnFade());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(runPendingReturnFade());
    EXPECT_FALSE(runPendingReturnFade());
    frame(0.3f);
    frame(0.3f);
    EXPECT_FLOAT_EQ(manager->getFadeAmount(), 0.0f);
    state.setReturnFade(0);
    EXPECT_TRUE(runPendingReturnFade());
}

// The game-system start's GUI reset forgets the GUI's state but not the resident screens the
// GUI's start made: they keep showing and keep being found by their ids.
TEST_F(GameZoneGuiTest, TheGameStartsGuiResetKeepsTheResidentScreensKnown) {
    const std::int32_t fingerCursor = manager->getFingerCursorId();
    const std::int32_t keyGuide = manager->getKeyGuideId();
    ASSERT_NE(manager->findProduct(fingerCursor, true), nullptr);
    ASSERT_NE(manager->findProduct(keyGuide, true), nullptr);
    manager->setShopKind(3);
    GameMainStateServices(nullptr).clearGuiState();
    EXPECT_EQ(manager->getShopKind(), 10);
    EXPECT_EQ(manager->getFingerCursorId(), fingerCursor);
    EXPECT_EQ(manager->getKeyGuideId(), keyGuide);
    frame();
    EXPECT_NE(manager->getFingerCursor(), nullptr);
}

TEST_F(GameZoneGuiTest, TheZoneSeesTheNavigationMapWhileTheGuiKeepsOne) {
    GameZoneStateServices state(nullptr);
    EXPECT_FALSE(state.naviMapPresent());
    gui::api::createNaviMap();
    EXPECT_TRUE(state.naviMapPresent());
    gui::api::destroyNaviMap();
    EXPECT_FALSE(state.naviMapPresent());
}

TEST_F(GameZoneGuiTest, TheZoneShowsTheFakeIconAndTheFieldMenuThroughTheGui) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;  // as the zone's state machine calls them
    EXPECT_FALSE(state.fakeIconShown());
    state.showFakeIcon();
    EXPECT_TRUE(state.fakeIconShown());
    gui::api::hideFakeIcon();
    EXPECT_FALSE(state.fakeIconShown());

    gui::api::createFieldMenu();
    state.showHideFieldMenu(1, 0);
    EXPECT_EQ(manager->getHudFlags() & gui::GuiManager::kHudFieldMenuShown, gui::GuiManager::kHudFieldMenuShown);
    EXPECT_EQ(manager->getFieldMenu()->stateByte(), gui::GuiProduct::kOpening);
    state.showHideFieldMenu(0, 1);
    EXPECT_EQ(manager->getHudFlags() & gui::GuiManager::kHudFieldMenuShown, 0u);
    EXPECT_EQ(manager->getFieldMenu()->stateByte(), gui::GuiProduct::kClosing);
}

// Back from a battle the field's HP window takes its field layout again and opens; a return
// that does not restore the field (an event's) leaves it as the battle left it.
TEST_F(GameZoneGuiTest, TheRestoringReturnToTheFieldShowsTheHpWindowInItsFieldLayout) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;
    gui::api::createFieldMenu();
    gui::GuiBattleHpQvtWindow* window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    gui::api::setBattleHpQvtLeader(1, 40, 120);
    gui::api::setBattleHpQvtLeader(0, 0, 0);
    window->close(true);
    state.returnToField(false, 500, 0);
    EXPECT_EQ(window->getLayout(), 5);
    EXPECT_NE(window->stateByte(), gui::GuiProduct::kOpening);
    state.returnToField(true, 500, 0);
    EXPECT_EQ(window->getLayout(), 3);
    EXPECT_EQ(window->stateByte(), gui::GuiProduct::kOpening);
}

// The defeat's restart asks owners that keep nothing for it yet: no restart placement, no
// restart point, and a placement at one reports that nothing was placed (never a success).
TEST_F(GameZoneGuiTest, TheRestartRoadAnswersNothingPlacedWhileItsOwnersKeepNoRestartPoint) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;
    bool hasScript = true;
    EXPECT_EQ(state.restartPlacements(), 0);
    EXPECT_EQ(state.findRestartPoint("rs_demo", &hasScript), -1);
    EXPECT_FALSE(hasScript);
    EXPECT_FALSE(state.placeAtRestartPoint(0));
    EXPECT_FALSE(state.placeAtRestartPoint(3));
}

TEST_F(GameZoneGuiTest, TheFieldStartMakesTheNavigationMapAndTheFieldMenuAndItsEndTakesThemDown) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;
    EXPECT_EQ(manager->getNaviMap(), nullptr);
    state.openFieldScreen();
    gui::GuiNaviMap* map = manager->getNaviMap();
    ASSERT_NE(map, nullptr);
    const std::int32_t player = map->playerIcon();
    EXPECT_GE(player, 0) << "the field screen comes with the player's arrow";
    // A second field start keeps the one map and its one arrow.
    state.openFieldScreen();
    EXPECT_EQ(manager->getNaviMap(), map);
    EXPECT_EQ(map->playerIcon(), player);
    EXPECT_EQ(map->iconCount(), 1);
    state.closeFieldScreen();
    EXPECT_EQ(manager->getNaviMap(), nullptr);
    state.closeFieldScreen();  // no map: nothing

    EXPECT_EQ(manager->getFieldMenuId(), -1);
    state.createFieldMenu();
    const std::int32_t first = manager->getFieldMenuId();
    EXPECT_NE(first, -1);
    // A second field start replaces the menu: one menu is live.
    state.createFieldMenu();
    const std::int32_t second = manager->getFieldMenuId();
    EXPECT_NE(second, -1);
    EXPECT_NE(second, first);
    manager->update(0.016f);
    EXPECT_EQ(manager->findProduct(first, true), nullptr);
    state.destroyFieldMenu();
    EXPECT_EQ(manager->getFieldMenuId(), -1);
}

TEST_F(GameZoneGuiTest, TheZonesResultScreenIsTheGuisBattleResultAndClosesWhenOnlyTheZoneIsAwaited) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;
    EXPECT_TRUE(state.resultScreenClosing()) << "no result runs";
    state.openResultScreen(0);
    EXPECT_EQ(manager->getResultState(), 1);
    gui::GuiProduct* screen = manager->findProduct(manager->getBattleResultId(), true);
    ASSERT_NE(screen, nullptr);
    manager->update(0.05f);
    EXPECT_FALSE(state.resultScreenClosing());
    screen->close(false);
    for (int i = 0; i < 20 && !state.resultScreenClosing(); ++i) manager->update(0.05f);
    EXPECT_TRUE(state.resultScreenClosing());
    EXPECT_EQ(manager->getBattleResultId(), -1);
}

TEST_F(GameZoneGuiTest, TheZoneOpensAndClosesTheMainMenuAndWatchesItsState) {
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;
    EXPECT_EQ(state.mainMenuState(), 0);
    state.closeMainMenu();  // nothing to close
    state.openMainMenu(1);
    gui::GuiProduct* menu = manager->getMainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(state.mainMenuState(), gui::GuiProduct::kOpening);
    EXPECT_TRUE(menu->flags() & gui::GuiProduct::kFlagAutoDestroy);
    for (int i = 0; i < 3; ++i) manager->update(0.016f);
    state.closeMainMenu();
    EXPECT_EQ(state.mainMenuState(), gui::GuiProduct::kClosing);
    // Closed (its background falls over a quarter second), it lets itself go, and the zone
    // sees no menu any more.
    for (int i = 0; i < 30 && state.mainMenuState() != 0; ++i) manager->update(0.016f);
    EXPECT_EQ(state.mainMenuState(), 0);
    EXPECT_EQ(manager->getMainMenu(), nullptr);
}

TEST_F(GameZoneGuiTest, TheZonesGuiResetDestroysTheFieldScreensAndKeepsThePersistentOnes) {
    GameZoneServices game(nullptr);
    zone::ZoneServices& services = game;  // as the zone's creation and teardown call it
    gui::api::createFieldMenu();
    gui::api::createNaviMap();
    gui::api::showNotice(12, 0, "", 0, 3, false);  // before the fake icon, which a notice hides
    gui::api::showFakeIcon(0);
    gui::api::setNaviMapGlobalMode(4);
    manager->update(0.016f);
    const std::int32_t fake = manager->getFlags() & gui::GuiManager::kFlagFakeIconShown;
    EXPECT_NE(fake, 0);
    services.guiReset();
    manager->update(0.016f);
    EXPECT_EQ(manager->getFieldMenuId(), -1);
    EXPECT_EQ(gui::api::getNaviMap(), nullptr);
    EXPECT_EQ(gui::api::getNaviMapGlobalMode(), 0);
    EXPECT_FALSE(gui::api::isNoticeShown());
    bool fakeLive = false;
    for (gui::GuiProduct* p = manager->firstProduct(); p; p = p->newer())
        fakeLive |= p->getAccessor(gui::kAccessFakeIcon) != nullptr;
    EXPECT_TRUE(fakeLive);  // persistent
}

TEST_F(GameZoneGuiTest, TheZoneWaitsForTheGuisLoadsBeforeTheFieldStarts) {
    GameZoneServices game(nullptr);
    zone::ZoneServices& services = game;
    EXPECT_TRUE(services.guiReady());  // no load manager: nothing to wait for
    gui::GuiLoadManager::createInstance();
    gui::GuiLoadRequest* request = manager->requestScreenLoad(1);  // a shop background
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(services.guiReady());
    manager->releaseScreenLoad(request);
    gui::GuiLoadManager::instance()->update();
    EXPECT_EQ(services.guiReady(), !manager->isLoadManagerBusy());
    gui::GuiLoadManager::destroyInstance();
    EXPECT_TRUE(services.guiReady());
}

// A live event's quiz waits on the GUI's action selector: it shows the quiz's name, and its
// confirmed entry is the choice; a selector gone without one gives none at once.
TEST_F(GameZoneGuiTest, ALiveEventQuizWaitsOnTheGuisActionSelector) {
    // The selector places its message by the current language.
    struct EnglishRun {
        EnglishRun() {
            main::testing::resetRegionSettings();
            main::setLanguage(1);
            main::markRegionSettingsReady();
        }
        ~EnglishRun() { main::testing::resetRegionSettings(); }
    } english;
    gui::GuiManager::setApplicationPause([](bool, std::uint32_t) {});
    GameCinemaServices cinema(nullptr);
    std::int32_t choice = 9;
    cinema.openActionSelector(FixedName::fromText("qz_town_3"), 2);
    EXPECT_TRUE(cinema.selectorBusy());
    EXPECT_FALSE(cinema.selectorChoice(&choice));
    EXPECT_EQ(9, choice);
    auto* selector = dynamic_cast<gui::GuiLiveEventActionSelector*>(manager->findProductByName("#livetrg", true));
    ASSERT_NE(nullptr, selector);
    EXPECT_STREQ("qz_town_3", static_cast<const FixedName*>(selector->data())->c_str());
    EXPECT_EQ(2, selector->getValue());
    selector->confirm(1);
    EXPECT_TRUE(cinema.selectorChoice(&choice));
    EXPECT_EQ(1, choice);
    // A new selector starts undecided; destroyed without a choice, the wait ends with none.
    cinema.openActionSelector(FixedName::fromText("qz_town_4"), 0);
    EXPECT_FALSE(cinema.selectorChoice(&choice));
    frame();
    manager->destroyAllScreens();
    frame();
    EXPECT_FALSE(cinema.selectorBusy());
    EXPECT_TRUE(cinema.selectorChoice(&choice));
    EXPECT_EQ(-1, choice);
}

// A live event's questions and screens are the GUI's: the mission confirmation opens with its
// cursor where asked and answers once decided, the yes/no screen is made closed and answers
// after it is opened, and a screen by name is the tips window of that name, closed and
// destroyed by the event; names the tips sheet does not hold are unknown.
TEST_F(GameZoneGuiTest, ALiveEventsQuestionsAndScreensAreTheGuis) {
    // The tips window lays its pages out in the current language.
    struct EnglishRun {
        EnglishRun() {
            main::testing::resetRegionSettings();
            main::setLanguage(1);
            main::markRegionSettingsReady();
        }
        ~EnglishRun() { main::testing::resetRegionSettings(); }
    } english;
    GameCinemaServices cinema(nullptr);
    auto window = [](std::int32_t id) {
        gui::GuiProduct* p = gui::api::findProduct(id);
        return p ? static_cast<gui::GuiMessageWindow*>(p->getAccessor(gui::kAccessMessageWindow)) : nullptr;
    };
    std::int32_t answer = -5;
    const std::int32_t question = cinema.openQuestion("$fl_mis_cfm", 1);
    ASSERT_NE(nullptr, window(question));
    EXPECT_EQ(1, window(question)->cursorIndex());
    frame();
    EXPECT_FALSE(cinema.screenAnswer(question, &answer));
    window(question)->setCursorIndex(0);
    window(question)->decide();
    EXPECT_TRUE(cinema.screenAnswer(question, &answer));
    EXPECT_EQ(0, answer);
    cinema.closeScreen(question);
    cinema.destroyScreen(question);
    frame();
    EXPECT_EQ(nullptr, gui::api::findProduct(question));

    const std::int32_t yesNo = cinema.createYesNoScreen(FixedName::fromText("$le_join"));
    ASSERT_NE(nullptr, window(yesNo));
    EXPECT_FALSE(cinema.screenAnswer(yesNo, &answer));  // made, not opened
    cinema.openScreen(yesNo);
    EXPECT_FALSE(cinema.screenClosed(yesNo));
    EXPECT_FALSE(cinema.screenAnswer(yesNo, &answer));
    window(yesNo)->setCursorIndex(1);
    window(yesNo)->decide();
    EXPECT_TRUE(cinema.screenAnswer(yesNo, &answer));
    EXPECT_EQ(1, answer);
    cinema.destroyScreen(yesNo);
    frame();

    const FixedName tips = FixedName::fromText("tips_forest01");
    EXPECT_FALSE(cinema.screenKnown(tips));  // no tips sheet here
    EXPECT_FALSE(cinema.screenMenuBit(tips));
    const std::int32_t screen = cinema.createScreen(tips);
    gui::GuiProduct* made = gui::api::findProduct(screen);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(FixedName::fromText("#TipsWin"), made->getName());
    cinema.openScreen(screen);
    frame();
    EXPECT_FALSE(cinema.screenClosed(screen));
    cinema.closeScreen(screen);
    for (int i = 0; i < 60 && !cinema.screenClosed(screen); ++i) frame();
    EXPECT_TRUE(cinema.screenClosed(screen));
    cinema.destroyScreen(screen);
    frame();
    EXPECT_EQ(nullptr, gui::api::findProduct(screen));
    EXPECT_TRUE(cinema.screenClosed(screen));  // gone counts as closed
}

// The minimum time of the now-loading screen: held while the picture is faded out completely,
// at most its time; then the screen goes and the veil fades out over 500 ms.
TEST_F(GameZoneGuiTest, TheNowLoadingMinimumEndsWithItsTimeOrWhenThePictureShows) {
    gui::filter::GuiNowLoadingFilter& veil = manager->getNowLoadingFilter();
    // Fully faded out: held for its second, then ended.
    gui::api::startScreenFade(false, 0, 0, 0, 0.0f);
    frame();
    ASSERT_FLOAT_EQ(manager->getFadeAmount(), 1.0f);
    gui::api::showNowLoading(0, 0, 1);
    frame(1.0f);
    EXPECT_FLOAT_EQ(veil.alpha(), 0.3f);
    ASSERT_GE(manager->getNowLoadingId(), 0);
    gui::api::hideNowLoading(1);
    frame(0.4f);
    frame(0.4f);
    EXPECT_TRUE(manager->isNowLoadingMinimumHeld());
    EXPECT_GE(manager->getNowLoadingId(), 0);
    frame(0.25f);  // the time is used up: the veil's fade out starts in this frame
    EXPECT_FALSE(manager->isNowLoadingMinimumHeld());
    EXPECT_LT(manager->getNowLoadingId(), 0);
    EXPECT_TRUE(veil.moving());
    EXPECT_EQ(veil.target(), 0.0f);
    EXPECT_NEAR(veil.alpha(), 0.15f, 1e-4f);
    frame(0.3f);
    EXPECT_EQ(veil.alpha(), 0.0f);
    // With the picture showing the screen goes at the next frame.
    gui::api::startScreenFade(true, 0, 0, 0, 0.0f);
    frame();
    gui::api::showNowLoading(0, 0, 1);
    gui::api::hideNowLoading(1);
    ASSERT_TRUE(manager->isNowLoadingMinimumHeld());
    frame();
    EXPECT_FALSE(manager->isNowLoadingMinimumHeld());
    EXPECT_LT(manager->getNowLoadingId(), 0);
}

// The zone's snapshot wait and the battle's cut cover over the real snapshot manager: ready at
// once while no capture can come, else once the looping capture has been taken; the cover
// shows the capture at full opacity and hides it at once.
TEST_F(GameZoneGuiTest, SnapshotWaitsAndTheBattlesCoverFollowTheGuisCaptures) {
    namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
    namespace Mem = Varn::Kiva::Engine::Memory;
    GameZoneStateServices game(nullptr);
    zone::ZoneStateServices& state = game;
    GameBattleServices battleServices(nullptr);
    battle::BattleServices& battle = battleServices;
    gui::filter::GuiCrossFadeFilter& cover = manager->getCrossFadeFilter();

    // No snapshot texture: both answer ready, even while a capture is asked for.
    battle.startSnapshot();
    EXPECT_TRUE(battle.snapshotReady());
    EXPECT_TRUE(state.snapshotReady());
    gui::setGuiManager(nullptr);
    EXPECT_TRUE(battle.snapshotReady());
    gui::setGuiManager(manager);

    auto* texture = new (Mem::MakeTag("Test.Zone.Snap")) RI::Texture();
    auto* surface = new (Mem::MakeTag("Test.Zone.Snap")) RI::Surface();
    texture->levelSurface = surface;
    RI::SetSpecialTexture(1, texture);
    manager->updateRenderTargets();  // the manager takes the texture
    battle.startSnapshot();
    EXPECT_FALSE(battle.snapshotReady());
    EXPECT_FALSE(state.snapshotReady());
    EXPECT_FALSE(cover.visible());
    manager->updateRenderTargets();
    manager->updateRenderTargets();
    EXPECT_TRUE(battle.snapshotReady());
    EXPECT_TRUE(state.snapshotReady());
    battle.endSnapshot();
    frame();
    EXPECT_TRUE(cover.visible());
    EXPECT_FLOAT_EQ(cover.alpha(), 1.0f);
    battle.hideSnapshot();
    frame();
    EXPECT_FLOAT_EQ(cover.alpha(), 0.0f);
    // Cover mode 2's white: out to it over a second, back from it over 100 ms.
    battle.fadeWhite(true, 1000);
    EXPECT_TRUE(gui::api::isLayerFading(0));
    EXPECT_TRUE(gui::api::isFadingOut());
    frame(0.5f);
    EXPECT_NEAR(gui::api::getFadeAmount(), 0.5f, 0.05f);
    frame(0.6f);
    EXPECT_FLOAT_EQ(gui::api::getFadeAmount(), 1.0f);
    battle.fadeWhite(false, 100);
    EXPECT_FALSE(gui::api::isFadingOut());
    frame(0.2f);
    EXPECT_FLOAT_EQ(gui::api::getFadeAmount(), 0.0f);
    // The battle's own request by sort id: a late point, ready after one update.
    battle.requestScreenSnapshot(12);
    EXPECT_FALSE(battle.snapshotReady());
    manager->updateRenderTargets();
    EXPECT_TRUE(battle.snapshotReady());

    RI::SetSpecialTexture(1, nullptr);
    manager->updateRenderTargets();
    texture->levelSurface = nullptr;
    delete surface;
    delete texture;
}

// The zone's battle end and game-over state reach the result screen and the game-over title
// over writer-made "gr_result" and "gr_gameover".
class GameZoneResultTest : public gui::test::GuiSystemWindowTest {
protected:
    void SetUp() override {
        gui::test::packages()["system"] = gui::test::package({{"gr103", gui::test::systemWindowBytes()},
                                                   {"gr_result", gui::test::resultBytes()},
                                                   {"gr_gameover", gui::test::gameOverBytes()}});
        GuiSystemWindowTest::SetUp();
    }
};

TEST_F(GameZoneResultTest, TheBattleEndOpensTheResultInModeZeroAndHearsItClose) {
    GameZoneStateServices state(nullptr);
    state.openResultScreen(0);
    auto* screen = dynamic_cast<gui::GuiBattleResult*>(manager->findProduct(manager->getBattleResultId(), true));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mode(), 0);
    EXPECT_FALSE(state.resultScreenClosing()) << "the screen runs";
    // Decide on each page as it waits: the summary, then the rewards.
    for (int i = 0; i < 2000 && manager->getBattleResultId() >= 0; ++i) {
        if (screen->flowState() == 1 || screen->flowState() == 8) screen->onDecide();
        frame();
        EXPECT_TRUE(manager->getBattleResultId() < 0 || !state.resultScreenClosing());
    }
    EXPECT_EQ(manager->getBattleResultId(), -1);
    for (int i = 0; i < 5 && !state.resultScreenClosing(); ++i) frame();
    EXPECT_TRUE(state.resultScreenClosing());
}

TEST_F(GameZoneResultTest, TheGameOverStateShowsTheTitleAndTakesTheRestartAnswer) {
    GameZoneStateServices state(nullptr);
    state.showGameOver();
    frame();
    auto* title = dynamic_cast<gui::GuiGameOver*>(manager->findProduct(manager->getGameOverId(), true));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->otherGroup(), nullptr);
    EXPECT_TRUE(title->spanishGroup()->flags & gui::kObjectHidden);
    auto* first = dynamic_cast<gui::GuiLabel*>(gui::GuiActionObject::findById(
        title->otherGroup(), gui::test::gameOverLabel(gui::test::kGameOverOtherGroup, 0, true)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->textId, nullptr);
    EXPECT_EQ(title->finishedWord(), 0) << "the opening plays";
    for (int i = 0; i < 100 && manager->getGameOverState() != 11; ++i) frame();
    EXPECT_EQ(title->finishedWord(), 1);
    ASSERT_EQ(manager->getGameOverState(), 11) << "the restart question";
    gui::GuiProduct* question = manager->findProductByName("#GAMEOVER_SEL", true);
    ASSERT_NE(question, nullptr);
    manager->destroyProduct(question->getId(), true);
    std::int32_t choice = -1;
    for (int i = 0; i < 100 && choice < 0; ++i) {
        frame();
        choice = state.gameOverChoice();
    }
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(manager->getGameOverId(), -1);
}

// The save from the pause takes the resident key guide away while the save's screens stand and
// brings it back at the end only while the GUI is still paused.
TEST_F(GameZoneGuiTest, TheSaveFromThePauseClosesTheKeyGuideAndOpensItAgainWhilePaused) {
    frame();
    ASSERT_EQ(manager->getKeyGuideState(), gui::GuiProduct::kClosed) << "no resident key guide";
    GameZoneStateServices state(nullptr);
    manager->openKeyGuide();
    ASSERT_EQ(manager->getKeyGuideState(), gui::GuiProduct::kOpening);
    state.startSaveNotice();
    EXPECT_EQ(manager->getKeyGuideState(), gui::GuiProduct::kClosing);
    for (int i = 0; i < 60; ++i) frame();
    ASSERT_EQ(manager->getKeyGuideState(), gui::GuiProduct::kClosed);
    state.closeSaveConfirmation();
    EXPECT_EQ(manager->getKeyGuideState(), gui::GuiProduct::kOpening);
    // The sequence asks for the guide again only while the GUI is paused.
    EXPECT_FALSE(state.saveConfirmationUp());
    manager->setPauseMode(true, 0);
    EXPECT_TRUE(state.saveConfirmationUp());
    manager->setPauseMode(false, 0);
    EXPECT_FALSE(state.saveConfirmationUp());
}

}  // namespace
}  // namespace vireo
