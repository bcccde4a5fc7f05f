// Battle result records, the result manager's copies, the score table and the saved section
// "db_bt_result", over item and score sheets written with vireo-pack's sheet writer.
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/menu/DatabaseMenu.h>

#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"
#include "../MemorySaveCreator.h"

namespace vireo::db::test {
namespace {

// Gives each test a new result manager on top of the sheet setup. Scores, trophies and the run's
// records live in that single instance, so a test would otherwise see what the one before it left.
class BattleResultTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        DatabaseBattleResultManager::createInstance();
        // A plain pointer to the shared instance, kept for short access. TearDown destroys the
        // instance, so the fixture does not delete the pointer.
        manager_ = DatabaseBattleResultManager::instance();
    }
    void TearDown() override {
        // The manager goes before the sheet environment it was created in, the reverse of SetUp.
        testing::destroyBattleResultManager();
        DbSheetTest::TearDown();
    }
    // One row of "r_item". The category decides the group a drop is sorted into and whether it
    // counts as an ability; the sort number orders drops within a group.
    static Row item(const char* id, int category, int sort) {
        return {id,
                {{"u8ItemCategory", std::to_string(category)},
                 {"u16SortCategoryByCategory", std::to_string(sort)}}};
    }
    // One row of "r_bt_score_rslt". The situation number is the key scores are stored under, and
    // lastOne marks the rows that count toward completion.
    static Row score(const char* id, int situation, int lastOne) {
        return {
            id,
            {{"i18BattleSituationId", std::to_string(situation)}, {"u1LastOne", std::to_string(lastOne)}}};
    }
    DatabaseBattleResultManager* manager_ = nullptr;
};

TEST_F(BattleResultTest, ExtinctMonstersAndDropNamesStayWithinTheirTables) {
    DatabaseBattleResult result;
    result.setFirstWord(77);
    captureReports();
    // Seventeen names go into a table of 16. The last one is reported and dropped, and "m15" keeps
    // the final place.
    for (int i = 0; i < 17; ++i) result.addExtinctMonster(name(("m" + std::to_string(i)).c_str()));
    EXPECT_EQ(count(reports(), "このバトルで絶滅したモンスターが定数を超えています"), 1u);
    EXPECT_EQ(result.getExtinctCount(), 16);
    EXPECT_EQ(result.getExtinctMonster(15), name("m15"));

    // addDrop looks the item up in this sheet, so the row must exist before the call.
    addSheet("r_item", {item("potion", 0, 1)});
    result.addDrop(name("potion"), 1, 0, 0);
    result.setDropItemName(1, name("ether"));  // at the drop count: nothing
    result.setDropItemName(-1, name("ether"));
    EXPECT_EQ(result.getDrop(0).item, name("potion"));
    // Renaming does no such lookup: "ether" has no row in the sheet and is still accepted.
    result.setDropItemName(0, name("ether"));
    EXPECT_EQ(result.getDrop(0).item, name("ether"));

    result.reset();
    EXPECT_EQ(result.getExtinctCount(), 0);
    EXPECT_EQ(result.getDropCount(), 0);
    // reset() empties the lists but leaves the first word as it was.
    EXPECT_EQ(result.getFirstWord(), 77u);
}

