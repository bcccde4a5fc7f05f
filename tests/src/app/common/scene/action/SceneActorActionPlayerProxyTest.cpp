// The action player's character proxy over a real engine actor and the physics library's own
// world: its creation, the small proxy operations, the jump speed and the engine actor's
// hooks as far as they reach the proxy and the physics state.
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/CharacterController.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>

#include <cmath>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace C = Eng::Fw::SceneObject::Controllers;
namespace RD = Eng::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Vector;
using Proxy = SceneActorCharacterProxy;

// Takes the place of the engine's log callback while a test runs. It drops both arguments, so what
// the engine logs through it doesn't reach the test output.
int quiet(const char*, int) {
    return 0;
}

// Wires one scene actor, one action controller and one engine actor together by hand. Ownership is
// split: the controller and its parts are members and outlive TearDown, while the engine actor and
// the bodies are raw pointers that TearDown must delete. A proxy is not part of the setup; tests
// that need one call withProxy().
class PlayerProxyTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The callback is global to the process, so the previous one is kept here and put back in
        // TearDown; otherwise later tests would run silenced too.
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &quiet;
        ASSERT_TRUE(world_.Initialize());
        // Group 6 is what withProxy() gives the proxy and group 1 is what the teleport test gives
        // its floor, so this pair must be enabled for the two to meet.
        world_.SetGroupPairCollision(6, 1, true);
        owner_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(owner_, nullptr);
        // The fixture's controller points at the scene actor, but the actor's own actionController
        // is left as it was. A test that reaches the player through the scene API has to swap that
        // pointer itself.
        controller_.owner = owner_;
        controller_.ownerHandle = owner_->handle();
        engineActor_ = new Eng::Fw::SceneObject::Actor("hero", 1, nullptr);
        player_ = controller_.getPart(0);
        ASSERT_NE(player_, nullptr);
        player_->bindEngineActor(engineActor_);
    }
    void TearDown() override {
        // Unbinding comes before the delete because it makes the player forget the proxy, which
        // dies with the engine actor. The player lives on until the fixture is destroyed and would
        // otherwise keep dangling pointers.
        player_->bindEngineActor(nullptr);
        delete engineActor_;  // with its controller and proxy
        // Bodies go while the world that created them is still up; Finalize() follows.
        for (RD::RigidBody* b : bodies_) delete b;
        world_.Finalize();
        // The object table is locked around the removal, and the handle is read from owner_ before
        // the actor is gone.
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(owner_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        Eng::engineLogCallback = saved_;
        SceneTest::TearDown();
    }
    // The proxy with a capsule of radius 0.4 and height 1.8 standing at the origin.
    Proxy* withProxy() {
        // These checks are EXPECT and not ASSERT because a fatal assertion returns without a
        // value, which a function returning a pointer can't do.
        EXPECT_TRUE(player_->createCharacterProxy_(&world_));
        Proxy* proxy = player_->characterProxy();
        EXPECT_NE(proxy, nullptr);
        EXPECT_TRUE(player_->proxyController()->SetupCapsule(0.4f, 1.8f, Vector(0, 0, 0, 1)));
        proxy->SetCollisionGroup(6);
        return proxy;
    }

    RD::World world_;
    Eng::EngineLogFunction saved_ = nullptr;
    SceneActor* owner_ = nullptr;
    SceneActorActionController controller_;
    SceneActorActionPlayer* player_ = nullptr;
    Eng::Fw::SceneObject::Actor* engineActor_ = nullptr;
    // Bodies that a test creates in world_. A test must push each one here, since TearDown deletes
    // only what this list holds.
    std::vector<RD::RigidBody*> bodies_;
};

TEST_F(PlayerProxyTest, TheMainPartMakesOneProxyOnItsEngineActor) {
    {
        // Part index 1 gets a bound engine actor and a valid world, so its index is the only
        // reason left for a refusal. The inner scope unbinds and destroys this part before the
        // main part uses the same engine actor.
        SceneActorActionPlayer other(&controller_, 1);
        other.bindEngineActor(engineActor_);
        EXPECT_FALSE(other.createCharacterProxy_(&world_)) << "only the main part";
        other.bindEngineActor(nullptr);
    }
    EXPECT_FALSE(player_->createCharacterProxy_(nullptr)) << "no world";
    Proxy* proxy = withProxy();
    EXPECT_EQ(engineActor_->GetCharacterController(), player_->proxyController());
    EXPECT_EQ(proxy, player_->proxyController()->GetProxy());
    EXPECT_EQ(owner_->handle(), proxy->ownerHandle());
    EXPECT_TRUE(proxy->HasFlag(Proxy::kCollisionMove));
    // The arguments are those of the call that succeeded in withProxy(), so the existing proxy
    // alone causes the refusal.
    EXPECT_FALSE(player_->createCharacterProxy_(&world_)) << "a second proxy";
    // Rebinding the engine actor forgets the proxy it owns.
    player_->bindEngineActor(nullptr);
    EXPECT_EQ(nullptr, player_->characterProxy());
    // The player has just forgotten its proxy, so this refusal comes from the missing engine actor
    // and not from the rule against a second proxy.
    EXPECT_FALSE(player_->createCharacterProxy_(&world_)) << "no engine actor";
    player_->bindEngineActor(engineActor_);
}

