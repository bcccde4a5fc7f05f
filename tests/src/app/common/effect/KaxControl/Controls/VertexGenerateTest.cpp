// The vertex walk over a small fixture model: orders, reshuffles, limits and entries that
// name vertices the model lacks.
#include <app/common/effect/KaxControl/Controls/Common/VertexGenerate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;

// Counts blocks so that a test can show nothing leaked: live rises on each allocation that
// succeeds and falls on each release of a non-null block. Setting fail makes allocate return null
// without touching the count.
class Heap final : public ControlMemory {
public:
    std::int32_t live = 0;
    bool fail = false;
    void* allocate(std::size_t size) override {
        if (fail) return nullptr;
        ++live;
        // The size is rounded up because aligned_alloc expects a multiple of the alignment: 20
        // bytes become (20 + 15) / 16 * 16 = 32.
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void release(void* block) override {
        // The comma joins both actions under the one if, so releasing null neither frees nor
        // changes live.
        if (block) --live, std::free(block);
    }
    const void* work() const override { return nullptr; }
};

// One stream of vertices at (i, 0, 0); node 1 moves by (0, 10, 0).
class Model final : public VertexModel {
public:
    bool dummy = false;
    // Only vertexCount reports this bound. position answers for whatever index it is given, so it
    // is up to the walk to reject an entry past the end.
    std::int32_t vertices = 300;
    bool isDummy() const override { return dummy; }
    std::int32_t nodeCount() const override { return 2; }
    std::int32_t streamCount() const override { return 1; }
    std::int32_t vertexCount(std::int32_t) const override { return vertices; }
    // x equals the vertex index, which lets a test read from p.x which vertex was visited.
    Vector position(std::int32_t, std::int32_t index) const override {
        return Vector(static_cast<float>(index), 0, 0, 1);
    }
    Vector normal(std::int32_t, std::int32_t) const override { return Vector(0, 0, 1, 0); }
    Matrix44 nodeMatrix(std::int32_t node) const override {
        // Translation sits in the fourth row, for row vectors. Node 0 gives the identity, node 1 a
        // y offset of 10.
        return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, node * 10.0f, 0, 1}}};
    }
};

// Owns the entries, the lists that point into them and the set that points at the lists. A copy
// would still point into the original's vectors, so tests use the object where it was built.
struct Lists {
    std::vector<std::vector<VertexEntry>> entries;
    std::vector<VertexList> lists;
    VertexListSet set{};
    // count lists of n vertices each; list 0 has key (0, 0) ("Default").
    Lists(std::int32_t count, std::int32_t n, std::uint16_t node = 0) {
        // Sized once before the loop. Each inner vector is then filled completely before its
        // data() is taken, so the stored pointers stay valid.
        entries.resize(count);
        for (std::int32_t l = 0; l < count; ++l) {
            // Lists name consecutive runs that do not overlap: with n = 4, list 1 holds vertices 4
            // to 7.
            for (std::int32_t v = 0; v < n; ++v)
                entries[l].push_back({node, 0, static_cast<std::uint16_t>(l * n + v)});
            lists.push_back({{static_cast<std::uint32_t>(l), 0}, entries[l].data(), n});
        }
        // Taken after the loop, since push_back may move the lists while they grow.
        set = {lists.data(), count};
    }
};

