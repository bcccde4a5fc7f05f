// The party manager's money, GP and time values. Every sum is made in 64 bits and clamped,
// so no script-given amount wraps a total.
#include <app/common/db/party/DatabasePartyManager.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vireo::db {
namespace {
// Keeps the party's money, GP, play time and steps inside their limits, along with running records
// of what was earned and spent. Money values pass through this clamp to 0..kMoneyMax, while GP is
// held under maxGp_, so a change of the maximum has to clamp the GP again. The GP spent per kind
// can be copied, restored and dropped as one block.
std::int32_t capMoney(std::int64_t value) {
    return std::int32_t(std::clamp<std::int64_t>(value, 0, kMoneyMax));
}
}  // namespace

std::int32_t DatabasePartyManager::addMoney(std::int64_t amount) {
    // The records take the amount as asked: with 100 held, -250 leaves 0 but adds 250 to
    // moneySpent_.
    if (amount < 0)
        moneySpent_ = capMoney(std::int64_t(moneySpent_) - amount);
    else
        moneyEarned_ = capMoney(std::int64_t(moneyEarned_) + amount);
    money_ = capMoney(std::int64_t(money_) + amount);
    return money_;
}

void DatabasePartyManager::setMoney(std::int64_t value) {
    const std::int32_t next = capMoney(value);
    // Compared before money_ changes: going from 500 to 800 earns 300, while a fall counts as
    // neither earned nor spent.
    if (next > money_) moneyEarned_ = capMoney(std::int64_t(moneyEarned_) + (next - money_));
    money_ = next;
}

void DatabasePartyManager::raiseMoneyRecord(std::int32_t value) {
    moneyRecord_ = std::max(moneyRecord_, value);
}

// Scripts may pass any value; the GP never leaves 0..maximum.
void DatabasePartyManager::setGp(std::int32_t value) {
    gp_ = std::clamp(value, 0, maxGp_);
}

std::int32_t DatabasePartyManager::addGp(std::int32_t amount, std::int32_t kind) {
    // The debug switch blocks losses only; gains still go through.
    if (amount < 0 && (debugOptionWord(kDebugKeepGpWord) & kDebugKeepGpSwitch) != 0) return gp_;
    const std::int32_t before = gp_;
    gp_ = std::int32_t(std::clamp<std::int64_t>(std::int64_t(gp_) + amount, 0, std::max(maxGp_, 0)));
    // Records the GP that really left: 30 held and -50 asked adds 30 to the kind. A kind outside
    // the table still costs GP but is not recorded.
    if (amount < 0 && kind >= 0 && kind < kGpSpentKinds && gp_ < before) {
        const std::uint64_t sum = std::uint64_t(gpSpent_[kind]) + std::uint64_t(before - gp_);
        gpSpent_[kind] = std::uint32_t(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
    }
    return gp_;
}

// A negative maximum would drag the GP below zero: the maximum stays in 0..999,999,999.
void DatabasePartyManager::setMaxGp(std::int32_t value) {
    maxGp_ = std::clamp(value, 0, kMoneyMax);
    gp_ = std::clamp(gp_, 0, maxGp_);
}

void DatabasePartyManager::addMaxGp(std::int32_t amount) {
    maxGp_ = std::int32_t(std::clamp<std::int64_t>(std::int64_t(maxGp_) + amount, 0, kMoneyMax));
    gp_ = std::clamp(gp_, 0, maxGp_);
}

std::uint32_t DatabasePartyManager::getGpSpent(std::int32_t kind) const {
    return kind >= 0 && kind < kGpSpentKinds ? gpSpent_[kind] : 0;
}

// Keeps the first copy until dropUsedGpBackup releases it; restoreUsedGp leaves it valid, so it
// can be restored again.
void DatabasePartyManager::backupUsedGp() {
    if (usedGpBackupValid_) return;
    std::memcpy(usedGpBackup_, gpSpent_, sizeof usedGpBackup_);
    usedGpBackupValid_ = true;
}

void DatabasePartyManager::restoreUsedGp() {
    if (usedGpBackupValid_) std::memcpy(gpSpent_, usedGpBackup_, sizeof gpSpent_);
}

void DatabasePartyManager::dropUsedGpBackup() {
    if (!usedGpBackupValid_) return;
    std::memset(usedGpBackup_, 0, sizeof usedGpBackup_);
    usedGpBackupValid_ = false;
}

// seconds x 300,000 does not fit 32 bits from 7,159 seconds on.
void DatabasePartyManager::setPlayTimeSeconds(std::int32_t seconds) {
    playTicks_ = std::int64_t(seconds) * kPlayTicksPerSecond;
}

void DatabasePartyManager::addPlayTimeTicks(std::int64_t ticks) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Tested before adding, since overflow of a signed sum is undefined.
    if (ticks > 0 && playTicks_ > kMax - ticks)
        playTicks_ = kMax;
    else
        playTicks_ += ticks;
}

std::int64_t DatabasePartyManager::getTimeValue(std::int32_t which) const {
    return which == 2 ? timeValue2_ : which == 3 ? timeValue3_ : 0;
}

void DatabasePartyManager::setTimeValue(std::int32_t which, std::int64_t value) {
    if (which == 2) timeValue2_ = value;
    if (which == 3) timeValue3_ = value;
}

std::int64_t DatabasePartyManager::joinTimeWords(std::uint32_t low, std::int32_t high) {
    // The high word supplies the sign, and passing it through 32 unsigned bits keeps the shift
    // well defined: low 5 and high 1 give 4294967301.
    return std::int64_t((std::uint64_t(std::uint32_t(high)) << 32) | low);
}

void DatabasePartyManager::addStepCounter(std::uint32_t amount) {
    // Only the low 16 bits of the amount count, so 0x10005 adds 5 steps.
    steps_ = std::min(steps_ + (amount & 0xFFFFu), kStepCounterMax);
}

}  // namespace vireo::db
