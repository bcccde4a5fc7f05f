// The cinema pools, operations and markers of the mission NPC manager.
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <memory>
#include <set>
#include <string>

#include "MissionNpcWorldDouble.h"

namespace vireo::field::ai {
namespace {

// Checks the parts of MissionNpcManager that hand out fixed pools: cinemas, operations and
// markers, NPC registration by number, and lookup by item id. Tests register instances first,
// since a pool starts empty, then borrow, activate or mark, and read back list counts, bits in the
// scene tables, printed reports and the calls recorded by the world double. The common rule is
// that a request a pool cannot meet is refused with false or null and leaves the lists as they
// were. Mission NPCs are also followed from a table entry through pending and active and back.
FixedName nameOf(const std::string& s) { return FixedName::fromText(s.c_str()); }

// No datasheet manager is created here, so tests in this fixture must not add sheets. Each one
// registers the instances it needs.
class MissionNpcPoolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        tables_ = std::make_unique<scene::SceneNpcTables>();
        manager_ = std::make_unique<MissionNpcManager>();
        manager_->attach(tables_.get(), &world_);
        capture_.Clear();
    }
    void TearDown() override { setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_); }
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }
    // Counts the nodes themselves, so that the result can be held against the list's own count.
    static std::int32_t walk(const NpcCinemaList& l) {
        std::int32_t n = 0;
        for (const NpcCinema* c = l.head; c != nullptr; c = c->next) ++n;
        return n;
    }

    // The manager points at the world and the tables, so it is declared after them and destroyed
    // before them.
    test::MissionNpcWorld world_;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> manager_;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

TEST_F(MissionNpcPoolsTest, EveryPoolRegistersUpToItsSizeAndReportsExhaustion) {
    const struct {
        NpcCinemaKind kind;
        std::int32_t size;
        const char* name;
    } cases[] = {{NpcCinemaKind::Action, 48, "ActionCinema"},
                 {NpcCinemaKind::ActionBox, 32, "ActionCinemaBox"},
                 {NpcCinemaKind::Treasure, 48, "TreasureCinema"},
                 {NpcCinemaKind::CallBack, 32, "CallBackCinema"},
                 {NpcCinemaKind::CallBackBox, 32, "CallBackCinemaBox"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.size, MissionNpcManager::cinemaCapacity(c.kind));
        for (std::int32_t i = 0; i < c.size; ++i) EXPECT_TRUE(manager_->registerCinema(c.kind, nameOf("tr_" + std::to_string(i))));
        // The registration past the limit is refused, and the free count below shows that it left
        // no trace.
        EXPECT_FALSE(manager_->registerCinema(c.kind, nameOf("tr_extra"))) << c.name;
        EXPECT_EQ(c.size, manager_->freeCinemas(c.kind).count);
        for (std::int32_t i = 0; i < c.size; ++i) {
            NpcCinema* got = manager_->acquireCinema(c.kind);
            ASSERT_NE(nullptr, got);
            // 255 in each size byte means that no borrower has sized the cinema yet.
            for (std::uint8_t b : got->size) EXPECT_EQ(255, b);
        }
        // Taking the last cinema is still silent; the report comes with the first request that
        // finds none.
        EXPECT_EQ("", printed());
        EXPECT_EQ(nullptr, manager_->acquireCinema(c.kind));
        const std::string report = printed();
        // The text follows the name directly, so a report about ActionCinemaBox cannot pass for
        // one about ActionCinema.
        EXPECT_NE(std::string::npos, report.find(std::string(c.name) + "が枯渇")) << report;
        EXPECT_EQ(c.size, manager_->usedCinemas(c.kind).count);
    }
}

