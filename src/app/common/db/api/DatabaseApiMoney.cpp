/*
 * Flat functions over the party manager's money, gp, times, counters, script words, save kind,
 * stored names and life values. Most forward one call, and without a manager they do nothing or
 * answer with zero or an empty value. The real work is in the few that compute: the gp gauge, the
 * splitting and joining of milliseconds, the grouping and rank helpers, and the choice of save
 * kind. The gp unit comes from the battle constants cache, not from the manager.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/party/DatabasePartyManager.h>

#include <algorithm>

namespace vireo::db {
namespace {
DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}
constexpr std::int32_t kGaugeSegmentsMax = 9;
constexpr std::int32_t kSaveKindLocked = 5;
constexpr std::int32_t kSaveKindWord4 = 6;
constexpr std::int32_t kSaveKindWord6 = 7;
// Has the same value as kSaveKindWord6 but another role: this one is added to a kind, the other is
// a kind.
constexpr std::int32_t kSaveKindOffset = 7;
}  // namespace

std::int32_t getDovin() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getMoney() : 0;
}
void setDovin(std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setMoney(value);
}
std::int32_t addDovin(std::int32_t amount) {
    DatabasePartyManager* m = manager();
    // Returns the manager's own result; 0 with no manager.
    return m != nullptr ? m->addMoney(amount) : 0;
}
std::int32_t getDovinSpent() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getMoneySpent() : 0;
}
std::int32_t getDovinEarned() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getMoneyEarned() : 0;
}
void raiseDovinRecord(std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->raiseMoneyRecord(value);
}

std::int32_t getGp() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getGp() : 0;
}
void setGp(std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setGp(value);
}
std::int32_t addGp(std::int32_t amount, std::int32_t kind) {
    DatabasePartyManager* m = manager();
    return m != nullptr ? m->addGp(amount, kind) : 0;
}
std::int32_t getMaxGp() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getMaxGp() : 0;
}
void setMaxGp(std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setMaxGp(value);
}
void addMaxGp(std::int32_t amount) {
    if (DatabasePartyManager* m = manager()) m->addMaxGp(amount);
}
std::uint32_t getUsedGp(std::int32_t kind) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getGpSpent(kind) : 0;
}
void backupUsedGp() {
    if (DatabasePartyManager* m = manager()) m->backupUsedGp();
}
void restoreUsedGp() {
    if (DatabasePartyManager* m = manager()) m->restoreUsedGp();
}
void dropUsedGpBackup() {
    if (DatabasePartyManager* m = manager()) m->dropUsedGpBackup();
}
// Both outputs are written without a test, so neither pointer may be null.
void getGpGauge(std::int32_t* segments, std::int32_t* rest) {
    const std::int64_t scale = getGpUnit();
    const std::int64_t maximum = getMaxGp();
    // A unit of zero or less cannot be divided by, so the gauge becomes one segment with the whole
    // maximum as the rest.
    if (scale <= 0) {
        *segments = 1;
        *rest = std::int32_t(maximum);
        return;
    }
    // Adding the unit less one makes the division round up. With a unit of 1000, a maximum of 2500
    // gives 3499, so 3 segments and a rest of 499; 3000 gives 3999, so 3 and 999. The cap of nine
    // applies to the segments alone, not to the rest.
    const std::int64_t rounded = maximum + scale - 1;
    *segments = std::int32_t(std::min<std::int64_t>(rounded / scale, kGaugeSegmentsMax));
    *rest = std::int32_t(rounded % scale);
}
std::int32_t getGpBarCount() {
    std::int32_t segments = 1, rest = 0;
    getGpGauge(&segments, &rest);
    // A maximum of 0 gives zero segments in getGpGauge, so the lower bound keeps at least one bar.
    return std::clamp<std::int32_t>(segments, 1, kGaugeSegmentsMax);
}
std::int32_t getGpUnit() {
    // Needs no party manager, so the unit can be read before one exists.
    return battleConstantsCache().gpUnit;
}
std::int32_t getGpAux() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getGpAux() : 0;
}
void setGpAux(std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setGpAux(value);
}

std::int64_t getWorldTimeValue() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getWorldTime() : 0;
}
// The time arrives as two 32-bit words, the low one unsigned and the high one signed, and is
// joined into one 64-bit value before it is stored.
void setWorldTimeValue(std::uint32_t low, std::int32_t high) {
    if (DatabasePartyManager* m = manager())
        m->setWorldTime(DatabasePartyManager::joinTimeWords(low, high));
}
// Writes time value 2, the same one setTimeValue2 sets from a single 64-bit argument;
// setWorldTimeC does so for value 3.
void setWorldTimeB(std::uint32_t low, std::int32_t high) {
    if (DatabasePartyManager* m = manager()) m->setTimeValue(2, DatabasePartyManager::joinTimeWords(low, high));
}
void setWorldTimeC(std::uint32_t low, std::int32_t high) {
    if (DatabasePartyManager* m = manager()) m->setTimeValue(3, DatabasePartyManager::joinTimeWords(low, high));
}
void setLifeDuration(std::uint32_t low, std::int32_t high) {
    // This is the elapsed time in milliseconds, so a call here replaces what setElapsedMs stored,
    // and the other way round.
    if (DatabasePartyManager* m = manager()) m->setElapsedMs(DatabasePartyManager::joinTimeWords(low, high));
}
std::int64_t getTimeValue2() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getTimeValue(2) : 0;
}
void setTimeValue2(std::int64_t value) {
    if (DatabasePartyManager* m = manager()) m->setTimeValue(2, value);
}
std::int64_t getTimeValue3() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getTimeValue(3) : 0;
}
void setTimeValue3(std::int64_t value) {
    if (DatabasePartyManager* m = manager()) m->setTimeValue(3, value);
}
std::int64_t getElapsedMs() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getElapsedMs() : 0;
}
void setElapsedMs(std::int64_t value) {
    if (DatabasePartyManager* m = manager()) m->setElapsedMs(value);
}
void splitMilliseconds(std::int32_t* hours, std::int32_t* minutes, std::int32_t* seconds, std::int32_t* ms) {
    const std::int64_t value = getElapsedMs();
    // 3723004 ms gives 3723 whole seconds, split into 1 hour, 2 minutes, 3 seconds and 4 ms. Hours
    // are not wrapped at 24. All four pointers must be valid.
    const std::int64_t total = value / 1000;
    *hours = std::int32_t(total / 3600);
    *minutes = std::int32_t((total / 60) % 60);
    *seconds = std::int32_t(total % 60);
    *ms = std::int32_t(value - total * 1000);
}
std::int64_t composeMilliseconds(std::int32_t hours, std::int32_t minutes, std::int32_t seconds, std::int32_t ms) {
    // Widened before multiplying, because 1000 hours is already 3600000000 ms and does not fit 32
    // bits. The parts are not range-checked: 90 minutes simply counts as an hour and a half.
    return (std::int64_t(hours) * 3600 + std::int64_t(minutes) * 60 + seconds) * 1000 + ms;
}
std::int32_t getPlayTimeSeconds() {
    const DatabasePartyManager* m = manager();
    if (m == nullptr) return 0;
    // The division drops the unfinished second, and the cap is applied in 64 bits before the value
    // is narrowed.
    return std::int32_t(std::min<std::int64_t>(m->getPlayTimeTicks() / kPlayTicksPerSecond, kPlayTimeSecondsMax));
}
void setPlayTimeSeconds(std::int32_t seconds) {
    if (DatabasePartyManager* m = manager()) m->setPlayTimeSeconds(seconds);
}
void addPlayTimeTicks(std::int64_t ticks) {
    if (DatabasePartyManager* m = manager()) m->addPlayTimeTicks(ticks);
}

std::int32_t getStoredWord() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getStoredWord() : 0;
}
std::int32_t setStoredWord(std::int32_t value) {
    DatabasePartyManager* m = manager();
    if (m == nullptr) return 0;
    m->setStoredWord(value);
    // Echoes the argument without reading it back; 0 means either that value or no manager.
    return value;
}
std::uint32_t getStepCounter() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getStepCounter() : 0;
}
void addStepCounter(std::uint32_t amount) {
    if (DatabasePartyManager* m = manager()) m->addStepCounter(amount);
}
std::int32_t splitIntoFives(std::int32_t* group, std::int32_t* rest, std::int32_t n) {
    // Zero and negative numbers belong to no group, so all three results are 0.
    if (n <= 0) {
        *group = 0;
        *rest = 0;
        return 0;
    }
    // Numbers count from 1, so one is taken off before dividing and the rest runs from 1 to 5. 5
    // gives group 0, rest 5 and returns 0; 6 gives group 1, rest 1 and returns 5; 12 gives group
    // 2, rest 2 and returns 10.
    const std::int32_t g = (n - 1) / 5;
    *group = g;
    *rest = n - 5 * g;
    return g > 0 ? 5 * g : 0;
}
std::int32_t rankFromTens(std::int32_t n) {
    // Handled first because -10 / 10 is -1, which would make the rank 6 and leave the range 0 to
    // 5.
    if (n < 0) return 5;
    const std::int32_t tens = n / 10;
    // 0 to 9 give 5, 10 to 19 give 4, 37 gives 2, and from 50 up the result is 0.
    return tens <= 5 ? 5 - tens : 0;
}
std::uint32_t valueModulo1000(std::uint32_t value) {
    // Keeps the last three decimal digits: 12345 gives 345.
    return value % 1000u;
}

std::int32_t getScriptWord(std::int32_t index) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getScriptWord(index) : 0;
}
void setScriptWord(std::int32_t index, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setScriptWord(index, value);
}
void setScriptWord2On() {
    setScriptWord(2, 1);
}
void setCurrentZoneId(std::int32_t zone) {
    // The current zone id is kept in script word 3, so writing that word directly changes the zone
    // as well.
    setScriptWord(3, zone);
}
// The number in the name is the save kind, not the word's index: mode 6 is word 4 and mode 7 is
// word 6. Mode B is word 7 and plays no part in getSaveKind.
bool isScriptMode6() {
    return getScriptWord(4) != 0;
}
bool isScriptMode7() {
    return getScriptWord(6) != 0;
}
bool isScriptModeB() {
    return getScriptWord(7) != 0;
}

void setDefaultSaveKind(std::int32_t kind) {
    if (DatabasePartyManager* m = manager()) m->setDefaultSaveKind(kind);
}
std::int32_t getSaveKindBase() {
    const DatabasePartyManager* m = manager();
    if (m == nullptr) return 0;
    // The order decides: an active location wins over the lock, and the lock over the default
    // kind. setDefaultSaveKind therefore shows no effect here while either of the first two holds.
    if (!m->getLocationId().isEmpty()) return m->getLocationKind();
    return m->isLocked() ? kSaveKindLocked : m->getDefaultSaveKind();
}
std::int32_t getSaveKind(std::int32_t withOffset) {
    if (manager() == nullptr) return 0;
    // Script word 4 is asked before word 6, and both override the location, the lock and the
    // default.
    std::int32_t kind = getScriptWord(4) != 0 ? kSaveKindWord4 : getScriptWord(6) != 0 ? kSaveKindWord6 : getSaveKindBase();
    // Kind 0 is left alone so that it stays 0 with the offset as well. Otherwise kind 5 becomes 12
    // and kind 6 becomes 13.
    if (withOffset != 0 && kind != 0) kind += kSaveKindOffset;
    return kind;
}

// The output is written in every case and must not be null; the same holds for getNameTableEntry.
FixedName* getStoredName(FixedName* out) {
    const DatabasePartyManager* m = manager();
    *out = m != nullptr ? m->getStoredName() : FixedName{};
    return out;
}
void setStoredName(const FixedName* name) {
    if (DatabasePartyManager* m = manager()) m->setStoredName(*name);
}
FixedName* getNameTableEntry(std::int32_t index, FixedName* out) {
    const DatabasePartyManager* m = manager();
    *out = m != nullptr ? m->getNameTableEntry(index) : FixedName{};
    return out;
}
void setNameTableEntry(std::int32_t index, const FixedName* name) {
    if (DatabasePartyManager* m = manager()) m->setNameTableEntry(index, *name);
}

void getLifeValues(float* m, float* s, std::int32_t* word, float* a, float* d) {
    // The local variable hides the helper function of the same name, so the instance is fetched
    // directly.
    const DatabasePartyManager* manager = DatabasePartyManager::instance();
    // With no manager the five outputs are filled from a default LifeValues, so none is left
    // unwritten.
    const LifeValues life = manager != nullptr ? manager->getLifeValues() : LifeValues{};
    *m = life.m;
    *s = life.s;
    *word = life.word;
    *a = life.a;
    *d = life.d;
}
void setLifeValues(float m, float s, std::int32_t word, float a, float d) {
    if (DatabasePartyManager* p = manager()) p->setLifeValues(m, s, word, a, d);
}
void printLifeReport() {
    if (const DatabasePartyManager* m = manager()) m->printLifeReport();
}

}  // namespace vireo::db
