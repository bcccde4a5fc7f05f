// The battle's holds: refusals with their report, what each pause holds and lets go, and the
// paused time the menu pause and the pause mark count.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Records the hold calls in the order they arrive. Several tests compare the whole list, so the
// order of the calls is part of what is checked, and a new service call inside a hold will show up
// as a difference.
struct HoldServices : RecordingServices {
    void setActorMotionUpdates(bool running) override { log.push_back(running ? "motion on" : "motion off"); }
    void holdGuiBattleScreens(bool held) override { log.push_back(held ? "gui held" : "gui free"); }
    void pauseBattleEffects(bool paused) override { log.push_back(paused ? "effects paused" : "effects run"); }
    void setPadInputHold(bool held) override { log.push_back(held ? "pad held" : "pad free"); }
    void setPauseSound(const char* name, bool playing) override {
        log.push_back(std::string(playing ? "play " : "stop ") + name);
    }
    void writeBackCharaStates() override { log.push_back("write back"); }
    void openBattlePauseMenu() override { log.push_back("menu open"); }
    void closeBattlePauseMenu() override { log.push_back("menu closed"); }
    void fadeScreenOut(std::int32_t ms) override { log.push_back("fade " + std::to_string(ms)); }
    // Counted apart from the log, so the pause mark test can tell exactly how often the counter
    // was lowered.
    void lowerDenyCounter() override { ++lowered; }
    bool pauseButtonPressed() override { return pauseButton; }
    // Reading the request also resets it to 0, which means none. A menu answer is therefore acted
    // on by one poll and cannot repeat on the next frame.
    std::int32_t takePauseMenuRequest() override { return std::exchange(menuRequest, 0); }
    bool pauseButton = false;
    std::int32_t menuRequest = 0;
    std::vector<std::string> log;
    std::int32_t lowered = 0;
};

class BattleMainPauseTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        // Swapped in after the base setup, so the calls made while the battle is being built do
        // not land in this log.
        setBattleServices(&holds_);
    }
    HoldServices holds_;
};

TEST_F(BattleMainPauseTest, PausesAreRefusedWithTheirReportUnderTheBlockingBits) {
    struct Case {
        std::int32_t bit;
        bool on;
    };
    // Bit 26 refuses both directions, which is why it appears twice. Bit 62 appears only with
    // true, because turning off under it is allowed and is tried at the end.
    for (const Case& k : {Case{47, true}, Case{26, true}, Case{70, true}, Case{62, true}, Case{26, false}}) {
        SCOPED_TRACE(k.bit);
        battle_->setFlag(k.bit, true);
        // Reading the reports empties them, so the text looked at below comes from this pass only.
        reports();
        EXPECT_FALSE(battle_->setPause(k.on));
        EXPECT_FALSE(battle_->setAugurPause(k.on));
        const std::string text = reports();
        EXPECT_NE(text.find(std::string("オーガーポーズ(") + (k.on ? "1" : "0") + ")を無視しました。"), std::string::npos)
            << text;
        battle_->setFlag(k.bit, false);
    }
    // A refused pause must not reach any service, or something would be held with no pause flag to
    // let it go later.
    EXPECT_TRUE(holds_.log.empty());
    // Bit 62 refuses only turning on.
    battle_->setFlag(79, true);
    battle_->setFlag(62, true);
    EXPECT_TRUE(battle_->setPause(false));
    EXPECT_FALSE(battle_->flag(79));
}

