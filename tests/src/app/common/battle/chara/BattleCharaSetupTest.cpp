// A battle character's set-up over spec, ability and constant rows written by vireo-pack's
// sheet writer, and party members made through the party manager's own operations: the spec's
// parameters and hit points on each path, the difficulty factors, standing positions, the
// learned tables and the spec script lookup.
#include <app/common/battle/chara/BattleAngelControl.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/scene/api/SceneApi.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using db::test::name;
using db::test::Row;

// The battle's test double for its services. Each answer comes from a public field that a test
// sets before the call reading it, and the defaults (kind 0, percent 100, no bits, factor 1.0,
// model loaded) describe a plain battle with nothing special.
class SetupServices : public BattleServices {
public:
    // Returns true whatever the fields hold, so a battle condition is always present; a test
    // changes its effect through the three values, mainly reducedStart.
    bool battleCondition(std::int32_t* kind, std::int32_t* percent, std::uint32_t* bits) override {
        *kind = conditionKind, *percent = conditionPercent, *bits = reducedStart;
        return true;
    }
    bool scriptClassLoaded(const char* path) override { return loaded.count(path) != 0; }
    // Records the call instead of running a script: path, "#" and event number, such as
    // "btl/charaspec/s01#2". The last argument is dropped, so a test can't check it here.
    void callSpecScriptEvent(const char* path, std::int32_t event, std::int32_t) override {
        events.push_back(std::string(path) + "#" + std::to_string(event));
    }
    std::int32_t conditionKind = 0;
    std::int32_t conditionPercent = 100;
    std::uint32_t reducedStart = 0;
    // Writes at most capacity entries and returns how many were written, not how many exist.
    // Entries past the capacity are left out without a sign.
    std::int32_t castEntries(BattleCastEntry* out, std::int32_t capacity) override {
        std::int32_t n = 0;
        for (const BattleCastEntry& e : entries)
            if (n < capacity) out[n++] = e;
        return n;
    }
    // The outputs are written even when the answer is false; kind 0 means there is no finish
    // condition.
    bool sceneFinishCondition(std::int32_t, std::int32_t* kind, std::int32_t* argument, FixedName* entry) override {
        *kind = finishKind, *argument = 0, *entry = finishEntry;
        return finishKind != 0;
    }
    bool modelLoaded(const FixedName&) override { return modelIsLoaded; }
    float bossHpFactor() override { return daily; }
    float daily = 1.0f;
    std::set<std::string> loaded;
    std::vector<std::string> events;
    std::vector<BattleCastEntry> entries;
    std::int32_t finishKind = 0;
    FixedName finishEntry{};
    bool modelIsLoaded = true;
};

// Base of all the tests here. It holds the services object and borrowed pointers to the battle and
// the party manager, both of which TearDown destroys.
class BattleCharaSetupTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The rows carry only the columns a test relies on. "wolf" names one ability, one auto
        // ability and one name found in neither table; "ogre" lists the same arm twice and a tail;
        // "broken" refers to a part spec that has no row. Changing a number here changes the
        // expected values in several tests.
        addSheet("r_bt_chspec",
                 {{"wolf", {{"u24MaxHp", "100"}, {"u12MaxQvt", "3"}, {"u16StatusStr", "40"}, {"u16StatusMgk", "7"},
                            {"u12KeepVal", "50"}, {"u8Rank", "10"}, {"u8StatusDef4", "30"},
                            {"i10ElemDefExVal2", "101"}, {"sAbility0", "bite"}, {"sAbility1", "tough"},
                            {"sAbility2", "nothing"}}},
                  {"giant", {{"u24MaxHp", "999999"}, {"u12MaxQvt", "3"}}},
                  {"tiny", {{"u24MaxHp", "1"}, {"u8Rank", "0"}}},
                  {"steady", {{"u24MaxHp", "100"}, {"u1DailyAdjust", "1"}}},
                  {"s01spec", {{"u24MaxHp", "100"}, {"sScriptId", "s01"}}},
                  {"longspecname_15", {{"u24MaxHp", "100"}, {"sScriptId", "longscript_15ch"}}},
                  {"hero", {{"u24MaxHp", "1000"}, {"u12MaxQvt", "3"}, {"u6PcKind", "2"}}},
                  {"hero2", {{"u24MaxHp", "400"}, {"u12MaxQvt", "3"}, {"u6PcKind", "2"}}},
                  {"ogre", {{"u24MaxHp", "900"}, {"u4PartCharKind", "1"}, {"s16PartCharSpec1", "ogre_arm"},
                            {"s8PartCharSpec2", "ogre_arm"}, {"s8PartCharSpec3", "ogre_tail"}}},
                  {"ogre_np", {{"u24MaxHp", "900"}, {"u4PartCharKind", "1"}, {"u1NoInitPart", "1"},
                               {"s16PartCharSpec1", "ogre_arm"}}},
                  {"ogre_arm", {{"u24MaxHp", "200"}, {"u4PartCharKind", "2"}}},
                  {"ogre_tail", {{"u24MaxHp", "150"}, {"u4PartCharKind", "3"}}},
                  {"broken", {{"u24MaxHp", "10"}, {"s16PartCharSpec1", "missing_part"}}},
                  {"m121", {{"u24MaxHp", "10"}}},
                  {"m122", {{"u24MaxHp", "10"}}}});
        addSheet("r_bt_ability", {{"bite", {}}, {"slash", {}}});
        addSheet("r_btautoablty", {{"tough", {{"u9AutoAblKind", "40"}}}});
        // The enemy hit point rates: 0.5 for easy, 2.0 for hard. The table test for enemy hit
        // points writes this sheet again with its own values.
        addSheet("r_bt_const", {{"fEEnemyHpRate", {{"ffVal", "0.5"}}},
                                {"fHEnemyHpRate", {{"ffVal", "2.0"}}},
                                {"f3TeamBtHpArg", {{"ffVal", "5.0"}}},
                                {"i3TeamBtHp", {{"ffVal", "0"}}}});
        // All three members use the "hero" spec, so each starts from a maximum of 1000 hit points.
        addSheet("r_party", {Row{"p_hy", {{"sBattleCharaSpecId", "hero"}}}, Row{"p_ma", {{"sBattleCharaSpecId", "hero"}}},
                             Row{"p_pe", {{"sBattleCharaSpecId", "hero"}}}});
        db::DatabasePartyManager::createInstance();
        party_ = db::DatabasePartyManager::instance();
        // The services are installed before the battle is created and removed only after it is
        // destroyed, so they are there for the battle's whole life, including the release of its
        // characters.
        setBattleServices(&services_);
        battle_ = createBattleMain();
    }
    void TearDown() override {
        if (BattleMain::instance() != nullptr) destroyBattleMain();
        setBattleServices(nullptr);
        // Only some tests create the database character manager or the configuration themselves.
        // Destroying both here keeps them from reaching the next test, even when an ASSERT ends a
        // test early.
        db::testing::destroyCharaManager();
        db::DatabasePartyManager::destroyInstance();
        db::DatabaseConfig::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Makes an empty character that has a group but no spec yet. The group has to be set before
    // applySpec, because the set-up treats groups differently (the day's factor, for one). The
    // battle owns the character: the pointer is good until releaseBattleChara, releaseAllCharas or
    // the battle's end.
    BattleChara* make(std::int32_t group) {
        BattleChara* c = BattleMain::getBattleObject(battle_->createBattleChara())->asBattleChara();
        c->setGroup(group);
        return c;
    }
    // Party members in battle order; the first leads.
    std::vector<std::int32_t> members(std::int32_t count) {
        // Three names, so count may be 0 to 3; a larger one would read past the array.
        const char* names[] = {"p_hy", "p_ma", "p_pe"};
        std::vector<std::int32_t> handles;
        db::DatabaseParty* party = party_->currentParty();
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t h = party_->addMember(name(names[i]));
            // A member joins the party first and its battle line-up second. These are EXPECT
            // checks because ASSERT returns without a value and can't be used in a function that
            // returns one.
            EXPECT_TRUE(party->addMember(h));
            EXPECT_TRUE(party->addBattleMember(h));
            handles.push_back(h);
        }
        // With no members there is no handles[0] to lead, so the leader is left unset.
        if (count > 0) {
            EXPECT_TRUE(party->setLeader(handles[0]));
        }
        return handles;
    }
    // Makes a group 0 character and registers it at a position. Registration is what picks the
    // party member, and it may change the position, so callers read the result with
    // getStandingPosition. Call members() first, or there is no member to find.
    BattleChara* registered(std::int32_t position, const char* spec = "hero") {
        BattleChara* c = make(0);
        BattleMemberInfo info;
        info.group = 0;
        info.standingPosition = position;
        info.specName = name(spec);
        c->registerBattleMember(info);
        return c;
    }
    SetupServices services_;
    BattleMain* battle_ = nullptr;
    db::DatabasePartyManager* party_ = nullptr;
};

