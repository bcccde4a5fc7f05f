// Blocks and the block manager: the grid, serial ids, the quad-tree index of the
// instances, the guard flags, area queries, base-object collection and binding.
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlockManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>

#include <limits>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include "LayoutBuildSupport.h"
#include "LayoutDoubles.h"

namespace {

namespace L = laytest::L;
namespace Math = laytest::LMath;

// A layout whose grid has its origin at (10, 0, -20) and blocks of sizeX x 5 x sizeZ.
class GridLayout : public L::testdoubles::NullLayoutManager {
public:
    float GetBlockSize(std::int32_t axis) override { return axis == 0 ? sizeX : axis == 1 ? 5.0f : sizeZ; }
    // Origin plus size times coordinate on each axis. With the default sizes, block (1, 0, 2)
    // starts at x = 110 and z = 80.
    void GetBlockMinimum(const L::LayoutBlockCoordinate& c, Math::Vector* out) override {
        *out = Math::Vector(10.0f + sizeX * c.x, 5.0f * c.y, -20.0f + sizeZ * c.z, 1.0f);
    }
    const L::LayoutHeaderInfo* GetHeaderInfo() override { return &header; }
    // Notes how many nodes were bound at the moment of the call, which lets a test prove that the
    // look-ups came before the set-up.
    bool SetupBaseObjectResources(L::ILayoutBaseObject* object, L::ILayoutResourceBindInfo* info) override {
        bound.push_back(object);
        boundNodes.push_back(info->GetBoundNodeCount());
        return true;
    }
    // A test that wants another size sets it before Block() hands this layout to the new block.
    float sizeX = 100.0f, sizeZ = 50.0f;
    L::LayoutHeaderInfo header;
    std::vector<L::ILayoutBaseObject*> bound;
    std::vector<std::uint32_t> boundNodes;
};

class RemovedListener : public L::ILayoutBlockListener {
public:
    void OnInstanceObjectRemoved(L::ILayoutBlock*, L::ILayoutInstanceObject* instance) override {
        seen.push_back(instance);
        // Calls back into the block while it is still removing. With several removals each call
        // overwrites the last result, so the flags show the outcome of the final one.
        if (addDuring) added = block->AddInstanceObject(addDuring);
        if (removeDuring) removed = block->RemoveInstanceObject(removeDuring);
    }
    std::vector<L::ILayoutInstanceObject*> seen;
    // Must be set whenever addDuring or removeDuring is, because both calls go through it.
    L::ILayoutBlock* block = nullptr;
    L::ILayoutInstanceObject* addDuring = nullptr;
    L::ILayoutInstanceObject* removeDuring = nullptr;
    // Both start as true, so a false proves that the call was made and refused, not that it was
    // left out.
    bool added = true, removed = true;
};

class LayoutBlockTest : public laytest::FactoryFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, since the factory used on the next line comes from it.
        FactoryFixture::SetUp();
        manager_ = factory_->CreateBlockManager();
        ASSERT_NE(manager_, nullptr);
        ASSERT_TRUE(manager_->InitializeGrid(4, 3));
    }
    void TearDown() override {
        // The manager goes before the live counts are read: its blocks and the instances they hold
        // must be gone by then. A test therefore has to give back every instance reference it took
        // itself, or the count stays above zero.
        factory_->DestroyBlockManager(manager_);
        EXPECT_EQ(Live("Block"), 0);
        EXPECT_EQ(Live("InstObj"), 0);
        FactoryFixture::TearDown();
    }
    // Hands the layout over before any instance is added, because the block's extent, and with it
    // the area of its tree, comes from the layout. Tests that need only the grid call CreateBlock
    // directly.
    L::ILayoutBlock* Block(std::int16_t x, std::int16_t z) {
        L::ILayoutBlock* block = manager_->CreateBlock({x, 0, z});
        if (block) block->SetLayoutManager(&layout_);
        return block;
    }
    // Adds and gives back the creation reference: the block holds the only one.
    laytest::PlacedInstance* Add(L::ILayoutBlock* block, float x, float y, float z,
                                 L::ILayoutBaseObject* base = nullptr) {
        // The returned pointer is borrowed and good only while the block keeps the instance. A
        // test that looks at it after removal must take a reference of its own first.
        laytest::PlacedInstance* instance = Instance(x, y, z, base);
        EXPECT_TRUE(block->AddInstanceObject(instance));
        instance->Release();
        return instance;
    }
    static Math::Aabb Box(float x0, float y0, float z0, float x1, float y1, float z1) {
        Math::Aabb b;
        b.set(Math::Vector(x0, y0, z0, 1), Math::Vector(x1, y1, z1, 1));
        return b;
    }

    L::ILayoutBlockManager* manager_ = nullptr;
    GridLayout layout_;
};

