// The path-find route: route points over a graph written by the path data writer and loaded
// into a current data sheet's path search, the cursor and its states, peeks, export and the
// current and last positions.
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/scene/datasheet/ScenePathSearch.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>
#include <app/common/scene/himove/SceneObjectHiMoveKinds.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchSolver.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsPathSearchStorage.h>
#include <util/lib_sys/DebugOptions.h>
#include <gtest/gtest.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/PathDataWriter.h>

#include "../datasheet/PathFixture.h"
#include "../SceneMapServicesFixture.h"
#include "HiMoveFixture.h"

#include <string>
#include <vector>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Vector;

// Node i of block 0 lies at kNodes[i].
constexpr float kNodes[5][3] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 1}, {6, 1, 3}, {8, 0, 3}};

// The base of the path fixtures. SetUp turns graphText() into a path data file and one resource
// block, loads both into the sheet and makes that sheet current, because route points ask the
// current sheet for their node's position. Derived fixtures change the graph by overriding
// graphText(); SetUp runs after construction, so the call reaches their override.
class PathSearchStorageTest : public MapServicesTest {
protected:
    void SetUp() override {
        MapServicesTest::SetUp();
        std::string text = graphText();
        std::string error;
        ASSERT_TRUE(fixtures::parsePathText(text, &graph_, &error)) << error;
        file_ = fixtures::writeMeshNodeFile(graph_);
        resource_ = fixtures::writePathResource(graph_.blocks);
        setCurrentDataSheet(sheet_.get());
        ASSERT_TRUE(sheet_->loadPathData(file_.data(), std::uint32_t(file_.size())));
        // Seven little-endian 32-bit words are read out of bytes 20 to 47 of the resource,
        // independent of the host's byte order. For w = 6 the bytes are 44 to 47; bytes 78 56 34
        // 12 would give 0x12345678.
        std::uint32_t words[7];
        for (int w = 0; w < 7; ++w)
            words[w] = std::uint32_t(resource_[20 + 4 * w]) | std::uint32_t(resource_[21 + 4 * w]) << 8 |
                       std::uint32_t(resource_[22 + 4 * w]) << 16 | std::uint32_t(resource_[23 + 4 * w]) << 24;
        block_ = new AttributeInfoToNodeId(resource_.data(), words, graph_.blocks[0].collisionVersion, 0);
        // The constructor is not given the size of the resource, so it is set by hand before the
        // block is handed to the path search.
        block_->pathSize = std::uint32_t(resource_.size());
        ASSERT_TRUE(sheet_->getPathSearch(0)->checkBlockVersion(0, block_));
    }
    // The path data is unloaded before the block made for it is deleted. Googletest runs TearDown
    // even when an ASSERT stopped SetUp early; block_ is then still null, and deleting null does
    // nothing.
    void TearDown() override {
        sheet_->unloadPathData();
        delete block_;
        setCurrentDataSheet(nullptr);
        MapServicesTest::TearDown();
    }
    // Nodes 0..4 in a chain, node 5 apart from them.
    virtual std::string graphText() const {
        std::string text = "block 0 route\n";
        // The coordinates come from kNodes, the same table expectNode() compares with, so the
        // graph and the expected values cannot drift apart. Node 5 at (30, 0, 30) gets no edge and
        // serves as a goal that exists but cannot be reached.
        for (const auto& n : kNodes)
            text += "node " + std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]) + "\n";
        return text + "node 30 0 30\nedge 0 1\nedge 1 2\nedge 2 3\nedge 3 4\n";
    }
    // A route over nodes 0..n-1, each reached by link i - 1.
    static void fill(PathSearchStorageManager& route, std::int32_t n) {
        // Point 0 gets link -1, meaning no link led to it; point 3, for example, gets link 2. The
        // points are set directly, so no builder or request is involved and the cursor can be
        // tested on its own.
        for (std::int32_t i = 0; i < n; ++i) route.setPoint(i, std::int32_t(fixtures::pathId(0, std::uint32_t(i))), i - 1);
    }
    // Valid for the graph of this class and for i from 0 to 4, since it reads kNodes. Fixtures
    // that override graphText() have nodes elsewhere and compare coordinates themselves. The
    // default w of 1 tells a real position from the all-zero vector of an empty route.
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
    // Three ways for a node to be unknown: the id of a fresh point, index 9 in a block of six
    // nodes, and a block that was not loaded. In all three the outputs are still written, with the
    // origin at w = 1 and a weight of 1; weight starts at 0 so that the first round proves the
    // write.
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
    // The instance counter follows the points that are alive, and here the local one is the sole
    // point.
    EXPECT_EQ(1, hiMoveInstanceCount(HiMoveCounter::PathDataLocalStorageOnlyNodeId));
}

TEST_F(PathSearchStorageTest, CurrentPositionFollowsTheCursorRules) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    EXPECT_EQ(100, route.getCapacity());
    // The route allocates its whole capacity at construction: 100 points exist while the route
    // itself is still empty.
    EXPECT_EQ(100, hiMoveInstanceCount(HiMoveCounter::PathDataLocalStorageOnlyNodeId));
    EXPECT_TRUE(route.needsRebuild());
    EXPECT_FALSE(route.isFinished());
    Vector p = route.getCurrentPosition();
    // An empty route answers with w = 0, whereas a point with an unknown node answers with the
    // origin at w = 1. A caller can tell the two apart by w.
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0 && p.w == 0);  // empty: zero vector
    p = route.getLastPosition();
    EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0 && p.w == 0);

    fill(route, 1);  // one point: that point for any cursor
    for (int moves = 0; moves < 3; ++moves) {
        expectNode(route.getCurrentPosition(), 0);
        route.moveNext();
    }
    // Cancelling empties the route and puts the cursor back to 0, which the checks after the next
    // fill() depend on.
    route.cancelBuild();
    EXPECT_EQ(0, route.getCount());
    EXPECT_EQ(0, route.getCursor());

    fill(route, 4);
    // With more than one point, cursor 0 reads point 1, as point 0 is where the owner already
    // stands. Cursors 0 and 1 therefore give the same position.
    expectNode(route.getCurrentPosition(), 1);  // the first point is the start
    expectNode(route.getLastPosition(), 3);
    struct Case {
        std::int32_t cursor, expectedNode;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {9, 3}};
    // Any cursor beyond the last index reads the last point: with four points, moving on four or
    // nine times from the first still gives node 3. Reading past the end is allowed, while a
    // cursor before the start is an error.
    for (const Case& c : cases) {
        route.moveFirst();
        for (std::int32_t i = 0; i < c.cursor; ++i) route.moveNext();
        expectNode(route.getCurrentPosition(), c.expectedNode);
    }
}

// The state tells how the last cursor move ended: 1 after a step forward, 2 after a step back, 3
// after running past the end, 4 after running before the start, 5 after moveFirst() and 6 after
// moveLast(). A failed move still moves the cursor, to 3 or -1 for three points, so one move the
// other way brings it back onto the route.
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
    // From -1, the flag true acts as a step forward and lands on point 0.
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
        // The state is taken after positioning, since it depends on the row: 5 when moveFirst()
        // was the last move, 1 when moveNext() was. The peeks must leave either one as it is.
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
    // The copy carries the link along with the node: point 2 was reached by link 1.
    EXPECT_EQ(1, copy.getLinkId());
}

TEST_F(PathSearchStorageTest, ExportGivesAtMostCountPointsAndAlwaysTheCursor) {
    PathSearchStorageManager route(8);
    Vector out[6];
    // 99 is no possible cursor here, so reading 0 afterwards proves that the cursor is written
    // even when there is no point to export.
    std::int32_t cursor = 99;
    EXPECT_EQ(0, route.exportPoints(out, 6, &cursor));
    EXPECT_EQ(0, cursor);
    fill(route, 4);
    route.moveNext();
    route.moveNext();
    EXPECT_EQ(4, route.exportPoints(out, 6, &cursor));
    EXPECT_EQ(2, cursor);
    for (std::int32_t i = 0; i < 4; ++i) expectNode(out[i], i, 1.0f);
    // A buffer shorter than the route limits the export: two of the four points are given and the
    // return value is 2, not the length of the route.
    EXPECT_EQ(2, route.exportPoints(out, 2, &cursor));
}