TEST_F(PlayerProxyTest, ProxyOperationsAnswerNeutralValuesWithoutAProxy) {
    // Filled with fives so that a write shows: even when it returns false, the getter must
    // overwrite the vector, here with x = 0 and w = 1.
    Vector v(5, 5, 5, 5);
    EXPECT_FALSE(player_->getProxyLastGround(&v));
    EXPECT_EQ(1.0f, v.w);
    EXPECT_EQ(0.0f, v.x);
    EXPECT_FALSE(player_->getControllerPosition(&v));
    EXPECT_FALSE(player_->setProxyPosition(Vector(1, 2, 3, 1), true));
    EXPECT_FALSE(player_->isProxyTouchingWall());
    EXPECT_FALSE(player_->isProxyOnObject());
    EXPECT_EQ(nullptr, player_->getProxyBodyUserData());
    EXPECT_EQ(0, player_->getProxyMapBlockWall());
    EXPECT_EQ(1.0f, player_->getProxyAuxVectorA().w);
    // These three return nothing to compare; the test passes if they return without touching the
    // absent proxy.
    player_->setProxyGrounded(true, 1);
    player_->setProxySuspended(true);
    player_->invalidateProxyProbe();
}

// Snap mode 2 leaves snapWhileWalking alone; 0 clears it and 1 sets it.
TEST_F(PlayerProxyTest, GroundedAndSuspendedSwitchTheProxyFlags) {
    Proxy* proxy = withProxy();
    struct Case {
        bool on;
        std::int32_t mode;
        bool before;
        bool stick;
        bool snap;
    } cases[] = {{true, 0, true, true, false},
                 {true, 1, false, true, true},
                 {false, 2, true, false, true},
                 {false, 2, false, false, false}};
    for (const Case& c : cases) {
        // Seeding the flag tells "left alone" from "written". Mode 2 runs from both true and false
        // and must keep each, while modes 0 and 1 start from the opposite of their result.
        proxy->setSnapWhileWalking(c.before);
        player_->setProxyGrounded(c.on, c.mode);
        EXPECT_EQ(c.stick, proxy->HasFlag(Proxy::kStickToGround));
        EXPECT_EQ(c.snap, player_->isProxySnapWhileWalking());
    }
    player_->setProxySuspended(true);
    EXPECT_TRUE(player_->isProxySuspended());
    player_->setProxySuspended(false);
    EXPECT_FALSE(player_->isProxySuspended());
}

// The scene API's ground answer is the main part's proxy flag once the proxy has a body; an
// actor without a proxy or body, and a stale handle, stand on the ground.
TEST_F(PlayerProxyTest, TheApiGroundAnswerIsTheMainPartProxysFlag) {
    // Both pointers are saved and restored at the end, so that TearDown removes the actor with its
    // own controller and not with a fixture member.
    SceneActorActionController* own = owner_->actionController;
    SceneActorActionPlayer* main = controller_.mainPart;
    owner_->actionController = &controller_;
    controller_.mainPart = player_;
    const std::int32_t handle = owner_->handle();
    // Must run before withProxy(), while the player still has no proxy.
    EXPECT_TRUE(api::IsActorOnGround(handle)) << "no proxy";
    Proxy* proxy = player_->characterProxy();
    if (proxy == nullptr) proxy = withProxy();
    ASSERT_TRUE(proxy->HasBody());
    struct Case {
        bool flag;
        bool answer;
    } cases[] = {{false, false}, {true, true}, {false, false}};
    // The closing false case shows that the answer drops back after having been true, so it
    // follows the flag and doesn't latch.
    for (const Case& c : cases) {
        proxy->SetFlag(Proxy::kOnGround, c.flag);
        EXPECT_EQ(api::IsActorOnGround(handle), c.answer) << c.flag;
    }
    EXPECT_TRUE(api::IsActorOnGround(-1)) << "stale";
    // The actor still points at controller_, so only the main part is missing here.
    controller_.mainPart = nullptr;
    EXPECT_TRUE(api::IsActorOnGround(handle)) << "no main part";
    controller_.mainPart = main;
    owner_->actionController = own;
}

