// The field battle set-up's hooks over the application: without a running application every
// one answers absent, so the set-up runs its posted calls at once and never waits on loaders.
#include <gtest/gtest.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/battle/FieldBattleHooks.h>

namespace {

TEST(FieldBattleHooks, WithoutAnApplicationEveryHookAnswersAbsent) {
    ASSERT_EQ(vireo::getAppGame(), nullptr);
    const vireo::db::FieldBattleServices services = vireo::makeFieldBattleServices();
    ASSERT_NE(services.mainQueue, nullptr);
    ASSERT_NE(services.loaderIdle, nullptr);
    ASSERT_NE(services.requestBgSet, nullptr);
    ASSERT_NE(services.requestCharaSpec, nullptr);
    ASSERT_NE(services.requestSoundBank, nullptr);
    EXPECT_EQ(services.mainQueue(), nullptr);
    EXPECT_TRUE(services.loaderIdle());
    // No loader: nothing to ask.
    services.requestBgSet(FixedName::fromText("map_b"));
    services.requestCharaSpec(FixedName::fromText("c_m300"));
    services.requestSoundBank(FixedName::fromText("magic_"), 1);
    // Hooks whose owners the application does not hold yet stay unset.
    EXPECT_EQ(services.findLayoutInstance, nullptr);
}

}  // namespace
