/*
 * Drives an actor's CharacterProxy, which the controller owns and deletes even when it was passed
 * in. Shape calls turn sizes or model bounds into a capsule or box whose bottom sits at a base
 * point. Moves wait in one pending slot until ProcessPendingMove hands them to the proxy, while
 * Teleport goes through at once. Each frame task call runs the proxy's Step, which may send the
 * actor a new position from its velocity. Most calls tolerate a missing proxy by doing nothing or
 * returning a neutral value.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>

#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstdio>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

using ::Varn::Kiva::Engine::Math::Aabb;

namespace {

constexpr const char* kSourcePath = "kiva/fw/Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.cpp";
// Frame times arrive in ticks: 5000 ticks make 5000 / 300000 = 1/60 second.
constexpr float kTicksPerSecond = 300000.0f;

// The physics world of the current world (the one the actor lives in).
CharacterProxy::World* ActorPhysicsWorld(Actor*) {
    auto* world = ModelObject::GetWorld();
    auto* host = world ? world->GetPhysicsHost() : nullptr;
    return host ? host->GetWorld() : nullptr;
}

}  // namespace

CharacterController::CharacterController(Actor* actor, CharacterProxy* proxy) : proxy_(proxy), actor_(actor) {
    task_.Set<&CharacterController::Update>(this, kTaskRow, 0, "UPDATE_CHARACTER_CONTROLLER");
    if (!proxy_) proxy_ = new CharacterProxy(ActorPhysicsWorld(actor));
    // The proxy reaches its actor through this owner pointer, so its Step cannot move the actor
    // before it is set.
    if (proxy_) proxy_->SetOwner(this);
    // A controller with no actor still gets a task. linked_ remembers the result for the
    // destructor.
    if (!actor_ || actor_->GetKind() != kNoTaskActorKind) linked_ = AddSceneTask(task_);
}

CharacterController::~CharacterController() {
    // The task is unlinked before the proxy goes, as Update uses both.
    if (linked_) UnlinkSceneTask(task_);
    delete proxy_;
}

void CharacterController::SetUpdateLevel(std::int32_t offset) {
    if (actor_ && actor_->GetKind() == kNoTaskActorKind) return;
    // The offset counts from kTaskRow, not from the current row, so repeated calls do not add up:
    // 2 gives row 166 each time.
    MoveSceneTask(task_, kTaskRow + offset);
}

void CharacterController::Update(std::int32_t* frame) {
    if (actor_ && !actor_->IsUpdateEnabled()) return;
    // A null frame gives a zero time step; the proxy's Step still runs, but velocity and gravity
    // then add nothing.
    const float dt = frame ? float(*frame) / kTicksPerSecond : 0.0f;
    OnStep(proxy_ ? proxy_->Step(dt) : Vector(0, 0, 0, 0));
}

// Logs the missing model and returns false, so that a caller can return its result directly.
bool CharacterController::NoModel(int line, const char* function) {
    char text[512];
    std::snprintf(text, sizeof text, "%s(%d): [%s][Kiva]CharacterControllerを作成しようとしましたが、Modelがありません。\n",
                  kSourcePath, line, function);
    ::Varn::Kiva::Engine::EngineLog(text, 4);
    return false;
}

// Height is the full height with both round ends. The proxy wants the cylinder between them and
// the centre: radius 0.4 and height 1.8 give a cylinder of 1.0 and a centre 0.9 above base. When
// the height is too small for the radius, the cylinder stays at kMinCylinder and the capsule ends
// up taller than asked.
bool CharacterController::Capsule(float radius, float height, const Vector& base) {
    if (!proxy_) return false;
    const float cylinder = std::max(height - 2.0f * radius, kMinCylinder);
    return proxy_->CreateCapsule(radius, cylinder, Vector(base.x, base.y + cylinder * 0.5f + radius, base.z, 1.0f));
}

bool CharacterController::SetupCapsule(float radius, float height, const Vector& base) {
    // These two fields are the standing size that RestoreCapsuleSize and BlendCapsuleRadius go
    // back to. They are stored even if the capsule then cannot be made.
    radius_ = radius;
    height_ = height;
    return Capsule(radius, height, base);
}

bool CharacterController::CreateCapsuleProxy(float radiusScale, float heightScale) {
    ModelObject* model = actor_ ? actor_->GetModelObject() : nullptr;
    if (!model)
        return NoModel(91, "Varn::Kiva::Engine::Fw::SceneObject::Controllers::CharacterController::CreateCapsuleProxy");
    Aabb box;
    model->GetLocalBounds(box);
    // The wider horizontal side decides, so the capsule does not depend on which way the model is
    // long. A side of 0.5 at scale 0.8 gives a radius of 0.2, raised to the minimum 0.3.
    const float wide = std::max(box.max.x - box.min.x, box.max.z - box.min.z);
    const float radius = std::max(radiusScale * 0.5f * wide, kMinCapsuleRadius);
    const float height = std::max(heightScale * (box.max.y - box.min.y), kMinCapsuleHeight);
    if (!SetupCapsule(radius, height, Vector(0, 0, 0, 1))) return false;
    // Must follow the creation, because the proxy ignores a group while it has no body.
    proxy_->SetCollisionGroup(kBodyGroup);
    return true;
}

bool CharacterController::RestoreCapsuleSize(const Vector& base) {
    if (!proxy_ || !proxy_->HasBody()) return false;
    return Capsule(radius_, height_, base);
}

// A temporary size: radius_ and height_ are left alone, so RestoreCapsuleSize can undo it.
bool CharacterController::SetCapsuleSize(float radius, float height, const Vector& base) {
    if (!proxy_ || !proxy_->HasBody()) return false;
    return Capsule(radius, height, base);
}

// Blends from kThinRadius at t = 0 to the stored radius at t = 1, with t not clamped. The cylinder
// takes up the difference so the full height stays: stored 0.4 and 1.8 with t = 0.5 give radius
// 0.3 and cylinder 1.2 around the same centre.
bool CharacterController::BlendCapsuleRadius(float t) {
    if (!proxy_ || !proxy_->HasBody()) return false;
    const float radius = radius_ * t + (1.0f - t) * kThinRadius;
    const float cylinder = std::max(height_ - 2.0f * radius, kMinCylinder);
    return proxy_->CreateCapsule(radius, cylinder, proxy_->GetCentre());
}

// The proxy takes the box's centre, hence half the height above base. The stored capsule size is
// not touched.
bool CharacterController::SetupBox(float halfWidth, float height, const Vector& base) {
    if (!proxy_) return false;
    return proxy_->CreateBox(halfWidth, height, Vector(base.x, base.y + height * 0.5f, base.z, 1.0f));
}

bool CharacterController::CreateCubeProxy(float sizeScale, float heightScale) {
    ModelObject* model = actor_ ? actor_->GetModelObject() : nullptr;
    if (!model)
        return NoModel(210, "Varn::Kiva::Engine::Fw::SceneObject::Controllers::CharacterController::CreateCubeProxy");
    Aabb box;
    model->GetLocalBounds(box);
    const float wide = std::max(box.max.x - box.min.x, box.max.z - box.min.z);
    // Unlike the capsule, the box has no minimum size, so flat bounds give a flat box.
    if (!SetupBox(sizeScale * 0.5f * wide, heightScale * (box.max.y - box.min.y), Vector(0, 0, 0, 1))) return false;
    proxy_->SetCollisionGroup(kBodyGroup);
    return true;
}

void CharacterController::DestroyProxyBody() {
    if (proxy_) proxy_->DestroyBody();
}

void CharacterController::SetTransform(const Matrix44& m, bool teleport) {
    if (teleport) {
        Teleport(m[3]);
    } else {
        Vector out;
        // The proxy stays where it is until ProcessPendingMove runs, though the model below gets
        // the matrix at once.
        RequestMoveTo(&out, m[3]);
    }
    if (ModelObject* model = actor_ ? actor_->GetModelObject() : nullptr) {
        model->SetMatrix(m);
        // The actor's position is what the proxy's velocity step reads and moves on from, as
        // a move through the actor's own SetPosition stores it: left behind, that step's move
        // request would replace this one and pull the model back where it stood.
        model->SetPosition(Vector(m[3].x, m[3].y, m[3].z, 1.0f));
    }
}

void CharacterController::GetTransform(Matrix44* out) {
    ModelObject* model = actor_ ? actor_->GetModelObject() : nullptr;
    if (model) *out = model->GetMatrix();
    else out->setIdentity();
}

// One slot holds one request: a later one, of whatever kind, replaces it. The value handed back is
// the target as given, before collision.
CharacterController::Vector* CharacterController::RequestMoveTo(Vector* out, const Vector& target) {
    pendingKind_ = kMoveTo;
    pendingTarget_ = target;
    *out = target;
    return out;
}

void CharacterController::RequestMoveBy(const Vector& delta) {
    pendingKind_ = kMoveBy;
    pendingTarget_ = delta;
}

// Overwrites a waiting request, which is therefore dropped, and moves without a collision sweep.
void CharacterController::Teleport(const Vector& position) {
    pendingKind_ = kTeleport;
    pendingTarget_ = position;
    ProcessPendingMove();
}

void CharacterController::ProcessPendingMove() {
    switch (pendingKind_) {
        case kMoveTo: MoveProxyTo(pendingTarget_); break;
        case kMoveBy: MoveProxyBy(pendingTarget_); break;
        case kTeleport: PlaceProxy(pendingTarget_); break;
        default: break;
    }
    // Clearing the slot makes a second call harmless: a relative move is not applied twice.
    pendingKind_ = kNoMove;
}

void CharacterController::GetVelocity(Vector* out) { *out = proxy_ ? proxy_->GetVelocity() : Vector(0, 0, 0, 0); }
void CharacterController::SetVelocity(const Vector& velocity) {
    if (proxy_) proxy_->SetVelocity(velocity);
}
void CharacterController::AddVelocity(const Vector& velocity) {
    if (!proxy_) return;
    const Vector& v = proxy_->GetVelocity();
    proxy_->SetVelocity(Vector(v.x + velocity.x, v.y + velocity.y, v.z + velocity.z, v.w + velocity.w));
}

void CharacterController::UpdateGround(Vector* out) {
    if (proxy_) proxy_->SettleOnGround();
    *out = proxy_ && proxy_->HasBody() ? proxy_->GetPosition() : Vector(0, 0, 0, 1);
}

void CharacterController::SetCollisionGroup(std::int32_t group) {
    if (proxy_) proxy_->SetCollisionGroup(group);
}
std::int32_t CharacterController::GetCollisionGroup() { return proxy_ ? proxy_->GetCollisionGroup() : 0; }
void CharacterController::SetUserValue(std::int32_t value) {
    if (proxy_) proxy_->SetUserValue(value);
}
std::int32_t CharacterController::GetUserValue() { return proxy_ ? proxy_->GetUserValue() : 0; }

void CharacterController::MoveProxyTo(const Vector& target) {
    if (proxy_) proxy_->MoveTo(target);
}
void CharacterController::MoveProxyBy(const Vector& delta) {
    if (!proxy_) return;
    // The delta counts from where the proxy stands when the request is carried out, not when it
    // was made.
    const Vector at = proxy_->GetPosition();
    proxy_->MoveTo(Vector(at.x + delta.x, at.y + delta.y, at.z + delta.z, 1.0f));
}
void CharacterController::PlaceProxy(const Vector& position) {
    if (proxy_) proxy_->SetPosition(position);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