TEST_F(BattleMainPauseTest, ThePauseHoldsEverythingAndLetsItGo) {
    // Asking for the state that already holds answers false and does nothing, so a hold is not
    // applied or released twice.
    EXPECT_FALSE(battle_->setPause(false)) << "already off";
    ASSERT_TRUE(battle_->setPause(true));
    EXPECT_TRUE(battle_->flag(79));
    // The character states are written back first, before the motion stops. The release below goes
    // through the same four holds in the same order and has no write-back.
    EXPECT_EQ(holds_.log, (std::vector<std::string>{"write back", "motion off", "gui held", "effects paused", "pad held"}));
    EXPECT_FALSE(battle_->setPause(true)) << "already on";
    holds_.log.clear();
    ASSERT_TRUE(battle_->setPause(false));
    EXPECT_EQ(holds_.log, (std::vector<std::string>{"motion on", "gui free", "effects run", "pad free"}));
    // This pause keeps its own bit 35 and leaves bit 79 clear, so code that asks whether the
    // battle is held has to look at both.
    ASSERT_TRUE(battle_->setAugurPause(true));
    EXPECT_TRUE(battle_->flag(35));
    EXPECT_FALSE(battle_->flag(79));
    EXPECT_FALSE(battle_->setMenuPause(1, false, nullptr)) << "no menu pause during the enemy information";
}

TEST_F(BattleMainPauseTest, TheMenuPauseCountsItsSpanOnce) {
    battle_->battleTimeMs = 1000;
    // The second argument asks for the GUI hold, which bit 71 records. Unlike the plain pause,
    // this one neither writes the states back nor pauses the effects, but it does start a sound.
    ASSERT_TRUE(battle_->setMenuPause(1, true, nullptr));
    EXPECT_TRUE(battle_->flag(70));
    EXPECT_TRUE(battle_->flag(71));
    EXPECT_TRUE(battle_->flag(72));
    EXPECT_EQ(holds_.log, (std::vector<std::string>{"motion off", "play menu_kakoi", "gui held", "pad held"}));
    battle_->battleTimeMs = 2000;
    // Opening again succeeds without moving the start mark, so the total becomes 3500 - 1000 =
    // 2500. A restarted mark would have lost the first second and given 1500.
    ASSERT_TRUE(battle_->setMenuPause(1, true, nullptr)) << "opened again";
    EXPECT_EQ(battle_->menuMarkMs, 1000) << "the first start stands";
    battle_->menuPauseWork[2] = 7;
    holds_.log.clear();
    battle_->battleTimeMs = 3500;
    ASSERT_TRUE(battle_->setMenuPause(0, false, nullptr));
    EXPECT_EQ(battle_->pausedTotalMs, 2500);
    EXPECT_EQ(battle_->menuMarkMs, 0);
    // Closing also zeroes the pause's work words, so a value left by one menu does not reach the
    // next.
    EXPECT_EQ(battle_->menuPauseWork[2], 0u);
    EXPECT_FALSE(battle_->flag(70) || battle_->flag(71) || battle_->flag(72));
    EXPECT_EQ(holds_.log, (std::vector<std::string>{"stop menu_kakoi", "motion on", "gui free", "pad free"}));
    // Ending a menu pause that is not on answers true, where `setPause(false)` answers false in
    // the same situation. The total must not grow a second time.
    EXPECT_TRUE(battle_->setMenuPause(0, false, nullptr)) << "not on: nothing to end";
    EXPECT_EQ(battle_->pausedTotalMs, 2500);
    // A span that runs backward adds nothing; without holding the GUI bit 71 stays clear.
    battle_->battleTimeMs = 5000;
    ASSERT_TRUE(battle_->setMenuPause(2, false, nullptr));
    EXPECT_FALSE(battle_->flag(71));
    // The clock now stands before the mark, 4000 - 5000 = -1000, and the total stays at 2500
    // instead of shrinking.
    battle_->battleTimeMs = 4000;
    ASSERT_TRUE(battle_->setMenuPause(0, false, nullptr));
    EXPECT_EQ(battle_->pausedTotalMs, 2500);
    // Decided: turning on needs the caller's record; suspended: never.
    battle_->setFlag(26, true);
    EXPECT_FALSE(battle_->setMenuPause(1, false, nullptr));
    // Only a non-null pointer is needed to pass the decided check here, so any object will do as
    // the record.
    const int record = 0;
    EXPECT_TRUE(battle_->setMenuPause(1, false, &record));
    battle_->setFlag(47, true);
    EXPECT_FALSE(battle_->setMenuPause(0, false, nullptr));
}