TEST_F(PathSearchStorageTest, CallerErrorsStopTheProgram) {
    // In this style googletest starts the test program again for each death check and runs the
    // test body up to that statement, so the lines before it must be repeatable. The empty pattern
    // accepts any message.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PathSearchStorageManager route(2);
    fill(route, 2);
    EXPECT_DEATH(route.getPoint(2), "");
    EXPECT_DEATH(route.setPoint(-1, 0, 0), "");
    route.moveFirst();
    // This puts the cursor at -1. Reading the current position there stops the program, unlike a
    // cursor past the end, which reads the last point.
    route.movePrev();
    EXPECT_DEATH(route.getCurrentPosition(), "");
    // With a capacity of zero even index 0 is out of range.
    route.allocatePoints(0);
    EXPECT_EQ(0, route.getCapacity());
    EXPECT_DEATH(route.getPoint(0), "");
}

// Adds the request side: a builder posts a request under key_, the test runs the list by hand, and
// the next poll fetches the result. Since searches run only inside runSearches(), a test can look
// at the list between the posting and the search.
class PathRequestTest : public PathSearchStorageTest {
protected:
    // Frames of the request list until key's request is done (at most 20).
    void runSearches() {
        PathSearchRequestList* list = sheet_->getPathRequests();
        // Ends as soon as a finished result lies under key_. When nothing was posted under that
        // key the loop simply runs its 20 frames, which is why buildRoute() may call it after any
        // unfinished step.
        for (int frame = 0; frame < 20 && list->findFinished(key_) == nullptr; ++frame) {
            list->assignSlots();
            for (std::int32_t slot = 0; slot < PathSearchRequestList::kSlots; ++slot) list->processSlot(slot);
        }
    }
    // In block 0 the id equals the bare node index, so the tests can compare routes with lists
    // such as {0, 1, 2, 3, 4}.
    static std::uint32_t node(std::uint32_t i) { return fixtures::pathId(0, i); }
    std::vector<std::int32_t> routeNodes(const PathSearchStorageManager& route) const {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < route.getCount(); ++i) out.push_back(route.getPoint(i).getNodeId());
        return out;
    }
    // Polls with the owner at the origin unless a test says otherwise. The vector after the owner
    // is +x, the direction in which the nodes of these graphs run, so nodes with a smaller x than
    // the owner count as behind it.
    std::int32_t poll(PathSearchStorageBuilder& builder, PathSearchStorageManager& route, bool* failed,
                      Vector owner = Vector(0, 0, 0, 1)) {
        return builder.poll(&route, owner, Vector(1, 0, 0, 0), PathSearchRequestList::kDefaultBetweenMask, 0, failed);
    }
    FixedName key_ = FixedName::fromText("npc_walker01");
};

TEST_F(PathRequestTest, AFoundPathIsCopiedWithItsLinksAndTheRequestReleased) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    PathSearchStorageBuilder builder;
    PathSearchRequestList* list = sheet_->getPathRequests();
    builder.buildBetween(key_, std::int32_t(node(0)), std::int32_t(node(4)));
    // Starts as true so that the check below proves that poll() clears it when the request is
    // posted.
    bool failed = true;
    EXPECT_EQ(0, poll(builder, route, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(PathSearchStorageBuilder::kPosted, builder.searchState);
    EXPECT_TRUE(list->contains(key_));
    // The same goal again keeps the posted request; the list takes no second one under the key.
    builder.buildBetween(key_, std::int32_t(node(0)), std::int32_t(node(4)));
    EXPECT_EQ(PathSearchStorageBuilder::kPosted, builder.searchState);
    EXPECT_FALSE(list->addBetween(node(0), node(4), 0, key_, PathSearchRequestList::kDefaultBetweenMask, 0, 0));
    EXPECT_EQ(1, list->count());
    EXPECT_EQ(0, poll(builder, route, &failed));  // not searched yet
    runSearches();
    // The poll that copies the path still answers 0 although the state is already finished and the
    // request is gone. The ready answer comes with the poll after it, so a caller needs three
    // polls: post, copy, ready.
    EXPECT_EQ(0, poll(builder, route, &failed));
    EXPECT_EQ(PathSearchStorageBuilder::kFinished, builder.searchState);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4}), routeNodes(route));
    EXPECT_EQ(-1, route.getPoint(0).getLinkId());
    for (std::int32_t i = 1; i < 5; ++i) EXPECT_EQ(i - 1, route.getPoint(i).getLinkId()) << i;
    EXPECT_FALSE(list->contains(key_));
    EXPECT_EQ(PathSearchStorageBuilder::kPollReady, poll(builder, route, &failed));
    expectNode(route.getLastPosition(), 4);
}

TEST_F(PathRequestTest, LeadingNodesBehindTheOwnerAreDropped) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    PathSearchStorageBuilder builder;
    builder.buildBetween(key_, std::int32_t(node(0)), std::int32_t(node(4)));
    bool failed = false;
    // The owner stands at x = 1.5, between node 0 at 0 and node 1 at 2. Node 0 is behind it and is
    // left out, so the owner does not turn back to the start of the path.
    poll(builder, route, &failed, Vector(1.5f, 0, 0, 1));
    runSearches();
    poll(builder, route, &failed, Vector(1.5f, 0, 0, 1));
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4}), routeNodes(route));
    // The first remaining point keeps the link that led to it, link 0 from node 0 to node 1. It is
    // not reset to -1, so the first point of a route may have a link.
    EXPECT_EQ(0, route.getPoint(0).getLinkId());
}

