#include <app/common/sound/MemoryBank.h>
#include <plat/os/Process.h>

#include <thread>
#include <vector>

#include "SoundFileFixture.h"

using namespace vireo::sound;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }
constexpr std::int32_t kMiB = 1048576;

class MemoryBankTest : public SoundFiles {
protected:
    MemoryBank* bank() { return MemoryBank::getInstance(); }
    // A block as a load leaves it: allocated and accounted.
    SoundBlock* loaded(std::int32_t size) {
        SoundBlock* block = bank()->allocate(size);
        EXPECT_NE(block, nullptr);
        bank()->account(block, true);
        return block;
    }
};

TEST_F(MemoryBankTest, BlocksAreAlignedAndLabelled) {
    SoundBlock* block = bank()->allocate(5000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetAlignment(), 2048u);
    EXPECT_STREQ(block->GetLabel(), "Vireo.Sound");
    EXPECT_EQ(bank()->usedBytes(), 0) << "allocating alone accounts nothing";
    EXPECT_EQ(bank()->allocate(0), nullptr);
    bank()->account(block, true);
    bank()->release(block, FixedName{});
    EXPECT_EQ(bank()->usedBytes(), 0);
}

TEST_F(MemoryBankTest, ReleaseUnderANameKeepsTheBytesUsedUntilEvicted) {
    SoundBlock* a = loaded(3000);
    SoundBlock* b = loaded(5000);
    EXPECT_EQ(bank()->usedBytes(), 8000);
    EXPECT_EQ(checkerSound, 8000);

    bank()->release(a, FixedName{});
    EXPECT_EQ(bank()->usedBytes(), 5000) << "the empty name frees at once";
    EXPECT_EQ(checkerSound, 5000);
    EXPECT_EQ(liveBlocks, 1);

    bank()->release(b, N("se_pack"));
    EXPECT_EQ(bank()->usedBytes(), 5000) << "a cached block stays counted";
    EXPECT_EQ(bank()->cachedBytes(), 5000);
    EXPECT_EQ(checkerSound, 5000);
    EXPECT_EQ(liveBlocks, 1);

    EXPECT_EQ(bank()->take(N("se_other")), nullptr);
    EXPECT_EQ(bank()->take(N("se_pack")), b);
    EXPECT_EQ(bank()->take(N("se_pack")), nullptr) << "taken out of the cache";
    EXPECT_EQ(bank()->cachedBytes(), 0);
    EXPECT_EQ(bank()->usedBytes(), 5000);
    bank()->release(b, FixedName{});
    EXPECT_EQ(bank()->usedBytes(), 0);
    EXPECT_EQ(checkerSound, 0);
}

TEST_F(MemoryBankTest, ANullReleaseIsReported) {
    plat::os::testing::DebugOutputCapture capture;
    bank()->release(nullptr, N("se_x"));
    EXPECT_NE(capture.Text().find("pMemoryHandle が 0"), std::string::npos) << capture.Text();
}

