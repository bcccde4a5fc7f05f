// The break record over spec, battle state and damage-source rows written by vireo-pack's
// sheet writer: loading, the per-frame decay and timers, accumulation with its checks, limit
// raises, cool-down, groggy, the hit slow and the debug lines; a section breaking on a hit.
#include <app/common/battle/hit/BattleCharaBreak.h>
#include <app/common/battle/hit/BattleHitResult.h>
#include <util/lib_gf/PlayLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <string>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::count;
using R = BattleHitResult;

// Drives a character's break record with real sheet rows and checks what each hit leaves behind.
// SetUp writes the spec, state and damage-source rows and makes an attacker and an enemy. loadSpec
// then binds a spec to the enemy and loads its record, and hitWith sends one new damage source
// through accumulateBreak_. That call answers the slot that should break, or -1, but does not
// start the break; breakNow does that by choosing motions and then triggering. Tests that break
// one slot repeatedly call end() and clear status bits in between. The scene_ recordings outlive a
// single hit, so loops clear them before reading.
class BreakTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // Each spec row isolates one rule. "one" has a limit count of 2 and a groggy type, "limit"
        // states its own gauge limit, "five" fills five positions and sets the decay values,
        // "ground" differs in its timing value, and "cool" has a 2 second cool-down and two
        // executions. Changing a number here changes the sums the tests expect.
        addSheet("r_bt_chspec",
                 {{"one",
                   {{"u4BrkPriority0", "1"},
                    {"i16BrkAddVal0", "50"},
                    {"u8BrkLimitCnt0", "2"},
                    {"u1BrkActTiming0", "1"},
                    {"u4BrkGrgType0", "2"},
                    {"fBrkGrgTime0", "-1"},
                    {"u4BrkAccIdx0", "3"},
                    {"sBaseBtSpec", "m100"},
                    {"sBrkDefState", "st"}}},
                  {"limit",
                   {{"u12BrkLimitVal", "150"},
                    {"u4BrkPriority0", "1"},
                    {"u1BrkActTiming0", "1"},
                    {"sBrkDefState", "st"}}},
                  {"five",
                   {{"u4BrkPriority0", "1"},
                    {"u4BrkPriority1", "1"},
                    {"u4BrkPriority2", "1"},
                    {"u4BrkPriority3", "1"},
                    {"u4BrkPriority4", "1"},
                    {"u10BrkDecMax", "100"},
                    {"u8BekDecSpd", "4"},
                    {"fBrkDefDecVal", "10"},
                    {"sBrkDefState", "st"}}},
                  {"ground", {{"u4BrkPriority0", "1"}, {"u1BrkActTiming0", "0"}, {"sBrkDefState", "st"}}},
                  {"cool",
                   {{"u4BrkPriority0", "1"},
                    {"u1BrkActTiming0", "1"},
                    {"fBrkCoolTime0", "2"},
                    {"u4BrkExecLimitCnt0", "2"},
                    {"sBrkDefState", "st"}}}});
        // The states differ in the rate applied to a hit: "st" takes a break value as it is,
        // "strong" has a rate of 5. "bad" puts an out-of-range kind in its first position and a
        // usable one in its second, to show that the first does not block the second.
        addSheet("r_bt_state", {{"st", {{"u4AddBreakKind0", "1"}, {"fBrkAddEff0Rate0", "1"}}},
                                {"strong", {{"u4AddBreakKind0", "1"}, {"fBrkAddEff0Rate0", "5"}}},
                                {"bad",
                                 {{"u4AddBreakKind0", "10"},
                                  {"u4AddBreakKind1", "1"},
                                  {"fBrkAddEff0Rate1", "1"},
                                  {"fBrkAddEff12Rate1", "2"}}}});
        // The base values are chosen around the default limit of 100: 10 and 60 leave an empty
        // gauge below it, 200 passes it in one hit. "rebrk" is the row whose hit reaction allows a
        // broken section to break again.
        rows(
            {{"b10", {{"f18/128BaseBreakValue", "10"}, {"u4BreakAttribute0", "1"}}},
             {"b60", {{"f18/128BaseBreakValue", "60"}, {"u4BreakAttribute0", "1"}}},
             {"b200", {{"f18/128BaseBreakValue", "200"}, {"u4BreakAttribute0", "1"}}},
             {"battr",
              {{"f18/128BaseBreakValue", "10"}, {"u4BreakAttribute0", "15"}, {"u4BreakAttribute1", "1"}}},
             {"delay",
              {{"f18/128BaseBreakValue", "1"}, {"u4BreakAttribute0", "1"}, {"f18/128BreakDecValue", "30"}}},
             {"rebrk", {{"f18/128BaseBreakValue", "10"}, {"u4HitReaction", "4"}}},
             {"brk4", {{"u4Type", "4"}, {"f18/128BaseBreakValue", "200"}, {"u4BreakAttribute0", "1"}}}});
        // The first argument decides the side: a character made with 0 gathers no break value, one
        // made with 1 does. OnlyEnemiesGather rests on this difference.
        attacker_ = chara(0);
        enemy_ = chara(1, 0.0f, 3.0f);
    }
    // The enemy bound to spec with its break loaded and its sections pointed at the default.
    BattleChara* loadSpec(const char* spec) {
        // The spec is bound before load, which takes the character and reads the row through it.
        // Passing false drops the slots' progress, so a test can call this again on the same enemy
        // and start with empty slots.
        BattleChara* c = get(enemy_);
        EXPECT_TRUE(c->specHandle.assign(name(spec))) << spec;
        c->breakRecord.load(*c, false);
        c->refreshBreakSectionStates(true, false);
        return c;
    }
    // One hit of a fresh source of the row from the attacker; the break answer.
    std::int32_t hitWith(const char* label, R* out = nullptr, std::int32_t target = -1) {
        const std::int32_t t = target == -1 ? enemy_ : target;
        // A new source is made per hit, so two calls with the same row count as two separate hits
        // and not as one source striking again.
        const std::int32_t h = create(attacker_, t, label);
        EXPECT_NE(h, -1) << label;
        // A failed creation answers -2, since -1 already means that the hit broke nothing; a test
        // expecting -1 would otherwise accept a hit that never took place.
        if (h == -1) return -2;
        BattleDamageSource* s = source(h);
        R local;
        R& result = out != nullptr ? *out : local;
        return get(t)->accumulateBreak_(result, *s, s->info);
    }
    // Starts a break without needing a full gauge. chooseMotions comes first because it makes the
    // slot current; trigger then spends an execution, raises the limit count and starts cool-down
    // or groggy as the row asks.
    void breakNow(BattleChara* c, std::int32_t slot) {
        c->breakRecord.chooseMotions(slot);
        c->breakRecord.trigger(slot);
    }
    // Both handles stay -1 until SetUp. hitWith also uses -1 as "no target given" and then takes
    // enemy_.
    std::int32_t attacker_ = -1;
    std::int32_t enemy_ = -1;
};

