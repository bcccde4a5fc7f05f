// The effect API's destroy, end and change functions, and its queries.
#include "EffectApi.h"

#include "EffectApiLocal.h"
#include "EffectInterface.h"
#include "EffectServices.h"

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Fw/Graphics/PostEffectController.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::effect {

namespace {

using api_detail::Locked;
using api_detail::queueWords;

constexpr std::int32_t kObjectParts = 30;
// Marks the effects that destroyFlaggedEffects picks out.
constexpr std::uint32_t kFlagExcluded = 0x1;
// Effects with this flag survive destruction by actor or object and finishing by object, but not
// finishing by actor.
constexpr std::uint32_t kFlagBoundWithText = 0x2;
// Only the by-actor show and hold requests skip effects with this flag; the by-object and
// all-effects forms still reach them.
constexpr std::uint32_t kFlagKeepsVisibility = 0x1000;
// At this rate 5000 ticks are one sixtieth of a second.
constexpr float kTicksPerSecond = 300000.0f;
constexpr std::int32_t kRegisteredActorKind = 2;

// Stands apart from the manager, so it can be set and read without the lock and while no manager
// exists. It is not the mode that api::setEffectMode sets.
std::atomic<std::int32_t> gManagerMode{0};

SimpleEffect* as(Gf::GfListNode* n) { return static_cast<SimpleEffect*>(n); }

// One command per effect with an engine effect that the test takes, in list order.
template <class Test>
void queueForEach(EffectManager& m, std::uint32_t id, Test&& test, std::int32_t w0 = 0, std::int32_t w1 = 0,
                  std::int32_t w2 = 0) {
    // The caller must hold the manager's lock for the whole walk. Effects that have no engine
    // effect yet or any more are passed over, and each command names its effect by uid, not by
    // pointer.
    for (Gf::GfListNode* n = m.firstEffect(); n; n = n->next) {
        SimpleEffect* e = as(n);
        if (e->getEffect() && test(*e)) queueWords(m, id, e->getUid(), w0, w1, w2);
    }
}

// The by-object form: parts 0..29 in order, so the commands come grouped by part.
template <class Extra>
void queueForObject(EffectManager& m, std::uint32_t id, std::int32_t object, bool honourExclusion, Extra&& extra,
                    std::int32_t w0 = 0, std::int32_t w1 = 0, std::int32_t w2 = 0) {
    // -1 means no object. The list is walked once per part, so part order wins over list order:
    // effects with parts 2, 0, 2 are queued second, first, third.
    if (object == -1) return;
    for (std::int32_t part = 0; part < kObjectParts; ++part)
        queueForEach(
            m, id, [&](SimpleEffect& e) { return e.matchesObject(object, part, honourExclusion) && extra(e); }, w0,
            w1, w2);
}

// The by-actor form over the actor's owner record; nothing when the actor has none.
template <class Extra>
void queueForActor(EffectManager& m, std::uint32_t id, EngineActor* actor, bool honourExclusion, Extra&& extra,
                   std::int32_t w0 = 0, std::int32_t w1 = 0, std::int32_t w2 = 0) {
    // Object and part are looked up once, before the walk. The extra test runs only on effects
    // that already match the owner.
    if (!actor) return;
    IEffectServices& services = effectServices();
    const std::int32_t object = services.getHandleOfKivaActor(actor);
    const std::int32_t part = services.getPartIndexOfKivaActor(actor);
    if (object == -1) return;
    queueForEach(
        m, id, [&](SimpleEffect& e) { return e.matchesObject(object, part, honourExclusion) && extra(e); }, w0, w1,
        w2);
}

// Fades have their own helper because the time is a float and travels in values, while queueWords
// carries integers. When no command can be made the request is dropped silently.
void queueFade(EffectManager& m, std::int32_t handle, bool keep, float milliseconds) {
    EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdFadeOut, handle);
    if (!c) return;
    c->words[0] = keep ? 1 : 0;
    c->values[0] = milliseconds;
    m.queue(c);
}

}  // namespace

// ---- Destroying and ending ----

void destroyEffect(std::int32_t handle) {
    Locked l;
    if (!l.manager) api_detail::recordStandIn("destroyEffect", handle);
    // The lookup and the queueing happen under one lock. A handle that is not registered queues
    // nothing.
    if (l.manager && l.manager->findEffect(handle)) queueWords(*l.manager, EffectManager::kCmdDestroy, handle);
}

