// The player services' answers that go to a live scene: the spawn hands the heroine's actor the
// model name that her props are named after, and leaves it as it was when no model is known.
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/scene/core/Scene.h>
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

std::int32_t gToldChara = -1, gToldFieldIndex = -1;

// The heroine's field object is of the player's kind, its database character is told the
// object's id, and her scene actor with that field index takes the player's role through the
// field's character table; another object's actor is a non-player, and without the field
// objects the table is gone.
TEST_F(PlayerFieldServicesSceneTest, TheHeroinesFieldObjectGivesHerActorThePlayersRole) {
    const api::FieldHostHooks before = api::fieldHostHooks();
    api::FieldHostHooks hooks = before;
    hooks.createDatabaseChara = [](const FixedName&, const FixedName&) { return std::int32_t(42); };
    hooks.setDatabaseCharaFieldIndex = [](std::int32_t chara, std::int32_t id) {
        gToldChara = chara;
        gToldFieldIndex = id;
    };
    hooks.releaseDatabaseChara = [](std::int32_t) {};
    api::setFieldHostHooks(hooks);
    FieldObjectManager* objects = FieldObjectManager::create();
    ASSERT_NE(nullptr, objects);
    const std::int32_t heroine = services_.createFieldObject(FixedName::fromText("c001"));
    ASSERT_GE(heroine, 0);
    EXPECT_EQ(FieldObjectManager::kKindPlayer, objects->getObject(heroine)->kindBits());
    EXPECT_EQ(42, gToldChara);
    EXPECT_EQ(heroine, gToldFieldIndex);
    const std::int32_t other = objects->createObject(FixedName::fromText("npc"), FixedName::fromText("c002"), 0);
    ASSERT_GE(other, 0);
    scene::SceneActor* actor = scene_->findActor(handle_);
    actor->setFieldIndex(heroine);
    actor->updateRole();
    EXPECT_TRUE(actor->isPlayer(true));
    actor->setFieldIndex(other);
    actor->updateRole();
    EXPECT_TRUE(actor->isNpc(true));
    FieldObjectManager::destroy();
    EXPECT_EQ(nullptr, scene::fieldCharaTypeSource());
    api::setFieldHostHooks(before);
}

}  // namespace
}  // namespace vireo::field
