/*
 * Checks a quadtree stored as one flat table of cells, with the root at index 0 and each level
 * following the one above. A rectangle's two corners are turned into Morton codes, and the
 * smallest cell holding both decides where a payload is registered or a query starts. Cells are
 * created on demand together with their ancestors, and each keeps a linked list of entries. The
 * tree's memory comes from the fixture's space, so its cells must be destroyed before that space
 * goes.
 */
#include <Kiva/Engine/Lay/Calyra/Common/LinearQuadTree.h>

#include <cmath>
#include <limits>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

namespace Common = laytest::Lay::Common;
namespace Mem = laytest::Mem;
using Common::LinearQuadTree;
using Common::LinearQuadTreeRect;

class LinearQuadTreeTest : public laytest::LayMemoryFixture {
protected:
    // (0, 0)-(100, 100) at 4 levels: cells of 6.25.
    void SetUp() override {
        LayMemoryFixture::SetUp();
        ASSERT_TRUE(tree.Initialize({4, 0.0f, 0.0f, 100.0f, 100.0f}));
    }
    void TearDown() override {
        // The tree is a member and would outlive the memory space that the base class takes down
        // next, so it is emptied by hand here.
        tree.DestroyCells();
        LayMemoryFixture::TearDown();
    }
    // Both corners fall into the same cell, so such an entry lands on the finest level.
    static LinearQuadTreeRect Point(float x, float z) { return {x, z, x, z}; }
    LinearQuadTree tree;
};

// Keeps the payload pointers in visiting order without reading through them, so tests can compare
// addresses.
struct Recorder : Common::ILinearQuadTreeVisitor {
    void Visit(void* payload) override { seen.push_back(payload); }
    std::vector<void*> seen;
};

TEST_F(LinearQuadTreeTest, LevelsAreLimitedToEightAndSizeTheTable) {
    LinearQuadTree t;
    EXPECT_FALSE(t.Initialize({9, 0, 0, 1, 1}));
    EXPECT_EQ(t.GetCellCount(), 0u) << "a refused set-up changes nothing";
    ASSERT_TRUE(t.Initialize({8, 0, 0, 1, 1}));
    // The table holds all levels from the root down: 1 + 4 + 16 + 64 + 256 = 341 for four levels,
    // and (4^9 - 1) / 3 = 87381 for eight.
    EXPECT_EQ(t.GetCellCount(), 87381u);
    EXPECT_EQ(tree.GetCellCount(), 341u);
    EXPECT_FLOAT_EQ(tree.GetCellWidth(), 6.25f);
    int payload;
    ASSERT_NE(tree.Register(Point(1, 1), &payload), nullptr);
    EXPECT_FALSE(tree.Initialize({9, 0, 0, 1, 1}));
    EXPECT_NE(tree.GetCell(0), nullptr) << "the previous state is kept on refusal";
    ASSERT_TRUE(tree.Initialize({4, 0, 0, 100, 100}));
    EXPECT_EQ(tree.GetCell(0), nullptr) << "a new set-up drops the cells";
    EXPECT_EQ(Common::PowerOfFour(9), 262144u);
}

// Bits of x go to the even places of a code and bits of z to the odd ones, so one cell along x is
// code 1 and one along z is code 2. The finest level starts at index 1 + 4 + 16 + 64 = 85: (99.9,
// 99.9) lies in cell 15, 15, code 255, index 340. The far edge is outside, and a slightly negative
// coordinate must not be cut to cell 0.
TEST_F(LinearQuadTreeTest, PointCodesAndCellIndexes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        LinearQuadTreeRect rect;
        std::int32_t code;  // of the first corner
        // The index depends on both corners, so it can be -1 although the first corner has a valid
        // code.
        std::int32_t index;
    } cases[] = {
        {Point(0, 0), 0, 85},
        {Point(6.25f, 0), 1, 86},
        {Point(0, 6.25f), 2, 87},
        {Point(99.9f, 99.9f), 255, 340},
        {Point(100, 0), -1, -1},
        {Point(-0.001f, 5), -1, -1},
        {{1, 1, 7, 1}, 0, 21},           // codes 0 and 1: the level-3 cell above them
        {{1, 1, 99, 99}, 0, 0},          // the whole area
        {{1, 1, 1e30f, 1}, 0, -1},       // second corner far outside
        {{1, 1, inf, 1}, 0, -1},
        {{1, 1, nan, 1}, 0, -1},
        {{nan, 1, 2, 2}, -1, -1},
        {Point(1e30f, 1e30f), -1, -1},
        {Point(-inf, 0), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x0 << "," << c.rect.z0 << "-" << c.rect.x1 << "," << c.rect.z1);
        EXPECT_EQ(tree.GetPointCode(c.rect.x0, c.rect.z0), c.code);
        EXPECT_EQ(tree.GetCellIndex(c.rect), c.index);
    }
    EXPECT_EQ(tree.GetPointCode(1, nan), -1);
    EXPECT_EQ(LinearQuadTree::MortonCode2D(0xFFFF, 0), 0x55555555u);
    EXPECT_EQ(LinearQuadTree::MortonCode2D(0, 0xFFFF), 0xAAAAAAAAu);
}

