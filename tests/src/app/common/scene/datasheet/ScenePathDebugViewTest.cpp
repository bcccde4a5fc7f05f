// The path graph debug view over a recording sink: what each mode draws, the range, the
// colours and labels, closed edges and unregistered blocks.
#include "PathFixture.h"

#include <app/common/scene/datasheet/ScenePathDebugView.h>

#include <string>
#include <vector>

namespace vireo::scene::test {
namespace {

struct Recording final : PathDebugSink {
    struct Item {
        char kind;  // 'l' line, 'm' marker, 't' text
        Vector a, b;
        float size;
        float colour[4];
        std::string text;
    };
    std::vector<Item> items;
    void line(const Vector& p0, const Vector& p1, const float c[4]) override {
        items.push_back({'l', p0, p1, 0, {c[0], c[1], c[2], c[3]}, ""});
    }
    void marker(const Vector& p, float size, const float c[4]) override {
        items.push_back({'m', p, p, size, {c[0], c[1], c[2], c[3]}, ""});
    }
    void text(const Vector& p, float size, const float c[4], const char* t) override {
        items.push_back({'t', p, p, size, {c[0], c[1], c[2], c[3]}, t});
    }
    int count(char kind) const {
        int n = 0;
        for (const Item& i : items) n += i.kind == kind;
        return n;
    }
};

class ScenePathDebugViewTest : public PathFixture {
protected:
    void TearDown() override {
        setPathDebugDrawMode(0);
        setPathDebugStyle(0);
        PathFixture::TearDown();
    }
    Recording draw(std::int32_t mode, const Vector& camera = Vector(0, 0, 0, 1)) {
        setPathDebugDrawMode(mode);
        Recording r;
        drawPathGraph(slots_[0].get(), camera, nullptr, &r);
        return r;
    }
};

const char* kGraph = R"(
block 0 view
node 0 0 0 attr 0x1
node 2 0 0 attr 0x2 class 4
node 100 0 0
edge 0 1 dirs 3
edge 1 2 dirs 1
edge 0 2 dirs 2 flags 0xF02
entry 0x00000001 2 0 0
block 1 absent
node 0 0 5
entry 0x00100000 0 0 5
)";

TEST_F(ScenePathDebugViewTest, ModesRangesAndLabels) {
    std::string error;
    ASSERT_TRUE(fixtures::parsePathText(kGraph, &graph_, &error)) << error;
    file_ = fixtures::writeMeshNodeFile(graph_);
    resource_ = fixtures::writePathResource(graph_.blocks);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(slots_[i]->loadMeshNodeBinary(file_.data(), std::uint32_t(file_.size()), i == 0));
    ASSERT_TRUE(offer(resource_, 0, 1));  // block 1 stays unregistered
    EXPECT_TRUE(draw(0).items.empty());
    // Mode 1 within 50: two nodes, the open edges 0-1 and 1-2 (node0 within range), never
    // the closed edge, and the entry marker of block 0 only.
    Recording one = draw(1);
    EXPECT_EQ(one.count('t'), 0);
    EXPECT_EQ(one.count('m'), 1);
    EXPECT_FLOAT_EQ(one.items[0].a.y, 1.0f);  // raised by 1
    EXPECT_FLOAT_EQ(one.items[0].colour[0], 1.0f);  // block 0: (1, 0.5, 0, 1)
    EXPECT_FLOAT_EQ(one.items[0].colour[1], 0.5f);
    EXPECT_EQ(one.count('l'), 2 + 2);  // nodes 0 and 1; edges 0-1 and 1-2; the closed edge never
    EXPECT_EQ(draw(2).count('l'), 3 + 2);
    Recording labels = draw(4);
    EXPECT_EQ(labels.count('t'), 3 + 2);
    bool sawNode = false, sawEdge = false, sawClosed = false;
    for (const auto& i : labels.items) {
        sawNode = sawNode || i.text == "1   (0x00000002)";
        sawEdge = sawEdge || i.text == "1 (0x00000f00) (s:0)";
        sawClosed = sawClosed || i.text.find("0x00000f02") != std::string::npos;
    }
    EXPECT_TRUE(sawNode);
    EXPECT_TRUE(sawEdge);
    EXPECT_FALSE(sawClosed);
    Vector marker(3, 3, 3, 1);
    setPathDebugDrawMode(5);
    Recording five;
    drawPathGraph(slots_[0].get(), Vector(0, 0, 0, 1), &marker, &five);
    ASSERT_EQ(five.items.size(), 1u);
    EXPECT_FLOAT_EQ(five.items[0].size, 0.1f);
}

TEST_F(ScenePathDebugViewTest, ColoursFollowAttributesStylesAndDirections) {
    load(kGraph);
    float c[4];
    pathNodeAttributeColour(0x1 | 0x800, c);
    EXPECT_FLOAT_EQ(c[0], 144.0f / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 16.0f / 255.0f);
    Recording plain = draw(1);
    // Lines in order: node 0, node 1, edge 0-1, edge 1-2, then block 1's node.
    ASSERT_EQ(plain.count('l'), 5);
    std::vector<const Recording::Item*> lines;
    for (const auto& i : plain.items)
        if (i.kind == 'l') lines.push_back(&i);
    EXPECT_FLOAT_EQ(lines[0]->colour[0], 128.0f / 255.0f);  // attribute bit 0
    EXPECT_FLOAT_EQ(lines[2]->colour[1], 1.0f);             // both ways: entry 2 (0.2, 1, 0.2)
    EXPECT_FLOAT_EQ(lines[2]->colour[0], 0.2f);
    EXPECT_FLOAT_EQ(lines[3]->colour[2], 0.0f);             // from node1 only: entry 0 (1, 1, 0)
    EXPECT_FLOAT_EQ(lines[3]->a.x, 100.0f);                 // drawn from node1 to node0
    setPathDebugStyle(2);
    Recording restricted = draw(1);
    std::vector<const Recording::Item*> styled;
    for (const auto& i : restricted.items)
        if (i.kind == 'l') styled.push_back(&i);
    EXPECT_FLOAT_EQ(styled[1]->colour[1], 0.0f);  // restricted node: entry 6 (1, 0, 0)
    EXPECT_FLOAT_EQ(styled[0]->colour[1], 1.0f);  // entry 0
    setPathDebugStyle(1);
    Recording lanes = draw(1);
    std::vector<const Recording::Item*> lane;
    for (const auto& i : lanes.items)
        if (i.kind == 'l') lane.push_back(&i);
    EXPECT_FLOAT_EQ(lane[2]->colour[1], 0.0f);  // secondary permissions set: entry 6
}

TEST_F(ScenePathDebugViewTest, NothingWithoutASearch) {
    setPathDebugDrawMode(4);
    Recording r;
    drawPathGraph(nullptr, Vector(0, 0, 0, 1), nullptr, &r);
    EXPECT_TRUE(r.items.empty());
}

}  // namespace
}  // namespace vireo::scene::test
