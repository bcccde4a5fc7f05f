// A character's scene side over constant rows written by vireo-pack's sheet writer, with the
// posted commands read back from the scene queue in order: the launches and their refusals,
// the flight time, the scale tween, the reaction mode and the sorted learned tables.
#include <app/common/battle/main/BattleSortedTable.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;

class SceneSideTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // Both gravities are 8, which makes a rise or fall of height 2 last sqrt(2 * 2 / 8), about
        // 0.707. The launch tests meet them again as the z and w of command 114.
        addSheet("r_bt_const", {{"fHitBlsGUp", {{"ffVal", "8"}}}, {"fHitBlsGDown", {{"ffVal", "8"}}}});
        me_ = chara(1);
        scene::testing::takeCommands();
    }
    BattleChara* me() { return get(me_); }
    // Commands for other objects are dropped here and are gone from the journal afterwards, since
    // taking it empties it.
    std::vector<std::int32_t> numbers() {
        std::vector<std::int32_t> out;
        for (const scene::SceneApiCall& c : scene::testing::takeCommands())
            if (c.object == me()->sceneObjectHandle) out.push_back(c.number);
        return out;
    }
    std::int32_t me_ = -1;
};

TEST_F(SceneSideTest, FlightTimeLeavesOutTheRiseAndFall) {
    // Rise and fall each last sqrt(2h / g), and both are taken off the given time. With h 2, t 3
    // and gravities of 8 that leaves 3 - 0.707 - 0.707, about 1.586.
    struct Case {
        float h, t, up, down, want;
    } cases[] = {
        {2.0f, 1.0f, 8.0f, 8.0f, 0.0f},                  // 1 - 0.707 - 0.707 is below 0
        {2.0f, 3.0f, 8.0f, 8.0f, 3.0f - 2.0f * std::sqrt(0.5f)},
        {2.0f, 3.0f, 0.0f, 8.0f, 3.0f - std::sqrt(0.5f)}, // a gravity of 0 adds nothing
        {2.0f, 3.0f, -1.0f, -1.0f, 3.0f},
        {-2.0f, 3.0f, 8.0f, 8.0f, 3.0f},                 // no rise, no fall
        {0.0f, 0.5f, 8.0f, 8.0f, 0.5f},
    };
    for (const Case& k : cases) {
        const float time = BattleChara::airLaunchTime(k.h, k.t, k.up, k.down);
        // A gravity of 0 would divide to infinity, and a negative quotient under the root would
        // give NaN. Either would spread into the posted command, so such a part has to be skipped
        // before the formula is used.
        EXPECT_TRUE(std::isfinite(time)) << k.h << " " << k.up;
        EXPECT_NEAR(time, k.want, 1e-5f) << k.h << " " << k.up << " " << k.down;
    }
}

TEST_F(SceneSideTest, AirLaunchPostsTheRecordAndRefusesALowerSecondLaunch) {
    BattleChara* c = me();
    const Vector dir(0.0f, 0.0f, 1.0f, 0.0f);
    // The sixth argument asks for the adjusted time. Height 2 needs 1.414 for rise and fall, more
    // than the given 1, so the time sent is 0 and not a negative one.
    ASSERT_EQ(c->airLaunch(2.0f, 1.0f, 7, dir, false, true, 0.5f, 3.0f), 1);
    const std::vector<scene::SceneApiCall> calls = scene::testing::takeCommands();
    std::vector<std::int32_t> order;
    for (const scene::SceneApiCall& call : calls) order.push_back(call.number);
    EXPECT_EQ(order, (std::vector<std::int32_t>{82, 57, 114, 144, 145}));
    for (const scene::SceneApiCall& call : calls) {
        if (call.number == 114) {
            EXPECT_FLOAT_EQ(call.vectors[0].x, 2.0f);  // height
            EXPECT_FLOAT_EQ(call.vectors[0].y, 0.0f);  // the adjusted time
            EXPECT_FLOAT_EQ(call.vectors[0].z, 8.0f);
            EXPECT_FLOAT_EQ(call.vectors[0].w, 8.0f);
            // The second vector carries integers in its float lanes. Copying the bytes reads them
            // back exactly, where reading them as floats would give meaningless numbers.
            std::int32_t words[4];
            std::memcpy(words, &call.vectors[1], sizeof words);
            EXPECT_EQ(words[0], 0);  // kind 0, an air launch
            EXPECT_EQ(words[2], 3);  // the last argument, as an integer
        }
        if (call.number == 144) {
            EXPECT_EQ(call.values[0], 4);
            EXPECT_EQ(call.values[1], 7);
        }
    }
    EXPECT_NE(c->testFlag(50), 0);
    EXPECT_FLOAT_EQ(c->launchHeight, 2.0f);
    // While flag 50 is set, a new launch must be higher than launchHeight. Height 2 against 2 is
    // refused, so equal is not enough, and 2.5 passes at the end. The fifth argument forces the
    // equal one through, and that relaunch posts 114, 144 and 145 without the 82 and 57 of the
    // first.
    EXPECT_EQ(c->airLaunch(2.0f, 1.0f, 7, dir, false, false, 0.0f, 0.0f), 0);
    EXPECT_TRUE(numbers().empty());
    EXPECT_EQ(c->airLaunch(2.0f, 1.0f, 7, dir, true, false, 0.0f, 0.0f), 1);
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{114, 144, 145}));
    EXPECT_EQ(c->airLaunch(2.5f, 1.0f, 7, dir, false, false, 0.0f, 0.0f), 1);
}

TEST_F(SceneSideTest, LaunchesDuringABreakOnTheGround) {
    BattleChara* c = me();
    // A current break of 1 stands for a running break and -1 for none. Refused launches answer 0
    // and post nothing, so the caller can tell from the result alone.
    c->breakRecord.current = 1;
    const Vector dir(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(c->blowAway(3.0f, 2, dir), 0);
    EXPECT_EQ(c->airLaunch(2.0f, 1.0f, 2, dir, false, false, 0.0f, 0.0f), 0);
    EXPECT_TRUE(numbers().empty());
    // The adjusted launch goes through a break.
    EXPECT_EQ(c->airLaunch(2.0f, 1.0f, 2, dir, false, true, 0.0f, 0.0f), 1);
    scene::testing::takeCommands();
    c->breakRecord.current = -1;
    // The adjusted launch above was accepted and left flag 50 set. It is cleared together with the
    // break, so that the blow-away starts from the ground.
    c->clearFlag(50);
    ASSERT_EQ(c->blowAway(3.0f, 2, dir), 1);
    const std::vector<scene::SceneApiCall> calls = scene::testing::takeCommands();
    // The entries below are read by position, so a wrong count must end the test here before an
    // index runs past the end.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2].number, 114);
    EXPECT_FLOAT_EQ(calls[2].vectors[0].x, 0.0f);  // settled: no rise
    EXPECT_EQ(calls[3].values[0], 3);
    EXPECT_EQ(calls[4].values[0], 0x80102);
}

TEST_F(SceneSideTest, ScaleTween) {
    BattleChara* c = me();
    c->startScaleTween(0.0f, 0, 1);
    // A scale of 0 is raised to 0.001, so the model never gets a zero scale from this call. A
    // duration of 0 applies the scale at once with a single command, and the third argument
    // travels along as its value.
    EXPECT_FLOAT_EQ(c->modelScale, 0.001f);
    const std::vector<scene::SceneApiCall> calls = scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].number, 101);
    EXPECT_FLOAT_EQ(calls[0].reals[0], 0.001f);
    EXPECT_EQ(calls[0].values[0], 1);

    c->modelScale = 1.0f;
    c->sceneObjectHandle = -1;  // the present scale is the character's own then
    // The way from 1 to 2 is spread over 500, so a step of 250 ends at 1.5. The next step of 300
    // would overshoot to 2.1 and is held at 2. The rate then becomes 0, which is why the last step
    // changes nothing.
    c->startScaleTween(2.0f, 500, 0);
    c->stepScaleTween(250);
    EXPECT_NEAR(c->modelScale, 1.5f, 1e-5f);
    c->stepScaleTween(300);
    EXPECT_FLOAT_EQ(c->modelScale, 2.0f);
    EXPECT_EQ(c->modelScaleRate, 0.0f);
    c->stepScaleTween(100);
    EXPECT_FLOAT_EQ(c->modelScale, 2.0f);
}

