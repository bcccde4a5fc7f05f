// A character's walk to a goal over the scene's path search: a graph written with the path data
// writer whose direct way is cut by a wall, a fake ground whose strips map to its nodes, an
// actor of a real scene as the walker, and the request list's frames run by hand between the
// walk's frames. The walk follows the found points around the wall; without a path, or from
// off the graph, the walker stays where it stands.
#include <app/common/field/FieldScenePathNetwork.h>
#include <app/common/field/ai/GoalWalk.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PathStripFixture.h"

namespace vireo::field {
namespace {

using ai::GoalWalk;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// The wall stands at x = 3 from z = -1 to 1.2: the way from one side to the other leads
// round its end, by nodes 1 and 2.
constexpr float kWallX = 3.0f, kWallEnd = 1.2f;

class GoalWalkTest : public test::PathStripTest {
protected:
    void SetUp() override {
        // Strips 0-2 name node 0, 3-5 node 3, strip 6 node 4, which no edge reaches.
        setUpGraph("block 0 walk collision 3\nmesh 0x7FFF 0 0 0 3 3 3 4\n"
                   "node 1.5 0 0.5\nnode 2.5 0 1.6\nnode 3.5 0 1.6\nnode 4.5 0 0.5\nnode 6.5 0 0.5\n"
                   "edge 0 1\nedge 1 2\nedge 2 3\n");
        if (HasFatalFailure()) return;
        world_.walls.push_back({kWallX, -1.0f, kWallEnd});
        scene_ = new scene::Scene;
        walker_ = scene_->createObject(scene::kSceneObjectActor);
        scene::SceneObject* o = scene_->findObject(walker_);
        ASSERT_NE(nullptr, o);
        o->rename(FixedName::fromText("walker"));
    }
    void TearDown() override {
        if (sheet_) sheet_->getPathRequests()->clearAll();
        delete scene_;
        PathStripTest::TearDown();
    }
    void placeWalker(float x, float z) {
        scene_->findObject(walker_)->setPosition(Vector(x, 0.0f, z, 1.0f), true);
    }
    Vector walkerAt() const {
        Matrix44 m;
        scene_->findObject(walker_)->getMatrix(&m);
        return m.row[3];
    }
    // Frames of a tenth of a second, the request list's between them, until the walk ends
    // (at most 400); the walker's positions on the way.
    std::vector<Vector> walkTo(GoalWalk& walk, float x, float z) {
        const float goal[3] = {x, 0.0f, z};
        walk.start(FixedName::fromText("walker_go"), goal, 0.0f);
        std::vector<Vector> way{walkerAt()};
        for (int frame = 0; frame < 400; ++frame) {
            const GoalWalk::State s = walk.step(walker_, 0.1f);
            way.push_back(walkerAt());
            if (s == GoalWalk::State::kArrived || s == GoalWalk::State::kStuck) break;
            runFrames();
        }
        return way;
    }

    scene::Scene* scene_ = nullptr;
    std::int32_t walker_ = -1;
};

TEST_F(GoalWalkTest, TheWalkerFollowsTheFoundPointsRoundTheWallToItsGoal) {
    placeWalker(0.4f, 0.5f);
    GoalWalk walk;
    const std::vector<Vector> way = walkTo(walk, 5.2f, 0.5f);
    ASSERT_EQ(GoalWalk::State::kArrived, walk.state());
    // The nodes from the one under it to the one by the goal, then the goal.
    const float expected[][2] = {{1.5f, 0.5f}, {2.5f, 1.6f}, {3.5f, 1.6f}, {4.5f, 0.5f}, {5.2f, 0.5f}};
    ASSERT_EQ(5, walk.pointCount());
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(expected[i][0], walk.point(i)[0]) << i;
        EXPECT_FLOAT_EQ(expected[i][1], walk.point(i)[2]) << i;
    }
    // It ends within reach of the goal (the walk's range, kNear at the least).
    EXPECT_LE(std::hypot(way.back().x - 5.2f, way.back().z - 0.5f), GoalWalk::kNear + 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, way.back().y);
    // No step of the way crosses the wall; each is at most a walking frame long.
    for (std::size_t i = 1; i < way.size(); ++i) {
        const Vector& a = way[i - 1];
        const Vector& b = way[i];
        const float step = std::hypot(b.x - a.x, b.z - a.z);
        EXPECT_LE(step, GoalWalk::kWalkSpeed * 0.1f + 1e-4f) << i;
        if ((a.x - kWallX) * (b.x - kWallX) < 0.0f) {
            const float z = a.z + (b.z - a.z) * (kWallX - a.x) / (b.x - a.x);
            EXPECT_GT(z, kWallEnd) << "step " << i << " passes the wall at z " << z;
        }
    }
    // It took its time: the way is about 5.8 m long.
    EXPECT_GT(way.size(), 40u);
    // Its search is given back.
    EXPECT_EQ(0, sheet_->getPathRequests()->count());
}

// No way leads to the goal's node, or no node lies under the walker: the walk is stuck and the
// walker stays where it stands.
TEST_F(GoalWalkTest, WithoutAPathOrFromOffTheGraphTheWalkerStaysWhereItStands) {
    struct Case {
        const char* what;
        float fromX, goalX;
        bool searched;
    };
    const Case cases[] = {
        {"the goal's node is reached by no edge", 0.4f, 6.6f, true},
        {"the walker stands off the ground", -3.0f, 5.2f, false},
        {"the goal lies off the ground", 0.4f, -3.0f, false},
    };
    for (const Case& c : cases) {
        placeWalker(c.fromX, 0.5f);
        GoalWalk walk;
        const std::vector<Vector> way = walkTo(walk, c.goalX, 0.5f);
        EXPECT_EQ(GoalWalk::State::kStuck, walk.state()) << c.what;
        EXPECT_EQ(0, walk.pointCount()) << c.what;
        for (const Vector& p : way) {
            EXPECT_FLOAT_EQ(c.fromX, p.x) << c.what;
            EXPECT_FLOAT_EQ(0.5f, p.z) << c.what;
        }
        // A search ran only when there was one to run, and none is left behind.
        EXPECT_EQ(c.searched, way.size() > 2) << c.what;
        EXPECT_EQ(0, sheet_->getPathRequests()->count()) << c.what;
    }
}

// A walk stopped while its search runs gives the search back.
TEST_F(GoalWalkTest, AStoppedWalkGivesItsSearchBack) {
    placeWalker(0.4f, 0.5f);
    GoalWalk walk;
    const float goal[3] = {5.2f, 0.0f, 0.5f};
    walk.start(FixedName::fromText("walker_go"), goal, 0.0f);
    EXPECT_EQ(GoalWalk::State::kSearching, walk.step(walker_, 0.1f));
    EXPECT_EQ(1, sheet_->getPathRequests()->count());
    walk.stop();
    EXPECT_EQ(GoalWalk::State::kIdle, walk.state());
    EXPECT_EQ(0, sheet_->getPathRequests()->count());
}

}  // namespace
}  // namespace vireo::field
