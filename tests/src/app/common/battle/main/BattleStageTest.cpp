// The battle stage's spatial questions over characters whose scene matrices and radii a
// double keeps: leaving a box or a cylinder, clearing the centre, the group frame and rays.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Matrices and radii are kept by scene object handle, so a move the battle makes through
// setSceneMatrix can be read back by the test. The collision is a single switchable wall.
struct StageServices : RecordingServices {
    bool sceneMatrix(std::int32_t object, std::int32_t, Matrix44* out) override {
        auto it = matrices.find(object);
        // An unknown object still gets a usable matrix, the identity, together with the answer
        // false.
        if (it == matrices.end()) return out->setIdentity(), false;
        *out = it->second;
        return true;
    }
    void setSceneMatrix(std::int32_t object, const Matrix44& m) override { matrices[object] = m; }
    // The count comes first because operator[] would add an entry for an unknown object.
    float actorRadius(std::int32_t object) override { return radii.count(object) ? radii[object] : 0.0f; }
    bool backgroundRay(const Vector& from, const Vector& to, std::uint32_t filter, Vector* point,
                       Vector* normal) override {
        // Recorded before the wall is looked at, so the filter of a ray that misses can be checked
        // too.
        filters.push_back(filter);
        if (!wall) return false;
        *point = Vector((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f, (from.z + to.z) * 0.5f, 1.0f);
        *normal = Vector(-1.0f, 0.0f, 0.0f, 0.0f);
        return true;
    }
    std::map<std::int32_t, Matrix44> matrices;
    std::map<std::int32_t, float> radii;
    std::vector<std::uint32_t> filters;
    bool wall = false;
};

// A search that never ends cannot be stopped or joined: the test program ends failed instead.
void finishesInTime(std::future<void>& done) {
    // The futures come from std::async with launch::async, so the wait cannot answer deferred:
    // anything but ready means the ten seconds ran out.
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    std::fprintf(stderr, "clearing the stage centre did not end within 10 s\n");
    std::fflush(stderr);
    // Returning or calling exit would not do: the future's destructor waits for its thread, which
    // may never end. _Exit runs no destructors, and the message was flushed just before because it
    // need not flush streams.
    std::_Exit(1);
}

class BattleStageTest : public BattleTest {
protected:
    void SetUp() override {
        // The base set-up goes first, so that the double installed after it is the one in use when
        // the test body starts.
        BattleTest::SetUp();
        setBattleServices(&stage_);
    }
    // A joined character of a group standing at (x, 0, z), facing +z.
    BattleChara* stand(std::int32_t group, float x, float z, float radius = 0.5f) {
        BattleChara* c = BattleMain::getBattleChara(battle_->createBattleChara());
        c->setGroup(group);
        // Flag 2 is what makes the character count as joined; clearing the centre passes over one
        // without it.
        c->setFlag(2);
        // Every character gets its own scene object number from 100 up, so that no two share a
        // matrix or a radius in the maps.
        c->sceneObjectHandle = 100 + nextObject_++;
        Matrix44 m;
        m.setIdentity();
        m.row[3] = Vector(x, 0.0f, z, 1.0f);
        stage_.matrices[c->sceneObjectHandle] = m;
        stage_.radii[c->sceneObjectHandle] = radius;
        return c;
    }
    // Reads the fixture's own double, row 3 being the position. It shows the battle's moves only
    // while stage_ is the installed service.
    Vector at(const BattleChara* c) { return stage_.matrices[c->sceneObjectHandle].row[3]; }
    // Measured on the ground plane from the stage's position; height is left out.
    float fromCentre(const BattleChara* c) {
        const Vector p = at(c), o = battle_->stageMatrix.row[3];
        return std::hypot(p.x - o.x, p.z - o.z);
    }
    StageServices stage_;
    std::int32_t nextObject_ = 0;
};

TEST_F(BattleStageTest, LeavingABoxOrACylinder) {
    // The velocity is applied for a thirtieth of a second, so a vx of 3 moves the point by 0.1.
    // The limit is the largest angle in radians between the motion and the outward normal that
    // still counts as leaving.
    struct Case {
        std::int32_t shape;
        float size, margin, x, vx, limit;
        bool leaves;
    };
    // The margin works in opposite directions: a box of 5 with margin 1 is left beyond 6, a
    // cylinder of 5 with margin 1 beyond 4. A point already outside is not leaving unless it moves
    // outward.
    const Case cases[] = {
        {1, 5.0f, 0.0f, 4.95f, 3.0f, 0.01f, true},   // next x 5.05
        {1, 5.0f, 0.0f, 4.85f, 3.0f, 3.0f, false},   // next x 4.95
        {1, 5.0f, 0.0f, 5.50f, -3.0f, 3.0f, false},  // outside but moving back in
        {1, 5.0f, 1.0f, 5.85f, 3.0f, 0.01f, false},  // the margin widens a box: next 5.95
        {1, 5.0f, 1.0f, 5.95f, 3.0f, 0.01f, true},
        {2, 5.0f, 1.0f, 3.85f, 3.0f, 0.01f, false},  // the margin narrows a cylinder: next 3.95
        {2, 5.0f, 1.0f, 3.95f, 3.0f, 0.01f, true},   // next 4.05
        {2, 5.0f, 1.0f, 4.50f, -3.0f, 0.5f, false},  // moving toward the centre
        {2, 5.0f, 1.0f, 4.50f, 0.0f, 3.0f, false},   // standing still
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.shape << " at " << k.x << " moving " << k.vx);
        battle_->setStageShape(k.shape, true);
        battle_->setStageSize(Vector(k.size, 0.0f, k.size, 0.0f), true);
        EXPECT_EQ(battle_->isLeavingStage(Vector(k.x, 0.0f, 0.0f, 1.0f), Vector(k.vx, 0.0f, 0.0f, 0.0f), k.margin,
                                          k.limit),
                  k.leaves);
    }
    // A box turned a quarter about the vertical axis and moved: its x axis is the world's -z.
    Matrix44 turned;
    turned.makeRotationY(3.14159265f / 2.0f);
    turned.row[3] = Vector(10.0f, 0.0f, 10.0f, 1.0f);
    battle_->setStageMatrix(turned, true);
    battle_->setStageShape(1, true);
    battle_->setStageSize(Vector(5.0f, 0.0f, 2.0f, 0.0f), true);
    const Vector across = turned.row[0];
    // The point and its velocity are built from the matrix's own x axis, so the case holds
    // whichever way the rotation turns. It lies 4.95 along an axis of half-width 5, and the next
    // position is 5.05.
    const Vector edge(10.0f + across.x * 4.95f, 0.0f, 10.0f + across.z * 4.95f, 1.0f);
    EXPECT_TRUE(battle_->isLeavingStage(edge, Vector(across.x * 3.0f, 0.0f, across.z * 3.0f, 0.0f), 0.0f, 0.1f));
    EXPECT_FALSE(battle_->isLeavingStage(edge, Vector(-across.x * 3.0f, 0.0f, -across.z * 3.0f, 0.0f), 0.0f, 0.1f));
    // The angle limit: moving out at 60 degrees to the wall's normal.
    const Vector slanted(across.x * 3.0f + turned.row[2].x * 5.2f, 0.0f, across.z * 3.0f + turned.row[2].z * 5.2f, 0.0f);
    // atan(5.2 / 3) is about 1.047 radians, so a limit of 1.0 refuses this motion and 1.1 accepts
    // it.
    EXPECT_FALSE(battle_->isLeavingStage(edge, slanted, 0.0f, 1.0f));
    EXPECT_TRUE(battle_->isLeavingStage(edge, slanted, 0.0f, 1.1f));
}

