// Ability names of a character over ability rows written by vireo-pack's sheet writer: its own
// version of a generic name, replacements by kind, action-id selection, the weighted choice
// over a seeded random source, sound cues read back from the scene queue, and costs.
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_gf/ProgramRandom.h>

#include <map>
#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::count;

// Drives a character's ability lookups against small sheets that each test builds for itself, then
// checks the returned name together with its side effects: the reports, the last action index and
// the queued sound commands. A test registers its rows first, because row() and the character's
// own lookups read them by key. The character and its target are made in SetUp, and state set on
// the character, such as flags and the motion word, carries over from one check to the next within
// a test. Tests that draw at random seed the source first.
std::string text(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); }

class AbilityNameTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        me_ = chara(1);
        target_ = chara(0, 0.0f, 3.0f);
        // Throws away whatever creating the characters queued, so cues() sees only what the test
        // itself causes.
        scene::testing::takeCommands();
    }
    BattleChara* me() { return get(me_); }
    // A missing key fails the test but does not stop it, so the caller goes on with a row that was
    // not assigned. The sheet has to be added before the call.
    db::BattleAbilityInfo row(const char* key) {
        db::BattleAbilityInfo r;
        EXPECT_TRUE(r.assign(name(key))) << key;
        return r;
    }
    // Replaces the learned table with the given entries. Space is allocated for exactly that many
    // before any is appended, and the table is sorted once all are in. The number goes into
    // sourceSlot, a byte, so it must stay within 0 to 255; the weighted choice uses it as the
    // weight.
    void learn(const std::vector<std::pair<const char*, int>>& entries) {
        BattleChara* c = me();
        c->allocateLearnedTables(std::int32_t(entries.size()), 0);
        for (const auto& e : entries) {
            LearnedAbilityEntry entry;
            entry.name = name(e.first);
            entry.sourceSlot = std::uint8_t(e.second);
            c->learnedAbilities[c->learnedCount++] = entry;
        }
        c->sortLearnedTables();
    }
    // Keeps the first value of each command 146 sent to this character's scene object. Taking the
    // commands empties the queue, so every other command is dropped too and a second call returns
    // only newer cues.
    std::vector<std::int32_t> cues() {
        std::vector<std::int32_t> out;
        for (const scene::SceneApiCall& c : scene::testing::takeCommands())
            if (c.number == 146 && c.object == me()->sceneObjectHandle) out.push_back(c.values[0]);
        return out;
    }
    std::int32_t me_ = -1;
    std::int32_t target_ = -1;
};

// The first three cases take away the previous winner's row one at a time, which proves the order:
// c108_atk1, then c108atk1, then c108_mtk1. The spec name decides the prefix: pc008 becomes c108
// and pc010 becomes c110, while pc003 stays c003 and m121 is used as it is. A row under c008 is
// therefore not found for pc008, and btk1 does not fall back to the mtk1 row.
TEST_F(AbilityNameTest, OwnAbilityTriesTheSpecFormsInOrder) {
    struct Case {
        const char* spec;
        std::vector<const char*> rows;
        const char* generic;
        const char* want;  // "" false
    } cases[] = {
        {"pc008", {"c108_atk1", "c108atk1", "c108_mtk1"}, "atk1", "c108_atk1"},
        {"pc008", {"c108atk1", "c108_mtk1"}, "atk1", "c108atk1"},
        {"pc008", {"c108_mtk1"}, "atk1", "c108_mtk1"},
        {"pc010", {"c110_mgc"}, "mgc", "c110_mgc"},
        {"pc003", {"c003_atk1"}, "atk1", "c003_atk1"},
        {"m121", {"m121_bite"}, "bite", "m121_bite"},
        {"m121", {"m121_mtk1"}, "btk1", ""},
        {"pc008", {"c008_atk1"}, "atk1", ""},
        // The candidates are cut to 15 characters.
        {"m121", {"m121_abcdefghij"}, "abcdefghijkl", "m121_abcdefghij"},
    };
    for (const Case& k : cases) {
        std::vector<Row> rows{{k.spec, {}}};
        std::vector<Row> abilities;
        for (const char* r : k.rows) abilities.push_back({r, {}});
        addSheet("r_bt_chspec", rows);
        addSheet("r_bt_ability", abilities);
        BattleChara* c = me();
        ASSERT_TRUE(c->specHandle.assign(name(k.spec)));
        // Starts with a value no case expects, so an empty result proves that a failed lookup
        // clears the output rather than leaving it alone.
        FixedName out = name("junk");
        EXPECT_EQ(c->resolveOwnAbility(&out, name(k.generic)), k.want[0] != '\0') << k.spec << " " << k.generic;
        EXPECT_EQ(text(out), k.want) << k.spec << " " << k.generic;
    }
}