TEST_F(SceneSideTest, ReactionModePostsTheMoveMode) {
    BattleChara* c = me();
    // Modes 0 and 1 both send move mode 1, and mode 2 sends 2. Mode 3 sends nothing but is stored
    // all the same, so the stored mode cannot be inferred from the last command.
    struct Case {
        std::int32_t mode;
        std::vector<std::int32_t> posted;
    } cases[] = {{0, {1}}, {1, {1}}, {2, {2}}, {3, {}}};
    for (const Case& k : cases) {
        c->setReactionMode(k.mode);
        std::vector<std::int32_t> values;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.number == 141) values.push_back(call.values[0]);
        EXPECT_EQ(values, k.posted) << k.mode;
        // The mode takes the low four bits of the word. The next four hold the sub mode, so a
        // change here must be masked.
        EXPECT_EQ(std::int32_t(c->reactionWord & 0xf), k.mode);
    }
}

TEST_F(SceneSideTest, SortedTablesSortSearchAndKeepEqualEntries) {
    LearnedAbilityEntry two[2];
    two[0].name = name("same");
    two[0].sourceSlot = 1;
    two[1].name = name("same");
    two[1].sourceSlot = 2;
    // The sort takes the index of the last entry, here 1 for two entries, while binarySearch24
    // below takes the count, 8 for eight. The slots 1 and 2 must add up to 3 afterwards: both
    // entries survive, in whichever order.
    quickSort24(two, 0, 1, compareFixedName24);
    EXPECT_EQ(two[0].sourceSlot + two[1].sourceSlot, 3);

    const char* names[] = {"m", "c", "x", "a", "q", "b", "z", "k"};
    LearnedAbilityEntry table[8];
    // The slot remembers the original index. "q" starts at index 4, so finding slot 4 after the
    // sort shows that the whole entry moved and not just its name.
    for (int i = 0; i < 8; ++i) table[i].name = name(names[i]), table[i].sourceSlot = std::uint8_t(i);
    quickSort24(table, 0, 7, compareFixedName24);
    for (int i = 1; i < 8; ++i) EXPECT_LT(FixedName::compare(table[i - 1].name, table[i].name), 0) << i;
    LearnedAbilityEntry found;
    const FixedName q = name("q");
    ASSERT_EQ(binarySearch24(table, 0, 8, compareFixedName24, &q, &found), 1);
    EXPECT_EQ(found.sourceSlot, 4);
    const FixedName missing = name("n");
    // A miss answers 0 and accepts a null output. An empty range must answer 0 as well, without
    // comparing any entry.
    EXPECT_EQ(binarySearch24(table, 0, 8, compareFixedName24, &missing, nullptr), 0);
    EXPECT_EQ(binarySearch24(table, 0, 0, compareFixedName24, &q, nullptr), 0);

    // The character's tables are sorted by the set-up and searched.
    addSheet("r_bt_ability", {{"zz", {}}, {"aa", {}}, {"mm", {}}});
    BattleChara* c = me();
    // Room is made for three abilities and no auto abilities. The loop appends straight into the
    // array with no bounds check of its own, so the three names fill it exactly.
    c->allocateLearnedTables(3, 0);
    for (const char* n : {"zz", "aa", "mm"}) {
        LearnedAbilityEntry e;
        e.name = name(n);
        c->learnedAbilities[c->learnedCount++] = e;
    }
    // The look-ups rely on the sorted order, so sorting has to come after the last append. Copying
    // two of the three names then starts with "aa", although "zz" was learned first.
    c->sortLearnedTables();
    EXPECT_TRUE(c->hasLearnedAbility(name("aa")));
    EXPECT_TRUE(c->hasLearnedAbility(name("zz")));
    EXPECT_FALSE(c->hasLearnedAbility(name("bb")));
    EXPECT_FALSE(c->hasLearnedAutoAbility(name("aa")));
    FixedName copied[2];
    EXPECT_EQ(c->copyLearnedNames(copied, 2), 2);
    EXPECT_TRUE(copied[0] == name("aa"));
}

TEST_F(SceneSideTest, JointIdsOutsideTheAttachPointsFallBack) {
    BattleChara* c = me();
    // Ids 1 to 206 are attach points; the cases test both ends and one step beyond each. Anything
    // else becomes 133 for the camera and 0 for the aim. The special joint 4097 is turned away
    // too, so it cannot be set through these setters.
    struct Case {
        std::int32_t id, camera, aim;
    } cases[] = {{0, 133, 0}, {207, 133, 0}, {1, 1, 1}, {206, 206, 206}, {-3, 133, 0}, {4097, 133, 0}};
    for (const Case& k : cases) {
        c->setCameraJoint(k.id);
        c->setAimJointOverride(k.id);
        EXPECT_EQ(c->cameraJoint, k.camera) << k.id;
        EXPECT_EQ(c->aimJointOverride, k.aim) << k.id;
    }
}

TEST_F(SceneSideTest, EntryMotionByKind) {
    // Kinds 2 and 3 share motion 14 and differ in its value, 0 or 2. Kinds 0, -1 and 4 get motion
    // 0. Kind 7 starts no motion but is still recorded. A defeated character gets motion 576 and
    // is recorded as kind 1, whatever kind 2 asked for.
    struct Case {
        std::int32_t kind;
        bool defeated;
        std::vector<std::int32_t> motion;  // motion id and value of command 140, empty for none
        std::int32_t recorded;
    } cases[] = {
        {2, false, {14, 0}, 2}, {3, false, {14, 2}, 3}, {0, false, {0, 0}, 0}, {-1, false, {0, 0}, -1},
        {4, false, {0, 0}, 4},  {7, false, {}, 7},      {2, true, {576, 0}, 1},
    };
    for (const Case& k : cases) {
        BattleChara* c = me();
        // One character serves all the cases, so flag 4 is set or cleared explicitly each time and
        // nothing carries over from the case before.
        k.defeated ? c->setFlag(4) : c->clearFlag(4);
        c->startEntryMotion(k.kind);
        std::vector<std::int32_t> motion;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.number == 140) motion = {call.values[0], call.values[1]};
        EXPECT_EQ(motion, k.motion) << k.kind;
        EXPECT_EQ(c->entryKind, k.recorded) << k.kind;
    }
}

