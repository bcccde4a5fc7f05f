// The path-search front end over a network double: statuses, chains forward and reversed,
// facing, the trace ring, the avoiding waypoint and a chain that loops; the start node and the
// node cache, the three request forms and the heroine's node attributes.
#include <app/common/field/FieldPathSearch.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <cmath>
#include <map>
#include <vector>

namespace vireo::field {
namespace {

struct NetworkDouble : PathSearchNetwork {
    std::map<std::string, PathSearchRequestView> requests;
    std::vector<std::array<float, 3>> positions;  // node i
    std::map<std::uint32_t, std::uint32_t> links;
    std::map<std::uint32_t, std::uint32_t> flags;
    std::vector<std::array<float, 4>> actors;
    std::vector<std::string> released;
    float mover[3] = {0, 0, -5};
    bool knowsKey(const FixedName& key) override { return requests.count(key.chars) != 0; }
    bool request(const FixedName& key, PathSearchRequestView* out) override {
        *out = requests.at(key.chars);
        return true;
    }
    void release(const FixedName& key) override { released.push_back(key.chars); }
    std::uint32_t nextOnChain(std::uint32_t node) override {
        auto it = links.find(node);
        return it != links.end() ? it->second : kNoNode;
    }
    bool isValidNode(std::uint32_t node) override { return node < positions.size(); }
    void nodePosition(std::uint32_t node, float out[3]) override {
        for (int c = 0; c < 3; ++c) out[c] = positions.at(node)[c];
    }
    std::uint32_t nodeFlags(std::uint32_t node) override { return flags.count(node) ? flags[node] : 0; }
    bool nodeFacing(std::uint32_t, float out[3]) override {
        out[0] = 1, out[1] = 0, out[2] = 0;
        return true;
    }
    std::uint32_t nodeCount() override { return std::uint32_t(positions.size()); }
    void moverMatrix(const void*, float out[16]) override {
        for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
        out[12] = mover[0], out[13] = mover[1], out[14] = mover[2];
    }
    bool sceneActor(std::int32_t i, float p[3], float* r) override {
        if (i >= std::int32_t(actors.size())) return false;
        p[0] = actors[i][0], p[1] = actors[i][1], p[2] = actors[i][2], *r = actors[i][3];
        return true;
    }

