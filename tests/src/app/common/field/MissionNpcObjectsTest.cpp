// The population's object NPCs: the object set of the current background, one spawn a frame in
// its order, and the pending queue that keeps or retires them; over object-set sheets written
// by vireo-pack's sheet writer.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "SheetText.h"
#include "MissionNpcWorldDouble.h"

namespace vireo::field::ai {
namespace {

// Drives MissionNpcManager frame by frame through update() and checks which object NPCs it spawns,
// keeps and frees, and how lost items come to lie on the ground as such NPCs. The world double
// supplies the background, its object set, the names in use and whether scene objects are live; a
// test changes these between frames and then reads the manager's free, pending and active lists.
// An object set goes in as sheet text, comes back as a record and gives the spawn order. The
// pending queue turns from frame to frame, so tests run several frames before they compare names,
// and compare them sorted.
class MissionNpcObjectsTest : public ::testing::Test {
protected:
    // The log switch is read before it is forced on, so that TearDown can put the earlier state
    // back.
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        ds::DatasheetManager::createInstance();
        tables_ = std::make_unique<scene::SceneNpcTables>();
        manager_ = std::make_unique<MissionNpcManager>();
        manager_->attach(tables_.get(), &world_);
        // Four registered object NPCs are the pool that the counts in the tests rest on: with
        // three spawned, one is left free.
        for (std::int32_t i = 0; i < 4; ++i) manager_->registerObjectNpc(FixedName::fromText("obj_inst"), i);
        // Cleared last, so that nothing printed during the set-up shows up in a test's first
        // printed().
        capture_.Clear();
    }
    void TearDown() override {
        ds::DatasheetManager::destroyInstance();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }
    // An object-set record "r" of sheet name: the names in columns 0, 1, ...
    const std::uint8_t* writeSet(const char* sheetName, const std::vector<std::string>& names) {
        std::string text = std::string("sheet ") + sheetName + "\nversion 1\n";
        // The header declares kObjectSetNames text columns, and the row below fills the same
        // number, so both loops must keep the same bound.
        for (int k = 0; k < kObjectSetNames; ++k) text += "field s12FaObject" + std::to_string(k) + "\n";
        text += "row r";
        // Columns past the given names get an empty string, which ends the set: {"obj_tree"}
        // becomes row r "obj_tree" "" "" and so on. Names beyond kObjectSetNames would be dropped
        // silently.
        for (std::size_t k = 0; k < std::size_t(kObjectSetNames); ++k)
            text += " \"" + (k < names.size() ? names[k] : std::string()) + "\"";
        text += "\n";
        const ds::Datasheet* added = field::test::addTextSheet(text, sheetName, kObjectSetRecordSize);
        // A sheet that could not be added gives a null record instead of a null dereference here.
        return added != nullptr ? added->findRecord(FixedName::fromText("r")) : nullptr;
    }
    // Reading also empties the capture, so each check sees just what was printed since the one
    // before. That is how a test tells a report made once from one repeated every frame.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // The pending queue turns every frame: its names in sorted order.
    std::vector<std::string> pendingNames() const {
        std::vector<std::string> out;
        for (const ObjectNpc* n = manager_->pendingObjects().head; n != nullptr; n = n->next) out.push_back(n->name.c_str());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The manager holds raw pointers to world_ and tables_. Members are destroyed in reverse order
    // of declaration, so manager_ has to stay below both to go first.
    test::MissionNpcWorld world_;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> manager_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// The spawn order is strict: a name that cannot spawn yet holds back the ones behind it instead of
// being skipped.
TEST_F(MissionNpcObjectsTest, ABackgroundsObjectSetSpawnsOneNameAFrameUntilItsFirstEmptyName) {
    world_.objectSets["bg_town"] = writeSet("t_faobj", {"obj_well", "obj_shop", "obj_cart"});
    world_.usedNames.insert("obj_shop");  // a field object of that name exists: it waits
    world_.background = "bg_town";
    // The first frame both takes up the new background and spawns its first name, so obj_well is
    // already pending after one update.
    manager_->update(false, false, false);
    EXPECT_STREQ("bg_town", manager_->backgroundName().c_str());
    EXPECT_EQ("", printed());
    EXPECT_EQ(std::vector<std::string>{"obj_well"}, pendingNames());
    // obj_shop is next but its name is in use, so two more frames spawn nothing, and obj_cart
    // behind it does not overtake.
    manager_->update(false, false, false);
    manager_->update(false, false, false);
    EXPECT_EQ(std::vector<std::string>{"obj_well"}, pendingNames());
    world_.usedNames.clear();
    // With the name free again two frames would do for obj_shop and obj_cart; the extra two show
    // that nothing spawns past the first empty name.
    for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    EXPECT_EQ((std::vector<std::string>{"obj_cart", "obj_shop", "obj_well"}), pendingNames());
    EXPECT_EQ(1, manager_->freeObjects().count);

    // A background without a record is reported once and keeps the old set; the resident
    // fallback is reported and used.
    world_.background = "bg_none";
    manager_->update(false, false, false);
    EXPECT_NE(std::string::npos, printed().find("DatasheetElementFaObjListがないです[bg_none]"));
    EXPECT_STREQ("bg_town", manager_->previousBackgroundName().c_str());
    // The second frame on bg_none must print nothing, since the missing record was already
    // reported when the background changed.
    manager_->update(false, false, false);
    EXPECT_EQ("", printed());
    world_.residentObjectSet = true;
    // The second set goes into a sheet of another name, so the record of bg_town is left as it
    // was.
    world_.objectSets["bg_field"] = writeSet("t_faobj2", {"obj_tree"});
    world_.background = "bg_field";
    manager_->update(false, false, false);
    EXPECT_NE(std::string::npos,
              printed().find("SceneパックにFaObjectList.kvqの読み込みできなかったため、residentに入っている方を使用した"));
    EXPECT_EQ(world_.objectSets["bg_field"], manager_->objectSet());
}

TEST_F(MissionNpcObjectsTest, ThePendingQueueKeepsEveryNpcWhileFrozenAndFreesRetiredOnesWithoutASceneObject) {
    world_.objectSets["bg_a"] = writeSet("t_faobj", {"obj_a", "obj_b"});
    world_.objectSets["bg_b"] = writeSet("t_faobj2", {"obj_c"});
    world_.background = "bg_a";
    // Two frames spawn the two names; the third adds nothing and lets the queue turn once more.
    for (int i = 0; i < 3; ++i) manager_->update(false, false, false);
    ASSERT_EQ((std::vector<std::string>{"obj_a", "obj_b"}), pendingNames());
    // Shown, the NPC runs its frame; stopped, it waits pending again.
    ASSERT_TRUE(manager_->activateObjectNpc(manager_->pendingObjects().head->index));
    EXPECT_FALSE(manager_->activateObjectNpc(3));  // free: nothing to show
    // Cleared so that the list holds the updates of a single frame: one for the active obj_a and
    // one for obj_b at the head of the pending queue.
    world_.objectUpdates.clear();
    manager_->update(false, false, false);
    EXPECT_EQ((std::vector<std::string>{"obj_a", "obj_b"}), world_.objectUpdates);  // the active one, then the pending head

    // A new background retires the spawned names of the old set; one pending with a live scene
    // object keeps its place, and frozen, the queue keeps every NPC.
    world_.background = "bg_b";
    world_.liveObject = true;
    // Freezing does not stop spawning: obj_c of the new set joins obj_a and obj_b, which makes the
    // three NPCs counted below, although the old two are no longer wanted.
    for (int i = 0; i < 4; ++i) manager_->update(true, true, true);
    EXPECT_EQ(3, manager_->pendingObjects().count + manager_->activeObjects().count);
    EXPECT_NE(std::string::npos, world_.objectUpdates.back().find('*'));
    // Thawed: the retired pending one leaves for the free list; the shown one on deactivation.
    world_.liveObject = true;
    manager_->update(false, false, false);
    manager_->update(false, false, false);
    // Still two pending, obj_b and obj_c: obj_b is retired, but liveObject is still true and holds
    // it. obj_a is active and so not in this count.
    EXPECT_EQ(2, manager_->pendingObjects().count);
    world_.liveObject = false;
    // Without a live scene object obj_b can go. Several frames are run because the queue has to
    // turn to it first.
    for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    EXPECT_EQ(std::vector<std::string>{"obj_c"}, pendingNames());
    const ObjectNpc* shown = manager_->activeObjects().head;
    ASSERT_NE(nullptr, shown);
    // obj_a was retired while shown, so stopping it sends it to the free list and not back to
    // pending. With obj_c alone left, 3 of the 4 NPCs are free.
    ASSERT_TRUE(manager_->deactivateObjectNpc(shown->index));
    EXPECT_EQ(0, manager_->activeObjects().count);
    EXPECT_EQ(3, manager_->freeObjects().count);

    // A name without an object definition is passed over (the retired obj_c leaves at once);
    // the field's start frees the rest.
    world_.undefinedObjects.insert("obj_x");
    world_.objectSets["bg_c"] = writeSet("t_faobj3", {"obj_x", "obj_y"});
    world_.background = "bg_c";
    for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    EXPECT_EQ(std::vector<std::string>{"obj_y"}, pendingNames());
    // The reset also empties the background name, not just the lists, so the manager no longer
    // holds bg_c as current.
    manager_->resetPopulation();
    EXPECT_EQ(4, manager_->freeObjects().count);
    EXPECT_TRUE(manager_->backgroundName().isEmpty());
}
TEST_F(MissionNpcObjectsTest, AnObjectSetChangeMergesTheNameLists) {
    // Names in descending key order: z, y, x spawn in that order; w only in the new set.
    struct Case {
        // The indexes in order count within the new set {y, x, w}. After two frames on {z, y, x},
        // y is already spawned and must not be queued again, which leaves x and w, or {1, 2}. With
        // nothing spawned, all three are still due, or {0, 1, 2}.
        int framesBefore;       // frames on the old set (z and y spawned after 2)
        bool zShown, zLive;
        std::vector<std::int32_t> order;  // new record indexes {y, x, w} still to spawn
        std::uint32_t zFlags;   // z's retire bit afterwards; ~0u: z freed
    } cases[] = {
        {2, false, false, {1, 2}, ~0u},                // spawned, pending, no scene object: freed
        {2, false, true, {1, 2}, ObjectNpc::kRetire},  // pending with a live scene object: retire bit
        {2, true, false, {1, 2}, ObjectNpc::kRetire},  // shown: retire bit
        {0, false, false, {0, 1, 2}, ~0u},             // never spawned: dropped, y queued again
    };
    int sheet = 0;
    for (const Case& c : cases) {
        // The fixture is rebuilt by hand to give each case a fresh manager and sheet manager.
        // world_ is not rebuilt, so whatever a case sets in it must be overwritten or cleared by
        // the next.
        TearDown();
        SetUp();
        // Each case gets its own pair of sheet names, t_old0 and t_new0, then t_old1 and t_new1.
        // The increment stands in the second name, so both of a pair carry the same number.
        const std::string a = "t_old" + std::to_string(sheet), b = "t_new" + std::to_string(sheet++);
        world_.objectSets["bg_old"] = writeSet(a.c_str(), {"obj_z", "obj_y", "obj_x"});
        world_.objectSets["bg_new"] = writeSet(b.c_str(), {"obj_y", "obj_x", "obj_w"});
        world_.background = "bg_old";
        // z heads the old order, so blocking its name blocks y and x as well. The update below
        // still runs, which makes bg_old the current set with none of it spawned.
        if (c.framesBefore == 0) world_.usedNames.insert("obj_z");  // z waits: nothing spawns
        manager_->update(false, false, false);
        if (c.framesBefore == 2) manager_->update(false, false, false);
        world_.usedNames.clear();
        // z has to be found before the rebuild, because a freed NPC loses its name and could not
        // be looked up afterwards.
        ObjectNpc* z = nullptr;
        for (ObjectNpc* n = manager_->pendingObjects().head; n != nullptr; n = n->next)
            if (std::string(n->name.c_str()) == "obj_z") z = n;
        ASSERT_EQ(c.framesBefore == 2, z != nullptr);
        if (c.zShown) {
            ASSERT_TRUE(manager_->activateObjectNpc(z->index));
        }
        world_.liveObject = c.zLive;
        // Called directly and not through a background change, so no frame spawns a name before
        // the order is read back.
        manager_->rebuildObjectOrder(world_.objectSets["bg_old"], world_.objectSets["bg_new"]);
        std::vector<std::int32_t> order;
        for (std::int32_t k = 0; k < manager_->spawnOrderLength(); ++k) order.push_back(manager_->spawnOrderAt(k));
        EXPECT_EQ(c.order, order) << c.framesBefore << c.zShown << c.zLive;
        // In the last case z was never spawned, so there is no NPC to look at and the order alone
        // is checked.
        if (z != nullptr) {
            // ~0u stands for a freed z: its name is empty and it is on the free list. Otherwise z
            // must keep its name and carry the retire bit, so that it can be freed later.
            if (c.zFlags == ~0u) {
                EXPECT_TRUE(z->name.isEmpty());
                bool freed = false;
                for (const ObjectNpc* n = manager_->freeObjects().head; n != nullptr; n = n->next) freed |= n == z;
                EXPECT_TRUE(freed);
            } else {
                EXPECT_STREQ("obj_z", z->name.c_str());
                EXPECT_NE(0u, z->flags & ObjectNpc::kRetire);
            }
        }
    }
}

// The merge expects names in descending order. Given other input it may produce a useless order,
// but it must not write past the 128 places.
TEST_F(MissionNpcObjectsTest, UnsortedSetsNeverOverrunTheSpawnOrder) {
    // Ascending lists make the merge take every name of both: 256 candidates for 128 places.
    std::vector<FixedName> up(MissionNpcManager::kObjectNpcs), down(MissionNpcManager::kObjectNpcs);
    // Counting from 1000 keeps the numbers at four digits, n1000 to n1127 and m1000 to m1127, so
    // both lists rise in text order as well as in number.
    for (std::int32_t k = 0; k < MissionNpcManager::kObjectNpcs; ++k) {
        up[k] = FixedName::fromText(("n" + std::to_string(1000 + k)).c_str());
        down[k] = FixedName::fromText(("m" + std::to_string(1000 + k)).c_str());
    }
    // A null old list means there is nothing to merge with. The next two calls merge in both
    // directions, once with the higher names as the old set and once with the lower.
    manager_->rebuildObjectOrderNames(nullptr, up.data());
    manager_->rebuildObjectOrderNames(up.data(), down.data());
    manager_->rebuildObjectOrderNames(down.data(), up.data());
    EXPECT_EQ(MissionNpcManager::kObjectNpcs, manager_->spawnOrderLength());
    // An entry is an index into a set of 128 names, so 127 is the highest one that can be looked
    // up.
    for (std::int32_t k = 0; k < manager_->spawnOrderLength(); ++k) EXPECT_LT(manager_->spawnOrderAt(k), 128);
}

// Every family, a thousand frames of a walking player with shows, stops and background changes,
// then a reset, twice: every list's count equals its walk and no NPC is on two lists.
TEST_F(MissionNpcObjectsTest, AThousandFramesOfEveryFamilyAndTwoResetsKeepTheListsSound) {
    // SetUp has already registered 0 to 3, so this fills the rest of the object pool.
    for (std::int32_t i = 4; i < MissionNpcManager::kObjectNpcs; ++i)
        manager_->registerObjectNpc(FixedName::fromText("obj_inst"), i);
    for (std::int32_t i = 0; i < MissionNpcManager::kMobNpcs; ++i)
        manager_->registerMobNpc(FixedName::fromText("mob_inst"), i);
    for (std::int32_t i = 0; i < 30; ++i) manager_->registerMissionNpc(FixedName::fromText("npc_inst"), i);
    std::vector<std::pair<std::string, std::string>> schedule = {
        {"sTalkScript", ""}, {"sScriptArg", ""}, {"sMobNpcListId", "ml_a"}};
    for (int n = 1; n <= 4; ++n) {
        schedule.push_back({"sScriptArg" + std::to_string(n), ""});
        schedule.push_back({"sMobNpcListId" + std::to_string(n), ""});
    }
    // The unnumbered group carries the list ml_a and a count of 5; the numbered groups 1 to 4 have
    // empty lists and zero counts.
    schedule.push_back({"u5NpcCount", "5"});
    for (int n = 1; n <= 4; ++n)
        for (const char* c : {"u5NpcCount", "u5StartHour", "u6StartMinute", "u5EndHour", "u6EndMinute"})
            schedule.push_back({c + std::to_string(n), "0"});
    tables_->mobs[0].scheduleRow = field::test::addWordRow("t_mobsch", schedule);
    // Twelve of the twenty columns are named, mob_0 to mob_11, and the other eight are left empty.
    std::vector<std::pair<std::string, std::string>> list;
    for (int i = 0; i < 20; ++i)
        list.push_back({"sNpcSpec" + std::to_string(i), i < 12 ? "mob_" + std::to_string(i) : ""});
    world_.mobLists["ml_a"] = field::test::addWordRow("t_moblist", list);
    world_.mobValue = 0;
    std::vector<std::string> names;
    for (int k = 0; k < 60; ++k) names.push_back("obj_" + std::to_string(k));
    world_.objectSets["bg_a"] = writeSet("t_faobj", names);
    // bg_b repeats the last 30 of the 60 names, so a change between the two has names in common as
    // well as names found on one side.
    world_.objectSets["bg_b"] = writeSet("t_faobj2", std::vector<std::string>(names.begin() + 30, names.end()));
    static int standIn = 0;
    scene::NpcDefList& dormant = tables_->npcLists[0];
    // The entries lie on a grid of 20 columns, 30 apart, so a moving player comes near some and
    // leaves others: i = 45 is at x = 150, z = 60. Even entries get bit 24 of state and odd ones
    // bit 25.
    for (std::int32_t i = 0; i < 200; ++i) {
        scene::DatasheetElementNpcDef& e = tables_->npcs[i];
        e.index = std::uint32_t(i);
        e.state = (1u << (i % 2)) << 24;
        e.position[0] = float(i % 20) * 30.0f;
        e.position[2] = float(i / 20) * 30.0f;
        // Both sheet pointers take the address of a plain int, so they are non-null but nothing
        // this test reaches may read through them.
        e.scheduleSheet = e.aiSheet = reinterpret_cast<const ds::Datasheet*>(&standIn);
        // The entry is linked by hand at the tail. prev has to be set before last moves on, and
        // first, last and count have to agree when the manager takes over the list.
        e.prev = dormant.last;
        (dormant.last != nullptr ? dormant.last->next : dormant.first) = &e;
        dormant.last = &e;
        ++dormant.count;
    }
    auto expectSound = [this] {
        // One set serves all nine walks of a call, so an NPC met on a second list fails the insert
        // even if each list is sound by itself.
        std::set<const void*> seen;
        auto walk = [&seen](const auto& l) {
            std::int32_t n = 0;
            const void* last = nullptr;
            // last must take p before p moves on: it is checked against the next node's prev and,
            // at the end, against the tail. For an empty list both are null.
            for (auto* p = l.head; p != nullptr; last = p, p = p->next, ++n) {
                EXPECT_EQ(last, static_cast<const void*>(p->prev));
                EXPECT_TRUE(seen.insert(p).second) << "on two lists";
            }
            EXPECT_EQ(l.count, n);
            EXPECT_EQ(static_cast<const void*>(l.tail), last);
        };
        walk(manager_->freeNpcs());
        walk(manager_->pendingNpcs());
        walk(manager_->activeNpcs());
        walk(manager_->freeMobs());
        walk(manager_->pendingMobs());
        walk(manager_->activeMobs());
        walk(manager_->freeObjects());
        walk(manager_->pendingObjects());
        walk(manager_->activeObjects());
        // The sums catch an NPC that has dropped off every list: 30, 20 and 128 are the numbers
        // registered above.
        EXPECT_EQ(30, manager_->freeNpcs().count + manager_->pendingNpcs().count + manager_->activeNpcs().count);
        EXPECT_EQ(20, manager_->freeMobs().count + manager_->pendingMobs().count + manager_->activeMobs().count);
        EXPECT_EQ(128,
                  manager_->freeObjects().count + manager_->pendingObjects().count + manager_->activeObjects().count);
    };
    std::int32_t shownMobs = 0, shownObjects = 0;
    for (int round = 0; round < 2; ++round) {
        for (int frame = 0; frame < 1000; ++frame) {
            // The periods differ, so area, background and live state change in many combinations:
            // frame 650 has area 2, bg_a and no live object.
            world_.area = 1 + (frame / 200) % 2;
            world_.background = (frame / 300) % 2 == 0 ? "bg_a" : "bg_b";
            world_.liveObject = frame % 3 == 0;
            manager_->update(frame % 50 == 0, frame % 7 == 0, false);
            if (frame % 5 == 0) {
                // Activation may be refused, so the result is added as 0 or 1 and the totals count
                // just the successful shows.
                if (const MobNpc* m = manager_->pendingMobs().head) shownMobs += manager_->activateMobNpc(m->index);
                if (const ObjectNpc* o = manager_->pendingObjects().head)
                    shownObjects += manager_->activateObjectNpc(o->index);
                if (const MissionNpc* n = manager_->pendingNpcs().head)
                    manager_->activateMissionNpc(std::int32_t(n - manager_->npc(0)));
            }
            if (frame % 11 == 0) {
                if (MobNpc* m = manager_->activeMobs().head) {
                    // On odd frames the mob is marked as retired first, so that stopping it is
                    // tried both with the bit and without: frame 11 sets it, frame 22 does not.
                    if (frame % 2 != 0) m->flags |= MobNpc::kRetire;
                    manager_->deactivateMobNpc(m->index);
                }
                if (const ObjectNpc* o = manager_->activeObjects().head) manager_->deactivateObjectNpc(o->index);
                if (const MissionNpc* n = manager_->activeNpcs().head)
                    manager_->deactivateMissionNpc(std::int32_t(n - manager_->npc(0)));
            }
        }
        expectSound();
        // The second round starts from what this reset leaves, so the reset has to hand back a
        // manager that can be populated again, not just empty lists.
        manager_->resetPopulation();
        expectSound();
    }
    // Without these two checks the test could pass with hardly anything ever shown, and the lists
    // would prove little.
    EXPECT_GT(shownMobs, 10);
    EXPECT_GT(shownObjects, 10);
    EXPECT_EQ(0, manager_->pendingNpcs().count + manager_->activeNpcs().count);
    EXPECT_EQ(0, manager_->pendingMobs().count + manager_->pendingObjects().count);
}

// Lost items on the ground: each slot's object definition, a defined spec.
class MissionNpcGroundItemsTest : public MissionNpcObjectsTest {
protected:
    // The base set-up must run first, since it creates the manager used here. Slot s gets the
    // object pm_faoF99_100s and row 6 + s, so slot 0 has row 6.
    void SetUp() override {
        MissionNpcObjectsTest::SetUp();
        for (int slot = 0; slot < 5; ++slot) {
            ObjectDefinition def;
            def.row = 6 + slot;
            def.spec = FixedName::fromText("f066");
            world_.objectDefinitions["pm_faoF99_100" + std::to_string(slot)] = def;
        }
        // This raises the pool to eight object NPCs. With obj_well spawned seven are free, enough
        // for the five slots.
        for (std::int32_t i = 4; i < 8; ++i) manager_->registerObjectNpc(FixedName::fromText("obj_inst"), i);
        world_.objectSets["bg_town"] = writeSet("t_faobj", {"obj_well"});
        world_.background = "bg_town";
    }
    bool lay(const char* item, float x, float z) {
        LostItem lost;
        lost.name = FixedName::fromText(item);
        lost.position = lost.first = Varn::Kiva::Engine::Math::Vector(x, 0.0f, z, 1.0f);
        return manager_->queueLostItem(lost);
    }
    // Looks through the pending and active lists, so null means that no spawned NPC has this name.
    ObjectNpc* named(const char* name) {
        for (const ObjectNpcList* l : {&manager_->pendingObjects(), &manager_->activeObjects()})
            for (ObjectNpc* n = l->head; n != nullptr; n = n->next)
                if (std::strcmp(n->name.c_str(), name) == 0) return manager_->object(n->index);
        return nullptr;
    }
    // Every lost item's object shown (as the activation does near the heroine), not yet done
    // coming.
    void showAll() {
        // Slots without an object, without a lost item or already shown are passed over, so it can
        // be called again.
        for (int slot = 0; slot < 5; ++slot)
            if (ObjectNpc* n = named(("pm_faoF99_100" + std::to_string(slot)).c_str()))
                if (n->lostItem != nullptr && (n->flags & ObjectNpc::kShown) == 0) manager_->activateObjectNpc(n->index);
    }
    // Their activations run to their end (no script task keeps them).
    void settle() {
        // validTask keeps this value for the rest of the test, so NPCs activated later are not
        // held by a script task either.
        world_.validTask = -2;
        for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    }
};

TEST_F(MissionNpcGroundItemsTest, LostItemsWaitForTheSpawnOrderThenLieAsObjectsOfTheirSlots) {
    ASSERT_TRUE(lay("mat_wisp", 5.0f, 0.0f));
    ASSERT_TRUE(lay("itm_herb", 9.0f, 0.0f));
    manager_->update(false, false, false);
    // The object set's names come first.
    EXPECT_EQ(std::vector<std::string>{"obj_well"}, pendingNames());
    EXPECT_EQ(2, manager_->pendingLostItems().count);
    // Items follow at one a frame, in the order they were laid: mat_wisp gets slot 0 and itm_herb
    // slot 1.
    manager_->update(false, false, false);
    manager_->update(false, false, false);
    EXPECT_EQ((std::vector<std::string>{"obj_well", "pm_faoF99_1000", "pm_faoF99_1001"}), pendingNames());
    EXPECT_EQ(0, manager_->pendingLostItems().count);
    EXPECT_EQ(2, manager_->placedLostItems().count);
    const ObjectNpc* first = named("pm_faoF99_1000");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->lostItem, nullptr);
    EXPECT_STREQ("mat_wisp", first->lostItem->name.c_str());
    EXPECT_FALSE(first->placed);
    EXPECT_EQ(6, std::int32_t(first->objectWord & ObjectNpc::kRowMask));
    EXPECT_STREQ("itm_herb", named("pm_faoF99_1001")->lostItem->name.c_str());
}

TEST_F(MissionNpcGroundItemsTest, AnItemWithoutItsSlotsObjectOrWithItsNameTakenIsGivenBack) {
    world_.objectDefinitions.erase("pm_faoF99_1000");
    ASSERT_TRUE(lay("mat_wisp", 5.0f, 0.0f));
    for (int i = 0; i < 3; ++i) manager_->update(false, false, false);
    EXPECT_EQ(std::vector<std::string>{"obj_well"}, pendingNames());
    EXPECT_EQ(0, manager_->placedLostItems().count);
    // 10 is the whole pool of lost items, so the refused one was neither kept waiting nor lost.
    EXPECT_EQ(10, manager_->freeLostItems().count);
    EXPECT_EQ(7, manager_->freeObjects().count);  // the NPC that tried stays free

    world_.usedNames.insert("pm_faoF99_1000");
    ASSERT_TRUE(lay("mat_wisp", 5.0f, 0.0f));
    // One frame is enough now: obj_well has already spawned, so the item is tried at once.
    manager_->update(false, false, false);
    EXPECT_EQ(10, manager_->freeLostItems().count);
    EXPECT_EQ(7, manager_->freeObjects().count);
}

TEST_F(MissionNpcGroundItemsTest, AWalkOverPicksUpTheNearestShownItemWithinReach) {
    ASSERT_TRUE(lay("mat_wisp", 5.0f, 0.0f));
    ASSERT_TRUE(lay("itm_herb", 6.5f, 0.0f));
    // One frame for obj_well and one for each item.
    for (int i = 0; i < 3; ++i) manager_->update(false, false, false);
    // Not shown yet: nothing to walk over.
    const float onFirst[3] = {5.0f, 0.0f, 0.0f};
    EXPECT_EQ(nullptr, manager_->lostItemWithin(onFirst, 1.0f));
    // Shown but still coming: not yet.
    showAll();
    EXPECT_EQ(nullptr, manager_->lostItemWithin(onFirst, 1.0f));
    settle();
    struct Case {
        const char* what;
        float at[3];
        const char* taken;  // null: nothing
    };
    // The items lie 1.5 apart and the reach is 1. From x = 6 the first is 1.0 away and the second
    // 0.5, so itm_herb is taken.
    const Case cases[] = {
        {"standing on it", {5.0f, 0.0f, 0.0f}, "mat_wisp"},
        {"just inside the reach", {5.0f, 0.0f, 0.99f}, "mat_wisp"},
        {"just beyond the reach", {5.0f, 0.0f, 1.01f}, nullptr},
        {"above it, the reach counts height too", {5.0f, 1.5f, 0.0f}, nullptr},
        {"between the two, the nearer", {6.0f, 0.0f, 0.0f}, "itm_herb"},
        {"far from both", {20.0f, 0.0f, 0.0f}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ObjectNpc* n = manager_->lostItemWithin(c.at, 1.0f);
        if (c.taken == nullptr) {
            EXPECT_EQ(nullptr, n);
        } else {
            ASSERT_NE(nullptr, n);
            EXPECT_STREQ(c.taken, n->lostItem->name.c_str());
        }
    }
}

TEST_F(MissionNpcGroundItemsTest, ATakenItemLeavesTheGroundAndGivesItsSlotToTheNext) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(lay("mat_wisp", 10.0f * float(i), 0.0f));
    // Six frames are needed, one for obj_well and five for the items; the other two are spare.
    for (int i = 0; i < 8; ++i) manager_->update(false, false, false);
    ASSERT_EQ(5, manager_->placedLostItems().count);
    showAll();
    settle();
    // x = 20 is where the third item lies; its neighbours are 10 away and out of reach.
    const float at[3] = {20.0f, 0.0f, 0.0f};
    ObjectNpc* taken = manager_->lostItemWithin(at, 1.0f);
    ASSERT_NE(nullptr, taken);
    // The slot is read now, because stopping the object later gives the lost item's node back.
    const std::int32_t slot = taken->lostItem->slot();
    MissionNpcManager::takeLostItem(*taken);
    // Taken once: a second walk over finds nothing while its object goes.
    EXPECT_EQ(nullptr, manager_->lostItemWithin(at, 1.0f));
    // The hide of the taken object gives its node back; the waiting item takes the slot.
    ASSERT_TRUE(manager_->deactivateObjectNpc(taken->index));
    // Of the ten nodes four are still placed, which leaves six free.
    EXPECT_EQ(4, manager_->placedLostItems().count);
    EXPECT_EQ(6, manager_->freeLostItems().count);
    ASSERT_TRUE(lay("itm_herb", 60.0f, 0.0f));
    for (int i = 0; i < 3; ++i) manager_->update(false, false, false);
    EXPECT_EQ(0, manager_->pendingLostItems().count);
    EXPECT_EQ(5, manager_->placedLostItems().count);
    // The new item must turn up under the same object name, which shows that the slot was reused.
    const ObjectNpc* next = named(("pm_faoF99_100" + std::to_string(slot)).c_str());
    ASSERT_NE(nullptr, next);
    ASSERT_NE(nullptr, next->lostItem);
    EXPECT_STREQ("itm_herb", next->lostItem->name.c_str());
}

TEST_F(MissionNpcGroundItemsTest, AWaitingLostItemThatMayNotShowIsGivenBackOnceItsSceneObjectIsGone) {
    ASSERT_TRUE(lay("mat_wisp", 5.0f, 0.0f));
    for (int i = 0; i < 2; ++i) manager_->update(false, false, false);
    ObjectNpc* n = named("pm_faoF99_1000");
    ASSERT_NE(nullptr, n);
    // The bit is set by hand on a pending NPC, so the test needs no change of background to retire
    // it.
    n->flags |= ObjectNpc::kRetire;
    world_.liveObject = true;
    for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    EXPECT_EQ(1, manager_->placedLostItems().count);  // its scene object is still there
    world_.liveObject = false;
    // Now that the scene object is gone, the queue frees the NPC when it turns to it, and the
    // item's node goes back with it.
    for (int i = 0; i < 4; ++i) manager_->update(false, false, false);
    EXPECT_EQ(0, manager_->placedLostItems().count);
    EXPECT_EQ(10, manager_->freeLostItems().count);
    EXPECT_EQ(nullptr, named("pm_faoF99_1000"));
}

}  // namespace
}  // namespace vireo::field::ai
