#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>

#include <cmath>
#include <cstring>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainEnvelopeOperator.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainAttachments.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ClothForces.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CollisionShared.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

constexpr std::uint32_t Round16(std::uint32_t n) { return (n + 15u) & ~15u; }
float Length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector PosePoint(IJointObjectProxy* skeleton, const ChainParticle& p) {
    return JointPoint(skeleton, p.joint, p.poseOffset);
}

}  // namespace

CapsuleChainObject::CapsuleChainObject(int particleCount, int linkCount, int capsuleCount, int pairCount,
                                       int angleLimitCount)
    : IObject(kCapsuleChainObjectKind) {
    const auto bad = [](int n) { return n < 0 || n > 0xFFFF; };
    if (bad(particleCount) || bad(linkCount) || bad(capsuleCount) || bad(pairCount) || bad(angleLimitCount)) {
        Base::Misc::PrintError("CapsuleChainObject: bad counts %d / %d / %d / %d / %d", particleCount, linkCount,
                               capsuleCount, pairCount, angleLimitCount);
        return;
    }
    if (particleCount == 0 && (linkCount > 0 || pairCount > 0)) {
        // Links and pairs name particles; a chain without any keeps neither.
        Base::Misc::PrintWarning("CapsuleChainObject: %d links and %d pairs without particles", linkCount, pairCount);
        linkCount = pairCount = capsuleCount = 0;
    }
    if (capsuleCount > linkCount) {
        Base::Misc::PrintWarning("CapsuleChainObject: %d capsule links of %d links", capsuleCount, linkCount);
        capsuleCount = linkCount;
    }
    const std::uint32_t particles = Round16(144u * std::uint32_t(particleCount));
    const std::uint32_t links = Round16(32u * std::uint32_t(linkCount));
    const std::uint32_t frames = Round16(160u * std::uint32_t(capsuleCount));
    const std::uint32_t pairs = Round16(8u * std::uint32_t(pairCount));
    const std::uint32_t limits = Round16(96u * std::uint32_t(angleLimitCount));
    const std::uint32_t size = 80u + particles + links + frames + pairs + limits;
    block_ = static_cast<char*>(AllocateAligned(16, size));
    if (!block_) {
        Base::Misc::PrintError("CapsuleChainObject: no memory for %d particles and %d links", particleCount, linkCount);
        return;
    }
    std::memset(block_, 0, size);
    header_ = reinterpret_cast<CapsuleChainHeader*>(block_);
    header_->blockSize = size;
    header_->particleAndLinkCount = std::uint32_t(particleCount) | std::uint32_t(linkCount) << 16;
    header_->capsuleAndPairCount = std::uint32_t(capsuleCount) | std::uint32_t(pairCount) << 16;
    header_->iterationCount = 1u << 16;
    header_->horizontalFactor = 1.0f;
    header_->gravityScale = 0.35f;
    header_->linkStiffness = 0.5f;
    header_->damping = 0.4f;
    header_->stretchLimit = 1.2f;
    header_->particleOffset = 80;
    header_->linkOffset = header_->particleOffset + particles;
    header_->frameOffset = header_->linkOffset + links;
    header_->pairOffset = header_->frameOffset + frames;
    header_->angleLimitOffset = header_->pairOffset + pairs;
    header_->flags = kCapsuleChainDebugDraw | kCapsuleChainStretchLimit | kCapsuleChainLinkSprings;
    particleCount_ = particleCount;
    linkCount_ = linkCount;
    capsuleCount_ = capsuleCount;
    pairCount_ = pairCount;
    angleLimitCount_ = angleLimitCount;
    ChainParticle* ps = Particles();
    for (int i = 0; i < particleCount; ++i) {
        ChainParticle& p = ps[i];
        p.position = Vector(0, 0, 0, 1);
        p.previousPosition = Vector(0, 0, 0, 1);
        p.mobility = 1.0f;
        p.forceScale = 1.0f;
        p.windScale = 1.0f;
        p.resetFactor = 1.0f;
        p.poseOffset = Vector(0, 0, 0, 1);
        p.gravityFactor = 1.0f;
        p.joint = -1;
        p.parentJoint = -1;
    }
    // A lone particle's links start and end on it.
    const int defaultEnd = particleCount > 1 ? 1 : 0;
    CapsuleChainLink* ls = Links();
    for (int i = 0; i < linkCount; ++i) {
        ls[i].end = defaultEnd;
        ls[i].restLength = 1.0f;
    }
}

