// The background loader's map-set requests on fixture rows, counted through the file reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "FakeMovableSpace.h"
#include <writers/MapSetRowWriter.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <util/lib_sys/DelegateQueue.h>

using namespace vireo::loader;
namespace ThreadUtil = vireo::ThreadUtil;

namespace {

std::map<std::string, MapSetRow> gRows;
// Maps a set to its two linked sets. The hook gives out the first for index 0 and the second for
// any other index.
std::map<std::string, std::pair<std::string, std::string>> gLinks;
std::map<std::uint64_t, std::vector<std::uint8_t>> gFiles;
// Holds the ids in the order they were asked for, including those of files that do not exist.
std::vector<std::uint64_t> gReads;
std::int32_t gMainState = 0;
std::int32_t gZoneLocation = -1;
// The offset of one keeps location 0 apart in both directions: loading it is 0 and unloading it is
// -1. Location 3 gives 3 and -4.
std::vector<std::int32_t> gSheetLoads;  // +location loaded, -location-1 unloaded
std::int32_t gFinished = 0;
std::vector<std::int32_t> gLastLoaded;

MapSetRow rowOf(std::int32_t location, const std::vector<std::int32_t>& entries) {
    return vireo::loader::testing::mapSetRow(location, entries);
}

std::uint64_t bodyId(std::int32_t location, std::int32_t block) {
    return bgFileId(FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block)), kBgBody);
}
// The first number of the pair is -1 and not a location, so a block has the same scene-pack id
// whichever location it is loaded for.
std::uint64_t packId(std::int32_t block) {
    return bgFileId(FixedName::formatHexIdPair(std::uint32_t(-1), std::uint32_t(block)), kBgScenePack);
}

// Builds a fresh set of hooks over the globals above. Tests that need another hook take a copy
// from here, change it and call setHooks again, which leaves the counting of reads in place.
BgLoaderHooks hooks() {
    BgLoaderHooks h;
    h.findMapSetRow = [](const FixedName& name) -> const std::uint8_t* {
        auto it = gRows.find(name.c_str());
        return it == gRows.end() ? nullptr : reinterpret_cast<const std::uint8_t*>(it->second.words);
    };
    // An unknown set gives an empty name, which stands for no link.
    h.mapSetLink = [](const FixedName& name, std::int32_t which) {
        auto it = gLinks.find(name.c_str());
        if (it == gLinks.end()) return FixedName{};
        return FixedName::fromText(which == 0 ? it->second.first.c_str() : it->second.second.c_str());
    };
    // The last recorded event decides: a value of zero or more was a load, a negative one an
    // unload. With no event yet the sheets count as not loaded.
    h.mapSetSheetsLoaded = [] { return !gSheetLoads.empty() && gSheetLoads.back() >= 0; };
    h.loadMapSetSheet = [](std::int32_t location, bool load) { gSheetLoads.push_back(load ? location : -location - 1); };
    // The set name is ignored, so one global decides for all sets. The value -1 plays a set the
    // zone does not know.
    h.locationOfMapSet = [](const FixedName&) { return gZoneLocation; };
    h.mainState = [] { return gMainState; };
    // The id is noted before the lookup, so a miss counts as a read too. On a hit the caller gets
    // its own heap copy and the size; on a miss the size is left unset.
    h.readFile = [](std::uint64_t id, std::int32_t* size) -> void* {
        gReads.push_back(id);
        auto it = gFiles.find(id);
        if (it == gFiles.end()) return nullptr;
        void* data = ::operator new(it->second.size());
        std::memcpy(data, it->second.data(), it->second.size());
        *size = std::int32_t(it->second.size());
        return data;
    };
    // Counts the ends of requests, refused and deferred ones included, and copies the block list
    // in load order.
    h.mapSetLoaded = [](std::int32_t, const std::int32_t* blocks, std::int32_t count) {
        ++gFinished;
        gLastLoaded.assign(blocks, blocks + count);
    };
    return h;
}

class BgLoading : public ::testing::Test {
protected:
    // Block bodies live in blocks of the resource heap.
    BgLoading() { Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(&space_); }
    ~BgLoading() override { Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(nullptr); }
    // Some tests call this again for each case of a table, so it has to reset the globals
    // completely and not rely on the fixture being new.
    void SetUp() override {
        gRows.clear();
        gLinks.clear();
        gFiles.clear();
        gReads.clear();
        gSheetLoads.clear();
        gLastLoaded.clear();
        gMainState = 0;
        gZoneLocation = 3;
        gFinished = 0;
        // The block bits live in the layout engine, outside the loader. Bits left by an earlier
        // test would otherwise show up in this one.
        Varn::Kiva::Engine::Lay::Calyra::testing::ResetLayoutMapFlags();
        // Each body is 64 bytes of the block's number cut to 8 bits, so the bodies of blocks 5, 6
        // and 7 can be told apart by content.
        for (std::int32_t b : {0, 5, 6, 7, 9, 40, 197, 460, 696})
            gFiles[bodyId(3, b)] = std::vector<std::uint8_t>(64, std::uint8_t(b));
        // Only these three blocks have a scene pack, which is why packsRead looks for no others.
        for (std::int32_t b : {5, 6, 7}) gFiles[packId(b)] = std::vector<std::uint8_t>(32, 1);
        loader_.setHooks(hooks());
    }
    // Finds the block behind each id by comparing it with the body ids of blocks 0 to 1023 in
    // location 3. The result keeps the read order, and reads of packs or of other locations drop
    // out.
    std::vector<std::int32_t> bodiesRead() const {
        std::vector<std::int32_t> out;
        for (std::uint64_t id : gReads) {
            for (std::int32_t b = 0; b < 1024; ++b) {
                if (id == bodyId(3, b)) out.push_back(b);
            }
        }
        return out;
    }
    std::int32_t packsRead() const {
        std::int32_t n = 0;
        for (std::uint64_t id : gReads) {
            // The comparison adds 1 or 0, so a pack that was read twice counts twice.
            for (std::int32_t b : {5, 6, 7}) n += id == packId(b);
        }
        return n;
    }
    vireo::loader::test::FakeMovableSpace space_{8 << 20};
    BgLoader loader_;
};

}  // namespace

TEST_F(BgLoading, FileIdsAreDistinctPerBlockAndKind) {
    EXPECT_NE(bodyId(3, 5), bodyId(3, 6));
    EXPECT_NE(bodyId(3, 5), bodyId(4, 5));
    EXPECT_NE(bodyId(3, 5), bgFileId(FixedName::formatHexIdPair(3, 5), kBgTexture));
}