TEST_F(PlayerProxyTest, TheBodyTakesTheUserDataOnlyWhileItHasNone) {
    Proxy* proxy = withProxy();
    player_->setProxyBodyUserData(true);
    EXPECT_EQ(&player_->userData(), player_->getProxyBodyUserData());
    // A foreign pointer stands in for data someone else put on the body. Passing true must leave
    // it in place, while passing false clears it even though it isn't the player's.
    int other = 0;
    proxy->GetBody()->SetUserData(&other);
    player_->setProxyBodyUserData(true);
    EXPECT_EQ(&other, player_->getProxyBodyUserData());
    player_->setProxyBodyUserData(false);
    EXPECT_EQ(nullptr, player_->getProxyBodyUserData());
    // The engine actor's user data names the player.
    player_->setEngineActorUserData(true);
    EXPECT_EQ(player_, SceneActorActionPlayer::fromEngineActor(engineActor_));
    EXPECT_EQ(0, player_->userData().partIndex);
    player_->setEngineActorUserData(false);
    EXPECT_EQ(nullptr, SceneActorActionPlayer::fromEngineActor(engineActor_));
}

TEST_F(PlayerProxyTest, ATeleportPlacesTheProxyAndStandsItOnTheGroundBelow) {
    RD::RigidBody* floor = world_.CreateRigidBody();
    bodies_.push_back(floor);
    // The floor's top lies at -0.2: centre -1.2 plus the box's half height of 1.
    floor->SetPosition(Vector(0, -1.2f, 0, 1));
    floor->AddBoxShape(Vector(10, 1, 10, 0))->SetCollisionGroup(1);
    // The only simulation step runs before the proxy exists, so the landing height checked below
    // comes from the teleport itself and not from falling.
    world_.Simulate(1.0f / 60.0f);
    world_.FetchResults();
    Proxy* proxy = withProxy();
    proxy->SetFlag(Proxy::kStickToGround, true);
    // From y = 5 the proxy ends on the floor's top at -0.2, a drop of 5.2, while x stays 1. The
    // same call also records the last ground position read below.
    EXPECT_TRUE(player_->setProxyPosition(Vector(1, 5, 2, 1), true));
    EXPECT_NEAR(-0.2f, proxy->GetPosition().y, 1e-4f);
    EXPECT_FLOAT_EQ(1.0f, proxy->GetPosition().x);
    Vector last;
    player_->getProxyLastGround(&last);
    EXPECT_NEAR(-0.2f, last.y, 1e-4f);
}

// The speed that climbs exactly h losing g / 30 a frame: with n frames of climb the height is
// (g / 900) n (n + 1) / 2, and the speed is n g / 30.
TEST_F(PlayerProxyTest, JumpStartSpeedClimbsTheHeightFrameByFrame) {
    struct Case {
        float gravity;
        int frames;
    } cases[] = {{9.8f, 10}, {30.0f, 1}, {19.6f, 24}};
    for (const Case& c : cases) {
        // For g = 30 and one frame, perFrame is 1, the height is 1/30 and the speed is 1. For g =
        // 9.8 and ten frames, the height is about 0.599 and the speed about 3.267.
        const float perFrame = c.gravity / 30.0f;
        const float height = perFrame / 30.0f * c.frames * (c.frames + 1) * 0.5f;
        const float v = SceneActorActionPlayer::jumpStartSpeed(c.gravity, height);
        EXPECT_NEAR(perFrame * c.frames, v, 1e-3f * v);
        float y = 0.0f;
        // Each frame moves at the current speed before losing perFrame, which gives the sum n (n +
        // 1) / 2. The 1e-4 limit keeps a rounding remainder from counting as another frame.
        for (float s = v; s > 1e-4f; s -= perFrame) y += s / 30.0f;
        EXPECT_NEAR(height, y, 1e-3f * height);
    }
}

// The engine actor is bound but carries no user data, so the hooks can't get from it to the
// player. The untouched ground mask at the end shows that the second hook stopped early.
TEST_F(PlayerProxyTest, HooksWithoutUserDataDoNothing) {
    std::int32_t ticks = 10000;
    SceneActorActionPlayer::physicsFirstHook(engineActor_, &ticks);
    SceneActorActionPlayer::physicsSecondHook(engineActor_, &ticks);
    SceneActorActionPlayer::physicsWaitHook(engineActor_);
    SceneActorActionPlayer::attachmentHook(engineActor_, &ticks);
    SceneActorActionPlayer::transformUpdatedHook(nullptr, &ticks);
    EXPECT_EQ(nullptr, SceneActorActionPlayer::fromEngineActor(nullptr));
    EXPECT_EQ(0u, player_->modelControls().groundMask());
}