// Two outcomes that end without a usable search result. Equal start and goal give a route of one
// point at the first poll and post nothing; a goal that cannot be reached gives failed, an empty
// route and a released request.
TEST_F(PathRequestTest, StartUnderTheGoalNeedsNoSearchAndANoPathResultFails) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    PathSearchStorageBuilder builder;
    PathSearchRequestList* list = sheet_->getPathRequests();
    builder.buildBetween(key_, std::int32_t(node(2)), std::int32_t(node(2)));
    bool failed = true;
    EXPECT_EQ(PathSearchStorageBuilder::kPollReady, poll(builder, route, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(0, list->count());
    EXPECT_EQ((std::vector<std::int32_t>{2}), routeNodes(route));
    // Node 5 has no edges: the search finds nothing and the builder goes idle.
    route.cancelBuild();
    builder.buildBetween(key_, std::int32_t(node(0)), std::int32_t(node(5)));
    EXPECT_EQ(0, poll(builder, route, &failed));  // the new goal posts a search
    runSearches();
    EXPECT_EQ(0, poll(builder, route, &failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(PathSearchStorageBuilder::kIdle, builder.searchState);
    EXPECT_EQ(0, route.getCount());
    EXPECT_EQ(0, list->count());
}

TEST_F(PathRequestTest, CancellingRemovesThePostedRequest) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    PathSearchRequestList* list = sheet_->getPathRequests();
    {
        // The inner scope ends the builder's life before the route's, so that the effect of its
        // destructor on the list can be checked after the brace.
        PathSearchStorageBuilder builder;
        builder.buildBetween(key_, std::int32_t(node(0)), std::int32_t(node(4)));
        bool failed = false;
        poll(builder, route, &failed);
        EXPECT_TRUE(list->contains(key_));
        builder.cancel();
        EXPECT_FALSE(list->contains(key_));
        EXPECT_EQ(PathSearchStorageBuilder::kIdle, builder.searchState);
        // No new buildBetween() is needed: cancelling drops the request but keeps the goal, so the
        // next poll posts it again.
        poll(builder, route, &failed);
        EXPECT_TRUE(list->contains(key_));
    }
    EXPECT_FALSE(list->contains(key_));  // the builder's end releases it
    // The route's own builder: cancelling the build drops the request and the route.
    PathSearchStorageBuilder* own = route.getBuilder();
    ASSERT_NE(nullptr, own);
    own->buildBetween(key_, std::int32_t(node(0)), std::int32_t(node(4)));
    bool failed = false;
    poll(*own, route, &failed);
    // Gives the route points and a cursor other than 0, so that the zeros checked after
    // cancelBuild() are its doing.
    fill(route, 3);
    route.moveNext();
    route.cancelBuild();
    EXPECT_FALSE(list->contains(key_));
    EXPECT_EQ(PathSearchStorageBuilder::kIdle, own->searchState);
    EXPECT_EQ(0, route.getCount());
    EXPECT_EQ(0, route.getCursor());
    // The local builder is gone by now; the one counted belongs to the route and lives on after
    // the cancel.
    EXPECT_EQ(1, hiMoveInstanceCount(HiMoveCounter::PathSearchStorageBuilder));
}

// Chains written into the search's dynamic info as a damaged result would leave them.
TEST_F(PathRequestTest, ACorruptChainEndsTheCopyWithAReportAndKeepsThePartialPath) {
    // copyFoundPath() walks the parent links from the start node towards the goal, here 0, 1, 2
    // and then thirdLink. The rows break the third step in three ways: a node that is its own
    // parent, an index beyond the block's six nodes, and a block that is not loaded. The walk must
    // stop, report the index and keep the nodes already copied. An id holds the block above bit
    // 20, so block 9, index 0 prints as 9 * 1048576 = 9437184.
    SceneIndexPathSearch* search = sheet_->getPathSearch(0);
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    struct Case {
        std::uint32_t thirdLink;
        const char* report;
        std::vector<std::int32_t> nodes;
    } cases[] = {
        {node(2), "経路探索インデックス[2]が等しいため探索に失敗", {0, 1, 2}},
        {fixtures::pathId(0, 50), "経路探索インデックス[50]", {0, 1, 2}},
        {fixtures::pathId(9, 0), "経路探索インデックス[9437184]", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        // All six links are reset to all ones, the value without a parent, so that nothing of the
        // row before remains in the chain.
        for (std::uint32_t i = 0; i < 6; ++i) search->getDynamicInfo(node(i))->parent = 0xFFFFFFFFu;
        search->getDynamicInfo(node(0))->parent = node(1);
        search->getDynamicInfo(node(1))->parent = node(2);
        search->getDynamicInfo(node(2))->parent = c.thirdLink;
        // Takes the output so far, so that the text searched below comes from this row's copy.
        printed();
        PathSearchStorageBuilder::copyFoundPath(&route, search, node(0), node(4), Vector(0, 0, 0, 1),
                                                Vector(1, 0, 0, 0));
        EXPECT_EQ(c.nodes, routeNodes(route)) << c.report;
        EXPECT_NE(std::string::npos, printed().find(c.report)) << c.report;
    }
}

// 105 nodes along x: the route keeps the first 100.
class LongPathTest : public PathRequestTest {
protected:
    // Node i lies at x = i and is joined to i + 1, which makes the path from 0 to 104 the whole
    // chain of 105 nodes. kNodes does not describe this graph, so expectNode() cannot be used with
    // it.
    std::string graphText() const override {
        std::string text = "block 0 long\n";
        for (int i = 0; i < 105; ++i) text += "node " + std::to_string(i) + " 0 0\n";
        for (int i = 0; i + 1 < 105; ++i) text += "edge " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
        return text;
    }
};

TEST_F(LongPathTest, APathLongerThanTheRouteFillsItAndEnds) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    PathSearchStorageBuilder builder;
    builder.buildBetween(key_, std::int32_t(node(0)), std::int32_t(node(104)));
    bool failed = false;
    poll(builder, route, &failed);
    runSearches();
    poll(builder, route, &failed);
    // Cutting the path short is no failure. The route holds nodes 0 to 99 and ends there, without
    // the goal and the four nodes before it.
    ASSERT_FALSE(failed);
    ASSERT_EQ(100, route.getCount());
    EXPECT_EQ(99, route.getPoint(99).getNodeId());
}

// Ground strips of the fake layout: triangle t covers x in [t, t + 1) and maps to node t at
// (t + 0.5, 0, 0.5). Nodes 0..4 form a chain; 5 and 6 stand alone. Walls block the sight
// rays of the high-level movement.
class PathLookUpTest : public PathRequestTest {
protected:
    // The ray functions are plain static functions without a fixture pointer, so they reach this
    // test through process-wide state: the current FakeWorld and the static wall list. That state
    // must be set for each test, and the walls are emptied because the list outlives the test that
    // filled it.
    void SetUp() override {
        PathRequestTest::SetUp();
        FakeWorld::current() = &world_;
        setPathRaycast(&FakeWorld::cast);
        MapServiceHooks hooks = mapServiceHooks();
        hooks.castLayoutRay = &castSight;
        setMapServiceHooks(hooks);
        walls() = {};
        owner_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(nullptr, owner_);
    }
    void TearDown() override {
        setPathRaycast(nullptr);
        FakeWorld::current() = nullptr;
        // The switch belongs to the process, not to the fixture. A test that turns it on may leave
        // it so; it is turned off here for the next one.
        setDebugOptionBits(kPathDiagnosticsWord, kPathDiagnosticsSwitch, false);
        PathRequestTest::TearDown();
    }
    std::string graphText() const override {
        std::string text = "block 0 walk collision 3\nmesh 0x7FFF 0 1 2 3 4 5 6\n";
        // Each node sits in the middle of its triangle, so a position lies before or after its own
        // node: x = 0.4 is before node 0 at 0.5, x = 0.6 behind it. The tests choose their starts
        // by this.
        for (int i = 0; i < 7; ++i) text += "node " + std::to_string(i) + ".5 0 0.5 run 1\n";
        return text + "edge 0 1\nedge 1 2\nedge 2 3\nedge 3 4\n";
    }
    // All positions share z = 0.5, the line on which the nodes lie, so distances in the tests are
    // differences in x unless y or z is changed.
    static Vector at(float x, float y = 0.0f) { return Vector(x, y, 0.5f, 1.0f); }
    // One build step a frame, the request list run between them, until the route is complete
    // or the search fails (at most 10 frames); the number of steps taken. posted: whether a
    // request reached the list.
    std::int32_t buildRoute(PathSearchStorageManager& route, const Vector& from, const Vector* to, bool* failed,
                            bool* posted = nullptr, SceneActor* actor = nullptr) {
        std::int32_t steps = 0;
        bool rebuild = true;
        if (posted != nullptr) *posted = false;
        // The limit matters for goals or starts off the ground: these are neither complete nor
        // failed, so the loop would not end by itself. A reachable goal takes three steps: post,
        // copy, ready.
        while (steps < 10) {
            ++steps;
            const std::int32_t done = route.buildStep(key_, from, to, rebuild, Vector(1, 0, 0, 0),
                                                      PathSearchRequestList::kDefaultBetweenMask, 0, failed, actor);
            // Looked up right after the step and before the searches run, because the step that
            // copies the result also takes the request off the list.
            if (posted != nullptr && sheet_->getPathRequests()->contains(key_)) *posted = true;
            if (done == 1 || *failed) break;
            // Only the first step forces a new build; the later ones carry on the one begun,
            // otherwise each step would start over.
            rebuild = false;
            runSearches();
        }
        return steps;
    }
    // A wall stands across the x axis at x and covers z0 to z1. Height plays no part, so a ray
    // cannot pass over it.
    struct Wall {
        float x, z0, z1;
    };
    // Static because castSight() is installed as a plain function pointer and has no object to
    // read the walls from.
    static std::vector<Wall>& walls() {
        static std::vector<Wall> list;
        return list;
    }
    static std::int32_t& sightRays() {
        static std::int32_t n = 0;
        return n;
    }
    static bool castSight(const float* from, const float* to, std::uint32_t, LayoutRayHit* out) {
        // Counts the casts that hit nothing as well, so a test can prove that a decision was made
        // without any ray.
        ++sightRays();
        for (const Wall& w : walls()) {
            // Both ends on the same side give a positive product and miss. An end exactly on the
            // wall gives 0 and is tested further. Rays with equal x at both ends are skipped, as
            // they would divide by zero below.
            if ((from[0] - w.x) * (to[0] - w.x) > 0.0f || from[0] == to[0]) continue;
            // The crossing point by proportion. From (1.0, 1.4) to (2.5, 0.5) with a wall at x =
            // 2.2, t = 1.2 / 1.5 = 0.8 and z = 1.4 - 0.9 * 0.8 = 0.68, which a wall from 0.6 to
            // 0.75 stops.
            const float t = (w.x - from[0]) / (to[0] - from[0]);
            const float z = from[2] + (to[2] - from[2]) * t;
            if (z >= w.z0 && z <= w.z1) {
                *out = LayoutRayHit{};
                return true;
            }
        }
        return false;
    }

    FakeWorld world_;
    SceneActor* owner_ = nullptr;
};

TEST_F(PathLookUpTest, BuildStepsCoverReachableUnreachableSameNodeAndOffMeshGoals) {
    PathSearchRequestList* list = sheet_->getPathRequests();
    struct Case {
        const char* what;
        float from, to;
        bool complete, failed;
        std::vector<std::int32_t> nodes;
        bool posted;   // a request went to the list
        bool rebuild;  // the next step searches again
    } cases[] = {
        {"reachable", 0.4f, 4.4f, true, false, {0, 1, 2, 3, 4}, true, false},
        {"the start node behind", 0.6f, 4.4f, true, false, {1, 2, 3, 4}, true, false},
        {"same node", 2.1f, 2.9f, true, false, {2}, false, false},
        {"unreachable", 0.4f, 6.5f, false, true, {}, true, false},
        {"goal off the ground", 0.4f, -3.0f, false, false, {}, false, true},
        {"start off the ground", -3.0f, 4.4f, false, false, {}, false, true},
    };
    // A new route for each row keeps caches and cursor of one row out of the next. From 2.1 to 2.9
    // both ends lie on triangle 2, so the start is the goal node and nothing is posted. At 6.5 the
    // goal has a node without edges, which fails after a search; at -3.0 there is no node at all,
    // which is no failure but leaves the route asking for another build.
    for (const Case& c : cases) {
        PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
        bool failed = false, posted = false;
        const Vector goal = at(c.to);
        buildRoute(route, at(c.from), &goal, &failed, &posted);
        EXPECT_EQ(c.complete, route.isFinished()) << c.what;
        EXPECT_EQ(c.failed, failed) << c.what;
        EXPECT_EQ(c.nodes, routeNodes(route)) << c.what;
        EXPECT_EQ(c.posted, posted) << c.what;
        EXPECT_EQ(c.rebuild, route.needsRebuild()) << c.what;
        EXPECT_EQ(0, list->count()) << c.what;
    }
}

TEST_F(PathLookUpTest, MissingNodesAndTargetsAreReportedOnlyAsAsked) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    bool failed = false;
    const Vector off = at(-3.0f);
    // Drops earlier output, so that the check after the build sees that build alone. The first
    // build runs with the switch off and must stay silent about the missing node.
    printed();
    buildRoute(route, at(0.6f), &off, &failed);
    EXPECT_EQ(std::string::npos, printed().find("径路探索ノードが取れません"));  // switch off
    setDebugOptionBits(kPathDiagnosticsWord, kPathDiagnosticsSwitch, true);
    buildRoute(route, at(0.6f), &off, &failed);
    EXPECT_NE(std::string::npos, printed().find("<npc_walker01>の移動先座標[-3.00,0.00,0.50]から径路探索ノードが取れません。"));
    const Vector goal = at(4.4f);
    buildRoute(route, at(-3.0f), &goal, &failed);
    EXPECT_NE(std::string::npos, printed().find("<npc_walker01>の近くの座標[-3.00,0.00,0.50]から径路探索ノードが取れません。"));
    // With a target name given, the report names the target and not the owner, and it uses the
    // wording otherwise used for a start position. Without one, as in the build to the same place
    // above, it speaks of the owner's destination.
    EXPECT_TRUE(route.getBuilder()->build(key_, at(0.6f), off, FixedName::fromText("npc_target")) == false);
    EXPECT_NE(std::string::npos, printed().find("<npc_target>の近くの座標[-3.00,0.00,0.50]"));
    // No target position: reported, and the next step tries again.
    EXPECT_EQ(0, route.buildStep(key_, at(0.6f), nullptr, true, Vector(1, 0, 0, 0), 0, 0, &failed));
    EXPECT_NE(std::string::npos, printed().find("経路探索用ターゲットポジションの取得に失敗"));
    EXPECT_TRUE(route.needsRebuild());
    EXPECT_EQ(3, buildRoute(route, at(0.4f), &goal, &failed));  // post, copy, ready
    EXPECT_FALSE(route.needsRebuild());
}

// The rows form one sequence on a single builder, and each depends on the cache the one before
// left, so their order must stay. The fourth stands only 0.05 from the cached start but is a goal
// and casts its own ray. The last is within 0.1 of the miss before it and still casts, because a
// miss leaves nothing to reuse.
TEST_F(PathLookUpTest, GroundProbesReuseTheLastStartHitOnlyNearIt) {
    PathSearchStorageBuilder b;
    std::int32_t mesh = -1, block = -1;
    PathRayHit hit;
    struct Case {
        float x, y;
        bool start;
        std::int32_t rays, mesh;
    } cases[] = {
        {1.5f, 0.0f, true, 1, 1},   // first probe
        {1.6f, 0.1f, true, 0, 1},   // within 0.2 both ways: the cached hit
        {1.6f, 0.3f, true, 1, 1},   // 0.3 above the cached point: probed again
        {1.65f, 0.3f, false, 1, 1}, // goals never use the start cache
        {-2.0f, 0.0f, true, 1, -1}, // nothing below: the cache is cleared
        {-1.9f, 0.0f, true, 1, -1},
    };
    for (const Case& c : cases) {
        // The ray counter of the fake world runs on through the test, so the difference over the
        // call is compared.
        const std::int32_t before = world_.rays;
        const bool found = b.findGround(at(c.x, c.y), c.start, &mesh, &block, &hit);
        EXPECT_EQ(c.mesh != -1, found) << c.x;
        EXPECT_EQ(c.rays, world_.rays - before) << c.x;
        EXPECT_EQ(c.mesh, mesh) << c.x;
    }
    b.findGround(at(3.2f), true, &mesh, &block, &hit);
    // The same point is probed before and after, so the one new ray can come from nothing but the
    // cleared cache.
    b.clearGroundCache();
    const std::int32_t before = world_.rays;
    b.findGround(at(3.2f), true, &mesh, &block, &hit);
    EXPECT_EQ(1, world_.rays - before);
    // Goal nodes follow the goal off a cached one.
    EXPECT_EQ(std::int32_t(node(3)), b.findGoalNodeAt(at(3.5f)));
    EXPECT_EQ(std::int32_t(node(3)), b.findGoalNodeAt(at(3.9f)));
    // 4.1 is only 0.2 from the goal before it but lies on triangle 4. A goal cached by distance
    // alone would still give node 3, and the route would end one node short.
    EXPECT_EQ(std::int32_t(node(4)), b.findGoalNodeAt(at(4.1f)));
    EXPECT_EQ(-1, b.findGoalNodeAt(at(-1.0f)));
}

TEST_F(PathLookUpTest, TheRouteIsCheckedAgainAtIntervalsThatGrowWithDistance) {
    // The three values fit 30 plus 9 per unit of distance, held at 300: 15 gives 30 + 135 = 165,
    // while 35 would give 345 and is cut to 300.
    EXPECT_EQ(300u, PathSearchStorageBuilder::recheckInterval(35.0f));
    EXPECT_EQ(165u, PathSearchStorageBuilder::recheckInterval(15.0f));
    EXPECT_EQ(30u, PathSearchStorageBuilder::recheckInterval(0.0f));
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    bool failed = false;
    const Vector goal = at(4.4f);
    buildRoute(route, at(0.6f), &goal, &failed);
    ASSERT_TRUE(route.isFinished());
    // The test scene runs no scaled time: every frame is an interval frame.
    struct Case {
        const char* what;
        float target;
        bool forceGoal;
        const SceneActor* actor;
        std::int32_t answer;
    } cases[] = {
        {"same goal node", 4.7f, false, owner_, 1},
        {"the goal moved to another node", 3.5f, false, owner_, 2},
        {"forced", 4.7f, true, owner_, 2},
        {"no node under the target", -2.0f, false, owner_, 0},
        {"no actor", 3.5f, false, nullptr, 1},
    };
    // The answers: 1 keeps the route, 2 asks for a new search, 0 means that no goal node was found
    // under the target. 4.7 lies on triangle 4 like the old goal 4.4, so nothing changes unless
    // forced; 3.5 belongs to node 3. Without an actor the route is kept even though the goal
    // moved.
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, route.checkRoute(c.actor, at(0.6f), at(c.target), false, c.forceGoal)) << c.what;
}