CapsuleChainObject::~CapsuleChainObject() { Release(); }

void CapsuleChainObject::Release() {
    Free(block_);
    block_ = nullptr;
    header_ = nullptr;
    particleCount_ = linkCount_ = capsuleCount_ = pairCount_ = angleLimitCount_ = 0;
    constraints_.Release();
    operator_ = nullptr;
    collisions_.Release();
    forces_.Release();
}

ChainParticle* CapsuleChainObject::Particles() const {
    return header_ ? reinterpret_cast<ChainParticle*>(block_ + header_->particleOffset) : nullptr;
}
CapsuleChainLink* CapsuleChainObject::Links() const {
    return header_ ? reinterpret_cast<CapsuleChainLink*>(block_ + header_->linkOffset) : nullptr;
}
DistancePair* CapsuleChainObject::Pairs() const {
    return header_ ? reinterpret_cast<DistancePair*>(block_ + header_->pairOffset) : nullptr;
}

bool CapsuleChainObject::CheckParticle(int i, const char* what) const {
    if (i >= 0 && i < particleCount_) return true;
    if (!header_) return false;  // no block: said when it was refused
    Base::Misc::PrintWarning("CapsuleChainObject::%s: particle %d outside the chain of %d", what, i, particleCount_);
    return false;
}

bool CapsuleChainObject::CheckLink(int i, const char* what) const {
    if (i >= 0 && i < linkCount_) return true;
    if (!header_) return false;
    Base::Misc::PrintWarning("CapsuleChainObject::%s: link %d outside the chain's %d", what, i, linkCount_);
    return false;
}

ChainParticle* CapsuleChainObject::Particle(int i) { return CheckParticle(i, "Particle") ? Particles() + i : nullptr; }
const ChainParticle* CapsuleChainObject::Particle(int i) const {
    return CheckParticle(i, "Particle") ? Particles() + i : nullptr;
}
CapsuleChainLink* CapsuleChainObject::Link(int i) { return CheckLink(i, "Link") ? Links() + i : nullptr; }
const CapsuleChainLink* CapsuleChainObject::Link(int i) const { return CheckLink(i, "Link") ? Links() + i : nullptr; }

CapsuleFrame* CapsuleChainObject::GetCapsuleFrame(int i) {
    return const_cast<CapsuleFrame*>(static_cast<const CapsuleChainObject*>(this)->GetCapsuleFrame(i));
}
const CapsuleFrame* CapsuleChainObject::GetCapsuleFrame(int i) const {
    if (i < 0 || i >= capsuleCount_) {
        if (header_) Base::Misc::PrintWarning("CapsuleChainObject: no capsule frame %d of %d", i, capsuleCount_);
        return nullptr;
    }
    return reinterpret_cast<const CapsuleFrame*>(block_ + header_->frameOffset) + i;
}

int CapsuleChainObject::GetIterationCount() const { return header_ ? int(header_->iterationCount >> 16) : 0; }
void CapsuleChainObject::SetIterationCount(int count) {
    if (header_) header_->iterationCount = (header_->iterationCount & 0xFFFFu) | (std::uint32_t(count) << 16);
}

void CapsuleChainObject::AddForce(const Vector& v, int particle) {
    ChainParticle* ps = Particles();
    const int first = particle < 0 ? 0 : particle, last = particle < 0 ? particleCount_ : particle + 1;
    if (particle >= 0 && !CheckParticle(particle, "AddForce")) return;
    for (int i = first; i < last; ++i) {
        const float k = ps[i].forceScale;
        ps[i].accumulator.x += v.x * k;
        ps[i].accumulator.y += v.y * k;
        ps[i].accumulator.z += v.z * k;
        ps[i].accumulator.w += v.w * k;
    }
}