TEST_F(BattleResultTest, DropsMergeByKindAndAbilitiesAlwaysGetTheirOwnEntry) {
    addSheet("r_item", {item("potion", 0, 5), item("sword", 1, 1), item("abl", 5, 1), item("gem", 3, 2)});
    DatabaseBattleResult result;
    captureReports();
    // An item without a row in the sheet is reported and no entry is made.
    result.addDrop(name("ghost"), 1, 0, 0);
    EXPECT_EQ(count(reports(), "アイテムＩＤ<ghost>が定義されていません"), 1u);
    EXPECT_EQ(result.getDropCount(), 0);

    result.addDrop(name("potion"), 2, 9, 0);
    result.addDrop(name("potion"), 3, 1, 1);  // kinds 0 and 1 merge as kind 0
    ASSERT_EQ(result.getDropCount(), 1);
    // The counts add up, 2 + 3 = 5, while the value stays that of the first drop: 9, not 1.
    EXPECT_EQ(result.getDrop(0).kind, 0);
    EXPECT_EQ(result.getDrop(0).count, 5);
    EXPECT_EQ(result.getDrop(0).value, 9);
    result.addDrop(name("potion"), 1, 0, 2);  // another kind: a new entry
    EXPECT_EQ(result.getDropCount(), 2);

    // Category 5 marks an ability. Two identical ability drops stay apart, where two potions of
    // the same kind would have merged into one entry.
    result.addDrop(name("abl"), 1, 0, 5);
    result.addDrop(name("abl"), 1, 0, 5);
    ASSERT_EQ(result.getDropCount(), 4);
    // The stored kind carries an extra bit for abilities, so it does not compare equal to the
    // plain 5 that was passed in.
    EXPECT_EQ(result.getDrop(3).kind, 5 | kDropKindAbilityBit);

    // Four entries plus 12 more fill the table to its 16.
    for (int i = 0; i < 12; ++i) result.addDrop(name("abl"), 1, 0, 5);
    EXPECT_EQ(result.getDropCount(), 16);
    // Empties the captured reports, so the count below covers just the drop that no longer fits.
    reports();
    result.addDrop(name("abl"), 1, 0, 5);
    EXPECT_EQ(count(reports(), "アイテムドロップの種類が最大数(16)に達しました"), 1u);
    EXPECT_EQ(result.getDropCount(), 16);
}

TEST_F(BattleResultTest, SortOrdersByCategoryGroupThenSortNumber) {
    // Groups: category 3 -> 7, 1 -> 2, 0 -> 0, 5 -> -2, 7 -> 1.
    addSheet("r_item", {item("gem", 3, 1), item("swordB", 1, 9), item("swordA", 1, 4), item("potion", 0, 7),
                        item("abl", 5, 3), item("misc", 7, 1)});
    DatabaseBattleResult result;
    // The order of insertion is mixed on purpose, so neither the groups nor the two swords are in
    // order before the sort.
    for (const char* n : {"gem", "swordB", "potion", "abl", "swordA", "misc"})
        result.addDrop(name(n), 1, 0, 0);
    result.sortDrops();
    std::vector<std::string> order;
    for (int i = 0; i < result.getDropCount(); ++i) order.push_back(result.getDrop(i).item.c_str());
    // The group decides first: "potion" with sort number 7 comes before "misc" with 1, because
    // group 0 is below group 1. Within group 2 the sort number decides, and swordA with 4 goes
    // before swordB with 9.
    EXPECT_EQ(order, (std::vector<std::string>{"abl", "potion", "misc", "swordA", "swordB", "gem"}));
}

TEST_F(BattleResultTest, CopiesTakeTheCurrentRecordAndRefuseAPreviousAtIndexZero) {
    manager_->currentResult().addExtinctMonster(name("m1"));
    DatabaseBattleResult out;
    EXPECT_EQ(manager_->copyCurrentResult(&out), 1);
    EXPECT_EQ(out.getExtinctCount(), 1);
    DatabaseBattleResult untouched;
    untouched.addExtinctMonster(name("keep"));
    // At index 0 there is no earlier battle in the run. The call answers false and leaves the
    // caller's record as it was, which the name "keep" shows.
    EXPECT_FALSE(manager_->copyPreviousResult(&untouched));
    EXPECT_EQ(untouched.getExtinctMonster(0), name("keep"));
    DatabaseBattleResultManager::resetForNewGame();
    manager_->copyCurrentResult(&out);
    EXPECT_EQ(out.getExtinctCount(), 0);
}

