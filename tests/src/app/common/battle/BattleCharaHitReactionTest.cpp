// The crack check of a hit over damage-source rows written by the sheet writer: the crack
// value against the keep value, the element effectiveness and a killing hit; the hit position
// and direction modes with the side the hit came from and their two reports.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleCharaParam.h>
#include <app/common/battle/BattleHitResult.h>

#include <limits>
#include <string>

#include "DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using R = BattleHitResult;

class CrackTest : public DamageSourceTest {};

TEST_F(CrackTest, CrackValueAgainstKeepValueWithTheElementEffectiveness) {
    // Both rows carry a crack value of 40; c40fire adds element 0, so only its value is touched by
    // the target's effectiveness.
    rows({{"c40", {{"u8CrackVal", "40"}}}, {"c40fire", {{"u8CrackVal", "40"}, {"u1ElemAttr0", "1"}}}});
    const std::int32_t attacker = chara(0);
    struct Case {
        const char* row;
        std::int32_t keep;
        std::int32_t fireResistance;  // percent effectiveness of element 0 on the target
        bool cracks;
        bool zeroElement;
    };
    // The value must be greater than the keep value: 40 against 40 does not crack. Effectiveness
    // works in steps, not in proportion: 10 percent gives 20 and not 4. An effectiveness of 0
    // leaves the 40 whole and raises the zero-element flag as well.
    const Case cases[] = {
        {"c40", 30, 100, true, false},  {"c40", 40, 100, false, false},
        {"c40fire", 30, 0, true, true},  // no effect: the value stands
        {"c40fire", 30, 10, false, false},  // halved to 20
        {"c40fire", 70, 200, true, false},  // doubled to 80
        {"c40fire", 30, 150, true, false},
    };
    for (const Case& k : cases) {
        // A new target for each case, so no parameter from the case before remains.
        const std::int32_t target = chara(1);
        BattleChara* c = get(target);
        // Parameter 11 holds the keep value and 16 the effectiveness of element 0.
        c->param.setValueAndRecompute(11, k.keep, kLayerBase);
        c->param.setValueAndRecompute(16, k.fireResistance, kLayerBase);
        // create answers -1 on failure, so the handle is checked before source() is dereferenced.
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
    // The kill is already noted in the result when the crack check runs. With a crack value of 0
    // against a keep value of 89, this flag is the only ground for a crack.
    result.resultFlags = R::kKilled;
    db::BattleDamageSourceInfo row;
    ASSERT_TRUE(row.assign(name("c0")));
    get(target)->checkCrack_(result, *source(h), row, 0);
    EXPECT_TRUE(result.has(R::kCracked));
}

using Vector = Varn::Kiva::Engine::Math::Vector;

// The side sits in bits 8 to 11 of the reaction word, so a word of 0x0200 reads as 2. The shift
// binds tighter than the mask.
std::int32_t quadrantOf(const BattleChara* c) { return std::int32_t(c->reactionWord >> 8 & 0xfu); }

TEST_F(CrackTest, TheHitDirectionGivesTheSideTheHitCameFrom) {
    rows({{"own", {{"u5DamDirCalc", "5"}}}, {"fwd", {{"u5DamDirCalc", "0"}}}});
    struct Case {
        const char* row;
        float x, z;  // the attacker, the struck character at the origin facing +z
        std::int32_t quadrant;
        float dx, dz;
    };
    // The direction points along the blow, from the attacker to the struck character, at length 1:
    // an attacker at z 5 gives z -1. The sides count 0 in front, 1 at +x, 2 behind and 3 at -x.
    const Case cases[] = {
        {"own", 0.0f, 5.0f, 0, 0.0f, -1.0f},   // in front
        {"own", 0.0f, -5.0f, 2, 0.0f, 1.0f},   // exactly behind
        {"own", 5.0f, 0.0f, 1, -1.0f, 0.0f},
        {"own", -5.0f, 0.0f, 3, 1.0f, 0.0f},
        // Mode 0 is 14: along the owner's forward axis, whatever its place.
        {"fwd", 3.0f, 3.0f, 2, 0.0f, 1.0f},
    };
    for (const Case& k : cases) {
        const std::int32_t attacker = chara(0, k.x, k.z);
        const std::int32_t target = chara(1);
        BattleChara* c = get(target);
        const std::int32_t h = create(attacker, target, k.row);
        ASSERT_NE(h, -1);
        R result;
        result.attacker = attacker;
        db::BattleDamageSourceInfo row;
        ASSERT_TRUE(row.assign(name(k.row)));
        Vector d{};
        // The hit position passed in is the origin, where the struck character stands, so the
        // expected direction depends on the attacker's place or forward axis alone.
        c->computeHitDirection_(d, Vector{0.0f, 0.0f, 0.0f, 1.0f}, result, *source(h), row, 0, 0);
        EXPECT_EQ(quadrantOf(c), k.quadrant) << k.row << " " << k.x << "," << k.z;
        // x and z come out of a normalisation and get a tolerance; y and w are fixed at 0 and 1
        // and are compared exactly.
        EXPECT_NEAR(d.x, k.dx, 1e-3f) << k.row << " " << k.x << "," << k.z;
        EXPECT_NEAR(d.z, k.dz, 1e-3f) << k.row << " " << k.x << "," << k.z;
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_EQ(d.w, 1.0f);
    }
}

TEST_F(CrackTest, AZeroDirectionIsReportedAndFacesTheCharactersForwardAxis) {
    rows({{"srcfwd", {{"u5DamDirCalc", "13"}}}});
    const std::int32_t attacker = chara(0);
    const std::int32_t target = chara(1);
    BattleChara* c = get(target);
    const std::int32_t h = create(attacker, target, "srcfwd");
    ASSERT_NE(h, -1);
    // The test replaces the matrix of the source's own scene object, so the source must have one.
    ASSERT_NE(source(h)->sceneObjectHandle, -1);
    // A source whose matrix has collapsed: no forward axis to fall back on.
    Matrix44 collapsed{};
    // An all-zero matrix makes the direction of mode 13 come out as zero, which is the case to be
    // reported.
    scene_.matrices[source(h)->sceneObjectHandle] = collapsed;
    R result;
    result.attacker = attacker;
    db::BattleDamageSourceInfo row;
    ASSERT_TRUE(row.assign(name("srcfwd")));
    captureReports();
    Vector d{};
    c->computeHitDirection_(d, Vector{0.0f, 0.0f, 0.0f, 1.0f}, result, *source(h), row, 0, 0);
    EXPECT_NE(reports().find("キャラが黒くなる原因はこれだった(1)"), std::string::npos);
    // The struck character faces +z, so the fallback is (0, 0, 1) and not a zero vector.
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.z, 1.0f);
}

