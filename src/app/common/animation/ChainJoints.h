// What the sway controllers reach of a model's physics controller: its joints, each with a
// kind (4 a chain joint) and an external offset vector that callers add to, and the model's
// world rotation. The model's owner implements it; a model without a physics controller has
// no joints. The thread that updates the model.
#pragma once
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::animation {

inline constexpr std::int32_t kChainJointKind = 4;

class ChainJoints {
public:
    virtual ~ChainJoints() = default;
    virtual std::int32_t jointCount() const = 0;
    virtual std::int32_t jointKind(std::int32_t joint) const = 0;
    // Null for an index outside the joints.
    virtual ::Varn::Kiva::Engine::Math::Vector* externalOffset(std::int32_t joint) = 0;
    virtual ::Varn::Kiva::Engine::Math::Quaternion modelRotation() const = 0;
};

}  // namespace vireo::animation
