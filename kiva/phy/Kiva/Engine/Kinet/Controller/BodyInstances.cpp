/*
 * Turns the shape lists of resource records into rigid bodies, bounding volumes and ray cast
 * results. The overlap and static instances build one body per list entry on the first Enable,
 * keep the bodies through Disable, and move them to their joints in AdvanceTime. Their body and
 * joint arrays run parallel to the record's list, so an entry that yields nothing still takes a
 * slot. Clipping volumes are parsed once in the constructor and then widen the proxy's bounds in
 * each active step. Records are held as resolver handles and turned back into pointers at each
 * use.
 */
#include <Kiva/Engine/Kinet/Controller/BodyInstances.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Controller/PhbRecords.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

namespace Varn::Kiva::Engine::Kinet::Controller {
namespace {

namespace RD = RigidDynamics;
using Math::Vector;
using Matrix44 = Math::Matrix44;
using Phb::F;
using Phb::Follow;
using Phb::ListCount;
using Phb::ListRecord;
using Phb::ListRef;
using Phb::NameAt;
using Phb::Read;

constexpr std::uint8_t kOverlapGroup = 10;
constexpr std::uint8_t kStaticGroup = 9;
// Tag stored beside a body's owner pointer. Code here casts that pointer to BaseInstance once it
// sees this value, so whoever sets the tag must store a BaseInstance pointer with it.
constexpr std::uint16_t kControllerOwner = 2;

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// The translation is taken from m[3] with w forced to 1; the rotation is taken from the same
// matrix.
void Place(RD::RigidBody* body, const Matrix44& m) {
    body->SetPosition(Vector(m[3].x, m[3].y, m[3].z, 1.0f));
    body->SetRotationMatrix(m);
}

// A joint's matrix as rigid bodies take it: the world matrix without scale.
Matrix44 JointMatrix(IJointObjectProxy* proxy, std::int32_t joint) {
    Matrix44 m;
    proxy->GetJointWorldMatrixUnscaled(&m, joint);
    return m;
}

// The list holds plain pointers, so the bodies must be deleted before it is released. Null slots
// are harmless, as deleting null does nothing.
void DeleteAll(BodyList& bodies) {
    for (RD::RigidBody* b : bodies) delete b;
    bodies.Release();
}

}  // namespace

// ---- Overlap volumes

OverlapInstance::OverlapInstance(PhysicsInstance* owner, RD::World* world, IJointObjectProxy* proxy,
                                 const void* record, NodeMemoryPointer* resolver)
    : BaseInstance(kOverlapKind, owner),
      world_(world),
      proxy_(proxy),
      record_(0),
      resolver_(resolver ? resolver : &GetDumyPointer()) {
    // Set in the body and not in the initialiser list because record_ is declared before
    // resolver_, and members are initialised in declaration order.
    record_ = resolver_->ToOffset(record);
}

OverlapInstance::~OverlapInstance() {
    joints_.Release();
    DeleteAll(bodies_);
}

// The entry list starts 24 bytes into the record; a record that resolves to null counts as empty.
std::uint32_t OverlapInstance::EntryCount() const {
    const auto* r = static_cast<const unsigned char*>(resolver_->ToPointer(record_));
    return r ? ListCount(r + 24) : 0;
}

const char* OverlapInstance::GetEntryName(std::uint32_t i) const {
    const auto* r = static_cast<const unsigned char*>(resolver_->ToPointer(record_));
    if (!r || i >= ListCount(r + 24)) return "";
    // The name comes from the shape record the entry points to, not from the entry itself as in
    // StaticBodyInstance::GetEntryName.
    const unsigned char* shapeRecord = Follow(ListRecord(r + 24, 12, i));
    const char* name = shapeRecord ? NameAt(shapeRecord + 4) : nullptr;
    return name ? name : "";
}

// Switches at once: time and curve are ignored and no blend starts. The base class's enabled bit
// is not touched either, so ask IsLive and not IsEnabled.
void OverlapInstance::Enable(float, std::int32_t) {
    if (live_) return;
    // Equal counts mean that the bodies of an earlier build are still there and need only be
    // activated. After a release, or before the first build, the counts differ unless the list is
    // empty.
    if (EntryCount() == bodies_.Size()) {
        for (RD::RigidBody* b : bodies_)
            if (b) b->SetActive(true);
    } else {
        Build();
    }
    live_ = true;
}

void OverlapInstance::Disable(float, std::int32_t) {
    if (!live_) return;
    for (RD::RigidBody* b : bodies_)
        if (b) b->SetActive(false);
    live_ = false;
}

void OverlapInstance::EnableOutput(float, std::int32_t) {
    if (reporting_) return;
    reporting_ = true;
    for (RD::RigidBody* b : bodies_)
        if (b) b->SetBothSidesReport(true);
}

void OverlapInstance::DisableOutput(float, std::int32_t) {
    if (!reporting_) return;
    reporting_ = false;
    for (RD::RigidBody* b : bodies_)
        if (b) b->SetBothSidesReport(false);
}

void OverlapInstance::AdvanceTime(float step) {
    // Bodies move before the base class advances the clock, once per fixed step, and stay where
    // they are while output is off.
    if (reporting_) MoveToJoints();
    BaseInstance::AdvanceTime(step);
}

void OverlapInstance::DebugDraw() {
    for (RD::RigidBody* b : bodies_)
        if (b) b->DebugDraw(0xFFFFFFFFu);
}

// live_ is left alone. After a release, Enable returns at once on an instance that is still live,
// while on one that is not live it finds the counts unequal and builds.
void OverlapInstance::SetBodiesReleased(bool release) {
    if (release) {
        DeleteBodies();
    } else {
        Build();
    }
}

void OverlapInstance::DeleteBodies() {
    DeleteAll(bodies_);
    joints_.Release();
}

// Deletes the old bodies first, so it can be called again at any time. Without a record or a world
// it leaves the lists empty.
void OverlapInstance::Build() {
    DeleteBodies();
    const auto* r = static_cast<const unsigned char*>(resolver_->ToPointer(record_));
    if (!r || !world_) return;
    const std::uint32_t n = ListCount(r + 24);
    bodies_.Reserve(n);
    joints_.Reserve(n);
    const Vector unit(1.0f, 1.0f, 1.0f, 1.0f);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* entry = ListRecord(r + 24, 12, i);
        const unsigned char* shapeRecord = Follow(entry);
        RD::RigidBody* body = world_->CreateRigidBody();
        if (body) {
            // Cast to BaseInstance before storing, because ownerOf and GetOverlapInstance cast the
            // stored pointer back to exactly that type.
            body->SetOwner(static_cast<BaseInstance*>(this), kControllerOwner);
            if (shapeRecord)
                if (RD::Shape* shape = CreateRigidShape(body, shapeRecord, &unit, nullptr))
                    shape->SetCollisionGroup(kOverlapGroup);
            // The object stored here is what OnOverlap receives as self and casts to
            // OverlapInstance, so the two types must stay the same.
            RD::OverlapCallback& cb = body->Callback();
            cb.kind = 3;
            cb.object = this;
            cb.member = &OverlapInstance::OnOverlap;
            cb.adjustment = 0;
            // Volumes of one model share a user value and never pair with each other.
            body->SetShapeUserValue(owner_ ? owner_->GetOverlapUserValue() : 1);
            body->SetOverlapOnly(true);
            body->SetBothSidesReport(true);
            Place(body, Identity());
        }
        // An entry without a shape gets -1 to keep the indices aligned. Without a proxy the array
        // stays empty, and MoveToJoints then returns before reading it.
        if (proxy_) joints_.PushBack(shapeRecord ? proxy_->FindJoint(NameAt(shapeRecord + 8)) : -1);
        // Pushed even when creation returned null, so that body i keeps matching entry i; loops
        // over the list therefore test for null.
        bodies_.PushBack(body);
    }
    // The bodies were placed at the identity above; this brings them to their joints without
    // waiting for the next step.
    MoveToJoints();
}

