// Lip-sync entries over packs written by vireo-pack's XKQ writer in blocks of a movable-space
// double, and voice blocks with a stored chunk offset: user counts, the budget charge, the
// loader-wide unload and reads through the scoped accessor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <util/lib_sys/ThreadUtil.h>

#include "FakeMovableSpace.h"
#include "KvqWriter.h"

using namespace vireo;
using namespace vireo::loader;

namespace {

// Drives the lip-sync loader with two sorts of entry: packs, whose blocks come from the space
// double and pass to the loader, and voice data, which stays in memory owned by the test. Adding
// or registering gives an entry a user, releasing or unregistering takes one away, and the last
// one out removes the entry. Reads go through LipSyncResourceManipulator, which holds the loader's
// lock for as long as it lives, so the tests put it in an inner scope. The memory checker and the
// space's live count show whether everything was given back.
FixedName N(const char* text) { return FixedName::fromText(text); }
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

class LipSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        // The checker is process-wide, so the earlier one is remembered here and put back in
        // TearDown, before checker_ is destroyed.
        previous_ = loaderMemoryChecker();
        setLoaderMemoryChecker(&checker_);
    }
    void TearDown() override { setLoaderMemoryChecker(previous_); }

    // A locked block holding a package of the given entries, as a file read leaves it.
    LipBlock* packBlock(const std::vector<std::pair<std::string, std::string>>& entries, std::uint32_t* size) {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> data;
        for (const auto& e : entries) data.push_back({e.first, std::vector<std::uint8_t>(e.second.begin(), e.second.end())});
        const std::vector<std::uint8_t> bytes = pack::buildXkq(data);
        LipBlock* block = space_.AllocateHandle(bytes.size(), 128, "Vireo.Lip");
        std::memcpy(block->Lock(), bytes.data(), bytes.size());
        *size = std::uint32_t(bytes.size());
        // Ownership moves to the loader with addPack, which gives the block back even when it
        // refuses the pack.
        return block;
    }
    void addPack(const char* name, std::int32_t category = 6) {
        std::uint32_t size = 0;
        // The two entries differ in length, 4 and 8 bytes, so the size of a read tells which one
        // was found.
        LipBlock* block = packBlock({{"talk_a", "AAAA"}, {"talk_b", "BBBBBBBB"}}, &size);
        ASSERT_TRUE(loader_.addPack(N(name), block, size, -1, category));
        // Holds the size of the latest pack only. Packs made here have the same contents, so the
        // value fits each of them.
        packSize_ = size;
    }
    // A voice resource's data: the chunk's offset at byte 16, the chunk "SRD" at chunkAt.
    static std::vector<std::uint8_t> voiceBytes(std::uint32_t size, std::uint32_t storedOffset, std::uint32_t chunkAt) {
        std::vector<std::uint8_t> bytes(size, 0);
        // Skipped when the block is too short to hold the four offset bytes at 16 to 19, as in the
        // 19-byte case; writing them would run past the vector.
        if (size >= kVoiceLipOffsetAt + 4) std::memcpy(bytes.data() + kVoiceLipOffsetAt, &storedOffset, 4);
        if (chunkAt + 3 <= size) std::memcpy(bytes.data() + chunkAt, "SRD", 3);
        return bytes;
    }

    // Declared before loader_, so it is destroyed after it and outlives the blocks the loader
    // still holds.
    test::FakeMovableSpace space_{1 << 20};
    AppGameMemoryStateChecker checker_;
    AppGameMemoryStateChecker* previous_ = nullptr;
    LipSyncResourceLoader loader_{&space_};
    std::uint32_t packSize_ = 0;
};

TEST_F(LipSyncTest, OneLoadAndOneReleaseDestroyAndGiveTheBytesBack) {
    addPack("sk_c001");
    EXPECT_EQ(std::int32_t(packSize_), checker_.getMainCurrent(6));
    loader_.release(N("sk_c001"));
    EXPECT_EQ(0u, loader_.entryCount());
    EXPECT_EQ(0, checker_.getMainCurrent(6));
    EXPECT_EQ(0u, space_.liveCount());
}

