// The background loader's map-set requests on fixture rows, counted through the file reads.
#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "MapSetRowWriter.h"
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>

using namespace vireo::loader;
namespace ThreadUtil = vireo::ThreadUtil;

namespace {

std::map<std::string, MapSetRow> gRows;
std::map<std::string, std::pair<std::string, std::string>> gLinks;
std::map<std::uint64_t, std::vector<std::uint8_t>> gFiles;
std::vector<std::uint64_t> gReads;
std::int32_t gMainState = 0;
std::int32_t gZoneLocation = -1;
std::vector<std::int32_t> gSheetLoads;  // +location loaded, -location-1 unloaded
std::int32_t gFinished = 0;
std::vector<std::int32_t> gLastLoaded;

MapSetRow rowOf(std::int32_t location, const std::vector<std::int32_t>& entries) {
    return vireo::loader::testing::mapSetRow(location, entries);
}

std::uint64_t bodyId(std::int32_t location, std::int32_t block) {
    return bgFileId(FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block)), kBgBody);
}
std::uint64_t packId(std::int32_t block) {
    return bgFileId(FixedName::formatHexIdPair(std::uint32_t(-1), std::uint32_t(block)), kBgScenePack);
}

BgLoaderHooks hooks() {
    BgLoaderHooks h;
    h.findMapSetRow = [](const FixedName& name) -> const std::uint8_t* {
        auto it = gRows.find(name.c_str());
        return it == gRows.end() ? nullptr : reinterpret_cast<const std::uint8_t*>(it->second.words);
    };
    h.mapSetLink = [](const FixedName& name, std::int32_t which) {
        auto it = gLinks.find(name.c_str());
        if (it == gLinks.end()) return FixedName{};
        return FixedName::fromText(which == 0 ? it->second.first.c_str() : it->second.second.c_str());
    };
    h.mapSetSheetsLoaded = [] { return !gSheetLoads.empty() && gSheetLoads.back() >= 0; };
    h.loadMapSetSheet = [](std::int32_t location, bool load) { gSheetLoads.push_back(load ? location : -location - 1); };
    h.locationOfMapSet = [](const FixedName&) { return gZoneLocation; };
    h.mainState = [] { return gMainState; };
    h.readFile = [](std::uint64_t id, std::int32_t* size) -> void* {
        gReads.push_back(id);
        auto it = gFiles.find(id);
        if (it == gFiles.end()) return nullptr;
        void* data = ::operator new(it->second.size());
        std::memcpy(data, it->second.data(), it->second.size());
        *size = std::int32_t(it->second.size());
        return data;
    };
    h.mapSetLoaded = [](std::int32_t, const std::int32_t* blocks, std::int32_t count) {
        ++gFinished;
        gLastLoaded.assign(blocks, blocks + count);
    };
    return h;
}

class BgLoading : public ::testing::Test {
protected:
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
        for (std::int32_t b : {0, 5, 6, 7, 9, 40, 197, 460, 696})
            gFiles[bodyId(3, b)] = std::vector<std::uint8_t>(64, std::uint8_t(b));
        for (std::int32_t b : {5, 6, 7}) gFiles[packId(b)] = std::vector<std::uint8_t>(32, 1);
        loader_.setHooks(hooks());
    }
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
            for (std::int32_t b : {5, 6, 7}) n += id == packId(b);
        }
        return n;
    }
    BgLoader loader_;
};

}  // namespace

TEST_F(BgLoading, FileIdsAreDistinctPerBlockAndKind) {
    EXPECT_NE(bodyId(3, 5), bodyId(3, 6));
    EXPECT_NE(bodyId(3, 5), bodyId(4, 5));
    EXPECT_NE(bodyId(3, 5), bgFileId(FixedName::formatHexIdPair(3, 5), kBgTexture));
}