void CapsuleChainObject::AddGravity(const Vector& v, int particle) {
    ChainParticle* ps = Particles();
    const int first = particle < 0 ? 0 : particle, last = particle < 0 ? particleCount_ : particle + 1;
    if (particle >= 0 && !CheckParticle(particle, "AddGravity")) return;
    for (int i = first; i < last; ++i) {
        const float k = ps[i].forceScale * ps[i].gravityFactor;
        ps[i].accumulator.x += v.x * k;
        ps[i].accumulator.y += v.y * k;
        ps[i].accumulator.z += v.z * k;
        ps[i].accumulator.w += v.w * k;
    }
}

void CapsuleChainObject::Translate(const Vector& offset) {
    TranslateParticles(Particles(), particleCount_, offset);
    for (IConstraint* c : constraints_) c->Translate(offset);
}

void CapsuleChainObject::Reset() {
    ResetToPose();
    for (IConstraint* c : constraints_) c->Reset();
}

void CapsuleChainObject::ResetToPose() {
    if (operator_ && particleCount_ > 0) static_cast<CapsuleChainEnvelopeOperator*>(operator_)->PullPose(this);
}

Vector* CapsuleChainObject::GetParticlePosition(Vector* out, int i) const {
    if (CheckParticle(i, "GetParticlePosition")) *out = Particles()[i].position;
    return out;
}

float CapsuleChainObject::GetForceScale(int i) const {
    return CheckParticle(i, "GetForceScale") ? Particles()[i].forceScale : 0.0f;
}
void CapsuleChainObject::SetForceScale(int i, float value) {
    if (CheckParticle(i, "SetForceScale")) Particles()[i].forceScale = value;
}
float CapsuleChainObject::GetWindScale(int i) const {
    return CheckParticle(i, "GetWindScale") ? Particles()[i].windScale : 0.0f;
}
void CapsuleChainObject::SetWindScale(int i, float value) {
    if (CheckParticle(i, "SetWindScale")) Particles()[i].windScale = value;
}

bool CapsuleChainObject::RemoveOperator(IOperator* op) {
    if (operator_ != op) return false;
    operator_ = nullptr;
    return true;
}

bool CapsuleChainObject::AttachCollision(ICollision* collision, int particle) {
    return AppendCollision(collisions_, collision, particle, "CapsuleChainObject");
}

bool CapsuleChainObject::DetachCollision(ICollision* collision, int particle) {
    return RemoveCollision(collisions_, collision, particle);
}

bool CapsuleChainObject::AttachForce(IForce* force, int particle) {
    if (particle >= 0 && !CheckParticle(particle, "AttachForce")) return false;
    return AppendForce(forces_, force, particle, "CapsuleChainObject");
}

bool CapsuleChainObject::DetachForce(IForce* force, int particle) { return RemoveForce(forces_, force, particle); }

bool CapsuleChainObject::AttachConstraint(IConstraint* constraint) {
    if (!AppendConstraint(constraints_, constraint, "CapsuleChainObject")) return false;
    if (constraint->GetKind() == kPinKind) {
        IObject* owner = nullptr;
        int i = -1;
        static_cast<PinConstraint*>(constraint)->GetAttachment(owner, i);
        if (i >= 0 && i < particleCount_) Particles()[i].flags |= kParticleFixed;
    }
    return true;
}

bool CapsuleChainObject::DetachConstraint(IConstraint* constraint) { return RemoveConstraint(constraints_, constraint); }

void CapsuleChainObject::Shift(const Vector& offset, bool useWindScale) {
    ShiftParticles(Particles(), particleCount_, offset, useWindScale);
}

void CapsuleChainObject::ApplyOperator(float weight, bool writeFlag) {
    if (!operator_) return;
    auto* op = static_cast<CapsuleChainEnvelopeOperator*>(operator_);
    if (weight >= 0.0f) op->SetWeight(weight);
    op->Apply(this, writeFlag);
}