// The solver over a found route of nodes 0..4, the owner standing where each case puts it.
class PathSolverTest : public PathLookUpTest {
protected:
    void SetUp() override {
        PathLookUpTest::SetUp();
        bool failed = false;
        const Vector goal = at(4.4f);
        // Starting at 0.4, before node 0, keeps that node in the route, so the cursor and the node
        // index agree in the tests that follow.
        buildRoute(route_, at(0.4f), &goal, &failed);
        ASSERT_EQ(5, route_.getCount());
        solver_.start(&route_);
    }
    // The target at 4.4 differs on purpose from node 4 at 4.5, so that a test can tell from the
    // move point whether the solver heads for the last node or for the goal itself.
    HiMovePathSolverOwner owner(float x, float y = 0.0f) {
        HiMovePathSolverOwner o;
        o.actor = owner_;
        o.position = at(x, y);
        o.sizeX = 0.5f;
        o.target = at(4.4f);
        return o;
    }
    // Declared before the solver that works on it, so it is destroyed after the solver.
    PathSearchStorageManager route_{PathSearchStorageManager::kDefaultCapacity};
    HiMovePathSearchTargetStorageSolver solver_;
};

// verdict() answers 1 with a point to move to and 2 when there is no path to follow. One call both
// reads the current waypoint and, if the owner is near enough to it, moves the cursor on, so the
// answer still names the waypoint just reached and the next call gives the following one.
TEST_F(PathSolverTest, WaypointsAdvanceWithinReachAndTheLastStartsTheFinalApproach) {
    HiMovePathSolverAnswer answer;
    EXPECT_EQ(0, route_.getCursor());
    EXPECT_EQ(1, solver_.verdict(owner(0.6f), &route_, &answer));
    EXPECT_FLOAT_EQ(0.5f, answer.movePoint.x);
    EXPECT_FALSE(answer.replan);  // node id 0 (block 0, index 0) is a node like any other
    EXPECT_EQ(1, route_.getCursor());  // within 1.15 of node 0
    EXPECT_EQ(1, solver_.verdict(owner(0.3f), &route_, &answer));
    EXPECT_FLOAT_EQ(1.5f, answer.movePoint.x);
    EXPECT_EQ(1, route_.getCursor());  // 1.2 horizontally: not yet
    // Walk on to the last node.
    for (float x : {1.5f, 2.5f, 3.5f}) solver_.verdict(owner(x), &route_, &answer);
    EXPECT_EQ(4, route_.getCursor());
    EXPECT_FALSE(solver_.inFinalApproach());
    EXPECT_EQ(1, solver_.verdict(owner(3.0f), &route_, &answer));
    EXPECT_TRUE(solver_.inFinalApproach());
    EXPECT_FLOAT_EQ(4.4f, solver_.approachPoint().x);
    EXPECT_FLOAT_EQ(4.4f, answer.movePoint.x);
    EXPECT_FALSE(answer.reached);
    EXPECT_FALSE(answer.replan);  // 1.4 away
    // A final point 2.5 above is not reached even within reach horizontally.
    EXPECT_EQ(1, solver_.verdict(owner(4.4f, -2.5f), &route_, &answer));
    EXPECT_FALSE(answer.reached);
    EXPECT_EQ(1, solver_.verdict(owner(4.3f, -1.0f), &route_, &answer));
    EXPECT_TRUE(answer.reached);
    // Off the route, or without an actor, there is no path to follow.
    HiMovePathSolverOwner none = owner(4.3f);
    none.actor = nullptr;
    EXPECT_EQ(2, solver_.verdict(none, &route_, &answer));
    // Moves the cursor past the last point. The route would still answer with its last position,
    // but the solver treats it as having no path.
    route_.moveNext();
    EXPECT_EQ(2, solver_.verdict(owner(4.3f), &route_, &answer));
}

