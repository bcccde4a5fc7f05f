// Whether a hit breaks off the struck character's action (the crack value against the
// character's keep value, with no roll), where and from which side the hit struck, and the
// reaction the character plays.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleTime.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cmath>

namespace vireo::battle {

namespace {
// Read from the attacker as a float; checkCrack_ drops the fraction before adding it, so 7.9 adds
// 7.
constexpr std::int32_t kCrackBonusParam = 69;
constexpr std::int32_t kAttackStyleAbility = 183;
constexpr std::int32_t kKeepBonusAbility = 184;
constexpr std::uint32_t kRoleBattle = 14;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Hit = BattleHitResult;

// While this flag is set, playHitReaction_ answers a hit that did not land with the recoil kind,
// and turns a landed hit's kind 0 into 8.
constexpr std::int32_t kGuardFlag = 58;
constexpr std::int32_t kGuardRecoilKind = 8;
// A recoil stored at 1000 ms suppresses a second one at 1250 ms, since 250 is below the gap; at
// 1300 ms the next one plays.
constexpr std::int32_t kGuardRecoilGapMs = 300;
constexpr std::int32_t kDeathMotion = 0x240;
constexpr std::int32_t kStateDeath = 18;
// The battle's reaction defaults, until the battle constants sheet carries them.
constexpr float kInPlaceReactionDefault = 1.0f;
// Used together with the time default when an air hit finds both row values at 0. A row that sets
// just one of them keeps its own pair, zero included.
constexpr float kAirHitHeightDefault = 1.0f;
constexpr float kAirHitTimeDefault = 0.3f;
constexpr float kCeilingHeight = 6.0f;
constexpr std::int32_t kShortHitMs = 200;
constexpr float kHitStopScale = 0.1f;

// A result of 0 means there is no motion id to play. The landed path tests for it before calling
// playActorMotionId.
std::int32_t motionOfKind(std::int32_t k) {
    switch (k) {
    case 1: return 0x80100;
    case 2: return 0x80101;
    case 3: return 0x80102;
    case 4: return 0x80103;
    case 5: return 0x80120;
    case 8: return 0x80104;
    default: return 0;
    }
}
// Kinds 0, 6, 7, 9 and 10 have no motion entry; 11 and 12 have motion 0 but take the motion path.
bool withoutMotion(std::int32_t k) { return k == 0 || k == 6 || k == 7 || k == 9 || k == 10; }
// These kinds turn into 8 when the hit does not crack, or when flag 169, flag 120 or a keep value
// above 99 holds the character in place.
bool flinches(std::int32_t k) { return (k >= 1 && k <= 4) || k == 12; }

// Without a scene object (-1) the identity comes back, so position() yields the world origin and
// forward() yields +z.
Matrix44 sceneMatrixOf(std::int32_t object) {
    Matrix44 m;
    m.setIdentity();
    if (object != -1) battleServices().sceneMatrix(object, -1, &m);
    return m;
}

Vector position(const Matrix44& m) { return {m.row[3].x, m.row[3].y, m.row[3].z, 1.0f}; }
Vector forward(const Matrix44& m) { return {m.row[2].x, m.row[2].y, m.row[2].z, 0.0f}; }

// 0 front, 1 right, 2 behind, 3 left, for a yaw in radians.
std::int32_t angleQuadrant(float angle) {
    constexpr float kTurn = 6.2831853f;
    // The added eighth of a turn centres each quadrant on its axis, so front covers 45 degrees to
    // either side. For -1.5708 the sum is -0.785, wrapped to 5.498; divided by 1.5708 that gives
    // 3, left.
    float a = std::fmod(angle, kTurn) + 0.78539816f;
    if (a < 0.0f) a += kTurn;
    const std::int32_t q = std::int32_t(a / 1.5707963f);
    // An angle just short of a full turn lands past the last quadrant after the shift: 6.0 becomes
    // 6.785, index 4, which is front again.
    return q > 3 ? 0 : q;
}
}  // namespace

// Chooses one of the two contact points, the attacker's position (a) or the source's origin (b),
// or mixes the height of one with the x and z of another, as the row's column says. With no
// attacker both a and b stay at contactPoint2, so the modes still give a point.
void BattleChara::computeHitPosition_(Vector& out, const BattleHitResult& result, const BattleDamageSource& source,
                                      const db::BattleDamageSourceInfo& row, std::int32_t hitNumber,
                                      std::int32_t partSlot) const {
    (void)hitNumber;
    (void)partSlot;
    const BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    // The attacker's aim point is its scene position until the aim matrix exists.
    Vector a = result.contactPoint2;
    Vector b = result.contactPoint2;
    if (attacker != nullptr) {
        a = position(sceneMatrixOf(attacker->sceneObjectHandle));
        Matrix44 origin;
        source.getOriginMatrix(origin);
        b = position(origin);
    }
    std::int32_t mode = row.isBound() ? std::int32_t(row.getDamPosCalc()) : 0;
    // An unbound row and a column of 0 both end in mode 7.
    if (mode == 0) mode = 7;
    Vector p;
    switch (mode) {
    case 1:
    case 3:
    case 6: p = result.contactPoint2; break;
    case 2:
    case 5: p = result.contactPoint; break;
    case 4:
    case 9:
    case 14: p = a; break;
    // Attacker's place at contact height: attacker (2, 0, 5) and contactPoint2 (3, 1.2, 6) give
    // (2, 1.2, 5).
    case 7: p = {a.x, result.contactPoint2.y, a.z, a.w}; break;
    case 8: p = {result.contactPoint2.x, a.y, result.contactPoint2.z, result.contactPoint2.w}; break;
    case 10: p = {result.contactPoint2.x, b.y, result.contactPoint2.z, result.contactPoint2.w}; break;
    case 11: p = b; break;
    // The hit effect's own position comes with the effect slots; the contact stands for it.
    default: p = result.contactPoint; break;
    }
    // Moving the point onto the collision surface comes with the scene's collision queries.
    if (!p.isSane()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "キャラが黒くなる原因はこれだった(2)");
        p = a;
    }
    out = p;
}