TEST_F(BattleStageTest, ClearingTheCentreMovesIntrudersOutAndNobodyElse) {
    battle_->stageMatrix.setIdentity();
    BattleChara* outside = stand(1, 6.0f, 0.0f);
    BattleChara* inside = stand(1, 1.0f, 0.0f);
    BattleChara* player = stand(0, 0.5f, 0.5f);
    BattleChara* highlighted = stand(1, -0.5f, 0.0f);
    BattleChara* unjoined = stand(1, 0.0f, -0.5f);
    // Undoes the flag that stand() set, which is the only thing that keeps this character from
    // being moved.
    unjoined->clearFlag(2);
    battle_->playerHandle = player->getHandle();
    battle_->highlightHandle = highlighted->getHandle();
    battle_->clearStageCentre(3.0f);
    EXPECT_FLOAT_EQ(at(outside).x, 6.0f) << "not reaching in";
    EXPECT_NEAR(fromCentre(inside), 3.5f, 1e-4f) << "on the circle of radius + own radius";
    EXPECT_NEAR(at(inside).z, 0.0f, 1e-4f) << "the first try is its own direction, which is free";
    EXPECT_FLOAT_EQ(at(player).x, 0.5f);
    EXPECT_FLOAT_EQ(at(highlighted).x, -0.5f);
    EXPECT_FLOAT_EQ(at(unjoined).z, -0.5f);
    // Nobody within the radius: nothing moves.
    const Vector before = at(inside);
    // The moved character now stands at 3.5 and reaches in to 3.0, so a radius of 2 does not touch
    // it.
    battle_->clearStageCentre(2.0f);
    EXPECT_FLOAT_EQ(at(inside).x, before.x);
    EXPECT_FLOAT_EQ(at(inside).z, before.z);
}