// The last argument picks the column: 0 the air attack, 1 the air-to-air, 2 the finish, 3 the
// enchant. The row named gone is left out on purpose, to reach the report for a name that is set
// but has no row.
TEST_F(AbilityNameTest, ReplacementKindsAndTheirReports) {
    addSheet("r_bt_ability", {{"base",
                               {{"sReplaceAirAttack", "air0"},
                                {"sReplaceAirAir", "gone"},
                                {"sReplaceFinish", "fin"},
                                {"u4ReplaceFinishExecCt", "3"},
                                {"sReplaceEnAttr", "en_"}}},
                              {"bare", {}},
                              {"air0", {}},
                              {"fin", {}},
                              {"en_fr", {}},
                              {"en_", {}}});
    BattleChara* c = me();
    const db::BattleAbilityInfo base = row("base");
    FixedName out{};

    EXPECT_TRUE(c->getReplacementAbility(&out, base, 0));
    EXPECT_EQ(text(out), "air0");
    captureReports();
    EXPECT_FALSE(c->getReplacementAbility(&out, base, 1));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(count(reports(), "リプレイスアビリティが見つかりません<gone>"), 1u);
    EXPECT_FALSE(c->getReplacementAbility(&out, row("bare"), 0));  // no name: no report
    // Also relies on the check of the gone report having emptied the captured text when it read
    // it.
    EXPECT_EQ(reports(), "");

    // The finish replacement counts the chain silently, auto ability 201 raises the threshold.
    for (std::uint32_t n = 0; n <= 4; ++n) {
        // The chain count sits from bit 12 of the motion word. The row asks for 3, so counts 0 to
        // 2 fail and 3 and 4 pass.
        c->motionWord = n << 12;
        EXPECT_EQ(c->getReplacementAbility(&out, base, 2), n >= 3) << n;
    }
    EXPECT_EQ(reports(), "");
    c->setFlag(1);
    battle_->currentStyle = 0;
    c->styleParam = std::make_unique<BattleCharaStyleParam>();
    // Goes into table 0, matching the current style set above. The threshold then moves from 3 to
    // 4, so a chain of 3, enough a moment ago, now fails.
    c->styleParam->styleTable[0].add(201, 1, 0, FixedName{}, name("aa201"));
    c->motionWord = 3u << 12;
    EXPECT_FALSE(c->getReplacementAbility(&out, base, 2));
    c->motionWord = 4u << 12;
    EXPECT_TRUE(c->getReplacementAbility(&out, base, 2));
    EXPECT_EQ(text(out), "fin");

    // The element suffix of the enchant; a miss with a suffix is silent, none reads the bare name.
    c->setElementIndex(2);
    EXPECT_TRUE(c->getReplacementAbility(&out, base, 3));
    EXPECT_EQ(text(out), "en_fr");
    // Index 3 has a suffix but the sheet has no row for it. The bare en_ row exists and is still
    // not used as a fallback.
    c->setElementIndex(3);
    EXPECT_FALSE(c->getReplacementAbility(&out, base, 3));
    c->setElementIndex(15);
    EXPECT_TRUE(c->getReplacementAbility(&out, base, 3));
    EXPECT_EQ(text(out), "en_");
    EXPECT_EQ(reports(), "");
}

// The limit is 2.0: a target at height 1.0 gives no replacement, one at 2.5 gives the air attack.
// Once the character itself is in the air, the air-to-air name is taken instead. Neither up nor
// airair has a row in this sheet, so success shows that the names are handed back without the
// existence check getReplacementAbility() makes. Without a target the answer is false even in the
// air.
TEST_F(AbilityNameTest, AirReplacementOnTheGroundAndInTheAir) {
    addSheet("r_bt_ability", {{"jump",
                               {{"sReplaceAirAttack", "up"},
                                {"sReplaceAirAir", "airair"},
                                {"u4YRgCheckType", "0"},
                                {"fYDistanceMax", "2.0"}}}});
    BattleChara* c = me();
    const db::BattleAbilityInfo jump = row("jump");
    FixedName out{};
    scene_.matrices[get(target_)->sceneObjectHandle] = at(0.0f, 1.0f, 3.0f);
    EXPECT_FALSE(c->getAirReplacement(&out, jump, target_));  // within reach: no candidate
    scene_.matrices[get(target_)->sceneObjectHandle] = at(0.0f, 2.5f, 3.0f);
    EXPECT_TRUE(c->getAirReplacement(&out, jump, target_));
    EXPECT_EQ(text(out), "up");
    scene_.inAir.insert(c->sceneObjectHandle);
    EXPECT_TRUE(c->getAirReplacement(&out, jump, target_));
    EXPECT_EQ(text(out), "airair");  // not looked up here
    EXPECT_FALSE(c->getAirReplacement(&out, jump, -1));
}

TEST_F(AbilityNameTest, ActionIdSelectionTypes) {
    addSheet("r_bt_ability", {{"t3", {{"u5ActSelType", "3"}, {"sActionId0", "a0"}, {"sActionId2", "a2"}, {"sActionId3", "a3"}}},
                              {"t8", {{"u5ActSelType", "8"}, {"sActionId1", "b1"}, {"sActionId3", "b3"}}},
                              {"t11", {{"u5ActSelType", "11"}, {"sActionId0", "c0"}, {"sActionId1", "c1"}, {"sActionId2", "c2"}}},
                              {"t12", {{"u5ActSelType", "12"}, {"sActionId0", "d0"}, {"sActionId1", "d1"}, {"sActionId3", "d3"}}},
                              {"t1", {{"u5ActSelType", "1"}}},
                              {"t1one", {{"u5ActSelType", "1"}, {"sActionId2", "e2"}}},
                              {"t6", {{"u5ActSelType", "6"}, {"sActionId0", "f0"}, {"sActionId1", "f1"}}}});
    BattleChara* c = me();
    Gf::randomSeedAll(7);
    FixedName ids[4];
    // The last index takes four bits from bit 20 of the same word that holds the chain count, so
    // writing motionWord as a whole resets both.
    const auto lastIndex = [&] { return std::int32_t(c->motionWord >> 20 & 0xf); };

    // Type 3 steps from the last index, the cyclic scan skipping the empty id 1.
    c->setLastActionIndex(0);
    // From index 0 the next id, 1, is empty, so the scan stops at 2; the second call moves on to
    // 3.
    ASSERT_EQ(c->chooseActionIds(ids, row("t3"), 4), 1);
    EXPECT_EQ(text(ids[0]), "a2");
    EXPECT_EQ(lastIndex(), 2);
    ASSERT_EQ(c->chooseActionIds(ids, row("t3"), 4), 1);
    EXPECT_EQ(text(ids[0]), "a3");

    // Type 8 never repeats the last index while it has another id.
    for (int i = 0; i < 20; ++i) {
        const std::int32_t before = lastIndex();
        ASSERT_EQ(c->chooseActionIds(ids, row("t8"), 4), 1);
        // With only ids 1 and 3 filled, the answer is forced once the last index is one of them:
        // after 1 comes b3, after 3 comes b1. For any other last index the name is compared with
        // itself, which accepts either.
        EXPECT_EQ(text(ids[0]), before == 1 ? "b3" : before == 3 ? "b1" : text(ids[0]));
        EXPECT_NE(lastIndex(), before);
    }

    // Type 11 below index 2 draws 2 or 3 and falls back to 2 when id 3 is empty.
    for (int i = 0; i < 20; ++i) {
        c->setLastActionIndex(0);
        ASSERT_EQ(c->chooseActionIds(ids, row("t11"), 4), 1);
        EXPECT_EQ(text(ids[0]), "c2");
        ASSERT_EQ(c->chooseActionIds(ids, row("t11"), 4), 1);  // now at 2: 0 or 1
        EXPECT_TRUE(text(ids[0]) == "c0" || text(ids[0]) == "c1");
    }

    // Type 12 copies in order up to the first empty id and the capacity.
    EXPECT_EQ(c->chooseActionIds(ids, row("t12"), 4), 2);
    EXPECT_EQ(text(ids[0]), "d0");
    EXPECT_EQ(text(ids[1]), "d1");
    EXPECT_EQ(c->chooseActionIds(ids, row("t12"), 1), 1);

    // Type 1 with no id answers nothing and leaves the index; with one id, that one.
    c->setLastActionIndex(5);
    EXPECT_EQ(c->chooseActionIds(ids, row("t1"), 4), 0);
    EXPECT_EQ(lastIndex(), 5);
    EXPECT_EQ(c->chooseActionIds(ids, row("t1one"), 4), 1);
    EXPECT_EQ(text(ids[0]), "e2");
    EXPECT_EQ(lastIndex(), 2);

    // Types 4..7 restart at 0 after a chain start.
    c->setLastActionIndex(1);
    // Flag 35 marks the chain start. With it the index goes from 1 back to 0 and gives f0; without
    // it the same starting index gives f1.
    c->setFlag(35);
    EXPECT_EQ(c->chooseActionIds(ids, row("t6"), 4), 1);
    EXPECT_EQ(text(ids[0]), "f0");
    EXPECT_EQ(lastIndex(), 0);
    c->clearFlag(35);
    c->setLastActionIndex(1);
    EXPECT_EQ(c->chooseActionIds(ids, row("t6"), 4), 1);
    EXPECT_EQ(text(ids[0]), "f1");
}