TEST_F(LayoutBlockTest, GridLookUpUsesXAndZWithinTheGrid) {
    // Created with y = 7, yet found below with y = 0 and y = -9.
    L::ILayoutBlock* corner = manager_->CreateBlock({3, 7, 2});
    ASSERT_NE(corner, nullptr);
    auto* concrete = static_cast<L::LayoutBlockManager*>(manager_);
    EXPECT_EQ(concrete->GetGrid().Get(3, 2), corner) << "cell 3 + 2 x 4 = 11";
    struct Case {
        L::LayoutBlockCoordinate at;
        bool found;
    } cases[] = {{{3, 0, 2}, true}, {{3, -9, 2}, true}, {{4, 0, 0}, false},
                 {{-1, 0, 0}, false}, {{0, 0, 3}, false}, {{0, 5, 0}, false}};
    // The refused positions sit at the edges. Without a range check on x, (4, 0, 0) would become
    // cell 4, which belongs to (0, 1); (0, 0, 3) would be cell 12, one past the 12 cells. (0, 5,
    // 0) is inside the grid but empty.
    for (const Case& c : cases) {
        EXPECT_EQ(manager_->GetBlockAt(c.at) != nullptr, c.found) << c.at.x << "," << c.at.y << "," << c.at.z;
        EXPECT_EQ(manager_->HasBlock(c.at), c.found);
    }
    // A width of 0 is refused and also drops the old cells. The manager stays usable, as the valid
    // call two lines on shows.
    EXPECT_FALSE(manager_->InitializeGrid(0, 3));
    EXPECT_EQ(manager_->GetBlockAt({0, 0, 0}), nullptr) << "a refused grid keeps no cells";
    EXPECT_TRUE(manager_->InitializeGrid(4, 3));
}

TEST_F(LayoutBlockTest, CreateBlockRefusesTakenAndOutsidePositionsAndNumbersBlocks) {
    L::ILayoutBlock* a = manager_->CreateBlock({1, 0, 1});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager_->CreateBlock({1, 3, 1}), nullptr) << "y plays no part";
    EXPECT_EQ(manager_->GetBlockCount(), 1u);
    L::ILayoutBlock* b = manager_->CreateBlock({2, 0, 1});
    ASSERT_NE(b, nullptr);
    // Ids are serial, so the refused attempt between the two blocks used none up.
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    EXPECT_EQ(manager_->FindBlockById(a->GetId()), a);
    EXPECT_EQ(manager_->FindBlockById(b->GetId()), b);
    EXPECT_EQ(manager_->FindBlockById(b->GetId() + 1), nullptr);
    EXPECT_EQ(*b->GetPosition(), (L::LayoutBlockCoordinate{2, 0, 1}));

    // Starts after the refusal of the taken cell, so the exact text compared below is that of the
    // outside position alone.
    memtest::LogCapture log;
    EXPECT_EQ(manager_->CreateBlock({9, 0, 9}), nullptr);
    EXPECT_EQ(log.Text(), "[Lay] BlockMgr: block (9, 0, 9) lies outside the 4 x 3 grid\n");
    EXPECT_EQ(log.Lines()[0].first, 2);
    EXPECT_EQ(manager_->CreateBlock({-1, 0, 0}), nullptr);
    EXPECT_EQ(manager_->GetBlockCount(), 2u);

    // Makes the creation itself fail for a free cell inside the grid; the cell must stay empty and
    // not keep a half-made block.
    core_->refuseBlocks = true;
    EXPECT_EQ(manager_->CreateBlock({0, 0, 0}), nullptr);
    EXPECT_EQ(manager_->GetBlockAt({0, 0, 0}), nullptr);
    core_->refuseBlocks = false;

    EXPECT_TRUE(manager_->ReleaseBlock(a));
    EXPECT_EQ(manager_->GetBlockAt({1, 0, 1}), nullptr);
    // The remaining block is now at index 0. Indices shift when a block is released, so code that
    // needs a lasting handle should keep the id.
    EXPECT_EQ(manager_->GetBlock(0), b);
    EXPECT_FALSE(manager_->ReleaseBlock(a)) << "no longer held";
    manager_->ReleaseAllBlocks();
    EXPECT_EQ(manager_->GetBlockCount(), 0u);
    EXPECT_EQ(manager_->GetBlockAt({2, 0, 1}), nullptr);
}

