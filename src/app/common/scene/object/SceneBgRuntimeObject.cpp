// The battle space: the boundary mesh of the object's box or cylinder and the static body
// built on it.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Default/External/Kinet/CollisionUtils.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace CU = Varn::Kiva::Engine::Lay::Default::External::Kinet::CollisionUtils;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

namespace {
constexpr std::uint32_t kRoleBattle = 19;
}  // namespace

struct SceneBgRuntimeObject::Boundary {
    CU::ByteArray mesh;
};

SceneBgRuntimeObject::SceneBgRuntimeObject() = default;

// Releasing here means deleting the object also frees the body and the mesh bytes that
// createRigidBody made.
SceneBgRuntimeObject::~SceneBgRuntimeObject() {
    releaseRigidBody();
}

void SceneBgRuntimeObject::releaseRigidBody() {
    // The body goes before the mesh it was created from. Both pointers are cleared, so a repeated
    // call deletes nothing twice.
    delete body_;
    body_ = nullptr;
    delete boundary_;
    boundary_ = nullptr;
}

std::size_t SceneBgRuntimeObject::boundarySize() const {
    return boundary_ ? boundary_->mesh.GetCount() : 0;
}

const unsigned char* SceneBgRuntimeObject::boundaryData() const {
    // An empty mesh gives null, since element 0 may only be addressed when there is at least one
    // byte.
    return boundarySize() ? &boundary_->mesh[0] : nullptr;
}

void SceneBgRuntimeObject::setCollisionGroup(std::int32_t group) {
    collisionGroup = group;
    // The body takes only the low byte: group 258 is kept as 258 in the field but reaches the body
    // as 2.
    if (body_) body_->SetCollisionGroup(static_cast<std::uint8_t>(group));
}

void SceneBgRuntimeObject::createRigidBody(bool a, bool b, bool c) {
    releaseRigidBody();
    const Vector size = pendingBlock().size;
    float x = size.x, y = size.y;
    const float z = size.z;
    debugPrintf("createRigidBody(0) %f %f %f\n", x, y, z);
    if (x <= 0.00001f) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                         "バトルスペースの大きさが最小値を下回ったのでデフォルト値で強制的に初期化しました。");
        x = 10.0f;
    }
    if (y <= 0.00001f) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                         "バトルスペースの高さが最小値を下回ったのでデフォルト値で強制的に初期化しました。");
        y = 10.0f;
    }
    debugPrintf("createRigidBody(1) %f %f %f\n", x, y, z);

    boundary_ = new Boundary;
    const std::int32_t form = formCode();
    if (form == 2) {
        CU::BuildBoxMesh(boundary_->mesh, Vector(x, y, z, 0.0f), b, c, a);
    } else {
        // An unknown form is reported and still built as a cylinder, so the space has some
        // boundary.
        if (form != 3)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "バトルスペースの形状が不正です。");
        // y counts as half the height: with y at 10 the cylinder is given 20, and the body is
        // later set 10 above the object's position.
        CU::BuildCylinderMesh(boundary_->mesh, x, 2.0f * y, kCylinderSides, b, c, a);
    }

    Varn::Kiva::Engine::Kinet::RigidDynamics::World* world = Scene::physicsWorld();
    // Without a world the mesh stays, so boundaryData still serves it although there is no body.
    if (!world) return;
    body_ = CU::CreateTriangleMeshBody(world, boundary_->mesh);
    if (!body_) return;
    Matrix44 global;
    getPendingGlobalMatrix(&global);
    body_->SetPosition(Vector(global.row[3].x, global.row[3].y + y, global.row[3].z, 1.0f));
    body_->SetRotationMatrix(global);
    // A group set before the body existed was only stored, so it is applied now.
    body_->SetCollisionGroup(static_cast<std::uint8_t>(collisionGroup));
    if (a) {
        registered_ = 1;
        if (Scene* scene = Scene::getInstance()) scene->setBgFocus(handle());  // the scene's battle space
    }
}

}  // namespace vireo::scene
