// The flat effect API: how the rest of the game plays and controls effects by their 32-bit
// handle (-1 none). Every function takes the effect manager's lock, so any thread may call;
// engine effects are changed at once only on the main thread, otherwise by a command the
// next frame's update runs. Without a manager plays answer -1 and the rest does nothing.
// Unregistered handles make every function a no-op.
#pragma once
#include <app/common/effect/EffectPlay.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}
namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace vireo::effect {

class ISimpleEffectListener;
using EngineEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
using EngineActor = Varn::Kiva::Engine::Fw::SceneObject::Actor;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// Text resource names keep at most this many characters.
constexpr std::size_t kEffectNameChars = 15;
// The debug option bit (first word) that logs failed plays.
constexpr std::uint32_t kEffectCreateErrorLog = 0x80;
// Effect flag of effects the time-slowing ability slows.
constexpr std::uint32_t kEffectFlagSlowed = 0x8000;

// ---- Playing (each answers the handle, -1 on failure) ----
std::int32_t playEffectAtPosition(const FixedName& resource, const Matrix44& matrix, std::int32_t category,
                                  ISimpleEffectListener* listener, std::uint32_t flags, std::int32_t creationWord);
std::int32_t playLeafEffectAtPosition(const FixedName& resource, std::int32_t leaf, const Matrix44& matrix,
                                      std::int32_t category, ISimpleEffectListener* listener, std::uint32_t flags,
                                      std::int32_t priority, std::int32_t abilityBits);
// -1 with "isValidSlot error! slotId:%d" when the slot needs an action value the actor lacks.
std::int32_t playLeafEffectBound(const FixedName& resource, std::int32_t leaf, const Matrix44& matrix,
                                 std::int32_t bindHandle, std::int32_t category, std::int32_t slot,
                                 ISimpleEffectListener* listener, std::uint32_t flags, std::int32_t priority,
                                 std::int32_t meshMask, std::int32_t creationWord, std::int32_t abilityBits);
std::int32_t playLeafEffectOnSlot(const FixedName& resource, std::int32_t leaf, std::int32_t bindHandle,
                                  std::int32_t category, std::int32_t slot, ISimpleEffectListener* listener,
                                  std::int32_t priority, std::int32_t meshMask, std::int32_t creationWord);
// At most 15 characters of the text name the resource.
std::int32_t playEffectByName(const char* resource, const Matrix44& matrix, std::int32_t category,
                              ISimpleEffectListener* listener, std::uint32_t flags);
std::int32_t playBoundTextEffect(const FixedName& resource, std::int32_t bindHandle, const char* text);
std::int32_t registerActorEffect(EngineEffect* effect, EngineActor* actor, const FixedName& resource);
// Plays what the action-effect name resolves to (ActionEffectData.h); -1 when it resolves to
// nothing.
std::int32_t playActionEffect(const FixedName& name, std::int32_t category);
// Whether the slot may carry an effect on the bound actor.
bool isValidSlot(std::int32_t bindHandle, std::int32_t slot);

// ---- Destroying and ending (queued) ----
void destroyEffect(std::int32_t handle);
void destroyEffectsOfActor(EngineActor* actor);
void destroyEffectsOfObject(std::int32_t sceneHandle);
void destroyFlaggedEffects();
void finishActorEffects(EngineActor* actor);
void finishObjectEffects(std::int32_t sceneHandle);
// The actor's effects of that resource and leaf; for an engine actor of kind 2 those
// registered for it (registerActorEffect), else those of its owner record.
void finishActorEffectsByResource(const FixedName& resource, std::int32_t leaf, EngineActor* actor);
void fadeOutEffect(std::int32_t handle, float milliseconds);
void fadeOutActorEffects(EngineActor* actor, float milliseconds);
void fadeOutEngineEffect(EngineEffect* effect, bool keep, float milliseconds);
// At once on the main thread, else queued: every simple effect, then every field effect.
void destroyAllEffects();
void clearAllEffects();

// ---- Changing ----
void setEffectMatrix(std::int32_t handle, const Matrix44& matrix, bool local);
// At once from any thread: the engine effect moves, its trailing units interpolating from
// the old matrix.
void moveEffectMatrix(std::int32_t handle, const Matrix44& matrix);
void setEffectColor(std::int32_t handle, float red, float green, float blue, float alpha);
void setEffect2DPosition(std::int32_t handle, float x, float y, float, float);
void addEffectFrameTime(std::int32_t handle, std::int32_t ticks);
void setEffectActive(std::int32_t handle, std::int32_t show, std::int32_t spare, std::int32_t switchWord);
void requestCategoryVisible(bool show);
void setAllEffectsActive(std::int32_t show, std::int32_t spare, std::int32_t switchWord);
// By owner: the actor's effects honour exclusion and skip those flagged 0x1000; the object's
// walk parts 0..29 in order.
void setActorEffectsActive(EngineActor* actor, std::int32_t show, std::int32_t spare, std::int32_t switchWord);
void setObjectEffectsActive(std::int32_t sceneHandle, std::int32_t show, std::int32_t spare, std::int32_t switchWord);
// Hold reasons: remove non-zero takes the bits away, else adds them.
void requestActorEffectsRun(EngineActor* actor, std::int32_t remove, std::int32_t bits);
void requestObjectEffectsRun(std::int32_t sceneHandle, std::int32_t remove, std::int32_t bits);
void requestAllEffectsRun(std::int32_t remove, std::int32_t bits);
void bindEffectWithText(std::int32_t handle, std::int32_t target, const char* text);
void clearEffectListener(std::int32_t handle);
void setEffectListener(std::int32_t handle, ISimpleEffectListener* listener);
void setEffectTimer(std::int32_t handle, std::int32_t milliseconds);
void setEffectTag(std::int32_t handle, std::uintptr_t value);
// The tag of the scene actor's model, when it carries one (queued as setEffectTag).
void setEffectTagFromActor(std::int32_t handle, std::int32_t actorHandle);
// The request flags become effect flags at once (0x1, the local matrix, is not one).
void setEffectCreationFlags(std::int32_t handle, std::uint32_t requestFlags);
void setEffectMeshMask(std::int32_t handle, std::int32_t mask);
void setEffectAttachPoint(std::int32_t handle, std::int32_t index);
void setEffectCasterTarget(std::int32_t handle, std::int32_t caster, std::int32_t target);
void setEffectResourceName(std::int32_t handle, const FixedName& name);
void setEffectLeafIndex(std::int32_t handle, std::int32_t leaf);
void setEffectMoveControl(std::int32_t handle, std::int32_t kind, const void* parameters);
void setEffectCategory(std::int32_t category, EngineEffect* effect);

// ---- Queries and switches ----
// Null for none.
EngineEffect* getEngineEffect(std::int32_t handle);
std::int32_t getEffectManagerMode();
void setEffectManagerMode(std::int32_t mode, std::int32_t code);
// The manager's normal-speed flag: while set, effects play at rate 1.0 instead of the battle's
// slowed rates (the enemy information sets it while it shows); nothing without a manager.
void setEffectNormalSpeed(bool on);
bool isEffectNormalSpeed();
void setEffectTimeScale(float scale);
// At once, from any thread.
void setCategoryVisible(std::uint32_t mask, bool show);
void setPauseHold(std::int32_t index, std::uint32_t mask);
// The post-process chain's timed transition: queued for the next update (the name and value
// are not used); the controller's active byte, under the manager's lock.
void startPostEffectFade(const char* name, std::int32_t ticks, std::int32_t value);
bool isPostEffectFading();

namespace api {
// The effect system's mode, set once by the effect loader's start: 0 effects on, 2 effects
// off by the application's configuration (the debug line's enable state); other values are
// ignored.
void setEffectMode(std::int32_t mode);
std::int32_t getEffectMode();
// Before a pack's resource nodes go: every simple effect made from one of these resources is
// destroyed at once (its engine effect holds the node). The number destroyed; 0 without a
// manager.
std::int32_t stopPackEffects(const FixedName* resources, std::int32_t count);
}  // namespace api

}  // namespace vireo::effect
