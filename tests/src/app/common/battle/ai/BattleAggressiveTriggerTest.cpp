// Triggering an aggressive action: the attacker must be the target's ability target, the row is
// bound only for an armed target, and the bound row's ability, enemy clip and guest clip are
// forced on the three characters.
#include <app/common/battle/script/BattleApiSignals.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>

#include <cstring>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

// Drives TriggerAggressiveAction with an attacker, a target and a row name, and reads back what it
// left behind. The set-up makes one character of group 1 and one of group 0, then points the
// second at the first and switches its option 7 on. That is the state in which a trigger succeeds,
// and each test departs from it in one respect. Results are read from the battle's own fields,
// from the player's forced ability and from the clips the test scene recorded.
class AggressiveTriggerTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // "lone" has no action type and no guest clip but does name an enemy clip, so an empty
        // clip list shows that the type held the clip back.
        db::test::addSheet("r_bt_aggressive",
                           {{"rush", {{"sPCAbilityID", "ab_rush"}, {"sEnemyActionACC", "e_rush"},
                                      {"sGuestNpcActionACC", "g_rush"}, {"u1ActionType", "1"}}},
                            {"lone", {{"sPCAbilityID", "ab_lone"}, {"sEnemyActionACC", "e_lone"}}}});
        // Has to come after addSheet, so that the lookup can find the new sheet.
        db::lookUpResidentDatasheets();
        enemy_ = chara(1);
        player_ = chara(0);
        get(player_)->setActionTarget(enemy_);
        get(player_)->setOption(7, true);
    }
    // Recorded clips are keyed by scene object handle, not by character handle, hence the
    // translation through get(h). The order is kept, so comparing with a one-element list also
    // rules out a second clip.
    std::vector<std::string> clipsOf(std::int32_t h) {
        std::vector<std::string> out;
        for (const auto& c : scene_.clips)
            if (c.first == get(h)->sceneObjectHandle) out.push_back(c.second);
        return out;
    }
    std::int32_t enemy_ = -1, player_ = -1;
};

TEST_F(AggressiveTriggerTest, TheAttackerMustBeTheTargetsAbilityTarget) {
    const std::int32_t other = chara(1);
    EXPECT_FALSE(TriggerAggressiveAction(other, player_, name("rush")));
    EXPECT_FALSE(TriggerAggressiveAction(enemy_, -1, name("rush")));
    EXPECT_FALSE(TriggerAggressiveAction(-1, player_, name("rush")));
    EXPECT_FALSE(battle_->aggressiveInfo.isBound()) << "nothing stored or bound";
    // Refused calls must not use up the arming: option 7 is still set here, whereas a successful
    // trigger clears it.
    EXPECT_TRUE(get(player_)->testOption(7));
    destroyBattleMain();
    battle_ = nullptr;
    EXPECT_FALSE(TriggerAggressiveAction(enemy_, player_, name("rush")));
}

TEST_F(AggressiveTriggerTest, AnArmedTargetBindsTheRowAndTheThreeCharactersAct) {
    const std::int32_t guest = chara(2);
    ASSERT_TRUE(TriggerAggressiveAction(enemy_, player_, name("rush")));
    EXPECT_EQ(std::memcmp(battle_->styleWork, name("rush").chars, 16), 0);
    EXPECT_EQ(get(player_)->forcedAbilityName, name("ab_rush"));
    EXPECT_EQ(get(player_)->getActionTarget(), enemy_);
    EXPECT_EQ(clipsOf(enemy_), std::vector<std::string>{"e_rush"});
    EXPECT_EQ(clipsOf(guest), std::vector<std::string>{"g_rush"});
    EXPECT_FALSE(get(player_)->testOption(7)) << "disarmed";
}

// The guest exists so that the missing guest clip cannot be put down to there being nobody to play
// it.
TEST_F(AggressiveTriggerTest, AnotherActionTypeForcesOnlyTheTargetsAbility) {
    chara(2);
    ASSERT_TRUE(TriggerAggressiveAction(enemy_, player_, name("lone")));
    EXPECT_EQ(get(player_)->forcedAbilityName, name("ab_lone"));
    EXPECT_TRUE(scene_.clips.empty());
}

TEST_F(AggressiveTriggerTest, AMissingRowOrAnUnarmedTargetForcesNothing) {
    EXPECT_FALSE(TriggerAggressiveAction(enemy_, player_, name("none")));
    EXPECT_TRUE(get(player_)->forcedAbilityName.isEmpty());
    get(player_)->setOption(7, false);
    EXPECT_FALSE(TriggerAggressiveAction(enemy_, player_, name("rush"))) << "an unarmed target binds no row";
    // The call before this passed "none", so finding "rush" shows that the refused call itself
    // wrote the name.
    EXPECT_EQ(std::memcmp(battle_->styleWork, name("rush").chars, 16), 0) << "the name is kept all the same";
    EXPECT_TRUE(scene_.clips.empty());
}

}  // namespace
}  // namespace vireo::battle::test