// The link (or -1 for all) that a collision entry of `particle` collides, or -2 for none.
int CapsuleChainObject::LinkForEntry(int particle) const {
    if (particle < 0) return -1;
    if (particle >= particleCount_) {
        const int link = capsuleCount_ + (particle - particleCount_);
        return link < linkCount_ ? link : -2;
    }
    const CapsuleChainLink* ls = Links();
    for (int c = 0; c < capsuleCount_; ++c)
        if (ls[c].end == particle) return c;
    return -2;
}

void CapsuleChainObject::SpringPull(ChainParticle& a, ChainParticle& b, float rest, float stiffness) {
    const float dx = a.previousPosition.x - b.previousPosition.x;
    const float dy = a.previousPosition.y - b.previousPosition.y;
    const float dz = a.previousPosition.z - b.previousPosition.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.00001f)) return;
    const float s = (rest - length) * stiffness / length;
    b.accumulator.x -= dx * s, b.accumulator.y -= dy * s, b.accumulator.z -= dz * s;
    a.accumulator.x += dx * s, a.accumulator.y += dy * s, a.accumulator.z += dz * s;
}

void CapsuleChainObject::Step(ClothGroup*, float timeRatio) {
    if (!header_) return;
    header_->timeRatio = timeRatio;
    for (const CollisionEntry& e : collisions_) e.collision->Update();
    for (IConstraint* c : constraints_) c->Update();
    ChainParticle* ps = Particles();
    CapsuleChainLink* ls = Links();
    const DistancePair* pairs = Pairs();
    const int n = particleCount_;
    const int iterations = GetIterationCount();
    for (int it = 0; it < iterations; ++it) {
        for (const ForceEntry& e : forces_) {
            const std::uint32_t kind = e.force->GetKind();
            if (kind == kWindKind) continue;
            Vector v;
            if (kind == kGravityKind) {
                auto* g = static_cast<GravityForce*>(e.force);
                g->UpdateFromBone();
                g->GetWorldDirection(v);
                const float k = g->GetStrength() * header_->gravityScale;
                AddGravity(Vector(v.x * k, v.y * k, v.z * k, v.w * k), e.particle);
            } else {
                auto* x = static_cast<ExForce*>(e.force);
                x->UpdateFromBone();
                x->GetWorldVector(v);
                const float k = x->GetStrength();
                AddForce(Vector(v.x * k, v.y * k, v.z * k, v.w * k), e.particle);
            }
        }
        for (int i = 0; i < n; ++i) {
            ps[i].accumulator.x += ps[i].velocity.x;
            ps[i].accumulator.y += ps[i].velocity.y;
            ps[i].accumulator.z += ps[i].velocity.z;
            ps[i].accumulator.w += ps[i].velocity.w;
        }
        const float pairStiffness = header_->pairStiffness;
        for (int k = 0; k < pairCount_; ++k)
            SpringPull(ps[pairs[k].a], ps[pairs[k].b], pairs[k].restDistance, pairStiffness);
        if (header_->flags & kCapsuleChainLinkSprings) {
            const float stiffness = header_->linkStiffness;
            for (int l = 0; l < linkCount_; ++l)
                SpringPull(ps[ls[l].start], ps[ls[l].end], ls[l].restLength, stiffness);
        }
        for (IConstraint* c : constraints_) c->Solve(this);
        const float ratio = header_->timeRatio;
        for (int i = 0; i < n; ++i) {
            ChainParticle& p = ps[i];
            if (!(p.flags & kParticleFixed)) {
                const float s = p.mobility * ratio;
                p.position.x += p.accumulator.x * s;
                p.position.y += p.accumulator.y * s;
                p.position.z += p.accumulator.z * s;
                p.position.w = 1.0f;
            }
            p.accumulator = Vector(0, 0, 0, 0);
            p.gravityFactor = 1.0f;
        }
        if (header_->flags & kCapsuleChainStretchLimit) StretchLimit();
        UpdateVelocities();
        for (const CollisionEntry& e : collisions_) {
            const int link = LinkForEntry(e.particle);
            if (link != -2) e.collision->CollideLinks(this, link);
        }
        for (const CollisionEntry& e : collisions_)
            if (e.particle < n) e.collision->CollideParticles(this, e.particle);
        for (IConstraint* c : constraints_) {
            if (c->GetKind() != kPinKind) continue;
            c->Solve(this);
            IObject* owner = nullptr;
            int i = -1;
            static_cast<PinConstraint*>(c)->GetAttachment(owner, i);
            if (i >= 0 && i < n) ps[i].flags |= kParticleFixed;
        }
        SettleParticles(ps, n);
    }
}