// The ground mask: 1 for bit 14 of the second flag word; a surface that refuses foot IK adds
// 0x26 for the player and party members and 0x2026 for others.
TEST_F(PlayerProxyTest, TheSecondHookSetsTheGroundMaskFromTheSurfaceAndTheRole) {
    player_->setEngineActorUserData(true);
    // With this flag set the hook gets past its skeleton check; it is cleared further down to test
    // the early stop.
    player_->setBehaviourFlag(28, true);
    struct Case {
        std::int32_t role;
        bool ikAllowed;
        bool bit14;
        std::uint32_t mask;
    } cases[] = {{SceneObject::kRolePlayer, false, false, 0x26},
                 {SceneObject::kRolePartyMember, false, true, 0x27},
                 {SceneObject::kRoleNpc, false, false, 0x2026},
                 {SceneObject::kRoleEnemy, true, true, 0x1},
                 {SceneObject::kRolePlayer, true, false, 0x0}};
    std::int32_t ticks = 10000;
    // The cases share one player, so they also show that the mask is rebuilt on each call: 0x2026
    // is followed by 0x1, then by 0. The party member combines both sources, 0x26 | 0x1 = 0x27.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        owner_->setRole(c.role, false);
        owner_->layoutFlags = c.ikAllowed ? 0x2u : 0u;
        owner_->objectFlagWord2 = c.bit14 ? (1u << 14) : 0u;
        SceneActorActionPlayer::physicsSecondHook(engineActor_, &ticks);
        EXPECT_EQ(c.mask, player_->modelControls().groundMask());
    }
    // Without a skeleton the hook stops first.
    player_->setBehaviourFlag(28, false);
    owner_->layoutFlags = 0x2u;
    owner_->objectFlagWord2 = 0;
    SceneActorActionPlayer::physicsSecondHook(engineActor_, &ticks);
    EXPECT_EQ(0x0u, player_->modelControls().groundMask() & 0x1);
    player_->setEngineActorUserData(false);
}

// The transform hook clears the one-frame motion marks and hands the owner's matrix to the
// proxy controller as a move.
TEST_F(PlayerProxyTest, TheTransformHookHandsTheOwnersMatrixToTheProxyController) {
    withProxy();
    player_->setEngineActorUserData(true);
    // State flags 1 and 2 are the bits 0x2 and 0x4, together the 0x6 tested after the hook.
    player_->setStateFlag(1, true);
    player_->setStateFlag(2, true);
    std::int32_t ticks = 10000;
    SceneActorActionPlayer::transformUpdatedHook(engineActor_, &ticks);
    EXPECT_EQ(0u, player_->stateFlags() & 0x6u);
    // The move is only pending: no simulation step follows, so the test checks its kind and not a
    // new position.
    EXPECT_EQ(C::CharacterController::kMoveTo, player_->proxyController()->GetPendingKind());
    player_->setEngineActorUserData(false);
}

// The wait hook: the player's follower bodies take the proxy body's place, user data and
// activity; the second carries the user data only under scene flag 14.
TEST_F(PlayerProxyTest, TheWaitHookMovesThePlayersFollowerBodies) {
    Proxy* proxy = withProxy();
    player_->setEngineActorUserData(true);
    // The followers copy from the proxy's body, so it must carry the user data before the hook
    // runs.
    player_->setProxyBodyUserData(true);
    owner_->setRole(SceneObject::kRolePlayer, false);
    RD::RigidBody* first = world_.CreateRigidBody();
    RD::RigidBody* second = world_.CreateRigidBody();
    bodies_.push_back(first);
    bodies_.push_back(second);
    first->AddSphereShape(0.1f);
    scene_->playerFollowerBodies[0] = first;
    scene_->playerFollowerBodies[1] = second;
    // The qualified call picks the base class's SetPosition, whatever the proxy class declares
    // under that name.
    proxy->Base::SetPosition(Vector(3, 1, -2, 1));
    SceneActorActionPlayer::physicsWaitHook(engineActor_);
    EXPECT_EQ(&player_->userData(), first->GetUserData());
    EXPECT_EQ(nullptr, second->GetUserData());
    // Row 3 of the matrix holds the translation, so x and z must match the proxy's 3 and -2.
    EXPECT_FLOAT_EQ(3.0f, first->GetMatrix()[3].x);
    EXPECT_FLOAT_EQ(-2.0f, first->GetMatrix()[3].z);
    EXPECT_EQ(proxy->GetBody()->IsActive(), first->IsActive());
    // Only the scene flag changes between the two hook calls, so it alone accounts for the second
    // body's user data.
    scene_->setFlagBits(1u << 14, true);
    SceneActorActionPlayer::physicsWaitHook(engineActor_);
    EXPECT_EQ(&player_->userData(), second->GetUserData());
    scene_->setFlagBits(1u << 14, false);
    // The scene's slots are emptied because TearDown deletes both bodies while the scene still
    // exists.
    scene_->playerFollowerBodies[0] = scene_->playerFollowerBodies[1] = nullptr;
    player_->setEngineActorUserData(false);
}

}  // namespace
}  // namespace vireo::scene::test
