#include <app/common/battle/damage/BattleDamageSourceClipCalls.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::battle {

namespace {
std::atomic<bool> gSaid{false};
void noCharacters() {
    if (!gSaid.exchange(true)) debugPrintf("[Battle] no battle character takes damage-source clips yet\n");
}
}  // namespace

void fireDamageSource(std::int32_t, const void*) { noCharacters(); }

std::int32_t createDamageSource(std::int32_t, const void*) {
    noCharacters();
    return -1;
}

std::int32_t createWeaponDamageSource(std::int32_t, const void*) {
    noCharacters();
    return -1;
}

void setDamageSourceLength(std::int32_t, std::int32_t) {}

void setDamageSourceProgress(std::int32_t, std::int32_t) {}

}  // namespace vireo::battle
