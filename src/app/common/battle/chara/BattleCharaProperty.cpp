/*
 * Turns every property and speed request away: each reaches noCharacters, where the exchange on
 * one shared atomic flag lets only the first caller log, even when several threads arrive
 * together, and the hook stays silent.
 */
#include <app/common/battle/chara/BattleCharaProperty.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::battle {

namespace {
std::atomic<bool> gSaid{false};
void noCharacters() {
    if (!gSaid.exchange(true))
        debugPrintf("[Battle] no battle character takes action properties yet\n");
}
}  // namespace

std::int32_t doCharaProperty(std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*) {
    noCharacters();
    return -1;
}

void doCharaSpanProperty(std::int32_t, std::int32_t, std::int32_t, const std::uint8_t*, std::int32_t) {
    noCharacters();
}

void charaPropertyHook(std::int32_t) {}

void setCharaSpeedFactor(std::int32_t, float) {
    noCharacters();
}

}  // namespace vireo::battle
