// Swept clip sources against a real physics world: boxes owned by a game object (or by
// nothing) and an owner whose pose, nodes and weapon shapes the scene double gives. The casts
// go through the default sphere sweep over the physics world; the double records each
// segment and the contacts the obstacle receives.
#include <app/common/battle/damage/BattleDamageSourceSweep.h>
#include <app/common/scene/core/Scene.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>

#include <cmath>

#include "../DamageSourceFixture.h"
#include "../MotionTrackWriter.h"

namespace vireo::battle::test {
namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;

struct GameObject : Varn::Kiva::Engine::Kinet::Controller::IBodyGameOwner {
    // Returns its own address, so a test can tell from a contact's owner pointer that the sweep
    // asked the body's owner for its game object.
    void* GetGameObject() override { return this; }
};

// Answers the sweep's questions from plain fields that a test sets, and keeps what the sweep asked
// and cast. Sphere casts still run against the physics world, so misses and hits are real.
class SweepScene : public SceneDouble {
public:
    // The 0x200 bit is up while debugOff holds. With it down, a paused weapon clip queues debug
    // lines.
    std::uint32_t applicationFlags() override { return debugOff ? 0x200u : 0u; }
    bool sweepActorPose(std::int32_t object, float* scale, Matrix44* trans) override {
        *scale = modelScale;
        *trans = pose;
        // The scale is multiplied into the three axis rows but not into the translation, and is
        // also given on its own. Both outputs are written even when the answer is false.
        for (int i = 0; i < 3; ++i)
            trans->row[i] = Vector(pose.row[i].x * modelScale, pose.row[i].y * modelScale,
                                   pose.row[i].z * modelScale, pose.row[i].w);
        // Any other object has no pose. A test sets ownerObject to a handle that matches nothing
        // to play an owner without a scene actor.
        return object == ownerObject;
    }
    bool actorNodePosition(std::int32_t, const FixedName& node, Vector* out) override {
        // For every other name the output stays untouched and the answer is false.
        if (text(node) != "weapon_l") return false;
        *out = nodePosition;
        return true;
    }
    std::int32_t weaponShapes(std::int32_t, std::int32_t engineActor, bool wantBdca, BattleWeaponShape* out,
                              std::int32_t capacity) override {
        askedEngineActor = engineActor;
        // -1 says there is no engine actor, which differs from 0, an actor without shapes.
        if (!hasWeapon) return -1;
        std::int32_t n = 0;
        // Each shape is copied, so dropping hasBdca for a caller that did not ask for it leaves
        // the weapon list intact. Shapes beyond the capacity are left out, and the answer counts
        // only those written.
        for (BattleWeaponShape e : weapon) {
            if (!wantBdca) e.hasBdca = false;
            if (n < capacity) out[n++] = e;
        }
        return n;
    }
    std::int32_t sweepSphere(const Vector& from, const Vector& to, float radius, BattleSweepHit* out,
                             std::int32_t capacity) override {
        // Recorded before the real cast runs, so casts counts misses as well as hits.
        casts.push_back({from, to, radius});
        return BattleServices::sweepSphere(from, to, radius, out, capacity);
    }
    bool addObstacleContact(std::int32_t obstacle, const BattleSweepContact& contact) override {
        contacts.push_back({obstacle, contact});
        return true;
    }
    struct Cast {
        Vector from, to;
        float radius;
    };
    bool debugOff = true;
    float modelScale = 1.0f;
    Matrix44 pose = at(0, 0, 0);
    Vector nodePosition{};
    std::int32_t ownerObject = -1;
    bool hasWeapon = true;
    std::vector<BattleWeaponShape> weapon;
    std::int32_t askedEngineActor = -1;
    std::vector<Cast> casts;
    std::vector<std::pair<std::int32_t, BattleSweepContact>> contacts;
};

class SweepCastTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // Comes after the base set-up, so that this double is the one in place when the owner is
        // made and the test body runs.
        setBattleServices(&sweep_);
        ASSERT_TRUE(world_.Initialize());
        scene::Scene::setPhysicsWorld(&world_);
        rows({{"swing", {{"i20Power", "1"}}}});
        owner_ = chara(0);
        // The sweep asks for the pose by scene object handle, not by the character's own handle.
        sweep_.ownerObject = get(owner_)->sceneObjectHandle;
        sweepDebugDrawHook();
    }
    void TearDown() override {
        // The order matters: the scene lets go of the world first, then the bodies go while their
        // world is still alive, and only then is the world finalized.
        scene::Scene::setPhysicsWorld(nullptr);
        for (RD::RigidBody* b : bodies_) delete b;
        world_.Finalize();
        sweepDebugDrawHook();
        DamageSourceTest::TearDown();
    }
    // A box of half extents half at centre, owned by the game object when owned.
    void box(const Vector& centre, const Vector& half, bool owned = true) {
        RD::RigidBody* b = world_.CreateRigidBody();
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->AddBoxShape(Vector(half.x, half.y, half.z, 0)), nullptr);
        b->SetPosition(Vector(centre.x, centre.y, centre.z, 1));
        b->SetActive(true);
        // An unowned body is still hit by a cast, but it gives no game object and so must yield no
        // contact.
        if (owned) b->SetOwner(static_cast<Varn::Kiva::Engine::Kinet::Controller::IBodyGameOwner*>(&object_), 1);
        bodies_.push_back(b);
        // One step runs and its results are fetched here, so that the sweeps query a world that
        // has taken in the new body.
        world_.Simulate(1.0f / 60);
        world_.FetchResults();
    }
    // A clip source of the kind with an obstacle of its own.
    BattleDamageSource* source(std::int32_t kind, const BattleDamageSourceClip* clip) {
        const std::int32_t h =
            battle_->createDamageSource(owner_, -1, -1, name("swing"), name("ab"), 0, kind, clip, -1);
        // The qualification is needed because this method's name hides the base lookup by handle.
        BattleDamageSource* ds = DamageSourceTest::source(h);
        // Contacts are addressed to the source's scene object, so a source that has none gets a
        // stand-alone handle, which the double accepts without a lookup.
        if (ds != nullptr && ds->sceneObjectHandle == -1) ds->sceneObjectHandle = 900;
        return ds;
    }
    // A track of a root and one joint over the frames' root and joint points.
    void track(const std::vector<std::vector<float>>& frames, float rootRadius = 0.2f, float jointRadius = 0.1f) {
        // Each frame is six floats: the root's x, y, z, then the joint's.
        MotionTrackText t;
        t.radius = rootRadius;
        t.joints = {jointRadius};
        t.frames = frames;
        block_ = writeMotionTrack(t);
        // The clip only points into block_, so the bytes must outlive every sweep of the clip, and
        // trackSize must be set again whenever the block changes length.
        clip_.trackBlock = block_.data();
        clip_.trackSize = block_.size();
    }

    SweepScene sweep_;
    RD::World world_;
    GameObject object_;
    std::vector<RD::RigidBody*> bodies_;
    std::int32_t owner_ = -1;
    std::vector<std::uint8_t> block_;
    BattleDamageSourceClip clip_;
};

