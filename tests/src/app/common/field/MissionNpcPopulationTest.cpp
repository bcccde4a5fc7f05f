// The mission-NPC population update frame by frame, against a world double that records the
// loader requests and answers the player position, the area and the field objects.
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include "MissionNpcWorldDouble.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vireo::field::ai {
namespace {

using scene::DatasheetElementNpcDef;
using scene::NpcDefList;
using scene::SceneNpcTables;

// Runs MissionNpcManager against a fake world and checks which lists the NPCs and table entries
// end up on. Two kinds of node move together: entries pass between the three npcLists indexed by
// these constants, and NPCs pass between the manager's free, pending and active lists. An entry
// turns candidate when its mask holds the current area, and placed when it is bound to a free NPC
// near the player. The tests register NPCs, add entries, change the world between frames and then
// read the lists and the world's records.
constexpr std::int32_t kDormant = 0, kCandidate = 1, kPlaced = 2;

using World = test::MissionNpcWorld;

class MissionNpcPopulationTest : public ::testing::Test {
protected:
    // Tests that loop over cases call this again by hand, to give each case new tables and a new
    // manager. The world double is not renewed here, so a case that needs a clean one must assign
    // it itself.
    void SetUp() override {
        MissionNpcManager::setRadiusOffset(0.0f);
        tables_ = std::make_unique<SceneNpcTables>();
        manager_ = std::make_unique<MissionNpcManager>();
        manager_->attach(tables_.get(), &world_);
    }
    // The offset is static and outlives the manager, so it is put back to zero for whatever test
    // runs next.
    void TearDown() override { MissionNpcManager::setRadiusOffset(0.0f); }

    // Entry i of the main areas in mask at distance x, ready to spawn, on the dormant list.
    DatasheetElementNpcDef& addEntry(std::int32_t i, std::uint32_t mask, float x) {
        DatasheetElementNpcDef& e = tables_->npcs[i];
        e.index = std::uint32_t(i);
        // The area mask sits in the bits from 24 up: area 1 is mask 1, area 2 is 2, area 4 is 8,
        // and an entry may belong to several areas at once.
        e.state = mask << 24;
        e.position[0] = x;
        // Points at a plain int, so it only serves as a non-null sheet pointer. An entry with a
        // null AI sheet does not spawn.
        e.scheduleSheet = reinterpret_cast<const ds::Datasheet*>(&sheetStandIn_);
        e.aiSheet = e.scheduleSheet;
        NpcDefList& l = tables_->npcLists[kDormant];
        // Appends at the tail, so list order is the order of the calls. The old tail must be read
        // here, before l.last is overwritten below.
        e.prev = l.last;
        e.next = nullptr;
        (l.last != nullptr ? l.last->next : l.first) = &e;
        l.last = &e;
        ++l.count;
        return e;
    }
    void registerUpTo(std::int32_t count) {
        // Counts from 0 on each call, so registerUpTo(30) after registerUpTo(9) passes the numbers
        // 0 to 8 a second time.
        for (std::int32_t i = 0; i < count; ++i) manager_->registerMissionNpc(FixedName::fromText("npc_inst"), i);
    }
    // Pointer difference from the first NPC, valid only for an NPC inside the manager's own array.
    std::int32_t indexOf(const MissionNpc* n) { return std::int32_t(n - manager_->npc(0)); }
    const NpcDefList& entries(std::int32_t list) const { return tables_->npcLists[list]; }
    void frames(int n, bool hold = false) {
        for (int i = 0; i < n; ++i) manager_->update(false, false, hold);
    }

    // Every list's count equals its walk, and no node is on two lists.
    void expectListsSound() {
        // One set of addresses serves all the lists walked below, so a node shared by two of them
        // fails its second insert.
        std::set<const void*> seen;
        auto walkNpcs = [&](const MissionNpcList& l) {
            std::int32_t n = 0;
            const MissionNpc* last = nullptr;
            // last trails one node behind p, which lets the walk check the prev link and, once p
            // runs out, the tail. For an empty list it stays null, so the tail must be null too.
            for (const MissionNpc* p = l.head; p != nullptr; last = p, p = p->next, ++n) {
                EXPECT_EQ(last, p->prev);
                EXPECT_TRUE(seen.insert(p).second) << "an NPC on two lists";
            }
            EXPECT_EQ(l.count, n);
            EXPECT_EQ(l.tail, last);
        };
        walkNpcs(manager_->freeNpcs());
        walkNpcs(manager_->pendingNpcs());
        walkNpcs(manager_->activeNpcs());
        for (const NpcDefList& l : tables_->npcLists) {
            std::int32_t n = 0;
            const DatasheetElementNpcDef* last = nullptr;
            for (const DatasheetElementNpcDef* p = l.first; p != nullptr; last = p, p = p->next, ++n) {
                EXPECT_EQ(last, p->prev);
                EXPECT_TRUE(seen.insert(p).second) << "an entry on two lists";
            }
            EXPECT_EQ(l.count, n);
            EXPECT_EQ(l.last, last);
        }
    }