// Checks the values taken from a row and those used when a column is absent: "one" has no limit
// and no execution count, which gives a limit of 100 and execLeft of -1. Just its position 0 is
// filled in, hence one used slot.
TEST_F(BreakTest, LoadReadsTheGaugeAndTheSlots) {
    BattleChara* c = loadSpec("one");
    const BattleCharaBreak& b = c->breakRecord;
    EXPECT_FLOAT_EQ(b.totalLimit, 100.0f);  // a limit of 0 means 100
    EXPECT_EQ(b.slots[0].priority, 1);
    EXPECT_EQ(b.slots[0].execLeft, -1);
    EXPECT_EQ(b.slots[0].enableAfter, -1);
    EXPECT_EQ(b.countUsedSlots(), 1);
    EXPECT_TRUE(b.sectionStates[0].isBound());
    c = loadSpec("limit");
    EXPECT_FLOAT_EQ(c->breakRecord.totalLimit, 150.0f);
    // Keeping state across a reload keeps a used slot's progress.
    c->breakRecord.slots[0].value = 42.0f;
    // Value and count are set by hand to numbers that a load would not produce, so finding them
    // after load(true) proves that they were kept and not read again.
    c->breakRecord.slots[0].count = 3;
    c->breakRecord.load(*c, true);
    EXPECT_FLOAT_EQ(c->breakRecord.slots[0].value, 42.0f);
    EXPECT_EQ(c->breakRecord.slots[0].count, 3);
    c->breakRecord.load(*c, false);
    EXPECT_FLOAT_EQ(c->breakRecord.slots[0].value, 0.0f);
}