TEST(VertexWalk, NamedListAndConstructionRefusals) {
    Heap heap;
    Model model;
    Lists lists(3, 4);
    VertexSettings named;
    named.listName = "Default";
    ASSERT_NE(findVertexList(&lists.set, "Default"), nullptr);
    EXPECT_EQ(findVertexList(&lists.set, "Default")->key[0], 0u);
    EXPECT_EQ(findVertexList(&lists.set, "Other"), nullptr);
    VertexOrder* order = createVertexOrder(heap, model, &lists.set, named);
    ASSERT_NE(order, nullptr);
    // One list, not the three in the set: the name narrows the order to its match.
    EXPECT_EQ(order->listCount, 1);
    EffectRandom random(5);
    // The order is reset before the first step here, as in the other walk tests: creation, reset,
    // then steps with one cursor.
    resetVertexOrder(*order, lists.set, named, random);
    // The named list stays current lap after lap.
    VertexCursor cursor;
    Vector p, n;
    // Twelve steps over four vertices make three laps.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(nextVertexPosition(p, n, cursor, *order, model, lists.set, named, random));
        EXPECT_EQ(order->currentList, 0);
        // List 0 holds vertices 0 to 3, so a slip into list 1 would show as x of 4 or more.
        EXPECT_LT(p.x, 4.0f);
    }
    destroyVertexOrder(heap, order);

    // Each refusal below has a single cause, which is why dummy is set back before the null set is
    // tried.
    model.dummy = true;
    EXPECT_EQ(createVertexOrder(heap, model, &lists.set, named), nullptr);
    model.dummy = false;
    EXPECT_EQ(createVertexOrder(heap, model, nullptr, named), nullptr);
    named.listName = "Other";
    EXPECT_EQ(createVertexOrder(heap, model, &lists.set, named), nullptr);
    // Default settings with a valid model and set, so the null can only come from the failed
    // allocation.
    heap.fail = true;
    EXPECT_EQ(createVertexOrder(heap, model, &lists.set, VertexSettings{}), nullptr);
    // Covers the destroyed order and the refused creations together: none of them may leave a
    // block behind.
    EXPECT_EQ(heap.live, 0);
}

TEST(VertexWalk, AllListsInOrderAndTheReshuffleAtTheEnd) {
    Heap heap;
    Model model;
    Lists lists(3, 2, 1);
    VertexSettings ordered;
    // The value 1 for both orders walks lists and entries as they are stored, as the expected
    // sequence shows.
    ordered.listOrder = 1;
    ordered.vertexOrder = 1;
    VertexOrder* order = createVertexOrder(heap, model, &lists.set, ordered);
    ASSERT_NE(order, nullptr);
    EffectRandom random(9);
    resetVertexOrder(*order, lists.set, ordered, random);
    VertexCursor cursor;
    Vector p, n;
    std::vector<float> xs;
    // Three lists of two make six vertices, so the last two of the eight steps show the walk
    // starting over at 0 and 1.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(nextVertexPosition(p, n, cursor, *order, model, lists.set, ordered, random));
        EXPECT_EQ(p.y, 10.0f);  // through node 1
        EXPECT_EQ(n.z, 1.0f);
        xs.push_back(p.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 4, 5, 0, 1}));
    destroyVertexOrder(heap, order);

    // Random orders with reshuffle: each lap visits every vertex once, and the end of the
    // last list rebuilds the order.
    VertexSettings shuffled;
    shuffled.reshuffle = true;
    Lists many(4, 5);
    order = createVertexOrder(heap, model, &many.set, shuffled);
    ASSERT_NE(order, nullptr);
    resetVertexOrder(*order, many.set, shuffled, random);
    // The old cursor belongs to the walk over the destroyed order, so the new walk starts from a
    // fresh one.
    cursor = VertexCursor{};
    std::vector<std::vector<float>> laps(3);
    for (auto& lap : laps) {
        // One lap is 4 lists of 5 vertices.
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(nextVertexPosition(p, n, cursor, *order, model, many.set, shuffled, random));
            lap.push_back(p.x);
        }
        // Sorts a copy, because the lap itself must keep its visiting order for the comparison
        // below. Sorted values 0 to 19 mean no vertex was missed or repeated.
        std::vector<float> sorted = lap;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], static_cast<float>(i));
    }
    // A reshuffle may by chance repeat an order, so this fails only when all three laps are the
    // same.
    EXPECT_TRUE(laps[0] != laps[1] || laps[1] != laps[2]);
    destroyVertexOrder(heap, order);
    EXPECT_EQ(heap.live, 0);
}