TEST_F(BattleCharaSetupTest, AnEnemyTakesItsSpecsValues) {
    BattleChara* c = make(1);
    // Type -1 is the plain first set-up: full hit points and no use of the ratio fields.
    ASSERT_TRUE(c->applySpec(name("wolf"), -1, 0));
    EXPECT_EQ(c->getMaxHp(), 100);
    EXPECT_EQ(c->getHp(), 100);
    EXPECT_EQ(c->startHp, 100);
    EXPECT_EQ(c->param.getValue(5, kLayerValue), 40);
    EXPECT_EQ(c->param.getValue(6, kLayerValue), 7);
    EXPECT_EQ(c->param.getValue(11, kLayerValue), 50);
    // Parameter 3 holds the maximum in hundredths: the row's 3 becomes 300, while the queue's
    // limit below is back in whole points, 300 / 100 = 3.
    EXPECT_EQ(c->param.getValue(3, kLayerValue), 300);
    EXPECT_EQ(c->abilityQueue.qvtLimit, 3);
    EXPECT_EQ(c->param.getValue(28, kLayerBase), 30);  // status 25 ("u8StatusDef4") on parameter 28
    EXPECT_EQ(c->param.getElementClass(2), 1);
    EXPECT_EQ(c->currentSpecName, name("wolf"));
    EXPECT_EQ(c->specRank, 10);
    // A name without a spec row is refused by the return value.
    EXPECT_FALSE(c->applySpec(name("ghost"), -1, 0));
}