// The arguments of setScore are key, value, value2, mark and difficulty. Each difficulty has its
// own table, kept in key order so that a key can be searched for.
TEST_F(BattleResultTest, ScoresUpdateInPlaceStaySortedAndRefuseThe65th) {
    manager_->setScore(30, 100, 1, 2, 0);
    manager_->setScore(10, 200, 1, 2, 0);
    manager_->setScore(20, 300, 1, 2, 0);
    // The key is already there, so its record is overwritten even though the new value is lower,
    // and the count stays at 3.
    manager_->setScore(20, 50, 7, 3, 0);
    EXPECT_EQ(manager_->getScoreCount(0), 3);
    BattleScore* s = manager_->findScore(20, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value, 50);
    EXPECT_EQ(s->value2, 7);
    EXPECT_EQ(s->mark, 3);
    EXPECT_EQ(manager_->findScore(20, 1), nullptr);
    // 15 lies between two stored keys; the search must answer null and not a neighbour.
    EXPECT_EQ(manager_->findScore(15, 0), nullptr);

    // The keys go down from 100, so each new one has to be put in front of the others. Sixty-four
    // of them end at 100 - 63 = 37.
    for (int key = 100; manager_->getScoreCount(1) < kBattleScoresPerDifficulty; --key)
        manager_->setScore(key, 1, 0, 0, 1);
    captureReports();
    // This key would go at the end of a full table. It is reported and refused, and no stored
    // record gives way to it.
    manager_->setScore(1000, 1, 0, 0, 1);
    EXPECT_EQ(count(reports(), "スコア記録最大数に達しています。必要であれば増やしてもらってください"), 1u);
    EXPECT_EQ(manager_->findScore(1000, 1), nullptr);
    EXPECT_NE(manager_->findScore(37, 1), nullptr);  // the smallest key inserted, now first

    // Difficulties run from 0 to 2. A lookup with 3 is reported and answers null.
    EXPECT_EQ(manager_->findScore(10, 3), nullptr);
    EXPECT_EQ(count(reports(), "難易度の指定がおかしいです。(3)"), 1u);
    manager_->setScore(10, 1, 0, 0, 3);  // nothing, silently
    EXPECT_EQ(count(reports(), "難易度"), 0u);
}

TEST_F(BattleResultTest, ANewScoreSetsMenuUnlockBit2WithItsMarkOnlyWhileTheMenuRecordExists) {
    manager_->setScore(5, 1, 0, 0, 0);  // no menu record: nothing to mark, nothing breaks
    EXPECT_EQ(manager_->getScoreCount(0), 1);
    DatabaseMenu::createInstance();
    MenuData& menu = DatabaseMenu::instance()->data();
    // Key 5 was stored before the menu record existed, so this call updates a record and does not
    // add one. Unlocking depends on adding one.
    manager_->setScore(5, 2, 0, 0, 0);  // an update in place unlocks nothing
    EXPECT_FALSE(isUnlockBitA(2));
    EXPECT_EQ(menu.menuFlags & (1u << 8), 0u);
    // A new key in another difficulty does unlock: it sets unlock bit 2 and, with it, bit 8 of the
    // menu flags.
    manager_->setScore(6, 2, 0, 0, 2);
    EXPECT_TRUE(isUnlockBitA(2));
    EXPECT_NE(menu.menuFlags & (1u << 8), 0u);
    EXPECT_EQ(menu.unlockBitsA[0], 1u << 2);  // no other unlock bit
    // This test created the menu record itself, and the fixture's TearDown does not remove it.
    DatabaseMenu::destroyInstance();
}

TEST_F(BattleResultTest, ResetScoresFillsEveryRowAndCompletionCountsFlaggedRows) {
    EXPECT_EQ(manager_->getScoreCompletion(), 100);  // no sheet, no flagged rows
    // Two of the three rows are flagged, so completion is measured against 2 and "mid" does not
    // count.
    addSheet("r_bt_score_rslt", {score("boss1", 5, 1), score("boss2", -7, 1), score("mid", 9, 0)});
    EXPECT_EQ(manager_->getScoreCompletion(), 0);
    manager_->setScore(-7, 10, 0, 1, 2);
    // A score in a single difficulty is enough for its row: 1 of 2 flagged rows gives 50 percent.
    EXPECT_EQ(manager_->getScoreCompletion(), 50);
    manager_->resetScores();
    // The fill covers the unflagged key 9 too, and all three difficulties, with the value 999999
    // and the mark 15.
    for (int key : {5, -7, 9})
        for (int d = 0; d < 3; ++d) {
            BattleScore* s = manager_->findScore(key, d);
            ASSERT_NE(s, nullptr) << key << " " << d;
            EXPECT_EQ(s->value, 999999);
            EXPECT_EQ(s->mark, 15);
        }
    std::int32_t rows = 0, found = 0;
    manager_->countScores(&rows, &found);
    EXPECT_EQ(rows, 2);
    // Scores are counted by row and not by difficulty: "boss1" and "boss2" now have three records
    // each and still count as two.
    EXPECT_EQ(found, 2);
    EXPECT_EQ(manager_->getScoreCompletion(), 100);
}