TEST_F(BgLoading, MapSetChangesReadOnlyTheDifference) {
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
        SetUp();
        BgLoader loader;
        loader.setHooks(hooks());
        gRows["mset_a"] = rowOf(3, c.first);
        gRows["mset_b"] = rowOf(3, c.second);
        ASSERT_EQ(loader.requestMapSet(FixedName::fromText("mset_a")), 0);
        EXPECT_EQ(loader.getCurrentLocation(), 3);
        gReads.clear();
        ASSERT_EQ(loader.requestMapSet(FixedName::fromText("mset_b")), 0);
        EXPECT_EQ(bodiesRead(), c.secondReads);
        EXPECT_EQ(packsRead(), c.packsReadBySecond);
        std::vector<std::int32_t> loaded;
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
    gRows["mset_a"] = rowOf(3, {9, 7, 197, 5, 1005});
    EXPECT_TRUE(loader_.mapSetDeadline() == 0);
    ASSERT_EQ(loader_.requestMapSet(FixedName::fromText("mset_a")), 0);
    EXPECT_EQ(gSheetLoads, (std::vector<std::int32_t>{3}));  // the zone's location, before the row
    EXPECT_EQ(bodiesRead(), (std::vector<std::int32_t>{0, 197, 5, 7, 9}));
    EXPECT_EQ(gLastLoaded, (std::vector<std::int32_t>{0, 197, 5, 7, 9}));
    EXPECT_EQ(loader_.currentMapSet(), FixedName::fromText("mset_a"));
    EXPECT_TRUE(loader_.hasScenePack(5));
}

TEST_F(BgLoading, LinkedSetsLoadTheirBlocksFirst) {
    gRows["mset_a"] = rowOf(3, {5, 6, 7, 9, 696});
    gRows["lset_x"] = rowOf(3, {9});
    gRows["lset_wdaa_lf342"] = rowOf(3, {6});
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
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_other")), -1);
    EXPECT_TRUE(gReads.empty());
    EXPECT_FALSE(loader_.isBusy());
    EXPECT_EQ(gFinished, 2);

    gMainState = kBgDeferState;
    gRows["mset_b"] = rowOf(3, {6});
    gRows["mset_c"] = rowOf(3, {7});
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_b")), -1);
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_c")), -1);
    EXPECT_EQ(loader_.deferredMapSet(), FixedName::fromText("mset_c"));
    EXPECT_TRUE(gReads.empty());
    EXPECT_FALSE(loader_.isBusy());
    gMainState = 0;
    EXPECT_EQ(loader_.runDeferredMapSet(), 0);
    EXPECT_EQ(bodiesRead(), (std::vector<std::int32_t>{7}));
    EXPECT_TRUE(loader_.deferredMapSet().isEmpty());
    EXPECT_EQ(loader_.getRequestedMapSet(), FixedName::fromText("mset_c"));
    EXPECT_FALSE(loader_.isBlockLoaded(5));

    // A name without a row loads nothing.
    gReads.clear();
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_none")), 0);
    EXPECT_TRUE(gReads.empty());
}

TEST_F(BgLoading, RequestedSetIsKeptOnlyForKnownLocations) {
    gZoneLocation = -1;
    loader_.setRequestedMapSet(FixedName::fromText("mset_a"));
    EXPECT_TRUE(loader_.getRequestedMapSet().isEmpty());
    gZoneLocation = 3;
    loader_.setRequestedMapSet(FixedName::fromText("mset_a"));
    EXPECT_EQ(loader_.getRequestedMapSet(), FixedName::fromText("mset_a"));
}

TEST_F(BgLoading, UnloadAllClearsTheLocation) {
    gRows["mset_a"] = rowOf(3, {5, 6});
    ASSERT_EQ(loader_.requestMapSet(FixedName::fromText("mset_a")), 0);
    loader_.unloadAll();
    EXPECT_EQ(loader_.loadedCount(), 0);
    EXPECT_EQ(loader_.getCurrentLocation(), -1);
    EXPECT_EQ(gSheetLoads.back(), -4);
    gRows["mset_other"] = rowOf(4, {6});
    gFiles[bodyId(4, 0)] = {1};
    EXPECT_EQ(loader_.requestMapSet(FixedName::fromText("mset_other")), 0);
    EXPECT_EQ(loader_.getCurrentLocation(), 4);
}