    World world_;
    int sheetStandIn_ = 0;
    std::unique_ptr<SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> manager_;
};

// With 9 free NPCs the radius drops one unit a frame, from 250 to its floor of 100 in 150 frames,
// and ten more frames leave it there. With 30 free, five frames bring it to 105. Above 50 free it
// jumps straight to 250.
TEST_F(MissionNpcPopulationTest, RadiusShrinksWhileFewAreFreeAndSnapsBack) {
    registerUpTo(9);
    frames(150);
    EXPECT_FLOAT_EQ(100.0f, manager_->spawnRadius());
    frames(10);
    EXPECT_FLOAT_EQ(100.0f, manager_->spawnRadius());
    registerUpTo(30);  // 11..50 free: grows back one unit a frame
    frames(5);
    EXPECT_FLOAT_EQ(105.0f, manager_->spawnRadius());
    registerUpTo(51);
    frames(1);
    EXPECT_FLOAT_EQ(250.0f, manager_->spawnRadius());
}

TEST_F(MissionNpcPopulationTest, FullPlacementAtTheSmallestRadiusWarnsEveryFrame) {
    initDebugLog();
    // The switch is global, so its old value is kept and restored at the end. The checks in
    // between are all EXPECT, which do not leave the test early and skip the restore.
    const bool logWasOn = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    registerUpTo(100);
    for (std::int32_t i = 0; i < 100; ++i) addEntry(i, 1, 5.0f);
    world_.steady = false;
    world_.liveObject = true;
    // The first frame leaves the radius at 250, and the other 149 shrink it to 101, one short of
    // the floor, so no warning is due yet. Frame 151 reaches 100 and warns, and frames 152 and 153
    // warn again, which makes the three counted below.
    frames(150);  // the first frame still sees 100 free NPCs
    EXPECT_EQ(100, entries(kPlaced).count);
    EXPECT_EQ(std::string::npos, capture.Text().find("MissionNpcの空きがありません"));
    frames(1);
    EXPECT_FLOAT_EQ(100.0f, manager_->spawnRadius());
    frames(2);
    const std::string text = capture.Text();
    std::size_t count = 0;
    for (std::size_t at = text.find("MissionNpcの空きがありません"); at != std::string::npos;
         at = text.find("MissionNpcの空きがありません", at + 1))
        ++count;
    EXPECT_EQ(3u, count);
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn);
}

TEST_F(MissionNpcPopulationTest, SpawnsInsideTheMarginOnly) {
    // Distances 219 and 221 bracket the limit: an entry spawns only well inside the radius of 250,
    // with a margin between 29 and 31 units. The last case shows that distance zero is accepted.
    const struct {
        float distance;
        bool spawns;
    } cases[] = {{250.0f - 31.0f, true}, {250.0f - 29.0f, false}, {0.0f, true}};
    for (const auto& c : cases) {
        SetUp();
        // Sixty NPCs keep more than 50 free, so the radius stays at 250 and the distances in the
        // table hold.
        registerUpTo(60);
        addEntry(5, 1, c.distance);
        frames(1);
        EXPECT_EQ(c.spawns ? 1 : 0, manager_->pendingNpcs().count) << c.distance;
        EXPECT_EQ(c.spawns ? 1 : 0, entries(kPlaced).count) << c.distance;
        if (c.spawns) {
            EXPECT_STREQ("en_npc_1006", manager_->pendingNpcs().head->objectName.c_str());
        }
    }
}