TEST_F(SceneSideTest, ApproachForwardBackAwayAndStepBack) {
    addSheet("r_bt_ability", {{"reach", {{"fDistanceMin", "2.0"}, {"fDistanceMax", "4.0"}}}});
    BattleChara* c = me();
    const std::int32_t target = chara(0, 0.0f, 2.0f);
    // The key's second part picks the speed: false for walking, here 2, and true for running, here
    // 4.
    scene_.moveSpeeds[{c->sceneObjectHandle, false}] = 2.0f;
    scene_.moveSpeeds[{c->sceneObjectHandle, true}] = 4.0f;
    // It starts at -1, a value the call does not answer, so the checks for 0 and 1 show that it
    // was really written.
    std::int32_t back = -1;

    // Exactly at the near distance: forward, at the run speed.
    EXPECT_EQ(c->startApproach(name("reach"), target, &back), 500);
    EXPECT_EQ(back, 0);
    EXPECT_NE(c->testFlag(10), 0);
    EXPECT_EQ(c->reactionWord & 0xf, 2u);
    std::vector<float> moves;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands())
        if (call.number == 67) moves.push_back(call.vectors[1].z);  // after the target
    EXPECT_EQ(moves, std::vector<float>{1.0f});

    // Closer without "back1": backs away at the walk speed for a positive time.
    scene_.matrices[get(target)->sceneObjectHandle] = at(0.0f, 0.0f, 1.0f);
    // The target now stands 1 away while the ability wants at least 2. One unit at walk speed 2
    // again gives 500, this time with the direction turned to -1.
    EXPECT_EQ(c->startApproach(name("reach"), target, &back), 500);
    EXPECT_EQ(back, 0);
    EXPECT_NE(c->testFlag(11), 0);
    moves.clear();
    for (const scene::SceneApiCall& call : scene::testing::takeCommands())
        if (call.number == 67) moves.push_back(call.vectors[1].z);  // after the target
    EXPECT_EQ(moves, std::vector<float>{-1.0f});

    // A walk speed of 0 answers no travel time instead of an infinite one.
    scene_.moveSpeeds[{c->sceneObjectHandle, false}] = 0.0f;
    EXPECT_EQ(c->startApproach(name("reach"), target, &back), 0);

    // With "back1" the actor steps back on its own.
    scene_.actorMotions.insert({c->sceneObjectHandle, "back1"});
    scene::testing::takeCommands();
    // The walk speed is still 0, and the step back does not need it. It answers 0 like the
    // refusals around it, so the caller has to look at back to tell a step from no movement. The
    // one command left is the turn, 87.
    EXPECT_EQ(c->startApproach(name("reach"), target, &back), 0);
    EXPECT_EQ(back, 1);
    std::vector<std::int32_t> numbers;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands()) numbers.push_back(call.number);
    EXPECT_EQ(numbers, std::vector<std::int32_t>{87});
    EXPECT_EQ(c->startApproach(name("nothing"), target, &back), 0);
}

TEST_F(SceneSideTest, MoveInputAndDirection) {
    BattleChara* c = me();
    // Input shorter than 0.5 counts as none: 0.49 leaves flag 12 clear and the stored input at 0.
    // The pair 0.3 and 0.4 has length 0.5, which is enough, and is stretched to length 1 as 0.6
    // and 0.8.
    c->setMoveInput(0.49f, 0.0f);
    EXPECT_EQ(c->testFlag(12), 0);
    EXPECT_EQ(c->moveInput[0], 0.0f);
    c->setMoveInput(0.3f, 0.4f);
    EXPECT_NE(c->testFlag(12), 0);
    EXPECT_NEAR(c->moveInput[0], 0.6f, 1e-5f);
    EXPECT_NEAR(c->moveInput[1], 0.8f, 1e-5f);

    c->setMoveDirection(Vector(0.0f, 0.0f, 2.0f, 0.0f));
    EXPECT_NE(c->testFlag(13), 0);
    EXPECT_FLOAT_EQ(c->moveDirection.z, 1.0f);
    // A direction this short has no usable heading. It clears flag 13 instead of being divided by
    // its tiny length.
    c->setMoveDirection(Vector(0.0f, 0.0f, 0.000001f, 0.0f));
    EXPECT_EQ(c->testFlag(13), 0);
    // A valid direction is set first so that the refusal has something to undo: flag 13 must go
    // down and z must return from 1 to 0, rather than keep the old heading.
    c->setMoveDirection(Vector(0.0f, 0.0f, 1.0f, 0.0f));
    captureReports();
    c->setMoveDirection(Vector(1.2f, 0.0f, 0.0f, 0.0f));  // the caller's error: refused
    EXPECT_EQ(c->testFlag(13), 0);
    EXPECT_EQ(c->moveDirection.z, 0.0f);
    EXPECT_EQ(db::test::count(reports(), "移動方向が範囲外です"), 1u);
}