TEST_F(BattleStageTest, AnOccupiedSpotIsPassedOverAndABlockedRingPushesStraightOut) {
    battle_->stageMatrix.setIdentity();
    // It reaches in to exactly 3.0, so it is no intruder itself, but it holds the spot at (3.5, 0)
    // that the mover would try first.
    BattleChara* blocker = stand(1, 3.5f, 0.0f);
    BattleChara* mover = stand(1, 1.0f, 0.0f);
    battle_->clearStageCentre(3.0f);
    EXPECT_NEAR(fromCentre(mover), 3.5f, 1e-4f);
    // Two characters of radius 0.5 must stand at least 1.0 apart; the small allowance is for
    // rounding.
    EXPECT_GT(std::hypot(at(mover).x - at(blocker).x, at(mover).z - at(blocker).z), 1.0f - 1e-4f);
    EXPECT_GT(at(mover).z, 0.1f) << "the next spot round the circle";
    // A wide character later in the chain blocks every spot: out along its own direction.
    BattleChara* pushed = stand(2, 0.0f, -1.0f);
    // With radius 10 in the centre it needs 10.5 to the other character, while every spot on the
    // circle is 3.5 away, so none is free. It must be made after the pushed one, which then meets
    // it still in place.
    stand(2, 0.0f, 0.0f, 10.0f);
    battle_->clearStageCentre(3.0f);
    EXPECT_NEAR(at(pushed).x, 0.0f, 1e-4f);
    EXPECT_NEAR(at(pushed).z, -3.5f, 1e-4f);
}

TEST_F(BattleStageTest, ACharacterExactlyOnTheCentreIsMovedOutInFiniteTime) {
    Matrix44 stage;
    stage.setIdentity();
    stage.row[3] = Vector(2.0f, 0.0f, 3.0f, 1.0f);
    battle_->stageMatrix = stage;
    BattleChara* centred = stand(1, 2.0f, 3.0f);
    // Run on a second thread so that a search without end shows as a time-out and does not hang
    // the test.
    auto done = std::async(std::launch::async, [&] { battle_->clearStageCentre(2.0f); });
    finishesInTime(done);
    EXPECT_NEAR(fromCentre(centred), 2.5f, 1e-4f);
    // A character on the centre has no direction of its own, so the stage's forward axis is used:
    // z 3 + 2 + 0.5 = 5.5.
    EXPECT_NEAR(at(centred).z, 5.5f, 1e-4f) << "along the stage's forward axis";
    // A negative radius never turns backward for ever either.
    BattleChara* big = stand(1, 2.0f, 3.0f, 5.0f);
    auto again = std::async(std::launch::async, [&] { battle_->clearStageCentre(-1.0f); });
    finishesInTime(again);
    EXPECT_TRUE(std::isfinite(at(big).x));
}

