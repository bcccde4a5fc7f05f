// The particle chain (object kind 0): one particle per skeleton joint of a hair strand,
// cloth strip or accessory. All particle data sits in one zero-filled block: a 64-byte
// header, 144-byte particle records, 96-byte angle-limit records and 160-byte binding
// records. Each step pushes the particles with forces, pulls them with link springs and
// constraints, integrates with a damped carried velocity, limits stretch and collides.
// A chain whose block could not be had has no particles: every operation does nothing.
// Per-particle operations check their index: out of range, one log line and no change.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ConeLimit.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class ClothGroup;
class ChainEnvelopeOperator;

struct ChainHeader {
    std::uint32_t particleOffset;
    std::uint32_t angleLimitOffset;
    std::uint32_t bindingOffset;
    std::uint16_t particleCount;
    std::uint16_t angleLimitCount;
    float timeRatio;
    float gravityScale;
    float linkStiffness;
    float damping;
    float stretchLimit;
    float horizontalFactor;
    float maxSpeed;
    std::uint32_t chainFlags;
    std::uint32_t iterations;  // low 28 bits signed; the top 4 kept
    std::uint32_t reserved[3];
};
static_assert(sizeof(ChainHeader) == 64);

enum : std::uint32_t {
    kChainStretchLimit = 1u << 0,
    kChainLinkSprings = 1u << 1,
    kChainContinuousCollision = 1u << 2,
    kChainKeepVelocity = 1u << 3,
};

enum : std::uint32_t {
    kParticleHasPoseOffset = 1u << 0,
    kParticleHasAngleLimit = 1u << 1,
    kParticleOperatorFlag = 1u << 2,  // a twist neighbour of its parent's joint
    kParticleKeepLength = 1u << 3,
    kParticleFixed = 1u << 4,
    kParticleHidden = 1u << 5,
    kParticleHighlighted = 1u << 6,
    kParticleCapsuleEnd = 1u << 7,  // capsule chains: the far end of a capsule link
};

// The particle record of both object kinds (the collisions and constraints read either
// through one accessor).
struct alignas(16) ChainParticle {
    Vector position;
    Vector previousPosition;
    Vector velocity;
    Vector accumulator;
    float mobility;
    float forceScale;
    float windScale;
    float radius;
    float resetFactor;
    std::uint32_t collisionFlags;  // bit 0: left out by the collisions
    std::uint32_t reserved0[2];
    Vector poseOffset;
    float gravityFactor;
    // Capsule chains bind each particle to a joint here; plain chains keep it per binding.
    std::int32_t joint;
    std::int32_t parentJoint;
    std::uint32_t reserved1;
    std::uint32_t flags;
    float linkLength;
    std::int16_t angleLimitIndex;
    std::int16_t parent;
    std::uint32_t reserved2;
};
static_assert(sizeof(ChainParticle) == 144);

struct alignas(16) ChainBinding {
    Matrix44 restRotation;
    Vector restDirection;
    Vector referenceX;
    Vector referenceY;
    std::int32_t joint;
    std::int32_t parentJoint;
    std::int16_t neighbours[4];
    float restAngles[4];
    float reserved0;
    std::int16_t neighbourCount;
    std::uint8_t rigidLink;
    std::uint8_t reserved1;
    std::uint32_t flags;  // bit 0: the rest frame was given
    std::uint32_t reserved2;
};
static_assert(sizeof(ChainBinding) == 160);

class ChainObject : public IObject {
public:
    ChainObject(int particleCount, int angleLimitCount);
    ~ChainObject() override;

    // IObject
    void Release() override;
    int GetIterationCount() const override;
    void SetIterationCount(int count) override;
    void AddForce(const Vector& v, int particle) override;
    void AddScaledForce(const Vector&, float, int) override {}
    void Translate(const Vector& offset) override;
    void Reset() override;
    float GetGravityScale() const override { return header_ ? header_->gravityScale : 0.0f; }
    int GetParticleCount() const override { return count_; }
    Vector* GetParticlePosition(Vector* out, int i) const override;
    float GetForceScale(int i) const override;
    void SetForceScale(int i, float value) override;
    float GetWindScale(int i) const override;
    void SetWindScale(int i, float value) override;
    bool IsContinuousCollision() const override;
    void SetOperator(IOperator* op) override { operator_ = op; }
    bool RemoveOperator(IOperator* op) override;
    bool AttachCollision(ICollision* collision, int particle) override;
    bool DetachCollision(ICollision* collision, int particle) override;
    const CollisionList& GetCollisions() const override { return collisions_; }
    bool AttachForce(IForce* force, int particle) override;
    bool DetachForce(IForce* force, int particle) override;
    const ForceList& GetForces() const override { return forces_; }
    float GetReservedValue() const override { return 0.0f; }
    void SetReservedValue(float) override {}
    bool AttachConstraint(IConstraint* constraint) override;
    bool DetachConstraint(IConstraint* constraint) override;
    const ConstraintList& GetConstraints() const override { return constraints_; }
    void SetDebugDraw(bool on) override { debugDraw_ = on; }
    bool IsDebugDraw() const override { return debugDraw_; }
    void ResetToPose() override;
    void Shift(const Vector& offset, bool useWindScale) override;
    void DebugDraw(IJointObjectProxy* skeleton) override;

