// The push-out by collision forms, the push deflection, the proximity measure, the pending
// player touch, the warp of far party members, the ground probe and the pointer set.
#include <app/common/scene/core/PointerSet16.h>

#include <cmath>

#include "../SceneFixture.h"

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// The scene takes its player handle from a plain function pointer, which cannot capture a fixture,
// so the value has to live at namespace scope.
std::int32_t gPlayer = -1;
std::int32_t playerHandle() { return gPlayer; }
std::vector<std::int32_t> gInteraction;
void interactionSink(std::int32_t target) { gInteraction.push_back(target); }

bool floorAtZero(const Vector& from, const Vector& to, Vector* hit, Vector* normal) {
    if (!(from.y >= 0.0f && to.y <= 0.0f)) return false;
    *hit = {from.x, 0.0f, from.z, 1.0f};
    *normal = {0.0f, 1.0f, 0.0f, 0.0f};
    return true;
}
bool noFloor(const Vector&, const Vector&, Vector*, Vector*) { return false; }

// Two known markers, m0 at (5, 0, 5) and m1 at (7, 1, 7). They differ in every coordinate, so a
// test can tell which one an actor was sent to.
bool markers(const FixedName& name, Matrix44* world) {
    world->setIdentity();
    if (name == FixedName::fromText("m0")) world->row[3] = {5.0f, 0.0f, 5.0f, 1.0f};
    else if (name == FixedName::fromText("m1")) world->row[3] = {7.0f, 1.0f, 7.0f, 1.0f};
    else return false;
    return true;
}

// The w component is left out, since pushes may carry a value there that is not part of their
// length.
float length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class ScenePushOutTest : public SceneTest {
protected:
    void TearDown() override {
        // These sources are set through free functions and not on the scene, so one left in place
        // would still answer in the next test. The two globals are reset for the same reason.
        setPlayerHandleSource(nullptr);
        setLayoutRaySource(nullptr);
        setLayoutInstanceSource(nullptr);
        setInteractionTargetSink(nullptr);
        setFieldCharaTypeSource(nullptr);
        gPlayer = -1;
        gInteraction.clear();
        SceneTest::TearDown();
    }
    // A collidable sphere of radius 1 in the air, facing +z.
    SceneActor* sphere(float x, float weight, std::uint32_t actorFlags) {
        SceneActor* a = scene_->findActor(scene_->createObject(kSceneObjectActor));
        a->setFormCode(1);
        a->setFlagBits(SceneObject::kFlagActive, true);
        // The x component serves as the sphere's radius in the push-out; one test shrinks it to
        // 0.5 to change the overlap.
        a->objectSize = {1.0f, 1.0f, 1.0f, 1.0f};
        a->setPosition({x, 0.0f, 0.0f, 1.0f}, false);
        a->pushWeight = weight;
        a->actorFlags = actorFlags;
        // Being in the air keeps pushes along x whole: an airborne actor has only the forward part
        // of its push reduced, and these face +z. On the ground the push would be turned and
        // scaled.
        a->onGround = false;
        return a;
    }
};

constexpr std::uint32_t kPush = SceneActor::kFlagPushOut;
constexpr std::uint32_t kHeavy = SceneActor::kFlagHeavy;