TEST_F(SceneSideTest, CameraFadeNearTheBody) {
    BattleChara* c = me();
    c->setJoined(1);
    scene_.radii[c->sceneObjectHandle] = 0.75f;  // r = 1.0
    scene_.halfHeights[c->sceneObjectHandle] = 1.0f;  // h = 2.0
    c->setFlag(112);
    struct Case {
        Vector camera;
        float alpha;
    } cases[] = {
        {Vector(0.0f, 1.0f, 0.8f, 1.0f), 0.0f},        // m 0.5: ra < 0, rb the distance ramp
        {Vector(0.0f, 1.0f, 1.0f, 1.0f), 1.0f},        // o = r: rb = 1 - 0.1 / 0.55
        {Vector(0.0f, 1.0f, 1.2f, 1.0f), 1.0f},        // beyond 1.1 r
        {Vector(0.0f, 0.0f, 7.0f, 1.0f), 1.0f},        // farther than 2 (h + r)
        {Vector(0.0f, 2.2f, 0.1f, 1.0f), 0.0f},        // m 1.1 above the top: the height ramp
    };
    // With r at 1 the distance ramp runs from alpha 1 at 1.1 down over 0.55. A camera at 0.8 is
    // 0.3 inside, which gives 1 - 0.3 / 0.55, about 0.45; at 1.0 it gives about 0.82. The last
    // camera is at height 2.2 over a body of 2, so m is 1.1, and the height ramp from 1.2 down
    // over 0.2 gives 0.5.
    cases[0].alpha = 1.0f - 0.3f / 0.55f;
    cases[1].alpha = 1.0f - 0.1f / 0.55f;
    cases[4].alpha = 1.0f - (1.2f - 1.1f) / 0.2f;
    for (const Case& k : cases) {
        scene::testing::takeCommands();
        c->updateCameraFade(k.camera);
        EXPECT_NEAR(c->cameraAlpha, k.alpha, 1e-4f) << k.camera.y << " " << k.camera.z;
        const std::vector<scene::SceneApiCall> calls = scene::testing::takeCommands();
        // While flag 112 is set, command 212 goes out on each update even if alpha stays the same:
        // the third and fourth cases both give 1, and the fourth still posts.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].number, 212);
    }
    // Without the fade the alpha goes back to 1 once, then nothing is sent.
    c->updateCameraFade(Vector(0.0f, 1.0f, 0.5f, 1.0f));
    scene::testing::takeCommands();
    c->clearFlag(112);
    c->updateCameraFade(Vector(0.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(c->cameraAlpha, 1.0f);
    EXPECT_EQ(scene::testing::takeCommands().size(), 1u);
    c->updateCameraFade(Vector(0.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_TRUE(scene::testing::takeCommands().empty());
}

TEST_F(SceneSideTest, LookAtAndAimFollowTheLinkedCharacter) {
    addSheet("r_bt_chspec", {{"aimed", {{"u14TgElemId0", "9"}}}, {"plain", {}}});
    addSheet("r_bt_ability", {{"elem", {{"u14TgElemId", "12"}}}});
    BattleChara* c = me();
    const std::int32_t target = chara(0, 0.0f, 3.0f);
    BattleChara* t = get(target);
    // This spec has a row without an aim joint, which is what leads to the fallback joint below.
    ASSERT_TRUE(t->specHandle.assign(name("plain")));
    c->setFlag(87);
    c->setFlag(88);
    // It takes the journal and answers the joint of the last look-at, or "-" if none was started.
    // The name field may fill all 16 characters with no end mark, so its length is limited by
    // strnlen.
    const auto lookJoint = [&]() -> std::string {
        std::string joint = "-";
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (std::string(call.call) == "StartActorLookAt") {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(&call.vectors[0])), "k_kubi");
                EXPECT_EQ(call.values[0], 3);
                EXPECT_EQ(call.values[2], t->sceneObjectHandle);
                joint = std::string(call.name.chars, strnlen(call.name.chars, 16));
            }
        return joint;
    };
    scene::testing::takeCommands();
    // Flags 87 and 88 are set beforehand, so linking the target starts the look-at right away.
    // Later changes of spec or ability are picked up by refreshLookAt.
    c->setLinkedHandle(target, true);
    // Without an aim joint the look-at falls back to joint 22.
    EXPECT_EQ(lookJoint(), scene::SceneActorActionPlayer::getAttachPointName(22));
    EXPECT_NE(c->testFlag(89), 0);
    ASSERT_TRUE(t->specHandle.assign(name("aimed")));
    c->refreshLookAt();
    EXPECT_EQ(lookJoint(), scene::SceneActorActionPlayer::getAttachPointName(9));
    // During an action the executing ability's joint wins.
    c->currentAbilityName = name("elem");
    c->setActionState(stateNumber(BattleCharaState::ACTION), true);
    c->refreshLookAt();
    EXPECT_EQ(lookJoint(), scene::SceneActorActionPlayer::getAttachPointName(12));

    // Joint 4097 aims at the target's ground position.
    c->currentAbilityName = FixedName{};
    t->setAimJointOverride(0);
    // The setter turns 4097 into 0, so the field is written directly here.
    t->aimJointOverride = 4097;
    scene_.matrices[t->sceneObjectHandle] = at(1.0f, 2.0f, 3.0f);
    scene::testing::takeCommands();
    c->refreshAim();
    std::vector<std::string> calls;
    Vector aimed;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands()) {
        calls.push_back(call.call);
        if (std::string(call.call) == "SetActorAimAtPoint") aimed = call.vectors[0];
    }
    // The order matters in this list: the object aim is sent first and the point after it. The
    // point takes x and z from the target, while its height 2 becomes the ground's 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetActorAimAtObject", "SetActorAimAtPoint"}));
    EXPECT_FLOAT_EQ(aimed.x, 1.0f);
    EXPECT_FLOAT_EQ(aimed.y, 0.0f);

    // Clearing with flag 33 ends both.
    c->setFlag(33);
    c->clearLookAt();
    EXPECT_EQ(c->testFlag(89), 0);
    EXPECT_EQ(c->testFlag(33), 0);
    calls.clear();
    for (const scene::SceneApiCall& call : scene::testing::takeCommands()) calls.push_back(call.call);
    EXPECT_EQ(calls, (std::vector<std::string>{"StopActorLookAt", "SetActorAimAtObject"}));
}

TEST_F(SceneSideTest, CinemaByCharacterType) {
    BattleChara* c = me();
    // Numbered commands are shown by number and the rest by call name. The commands are taken in
    // one go, so calls() must follow directly on the step it checks.
    const auto calls = [] {
        std::vector<std::string> out;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands()) {
            std::string text = call.number != 0 ? std::to_string(call.number) : std::string(call.call);
            // Only the named calls carry a name; the journal fills the field from slot data.
            if ((call.number == 0 || call.number == 95) && !call.name.isEmpty())
                text += ":" + std::string(call.name.chars, strnlen(call.name.chars, 16));
            out.push_back(text);
        }
        return out;
    };
    // Starting a cinema clears flag 112, which updateCameraFade needs for fading, and ending it
    // sets the flag again. The prop is taken off for the cinema. At the end it is detached once
    // more before it is attached, so it cannot be attached twice.
    c->charaType = 16;
    c->setFlag(112);
    c->onCinemaStart(1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"DetachActorProp", "18"}));
    EXPECT_EQ(c->testFlag(112), 0);
    c->onCinemaEnd(1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"DetachActorProp", "AttachActorProp:p_brast", "239", "18"}));
    EXPECT_NE(c->testFlag(112), 0);
    // Type 18 is handled without any prop command, and type 3 gets no command at all at the end.
    c->charaType = 18;
    c->onCinemaStart(2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"18", "18", "95:idle1", "95:idle1"}));
    c->charaType = 3;
    c->onCinemaEnd(2);
    EXPECT_TRUE(calls().empty());
    // The prop refresh on its own: every type answers its type, only the mascot's actor is told.
    EXPECT_EQ(c->refreshMascotProp(true), 3);
    EXPECT_TRUE(calls().empty());
    c->charaType = 16;
    // The argument says whether the prop is wanted: false only detaches, true detaches and
    // attaches. The answer is the character type in both cases and says nothing about success.
    EXPECT_EQ(c->refreshMascotProp(false), 16);
    EXPECT_EQ(calls(), (std::vector<std::string>{"DetachActorProp"}));
    EXPECT_EQ(c->refreshMascotProp(true), 16);
    EXPECT_EQ(calls(), (std::vector<std::string>{"DetachActorProp", "AttachActorProp:p_brast", "239", "18"}));
}

