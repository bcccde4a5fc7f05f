// The effects layer's view of the scene that the application installs: object flags and
// character ids of a live scene, the absent answers for stale handles and once removed.
#include "../scene/SceneFixture.h"

#include <app/common/GameMain/ResidentEffects.h>
#include <app/common/effect/EffectServices.h>

namespace {

using vireo::scene::test::SceneTest;
namespace api = vireo::scene::api;
namespace fx = vireo::effect;

class GameEffectServicesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        vireo::installGameEffectServices(true);
    }
    void TearDown() override {
        vireo::installGameEffectServices(false);
        SceneTest::TearDown();
    }
};

TEST_F(GameEffectServicesTest, ObjectFlagsOfTheSceneReachTheEffects) {
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectNull);
    ASSERT_NE(object, -1);
    api::SetObjectFlag(object, 41);
    EXPECT_TRUE(fx::effectServices().testObjectFlag(object, 41));
    EXPECT_FALSE(fx::effectServices().testObjectFlag(object, 40));
    EXPECT_FALSE(fx::effectServices().testObjectFlag(-1, 41));
    EXPECT_EQ(fx::effectServices().getActorCharaSpecId(object), -1) << "no actor";
    EXPECT_EQ(fx::effectServices().getCurrentCameraHandle(), api::GetCurrentCameraHandle(nullptr));
    vireo::installGameEffectServices(false);
    EXPECT_FALSE(fx::effectServices().testObjectFlag(object, 41)) << "the absent answer once removed";
}

}  // namespace