TEST_F(PathSolverTest, AFarFinalGoalAsksForAReplan) {
    HiMovePathSolverAnswer answer;
    route_.moveLast();
    HiMovePathSolverOwner o = owner(0.6f);
    // The owner at 0.6 is 5.4 from the goal. Heading straight there from so far would leave the
    // route unused, so the answer asks for a new plan; at 1.4 in the test above it does not.
    o.target = at(6.0f);
    solver_.verdict(o, &route_, &answer);
    EXPECT_TRUE(solver_.inFinalApproach());
    EXPECT_TRUE(answer.replan);
}

TEST_F(PathSolverTest, SightIsBlockedBeyondTwentyAndFreeWithinAHundredth) {
    // There is no wall here, so the distance of 25 is what counts as blocked.
    EXPECT_TRUE(solver_.isSightBlocked(owner_, at(0.0f), at(25.0f), 1, false));
    const std::int32_t before = sightRays();
    EXPECT_FALSE(solver_.isSightBlocked(owner_, at(0.0f), at(0.005f), 1, false));
    // At 0.005 the answer comes without a cast. The two points are as good as the same, and no
    // wall is asked about.
    EXPECT_EQ(before, sightRays());
    walls() = {{1.0f, -5.0f, 5.0f}};
    EXPECT_TRUE(solver_.isSightBlocked(owner_, at(0.0f), at(2.0f), 1, false));
    // The wall still stands between the points: without an actor the view counts as free.
    EXPECT_FALSE(solver_.isSightBlocked(nullptr, at(0.0f), at(2.0f), 1, false));
}

TEST_F(PathSolverTest, ABlockedViewStepsBackOrShortcutsAndNeverRunsBeforeTheStart) {
    HiMovePathSolverAnswer answer;
    // At the start there is no entry before the cursor: begin again, the cursor stays.
    walls() = {{0.55f, -5.0f, 5.0f}};
    // The owner at 2.0 looks back at node 0 at 0.5 through a wall at 0.55. Stepping back from
    // cursor 0 would give -1, where reading the position stops the program, which is why the read
    // below must go through.
    EXPECT_EQ(1, solver_.verdict(owner(2.0f), &route_, &answer));
    EXPECT_TRUE(answer.rebegin);
    EXPECT_EQ(0, route_.getCursor());
    EXPECT_NO_FATAL_FAILURE(route_.getCurrentPosition());
    // Heading for node 2 behind a wall, about 1.0 from node 1: the shortcut from node 1 along
    // the route is clear and becomes the direct goal.
    route_.moveFirst();
    route_.moveNext();
    route_.moveNext();
    // Clears any direct goal set earlier, so that the one found below comes from this call.
    route_.clearGoalValue();
    // The wall covers only z 0.6 to 0.75. The owner's view from (1.0, 1.4) to node 2 crosses it at
    // z = 0.68 and is blocked; the line from node 1 to node 2 runs at z = 0.5 and passes. So the
    // cursor steps back to 1 and node 2 becomes the direct goal.
    walls() = {{2.2f, 0.6f, 0.75f}};
    HiMovePathSolverOwner aside = owner(1.0f);
    aside.position.z = 1.4f;
    solver_.verdict(aside, &route_, &answer);
    EXPECT_EQ(1, route_.getCursor());
    EXPECT_FALSE(answer.rebegin);
    ASSERT_TRUE(route_.hasGoalValue());
    EXPECT_FLOAT_EQ(2.5f, route_.getGoalValue().x);
    // The shortcut itself blocked: no direct goal.
    route_.moveNext();
    // Now the wall also cuts the line from node 1 to node 2. The direct goal of the case before is
    // still set at this point, so the check shows as well that a failed shortcut removes it.
    walls() = {{2.2f, -5.0f, 5.0f}};
    solver_.verdict(owner(1.2f), &route_, &answer);
    EXPECT_EQ(1, route_.getCursor());
    EXPECT_FALSE(route_.hasGoalValue());
    // 6.0 or more from the previous node the shortcut is never tried.
    route_.moveLast();
    const std::int32_t before = sightRays();
    // From -3.0 the previous node, node 3 at 3.5, is 6.5 away. The view towards the end of the
    // route is under 20 long and so costs one ray, blocked by the wall at 2.2; a shortcut attempt
    // would show as a second one.
    solver_.verdict(owner(-3.0f), &route_, &answer);
    EXPECT_FALSE(route_.hasGoalValue());
    EXPECT_TRUE(answer.rebegin);  // the final approach ends
    EXPECT_FALSE(solver_.inFinalApproach());
    EXPECT_EQ(4, route_.getCursor());
    EXPECT_EQ(before + 1, sightRays());  // the sight ray only
}

// The path-find controls on the manual frame loop, the request list run after each frame.
class PathFindControlTest : public HiMoveActors<PathLookUpTest> {
protected:
    using PathFind = SceneObjectHiMoveControlPathFindOnGroundBase;
    // The controls are driven through the api functions, so the api is enabled as soon as the
    // scene of the base fixture stands.
    void SetUp() override {
        PathLookUpTest::SetUp();
        scene_->enableApi();
    }
    PathFind* control(std::int32_t handle) { return HiMoveActors::control<PathFind>(handle); }
    // An actor's interval phase comes from a counter of the whole process, so the tests that
    // ran before move its route rechecks: it is put where no recheck over the distance falls
    // within the coming frames (a frame has run: the scene knows its frame time).
    void holdRechecks(std::int32_t handle, float distance, std::int32_t frames) {
        const auto interval = std::int32_t(PathSearchStorageBuilder::recheckInterval(distance));
        // The bound keeps phase + k below 256, so the phase fits the 8-bit serial number it is
        // stored in. With 8 frames, phases 0 to 247 are tried.
        for (std::int32_t phase = 0; phase + frames < 256; ++phase) {
            bool quiet = true;
            // Looks ahead without running frames: an actor with this phase is, k frames from now,
            // where one with phase + k is today.
            for (std::int32_t k = 0; k < frames && quiet; ++k) quiet = !scene_->isIntervalFrame(phase + k, interval);
            if (quiet) {
                actor(handle)->serialNumber = std::uint8_t(phase);
                return;
            }
        }
        // FAIL leaves this helper only; the calling test goes on with the actor's old phase and is
        // marked as failed.
        FAIL() << "no phase keeps the rechecks out of " << frames << " frames";
    }
    // A frame of the controls, then the searches of the frame.
    void frame() {
        // The controls run first and the searches after them, so a request posted in this frame is
        // finished when the controls poll in the next one. The base name is needed here, as a
        // plain frame() would call itself.
        HiMoveActors::frame();
        PathSearchRequestList* list = sheet_->getPathRequests();
        list->assignSlots();
        for (std::int32_t slot = 0; slot < PathSearchRequestList::kSlots; ++slot) list->processSlot(slot);
    }
    // Creates an actor and moves it by kind 2. Parameter 49 is the arrival margin that the release
    // test varies, and 100 the goal. run() comes after all the settings, and tests fetch the
    // control only after it.
    std::int32_t startKindTwo(const char* who, const Vector& from, const Vector& to) {
        const std::int32_t a = makeActor(who, from);
        api::SetObjectHiMoveMode(a, 2);
        api::SetObjectHiMoveParam(a, 2, 44, HiMoveParamValue::ofInt(0));
        api::SetObjectHiMoveParam(a, 2, 47, HiMoveParamValue::ofFloat(1.0f));
        api::SetObjectHiMoveParam(a, 2, 49, HiMoveParamValue::ofFloat(0.1f));
        api::SetObjectHiMoveParam(a, 2, 100, HiMoveParamValue::ofVector(to));
        run();
        return a;
    }
};

