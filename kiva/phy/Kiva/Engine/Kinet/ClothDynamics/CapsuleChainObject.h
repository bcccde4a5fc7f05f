// The capsule chain (object kind 4): particles joined by explicit links, each link a capsule
// between its two particles. The first capsuleCount links stand for the skeleton joints of
// their start particles and carry rest frames for the envelope operator; the remaining side
// links keep distances and give the operator its twist references. Distance pairs join any
// two particles with a soft spring; angle limits keep chosen links inside a cone.
//
// All data sits in one zero-filled block: an 80-byte header and the particle, link, frame,
// pair and angle-limit arrays, each on a 16-byte boundary. The builder's indices come from
// resource data, so every index is checked: out of range, one log line and no change. A
// chain whose block could not be had has no particles and links: every operation does nothing.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ConeLimit.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class ClothGroup;

struct CapsuleChainHeader {
    std::uint32_t blockSize;
    std::uint32_t particleAndLinkCount;     // particles in bits 0-15, links in 16-31
    std::uint32_t capsuleAndPairCount;      // capsule links in bits 0-15, pairs in 16-31
    std::uint32_t iterationCount;           // bits 16-31; bits 0-15 reserved (0)
    float timeRatio;
    float horizontalFactor;
    float gravityScale;
    float linkStiffness;
    float damping;
    float stretchLimit;
    float maxSpeed;
    float pairStiffness;
    std::uint32_t particleOffset;
    std::uint32_t linkOffset;
    std::uint32_t frameOffset;
    std::uint32_t pairOffset;
    std::uint32_t angleLimitOffset;
    std::uint32_t flags;
    std::uint32_t reserved[2];
};
static_assert(sizeof(CapsuleChainHeader) == 80);

enum : std::uint32_t {
    kCapsuleChainDebugDraw = 1u << 0,
    kCapsuleChainStretchLimit = 1u << 1,
    kCapsuleChainLinkSprings = 1u << 2,
    kCapsuleChainContinuousCollision = 1u << 3,
    kCapsuleChainKeepVelocity = 1u << 4,  // the stretch limit corrects no velocity
};

enum : std::uint32_t {
    kLinkHasAngleLimit = 1u << 0,
    kLinkNoStretchLimit = 1u << 1,
    kLinkNeighbour = 1u << 2,
    kLinkRestLengthGiven = 1u << 3,
    kLinkDisabled = 1u << 4,
    kLinkHighlighted = 1u << 5,
};

struct CapsuleChainLink {
    std::int32_t start;
    std::int32_t end;
    float radius;
    float restLength;
    float extraLength;
    std::uint32_t collisionFlags;  // bit 0: left out when a collision treats all links
    std::uint32_t flags;
    std::int16_t angleLimitIndex;
    std::int16_t reserved;
};
static_assert(sizeof(CapsuleChainLink) == 32);

struct alignas(16) CapsuleFrame {
    Matrix44 restRotation;
    Vector restAxis;  // in the parent joint's space
    Vector referenceX;
    Vector referenceY;
    std::int32_t nextSibling;  // next capsule link with the same start particle, -1 none
    std::uint8_t isSibling;    // an earlier capsule link has the same start: drives nothing
    std::uint8_t reserved0;
    std::int16_t neighbourCount;
    std::int16_t neighbours[4];
    float restAngles[4];
    std::uint32_t flags;  // bit 0: rest rotation and axis given by the builder
    std::uint32_t reserved1[3];
};
static_assert(sizeof(CapsuleFrame) == 160);

struct DistancePair {
    std::uint16_t a;
    std::uint16_t b;
    float restDistance;
};
static_assert(sizeof(DistancePair) == 8);

class CapsuleChainObject : public IObject {
public:
    // A capsule count above the link count is cut to it; without particles there are no
    // links or pairs (each cut said once).
    CapsuleChainObject(int particleCount, int linkCount, int capsuleCount, int pairCount, int angleLimitCount);
    ~CapsuleChainObject() override;

