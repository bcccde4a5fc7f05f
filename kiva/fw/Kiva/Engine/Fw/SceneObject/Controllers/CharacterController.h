// A walking actor's character controller: its proxy body sized from the model's bounds, the
// pending move that the actor's position changes turn into, and the frame task at row
// "UPDATE_CHARACTER_CONTROLLER" that runs the proxy's velocity and gravity step. Actors of
// kind 2 get no task. Update tasks of the owning actor only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/ICharacterController.h>
#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterProxy.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

// Most setters and getters pass straight to the proxy. The controller itself keeps the standing
// capsule size, the pending move, the user flag and the task link.
class CharacterController : public ::Varn::Kiva::Engine::Common::ISceneObject::ICharacterController,
                            public SceneObjectMemoryObject {
public:
    static constexpr std::int32_t kTaskRow = 164;
    // Checked at construction and again in SetUpdateLevel, so such an actor's task is neither
    // linked nor moved.
    static constexpr std::int32_t kNoTaskActorKind = 2;
    static constexpr std::int32_t kBodyGroup = 6;
    // The two minimums apply to capsules sized from model bounds; SetupCapsule and SetCapsuleSize
    // take smaller values as given.
    static constexpr float kMinCapsuleRadius = 0.3f;
    static constexpr float kMinCapsuleHeight = 1.0f;
    // Keeps the cylinder length above zero when twice the radius reaches the full height.
    static constexpr float kMinCylinder = 0.01f;
    static constexpr float kThinRadius = 0.2f;
    // Selects how ProcessPendingMove reads pendingTarget_: a position for kMoveTo and kTeleport,
    // an offset for kMoveBy.
    enum Pending : std::int32_t { kNoMove = 0, kMoveTo = 1, kMoveBy = 2, kTeleport = 3 };

    // Without a proxy one is made over the physics world of the actor's world.
    CharacterController(Actor* actor, CharacterProxy* proxy);
    ~CharacterController() override;

    bool SetupCapsule(float radius, float height, const Vector& base) override;
    bool CreateCapsuleProxy(float radiusScale, float heightScale) override;
    // The radius is 0.8 of half the model's wider side, so the capsule is narrower than the bounds
    // unless the minimum applies.
    bool CreateDefaultCapsuleProxy() override { return CreateCapsuleProxy(0.8f, 1.0f); }
    bool RestoreCapsuleSize(const Vector& base) override;
    bool SetCapsuleSize(float radius, float height, const Vector& base) override;
    bool BlendCapsuleRadius(float t) override;
    bool SetupBox(float halfWidth, float height, const Vector& base) override;
    bool CreateCubeProxy(float sizeScale, float heightScale) override;
    bool CreateDefaultCubeProxy() override { return CreateCubeProxy(1.0f, 1.0f); }
    void DestroyProxyBody() override;
    void SetTransform(const Matrix44& m, bool teleport) override;
    void GetTransform(Matrix44* out) override;
    Vector* RequestMoveTo(Vector* out, const Vector& target) override;
    void RequestMoveBy(const Vector& delta) override;
    void Teleport(const Vector& position) override;
    void ProcessPendingMove() override;
    void GetVelocity(Vector* out) override;
    void SetVelocity(const Vector& velocity) override;
    void AddVelocity(const Vector& velocity) override;
    // The movement switches live as flag bits in the proxy. Without a proxy, setting one is lost
    // and reading one gives false.
    void SetFollowVelocity(bool on) override { Flag(CharacterProxy::kFollowVelocity, on); }
    bool IsFollowVelocity() override { return Has(CharacterProxy::kFollowVelocity); }
    void SetGravityEnabled(bool on) override { Flag(CharacterProxy::kGravity, on); }
    bool IsGravityEnabled() override { return Has(CharacterProxy::kGravity); }
    void SetSnapToGround(bool on) override { Flag(CharacterProxy::kSnap, on); }
    bool IsSnapToGround() override { return Has(CharacterProxy::kSnap); }
    void UpdateGround(Vector* out) override;
    // No setter here: the proxy works this out in its ground checks.
    bool IsGrounded() override { return Has(CharacterProxy::kGrounded); }
    void SetMayLiftOff(bool on) override { Flag(CharacterProxy::kMayLiftOff, on); }
    bool IsMayLiftOff() override { return Has(CharacterProxy::kMayLiftOff); }
    void SetCollisionGroup(std::int32_t group) override;
    std::int32_t GetCollisionGroup() override;
    void SetUserValue(std::int32_t value) override;
    std::int32_t GetUserValue() override;
    Actor* GetActor() override { return actor_; }
    CharacterProxy* GetProxy() override { return proxy_; }
    bool GetUserFlag() override { return (flags_ & 0x1) != 0; }
    // Changes bit 0 and leaves the other bits of flags_ as they are.
    void SetUserFlag(bool on) override { flags_ = std::uint16_t(on ? (flags_ | 0x1) : (flags_ & ~0x1)); }
    void MoveProxyTo(const Vector& target) override;
    void MoveProxyBy(const Vector& delta) override;
    void PlaceProxy(const Vector& position) override;
    // Receives the velocity the proxy's Step took away on the ground, or zero. Does nothing unless
    // a derived class overrides it.
    void OnStep(Vector) override {}

    void SetUpdateLevel(std::int32_t offset);
    // The frame task: the proxy's step for the frame's ticks, handed to OnStep.
    void Update(std::int32_t* frame);

    // The stored standing size, which can differ from the proxy's present shape after
    // SetCapsuleSize or BlendCapsuleRadius.
    float GetRadius() const { return radius_; }
    float GetHeight() const { return height_; }
    std::int32_t GetPendingKind() const { return pendingKind_; }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetTaskNode() const { return task_; }
    bool IsTaskLinked() const { return linked_; }

private:
    // Shared by the setup, restore and resize calls; it builds the shape without storing the size.
    bool Capsule(float radius, float height, const Vector& base);
    bool NoModel(int line, const char* function);
    void Flag(std::uint32_t flag, bool on) {
        if (proxy_) proxy_->SetFlag(flag, on);
    }
    bool Has(std::uint32_t flag) const { return proxy_ && proxy_->HasFlag(flag); }

    // Owned: deleted in the destructor, whether passed in or made by the constructor.
    CharacterProxy* proxy_;
    // May be null; the controller does not delete it.
    Actor* actor_;
    // Until SetupCapsule runs, these defaults are what a restore would use: radius 0.5 and height
    // 1.0, so a cylinder at its 0.01 minimum.
    float radius_ = 0.5f;
    float height_ = 1.0f;
    std::int32_t pendingKind_ = kNoMove;
    // Has a meaning only while pendingKind_ is not kNoMove; processing does not clear it.
    Vector pendingTarget_{0, 0, 0, 1};
    // Bit 0 is clear in this value, so GetUserFlag starts out false.
    std::uint16_t flags_ = 0x408;
    ::Varn::Kiva::Engine::Common::TaskNode task_;
    // True only when AddSceneTask accepted the task, which tells the destructor whether there is
    // something to unlink.
    bool linked_ = false;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