// Each case gives the reduced-start bits, a constant and a difficulty, and expects both current
// and maximum hit points. A reduced start lowers only the current value; the difficulty rate
// changes the maximum and the character starts full on it.
TEST_F(BattleCharaSetupTest, EnemyHitPointsOnEachPath) {
    struct Case {
        const char* what;
        const char* spec;
        std::uint32_t reducedStart;
        // The value written to "f3TeamBtHpArg", not the spec's own rank. The two are multiplied to
        // give the percentage p.
        float rank;
        // 0 is easy, 1 normal, 2 hard.
        std::int32_t difficulty;
        std::int32_t hp;
        std::int32_t maxHp;
    };
    // Traced: "wolf" has rank 10, so 10 x 5.0 = 50 percent of 100 is 50. With 10.0 it is 100
    // percent, so 100. "tiny" has rank 0, so 0 percent of 1 is 0, which is raised to 1 so that
    // nobody starts dead. Easy gives 100 x 0.5 = 50 and hard 100 x 2.0 = 200, for maximum and
    // current alike.
    const Case cases[] = {
        {"reduced start p = 50", "wolf", 1, 5.0f, 1, 50, 100},
        {"reduced start p = 100 is full", "wolf", 2, 10.0f, 1, 100, 100},
        {"a result below 1 gives 1", "tiny", 1, 1.0f, 1, 1, 1},
        {"easy halves the maximum", "wolf", 0, 0.0f, 0, 50, 50},
        {"hard doubles it", "wolf", 0, 0.0f, 2, 200, 200},
        {"normal leaves it", "wolf", 0, 0.0f, 1, 100, 100},
    };
    db::DatabaseConfig::createInstance();
    for (const Case& k : cases) {
        // Difficulty, bits and constants must all be in place before applySpec, which works out
        // the hit points during the call.
        db::DatabaseConfig::instance()->setValue(db::kConfigDifficultyKey, k.difficulty);
        services_.reducedStart = k.reducedStart;
        addSheet("r_bt_const", {{"f3TeamBtHpArg", {{"ffVal", std::to_string(k.rank)}}},
                                {"fEEnemyHpRate", {{"ffVal", "0.5"}}},
                                {"fHEnemyHpRate", {{"ffVal", "2.0"}}}});
        BattleChara* c = make(1);
        // p = the spec's rank ("wolf" 10, "tiny" 0) x "f3TeamBtHpArg".
        ASSERT_TRUE(c->applySpec(name(k.spec), -1, 0)) << k.what;
        EXPECT_EQ(c->getMaxHp(), k.maxHp) << k.what;
        EXPECT_EQ(c->getHp(), k.hp) << k.what;
        // Released in each round so that the cases don't pile up characters in the one battle they
        // share.
        battle_->releaseBattleChara(c->getHandle());
    }
}

TEST_F(BattleCharaSetupTest, TheDaysFactorScalesEnemiesWhoseSpecDoesNotOptOut) {
    services_.daily = 1.5f;
    const struct {
        const char* spec;
        std::int32_t group;
        // 100 x 1.5 = 150 for a plain enemy. "steady" has u1DailyAdjust set and stays at 100, and
        // so does group 0, the party's side, even with the same "wolf" spec.
        std::int32_t maxHp;
    } cases[] = {{"wolf", 1, 150}, {"steady", 1, 100}, {"wolf", 0, 100}};
    for (const auto& k : cases) {
        BattleChara* c = make(k.group);
        ASSERT_TRUE(c->applySpec(name(k.spec), -1, 0)) << k.spec;
        EXPECT_EQ(c->getMaxHp(), k.maxHp) << k.spec << " group " << k.group;
        battle_->releaseBattleChara(c->getHandle());
    }
}

// The type passed to applySpec decides whether the new hit points follow the stored ratio (types
// 0, 1, 4 and 5 here) or start full (2 and 6). The ratio is ratioHp / ratioMaxHp applied to the
// new maximum.
TEST_F(BattleCharaSetupTest, SpecChangesKeepTheRatiosOrStartAgain) {
    struct Case {
        std::int32_t type;
        std::int32_t ratioHp;
        std::int32_t ratioMaxHp;
        std::int32_t hp;
    };
    // With a maximum of 999999, type 0 computes 999999 x 999998 / 999999. The product is near
    // 10^12, far beyond 32 bits, so the multiplication has to be done in 64. Type 1 gives 499999.5
    // and expects 500000, so the fraction is not cut off. Type 3 has a ratio maximum of 0, which
    // must lead to full hit points and not to a division by zero.
    const Case cases[] = {
        {0, 999998, 999999, 999998},  // 64-bit product
        {1, 1, 2, 500000},
        {3, 0, 0, 999999},  // no snapshot: full
        {4, 1, 999999, 1},
        {5, 999999, 999999, 999999},
        {2, 1, 2, 999999},  // full set-up on the same spec
        {6, 1, 2, 999999},
    };
    for (const Case& k : cases) {
        BattleChara* c = make(2);
        ASSERT_TRUE(c->applySpec(name("giant"), -1, 0));
        // The ratio fields are filled by hand between the two calls, in place of a snapshot taken
        // from a real fight. They have to come after the first applySpec and before the second,
        // which reads them.
        c->ratioHp = k.ratioHp;
        c->ratioMaxHp = k.ratioMaxHp;
        c->ratioQvt = 1;
        // A case without a snapshot has none for the second ratio either, so this maximum is 0
        // along with the hit points' one.
        c->ratioMaxQvt = k.ratioMaxHp == 0 ? 0 : 2;
        ASSERT_TRUE(c->applySpec(name("giant"), k.type, 0));
        EXPECT_EQ(c->getHp(), k.hp) << k.type;
        battle_->releaseBattleChara(c->getHandle());
    }
}

TEST_F(BattleCharaSetupTest, StandingPositionsOfPartyMembers) {
    const std::vector<std::int32_t> three = members(3);
    BattleChara* a = registered(1);
    EXPECT_EQ(a->getStandingPosition(), 1);
    // The position is the index into the party's battle order: position 1 is the second member
    // added.
    EXPECT_EQ(a->memberRecord, three[1]);
    EXPECT_EQ(a->testFlag(163), 0);
    captureReports();
    BattleChara* b = registered(1);
    EXPECT_EQ(b->getStandingPosition(), 0);  // moved to the first free position
    EXPECT_NE(reports().find("同じ立ち位置でバトルメンバー登録があったため、強制書き換えしました"), std::string::npos);
    // The member record follows the final position, not the requested one. Moving from 1 to 0
    // makes this character the leader's, which is why the flags and the style set appear on it and
    // not on the first.
    EXPECT_EQ(b->memberRecord, three[0]);
    EXPECT_EQ(b->testFlag(163), 1);  // the leader: flag 163 and a style set
    EXPECT_EQ(b->testFlag(1), 1);
    EXPECT_NE(b->styleParam, nullptr);
    EXPECT_EQ(a->styleParam, nullptr);
    // Position 2 is still free, so the request is granted as it is; the next request for 2 finds
    // positions 0, 1 and 2 all in use.
    BattleChara* c = registered(2);
    EXPECT_EQ(c->getStandingPosition(), 2);
    BattleChara* d = registered(2);  // all three taken: the position stays
    EXPECT_EQ(d->getStandingPosition(), 2);
}

