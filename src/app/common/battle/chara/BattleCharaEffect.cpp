/*
 * Plays and tracks the effects and sounds of one battle character, holding the ids of its
 * persistent effects in a table of kind by part. Event operations pick names and numbers and go
 * through the playKind functions, which stop what the kind held, send each request through playOne
 * and store the returned id. Entry 0 of a kind carries the listener, so the end notice for that
 * one id frees the whole kind. updateTimers has to run regularly, because it lets the timers fall,
 * brings a hidden kind 5 back and tells the owner when the death effects are over. The hit
 * throttle is shared between characters.
 */
#include <app/common/battle/chara/BattleCharaEffect.h>

#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleHitResult.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleTime.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/GeneralSe.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cmath>
#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::int32_t kRequestKindBound = 8;
constexpr std::int32_t kRequestKindDeath = 778;
constexpr std::uint32_t kDefaultFlags = 6;
constexpr std::uint32_t kFlagOwnScale = 0x10000;
constexpr float kStyleChangeWindowMs = 500.0f;
constexpr float kSlashWindowMs = 200.0f;

FixedName systemResource() { return FixedName{}; }

FixedName text(const char* s) { return FixedName::fromText(s); }

void play2dSound(const char* key) {
    sound::play2d(nullptr, text("general"), text(key), 0.0f, 1);
}

// The throttled hit effects of every character share one window and one counter.
struct HitThrottle {
    std::int32_t start = 0;
    std::int32_t count = 0;
    // Marks that a window is open. A start of 0 alone could not tell "no window yet" from a window
    // opened at time 0, so a reset clears this and the next request opens a fresh window.
    bool armed = false;
};
HitThrottle gHitThrottle;

// Name and number must both match, so other numbers of a listed resource play without limit. The
// number is compared first because that is the cheaper test.
bool isThrottled(const FixedName& name, std::int32_t number) {
    struct Entry {
        FixedName name;
        std::int32_t number;
    };
    static constexpr const FixedName* kNames = BattleCharaEffect::effectNames;
    static constexpr Entry kThrottled[] = {{kNames[1], 5},
                                           {kNames[2], kSystemEffect + 3},
                                           {kNames[2], kSystemEffect + 6},
                                           {kNames[3], kSystemEffect + 7},
                                           {FixedName{"vd6c07aa101e96c"}, kSystemEffect + 0}};
    for (const Entry& e : kThrottled)
        if (e.number == number && name == e.name) return true;
    return false;
}

Varn::Kiva::Engine::Math::Vector cross(const Varn::Kiva::Engine::Math::Vector& a,
                                       const Varn::Kiva::Engine::Math::Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

Varn::Kiva::Engine::Math::Vector normalized(const Varn::Kiva::Engine::Math::Vector& v) {
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    // A zero vector comes back unchanged instead of being divided by zero. The negated test also
    // catches a NaN length, which a plain comparison with <= 0 would let through.
    if (!(s > 0.0f)) return v;
    const float r = 1.0f / std::sqrt(s);
    return {v.x * r, v.y * r, v.z * r, v.w};
}

Varn::Kiva::Engine::Math::Vector objectPosition(std::int32_t object) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    // The matrix starts as identity, so if the call writes nothing the position read from row 3 is
    // the origin and not stack garbage.
    m.setIdentity();
    battleServices().sceneMatrix(object, -1, &m);
    return m.row[3];
}

}  // namespace

BattleCharaEffect::BattleCharaEffect() {
    for (Kind& k : kinds)
        for (std::int32_t& id : k.ids) id = -1;
}

BattleCharaEffect::~BattleCharaEffect() {
    // Everything is stopped before the owner goes: an effect left bound to this listener would
    // call it after it is gone.
    stopAll(false);
    // The owner is cleared only after stopAll, which returns at once when there is no owner.
    owner = nullptr;
    // The slots are stopped directly because stopLoop does nothing once the owner is null.
    for (sound::SoundHandle& s : sounds)
        if (s.isValid()) s.stop(kLoopFade);
}

void BattleCharaEffect::resetHitThrottle() { gHitThrottle = HitThrottle{}; }