TEST_F(MissionNpcPopulationTest, LastEntryNumberBindsAndOneBeyondIsRefused) {
    registerUpTo(60);
    // The first argument only picks the table slot; the index written afterwards is the number
    // used for binding. Object names are numbered from 1001, so index 1349 gives en_npc_2350.
    addEntry(0, 1, 10.0f).index = 1350;  // no such entry
    addEntry(1, 1, 10.0f).index = 1349;
    frames(3);
    ASSERT_EQ(1, manager_->pendingNpcs().count);
    EXPECT_STREQ("en_npc_2350", manager_->pendingNpcs().head->objectName.c_str());
    EXPECT_EQ(1, entries(kCandidate).count);  // the refused one stays a candidate
    EXPECT_EQ(59, manager_->freeNpcs().count);
    expectListsSound();
}

TEST_F(MissionNpcPopulationTest, UnboundNpcIsParkedUnderItsOwnName) {
    registerUpTo(60);
    addEntry(5, 1, 10.0f);
    frames(1);
    ASSERT_EQ(1, manager_->pendingNpcs().count);
    MissionNpc* n = manager_->pendingNpcs().head;
    // Taken before the reset, because boundIndex holds the entry's number 5 while bound and must
    // fall back to the NPC's own position afterwards. Own names count from 0001, apart from the
    // entry names that start at 1001.
    const std::int32_t own = indexOf(n);
    EXPECT_EQ(n->boundIndex, 5);  // the entry's number
    manager_->resetPopulation();
    EXPECT_EQ(n->entry, nullptr);
    EXPECT_EQ(n->boundIndex, own);
    EXPECT_STREQ(formName("en_npc_%04d", own + 1).c_str(), n->objectName.c_str());
    EXPECT_TRUE(MissionNpc::isObjectNameFree(world_, 5));  // the bound name is given up
}

TEST_F(MissionNpcPopulationTest, UsedNameOrSuspendedEntryDoesNotSpawn) {
    registerUpTo(60);
    // This is the name entry 0 would take (1001 + 0). The next two entries are held back by state
    // bit 18 and by a missing AI sheet, so each of the three has a different single obstacle.
    world_.usedNames.insert("en_npc_1001");
    addEntry(0, 1, 10.0f);
    addEntry(1, 1, 10.0f).state |= 1u << 18;
    addEntry(2, 1, 10.0f).aiSheet = nullptr;
    frames(3);
    EXPECT_EQ(0, manager_->pendingNpcs().count);
    EXPECT_EQ(3, entries(kCandidate).count);
}

TEST_F(MissionNpcPopulationTest, SpawnedNpcStaysWithinTheRadiusAndLeavesOnceItsObjectIsGone) {
    registerUpTo(60);
    DatasheetElementNpcDef& e = addEntry(3, 1, 100.0f);
    frames(1);
    ASSERT_EQ(1, manager_->pendingNpcs().count);
    // Leaving is judged by the full radius, not by the spawn margin: 249 would be too far to spawn
    // at, yet the NPC stays. This gap keeps an NPC near the limit from coming and going.
    e.position[0] = 249.0f;
    frames(5);
    EXPECT_EQ(1, manager_->pendingNpcs().count);
    // Now out of range, the NPC is held by two things in turn: a valid script task, then a live
    // object. Only when both are gone is it freed.
    e.position[0] = 251.0f;
    world_.liveObject = true;
    world_.validTask = 4;
    manager_->pendingNpcs().head->scriptTaskId = 4;
    frames(3);
    EXPECT_EQ(1, manager_->pendingNpcs().count);  // its script still runs
    world_.validTask = -1;
    frames(1);
    EXPECT_EQ(-1, manager_->pendingNpcs().head->scriptTaskId);  // a stale task id is cleared
    EXPECT_EQ(1, manager_->pendingNpcs().count);                // its object is still live
    world_.liveObject = false;
    frames(1);
    EXPECT_EQ(0, manager_->pendingNpcs().count);
    EXPECT_EQ(60, manager_->freeNpcs().count);
    EXPECT_EQ(0, entries(kPlaced).count);
    // The entry goes back to the candidates, not to the dormant list, because its area is still
    // the current one. The NPC goes to the tail of the free list with its entry cleared.
    EXPECT_EQ(&e, entries(kCandidate).first);
    EXPECT_EQ(nullptr, manager_->freeNpcs().tail->entry);
    expectListsSound();
}

