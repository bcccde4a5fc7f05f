// The party manager's item records: what obtaining an item counts, by the item's kind.
#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DatabaseRewards.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vireo::db {
namespace {

constexpr std::int32_t kElixirTrophy = 30;

// Adds in 64 bits and clamps before narrowing, so a counter of 32 bits or fewer stops at its
// type's maximum instead of wrapping: a 16-bit unsigned counter at 65,530 given 10 stays at
// 65,535.
template <class T>
void addSaturating(T& counter, std::int64_t amount) {
    const std::int64_t sum = std::int64_t(counter) + amount;
    counter = T(std::clamp<std::int64_t>(sum, 0, std::int64_t(std::numeric_limits<T>::max())));
}

}  // namespace

void DatabasePartyManager::recordObtained(const FixedName& name, std::int32_t count) {
    if (count <= 0) return;
    // An unknown name also gives kind 0, so the index test in that case decides whether anything
    // is counted.
    switch (getItemKind(&name)) {
        case 0:
            // A negative index must not reach the array; the item then goes uncounted without a
            // report.
            if (const std::int32_t i = itemIndex(name, 64); i >= 0) addSaturating(itemGetCounts_[i], count);
            // Told once per call whatever the count, and even when the index test failed.
            if (name == FixedName::fromText("it_elixir")) tellTrophyProgress(kElixirTrophy);
            break;
        case 1:
            if (const std::int32_t i = itemIndex(name, 128); i >= 0) addSaturating(weaponCounters_[i], count);
            break;
        case 2:
            if (const std::int32_t i = itemIndex(name, 256); i >= 0) addSaturating(accessoryCounters_[i], count);
            break;
        case 3:
            if (const std::int32_t i = itemIndex(name, 256); i >= 0) addSaturating(itemCounters16_[i], count);
            break;
        case 5:
            if (const std::int32_t i = itemIndex(name, 1280); i >= 0) addSaturating(abilityGetCounts_[i], count);
            break;
        // Kinds 6 and 8 are marked by name alone; the count plays no part.
        case 6: markDecorationObtained(name); break;
        case 8: markCostumeObtained(name); break;
        case 9:
            if (const std::int32_t i = itemIndex(name, 128); i >= 0) addSaturating(shieldCounters_[i], count);
            break;
        default: break;
    }
}

}  // namespace vireo::db
