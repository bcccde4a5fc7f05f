// The battle main object's native calls from scripts: the id table, and the calls on the
// battle's own flags, clocks, light scales and script vectors.
#include <app/common/battle/camera/BattleCameras.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/GeneralSe.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Records the scripts' sounds; the zone's script task and the pause are set by the test.
struct SoundServices : RecordingServices {
    // The object default of -2 marks a sound that did not come through play2dAttached. It differs
    // from -1, which that path passes on when a handle names nothing.
    struct Played {
        std::string set, name;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        std::int32_t object = -2;
    };
    // The unnamed float and integer are dropped, so a test with this double can check only the set
    // and the name of an unplaced sound.
    void play2d(const char* set, const char* name, float, std::uint32_t) override { played.push_back({set, name}); }
    void play3d(const char* set, const char* name, const Varn::Kiva::Engine::Math::Vector& p) override {
        played.push_back({set, name, p.x, p.y, p.z});
    }
    void play2dAttached(const char* set, const char* name, std::int32_t object) override {
        Played one{set, name};
        one.object = object;
        played.push_back(one);
    }
    // Both answers come from plain fields, so a test can switch on one holding condition at a
    // time.
    bool zoneScriptTaskIdle() override { return idle; }
    bool applicationPaused() override { return paused; }
    std::vector<Played> played;
    bool idle = true;
    bool paused = false;
};

