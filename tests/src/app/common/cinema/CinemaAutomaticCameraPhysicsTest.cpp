// The generator's own collision queries over a physics world of boxes installed as the
// scene's world: a wall in front of the camera and a pillar beside the move.
#include <app/common/cinema/CinemaAutomaticCameraGenerator.h>
#include <app/common/scene/core/Scene.h>

#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <plat/os/Clock.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using vireo::cinema::AutoMatrix;
using vireo::cinema::AutoVector;
using vireo::cinema::CinemaAutomaticCameraGenerator;

AutoVector P(float x, float y, float z) { return AutoVector(x, y, z, 1.0f); }

class PhysicsFitting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Initialize());
        vireo::scene::Scene::setPhysicsWorld(&world);
    }
    void TearDown() override {
        vireo::scene::Scene::setPhysicsWorld(nullptr);
        for (RD::RigidBody* b : bodies) delete b;
        world.Finalize();
    }
    // A box of the group (11 answers mask 0x800, 1 answers mask 2).
    void Box(const AutoVector& centre, const AutoVector& half, std::uint8_t group) {
        RD::RigidBody* b = world.CreateRigidBody();
        ASSERT_NE(b, nullptr);
        RD::Shape* s = b->AddBoxShape(AutoVector(half.x, half.y, half.z, 0));
        s->SetCollisionGroup(group);
        b->SetCollisionGroup(group);
        b->SetPosition(centre);
        bodies.push_back(b);
    }
    void Settle() {
        world.Simulate(1.0f / 60);
        world.FetchResults();
    }
    plat::os::testing::ManualClock clock;
    RD::World world;
    std::vector<RD::RigidBody*> bodies;
    CinemaAutomaticCameraGenerator generator;  // the scene's own queries
};

TEST_F(PhysicsFitting, Wall) {
    Box(P(0, 1.5f, 2.0f), P(10, 5, 0.1f), 11);  // a wall across both sight lines
    Settle();
    AutoMatrix frame;
    frame.setIdentity();
    frame.row[3] = P(0, 1.5f, 0);
    AutoVector p0 = P(-1, 1.5f, 4), t0 = P(-1, 1.5f, 3), u0 = P(0, 1, 0);
    AutoVector p1 = P(1, 1.5f, 4), t1 = P(1, 1.5f, 3), u1 = P(0, 1, 0);
    EXPECT_EQ(generator.fitCameraMove(p0, t0, u0, p1, t1, u1, frame, P(0, 1.6f, 3)), 1);
    EXPECT_LT(p0.z, 1.95f);
    EXPECT_LT(p1.z, 1.95f);
    // In front of the wall the camera stays; behind it, it is pulled onto the wall.
    EXPECT_FLOAT_EQ(generator.pullInFront(P(0, 1.5f, 1), P(0, 1.5f, 0)).z, 1.0f);
    EXPECT_NEAR(generator.pullInFront(P(0, 1.5f, 4), P(0, 1.5f, 0)).z, 1.9f, 1e-3f);
}

TEST_F(PhysicsFitting, Pillar) {
    // Sight lines at z = 2 pass x / 2: the start and its 1/2 and 3/4 points are hidden.
    Box(P(-0.3f, 1.5f, 2.0f), P(0.9f, 3, 0.1f), 11);
    Settle();
    AutoMatrix frame;
    frame.setIdentity();
    frame.row[3] = P(0, 1.5f, 0);
    AutoVector p0 = P(-2, 1.5f, 4), t0 = P(-2, 1.5f, 3), u0 = P(0, 1, 0);
    AutoVector p1 = P(2, 1.5f, 4), t1 = P(2, 1.5f, 3), u1 = P(0, 1, 0);
    EXPECT_EQ(generator.fitCameraMove(p0, t0, u0, p1, t1, u1, frame, P(0, 1.6f, 3)), 3);
    EXPECT_NEAR(p0.x, 1.5f, 1e-4f);
}

TEST_F(PhysicsFitting, FloorsAnswerMaskTwoOnly) {
    Box(P(0, 0.95f, 3.0f), P(10, 0.05f, 2), 1);  // a floor slab, top at 1.0
    Settle();
    EXPECT_FLOAT_EQ(generator.pullInFront(P(0, 0.5f, 4), P(0, 1.5f, 0)).z, 4.0f);
    AutoMatrix frame;
    frame.setIdentity();
    frame.row[3] = P(0, 1.5f, 0);
    AutoVector p0 = P(0, 0.5f, 4), t0 = P(0, 0.5f, 3), u0 = P(0, 1, 0);
    AutoVector p1 = P(1, 1.5f, 0.5f), t1 = P(1, 1.5f, -0.5f), u1 = P(0, 1, 0);
    generator.fitCameraMove(p0, t0, u0, p1, t1, u1, frame, P(0, 1.6f, 3));
    // Found from below (normal down): both keys take the lower height, the slab's underside.
    EXPECT_NEAR(p0.y, 0.9f, 1e-3f);
    EXPECT_NEAR(p1.y, 0.9f, 1e-3f);
}

}  // namespace