TEST_F(BattleMainPauseTest, TheScriptsBattleMenuIsTheMenuPause) {
    battle_->battleTimeMs = 100;
    // Call 61 opens the menu pause and 62 closes it, both answering 1 on success. The first
    // operand decides the GUI hold: 1 sets bit 71 here, and 0 leaves it clear further down.
    EXPECT_EQ(battle_->nativeCall(61, 1, 0, 0, 0, FixedName{}), 1);
    EXPECT_TRUE(battle_->flag(70));
    EXPECT_TRUE(battle_->flag(71)) << "a0 holds the GUI too";
    battle_->scriptName = FixedName::fromText("menu_script");
    battle_->battleTimeMs = 600;
    EXPECT_EQ(battle_->nativeCall(62, 0, 0, 0, 0, FixedName{}), 1);
    EXPECT_FALSE(battle_->flag(70));
    // The scripts' calls share the span counting of the menu pause: 600 - 100 = 500.
    EXPECT_EQ(battle_->pausedTotalMs, 500);
    EXPECT_TRUE(battle_->scriptName.isEmpty()) << "zero-filled when the menu closes";
    // 95 keeps bit 74 and, with 0, closes the menu.
    EXPECT_EQ(battle_->nativeCall(61, 0, 0, 0, 0, FixedName{}), 1);
    EXPECT_FALSE(battle_->flag(71));
    // Call 95 answers 0 in both directions, so its answer says nothing about success, unlike 61
    // and 62. The menu is already open from the call above and stays open.
    EXPECT_EQ(battle_->nativeCall(95, 1, 0, 0, 0, FixedName{}), 0);
    EXPECT_TRUE(battle_->flag(74));
    EXPECT_TRUE(battle_->flag(70));
    EXPECT_EQ(battle_->nativeCall(95, 0, 0, 0, 0, FixedName{}), 0);
    EXPECT_FALSE(battle_->flag(74));
    EXPECT_FALSE(battle_->flag(70));
    // Suspended: refused, answering 0.
    battle_->setFlag(47, true);
    EXPECT_EQ(battle_->nativeCall(61, 0, 0, 0, 0, FixedName{}), 0);
}

TEST_F(BattleMainPauseTest, ThePauseMenuOpensOnlyInTheFightAndQuitsToStep22) {
    EXPECT_FALSE(battle_->openPauseMenu()) << "not in step 4";
    battle_->setStep(4, true);
    // Each bit is set alone and cleared again, so every one of the five is shown to refuse the
    // menu by itself, without touching a service.
    for (std::int32_t bit : {39, 47, 35, 26, 58}) {
        SCOPED_TRACE(bit);
        battle_->setFlag(bit, true);
        EXPECT_FALSE(battle_->openPauseMenu());
        battle_->setFlag(bit, false);
    }
    EXPECT_TRUE(holds_.log.empty());
    ASSERT_TRUE(battle_->openPauseMenu());
    EXPECT_TRUE(battle_->flag(79));
    // The menu opens last, once everything is held, and on closing it goes first, before the holds
    // are released. The battle therefore does not run while the menu is still up.
    EXPECT_EQ(holds_.log.back(), "menu open");
    EXPECT_EQ(battle_->uiManager->recentEvent(0), 16);
    holds_.log.clear();
    battle_->closePauseMenu();
    EXPECT_FALSE(battle_->flag(79));
    EXPECT_EQ(holds_.log.front(), "menu closed");
    EXPECT_EQ(battle_->uiManager->recentEvent(0), 17);
    // Closing with a quit asked for takes the quit path once.
    ASSERT_TRUE(battle_->openPauseMenu());
    holds_.log.clear();
    battle_->closePauseMenu();
    EXPECT_EQ(battle_->currentStep(), 4) << "no quit asked";
    ASSERT_TRUE(battle_->openPauseMenu());
    // Quitting ends the pause, marks bit 80, moves to step 22 and starts the fade as its last
    // call. With bit 80 set, a second call changes nothing, so the fade is not started again.
    battle_->quitFromPause();
    EXPECT_TRUE(battle_->flag(80));
    EXPECT_FALSE(battle_->flag(79));
    EXPECT_EQ(battle_->currentStep(), 22);
    EXPECT_EQ(battle_->uiManager->recentEvent(0), 1);
    EXPECT_EQ(holds_.log.back(), "fade 1000");
    holds_.log.clear();
    battle_->quitFromPause();
    EXPECT_TRUE(holds_.log.empty()) << "quit once";
}

