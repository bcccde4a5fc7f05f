// The background interface's map-set table and the block manager's records, visibility,
// battle block sets and map radius; the prefetched block body and its lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "../io/IoFixture.h"
#include "KvqWriter.h"
#include <writers/MapSetRowWriter.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgPrefetch.h>
#include <app/common/loader/DatasheetLoader.h>
#include <plat/os/Clock.h>
#include <util/lib_gf/FileIdProbe.h>

using namespace vireo::bg;
using vireo::loader::BgPrefetch;
using vireo::loader::MapSetRow;
namespace ThreadUtil = vireo::ThreadUtil;

namespace {

// Handed out for whatever block is asked, and read while a block registers. Changing it later
// affects the next registration, not the records already made.
std::vector<BgInstanceBox> gBoxes;
std::vector<BgInstanceBox> boxesOf(std::int32_t, std::int32_t) { return gBoxes; }

class BgManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A manager left over from another test would be the one the accessor answers, so the
        // fixture first makes sure there is none.
        ASSERT_EQ(getBgManager(), nullptr);
        bg_.onInitialize();
        manager_ = getBgManager();
        ASSERT_NE(manager_, nullptr);
    }
    // The instance source and operations are set by free functions and not through bg_, so ending
    // the interface doesn't undo them. They are reset here so that the next test starts without
    // them.
    void TearDown() override {
        bg_.onTerminate();
        setBgInstanceSource(nullptr);
        setBgInstanceOps(BgInstanceOps{});
        gBoxes.clear();
    }
    // Registration runs in steps and answers false until the block is done. The limit turns a
    // registration that never finishes into a failure instead of an endless loop. A failed
    // assertion leaves only this helper, not the calling test.
    void registerFully(std::int32_t location, std::int32_t block) {
        std::int32_t calls = 1;
        while (!manager_->registerBlock(location, block)) ASSERT_LT(++calls, 20);
    }
    BgInterface bg_;
    BgManager* manager_ = nullptr;
};

MapSetRow rowOf(std::int32_t location, const std::vector<std::int32_t>& entries) {
    return vireo::loader::testing::mapSetRow(location, entries);
}

// Packs five signed 11 bit block numbers across three words. Without the mask, the sign bits of a
// negative number would run into its neighbours: -6 becomes 2042. Block 6 in the first place gives
// 3 + 6 * 1024 = 6147 in word 1.
BattleBlockRow battleRow(const std::int32_t blocks[5]) {
    BattleBlockRow row{};
    auto b = [](std::int32_t v) { return std::uint32_t(v) & 0x7FF; };
    row.words[1] = 3 | b(blocks[0]) << 10 | b(blocks[1]) << 21;
    row.words[2] = b(blocks[2]) | b(blocks[3]) << 11;
    row.words[3] = b(blocks[4]);
    return row;
}

}  // namespace

TEST(BgInterface, AccessorLivesBetweenInitializeAndTerminate) {
    BgInterface bg;
    EXPECT_EQ(getBgManager(), nullptr);
    bg.onInitialize();
    EXPECT_NE(getBgManager(), nullptr);
    bg.onTerminate();
    EXPECT_EQ(getBgManager(), nullptr);
}