TEST_F(MissionNpcPopulationTest, PlaceholderShowsCloseToThePlayerOnly) {
    // The distance limit excludes 40 itself. Flag values 1 and 8 and a running cutscene each hide
    // the placeholder even at distance 10.
    const struct {
        float distance;
        std::uint32_t flags;
        bool cutscene, shows;
    } cases[] = {{39.9f, 0, false, true}, {40.0f, 0, false, false}, {10.0f, 1, false, false}, {10.0f, 8, false, false},
                 {10.0f, 0, true, false}};
    for (const auto& c : cases) {
        SetUp();
        // Assigned in place after SetUp, so the address given to attach() stays valid while the
        // counters start from zero.
        world_ = World{};
        world_.cutscene = c.cutscene;
        registerUpTo(60);
        addEntry(0, 1, c.distance);
        frames(1);
        ASSERT_EQ(1, manager_->pendingNpcs().count);
        manager_->pendingNpcs().head->flags = c.flags;
        frames(1);
        // The spawn frame already runs the pending step; the flags then decide.
        EXPECT_EQ(c.shows ? 7 : -1, manager_->pendingNpcs().head->placeholder) << c.distance << " " << c.flags;
        // A placeholder shown in the spawn frame and taken away in the next counts in both totals,
        // so only the difference tells whether one is still up.
        EXPECT_EQ(world_.shown - world_.releasedPlaceholders, c.shows ? 1 : 0);
        if (c.shows) {
            EXPECT_FLOAT_EQ(1.3f, world_.placeholderHeight);
            manager_->pendingNpcs().head->flags = 1;  // stepping: the placeholder goes
            frames(1);
            EXPECT_EQ(1, world_.releasedPlaceholders);
            EXPECT_EQ(-1, manager_->pendingNpcs().head->placeholder);
        }
    }
}

TEST_F(MissionNpcPopulationTest, MainAreaChangeSwapsAiDataAndEntries) {
    registerUpTo(60);
    // At distance 500 nothing spawns, so the lists show the area sorting alone. Area 2 selects
    // mask 2 (entries 0 and 2) and area 4 selects mask 8 (entries 1 and 2); the AI data asked for
    // is 3000 plus the area.
    addEntry(0, 2, 500.0f);
    addEntry(1, 8, 500.0f);
    addEntry(2, 8 | 2, 500.0f);
    world_.area = 2;
    frames(1);
    EXPECT_EQ(2, manager_->mainAreaMask());
    EXPECT_EQ(std::vector<std::int32_t>{3002}, world_.requested);
    EXPECT_TRUE(world_.released.empty());  // no area before: nothing to release
    EXPECT_EQ(2, entries(kCandidate).count);
    world_.area = 4;
    frames(1);
    EXPECT_EQ(8, manager_->mainAreaMask());
    EXPECT_EQ((std::vector<std::int32_t>{3002, 3004}), world_.requested);
    EXPECT_EQ(std::vector<std::int32_t>{3002}, world_.released);
    EXPECT_EQ(2, entries(kCandidate).count);
    EXPECT_EQ(1, entries(kDormant).count);
    EXPECT_EQ(&tables_->npcs[0], entries(kDormant).first);
    expectListsSound();

    // Values outside 1..4 keep the stored mask and change nothing (a shift by -1 or by 31
    // and more would be undefined).
    for (std::int32_t area : {0, 7, -1, 33, 5}) {
        world_.area = area;
        frames(1);
        EXPECT_EQ(8, manager_->mainAreaMask()) << area;
        EXPECT_EQ(2u, world_.requested.size()) << area;
        EXPECT_EQ(2, entries(kCandidate).count) << area;
    }
    // Holding the streaming keeps the area too.
    world_.area = 1;
    frames(1, true);
    EXPECT_EQ(8, manager_->mainAreaMask());
}

TEST_F(MissionNpcPopulationTest, EntryRoundsPerFrameFollowTheSteadyState) {
    registerUpTo(60);
    for (std::int32_t i = 0; i < 10; ++i) addEntry(i, 2, 900.0f);   // dormant (area 1 is current)
    for (std::int32_t i = 10; i < 20; ++i) addEntry(i, 1, 900.0f);  // candidates, too far to spawn
    frames(1);
    // The first frame also takes in the change to area 1, so the count starts after it. A steady
    // frame then evaluates 4 of the 20 entries, an unsteady one all 20.
    world_.evaluations = 0;
    frames(1);
    EXPECT_EQ(1 + 3, world_.evaluations);
    world_.steady = false;
    world_.evaluations = 0;
    frames(1);
    EXPECT_EQ(10 + 10, world_.evaluations);
    EXPECT_EQ(0, manager_->pendingNpcs().count);
}