// What the quit held (the actors' motion, the effects) runs again when the battle returns to
// the field on the quit path; the plain return has nothing of the quit's to let go.
TEST_F(BattleMainPauseTest, TheQuitPathsReturnLetsTheMotionAndTheEffectsRunAgain) {
    // Looks anywhere in the log, since this test cares whether a release happened and not where it
    // came in the order.
    const auto has = [&](const char* entry) {
        return std::find(holds_.log.begin(), holds_.log.end(), entry) != holds_.log.end();
    };
    struct Case {
        bool quit;
        bool released;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quit);
        // The first pass leaves the battle outside step 4, and the pause menu opens only there.
        // Running the plain return second, on the same battle, also shows that the quit left no
        // pending release behind.
        battle_->setStep(4, true);
        if (c.quit) {
            ASSERT_TRUE(battle_->openPauseMenu());
            battle_->quitFromPause();
            ASSERT_TRUE(has("effects paused"));
        }
        // Drops the entries made by opening and quitting, so the releases found below come from
        // `returnToField` alone.
        holds_.log.clear();
        battle_->returnToField(false);
        EXPECT_FALSE(battle_->flag(80));
        EXPECT_EQ(has("motion on"), c.released);
        EXPECT_EQ(has("effects run"), c.released);
    }
}

TEST_F(BattleMainPauseTest, AQuitAskedByTheMenuRunsWhenTheMenuCloses) {
    battle_->setStep(4, true);
    ASSERT_TRUE(battle_->openPauseMenu());
    // Only the bit is set, without calling `quitFromPause`. Closing must then carry out the quit
    // and not take the bit for one already done, although a repeated direct quit is ignored while
    // the bit is on.
    battle_->setFlag(80, true);  // the menu's quit choice
    holds_.log.clear();
    battle_->closePauseMenu();
    EXPECT_EQ(battle_->currentStep(), 22) << "not left paused with no menu";
    EXPECT_TRUE(battle_->flag(80));
    EXPECT_EQ(holds_.log.back(), "fade 1000");
}

TEST_F(BattleMainPauseTest, ThePauseButtonOpensTheMenuAndItsAnswersComeBackOnTheBattlesFrame) {
    holds_.pauseButton = true;
    battle_->runPauseMenuInput();
    EXPECT_TRUE(holds_.log.empty()) << "not in step 4";
    battle_->setStep(4, true);
    battle_->runPauseMenuInput();
    EXPECT_TRUE(battle_->flag(79));
    EXPECT_EQ(holds_.log.back(), "menu open");
    holds_.log.clear();
    // The button still reads as pressed, but bit 79 is on, so a long press does not open the menu
    // a second time.
    battle_->runPauseMenuInput();
    EXPECT_TRUE(holds_.log.empty()) << "held: the button is the menu's now";
    // Let go before the answer is given, so the poll that ends the pause has no button press to
    // react to.
    holds_.pauseButton = false;

    holds_.menuRequest = 1;  // resume
    battle_->runPauseMenuInput();
    EXPECT_FALSE(battle_->flag(79));
    EXPECT_EQ(holds_.log.front(), "menu closed");
    EXPECT_EQ(battle_->currentStep(), 4);
    holds_.log.clear();
    // A resume request that arrives with no pause on must have no effect: neither the menu nor the
    // holds are touched.
    holds_.menuRequest = 1;
    battle_->runPauseMenuInput();
    EXPECT_TRUE(holds_.log.empty()) << "no pause to end";

    holds_.pauseButton = true;
    battle_->runPauseMenuInput();
    holds_.pauseButton = false;
    holds_.menuRequest = 2;  // leave the battle
    battle_->runPauseMenuInput();
    EXPECT_EQ(battle_->currentStep(), 22);
    EXPECT_EQ(holds_.log.back(), "fade 1000");
}

