// The path-search queries over a network double: statuses, chains forward and reversed,
// facing, the trace ring, the avoiding waypoint and a chain that loops.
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

}  // namespace
}  // namespace vireo::field
