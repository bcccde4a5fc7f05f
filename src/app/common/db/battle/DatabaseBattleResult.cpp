/*
 * Gathers what a battle yields (time, scores, drops, extinct monsters) into a small table of
 * records, and keeps score records per difficulty that are saved together with the trophy
 * counters. The free functions near the end lock the manager through ResultLock and work on the
 * record at current_. Scores stay sorted by key within a difficulty, which both search and
 * insertion rely on. The sheet "r_bt_score_rslt" says which scenes have a score. createInstance
 * has to run before the record operations, since ResultLock stops the program when there is no
 * manager.
 */
#include "DatabaseBattleResult.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "DatabaseDatasheetInfo.h"
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/menu/DatabaseMenu.h>

namespace vireo::db {
namespace {
constexpr std::int32_t kScoreUnlockBit = 2;

constexpr const char* kSource = "src/app/common/db/DatabaseBattleResult";
constexpr std::uint32_t kRoleBattlePlanner = 19;
constexpr std::uint32_t kRoleProgrammer = 22;
// The value, and below it the mark, that resetScores stores for a scene; value2 starts at 0 there.
constexpr std::int32_t kFreshValue = 999999;
constexpr std::uint8_t kFreshMark = 15;
// Key 4, mark 1, difficulty 1, value 4 and value2 4 bytes: 14 packed bytes, whatever padding
// BattleScore has in memory.
constexpr std::int32_t kScoreRecordBytes = 14;

std::atomic<DatabaseBattleResultManager*> gManager{nullptr};

// High byte first, so the saved form does not depend on the machine's byte order: 0x01020304 is
// written as 01 02 03 04.
void putU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

std::uint32_t getU32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The rows of "r_bt_score_rslt", read under the data-sheet manager's lock.
template <class F>
void forEachScoreRow(F f) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (manager == nullptr) return;
    // Built on the first call and kept; each callback type has its own copy, because the static
    // belongs to the template instance.
    static const SheetFields layouts(ds::schema::kBtScoreRsltFields,
                                     std::uint32_t(std::size(ds::schema::kBtScoreRsltFields)));
    constexpr std::size_t kSituation = fieldIndex(ds::schema::kBtScoreRsltFields, "i18BattleSituationId");
    constexpr std::size_t kLastOne = fieldIndex(ds::schema::kBtScoreRsltFields, "u1LastOne");
    constexpr std::size_t kSaveIndex = fieldIndex(ds::schema::kBtScoreRsltFields, "u8SaveIndex");
    constexpr std::size_t kTitle = fieldIndex(ds::schema::kBtScoreRsltFields, "sTitleId");
    const ds::Datasheet* sheet = manager->find(FixedName::fromText("r_bt_score_rslt"));
    if (sheet == nullptr || !sheet->hasBody()) return;
    const ds::DatasheetBody& body = sheet->body();
    std::uint32_t size = 0;
    // The walk has no early exit, so a callback that wants the first match has to remember that it
    // has seen one.
    for (std::int32_t row = 0; row < body.getRowCount(); ++row) {
        const std::uint8_t* data = body.getRowData(row, &size);
        // Rows shorter than the layout would be read past their end.
        if (data == nullptr || size < 12) continue;
        // The callback gets the situation id (used as the score key), the last-one flag, the save
        // index and the title text, in that order.
        f(field::readSigned(data, layouts[kSituation]), field::readUnsigned(data, layouts[kLastOne]) != 0,
          std::int32_t(field::readUnsigned(data, layouts[kSaveIndex])),
          sheet->text(ds::readRecordWord(data, layouts[kTitle].word)));
    }
}

}  // namespace

// DatabaseBattleResult -------------------------------------------------------------------

void DatabaseBattleResult::reset() {
    scoreName = FixedName();
    resultTimeMs = score = bestScore = dovin = 0;
    grade = difficulty = newRecord = 0;
    outcome = percent = 0;
    dropCount_ = 0;
    std::memset(drops_, 0, sizeof(drops_));
    extinctCount_ = 0;
    std::memset(extinct_, 0, sizeof(extinct_));
}