TEST_F(LinearQuadTreeTest, ClipClampsOverlappingRectanglesAndRejectsThoseBeyond) {
    LinearQuadTreeRect r{-10, -10, 5, 5};
    ASSERT_TRUE(tree.Clip(r));
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.z0, 0);
    EXPECT_EQ(r.x1, 5);
    EXPECT_EQ(r.z1, 5);
    LinearQuadTreeRect far{120, 120, 130, 130};
    EXPECT_FALSE(tree.Clip(far));
    LinearQuadTreeRect below{-30, -30, -20, -20};
    EXPECT_FALSE(tree.Clip(below));
    LinearQuadTreeRect wide{-10, 50, 200, 60};
    ASSERT_TRUE(tree.Clip(wide));
    // A coordinate of exactly 100 has no cell, so clipping has to end just below the far edge or
    // the lookup would fail.
    EXPECT_LT(wide.x1, 100.0f);
    EXPECT_EQ(tree.GetCellIndex(wide), 0) << "spans the area along x: the root cell";
    // An area of odd size: a query reaching past the far edges still finds the last cell.
    LinearQuadTree odd;
    // The last two values are sizes, not a far corner: the area runs from (3, -7) to (103.1,
    // 93.1), so the point (103, 93) is still inside, in the last cell.
    ASSERT_TRUE(odd.Initialize({4, 3.0f, -7.0f, 100.1f, 100.1f}));
    int a;
    ASSERT_NE(odd.Register(Point(3.0f + 100.0f, -7.0f + 100.0f), &a), nullptr);
    LinearQuadTreeRect all{0, -10, 1e6f, 1e6f};
    ASSERT_TRUE(odd.Clip(all));
    Common::TDynamicPointerArray<void> found;
    EXPECT_TRUE(odd.CollectRect(all, &found));
    EXPECT_EQ(found.GetCount(), 1u);
    odd.DestroyCells();
    LinearQuadTreeRect inside{10, 10, 500, 500};
    ASSERT_TRUE(tree.Clip(inside));
    EXPECT_LT(inside.x1, 100.0f) << "the second corner is clamped when the first lies inside";
    EXPECT_EQ(inside.x0, 10.0f);
    EXPECT_EQ(tree.GetCellIndex(inside), 0);
}

TEST_F(LinearQuadTreeTest, RegisterMakesCellsWithTheirAncestorsAndRefusesOutside) {
    int a;
    Common::LinearQuadTreeObject* e = tree.Register(Point(99.9f, 99.9f), &a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cell, tree.GetCell(340));
    // The parent of cell i is (i - 1) >> 2, so the chain from 340 runs through 84, 20 and 4 to 0.
    // A descent from the root would miss the entry if one of these were absent.
    for (std::int32_t at = 340; at > 0; at = (at - 1) >> 2) EXPECT_NE(tree.GetCell((at - 1) >> 2), nullptr) << at;
    EXPECT_EQ(tree.GetCell(86), nullptr) << "cells only where needed";
    EXPECT_EQ(tree.Register(Point(100, 0), &a), nullptr);
    EXPECT_EQ(tree.Register({1, 1, 1e30f, 1}, &a), nullptr);
    // 341 is one past the end of the table, whose last index is 340.
    EXPECT_FALSE(tree.EnsureCell(341));
    EXPECT_FALSE(tree.EnsureCell(-1));
}