TEST_F(MissionNpcPoolsTest, ReleasingTwiceOrAForeignCinemaLeavesTheListsIntact) {
    for (int i = 0; i < 3; ++i) manager_->registerCinema(NpcCinemaKind::Action, nameOf("ac_" + std::to_string(i)));
    NpcCinema* a = manager_->acquireCinema(NpcCinemaKind::Action);
    NpcCinema* b = manager_->acquireCinema(NpcCinemaKind::Action);
    a->size[0] = 3;  // sized by its borrower
    // This is the one release that counts. Of three cinemas two were borrowed, so afterwards two
    // are free and b alone is in use. The calls below must change nothing, as linking a node twice
    // would corrupt the lists.
    manager_->releaseCinema(NpcCinemaKind::Action, a);
    manager_->releaseCinema(NpcCinemaKind::Action, a);        // twice
    manager_->releaseCinema(NpcCinemaKind::Treasure, b);      // not of that pool
    manager_->releaseCinema(NpcCinemaKind::Action, nullptr);
    // It claims to be in use but belongs to no pool, so the inUse flag alone must not be enough
    // for a release.
    NpcCinema loose;
    loose.inUse = true;
    manager_->releaseCinema(NpcCinemaKind::Action, &loose);
    EXPECT_EQ(2, manager_->freeCinemas(NpcCinemaKind::Action).count);
    EXPECT_EQ(1, manager_->usedCinemas(NpcCinemaKind::Action).count);
    EXPECT_EQ(2, walk(manager_->freeCinemas(NpcCinemaKind::Action)));
    EXPECT_EQ(1, walk(manager_->usedCinemas(NpcCinemaKind::Action)));
    EXPECT_EQ(b, manager_->usedCinemas(NpcCinemaKind::Action).head);
    // Borrowed again, it is unsized once more.
    NpcCinema* again = nullptr;
    while (NpcCinema* c = manager_->acquireCinema(NpcCinemaKind::Action)) again = c == a ? c : again;
    // The loop above empties the free list and remembers a when it comes by, so the test does not
    // depend on the order in which cinemas are handed out.
    ASSERT_EQ(a, again);
    EXPECT_EQ(255, a->size[0]);
}

