// The narrow phase a body contact query hands each candidate pair to: the querying shape
// first. It appends up to capacity contacts (owner and shape indices filled) and returns how
// many. The default routes convex pairs to the primitive and GJK detectors; triangle meshes
// find nothing until their detector is built (said once).
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/RigidDynamics/Records.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

using NarrowPhase = std::int32_t (*)(const ShapeData& query, std::int32_t queryIndex, const ShapePose& queryPose,
                                     const ShapeData& other, std::int32_t otherIndex, const ShapePose& otherPose,
                                     const AttributeFilter* filter, ContactPoint* out, std::int32_t capacity);

NarrowPhase GetNarrowPhase();

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::testing {
// Replaces the narrow phase (null puts the default back).
void SetNarrowPhase(Detail::NarrowPhase phase);
}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::testing