// Counts in fixed windows: the first request opens one, and refused requests neither extend it nor
// count. With a limit of 6 and 2000 ms, six requests pass, a seventh at 1999 ms after the start is
// refused, and one at 2000 ms opens a new window and passes.
bool BattleCharaEffect::takeThrottle(std::int32_t limit, std::int32_t windowMs) {
    const std::int32_t now = battleTimeNow();
    if (!gHitThrottle.armed || now - gHitThrottle.start >= windowMs) {
        gHitThrottle.armed = true;
        gHitThrottle.start = now;
        gHitThrottle.count = 0;
    }
    if (gHitThrottle.count >= limit) return false;
    ++gHitThrottle.count;
    return true;
}

// Turns the caller's wish into the slowed flag, inverted for the player's own character. A caller
// passing true marks the effect on everyone but the player, and false marks it on the player
// alone. The test against -1 keeps an owner without a handle from matching an unset player handle.
bool BattleCharaEffect::slowMark(bool slow) const {
    const BattleMain* battle = BattleMain::instance();
    const bool isPlayer = battle != nullptr && owner != nullptr && battle->playerHandle == owner->getHandle() &&
                          owner->getHandle() != -1;
    return isPlayer ? !slow : slow;
}

// The single path to playEffect for all operations except the one-shot in setChant. The user value
// is passed on only together with the listener, and a null matrix leaves the one that reset() put
// into the request.
std::int32_t BattleCharaEffect::playOne(std::int32_t object, const FixedName& name, std::int32_t number,
                                        std::int32_t part, std::int32_t requestKind, std::uint8_t alpha,
                                        std::int32_t userValue, std::uint32_t flags, bool withListener, bool slow,
                                        const Matrix44* at) {
    effect::EffectCreateInfo info;
    info.reset();
    info.resourceName = name;
    info.leafId = number;
    info.bindHandle = object;
    info.slot = part;
    info.category = requestKind;
    info.alpha = alpha;
    info.flags = flags;
    if (slowMark(slow)) info.flags |= effect::kEffectFlagSlowed;
    if (at != nullptr) info.matrix = *at;
    if (withListener) {
        info.listener = this;
        info.userValue = userValue;
    }
    return effect::playEffect(info);
}

std::int32_t BattleCharaEffect::clearForKind(std::int32_t kind) {
    // The old effects go before the new ids are stored; otherwise the overwritten ids would be
    // lost and their effects could no longer be stopped.
    stopKind(kind, false);
    // Kind 5 is only hidden here, so updateTimers can show the same effects again when kind 4 is
    // over. It is skipped when kind 5 has no entry 0, which leaves kind5Hidden untouched.
    if (kind == 4 && kinds[5].ids[0] != -1) {
        hideKind(5);
    } else if (kind == 5) {
        stopKind(4, false);
    }
    return kind <= 1 ? kRequestKindDeath : kRequestKindBound;
}

void BattleCharaEffect::playKindOnParts(std::int32_t kind, std::int32_t object, const FixedName& name,
                                        std::int32_t number, bool slow, std::uint8_t alpha, std::int32_t userValue,
                                        std::uint32_t flags) {
    if (owner == nullptr || kind < 0 || kind >= kKindCount) return;
    const std::int32_t requestKind = clearForKind(kind);
    std::int32_t last = -1;
    for (std::int32_t part = 0; part < kPartCount; ++part) {
        if (part == 4 && owner->getCharaType() == 16) continue;
        if (!battleServices().actorHasPart(object, part)) continue;
        // Only part 0 gets the listener, because onEffectEnded looks a kind up by entry 0 alone.
        // The ids are stored under their part number, and parts the actor lacks keep the -1 left
        // by clearForKind.
        last = playOne(object, name, number, part, requestKind, alpha, userValue, flags, part == 0, slow, nullptr);
        kinds[kind].ids[part] = last;
    }
    // The mark follows the last part that was played, and it stays 0 when the actor has none of
    // the parts.
    kinds[kind].active = last != -1 ? 1 : 0;
}

