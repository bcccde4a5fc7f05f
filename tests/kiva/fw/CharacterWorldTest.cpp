// The character proxy over the physics library's own world: the body it makes, the ground
// probe through the world's sphere cast against a real box.
#include <gtest/gtest.h>

#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterProxy.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include "../phy/PhyTestSupport.h"

namespace {

namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Vector;

class CharacterWorldTest : public phytest::WorldTest {
protected:
    RD::RigidBody* Block(const Vector& at, const Vector& half) {
        RD::RigidBody* body = world->CreateRigidBody();
        body->SetPosition(at);
        body->AddBoxShape(half)->SetCollisionGroup(1);
        return body;
    }
    void Settle() {
        world->Simulate(1.0f / 60.0f);
        world->FetchResults();
    }
};

TEST_F(CharacterWorldTest, TheBodyLandsOnTheFloorAndLeavesItPastTheEdge) {
    Block(Vector(0, -1, 0, 1), Vector(20, 1, 20, 0));  // floor top at y = 0
    C::CharacterProxy proxy(world);
    ASSERT_TRUE(proxy.CreateCapsule(0.5f, 0.8f, Vector(0, 0.9f, 0, 1)));
    ASSERT_NE(nullptr, proxy.GetBody());
    proxy.SetCollisionGroup(6);
    EXPECT_EQ(6, proxy.GetCollisionGroup());
    world->SetGroupPairCollision(6, 1, true);
    proxy.SetPosition(Vector(0, 0.4f, 0, 1));
    Settle();
    proxy.SettleOnGround();
    EXPECT_TRUE(proxy.HasFlag(C::CharacterProxy::kGrounded));
    EXPECT_NEAR(0.0f, proxy.GetPosition().y, 0.02f) << "resting on the floor";
    // Walking off the floor's edge at x = 20 leaves the ground.
    proxy.SetFlag(C::CharacterProxy::kMayLiftOff, false);
    proxy.SetFlag(C::CharacterProxy::kFallbackPlane, false);
    proxy.MoveTo(Vector(25, proxy.GetPosition().y, -8, 1));
    EXPECT_FALSE(proxy.HasFlag(C::CharacterProxy::kGrounded));
}

}  // namespace
