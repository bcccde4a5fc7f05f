// The crack check of a hit over damage-source rows written by the sheet writer: the crack
// value against the keep value, the element effectiveness and a killing hit; the hit position
// and direction modes with the side the hit came from and their two reports; the reaction a
// struck character chooses and starts, read back from the actor's recording stand-in.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/hit/BattleHitResult.h>

#include <limits>
#include <string>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using R = BattleHitResult;

// Checks the steps that turn a landed hit into a visible reaction, one step at a time. CrackTest
// calls the crack check, the hit direction and the hit position directly; ReactionTest runs
// playHitReaction_ through its react helper. In both, the test writes rows, creates a damage
// source and fills in a BattleHitResult by hand, so the flags that earlier steps would set are
// chosen by the case. What happened is then read from the result, from the character's packed
// reactionWord and from the lists in scene_.
class CrackTest : public DamageSourceTest {};

// A hit cracks when its value, scaled by the element effectiveness, is greater than the keep
// value. Equal is not enough: 40 against 40 does not crack.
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
    // The scaling goes in steps and not by percent: 10 percent gives half, not 4, and 200 percent
    // gives double. 0 percent leaves 40 standing, so it still beats 30, but sets the zero-effect
    // flag.
    const Case cases[] = {
        {"c40", 30, 100, true, false},  {"c40", 40, 100, false, false},
        {"c40fire", 30, 0, true, true},  // no effect: the value stands
        {"c40fire", 30, 10, false, false},  // halved to 20
        {"c40fire", 70, 200, true, false},  // doubled to 80
        {"c40fire", 30, 150, true, false},
    };
    for (const Case& k : cases) {
        // A new target per case keeps the keep value and resistance of one case out of the next.
        const std::int32_t target = chara(1);
        BattleChara* c = get(target);
        // Parameter 11 holds the keep value and 16 the effectiveness of element 0; both are set on
        // the base layer before the check reads them.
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

// By the numbers this hit could not crack, with 0 against a keep value of 89. The killed flag, set
// by hand here, decides it alone.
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

using Vector = Varn::Kiva::Engine::Math::Vector;

// The side is stored in bits 8 to 11 of reactionWord, next to the reaction kind in bits 12 to 15.
// The shift binds tighter than the mask, so the expression needs no inner brackets.
std::int32_t quadrantOf(const BattleChara* c) { return std::int32_t(c->reactionWord >> 8 & 0xfu); }

// The direction points the way the hit travels, while the quadrant names the side it came from: 0
// front, 1 the +x side, 2 behind, 3 the -x side. The two are therefore opposite.
TEST_F(CrackTest, TheHitDirectionGivesTheSideTheHitCameFrom) {
    rows({{"own", {{"u5DamDirCalc", "5"}}}, {"fwd", {{"u5DamDirCalc", "0"}}}});
    struct Case {
        const char* row;
        float x, z;  // the attacker, the struck character at the origin facing +z
        std::int32_t quadrant;
        float dx, dz;
    };
    // An attacker at z = 5 in front of the character gives a direction of (0, -1) and quadrant 0.
    // In the last case the attacker stands in front at (3, 3) but faces +z, so the hit travels
    // along +z and counts as coming from behind.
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
        c->computeHitDirection_(d, Vector{0.0f, 0.0f, 0.0f, 1.0f}, result, *source(h), row, 0, 0);
        EXPECT_EQ(quadrantOf(c), k.quadrant) << k.row << " " << k.x << "," << k.z;
        // x and z allow for rounding, but y must be exactly 0 and w exactly 1: the direction is
        // kept flat.
        EXPECT_NEAR(d.x, k.dx, 1e-3f) << k.row << " " << k.x << "," << k.z;
        EXPECT_NEAR(d.z, k.dz, 1e-3f) << k.row << " " << k.x << "," << k.z;
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_EQ(d.w, 1.0f);
    }
}