TEST_F(PathFindControlTest, KindTwoFindsItsRouteAndHeadsAlongIt) {
    const std::int32_t a = startKindTwo("walker", at(0.4f), at(4.4f));
    PathFind* c = control(a);
    ASSERT_NE(nullptr, c);
    ASSERT_NE(nullptr, c->pathTarget());
    EXPECT_TRUE(c->isEnabled());
    // Phase 0 lasts while the route is built and 1 follows once it is there. The number of frames
    // is bounded so that a search that does not end fails the assertion instead of hanging the
    // test.
    for (int i = 0; i < 6 && c->phase == 0; ++i) frame();
    ASSERT_EQ(1, c->phase);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4}), routeNodes(c->pathTarget()->route()));
    frame();
    Vector heading;
    ASSERT_TRUE(c->getMoveTargetPoint(&heading));
    EXPECT_FLOAT_EQ(0.5f, heading.x);  // node 0 is within reach: the cursor moves on
    frame();
    ASSERT_TRUE(c->getMoveTargetPoint(&heading));
    EXPECT_FLOAT_EQ(1.5f, heading.x);
    Vector points[8];
    std::int32_t cursor = -1;
    EXPECT_EQ(5, c->getWaypoints(points, 8, &cursor));
    // From 0.4 node 1 at 1.5 is 1.1 away, just inside the reach of 1.15, so both frames advanced
    // the cursor although the owner has hardly moved.
    EXPECT_EQ(2, cursor);  // node 1 is within reach too
    Vector last;
    ASSERT_TRUE(c->getLastWaypointPosition(&last));
    // The last waypoint is node 4 at 4.5, not the goal at 4.4.
    EXPECT_FLOAT_EQ(4.5f, last.x);
    EXPECT_EQ(0, sheet_->getPathRequests()->count());
}

TEST_F(PathFindControlTest, ATaskIsReleasedOnlyWithinTheOwnersSizeAndTheMargin) {
    const std::int32_t a = startKindTwo("walker", at(0.4f), at(4.4f));
    PathFind* c = control(a);
    SceneObject* owner = scene_->findObject(a);
    struct Case {
        const char* what;
        float dx, dy, margin;
        bool released;
    } cases[] = {
        {"3 above", 0.0f, 3.0f, 0.1f, false},
        {"0.9 above", 0.0f, 0.9f, 0.1f, true},
        {"size x plus margin away", 0.59f, 0.0f, 0.1f, true},
        {"beyond the margin", 0.65f, 0.0f, 0.1f, false},
        {"a negative margin acts as 0", 0.45f, 0.0f, -1.0f, true},
        {"past size x with a negative margin", 0.55f, 0.0f, -1.0f, false},
    };
    // The rows fit a size x of 0.5. With margin 0.1 the limit is 0.6: 0.59 is released and 0.65 is
    // not. A margin of -1 counts as 0, so the limit is 0.5, between 0.45 and 0.55. Height is
    // judged apart from this: 0.9 above passes, 3 above does not.
    for (const Case& k : cases) {
        const std::uint32_t task = scene_->nextTaskId();
        EXPECT_TRUE(c->request(task, 2, 0, HiMoveParamValue{}));
        api::SetObjectHiMoveParam(a, 2, 49, HiMoveParamValue::ofFloat(k.margin));
        run();
        place(a, Vector(4.4f + k.dx, k.dy, 0.5f, 1.0f));
        // The arrival check answers 1 in all rows, released or not, so its result says nothing
        // about the task. That is read from heldTask() and from whether the scene still knows the
        // id.
        EXPECT_EQ(1, c->checkArrival(owner)) << k.what;
        EXPECT_EQ(k.released, c->heldTask() == 0) << k.what;
        EXPECT_EQ(!k.released, scene_->isKnownTaskId(task)) << k.what;
    }
    // The last row leaves its task held, so this comes to 1 - 1 = 0: checking again while the task
    // is held still answers 1.
    EXPECT_EQ(0, c->heldTask() == 0 ? 0 : 1 - c->checkArrival(owner));
}

TEST_F(PathFindControlTest, NoPathStopsTheOwnerAndTheSearchIsPostedAgain) {
    // 6.5 lies on triangle 6, whose node has no edges: the request is accepted and searched, and
    // only the result shows that there is no path.
    const std::int32_t a = startKindTwo("walker", at(0.4f), at(6.5f));
    PathFind* c = control(a);
    PathSearchRequestList* list = sheet_->getPathRequests();
    frame();  // posted
    EXPECT_FALSE(c->isNoPath());
    for (int i = 0; i < 6 && !c->isNoPath(); ++i) frame();  // searched: no path
    EXPECT_TRUE(c->isPathFailed());
    EXPECT_TRUE(c->isNoPath());
    EXPECT_EQ(SceneObjectMoveControl::kMoveStopped, move(a)->moveMode());
    EXPECT_EQ(0, c->phase);
    scene_->updateActors(9900);
    run();
    // Runs the control phase alone instead of frame(), so the new request is seen on the list
    // before any search slot has worked on it.
    scene_->runUpdatePhase(kHiMoveControlRow, 0);
    EXPECT_TRUE(list->contains(name("walker")));  // tried again
    // A goal with no node under it makes no request at all.
    api::SetObjectHiMoveParam(a, 2, 148, HiMoveParamValue::ofVector(at(-3.0f)));
    run();
    // The request for the old goal is still posted. Being blocked drops it, and as the new goal
    // has no node, nothing takes its place in the frames that follow.
    c->onBlocked(scene_->findObject(a), 0);
    EXPECT_FALSE(list->contains(name("walker")));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(0, list->count());
    EXPECT_EQ(0, c->phase);
}

TEST_F(PathFindControlTest, KindThreeWaitsForItsTargetAndLeavesIdZeroUnanswered) {
    const std::int32_t a = makeActor("follower", at(0.4f));
    api::SetObjectHiMoveMode(a, 3);
    api::SetObjectHiMoveParam(a, 3, 0, HiMoveParamValue::ofName(name("leader")));
    run();
    PathFind* c = control(a);
    ASSERT_NE(nullptr, c);
    // The target name is set but no such actor exists yet. The control must stay in phase 0 and
    // post nothing, rather than search towards a default position.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(0, c->phase);
        EXPECT_EQ(0, sheet_->getPathRequests()->count());
    }
    // The first route's goal is looked up with its target, not by a recheck before it.
    holdRechecks(a, 3.0f, 8);
    const std::int32_t leader = makeActor("leader", at(3.4f));
    for (int i = 0; i < 6 && c->phase == 0; ++i) frame();
    EXPECT_EQ(1, c->phase);
    std::int32_t handle = -1;
    c->getTargetObject(&handle);
    EXPECT_EQ(leader, handle);
    EXPECT_EQ(std::int32_t(node(3)), scene_->findActor(leader)->getCachedPathNode());  // the goal under it
    // The destination is the leader's own position, 3.4, while the route ends at node 3 at 3.5.
    EXPECT_FLOAT_EQ(3.4f, c->destination.x);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3}), routeNodes(c->pathTarget()->route()));
    // 77 is put in beforehand: getParam() leaves the output untouched for this id, so the caller's
    // value survives.
    HiMoveParamValue out = HiMoveParamValue::ofInt(77);
    c->getParam(3, 0, &out);
    EXPECT_EQ(77, out.asInt());
}

