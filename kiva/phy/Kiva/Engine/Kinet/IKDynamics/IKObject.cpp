/*
 * Holds what the IK kinds share: mapping a record's kind byte to a type number, keeping the record
 * as an offset, fading the weight and casting ground rays. BeginInitialize comes first in a
 * set-up, and afterwards Step runs whichever state the kind's Restart or Activate left in state_.
 */
#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

std::int32_t TypeOfRecordKind(std::uint8_t kind) {
    switch (kind) {
    case kTwoJointRecord: return kTwoJointType;
    case kLookAtRecord: return kLookAtType;
    case kConstraintDirectionRecord: return kConstraintDirectionType;
    case kFootPlacementRecord: return kFootPlacementType;
    case kFootFixationRecord: return kFootFixationType;
    case kJointFixationRecord: return kJointFixationType;
    case kJointPlacementRecord: return kJointPlacementType;
    case kHipAdjustmentRecord: return kHipAdjustmentType;
    case kHipRotateRecord: return kHipRotateType;
    default: return -1;
    }
}

void IKObject::Reset() {
    blendTime_ = 0.1f;
    weight_ = 0.0f;
    instanceWeight_ = 0.0f;
    started_ = 0;
    timeScale_ = 1.0f;
}

// Restart and Activate call each other, but on opposite values of started_, so the exchange ends
// after one hop. An override that sets its state before calling the base can have that state
// replaced by the other call.
void IKObject::Restart() {
    if (started_) Activate();
}

void IKObject::Activate() {
    if (!started_) Restart();
}

// Without a joint proxy (not yet in an instance's list) the states have nothing to read.
void IKObject::Step(float dt) {
    if (state_ && joints_) (this->*state_)(dt);
}

void IKObject::UpdateWeight(bool blendIn, float dt) {
    // With a blend rate of 10, dt 0.02 and time scale 1 the weight moves 0.2 a step, so a full
    // fade takes five steps.
    const float rate = (blendRate_ == 0.0f || blendRate_ >= 100000.0f) ? 1.0f : blendRate_ * dt;
    const float delta = timeScale_ * rate;
    if (blendIn) {
        weight_ += delta;
        if (weight_ > 1.0f) weight_ = 1.0f;
    } else {
        weight_ -= delta;
        if (weight_ < 0.0f) weight_ = 0.0f;
    }
}

const unsigned char* IKObject::GetRecord() const {
    if (!resourcePointer_ || !recordOffset_) return nullptr;
    return static_cast<const unsigned char*>(resourcePointer_->ToPointer(recordOffset_));
}

void IKObject::SetRecord(const unsigned char* record) {
    if (!resourcePointer_) resourcePointer_ = &Controller::GetDumyPointer();
    recordOffset_ = record ? resourcePointer_->ToOffset(record) : 0;
}

bool IKObject::BeginInitialize(const IKObjectSetup& setup) {
    if (!setup.record || !setup.joints) return false;
    Reset();
    SetRecord(setup.record);
    return true;
}

void IKObject::SetBlendTime(float seconds) {
    blendTime_ = seconds;
    blendRate_ = seconds > 1e-5f ? 1.0f / seconds : 0.0f;
}

const IKRaycastHit& IKObject::CastGround(IIKRaycast* raycast, IKRaycastHit& hit, std::int32_t probe,
                                         const Vector& start, const Vector& direction, float length) {
    // Cleared first, so a reused hit cannot carry an earlier step's ground into a step without a
    // ray-cast service.
    hit = IKRaycastHit();
    if (!raycast) return hit;
    const IKRayId id{raycastWork_, probe};
    raycast->Cast(&hit, &id, &start, &direction, length);
    return hit;
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
