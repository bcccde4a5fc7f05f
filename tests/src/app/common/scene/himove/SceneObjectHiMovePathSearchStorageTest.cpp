// The path-find route: route points over a graph written by the path data writer and loaded
// into a current data sheet's path search, the cursor and its states, peeks, export and the
// current and last positions.
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneIndexPathSearch.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchStorage.h>
#include <gtest/gtest.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/PathDataWriter.h>

#include "../SceneMapServicesFixture.h"

#include <string>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Node i of block 0 lies at kNodes[i].
constexpr float kNodes[5][3] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 1}, {6, 1, 3}, {8, 0, 3}};

class PathSearchStorageTest : public MapServicesTest {
protected:
    void SetUp() override {
        MapServicesTest::SetUp();
        std::string text = "block 0 route\n";
        for (const auto& n : kNodes)
            text += "node " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]) + "\n";
        text += "edge 0 1\nedge 1 2\nedge 2 3\nedge 3 4\n";
        std::string error;
        ASSERT_TRUE(fixtures::parsePathText(text, &graph_, &error)) << error;
        file_ = fixtures::writeMeshNodeFile(graph_);
        resource_ = fixtures::writePathResource(graph_.blocks);
        setCurrentDataSheet(sheet_.get());
        ASSERT_TRUE(sheet_->loadPathData(file_.data(), std::uint32_t(file_.size())));
        std::uint32_t words[7];
        for (int w = 0; w < 7; ++w)
            words[w] = std::uint32_t(resource_[20 + 4 * w]) | std::uint32_t(resource_[21 + 4 * w]) << 8 |
                       std::uint32_t(resource_[22 + 4 * w]) << 16 | std::uint32_t(resource_[23 + 4 * w]) << 24;
        block_ = new AttributeInfoToNodeId(resource_.data(), words, graph_.blocks[0].collisionVersion, 0);
        block_->pathSize = std::uint32_t(resource_.size());
        ASSERT_TRUE(sheet_->getPathSearch(0)->checkBlockVersion(0, block_));
    }
    void TearDown() override {
        sheet_->unloadPathData();
        delete block_;
        setCurrentDataSheet(nullptr);
        MapServicesTest::TearDown();
    }
    // A route over nodes 0..n-1, each reached by link i - 1.
    static void fill(PathSearchStorageManager& route, std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i) route.setPoint(i, std::int32_t(fixtures::pathId(0, std::uint32_t(i))), i - 1);
    }
    static void expectNode(const Vector& p, std::int32_t i, float w = 1.0f) {
        EXPECT_FLOAT_EQ(p.x, kNodes[i][0]) << i;
        EXPECT_FLOAT_EQ(p.y, kNodes[i][1]) << i;
        EXPECT_FLOAT_EQ(p.z, kNodes[i][2]) << i;
        EXPECT_FLOAT_EQ(p.w, w) << i;
    }

    fixtures::PathGraphDesc graph_;
    fixtures::Bytes file_;
    fixtures::Bytes resource_;
    AttributeInfoToNodeId* block_ = nullptr;
};

TEST_F(PathSearchStorageTest, RoutePointsReadTheirNodesAndUnknownNodesReadAsOrigin) {
    PathDataLocalStorageOnlyNodeId point;
    EXPECT_EQ(-1, point.getNodeId());
    Vector p;
    float weight = 0.0f;
    for (std::int32_t id : {-1, std::int32_t(fixtures::pathId(0, 9)), std::int32_t(fixtures::pathId(3, 0))}) {
        point.setNodeId(id);
        EXPECT_FALSE(point.getPosition(&p)) << id;
        EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0 && p.w == 1) << id;
        EXPECT_FALSE(point.getWeight(&weight)) << id;
        EXPECT_FLOAT_EQ(1.0f, weight);
    }
    point.setNodeId(std::int32_t(fixtures::pathId(0, 3)));
    EXPECT_TRUE(point.getPosition(&p));
    expectNode(p, 3);
    EXPECT_TRUE(point.getWeight(&weight));
    // Without a current data sheet there is no path search to ask.
    setCurrentDataSheet(nullptr);
    EXPECT_FALSE(point.getPosition(&p));
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0 && p.w == 1);
    setCurrentDataSheet(sheet_.get());
    EXPECT_EQ(1, hiMoveInstanceCount(HiMoveCounter::PathDataLocalStorageOnlyNodeId));
}