// Both queue numbers come from parameter 3: the limit is the maximum / 100, and the capacity is
// the maximum / 1000 rounded down and held to 16.
TEST_F(BattleCharaSetupTest, TheQueueFollowsThePartyMembersQvtMaximum) {
    struct Case {
        std::int32_t maxQvt;  // parameter 3: whole points x 100
        std::int32_t limit;
        std::int32_t capacity;
        bool noRoleLimit = false;  // the developer option sets the maximum to 6000
    };
    // Traced: 3500 gives 35 and 3, and 9900 gives 99 and 9, as the rest is cut off. 30000 gives a
    // limit of 300 but would give a capacity of 30, so 16 is used. With the developer option the
    // member's 30000 is replaced by 6000, giving 60 and 6.
    const Case cases[] = {{3500, 35, 3}, {9900, 99, 9}, {16000, 160, 16}, {30000, 300, 16}, {30000, 60, 6, true}};
    const std::vector<std::int32_t> one = members(1);
    db::DatabasePartyMember* member = party_->getMember(one[0]);
    ASSERT_NE(member, nullptr);
    for (const Case& k : cases) {
        // Written to the member's own record, which registration reads; the "hero" row says 3 and
        // plays no part in the expected numbers.
        member->setParam(3, k.maxQvt);
        // The option is global, so it is on only while registration runs and is switched off
        // before the checks. The checks still see its effect because the character keeps the
        // values it was given.
        setDebugOptionBits(kDebugBattleQvtWord, kDebugNoAbilityRoleLimitSwitch, k.noRoleLimit);
        BattleChara* c = registered(0);
        setDebugOptionBits(kDebugBattleQvtWord, kDebugNoAbilityRoleLimitSwitch, false);
        EXPECT_EQ(c->maxQvt, k.noRoleLimit ? 6000 : k.maxQvt) << k.maxQvt;
        EXPECT_EQ(c->abilityQueue.qvtLimit, k.limit) << k.maxQvt;
        EXPECT_EQ(c->abilityQueue.capacity, k.capacity) << k.maxQvt;
        EXPECT_EQ(c->abilityQueue.stock.limit, k.capacity) << k.maxQvt;
        // The leader's requests are forced.
        EXPECT_EQ(c->abilityQueue.uncheckedReserve, 1) << k.maxQvt;
        battle_->releaseBattleChara(c->getHandle());
    }
}

TEST_F(BattleCharaSetupTest, APartyOfOneAndStoredHitPoints) {
    const std::vector<std::int32_t> one = members(1);
    db::DatabasePartyMember* member = party_->getMember(one[0]);
    ASSERT_NE(member, nullptr);
    // A precondition for the rest: the member took its maximum from the "hero" row, so a later
    // 1000 is known to be the full value.
    ASSERT_EQ(member->getHpMax(), 1000);
    // A party member enters with the hit points stored in its record and is not filled up as an
    // enemy is.
    member->setHp(1);
    BattleChara* c = registered(2);
    EXPECT_EQ(c->getStandingPosition(), 0);  // unmatched: the one member's place
    EXPECT_EQ(c->getMaxHp(), 1000);
    EXPECT_EQ(c->getHp(), 1);
    // A smaller maximum keeps at least 1.
    member->setParam(1, 400);
    ASSERT_TRUE(c->applySpec(name("hero"), -1, 0));
    EXPECT_EQ(c->getMaxHp(), 400);
    EXPECT_EQ(c->getHp(), 1);
}

TEST_F(BattleCharaSetupTest, AnEnemyMemberRecordLearnsItsSpecsAbilities) {
    BattleChara* c = make(1);
    BattleMemberInfo info;
    info.group = 1;
    info.specName = name("wolf");
    // Two bits set at once; the flags checked below are expected for the pair, so this test
    // doesn't tell which bit sets which flag.
    info.flags = 1u | 16u;
    c->registerBattleMember(info);
    EXPECT_EQ(c->testFlag(71), 1);
    EXPECT_EQ(c->testFlag(92), 1);
    EXPECT_EQ(c->testFlag(76), 1);
    EXPECT_EQ(c->testFlag(87), 1);
    // No party member stands behind an enemy, so the record handle is -1.
    EXPECT_EQ(c->memberRecord, -1);
    EXPECT_EQ(c->getStandingPosition(), -1);  // 0xf: no position
    EXPECT_EQ(c->getMaxHp(), 100);
    // The three names in the "wolf" row are sorted by the sheet that defines them: "bite" is an
    // ability, "tough" an auto ability, and "nothing" counts in neither table.
    EXPECT_EQ(c->learnedCount, 1);
    EXPECT_EQ(c->learnedAutoCount, 1);
    EXPECT_EQ(c->entryKind, 0);
    // The same info is used again with only the spec changed. "hero" has u6PcKind 2, which becomes
    // entryKind; "wolf" leaves the column out and gives 0.
    BattleChara* kind2 = make(1);
    info.specName = name("hero");
    kind2->registerBattleMember(info);
    EXPECT_EQ(kind2->entryKind, 2);
}

