// The character proxy in the physics library's own world: a capsule of radius 0.4 standing on
// boxes of the walkable group, walls of the obstacle group, an owner scene actor whose state
// machine events are recorded. Contacts with an exact point and normal come from a narrow
// phase installed for one marker box.
#include <Kiva/Engine/Kinet/RigidDynamics/NarrowPhase.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/ShapePose.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorFsm.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Vector;
using Proxy = SceneActorCharacterProxy;

// (method, event, value) of the state machine's script calls.
std::vector<std::vector<std::int32_t>>& events() {
    static std::vector<std::vector<std::int32_t>> e;
    return e;
}
void recordScript(const char*, const char* method, const FsmScriptValue* args, std::int32_t count,
                  FsmScriptValue* result) {
    *result = {};
    if (std::string(method) == "procTrg" && count >= 4) events().push_back({args[2].value, args[3].value});
}
bool testMachine(const FixedName&, const char** text) {
    *text = "fsm_test";
    return true;
}

// The marker box's contacts: one exact contact (point from the feet, normal towards the capsule, depth)
// while it is armed; other shapes use the library's own narrow phase.
struct ScriptedContact {
    bool armed = false;
    std::int32_t shape = -1;
    Vector point, normal;
    float depth = 0.0f;
};
ScriptedContact gScripted;
RD::Detail::NarrowPhase gDefaultPhase = nullptr;

std::int32_t scriptedPhase(const RD::ShapeData& query, std::int32_t queryIndex,
                           const RD::ShapePose& queryPose, const RD::ShapeData& other,
                           std::int32_t otherIndex, const RD::ShapePose& otherPose,
                           const RD::AttributeFilter* filter, RD::ContactPoint* out, std::int32_t capacity) {
    if (otherIndex != gScripted.shape)
        return gDefaultPhase(query, queryIndex, queryPose, other, otherIndex, otherPose, filter, out,
                             capacity);
    if (!gScripted.armed || capacity < 1) return 0;
    RD::ContactPoint c{};
    // The point travels with the capsule: it is given relative to the feet, 0.9 below the
    // capsule's centre.
    const Vector centre = queryPose.matrix[3];
    c.point = Vector(centre.x + gScripted.point.x, centre.y - 0.9f + gScripted.point.y,
                     centre.z + gScripted.point.z, 1.0f);
    c.normal = gScripted.normal;
    c.depth = -gScripted.depth;  // the entry negates it for the second side
    c.ownerA = -1;
    c.ownerB = -1;
    c.shapeA = otherIndex;
    c.shapeB = queryIndex;
    out[0] = c;
    return 1;
}

class ProxyTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        events().clear();
        setFsmScriptInvoker(&recordScript);
        setFsmClassTextSource(&testMachine);
        setLastSafePlayerPosition(Vector(0, 0, 0, 1));
        ASSERT_TRUE(world_.Initialize());
        world_.SetGroupPairCollision(6, 1, true);
        world_.SetGroupPairCollision(6, 18, true);
        world_.SetGroupPairCollision(6, 2, true);
        actor_ = scene_->findActor(scene_->createObject(kSceneObjectActor));
        ASSERT_NE(actor_, nullptr);
        if (!actor_->fsmContext) actor_->createFsmContext();
        actor_->fsmContext->bindScript(FixedName::fromText("chara"), actor_->handle());
        proxy_ = new Proxy(&world_);
        ASSERT_TRUE(proxy_->CreateCapsule(0.4f, 1.0f, Vector(0, 0.9f, 0, 1)));
        proxy_->SetCollisionGroup(6);
        proxy_->GetBody()->SetUserData(actor_);
        proxy_->setOwnerHandle(actor_->handle());
        proxy_->setCollisionMove(true);  // as the action player makes it
        gDefaultPhase = RD::Detail::GetNarrowPhase();
        gScripted = ScriptedContact{};
    }
    void TearDown() override {
        RD::testing::SetNarrowPhase(nullptr);
        delete proxy_;
        for (RD::RigidBody* b : bodies_) delete b;
        bodies_.clear();
        world_.Finalize();
        scene_->lock(Scene::kObjectTableLock);
        scene_->removeObject(actor_->handle());
        scene_->unlock(Scene::kObjectTableLock);
        setFsmScriptInvoker(nullptr);
        setFsmClassTextSource(nullptr);
        setFieldEventStateSource(nullptr);
        setFaceAttributeSource(FaceAttributeSource{});
        SceneTest::TearDown();
    }
    RD::RigidBody* box(const Vector& centre, const Vector& half, std::uint8_t group) {
        RD::RigidBody* body = world_.CreateRigidBody();
        body->SetPosition(centre);
        body->AddBoxShape(half)->SetCollisionGroup(group);
        bodies_.push_back(body);
        return body;
    }
    // A wide floor whose top is at y.
    RD::RigidBody* floorAt(float y, float x = 0.0f, float halfWidth = 20.0f) {
        return box(Vector(x, y - 1.0f, 0, 1), Vector(halfWidth, 1.0f, 20.0f, 0), 1);
    }
    void settle() {
        world_.Simulate(1.0f / 60.0f);
        world_.FetchResults();
    }
    void setState(std::int32_t state) { actor_->fsmContext->changeState(state, 0, true); }
    void asPlayer() { actor_->setRole(SceneObject::kRolePlayer, false); }
    Vector at() const { return proxy_->GetPosition(); }
    bool fallNoticed() const {
        for (const auto& e : events())
            if (e[0] == 0x10206) return true;
        return false;
    }
    // A walker standing at the origin on a floor at 0.
    void standOnFloor() {
        floorAt(0.0f);
        settle();
        proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
        proxy_->SetFlag(Proxy::kStickToGround | Proxy::kOnGround, true);
        proxy_->SetFlag(Proxy::kVerticalMotion, false);
    }
    void armScripted(const Vector& point, const Vector& normal, float depth) {
        RD::RigidBody* marker = box(Vector(0.4f, 0.9f, 0, 1), Vector(0.3f, 0.9f, 0.3f, 0), 18);
        gScripted.shape = marker->GetFirstShape()->GetRecordIndex();
        gScripted.point = point;
        gScripted.normal = normal;
        gScripted.depth = depth;
        gScripted.armed = true;
        RD::testing::SetNarrowPhase(&scriptedPhase);
        settle();
    }

    RD::World world_;
    SceneActor* actor_ = nullptr;
    Proxy* proxy_ = nullptr;
    std::vector<RD::RigidBody*> bodies_;
};

TEST_F(ProxyTest, ConstructionKeepsTheEngineBitsAndAddsStickMoveAndSnapWhileWalking) {
    Proxy fresh(&world_);
    EXPECT_EQ(0x52Fu, fresh.GetFlags());
    EXPECT_FLOAT_EQ(0.2f, proxy_->GetMaxStep()) << "half the radius";
    EXPECT_FALSE(proxy_->MoveStep(Vector(1, 0, 0, 0), 2, nullptr, 0)) << "the engine's step is not used";
    Vector out;
    EXPECT_TRUE(fresh.getLastGroundPosition(&out)) << "keepWhenNoGround until the first ground";
}

// The ground below a grounded walker: within the snap limit it is stood on, beyond it a fall
// starts (and the owner hears of it when its fall notice is on).
TEST_F(ProxyTest, AGroundedWalkerSnapsWithinFourTenthsAndFallsBeyond) {
    struct Case {
        float ground;
        bool snapped;
    } cases[] = {{-0.39f, true}, {-0.41f, false}, {-0.1f, true}};
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 1.0f;  // away from the last probe's cached hit
        SCOPED_TRACE(c.ground);
        for (RD::RigidBody* b : bodies_) delete b;
        bodies_.clear();
        events().clear();
        floorAt(c.ground);
        settle();
        actor_->fallNoticeEnabled = true;
        actor_->fallEventCode = 3;
        actor_->fallEventTarget = 7;
        proxy_->Base::SetPosition(Vector(x, 0, 0, 1));
        proxy_->SetFlag(Proxy::kStickToGround | Proxy::kOnGround, true);
        proxy_->SetFlag(Proxy::kVerticalMotion | Proxy::kForceSnap, false);
        proxy_->probeGround(false, false, 0.0f, false);
        EXPECT_EQ(c.snapped, proxy_->HasFlag(Proxy::kOnGround));
        EXPECT_NEAR(c.snapped ? c.ground : 0.0f, at().y, 1e-4f);
        EXPECT_EQ(!c.snapped, fallNoticed());
        for (const auto& e : events())
            if (e[0] == 0x10206) {
                EXPECT_EQ((3 << 24) | 1, e[1]);
            }
    }
}

