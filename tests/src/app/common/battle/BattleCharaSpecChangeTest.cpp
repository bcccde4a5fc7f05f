// A style change's carried ratios and the style start statuses, over status rows written by
// the sheet writer and style tables filled as the set-up fills them.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleCharaStyleParam.h>

#include <string>

#include "DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

// The kind goes into both the system index and the group number, so the five rows used here share
// neither and one status does not meet another in its group.
Row statusRow(const char* n, std::int32_t kind) {
    return Row{n, {{"i16SysIdx", std::to_string(kind)}, {"i16GroupNo", std::to_string(kind)}}};
}

class StyleChangeTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        db::test::addSheet("r_status_eff", {statusRow("sys10", 10), statusRow("sys11", 11), statusRow("sys12", 12),
                                            statusRow("sys19", 19), statusRow("sys27", 27)});
        // Comes after the sheet is added, the same order as rows() in the base fixture.
        db::lookUpResidentDatasheets();
        // Borrowed from the battle, so it is good until TearDown destroys the battle main.
        // chara(0) has already given it 1000 of 1000 hit points.
        c_ = get(chara(0));
        c_->setFlag(1);
    }
    BattleChara* c_ = nullptr;
};

TEST_F(StyleChangeTest, RatiosCarryAcrossIn64BitsAndAZeroMaximumGivesFullHitPointsAndNoQvt) {
    struct Case {
        std::int32_t ratioHp, ratioMaxHp, maxHp;
        bool deathHeld;
        std::int32_t ratioQvt, ratioMaxQvt;
        std::int32_t hp, qvt;
    };
    // Expected hit points are ratioHp * maxHp / ratioMaxHp: 1 * 1000 / 3 gives 333 and 2 * 1000 /
    // 3 gives 667. In the sixth row the product 2000000000 * 99999 is about 2 * 10^14, which 32
    // bits cannot hold.
    const Case cases[] = {
        {1, 3, 1000, false, 1, 2, 333, 5000},
        {2, 3, 1000, false, 0, 5, 667, 0},                   // rounded to nearest
        {1, 100000, 10, false, 0, 1, 1, 0},                  // any share left keeps 1
        {0, 1000, 1000, false, 0, 1, 0, 0},
        {500, 0, 1000, false, 10, 0, 1000, 0},               // no kept maximum
        {2000000000, 2000000000, 99999, false, 2000000000, 2000000000, 99999, 10000},
        {900, 1000, 1000, true, 1, 2, 1, 5000},              // a death held back
    };
    for (const Case& k : cases) {
        // One character runs through the whole table, so both flags are reset before a row sets
        // them; otherwise a held death would force later rows down to 1 hit point.
        c_->clearFlag(83);
        c_->clearFlag(84);
        if (k.deathHeld) c_->setFlag(83), c_->setFlag(84);
        c_->setMaxHp(k.maxHp);
        c_->ratioHp = k.ratioHp, c_->ratioMaxHp = k.ratioMaxHp;
        c_->ratioQvt = k.ratioQvt, c_->ratioMaxQvt = k.ratioMaxQvt;
        // 100 points make a qvt maximum of 100 * 100 = 10000, so a kept ratio of 1/2 comes out as
        // 5000.
        c_->carryStyleRatios(100);
        EXPECT_EQ(c_->hp, k.hp) << k.ratioHp << "/" << k.ratioMaxHp;
        EXPECT_EQ(c_->qvt, k.qvt) << k.ratioQvt << "/" << k.ratioMaxQvt;
    }
    // The capacities fit one slot per ten points, rounded down and capped at 16: 250 would give 25
    // and is cut to 16, 90 gives 9, and 5 gives none.
    const std::pair<std::int32_t, std::int32_t> queues[] = {{250, 16}, {90, 9}, {5, 0}};
    for (const auto& [points, capacity] : queues) {
        c_->carryStyleRatios(points);
        EXPECT_EQ(c_->abilityQueue.capacity, capacity) << points;
        EXPECT_EQ(c_->abilityQueue.qvtLimit, points);
        EXPECT_EQ(c_->maxQvt, points * 100);
    }
}

TEST_F(StyleChangeTest, StartStatusesFireOncePerStyleWhileTheHeldStatusComesEachTime) {
    c_->styleParam = std::make_unique<BattleCharaStyleParam>();
    battle_->currentStyle = 1;
    const std::int32_t style = BattleMain::getCurrentStyleIndex();
    // Fatal on failure because the index goes straight into styleTable on the next line.
    ASSERT_TRUE(BattleCharaStyleParam::validStyle(style)) << style;
    StyleAutoAbilityTable& own = c_->styleParam->styleTable[style];
    own.allocateList(4);
    own.add(83, 5, 0, FixedName{}, name("aab83"));
    own.add(94, 2, 0, FixedName{}, name("aab94"));
    own.add(68, 100, 0, FixedName{}, name("aab68"));
    own.add(182, 3, 1, FixedName{}, name("aab182"));
    c_->setMaxHp(1000);
    // Starts at full hit points so that the drop to 1 after the first call can be told from a
    // character who was already low.
    c_->setHp(1000);
    c_->applyStartStatuses();
    for (std::int32_t kind : {10, 11, 12, 19, 27}) EXPECT_TRUE(c_->hasStatusEffect(kind)) << kind;
    EXPECT_EQ(c_->hp, 1) << "a cost of all hit points leaves one";
    EXPECT_TRUE(own.testExtraFlag(0));
    EXPECT_TRUE(own.testExtraFlag(11));

    // Both statuses are taken away and the hit points refilled, so whatever the second call grants
    // or charges again shows up in the checks below.
    c_->param.removeStatusOfKind(10, 0);
    c_->param.removeStatusOfKind(27, 0);
    c_->setHp(1000);
    c_->applyStartStatuses();
    EXPECT_FALSE(c_->hasStatusEffect(10)) << "granted once per style table";
    EXPECT_TRUE(c_->hasStatusEffect(27)) << "status 27 of auto ability 182 again";
    EXPECT_EQ(c_->hp, 1000) << "the cost was paid";
}

TEST_F(StyleChangeTest, AHeldStatusComesBackUnlessTheResistanceShutsItOut) {
    // No style parameters are set up in this test, so the status can come only from the held time,
    // which the call uses up by setting it back to 0.
    c_->heldStatus27Time = 4000;
    c_->applyStartStatuses();
    EXPECT_TRUE(c_->hasStatusEffect(27));
    EXPECT_EQ(c_->heldStatus27Time, 0);
}

}  // namespace
}  // namespace vireo::battle::test