TEST(BgInterface, MapSetTablePacksEveryNameAndLocation) {
    BgInterface bg;
    EXPECT_EQ(bg.findMapSetLocation(FixedName::fromText("mset_a")), -1);
    // The list holds names of the full 15 characters, a doubled name with two locations, and
    // location 0, which must stay distinct from the -1 of a missing name.
    const std::vector<BgInterface::MapSetEntry> sets = {
        {FixedName::fromText("mset_wdaa_ts118"), 999}, {FixedName::fromText("a"), 1},
        {FixedName::fromText("~~~~~~~~~~~~~~~"), 500}, {FixedName::fromText("mset_wdaa_ts118"), 7},
        {FixedName::fromText("abcdefghi"), 0}};
    bg.setMapSetTable(sets);
    ASSERT_EQ(bg.mapSetCount(), 5);
    for (std::int32_t i = 0; i < 5; ++i) {
        const BgInterface::MapSetEntry e = bg.mapSetAt(i);
        EXPECT_EQ(e.name, sets[std::size_t(i)].name) << i;
        EXPECT_EQ(e.location, sets[std::size_t(i)].location) << i;
    }
    EXPECT_EQ(bg.findMapSetLocation(FixedName::fromText("mset_wdaa_ts118")), 999);  // first in table order
    EXPECT_EQ(bg.findMapSetLocation(FixedName::fromText("abcdefghi")), 0);
    // A name that is only the beginning of a stored one must not match it.
    EXPECT_EQ(bg.findMapSetLocation(FixedName::fromText("abcdefgh")), -1);
    // Characters 4 and 13 straddle words; the location starts at bit 10 of word 3.
    std::uint32_t words[4];
    // Each character takes seven bits. The four ones land at bits 0, 7, 14 and 21, giving
    // 0x00204081. The fifth character starts at bit 28, so its low four bits fill the top of word
    // 0 and the other three go to word 1 as 7.
    BgInterface::packMapSet(FixedName::fromText("\x01\x01\x01\x01\x7f"), 0, words);
    EXPECT_EQ(words[0], 0x00204081u | 0xF0000000u);
    EXPECT_EQ(words[1], 0x7u);
    BgInterface::packMapSet(FixedName::fromText(""), 999, words);
    // Fifteen characters take 105 bits and so reach only bit 8 of word 3, below the location. 999
    // fits in the ten bits from bit 10 on.
    EXPECT_EQ(words[3], 999u << 10);
}

// "MapSet%03d" sheets in an archive behind a live file controller.
class MapSetTableTest : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        vireo::ds::DatasheetManager::createInstance();
        std::vector<vireo::pack::PackEntry> entries;
        // Each sheet goes from text through the parser and the writer to bytes, so the table is
        // built from real sheet data. A failed assertion ends only this lambda, and the archive
        // then lacks that sheet.
        auto add = [&](const char* name, const std::string& rows) {
            vireo::pack::KvqSheet sheet;
            std::string error;
            const std::string text = std::string("sheet ") + name + "\nversion 0x75DE5B6E\n" +
                                     vireo::loader::testing::mapSetKvqFields() + rows;
            ASSERT_TRUE(vireo::pack::parseKvqText(text, &sheet, &error)) << error;
            std::vector<std::uint8_t> bytes;
            ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
            // The file id is made from the sheet's name, so the name here has to follow the
            // MapSet%03d pattern that the loader asks for.
            const std::uint64_t id = FileIdProbe::makeFileId(3, FixedName::fromText(name), 0, nullptr);
            entries.push_back(vireo::io::test::entry(id, std::move(bytes), false, std::string("db/") + name + ".kvq"));
        };
        using vireo::loader::testing::mapSetKvqRow;
        add("MapSet001", mapSetKvqRow("mset_west_a", 1) + mapSetKvqRow("mset_west_b", 1));
        add("MapSet003", mapSetKvqRow("mset_dock", 3));
        add("MapSet005", mapSetKvqRow("mset_unwalked", 5));
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/mapset_img.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
    }
    // The data-sheet manager goes before the base fixture, in the reverse of the order in which
    // they were set up.
    void TearDown() override {
        vireo::ds::DatasheetManager::destroyInstance();
        ControllerFixture::TearDown();
    }
};

TEST_F(MapSetTableTest, TheTableHoldsTheRowsOfEveryMarkedLocationInOrderAndTheSheetsGoAgain) {
    BgInterface bg;
    // An entry from an earlier table shows that a build replaces the table instead of adding to
    // it.
    bg.setMapSetTable({{FixedName::fromText("stale"), 9}});
    std::bitset<1000> locations;
    locations.set(3).set(1).set(2);  // 2 has no sheet; 5 has one but is not marked
    vireo::loader::DatasheetLoader datasheets;
    // The rows come out by rising location and, within a location, in sheet order, although 3 was
    // marked before 1. A marked location without a sheet adds nothing and doesn't stop the build.
    bg.buildMapSetTable(locations, &datasheets);

    const struct {
        const char* name;
        std::int32_t location;
    } expected[] = {{"mset_west_a", 1}, {"mset_west_b", 1}, {"mset_dock", 3}};
    ASSERT_EQ(3, bg.mapSetCount());
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(expected[i].name, bg.mapSetAt(i).name.c_str());
        EXPECT_EQ(expected[i].location, bg.mapSetAt(i).location);
    }
    EXPECT_EQ(3, bg.findMapSetLocation(FixedName::fromText("mset_dock")));
    EXPECT_EQ(-1, bg.findMapSetLocation(FixedName::fromText("mset_unwalked")));
    EXPECT_EQ(-1, bg.findMapSetLocation(FixedName::fromText("stale")));
    // The sheets are needed only during the build: none may still be registered afterwards,
    // whether it was read or, like MapSet005, never asked for.
    for (const char* sheet : {"MapSet001", "MapSet003", "MapSet005"})
        EXPECT_EQ(nullptr, vireo::ds::DatasheetManager::instance()->find(FixedName::fromText(sheet))) << sheet;

    // Without a data-sheet loader the table is empty.
    bg.buildMapSetTable(locations, nullptr);
    EXPECT_EQ(0, bg.mapSetCount());
}

