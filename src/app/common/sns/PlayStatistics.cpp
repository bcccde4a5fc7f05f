/*
 * Prints one debug line on the first call; the atomic exchange keeps later calls silent.
 */
#include <app/common/sns/PlayStatistics.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::sns {

void recordBattleScore() {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[sns] no play statistics: the battle score is not recorded\n");
}

}  // namespace vireo::sns
