// Riding a carrier on actors of a test scene: getting on and off, the carried-layout commands
// of mode 'c' and the refusal of carriers that would close the rider chain.
#include <Kiva/Engine/Kinet/Controller/PhysicsHost.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>

#include <chrono>
#include <future>
#include <memory>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

class ActorRideTest : public SceneTest {
protected:
    SceneActor* make() {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        actors_.push_back(a->handle());
        if (!a->fsmContext) a->createFsmContext();
        return a;
    }
    void TearDown() override {
        scene_->lock(Scene::kObjectTableLock);
        for (std::int32_t h : actors_) scene_->removeObject(h);
        scene_->unlock(Scene::kObjectTableLock);
        takePosted();
        SceneTest::TearDown();
    }
    // The carried-layout commands (205) posted: (object, v, w).
    std::vector<std::vector<std::int32_t>> layoutCommands() {
        std::vector<std::vector<std::int32_t>> out;
        const std::vector<SceneCommand> listed = scene_->listedCommands(0);
        for (std::size_t i = seen205_; i < listed.size(); ++i)
            if (listed[i].id == 205) out.push_back({listed[i].arg(0), listed[i].arg(2), listed[i].arg(3)});
        seen205_ = listed.size();
        return out;
    }
    std::size_t seen205_ = 0;
    std::vector<std::int32_t> actors_;
};

TEST_F(ActorRideTest, GettingOnSuspendsTheCarrierAndGettingOffReleasesItUpright) {
    SceneActor* carrier = make();
    SceneActor* rider = make();
    rider->setPosition(Varn::Kiva::Engine::Math::Vector(3.0f, 1.0f, 4.0f, 1.0f), false);
    rider->setCarrier(carrier->handle(), false, 'c');
    EXPECT_EQ(rider->ridingTarget, carrier->handle());
    EXPECT_EQ(carrier->rider, rider->handle());
    EXPECT_NE(carrier->fsmContext->flags() & ActorFsmContext::kFlagSuspended, 0u);
    EXPECT_EQ(rider->actionController->linkedPart, carrier->actionController->getPart(0));
    EXPECT_EQ(carrier->getWorldPosition().x, 3.0f);  // the carrier takes the rider's place
    SceneActorActionPlayer* carrierMain = carrier->actionController->mainPart;
    EXPECT_TRUE(carrierMain->collisionGroupOverridden());
    EXPECT_EQ(carrierMain->collisionGroup(), 16);
    EXPECT_EQ(layoutCommands(), (std::vector<std::vector<std::int32_t>>{{carrier->handle(), -1, 1}}));

    rider->requestFlags |= 1u << 31;
    rider->setCarrier(-1, false, 0);
    EXPECT_EQ(rider->ridingTarget, -1);
    EXPECT_EQ(carrier->rider, -1);
    EXPECT_EQ(carrier->fsmContext->flags() & ActorFsmContext::kFlagSuspended, 0u);
    EXPECT_FALSE(carrierMain->collisionGroupOverridden());
    EXPECT_EQ(carrierMain->collisionGroup(), 6) << "its own group again";
    EXPECT_EQ(rider->actionController->linkedPart, nullptr);
    EXPECT_EQ(rider->requestFlags & (1u << 31), 0u);
    EXPECT_EQ(rider->objectPendingMatrix()[1].y, 1.0f);
    EXPECT_EQ(rider->objectPendingMatrix()[1].x, 0.0f);
    EXPECT_EQ(rider->actionController->getOwnerTuningB3(), 0.0f);  // the fall starts at height 0
    EXPECT_EQ(layoutCommands(), (std::vector<std::vector<std::int32_t>>{{carrier->handle(), 0, 0x10001}}));
    // Other modes post no layout commands.
    rider->setCarrier(carrier->handle(), false, 'z');
    rider->setCarrier(-1, false, 0);
    EXPECT_TRUE(layoutCommands().empty());
}