TEST_F(BattleStageTest, TheGroupFrameAveragesPositionsAndFacings) {
    Matrix44 stage;
    // Turned and moved, so that the fallback to the stage matrix cannot be mistaken for an
    // identity.
    stage.makeRotationY(1.0f);
    stage.row[3] = Vector(7.0f, 0.0f, 7.0f, 1.0f);
    battle_->stageMatrix = stage;
    // The first argument is a mask with one bit for each group: 1u << 1 asks for group 1, which
    // has nobody yet.
    Matrix44 none = battle_->getGroupFrame(1u << 1, true);
    EXPECT_FLOAT_EQ(none.row[3].x, 7.0f) << "no such character: the stage matrix";
    EXPECT_FLOAT_EQ(none.row[0].z, stage.row[0].z);
    BattleChara* a = stand(1, 0.0f, 0.0f);
    BattleChara* b = stand(1, 4.0f, 2.0f);
    stand(0, 100.0f, 100.0f);
    BattleChara* dead = stand(1, -50.0f, 0.0f);
    // Flag 4 takes the character out of the average. The two that remain, at (0, 0) and (4, 2),
    // give (2, 1), and the group 0 character is outside the mask.
    dead->setFlag(4);
    Matrix44 facingX;
    facingX.makeRotationY(3.14159265f / 2.0f);
    facingX.row[3] = at(b);
    stage_.matrices[b->sceneObjectHandle] = facingX;
    (void)a;
    const Matrix44 f = battle_->getGroupFrame(1u << 1, true);
    EXPECT_FLOAT_EQ(f.row[3].x, 2.0f);
    EXPECT_FLOAT_EQ(f.row[3].z, 1.0f);
    EXPECT_FLOAT_EQ(f.row[3].w, 1.0f);
    // Forward z and forward x add up to a vector of length sqrt(2), so each part is sqrt(0.5) once
    // normalised. The sign of x is taken from the matrix, not assumed.
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(f.row[2].x, facingX.row[2].x * h, 1e-5f);
    EXPECT_NEAR(f.row[2].z, h, 1e-5f);
    EXPECT_FLOAT_EQ(f.row[1].y, 1.0f);
    EXPECT_NEAR(f.row[0].x * f.row[2].x + f.row[0].z * f.row[2].z, 0.0f, 1e-6f) << "orthonormal";
    // Two facings that cancel: forward (0, 0, 1).
    Matrix44 back;
    // The float value of pi is not exact, so the sum of the two facings is tiny but not exactly
    // zero. The fallback has to allow for that: normalising the remainder would give a sideways
    // direction.
    back.makeRotationY(3.14159265f);
    back.row[3] = at(b);
    stage_.matrices[b->sceneObjectHandle] = back;
    stage_.matrices[a->sceneObjectHandle].setIdentity();
    const Matrix44 g = battle_->getGroupFrame(1u << 1, true);
    EXPECT_NEAR(g.row[2].z, 1.0f, 1e-5f);
}