TEST_F(BattleResultTest, SavedFormIsExactAndReadsBackEqual) {
    manager_->trophies().setCounter(0, 0x01020304u);
    manager_->trophies().setCounter(31, 7);
    manager_->setScore(-5, 123456, -2, 4, 0);
    manager_->setScore(70000, 1, 2, 3, 2);
    // The buffer is larger than the form and filled with 0xEE, so a byte written past the end
    // would show.
    std::vector<std::uint8_t> bytes(kBattleResultReservedSize, 0xEE);
    // 32 counters of 4 bytes make 128, and each of the 3 difficulties takes a count byte plus 64
    // records of 14 bytes, or 897: 128 + 3 * 897 = 2819.
    ASSERT_EQ(manager_->writeSavedForm(bytes.data(), std::int32_t(bytes.size())), 2819);
    EXPECT_EQ(bytes[0], 0x01);  // big-endian
    EXPECT_EQ(bytes[3], 0x04);
    EXPECT_EQ(bytes[128], 1);  // difficulty 0 holds one record
    EXPECT_EQ(bytes[2819], 0xEE);
    // One byte too few, and the writer answers -1 in place of a size.
    EXPECT_EQ(manager_->writeSavedForm(bytes.data(), 2818), -1);

    // Clears counters and scores, so what is found after the read can only come from the bytes.
    DatabaseBattleResultManager::resetForNewGame();
    EXPECT_EQ(manager_->findScore(-5, 0), nullptr);
    ASSERT_TRUE(manager_->readSavedForm(bytes.data(), 2819));
    EXPECT_EQ(manager_->trophies().getCounter(0), 0x01020304u);
    EXPECT_EQ(manager_->trophies().getCounter(31), 7u);
    BattleScore* s = manager_->findScore(-5, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value, 123456);
    EXPECT_EQ(s->value2, -2);
    EXPECT_NE(manager_->findScore(70000, 2), nullptr);
    std::vector<std::uint8_t> again(2819);
    manager_->writeSavedForm(again.data(), 2819);
    // The second writing must match byte for byte, including the places of records that are not in
    // use.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
    captureReports();
    // A form one byte short is refused as a whole, with a report.
    EXPECT_FALSE(manager_->readSavedForm(bytes.data(), 2818));
    EXPECT_EQ(count(reports(), "not read"), 1u);
}

TEST_F(BattleResultTest, SectionSavesAndLoadsThroughASaveImage) {
    manager_->trophies().setCounter(5, 0xA0B0C0D0u);
    manager_->setScore(42, 7, 8, 9, 2);
    MemoryCreator creator;
    ASSERT_TRUE(creator.registerSerializer(manager_));
    std::int32_t result = 0;
    // Saving goes on over several calls; 0 means it is not finished yet. The limit of 100 makes a
    // save that never ends fail the test and not hang it.
    for (int i = 0; i < 100 && result == 0; ++i) result = creator.updateSave();
    ASSERT_EQ(result, 1);
    const std::uint8_t* header = creator.disk.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header)), "db_bt_result");
    EXPECT_EQ(header[19], 6);     // version
    EXPECT_EQ(header[23], 0);     // revision
    // The size is stored big-endian: 0x0B68 = 2920, the reserved size and not the 2819 bytes in
    // use.
    EXPECT_EQ(header[30], 0x0B);  // area of 2,920 bytes
    EXPECT_EQ(header[31], 0x68);
    const std::uint8_t* area = header + 32;
    // The area follows the 32-byte header and starts with the counters. Counter 5 begins at byte
    // 20, with its highest byte first.
    EXPECT_EQ(area[5 * 4], 0xA0);
    // 2,819 bytes written: the area's tail stays zero.
    for (int i = kBattleResultSavedSize; i < kBattleResultReservedSize; ++i) ASSERT_EQ(area[i], 0) << i;

    // Memory is cleared before loading, so the values checked below must come from the saved
    // image.
    DatabaseBattleResultManager::resetForNewGame();
    result = 0;
    for (int i = 0; i < 100 && result == 0; ++i) result = creator.updateLoad();
    ASSERT_EQ(result, 1);
    EXPECT_EQ(manager_->trophies().getCounter(5), 0xA0B0C0D0u);
    ASSERT_NE(manager_->findScore(42, 2), nullptr);
    EXPECT_EQ(manager_->findScore(42, 2)->value2, 8);
    // Taken out by hand because TearDown destroys the manager, and the creator should not be
    // holding it by then.
    creator.unregisterSerializer(manager_);
}

