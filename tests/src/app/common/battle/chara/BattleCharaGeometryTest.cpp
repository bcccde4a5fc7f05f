// Positions and reach of characters over ability and spec rows written by vireo-pack's sheet
// writer and the scene double: joints, the camera joints, vertical reach, the reach margins
// with and without the approach flags, and distances corrected by extents.
#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;

class GeometryTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        addSheet("r_bt_ability",
                 {{"y0", {{"u4YRgCheckType", "0"}, {"fYDistanceMax", "2.0"}}},
                  {"y1", {{"u4YRgCheckType", "1"}, {"fYDistanceMin", "1.0"}, {"fYDistanceMax", "2.0"}}},
                  {"y2", {{"u4YRgCheckType", "2"}, {"fMaxJumpHeight", "3.0"}}},
                  {"y3", {{"u4YRgCheckType", "3"}, {"fDistanceMin", "1.0"}, {"fDistanceMax", "4.0"}}},
                  {"near", {{"fDistanceMin", "2.0"}, {"fDistanceMax", "5.0"}}}});
        addSheet("r_bt_chspec", {{"long", {{"fAtkLen", "6.0"}}}, {"none", {{"fAtkLen", "0"}}}});
        me_ = chara(1);
        target_ = chara(0, 0.0f, 3.0f);
    }
    db::BattleAbilityInfo row(const char* key) {
        db::BattleAbilityInfo r;
        EXPECT_TRUE(r.assign(name(key))) << key;
        return r;
    }
    void place(std::int32_t h, float x, float y, float z) { scene_.matrices[get(h)->sceneObjectHandle] = at(x, y, z); }
    std::int32_t me_ = -1;
    std::int32_t target_ = -1;
};

TEST_F(GeometryTest, VerticalReachByType) {
    struct Case {
        const char* ability;
        float x, y, z;
        bool want;
    } cases[] = {
        {"y0", 0, 2.0f, 3, true},   {"y0", 0, 2.01f, 3, false}, {"y0", 0, -9.0f, 3, true},
        {"y1", 0, 1.0f, 3, true},   {"y1", 0, 0.99f, 3, false}, {"y1", 0, 2.01f, 3, false},
        {"y2", 0, 3.0f, 3, true},   {"y2", 0, 3.01f, 3, false}, {"y3", 0, 0, 4.0f, true},
        {"y3", 0, 0, 4.01f, false}, {"y3", 0, 0, 0.5f, false},  {"y3", 0, 3.0f, 3.0f, false},
    };
    BattleChara* c = get(me_);
    for (const Case& k : cases) {
        const Vector point(k.x, k.y, k.z, 1.0f);
        EXPECT_EQ(c->isInVerticalReach(point, row(k.ability), target_), k.want) << k.ability << " " << k.y << " " << k.z;
        // The target reach test reads type 2 like type 1, over the row's vertical range.
        const bool inReach = std::string(k.ability) == "y2" ? k.y <= 0.0f && k.y >= 0.0f : k.want;
        place(target_, k.x, k.y, k.z);
        EXPECT_EQ(c->isTargetInReach(row(k.ability), target_, false), inReach) << k.ability << " " << k.y;
    }
    // A target that is not live, or the character itself, is always within reach.
    EXPECT_TRUE(c->isInVerticalReach(Vector(0, 9, 0, 1), row("y0"), me_));
    get(target_)->setFlag(4);
    EXPECT_TRUE(c->isInVerticalReach(Vector(0, 9, 0, 1), row("y0"), target_));
    EXPECT_TRUE(c->isTargetInReach(row("y0"), -1, false));
}

TEST_F(GeometryTest, OwnHeightReachUsesTheActorsHeight) {
    BattleChara* c = get(me_);
    scene_.halfHeights[c->sceneObjectHandle] = 1.0f;
    place(target_, 0.0f, 2.0f, 3.0f);
    EXPECT_TRUE(c->isTargetInReach(row("y2"), target_, true));
    place(target_, 0.0f, 2.01f, 3.0f);
    EXPECT_FALSE(c->isTargetInReach(row("y2"), target_, true));
    place(target_, 0.0f, -0.01f, 3.0f);
    EXPECT_FALSE(c->isTargetInReach(row("y1"), target_, true));
}

