// What battles leave behind: the result record of a battle (its item drops and the monsters
// it made extinct), the result manager with the four most recent records, 32 trophy counters
// and the table of best scores per battle situation ("r_bt_score_rslt" rows) and difficulty
// 0..2, 64 records each, sorted by key. The manager is the saved section "db_bt_result"
// (version 6, revision 0, 2,920 bytes reserved, 2,819 written, big-endian; the result records
// are not saved). The battle thread fills records without the lock; copying them out takes
// the manager's lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kBattleDropCount = 16;
constexpr std::int32_t kBattleExtinctCount = 16;
constexpr std::int32_t kBattleTrophyCounters = 32;
constexpr std::int32_t kBattleScoreDifficulties = 3;
constexpr std::int32_t kBattleScoresPerDifficulty = 64;
constexpr std::int32_t kBattleResultRecords = 4;
constexpr std::int32_t kBattleResultReservedSize = 2920;
constexpr std::int32_t kBattleResultSavedSize = 2819;
constexpr std::uint8_t kDropKindAbilityBit = 0x40;

struct BattleDrop {
    FixedName item;
    std::uint8_t kind;
    std::uint8_t count;
    std::uint8_t value;
};

class DatabaseBattleResult {
public:
    DatabaseBattleResult() { reset(); }
    // Zeroes everything but the first word.
    void reset();
    // Renames drop index when 0 <= index < the drop count; otherwise nothing.
    void setDropItemName(std::int32_t index, const FixedName& name);
    // Stores the name while fewer than 16 are stored; the 17th is reported and dropped.
    void addExtinctMonster(const FixedName& name);
    // Adds or merges a drop of an "r_item" row; an unknown item or a 17th entry is reported
    // and changes nothing.
    void addDrop(const FixedName& item, std::uint8_t count, std::uint8_t value, std::uint8_t kind);
    // Orders drops by their item's category group, then by its sort number.
    void sortDrops();

    std::int32_t getDropCount() const { return dropCount_; }
    const BattleDrop& getDrop(std::int32_t index) const { return drops_[index]; }  // 0..15
    std::int32_t getExtinctCount() const { return extinctCount_; }
    const FixedName& getExtinctMonster(std::int32_t index) const { return extinct_[index]; }  // 0..15
    std::uint32_t getFirstWord() const { return first_; }
    void setFirstWord(std::uint32_t value) { first_ = value; }

    // What the result screen shows of the battle (or of the run, for the time).
    FixedName scoreName;          // the scene's score row; empty when it has none
    std::int32_t resultTimeMs;    // battle time less paused time, added up
    std::int32_t score;
    std::int32_t bestScore;       // the larger of the stored best and score
    std::int32_t dovin;           // the second reward figure; nothing writes it yet
    std::uint8_t grade;
    std::uint8_t difficulty;
    std::uint8_t newRecord;
    std::int32_t outcome;         // 1 won, 2 lost, 3 the scene's own ending
    std::int32_t percent;         // GP gained in hundredths of a cost unit

private:
    std::uint32_t first_ = 0;  // not touched by reset
    std::uint8_t dropCount_;
    BattleDrop drops_[kBattleDropCount];
    std::uint8_t extinctCount_;
    FixedName extinct_[kBattleExtinctCount];
};

class DatabaseBattleTrophyInfo {
public:
    void setCounter(std::int32_t index, std::uint32_t value);  // 0..31; others ignored
    std::uint32_t getCounter(std::int32_t index) const;        // 0 outside 0..31
    void clear();

private:
    std::uint32_t counters_[kBattleTrophyCounters] = {};
};

struct BattleScore {
    std::int32_t key;  // battle situation id
    std::uint8_t mark;
    std::uint8_t difficulty;
    std::int32_t value;
    std::int32_t value2;
};

class DatabaseBattleResultManager : public Gf::SaveDataSerializer {
public:
    // Creates the manager once, then clears the trophy counters and the scores.
    static void createInstance();
    static DatabaseBattleResultManager* instance();  // null before createInstance
    // Clears trophies, scores and results when the manager exists.
    static void resetForNewGame();

    void resetResults();
    void clearScores();
    // A current index of 4 (a full run) stops the program.
    DatabaseBattleResult& currentResult();
    std::int32_t getCurrentIndex() const { return current_; }
    // The current index, then one further (the record operations check the bound).
    std::int32_t advanceCurrent() { return current_++; }
    // Copies the current record; 1.
    std::int32_t copyCurrentResult(DatabaseBattleResult* out);
    // Copies the record before the current one; false (out unchanged) at index 0.
    bool copyPreviousResult(DatabaseBattleResult* out);
    // The kept first word of record index (0..3), and of every record.
    std::uint32_t firstWordOf(std::int32_t index) const { return results_[index].getFirstWord(); }
    void setFirstWords(std::uint32_t value) {
        for (DatabaseBattleResult& r : results_) r.setFirstWord(value);
    }
    DatabaseBattleTrophyInfo& trophies() { return trophies_; }
    // The lock around additions to the current record.
    ThreadUtil::MutexEx* lock() { return &lock_; }