    // Requests: one node per block (block b's nearest node is 10 + b), a cache per mover.
    bool hasActor = true;
    std::map<const void*, PathNodeCacheRecord> caches;
    bool onBody = false;
    std::int32_t bodyBlock = 7, groundBlock = 3, segmentBlock = 5;
    std::uint32_t bodyFlags = 0x40;
    bool ground = true, segmentHits = true, nearestFound = true;
    std::vector<std::string> lookUps;  // "block/flags"
    float segment[2][3] = {};
    struct Posted {
        std::string kind, key;
        std::uint32_t start = 0, goal = 0, mask = 0, flags = 0;
        std::int32_t value = 0, a = 0, b = 0, one = 0, area = 0;
        bool snap = false;
        float radius = 0.0f, target[3] = {};
    };
    std::vector<Posted> posted;
    bool moverHasActor(const void*) override { return hasActor; }
    void readNodeCache(const void* mover, PathNodeCacheRecord* out) override {
        *out = caches.count(mover) ? caches[mover] : PathNodeCacheRecord{};
    }
    void writeNodeCache(const void* mover, const PathNodeCacheRecord& c) override { caches[mover] = c; }
    bool standingBody(const void*, std::int32_t* block, std::uint32_t* flags) override {
        if (!onBody) return false;
        *block = bodyBlock, *flags = bodyFlags;
        return true;
    }
    bool groundBlockUnder(const float[3], std::int32_t* block) override {
        *block = groundBlock;
        return ground;
    }
    bool layoutSegment(const float from[3], const float to[3], std::int32_t* block) override {
        for (int c = 0; c < 3; ++c) segment[0][c] = from[c], segment[1][c] = to[c];
        *block = segmentBlock;
        return segmentHits;
    }
    std::uint32_t findNearestNode(std::int32_t block, const float[3], std::uint32_t f) override {
        lookUps.push_back(std::to_string(block) + "/" + std::to_string(f));
        return nearestFound ? std::uint32_t(10 + block) : kNoNode;
    }
    std::uint32_t nodeAttributes(std::uint32_t node) override { return 0x80000000u | 0x03800000u | node; }
    std::uint32_t areaEntryNode(std::uint32_t node) override { return node + 100; }
    std::int32_t nodeArea(std::uint32_t node) override { return std::int32_t(node) * 2; }
    bool requestNodePath(std::uint32_t start, std::uint32_t goal, std::int32_t value, const FixedName& key,
                         std::uint32_t mask, std::int32_t a, std::int32_t b) override {
        Posted p;
        p.kind = "node", p.key = key.chars, p.start = start, p.goal = goal, p.value = value, p.mask = mask;
        p.a = a, p.b = b;
        posted.push_back(p);
        return true;
    }
    bool requestAreaPath(std::uint32_t start, const float target[3], bool snap, float radius, const FixedName& key,
                         std::int32_t a, std::int32_t b, std::uint32_t f, std::int32_t one,
                         std::int32_t area) override {
        Posted p;
        p.kind = "area", p.key = key.chars, p.start = start, p.snap = snap, p.radius = radius, p.a = a, p.b = b;
        p.flags = f, p.one = one, p.area = area;
        for (int c = 0; c < 3; ++c) p.target[c] = target[c];
        posted.push_back(p);
        return true;
    }
};

class FieldPathSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A straight path along z: nodes 0 (z 0), 1 (z 10), 2 (z 20), chained 0 -> 1 -> 2.
        net_.positions = {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}};
        net_.links = {{0, 1}, {1, 2}};
        net_.requests["walk"] = {2, 0, 2, false};
    }
    static FixedName key(const char* k) { return FixedName::fromText(k); }
    NetworkDouble net_;
    FieldPathSearch search_{net_};
    float m_[16] = {};
    bool waypoint_ = true;
    float remaining_ = -1.0f;
};

TEST_F(FieldPathSearchTest, StatusesAnswerAsTheRequestStands) {
    // An unknown key: true with the mover's own matrix and no waypoint.
    EXPECT_TRUE(search_.queryPathSearch(key("nobody"), nullptr, false, m_, &waypoint_, &remaining_, nullptr));
    EXPECT_FALSE(waypoint_);
    EXPECT_EQ(-5.0f, m_[14]);
    const struct {
        std::int32_t status;
        bool answer, waypoint;
    } cases[] = {{0, true, false}, {1, true, false}, {3, false, false}, {5, false, false}, {2, true, true}, {4, true, true}};
    for (const auto& c : cases) {
        net_.requests["walk"].status = c.status;
        remaining_ = -1.0f;
        EXPECT_EQ(c.answer, search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, &remaining_, nullptr))
            << c.status;
        EXPECT_EQ(c.waypoint, waypoint_) << c.status;
        const float left = c.status < 2 ? 0.0f : c.status == 3 || c.status == 5 ? -1.0f : 25.0f;
        EXPECT_FLOAT_EQ(left, remaining_) << c.status;
    }
    EXPECT_TRUE(net_.released.empty());
    EXPECT_TRUE(search_.queryPathSearch(key("walk"), nullptr, true, m_, &waypoint_, &remaining_, nullptr));
    EXPECT_EQ((std::vector<std::string>{"walk"}), net_.released);
    EXPECT_TRUE(search_.releasePathSearchEntry(key("walk")));
    EXPECT_FALSE(search_.releasePathSearchEntry(key("nobody")));
}

TEST_F(FieldPathSearchTest, AForwardPathGivesItsFirstNodeFacingAndLength) {
    ASSERT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, &remaining_, nullptr));
    EXPECT_TRUE(waypoint_);
    EXPECT_FLOAT_EQ(5.0f + 20.0f, remaining_);
    EXPECT_EQ(0.0f, m_[14]);  // the waypoint: node 0
    // Facing the mover minus the waypoint, (0, 0, -5): atan2(0, -1) = pi, a half turn.
    EXPECT_NEAR(-1.0f, m_[0], 1e-6f);
    EXPECT_NEAR(-1.0f, m_[10], 1e-6f);
    // The network's facing (1, 0, 0) when asked: a quarter turn.
    PathAvoidOptions options;
    options.useNodeFacing = true;
    ASSERT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, nullptr, &options));
    EXPECT_NEAR(1.0f, m_[8], 1e-6f);
    EXPECT_NEAR(0.0f, m_[10], 1e-6f);
}