// Builds a flat unit vector from o to t and, as a side effect, stores the struck side in
// reactionWord. Modes 1 to 12, 18 and 19 take the difference of two points; modes 13 to 17 leave o
// at zero, so t is itself a facing vector.
void BattleChara::computeHitDirection_(Vector& out, const Vector& hitPosition, const BattleHitResult& result,
                                       const BattleDamageSource& source, const db::BattleDamageSourceInfo& row,
                                       std::int32_t hitNumber, std::int32_t partSlot) {
    (void)hitNumber;
    (void)partSlot;
    const Matrix44 own = sceneMatrixOf(sceneObjectHandle);
    Matrix44 sourceMatrix;
    source.getSceneMatrix(sourceMatrix);
    Matrix44 creation;
    source.getCreationMatrix(creation);
    Matrix44 origin;
    source.getOriginMatrix(origin);
    const BattleChara* owner = BattleMain::getBattleChara(source.owner);
    // When the owner is gone or has no scene object, its modes 4 to 6 and 14 give the same result
    // as the origin modes 10 to 12 and 16.
    const Matrix44 ownerMatrix = owner != nullptr && owner->sceneObjectHandle != -1 ? sceneMatrixOf(owner->sceneObjectHandle)
                                                                                   : origin;
    (void)result;
    const Vector zero{0.0f, 0.0f, 0.0f, 1.0f};
    Vector o = zero;
    Vector t = hitPosition;
    std::int32_t mode = row.isBound() ? std::int32_t(row.getDamDirCalc()) : 0;
    if (mode == 0) mode = 14;
    switch (mode) {
    case 1: o = position(sourceMatrix); break;
    case 2:
    case 3: o = position(sourceMatrix), t = position(own); break;
    case 4: o = position(ownerMatrix); break;
    case 5:
    case 6: o = position(ownerMatrix), t = position(own); break;
    case 7: o = position(creation); break;
    case 8:
    case 9: o = position(creation), t = position(own); break;
    case 10: o = position(origin); break;
    case 11:
    case 12: o = position(origin), t = position(own); break;
    case 13: t = forward(sourceMatrix); break;
    case 14: t = forward(ownerMatrix); break;
    case 15: t = forward(creation); break;
    case 16: t = forward(origin); break;
    // The reverse of the character's own facing, which makes the hit count as coming from straight
    // ahead whatever the attacker's place.
    case 17: t = forward(own), t.x = -t.x, t.z = -t.z; break;
    case 18:
    case 19: o = position(own), t = position(sourceMatrix); break;
    default: break;
    }
    float dx = t.x - o.x, dz = t.z - o.z;
    // Two points closer than 0.01 on the ground plane give no usable direction. The hit position
    // replaces t first, and if that is also too close, the source's facing is taken.
    if (dx * dx + dz * dz <= 0.0001f) {
        dx = hitPosition.x - o.x;
        dz = hitPosition.z - o.z;
        if (dx * dx + dz * dz <= 0.0001f) {
            const Vector f = forward(sourceMatrix);
            dx = f.x;
            dz = f.z;
        }
    }
    const float length2 = dx * dx + dz * dz;
    Vector d{0.0f, 0.0f, 0.0f, 1.0f};
    // Keeps a zero length out of the division and an infinite or NaN length out of the result. In
    // both cases d stays zero and the fallback further down picks a direction.
    if (length2 > 0.0f && std::isfinite(length2)) {
        const float r = 1.0f / std::sqrt(length2);
        d = {dx * r, 0.0f, dz * r, 1.0f};
    }
    // The side the hit came from: the way back to the attacker in the character's own frame.
    const float bx = -d.x, bz = -d.z;
    // Dot products with the character's side and facing axes. Facing +z and struck by a hit
    // travelling along -z, the way back is (0, 1), localZ is 1, the yaw is 0 and the quadrant is
    // 0, front.
    const float localX = bx * own.row[0].x + bz * own.row[0].z;
    const float localZ = bx * own.row[2].x + bz * own.row[2].z;
    const std::int32_t quadrant = angleQuadrant(std::atan2(localX, localZ));
    // Replaces bits 8 to 11 alone. Bits 12 to 15 of the same word hold the last reaction kind,
    // which playHitReaction_ reads to space out guard recoils, so they must survive.
    reactionWord = (reactionWord & ~(0xfu << 8)) | std::uint32_t(quadrant) << 8;
    // Reached when no step above gave a usable length. The character's own facing is used, or +z
    // if that is zero too, so that a zero direction does not go on to the knock-back and launch
    // calls.
    if (d.x * d.x + d.z * d.z < 0.001f) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "キャラが黒くなる原因はこれだった(1)");
        const Vector f = forward(own);
        d = f.x * f.x + f.y * f.y + f.z * f.z < 0.001f ? Vector{0.0f, 0.0f, 1.0f, 1.0f} : Vector{f.x, f.y, f.z, 1.0f};
    }
    out = d;
}