// With snapWhileWalking a falling character lands only when the ground is within half the
// snap limit and it is not rising.
TEST_F(ProxyTest, SnapWhileWalkingLandsAFallingCharacterOnlyWithinTwoTenths) {
    struct Case {
        float ground;
        float verticalSpeed;
        bool landed;
    } cases[] = {{-0.19f, -1.0f, true}, {-0.21f, -1.0f, false}, {-0.1f, 1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        for (RD::RigidBody* b : bodies_) delete b;
        bodies_.clear();
        floorAt(c.ground);
        settle();
        proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
        proxy_->SetFlag(Proxy::kStickToGround | Proxy::kOnGround | Proxy::kForceSnap, false);
        proxy_->SetFlag(Proxy::kVerticalMotion | Proxy::kSnapWhileWalking, true);
        proxy_->SetVelocity(Vector(0, c.verticalSpeed, 0, 0));
        proxy_->probeGround(false, false, 0.0f, false);
        EXPECT_EQ(c.landed, proxy_->HasFlag(Proxy::kOnGround));
        if (c.landed) {
            EXPECT_NEAR(c.ground, at().y, 1e-4f);
            EXPECT_EQ(0.0f, proxy_->GetVelocity().y);
        }
    }
}

// Far above the ground the four neighbouring rays are cast too and the highest hit wins: a
// narrow pillar 0.0008 beside the probe point is found although the centre ray misses it.
TEST_F(ProxyTest, FarAboveTheGroundTheHighestOfFiveRaysWins) {
    floorAt(-5.5f);
    box(Vector(0.0015f, -5.0f, 0, 1), Vector(0.0007f, 0.3f, 0.5f, 0), 1);  // top -4.7, x from 0.0008
    settle();
    proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
    proxy_->SetFlag(Proxy::kStickToGround | Proxy::kForceSnap, true);
    proxy_->probeGround(false, false, 0.0f, true);
    EXPECT_NEAR(-4.7f, at().y, 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, at().x) << "the kept hit lies under the unmoved origin";
    // Close to the ground no neighbour is asked: the centre ray's floor.
    proxy_->Base::SetPosition(Vector(0, -5.0f, 0, 1));
    proxy_->SetFlag(Proxy::kForceSnap, true);
    proxy_->probeGround(false, false, 0.0f, true);
    EXPECT_NEAR(-5.5f, at().y, 1e-4f);
}

// Two probes at points 0.002 apart share one ray: the second reuses the first's hit.
TEST_F(ProxyTest, AProbeWithinTheCacheDistanceKeepsTheFirstHit) {
    floorAt(-0.2f, -9.999f, 10.0f);  // ends at x = 0.001
    floorAt(-0.3f, 10.001f, 10.0f);  // begins at x = 0.001
    settle();
    proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
    proxy_->SetFlag(Proxy::kStickToGround | Proxy::kOnGround, true);
    proxy_->SetFlag(Proxy::kVerticalMotion, false);
    proxy_->probeGround(false, false, 0.0f, false);
    EXPECT_NEAR(-0.2f, at().y, 1e-4f);
    // The cache keeps the probe's position before the snap.
    proxy_->Base::SetPosition(Vector(0.002f, 0, 0, 1));
    proxy_->probeGround(false, false, 0.0f, false);
    EXPECT_NEAR(-0.2f, at().y, 1e-4f) << "the cached hit of the first probe";
    // Farther away the probe casts again.
    proxy_->Base::SetPosition(Vector(0.01f, 0, 0, 1));
    proxy_->probeGround(false, false, 0.0f, false);
    EXPECT_NEAR(-0.3f, at().y, 1e-4f);
}

// A fall of 2.5 in one move passed through a thin slab: the ray from where the fall began
// finds it and the character lands on it.
TEST_F(ProxyTest, AFallThroughThinGroundLandsOnItThroughTheSecondRay) {
    floorAt(-3.0f);
    box(Vector(0, 0.55f, 0, 1), Vector(1.0f, 0.05f, 1.0f, 0), 1);  // top at 0.6
    settle();
    proxy_->Base::SetPosition(Vector(0, -0.5f, 0, 1));
    proxy_->SetFlag(Proxy::kStickToGround | Proxy::kOnGround, false);
    proxy_->SetFlag(Proxy::kVerticalMotion | Proxy::kSnapWhileWalking, true);
    proxy_->SetVelocity(Vector(0, -5.0f, 0, 0));
    proxy_->probeGround(false, false, -2.5f, false);
    EXPECT_NEAR(0.6f, at().y, 1e-4f);
    EXPECT_TRUE(proxy_->HasFlag(Proxy::kOnGround));
}

// The landed body's user data is kept whole (a 64-bit address), and values of 0 and 1 count
// as no body.
TEST_F(ProxyTest, TheLandedBodysUserDataIsKeptAsAFullPointerValue) {
    struct Case {
        std::uintptr_t userData;
        std::uintptr_t kept;
    } cases[] = {{std::uintptr_t(0x123456789ABCull), std::uintptr_t(0x123456789ABCull)}, {1, 0}, {2, 2}};
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userData);
        x += 50.0f;
        floorAt(-0.1f, x, 5.0f)->SetUserData(reinterpret_cast<void*>(c.userData));
        settle();
        proxy_->Base::SetPosition(Vector(x, 0, 0, 1));
        proxy_->SetFlag(Proxy::kStickToGround | Proxy::kOnGround, true);
        proxy_->probeGround(false, false, 0.0f, false);
        EXPECT_EQ(c.kept, proxy_->groundObjectId());
    }
}

