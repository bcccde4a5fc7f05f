// The path-search front end over the scene's path search: a graph written with the path data
// writer, a fake ground whose strips map to its nodes, actors of a real scene as movers, and
// the request list's frames run by hand. The node cache is the actor's own, shared with the
// scene's route builder; the move controls' entries go through the installed services.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldScenePathNetwork.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchStorage.h>
#include <app/common/scene/himove/SceneFieldPathEntries.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PathStripFixture.h"

namespace vireo::field {
namespace {

using scene::AttributeInfoToNodeId;
using scene::test::FakeWorld;
using Varn::Kiva::Engine::Math::Vector;

std::uint32_t node(std::uint32_t i) {
    return fixtures::pathId(0, i);
}

class FieldScenePathNetworkTest : public test::PathStripTest {
protected:
    void SetUp() override {
        // Ground strip t (x in [t, t + 1)) maps to node t at (t + 0.5, 0, 0.5); 0..4 chained,
        // node 2 marked no-avoid (bit 24) with attribute bits 23 and 31 as well; node 1 names
        // node 3 as its entry, node 4 a node that does not exist.
        std::string text = "block 0 walk collision 3\nmesh 0x7FFF 0 1 2 3 4 5 6\n";
        for (int i = 0; i < 7; ++i)
            text +=
                "node " + std::to_string(i) + ".5 0 0.5 run 1" + (i == 2 ? " attr 0x81800000" : "") +
                (i == 1 ? " alt 3" : i == 4 ? " alt 9" : "") + "\n";
        text += "edge 0 1\nedge 1 2\nedge 2 3\nedge 3 4\n";
        setUpGraph(text);
        if (HasFatalFailure()) return;
        scene_ = new scene::Scene;
        walker_ = actorAt("walker", 0.4f);
        installFieldPathEntries();
    }
    void TearDown() override {
        scene::setFieldPathEntryServices({});
        if (sheet_) sheet_->getPathRequests()->clearAll();
        delete scene_;
        PathStripTest::TearDown();
    }
    scene::SceneActor* actorAt(const char* name, float x) {
        scene::SceneActor* a = scene_->findActor(scene_->createObject(scene::kSceneObjectActor));
        EXPECT_NE(nullptr, a);
        a->rename(FixedName::fromText(name));
        place(a, x);
        return a;
    }
    static void place(scene::SceneObject* o, float x) { o->setPosition(Vector(x, 0.0f, 0.5f, 1.0f), true); }
    static FixedName key(const char* text) { return FixedName::fromText(text); }