void BattleCharaEffect::playKindOnMain(std::int32_t kind, std::int32_t object, const FixedName& name,
                                       std::int32_t number, bool slow, std::uint8_t alpha, std::int32_t userValue,
                                       std::uint32_t flags) {
    if (owner == nullptr || kind < 0 || kind >= kKindCount) return;
    const std::int32_t requestKind = clearForKind(kind);
    const std::int32_t id = playOne(object, name, number, 0, requestKind, alpha, userValue, flags, true, slow, nullptr);
    kinds[kind].ids[0] = id;
    kinds[kind].active = id != -1 ? 1 : 0;
}

void BattleCharaEffect::playKindOnPartSet(std::int32_t kind, std::int32_t object, const FixedName& name,
                                          std::int32_t part, std::int32_t number, std::uint8_t alpha,
                                          std::int32_t userValue, std::uint32_t flags) {
    if (owner == nullptr || kind < 0 || kind >= kKindCount) return;
    // This calls stopKind and not clearForKind, so the exclusion between kinds 4 and 5 is not
    // applied here and the request kind is the bound one for every kind.
    stopKind(kind, false);
    Kind& k = kinds[kind];
    std::int32_t last = -1;
    // Tested before the search for parts, so a part of -1, as setAura passes, is used as it stands
    // and gives the two requests parts -1 and 0.
    if (kind == 6 && owner->getCharaType() == 2) {
        k.ids[0] = playOne(object, name, number, part, kRequestKindBound, alpha, userValue, flags, true, false, nullptr);
        k.ids[1] = last =
            playOne(object, name, number, part + 1, kRequestKindBound, alpha, userValue, flags, false, false, nullptr);
    } else if (part == -1) {
        bool first = true;
        for (std::int32_t p = 1; p < kPartCount; ++p) {
            if (p == 5 || p == 6 || p == 15 || p == 16 || p == 25 || p == 26) continue;
            if (owner->isPlayerGroup() && (p == 4 || p == 14 || p == 24)) continue;
            if (!battleServices().actorHasPart(object, p)) continue;
            last = playOne(object, name, number, p, kRequestKindBound, alpha, userValue, flags, first, false, nullptr);
            // The first part that plays takes entry 0 and the listener, whatever its number; later
            // ones use their own index. With parts 2, 3 and 7 present, the ids land in entries 0,
            // 3 and 7 and entry 2 stays -1. The loop starts at part 1, so no later part can
            // overwrite entry 0.
            k.ids[first ? 0 : p] = last;
            first = false;
        }
    } else {
        k.ids[0] = last =
            playOne(object, name, number, part, kRequestKindBound, alpha, userValue, flags, true, false, nullptr);
    }
    k.active = last != -1 ? 1 : 0;
}

void BattleCharaEffect::playOnParts(std::int32_t object, const FixedName& name, std::int32_t number, bool slow,
                                    std::uint8_t alpha, std::int32_t userValue, std::uint32_t flags) {
    if (owner == nullptr) return;
    for (std::int32_t part = 0; part < kPartCount; ++part)
        if (battleServices().actorHasPart(object, part))
            playOne(object, name, number, part, kRequestKindBound, alpha, userValue, flags, false, slow, nullptr);
}

// Neither path touches the active mark. A death kind stopped at once therefore looks to
// updateTimers like one that ended by itself, and the owner is told in the same way.
void BattleCharaEffect::stopKind(std::int32_t kind, bool fade) {
    if (owner == nullptr || kind < 0 || kind >= kKindCount) return;
    Kind& k = kinds[kind];
    if (fade) {
        // The ids are kept while the effects fade, so a new effect of the same kind can still
        // destroy them before it starts.
        for (std::int32_t id : k.ids)
            if (id != -1) effect::finishEffect(id);
    } else {
        // The listener is taken off before the effect is destroyed, so that a replaced effect
        // sends no end notice to this object. Only entry 0 can have one.
        if (k.ids[0] != -1) effect::clearEffectListener(k.ids[0]);
        for (std::int32_t& id : k.ids) {
            if (id != -1) effect::destroyEffect(id);
            id = -1;
        }
    }
    // Without this, updateTimers would go on trying to show a kind 5 that has been stopped.
    if (kind == 5) kind5Hidden = 0;
}