TEST_F(CrackTest, HitPositionModesAndANonFinitePointFallingBackToTheAttacker) {
    rows({{"p1", {{"u4DamPosCalc", "1"}}}, {"p2", {{"u4DamPosCalc", "2"}}}, {"p0", {{"u4DamPosCalc", "0"}}},
          {"p8", {{"u4DamPosCalc", "8"}}}, {"p4", {{"u4DamPosCalc", "4"}}}});
    const std::int32_t attacker = chara(0, 4.0f, 6.0f);
    const std::int32_t target = chara(1);
    BattleChara* c = get(target);
    // Row 3 of the matrix is the translation. With a height of 2 the attacker stands at (4, 2, 6),
    // and no coordinate of it equals that of either contact.
    scene_.matrices[get(attacker)->sceneObjectHandle].row[3].y = 2.0f;
    struct Case {
        const char* row;
        float x, y, z;
    };
    const Case cases[] = {
        {"p1", 1.0f, 1.5f, 0.5f},  // the second contact
        {"p2", 3.0f, 0.0f, 3.0f},  // the first contact
        {"p0", 4.0f, 1.5f, 6.0f},  // 7: the attacker with the second contact's height
        {"p8", 1.0f, 2.0f, 0.5f},  // the second contact with the attacker's height
        {"p4", 4.0f, 2.0f, 6.0f},  // the attacker
    };
    for (const Case& k : cases) {
        const std::int32_t h = create(attacker, target, k.row);
        ASSERT_NE(h, -1);
        R result;
        result.attacker = attacker;
        // The two contacts differ from each other on each axis too, so every component of the
        // answer shows which point it was taken from.
        result.contactPoint = {3.0f, 0.0f, 3.0f, 1.0f};
        result.contactPoint2 = {1.0f, 1.5f, 0.5f, 1.0f};
        db::BattleDamageSourceInfo row;
        ASSERT_TRUE(row.assign(name(k.row)));
        Vector p{};
        c->computeHitPosition_(p, result, *source(h), row, 0, 0);
        EXPECT_EQ(p.x, k.x) << k.row;
        EXPECT_EQ(p.y, k.y) << k.row;
        EXPECT_EQ(p.z, k.z) << k.row;
    }
    const std::int32_t h = create(attacker, target, "p1");
    R result;
    result.attacker = attacker;
    // Mode 1 reads the second contact, so a single infinite component there is enough to make the
    // chosen point unusable.
    result.contactPoint2 = {std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 1.0f};
    db::BattleDamageSourceInfo row;
    ASSERT_TRUE(row.assign(name("p1")));
    captureReports();
    Vector p{};
    c->computeHitPosition_(p, result, *source(h), row, 0, 0);
    EXPECT_NE(reports().find("キャラが黒くなる原因はこれだった(2)"), std::string::npos);
    // The attacker's place replaces the whole point: z is 6 although the contact's own z was a
    // finite 0.
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.z, 6.0f);
}

}  // namespace
}  // namespace vireo::battle::test
