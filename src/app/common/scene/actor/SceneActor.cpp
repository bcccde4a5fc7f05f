// The scene actor: construction and destruction, the slots it fills of the scene object,
// the rider chain and the player-state record of its last update.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorControlUpdateModel.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjectHiMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::scene {

namespace {
std::atomic<std::uint8_t> gSerialCounter{0};
}  // namespace

std::uint8_t SceneActor::peekSerialCounter() {
    return gSerialCounter.load();
}

SceneActor::SceneActor() {
    for (PendingActionRequest& r : actionRequests) r = PendingActionRequest{};
    requestFlags &= ~0xFCu;
    setRole(3);
    setFlagBits(0xC0u, true);
    objectSize = {0.5f, 0.9f, 0.5f, 1.0f};
    actionController = &embeddedController;
    embeddedController.setOwner(this);
    embeddedController.setListener(this);
    stateFlags = 1u << 20;
    serialNumber = gSerialCounter.fetch_add(1);
    edgeAnimations.reset();
    liveMark = kLiveMark;
}

SceneActor::~SceneActor() {
    debugPrintf("delete SceneActor%s h=0x%08x <%s - %s>\n", DebugAddress(this, "[", "]").c_str(),
                static_cast<unsigned>(handle()), resourceName.c_str(), name().c_str());
    // The main part has no physics-state body record yet whose back pointer would need
    // clearing.
    resetGui();
    stateFlags &= ~0xFFu;
    // A rider still on this actor mirrors its main part, which goes with it: the rider lets
    // go of it now rather than play on freed memory.
    if (SceneActor* r = liveRider())
        if (r->actionController && r->actionController->linkedPart == embeddedController.getPart(0))
            r->actionController->linkedPart = nullptr;
    // A main part borrowed from another actor goes back first, so that the teardown below
    // never lets go of the lender's engine actor.
    embeddedController.returnAdoptedPart();
    releaseModel();
    deleteFsmContext();
    // Requests never played give their wait records back.
    clearActionRequests();
    embeddedController.releaseParts();
    actionController = nullptr;
    liveMark = kDeadMark;
}

void SceneActor::createFsmContext() {
    if (!fsmContext) fsmContext = new ActorFsmContext;
}

void SceneActor::deleteFsmContext() {
    delete fsmContext;
    fsmContext = nullptr;
}

void SceneActor::postUpdate() {
    if (!fsmContext) return;
    Scene* scene = Scene::getInstance();
    if (scene && scene->findObject(-2) == this) {
        std::int32_t state = getRootState();
        if (state == 49 && namedValue(FixedName::fromText("z_auto8_0")) > 10.0f) state = 50;
        scene->storeSavedStateIfEmpty(state, getWorldPosition());
    }
    deleteFsmContext();
}

SceneActor* SceneActor::getCarrierActor() const {
    if (ridingTarget == -1) return nullptr;
    return SceneObjectHandle::resolve(ridingTarget)->asActor();
}

void SceneActor::stepFades(std::uint32_t ms) {
    if (!actionController) return;
    for (std::int32_t i = 0; i < actionController->activeCount(); ++i)
        if (SceneActorActionPlayer* part = actionController->activePart(i)) part->stepFades(ms);
}

SceneActor* SceneActor::liveRider() const {
    if (rider == -1) return nullptr;
    SceneActor* actor = SceneObjectHandle::resolve(rider)->asActor();
    return actor && actor != this && actor->liveMark == kLiveMark ? actor : nullptr;
}

void SceneActor::setPaused(bool on) {
    SceneObject::setPaused(on);
    setDisableBit(2, !on);
}

void SceneActor::setSpeedFactor(float value, float seconds) {
    speedFactorTarget = value;
    if (seconds != 0.0f) {
        speedFactorRate = (value - speedFactor) / seconds;
    } else {
        speedFactor = value;
        speedFactorRate = 0.0f;
    }
}

float SceneActor::getGroundOffset() const {
    return (objectFlagWord2 & 0x2u) != 0 ? groundOffsetOverride : groundOffset;
}

const SceneActor* SceneActor::rootOfRiders() const {
    // A rider that no longer resolves to a live actor ends the chain: the actor answers for
    // itself. The walk is bounded so that a loop of riders cannot hang it.
    const SceneActor* actor = this;
    for (std::int32_t steps = 0; steps < Scene::kObjectBudgets[kSceneObjectActor]; ++steps) {
        const SceneActor* next = actor->liveRider();
        if (!next) break;
        actor = next;
    }
    return actor;
}