// Sets kCracked, which playHitReaction_ needs before it will play a flinching kind from the row. A
// killing hit cracks without any comparison.
void BattleChara::checkCrack_(BattleHitResult& result, BattleDamageSource& source,
                              const db::BattleDamageSourceInfo& row, std::int32_t hitNumber) {
    (void)row;
    if (result.has(BattleHitResult::kKilled)) {
        result.resultFlags |= BattleHitResult::kCracked;
        return;
    }
    const BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    std::int32_t c = source.getCrackValue(hitNumber);
    if (attacker != nullptr) c += std::int32_t(attacker->getParamFloat(kCrackBonusParam));
    if (c < 100) {
        if (attacker != nullptr && attacker->hasAutoAbility(kAttackStyleAbility, -1))
            c += attacker->getAutoAbilityValue(kAttackStyleAbility, -1);
        // The ability may raise a value below 100 to 99 at most: 95 plus 10 is held at 99. A
        // source value that is already 100 or more skips both the ability and the clamp.
        c = std::clamp(c, 0, 99);
    }
    const std::int32_t e = getElementRate(source.getElementMask(hitNumber));
    // A rate of 0 sets a flag and leaves the crack value as it is. Other low rates halve it and
    // high ones double it; this comes after the clamp, so 60 can become 120.
    if (e == 0) {
        result.resultFlags |= BattleHitResult::kZeroElementEffect;
    } else if (e <= battleServices().battleConstant("iElmAttrCrcH", 10)) {
        c >>= 1;
    } else if (e >= battleServices().battleConstant("iElmAttrCrcD", 200)) {
        c <<= 1;
    }
    if (attacker != nullptr &&
        ((attacker->isPlayerGroup() && (debugOptionWord(kDebugBattleWord) & kDebugDeathTouchSwitch) != 0) ||
         (attacker->isEnemyGroup() && (debugOptionWord(kDebugEnemyDeathTouchWord) & kDebugEnemyDeathTouchSwitch) != 0)))
        c = 100;
    std::int32_t r = getKeepValue();
    if (hasAutoAbility(kKeepBonusAbility, -1)) r += getAutoAbilityValue(kKeepBonusAbility, -1);
    // A tie holds: a keep value of 50 withstands a crack value of 50 and breaks at 51. Even the
    // debug value of 100 fails against a keep value of 100.
    if (r < c) {
        // Asked before kCracked goes into the flags, so the answer describes the hit without this
        // crack.
        const bool hadEffect = result.hasEffect();
        result.resultFlags |= BattleHitResult::kCracked;
        if (hadEffect && testFlag(7) != 0) releaseRegisteredParam();
    }
}