TEST_F(LinearQuadTreeTest, CellListKeepsNewestFirstAndRemovalRelinks) {
    int a, b, c;
    tree.Register(Point(1, 1), &a);
    tree.Register(Point(1, 1), &b);
    tree.Register(Point(1, 1), &c);
    Common::LinearQuadTreeSpaceCell* cell = tree.GetCell(85);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetHead()->payload, &c);
    // The list is c, b, a. Removing the tail and then the head covers both ends, and b must be
    // left with no neighbours.
    EXPECT_TRUE(cell->Remove(&a));
    EXPECT_TRUE(cell->Remove(&c));
    ASSERT_NE(cell->GetHead(), nullptr);
    EXPECT_EQ(cell->GetHead()->payload, &b);
    EXPECT_EQ(cell->GetHead()->next, nullptr);
    EXPECT_EQ(cell->GetHead()->previous, nullptr);
    EXPECT_FALSE(cell->Remove(&a));

    Common::LinearQuadTreeObject* entry = cell->FindEntry(&b);
    EXPECT_FALSE(cell->PushFront(entry)) << "already in this cell";
    EXPECT_FALSE(tree.GetCell(0)->Unlink(entry)) << "an entry of another cell";
    EXPECT_FALSE(cell->PushFront(nullptr));
    delete entry;  // destruction unlinks
    EXPECT_EQ(cell->GetHead(), nullptr);
}

// The children of cell i are 4i + 1 to 4i + 4, so cell 21 leads to 85 through 88. Within cell 85
// the newer p85b precedes p85a. The entry at (90, 90) lies under another branch and is not
// reached.
TEST_F(LinearQuadTreeTest, VisitIsHeadFirstThenChildrenInOrderAndCoversOnlyTheSubtree) {
    int p86, p85a, p85b, p87, p21, pFar;
    tree.Register(Point(6.25f, 0), &p86);
    tree.Register(Point(0, 0), &p85a);
    tree.Register(Point(1, 1), &p85b);
    tree.Register(Point(0, 6.25f), &p87);
    tree.Register({1, 1, 7, 1}, &p21);
    tree.Register(Point(90, 90), &pFar);
    Recorder r;
    tree.Visit(21, &r);
    EXPECT_EQ(r.seen, (std::vector<void*>{&p21, &p85b, &p85a, &p86, &p87}));
    r.seen.clear();
    // A query yields all entries of the chosen cell and its descendants, without comparing their
    // rectangles: none of these five overlaps (2, 2)-(8, 8). Callers that need exact hits must
    // test them themselves.
    EXPECT_TRUE(tree.VisitRect({2, 2, 8, 8}, &r)) << "cell 21 again";
    EXPECT_EQ(r.seen.size(), 5u);

    Common::TDynamicPointerArray<void> all;
    EXPECT_TRUE(tree.CollectRect({0, 0, 99, 99}, &all));
    EXPECT_EQ(all.GetCount(), 6u);
    Common::TDynamicPointerArray<void> none;
    EXPECT_FALSE(tree.CollectRect(Point(150, 1), &none));
    EXPECT_EQ(none.GetCount(), 0u);

    tree.ClearCells();
    EXPECT_NE(tree.GetCell(21), nullptr) << "cells kept";
    r.seen.clear();
    tree.Visit(0, &r);
    EXPECT_TRUE(r.seen.empty());
}

TEST_F(LinearQuadTreeTest, RegisterAnswersNullWhenTheMemoryIsGone) {
    tree.DestroyCells();  // its table belongs to the space the budget space replaces
    Mem::Space* space = BindBudgetSpace(64 * 1024);
    LinearQuadTree t;
    // The table is allocated while memory is still available, so the failure below falls on the
    // cells and the entry that Register needs.
    ASSERT_TRUE(t.Initialize({4, 0, 0, 10, 10}));
    int a;
    std::vector<void*> taken = Exhaust(space);
    {
        memtest::LogCapture quiet;
        EXPECT_EQ(t.Register(Point(1, 1), &a), nullptr);
    }
    FreeAll(taken);
    // The same call succeeds once memory is back, so the failed attempt must leave the tree
    // usable.
    EXPECT_NE(t.Register(Point(1, 1), &a), nullptr);
    t.DestroyCells();
}

}  // namespace