TEST_F(LipSyncTest, ASecondUserKeepsThePackUntilItsOwnRelease) {
    addPack("sk_c001", 11);
    // The pack is already present, so this load only adds a second user and the first release
    // below must not free it.
    loader_.load(N("sk_c001"), false, -1, 1);
    loader_.release(N("sk_c001"));
    {
        LipSyncResourceManipulator read(&loader_, N("sk_c001"), N("talk_b"));
        ASSERT_NE(nullptr, read.block());
        EXPECT_EQ(0, std::memcmp(read.data(), "BBBBBBBB", 8));
        EXPECT_EQ(8u, read.size());
    }
    // Two users, but the pack was charged once, and the charge stays until the last user has gone.
    EXPECT_EQ(std::int32_t(packSize_), checker_.getMainCurrent(11));
    loader_.release(N("sk_c001"));
    EXPECT_EQ(0u, loader_.entryCount());
    EXPECT_EQ(0, checker_.getMainCurrent(11));
    // Nothing left: further releases and unknown names do nothing.
    loader_.release(N("sk_c001"));
    loader_.release(N("nobody"));
    EXPECT_EQ(0u, space_.liveCount());
}

TEST_F(LipSyncTest, AQueryOnlyLoadChangesNothing) {
    loader_.load(N("sk_c002"), true, -1, 1);
    EXPECT_EQ(0u, loader_.entryCount());
    addPack("sk_c002");
    // A query on an existing pack adds no user either: the single release that follows empties the
    // loader.
    loader_.load(N("sk_c002"), true, -1, 1);
    loader_.release(N("sk_c002"));
    EXPECT_EQ(0u, loader_.entryCount());
}

TEST_F(LipSyncTest, UnloadAllKeepsVoiceEntriesAndTheirUsers) {
    std::vector<std::uint8_t> voice = voiceBytes(64, 40, 40);
    // The handle wraps the vector's memory, so the vector has to stay alive for as long as the
    // entry is registered.
    Alt::Handle block(voice.data(), std::uint32_t(voice.size()));
    loader_.registerVoiceData(N("vo_line"), &block);
    // Registering the same name again adds a user, not an entry, so two unregister calls are
    // needed at the end.
    loader_.registerVoiceData(N("vo_line"), &block);
    addPack("sk_c001");
    addPack("sk_c003");
    // Drops both packs whatever their user counts, but neither removes the voice entry nor lowers
    // its count.
    loader_.unloadAll();
    EXPECT_EQ(1u, loader_.entryCount());
    EXPECT_EQ(0, checker_.getMainCurrent(6));
    EXPECT_EQ(0u, space_.liveCount());
    loader_.unregisterVoiceData(N("vo_line"));
    EXPECT_EQ(1u, loader_.entryCount());
    loader_.unregisterVoiceData(N("vo_line"));
    EXPECT_EQ(0u, loader_.entryCount());
}

// In a block of 64, offset 60 is the last one accepted; at 61 the three letters still fit but only
// 3 bytes remain. 0xFFFFFFFF would wrap round if a length were added to it in 32 bits. Offset 30
// lies inside the block but points at zeros, since the chunk is at 40. The 19-byte block ends
// before the offset field does.
TEST_F(LipSyncTest, VoiceChunksAreReadOnlyInsideTheirBlock) {
    const struct {
        std::uint32_t size, stored, chunk;
        bool found;
    } cases[] = {{64, 40, 40, true},  {64, 60, 60, true},        {64, 61, 61, false},
                 {64, 64, 64, false}, {64, 0xFFFFFFFFu, 0, false}, {64, 30, 40, false},
                 {19, 0, 0, false}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> voice = voiceBytes(c.size, c.stored, c.chunk);
        Alt::Handle block(voice.data(), std::uint32_t(voice.size()));
        loader_.registerVoiceData(N("vo_line"), &block);
        {
            // No pack named "sk_c001" is loaded here, so a hit can come only from the voice entry.
            LipSyncResourceManipulator read(&loader_, N("sk_c001"), N("vo_line"));
            EXPECT_EQ(c.found, read.block() != nullptr) << c.size << " " << c.stored;
            if (c.found) {
                // The read points into the voice block itself, with no copy, and runs to the end
                // of the block: offset 40 of 64 leaves 24 bytes.
                EXPECT_EQ(voice.data() + c.stored, read.data());
                EXPECT_EQ(c.size - c.stored, read.size());
            } else {
                EXPECT_EQ(0u, read.size());
            }
        }
        // Needed in each round: the vector ends with the loop body, and an entry left behind would
        // point at freed memory.
        loader_.unregisterVoiceData(N("vo_line"));
    }
}