TEST_F(BgLoading, MapSetChangesReadOnlyTheDifference) {
    // An entry of 1000 or more names the block without its scene pack. Going from 6 to 1006
    // therefore reads nothing, while going from 1006 to 6 reads the pack but not the body, which
    // is already there. In {5, 5, 1005} the block is loaded once and with its pack, so a following
    // {5} has nothing left to read.
    struct Case {
        std::vector<std::int32_t> first, second;
        std::vector<std::int32_t> secondReads;  // bodies read by the second request
        std::vector<std::int32_t> loadedAfter;
        std::int32_t packsReadBySecond;
    } cases[] = {
        {{5, 6}, {6, 7}, {7}, {0, 6, 7}, 1},
        {{6}, {1006}, {}, {0, 6}, 0},
        {{1006}, {6}, {}, {0, 6}, 1},
        {{5, 5, 1005}, {5}, {}, {0, 5}, 0},
        {{9, 197, 7, 40}, {9, 197, 7, 40}, {}, {0, 7, 9, 40, 197}, 0},
    };
    for (const Case& c : cases) {
        // Clears the files, rows and counters of the previous case; the loader below is new for
        // the same reason.
        SetUp();
        BgLoader loader;
        loader.setHooks(hooks());
        gRows["mset_a"] = rowOf(3, c.first);
        gRows["mset_b"] = rowOf(3, c.second);
        ASSERT_EQ(loader.requestMapSet(FixedName::fromText("mset_a")), 0);
        EXPECT_EQ(loader.getCurrentLocation(), 3);
        // Drops what the first request read, so the counts below belong to the second alone.
        // gFinished is not cleared and therefore ends at 2.
        gReads.clear();
        ASSERT_EQ(loader.requestMapSet(FixedName::fromText("mset_b")), 0);
        EXPECT_EQ(bodiesRead(), c.secondReads);
        EXPECT_EQ(packsRead(), c.packsReadBySecond);
        std::vector<std::int32_t> loaded;
        // Asks in ascending order, so loadedAfter has to be sorted, unlike the read lists, which
        // follow the load order.
        for (std::int32_t b = 0; b < 1024; ++b) {
            if (loader.isBlockLoaded(b)) loaded.push_back(b);
        }
        EXPECT_EQ(loaded, c.loadedAfter);
        EXPECT_EQ(loader.loadedCount(), std::int32_t(c.loadedAfter.size()));
        EXPECT_FALSE(loader.isBusy());
        EXPECT_EQ(gFinished, 2);
    }
}

TEST_F(BgLoading, FirstSetLoadsBaseBlockAndPriorityBlocksFirst) {
    // Block 0 comes first although the row does not name it, then the priority block 197, then 5,
    // 7 and 9 in ascending order whatever their place in the row. The entry 1005 adds nothing,
    // because 5 is already in the set.
    gRows["mset_a"] = rowOf(3, {9, 7, 197, 5, 1005});
    EXPECT_TRUE(loader_.mapSetDeadline() == 0);
    ASSERT_EQ(loader_.requestMapSet(FixedName::fromText("mset_a")), 0);
    EXPECT_EQ(gSheetLoads, (std::vector<std::int32_t>{3}));  // the zone's location, before the row
    EXPECT_EQ(bodiesRead(), (std::vector<std::int32_t>{0, 197, 5, 7, 9}));
    EXPECT_EQ(gLastLoaded, (std::vector<std::int32_t>{0, 197, 5, 7, 9}));
    EXPECT_EQ(loader_.currentMapSet(), FixedName::fromText("mset_a"));
    // The plain entry 5 wins over 1005, so the block keeps its scene pack.
    EXPECT_TRUE(loader_.hasScenePack(5));
}

TEST_F(BgLoading, LinkedSetsLoadTheirBlocksFirst) {
    gRows["mset_a"] = rowOf(3, {5, 6, 7, 9, 696});
    gRows["lset_x"] = rowOf(3, {9});
    gRows["lset_wdaa_lf342"] = rowOf(3, {6});
    // The order of the pair counts: the blocks of the first link, 0 and 9, go before block 6 of
    // the second. What remains of the set follows with the priority block 696 ahead of 5 and 7.
    gLinks["mset_a"] = {"lset_x", "lset_wdaa_lf342"};
    ASSERT_EQ(loader_.requestMapSet(FixedName::fromText("mset_a")), 0);
    // Block 0 is in every link row (unused entries are 0).
    EXPECT_EQ(bodiesRead(), (std::vector<std::int32_t>{0, 9, 6, 696, 5, 7}));
}

TEST_F(BgLoading, RefusedAndDeferredRequestsStillEnd) {
    gRows["mset_a"] = rowOf(3, {5});
    gRows["mset_other"] = rowOf(4, {6});
    ASSERT_EQ(loader_.requestMapSet(FixedName::fromText("mset_a")), 0);
    gReads.clear();
    // A set of location 4 is turned down while location 3 is loaded. The refusal reads no file but
    // still reports its end, so the count of finished requests goes up to 2.
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_other")), -1);
    EXPECT_TRUE(gReads.empty());
    EXPECT_FALSE(loader_.isBusy());
    EXPECT_EQ(gFinished, 2);

    gMainState = kBgDeferState;
    gRows["mset_b"] = rowOf(3, {6});
    gRows["mset_c"] = rowOf(3, {7});
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_b")), -1);
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_c")), -1);
    // There is a single deferred slot: the later request replaces mset_b, whose block 6 is then
    // not read at all.
    EXPECT_EQ(loader_.deferredMapSet(), FixedName::fromText("mset_c"));
    EXPECT_TRUE(gReads.empty());
    EXPECT_FALSE(loader_.isBusy());
    gMainState = 0;
    // Running the deferred set does the full change: it reads block 7, lets block 5 go and empties
    // the slot.
    EXPECT_EQ(loader_.runDeferredMapSet(), 0);
    EXPECT_EQ(bodiesRead(), (std::vector<std::int32_t>{7}));
    EXPECT_TRUE(loader_.deferredMapSet().isEmpty());
    EXPECT_EQ(loader_.getRequestedMapSet(), FixedName::fromText("mset_c"));
    EXPECT_FALSE(loader_.isBlockLoaded(5));

    // A name without a row loads nothing.
    gReads.clear();
    // A missing row is not an error: the result is 0, unlike the -1 of a refused or deferred
    // request.
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_none")), 0);
    EXPECT_TRUE(gReads.empty());
}

