// The frame's dynamic geometry: the three per-frame limits (granted whole or not at all), the
// two sets the frames alternate between, and the draw read back from the stand-in's journal.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DynamicGeometryManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cstring>
#include <vector>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;
using M = R::DynamicGeometryManager;

// Creates the manager after the device, because it owns device buffers, and deletes it before the
// device is finalized.
class DynamicGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        manager_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) M();
    }
    void TearDown() override {
        // May be null: the last test deletes the manager itself and clears the pointer.
        delete manager_;
        RI::Finalize();
        probe::reset();
    }
    M* manager_ = nullptr;
};

// The steps run in order on one manager, so the used totals carry over from row to row. A refused
// row must repeat the totals of the row before it in all three streams.
TEST_F(DynamicGeometry, ReservesUpToEachLimitWholeOrNotAtAll) {
    EXPECT_EQ(manager_, R::GetDynamicGeometryManager());
    const struct {
        std::uint32_t index, vertex, instance;
        bool granted;
        std::uint32_t used[3];
    } steps[] = {
        {16, 8, 40, true, {16, 8, 40}},
        {0xFFFFFFFFu, 0, 0, false, {16, 8, 40}},  // no wrap of the total
        {M::kIndexBytes - 16, 0, 0, true, {M::kIndexBytes, 8, 40}},
        {2, 8, 40, false, {M::kIndexBytes, 8, 40}},  // one stream full: nothing is added
        {0, M::kVertexBytes - 8, M::kInstanceBytes - 40, true, {M::kIndexBytes, M::kVertexBytes, M::kInstanceBytes}},
        {0, 0, 1, false, {M::kIndexBytes, M::kVertexBytes, M::kInstanceBytes}},
        {0, 0, 0, true, {M::kIndexBytes, M::kVertexBytes, M::kInstanceBytes}},
    };
    // In the second row 16 + 0xFFFFFFFF wraps to 15 in 32 bits, which would look like a fit. The
    // limit therefore has to be checked without forming that sum.
    for (const auto& s : steps) {
        EXPECT_EQ(s.granted, manager_->Reserve(s.index, s.vertex, s.instance)) << s.index << " " << s.vertex << " " << s.instance;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s.used[k], manager_->GetUsed(k)) << k;
    }
    // A new frame sets all three totals back to zero, so the full limits can be granted again in
    // one call.
    manager_->BeginFrame();
    EXPECT_TRUE(manager_->Reserve(M::kIndexBytes, M::kVertexBytes, M::kInstanceBytes));
}

TEST_F(DynamicGeometry, FramesAlternateBetweenTwoSets) {
    const std::int32_t first = manager_->GetCurrentSet();
    const M::WritePositions a = manager_->GetWritePositions();
    ASSERT_NE(nullptr, a.indices);
    ASSERT_NE(nullptr, a.instances);
    ASSERT_TRUE(manager_->Reserve(6, 16, 80));
    // Positions advance by exactly the bytes reserved, so a writer must fetch its pointers before
    // it reserves.
    const M::WritePositions moved = manager_->GetWritePositions();
    EXPECT_EQ(6u, moved.indexOffset);
    EXPECT_EQ(16u, moved.vertexOffset);
    EXPECT_EQ(a.vertices + 16, moved.vertices);
    EXPECT_EQ(a.instances + 80, moved.instances);
    RI::VertexBuffer* const* buffers = manager_->GetVertexBuffers();
    // Copies the two pointers out, since the comparisons below need the first set's buffers after
    // the manager has moved on.
    RI::VertexBuffer* firstBuffers[2] = {buffers[0], buffers[1]};
    manager_->BeginFrame();
    EXPECT_NE(first, manager_->GetCurrentSet());
    const M::WritePositions b = manager_->GetWritePositions();
    EXPECT_EQ(0u, b.indexOffset);
    EXPECT_NE(a.indices, b.indices) << "the other set";
    EXPECT_NE(firstBuffers[0], manager_->GetVertexBuffers()[0]);
    // The second frame change returns to the first set, with the same addresses as before.
    manager_->BeginFrame();
    EXPECT_EQ(a.indices, manager_->GetWritePositions().indices);
    EXPECT_EQ(firstBuffers[1], manager_->GetVertexBuffers()[1]);
}

TEST_F(DynamicGeometry, DrawsOneTriangleListOverTheVertexRange) {
    RI::BeginScene();
    // Taken before Reserve, so w points at the start of the range that the next line claims. The
    // 12 index bytes hold six 16-bit indices.
    M::WritePositions w = manager_->GetWritePositions();
    ASSERT_TRUE(manager_->Reserve(12, 32, 160));
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(w.indices, indices, sizeof indices);
    // Drops whatever setup journalled, leaving just the three Draw calls to be counted.
    probe::clearJournal();
    manager_->Draw(0, 6, 0, 4);
    manager_->Draw(3, 0, 0, 4);  // nothing to draw
    manager_->Draw(3, 3, 4, 4);  // empty vertex range
    RI::EndScene();
    std::vector<probe::Entry> draws;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::DrawIndexed) draws.push_back(e);
    ASSERT_EQ(1u, draws.size());
    // Six indices make 6 / 3 = 2 triangles.
    EXPECT_EQ(2u, draws[0].value);  // triangles
    EXPECT_EQ(0u, draws[0].index);
    EXPECT_EQ(4u, draws[0].type);  // triangle list

    // The address of w serves merely as a distinct pointer value. The list holds a batch once
    // however often it is registered, so a single unregister empties it.
    R::CellGridBatch* batch = reinterpret_cast<R::CellGridBatch*>(&w);
    manager_->RegisterBatch(batch);
    manager_->RegisterBatch(batch);
    EXPECT_EQ(1u, manager_->GetBatches().size());
    manager_->UnregisterBatch(batch);
    EXPECT_TRUE(manager_->GetBatches().empty());
    delete manager_;
    // Keeps TearDown from deleting the manager a second time.
    manager_ = nullptr;
    EXPECT_EQ(nullptr, R::GetDynamicGeometryManager());
}

}  // namespace