TEST_F(BgLoading, PrefetchedBodyGoesOnlyToItsBlock) {
    // Entries run out at the second block of a batch: the prefetch is dropped and the
    // registration lock comes back; the next load of another block reads its own body.
    ThreadUtil::MutexEx registration;
    ThreadUtil::MutexEx::prepare(&registration);
    ThreadUtil::MutexEx::create(&registration);
    {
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
        EXPECT_EQ(loader.loadedCount(), 41);
        gReads.clear();
        loader.loadBlocksDirect(4, 5, 6, 7);  // 5 takes the last entry; 6 and 7 find none
        EXPECT_EQ(gReads, (std::vector<std::uint64_t>{bodyId(4, 5), packId(5), bodyId(4, 6)}));
        EXPECT_EQ(registration.lockCount, 0);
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
        gRows["mset_small"] = rowOf(3, {100});
        ASSERT_EQ(loader.requestMapSet(FixedName::fromText("mset_small")), 0);
        EXPECT_EQ(loader.loadedCount(), 3);
        gReads.clear();
        loader.loadSingleBlock(4, 7);
        EXPECT_EQ(gReads, (std::vector<std::uint64_t>{bodyId(4, 7), packId(7)}));
        EXPECT_EQ(registration.lockCount, 0);
    }
    ThreadUtil::MutexEx::destroy(&registration);
}

namespace {

std::map<std::string, vireo::bg::BattleBlockRow> gBattleRows;

bool battleRowOf(const FixedName& name, vireo::bg::BattleBlockRow* out) {
    auto it = gBattleRows.find(name.c_str());
    if (it == gBattleRows.end()) return false;
    *out = it->second;
    return true;
}

bool shown(vireo::bg::BgManager* manager, std::int32_t block) {
    vireo::bg::BgManager::Record record{};
    return manager->findRecord(3, block, &record) && (record.recordFlags & vireo::bg::BgManager::kShown) != 0;
}

}  // namespace

// A map-set request raises the block manager's changing mark; the frame's update shows the
// set's blocks by their signs, or only a battle row's blocks, and lowers the mark once idle.
TEST_F(BgLoading, TheFrameUpdateShowsTheCurrentSetBySignOrByTheBattleRow) {
    ASSERT_EQ(&loader_, getBgLoader());
    vireo::bg::BgInterface bg;
    bg.onInitialize();
    vireo::bg::BgManager* manager = vireo::bg::getBgManager();
    gRows["mset_a"] = rowOf(3, {5, -6, 1007});
    EXPECT_FALSE(manager->mapSetChanging());
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_a")));
    EXPECT_TRUE(manager->mapSetChanging());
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
    battle.words[1] = std::uint32_t(6) << 10;  // first block 6, the others 0
    gBattleRows["enc_a"] = battle;
    vireo::bg::setBattleRowSource(&battleRowOf);
    manager->setBattleBlockSet(FixedName::fromText("enc_a"));
    bg.onUpdateEnd(nullptr);
    EXPECT_FALSE(shown(manager, 5));
    EXPECT_TRUE(shown(manager, 6));
    EXPECT_FALSE(shown(manager, 7));
    // A set name without a row leaves the signs deciding.
    manager->setBattleBlockSet(FixedName::fromText("enc_none"));
    bg.onUpdateEnd(nullptr);
    EXPECT_TRUE(shown(manager, 5));
    EXPECT_FALSE(shown(manager, 6));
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
    EXPECT_EQ(manager->recordCount(), 3);
    ASSERT_EQ(0, loader_.requestMapSet(FixedName::fromText("mset_b")));
    EXPECT_FALSE(manager->hasBlock(5));
    EXPECT_TRUE(manager->hasBlock(6));
    EXPECT_TRUE(manager->hasBlock(7));
    EXPECT_EQ(manager->recordCount(), 3);
    loader_.unloadAll();
    EXPECT_EQ(manager->recordCount(), 0);
    bg.onTerminate();
}