// Also resets the timers and the status and chant marks. The looping sound slots are not touched,
// so a caller that wants silence must use stopLoop as well.
void BattleCharaEffect::stopAll(bool fade) {
    if (owner == nullptr) return;
    for (std::int32_t kind = 0; kind < kKindCount; ++kind) stopKind(kind, fade);
    for (float& t : hitSlashTimers) t = 0.0f;
    for (float& t : spareTimers) t = 0.0f;
    styleChangeTimer = 0.0f;
    statusVisual = -1;
    kind5Hidden = 0;
    chantLoop = 0;
    chantMute = 0;
}

void BattleCharaEffect::showKind(std::int32_t kind) {
    if (owner == nullptr || kind < 0 || kind >= kKindCount) return;
    for (std::int32_t id : kinds[kind].ids)
        if (id != -1) effect::setEffectActive(id, 1, 0, 1);
    if (kind == 5) kind5Hidden = 0;
}

// The effects stay alive and keep their ids while inactive, so showKind can bring them back
// without a new request.
void BattleCharaEffect::hideKind(std::int32_t kind) {
    if (owner == nullptr || kind < 0 || kind >= kKindCount) return;
    for (std::int32_t id : kinds[kind].ids)
        if (id != -1) effect::setEffectActive(id, 0, 0, 1);
    if (kind == 5) kind5Hidden = 1;
}

// The adopted id becomes entry 0 and gets the listener, so from here on it ends, hides and stops
// like an effect this object played. The active mark is not set, which matters only to the death
// kinds.
void BattleCharaEffect::adoptEffect(bool toKind5, std::int32_t id) {
    if (owner == nullptr || id == -1) return;
    stopKind(4, false);
    if (toKind5) {
        stopKind(5, false);
        kinds[5].ids[0] = id;
    } else {
        hideKind(5);
        kinds[4].ids[0] = id;
    }
    effect::setEffectListener(id, this);
}

void BattleCharaEffect::onEffectEnded(IEffect*, std::int32_t id) {
    if (id == -1) return;
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    // The table is also used by the battle thread, so the lookup and the clearing have to happen
    // under one hold of the lock.
    ThreadUtil::MutexExLock hold(&battle->lock);
    for (std::int32_t kind = 0; kind < kKindCount; ++kind) {
        Kind& k = kinds[kind];
        if (k.ids[0] != id) continue;
        // The end of entry 0 counts as the end of the kind, so the ids of the other parts are
        // forgotten too, without being destroyed. The active mark stays set on purpose of the
        // later check in updateTimers, which calls the owner from the battle thread and not from
        // this one.
        for (std::int32_t& each : k.ids) each = -1;
        if (kind == 5) kind5Hidden = 0;
        break;
    }
}

void BattleCharaEffect::updateTimers(float elapsedMs) {
    if (owner == nullptr) return;
    // The clamp has to give exactly 0, because playStyleChange and playHitEffects compare their
    // timers with 0.0f. A 200 ms timer falling by 16 ms stands at 8 after twelve steps and at 0,
    // not -8, after the thirteenth.
    auto fall = [elapsedMs](float& t) { t = t - elapsedMs > 0.0f ? t - elapsedMs : 0.0f; };
    for (float& t : hitSlashTimers) fall(t);
    for (float& t : spareTimers) fall(t);
    fall(styleChangeTimer);
    if (kind5Hidden != 0 && kinds[4].ids[0] == -1) showKind(5);
    // Either mark is enough, but both entries must be empty, so the longer of the two death
    // effects decides when the owner is told.
    if ((kinds[0].active != 0 || kinds[1].active != 0) && kinds[0].ids[0] == -1 && kinds[1].ids[0] == -1) {
        // Both marks are cleared before the call, so the owner hears of one death once, and a
        // death started from inside the call keeps its new marks.
        kinds[0].active = 0;
        kinds[1].active = 0;
        owner->onDeathEffectsEnded();
    }
}

// ---- Sounds. ----

void BattleCharaEffect::playSoundAt(const FixedName& name, const Vector& position, std::int32_t flag) {
    if (owner == nullptr) return;
    const float at[4] = {position.x, position.y, position.z, 1.0f};
    sound::playGeneralSe3d(name, at, 0.0f, 0.0f, 0.0f, flag);
}

