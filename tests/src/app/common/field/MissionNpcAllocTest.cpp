// The population's update allocates nothing: the default space's allocation hook counts over
// 2,000 frames of 1,350 entries over four main areas, 100 mission NPCs, 20 mob NPCs spawning from
// a mob list and 128 object NPCs from an object set, the player walking and changing area.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "SheetText.h"

namespace Mem = Varn::Kiva::Engine::Memory;

namespace {
// Atomic so that an allocation from another thread is counted too. Relaxed order is enough, since
// only the total matters. The hook runs inside the space's own allocation, so it may only touch
// the counter: logging or growing a container here would allocate again from within.
std::atomic<long> gAllocations{0};
void countAllocation(std::uint32_t, const char*) { gAllocations.fetch_add(1, std::memory_order_relaxed); }

// DefaultSpace, where global new lands, made once for the program as its entry does (a space
// is never made twice over one region, so a repeated run keeps it).
class ProgramSetUp : public ::testing::Environment {
public:
    static constexpr std::size_t kRegion = 1 << 20;
    // 32 MiB against 1 MiB for the other two regions, because the tables, the manager and whatever
    // else uses global new all land in this one.
    static constexpr std::size_t kDefaultRegion = 32 << 20;
    void SetUp() override {
        if (Mem::GetDefaultSpace()) return;
        // The regions and pool sizes are handed over before InitializeSpaces, and the thread and
        // log set-up follow once the spaces exist. The early return above skips all of it
        // together.
        Mem::SetDefaultSpaceRegion(kDefaultRegion, defaultMemory_);
        Mem::SetDebugSpaceRegion(kRegion, debugMemory_);
        Mem::SetManagedSpaceRegion(kRegion, managedMemory_);
        Mem::SetFixedPoolSizes(Mem::kBlockRecordSize * 64, Mem::kListenerRecordSize * 64);
        Mem::InitializeSpaces();
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
    }

private:
    // Static storage, not members of the object: the environment is itself made with new during
    // static initialization, before SetUp has run, and the spaces' memory has to stay in place
    // until the program ends.
    alignas(16) static inline unsigned char defaultMemory_[kDefaultRegion];
    alignas(16) static inline unsigned char debugMemory_[kRegion];
    alignas(16) static inline unsigned char managedMemory_[kRegion];
};
::testing::Environment* const gProgramSetUp = ::testing::AddGlobalTestEnvironment(new ProgramSetUp);
}  // namespace

namespace vireo::field::ai {
namespace {

using scene::DatasheetElementNpcDef;
using scene::SceneNpcTables;

// Answers without allocating: fixed values and counters only.
class QuietWorld : public IMissionNpcWorld {
public:
    bool isOpenField() override { return true; }
    std::int32_t mainArea() override { return area; }
    bool isPopulationSteady() override { return true; }
    void playerPosition(float out[3]) override {
        // A circle of radius 400 round the origin, inside the grid of entries the test lays out,
        // so the set of nearby entries keeps changing as the angle grows.
        out[0] = 400.0f * std::cos(angle);
        out[1] = 0.0f;
        out[2] = 400.0f * std::sin(angle);
    }
    void requestAiData(std::int32_t) override { ++requests; }
    void releaseAiData(std::int32_t) override {}
    bool isObjectNameUsed(const FixedName&) override { return false; }
    bool hasLiveSceneObject(const FixedName&) override { return false; }
    bool isScriptTaskValid(std::int32_t) override { return false; }
    bool isCutsceneRunning() override { return false; }
    bool isHidden(const MissionNpc&) override { return false; }
    // Handles count up from 1, so no two placeholders share one and none is 0.
    std::int32_t showPlaceholder(const float[3]) override { return ++placeholders; }
    void releasePlaceholder(std::int32_t) override {}
    void evaluateNpcEntry(DatasheetElementNpcDef&) override { ++evaluations; }
    void updateMissionNpc(MissionNpc&, bool) override {}
    void playEntryCinema(MissionNpc&) override {}
    bool canActivate(const MissionNpc&) override { return true; }
    void startMissionNpc(MissionNpc&) override {}
    void deactivateMissionNpc(MissionNpc&) override {}
    bool charaSpecWords(const MissionNpc&, std::uint32_t*, std::uint32_t*) override { return false; }
    bool isTalkPackLoaded(const MissionNpc&) override { return true; }
    std::int32_t mobAreaValue() override { return 0; }
    // The same row answers any list name, so which list the manager asks for makes no difference
    // here.
    const std::uint8_t* findMobList(const FixedName&) override { return mobList; }
    void setCrowdCount(std::int32_t) override {}
    void setSceneObjectFlag8(const FixedName&, bool) override {}
    void setMobSpec(MobNpc&, const std::uint8_t*, std::int32_t) override { ++mobSpawns; }
    FixedName backgroundName() override { return FixedName::fromText("bg_alloc"); }
    const std::uint8_t* findObjectSet(const FixedName&, bool* resident) override {
        *resident = false;
        return objectSet;
    }
    bool setUpObject(ObjectNpc&, const FixedName&) override {
        ++objectSpawns;
        return true;
    }