TEST_F(SceneSideTest, BoundEntryEffectOfTheListedModels) {
    addSheet("r_bt_chspec", {{"m214", {{"sCharaSpec", "m214"}}}, {"m100", {{"sCharaSpec", "m100"}}}});
    // The bound effect needs both the listed model and group 1: m100 in group 1 and m214 in group
    // 0 get none.
    struct Case {
        const char* spec;
        std::int32_t group;
        const char* effect;  // "" none
    } cases[] = {{"m214", 1, "m214_bind_ef8"}, {"m100", 1, ""}, {"m214", 0, ""}};
    for (const Case& k : cases) {
        BattleChara* c = get(chara(k.group));
        ASSERT_TRUE(c->specHandle.assign(name(k.spec)));
        scene::testing::takeCommands();
        c->startEntryEffects();
        std::string effect;
        // It starts as false, so a missing command 152 fails the check just like a value outside 0
        // to 1. The value itself is not fixed, and characters without a bound effect must send it
        // too.
        bool phase = false;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands()) {
            if (call.number == 96) effect = std::string(call.name.chars, strnlen(call.name.chars, 16));
            if (call.number == 152) phase = call.reals[0] >= 0.0f && call.reals[0] <= 1.0f;
        }
        EXPECT_EQ(effect, k.effect) << k.spec << " " << k.group;
        EXPECT_TRUE(phase) << k.spec;
    }
}

TEST_F(SceneSideTest, ActionDataCheck) {
    addSheet("r_bt_chspec", {{"m121", {}}, {"m122", {}}});
    BattleChara* c = me();
    const std::int32_t o = c->sceneObjectHandle;
    // Code 0 passes at once, and code 2 in mode 3 passes unless the check is strict. Code 5 fails
    // silently while the action runs. Once it no longer runs the check passes, but the absent
    // action is reported. Exempt from the report are "dead2" and, for m121, "dmg1"; the same
    // "dmg1" on m122 is reported, and so is "dmg2" on m121.
    struct Case {
        const char* spec;
        std::int32_t code, mode;
        bool strict, running;
        const char* action;
        bool want;
        bool reported;
    } cases[] = {
        {"m122", 0, 0, false, true, "atk1", true, false},   {"m122", 2, 3, false, true, "atk1", true, false},
        {"m122", 2, 3, true, true, "atk1", false, false},   {"m122", 5, 0, false, true, "atk1", false, false},
        {"m122", 5, 0, false, false, "atk1", true, true},   {"m122", 5, 0, false, false, "dead2", true, false},
        {"m121", 5, 0, false, false, "dmg1", true, false},  {"m122", 5, 0, false, false, "dmg1", true, true},
        {"m121", 5, 0, false, false, "dmg2", true, true},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(c->specHandle.assign(name(k.spec)));
        scene_.actionCodes[o] = k.code;
        scene_.modeFields[o] = k.mode;
        // insert and erase return different types, so both arms are cast to void to let the
        // conditional compile.
        k.running ? (void)scene_.actionRunning.insert(o) : (void)scene_.actionRunning.erase(o);
        scene_.actionNames[o] = k.action;
        captureReports();
        EXPECT_EQ(c->checkActionData(k.strict), k.want) << k.spec << " " << k.code << " " << k.action;
        const std::string message = std::string("技アクションデータ<") + k.action + ">がありません。";
        EXPECT_EQ(db::test::count(reports(), message.c_str()), k.reported ? 1u : 0u) << k.spec << " " << k.action;
    }
}

TEST_F(SceneSideTest, MovementHeldThroughTheAi) {
    BattleChara* c = me();
    c->setMoveInput(1.0f, 0.0f);
    // Holding cancels the input given just before: flag 12 goes down while flag 8 goes up. For a
    // character the AI drives the hold mode is 0, and releasing sets it to -1 and raises flag 32.
    c->setMovementHeld(true);
    EXPECT_EQ(c->ai.movementHoldMode, 0);
    EXPECT_NE(c->testFlag(8), 0);
    EXPECT_EQ(c->testFlag(12), 0);
    EXPECT_EQ(c->testFlag(32), 0);
    // The 7 is a marker that no hold writes here, so finding it again shows that the second hold
    // left the AI alone.
    c->ai.movementHoldMode = 7;  // a repeated hold is no change for a character the AI drives
    c->setMovementHeld(true);
    EXPECT_EQ(c->ai.movementHoldMode, 7);
    c->setMovementHeld(false);
    EXPECT_EQ(c->ai.movementHoldMode, -1);
    EXPECT_NE(c->testFlag(32), 0);
    // Flag 0 marks the player's character, whose hold mode is 1 instead of 0. Releasing ends at -1
    // either way.
    c->setFlag(0);  // the player's character always tells its AI
    c->setMovementHeld(true);
    EXPECT_EQ(c->ai.movementHoldMode, 1);
    c->setMovementHeld(false);
    EXPECT_EQ(c->ai.movementHoldMode, -1);
}

TEST_F(SceneSideTest, TurnsTowardATargetUnlessHeldBack) {
    addSheet("r_bt_ability", {{"wide", {{"u8ExecAngle", "90"}}}});
    BattleChara* c = me();
    // One target stands straight ahead along z and the other at a right angle along x, so an angle
    // limit can tell them apart.
    const std::int32_t ahead = chara(0, 0.0f, 5.0f);
    const std::int32_t side = chara(0, 5.0f, 0.0f);
    const auto turns = [&] {
        std::vector<std::int32_t> out;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.object == c->sceneObjectHandle && (call.number == 87 || call.number == 88)) out.push_back(call.number);
        return out;
    };
    c->turnToTarget(ahead, 0.5f);
    c->turnToTargetContinuously(ahead);
    // A single turn is command 87 and a continuous one 88. Without a target the method answers 0.
    EXPECT_EQ(turns(), (std::vector<std::int32_t>{87, 88}));
    EXPECT_EQ(c->turnToTarget(-1, 0.5f), 0u);
    c->setFlag(147);
    c->turnToTarget(me_, 0.5f);
    EXPECT_TRUE(turns().empty());
    // Limited turning: only a target outside the executing ability's angle is turned to.
    c->setFlag(135);
    // The ability allows 90. The target straight ahead is inside it and gets no turn, while the
    // one at a right angle already counts as outside.
    c->currentAbilityName = name("wide");
    c->turnToTarget(ahead, 0.0f);
    EXPECT_TRUE(turns().empty());
    c->turnToTarget(side, 0.0f);
    EXPECT_EQ(turns(), std::vector<std::int32_t>{87});
}