// Honours exclusion and leaves text-bound effects playing; those go through destroyEffect or one
// of the broader calls.
void destroyEffectsOfActor(EngineActor* actor) {
    Locked l;
    if (!l.manager) return;
    queueForActor(*l.manager, EffectManager::kCmdDestroy, actor, true,
                  [](SimpleEffect& e) { return !(e.getFlags() & kFlagBoundWithText); });
}

// Applies the same filter as destroyEffectsOfActor, but over all parts of the object instead of
// the actor's single part.
void destroyEffectsOfObject(std::int32_t sceneHandle) {
    Locked l;
    if (!l.manager) return;
    queueForObject(*l.manager, EffectManager::kCmdDestroy, sceneHandle, true,
                   [](SimpleEffect& e) { return !(e.getFlags() & kFlagBoundWithText); });
}

void destroyFlaggedEffects() {
    Locked l;
    if (!l.manager) return;
    queueForEach(*l.manager, EffectManager::kCmdDestroy,
                 [](SimpleEffect& e) { return (e.getFlags() & kFlagExcluded) != 0; });
}

// Broader than the destroy call: exclusion is not honoured and text-bound effects are finished
// too.
void finishActorEffects(EngineActor* actor) {
    Locked l;
    if (!l.manager) return;
    queueForActor(*l.manager, EffectManager::kCmdFinish, actor, false, [](SimpleEffect&) { return true; });
}

// An engine actor of kind 2 is not a scene part: its effects are those registered for it.
void finishActorEffectsByResource(const FixedName& resource, std::int32_t leaf, EngineActor* actor) {
    Locked l;
    if (!l.manager || !actor) return;
    // Resource and leaf must both match, so other leaves of the same resource play on.
    auto sameLeaf = [&](SimpleEffect& e) { return e.getResourceName() == resource && e.getLeafIndex() == leaf; };
    if (actor->GetKind() == kRegisteredActorKind) {
        queueForEach(*l.manager, EffectManager::kCmdFinish,
                     [&](SimpleEffect& e) { return e.getOwnerActor() == actor && sameLeaf(e); });
        // The registered case ends here; falling through would also look the actor up as a scene
        // part.
        return;
    }
    queueForActor(*l.manager, EffectManager::kCmdFinish, actor, false, sameLeaf);
}

// Ignores exclusion as finishActorEffects does, but unlike it spares text-bound effects.
void finishObjectEffects(std::int32_t sceneHandle) {
    Locked l;
    if (!l.manager) return;
    queueForObject(*l.manager, EffectManager::kCmdFinish, sceneHandle, false,
                   [](SimpleEffect& e) { return !(e.getFlags() & kFlagBoundWithText); });
}

void fadeOutEffect(std::int32_t handle, float milliseconds) {
    Locked l;
    // The record holds whole milliseconds, so 250.9 is noted as 250; the queued command keeps the
    // fraction.
    if (!l.manager) api_detail::recordStandIn("fadeOutEffect", handle, static_cast<std::int32_t>(milliseconds));
    if (l.manager && l.manager->findEffect(handle)) queueFade(*l.manager, handle, false, milliseconds);
}

// Repeats the owner lookup of queueForActor instead of calling it, since that helper passes on
// integer words only and would lose the float time. Exclusion is honoured, but text-bound effects
// fade as well.
void fadeOutActorEffects(EngineActor* actor, float milliseconds) {
    Locked l;
    if (!l.manager || !actor) return;
    IEffectServices& services = effectServices();
    const std::int32_t object = services.getHandleOfKivaActor(actor);
    const std::int32_t part = services.getPartIndexOfKivaActor(actor);
    if (object == -1) return;
    for (Gf::GfListNode* n = l.manager->firstEffect(); n; n = n->next)
        if (as(n)->getEffect() && as(n)->matchesObject(object, part, true))
            queueFade(*l.manager, as(n)->getUid(), false, milliseconds);
}

void fadeOutEngineEffect(EngineEffect* effect, bool keep, float milliseconds) {
    Locked l;
    // The null test matters beyond safety of the call: a null effect would otherwise equal the
    // getEffect() of every simple effect that has no engine effect, and all of those would be
    // faded.
    if (!l.manager || !effect) return;
    for (Gf::GfListNode* n = l.manager->firstEffect(); n; n = n->next)
        if (as(n)->getEffect() == effect) queueFade(*l.manager, as(n)->getUid(), keep, milliseconds);
}

// One lock spans both calls, so no other function that takes it can run between the simple and the
// field pass.
void destroyAllEffects() {
    Locked l;
    if (!l.manager) return;
    l.manager->destroyAllSimpleEffects();
    l.manager->destroyAllFieldEffects();
}