// The delay is shared by all slots but lowered once for each of them, so the number of slots
// changes how soon decay begins. A slot decays in an update only if the delay has run out by its
// turn.
TEST_F(BreakTest, UpdateLowersTheDelayOncePerSlotThenDecays) {
    BattleChara* c = loadSpec("five");
    BattleCharaBreak& b = c->breakRecord;
    b.decayDelay = 10.0f;
    for (BreakSlot& s : b.slots) s.value = 20.0f;
    b.update(500);
    // Five slots at 4 a second over half a second: 10 less, reaching 0 only at the last slot.
    EXPECT_FLOAT_EQ(b.decayDelay, 0.0f);
    // Each slot takes 4 * 0.5 = 2 off the delay, so slots 0 to 3 find 8, 6, 4 and 2 left and hold
    // their value. Slot 4 finds 0 and loses 10 * 0.5 = 5.
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(b.slots[i].value, 20.0f) << i;
    EXPECT_FLOAT_EQ(b.slots[4].value, 15.0f);  // the default decay of 10 a second
    // The total follows the slots within the same update: 4 * 20 + 15 = 95.
    EXPECT_FLOAT_EQ(b.total, 95.0f);
    // Over a full second five slots take 5 * 4 = 20, leaving 10 of the 30.
    b.decayDelay = 30.0f;
    b.update(1000);
    EXPECT_FLOAT_EQ(b.decayDelay, 10.0f);
    // A value never falls below 0.
    b.decayDelay = 0.0f;
    // Five seconds at 10 a second would take 50 from slots holding at most 20, so this step
    // reaches the floor in all of them.
    b.update(5000);
    for (const BreakSlot& s : b.slots) EXPECT_FLOAT_EQ(s.value, 0.0f);
}

// The friendly character gets the same spec, load and section states as the enemy, so its side is
// the one difference that can explain why a 200 hit leaves its total at 0. The attacker is its own
// target in that hit.
TEST_F(BreakTest, OnlyEnemiesGather) {
    loadSpec("one");
    BattleChara* friendly = get(attacker_);
    friendly->specHandle.assign(name("one"));
    friendly->breakRecord.load(*friendly, false);
    friendly->refreshBreakSectionStates(true, false);
    EXPECT_EQ(hitWith("b200", nullptr, attacker_), -1);
    EXPECT_FLOAT_EQ(friendly->breakRecord.total, 0.0f);
    EXPECT_EQ(hitWith("b10"), -1);
    EXPECT_FLOAT_EQ(get(enemy_)->breakRecord.slots[0].value, 10.0f);
    // The enemy already holds 10 from the hit before; 200 more passes the limit of 100, so slot 0
    // is answered.
    EXPECT_EQ(hitWith("b200"), 0);
}

// With a limit count of 2, each break takes away half of what later hits add: 60 counts as 60,
// then as 30 after one break, then as 0 after two.
TEST_F(BreakTest, LimitRaisesHalveThenStopTheGathering) {
    BattleChara* c = loadSpec("one");
    BattleCharaBreak& b = c->breakRecord;
    EXPECT_EQ(hitWith("b60"), -1);
    EXPECT_FLOAT_EQ(b.slots[0].value, 60.0f);
    breakNow(c, 0);
    b.end();
    b.slots[0].status = 0;  // no cool-down or groggy in the way
    EXPECT_EQ(b.slots[0].limitRaises, 1);
    EXPECT_EQ(hitWith("b60"), -1);
    // Exactly 30 also shows that the break emptied the slot: the earlier 60 is not part of it.
    EXPECT_FLOAT_EQ(b.slots[0].value, 30.0f);
    breakNow(c, 0);
    b.end();
    b.slots[0].status = 0;
    // Capturing starts after the second break, and two hits give two reports, so the message is
    // repeated for each hit that gathers nothing.
    captureReports();
    EXPECT_EQ(hitWith("b60"), -1);
    EXPECT_EQ(hitWith("b60"), -1);
    EXPECT_FLOAT_EQ(b.slots[0].value, 0.0f);
    EXPECT_EQ(count(reports(), "リミット上昇値の設定で崩し値がたまらなくなっています"), 2u);
}