TEST_F(MissionNpcPopulationTest, ClosedFieldOrMissingWorldDoesNothing) {
    registerUpTo(60);
    addEntry(0, 1, 10.0f);
    world_.openField = false;
    frames(3);
    EXPECT_EQ(0, world_.evaluations);
    EXPECT_EQ(0, manager_->mainAreaMask());
    world_.openField = true;
    manager_->attach(tables_.get(), nullptr);
    frames(3);
    EXPECT_EQ(0, manager_->mainAreaMask());
}

TEST_F(MissionNpcPopulationTest, ThousandFramesAndTwoResetsKeepTheListsSound) {
    registerUpTo(100);
    for (std::int32_t i = 0; i < 300; ++i) addEntry(i, 1u << (i % 4), float((i * 37) % 400));
    // The periods differ, so area changes, held frames, activations and deactivations fall
    // together in many combinations. The area advances every 100 frames and the run ends in area 2
    // (1 + 9 % 4).
    for (int frame = 0; frame < 1000; ++frame) {
        world_.area = 1 + (frame / 100) % 4;
        world_.steady = frame % 50 != 0;
        world_.liveObject = frame % 3 == 0;
        for (std::int32_t i = 0; i < 300; i += 7) tables_->npcs[i].position[0] = float((i * 37 + frame) % 400);
        if (frame % 17 == 0 && manager_->pendingNpcs().head != nullptr)
            manager_->activateMissionNpc(indexOf(manager_->pendingNpcs().head));
        if (frame % 29 == 0 && manager_->activeNpcs().head != nullptr)
            manager_->deactivateMissionNpc(indexOf(manager_->activeNpcs().head));
        manager_->update(false, frame % 5 == 0, frame % 11 == 0);
    }
    expectListsSound();
    // The second round resets a population that is already empty, which must give the same counts.
    for (int round = 0; round < 2; ++round) {
        manager_->resetPopulation();
        expectListsSound();
        EXPECT_EQ(100, manager_->freeNpcs().count);
        EXPECT_EQ(300, entries(kDormant).count);
        EXPECT_EQ(0, manager_->mainAreaMask());
    }
    // Although the run ends in area 2, the last four releases are 3001 to 3004 in order: a reset
    // releases the data of all four areas, not just the current one.
    EXPECT_EQ((std::vector<std::int32_t>{3001, 3002, 3003, 3004}),
              std::vector<std::int32_t>(world_.released.end() - 4, world_.released.end()));
}

// The field's frame runs the field object manager's population after the player, except
// while a field event runs.
TEST(MissionNpcFieldFrameTest, TheFieldFrameRunsThePopulationExceptWhileAnEventRuns) {
    initDebugLog();
    MissionNpcManager::setRadiusOffset(0.0f);
    FieldInterface* root = FieldInterface::create();
    MissionNpcManager& npcs = FieldObjectManager::getInstance()->missionNpcs();
    auto tables = std::make_unique<SceneNpcTables>();
    World world;
    npcs.attach(tables.get(), &world);
    npcs.registerMissionNpc(FixedName::fromText("npc_inst"), 0);
    int standIn = 0;
    DatasheetElementNpcDef& e = tables->npcs[0];
    e.state = 1u << 24;
    e.scheduleSheet = reinterpret_cast<const ds::Datasheet*>(&standIn);
    e.aiSheet = e.scheduleSheet;
    // Linked by hand as the only entry, so first and last are the same node and the count must be
    // set to match.
    tables->npcLists[kDormant].first = tables->npcLists[kDormant].last = &e;
    tables->npcLists[kDormant].count = 1;

    root->setStateBit(FieldInterface::kStateEventRunning, true);
    root->updateFrame(3000);
    EXPECT_EQ(0, world.evaluations);
    EXPECT_TRUE(world.requested.empty());
    root->setStateBit(FieldInterface::kStateEventRunning, false);
    root->updateFrame(3000);
    EXPECT_GT(world.evaluations, 0);
    EXPECT_EQ(std::vector<std::int32_t>{3001}, world.requested);
    // Bound to the entry: waiting, or already shown by the character population beside her.
    EXPECT_EQ(1, npcs.pendingNpcs().count + npcs.activeNpcs().count);
    // The manager belongs to the field object manager and outlives this test's tables and world,
    // so it is detached before they go out of scope.
    npcs.attach(nullptr, nullptr);
    FieldInterface::destroy();
}

}  // namespace
}  // namespace vireo::field::ai
