// The battle's flat entry points for other subsystems and threads: each resolves handles
// through the battle main object, calls one operation and answers the neutral value (0,
// false, -1, null, the identity, "at900_00") when no battle main object exists or a handle
// does not resolve. Entries marked "lock" take the battle's recursive `lock` themselves and
// may be called from any thread or from inside another locked call; the others are for the
// battle update thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/hit/BattleHitResult.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class ActorFactory;
}

namespace vireo::battle {
// A damage-source clip's request for a character's runtime damage sources: the clip's kind
// value and the source's name ("?..." takes the running ability's prefix).
struct BattleRuntimeDamageSourceRequest {
    std::int32_t kind = 0;
    FixedName name{};
};
}  // namespace vireo::battle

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
// Lock. Fires the damage source of a label from a parent source at a target, with its row's
// delay; reported (and nothing fired) for a label without a row. The child's handle or -1.
std::int32_t shootChildDamageSource(std::int32_t parent, std::int32_t target, const FixedName& label);
// Lock. Battle event 8 of a damage source with a value (0: a returning flight is over).
void postDamageSourceEvent(std::int32_t source, std::int32_t value);
FixedName getDefaultAbilityName();

// ---- Cinemas, clips and presentation. ----
// No lock. Whether the battle cinema player plays (state 4) the named cinema.
bool isPlayingCinema(const FixedName& name);
// No lock. Whether the cinema player's link holds no cinema; false without a battle.
bool isCinemaLinkEmpty();
// Lock. The actor factory of the battle's cinema controller; null while there is none.
Varn::Kiva::Engine::Cut::Scheduler::ActorFactory* getCinemaActorFactory();
// No lock. Adds the item to the battle result's drops (kind 16) when its category is 0.
void addDropItem(const FixedName& item, std::int32_t count);
// No lock. The value the battle HUD compares with 3 to choose its layout; 0 without a battle.
std::int32_t getBattleTypeValue();
// Lock. The character's runtime damage sources take the request (a body-part parent hands
// it to its parts 1-7, which take only their own rows, quietly); 1 when a creation started.
std::int32_t startRuntimeDamageSources(std::int32_t chara, const BattleRuntimeDamageSourceRequest& request);
// Lock. The action-prop span clip's value for the character.
void setActionPropSpan(std::int32_t chara, float value);
// Lock. A cinematic-mode request record for the battle's event bridge; its answer (0 none).
std::int32_t postCinematicRequest(const void* request);
// Lock. Stores the value in aggressive action 0..3 (-1 none; others are refused).
void setAggressiveActionValue(std::int32_t index, std::int32_t value);
// No lock. The battle's current mode as its mode switch sets it; -1 without a battle.
std::int32_t getBattleMode();
// No lock. Forwards an action-prop clip's request, an action-prop span and a cinematic-mode
// clip to the battle main object; a state sound to its sound entry.
void dispatchActionProp(std::int32_t chara, std::int32_t other, std::int32_t value, const void* record);
void dispatchActionPropSpan(std::int32_t a, std::int32_t b, std::int32_t c, const void* record, std::int32_t d);
void runCinematicModeClip(const void* clip, const void* data);
void playBattleSound(const FixedName& first, const FixedName& second, std::int32_t value);
// No lock. A command value of kind 14 carrying the vector's four components.
BattleCommandValue makeVectorCommand(const Vector& v);
// No lock. Starts a battle of that scene with the current repeat number through the facade;
// -1 without a battle main object.
std::int32_t startBattleWithRepeat(std::int32_t sceneId, std::int32_t flags);

}  // namespace vireo::battle::BattleApi

namespace vireo::battle::testing {
// A stand-in for the characters' hit reception that hitCharacter runs instead (for tests of
// the damage sources alone); null restores the characters' own.
using HitReception = std::int32_t (*)(std::int32_t chara, std::int32_t source, std::int32_t hitIndex);
void setHitReception(HitReception reception);
}  // namespace vireo::battle::testing