// Only three and one can be drawn, with weights 3 and 1, so the shares are 3/4 and 1/4. The entry
// other has the largest weight, but its kind keeps it out, and norow has no row. Had either weight
// entered the sum, both shares would fall far below the expected values.
TEST_F(AbilityNameTest, WeightedChoiceGivesEachEntryItsWeightsShare) {
    addSheet("r_bt_ability", {{"zero", {{"u8AbilityKind", "3"}}},
                              {"three", {{"u8AbilityKind", "4"}}},
                              {"one", {{"u8AbilityKind", "13"}}},
                              {"other", {{"u8AbilityKind", "2"}}}});
    learn({{"zero", 0}, {"three", 3}, {"one", 1}, {"other", 50}, {"norow", 9}});
    BattleChara* c = me();
    Gf::randomSeedAll(12345);
    std::map<std::string, int> seen;
    captureReports();
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) ++seen[text(c->chooseWeightedAbility())];
    EXPECT_EQ(seen.count("zero"), 0u);
    EXPECT_EQ(seen.count("other"), 0u);
    EXPECT_EQ(seen.count("norow"), 0u);
    EXPECT_EQ(seen.count(""), 0u);
    // Over 4000 draws the standard deviation of a share is about 0.007, so 0.03 leaves more than
    // four of them, yet a wrong total would still show.
    EXPECT_NEAR(double(seen["three"]) / kDraws, 0.75, 0.03);
    EXPECT_NEAR(double(seen["one"]) / kDraws, 0.25, 0.03);
    // The missing row is reported once per choice.
    EXPECT_EQ(count(reports(), "アビリティID<norow>がbt_ablity.xlsに存在しません。"), std::size_t(kDraws));

    // All weights 0: nothing is chosen.
    learn({{"zero", 0}, {"three", 0}});
    EXPECT_TRUE(c->chooseWeightedAbility().isEmpty());
}

// Some kinds depend on more than their number. Kinds 3 and 5 sound only on the character itself,
// and kind 6 gives 10 on a foe, 11 on itself and nothing on a friend. Flag 101 switches kind 4
// from 8 to 6 and kind 5 from 9 to 7, and flag 93 silences kind 15. Kinds 0 and 23 stay silent
// without a report, unlike 2 and 9.
TEST_F(AbilityNameTest, SoundCuesByKind) {
    std::vector<Row> rows;
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 17, 22, 23})
        rows.push_back({("s" + std::to_string(kind)).c_str(), {{"u8AblSndKind", std::to_string(kind)}}});
    addSheet("r_bt_ability", rows);
    BattleChara* c = me();
    // Shares the first argument 1 with the tested character, which makes it a friend; the target
    // was made with 0 and is the foe.
    const std::int32_t friendOf = chara(1, 1.0f, 0.0f);
    struct Case {
        int kind;
        std::int32_t target;  // 0 foe, 1 self, 2 friend
        bool flag101, flag93;
        std::vector<std::int32_t> want;
    } cases[] = {
        {0, 0, false, false, {}},   {1, 0, false, false, {6}},  {3, 1, false, false, {7}},
        {3, 0, false, false, {}},   {4, 0, true, false, {6}},   {4, 0, false, false, {8}},
        {5, 0, false, false, {}},   {5, 1, true, false, {7}},   {5, 1, false, false, {9}},
        {6, 1, false, false, {11}}, {6, 2, false, false, {}},   {6, 0, false, false, {10}},
        {7, 0, false, false, {12}}, {8, 0, false, false, {19}}, {10, 0, false, false, {25}},
        {15, 0, false, false, {17}}, {15, 0, false, true, {}},  {17, 0, false, false, {32}},
        {22, 0, false, false, {37}}, {23, 0, false, false, {}},
    };
    for (const Case& k : cases) {
        // Both flags are written for every case, set or cleared, because all cases share one
        // character and a flag left on would change the next cue.
        k.flag101 ? c->setFlag(101) : c->clearFlag(101);
        k.flag93 ? c->setFlag(93) : c->clearFlag(93);
        const std::int32_t target = k.target == 0 ? target_ : k.target == 1 ? me_ : friendOf;
        c->playAbilitySound(row(("s" + std::to_string(k.kind)).c_str()), target);
        EXPECT_EQ(cues(), k.want) << "kind " << k.kind << " target " << k.target;
    }
    captureReports();
    c->playAbilitySound(row("s9"), target_);
    EXPECT_EQ(count(reports(), "アビリティのサウンド種別が不正です。<9>"), 1u);
    c->playAbilitySound(row("s2"), target_);
    EXPECT_EQ(count(reports(), "アビリティのサウンド種別が不正です。<2>"), 1u);
    EXPECT_TRUE(cues().empty());
}