TEST_F(BgManagerTest, RegistrationEndsWithAnAnsweringRecord) {
    EXPECT_FALSE(manager_->hasBlock(5));
    EXPECT_FALSE(manager_->registerBlock(3, 5));
    // Whatever an unfinished registration answers, a block must not be reported as present while
    // there is no record behind it.
    EXPECT_FALSE(manager_->hasBlock(5) && manager_->recordCount() == 0);
    registerFully(3, 5);
    registerFully(4, 6);
    EXPECT_TRUE(manager_->hasBlock(5));
    EXPECT_TRUE(manager_->hasBlock(6));  // under any location
    EXPECT_FALSE(manager_->hasBlock(7));
    BgManager::Record r{};
    ASSERT_TRUE(manager_->findRecord(3, 5, &r));
    EXPECT_EQ(r.recordFlags & (BgManager::kRegistered | BgManager::kBoundsComputed),
              BgManager::kRegistered | BgManager::kBoundsComputed);
    std::int32_t pairs[4][2];
    manager_->setBlockShown(4, 6, true);
    ASSERT_EQ(manager_->listBlocks(pairs, 4), 2);
    EXPECT_EQ(pairs[0][0], 3);
    // The sign carries the visibility: block 5 was never shown and is listed as -5, while block 6
    // was shown and keeps its plain number.
    EXPECT_EQ(pairs[0][1], -5);
    EXPECT_EQ(pairs[1][1], 6);
    // The answer is the number of pairs written, not the number of blocks, so a full array doesn't
    // tell whether more are left.
    EXPECT_EQ(manager_->listBlocks(pairs, 1), 1);
    manager_->unregisterBlock(3, 5);
    EXPECT_FALSE(manager_->hasBlock(5));
    EXPECT_EQ(manager_->recordCount(), 1);
}

TEST_F(BgManagerTest, OnlyFiniteBackgroundModelsWidenTheBoundsAndTheRadius) {
    setBgInstanceSource(&boxesOf);
    BgInstanceOps ops;
    // Without a node a block gets no instances and an all-zero box, so the bounds need this answer
    // to be true.
    ops.hasNode = [](std::int32_t, std::int32_t) { return true; };
    setBgInstanceOps(ops);
    const float inf = INFINITY;
    // Only the first and last boxes count. The second is of another type, and the third has an
    // infinite corner, which drops it whole, its finite x range of -500 to 500 included. The two
    // that remain join to <10,-5,5> - <30.7,40,20>, and the record keeps whole numbers, so 30.7
    // becomes 30.
    gBoxes = {{1, {10, 0, 10, 30.7f, 40, 20}},
              {2, {-900, -900, -900, 900, 900, 900}},
              {1, {-500, 0, 0, 500, inf, 0}},
              {1, {20, -5, 5, 25, 5, 15}}};
    EXPECT_EQ(manager_->getMapRadius(), 2000.0f);
    registerFully(1, 3);
    BgManager::Record r{};
    ASSERT_TRUE(manager_->findRecord(1, 3, &r));
    const std::int16_t expected[6] = {10, -5, 5, 30, 40, 20};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.bounds[k], expected[k]) << k;
    // Having bounds is not enough: the radius stays at its default of 2000 until its use is
    // switched on.
    EXPECT_EQ(manager_->getMapRadius(), 2000.0f);
    manager_->setUseMapRadius(true);
    // The box of the origin and the block: <0,-5,0> - <30,40,20>.
    EXPECT_NEAR(manager_->getMapRadius(), std::sqrt(30.0f * 30 + 45 * 45 + 20 * 20), 1e-3);
    // This box is 6000 wide, so the diagonal goes past 2000, and the radius is held at that limit.
    gBoxes = {{1, {-3000, 0, 0, 3000, 0, 0}}};
    registerFully(1, 4);
    EXPECT_EQ(manager_->getMapRadius(), 2000.0f);
    // The radius follows the blocks that are registered now. It shrinks again once the wide block
    // is gone, so it can't be kept as a running maximum.
    manager_->unregisterBlock(1, 4);
    EXPECT_NEAR(manager_->getMapRadius(), std::sqrt(30.0f * 30 + 45 * 45 + 20 * 20), 1e-3);
}