TEST_F(FieldPathSearchTest, AReversedPathWalksFromItsEndAndStepsAroundObstacles) {
    // Reversed: the chain starts at the request's end node, 2 -> 1 -> 0.
    net_.links = {{2, 1}, {1, 0}};
    net_.requests["walk"] = {2, 0, 2, true};
    ASSERT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, &remaining_, nullptr));
    EXPECT_EQ(20.0f, m_[14]);
    EXPECT_FLOAT_EQ(20.0f + 5.0f, remaining_);
    // An obstacle of radius 1 at the end node needs 3 m: the first clear sample is a third of
    // the segment on.
    const float at[1][3] = {{0, 0, 20}};
    const float radius[1] = {1.0f};
    PathAvoidOptions options;
    options.count = 1, options.positions = at, options.radii = radius;
    ASSERT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, nullptr, &options));
    EXPECT_NEAR(20.0f - 10.0f / 3.0f, m_[14], 1e-4f);
    // Segments flagged not to avoid, and segments of 0.5 m or less, are never sampled.
    net_.flags[2] = PathSearchNetwork::kNoAvoid;
    net_.positions[0] = {0, 0, 9.5f};
    ASSERT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, nullptr, &options));
    EXPECT_EQ(20.0f, m_[14]);  // no pass found one: the start node
}

TEST_F(FieldPathSearchTest, OptionObstaclesFillTheListBeforeSceneActors) {
    net_.links = {{2, 1}, {1, 0}};
    net_.requests["walk"] = {2, 0, 2, true};
    // 128 far obstacles from the options leave no room for an actor standing on the path.
    std::vector<float> radii(128, 0.1f);
    std::vector<std::array<float, 3>> far(128, {100, 0, 0});
    PathAvoidOptions options;
    options.count = 128;
    options.positions = reinterpret_cast<const float(*)[3]>(far.data());
    options.radii = radii.data();
    options.includeSceneActors = true;
    net_.actors = {{0, 0, 20, 1}};
    ASSERT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, nullptr, &options));
    EXPECT_EQ(20.0f, m_[14]);
    // With room, the actor is stepped around.
    options.count = 0;
    ASSERT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, nullptr, &options));
    EXPECT_NEAR(20.0f - 10.0f / 3.0f, m_[14], 1e-4f);
}

