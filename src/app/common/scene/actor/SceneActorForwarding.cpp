// The scene actor's forwarding operations: state tests on the state that answers for it, its
// state machine's registers, and calls handed to the action controller and its main part.
// Each answers its neutral value when the component it needs is missing.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <mutex>

namespace vireo::scene {

namespace {
constexpr const char* kReportFile = "SceneActorForwarding";
constexpr std::uint32_t kRolePlanner = 21;
}  // namespace

// ---- State tests ----

bool SceneActor::isState0x8001() const {
    return getRootState() == 0x8001;
}
bool SceneActor::isState5() const {
    return getRootState() == 5;
}
bool SceneActor::isState6Or0x8002() const {
    const std::int32_t s = getRootState();
    return s == 6 || s == 0x8002;
}
// Root states 1 to 3 count as moving; state 0, which getIdleIndexes requires, does not.
bool SceneActor::isMoving() const {
    const std::int32_t s = getRootState();
    return s >= 1 && s <= 3;
}
bool SceneActor::isState32() const {
    return getRootState() == 32;
}
bool SceneActor::isRootStateLadder() const {
    const std::int32_t s = getRootState();
    return s >= 33 && s <= 36;
}
// Narrower than isRootStateLadder: state 34 passes there but not here.
bool SceneActor::isLadderState33Or35Or36() const {
    const std::int32_t s = getRootState();
    return s == 33 || s == 35 || s == 36;
}
bool SceneActor::isState40() const {
    return getRootState() == 40;
}
bool SceneActor::isState44To47() const {
    const std::int32_t s = getRootState();
    return s >= 44 && s <= 47;
}
// State 47 is the one difference from isState44To47.
bool SceneActor::isState44To46() const {
    const std::int32_t s = getRootState();
    return s >= 44 && s <= 46;
}
bool SceneActor::isLedgeState49To51() const {
    const std::int32_t s = getRootState();
    return s >= 49 && s <= 51;
}
// State 50 is left out here, although isLedgeState49To51 accepts it.
bool SceneActor::isLedgeState49Or51() const {
    const std::int32_t s = getRootState();
    return s == 49 || s == 51;
}
bool SceneActor::isState52() const {
    return getRootState() == 52;
}
// A test by exclusion: 33 to 36, 40 and 48 to 51 are not free, and any other value is, so 47 and
// 52 both answer true. A new state added elsewhere counts as free until it is excluded here.
bool SceneActor::isFreeState() const {
    const std::int32_t s = getRootState();
    return !(s >= 33 && s <= 36) && s != 40 && !(s >= 49 && s <= 51) && s != 48;
}
bool SceneActor::isState0x30000() const {
    return getRootState() == 0x30000;
}
// The context is checked before its register is read, because the root state alone does not prove
// that this actor has one. Integer 0 of bank A must be exactly 1; any other nonzero value fails.
bool SceneActor::isState0x30000WithInt0() const {
    return getRootState() == 0x30000 && fsmContext && fsmContext->getIntA(0) == 1;
}
// States 4 to 6 answer without a context. For other states, bit 2 of the context's flags decides,
// so an actor in state 1 with that bit set still counts as jumping.
bool SceneActor::isJumping() const {
    const std::int32_t s = getRootState();
    if (s >= 4 && s <= 6) return true;
    return fsmContext && (fsmContext->flags() & 0x4u) != 0;
}

// ---- State machine ----

std::int32_t SceneActor::sendFsmEvent(std::int32_t event, std::int32_t value) {
    return fsmContext ? fsmContext->sendEvent(event, value) : 0;
}
// A missing context reads as -1, the same as a register that holds -1. getFsmIntOrZero reads the
// same bank and differs only in that fallback, so pick the one whose fallback the caller cannot
// mistake for a real value.
std::int32_t SceneActor::getFsmInt(std::int32_t i) const {
    return fsmContext ? fsmContext->getIntA(i) : -1;
}
std::int32_t SceneActor::getFsmIntOrZero(std::int32_t i) const {
    return fsmContext ? fsmContext->getIntA(i) : 0;
}
float SceneActor::getFsmFloat(std::int32_t i) const {
    // Eight floats in bank A; another index answers like a missing context.
    if (!fsmContext || i < 0 || i >= 8) return -1.0f;
    return fsmContext->getFloatA(i);
}
void SceneActor::setFsmInt(std::int32_t i, std::int32_t v) {
    if (fsmContext) fsmContext->setIntA(i, v);
}
void SceneActor::setFsmFloat(std::int32_t i, float v) {
    if (fsmContext) fsmContext->setFloatA(i, v);
}
// Measured on the scene's scaled clock, not on real time: entered at 4200 with the clock at 5000
// gives 800. A result of 0 means either that the state was entered at this very clock value or
// that the context or scene is missing.
std::int32_t SceneActor::getTimeInState() const {
    const Scene* scene = Scene::getInstance();
    if (!fsmContext || !scene) return 0;
    return static_cast<std::int32_t>(scene->totalMsScaled() - fsmContext->current().entryTime());
}

// ---- Action controller and parts ----

void SceneActor::advanceActions(std::uint32_t actorMs, std::uint32_t sceneMs) {
    // Without a controller nothing advances, the state machine included.
    if (!actionController) return;
    // The state machine ticks before the parts, so whatever the tick changes is already in place
    // when they update. With zero actor time the tick is skipped, but the parts are still updated
    // and still receive the scene time.
    if (fsmContext && actorMs > 0) fsmContext->tick(static_cast<std::int32_t>(actorMs));
    actionController->updateParts(actorMs, sceneMs);
}

// The fallback is 0, not 1, so a caller that multiplies by it collapses the result and one that
// divides must test it first.
float SceneActor::getModelScale() const {
    return actionController ? actionController->getModelScale() : 0.0f;
}

void SceneActor::getActorMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const {
    // Written first so that out holds a valid transform even when there is no controller to fill
    // it.
    out.setIdentity();
    if (actionController) actionController->getMatrix(out);
}

float SceneActor::getPartSpeed() const {
    return actionController ? actionController->partSpeed : 0.0f;
}

// Copies one value of set A back over its counterpart in set B. The argument counts from 1 while
// the arrays count from 0, so 3 touches element 2; anything outside 1 to 3 is ignored without a
// report.
void SceneActor::restoreOwnerTuningB(std::int32_t which) {
    if (!actionController || which < 1 || which > 3) return;
    actionController->ownerTuningB[which - 1] = actionController->ownerTuningA[which - 1];
}

bool SceneActor::hasMotion(const FixedName& name, bool modelSpecific) {
    return actionController && actionController->hasMotion(name, modelSpecific);
}

void SceneActor::clearPartsDrawGroup() {
    if (!actionController) return;
    // Only parts in the active list are visited; a part outside it keeps its draw group.
    for (std::int32_t i = 0; i < actionController->activeCount(); ++i)
        actionController->activePart(i)->setDrawGroup(0);
}

FixedName SceneActor::getPartModelName(std::int32_t index) const {
    const SceneActorActionPlayer* part = actionController ? actionController->getPart(index) : nullptr;
    return part ? part->modelName() : FixedName{};
}

void SceneActor::setPartActivationAllowedAt(std::int32_t partIndex, bool flag) {
    // This test precedes the range check, so a bad index on an actor without a controller goes
    // unreported.
    if (!actionController) return;
    if (partIndex < 0 || partIndex >= SceneActorActionController::kParts) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "setPartActivationAllowedAt: part %d outside 0 to 29 <%s>", partIndex,
                         name().c_str());
        return;
    }
    actionController->setPartActivationAllowed(partIndex, flag);
    // The parts take the new allowance at once, as far as the activation mask lets them.
    actionController->setPartsActive(activationMask == 0);
}