void BattleCharaEffect::playLoop(std::int32_t slot, const FixedName& name) {
    if (owner == nullptr || slot < 0 || slot >= kSoundSlots) return;
    sound::play2d(&sounds[slot], text("general"), name, 0.0f, 1);
}

void BattleCharaEffect::playLoopAtBody(std::int32_t slot, const FixedName& name, std::int32_t object) {
    if (owner == nullptr || slot < 0 || slot >= kSoundSlots) return;
    sound::playGeneralBoundToActorPart(&sounds[slot], name, std::uint32_t(object), 0, text("body_center"), 0.0f, 1);
}

void BattleCharaEffect::stopLoop(std::int32_t slot, float fadeSeconds) {
    if (owner == nullptr || slot < 0 || slot >= kSoundSlots) return;
    if (sounds[slot].isValid()) sounds[slot].stop(fadeSeconds);
}

// ---- Event operations. ----

std::int32_t BattleCharaEffect::playLoose(std::int32_t object, const FixedName& name, std::int32_t number,
                                          std::uint32_t flags, bool slow) {
    return playOne(object, name, number, 0, kRequestKindBound, 255, -1, flags, false, slow, nullptr);
}

// Does not check the owner, so callers must have done so. It passes slow as true, which slowMark
// turns into a flag for everyone but the player.
void BattleCharaEffect::playSystemKind(std::int32_t kind, std::int32_t number, bool onEveryPart) {
    const std::int32_t object = owner->sceneObjectHandle;
    if (onEveryPart)
        playKindOnParts(kind, object, systemResource(), kSystemEffect + number, true, 255, -1, kDefaultFlags);
    else
        playKindOnMain(kind, object, systemResource(), kSystemEffect + number, true, 255, -1, kDefaultFlags);
}

void BattleCharaEffect::playDeath() {
    if (owner == nullptr) return;
    // This has to come first, since it would otherwise destroy the two death effects started
    // below.
    stopAll(false);
    playSystemKind(0, 43, false);
    playSystemKind(1, 44, true);
    playSoundAt(text("system_m_dead"), objectPosition(owner->sceneObjectHandle), 0);
}

void BattleCharaEffect::playAbilityStart() {
    if (owner == nullptr) return;
    const std::int32_t object = owner->sceneObjectHandle;
    // An enemy whose scene object is named "tavik" is given the same effect numbers as a character
    // that is not an enemy.
    const bool enemy = owner->isEnemyGroup() && !(scene::api::GetObjectName(object) == text("tavik"));
    // Played as kind 4, so a running kind 5 is hidden until this effect has ended.
    playKindOnParts(4, object, systemResource(), enemy ? 8 : 7, true, 255, -1, kDefaultFlags);
    playLoose(object, systemResource(), enemy ? 6 : 0, kDefaultFlags, true);
}

void BattleCharaEffect::playTechnique() {
    if (owner == nullptr) return;
    playLoose(owner->sceneObjectHandle, effectNames[0], 1, kDefaultFlags, false);
    play2dSound("magic_tech_b");
}

void BattleCharaEffect::playItemDrop() {
    if (owner == nullptr) return;
    playLoose(owner->sceneObjectHandle, systemResource(), kSystemEffect + 57, kDefaultFlags, false);
}

void BattleCharaEffect::playStatusVisualHit() {
    if (owner == nullptr || statusVisual != 3) return;
    playLoose(owner->sceneObjectHandle, systemResource(), kSystemEffect + 49, kDefaultFlags, false);
}

void BattleCharaEffect::playGuardFlash() {
    if (owner == nullptr) return;
    playLoose(owner->sceneObjectHandle, systemResource(), kSystemEffect + 49, kDefaultFlags, false);
}

void BattleCharaEffect::playStyleChange() {
    if (owner == nullptr) return;
    // Repeated changes within 500 ms start no second set of effects, but the sound below plays on
    // each call.
    if (styleChangeTimer == 0.0f) {
        styleChangeTimer = kStyleChangeWindowMs;
        const std::int32_t object = owner->sceneObjectHandle;
        if (owner->testFlag(162) != 0) {
            playLoose(object, systemResource(), kSystemEffect + 67, kDefaultFlags | kFlagOwnScale, false);
        } else {
            playLoose(object, systemResource(), kSystemEffect + 75, kDefaultFlags | kFlagOwnScale, false);
            playOnParts(object, systemResource(), kSystemEffect + 76, false, 255, -1, kDefaultFlags | kFlagOwnScale);
        }
    }
    play2dSound("magic_s_change");
}