void CapsuleChainObject::StretchLimit() {
    ChainParticle* ps = Particles();
    const CapsuleChainLink* ls = Links();
    const bool keepVelocity = header_->flags & kCapsuleChainKeepVelocity;
    for (int i = 0; i < linkCount_; ++i) {
        const int c = GetLinkByOrder(i);
        const CapsuleChainLink& link = ls[c];
        if (link.flags & kLinkNoStretchLimit) continue;
        ChainParticle& a = ps[link.start];
        ChainParticle& b = ps[link.end];
        const bool startMoves = !(a.flags & kParticleFixed) && c >= capsuleCount_;
        const bool endFixed = b.flags & kParticleFixed;
        if (!startMoves && endFixed) continue;
        float limit = link.restLength * header_->stretchLimit;
        if (!(limit - 0.00001f >= 0.0f)) limit = 0.00001f;
        Vector g(b.position.x - a.position.x, b.position.y - a.position.y, b.position.z - a.position.z, 0.0f);
        // Most links are within their limit: only a stretched one pays for its length.
        if (!(g.x * g.x + g.y * g.y + g.z * g.z > limit * limit)) continue;
        const float length = Length3(g);
        if (!(length > limit)) continue;
        const float inv = 1.0f / length;
        g = Vector(g.x * inv, g.y * inv, g.z * inv, 0.0f);
        if (!keepVelocity) {
            const float over = length - limit;
            const Vector u(g.x * over, g.y * over, g.z * over, 0.0f);
            if (startMoves && !endFixed) {
                for (int k = 0; k < 3; ++k) a.velocity[k] += u[k] * 0.5f, b.velocity[k] -= u[k] * 0.5f;
            } else if (!startMoves) {
                for (int k = 0; k < 3; ++k) b.velocity[k] -= u[k];
            } else {
                for (int k = 0; k < 3; ++k) a.velocity[k] += u[k];
            }
        }
        g = Vector(g.x * limit, g.y * limit, g.z * limit, 0.0f);
        if (startMoves && !endFixed) {
            for (int k = 0; k < 3; ++k) {
                const float m = (a.position[k] + b.position[k]) * 0.5f;
                b.position[k] = m + g[k] * 0.5f;
                a.position[k] = m - g[k] * 0.5f;
            }
        } else if (!startMoves) {
            for (int k = 0; k < 3; ++k) b.position[k] = a.position[k] + g[k];
        } else {
            for (int k = 0; k < 3; ++k) a.position[k] = b.position[k] - g[k];
        }
    }
}

void CapsuleChainObject::UpdateVelocities() {
    ChainParticle* ps = Particles();
    const float d = (1.0f - header_->damping) * 0.5f;
    const float h = header_->horizontalFactor;
    const float maxSpeed = header_->maxSpeed;
    const float limit = maxSpeed * header_->timeRatio;
    for (int i = 0; i < particleCount_; ++i) {
        ChainParticle& p = ps[i];
        const Vector v(p.velocity.x, p.velocity.y, p.velocity.z, 0.0f);
        const float s0 = v.x * v.x + v.y * v.y + v.z * v.z;
        Vector w(v.x + p.position.x - p.previousPosition.x, v.y + p.position.y - p.previousPosition.y,
                 v.z + p.position.z - p.previousPosition.z, 0.0f);
        const float s1 = w.x * w.x + w.y * w.y + w.z * w.z;
        if (s1 > s0)
            w = Vector(w.x * d * h, w.y * d, w.z * d * h, 0.0f);
        else
            w = Vector(w.x * d, w.y * d, w.z * d, 0.0f);
        if (maxSpeed > 0.0f) {
            const float length = Length3(w);
            if (length > limit) {
                const float r = limit / length;
                w = Vector(w.x * r, w.y * r, w.z * r, 0.0f);
            }
        }
        p.velocity = w;
    }
}

