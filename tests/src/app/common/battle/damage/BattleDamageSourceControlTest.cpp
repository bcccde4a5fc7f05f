// The damage source control by multi-hit type against the scene double: when contacts are
// tested, how often each target is hit, hit records, life under the Durask slow, the ground
// crossing, the end of a source that never tried, and the program's calls.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControl.h>

#include <algorithm>
#include <cmath>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::count;

// A program that records its calls and sinks its object one metre a second.
struct ProgramLog {
    // Raised by each finish() call; tests compare it with the number of programs that should have
    // ended.
    std::int32_t finishes = 0;
    std::vector<std::int32_t> steps;
    std::vector<std::int32_t> hits;
    // The x of the new position and the extra value passed along with it.
    std::vector<std::pair<float, std::int32_t>> moves;
};
// The log is shared by all program objects, because the control makes them through the registry
// and a test has no object of its own to ask. SetUp clears it before each test.
ProgramLog& programLog() {
    static ProgramLog log;
    return log;
}

class SinkingProgram : public BattleMagicControlBase<SinkingProgram> {
public:
    // Logs the step, then lowers the object by stepMs / 1000 * params[0]. With a first parameter
    // of 40, a 16 ms step goes down 0.64 m. A step of 0 is logged but leaves the height unchanged.
    std::int32_t update(BattleDamageSourceControl*, std::int32_t object, std::int32_t stepMs) override {
        programLog().steps.push_back(stepMs);
        Matrix44 m;
        battleServices().sceneMatrix(object, -1, &m);
        m.row[3].y -= float(stepMs) / 1000.0f * float(params[0]);
        battleServices().setSceneMatrix(object, m);
        return 0;
    }
    std::int32_t finish(BattleDamageSourceControl*) override { return ++programLog().finishes; }
    std::int32_t onHit(BattleDamageSourceControl*, std::int32_t chara) override {
        programLog().hits.push_back(chara);
        return 0;
    }
    void onMoved(const Matrix44& m, std::int32_t extra) override { programLog().moves.push_back({m.row[3].x, extra}); }
};
// The registry keeps a plain function pointer, so the factory is a free function. It hands out a
// newly allocated program on each call.
IBattleMagicControl* makeSinking() { return new SinkingProgram(); }

// Makes "TestSink" known to the program registry, so that a row can name it in s16ProgramId.
class ControlTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // The log is static and outlives a test, so without this reset the counts of an earlier
        // test would leak into the next.
        programLog() = ProgramLog{};
        programRegistry()->registerProgram(name("TestSink"), &makeSinking);
    }
    // Goes through the source, so the handle must still resolve. After a source has ended, calling
    // this would follow a null pointer.
    BattleDamageSourceControl* control(std::int32_t h) { return source(h)->control(); }
};