void clearAllEffects() {
    if (EffectManager* m = EffectManager::getInstance()) {
        m->destroyAllSimpleEffects();
        m->destroyAllFieldEffects();
    }
}

// ---- Changing ----

void setEffectMatrix(std::int32_t handle, const Matrix44& matrix, bool local) {
    if (EffectManager* m = EffectManager::getInstance()) m->setEffectMatrix(handle, matrix, local);
}

// At once from any thread: trailing units interpolate from the old matrix.
void moveEffectMatrix(std::int32_t handle, const Matrix44& matrix) {
    Locked l;
    if (!l.manager) return;
    // A registered handle may have no engine effect; then nothing moves and nothing is kept for
    // later.
    if (SimpleEffect* e = l.manager->findEffect(handle))
        if (EngineEffect* engine = e->getEffect()) engine->MoveMatrix(matrix);
}

// In the record, alpha 0.5 and red 1.0 become 500 and 1000; blue is not kept.
void setEffectColor(std::int32_t handle, float red, float green, float blue, float alpha) {
    if (EffectManager* m = EffectManager::getInstance()) m->setEffectColor(handle, red, green, blue, alpha);
    // Without a manager the record keeps alpha, red and green in thousandths.
    else api_detail::recordStandIn("setEffectColor", handle, std::int32_t(std::lround(alpha * 1000.0f)),
                                   std::int32_t(std::lround(red * 1000.0f)), std::int32_t(std::lround(green * 1000.0f)));
}

// The last two floats are accepted but ignored. The record rounds the position to whole units.
void setEffect2DPosition(std::int32_t handle, float x, float y, float, float) {
    if (EffectManager* m = EffectManager::getInstance()) m->setEffect2DPosition(handle, x, y);
    else api_detail::recordStandIn("setEffect2DPosition", handle, std::int32_t(std::lround(x)), std::int32_t(std::lround(y)));
}

// The manager takes seconds. Ticks become a float before the division, since an integer division
// would turn anything under 300000 ticks into 0.
void addEffectFrameTime(std::int32_t handle, std::int32_t ticks) {
    if (EffectManager* m = EffectManager::getInstance())
        m->addEffectFrameTime(handle, static_cast<float>(ticks) / kTicksPerSecond);
}

void setEffectActive(std::int32_t handle, std::int32_t show, std::int32_t spare, std::int32_t switchWord) {
    Locked l;
    if (!l.manager) api_detail::recordStandIn("setEffectActive", handle, show, spare, switchWord);
    // Queued without looking the handle up, unlike most calls here, because -1 is a valid handle
    // for the category switch and would never be found.
    if (l.manager) queueWords(*l.manager, EffectManager::kCmdActive, handle, show, spare, switchWord);
}

// The switch word, not the handle, tells the command that categories are meant; -1 only says that
// no single effect is addressed.
void requestCategoryVisible(bool show) { setEffectActive(-1, show ? 1 : 0, 0, EffectManager::kCategorySwitch); }

// Queues one command per effect present now, so effects created later are not touched by it.
void setAllEffectsActive(std::int32_t show, std::int32_t spare, std::int32_t switchWord) {
    Locked l;
    if (!l.manager) return;
    queueForEach(*l.manager, EffectManager::kCmdActive, [](SimpleEffect&) { return true; }, show, spare, switchWord);
}

void setActorEffectsActive(EngineActor* actor, std::int32_t show, std::int32_t spare, std::int32_t switchWord) {
    Locked l;
    if (!l.manager) return;
    queueForActor(*l.manager, EffectManager::kCmdActive, actor, true,
                  [](SimpleEffect& e) { return !(e.getFlags() & kFlagKeepsVisibility); }, show, spare, switchWord);
}

void setObjectEffectsActive(std::int32_t sceneHandle, std::int32_t show, std::int32_t spare, std::int32_t switchWord) {
    Locked l;
    if (!l.manager) return;
    queueForObject(*l.manager, EffectManager::kCmdActive, sceneHandle, true, [](SimpleEffect&) { return true; }, show,
                   spare, switchWord);
}

// The words travel in the order remove, then bits: remove 0 with bits 4 adds bit 4, and remove 1
// with bits 4 takes it away.
void requestActorEffectsRun(EngineActor* actor, std::int32_t remove, std::int32_t bits) {
    Locked l;
    if (!l.manager) return;
    queueForActor(*l.manager, EffectManager::kCmdHoldReason, actor, true,
                  [](SimpleEffect& e) { return !(e.getFlags() & kFlagKeepsVisibility); }, remove, bits);
}

