// The game's character proxy: the engine's capsule body and bookkeeping, with the game's own
// movement (short sweeps that slide along walls, step over ledges below 0.46 and push out of
// penetrations) and a ground probe that snaps a walker to ground up to 0.4 below, lets it
// fall, lands it and keeps the player's last safe position. The owner is a scene actor found
// by its handle in the scene instance; its state words are read as SceneActor keeps them.
// The engine's own step operations (move-by, sweep step, ground step) do nothing here.
// The thread that updates the owner; a proxy without a body ignores every call.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterProxy.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {
class Shape;
}

namespace vireo::scene {

class SceneActor;

// The face attributes of a collision body ("Slide", "Untouchable", "MapBlockWall") and the
// corners of one of its faces in world space. Installed by the owner of the collision-mesh
// data; without a source no body has face attributes.
struct FaceAttributeSource {
    using RigidBody = ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    // False when the body carries no attribute table; else the face's value (0 when unset).
    bool (*attribute)(RigidBody* body, const char* name, std::int32_t face, std::int32_t* value) = nullptr;
    // False when the face is unknown.
    bool (*corners)(RigidBody* body, std::int32_t face, Vector out[3]) = nullptr;
};
void setFaceAttributeSource(const FaceAttributeSource& source);

// The field root's current event state (true: an event runs); null: no event ever runs.
void setFieldEventStateSource(bool (*source)());

// Where the player last landed on safe ground; field code puts the player back there.
// (0, 0, 0, 1) until the first safe landing. The thread that updates the player.
const ::Varn::Kiva::Engine::Math::Vector& getLastSafePlayerPosition();
void setLastSafePlayerPosition(const ::Varn::Kiva::Engine::Math::Vector& position);

class SceneActorCharacterProxy : public ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::CharacterProxy {
public:
    using Base = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::CharacterProxy;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using RigidBody = ::Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody;
    using RaycastHit = ::Varn::Kiva::Engine::Kinet::RigidDynamics::RaycastHit;

    enum Flag : std::uint32_t {
        kStickToGround = 0x0001,
        kOnGround = 0x0008,
        kVerticalMotion = 0x0010,
        kFloorPlane = 0x0020,
        kForceSnap = 0x0040,
        kNoGround = 0x0080,
        kSnapWhileWalking = 0x0100,
        kCollisionMove = 0x0200,
        kKeepWhenNoGround = 0x0400,
        kTouchedCharacter = 0x0800,
        kTouchedWall = 0x1000,
        kBlocked = 0x2000,
        kSuspended = 0x4000,
    };
    // Owner status words (objectFlagWord1 and 2), actor state (stateFlags) and actor word
    // (actorFlags) bits the proxy reads.
    static constexpr std::uint32_t kStatusNoGround = 0x40000000;
    static constexpr std::uint32_t kStatusIgnoreCollision = 0x8000000;
    static constexpr std::uint32_t kStatusFallCommand = 0x80000000;
    static constexpr std::uint32_t kStatus2NoProbe = 0x100000;
    static constexpr std::uint32_t kStatus2IgnoreCollision = 0x400000;
    static constexpr std::uint32_t kStatus2NoLanding = 0x1000000;
    static constexpr std::uint32_t kStatus2NotSafe = 0x1;
    static constexpr std::uint32_t kStateInsertion = 0x800000;
    static constexpr std::uint32_t kStateVerticalOnly = 0x8000000;
    static constexpr std::uint32_t kStateIgnoreCharacters = 0x10000000;
    static constexpr std::uint32_t kStateBounced = 0x400000;
    static constexpr std::uint32_t kActorIgnoreCharacters = 0x10;
    static constexpr std::uint32_t kActorIgnoreObstacles = 0x8000;
    static constexpr std::uint32_t kActorObstacleGround = 0x8;
    static constexpr std::uint32_t kActorBounce = 0x800;
    // Collision group masks.
    static constexpr std::uint32_t kGroundMask = 0x2;
    static constexpr std::uint32_t kObstacleMask = 0x40000;
    static constexpr std::uint32_t kMapBlockWallMask = 0x1000000;
    static constexpr std::uint32_t kCharacterMask = 0x301C0;
    static constexpr std::uint32_t kDynamicMask = 0x8301C0;
    static constexpr std::uint32_t kSoftMask = 0x10;
    static constexpr float kProbeSnapLimit = 0.4f;
    static constexpr float kStepOverHeight = 0.46f;
    static constexpr float kSlopeCosine = 0.79863551f;
    static constexpr std::int32_t kMaxPasses = 8;
    static constexpr float kPushLimit = 0.063f;  // 0.021 x 3
    static constexpr float kMinimumMove = 0.02f;
    static constexpr float kJitterLimit = 0.05f;

    explicit SceneActorCharacterProxy(World* world);
    ~SceneActorCharacterProxy() override;

