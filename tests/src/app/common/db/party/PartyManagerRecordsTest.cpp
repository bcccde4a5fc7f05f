// The party manager's play records over an item sheet whose numbers reach every table's
// edge (63, 64, 127, 128, 255, 256, 383, 384, 999 for each kind), a score sheet for the boss
// index and injected UTC and trophy services.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <plat/os/Clock.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

using Table = DatabasePartyManager::ItemTable;

// One block of 1,000 rows per kind, so a block's row n has item number n.
constexpr std::int32_t kKinds[] = {0, 1, 2, 3, 5, 6, 8, 9, 12};
// The pairs straddle the table sizes: 63 is the last index of a table of 64 and 64 the first past
// it, and likewise for 128, 256 and 384. The last number of a block, 999, still fits the ability
// table of 1,280.
constexpr std::int32_t kEdges[] = {63, 64, 127, 128, 255, 256, 383, 384, 999};

// The name carries the block and not the kind, with the number padded to three digits: block 1 and
// number 9 give "a1_009".
std::string itemName(std::int32_t block, std::int32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "a%d_%03d", block, number);
    return text;
}

// Finds the kind's block by its place in kKinds, so kind 9 is block 7 and item(9, 999) is
// "a7_999". The kind has to be one that kKinds lists.
FixedName item(std::int32_t kind, std::int32_t number) {
    std::int32_t block = 0;
    while (kKinds[block] != kind) ++block;
    return FixedName::fromText(itemName(block, number).c_str());
}

// The injected services are lambdas without captures, so what they record or answer from lives in
// these globals: trophies asked for, trophies unlocked and content present.
std::vector<std::int32_t> gRequested;
std::vector<std::int32_t> gUnlocked;
std::vector<std::int32_t> gPresent;

// Builds the sheets first, then the injected services, then the two managers, and takes them down
// in the opposite direction. The tests read the counters back through m_ and move real time with
// clock_.
class PartyManagerRecordsTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        std::vector<Row> rows;
        // Nine blocks of 1,000 rows fill rows 0 to 8,999. The two named rows must be added after
        // them, because their item numbers come from the rows they land on.
        for (std::int32_t b = 0; b < std::int32_t(std::size(kKinds)); ++b)
            for (std::int32_t n = 0; n < 1000; ++n)
                rows.push_back({itemName(b, n),
                                {{"u8ItemCategory", std::to_string(kKinds[b])},
                                 {"u1IsUseBattleMenu", kKinds[b] == 0 ? "1" : "0"}}});
        rows.push_back({"cos_ba04", {{"u8ItemCategory", "8"}}});  // row 9000: costume 0
        rows.push_back({"it_elixir", {{"u8ItemCategory", "0"}}});  // row 9001: item 1
        addSheet("r_item", rows);
        // Two rows share battle id 500 so that the first match can be told from the second, and
        // save index 64 is one past the last boss index.
        addSheet("r_bt_score_rslt", {Row{"b_a", {{"i18BattleSituationId", "-1"}, {"u8SaveIndex", "7"}}},
                                     Row{"b_b", {{"i18BattleSituationId", "500"}, {"u8SaveIndex", "3"}}},
                                     Row{"b_c", {{"i18BattleSituationId", "500"}, {"u8SaveIndex", "4"}}},
                                     Row{"b_d", {{"i18BattleSituationId", "600"}, {"u8SaveIndex", "64"}}}});
        // Globals outlive a test, so the lists are emptied here before the services can use them.
        gRequested.clear();
        gUnlocked.clear();
        gPresent.clear();
        setTrophyProgressSink([](std::int32_t t) { gRequested.push_back(t); });
        // Trophies 1 to 43 answer 0 and others all ones; the trophy test expects entry 0 to wait
        // for just that range.
        setTrophyInfoQuery([](std::int32_t t) -> std::uint64_t { return t >= 1 && t <= 43 ? 0 : ~0ull; });
        setTrophyQuery([](std::int32_t t) {
            for (std::int32_t u : gUnlocked)
                if (u == t) return true;
            return false;
        });
        setContentQuery([](std::int32_t c) {
            for (std::int32_t p : gPresent)
                if (p == c) return true;
            return false;
        });
        DatabasePartyManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        m_ = DatabasePartyManager::instance();
        m_->reset();
    }
    void TearDown() override {
        DatabaseEquipmentManager::destroyInstance();
        DatabasePartyManager::destroyInstance();
        // The services are taken out again so that they do not go on filling these lists in a
        // later test.
        setTrophyProgressSink(nullptr);
        setTrophyInfoQuery(nullptr);
        setTrophyQuery(nullptr);
        setContentQuery(nullptr);
        DbSheetTest::TearDown();
    }
    DatabasePartyManager* m_ = nullptr;
    plat::os::testing::ManualClock clock_;
    // Members are initialised in the order they are declared, so clock_ is in place before this
    // reads the time. The tests compare recorded real times with it.
    const std::uint32_t base_ = std::uint32_t(plat::os::unixTimeSeconds());
};

