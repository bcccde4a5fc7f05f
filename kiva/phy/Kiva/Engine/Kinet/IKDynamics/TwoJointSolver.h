// The analytic two-joint limb solve shared by the leg and arm kinds: the root and middle
// joints turn so that the end (a third joint, or a point carried by the middle joint) reaches
// a target, or points straight at it when out of reach. Reads and writes joints only through
// the proxy; callers pass valid joint indices. No allocation.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet::Controller {
class IJointObjectProxy;
}

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

struct alignas(16) TwoJointSolveParams {
    std::int32_t root = -1, middle = -1, end = -1;
    Math::Vector target;  // world, w 1
    Math::Vector hinge;   // unit, in the root's local frame
    std::int32_t minAngle = 0, maxAngle = 180;  // carried, not used by the solve
    float weight = 1.0f;  // below 1 blends each written rotation from the joint's own
};

struct alignas(16) TwoJointOffsetSolveParams {
    std::int32_t root = -1, middle = -1;
    Math::Vector endOffset;  // a point in the middle joint's frame standing for the end, w 1
    Math::Vector target;
    Math::Vector hinge;
    std::int32_t minAngle = 0, maxAngle = 180;
    float weight = 1.0f;
};

struct alignas(16) TwoJointResult {
    std::uint8_t solved = 0;
    Math::Vector root, middle, end;  // world, read back after the write; end zero for the offset form

    // Lines and markers through the registered debug renderer; nothing without one or unsolved.
    void Draw() const;
};

TwoJointResult& SolveTwoJoint(TwoJointResult& result, const TwoJointSolveParams& params,
                              Controller::IJointObjectProxy* proxy);
TwoJointResult& SolveTwoJointToOffset(TwoJointResult& result, const TwoJointOffsetSolveParams& params,
                                      Controller::IJointObjectProxy* proxy);

// (elevation of to - elevation of from, 0, azimuth of to - azimuth of from, 0), each wrapped
// into [-pi, pi]; azimuth atan2(y, x), elevation atan2(z, -sqrt(x^2 + y^2)).
Math::Vector& DirectionAngleDelta(Math::Vector& out, const Math::Vector& from, const Math::Vector& to);

// Direction d expressed in frame F: d times the inverse of F's 3x3 block.
Math::Vector InFrame(const Math::Matrix44& frame, const Math::Vector& d);

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