// The radii of 1 and 1 at a distance of 1.5 give an overlap of 0.5, which is shared by the other
// actor's weight over the sum. With weights 1 and 3 the first moves 3/4 of 0.5, or 0.375, and the
// second 0.125.
TEST_F(ScenePushOutTest, SharesFollowTheWeights) {
    struct Case {
        float wp, wr;
        std::uint32_t fp, fr;
        float moveP, moveR;  // along x; the pair overlaps by 0.5
    };
    // A negative weight marks an actor that cannot be moved, so the other takes the full 0.5. In
    // the last case the heavy flag turns weight 1 into 2, which equals the second weight, and each
    // moves 0.25.
    const Case cases[] = {
        {1.0f, 3.0f, kPush, 0, -0.375f, 0.125f},   // 3/4 and 1/4; only the first needs the flag
        {-1.0f, 2.0f, kPush, 0, 0.0f, 0.5f},       // immovable first
        {2.0f, -1.0f, kPush, 0, -0.5f, 0.0f},      // immovable second
        {-1.0f, -2.0f, kPush, kPush, 0.0f, 0.0f},  // neither
        {0.0f, 0.0f, kPush, kPush, 0.0f, 0.0f},    // a sum of 0
        {1.0f, 1.0f, 0, kPush, 0.0f, 0.0f},        // the first lacks the flag: no pair
        {1.0f, 2.0f, kPush | kHeavy, 0, -0.25f, 0.25f},  // the flag doubles the first weight
    };
    for (const Case& c : cases) {
        SceneActor* p = sphere(0.0f, c.wp, c.fp);
        SceneActor* r = sphere(1.5f, c.wr, c.fr);
        scene_->pushOutByForms();
        EXPECT_NEAR(p->pushAccumulator.x, c.moveP, 1e-5f) << c.wp << " " << c.wr;
        EXPECT_NEAR(r->pushAccumulator.x, c.moveR, 1e-5f) << c.wp << " " << c.wr;
        // The count goes up only for an actor that was really moved, so an immovable partner stays
        // at 0.
        EXPECT_EQ(p->pushCount, c.moveP != 0.0f ? 1 : 0);
        EXPECT_EQ(r->pushCount, c.moveR != 0.0f ? 1 : 0);
        // The w component is 1 in every case, including those without a push.
        EXPECT_FLOAT_EQ(p->pushAccumulator.w, 1.0f);
        // A touch is recorded whenever the first actor carries the push flag, even if neither of
        // the two can move. It depends on the pairing, not on the push.
        const bool paired = (c.fp & kPush) != 0;
        EXPECT_EQ(p->touchedBy, paired ? std::vector<std::int32_t>{r->handle()} : std::vector<std::int32_t>{});
        // Both go before the next case, or its actors would overlap these as well.
        scene_->removeObject(p->handle());
        scene_->removeObject(r->handle());
    }
}

// The same overlapping pair is run twice on the ground, and riding the other actor is the only
// difference. The mounted run keeps its plain share of -0.375 along x.
TEST_F(ScenePushOutTest, AMountPairIsNotDeflectedAndOthersOnGroundAre) {
    for (bool mounted : {false, true}) {
        SceneActor* p = sphere(0.0f, 1.0f, kPush);
        SceneActor* r = sphere(1.5f, 3.0f, 0);
        // Standing on flat ground is what makes the deflection turn and scale the push, so without
        // this the two runs would not differ.
        p->onGround = true;
        p->groundNormal = {0.0f, 1.0f, 0.0f, 0.0f};
        if (mounted) p->ridingTarget = r->handle();
        scene_->pushOutByForms();
        const Vector& push = p->pushAccumulator;
        if (mounted) {
            EXPECT_NEAR(push.x, -0.375f, 1e-5f);
            EXPECT_NEAR(push.z, 0.0f, 1e-5f);
        } else {
            // The share of 0.375 is scaled by 0.03 to 0.01125 and turned by 60 degrees from its
            // original direction, which is -x; hence the negated x in the angle. The absolute
            // value leaves the side of the turn open.
            EXPECT_NEAR(length(push), 0.375f * 0.03f, 1e-5f);
            EXPECT_NEAR(std::fabs(std::atan2(push.z, -push.x)), 3.14159265f / 3.0f, 1e-4f);
        }
        scene_->removeObject(p->handle());
        scene_->removeObject(r->handle());
    }
}