TEST_F(PathLookUpTest, TheActorsNodeCacheServesNearbyOnTheSameMeshAndIsRefilledOtherwise) {
    PathSearchStorageManager route(PathSearchStorageManager::kDefaultCapacity);
    const Vector from = at(0.4f), to = at(4.4f);
    bool failed = false;
    EXPECT_EQ(-1, owner_->getCachedPathNode());
    buildRoute(route, from, &to, &failed, nullptr, owner_);
    ASSERT_FALSE(failed);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4}), routeNodes(route));
    ASSERT_EQ(std::int32_t(node(0)), owner_->getCachedPathNode());  // the found start is cached
    // Mesh and block are taken from the entry the build itself stored, so the rows can forge
    // entries that differ from a real one in just the property under test.
    const std::int32_t mesh = owner_->cachedPathNode().meshIndex;
    const std::int32_t blk = owner_->cachedPathNode().block;
    struct Case {
        const char* what;
        Vector cachedAt;
        std::int32_t meshDelta;
        std::vector<std::int32_t> nodes;
    } cases[] = {
        {"near, same mesh: the cached node starts the route", at(1.9f), 0, {2, 3, 4}},
        {"beyond 2.0: looked up again", at(2.5f), 0, {0, 1, 2, 3, 4}},
        {"another mesh: looked up again", at(0.4f), 1, {0, 1, 2, 3, 4}},
    };
    for (const Case& k : cases) {
        // The forged entry names node 2 although the start is on node 0, so the route shows which
        // was used: {2, 3, 4} from the cache, {0, 1, 2, 3, 4} from a new lookup. Cached at 1.9 it
        // is 1.5 from the start and is used; at 2.5 it is 2.1 away and is not. After a new lookup
        // the entry is replaced by node 0.
        owner_->setCachedPathNode(k.cachedAt, std::int32_t(node(2)), mesh + k.meshDelta, blk);
        route.cancelBuild();
        buildRoute(route, from, &to, &failed, nullptr, owner_);
        ASSERT_FALSE(failed) << k.what;
        EXPECT_EQ(k.nodes, routeNodes(route)) << k.what;
        const bool reused = k.nodes.front() == 2;
        EXPECT_EQ(std::int32_t(node(reused ? 2 : 0)), owner_->getCachedPathNode()) << k.what;
    }
    owner_->clearCachedPathNode();
    EXPECT_EQ(-1, owner_->getCachedPathNode());
    // A rider has no start node of its own, cached or not.
    owner_->setCachedPathNode(from, std::int32_t(node(0)), mesh, blk);
    // The cache was just filled with a fitting entry, so -1 comes from the riding target alone.
    // With the target back at -1 the same call finds node 0.
    owner_->ridingTarget = 7;
    PathSearchStorageBuilder riding;
    EXPECT_EQ(-1, riding.findStartNodeAt(from, owner_));
    EXPECT_FALSE(riding.build(key_, from, to, FixedName{}, owner_));
    owner_->ridingTarget = -1;
    EXPECT_EQ(std::int32_t(node(0)), riding.findStartNodeAt(from, owner_));
    owner_->clearCachedPathNode();
    // A goal looked up for a target actor is cached in it and then served from it.
    PathSearchStorageBuilder builder;
    SceneActor* target = scene_->findActor(scene_->createObject(kSceneObjectActor));
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(std::int32_t(node(4)), builder.findGoalNodeAt(at(4.4f), target));
    EXPECT_EQ(std::int32_t(node(4)), target->getCachedPathNode());
    // Node 3 is wrong for this place on purpose: a ground probe at 4.6, or the builder's own goal
    // cache, would give node 4. The answer 3 shows that the target's cache is asked first.
    target->setCachedPathNode(at(4.4f), std::int32_t(node(3)), target->cachedPathNode().meshIndex,
                              target->cachedPathNode().block);
    EXPECT_EQ(std::int32_t(node(3)), builder.findGoalNodeAt(at(4.6f), target));  // before the goal cache
}

// The allowed mask is widened by the start node's attributes when the two share no bit and the
// start has any: 0x40 with 0x10 becomes 0x50. Otherwise a search could be refused at its own first
// node. Then bits 23 to 25 are removed from both masks. In the last row the widening adds bit 24
// and the removal takes it away, so the mask is unchanged and yet reported as widened.
TEST(PathSearchMasksTest, PostedMasksWidenToTheStartNodeAndNeverCarryBitsTwentyThreeToTwentyFive) {
    constexpr std::uint32_t kHigh = PathSearchStorageBuilder::kNeverPostedBits;
    struct Case {
        const char* what;
        std::uint32_t allowed, start, forbidden;
        std::uint32_t postedAllowed, postedForbidden;
        bool widened;
    } cases[] = {
        {"sharing a bit with the start", 0x30, 0x10, 0x4, 0x30, 0x4, false},
        {"sharing none: widened", 0x40, 0x10, 0, 0x50, 0, true},
        {"a start without attributes never widens", 0x40, 0, 0, 0x40, 0, false},
        {"the high bits leave both masks", 0x40 | kHigh, 0x40, 0x8 | kHigh, 0x40, 0x8, false},
        {"a start of high bits only still widens them away", 0x40, 1u << 24, 0, 0x40, 0, true},
    };
    for (const Case& k : cases) {
        std::uint32_t forbidden = k.forbidden;
        // Set to the opposite of the expected value, so a call that did not write it would fail
        // the check.
        bool widened = !k.widened;
        EXPECT_EQ(k.postedAllowed, PathSearchStorageBuilder::postedMasks(k.allowed, k.start, &forbidden, &widened))
            << k.what;
        EXPECT_EQ(k.postedForbidden, forbidden) << k.what;
        EXPECT_EQ(k.widened, widened) << k.what;
    }
}

// Node attributes along the line: the start and node 2 share 0x10; node 3 also has bit 24.
class PathFindMaskTest : public PathFindControlTest {
protected:
    std::string graphText() const override {
        // The attributes are chosen so that forbidding 0x10 cuts the chain at node 2, while bit 24
        // sits on node 3, which the path must cross. Nodes 1 and 4 have no attributes.
        return "block 0 walk collision 3\nmesh 0x7FFF 0 1 2 3 4 5 6\n"
               "node 0.5 0 0.5 run 1 attr 0x10\nnode 1.5 0 0.5 run 1\nnode 2.5 0 0.5 run 1 attr 0x10\n"
               "node 3.5 0 0.5 run 1 attr 0x1000010\nnode 4.5 0 0.5 run 1\nnode 5.5 0 0.5 run 1\n"
               "node 6.5 0 0.5 run 1\nedge 0 1\nedge 1 2\nedge 2 3\nedge 3 4\n";
    }
};

TEST_F(PathFindMaskTest, KindTwoSearchesWithTheActorsNodeMasks) {
    struct Case {
        const char* what;
        std::uint32_t allowed, forbidden;
        bool found, widened;
    } cases[] = {
        {"the default masks", 0x7FFFFFF, 0, true, false},
        {"node 2 forbidden", 0x7FFFFFF, 0x10, false, false},
        {"an allowed mask missing the start's bits is widened to them", 0x40, 0, true, true},
        {"bit 24 is never forbidden", 0x7FFFFFF, 1u << 24, true, false},
    };
    std::int32_t n = 0;
    // In the widened row the mask 0x40 becomes 0x50 and the path is found, over nodes 1 and 4 as
    // well: having no attributes does not bar a node. In the last row node 3 carries the forbidden
    // bit 24, but the bit is dropped before posting and the path runs through.
    for (const Case& k : cases) {
        // Requests go by the actor's name, so each row gets a name of its own and cannot meet a
        // request of the row before.
        const std::string who = "walker" + std::to_string(n++);
        const std::int32_t a = makeActor(who.c_str(), at(0.4f));
        SceneActor* actor = scene_->findActor(a);
        ASSERT_NE(nullptr, actor);
        actor->allowedNodeMask = k.allowed;
        actor->forbiddenNodeMask = k.forbidden;
        actor->pathMaskWidened = !k.widened;
        api::SetObjectHiMoveMode(a, 2);
        api::SetObjectHiMoveParam(a, 2, 44, HiMoveParamValue::ofInt(0));
        api::SetObjectHiMoveParam(a, 2, 47, HiMoveParamValue::ofFloat(1.0f));
        api::SetObjectHiMoveParam(a, 2, 49, HiMoveParamValue::ofFloat(0.1f));
        api::SetObjectHiMoveParam(a, 2, 100, HiMoveParamValue::ofVector(at(4.4f)));
        run();
        PathFind* c = control(a);
        ASSERT_NE(nullptr, c) << k.what;
        frame();  // posted: the actor notes a widened mask until its next search step
        EXPECT_EQ(k.widened, actor->pathMaskWidened) << k.what;
        for (int i = 0; i < 8 && c->phase == 0 && !c->isNoPath(); ++i) frame();
        EXPECT_EQ(k.found, c->phase == 1) << k.what;
        EXPECT_EQ(!k.found, c->isNoPath()) << k.what;
        if (k.found) {
            EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4}), routeNodes(c->pathTarget()->route())) << k.what;
        }
        // The note lasts for the step that posted the request. By the time the route is found or
        // given up, it is cleared in all rows, the widened one included.
        EXPECT_FALSE(actor->pathMaskWidened) << k.what;
        api::SetObjectHiMoveMode(a, 0);
        run();
    }
}

