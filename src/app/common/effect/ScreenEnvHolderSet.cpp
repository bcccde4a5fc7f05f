/*
 * Shares one holder set across threads: the release store pairs with the acquire load, so a reader
 * that gets the pointer also sees the holders filled in beforehand.
 */
#include <app/common/effect/ScreenEnvHolderSet.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::effect {
namespace {
std::atomic<ScreenEnvHolderSet*> gSet{nullptr};
std::atomic<bool> gSaid{false};
}  // namespace

ScreenEnvHolderSet* getScreenEnvHolderSet() {
    ScreenEnvHolderSet* set = gSet.load(std::memory_order_acquire);
    // exchange lets just the first caller finding null print.
    if (set == nullptr && !gSaid.exchange(true)) debugPrintf("[ScreenEnvHolderSet] no holder set in this build\n");
    return set;
}

void setScreenEnvHolderSet(ScreenEnvHolderSet* set) { gSet.store(set, std::memory_order_release); }

}  // namespace vireo::effect
