// A character's action clip events: flags set and cleared, the scale tween, the reinforcement
// request, the part revival and timed events through the battle's command queue, and the
// reports of the abolished and ill-formed types.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>

#include <string>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::count;

// Sends action clip events by number to one character and reads the results back from its flags,
// scale and spec, and from the battle's reinforcement list, event record and timed commands. SetUp
// prepares that character anew for each test, clip() packs the integers and name whose meaning
// depends on the event number, and queued() counts waiting commands. Nothing here runs the battle
// forward, so the tests see what an event starts, not how it plays out.
class ClipTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        battle_->setFlag(5, true);
        h_ = chara(1);
        c_ = get(h_);
        reports();
    }
    BattleClipData clip(std::int32_t a, std::int32_t b = 0, std::int32_t c = 0, std::int32_t d = 0,
                        const char* n = "") {
        BattleClipData data;
        data.a = a, data.b = b, data.c = c, data.d = d;
        data.name = name(n);
        return data;
    }
    // Walks the linked list from its head to the null link, so an empty queue counts as 0.
    std::int32_t queued(std::int32_t kind) const {
        std::int32_t n = 0;
        for (const BattleCommand* k = battle_->timedCommands.first; k != nullptr; k = k->next) n += k->kind == kind ? 1 : 0;
        return n;
    }
    std::int32_t h_ = -1;
    BattleChara* c_ = nullptr;
};

TEST_F(ClipTest, FlagTypesSetAndClearTheirFlags) {
    struct Case {
        std::int32_t set, clear, flag;
    };
    // The clearing event follows its setting event at once, so a pair that disagreed on the flag
    // would leave it at 1. Each flag also ends at 0, which the owner check on 172 below relies on.
    const Case cases[] = {{1, 10, 172}, {7, 12, 169}, {8, 13, 170}, {14, 15, 171}, {17, 18, 173}, {32, 33, 175}};
    for (const Case& k : cases) {
        c_->onClipEvent(nullptr, k.set, clip(0));
        EXPECT_EQ(c_->testFlag(k.flag), 1) << k.set;
        c_->onClipEvent(nullptr, k.clear, clip(0));
        EXPECT_EQ(c_->testFlag(k.flag), 0) << k.clear;
    }
    // 0x12345 & 0xffff is 0x2345. Flag 168 marks the stored value as in force: getKeepValue() then
    // uses it instead of parameter 11.
    c_->onClipEvent(nullptr, 0, clip(0x12345));
    EXPECT_EQ(c_->clipValue, 0x2345) << "the low 16 bits";
    EXPECT_EQ(c_->testFlag(168), 1);
    c_->onClipEvent(nullptr, 11, clip(0));
    EXPECT_EQ(c_->testFlag(168), 0);
    c_->onClipEvent(nullptr, 23, clip(0));
    EXPECT_EQ(c_->testFlag(90), 1);
    // Another owner: nothing.
    const int owner = 1;
    c_->onClipEvent(&owner, 1, clip(0));
    EXPECT_EQ(c_->testFlag(172), 0);
}

TEST_F(ClipTest, TheScaleTweensOverTheClipFrames) {
    // The first value is a percentage, the second a frame count at 30 a second: 15 frames are 0.5
    // s, and (0.5 - 1.0) / 0.5 gives a rate of -1.0 per second.
    c_->onClipEvent(nullptr, 20, clip(50, 15));
    EXPECT_FLOAT_EQ(c_->modelScaleTarget, 0.5f);
    EXPECT_FLOAT_EQ(c_->modelScaleRate, -1.0f) << "from 1.0 down to a half over 500 ms";
    // Zero frames leave no duration to divide by, so the scale itself jumps to 200 / 100.
    c_->onClipEvent(nullptr, 20, clip(200, 0));
    EXPECT_FLOAT_EQ(c_->modelScale, 2.0f) << "no frames: at once";
    EXPECT_FLOAT_EQ(c_->modelScaleTarget, 2.0f);
}

