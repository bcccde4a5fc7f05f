// The effects only one of which may run, each in its slot of the effect manager (footstep,
// the time-slowing ability, zone jump, portal), the cinema count that switches footstep
// effects off during event cinemas, and the subsystem's own two listeners. Every function
// takes the manager's lock and does nothing (or answers -1 / false) without a manager.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep {
struct FootStepCharacter;
struct FootStepRequest;
}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep

namespace vireo::effect {

class ISimpleEffectListener;
using FootStepCharacter = KaxControl::Controls::ManyGenerateDrawFootStep::FootStepCharacter;
using FootStepRequest = KaxControl::Controls::ManyGenerateDrawFootStep::FootStepRequest;

// The debug option bit (second word) that switches footstep effects off.
constexpr std::uint32_t kFootstepEffectsOff = 0x800;

// Starts the resident footstep effect once; later calls keep the running one.
void startFootstepEffect();
std::int32_t getFootstepEffect();
// Hands a footstep request to the footstep effect's "FootStep" control (kind 2), while
// footsteps are allowed and the effect has its engine effect. The control reads the record
// during the call only. True when the control took it.
bool emitFootstepEffect(const FootStepRequest& request);
// A foot event of a stepping character (null: none) as the control takes it: the event is the
// foot-mark kind, the body orientation's second angle the facing, and a mode of 0..26 the
// ground material's table index in place of its name. 1 when the control took it, else 0.
std::int32_t requestFootStepEffect(const FootStepCharacter* character, std::int32_t event, const FixedName& material,
                                   const float position[4], const float orientation[4], std::int32_t mode);
void startDuraskEffect();
void stopDuraskEffect();
std::int32_t getDuraskEffect();
// The zone-jump effect's handle; -1 while one runs already, 0 when the jump's action effect
// does not resolve, and -1 when it resolves to no effect.
std::int32_t startZoneJumpEffect();
void stopZoneJumpEffect();
std::int32_t getZoneJumpEffect();
// A portal effect runs until stopPortalEffect; a second start without a stop reports the
// double play and keeps the first.
void startPortalEffect();
void startTintedPortalEffect();
void stopPortalEffect();
bool isSpecialEffectActive();
std::int32_t getPortalEffect();

// Event cinemas: "ev_" names forbid footsteps (but "ev_vaza_010", "_013" and "_020"), "ac_"
// names allow them; force forbids them whatever the name. Other names are not counted.
void onCinemaStart(const FixedName& name, bool force);
// More ends than starts report and keep the count at 0.
void onCinemaEnd(const FixedName& name, bool force);
bool isFootstepAllowed();
std::int32_t getCinemaCount();

// The effect scene-callback object: made once and bound under the scene's root, released
// again by close. The manager's lock is let go around the scene's calls.
void openSceneCallback();
void closeSceneCallback();
std::int32_t getSceneCallbackObject();

// The listeners the special effects register (single static instances).
ISimpleEffectListener& duraskEffectListener();
ISimpleEffectListener& zoneJumpEffectListener();

}  // namespace vireo::effect
