/*
 * Resolves particles for constraints, moves bone-driven targets and applies pins, nails and
 * springs to the particle records. Update takes a bone point into the target, and a later Solve or
 * SolveGroup reads it through ParticleRecord, which checks kind and index again each time. A pin
 * writes the position outright, while nails and springs measure from previousPosition and add
 * their correction to the accumulator. Pins and nails register with their owner and leave its list
 * on Release; a spring joins no list and just remembers its two ends. ConstContainer holds arrays
 * of them and runs their destructors by hand.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/ClothConstraints.h>

#include <cmath>
#include <initializer_list>
#include <new>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleChainObject.h>
#include <Kiva/Engine/Kinet/ClothDynamics/ChainObject.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

// The kind decides the cast, so it must be tested before static_cast: the two chain classes share
// the record type but are different classes.
ChainParticle* ParticleRecord(IObject* object, int particle) {
    if (!object || particle < 0 || particle >= object->GetParticleCount()) return nullptr;
    if (object->GetKind() == kChainObjectKind) return static_cast<ChainObject*>(object)->Particle(particle);
    if (object->GetKind() == kCapsuleChainObjectKind)
        return static_cast<CapsuleChainObject*>(object)->Particle(particle);
    return nullptr;
}

ChainParticle* ParticleArray(IObject* object, int& count) {
    count = 0;
    ChainParticle* first = nullptr;
    if (object && object->GetKind() == kChainObjectKind) {
        auto* chain = static_cast<ChainObject*>(object);
        // Testing the count first keeps an empty chain from asking for particle 0, which would log
        // an index error.
        if ((count = chain->GetParticleCount()) > 0) first = chain->Particle(0);
    } else if (object && object->GetKind() == kCapsuleChainObjectKind) {
        auto* chain = static_cast<CapsuleChainObject*>(object);
        if ((count = chain->GetParticleCount()) > 0) first = chain->Particle(0);
    }
    // count and pointer agree on return: a null array comes with count 0, so a loop over count
    // needs no null test of its own.
    if (!first) count = 0;
    return first;
}

namespace {

bool CheckParticle(IObject* object, int particle, const char* who) {
    if (object && particle >= 0 && particle < object->GetParticleCount()) return true;
    // A chain left empty by a refused block was reported then.
    if (object && object->GetKind() == kChainObjectKind && !static_cast<ChainObject*>(object)->HasBlock()) return false;
    // The same silence for a capsule chain without a block; a null object or a bad index in a
    // filled chain goes on to the warning.
    if (object && object->GetKind() == kCapsuleChainObjectKind &&
        !static_cast<CapsuleChainObject*>(object)->HasBlock())
        return false;
    Base::Misc::PrintWarning("%s::Attach: particle %d outside its object", who, particle);
    return false;
}

// Takes an offset given in the bone's own frame to world space. w is forced to 1 so that
// differences against particle positions with w 1 have w 0.
Vector BonePoint(IJointObjectProxy* skeleton, int bone, const Vector& offset) {
    Matrix44 m;
    skeleton->GetJointWorldMatrix(&m, bone);
    Vector p;
    m.transformPoint(p, offset);
    p.w = 1.0f;
    return p;
}

void DrawMarker(const Vector& p) {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    r->SetColor(1.0f, 0.753f, 0.753f, 0.376f);
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(p.x, p.y, p.z, 1.0f);
    // Half extents, so the box is 0.01 wide on each side.
    const float half[3] = {0.005f, 0.005f, 0.005f};
    r->DrawBox(&m.row[0].x, half);
}

}  // namespace

void PinConstraint::Release() {
    if (owner_) owner_->DetachConstraint(this);
    // Clearing the owner makes the destructor's further Release do nothing.
    owner_ = nullptr;
}

// externalTarget may be null; then the pin uses its own target_. Otherwise the pin reads and
// writes the caller's vector, which must live as long as the pin is in use.
bool PinConstraint::Attach(IObject* owner, int particle, Vector* externalTarget) {
    if (!CheckParticle(owner, particle, "PinConstraint")) return false;
    debugDraw_ = true;
    particle_ = particle;
    external_ = externalTarget;
    if (!owner->AttachConstraint(this)) return false;
    // Set after the owner has accepted the pin, so that a refused first Attach leaves nothing for
    // Release to detach.
    owner_ = owner;
    return true;
}

// Stores the binding without moving the target; the point follows the bone from the next Update or
// Reset.
void PinConstraint::SetBone(IJointObjectProxy* skeleton, const char* boneName, const Vector& localOffset) {
    skeleton_ = skeleton;
    bone_ = skeleton && boneName ? skeleton->FindJoint(boneName) : -1;
    offset_ = localOffset;
}

void PinConstraint::Update() {
    // Without a skeleton the target stays where the external vector's holder or Translate put it.
    if (!skeleton_) return;
    (external_ ? *external_ : target_) = BonePoint(skeleton_, bone_, offset_);
}

// Order matters within one particle: the pin discards what the accumulator gathered before this
// call, but a nail solved after it can add to it again.
void PinConstraint::Solve(IObject* owner) {
    ChainParticle* p = ParticleRecord(owner, particle_);
    if (!p) return;
    GetTarget(p->position);
    p->accumulator = Vector();
}

void PinConstraint::Translate(const Vector& offset) {
    Vector& t = external_ ? *external_ : target_;
    // w is shifted along with x, y and z, so the offset needs w 0 to keep a bone point's w at 1.
    for (int c = 0; c < 4; ++c) t[c] += offset[c];
}

void PinConstraint::DebugDraw() {
    if (!skeleton_) return;
    Vector t;
    GetTarget(t);
    DrawMarker(t);
}

void NailConstraint::Release() {
    if (owner_) owner_->DetachConstraint(this);
    owner_ = nullptr;
}

bool NailConstraint::Attach(IObject* owner, int particle, Vector* externalTarget, float restLength, float stiffness) {
    if (!CheckParticle(owner, particle, "NailConstraint")) return false;
    debugDraw_ = true;
    // Both flags are cleared so that a nail attached again doesn't pull towards a target
    // remembered from its former attachment.
    hasTarget_ = false;
    usePrevious_ = false;
    particle_ = particle;
    external_ = externalTarget;
    restLength_ = restLength;
    stiffness_ = stiffness;
    if (!owner->AttachConstraint(this)) return false;
    owner_ = owner;
    return true;
}

void NailConstraint::SetBone(IJointObjectProxy* skeleton, const char* boneName, const Vector& localOffset) {
    skeleton_ = skeleton;
    bone_ = skeleton && boneName ? skeleton->FindJoint(boneName) : -1;
    offset_ = localOffset;
}

// Keeps the target of the update before, which Solve then pulls towards. The first Update after
// Attach has no earlier point to save, so until the second one Solve uses the current point.
void NailConstraint::Update() {
    if (!skeleton_) return;
    if (hasTarget_) {
        previous_ = Point();
        usePrevious_ = true;
    }
    Point() = BonePoint(skeleton_, bone_, offset_);
    hasTarget_ = true;
}

// Pulls or pushes the particle along the line to the target until their distance is restLength_,
// in proportion to stiffness_.
void NailConstraint::Solve(IObject* owner) {
    ChainParticle* p = ParticleRecord(owner, particle_);
    if (!p) return;
    // The target of the former update is paired with the particle's previousPosition; a nail
    // without a skeleton reads its current point directly.
    const Vector& t = usePrevious_ ? previous_ : Point();
    const Vector a(p->previousPosition.x - t.x, p->previousPosition.y - t.y, p->previousPosition.z - t.z,
                   p->previousPosition.w - t.w);
    const float x = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // At zero distance there is no direction to push in, and 1 / x would not be finite.
    if (x == 0.0f) return;
    // k is negative when the particle is too far out. With a = (3, 0, 0), rest length 1 and
    // stiffness 0.5, k = 1/3 * -2 * 0.5 = -1/3 and the accumulator gets (-1, 0, 0), half of the
    // excess back towards the target.
    const float k = (1.0f / x) * (restLength_ - x) * stiffness_;
    for (int c = 0; c < 4; ++c) p->accumulator[c] += a[c] * k;
}

void NailConstraint::Translate(const Vector& offset) {
    Vector& t = Point();
    for (int c = 0; c < 4; ++c) t[c] += offset[c];
}

// Without an owner particlePosition is left as the caller passed it.
void NailConstraint::GetEndpoints(Vector& point, Vector& particlePosition) const {
    point = Point();
    if (owner_) owner_->GetParticlePosition(&particlePosition, particle_);
}

void NailConstraint::DebugDraw() {
    if (skeleton_) DrawMarker(Point());
}

// Both ends are checked before any field changes, so a refused call keeps the former state. The
// spring holds plain pointers, and both objects must outlive its use.
bool SpringConstraint::Attach(IObject* first, int firstParticle, IObject* second, int secondParticle,
                              float restLength, float stiffness) {
    if (!CheckParticle(first, firstParticle, "SpringConstraint") ||
        !CheckParticle(second, secondParticle, "SpringConstraint"))
        return false;
    debugDraw_ = true;
    first_ = first, firstParticle_ = firstParticle;
    second_ = second, secondParticle_ = secondParticle;
    restLength_ = restLength;
    stiffness_ = stiffness;
    return true;
}

void SpringConstraint::SolveGroup() {
    if (first_ == second_ && firstParticle_ == secondParticle_) return;
    ChainParticle* r = ParticleRecord(first_, firstParticle_);
    ChainParticle* q = ParticleRecord(second_, secondParticle_);
    if (!r || !q) return;
    // Points from the first particle to the second, which fixes the signs of the two updates
    // below.
    const Vector a(q->previousPosition.x - r->previousPosition.x, q->previousPosition.y - r->previousPosition.y,
                   q->previousPosition.z - r->previousPosition.z, q->previousPosition.w - r->previousPosition.w);
    const float x = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (x == 0.0f) return;
    const float k = (1.0f / x) * (restLength_ - x) * stiffness_;
    // Equal and opposite shares. With the ends 4 apart on x, rest length 3 and stiffness 0.5, k =
    // 1/4 * -1 * 0.5 = -0.125: the first gets +0.5 and the second -0.5, drawing them together.
    for (int c = 0; c < 4; ++c) {
        r->accumulator[c] -= a[c] * k;
        q->accumulator[c] += a[c] * k;
    }
}

void SpringConstraint::GetEndpoints(Vector& a, Vector& b) const {
    if (first_) first_->GetParticlePosition(&a, firstParticle_);
    if (second_) second_->GetParticlePosition(&b, secondParticle_);
}

void SpringConstraint::DebugDraw() {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r || !first_ || !second_) return;
    Vector a, b;
    GetEndpoints(a, b);
    r->SetColor(1.0f, 0.753f, 0.753f, 0.376f);
    Matrix44 m;
    // The end points are already world positions, so the line is drawn under identity; the spheres
    // then move by row 3 alone.
    m.setIdentity();
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    r->DrawLine(&m.row[0].x, pa, pb);
    for (const Vector* p : {&a, &b}) {
        m.row[3] = Vector(p->x, p->y, p->z, 1.0f);
        r->DrawSphere(&m.row[0].x, 0.005f);
    }
}

// A count of zero or less gives a valid container without an array, so null always means a refused
// allocation.
template <class T>
ConstContainer<T>* ConstContainer<T>::Create(int count) {
    auto* container = new ConstContainer();
    if (!container) {
        Base::Misc::PrintError("ConstContainer: no memory");
        return nullptr;
    }
    if (count > 0) {
        void* block = Allocate(sizeof(T) * std::size_t(count));
        if (!block) {
            Base::Misc::PrintError("ConstContainer: no memory for %d constraints", count);
            delete container;
            return nullptr;
        }
        container->items_ = static_cast<T*>(block);
        // The block is raw memory, so each element is constructed in place; count_ is set after
        // that, since Release destroys count_ elements.
        for (int i = 0; i < count; ++i) ::new (static_cast<void*>(&container->items_[i])) T();
        container->count_ = count;
    }
    return container;
}

// Destroying a pin or nail detaches it from its owner, which must happen before its memory is
// freed. The zeroed count lets the destructor call this again without destroying elements twice.
template <class T>
void ConstContainer<T>::Release() {
    for (int i = 0; i < count_; ++i) items_[i].~T();
    Free(items_);
    items_ = nullptr;
    count_ = 0;
}

// The member definitions live in this source file, so a container of another constraint type needs
// its own line here to link.
template class ConstContainer<PinConstraint>;
template class ConstContainer<NailConstraint>;
template class ConstContainer<SpringConstraint>;

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
