// The zone asks the field whether the player may act, whether it exists, and for its
// navigation target back.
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

TEST(GameZonePlayerTest, TheZoneSeesTheFieldRootAndPutsTheNavigationTargetBack) {
    initDebugLog();
    GameZoneServices zone(nullptr);
    EXPECT_FALSE(zone.fieldHasField());
    zone.naviMapRestore();  // nothing without a root
    field::FieldInterface* root = field::FieldInterface::create();
    EXPECT_TRUE(zone.fieldHasField());
    field::NavigationMapManager::Target target;
    target.ids[0] = 12;
    root->navigationMap().setTarget(target);
    root->navigationMap().saveTarget();
    EXPECT_TRUE(root->navigationMap().target().isNone());
    zone.naviMapRestore();
    EXPECT_EQ(12, root->navigationMap().target().ids[0]);
    EXPECT_TRUE(root->navigationMap().backup().isNone());
    field::FieldInterface::destroy();
    EXPECT_FALSE(zone.fieldHasField());
}

}  // namespace
}  // namespace vireo