// The rider's two rays in the application's physics world: getting off lands 0.3 short of a
// wall between the carrier and the rider; getting on with the snap puts the rider (and the
// carrier that takes its place) on the ground within 10 below.
TEST_F(ActorRideTest, GettingOffStopsShortOfAWallAndGettingOnSnapsToTheGround) {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
    auto host = std::make_unique<Varn::Kiva::Engine::Kinet::Controller::PhysicsHost>();
    ASSERT_TRUE(host->Initialize());
    host->GetWorld()->SetGravity(Vector(0, 0, 0, 0));
    Scene::setPhysicsWorld(host->GetWorld());
    auto box = [&](Vector at, Vector half, std::uint8_t group) {
        RD::RigidBody* b = host->GetWorld()->CreateRigidBody();
        b->AddBoxShape(half)->SetCollisionGroup(group);
        b->SetPosition(at);
        return b;
    };
    RD::RigidBody* wall = box(Vector(0.9f, 0, 0, 1), Vector(0.1f, 2, 2, 0), 18);  // its face at x = 1
    RD::RigidBody* ground = box(Vector(5, 0, 0, 1), Vector(2, 0.5f, 2, 0), 1);    // its top at y = 0.5
    host->OnFrame(10000);

    SceneActor* carrier = make();
    SceneActor* rider = make();
    rider->setCarrier(carrier->handle(), false, 'z');
    // The rider leaves at the origin, the carrier stands 2 away: the wall is 1 from the carrier.
    carrier->setPosition(Vector(2, 0, 0, 1), false);
    rider->setCarrier(-1, false, 0);
    EXPECT_NEAR(1.3f, rider->getWorldPosition().x, 1e-4f);
    EXPECT_NEAR(1.3f, rider->objectPendingMatrix()[3].x, 1e-4f);
    // Nothing between: where it sat.
    rider->setCarrier(carrier->handle(), false, 'z');
    carrier->setPosition(Vector(-2, 0, 0, 1), false);
    rider->setCarrier(-1, false, 0);
    EXPECT_EQ(0.0f, rider->getWorldPosition().x);

    rider->setPosition(Vector(5, 3, 0, 1), false);
    rider->setCarrier(carrier->handle(), true, 'z');
    EXPECT_NEAR(0.5f, carrier->getWorldPosition().y, 1e-4f);
    EXPECT_NEAR(5.0f, carrier->getWorldPosition().x, 1e-4f);
    rider->setCarrier(-1, false, 0);
    // No ground within 10: the positions stay.
    rider->setPosition(Vector(5, 20, 0, 1), false);
    rider->setCarrier(carrier->handle(), true, 'z');
    EXPECT_EQ(20.0f, carrier->getWorldPosition().y);
    rider->setCarrier(-1, false, 0);

    delete wall;
    delete ground;
    Scene::setPhysicsWorld(nullptr);
}

TEST_F(ActorRideTest, ACarrierDestroyedUnderItsRiderTakesItsMainPartOutOfTheRidersHands) {
    SceneActor* carrier = make();
    SceneActor* rider = make();
    rider->setCarrier(carrier->handle(), false, 'z');
    ASSERT_NE(rider->actionController->linkedPart, nullptr);
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(carrier->handle());
    scene_->unlock(Scene::kObjectTableLock);
    actors_.erase(actors_.begin());
    EXPECT_EQ(rider->actionController->linkedPart, nullptr);
    rider->actionController->updateParts(16, 16);  // nothing reaches the freed part
    rider->actionController->stopAllActions();
    EXPECT_EQ(rider->getCarrierActor(), nullptr);
}

TEST_F(ActorRideTest, ADeadOrLoopingCarrierIsRefusedAndTheChainStaysWalkable) {
    SceneActor* a = make();
    SceneActor* b = make();
    SceneActor* c = make();
    a->setCarrier(12345, false, 'z');
    EXPECT_EQ(a->ridingTarget, -1);

    a->setCarrier(a->handle(), false, 'z');  // itself
    EXPECT_EQ(a->ridingTarget, -1);
    EXPECT_EQ(a->rider, -1);
    b->setCarrier(a->handle(), false, 'z');  // b rides a
    c->setCarrier(b->handle(), false, 'z');  // c rides b
    a->setCarrier(c->handle(), false, 'z');  // a on c would close the chain
    EXPECT_EQ(a->ridingTarget, -1);
    EXPECT_EQ(c->rider, -1);
    EXPECT_EQ(count(screenText(), "cannot ride"), 2u);

    auto walked = std::async(std::launch::async, [a, b, c] {
        return a->getRootState() + b->getRootState() + c->getRootState() + (a->markCarrierChain() != nullptr);
    });
    EXPECT_EQ(walked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    walked.get();
}

}  // namespace
}  // namespace vireo::scene::test