std::int32_t SceneActor::getRootState() const {
    const SceneActor* root = rootOfRiders();
    return root->fsmContext ? root->fsmContext->currentState() : -1;
}

std::int32_t SceneActor::getCharaKind() const {
    const SceneActor* root = rootOfRiders();
    return root->actionController ? root->actionController->actionCode : -1;
}

std::int32_t SceneActor::getMotionStateValue() const {
    // A machine that has entered no state yet (-1) counts as none.
    const std::int32_t state = fsmContext ? fsmContext->currentState() : -1;
    return state < 0 ? 0 : state;
}

std::int32_t SceneActor::getPreviousState() const {
    return fsmContext ? fsmContext->previousState() : -1;
}

bool SceneActor::hasBody() const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    if ((main && main->getEngineActor()) || (modelFlags & (1u << 14)) != 0) return true;
    return (stateFlags & (1u << 30)) != 0;
}

void SceneActor::setBodyNotExpected(bool flag) {
    stateFlags = flag ? stateFlags | (1u << 30) : stateFlags & ~(1u << 30);
}

Varn::Kiva::Engine::Math::Matrix44 SceneActor::getModelOffset() const {
    const SceneActorActionController* c = actionController;
    const bool on = c && (c->offsetFlags & SceneActorActionController::kOffsetBits) == SceneActorActionController::kOffsetBits;
    return on ? c->modelOffset : SceneActorActionController::identity();
}

Varn::Kiva::Engine::Math::Matrix44 SceneActor::getModelOffsetInverse() const {
    const SceneActorActionController* c = actionController;
    const bool on = c && (c->offsetFlags & SceneActorActionController::kOffsetBits) == SceneActorActionController::kOffsetBits;
    return on ? c->modelOffsetInverse : SceneActorActionController::identity();
}

void SceneActor::sendEvent10005(std::int32_t value) {
    if (fsmContext) fsmContext->sendEvent(0x10005, value);
}

namespace {

// The main part's engine actor as the game's actor: null without an engine actor (reported,
// unless quiet) and for an engine actor of another kind, which binds no sounds.
SceneKivaActor* boundSeActor(SceneActor& actor, bool quiet) {
    const SceneActorActionPlayer* main = actor.actionController ? actor.actionController->mainPart : nullptr;
    auto* engineActor = main ? main->getEngineActor() : nullptr;
    if (!engineActor && !quiet)
        reportDebugError(nullptr, "src/app/common/scene/SceneActor", __LINE__, 21, "Actorが実体化されていません <%s>",
                         actor.name().c_str());
    return dynamic_cast<SceneKivaActor*>(engineActor);
}

}  // namespace

void SceneActor::stopBoundSe(std::uint32_t resourceId, float fadeSeconds) {
    if (SceneKivaActor* kiva = boundSeActor(*this, (stateFlags & (1u << 30)) != 0))
        kiva->boundSe().stopBoundSeOfResource(resourceId, fadeSeconds);
}

void SceneActor::stopAllBoundSe() {
    if (SceneKivaActor* kiva = boundSeActor(*this, (stateFlags & (1u << 30)) != 0)) kiva->boundSe().stopAllBoundSe();
}

void SceneActor::disableSeBinding() {
    if (SceneKivaActor* kiva = boundSeActor(*this, false)) kiva->boundSe().disableSeBinding();
}

std::int32_t SceneActor::findNodeIndex(const char* node) const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    if (!main || !node) return -1;
    ElementReference element;
    element.kind = 1;
    element.name = node;
    return main->findElement(element, false);
}

std::int32_t SceneActor::findModelNode(const char* name) const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main ? main->findElementByName(name) : -1;
}

bool SceneActor::getNodeMatrix(std::int32_t node, Varn::Kiva::Engine::Math::Matrix44* out) const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    auto* engine = main ? main->getEngineActor() : nullptr;
    // Scripts and clips pass node indexes: one past the skeleton reads nothing.
    if (!engine || !out || node < 0 || node >= engine->GetJointCount()) return false;
    engine->GetJointWorldMatrix(*out, node);
    return true;
}