    // Null for an unknown key or a difficulty above 2 (reported).
    BattleScore* findScore(std::int32_t key, std::int32_t difficulty);
    // A new key also sets menu unlock bit 2 with its new-unlock mark while the menu record exists.
    void setScore(std::int32_t key, std::int32_t value, std::int32_t value2, std::uint8_t mark,
                  std::int32_t difficulty);
    // A fresh record (999999, 0, 15) for every "r_bt_score_rslt" row in each difficulty.
    void resetScores();
    // rows: rows with u1LastOne set; found: those with a record in any difficulty.
    void countScores(std::int32_t* rows, std::int32_t* found);
    std::int32_t getScoreCompletion();
    std::int32_t getScoreCount(std::int32_t difficulty) const;  // 0 outside 0..2

    // The saved form: exactly 2,819 bytes into out (the written size; -1 when capacity is
    // smaller). Reading takes the same form; a record count above 64 reads as 64, with a
    // report; false (nothing changed) when size is short.
    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 6; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return kBattleResultReservedSize; }
    void getName(FixedName* out) override { *out = FixedName::fromText("db_bt_result"); }

private:
    DatabaseBattleResultManager();
    ~DatabaseBattleResultManager() override;
    friend struct BattleResultManagerTesting;

    std::int32_t current_ = 0;
    DatabaseBattleResult results_[kBattleResultRecords];
    std::uint8_t scoreCounts_[kBattleScoreDifficulties] = {};
    BattleScore scores_[kBattleScoreDifficulties][kBattleScoresPerDifficulty] = {};
    DatabaseBattleTrophyInfo trophies_;
    ThreadUtil::MutexEx lock_;
};

// Over the rows of "r_bt_score_rslt" in row order: the boss index (u8SaveIndex) of the first
// row whose battle id matches, and the battle id of the first row whose boss index matches;
// -1 when no row does (a battle id may itself be -1: scoreRowHasBoss tells them apart).
std::int32_t scoreRowBossIndex(std::int32_t battleId);
std::int32_t scoreRowBattleId(std::int32_t bossIndex);
bool scoreRowHasBoss(std::int32_t bossIndex);

// The record operations of a battle's end. Each takes the manager's lock for its own effect
// (the battle may hold its own lock first); taking it while this thread already holds it, a
// missing manager, or a current index of 4 or more stops the program.
void resetBattleResults();
void setBattleResultScoreName(const FixedName& name);
void addBattleResultTime(std::int32_t ms);
void setBattleResultScore(std::int32_t points);
void setBattleResultBestScore(std::int32_t points);
void setBattleResultNewRecord(std::uint8_t flag);
void setBattleResultOutcome(std::int32_t result);
// Renames item index when 0 <= index < the item count; otherwise nothing.
void setBattleResultItemName(std::int32_t index, const FixedName& name);
void sortBattleResultItems();  // with at least 2 items
void setBattleResultGrade(std::uint8_t grade);
void setBattleResultDifficulty(std::uint8_t difficulty);
void setBattleResultPercent(std::int32_t value);
void addBattleResultExtinct(const FixedName& name);
// Adds an item to the current record (merging as addDrop does).
void addBattleResultItem(const FixedName& item, std::uint8_t count, std::uint8_t value, std::uint8_t kind);
// A copy of the current record, taken under the lock.
DatabaseBattleResult copyBattleResult();
// The current index, then moves on to the next record.
std::int32_t advanceBattleResult();
// The battles fought: the word the records' reset keeps (the current record's; -1 without a
// manager). Setting it stores it in every record, so that the count goes on from whichever
// record the next battle fills.
std::int32_t getBattleCount();
void setBattleCount(std::int32_t count);
// The stored best of the scene at the difficulty; null when none, or (reported) for a
// difficulty outside 0..2.
const BattleScore* findBattleBestScore(std::int32_t scene, std::int32_t difficulty);
void updateBattleBestScore(std::int32_t scene, std::int32_t points, std::int32_t seconds, std::uint8_t grade,
                           std::int32_t difficulty);
// Scored rows (u1LastOne) with a best record in any difficulty; all scored rows into rows.
std::int32_t countScoredBattleScenes(std::int32_t* rows = nullptr);
// The name (sTitleId) of the first "r_bt_score_rslt" row of the scene; false when none.
bool findScoreResultName(std::int32_t scene, FixedName* out);

// A rank into its tier and stars: at most 0 gives tier 0 and no stars; otherwise tier
// (rank - 1) / 5 and stars rank - 5 * tier, 1 to 5.
void splitRank(std::int32_t* tier, std::int32_t* stars, std::int32_t rank);

namespace testing {
void destroyBattleResultManager();
}  // namespace testing

}  // namespace vireo::db
