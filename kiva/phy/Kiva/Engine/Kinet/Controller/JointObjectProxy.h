// A model's skeleton as the physics library sees it: joints by index and name, their world
// and local matrices, and writing physics results back as local rotations and translations.
// Joint indices are signed; matrices are row-vector Matrix44 (rows 0-2 the axes, row 3 the
// translation). The engine's scene objects implement it; nobody in the library owns one.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

class IJointObjectProxy {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Aabb = ::Varn::Kiva::Engine::Math::Aabb;

    virtual ~IJointObjectProxy() = default;
    // -1 for a null name or a name the skeleton lacks.
    virtual std::int32_t FindJoint(const char* name) = 0;
    virtual std::int32_t GetJointCount() = 0;
    virtual const char* GetJointName(std::int32_t joint) = 0;
    // -1 for a root and for a negative index.
    virtual std::int32_t GetParentJoint(std::int32_t joint) = 0;
    // Brings the joint's marked ancestors up to date first. A negative index still gives a
    // valid matrix (the implementation's choice of root).
    virtual Matrix44* GetJointWorldMatrix(Matrix44* out, std::int32_t joint) = 0;
    virtual Matrix44* GetJointWorldMatrixUnscaled(Matrix44* out, std::int32_t joint) = 0;
    virtual Vector* GetJointWorldPosition(Vector* out, std::int32_t joint) = 0;
    // Relative to the parent; a negative index gives joint 0's.
    virtual Matrix44* GetJointLocalMatrix(Matrix44* out, std::int32_t joint) = 0;
    // The local rotation becomes the rows' quaternion and the translation (x, y, z, 1); the
    // joint is marked so later world queries see it. Nothing for a negative index.
    virtual void SetJointTransform(std::int32_t joint, const Matrix44& rotation, const Vector& translation) = 0;
    virtual void SaveJointTransforms() = 0;
    virtual void RestoreJointTransforms(bool discard) = 0;
    virtual void UpdateJoint(std::int32_t joint) = 0;
    // Refreshes the marked world matrices of the joint and its descendants.
    virtual void UpdateJointSubtree(std::int32_t joint) = 0;
    virtual std::int32_t UpdateDirtyJoints() = 0;
    virtual Aabb* GetBounds(Aabb* out) = 0;
    virtual void SetBounds(const Aabb& bounds) = 0;
    virtual void* GetIKController() = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller
