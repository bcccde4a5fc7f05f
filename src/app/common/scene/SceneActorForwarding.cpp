// The scene actor's forwarding operations: state tests on the state that answers for it, its
// state machine's registers, and calls handed to the action controller and its main part.
// Each answers its neutral value when the component it needs is missing.
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneActorFsm.h>
#include <app/common/scene/SceneObjectHandle.h>
#include <app/common/scene/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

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
// Narrower than the ladder test above: state 34 lies in that range but is left out here.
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
// Differs from the test above only in state 47, which is not accepted here.
bool SceneActor::isState44To46() const {
    const std::int32_t s = getRootState();
    return s >= 44 && s <= 46;
}
bool SceneActor::isLedgeState49To51() const {
    const std::int32_t s = getRootState();
    return s >= 49 && s <= 51;
}
// The middle ledge state, 50, is the one left out.
bool SceneActor::isLedgeState49Or51() const {
    const std::int32_t s = getRootState();
    return s == 49 || s == 51;
}
bool SceneActor::isState52() const {
    return getRootState() == 52;
}
// Defined by exclusion: 33 to 36, 40 and 48 to 51 are not free, and every other value is, 0 and
// negative ones included. A newly added state therefore counts as free until it is listed here.
bool SceneActor::isFreeState() const {
    const std::int32_t s = getRootState();
    return !(s >= 33 && s <= 36) && s != 40 && !(s >= 49 && s <= 51) && s != 48;
}
bool SceneActor::isState0x30000() const {
    return getRootState() == 0x30000;
}
// Register 0 must be exactly 1; without a context the answer is false even in state 0x30000.
bool SceneActor::isState0x30000WithInt0() const {
    return getRootState() == 0x30000 && fsmContext && fsmContext->getIntA(0) == 1;
}
bool SceneActor::isJumping() const {
    const std::int32_t s = getRootState();
    // States 4 to 6 answer without a context. For any other state the context's flag decides, so
    // an actor can count as jumping outside that range.
    if (s >= 4 && s <= 6) return true;
    return fsmContext && (fsmContext->flags() & 0x4u) != 0;
}

// ---- State machine ----

std::int32_t SceneActor::sendFsmEvent(std::int32_t event, std::int32_t value) {
    return fsmContext ? fsmContext->sendEvent(event, value) : 0;
}
// A missing context gives -1, which a caller cannot tell from a register holding -1;
// getFsmIntOrZero differs only in giving 0 instead.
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
std::int32_t SceneActor::getTimeInState() const {
    const Scene* scene = Scene::getInstance();
    if (!fsmContext || !scene) return 0;
    // The subtraction comes before the cast, so it is the elapsed time that is narrowed and not
    // the two time stamps. A result of 0 can mean a state just entered as well as a missing
    // context or scene.
    return static_cast<std::int32_t>(scene->totalMsScaled() - fsmContext->current().entryTime());
}

// ---- Action controller and parts ----

void SceneActor::advanceActions(std::uint32_t actorMs, std::uint32_t sceneMs) {
    // Without a controller the state machine is not ticked either, even if there is a context.
    if (!actionController) return;
    // The state machine ticks before the parts update, so a state change made by the tick is in
    // place when they run. With actorMs at 0 the tick is skipped, but the parts are still updated
    // with the scene's time.
    if (fsmContext && actorMs > 0) fsmContext->tick(static_cast<std::int32_t>(actorMs));
    actionController->updateParts(actorMs, sceneMs);
}

// The neutral answer is 0 and not 1, so a caller that divides or multiplies by the scale has to
// allow for an actor without a controller.
float SceneActor::getModelScale() const {
    return actionController ? actionController->getModelScale() : 0.0f;
}

void SceneActor::getActorMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const {
    // Set first so that the caller gets a valid matrix even when there is no controller to fill
    // it.
    out.setIdentity();
    if (actionController) actionController->getMatrix(out);
}

float SceneActor::getPartSpeed() const {
    return actionController ? actionController->partSpeed : 0.0f;
}

