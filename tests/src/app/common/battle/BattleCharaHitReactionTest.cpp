// The crack check of a hit over damage-source rows written by the sheet writer: the crack
// value against the keep value, the element effectiveness and a killing hit.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleCharaParam.h>
#include <app/common/battle/BattleHitResult.h>

#include "DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using R = BattleHitResult;

class CrackTest : public DamageSourceTest {};

TEST_F(CrackTest, CrackValueAgainstKeepValueWithTheElementEffectiveness) {
    rows({{"c40", {{"u8CrackVal", "40"}}}, {"c40fire", {{"u8CrackVal", "40"}, {"u1ElemAttr0", "1"}}}});
    const std::int32_t attacker = chara(0);
    struct Case {
        const char* row;
        std::int32_t keep;
        std::int32_t fireResistance;  // percent effectiveness of element 0 on the target
        bool cracks;
        bool zeroElement;
    };
    const Case cases[] = {
        {"c40", 30, 100, true, false},  {"c40", 40, 100, false, false},
        {"c40fire", 30, 0, true, true},  // no effect: the value stands
        {"c40fire", 30, 10, false, false},  // halved to 20
        {"c40fire", 70, 200, true, false},  // doubled to 80
        {"c40fire", 30, 150, true, false},
    };
    for (const Case& k : cases) {
        const std::int32_t target = chara(1);
        BattleChara* c = get(target);
        c->param.setValueAndRecompute(11, k.keep, kLayerBase);
        c->param.setValueAndRecompute(16, k.fireResistance, kLayerBase);
        const std::int32_t h = create(attacker, target, k.row);
        ASSERT_NE(h, -1) << k.row;
        R result;
        result.attacker = attacker;
        db::BattleDamageSourceInfo row;
        ASSERT_TRUE(row.assign(name(k.row)));
        c->checkCrack_(result, *source(h), row, 0);
        EXPECT_EQ(result.has(R::kCracked), k.cracks) << k.row << " keep " << k.keep << " e " << k.fireResistance;
        EXPECT_EQ(result.has(R::kZeroElementEffect), k.zeroElement) << k.row << " e " << k.fireResistance;
    }
}

TEST_F(CrackTest, AKillingHitAlwaysCracks) {
    rows({{"c0", {{"u8CrackVal", "0"}}}});
    const std::int32_t attacker = chara(0);
    const std::int32_t target = chara(1);
    get(target)->param.setValueAndRecompute(11, 89, kLayerBase);
    const std::int32_t h = create(attacker, target, "c0");
    R result;
    result.attacker = attacker;
    result.resultFlags = R::kKilled;
    db::BattleDamageSourceInfo row;
    ASSERT_TRUE(row.assign(name("c0")));
    get(target)->checkCrack_(result, *source(h), row, 0);
    EXPECT_TRUE(result.has(R::kCracked));
}

}  // namespace
}  // namespace vireo::battle::test