TEST_F(ProxyTest, SetPositionStandsAStickingCharacterOnTheGroundUpTo300Below) {
    floorAt(-250.0f);
    settle();
    proxy_->SetFlag(Proxy::kStickToGround, true);
    proxy_->SetPosition(Vector(3, 0, 4, 1));
    EXPECT_NEAR(-250.0f, at().y, 1e-3f);
    EXPECT_TRUE(proxy_->HasFlag(Proxy::kOnGround));
    Vector last;
    proxy_->getLastGroundPosition(&last);
    EXPECT_NEAR(-250.0f, last.y, 1e-3f);
    EXPECT_FALSE(proxy_->HasFlag(Proxy::kForceSnap));
    // Without the owner nothing happens.
    proxy_->setOwnerHandle(-1);
    proxy_->SetPosition(Vector(0, 5, 0, 1));
    EXPECT_NEAR(-250.0f, at().y, 1e-3f);
}

// Without stickiness only the player and party members are stood on ground, and only within
// the snap limit.
TEST_F(ProxyTest, APlayerOrPartyMemberIsStoodOnNearGroundByAPlacementWithoutStickiness) {
    floorAt(-0.3f);
    floorAt(-1.0f, 30.0f, 5.0f);
    settle();
    proxy_->SetFlag(Proxy::kStickToGround, false);
    proxy_->SetPosition(Vector(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(0.0f, at().y) << "an actor without a role stays where it was put";
    actor_->setRole(SceneObject::kRolePartyMember, false);
    proxy_->SetPosition(Vector(0, 0, 0, 1));
    EXPECT_NEAR(-0.3f, at().y, 1e-4f);
    EXPECT_FALSE(proxy_->HasFlag(Proxy::kStickToGround));
    proxy_->SetPosition(Vector(30, 0, 0, 1));
    EXPECT_FLOAT_EQ(0.0f, at().y) << "ground 1.0 below is too far";
}

// The last safe position moves only when the player lands on safe ground outside a
// placement, with its fall notice on and no event running.
TEST_F(ProxyTest, TheLastSafePlayerPositionMovesOnlyOnASafeLanding) {
    asPlayer();
    standOnFloor();
    actor_->fallNoticeEnabled = true;
    proxy_->MoveTo(Vector(0.3f, 0, 0, 1));
    EXPECT_NEAR(0.3f, getLastSafePlayerPosition().x, 1e-3f);
    struct Case {
        const char* what;
        void (*prepare)(SceneActor&);
    } cases[] = {
        {"not safe", [](SceneActor& a) { a.objectFlagWord2 |= Proxy::kStatus2NotSafe; }},
        {"no fall notice", [](SceneActor& a) { a.fallNoticeEnabled = false; }},
        {"event running", [](SceneActor&) { setFieldEventStateSource([] { return true; }); }},
    };
    float x = 0.3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(*actor_);
        x += 0.3f;
        proxy_->MoveTo(Vector(x, 0, 0, 1));
        EXPECT_NEAR(x, at().x, 1e-3f);
        EXPECT_NEAR(0.3f, getLastSafePlayerPosition().x, 1e-3f);
        actor_->objectFlagWord2 = 0;
        actor_->fallNoticeEnabled = true;
        setFieldEventStateSource(nullptr);
    }
    // A placement never counts as a safe landing.
    proxy_->SetFlag(Proxy::kStickToGround, true);
    proxy_->SetPosition(Vector(5, 0, 0, 1));
    EXPECT_NEAR(0.3f, getLastSafePlayerPosition().x, 1e-3f);
}

TEST_F(ProxyTest, WithoutGroundTheFloorPlaneDecidesAndNoGroundIsSet) {
    settle();
    proxy_->SetFlag(Proxy::kFloorPlane | Proxy::kOnGround, true);
    proxy_->SetGroundPlaneHeight(-1.0f);
    proxy_->Base::SetPosition(Vector(0, -0.5f, 0, 1));
    proxy_->probeGround(false, false, 0.0f, false);
    EXPECT_FALSE(proxy_->HasFlag(Proxy::kOnGround)) << "0.5 above the plane";
    EXPECT_TRUE(proxy_->HasFlag(Proxy::kNoGround));
    proxy_->Base::SetPosition(Vector(0, -0.85f, 0, 1));
    proxy_->probeGround(false, false, 0.0f, false);
    EXPECT_TRUE(proxy_->HasFlag(Proxy::kOnGround)) << "within 0.16 of the plane";
}

// A move is cut into steps: 0.3 for a non-player is five steps of 0.06 (each a sweep), and
// the walker arrives at its target on the floor.
TEST_F(ProxyTest, AMoveOfThreeTenthsIsFiveSweepsForANonPlayer) {
    standOnFloor();
    std::int32_t sweeps = 0;
    gScripted.shape = -2;
    static std::int32_t* counter;
    counter = &sweeps;
    RD::testing::SetNarrowPhase([](const RD::ShapeData& q, std::int32_t qi, const RD::ShapePose& qp,
                                   const RD::ShapeData& o, std::int32_t oi, const RD::ShapePose& op,
                                   const RD::AttributeFilter* f, RD::ContactPoint* out, std::int32_t cap) {
        ++*counter;
        return gDefaultPhase(q, qi, qp, o, oi, op, f, out, cap);
    });
    // The floor is not part of the sweep mask; the one candidate of every sweep is a thin
    // box in the corner of the capsule's bounds that never touches it.
    box(Vector(0, 1.775f, 0.35f, 1), Vector(2.0f, 0.025f, 0.05f, 0), 18);
    settle();
    proxy_->MoveTo(Vector(0.3f, 0, 0, 1));
    EXPECT_EQ(5, sweeps);
    EXPECT_NEAR(0.3f, at().x, 1e-4f);
    EXPECT_NEAR(0.0f, at().y, 1e-4f);
    EXPECT_TRUE(proxy_->HasFlag(Proxy::kOnGround));
}

// A near-vertical contact low on the capsule is a ledge to step over; higher up it is a wall.
TEST_F(ProxyTest, AContactBelowTheStepHeightIsSteppedOverAndAboveItSlides) {
    struct Case {
        float height;
        bool passes;
    } cases[] = {{0.3f, true}, {0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        standOnFloor();
        armScripted(Vector(0.4f, c.height, 0, 1), Vector(-1, 0, 0, 0), 0.0f);
        proxy_->MoveTo(Vector(0.2f, 0, 0, 1));
        EXPECT_NEAR(c.passes ? 0.2f : 0.0f, at().x, 1e-4f);
        EXPECT_EQ(!c.passes, proxy_->isTouchingWall());
        RD::testing::SetNarrowPhase(nullptr);
        for (RD::RigidBody* b : bodies_) delete b;
        bodies_.clear();
    }
}

// Two walls facing each other wedge a falling player: nothing horizontal is left, the fall
// goes on.
TEST_F(ProxyTest, APlayerWedgedBetweenFacingWallsStopsHorizontallyAndKeepsFalling) {
    asPlayer();
    floorAt(-10.0f);
    box(Vector(-0.89f, 0, 0, 1), Vector(0.5f, 5.0f, 5.0f, 0), 18);  // face at x = -0.39
    box(Vector(0.89f, 0, 0, 1), Vector(0.5f, 5.0f, 5.0f, 0), 18);   // face at x = 0.39
    settle();
    proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
    proxy_->SetFlag(Proxy::kStickToGround | Proxy::kOnGround, false);
    proxy_->SetFlag(Proxy::kVerticalMotion, true);
    proxy_->MoveTo(Vector(0.1f, -0.1f, 0, 1));
    EXPECT_NEAR(0.0f, at().x, 0.005f);
    EXPECT_LT(at().y, -0.05f);
    EXPECT_TRUE(proxy_->isTouchingWall());
}

// A grounded walker against a wall keeps the part of its move along it.
TEST_F(ProxyTest, AWalkerSlidesAlongAWall) {
    standOnFloor();
    box(Vector(1.0f, 1.0f, 0, 1), Vector(0.5f, 1.0f, 5.0f, 0), 18);  // face at x = 0.5
    settle();
    proxy_->Base::SetPosition(Vector(0.05f, 0, 0, 1));
    proxy_->MoveTo(Vector(0.25f, 0, 0.2f, 1));
    EXPECT_LE(at().x, 0.11f) << "the capsule stays out of the wall";
    // The wall's contact points lie ahead of the body, so a little of the way along is lost.
    EXPECT_GT(at().z, 0.15f);
    EXPECT_LE(at().z, 0.2001f);
    EXPECT_TRUE(proxy_->isTouchingWall());
    EXPECT_NEAR(0.0f, at().y, 1e-3f);
}

// An airborne character meeting a slope of normal y 0.5 is pushed out three times harder: a
// contact 0.05 deep moves it by 0.05 along the normal, a grounded one by 0.03; a deep one by
// the overall cap 0.063. The step runs across the normal, so only the push moves x and y.
TEST_F(ProxyTest, AnAirborneLandingOnASlopeGetsThreeTimesThePushOut) {
    const float s = std::sqrt(0.75f);
    struct Case {
        bool airborne;
        float depth;
        float push;
    } cases[] = {{true, 0.05f, 0.05f}, {false, 0.05f, 0.03f}, {true, 0.5f, 0.063f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.airborne);
        SCOPED_TRACE(c.depth);
        armScripted(Vector(0, 0.1f, 0, 1), Vector(-s, 0.5f, 0, 0), c.depth);
        proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
        proxy_->SetFlag(Proxy::kStickToGround | Proxy::kVerticalMotion, false);
        proxy_->SetFlag(Proxy::kOnGround, !c.airborne);
        proxy_->Slide(Vector(0, 0, 0.001f, 0), c.airborne);
        const Vector p = at();
        EXPECT_NEAR(-s * c.push, p.x, 1e-4f);
        EXPECT_NEAR(0.5f * c.push, p.y, 1e-4f);
        RD::testing::SetNarrowPhase(nullptr);
        for (RD::RigidBody* b : bodies_) delete b;
        bodies_.clear();
    }
}

// Tiny moves that keep changing direction in open space are averaged: +0.01, -0.01, +0.01 end
// at the start of the third plus the average 0.01 / 3.
TEST_F(ProxyTest, AlternatingTinyMovesEndAtTheClampedAverage) {
    standOnFloor();
    proxy_->MoveTo(Vector(0.01f, 0, 0, 1));
    proxy_->MoveTo(Vector(0.0f, 0, 0, 1));
    proxy_->MoveTo(Vector(0.01f, 0, 0, 1));
    EXPECT_NEAR(0.01f / 3.0f, at().x, 1e-4f);
}

TEST_F(ProxyTest, AGroundedPlayerThatBarelyMovesAgainstAWallIsPutBackAndBlocked) {
    asPlayer();
    standOnFloor();
    box(Vector(0.9f, 1.0f, 0, 1), Vector(0.5f, 1.0f, 5.0f, 0), 18);  // face at x = 0.4
    settle();
    proxy_->MoveTo(Vector(0.1f, 0, 0, 1));
    EXPECT_TRUE(proxy_->HasFlag(Proxy::kBlocked));
    EXPECT_NEAR(0.0f, at().x, 1e-4f);
    // The next move clears it.
    proxy_->MoveTo(Vector(-0.1f, 0, 0, 1));
    EXPECT_FALSE(proxy_->HasFlag(Proxy::kBlocked));
}

// A pinned (overlap-only) body or a cleared collision move goes straight to the target, and
// the owner's register B1 gets the displacement.
TEST_F(ProxyTest, APinnedBodyOrAMoveWithoutCollisionGoesThroughWalls) {
    standOnFloor();
    box(Vector(0.9f, 1.0f, 0, 1), Vector(0.5f, 1.0f, 5.0f, 0), 18);
    settle();
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
        proxy_->GetBody()->SetOverlapOnly(mode == 0);
        proxy_->setCollisionMove(mode != 0 ? false : true);
        proxy_->MoveTo(Vector(2.0f, 0.5f, 0, 1));
        EXPECT_FLOAT_EQ(2.0f, at().x);
        EXPECT_FLOAT_EQ(0.5f, at().y);
        const Vector b1 = actor_->getFsmVectorB(1);
        EXPECT_FLOAT_EQ(2.0f, b1.x);
        EXPECT_FLOAT_EQ(0.5f, b1.y);
    }
}

// An infinite target or displacement moves nothing and returns at once.
TEST_F(ProxyTest, ANonFiniteMoveReturnsAtOnceAndMovesNothing) {
    standOnFloor();
    const auto begin = std::chrono::steady_clock::now();
    proxy_->MoveTo(Vector(std::numeric_limits<float>::infinity(), 0, 0, 1));
    EXPECT_FALSE(proxy_->Slide(Vector(std::numeric_limits<float>::infinity(), 0, 0, 0), false));
    proxy_->MoveTo(Vector(std::nanf(""), 0, 0, 1));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_FLOAT_EQ(0.0f, at().x);
}

// States that stand by themselves: the probe only sets onGround and the move only places.
TEST_F(ProxyTest, LadderAndLedgeStatesArePlacedWithoutCollision) {
    standOnFloor();
    box(Vector(0.9f, 1.0f, 0, 1), Vector(0.5f, 1.0f, 5.0f, 0), 18);
    settle();
    for (std::int32_t state : {33, 36, 49, 51}) {
        SCOPED_TRACE(state);
        setState(state);
        proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
        proxy_->SetFlag(Proxy::kOnGround, false);
        proxy_->MoveTo(Vector(1.0f, 2.0f, 0, 1));
        EXPECT_FLOAT_EQ(1.0f, at().x);
        EXPECT_FLOAT_EQ(2.0f, at().y);
        EXPECT_TRUE(proxy_->HasFlag(Proxy::kOnGround));
    }
}

TEST_F(ProxyTest, SuspendedOrFrozenProxiesDoNotMove) {
    standOnFloor();
    proxy_->setSuspended(true);
    proxy_->MoveTo(Vector(0.2f, 0, 0, 1));
    EXPECT_FLOAT_EQ(0.0f, at().x);
    proxy_->setSuspended(false);
    scene_->freezeAllMoves = true;
    proxy_->MoveTo(Vector(0.2f, 0, 0, 1));
    EXPECT_FLOAT_EQ(0.0f, at().x);
    scene_->freezeAllMoves = false;
    asPlayer();
    scene_->freezePlayerMoves = true;
    proxy_->MoveTo(Vector(0.2f, 0, 0, 1));
    EXPECT_FLOAT_EQ(0.0f, at().x);
    scene_->freezePlayerMoves = false;
}

// A walker that walks off into nothing goes back to where it last had ground.
TEST_F(ProxyTest, AMoveIntoNothingReturnsToTheLastGround) {
    standOnFloor();
    proxy_->SetFlag(Proxy::kFloorPlane, false);
    proxy_->MoveTo(Vector(0.1f, 0, 0, 1));
    Vector last;
    proxy_->getLastGroundPosition(&last);
    EXPECT_NEAR(0.1f, last.x, 1e-4f);
    proxy_->MoveTo(Vector(30.0f, 0, 0, 1));
    EXPECT_NEAR(0.1f, at().x, 1e-4f);
    EXPECT_TRUE(proxy_->HasFlag(Proxy::kNoGround));
}

// "Slide" and "Untouchable" faces of an obstacle reach the player; a map-block wall's value
// is kept for the move.
TEST_F(ProxyTest, SpecialFacesAreReportedToThePlayer) {
    asPlayer();
    standOnFloor();
    FaceAttributeSource source;
    source.attribute = [](RD::RigidBody*, const char* name, std::int32_t, std::int32_t* value) {
        *value = std::string(name) == "Untouchable" ? 2 : 0;
        return true;
    };
    setFaceAttributeSource(source);
    box(Vector(0.9f, 1.0f, 0, 1), Vector(0.5f, 1.0f, 5.0f, 0), 18);
    settle();
    proxy_->MoveTo(Vector(0.05f, 0, 0.1f, 1));
    EXPECT_TRUE(actor_->untouchableHit);
    // Another actor is not told.
    actor_->untouchableHit = false;
    actor_->setRole(SceneObject::kRoleNpc, false);
    proxy_->MoveTo(Vector(0.05f, 0, 0.2f, 1));
    EXPECT_FALSE(actor_->untouchableHit);
}

// A jumping or landing player meeting a "Slide" face of an obstacle whose lowest corner lies
// 2.0 or more below it is told to slide: the face's kind, the contact point and the downhill
// way (highest corner to lowest, turned 45 degrees, length the square root of 2).
TEST_F(ProxyTest, AJumpingPlayerOnASlideFaceHighAboveItsFootIsToldToSlide) {
    asPlayer();
    setState(5);
    FaceAttributeSource source;
    source.attribute = [](RD::RigidBody*, const char* name, std::int32_t, std::int32_t* value) {
        *value = std::string(name) == "Slide" ? 2 : 0;
        return true;
    };
    source.corners = [](RD::RigidBody*, std::int32_t, Vector out[3]) {
        out[0] = Vector(0, -3.0f, 1, 1);   // lowest, downhill along +z
        out[1] = Vector(0, -1.0f, -1, 1);  // highest
        out[2] = Vector(1, -2.0f, 0, 1);
        return true;
    };
    setFaceAttributeSource(source);
    box(Vector(0.9f, 1.0f, 0, 1), Vector(0.5f, 1.0f, 5.0f, 0), 18);
    settle();
    proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
    proxy_->SetFlag(Proxy::kOnGround | Proxy::kStickToGround, false);
    proxy_->SetFlag(Proxy::kVerticalMotion, true);
    proxy_->MoveTo(Vector(0.1f, -0.02f, 0, 1));
    ASSERT_EQ(2, actor_->slideKind);
    // Downhill (0, 0, 1) turned: (x - z, 0, x + z) = (-1, 0, 1).
    EXPECT_NEAR(-1.0f, actor_->slideNormal.x, 1e-5f);
    EXPECT_NEAR(1.0f, actor_->slideNormal.z, 1e-5f);
    EXPECT_NEAR(0.4f, actor_->slidePoint.x, 0.05f) << "the contact on the wall's face";
    // Standing on the ground (state 0 is not a jump) nothing is told.
    actor_->slideKind = 0;
    setState(0);
    proxy_->Base::SetPosition(Vector(0, 0, 0, 1));
    proxy_->MoveTo(Vector(0.1f, -0.02f, 0, 1));
    EXPECT_EQ(0, actor_->slideKind);
}

}  // namespace
}  // namespace vireo::scene::test