TEST_F(ClipTest, ReinforcementsTakeTheirEntryAndValuesAndBadKindsAreReported) {
    c_->onClipEvent(nullptr, 19, clip(5, 2, 50, -300, "m121"));
    ASSERT_EQ(battle_->clipReinforcementCount, 1);
    const auto& r = battle_->clipReinforcements[0];
    EXPECT_EQ(r.chara, h_);
    EXPECT_EQ(r.kind, 5);
    EXPECT_EQ(r.entry, 0) << "entry 2 is not an entry";
    // The second clip value serves twice: as the entry, where 2 falls back to 0, and as the first
    // value, 2 / 100 = 0.02. The last is -300 / 100 = -3.0.
    EXPECT_FLOAT_EQ(r.values[0], 0.02f) << "the value is not clamped";
    EXPECT_FLOAT_EQ(r.values[2], -3.0f);
    c_->onClipEvent(nullptr, 19, clip(4, 1, 50, 50, "m122"));
    EXPECT_EQ(battle_->clipReinforcements[1].entry, 1);
    EXPECT_FLOAT_EQ(battle_->clipReinforcements[1].values[0], 0.0f) << "kind 4 takes no values";
    reports();
    c_->onClipEvent(nullptr, 19, clip(19, 0, 0, 0, "m121"));
    EXPECT_EQ(battle_->clipReinforcementCount, 2);
    EXPECT_EQ(count(reports(), "増援クリップのタイプNoが不正です"), 1u);
}

TEST_F(ClipTest, PartRevivalAndTimedEventsGoThroughTheCommandQueue) {
    for (std::int32_t bad : {0, 8}) {
        c_->onClipEvent(nullptr, 21, clip(bad));
        EXPECT_EQ(count(reports(), "復活部位番号が不正です(" + std::to_string(bad) + ")"), 1u) << bad;
    }
    // The two refused part numbers must have queued nothing, or the count after part 3 would prove
    // little.
    EXPECT_EQ(queued(17), 0);
    c_->onClipEvent(nullptr, 21, clip(3));
    EXPECT_EQ(queued(17), 1);
    // A start time other than zero shows that the due time is absolute: 1000 + 15 frames of 1000 /
    // 30 ms = 1500.
    battle_->battleTimeMs = 1000;
    c_->onClipEvent(nullptr, 38, clip(15));
    ASSERT_EQ(queued(72), 1);
    for (const BattleCommand* k = battle_->timedCommands.first; k != nullptr; k = k->next) {
        // The revival command of kind 17 is still in the same list and has its own due time.
        if (k->kind != 72) continue;
        EXPECT_EQ(k->dueTimeMs, 1500);
    }
    c_->onClipEvent(nullptr, 9, clip(0));
    EXPECT_EQ(count(reports(), "フォーメーショントリガーは廃止です"), 1u);
}

TEST_F(ClipTest, ASpecChangeClipChangesTheSpecAndTheOverkillClipClosesTheSharedWindow) {
    db::test::addSheet("r_bt_chspec", {{"clip_a", {{"u24MaxHp", "800"}}}, {"clip_b", {{"u24MaxHp", "900"}}}});
    db::lookUpResidentDatasheets();
    ASSERT_TRUE(c_->applySpec(name("clip_a"), -1, 0));
    c_->onClipEvent(nullptr, 16, clip(0, 0, 0, 0, "clip_b"));
    EXPECT_EQ(c_->currentSpecName, name("clip_b"));
    EXPECT_EQ(c_->getMaxHp(), 900);
    c_->onClipEvent(nullptr, 16, clip(0, 0, 0, 0, "clip_none"));
    EXPECT_EQ(c_->currentSpecName, name("clip_b")) << "a name without a row changes nothing";

    BattleChara* target = get(chara(0));
    c_->actionTarget = target->getHandle();
    // Closing without an open window must leave the nesting count at 0, not take it to -1.
    c_->onClipEvent(nullptr, 37, clip(0));
    EXPECT_EQ(c_->overkillNesting, 0) << "no window open, none closed";
    c_->setSharedOverkillWindow(true, c_->actionTarget);
    ASSERT_EQ(target->overkillNesting, 1);
    c_->onClipEvent(nullptr, 37, clip(0));
    EXPECT_EQ(c_->testFlag(113), 0);
    EXPECT_EQ(c_->overkillNesting, 0);
    EXPECT_EQ(target->overkillNesting, 0);
    c_->actionTarget = -1;
    // Clip values go to the battle as well as to the spec script.
    c_->onClipEvent(nullptr, 4, clip(1, 2, 3, 4));
    EXPECT_EQ(battle_->characterEvents.count, 1);
    EXPECT_EQ(battle_->characterEvents.chara, h_);
    EXPECT_EQ(battle_->characterEvents.values[3], 4);
    // Even the character's own handle counts as an owner here; the event is accepted with a null
    // pointer.
    c_->onClipEvent(&h_, 4, clip(1, 2, 3, 4));
    EXPECT_EQ(battle_->characterEvents.count, 1) << "an owner changes nothing";
}

}  // namespace
}  // namespace vireo::battle::test
