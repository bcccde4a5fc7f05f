// libFuzzer entry over PHB images: the first byte chooses whether the image is converted back
// to big-endian and again after the check; the rest is the image. An image the check accepts
// has every shape of its kind 1, 2 and 8 objects built as a rigid shape on one body and as a
// cloth collision on a one-joint skeleton, and all of them freed again; then it is loaded into
// a physics instance on that skeleton (chains, clipping, wind groups), stepped and rebuilt.
// A triangle-mesh shape that kept its block has a sphere and a box detected against it and a
// ray and a sphere cast across its box.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>
#include <Kiva/Engine/Kinet/Controller/BaseInstance.h>
#include <Kiva/Engine/Kinet/Controller/PhbResource.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/MeshCachedDetector.h>

namespace {

namespace K = Varn::Kiva::Engine::Kinet;
namespace C = K::Controller;
namespace RD = K::RigidDynamics;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Aabb = Varn::Kiva::Engine::Math::Aabb;

// Every joint is the origin.
struct OneJoint : C::IJointObjectProxy {
    std::int32_t FindJoint(const char* name) override { return name ? 0 : -1; }
    std::int32_t GetJointCount() override { return 1; }
    const char* GetJointName(std::int32_t) override { return "root"; }
    std::int32_t GetParentJoint(std::int32_t) override { return -1; }
    Matrix44* GetJointWorldMatrix(Matrix44* out, std::int32_t) override {
        out->setIdentity();
        return out;
    }
    Matrix44* GetJointWorldMatrixUnscaled(Matrix44* out, std::int32_t j) override { return GetJointWorldMatrix(out, j); }
    Vector* GetJointWorldPosition(Vector* out, std::int32_t) override {
        *out = Vector(0, 0, 0, 1);
        return out;
    }
    Matrix44* GetJointLocalMatrix(Matrix44* out, std::int32_t j) override { return GetJointWorldMatrix(out, j); }
    void SetJointTransform(std::int32_t, const Matrix44&, const Vector&) override {}
    void SaveJointTransforms() override {}
    void RestoreJointTransforms(bool) override {}
    void UpdateJoint(std::int32_t) override {}
    void UpdateJointSubtree(std::int32_t) override {}
    std::int32_t UpdateDirtyJoints() override { return 0; }
    Aabb* GetBounds(Aabb* out) override { return out; }
    void SetBounds(const Aabb&) override {}
    void* GetIKController() override { return nullptr; }
};

template <typename T>
T Read(const unsigned char* m, std::size_t at) {
    T v;
    std::memcpy(&v, m + at, sizeof v);
    return v;
}
const unsigned char* Follow(const unsigned char* field) {
    const std::int32_t v = Read<std::int32_t>(field, 0);
    return v ? field + v : nullptr;
}

RD::ShapePose PoseAt(const RD::ShapeData& shape, const Vector& at) {
    RD::ShapePose pose{};
    pose.matrix.setIdentity();
    pose.matrix[3] = at;
    pose.tolerance = 0.025f;
    RD::Detail::ComputeShapeBounds(shape, pose.matrix, pose.boundsMin, pose.boundsMax);
    return pose;
}

// Contacts and casts of a mesh shape's record at the identity pose, across its own box.
void Probe(const RD::ShapeData& mesh) {
    if (mesh.kind != RD::kTriangleMesh || !mesh.meshData) return;
    const Vector lo = mesh.params, hi = mesh.params2;
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a]) || std::fabs(lo[a]) > 1e6f || std::fabs(hi[a]) > 1e6f)
            return;
    const RD::ShapePose meshPose = PoseAt(mesh, Vector(0, 0, 0, 1));
    const Vector centre(0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z), 1.0f);
    const float size = std::fmin(std::fmax(0.25f * (hi.x - lo.x), 0.01f), 100.0f);
    RD::ShapeData other{};
    other.params = Vector(size, size, size, 0);
    RD::ContactPoint contacts[64];
    for (std::uint8_t kind : {RD::kSphere, RD::kBox}) {
        other.kind = kind;
        RD::Detail::DetectMeshContacts(other, 0, PoseAt(other, centre), mesh, 1, meshPose, nullptr, contacts, 64);
    }
    Vector dir(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.0f);
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (!(length > 1e-6f)) return;
    dir = Vector(dir.x / length, dir.y / length, dir.z / length, 0.0f);
    RD::Detail::MeshRayHit hits[64];
    std::uint32_t count = 0;
    const RD::Detail::MeshCastMode collect{64, true, false};
    RD::Detail::RaycastTriangleMesh(hits, mesh, length, lo, dir, meshPose, nullptr, collect, count);
    count = 0;
    RD::Detail::SpherecastTriangleMesh(hits, mesh, length, size, lo, dir, meshPose, nullptr, collect, count);
}