TEST_F(ControlTest, OneHitSourceEndsAfterItsFirstAttempt) {
    rows({{"one", {{"u4HitObstacleForm", "2"}, {"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t player = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t other = chara(1);
    hitOutcomes()[target] = 1;  // refused: still an attempt
    const std::int32_t h = create(player, target, "one");
    // The first frame tries both characters. The refused hit on the target is logged like any
    // other, so each count is one.
    frame();
    EXPECT_EQ(hitsOn(target), 1u);
    EXPECT_EQ(hitsOn(other), 1u);
    // The source goes in the frame after its attempt, without testing again: the log stays at two
    // entries.
    frame();
    EXPECT_EQ(source(h), nullptr);
    EXPECT_EQ(hitLog().size(), 2u);
}

TEST_F(ControlTest, OneHitSourceKeepsTestingUntilItsTargetIsHitAndHitsEachBystanderOnce) {
    rows({{"seek",
           {{"u4HitObstacleForm", "2"}, {"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"}, {"u1RsvFlag0", "1"},
            {"i16SustainFrame", "-1"}}}});
    const std::int32_t player = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t other = chara(1);
    hitOutcomes()[target] = 1;
    const std::int32_t h = create(player, target, "seek");
    // The target refuses all five attempts, which keeps the source alive and testing. The
    // bystander took its hit in the first frame and is left alone afterwards.
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_NE(source(h), nullptr);
    EXPECT_EQ(hitsOn(other), 1u);
    EXPECT_EQ(hitsOn(target), 5u);
    // Outcome 2 lets the hit land. The sixth attempt sets kHitTarget, and the source is released
    // one frame later.
    hitOutcomes()[target] = 2;
    frame();
    EXPECT_NE(source(h)->flags & BattleDamageSource::kHitTarget, 0u);
    frame();
    EXPECT_EQ(source(h), nullptr);
    EXPECT_EQ(hitsOn(other), 1u);
    EXPECT_EQ(hitsOn(target), 6u);
}

TEST_F(ControlTest, ASeekingSourceStillEndsWithItsLife) {
    rows({{"seek",
           {{"u4HitObstacleForm", "2"}, {"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"}, {"u1RsvFlag0", "1"},
            {"i16SustainFrame", "12"}}}});
    const std::int32_t target = chara(1);
    chara(1);
    hitOutcomes()[target] = 1;  // the target never takes the hit
    const std::int32_t h = create(chara(0), target, "seek");
    // Twelve frames at 60 a second are 200 ms. These four frames of 50 ms just reach that and the
    // source is still there; the next four go well past it.
    for (int i = 0; i < 4; ++i) frame(50);
    ASSERT_NE(source(h), nullptr);
    for (int i = 0; i < 4; ++i) frame(50);
    EXPECT_EQ(source(h), nullptr);
}

TEST_F(ControlTest, PerTargetIntervalAndLimit) {
    rows({{"multi",
           {{"u4HitObstacleForm", "2"}, {"u3MultiHitType", "1"}, {"u16MultiHitInterval", "30"},
            {"i12MultiHitLimit", "3"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t target = chara(1);
    const std::int32_t owner = chara(0);
    const std::int32_t h = create(owner, target, "multi");
    // Forty frames of 100 ms give 4000 ms, room for about eight hits at the 500 ms interval (30
    // frames at 60 a second). Stopping at three is therefore the work of the limit.
    for (int i = 0; i < 40; ++i) frame(100);
    ASSERT_NE(source(h), nullptr);  // endless until ended
    ASSERT_EQ(hitsOn(target), 3u);
    // The owner's AI notes each landed hit; the count of AIs marking the owner is not touched.
    EXPECT_EQ(get(owner)->ai.hitNotes, 3);
    EXPECT_EQ(get(owner)->ai.lastHitChara, target);
    EXPECT_EQ(get(owner)->ai.work.attackedTargetCount(), 0);
    // Starts at the second entry, since each gap needs an earlier hit. The hit index counts from
    // one, so log entry i holds i + 1.
    for (std::size_t i = 1; i < hitLog().size(); ++i) {
        EXPECT_GE(hitLog()[i].timeMs - hitLog()[i - 1].timeMs, 500);
        EXPECT_EQ(hitLog()[i].hitIndex, std::int32_t(i + 1));
    }
    // This only asks for the end; the release happens in the next frame.
    control(h)->requestEnd();
    frame();
    EXPECT_EQ(source(h), nullptr);
    EXPECT_EQ(programLog().finishes, 0);  // no program on this row
}

TEST_F(ControlTest, RefusedAttemptsCountTowardTheLimitUnlessOnlyLandedHitsCount) {
    // The interval of 0 allows an attempt in each of the five frames. With "0" the two refused
    // attempts use up the limit of 2; with "1" they do not count, so all five are made.
    for (const char* onlyLanded : {"0", "1"}) {
        rows({{"multi",
               {{"u4HitObstacleForm", "2"}, {"u3MultiHitType", "1"}, {"u16MultiHitInterval", "0"},
                {"i12MultiHitLimit", "2"}, {"u1MultiHitCount", onlyLanded}, {"i16SustainFrame", "-1"}}}});
        hitLog().clear();
        const std::int32_t target = chara(1);
        hitOutcomes()[target] = 1;
        const std::int32_t h = create(chara(0), target, "multi");
        for (int i = 0; i < 5; ++i) frame(100);
        EXPECT_EQ(hitsOn(target), onlyLanded[0] == '1' ? 5u : 2u) << onlyLanded;
        // The endless source is still alive in both passes and is removed before the rows are
        // loaded again.
        battle_->removeDamageSource(h, true, false);
    }
}

TEST_F(ControlTest, The33rdRecordIsReportedYetCountsOnTheTotals) {
    rows({{"multi", {{"u4HitObstacleForm", "2"}, {"u3MultiHitType", "1"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t target = chara(1);
    const std::int32_t h = create(chara(0), target, "multi");
    BattleDamageSourceControl* c = control(h);
    // Fills the whole table with made-up handles, so the real target finds no free record in the
    // coming frame.
    for (std::int32_t i = 0; i < BattleDamageSourceControl::kHitRecordCount; ++i) ASSERT_NE(c->addHitRecord(-1, 5000 + i), nullptr);
    captureReports();
    frame();
    EXPECT_EQ(count(reports(), "ダメージそースのヒットレコードが最大値を超えました"), 1u);
    // The totals are kept apart from the per-target records, so the hit is counted even though no
    // record could be made for it.
    EXPECT_EQ(c->totals.landed(), 1);
    // Without a record its attempts are not limited.
    frame();
    EXPECT_EQ(hitsOn(target), 2u);
}

TEST_F(ControlTest, RepeatingSourceSharesOneLimitAndEndsInTheFrameItIsReached) {
    rows({{"rain",
           {{"u4HitObstacleForm", "2"}, {"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"}, {"u3MultiHitType", "2"},
            {"u16MultiHitInterval", "6"}, {"i12MultiHitLimit", "4"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t target = chara(1);
    const std::int32_t other = chara(1);
    const std::int32_t h = create(chara(0), target, "rain");
    // The first frame hits both characters, using two of the four hits they share. The third frame
    // comes 100 ms later, which is the interval of 6 frames, and uses the other two.
    frame(50);
    EXPECT_EQ(hitLog().size(), 2u);
    frame(50);  // 50 ms is inside the 100 ms interval
    EXPECT_EQ(hitLog().size(), 2u);
    frame(50);
    EXPECT_EQ(hitLog().size(), 4u);
    // No extra frame is needed here, unlike a one-hit source, which goes in the frame after its
    // attempt.
    EXPECT_EQ(source(h), nullptr);
    EXPECT_EQ(hitsOn(other), 2u);
}

TEST_F(ControlTest, LifeUnderTheDuraskSlow) {
    rows({{"prog", {{"u3ControlType", "2"}, {"s16ProgramId", "TestSink"}, {"i16SustainFrame", "60"}}}});
    const std::int32_t player = chara(0);
    const std::int32_t enemy = chara(1);
    get(enemy)->sceneObjectHandle = -1;  // no actor
    // The slow spares what the player owns. The battle has to know the player's handle before the
    // two lives are compared.
    battle_->playerHandle = player;
    battle_->duraskSlow = true;
    const std::int32_t mine = create(player, -1, "prog");
    const std::int32_t theirs = create(enemy, -1, "prog");
    // Twelve frames of 100 ms are 1200 ms, past the 1000 ms that a sustain of 60 frames gives the
    // player's source.
    for (int i = 0; i < 12; ++i) frame(100);
    EXPECT_EQ(source(mine), nullptr);  // 1.0 of real time
    ASSERT_NE(source(theirs), nullptr);  // 0.1 of real time: 120 ms of its 1000
    // The enemy's program gets its step slowed too, the player's not.
    ASSERT_GE(programLog().steps.size(), 2u);
    EXPECT_EQ(programLog().steps[0], 0);  // the shared start
    // Another 10000 ms count as 1000 for the enemy's source. With the earlier 120 it reaches 1120
    // ms, past its life of 1000.
    for (int i = 0; i < 100; ++i) frame(100);
    EXPECT_EQ(source(theirs), nullptr);
    // One finish for each of the two programs; a program told twice would raise the count.
    EXPECT_EQ(programLog().finishes, 2);
}

TEST_F(ControlTest, ProgramStepsFollowTheSlowFactor) {
    battle_->duraskSlow = false;
    // With the slow off, the second argument changes nothing. The fraction is cut, not rounded:
    // 16.6 gives 16.
    EXPECT_EQ(slowedProgramStep(16.6f, true), 16);
    battle_->duraskSlow = true;
    EXPECT_EQ(slowedProgramStep(100.0f, false), 100);
    // A tenth of the step for the slowed side, while the call with false above keeps its full 100.
    EXPECT_EQ(slowedProgramStep(100.0f, true), 10);
    battle_->duraskSecondSlow = true;
    // The second slow reaches the side that the first one spares, so false now gives 10 as well.
    EXPECT_EQ(slowedProgramStep(100.0f, false), 10);
}

TEST_F(ControlTest, AFallingSourceLandsOnTheStage) {
    // The two rows differ only in the ground border. Without it the landing plays the hit effect
    // and then the ground effect; with a border of 2 only the ground effect is expected.
    rows({{"fall",
           {{"u3ControlType", "2"}, {"s16ProgramId", "TestSink"}, {"i16ProgramArg0", "40"}, {"u1HitBG", "1"},
            {"u3MultiHitType", "1"}, {"u4OfsOriginPos", "3"}, {"f16/128HitObstacleOfsY", "1"},
            {"sHitEffectId", "fx_hit"}, {"sGHitEffId", "fx_ground"}, {"i16SustainFrame", "-1"}}},
          {"bordered",
           {{"u3ControlType", "2"}, {"s16ProgramId", "TestSink"}, {"i16ProgramArg0", "40"}, {"u1HitBG", "1"},
            {"u3MultiHitType", "1"}, {"u4OfsOriginPos", "3"}, {"f16/128HitObstacleOfsY", "1"},
            {"f16/128GHitBorder", "2"}, {"sHitEffectId", "fx_hit"}, {"sGHitEffId", "fx_ground"},
            {"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    struct Case {
        const char* label;
        std::vector<std::string> effects;
    } cases[] = {{"fall", {"fx_hit", "fx_ground"}}, {"bordered", {"fx_ground"}}};
    for (const Case& c : cases) {
        scene_.effects.clear();
        const std::int32_t h = create(owner, -1, c.label);
        // Read while the source is alive. The scene object is needed for the position check after
        // the landing.
        const std::int32_t object = source(h)->sceneObjectHandle;
        // 40 m/s from 1 m up: the start takes no time, each 16 ms step goes 0.64 m down.
        frame(17);
        EXPECT_TRUE(scene_.effects.empty());
        // The height goes from 1 to 0.36 in the first frame and would reach -0.28 in this one.
        // That crosses the ground, so the source is set at 0.01 instead of being left below it.
        frame(17);
        const Vector p = scene_.matrices[object].row[3];
        EXPECT_NEAR(p.y, 0.01f, 1e-5f) << c.label;
        std::vector<std::string> names;
        for (const auto& e : scene_.effects) names.push_back(e.first);
        EXPECT_EQ(names, c.effects) << c.label;
        // Landed: it ends next frame.
        frame(17);
        EXPECT_EQ(source(h), nullptr);
    }
}

TEST_F(ControlTest, ASourceThatNeverTriedTellsItsOwnersScript) {
    // The rows differ only in u4Type. Neither source tries a hit before its life of two frames is
    // over, yet only the one of type 1 is reported to the script.
    rows({{"miss", {{"u4Type", "1"}, {"i16SustainFrame", "2"}}}, {"quiet", {{"u4Type", "0"}, {"i16SustainFrame", "2"}}}});
    const std::int32_t owner = chara(0);
    get(owner)->setFlag(52);
    const std::int32_t h = create(owner, -1, "miss");
    const std::int32_t q = create(owner, -1, "quiet");
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(source(h), nullptr);
    EXPECT_EQ(source(q), nullptr);
    // A single event for two ended sources, carrying the handle of "miss". The handle is already
    // stale when this check reads it.
    ASSERT_EQ(scene_.specEvents.size(), 1u);
    EXPECT_EQ(scene_.specEvents[0].event, 17);
    EXPECT_EQ(scene_.specEvents[0].handle, owner);
    EXPECT_EQ(scene_.specEvents[0].v0, -1);
    EXPECT_EQ(scene_.specEvents[0].v1, h);
}

TEST_F(ControlTest, ProgramsAreMadeStartedAndToldOfHits) {
    // Control types 2 and 3 create a program, and type 1 ignores the program id. The lower-case
    // "testsink" checks that names must match exactly.
    rows({{"prog",
           {{"u3ControlType", "3"}, {"s16ProgramId", "TestSink"}, {"i16ProgramArg0", "7"}, {"i16ProgramArg7", "-2"}}},
          {"typo", {{"u3ControlType", "2"}, {"s16ProgramId", "testsink"}}},
          {"notype", {{"u3ControlType", "1"}, {"s16ProgramId", "TestSink"}}}});
    const std::int32_t owner = chara(0);
    captureReports();
    const std::int32_t h = create(owner, -1, "prog");
    ASSERT_NE(control(h)->program, nullptr);
    // The row's arguments are copied by index and keep their sign; the first and the last one are
    // checked.
    EXPECT_EQ(control(h)->program->params[0], 7);
    EXPECT_EQ(control(h)->program->params[7], -2);
    EXPECT_EQ(control(create(owner, -1, "notype"))->program, nullptr);
    // A row whose control type takes no program is not an error, so nothing has been reported up
    // to this point.
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(control(create(owner, -1, "typo"))->program, nullptr);
    EXPECT_EQ(count(reports(), "魔法プログラムコントロールＩＤ不正"), 1u);
    // The source passes the hit on to its control, which calls onHit of the program.
    source(h)->notifyHit(owner);
    EXPECT_EQ(programLog().hits, std::vector<std::int32_t>{owner});
    // The scene's move of the obstacle reaches the program; a control without one ignores it.
    control(h)->onMoved(at(4, 0, 0), 9);
    control(create(owner, -1, "notype"))->onMoved(at(5, 0, 0), 1);
    // Two moves were sent, but only the first control has a program. The entry keeps x = 4 and the
    // extra value 9.
    ASSERT_EQ(programLog().moves.size(), 1u);
    EXPECT_EQ(programLog().moves[0], std::make_pair(4.0f, 9));
}

TEST_F(ControlTest, CharacterContactsLieOnTheSurfaceTowardTheSource) {
    rows({{"touch",
           {{"u4HitObstacleForm", "2"}, {"u3MultiHitType", "2"}, {"i12MultiHitLimit", "-1"},
            {"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t h = create(owner, target, "touch");
    frame();
    ASSERT_NE(source(h), nullptr);
    const std::int32_t obstacle = source(h)->sceneObjectHandle;
    const std::int32_t body = get(target)->sceneObjectHandle;
    // The contact lies half this radius from the node, so a radius of 2 puts it one metre away.
    scene_.radii[body] = 2.0f;  // node 8 is one metre above the body (the double's joints)
    struct Case {
        Vector obstacleAt;
        Vector contact;
    };
    // In the first case the node is at (0, 1, 0) and the source at (3, 1, 0). One metre along +x
    // gives (1, 1, 0). In the last case the distance is zero and there is no direction to
    // normalise, so the node is returned.
    const Case cases[] = {
        {Vector(3, 1, 0, 1), Vector(1, 1, 0, 1)},    // half the radius toward the source
        {Vector(0, 1, -5, 1), Vector(0, 1, -1, 1)},
        {Vector(0, 1, 0, 1), Vector(0, 1, 0, 1)},    // at the node: the node itself
    };
    for (const Case& c : cases) {
        scene_.matrices[obstacle] = at(c.obstacleAt.x, c.obstacleAt.y, c.obstacleAt.z);
        // Filled with 9 so that a call that succeeds without writing the contact would fail the
        // checks.
        Vector contact(9, 9, 9, 9);
        ASSERT_TRUE(control(h)->charaContactTest(&contact, body));
        EXPECT_FLOAT_EQ(contact.x, c.contact.x);
        EXPECT_FLOAT_EQ(contact.y, c.contact.y);
        EXPECT_FLOAT_EQ(contact.z, c.contact.z);
    }
    // An object that is no character touches at the source itself.
    scene_.matrices[obstacle] = at(3, 1, 0);
    Vector contact;
    // No character owns object 777, so there is no node or radius to work with, and the source's
    // own position is returned.
    ASSERT_TRUE(control(h)->charaContactTest(&contact, 777));
    EXPECT_FLOAT_EQ(contact.x, 3.0f);
    EXPECT_FLOAT_EQ(contact.y, 1.0f);
    // The permission checks still hold: the owner is not hit without "u1HitSelf".
    EXPECT_FALSE(control(h)->charaContactTest(&contact, get(owner)->sceneObjectHandle));
}

// What a program aims at: the target's aim joint (one metre above its body in the double), or
// the row's own joint; the origin for a target that takes no part.
TEST_F(ControlTest, SourcesAimAtTheTargetsAimJointOrTheirOwnJoint) {
    rows({{"plain", {{"i16SustainFrame", "-1"}}}, {"jointed", {{"i16SustainFrame", "-1"}, {"u14TgElemId", "12"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    // With the body at (4, 0, 2), the joint one metre above it gives the expected aim of (4, 1, 2)
    // for both rows.
    scene_.matrices[get(target)->sceneObjectHandle] = at(4, 0, 2);
    for (const char* row : {"plain", "jointed"}) {
        SCOPED_TRACE(row);
        const std::int32_t h = create(owner, target, row);
        frame();
        ASSERT_NE(source(h), nullptr);
        // The 9 in w matters too: the call must write a full point with w = 1, not only x, y and
        // z.
        Vector aim(9, 9, 9, 9);
        control(h)->getAimPosition(aim, target);
        EXPECT_FLOAT_EQ(aim.x, 4.0f);
        EXPECT_FLOAT_EQ(aim.y, 1.0f);
        EXPECT_FLOAT_EQ(aim.z, 2.0f);
        EXPECT_FLOAT_EQ(aim.w, 1.0f);
        // A handle of -1 still produces a defined result, the origin with w = 1, rather than
        // leaving the previous aim in place.
        control(h)->getAimPosition(aim, -1);
        EXPECT_FLOAT_EQ(aim.x, 0.0f);
        EXPECT_FLOAT_EQ(aim.w, 1.0f);
    }
}

TEST_F(ControlTest, AnUnresolvedSourceSkipsTheUpdate) {
    rows({{"hit", {{"i16SustainFrame", "-1"}}}});
    const std::int32_t h = create(chara(0), -1, "hit");
    BattleDamageSourceControl* c = control(h);
    // The low 16 bits of a handle are the index into the battle's source table.
    const std::int32_t slot = h & 0xffff;
    BattleObject* kept = battle_->damageSources[slot];
    // Emptying the slot makes the handle unresolvable while the control object itself stays alive,
    // so update can be called on it.
    battle_->damageSources[slot] = nullptr;
    captureReports();
    c->update(7);
    // The pointer goes back before the checks, so a failed expectation cannot leave the table with
    // a lost source.
    battle_->damageSources[slot] = kept;
    EXPECT_EQ(count(reports(), "ダメージそースコントロールからdp不正アクセス"), 1u);
    // The flag is still set, so update returned before it did any of its first-frame work.
    EXPECT_EQ(c->flags & BattleDamageSourceControl::kFirstFrame, BattleDamageSourceControl::kFirstFrame);
}

TEST_F(ControlTest, PhysicsShapesHitWhatTheirOverlapListNames) {
    rows({{"ball",
           {{"u4HitObstacleForm", "6"}, {"f16/128HitObstacleSizeX", "1"}, {"u1HitEnemy", "1"}, {"u1HitNonTarget", "1"},
            {"u3MultiHitType", "1"}, {"u16MultiHitInterval", "60"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    const std::int32_t body = chara(1);
    const std::int32_t part = chara(1);
    const std::int32_t lost = chara(1);
    get(body)->linkHandles[2] = part;
    const std::int32_t h = create(owner, target, "ball");
    const std::int32_t obstacle = source(h)->sceneObjectHandle;
    ASSERT_TRUE(source(h)->physicsShape);
    BattleOverlapEntry e;
    e.point = Vector(1, 2, 3, 1);
    std::vector<BattleOverlapEntry>& list = scene_.overlaps[obstacle];
    // Group 0 stands for the character itself. The comma operators run left to right, so the entry
    // is filled in before it is copied into the list.
    e.object = get(target)->sceneObjectHandle, e.group = 0, list.push_back(e);
    // Group 9 is outside the valid range: it is reported and hits nobody, not even the body it
    // names.
    e.object = get(body)->sceneObjectHandle, e.group = 9, list.push_back(e);
    // Group 2 leads through linkHandles[2] to the linked part, so the hit goes to the part and not
    // to the body.
    e.object = get(body)->sceneObjectHandle, e.group = 2, list.push_back(e);
    e.object = get(lost)->sceneObjectHandle, e.group = 4, list.push_back(e);  // no part 4
    scene_.touching.insert(get(lost)->sceneObjectHandle);  // the shape test is not asked
    captureReports();
    frame();
    EXPECT_EQ(count(reports(), "オーバラップのシェイプグループ番号が不正です。(9)"), 1u);
    EXPECT_EQ(hitsOn(target), 1u);
    EXPECT_EQ(hitsOn(part), 1u);
    EXPECT_EQ(hitsOn(body), 0u);
    EXPECT_EQ(hitsOn(lost), 0u);
    // The frame uses up the list. Entries left in it would be read again as new contacts.
    EXPECT_TRUE(scene_.overlaps[obstacle].empty());
    frame();
    // Still two hits: the list is empty, and the interval of 60 frames, one second, has not passed
    // either.
    EXPECT_EQ(hitLog().size(), 2u);
}

TEST_F(ControlTest, TheFirstFrameBindsTheEffectAndSoundAndTheReleaseDropsThem) {
    rows({{"bound", {{"sBindEffectId", "fx_bind"}, {"sBindSoundId", "se_bind"}, {"i16SustainFrame", "-1"}}},
          {"self", {{"sBindEffectId", "fx_self"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t enemy = chara(1);
    const std::int32_t player = chara(0);
    const std::int32_t h = create(enemy, player, "bound");
    // Two frames, yet one effect and one sound: the binding belongs to the first frame only, while
    // the follow call is made in both.
    frame();
    frame();
    ASSERT_EQ(scene_.effects.size(), 1u);
    EXPECT_EQ(scene_.effects[0].first, "fx_bind");
    ASSERT_EQ(scene_.marks.size(), 1u);
    EXPECT_TRUE(scene_.marks[0].second);
    ASSERT_EQ(scene_.sounds.size(), 1u);
    EXPECT_EQ(scene_.sounds[0].first, "se_bind");
    EXPECT_TRUE(scene_.sounds[0].second);
    // The late phase keeps the obstacle and what is bound to it in step.
    ASSERT_EQ(scene_.follows.size(), 2u);
    EXPECT_EQ(scene_.follows[0].obstacle, source(h)->sceneObjectHandle);
    EXPECT_EQ(scene_.follows[0].effect, 1);
    EXPECT_EQ(scene_.follows[0].sound, 501);
    battle_->removeDamageSource(h, true, false);
    // The release stops exactly the handles that the binding returned, effect 1 and sound 501.
    EXPECT_EQ(scene_.stoppedEffects, std::vector<std::int32_t>{1});
    EXPECT_EQ(scene_.stoppedSounds, std::vector<std::int32_t>{501});
    // Owner and target the same: no binding without "u1BndEffSelfTg".
    create(player, player, "self");
    frame();
    EXPECT_EQ(scene_.effects.size(), 1u);
}

TEST_F(ControlTest, BoundWeaponPropsAndCharacters) {
    rows({{"sword", {{"s8BindCharaSpec", "w110"}, {"i16SustainFrame", "-1"}}},
          {"spare", {{"s8BindCharaSpec", "w201"}, {"i16SustainFrame", "-1"}}},
          {"pet", {{"s8BindCharaSpec", "m042"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(1);
    const std::int32_t target = chara(0);
    BattleChara* o = get(owner);
    // Models are looked up by scene object and weapon index. Only weapon 0 gets one here, which
    // leaves weapon 1 for the fallback checked further down.
    scene_.weaponModels[{o->sceneObjectHandle, 0}] = "wpn_sword01";
    scene_.modelTable["m042"] = "m042_body";
    // "m042_body_bindact" cut to 15 characters and its end byte. The loaded name has to be the cut
    // one, or the action would be requested again.
    scene_.loadedActions.insert("m042_body_binda");

    // The owner's weapon 0 by its model; the action name is cut to 16 bytes with its end.
    const std::int32_t h = create(owner, target, "sword");
    frame();
    ASSERT_EQ(scene_.props, std::vector<std::string>{"wpn_sword01"});
    ASSERT_EQ(scene_.actionRequests.size(), 1u);
    // "wpn_sword01" has 11 characters, which leaves room for only "_bin" of the suffix.
    EXPECT_EQ(scene_.actionRequests[0], std::make_pair(o->sceneObjectHandle, std::string("wpn_sword01_bin")));
    const std::int32_t prop = control(h)->boundProp;
    ASSERT_NE(prop, -1);
    EXPECT_TRUE(scene_.sceneMotions.empty());  // the idle waits for the second frame
    // Moves the obstacle between frames to show that the prop takes over its position during the
    // update.
    scene_.matrices[source(h)->sceneObjectHandle] = at(2, 3, 4);
    frame();
    EXPECT_EQ(scene_.matrices[prop].row[3].x, 2.0f);
    ASSERT_EQ(scene_.sceneMotions.size(), 1u);
    EXPECT_EQ(scene_.sceneMotions[0].object, prop);
    EXPECT_EQ(scene_.sceneMotions[0].motion, "idle3");
    EXPECT_EQ(scene_.sceneMotions[0].priority, 128);
    ASSERT_EQ(scene_.charaEffects.size(), 1u);
    EXPECT_EQ(scene_.charaEffects[0].kind, 6);
    EXPECT_EQ(scene_.charaEffects[0].type, o->getCharaType());
    EXPECT_EQ(scene_.charaEffects[0].element, o->getElementIndex() + 2);
    EXPECT_EQ(scene_.effectTimes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{71, 3000000}}));
    // A third frame must not start the idle again; it begins once, in the second frame.
    frame();
    EXPECT_EQ(scene_.sceneMotions.size(), 1u);
    battle_->removeDamageSource(h, true, false);
    // Counts the deletions of this one object, so both a leaked prop and one deleted twice would
    // fail.
    EXPECT_EQ(std::count(scene_.deleted.begin(), scene_.deleted.end(), prop), 1);

    // Weapon 1 without a model keeps its own name; another name makes a bound character with
    // the model table's action, already loaded.
    const std::int32_t spare = create(owner, target, "spare");
    const std::int32_t pet = create(owner, target, "pet");
    frame();
    EXPECT_EQ(scene_.props.back(), "w201");
    // "w201_bindact" has 12 characters and fits uncut.
    EXPECT_EQ(scene_.actionRequests.back().second, "w201_bindact");
    ASSERT_EQ(scene_.boundCharas.size(), 1u);
    EXPECT_EQ(scene_.boundCharas[0], std::make_pair(std::string("m042"), std::string("m042_body_binda")));
    // One request each for "sword" and "spare". The action of "pet" was loaded beforehand, so none
    // is added for it.
    EXPECT_EQ(scene_.actionRequests.size(), 2u);
    EXPECT_EQ(control(pet)->boundProp, -1);
    // The handle is saved first, because the control goes away with its source.
    const std::int32_t bound = control(pet)->boundChara;
    battle_->removeDamageSource(pet, true, false);
    EXPECT_EQ(std::count(scene_.deleted.begin(), scene_.deleted.end(), bound), 1);
    battle_->removeDamageSource(spare, true, false);

    // A source aimed at its own owner binds nothing without "u1BndEffSelfTg".
    create(owner, owner, "pet");
    frame();
    EXPECT_EQ(scene_.boundCharas.size(), 1u);
}

TEST_F(ControlTest, AnEndOfLifeHitPlaysItsEffectAndItsFollowUp) {
    // "dud" lacks only u1SustainEndHit. Its life ends in the same way, but without a hit there is
    // neither an effect nor a follow-up.
    rows({{"fuse", {{"u1SustainEndHit", "1"}, {"sHitEffectId", "fx_boom"}, {"sHitGenerate", "blast"}, {"i16SustainFrame", "2"}}},
          {"dud", {{"sHitEffectId", "fx_boom"}, {"sHitGenerate", "blast"}, {"i16SustainFrame", "2"}}},
          {"blast", {{"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    struct Case {
        const char* label;
        std::size_t effects;
        bool followUp;
    } cases[] = {{"fuse", 1, true}, {"dud", 0, false}};
    for (const Case& c : cases) {
        scene_.effects.clear();
        const std::int32_t h = create(owner, target, c.label);
        // Five frames outlast the life of two, so both sources have ended by now.
        for (int i = 0; i < 5; ++i) frame();
        // Ended: gone, or waiting for its follow-up, which names it as parent.
        if (c.followUp) {
            // The follow-up is a child of the source that made it, so the parent keeps its slot
            // and is marked pending instead of being released.
            ASSERT_NE(source(h), nullptr);
            EXPECT_NE(source(h)->flags & BattleDamageSource::kReleasePending, 0u);
        } else {
            EXPECT_EQ(source(h), nullptr) << c.label;
        }
        EXPECT_EQ(scene_.effects.size(), c.effects) << c.label;
        std::int32_t blasts = 0;
        for (BattleObject* o = battle_->damageSourceList.first; o != nullptr; o = o->chainNext) {
            const BattleDamageSource* s = o->asBattleDamageSource();
            if (s->label == name("blast")) {
                ++blasts;
                EXPECT_EQ(s->target, target);
                EXPECT_EQ(s->parent, h);
            }
        }
        EXPECT_EQ(blasts, c.followUp ? 1 : 0) << c.label;
        // Ending the follow-up removes the last child; the next frame can then release the waiting
        // parent. For "dud" there is nothing to end.
        battle_->endDamageSourcesOf(owner, 4, name("blast"), 0);
        frame();
        EXPECT_EQ(source(h), nullptr) << c.label;
    }
}

TEST_F(ControlTest, TheFollowedAbilitysSourceTellsTheCameraAndFinishesWhenItsTargetDies) {
    rows({{"arts", {{"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    get(owner)->setPartySlot(1);
    get(owner)->setFlag(23);
    battle_->followedAbilityName = name("ab");
    battle_->followedMemberIndex = 1;
    const std::int32_t h = create(owner, target, "arts");
    using Events = std::vector<std::pair<std::int32_t, std::int32_t>>;
    // Creation alone sends two events, and the first of them carries the new source's handle.
    EXPECT_EQ(scene_.cameraEvents, (Events{{3, h}, {5, 5}}));
    frame();
    get(target)->setFlag(4);
    frame();
    // The finish marks the source and tells the camera but does not release it in that frame, so
    // the flag can still be read.
    ASSERT_NE(source(h), nullptr);
    EXPECT_NE(source(h)->flags & BattleDamageSource::kFinished, 0u);
    EXPECT_EQ(scene_.cameraEvents, (Events{{3, h}, {5, 5}, {5, 7}}));
    frame();
    EXPECT_EQ(scene_.cameraEvents.size(), 3u);  // finished once
    // Another member's source is not followed.
    battle_->followedMemberIndex = 2;
    // The owner's party slot is still 1, so with an index of 2 the new source sends no event.
    create(owner, target, "arts");
    EXPECT_EQ(scene_.cameraEvents.size(), 3u);
}

TEST_F(ControlTest, FormThreeIsReportedAndNeverTouches) {
    rows({{"point", {{"u4HitObstacleForm", "3"}, {"u3MultiHitType", "1"}, {"i16SustainFrame", "-1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t target = chara(1);
    // The scene double would answer that the target is touched. An empty hit log therefore means
    // that this form makes no contact at all.
    scene_.touching.insert(get(target)->sceneObjectHandle);
    captureReports();
    const std::int32_t h = create(owner, target, "point");
    // The report comes at creation, before any frame has run.
    EXPECT_EQ(count(reports(), "damage source <point>: form 3 has no collision shape"), 1u);
    EXPECT_FALSE(source(h)->physicsShape);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(hitLog().empty());
}

TEST(HitRecordTest, CountersWrapAtTenBitsAndKeepTheTopBits) {
    HitRecord r;
    // Three counters of ten bits fill the low 30 bits. The two bits above them belong to something
    // else, and reset() must leave them as they are.
    r.counts = 0xc0000000u;
    r.reset();
    EXPECT_EQ(r.counts, 0xc0000000u);
    // 511 is the largest value that ten signed bits can hold.
    for (int i = 0; i < 511; ++i) r.addLanded(1);
    EXPECT_EQ(r.landed(), 511);
    r.addLanded(2);
    // The 512th hit sets the counter's top bit, which reads as -512. The neighbouring counter must
    // stay at zero.
    EXPECT_EQ(r.landed(), -512);  // the counter reads signed
    EXPECT_EQ(r.missed(), 0);
    // 512 + 513 = 1025, which is 1 after the wrap at 1024. The carry must be dropped, not added to
    // the next counter.
    for (int i = 0; i < 513; ++i) r.addLanded(3);
    EXPECT_EQ(r.landed(), 1);
    r.addMissed(4);
    r.addGuarded();
    EXPECT_EQ(r.missed(), 1);
    EXPECT_EQ(r.guarded(), 1);
    EXPECT_EQ(r.counts >> 30, 3u);
    // addGuarded takes no time, so the stamp is still the 4 given to addMissed.
    EXPECT_EQ(r.stamp, 4);
}

}  // namespace
}  // namespace vireo::battle::test