// Mode 13 takes the forward axis of the source's own scene object, so a zero matrix there leaves a
// direction of zero length. It must be reported and replaced, as it has no side to give.
TEST_F(CrackTest, AZeroDirectionIsReportedAndFacesTheCharactersForwardAxis) {
    rows({{"srcfwd", {{"u5DamDirCalc", "13"}}}});
    const std::int32_t attacker = chara(0);
    const std::int32_t target = chara(1);
    BattleChara* c = get(target);
    const std::int32_t h = create(attacker, target, "srcfwd");
    ASSERT_NE(h, -1);
    // The source needs a scene object of its own, as the collapsed matrix is stored under that
    // handle and would otherwise not be the one read.
    ASSERT_NE(source(h)->sceneObjectHandle, -1);
    // A source whose matrix has collapsed: no forward axis to fall back on.
    Matrix44 collapsed{};
    scene_.matrices[source(h)->sceneObjectHandle] = collapsed;
    R result;
    result.attacker = attacker;
    db::BattleDamageSourceInfo row;
    ASSERT_TRUE(row.assign(name("srcfwd")));
    captureReports();
    Vector d{};
    c->computeHitDirection_(d, Vector{0.0f, 0.0f, 0.0f, 1.0f}, result, *source(h), row, 0, 0);
    EXPECT_NE(reports().find("キャラが黒くなる原因はこれだった(1)"), std::string::npos);
    EXPECT_EQ(d.x, 0.0f);
    // The character stands at the default facing, so its forward axis is (0, 0, 1).
    EXPECT_EQ(d.z, 1.0f);
}

TEST_F(CrackTest, HitPositionModesAndANonFinitePointFallingBackToTheAttacker) {
    rows({{"p1", {{"u4DamPosCalc", "1"}}}, {"p2", {{"u4DamPosCalc", "2"}}}, {"p0", {{"u4DamPosCalc", "0"}}},
          {"p8", {{"u4DamPosCalc", "8"}}}, {"p4", {{"u4DamPosCalc", "4"}}}});
    const std::int32_t attacker = chara(0, 4.0f, 6.0f);
    const std::int32_t target = chara(1);
    BattleChara* c = get(target);
    // chara takes only x and z, so the attacker's height is written into its matrix. With heights
    // of 2, 0 and 1.5 for attacker, first and second contact, each expected y shows where it was
    // taken from.
    scene_.matrices[get(attacker)->sceneObjectHandle].row[3].y = 2.0f;
    struct Case {
        const char* row;
        float x, y, z;
    };
    // Modes 0 and 8 mix two points. p0 takes x 4 and z 6 from the attacker and y 1.5 from the
    // second contact; p8 takes x 1 and z 0.5 from the second contact and y 2 from the attacker.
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
        result.contactPoint = {3.0f, 0.0f, 3.0f, 1.0f};
        result.contactPoint2 = {1.0f, 1.5f, 0.5f, 1.0f};
        db::BattleDamageSourceInfo row;
        ASSERT_TRUE(row.assign(name(k.row)));
        Vector p{};
        c->computeHitPosition_(p, result, *source(h), row, 0, 0);
        // The comparison is exact because the coordinates are taken over from the points
        // unchanged.
        EXPECT_EQ(p.x, k.x) << k.row;
        EXPECT_EQ(p.y, k.y) << k.row;
        EXPECT_EQ(p.z, k.z) << k.row;
    }
    const std::int32_t h = create(attacker, target, "p1");
    R result;
    result.attacker = attacker;
    // One infinite coordinate is enough to reject the whole point. Mode 1 would use this contact,
    // so the position is reported and becomes the attacker's, x 4 and z 6.
    result.contactPoint2 = {std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 1.0f};
    db::BattleDamageSourceInfo row;
    ASSERT_TRUE(row.assign(name("p1")));
    captureReports();
    Vector p{};
    c->computeHitPosition_(p, result, *source(h), row, 0, 0);
    EXPECT_NE(reports().find("キャラが黒くなる原因はこれだった(2)"), std::string::npos);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.z, 6.0f);
}


