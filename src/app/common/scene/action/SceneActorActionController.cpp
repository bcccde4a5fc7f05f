// The action controller: construction and teardown, its parts and weapon parts, the scale
// and owner values it keeps, and the main part's notifications.
#include <app/common/scene/action/SceneActorActionControllerLocal.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjects.h>

namespace vireo::scene {

using namespace action_controller;

SceneActorActionController::SceneActorActionController() {
    if (!createPart(0) || !partsByIndex_[0])
        VIREO_ACTION_CONTROLLER_STOP("SceneActorActionController: no main part");
    mainPart = partsByIndex_[0];
    offsetFlags &= ~0x1u;
    rebuildElementOverrides(true);
    offsetFlags = kOffsetBits;
    modelOffset = identity();
    modelOffsetInverse = identity();
    stateFlags &= ~kStateAdopted;
    liveMark = kLiveMark;
}

SceneActorActionController::~SceneActorActionController() {
    // Last to first, without compacting: every entry is ended once.
    for (std::int32_t i = activeCount_ - 1; i >= 0; --i) {
        SceneActorActionPlayer* part = activeParts_[i];
        if (!part) continue;
        if (part->adopterHandle() == -1) part->stopAllActions(0);
        endPart(part);
        activeParts_[i] = nullptr;
    }
    for (SceneActorActionPlayer*& part : partsByIndex_) part = nullptr;
    activeCount_ = 0;
    mainPart = nullptr;
    liveMark = kDeadMark;
}

void SceneActorActionController::setListener(ISceneActorActionControllerCallbackListener* newListener) {
    if (newListener && listener)
        VIREO_ACTION_CONTROLLER_STOP("SceneActorActionController: a second listener");
    listener = newListener;
}

bool SceneActorActionController::createPart(std::int32_t index) {
    if (index < 0 || index >= kParts) return false;
    if (partsByIndex_[index] || activeCount_ >= kParts) return false;
    auto* part = new SceneActorActionPlayer(this, index);
    activeParts_[activeCount_] = part;
    partsByIndex_[index] = part;
    part->setCallbackListener(this);
    part->setOwnerValueA(ownerValueA);
    part->setOwnerValueB(ownerValueB);
    if (index == 0) {
        part->setActorScale(actorScale);
        part->setModelScale(modelScale);
    }
    ++activeCount_;
    return true;
}

// The three ways a part ends: never adopted (freed), adopted by this controller (let go, its
// owner frees it), adopted by another actor (that actor gives it back, then it is freed).
void SceneActorActionController::endPart(SceneActorActionPlayer* part) {
    const std::int32_t adopter = part->adopterHandle();
    if (adopter == -1) {
        delete part;
        return;
    }
    if (stateFlags & kStateAdopted && part == partsByIndex_[0]) {
        part->setAdopterHandle(-1);
        return;
    }
    if (SceneActor* other = SceneObjectHandle::resolve(adopter)->asActor())
        if (other->actionController) other->actionController->returnAdoptedPart();
    delete part;
}

bool SceneActorActionController::removePart(std::int32_t index) {
    SceneActorActionPlayer* part = getPart(index);
    if (!part) return false;
    std::int32_t at = 0;
    while (at < activeCount_ && activeParts_[at] != part) ++at;
    if (at == activeCount_) return false;
    endPart(part);
    partsByIndex_[index] = nullptr;
    if (index == 0) mainPart = nullptr;
    for (std::int32_t i = at; i + 1 < activeCount_; ++i) activeParts_[i] = activeParts_[i + 1];
    activeParts_[--activeCount_] = nullptr;
    return true;
}

bool SceneActorActionController::adoptPart(SceneActorActionPlayer* part) {
    if (!part) return false;
    // One of this controller's own parts would be freed by the removal of part 0 below, and a
    // part lent already would go back to one adopter only: both are refused.
    bool own = false;
    for (std::int32_t i = 0; i < kParts && !own; ++i) own = partsByIndex_[i] == part;
    if (own || part->adopterHandle() != -1) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner, "adoptPart: the part is %s, nothing adopted",
                         own ? "this actor's own" : "lent to another actor already");
        return false;
    }
    // The adopted part takes entry 0 of the active list: with weapon parts there the list
    // would lose one of them, so the adoption is refused.
    if (activeCount_ > 1 || (activeCount_ == 1 && !partsByIndex_[0])) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                         "adoptPart: the actor has %d weapon parts, nothing adopted", activeCount_ - 1);
        return false;
    }
    removePart(0);
    stateFlags |= kStateAdopted;
    part->setAdopterHandle(owner ? owner->handle() : ownerHandle);
    activeParts_[0] = part;
    partsByIndex_[0] = part;
    ++activeCount_;
    mainPart = part;
    return true;
}

void SceneActorActionController::returnAdoptedPart() {
    if (!(stateFlags & kStateAdopted)) return;
    removePart(0);
    stateFlags &= ~kStateAdopted;
    createPart(0);
    mainPart = partsByIndex_[0];
}