void OverlapInstance::MoveToJoints() {
    if (!proxy_) return;
    for (std::size_t i = 0; i < joints_.Size() && i < bodies_.Size(); ++i) {
        if (joints_[i] < 0 || !bodies_[i]) continue;
        Place(bodies_[i], JointMatrix(proxy_, joints_[i]));
    }
}

// Passes an overlap on when both bodies belong to controller instances of different physics
// instances. Anything else is dropped, as is every event while the physics instance lacks a
// callback or its user pointer.
void OverlapInstance::OnOverlap(void* self, const RD::ContactEvent* event) {
    auto* me = static_cast<OverlapInstance*>(self);
    PhysicsInstance* physics = me->GetOwner();
    if (!physics || !physics->GetOverlapUser() || !physics->GetOverlapCallback()) return;
    auto ownerOf = [](const RD::RigidBody* body) -> BaseInstance* {
        return body && body->GetOwnerKind() == kControllerOwner ? static_cast<BaseInstance*>(body->GetOwner())
                                                                 : nullptr;
    };
    BaseInstance* own = ownerOf(event->own);
    BaseInstance* other = ownerOf(event->other);
    if (!own || !other || own == other || own->GetOwner() == other->GetOwner()) return;
    // A local record: the pointer handed to the callback is valid only during the call, so a
    // receiver that needs the data later must copy it.
    const OverlapRecord record{event->own, event->other, event->state};
    physics->GetOverlapCallback()(physics->GetOverlapUser(), &record);
}