TEST_F(BgManagerTest, BattleBlockSetsAndSignsDecideWhatIsShown) {
    for (std::int32_t b : {0, 5, 6, 7, 460, 461}) registerFully(2, b);
    // Without a battle row the sign decides: 5 is shown and -6 hidden. An entry of 1007 stands for
    // block 7.
    const MapSetRow row = rowOf(2, {5, -6, 1007, 460, -461});
    const FixedName name = FixedName::fromText("mset_x");
    auto shown = [&](std::int32_t block) {
        BgManager::Record r{};
        EXPECT_TRUE(manager_->findRecord(2, block, &r));
        return (r.recordFlags & BgManager::kShown) != 0;
    };
    // Visibility is applied only while a map set change is marked, so this call must leave every
    // block as it was.
    manager_->applyVisibility(&row, name, nullptr, false);
    EXPECT_FALSE(shown(5));  // nothing marked changing yet
    manager_->setMapSetChanging();
    // The last argument says that the loader is still busy. The signs are applied, but the change
    // stays marked so that a later call can apply them again.
    manager_->applyVisibility(&row, name, nullptr, true);
    EXPECT_TRUE(shown(5));
    EXPECT_FALSE(shown(6));
    EXPECT_TRUE(shown(7));
    EXPECT_TRUE(shown(460));
    EXPECT_FALSE(shown(461));
    EXPECT_TRUE(manager_->mapSetChanging());  // the loader is still busy

    const std::int32_t selected[5] = {6, 0, 0, 0, 0};
    const BattleBlockRow battle = battleRow(selected);
    manager_->setBattleBlockSet(FixedName::fromText("bt_enc_1"));
    // With a battle row the selection replaces the signs for the low blocks: 6 is shown though its
    // entry is negative, and 5 and 7 are hidden though theirs are positive. Blocks 460 and 461 are
    // both shown, whatever their sign. The loader is no longer busy, so this call also ends the
    // change.
    manager_->applyVisibility(&row, name, &battle, false);
    EXPECT_FALSE(shown(5));
    EXPECT_TRUE(shown(6));
    EXPECT_FALSE(shown(7));
    EXPECT_TRUE(shown(460));
    EXPECT_TRUE(shown(461));
    EXPECT_FALSE(manager_->mapSetChanging());
    EXPECT_EQ(manager_->getDebugBlockSetName(), FixedName::fromText("bt_enc_1"));
    manager_->reset();
    EXPECT_TRUE(manager_->getDebugBlockSetName().isEmpty());
}

TEST_F(BgManagerTest, BattleBlockSetFromAnotherThreadNeverTearsTheName) {
    // Each name repeats one character over its full length, so a read that mixed two writes would
    // equal neither name.
    const FixedName a = FixedName::fromText("aaaaaaaaaaaaaaa");
    const FixedName b = FixedName::fromText("bbbbbbbbbbbbbbb");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000 && !stop; ++i) manager_->setBattleBlockSet(i % 2 ? a : b);
    });
    for (int i = 0; i < 20000; ++i) {
        const FixedName seen = manager_->getDebugBlockSetName();
        // An empty name is allowed because the reader may run before the first write.
        if (!seen.isEmpty() && seen != a && seen != b) {
            stop = true;
            // The failure is recorded without returning, so the writer is still joined below;
            // destroying a thread that can still be joined would end the program.
            ADD_FAILURE() << "torn name " << seen.c_str();
            break;
        }
    }
    writer.join();
}

