// Laser driven through doubles of its control and the scene.
#include <app/common/battle/damage/BattleMagicControlLaser.h>

#include "../MagicProgramFixture.h"

namespace vireo::battle::test {
namespace {

using LaserTest = MagicProgramTest;

float rowLength(const Vector& r) { return std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z); }

TEST_F(LaserTest, TheBeamStretchesItsModelByLengthOverModelLength) {
    auto* l = make<BattleMagicControlLaser>("Laser", {{0, 0}, {1, 200}});
    start();
    EXPECT_EQ(l->modelLength, 0.01f);
    step(100, 10);
    EXPECT_NEAR(l->length, 2.0f, 1e-3f);
    const Matrix44& m = scene_.requests.back().matrix;
    EXPECT_NEAR(rowLength(m.row[2]), 200.0f, 0.1f);
    EXPECT_NEAR(rowLength(m.row[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(m.row[2].z, 200.0f, 0.1f);  // along the way to the target
    // The segment element runs from the start to the beam's end.
    EXPECT_NEAR(scene_.segments.back().second.z, 2.0f, 1e-3f);
    l->finish(&control_);
    EXPECT_EQ(scene_.releasedSegments, std::vector<std::int32_t>{50});
}

TEST_F(LaserTest, ItReachesItsAimPointOnceAndPlaysOneImpact) {
    control_.aims[20] = Vector(0, 0, 5, 1);
    control_.effects[5] = "impact";
    auto* l = make<BattleMagicControlLaser>("Laser", {{0, 100}, {1, 1000}});
    start();
    step(100, 4);
    EXPECT_EQ(l->stopped, 0);
    EXPECT_TRUE(scene_.effectAt.empty());
    step(100);  // half a second
    EXPECT_EQ(l->stopped, 1);
    EXPECT_NEAR(l->length, 5.0f, 1e-5f);
    ASSERT_EQ(scene_.effectAt.size(), 1u);
    EXPECT_NEAR(scene_.effectAt.begin()->second.row[3].z, 5.0f, 1e-5f);
    step(100, 5);
    EXPECT_EQ(scene_.effectAt.size(), 1u);
    EXPECT_NEAR(l->length, 5.0f, 1e-5f);
}

TEST_F(LaserTest, TheTargetsBodyStopsTheBeamUnlessTheTargetIsDefeated) {
    for (bool defeated : {false, true}) {
        fresh();
        scene_.wallZ = 3.0f;
        scene_.wallObject = 120;
        if (defeated) control_.dead.insert(20);
        auto* l = make<BattleMagicControlLaser>("Laser", {{0, 100}, {1, 1000}});
        start();
        step(100, 4);
        EXPECT_EQ(l->stopped, defeated ? 0 : 1);
        EXPECT_NEAR(l->length, defeated ? 4.0001f : 3.0f, 1e-4f);
        if (!defeated) {
            EXPECT_NEAR(l->aimPoint.z, 3.0f, 1e-5f);
        }
        step(100, 10);
        EXPECT_NEAR(l->length, defeated ? 10.0f : 3.0f, 1e-4f);
    }
}

TEST_F(LaserTest, TheSweepDropsImpactsWhereItsRayMeetsTheGround) {
    control_.effects[5] = "scorch";
    // From 5 up, pointing 45 degrees down along +z: the ground at z = 5.
    Matrix44 down;
    down.makeRotationX(3.14159265f / 4.0f);
    down.row[3] = Vector(0, 5, 0, 1);
    scene_.matrices[1] = down;
    auto* l = make<BattleMagicControlLaser>("Laser", {{5, 1}, {6, 30}, {7, 20}});
    start();
    ASSERT_EQ(scene_.effectAt.size(), 1u);
    const Vector at = scene_.effectAt.begin()->second.row[3];
    EXPECT_NEAR(at.y, 0.01f, 1e-5f);
    EXPECT_NEAR(std::fabs(at.z), 5.0f, 1e-4f);
    EXPECT_EQ(scene_.requests.size(), 0u);  // the source itself does not move
    step(100, 4);  // half a second between impacts
    EXPECT_EQ(scene_.effectAt.size(), 1u);
    step(100, 2);
    EXPECT_EQ(scene_.effectAt.size(), 2u);
    EXPECT_EQ(l->state, 1);
    // A ray that starts below the ground hits nothing, but the segment still follows it.
    fresh();
    control_.effects[5] = "scorch";
    scene_.matrices[1] = placedAt(0, -1, 0);
    make<BattleMagicControlLaser>("Laser", {{5, 1}});
    start();
    step(100);
    EXPECT_TRUE(scene_.effectAt.empty());
    ASSERT_GE(scene_.segments.size(), 2u);
    EXPECT_NEAR(scene_.segments.back().second.z, 40.0f, 1e-4f);
}

}  // namespace
}  // namespace vireo::battle::test