// Copies one value from set A over set B, never the other way. The argument counts from 1: 2
// copies index 1, and anything outside 1 to 3 is ignored without a report.
void SceneActor::restoreOwnerTuningB(std::int32_t which) {
    if (!actionController || which < 1 || which > 3) return;
    actionController->ownerTuningB[which - 1] = actionController->ownerTuningA[which - 1];
}

bool SceneActor::hasMotion(const FixedName& name, bool modelSpecific) {
    return actionController && actionController->hasMotion(name, modelSpecific);
}

void SceneActor::clearPartsDrawGroup() {
    if (!actionController) return;
    for (std::int32_t i = 0; i < actionController->activeCount(); ++i)
        actionController->activePart(i)->setDrawGroup(0);
}

FixedName SceneActor::getPartModelName(std::int32_t index) const {
    const SceneActorActionPlayer* part = actionController ? actionController->getPart(index) : nullptr;
    return part ? part->modelName() : FixedName{};
}

void SceneActor::setPartActivationAllowedAt(std::int32_t partIndex, bool flag) {
    if (!actionController) return;
    // The report spells out 0 to 29 as text, so a change to kParts must be carried into the
    // message too.
    if (partIndex < 0 || partIndex >= SceneActorActionController::kParts) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "setPartActivationAllowedAt: part %d outside 0 to 29 <%s>", partIndex,
                         name().c_str());
        return;
    }
    // The allowance is stored before the parts are refreshed; in the reverse order the refresh
    // would still work from the old value.
    actionController->setPartActivationAllowed(partIndex, flag);
    // The parts take the new allowance at once, as far as the activation mask lets them.
    actionController->setPartsActive(activationMask == 0);
}

void SceneActor::attachPartToMainAt(std::int32_t partIndex, std::int32_t elementId) {
    if (!actionController) return;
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

void SceneActor::setCurrentFrame(float frame) {
    SceneActorActionController* c = actionController;
    if (!c) return;
    // The linked part is held apart from the active list and needs its own call, here and in
    // stopPlainActions.
    if (c->linkedPart) c->linkedPart->setCurrentFrame(frame);
    for (std::int32_t i = 0; i < c->activeCount(); ++i) c->activePart(i)->setCurrentFrame(frame);
}

void SceneActor::stopPlainActions(bool all) {
    SceneActorActionController* c = actionController;
    if (!c) return;
    if (all) {
        if (c->linkedPart) c->linkedPart->stopPlainActions();
        for (std::int32_t i = 0; i < c->activeCount(); ++i) c->activePart(i)->stopPlainActions();
    } else if (c->mainPart) {
        c->mainPart->stopPlainActions();
    }
    // The waiting task is dropped whether all parts or just the main one were stopped. Its
    // completion is released while the pointer is still set, and clearing the pointer afterwards
    // keeps a second stop from releasing it again. The callback is optional; without one the
    // pointer is simply cleared.
    if (c->waitingTask && actionPlayerServices().releaseCompletion)
        actionPlayerServices().releaseCompletion(c->waitingTask);
    c->waitingTask = nullptr;
}

bool SceneActor::isActionPlaying(const FixedName& name) const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main && main->isActionPlaying(name);
}

// Follows ridingTarget from this actor to the one that rides nothing and returns that one, setting
// bit 28 on each actor it passes. The marks stay set even when the result is null.
SceneActor* SceneActor::markCarrierChain() {
    SceneActor* actor = this;
    // The actor budget bounds the walk. If A rides B and B rides A, both are marked again and
    // again until the steps run out, and null is returned.
    for (std::int32_t steps = 0; steps < Scene::kObjectBudgets[kSceneObjectActor]; ++steps) {
        actor->objectFlagWord2 |= 1u << 28;
        if (actor->ridingTarget == -1) return actor;
        actor = SceneObjectHandle::resolve(actor->ridingTarget)->asActor();
        // A carrier that is not an actor ends the walk with null, not with the last actor found.
        if (!actor) return nullptr;
    }
    // A loop of carriers: no last actor.
    return nullptr;
}

}  // namespace vireo::scene
