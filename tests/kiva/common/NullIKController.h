// An engine IK constraint and IK controller that do nothing and answer neutral values, and a
// controller that also keeps its observer, control id and release distance as the engine's
// does; derive and override what a test records or answers differently.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace kivatest {

// Describes a constraint that is bound to no joint, switched off and not fading. The setters
// discard their arguments, so these answers hold whatever was called before.
class NullIKConstraint : public ::Varn::Kiva::Engine::Common::ISceneObject::IIKConstraint {
public:
    using IIKConstraintObserver = ::Varn::Kiva::Engine::Common::ISceneObject::IIKConstraintObserver;
    using ModelObject = ::Varn::Kiva::Engine::Fw::SceneObject::ModelObject;

    void Update(const std::int32_t*) override {}
    void PreSolve() override {}
    void OnRootMoved() override {}
    void PostSolve() override {}
    void Reset() override {}
    void RequestResync() override {}
    void SetObserver(IIKConstraintObserver*) override {}
    // Null even after SetObserver, so a test that checks the registration must override both.
    IIKConstraintObserver* GetObserver() const override { return nullptr; }
    ModelObject* GetModelObject() const override { return nullptr; }
    // -1 rather than 0, since 0 could be taken for the first joint; the node index below follows
    // the same rule.
    std::int32_t GetJointIndex() const override { return -1; }
    std::int32_t GetNodeIndex() const override { return -1; }
    std::int32_t GetKind() const override { return 0; }
    std::int32_t GetRaycastCount() const override { return 0; }
    // No rays, so the next free id is the first one.
    std::int32_t AssignRaycastIds(std::int32_t firstId) override { return firstId; }
    // Stays false after SetEnabled(true), EnableAt or FadeIn; code that waits for the constraint
    // to come on needs an override.
    bool IsEnabled() const override { return false; }
    void SetEnabled(bool) override {}
    void EnableAt(float, const Vector&, const Quaternion&) override {}
    void FadeIn(float) override {}
    void FadeOut(float) override {}
    bool IsFadingOut() const override { return false; }
    // No fade is ever running here, so FadeOut(0.5f) still leaves 0 remaining and IsFadingOut
    // false.
    float GetRemainingBlendTime() const override { return 0.0f; }
    bool IsReuseGround() const override { return false; }
    void SetReuseGround(bool) override {}
    bool IsTrackingOwnJoint() const override { return false; }
    void SetTrackOwnJoint(bool) override {}
    bool IsTrackingTargetJoint() const override { return false; }
    // Hands back the node it was given, so 7 returns 7 and -1 returns -1, yet
    // IsTrackingTargetJoint stays false. The rotation version does the same.
    std::int32_t SetPositionTargetJoint(bool, bool, std::int32_t node) override { return node; }
    std::int32_t SetRotationTargetJoint(bool, std::int32_t node) override { return node; }
    bool AffectsPosition() const override { return false; }
    bool AffectsRotation() const override { return false; }
};

// Describes a controller with no constraints and no layers. It reports itself enabled and not
// paused, so code that checks those two first carries on to the calls a test wants to see.
class NullIKController : public ::Varn::Kiva::Engine::Common::ISceneObject::IIKController {
public:
    using IIKLayer = ::Varn::Kiva::Engine::Common::ISceneObject::IIKLayer;
    using IIKConstraintIterator = ::Varn::Kiva::Engine::Common::ISceneObject::IIKConstraintIterator;
    using IIKConstraintObserver = ::Varn::Kiva::Engine::Common::ISceneObject::IIKConstraintObserver;

    // Zero matches the null from Get: a loop from 0 to the count makes no pass and never meets the
    // null.
    std::int32_t GetCount() const override { return 0; }
    IIKLayer* Get(std::int32_t) const override { return nullptr; }
    // The three lookups return null rather than an empty iterator, so a caller has to test the
    // pointer before using it.
    IIKConstraintIterator* GetConstraintsByNode(std::int32_t) override { return nullptr; }
    IIKConstraintIterator* GetConstraintsByKind(std::int32_t) override { return nullptr; }
    IIKConstraintIterator* GetConstraints(std::int32_t) override { return nullptr; }
    std::int32_t GetLayerCount() const override { return 0; }
    IIKLayer* GetLayer(std::int32_t) const override { return nullptr; }
    void RequestReset() override {}
    void Resync() override {}
    void SetEnabled(bool) override {}
    // Unlike the constraint above, this answers true, and goes on doing so after
    // SetEnabled(false).
    bool IsEnabled() const override { return true; }
    void SetPaused(bool) override {}
    bool IsPaused() const override { return false; }
    void ApplyPresetByName(const ::FixedName&, float) override {}
    void ApplyDefaultPreset(float) override {}
    void SetObserver(IIKConstraintObserver*) override {}
    IIKConstraintObserver* GetObserver() const override { return nullptr; }
    // A weight of 0, not 1: code that scales by it gets nothing, and SetWeight(1.0f) does not
    // change that.
    float GetWeight() const override { return 0.0f; }
    void SetWeight(float) override {}
    // The fourth component is 0 too, so adding this offset to a point with w = 1 leaves w at 1.
    Vector GetElementOffset(std::int32_t) override { return Vector{0, 0, 0, 0}; }
    Vector GetPointOffset(const ::FixedName&) override { return Vector{0, 0, 0, 0}; }
    std::int32_t GetControlId() const override { return 0; }
    void SetControlId(std::int32_t) override {}
    void SetTimeScale(float) override {}
    void DrawDebug(std::int32_t) override {}
    float GetReleaseDistance() const override { return 0.0f; }
    void SetReleaseDistance(float) override {}
};

// Keeps what clips set on the controller itself, so a test can read it back.
class KeepingIKController : public NullIKController {
public:
    // The three fields start with the same values the base class answers, so until something is
    // set both controllers read alike. They are public: a test can check them directly or preset
    // them before the tested code runs.
    std::int32_t id = 0;
    float release = 0.0f;
    // Borrowed, not owned: nothing here deletes it, so the observer must outlive its use through
    // this pointer.
    IIKConstraintObserver* observer = nullptr;

    // Replaces the earlier observer without calling either one; passing null clears it.
    void SetObserver(IIKConstraintObserver* o) override { observer = o; }
    IIKConstraintObserver* GetObserver() const override { return observer; }
    std::int32_t GetControlId() const override { return id; }
    void SetControlId(std::int32_t v) override { id = v; }
    float GetReleaseDistance() const override { return release; }
    // Stored as given, with no clamping: -2.5 reads back as -2.5.
    void SetReleaseDistance(float d) override { release = d; }
};

}  // namespace kivatest
