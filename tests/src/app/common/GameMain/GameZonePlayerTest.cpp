// The zone asks the field whether the player may act.
#include <app/common/GameMain/GameZoneServices.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {
namespace {

TEST(GameZonePlayerTest, PlayerCanActFollowsTheFieldsOperationTest) {
    initDebugLog();
    GameZoneStateServices zone(nullptr);
    EXPECT_FALSE(zone.playerCanAct());  // no field root
    field::FieldInterface* root = field::FieldInterface::create();
    EXPECT_FALSE(zone.playerCanAct());  // the field does not run yet
    root->addRunCounter(1);
    EXPECT_TRUE(zone.playerCanAct());
    root->addDisableCounter(1);
    EXPECT_FALSE(zone.playerCanAct());
    root->addDisableCounter(-1);
    field::setApplicationInputBlocked(true);
    EXPECT_FALSE(zone.playerCanAct());
    field::setApplicationInputBlocked(false);
    field::FieldInterface::destroy();
}

}  // namespace
}  // namespace vireo
