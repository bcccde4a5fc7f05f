// Item drops of a defeated character: spec and item rows written by vireo-pack's sheet writer,
// lined-up draws, the battle clock set by hand and the real battle result store.
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/result/BattleCharaDrop.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/menu/DatabaseConfig.h>

#include <functional>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;
using Fields = std::map<std::string, std::string>;

// Item drops are driven from sheet rows: a test writes the spec row "boar", sets difficulty,
// battle time, drop rank and queued draws, and lets rollItemDrops, an addDropBonus call or die
// work on the character. The outcome is read from the result store, dropConditionBonus, the report
// text and this double. Bonuses collected by events are added to an entry's base chance when it is
// rolled, so events must come before the roll. The store outlives a single roll and the character
// is normally reused between cases, so both are reset where a fresh start matters.
class DropServices : public SceneDouble {
public:
    std::int32_t dropRank() override { return rank; }
    bool dropEntryForced(std::int32_t index) override { return forced == index; }
    void playRareDropEffect(std::int32_t) override { ++rareEffects; }
    void revealEnemyInfoItem(std::int32_t, std::int32_t item) override { revealed.push_back(item); }
    std::int32_t rank = 5;
    std::int32_t forced = -1;
    std::int32_t rareEffects = 0;
    std::vector<std::int32_t> revealed;
};

class DropTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        setBattleServices(&services_);
        // The config instance has to exist before difficulty writes into it, and the result
        // manager before its results are reset.
        db::DatabaseConfig::createInstance();
        difficulty(1);
        db::DatabaseBattleResultManager::createInstance();
        db::DatabaseBattleResultManager::instance()->resetResults();
        addSheet("r_item", {{"herb", {{"u8ItemCategory", "0"}}},
                            {"gem", {{"u8ItemCategory", "5"}}},
                            {"gem2", {{"u8ItemCategory", "5"}}}});
    }
    void TearDown() override {
        db::DatabaseConfig::destroyInstance();
        DamageSourceTest::TearDown();
    }
    void difficulty(std::int32_t d) { db::DatabaseConfig::instance()->setValue(db::kConfigDifficultyKey, d); }
    // A defeated enemy of the spec row "boar" with these fields.
    BattleChara* enemy(const Fields& fields, const std::vector<Row>& constants = {}) {
        addSheet("r_bt_chspec", {{"boar", fields}});
        addSheet("r_bt_const", constants);
        // Has to follow the sheets just written, so that the row assigned to the character below
        // comes from them.
        db::lookUpResidentDatasheets();
        // One character for all cases of a test (the battle has 19 slots): fresh bonuses.
        if (handle_ == -1) handle_ = chara(1);
        BattleChara* c = get(handle_);
        EXPECT_TRUE(c->specHandle.assign(name("boar")));
        // Bonuses and histories add up on the reused character, so without this a case would start
        // with the previous one's values.
        for (std::uint16_t& b : c->dropConditionBonus) b = 0;
        c->hitElementHistory = 0;
        c->statusHistory = 0;
        return c;
    }
    const db::DatabaseBattleResult& result() { return db::DatabaseBattleResultManager::instance()->currentResult(); }
    DropServices services_;
    std::int32_t handle_ = -1;
};

// Entry index 0 with these values (item "herb" unless given).
Fields entry0(const char* prob, const char* probEnd, const char* start, const char* end, const char* minCount,
              const char* maxCount, const char* rank = "0") {
    // All values are text, as the sheet writer takes them. The default rank 0 lies above none of
    // the drop ranks used here, so the entry is open.
    return {{"s10DropItem0", "herb"},          {"u14DropProb0", prob},           {"u14DropProbEnd0", probEnd},
            {"u12DropProbStartTime0", start}, {"u12DropProbEndTime0", end},    {"u7NumDrop0", minCount},
            {"u7NumMaxDrop0", maxCount},       {"u3DropUnlockTmg0", rank}};
}

