// Turning and the linked character over the scene double: the turn time, the tolerance raised
// near the target, the turn timer and the linked character's flag.
#include <app/common/scene/api/SceneApi.h>

#include <cmath>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

class TurnTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        battle_->battleTimeMs = 10000;
        me_ = chara(0);        // at the origin facing +z
        get(me_)->setFlag(0);  // steered: turns are not held back by the AI switch
        scene::testing::takeCommands();
    }
    std::vector<std::int32_t> posted(std::int32_t object) {
        std::vector<std::int32_t> out;
        for (const scene::SceneApiCall& c : scene::testing::takeCommands())
            if (c.object == object && c.number != 0) out.push_back(c.number);  // numbered commands only
        return out;
    }
    // The one numbered command the object posted.
    scene::SceneApiCall onlyPosted(std::int32_t object) {
        std::vector<scene::SceneApiCall> out;
        for (const scene::SceneApiCall& c : scene::testing::takeCommands())
            if (c.object == object && c.number != 0) out.push_back(c);
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? scene::SceneApiCall{} : out[0];
    }
    std::int32_t me_ = -1;
};

TEST_F(TurnTest, TurnNowAnswersTheTurnTimeAndLinks) {
    const std::int32_t side = chara(1, 5.0f, 0.0f);
    BattleChara* c = get(me_);
    EXPECT_EQ(c->turnToTargetNow(side), 750);  // a quarter turn at 2.094395 rad a second
    const scene::SceneApiCall turn = onlyPosted(c->sceneObjectHandle);
    EXPECT_EQ(turn.number, 87);
    EXPECT_EQ(turn.values[0], get(side)->sceneObjectHandle) << "the target's scene object";
    EXPECT_NE(get(side)->sceneObjectHandle, side);
    EXPECT_EQ(c->linkedHandle, side);
    EXPECT_NE(c->testFlag(41), 0);
    const std::int32_t behind = chara(1, 0.0f, -3.0f);
    EXPECT_EQ(c->turnToTargetNow(behind), 1500);
    // The end of the battle holds turns.
    c->setActionState(34, true);
    EXPECT_EQ(c->turnToTargetNow(side), 0);
}

TEST_F(TurnTest, TheToleranceRisesNearTheTargetAndTheTimerSpacesTurns) {
    BattleChara* c = get(me_);
    c->defaultFacingTolerance = 0.2f;
    const std::int32_t near = chara(1, 0.8f, 0.6f);  // a gap of 1.0, 0.93 rad off
    EXPECT_EQ(c->turnToTargetIfNeeded(near, true, false), 1);
    EXPECT_FLOAT_EQ(c->lastTurnTolerance, 0.5235988f);
    const scene::SceneApiCall turn = onlyPosted(c->sceneObjectHandle);
    EXPECT_EQ(turn.number, 88);
    EXPECT_EQ(turn.values[0], get(near)->sceneObjectHandle) << "the target's scene object";
    const std::int32_t other = chara(1, 0.0f, -0.4f);
    battle_->battleTimeMs += 1500;
    EXPECT_EQ(c->turnToTargetIfNeeded(other, true, false), 0);  // within 1500 ms
    EXPECT_EQ(c->linkedHandle, other);                          // but linked all the same
    EXPECT_FLOAT_EQ(c->lastTurnTolerance, 0.7853982f);          // within 0.5
    EXPECT_EQ(c->turnToTargetIfNeeded(other, true, true), 1);   // forced
    battle_->battleTimeMs += 1501;
    EXPECT_EQ(c->turnToTargetIfNeeded(near, true, false), 1);
    // Straight ahead needs no turn.
    const std::int32_t ahead = chara(1, 0.0f, 4.0f);
    battle_->battleTimeMs += 2000;
    EXPECT_EQ(c->turnToTargetIfNeeded(ahead, true, false), 0);
    EXPECT_EQ(c->turnToTargetIfNeeded(me_, false, true), 0);
}

TEST_F(TurnTest, LinkingWithoutAChangeRefreshesTheFlagOnly) {
    BattleChara* c = get(me_);
    c->setFlag(41);
    const std::int32_t looks = c->lookAtRefreshes;
    const std::int32_t aims = c->aimRefreshes;
    c->setLinkedHandle(-1, false);
    EXPECT_EQ(c->testFlag(41), 0);
    EXPECT_EQ(c->lookAtRefreshes, looks + 1);
    EXPECT_EQ(c->aimRefreshes, aims + 1);
    // A dead character is never linked.
    const std::int32_t dead = chara(1, 1.0f, 0.0f);
    get(dead)->setFlag(4);
    c->setLinkedHandle(dead, false);
    EXPECT_EQ(c->linkedHandle, -1);
    EXPECT_EQ(c->testFlag(41), 0);
    // The same live handle again without refresh does nothing.
    const std::int32_t live = chara(1, 2.0f, 0.0f);
    c->setLinkedHandle(live, false);
    const std::int32_t after = c->lookAtRefreshes;
    c->setLinkedHandle(live, false);
    EXPECT_EQ(c->lookAtRefreshes, after);
    c->setLinkedHandle(live, true);
    EXPECT_EQ(c->lookAtRefreshes, after + 1);
}

TEST_F(TurnTest, PlacedBesideTheTargetWithinTheAbilitysDistances) {
    db::test::addSheet("r_bt_ability", {{"reach2", {{"fDistanceMin", "1.0"}, {"fDistanceMax", "2.0"}}}});
    const std::int32_t target = chara(1, 0.0f, 0.0f);
    BattleChara* c = get(me_);
    scene_.matrices[c->sceneObjectHandle] = at(3.0f, 0.0f, 4.0f);
    scene_.radii[c->sceneObjectHandle] = 0.5f;
    scene_.radii[get(target)->sceneObjectHandle] = 0.5f;
    c->currentAbilityName = db::test::name("reach2");
    c->setActionTarget(target);
    c->placeForAbility(target);
    const Matrix44& m = scene_.matrices[c->sceneObjectHandle];
    EXPECT_NEAR(m.row[3].x, 1.8f, 1e-5f);
    EXPECT_NEAR(m.row[3].y, 0.0f, 1e-5f);
    EXPECT_NEAR(m.row[3].z, 2.4f, 1e-5f);
    EXPECT_NEAR(m.row[2].x, -0.6f, 1e-5f);
    EXPECT_NEAR(m.row[2].z, -0.8f, 1e-5f);
    EXPECT_NEAR(m.row[0].x, -0.8f, 1e-5f);  // right = up x forward
    EXPECT_NEAR(m.row[0].z, 0.6f, 1e-5f);
    const std::vector<std::int32_t> commands = posted(c->sceneObjectHandle);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), 115);
    // In reach and facing it already: the character stays.
    scene_.matrices[c->sceneObjectHandle] = m;
    c->placeForAbility(target);
    EXPECT_NEAR(scene_.matrices[c->sceneObjectHandle].row[3].x, 1.8f, 1e-5f);
}

}  // namespace
}  // namespace vireo::battle::test