TEST(VertexWalk, EntriesOutsideTheModelFailBeforeAnyRead) {
    Heap heap;
    Model model;
    model.vertices = 3;  // the lists name vertices 0..7
    Lists lists(2, 4);
    VertexSettings ordered;
    ordered.listOrder = ordered.vertexOrder = 1;
    VertexOrder* order = createVertexOrder(heap, model, &lists.set, ordered);
    ASSERT_NE(order, nullptr);
    EffectRandom random(1);
    resetVertexOrder(*order, lists.set, ordered, random);
    VertexCursor cursor;
    // No vertex has x = -1, so the value reveals whether a call wrote to p.
    Vector p(-1, -1, -1, -1), n;
    // Entries for vertices 0, 1 and 2 are within the model's three.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(nextVertexPosition(p, n, cursor, *order, model, lists.set, ordered, random));
    p = Vector(-1, -1, -1, -1);
    // The fourth entry names vertex 3, equal to the count and so the first index out of range. p
    // was set back just before, and must come through untouched.
    EXPECT_FALSE(nextVertexPosition(p, n, cursor, *order, model, lists.set, ordered, random));
    EXPECT_EQ(p.x, -1.0f);
    // A bad node or stream fails too.
    lists.entries[0][0].node = 9;
    // Starts again at the first entry, whose node 9 is outside the model's two nodes.
    cursor = VertexCursor{};
    EXPECT_FALSE(nextVertexPosition(p, n, cursor, *order, model, lists.set, ordered, random));
    // The node is valid again and only stream 4 is wrong. The cursor is not reset: the failed call
    // must have left it on this entry, because the next one, vertex 1, would succeed.
    lists.entries[0][0] = {0, 4, 0};
    EXPECT_FALSE(nextVertexPosition(p, n, cursor, *order, model, lists.set, ordered, random));
    destroyVertexOrder(heap, order);
}

TEST(VertexWalk, CollectionLimits) {
    Model model;
    EffectRandom random(3);
    // Far more room than the collections below need, so a -1 with this size has another cause.
    std::vector<Vector> out(5000);
    VertexSettings all;
    Lists sixteen(16, 4);
    EXPECT_EQ(collectVertexPositions(out.data(), 5000, model, sixteen.set, all, random), 64);
    std::set<float> seen;
    // A set drops duplicates, so 64 distinct values prove each vertex was collected once.
    for (int i = 0; i < 64; ++i) seen.insert(out[i].x);
    EXPECT_EQ(seen.size(), 64u);
    // Just 17 vertices in all, so it is the number of lists that is refused: 16 pass, 17 do not.
    Lists seventeen(17, 1);
    EXPECT_EQ(collectVertexPositions(out.data(), 5000, model, seventeen.set, all, random), -1);
    Model large;
    large.vertices = 1000;
    // Both lengths fit in the model's 1000 vertices, which leaves the limit of 256 entries as the
    // reason the longer list is refused.
    Lists wide256(1, 256), wide257(1, 257);
    EXPECT_EQ(collectVertexPositions(out.data(), 5000, large, wide256.set, all, random), 256);
    EXPECT_EQ(collectVertexPositions(out.data(), 5000, large, wide257.set, all, random), -1);
    EXPECT_EQ(collectVertexPositions(out.data(), 10, large, wide256.set, all, random), -1);  // no room
    VertexSettings named;
    named.listName = "Default";
    // Stored order makes the fourth result predictable as vertex 3, and the name cuts 16 lists
    // down to one list of four.
    named.vertexOrder = 1;
    EXPECT_EQ(collectVertexPositions(out.data(), 5000, model, sixteen.set, named, random), 4);
    EXPECT_EQ(out[3].x, 3.0f);
    // The lists name vertices up to 63. One entry outside the model refuses the whole collection
    // instead of returning the part that fits.
    model.vertices = 10;  // entries past it
    EXPECT_EQ(collectVertexPositions(out.data(), 5000, model, sixteen.set, all, random), -1);
}

}  // namespace