TEST_F(ScenePushOutTest, AContactAtTheActorsOwnPositionWithoutAForwardDirectionGivesNoPushAndNoNaN) {
    // r's surface reaches p's centre: p's direction falls back to its stored forward one.
    SceneActor* p = sphere(0.0f, 1.0f, kPush);
    SceneActor* r = sphere(1.0f, 1.0f, 0);
    // With radii 0.5 and 1 at a distance of 1, the overlap is again 0.5 and equal weights give
    // 0.25 each. The second sphere's surface now passes exactly through the first one's centre, so
    // no direction can be taken from the contact point.
    p->objectSize.x = 0.5f;
    // This removes the fallback direction too. Normalising a zero vector would divide by zero, and
    // a NaN in the accumulator would spread to the actor's position.
    p->forward = {0.0f, 0.0f, 0.0f, 0.0f};
    scene_->pushOutByForms();
    EXPECT_EQ(p->pushCount, 0);
    EXPECT_FALSE(std::isnan(p->pushAccumulator.x) || std::isnan(p->pushAccumulator.z));
    EXPECT_FLOAT_EQ(p->pushAccumulator.x, 0.0f);
    EXPECT_EQ(r->pushCount, 1);  // the other still takes its share
    EXPECT_NEAR(r->pushAccumulator.x, 0.25f, 1e-5f);
    // With a stored forward direction the fallback pushes along it (a tenth of it in the air).
    p->forward = {0.0f, 0.0f, 1.0f, 0.0f};
    // The fallback gives 0.25 along +z, which is also the actor's forward direction, so the
    // airborne rule cuts it to 0.025.
    scene_->pushOutByForms();
    EXPECT_EQ(p->pushCount, 1);
    EXPECT_NEAR(p->pushAccumulator.z, 0.025f, 1e-5f);
}

// deflectPush is called directly with a push, the actor, a contact point and a plane normal. The
// airborne cases come first, then the actor is put on the ground and the same function takes its
// other path.
TEST_F(ScenePushOutTest, DeflectionOnGroundTurnsBySixtyDegreesAndInTheAirKeepsATenthForward) {
    SceneActor* a = sphere(0.0f, 1.0f, 0);
    const Vector wall{-1.0f, 0.0f, 0.0f, 0.0f};
    Vector push{0.0f, 0.0f, 1.0f, 0.0f};
    Scene::deflectPush(&push, *a, {1.0f, 0.0f, 0.0f, 1.0f}, wall);
    EXPECT_NEAR(push.x, 0.0f, 1e-6f);
    EXPECT_NEAR(push.z, 0.1f, 1e-6f);  // in the air
    // The push has a part across the facing direction and a part along it. The x part stays 1 and
    // the z part drops from 1 to 0.1.
    push = {1.0f, 0.0f, 1.0f, 0.0f};
    Scene::deflectPush(&push, *a, {1.0f, 0.0f, 0.0f, 1.0f}, Vector{});
    EXPECT_NEAR(push.x, 1.0f, 1e-6f);
    EXPECT_NEAR(push.z, 0.1f, 1e-6f);  // no plane: the same in the air

    a->onGround = true;
    // The contact point lies on one side of the push and then on the other. Both give a length of
    // 0.03 at 60 degrees, so x is 0.015 and z is about 0.026 in size.
    for (float side : {1.0f, -1.0f}) {
        push = {1.0f, 0.0f, 0.0f, 0.0f};
        Scene::deflectPush(&push, *a, {0.0f, 0.0f, side, 1.0f}, wall);
        EXPECT_NEAR(length(push), 0.03f, 1e-6f);
        EXPECT_NEAR(std::fabs(std::atan2(push.z, push.x)), 3.14159265f / 3.0f, 1e-4f) << side;
    }
    // The loop above compared absolute angles, so this pair checks the sign: mirrored contact
    // points must give mirrored z values.
    push = {1.0f, 0.0f, 0.0f, 0.0f};
    Vector other = push;
    Scene::deflectPush(&push, *a, {0.0f, 0.0f, 1.0f, 1.0f}, wall);
    Scene::deflectPush(&other, *a, {0.0f, 0.0f, -1.0f, 1.0f}, wall);
    EXPECT_NEAR(push.z, -other.z, 1e-6f);  // the two sides turn opposite ways
    // A zero normal means there is no plane to turn along, so the push keeps its direction and 2
    // becomes 0.06.
    push = {2.0f, 0.0f, 0.0f, 0.0f};
    Scene::deflectPush(&push, *a, {0.0f, 0.0f, 1.0f, 1.0f}, Vector{});
    EXPECT_NEAR(push.x, 0.06f, 1e-6f);  // no plane on ground: only the scale
    // A push this short is returned untouched. Scaling would have made it 0.000015.
    push = {0.0005f, 0.0f, 0.0f, 0.0f};
    Scene::deflectPush(&push, *a, {0.0f, 0.0f, 1.0f, 1.0f}, wall);
    EXPECT_FLOAT_EQ(push.x, 0.0005f);  // too short to change
}