// Every map-set request, run, refused or deferred, raises the sound layout's loading flag
// and lowers it again once the request has ended.
TEST_F(BgLoading, EveryRequestIsBracketedByTheSoundLayoutFlag) {
    // Static, so that the lambda for the flag can reach them without a capture.
    static std::vector<std::string> events;
    static BgLoader* self;
    self = &loader_;
    // The list outlives the test body, so a repeated run in the same process would start with old
    // events.
    events.clear();
    setSoundLayoutLoadFlag([](bool loading) { events.push_back(loading ? "+" : "-"); });
    BgLoaderHooks h = hooks();
    h.mapSetLoaded = [](std::int32_t, const std::int32_t*, std::int32_t) {
        // The loader must still be busy while it reports the end. An "end?" in the list would make
        // the comparison below fail.
        events.push_back(self->isBusy() ? "end" : "end?");
    };
    loader_.setHooks(h);
    gRows["mset_a"] = rowOf(3, {5});
    gRows["mset_other"] = rowOf(4, {6});
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    EXPECT_EQ(-1, loader_.requestMapSet(FixedName::fromText("mset_other")));  // refused
    gMainState = kBgDeferState;
    EXPECT_EQ(-1, loader_.requestMapSet(FixedName::fromText("mset_a")));  // deferred
    gMainState = 0;
    // Three requests give three equal groups: the flag goes up, the end is reported, and only then
    // does the flag go down. The refused and the deferred request look just like the one that
    // loads.
    EXPECT_EQ((std::vector<std::string>{"+", "end", "-", "+", "end", "-", "+", "end", "-"}), events);
    setSoundLayoutLoadFlag(nullptr);
}

TEST_F(BgLoading, RequestedSetIsKeptOnlyForKnownLocations) {
    // With the location unknown the setter drops the name, so the getter returns an empty one.
    gZoneLocation = -1;
    loader_.setRequestedMapSet(FixedName::fromText("mset_a"));
    EXPECT_TRUE(loader_.getRequestedMapSet().isEmpty());
    gZoneLocation = 3;
    loader_.setRequestedMapSet(FixedName::fromText("mset_a"));
    EXPECT_EQ(loader_.getRequestedMapSet(), FixedName::fromText("mset_a"));
}

// The layout engine creates objects only for requested blocks: the loader keeps its requested
// bits in step with the current set, and its scene-pack bits with the packs it holds.
TEST_F(BgLoading, TheLayoutEnginesBlockBitsFollowTheSet) {
    namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
    gRows["mset_a"] = rowOf(3, {5, 6});
    // Block 6 stays but changes from 6 to 1006, so its requested bit must survive while its
    // scene-pack bit goes. Block 5 loses both and block 7 gains both.
    gRows["mset_b"] = rowOf(3, {1006, 7});
    ASSERT_EQ(loader_.requestMapSet(FixedName::fromText("mset_a")), 0);
    ASSERT_EQ(loader_.requestMapSet(FixedName::fromText("mset_b")), 0);
    for (std::int32_t block : {0, 6, 7}) EXPECT_TRUE(Lay::TestLayoutMapFlag(std::uint32_t(block))) << block;
    EXPECT_FALSE(Lay::TestLayoutMapFlag(5));
    EXPECT_TRUE(Lay::TestLayoutMapFlagLocked(7));
    EXPECT_FALSE(Lay::TestLayoutMapFlagLocked(6));  // 1006: its pack was dropped
    EXPECT_FALSE(Lay::TestLayoutMapFlagLocked(5));
    loader_.unloadAll();
    for (std::int32_t block : {0, 5, 6, 7}) {
        EXPECT_FALSE(Lay::TestLayoutMapFlag(std::uint32_t(block))) << block;
        EXPECT_FALSE(Lay::TestLayoutMapFlagLocked(std::uint32_t(block))) << block;
    }
}

namespace {
std::vector<std::string> gFieldSteps;
}  // namespace

TEST_F(BgLoading, TheFieldPreparesAMapSetBeforeItsBlocksLoadAndResetsWithTheUnload) {
    gFieldSteps.clear();
    BgLoaderHooks h = hooks();
    h.prepareMapSetLoad = [](std::int32_t location, const FixedName& name) {
        // Writes the number of reads so far into the step, so "after 0 reads" proves that the
        // preparation came before the first file.
        gFieldSteps.push_back("prepare " + std::to_string(location) + " " + name.c_str() + " after " +
                              std::to_string(gReads.size()) + " reads");
    };
    h.resetFieldStreaming = [] { gFieldSteps.push_back("reset"); };
    loader_.setHooks(h);
    gRows["mset_a"] = rowOf(3, {5, 6});
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    // A set without a row prepares nothing.
    loader_.requestMapSet(FixedName::fromText("mset_none"));
    loader_.unloadAll();
    // Two entries in all: the set without a row added no preparation, and the change of set did
    // not reset the streaming; only unloadAll did.
    EXPECT_EQ((std::vector<std::string>{"prepare 3 mset_a after 0 reads", "reset"}), gFieldSteps);
}

TEST_F(BgLoading, UnloadAllClearsTheLocation) {
    gRows["mset_a"] = rowOf(3, {5, 6});
    ASSERT_EQ(loader_.requestMapSet(FixedName::fromText("mset_a")), 0);
    loader_.unloadAll();
    EXPECT_EQ(loader_.loadedCount(), 0);
    EXPECT_EQ(loader_.getCurrentLocation(), -1);
    // The value -4 is the unload of the sheet of location 3.
    EXPECT_EQ(gSheetLoads.back(), -4);
    gRows["mset_other"] = rowOf(4, {6});
    gFiles[bodyId(4, 0)] = {1};
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_other")), 0);
    // With no location loaded, a set of location 4 is accepted that would be refused while 3 is
    // active. The hook still answers 3 here, so the current location comes from the row.
    EXPECT_EQ(loader_.getCurrentLocation(), 4);
}

