/*
 * Moves a capsule or box through the physics world by query, and keeps it on the ground. MoveTo
 * splits a move into short steps, each of which slides along walls and pushes out of overlaps,
 * then UpdateGround sweeps a sphere down to decide whether the body stands. Step is the frame's
 * velocity part: it asks the actor to move, then applies gravity or removes it on the ground.
 * position_ is the leading value and Place copies it into the body. The grounded flag links the
 * two halves, as the ground check sets it and Step reads it.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterProxy.h>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ContactList.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Kinet/RigidDynamics/WorldCore.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Matrix44;

namespace {

using Vector = CharacterProxy::Vector;
// Size of the contact array on the stack; contacts beyond it are left out of that step.
constexpr std::int32_t kMaxContacts = 32;

float Dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Keeps w of the first operand, while Scale gives w = 0, so adding scaled offsets to a position
// leaves its w at 1.
Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
Vector Scale(const Vector& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
float Length3(const Vector& v) { return std::sqrt(Dot3(v, v)); }
bool Finite3(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

CharacterProxy::CharacterProxy(World* world) : world_(world) {}

// The body and the contact list belong to the proxy; the world does not and is left alone.
CharacterProxy::~CharacterProxy() {
    DestroyBody();
    delete contacts_;
    contacts_ = nullptr;
}

Actor* CharacterProxy::GetActor() { return owner_ ? owner_->GetActor() : nullptr; }

Vector CharacterProxy::Up() const { return Vector(0, 1, 0, 0); }

// Replaces the present shape. Position and group live in the proxy's own fields, so the new body
// takes over both. Without an initialised world no body is made, yet the shape and sizes are
// recorded and the result is still true.
bool CharacterProxy::MakeBody(std::int32_t kind, float radius, float length, const Vector& centre) {
    DestroyBody();
    if (world_ && world_->IsInitialized()) {
        body_ = world_->CreateRigidBody();
        if (body_) {
            RD::Shape* shape = kind == kCapsule ? body_->AddCapsuleShape(radius, length)
                                                : body_->AddBoxShape(Vector(radius, length * 0.5f, radius, 0));
            if (shape) {
                Matrix44 local;
                local.setIdentity();
                // The centre is an offset from position_, so with a base of zero position_ is at
                // the feet.
                local[3] = Vector(centre.x, centre.y, centre.z, 1.0f);
                shape->SetLocalMatrix(local);
            }
            body_->SetPosition(position_);
            body_->SetCollisionGroup(std::uint8_t(group_));
        }
    }
    shape_ = kind;
    radius_ = radius;
    length_ = length;
    centre_ = Vector(centre.x, centre.y, centre.z, 1.0f);
    // How deep a ground contact may go before it stops a move: radius 0.4 with a slope cosine of
    // 0.5 gives 0.2.
    groundReach_ = slopeCosine_ * radius;
    hasBodyPosition_ = true;
    return true;
}

bool CharacterProxy::CreateCapsule(float radius, float length, const Vector& centre) {
    return MakeBody(kCapsule, radius, length, centre);
}

bool CharacterProxy::CreateBox(float halfWidth, float height, const Vector& centre) {
    return MakeBody(kBox, halfWidth, height, centre);
}

// Position, velocity and group are kept for a later shape.
void CharacterProxy::DestroyBody() {
    delete body_;
    body_ = nullptr;
    shape_ = kNone;
    hasBodyPosition_ = false;
}

// The angle is in radians. The ground reach depends on the cosine, so round shapes get it computed
// again here.
void CharacterProxy::SetSlopeLimit(float angle) {
    slopeCosine_ = std::cos(angle);
    if (shape_ == kSphere || shape_ == kCapsule) groundReach_ = radius_ * slopeCosine_;
}

void CharacterProxy::SetCollisionGroup(std::int32_t group) {
    // A group given before a shape exists is dropped, so set it after creating one.
    if (!HasBody()) return;
    group_ = group;
    if (body_)
        for (RD::Shape* s = body_->GetFirstShape(); s; s = s->GetNext()) s->SetCollisionGroup(std::uint8_t(group));
}

// Moves the proxy and its body together with no collision test; the other movement code ends here.
void CharacterProxy::Place(const Vector& position) {
    position_ = Vector(position.x, position.y, position.z, 1.0f);
    if (body_) body_->SetPosition(position_);
}

void CharacterProxy::SetPosition(const Vector& position) {
    if (!HasBody()) return;
    Place(position);
}

Vector CharacterProxy::Gravity() {
    if (world_ && world_->GetCore()) return world_->GetCore()->gravity;
    // Standard gravity in metres per second squared, for a proxy without a world core.
    return Vector(0, -9.80665f, 0, 0);
}

// Copies at most capacity contacts for the body moved by step, and returns how many. No body or no
// ready world gives 0, so the move then runs unhindered.
std::int32_t CharacterProxy::QueryContacts(const Vector& step, Contact* out, std::int32_t capacity) {
    if (!body_ || !world_ || !world_->IsInitialized()) return 0;
    // Made on first use and reused; the reset drops the previous query's entries.
    if (!contacts_) contacts_ = new RD::ContactListRef();
    contacts_->Reset();
    const std::uint32_t mask = world_->GetGroupCollisionMask(std::uint8_t(group_));
    body_->QueryContacts(contacts_, step, mask, nullptr);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < contacts_->Count() && n < capacity; ++i, ++n) {
        const RD::ContactEntry& e = contacts_->Entry(i);
        out[n] = Contact{e.point, e.normal, e.depth};
    }
    return n;
}

bool CharacterProxy::SweepSphere(const Vector& from, float radius, const Vector& dir, float distance, float& travel) {
    if (!world_ || !world_->IsInitialized()) return false;
    RD::RaycastInput input{};
    input.origin = Vector(from.x, from.y, from.z, 1.0f);
    input.rayDirection = Vector(dir.x, dir.y, dir.z, 0.0f);
    input.maxDistance = distance;
    // Every group the body's group meets, except its own.
    input.groupMask = world_->GetGroupCollisionMask(std::uint8_t(group_)) & ~(1u << (group_ & 31));
    input.flags = 0;
    input.radius = radius;
    RD::RaycastHit hit;
    // A miss returns before travel is written, so the caller's value stays.
    if (!world_->Spherecast(&hit, &input) || !hit.body) return false;
    // The world measures to the touching point; the centre stops one radius short of it.
    travel = std::max(0.0f, hit.distance - radius);
    return true;
}

// Makes one short step and returns true when ground stops it. The corrected step is still applied
// then; what ends is the rest of the move. blocked is only ever raised, so it collects over
// several steps.
bool CharacterProxy::MoveStep(const Vector& step, std::int32_t, bool* blocked, std::int32_t) {
    ++steps_;
    Contact contacts[kMaxContacts];
    const std::int32_t n = QueryContacts(step, contacts, kMaxContacts);
    Vector moved = step;
    Vector push(0, 0, 0, 0);
    bool stop = false;
    for (std::int32_t i = 0; i < n; ++i) {
        const Contact& c = contacts[i];
        if (c.depth < kMinPenetration) continue;
        // The normal's y is the cosine of the surface's tilt, so a surface no steeper than the
        // slope limit counts as ground and the rest as wall.
        if (c.normal.y >= slopeCosine_) {
            // Ground: it stops the move when the step digs in deeper than the ground reach.
            if (c.depth > groundReach_) stop = true;
            // The largest lift wins instead of the sum, so several contacts on one floor do not
            // raise the body several times.
            push.y = std::max(push.y, c.depth * c.normal.y);
            continue;
        }
        // A wall: the part of the step into it is removed (slide), and the body is pushed out
        // of what it already overlaps along the wall's normal.
        const float into = Dot3(moved, c.normal);
        // Works on what earlier contacts left of the step, so in a corner both walls take their
        // share.
        if (into < 0) moved = Add(moved, Scale(c.normal, -into));
        // The slide already undid part of the depth. With a step of 0.1 straight into a wall,
        // depth 0.15 leaves a push of 0.05, while depth 0.03 leaves none. The push below drops y,
        // so a wall does not lift or sink the body.
        const float rest = c.depth + (into < 0 ? into : 0.0f);
        if (rest > 0) push = Add(push, Scale(Vector(c.normal.x, 0, c.normal.z, 0), rest));
    }
    Place(Add(Add(position_, moved), push));
    if (stop && blocked) *blocked = true;
    return stop;
}

// Cuts the move into pieces no longer than GetMaxStep, so that a long one is tested along its way.
// A length of 1.0 with a maximum of 0.3 takes four steps: 0.3, 0.3, 0.3 and 0.1.
void CharacterProxy::Move(const Vector& delta, bool* blocked) {
    if (!Finite3(delta)) {
        char text[128];
        std::snprintf(text, sizeof text, "[CharacterProxy] move (%g, %g, %g) is not finite: nothing moves\n",
                      double(delta.x), double(delta.y), double(delta.z));
        ::Varn::Kiva::Engine::EngineLog(text, 2);
        return;
    }
    const float distance = Length3(delta);
    if (!(distance > 0)) return;
    const Vector direction = Scale(delta, 1.0f / distance);
    const float stepLength = GetMaxStep();
    // Without a positive maximum the whole move is one step.
    if (!(stepLength > 0)) {
        MoveStep(delta, 2, blocked, 0);
        return;
    }
    // Counted once: a step that no longer shrinks the remaining float cannot loop forever.
    const double steps = std::ceil(double(distance) / double(stepLength));
    const std::uint64_t count = steps < 1 ? 1 : std::uint64_t(steps);
    for (std::uint64_t i = 0; i < count; ++i) {
        const double done = double(stepLength) * double(i);
        // The last piece is what remains. Working from i instead of subtracting each time keeps
        // rounding errors from adding up.
        const float s = float(std::min(double(stepLength), double(distance) - done));
        if (!(s > 0)) break;
        if (MoveStep(Scale(direction, s), 2, blocked, 0)) break;
    }
}

// Moves with collision, then checks the ground, which happens even for a zero move. A proxy
// without a shape ignores the call.
void CharacterProxy::MoveTo(const Vector& target) {
    if (!HasBody()) return;
    const Vector delta(target.x - position_.x, target.y - position_.y, target.z - position_.z, 0.0f);
    bool blocked = false;
    const float startY = position_.y;
    if (delta.x != 0 || delta.y != 0 || delta.z != 0) Move(delta, &blocked);
    if (HasFlag(kMayLiftOff)) {
        const float rise = position_.y - startY;
        // A real rise leaves the ground and skips the check, which with kSnap set would pull the
        // body straight back down.
        if (delta.y > 0 && rise > 0) {
            SetFlag(kGrounded, false);
            return;
        }
        // A level move that kept its height leaves the grounded state as it is, without a sweep.
        if (HasFlag(kGrounded) && delta.y == 0 && rise == 0) return;
    }
    UpdateGround(blocked, false);
}

// Sweeps from the upper sphere's centre, so a floor slightly above the feet is found too and lifts
// the body. With radius 0.4, cylinder 1.0 and feet at 0, the sweep starts at 1.4; a floor at 0
// gives travel 1.0 and drop 0, a floor at 0.05 gives 0.95 and a lift of 0.05. Boxes have no ground
// check.
void CharacterProxy::UpdateGround(bool blocked, bool) {
    if (shape_ != kCapsule && shape_ != kSphere) return;
    const Vector down(0, -1, 0, 0);
    const float length = shape_ == kSphere ? 0.0f : length_;
    // The upper sphere's centre: a body resting on flat ground sweeps exactly its cylinder.
    const Vector centre = Add(position_, Vector(centre_.x, centre_.y, centre_.z, 0));
    const Vector start = Add(centre, Vector(0, length * 0.5f, 0, 0));
    const float reach = kProbeReach * (radius_ + length);
    const bool grounded = HasFlag(kGrounded);
    // Standing bodies get a wider margin, so small dips do not make them fall: at radius 0.4 it is
    // 0.2 when grounded and 0.04 in the air.
    const float margin = grounded ? radius_ * 0.5f : radius_ * 0.1f;
    const float extra = shape_ == kSphere ? 2.0f * radius_ : 0.0f;
    float travel = 0;
    const bool hit = SweepSphere(start, radius_, down, reach, travel);
    // radius_ stands on both sides, so for a capsule the test is travel <= length + margin. A
    // rising body does not land, but kSnap skips both tests and takes whatever floor the sweep
    // reaches.
    if (hit && (HasFlag(kSnap) || (velocity_.y <= 0 && travel + radius_ <= margin + radius_ + length + extra))) {
        // Rest the lower sphere where the sweep touched.
        const float drop = travel - length;
        Place(Add(position_, Vector(0, -drop, 0, 0)));
        velocity_.y = 0;
        SetFlag(kGrounded, true);
        SetFlag(kMayLiftOff, false);
        return;
    }
    if (hit) {
        // A blocked move keeps the grounded state, since ground contact is what stopped it.
        if (!blocked && grounded) {
            // One more half step down before leaving the ground.
            const float half = GetMaxStep() * 0.5f;
            if (travel + radius_ <= margin + radius_ + length + extra + half) {
                Place(Add(position_, Vector(0, -(travel - length), 0, 0)));
            } else {
                SetFlag(kGrounded, false);
            }
            // Downward speed is cleared, so a fall that starts here begins from rest.
            if (velocity_.y < 0) velocity_.y = 0;
        }
        return;
    }
    if (!blocked && grounded) {
        SetFlag(kGrounded, false);
        if (velocity_.y < 0) velocity_.y = 0;
    }
    if (HasFlag(kFallbackPlane)) {
        // Between 0.05 and 0.1 above the plane neither test acts, which keeps the flag from
        // flickering. The plane sets the state without moving the body.
        if (position_.y >= groundPlaneHeight_ + 0.1f && !blocked) SetFlag(kGrounded, false);
        if (position_.y <= groundPlaneHeight_ + 0.05f) {
            SetFlag(kGrounded, true);
            SetFlag(kMayLiftOff, false);
        }
    }
}

// Borrows kSnap so the sweep ignores margin and speed, then puts the caller's setting back. The
// body counts as grounded afterwards even if no floor was found.
void CharacterProxy::SettleOnGround() {
    const bool snap = HasFlag(kSnap);
    SetFlag(kSnap, true);
    UpdateGround(false, false);
    SetFlag(kSnap, snap);
    SetFlag(kGrounded, true);
}

// Returns the velocity taken away on the ground, or zero. The move request comes first, so gravity
// added in this call affects the next frame's move.
Vector CharacterProxy::Step(float dt) {
    Actor* actor = GetActor();
    if (HasFlag(kFollowVelocity) && actor) {
        // With kMayLiftOff set, a body at rest sends no request; otherwise one goes out even at
        // zero velocity.
        if (!HasFlag(kMayLiftOff) || Length3(velocity_) != 0) {
            Vector at;
            actor->GetPosition(at);
            // A move request through the controller, carried out with collision in the actor's
            // transform task.
            actor->SetPositionThroughController(Add(at, Scale(velocity_, dt)));
        }
    }
    Vector removed(0, 0, 0, 0);
    if (HasFlag(kGravity)) {
        const Vector g = Gravity();
        const float gv = g.x * velocity_.x + g.y * velocity_.y + g.z * velocity_.z + g.w * velocity_.w;
        const float gg = g.x * g.x + g.y * g.y + g.z * g.z + g.w * g.w;
        // gv >= 0 means the velocity does not point against gravity. A grounded body moving upward
        // takes the other branch, so its jump is not cancelled.
        if (HasFlag(kGrounded) && gv >= 0) {
            if (gg > 0) {
                // Removes just the part along gravity: velocity (1, -2, 0) with gravity (0, -10,
                // 0) gives 20 / 100 = 0.2, removes (0, -2, 0) and leaves (1, 0, 0). The gg test
                // avoids a division by zero in a world without gravity.
                removed = Scale(g, gv / gg);
                velocity_ = Vector(velocity_.x - removed.x, velocity_.y - removed.y, velocity_.z - removed.z,
                                   velocity_.w);
            }
        } else {
            velocity_ = Vector(velocity_.x + g.x * dt, velocity_.y + g.y * dt, velocity_.z + g.z * dt, velocity_.w);
        }
    }
    return removed;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
