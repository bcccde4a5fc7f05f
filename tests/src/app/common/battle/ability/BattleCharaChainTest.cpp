// Replacement and chain rules over ability and "r_bt_ab_rep" rows written by vireo-pack's sheet
// writer: the conditional replacement with its order, types and conditions, the chain
// finisher, the shortcut window and outranking.
#include <util/lib_sys/DebugOptions.h>

#include <cmath>
#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::count;

// A name that fills all 16 characters may have no terminator, so the length is capped at 16
// instead of being searched for without limit.
std::string text(const FixedName& n) {
    return std::string(n.chars, strnlen(n.chars, 16));
}

// A replacement row: type, category, priority and up to three conditions (kind, x, y).
Row rep(const char* key, int type, int category, int priority,
        std::vector<std::vector<int>> conditions = {}) {
    Row r{key,
          {{"u6Type", std::to_string(type)},
           {"u10Category", std::to_string(category)},
           {"u10Priorty", std::to_string(priority)}}};
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        // Conditions are numbered from 1 in the column names: {{2, 50}} fills u10Condi1 with 2 and
        // u8Condi1Arg1 with 50. A condition needs at least a kind and an x; y is written only when
        // given.
        const std::string n = std::to_string(i + 1);
        r.values["u10Condi" + n] = std::to_string(conditions[i][0]);
        r.values["u8Condi" + n + "Arg1"] = std::to_string(conditions[i][1]);
        if (conditions[i].size() > 2) r.values["u8Condi" + n + "Arg2"] = std::to_string(conditions[i][2]);
    }
    return r;
}

// Fixture with a character in group 0 and a target in group 1. It keeps handles instead of
// pointers, and get() looks the character up at each use. The target is set both for the AI and
// for the action.
class ChainTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // "atk" is in replacement category 7, so the tests offer it rows of that category. The
        // other rows each carry the columns that one chain rule reads.
        addSheet("r_bt_ability",
                 {{"atk", {{"u10ReplaceCtg1", "7"}, {"u4Lv", "2"}}},
                  {"cat9", {{"u10ReplaceCtg2", "9"}}},
                  {"fin3", {{"u4ReplaceFinishExecCt", "3"}, {"sReplaceFinish", "fin_end"}}},
                  {"short4", {{"u8ShortCutNo", "4"}, {"u4Lv", "3"}}},
                  {"airy", {{"u8ShortCutNo", "4"}, {"u4Lv", "1"}, {"sReplaceAirAir", "airy2"}}},
                  {"nolink", {{"u1RsvFlag7", "1"}, {"u4Lv", "1"}}}});
        me_ = chara(0);
        target_ = chara(1, 0.0f, 5.0f);
        get(me_)->ai.setTarget(target_);
        get(me_)->setActionTarget(target_);
    }
    // The replacement of "atk" over rows, or "" when none.
    std::string replace(const std::vector<Row>& rows, bool useCurrent = true) {
        // The sheet is written anew for each call, so the rows of an earlier question do not take
        // part in this one.
        addSheet("r_bt_ab_rep", rows);
        db::BattleAbilityInfo ability;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ability.assign(name("atk")));
        FixedName out{};
        std::int32_t row = -1;
        return get(me_)->findConditionalReplacement(&out, &row, ability, -1, -1, useCurrent) ? text(out) : "";
    }
    std::int32_t me_ = -1;
    std::int32_t target_ = -1;
};