// The gap is the distance less both collision radii: 0.9 - 0.5 - 0.3 = 0.1. The objectSize of 1 on
// both plays no part, or the spheres would already overlap.
TEST_F(ScenePushOutTest, ProximityFindsWhatIsAheadWithinReach) {
    SceneActor* a = sphere(0.0f, 1.0f, 0);
    a->collisionRadius = 0.5f;
    struct Case {
        Vector at;
        bool found;
    };
    // The third position is only about 0.15 away by the same sum, so it is refused for lying too
    // far to the side and not for its distance.
    const Case cases[] = {{{0.0f, 0.0f, 0.9f, 1.0f}, true},
                          {{0.0f, 0.0f, -0.9f, 1.0f}, false},  // behind
                          {{0.3f, 0.0f, 0.9f, 1.0f}, false},   // too far aside
                          {{0.0f, 0.0f, 3.0f, 1.0f}, false}};  // out of reach
    for (const Case& c : cases) {
        SceneActor* b = sphere(0.0f, 1.0f, 0);
        b->setPosition(c.at, false);
        b->collisionRadius = 0.3f;
        // The running minimum is passed in and updated by the call. It starts huge so the first
        // candidate within reach wins, and it is reset for each case together with the handle.
        float nearest = 1.0e9f;
        a->nearestHandle = -1;
        Scene::measureProximity(*a, *b, &nearest);
        EXPECT_EQ(a->nearestHandle == b->handle(), c.found) << c.at.x << " " << c.at.z;
        if (c.found) {
            EXPECT_NEAR(nearest, 0.1f, 1e-5f);
        }
        scene_->removeObject(b->handle());
    }
}

// One request slot is used four times: ready, paused, not ready, and ready by flag. In the first
// three, the check leaves no touch pending or no event queued, so nothing carries over into the
// next.
TEST_F(ScenePushOutTest, APendingTouchRaisesEventTwentyOnBothUnlessMovementIsPaused) {
    RecordingCallback callback;
    SceneActor* player = sphere(0.0f, 1.0f, 0);
    SceneActor* other = sphere(3.0f, 1.0f, 0);
    gPlayer = player->handle();
    setPlayerHandleSource(&playerHandle);
    setInteractionTargetSink(&interactionSink);
    player->addTrigger(callback.id(), 20, 1, 1);
    other->addTrigger(callback.id(), 20, 2, 1);
    other->touchReady = true;

    scene_->requestPlayerTouch(other->handle());
    // The check uses up the request and only queues the two events. The callback sees them when
    // processCallbackRequests runs.
    scene_->checkPendingPlayerTouch();
    EXPECT_FALSE(scene_->playerTouchPending());
    scene_->processCallbackRequests();
    EXPECT_EQ(callback.seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{player->handle(), 20},
                                                                                {other->handle(), 20}}));
    // The other actor's event came last, and its first value names the player, so a handler can
    // tell who did the touching.
    EXPECT_EQ(callback.lastFirst.asInt(), player->handle());

    callback.seen.clear();
    // While movement is paused the request is dropped and not kept for later, as both the cleared
    // pending state and the empty queue show.
    scene_->setFlagBits(Scene::kFlagMovePause, true);
    scene_->requestPlayerTouch(other->handle());
    scene_->checkPendingPlayerTouch();
    EXPECT_FALSE(scene_->playerTouchPending());
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    scene_->setFlagBits(Scene::kFlagMovePause, false);

    other->touchReady = false;  // not ready: the field forgets its interaction target
    scene_->requestPlayerTouch(other->handle());
    scene_->checkPendingPlayerTouch();
    EXPECT_EQ(scene_->pendingCallbackRequests(), 0);
    // The sink was called once, with -1 for no target. The earlier touches, both the accepted and
    // the paused one, did not call it.
    EXPECT_EQ(gInteraction, std::vector<std::int32_t>{-1});
    // touchReady is still false here, so the two queued events come from the flag alone.
    other->objectFlagWord2 = SceneActor::kFlagTouchReady;  // the flag does as well
    scene_->requestPlayerTouch(other->handle());
    scene_->checkPendingPlayerTouch();
    EXPECT_EQ(scene_->pendingCallbackRequests(), 2);
    scene_->processCallbackRequests();
    scene_->removeCallback(callback.id());
}