void SceneActor::getObjectNodeMatrix(std::int32_t node, Varn::Kiva::Engine::Math::Matrix44* out) {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    auto* engine = main ? main->getEngineActor() : nullptr;
    if (!engine || node < 0 || node >= engine->GetJointCount()) {
        getMatrix(out);
        return;
    }
    if ((objectFlagWord1 & (1u << 21)) == 0 && (objectFlagWord2 & (1u << 5)) == 0) {
        engine->GetJointWorldMatrix(*out, node);
        return;
    }
    Varn::Kiva::Engine::Math::Matrix44 local, world;
    engine->GetJointMatrix(local, node);
    getMatrix(&world);
    world.multiply(*out, local);
}

void SceneActor::getObjectNodeMatrixByName(const FixedName& node, Varn::Kiva::Engine::Math::Matrix44* out) {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    // Sixteen characters fill the name with no terminator.
    char text[FixedName::kSize + 1] = {};
    for (std::size_t i = 0; i < FixedName::kSize; ++i) text[i] = node.chars[i];
    const std::int32_t index = main && text[0] != '\0' ? main->findElementByName(text) : -1;
    getObjectNodeMatrix(index, out);
}

void SceneActor::getObjectNodeMatrixScaled(std::int32_t node, Varn::Kiva::Engine::Math::Matrix44* out) {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    auto* engine = main ? main->getEngineActor() : nullptr;
    if (!engine || node < 0 || node >= engine->GetJointCount()) {
        getMatrix(out);
        return;
    }
    Varn::Kiva::Engine::Math::Matrix44 local, world;
    engine->GetJointMatrix(local, node);
    const float scale = actionController->modelScale;
    const Varn::Kiva::Engine::Math::Vector t = local.row[3];
    local.row[3] = Varn::Kiva::Engine::Math::Vector(t.x * scale, t.y * scale, t.z * scale, 1.0f);
    getMatrix(&world);
    world.multiply(*out, local);
}

void SceneActor::feedMoveProbes() {
    Scene* scene = Scene::getInstance();
    SceneObjectControlBase* record = scene ? scene->findControlSlot(hiMoveControlHandle()) : nullptr;
    auto* control = record ? dynamic_cast<SceneObjectHiMoveControl*>(record->control) : nullptr;
    if (!control) return;
    const bool octantNotifies = (objectFlagWord1 & (1u << 30)) != 0;
    const SceneObjectHiMoveControl::ContactProbe contact = control->contactProbe();
    fsmContext->setDirectionAngle(contact.angle);
    fsmContext->setDirectionHalf(contact.half, false);
    fsmContext->setDirectionQuadrant(contact.quadrant, !octantNotifies);
    fsmContext->setDirectionOctant(contact.octant, octantNotifies);
    const SceneObjectHiMoveControl::SideProbe side = control->sideProbe();
    fsmContext->setTurnAngle(side.angle);
    fsmContext->setTurnSector(side.sector, true);
    // The side record's hand-over to the controller waits for the parts' character proxy.
}

void SceneActor::syncTransform(std::int32_t flag) {
    SceneObject::syncTransform(flag);
    // This frame's changes (the move control's position request among them) steer the model
    // matrix update.
    transformStateWord = currentBlock().changeMask;
    // The position, size and draw layer of the frame-change word are not handed to the
    // controller; the parts have no character proxy to switch off around the matrix.
    const bool detached = (objectFlagWord1 & (1u << 22)) != 0;
    if (detached || (objectFlagWord2 & (1u << 5)) != 0 || (objectFlagWord1 & (1u << 27)) != 0 ||
        (stateFlags & (1u << 23)) != 0) {
        if (actionController) {
            Varn::Kiva::Engine::Math::Matrix44 matrix;
            getMatrix(&matrix);
            actionController->setMatrix(matrix, 0);
        }
    } else if (fsmContext) {
        feedMoveProbes();
        // The model matrix follows the move control's request: an actor without a high-level
        // move control (a battle's enemy) is moved by its move control all the same.
        requestFlags |= 1u << 25;
    }
    // The controller's collision update is not built on the parts yet.
    if (fsmContext) fsmContext->clearFrameBit2();
    if (detached) {
        const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
        if (main && main->currentSlot() && (objectFlagWord2 & ((1u << 13) | (1u << 23))) == 0)
            actionController->stopAllActions();
        const bool m740 = (objectFlagWord1 & (1u << 30)) != 0 && resourceName == FixedName::fromText("m740");
        if (!m740) api::PostCommand145(handle(), 0x90020, 0);
        fieldWindWord |= 1u << 31;
    }
    objectFlagWord2 &= ~0x60u;
}

SceneActorOverlapController* SceneActor::getOverlapController() const {
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    return main ? main->overlapController() : nullptr;
}

}  // namespace vireo::scene