TEST_F(LayoutBlockTest, QuadTreeCoversTheBlockWithAMarginAndSizesNearZeroReadAsOne) {
    // Set before the block exists. A size of 0 counts as 1, so the width is 1 * 1.001 = 1.001, and
    // the height is 50 * 1.001 = 50.05.
    layout_.sizeX = 0.0f;
    L::ILayoutBlock* block = Block(1, 2);
    const auto& tree = static_cast<L::LayoutBlock*>(block)->GetQuadTree();
    EXPECT_FLOAT_EQ(tree.GetWidth(), 1.001f);
    EXPECT_FLOAT_EQ(tree.GetHeight(), 50.05f);
    // The margin widens the far side only: the minimum stays at 10 + 0 * 1 = 10 in x and -20 + 50
    // * 2 = 80 in z.
    EXPECT_FLOAT_EQ(tree.GetMinX(), 10.0f);
    EXPECT_FLOAT_EQ(tree.GetMinZ(), -20.0f + 100.0f);
    EXPECT_EQ(tree.GetLevels(), 4);
}

TEST_F(LayoutBlockTest, InstancesAreIndexedByFiniteTranslationAndFoundByBoxInclusively) {
    L::ILayoutBlock* block = Block(0, 0);  // x 10..110, z -20..30
    // The tree reaches x = 110.1 and z = 30.05 thanks to its margin, so an instance at (110, 30)
    // is still indexed.
    auto* edge = Add(block, 110.0f, 0.0f, 30.0f);  // exactly on the far corner
    auto* inner = Add(block, 20.0f, 1.0f, -10.0f);
    auto* high = Add(block, 20.0f, 9.0f, -10.0f);
    auto* infinite = Add(block, std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
    auto* nan = Add(block, 15.0f, 0.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(block->GetInstanceObjectCount(), 5u) << "unindexed instances stay in the block";
    // The value at 0 is present for an indexed instance and null for one the tree didn't take,
    // which makes it a way to see the index from outside.
    EXPECT_NE(edge->FindPropertyValue(0), nullptr);
    EXPECT_EQ(infinite->FindPropertyValue(0), nullptr);
    EXPECT_EQ(nan->FindPropertyValue(0), nullptr);

    L::ILayoutBlock::InstanceList found;
    block->CollectInstanceObjectsInBox(Box(-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f), &found);
    EXPECT_EQ(found.GetCount(), 3u) << "everything indexed, nothing infinite";
    EXPECT_FALSE(found.Contains(infinite));
    // Emptied before the next query, so that the count can come from that query alone.
    found.Resize(0);
    // The box's lowest corner is exactly the position of inner. The far-corner instance matches in
    // x and z but has y = 0, and high has y = 9, so both fall outside the flat range y = 1.
    block->CollectInstanceObjectsInBox(Box(20.0f, 1.0f, -10.0f, 110.0f, 1.0f, 30.0f), &found);
    EXPECT_EQ(found.GetCount(), 1u) << "y filters: only the instance on the box's bounds";
    EXPECT_TRUE(found.Contains(inner));
    found.Resize(0);
    // Here the box begins where edge stands; touching the bounds is enough.
    block->CollectInstanceObjectsInBox(Box(110.0f, -1.0f, 30.0f, 500.0f, 1.0f, 500.0f), &found);
    EXPECT_EQ(found.GetCount(), 1u);
    EXPECT_TRUE(found.Contains(edge));
    found.Resize(0);
    block->CollectInstanceObjectsInBox(Box(200.0f, 0, 200.0f, 300.0f, 0, 300.0f), &found);
    EXPECT_EQ(found.GetCount(), 0u);
    (void)high;
}

class Sphere : public L::ILayoutQueryRegion {
public:
    // The bounds must enclose every point that Contains accepts, since a point outside them need
    // not be offered as a candidate.
    void GetBounds(Math::Aabb* out) override {
        out->set(Math::Vector(c.x - r, c.y - r, c.z - r, 1), Math::Vector(c.x + r, c.y + r, c.z + r, 1));
    }
    // Compares squares, so no root is needed, and a point on the surface counts as inside.
    bool Contains(const Math::Vector& p) override {
        const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
        return dx * dx + dy * dy + dz * dz <= r * r;
    }
    Math::Vector c;
    float r = 1.0f;
};

TEST_F(LayoutBlockTest, ShapeQueryFiltersCandidatesByTheRegion) {
    L::ILayoutBlock* block = Block(0, 0);
    auto* in = Add(block, 50.0f, 0.0f, 0.0f);
    // The box reaches 4 from the centre in each direction and holds this point, but 3.5 * 3.5 +
    // 3.5 * 3.5 = 24.5 is more than 4 * 4 = 16.
    Add(block, 53.5f, 0.0f, 3.5f);  // in the box, out of the sphere
    Sphere s;
    s.c = Math::Vector(50.0f, 0.0f, 0.0f, 1.0f);
    s.r = 4.0f;
    L::ILayoutBlock::InstanceList found;
    EXPECT_TRUE(block->CollectInstanceObjectsInShape(&s, &found));
    ASSERT_EQ(found.GetCount(), 1u);
    EXPECT_EQ(found[0], in);
    // Far from the block, so there is nothing to collect and the return value turns to false.
    s.c = Math::Vector(900.0f, 0.0f, 900.0f, 1.0f);
    EXPECT_FALSE(block->CollectInstanceObjectsInShape(&s, &found));
}

TEST_F(LayoutBlockTest, AddAndRemoveKeepReferencesAndTellListenersOnRemovalOnly) {
    L::ILayoutBlock* block = Block(0, 0);
    RemovedListener listener;
    block->AddBlockListener(&listener);
    laytest::PlacedInstance* instance = Instance(20.0f, 0.0f, 0.0f);
    EXPECT_TRUE(block->AddInstanceObject(instance));
    EXPECT_FALSE(block->AddInstanceObject(instance)) << "already in the block";
    // One reference from creation and one from the block; the refused second add must not take a
    // third.
    EXPECT_EQ(instance->GetRefCount(), 2u);

    laytest::PlacedInstance* outsider = Instance(20.0f, 0.0f, 0.0f);
    // Removing an instance the block doesn't hold still returns true, but it tells no listener and
    // drops no reference.
    EXPECT_TRUE(block->RemoveInstanceObject(outsider));
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_EQ(outsider->GetRefCount(), 1u);
    outsider->Release();

    EXPECT_TRUE(block->RemoveInstanceObject(instance));
    // Exactly one notice: adding the instance earlier sent none.
    EXPECT_EQ(listener.seen, (std::vector<L::ILayoutInstanceObject*>{instance}));
    EXPECT_EQ(instance->GetRefCount(), 1u);
    EXPECT_EQ(instance->FindPropertyValue(0), nullptr);
    L::ILayoutBlock::InstanceList found;
    block->CollectInstanceObjectsInBox(Box(0, -1, -100, 200, 1, 100), &found);
    EXPECT_EQ(found.GetCount(), 0u) << "its entry left the tree";
    instance->Release();
}

TEST_F(LayoutBlockTest, AnInstanceInTwoBlocksLeavesEachTreeCleanly) {
    L::ILayoutBlock* a = Block(0, 0);
    L::ILayoutBlock* b = Block(1, 0);  // x 110..210
    // The first tree spans x from 10 to 110.1 and the second from 110 to 210.1, so 110.05 is
    // indexed in both at once.
    laytest::PlacedInstance* shared = Instance(110.05f, 0.0f, 0.0f);  // inside both trees' margins
    ASSERT_TRUE(a->AddInstanceObject(shared));
    ASSERT_TRUE(b->AddInstanceObject(shared));
    // From here the two blocks hold the only references, so releasing a leaves one and the removal
    // from b destroys the instance.
    shared->Release();
    ASSERT_TRUE(manager_->ReleaseBlock(a));
    ASSERT_TRUE(b->RemoveInstanceObject(shared));  // the last reference: the instance is gone
    L::ILayoutBlock::InstanceList found;
    // Walks b's tree after the instance is gone. A leftover entry would lead to freed memory, so
    // each block must take out its own entry before it drops its reference.
    b->CollectInstanceObjectsInBox(Box(0, -1, -100, 500, 1, 100), &found);
    EXPECT_EQ(found.GetCount(), 0u) << "no entry of the destroyed instance is left behind";
}

TEST_F(LayoutBlockTest, RemoveAllRefusesAdditionsAndRemovalsFromListeners) {
    L::ILayoutBlock* block = Block(0, 0);
    auto* first = Add(block, 20.0f, 0.0f, 0.0f);
    // Keeps first alive after the block lets go of it, so its count and its index value can be
    // checked below.
    first->AddRef();
    Add(block, 30.0f, 0.0f, 0.0f);
    RemovedListener listener;
    listener.block = block;
    laytest::PlacedInstance* late = Instance(40.0f, 0.0f, 0.0f);
    listener.addDuring = late;
    // Already in the block, so a refusal can't be explained by the instance being unknown.
    listener.removeDuring = first;
    block->AddBlockListener(&listener);
    memtest::LogCapture log;
    block->RemoveAllInstanceObjects();
    EXPECT_EQ(listener.seen.size(), 2u);
    EXPECT_FALSE(listener.added);
    EXPECT_FALSE(listener.removed);
    // The listener runs twice and tries an add and a removal each time, four refused calls in all,
    // yet two lines are expected. The first one says that an add during the removal of all
    // instances was skipped.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].second, "[Lay] BlockのInstObj全削除中にInstObjを追加しようとしましたがスキップ\n");
    EXPECT_EQ(block->GetInstanceObjectCount(), 0u);
    EXPECT_EQ(late->GetRefCount(), 1u);
    EXPECT_EQ(first->GetRefCount(), 1u) << "one reference dropped by the block";
    EXPECT_EQ(first->FindPropertyValue(0), nullptr);
    // The listener is a local and dies before TearDown, while late is about to be held by the
    // block until then. Clearing the list keeps later removals from reaching it.
    block->ClearBlockListeners();
    EXPECT_TRUE(block->AddInstanceObject(late)) << "the flag is cleared afterwards";
    late->Release();
    first->Release();
}

TEST_F(LayoutBlockTest, BaseObjectsAreCollectedOnceAndInStepsOfOneHundred) {
    L::ILayoutBlock* block = Block(0, 0);
    L::ILayoutBaseObject* withResources = factory_->CreateBaseObject(8);
    L::ILayoutBaseObject* plain = factory_->CreateBaseObject(1);
    // Odd i use the one with resources and even i the plain one, 125 instances each, so any list
    // longer than two would mean duplicates were kept.
    for (int i = 0; i < 250; ++i) Add(block, 20.0f, 0.0f, 0.0f, i % 2 ? withResources : plain);
    L::ILayoutBlock::BaseObjectList list;
    // With false, base objects without resources are left out; with true both kinds are collected.
    block->CollectBaseObjects(&list, false);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list[0], withResources);
    list.Resize(0);
    block->CollectBaseObjects(&list, true);
    EXPECT_EQ(list.GetCount(), 2u);

    list.Resize(0);
    std::vector<bool> steps;
    // 250 instances are visited as 100, 100 and 50. The step returns true once the end is reached,
    // hence on the third call.
    for (int i = 0; i < 3; ++i) steps.push_back(block->CollectBaseObjectsStep(&list, true));
    EXPECT_EQ(steps, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(block->CollectBaseObjectsStep(&list, true)) << "stays at the end";
    block->ResetCollectStep();
    // After the reset the step starts over with the first 100, so it is not finished again.
    EXPECT_FALSE(block->CollectBaseObjectsStep(&list, true));
    EXPECT_EQ(block->CountInstanceObjectsOfType(8), 125u);
    L::ILayoutBlock::InstanceList ofType;
    block->CollectInstanceObjectsOfType(1, &ofType);
    EXPECT_EQ(ofType.GetCount(), 125u);
    withResources->Release();
    plain->Release();
}

class TestBindInfo : public L::ILayoutResourceBindInfo {
public:
    std::int32_t AddResource(ResourceNode*) override { return 0; }
    std::int32_t FindResource(const char* id, std::uint32_t type, std::uintptr_t owner) override {
        // The common base is subtracted from the type to leave a small number: 0x62727401 is
        // stored as "res1:1".
        asked.push_back(std::string(id) + ":" + std::to_string(type - 0x62727400u));
        owners.push_back(owner);
        // A negative result means failure. Failing for one id and not the other covers both paths
        // in a single bind.
        return std::string(id) == "res1" ? -1 : 0;
    }
    // Counts look-ups, not real nodes, which is enough to show how many came before the layout was
    // called.
    std::uint32_t GetBoundNodeCount() override { return std::uint32_t(asked.size()); }
    ResourceNode* GetBoundNode(std::uint32_t) override { return nullptr; }
    ResourceNode* GetBoundNodeAt(std::uint32_t) override { return nullptr; }
    void ClearResources() override { ++clears; }
    bool IsUsable() override { return true; }
    std::vector<std::string> asked;
    std::vector<std::uintptr_t> owners;
    int clears = 0;
};

TEST_F(LayoutBlockTest, BindResourcesLooksEachReferenceUpAndReportsFailures) {
    L::ILayoutBlock* block = Block(0, 0);
    L::ILayoutBaseObject* withResources = factory_->CreateBaseObject(8);
    L::ILayoutBaseObject* plain = factory_->CreateBaseObject(1);
    Add(block, 20.0f, 0.0f, 0.0f, withResources);
    // Has no resources, so it must cause neither a look-up nor a call to the layout.
    Add(block, 21.0f, 0.0f, 0.0f, plain);
    TestBindInfo info;
    memtest::LogCapture log;
    block->BindResources(&info);
    EXPECT_EQ(info.asked, (std::vector<std::string>{"res0:0", "res1:1"}));
    // The owner passed with a look-up is the address of the layout's header info, turned into an
    // integer.
    EXPECT_EQ(info.owners[0], reinterpret_cast<std::uintptr_t>(&layout_.header));
    EXPECT_EQ(log.Text(), "[Lay:BindInfo] ResID:res1 ResType:0x62727401 -> failed.\n");
    // The layout is still asked to set up the object although one of its two resources failed; the
    // failure is reported but doesn't stop the bind.
    EXPECT_EQ(layout_.bound, (std::vector<L::ILayoutBaseObject*>{withResources}));
    // Both look-ups were done before the layout was called.
    EXPECT_EQ(layout_.boundNodes, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(info.clears, 1);
    withResources->Release();
    plain->Release();
}

TEST_F(LayoutBlockTest, DumpAndListenersAndPropertyKeys) {
    L::ILayoutBlock* block = Block(2, 1);
    RemovedListener a, b;
    block->AddBlockListener(&a);
    block->AddBlockListener(&b);
    // The same listener may be registered twice. Removing a takes out its first entry and moves
    // the last one into the gap, so a, b, a becomes a, b; shifting would have given b, a.
    block->AddBlockListener(&a);
    block->RemoveBlockListener(&a);
    EXPECT_EQ(block->GetBlockListenerCount(), 2u);
    EXPECT_EQ(block->GetBlockListener(0), &a) << "the last entry took the removed place";
    laytest::Lines lines;
    block->Dump(&lines);
    ASSERT_EQ(lines.all.size(), 5u);
    EXPECT_EQ(lines.all[1], "Block ID: " + std::to_string(block->GetId()));
    EXPECT_EQ(lines.all[2], "Position: ( 2, 0, 1 )");
    EXPECT_EQ(lines.all[4], "BlockListener Count: 2");
    // Property keys run from 0 to 63, so 64 is the first one refused.
    const std::uint32_t k63 = 63, k64 = 64;
    EXPECT_TRUE(block->IsValidPropertyKey(&k63));
    EXPECT_FALSE(block->IsValidPropertyKey(&k64));
    block->ClearBlockListeners();
}

}  // namespace