TEST_F(DropTest, RollOfOneEntry) {
    struct Case {
        const char* what;
        Fields fields;
        std::int32_t difficulty, rank, elapsedMs;
        std::vector<std::int32_t> draws;
        bool dropped;
        std::int32_t count;      // recorded count (-1: nothing recorded)
        std::size_t drawsLeft;   // draws not taken
        const char* trace;       // a piece of the trace
    };
    // A draw drops the item when it is below the chance. Halfway means 20 s on a ramp from 10 s to
    // 30 s: 1000 + (3000 - 1000) x 0.5 = 2000, so 1999 drops and 2000 does not. The chances 0 and
    // 10000 take no draw, and a maxCount of 0 takes none for the count. In the last row minCount 2
    // plus a draw of 2 gives 4, maxCount itself.
    const Case cases[] = {
        {"rank above the drop rank: no draw", entry0("10000", "10000", "0", "0", "1", "0", "3"), 1, 1, 0, {0}, false,
         -1, 1, "0=NG | DropRank(3) : NowRank(1)"},
        {"difficulty 0 takes probEnd at once and minCount", entry0("0", "5000", "10", "30", "2", "9"), 0, 5, 0,
         {4999}, true, 2, 0, "base( 5000)"},
        {"ramp halfway on difficulty 1", entry0("1000", "3000", "10", "30", "1", "0"), 1, 5, 20000, {1999}, true, 1,
         0, "prob( 2000)[ (base( 2000)"},
        {"ramp halfway: a draw at the probability fails", entry0("1000", "3000", "10", "30", "1", "0"), 1, 5, 20000,
         {2000}, false, -1, 0, "0=NG | rand( 2000)"},
        {"before the ramp takes probStart", entry0("1000", "3000", "10", "30", "1", "0"), 1, 5, 10000, {999}, true,
         1, 0, "base( 1000)"},
        {"10000 drops without a draw", entry0("10000", "10000", "0", "0", "1", "0"), 1, 5, 0, {0}, true, 1, 1,
         "0=OK | rand(   -1) : prob(10000)"},
        {"0 never drops and never draws", entry0("0", "0", "0", "0", "1", "0"), 1, 5, 0, {0}, false, -1, 1,
         "0=NG | rand(   -1) : prob(    0)"},
        {"count drawn inclusive of maxCount", entry0("10000", "10000", "0", "0", "2", "4"), 1, 5, 0, {2}, true, 4, 0,
         "   4 | min( 2)[base  2] - max( 4)[base  4]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        difficulty(k.difficulty);
        services_.rank = k.rank;
        // The store collects across rolls, so the count of 1 below holds only when starting from
        // an empty one.
        db::DatabaseBattleResultManager::instance()->resetResults();
        BattleChara* c = enemy(k.fields);
        // The clock is in milliseconds, the ramp times of the row in seconds.
        battle_->battleTimeMs = k.elapsedMs;
        services_.draws = k.draws;
        captureReports();
        EXPECT_EQ(c->rollItemDrops(), k.dropped);
        const std::string trace = reports();
        EXPECT_NE(trace.find(k.trace), std::string::npos) << trace;
        // Draws that remain queued show that the roll settled without asking for them.
        EXPECT_EQ(services_.draws.size(), k.drawsLeft);
        if (k.count < 0) {
            EXPECT_EQ(result().getDropCount(), 0);
        } else {
            ASSERT_EQ(result().getDropCount(), 1);
            EXPECT_EQ(result().getDrop(0).count, k.count);
            EXPECT_EQ(result().getDrop(0).value, k.rank - 0);
        }
    }
}

TEST_F(DropTest, AScriptsDropIsAddedOnlyForItemsOfCategoryZero) {
    db::lookUpResidentDatasheets();
    // An item of category 5, an unknown item and a count of 0 are each turned away without a
    // record.
    BattleApi::addDropItem(name("gem"), 2);
    BattleApi::addDropItem(name("nosuch"), 2);
    BattleApi::addDropItem(name("herb"), 0);
    EXPECT_EQ(result().getDropCount(), 0);
    BattleApi::addDropItem(name("herb"), 3);
    ASSERT_EQ(result().getDropCount(), 1);
    EXPECT_EQ(result().getDrop(0).item, name("herb"));
    EXPECT_EQ(result().getDrop(0).count, 3);
    EXPECT_EQ(result().getDrop(0).kind, 16);
    // A count past the record's byte is held at 255, never wrapped.
    db::DatabaseBattleResultManager::instance()->resetResults();
    // Wrapped into a byte, 300 would become 44.
    BattleApi::addDropItem(name("herb"), 300);
    ASSERT_EQ(result().getDropCount(), 1);
    EXPECT_EQ(result().getDrop(0).count, 255);
}

TEST_F(DropTest, EventConditionsAddOncePerEvent) {
    // Entry 0 needs 3000 more; each break at level 2 (argument 3) adds 1000.
    Fields f = entry0("0", "0", "0", "0", "1", "0");
    f["u6DropConditionA"] = "3";
    f["u8DropCndArg0A"] = "3";
    f["u14DropCndAddProbA"] = "1000";
    BattleChara* c = enemy(f);
    // The argument is one above the break level it stands for: 3 matches level 2 and not level 1.
    c->addDropBonusOnBreak(1);
    EXPECT_EQ(c->dropConditionBonus[0], 0);
    for (int i = 0; i < 3; ++i) c->addDropBonusOnBreak(2);
    EXPECT_EQ(c->dropConditionBonus[0], 3000);
    // The entry's own chance is 0, so 2999 wins only because of the three bonuses: 0 + 3000 is
    // just above it.
    services_.draws = {2999};
    captureReports();
    EXPECT_TRUE(c->rollItemDrops());
    EXPECT_NE(reports().find("base(    0) + cond( 3000)"), std::string::npos);
}

TEST_F(DropTest, ConditionKindsAndBadArguments) {
    struct Case {
        const char* what;
        const char* kind;
        const char* arg;
        std::function<void(BattleChara*)> event;
        std::int32_t bonus;
        const char* report;  // empty: none
    };
    // Arguments carry an offset that depends on the kind. Kind 4 takes 30 plus the status, so 35
    // is status 5; kind 5 takes 10 plus the status, so 12 is bit 2 of the history. Kinds 7, 8 and
    // 9 take 80 plus the element's bit, so 83 is 1 << 3 and 81 is the mask 2. Kind 10 takes 90
    // plus the rank, so with the rank of 3 set below 93 is met and 96 is not.
    const Case cases[] = {
        {"kind 1 within the time", "1", "30", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 500, ""},
        {"kind 2 not yet", "2", "30", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 0, ""},
        {"kind 4 matching status", "4", "35", [](BattleChara* c) { c->addDropBonusOnStatus(5); }, 500, ""},
        {"kind 4 argument 20 is reported and tested unchanged", "4", "20",
         [](BattleChara* c) { c->addDropBonusOnStatus(5); }, 0, "<boar>の条件ドロップアイテム<1>のバッドエンチャント指定の引数がおかしいです"},
        {"kind 7 element bit", "7", "83", [](BattleChara* c) { c->addDropBonusOnHit(1u << 3); }, 500, ""},
        {"kind 7 twice adds twice", "7", "83",
         [](BattleChara* c) {
             c->addDropBonusOnHit(1u << 3);
             c->addDropBonusOnHit(1u << 3);
         },
         1000, ""},
        {"kind 8 element never hit", "8", "82", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 500, ""},
        {"kind 8 element that hit", "8", "82",
         [](BattleChara* c) {
             c->hitElementHistory = 1u << 2;
             c->addDropBonusOnDefeat(0);
         },
         0, ""},
        {"kind 8 bad argument counts as not met", "8", "20", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 0,
         "攻撃属性指定の引数がおかしいです"},
        {"kind 9 defeating element", "9", "81", [](BattleChara* c) { c->addDropBonusOnDefeat(2); }, 500, ""},
        {"kind 5 status seen", "5", "12",
         [](BattleChara* c) {
             c->statusHistory = std::uint64_t(1) << 2;
             c->addDropBonusOnDefeat(0);
         },
         500, ""},
        {"kind 5 bad argument", "5", "9", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 0,
         "ステータス指定の引数がおかしいです"},
        {"kind 10 rank reached", "10", "93", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 500, ""},
        {"kind 10 rank not reached", "10", "96", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 0, ""},
        {"kind 11 without a destroyed part", "11", "0", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 0, ""},
        {"kind 3 on a defeat is not evaluated", "3", "3", [](BattleChara* c) { c->addDropBonusOnDefeat(0); }, 0, ""},
        {"kind 3 bad argument", "3", "9", [](BattleChara* c) { c->addDropBonusOnBreak(8); }, 500,
         "崩し指定の引数がおかしいです"},
    };
    services_.rank = 3;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // 20.5 s lies inside the 30 s of kind 1 and short of the 30 s that kind 2 waits for.
        battle_->battleTimeMs = 20500;
        BattleChara* c = enemy({{"u6DropConditionA", k.kind}, {"u8DropCndArg0A", k.arg}, {"u14DropCndAddProbA", "500"}});
        captureReports();
        // What follows a reported bad argument depends on the kind. Kinds 3 and 4 still compare
        // it, so 9 matches break level 8 and earns the bonus, while 20 matches no status here;
        // kinds 5 and 8 give no bonus.
        k.event(c);
        EXPECT_EQ(c->dropConditionBonus[0], k.bonus);
        const std::string text = reports();
        if (*k.report == '\0')
            EXPECT_EQ(text.find("引数がおかしい"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(k.report), std::string::npos) << text;
    }
}

TEST_F(DropTest, DestroyedBreakablePartsCount) {
    BattleChara* c = enemy({{"u6DropConditionA", "11"}, {"u14DropCndAddProbA", "7"}});
    c->breakableCount = 3;
    // A part counts as destroyed when its number is 0 or less, so arm and tail count and leg does
    // not. The bonus is added once for the entry, 7 and not 14.
    c->breakableParts[0] = {name("arm"), 0};
    c->breakableParts[1] = {name("leg"), 5};
    c->breakableParts[2] = {name("tail"), -3};
    EXPECT_EQ(c->countDestroyedBreakableParts(), 2);
    c->addDropBonusOnDefeat(0);
    EXPECT_EQ(c->dropConditionBonus[0], 7);
}

TEST_F(DropTest, FieldDropRareEffectAndInformation) {
    Fields f = entry0("10000", "10000", "0", "0", "3", "0");
    f["u1DropField"] = "1";
    f["s10DropItem1"] = "gem";
    f["u14DropProbEnd1"] = "10000";
    f["u7NumDrop1"] = "1";
    // The conditional item follows the two plain ones: its chance is read from index 2, while its
    // name and count have an index of their own starting at 0.
    f["sDropCndItem0"] = "gem2";
    f["u14DropProbEnd2"] = "10000";
    f["u7DropCndNum0"] = "1";
    BattleChara* c = enemy(f);
    // Placed before the roll, which takes the position for the field drop from here.
    services_.matrices[c->sceneObjectHandle] = at(3.0f, 0.5f, -2.0f);
    EXPECT_TRUE(c->rollItemDrops());
    ASSERT_EQ(result().getDropCount(), 3);
    EXPECT_EQ(result().getDrop(0).item, name("herb"));
    // A drop left on the field is recorded with count 0, although the row asks for 3.
    EXPECT_EQ(result().getDrop(0).count, 0);
    EXPECT_EQ(result().getDrop(0).kind & 0x20, 0x20);
    // Two items of category 5 drop, gem and gem2, but the effect plays once for the roll.
    EXPECT_EQ(services_.rareEffects, 1);
    EXPECT_EQ(services_.revealed, (std::vector<std::int32_t>{56, 57, 58}));
    // The field's drop keeps the place where the character fell; the bag's items keep none.
    ASSERT_EQ(battle_->fieldDropPlaceCount, 1);
    EXPECT_EQ(battle_->fieldDropPlaces[0].item, name("herb"));
    const Vector fell = battle_->fieldDropPlace(name("herb"));
    EXPECT_FLOAT_EQ(fell.x, 3.0f);
    EXPECT_FLOAT_EQ(fell.y, 0.5f);
    EXPECT_FLOAT_EQ(fell.z, -2.0f);
}

TEST_F(DropTest, CountBoundsAndTheirReport) {
    // Maximum below the minimum on difficulty 1: reported, the draw spans 5 down to 2.
    BattleChara* c = enemy(entry0("10000", "10000", "0", "0", "5", "2"));
    // The chance of 10000 takes no draw, so this one goes to the count: 5 - 1 = 4.
    services_.draws = {1};
    captureReports();
    EXPECT_TRUE(c->rollItemDrops());
    const std::string text = reports();
    EXPECT_NE(text.find("<boar>のアイテムドロップ<herb>の最大入手数が最小入手数よりも小さいです"), std::string::npos)
        << text;
    EXPECT_EQ(result().getDrop(0).count, 4);

    // Difficulty 2 scales both bounds up: 2 x 1.5 → 3, 3 x 1.5 → 5.
    difficulty(2);
    db::DatabaseBattleResultManager::instance()->resetResults();
    c = enemy(entry0("10000", "10000", "0", "0", "2", "3"), {{"fHdItDrRndNumRt", {{"ffVal", "1.5"}}}});
    // The draw is added to the scaled minimum: 3 + 2 = 5, the scaled maximum.
    services_.draws = {2};
    captureReports();
    EXPECT_TRUE(c->rollItemDrops());
    EXPECT_NE(reports().find("   5 | min( 3)[base  2] - max( 5)[base  3]"), std::string::npos);
    EXPECT_EQ(result().getDrop(0).count, 5);
}

}  // namespace
}  // namespace vireo::battle::test

namespace vireo::battle::test {
namespace {

// The defeat settles the defeat conditions with the defeating source's elements, then rolls.
TEST_F(DropTest, DefeatSettlesTheBonusThenRolls) {
    // The base chance is 0, so the item can drop only if die adds the bonus of 10000 before it
    // rolls. Argument 84 stands for element bit 4: 1 << 4 drops the item and 1 << 3 does not.
    Fields f = entry0("0", "0", "0", "0", "1", "0");
    f["u6DropConditionA"] = "9";
    f["u8DropCndArg0A"] = "84";
    f["u14DropCndAddProbA"] = "10000";
    const std::int32_t elements[] = {1 << 3, 1 << 4};
    for (std::int32_t bits : elements) {
        SCOPED_TRACE(bits);
        db::DatabaseBattleResultManager::instance()->resetResults();
        // The previous pass ended with die, so each pass has enemy make a new character instead of
        // reusing the defeated one.
        handle_ = -1;
        BattleChara* c = enemy(f);
        c->die(-1, false, bits);
        EXPECT_EQ(result().getDropCount(), bits == 1 << 4 ? 1 : 0);
    }
}

}  // namespace
}  // namespace vireo::battle::test
