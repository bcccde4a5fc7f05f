// The IK interfaces that game code, cutscene clips and the IK classes reach each other
// through: constraints, their observers and walks, the holders (controller, layer, solver)
// and the controller itself. A walk returned by a holder is the holder's one embedded
// iterator: it stays valid until the same holder is asked for another walk.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class ModelObject;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {

// Constraint kinds, as stored in the IK data.
enum IKConstraintKind : std::int32_t {
    kIKPosition = 0,
    kIKRotation = 1,
    kIKPose = 2,
    kIKDirection = 3,
    kIKRootAdjust = 4,
    kIKLookAt = 5,
    kIKFootPlacement = 6,
    kIKJointPlacement = 7,
    kIKNoKind = 8,  // the filter no constraint matches
};

// Walk modes of GetConstraints.
enum IKWalkMode : std::int32_t {
    kIKWalkNone = 0,
    kIKWalkPosition = 1,  // enabled and affecting position
    kIKWalkRotation = 2,  // enabled and affecting rotation
    kIKWalkAll = 3,
};

class IIKConstraint;
class IIKRaycast;

class IIKConstraintObserver {
public:
    virtual ~IIKConstraintObserver() = default;
    virtual void OnUpdate(IIKConstraint* constraint, const std::int32_t* frameTicks) = 0;
};

class IIKConstraint {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    virtual ~IIKConstraint() = default;
    virtual void Update(const std::int32_t* frameTicks) = 0;
    virtual void PreSolve() = 0;
    virtual void OnRootMoved() = 0;
    virtual void PostSolve() = 0;
    virtual void Reset() = 0;
    virtual void RequestResync() = 0;
    virtual void SetObserver(IIKConstraintObserver* observer) = 0;
    virtual IIKConstraintObserver* GetObserver() const = 0;
    virtual ::Varn::Kiva::Engine::Fw::SceneObject::ModelObject* GetModelObject() const = 0;
    virtual std::int32_t GetJointIndex() const = 0;
    virtual std::int32_t GetNodeIndex() const = 0;
    virtual std::int32_t GetKind() const = 0;
    virtual std::int32_t GetRaycastCount() const = 0;
    virtual std::int32_t AssignRaycastIds(std::int32_t firstId) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual void EnableAt(float blendTime, const Vector& position, const Quaternion& rotation) = 0;
    virtual void FadeIn(float blendTime) = 0;
    virtual void FadeOut(float blendTime) = 0;
    virtual bool IsFadingOut() const = 0;
    virtual float GetRemainingBlendTime() const = 0;
    virtual bool IsReuseGround() const = 0;
    virtual void SetReuseGround(bool on) = 0;
    virtual bool IsTrackingOwnJoint() const = 0;
    virtual void SetTrackOwnJoint(bool on) = 0;
    virtual bool IsTrackingTargetJoint() const = 0;
    virtual std::int32_t SetPositionTargetJoint(bool follow, bool keepOwnHeight, std::int32_t nodeIndex) = 0;
    virtual std::int32_t SetRotationTargetJoint(bool follow, std::int32_t nodeIndex) = 0;
    virtual bool AffectsPosition() const = 0;
    virtual bool AffectsRotation() const = 0;
    virtual bool IsRotationHeld() const { return false; }
    virtual void SetRotationHeld(bool) {}
    virtual void SetTargetPosition(const Vector&) {}
    virtual Vector GetTargetPosition() const { return Vector(0, 0, 0, 1); }
    virtual Vector GetModelTargetPosition() const { return GetTargetPosition(); }
    virtual void SetTargetRotationFromMatrix(const Matrix44&) {}
    virtual void SetTargetRotationFromEuler(const Vector&) {}
    virtual void SetTargetRotation(const Quaternion&) {}
    virtual Quaternion GetTargetRotation() const { return Quaternion(0, 0, 0, 1); }
    virtual Quaternion GetModelTargetRotation() const { return GetTargetRotation(); }
    virtual void SetReferencePoint(const Vector&) {}
    virtual Vector GetReferencePoint() const { return Vector(0, 0, 0, 1); }
    virtual void DrawDebug(std::int32_t) {}