// Runs the reaction step by itself: checkCrack_ is not called here, so a case says through the
// flags whether the hit cracked. The helpers read back the stored kind and the motions the actor
// was given.
class ReactionTest : public DamageSourceTest {
protected:
    // The flags of a damaging hit that landed on a living character. Cases add kCracked or take
    // single bits out to see what depends on them.
    static constexpr std::uint32_t kLandedHit = R::kAccepted | R::kLanded | R::kWasAlive | R::kHitReaction | R::kDamaging;
    // One hit of the row on the target; the result after the reaction step.
    R react(std::int32_t attacker, std::int32_t target, const char* rowName, std::uint32_t flags) {
        const std::int32_t h = create(attacker, target, rowName);
        EXPECT_NE(h, -1) << rowName;
        R result;
        result.attacker = attacker;
        result.resultFlags = flags;
        db::BattleDamageSourceInfo row;
        EXPECT_TRUE(row.assign(name(rowName))) << rowName;
        get(target)->playHitReaction_(*source(h), 0, row, result);
        // The source is released after every hit, since loops call this many times; the result is
        // returned by value and outlives it.
        battle_->releaseDamageSource(h);
        return result;
    }
    // The kind is stored in four bits, so values up to 15 fit. It keeps the last reaction that was
    // started: a swallowed hit reports kind 0 in its result without clearing it.
    std::int32_t storedKind(std::int32_t target) { return std::int32_t(get(target)->reactionWord >> 12 & 0xfu); }
    // The motions are filtered by the target's scene object, so a motion given to another actor
    // does not count. The list also holds earlier hits unless the test clears it.
    bool played(std::int32_t target, std::int32_t motion) {
        for (const auto& m : scene_.motionIds)
            if (m.first == get(target)->sceneObjectHandle && m.second == motion) return true;
        return false;
    }
};

TEST_F(ReactionTest, AGuardRecoilWithin300MsOfTheLastPlaysNone) {
    rows({{"g", {{"u4HitReaction", "1"}}}});
    const std::int32_t attacker = chara(1, 0.0f, 3.0f);
    const std::int32_t target = chara(0);
    get(target)->setFlag(58);
    struct Step {
        std::int32_t advanceMs;
        std::int32_t kind;
    };
    // The hits fall at 0, 200, 299, 300 and 600 ms. Those at 200 and 299 play nothing and do not
    // restart the wait, or the one at 300 would be swallowed too. Exactly 300 ms already counts as
    // past.
    const Step steps[] = {{0, 8}, {200, 0}, {99, 0}, {1, 8}, {300, 8}};
    for (const Step& s : steps) {
        battle_->battleTimeMs += s.advanceMs;
        scene_.motionIds.clear();
        const R r = react(attacker, target, "g", R::kAccepted);
        EXPECT_EQ(r.reactionKind, s.kind) << "at " << battle_->battleTimeMs;
        EXPECT_EQ(played(target, 0x80104), s.kind == 8) << "at " << battle_->battleTimeMs;
    }
    EXPECT_EQ(storedKind(target), 8);
    // An actor already repeating its recoil plays none however long ago the last was.
    battle_->battleTimeMs += 5000;
    // The clock has moved 5000 ms on, far past the wait, so only the repeating recoil can be what
    // stops this one.
    scene_.repeatingGuard.insert(get(target)->sceneObjectHandle);
    EXPECT_EQ(react(attacker, target, "g", R::kAccepted).reactionKind, 0);
}

TEST_F(ReactionTest, KindsAfterCrackArmourAndFlags) {
    rows({{"k1", {{"u4HitReaction", "1"}, {"f16/128HitReactParam", "0"}}},
          {"k7", {{"u4HitReaction", "7"}}},
          {"k8", {{"u4HitReaction", "8"}, {"f16/128HitReactParam", "1.5"}}},
          {"k11", {{"u4HitReaction", "11"}, {"sHitReactArg3", "rx01"}}},
          {"k3", {{"u4HitReaction", "3"}, {"f16/128HitReactParam", "2"}}},
          {"k4", {{"u4HitReaction", "4"}, {"f16/128HitReactParam", "3"}, {"f16/128HitReactArg1", "2"}}}});
    struct Case {
        const char* row;
        bool cracked;
        std::int32_t flagA, flagB;  // character flags set, 0 none
        std::int32_t keep;
        std::int32_t kind;
        std::int32_t motion;  // 0 none
        std::int32_t state;   // battle state after, -1 unchanged
    };
    // A plain reaction of kind 1 needs a crack, a resistance below 100 and neither flag 169 nor
    // 120; otherwise it shrinks to kind 8 and the battle state stays. Flag 170 turns kind 8 into
    // the in-place kind 6, and adding flag 171 leaves no reaction.
    const Case cases[] = {
        {"k1", true, 0, 0, 0, 1, 0x80100, 19},
        {"k1", false, 0, 0, 0, 8, 0x80104, -1},   // no crack: a small hit
        {"k1", true, 0, 0, 100, 8, 0x80104, -1},  // resistance above 99
        {"k1", true, 169, 0, 0, 8, 0x80104, -1},  // super armour
        {"k1", true, 120, 0, 0, 8, 0x80104, -1},
        {"k8", true, 170, 0, 0, 6, 0, -1},
        {"k8", true, 170, 171, 0, 0, 0, -1},
        {"k7", true, 0, 0, 0, 7, 0, -1},
        {"k3", true, 0, 0, 0, 3, 0x80102, 21},
        {"k4", true, 0, 0, 0, 4, 0x80103, 23},
        {"k11", true, 0, 0, 0, 11, 0, -1},
    };
    const std::int32_t attacker = chara(1, 0.0f, 3.0f);
    for (const Case& k : cases) {
        // Flags, parameters and battle state stay on a character, so each case gets a new target
        // while the attacker is shared.
        const std::int32_t target = chara(0);
        BattleChara* c = get(target);
        if (k.flagA != 0) c->setFlag(k.flagA);
        if (k.flagB != 0) c->setFlag(k.flagB);
        c->param.setValueAndRecompute(11, k.keep, kLayerBase);
        scene_.motionIds.clear();
        scene_.unit = 0.5f;
        // The state before the hit is kept because a case with -1 expects the character to stay in
        // whatever state it started in.
        const std::int32_t before = c->getBattleState();
        const R r = react(attacker, target, k.row, kLandedHit | (k.cracked ? R::kCracked : 0u));
        const std::string what = std::string(k.row) + " flags " + std::to_string(k.flagA) + "/" + std::to_string(k.flagB);
        EXPECT_EQ(r.reactionKind, k.kind) << what;
        EXPECT_EQ(storedKind(target), k.kind) << what;
        // A motion of 0 skips the check, so those rows make no statement about motions.
        EXPECT_TRUE(k.motion == 0 || played(target, k.motion)) << what;
        EXPECT_EQ(c->getBattleState(), k.state == -1 ? before : k.state) << what;
        if (k.kind == 3) {
            EXPECT_TRUE(r.has(R::kReaction25));
            // Kind 3 remembers who struck, so the character keeps the attacker's handle after the
            // hit.
            EXPECT_EQ(c->reactionSource, attacker);
        }
        if (k.kind == 4) {
            EXPECT_TRUE(r.has(R::kReaction24));
            EXPECT_FLOAT_EQ(c->launchHeight, 2.0f);  // 3 less half of 2
        }
    }
    // The in-place reactions: kind 6 with the row's value, kind 7 with the battle's default.
    ASSERT_EQ(scene_.inPlace.size(), 2u);
    EXPECT_FLOAT_EQ(scene_.inPlace[0].second, 1.5f);
    // Kind 11 runs the named reaction with the attacker marked for the call only.
    ASSERT_EQ(scene_.battleReactions.size(), 1u);
    EXPECT_EQ(scene_.battleReactions[0].first, "rx01+151");
}

TEST_F(ReactionTest, AnAirHitRisesNoHigherThanTheCeiling) {
    rows({{"air", {{"u4HitReaction", "1"}, {"f16/128AirHitHeight", "10"}, {"f16/128AirHitTime", "1"}}}});
    struct Case {
        float y;
        float rise;
    };
    // The row asks for a rise of 10, but the character may not go above 6: from the ground it
    // rises 6, from a height of 2 only 4.
    const Case cases[] = {{0.0f, 6.0f}, {2.0f, 4.0f}};
    for (const Case& k : cases) {
        const std::int32_t attacker = chara(1, 0.0f, 3.0f);
        const std::int32_t target = chara(0);
        BattleChara* c = get(target);
        scene_.matrices[c->sceneObjectHandle].row[3].y = k.y;
        scene_.inAir.insert(c->sceneObjectHandle);
        const R r = react(attacker, target, "air", kLandedHit | R::kCracked);
        // The row names kind 1; being in the air turns it into the launching kind 4.
        EXPECT_EQ(r.reactionKind, 4) << k.y;
        EXPECT_FLOAT_EQ(c->launchHeight, k.rise) << k.y;
    }
}