// The widths follow the column names: type takes 6 bits, category and priority 10 each, and
// together they share the first word. Each condition has a word of its own, with 10 bits for the
// kind and 8 each for x and y, so an argument cannot exceed 255.
TEST_F(ChainTest, TheRowReadsFieldByFieldFromFourLittleEndianWords) {
    const std::uint8_t record[16] = {0x45, 0x01, 0x07, 0x00,  // type 5, category 5, priority 7
                                     0x03, 0x78, 0x28, 0x00,  // condition 3, x 30, y 10
                                     0,    0,    0,    0,    0x26, 0x00, 0x00, 0x00};
    const AbilityReplaceRow r = AbilityReplaceRow::read(record);
    EXPECT_EQ(r.type, 5);
    EXPECT_EQ(r.category, 5);
    EXPECT_EQ(r.priority, 7);
    EXPECT_EQ(r.conditions[0].kind, 3);
    EXPECT_EQ(r.conditions[0].x, 30);
    EXPECT_EQ(r.conditions[0].y, 10);
    EXPECT_EQ(r.conditions[1].kind, 0);
    EXPECT_EQ(r.conditions[2].kind, 38);
    // The sheet writer lays the columns out the same way.
    addSheet("r_bt_ab_rep", {rep("w", 5, 5, 7, {{3, 30, 10}, {0, 0}, {38, 0}})});
    const ds::Datasheet* sheet = db::getResidentDatasheet(111);
    // Fatal, because the next step dereferences the sheet.
    ASSERT_NE(sheet, nullptr);
    const AbilityReplaceRow w = AbilityReplaceRow::read(sheet->getRecordById(0, true));
    EXPECT_EQ(w.type, 5);
    EXPECT_EQ(w.category, 5);
    EXPECT_EQ(w.priority, 7);
    EXPECT_EQ(w.conditions[0].x, 30);
    EXPECT_EQ(w.conditions[0].y, 10);
    EXPECT_EQ(w.conditions[2].kind, 38);
}

// The order among equal priorities is part of the behaviour, since the first candidate that passes
// wins. Here ids 4 and 1 share priority 1 and come out swapped; a stable sort would give 1 before
// 4 and change which replacement is chosen.
TEST_F(ChainTest, EqualPrioritiesComeOutInTheQuicksortsOrder) {
    const std::int32_t priorities[] = {3, 1, 3, 2, 1, 2};
    AbilityReplaceCandidate c[6];
    for (std::int32_t i = 0; i < 6; ++i) c[i].row.priority = priorities[i], c[i].id = i;
    // Both bounds are inclusive, so six candidates are sorted with 0 and 5.
    sortReplaceCandidates(c, 0, 5);
    std::vector<std::int32_t> ids;
    for (const AbilityReplaceCandidate& e : c) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{4, 1, 3, 5, 0, 2}));
}

TEST_F(ChainTest, ConditionalReplacementByPriorityTypeAndCondition) {
    get(me_)->setHp(200);  // 20 percent
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::string want;
    };
    // At 20 percent HP, condition 2 with 50 fails and condition 3 with 20 passes, so the limit
    // itself counts as met. A row that fails is passed over and the search goes on to the next
    // priority.
    const Case cases[] = {
        {"the lower priority wins", {rep("p5", 0, 7, 5), rep("p2", 0, 7, 2)}, "p2"},
        {"another category is not offered", {rep("other", 0, 8, 1)}, ""},
        {"a failing condition skips the row",
         {rep("hp", 0, 7, 1, {{2, 50}}), rep("low", 0, 7, 2, {{3, 20}})},
         "low"},
        {"type 5 without a break answer is skipped", {rep("brk", 5, 7, 1), rep("plain", 0, 7, 9)}, "plain"},
        {"type 10 needs the battle's name", {rep("stored", 10, 7, 1)}, ""},
        {"condition 9 with an empty name fails", {rep("c9", 0, 7, 1, {{9, 9}})}, ""},
        {"condition 10 with an empty name passes", {rep("c10", 0, 7, 1, {{10, 9}})}, "c10"},
    };
    for (const Case& k : cases) EXPECT_EQ(replace(k.rows), k.want) << k.what;
    // A type 10 row counts only while the battle holds its name; the same row gave nothing in the
    // table above.
    battle_->replaceAbilityName = name("stored");
    EXPECT_EQ(replace({rep("stored", 10, 7, 1)}), "stored");
    // Conditions 9 and 10 read the current names with useCurrent, else the previous ones.
    get(me_)->currentAbilityName = name("cat9");
    // "cat9" has 9 in its second category column, so that column is searched too. With useCurrent
    // off the previous names are read; they are still empty, and the condition fails.
    EXPECT_EQ(replace({rep("c9", 0, 7, 1, {{9, 9}})}), "c9");
    EXPECT_EQ(replace({rep("c9", 0, 7, 1, {{9, 9}})}, false), "");
    get(me_)->previousAbilityNames[1] = name("cat9");
    // Condition 10 is the reverse of 9: it passes with an empty name and fails once the previous
    // ability belongs to category 9.
    EXPECT_EQ(replace({rep("c10", 0, 7, 1, {{10, 9}})}, false), "");
}