    // What cutscene clips switch from outside. The flag bits from 12 up mean what each kind
    // gives them; the weight is kept for users and not read by the constraint.
    virtual std::uint32_t GetFlags() const { return 0; }
    virtual void SetFlags(std::uint32_t, bool) {}
    virtual float GetWeight() const { return 1.0f; }
    virtual void SetWeight(float) {}
    // Look-at kinds: the named angle set of the preset data replaces the active limits
    // (false, nothing changed, when there is none) and RestoreLimits puts the loaded ones back.
    virtual bool ApplyAngleSet(const FixedName&) { return false; }
    virtual void RestoreLimits() {}
    // FadeOut with the position target first set to target.
    virtual void FadeOutToward(float blendTime, const Vector& target) {
        SetTargetPosition(target);
        FadeOut(blendTime);
    }
};

class IIKConstraintIterator {
public:
    virtual ~IIKConstraintIterator() = default;
    virtual void Next() = 0;
    virtual bool IsValid() const = 0;
    virtual IIKConstraint* Get() const = 0;
};

template <class T>
class IIKConstraintHolder {
public:
    virtual ~IIKConstraintHolder() = default;
    virtual std::int32_t GetCount() const = 0;
    // Null outside 0 .. GetCount() - 1.
    virtual T* Get(std::int32_t index) const = 0;
    virtual IIKConstraintIterator* GetConstraintsByNode(std::int32_t nodeIndex) = 0;
    virtual IIKConstraintIterator* GetConstraintsByKind(std::int32_t kind) = 0;
    virtual IIKConstraintIterator* GetConstraints(std::int32_t mode) = 0;
};

class IIKSolver : public IIKConstraintHolder<IIKConstraint> {
public:
    virtual void Update(const std::int32_t* ticks) = 0;
    virtual void Solve() = 0;
    virtual void PostSolve() = 0;
};

class IIKLayer : public IIKConstraintHolder<IIKSolver> {
public:
    virtual std::int32_t GetSolverCount() const = 0;
    // Null outside the solver list.
    virtual IIKSolver* GetSolver(std::int32_t index) const = 0;
    // The layer owns raycast from then on.
    virtual void SetRaycast(IIKRaycast* raycast) = 0;
    virtual std::int32_t GetRaycastCount() = 0;
};

class IIKController : public IIKConstraintHolder<IIKLayer> {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    virtual std::int32_t GetLayerCount() const = 0;
    // Null outside the layer list.
    virtual IIKLayer* GetLayer(std::int32_t index) const = 0;
    virtual void RequestReset() = 0;
    virtual void Resync() = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetPaused(bool on) = 0;
    virtual bool IsPaused() const = 0;
    virtual void ApplyPresetByName(const FixedName& name, float blendTime) = 0;
    virtual void ApplyDefaultPreset(float blendTime) = 0;
    virtual void SetObserver(IIKConstraintObserver* observer) = 0;
    virtual IIKConstraintObserver* GetObserver() const = 0;
    virtual float GetWeight() const = 0;
    virtual void SetWeight(float weight) = 0;
    virtual Vector GetElementOffset(std::int32_t elementId) = 0;
    virtual Vector GetPointOffset(const FixedName& name) = 0;
    virtual std::int32_t GetControlId() const = 0;
    virtual void SetControlId(std::int32_t id) = 0;
    virtual void SetTimeScale(float scale) = 0;
    virtual void DrawDebug(std::int32_t level) = 0;
    // How far a linked joint may drift from its target before a cutscene clip lets go of the
    // link; 0 keeps links on. Stored and returned only.
    virtual float GetReleaseDistance() const { return 0.0f; }
    virtual void SetReleaseDistance(float) {}
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