    std::int32_t area = 1, requests = 0, placeholders = 0, mobSpawns = 0, objectSpawns = 0;
    // Null until the test has built the row; findObjectSet hands it out as it stands.
    const std::uint8_t* objectSet = nullptr;
    long evaluations = 0;
    float angle = 0.0f;
    const std::uint8_t* mobList = nullptr;
};

TEST(MissionNpcAllocTest, TwoThousandFramesAllocateNothing) {
    initDebugLog();
    ds::DatasheetManager::createInstance();
    // The offset is static and outlives a manager, so it is set here and put back at the end,
    // keeping other tests in the program independent of this one.
    MissionNpcManager::setRadiusOffset(0.0f);
    auto tables = std::make_unique<SceneNpcTables>();
    auto manager = std::make_unique<MissionNpcManager>();
    QuietWorld world;
    manager->attach(tables.get(), &world);
    for (std::int32_t i = 0; i < MissionNpcManager::kMissionNpcs; ++i)
        manager->registerMissionNpc(FixedName::fromText("inst"), i);
    for (std::int32_t i = 0; i < MissionNpcManager::kMobNpcs; ++i)
        manager->registerMobNpc(FixedName::fromText("mob_inst"), i);
    for (std::int32_t i = 0; i < MissionNpcManager::kObjectNpcs; ++i)
        manager->registerObjectNpc(FixedName::fromText("obj_inst"), i);
    // The background's object set: 40 names, spawned one a frame inside the counted frames.
    std::vector<std::pair<std::string, std::string>> set;
    // The names after the fortieth stay empty, which makes 40 the number of object spawns the test
    // can expect.
    for (int k = 0; k < kObjectSetNames; ++k)
        set.push_back({"s12FaObject" + std::to_string(k), k < 40 ? "obj_" + std::to_string(k) : ""});
    world.objectSet = field::test::addWordRow("t_faobj", set, kObjectSetRecordSize);

    // The mob area's schedule names one list of eight specs; its count words are numbers.
    std::vector<std::pair<std::string, std::string>> schedule = {
        {"sTalkScript", ""}, {"sScriptArg", ""}, {"sMobNpcListId", "ml_a"}};
    for (const char* name : {"sScriptArg1", "sMobNpcListId1", "sScriptArg2", "sMobNpcListId2", "sScriptArg3",
                             "sMobNpcListId3", "sScriptArg4", "sMobNpcListId4"})
        schedule.push_back({name, ""});
    schedule.push_back({"u5NpcCount", "6"});
    for (int n = 1; n <= 4; ++n) {
        const std::string w = std::to_string(n);
        for (const char* c : {"u5NpcCount", "u5StartHour", "u6StartMinute", "u5EndHour", "u6EndMinute"})
            schedule.push_back({c + w, "0"});
    }
    // Only the first mob slot gets a schedule. Its list name leads to findMobList, which returns
    // the row of eight specs built next.
    tables->mobs[0].scheduleRow = field::test::addWordRow("t_mobsch", schedule);
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < 20; ++i) list.push_back({"sNpcSpec" + std::to_string(i), i < 8 ? "mob_" + std::to_string(i) : ""});
    world.mobList = field::test::addWordRow("t_moblist", list);