TEST_F(BreakTest, AGroundOnlySlotWaitsForTheNextGroundedHit) {
    BattleChara* c = loadSpec("ground");
    // The hit passes the limit, but the enemy is in the air. The answer is therefore -1 and the
    // slot is remembered as pending, not lost.
    scene_.inAir.insert(c->sceneObjectHandle);
    EXPECT_EQ(hitWith("b200"), -1);
    EXPECT_EQ(c->breakRecord.pendingSlot, 0);
    EXPECT_EQ(c->breakRecord.lastChosen, 0);
    scene_.inAir.clear();
    // Total and slot are both emptied so that the next 10 cannot reach 100 by itself. An answer of
    // 0 can then come only from the pending slot.
    c->breakRecord.setTotal(0.0f);
    c->breakRecord.slots[0].value = 0.0f;
    // Below the limit, the pending slot breaks.
    EXPECT_EQ(hitWith("b10"), 0);
}

TEST_F(BreakTest, ATriggeredSlotCoolsAndIsExhausted) {
    BattleChara* c = loadSpec("cool");
    BattleCharaBreak& b = c->breakRecord;
    // Accumulating alone spends nothing: execLeft goes from 2 to 1 in breakNow, not in this hit.
    EXPECT_EQ(hitWith("b200"), 0);
    breakNow(c, 0);
    EXPECT_EQ(b.slots[0].execLeft, 1);
    EXPECT_NE(b.slots[0].status & BreakSlot::kCooling, 0);
    b.end();
    // Just the groggy bit is cleared and cooling is left set, so the refused hit that follows is
    // due to the cool-down alone.
    b.slots[0].status &= ~BreakSlot::kGroggy;
    // Cooling: the slot gathers nothing.
    EXPECT_EQ(hitWith("b200"), -1);
    EXPECT_FLOAT_EQ(b.slots[0].value, 0.0f);
    // The cool-down is 2 seconds: the first 1000 ms leave the bit set and the second 1000 ms clear
    // it.
    b.update(1000);
    EXPECT_NE(b.slots[0].status & BreakSlot::kCooling, 0);
    b.update(1000);
    EXPECT_EQ(b.slots[0].status & BreakSlot::kCooling, 0);
    EXPECT_EQ(hitWith("b200"), 0);
    // The second break uses the last of the two executions, which marks the slot exhausted while
    // count goes on to 2.
    breakNow(c, 0);
    EXPECT_EQ(b.slots[0].execLeft, 0);
    EXPECT_NE(b.slots[0].status & BreakSlot::kExhausted, 0);
    EXPECT_EQ(b.slots[0].count, 2);
}