Vector CapsuleChainObject::ApplyAngleLimit(int link, const Matrix44& parentRows, const Vector& a,
                                           const Vector& b) const {
    const CapsuleChainLink* l = Link(link);
    if (!l || !(l->flags & kLinkHasAngleLimit)) return b;
    const LinkAngleLimit* limit = GetAngleLimit(l->angleLimitIndex);
    return limit ? ApplyConeLimit(*limit, parentRows, a, b) : b;
}

void CapsuleChainObject::SetLink(int i, int start, int end, float radius, std::uint32_t collisionFlags) {
    if (!CheckLink(i, "SetLink")) return;
    if (start < 0 || start >= particleCount_ || end < 0 || end >= particleCount_) {
        Base::Misc::PrintWarning("CapsuleChainObject::SetLink: link %d joins %d and %d of %d particles", i, start, end,
                                 particleCount_);
        return;
    }
    CapsuleChainLink& l = Links()[i];
    l.start = start;
    l.end = end;
    l.radius = radius;
    l.collisionFlags = collisionFlags;
    l.restLength = 1.0f;
    if (i < capsuleCount_) Particles()[end].flags |= kParticleCapsuleEnd;
}

float CapsuleChainObject::GetLinkExtraLength(int i) const {
    return CheckLink(i, "GetLinkExtraLength") ? Links()[i].extraLength : 0.0f;
}
void CapsuleChainObject::SetLinkExtraLength(int i, float value) {
    if (CheckLink(i, "SetLinkExtraLength")) Links()[i].extraLength = value;
}
bool CapsuleChainObject::LinkFlag(int i, std::uint32_t bit) const {
    return CheckLink(i, "LinkFlag") && (Links()[i].flags & bit);
}
void CapsuleChainObject::SetLinkFlag(int i, std::uint32_t bit, bool on) {
    if (!CheckLink(i, "SetLinkFlag")) return;
    std::uint32_t& f = Links()[i].flags;
    f = on ? (f | bit) : (f & ~bit);
}
void CapsuleChainObject::SetLinkRestLength(int i, float length) {
    if (!CheckLink(i, "SetLinkRestLength")) return;
    CapsuleChainLink& l = Links()[i];
    if (length > 0.0f) {
        l.flags |= kLinkRestLengthGiven;
        l.restLength = length;
    } else {
        l.flags &= ~kLinkRestLengthGiven;
    }
}
float CapsuleChainObject::GetLinkRestLength(int i) const {
    return CheckLink(i, "GetLinkRestLength") ? Links()[i].restLength : 0.0f;
}
float CapsuleChainObject::GetLinkRadius(int i) const {
    return CheckLink(i, "GetLinkRadius") ? Links()[i].radius : 0.0f;
}
int CapsuleChainObject::GetLinkStart(int i) const { return CheckLink(i, "GetLinkStart") ? Links()[i].start : -1; }
int CapsuleChainObject::GetLinkEnd(int i) const { return CheckLink(i, "GetLinkEnd") ? Links()[i].end : -1; }
void CapsuleChainObject::GetLinkEndPositions(int i, Vector* start, Vector* end) const {
    if (!CheckLink(i, "GetLinkEndPositions")) return;
    *start = Particles()[Links()[i].start].position;
    *end = Particles()[Links()[i].end].position;
}
void CapsuleChainObject::SetLinkEnabled(int i, bool enabled, bool highlighted) {
    if (!CheckLink(i, "SetLinkEnabled")) return;
    std::uint32_t& f = Links()[i].flags;
    f = enabled ? (f & ~kLinkDisabled) : (f | kLinkDisabled);
    f = highlighted ? (f | kLinkHighlighted) : (f & ~kLinkHighlighted);
}

