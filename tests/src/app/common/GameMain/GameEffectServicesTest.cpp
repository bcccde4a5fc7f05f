// The effects layer's view of the scene that the application installs: object flags and
// character ids of a live scene, the absent answers for stale handles and once removed.
#include "../scene/SceneFixture.h"

#include <app/common/GameMain/ResidentEffects.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/scene/SceneCallback.h>

#include <vector>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>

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

// What binding, movement and head icons read: an object's matrices, its engine actors and
// the owner of an engine actor; stale handles and foreign actors give the absent answers.
TEST_F(GameEffectServicesTest, MatricesAndEngineActorsOfTheSceneReachTheEffects) {
    using Matrix44 = fx::IEffectServices::Matrix44;
    fx::IEffectServices& services = fx::effectServices();
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectNull);
    ASSERT_NE(object, -1);
    Matrix44 placed;
    placed.setIdentity();
    placed.row[3] = fx::IEffectServices::Vector{5.0f, 2.0f, -1.0f, 1.0f};
    api::SetObjectGlobalMatrix(object, placed, 0);
    Matrix44 m;
    services.getGlobalMatrix(object, m);
    EXPECT_FLOAT_EQ(m.row[3].x, 5.0f);
    EXPECT_FLOAT_EQ(m.row[3].y, 2.0f);
    EXPECT_FLOAT_EQ(m.row[3].z, -1.0f);
    for (std::int32_t stale : {-1, object + 0x7FFF0000}) {
        m.row[3] = fx::IEffectServices::Vector{9.0f, 9.0f, 9.0f, 1.0f};
        services.getGlobalMatrix(stale, m);
        EXPECT_EQ(m.row[3].x, 0.0f) << "identity for " << stale;
        m.row[3] = fx::IEffectServices::Vector{9.0f, 9.0f, 9.0f, 1.0f};
        services.getNodeMatrix(stale, 3, m);
        EXPECT_EQ(m.row[3].x, 0.0f);
        EXPECT_EQ(m.row[0].x, 1.0f);
    }
    EXPECT_EQ(services.getActorPartKivaActor(object, 0), nullptr) << "no actor";
    EXPECT_EQ(services.getActorPartKivaActor(-1, 0), nullptr);
    Varn::Kiva::Engine::Fw::SceneObject::Actor foreign("foreign", 1, nullptr);
    EXPECT_EQ(services.getHandleOfKivaActor(&foreign), -1) << "no scene actor bound it";
    EXPECT_EQ(services.getHandleOfKivaActor(nullptr), -1);
}

}  // namespace

namespace {

// The effect subsystem's scene callback object: kept by the scene, bound under the root for
// event kind 2 by command 29, released by command 6; events of objects that are not battle
// characters play nothing. Without a scene nothing is made.
TEST_F(GameEffectServicesTest, TheEffectSceneCallbackIsKeptByTheSceneAndReleasedByCommand) {
    fx::IEffectServices& services = fx::effectServices();
    takePosted();
    const std::int32_t handle = services.openEffectSceneCallback();
    ASSERT_NE(handle, -1);
    vireo::scene::SceneCallback* callback = scene_->findCallback(handle);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->flags & 0x3u, 0x3u);
    std::vector<vireo::scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 29);
    EXPECT_EQ(posted[0].object, handle);
    EXPECT_EQ(posted[0].values[0], 2);
    const std::int32_t object = api::CreateObject(vireo::scene::kSceneObjectNull);
    EXPECT_EQ(callback->invoke(object, 2, 0, {}, {}), 0);
    services.closeEffectSceneCallback(handle);
    posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 6);
    EXPECT_EQ(posted[0].object, handle);
    EXPECT_EQ(posted[0].values[0], 0);
}

}  // namespace