void BattleCharaEffect::playBreak(bool on, bool suppress) {
    if (owner == nullptr || !on || suppress) return;
    const std::int32_t object = owner->sceneObjectHandle;
    playLoose(object, systemResource(), 1, kDefaultFlags, false);
    playLoose(object, systemResource(), 21, kDefaultFlags, false);
    // The last attacker may no longer exist, so the lookup can give null and the extra effect is
    // then left out.
    const BattleChara* attacker = BattleMain::getBattleChara(owner->lastAttacker);
    if (attacker != nullptr && attacker->testFlag(1) != 0)
        playLoose(object, systemResource(), kSystemEffect + 5, kDefaultFlags, false);
    play2dSound("magic_kuzu_1");
}

void BattleCharaEffect::playGuardHit() {
    if (owner == nullptr) return;
    const std::int32_t object = owner->sceneObjectHandle;
    Matrix44 joint;
    joint.setIdentity();
    battleServices().sceneMatrix(object, 2, &joint);
    playOne(object, text("pltw1grd_hit"), -1, 2, kRequestKindBound, 255, -1, kDefaultFlags, false, false, &joint);
    scene::api::PostCommand146(object, 45, 0);
}

void BattleCharaEffect::setAura(std::int32_t statusKind, bool on) {
    if (owner == nullptr) return;
    if (!on) {
        stopKind(6, true);
        return;
    }
    std::int32_t number = -1;
    switch (statusKind) {
    case 4: number = 11; break;
    case 5: number = 12; break;
    case 6: number = 13; break;
    case 8: number = 34; break;
    // An unlisted status leaves a running aura as it is. A listed one replaces it at once: status
    // 8 gives number 34, and playKindOnPartSet destroys the old kind 6 effects first.
    default: return;
    }
    playKindOnPartSet(6, owner->sceneObjectHandle, systemResource(), -1, kSystemEffect + number, 255, -1,
                      kDefaultFlags);
}

void BattleCharaEffect::setKind7(bool on) {
    if (owner == nullptr) return;
    if (!on) {
        stopKind(7, true);
    } else if (scene::api::IsActorBusy(owner->sceneObjectHandle)) {
        playSystemKind(7, 7, false);
    }
}

void BattleCharaEffect::setKind8(bool on) {
    if (owner == nullptr) return;
    if (on)
        playSystemKind(8, 9, false);
    else
        stopKind(8, true);
}

void BattleCharaEffect::setDurask(bool on) {
    if (owner == nullptr) return;
    const std::int32_t state = owner->getBattleState();
    const bool quiet = state == 2 || state == 25;
    if (on) {
        playSystemKind(14, 63, true);
        if (!quiet) {
            play2dSound("magic_d_rask_s");
            playLoop(2, text("magic_d_rask_l"));
        }
        return;
    }
    stopKind(14, true);
    if (!quiet) play2dSound("magic_d_rask_e");
    // The loop is stopped in the quiet states too, since it may have been started before the
    // character entered one.
    stopLoop(2, kLoopFade);
}

void BattleCharaEffect::setChant(bool on) {
    if (owner == nullptr) return;
    const std::int32_t object = owner->sceneObjectHandle;
    if (on) {
        if (chantMute == 0) playLoopAtBody(1, text("magic_sino2"), object);
        // Set even when the loop was muted, so it records that the chant is on and not that a
        // sound is playing.
        chantLoop = 1;
        return;
    }
    stopLoop(1, kLoopFade);
    if (owner->testFlag(103) != 0) {
        Matrix44 joint;
        joint.setIdentity();
        battleServices().sceneMatrix(object, 9, &joint);
        // The request is filled by hand because playOne has no parameter for creationWord. It is
        // placed by the joint's matrix alone, with no object bound, and slowMark is not applied.
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = text("vbd2a31efe5698c");
        info.leafId = kSystemEffect + 1;
        info.matrix = joint;
        info.alpha = 64;
        info.category = 4;
        info.creationWord = 2;
        info.flags = kDefaultFlags;
        effect::playEffect(info);
        const Vector& p = joint.row[3];
        playSoundAt(text("magic_sino3"), p, 0);
    }
    chantLoop = 0;
}