// Follows one gauge through the checks. The gauge is stored in hundredths and costs in whole
// points, so 3000 is 30 points; with 20 reserved, 10 are left to spend. The three questions
// differ: canPayAbility() looks at the gauge, canUseAbility() at whether the ability is learned
// and not blocked, and canExecuteAbility() also needs the cost to be covered.
TEST_F(AbilityNameTest, CostsUsabilityAndPayment) {
    addSheet("r_bt_ability", {{"c15", {{"u8AbilityKind", "3"}, {"i17QvtCount", "15"}}},
                              {"hot", {{"u8AbilityKind", "3"}, {"i17QvtCount", "15"}, {"u1QvtOverHeat", "1"}}},
                              {"all", {{"u8AbilityKind", "3"}, {"i17QvtCount", "-1"}}},
                              {"free", {{"u8AbilityKind", "1"}, {"i17QvtCount", "40"}}},
                              {"pain", {{"u8AbilityKind", "3"}, {"u1TgPain", "1"}, {"u1AIWanderFlag", "1"},
                                        {"u4AblType", "5"}, {"i16KeepVal", "100"}}}});
    BattleChara* c = me();
    c->maxQvt = 10000;
    c->qvt = 3000;
    c->abilityQueue.reservedQvt = 20;
    EXPECT_FALSE(c->canPayAbility(row("c15"), 0));
    // Costs the same 15 as c15, which was just refused; the overheat column alone lets it through
    // with 10 points left.
    EXPECT_TRUE(c->canPayAbility(row("hot"), 0));
    // The second argument shifts the cost: 15 - 5 = 10 equals what is left, and an exact match is
    // enough.
    EXPECT_TRUE(c->canPayAbility(row("c15"), -5));
    c->setFlag(20);  // Qvt is free
    EXPECT_TRUE(c->canPayAbility(row("c15"), 0));
    c->clearFlag(20);
    c->setFlag(148);  // the shared gauge has no allowance yet
    EXPECT_FALSE(c->canPayAbility(row("hot"), 0));
    c->clearFlag(148);

    EXPECT_EQ(c->getAbilityCost(name("c15")), 15);
    // A count of -1 stands for the full gauge, 10000 / 100 = 100, not for the 30 points held.
    EXPECT_EQ(c->getAbilityCost(name("all")), 100);
    // The row has a count of 40, but its kind is 1 and the cost is 0.
    EXPECT_EQ(c->getAbilityCost(name("free")), 0);
    EXPECT_EQ(c->getAbilityCost(name("norow")), 0);

    learn({{"c15", 10}, {"pain", 10}});
    EXPECT_TRUE(c->canUseAbility(name("pain")));
    EXPECT_EQ(c->getAbilityWanderFlag(name("pain")), 1);
    EXPECT_EQ(c->getAbilityWanderFlag(name("hot")), 0);  // not learned
    // Flag 63 blocks the ability whose u1TgPain is set and leaves c15 usable.
    c->setFlag(63);
    EXPECT_FALSE(c->canUseAbility(name("pain")));
    EXPECT_TRUE(c->canUseAbility(name("c15")));
    c->clearFlag(63);
    EXPECT_FALSE(c->canUseAbility(name("hot")));
    EXPECT_FALSE(c->canExecuteAbility(name("c15")));  // 30 - 20 < 15
    c->abilityQueue.reservedQvt = 0;
    // With nothing reserved, all 30 points count and cover the 15.
    EXPECT_TRUE(c->canExecuteAbility(name("c15")));

    c->currentAbilityName = name("pain");
    EXPECT_EQ(c->getCurrentAbilityType(), 5);
    // A current name without a row gives type 0 rather than keeping the 5 read before.
    c->currentAbilityName = name("norow");
    EXPECT_EQ(c->getCurrentAbilityType(), 0);
}

}  // namespace
}  // namespace vireo::battle::test