TEST_F(SceneSideTest, TheComebackWalksToTheSecondPointAndEndsOnceAsFarAsIt) {
    BattleChara* c = me();
    c->storedPoints[0] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    c->storedPoints[1] = Vector(3.0f, 0.0f, 4.0f, 1.0f);  // 5 from the first point
    c->walkToStoredPoint();
    const std::vector<scene::SceneApiCall> calls = scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].number, 70);
    EXPECT_EQ(calls[0].values[0], 1);  // speed 1
    const Vector& goal = calls[0].vectors[1];
    EXPECT_FLOAT_EQ(goal.x, 3.0f);
    EXPECT_FLOAT_EQ(goal.z, 4.0f);
    EXPECT_EQ(calls[1].number, 141);
    EXPECT_EQ(calls[1].values[0], 2);
    // Home is reached once the character is at least 5 from the first point, the distance between
    // the two points. The direction does not matter: (-5, 0) counts although it lies away from the
    // second point, and 4.9 does not. Flag 102 does not change the answer for the positions tried
    // here.
    struct Case {
        float x, z;
        bool flag102, home;
    } cases[] = {{0.0f, 4.9f, false, false}, {0.0f, 5.0f, false, true}, {-5.0f, 0.0f, false, true},
                 {3.0f, 3.9f, true, false}, {6.0f, 0.0f, true, true}};
    for (const Case& k : cases) {
        scene_.matrices[c->sceneObjectHandle] = at(k.x, 0.0f, k.z);
        k.flag102 ? c->setFlag(102) : c->clearFlag(102);
        // The camera sees nothing yet, so only the distance brings a character home.
        EXPECT_EQ(c->isAtHomePoint(), k.home) << k.x << " " << k.z << " " << k.flag102;
    }
    // The leader neither walks nor waits.
    scene_.matrices[c->sceneObjectHandle] = at(0.0f, 0.0f, 0.0f);
    c->setFlag(1);
    c->walkToStoredPoint();
    EXPECT_TRUE(scene::testing::takeCommands().empty());
    EXPECT_TRUE(c->isAtHomePoint());
}

TEST_F(SceneSideTest, TheModelPositionIsThePendingOneOnTheGround) {
    BattleChara* c = me();
    // The check for the origin looks at the position before it is put on the ground. The last case
    // at height -0.5 also ends up at 0, 0, 0 but is not reported, because its own height was not
    // 0.
    struct Case {
        float x, y, z;
        bool reported;
    } cases[] = {{1.0f, 2.0f, 3.0f, false}, {0.0f, 0.0f, 0.0f, true}, {0.0f, -0.5f, 0.0f, false}};
    for (const Case& k : cases) {
        scene_.matrices[c->sceneObjectHandle] = at(k.x, k.y, k.z);
        // Capturing starts the reports afresh, so the message of the second case is not counted
        // again in the third.
        captureReports();
        Varn::Kiva::Engine::Math::Matrix44 out;
        c->verifyModelPosition(&out);
        EXPECT_EQ(db::test::count(reports(), "モデルの位置を取得したら原点だった"), k.reported ? 1u : 0u) << k.y;
        EXPECT_FLOAT_EQ(out.row[3].x, k.x);
        EXPECT_FLOAT_EQ(out.row[3].y, 0.0f);  // the battle's ground
        EXPECT_FLOAT_EQ(out.row[3].z, k.z);
    }
}

TEST_F(SceneSideTest, PositionsAndPlacement) {
    BattleChara* c = me();
    const std::int32_t o = c->sceneObjectHandle;
    scene_.matrices[o] = at(1.0f, 2.0f, 3.0f);
    scene_.halfHeights[o] = 0.75f;
    // The height is twice the half height, 1.5. Added to the object's own y of 2, it puts the top
    // at 3.5.
    EXPECT_FLOAT_EQ(c->getHeight(), 1.5f);
    Vector top;
    c->getTopPosition(&top);
    EXPECT_FLOAT_EQ(top.y, 3.5f);
    Vector grounded;
    c->getGroundedPosition(&grounded);
    EXPECT_FLOAT_EQ(grounded.x, 1.0f);
    EXPECT_FLOAT_EQ(grounded.y, 0.0f);  // the battle field's height
    EXPECT_FLOAT_EQ(grounded.z, 3.0f);

    c->capturePlacement();
    Vector p;
    c->getPlacementPosition(&p);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // Seen from a reference standing at (1, 0, 1), the placement is 2 high and 2 ahead.
    c->setRelativePlacement(at(1.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(c->relativePlacement.row[3].x, 0.0f);
    EXPECT_FLOAT_EQ(c->relativePlacement.row[3].y, 2.0f);
    EXPECT_FLOAT_EQ(c->relativePlacement.row[3].z, 2.0f);

    // Back at the placement on the ground; flag 146 keeps its height; a child section stays.
    struct Case {
        // The character is moved to (9, 5, 9) before each restore. Without a flag it returns to x
        // 1 on the ground, and with flag 146 to the captured height 2. With flag 37 it is not
        // moved at all, so -1 stands for no flag.
        std::int32_t flag;
        float y, wantX, wantY;
    } cases[] = {{-1, 2.0f, 1.0f, 0.0f}, {146, 2.0f, 1.0f, 2.0f}, {37, 2.0f, 9.0f, 5.0f}};
    for (const Case& k : cases) {
        c->clearFlag(146), c->clearFlag(37);
        if (k.flag >= 0) c->setFlag(k.flag);
        scene_.matrices[o] = at(9.0f, 5.0f, 9.0f);
        c->restorePlacement();
        EXPECT_FLOAT_EQ(scene_.matrices[o].row[3].x, k.wantX) << k.flag;
        EXPECT_FLOAT_EQ(scene_.matrices[o].row[3].y, k.wantY) << k.flag;
    }
    c->clearFlag(146), c->clearFlag(37);
    // A character made directly in the battle has no object placed in the scene. It answers a
    // height of 0 and an identity matrix, so callers need no check of their own.
    BattleChara* none = get(battle_->createBattleChara());
    EXPECT_FLOAT_EQ(none->getHeight(), 0.0f);
    Matrix44 m;
    none->getPendingMatrix(&m);
    EXPECT_FLOAT_EQ(m.row[0].x, 1.0f);
    EXPECT_FLOAT_EQ(m.row[3].x, 0.0f);
}

TEST_F(SceneSideTest, NamePlateJointAndAngles) {
    addSheet("r_bt_chspec", {{"named", {{"u14NameElemId", "12"}}}, {"plain", {}}});
    BattleChara* c = me();
    // Joint 132 is the answer both without a spec and with a spec whose row names no joint; only a
    // row with its own value changes it.
    EXPECT_EQ(c->getNamePlateJoint(), 132);  // no spec
    ASSERT_TRUE(c->specHandle.assign(name("plain")));
    EXPECT_EQ(c->getNamePlateJoint(), 132);
    ASSERT_TRUE(c->specHandle.assign(name("named")));
    EXPECT_EQ(c->getNamePlateJoint(), 12);
    scene_.matrices[c->sceneObjectHandle] = at(0.0f, 0.0f, 0.0f);
    Vector plate;
    c->getNamePlatePosition(&plate);
    EXPECT_FLOAT_EQ(plate.y, 1.0f);  // the joint sits above the object
    EXPECT_FLOAT_EQ(plate.w, 1.0f);
    c->setCameraJoint(40);
    EXPECT_EQ(c->getCameraJoint(), 40);

    BattleChara* right = get(chara(0, 2.0f, 0.0f));  // hostile to me (group 1)
    Vector v;
    c->getHorizontalVectorTo(&v, right->getHandle());
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    const float angle = c->getAngleTo(right->getHandle());
    // This must not be 0, or the checks for 0 further down would prove nothing.
    EXPECT_NE(angle, 0.0f);
    EXPECT_FLOAT_EQ(c->getAngleToLive(right->getHandle()), angle);
    EXPECT_FLOAT_EQ(c->getAngleToLive(c->getHandle()), 0.0f);
    // At 0.005 away there is no meaningful direction, so the angle is 0 instead of whatever
    // rounding would give.
    BattleChara* close = get(chara(1, 0.005f, 0.0f));
    EXPECT_FLOAT_EQ(c->getAngleToLive(close->getHandle()), 0.0f);  // within 0.01
    right->setFlag(4);
    EXPECT_FLOAT_EQ(c->getAngleToLive(right->getHandle()), 0.0f);  // not live

    // The fallback target's matrix while it lives, the own otherwise.
    c->ai.setTarget(right->getHandle());
    Matrix44 m;
    c->getTargetGlobalMatrix(&m);
    EXPECT_FLOAT_EQ(m.row[3].x, 0.0f);
    right->clearFlag(4);
    c->getTargetGlobalMatrix(&m);
    EXPECT_FLOAT_EQ(m.row[3].x, 2.0f);
    EXPECT_EQ(c->getTargetForHostility(right->getHandle()), right->getHandle());
    BattleChara* friendly = get(chara(1));
    EXPECT_EQ(c->getTargetForHostility(friendly->getHandle()), c->getHandle());
}

TEST_F(SceneSideTest, StandingLayersAndCostReturnDisplay) {
    BattleChara* c = me();
    // The flags build on each other: first 146 alone, then 146 with 147, then 147 alone. With 147
    // the second command 50 drops out, and without 146 the layers 5, 3 and 4 are set.
    c->setFlag(146);
    c->applyStandingLayers();
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{50, 53, 50, 188}));
    c->setFlag(147);
    c->applyStandingLayers();
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{50, 53, 188}));
    c->clearFlag(146);
    c->applyStandingLayers();
    std::vector<std::int32_t> layers;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands())
        if (call.number == 53) layers.push_back(call.values[0]);
    EXPECT_EQ(layers, (std::vector<std::int32_t>{5, 3, 4}));

    // Value 2 goes out for group 0, and value 1 follows when the cost return mode is 1 and battle
    // flag 11 is clear. Group 1 gets nothing.
    struct Case {
        std::int32_t group, mode;
        bool bit;
        std::vector<std::int32_t> codes;
    } cases[] = {{0, 0, false, {2}}, {0, 1, false, {2, 1}}, {0, 1, true, {2}}, {1, 0, false, {}}};
    for (const Case& k : cases) {
        c->setGroup(k.group);
        battle_->costReturnMode = k.mode;
        battle_->setFlag(11, k.bit);
        c->setCostReturnDisplay();
        std::vector<std::int32_t> codes;
        for (const scene::SceneApiCall& call : scene::testing::takeCommands())
            if (call.number == 142) codes.push_back(call.values[0]);
        EXPECT_EQ(codes, k.codes) << k.group << " " << k.mode << " " << k.bit;
    }
    battle_->setFlag(11, false);
}

