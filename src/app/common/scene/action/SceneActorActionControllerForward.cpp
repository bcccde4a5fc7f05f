// The action controller's forwarding operations: one call handed to the main part, to one
// part, or to every part (the linked part first where it mirrors the main part). Nothing
// happens for a part that does not exist.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>

namespace vireo::scene {

void SceneActorActionController::setMainPartSpecNames(const FixedName& name) {
    if (mainPart) mainPart->setCharaSpec(name);
}

void SceneActorActionController::setMainPartSpecName(const FixedName& name) {
    setPartSpecName(0, name);
}

// Does nothing if the part already has this spec, so a repeated call does not start another
// change. setMainPartSpecNames makes no such comparison and uses setCharaSpec instead.
void SceneActorActionController::setPartSpecName(std::int32_t index, const FixedName& name) {
    SceneActorActionPlayer* part = getPart(index);
    if (part && part->charaSpec() != name) part->changeCharaSpec(name);
}

// Goes through the active parts alone. The linked part is left out here, as it is for the draw
// group and the bind effects.
void SceneActorActionController::setPartsLayoutInstance(std::int32_t instance) {
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->setLayoutInstance(instance);
}

// out is written in each case: without a main part or a current slot it becomes an empty name, so
// an old value cannot be mistaken for a running action.
void SceneActorActionController::getMainPartCurrentActionId(FixedName& out) const {
    out = mainPart && mainPart->currentSlot() ? mainPart->currentSlot()->actionId : FixedName{};
}

// The name last asked for, which can differ from the action in the current slot.
void SceneActorActionController::getMainPartLastActionId(FixedName& out) const {
    out = mainPart ? mainPart->lastRequestedId() : FixedName{};
}

void SceneActorActionController::getMainPartBoundingExtents(Varn::Kiva::Engine::Math::Vector* out) const {
    if (mainPart && out) *out = mainPart->getBoundingExtents();
}

// Not a plain getter: each call ends the overlap frame before the push is read, so a second call
// in the same frame is not a repeat of the first. Without a main part out stays untouched.
bool SceneActorActionController::getMainPartOverlapResult(Varn::Kiva::Engine::Math::Vector* out) {
    if (!mainPart) return false;
    mainPart->endOverlapFrame();
    mainPart->getOverlapPush(out);
    return true;
}

void SceneActorActionController::setPartsDrawGroup(std::int32_t value) {
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->setDrawGroup(value);
}

// The linked part is set too, so that it stays at the same time as the main part it mirrors.
void SceneActorActionController::setPartsCurrentTime(float seconds) {
    if (linkedPart) linkedPart->setCurrentTime(seconds);
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->setCurrentTime(seconds);
}

void SceneActorActionController::setPartsFade(float target, float duration, float delay,
                                              std::int32_t channel) {
    // The linked part joins in the fade on channel 0 alone; other channels reach just the active
    // parts.
    if (linkedPart && channel == 0) linkedPart->setFade(target, duration, delay, channel);
    for (std::int32_t i = 0; i < activeCount_; ++i)
        activeParts_[i]->setFade(target, duration, delay, channel);
}

void SceneActorActionController::stopPartsGroupAction(std::int32_t index) {
    // 6 and 7 are the accepted indexes; any other is ignored without a report.
    if (index != 6 && index != 7) return;
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->stopBindEffect(index);
}

void SceneActorActionController::stopPartsGroupActions() {
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->stopBindEffects();
}

void SceneActorActionController::stopPartsLayerAction(std::int32_t layer) {
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->stopLayerAction(layer);
}

// One numbering covers two words: 0 to 31 are behaviour flags and 32 to 63 are state flags. Bit 42
// reads state flag 10, as 42 % 32 is 10. Numbers outside the range, or no main part, give false.
bool SceneActorActionController::testMainPartFlag(std::int32_t bit) const {
    if (!mainPart || bit < 0 || bit >= 64) return false;
    const std::uint32_t word = bit < 32 ? mainPart->behaviourFlags() : mainPart->stateFlags();
    return (word & (1u << (bit % 32))) != 0;
}

void SceneActorActionController::setMainCollisionModeA(bool flag, bool) {
    if (mainPart) mainPart->setCollisionModeA(flag);
}

// Turns the linked and main parts; the other parts are not told.
void SceneActorActionController::setPartsTurnAngle(float angle) {
    if (linkedPart) linkedPart->setTurnAngle(angle);
    if (mainPart) mainPart->setTurnAngle(angle);
}

void SceneActorActionController::setMainCollisionGroupOverride(std::int32_t group, bool active) {
    if (mainPart) mainPart->setCollisionGroupOverride(group, active);
}

void SceneActorActionController::setMainProxySwitch6(bool flag) {
    if (mainPart) mainPart->setProxySwitch6(flag);
}

void SceneActorActionController::setMainProxySwitch5(bool flag, float value) {
    if (mainPart) mainPart->setProxySwitch5(flag, value);
}

void SceneActorActionController::setMainPhysicsDriven(bool flag) {
    if (mainPart) mainPart->setPhysicsDriven(flag);
}

// Uses the same split as testMainPartFlag, and the two must stay in step or a flag would be set in
// one place and read in another. Numbers outside 0 to 63 are ignored.
void SceneActorActionController::setMainPartFlag(std::int32_t bit, bool value) {
    if (!mainPart || bit < 0 || bit >= 64) return;
    if (bit < 32)
        mainPart->setBehaviourFlag(bit, value);
    else
        mainPart->setStateFlag(bit - 32, value);
}

// Tests bit 2 of stateWord(), which is not the accessor testMainPartFlag reads, so flag numbers
// from there do not carry over.
bool SceneActorActionController::isMainPartFlag2Set() const {
    return mainPart && (mainPart->stateWord() & 0x4u) != 0;
}

void SceneActorActionController::setMainCollisionGroup(std::int32_t group) {
    if (mainPart) mainPart->setCollisionGroup(group);
}

// True means no more than that a main part exists. For a null or unknown name, or a node without a
// matrix, out holds the part's world matrix instead.
bool SceneActorActionController::getMainNodeMatrixByName(Varn::Kiva::Engine::Math::Matrix44& out,
                                                         const char* nodeName) const {
    if (!mainPart) return false;
    const std::int32_t node = nodeName ? mainPart->findElementByName(nodeName) : -1;
    // The order of the test matters: a node of -1 is caught before it can be used as an index.
    if (node < 0 || !mainPart->getElementMatrixByIndex(node, out)) mainPart->getWorldMatrix(out);
    return true;
}

// Falls back to identity, the part's own origin, and still returns true. The model offset is not
// multiplied in, unlike in getElementMatrixLocal.
bool SceneActorActionController::getMainNodeMatrixByNameLocal(Varn::Kiva::Engine::Math::Matrix44& out,
                                                              const char* nodeName) const {
    if (!mainPart) return false;
    const std::int32_t node = nodeName ? mainPart->findElementByName(nodeName) : -1;
    ElementReference element;
    // Kind 3 goes with a node index from findElementByName, whereas the attach point lookups by id
    // use kind 0.
    element.kind = 3;
    element.value = node;
    if (node < 0 || !mainPart->getElementMatrix(out, element, true)) out.setIdentity();
    return true;
}

// Starts the bind effects for a state on the active parts. It does not touch actionCode, which
// setStateCode sets.
void SceneActorActionController::setPartsState(std::int32_t state) {
    for (std::int32_t i = 0; i < activeCount_; ++i) activeParts_[i]->playBindEffects(state, 0);
}

// Without immediate the collision is just marked for later. With it the update runs now, but only
// if a mark is pending, so an immediate call on its own changes nothing.
void SceneActorActionController::updateMainCollision(bool immediate) {
    if (!mainPart) return;
    if (!immediate)
        mainPart->markCollisionDirty();
    else if (mainPart->collisionDirty())
        mainPart->updateCollision_();
}

// The vector is not stored here. If the actor or its model does not exist yet, false is returned
// and the caller has to pass the vector again later.
bool SceneActorActionController::setMainEngineModelVector(const Varn::Kiva::Engine::Math::Vector& v) {
    auto* actor = mainPart ? mainPart->getEngineActor() : nullptr;
    auto* model = actor ? actor->GetModelObject() : nullptr;
    if (!model) return false;
    model->SetTranslationOffset(v);
    return true;
}

}  // namespace vireo::scene