// The return value and the hit output differ: a crossing of the stage's plane answers true with
// hit 0, and only the collision sets hit to 1.
TEST_F(BattleStageTest, RaysAnswerTheCollisionThePlaneOrTheEndPoint) {
    Matrix44 stage;
    stage.setIdentity();
    stage.row[3] = Vector(0.0f, 1.0f, 0.0f, 1.0f);
    battle_->stageMatrix = stage;
    Vector p, n;
    // Starts at a value no ray gives here, so the 0 after the first call shows that the output is
    // written on a miss too.
    std::int32_t hit = -1;
    const float nan = std::nanf("");
    // Zero length: the end point and no hit, nothing asked of the collision.
    EXPECT_FALSE(battle_->raycastCollision(Vector(1, 2, 3, 1), Vector(1, 2, 3, 1), 1, &p, &n, &hit));
    EXPECT_EQ(hit, 0);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_FLOAT_EQ(n.x * n.x + n.y * n.y + n.z * n.z, 0.0f);
    EXPECT_TRUE(stage_.filters.empty());
    // Points that are not finite.
    EXPECT_FALSE(battle_->raycastCollision(Vector(nan, 0, 0, 1), Vector(4, 5, 6, 1), 1, &p, &n, &hit));
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FALSE(battle_->raycastCollision(Vector(7, 8, 9, 1), Vector(0, nan, 0, 1), 1, &p, &n, &hit));
    EXPECT_FLOAT_EQ(p.x, 7.0f);
    EXPECT_FALSE(battle_->raycastCollision(Vector(nan, 0, 0, 1), Vector(0, 0, INFINITY, 1), 1, &p, &n, &hit));
    EXPECT_FLOAT_EQ(p.y, 1.0f) << "the stage centre";
    // A ground ray missing the collision crosses the stage's plane at y 1.
    EXPECT_TRUE(battle_->raycastCollision(Vector(2, 5, 0, 1), Vector(2, -3, 0, 1), 1, &p, &n, &hit));
    EXPECT_EQ(hit, 0);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    // The kind chooses the collision filter: kind 1 asks with this one and kind 3 with another,
    // checked further down.
    EXPECT_EQ(stage_.filters.back(), 0x2000802u);
    // Another kind has no plane: the end point and the backward direction.
    EXPECT_FALSE(battle_->raycastCollision(Vector(2, 5, 0, 1), Vector(2, -3, 0, 1), 3, &p, &n, &hit));
    EXPECT_FLOAT_EQ(p.y, -3.0f);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    EXPECT_EQ(stage_.filters.back(), 0x40002u);
    // A ground ray ending above the plane misses it too.
    EXPECT_FALSE(battle_->raycastCollision(Vector(2, 5, 0, 1), Vector(2, 3, 0, 1), 2, &p, &n, &hit));
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    // The collision's hit wins, with its normal's w 1.
    stage_.wall = true;
    EXPECT_TRUE(battle_->raycastCollision(Vector(0, 0, 0, 1), Vector(4, 0, 0, 1), 3, &p, &n, &hit));
    EXPECT_EQ(hit, 1);
    // The double puts its hit halfway between 0 and 4. It hands out the normal with w 0, so the 1
    // checked below is set by the battle.
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(n.x, -1.0f);
    EXPECT_FLOAT_EQ(n.w, 1.0f);
}

// The game flags decide; the application's flag word of a running game (main archive, debug
// files and main services: its bits 2, 3 and 4) sets none of the three.
struct AppFlagServices : StageServices {
    std::uint32_t applicationGameFlags() override { return app; }
    // All three bits are on in every case, so reading this word in place of the game flags would
    // fail the cases that expect only one of them.
    std::uint32_t applicationFlags() override { return 0x1cu; }
    std::uint32_t app = 0;
};

TEST_F(BattleStageTest, PlacingTheStageCopiesTheGameFlagsBitsAndMarksScene9901) {
    AppFlagServices app;
    setBattleServices(&app);
    struct Case {
        std::uint32_t app;
        std::int32_t callerFlags, scene;
        bool f21, f22, f23, f31;
    };
    // Bits 2, 3 and 4 of the game flags become battle flags 21, 22 and 23. The fourth case repeats
    // the third with a caller flag, which keeps bit 4 from setting flag 23. Scene 9900 shows that
    // only 9901 sets flag 31.
    const Case cases[] = {
        {0x04, 0, 42, true, false, false, false},  {0x08, 0, 42, false, true, false, false},
        {0x10, 0, 42, false, false, true, false},  {0x10, 1, 42, false, false, false, false},
        {0x1c, 0, 9901, true, true, true, true},   {0x00, 0, 9900, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scene);
        // Cleared by hand before each case, while the results below are given other values, so
        // that what is read afterwards comes from this placement.
        battle_->setFlag(31, false);
        battle_->setFlag(0, true);
        battle_->battleResult = 2;
        battle_->battleResultDetail = 5;
        app.app = k.app;
        BattleSceneRequest request;
        request.scene = k.scene;
        EXPECT_EQ(battle_->placeStage(request, k.callerFlags), 1);
        EXPECT_EQ(battle_->flag(21), k.f21);
        EXPECT_EQ(battle_->flag(22), k.f22);
        EXPECT_EQ(battle_->flag(23), k.f23);
        EXPECT_EQ(battle_->flag(31), k.f31);
        EXPECT_TRUE(battle_->flag(0)) << "the set-up's bit";
        EXPECT_EQ(battle_->sceneId, k.scene);
        EXPECT_EQ(battle_->battleResult, 0);
        EXPECT_EQ(battle_->battleResultDetail, 0);
    }
    // The service double is a local of this test, so the fixture's own goes back before it is
    // destroyed; the battle may still ask its services during the tear-down.
    setBattleServices(&stage_);
}