TEST_F(PathSearchStorageTest, CurrentPositionFollowsTheCursorRules) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    EXPECT_EQ(100, route.getCapacity());
    EXPECT_EQ(100, hiMoveInstanceCount(HiMoveCounter::PathDataLocalStorageOnlyNodeId));
    EXPECT_TRUE(route.needsRebuild());
    EXPECT_FALSE(route.isFinished());
    Vector p = route.getCurrentPosition();
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0 && p.w == 0);  // empty: zero vector
    p = route.getLastPosition();
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0 && p.w == 0);

    fill(route, 1);  // one point: that point for any cursor
    for (int moves = 0; moves < 3; ++moves) {
        expectNode(route.getCurrentPosition(), 0);
        route.moveNext();
    }
    route.cancelBuild();
    EXPECT_EQ(0, route.getCount());
    EXPECT_EQ(0, route.getCursor());

    fill(route, 4);
    expectNode(route.getCurrentPosition(), 1);  // the first point is the start
    expectNode(route.getLastPosition(), 3);
    struct Case {
        std::int32_t cursor, expectedNode;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {9, 3}};
    for (const Case& c : cases) {
        route.moveFirst();
        for (std::int32_t i = 0; i < c.cursor; ++i) route.moveNext();
        expectNode(route.getCurrentPosition(), c.expectedNode);
    }
}

TEST_F(PathSearchStorageTest, CursorMovesReportTheirStates) {
    PathSearchStorageManager route(8);
    fill(route, 3);
    route.moveLast();
    EXPECT_EQ(6, route.getState());
    EXPECT_EQ(2, route.getCursor());
    EXPECT_FALSE(route.moveNext());  // past the end: one past the last point
    EXPECT_EQ(3, route.getState());
    EXPECT_EQ(3, route.getCursor());
    EXPECT_FALSE(route.isCursorValid());
    expectNode(route.getCurrentPosition(), 2);
    EXPECT_TRUE(route.movePrev());
    EXPECT_EQ(2, route.getState());
    route.moveFirst();
    EXPECT_EQ(5, route.getState());
    EXPECT_TRUE(route.moveNext());
    EXPECT_EQ(1, route.getState());
    route.moveFirst();
    EXPECT_FALSE(route.movePrev());  // before the start
    EXPECT_EQ(4, route.getState());
    EXPECT_EQ(-1, route.getCursor());
    EXPECT_TRUE(route.moveByFlag(true));
    EXPECT_EQ(0, route.getCursor());
    route.resetCursor();
    EXPECT_EQ(0, route.getCursor());
}

TEST_F(PathSearchStorageTest, PeeksLeaveCursorAndStateWhetherOrNotThePointExists) {
    PathSearchStorageManager route(8);
    fill(route, 3);
    struct Case {
        std::int32_t cursor;
        bool prev, next, afterNext;
    } cases[] = {{0, false, true, true}, {1, true, true, false}, {2, true, false, false}};
    for (const Case& c : cases) {
        route.moveFirst();
        for (std::int32_t i = 0; i < c.cursor; ++i) route.moveNext();
        const std::int32_t state = route.getState();
        Vector p;
        EXPECT_EQ(c.prev, route.peekPrev(&p)) << c.cursor;
        if (c.prev) expectNode(p, c.cursor - 1);
        EXPECT_EQ(c.next, route.peekNext(&p)) << c.cursor;
        if (c.next) expectNode(p, c.cursor + 1);
        EXPECT_EQ(c.afterNext, route.peekAfterNext(&p)) << c.cursor;
        if (c.afterNext) expectNode(p, c.cursor + 2);
        EXPECT_EQ(c.cursor, route.getCursor());
        EXPECT_EQ(state, route.getState());
    }
    PathDataLocalStorageOnlyNodeId copy;
    route.moveLast();
    EXPECT_TRUE(route.copyCurrentPoint(&copy));
    EXPECT_EQ(std::int32_t(fixtures::pathId(0, 2)), copy.getNodeId());
    EXPECT_EQ(1, copy.getLinkId());
}

TEST_F(PathSearchStorageTest, ExportGivesAtMostCountPointsAndAlwaysTheCursor) {
    PathSearchStorageManager route(8);
    Vector out[6];
    std::int32_t cursor = 99;
    EXPECT_EQ(0, route.exportPoints(out, 6, &cursor));
    EXPECT_EQ(0, cursor);
    fill(route, 4);
    route.moveNext();
    route.moveNext();
    EXPECT_EQ(4, route.exportPoints(out, 6, &cursor));
    EXPECT_EQ(2, cursor);
    for (std::int32_t i = 0; i < 4; ++i) expectNode(out[i], i, 1.0f);
    EXPECT_EQ(2, route.exportPoints(out, 2, &cursor));
}

TEST_F(PathSearchStorageTest, CallerErrorsStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PathSearchStorageManager route(2);
    fill(route, 2);
    EXPECT_DEATH(route.getPoint(2), "");
    EXPECT_DEATH(route.setPoint(-1, 0, 0), "");
    route.moveFirst();
    route.movePrev();
    EXPECT_DEATH(route.getCurrentPosition(), "");
    route.allocatePoints(0);
    EXPECT_EQ(0, route.getCapacity());
    EXPECT_DEATH(route.getPoint(0), "");
}

}  // namespace
}  // namespace vireo::scene::test
