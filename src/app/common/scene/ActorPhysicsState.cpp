// The action player's physics state.
#include <app/common/scene/ActorPhysicsState.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace {
// Once per kind of absent operation: the physics instances come later.
void sayAbsent(bool& said, const char* what) {
    if (said) return;
    said = true;
    debugPrintf("[ActorPhysicsState] %s: no physics instances are bound\n", what);
}
}  // namespace

void ActorPhysicsState::setUp(SceneActorActionPlayer* player, PhysicsController* controller, bool mainPart,
                              std::uint32_t flags) {
    player_ = player;
    controller_ = controller;
    kind_ = mainPart ? kMain : kPart;
    flags_ = setUpFlags_ = flags;
    featureMask_ = requestedMask_ | groundMask_;
    elapsed_ = 0;
}

void ActorPhysicsState::update(const std::int32_t* elapsedTicks) {
    if (kind_ == kNone) return;
    if (elapsedTicks && *elapsedTicks > 0) elapsed_ += *elapsedTicks;
    featureMask_ = requestedMask_ | groundMask_;
}

void ActorPhysicsState::updateAttachment() {
    // The attached bodies follow the model once physics instances are bound.
}

void ActorPhysicsState::restartContactAnimation(bool) {
    static bool said = false;
    if (kind_ != kNone && controller_) sayAbsent(said, "contact animation restart");
}

void ActorPhysicsState::stopPartialMotion() {
    static bool said = false;
    if (kind_ != kNone && controller_) sayAbsent(said, "partial motion stop");
}

void ActorPhysicsState::release() {
    player_ = nullptr;
    controller_ = nullptr;
    kind_ = kNone;
    flags_ = setUpFlags_ = requestedMask_ = groundMask_ = featureMask_ = 0;
    speed_ = 1.0f;
    elapsed_ = 0;
    // The list's entries go back to the pool.
    ikTargets_.reset();
    ikTargets_.setOwner(-1);
}

}  // namespace vireo::scene