TEST_F(BattleStageTest, CallerFlagsMarkTheBattleAndEmptyTheEntryListWhileNoFlagsKeepTheSetUpsBit) {
    struct EntryServices : StageServices {
        void resetBattleEntrySlots() override { ++resets; }
        int resets = 0;
    } entries;
    setBattleServices(&entries);
    struct Case {
        bool before;
        std::int32_t callerFlags;
        bool after;
        int resets;
    };
    // Any caller flag, whichever bit it is, sets battle flag 0 and empties the entry list exactly
    // once. With none, the list is left alone and flag 0 keeps the value it had.
    const Case cases[] = {{false, 0, false, 0}, {true, 0, true, 0}, {false, 1, true, 1}, {false, 0x40, true, 1},
                          {true, 2, true, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.callerFlags);
        entries.resets = 0;
        battle_->setFlag(0, k.before);
        BattleSceneRequest request;
        request.scene = 42;
        ASSERT_EQ(battle_->placeStage(request, k.callerFlags), 1);
        EXPECT_EQ(battle_->flag(0), k.after);
        EXPECT_EQ(entries.resets, k.resets);
    }
    setBattleServices(&stage_);
}

TEST_F(BattleStageTest, PlacingTheStageKeepsTheScenesCameraAsTheInitialOne) {
    struct CameraServices : StageServices {
        void currentCamera(Matrix44* m, float* halfFov) override {
            m->setIdentity();
            m->row[3] = Vector(1.0f, 2.0f, 3.0f, 1.0f);
            *halfFov = 0.4f;
        }
    } cameras;
    setBattleServices(&cameras);
    reports();
    BattleSceneRequest request;
    request.scene = 42;
    ASSERT_EQ(battle_->placeStage(request, 0), 1);
    float fov = 0.0f;
    const Matrix44 m = battle_->getInitialCamera(true, &fov);
    // The service gives half the angle, and the kept camera answers the full one: 2 * 0.4 = 0.8.
    EXPECT_FLOAT_EQ(fov, 0.8f);
    EXPECT_EQ(m.row[3].z, 3.0f);
    const std::string text = reports();
    const std::size_t head = text.find("------------------ init camera ------------------");
    ASSERT_NE(head, std::string::npos) << text;
    // Searched from the heading onward, so a position printed earlier in the log cannot match.
    EXPECT_NE(text.find("pos 1.000000 2.000000 3.000000", head), std::string::npos) << text;
    setBattleServices(&stage_);
}

// Records what the battle asks for when it makes, deletes and tests volumes. The containment
// answer looks only at x and ignores which volume is asked, so the tests check the calls and not
// the geometry.
struct VolumeServices : StageServices {
    struct Made {
        std::int32_t form, kind, switches[3];
        Vector size;
        Matrix44 placement;
    };
    std::int32_t createStageVolumeObject(std::int32_t form, const Vector& size, const Matrix44& placement,
                                         std::int32_t kind, const std::int32_t switches[3]) override {
        made.push_back({form, kind, {switches[0], switches[1], switches[2]}, size, placement});
        // Taken after the push, so the handles run 501, 502 and so on in the order of making.
        return 500 + std::int32_t(made.size());
    }
    void deleteSceneObject(std::int32_t object) override { deleted.push_back(object); }
    bool stageVolumeContains(std::int32_t, const Vector& p) override {
        asked.push_back(p);
        return std::fabs(p.x) <= 5.0f;
    }
    std::vector<Made> made;
    std::vector<std::int32_t> deleted;
    std::vector<Vector> asked;
};