// The tests drive the battle_ object of BattleTest and read its messages through reports(), which
// hands over the text collected so far and starts afresh. That is why many tests call it once and
// drop the result before the step they check.
class BattleMainNativeCallTest : public BattleTest {
protected:
    // Arguments left out go in as 0 and the name is empty. Calls that use a name go to nativeCall
    // directly.
    std::int32_t call(std::int32_t id, std::int32_t a0 = 0, std::int32_t a1 = 0, std::int32_t a2 = 0,
                      std::int32_t a3 = 0) {
        return battle_->nativeCall(id, a0, a1, a2, a3, FixedName{});
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(BattleMainNativeCallTest, UndefinedIdsAreReportedAndDoNothingIdsAreSilent) {
    reports();
    // Gaps inside the id table stand beside -1 and 1000, which lie outside it. The answer is 0 for
    // each, so the report with the id in it is what shows that the id was refused.
    for (std::int32_t id : {0, 3, 38, 40, 43, 60, 116, -1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(call(id, 1, 2, 3, 4), 0);
        EXPECT_TRUE(has(reports(), "未定義<" + std::to_string(id) + ">のコマンドが呼ばれました"));
    }
    // These ids also answer 0. The empty report is the one thing that tells a known id without
    // effect from an undefined one.
    for (std::int32_t id : {4, 5, 6, 32, 101, 17, 67}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(call(id, 1, 2, 3, 4), 0);
        EXPECT_EQ(reports(), "");
    }
}

TEST_F(BattleMainNativeCallTest, FlagCallsSetAndClearTheirBits) {
    struct Case {
        std::int32_t id, a0, bit;
        bool on;
    };
    // Most bits have one id to set and another to clear them, such as 29 and 30 for bit 29. Calls
    // 74 and 75 take the new state from a0 instead, and 39 has a setting row only.
    const Case cases[] = {
        {29, 0, 29, true}, {30, 0, 29, false}, {34, 0, 40, true}, {33, 0, 40, false}, {39, 0, 18, true},
        {48, 0, 49, true}, {49, 0, 49, false}, {52, 0, 28, true}, {53, 0, 28, false}, {66, 0, 84, true},
        {65, 0, 84, false}, {74, 1, 63, true}, {74, 0, 63, false}, {75, 1, 64, true}, {75, 0, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Each row starts from the opposite state, so a call that does nothing fails. For {30, 0,
        // 29, false} bit 29 is first set and must then be clear.
        battle_->setFlag(c.bit, !c.on);
        EXPECT_EQ(call(c.id, c.a0), 0);
        EXPECT_EQ(battle_->flag(c.bit), c.on);
    }
    // Call 31 changes nothing here; it answers the state of bit 78 as 1 or 0.
    battle_->setFlag(78, true);
    EXPECT_EQ(call(31), 1);
    battle_->setFlag(78, false);
    EXPECT_EQ(call(31), 0);
}

TEST_F(BattleMainNativeCallTest, DebugWordCallsSetAndClearBits24To26) {
    // The option word is not part of the battle object and outlives it, so its state is kept here
    // and put back at the end.
    const std::uint32_t before = debugOptionWord(0);
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each bit has a pair of neighbouring ids, the even one setting and the odd one clearing.
        // For i = 2 the bit is 26, set by call 26 and cleared by call 27.
        const std::uint32_t bit = 1u << (24 + i);
        call(22 + 2 * i);
        EXPECT_NE(debugOptionWord(0) & bit, 0u);
        call(23 + 2 * i);
        EXPECT_EQ(debugOptionWord(0) & bit, 0u);
    }
    // The mask 0x07000000 covers bits 24 to 26. One call can only set or only clear the bits of
    // its mask, so all three are cleared first and then those that were set before are raised
    // again.
    setDebugOptionBits(0, 0x07000000u, false);
    setDebugOptionBits(0, before & 0x07000000u, true);
}

TEST_F(BattleMainNativeCallTest, ReadersAnswerTheBattlesValues) {
    battle_->playerHandle = 0x30002;
    battle_->battleTimeMs = 4567;
    battle_->sceneId = 42;
    battle_->battleResult = 3;
    EXPECT_EQ(call(9), 0x30002);
    EXPECT_EQ(call(10), 4567);
    EXPECT_EQ(call(59), 42);
    EXPECT_EQ(call(86), 3);
    // Call 80 is the writer among these readers: a0 goes to debugHandle and a1 to debugWord, and
    // the answer is 0.
    EXPECT_EQ(call(80, 7, 9), 0);
    EXPECT_EQ(battle_->debugHandle, 7);
    EXPECT_EQ(battle_->debugWord, 9);
}

TEST_F(BattleMainNativeCallTest, LightScaleInHundredthsAndItsZeroBit) {
    call(35, 0);
    EXPECT_TRUE(battle_->flag(72));
    EXPECT_EQ(call(36), 0);
    // 57 hundredths are stored as 0.57, and a scale other than zero takes bit 72 back. Call 36
    // must answer exactly 57: 0.57 has no exact float form, so a conversion that cut off a value
    // just below 57 would answer 56.
    call(35, 57);
    EXPECT_FALSE(battle_->flag(72));
    EXPECT_FLOAT_EQ(battle_->lightScale[0], 0.57f);
    EXPECT_EQ(call(36), 57);
    // Call 41 writes the second scale by the same rule. 250 becomes 2.5, so a scale is not held to
    // 1.
    call(41, 250);
    EXPECT_FLOAT_EQ(battle_->lightScale[1], 2.5f);
}

TEST_F(BattleMainNativeCallTest, TimeLimitIsSetAndAnsweredBeforeItRuns) {
    // Call 11 takes a parameter and the limit in milliseconds but does not start the clock. Until
    // call 12 runs it, call 16 answers the whole limit and call 14 says that it is not over.
    EXPECT_EQ(call(11, 5, 1000), 0);
    EXPECT_EQ(battle_->timeLimit.parameter, 5);
    EXPECT_EQ(call(16), 1000);
    EXPECT_EQ(call(14), 0);
    call(12);
    EXPECT_EQ(battle_->timeLimit.running, 1);
    call(13);
    EXPECT_EQ(battle_->timeLimit.running, 0);
    // A limit of 0 is over at once, even while stopped, because no time has to pass to reach it.
    call(11, 0, 0);
    EXPECT_EQ(call(14), 1);
    EXPECT_EQ(call(16), 0);
}

TEST_F(BattleMainNativeCallTest, VectorsArriveInThousandthsAndAFifthIsReported) {
    // The vectors stay in the battle between calls, so the count must start from 0 for the fifth
    // push to be the one that overflows.
    battle_->clearScriptVectors();
    reports();
    // Four vectors fit. The push with i = 3 carries 3000 and fills the last place as 3.0; the
    // fifth, with 4000, must neither replace it nor raise the count.
    for (std::int32_t i = 0; i < 5; ++i) call(71, 1000 * i, -1500, 250, 1000);
    EXPECT_EQ(battle_->scriptVectorCount, 4);
    EXPECT_FLOAT_EQ(battle_->scriptVectors[3].x, 3.0f);
    EXPECT_FLOAT_EQ(battle_->scriptVectors[3].y, -1.5f);
    EXPECT_FLOAT_EQ(battle_->scriptVectors[3].z, 0.25f);
    EXPECT_FLOAT_EQ(battle_->scriptVectors[3].w, 1.0f);
    const std::string text = reports();
    EXPECT_TRUE(has(text, "バトルスクリプトからのネイティブコールベクトル引数がオーバーフロー"));
    // The first and the last place of the word are the same only if it occurs once, so the
    // overflow is reported a single time for the five pushes.
    EXPECT_EQ(text.find("オーバーフロー"), text.rfind("オーバーフロー"));
}

TEST_F(BattleMainNativeCallTest, SideCountsAndNthHandlesFollowTheFilter) {
    // Characters are found again by their order of creation, so the order of the add calls below
    // decides the n-th handles in the table. Flag 4 is what makes one count as fallen.
    auto add = [this](std::int32_t group, bool dead) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(group);
        c->setJoined(1);
        if (dead) c->setFlag(4);
        return c->getHandle();
    };
    const std::int32_t leader = add(0, false);
    const std::int32_t member = add(3, false);
    const std::int32_t enemy = add(1, false);
    const std::int32_t fallen = add(1, true);
    struct Case {
        std::int32_t id, a0, a1, result;
    };
    // Calls 44 and 45 take groups 0 and 3 as one side, so they count 2 and then answer leader and
    // member by index. Calls 69 and 70 leave the group 3 member out and count 1. Calls 46 and 47
    // look at group 1: filter 0 skips the fallen one, filter 4 lets it in. So index 1 answers -1
    // with filter 0 and the fallen handle with filter 4. An index below 0 or past the end also
    // answers -1.
    const Case cases[] = {
        {44, 0, 0, 2},       {45, 0, 0, leader}, {45, 1, 0, member}, {45, 2, 0, -1},      {45, -1, 0, -1},
        {46, 0, 0, 1},       {46, 4, 0, 2},      {47, 0, 0, enemy},  {47, 1, 4, fallen}, {47, 1, 0, -1},
        {69, 0, 0, 1},       {70, 0, 0, leader}, {70, 1, 0, -1},
    };
    for (const Case& c : cases) {
        // Joins id and index into one number, so call 47 with index 1 shows as 4701. Both of its
        // filters give that number; the expected value tells them apart.
        SCOPED_TRACE(c.id * 100 + c.a0);
        EXPECT_EQ(call(c.id, c.a0, c.a1), c.result);
    }
}

TEST_F(BattleMainNativeCallTest, TheFullCharacterPoolAnswersOne) {
    EXPECT_EQ(call(68), 0);
    // Three party members with a slot, so all 19 blocks can be taken.
    battle_->stateBytes[0] = 3;
    // Creation answers a negative handle when no block is left, which ends the loop. The bound of
    // 40 ends it too if creation never failed, and the count below then shows the error.
    std::int32_t made = 0;
    while (battle_->createBattleChara() >= 0 && made < 40) ++made;
    EXPECT_EQ(made, 19);
    EXPECT_EQ(call(68), 1);
}

TEST_F(BattleMainNativeCallTest, StyleAndHeldTimeReaders) {
    battle_->currentStyle = 2;
    battle_->heldSceneTimeMs = 812;
    EXPECT_EQ(call(28), 2);
    EXPECT_EQ(call(63), 812);
}

TEST_F(BattleMainNativeCallTest, TheCameraMatrixIsBuiltFromExactlyThreeVectors) {
    battle_->clearScriptVectors();
    // The order of the pushes gives each vector its role. The position carries w = 1000, which
    // becomes 1, and the two directions carry 0.
    call(71, 1000, 2000, 3000, 1000);  // s0, the position
    call(71, 0, 0, 1000, 0);           // s1
    call(71, 0, 1000, 0, 0);           // s2
    reports();
    // The angle is the full one in thousandths of a degree: 60000 is 60 degrees, stored as its
    // half, 30 degrees, in radians. The call also uses up the vectors, so the next matrix needs
    // three new pushes.
    EXPECT_EQ(call(72, 60000), 0);
    EXPECT_EQ(battle_->scriptVectorCount, 0);
    // A reference, not a copy, so the checks after the refused call further down read the current
    // matrix.
    const auto& mx = battle_->scriptCameraMatrix;
    // s2 x s1 = (0, 1, 0) x (0, 0, 1) = (1, 0, 0).
    EXPECT_FLOAT_EQ(mx.row[0].x, 1.0f);
    EXPECT_FLOAT_EQ(mx.row[0].y, 0.0f);
    EXPECT_FLOAT_EQ(mx.row[0].z, 0.0f);
    // Row 1 is s2 and row 2 is s1 as pushed, and row 3 is the position. Only row 0 is computed.
    EXPECT_FLOAT_EQ(mx.row[1].y, 1.0f);
    EXPECT_FLOAT_EQ(mx.row[2].z, 1.0f);
    EXPECT_FLOAT_EQ(mx.row[3].x, 1.0f);
    EXPECT_FLOAT_EQ(mx.row[3].y, 2.0f);
    EXPECT_FLOAT_EQ(mx.row[3].z, 3.0f);
    // The w column is 0 for the three axes and 1 for the position, as an affine matrix with its
    // translation in the last row needs.
    for (std::int32_t r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(mx.row[r].w, 0.0f);
    EXPECT_FLOAT_EQ(mx.row[3].w, 1.0f);
    EXPECT_FLOAT_EQ(battle_->scriptCameraHalfAngle, 30.0f * 3.1415927f / 180.0f);
    // Two vectors: nothing is set, the count is reported once and the vectors go.
    battle_->scriptCameraHalfAngle = -1.0f;
    // The first vector has another x than the stored position, 5 against 1, so a matrix built from
    // too few vectors would show in row 3.
    call(71, 5000, 0, 0, 0);
    call(71, 0, 1000, 0, 0);
    reports();
    EXPECT_EQ(call(72, 90000), 0);
    // The angle still holds the -1 put in before the call. Had 90000 been taken, it would be 45
    // degrees in radians, about 0.785.
    EXPECT_FLOAT_EQ(battle_->scriptCameraHalfAngle, -1.0f);
    EXPECT_FLOAT_EQ(mx.row[3].x, 1.0f);
    EXPECT_EQ(battle_->scriptVectorCount, 0);
    EXPECT_TRUE(has(reports(), "needs three script vectors, 2 were pushed"));
    // Call 87 pushes its vector unscaled; 84 takes a1 as well.
    call(87, 4, 5, 6, 1);
    // The 4 arrives as 4.0; through call 71 the same argument would have become 0.004.
    EXPECT_FLOAT_EQ(battle_->scriptVectors[0].x, 4.0f);
    call(87, 0, 0, 1, 0);
    call(87, 0, 1, 0, 0);
    call(84, 30000, 7);
    EXPECT_EQ(battle_->scriptCameraExtra, 7);
    EXPECT_FLOAT_EQ(battle_->scriptCameraMatrix.row[3].z, 6.0f);
}

TEST_F(BattleMainNativeCallTest, CameraCallsReachTheMainCamerasControl) {
    reports();
    // With no camera control the call still answers 0, so the report is the only sign that the
    // request went nowhere.
    EXPECT_EQ(call(107, 2, 1500), 0);
    EXPECT_TRUE(has(reports(), "battle native call 107: no main camera control")) << "before the cameras are made";
    battle_->cameraControl = std::make_unique<BattleCameraControl>();
    // This refers into the camera control made above, so it must not be read after the reset at
    // the end of the test.
    const BattleCameraControl::ScriptRequests& r = battle_->cameraControl->script;
    const float deg = 3.1415927f / 180.0f;
    call(71, 1000, 2000, 3000, 1000);
    call(71, 0, 0, 1000, 0);
    call(71, 0, 1000, 0, 0);
    EXPECT_EQ(call(72, 60000), 0);
    // The control counts the cameras handed to it. The matrix and half angle are those the battle
    // built from the three vectors.
    EXPECT_EQ(r.cameraSets, 1);
    EXPECT_FLOAT_EQ(r.matrix.row[3].z, 3.0f);
    EXPECT_FLOAT_EQ(r.halfAngle, 30.0f * deg);
    // Call 72 hands over 0 as the extra value, while call 84 below passes its a1, 9.
    EXPECT_EQ(r.extra, 0);
    call(87, 1, 2, 3, 1);
    call(87, 0, 0, 1, 0);
    call(87, 0, 1, 0, 0);
    EXPECT_EQ(call(84, 30000, 9), 0);
    EXPECT_EQ(r.cameraSets, 2);
    EXPECT_EQ(r.extra, 9);
    EXPECT_FLOAT_EQ(r.matrix.row[3].x, 1.0f);
    // The two release calls have counters of their own: 73 raises the first and 99 the second.
    // Calling 99 twice shows that requests add up instead of setting a mark.
    call(73);
    call(99);
    call(99);
    EXPECT_EQ(r.releases[0], 1);
    EXPECT_EQ(r.releases[1], 2);
    // The arguments are angles in thousandths of a degree and may be negative: -30000 becomes -30
    // degrees, stored in radians.
    call(88, 10000, 20000, -30000, 40000);
    EXPECT_FLOAT_EQ(r.angles[2], -30.0f * deg);
    // This call mixes units. The first argument is an angle, so 90000 becomes 90 degrees in
    // radians, while the last two are plain thousandths: 2500 becomes 2.5 and -500 becomes -0.5.
    call(98, 90000, 45000, 2500, -500);
    EXPECT_FLOAT_EQ(r.move[0], 90.0f * deg);
    EXPECT_FLOAT_EQ(r.move[2], 2.5f);
    EXPECT_FLOAT_EQ(r.move[3], -0.5f);
    // The four arguments land in parameters 4 to 7. The first is turned from degrees into radians,
    // and the last is scaled from 3000 to 3.0.
    call(102, 180000, 1000, 2000, 3000);
    EXPECT_FLOAT_EQ(r.parameters[4], 180.0f * deg);
    EXPECT_FLOAT_EQ(r.parameters[7], 3.0f);
    // Call 107 writes one parameter by its index, and 8 is the highest one allowed.
    call(107, 8, 1500);
    call(107, 9, 7000);  // outside 0..8: nothing
    call(107, -1, 7000);
    // An index of 9 pulled back to 8 would have left 7.0 here, and -1 pulled up to 0 would have
    // changed parameter 0. Both are dropped instead.
    EXPECT_FLOAT_EQ(r.parameters[8], 1.5f);
    EXPECT_FLOAT_EQ(r.parameters[0], 0.0f);
    // 106 hands a battle object over; a handle naming none is ignored.
    BattleChara* c = BattleMain::getBattleChara(battle_->createBattleChara());
    // 77 names no battle object, so the stored handle keeps its starting value of -1, although the
    // answer is 0 in both cases.
    EXPECT_EQ(call(106, 77, 4), 0);
    EXPECT_EQ(r.handedObject, -1);
    EXPECT_EQ(call(106, c->getHandle(), 4), 0);
    EXPECT_EQ(r.handedObject, c->getHandle());
    EXPECT_EQ(r.handedValue, 4);
    EXPECT_FALSE(has(reports(), "no main camera control"));
    // Drops the control before the fixture takes the battle down.
    battle_->cameraControl.reset();
}

TEST_F(BattleMainNativeCallTest, TheCameraEditGuardSuppressesItsCalls) {
    // The guard depends on which debug page is open, so opening this one is enough to hold back
    // the calls below.
    setDebugOpenPage("debug_fix_cam_edit");
    battle_->clearScriptVectors();
    reports();
    for (std::int32_t id : {73, 84, 85, 87, 88, 106}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(call(id, 1, 2, 3, 4), 0);
        const std::string text = reports();
        EXPECT_TRUE(has(text, "固定カメラエディット中のため一部のスクリプトコマンドを無視"));
        // No camera control exists in this test. A call that got past the guard to the control
        // would report its absence, so this shows that the guard comes first.
        EXPECT_FALSE(has(text, "no main camera control"));
    }
    // Call 87 was among the ids above and would have pushed a vector.
    EXPECT_EQ(battle_->scriptVectorCount, 0);
    call(99);
    std::string text = reports();
    EXPECT_TRUE(has(text, "カメラエディット中のため一部のスクリプトコマンドを無視"));
    // Call 99 has a shorter message, which is also contained in the longer one of the other calls.
    // Only the missing first word tells the two apart.
    EXPECT_FALSE(has(text, "固定カメラ"));
    // Unguarded calls still run, and closing the page lifts the guard.
    call(71, 1000, 0, 0, 0);
    EXPECT_EQ(battle_->scriptVectorCount, 1);
    setDebugOpenPage("");
    reports();
    // The same call that was held back above now pushes its vector and reports nothing.
    call(87, 1, 2, 3, 4);
    EXPECT_EQ(battle_->scriptVectorCount, 2);
    EXPECT_EQ(reports(), "");
}

TEST_F(BattleMainNativeCallTest, TheTimeLimitRunsStopsAndResets) {
    // The limit is measured on the battle time, which the test moves by hand. Only what passes
    // between call 12 and call 13 counts.
    call(11, 0, 1000);
    call(12);
    battle_->battleTimeMs += 400;
    call(13);
    // Stopping adds the finished run to the sum: 400 of 1000 are used, so call 16 answers 600.
    EXPECT_EQ(battle_->timeLimit.accumulated, 400);
    EXPECT_EQ(call(14), 0);
    EXPECT_EQ(call(16), 600);
    battle_->battleTimeMs += 50;  // stopped: does not count
    call(12);
    battle_->battleTimeMs += 700;
    call(13);
    // The second run brings the sum to 400 + 700 = 1100. That is past the limit, and the remaining
    // time is held at 0 instead of going to -100.
    EXPECT_EQ(call(14), 1);
    EXPECT_EQ(call(16), 0);
    // Call 15 forgets the time used but keeps the limit, so the full 1000 is there again.
    call(15);
    EXPECT_EQ(call(14), 0);
    EXPECT_EQ(call(16), 1000);
    EXPECT_EQ(battle_->timeLimit.parameter, 0);
}

TEST_F(BattleMainNativeCallTest, ScriptArgumentAndWorkIndexesAreChecked) {
    struct Case {
        std::int32_t id, a0;
        const char* text;
    };
    // Script arguments have the indexes 0 and 1 and script work has 0 to 7. The rows take the
    // first index past the end and a negative one, and the message must name both the index and
    // the range.
    const Case cases[] = {
        {18, 2, "スクリプト引数の添え字範囲オーバー(2)(0...1)"},
        {18, -1, "スクリプト引数の添え字範囲オーバー(-1)(0...1)"},
        {19, 8, "スクリプトワークの添え字範囲オーバー(8)(0...7)"},
        {20, 8, "スクリプトワークの添え字範囲オーバー(8)(0...7)"},
        {20, -3, "スクリプトワークの添え字範囲オーバー(-3)(0...7)"},
    };
    reports();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(call(c.id, c.a0, 5), 0);
        EXPECT_TRUE(has(reports(), c.text));
    }
    // Both valid argument indexes must pass without a report.
    for (std::int32_t i : {0, 1}) {
        call(18, i);
        EXPECT_EQ(reports(), "");
    }
}

TEST_F(BattleMainNativeCallTest, HoldingFlagAndMaskCalls) {
    BattleChara* a = BattleMain::getBattleChara(battle_->createBattleChara());
    ASSERT_NE(a, nullptr);
    // Makes this character the player, whose invincibility calls 112 and 113 change below.
    battle_->playerHandle = a->getHandle();
    struct Case {
        std::int32_t id, a0, a1;
        std::vector<std::int32_t> set, clear;
    };
    // Each row lists the bits that must be set after the call and those that must be clear. Call
    // 76 always raises bit 66, and its a1 decides bit 75; call 90 always raises bit 53, and its a0
    // decides bit 56.
    const Case cases[] = {
        {76, 0, 1, {66, 75}, {}},
        {76, 0, 0, {66}, {75}},
        {77, 0, 0, {67}, {}},
        {90, 0, 0, {53}, {56}},
        {90, 1, 0, {53, 56}, {}},
        {81, 1, 2, {68, 69}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 10 + c.a0);
        // The bits stay in the battle from row to row, so both lists are lowered first. Otherwise
        // bit 75 from the first row would still be set in the second.
        for (std::int32_t bit : c.set) battle_->setFlag(bit, false);
        for (std::int32_t bit : c.clear) battle_->setFlag(bit, false);
        // The hold is taken off again for each row, so one found afterwards comes from that row's
        // own call.
        a->setSceneHold(false);
        EXPECT_EQ(call(c.id, c.a0, c.a1), 0);
        for (std::int32_t bit : c.set) EXPECT_TRUE(battle_->flag(bit)) << bit;
        for (std::int32_t bit : c.clear) EXPECT_FALSE(battle_->flag(bit)) << bit;
        // Call 81 is not asked to hold the characters; its row is checked by the bits and by the
        // tint below.
        if (c.id != 81) {
            EXPECT_TRUE(a->sceneHeld());
        }
    }
    // This comes from the last row, call 81 with 1 and 2: its a1 is stored as 2.0, without the
    // scaling to thousandths.
    EXPECT_FLOAT_EQ(battle_->scriptTint[1], 2.0f);
    // The pre-UI mask: another kind leaves it armed with a report, its own kind clears it.
    call(109, 3);
    EXPECT_TRUE(battle_->flag(76));
    reports();
    call(110, 4);
    EXPECT_TRUE(battle_->flag(76));
    EXPECT_TRUE(has(reports(), "クリアしようとした事前ＵＩマスク種別が違います"));
    call(110, 3);
    EXPECT_FALSE(battle_->flag(76));
    // Clearing the mask also sets its kind back to 0, so the kind tells whether one is armed.
    EXPECT_EQ(battle_->preUiMaskKind, 0);
    // The player's invulnerable bit: 112 with 1 sets it (and bit 85), 113 clears it (bit 86).
    call(112, 0);
    // Bit 85 is raised even when call 112 is given 0; only the character's invincibility follows
    // the argument.
    EXPECT_TRUE(battle_->flag(85));
    EXPECT_FALSE(a->isInvincible());
    call(112, 1);
    EXPECT_TRUE(a->isInvincible());
    call(113);
    EXPECT_TRUE(battle_->flag(86));
    EXPECT_FALSE(a->isInvincible());
}

TEST_F(BattleMainNativeCallTest, NamesStepReadersAndScriptEvents) {
    const FixedName name = FixedName::fromText("cam_open_01");
    // Call 83 keeps the name as a FixedName, while 96 stores it as a terminated string, which is
    // why the two are compared in different ways.
    battle_->nativeCall(83, 0, 0, 0, 0, name);
    EXPECT_EQ(battle_->scriptName, name);
    battle_->nativeCall(96, 0, 0, 0, 0, name);
    EXPECT_STREQ(battle_->cameraSequenceName, "cam_open_01");
    battle_->clockMs = 777;
    EXPECT_EQ(call(108), 777);
    // The expected answer is worked out from the current step, so the check holds for whatever
    // step the fixture leaves the battle in.
    EXPECT_EQ(call(114), battle_->step == 5 ? 1 : 0);
    // No scene class bound and no character: the script events answer 0.
    EXPECT_EQ(call(78, 1, 2, 3, 4), 0);
    // With call 79, -1 and 25 lie on either side of the character slots and must answer 0 like any
    // other miss.
    EXPECT_EQ(call(79, -1, 2, 3, 4), 0);
    EXPECT_EQ(call(79, 25, 2, 3, 4), 0);
}

TEST_F(BattleMainNativeCallTest, ForwardersAnswerZeroForHandlesThatNameNothing) {
    BattleChara* a = BattleMain::getBattleChara(battle_->createBattleChara());
    ASSERT_NE(a, nullptr);
    // A value other than zero, so the zeros below can only come from the handles and not from the
    // field that is read.
    a->minHp = 12;
    const FixedName none{};
    EXPECT_EQ(battle_->charaNativeCall(126, a->getHandle(), 0, 0, 0, 0, none), 12);
    // Slot 25 is past the table: 0, and the program goes on.
    for (std::int32_t handle : {-1, 25, 0x70019, 0x7fff0000}) {
        // The low half of 0x70019 is 0x19, which is 25, so the slot is out of range under a
        // nonzero upper half as well. 0x7fff0000 has 0 in its low half, so there the upper half
        // must be what makes it fail.
        SCOPED_TRACE(handle);
        EXPECT_EQ(battle_->charaNativeCall(126, handle, 0, 0, 0, 0, none), 0);
    }
    // A released handle.
    const std::int32_t gone = a->getHandle();
    // The handle was copied before the release, since the character must not be read through its
    // pointer afterwards.
    battle_->releaseBattleChara(gone);
    EXPECT_EQ(battle_->charaNativeCall(126, gone, 0, 0, 0, 0, none), 0);
    for (std::int32_t camera : {-1, 0, 4, 5, 0x10009}) {
        SCOPED_TRACE(camera);
        EXPECT_EQ(battle_->cameraNativeCall(1, camera, 0, 0, 0, 0, none), 0);
    }
    EXPECT_EQ(battle_->cinematicNativeCall(1, 0, 0, 0, 0, none), 0);
}

TEST_F(BattleMainNativeCallTest, CameraEventsGoToCameraHandleFiveInAngleRadians) {
    // The events are expected at object 77, the handle put into entry 5.
    battle_->cameraHandles[5] = 77;
    // The posted commands carry integer words, so an angle travels as the raw bits of its float.
    // Copying the bytes gives those bits without converting the value.
    const auto bits = [](float v) {
        std::int32_t w = 0;
        std::memcpy(&w, &v, sizeof w);
        return w;
    };
    // The comparison is bit for bit, so the order of the operations matters: the same angle
    // computed in another order may round differently and fail.
    const float r45 = 45000 * 0.001f * 3.1415927f / 180.0f;
    const float r90 = 90000 * 0.001f * 3.1415927f / 180.0f;
    struct Event {
        std::int32_t sub, x, y;
    };
    struct Case {
        std::int32_t id, a0, a1, a2;
        std::vector<Event> events;
    };
    // Calls 93 and 103 each post two events, in this order: the one with the angles, then a second
    // one. For 103 the angles come from a1 and a2, and a0, the 6, goes into the second event.
    const Case cases[] = {
        {93, 45000, 90000, 0, {{8, bits(r45), bits(r90)}, {10, 0, 0}}},
        {94, 0, 0, 0, {{11, 0, 0}}},
        {100, 90000, 0, 0, {{25, bits(r90), 0}}},
        {103, 6, 45000, 90000, {{9, bits(r45), bits(r90)}, {12, 6, 0}}},
        {104, 0, 0, 0, {{13, 0, 0}}},
    };
    // Takes away what earlier steps posted, so that each row sees only its own commands.
    scene::testing::takeCommands();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(call(c.id, c.a0, c.a1, c.a2), 0);
        const std::vector<scene::SceneApiCall> posted = scene::testing::takeCommands();
        // This must stop the test on a mismatch, because the loop uses the same index for both
        // lists.
        ASSERT_EQ(posted.size(), c.events.size());
        for (std::size_t i = 0; i < posted.size(); ++i) {
            EXPECT_EQ(posted[i].number, 24);
            EXPECT_EQ(posted[i].object, 77);
            EXPECT_EQ(posted[i].values[0], c.events[i].sub);
            EXPECT_EQ(posted[i].values[1], c.events[i].x);
            EXPECT_EQ(posted[i].values[2], c.events[i].y);
        }
    }
}

TEST_F(BattleMainNativeCallTest, ReleasingADamageSourceIsQueuedWhileTheFightRuns) {
    // Bit 5 says that the fight is running; the timed queue takes commands only then.
    battle_->setFlag(5, true);
    EXPECT_EQ(call(42, 0x50003), 0);
    ASSERT_NE(battle_->timedCommands.last, nullptr);
    EXPECT_EQ(battle_->timedCommands.last->kind, 8);
    EXPECT_EQ(battle_->timedCommands.last->operands[0].asInt(), 0x50003);
    EXPECT_EQ(battle_->timedCommands.last->operands[1].asInt(), 0);
    // A character's point is queued as command 78 in units.
    BattleChara* a = BattleMain::getBattleChara(battle_->createBattleChara());
    ASSERT_NE(a, nullptr);
    // The point comes in thousandths and is queued as one vector operand: 1500 becomes 1.5 and
    // 4000 becomes 4.0.
    battle_->charaNativeCall(98, a->getHandle(), 1500, -250, 4000, 0, FixedName{});
    const BattleCommand* c = battle_->timedCommands.last;
    EXPECT_EQ(c->kind, 78);
    EXPECT_EQ(c->operands[0].asInt(), a->getHandle());
    EXPECT_FLOAT_EQ(c->operands[1].asFloat(), 1.5f);
    // The third word of the operand holds z as raw float bits, so it is copied into a float
    // instead of converted.
    float z = 0.0f;
    const std::int32_t w = c->operands[1].word(2);
    std::memcpy(&z, &w, sizeof z);
    EXPECT_FLOAT_EQ(z, 4.0f);
    // Takes the queued commands out again, so none is left when the battle is taken down.
    battle_->clearCommandQueues(true);
}

TEST_F(BattleMainNativeCallTest, ScriptSoundsPlayFromTheirSetOnlyWhenNothingHoldsThem) {
    SoundServices sound;
    // The battle now calls into a local object, so the fixture's services must be put back before
    // this test ends.
    setBattleServices(&sound);
    const FixedName se = FixedName::fromText("se_bt_roar_0001");
    struct Set {
        std::int32_t index;
        const char* name;
    };
    // The index picks the sound set by name. Indexes outside 0 to 8, here 9 and -1, give an empty
    // set name, but the sound is still passed on and the call answers 1.
    for (const Set& s : {Set{0, "resident"}, Set{1, "general"}, Set{2, "general"}, Set{3, "battle_"},
                         Set{4, "general"}, Set{5, "general"}, Set{6, "_bgm_script"}, Set{7, "_script"},
                         Set{8, "_obsidiaium"}, Set{9, ""}, Set{-1, ""}}) {
        SCOPED_TRACE(s.index);
        EXPECT_EQ(battle_->nativeCall(91, s.index, 0, 0, 0, se), 1);
        ASSERT_EQ(sound.played.size(), 1u);
        EXPECT_EQ(sound.played[0].set, s.name);
        EXPECT_EQ(sound.played[0].name, "se_bt_roar_0001");
        // The four "general" sets are one group to the sound layer: a sound registered
        // through one of them is found through any other.
        if (s.index == 1 || s.index == 2 || s.index == 4 || s.index == 5) {
            EXPECT_EQ(FixedName::fromText(sound.played[0].set.c_str()), FixedName::fromText("general"));
        }
        sound.played.clear();
    }
    // At a point of the stage: the stage matrix carries it.
    Varn::Kiva::Engine::Math::Matrix44::makeTranslation(battle_->stageMatrix,
                                                         Varn::Kiva::Engine::Math::Vector(10.0f, 0.0f, -5.0f, 1.0f));
    // The arguments become (1.5, 2, 0.5), and the stage matrix moves them by (10, 0, -5) to (11.5,
    // 2, -4.5).
    EXPECT_EQ(battle_->nativeCall(92, 3, 1500, 2000, 500, se), 1);
    ASSERT_EQ(sound.played.size(), 1u);
    EXPECT_FLOAT_EQ(sound.played[0].x, 11.5f);
    EXPECT_FLOAT_EQ(sound.played[0].y, 2.0f);
    EXPECT_FLOAT_EQ(sound.played[0].z, -4.5f);
    sound.played.clear();
    // Attached to a character's scene object, or to none for a handle that names nothing.
    BattleChara* a = BattleMain::getBattleChara(battle_->createBattleChara());
    ASSERT_NE(a, nullptr);
    a->sceneObjectHandle = 140;
    EXPECT_EQ(battle_->nativeCall(111, 7, a->getHandle(), 0, 0, se), 1);
    // Slot 25 is past the character table. The sound is not dropped for that; it is played with
    // object -1.
    EXPECT_EQ(battle_->nativeCall(111, 7, 25, 0, 0, se), 1);
    ASSERT_EQ(sound.played.size(), 2u);
    EXPECT_EQ(sound.played[0].object, 140);
    EXPECT_EQ(sound.played[1].object, -1);
    sound.played.clear();
    // A running zone script task, bits 61 and 62, and the pause each hold them.
    const auto held = [&] {
        for (std::int32_t id : {91, 92, 111}) EXPECT_EQ(battle_->nativeCall(id, 0, 0, 0, 0, se), 0) << id;
        EXPECT_TRUE(sound.played.empty());
    };
    // Each condition is switched on alone and lifted before the next, so every one is shown to be
    // enough by itself.
    sound.idle = false;
    held();
    sound.idle = true;
    for (std::int32_t bit : {61, 62}) {
        battle_->setFlag(bit, true);
        held();
        battle_->setFlag(bit, false);
    }
    sound.paused = true;
    held();
    setBattleServices(&services_);
}

TEST_F(BattleMainNativeCallTest, TheAngelControlIsMadeStartedAndMovedOn) {
    EXPECT_EQ(battle_->attachedControl, nullptr);
    // Call 57 moves on a control that exists; it does not make one.
    EXPECT_EQ(call(57), 0);
    EXPECT_EQ(battle_->attachedControl, nullptr);
    // Made even for a handle that names nothing.
    call(56, -1);
    ASSERT_NE(battle_->attachedControl, nullptr);
    // The handle -1 names no character, so the control is made but stays idle and can still be
    // started without a report.
    EXPECT_EQ(battle_->attachedControl->state, BattleAngelControl::kIdle);
    BattleChara* a = BattleMain::getBattleChara(battle_->createBattleChara());
    ASSERT_NE(a, nullptr);
    a->sceneObjectHandle = 5;
    reports();
    call(56, a->getHandle());
    EXPECT_FALSE(has(reports(), "天使制御中"));
    // A valid handle starts the control, call 57 takes it on to the following state, and call 58
    // ends it.
    EXPECT_EQ(battle_->attachedControl->state, BattleAngelControl::kStartA);
    call(57);
    EXPECT_EQ(battle_->attachedControl->state, BattleAngelControl::kFollowB);
    call(56, a->getHandle());
    EXPECT_TRUE(has(reports(), "天使制御中に再度制御を開始しようとしました"));
    call(58);
    EXPECT_EQ(battle_->attachedControl->state, BattleAngelControl::kEnding);
}

// The effect groups' speeds: stopped by 50, restored by 51 by the slow-time bits 78 and 83.
struct EffectSpeedServices : RecordingServices {
    // Every pair is kept in order, so the test can compare the whole run of calls in one step at
    // the end.
    void setEffectGroupSpeeds(float marked, float others) override { speeds.emplace_back(marked, others); }
    // The two slow speeds differ from each other and from 1, so a recorded value shows which of
    // them was asked for.
    float slowMotionEffectSpeed() override { return 0.25f; }
    float slowedEffectSpeed() override { return 0.5f; }
    std::vector<std::pair<float, float>> speeds;
};

TEST_F(BattleMainNativeCallTest, EffectSpeedsStopAndComeBackByTheSlowTimeBits) {
    EffectSpeedServices effects;
    setBattleServices(&effects);
    EXPECT_EQ(call(50), 0);
    struct Case {
        bool bit78, bit83;
        float marked, others;
    };
    // Bit 83 matters only together with bit 78: both bits give 0.25 to both groups, 78 alone slows
    // only the marked group to 0.5, and 83 alone leaves both at 1.
    for (const Case& k : {Case{true, true, 0.25f, 0.25f}, Case{true, false, 0.5f, 1.0f}, Case{false, true, 1.0f, 1.0f},
                          Case{false, false, 1.0f, 1.0f}}) {
        battle_->setFlag(78, k.bit78);
        battle_->setFlag(83, k.bit83);
        EXPECT_EQ(call(51), 0);
    }
    // The first pair, with both speeds 0, comes from call 50; the other four are the answers of
    // call 51 to the rows above.
    const std::vector<std::pair<float, float>> want = {{0.0f, 0.0f}, {0.25f, 0.25f}, {0.5f, 1.0f}, {1.0f, 1.0f},
                                                       {1.0f, 1.0f}};
    EXPECT_EQ(effects.speeds, want);
    setBattleServices(&services_);
}

TEST_F(BattleMainNativeCallTest, TheMenuCallAnswersWhetherMenuBit8Or9IsSet) {
    EXPECT_EQ(call(64), 0) << "no menu record";
    // The menu record is shared by the whole program, so it is made here and destroyed at the end
    // of the test.
    db::DatabaseMenu::createInstance();
    struct Case {
        bool bit8, bit9, bit10;
        std::int32_t want;
    };
    // Either bit is enough and both together still answer 1, not 2. The last row sets only bit 10
    // and shows that a neighbouring bit does not count.
    for (const Case& k : {Case{false, false, false, 0}, Case{true, false, false, 1}, Case{false, true, false, 1},
                          Case{true, true, false, 1}, Case{false, false, true, 0}}) {
        db::setMenuFlag(8, k.bit8);
        db::setMenuFlag(9, k.bit9);
        db::setMenuFlag(10, k.bit10);
        EXPECT_EQ(call(64), k.want) << k.bit8 << k.bit9 << k.bit10;
    }
    db::DatabaseMenu::destroyInstance();
}

TEST_F(BattleMainNativeCallTest, CallsNotYetHandledSayItAndAnswerZero) {
    reports();
    EXPECT_EQ(call(1, 42), 0);
    const std::string text = reports();
    // An id that is in the table but has no handler gets a message of its own and must not be
    // reported as undefined.
    EXPECT_TRUE(has(text, "battle native call 1 is not handled yet"));
    EXPECT_FALSE(has(text, "未定義"));
}

}  // namespace
// Without a services double the script sounds reach the game sound's own play records: the
// point through the stage matrix, the attached one as a sound without position.
TEST_F(BattleMainNativeCallTest, ScriptSoundsReachTheGameSound) {
    // The base class is used as it stands, so its own sound methods run and pass the sounds on to
    // the game sound.
    BattleServices plain;
    setBattleServices(&plain);
    // Taking the records empties them, so what is read below comes from this test alone.
    sound::testing::takeSound2dCalls();
    sound::testing::takeSound3dCalls();
    const FixedName se = FixedName::fromText("se_bt_roar_0001");
    Varn::Kiva::Engine::Math::Matrix44::makeTranslation(battle_->stageMatrix,
                                                         Varn::Kiva::Engine::Math::Vector(10.0f, 0.0f, -5.0f, 1.0f));
    EXPECT_EQ(battle_->nativeCall(92, 3, 1500, 2000, 500, se), 1);
    const std::vector<sound::Sound3dCall> at = sound::testing::takeSound3dCalls();
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].set, FixedName::fromText("battle_"));
    EXPECT_EQ(at[0].key, se);
    EXPECT_FLOAT_EQ(at[0].position[0], 11.5f);
    EXPECT_FLOAT_EQ(at[0].position[1], 2.0f);
    EXPECT_FLOAT_EQ(at[0].position[2], -4.5f);
    // The w of 1 makes this a point, which is why the translation of the stage matrix took effect.
    EXPECT_FLOAT_EQ(at[0].position[3], 1.0f);
    BattleChara* a = BattleMain::getBattleChara(battle_->createBattleChara());
    ASSERT_NE(a, nullptr);
    a->sceneObjectHandle = 140;
    EXPECT_EQ(battle_->nativeCall(111, 6, a->getHandle(), 0, 0, se), 1);
    const std::vector<sound::Sound2dCall> flat = sound::testing::takeSound2dCalls();
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].set, FixedName::fromText("_bgm_script"));
    EXPECT_EQ(flat[0].key, se);
    // The attached sound must appear among the 2D records only, although it belongs to an object
    // in the scene.
    EXPECT_TRUE(sound::testing::takeSound3dCalls().empty());
    // Without position: at once, no fade-in, as a created voice.
    EXPECT_EQ(battle_->nativeCall(91, 4, 0, 0, 0, se), 1);
    const std::vector<sound::Sound2dCall> unplaced = sound::testing::takeSound2dCalls();
    ASSERT_EQ(unplaced.size(), 1u);
    EXPECT_EQ(unplaced[0].set, FixedName::fromText("general"));
    EXPECT_EQ(unplaced[0].fadeIn, 0.0f);
    EXPECT_EQ(unplaced[0].option, 1);
    EXPECT_EQ(flat[0].fadeIn, 0.0f);
    EXPECT_EQ(flat[0].option, 1);
    // The plain services are local to this test, so the fixture's own are set again before they go
    // away.
    setBattleServices(&services_);
}

}  // namespace vireo::battle::test