TEST_F(BattleCharaSetupTest, ABodyPartHasItsOwnDatabaseCharacter) {
    // A part registers a database character under its own name, so this manager must exist before
    // setupAsPart runs.
    db::DatabaseCharaManager::createInstance();
    BattleChara* parent = make(5);
    BattleChara* part = make(0);
    // Part number 3, spec "wolf", argument 6. The part was made in group 0 and has to leave it for
    // its parent's group, 5.
    ASSERT_TRUE(part->setupAsPart(*parent, 3, name("wolf"), 6));
    char text[16];
    // The name is built from the low 16 bits of the part's battle handle and its part number,
    // which keeps parts of different handles apart. At most it is 4 + 5 + 2 = 11 characters, so it
    // fits the buffer.
    std::snprintf(text, sizeof text, "#bt.%d.3", int(part->getHandle() & 0xffff));
    db::DatabaseCharaHandle found = db::acquireChara(nullptr, name(text));
    ASSERT_FALSE(found.isEmpty()) << text;
    EXPECT_EQ(db::getCharaBattleHandle(found), part->getHandle());
    // The lookup took a handle of its own. It is given back here, or it could keep the database
    // character alive and the last check would find it after the part is gone.
    db::releaseChara(found);
    EXPECT_EQ(part->getGroup(), 5);
    EXPECT_EQ(part->getParentHandle(), parent->getHandle());
    EXPECT_EQ(part->partArg, 6);
    EXPECT_EQ(part->memberRecord, -1);
    EXPECT_EQ(part->getMaxHp(), 100);
    EXPECT_EQ(part->learnedCount, 1);
    battle_->releaseBattleChara(part->getHandle());
    EXPECT_TRUE(db::acquireChara(nullptr, name(text)).isEmpty());  // released with the part
}

TEST_F(BattleCharaSetupTest, LearnedTablesFromTheSpec) {
    BattleChara* c = make(1);
    ASSERT_TRUE(c->applySpec(name("wolf"), -1, 0));
    captureReports();
    // applySpec alone leaves the learned tables to this separate call; registration and
    // setupAsPart end up with them filled already.
    c->learnSpecAbilities();
    EXPECT_NE(reports().find("アビリティまたはオートアビリティに<nothing>がみつかりません"), std::string::npos);
    ASSERT_EQ(c->learnedCount, 1);
    ASSERT_EQ(c->learnedAutoCount, 1);
    EXPECT_EQ(c->learnedAbilities[0].name, name("bite"));
    EXPECT_EQ(c->learnedAbilities[0].sourceSlot, 10);
    EXPECT_EQ(c->learnedAutoAbilities[0].name, name("tough"));
    // The tables were sized by what the spec names, so there is no room for one more ability and
    // the answer is 0. An undefined name gives 0 as well; only the report tells the two apart.
    EXPECT_EQ(c->learnAbility(name("slash"), 0), 0);  // the table is full
    EXPECT_EQ(c->learnAbility(name("ghost"), 0), 0);
    EXPECT_NE(reports().find("アビリティ<ghost>が定義されていません"), std::string::npos);
    // New tables with room for three abilities and no auto abilities.
    c->allocateLearnedTables(3, 0);
    // Learned in the opposite order to the one expected, so the checks below fail if the sort does
    // nothing. "bite" comes before "slash" both by name and by sheet row.
    c->learnAbility(name("slash"), 0);
    c->learnAbility(name("bite"), 0);
    c->sortLearnedTables();
    EXPECT_EQ(c->learnedAbilities[0].name, name("bite"));
    EXPECT_EQ(c->learnedAbilities[1].name, name("slash"));
}

TEST_F(BattleCharaSetupTest, TheSpecScript) {
    BattleChara* c = make(1);
    // Only classes listed as loaded are found. The plain path is "btl/charaspec/" and the row's
    // sScriptId, "s01".
    services_.loaded = {"btl/charaspec/s01"};
    ASSERT_TRUE(c->applySpec(name("s01spec"), -1, 0));
    EXPECT_STREQ(c->specScriptPath, "btl/charaspec/s01");
    EXPECT_EQ(c->testFlag(52), 1);
    // Finding the script sends it exactly one event, number 2, during applySpec.
    ASSERT_EQ(services_.events.size(), 1u);
    EXPECT_EQ(services_.events[0], "btl/charaspec/s01#2");
    // Now only the second form is loaded, "btldlc/", the spec's name, "/charaspec/" and the script
    // id, so the lookup has to go on to it when the plain path isn't there.
    services_.loaded = {"btldlc/s01spec/charaspec/s01"};
    c->clearFlag(52);
    ASSERT_TRUE(c->applySpec(name("s01spec"), -1, 0));
    EXPECT_STREQ(c->specScriptPath, "btldlc/s01spec/charaspec/s01");
    // With nothing loaded neither path is found. Flag 52 isn't cleared by hand this time, so the
    // set-up itself must leave it off when there is no script.
    services_.loaded.clear();
    ASSERT_TRUE(c->applySpec(name("s01spec"), 2, 0));
    EXPECT_EQ(c->testFlag(52), 0);
    // The longest names still fit: 48 characters and the terminator.
    services_.loaded = {"btldlc/longspecname_15/charaspec/longscript_15ch"};
    ASSERT_TRUE(c->applySpec(name("longspecname_15"), -1, 0));
    EXPECT_STREQ(c->specScriptPath, "btldlc/longspecname_15/charaspec/longscript_15ch");
    EXPECT_EQ(c->testFlag(52), 1);
    // Neither form fits in 20 bytes: even the plain path needs 29 characters and a terminator. The
    // lookup must fail and leave an empty string, not a path cut short that could name another
    // script.
    char small[20];
    EXPECT_FALSE(BattleChara::findSpecScriptPath(small, sizeof small, "longspecname_15", "longscript_15ch"));
    EXPECT_STREQ(small, "");
}