// Unlike the by-actor form, this one also holds or releases effects flagged 0x1000.
void requestObjectEffectsRun(std::int32_t sceneHandle, std::int32_t remove, std::int32_t bits) {
    Locked l;
    if (!l.manager) return;
    queueForObject(*l.manager, EffectManager::kCmdHoldReason, sceneHandle, true, [](SimpleEffect&) { return true; },
                   remove, bits);
}

void requestAllEffectsRun(std::int32_t remove, std::int32_t bits) {
    Locked l;
    if (!l.manager) return;
    queueForEach(*l.manager, EffectManager::kCmdHoldReason, [](SimpleEffect&) { return true; }, remove, bits);
}

void bindEffectWithText(std::int32_t handle, std::int32_t target, const char* text) {
    Locked l;
    if (!l.manager || !l.manager->findEffect(handle)) return;
    EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdBindWithText, handle);
    if (!c) return;
    // The target is split into two 16-bit halves: 0x12345 is sent as 0x2345 and 1. The unsigned
    // cast makes the upper half fill with zeros, so -1 is sent as 0xFFFF twice and not as a
    // negative word.
    c->words[1] = target & 0xFFFF;
    c->words[2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(target) >> 16);
    // A full field keeps no terminator; the command adds one.
    if (text) std::memcpy(c->text, text, strnlen(text, sizeof c->text));
    l.manager->queue(c);
}

void clearEffectListener(std::int32_t handle) {
    Locked l;
    if (!l.manager) api_detail::recordStandIn("clearEffectListener", handle);
    SimpleEffect* e = l.manager ? l.manager->findEffect(handle) : nullptr;
    if (!e) return;
    // The flag and the pointer change together under the lock and at once, with no command, so a
    // thread that takes the lock sees either both or neither.
    e->clearFlags(EffectManager::kFlagHasListener);
    e->setListener(nullptr);
}

void setEffectListener(std::int32_t handle, ISimpleEffectListener* listener) {
    Locked l;
    if (!l.manager) api_detail::recordStandIn("setEffectListener", handle, listener ? 1 : 0);
    SimpleEffect* e = l.manager ? l.manager->findEffect(handle) : nullptr;
    // A null listener changes nothing, so it does not remove the present one; clearEffectListener
    // does that.
    if (!e || !listener) return;
    e->setFlags(EffectManager::kFlagHasListener);
    e->setListener(listener);
}

void setEffectTimer(std::int32_t handle, std::int32_t milliseconds) {
    Locked l;
    if (!l.manager || !l.manager->findEffect(handle)) return;
    EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdTimer, handle);
    if (!c) return;
    // The time stays in milliseconds, but as a float, which holds whole numbers exactly only up to
    // 16777216.
    c->values[0] = static_cast<float>(milliseconds);
    l.manager->queue(c);
}

void setEffectTag(std::int32_t handle, std::uintptr_t value) {
    Locked l;
    if (!l.manager || !l.manager->findEffect(handle)) return;
    EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdLinkValue, handle);
    if (!c) return;
    // The tag goes in word and not in words because it is as wide as a pointer.
    c->word = value;
    l.manager->queue(c);
}

void setEffectTagFromActor(std::int32_t handle, std::int32_t actorHandle) {
    // The tag is fetched before any lock is taken here; setEffectTag then takes its own. Zero
    // means the actor has no tag, and the effect keeps the one it had.
    const std::uintptr_t tag = effectServices().getActorEffectTag(actorHandle);
    if (tag != 0) setEffectTag(handle, tag);
}

void setEffectCreationFlags(std::int32_t handle, std::uint32_t requestFlags) {
    Locked l;
    // Without a manager the lookup is skipped and e is null, so *l.manager is reached only when a
    // manager exists.
    if (SimpleEffect* e = l.manager ? l.manager->findEffect(handle) : nullptr)
        api_detail::applyCreationFlags(*l.manager, *e, handle, requestFlags);
}

// Changes the effect directly, with no command. The expansion declares the lock as a local and
// uses a variable named handle, so it fits once in a function that has that parameter, and the
// lock lasts to the end of that body.
#define VIREO_EFFECT_AT_ONCE(call)                                                 \
    Locked l;                                                                      \
    if (SimpleEffect* e = l.manager ? l.manager->findEffect(handle) : nullptr) { \
        e->call;                                                                   \
    }

