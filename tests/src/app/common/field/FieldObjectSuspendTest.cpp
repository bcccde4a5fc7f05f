// The field objects' suspension around a battle: every in-use object with a scene object goes
// hidden and inactive, and the resume gives each back exactly what it had.
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>

#include "../scene/SceneFixture.h"

namespace vireo::field {
namespace {

using scene::test::name;

class FieldObjectSuspendTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        FieldInterface::create();
        objects_ = FieldObjectManager::getInstance();
    }
    void TearDown() override {
        FieldInterface::destroy();
        SceneTest::TearDown();
    }
    // A named object with a scene object shown and active as asked; its field object id.
    std::int32_t placed(const char* n, bool visible, bool active) {
        const std::int32_t handle = scene::api::CreateObject(scene::kSceneObjectNull);
        scene::api::SetObjectVisible(handle, visible);
        scene::api::SetObjectActive(handle, active);
        const std::int32_t id = objects_->createObject(name(n), FixedName{}, 0);
        objects_->getObject(id)->sceneHandle = handle;
        return id;
    }
    bool shown(std::int32_t id) { return scene::api::IsObjectVisible(objects_->getObject(id)->sceneHandle) != 0; }
    bool active(std::int32_t id) { return scene::api::IsObjectActive(objects_->getObject(id)->sceneHandle) != 0; }
    FieldObjectManager* objects_ = nullptr;
};

TEST_F(FieldObjectSuspendTest, HidesEveryObjectAndGivesEachBackWhatItHad) {
    struct Case {
        const char* name;
        bool visible, active;
    };
    const Case cases[] = {{"heroine", true, true}, {"wisp", true, false}, {"hidden_npc", false, true},
                          {"stored_box", false, false}};
    std::int32_t ids[4];
    for (int i = 0; i < 4; ++i) ids[i] = placed(cases[i].name, cases[i].visible, cases[i].active);
    const std::int32_t bare = objects_->createObject(name("no_scene"), FixedName{}, 0);

    api::SuspendFieldObjects(0);
    EXPECT_NE(0u, objects_->stateWord & FieldObjectManager::kStateSuspended);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(shown(ids[i]));
        EXPECT_FALSE(active(ids[i]));
    }
    EXPECT_FALSE(objects_->getObject(bare)->suspended);
    // Made during the battle: left as made, and the resume does not touch it.
    const std::int32_t late = placed("late_drop", true, true);
    // A second suspend keeps what the first one saw.
    api::SuspendFieldObjects(0);

    api::ResumeFieldObjects(0);
    EXPECT_EQ(0u, objects_->stateWord & FieldObjectManager::kStateSuspended);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].visible, shown(ids[i]));
        EXPECT_EQ(cases[i].active, active(ids[i]));
        EXPECT_FALSE(objects_->getObject(ids[i])->suspended);
    }
    EXPECT_TRUE(shown(late));
    EXPECT_TRUE(active(late));
}

TEST_F(FieldObjectSuspendTest, AnObjectDeletedWhileSuspendedLeavesNothingToRestore) {
    const std::int32_t wisp = placed("wisp", true, true);
    api::SuspendFieldObjects(0);
    objects_->deleteObject(wisp);
    // Its record taken again by a new object with a scene object of its own.
    const std::int32_t again = placed("next", true, true);
    ASSERT_EQ(wisp, again);
    EXPECT_FALSE(objects_->getObject(again)->suspended);
    scene::api::SetObjectActive(objects_->getObject(again)->sceneHandle, false);
    api::ResumeFieldObjects(0);
    EXPECT_TRUE(shown(again));
    EXPECT_FALSE(active(again));
}

}  // namespace
}  // namespace vireo::field