    // Gives every entry non-null sheet pointers without building sheets. Only the address counts:
    // an int lies behind it, so this holds only as long as the update never reads through these
    // pointers.
    static int standIn = 0;
    scene::NpcDefList& dormant = tables->npcLists[0];
    for (std::int32_t i = 0; i < SceneNpcTables::kNpcCount; ++i) {
        DatasheetElementNpcDef& e = tables->npcs[i];
        e.index = std::uint32_t(i);
        // One bit of 24 to 27 per entry, in turn: entry 0 gets 0x01000000, entry 3 gets 0x08000000
        // and entry 4 starts over. The entries are thus spread evenly over the four areas the
        // player visits.
        e.state = (1u << (i % 4)) << 24;
        // A grid 37 entries wide with a spacing of 60, starting at -1080 on both axes. Entry 40 is
        // column 3 of row 1, so it stands at x = -900, z = -1020.
        e.position[0] = float(i % 37) * 60.0f - 1080.0f;
        e.position[2] = float(i / 37) * 60.0f - 1080.0f;
        e.scheduleSheet = e.aiSheet = reinterpret_cast<const ds::Datasheet*>(&standIn);
        // Appends to the doubly linked dormant list by hand. The old tail's next, or the list's
        // head when it is still empty, is pointed at the entry before last moves on; the other way
        // round, the entry would link to itself.
        e.prev = dormant.last;
        (dormant.last != nullptr ? dormant.last->next : dormant.first) = &e;
        dormant.last = &e;
        ++dormant.count;
    }
    for (int frame = 0; frame < 10; ++frame) manager->update(false, false, false);
    ASSERT_EQ(10, world.objectSpawns);  // the rest spawn while counted

    ASSERT_NE(nullptr, Mem::GetDefaultSpace());
    // The hook sees every block the space hands out: one allocation is counted here first.
    gAllocations = 0;
    Mem::GetDefaultSpace()->SetHooks(countAllocation, nullptr, nullptr);
    // A control count: without it, a hook that was never called would also give the zero expected
    // after the loop.
    delete new int(1);
    EXPECT_EQ(1, gAllocations.load());
    gAllocations = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        // 2,000 frames of 0.003 rad make about 6.0 rad, just short of one full turn.
        world.angle = float(frame) * 0.003f;
        // The area changes every 250 frames, so the run passes through areas 1 to 4 twice: frame
        // 249 is still area 1, frame 250 is area 2 and frame 1000 is area 1 again.
        world.area = 1 + (frame / 250) % 4;
        manager->update(false, frame % 7 == 0, false);
        // Moves one mob out of the pending list while counting, so activation is covered as well.
        // It relies on the list having a head by frame 100.
        if (frame == 100) manager->activateMobNpc(manager->pendingMobs().head->index);
    }
    // The hook comes off before any expectation is checked, since a failure message and the
    // clean-up below may allocate. For the same reason the counted loop holds no expectation.
    Mem::GetDefaultSpace()->SetHooks(nullptr, nullptr, nullptr);
    EXPECT_EQ(0, gAllocations.load());
    // The frames did the work the count is about.
    EXPECT_GE(world.requests, 8);
    EXPECT_EQ(8, world.mobSpawns);
    // Ten from the frames before counting and thirty from the counted ones. The world's counters
    // are not reset in between, unlike gAllocations.
    EXPECT_EQ(40, world.objectSpawns);
    EXPECT_EQ(40, manager->pendingObjects().count);
    EXPECT_GT(manager->pendingNpcs().count + manager->activeNpcs().count, 0);
    EXPECT_GE(world.evaluations, 2000);

    manager->resetPopulation();
    // Released by hand because world is declared after manager and would otherwise be destroyed
    // first, leaving the manager attached to a dead world. The datasheet manager goes only after
    // it.
    manager.reset();
    ds::DatasheetManager::destroyInstance();
    MissionNpcManager::setRadiusOffset(0.0f);
}

}  // namespace
}  // namespace vireo::field::ai
