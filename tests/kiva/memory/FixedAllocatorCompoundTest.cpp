/*
 * A 64 KiB space over aligned test memory supplies the pool buffers, and the tests watch records
 * leave and come back through Take and Return. One record of the buffer serves as the anchor, so a
 * pool hands out one record fewer than its capacity. Refusals come in two kinds: running out
 * answers null, while misuse ends the program and is checked with death tests.
 */
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "LogCapture.h"

namespace mem = Varn::Kiva::Engine::Memory;
using mem::Alternative::FixedAllocatorCompound;

namespace {

class FixedPool : public ::testing::Test {
protected:
    FixedPool() : memory_(1 << 16) {
        space_ = mem::CreateSpace(mem::kComplexLink, 1 << 16, memory_.Get(), "Pools");
    }
    memtest::AlignedMemory memory_;
    mem::Space* space_;
};

TEST_F(FixedPool, HandsOutCapacityLessAnchorDistinctRecords) {
    const std::uint32_t before = space_->GetFreeBytes();
    {
        FixedAllocatorCompound pool(space_, 24, 24 * 10 + 20);  // the 20 spare bytes are not a record
        // 260 bytes hold 10 whole records of 24, anchor included, so the loop below takes 9 and
        // the next Take finds nothing.
        EXPECT_EQ(pool.GetCapacity(), 10u);
        EXPECT_EQ(pool.GetRecordSize(), 24u);
        std::set<void*> seen;
        std::vector<void*> taken;
        for (int i = 0; i < 9; ++i) {
            void* r = pool.Take();
            ASSERT_NE(r, nullptr) << i;
            EXPECT_TRUE(seen.insert(r).second);
            std::memset(r, 0x5A, 24);  // a record is the caller's whole
            taken.push_back(r);
        }
        EXPECT_EQ(pool.GetInUse(), 9u);
        EXPECT_EQ(pool.Take(), nullptr);
        EXPECT_EQ(pool.GetInUse(), 9u);  // a refused take does not count

        pool.Return(taken[3]);
        pool.Return(taken[7]);
        EXPECT_EQ(pool.GetInUse(), 7u);
        EXPECT_EQ(pool.Take(), taken[7]);  // last returned, first taken
        EXPECT_EQ(pool.Take(), taken[3]);
        pool.Return(nullptr);
        EXPECT_EQ(pool.GetInUse(), 9u);
        // taken[3] and taken[7] were taken again above, so all nine records are out and each goes
        // back exactly once.
        for (void* r : taken) pool.Return(r);
        EXPECT_EQ(pool.GetInUse(), 0u);
    }
    EXPECT_EQ(space_->GetFreeBytes(), before);  // the buffer went back
}

TEST_F(FixedPool, BufferCarriesPoolLabel) {
    FixedAllocatorCompound pool(space_, 16, 160);
    void* r = pool.Take();
    // The buffer starts at the anchor, one record before the first record handed out.
    const auto* buffer = static_cast<unsigned char*>(r) - 16;
    EXPECT_STREQ(space_->GetBlockLabel(buffer), "Kiva.Memory.Alternative.FixedAllocator");
    EXPECT_EQ(space_->GetBlockSize(buffer), 160u);
    pool.Return(r);
}

TEST_F(FixedPool, FailedBufferAllocationLeavesAnEmptyPool) {
    memtest::LogCapture log;
    // The request is for 1,048,576 bytes from a space of 65,536. The log is declared first so that
    // it catches the line written while the pool is being built.
    FixedAllocatorCompound pool(space_, 32, 1 << 20);
    EXPECT_EQ(pool.GetCapacity(), 0u);
    EXPECT_EQ(pool.Take(), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(FixedPool, ConcurrentTakeAndReturnKeepRecordsApart) {
    FixedAllocatorCompound pool(space_, 16, 16 * 257);
    std::vector<std::thread> threads;
    std::atomic<bool> clash{false};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                auto* r = static_cast<unsigned char*>(pool.Take());
                if (!r) continue;
                // Each thread writes its own value, 1 to 4, so a record held by two threads at
                // once can show up as a foreign byte before it is returned.
                std::memset(r, t + 1, 16);
                for (int k = 0; k < 16; ++k)
                    if (r[k] != t + 1) clash = true;
                pool.Return(r);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_FALSE(clash);
    EXPECT_EQ(pool.GetInUse(), 0u);
}

TEST_F(FixedPool, ReturningForeignRecordStopsTheProgram) {
    FixedAllocatorCompound pool(space_, 16, 160);
    alignas(16) unsigned char outside[16];
    // The death statement runs in a child process, so the pool in this process is left unchanged.
    EXPECT_DEATH(pool.Return(outside), "does not belong");
}

TEST_F(FixedPool, RecordTooSmallForLinkStopsTheProgram) {
    EXPECT_DEATH(FixedAllocatorCompound(space_, 4, 400), "cannot hold");
}

}  // namespace
