// Battle characters: handles and their reports, groups and sides over both tables, related
// characters and their hold counts, script user values, the action state and its stamps, the
// position word, the flags and the shown name.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaHandle.h>
#include <app/common/battle/main/BattleMain.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../BattleFixture.h"

namespace vireo::battle::test {
namespace {

// Counted by exact text in the collected reports, so it has to stay identical to the message that
// the handle check writes.
constexpr const char* kStaleReport = "不正なバトルキャラハンドル握ってるのは誰でしょう。";

// Counts matches that do not overlap, going on behind each hit. The searched text must not be
// empty, since the position would then never advance.
std::size_t countOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class BattleCharaTest : public BattleTest {
protected:
    // Creation can fail with -1, which comes back as a null pointer. The group is set right away
    // because the side tests depend on it.
    BattleChara* make(std::int32_t group) {
        const std::int32_t h = battle_->createBattleChara();
        if (h == -1) return nullptr;
        BattleChara* c = BattleMain::getBattleObject(h)->asBattleChara();
        c->setGroup(group);
        return c;
    }
};

using BattleCharaDeathTest = BattleCharaTest;

TEST_F(BattleCharaTest, HandlesValidityAndTheirReports) {
    BattleChara* a = make(0);
    ASSERT_NE(a, nullptr);
    const std::int32_t h = a->getHandle();
    EXPECT_EQ(BattleCharaHandle(h).get(), a);
    EXPECT_EQ(a->asBattleChara(), a);
    // A battle object answers null for each kind that it is not, so callers can test the kind by
    // the pointer.
    EXPECT_EQ(a->asBattleDamageSource(), nullptr);
    EXPECT_EQ(a->asBattleAggressiveAction(), nullptr);
    EXPECT_EQ(a->asFourthKind(), nullptr);
    reports();
    struct Case {
        std::int32_t word;
        bool valid;
        std::size_t reportsSeen;
    };
    // Released before the cases run, so h is a handle that was once good and now names an empty
    // slot.
    battle_->releaseBattleChara(h);
    // Slot 4 of a script's handle lies past the table (0x13 = 19).
    const Case cases[] = {{-1, false, 0}, {h, false, 1}, {0x00000013, false, 1}, {0x7fff0020, false, 1}};
    // The value -1 means no character and stays silent. Each other bad handle writes exactly one
    // report for its one isValid() call; reading the reports empties them for the next case.
    for (const Case& c : cases) {
        EXPECT_EQ(BattleCharaHandle(c.word).isValid(), c.valid) << std::hex << c.word;
        EXPECT_EQ(countOf(reports(), kStaleReport), c.reportsSeen) << std::hex << c.word;
    }
    // The slot handed out again: the old handle stays invalid (generations are compared).
    BattleChara* b = make(1);
    // The low 16 bits, the slot, are the same for both characters, so only the rest of the handle
    // can tell the old one from the new.
    ASSERT_EQ(b->getHandle() & 0xffff, h & 0xffff);
    EXPECT_TRUE(BattleCharaHandle(b->getHandle()).isValid());
    EXPECT_FALSE(BattleCharaHandle(h).isValid());
    EXPECT_EQ(countOf(reports(), kStaleReport), 1u);
}

TEST_F(BattleCharaDeathTest, GetOfAnEmptySlotStops) {
    BattleChara* a = make(0);
    const std::int32_t h = a->getHandle();
    battle_->releaseBattleChara(h);
    // Where isValid() answers false, get() ends the process. The death test runs the call in a
    // child process, so the checks after it still run.
    EXPECT_DEATH(BattleCharaHandle(h).get(), "names no character");
    EXPECT_DEATH(BattleCharaHandle(-1).get(), "names no character");
}

TEST_F(BattleCharaTest, SideTablesOverEveryGroupPair) {
    // The row is the group that asks and the column the group it asks about. The relation is not
    // symmetric: group 4 is hostile to group 0, but group 0 is not hostile to group 4. Both tables
    // must therefore be checked in each direction.
    const std::uint8_t hostile[8][8] = {
        {0, 1, 0, 0, 0, 1, 0, 0}, {1, 0, 1, 1, 1, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0},
        {1, 1, 1, 1, 0, 1, 0, 1}, {1, 1, 1, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 1, 0, 0, 0},
    };
    // This is not the inverse of the hostile table. Groups 0 and 6 are neither hostile nor allied,
    // and groups 6 and 7 do not even count as allies of their own group.
    const std::uint8_t friendly[8][8] = {
        {1, 0, 1, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 0, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0},
    };
    BattleChara* row = make(0);
    BattleChara* column = make(0);
    for (std::int32_t r = 0; r < 8; ++r) {
        for (std::int32_t c = 0; c < 8; ++c) {
            row->setGroup(r);
            column->setGroup(c);
            EXPECT_EQ(row->isHostileTo(column->getHandle()), hostile[r][c] != 0) << r << "->" << c;
            EXPECT_EQ(row->isAllyOf(column->getHandle()), friendly[r][c] != 0) << r << "->" << c;
        }
        // The value -1 gives false to both questions, so no target is neither foe nor friend.
        EXPECT_FALSE(row->isHostileTo(-1));
        EXPECT_FALSE(row->isAllyOf(-1));
    }
    // Group 15 reads as none: neither way round.
    column->setGroup(15);
    EXPECT_EQ(column->getGroup(), -1);
    for (std::int32_t r = 0; r < 8; ++r) {
        row->setGroup(r);
        EXPECT_FALSE(row->isHostileTo(column->getHandle()));
        EXPECT_FALSE(row->isAllyOf(column->getHandle()));
        EXPECT_FALSE(column->isHostileTo(row->getHandle()));
        EXPECT_FALSE(column->isAllyOf(row->getHandle()));
    }
}

TEST_F(BattleCharaTest, AStaleTargetAnswersFalseAfterItsReport) {
    BattleChara* a = make(0);
    BattleChara* enemy = make(1);
    const std::int32_t e = enemy->getHandle();
    a->actionTarget = e;  // not a counted holder
    ASSERT_TRUE(a->isHostileTo(a->actionTarget));
    battle_->releaseBattleChara(e);
    // Drops whatever was reported up to the release, so the two queries below account for exactly
    // two reports.
    reports();
    EXPECT_FALSE(a->isHostileTo(a->actionTarget));
    EXPECT_FALSE(a->isAllyOf(a->actionTarget));
    EXPECT_EQ(countOf(reports(), kStaleReport), 2u);
}

TEST_F(BattleCharaTest, GroupAndSideTests) {
    struct Case {
        std::int32_t group;
        bool player, enemy, g0or2, g1or5, g6or7;
    };
    // Group 2 belongs to neither side although it shares a pair with group 0, and group 4 belongs
    // to nothing at all. Group 7 is an enemy group but lies outside the 1 or 5 pair.
    const Case cases[] = {{0, true, false, true, false, false},  {1, false, true, false, true, false},
                          {2, false, false, true, false, false}, {3, true, false, false, false, false},
                          {4, false, false, false, false, false}, {5, false, true, false, true, false},
                          {6, false, false, false, false, true},  {7, false, true, false, false, true},
                          {-1, false, false, false, false, false}};
    BattleChara* c = make(0);
    for (const Case& k : cases) {
        c->setGroup(k.group);
        EXPECT_EQ(c->getGroup(), k.group);
        EXPECT_EQ(c->isPlayerGroup(), k.player) << k.group;
        EXPECT_EQ(c->isEnemyGroup(), k.enemy) << k.group;
        EXPECT_EQ(c->isGroup0or2(), k.g0or2) << k.group;
        EXPECT_EQ(c->isGroup1or5(), k.g1or5) << k.group;
        EXPECT_EQ(c->isGroup6or7(), k.g6or7) << k.group;
        // Group 5 stands for the enemy side and group 3 for the player side, so these answers must
        // match isEnemyGroup() and isPlayerGroup() for each group, and be false for -1.
        EXPECT_EQ(c->isOnSideOfGroup(5), k.enemy) << k.group;
        EXPECT_EQ(c->isOnSideOfGroup(3), k.player) << k.group;
    }
    c->setGroup(0);
    // The group stays 0 for both checks, so only the kind, 19 against 18, changes the answer.
    c->setCharaTypeFromSpec(19);
    EXPECT_FALSE(c->isGroup0AndNotKind19());
    c->setCharaTypeFromSpec(18);
    EXPECT_TRUE(c->isGroup0AndNotKind19());
}

TEST_F(BattleCharaTest, SpecKindAboveTwentyIsReportedAndReadsZero) {
    BattleChara* c = make(0);
    reports();
    // Twenty is the last accepted value and must pass without a report. The 63 below is reported
    // and stored as 0.
    c->setCharaTypeFromSpec(20);
    EXPECT_EQ(c->getCharaType(), 20);
    EXPECT_EQ(reports(), "");
    c->setCharaTypeFromSpec(63);
    EXPECT_EQ(c->getCharaType(), 0);
    EXPECT_NE(reports().find("spec kind 63"), std::string::npos);
}

TEST_F(BattleCharaTest, RelatedSlotsKeepHoldCounts) {
    BattleChara* holder = make(0);
    BattleChara* a = make(1);
    BattleChara* b = make(1);
    BattleChara* gone = make(1);
    // The handle is kept past the release, so that a slot can later be given a handle that names
    // nobody.
    const std::int32_t goneHandle = gone->getHandle();
    battle_->releaseBattleChara(goneHandle);

    holder->setLockTargetHandle(a->getHandle());
    EXPECT_EQ(a->heldByCount, 1);
    holder->setLockTargetHandle(a->getHandle());  // same value: no count
    EXPECT_EQ(a->heldByCount, 1);
    holder->setLockTargetHandle(b->getHandle());  // one count moves
    EXPECT_EQ(a->heldByCount, 0);
    EXPECT_EQ(b->heldByCount, 1);
    // Counts go by slot and not by holder: the lock target and these three slots all name the same
    // character, which makes 4 from a single holder.
    holder->setLastAttacker(b->getHandle());
    holder->setOverkillAttacker(b->getHandle());
    holder->setReactionSource(b->getHandle());
    EXPECT_EQ(b->heldByCount, 4);
    // An empty slot's handle is stored and counts nowhere.
    holder->setReactionSource(goneHandle);
    EXPECT_EQ(holder->reactionSource, goneHandle);
    EXPECT_EQ(b->heldByCount, 3);
    // The slot held the stale handle, so clearing it must not take a hold away from anyone.
    holder->setReactionSource(-1);
    EXPECT_EQ(b->heldByCount, 3);
    // The three slots that still name this character are cleared through their setters, which
    // brings the count from 3 to 0.
    for (auto set : {&BattleChara::setLastAttacker, &BattleChara::setOverkillAttacker, &BattleChara::setLockTargetHandle})
        (holder->*set)(-1);
    EXPECT_EQ(b->heldByCount, 0);
}

TEST_F(BattleCharaTest, QueryInfoReadsAndWritesUserValues) {
    BattleChara* c = make(0);
    BattleScriptValue out;
    // Request 1 writes and request 2 reads. The index may come as a float and is cut to a whole
    // number, so 2.9 addresses value 2. A write leaves the out value at kind 0.
    c->queryInfo(out, 1, BattleScriptValue::ofFloat(2.9f), BattleScriptValue::ofInt(77));
    EXPECT_EQ(out.kind, 0);
    EXPECT_EQ(c->userValue[2], 77);
    c->queryInfo(out, 2, BattleScriptValue::ofInt(2), BattleScriptValue{});
    EXPECT_EQ(out.kind, 1);
    EXPECT_EQ(out.payload.i, 77);
    c->queryInfo(out, 0, BattleScriptValue::ofInt(2), BattleScriptValue{});
    EXPECT_EQ(out.kind, 0);
    // A float value is truncated toward zero.
    c->queryInfo(out, 1, BattleScriptValue::ofInt(7), BattleScriptValue::ofFloat(-3.7f));
    EXPECT_EQ(c->userValue[7], -3);
    reports();
    // From a script: an index past the eight or an unknown kind is reported, changes nothing.
    const std::vector<std::int32_t> before(std::begin(c->userValue), std::end(c->userValue));
    // Index 8 is the first one past the end, and -1 further down covers the other side.
    c->queryInfo(out, 1, BattleScriptValue::ofInt(8), BattleScriptValue::ofInt(5));
    EXPECT_NE(reports().find("user value 8"), std::string::npos);
    EXPECT_EQ(out.kind, 0);
    c->queryInfo(out, 1, BattleScriptValue::ofInt(-1), BattleScriptValue::ofInt(5));
    EXPECT_NE(reports().find("user value -1"), std::string::npos);
    c->queryInfo(out, 3, BattleScriptValue::ofInt(0), BattleScriptValue::ofInt(5));
    EXPECT_NE(reports().find("unknown request 3"), std::string::npos);
    EXPECT_EQ(out.kind, 0);
    EXPECT_EQ(std::vector<std::int32_t>(std::begin(c->userValue), std::end(c->userValue)), before);
    // An out value that owned a text gives it up (the leak checker sees it otherwise).
    setScriptText(out, "old");
    c->queryInfo(out, 2, BattleScriptValue::ofInt(2), BattleScriptValue{});
    EXPECT_EQ(out.kind, 1);
}

TEST_F(BattleCharaTest, ScriptValueTextsAreOwnedCopies) {
    BattleScriptValue v;
    // The payload is exactly as wide as a pointer, so raw reading as 0 after a reset means the
    // text pointer is gone as well.
    static_assert(sizeof(v.payload) == sizeof(void*));
    const char source[] = "abc";
    setScriptText(v, source);
    ASSERT_EQ(v.kind, 4);
    EXPECT_NE(v.payload.text, source);
    EXPECT_STREQ(v.payload.text, "abc");
    resetScriptValue(v);
    EXPECT_EQ(v.kind, 0);
    EXPECT_EQ(v.payload.raw, 0u);
    // A null text still gives kind 4, so a reader of a text value must expect a null pointer.
    setScriptText(v, nullptr);
    EXPECT_EQ(v.kind, 4);
    EXPECT_EQ(v.payload.text, nullptr);
    resetScriptValue(v);

    BattleScriptValue24 a, b;
    a.kind = 4;
    char text[] = "longer text";
    // This value points at a local array that it does not own, so it ends with
    // clearScriptValue24(). The copy owns its text and goes through resetScriptValue24() instead.
    a.payload.text = text;
    copyScriptValue24(b, a);
    EXPECT_NE(b.payload.text, text);
    EXPECT_STREQ(b.payload.text, "longer text");
    resetScriptValue24(b);
    EXPECT_EQ(b.kind, 0);
    // The reset clears the whole payload and not just the pointer, so no old bytes remain to be
    // read as another kind.
    for (unsigned char byte : b.payload.bytes) EXPECT_EQ(byte, 0);
    clearScriptValue24(a);
    EXPECT_EQ(a.kind, 0);
}

TEST_F(BattleCharaTest, ActionStateOrderAndStamps) {
    BattleChara* c = make(0);
    battle_->battleTimeMs = 5000;
    c->setActionState(3, false);
    // State and sub-step are both stamped at 5000. At 5400 they must each show 400 ms until
    // something really restarts them.
    c->setActionSubStep(2);
    battle_->battleTimeMs = 5400;
    // The same state without force restarts nothing and answers the state.
    EXPECT_EQ(c->setActionState(3, false), 3);
    EXPECT_EQ(c->stateElapsedMs(), 400);
    EXPECT_EQ(c->stateStep, 2);
    // The same sub-step keeps its stamp.
    c->setActionSubStep(2);
    EXPECT_EQ(c->subStepElapsedMs(), 400);
    // Force restarts the same state: the sub-step goes back to 0 and both stamps take the current
    // time. A change that goes through answers 0, while a refused one answers the state.
    EXPECT_EQ(c->setActionState(3, true), 0);
    EXPECT_EQ(c->stateStep, 0);
    EXPECT_EQ(c->stateElapsedMs(), 0);
    EXPECT_EQ(c->subStepElapsedMs(), 0);
    EXPECT_EQ(c->setActionState(7, false), 0);
    EXPECT_EQ(c->getBattleState(), 7);
    EXPECT_EQ(std::int8_t(c->previousBattleState), 3);
    // The value -1 has to read back as -1 and not as a large unsigned number.
    c->setActionState(-1, false);
    EXPECT_EQ(c->getBattleState(), -1);
}

TEST_F(BattleCharaTest, ANewCharacterStartsLongAgo) {
    battle_->battleTimeMs = 1234;
    BattleChara* c = make(-1);
    // A state that was never entered gives this fixed value whatever the clock says. It is not
    // 1234, as a stamp of zero would have given.
    EXPECT_EQ(c->stateElapsedMs(), kBattleStampLongAgo);
    EXPECT_EQ(c->subStepElapsedMs(), kBattleStampLongAgo);
    // Flags 79 and 112 are the only ones that start set; the comparison binds before the ?:, so
    // both expect 1.
    for (std::int32_t n = 0; n < kBattleCharaFlagCount; ++n) EXPECT_EQ(c->testFlag(n), n == 79 || n == 112 ? 1 : 0) << n;
    EXPECT_EQ(c->getStandingPosition(), -1);
    EXPECT_EQ(c->getHomePosition(), -1);
    EXPECT_EQ(c->getPartySlot(), -1);
    EXPECT_EQ(c->getElementIndex(), -1);
    EXPECT_EQ(c->getPartKind(), 0);
    EXPECT_EQ(c->getPartNumber(), 0);
    EXPECT_EQ(c->lastAttacker, -1);
    EXPECT_EQ(c->lockTarget, -1);
    EXPECT_EQ(c->actionTarget, -1);
    EXPECT_EQ(c->heldByCount, 0);
    for (std::int32_t v : c->userValue) EXPECT_EQ(v, 0);
}

TEST_F(BattleCharaTest, PositionWordFieldsAndFlags) {
    BattleChara* c = make(3);
    // With false only the standing position moves. With true, below, the home position is written
    // as well.
    c->setStandingPosition(2, false);
    EXPECT_EQ(c->getStandingPosition(), 2);
    EXPECT_EQ(c->getHomePosition(), -1);
    c->setStandingPosition(1, true);
    EXPECT_EQ(c->getHomePosition(), 1);
    c->setPartKind(1);
    c->setPartNumber(7);
    c->setPartySlot(2);
    // Read from the high end, 07 is the part number, 1 the part kind, f an unset field, 2 the
    // party slot and 3 the group, and the last two digits are the standing and home positions,
    // both 1. A setter that touches a neighbouring field breaks this value.
    EXPECT_EQ(c->positionWord, 0x071f2311u);
    EXPECT_TRUE(c->isPartKind1());
    EXPECT_TRUE(c->isPartKind0or1());
    c->setPartKind(3);
    EXPECT_TRUE(c->isPartKind3());
    EXPECT_FALSE(c->isPartKind0or1());
    // The group shares the word with the part kind that was just overwritten and must come through
    // unchanged.
    EXPECT_EQ(c->getGroup(), 3);
    c->setFlag(175);
    c->setFlag(0);
    // Flag n sits in byte n / 8 at bit n % 8: 175 = 21 * 8 + 7 gives byte 21 and mask 0x80.
    EXPECT_EQ(c->flagBlock[21], 0x80);
    EXPECT_EQ(c->flagBlock[0], 0x01);
    c->clearFlag(175);
    EXPECT_EQ(c->testFlag(175), 0);
    EXPECT_EQ(c->testFlag(0), 1);
}

TEST_F(BattleCharaTest, DisplayNameCarriesTheLetterOffThePlayersSide) {
    BattleChara* c = make(1);
    std::snprintf(c->displayName, sizeof c->displayName, "%s", "Wolf");
    // The index counts from A at 0, so 2 adds the letter C.
    c->setLetterIndex(2);
    char name[80];
    c->formatDisplayName(name, sizeof name);
    EXPECT_STREQ(name, "WolfC");
    EXPECT_EQ(c->getDisplayLetterIndex(), 2);
    // Flag 9 suppresses the letter even for an enemy group. The index then reads 255, which stands
    // for no letter.
    c->setFlag(9);
    c->formatDisplayName(name, sizeof name);
    EXPECT_STREQ(name, "Wolf");
    EXPECT_EQ(c->getDisplayLetterIndex(), 255);
    c->clearFlag(9);
    // Group 3 is on the player side, so the letter is left off although flag 9 is clear again and
    // the index is still 2.
    c->setGroup(3);
    c->formatDisplayName(name, sizeof name);
    EXPECT_STREQ(name, "Wolf");
    // Three bytes hold two characters and the terminator, so the name is cut to fit and the letter
    // no longer finds room.
    char tiny[3];
    c->setGroup(1);
    c->formatDisplayName(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "Wo");
}

}  // namespace
}  // namespace vireo::battle::test
