// The physics state's record; the instance behind it is the physics layer's.
#include <app/common/scene/action/ActorPhysicsState.h>
#include <app/common/scene/core/SceneLocal.h>

namespace vireo::scene {

using detail::logAbsentOnce;

// Only records its arguments: the flag words, masks and weights keep whatever they held before.
void ActorPhysicsState::setUp(SceneActorActionPlayer* player, void* controller, bool mainPart, std::uint32_t flags) {
    player_ = player;
    controller_ = controller;
    mainPart_ = mainPart;
    setUpFlags_ = flags;
}

void ActorPhysicsState::update(const std::int32_t* elapsedTicks) {
    (void)elapsedTicks;
    // A disabled state offers no feature at all.
    featureMask_ = disabled() ? 0u : (groundMask_ | accumulatedMask_);
    // What addWeight() gathered counts for one update, even while disabled, whereas the ground
    // mask stays until it is replaced. With ground mask 1 and accumulated mask 4 the feature mask
    // is 5, and the next update without addWeight() gives 1.
    accumulatedMask_ = 0;
    accumulatedWeight_ = 0.0f;
    if (controller_ != nullptr) logAbsentOnce("the physics instance of a part's physics state (its frame)");
}

void ActorPhysicsState::updateAttachment() {
    if (controller_ != nullptr) logAbsentOnce("the physics instance of a part's physics state (its attachment)");
}

void ActorPhysicsState::setSpeed(float speed) {
    speed_ = speed;
}

void ActorPhysicsState::restartContactAnimation(bool extra) {
    (void)extra;
    if (controller_ != nullptr) logAbsentOnce("the contact animation of a part's physics state");
}

void ActorPhysicsState::stopPartialMotions() {
    if (controller_ != nullptr) logAbsentOnce("the partial motions of a part's physics state");
}

void ActorPhysicsState::resetFlags(std::uint32_t set, float weight) {
    resetSet_ = set;
    resetWeight_ = weight;
}

// With both pointers null, isSetUp() and isActive() answer false. Speed, the reset values, the
// main part mark and the set-up flags keep their last values.
void ActorPhysicsState::release() {
    controller_ = nullptr;
    player_ = nullptr;
    for (std::uint32_t& w : flags_) w = 0;
    featureMask_ = accumulatedMask_ = groundMask_ = 0;
    accumulatedWeight_ = 0.0f;
}

std::uint32_t ActorPhysicsState::flagWord(std::int32_t word) const {
    return word >= 0 && word < kFlagWords ? flags_[word] : 0u;
}

void ActorPhysicsState::setFlagBits(std::int32_t word, std::uint32_t mask, bool on) {
    if (word < 0 || word >= kFlagWords) return;
    flags_[word] = on ? flags_[word] | mask : flags_[word] & ~mask;
}

bool ActorPhysicsState::disabled() const {
    // One word is enough to disable, so clearing the bit in word 0 enables nothing while word 1 or
    // 2 still holds it.
    return ((flags_[0] | flags_[1] | flags_[2]) & kDisabledBit) != 0;
}

// Masks merge while amounts add up: mask 2 given twice with 0.5 leaves mask 2 and weight 1.0.
void ActorPhysicsState::addWeight(std::uint32_t mask, float amount) {
    accumulatedMask_ |= mask;
    accumulatedWeight_ += amount;
}

}  // namespace vireo::scene