    // IObject
    void Release() override;
    int GetIterationCount() const override;
    void SetIterationCount(int count) override;
    void AddForce(const Vector& v, int particle) override;
    void AddScaledForce(const Vector&, float, int) override {}
    void Translate(const Vector& offset) override;
    void Reset() override;
    float GetGravityScale() const override { return header_ ? header_->gravityScale : 0.0f; }
    int GetParticleCount() const override { return particleCount_; }
    Vector* GetParticlePosition(Vector* out, int i) const override;
    float GetForceScale(int i) const override;
    void SetForceScale(int i, float value) override;
    float GetWindScale(int i) const override;
    void SetWindScale(int i, float value) override;
    bool IsContinuousCollision() const override { return Flag(kCapsuleChainContinuousCollision); }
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
    void SetDebugDraw(bool on) override { SetFlag(kCapsuleChainDebugDraw, on); }
    bool IsDebugDraw() const override { return Flag(kCapsuleChainDebugDraw); }
    void ResetToPose() override;
    void Shift(const Vector& offset, bool useWindScale) override;
    void DebugDraw(IJointObjectProxy* skeleton) override;

    void Step(ClothGroup* group, float timeRatio);
    void ApplyOperator(float weight, bool writeFlag);

    // Side links first, then capsule links.
    int GetLinkCount() const { return linkCount_; }
    int GetLinkByOrder(int i) const {
        const int side = linkCount_ - capsuleCount_;
        return i < side ? capsuleCount_ + i : i - side;
    }
    int GetCapsuleCount() const { return capsuleCount_; }
    int GetPairCount() const { return pairCount_; }
    int GetAngleLimitCount() const { return angleLimitCount_; }
    // The point B clamped into link's angle-limit cone about A; B itself without a limit.
    Vector ApplyAngleLimit(int link, const Matrix44& parentRows, const Vector& a, const Vector& b) const;

    // Null for an index outside the chain (said once per call).
    ChainParticle* Particle(int i);
    const ChainParticle* Particle(int i) const;
    CapsuleChainLink* Link(int i);
    const CapsuleChainLink* Link(int i) const;
    CapsuleFrame* GetCapsuleFrame(int i);
    const CapsuleFrame* GetCapsuleFrame(int i) const;
    const CapsuleChainHeader* Header() const { return header_; }
    CapsuleChainHeader* Header() { return header_; }
    IOperator* GetOperator() const { return operator_; }
    bool HasBlock() const { return header_ != nullptr; }

    // Builder and accessors.
    void SetLink(int i, int start, int end, float radius, std::uint32_t collisionFlags);
    float GetLinkExtraLength(int i) const;
    void SetLinkExtraLength(int i, float value);
    bool HasLinkNoStretchLimit(int i) const { return LinkFlag(i, kLinkNoStretchLimit); }
    void SetLinkNoStretchLimit(int i, bool on) { SetLinkFlag(i, kLinkNoStretchLimit, on); }
    bool IsLinkNeighbour(int i) const { return LinkFlag(i, kLinkNeighbour); }
    void SetLinkNeighbour(int i, bool on) { SetLinkFlag(i, kLinkNeighbour, on); }
    // Above 0: given (never computed); otherwise computed again.
    void SetLinkRestLength(int i, float length);
    float GetLinkRestLength(int i) const;
    float GetLinkRadius(int i) const;
    int GetLinkStart(int i) const;
    int GetLinkEnd(int i) const;
    void GetLinkEndPositions(int i, Vector* start, Vector* end) const;
    void SetLinkEnabled(int i, bool enabled, bool highlighted);
    bool IsLinkEnabled(int i) const { return Link(i) && !LinkFlag(i, kLinkDisabled); }
    void SetCapsuleRestFrame(int i, const Matrix44& rotation, const Vector& axis);
    Vector GetCapsuleRestAxis(int i) const;
    const LinkAngleLimit* GetAngleLimit(int a) const;
    // The record's link index must name a link of the chain (or be negative: none).
    void SetAngleLimit(int a, const LinkAngleLimit& record);
    void SetPair(int i, int a, int b);
    int GetPairA(int i) const;
    int GetPairB(int i) const;
    float GetPairRestDistance(int i) const;
    void ComputeRestLengths();
    void ComputePairDistances();
    void ResetParticle(int i, const Vector& position);
    void SetParticlePosition(int i, const Vector& position);
    void SetPoseOffset(int i, const Vector& offset);
    void ClearPoseOffset(int i);
    Vector GetPoseOffset(int i) const;
    float GetRadius(int i) const;
    void SetRadius(int i, float value);
    std::uint32_t GetCollisionFlags(int i) const;
    void SetCollisionFlags(int i, std::uint32_t value);
    // v x force scale x gravity factor; negative particle: every particle.
    void AddGravity(const Vector& v, int particle);