// The row's kind passes through a chain of rules in k, each one seeing the result of the one
// before. Then the launch or knock-back runs and may change k again. Only the final k is stored,
// played as a motion and used to choose the state to enter, so a new rule must go in at the right
// place in this order.
void BattleChara::playHitReaction_(BattleDamageSource& source, std::int32_t hitNumber,
                                   const db::BattleDamageSourceInfo& row, BattleHitResult& result) {
    (void)hitNumber;
    BattleServices& services = battleServices();
    const std::int32_t object = sceneObjectHandle;
    const std::int32_t state = getBattleState();
    const std::int32_t rowKind = row.isBound() ? std::int32_t(row.getHitReaction()) : 0;
    if ((state == 21 || state == 22) && rowKind == 8) return;
    // Must come before uncracked is worked out, or a hit in state 23 would be cut down to the
    // recoil kind.
    if (state == 23) result.resultFlags |= Hit::kCracked | Hit::kForcedReaction;

    const bool landed = result.landed();
    const bool killed = result.has(Hit::kKilled);
    std::int32_t k = rowKind;
    float p = 0.0f, a1 = 0.0f;
    const bool uncracked = landed && !result.has(Hit::kCracked);
    // A landed hit that did not crack is reduced to kind 8 with both parameters left at 0. Kinds
    // such as 5 and 6 are not in the test and keep the row's parameters.
    if (uncracked && (flinches(k) || k == 7 || k == 8 || k == 11)) {
        k = kGuardRecoilKind;
    } else if (row.isBound()) {
        p = row.getHitReactParam();
        a1 = row.getHitReactArg(1);
    }
    if (((state == 30 && !result.hasDetail(Hit::kDownState)) || state == 29) && !killed) k = 0;
    if (state == 45 && k != 3 && k != 4 && k != 8) k = 8;

    const std::int32_t now = battleTimeNow();
    // Holds the kind of the previous reaction, because storeKind runs later.
    const std::int32_t storedKind = std::int32_t(reactionWord >> 12 & 0xfu);
    // Kind and time are written together, since the gap tests read them as a pair. The kind has
    // four bits, enough for values up to 15.
    auto storeKind = [&](std::int32_t kind) {
        reactionWord = (reactionWord & ~(0xfu << 12)) | std::uint32_t(kind) << 12;
        damageReactionStamp = now;
    };

    if (!landed) {
        if (testFlag(kGuardFlag) != 0) {
            const bool tooSoon = storedKind == kGuardRecoilKind && now - damageReactionStamp < kGuardRecoilGapMs;
            // A suppressed recoil does not renew the stamp, so a run of quick hits cannot push the
            // next recoil further and further away. The guard effect below plays either way.
            const std::int32_t g = services.actorRepeatsGuardRecoil(object) || tooSoon ? 0 : kGuardRecoilKind;
            result.reactionKind = std::int8_t(g);
            if (g != 0) {
                storeKind(g);
                services.actorReactionMotion(object, g, result.callerCode, result.hitDirection);
                services.playActorMotionId(object, motionOfKind(g));
            }
            effect.playGuardHit();
        } else if (testFlag(36) == 0 && !result.hasDetail(Hit::kEvaded) && !result.reactionAbility.isEmpty()) {
            // An avoided hit that names no reaction ability has nothing to start.
            if (result.has(Hit::kCountered))
                forceAbilityInState(result.reactionAbility, result.attacker, 28);
            else if (result.has(Hit::kBlocked))
                forceAbilityInState(result.reactionAbility, result.attacker, 27);
        }
        return;
    }

    // Three rules in sequence: flinch to 8, 8 to 6, 6 to 0. With flags 169, 170 and 171 set and
    // the character not broken, kind 2 ends as 0; in another order it would stop halfway.
    if ((testFlag(169) != 0 || testFlag(120) != 0 || getKeepValue() > 99) && flinches(k)) k = 8;
    if (testFlag(170) != 0 && k == 8 && !isBroken(false)) k = 6;
    if (testFlag(171) != 0 && k == 6) k = 0;
    // Without kHitReaction nothing is stored and no launch runs; at most the death motion and
    // death state are started.
    if (!result.has(Hit::kHitReaction)) {
        if (result.has(Hit::kDeathReaction)) {
            services.playActorMotionId(object, kDeathMotion);
            setActionState(kStateDeath, true);
        }
        return;
    }
    const bool damaging = result.has(Hit::kDamaging);
    if (isDead()) {
        k = 1;
    } else if (!result.hasDetail(Hit::kStatus26) && (!result.hasDetail(Hit::kFriendlyAttacker) || damaging)) {
        const bool small = withoutMotion(k) || k == 1 || k == 5 || k == 8;
        if (damaging && hasStatusEffect(26)) {
            // The stamp is still that of the previous reaction. A small hit within 200 ms of it
            // leaves status 26 in place and drops kind 1 to 0; any other damaging hit removes the
            // status.
            if (now - damageReactionStamp < kShortHitMs && small) {
                if (k == 1) k = 0;
            } else {
                param.removeStatusOfKind(26, 2);
            }
        } else if (damaging && hasStatusEffect(52)) {
            param.removeStatusOfKind(52, 2);
        }
    }

    if (withoutMotion(k)) {
        if (!killed && k == 7) services.actorInPlaceReaction(object, kInPlaceReactionDefault);
        if (!killed && k == 6) services.actorInPlaceReaction(object, p);
    } else {
        // Being off the ground overrides the battle state here, so a character in the air is
        // handled as state 23 whatever state it holds.
        const bool airborne = object != -1 && !services.actorOnGround(object);
        const std::int32_t situation = airborne ? 23 : state;
        float rise = 0.0f, time = 0.0f;
        float launch = k == 3 ? p : 0.0f;
        const bool force = k == 12;
        // These kinds are replaced in the air by a new launch. The kind is set to 1 for the time
        // being and becomes 4 or 8 once airLaunch has answered. Kind 3 is not in the list and
        // keeps its blow-away.
        if ((situation == 15 || situation == 17 || situation == 23) && (k == 1 || k == 2 || k == 4 || k == 11 || k == 12)) {
            rise = row.isBound() ? row.getAirHitHeight() : 0.0f;
            time = row.isBound() ? row.getAirHitTime() : 0.0f;
            if (rise == 0.0f && time == 0.0f) rise = kAirHitHeightDefault, time = kAirHitTimeDefault;
            if (k == 12) rise = p - services.randomUnit() * a1;
            k = 1;
        } else if (k == 1 || k == 2) {
            float speed = p;
            Vector direction = result.hitDirection;
            if (speed < 0.0f) {
                // A pull: toward the source, faster the farther it is.
                Matrix44 sourceMatrix;
                source.getSceneMatrix(sourceMatrix);
                const Vector own = position(sceneMatrixOf(object));
                const Vector to = position(sourceMatrix);
                const float dx = to.x - own.x, dz = to.z - own.z;
                const float distance = std::sqrt(dx * dx + dz * dz);
                // A parameter of -2 at a distance of 3 gives a speed of 6. At distance 0 the speed
                // is 0, so no knock-back follows, and the division on the next line is skipped.
                speed = -speed * distance;
                direction = distance > 0.0f ? Vector{dx / distance, 0.0f, dz / distance, 1.0f} : direction;
            }
            if (speed != 0.0f) {
                // Running turns and moves are stopped before the knock-back is handed over.
                if (object >= 0) {
                    scene::api::StopObjectTurn(object);
                    scene::api::StopObjectMove(object);
                }
                services.actorKnockBack(object, speed, direction);
            }
        } else if (k == 4 || k == 12) {
            // With p 3, a1 1 and a draw of 0.5 the height is 2.5.
            rise = p - services.randomUnit() * a1;
            time = row.isBound() ? row.getAirHitTime() : 0.0f;
            if (time == 0.0f) time = kAirHitTimeDefault;
            result.resultFlags |= Hit::kReaction24;
        }
        if (rise > 0.0f) {
            // The ceiling is measured over the field's ground at height 0.
            const float y = position(sceneMatrixOf(object)).y;
            // At height 4.5 a rise of 3 is cut to 1.5. At 6 or above nothing positive remains and
            // the launch below is skipped.
            rise = std::min(rise, kCeilingHeight - y);
        }
        // State 21 allows neither launch nor blow-away, so both are zeroed before the tests that
        // would start them.
        if (state == 21) {
            rise = 0.0f;
            launch = 0.0f;
            if ((flinches(k) || k == 11) && testFlag(170) == 0) k = 8;
        }
        if (rise > 0.0f) {
            // The kind follows what really happened: 4 if the launch was accepted, 8 if it was
            // refused.
            k = airLaunch(rise, time, result.callerCode, result.hitDirection, force, false, 0.0f, 0.0f) != 0 ? 4 : 8;
        }
        if (launch > 0.0f) {
            // The attacker and ability are recorded as the reaction's source only when the
            // blow-away starts; a refusal falls back to kind 8.
            if (blowAway(launch, result.callerCode, result.hitDirection) != 0) {
                result.resultFlags |= Hit::kReaction25;
                setReactionSource(result.attacker);
                result.reactionAbility = source.abilityLabel;
                k = 3;
            } else {
                k = 8;
            }
        }
    }

    const bool guarding = testFlag(kGuardFlag) != 0;
    if (guarding && k == 0) k = 8;
    if (guarding && !isEnemyGroup() && k == 8) {
        if (BattleMain* battle = BattleMain::instance())
            battle->scriptBridge.onGuardSuccess(handle(), result.attacker, source.handle(), result.damage);
    }
    // Kind 0 leaves the earlier kind and stamp alone, so a hit without reaction does not restart
    // the 200 ms and 300 ms windows.
    if (k != 0) storeKind(k);
    result.reactionKind = std::int8_t(k);
    // Suppresses just the motion. The state change in the switch below still takes place.
    const bool quietMotion = state == 45 && (result.damageType == 0 || result.damageType == 6 || result.damageType == 7);
    if (!quietMotion) {
        services.actorReactionMotion(object, k, result.callerCode, result.hitDirection);
        if (motionOfKind(k) != 0) services.playActorMotionId(object, motionOfKind(k));
    }
    switch (k) {
    case 1:
    case 2: enterDamageReaction(result, k); break;
    case 3: enterDamageNoMotion(result); break;
    case 4: enterLaunched(false); break;
    case 11: {
        BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
        // The flag is on the attacker only for the duration of the reaction call and is cleared
        // right after it.
        if (attacker != nullptr) attacker->setFlag(151);
        services.runBattleReaction(row.isBound() ? row.getHitReactArg3() : "", result.attacker, handle());
        if (attacker != nullptr) attacker->clearFlag(151);
        break;
    }
    default: break;
    }
    if (testFlag(22) != 0) {
        services.setActorHitTimeScale(object, 1.0f);
        services.setActorHitTimeScale(object, kHitStopScale);
    }
}

}  // namespace vireo::battle