TEST_F(BreakTest, StartingPicksMotionsAndGroggy) {
    BattleChara* c = loadSpec("one");
    // Motions are picked by what the actor has. "m100" is the row's base spec and 3 its index, so
    // m100break3_1 is preferred for position 1, while position 0 has no such motion and falls back
    // to b_break3_0.
    scene_.actorMotions.insert({c->sceneObjectHandle, "m100break3_1"});
    scene_.actorMotions.insert({c->sceneObjectHandle, "b_break3_add"});
    addSheet("r_status_eff", {{"sys61", {}}});
    BattleCharaBreak& b = c->breakRecord;
    b.chooseMotions(0);
    // The copy is bounded to 16 characters because a name that fills the array need not end in a
    // zero.
    auto text = [](const FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); };
    EXPECT_EQ(text(b.breakMotions[0]), "b_break3_0");
    EXPECT_EQ(text(b.breakMotions[1]), "m100break3_1");
    EXPECT_EQ(text(b.breakHitMotion), "b_break3_add");
    EXPECT_EQ(b.current, 0);
    EXPECT_EQ(text(b.getHitMotion()), "k_dmg1");
    // The added hit motion is given only after motion 1 is requested; before that, the same call
    // gives the ordinary k_dmg1.
    b.requestMotion(1);
    EXPECT_EQ(text(b.getHitMotion()), "b_break3_add");
    // Capturing covers the first trigger as well, so a count of one shows that the first break is
    // silent and the second one reports.
    captureReports();
    b.trigger(0);
    // A second break while the groggy status is held reports and starts it again.
    b.slots[0].groggyEffect = 7;
    b.chooseMotions(0);
    b.trigger(0);
    EXPECT_EQ(count(reports(), "グロッキー中に別の崩しが発生しました"), 1u);
    EXPECT_NE(b.slots[0].status & BreakSlot::kGroggy, 0);
    // The loop ends with the leave motion.
    b.slots[0].loopTime = 0.5f;
    b.startLoop();
    // 600 ms passes the 0.5 second loop time, so this update plays the leave motion once and sets
    // leaving; the next one ends the loop.
    b.update(600);
    ASSERT_EQ(scene_.played.size(), 1u);
    EXPECT_EQ(scene_.played[0].motion, "b_break3_2");
    EXPECT_EQ(scene_.played[0].flags, 0x11cu);
    EXPECT_EQ(scene_.played[0].value, -1);
    EXPECT_EQ(b.leaving, 1);
    b.update(600);
    EXPECT_EQ(b.loopActive, 0);
    // Ending tells the AI and keeps the slot as the previous one.
    const std::int32_t signals = c->ai.signalCount;
    // end() moves the current slot to previous and sends one signal. The count is compared with
    // its earlier value because it may already have risen before this point.
    b.end();
    EXPECT_EQ(c->ai.signalCount, signals + 1);
    EXPECT_EQ(c->ai.lastSignal, 2);
    EXPECT_EQ(b.previous, 0);
    EXPECT_EQ(b.current, -1);
}

TEST_F(BreakTest, HitSlowByStageAndTheLeaderBits) {
    struct Case {
        const char* spec;
        const char* state;
        bool leader;
        std::uint32_t bits;
    };
    const Case cases[] = {{"one", "st", true, R::kBreak29},
                          {"one", "strong", true, R::kBreak29 | R::kBreak30},
                          {"one", "strong", false, 0}};
    for (const Case& k : cases) {
        BattleChara* c = loadSpec(k.spec);
        // The state is assigned after loadSpec, which would otherwise point the section back at
        // the default "st".
        c->breakRecord.sectionStates[0].assign(name(k.state));
        // The attacker is shared by all cases, so flag 1 is set or cleared each time. Without it
        // the result bits stay 0, yet the slow is still 300 ms.
        k.leader ? get(attacker_)->setFlag(1) : get(attacker_)->clearFlag(1);
        scene_.slows.clear();
        R result;
        hitWith("b10", &result);
        EXPECT_EQ(result.detailFlags & (R::kBreak29 | R::kBreak30), k.bits) << k.state << k.leader;
        ASSERT_FALSE(scene_.slows.empty()) << k.state;
        EXPECT_EQ(scene_.slows[0].object, c->sceneObjectHandle);
        EXPECT_EQ(scene_.slows[0].ms, std::string(k.state) == "st" ? 200 : 300);
    }
}

TEST_F(BreakTest, SlotsAndAttributesPastTheTablesAreSkipped) {
    BattleChara* c = loadSpec("one");
    c->breakRecord.sectionStates[0].assign(name("bad"));
    captureReports();
    // The row lists attribute 15 before attribute 1. Both bad entries are reported and skipped,
    // and no slot outside the record is touched.
    EXPECT_EQ(hitWith("battr"), -1);
    const std::string text = reports();
    EXPECT_EQ(count(text, "の崩し種類10が範囲外です"), 1u) << text;
    EXPECT_EQ(count(text, "の崩し属性15が範囲外です"), 1u) << text;
    // The second position still gathers from the attribute in range.
    EXPECT_FLOAT_EQ(c->breakRecord.slots[0].value, 10.0f);
}

