/*
 * Holds the installed battle link in one atomic pointer: the release store pairs with the acquire
 * loads, so a reader that sees a link also sees the function pointers filled in before it was set.
 */
#include "DatabaseBattleLink.h"

#include <atomic>

namespace vireo::db {

namespace {
std::atomic<const BattleLink*> gLink{nullptr};
}

void setBattleLink(const BattleLink* link) { gLink.store(link, std::memory_order_release); }

bool battleIsIdle() {
    const BattleLink* link = gLink.load(std::memory_order_acquire);
    return link == nullptr || link->isIdle == nullptr || link->isIdle();
}

std::int32_t readBattleValue(std::int32_t battleHandle, std::int32_t which) {
    if (battleHandle == -1) return 0;
    const BattleLink* link = gLink.load(std::memory_order_acquire);
    return link != nullptr && link->readValue != nullptr ? link->readValue(battleHandle, which) : 0;
}

}  // namespace vireo::db
