// The battle's values from start-up against their listing: the character's gauge sounds and
// effect names, the effect control's six names, the enemy AI's ability ids and the battle
// constants as a fresh process holds them before any battle or sheet, and the block pools
// the battle main object makes.
#include <app/common/battle/ai/BattleAggressiveAction.h>
#include <app/common/battle/ai/BattleEnemyAi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaEffect.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

// Each name fills its first 15 bytes and ends with a zero byte.
void expectFifteen(const FixedName& name, const char* text) {
    EXPECT_STREQ(name.c_str(), text);
    EXPECT_EQ(std::strlen(text), 15u) << text;
    EXPECT_EQ(name.chars[15], 0) << text;
}

TEST(BattleStartValues, NamesAsListed) {
    EXPECT_STREQ(BattleChara::qvtFullSound.c_str(), "magic_qvtfull");
    EXPECT_STREQ(BattleChara::qvtSound.c_str(), "magic_qvt");
    EXPECT_STREQ(BattleChara::qvtSound2.c_str(), "magic_qvt2");
    expectFifteen(BattleChara::effectName, "v07e451622eb417");
    const char* const listed[] = {"v07e451622eb417", "v1b85efbfd425f2", "vdd8c101eea3d40",
                                  "vec0cad4a7463d7", "v97ddda23c3884e", "ve3b733282d8764"};
    static_assert(sizeof(BattleCharaEffect::effectNames) / sizeof(FixedName) == 6);
    for (std::size_t i = 0; i < 6; ++i) expectFifteen(BattleCharaEffect::effectNames[i], listed[i]);
    EXPECT_EQ(BattleCharaEffect::effectNames[0], BattleChara::effectName);
}

// Checked in a process of their own: no other test can have run a battle or loaded a sheet.
bool freshAbilityIdsAreNone() {
    for (std::int32_t list = 0; list < kEnemyAiAbilityListCount; ++list) {
        const db::AbilityId* ids = enemyAiAbilityIds(list);
        if (ids == nullptr) return false;
        for (std::int32_t i = 0; i < kEnemyAiAbilityListLength; ++i)
            if (ids[i].value() != -1) return false;
    }
    return enemyAiAbilityIds(-1) == nullptr && enemyAiAbilityIds(kEnemyAiAbilityListCount) == nullptr;
}

bool freshBattleConstantsAreZero() {
    const db::BattleConstantsCache& cache = db::battleConstantsCache();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&cache);
    for (std::size_t i = 0; i < sizeof cache; ++i)
        if (bytes[i] != 0) return false;
    // A constant read before its sheet has loaded is 0.
    return db::BattleConstants().getFloat(FixedName::fromText("fAngRad"), 0.0f) == 0.0f;
}

TEST(BattleStartValuesDeathTest, BeforeAnyBattleTheAbilityIdsAreNoneAndTheConstantsZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EQ(kEnemyAiAbilityListCount, 5);
    EXPECT_EQ(kEnemyAiAbilityListLength, kBattleObjectCount);
    EXPECT_EXIT(std::exit(freshAbilityIdsAreNone() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(freshBattleConstantsAreZero() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

class BattlePoolsTest : public db::test::DbSheetTest {
protected:
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        DbSheetTest::TearDown();
    }
};

TEST_F(BattlePoolsTest, TheBattleMainObjectMakesPoolsOfTheListedSizes) {
    ASSERT_NE(createBattleMain(), nullptr);
    EXPECT_EQ(battleCharaPoolFree(), 19);
    EXPECT_EQ(battleDamageSourcePoolFree(), 48);
    EXPECT_EQ(battleAggressiveActionPoolFree(), 4);
    EXPECT_EQ(battleCommandPoolFree(), 64);
}

}  // namespace
}  // namespace vireo::battle::test
