/*
 * Simulates a chain of particles that hang from one another, driven by attached forces,
 * constraints and collisions. One allocated block holds header, particles, angle limits and joint
 * bindings, and the accessors find each array by the header's offsets. In Step, forces, carried
 * velocity and springs fill each particle's accumulator, integration turns that into a new
 * position, and the stretch limit, velocity and collision passes work from there. ResetToPose and
 * ApplyOperator hand the chain to the operator, to be placed on the pose or written to the joints.
 * The setters change the same particle records that Step reads.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>

#include <cmath>
#include <cstring>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainAttachments.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

float Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Length4(const Vector& v) { return std::sqrt(Dot4(v, v)); }

}  // namespace

ChainObject::ChainObject(int particleCount, int angleLimitCount) : IObject(kChainObjectKind) {
    // The counts are stored in 16-bit header fields, hence the upper bound; it also keeps the size
    // sum well inside 32 bits (at most 64 + 400 * 65535 bytes). A refusal here or a failed
    // allocation returns before header_ and count_ are filled in, and the methods treat that as an
    // empty chain.
    if (particleCount < 0 || particleCount > 0xFFFF || angleLimitCount < 0 || angleLimitCount > 0xFFFF) {
        Base::Misc::PrintError("ChainObject: bad counts %d / %d", particleCount, angleLimitCount);
        return;
    }
    // The 304 bytes per particle are 144 for its record and 160 for its binding, which lies behind
    // the angle limits. Two particles and one limit take 64 + 608 + 96 = 768 bytes, with particles
    // at 64, limits at 352 and bindings at 448. The size and the three offsets must be changed
    // together.
    const std::uint32_t size = 64u + 304u * std::uint32_t(particleCount) + 96u * std::uint32_t(angleLimitCount);
    block_ = Allocate(size);
    if (!block_) {
        Base::Misc::PrintError("ChainObject: no memory for %d particles", particleCount);
        return;
    }
    // Zeroed records have mobility 0, and integration multiplies by mobility, so accumulated
    // motion does not move a particle until ResetParticle sets it to 1.
    std::memset(block_, 0, size);
    blockSize_ = size;
    header_ = static_cast<ChainHeader*>(block_);
    header_->particleOffset = 64;
    header_->angleLimitOffset = 64 + 144 * std::uint32_t(particleCount);
    header_->bindingOffset = header_->angleLimitOffset + 96 * std::uint32_t(angleLimitCount);
    header_->particleCount = std::uint16_t(particleCount);
    header_->angleLimitCount = std::uint16_t(angleLimitCount);
    header_->timeRatio = 1.0f;
    header_->gravityScale = 0.35f;
    header_->linkStiffness = 0.5f;
    header_->damping = 0.4f;
    header_->stretchLimit = 1.2f;
    // A factor of 1 leaves horizontal speed alone, and a maxSpeed of 0 turns the speed limit off.
    header_->horizontalFactor = 1.0f;
    header_->maxSpeed = 0.0f;
    header_->chainFlags = kChainStretchLimit | kChainLinkSprings;
    header_->iterations = 1;
    count_ = particleCount;
}

ChainObject::~ChainObject() {
    Release();
}

void ChainObject::Release() {
    Free(block_);
    block_ = nullptr;
    header_ = nullptr;
    blockSize_ = 0;
    count_ = 0;
    collisions_.Release();
    forces_.Release();
    constraints_.Release();
    operator_ = nullptr;
}

ChainParticle* ChainObject::Particles() const {
    return header_ ? reinterpret_cast<ChainParticle*>(static_cast<char*>(block_) + header_->particleOffset) : nullptr;
}

// Bounds test shared by the per-particle methods. With no block count_ is 0, so every index fails
// and callers never touch the null particle pointer.
bool ChainObject::Check(int i, const char* what) const {
    if (i >= 0 && i < count_) return true;
    if (!header_) return false;  // no block: said when it was refused
    Base::Misc::PrintWarning("ChainObject::%s: particle %d outside the chain of %d", what, i, count_);
    return false;
}

ChainParticle* ChainObject::Particle(int i) { return Check(i, "Particle") ? Particles() + i : nullptr; }
const ChainParticle* ChainObject::Particle(int i) const { return Check(i, "Particle") ? Particles() + i : nullptr; }

ChainBinding* ChainObject::GetBinding(int i) {
    if (!Check(i, "GetBinding")) return nullptr;
    return reinterpret_cast<ChainBinding*>(static_cast<char*>(block_) + header_->bindingOffset) + i;
}

int ChainObject::GetIterationCount() const {
    if (!header_) return 0;
    // The count is the low 28 bits, read as signed: the shift up drops the top four bits and the
    // shift back extends the sign. A stored 0x0FFFFFFF reads as -1, and Step then runs no
    // iteration.
    return std::int32_t(header_->iterations << 4) >> 4;
}

void ChainObject::SetIterationCount(int count) {
    // The top four bits share the word with the count and are carried over unchanged.
    if (header_) header_->iterations = (header_->iterations & 0xF0000000u) | (std::uint32_t(count) & 0x0FFFFFFFu);
}

void ChainObject::AddToParticle(ChainParticle& p, const Vector& v, float factor) {
    p.accumulator.x += v.x * factor;
    p.accumulator.y += v.y * factor;
    p.accumulator.z += v.z * factor;
    p.accumulator.w += v.w * factor;
}

// Particle -1 means the whole chain. The vector is scaled by each particle's forceScale and waits
// in the accumulator until the next integration uses and clears it; fixed particles take nothing.
void ChainObject::AddForce(const Vector& v, int particle) {
    ChainParticle* ps = Particles();
    if (particle == -1) {
        for (int i = 0; i < count_; ++i)
            if (!(ps[i].flags & kParticleFixed)) AddToParticle(ps[i], v, ps[i].forceScale);
        return;
    }
    if (!Check(particle, "AddForce")) return;
    if (!(ps[particle].flags & kParticleFixed)) AddToParticle(ps[particle], v, ps[particle].forceScale);
}

// Moves the constraints along with the particles, so their world-space data stays in step; Shift
// moves the particles alone.
void ChainObject::Translate(const Vector& offset) {
    TranslateParticles(Particles(), count_, offset);
    for (IConstraint* c : constraints_) c->Translate(offset);
}

// The particles return to the pose first, so a collision or constraint that looks at the chain
// while resetting finds the new positions. Without an operator the particles stay where they are.
void ChainObject::Reset() {
    ResetToPose();
    for (const CollisionEntry& e : collisions_) e.collision->Reset();
    for (IConstraint* c : constraints_) c->Reset();
}

Vector* ChainObject::GetParticlePosition(Vector* out, int i) const {
    if (Check(i, "GetParticlePosition")) *out = Particles()[i].position;
    return out;
}

float ChainObject::GetForceScale(int i) const { return Check(i, "GetForceScale") ? Particles()[i].forceScale : 0.0f; }
void ChainObject::SetForceScale(int i, float value) {
    if (Check(i, "SetForceScale")) Particles()[i].forceScale = value;
}
float ChainObject::GetWindScale(int i) const { return Check(i, "GetWindScale") ? Particles()[i].windScale : 0.0f; }
void ChainObject::SetWindScale(int i, float value) {
    if (Check(i, "SetWindScale")) Particles()[i].windScale = value;
}

bool ChainObject::IsContinuousCollision() const { return Flag(kChainContinuousCollision); }

bool ChainObject::RemoveOperator(IOperator* op) {
    // Only the operator now in place can be removed; any other pointer leaves the chain as it was.
    if (operator_ != op) return false;
    operator_ = nullptr;
    return true;
}

// The index is not tested here. Step passes over an entry whose particle is neither -1 nor inside
// the chain.
bool ChainObject::AttachCollision(ICollision* collision, int particle) {
    return AppendCollision(collisions_, collision, particle, "ChainObject");
}

bool ChainObject::DetachCollision(ICollision* collision, int particle) {
    return RemoveCollision(collisions_, collision, particle);
}

bool ChainObject::AttachForce(IForce* force, int particle) {
    if (particle != -1 && !Check(particle, "AttachForce")) return false;
    return AppendForce(forces_, force, particle, "ChainObject");
}

bool ChainObject::DetachForce(IForce* force, int particle) { return RemoveForce(forces_, force, particle); }

bool ChainObject::AttachConstraint(IConstraint* constraint) {
    if (!AppendConstraint(constraints_, constraint, "ChainObject")) return false;
    // A pin takes its particle out of the simulation: the fixed flag makes the force, integration,
    // stretch and velocity passes skip it. Its neighbours still read its position, so the rest of
    // the chain hangs from it.
    if (constraint->GetKind() == kPinKind) {
        IObject* owner = nullptr;
        int i = -1;
        static_cast<PinConstraint*>(constraint)->GetAttachment(owner, i);
        if (i >= 0 && i < count_) {
            Particles()[i].flags |= kParticleFixed;
            Particles()[i].collisionFlags |= 1u;
        }
    }
    return true;
}

bool ChainObject::DetachConstraint(IConstraint* constraint) { return RemoveConstraint(constraints_, constraint); }

void ChainObject::ResetToPose() {
    // The cast is unchecked here and in ApplyOperator, so operator_ must be a
    // ChainEnvelopeOperator.
    if (operator_ && count_ > 0) static_cast<ChainEnvelopeOperator*>(operator_)->PullPose(this);
}

void ChainObject::Shift(const Vector& offset, bool useWindScale) {
    ShiftParticles(Particles(), count_, offset, useWindScale);
}

// Draws the pose and not the simulated positions: each point is the particle's poseOffset carried
// through its joint's world matrix. That makes it a view of where the skeleton wants the chain to
// be.
void ChainObject::DebugDraw(IJointObjectProxy* skeleton) {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!renderer || !skeleton || !debugDraw_) return;
    const ChainParticle* ps = Particles();
    auto posePoint = [&](int i, Matrix44& m) {
        skeleton->GetJointWorldMatrix(&m, GetBinding(i)->joint);
        Vector q;
        m.transformPoint(q, ps[i].poseOffset);
        return q;
    };
    for (int i = 0; i < count_; ++i) {
        if (ps[i].flags & kParticleHidden) continue;
        Matrix44 m;
        const Vector q = posePoint(i, m);
        if (ps[i].flags & kParticleHighlighted)
            renderer->SetColor(1.0f, 1.0f, 1.0f, 0.7f);
        else
            renderer->SetColor(0.4f, 1.0f, 0.6f, 0.4f);
        // The sphere keeps the joint's orientation, with the translation row replaced by the
        // offset point.
        Matrix44 frame = m;
        frame.row[3] = Vector(q.x, q.y, q.z, 1.0f);
        renderer->DrawSphere(&frame.row[0].x, ps[i].radius);
        const int parent = ps[i].parent;
        // The link is drawn from the child's side, so a hidden particle loses its own link while
        // visible children still draw theirs to it.
        if (parent >= 0 && parent < count_) {
            Matrix44 pm;
            const Vector q2 = posePoint(parent, pm);
            renderer->SetColor(1.0f, 1.0f, 1.0f, 0.4f);
            const float a[3] = {q.x, q.y, q.z}, b[3] = {q2.x, q2.y, q2.z};
            renderer->DrawWorldLine(a, b);
        }
    }
}

// Collisions and constraints are updated once per step, but everything inside the loop runs in
// full for each iteration. timeRatio is not divided by the iteration count, so more iterations
// also mean more travel per step.
void ChainObject::Step(ClothGroup*, float timeRatio) {
    if (!header_) return;
    header_->timeRatio = timeRatio;
    for (const CollisionEntry& e : collisions_) e.collision->Update();
    for (IConstraint* c : constraints_) c->Update();
    ChainParticle* ps = Particles();
    const int n = count_;
    const int iterations = GetIterationCount();
    for (int it = 0; it < iterations; ++it) {
        // Forces.
        for (const ForceEntry& e : forces_) {
            const std::uint32_t kind = e.force->GetKind();
            // Wind adds nothing in this pass. Whatever is neither wind nor gravity is cast to
            // ExForce, so a new force kind needs its own branch here.
            if (kind == kWindKind) continue;
            Vector v;
            bool gravity = kind == kGravityKind;
            if (gravity) {
                auto* g = static_cast<GravityForce*>(e.force);
                g->UpdateFromBone();
                g->GetWorldDirection(v);
                const float k = g->GetStrength() * header_->gravityScale;
                v = Vector(v.x * k, v.y * k, v.z * k, v.w * k);
            } else {
                auto* x = static_cast<ExForce*>(e.force);
                x->UpdateFromBone();
                x->GetWorldVector(v);
                const float k = x->GetStrength();
                v = Vector(v.x * k, v.y * k, v.z * k, v.w * k);
            }
            const int first = e.particle < 0 ? 0 : e.particle;
            // An index past the end gives an empty range: particle 9 in a chain of 5 makes first
            // and last both 9.
            const int last = e.particle < 0 ? n : (e.particle < n ? e.particle + 1 : first);
            for (int i = first; i < last; ++i) {
                if (ps[i].flags & kParticleFixed) continue;
                // Gravity alone is also scaled by gravityFactor, which LimitGravityFactor may have
                // lowered since the last integration.
                AddToParticle(ps[i], v, gravity ? ps[i].forceScale * ps[i].gravityFactor : ps[i].forceScale);
            }
        }
        // Last iteration's velocity joins the forces, so both go through mobility and timeRatio at
        // integration.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c) ps[i].accumulator[c] += ps[i].velocity[c];
        // Link springs, on where things were at the start of the iteration.
        if (header_->chainFlags & kChainLinkSprings) {
            // Particle 0 is taken as the root and has no spring or stretch test of its own. The
            // parent index is used without an upper bound test, which relies on SetParent's range
            // check.
            for (int i = 1; i < n; ++i) {
                ChainParticle& p = ps[i];
                if ((p.flags & kParticleFixed) || p.parent < 0) continue;
                ChainParticle& q = ps[p.parent];
                const Vector d(q.previousPosition.x - p.previousPosition.x, q.previousPosition.y - p.previousPosition.y,
                               q.previousPosition.z - p.previousPosition.z, 0.0f);
                const float x = Length3(d);
                if (x > 0.00001f) {
                    // Here d points from the particle to its parent, and k is negative when the
                    // link is too long, so subtracting d * k pulls the particle towards the
                    // parent. With linkLength 10, distance 12 and stiffness 0.5, k is -1/12 and
                    // each end gets a push of 1 towards the other. The length test above keeps
                    // this division away from zero.
                    const float k = (p.linkLength - x) * header_->linkStiffness / x;
                    for (int c = 0; c < 3; ++c) {
                        p.accumulator[c] -= d[c] * k;
                        q.accumulator[c] += d[c] * k;
                    }
                }
            }
        }
        // Constraints are solved after forces and springs but before integration, so what they add
        // to the accumulators takes effect in this same iteration.
        for (IConstraint* c : constraints_) c->Solve(this);
        // Integration.
        for (int i = 0; i < n; ++i) {
            ChainParticle& p = ps[i];
            if (p.flags & kParticleFixed) continue;
            const float s = p.mobility * header_->timeRatio;
            for (int c = 0; c < 3; ++c) p.position[c] += p.accumulator[c] * s;
            p.position.w = 1.0f;
            // Both values last for one iteration only: the accumulator must start empty for the
            // next one, and a lowered gravityFactor goes back to full gravity unless it is lowered
            // again.
            p.accumulator = Vector();
            p.gravityFactor = 1.0f;
        }
        // Stretch limit. Most links are within their limit: only a stretched one pays for
        // its length and direction.
        if (header_->chainFlags & kChainStretchLimit) {
            const float stretch = header_->stretchLimit;
            const bool keepVelocity = header_->chainFlags & kChainKeepVelocity;
            // Runs in index order, so when parents have lower indices than their children, each
            // link is measured against a parent already corrected and one pass carries the limit
            // down the chain.
            for (int i = 1; i < n; ++i) {
                ChainParticle& p = ps[i];
                if ((p.flags & kParticleFixed) || p.parent < 0) continue;
                const ChainParticle& q = ps[p.parent];
                float limit = p.linkLength * stretch;
                // The floor keeps the limit above zero, so a link that passes the tests below has
                // a non-zero length to divide by.
                if (limit < 0.00001f) limit = 0.00001f;
                const float dx = p.position.x - q.position.x, dy = p.position.y - q.position.y,
                            dz = p.position.z - q.position.z;
                const float x2 = dx * dx + dy * dy + dz * dz;
                if (!(x2 > limit * limit)) continue;
                const float x = std::sqrt(x2);
                // Tested again after the root, because rounding can bring x down to the limit
                // itself; past this point x - limit is positive.
                if (!(x > limit)) continue;
                const Vector nrm(dx / x, dy / x, dz / x, 0.0f);
                // Takes the overshoot out of the velocity along the link, so the particle does not
                // push outwards again next time. With linkLength 10 and stretch 1.2 the limit is
                // 12; at distance 15 the velocity loses 3 and the particle is set at 12 from its
                // parent.
                if (!keepVelocity)
                    for (int c = 0; c < 3; ++c) p.velocity[c] -= nrm[c] * (x - limit);
                for (int c = 0; c < 3; ++c) p.position[c] = q.position[c] + nrm[c] * limit;
            }
        }
        // Carried velocity; speeds are compared squared.
        const float k = (1.0f - header_->damping) * 0.5f;
        const float h = header_->horizontalFactor;
        const float maxSpeed = header_->maxSpeed;
        const float speedLimit = maxSpeed * header_->timeRatio;
        for (int i = 0; i < n; ++i) {
            ChainParticle& p = ps[i];
            if (p.flags & kParticleFixed) continue;
            const Vector c(p.velocity.x, p.velocity.y, p.velocity.z, 0.0f);
            Vector e(c.x + p.position.x - p.previousPosition.x, c.y + p.position.y - p.previousPosition.y,
                     c.z + p.position.z - p.previousPosition.z, 0.0f);
            // The horizontal factor works on x and z only, and only when old velocity plus
            // movement is longer than the old velocity alone. A particle being held back or turned
            // round gets plain damping.
            if (Dot4(e, e) > Dot4(c, c))
                e = Vector(e.x * k * h, e.y * k, e.z * k * h, 0.0f);
            else
                e = Vector(e.x * k, e.y * k, e.z * k, 0.0f);
            if (maxSpeed > 0.0f) {
                const float len = Length4(e);
                if (len > speedLimit) {
                    const float r = speedLimit / len;
                    e = Vector(e.x * r, e.y * r, e.z * r, 0.0f);
                }
            }
            p.velocity = e;
        }
        // Collisions come after the velocity is worked out, so a push they give to a position is
        // not part of the velocity just stored.
        for (const CollisionEntry& e : collisions_)
            if (e.particle == -1 || (e.particle >= 0 && e.particle < n)) e.collision->CollideParticles(this, e.particle);
        SettleParticles(ps, n);
    }
}

void ChainObject::ApplyOperator(float weight, bool writeFlag) {
    if (!operator_) return;
    auto* op = static_cast<ChainEnvelopeOperator*>(operator_);
    // A negative weight keeps the operator's present one; zero or more is stored and stays in
    // force for later calls.
    if (weight >= 0.0f) op->SetWeight(weight);
    op->Apply(this, writeFlag);
}

// Places a particle at rest and returns the position really used. The parent's current position is
// read, so parents must be placed before their children.
Vector ChainObject::ResetParticle(int i, const Vector& position) {
    if (!Check(i, "ResetParticle")) return position;
    ChainParticle& p = Particles()[i];
    Vector pos = position;
    p.velocity = Vector();
    p.accumulator = Vector();
    if (p.parent >= 0 && p.parent < count_) {
        const Vector& q = Particles()[p.parent].position;
        Vector d(pos.x - q.x, pos.y - q.y, pos.z - q.z, 0.0f);
        // With the flag set, the length is kept and the position gives way; otherwise the length
        // is measured from the position. For a parent at the origin, linkLength 10 and a request
        // of (0, -20, 0), the flag gives (0, -10, 0), while without it linkLength becomes 20.
        if (p.flags & kParticleKeepLength) {
            const float len = Length3(d);
            if (len > 0.0f) {
                const float r = p.linkLength / len;
                pos = Vector(q.x + d.x * r, q.y + d.y * r, q.z + d.z * r, pos.w);
            } else {
                // There is no direction to scale when both points coincide, so the particle lands
                // on its parent.
                pos = Vector(q.x, q.y, q.z, pos.w);
            }
        } else {
            p.linkLength = Length3(d);
        }
    } else {
        p.linkLength = 0.0f;
    }
    p.position = pos;
    // Setting both positions alike keeps the jump out of the next step's velocity.
    p.previousPosition = pos;
    p.mobility = 1.0f;
    p.resetFactor = 1.0f;
    return pos;
}

// Leaves previousPosition alone, so for a free particle the next Step counts the move as motion
// and carries part of it as velocity. Use ResetParticle to place one without that.
void ChainObject::SetParticlePosition(int i, const Vector& position) {
    if (Check(i, "SetParticlePosition")) Particles()[i].position = position;
}

Vector ChainObject::ApplyAngleLimit(int i, const Matrix44& parentRows, const Vector& origin,
                                    const Vector& point) const {
    if (!Check(i, "ApplyAngleLimit")) return point;
    const ChainParticle& p = Particles()[i];
    const LinkAngleLimit* limit = GetAngleLimit(p.angleLimitIndex);
    // The flag is needed beside the index: a zeroed record has index 0, which is a valid slot, so
    // the index alone cannot say that a particle has no limit.
    if (!(p.flags & kParticleHasAngleLimit) || !limit) return point;
    return ApplyConeLimit(*limit, parentRows, origin, point);
}

float ChainObject::GetRadius(int i) const { return Check(i, "GetRadius") ? Particles()[i].radius : 0.0f; }
void ChainObject::SetRadius(int i, float value) {
    if (i == -1) {
        for (int k = 0; k < count_; ++k) Particles()[k].radius = value;
    } else if (Check(i, "SetRadius")) {
        Particles()[i].radius = value;
    }
}
std::uint32_t ChainObject::GetCollisionFlags(int i) const {
    return Check(i, "GetCollisionFlags") ? Particles()[i].collisionFlags : 0u;
}
void ChainObject::SetCollisionFlags(int i, std::uint32_t value) {
    if (Check(i, "SetCollisionFlags")) Particles()[i].collisionFlags = value;
}
Vector ChainObject::GetPoseOffset(int i) const { return Check(i, "GetPoseOffset") ? Particles()[i].poseOffset : Vector(); }
void ChainObject::SetPoseOffset(int i, const Vector& offset) {
    if (!Check(i, "SetPoseOffset")) return;
    Particles()[i].poseOffset = offset;
    // The flag tells an offset set on purpose, even a zero one, from the zeroed default.
    Particles()[i].flags |= kParticleHasPoseOffset;
}
int ChainObject::GetParent(int i) const { return Check(i, "GetParent") ? Particles()[i].parent : -1; }
void ChainObject::SetParent(int i, int parent) {
    if (!Check(i, "SetParent")) return;
    // -1 makes the particle a root. Step relies on this test when it indexes by parent.
    if (parent < -1 || parent >= count_ || parent == i) {
        Base::Misc::PrintWarning("ChainObject::SetParent: particle %d cannot hang from %d", i, parent);
        return;
    }
    Particles()[i].parent = std::int16_t(parent);
}
bool ChainObject::IsOperatorFlag(int i) const {
    return Check(i, "IsOperatorFlag") && (Particles()[i].flags & kParticleOperatorFlag);
}
void ChainObject::SetOperatorFlag(int i, bool on) {
    if (!Check(i, "SetOperatorFlag")) return;
    auto& f = Particles()[i].flags;
    f = on ? (f | kParticleOperatorFlag) : (f & ~kParticleOperatorFlag);
}
float ChainObject::GetLinkLength(int i) const { return Check(i, "GetLinkLength") ? Particles()[i].linkLength : 0.0f; }
// A positive length is fixed for ResetParticle, which then moves the particle to suit it. Zero or
// less only drops the flag: the old length stays until ResetParticle measures a new one.
void ChainObject::SetLinkLength(int i, float length) {
    if (!Check(i, "SetLinkLength")) return;
    ChainParticle& p = Particles()[i];
    if (length > 0.0f) {
        p.linkLength = length;
        p.flags |= kParticleKeepLength;
    } else {
        p.flags &= ~kParticleKeepLength;
    }
}
Vector ChainObject::GetRestDirection(int i) const {
    if (!Check(i, "GetRestDirection")) return Vector();
    return reinterpret_cast<const ChainBinding*>(static_cast<const char*>(block_) + header_->bindingOffset)[i]
        .restDirection;
}
// Rotation and direction are stored together, and bit 0 of the binding's flags marks them as set.
void ChainObject::SetRestFrame(int i, const Matrix44& rotation, const Vector& direction) {
    ChainBinding* b = GetBinding(i);
    if (!b) return;
    b->restRotation = rotation;
    b->restDirection = direction;
    b->flags |= 1u;
}
const LinkAngleLimit* ChainObject::GetAngleLimit(int a) const {
    if (!header_ || a < 0 || a >= header_->angleLimitCount) return nullptr;
    return reinterpret_cast<const LinkAngleLimit*>(static_cast<const char*>(block_) + header_->angleLimitOffset) + a;
}
void ChainObject::SetAngleLimit(int a, const LinkAngleLimit& record) {
    if (!header_ || a < 0 || a >= header_->angleLimitCount) {
        Base::Misc::PrintWarning("ChainObject::SetAngleLimit: no angle limit %d", a);
        return;
    }
    // A negative particle is allowed and stores the record without linking it to a particle; only
    // indices past the end are refused.
    if (record.particle >= count_) {
        Base::Misc::PrintWarning("ChainObject::SetAngleLimit: particle %d outside the chain of %d", record.particle,
                                 count_);
        return;
    }
    auto* limit = reinterpret_cast<LinkAngleLimit*>(static_cast<char*>(block_) + header_->angleLimitOffset) + a;
    CopyAngleLimit(*limit, record);
    if (record.particle >= 0) {
        Particles()[record.particle].flags |= kParticleHasAngleLimit;
        // A particle holds a single index, so a later record that names the same particle takes
        // the place of the earlier one.
        Particles()[record.particle].angleLimitIndex = std::int16_t(a);
    }
}
bool ChainObject::IsParticleVisible(int i) const {
    return Check(i, "IsParticleVisible") && !(Particles()[i].flags & kParticleHidden);
}
void ChainObject::SetParticleVisibility(int i, bool visible, bool highlighted) {
    if (!Check(i, "SetParticleVisibility")) return;
    auto& f = Particles()[i].flags;
    f = visible ? (f & ~kParticleHidden) : (f | kParticleHidden);
    f = highlighted ? (f | kParticleHighlighted) : (f & ~kParticleHighlighted);
}
// Lowers gravity on particles by how far the wind reaches them; any negative index means the whole
// chain. It lasts until the next integration sets gravityFactor back to 1.
void ChainObject::LimitGravityFactor(float x, int i) {
    ChainParticle* ps = Particles();
    const int first = i < 0 ? 0 : i, last = i < 0 ? count_ : i + 1;
    if (i >= 0 && !Check(i, "LimitGravityFactor")) return;
    for (int k = first; k < last; ++k) {
        const float w = std::fmin(ps[k].windScale, 1.0f);
        // windScale, capped at 1, blends between full gravity and x: with x = 0.2 a windScale of
        // 0.5 gives 1 - 0.8 * 0.5 = 0.6, and one of 2 gives 0.2. The outer minimum lets the
        // strongest of several calls win, whatever their order.
        ps[k].gravityFactor = std::fmin(ps[k].gravityFactor, 1.0f - (1.0f - x) * w);
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