TEST_F(SceneSideTest, StatePredicatesAndSmallRecords) {
    // Going through all numbers from 0 to 49 also catches a predicate that accepts a state it
    // should not, which checking the listed states alone would miss.
    for (std::int32_t s = 0; s < 50; ++s) {
        EXPECT_EQ(isState19To24(s), s >= 19 && s <= 24) << s;
        EXPECT_EQ(isState19To21Or23(s), s == 19 || s == 20 || s == 21 || s == 23) << s;
        EXPECT_EQ(isState15_17_21_23(s), s == 15 || s == 17 || s == 21 || s == 23) << s;
    }
    EXPECT_TRUE(isValue259To263(259) && isValue259To263(263));
    EXPECT_FALSE(isValue259To263(258) || isValue259To263(264));
    for (std::int32_t v : {260, 261, 263, 544, 560}) EXPECT_TRUE(isSpecialCharaKind(v)) << v;
    for (std::int32_t v : {259, 262, 543, 561}) EXPECT_FALSE(isSpecialCharaKind(v)) << v;
    BattleChara* c = me();
    scene_.actionCodes[c->sceneObjectHandle] = 544;
    EXPECT_TRUE(c->isSpecialActorKind());
    scene_.actionCodes[c->sceneObjectHandle] = 262;
    EXPECT_FALSE(c->isSpecialActorKind());
    // The sub mode sits in bits 4 to 7 and is read as a signed number: 0xe becomes -2. The mask
    // keeps the other bits of the word as they were.
    c->reactionWord = (c->reactionWord & ~0xf0u) | 0xe0u;
    EXPECT_EQ(c->getReactionSubMode(), -2);
    c->userValue[7] = 42;
    EXPECT_EQ(c->getUserValue(7), 42);
    EXPECT_EQ(c->getDatabaseCharaName(), FixedName{});
    addSheet("r_bt_state", {{"stand", {}}});
    // The two ways to go wrong differ: an unknown state name answers false, while an index outside
    // 0 to 7 ends the program.
    EXPECT_TRUE(c->setSectionState(7, name("stand")));
    EXPECT_FALSE(c->setSectionState(0, name("nowhere")));
    // In this style the test binary is started again for the death check instead of merely being
    // forked, which matters when threads are already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(c->getUserValue(8), "outside 0..7");
    EXPECT_DEATH(c->setSectionState(8, name("stand")), "outside 0..7");
}

TEST_F(SceneSideTest, DisplayRestoreAndEffectOrigin) {
    BattleChara* c = me();
    c->markDisplayRestore();
    EXPECT_EQ(c->testFlag(77), 1);
    c->restoreDisplay();
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{212}));
    EXPECT_EQ(c->testFlag(77), 0);

    addSheet("r_bt_chspec", {{"origin", {{"u14ElemIdRsv1", "5"}}}});
    scene_.matrices[c->sceneObjectHandle] = at(3.0f, 0.0f, 0.0f);
    // Kind 1 needs a target. Kind 3 works without one but is refused while battle flag 26 is set;
    // kind 4 ignores that flag but is refused under character flag 138. Kinds 0 and 5 are refused
    // even with a target, so a caller must check the result before using the origin.
    struct Case {
        std::uint8_t kind;
        std::int32_t target;
        std::int32_t flag;  // a character flag, or -26 battle flag 26
        bool written;
    } cases[] = {{1, 4, -1, true},  {1, -1, -1, false}, {2, -1, -1, false}, {3, -1, -1, true},
                 {3, -1, -26, false}, {4, -1, -26, true}, {6, -1, -1, true},  {5, 4, -1, false},
                 {0, 4, -1, false}, {4, -1, 138, false}};
    for (const Case& k : cases) {
        c->clearFlag(138);
        battle_->setFlag(26, false);
        if (k.flag == -26) battle_->setFlag(26, true);
        else if (k.flag >= 0) c->setFlag(k.flag);
        BattleChara::EffectOriginRequest request;
        request.kind = k.kind;
        request.target = k.target;
        EXPECT_EQ(c->setEffectOriginFromJoint(request), k.written) << int(k.kind) << " " << k.flag;
        if (k.written) {
            EXPECT_FLOAT_EQ(request.origin.x, 3.0f);
            EXPECT_FLOAT_EQ(request.origin.y, 1.0f);  // a joint, not the object
        }
    }
    c->clearFlag(138);
    battle_->setFlag(26, false);
}