TEST_F(BattleStageTest, TheVolumeIsMadeByShapeWithItsCollisionKindsAndReplacedWhenPlacedAgain) {
    VolumeServices volumes;
    setBattleServices(&volumes);
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(1.0f, 2.0f, 3.0f, 1.0f);
    battle_->setStageMatrix(m, true);
    battle_->setStageSize(Vector(5.0f, 1.0f, 4.0f, 0.0f), true);
    battle_->setStageShape(BattleMain::kStageBox, true);
    // Without a volume every point is inside and none moves.
    const Vector far(40.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(battle_->isInsideStage(far, false));
    EXPECT_EQ(battle_->clampToStage(far, 1.0f).x, 40.0f);
    // The answers above came without asking the services at all, since there was no volume yet.
    EXPECT_TRUE(volumes.asked.empty());

    battle_->createStageVolume(true);
    ASSERT_EQ(volumes.made.size(), 2u) << "the ceiling only with its setting";
    EXPECT_EQ(volumes.made[0].form, 2);
    EXPECT_EQ(volumes.made[0].kind, 18);
    EXPECT_EQ(std::vector<std::int32_t>(volumes.made[0].switches, volumes.made[0].switches + 3),
              (std::vector<std::int32_t>{0, 1, 1}));
    EXPECT_EQ(volumes.made[1].kind, 1);
    EXPECT_EQ(std::vector<std::int32_t>(volumes.made[1].switches, volumes.made[1].switches + 3),
              (std::vector<std::int32_t>{1, 0, 0}));
    EXPECT_EQ(volumes.made[0].size.z, 4.0f);
    EXPECT_EQ(volumes.made[1].placement.row[3].y, 2.0f);
    // The area volume is in slot 0 and is the one the inside test asks. Slot 2 belongs to the
    // ceiling and stays -1 while that is off.
    EXPECT_EQ(battle_->stageVolumes[0], 501);
    EXPECT_EQ(battle_->stageVolumes[2], -1);
    // The inside test asks the area volume, at the centre's height when told to.
    EXPECT_FALSE(battle_->isInsideStage(far, true));
    ASSERT_EQ(volumes.asked.size(), 1u);
    // The flag replaces the point's height with the centre's 2 plus 0.01; without it the point
    // keeps its own height, as the 9 below shows.
    EXPECT_FLOAT_EQ(volumes.asked[0].y, 2.01f);
    EXPECT_TRUE(battle_->isInsideStage(Vector(4.0f, 9.0f, 0.0f, 1.0f), false));
    EXPECT_FLOAT_EQ(volumes.asked[1].y, 9.0f);

    // Placed again as a cylinder with the ceiling: the old volume goes first.
    BattleMain::ceilingVolumeEnabled = true;
    battle_->setStageShape(0, true);
    battle_->createStageVolume(true);
    BattleMain::ceilingVolumeEnabled = false;
    EXPECT_EQ(volumes.deleted, (std::vector<std::int32_t>{501, 502}));
    // Two volumes from the first placement and three from the second, which now has the ceiling.
    // Shape 0 gives form 3 where the box gave form 2.
    ASSERT_EQ(volumes.made.size(), 5u);
    EXPECT_EQ(volumes.made[2].form, 3);
    EXPECT_EQ(volumes.made[4].kind, 21);
    EXPECT_EQ(std::vector<std::int32_t>(volumes.made[4].switches, volumes.made[4].switches + 3),
              (std::vector<std::int32_t>{1, 0, 0}));
    // The centre's height of 2 plus a ceiling height of 3.
    EXPECT_FLOAT_EQ(volumes.made[4].placement.row[3].y, 5.0f) << "raised by the ceiling height";
    battle_->releaseStageVolume();
    // The two replaced volumes and the three just released, with the slots set back to -1.
    EXPECT_EQ(volumes.deleted.size(), 5u);
    EXPECT_EQ(battle_->stageVolumes[0], -1);
    // The volume setting off makes none.
    BattleMain::stageVolumeEnabled = false;
    battle_->createStageVolume(true);
    BattleMain::stageVolumeEnabled = true;
    EXPECT_EQ(volumes.made.size(), 5u);
    setBattleServices(&stage_);
}

TEST_F(BattleStageTest, TheSceneVolumeKeepsPointsInsideABoxAndACylinder) {
    // Goes back to the base fixture's services so that volumes become objects of the real scene
    // below, and containment is answered by their shapes.
    setBattleServices(&services_);
    scene::Scene scene;
    struct Case {
        std::int32_t shape;
        Vector point;
        bool inside;
        float clampedX;
    };
    // Half-width 5 (radius 5), half-depth 3, margin 1 on the clamp.
    const Case cases[] = {
        {BattleMain::kStageBox, Vector(4.5f, 0.0f, 0.0f, 1.0f), true, 4.0f},
        {BattleMain::kStageBox, Vector(7.0f, 0.0f, 1.0f, 1.0f), false, 4.0f},
        {BattleMain::kStageBox, Vector(-2.0f, 0.0f, 0.0f, 1.0f), true, -2.0f},
        {0, Vector(4.5f, 0.0f, 0.0f, 1.0f), true, 4.0f},
        {0, Vector(0.0f, 0.0f, 6.0f, 1.0f), false, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.shape) + " " + std::to_string(k.point.x));
        Matrix44 m;
        m.setIdentity();
        battle_->setStageMatrix(m, true);
        battle_->setStageSize(Vector(5.0f, 1.0f, 3.0f, 0.0f), true);
        battle_->setStageShape(k.shape, true);
        battle_->createStageVolume(true);
        ASSERT_GE(battle_->stageVolumes[0], 0);
        EXPECT_EQ(battle_->isInsideStage(k.point, true), k.inside);
        const Vector clamped = battle_->clampToStage(k.point, 1.0f, true);
        EXPECT_NEAR(clamped.x, k.clampedX, 1e-3f);
        // Whatever the point was, the clamped one has to pass the same containment test.
        EXPECT_TRUE(battle_->isInsideStage(clamped, true));
        battle_->releaseStageVolume();
        scene.postStep();  // the deletes are carried out by the scene's frame
    }
    // A form code no form answers for would stop the program at the first containment test:
    // it is reported and the object keeps its form.
    const std::int32_t o = scene::api::CreateObject(scene::kSceneObjectBgRuntime);
    ASSERT_GE(o, 0);
    scene::api::SetObjectShape(o, 2);
    reports();
    scene::api::SetObjectShape(o, 9);
    EXPECT_NE(reports().find("form 9 does not exist"), std::string::npos);
    // The refused form 9 must leave the earlier form 2 in place.
    EXPECT_EQ(scene.findObject(o)->formCode(), 2);
    // Adding 0x10000 keeps the slot but changes the upper part of the handle, so the object there
    // is not taken for the one asked about.
    EXPECT_FALSE(scene::api::ObjectShapeContains(o + 0x10000, Vector(0.0f, 0.0f, 0.0f, 1.0f))) << "stale";
}

TEST_F(BattleStageTest, TheSurfaceDistanceTakesOffBothRadii) {
    BattleChara* a = stand(1, 0.0f, 0.0f, 0.5f);
    BattleChara* b = stand(0, 3.0f, 4.0f, 1.0f);
    // The centres are 5 apart (3, 4, 5), and 5 - 0.5 - 1.0 = 3.5. A missing character gives 0, the
    // same value as two that just touch.
    EXPECT_FLOAT_EQ(battle_->getSurfaceDistance(a->getHandle(), b->getHandle()), 3.5f);
    EXPECT_FLOAT_EQ(battle_->getSurfaceDistance(a->getHandle(), -1), 0.0f);
}

}  // namespace
}  // namespace vireo::battle::test