TEST_F(BattleCharaSetupTest, StyleParametersSkipTheSetUpsOwn) {
    const std::vector<std::int32_t> one = members(1);
    BattleChara* c = registered(0);
    // Two values that the style set wouldn't give by chance. Parameter 9 is one of those the
    // set-up keeps for itself and must survive; parameter 5 belongs to the style set and must be
    // overwritten.
    c->param.setValue(9, kLayerBase, 77);
    c->param.setValue(5, kLayerBase, 12345);
    c->applyStyleParameters(0);
    EXPECT_EQ(c->param.getValue(9, kLayerBase), 77);  // kept
    EXPECT_NE(c->param.getValue(5, kLayerBase), 12345);
    BattleChara* enemy = make(1);
    enemy->param.setValue(5, kLayerBase, 12345);
    enemy->applyStyleParameters(0);  // no member: nothing
    EXPECT_EQ(enemy->param.getValue(5, kLayerBase), 12345);
}


// The cast from the battle's entries over sheet-4 rows.
class BattleCastSheetTest : public BattleCharaSetupTest {
protected:
    void SetUp() override {
        BattleCharaSetupTest::SetUp();
        db::DatabaseCharaManager::createInstance();  // parts have database characters of their own
    }
    // Builds one cast entry. Group 0 asks for party position 0; the other groups get 0x80, well
    // outside the party's positions 0 to 2. A test that needs position 1 changes the entry
    // afterwards.
    static BattleCastEntry entry(const char* spec, std::int32_t group, std::uint32_t entryFlags = 0) {
        BattleCastEntry e;
        e.member.group = group;
        e.member.standingPosition = group == 0 ? 0 : 0x80;
        e.member.specName = name(spec);
        e.entryFlags = entryFlags;
        return e;
    }
    // Collects the characters by walking the battle's chain. The tests index the result in order
    // of creation, parts right after their body. The pointers are a snapshot: one whose character
    // has been released must not be used again.
    std::vector<BattleChara*> cast() {
        std::vector<BattleChara*> out;
        for (BattleObject* o = battle_->charas.first; o != nullptr; o = o->chainNext) out.push_back(o->asBattleChara());
        return out;
    }
};

TEST_F(BattleCastSheetTest, MissingAndDirectlyEnteredSpecsAreReportedInTheirPass) {
    // One entry for each outcome: "wolf" is good and has the main enemy bit, "ghost" has no row,
    // "ogre_arm" is a part spec that may not enter by itself, and "broken" exists but names a part
    // that doesn't.
    services_.entries = {entry("wolf", 1, 1), entry("ghost", 1), entry("ogre_arm", 1), entry("broken", 5)};
    captureReports();
    battle_->createCast();
    const std::string text = reports();
    const auto at = [&](const char* what) { return text.find(what); };
    ASSERT_NE(at("バトルキャラスペック<ghost>が定義されていません。"), std::string::npos) << text;
    EXPECT_NE(at("バトルキャラスペック<missing_part>が定義されていません。"), std::string::npos);
    // An ASSERT, because find gives npos for a missing text. npos is the largest value, so the
    // order check below would pass even if this report had never been made.
    ASSERT_NE(at("バトルキャラスペック<ghost>がありません"), std::string::npos);
    EXPECT_NE(at("部位キャラスペック<ogre_arm>が直接エントリーされています。"), std::string::npos);
    // Every first-pass report comes before the second pass.
    EXPECT_LT(at("<missing_part>が定義されていません。"), at("<ghost>がありません"));
    const std::vector<BattleChara*> made = cast();
    // "wolf" and "broken" are made. A missing part costs "broken" only that part, not its place in
    // the cast.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->specHandle.getStoredName(), name("wolf"));
    EXPECT_TRUE(made[0]->hasMark(BattleChara::kMarkMainEnemy));
    EXPECT_FALSE(made[1]->hasMark(BattleChara::kMarkMainEnemy));
    EXPECT_EQ(battle_->enemyEntryCount, 2);
    EXPECT_EQ(battle_->playerHandle, -1);  // no party member
    // Every spec that exists has its enemy-information record, a missing one none.
    EXPECT_NE(battle_->augurRegistry.find(name("wolf")), nullptr);
    // The record depends on the spec row alone: "ogre_arm" was refused as an entry and still has
    // one.
    EXPECT_NE(battle_->augurRegistry.find(name("ogre_arm")), nullptr);
    EXPECT_EQ(battle_->augurRegistry.find(name("ghost")), nullptr);
    EXPECT_EQ(battle_->augurRegistry.find(name("missing_part")), nullptr);
}

TEST_F(BattleCastSheetTest, AParentSectionGetsItsPartsInOrder) {
    // Both bodies name part specs, but "ogre_np" has u1NoInitPart set. The expected five are
    // "ogre", its three parts, then "ogre_np".
    services_.entries = {entry("ogre", 5), entry("ogre_np", 1)};
    battle_->createCast();
    const std::vector<BattleChara*> made = cast();
    ASSERT_EQ(made.size(), 5u);
    BattleChara* body = made[0];
    EXPECT_TRUE(body->isPartKind1());
    // The index into linkHandles is the part number, and numbers start at 1. Part 2 repeats the
    // spec of part 1 and is still a part of its own with its own handle.
    for (std::int32_t i = 1; i <= 3; ++i) {
        BattleChara* part = made[std::size_t(i)];
        EXPECT_EQ(body->linkHandles[i], part->getHandle()) << i;
        EXPECT_EQ(part->parentHandle, body->getHandle());
        EXPECT_EQ(part->getPartNumber(), i);
        EXPECT_EQ(part->getGroup(), 5);
        // The kind comes from the part's spec: 2 for both arms, 3 for the tail.
        EXPECT_EQ(part->getPartKind(), i == 3 ? 3 : 2);
    }
    EXPECT_EQ(made[1]->getMaxHp(), 200);
    EXPECT_EQ(body->linkHandles[4], -1);
    // The no-parts flag leaves the second body alone.
    EXPECT_TRUE(made[4]->isPartKind1());
    EXPECT_EQ(made[4]->linkHandles[1], -1);
    // Parts count as well as bodies: 4 for "ogre" and 1 for "ogre_np".
    EXPECT_EQ(battle_->enemyEntryCount, 5);
    // A part revival for an empty slot makes the part again from the spec.
    battle_->releaseBattleChara(made[2]->getHandle());
    // Releasing a part also clears its slot in the body, which is what makes the slot empty for
    // the revival. made[2] is a stale pointer from here on.
    EXPECT_EQ(body->linkHandles[2], -1);
    const std::int32_t again = battle_->reviveSectionPart(body->getHandle(), 2);
    ASSERT_NE(again, -1);
    EXPECT_EQ(body->linkHandles[2], again);
    EXPECT_TRUE(BattleMain::getBattleChara(again)->isJoined());
}

