// Ties a capsule chain to a model's skeleton. At set-up it binds each particle to its joint
// by name, places the particles on the pose and builds every capsule link's rest frame: its
// direction in the parent joint's space, two reference axes around it and the angles of the
// neighbouring particles (found through side links) about it. After each step it turns
// every capsule link into its joint's local rotation, rest rotation x twist x swing, blended
// over the animated pose below weight 1, written through the proxy.
//
// Links sharing a start particle form a sibling list that lasts: only the first drives the
// joint, towards the mean of all their end particles, both at set-up and at run time.
#pragma once
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class CapsuleChainObject;

class CapsuleChainEnvelopeOperator : public IOperator {
public:
    // names: one joint name per particle (null array or entries bind nothing); a count above
    // the chain's particles is cut to them with a log line.
    CapsuleChainEnvelopeOperator(CapsuleChainObject* chain, const char* const* names, int count,
                                 IJointObjectProxy* skeleton, bool rigidJoints, bool placeParticles);
    int GetKind() const override { return 1; }
    bool IsEnabled() const override { return enabled_; }
    void SetEnabled(bool on) override { enabled_ = on; }

    void Apply(CapsuleChainObject* chain, bool updateHierarchy);
    void PullPose(CapsuleChainObject* chain);
    void SetWeight(float weight) { weight_ = weight; }
    float GetWeight() const { return weight_; }
    void SetRigidJoints(bool on) { rigidJoints_ = on; }
    bool GetRigidJoints() const { return rigidJoints_; }

private:
    int capsuleCount_ = 0;
    IJointObjectProxy* skeleton_;
    bool rigidJoints_;
    float weight_ = 1.0f;
    bool enabled_ = true;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
