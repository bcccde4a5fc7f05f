// The scene API's high-level movement requests: which list each builder's records go to, in
// which key order with which values, the task id of a start, and the refused forms.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <array>
#include <cmath>
#include <functional>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace api = ::vireo::scene::api;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// {id, mode, key} of each record of a list (the mode of 54 in the second place, key -1).
std::vector<std::array<std::int32_t, 3>> shape(const std::vector<SceneCommand>& records) {
    std::vector<std::array<std::int32_t, 3>> out;
    for (const SceneCommand& r : records)
        out.push_back({r.id, r.arg(1), r.id == 54 || r.id == 57 ? -1 : r.arg(2)});
    return out;
}
using Shape = std::vector<std::array<std::int32_t, 3>>;

class SceneApiHiMoveTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        object_ = api::CreateObject(kSceneObjectNull);
    }
    std::int32_t object_ = -1;
};

TEST_F(SceneApiHiMoveTest, MotionSetSplitsItsParametersBetweenTheListsWhenEarly) {
    const std::uint32_t id =
        api::StartObjectHiMoveMotionSet(object_, 1, 2, 0.5f, 0.25f, name("e"), name("f"), 1, 1, 1);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(
        shape(scene_->listedCommands(4)),
        (Shape{{54, 17, -1}, {55, 17, 0}, {55, 17, 1}, {55, 17, 2}, {55, 17, 3}, {55, 17, 8}, {55, 17, 9}}));
    const std::vector<SceneCommand> checked = scene_->listedCommands(0);
    EXPECT_EQ(shape(checked), (Shape{{55, 17, 5}, {55, 17, 7}, {56, 17, 0}}));
    EXPECT_EQ(checked[0].slots[3].asFloat(), 0.5f);
    EXPECT_EQ(checked[2].taskId, id);
    EXPECT_EQ(scene_->listedCommands(4)[1].slots[3].asName(), name("e"));
    scene_->runCommandList(4);
    scene_->runMainCommandLists();

    // Without early, flags G and H are ignored and everything goes through the checked post.
    api::StartObjectHiMoveMotionSet(object_, 1, 2, 0.5f, 0.25f, name("e"), name("f"), 1, 1, 0);
    EXPECT_TRUE(scene_->listedCommands(4).empty());
    EXPECT_EQ(shape(scene_->listedCommands(0)), (Shape{{54, 17, -1},
                                                       {55, 17, 0},
                                                       {55, 17, 1},
                                                       {55, 17, 2},
                                                       {55, 17, 3},
                                                       {55, 17, 5},
                                                       {55, 17, 7},
                                                       {56, 17, 0}}));
}

TEST_F(SceneApiHiMoveTest, BuildersPostTheirKeysInTableOrder) {
    struct Case {
        std::function<void()> call;
        Shape expected;
    } cases[] = {
        {[&] {
             api::SetupObjectHiMoveToPosition(object_, {1, 2, 3, 1}, 0.5f, 0.6f, 7, 1, 1, 0);
         },
         {{54, 5, -1}, {55, 5, 44}, {55, 5, 47}, {55, 5, 49}, {55, 5, 0}, {55, 5, 56}, {55, 5, 57}}},
        {[&] {
             api::SetupObjectHiMoveToPosition(object_, {1, 2, 3, 1}, 0.5f, 0.6f, 7, 0, 0, 0);
         },
         {{54, 5, -1}, {55, 5, 44}, {55, 5, 47}, {55, 5, 49}, {55, 5, 0}}},
        {[&] { api::StartObjectHiMoveToTarget(object_, name("goal"), 3, 0); },
         {{54, 6, -1}, {55, 6, 44}, {55, 6, 0}, {56, 6, 0}}},
        {[&] {
             api::SetObjectPathFindGoal(object_, {1, 2, 3, 1}, 4, 0);
         },
         {{55, 2, 148}, {55, 2, 147}}},
        {[&] {
             api::SetupObjectPathFindToPosition(object_, {1, 2, 3, 1}, 0.5f, 0.6f, 7, 1, 0);
         },
         {{54, 2, -1}, {55, 2, 44}, {55, 2, 47}, {55, 2, 49}, {55, 2, 100}, {55, 2, 57}}},
        {[&] { api::SetupObjectPathFindToTarget(object_, name("a"), name("b"), name("c"), 1, 9, 0); },
         {{54, 3, -1}, {55, 3, 44}, {55, 3, 0}, {55, 3, 4}, {55, 3, 5}, {55, 3, 60}}},
        {[&] { api::StopObjectHiMove(object_); }, {{54, 127, -1}, {57, 1, -1}}},
        {[&] { api::ReleaseObjectHiMoveControl(object_, 0); }, {{54, 0, -1}}},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(shape(scene_->listedCommands(0)), c.expected) << c.expected.size();
        EXPECT_TRUE(scene_->listedCommands(4).empty());
        scene_->runMainCommandLists();
    }
    api::ReleaseObjectHiMoveControl(object_, 1);
    EXPECT_EQ(shape(scene_->listedCommands(4)), (Shape{{54, 0, -1}}));
}