TEST_F(BattleCastSheetTest, WithoutAPlayerMarkTheFirstPartySlotLeads) {
    // The members are added by hand and no leader is set, which members() would do.
    db::DatabaseParty* party = party_->currentParty();
    const char* names[] = {"p_hy", "p_ma"};
    for (const char* n : names) {
        const std::int32_t h = party_->addMember(name(n));
        ASSERT_TRUE(party->addMember(h));
        ASSERT_TRUE(party->addBattleMember(h));
    }
    BattleCastEntry second = entry("hero", 0);
    second.member.standingPosition = 1;
    // The entry for position 1 comes first in the list, so order of entry and order of position
    // differ.
    services_.entries = {second, entry("hero", 0), entry("wolf", 1)};
    battle_->createCast();
    ASSERT_EQ(battle_->partySlotCount(), 2);
    // The first slot that holds a character; slot 0 may be empty (-1). The same character has to
    // become player and leader and carry flag 0.
    const std::int32_t first = battle_->partyHandles[0] != -1 ? battle_->partyHandles[0] : battle_->partyHandles[1];
    EXPECT_EQ(battle_->playerHandle, first);
    EXPECT_EQ(battle_->leaderHandle, first);
    EXPECT_NE(BattleMain::getBattleChara(first)->testFlag(0), 0);
}

TEST_F(BattleCastSheetTest, TheFinishConditionNamesItsCharacter) {
    db::DatabaseCharaHandle boss;
    // The finish condition finds its character by the entry name stored in the database character,
    // so both the name and the link through the entry's databaseChara are needed.
    db::createChara(&boss, name("boss_entry"), name("wolf"));
    ASSERT_FALSE(boss.isEmpty());
    ASSERT_TRUE(db::setCharaBattleEntryName(boss, name("boss_entry")));
    BattleCastEntry e = entry("wolf", 1);
    e.member.databaseChara = boss;
    // The named character is second on purpose of the check: taking simply the first enemy would
    // give the wrong handle.
    services_.entries = {entry("tiny", 1), e};
    services_.finishKind = 2;
    services_.finishEntry = name("boss_entry");
    battle_->createCast();
    EXPECT_TRUE(battle_->flag(44));
    ASSERT_NE(battle_->protectedHandle, -1);
    EXPECT_EQ(battle_->protectedHandle, cast()[1]->getHandle());
    // The battle's characters go first and the test's own handle to the database character after
    // them. This also leaves an empty cast for the second half.
    battle_->releaseAllCharas(true);
    db::releaseChara(boss);
    // Kind 10: the bit alone.
    battle_->setFlag(44, false);
    services_.entries.clear();
    services_.finishKind = 10;
    battle_->createCast();
    EXPECT_TRUE(battle_->flag(44));
    EXPECT_EQ(battle_->protectedHandle, -1);
}

TEST_F(BattleCastSheetTest, ActivationNeedsTheModel) {
    services_.entries = {entry("wolf", 1)};
    battle_->createCast();
    BattleChara* c = cast()[0];
    // Switched off only after createCast, so the character exists and just its activation fails. A
    // failed activation leaves it out of the fight, and the same call works once the model is
    // there.
    services_.modelIsLoaded = false;
    c->clearFlag(79);
    captureReports();
    battle_->activateChara(c->getHandle(), true);
    EXPECT_NE(reports().find("アクティベート失敗：キャラスペック<wolf>のモデル<"), std::string::npos);
    EXPECT_FALSE(c->isJoined());
    services_.modelIsLoaded = true;
    battle_->activateChara(c->getHandle(), true);
    EXPECT_TRUE(c->isJoined());
    EXPECT_EQ(battle_->enemyAlive(), 1);
    // The false form takes the character out again without releasing it, and the count of living
    // enemies follows.
    battle_->activateChara(c->getHandle(), false);
    EXPECT_FALSE(c->isJoined());
    EXPECT_EQ(battle_->enemyAlive(), 0);
}