// Renames an existing entry and leaves its count, kind and value alone. An index at or past
// dropCount_ is ignored, so this cannot add an entry, and two entries given the same name are not
// merged.
void DatabaseBattleResult::setDropItemName(std::int32_t index, const FixedName& name) {
    if (index < 0 || index >= dropCount_) return;
    drops_[index].item = name;
}

// Names are not compared, so the same monster added twice takes two places. When the table is full
// the name is reported and dropped.
void DatabaseBattleResult::addExtinctMonster(const FixedName& name) {
    if (extinctCount_ >= kBattleExtinctCount) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                         "このバトルで絶滅したモンスターが定数を超えています");
        return;
    }
    extinct_[extinctCount_++] = name;
}

// An item missing from the item sheet is reported and not added. Abilities get an entry of their
// own for each call; other items are stacked onto an entry of the same item where the kinds allow
// it.
void DatabaseBattleResult::addDrop(const FixedName& item, std::uint8_t count, std::uint8_t value,
                                   std::uint8_t kind) {
    const std::uint8_t* row = findResidentRow(kSheetItem, item);
    if (row == nullptr) {
        reportDebugError(nullptr, kSource, 52, kRoleBattlePlanner, "アイテムＩＤ<%s>が定義されていません",
                         item.c_str());
        return;
    }
    // Category 5 (abilities) is the only one whose group reads -2.
    const bool ability = ItemRow(row).getCategory() == -2;
    std::uint8_t entryKind = kind;
    if (ability) {
        entryKind = std::uint8_t(kind | kDropKindAbilityBit);
    } else {
        for (std::int32_t i = 0; i < dropCount_; ++i) {
            BattleDrop& drop = drops_[i];
            if (drop.item != item) continue;
            if (drop.kind != kind) {
                // Kinds 0 and 1 may share an entry, which then becomes kind 0: an entry of kind 0
                // with count 2 that receives 3 of kind 1 ends as kind 0 with count 5.
                const bool plainAndWeapon = (drop.kind == 0 && kind == 1) || (drop.kind == 1 && kind == 0);
                if (!plainAndWeapon) break;  // another kind: a new entry
                drop.kind = 0;
            }
            // Stacking adds up the counts alone; the entry keeps the value it was created with,
            // and the new drop's value is discarded.
            drop.count = std::uint8_t(drop.count + count);
            return;
        }
    }
    // Tested after the stacking loop, so a full table can still take more of an item it already
    // holds.
    if (dropCount_ >= kBattleDropCount) {
        reportDebugError(nullptr, kSource, 96, kRoleBattlePlanner,
                         "アイテムドロップの種類が最大数(%d)に達しました", kBattleDropCount);
        return;
    }
    // The entry's fields run item, kind, count, value, while the parameters run count, value,
    // kind; all three are bytes, so a swap would compile.
    drops_[dropCount_++] = BattleDrop{item, entryKind, count, value};
}

// Orders the drops by category, then by sort category. The sort is stable, so drops with equal
// keys stay in the order they were added. Abilities, whose category reads -2, come before items
// with category 0.
void DatabaseBattleResult::sortDrops() {
    if (dropCount_ <= 1) return;
    struct Keyed {
        std::int32_t group;
        std::uint16_t sort;
        BattleDrop drop;
    };
    Keyed keyed[kBattleDropCount];
    // The keys are looked up once per drop before sorting, which spares the comparison the sheet
    // searches. An item without a row gets 0 for both keys and still keeps its place in the
    // result.
    for (std::int32_t i = 0; i < dropCount_; ++i) {
        const std::uint8_t* row = findResidentRow(kSheetItem, drops_[i].item);
        keyed[i] = Keyed{row ? ItemRow(row).getCategory() : 0,
                         row ? ItemRow(row).getSortCategory() : std::uint16_t(0), drops_[i]};
    }
    std::stable_sort(keyed, keyed + dropCount_, [](const Keyed& a, const Keyed& b) {
        return a.group != b.group ? a.group < b.group : a.sort < b.sort;
    });
    for (std::int32_t i = 0; i < dropCount_; ++i) drops_[i] = keyed[i].drop;
}