TEST(BgPrefetchTest, OnlyTheBlockPrefetchedTakesItsBody) {
    ThreadUtil::MutexEx lock;
    ThreadUtil::MutexEx::prepare(&lock);
    ThreadUtil::MutexEx::create(&lock);
    // The release function is a lambda without captures, which can still reach a static. It is set
    // to zero by hand because a static keeps its value when the test is run again.
    static std::int32_t freed;
    freed = 0;
    BgPrefetch prefetch([](void* data) {
        ++freed;
        ::operator delete(data);
    });
    const FixedName next = FixedName::formatHexIdPair(3, 6);
    // The caller takes the lock and hold() takes it over together with the body, so from there on
    // take() or drop() decides who releases both.
    ThreadUtil::MutexEx::lock(&lock);
    prefetch.hold(&lock, next, ::operator new(8), 8);
    EXPECT_EQ(prefetch.size(), 8);

    // Another block's load drops the prefetch and gives the lock back.
    void* data = nullptr;
    std::int32_t size = 0;
    // A take under another name fails, but not without effect: it frees the held body and unlocks,
    // so the caller must load its block as if nothing had been prefetched.
    EXPECT_FALSE(prefetch.take(FixedName::formatHexIdPair(3, 7), &data, &size));
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(prefetch.holds());
    std::atomic<bool> taken{false};
    // Another thread has to try the lock, because a thread that already owns it could get it again
    // and would prove nothing.
    std::thread other([&] {
        ThreadUtil::MutexEx::lock(&lock);
        taken = true;
        ThreadUtil::MutexEx::unlock(&lock);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!taken && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(taken);
    other.join();

    // The block prefetched takes its body; the lock stays with the caller.
    ThreadUtil::MutexEx::lock(&lock);
    void* body = ::operator new(16);
    prefetch.hold(&lock, next, body, 16);
    // On a match the body and the lock both pass to the caller, who has to free the one and
    // release the other. The count of freed bodies therefore stays at 1 and the lock count is
    // still 1.
    ASSERT_TRUE(prefetch.take(next, &data, &size));
    EXPECT_EQ(data, body);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(lock.lockCount, 1);
    EXPECT_EQ(freed, 1);
    ::operator delete(body);
    ThreadUtil::MutexEx::unlock(&lock);

    // An early return drops what is held.
    ThreadUtil::MutexEx::lock(&lock);
    prefetch.hold(&lock, next, ::operator new(4), 4);
    prefetch.drop();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(lock.lockCount, 0);
    // A second drop finds nothing held and must neither free nor unlock again.
    prefetch.drop();
    EXPECT_EQ(freed, 2);
    ThreadUtil::MutexEx::destroy(&lock);
}

namespace {

std::int32_t gCastFilter = 0;
bool gCastSweep = false;
// Stands in for a physics world with a floor at height 0. It notes the filter and the kind of cast
// so that the test can see what the manager passed on.
bool floorCast(const Vector& from, const Vector& to, std::int32_t filter, bool sweep, GfCollisionResultRaycast* out) {
    gCastFilter = filter;
    gCastSweep = sweep;
    // Both ends on the same side miss the floor, and the result is not written. A height of
    // exactly 0 counts as below. The check also keeps the divisor below from being zero, since
    // equal heights never get past it.
    if ((from.y > 0.0f) == (to.y > 0.0f)) return false;
    const float t = from.y / (from.y - to.y);
    out->position = {from.x + (to.x - from.x) * t, 0.0f, from.z + (to.z - from.z) * t, 1.0f};
    out->normal = {0.0f, 1.0f, 0.0f, 0.0f};
    return true;
}

}  // namespace

TEST_F(BgManagerTest, CastsGoThroughThePhysicsWorldAndHitNothingWithoutOne) {
    GfCollisionResultRaycast hit{};
    hit.position = {7, 7, 7, 7};
    // No world: nothing is hit and the result is left alone.
    EXPECT_FALSE(manager_->raycast({0, 5, 0, 1}, {0, -5, 0, 1}, &hit, 0x2000802));
    EXPECT_FALSE(manager_->sweep({0, 5, 0, 1}, {0, -5, 0, 1}, &hit, 1));
    EXPECT_FLOAT_EQ(hit.position.x, 7.0f);

    setBgPhysicsCast(floorCast);
    // From y 4 to y -4 the floor is met at t = 4 / 8 = 0.5, so z is half of 8, which is 4.
    ASSERT_TRUE(manager_->raycast({2, 4, 0, 1}, {2, -4, 8, 1}, &hit, 0x2000802));
    EXPECT_EQ(gCastFilter, 0x2000802);
    EXPECT_FALSE(gCastSweep);
    EXPECT_FLOAT_EQ(hit.position.z, 4.0f);
    EXPECT_FLOAT_EQ(hit.normal.y, 1.0f);
    ASSERT_TRUE(manager_->sweep({0, 1, 0, 1}, {0, -1, 0, 1}, &hit, 3));
    EXPECT_TRUE(gCastSweep);
    EXPECT_EQ(gCastFilter, 3);
    // Both ends lie above the floor, so the world's miss has to come back as false.
    EXPECT_FALSE(manager_->raycast({0, 1, 0, 1}, {0, 2, 0, 1}, &hit, 3));
    setBgPhysicsCast(nullptr);
}

namespace {

plat::os::testing::ManualClock* gClock = nullptr;
std::vector<std::string> gOps;

void record(const char* what, std::int32_t location, std::int32_t block, std::int32_t index) {
    gOps.push_back(std::string(what) + std::to_string(location) + "/" + std::to_string(block) + ":" +
                   std::to_string(index));
    // Time passes only here, so the number of instances in a slice is fixed and doesn't depend on
    // the speed of the machine.
    if (gClock) gClock->AdvanceMicroseconds(1000);  // each instance costs a millisecond
}

}  // namespace

// Instance creation and the late registration stop once 4 ms have passed and resume at the
// next call where they stopped; blocks without a node create nothing.
TEST_F(BgManagerTest, InstancesAreCreatedInSlicesThatResume) {
    plat::os::testing::ManualClock clock;
    gClock = &clock;
    gOps.clear();
    setBgInstanceSource(&boxesOf);
    BgInstanceOps ops;
    ops.activate = [](std::int32_t l, std::int32_t b, std::int32_t i) { record("a", l, b, i); };
    ops.registerObjects = [](std::int32_t l, std::int32_t b, std::int32_t i) { record("r", l, b, i); };
    // Writes to the list directly instead of through record(), so deactivating costs no time on
    // the manual clock.
    ops.deactivate = [](std::int32_t l, std::int32_t b, std::int32_t i) { gOps.push_back("d" + std::to_string(i)); };
    ops.hasNode = [](std::int32_t, std::int32_t block) { return block != 9; };
    setBgInstanceOps(ops);
    gBoxes.assign(7, BgInstanceBox{1, {0, 0, 0, 1, 1, 1}});
    std::int32_t calls = 0;
    // Holds the number of instances created so far after each unfinished call, which shows where
    // the slices ended.
    auto createdAfterCall = std::vector<std::int32_t>{};
    while (!manager_->registerBlock(3, 5)) {
        createdAfterCall.push_back(std::int32_t(gOps.size()));
        ASSERT_LT(++calls, 20);
    }
    // Five instances in the first slice (the fifth passes 4 ms), the other two in the next.
    std::vector<std::string> expected;
    for (int i = 0; i < 7; ++i) expected.push_back("a3/5:" + std::to_string(i));
    EXPECT_EQ(gOps, expected);
    // After four instances exactly 4 ms have gone, which is not yet past the limit, so a fifth is
    // created before the slice stops. The value is searched for at any place, because the test
    // doesn't fix which call makes the first instances.
    EXPECT_NE(std::find(createdAfterCall.begin(), createdAfterCall.end(), 5), createdAfterCall.end());
    EXPECT_EQ(manager_->createdInstanceCount(3, 5), 7);
    BgManager::Record r{};
    ASSERT_TRUE(manager_->findRecord(3, 5, &r));
    EXPECT_EQ(r.recordFlags & BgManager::kLateObjects, 0u);  // the first instance has 0x10
    EXPECT_NE(r.recordFlags & BgManager::kFollowsInstances, 0u);

    // Without a node nothing is created and the record has no box.
    gOps.clear();
    registerFully(3, 9);
    EXPECT_TRUE(gOps.empty());
    EXPECT_EQ(manager_->createdInstanceCount(3, 9), 0);
    ASSERT_TRUE(manager_->findRecord(3, 9, &r));
    // A block without a node still counts as computed, with zeros for bounds, so nothing has to
    // wait for a box that will never come.
    EXPECT_EQ(r.recordFlags & BgManager::kBoundsComputed, BgManager::kBoundsComputed);
    for (std::int16_t v : r.bounds) EXPECT_EQ(v, 0);

    // Two blocks whose first instance lacks 0x10 register their objects late: 4 ms per call.
    gBoxes.assign(3, BgInstanceBox{1, {0, 0, 0, 1, 1, 1}, 0});
    registerFully(3, 6);
    registerFully(3, 7);
    gOps.clear();
    // The work object remembers where the last call stopped, so the same one must be passed until
    // the step answers true. A new one starts from the first record.
    BgLayoutWork work;
    std::vector<std::size_t> afterEach;
    while (!manager_->registerLayoutObjectsStep(&work)) {
        afterEach.push_back(gOps.size());
        ASSERT_LT(afterEach.size(), 10u);
    }
    afterEach.push_back(gOps.size());
    EXPECT_EQ(gOps, (std::vector<std::string>{"r3/6:0", "r3/6:1", "r3/6:2", "r3/7:0", "r3/7:1", "r3/7:2"}));
    // The 4 ms are shared by all blocks: the first call registers three instances of block 6 and
    // two of block 7, and the second call the last one.
    EXPECT_EQ(afterEach, (std::vector<std::size_t>{5, 6}));
    for (std::int32_t block : {6, 7}) {
        ASSERT_TRUE(manager_->findRecord(3, block, &r));
        EXPECT_EQ(r.recordFlags & BgManager::kLateObjects, 0u);
        EXPECT_EQ(r.recordFlags & BgManager::kFollowsInstances, 0u);
    }
    // Each later request runs the registration again: registered objects stay registered
    // once, and only a block registered since then has its objects registered.
    gOps.clear();
    BgLayoutWork again;
    while (!manager_->registerLayoutObjectsStep(&again)) ASSERT_LT(gOps.size(), 10u);
    EXPECT_TRUE(gOps.empty());
    // Block 8 is the only one with objects still to register, so a walk over all records touches
    // just its three instances.
    registerFully(3, 8);
    gOps.clear();
    BgLayoutWork third;
    while (!manager_->registerLayoutObjectsStep(&third)) ASSERT_LT(gOps.size(), 10u);
    EXPECT_EQ(gOps, (std::vector<std::string>{"r3/8:0", "r3/8:1", "r3/8:2"}));

    // A released record's instances are deactivated.
    gOps.clear();
    manager_->unregisterBlock(3, 5);
    EXPECT_EQ(gOps, (std::vector<std::string>{"d0", "d1", "d2", "d3", "d4", "d5", "d6"}));
    // The clock is a local of this test, so the global pointer must not outlive it; record() uses
    // whatever it points to.
    gClock = nullptr;
}

// Showing a block switches its instances and tells the effects; setBlockEffects queues the
// effect manager's command per listed block.
TEST_F(BgManagerTest, VisibilityReachesTheInstancesAndBlockEffectsAreQueued) {
    vireo::effect::EffectManager effects;  // the queue the block commands go to
    gOps.clear();
    setBgInstanceSource(&boxesOf);
    BgInstanceOps ops;
    ops.hasNode = [](std::int32_t, std::int32_t) { return true; };
    // Noting the block and the instance shows that a block's visibility reaches each of its
    // instances, in index order.
    ops.setVisible = [](std::int32_t, std::int32_t b, std::int32_t i, bool on) {
        gOps.push_back((on ? "show " : "hide ") + std::to_string(b) + ":" + std::to_string(i));
    };
    setBgInstanceOps(ops);
    gBoxes.assign(2, BgInstanceBox{1, {0, 0, 0, 1, 1, 1}});
    registerFully(3, 5);
    registerFully(3, 6);
    manager_->setBlockShown(3, 5, true);
    manager_->setBlockShown(3, 6, false);
    EXPECT_EQ(gOps, (std::vector<std::string>{"show 5:0", "show 5:1", "hide 6:0", "hide 6:1"}));
    // Taking the commands also empties the queue, so those queued by showing and hiding above
    // don't mix with the ones checked below.
    vireo::effect::takeBgBlockCommands();
    manager_->setBlockEffects(true);
    manager_->setBlockEffects(false);
    std::vector<std::string> commands;
    for (const auto& c : vireo::effect::takeBgBlockCommands())
        commands.push_back(std::to_string(c.command) + " " + std::to_string(c.location) + "/" + std::to_string(c.block));
    // Switching on queues 26 and switching off 27, for every block in the list. Block 6 gets both
    // although it is hidden, so the effects don't depend on what is shown.
    EXPECT_EQ(commands, (std::vector<std::string>{"26 3/5", "26 3/6", "27 3/5", "27 3/6"}));
}
