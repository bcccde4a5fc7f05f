// The battle UI manager's chain info and character information numbers as the battle's
// services see them: screens made, opened, told and destroyed by id, over status and constant
// rows written by vireo-pack's sheet writer.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace battle_ui_chain_chara_info_test {

using db::test::addSheet;
using db::test::name;

// Every screen call, in order, as one line each.
class ScreenServices : public BattleServices {
public:
    std::int32_t hudMakeChainInfo() override { return make("chain"); }
    std::int32_t hudMakeCharaInfo() override { return make("chara"); }
    // The nine values go into one line in their order. The last is the target's handle, -1 for
    // none, and it is the value these tests vary.
    void hudChainInfo(std::int32_t screen, const std::int32_t (&values)[9]) override {
        std::string line = "values " + std::to_string(screen);
        for (std::int32_t v : values) line += " " + std::to_string(v);
        calls.push_back(line);
    }
    // Kept apart from calls because the number is sent at every update and would otherwise fill
    // the lists that tests compare exactly.
    void hudCharaInfo(std::int32_t screen, std::int32_t chara, std::int32_t value) override {
        numbers.push_back({screen, chara, value});
    }
    void hudScreenOpen(std::int32_t screen, bool open) override {
        calls.push_back((open ? "open " : "close ") + std::to_string(screen));
    }
    void hudScreenDestroy(std::int32_t screen) override { calls.push_back("destroy " + std::to_string(screen)); }
    // Chain and character screens share one id counter, so an id also tells the order of making:
    // the first screen is 40, the next 41. A refusal returns -1 without a line or a used id.
    std::int32_t make(const char* what) {
        if (refuse) return -1;
        calls.push_back(std::string("make ") + what + " " + std::to_string(next));
        return next++;
    }
    std::vector<std::string> calls;
    std::vector<std::array<std::int32_t, 3>> numbers;
    std::int32_t next = 40;
    bool refuse = false;
};

// Sets up a battle over a small set of rows written by the test itself. No HUD is up until a test
// sends kEventShow.
class BattleUiInfoTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_status_eff", {{"k31", {{"i16SysIdx", "31"}, {"i16GroupNo", "31"}}},
                                  {"k32", {{"i16SysIdx", "32"}, {"i16GroupNo", "32"}}},
                                  {"k40", {{"i16SysIdx", "40"}, {"i16GroupNo", "40"}}}});
        // Scales the countdown's milliseconds to the number shown: a status of 5000 ms appears as
        // 5.
        addSheet("r_bt_const", {{"iDeathCountDim", {{"ffVal", "1000"}}}});
        setBattleServices(&services_);
        battle_ = createBattleMain();
        battle_->currentStyle = 0;
        ui_ = battle_->uiManager;
    }
    void TearDown() override {
        // Some tests destroy the battle themselves, hence the check. The services are removed only
        // afterwards, because taking down the UI still calls them to destroy its screens.
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        DbSheetTest::TearDown();
    }
    BattleChara* make(std::int32_t group) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(group);
        c->setMaxHp(1000);
        c->setHp(1000);
        return c;
    }
    // The tests take a result of 0 or more as success, and stop if a status they depend on was not
    // applied.
    std::int32_t addStatus(BattleChara* c, const char* row, std::int32_t ms) {
        return c->applyStatusEffectByName(nullptr, name(row), ms, -1, FixedName{}, 0, false, 1.0f);
    }
    // Swapping empties the record, so each call returns just what happened since the one before.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> out;
        out.swap(services_.calls);
        return out;
    }
    using Calls = std::vector<std::string>;
    ScreenServices services_;
    BattleMain* battle_ = nullptr;
    BattleUiManager* ui_ = nullptr;
};

TEST_F(BattleUiInfoTest, TheChainInfoComesWithTheHudAndIsToldEachNewTargetOnce) {
    BattleChara* wolf = make(1);
    BattleChara* crow = make(1);
    ui_->update(16);
    EXPECT_TRUE(takeCalls().empty()) << "no HUD, no chain info";
    ui_->sendEvent(BattleUiManager::kEventShow);
    EXPECT_EQ(takeCalls(), (Calls{"make chain 40", "open 40"}));
    EXPECT_EQ(ui_->chainInfo().screen(), 40);
    ui_->update(16);
    EXPECT_EQ(takeCalls(), (Calls{"values 40 0 0 0 0 0 0 0 0 -1"})) << "no target yet: the screen keeps its text";
    // The target is compared at each update. Two updates after this change give one line, and
    // going to crow and back to wolf gives one line each time.
    battle_->targetHandle = wolf->getHandle();
    ui_->update(16);
    ui_->update(16);
    const std::string wolfLine = "values 40 0 0 0 0 0 0 0 0 " + std::to_string(wolf->getHandle());
    EXPECT_EQ(takeCalls(), (Calls{wolfLine})) << "once a change";
    battle_->targetHandle = crow->getHandle();
    ui_->update(16);
    battle_->targetHandle = wolf->getHandle();
    ui_->update(16);
    EXPECT_EQ(takeCalls(), (Calls{"values 40 0 0 0 0 0 0 0 0 " + std::to_string(crow->getHandle()), wolfLine}));
    // Showing again makes no second screen.
    ui_->sendEvent(12, true);
    ui_->sendEvent(BattleUiManager::kEventShow);
    EXPECT_TRUE(takeCalls().empty());
    ui_->sendEvent(BattleUiManager::kEventFinished);
    EXPECT_EQ(takeCalls(), (Calls{"destroy 40"}));
    EXPECT_EQ(ui_->chainInfo().screen(), -1);
    // Neither an update nor the battle's end may touch screen 40 again, since the finished event
    // has already destroyed it.
    ui_->update(16);
    destroyBattleMain();
    EXPECT_TRUE(takeCalls().empty()) << "destroyed once";
}