OverlapInstance* OverlapContact::GetOverlapInstance(const OverlapRecord* record) {
    // Two tags are checked in turn: the body's owner kind before the cast to BaseInstance, then
    // the instance kind before the cast down to OverlapInstance.
    if (!record || !record->own || record->own->GetOwnerKind() != kControllerOwner) return nullptr;
    auto* owner = static_cast<BaseInstance*>(record->own->GetOwner());
    return owner && owner->GetKind() == kOverlapKind ? static_cast<OverlapInstance*>(owner) : nullptr;
}

void* OverlapContact::GetOverlapGameObject(const OverlapRecord* record) {
    OverlapInstance* instance = GetOverlapInstance(record);
    return instance && instance->GetOwner() ? instance->GetOwner()->GetOwnerGameObject() : nullptr;
}

void* OverlapContact::GetOtherGameObject(const OverlapRecord* record) {
    return record ? GetBodyGameObject(record->other) : nullptr;
}

// ---- Static bodies

StaticBodyInstance::StaticBodyInstance(PhysicsInstance* owner, RD::World* world, const void* record,
                                       IJointObjectProxy* proxy, NodeMemoryPointer* resolver)
    : BaseInstance(kStaticBodyKind, owner),
      world_(world),
      record_(0),
      resolver_(resolver ? resolver : &GetDumyPointer()),
      proxy_(proxy) {
    record_ = resolver_->ToOffset(record);
}

StaticBodyInstance::~StaticBodyInstance() {
    // Inside a destructor this virtual call runs this class's own Disable. It must come before
    // DeleteAll, since it deactivates bodies that still have to exist.
    Disable(0.0f, kCurveLinear);
    joints_.Release();
    shapes_.Release();
    DeleteAll(bodies_);
}

const unsigned char* StaticBodyInstance::Record() const {
    return static_cast<const unsigned char*>(resolver_->ToPointer(record_));
}

void StaticBodyInstance::Enable(float, std::int32_t) {
    if (live_) return;
    const unsigned char* r = Record();
    // Same test as in OverlapInstance::Enable: bodies kept through a Disable are reused, otherwise
    // the set is built anew.
    if ((r ? ListCount(r + 24) : 0) == bodies_.Size()) {
        for (RD::RigidBody* b : bodies_)
            if (b) b->SetActive(true);
    } else {
        Build();
    }
    live_ = true;
}

void StaticBodyInstance::Disable(float, std::int32_t) {
    if (!live_) return;
    for (RD::RigidBody* b : bodies_)
        if (b) b->SetActive(false);
    live_ = false;
}

void StaticBodyInstance::AdvanceTime(float step) {
    if (live_ && following_) MoveToJoints();
    BaseInstance::AdvanceTime(step);
}