// Field character types by field index: 2 is a party member, 4 with the special mark an
// enemy of role 3.
std::int32_t pushOutCharaType(std::int32_t id, bool* special) {
    *special = id == 14;
    // Indexes other than 12 and 14 give type 0, which the test uses for its ordinary NPC.
    return id == 12 ? 2 : id == 14 ? 4 : 0;
}

// The limit is 5 from the player at x 0. The NPC at 20 and the enemy at 30 are beyond it but are
// not party members; of the two members, the one at 1 stays and the one at 10 is moved.
TEST_F(ScenePushOutTest, OnlyFarPartyMembersAreWarpedToTheirMarkers) {
    SceneActor* player = sphere(0.0f, 1.0f, 0);
    gPlayer = player->handle();
    setPlayerHandleSource(&playerHandle);
    setLayoutInstanceSource(&markers);
    setFieldCharaTypeSource(&pushOutCharaType);
    // Roles as the actors take them from the field's character table.
    auto withType = [](SceneActor* a, std::int32_t fieldIndex) {
        // The index must be set before updateRole, which looks up the role through the source
        // installed above.
        a->charaAuxId = fieldIndex;
        a->updateRole();
        return a;
    };
    SceneActor* npc = withType(sphere(20.0f, 1.0f, 0), 0);
    SceneActor* farEnemy = withType(sphere(30.0f, 1.0f, 0), 14);
    SceneActor* nearMember = withType(sphere(1.0f, 1.0f, 0), 12);
    SceneActor* farMember = withType(sphere(10.0f, 1.0f, 0), 12);
    // The roles are stored on the actors by now, so the table can go. The two assertions below
    // stop the test if the roles did not come out as intended, since the later checks would then
    // mean little.
    setFieldCharaTypeSource(nullptr);
    ASSERT_TRUE(farMember->isPartyMember(false));
    ASSERT_EQ(farEnemy->role(), 3);
    scene_->warpFarPartyMembers(FixedName::fromText("m0"), FixedName::fromText("m1"), 5.0f);
    EXPECT_FLOAT_EQ(nearMember->getWorldPosition().x, 1.0f);
    EXPECT_EQ(nearMember->fadeRequests, 0);
    EXPECT_FLOAT_EQ(npc->getWorldPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(farEnemy->getWorldPosition().x, 30.0f);
    EXPECT_EQ(farEnemy->fadeRequests, 0);
    // Markers go by the member's place among the party, not by how many were warped: the near
    // member stays put but still counts as the first, so this one gets m1.
    EXPECT_FLOAT_EQ(farMember->getWorldPosition().x, 7.0f);  // the second member's marker
    EXPECT_FLOAT_EQ(farMember->getWorldPosition().y, 1.0f);
    Matrix44 placed;
    farMember->getMatrix(&placed);  // placed at the marker, not only its stand-in
    EXPECT_FLOAT_EQ(placed.row[3].x, 7.0f);
    EXPECT_FLOAT_EQ(placed.row[3].z, 7.0f);
    EXPECT_EQ(farMember->fadeRequests, 2);
    EXPECT_FLOAT_EQ(farMember->fadeAlpha, 1.0f);
    EXPECT_FLOAT_EQ(farMember->fadeTime, 0.2669f);
    EXPECT_EQ(farMember->movementResets, 1);
    EXPECT_EQ(farMember->behaviourResets, 1);
}

// All three actors have the same position from sphere(), so a distance taken from that would be 0
// and nobody would move. By their matrices the player is at 40, the near member at 41 and the far
// one still at 0, which makes 1 and 40 against a limit of 5.
TEST_F(ScenePushOutTest, TheWarpMeasuresAndPlacesTheMembersWhereTheyStand) {
    // Placed only by their matrices: the distance is measured between placements.
    SceneActor* player = sphere(0.0f, 1.0f, 0);
    gPlayer = player->handle();
    setPlayerHandleSource(&playerHandle);
    setLayoutInstanceSource(&markers);
    Matrix44 m;
    Matrix44::makeTranslation(m, {40.0f, 0.0f, 0.0f, 1.0f});
    player->setMatrix(m, 0, 1);
    SceneActor* nearMember = sphere(0.0f, 1.0f, 0);
    SceneActor* farMember = sphere(0.0f, 1.0f, 0);
    nearMember->setRole(SceneObject::kRolePartyMember);
    farMember->setRole(SceneObject::kRolePartyMember);
    Matrix44::makeTranslation(m, {41.0f, 0.0f, 0.0f, 1.0f});
    nearMember->setMatrix(m, 0, 1);
    scene_->warpFarPartyMembers(FixedName::fromText("m0"), FixedName::fromText("m1"), 5.0f);
    EXPECT_EQ(nearMember->fadeRequests, 0);
    EXPECT_EQ(farMember->fadeRequests, 2);
    EXPECT_FLOAT_EQ(nearMember->getWorldPosition().x, 41.0f);
    EXPECT_FLOAT_EQ(farMember->getWorldPosition().x, 7.0f);  // the second member's marker
    EXPECT_FLOAT_EQ(farMember->getWorldPosition().y, 1.0f);
}

// The point is at y 1, so the ray starts at y 3. A length of 3 ends exactly on the floor at 0 and
// counts as a hit.
TEST_F(ScenePushOutTest, GroundProbeCastsFromTwoAbove) {
    Vector hit, normal;
    const Vector point{0.0f, 1.0f, 0.0f, 1.0f};
    // No ray source and a source that finds nothing must behave alike: the result is 0, the hit is
    // the point itself and the normal points up, so callers get usable values even without ground.
    for (LayoutRaySource source : {LayoutRaySource{nullptr}, &noFloor}) {
        setLayoutRaySource(source);
        EXPECT_EQ(scene_->probeGround(&hit, &normal, point, 3.0f), 0);
        EXPECT_FLOAT_EQ(hit.y, 1.0f);
        EXPECT_FLOAT_EQ(normal.y, 1.0f);
        EXPECT_FLOAT_EQ(normal.w, 1.0f);
    }
    setLayoutRaySource(&floorAtZero);
    EXPECT_EQ(scene_->probeGround(&hit, &normal, point, 3.0f), 1);
    EXPECT_FLOAT_EQ(hit.y, 0.0f);
    EXPECT_EQ(scene_->probeGround(&hit, &normal, point, 2.9f), 0);  // ends above the floor at 0.1
}

TEST(PointerSet16Test, IgnoresRepeatsAndASeventeenth) {
    // Only the addresses are used, so the values need no initialising.
    int items[17];
    PointerSet16 set;
    // The seventeenth address, items[16], finds the set full and is dropped without an error,
    // leaving the first sixteen in place.
    for (int i = 0; i < 17; ++i) set.add(&items[i]);
    set.add(&items[0]);
    EXPECT_EQ(set.count(), 16);
    EXPECT_TRUE(set.contains(&items[15]));
    EXPECT_FALSE(set.contains(&items[16]));
}

}  // namespace
}  // namespace vireo::scene::test