TEST_F(PathLookUpTest, WithoutARouteTheTargetUnitHeadsStraightUnlessAWallStandsBetween) {
    HiMovePathSearchTarget unit(PathSearchStorageManager::kDefaultCapacity, new HiMovePathSearchTargetStorageSolver);
    owner_->rename(FixedName::fromText("walker"));
    owner_->setPosition(at(0.1f), true);
    Vector goal;
    // The record is built once around the address of goal, so the new goal of each row reaches the
    // unit without a new record.
    HiMovePathSearchTargetUpdateArgInfo args(&goal);
    HiMovePathSearchTargetInfo info;
    // Targets off the ground have no node: the route check does not ask for a new search.
    struct Case {
        const char* what;
        float target, wall;
        std::int32_t outcome, rays;
    } cases[] = {
        {"within 0.5: no ray", -0.3f, -0.2f, HiMoveTargetBase::kOutcomeMove, 0},
        {"a wall between", -3.0f, -1.0f, HiMoveTargetBase::kOutcomeWait, 1},
        {"a clear line", -3.0f, -5.0f, HiMoveTargetBase::kOutcomeMove, 1},
    };
    // The owner stands at 0.1. A target at -0.3 is 0.4 away and is taken without a ray, even
    // though a wall at -0.2 stands between them. At -3.0 one ray is cast: the wall at -1.0 stops
    // it, the one at -5.0 lies beyond the target.
    for (const Case& c : cases) {
        goal = at(c.target);
        walls() = {{c.wall, -5.0f, 5.0f}};
        // Filled with 9s to prove that the target position is written for all outcomes, waiting
        // included.
        info.position = Vector(9, 9, 9, 1);
        const std::int32_t before = sightRays();
        EXPECT_EQ(c.outcome, unit.update(owner_, nullptr, &info, &args)) << c.what;
        EXPECT_EQ(c.rays, sightRays() - before) << c.what;
        EXPECT_FLOAT_EQ(c.target, info.position.x) << c.what;
    }
}

TEST_F(PathLookUpTest, RecordsOfAnotherKindAreReportedAndTheUnitCarriesOn) {
    HiMovePathSearchTarget unit(PathSearchStorageManager::kDefaultCapacity, new HiMovePathSearchTargetStorageSolver);
    owner_->rename(FixedName::fromText("walker"));
    HiMoveTargetInitArgInfoBase wrongInit;
    printed();
    EXPECT_EQ(0, unit.begin(owner_, nullptr, &wrongInit));
    // Kept in a string because two reports are looked for in the same output, and a second call
    // would not give it again.
    std::string text = printed();
    EXPECT_NE(std::string::npos, text.find("生成するインスタンスが誤っています。"));
    EXPECT_NE(std::string::npos, text.find("経路探索用ターゲットポジションの取得に失敗"));
    EXPECT_TRUE(unit.route().needsRebuild());
    Vector goal = at(-3.0f);
    HiMovePathSearchTargetUpdateArgInfo args(&goal);
    HiMoveTargetInfoBase wrongInfo;
    unit.update(owner_, nullptr, &wrongInfo, &args);
    EXPECT_NE(std::string::npos, printed().find("生成するインスタンスが誤っています。"));
    // The right records build the route on the next steps.
    HiMovePathSearchTargetInitArgInfo init(&goal);
    // Changed after the record was made: init holds the address of goal, so begin() reads 4.4 and
    // not -3.0.
    goal = at(4.4f);
    owner_->setPosition(at(0.4f), true);
    std::int32_t built = 0;
    // begin() is called again until it answers 1, with the searches run in between. This owner is
    // named differently from key_, so runSearches() sees no result under its key and runs all its
    // frames, which serve this owner's request too.
    for (int i = 0; i < 6 && built == 0; ++i) {
        built = unit.begin(owner_, nullptr, &init);
        runSearches();
    }
    EXPECT_EQ(1, built);
    EXPECT_EQ(5, unit.route().getCount());
    EXPECT_EQ(std::string::npos, printed().find("生成するインスタンスが誤っています。"));
}

// Node 2 is a special node and node 4 a drop.
class PathSolverAttributesTest : public PathSolverTest {
protected:
    std::string graphText() const override {
        std::string text = "block 0 walk collision 3\nmesh 0x7FFF 0 1 2 3 4 5 6\n";
        for (int i = 0; i < 7; ++i)
            text += "node " + std::to_string(i) + ".5 0 0.5 run 1" + (i == 2 ? " attr 4" : i == 4 ? " attr 1" : "") + "\n";
        return text + "edge 0 1\nedge 1 2\nedge 2 3\nedge 3 4\n";
    }
    HiMovePathSolverOwner aside(float x, float z) {
        HiMovePathSolverOwner o = owner(x);
        o.position.z = z;
        return o;
    }
};

// The cursor is on node 1 at (1.5, 0.5) with the special node 2 after it, and the distance is
// measured to node 1. At (0.0, 2.5) it is about 2.5 and nothing is told. At z = 1.7 it is 1.2:
// told, but the cursor stays. At z = 1.4 it is 0.9 and the cursor moves on to node 2. State code
// 0x21 does both at the full 2.5.
TEST_F(PathSolverAttributesTest, SpecialNodesAheadAreToldAndTakenByDistanceOrAtOnce) {
    HiMovePathSolverAnswer answer;
    struct Case {
        const char* what;
        std::int32_t kind;
        float x, z;
        bool special;
        std::int32_t cursor;
    } cases[] = {
        {"far from the current node", 0, 0.0f, 2.5f, false, 1},
        {"within 1.5", 0, 1.5f, 1.7f, true, 1},
        {"within 1.0: taken", 0, 1.5f, 1.4f, true, 2},
        {"kinds 0x21-0x24 take it at once", 0x21, 0.0f, 2.5f, true, 2},
    };
    for (const Case& c : cases) {
        route_.moveFirst();
        route_.moveNext();
        owner_->actionController->setStateCode(c.kind);
        solver_.verdict(aside(c.x, c.z), &route_, &answer);
        EXPECT_EQ(c.special, answer.specialNode) << c.what;
        EXPECT_EQ(c.cursor, route_.getCursor()) << c.what;
    }
    // Heading for node 3 with the drop node 4 after it, within 1.0: the drop bit.
    route_.moveFirst();
    for (int i = 0; i < 3; ++i) route_.moveNext();
    owner_->actionController->setStateCode(0);
    // At (3.5, 1.3) the owner is 0.8 from node 3. The attributes end up in the actor, not in the
    // answer, for others to read.
    solver_.verdict(aside(3.5f, 1.3f), &route_, &answer);
    EXPECT_EQ(0x0001 | 0x2, owner_->pathNodeAttributes);
    // At the last node, a drop: the final approach starts only with a free view of the goal.
    route_.moveLast();
    // The wall at 4.45 stands between the owner at 3.0 and the goal at 4.9. An ordinary last node
    // starts the approach from this same place, as the waypoint test shows; a drop holds it back
    // until the view is free. The second round differs in nothing but the removed wall.
    walls() = {{4.45f, -5.0f, 5.0f}};
    HiMovePathSolverOwner o = owner(3.0f);  // out of reach of node 4
    o.target = at(4.9f);
    solver_.start(&route_);
    route_.moveLast();
    solver_.verdict(o, &route_, &answer);
    EXPECT_FALSE(solver_.inFinalApproach());
    EXPECT_EQ(0x0100, owner_->pathNodeAttributes);
    walls() = {};
    solver_.start(&route_);
    route_.moveLast();
    solver_.verdict(o, &route_, &answer);
    EXPECT_TRUE(solver_.inFinalApproach());
}

}  // namespace
}  // namespace vireo::scene::test