// Types 2 to 5 share kind 12 and the statusVisual field, so switching one on replaces another, and
// switching any of them off ends whichever is showing.
void BattleCharaEffect::setStatusVisual(std::int32_t type, bool on) {
    if (owner == nullptr) return;
    const std::int32_t object = owner->sceneObjectHandle;
    const Vector at = objectPosition(object);
    auto loose = [&](std::int32_t n) { playLoose(object, systemResource(), kSystemEffect + n, kDefaultFlags, false); };
    switch (type) {
    case 1:
        if (on) {
            loose(11);
            playSoundAt(text("magic_risg_hit"), at, 0);
        }
        break;
    case 2:
        if (on) {
            loose(2);
            playSystemKind(12, 12, true);
            playSoundAt(text("magic_risg_hit"), at, 0);
            statusVisual = 1;
        } else {
            stopKind(12, true);
            statusVisual = -1;
        }
        break;
    case 3:
        if (on) {
            loose(4);
            playSystemKind(12, 0, true);
            playSoundAt(text("magic_regg_hit"), at, 0);
            playLoopAtBody(0, text("magic_regg_l"), object);
            statusVisual = 2;
        } else {
            stopKind(12, false);
            stopLoop(0, 1.0f);
            statusVisual = -1;
        }
        break;
    case 4:
        if (on) {
            loose(2);
            loose(4);
            playSystemKind(12, 1, true);
            playSoundAt(text("magic_regg_hit"), at, 0);
            statusVisual = 2;
        } else {
            stopKind(12, false);
            statusVisual = -1;
        }
        break;
    case 5:
        if (on) {
            playSystemKind(12, 58, false);
            playLoopAtBody(0, text("magic_qvt_c"), object);
            statusVisual = 2;
        } else {
            stopKind(12, false);
            stopLoop(0, 1.0f);
            statusVisual = -1;
        }
        break;
    case 6:
    case 7: {
        // Types 6 and 7 have kinds of their own and can therefore show together, also beside a
        // kind 12 visual.
        const std::int32_t kind = type == 6 ? 9 : 10;
        if (on)
            playSystemKind(kind, type == 6 ? 91 : 90, false);
        else
            stopKind(kind, true);
        break;
    }
    default:
        // The flag is tested for switching off as well as on, so it must still be set when the
        // visual is to end.
        if (type >= 21 && type <= 28 && owner->testFlag(1) != 0) {
            static const std::int32_t kNumbers[8] = {0, 3, 2, 4, 5, 6, 7, 8};
            // Types 21 to 28 map to kinds 16 to 23, the last ones the table has. Type 22 gives
            // kind 17 and, through kNumbers[1], effect number 3.
            const std::int32_t kind = 16 + type - 21;
            if (on)
                playSystemKind(kind, kNumbers[type - 21], false);
            else
                stopKind(kind, true);
        }
        break;
    }
}

void BattleCharaEffect::setHighlight(bool on) {
    if (owner == nullptr) return;
    // A character with a parent has its highlight drawn on the parent's object, limited to its own
    // part number; others pass part -1. The group still comes from the owner itself.
    const BattleChara* body = owner;
    std::int32_t part = -1;
    if (owner->parentHandle != -1) {
        if (const BattleChara* parent = BattleMain::getBattleChara(owner->parentHandle)) {
            body = parent;
            part = owner->getPartNumber();
        }
    }
    battleServices().fadeActorHighlight(body->sceneObjectHandle, owner->isPlayerGroup() ? 2 : 0, part,
                                        on ? 300 : 0, on);
}