void CapsuleChainObject::SetCapsuleRestFrame(int i, const Matrix44& rotation, const Vector& axis) {
    CapsuleFrame* f = GetCapsuleFrame(i);
    if (!f) return;
    f->restRotation = rotation;
    f->restAxis = axis;
    f->flags |= 1u;
}
Vector CapsuleChainObject::GetCapsuleRestAxis(int i) const {
    const CapsuleFrame* f = GetCapsuleFrame(i);
    return f ? f->restAxis : Vector();
}

const LinkAngleLimit* CapsuleChainObject::GetAngleLimit(int a) const {
    if (!header_ || a < 0 || a >= angleLimitCount_) return nullptr;
    return reinterpret_cast<const LinkAngleLimit*>(block_ + header_->angleLimitOffset) + a;
}

void CapsuleChainObject::SetAngleLimit(int a, const LinkAngleLimit& record) {
    if (!header_) return;
    if (a < 0 || a >= angleLimitCount_ || record.particle >= linkCount_) {
        Base::Misc::PrintWarning("CapsuleChainObject::SetAngleLimit: record %d of %d names link %d of %d", a,
                                 angleLimitCount_, record.particle, linkCount_);
        return;
    }
    auto* limit = reinterpret_cast<LinkAngleLimit*>(block_ + header_->angleLimitOffset) + a;
    CopyAngleLimit(*limit, record);
    if (record.particle >= 0) {
        Links()[record.particle].flags |= kLinkHasAngleLimit;
        Links()[record.particle].angleLimitIndex = std::int16_t(a);
    }
}

void CapsuleChainObject::SetPair(int i, int a, int b) {
    if (!header_) return;
    if (i < 0 || i >= pairCount_ || a < 0 || a >= particleCount_ || b < 0 || b >= particleCount_) {
        Base::Misc::PrintWarning("CapsuleChainObject::SetPair: pair %d of %d joins %d and %d of %d particles", i,
                                 pairCount_, a, b, particleCount_);
        return;
    }
    Pairs()[i].a = std::uint16_t(a);
    Pairs()[i].b = std::uint16_t(b);
}
int CapsuleChainObject::GetPairA(int i) const { return i >= 0 && i < pairCount_ ? Pairs()[i].a : -1; }
int CapsuleChainObject::GetPairB(int i) const { return i >= 0 && i < pairCount_ ? Pairs()[i].b : -1; }
float CapsuleChainObject::GetPairRestDistance(int i) const {
    return i >= 0 && i < pairCount_ ? Pairs()[i].restDistance : 0.0f;
}

void CapsuleChainObject::ComputeRestLengths() {
    ChainParticle* ps = Particles();
    CapsuleChainLink* ls = Links();
    for (int i = 0; i < linkCount_; ++i) {
        CapsuleChainLink& l = ls[i];
        if (l.flags & kLinkRestLengthGiven) continue;
        const Vector& a = ps[l.start].position;
        const Vector& b = ps[l.end].position;
        const float x = Length3(Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f)) + l.extraLength;
        l.restLength = x < 0.00001f ? 0.00001f : x;
    }
}

void CapsuleChainObject::ComputePairDistances() {
    ChainParticle* ps = Particles();
    DistancePair* pairs = Pairs();
    for (int i = 0; i < pairCount_; ++i) {
        const Vector& a = ps[pairs[i].a].position;
        const Vector& b = ps[pairs[i].b].position;
        pairs[i].restDistance = Length3(Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f));
    }
}

void CapsuleChainObject::ResetParticle(int i, const Vector& position) {
    if (!CheckParticle(i, "ResetParticle")) return;
    ChainParticle& p = Particles()[i];
    p.position = position;
    p.previousPosition = position;
    p.mobility = 1.0f;
    p.resetFactor = 1.0f;
    p.velocity = Vector(0, 0, 0, 0);
    p.accumulator = Vector(0, 0, 0, 0);
}

