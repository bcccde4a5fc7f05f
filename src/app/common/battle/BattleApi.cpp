// The battle API: thin entries over the battle main object.
#include <app/common/battle/BattleApi.h>
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleDamageSource.h>
#include <app/common/battle/BattleMain.h>
#include <app/common/battle/BattleServices.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::battle {

namespace {

// Null selects the characters' own reception; hitCharacter tests this on each call.
testing::HitReception gHitReception = nullptr;

// Two steps can fail: the handle may not resolve, or it may name an object of another kind.
// asBattleChara covers the second, so callers need one null test for both.
BattleChara* charaOf(BattleMain& battle, std::int32_t handle) {
    BattleObject* object = battle.objectOf(handle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

// Uses the damage source lookup rather than objectOf, then the same kind check as charaOf.
BattleDamageSource* sourceOf(BattleMain& battle, std::int32_t handle) {
    BattleObject* object = battle.getDamageSource(handle);
    return object != nullptr ? object->asBattleDamageSource() : nullptr;
}

// Runs f(battle) under the battle's lock; fallback without a battle.
template <class R, class F>
R locked(R fallback, F f) {
    // The lock is a member of the battle, so the instance has to be tested before the guard can be
    // built.
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return fallback;
    // Held until f has returned. Results should be plain values, because a pointer into the battle
    // would outlive the protection.
    ThreadUtil::MutexExLock guard(&battle->lock);
    return f(*battle);
}

// Walks the character chain and writes the handles that pick accepts. Once out is full the walk
// goes on without writing, so the result is the number written, not the number that matched: 5
// matches with capacity 3 return 3.
template <class P>
std::int32_t collect(std::int32_t* out, std::int32_t capacity, P pick) {
    return locked(0, [&](BattleMain& battle) {
        std::int32_t n = 0;
        // The cast below relies on this chain holding nothing but BattleChara objects.
        for (BattleObject* o = battle.charas.first; o != nullptr; o = o->chainNext)
            if (pick(*static_cast<BattleChara*>(o)) && n < capacity) out[n++] = o->handle();
        return n;
    });
}

}  // namespace

namespace testing {
void setHitReception(HitReception reception) { gHitReception = reception; }
}  // namespace testing

namespace BattleApi {

bool canDamageSourceHit(std::int32_t chara, std::int32_t source) {
    return locked(false, [&](BattleMain& battle) {
        const BattleDamageSource* s = sourceOf(battle, source);
        return s != nullptr && charaOf(battle, chara) != nullptr && s->canHit(chara);
    });
}

std::int32_t hitCharacter(std::int32_t chara, std::int32_t source, std::int32_t hitIndex, std::int32_t code,
                          const Vector& contact, const Vector& position, const BattleHitSection* section) {
    return locked(0, [&](BattleMain& battle) {
        BattleChara* c = charaOf(battle, chara);
        BattleDamageSource* s = sourceOf(battle, source);
        if (c == nullptr || s == nullptr || !c->isJoined()) return 0;
        if (gHitReception != nullptr) return gHitReception(chara, source, hitIndex);
        // The code is cut to its low eight bits, so 256 would arrive as 0.
        return c->hitDamageSource(*s, hitIndex, std::uint8_t(code), contact, position,
                                  section);
    });
}

void setDamageSourceValue(std::int32_t source, std::int32_t value) {
    locked(0, [&](BattleMain& battle) {
        if (BattleDamageSource* s = sourceOf(battle, source)) s->clipValue = value;
        // The value is unused; locked needs a result of its fallback's type.
        return 0;
    });
}

void drainPlayerHp(float fraction) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    BattleChara* player = charaOf(*battle, battle->playerHandle);
    if (player == nullptr || !player->isJoined() || player->isDead()) return;
    // In hundredths, so that a drain below one point adds up across calls.
    const double hundredths = double(fraction) * double(player->getMaxHp()) * 100.0;
    // A fraction of 0.001 with 500 maximum points gives 50 hundredths, half a point. The remainder
    // below a hundredth is dropped here and does not carry.
    const std::int32_t amount = std::int32_t(std::trunc(hundredths));
    // Zero and negative fractions end here, so this entry cannot heal.
    if (amount <= 0) return;
    // Passed as a loss, so the whole points come back as a signed change that is added to the hit
    // points below.
    const std::int32_t whole = player->splitHpAmount(-amount);
    if (whole == 0) return;
    const std::int32_t hp = player->getHp() + whole;
    // With 5 points left and a change of -8 the sum is -3, and 1 is stored.
    player->setHp(hp < 1 ? 1 : hp);
}

void onShortCutIn(std::int32_t chara, std::int32_t value) {
    locked(0, [&](BattleMain& b) {
        if (BattleChara* c = charaOf(b, chara)) c->onShortCutInClip(value);
        return 0;
    });
}
void onShortCutOut(std::int32_t chara, std::int32_t value) {
    locked(0, [&](BattleMain& b) {
        if (BattleChara* c = charaOf(b, chara)) c->onShortCutOutClip(value);
        return 0;
    });
}

std::int32_t getHp(std::int32_t chara) {
    return locked(0, [&](BattleMain& b) { const BattleChara* c = charaOf(b, chara); return c ? c->getHp() : 0; });
}
std::int32_t getMaxHp(std::int32_t chara) {
    return locked(0, [&](BattleMain& b) { const BattleChara* c = charaOf(b, chara); return c ? c->getMaxHp() : 0; });
}
std::int32_t getQvt(std::int32_t chara) {
    return locked(0, [&](BattleMain& b) { const BattleChara* c = charaOf(b, chara); return c ? c->getQvtUnits() : 0; });
}
std::int32_t getMaxQvt(std::int32_t chara) {
    return locked(0, [&](BattleMain& b) {
        const BattleChara* c = charaOf(b, chara);
        return c ? c->getParamUnits(3, 0) : 0;
    });
}

std::int32_t getPlayerStandingPosition() {
    return locked(-1, [&](BattleMain& b) {
        const BattleChara* c = charaOf(b, b.playerHandle);
        return c ? c->getStandingPosition() : -1;
    });
}

std::int32_t getPartyHandles(std::int32_t* out, std::int32_t capacity) {
    return locked(0, [&](BattleMain& b) {
        std::int32_t n = 0;
        // Party handles that do not resolve to a character are skipped, so out is filled without
        // gaps and its indices need not match the party slots.
        for (std::int32_t h : b.partyHandles)
            if (charaOf(b, h) != nullptr && n < capacity) out[n++] = h;
        return n;
    });
}
std::int32_t getEnemyHandles(std::int32_t* out, std::int32_t capacity) {
    return collect(out, capacity, [](const BattleChara& c) { return c.isEnemyGroup(); });
}
std::int32_t getCharaHandles(std::int32_t* out, std::int32_t capacity) {
    return collect(out, capacity, [](const BattleChara&) { return true; });
}

bool testBattleFlag(std::int32_t flag) {
    // The range is tested first, so flag() receives no index outside the flag words.
    return locked(false, [&](BattleMain& b) { return flag >= 0 && flag < kBattleFlagBits && b.flag(flag); });
}
bool isBattleEnding() {
    return locked(true, [&](BattleMain& b) { return b.flag(26); });
}
std::int32_t getBattleSceneId() {
    return locked(-1, [&](BattleMain& b) { return b.sceneId; });
}

void getFieldMatrix(Matrix44& out) {
    const BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) out.setIdentity();
    else out = battle->stageMatrix;
}

bool isLiveBattleObject(std::int32_t handle) {
    BattleMain* battle = BattleMain::instance();
    return battle != nullptr && battle->objectOf(handle) != nullptr;
}

bool isPlayerHandle(std::int32_t handle, bool negate) {
    BattleMain* battle = BattleMain::instance();
    // An unresolved handle gives false in both senses. The negate form is therefore not the plain
    // opposite: a stale handle is neither "the player" nor "not the player".
    if (battle == nullptr || charaOf(*battle, handle) == nullptr) return false;
    return (handle == battle->playerHandle) != negate;
}

bool isBattleIdleOrFlag5() {
    const BattleMain* battle = BattleMain::instance();
    // No battle counts as idle, and the test order keeps the null pointer from being read.
    return battle == nullptr || battle->currentStep() == 0 || battle->flag(5);
}

void setEffectEnemyMark(std::int32_t effect, bool on) {
    // Effect handles of -1 stop here, so the service is not called for an effect that was not
    // created.
    if (effect != -1) battleServices().setEffectEnemyMark(effect, on);
}

FixedName getDefaultAbilityName() {
    FixedName name{};
    // Copies the eight characters without a terminator; the zeroed name supplies it.
    std::memcpy(name.chars, "at900_00", 8);
    return name;
}

}  // namespace BattleApi
}  // namespace vireo::battle
