// libFuzzer entry over PHB images: the first byte chooses whether the image is converted back
// to big-endian and again after the check; the rest is the image. An image the check accepts
// has every shape of its kind 1, 2 and 8 objects built as a rigid shape on one body and as a
// cloth collision on a one-joint skeleton, and all of them freed again; then it is loaded into
// a physics instance on that skeleton (chains, clipping, wind groups), stepped and rebuilt.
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
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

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

void Build(RD::RigidBody* body, OneJoint& skeleton, const unsigned char* shape) {
    if (!shape) return;
    if (RD::Shape* s = C::CreateRigidShape(body, shape, nullptr, nullptr)) body->RemoveShape(s);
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
