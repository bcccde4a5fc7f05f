/*
 * Keeps the flag bits in file-wide atomic words, so threads can read and change them without a
 * lock; the object and idle queries answer with constants.
 */
#include "BattleMain.h"

#include <atomic>

namespace vireo::battle {

namespace {
std::atomic<std::uint32_t> gFlagWords[BattleMain::kFlagWords] = {};
bool inFlagArray(std::int32_t n) {
    return n >= 0 && n < 32 * BattleMain::kFlagWords;
}
}  // namespace

BattleObject* BattleMain::getBattleObject(std::int32_t) {
    return nullptr;
}

bool BattleMain::isIdle() {
    return true;
}

}  // namespace vireo::battle

namespace vireo::battle {

bool BattleMain::testFlag(std::int32_t n) {
    if (!inFlagArray(n)) return false;
    // Flag 40 is bit 8 of word 1 (40 / 32 and 40 % 32).
    return ((gFlagWords[n / 32].load() >> (n % 32)) & 1u) != 0;
}

// Returns whether n was in range, not the bit's earlier value. The atomic read-modify-write keeps
// simultaneous changes to other bits of the same word.
bool BattleMain::setFlag(std::int32_t n, bool on) {
    if (!inFlagArray(n)) return false;
    const std::uint32_t bit = 1u << (n % 32);
    if (on)
        gFlagWords[n / 32].fetch_or(bit);
    else
        gFlagWords[n / 32].fetch_and(~bit);
    return true;
}

}  // namespace vireo::battle
