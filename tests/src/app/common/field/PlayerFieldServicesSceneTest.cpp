// The player services' answers that go to a live scene: the spawn hands the heroine's actor the
// model name that her props are named after, and leaves it as it was when no model is known.
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>
#include <gtest/gtest.h>

#include "../scene/SceneFixture.h"

namespace vireo::field {
namespace {

class PlayerFieldServicesSceneTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        scene_->enableApi();
        handle_ = scene_->createObject(scene::kSceneObjectActor);
        ASSERT_NE(nullptr, scene_->findActor(handle_));
    }
    PlayerFieldServices services_;
    std::int32_t handle_ = -1;
};

TEST_F(PlayerFieldServicesSceneTest, TheSpawnGivesTheActorItsModelName) {
    const auto modelOf = [&] {
        FixedName name;
        scene::api::GetActorModelName(handle_, &name);
        return std::string(name.c_str());
    };
    services_.setModelName(handle_, FixedName::fromText("c001"));
    scene_->runMainCommandLists();
    EXPECT_EQ("c001", modelOf());
    // No model known: the actor keeps the one it has; a missing object takes nothing.
    services_.setModelName(handle_, FixedName{});
    services_.setModelName(-1, FixedName::fromText("c002"));
    scene_->runMainCommandLists();
    EXPECT_EQ("c001", modelOf());
}

}  // namespace
}  // namespace vireo::field