void SceneActor::attachPartToMainAt(std::int32_t partIndex, std::int32_t elementId) {
    if (!actionController) return;
    // Both indexes are checked before the call, so the controller receives only a part below
    // kParts and an attach point below kAttachPoints. One bad value rejects the whole request and
    // leaves the attachment unchanged.
    if (partIndex < 0 || partIndex >= SceneActorActionController::kParts || elementId < 0 ||
        elementId >= SceneActorActionPlayer::kAttachPoints) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "attachPartToMainAt: part %d element %d outside 0 to 29 and 0 to 206 <%s>",
                         partIndex, elementId, name().c_str());
        return;
    }
    actionController->attachPartToMain(partIndex, elementId);
}

float SceneActor::getCurrentFrame() const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main ? main->getCurrentFrame() : 0.0f;
}

float SceneActor::getCurrentEndFrame() const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main ? main->getCurrentEndFrame() : 0.0f;
}

// Sets the frame on the linked part and on every active part, whereas getCurrentFrame reads the
// main part alone. The linked part is handled separately from the active list here, as in the stop
// operations.
void SceneActor::setCurrentFrame(float frame) {
    SceneActorActionController* c = actionController;
    if (!c) return;
    if (c->linkedPart) c->linkedPart->setCurrentFrame(frame);
    for (std::int32_t i = 0; i < c->activeCount(); ++i) c->activePart(i)->setCurrentFrame(frame);
}