TEST_F(ReactionTest, ADamagingHitTakesStatuses26And52Off) {
    // hasStatusEffect asks for the number in i16SysIdx, while applying goes by the row name, so
    // both have to agree.
    db::test::addSheet("r_status_eff", {{"sys26", {{"i16SysIdx", "26"}, {"i16GroupNo", "26"}}},
                                        {"sys52", {{"i16SysIdx", "52"}, {"i16GroupNo", "52"}}}});
    rows({{"k1", {{"u4HitReaction", "1"}}}});
    const std::int32_t attacker = chara(1, 0.0f, 3.0f);
    const std::int32_t target = chara(0);
    BattleChara* c = get(target);
    std::int32_t id = -1;
    // The status must be in place first, as a failed apply would let the later check for its
    // absence pass for the wrong reason.
    ASSERT_GE(c->applyStatusEffectByName(&id, name("sys26"), -1, -1, FixedName{}, 1, false, 1.0f), 0);
    ASSERT_TRUE(c->hasStatusEffect(26));
    // Within the short-hit time of the last reaction a flinch is swallowed and the status holds.
    c->damageReactionStamp = battle_->battleTimeMs;
    // The stamp equals the current battle time, so no time has passed since the last reaction. The
    // kind is 0 although the hit cracked and did damage.
    EXPECT_EQ(react(attacker, target, "k1", kLandedHit | R::kCracked).reactionKind, 0);
    EXPECT_TRUE(c->hasStatusEffect(26));
    // Past the short-hit time the damaging hit takes it off.
    battle_->battleTimeMs += 1000;
    EXPECT_EQ(react(attacker, target, "k1", kLandedHit | R::kCracked).reactionKind, 1);
    EXPECT_FALSE(c->hasStatusEffect(26));

    // A second character has no earlier reaction, so the times set for the first do not affect the
    // check of status 52.
    const std::int32_t other = chara(0);
    BattleChara* d = get(other);
    ASSERT_GE(d->applyStatusEffectByName(&id, name("sys52"), -1, -1, FixedName{}, 1, false, 1.0f), 0);
    // A hit that does no damage keeps it.
    react(attacker, other, "k1", (kLandedHit & ~R::kDamaging) | R::kCracked);
    EXPECT_TRUE(d->hasStatusEffect(52));
    // The same hit again with the damaging flag back in: that flag is the only difference between
    // the two, so it is what takes the status off.
    react(attacker, other, "k1", kLandedHit | R::kCracked);
    EXPECT_FALSE(d->hasStatusEffect(52));
}

TEST_F(ReactionTest, DeathReactionAndHitStop) {
    rows({{"k1", {{"u4HitReaction", "1"}}}});
    const std::int32_t attacker = chara(1, 0.0f, 3.0f);
    const std::int32_t dying = chara(0);
    // The hit carries the death reaction flag in place of the ordinary one. It plays its own
    // motion and enters state 18 while the reaction kind stays 0.
    const R r = react(attacker, dying, "k1", (kLandedHit & ~R::kHitReaction) | R::kCracked | R::kDeathReaction);
    EXPECT_EQ(r.reactionKind, 0);
    EXPECT_TRUE(played(dying, 0x240));
    EXPECT_EQ(get(dying)->getBattleState(), 18);
    // This has to be checked before the second half, which adds entries to the same list.
    EXPECT_TRUE(scene_.hitScales.empty());

    const std::int32_t stopped = chara(0);
    get(stopped)->setFlag(22);
    react(attacker, stopped, "k1", kLandedHit | R::kCracked);
    // With flag 22 set the hit records two time scales in order: first the full 1, then one below
    // it.
    ASSERT_EQ(scene_.hitScales.size(), 2u);
    EXPECT_EQ(scene_.hitScales[0].second, 1.0f);
    EXPECT_LT(scene_.hitScales[1].second, 1.0f);
}

}  // namespace
}  // namespace vireo::battle::test