TEST_F(BattleCastSheetTest, ReinforcementsBySpecAreNumberedAndWaitHidden) {
    BattleChara* anchor = BattleMain::getBattleChara(battle_->createCharaFromEntry(entry("wolf", 5)));
    ASSERT_NE(anchor, nullptr);
    // Flag 5 marks the fight as running. While it is on, a reinforcement is made hidden and waits
    // for a queued command to bring it in.
    battle_->setFlag(5, true);
    // An invalid handle gives an empty string, so a failed creation shows up as a wrong name and
    // not as a null pointer access.
    const auto nameOf = [&](std::int32_t h) {
        const BattleChara* c = BattleMain::getBattleChara(h);
        return c != nullptr ? std::string(db::DatabaseCharaHandle(c->databaseChara).getName().c_str()) : std::string();
    };
    const std::int32_t a = battle_->createReinforcementBySpec(name("tiny"), anchor->getHandle(), 0, 0, 3, -1);
    // 19 is 10011 in binary; its low four bits are 0011, which is 3.
    const std::int32_t b = battle_->createReinforcementBySpec(name("tiny"), anchor->getHandle(), 0, 0, 19, -1);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    EXPECT_EQ(nameOf(a), "tiny.0");
    EXPECT_EQ(nameOf(b), "tiny.1");
    // Neither call names a group: the reinforcement takes the anchor's.
    EXPECT_EQ(BattleMain::getBattleChara(a)->getGroup(), 5);
    EXPECT_EQ(BattleMain::getBattleChara(a)->reinforcementSubtype, 3);
    EXPECT_EQ(BattleMain::getBattleChara(b)->reinforcementSubtype, 3);  // 19 in four bits
    EXPECT_TRUE(BattleMain::getBattleChara(a)->hasMark(BattleChara::kMarkHidden));
    EXPECT_TRUE(BattleMain::getBattleChara(b)->hasMark(BattleChara::kMarkReinforcement));
    EXPECT_EQ(battle_->hiddenCount, 2);
    // One immediate command of kind 15 is queued for each hidden reinforcement.
    EXPECT_EQ(battle_->immediateCommands.count, 2);
    EXPECT_EQ(battle_->immediateCommands.first->kind, 15);
    // A spec name of 15 characters gives way to the number: the names stay apart.
    const std::int32_t l0 = battle_->createReinforcementBySpec(name("longspecname_15"), -1, 0, 14, 0, -1);
    const std::int32_t l1 = battle_->createReinforcementBySpec(name("longspecname_15"), -1, 0, 14, 0, -1);
    EXPECT_EQ(nameOf(l0), "longspecname_.0");
    EXPECT_EQ(nameOf(l1), "longspecname_.1");
    EXPECT_EQ(BattleMain::getBattleChara(l0)->getGroup(), 2);  // kind 14 without an anchor
    EXPECT_TRUE(BattleMain::getBattleChara(l0)->hasMark(BattleChara::kMarkGroupLeader));
    EXPECT_EQ(BattleMain::reinforcementName(name("abcdefghijklmno"), 1234).c_str(), std::string("abcdefghij.1234"));
    captureReports();
    EXPECT_EQ(battle_->createReinforcementBySpec(name("ghost"), -1, 0, 0, 0, -1), -1);
    EXPECT_NE(reports().find("増援で指定されたバトルキャラスペック<ghost>がありません"), std::string::npos);
    // Before the fight it stands at once.
    battle_->setFlag(5, false);
    const std::int32_t early = battle_->createReinforcementBySpec(name("tiny"), -1, 0, 0, 0, 1);
    EXPECT_FALSE(BattleMain::getBattleChara(early)->hasMark(BattleChara::kMarkHidden));
    // The four made while flag 5 was on; the early one is not hidden and isn't counted.
    EXPECT_EQ(battle_->hiddenCount, 4);
    EXPECT_EQ(BattleMain::getBattleChara(early)->getBattleState(), 44);
    // The queued commands were never run, so the list is freed here before the characters go.
    BattleMain::freeCommandList(battle_->immediateCommands);
    battle_->releaseAllCharas(true);
}

TEST_F(BattleCastSheetTest, TheAngelPairSpawnsAsTwoReinforcementsAndStepsThroughItsOpening) {
    const auto count = [&] { return cast().size(); };
    BattleAngelControl control;
    // A handle of -1 is refused: nothing is spawned and the state stays idle.
    EXPECT_EQ(control.start(-1), 0);
    EXPECT_EQ(control.state, BattleAngelControl::kIdle);
    EXPECT_EQ(count(), 0u) << "no anchor, no angels";

    // Any other handle is taken as it is and kept as the target; no character with handle 7 exists
    // in this battle.
    EXPECT_EQ(control.start(7), 1);
    EXPECT_EQ(control.state, BattleAngelControl::kStartA);
    EXPECT_EQ(control.target, 7);
    ASSERT_TRUE(control.angel1.isValid());
    ASSERT_TRUE(control.angel2.isValid());
    BattleChara* first = control.angel1.get()->asBattleChara();
    BattleChara* second = control.angel2.get()->asBattleChara();
    EXPECT_EQ(first->currentSpecName, name("m121"));
    EXPECT_EQ(second->currentSpecName, name("m122"));
    EXPECT_TRUE(first->hasMark(BattleChara::kMarkReinforcement));
    EXPECT_FLOAT_EQ(control.angle, 3.1415927f / 2);
    EXPECT_EQ(control.centre.y, 0.0f);
    EXPECT_EQ(count(), 2u);

    captureReports();
    // A start while one is running returns 0 like a refused one, but also reports it and leaves
    // the first pair as it was.
    EXPECT_EQ(control.start(7), 0);
    EXPECT_NE(reports().find("天使制御中に再度制御を開始しようとしました"), std::string::npos);
    EXPECT_EQ(count(), 2u) << "a second start spawns nothing";

    // Only the first angel shows a scene object: it is put on the centre with its two actions.
    first->sceneObjectHandle = 41;
    // Empties the recorded scene commands, so those read after the update come from the update
    // alone.
    scene::testing::takeCommands();
    // Each update moves the opening on by one state: kStartA to kStartB here, then to kIntro with
    // the next one.
    control.update(16);
    EXPECT_EQ(control.state, BattleAngelControl::kStartB);
    std::vector<std::string> actions;
    std::int32_t commits = 0;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands()) {
        // The second angel has no scene object, so no command may be sent on its behalf.
        EXPECT_EQ(call.object, 41) << call.number;
        // Call 200 with a name sets an action and is collected in order; one without a name is
        // passed over. Call 201 is the commit, and a single one covers both actions.
        if (call.number == 200 && !call.name.isEmpty()) actions.push_back(call.name.c_str());
        if (call.number == 201) ++commits;
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"f121ac000", "f121ac100"}));
    EXPECT_EQ(commits, 1);
    control.update(16);
    EXPECT_EQ(control.state, BattleAngelControl::kIntro);
    battle_->releaseAllCharas(true);
}

}  // namespace
}  // namespace vireo::battle::test