void StaticBodyInstance::DebugDraw() {
    for (RD::RigidBody* b : bodies_)
        if (b) b->DebugDraw(0xFFFFFFFFu);
}

void StaticBodyInstance::DeleteBodies() {
    DeleteAll(bodies_);
    joints_.Release();
    shapes_.Release();
}

// Sets no pose on the bodies; MoveToJoints gives them one in the first live step with following
// on.
void StaticBodyInstance::Build() {
    DeleteBodies();
    const unsigned char* r = Record();
    if (!r || !world_) return;
    const std::uint32_t n = ListCount(r + 24);
    bodies_.Reserve(n);
    // The owner's scale is read here once for the whole build, and the shapes are created with the
    // sizes that result from it.
    const float s = owner_ ? owner_->GetScale() : 1.0f;
    const Vector scale(s, s, s, 1.0f);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* shapeRecord = Follow(ListRecord(r + 24, 12, i));
        RD::RigidBody* body = world_->CreateRigidBody();
        if (body && shapeRecord) {
            if (RD::Shape* shape = CreateRigidShape(body, shapeRecord, &scale, nullptr)) {
                shape->SetCollisionGroup(kStaticGroup);
                shape->SetLocalMatrix(Identity());  // the body carries the pose from now on
            }
        }
        if (proxy_) {
            joints_.PushBack(shapeRecord ? proxy_->FindJoint(NameAt(shapeRecord + 8)) : -1);
            // The shape is remembered as a handle, with 0 for none, so that MoveToJoints can read
            // its local pose again later.
            shapes_.PushBack(shapeRecord ? resolver_->ToOffset(shapeRecord) : 0);
        }
        bodies_.PushBack(body);
    }
}

void StaticBodyInstance::MoveToJoints() {
    if (!proxy_) return;
    for (std::size_t i = 0; i < joints_.Size() && i < bodies_.Size(); ++i) {
        if (joints_[i] < 0 || !bodies_[i] || !shapes_[i]) continue;
        const void* shape = resolver_->ToPointer(shapes_[i]);
        if (!shape) continue;
        // Build reset the shape's own local matrix to the identity, so the local pose is combined
        // with the joint here. Keeping it in both places would apply it twice.
        const Matrix44 local = ShapeLocalPose(shape), joint = JointMatrix(proxy_, joints_[i]);
        Matrix44 m;
        joint.multiply(m, local);
        Place(bodies_[i], m);
    }
}

// Works on the bodies that exist at the time of the call, so call it after Enable has built them.
// A later build starts again with group 9 and does not set the user data.
void StaticBodyInstance::SetUserDataAndGroups(void* userData, std::uint8_t coGroup) {
    for (RD::RigidBody* b : bodies_)
        if (b) b->SetUserData(userData);
    const unsigned char* r = Record();
    if (!r) return;
    const std::uint32_t n = ListCount(r + 24);
    for (std::uint32_t i = 0; i < n && i < bodies_.Size(); ++i) {
        const unsigned char* entry = ListRecord(r + 24, 12, i);
        if (!Follow(entry) || !bodies_[i] || !bodies_[i]->GetFirstShape()) continue;
        const char* name = NameAt(entry + 4);
        std::uint8_t group = kStaticGroup;
        // The comparison is case-sensitive and reads two letters: "cape" gives 11, while "ca"
        // alone and "Cape" keep 9.
        if (name && std::strlen(name) > 2) {
            if (!std::strncmp(name, "ca", 2)) group = 11;
            else if (!std::strncmp(name, "ik", 2)) group = 13;
            else if (!std::strncmp(name, "ex", 2)) group = 2;
            else if (!std::strncmp(name, "co", 2)) group = coGroup;
            else if (!std::strncmp(name, "bg", 2)) group = 17;
        }
        bodies_[i]->GetFirstShape()->SetCollisionGroup(group);
    }
}

const char* StaticBodyInstance::GetEntryName(std::uint32_t i) const {
    const unsigned char* r = Record();
    if (!r || i >= ListCount(r + 24)) return "";
    const char* name = NameAt(ListRecord(r + 24, 12, i) + 4);
    return name ? name : "";
}