// With all set, the linked part and every active part stop; otherwise just the main part does. The
// waiting task is dropped in both cases, even when no part was there to stop.
void SceneActor::stopPlainActions(bool all) {
    SceneActorActionController* c = actionController;
    if (!c) return;
    if (all) {
        if (c->linkedPart) c->linkedPart->stopPlainActions();
        for (std::int32_t i = 0; i < c->activeCount(); ++i) c->activePart(i)->stopPlainActions();
    } else if (c->mainPart) {
        c->mainPart->stopPlainActions();
    }
    // The release hook is optional, so it is tested before use. The pointer is cleared afterwards
    // whether or not the hook ran, which keeps a later stop from releasing the same task twice.
    if (c->waitingTask && actionPlayerServices().releaseCompletion)
        actionPlayerServices().releaseCompletion(c->waitingTask);
    c->waitingTask = nullptr;
}

bool SceneActor::isActionPlaying(const FixedName& name) const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main && main->isActionPlaying(name);
}

// Follows ridingTarget from this actor to the one that rides nothing, setting bit 28 on each actor
// passed, both ends included. If A rides B and B rides C, all three are marked and C is returned.
// A null result does not undo the marks already made.
SceneActor* SceneActor::markCarrierChain() {
    SceneActor* actor = this;
    // The actor budget bounds the walk: a chain longer than that must visit some actor twice, so
    // it is a loop and would otherwise never end.
    for (std::int32_t steps = 0; steps < Scene::kObjectBudgets[kSceneObjectActor]; ++steps) {
        actor->objectFlagWord2 |= 1u << 28;
        if (actor->ridingTarget == -1) return actor;
        actor = SceneObjectHandle::resolve(actor->ridingTarget)->asActor();
        if (!actor) return nullptr;
    }
    // A loop of carriers: no last actor.
    return nullptr;
}

}  // namespace vireo::scene

