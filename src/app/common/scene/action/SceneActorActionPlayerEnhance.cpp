// The main part's enhance animation controller: its making, the requests routed to it, the
// partial-motion look-ups, and the actor's lip-sync and expression forwards to it.
#include <app/common/animation/EnhanceAnimationController.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorEnhanceHost.h>
#include <app/common/scene/object/SceneObjects.h>

namespace vireo::scene {

// Makes the controller once, and only for part 0 with a known owner; a later call finds it and
// returns true. The host is built first because the controller receives a raw pointer to it, so
// the host has to live as long as the controller does.
bool SceneActorActionPlayer::createEnhanceController() {
    if (enhance_) return true;
    SceneActor* owner = owner_ ? owner_->owner : nullptr;
    if (partIndex_ != 0 || !owner) return false;
    enhanceHost_ = std::make_unique<SceneActorEnhanceHost>(owner, this);
    enhance_ = std::make_unique<animation::EnhanceAnimationController>(enhanceHost_.get());
    return true;
}

// Returns false when this part has no controller, which tells the caller that the request was not
// taken. With a controller the answer is true, whatever the pushed request goes on to do.
bool SceneActorActionPlayer::routeToEnhance_(const FixedName& id, const ActionRequest& request) {
    if (!enhance_) return false;
    const bool keep = (request.flags & (1u << 7)) != 0;
    // An enhance id of 0 asks for the action itself as a named request.
    if (request.enhanceId == 0)
        enhance_->pushNamedRequest(id, request.enhanceByteA, keep, request.enhanceByteB);
    else
        enhance_->pushRequest(request.enhanceId, request.enhanceByteA, keep, request.enhanceByteB);
    return true;
}

void SceneActorActionPlayer::stopEnhance(const FixedName& name) {
    if (enhance_) enhance_->stopPartialMotionsByName(name);
}

bool SceneActorActionPlayer::isEnhancePlaying(const FixedName& name) const {
    return enhance_ && enhance_->isPartialMotionPlayingByName(name);
}

namespace {
// Walks from the actor to its part 0 and that part's controller, giving null as soon as a step is
// missing. The forwards below rely on this to do nothing for actors without a controller.
animation::EnhanceAnimationController* mainEnhance(const SceneActor& actor) {
    SceneActorActionPlayer* main = actor.actionController ? actor.actionController->getPart(0) : nullptr;
    return main ? main->getEnhanceController() : nullptr;
}
}  // namespace

void SceneActor::startLipSync(const FixedName& name, std::int32_t a, std::int32_t b) {
    if (animation::EnhanceAnimationController* e = mainEnhance(*this)) e->setLipSync(name, a != 0, b);
}

void SceneActor::setLipSyncData(const FixedName& name, std::int32_t a) {
    if (animation::EnhanceAnimationController* e = mainEnhance(*this)) e->setLipSyncData(name, a != 0);
}

// Writes one weight straight into the face's table. Both indices come in unchecked and are tested
// here, so an out-of-range pair is dropped without a report.
void SceneActor::setExpressionValue(std::int32_t index, float value, std::int32_t set) {
    animation::EnhanceAnimationController* e = mainEnhance(*this);
    animation::FacialController* face = e ? e->facial() : nullptr;
    if (!face || index < 0 || index >= animation::FacialRig::kChannels || set < 0 ||
        set >= animation::FacialController::kRows)
        return;
    // The set picks the row and the index the channel within it: index 3 with set 1 writes
    // rowWeight[1][3].
    face->rowWeight[set][index] = value;
}

void SceneActor::setExpression(std::int32_t code, std::int32_t row) {
    animation::EnhanceAnimationController* e = mainEnhance(*this);
    if (animation::FacialController* face = e ? e->facial() : nullptr) face->setExpression(code, row);
}

}  // namespace vireo::scene
