// Whether a hit breaks off the struck character's action (the crack value against the
// character's keep value, with no roll), and where and from which side the hit struck.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleDamageSource.h>
#include <app/common/battle/BattleServices.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <cmath>

namespace vireo::battle {

namespace {
constexpr std::int32_t kCrackBonusParam = 69;
constexpr std::int32_t kAttackStyleAbility = 183;
constexpr std::int32_t kKeepBonusAbility = 184;
constexpr std::uint32_t kRoleBattle = 14;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// A missing scene object (-1) yields the identity, which reads as a position at the origin facing
// along +z.
Matrix44 sceneMatrixOf(std::int32_t object) {
    Matrix44 m;
    m.setIdentity();
    if (object != -1) battleServices().sceneMatrix(object, -1, &m);
    return m;
}

// Row 3 holds the translation and row 2 the forward axis; w is 1 for a point and 0 for a
// direction.
Vector position(const Matrix44& m) { return {m.row[3].x, m.row[3].y, m.row[3].z, 1.0f}; }
Vector forward(const Matrix44& m) { return {m.row[2].x, m.row[2].y, m.row[2].z, 0.0f}; }

// 0 front, 1 right, 2 behind, 3 left, for a yaw in radians.
std::int32_t angleQuadrant(float angle) {
    constexpr float kTurn = 6.2831853f;
    // The eighth of a turn added here centres each quadrant on its axis, so front covers 45
    // degrees to either side of 0.
    float a = std::fmod(angle, kTurn) + 0.78539816f;
    // fmod keeps the sign: a yaw of -1.57 becomes about -0.785, then 5.5 after the added turn,
    // which is quadrant 3, left.
    if (a < 0.0f) a += kTurn;
    const std::int32_t q = std::int32_t(a / 1.5707963f);
    // A yaw just under a full turn passes it once the offset is added and gives 4, which is front
    // again.
    return q > 3 ? 0 : q;
}
}  // namespace

// Picks the hit's position from the contact points, the attacker's position (a) and the source's
// origin (b), as the row's mode tells, sometimes mixing the height of one with the ground position
// of another.
void BattleChara::computeHitPosition_(Vector& out, const BattleHitResult& result, const BattleDamageSource& source,
                                      const db::BattleDamageSourceInfo& row, std::int32_t hitNumber,
                                      std::int32_t partSlot) const {
    (void)hitNumber;
    (void)partSlot;
    const BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    // The attacker's aim point is its scene position until the aim matrix exists.
    Vector a = result.contactPoint2;
    // Both start at the second contact point, so modes that name the attacker or the origin still
    // have a usable point when the attacker is gone.
    Vector b = result.contactPoint2;
    if (attacker != nullptr) {
        a = position(sceneMatrixOf(attacker->sceneObjectHandle));
        Matrix44 origin;
        source.getOriginMatrix(origin);
        b = position(origin);
    }
    std::int32_t mode = row.isBound() ? std::int32_t(row.getDamPosCalc()) : 0;
    // An unbound row or mode 0 means mode 7: the attacker's ground position at the contact's
    // height. Attacker (1, 0, 2) and contact (4, 1.5, 6) give (1, 1.5, 2).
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
        // The attacker's position replaces a point that fails the check, whatever the mode was.
        p = a;
    }
    out = p;
}