void SceneActorActionController::createWeaponActor(std::int32_t slot, const FixedName& specName, const void* data,
                                                   const char* attachName, std::int32_t targetIndex) {
    const std::int32_t index = slot + 1;
    if (index < 0 || index >= kParts) VIREO_ACTION_CONTROLLER_STOP("createWeaponActor: slot %d", slot);
    if (!createPart(index)) {
        reportDebugError(nullptr, kReportFile, 641, kRolePlanner,
                         "createWeaponActorで指定された武器スロット(%d)は既に使用中です", slot);
        return;
    }
    SceneActorActionPlayer* part = partsByIndex_[index];
    part->setCharaSpec(specName);
    part->applySpecScale(specName);
    part->setUpWeaponActor(specName, static_cast<const char*>(data));
    if (SceneDataSheet::findCharaSpecRow(specName)) {
        // The row's variation name has no column in this build's spec layout, so the part
        // gets no variation from it.
        static bool said = false;
        if (!said) {
            said = true;
            debugPrintf("[SceneActorActionController] createWeaponActor: no variation column in the spec row\n");
        }
    }
    if (index == 1 && owner) owner->weaponName = specName;
    part->playBindEffects(-1, 0);
    if (!mainPart || !mainPart->getEngineActor() || !part->getEngineActor()) return;
    if (attachName)
        attachPartByName(index, attachName, targetIndex);
    else
        attachPartToMain(index, 2);
    part->physicsState.setKind(mainPart->physicsState.kind());
    if (slot == 4 || slot == 5 || slot == 14 || slot == 15 || slot == 24 || slot == 25)
        if (auto* kiva = dynamic_cast<SceneKivaActor*>(part->getEngineActor())) kiva->setModelSettingFlags(0x40);
    part->setDrawGroup(mainPart->getDrawGroup());
}

void SceneActorActionController::deleteWeaponActor(std::int32_t slot) {
    if (!mainPart || !mainPart->getEngineActor()) return;
    SceneActorActionPlayer* part = getPart(slot + 1);
    if (!part) return;
    part->stopCurrentAction();
    part->releaseActor();
    removePart(slot + 1);
}

std::int32_t SceneActorActionController::countPartsBySpecName(const FixedName& name) const {
    std::int32_t n = 0;
    for (std::int32_t i = 1; i < kParts; ++i) {
        const SceneActorActionPlayer* part = partsByIndex_[i];
        if (part && (part->charaSpec() == name || part->baseCharaSpec() == name)) ++n;
    }
    return n;
}

std::int32_t SceneActorActionController::deletePartsBySpecName(const FixedName& name) {
    std::int32_t n = 0;
    for (std::int32_t i = 1; i < kParts; ++i) {
        const SceneActorActionPlayer* part = partsByIndex_[i];
        if (part && (part->charaSpec() == name || part->baseCharaSpec() == name)) {
            deleteWeaponActor(i - 1);
            ++n;
        }
    }
    return n;
}

namespace {
const FixedName kEmptyName{};
}

const FixedName& SceneActorActionController::getPartSpecName(std::int32_t index) const {
    const SceneActorActionPlayer* part = getPart(index);
    return part ? part->charaSpec() : kEmptyName;
}

const FixedName& SceneActorActionController::getPartBaseSpecName(std::int32_t index) const {
    const SceneActorActionPlayer* part = getPart(index);
    return part ? part->baseCharaSpec() : kEmptyName;
}

void SceneActorActionController::releaseEngineActors() {
    stopAllActions();
    for (std::int32_t i = 0; i < activeCount_; ++i)
        if (activeParts_[i]->getEngineActor()) activeParts_[i]->releaseConstraint();
    // An unbind alone would drop the part's ownership and leave its engine actor, with the
    // model resources it holds, alive for good.
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->releaseEngineActor();
}

void SceneActorActionController::releaseParts() {
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->releaseActor();
    releaseEngineActors();
    listener = nullptr;
}

void SceneActorActionController::setActorScale(const Varn::Kiva::Engine::Math::Vector& v) {
    actorScale = v;
    if (SceneActorActionPlayer* part = partsByIndex_[0]) part->setActorScale(v);
}

void SceneActorActionController::setModelScale(float s) {
    modelScale = s;
    if (SceneActorActionPlayer* part = partsByIndex_[0]) part->setModelScale(s);
}

bool SceneActorActionController::setMainModel(const FixedName& specName, const char* data) {
    return mainPart && mainPart->setUpCharacterActor(specName, data);
}

void SceneActorActionController::applySpecSize(const FixedName& specName, std::uint32_t) {
    if (mainPart) modelScale = mainPart->applySpecScale(specName);
}

void SceneActorActionController::setOwnerTuningA(float second, float first, float third) {
    ownerTuningA[0] = first;
    ownerTuningA[1] = second;
    ownerTuningA[2] = third;
}

void SceneActorActionController::setPartsOwnerValues(std::int32_t a, std::int32_t b) {
    ownerValueA = a;
    ownerValueB = b;
    for (std::int32_t i = 0; i < activeCount_; ++i) {
        activeParts_[i]->setOwnerValueA(a);
        activeParts_[i]->setOwnerValueB(b);
    }
}

void SceneActorActionController::setPartsActorSpeed(float x) {
    if (linkedPart) linkedPart->setActorSpeed(x);
    partSpeed = x;
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->setActorSpeed(x);
}

void SceneActorActionController::releaseWaitingTask() {
    if (!waitingTask) return;
    if (actionPlayerServices().releaseCompletion) actionPlayerServices().releaseCompletion(waitingTask);
    waitingTask = nullptr;
}

void SceneActorActionController::onActionStart(SceneActorActionPlayer* part) {
    if (listener && part == mainPart) listener->onActionStart(this);
}

void SceneActorActionController::onActionEnd(SceneActorActionPlayer* part) {
    if (part == mainPart && codeWithAction_) {
        codeWithAction_ = false;
        actionCode = 0;
    }
    if (!listener || part != mainPart) return;
    releaseWaitingTask();
    listener->onActionEnd(this);
}

void SceneActorActionController::onActionLoop(SceneActorActionPlayer* part, std::int32_t loopCount) {
    if (listener && part == mainPart) listener->onActionLoop(this, loopCount);
}

}  // namespace vireo::scene