TEST_F(PartyManagerRecordsTest, TheItemIndexIsTheNumberWithinItsTable) {
    EXPECT_EQ(63, DatabasePartyManager::itemIndex(item(0, 63), 64));
    // The size decides: number 64 is a valid row of its block but lies outside a table of 64, so
    // the answer is -1.
    EXPECT_EQ(-1, DatabasePartyManager::itemIndex(item(0, 64), 64));
    EXPECT_EQ(999, DatabasePartyManager::itemIndex(item(9, 999), 1000));
    // The row is reduced by whole thousands, so row 9,000 gives 0 here and the elixir on row 9,001
    // gives 1.
    EXPECT_EQ(0, DatabasePartyManager::itemIndex(FixedName::fromText("cos_ba04"), 128));  // row 9,000
    EXPECT_EQ(-1, DatabasePartyManager::itemIndex(FixedName::fromText("zz_none"), 1000));
    EXPECT_EQ(-1, DatabasePartyManager::itemIndex(FixedName{}, 1000));
}

// Each operation at the last number inside its table and the first one past it: the inside
// entry changes, nothing past it does (AddressSanitizer watches the writes).
TEST_F(PartyManagerRecordsTest, EveryItemTableStopsAtItsEdge) {
    struct Case {
        const char* what;
        std::int32_t kind, size;
        void (*op)(DatabasePartyManager*, const FixedName&);
        Table table;
        // The value wanted at an inside index after one call. It shows how far a record can count:
        // 300 weapons sold read 255, and 70,000 materials sold read 65535.
        std::uint32_t expected;
    } cases[] = {
        {"use", 0, 64, [](DatabasePartyManager* m, const FixedName& n) { m->countItemUse(n); }, Table::kItemUse, 1},
        {"weapon sell", 1, 128, [](DatabasePartyManager* m, const FixedName& n) { m->countSell(n, 300); },
         Table::kWeaponSell, 255},
        {"shield sell", 9, 128, [](DatabasePartyManager* m, const FixedName& n) { m->countSell(n, 2); },
         Table::kShieldSell, 2},
        {"material sell", 3, 256, [](DatabasePartyManager* m, const FixedName& n) { m->countSell(n, 70000); },
         Table::kMaterialSell, 65535},
        {"weapon mod", 1, 128, [](DatabasePartyManager* m, const FixedName& n) { m->countWeaponOrShieldMod(n, 4); },
         Table::kWeaponMod, 4},
        {"shield mod", 9, 128, [](DatabasePartyManager* m, const FixedName& n) { m->countWeaponOrShieldMod(n, 5); },
         Table::kShieldMod, 5},
        {"material use", 3, 256, [](DatabasePartyManager* m, const FixedName& n) { m->countMaterialUse(n, 9); },
         Table::kMaterialUse, 9},
        {"costume colour", 8, 128, [](DatabasePartyManager* m, const FixedName& n) { m->markCostumeColor(n); },
         Table::kCostumeColor, 1},
        {"costume get", 8, 128, [](DatabasePartyManager* m, const FixedName& n) { m->markCostumeObtained(n); },
         Table::kCostumeGet, 1},
        {"decoration get", 6, 384,
         [](DatabasePartyManager* m, const FixedName& n) { m->markDecorationObtained(n); }, Table::kDecorationGet, 1},
        {"ability mod", 5, 1280, [](DatabasePartyManager* m, const FixedName& n) { m->countAbilityMod(n); },
         Table::kAbilityMod, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_->reset();
        // All nine numbers are written before any is read, so a call that spilled into another
        // checked index would change the value found there.
        for (std::int32_t number : kEdges) c.op(m_, item(c.kind, number));
        for (std::int32_t number : kEdges) {
            // For a size of 128 this wants the expected value at 63, 64 and 127 and 0 from 128 on;
            // for 1,280 all nine numbers count.
            const std::uint32_t want = number < c.size ? c.expected : 0;
            EXPECT_EQ(want, m_->getItemRecord(c.table, number)) << number;
        }
    }
}

TEST_F(PartyManagerRecordsTest, UseCountsAnswerIndexAndCountAndUndoOnce) {
    // The answer holds the index in its low 16 bits and the new count above them: index 63 at its
    // first use is 63 + 65,536 = 65,599.
    EXPECT_EQ(63 | 1 << 16, m_->countItemUse(item(0, 63)));
    EXPECT_EQ(63 | 2 << 16, m_->countItemUse(item(0, 63)));
    EXPECT_EQ(64, m_->countItemUse(item(0, 64)));  // past the table: the number, no count
    // One undo takes the count from 2 to 1. The undo for number 64 has no entry to work on and
    // leaves entry 63 alone.
    m_->uncountItemUse(item(0, 63));
    m_->uncountItemUse(item(0, 64));
    EXPECT_EQ(1u, m_->getItemRecord(Table::kItemUse, 63));
    m_->uncountItemUse(item(0, 63));
    m_->uncountItemUse(item(0, 63));  // never below zero
    EXPECT_EQ(0u, m_->getItemRecord(Table::kItemUse, 63));
}

TEST_F(PartyManagerRecordsTest, CategoryTalliesCountKindsZeroToNineOnly) {
    m_->countCategoryBuy(item(3, 5), 4);
    m_->countSell(item(1, 5), 2);
    m_->countSell(item(12, 5), 7);  // kind 12 has no tally
    m_->countCategoryBuy(item(12, 5), 7);
    EXPECT_EQ(4u, m_->getItemRecord(Table::kCategoryBuy, 3));
    EXPECT_EQ(2u, m_->getItemRecord(Table::kCategorySell, 1));
    std::uint32_t total = 0;
    // Summing both tallies over the ten kinds finds a stray count: 4 bought and 2 sold make 6, so
    // the two sevens of kind 12 went nowhere.
    for (std::int32_t k = 0; k < 10; ++k)
        total += m_->getItemRecord(Table::kCategoryBuy, k) + m_->getItemRecord(Table::kCategorySell, k);
    EXPECT_EQ(6u, total);
}

TEST_F(PartyManagerRecordsTest, NewMarksAndEverObtained) {
    // An item that cannot carry a mark answers 1, be it by kind, unknown name or number past its
    // table, so a 0 means a tracked item whose mark is not set.
    EXPECT_EQ(1, m_->hasNewMark(item(3, 5)));  // materials have no marks
    EXPECT_EQ(1, m_->hasNewMark(FixedName::fromText("zz_none")));
    EXPECT_EQ(1, m_->hasNewMark(item(1, 128)));  // past the weapon marks
    EXPECT_EQ(0, m_->hasNewMark(item(1, 127)));
    m_->setNewMark(item(1, 127), true);
    m_->setNewMark(item(1, 128), true);
    EXPECT_EQ(1, m_->hasNewMark(item(1, 127)));
    EXPECT_EQ(0, m_->hasNewMark(item(9, 127)));  // the shield marks are their own
    m_->setNewMark(item(6, 383), true);
    EXPECT_EQ(1, m_->hasNewMark(item(6, 383)));
    EXPECT_EQ(0, m_->hasNewMark(item(2, 255)));
    m_->setNewMark(item(1, 127), false);
    EXPECT_EQ(0, m_->hasNewMark(item(1, 127)));

    EXPECT_FALSE(m_->wasEverObtained(item(3, 5)));  // a material never answers
    const FixedName material = item(3, 5);
    // The counter is raised for a material too, yet the answer stays false, because it depends on
    // the kind and not just on a count.
    addItemKindCounter2(&material, 3);
    EXPECT_FALSE(m_->wasEverObtained(item(3, 5)));
    EXPECT_FALSE(m_->wasEverObtained(item(1, 5)));
    const FixedName weapon = item(1, 5);
    addItemKindCounter2(&weapon, 300);
    EXPECT_TRUE(m_->wasEverObtained(weapon));
    EXPECT_EQ(255u, m_->getItemRecord(Table::kWeaponGet, 5));  // 300 shows 255
    EXPECT_TRUE(wasItemObtained(&weapon));
    // For a costume the obtained mark is what answers, with no counter raised.
    m_->markCostumeObtained(item(8, 7));
    EXPECT_TRUE(m_->wasEverObtained(item(8, 7)));
    EXPECT_FALSE(m_->wasEverObtained(FixedName::fromText("zz_none")));
}

TEST_F(PartyManagerRecordsTest, CostumeTrophiesAtTheThirtiethAndForCosBa04) {
    // Twenty-nine different costumes ask for nothing; the thirtieth asks for trophy 29.
    for (std::int32_t n = 1; n <= 29; ++n) m_->markCostumeObtained(item(8, n));
    EXPECT_TRUE(gRequested.empty());
    m_->markCostumeObtained(item(8, 30));
    EXPECT_EQ(std::vector<std::int32_t>{29}, gRequested);
    m_->markCostumeObtained(item(8, 30));  // not a first setting
    // This is the 31st costume, and it adds trophy 31 alone: passing thirty does not ask for 29
    // again.
    m_->markCostumeObtained(FixedName::fromText("cos_ba04"));
    EXPECT_EQ((std::vector<std::int32_t>{29, 31}), gRequested);
}

TEST_F(PartyManagerRecordsTest, AQuestStartedTwiceKeepsItsFirstTimes) {
    m_->setPlayTimeSeconds(30);
    m_->setProgressBit150(0, 12, true);
    clock_.AdvanceMicroseconds(7ull * 1000000ull);
    m_->setPlayTimeSeconds(90);
    // Clearing the bit keeps its times, so setting it again 7 real seconds and 60 played seconds
    // later still reads the first values, base_ and 30.
    m_->setProgressBit150(0, 12, false);
    m_->setProgressBit150(0, 12, true);
    m_->setProgressBit150(1, 13, true);  // the no-time flag
    EXPECT_EQ(base_, m_->getFirstSetTime(12));
    EXPECT_EQ(30u, m_->getFirstSetPlaySeconds(12));
    EXPECT_EQ(0u, m_->getFirstSetTime(13));
    EXPECT_TRUE(m_->testProgressBit150(13));
}

TEST_F(PartyManagerRecordsTest, SpeciesRecordsSaturateAndStayInside) {
    m_->setPlayTimeSeconds(77);
    m_->recordExtinction(5);
    clock_.AdvanceMicroseconds(10ull * 1000000ull);
    m_->setPlayTimeSeconds(99);
    // The second extinction raises the count to 2 but leaves both times at the first, base_ and 77
    // seconds.
    m_->recordExtinction(5);
    EXPECT_EQ(base_, m_->getExtinctRealTime(5));
    EXPECT_EQ(77u, m_->getExtinctGameTime(5));
    EXPECT_EQ(2, m_->getExtinctCount(5));
    // The count stops at 65535 rather than wrapping, which would give 70,000 - 65,536 = 4,464.
    m_->addDefeatedCount(5, 70000);
    EXPECT_EQ(65535, m_->getDefeatedCount(5));
    m_->addDefeatedCount(128, 3);
    m_->recordExtinction(128);
    m_->recordExtinction(-1);
    EXPECT_EQ(0, m_->getDefeatedCount(128));
    EXPECT_EQ(0, m_->getExtinctCount(128));
}

TEST_F(PartyManagerRecordsTest, BossRecordsGoThroughTheScoreSheet) {
    EXPECT_EQ(7, DatabasePartyManager::bossIndexOf(-1));  // 0x3FFFF sign-extended
    EXPECT_EQ(3, DatabasePartyManager::bossIndexOf(500));  // the first match
    EXPECT_EQ(-1, DatabasePartyManager::bossIndexOf(12345));
    EXPECT_EQ(500, DatabasePartyManager::battleIdOf(3));
    // Here -1 is the battle id that index 7 really has. Index 9 gets the same -1 because no row
    // carries it, so the answer alone does not tell the two apart.
    EXPECT_EQ(-1, DatabasePartyManager::battleIdOf(7));
    EXPECT_EQ(-1, DatabasePartyManager::battleIdOf(9));

    m_->setPlayTimeSeconds(40);
    // Battle id -1 leads to boss index 7 through the score sheet, which is why the reads below use
    // 7 with difficulty 1.
    m_->countBossTry(1, -1);
    m_->countBossDefeat(1, -1);
    m_->recordBossTime(1, -1);
    EXPECT_EQ(1, m_->getBossTryCount(1, 7));
    EXPECT_EQ(1, m_->getBossDefeatedCount(1, 7));
    EXPECT_EQ(40u, m_->getBossGameTime(1, 7));
    // An id no row carries, a boss index 64 and difficulty 3 change nothing and read 0.
    m_->countBossTry(1, 12345);
    // Battle 600 is in the sheet, but its save index 64 is past the 64 boss entries, so finding a
    // row is not enough.
    m_->countBossTry(0, 600);
    m_->countBossTry(3, 500);
    m_->countBossTry(-1, 500);
    m_->countBossTry((1 << 23) + 1, 500);
    // The sweep over all three difficulties and 64 bosses must find just the one try counted
    // above, so a refused call that hit another entry would raise the total.
    std::int32_t total = 0;
    for (std::int32_t d = 0; d < 3; ++d)
        for (std::int32_t b = 0; b < 64; ++b) total += m_->getBossTryCount(d, b);
    EXPECT_EQ(1, total);
    EXPECT_EQ(0, m_->getBossTryCount(3, 3));
    EXPECT_EQ(0, DatabasePartyManager::getBossScore(1, 3));  // no battle-result store
}

TEST_F(PartyManagerRecordsTest, TrophyEntryZeroFillsOnceWhenOneToFortyThreeHaveTimes) {
    // With 43 still lacking its time, entry 0 has to stay empty.
    for (std::int32_t t = 1; t <= 42; ++t) m_->recordTrophyTime(t);
    EXPECT_EQ(0u, m_->getTrophyRealTime(0));
    clock_.AdvanceMicroseconds(5ull * 1000000ull);
    m_->setPlayTimeSeconds(12);
    // This is the last of the range, so entry 0 takes the time of this call, base_ + 5 and 12
    // played seconds, and not that of the earlier trophies.
    m_->recordTrophyTime(43);
    EXPECT_EQ(base_ + 5, m_->getTrophyRealTime(0));
    EXPECT_EQ(12u, m_->getTrophyGameTime(0));
    clock_.AdvanceMicroseconds(5ull * 1000000ull);
    // Trophy 50 lies outside the range: it gets its own time, base_ + 10, and does not move entry
    // 0.
    m_->recordTrophyTime(50);
    m_->recordTrophyTime(43);
    EXPECT_EQ(base_ + 5, m_->getTrophyRealTime(0));
    EXPECT_EQ(base_ + 5, m_->getTrophyRealTime(43));  // first time kept
    EXPECT_EQ(base_ + 10, m_->getTrophyRealTime(50));
    m_->recordTrophyTime(64);
    m_->recordTrophyTime(-1);
    EXPECT_EQ(0u, m_->getTrophyRealTime(64));

    // The two calls below ask the injected queries what is unlocked or present and record a time
    // for that; trophy 62 and content 3 are not listed and stay 0.
    gUnlocked = {60, 61};
    gPresent = {2};
    m_->recordUnlockedTrophyTimes();
    m_->recordDlcTimes();
    EXPECT_NE(0u, m_->getTrophyRealTime(61));
    EXPECT_EQ(0u, m_->getTrophyRealTime(62));
    EXPECT_EQ(base_ + 10, m_->getDlcRealTime(2));
    EXPECT_EQ(0u, m_->getDlcRealTime(3));
}

TEST_F(PartyManagerRecordsTest, DailyBitsAndTotalsKeepTheirBounds) {
    m_->setDailyBitA(63, true);
    m_->setDailyBitB(0, true);
    m_->setDailyBitA(64, true);
    m_->setDailyBitB(-1, true);
    EXPECT_TRUE(m_->testDailyBitA(63));
    // Bit 0 was set in the other group, so a false here shows that the two groups do not share
    // storage.
    EXPECT_FALSE(m_->testDailyBitA(0));
    EXPECT_TRUE(m_->testDailyBitB(0));
    EXPECT_FALSE(m_->testDailyBitA(64));
    EXPECT_FALSE(m_->testDailyBitB(-1));

    // One below 2,147,483,647: the first playthrough reaches that limit and the second leaves it
    // there.
    m_->setPlayCount(2147483646u);
    m_->countPlaythrough();
    m_->countPlaythrough();
    EXPECT_EQ(2147483647u, m_->getPlayCount());
    m_->countTreasureBox();
    m_->countTreasureBoxGp();
    m_->countDropItemGet();
    m_->countPostItemBuy();
    EXPECT_EQ(1u, m_->getTreasureBoxCount());
    EXPECT_EQ(1u, m_->getTreasureBoxGpCount());
    EXPECT_EQ(1u, m_->getDropItemGetCount());
    EXPECT_EQ(1u, m_->getPostItemBuyCount());
}

TEST_F(PartyManagerRecordsTest, AddingCountsWhatWasObtainedByKind) {
    const FixedName herb = item(0, 3), elixir = FixedName::fromText("it_elixir"), ore = item(3, 255),
                    deco = item(6, 383), sword = item(1, 127), ring = item(2, 255), gown = item(8, 127),
                    farOre = item(3, 256);
    EXPECT_TRUE(addItem(&herb, 4, 0));
    EXPECT_TRUE(addItem(&elixir, 1, 0));
    EXPECT_TRUE(addItem(&ore, 9, 0));
    // Number 256 is past the material records, yet the add still succeeds: a missing record does
    // not stop an item from entering the bag.
    EXPECT_TRUE(addItem(&farOre, 9, 0));
    EXPECT_TRUE(addItem(&deco, 1, 0));
    EXPECT_TRUE(addItem(&sword, 2, 0));
    EXPECT_TRUE(addItem(&ring, 1, 0));
    EXPECT_TRUE(addItem(&gown, 1, 0));
    EXPECT_EQ(4u, m_->getItemRecord(Table::kItemGet, 3));
    // The elixir is on row 9,001, so it counts at index 1. It is also the one item here that asks
    // for a trophy.
    EXPECT_EQ(1u, m_->getItemRecord(Table::kItemGet, 1));
    EXPECT_EQ(std::vector<std::int32_t>{30}, gRequested);  // "it_elixir"
    EXPECT_EQ(9u, m_->getItemRecord(Table::kMaterialGet, 255));
    EXPECT_EQ(1u, m_->getItemRecord(Table::kDecorationGet, 383));
    EXPECT_EQ(2u, m_->getItemRecord(Table::kWeaponGet, 127));  // one per piece
    EXPECT_EQ(1u, m_->getItemRecord(Table::kAccessoryGet, 255));
    EXPECT_EQ(1u, m_->getItemRecord(Table::kCostumeGet, 127));
    EXPECT_TRUE(m_->wasEverObtained(ring));
}

TEST_F(PartyManagerRecordsTest, AnOverflowingWeaponIsPrintedAndStillCounted) {
    const FixedName sword = item(1, 9);
    ItemBag* bag = m_->itemBags().bag(1);
    // Occupying the bag's normal entries leaves the next weapon nowhere to go but the overflow,
    // which the last check confirms.
    for (std::int32_t i = 0; i < bag->getSize(); ++i) bag->setEntry(i, FixedName::fromText("taken"), 1);
    captureReports();
    EXPECT_TRUE(addItem(&sword, 1, 0));  // the landed answer of the general add
    const std::string text = reports();
    EXPECT_NE(std::string::npos, text.find("[DB] weapon over a1_009 -> ")) << text;
    EXPECT_EQ(1u, m_->getItemRecord(Table::kWeaponGet, 9));
    EXPECT_TRUE(m_->itemBags().hasOverflow(1));
}

TEST_F(PartyManagerRecordsTest, BagEntriesFilledByIndexCountAndUncount) {
    const FixedName herb = item(0, 3), ore = item(3, 4), sword = item(1, 4);
    // Two uses are counted first, so that giving one item back has something to undo and leaves 1.
    m_->countItemUse(herb);
    m_->countItemUse(herb);
    EXPECT_EQ(1, returnItemsToBag(0, 2, &herb, 1));
    EXPECT_EQ(1u, m_->getItemRecord(Table::kItemUse, 3));  // the battle's use undone
    EXPECT_EQ(0, returnItemsToBag(0, 2, &herb, 1));  // taken
    // Kind 10, a negative index and the first index past the bag with its overflow part are
    // refused with 0, like an entry that is taken.
    EXPECT_EQ(0, returnItemsToBag(10, 0, &herb, 1));
    EXPECT_EQ(0, returnItemsToBag(0, -1, &herb, 1));
    EXPECT_EQ(0, returnItemsToBag(0, m_->itemBags().getSizeWithOver(0), &herb, 1));

    EXPECT_EQ(1, addItemsCounted(3, 0, &ore, 5, 0));
    EXPECT_EQ(5u, m_->getItemRecord(Table::kMaterialGet, 4));
    // The entry already holds the ore, so this answers 0. Neither it nor the call with kind 12
    // adds to the record, which stays at 5.
    EXPECT_EQ(0, addItemsCounted(3, 0, &ore, 5, 0));
    EXPECT_EQ(0, addItemsCounted(12, 0, &ore, 5, 0));
    EXPECT_EQ(5u, m_->getItemRecord(Table::kMaterialGet, 4));

    // The count is replaced and not added to: 5 becomes 9, not 14.
    EXPECT_EQ(1, setItemCount(3, 0, 9));
    EXPECT_EQ(9, m_->itemBags().getEntry(3, 0).count);
    // These kinds are refused whatever the index, while kind 3 was accepted above.
    for (std::int32_t kind : {1, 2, 5, 8, 9, 10, -1}) EXPECT_EQ(0, setItemCount(kind, 0, 9)) << kind;
    EXPECT_EQ(0, setItemCount(3, -1, 9));

    // None of these four names is in the item sheet of this fixture, so the answer cannot depend
    // on a row being found.
    for (const char* n : {"wea_ea08", "wea_ea00", "shi_ea08", "shi_ea00"}) {
        const FixedName special = FixedName::fromText(n);
        EXPECT_TRUE(isSpecialEquipment(&special)) << n;
    }
    EXPECT_FALSE(isSpecialEquipment(&sword));
}

}  // namespace
}  // namespace vireo::db::test
