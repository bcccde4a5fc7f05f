// The heroine's action target over a live field root and scene: an enemy symbol coming within
// reach shows the GUI's sign and target cursor once, every frame after moves the cursor onto
// it, the nearer of two is the target, and the sign and cursor go when she leaves, when an
// encounter is under way or when the symbol is deleted.
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldApiFixture.h"

namespace vireo::field::test {
namespace action_target_test {

struct SignGui {
    std::vector<std::string> calls;
    float point[4] = {0, 0, 0, 0};
};
SignGui* gSign = nullptr;

class FieldActionTargetTest : public FieldApiTest {
protected:
    void SetUp() override {
        FieldApiTest::SetUp();
        gSign = &gui_;
        api::FieldHostHooks hooks = doubleHostHooks();
        hooks.showActionTarget = [](const FixedName& text, std::int32_t kind) {
            gSign->calls.push_back("show " + std::string(text.c_str()) + " " + std::to_string(kind));
        };
        hooks.moveActionTarget = [](const float point[4], std::int32_t kind) {
            gSign->calls.push_back("move " + std::to_string(kind));
            for (int k = 0; k < 4; ++k) gSign->point[k] = point[k];
        };
        hooks.hideActionTarget = [] { gSign->calls.push_back("hide"); };
        // The zone takes every encounter.
        hooks.denyCounter = [] { return 0; };
        hooks.recordEncounter = [](std::int32_t) {};
        hooks.requestEncount = [] { return true; };
        api::setFieldHostHooks(hooks);
    }
    void TearDown() override {
        api::EncountEnd();
        gSign = nullptr;
        FieldApiTest::TearDown();
    }
    std::int32_t symbol(const char* objectName, float x, float y, float z) {
        const std::int32_t id = make(objectName, scene::api::CreateObject(scene::kSceneObjectNull));
        objects_->getObject(id)->setKindBits(FieldObjectManager::kKindSymbol);
        scene::api::SetObjectMatrix(objects_->getObject(id)->sceneHandle, translation(x, y, z), 0);
        scene_->runMainCommandLists();
        return id;
    }
    // The field's frame with the heroine at (x, y, z): her touches, then her action target.
    void frameAt(float x, float y, float z) {
        const float at[3] = {x, y, z};
        objects_->updateEncount(at);
        PlayerActionTarget target;
        objects_->findActionTarget(at, &target);
        player_->updateActionTarget(target);
    }
    std::vector<std::string> taken() {
        std::vector<std::string> out;
        out.swap(gui_.calls);
        return out;
    }
    SignGui gui_;
};

using Calls = std::vector<std::string>;

TEST_F(FieldActionTargetTest, ASymbolWithinReachShowsTheSignOnceAndTheCursorFollowsIt) {
    const std::int32_t wisp = symbol("enemy_a", 6.0f, 0.0f, 0.0f);
    frameAt(0.0f, 0.0f, 0.0f);  // 6 m: out of reach
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(-1, player_->actionTargetObject());
    frameAt(2.5f, 0.0f, 0.0f);  // 3.5 m
    EXPECT_EQ((Calls{"show $fld_act_attack 0", "move 0"}), taken());
    EXPECT_EQ(wisp, player_->actionTargetObject());
    // The cursor stands over the symbol.
    EXPECT_FLOAT_EQ(6.0f, gui_.point[0]);
    EXPECT_FLOAT_EQ(FieldObjectManager::kTargetHeight, gui_.point[1]);
    EXPECT_FLOAT_EQ(0.0f, gui_.point[2]);
    EXPECT_FLOAT_EQ(1.0f, gui_.point[3]);
    // The same target: no second show, the cursor moved again.
    frameAt(3.0f, 0.0f, 0.0f);
    EXPECT_EQ((Calls{"move 0"}), taken());
    // Out of reach again: both go, once.
    frameAt(-1.0f, 0.0f, 0.0f);
    EXPECT_EQ((Calls{"hide"}), taken());
    frameAt(-1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(taken().empty());
}

TEST_F(FieldActionTargetTest, TheNearerSymbolIsTheTargetAndAChangeReplacesTheSign) {
    const std::int32_t east = symbol("enemy_e", 3.0f, 0.0f, 0.0f);
    const std::int32_t west = symbol("enemy_w", -3.0f, 0.0f, 0.0f);
    frameAt(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(east, player_->actionTargetObject());
    taken();
    frameAt(-0.5f, 0.0f, 0.0f);
    EXPECT_EQ(west, player_->actionTargetObject());
    EXPECT_EQ((Calls{"hide", "show $fld_act_attack 0", "move 0"}), taken());
    EXPECT_FLOAT_EQ(-3.0f, gui_.point[0]);
}

TEST_F(FieldActionTargetTest, ReachIsOnTheGroundWithinTheSymbolsHeightBand) {
    // The symbol stands at (5, 0, 0); she stands at (x, y, z), never within touching reach.
    struct Case {
        float x, y, z;
        bool target;
    };
    const Case cases[] = {
        {3.4f, 0.0f, 0.0f, true},  {5.0f, 0.0f, 3.9f, true},  {5.0f, 0.0f, 4.1f, false},
        {5.0f, -1.9f, 3.0f, true}, {5.0f, 2.1f, 3.0f, false}, {8.0f, 0.0f, 2.7f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        const std::int32_t id = symbol("enemy_b", 5.0f, 0.0f, 0.0f);
        frameAt(c.x, c.y, c.z);
        EXPECT_EQ(c.target ? id : -1, player_->actionTargetObject());
        objects_->deleteObject(id);
        frameAt(100.0f, 0.0f, 0.0f);
        taken();
    }
}

TEST_F(FieldActionTargetTest, TheSignGoesWhenAnEncounterIsUnderWayOrTheSymbolIsGone) {
    const std::int32_t wisp = symbol("enemy_a", 3.0f, 0.0f, 0.0f);
    frameAt(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(wisp, player_->actionTargetObject());
    taken();
    // She walks into it: the encounter is under way, and the sign goes with the touch.
    frameAt(2.5f, 0.0f, 0.0f);
    EXPECT_EQ((Calls{"hide"}), taken());
    EXPECT_EQ(-1, player_->actionTargetObject());
    // The battle is won: the symbol is gone, and nothing comes back.
    objects_->returnFromBattle();
    objects_->onBattleEnded(true);
    root_->messageManager().encountGauge().reset();
    frameAt(2.5f, 0.0f, 0.0f);
    EXPECT_TRUE(taken().empty());
    EXPECT_EQ(nullptr, objects_->getObject(wisp));
}

TEST_F(FieldActionTargetTest, WithoutTheGuiTheTargetIsStillKeptAndSaidAbsentOnce) {
    api::setFieldHostHooks(doubleHostHooks());
    symbol("enemy_a", 3.0f, 0.0f, 0.0f);
    frameAt(0.0f, 0.0f, 0.0f);
    frameAt(0.1f, 0.0f, 0.0f);
    EXPECT_NE(-1, player_->actionTargetObject());
    const std::string line = "[Field] the GUI's action sign and target cursor is absent";
    const std::string out = printed();
    const std::size_t first = out.find(line);
    EXPECT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, out.find(line, first + 1));
}

// The field root's own frame hands the heroine's position to the target search.
TEST_F(FieldActionTargetTest, TheRootsFrameFindsTheTargetAtTheHeroine) {
    const std::int32_t wisp = symbol("enemy_a", 3.0f, 0.0f, 0.0f);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.0f, 0.0f, 0.0f, 1};
    player_->setWorldMatrix(m);
    root_->updateFrame(300 * 16);
    EXPECT_EQ(wisp, player_->actionTargetObject());
    const Calls calls = taken();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ("show $fld_act_attack 0", calls[0]);
}

// The field's enemies are its symbols: the player's services and the strike measure the
// nearest one in 3-D at the last frame, and nothing once it is gone.
TEST_F(FieldActionTargetTest, TheNearestEnemyIsTheNearestSymbolOfTheLastFrame) {
    std::int32_t id = 0;
    bool hasAi = true;
    EXPECT_FLOAT_EQ(100.0f, playerFieldServices().nearestEnemyDistance(32, &hasAi));
    EXPECT_EQ(FieldObjectManager::kNoEnemyDistance, objects_->nearestEnemy(&id));
    EXPECT_EQ(-1, id);
    const std::int32_t high = symbol("enemy_high", 0.0f, 12.0f, 5.0f);
    const std::int32_t far = symbol("enemy_far", 0.0f, 0.0f, 30.0f);
    // Not yet measured: the last frame's answer stands.
    EXPECT_EQ(FieldObjectManager::kNoEnemyDistance, objects_->nearestEnemy(&id));
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(13.0f, objects_->nearestEnemy(&id));
    EXPECT_EQ(high, id);
    EXPECT_FLOAT_EQ(13.0f, playerFieldServices().nearestEnemyDistance(0, &hasAi));
    EXPECT_FALSE(hasAi);
    objects_->deleteObject(high);
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(30.0f, objects_->nearestEnemy(&id));
    EXPECT_EQ(far, id);
    objects_->deleteObject(far);
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(100.0f, playerFieldServices().nearestEnemyDistance(128, nullptr));
    EXPECT_EQ(FieldObjectManager::kNoEnemyDistance, objects_->nearestEnemy(&id));
    EXPECT_EQ(-1, id);
}

}  // namespace action_target_test
}  // namespace vireo::field::test