namespace vireo::scene {

// ---- More state tests ----

bool SceneActor::isJumpingOrLanding() const {
    const std::int32_t s = getRootState();
    if ((s >= 4 && s <= 6) || (s >= 0x8000 && s <= 0x8002)) return true;
    // The high-level move control has no kinds until the movement controls land: none is a
    // jump (kind 4).
    return fsmContext && (fsmContext->flags() & 0x4u) != 0;
}

namespace {
// False when the controller or main part is missing, so an absent part never blocks the weapon
// checks below.
bool mainPartPlays(const SceneActor& a, const char* id) {
    const SceneActorActionPlayer* main = a.actionController ? a.actionController->mainPart : nullptr;
    return main && main->isActionPlaying(FixedName::fromText(id));
}
}  // namespace

// Drawing needs stance 0 and sheathing needs stance 1, so at most one of the two can be allowed at
// a time. An actor without a context has stance -1 and can do neither. The animation test applies
// only to actors that isPlayer(true) accepts; for others the stance alone decides.
bool SceneActor::canDrawWeapon() {
    if (getFsmStance() != 0) return false;
    return !isPlayer(true) || !mainPartPlays(*this, "z_wep_in");
}

// The mirror of canDrawWeapon, blocked for a player while the main part plays the opposite motion,
// z_wep_out.
bool SceneActor::canSheatheWeapon() {
    if (getFsmStance() != 1) return false;
    return !isPlayer(true) || !mainPartPlays(*this, "z_wep_out");
}

// Two results from bank A: integer 1 is returned and integer 3 goes to out. Both are read only in
// root state 0 with stance 0. Otherwise the return is -1 and out is still written, as 0, so
// callers must judge by the return value and not by out.
std::int32_t SceneActor::getIdleIndexes(std::int32_t& out) const {
    if (getRootState() == 0 && getFsmStance() == 0 && fsmContext) {
        out = fsmContext->getIntA(3);
        return fsmContext->getIntA(1);
    }
    out = 0;
    return -1;
}

// ---- More of the state machine ----

void SceneActor::setFsmMoveKind(std::int32_t kind) {
    if (fsmContext) fsmContext->setMoveKind(kind);
}
void SceneActor::setFsmStance(std::int32_t stance, bool notify, std::int32_t value) {
    if (fsmContext) fsmContext->setStance(stance, notify, value);
}
std::int32_t SceneActor::getFsmMoveKind() const {
    return fsmContext ? fsmContext->current().moveKind : 0;
}
// The fallback is -1 because 0 and 1 are real stances that the weapon checks compare against.
std::int32_t SceneActor::getFsmStance() const {
    return fsmContext ? fsmContext->current().stance : -1;
}
std::int32_t SceneActor::getFsmDirHalf() const {
    return fsmContext ? fsmContext->current().directionHalf : 0;
}
std::int32_t SceneActor::getFsmDirQuadrant() const {
    return fsmContext ? fsmContext->current().directionQuadrant : 0;
}
std::int32_t SceneActor::getFsmTurnSector() const {
    return fsmContext ? fsmContext->current().turnSector : 0;
}
std::int32_t SceneActor::getFsmCurrentValue() const {
    return fsmContext ? fsmContext->current().value10 : 0;
}
std::int32_t SceneActor::getFsmAppliedMoveKind() const {
    return fsmContext ? fsmContext->appliedMoveKind : 0;
}
std::int32_t SceneActor::getFsmWalkStyle() const {
    return fsmContext ? fsmContext->walkStyle : 0;
}
void SceneActor::getFsmDirAngle(float& out) const {
    out = fsmContext ? fsmContext->current().directionAngle : 0.0f;
}
void SceneActor::getFsmTurnAngle(float& out) const {
    out = fsmContext ? fsmContext->current().turnAngle : 0.0f;
}
// Reads the previous state's record, so comparing it with getFsmTurnAngle shows the change across
// a state switch.
void SceneActor::getFsmPreviousTurnAngle(float& out) const {
    out = fsmContext ? fsmContext->previous().turnAngle : 0.0f;
}
float SceneActor::getFsmFloatValueA() const {
    return fsmContext ? fsmContext->current().value13 : 0.0f;
}
// The same field as getFsmFloatValueA, taken from the previous state's record instead of the
// current one; A and B here do not refer to the register banks.
float SceneActor::getFsmFloatValueB() const {
    return fsmContext ? fsmContext->previous().value13 : 0.0f;
}
void SceneActor::setFsmAppliedMoveKind(std::int32_t v) {
    if (fsmContext) fsmContext->appliedMoveKind = v;
}
void SceneActor::setFsmSubValue1(std::int32_t v) {
    if (fsmContext) fsmContext->moveValue = v;
}
void SceneActor::setFsmWalkStyle(std::int32_t v) {
    if (fsmContext) fsmContext->walkStyle = v;
}
// The number in the name does not match the field: this writes moveValue4, while setFsmSubValue1
// writes moveValue.
void SceneActor::setFsmSubValue3(std::int32_t v) {
    if (fsmContext) fsmContext->moveValue4 = v;
}
void SceneActor::addFsmInt(std::int32_t i, std::int32_t v) {
    if (fsmContext) fsmContext->addIntA(i, v);
}
// Fixed to slot 1 of vector bank B. Without a context the answer is the origin with w 1, a point
// rather than a direction, as in the other vector getters.
void SceneActor::getFsmVectorB1(Varn::Kiva::Engine::Math::Vector& out) const {
    out = fsmContext ? fsmContext->getVectorB(1) : Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
}
void SceneActor::setFsmIntB(std::int32_t i, std::int32_t v) {
    if (fsmContext) fsmContext->setIntB(i, v);
}
void SceneActor::setFsmFloatB(std::int32_t i, float v) {
    if (fsmContext) fsmContext->setFloatB(i, v);
}
// Bank B is separate from the bank that getFsmInt reads, so the same index names a different
// register. The fallback is again -1.
std::int32_t SceneActor::getFsmIntB(std::int32_t i) const {
    return fsmContext ? fsmContext->getIntB(i) : -1;
}
float SceneActor::getFsmFloatB(std::int32_t i) const {
    return fsmContext ? fsmContext->getFloatB(i) : -1.0f;
}
void SceneActor::setFsmVectorA(std::int32_t i, const Varn::Kiva::Engine::Math::Vector& v) {
    if (fsmContext) fsmContext->setVectorA(i, v);
}
Varn::Kiva::Engine::Math::Vector SceneActor::getFsmVectorA(std::int32_t i) const {
    return fsmContext ? fsmContext->getVectorA(i) : Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
}
void SceneActor::setFsmVectorB(std::int32_t i, const Varn::Kiva::Engine::Math::Vector& v) {
    if (fsmContext) fsmContext->setVectorB(i, v);
}
Varn::Kiva::Engine::Math::Vector SceneActor::getFsmVectorB(std::int32_t i) const {
    return fsmContext ? fsmContext->getVectorB(i) : Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f);
}
// This name belongs to a slot of vector bank A and shares that bank's index. setFsmName writes to
// the separate name slots, so a name stored by one is not what the other's getter reads.
void SceneActor::setFsmNameA(std::int32_t i, const FixedName& name) {
    if (fsmContext) fsmContext->setVectorAName(i, name);
}
FixedName SceneActor::getFsmNameA(std::int32_t i) const {
    return fsmContext ? fsmContext->getVectorAName(i) : FixedName{};
}
void SceneActor::setFsmName(std::int32_t i, const FixedName& name) {
    if (fsmContext) fsmContext->setNameSlot(i, name);
}
FixedName SceneActor::getFsmName(std::int32_t i) const {
    return fsmContext ? fsmContext->getNameSlot(i) : FixedName{};
}
std::int32_t SceneActor::runFsmNativeHandler(std::int32_t state, std::int32_t event) {
    return fsmContext ? fsmContext->runNativeHandler(state, event) : 0;
}
// Sent by handle through the scene API instead of to the context directly, so there is no context
// check here. isState0x30000 tells whether the actor is in that state.
void SceneActor::requestState0x30000(std::int32_t value) {
    api::PlayActorMotion(handle(), 0x30000, value, 1);
}
void SceneActor::sendEvent0xC0000() {
    api::PostCommand145(handle(), 0xC0000, 0);
}