TEST_F(SceneApiHiMoveTest, MatrixFormPostsTheHeadingAndTheAxisWithItsFloat) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = {4.0f, 5.0f, 6.0f, 1.0f};
    api::SetupObjectPathFindToMatrix(object_, m, 2.5f, 8, 1);
    const std::vector<SceneCommand> posted = scene_->listedCommands(4);
    ASSERT_EQ(shape(posted),
              (Shape{{54, 2, -1}, {55, 2, 44}, {55, 2, 47}, {55, 2, 49}, {55, 2, 100}, {55, 2, 105}}));
    EXPECT_EQ(posted[1].slots[3].asInt(), 8);
    EXPECT_EQ(posted[2].slots[3].asFloat(), 0.0f);
    EXPECT_EQ(posted[3].slots[3].asFloat(), 0.1f);
    EXPECT_EQ(posted[4].slots[3].asVector().y, 5.0f);
    const Vector axis = posted[5].slots[3].asVector();
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.z, 1.0f);
    EXPECT_EQ(axis.w, 2.5f);
    // A turned matrix: its z axis (1, 0, 0) gives a heading of pi/2.
    Matrix44 turned;
    turned.makeRotationY(1.5707964f);
    scene_->runCommandList(4);
    api::SetupObjectPathFindToMatrix(object_, turned, 0.0f, 0, 1);
    EXPECT_NEAR(scene_->listedCommands(4)[2].slots[3].asFloat(), std::atan2(turned.row[2].x, turned.row[2].z),
                1e-6f);
}

TEST_F(SceneApiHiMoveTest, AStartOnAStaleHandleGivesAnIdThatTheDrainReleases) {
    const std::uint32_t id = api::StartObjectHiMoveToTarget(0x7FFF0033, name("t"), 0, 0);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(api::IsKnownId(id));
    scene_->runMainCommandLists();
    EXPECT_FALSE(api::IsKnownId(id));
}

TEST_F(SceneApiHiMoveTest, WithTheApiOffTheListFourPostsStayAndTheStartReportsNoId) {
    api::DisableSceneApi();
    printed();
    EXPECT_EQ(api::StartObjectPathFindToPosition(object_, {1, 2, 3, 1}, 1, 0.5f, 2), 0u);
    EXPECT_EQ(shape(scene_->listedCommands(4)),
              (Shape{{54, 2, -1}, {55, 2, 44}, {55, 2, 49}, {55, 2, 100}, {55, 2, 59}}));
    EXPECT_TRUE(scene_->listedCommands(0).empty());
    const std::string text = printed() + screenText();
    EXPECT_GE(count(text, "SceneTaskIdの取得に失敗"), 1u);
    api::EnableSceneApi();
}

TEST_F(SceneApiHiMoveTest, AModeOutsideTheControlsPostsNothing) {
    printed();
    EXPECT_EQ(api::StartObjectHiMove(object_, 25, 0, {}), 0u);
    EXPECT_EQ(api::SetObjectHiMoveParam(object_, 20, 1, {}), 0u);
    api::PostCommand55(object_, -1, 1, {});
    EXPECT_EQ(count(printed(), "high-level movement mode"), 3u);
    EXPECT_TRUE(scene_->listedCommands(0).empty());
    EXPECT_TRUE(scene_->listedCommands(4).empty());
    EXPECT_NE(api::StartObjectHiMove(object_, 19, 0, {}), 0u);
    EXPECT_EQ(api::SetObjectHiMoveMode(object_, 127), 0u);  // any mode
    EXPECT_EQ(scene_->listedCommands(0).size(), 2u);
}

TEST_F(SceneApiHiMoveTest, ModeOneTwentySevenStopsTheMoveControlAndTheSameModeAgainDoesNothing) {
    SceneObjectMoveControl move;
    const std::int32_t handle = scene_->addControlSlot(new SceneObjectControlBase(&move));
    scene_->findObject(object_)->setMoveControlHandle(handle);
    move.setMoveMode(SceneObjectMoveControl::kMoveAlongVector);
    api::ReleaseObjectHiMoveControl(object_, 0);  // already mode 0: nothing
    scene_->runMainCommandLists();
    EXPECT_EQ(move.moveMode(), SceneObjectMoveControl::kMoveAlongVector);
    api::SetObjectHiMoveMode(object_, 127);
    scene_->runMainCommandLists();
    EXPECT_EQ(move.moveMode(), SceneObjectMoveControl::kMoveStopped);
    EXPECT_EQ(move.turnMode(), 0);
    scene_->findObject(object_)->setMoveControlHandle(-1);
    scene_->removeControlSlot(handle);
}

}  // namespace
}  // namespace vireo::scene::test
