// The battle's flat entry points for other subsystems and threads: each resolves handles
// through the battle main object, calls one operation and answers the neutral value (0,
// false, -1, null, the identity, "at900_00") when no battle main object exists or a handle
// does not resolve. Entries marked "lock" take the battle's recursive `lock` themselves and
// may be called from any thread or from inside another locked call; the others are for the
// battle update thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/battle/BattleHitResult.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::battle::BattleApi {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// Lock. Whether the damage source may hit the character; false when either is missing.
bool canDamageSourceHit(std::int32_t chara, std::int32_t source);
// Lock. The hit reception's outcome (0 nothing, 1 evaded or blocked, 2 landed, 3 guarded)
// for a character that takes part in the battle; 0 otherwise.
std::int32_t hitCharacter(std::int32_t chara, std::int32_t source, std::int32_t hitIndex, std::int32_t code,
                          const Vector& contact, const Vector& position, const BattleHitSection* section);
// Lock. Stores a clip's value in the damage source.
void setDamageSourceValue(std::int32_t source, std::int32_t value);
// The player loses fraction x maximum hit points; below one point the hundredths carry until
// they add up. Never below 1 hit point; nothing for a missing, inactive or dead player.
void drainPlayerHp(float fraction);
// Lock. The shortcut-in and shortcut-out clips of a character with their value.
void onShortCutIn(std::int32_t chara, std::int32_t value);
void onShortCutOut(std::int32_t chara, std::int32_t value);
// Lock. Hit points, maximum hit points, whole Qvt and maximum Qvt; 0 when missing.
std::int32_t getHp(std::int32_t chara);
std::int32_t getMaxHp(std::int32_t chara);
std::int32_t getQvt(std::int32_t chara);
std::int32_t getMaxQvt(std::int32_t chara);
// Lock. The player's standing position, -1 without a valid player.
std::int32_t getPlayerStandingPosition();
// Lock. Handles in list order into out (capacity 19 is enough); the count.
std::int32_t getPartyHandles(std::int32_t* out, std::int32_t capacity);
std::int32_t getEnemyHandles(std::int32_t* out, std::int32_t capacity);
std::int32_t getCharaHandles(std::int32_t* out, std::int32_t capacity);
// Lock. A battle flag 0..95; false without a battle.
bool testBattleFlag(std::int32_t flag);
// Lock. Battle flag 26 (ending); true without a battle.
bool isBattleEnding();
// Lock. The running battle's scene id, -1 without a battle.
std::int32_t getBattleSceneId();
// No lock.
void getFieldMatrix(Matrix44& out);
bool isLiveBattleObject(std::int32_t handle);
// For a valid handle: whether it is the player (negate clear) or is not (negate set).
bool isPlayerHandle(std::int32_t handle, bool negate);
bool isBattleIdleOrFlag5();
// Sets or clears the enemy mark of an effect (-1 none).
void setEffectEnemyMark(std::int32_t effect, bool on);
FixedName getDefaultAbilityName();

}  // namespace vireo::battle::BattleApi

namespace vireo::battle::testing {
// A stand-in for the characters' hit reception that hitCharacter runs instead (for tests of
// the damage sources alone); null restores the characters' own.
using HitReception = std::int32_t (*)(std::int32_t chara, std::int32_t source, std::int32_t hitIndex);
void setHitReception(HitReception reception);
}  // namespace vireo::battle::testing