TEST_F(BreakTest, TheDelayGrowsToItsCeiling) {
    BattleChara* c = loadSpec("five");
    hitWith("delay");
    EXPECT_FLOAT_EQ(c->breakRecord.decayDelay, 30.0f);
    // Each hit adds 30: 30, 60, 90, then 100, where the spec's maximum holds it although six hits
    // add up to 180. The break value of 1 keeps the gauge far from breaking.
    for (int i = 0; i < 5; ++i) hitWith("delay");
    EXPECT_FLOAT_EQ(c->breakRecord.decayDelay, 100.0f);
}

TEST_F(BreakTest, DebugLines) {
    BattleChara* c = loadSpec("one");
    char lines[16][256];
    std::int32_t n = c->breakRecord.buildDebugLines(lines, 16);
    // The eight lines are a head line, one for each of the five slots, the state heading and one
    // state. The assertion stops the test before it reads lines that were not written.
    ASSERT_EQ(n, 8);
    EXPECT_STREQ(lines[0],
                 "breakInfo [now --][loop 0.00][Ign 0.00][val 0.00/100.00][dec 0.00/0.00][decs 0.00/s]");
    EXPECT_STREQ(lines[1],
                 "break1 [val 0.00][cnt 0][dec 0.00/s][limit -1][cool 0.00/0][gro 0.00/-1][status 0][sub 0]");
    EXPECT_STREQ(lines[6], "stateInfo");
    EXPECT_STREQ(lines[7], "state[0] [st]");
    c->breakRecord.chooseMotions(0);
    n = c->breakRecord.buildDebugLines(lines, 16);
    // Slots are printed from 1, so current slot 0 shows as "now 1" and no current slot as "--".
    EXPECT_EQ(std::string(lines[0]).rfind("breakInfo [now 1]", 0), 0u) << lines[0];
}

// A living enemy's section breaks once; a second break needs a re-breaking row from a source
// that may break again, and cracks the character.
TEST_F(BreakTest, ASectionBreaksOnceUnlessReBroken) {
    BattleChara* c = loadSpec("one");
    Gf::PlayLogParamHashNode& counter = PlayLogParamTable::instance().findOrAdd("battle.partBreak");
    // The counter lives in a shared table, so it is set to a known 7 and not assumed to be 0; the
    // first break then reads 8.
    counter.setInt(7);
    struct Case {
        const char* row;
        bool mayBreakAgain;
        bool broke;
        std::uint32_t flags;
        std::int32_t counterAfter;
        std::uint8_t reBroken;
    };
    // The cases run in order on one character and each starts from the section the earlier ones
    // left broken, so they cannot be reordered. counterAfter is a running value for the same
    // reason.
    const Case cases[] = {
        {"b10", false, true, 0, 8, 0},                                     // first break
        {"b10", false, false, 0, 8, 0},                                    // already broken
        {"rebrk", false, false, 0, 8, 0},                                  // row alone is not enough
        {"b10", true, false, 0, 8, 0},                                     // source alone is not enough
        {"rebrk", true, true, R::kCracked | R::kForcedReaction, 9, 1},     // broken again
    };
    for (const Case& k : cases) {
        const std::int32_t h = create(attacker_, enemy_, k.row);
        ASSERT_NE(h, -1) << k.row;
        BattleDamageSource* s = source(h);
        if (k.mayBreakAgain) s->flags |= BattleDamageSource::kOwnerFlag161;
        R result;
        scene_.popups.clear();
        scene_.revealedItems.clear();
        scene_.specEvents.clear();
        scene_.motionIds.clear();
        c->onPartBroken_(2, result, *s, s->info);
        EXPECT_EQ(result.hasDetail(R::kSectionBroke), k.broke) << k.row << k.mayBreakAgain;
        EXPECT_EQ(result.resultFlags & (R::kCracked | R::kForcedReaction), k.flags) << k.row;
        EXPECT_EQ(counter.getInt(), k.counterAfter) << k.row;
        // Section 2 reads 2, its broken state, after every case, also when the hit broke nothing,
        // and section 1 stays untouched.
        EXPECT_EQ(c->breakRecord.sectionBreakState(2), 2);
        EXPECT_EQ(c->breakRecord.sectionBreakState(1), 0);
        if (k.broke) {
            EXPECT_EQ(c->partReBroken, k.reBroken);
            EXPECT_EQ(scene_.revealedItems, std::vector<std::int32_t>{53});
            ASSERT_EQ(scene_.specEvents.size(), 1u);
            EXPECT_EQ(scene_.specEvents[0].event, 25);
            // The spec event and the script notice both carry the index of the broken section,
            // here 2.
            EXPECT_EQ(scene_.specEvents[0].v0, 2);
            EXPECT_EQ(battle_->scriptNotices.kind, 25);
            EXPECT_EQ(battle_->scriptNotices.a, 2);
        } else {
            EXPECT_TRUE(scene_.revealedItems.empty());
            EXPECT_TRUE(scene_.specEvents.empty());
        }
        // Only the first break shows the popup and enters the break reaction.
        const bool first = k.broke && k.reBroken == 0;
        EXPECT_EQ(scene_.popups.size(), first ? 1u : 0u) << k.row;
        ASSERT_EQ(scene_.motionIds.size(), first ? 1u : 0u) << k.row;
        if (first) {
            EXPECT_EQ(scene_.motionIds[0], std::make_pair(c->sceneObjectHandle, 0x80106));
            EXPECT_EQ(scene_.popups[0], std::make_pair(enemy_, 3));
            EXPECT_EQ(c->getBattleState(), 45);
        }
    }
    // A fresh load mends the sections; a reload that keeps the state does not.
    c->breakRecord.load(*c, true);
    EXPECT_EQ(c->breakRecord.sectionBreakState(2), 2);
    c->breakRecord.load(*c, false);
    EXPECT_EQ(c->breakRecord.sectionBreakState(2), 0);
}

