// The heroine's action target over a live field root and scene: an enemy symbol coming within
// reach shows the GUI's sign and target cursor once, every frame after moves the cursor onto
// it, the nearer of two is the target, and the sign and cursor go when she leaves, when an
// encounter is under way or when the symbol is deleted. Talk partners are targets by their
// kind's priority within their own reach; the decide button on one starts the talk its talk
// name gives, which the game plays while she may not act. A shown object NPC holding a
// treasure cinema is a treasure to open while its look is 0; decide hands it to the game.
#include <app/common/field/FieldActionChoice.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiMarker.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldApiTalk.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldPlayerTalk.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FieldApiFixture.h"
#include "MissionNpcWorldDouble.h"
#include "SheetText.h"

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
    // A shown character marked talkable at (x, y, z) whose talk name is talk.
    std::int32_t partner(const char* objectName, float x, float y, float z, const char* talk) {
        const std::int32_t id = make(objectName, scene::api::CreateObject(scene::kSceneObjectNull));
        scene::api::SetObjectMatrix(objects_->getObject(id)->sceneHandle, translation(x, y, z), 0);
        scene_->runMainCommandLists();
        objects_->getObject(id)->flagsB |= FieldObjectManager::kFlagTalkable;
        api::ShowObject(id);
        api::SetObjectTalkNames(id, FixedName{}, name(talk), FixedName{});
        return id;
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

TEST(FieldActionChoice, TheHighestKindWithinItsReachWinsThenTheNearest) {
    const float at[3] = {0.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        std::vector<ActionCandidate> candidates;
        std::int32_t chosen;
    };
    auto c = [](std::int32_t object, std::int32_t action, float x, float y = 0.0f) {
        return ActionCandidate{object, action, {x, y, 0.0f}};
    };
    const Case cases[] = {
        {"none", {}, -1},
        {"the nearer of two symbols", {c(1, kPlayerActionAttack, 3.0f), c(2, kPlayerActionAttack, 2.0f)}, 1},
        {"the first of two at one distance", {c(1, kPlayerActionTalk, 2.0f), c(2, kPlayerActionTalk, -2.0f)}, 0},
        {"a talk partner over a nearer symbol", {c(1, kPlayerActionAttack, 1.0f), c(2, kPlayerActionTalk, 2.5f)}, 1},
        {"a box over a nearer talk partner", {c(1, kPlayerActionTalk, 0.5f), c(2, kPlayerActionOpen, 1.5f)}, 1},
        {"a talk partner past its reach leaves the symbol", {c(1, kPlayerActionAttack, 3.5f), c(2, kPlayerActionTalk, 3.1f)},
         0},
        {"a box past its reach", {c(1, kPlayerActionOpen, 2.1f)}, -1},
        {"a symbol at the edge of its reach", {c(1, kPlayerActionAttack, 4.0f)}, 0},
        {"above the height band", {c(1, kPlayerActionTalk, 1.0f, 2.1f)}, -1},
        {"no action", {c(1, kPlayerActionNone, 0.5f)}, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.chosen, chooseActionCandidate(k.candidates.data(), std::int32_t(k.candidates.size()), at)) << k.what;
    EXPECT_STREQ("$fld_act_talk", actionTextId(kPlayerActionTalk).c_str());
    EXPECT_EQ(2, actionCursorKind(kPlayerActionTalk));
    EXPECT_EQ(3, actionCursorKind(kPlayerActionOpen));
    EXPECT_EQ(0, actionCursorKind(kPlayerActionAttack));
}

TEST_F(FieldActionTargetTest, ATalkPartnerInReachIsTheTargetAheadOfASymbolWhileShown) {
    const std::int32_t wisp = symbol("enemy_a", 1.5f, 0.0f, 0.0f);
    const std::int32_t smith = partner("en_npc_1003", -2.5f, 0.0f, 0.0f, "tk_smith");
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(smith, player_->actionTargetObject());
    EXPECT_EQ(kPlayerActionTalk, player_->actionTarget().action);
    EXPECT_EQ((Calls{"show $fld_act_talk 2", "move 2"}), taken());
    // Hidden, it is no partner: the symbol is the target again.
    api::HideObject(smith);
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(wisp, player_->actionTargetObject());
    EXPECT_EQ((Calls{"hide", "show $fld_act_attack 0", "move 0"}), taken());
    // Talkable no more: nothing changes for the symbol.
    api::ShowObject(smith);
    objects_->getObject(smith)->flagsB &= ~FieldObjectManager::kFlagTalkable;
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(wisp, player_->actionTargetObject());
}

// The game's play of talks, recorded: each talk plays for the frames given.
struct TalkPlays {
    std::vector<std::string> played;
    std::int32_t framesLeft[FieldTalkManager::kActiveTalks] = {};
    std::int32_t frames = 2;
};
TalkPlays* gPlays = nullptr;

TEST_F(FieldActionTargetTest, DecideOnATalkPartnerPlaysItsTalkWhileSheMayNotAct) {
    TalkPlays plays;
    gPlays = &plays;
    api::FieldHostHooks hooks = api::fieldHostHooks();
    hooks.playTalk = [](std::int32_t slot, const FixedName& object, const FixedName& listener, const FixedName& talk) {
        gPlays->played.push_back(std::string(object.c_str()) + ">" + listener.c_str() + ":" + talk.c_str());
        gPlays->framesLeft[slot] = gPlays->frames;
        return true;
    };
    hooks.stepTalk = [](std::int32_t slot) { return --gPlays->framesLeft[slot] > 0; };
    hooks.stopTalk = [](std::int32_t) {};
    api::setFieldHostHooks(hooks);
    FieldTalkManager& talks = root_->talkManager();
    talks.addTalkRecord(name("tk_smith"), FixedName{});
    const std::int32_t smith = partner("en_npc_1003", -2.0f, 0.0f, 0.0f, "tk_smith");
    const std::int32_t hero = make("pc_hero");
    player_->setPlayer(hero, -1, -1, -1);
    root_->addRunCounter(1);  // the field runs: she may act
    ASSERT_TRUE(isPlayerOperationEnabled());
    const std::int32_t disabled = root_->getDisableCounter();
    frameAt(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(smith, player_->actionTargetObject());

    // No press, no talk.
    updatePlayerDecide(player_->actionTarget(), false);
    FieldInterface::rootQueue()->run();
    EXPECT_TRUE(plays.played.empty());
    // The press: the talk of its talk name, from her, played by the game.
    updatePlayerDecide(player_->actionTarget(), true);
    EXPECT_TRUE(talks.isPlayerTalking());
    EXPECT_EQ(disabled + 1, root_->getDisableCounter());
    FieldInterface::rootQueue()->run();
    EXPECT_EQ((std::vector<std::string>{"en_npc_1003>pc_hero:tk_smith"}), plays.played);
    // A second press while it runs starts nothing.
    updatePlayerDecide(player_->actionTarget(), true);
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(1u, plays.played.size());
    talks.update();
    EXPECT_TRUE(talks.isPlayerTalking());
    talks.update();  // its play has ended
    EXPECT_FALSE(talks.isPlayerTalking());
    EXPECT_EQ(disabled, root_->getDisableCounter());
    EXPECT_EQ(FieldTalkManager::kHandles, talks.freeHandles());
    EXPECT_TRUE(isPlayerOperationEnabled());
    // The press that closed its last window starts none; a later one starts it again.
    updatePlayerDecide(player_->actionTarget(), true);
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(1u, plays.played.size());
    for (std::uint32_t i = 0; i < kPressGapFrames; ++i) talks.update();
    updatePlayerDecide(player_->actionTarget(), true);
    FieldInterface::rootQueue()->run();
    EXPECT_EQ(2u, plays.played.size());
    for (int i = 0; i < 3; ++i) talks.update();
    root_->addRunCounter(-1);
    gPlays = nullptr;
}

TEST_F(FieldActionTargetTest, APartnerWithoutATalkOrATalkNobodyPlaysLeavesHerFreeToAct) {
    FieldTalkManager& talks = root_->talkManager();
    root_->addRunCounter(1);
    const std::int32_t disabled = root_->getDisableCounter();
    // A talk name with no record: nothing starts.
    partner("en_npc_1004", 2.0f, 0.0f, 0.0f, "tk_none");
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(nullptr, startPlayerTalk(player_->actionTarget()));
    EXPECT_FALSE(talks.isPlayerTalking());
    EXPECT_NE(std::string::npos, printed().find("[Talk] en_npc_1004 has no talk for her (tk_none)"));
    // A talk with a record that the game does not play ends at once.
    talks.addTalkRecord(name("tk_none"), FixedName{});
    ASSERT_NE(nullptr, startPlayerTalk(player_->actionTarget()));
    FieldInterface::rootQueue()->run();
    talks.update();
    EXPECT_FALSE(talks.isPlayerTalking());
    EXPECT_EQ(disabled, root_->getDisableCounter());
    // A symbol is no talk.
    PlayerActionTarget strike = player_->actionTarget();
    strike.action = kPlayerActionAttack;
    EXPECT_EQ(nullptr, startPlayerTalk(strike));
    root_->addRunCounter(-1);
}

// The field's object NPCs over a world double: the object set's names spawned, shown and
// stepped until they stand (their field objects made by the test under the same names).
class FieldTreasureTargetTest : public FieldActionTargetTest {
protected:
    void SetUp() override {
        FieldActionTargetTest::SetUp();
        world_.validTask = 999;
        objects_->missionNpcs().attach(&tables_, &world_);
    }
    void TearDown() override {
        objects_->missionNpcs().attach(nullptr, nullptr);
        FieldActionTargetTest::TearDown();
    }
    // Shown object NPC of that name at (x, 0, 0) with its field object; a treasure holds a
    // treasure cinema.
    const ai::ObjectNpc* shownObject(const char* objectName, float x, bool treasure) {
        ai::MissionNpcManager& npcs = objects_->missionNpcs();
        const std::int32_t index = registered_++;
        npcs.registerObjectNpc(FixedName::fromText("obj_inst"), index);
        if (treasure) npcs.registerCinema(ai::NpcCinemaKind::Treasure, ai::formName("tre_%02d", index));
        const std::int32_t id = make(objectName, scene::api::CreateObject(scene::kSceneObjectNull));
        scene::api::SetObjectMatrix(objects_->getObject(id)->sceneHandle, translation(x, 0.0f, 0.0f), 0);
        scene_->runMainCommandLists();
        api::ShowObject(id);
        std::string text = "sheet t_set" + std::to_string(index) + "\nversion 1\n";
        for (int k = 0; k < ai::kObjectSetNames; ++k) text += "field s12FaObject" + std::to_string(k) + "\n";
        text += std::string("row r \"") + objectName + "\"";
        for (int k = 1; k < ai::kObjectSetNames; ++k) text += " \"\"";
        text += "\n";
        const std::string sheet = "t_set" + std::to_string(index);
        const ds::Datasheet* set = test::addTextSheet(text, sheet.c_str(), ai::kObjectSetRecordSize);
        if (set == nullptr) return nullptr;
        world_.objectSets[sheet] = set->findRecord(FixedName::fromText("r"));
        world_.background = sheet;
        world_.placements[objectName] = {x, 0.0f, 0.0f};
        world_.fieldSlots[objectName] = id;
        for (int i = 0; i < 3; ++i) npcs.update(false, false, false);
        ai::ObjectNpc* n = npcs.object(index);
        if (n == nullptr || !npcs.activateObjectNpc(index)) return nullptr;
        for (int i = 0; i < 4; ++i) npcs.update(false, false, false);
        if (treasure) n->treasureCinema = npcs.acquireCinema(ai::NpcCinemaKind::Treasure);
        return n;
    }
    ai::test::MissionNpcWorld world_;
    scene::SceneNpcTables tables_{};
    std::int32_t registered_ = 0;
};

struct Opened {
    std::vector<std::int32_t> objects;
    bool answer = true;
};
Opened* gOpened = nullptr;

TEST_F(FieldTreasureTargetTest, AClosedTreasureIsOpenedAheadOfATalkPartnerAndDecideHandsItToTheGame) {
    Opened opened;
    gOpened = &opened;
    partner("en_npc_1003", -1.0f, 0.0f, 0.0f, "tk_smith");
    const ai::ObjectNpc* box = shownObject("pm_chest_01", 1.5f, true);
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, box->treasureCinema);
    ASSERT_GE(box->fieldObject, 0);
    EXPECT_TRUE(FieldObjectManager::isClosedTreasure(*box));
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(box->fieldObject, player_->actionTargetObject());
    EXPECT_EQ(kPlayerActionOpen, player_->actionTarget().action);
    EXPECT_EQ((Calls{"show $fld_act_open 3", "move 3"}), taken());

    // Without the game's opening nothing opens (said once); with it, decide asks for the box.
    root_->addRunCounter(1);
    EXPECT_FALSE(openPlayerTreasure(player_->actionTarget()));
    EXPECT_NE(std::string::npos, printed().find("the game's treasure opening is absent"));
    api::FieldHostHooks hooks = api::fieldHostHooks();
    hooks.openTreasure = [](std::int32_t object) {
        gOpened->objects.push_back(object);
        return gOpened->answer;
    };
    api::setFieldHostHooks(hooks);
    updatePlayerDecide(player_->actionTarget(), false);
    EXPECT_TRUE(opened.objects.empty());
    updatePlayerDecide(player_->actionTarget(), true);
    EXPECT_EQ(std::vector<std::int32_t>{box->fieldObject}, opened.objects);

    // Opened (its look is 1 now) it is a box no more: the partner is the target.
    ai::ObjectNpc* shown = objects_->missionNpcs().object(0);
    shown->objectWord |= 1u << ai::ObjectNpc::kLookShift;
    EXPECT_FALSE(FieldObjectManager::isClosedTreasure(*shown));
    frameAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(kPlayerActionTalk, player_->actionTarget().action);
    // An object without a treasure cinema is no treasure either.
    EXPECT_FALSE(FieldObjectManager::isClosedTreasure(*shownObject("pm_sign", 0.5f, false)));
    root_->addRunCounter(-1);
    gOpened = nullptr;
}

}  // namespace action_target_test
}  // namespace vireo::field::test
