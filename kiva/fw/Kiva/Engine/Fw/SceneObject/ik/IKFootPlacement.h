// Keeps a foot on uneven ground: casts a vertical ray under the ankle and, optionally, the toe,
// classifies the ground under the two (level, step up, step down, rising or falling slope),
// chooses a placement mode, and sets the ankle's target position and rotation for the leg
// solver; after the solve it tilts the toe to the ground under it. The ground point and
// normal under the ankle are published for the layer's root adjust.
#pragma once
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>
#include <Kiva/Engine/Common/ISceneObject/IIKRaycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>

#include <string>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

class FootPlacement;

struct FootProbe {
    ::Varn::Kiva::Engine::Math::Quaternion jointRotation{};            // world, captured by OnRootMoved
    ::Varn::Kiva::Engine::Math::Vector jointPosition{0, 0, 0, 1};      // world, captured by OnRootMoved
    ::Varn::Kiva::Engine::Math::Vector offset{0, 0, 0, 0};             // sole point up to the joint, model axes
    ::Varn::Kiva::Engine::Math::Vector scaledOffset{0, 0, 0, 0};       // offset x model scale
    ::Varn::Kiva::Engine::Common::ISceneObject::IIKRaycast::Record hit{};  // cleared: no body
    bool hitFound = false;  // the last cast hit a body
    FootPlacement* constraint = nullptr;
    std::int32_t joint = -1;
    float startHeight = 0.0f;
    float rayLength = 0.0f;
    std::int32_t rayId = -1;
    bool enabled = false;
    bool floating = true;     // more than 0.05 above the grounded height, or no hit
    bool aboveGround = true;  // above the grounded height at all
};

class FootPlacement final : public PoseConstraint {
public:
    enum Mode : std::int32_t { kDefault = 0, kMotion = 1, kToe = 2, kAnkle = 3, kAnkleFloating = 4, kAnkleAndToe = 5 };
    enum : std::uint32_t { kNoGround = 0x1000, kReusedGround = 0x2000 };

    FootPlacement(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& descriptor);

    void Update(const std::int32_t* frameTicks) override;
    void PreSolve() override;
    void OnRootMoved() override;
    void PostSolve() override;
    void RequestResync() override;
    void SetEnabled(bool on) override;
    std::int32_t GetRaycastCount() const override { return probes_[1].enabled ? 2 : 1; }
    std::int32_t AssignRaycastIds(std::int32_t firstId) override;
    Vector GetReferencePoint() const override { return groundPoint_; }
    void DrawDebug(std::int32_t level) override;

    // Ground class of hits P and Q (normals nP, nQ) seen along the horizontal forward F:
    // 1 level, 2 step up, 3 step down, 4 rising, 5 falling away.
    static std::int32_t Classify(const Vector& F, const Vector& P, const Vector& nP, const Vector& Q,
                                 const Vector& nQ);
    // The point of the line P + r n where the line Q + t m is taken to continue; false (out
    // untouched) when n . m is 1 or not a number.
    static bool LinePoint(const Vector& P, const Vector& n, const Vector& Q, const Vector& m, Vector& out);
    static const char* ModeName(std::int32_t mode);

    bool CastProbe(FootProbe& probe, bool reuseSurface);
    const FootProbe& GetProbe(std::int32_t i) const { return probes_[i & 1]; }
    const Vector& GetGroundNormal() const { return groundNormal_; }
    bool HasNoGround() const { return (flags_ & kNoGround) != 0; }
    std::int32_t GetMode() const { return mode_; }
    std::int32_t GetGroundClass() const { return class_; }
    const IKBlend& GetPlacementPosition() const { return placementPosition_; }
    // "name(Mode)" or "name(Mode, floating)" for a probe; empty for an absent one.
    std::string DebugLabel(std::int32_t probe) const;

private:
    void BuildProbe(FootProbe& probe, const IKDataFootProbe& record);
    Vector Forward() const;
    Vector ToeDirection(const Vector& F) const;
    Quaternion Tilt(const Quaternion& q, const Vector& n) const;
    void PlaceAnkle();
    void PlaceToe(const Vector& F);
    void PlaceAnkleAndToe(const Vector& A);
    void Apply(const Vector& position, const Quaternion& rotation, std::int32_t mode);

    Vector groundPoint_{0, 0, 0, 1};
    Vector groundNormal_{0, 1, 0, 0};
    FootProbe probes_[2];
    IKRotationBlend placementRotation_;
    IKBlend placementPosition_{Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 1.0f, 1.0f};
    std::int32_t mode_ = kDefault;
    std::int32_t class_ = 1;
    float frameStep_ = 0.0f;
    float modeBlendTime_ = 0.0f;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