    scene::Scene* scene_ = nullptr;
    scene::SceneActor* walker_ = nullptr;
};

TEST_F(FieldScenePathNetworkTest, TheStartNodeIsKeptInTheActorsOwnCacheWhichTheSceneShares) {
    FieldPathSearch& front = fieldPathSearch();
    EXPECT_EQ(node(0), front.findStartNode(walker_));
    const scene::SceneActor::PathNodeCache c = walker_->cachedPathNode();
    ASSERT_TRUE(c.set);
    EXPECT_EQ(std::int32_t(node(0)), c.node);
    EXPECT_EQ(0, c.block);
    EXPECT_FLOAT_EQ(0.4f, c.position.x);
    // The mesh the scene's own look-up would use: the scene's route builder takes the entry.
    std::int32_t mesh = -1, block = -1;
    ASSERT_NE(nullptr,
              sheet_->getPathSearch(0)->castForGroundMesh(
                  Vector(0.4f, 2.0f, 0.5f, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f), 20.0f, &mesh, &block));
    EXPECT_EQ(mesh, c.meshIndex);

    // A node the scene cached is what the field answers while the actor stays within 2 m
    // (exactly 2 counts), though another node lies under it.
    walker_->setCachedPathNode(Vector(0.5f, 0.0f, 0.5f, 1.0f), std::int32_t(node(1)), mesh, 0,
                               sheet_->getPathSearch(0)->queryNodeAttributes(node(1)));
    place(walker_, 2.5f);
    EXPECT_EQ(node(1), front.findStartNode(walker_));
    place(walker_, 2.5078125f);
    EXPECT_EQ(node(2), front.findStartNode(walker_));  // a little farther: looked up again
    // The attribute word of the node is kept with bit 31 cleared.
    EXPECT_EQ(0x01800000u, walker_->cachedPathNode().attributes);
    place(walker_, 3.6f);
    EXPECT_EQ(node(2), front.findStartNode(walker_));  // 1.09 m on: still the cached node
    place(walker_, 4.6f);
    EXPECT_EQ(node(4), front.findStartNode(walker_));
    EXPECT_EQ(std::int32_t(node(4)), walker_->cachedPathNode().node);
    // Off the ground there is no node, and nothing is cached.
    walker_->clearCachedPathNode();
    place(walker_, -3.0f);
    EXPECT_EQ(PathSearchNetwork::kNoNode, front.findStartNode(walker_));
    EXPECT_FALSE(walker_->cachedPathNode().set);
}

TEST_F(FieldScenePathNetworkTest, APathToAPositionRunsOnTheScenesSearchAndAnswersItsLengthAndWaypoint) {
    FieldPathSearch& front = fieldPathSearch();
    PathToPositionRequest r;
    r.key = key("walker_go");
    r.target[0] = 4.4f, r.target[1] = 0.0f, r.target[2] = 0.5f;
    r.mover = walker_;
    ASSERT_TRUE(front.requestPathToPosition(r));
    EXPECT_FALSE(front.requestPathToPosition(r));  // a key already queued
    float m[16];
    bool waypoint = true;
    float remaining = -1.0f;
    EXPECT_FALSE(front.queryPathSearch(r.key, walker_, false, m, &waypoint, &remaining, nullptr));  // running
    runFrames();
    ASSERT_TRUE(front.queryPathSearch(r.key, walker_, false, m, &waypoint, &remaining, nullptr));
    EXPECT_TRUE(waypoint);
    // Four links of 1 m, and the 0.1 m from the start node to the walker.
    EXPECT_NEAR(4.1f, remaining, 1e-4f);
    const std::int32_t before = front.traceCount();
    // The chain runs forward from the start node: its first node is the waypoint, avoidance
    // or not.
    const float obstacle[1][3] = {{4.5f, 0.0f, 0.5f}};
    const float radius[1] = {0.5f};
    PathAvoidOptions options;
    options.count = 1, options.positions = obstacle, options.radii = radius;
    ASSERT_TRUE(front.queryPathSearch(r.key, walker_, true, m, &waypoint, nullptr, &options));
    EXPECT_EQ(before + 1, front.traceCount());
    EXPECT_FLOAT_EQ(0.5f, m[12]);
    EXPECT_FLOAT_EQ(0.5f, m[14]);
    EXPECT_FALSE(sheet_->getPathRequests()->contains(r.key));  // released
    // A goal off the ground posts nothing.
    r.target[0] = -4.0f;
    EXPECT_FALSE(front.requestPathToPosition(r));
    EXPECT_EQ(0, sheet_->getPathRequests()->count());
}

// An away search that keeps its own order leaves its chain running back from its end node:
// the avoiding waypoint walks it from there.
TEST_F(FieldScenePathNetworkTest, AChainRunningBackFromItsEndIsWalkedAroundObstacles) {
    const float along[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(
        sheet_->getPathRequests()->addAway(node(0), along, 0, 3.5f, key("walker_away"), 0, 0, 0, 1, 0));
    runFrames();
    const float obstacle[1][3] = {{4.5f, 0.0f, 0.5f}};
    const float radius[1] = {0.5f};
    PathAvoidOptions options;
    options.count = 1, options.positions = obstacle, options.radii = radius;
    float m[16];
    bool waypoint = false;
    float remaining = -1.0f;
    ASSERT_TRUE(fieldPathSearch().queryPathSearch(key("walker_away"), walker_, true, m, &waypoint, &remaining,
                                                  &options));
    EXPECT_TRUE(waypoint);
    // From node 4 back to node 0, then to the walker.
    EXPECT_NEAR(4.1f, remaining, 1e-4f);
    // Node 2's segment is never sampled (no-avoid), and the first point clear of the obstacle
    // by its radius + 2 is node 1.
    EXPECT_FLOAT_EQ(1.5f, m[12]);
    EXPECT_FLOAT_EQ(0.5f, m[14]);
}

TEST_F(FieldScenePathNetworkTest, TheMoveControlsEntriesRegisterRequestQueryAndRelease) {
    scene::FieldPathEntryAnswer answer;
    // An entry from the walker toward a point: its remaining length and destination.
    ASSERT_TRUE(scene::registerPathSearchEntry(key("walker_m"), Vector(4.4f, 0.0f, 0.5f, 1.0f), 0x7FFFFFFu, 0,
                                               walker_));
    EXPECT_FALSE(scene::queryPathSearchEntry(key("walker_m"), walker_, true, &answer));
    runFrames();
    ASSERT_TRUE(scene::queryPathSearchEntry(key("walker_m"), walker_, true, &answer));
    EXPECT_TRUE(answer.found);
    EXPECT_NEAR(4.1f, answer.remaining, 1e-4f);
    EXPECT_FLOAT_EQ(4.5f, answer.destination.x);
    EXPECT_FALSE(sheet_->getPathRequests()->contains(key("walker_m")));

    // A destination along a direction, at least the distance away.
    ASSERT_TRUE(scene::requestPathSearchEntry(key("walker_XX"), Vector(0.5f, 0.0f, 0.5f, 1.0f),
                                              Vector(1.0f, 0.0f, 0.0f, 0.0f), 2.5f));
    runFrames();
    ASSERT_TRUE(scene::queryPathSearchEntry(key("walker_XX"), walker_, true, &answer));
    EXPECT_TRUE(answer.found);
    EXPECT_GE(answer.destination.x, 3.0f);
    EXPECT_FLOAT_EQ(0.5f, answer.destination.z);

    // A key nobody registered: finished without a destination. A release removes the entry.
    ASSERT_TRUE(scene::queryPathSearchEntry(key("nobody"), walker_, true, &answer));
    EXPECT_FALSE(answer.found);
    ASSERT_TRUE(
        scene::registerPathSearchEntry(key("walker_t"), Vector(4.4f, 0.0f, 0.5f, 1.0f), 0, 0, walker_));
    scene::releasePathSearchEntry(key("walker_t"));
    EXPECT_EQ(0, sheet_->getPathRequests()->count());
    // An entry from a mover off the ground is not registered.
    place(walker_, -3.0f);
    walker_->clearCachedPathNode();
    EXPECT_FALSE(
        scene::registerPathSearchEntry(key("walker_m"), Vector(4.4f, 0.0f, 0.5f, 1.0f), 0, 0, walker_));
}

// Requests from a mover or a position run as between searches toward the node under the
// target; the snap starts from the node's named entry when that exists. The area and radius
// change nothing the scene searches.
TEST_F(FieldScenePathNetworkTest, RequestsFromAnObjectOrAPositionRunOnTheScenesSearch) {
    FieldPathSearch& front = fieldPathSearch();
    scene::PathSearchRequestList* list = sheet_->getPathRequests();
    struct Case {
        const char* name;
        bool fromObject;
        float start;  // the mover's or the start position's x
        bool snap;
        std::int32_t area;
        float target;
        bool posted;
        std::uint32_t startNode, goalNode;
    };
    const Case cases[] = {
        {"obj", true, 0.4f, false, 0, 4.4f, true, node(0), node(4)},
        {"obj_snap", true, 1.4f, true, 7, 0.2f, true, node(3), node(0)},
        {"obj_snap_bad", true, 4.6f, true, 0, 1.5f, true, node(4), node(1)},  // entry 9 does not exist
        {"pos", false, 2.5f, false, 3, 4.4f, true, node(2), node(4)},
        {"pos_snap", false, 1.5f, true, 0, 4.4f, true, node(3), node(4)},
        {"pos_off", false, -3.0f, false, 0, 4.4f, false, 0, 0},  // no start node
        {"goal_off", true, 0.4f, false, 0, -4.0f, false, 0, 0},  // no goal node
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AreaPathRequest r;
        r.key = key(c.name);
        r.target[0] = c.target, r.target[2] = 0.5f;
        r.snap = c.snap;
        r.area = c.area;
        r.radius = 3.0f;
        r.valueA = 0x10, r.valueB = 1;
        walker_->clearCachedPathNode();
        place(walker_, c.start);
        r.mover = walker_;
        r.start[0] = c.start, r.start[2] = 0.5f;
        EXPECT_EQ(c.posted, c.fromObject ? front.requestPathFromObject(r) : front.requestPathFromPosition(r));
        ASSERT_EQ(c.posted, list->contains(r.key));
        if (!c.posted) continue;
        EXPECT_FALSE(front.requestPathFromObject(r)) << "a key already queued";
        runFrames();
        const scene::PathSearchItem* item = list->findFinished(r.key);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(c.startNode, item->start);
        EXPECT_EQ(c.goalNode, item->goal);
        EXPECT_EQ(0u, item->kind);
        EXPECT_EQ(0x7FFFFFFu, item->requiredAttributes);
        EXPECT_EQ(0x10u, item->forbiddenAttributes);
        EXPECT_EQ(1, item->restrictedAllowance);
        list->remove(r.key);
    }
    // A posted request runs to its goal like any other.
    AreaPathRequest r;
    r.key = key("mount_go");
    r.target[0] = 4.4f, r.target[2] = 0.5f;
    walker_->clearCachedPathNode();
    place(walker_, 0.4f);
    r.mover = walker_;
    ASSERT_TRUE(front.requestPathFromObject(r));
    runFrames();
    float m[16];
    bool waypoint = false;
    float remaining = -1.0f;
    ASSERT_TRUE(front.queryPathSearch(r.key, walker_, true, m, &waypoint, &remaining, nullptr));
    EXPECT_TRUE(waypoint);
    EXPECT_NEAR(4.1f, remaining, 1e-4f);
    EXPECT_EQ(0, list->count());
}

}  // namespace
}  // namespace vireo::field