TEST_F(MissionNpcPoolsTest, OperationsMarkEntriesAndDefinitionsAndStopAtTheLimit) {
    scene::DatasheetElementFaObjDef& def = tables_->faObjs[12];
    def.row = reinterpret_cast<const std::uint8_t*>(&def);
    def.name = nameOf("pm_fao_box");
    // An en_npc_ number marks the entry at number - 1001: 1062 gives 61 and 1001 gives 0, while
    // 1000 falls below the table and 2351 marks nothing. A name that matches nothing is still
    // accepted as an operation.
    const struct {
        const char* name;
        std::int32_t entry;  // entry whose bit 12 is set, -1 none
        bool marksDefinition;
    } cases[] = {{"en_npc_1062", 61, false}, {"en_npc_1001", 0, false}, {"en_npc_2351", -1, false},
                 {"en_npc_1000", -1, false}, {"pm_fao_box", -1, true},   {"pm_fao_none", -1, false},
                 {"xx_other", -1, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(manager_->addOperation(nameOf(c.name)));
        // The whole table is scanned, so a mark on a wrong entry fails as well as a missing one.
        for (std::int32_t i = 0; i < scene::SceneNpcTables::kNpcCount; ++i)
            ASSERT_EQ(i == c.entry, (tables_->npcs[i].index & (1u << 12)) != 0) << c.name << " " << i;
        EXPECT_EQ(c.marksDefinition, (def.runBits & 2u) != 0) << c.name;
        ASSERT_TRUE(manager_->removeOperation(nameOf(c.name)));
        // Cases without an entry look at entry 0 instead, to keep the index valid.
        EXPECT_EQ(0u, tables_->npcs[c.entry < 0 ? 0 : c.entry].index & (1u << 12));
        EXPECT_EQ(0u, def.runBits & 2u);
    }
    EXPECT_FALSE(manager_->removeOperation(nameOf("en_npc_1062")));

    // op_0 to op_63 fill the 64 places, so op_64 is the one refused and named in the report.
    for (int i = 0; i < 65; ++i) manager_->addOperation(nameOf("op_" + std::to_string(i)));
    const std::string report = printed();
    EXPECT_NE(std::string::npos, report.find("Operation設定が限界です op_64 <MAX:64>")) << report;
    // The first and the last match are the same, so the text was printed exactly once.
    EXPECT_EQ(report.find("Operation設定が限界です"), report.rfind("Operation設定が限界です"));
    EXPECT_EQ(64, manager_->operations().count);
    // Markers draw on the same limit as operations, so none can be added either.
    EXPECT_FALSE(manager_->addMarker(nameOf("mk")));
}

TEST_F(MissionNpcPoolsTest, MarkersHoldFlagEightOffUntilCleared) {
    manager_->addOperation(nameOf("en_npc_1003"));
    manager_->addMarker(nameOf("obj_a"));
    manager_->addMarker(nameOf("obj_b"));
    // Every update posts 0 again for each marker, so two frames give two rounds in the order the
    // markers were added. The operation posts nothing.
    manager_->update(false, false, false);
    manager_->update(false, false, false);
    EXPECT_EQ((std::vector<std::string>{"obj_a=0", "obj_b=0", "obj_a=0", "obj_b=0"}), world_.flagPosts);
    world_.flagPosts.clear();
    // Clearing posts 1 once per marker. The operation and its bit on entry 2, from 1003 - 1001,
    // must survive.
    manager_->clearOperations(true);  // markers only
    EXPECT_EQ((std::vector<std::string>{"obj_a=1", "obj_b=1"}), world_.flagPosts);
    EXPECT_EQ(1, manager_->operations().count);
    EXPECT_NE(0u, tables_->npcs[2].index & (1u << 12));
    manager_->addMarker(nameOf("obj_c"));
    world_.flagPosts.clear();
    manager_->clearOperations(false);
    EXPECT_EQ(std::vector<std::string>{"obj_c=1"}, world_.flagPosts);
    EXPECT_EQ(0, manager_->operations().count);
    EXPECT_EQ(0u, tables_->npcs[2].index & (1u << 12));
    // Every item has come back to the shared pool, from markers and operations alike.
    EXPECT_EQ(MissionNpcManager::kOperationItems, manager_->freeOperationItems());
    world_.flagPosts.clear();
    manager_->update(false, false, false);
    EXPECT_TRUE(world_.flagPosts.empty());
}

// If bit 11 of the first word is set, the id is the low 11 bits of the second word: 0xfffff805
// gives 0x005. Otherwise it is the low 12 bits of the first, so 0xf3e9 gives 0x3e9, except that
// 0xffe means none.
TEST(MissionNpcAiData, CharaSpecWordsGiveTheAiDataId) {
    const struct {
        std::uint32_t aiWord, numberWord;
        std::int32_t id;
    } cases[] = {
        {0x800, 0, 0},            // bit 11 with entry number 0: nothing
        {0xffe, 77, 0},           // the none value
        {0x800 | 5, 0x123, 0x123},  // bit 11: the row's entry number
        {0x7ff000 | 0x805, 0xfffff805, 0x005},
        {0x123, 0x456, 0x123},
        {0, 9, 0},
        {0xf000 | 0x3e9, 0, 0x3e9},  // bits above the 12 are not the id
    };
    for (const auto& c : cases) EXPECT_EQ(c.id, missionNpcAiDataId(c.aiWord, c.numberWord)) << std::hex << c.aiWord;
}

// A layout's registration numbers each kind from 0 after prepareMap; a number the pool refuses
// (a mob past 19) still counts, so the data sheet's own folder limit is what stops a folder.
TEST_F(MissionNpcPoolsTest, ALayoutRegistersEachKindFromZeroAndCountsRefusedNumbers) {
    // next is the last number tried plus one, not the number of NPCs taken: a refused mob 25 gives
    // 26, although a single mob is registered. Kinds outside 0 to 2 are refused and count nothing.
    const struct {
        std::int32_t kind, number;
        bool taken;
        std::int32_t next;
    } cases[] = {{0, 0, true, 1}, {0, 1, true, 2}, {1, 0, true, 1}, {1, 25, false, 26},
                 {2, 127, true, 128}, {2, 128, false, 129}, {3, 0, false, 0}, {-1, 0, false, 0}};
    manager_->prepareMap(7);
    for (const auto& c : cases) {
        EXPECT_EQ(c.taken, manager_->registerLayoutNpc(c.kind, nameOf("slot"), c.number)) << c.kind << " " << c.number;
        EXPECT_EQ(c.next, manager_->layoutNpcCount(c.kind)) << c.kind << " " << c.number;
    }
    EXPECT_EQ(2, manager_->registeredMissionNpcs());
    ASSERT_NE(nullptr, manager_->mob(0));
    EXPECT_EQ(nameOf("slot"), manager_->mob(0)->instance);
    // The next map numbers from 0 again; an unbound mission NPC takes the new instance.
    manager_->prepareMap(8);
    for (std::int32_t kind = 0; kind < 3; ++kind) EXPECT_EQ(0, manager_->layoutNpcCount(kind)) << kind;
    EXPECT_TRUE(manager_->registerLayoutNpc(0, nameOf("next_map"), 0));
    EXPECT_EQ(nameOf("next_map"), manager_->npc(0)->instance);
    // Number 0 was registered over its old place, so the total stays at 2 although the layout
    // counters started again.
    EXPECT_EQ(2, manager_->registeredMissionNpcs());
}

TEST_F(MissionNpcPoolsTest, ActivationByIndexMovesListsAndAiData) {
    // The mission pool has 100 places, so 100 is the first number past its end.
    EXPECT_FALSE(manager_->registerMissionNpc(nameOf("inst"), 100));
    EXPECT_FALSE(manager_->registerMissionNpc(nameOf("inst"), -1));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(manager_->registerMissionNpc(nameOf("inst"), i));
    EXPECT_EQ(4, manager_->registeredMissionNpcs());
    scene::DatasheetElementNpcDef& e = tables_->npcs[7];
    e.index = 7;
    e.state = 1u << 24;
    // The sheets need an address here, not content: both point at the entry itself and must not be
    // read as sheets.
    e.scheduleSheet = e.aiSheet = reinterpret_cast<const ds::Datasheet*>(&e);
    scene::NpcDefList& dormant = tables_->npcLists[0];
    // With a single entry first and last are the same, and count has to say so too.
    dormant.first = dormant.last = &e;
    dormant.count = 1;
    manager_->update(false, false, false);
    ASSERT_EQ(1, manager_->pendingNpcs().count);
    // The index is worked out from the bound NPC's place in the pool, so the test does not assume
    // which of the four was chosen.
    const std::int32_t index = std::int32_t(manager_->pendingNpcs().head - manager_->npc(0));

    EXPECT_FALSE(manager_->activateMissionNpc(index + 1));  // free, not bound
    EXPECT_FALSE(manager_->deactivateMissionNpc(index));    // not shown
    world_.mayActivate = false;
    EXPECT_FALSE(manager_->activateMissionNpc(index));
    world_.mayActivate = true;
    // Bit 11 sends the id to the second word, so 0x7ff is what activation must request and
    // deactivation must release.
    world_.aiWord = 0x800;
    world_.numberWord = 0x7ff;
    EXPECT_TRUE(manager_->activateMissionNpc(index));
    EXPECT_EQ(1, manager_->activeNpcs().count);
    EXPECT_EQ(0, manager_->pendingNpcs().count);
    EXPECT_EQ(1, world_.starts);
    EXPECT_EQ(0x7ff, world_.requested.back());
    EXPECT_FALSE(manager_->activateMissionNpc(index));  // no longer idle

    // The actor is named after its entry: 1001 + 7 gives en_npc_1008.
    world_.loadingTalk.insert("en_npc_1008");
    EXPECT_FALSE(manager_->isTalkPackReady());
    EXPECT_NE(std::string::npos, printed().find("対象アクターTalkPack準備中 <en_npc_1008>"));
    world_.loadingTalk.clear();
    EXPECT_TRUE(manager_->isTalkPackReady());

    manager_->npc(index)->flags |= 1u << 6;  // in a timed motion
    EXPECT_FALSE(manager_->deactivateMissionNpc(index));
    manager_->npc(index)->flags &= ~(1u << 6);
    // A stop without the retire bit puts the NPC back among the pending ones, still bound to its
    // entry, so it could be shown again.
    EXPECT_TRUE(manager_->deactivateMissionNpc(index));
    EXPECT_EQ(0x7ff, world_.released.back());
    EXPECT_EQ(1, manager_->pendingNpcs().count);
    EXPECT_EQ(1, world_.stops);

    // Cleared so that just the releases made by the reset are compared below.
    world_.released.clear();
    manager_->resetPopulation();
    EXPECT_EQ(4, manager_->freeNpcs().count);
    EXPECT_EQ(0, manager_->pendingNpcs().count);
    // The entry returns to the dormant list it was taken from, so a later update could bind it
    // again.
    EXPECT_EQ(1, tables_->npcLists[0].count);
    EXPECT_EQ(0, tables_->npcLists[2].count);
    EXPECT_EQ((std::vector<std::int32_t>{3001, 3002, 3003, 3004}), world_.released);
    EXPECT_EQ(nullptr, manager_->npc(index)->entry);
}

TEST_F(MissionNpcPoolsTest, ItemIdsNameRegisteredMissionNpcsOnly) {
    for (int i = 0; i < 100; ++i) manager_->registerMissionNpc(nameOf("inst"), i);
    // Bits 16 and 17 make an id belong to another family, so this lookup answers null. Bit 18 is
    // ignored, so 1 << 18 | 5 still names NPC 5.
    const struct {
        std::int32_t id, index;  // -1: null
    } cases[] = {{0, 0}, {99, 99}, {100, -1}, {0xffff, -1}, {-1, -1}, {1 << 16 | 3, -1}, {1 << 17 | 3, -1},
                 {1 << 18 | 5, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index < 0 ? nullptr : manager_->npc(c.index), findNpcByItemId(*manager_, c.id)) << c.id;
    // With nothing registered even an index inside the pool answers null.
    MissionNpcManager empty;
    EXPECT_EQ(nullptr, findNpcByItemId(empty, 3));
}

// Bit 16 names a mob NPC and bit 17 an object NPC by the low 16 bits; an index past the
// family's pool (20 mobs, 128 objects) or an NPC not registered answers null.
TEST_F(MissionNpcPoolsTest, ItemIdsNameMobAndObjectNpcsWithinTheirPools) {
    // Each family is left one short of its pool, so mob 19 and object 127 test an unregistered
    // NPC, while 20 and 128 test an index past the end.
    for (int i = 0; i < 19; ++i) manager_->registerMobNpc(nameOf("mob"), i);
    for (int i = 0; i < 127; ++i) manager_->registerObjectNpc(nameOf("obj"), i);
    manager_->registerMissionNpc(nameOf("inst"), 3);
    constexpr std::int32_t kMob = 1 << 16, kObject = 1 << 17;
    // With both family bits set the mob wins. An id without either bit gives null here even though
    // mission NPC 3 is registered, and so does a negative id with the mob bit set.
    const struct {
        std::int32_t id;
        char family;  // 'm' mob, 'o' object, '-' null
        std::int32_t index;
    } cases[] = {{kMob | 0, 'm', 0},        {kMob | 18, 'm', 18},       {kMob | 19, '-', 0},
                 {kMob | 20, '-', 0},       {kMob | 0xffff, '-', 0},    {kObject | 0, 'o', 0},
                 {kObject | 126, 'o', 126}, {kObject | 127, '-', 0},    {kObject | 128, '-', 0},
                 {kMob | kObject | 2, 'm', 2}, {3, '-', 0},             {-1, '-', 0},
                 {std::int32_t(0x80000000u | kMob), '-', 0}};
    for (const auto& c : cases) {
        BaseNpc* expected = c.family == 'm'   ? static_cast<BaseNpc*>(manager_->mob(c.index))
                            : c.family == 'o' ? static_cast<BaseNpc*>(manager_->object(c.index))
                                              : nullptr;
        // Without this check an unregistered NPC would give null on both sides and the comparison
        // would pass for the wrong reason.
        if (c.family != '-') {
            ASSERT_NE(nullptr, expected) << c.id;
        }
        EXPECT_EQ(expected, findBaseNpcByItemId(*manager_, c.id)) << c.id;
    }
    // A mission id answers through the mission family only.
    EXPECT_EQ(manager_->npc(3), findNpcByItemId(*manager_, 3));
    EXPECT_EQ(nullptr, findNpcByItemId(*manager_, kMob | 3));
    MissionNpcManager empty;
    EXPECT_EQ(nullptr, findBaseNpcByItemId(empty, kMob | 1));
    EXPECT_EQ(nullptr, findBaseNpcByItemId(empty, kObject | 1));
}

}  // namespace
}  // namespace vireo::field::ai