void setEffectMeshMask(std::int32_t handle, std::int32_t mask) { VIREO_EFFECT_AT_ONCE(setMeshMask(mask)) }
void setEffectAttachPoint(std::int32_t handle, std::int32_t index) { VIREO_EFFECT_AT_ONCE(setAttachPoint(index)) }
void setEffectCasterTarget(std::int32_t handle, std::int32_t caster, std::int32_t target) {
    VIREO_EFFECT_AT_ONCE(setCasterTarget(caster, target))
}
void setEffectResourceName(std::int32_t handle, const FixedName& name) { VIREO_EFFECT_AT_ONCE(setResourceName(name)) }
void setEffectLeafIndex(std::int32_t handle, std::int32_t leaf) { VIREO_EFFECT_AT_ONCE(setLeafIndex(leaf)) }
void setEffectMoveControl(std::int32_t handle, std::int32_t kind, const void* parameters) {
    VIREO_EFFECT_AT_ONCE(setMoveControl(kind, parameters))
}
#undef VIREO_EFFECT_AT_ONCE

void setEffectCategory(std::int32_t category, EngineEffect* effect) {
    // The engine effect stores the category as a bit, so category 3 becomes 8. The range test is
    // needed because shifting a 32-bit value by 32 or more, or by a negative count, is undefined.
    if (effect && category >= 0 && category < 32) effect->SetUserData(1u << category);
}

// ---- Queries and switches ----

EngineEffect* getEngineEffect(std::int32_t handle) {
    Locked l;
    SimpleEffect* e = l.manager ? l.manager->findEffect(handle) : nullptr;
    // Null covers both an unknown handle and an effect with no engine effect. The lock ends on
    // return, so it does not keep the returned effect alive for the caller.
    return e ? e->getEffect() : nullptr;
}

std::int32_t getEffectManagerMode() { return gManagerMode.load(); }
// Stores any mode unchecked and ignores the code.
void setEffectManagerMode(std::int32_t mode, std::int32_t) { gManagerMode.store(mode); }

// Sets the flag on the manager at once, whereas setEffectTimeScale waits in the command queue.
void setEffectNormalSpeed(bool on) {
    Locked l;
    if (l.manager) l.manager->setTimeScaleOverride(on);
}

bool isEffectNormalSpeed() {
    Locked l;
    return l.manager && l.manager->isTimeScaleOverride();
}

void setEffectTimeScale(float scale) {
    Locked l;
    if (!l.manager) return;
    // The scale belongs to the manager as a whole, so the command carries -1 in place of an effect
    // handle.
    EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdTimeScale, -1);
    if (!c) return;
    c->values[0] = scale;
    l.manager->queue(c);
}

void setCategoryVisible(std::uint32_t mask, bool show) {
    if (EffectManager* m = EffectManager::getInstance()) m->setCategoryVisible(mask, show);
}

void setPauseHold(std::int32_t index, std::uint32_t mask) {
    if (EffectManager* m = EffectManager::getInstance()) m->setPauseHold(index, mask);
}

void startPostEffectFade(const char*, std::int32_t ticks, std::int32_t) {
    api_detail::Locked l;
    if (!l.manager) return;
    EffectCommand* c = EffectManager::makeCommand(EffectManager::kCmdPostEffectFade, -1);
    if (!c) return;
    // Ticks become seconds here too: 150000 ticks give a transition of 0.5.
    c->values[0] = static_cast<float>(ticks) / 300000.0f;
    l.manager->queue(c);
}

bool isPostEffectFading() {
    api_detail::Locked l;
    // The controller is a singleton of its own, so the answer does not depend on a manager being
    // there; the lock is taken all the same.
    return Varn::Kiva::Engine::Fw::Framework::Graphics::PostEffectController::GetInstance().isActive() != 0;
}

namespace api {

void setEffectMode(std::int32_t mode) {
    // Any other value leaves the present state as it was. The state is kept behind
    // setEffectEnableState, apart from gManagerMode.
    if (mode == 0 || mode == 2) setEffectEnableState(mode);
}

std::int32_t getEffectMode() { return getEffectEnableState(); }

std::int32_t stopPackEffects(const FixedName* resources, std::int32_t count) {
    EffectManager* m = EffectManager::getInstance();
    // Calls the manager directly instead of queueing, because the resources may be gone before a
    // queued command runs.
    return m ? m->destroyEffectsOfResourcesNow(resources, count) : 0;
}

}  // namespace api

}  // namespace vireo::effect
