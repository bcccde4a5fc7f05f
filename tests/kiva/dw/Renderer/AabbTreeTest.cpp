/*
 * Checks the culling tree's shape, queries and draw order with objects whose boxes and positions
 * are chosen so that the right answer can be worked out. Objects enter through AddObject, Update
 * sorts them into nodes, and Query then returns those that match a pass mask and a clip volume.
 * Draw order follows a separate path: it changes at once on adding and removing, and the links
 * between objects can steer it. The hand-built cases pin the exact limits, while the random runs
 * compare the tree with a plain loop over the live objects, on one thread and on two.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/Renderer/AabbTree.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "../../memory/LogCapture.h"

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = Varn::Kiva::Engine::Math;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

constexpr Mem::AllocTag kTag = Mem::MakeTag("Test.Renderer");

// A drawable with a unit-sized box placed at p.
SG::ReferencePtr<R::DrawableNode> At(float x, float y, float z, float half = 0.25f) {
    SG::ReferencePtr<R::DrawableNode> d(new (kTag) R::DrawableNode());
    // half is half an edge, so the default 0.25 gives a box 0.5 wide, centred on the origin until
    // the matrix moves it.
    d->localBox.set(Math::Vector(-half, -half, -half, 1), Math::Vector(half, half, half, 1));
    d->matrix.setTranslation(Math::Vector(x, y, z, 1));
    return d;
}

// Clip volume |x - cx| <= hx, |y - cy| <= hy, |z - cz| <= hz.
Math::Matrix44 Window(float cx, float cy, float cz, float hx, float hy, float hz) {
    Math::Matrix44 m;
    m.setIdentity();
    m[0][0] = 1 / hx;
    m[1][1] = 1 / hy;
    m[2][2] = 1 / hz;
    // The translation sits in row 3, so x becomes (x - cx) / hx. With cx = 0 and hx = 5, x = 5
    // lands on the edge at 1 and x = 50 lands outside at 10. The half sizes must not be zero.
    m[3] = Math::Vector(-cx / hx, -cy / hy, -cz / hz, 1);
    return m;
}

// Reaches far beyond the coordinates it is used with, so in those queries the pass mask alone
// decides.
Math::Matrix44 Everything() { return Window(0, 0, 0, 1e6f, 1e6f, 1e6f); }

std::set<R::CullingObject*> AsSet(const std::vector<R::CullingObject*>& v) {
    // The set swallows duplicates, so comparing sizes is what reveals an object returned twice.
    // The check is not fatal, and the caller still gets its set.
    std::set<R::CullingObject*> s(v.begin(), v.end());
    EXPECT_EQ(s.size(), v.size()) << "an object came back twice";
    return s;
}

// Counts the nodes below the root along one octant; the root itself is not counted, so a root
// without that child gives 0.
int ChainDepth(const R::AabbTree& tree, int octant) {
    int depth = 0;
    for (const R::AabbTree::Node* n = R::AabbTree::ChildOf(tree.Root(), octant); n; n = R::AabbTree::ChildOf(n, octant))
        ++depth;
    return depth;
}

TEST(DrawableNode, StartsWithItsPassBitsColourAndWords) {
    SG::ReferencePtr<R::DrawableNode> d(new (kTag) R::DrawableNode());
    // Includes 0x1, which is why objects from At() answer Query(1) without having their flags set.
    EXPECT_EQ(0x31u, d->flags);
    for (float c : d->colour) EXPECT_EQ(1.0f, c);
    for (std::uint32_t w : d->words) EXPECT_EQ(0u, w);
    EXPECT_EQ(0.0f, d->viewDepth);
    EXPECT_TRUE(SG::IsKindOf(d.Get(), R::CullingObject::typeInfo));
    EXPECT_TRUE(SG::IsKindOf(d.Get(), R::DrawableNode::typeInfo));
    d->matrix.setTranslation(Math::Vector(1, 2, 3, 1));
    const Math::Vector p = d->GetReferencePoint();
    EXPECT_TRUE(p.x == 1 && p.y == 2 && p.z == 3);
}

TEST(CullingObjectLinks, InsertAndUnlinkKeepTheListWhole) {
    auto a = At(0, 0, 0), b = At(0, 0, 0), c = At(0, 0, 0);
    // The receiver stays and the argument moves in next to it, so adding c and then b after a
    // gives a b c.
    a->InsertAfter(c.Get());
    a->InsertAfter(b.Get());  // a b c
    EXPECT_TRUE(a->next == b.Get() && b->next == c.Get() && c->previous == b.Get() && b->previous == a.Get());
    // a is still at the head of the list here, so it has to be taken out of its old place before
    // it goes in again.
    c->InsertBefore(a.Get());  // b a c
    EXPECT_TRUE(b->next == a.Get() && a->next == c.Get() && a->previous == b.Get() && b->previous == nullptr);
    a->Unlink();
    EXPECT_TRUE(b->next == c.Get() && c->previous == b.Get() && !a->next && !a->previous);
    b->Unlink();
    EXPECT_TRUE(!b->next && !c->previous) << "unlinking the only other member leaves both links null";
}

// Corner objects fix the root box about the origin; a cluster fills octant 7.
class TreeShape : public ::testing::Test {
protected:
    // The corner objects make the root box run from -10.25 to 10.25 on each axis. The object at
    // (10, 10, 10) falls in octant 7 as well, so that octant holds clusterCount + 1 items. All
    // objects are in before the one Update, which therefore builds the tree from the whole set.
    void Fill(int clusterCount) {
        objects_.push_back(At(-10, -10, -10));
        objects_.push_back(At(10, 10, 10));
        for (int i = 0; i < clusterCount; ++i) objects_.push_back(At(4 + float(i) * 0.5f, 5, 6));
        for (auto& o : objects_) ASSERT_TRUE(tree_.AddObject(o.Get()));
        tree_.Update();
    }
    std::vector<SG::ReferencePtr<R::DrawableNode>> objects_;
    R::AabbTree tree_;
};

TEST_F(TreeShape, FiveItemsOfAnOctantStayALeafAtBuild) {
    Fill(4);
    // Four cluster objects and the corner make five. The octant is then a cell with a key in the
    // root, and the root remains the only node.
    EXPECT_EQ(nullptr, R::AabbTree::ChildOf(tree_.Root(), 7));
    EXPECT_NE(R::AabbTree::kNoKey, R::AabbTree::CellKeyOf(tree_.Root(), 7));
    EXPECT_EQ(1, tree_.NodeCount());
}

TEST_F(TreeShape, SixItemsOfAnOctantGetAChildAtBuild) {
    // Six with the corner, one more than a leaf takes at build. The child replaces the cell, so
    // the root no longer has a key for it.
    Fill(5);
    EXPECT_NE(nullptr, R::AabbTree::ChildOf(tree_.Root(), 7));
    EXPECT_EQ(R::AabbTree::kNoKey, R::AabbTree::CellKeyOf(tree_.Root(), 7));
}

TEST_F(TreeShape, MaintenanceSplitsALeafCellAtSevenItems) {
    // The first Update has built a leaf of five. Later objects are sorted in by maintenance, which
    // has a higher limit than the build: six items are split when built together but stay a leaf
    // when the sixth arrives later. Both newcomers lie within the root box, so it need not grow.
    Fill(4);
    auto sixth = At(6, 6, 6), seventh = At(7, 7, 7);
    ASSERT_TRUE(tree_.AddObject(sixth.Get()));
    tree_.Update();
    EXPECT_EQ(nullptr, R::AabbTree::ChildOf(tree_.Root(), 7)) << "six items stay a leaf";
    ASSERT_TRUE(tree_.AddObject(seventh.Get()));
    tree_.Update();
    EXPECT_NE(nullptr, R::AabbTree::ChildOf(tree_.Root(), 7));
    EXPECT_EQ(8u, AsSet(tree_.Query(1, Everything())).size());
}

TEST(AabbTree, NodesAtDepthEightNeverGetChildren) {
    R::AabbTree tree;
    std::vector<SG::ReferencePtr<R::DrawableNode>> objects;
    // Equal centres can't be separated by splitting: all forty go down into the same octant each
    // time, and only the depth limit ends it.
    for (int i = 0; i < 40; ++i) objects.push_back(At(1, 1, 1));
    for (auto& o : objects) ASSERT_TRUE(tree.AddObject(o.Get()));
    tree.Update();
    EXPECT_EQ(8, ChainDepth(tree, 0));  // equal centres all fall in octant 0
    EXPECT_EQ(40u, AsSet(tree.Query(1, Everything())).size());
}

TEST(AabbTree, QueryTakesPassMaskFrustumAndTheNeverCulledBit) {
    R::AabbTree tree;
    auto inside = At(0, 0, 0), outside = At(50, 0, 0), always = At(-50, 0, 0), otherPass = At(0, 1, 0);
    always->flags |= R::CullingObject::kNeverCulled;
    // Assigned, not or-ed, so this object loses 0x1 and drops out of the queries for pass 1. The
    // one above keeps its default bits and gains one.
    otherPass->flags = 0x1000;
    for (auto* o : {inside.Get(), outside.Get(), always.Get(), otherPass.Get()}) ASSERT_TRUE(tree.AddObject(o));
    tree.Update();
    // The window reaches 5 units from the origin. The object at 50 is culled, while the one at -50
    // comes back because of its bit.
    const auto seen = AsSet(tree.Query(1, Window(0, 0, 0, 5, 5, 5)));
    EXPECT_EQ((std::set<R::CullingObject*>{inside.Get(), always.Get()}), seen);
    EXPECT_EQ((std::set<R::CullingObject*>{otherPass.Get()}), AsSet(tree.Query(0x1000, Window(0, 0, 0, 5, 5, 5))));
    // QueryAll takes no clip volume, so the object at 50 counts too; the one for the other pass is
    // still left out.
    EXPECT_EQ(3u, tree.QueryAll(1).size());
    R::AabbTree empty;
    EXPECT_TRUE(empty.Query(1, Everything()).empty());
}

TEST(AabbTree, RemovingAndReAddingGivesTheLastOrderUnlessLinksNameATreeObject) {
    R::AabbTree tree;
    std::vector<SG::ReferencePtr<R::DrawableNode>> o;
    for (int i = 0; i < 4; ++i) o.push_back(At(float(i), 0, 0));
    for (auto& x : o) ASSERT_TRUE(tree.AddObject(x.Get()));
    auto stranger = At(9, 9, 9);
    EXPECT_FALSE(tree.RemoveObject(stranger.Get())) << "never added";
    EXPECT_EQ(4, tree.LiveCount());

    // Orders change within the call, with no Update needed. Taking out o[1] moves o[2] and o[3] to
    // 1 and 2, so when o[1] returns it gets 3.
    ASSERT_TRUE(tree.RemoveObject(o[1].Get()));
    EXPECT_EQ(-1, tree.DrawOrderOf(o[1].Get()));
    EXPECT_EQ(1, tree.DrawOrderOf(o[2].Get())) << "later orders move down";
    ASSERT_TRUE(tree.AddObject(o[1].Get()));
    EXPECT_EQ(3, tree.DrawOrderOf(o[1].Get()));

    // Linked after o[0]: takes o[0]'s order + 1 and pushes the rest up.
    ASSERT_TRUE(tree.RemoveObject(o[3].Get()));
    // Must follow the removal, because RemoveObject clears the object's links. The tree now holds
    // o[0], o[2], o[1] as 0, 1, 2, and o[3] goes in between the first two.
    o[0]->InsertAfter(o[3].Get());
    ASSERT_TRUE(tree.AddObject(o[3].Get()));
    EXPECT_EQ(0, tree.DrawOrderOf(o[0].Get()));
    EXPECT_EQ(1, tree.DrawOrderOf(o[3].Get()));
    EXPECT_EQ(2, tree.DrawOrderOf(o[2].Get()));
    EXPECT_EQ(3, tree.DrawOrderOf(o[1].Get()));
    // Removal unlinks it, so it comes back at the end.
    ASSERT_TRUE(tree.RemoveObject(o[3].Get()));
    EXPECT_TRUE(o[0]->next == nullptr && o[3]->previous == nullptr);
    // Linked before o[2] (its successor in the tree): takes o[2]'s order.
    o[2]->InsertBefore(o[3].Get());
    // The tree again holds o[0], o[2], o[1] as 0, 1, 2. o[3] takes 1, and the two from o[2] on
    // move up to 2 and 3.
    ASSERT_TRUE(tree.AddObject(o[3].Get()));
    EXPECT_EQ(1, tree.DrawOrderOf(o[3].Get()));
    EXPECT_EQ(2, tree.DrawOrderOf(o[2].Get()));
    tree.Update();
    const auto& all = tree.QueryAll(1);
    ASSERT_EQ(4u, all.size());
}

TEST(AabbTree, AFullArrayIsCompactedAndTheTwoThousandFirstLiveItemStaysOut) {
    R::AabbTree tree;
    std::vector<SG::ReferencePtr<R::DrawableNode>> o;
    // Lays the objects out on a grid 50 wide, so no two share a centre and octants can be split.
    for (int i = 0; i < R::AabbTree::kCapacity; ++i) o.push_back(At(float(i % 50), float(i / 50), 0));
    for (auto& x : o) ASSERT_TRUE(tree.AddObject(x.Get()));
    auto extra = At(1, 1, 1);
    {
        // Captures just the refused call, which must log exactly one line.
        memtest::LogCapture log;
        EXPECT_FALSE(tree.AddObject(extra.Get()));
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_EQ(3, log.Lines()[0].first);
    }
    EXPECT_EQ(-1, tree.DrawOrderOf(extra.Get()));
    // Ten different objects, indices 0, 7 and so on up to 63.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(tree.RemoveObject(o[std::size_t(i) * 7].Get()));
    EXPECT_EQ(R::AabbTree::kCapacity, tree.ItemCount()) << "removed items wait for the next sort";
    ASSERT_TRUE(tree.AddObject(extra.Get()));
    // Adding to the full array squeezes out the ten removed items first. That leaves kCapacity -
    // 10 live ones, and the new one makes kCapacity - 9; counted from zero, its order is kCapacity
    // - 10.
    EXPECT_EQ(R::AabbTree::kCapacity - 9, tree.ItemCount());
    EXPECT_EQ(R::AabbTree::kCapacity - 10, tree.DrawOrderOf(extra.Get()));
    tree.Update();
    EXPECT_EQ(std::size_t(R::AabbTree::kCapacity - 9), tree.Query(1, Everything()).size());
}

// Objects are added, moved (with their moved bit) and removed at random; after each frame's
// Update every query answers exactly what a brute-force loop with the same tests selects.
void RandomRun(unsigned seed, int frames, std::size_t population) {
    // A fixed seed repeats the run with the same standard library; the distributions may give
    // other numbers with a different one.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coord(-100, 100), size(0.1f, 4), step(-6, 6), unit(0, 1);
    R::AabbTree tree;
    std::vector<SG::ReferencePtr<R::DrawableNode>> live, spare;
    auto make = [&] {
        auto d = At(coord(random), coord(random), coord(random), size(random));
        const float r = unit(random);
        // About 10% get 0x211, 30% get 0x11, 40% get 0x1 and 20% get 0x10. Having 0x1 and 0x10
        // apart as well as together makes the three masks below select different sets.
        d->flags = r < 0.1f ? 0x211 : r < 0.4f ? 0x11 : r < 0.8f ? 0x1 : 0x10;
        return d;
    };
    for (std::size_t i = 0; i < population; ++i) {
        live.push_back(make());
        ASSERT_TRUE(tree.AddObject(live.back().Get()));
    }
    std::int32_t mostNodes = 0;
    for (int frame = 0; frame < frames; ++frame) {
        for (auto& d : live) {
            const float r = unit(random);
            if (r < 0.2f) {
                Math::Vector t = d->matrix[3];
                // One move in ten is stretched tenfold along x, up to 60 units, so some objects
                // jump far across the tree and past the range they started in.
                t.x += step(random) * (r < 0.02f ? 10 : 1);
                t.y += step(random);
                t.z += step(random);
                d->matrix.setTranslation(t);
                d->flags |= R::CullingObject::kMoved;
            }
        }
        for (int k = 0; k < 5 && !live.empty(); ++k) {
            const std::size_t i = std::size_t(random() % live.size());
            ASSERT_TRUE(tree.RemoveObject(live[i].Get()));
            // Keeps the removed object alive, so that it can be added again, even in the same
            // frame before Update has run.
            spare.push_back(live[i]);
            live.erase(live.begin() + std::ptrdiff_t(i));
        }
        for (int k = 0; k < 5; ++k) {
            live.push_back(!spare.empty() && unit(random) < 0.5f ? spare.back() : make());
            // Tells whether the spare was used. A new object can't share an address with one that
            // spare still holds, and with no spares the comparison is with null, so pop_back is
            // not called on an empty vector.
            if (live.back().Get() == (spare.empty() ? nullptr : spare.back().Get())) spare.pop_back();
            ASSERT_TRUE(tree.AddObject(live.back().Get()));
        }
        tree.Update();
        // Half sizes from 10 to 70 around centres up to 50 from the origin, so views range from a
        // small part of the scene to most of it.
        const float half = 10 + 60 * unit(random);
        const Math::Matrix44 view = Window(coord(random) * 0.5f, coord(random) * 0.5f, coord(random) * 0.5f, half, half, half);
        Math::Frustum frustum;
        Math::BuildFrustum(frustum, view);
        for (std::uint32_t mask : {0x1u, 0x11u, 0x10u}) {
            std::set<R::CullingObject*> expected;
            for (auto& d : live) {
                // An object must have every bit of the mask: 0x1 passes for mask 0x1 but not for
                // 0x11.
                if ((d->flags & mask) != mask) continue;
                const Math::Aabb b = d->WorldBox();
                const Math::Vector c((b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2, 1);
                const Math::Vector e((b.max.x - b.min.x) / 2, (b.max.y - b.min.y) / 2, (b.max.z - b.min.z) / 2, 0);
                // Uses the library's own box test on a frustum built from the same view, because
                // the sets must match exactly, boxes on the edge included.
                if ((d->flags & R::CullingObject::kNeverCulled) || Math::FrustumIntersectsBox(frustum, c, e))
                    expected.insert(d.Get());
            }
            ASSERT_EQ(expected, AsSet(tree.Query(mask, view))) << "frame " << frame << " mask " << mask;
        }
        ASSERT_EQ(std::int32_t(live.size()), tree.LiveCount());
        // Keeps the peak over all frames, since the node count may fall again before the last one.
        mostNodes = std::max(mostNodes, tree.NodeCount());
    }
    EXPECT_GT(mostNodes, 8) << "the run must reach below the root";
}

TEST(AabbTree, RandomRunsMatchABruteForceSelectionEveryFrame) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // A fatal failure returns from this call only, so the other seeds still run, and the trace
        // names the seed that failed.
        RandomRun(seed, 120, 400);
    }
}

// Two trees share the node pool from two threads (run under ThreadSanitizer too).
TEST(AabbTree, TwoTreesOnTwoThreadsShareThePool) {
    // Each run has its own tree, objects and generator, and the different seeds keep the two from
    // making the same changes in step.
    std::thread a([] { RandomRun(11, 40, 300); });
    std::thread b([] { RandomRun(12, 40, 300); });
    // Both must be joined before the test returns, since destroying a joinable std::thread ends
    // the program.
    a.join();
    b.join();
}

}  // namespace