// ---- More of the controller ----

void SceneActor::fadeParts(float target, float duration, std::int32_t channel) {
    if (actionController) actionController->setPartsFade(target, duration, 0.0f, channel);
}
// The number in the name counts from 1, so B1 is element 0 of the array, the same element that
// restoreOwnerTuningB(1) overwrites.
float SceneActor::getOwnerTuningB1() const {
    return actionController ? actionController->ownerTuningB[0] : 0.0f;
}
float SceneActor::getOwnerTuningB2() const {
    return actionController ? actionController->ownerTuningB[1] : 0.0f;
}
void SceneActor::setOwnerTuningB1(float x) {
    if (actionController) actionController->setOwnerTuningB1(x);
}
void SceneActor::setOwnerTuningB2(float x) {
    if (actionController) actionController->setOwnerTuningB2(x);
}
void SceneActor::setOwnerTuningB3(float x) {
    if (actionController) actionController->setOwnerTuningB3(x);
}
void SceneActor::enableModelOffset() {
    if (actionController) actionController->enableModelOffset();
}
void SceneActor::setModelOffsetInUse(bool flag) {
    if (actionController) actionController->setModelOffsetInUse(flag);
}
bool SceneActor::testMainPartFlag(std::int32_t bit) const {
    return actionController && actionController->testMainPartFlag(bit);
}
void SceneActor::setMainProxySwitch6(bool flag) {
    if (actionController) actionController->setMainProxySwitch6(flag);
}
// Null in three cases: no controller, no part at that index, or a part that has no engine actor
// itself. Callers must test the result.
Varn::Kiva::Engine::Fw::SceneObject::Actor* SceneActor::getPartEngineActor(std::int32_t index) const {
    const SceneActorActionPlayer* part = actionController ? actionController->getPart(index) : nullptr;
    return part ? part->getEngineActor() : nullptr;
}
void SceneActor::returnAdoptedPart() {
    if (actionController) actionController->returnAdoptedPart();
}