// Break rows answer with a name taken from the target's break record and not with their own keys
// "b5" and "b6".
TEST_F(ChainTest, BreakReplacementsFollowTheTargetsBreak) {
    BattleChara* t = get(target_);
    t->breakRecord.current = 0;
    t->breakRecord.slots[0].replaceFinish = 1;
    EXPECT_EQ(replace({rep("b5", 5, 7, 1), rep("b6", 6, 7, 2)}), "at560_00");
    t->breakRecord.lastChosen = 0;
    // replaceFinish is still set from the first half. The answer changes because the slot is now
    // also the last chosen one and has an action replacement.
    t->breakRecord.slots[0].replaceAction = 3;
    EXPECT_EQ(replace({rep("b5", 5, 7, 1), rep("b6", 6, 7, 2)}), "at500_00");
}

TEST_F(ChainTest, TargetConditions) {
    BattleChara* t = get(target_);
    // The target at (0, 0, 5) facing +z: this character at the origin is behind it.
    EXPECT_EQ(replace({rep("behind", 0, 7, 1, {{38, 90}})}), "behind");
    scene_.matrices[t->sceneObjectHandle] = at(0.0f, 0.0f, 5.0f);
    Matrix44 facing = at(0.0f, 0.0f, 5.0f);
    // A half turn about the vertical axis negates both the forward and the side row. Negating one
    // alone would give a mirrored matrix and not a rotation. The character now stands in front of
    // the target, and condition 38 fails.
    facing.row[2] = Vector(0, 0, -1, 0);
    facing.row[0] = Vector(-1, 0, 0, 0);
    scene_.matrices[t->sceneObjectHandle] = facing;
    EXPECT_EQ(replace({rep("behind", 0, 7, 1, {{38, 90}})}), "");
    // At 30 percent, condition 31 with 30 passes and condition 30 with 31 fails: the first is an
    // upper limit that includes its value, the second a lower one.
    t->setHp(300);
    EXPECT_EQ(replace({rep("weak", 0, 7, 1, {{31, 30}})}), "weak");
    EXPECT_EQ(replace({rep("strong", 0, 7, 1, {{30, 31}})}), "");
    // A parameter past the 70 fails with a report.
    captureReports();
    EXPECT_EQ(replace({rep("p200", 0, 7, 1, {{35, 200, 0}})}), "");
    EXPECT_EQ(count(reports(), "のパラメータ200が範囲外です"), 1u);
    // Without a live target every target condition fails.
    get(me_)->ai.setTarget(-1);
    // Only the AI's target is dropped; the action target from SetUp is still there and does not
    // help.
    EXPECT_EQ(replace({rep("c37", 0, 7, 1, {{37, 1}})}), "");
}

// "fin3" asks for 3 executions. Two chained actions are enough, because the finishing one counts
// as the third; with one chained action the answer is 0.
TEST_F(ChainTest, TheFinisherAfterEnoughChainedActions) {
    BattleChara* c = get(me_);
    battle_->currentStyle = 0;
    c->setFlag(1);
    db::BattleAbilityInfo fin;
    ASSERT_TRUE(fin.assign(name("fin3")));
    c->currentBaseAbilityName = name("fin3");
    FixedName out{};
    for (const auto& [chained, want] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}) {
        // The chain count sits in the motion word from bit 12 upwards.
        c->motionWord = std::uint32_t(chained) << 12;
        EXPECT_EQ(c->getChainFinisher(&out, fin, name("fin3")), want) << chained;
    }
    EXPECT_EQ(text(out), "fin_end");
    // Another base name counts 0.
    EXPECT_EQ(c->getChainFinisher(&out, fin, name("atk")), 0);
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    // Style entry 201 with value 1 raises the requirement by one: two chained actions now fail and
    // three pass.
    c->styleParam->styleTable[0].add(201, 1, 0, FixedName{}, name("aa"));
    c->motionWord = 2u << 12;
    EXPECT_EQ(c->getChainFinisher(&out, fin, name("fin3")), 0);
    c->motionWord = 3u << 12;
    EXPECT_EQ(c->getChainFinisher(&out, fin, name("fin3")), 1);
}