TEST_F(FieldPathSearchTest, ALoopingChainEndsWithNoLengthLeft) {
    net_.links = {{0, 1}, {1, 2}, {2, 0}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(search_.queryPathSearch(key("walk"), nullptr, true, m_, &waypoint_, &remaining_, nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(0.0f, remaining_);
    EXPECT_FALSE(waypoint_);
    EXPECT_EQ((std::vector<std::string>{"walk"}), net_.released);
    // A node the network no longer knows ends the walk the same way.
    net_.links = {{0, 7}};
    EXPECT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, &remaining_, nullptr));
    EXPECT_EQ(0.0f, remaining_);
}

TEST_F(FieldPathSearchTest, TheTraceRingKeeps128Records) {
    for (int i = 0; i < 130; ++i)
        ASSERT_TRUE(search_.queryPathSearch(key("walk"), nullptr, false, m_, &waypoint_, nullptr, nullptr));
    EXPECT_EQ(128, search_.traceCount());
    EXPECT_EQ(std::string("walk"), search_.trace(0).key.chars);
    EXPECT_EQ(20.0f, search_.trace(1).end[2]);
    EXPECT_EQ(1.0f, search_.trace(1).waypoint[3]);
}

// The double's valid nodes are those below positions.size() (3): give it room for the ids
// its look-ups answer.
class FieldPathRequestTest : public FieldPathSearchTest {
protected:
    void SetUp() override {
        FieldPathSearchTest::SetUp();
        net_.positions.resize(300);
    }
};

TEST_F(FieldPathRequestTest, TheStartNodeComesFromTheCacheWithin2MetresElseFromTheGround) {
    // First look-up: off a body, the ground block with flags 2; the cache keeps the node with
    // its attribute word, bit 31 cleared.
    EXPECT_EQ(13u, search_.findStartNode(nullptr));
    ASSERT_EQ(std::vector<std::string>{"3/2"}, net_.lookUps);
    const PathNodeCacheRecord cached = net_.caches[nullptr];
    EXPECT_TRUE(cached.valid);
    EXPECT_EQ(3, cached.block);
    EXPECT_EQ(0x03800000u | 13u, cached.attributes);
    EXPECT_EQ(-5.0f, cached.position[2]);

    // Within 2 m (exactly 2 counts): the cache answers without a look-up.
    net_.mover[0] = 2.0f;
    EXPECT_EQ(13u, search_.findStartNode(nullptr));
    EXPECT_EQ(1u, net_.lookUps.size());

    // Farther: a fresh look-up, on the body's block with the mover's path flags.
    net_.mover[0] = 2.01f;
    net_.onBody = true;
    EXPECT_EQ(17u, search_.findStartNode(nullptr));
    EXPECT_EQ("7/64", net_.lookUps.back());

    // A cached node the network rejects is cleared and looked up again.
    net_.caches[nullptr].node = 9999;
    EXPECT_EQ(17u, search_.findStartNode(nullptr));
    EXPECT_EQ(3u, net_.lookUps.size());
    EXPECT_EQ(17u, net_.caches[nullptr].node);

    // No node found: none, and the cache stays cleared.
    net_.caches[nullptr].node = 9999;
    net_.nearestFound = false;
    EXPECT_EQ(PathSearchNetwork::kNoNode, search_.findStartNode(nullptr));
    EXPECT_FALSE(net_.caches[nullptr].valid);

    // No ground under a mover off a body, or no actor at all: none, nothing looked up.
    net_.nearestFound = true;
    net_.onBody = false;
    net_.ground = false;
    const std::size_t before = net_.lookUps.size();
    EXPECT_EQ(PathSearchNetwork::kNoNode, search_.findStartNode(nullptr));
    net_.ground = true;
    net_.hasActor = false;
    EXPECT_EQ(PathSearchNetwork::kNoNode, search_.findStartNode(nullptr));
    EXPECT_EQ(before, net_.lookUps.size());
}

TEST_F(FieldPathRequestTest, APathToAPositionPostsNodeToNode) {
    PathToPositionRequest r;
    r.key = key("npc_walk");
    r.target[0] = 4.0f, r.target[1] = 1.0f, r.target[2] = 8.0f;
    r.valueA = 11, r.valueB = 12, r.value = 13;
    ASSERT_TRUE(search_.requestPathToPosition(r));
    // The goal: a segment from 2 m above the target 20 m down, its body's block with flags 2.
    EXPECT_FLOAT_EQ(3.0f, net_.segment[0][1]);
    EXPECT_FLOAT_EQ(-17.0f, net_.segment[1][1]);
    EXPECT_FLOAT_EQ(8.0f, net_.segment[1][2]);
    EXPECT_EQ("5/2", net_.lookUps.back());
    ASSERT_EQ(1u, net_.posted.size());
    const auto& p = net_.posted[0];
    EXPECT_EQ("node", p.kind);
    EXPECT_EQ("npc_walk", p.key);
    EXPECT_EQ(13u, p.start);
    EXPECT_EQ(15u, p.goal);
    EXPECT_EQ(0x7FFFFFFu, p.mask);  // the caller gave 0
    EXPECT_EQ(13, p.value);
    EXPECT_EQ(11, p.a);
    EXPECT_EQ(12, p.b);

    r.mask = 0x30;
    ASSERT_TRUE(search_.requestPathToPosition(r));
    EXPECT_EQ(0x30u, net_.posted.back().mask);

    // No goal under the target, or no start node: nothing is posted.
    net_.segmentHits = false;
    EXPECT_FALSE(search_.requestPathToPosition(r));
    net_.segmentHits = true;
    net_.hasActor = false;
    EXPECT_FALSE(search_.requestPathToPosition(r));
    EXPECT_EQ(2u, net_.posted.size());
}

TEST_F(FieldPathRequestTest, AreaRequestsTakeTheStartNodesAreaOrTheCallers) {
    const struct {
        bool fromPosition, ground, snap;
        std::int32_t area;
        std::size_t positions;  // how many nodes the network holds (validity)
        std::uint32_t start;
        std::int32_t postedArea;
    } cases[] = {
        // From the object: the cached-node road gives node 13 (ground block 3).
        {false, true, false, 0, 300, 13, 100},
        {false, true, false, 9, 300, 13, 26},     // the node's own area
        {false, true, true, 9, 300, 113, 226},    // snapped to the entry node
        {false, true, true, 9, 50, 113, 100},     // an entry node the network rejects
        {false, false, false, 9, 300, PathSearchNetwork::kNoNode, 9},  // no start: the caller's
        // From a position: ground under the start position with flags 2, no cache.
        {true, true, false, 9, 300, 13, 26},
        {true, false, true, 0, 300, PathSearchNetwork::kNoNode, 100},
    };
    for (const auto& c : cases) {
        net_.caches.clear();
        net_.posted.clear();
        net_.ground = c.ground;
        net_.positions.resize(c.positions);
        AreaPathRequest r;
        r.key = key("mount_go");
        r.target[0] = 1.0f, r.target[1] = 2.0f, r.target[2] = 3.0f;
        r.snap = c.snap, r.area = c.area, r.radius = 1.5f, r.valueA = 4, r.valueB = 5;
        const std::string name = std::to_string(&c - cases);
        ASSERT_TRUE(c.fromPosition ? search_.requestPathFromPosition(r) : search_.requestPathFromObject(r)) << name;
        ASSERT_EQ(1u, net_.posted.size()) << name;
        const auto& p = net_.posted[0];
        EXPECT_EQ("area", p.kind) << name;
        EXPECT_EQ(c.start, p.start) << name;
        EXPECT_EQ(c.postedArea, p.area) << name;
        EXPECT_EQ(c.snap, p.snap) << name;
        EXPECT_EQ(0x1000000u, p.flags) << name;
        EXPECT_EQ(1, p.one) << name;
        EXPECT_FLOAT_EQ(1.5f, p.radius) << name;
        EXPECT_FLOAT_EQ(3.0f, p.target[2]) << name;
        EXPECT_EQ(4, p.a) << name;
        EXPECT_EQ(5, p.b) << name;
        if (c.fromPosition) {
            EXPECT_TRUE(net_.caches.empty()) << name;
        }
    }
}

TEST_F(FieldPathRequestTest, ThePlayersNodeAttributesRefreshOnlyOnABodyPast2Metres) {
    // No cache and off a body: 0, with bit 25 without a mask request.
    EXPECT_EQ(1u << 25, search_.playerNodeAttributes(false));
    EXPECT_EQ(0u, search_.playerNodeAttributes(true));
    EXPECT_TRUE(net_.lookUps.empty());

    // On a body: refreshed (block 7, node 17: attributes 0x03800011 with bit 31 cleared).
    net_.onBody = true;
    EXPECT_EQ(0x03800011u | 1u << 25, search_.playerNodeAttributes(false));
    EXPECT_EQ(0x00000011u, search_.playerNodeAttributes(true));  // bits 23-25 cleared
    EXPECT_EQ(1u, net_.lookUps.size());  // the second call stood within 2 m

    // Moved past 2 m onto another block: refreshed again.
    net_.mover[2] = -2.9f;
    net_.bodyBlock = 8;
    EXPECT_EQ(0x00000012u, search_.playerNodeAttributes(true));
    EXPECT_EQ(2u, net_.lookUps.size());

    // Past 2 m but off a body: the old cache answers.
    net_.mover[2] = 10.0f;
    net_.onBody = false;
    EXPECT_EQ(0x00000012u, search_.playerNodeAttributes(true));
    EXPECT_EQ(2u, net_.lookUps.size());
}

}  // namespace
}  // namespace vireo::field