void BattleCharaEffect::playHitEffects(const db::BattleDamageSourceInfo& row, const BattleHitResult& hit,
                                       float sourceEndMs) {
    if (owner == nullptr) return;
    (void)sourceEndMs;
    const BattleChara* body = owner;
    if (owner->parentHandle != -1)
        if (const BattleChara* parent = BattleMain::getBattleChara(owner->parentHandle)) body = parent;
    const std::int32_t object = body->sceneObjectHandle;
    // Without contact nothing below happens, neither effects nor sound.
    if (!hit.hasDetail(BattleHitResult::kCharaContact)) return;

    // The frame of the hit: the contact direction as the forward axis, at the hit position.
    Vector forward = normalized(Vector{hit.hitDirection.x / 128.0f, hit.hitDirection.y / 128.0f,
                                       hit.hitDirection.z / 128.0f, 0.0f});
    Vector up{0.0f, 1.0f, 0.0f, 0.0f};
    if (forward.x > 0.95f) {
        const float ax = std::fabs(forward.x), ay = std::fabs(forward.y), az = std::fabs(forward.z);
        const Vector axis = ax <= ay && ax <= az ? Vector{1, 0, 0, 0} : ay <= az ? Vector{0, 1, 0, 0} : Vector{0, 0, 1, 0};
        up = normalized(cross(axis, forward));
    }
    const Vector side = normalized(cross(up, forward));
    // Up is computed again so that it is square to a tilted forward axis; two perpendicular unit
    // vectors need no further normalizing. For a hit along +z, side is (1,0,0) and up is (0,1,0),
    // so the basis has no rotation.
    up = cross(forward, side);
    Matrix44 basis;
    basis.setIdentity();
    basis.row[0] = side;
    basis.row[1] = up;
    basis.row[2] = forward;
    basis.row[3] = Vector{hit.hitPosition.x, hit.hitPosition.y, hit.hitPosition.z, 1.0f};

    db::BattleDamageSourceEffectRequest main{};
    row.getEffectData(&main, 2);
    if (!main.effect.isEmpty()) {
        const bool throttled = isThrottled(main.effect, main.argument);
        // takeThrottle is reached only for listed effects, so the others do not use up the shared
        // six per 2000 ms.
        if (!throttled || takeThrottle(6, 2000)) {
            const std::int32_t id = playOne(-1, main.effect, main.argument, 0, kRequestKindBound, 255, -1,
                                            kDefaultFlags, false, true, &basis);
            // The effect is created with no bound object so that the hit basis places it, and is
            // tied to the actor only afterwards.
            if (id != -1) battleServices().tieEffectToActor(id, object);
        }
    }

    // Body flash on a living body (or one that stays after death).
    if (!owner->isDead() || owner->testFlag(42) != 0) {
        db::BattleDamageSourceEffectRequest flash{};
        row.getEffectData(&flash, 4);
        if (!flash.effect.isEmpty())
            playKindOnParts(4, object, flash.effect, flash.argument, !owner->isEnemyGroup(), 127, -1, kDefaultFlags);
        // The sound does not depend on the throttle, so a hit whose main effect was refused is
        // still heard.
        if (!main.sound.isEmpty()) playSoundAt(main.sound, hit.hitPosition, 0);
    }

    // Slash marks of hit types 1 and 2, at most one per type every 200 ms.
    const std::uint32_t type = row.getType();
    if (type == 1 || type == 2) {
        const std::int32_t t = std::int32_t(type) - 1;
        const bool wanted = owner->hasStatusEffect(type == 1 ? 10 : 11);
        if (wanted && hitSlashTimers[t] == 0.0f) {
            const Vector at = objectPosition(object);
            // Only x and z are used, so the mark stays upright and its third axis turns toward the
            // hit. A hit straight along +x gives a yaw of 90 degrees and a row 2 of (1,0,0).
            const float yaw = std::atan2(hit.hitPosition.x - at.x, hit.hitPosition.z - at.z);
            Matrix44 m;
            m.setIdentity();
            const float c = std::cos(yaw), s = std::sin(yaw);
            m.row[0] = Vector{c, 0.0f, -s, 0.0f};
            m.row[2] = Vector{s, 0.0f, c, 0.0f};
            m.row[3] = at;
            playOne(-1, text(type == 1 ? "v85483c7f5acf6f" : "va802af667f63f5"), 1, 0, 5, 127, -1, kDefaultFlags,
                    false, false, &m);
            // The two types have separate timers, so a mark of type 1 does not hold back one of
            // type 2.
            hitSlashTimers[t] = kSlashWindowMs;
        }
    }
}

}  // namespace vireo::battle