// Stops one action on the linked part and on the active parts. Flag 0x10 narrows the active parts
// to the first: with four active, one is stopped instead of four. The linked part is stopped
// either way.
void SceneActor::stopAction(const FixedName& actionId, std::int32_t flags) {
    SceneActorActionController* c = actionController;
    if (!c) return;
    // Recorded before any stop call, because stopping can change the main part's current slot and
    // the comparison would then come too late.
    const bool wasCurrent =
        c->mainPart && c->mainPart->currentSlot() && c->mainPart->currentSlot()->actionId == actionId;
    if (c->linkedPart) c->linkedPart->stopAction(actionId, flags, false);
    const std::int32_t parts = (flags & 0x10) ? (c->activeCount() > 0 ? 1 : 0) : c->activeCount();
    for (std::int32_t i = 0; i < parts; ++i) c->activePart(i)->stopAction(actionId, flags, false);
    // The waiting task is dropped only if the stopped action was the main part's current one;
    // stopping another action must leave that wait in place.
    if (!wasCurrent) return;
    if (c->waitingTask && actionPlayerServices().releaseCompletion)
        actionPlayerServices().releaseCompletion(c->waitingTask);
    c->waitingTask = nullptr;
}

void SceneActor::stopAllActions() {
    SceneActorActionController* c = actionController;
    if (!c) return;
    if (c->linkedPart) c->linkedPart->stopAllActions(0);
    for (std::int32_t i = 0; i < c->activeCount(); ++i) c->activePart(i)->stopAllActions(0);
}

void SceneActor::releaseAdditiveActions() {
    if (SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr)
        main->releaseAdditiveActions();
}

// Answers 0 without a main part, which cannot be told apart from an action standing at its first
// frame.
float SceneActor::getFrameOfAction(const FixedName& actionId) const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main ? main->getFrameOfAction(actionId) : 0.0f;
}

void SceneActor::finishAction(const FixedName& actionId) {
    if (SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr)
        main->finishAction(actionId);
}

void SceneActor::requestRootMotion(std::int32_t kind) {
    if (SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr)
        main->requestRootMotion(kind);
}

// Only the low 16 bits are passed on: a state word of 0x12345 comes back as 0x2345.
std::uint32_t SceneActor::getMainPartStateWord() const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main ? main->stateWord() & 0xFFFFu : 0u;
}

bool SceneActor::isMainPartBehaviourBit2Set() const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main && (main->behaviourFlags() & 0x4u) != 0;
}

// Uses the part at index 0, not mainPart, so a change to the main part pointer alone does not
// alter what is read here.
float SceneActor::getPartFadeProduct() const {
    const SceneActorActionPlayer* part = actionController ? actionController->getPart(0) : nullptr;
    return part ? part->fadeProduct() : 0.0f;
}

void SceneActor::resetGui() {
    // Icons are handed over once: an actor that holds none tells the GUI nothing.
    const bool held = guiIconIds[0] != -1 || guiIconIds[1] != -1 || guiIconIds[2] != -1;
    // The hook receives the handle and the icon array, so it must run before the ids are
    // overwritten with -1. That overwrite also makes a second reset skip the hook.
    if (const auto release = sceneActorGuiHooks().releaseIcons; release && held) release(handle(), guiIconIds);
    for (std::int32_t& id : guiIconIds) id = -1;
    // Clears bits 0, 1, 15 and 16 together, the mask 0x18003, and leaves the other model flags
    // alone.
    modelFlags &= ~((1u << 0) | (1u << 1) | (1u << 15) | (1u << 16));
    actorFlags &= ~(1u << 2);
}

