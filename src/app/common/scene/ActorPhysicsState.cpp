// The action player's physics state.
#include <app/common/scene/ActorPhysicsState.h>

#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace {
// Once per kind of absent operation: the physics instances come later.
void sayAbsent(bool& said, const char* what) {
    // The flag is a static of the calling function, so each kind of absence is printed once per
    // process and not once per actor.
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
    // Folding here as well makes the mask right before the first update. Masks set before this
    // call are kept and count in it.
    featureMask_ = requestedMask_ | groundMask_;
    elapsed_ = 0;
}

void ActorPhysicsState::update(const std::int32_t* elapsedTicks) {
    if (kind_ == kNone) return;
    // Null, zero and negative ticks add nothing, so the sum never runs backwards.
    if (elapsedTicks && *elapsedTicks > 0) elapsed_ += *elapsedTicks;
    featureMask_ = requestedMask_ | groundMask_;
    if (kind_ == kMain && ikTargets_.owner() != -1) {
        ikTargets_.cleanup();
        ikTargets_.apply(elapsedTicks ? *elapsedTicks : 0);
    }
}

bool ActorPhysicsState::applyLimitGroup(const IKTargetLimitResourceNode* node, IIkLimitJoints& joints,
                                        std::int32_t group) {
    // Valid groups are 0 to 254, since 255 marks "none" in the stored byte. A repeat of the
    // current group also answers false, though nothing failed.
    if (!node || group < 0 || group >= kNoLimitGroup || group == appliedLimitGroup_) return false;
    if (!node->applyGroup(joints, group)) return false;
    // Recorded only once the node has accepted it, so a refused group is tried again on the next
    // call.
    appliedLimitGroup_ = std::uint8_t(group);
    return true;
}

std::int32_t ActorPhysicsState::objectCount() const {
    auto* instance = controller_ ? controller_->GetPhysicsInstance() : nullptr;
    return instance ? instance->GetSlotCount() : 0;
}

bool ActorPhysicsState::setObjectEligible(const char* name, bool on) {
    auto* instance = controller_ ? controller_->GetPhysicsInstance() : nullptr;
    // No controller, no instance and a null name all become -1, so one test below covers them and
    // an unknown name.
    const std::int32_t index = instance && name ? instance->FindObject(name) : -1;
    if (index < 0) return false;
    if (!on) {
        ikTargets_.clearEligible(index);
    } else {
        // Only enabling is blocked; clearing above still works. The caller sees the same false as
        // for an unknown name.
        if (flags_ & 0x10u) return false;
        ikTargets_.setEligible(index);
    }
    return true;
}

float ActorPhysicsState::instanceValue() const {
    auto* instance = controller_ ? controller_->GetPhysicsInstance() : nullptr;
    return instance ? instance->GetRateB() : 0.0f;
}

void ActorPhysicsState::setInstanceValue(float value) {
    // Without an instance the value is dropped, not kept for later.
    if (auto* instance = controller_ ? controller_->GetPhysicsInstance() : nullptr) instance->SetRateB(value);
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

// Set-up leaves the speed, the requested and ground masks, the target list and the limit group
// alone, so this is what keeps them from carrying over to the next player.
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
    appliedLimitGroup_ = kNoLimitGroup;
}

}  // namespace vireo::scene