TEST_F(BattleResultTest, CountByteAboveTheTableReadsAs64WithAReport) {
    std::vector<std::uint8_t> bytes(2819, 0);
    bytes[128] = 200;  // difficulty 0's count
    // Keys ascending in every place so the search has a sorted table.
    for (int i = 0; i < 64; ++i) bytes[129 + i * 14 + 3] = std::uint8_t(i + 1);
    captureReports();
    // A count of 200 does not make the read fail. It is cut to the table's 64, and the search then
    // stays within those records.
    ASSERT_TRUE(manager_->readSavedForm(bytes.data(), 2819));
    EXPECT_EQ(count(reports(), "claims 200 score records"), 1u);
    EXPECT_EQ(manager_->getScoreCount(0), 64);
    EXPECT_NE(manager_->findScore(64, 0), nullptr);
    EXPECT_EQ(manager_->findScore(65, 0), nullptr);
    manager_->setScore(500, 1, 0, 0, 0);  // full: refused, nothing written past the table
    EXPECT_EQ(manager_->getScoreCount(0), 64);
}

TEST_F(BattleResultTest, RecordOperationsFillTheCurrentRecordAndResetClearsTheRun) {
    addSheet("r_item", {item("potion", 1, 1)});
    setBattleResultScoreName(FixedName::fromText("boss1"));
    addBattleResultTime(1500);
    // Times add up where the other setters overwrite: 1500 + 2500 = 4000.
    addBattleResultTime(2500);  // added up until the next reset
    setBattleResultScore(321);
    setBattleResultBestScore(400);
    setBattleResultNewRecord(1);
    setBattleResultOutcome(1);
    setBattleResultGrade(7);
    setBattleResultDifficulty(2);
    setBattleResultPercent(55);
    addBattleResultItem(FixedName::fromText("potion"), 2, 0, 0);
    setBattleResultItemName(1, FixedName::fromText("other"));  // index == item count: nothing
    addBattleResultExtinct(FixedName::fromText("wolf"));
    DatabaseBattleResult r = copyBattleResult();
    EXPECT_STREQ(r.scoreName.c_str(), "boss1");
    EXPECT_EQ(r.resultTimeMs, 4000);
    EXPECT_EQ(r.score, 321);
    EXPECT_EQ(r.bestScore, 400);
    EXPECT_EQ(r.newRecord, 1);
    EXPECT_EQ(r.outcome, 1);
    EXPECT_EQ(r.grade, 7);
    EXPECT_EQ(r.difficulty, 2);
    EXPECT_EQ(r.percent, 55);
    ASSERT_EQ(r.getDropCount(), 1);
    EXPECT_STREQ(r.getDrop(0).item.c_str(), "potion");
    EXPECT_EQ(r.getExtinctCount(), 1);

    // advanceBattleResult answers the index of the record just finished, not that of the new one.
    EXPECT_EQ(advanceBattleResult(), 0);
    EXPECT_EQ(manager_->getCurrentIndex(), 1);
    EXPECT_EQ(copyBattleResult().score, 0);  // the next battle writes the next record
    // Goes back to record 0 and clears it as well. Otherwise the copy below would still show the
    // score 321 from the first battle.
    resetBattleResults();
    EXPECT_EQ(manager_->getCurrentIndex(), 0);
    r = copyBattleResult();
    EXPECT_TRUE(r.scoreName.isEmpty());
    EXPECT_EQ(r.resultTimeMs, 0);
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.outcome, 0);
    EXPECT_EQ(r.getDropCount(), 0);
    EXPECT_EQ(r.getExtinctCount(), 0);
}