    float GetHorizontalFactor() const { return header_ ? header_->horizontalFactor : 0.0f; }
    void SetHorizontalFactor(float v) { if (header_) header_->horizontalFactor = v; }
    float GetGravityScaleValue() const { return GetGravityScale(); }
    void SetGravityScale(float v) { if (header_) header_->gravityScale = v; }
    float GetLinkStiffness() const { return header_ ? header_->linkStiffness : 0.0f; }
    void SetLinkStiffness(float v) { if (header_) header_->linkStiffness = v; }
    float GetDamping() const { return header_ ? header_->damping : 0.0f; }
    void SetDamping(float v) { if (header_) header_->damping = v; }
    float GetStretchLimit() const { return header_ ? header_->stretchLimit : 0.0f; }
    void SetStretchLimit(float v) { if (header_) header_->stretchLimit = v; }
    float GetMaxSpeed() const { return header_ ? header_->maxSpeed : 0.0f; }
    void SetMaxSpeed(float v) { if (header_) header_->maxSpeed = v; }
    float GetPairStiffness() const { return header_ ? header_->pairStiffness : 0.0f; }
    void SetPairStiffness(float v) { if (header_) header_->pairStiffness = v; }
    bool IsStretchLimitOn() const { return Flag(kCapsuleChainStretchLimit); }
    void SetStretchLimitOn(bool on) { SetFlag(kCapsuleChainStretchLimit, on); }
    bool IsLinkSpringsOn() const { return Flag(kCapsuleChainLinkSprings); }
    void SetLinkSpringsOn(bool on) { SetFlag(kCapsuleChainLinkSprings, on); }
    void SetContinuousCollision(bool on) { SetFlag(kCapsuleChainContinuousCollision, on); }
    void SetKeepVelocity(bool on) { SetFlag(kCapsuleChainKeepVelocity, on); }
    std::uint16_t GetReservedWord() const { return header_ ? std::uint16_t(header_->iterationCount & 0xFFFFu) : 0; }

private:
    bool Flag(std::uint32_t bit) const { return header_ && (header_->flags & bit); }
    void SetFlag(std::uint32_t bit, bool on) {
        if (header_) header_->flags = on ? (header_->flags | bit) : (header_->flags & ~bit);
    }
    bool LinkFlag(int i, std::uint32_t bit) const;
    void SetLinkFlag(int i, std::uint32_t bit, bool on);
    bool CheckParticle(int i, const char* what) const;
    bool CheckLink(int i, const char* what) const;
    ChainParticle* Particles() const;
    CapsuleChainLink* Links() const;
    DistancePair* Pairs() const;
    void SpringPull(ChainParticle& a, ChainParticle& b, float rest, float stiffness);
    void StretchLimit();
    void UpdateVelocities();
    int LinkForEntry(int particle) const;

    ConstraintList constraints_;
    IOperator* operator_ = nullptr;
    char* block_ = nullptr;
    CapsuleChainHeader* header_ = nullptr;
    CollisionList collisions_;
    ForceList forces_;
    int particleCount_ = 0;
    int linkCount_ = 0;
    int capsuleCount_ = 0;
    int pairCount_ = 0;
    int angleLimitCount_ = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