void Build(RD::RigidBody* body, OneJoint& skeleton, const unsigned char* shape) {
    if (!shape) return;
    if (RD::Shape* s = C::CreateRigidShape(body, shape, nullptr, nullptr)) {
        if (const RD::ShapeData* record = s->GetShapeData()) Probe(*record);
        body->RemoveShape(s);
    }
    delete C::CreateClothCollision(&skeleton, shape, 1.5f);
}

// The shapes of the checked image's objects of kinds 1, 2 (shape entries) and 8 (references).
void BuildAll(RD::RigidBody* body, const unsigned char* m) {
    OneJoint skeleton;
    const unsigned char* table = m + 60;
    const std::uint32_t objects = Read<std::uint32_t>(table, 4);
    const unsigned char* first = objects ? table + Read<std::int32_t>(table, 0) : nullptr;
    for (std::uint32_t i = 0; i < objects; ++i) {
        const unsigned char* o = Follow(first + 4 * std::size_t(i));
        if (!o) continue;
        const std::uint32_t kind = Read<std::uint32_t>(o, 0);
        if (kind != 1 && kind != 2 && kind != 8) continue;
        const unsigned char* list = o + 24;
        const std::uint32_t count = Read<std::uint32_t>(list, 4);
        if (!count) continue;
        const unsigned char* at = list + Read<std::int32_t>(list, 0);
        for (std::uint32_t e = 0; e < count; ++e)
            Build(body, skeleton, Follow(at + (kind == 8 ? 4 : 12) * std::size_t(e)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool roundTrip = data[0] & 1;
    // The image in a block of its own size, aligned as a resource keeps it.
    std::vector<Vector> block((size - 1) / sizeof(Vector) + 1);
    auto* image = reinterpret_cast<unsigned char*>(block.data());
    std::memcpy(image, data + 1, size - 1);
    if (!C::CheckPhbHeader(image, size - 1)) return 0;
    // A record of an unknown type stays as written, so a converted image may read differently
    // afterwards; an image its second check refuses is not used.
    if (roundTrip && (!C::ConvertPhbByteOrder(image, size - 1, 1) || !C::CheckPhbHeader(image, size - 1))) return 0;
    // A world of its own per input, so nothing outlives the call.
    RD::World world;
    if (!world.Initialize()) return 0;
    RD::RigidBody* body = world.CreateRigidBody();
    if (body) BuildAll(body, image);
    delete body;
    OneJoint skeleton;
    C::PhysicsInstance instance(nullptr);
    instance.SetJointProxy(&skeleton);
    if (instance.Load(image, size - 1, nullptr)) {
        instance.StepAll(1.0f / 30);
        instance.UpdateAllObjects(1.0f / 60);
        for (std::int32_t i = 0; i < instance.GetSlotCount(); ++i)
            if (C::BaseInstance* o = instance.GetObjectInstance(i)) o->GetJointIndices(nullptr, 0);
    }
    return 0;
}