// The count of battles fought goes on across the records of a run and their reset; a negative
// count is refused.
TEST_F(BattleResultTest, TheBattleCountGoesOnFromRecordToRecordAndThroughTheReset) {
    EXPECT_EQ(getBattleCount(), 0);
    for (int i = 0; i < 3; ++i) {
        // The count is written to the current record before advancing, so each step shows that the
        // next record takes it over: 1, 2, 3.
        setBattleCount(getBattleCount() + 1);
        advanceBattleResult();
    }
    EXPECT_EQ(getBattleCount(), 3);
    resetBattleResults();
    EXPECT_EQ(getBattleCount(), 3);
    setBattleCount(-5);
    EXPECT_EQ(getBattleCount(), 3);
    // Four steps take the index past the last record, where there is no current one to read.
    for (int i = 0; i < 4; ++i) advanceBattleResult();
    EXPECT_EQ(getBattleCount(), 3);  // a full run reads its last record's
}

TEST_F(BattleResultTest, AFifthRecordInOneRunOrANestedLockStopsTheProgram) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(advanceBattleResult(), i);
    // Advancing past the fourth record is allowed; the program stops when something then uses the
    // current record.
    EXPECT_DEATH(setBattleResultScore(1), "more than 4 battles in one run");
    // A full run has no current record to copy either.
    DatabaseBattleResult out;
    EXPECT_DEATH(manager_->copyCurrentResult(&out), "more than 4 battles in one run");
    EXPECT_TRUE(manager_->copyPreviousResult(&out));  // the fourth stays readable
    // The run must be reset first, or the next call could stop for being full and not for the
    // lock.
    resetBattleResults();
    EXPECT_DEATH(
        {
            ThreadUtil::MutexExLock held(manager_->lock());
            setBattleResultScore(1);
        },
        "already held");
}

TEST_F(BattleResultTest, BestScoresAndScoredScenesGoThroughTheManager) {
    addSheet("r_bt_score_rslt", {{"boss1", {{"sTitleId", "sc_boss1"}, {"i18BattleSituationId", "5"}, {"u1LastOne", "1"}}},
                                 {"boss2", {{"i18BattleSituationId", "-7"}, {"u1LastOne", "1"}}},
                                 score("mid", 9, 0)});
    // Starts with a wrong name to show that a row that is found but has no title clears it and
    // does not leave the old text.
    FixedName name = FixedName::fromText("stale");
    EXPECT_TRUE(findScoreResultName(5, &name));
    EXPECT_STREQ(name.c_str(), "sc_boss1");
    // "boss2" has no title, so the call succeeds with an empty name. The result tells whether a
    // row exists, not whether it has a name.
    EXPECT_TRUE(findScoreResultName(-7, &name));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(findScoreResultName(6, &name));

    EXPECT_EQ(findBattleBestScore(5, 1), nullptr);
    // The same order as setScore: key, value, value2, mark, difficulty.
    updateBattleBestScore(5, 900, 61, 4, 1);
    const BattleScore* best = findBattleBestScore(5, 1);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->value, 900);
    EXPECT_EQ(best->value2, 61);
    EXPECT_EQ(best->mark, 4);
    EXPECT_EQ(findBattleBestScore(5, 3), nullptr);
    EXPECT_EQ(count(reports(), "難易度の指定がおかしいです。(3)"), 1u);

    std::int32_t rows = 0;
    // The result is the number of flagged rows with a score, and the pointer receives the number
    // of flagged rows: 1 of 2 here. The pointer may be left out, as in the last check.
    EXPECT_EQ(countScoredBattleScenes(&rows), 1);
    EXPECT_EQ(rows, 2);
    updateBattleBestScore(9, 10, 1, 1, 0);  // an unscored row counts nothing
    EXPECT_EQ(countScoredBattleScenes(), 1);
}

}  // namespace
}  // namespace vireo::db::test