// The four branches give the four pairings of 0 or 1 with 3 or 4. Any type outside 1 to 3, such as
// 0 or 7, gets 0 and 4, so both outputs are always written.
void SceneActor::getDebugDrawKinds(std::int32_t type, std::int32_t& out1, std::int32_t& out2) {
    switch (type) {
        case 1:
            out1 = 0, out2 = 3;
            return;
        case 2:
            out1 = 1, out2 = 4;
            return;
        case 3:
            out1 = 1, out2 = 3;
            return;
        default:
            out1 = 0, out2 = 4;
    }
}

namespace {
// One size class as a linked list of free nodes. The list needs no storage of its own: the first
// bytes of each free node hold the pointer to the next, and count follows every push and pop.
struct PoolClass {
    std::mutex lock;
    void* head = nullptr;
    std::int32_t count = 0;
};
struct NodePool {
    std::mutex lock;
    PoolClass classes[SceneActor::kPoolNodeClasses];
};
// Built on the first call; the language makes that safe when several threads arrive at once. All
// pool operations share this one object.
NodePool& nodePool() {
    static NodePool pool;
    return pool;
}
}  // namespace

// Sizes round up to whole steps of kPoolNodeClassBytes: 1 byte up to one full step is class 0, and
// one byte more is class 1. Subtracting 1 first keeps an exact multiple in the lower class. Zero
// and anything above the largest class give -1.
std::int32_t SceneActor::poolNodeClass(std::size_t size) {
    if (size == 0 || size > kPoolNodeClassBytes * kPoolNodeClasses) return -1;
    return static_cast<std::int32_t>((size - 1) / kPoolNodeClassBytes);
}

// On true the pool owns the memory and the caller must not touch it again; on false the caller
// still owns it. The size must fall in the class the node was allocated for, since takePoolNode
// later hands it out for any size in that class. The node must be aligned and large enough for a
// pointer.
bool SceneActor::returnPoolNode(void* node, std::size_t size) {
    const std::int32_t k = poolNodeClass(size);
    if (!node) return false;
    if (k < 0) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner, "returnPoolNode: a node of %u bytes has no size class",
                         static_cast<unsigned>(size));
        return false;
    }
    NodePool& pool = nodePool();
    // The pool lock is taken before the class lock here and in the two methods below. Keep that
    // order: two threads taking them the opposite way round could wait on each other forever.
    std::lock_guard<std::mutex> outer(pool.lock);
    PoolClass& c = pool.classes[k];
    std::lock_guard<std::mutex> inner(c.lock);
    *static_cast<void**>(node) = c.head;
    c.head = node;
    ++c.count;
    return true;
}

// Hands out the node returned last, or null when the class is empty or the size has none; it never
// allocates, so the caller must. The memory is not cleared and still begins with the old link.
void* SceneActor::takePoolNode(std::size_t size) {
    const std::int32_t k = poolNodeClass(size);
    if (k < 0) return nullptr;
    NodePool& pool = nodePool();
    std::lock_guard<std::mutex> outer(pool.lock);
    PoolClass& c = pool.classes[k];
    std::lock_guard<std::mutex> inner(c.lock);
    void* node = c.head;
    if (node) {
        // The link must be read while the node is still in the list, because the new owner may
        // overwrite those bytes at once.
        c.head = *static_cast<void**>(node);
        --c.count;
    }
    return node;
}

// A snapshot: other threads may change the list as soon as the locks are released. A class out of
// range counts as empty.
std::int32_t SceneActor::poolNodeCount(std::int32_t sizeClass) {
    if (sizeClass < 0 || sizeClass >= static_cast<std::int32_t>(kPoolNodeClasses)) return 0;
    NodePool& pool = nodePool();
    std::lock_guard<std::mutex> outer(pool.lock);
    PoolClass& c = pool.classes[sizeClass];
    std::lock_guard<std::mutex> inner(c.lock);
    return c.count;
}

// Walks every part slot, not just the active list, so inactive parts get the bits too. Empty slots
// are skipped.
void SceneActor::setPartsPhysicsBits(std::uint32_t mask, bool set) {
    if (!actionController) return;
    for (std::int32_t i = 0; i < SceneActorActionController::kParts; ++i)
        if (SceneActorActionPlayer* part = actionController->getPart(i)) part->physicsState.setFlagBits(0, mask, set);
}

}  // namespace vireo::scene
