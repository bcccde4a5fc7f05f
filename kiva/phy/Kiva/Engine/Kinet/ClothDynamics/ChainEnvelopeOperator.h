// Ties a particle chain to a model's skeleton. At set-up it binds each particle to its joint
// by name, places the particles on the pose and records each joint's rest frame (local
// rotation, rest direction to the next particle, twist references and neighbour angles).
// After each step it turns the chain into local joint rotations: rest rotation x twist x
// swing, blended over the animated pose by the weight, written through the proxy.
#pragma once
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class ChainObject;

class ChainEnvelopeOperator : public IOperator {
public:
    // names: one joint name per particle (null entries bind nothing); a count above the
    // chain's particles is cut to them with a log line.
    ChainEnvelopeOperator(ChainObject* chain, const char* const* names, int count, IJointObjectProxy* skeleton,
                          bool rigidJoints, bool placeParticles);
    int GetKind() const override { return 0; }
    bool IsEnabled() const override { return enabled_; }
    void SetEnabled(bool on) override { enabled_ = on; }

    void Apply(ChainObject* chain, bool updateHierarchy);
    void PullPose(ChainObject* chain);
    void SetWeight(float weight) { weight_ = weight; }
    float GetWeight() const { return weight_; }
    void SetRigidJoints(bool on) { rigidJoints_ = on; }
    bool GetRigidJoints() const { return rigidJoints_; }

private:
    IJointObjectProxy* skeleton_;
    bool rigidJoints_;
    float weight_ = 1.0f;
    bool enabled_ = true;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