TEST_F(LipSyncTest, AVoiceEntryIsNeverLookedForInPacks) {
    std::uint32_t size = 0;
    // The pack holds an entry of the same name, so a wrong fall-back would return "PACK" instead
    // of null.
    LipBlock* pack = packBlock({{"vo_line", "PACK"}}, &size);
    ASSERT_TRUE(loader_.addPack(N("sk_c001"), pack, size, -1, 6));
    std::vector<std::uint8_t> voice = voiceBytes(64, 61, 61);  // a chunk past the end
    Alt::Handle block(voice.data(), std::uint32_t(voice.size()));
    loader_.registerVoiceData(N("vo_line"), &block);
    {
        LipSyncResourceManipulator read(&loader_, N("sk_c001"), N("vo_line"));
        EXPECT_EQ(nullptr, read.block());
    }
    loader_.unregisterVoiceData(N("vo_line"));
    // With the voice entry gone, the same two names now lead to the pack's entry.
    LipSyncResourceManipulator read(&loader_, N("sk_c001"), N("vo_line"));
    ASSERT_NE(nullptr, read.block());
    EXPECT_EQ(0, std::memcmp(read.data(), "PACK", 4));
    EXPECT_EQ(4u, read.size());
}

// Even a failed lookup keeps the loader locked until the accessor is destroyed, so a release on
// another thread has to wait.
TEST_F(LipSyncTest, AMissingPackEntryGivesANullBlockWhileTheLockIsHeld) {
    addPack("sk_c001");
    std::atomic<bool> entered{false};
    std::thread other;
    {
        LipSyncResourceManipulator read(&loader_, N("sk_c001"), N("talk_z"));
        EXPECT_EQ(nullptr, read.block());
        EXPECT_EQ(nullptr, read.data());
        other = std::thread([&] {
            loader_.release(N("sk_c001"));
            entered = true;
        });
        // Gives the other thread time to reach the lock. If it is slow to start, entered is still
        // false, so the delay cannot make a correct loader fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(entered.load());
    }
    // Joined only after the accessor's scope has closed; joining inside it would wait for a thread
    // that is itself waiting for the lock.
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(0u, loader_.entryCount());
}

TEST_F(LipSyncTest, ADamagedPackIsRefusedAndItsBlockGivenBack) {
    LipBlock* block = space_.AllocateHandle(64, 128, "Vireo.Lip");
    // Fills the block with one repeated byte, which is no readable package.
    std::memset(block->Lock(), 0x5a, 64);
    EXPECT_FALSE(loader_.addPack(N("sk_c001"), block, 64, -1, 6));
    EXPECT_EQ(0u, loader_.entryCount());
    EXPECT_EQ(0u, space_.liveCount());
}

TEST(LipSyncCategory, BudgetCategories) {
    // The name and both numbers count together. For "sk_c001" the pair 12 and 2 gives 11, but
    // changing either number, to 110 and 2 or to 12 and 1, gives 6.
    EXPECT_EQ(11, LipSyncResourceLoader::categoryOf(N("sk_c301_hy"), 110, 1));
    EXPECT_EQ(11, LipSyncResourceLoader::categoryOf(N("sk_c001"), 12, 2));
    EXPECT_EQ(6, LipSyncResourceLoader::categoryOf(N("sk_c001"), 110, 2));
    EXPECT_EQ(6, LipSyncResourceLoader::categoryOf(N("sk_c001"), 12, 1));
}

}  // namespace