    void Step(ClothGroup* group, float timeRatio);
    void ApplyOperator(float weight, bool writeFlag);
    Vector ResetParticle(int i, const Vector& position);
    void SetParticlePosition(int i, const Vector& position);
    // The point clamped into particle i's angle-limit cone about origin; the point itself
    // when i has no limit.
    Vector ApplyAngleLimit(int i, const Matrix44& parentRows, const Vector& origin, const Vector& point) const;

    // Null for an index outside the chain (said once per call).
    ChainParticle* Particle(int i);
    const ChainParticle* Particle(int i) const;
    ChainBinding* GetBinding(int i);
    const ChainHeader* Header() const { return header_; }
    ChainHeader* Header() { return header_; }
    IOperator* GetOperator() const { return operator_; }
    // False when the block could not be had (or was released): the chain stays empty.
    bool HasBlock() const { return header_ != nullptr; }

    float GetRadius(int i) const;
    void SetRadius(int i, float value);  // -1: every particle
    std::uint32_t GetCollisionFlags(int i) const;
    void SetCollisionFlags(int i, std::uint32_t value);
    Vector GetPoseOffset(int i) const;
    void SetPoseOffset(int i, const Vector& offset);
    int GetParent(int i) const;
    // -1 or another particle of the chain.
    void SetParent(int i, int parent);
    bool IsOperatorFlag(int i) const;
    void SetOperatorFlag(int i, bool on);
    float GetLinkLength(int i) const;
    void SetLinkLength(int i, float length);
    Vector GetRestDirection(int i) const;
    void SetRestFrame(int i, const Matrix44& rotation, const Vector& direction);
    int GetAngleLimitCount() const { return header_ ? header_->angleLimitCount : 0; }
    const LinkAngleLimit* GetAngleLimit(int a) const;
    void SetAngleLimit(int a, const LinkAngleLimit& record);
    bool IsParticleVisible(int i) const;
    void SetParticleVisibility(int i, bool visible, bool highlighted);

    float GetGravityScaleValue() const { return GetGravityScale(); }
    void SetGravityScale(float v) { if (header_) header_->gravityScale = v; }
    float GetLinkStiffness() const { return header_ ? header_->linkStiffness : 0.0f; }
    void SetLinkStiffness(float v) { if (header_) header_->linkStiffness = v; }
    float GetDamping() const { return header_ ? header_->damping : 0.0f; }
    void SetDamping(float v) { if (header_) header_->damping = v; }
    float GetStretchLimit() const { return header_ ? header_->stretchLimit : 0.0f; }
    void SetStretchLimit(float v) { if (header_) header_->stretchLimit = v; }
    float GetHorizontalFactor() const { return header_ ? header_->horizontalFactor : 0.0f; }
    void SetHorizontalFactor(float v) { if (header_) header_->horizontalFactor = v; }
    float GetMaxSpeed() const { return header_ ? header_->maxSpeed : 0.0f; }
    void SetMaxSpeed(float v) { if (header_) header_->maxSpeed = v; }
    bool IsStretchLimitOn() const { return Flag(kChainStretchLimit); }
    void SetStretchLimitOn(bool on) { SetFlag(kChainStretchLimit, on); }
    bool IsLinkSpringsOn() const { return Flag(kChainLinkSprings); }
    void SetLinkSpringsOn(bool on) { SetFlag(kChainLinkSprings, on); }
    void SetContinuousCollision(bool on) { SetFlag(kChainContinuousCollision, on); }
    void GetTolerances(float& a, float& b) const { a = 0.00001f, b = 0.045f; }
    void LimitGravityFactor(float x, int i);

private:
    bool Flag(std::uint32_t bit) const { return header_ && (header_->chainFlags & bit); }
    void SetFlag(std::uint32_t bit, bool on) {
        if (header_) header_->chainFlags = on ? (header_->chainFlags | bit) : (header_->chainFlags & ~bit);
    }
    ChainParticle* Particles() const;
    bool Check(int i, const char* what) const;
    void AddToParticle(ChainParticle& p, const Vector& v, float factor);

    ConstraintList constraints_;
    IOperator* operator_ = nullptr;
    void* block_ = nullptr;
    std::uint32_t blockSize_ = 0;
    bool debugDraw_ = true;
    ChainHeader* header_ = nullptr;
    CollisionList collisions_;
    ForceList forces_;
    int count_ = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