// At shutdown the loader goes on the main thread while the main queue is set: unloading its
// blocks' scene packs must not wait for a queue that only this thread would run.
TEST_F(BgLoading, DestroyedOnTheMainThreadItDoesNotWaitForItsOwnQueue) {
    // Allocated by hand because it has to be deleted on another thread, at a moment the test
    // chooses.
    auto* loader = new BgLoader;
    loader->setHooks(hooks());
    gRows["mset_a"] = rowOf(3, {5, 6, 7});
    ASSERT_EQ(loader->requestMapSet(FixedName::fromText("mset_a")), 0);
    ASSERT_EQ(packsRead(), 3);
    vireo::DelegateQueue queue(nullptr, 0x1000);
    // Set after the request, so the load ran without a main queue and only the unload meets it.
    // Nothing runs this queue until the loop further down.
    setLoaderMainQueue(&queue);
    std::atomic<bool> done{false};
    // A thread not started as a game thread counts as the main thread.
    std::thread mainThread([&] {
        delete loader;
        done = true;
    });
    // Waits up to 500 times 10 ms, about 5 seconds, and stops early once the loader is gone.
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The verdict is taken before the loop below runs the queue, since that loop could finish a
    // stuck unload and set done as well.
    const bool inTime = done.load();
    while (!done) {  // free a stuck unload so the test can end
        queue.run();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mainThread.join();
    // The queue is a local of this test, so the global pointer has to be cleared before it goes
    // out of scope.
    setLoaderMainQueue(nullptr);
    EXPECT_TRUE(inTime);
}

TEST_F(BgLoading, PrefetchedBodyGoesOnlyToItsBlock) {
    // Entries run out at the second block of a batch: the prefetch is dropped and the
    // registration lock comes back; the next load of another block reads its own body.
    ThreadUtil::MutexEx registration;
    ThreadUtil::MutexEx::prepare(&registration);
    ThreadUtil::MutexEx::create(&registration);
    {
        // The loader shares this lock, so the inner scope makes sure it is destroyed before the
        // lock is.
        BgLoader loader(&registration);
        loader.setHooks(hooks());
        std::vector<std::int32_t> many;
        for (std::int32_t b = 100; b < 140; ++b) {
            many.push_back(b);
            gFiles[bodyId(3, b)] = std::vector<std::uint8_t>(8, std::uint8_t(b));
        }
        for (std::int32_t b : {5, 6, 7}) gFiles[bodyId(4, b)] = std::vector<std::uint8_t>(8, std::uint8_t(b));
        gRows["mset_full"] = rowOf(3, many);
        ASSERT_EQ(loader.requestMapSet(FixedName::fromText("mset_full")), 0);
        // The 40 blocks from 100 to 139 and block 0 leave room for one more entry.
        EXPECT_EQ(loader.loadedCount(), 41);
        gReads.clear();
        loader.loadBlocksDirect(4, 5, 6, 7);  // 5 takes the last entry; 6 and 7 find none
        // Block 5 reads its body and its pack, and the body of 6 is read ahead. Block 6 then finds
        // no entry, so neither its pack nor anything of block 7 is read.
        EXPECT_EQ(gReads, (std::vector<std::uint64_t>{bodyId(4, 5), packId(5), bodyId(4, 6)}));
        EXPECT_EQ(registration.lockCount, 0);
        // The lock is also tried from another thread, because only that shows that the loading
        // thread no longer holds it.
        std::atomic<bool> taken{false};
        std::thread other([&] {
            ThreadUtil::MutexEx::lock(&registration);
            taken = true;
            ThreadUtil::MutexEx::unlock(&registration);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!taken && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        EXPECT_TRUE(taken);
        other.join();
        EXPECT_EQ(loader.loadedCount(), 42);
        EXPECT_FALSE(loader.isBlockLoaded(6));

        // Room again: block 7 reads its own body, not the dropped prefetch of 6.
        loader.requestMapSet(FixedName::fromText("mset_small"));
        // The row is added after a first request under the same name, so that request found none;
        // the next one makes the change that frees the entries.
        gRows["mset_small"] = rowOf(3, {100});
        ASSERT_EQ(loader.requestMapSet(FixedName::fromText("mset_small")), 0);
        // Blocks 0 and 100 are the set. The third entry is block 5 of location 4, which was loaded
        // directly and is left alone by the change of set.
        EXPECT_EQ(loader.loadedCount(), 3);
        gReads.clear();
        loader.loadSingleBlock(4, 7);
        // The first read is the body of 7 itself. Had the body read ahead for block 6 been kept
        // and used, this read would be missing.
        EXPECT_EQ(gReads, (std::vector<std::uint64_t>{bodyId(4, 7), packId(7)}));
        EXPECT_EQ(registration.lockCount, 0);
    }
    ThreadUtil::MutexEx::destroy(&registration);
}

namespace {

std::map<std::string, vireo::bg::BattleBlockRow> gBattleRows;

// Returns false for an unknown name and leaves the output alone, which is the case that lets the
// signs decide.
bool battleRowOf(const FixedName& name, vireo::bg::BattleBlockRow* out) {
    auto it = gBattleRows.find(name.c_str());
    if (it == gBattleRows.end()) return false;
    *out = it->second;
    return true;
}

// Looks only in location 3. A block without a record counts as not shown, so a false result does
// not prove that the block is registered.
bool shown(vireo::bg::BgManager* manager, std::int32_t block) {
    vireo::bg::BgManager::Record record{};
    return manager->findRecord(3, block, &record) && (record.recordFlags & vireo::bg::BgManager::kShown) != 0;
}

}  // namespace

// A map-set request raises the block manager's changing mark; the frame's update shows the
// set's blocks by their signs, or only a battle row's blocks, and lowers the mark once idle.
TEST_F(BgLoading, TheFrameUpdateShowsTheCurrentSetBySignOrByTheBattleRow) {
    // The fixture only constructed its loader, and that was enough to make it the one getBgLoader
    // returns.
    ASSERT_EQ(&loader_, getBgLoader());
    vireo::bg::BgInterface bg;
    bg.onInitialize();
    vireo::bg::BgManager* manager = vireo::bg::getBgManager();
    // The minus sign loads block 6 but keeps it hidden, while 1007 is shown like a plain 7 and
    // only lacks its scene pack.
    gRows["mset_a"] = rowOf(3, {5, -6, 1007});
    EXPECT_FALSE(manager->mapSetChanging());
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    // The mark outlasts the request although the load is already over; it takes the frame update
    // below to lower it.
    EXPECT_TRUE(manager->mapSetChanging());
    // Hides all three first, so that 5 and 7 can be shown only through the update and not from
    // their state at load.
    for (std::int32_t block : {5, 6, 7}) manager->setBlockShown(3, block, false);
    MapSetRow row{};
    FixedName name{};
    ASSERT_TRUE(loader_.getCurrentMapSetRow(&row, &name));
    EXPECT_STREQ("mset_a", name.c_str());

    bg.onUpdateEnd(nullptr);
    EXPECT_TRUE(shown(manager, 5));
    EXPECT_FALSE(shown(manager, 6));
    EXPECT_TRUE(shown(manager, 7));
    EXPECT_FALSE(manager->mapSetChanging());

    // A battle block set with a row: only its five blocks (and 460, 461) are shown.
    vireo::bg::BattleBlockRow battle{};
    // The block number starts at bit 10 of word 1, so block 6 is stored as 6144.
    battle.words[1] = std::uint32_t(6) << 10;  // first block 6, the others 0
    gBattleRows["enc_a"] = battle;
    vireo::bg::setBattleRowSource(&battleRowOf);
    manager->setBattleBlockSet(FixedName::fromText("enc_a"));
    bg.onUpdateEnd(nullptr);
    EXPECT_FALSE(shown(manager, 5));
    // The battle row overrides the signs in both directions: 6 is shown despite its minus, and 5
    // and 7 are hidden although their entries are positive.
    EXPECT_TRUE(shown(manager, 6));
    EXPECT_FALSE(shown(manager, 7));
    // A set name without a row leaves the signs deciding.
    manager->setBattleBlockSet(FixedName::fromText("enc_none"));
    bg.onUpdateEnd(nullptr);
    EXPECT_TRUE(shown(manager, 5));
    EXPECT_FALSE(shown(manager, 6));
    // The source is a global function pointer, so it is cleared here and does not reach later
    // tests.
    vireo::bg::setBattleRowSource(nullptr);
    gBattleRows.clear();
    bg.onTerminate();
}

// Loaded blocks are registered with the block manager, once each, and leave it when unloaded.
TEST_F(BgLoading, LoadedBlocksAreRegisteredWithTheBlockManager) {
    vireo::bg::BgInterface bg;
    bg.onInitialize();
    vireo::bg::BgManager* manager = vireo::bg::getBgManager();
    gRows["mset_a"] = rowOf(3, {5, 6});
    gRows["mset_b"] = rowOf(3, {6, 7});
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    EXPECT_TRUE(manager->hasBlock(0));
    EXPECT_TRUE(manager->hasBlock(5));
    EXPECT_TRUE(manager->hasBlock(6));
    // The three records are blocks 0, 5 and 6.
    EXPECT_EQ(manager->recordCount(), 3);
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_b")));
    EXPECT_FALSE(manager->hasBlock(5));
    EXPECT_TRUE(manager->hasBlock(6));
    EXPECT_TRUE(manager->hasBlock(7));
    // Block 5 left and 7 came, so the count is 3 again. Block 6 stayed loaded and was not
    // registered a second time.
    EXPECT_EQ(manager->recordCount(), 3);
    // The blocks are unloaded while the manager is still there, so their leaving it can be checked
    // before onTerminate.
    loader_.unloadAll();
    EXPECT_EQ(manager->recordCount(), 0);
    bg.onTerminate();
}

// --- Node builds, the reference walk, the counters and the report ---

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace {

namespace SG = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
const Varn::Kiva::Engine::Memory::AllocTag kNodeTag = Varn::Kiva::Engine::Memory::MakeTag("Test.BgNode");

// A node name missing here simply has no references.
std::map<std::string, std::vector<std::string>> gReferences;  // node name -> referenced block names
std::vector<std::string> gDestroyedNodes;

// A block node that reports the references it was given.
class BlockNode : public SG::DefaultResourceNode {
public:
    explicit BlockNode(std::string name) : name_(std::move(name)) {}
    // The names are added in the order in which nodes die, which is how the tests see the order of
    // unloading.
    ~BlockNode() override { gDestroyedNodes.push_back(name_); }
    // Reports the references one after another and stops as soon as the listener answers false.
    // The same id and type are passed for both pairs of arguments.
    void RequestReferences(SG::IReferenceRequestListener* listener) override {
        for (const std::string& ref : gReferences[name_]) {
            const FixedName id = FixedName::fromText(ref.c_str());
            const std::uint32_t type = SG::MakeTypeCode("txb");
            if (!listener->OnReferenceRequest(&id, &type, &id, &type)) return;
        }
    }

private:
    std::string name_;
};

std::int32_t gIntervalsWaited = 0;

// Finishes a node after stepsPerNode steps, or fails every build.
class GraphDouble : public IResourceGraphBuild {
public:
    // Returns the handles 1, 2, 3 and so on. There is one step counter for the whole graph, so a
    // build has to end before the next begins.
    std::int32_t beginAsyncBuild(const char* shortName) override {
        names.push_back(shortName);
        stepsLeft = stepsPerNode;
        return std::int32_t(names.size());
    }
    StepResult stepAsyncBuild(void* target, std::int32_t, const char* shortName, const char*, void* data,
                              const std::uintptr_t[5]) override {
        ++steps;
        // Noted before the failure checks, so failed steps have an entry too and the list is as
        // long as the step count.
        intervalsAtStep.push_back(gIntervalsWaited);
        if (fail) return kFailed;
        if (!data) return kFailed;
        // The world graph's contract: the creation data is the body's block.
        auto* body = static_cast<Varn::Kiva::Engine::Memory::Alternative::IHandle*>(data);
        // Copies the body's bytes during the step, so they can still be compared after the block
        // has been released.
        const auto* bytes = static_cast<const std::uint8_t*>(body->GetAddress());
        bodies[shortName] = std::vector<std::uint8_t>(bytes, bytes + body->GetSize());
        // With 4 steps per node the counter goes to 3, 2 and 1, each answered with "still
        // loading", and the fourth call creates the node.
        if (--stepsLeft > 0) return kStillLoading;
        auto* node = new (kNodeTag) BlockNode(shortName);
        // The counted reference goes to the target; when the loader gives it up at unload, the
        // destructor records the name.
        node->AddRef();
        static_cast<ModelInitTarget*>(target)->node = node;
        return kCreated;
    }
    void endAsyncBuild(std::int32_t) override { ++ended; }

    std::vector<std::string> names;
    std::map<std::string, std::vector<std::uint8_t>> bodies;
    std::int32_t stepsPerNode = 1;
    std::int32_t stepsLeft = 0;
    std::int32_t steps = 0;
    std::int32_t ended = 0;
    std::vector<std::int32_t> intervalsAtStep;  // the loader's waited intervals at each step
    bool fail = false;
};

class BgBuilds : public BgLoading {
protected:
    void SetUp() override {
        // The base set-up comes first because it clears the globals and installs the plain hooks.
        BgLoading::SetUp();
        gReferences.clear();
        gDestroyedNodes.clear();
        // Remembers whether the debug log was on, since the tests need it switched on to read its
        // text.
        logWasOn_ = (vireo::debugOptionWord(vireo::kDebugLogWord) & vireo::kDebugLogSwitch) != 0;
        vireo::initDebugLog();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        // Replaces the double with a new one, so the names, steps and failure setting of an
        // earlier case are gone.
        graph_ = GraphDouble();
        setResourceGraphBuild(&graph_);
    }
    void TearDown() override {
        // The blocks go before the graph is removed and before the members of the fixture are
        // destroyed.
        loader_.unloadAll();
        setResourceGraphBuild(nullptr);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, logWasOn_);
        vireo::setDebugOptionBits(0, kBgReportFlag, false);
    }
    GraphDouble graph_;
    bool logWasOn_ = false;
};

std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Searching again from the next position, and not from behind the match, counts overlapping
    // matches as well.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(BgBuilds, NodesAreBuiltInSlicesOrTheBlockLoadsWithoutOne) {
    struct Case {
        std::int32_t stepsPerNode;
        bool fail;
        bool graph;
        bool nodes;
    } cases[] = {{1, false, true, true}, {4, false, true, true}, {1, true, true, false}, {1, false, false, false}};
    // The four cases are a node finished in one step, one finished in four, a build that fails,
    // and no graph at all. The blocks must count as loaded in each; only the presence of a node
    // differs.
    for (const Case& c : cases) {
        SetUp();
        graph_.stepsPerNode = c.stepsPerNode;
        graph_.fail = c.fail;
        if (!c.graph) setResourceGraphBuild(nullptr);
        {
            BgLoader loader;
            loader.setHooks(hooks());
            gRows["mset_a"] = rowOf(3, {5, 6});
            ASSERT_EQ(0, loader.requestMapSet(FixedName::fromText("mset_a")));
            for (std::int32_t block : {0, 5, 6}) {
                EXPECT_TRUE(loader.isBlockLoaded(block));
                EXPECT_EQ(c.nodes, loader.findBlockNode(3, block, false) != nullptr) << block;
                EXPECT_EQ(nullptr, loader.findBlockNode(3, block, true));
            }
            if (c.graph) {
                EXPECT_EQ(graph_.names, (std::vector<std::string>{"b_loc003_m000", "b_loc003_m005", "b_loc003_m006"}));
                // One posting per step: the build is posted again until it ends.
                EXPECT_EQ(graph_.steps, c.fail ? 3 : 3 * c.stepsPerNode);
                // Begin and end stay paired for a failed build too. The three blocks take 3 steps
                // with one step per node, 12 with four, and 3 when the first step fails.
                EXPECT_EQ(graph_.ended, 3);
            }
            loader.unloadAll();
            EXPECT_EQ(loader.loadedCount(), 0);
        }
        // Each built node is destroyed exactly once by the unload, and where no node was built
        // nothing is destroyed.
        EXPECT_EQ(gDestroyedNodes.size(), c.nodes ? 3u : 0u);
    }
}

// A step answering "still loading" waits for the next frame's resource update: the build is
// asked again once per loader interval, never in a tight loop.
TEST_F(BgBuilds, AStillLoadingBuildIsAskedAgainOncePerInterval) {
    for (const std::int32_t stepsPerNode : {1, 6}) {
        SetUp();
        gIntervalsWaited = 0;
        // Replaces the real waiting with a counter, so the test takes no time and each step can be
        // matched with the intervals waited before it.
        setIntervalWait([](std::int32_t n) { gIntervalsWaited += n; });
        graph_.stepsPerNode = stepsPerNode;
        {
            BgLoader loader;
            loader.setHooks(hooks());
            // An empty row still loads block 0, so a single build runs and its steps are not mixed
            // with those of another block.
            gRows["mset_a"] = rowOf(3, {});
            ASSERT_EQ(0, loader.requestMapSet(FixedName::fromText("mset_a")));
            EXPECT_NE(nullptr, loader.findBlockNode(3, 0, false));
            // With one step the list has one entry and the loop below checks nothing. With six it
            // compares the entries 3, 4 and 5, each with the one before.
            ASSERT_EQ(graph_.steps, stepsPerNode);
            // The first three steps go out as the body arrives, once its packs are read and as
            // the wait begins; each later one follows an interval.
            for (std::size_t i = 3; i < graph_.intervalsAtStep.size(); ++i)
                EXPECT_EQ(graph_.intervalsAtStep[i], graph_.intervalsAtStep[i - 1] + 1) << "step " << i;
            loader.unloadAll();
        }
        setIntervalWait(nullptr);
    }
}

// A request that loads blocks has the game layout manager set the environment up on the main
// thread; the sky resource is the current location's block 460 while it is loaded.
TEST_F(BgBuilds, ARequestThatLoadsBlocksSetsUpTheLayoutEnvironment) {
    static std::int32_t setUps;
    setUps = 0;
    BgLoaderHooks h = hooks();
    h.setUpLayoutEnvironment = [] { ++setUps; };
    loader_.setHooks(h);
    gRows["mset_a"] = rowOf(3, {5});
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    // Blocks 0 and 5 were both loaded, yet the set-up ran once: it goes with the request and not
    // with the block.
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(loader_.findSkyResource(), nullptr);  // no sky block in the set
    gRows["mset_sky"] = rowOf(3, {5, 460});
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_sky")));
    // Only block 460 is new in this set, and one new block is enough for another set-up.
    EXPECT_EQ(setUps, 2);
    ASSERT_NE(loader_.findSkyResource(), nullptr);
    EXPECT_EQ(loader_.findSkyResource(), loader_.findBlockNode(3, 460, false));
    // A refused request (another location's set) loads nothing and sets nothing up.
    gRows["mset_other"] = rowOf(4, {6});
    EXPECT_EQ(-1, loader_.requestMapSet(FixedName::fromText("mset_other")));
    EXPECT_EQ(setUps, 2);
}

// Bodies, read or prefetched, reach the build as blocks of the resource heap holding exactly
// the file's bytes; the entries own them until they unload.
TEST_F(BgBuilds, EveryBodyReachesTheBuildAsItsOwnBlock) {
    gRows["mset_a"] = rowOf(3, {5, 6, 7});
    // Has to be alive before the request, because it collects only what is printed during its
    // lifetime.
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    EXPECT_NE(std::string::npos, capture.Text().find("** use prefetched map data"));
    ASSERT_EQ(graph_.bodies.size(), 4u);
    for (std::int32_t block : {0, 5, 6, 7}) {
        char name[16];
        // The number is padded to three digits, so block 5 gives "b_loc003_m005", the name under
        // which the graph double stored the bytes.
        std::snprintf(name, sizeof name, "b_loc003_m%03d", block);
        EXPECT_EQ(graph_.bodies[name], gFiles[bodyId(3, block)]) << name;
    }
    // One live block for each of the four bodies: the bodies read ahead were used and not copied
    // into a second block.
    EXPECT_EQ(space_.liveCount(), 4u);
    loader_.unloadAll();
    EXPECT_EQ(space_.liveCount(), 0u);
}

// Over the world's own resource graph, a body becomes the block's node (no stand-in).
TEST_F(BgBuilds, TheWorldGraphBuildsTheBlockFromItsBody) {
    namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
    auto* graph = new SO::ResourceSceneGraph();
    // Connects the real graph to the loader's build interface and takes the place of the double
    // that SetUp installed.
    SceneGraphBuild build(graph);
    setResourceGraphBuild(&build);
    setModelInitTimeSlice(20000);
    // The characters after the first four name the type that the node is expected to have, "tst".
    // The rest of the 64 bytes is filler.
    std::vector<std::uint8_t> body = {'V', 'R', 'K', 'T', 't', 's', 't', ' '};
    body.resize(64, 0x5a);
    gFiles[bodyId(3, 0)] = body;
    gFiles[bodyId(3, 5)] = body;
    gRows["mset_a"] = rowOf(3, {5});
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    for (std::int32_t block : {0, 5}) {
        SG::ResourceNode* node = loader_.findBlockNode(3, block, false);
        ASSERT_NE(nullptr, node) << block;
        EXPECT_EQ(SG::MakeTypeCode("tst"), node->GetResourceType()) << block;
    }
    // The loader's node and the child of the graph are the same object, found under the full block
    // name.
    EXPECT_EQ(loader_.findBlockNode(3, 5, false), graph->FindChild("b_loc003_m005", nullptr));
    loader_.unloadAll();
    // Unloading takes the child out of the graph too and does not merely drop the loader's pointer
    // to it.
    EXPECT_EQ(nullptr, graph->FindChild("b_loc003_m005", nullptr));
    EXPECT_EQ(space_.liveCount(), 0u);
    // The global pointer leads to the local build object, and that one to the graph, so it is
    // cleared before the graph is deleted.
    setResourceGraphBuild(nullptr);
    setModelInitTimeSlice(0);
    delete graph;
    SG::DestroyResourceFactorySet();
}

TEST_F(BgBuilds, ABlockReferencedByAnotherLeavingBlockUnloadsAfterIt) {
    gRows["mset_a"] = rowOf(3, {5, 6});
    gRows["mset_b"] = rowOf(3, {7});
    // Only the first name is a block that leaves as well. The other two, a texture name and a
    // block of location 4, must not hold anything back.
    gReferences["b_loc003_m005"] = {"b_loc003_m006", "tex_other", "b_loc004_m006"};
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_b")));
    // Block 6 would go first by the order of the passes, but 5 still refers to it, so it has to
    // wait until 5 is gone.
    EXPECT_EQ(gDestroyedNodes, (std::vector<std::string>{"b_loc003_m005", "b_loc003_m006"}));
    EXPECT_FALSE(loader_.isBlockLoaded(5));
    EXPECT_FALSE(loader_.isBlockLoaded(6));
    EXPECT_TRUE(loader_.isBlockLoaded(7));

    // Without the reference the passes go from the last block to the first.
    gReferences.clear();
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    // Cleared after the reload, because block 7 was destroyed by that change and would stand first
    // in the list.
    gDestroyedNodes.clear();
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_b")));
    EXPECT_EQ(gDestroyedNodes, (std::vector<std::string>{"b_loc003_m006", "b_loc003_m005"}));
}

TEST_F(BgBuilds, BlocksReferencingEachOtherStayAfterTheLastPass) {
    gRows["mset_a"] = rowOf(3, {5, 6});
    gRows["mset_b"] = rowOf(3, {7});
    // The two references form a ring, so in each pass both blocks are still in use by the other
    // and neither can go first.
    gReferences["b_loc003_m005"] = {"b_loc003_m006"};
    gReferences["b_loc003_m006"] = {"b_loc003_m005"};
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    plat::os::testing::DebugOutputCapture capture;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_b")));
    // A generous upper bound: it is there to catch an unload that keeps trying without end, not to
    // measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    const std::string text = capture.Text();
    // The loader gives up after ten passes, and each pass prints this line once and names both
    // blocks once.
    EXPECT_EQ(countOf(text, "BG loc 003 MAPSET is wrong!!"), 10u);
    EXPECT_EQ(countOf(text, "マップセットの共有が破綻しています。<loc003 m005>"), 10u);
    EXPECT_EQ(countOf(text, "マップセットの共有が破綻しています。<loc003 m006>"), 10u);
    // Ten passes with two blocks give 20 lines; the one left over contains the same sentence
    // without either block name.
    EXPECT_EQ(countOf(text, "マップセットの共有が破綻しています。"), 21u);
    // The new set is loaded all the same, so the two stuck blocks and block 7 are present together
    // and the request still ends with 0.
    EXPECT_TRUE(loader_.isBlockLoaded(5));
    EXPECT_TRUE(loader_.isBlockLoaded(6));
    EXPECT_TRUE(loader_.isBlockLoaded(7));
    EXPECT_TRUE(gDestroyedNodes.empty());
    EXPECT_FALSE(loader_.isBusy());
    // Once the references are gone, both can leave.
    gReferences.clear();
}

namespace {
std::vector<std::int32_t> gMapChanges;
std::vector<std::string> gEffectLoads, gEffectUnloads;
std::int32_t gEffectWaits = 0;
}  // namespace

TEST_F(BgBuilds, EffectPacksAndTheMapChangeCounterFollowTheRequest) {
    gMapChanges.clear();
    gEffectLoads.clear();
    gEffectUnloads.clear();
    gEffectWaits = 0;
    BgLoaderHooks h = hooks();
    h.changeMapChangeCounter = [](std::int32_t delta) { gMapChanges.push_back(delta); };
    h.loadEffectPack = [](const FixedName& name, std::uint64_t pack, std::uint64_t bank, std::int32_t block) {
        // The name passed to the hook is the key of both files; the pack and the bank differ only
        // in the kind given to bgFileId.
        EXPECT_EQ(pack, bgFileId(name, kBgEffectPack));
        EXPECT_EQ(bank, bgFileId(name, kBgEffectBank));
        gEffectLoads.push_back(std::string(name.c_str()) + "/" + std::to_string(block));
    };
    h.unloadEffectPack = [](const FixedName& name, std::int32_t) { gEffectUnloads.push_back(name.c_str()); };
    h.waitEffectBuilds = [] { ++gEffectWaits; };
    loader_.setHooks(h);
    gRows["mset_a"] = rowOf(3, {5, 6, 9});
    gRows["lset_x"] = rowOf(3, {9});
    // The link puts block 9 into the first group together with block 0, and leaves 5 and 6 for the
    // second.
    gLinks["mset_a"] = {"lset_x", ""};
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    // The counter goes up once and comes back down, so a finished request leaves its value as it
    // was.
    EXPECT_EQ(gMapChanges, (std::vector<std::int32_t>{1, -1}));
    // The effect pack of block b is the pair (location - 1, b); one wait per group.
    EXPECT_EQ(gEffectLoads, (std::vector<std::string>{"0000002_0000000/0", "0000002_0000009/9", "0000002_0000005/5",
                                                       "0000002_0000006/6"}));
    // Four packs but two waits: one after the group of 0 and 9 and one after that of 5 and 6.
    EXPECT_EQ(gEffectWaits, 2);
    gRows["mset_b"] = rowOf(3, {6});
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_b")));
    // Sorted because this test is about which packs leave and not about their order. Blocks 0 and
    // 6 are in both sets, so theirs stay.
    std::sort(gEffectUnloads.begin(), gEffectUnloads.end());
    EXPECT_EQ(gEffectUnloads, (std::vector<std::string>{"0000002_0000005", "0000002_0000009"}));

    // A set the zone does not know leaves the counter alone.
    gZoneLocation = -1;
    gMapChanges.clear();
    // The request itself still runs and returns 0; only the counter is left out.
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    EXPECT_TRUE(gMapChanges.empty());
}

namespace {
bool gOnSecondLine = false;
}  // namespace

TEST_F(BgBuilds, TheReportPrintsTheLoadedEntriesAndTheCounters) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // Keeps the whole option word, not just the one switch, and the destructor puts it back
        // even when an ASSERT leaves the test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    BgLoaderHooks h = hooks();
    // Only the instance of block 5 is reported as shown, which moves that block from the first
    // printed line to the second.
    h.layoutInstanceShown = [](const char* name) { return gOnSecondLine && std::string(name) == "lbg_005_00001"; };
    h.playerMapIndex = [] { return 2; };
    h.playerGroundBlock = [] { return 6; };
    loader_.setHooks(h);
    // The report marks the entries: -6 is printed as "-006", 1007 as "*007" and a plain entry
    // without a mark.
    gRows["mset_a"] = rowOf(3, {5, -6, 1007, 40});
    gFiles.erase(bodyId(3, 40));  // no body: still loaded
    // Takes out whatever was collected earlier, so the checks below see only lines of this report.
    vireo::debug::testing::takeDrawnTexts();
    vireo::setDebugOptionBits(0, kBgReportFlag, true);
    loader_.onDebugDraw();
    EXPECT_TRUE(vireo::debug::testing::takeDrawnTexts().empty());  // no map set yet
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    gOnSecondLine = true;
    loader_.onDebugDraw();
    const std::vector<std::string> lines = vireo::debug::testing::takeDrawnTexts();
    ASSERT_EQ(lines.size(), 2u);
    const BgLoadTimes t = loader_.loadTimes();
    char tail[128];
    // Rebuilds the end of the line from the loader's own counters, because the times differ from
    // run to run. The first number is the sum of the next three.
    std::snprintf(tail, sizeof tail, "msec (%d - %d/%d/%d - %d/%d/%d/%d)]", t.file + t.animation + t.mainWait, t.file,
                  t.animation, t.mainWait, t.layoutObjects, t.effect, t.unload, t.blockManager);
    // rfind with start 0 matches only at the beginning of the line. The blocks of the other line
    // are replaced by blanks: both lists are 19 characters wide up to "(6)", so the columns stay
    // in line.
    EXPECT_EQ(lines[0].rfind("MAPSET <2::false><mset_a>()[     -006 *007 040 (6)][", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("MAPSET <2::false><mset_a>()[ 005" + std::string(15, ' ') + "(6)][", 0), 0u) << lines[1];
    EXPECT_NE(std::string::npos, lines[0].find(tail)) << lines[0];
    gOnSecondLine = false;
    // The debug list is still collecting at this point, so the empty result below is due to the
    // report flag alone.
    vireo::setDebugOptionBits(0, kBgReportFlag, false);
    loader_.onDebugDraw();
    EXPECT_TRUE(vireo::debug::testing::takeDrawnTexts().empty());
}

namespace {
std::vector<std::int32_t> gLayoutReleases;
}  // namespace

// A leaving block that owns layout objects of the game layout manager has them dropped first.
TEST_F(BgBuilds, LeavingBlocksWithLayoutObjectsHaveThemDropped) {
    vireo::bg::BgInterface bg;
    bg.onInitialize();
    vireo::bg::BgManager* manager = vireo::bg::getBgManager();
    gLayoutReleases.clear();
    BgLoaderHooks h = hooks();
    h.releaseBlockLayoutObjects = [](std::int32_t block) { gLayoutReleases.push_back(block); };
    loader_.setHooks(h);
    gRows["mset_a"] = rowOf(3, {5, 6, 7});
    gRows["mset_b"] = rowOf(3, {9});
    gRows["mset_c"] = rowOf(3, {7});
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    // Block 6 appears twice in the list, yet its objects are to be dropped only once.
    const std::int32_t owners[] = {6, 7, 6};
    manager->setLayoutBlockList(3, owners);
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_b")));
    // Block 5 leaves too but owns no layout objects, so the hook is not called for it.
    EXPECT_EQ(gLayoutReleases, (std::vector<std::int32_t>{7, 6}));  // passes run from the last block
    // reset forgets the list.
    manager->reset();
    std::int32_t listed[4];
    // An empty list gives a count of 0, so the entries of the array are not to be read.
    EXPECT_EQ(0, manager->getLayoutBlockList(listed, 4));
    gLayoutReleases.clear();
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_c")));
    // Block 9 leaves in this change. With the list forgotten, no block counts as an owner and the
    // hook stays silent.
    EXPECT_TRUE(gLayoutReleases.empty());
    loader_.unloadAll();
    bg.onTerminate();
}
