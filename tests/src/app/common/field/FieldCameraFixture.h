// A scene with the heroine as a plain scene object at the origin facing +Z, the player
// controller holding her handle and a fresh field camera; optionally a physics world of the
// application for the camera's probes. Everything goes back afterwards.
#pragma once
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/camera/CameraMath.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "SceneFixture.h"

namespace vireo::field::test {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

struct PhysicsHeap : Varn::Kiva::Engine::Kinet::Base::Memory::IMemoryAllocator {
    void* Allocate(std::size_t size) override { return Take(16, size); }
    void* AllocateAligned(std::size_t alignment, std::size_t size) override { return Take(alignment, size); }
    void* AllocateAlignedSecondary(std::size_t alignment, std::size_t size) override { return Take(alignment, size); }
    void Free(void* block) override { std::free(block); }
    static void* Take(std::size_t alignment, std::size_t size) {
        void* p = nullptr;
        return posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, size ? size : 1) ? nullptr
                                                                                                          : p;
    }
};

inline Matrix44 placed(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(x, y, z, 1.0f);
    return m;
}

inline bool near(const Matrix44& a, const Matrix44& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.row[r][c] - b.row[r][c]) > tolerance) return false;
    return true;
}

class FieldCameraTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        player_ = PlayerController::create();
        hero_ = scene_->createObject(scene::kSceneObjectNull);
        scene_->findObject(hero_)->setMatrix(placed(0, 0, 0), 0, 1);
        player_->setPlayer(0, hero_, -1, -1);
        camera_ = FieldCameraController::create();
    }
    void TearDown() override {
        FieldCameraController::destroy();
        PlayerController::destroy();
        for (RD::RigidBody* b : bodies_) delete b;
        bodies_.clear();
        SceneTest::TearDown();
        if (world_) {
            scene::Scene::setPhysicsWorld(nullptr);
            delete world_;
            world_ = nullptr;
            Varn::Kiva::Engine::Kinet::SetMemoryAllocator(nullptr);
        }
    }
    // The application's physics world for the probes (before start, so the camera's bodies go in).
    void makeWorld() {
        Varn::Kiva::Engine::Kinet::SetMemoryAllocator(&heap_);
        world_ = new RD::World();
        ASSERT_TRUE(world_->Initialize());
        scene::Scene::setPhysicsWorld(world_);
    }
    // A box of half extents h at p in collision group g; the world steps once so queries see it.
    void addBox(const Vector& p, const Vector& h, std::uint8_t group) {
        RD::RigidBody* b = world_->CreateRigidBody();
        b->AddBoxShape(h);
        b->SetCollisionGroup(group);
        b->SetPosition(p);
        b->SetActive(true);
        bodies_.push_back(b);
        world_->Simulate(1.0f / 30.0f);
        world_->FetchResults();
    }
    void moveHero(float x, float y, float z) { scene_->findObject(hero_)->setMatrix(placed(x, y, z), 0, 1); }
    // One frame of 1/30 s with the heroine where she is.
    FieldCameraRequest frame(std::uint32_t flags = 0, float vertical = 0.0f, float horizontal = 0.0f) {
        FieldCameraRequest r;
        Vector p;
        scene::api::GetObjectPosition(hero_, &p);
        r.playerPosition = p;
        r.flags = flags;
        r.verticalStick = vertical;
        r.horizontalStick = horizontal;
        return r;
    }
    void start() { camera_->start(placed(0, 0, 0), 1.0f); }
    Matrix44 cameraMatrix() {
        Matrix44 m;
        camera_->getCameraMatrix(&m, nullptr);
        return m;
    }

    PlayerController* player_ = nullptr;
    FieldCameraController* camera_ = nullptr;
    std::int32_t hero_ = -1;
    PhysicsHeap heap_;
    RD::World* world_ = nullptr;
    std::vector<RD::RigidBody*> bodies_;
};

// A two- or more-point vertex rail along z from the heroine's side: the eye rides at height
// eyeY at x = eyeX, looking at the guide's points.
struct VertexRail {
    std::vector<Vector> eye, aim, guide;
    FieldRailVertices list() const {
        FieldRailVertices v;
        v.eye = eye.data();
        v.aim = aim.data();
        v.guide = guide.data();
        v.count = std::int32_t(guide.size());
        return v;
    }
    static VertexRail along(std::int32_t n, float eyeX, float eyeY, float eyeZ) {
        VertexRail r;
        for (std::int32_t i = 0; i < n; ++i) {
            const float z = -10.0f + 20.0f * float(i) / float(n > 1 ? n - 1 : 1);
            r.eye.push_back(Vector(eyeX, eyeY, z + eyeZ, 1.0f));
            r.aim.push_back(Vector(0.0f, 1.0f, z, 1.0f));
            r.guide.push_back(Vector(0.0f, 0.0f, z, 1.0f));
        }
        return r;
    }
};

}  // namespace vireo::field::test