TEST_F(GeometryTest, OutOfReachMarginsAndApproachFlags) {
    struct Case {
        std::int32_t flag;  // -1 none, 10 approaching, 11 stepping back
        float z;
        bool want;
    } cases[] = {
        {-1, 5.25f, false}, {-1, 5.26f, true}, {-1, 1.75f, false}, {-1, 1.74f, true}, {-1, 3.0f, false},
        {10, 5.0f, false},  {10, 5.01f, true}, {11, 2.0f, false},  {11, 1.99f, true}, {11, 9.0f, false},
    };
    BattleChara* c = get(me_);
    for (const Case& k : cases) {
        c->clearFlag(10), c->clearFlag(11);
        if (k.flag >= 0) c->setFlag(k.flag);
        place(target_, 0.0f, 0.0f, k.z);
        EXPECT_EQ(c->isOutOfReach(row("near"), target_), k.want) << k.flag << " " << k.z;
    }
    EXPECT_FALSE(c->isOutOfReach(row("near"), me_));
    EXPECT_FALSE(c->isOutOfReach(row("near"), -1));
}

TEST_F(GeometryTest, JointsAndCameraJoints) {
    BattleChara* c = get(me_);
    place(me_, 1.0f, 4.0f, 2.0f);
    Matrix44 m;
    c->getJointMatrix(&m, 4097);
    EXPECT_FLOAT_EQ(m.row[3].y, 0.0f);  // the battle origin's height
    EXPECT_FLOAT_EQ(m.row[3].x, 1.0f);
    EXPECT_FLOAT_EQ(m.row[3].w, 1.0f);
    EXPECT_FLOAT_EQ(m.row[0].w, 0.0f);
    c->getJointMatrix(&m, 5);
    EXPECT_FLOAT_EQ(m.row[3].y, 5.0f);  // the double's joints sit one metre up

    for (std::int32_t j : {0, 207}) {
        c->setCameraJoint(j);
        EXPECT_EQ(c->cameraJoint, 133) << j;
    }
    c->setCameraJoint(12);
    EXPECT_EQ(c->cameraJoint, 12);
    c->setAimJointOverride(207);
    EXPECT_EQ(c->aimJointOverride, 0);
    c->setAimJointOverride(9);
    EXPECT_EQ(c->getAimJoint(), 9);
}

TEST_F(GeometryTest, PartCameraTakesTheBodysHeightUnlessItFollowsTheBody) {
    BattleChara* body = get(me_);
    const std::int32_t part = chara(1, 3.0f, 0.0f);
    BattleChara* p = get(part);
    p->setFlag(37);
    p->parentHandle = me_;
    p->setCameraJoint(0);
    place(me_, 0.0f, 6.0f, 0.0f);
    place(part, 3.0f, 1.0f, 0.0f);
    Matrix44 m;
    // Joints other than 0 of a part read its body's model.
    p->getCameraMatrix(&m);
    EXPECT_FLOAT_EQ(m.row[3].y, 7.0f);
    EXPECT_FLOAT_EQ(m.row[3].x, 0.0f);
    // Without the body's joints (joint 0 reads the part's own model), the body's height wins.
    p->cameraJoint = 0;
    body->cameraJoint = 0;
    p->getCameraMatrix(&m);
    EXPECT_FLOAT_EQ(m.row[3].y, 6.0f);
    EXPECT_FLOAT_EQ(m.row[3].x, 3.0f);
    p->setFlag(123);
    p->getCameraMatrix(&m);
    EXPECT_FLOAT_EQ(m.row[3].x, 0.0f);
}

TEST_F(GeometryTest, DistancesAndAttackRange) {
    BattleChara* c = get(me_);
    scene_.radii[c->sceneObjectHandle] = 0.5f;
    scene_.radii[get(target_)->sceneObjectHandle] = 1.0f;
    place(target_, 0.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(c->distanceTo(target_, 0), 3.0f);
    EXPECT_FLOAT_EQ(c->horizontalGapTo(target_, 0), 2.5f);
    place(target_, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(c->horizontalGapTo(target_, 0), 0.0f);

    // The enemy measures with its own attack length, 3.0 when the column is not positive.
    c->setLockTargetHandle(target_);
    ASSERT_TRUE(c->specHandle.assign(name("none")));
    place(target_, 0.0f, 0.0f, 4.4f);
    EXPECT_TRUE(c->isLockTargetInAttackRange());
    place(target_, 0.0f, 0.0f, 4.6f);
    EXPECT_FALSE(c->isLockTargetInAttackRange());
    ASSERT_TRUE(c->specHandle.assign(name("long")));
    EXPECT_TRUE(c->isLockTargetInAttackRange());
    // An action target that is not hostile refuses.
    c->actionTarget = chara(1, 9.0f, 9.0f);
    EXPECT_FALSE(c->isLockTargetInAttackRange());
}

}  // namespace
}  // namespace vireo::battle::test