// DatabaseBattleTrophyInfo ---------------------------------------------------------------

void DatabaseBattleTrophyInfo::setCounter(std::int32_t index, std::uint32_t value) {
    if (index >= 0 && index < kBattleTrophyCounters) counters_[index] = value;
}

// An index out of range reads 0, the same as a counter that was cleared.
std::uint32_t DatabaseBattleTrophyInfo::getCounter(std::int32_t index) const {
    return index >= 0 && index < kBattleTrophyCounters ? counters_[index] : 0;
}

void DatabaseBattleTrophyInfo::clear() {
    std::memset(counters_, 0, sizeof(counters_));
}

// DatabaseBattleResultManager ------------------------------------------------------------

struct BattleResultManagerTesting {
    // The pointer is taken out before the delete, so instance() gives null from then on; with no
    // manager this deletes null, which does nothing.
    static void destroy() { delete gManager.exchange(nullptr); }
};

DatabaseBattleResultManager::DatabaseBattleResultManager() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

DatabaseBattleResultManager::~DatabaseBattleResultManager() {
    ThreadUtil::MutexEx::destroy(&lock_);
}

// A second call returns early and leaves the existing manager and its contents as they are.
void DatabaseBattleResultManager::createInstance() {
    if (gManager.load() != nullptr) return;
    auto* manager = new DatabaseBattleResultManager();
    gManager.store(manager);
    {
        ThreadUtil::MutexExLock guard(&manager->lock_);
        manager->trophies_.clear();
    }
    manager->clearScores();
}

DatabaseBattleResultManager* DatabaseBattleResultManager::instance() {
    return gManager.load();
}

// Leaves trophies, scores and battle records empty; the starting scores come from resetScores,
// which is not called here. Without a manager there is nothing to do.
void DatabaseBattleResultManager::resetForNewGame() {
    DatabaseBattleResultManager* manager = instance();
    if (manager == nullptr) return;
    {
        ThreadUtil::MutexExLock guard(&manager->lock_);
        manager->trophies_.clear();
    }
    manager->clearScores();
    ThreadUtil::MutexExLock guard(&manager->lock_);
    manager->resetResults();
}

// Takes no lock itself: resetForNewGame and resetBattleResults hold it around the call.
void DatabaseBattleResultManager::resetResults() {
    current_ = 0;
    for (DatabaseBattleResult& result : results_) result.reset();
}

// Zero counts alone would hide the records from findScore, but writeSavedForm writes unused places
// too, so the records are cleared as well.
void DatabaseBattleResultManager::clearScores() {
    std::memset(scoreCounts_, 0, sizeof(scoreCounts_));
    std::memset(scores_, 0, sizeof(scores_));
}

// The reference points into the table, so the caller has to hold the lock for as long as it uses
// it.
DatabaseBattleResult& DatabaseBattleResultManager::currentResult() {
    // Four committed battles leave no current record: reading one would read past the table.
    if (current_ < 0 || current_ >= kBattleResultRecords)
        plat::os::fatal("battle result: more than %d battles in one run", kBattleResultRecords);
    return results_[current_];
}

std::int32_t DatabaseBattleResultManager::copyCurrentResult(DatabaseBattleResult* out) {
    ThreadUtil::MutexExLock guard(&lock_);
    *out = currentResult();
    // The result is 1 on each return, because an index without a record ends the program in
    // currentResult.
    return 1;
}