void CapsuleChainObject::SetParticlePosition(int i, const Vector& position) {
    if (CheckParticle(i, "SetParticlePosition")) Particles()[i].position = position;
}
void CapsuleChainObject::SetPoseOffset(int i, const Vector& offset) {
    if (!CheckParticle(i, "SetPoseOffset")) return;
    Particles()[i].poseOffset = offset;
    Particles()[i].flags |= kParticleHasPoseOffset;
}
void CapsuleChainObject::ClearPoseOffset(int i) {
    if (!CheckParticle(i, "ClearPoseOffset")) return;
    Particles()[i].poseOffset = Vector(0, 0, 0, 1);
    Particles()[i].flags &= ~kParticleHasPoseOffset;
}
Vector CapsuleChainObject::GetPoseOffset(int i) const {
    return CheckParticle(i, "GetPoseOffset") ? Particles()[i].poseOffset : Vector(0, 0, 0, 1);
}
float CapsuleChainObject::GetRadius(int i) const { return CheckParticle(i, "GetRadius") ? Particles()[i].radius : 0.0f; }
void CapsuleChainObject::SetRadius(int i, float value) {
    if (CheckParticle(i, "SetRadius")) Particles()[i].radius = value;
}
std::uint32_t CapsuleChainObject::GetCollisionFlags(int i) const {
    return CheckParticle(i, "GetCollisionFlags") ? Particles()[i].collisionFlags : 0u;
}
void CapsuleChainObject::SetCollisionFlags(int i, std::uint32_t value) {
    if (CheckParticle(i, "SetCollisionFlags")) Particles()[i].collisionFlags = value;
}

void CapsuleChainObject::DebugDraw(IJointObjectProxy* skeleton) {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r || !skeleton || !IsDebugDraw()) return;
    const ChainParticle* ps = Particles();
    const CapsuleChainLink* ls = Links();
    for (int i = 0; i < linkCount_; ++i) {
        const CapsuleChainLink& l = ls[i];
        if (l.flags & kLinkDisabled) continue;
        const Vector pa = PosePoint(skeleton, ps[l.start]);
        const Vector pb = PosePoint(skeleton, ps[l.end]);
        const CapsuleFrame* frame = i < capsuleCount_ ? GetCapsuleFrame(i) : nullptr;
        if (!frame)
            r->SetColor(1.0f, 0.7f, 0.0f, 0.4f);
        else if (frame->isSibling)
            r->SetColor(0.2f, 0.8f, 0.4f, 0.4f);
        else
            r->SetColor(0.4f, 1.0f, 0.6f, 0.4f);
        if (l.flags & kLinkHighlighted) r->SetColor(1.0f, 1.0f, 1.0f, 0.7f);
        const float a[3] = {pa.x, pa.y, pa.z}, b[3] = {pb.x, pb.y, pb.z};
        r->DrawCapsuleBetween(a, b, l.radius);
        r->SetColor(1.0f, 1.0f, 1.0f, 0.4f);
        r->DrawWorldLine(a, b);
        if (!frame || frame->neighbourCount <= 0) continue;
        Matrix44 endJoint, parent;
        skeleton->GetJointWorldMatrix(&endJoint, ps[l.end].joint);
        skeleton->GetJointWorldMatrix(&parent, ps[l.start].parentJoint);
        const Vector& e = endJoint.row[3];
        const float from[3] = {e.x, e.y, e.z};
        const Vector* refs[2] = {&frame->referenceX, &frame->referenceY};
        for (int k = 0; k < 2; ++k) {
            Vector d;
            parent.transformDirection(d, *refs[k]);
            if (k == 0)
                r->SetColor(0.0f, 0.5f, 0.5f, 0.4f);
            else
                r->SetColor(0.5f, 0.0f, 0.5f, 0.4f);
            const float to[3] = {e.x + 0.03f * d.x, e.y + 0.03f * d.y, e.z + 0.03f * d.z};
            r->DrawWorldLine(from, to);
        }
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