// The stored clip value decides which shortcut number may follow. 0 lets "short4" through although
// its number is 4, a value of 4 matches it, and 5 does not.
TEST_F(ChainTest, TheShortcutWindow) {
    BattleChara* c = get(me_);
    c->currentAbilityName = name("atk");
    // Both outputs start at 99, a value the rule does not produce here, so the checks for 0 and -1
    // prove that they were written.
    std::int32_t action = 99, reaction = 99;
    c->shortcutOutValues[0] = 0;
    c->shortcutOutCount = 1;
    EXPECT_EQ(c->findChainLink(name("short4"), &action, &reaction), 0);  // no clip met
    c->setFlag(15);
    EXPECT_EQ(c->findChainLink(name("short4"), &action, &reaction), 1);
    EXPECT_EQ(action, 0);
    EXPECT_EQ(reaction, -1);
    struct Case {
        std::int16_t value;
        bool shared;
        std::int32_t answer, action, reaction;
    };
    // Values from 100 up count only with flag 148, and 100 is then taken off: 104 behaves like 4,
    // and 100 like 0. Without the flag both are refused.
    const Case cases[] = {{100, false, 0, 0, 0}, {100, true, 1, 0, -1}, {104, true, 1, 4, 0},
                          {104, false, 0, 0, 0}, {4, false, 1, 4, 0},   {5, false, 0, 0, 0}};
    for (const Case& k : cases) {
        c->shortcutOutValues[0] = k.value;
        k.shared ? c->setFlag(148) : c->clearFlag(148);
        action = reaction = 0;
        EXPECT_EQ(c->findChainLink(name("short4"), &action, &reaction), k.answer) << k.value << k.shared;
        // The outputs are compared only for a link that was found.
        if (k.answer == 1) {
            EXPECT_EQ(action, k.action) << k.value;
            EXPECT_EQ(reaction, k.reaction) << k.value;
        }
    }
    c->clearFlag(148);
    c->shortcutOutValues[0] = 0;
    // The clip value is back at 0, which linked from "atk" above, so the refusal comes from the
    // u1RsvFlag7 column of the current ability.
    c->currentAbilityName = name("nolink");
    EXPECT_EQ(c->findChainLink(name("short4"), &action, &reaction), 0);
}

// Level 3 outranks the current level 2, while level 1 and a name without a row do not. Flag 159
// blocks it, as it does for isOutrankedBy.
TEST_F(ChainTest, OutrankingByLevelAndInTheAir) {
    BattleChara* c = get(me_);
    c->currentAbilityName = name("atk");  // level 2
    EXPECT_EQ(c->canOutrankCurrent(name("short4")), 1);
    EXPECT_EQ(c->canOutrankCurrent(name("nolink")), 0);
    EXPECT_EQ(c->canOutrankCurrent(name("missing")), 0);
    c->setFlag(159);
    EXPECT_EQ(c->canOutrankCurrent(name("short4")), 0);
    c->clearFlag(159);
    c->setActionState(15, true);
    EXPECT_EQ(c->canOutrankCurrent(name("short4")), 0);
    c->currentAbilityName = name("airy");  // level 1 with an air replacement
    // In state 15 the current ability must have an air replacement. "atk" has none and refused
    // level 3; "airy" has one and gives way.
    EXPECT_EQ(c->canOutrankCurrent(name("short4")), 1);
}

// Flag 63 interrupts the ability marked u1TgPain and leaves the one marked u1TgFoge alone. Flag
// 120 lifts the effect although 63 is still set.
TEST_F(ChainTest, InterruptionBySeals) {
    addSheet("r_bt_ability", {{"pain", {{"u1TgPain", "1"}}}, {"foge", {{"u1TgFoge", "1"}}}});
    BattleChara* c = get(me_);
    EXPECT_FALSE(c->isAbilityInterruptedByName(name("pain")));
    c->setFlag(63);
    EXPECT_TRUE(c->isAbilityInterruptedByName(name("pain")));
    EXPECT_FALSE(c->isAbilityInterruptedByName(name("foge")));
    c->setFlag(120);
    EXPECT_FALSE(c->isAbilityInterruptedByName(name("pain")));
}

}  // namespace
}  // namespace vireo::battle::test
