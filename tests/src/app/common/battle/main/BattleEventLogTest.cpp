// The battle's debug event log: the 64-entry queue, the 6 shown lines moved one a frame, the
// texts of the entry kinds and their arguments, and the drawing through the debug draw.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleEventLog.h>
#include <app/common/battle/main/BattleInterface.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugOptions.h>
#include <gtest/gtest.h>

#include <string>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Arguments left out are default-constructed, which is what the kinds without operands, such as 8
// and 9, are given. In the texts checked below `args[0]` is the character and `args[1]` the
// number, name or status that goes with it.
BattleEventEntry entry(std::int32_t kind, BattleEventArgument a = {}, BattleEventArgument b = {}) {
    BattleEventEntry e;
    e.kind = kind;
    e.args[0] = a;
    e.args[1] = b;
    return e;
}

// Copies the text out of the stack buffer before it goes out of scope. `format` has to terminate
// the buffer even for a kind that has no text, because EntryTexts compares those cases with an
// empty string.
std::string text(const BattleEventEntry& e) {
    char out[256];
    BattleEventLog::format(e, out, sizeof out);
    return out;
}

// Each entry carries its own index as the damage number, so a line's text tells which queued entry
// has reached which row.
TEST_F(BattleTest, TheQueueKeeps64AndShowsSixOneAFrame) {
    for (std::int32_t i = 0; i < 64; ++i)
        ASSERT_TRUE(battle_->logEvent(entry(4, BattleEventArgument::chara(-1), BattleEventArgument::number(i))));
    // A full queue refuses the new entry with false and keeps what it has; nothing older is
    // overwritten, so the count stays at 64.
    EXPECT_FALSE(battle_->logEvent(entry(4, BattleEventArgument::chara(-1), BattleEventArgument::number(64))));
    EXPECT_EQ(battle_->eventLog.queuedCount(), 64);
    // Seven frames move entries 0 to 6 out of the queue, leaving 64 - 7 = 57. Only six rows exist,
    // so entry 0 falls out and rows 0 to 5 hold 1 to 6. Lines advance although false is passed.
    for (int f = 0; f < 7; ++f) battle_->drawEventLog(false);
    EXPECT_EQ(battle_->eventLog.shownCount(), 6);
    EXPECT_EQ(battle_->eventLog.queuedCount(), 57);
    // The first line went when the seventh came.
    EXPECT_EQ(text(battle_->eventLog.shown(0)), "<released1>に1ダメージ");
    EXPECT_EQ(text(battle_->eventLog.shown(5)), "<released1>に6ダメージ");
    // The other 57 entries follow, one a frame, so the newest row ends on the last accepted
    // number.
    for (int f = 0; f < 57; ++f) battle_->drawEventLog(false);
    EXPECT_EQ(text(battle_->eventLog.shown(5)), "<released1>に63ダメージ");  // the 65th was dropped
    EXPECT_EQ(battle_->eventLog.queuedCount(), 0);
}

TEST_F(BattleTest, EntryTexts) {
    const std::int32_t hero = battle_->createBattleChara();
    ASSERT_NE(hero, -1);
    // Keeps the low 16 bits of the live handle but changes the ones above, so it no longer names
    // the living character. Its text must be the released form, not chara0, and it differs from
    // the one for -1.
    const std::int32_t stale = (hero & 0xffff) | 0x7f0000;
    struct Case {
        BattleEventEntry entry;
        const char* expected;
    };
    // A status with a known name prints that name, while 60 and -1 fall back to the bare number
    // instead of failing. Kinds 0 and 18 have no text and give an empty string.
    const Case cases[] = {
        {entry(4, BattleEventArgument::chara(hero), BattleEventArgument::number(1234)), "chara0に1234ダメージ"},
        {entry(1, BattleEventArgument::chara(-1)), "<released1>が現れた"},
        {entry(6, BattleEventArgument::chara(stale)), "<released0>を倒した"},
        {entry(2, BattleEventArgument::chara(hero), BattleEventArgument::rowName("ab_fire01")), "chara0は ab_fire01 のかまえ"},
        {entry(13, BattleEventArgument::chara(hero), BattleEventArgument::status(0)), "chara0に 毒 の効果"},
        {entry(13, BattleEventArgument::chara(hero), BattleEventArgument::status(60)), "chara0に 60 の効果"},
        {entry(14, BattleEventArgument::chara(hero), BattleEventArgument::status(-1)), "chara0の -1 の効果が切れた"},
        {entry(14, BattleEventArgument::chara(hero), BattleEventArgument::statusText("かぜ")), "chara0の かぜ の効果が切れた"},
        {entry(15, BattleEventArgument::chara(hero), BattleEventArgument::name("potion")), "chara0から potion を盗んだ"},
        {entry(9), "あなたは死にました…"},
        {entry(0), ""},
        {entry(18), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.entry), c.expected);
    battle_->releaseBattleChara(hero);
}

TEST_F(BattleTest, OwnedTextsGoWithDroppedAndReplacedLines) {
    // Run under the address sanitizer, a text kept or freed twice shows here.
    for (int i = 0; i < 70; ++i)
        battle_->logEvent(entry(13, BattleEventArgument::chara(-1), BattleEventArgument::statusText("ねむけ")));
    // The queue took 64 of the 70 entries, so the six refused texts must be freed at once. Of the
    // 64 shown, 58 are replaced in the six rows. The last six frames find the queue empty and must
    // leave the shown lines standing.
    for (int f = 0; f < 70; ++f) battle_->drawEventLog(false);
    EXPECT_EQ(text(battle_->eventLog.shown(0)), "<released1>に ねむけ の効果");
    battle_->eventLog.clear();
    EXPECT_EQ(battle_->eventLog.shownCount(), 0);
}

class ShownLog : public RecordingServices {
public:
    bool eventLogShown() override { return true; }
};

TEST(BattleEventLogDrawTest, DrawnInStep4WhenTheSwitchIsOn) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The member initializer runs before the constructor body, so this holds the word as it
        // was before the switch went on. The destructor then restores the whole word, also when an
        // assertion leaves the test early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    initDebugLog();
    ShownLog services;
    // Set before the battle is built and taken away only after the inner block, so the battle
    // still has its services while it is destroyed.
    setBattleServices(&services);
    {
        BattleInterface battle;
        BattleMain& b = *BattleMain::instance();
        b.logEvent(entry(8));
        // Throws away whatever was collected so far, so the next check sees only what
        // `onDebugDraw` adds.
        debug::testing::takeDrawnTexts();
        battle.onDebugDraw();  // step 0: moved on, not drawn
        EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
        // The entry already left the queue for a shown row during the undrawn call, and must still
        // be there when step 4 draws.
        b.setStep(4, true);
        battle.onDebugDraw();
        const std::vector<std::string> drawn = debug::testing::takeDrawnTexts();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], "まものたちを倒した");
        b.setStep(0, true);
    }
    setBattleServices(nullptr);
}

}  // namespace
}  // namespace vireo::battle::test