float length(const Vector& a, const Vector& b) {
    const float x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
    return std::sqrt(x * x + y * y + z * z);
}

TEST_F(SweepCastTest, MotionTrackHitsAndMisses) {
    // The box spans x -0.5 to 0.5 and z 2.5 to 3.5. At x 0.6 the gap is 0.1, inside the radius
    // 0.2; at 0.8 it is 0.3, outside, until scale 2 makes the radius 0.4. Ending at z 2 the sphere
    // reaches 2.2, short of 2.5.
    struct Case {
        const char* what;
        float x0, z0, x1, z1;  // the root point at frames 0 and 1 (height 1)
        float scale;
        bool owned;
        const char* node;
        std::size_t contacts;
    };
    // One box at (0, 1, 3), half extents 0.5; the root's radius 0.2, the joint far away.
    const Case cases[] = {
        {"crossing between two frames, missed by both poses", 0, 0, 0, 6, 1, true, "", 1},
        {"passing beside", 3, 0, 3, 6, 1, true, "", 0},
        {"grazing within the radius", 0.6f, 0, 0.6f, 6, 1, true, "", 1},
        {"just outside the radius", 0.8f, 0, 0.8f, 6, 1, true, "", 0},
        {"radius doubled by the model scale", 0.8f, 0, 0.8f, 6, 2, true, "", 1},
        {"a body of no game object", 0, 0, 0, 6, 1, false, "", 0},
        {"moved onto the box by the clip's node", -5, 0, -5, 6, 1, true, "weapon_l", 1},
        {"a node the model lacks", -5, 0, -5, 6, 1, true, "nothing", 0},
        {"stopping short of the box", 0, 0, 0, 2, 1, true, "", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The previous case's box has to leave the world, or it would be hit too; bodies_[0] must
        // also be this case's box.
        for (RD::RigidBody* b : bodies_) delete b;
        bodies_.clear();
        box(Vector(0, 1, 3, 1), Vector(0.5f, 0.5f, 0.5f, 0), k.owned);
        sweep_.modelScale = k.scale;
        // Moves x -5 to 0, but only when the clip names the node the double knows.
        sweep_.nodePosition = Vector(5, 0, 0, 0);
        sweep_.contacts.clear();
        sweep_.casts.clear();
        track({{k.x0, 1, k.z0, 40, 1, 0}, {k.x1, 1, k.z1, 40, 1, 0}});
        clip_.node = name(k.node);
        BattleDamageSource* ds = source(4, &clip_);
        ASSERT_NE(ds, nullptr);
        // Left at its initial -1, the sweep would begin with frame -1 and make two more casts.
        ds->previousClipFrame = 0;  // from frame 0 to frame 1
        ds->clipFrame = 1;
        ds->sweepMotionTrack();
        ASSERT_EQ(sweep_.casts.size(), 2u);  // the root and the joint, once each
        EXPECT_FLOAT_EQ(sweep_.casts[0].radius, 0.2f * k.scale);
        EXPECT_EQ(sweep_.contacts.size(), k.contacts);
        for (const auto& [obstacle, c] : sweep_.contacts) {
            EXPECT_EQ(obstacle, ds->sceneObjectHandle);
            EXPECT_EQ(c.owner, static_cast<void*>(&object_));
            EXPECT_EQ(c.body, bodies_[0]);
            // The surface normal negated: it points from the contact into the box.
            const float in = c.normal.x * (0 - c.point.x) + c.normal.y * (1 - c.point.y) + c.normal.z * (3 - c.point.z);
            EXPECT_GT(in, 0.0f);
            EXPECT_NEAR(length(Vector(0, 0, 0, 1), Vector(c.normal.x, c.normal.y, c.normal.z, 1)), 1.0f, 1e-4f);
            // The contact carries the end of the cast segment, not the place of the hit: 6 for a
            // hit near 2.5. It stays 6 at scale 2, so the model scale widens the radius without
            // moving the points.
            EXPECT_FLOAT_EQ(c.end.z, k.z1);
        }
        // A finished sweep shifts the frames along: older takes the former previous frame, and
        // previous takes clipFrame.
        EXPECT_EQ(ds->olderClipFrame, 0);
        EXPECT_EQ(ds->previousClipFrame, 1);
        battle_->removeDamageSource(ds->handle(), true, false);
    }
}

TEST_F(SweepCastTest, FirstSweepCastsFrameMinusOneStraightUpThenEveryFrame) {
    track({{0, 1, 0, 1, 0, 0}, {0, 1, 1, 1, 0, 1}, {0, 1, 2, 1, 0, 2}, {0, 1, 3, 1, 0, 3}});
    BattleDamageSource* ds = source(5, &clip_);
    ASSERT_NE(ds, nullptr);
    // previousClipFrame is still -1 here, which is what makes this a first sweep.
    ds->clipFrame = 2;
    ds->sweepMotionTrack();
    // Frames -1, 0 and 1, J + 1 = 2 casts each.
    ASSERT_EQ(sweep_.casts.size(), 6u);
    // Casts come frame by frame, the root before the joint: 0 and 1 belong to frame -1, 2 and 3 to
    // frame 0, 4 and 5 to frame 1.
    const SweepScene::Cast& first = sweep_.casts[0];
    EXPECT_FLOAT_EQ(first.from.z, 0.0f);
    EXPECT_NEAR(first.to.y - first.from.y, 0.01f, 1e-6f);
    EXPECT_NEAR(length(first.from, first.to), 0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(sweep_.casts[2].from.z, 0.0f);  // frame 0 to 1
    EXPECT_FLOAT_EQ(sweep_.casts[2].to.z, 1.0f);
    EXPECT_FLOAT_EQ(sweep_.casts[5].to.z, 2.0f);
    EXPECT_EQ(ds->olderClipFrame, -1);
    EXPECT_EQ(ds->previousClipFrame, 2);
    // The next sweep stops where frame k + 1 reaches the track's frame count.
    sweep_.casts.clear();
    // Far past the four frames of the track: frame 2 to 3 is cast, then 3 + 1 equals the count and
    // the loop ends.
    ds->clipFrame = 9;
    ds->sweepMotionTrack();
    EXPECT_EQ(sweep_.casts.size(), 2u);  // frame 2 to 3 only
    EXPECT_EQ(ds->olderClipFrame, 2);
}

TEST_F(SweepCastTest, OwnerTurnIsInterpolatedPerFrame) {
    // The owner turns a quarter about y between two sweeps over two frames: the point at
    // (0, 0, 1) passes through the half-way turn at the frame between.
    track({{0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}});
    BattleDamageSource* ds = source(4, &clip_);
    ds->previousClipFrame = 0;
    ds->clipFrame = 0;
    sweep_.debugOff = true;
    ds->sweepMotionTrack();  // nothing to do, but the pose is taken
    EXPECT_TRUE(sweep_.casts.empty());
    // The stored pose is the unturned one, so the next sweep has a quarter turn to spread over
    // frames 0 to 2.
    sweep_.pose.makeRotationY(3.14159265f / 2);
    ds->clipFrame = 2;
    ds->sweepMotionTrack();
    ASSERT_EQ(sweep_.casts.size(), 4u);
    Vector quarter;
    // The full turn's point is taken from the matrix itself, so the checks hold whichever way a
    // positive angle turns.
    sweep_.pose.transformPoint(quarter, Vector(0, 0, 1, 1));
    const Vector& mid = sweep_.casts[0].to;  // frame 1 at weight 0.5
    // Frame 1 is half of the way, 45 degrees, so the point is about (0.707, 0, 0.707) up to sign,
    // still at distance 1. Blending the two end points in a straight line would give (0.5, 0,
    // 0.5), only 0.707 away.
    EXPECT_NEAR(length(Vector(0, 0, 0, 1), mid), 1.0f, 1e-4f);
    EXPECT_NEAR(mid.x, std::sqrt(0.5f) * (quarter.x > 0 ? 1 : -1), 1e-4f);
    EXPECT_NEAR(sweep_.casts[2].to.x, quarter.x, 1e-4f);
    EXPECT_NEAR(sweep_.casts[2].to.z, quarter.z, 1e-4f);
}

TEST_F(SweepCastTest, DamagedTracksAreReportedOnceAndNeverSwept) {
    struct Case {
        const char* what;
        // -2 leaves the written joint count as it is; any other value overwrites it. Even at 4
        // bytes a joint, 2^30 joints come to 2^32 bytes, which a 32-bit size would wrap to 0.
        std::int64_t joints;
        std::size_t cut;
    };
    const Case cases[] = {{"cut short", -2, 20}, {"J = -1", -1, 0}, {"J = 2^30", std::int64_t(1) << 30, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        track({{0, 1, 0, 0, 1, 0}, {0, 1, 6, 0, 1, 6}});
        if (k.joints != -2) putWord(block_, 64, std::uint32_t(k.joints));
        // Shrinking a vector does not reallocate, so the clip's pointer stays valid and only the
        // size needs setting again.
        block_.resize(block_.size() - k.cut);
        clip_.trackSize = block_.size();
        BattleDamageSource* ds = source(4, &clip_);
        ds->previousClipFrame = 0;
        ds->clipFrame = 1;
        sweep_.casts.clear();
        captureReports();
        ds->sweepMotionTrack();
        // A second sweep at a new frame gives the report a chance to appear twice. Each case still
        // expects one of its own, so an earlier case's report must not silence it.
        ds->clipFrame = 2;
        ds->sweepMotionTrack();
        EXPECT_TRUE(sweep_.casts.empty());
        const std::string r = reports();
        const std::size_t first = r.find("motion track");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(r.find("motion track", first + 1), std::string::npos);  // once
        battle_->removeDamageSource(ds->handle(), true, false);
    }
}

BattleWeaponShape shape(std::int32_t bodyKind, std::int32_t entryKind, float x, const char* part = nullptr) {
    BattleWeaponShape e;
    e.bodyKind = bodyKind;
    e.entryKind = entryKind;
    // With the local offset, the swept point lies at (x, 1, 0) before the owner's pose is applied.
    e.node = at(0, 1, 0);  // every node one metre up
    e.local = Vector(x, 0, 0, 1);
    e.radius = 0.25f;
    if (part != nullptr) {
        e.hasBdca = true;
        // The part name goes into the second bdca slot, the one the part filter is tested against.
        e.bdca[1] = name(part);
    }
    return e;
}

TEST_F(SweepCastTest, WeaponSweepsKindOneEntriesOfKindTwoBodiesAtMostSixteen) {
    // Four metres to each side, so that every entry from x 0 to 1.5 meets the box once the owner
    // moves.
    box(Vector(0, 1, 3, 1), Vector(4, 0.5f, 0.5f, 0));
    sweep_.weapon.push_back(shape(1, 1, 0));  // another body kind
    sweep_.weapon.push_back(shape(2, 2, 0));  // another entry kind
    // Twenty matching entries against a limit of sixteen: the last one swept is number 15, at x
    // 0.1 * 15 = 1.5.
    for (int i = 0; i < 20; ++i) sweep_.weapon.push_back(shape(2, 1, 0.1f * float(i)));
    clip_.radius = 2.0f;
    BattleDamageSource* ds = source(6, &clip_);
    ds->setClipFrameCount(10);
    ds->previousClipFrame = 0;
    ds->clipFrame = 1;
    sweep_.pose = at(0, 0, 0);
    ds->sweepWeapon();
    EXPECT_EQ(sweep_.askedEngineActor, 1);
    // The owner did not move: every segment is cast straight up, short of the box.
    ASSERT_EQ(sweep_.casts.size(), 16u);
    EXPECT_NEAR(length(sweep_.casts[3].from, sweep_.casts[3].to), 0.01f, 1e-6f);
    EXPECT_TRUE(sweep_.contacts.empty());
    // Now the owner moves through the box.
    sweep_.pose = at(0, 0, 6);
    // One frame further on, so each entry gets a single segment, from the stored pose at z 0 to
    // the new one at z 6.
    ds->clipFrame = 2;
    sweep_.casts.clear();
    ds->sweepWeapon();
    ASSERT_EQ(sweep_.casts.size(), 16u);
    EXPECT_FLOAT_EQ(sweep_.casts[0].radius, 0.5f);  // entry radius x the clip's radius
    EXPECT_FLOAT_EQ(sweep_.casts[15].from.x, 1.5f);
    EXPECT_FLOAT_EQ(sweep_.casts[15].from.y, 1.0f);
    // Sixteen contacts with one box: hits are kept per entry and not merged per body.
    EXPECT_EQ(sweep_.contacts.size(), 16u);
}

TEST_F(SweepCastTest, WeaponPartFilterAndNodeOfKindEight) {
    sweep_.weapon = {shape(2, 1, 0, "blade"), shape(2, 1, 1, "hilt"), shape(2, 1, 2, "blade")};
    clip_.part = name("blade");
    clip_.node = name("weapon_l");
    sweep_.nodePosition = Vector(0, 0, 10, 0);
    BattleDamageSource* ds = source(8, &clip_);
    ds->setClipFrameCount(10);
    ds->previousClipFrame = 0;
    ds->clipFrame = 1;
    sweep_.pose = at(0, 0, 0);
    ds->sweepWeapon();
    ASSERT_EQ(sweep_.casts.size(), 2u);
    // x 0 and x 2 are the two blades; the hilt at x 1 was filtered out.
    EXPECT_FLOAT_EQ(sweep_.casts[0].from.x, 0.0f);
    EXPECT_FLOAT_EQ(sweep_.casts[1].from.x, 2.0f);
    EXPECT_FLOAT_EQ(sweep_.casts[1].from.z, 10.0f);
    // Kind 6 names no part: all three.
    BattleDamageSource* plain = source(6, &clip_);
    plain->setClipFrameCount(10);
    plain->previousClipFrame = 0;
    plain->clipFrame = 1;
    sweep_.casts.clear();
    plain->sweepWeapon();
    ASSERT_EQ(sweep_.casts.size(), 3u);
    EXPECT_FLOAT_EQ(sweep_.casts[1].from.z, 0.0f);  // no node for kind 6
    // Without the engine actor nothing happens, not even the frame bookkeeping.
    sweep_.hasWeapon = false;
    plain->clipFrame = 2;
    sweep_.casts.clear();
    plain->sweepWeapon();
    EXPECT_TRUE(sweep_.casts.empty());
    EXPECT_EQ(plain->previousClipFrame, 1);
}

TEST_F(SweepCastTest, PausedWeaponClipIsIdleWithoutDebugAndRedrawnWithIt) {
    sweep_.weapon = {shape(2, 1, 0), shape(2, 1, 1)};
    BattleDamageSource* ds = source(7, &clip_);
    ds->setClipFrameCount(10);
    ds->previousClipFrame = 0;
    ds->clipFrame = 2;
    // Two frames times two shapes make the four casts.
    ds->sweepWeapon();  // older 0, previous 2
    ASSERT_EQ(sweep_.casts.size(), 4u);
    EXPECT_EQ(pendingSweepDebugLines(), 0);
    sweep_.casts.clear();
    // clipFrame equals previousClipFrame now, which is what counts as paused.
    ds->sweepWeapon();  // paused, no debug drawing
    EXPECT_TRUE(sweep_.casts.empty());
    EXPECT_EQ(pendingSweepDebugLines(), 0);
    EXPECT_EQ(ds->olderClipFrame, 0);
    sweep_.debugOff = false;
    ds->sweepWeapon();  // paused, drawn again from frame 0 without casting
    EXPECT_TRUE(sweep_.casts.empty());
    // Frames 0 to 2 again, two shapes each. This is why a paused sweep must leave olderClipFrame
    // alone: had it moved up to 2, there would be no span left to draw.
    EXPECT_EQ(pendingSweepDebugLines(), 4);
    EXPECT_EQ(ds->olderClipFrame, 0);
    EXPECT_EQ(ds->previousClipFrame, 2);
    // The pending lines are kept outside the source and the fixture, so they are emptied before
    // another test counts them.
    clearSweepDebugLines();
    EXPECT_EQ(pendingSweepDebugLines(), 0);
}

TEST_F(SweepCastTest, TheControlSweepsInTheLatePhaseOfABattleFrame) {
    box(Vector(0, 1, 3, 1), Vector(0.5f, 0.5f, 0.5f, 0));
    track({{0, 1, 0, 40, 1, 0}, {0, 1, 6, 40, 1, 0}});
    BattleDamageSource* ds = source(4, &clip_);
    ASSERT_NE(ds, nullptr);
    ds->previousClipFrame = 0;
    ds->clipFrame = 1;
    // No sweep is called by hand. Two casts, one for the root and one for the joint, show that the
    // battle frame swept the source exactly once.
    frame();
    EXPECT_EQ(sweep_.casts.size(), 2u);
    EXPECT_EQ(sweep_.contacts.size(), 1u);
    EXPECT_EQ(ds->previousClipFrame, 1);
}

TEST_F(SweepCastTest, NothingWithoutClipFrameKindOrOwner) {
    track({{0, 1, 0, 0, 1, 0}, {0, 1, 6, 0, 1, 6}});
    BattleDamageSource* ds = source(4, &clip_);
    ds->sweepMotionTrack();  // clipFrame -1
    ds->clipFrame = 1;
    ds->sweepWeapon();  // wrong kind
    // The pose lookup now fails for every object. The clip frame and kind are valid for this call,
    // so the missing pose alone has to stop it.
    sweep_.ownerObject = -5;  // no scene actor
    ds->sweepMotionTrack();
    EXPECT_TRUE(sweep_.casts.empty());
    // None of the three refused sweeps may move the frame bookkeeping, so a later valid sweep
    // still counts as the first.
    EXPECT_EQ(ds->previousClipFrame, -1);
}

}  // namespace
}  // namespace vireo::battle::test