// ---- Clipping volumes

ClippingInstance::ClippingInstance(PhysicsInstance* owner, IJointObjectProxy* proxy, const void* record,
                                   NodeMemoryPointer* resolver)
    : BaseInstance(kClippingKind, owner), proxy_(proxy), record_(0), resolver_(resolver ? resolver : &GetDumyPointer()) {
    // The list is read through the raw record pointer right here, so it must be readable during
    // construction. Joint lookups also happen this once, and later steps work from elements_
    // alone.
    record_ = resolver_->ToOffset(record);
    const auto* r = static_cast<const unsigned char*>(record);
    if (!r) return;
    const std::uint32_t n = ListCount(r + 24);
    elements_.Reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* s = ListRef(r + 24, i);
        // Skipped entries leave no element, so unlike the body lists an element's index need not
        // equal its entry's index.
        if (!s) continue;
        Element e{};
        e.type = Read<std::int32_t>(s, 0);
        // The image check vouches for a shape's fields only by its type: other types keep an
        // empty element and nothing past the type word is read.
        if (e.type < 1 || e.type > 5) {
            e.type = 0;
            e.joint = -1;
            elements_.PushBack(e);
            continue;
        }
        e.pose = ShapeLocalPose(s);
        e.joint = proxy_ ? proxy_->FindJoint(NameAt(s + 8)) : -1;
        const float w40 = F(s, 40);
        switch (e.type) {
        case 1:
            e.radius = Vector(w40, w40, w40, 0.0f);
            break;
        case 2: {
            // The stored values act as half sizes: 1, 2, 0.5 give the corners (-1, -2, -0.5) and
            // (1, 2, 0.5), still in the shape's own space.
            const Vector h(F(s, 40), F(s, 44), F(s, 48), 1.0f);
            e.a = Vector(-h.x, -h.y, -h.z, 1.0f);
            e.b = h;
            break;
        }
        case 3:
        case 4: {
            const float l = F(s, 44);
            // The axis is the shape's local Y, so a length of 2 puts the ends at y = -1 and y = 1.
            // They are stored after the pose has been applied, that is in joint space, and
            // UpdateBounds must not apply the pose to them again.
            e.pose.transformPoint(e.a, Vector(0.0f, -l / 2, 0.0f, 1.0f));
            e.pose.transformPoint(e.b, Vector(0.0f, l / 2, 0.0f, 1.0f));
            e.a.w = e.b.w = 1.0f;
            e.radius = Vector(w40, w40, w40, 0.0f);
            break;
        }
        case 5:
            e.a = Vector(-F(s, 40), -F(s, 44), -F(s, 48), 0.0f);
            e.b = Vector(F(s, 40), F(s, 44), F(s, 48), 0.0f);
            break;
        default:
            e.type = 0;
            break;
        }
        elements_.PushBack(e);
    }
}

void ClippingInstance::AdvanceTime(float step) {
    BaseInstance::AdvanceTime(step);
    if (active_) UpdateBounds();
}

// UpdateBounds only ever widens the box it gets from the proxy, so the bounds can shrink only
// after a reset like this one.
void ClippingInstance::ResetBounds() {
    if (!active_ || !proxy_) return;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Math::Aabb box;
    box.min = Vector(nan, nan, nan, nan);
    box.max = box.min;
    proxy_->SetBounds(box);
}