// A landed hit that breaks a living enemy breaks the section once; a part destroyed by the same
// hit suppresses it for that hit only.
TEST_F(BreakTest, AHitThatBreaksALivingEnemyBreaksItsSection) {
    BattleChara* c = loadSpec("one");
    const Vector contact(0.0f, 0.0f, 0.0f, 1.0f);
    struct Case {
        std::uint8_t destroyedThisHit;
        bool broke;
    };
    // The destroyed-part case comes first and must leave the section whole. The mark is cleared by
    // the hit itself, so it cannot suppress a later one.
    for (const Case k : {Case{1, false}, Case{0, true}}) {
        c->breakRecord.load(*c, false);
        c->breakRecord.setTotal(0.0f);
        c->setHp(1000);
        c->partBrokenThisHit = k.destroyedThisHit;
        const std::int32_t h = create(attacker_, enemy_, "brk4");
        ASSERT_NE(h, -1);
        BattleDamageSource* s = source(h);
        // This takes the full hit path instead of calling onPartBroken_: 200 passes the limit of
        // 100 and the enemy has 1000 hit points, so it is still alive when the section breaks.
        c->hitDamageSource(*s, 0, 0, contact, contact, nullptr);
        EXPECT_EQ(c->breakRecord.sectionBreakState(0), k.broke ? 2 : 0) << int(k.destroyedThisHit);
        EXPECT_EQ(c->partBrokenThisHit, 0);
        EXPECT_GE(c->getHp(), 1);
    }
}

TEST_F(BreakTest, ASectionPastTheFiveStopsTheProgram) {
    BattleChara* c = loadSpec("one");
    const std::int32_t h = create(attacker_, enemy_, "b10");
    ASSERT_NE(h, -1);
    BattleDamageSource* s = source(h);
    R result;
    // Valid sections are 0 to 4. The call runs in a child process, so the stop does not end the
    // test program, and the message is matched as a pattern.
    EXPECT_DEATH(c->onPartBroken_(5, result, *s, s->info), "outside 0..4");
}

}  // namespace
}  // namespace vireo::battle::test
