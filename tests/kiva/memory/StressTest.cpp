// Eight threads allocating, freeing and allocating again in one complex-link space with the
// tag statistics hooked in, and taking and returning records of one pool cut from it. Its
// own executable: the statistics table is program-wide and never shrinks, so the labels here
// must be the first it sees.
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/TagStatistics.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"

namespace mem = Varn::Kiva::Engine::Memory;
using mem::TagStatistics;
using mem::Alternative::FixedAllocatorCompound;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20000;  // per thread
constexpr int kBlocksHeld = 24;
constexpr int kRecordsHeld = 16;
constexpr std::uint32_t kRecordSize = 40;
constexpr const char* kLabels[] = {"Stress.Small", "Stress.Medium", "Stress.Large", nullptr};
constexpr int kLabelCount = 4;

struct Block {
    unsigned char* data = nullptr;
    int label = 0;
    std::uint32_t size = 0;  // as the space reports it
    unsigned char fill = 0;
};

// What one thread holds at the end and what it allocated in all.
struct Tally {
    std::array<std::uint64_t, kLabelCount> bytes{}, live{}, allocations{};
    std::uint32_t records = 0;
    int faults = 0;  // blocks or records found overwritten
};

// Small deterministic generator, one per thread.
struct Random {
    std::uint32_t state;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

bool Holds(const unsigned char* data, std::size_t size, unsigned char value) {
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != value) return false;
    return true;
}

class Stress : public ::testing::Test {
protected:
    Stress() : memory_(kSpaceSize) {
        space_ = mem::CreateSpace(mem::kComplexLink, kSpaceSize, memory_.Get(), "Stress");
        space_->SetHooks(TagStatistics::OnAllocate, TagStatistics::OnFree, TagStatistics::OnResize);
        TagStatistics::SetDefaultSpaceTracked(true);  // lets TakeSnapshot copy the table
    }
    ~Stress() override {
        TagStatistics::SetDefaultSpaceTracked(false);
        mem::DestroySpace(space_);
    }

    // The live entry of a label as a fresh snapshot shows it.
    mem::TagStatisticsEntry Entry(const char* label) {
        TagStatistics::TakeSnapshot();
        const std::string name = label ? label : "(NULL)";
        for (std::uint32_t i = 0; i < TagStatistics::GetSnapshotCount(); ++i)
            if (name == TagStatistics::GetSnapshotEntry(i).label) return TagStatistics::GetSnapshotEntry(i);
        ADD_FAILURE() << "no statistics entry for " << name;
        return {};
    }

    static constexpr std::size_t kSpaceSize = 8u << 20;
    memtest::AlignedMemory memory_;
    mem::Space* space_;
};

TEST_F(Stress, EightThreadsKeepTheSpaceThePoolAndTheStatisticsExact) {
    const std::uint32_t freeAtStart = space_->GetFreeBytes();
    // Entries before the threads start, so a thread never grows the table.
    for (const char* label : kLabels) space_->Free(space_->Allocate(16, label));
    std::array<mem::TagStatisticsEntry, kLabelCount> before;
    for (int l = 0; l < kLabelCount; ++l) before[l] = Entry(kLabels[l]);

    std::vector<Block> blocks(kThreads * kBlocksHeld);
    std::vector<unsigned char*> records(kThreads * kRecordsHeld, nullptr);
    std::vector<Tally> tallies(kThreads);
    {
        FixedAllocatorCompound pool(space_, kRecordSize, std::size_t{kRecordSize} * (kThreads * kRecordsHeld / 2 + 1));
        auto work = [&](int t) {
            Tally& tally = tallies[t];
            Random random{0x9E3779B9u * static_cast<std::uint32_t>(t + 1)};
            Block* mine = &blocks[t * kBlocksHeld];
            unsigned char** held = &records[t * kRecordsHeld];
            for (int round = 0; round < kRounds; ++round) {
                const std::uint32_t r = random.Next();
                Block& b = mine[r % kBlocksHeld];
                if (b.data) {
                    if (!Holds(b.data, b.size, b.fill)) ++tally.faults;
                    space_->Free(b.data);
                    tally.bytes[b.label] -= b.size;
                    tally.live[b.label] -= 1;
                    b.data = nullptr;
                }
                if (r & 0x100) {  // allocated again at once, or left free for a while
                    b.label = static_cast<int>((r >> 9) % kLabelCount);
                    b.data = static_cast<unsigned char*>(space_->Allocate(1 + (r >> 12) % 700, kLabels[b.label]));
                    if (!b.data) {
                        ++tally.faults;
                        continue;
                    }
                    b.size = space_->GetBlockSize(b.data);
                    b.fill = static_cast<unsigned char>(t * 16 + round % 16);
                    std::memset(b.data, b.fill, b.size);
                    tally.bytes[b.label] += b.size;
                    tally.live[b.label] += 1;
                    tally.allocations[b.label] += 1;
                }
                // Half the pool's records per thread at most, so takes fail at times.
                unsigned char*& record = held[(r >> 20) % kRecordsHeld];
                if (record) {
                    if (!Holds(record, kRecordSize, static_cast<unsigned char>(t + 1))) ++tally.faults;
                    pool.Return(record);
                    record = nullptr;
                    --tally.records;
                } else if ((record = static_cast<unsigned char*>(pool.Take()))) {
                    std::memset(record, t + 1, kRecordSize);
                    ++tally.records;
                }
                if (round % 2048 == 0) space_->Verify();
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
        for (std::thread& thread : threads) thread.join();

        space_->Verify();
        std::uint32_t recordsHeld = 0;
        for (const Tally& tally : tallies) {
            EXPECT_EQ(tally.faults, 0);
            recordsHeld += tally.records;
        }
        EXPECT_EQ(pool.GetInUse(), recordsHeld);
        for (int l = 0; l < kLabelCount; ++l) {
            SCOPED_TRACE(kLabels[l] ? kLabels[l] : "(NULL)");
            std::uint64_t bytes = 0, live = 0, allocations = 0;
            for (const Tally& tally : tallies) {
                bytes += tally.bytes[l];
                live += tally.live[l];
                allocations += tally.allocations[l];
            }
            const mem::TagStatisticsEntry e = Entry(kLabels[l]);
            EXPECT_EQ(e.bytes - before[l].bytes, bytes);
            EXPECT_EQ(e.liveBlocks - before[l].liveBlocks, live);
            EXPECT_EQ(e.totalAllocations - before[l].totalAllocations, allocations);
            EXPECT_GE(e.peakBytes, e.bytes);
        }

        for (unsigned char* record : records) pool.Return(record);
        EXPECT_EQ(pool.GetInUse(), 0u);
    }
    for (Block& b : blocks) space_->Free(b.data);
    space_->Verify();
    EXPECT_EQ(space_->GetFreeBytes(), freeAtStart);  // every block and the pool's buffer went back
    for (int l = 0; l < kLabelCount; ++l) {
        EXPECT_EQ(Entry(kLabels[l]).bytes, before[l].bytes);
        EXPECT_EQ(Entry(kLabels[l]).liveBlocks, before[l].liveBlocks);
    }
}

}  // namespace