// Computes the push direction on the ground plane from o to t and, as a side effect, records in
// reactionWord which side was struck. The hit position is an input, so it must be settled before
// this call.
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
    // An owner that is gone or has no scene object is replaced by the source's origin matrix, so
    // the owner modes keep a direction.
    const BattleChara* owner = BattleMain::getBattleChara(source.owner);
    const Matrix44 ownerMatrix = owner != nullptr && owner->sceneObjectHandle != -1 ? sceneMatrixOf(owner->sceneObjectHandle)
                                                                                   : origin;
    (void)result;
    const Vector zero{0.0f, 0.0f, 0.0f, 1.0f};
    // Left at zero for the modes that put a bare direction into t, since t - o is then that
    // direction unchanged.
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
    // Uses the struck character's own forward axis reversed, so the push goes backwards wherever
    // the hit came from.
    case 17: t = forward(own), t.x = -t.x, t.z = -t.z; break;
    case 18:
    // The reverse of modes 2 and 3: the direction runs from the struck character towards the
    // source.
    case 19: o = position(own), t = position(sourceMatrix); break;
    default: break;
    }
    float dx = t.x - o.x, dz = t.z - o.z;
    // Under 0.01 units of ground distance there is no usable direction, for example when both
    // points lie above one another. The way from o to the hit position is tried next, then the
    // source's forward axis.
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
    // A zero or non-finite length leaves d at zero, which avoids the division and is caught by the
    // test further down.
    if (length2 > 0.0f && std::isfinite(length2)) {
        const float r = 1.0f / std::sqrt(length2);
        d = {dx * r, 0.0f, dz * r, 1.0f};
    }
    // The side the hit came from: the way back to the attacker in the character's own frame.
    const float bx = -d.x, bz = -d.z;
    // Projecting onto the character's right and forward axes gives the local side. With an
    // identity matrix and a push of (0, -1) in x and z, the way back is (0, 1), the yaw 0 and the
    // quadrant front.
    const float localX = bx * own.row[0].x + bz * own.row[0].z;
    const float localZ = bx * own.row[2].x + bz * own.row[2].z;
    const std::int32_t quadrant = angleQuadrant(std::atan2(localX, localZ));
    // Replaces bits 8 to 11 and keeps the others; quadrant 2 is stored as 0x200.
    reactionWord = (reactionWord & ~(0xfu << 8)) | std::uint32_t(quadrant) << 8;
    // d is either of unit length or zero by now, so this catches the failed case. The character's
    // own forward axis stands in, or +z if that is zero too.
    if (d.x * d.x + d.z * d.z < 0.001f) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "キャラが黒くなる原因はこれだった(1)");
        const Vector f = forward(own);
        d = f.x * f.x + f.y * f.y + f.z * f.z < 0.001f ? Vector{0.0f, 0.0f, 1.0f, 1.0f} : Vector{f.x, f.y, f.z, 1.0f};
    }
    out = d;
}

// Builds the crack value c from the source, the attacker's bonuses and the element rate, then
// compares it with the keep value r. The order matters, because the limit of 99 applies before the
// element scaling.
void BattleChara::checkCrack_(BattleHitResult& result, BattleDamageSource& source,
                              const db::BattleDamageSourceInfo& row, std::int32_t hitNumber) {
    (void)row;
    // A killing hit cracks whatever the keep value is, and leaves before the registered parameter
    // could be released.
    if (result.has(BattleHitResult::kKilled)) {
        result.resultFlags |= BattleHitResult::kCracked;
        return;
    }
    const BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    std::int32_t c = source.getCrackValue(hitNumber);
    if (attacker != nullptr) c += std::int32_t(attacker->getParamFloat(kCrackBonusParam));
    // Below 100 the style bonus cannot lift the value to 100: 80 + 30 is held at 99. A value
    // already at 100 or more skips both bonus and limit.
    if (c < 100) {
        if (attacker != nullptr && attacker->hasAutoAbility(kAttackStyleAbility, -1))
            c += attacker->getAutoAbilityValue(kAttackStyleAbility, -1);
        c = std::clamp(c, 0, 99);
    }
    const std::int32_t e = getElementRate(source.getElementMask(hitNumber));
    // A rate of 0 marks the result but leaves c as it is, so the comparison below still takes
    // place.
    if (e == 0) {
        result.resultFlags |= BattleHitResult::kZeroElementEffect;
    } else if (e <= battleServices().battleConstant("iElmAttrCrcH", 10)) {
        c >>= 1;
    } else if (e >= battleServices().battleConstant("iElmAttrCrcD", 200)) {
        // Doubling comes after the limit, so 60 becomes 120 and can beat a keep value of 100.
        c <<= 1;
    }
    // Either debug switch acts for attackers of its own side and replaces all earlier scaling; a
    // keep value of 100 or more still withstands it.
    if (attacker != nullptr &&
        ((attacker->isPlayerGroup() && (debugOptionWord(kDebugBattleWord) & kDebugDeathTouchSwitch) != 0) ||
         (attacker->isEnemyGroup() && (debugOptionWord(kDebugEnemyDeathTouchWord) & kDebugEnemyDeathTouchSwitch) != 0)))
        c = 100;
    std::int32_t r = getKeepValue();
    if (hasAutoAbility(kKeepBonusAbility, -1)) r += getAutoAbilityValue(kKeepBonusAbility, -1);
    // The keep value wins a tie: 50 against 50 does not crack, 51 against 50 does.
    if (r < c) {
        // Read before kCracked is added, so the answer describes the result as it stood before
        // this crack.
        const bool hadEffect = result.hasEffect();
        result.resultFlags |= BattleHitResult::kCracked;
        if (hadEffect && testFlag(7) != 0) releaseRegisteredParam();
    }
}

}  // namespace vireo::battle