TEST_F(BattleUiInfoTest, AChainInfoTheGuiDoesNotMakeIsNeverTold) {
    // Making a screen now answers -1. Any open, values or destroy call made with that id would
    // still be recorded, so an empty list proves that all of them are held back.
    services_.refuse = true;
    ui_->sendEvent(BattleUiManager::kEventShow);
    battle_->targetHandle = make(1)->getHandle();
    ui_->update(16);
    destroyBattleMain();
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(BattleUiInfoTest, AChainInfoLeftUpIsDestroyedWithTheBattlesUi) {
    ui_->sendEvent(BattleUiManager::kEventShow);
    takeCalls();
    destroyBattleMain();
    EXPECT_EQ(takeCalls(), (Calls{"destroy 40"}));
}

TEST_F(BattleUiInfoTest, ADeathCountdownShowsOverHerEveryFrameWhileItRuns) {
    BattleChara* hero = make(0);
    BattleChara* wolf = make(1);
    ui_->sendEvent(BattleUiManager::kEventShow);
    takeCalls();
    ui_->update(16);
    // Drops the chain info's first line of values, so that the next list holds only what the
    // status causes.
    takeCalls();
    EXPECT_TRUE(services_.numbers.empty()) << "no countdown runs";
    ASSERT_GE(addStatus(wolf, "k31", 5000), 0);
    EXPECT_EQ(takeCalls(), (Calls{"make chara 41", "open 41"})) << "the HUD is up: opened at once";
    EXPECT_EQ(ui_->charaInfo().screenOf(wolf->getHandle()), 41);
    ASSERT_GE(addStatus(hero, "k40", 5000), 0);
    EXPECT_TRUE(takeCalls().empty()) << "another status shows no number";
    ui_->update(16);
    // Unlike the chain info, which is told once a change, the number is sent at both updates
    // although it is still 5.
    ui_->update(16);
    const std::array<std::int32_t, 3> shown{41, wolf->getHandle(), 5};
    EXPECT_EQ(services_.numbers, (std::vector<std::array<std::int32_t, 3>>{shown, shown}));
    // Her status ends: her screen goes.
    ASSERT_TRUE(wolf->param.removeStatusOfKind(31, 0));
    EXPECT_EQ(takeCalls(), (Calls{"destroy 41"}));
    EXPECT_EQ(ui_->charaInfo().count(), 0);
    services_.numbers.clear();
    ui_->update(16);
    EXPECT_TRUE(services_.numbers.empty());
}

TEST_F(BattleUiInfoTest, CountdownScreensOpenAndCloseTogetherWithTheHud) {
    BattleChara* hero = make(0);
    BattleChara* wolf = make(1);
    // The HUD is not up yet, so the screens are made without being opened. Showing the HUD then
    // makes and opens the chain info first, and opens the waiting screens in the order they were
    // made.
    ASSERT_GE(addStatus(wolf, "k31", 5000), 0);
    ASSERT_GE(addStatus(hero, "k32", 3000), 0);
    EXPECT_EQ(takeCalls(), (Calls{"make chara 40", "make chara 41"})) << "made closed before the HUD is up";
    ASSERT_GE(addStatus(wolf, "k32", 3000), 0);
    EXPECT_TRUE(takeCalls().empty()) << "one screen a character";
    ui_->sendEvent(BattleUiManager::kEventShow);
    EXPECT_EQ(takeCalls(), (Calls{"make chain 42", "open 42", "open 40", "open 41"}));
    // She leaves the battle: her screen goes at the next update.
    battle_->releaseBattleChara(hero->getHandle());
    services_.numbers.clear();
    ui_->update(16);
    Calls calls = takeCalls();
    // Searched for and not compared as a whole list, because the same update also sends the chain
    // info its values.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "destroy 41"), calls.end());
    ASSERT_EQ(services_.numbers.size(), 1u);
    EXPECT_EQ(services_.numbers[0][1], wolf->getHandle());
    ui_->sendEvent(BattleUiManager::kEventFinished);
    calls = takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "destroy 40"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "destroy 42"), calls.end());
    EXPECT_EQ(ui_->charaInfo().count(), 0);
}

TEST_F(BattleUiInfoTest, AtMostOneScreenPerBattleObject) {
    BattleUiCharaInfo info;
    // The last three do not fit and are dropped without a screen, so the first character past the
    // limit answers -1.
    for (std::int32_t chara = 0; chara < BattleUiCharaInfo::kMax + 3; ++chara) info.add(chara);
    EXPECT_EQ(info.count(), BattleUiCharaInfo::kMax);
    EXPECT_EQ(info.screenOf(BattleUiCharaInfo::kMax), -1);
    info.add(-1);
    EXPECT_EQ(info.count(), BattleUiCharaInfo::kMax);
    info.remove(3);
    info.add(50);
    EXPECT_GE(info.screenOf(50), 0) << "a freed place takes the next character";
    // Drops the lines from making screens, so that the final count is one destroy call for each
    // occupied place.
    takeCalls();
    info.end();
    EXPECT_EQ(takeCalls().size(), std::size_t(BattleUiCharaInfo::kMax));
}

}  // namespace battle_ui_chain_chara_info_test
}  // namespace vireo::battle::test