TEST_F(SceneSideTest, AimAndCameraTargetMatrices) {
    addSheet("r_bt_chspec", {{"aimed", {{"u14TgElemId0", "9"}}}, {"plain", {}}});
    BattleChara* c = me();
    scene_.matrices[c->sceneObjectHandle] = at(1.0f, 0.5f, 0.0f);
    Matrix44 m;
    c->getCameraTargetMatrix(&m);
    // The heights show which query answered: from an object at 0.5 the second query gives 2.5, a
    // plain joint 1.5 and the object itself 0.5.
    EXPECT_FLOAT_EQ(m.row[3].y, 2.5f);  // through the second query
    c->getJointMatrixAlt(&m, 4097);
    EXPECT_FLOAT_EQ(m.row[3].y, 0.0f);  // at the battle origin's height
    EXPECT_FLOAT_EQ(m.row[3].w, 1.0f);
    Vector p;
    // Without an aim joint the aim matrix is joint 8's; any joint sits above the object.
    c->getAimMatrixPosition(&p);
    EXPECT_FLOAT_EQ(p.y, 1.5f);
    // A part character aims with its own object (joint 0).
    c->setFlag(37);
    c->getAimMatrixPosition(&p);
    EXPECT_FLOAT_EQ(p.y, 0.5f);
    c->clearFlag(37);
    EXPECT_FALSE(c->getAimPointAlt(&p, Vector(0.0f, 0.0f, 0.0f, 1.0f), 0));
    EXPECT_FALSE(c->getNamedAimVolume(&p, name("head")));
}

TEST_F(SceneSideTest, PredictedMatrixFollowsTheMotionVelocity) {
    BattleChara* c = me();
    const std::int32_t o = c->sceneObjectHandle;
    scene_.matrices[o] = at(1.0f, 0.0f, 0.0f);
    Matrix44 m;
    c->getPredictedMatrix(&m, 500.0f);
    EXPECT_FLOAT_EQ(m.row[3].x, 1.0f);  // standing still
    // The distance is velocity times w times the time in seconds: 1 * 2 * 0.5 moves x from 1 to 2,
    // and 2 * 2 * 0.5 brings z to 2. The w of the result has to stay 1, so the speed factor must
    // not be added to the position.
    scene_.velocities[o] = Vector(1.0f, 0.0f, 2.0f, 2.0f);  // xyz scaled by w
    c->getPredictedMatrix(&m, 500.0f);
    EXPECT_FLOAT_EQ(m.row[3].x, 2.0f);
    EXPECT_FLOAT_EQ(m.row[3].z, 2.0f);
    EXPECT_FLOAT_EQ(m.row[3].w, 1.0f);
    // Attached to a moving object, the character moves with it.
    scene_.parents[o] = 77;
    // The character's own velocity is still set but no longer used, as x stays at 1. The parent's
    // 4 over 250 thousandths raises y by 1.
    scene_.velocities[77] = Vector(0.0f, 4.0f, 0.0f, 1.0f);
    c->getPredictedMatrix(&m, 250.0f);
    EXPECT_FLOAT_EQ(m.row[3].x, 1.0f);
    EXPECT_FLOAT_EQ(m.row[3].y, 1.0f);
}

TEST_F(SceneSideTest, ResumingTheSceneMotion) {
    BattleChara* c = me();
    c->setFlag(94);
    c->resumeSceneMotion();
    EXPECT_EQ(numbers(), (std::vector<std::int32_t>{142, 142, 53, 143}));
    EXPECT_EQ(c->testFlag(94), 0);
    // A defeated character gets no commands, but flag 94 is still cleared, so the resume is not
    // left waiting.
    c->setFlag(94);
    c->setFlag(4);
    c->resumeSceneMotion();
    EXPECT_TRUE(numbers().empty());
    EXPECT_EQ(c->testFlag(94), 0);
    c->clearFlag(4);
}

TEST_F(SceneSideTest, ReachQuestionsByAbilityName) {
    addSheet("r_bt_ability", {{"reach", {{"u8AbilityKind", "2"}, {"u4YRgCheckType", "0"}, {"fYDistanceMax", "2.0"},
                                         {"fDistanceMin", "1.0"}, {"fDistanceMax", "3.0"}}}});
    BattleChara* c = me();
    BattleChara* t = get(chara(0, 0.0f, 2.0f));
    const std::int32_t h = t->getHandle();
    const db::BattleAbilityInfo row(name("reach"));
    ASSERT_TRUE(row.isBound());
    float nearD = -1.0f, farD = -1.0f;
    EXPECT_TRUE(c->getApproachDistances(&nearD, &farD, name("reach"), h));
    EXPECT_FLOAT_EQ(nearD, 1.0f);
    EXPECT_FLOAT_EQ(farD, 3.0f);
    // These three compare the name form with the record form instead of fixed answers, so they
    // hold whatever the reach rules say, as long as both forms agree.
    EXPECT_EQ(c->isTargetInReach(name("reach"), h, false), c->isTargetInReach(row, h, false));
    EXPECT_EQ(c->isOutOfReach(name("reach"), h), c->isOutOfReach(row, h));
    EXPECT_EQ(c->needsTurn(name("reach"), h, 0.1f), c->needsTurn(row, h, 0.1f));
    // The vertical limit of 2.0 is included: a height of exactly 2 passes and 2.01 does not.
    EXPECT_TRUE(c->isInVerticalReach(Vector(0.0f, 2.0f, 0.0f, 1.0f), name("reach"), h));
    EXPECT_FALSE(c->isInVerticalReach(Vector(0.0f, 2.01f, 0.0f, 1.0f), name("reach"), h));
    Vector p;
    EXPECT_TRUE(c->getApproachPoint(&p, name("reach"), h, 0.4f));
    EXPECT_FLOAT_EQ(p.z, 2.0f);
    // A name without a row answers false everywhere, even where the record form would pass.
    const FixedName none = name("nothing");
    // The outputs are set back to -1 because a failed look-up must leave them alone; the near
    // distance is checked for that.
    nearD = farD = -1.0f;
    EXPECT_FALSE(c->getApproachDistances(&nearD, &farD, none, h));
    EXPECT_FLOAT_EQ(nearD, -1.0f);
    EXPECT_FALSE(c->isTargetInReach(none, h, false));
    EXPECT_FALSE(c->isOutOfReach(none, h));
    EXPECT_FALSE(c->needsTurn(none, h, 0.0f));
    EXPECT_FALSE(c->isInVerticalReach(Vector(0.0f, 0.0f, 0.0f, 1.0f), none, h));
    EXPECT_FALSE(c->getApproachPoint(&p, none, h, 0.4f));
}

}  // namespace
}  // namespace vireo::battle::test