void ClippingInstance::UpdateBounds() {
    if (!proxy_) return;
    Matrix44 root, inverse;
    // Multiplying by the inverse of this matrix brings the volumes into its space. An element
    // whose joint is -1 fetches the same matrix, so its product is the identity up to rounding and
    // its pose alone places it.
    proxy_->GetJointWorldMatrix(&root, -1);
    root.inverseAffine(inverse);
    Math::Aabb box;
    proxy_->GetBounds(&box);
    // A NaN side takes the first value compared with it, so the empty box grows from nothing.
    auto widen = [&](const Vector& p) {
        for (int c = 0; c < 3; ++c) {
            // The isnan test is needed because a comparison with NaN is false. From an empty box,
            // x = 2 sets both sides to 2, and x = -1 then moves only the minimum.
            if (std::isnan(box.min[c]) || p[c] < box.min[c]) box.min[c] = p[c];
            if (std::isnan(box.max[c]) || p[c] > box.max[c]) box.max[c] = p[c];
        }
    };
    auto point = [](const Matrix44& m, const Vector& p) {
        Vector out;
        m.transformPoint(out, p);
        return out;
    };
    for (const Element& e : elements_) {
        if (e.type < 1 || e.type > 5) continue;
        Matrix44 joint, jr, m;
        proxy_->GetJointWorldMatrix(&joint, e.joint);
        inverse.multiply(jr, joint);
        jr.multiply(m, e.pose);
        switch (e.type) {
        case 1: {
            // Rotation does not change a sphere, so its centre, the pose's translation, goes
            // through jr and the radius is added along the axes.
            const Vector c = point(jr, e.pose[3]);
            widen(Vector(c.x - e.radius.x, c.y - e.radius.y, c.z - e.radius.z, 1.0f));
            widen(Vector(c.x + e.radius.x, c.y + e.radius.y, c.z + e.radius.z, 1.0f));
            break;
        }
        case 2:
        case 5:
            // The bits of k choose the corner: k = 5 takes b.x, a.y, b.z. All eight are needed,
            // since after a rotation any of them may be the outermost. For an ellipsoid this
            // bounds its enclosing box, which is never smaller than the ellipsoid.
            for (int k = 0; k < 8; ++k)
                widen(point(m, Vector(k & 1 ? e.b.x : e.a.x, k & 2 ? e.b.y : e.a.y, k & 4 ? e.b.z : e.a.z, 1.0f)));
            break;
        default:
            // Capsules and cylinders are bounded by a sphere at each end. That fits a capsule
            // exactly and encloses a cylinder's flat ends with some room to spare.
            for (const Vector* end : {&e.a, &e.b}) {
                const Vector c = point(jr, *end);
                widen(Vector(c.x - e.radius.x, c.y - e.radius.y, c.z - e.radius.z, 1.0f));
                widen(Vector(c.x + e.radius.x, c.y + e.radius.y, c.z + e.radius.z, 1.0f));
            }
            break;
        }
    }
    proxy_->SetBounds(box);
}

// ---- Wind groups and the IK ray cast

WindGroupInstance::WindGroupInstance(PhysicsInstance* owner, NodeMemoryPointer* resolver)
    : BaseInstance(kWindGroupKind, owner), resolver_(resolver ? resolver : &GetDumyPointer()) {}

// Keeps just the record's handle; the proxy is ignored and the element count stays 0.
void WindGroupInstance::Initialize(const void* record, IJointObjectProxy*) {
    count_ = 0;
    record_ = resolver_->ToOffset(record);
}

// The result is cleared before the other arguments are checked, so a call that returns early or
// finds nothing leaves no data from a previous cast. A null hit is handed straight back.
IKDynamics::IKRaycastHit* DefaultIKRaycast::Cast(IKDynamics::IKRaycastHit* hit, const IKDynamics::IKRayId*,
                                                 const Vector* origin, const Vector* direction, float length) {
    if (!hit) return hit;
    *hit = IKDynamics::IKRaycastHit();
    if (!world_ || !origin || !direction) return hit;
    RD::RaycastHit found;
    // The filter pointer is passed only while the filter is switched on, so a pointer given
    // together with off has no effect.
    world_->RaycastDirection(&found, origin, direction, mask_, length > 1e10f ? 1e10f : length,
                             filterOn_ ? filter_ : nullptr, 0, nullptr);
    // A shape index of -1 means that the ray met nothing, and hit then keeps its cleared state.
    if (found.shape == -1) return hit;
    hit->position = found.point;
    hit->normal = found.normal;
    hit->distance = found.distance;
    hit->body = found.body;
    hit->shape = found.shapeObject;
    hit->hit = 1;
    return hit;
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller
