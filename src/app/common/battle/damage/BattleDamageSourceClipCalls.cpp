/*
 * Turns the single clip's raw record into a damage source request on a living battle character,
 * and maps a scene object back to the handle that such a request is indexed by. Both calls hold
 * the battle's lock while they look through its objects. The two span clip calls refuse with -1
 * and share one log line, and the length and progress setters ignore their arguments.
 */
#include <app/common/battle/damage/BattleDamageSourceClipCalls.h>

#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::battle {

namespace {
constexpr std::size_t kSingleClipName = 20;
constexpr std::size_t kSingleClipKind = 36;
// The exchange lets just the first caller print, even when both create calls race from different
// threads.
std::atomic<bool> gSaid{false};
void noCharacters() {
    if (!gSaid.exchange(true)) debugPrintf("[Battle] no battle character takes damage-source clips yet\n");
}
}  // namespace

void fireDamageSource(std::int32_t index, const void* record) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || record == nullptr || index == -1) return;
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    BattleRuntimeDsRequest request;
    request.name = FixedName::fromText(reinterpret_cast<const char*>(bytes + kSingleClipName), 15);
    // The four bytes are joined lowest first, so the record needs no alignment: 01 02 00 00 gives
    // 0x201, or 513.
    request.kind = std::int32_t(std::uint32_t(bytes[kSingleClipKind]) | std::uint32_t(bytes[kSingleClipKind + 1]) << 8 |
                                std::uint32_t(bytes[kSingleClipKind + 2]) << 16 |
                                std::uint32_t(bytes[kSingleClipKind + 3]) << 24);
    // The lock spans lookup, death test and creation, so the character pointer is used only while
    // it is held.
    ThreadUtil::MutexExLock guard(&battle->lock);
    BattleObject* object = battle->objectOf(index);
    BattleChara* chara = object != nullptr ? object->asBattleChara() : nullptr;
    if (chara == nullptr || chara->isDead()) return;
    chara->createClipDamageSource(request, true, nullptr);
}

std::int32_t battleCharaOfSceneObject(std::int32_t object) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || object == -1) return -1;
    ThreadUtil::MutexExLock guard(&battle->lock);
    for (BattleObject* o = battle->charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = o->asBattleChara();
        if (c != nullptr && c->sceneObjectHandle == object) return c->getHandle();
    }
    return -1;
}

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
