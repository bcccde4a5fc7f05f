// Rigid shapes and cloth collisions from the shape records of a checked PHB image.
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>

#include <cstring>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CapsuleCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/EllipsoidCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/PlaneCollisions.h>
#include <Kiva/Engine/Kinet/ClothDynamics/SphereCollisions.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Controller/NodeMemoryPointer.h>
#include <Kiva/Engine/Kinet/Controller/PhbRecords.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RotationMath.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>

namespace Varn::Kiva::Engine::Kinet::Controller {
namespace {

namespace RD = RigidDynamics;
namespace Cloth = ClothDynamics;
using Math::Vector;
using Matrix44 = Math::Matrix44;

// Printed by CreateClothCollision for a record type outside its switch, such as a box (2) or a
// triangle mesh (10).
const char kClothTypeRefused[] = "クロス/ボーン物理で使用できないシェイプタイプが指定されています。\n";

using Phb::F;
using Phb::Follow;
using Phb::NameAt;
using Phb::Point3;
using Phb::Read;

// The record's local pose: rotation about x, then y, then z (the library's polynomial sine
// and cosine), the local position as the last row.
Matrix44 LocalPose(const unsigned char* s) {
    Matrix44 m = RD::Detail::EulerRows(Vector(F(s, 28), F(s, 32), F(s, 36), 0.0f));
    // Row 3 is filled after the rotation is built, so a point is turned about the shape's own
    // origin first and moved by the stored position second.
    m[3] = Point3(s, 16);
    return m;
}

// Sets w to 1 on the way in so that the translation row counts, and again on the result whatever
// the transform left there.
Vector Through(const Vector& p, const Matrix44& m) {
    Vector out;
    m.transformPoint(out, Vector(p.x, p.y, p.z, 1.0f));
    out.w = 1.0f;
    return out;
}

// A name the skeleton lacks gives index -1, for which the proxy still returns a matrix, so a
// collision with an unknown joint is placed from the proxy's root instead of failing.
Matrix44 JointMatrix(IJointObjectProxy* proxy, const char* name) {
    Matrix44 m;
    proxy->GetJointWorldMatrix(&m, proxy->FindJoint(name));
    return m;
}

// A, B and C of the record go to friction, push factor and push mode, bits unchanged.
void TakeAttributes(Cloth::ICollision* c, const unsigned char* s, std::size_t at) {
    // The place of these three words depends on the record type: 44 for a sphere, 48 for a
    // capsule, 52 for an ellipsoid, 40 for a plane, 60 for a two-joint capsule, 72 for a
    // three-point plane.
    c->friction = Read<float>(s, at);
    c->pushFactor = Read<float>(s, at + 4);
    c->pushMode = Read<std::uint32_t>(s, at + 8);
}

// The starting centre is the joint's world origin; the record's offset goes to BindJoint in joint
// space. scale multiplies the radius alone: a stored 0.5 with scale 2 gives 1.
Cloth::ICollision* MakeSphere(IJointObjectProxy* proxy, const unsigned char* s, float scale) {
    const char* joint = NameAt(s + 8);
    const Vector centre = JointMatrix(proxy, joint)[3];
    const Vector local = Point3(s, 16);
    const float radius = F(s, 40) * scale;
    if (s[56]) {
        auto* c = new Cloth::InsideSphereCollision(Vector(centre.x, centre.y, centre.z, 1.0f), radius);
        if (!c) return nullptr;
        TakeAttributes(c, s, 44);
        c->BindJoint(proxy, joint, local);
        return c;
    }
    auto* c = new Cloth::SphereCollision(Vector(centre.x, centre.y, centre.z, 1.0f), radius);
    if (!c) return nullptr;
    TakeAttributes(c, s, 44);
    c->BindJoint(proxy, joint, local);
    return c;
}

// Serves type 3, whose two ends hang on one joint, and type 11, which names a joint for each end.
// The constructor takes the ends in world space, BindJoints takes them in joint space.
Cloth::ICollision* MakeCapsule(IJointObjectProxy* proxy, bool inside, const char* nameA, const Vector& localA,
                               const char* nameB, const Vector& localB, float radius, const unsigned char* s,
                               std::size_t attributes) {
    const Vector a = Through(localA, JointMatrix(proxy, nameA));
    const Vector b = Through(localB, JointMatrix(proxy, nameB));
    if (inside) {
        auto* c = new Cloth::InsideCapsuleCollision(a, b, radius);
        if (!c) return nullptr;
        TakeAttributes(c, s, attributes);
        c->BindJoints(proxy, nameA, localA, nameB, localB);
        return c;
    }
    auto* c = new Cloth::CapsuleCollision(a, b, radius);
    if (!c) return nullptr;
    TakeAttributes(c, s, attributes);
    c->BindJoints(proxy, nameA, localA, nameB, localB);
    return c;
}

Cloth::ICollision* MakePlane(IJointObjectProxy* proxy, const unsigned char* s, bool lock, bool drawSize) {
    const char* joint = NameAt(s + 8);
    const Matrix44 pose = LocalPose(s);
    const Vector point = Point3(s, 16);
    // The normal is the y axis after the record's rotation, so a record with zero angles faces
    // along (0, 1, 0) of its joint.
    const Vector normal(pose[1].x, pose[1].y, pose[1].z, 0.0f);
    Cloth::PlaneCollision* c = lock ? new Cloth::LockPlaneCollision(Vector(0, 0, 0, 0), Vector(0, 1, 0, 0))
                                    : new Cloth::PlaneCollision(Vector(0, 0, 0, 0), Vector(0, 1, 0, 0));
    if (!c) return nullptr;
    c->BindJoint(proxy, joint, point, normal);
    if (drawSize) c->SetDrawSize(F(s, 56));
    // A type 8 record always comes here with lock set, and the image check covers only its common
    // 40 bytes, so nothing may be read from 40 onwards for it.
    if (!lock) TakeAttributes(c, s, 40);
    return c;
}

// A name of at least three characters ending in "_w" marks the collision as switchable.
void MarkSwitch(Cloth::ICollision* c, const unsigned char* s) {
    const char* name = NameAt(s + 4);
    if (!name) return;
    const std::size_t n = std::strlen(name);
    // The length test also keeps n - 2 from wrapping. "a_w" is marked, a bare "_w" is not.
    if (n >= 3 && name[n - 2] == '_' && name[n - 1] == 'w') c->switchMarker = 'w';
}

}  // namespace

// Built on the first call and shared by later callers, who must not delete it.
DumyPointer& GetDumyPointer() {
    static DumyPointer resolver;
    return resolver;
}

RD::Shape* CreateRigidShape(RD::RigidBody* body, const void* shape, const Vector* scale,
                            NodeMemoryPointer* resolver) {
    if (!body || !shape) return nullptr;
    const auto* s = static_cast<const unsigned char*>(shape);
    // No scale means 1 on each axis. In the switch below, only the capsule and the mesh use it.
    const Vector k = scale ? *scale : Vector(1, 1, 1, 1);
    RD::Shape* made = nullptr;
    switch (Read<std::uint32_t>(s, 0)) {
    case 1: made = body->AddSphereShape(F(s, 40)); break;
    case 2: made = body->AddBoxShape(Vector(F(s, 40), F(s, 44), F(s, 48), 0.0f)); break;
    // A capsule has to stay round, so x alone scales both measures: 0.5 and 2 with k.x = 3 become
    // 1.5 and 6.
    case 3: made = body->AddCapsuleShape(F(s, 40) * k.x, F(s, 44) * k.x); break;
    case 4: made = body->AddCylinderShape(F(s, 40), F(s, 44)); break;
    // The plane faces y in its own space; the record's rotation reaches it through SetLocalMatrix
    // below.
    case 7: made = body->AddPlaneShape(Vector(0, 1, 0, 0)); break;
    case 10: {
        // A zero reference means the record has no mesh; leaving here adds nothing to the body.
        const unsigned char* block = Follow(s + 40);
        if (!block) return nullptr;
        // The block's own size bounds its check; the image check kept it inside the image.
        const std::size_t size = Read<std::uint32_t>(block, 8);
        made = body->AddTriangleMeshShape(block, nullptr, k, resolver ? resolver->MeshMapper() : nullptr, size);
        break;
    }
    default: return nullptr;
    }
    if (made) made->SetLocalMatrix(LocalPose(s));
    return made;
}

// Returns an object made with new that nothing here keeps, or null. scale multiplies radii and
// lengths of types 1, 3 and 11; stored positions are passed on unscaled.
Cloth::ICollision* CreateClothCollision(IJointObjectProxy* proxy, const void* shape, float scale) {
    if (!proxy || !shape) return nullptr;
    const auto* s = static_cast<const unsigned char*>(shape);
    Cloth::ICollision* made = nullptr;
    switch (Read<std::uint32_t>(s, 0)) {
    case 1: made = MakeSphere(proxy, s, scale); break;
    case 3: {
        const Matrix44 pose = LocalPose(s);
        // Half the length to each side along local y: a stored 4 with scale 0.5 puts the ends at y
        // = 1 and y = -1 before the pose is applied.
        const float h = F(s, 44) * 0.5f * scale;
        const char* joint = NameAt(s + 8);
        made = MakeCapsule(proxy, s[60] != 0, joint, Through(Vector(0, h, 0, 1), pose), joint,
                           Through(Vector(0, -h, 0, 1), pose), F(s, 40) * scale, s, 48);
        break;
    }
    case 5: {
        Matrix44 frame = LocalPose(s);
        // Each axis row is stretched by its own radius, so the frame carries a unit sphere to the
        // ellipsoid; row 3 keeps the centre.
        for (int r = 0; r < 3; ++r) {
            const float radius = F(s, 40 + 4 * std::size_t(r));
            frame[r] = Vector(frame[r].x * radius, frame[r].y * radius, frame[r].z * radius, frame[r].w);
        }
        const char* joint = NameAt(s + 8);
        if (s[64]) {
            auto* c = new Cloth::InsideEllipsoidCollision(frame);
            if (c) c->BindJoint(proxy, joint, frame);
            made = c;
        } else {
            auto* c = new Cloth::EllipsoidCollision(frame);
            if (c) c->BindJoint(proxy, joint, frame);
            made = c;
        }
        if (made) TakeAttributes(made, s, 52);
        break;
    }
    // In byte 52, bit 0 asks for the locking plane and bit 1 says that a draw size follows at 56,
    // which the image check covers only when that bit is set.
    case 7: made = MakePlane(proxy, s, (s[52] & 1) != 0, (s[52] & 2) != 0); break;
    case 8: made = MakePlane(proxy, s, true, false); break;
    case 11:
        made = MakeCapsule(proxy, (s[72] & 1) != 0, NameAt(s + 8), Point3(s, 16), NameAt(s + 40), Point3(s, 44),
                           F(s, 56) * scale, s, 60);
        break;
    case 12: {
        auto* c = new Cloth::ThreePointPlaneCollision((s[84] & 2) != 0);
        if (c) {
            TakeAttributes(c, s, 72);
            c->BindJoints(proxy, NameAt(s + 8), Point3(s, 16), NameAt(s + 40), Point3(s, 44), NameAt(s + 56),
                          Point3(s, 60));
        }
        made = c;
        break;
    }
    default: Base::Misc::PrintError("%s", kClothTypeRefused); return nullptr;
    }
    if (made) MarkSwitch(made, s);
    return made;
}

Matrix44 ShapeLocalPose(const void* shape) { return LocalPose(static_cast<const unsigned char*>(shape)); }

// Makes a shape from the first one found in an object of kind 1. The image must be writable,
// because checking a big-endian image converts it in place.
RD::Shape* CreateShapeFromPhb(RD::RigidBody* body, void* image, std::size_t size, const Vector* scale,
                              NodeMemoryPointer* resolver) {
    auto* m = static_cast<unsigned char*>(CheckPhbHeader(image, size));
    if (!m) return nullptr;
    const unsigned char* table = m + 60;
    const std::uint32_t objects = Read<std::uint32_t>(table, 4);
    // Offsets count from the field that holds them: the table sits at 60, so a stored 8 puts the
    // first reference at 68.
    const unsigned char* first = table + Read<std::int32_t>(table, 0);
    for (std::uint32_t i = 0; i < objects; ++i) {
        const unsigned char* o = Follow(first + 4 * std::size_t(i));
        if (!o || Read<std::uint32_t>(o, 0) != 1 || !o[12]) continue;
        const unsigned char* list = o + 24;
        const std::uint32_t entries = Read<std::uint32_t>(list, 4);
        // An empty list's offset may point anywhere, so it must not be followed.
        if (entries == 0) continue;
        const unsigned char* entry = list + Read<std::int32_t>(list, 0);
        for (std::uint32_t e = 0; e < entries; ++e) {
            const unsigned char* shape = Follow(entry + 12 * std::size_t(e));
            // The first shape present decides the result: if its type is refused, null is returned
            // and later entries are not tried.
            if (shape) return CreateRigidShape(body, shape, scale, resolver ? resolver : &GetDumyPointer());
        }
    }
    return nullptr;
}

}  // namespace Varn::Kiva::Engine::Kinet::Controller
