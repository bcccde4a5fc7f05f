// The field's least services of the scene's encounters: the character-set manager reports
// its requests loaded unless a test holds them, no death zone exists, the player's state
// flags are the ones set without a controller, and no message window is open.
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldCharaSetManager.h>
#include <app/common/field/FieldDeathZoneManager.h>
#include <app/common/field/PlayerController.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {

TEST(FieldEncountServices, CharacterSetsLoadAtOnceUnlessHeld) {
    initDebugLog();
    FieldCharaSetManager& sets = FieldCharaSetManager::instance();
    EXPECT_FALSE(sets.isResident(FixedName::fromText("m399")));
    sets.request(FixedName::fromText("m_wolf"));
    EXPECT_TRUE(sets.areRequestsLoaded());
    sets.hold(true);
    EXPECT_FALSE(sets.areRequestsLoaded());
    sets.hold(false);
    EXPECT_EQ(1u, sets.requests().size());
    sets.releaseRequests();
    EXPECT_TRUE(sets.requests().empty());
}

TEST(FieldEncountServices, NoDeathZoneNoWindowAndTheFlagsSetWithoutAController) {
    initDebugLog();
    const float point[3] = {1, 2, 3};
    float centre[3] = {9, 9, 9}, extent = 5;
    EXPECT_FALSE(FieldDeathZoneManager::isInZone());
    EXPECT_EQ(0.0f, FieldDeathZoneManager::depthAt(point));
    EXPECT_FALSE(FieldDeathZoneManager::currentZone(centre, &extent));
    EXPECT_FALSE(api::IsMessageWindowOpen());
    PlayerController::setStateFlagsWithoutController(PlayerController::kStateEncountable);
    EXPECT_EQ(PlayerController::kStateEncountable, PlayerController::currentStateFlags());
    PlayerController::setStateFlagsWithoutController(0);
    float m[16];
    PlayerController::currentMatrix(m);
    EXPECT_EQ(1.0f, m[0]);
    EXPECT_EQ(0.0f, m[12]);
    EXPECT_EQ(1.0f, m[15]);
}

}  // namespace
}  // namespace vireo::field