// False, with the output untouched, while the first record is current. With current_ at
// kBattleResultRecords it still copies the last record, where copyCurrentResult would stop the
// program.
bool DatabaseBattleResultManager::copyPreviousResult(DatabaseBattleResult* out) {
    ThreadUtil::MutexExLock guard(&lock_);
    if (current_ <= 0) return false;
    *out = results_[current_ - 1];
    return true;
}

// Binary search over the used places of one difficulty, so they must be sorted by key. The pointer
// goes into the table; a later insertion can put another record in that place.
BattleScore* DatabaseBattleResultManager::findScore(std::int32_t key, std::int32_t difficulty) {
    if (difficulty < 0 || difficulty > 2) {
        reportDebugError(nullptr, kSource, 596, kRoleBattlePlanner, "難易度の指定がおかしいです。(%d)",
                         difficulty);
        return nullptr;
    }
    BattleScore* begin = scores_[difficulty];
    BattleScore* end = begin + scoreCounts_[difficulty];
    BattleScore* at =
        std::lower_bound(begin, end, key, [](const BattleScore& s, std::int32_t k) { return s.key < k; });
    // lower_bound gives the first key not below the wanted one, so equality must be tested: among
    // 10, 20, 30 a search for 25 lands on 30 and returns null.
    return at != end && at->key == key ? at : nullptr;
}

// Overwrites the record of this key or inserts a new one in key order. Nothing is compared with
// the old score, so whether the new one is better is for the caller to decide.
void DatabaseBattleResultManager::setScore(std::int32_t key, std::int32_t value, std::int32_t value2,
                                           std::uint8_t mark, std::int32_t difficulty) {
    // Returns quietly here, before findScore would report the bad difficulty.
    if (difficulty < 0 || difficulty > 2) return;
    if (BattleScore* found = findScore(key, difficulty)) {
        found->value = value;
        found->value2 = value2;
        found->mark = mark;
        found->difficulty = std::uint8_t(difficulty);
        return;
    }
    std::uint8_t& count = scoreCounts_[difficulty];
    if (count >= kBattleScoresPerDifficulty) {
        reportDebugError(nullptr, kSource, 563, kRoleBattlePlanner,
                         "スコア記録最大数に達しています。必要であれば増やしてもらってください");
        return;
    }
    BattleScore* begin = scores_[difficulty];
    // With keys 10, 20, 40 and a new key 30, this points at 40; 40 moves up one place and 30 takes
    // the gap. The move runs from the back because the ranges overlap, and the count test above
    // leaves room for the extra place.
    BattleScore* at = std::upper_bound(begin, begin + count, key,
                                       [](std::int32_t k, const BattleScore& s) { return k < s.key; });
    std::move_backward(at, begin + count, begin + count + 1);
    *at = BattleScore{key, mark, std::uint8_t(difficulty), value, value2};
    ++count;
    // Reached for a newly inserted key alone, not when a record is overwritten, and skipped while
    // there is no menu database.
    if (DatabaseMenu::instance() != nullptr) setMenuUnlockBit(kScoreUnlockBit, true);
}

// Goes through setScore, so an existing record of a listed scene is overwritten, and records whose
// key is not in the sheet stay as they are.
void DatabaseBattleResultManager::resetScores() {
    forEachScoreRow([this](std::int32_t key, bool, std::int32_t, const char*) {
        for (std::int32_t d = 0; d < kBattleScoreDifficulties; ++d)
            setScore(key, kFreshValue, 0, kFreshMark, d);
    });
}

// Counts the rows with the last-one flag, and how many of them have a record. Either output may be
// null.
void DatabaseBattleResultManager::countScores(std::int32_t* rows, std::int32_t* found) {
    std::int32_t r = 0, f = 0;
    forEachScoreRow([&](std::int32_t key, bool lastOne, std::int32_t, const char*) {
        if (!lastOne) return;
        ++r;
        for (std::int32_t d = 0; d < kBattleScoreDifficulties; ++d) {
            if (findScore(key, d) != nullptr) {
                ++f;
                // A scene counts once however many difficulties hold it: records at 0 and 2 add 1,
                // not 2.
                break;
            }
        }
    });
    if (rows != nullptr) *rows = r;
    if (found != nullptr) *found = f;
}

std::int32_t DatabaseBattleResultManager::getScoreCompletion() {
    std::int32_t rows = 0, found = 0;
    countScores(&rows, &found);
    // The equality test also covers an empty sheet, where 0 of 0 gives 100 without dividing by
    // zero. Otherwise the division rounds down: 2 of 3 gives 66.
    return found == rows ? 100 : found * 100 / rows;
}

std::int32_t DatabaseBattleResultManager::getScoreCount(std::int32_t difficulty) const {
    return difficulty >= 0 && difficulty < kBattleScoreDifficulties ? scoreCounts_[difficulty] : 0;
}

// Writes the trophy counters, then for each difficulty a count byte followed by its whole record
// table, so the size does not vary with the number of scores. A buffer that is too small gives -1
// and is left untouched.
std::int32_t DatabaseBattleResultManager::writeSavedForm(std::uint8_t* out, std::int32_t capacity) const {
    if (capacity < kBattleResultSavedSize) return -1;
    std::uint8_t* p = out;
    for (std::int32_t i = 0; i < kBattleTrophyCounters; ++i, p += 4) putU32(p, trophies_.getCounter(i));
    for (std::int32_t d = 0; d < kBattleScoreDifficulties; ++d) {
        *p++ = scoreCounts_[d];
        // Every place is written, used or not.
        for (const BattleScore& s : scores_[d]) {
            // Offsets in a record: key 0, mark 4, difficulty 5, value 6, value2 10. readSavedForm
            // uses the same ones, so both have to change together.
            putU32(p, std::uint32_t(s.key));
            p[4] = s.mark;
            p[5] = s.difficulty;
            putU32(p + 6, std::uint32_t(s.value));
            putU32(p + 10, std::uint32_t(s.value2));
            p += kScoreRecordBytes;
        }
    }
    return std::int32_t(p - out);
}

// Null or short input is reported before anything is stored, so the current counters and scores
// survive. Bytes beyond the expected size are ignored.
bool DatabaseBattleResultManager::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    if (in == nullptr || size < kBattleResultSavedSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "db_bt_result: %d bytes, %d expected; not read", size, kBattleResultSavedSize);
        return false;
    }
    const std::uint8_t* p = in;
    for (std::int32_t i = 0; i < kBattleTrophyCounters; ++i, p += 4) trophies_.setCounter(i, getU32(p));
    for (std::int32_t d = 0; d < kBattleScoreDifficulties; ++d) {
        std::uint8_t count = *p++;
        // A damaged or foreign save could claim more records than the table holds.
        if (count > kBattleScoresPerDifficulty) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                             "db_bt_result: difficulty %d claims %u score records; %d are read", d, count,
                             kBattleScoresPerDifficulty);
            count = kBattleScoresPerDifficulty;
        }
        scoreCounts_[d] = count;
        // Unused places are read as well, as the writer wrote them, so p ends on the next
        // difficulty's count byte even when the count was cut down. The records keep the order
        // they were saved in; they are not sorted again.
        for (BattleScore& s : scores_[d]) {
            s.key = std::int32_t(getU32(p));
            s.mark = p[4];
            s.difficulty = p[5];
            s.value = std::int32_t(getU32(p + 6));
            s.value2 = std::int32_t(getU32(p + 10));
            p += kScoreRecordBytes;
        }
    }
    return true;
}

void DatabaseBattleResultManager::serialize() {
    std::uint8_t bytes[kBattleResultSavedSize];
    // The buffer has exactly the size that writeSavedForm asks for, so its -1 cannot reach write.
    write(bytes, writeSavedForm(bytes, kBattleResultSavedSize));
}

void DatabaseBattleResultManager::deserialize() {
    std::uint8_t bytes[kBattleResultSavedSize];
    // Takes no more than the stream has left; if that is less than the full form, readSavedForm
    // reports it and keeps the present data.
    const std::int32_t size = std::min(kBattleResultSavedSize, getCapacity() - getReadPos());
    read(bytes, size);
    readSavedForm(bytes, size);
}

namespace testing {
void destroyBattleResultManager() {
    BattleResultManagerTesting::destroy();
}
}  // namespace testing

}  // namespace vireo::db

namespace vireo::db {

// The save index of the first row with this battle id, or -1. The index is read as unsigned, so a
// negative found can stand for "no match yet".
std::int32_t scoreRowBossIndex(std::int32_t battleId) {
    std::int32_t found = -1;
    forEachScoreRow([&](std::int32_t key, bool, std::int32_t index, const char*) {
        if (found < 0 && key == battleId) found = index;
    });
    return found;
}

std::int32_t scoreRowBattleId(std::int32_t bossIndex) {
    std::int32_t found = -1;
    // The battle id is a signed field, so found itself cannot tell whether a row has matched; the
    // separate flag makes the first match stick.
    bool seen = false;
    forEachScoreRow([&](std::int32_t key, bool, std::int32_t index, const char*) {
        if (!seen && index == bossIndex) found = key, seen = true;
    });
    return found;
}

bool scoreRowHasBoss(std::int32_t bossIndex) {
    bool seen = false;
    forEachScoreRow([&](std::int32_t, bool, std::int32_t index, const char*) { seen = seen || index == bossIndex; });
    return seen;
}

// The record operations ------------------------------------------------------------------

namespace {
// Holds the manager's lock over one operation; a nested take would let two operations
// interleave on the record, so it stops the program instead.
class ResultLock {
public:
    ResultLock() : manager_(DatabaseBattleResultManager::instance()) {
        if (manager_ == nullptr) plat::os::fatal("battle result: no result manager");
        ThreadUtil::MutexEx::lock(manager_->lock());
        // Checked after locking: a count above 1 means this thread already held the lock. So a
        // function that has a ResultLock alive must not call another of the operations below.
        if (manager_->lock()->lockCount > 1) plat::os::fatal("battle result: the result lock is already held");
    }
    ~ResultLock() { ThreadUtil::MutexEx::unlock(manager_->lock()); }
    // A copy would unlock the same lock a second time.
    ResultLock(const ResultLock&) = delete;
    ResultLock& operator=(const ResultLock&) = delete;
    DatabaseBattleResultManager& manager() { return *manager_; }
    DatabaseBattleResult& current() {
        if (manager_->getCurrentIndex() >= kBattleResultRecords)
            plat::os::fatal("battle result: more than %d battles in one run", kBattleResultRecords);
        return manager_->currentResult();
    }

private:
    DatabaseBattleResultManager* manager_;
};
}  // namespace

void resetBattleResults() {
    ResultLock lock;
    lock.manager().resetResults();
}
// The temporary lock lives until the end of the full expression, so the assignment is still made
// under it. The other one-line setters work the same way.
void setBattleResultScoreName(const FixedName& name) { ResultLock().current().scoreName = name; }
void addBattleResultTime(std::int32_t ms) {
    ResultLock lock;
    DatabaseBattleResult& r = lock.current();
    // Adds to the time already there: 1500 and then 2000 give 3500. The sum is made unsigned
    // because signed overflow would be undefined.
    r.resultTimeMs = std::int32_t(std::uint32_t(r.resultTimeMs) + std::uint32_t(ms));
}
void setBattleResultScore(std::int32_t points) { ResultLock().current().score = points; }
void setBattleResultBestScore(std::int32_t points) { ResultLock().current().bestScore = points; }
void setBattleResultNewRecord(std::uint8_t flag) { ResultLock().current().newRecord = flag; }
void setBattleResultOutcome(std::int32_t result) { ResultLock().current().outcome = result; }
void setBattleResultItemName(std::int32_t index, const FixedName& name) {
    ResultLock().current().setDropItemName(index, name);
}
void sortBattleResultItems() {
    ResultLock lock;
    DatabaseBattleResult& r = lock.current();
    if (r.getDropCount() >= 2) r.sortDrops();
}
void setBattleResultGrade(std::uint8_t grade) { ResultLock().current().grade = grade; }
void setBattleResultDifficulty(std::uint8_t difficulty) { ResultLock().current().difficulty = difficulty; }
void setBattleResultPercent(std::int32_t value) { ResultLock().current().percent = value; }
void addBattleResultExtinct(const FixedName& name) { ResultLock().current().addExtinctMonster(name); }
void addBattleResultItem(const FixedName& item, std::uint8_t count, std::uint8_t value, std::uint8_t kind) {
    ResultLock().current().addDrop(item, count, value, kind);
}
// The returned copy is made before the temporary lock is released.
DatabaseBattleResult copyBattleResult() { return ResultLock().current(); }

// Five ranks make a tier, with stars running 1 to 5: rank 5 is tier 0 with 5 stars, 6 is tier 1
// with 1 star, 13 is tier 2 with 3 stars. Ranks of 0 or less give 0 stars, which sets them apart
// from a real tier 0.
void splitRank(std::int32_t* tier, std::int32_t* stars, std::int32_t rank) {
    if (rank <= 0) {
        *tier = *stars = 0;
        return;
    }
    *tier = (rank - 1) / 5;
    *stars = rank - 5 * *tier;
}

std::int32_t advanceBattleResult() {
    ResultLock lock;
    lock.current();  // a fifth record stops here
    return lock.manager().advanceCurrent();
}

std::int32_t getBattleCount() {
    // Tested before ResultLock, which would stop the program without a manager; here the caller
    // gets -1 instead.
    if (DatabaseBattleResultManager::instance() == nullptr) return -1;
    ResultLock lock;
    const std::int32_t index = lock.manager().getCurrentIndex();
    // Past the last record the count is the last record's.
    const std::int32_t at = index < 0 ? 0 : index >= kBattleResultRecords ? kBattleResultRecords - 1 : index;
    // Dropping the top bit keeps the count from being negative, so it cannot be mistaken for the
    // -1 above: 0x80000005 reads as 5.
    return std::int32_t(lock.manager().firstWordOf(at) & 0x7fffffffu);
}

void setBattleCount(std::int32_t count) {
    // Negative counts are ignored, so what is stored fits the 31 bits that getBattleCount keeps.
    if (DatabaseBattleResultManager::instance() == nullptr || count < 0) return;
    ResultLock lock;
    lock.manager().setFirstWords(std::uint32_t(count));
}

// The lock ends with the return while the pointer still refers to the table, so read the record
// before any call that inserts or clears scores.
const BattleScore* findBattleBestScore(std::int32_t scene, std::int32_t difficulty) {
    return ResultLock().manager().findScore(scene, difficulty);
}

// Points are stored as value, seconds as value2 and grade as mark. Despite the name a lower score
// replaces a higher one, so compare before calling.
void updateBattleBestScore(std::int32_t scene, std::int32_t points, std::int32_t seconds, std::uint8_t grade,
                           std::int32_t difficulty) {
    ResultLock().manager().setScore(scene, points, seconds, grade, difficulty);
}

std::int32_t countScoredBattleScenes(std::int32_t* rows) {
    std::int32_t found = 0;
    ResultLock().manager().countScores(rows, &found);
    return found;
}

// Gives the title of the first row for this scene. Without such a row the output is left
// untouched; a null output just asks whether the row exists.
bool findScoreResultName(std::int32_t scene, FixedName* out) {
    bool seen = false;
    forEachScoreRow([&](std::int32_t key, bool, std::int32_t, const char* title) {
        if (seen || key != scene) return;
        seen = true;
        if (out != nullptr) *out = FixedName::fromText(title);
    });
    return seen;
}

}  // namespace vireo::db