TEST_F(MemoryBankTest, KeysThatShareABucketStayApart) {
    // More names than buckets: every bucket holds several keys.
    std::vector<SoundBlock*> blocks;
    for (int i = 0; i < 100; ++i) {
        blocks.push_back(loaded(100 + i));
        bank()->release(blocks.back(), N(("se_k" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(bank()->cachedCount(), 100);
    for (int i = 99; i >= 0; i -= 3) EXPECT_EQ(bank()->take(N(("se_k" + std::to_string(i)).c_str())), blocks[i]);
    for (int i = 99; i >= 0; i -= 3) bank()->release(blocks[i], FixedName{});
    EXPECT_EQ(bank()->cachedCount(), 66);
    // The destruction accounts and frees every cached block (checked by the fixture).
    MemoryBank::setInstance(nullptr);
    EXPECT_EQ(checkerSound, 0);
    EXPECT_EQ(liveBlocks, 0);
}

TEST_F(MemoryBankTest, The129thReleasedBlockIsFreedAtOnce) {
    for (int i = 0; i < MemoryBank::kEntryCount; ++i) bank()->release(loaded(64), N(("se_" + std::to_string(i)).c_str()));
    EXPECT_EQ(bank()->cachedCount(), 128);
    EXPECT_EQ(liveBlocks, 128);
    bank()->release(loaded(64), N("se_last"));
    EXPECT_EQ(bank()->cachedCount(), 128);
    EXPECT_EQ(liveBlocks, 128);
    EXPECT_EQ(bank()->usedBytes(), 128 * 64);
    EXPECT_EQ(bank()->take(N("se_last")), nullptr);
}

TEST_F(MemoryBankTest, TrimEvictsOldestFirstOnlyWhileTheBudgetIsExceeded) {
    // 24 MiB cached, oldest first.
    std::vector<SoundBlock*> blocks;
    for (int i = 0; i < 24; ++i) {
        blocks.push_back(loaded(kMiB));
        bank()->release(blocks.back(), N(("se_" + std::to_string(i)).c_str()));
    }
    bank()->trim(1024);  // 24 MiB + 1 KiB + 512 KiB is below 25 MiB
    EXPECT_EQ(bank()->cachedCount(), 24);
    bank()->trim(kMiB);  // 25.5 MiB: the oldest goes and the rest fits
    EXPECT_EQ(bank()->cachedCount(), 23);
    EXPECT_EQ(bank()->take(N("se_0")), nullptr);
    EXPECT_EQ(bank()->usedBytes(), 23 * kMiB);
    EXPECT_EQ(checkerSound, 23 * kMiB);
    bank()->trim(3 * kMiB);  // 26.5 MiB: two more, in age order
    EXPECT_EQ(bank()->cachedCount(), 21);
    EXPECT_EQ(bank()->take(N("se_1")), nullptr);
    EXPECT_EQ(bank()->take(N("se_2")), nullptr);
    SoundBlock* kept = bank()->take(N("se_3"));
    EXPECT_EQ(kept, blocks[3]);
    bank()->release(kept, FixedName{});
}

TEST_F(MemoryBankTest, TheFlushRequestKeepsOnlyMagic) {
    SoundBlock* magic = loaded(4096);
    bank()->release(loaded(2048), N("se_a"));
    bank()->release(magic, N("magic_"));
    bank()->release(loaded(2048), N("magic_x"));
    bank()->release(loaded(2048), N("bg_field"));
    bank()->trim(MemoryBank::kFlushRequest);
    EXPECT_EQ(bank()->cachedCount(), 1);
    EXPECT_EQ(bank()->usedBytes(), 4096);
    EXPECT_EQ(bank()->cachedBytes(), 4096);
    EXPECT_EQ(checkerSound, 4096);
    EXPECT_EQ(liveBlocks, 1);
    EXPECT_EQ(bank()->take(N("magic_")), magic);
    bank()->release(magic, FixedName{});
}

TEST_F(MemoryBankTest, TheLoaderSideMakesRoomAndRecords) {
    vireo::loader::ISoundMemoryBank* side = bank();
    SoundBlock* block = bank()->allocate(4096);
    side->recordHandle(block);
    EXPECT_EQ(bank()->usedBytes(), 4096);
    bank()->release(block, N("se_a"));
    side->makeRoom(MemoryBank::kFlushRequest);
    EXPECT_EQ(bank()->cachedCount(), 0);
    EXPECT_EQ(bank()->usedBytes(), 0);
}

TEST_F(MemoryBankTest, LoaderThreadsShareTheBank) {
    // Four threads cache, take, free and trim at once; every count comes back to 0.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 2000; ++i) {
                SoundBlock* block = loaded(256 + (i % 5) * 128);
                const FixedName key = N(("se_" + std::to_string(t) + "_" + std::to_string(i % 7)).c_str());
                bank()->release(block, key);
                if (SoundBlock* taken = bank()->take(key)) bank()->release(taken, FixedName{});
                if (i % 50 == 0) bank()->trim(MemoryBank::kFlushRequest);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    bank()->trim(MemoryBank::kFlushRequest);
    EXPECT_EQ(bank()->cachedCount(), 0);
    EXPECT_EQ(bank()->cachedBytes(), 0);
    EXPECT_EQ(bank()->usedBytes(), 0);
    EXPECT_EQ(checkerSound, 0);
    EXPECT_EQ(liveBlocks, 0);
}

}  // namespace