    // The move with sliding collision and the ground probe; a player left without ground
    // retries with only the vertical part of the target. A target that is not finite moves
    // nothing (one report).
    void MoveTo(const Vector& target) override;
    // Placement with a ground probe (range 300 while stickToGround is set).
    void SetPosition(const Vector& position) override;
    // Sets onGround and forceSnap: the next probe lands the character.
    void SettleOnGround() override;
    // Half the capsule radius.
    float GetMaxStep() override { return GetRadius() * 0.5f; }
    void Move(const Vector&, bool*) override {}
    bool MoveStep(const Vector&, std::int32_t, bool*, std::int32_t) override { return false; }
    void UpdateGround(bool, bool) override {}
    // The displacement in short steps; true when the final check lifted the body onto an
    // obstacle top. A displacement that is not finite moves nothing (one report).
    virtual bool Slide(const Vector& delta, bool airborne);
    // The body's orientation from the matrix's Euler angles.
    virtual void SetRotation(const Matrix44& matrix);

    void setOwnerHandle(std::int32_t handle) { ownerHandle_ = handle; }
    std::int32_t ownerHandle() const { return ownerHandle_; }
    void setSuspended(bool on) { SetFlag(kSuspended, on); }
    void setSnapWhileWalking(bool on) { SetFlag(kSnapWhileWalking, on); }
    void setCollisionMove(bool on) { SetFlag(kCollisionMove, on); }
    bool isTouchingCharacter() const { return HasFlag(kTouchedCharacter); }
    bool isTouchingWall() const { return HasFlag(kTouchedWall); }
    // Copies the last ground position; answers keepWhenNoGround.
    bool getLastGroundPosition(Vector* out) const;
    // The landed body's user data when it was above 1, else 0 (the full pointer value).
    std::uintptr_t groundObjectId() const { return groundObjectId_; }
    std::int32_t mapBlockWallValue() const { return mapBlockWallValue_; }
    float snapLimit() const { return snapLimit_; }
    // A second body that follows the proxy (borrowed; null: none).
    void setCompanionBody(RigidBody* body) { companionBody_ = body; }
    RigidBody* companionBody() const { return companionBody_; }

    // The two spare vectors (index 0 or 1), (0, 0, 0, 1) unless a caller set them.
    const Vector& spareVector(std::int32_t i) const { return spare_[i & 1]; }
    // The next probe casts its ray again.
    void invalidateProbeCache() { probeCacheValid_ = false; }

    // The probe, for the move and the tests.
    void probeGround(bool snapOnly, bool upward, float verticalDelta, bool teleport);

private:
    struct WorkContact {
        Vector point;
        Vector normal;     // rewritten by prepareContacts
        Vector ownNormal;  // as the sweep gave it
        float depth;
        ::Varn::Kiva::Engine::Kinet::RigidDynamics::Shape* shape;
        std::int32_t face;
        float weight;
        bool used;
        bool round;
        bool fromCompanion;
    };
    SceneActor* owner() const;
    void placeBody(const Vector& position);
    Vector bodyPosition() const;
    std::uint32_t bodyGroupMask() const;
    bool castDown(RaycastHit* out, const Vector& origin, std::uint32_t mask, float range, bool refine);
    bool castRay(RaycastHit* out, const Vector& origin, const Vector& direction, std::uint32_t mask,
                 float range);
    void runMove(const Vector& target);
    bool slideStep(Vector& displacement, float step, bool airborne, bool last, bool verticalFree,
                   RigidBody* body, RigidBody* companion);
    void gatherContacts(::Varn::Kiva::Engine::Kinet::RigidDynamics::ContactListRef& list, bool companion);
    void prepareContacts(const Vector& position, bool airborne, bool wideDynamic);
    WorkContact* pickContact(const Vector& direction);
    std::uint32_t sweepMask(RigidBody* body) const;
    void resetSpareVectors();

    std::int32_t ownerHandle_ = -1;
    float snapLimit_ = kProbeSnapLimit;
    Vector lastGroundPosition_{0.0f, 0.0f, 0.0f, 1.0f};
    Vector spare_[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    std::uintptr_t groundObjectId_ = 0;
    float spareFloats_[2] = {0.0f, 0.2f};
    std::int32_t verticalOnly_ = 0;
    std::int32_t teleporting_ = 0;
    std::int32_t mapBlockWallValue_ = 0;
    RigidBody* companionBody_ = nullptr;
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::ContactListRef listA_;
    ::Varn::Kiva::Engine::Kinet::RigidDynamics::ContactListRef companionList_;
    float lastMoveX_ = 0.0f, lastMoveZ_ = 0.0f, sumX_ = 0.0f, sumZ_ = 0.0f;
    std::uint16_t countX_ = 0, countZ_ = 0;
    std::int8_t signX_ = 0, signZ_ = 0;
    bool probeCacheValid_ = false;
    RaycastHit cachedGroundHit_{};
    Vector cachedProbePosition_{0.0f, 0.0f, 0.0f, 1.0f};
    float wallTopY_ = 0.0f;
    bool hasWallTop_ = false;
    // The slide step's contacts, kept to avoid allocating once warmed up.
    std::vector<WorkContact> contacts_;
};

}  // namespace vireo::scene