TEST_F(BattleMainPauseTest, ThePauseMarkEndsOnceWithItsSpan) {
    battle_->endPauseMark();
    EXPECT_EQ(holds_.lowered, 0) << "no mark";
    battle_->setFlag(25, true);
    battle_->pauseMarkMs = 400;
    battle_->battleTimeMs = 1100;
    // The mark's span is 1100 - 400 = 700. Bit 25 guards the whole step, so clearing it keeps the
    // next call from adding the span or lowering the counter again.
    battle_->endPauseMark();
    EXPECT_EQ(battle_->pausedTotalMs, 700);
    EXPECT_EQ(holds_.lowered, 1);
    EXPECT_FALSE(battle_->flag(25));
    battle_->endPauseMark();
    EXPECT_EQ(holds_.lowered, 1);
    battle_->setFlag(25, true);
    battle_->pauseMarkMs = 2000;
    // 1100 - 2000 = -900, so the total is left alone.
    battle_->endPauseMark();
    EXPECT_EQ(battle_->pausedTotalMs, 700) << "a negative span adds nothing";
}

TEST_F(BattleMainPauseTest, HudRowsAreBoundAgainAndEveryCharacterListedInHudOrder) {
    // Makes a character with a chosen group and standing position; the HUD row of a party member
    // follows from that position.
    const auto make = [&](std::int32_t group, std::int32_t position) {
        BattleChara* c = BattleMain::getBattleChara(battle_->createBattleChara());
        c->setGroup(group);
        c->setStandingPosition(position, true);
        return c;
    };
    BattleChara* enemy = make(1, 0);
    BattleChara* first = make(0, 0);
    BattleChara* third = make(0, 2);
    // The third character is the second party entry but stands at position 2. It must land in row
    // 2, which shows that rows follow the standing position and not the index in the party list.
    battle_->partyHandles[0] = first->getHandle();
    battle_->partyHandles[1] = third->getHandle();
    // A leftover handle in a row nobody stands in, so the check for -1 proves that the row is
    // cleared and not just skipped.
    battle_->uiManager->hudRow(1)->handle = 77;
    battle_->resetHudSlots();
    EXPECT_EQ(battle_->uiManager->hudRow(0)->handle, first->getHandle());
    EXPECT_EQ(battle_->uiManager->hudRow(1)->handle, -1) << "a row without a member is cleared";
    EXPECT_EQ(battle_->uiManager->hudRow(2)->handle, third->getHandle());
    // Sorted copies are compared, so this part checks only that each character is listed once, the
    // enemy included. The order itself is checked by the comparisons at the end.
    std::vector<std::int32_t> listed(battle_->hudOrder, battle_->hudOrder + 3);
    std::sort(listed.begin(), listed.end());
    std::vector<std::int32_t> all{enemy->getHandle(), first->getHandle(), third->getHandle()};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(listed, all);
    // The first slot after the three characters and the last slot of the array are both -1, so a
    // reader can stop at the first -1.
    EXPECT_EQ(battle_->hudOrder[3], -1);
    EXPECT_EQ(battle_->hudOrder[kBattleObjectCount - 1], -1);
    // Neighbours may compare equal, so the test asks only that no entry comes after one that
    // should follow it.
    EXPECT_EQ(battle_->compareCharaOrder(battle_->hudOrder[0], battle_->hudOrder[1]) <= 0, true);
    EXPECT_EQ(battle_->compareCharaOrder(battle_->hudOrder[1], battle_->hudOrder[2]) <= 0, true);
}

}  // namespace
}  // namespace vireo::battle::test
