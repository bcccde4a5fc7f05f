// The damage display of a hit over damage-source rows written by the sheet writer: the popup
// kind a hit result gives, the element flags from the struck character's rates, the drain's
// second popup over the attacker, the rows that show nothing, the battle script's notices and
// the miss over a friendly target the hit could not help; read back from the HUD's recording
// stand-in.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/chara/BattleCharaStyleParam.h>
#include <app/common/battle/main/BattleDamagePopup.h>
#include <app/common/battle/hit/BattleHitResult.h>

#include <string>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using R = BattleHitResult;
using P = BattleDamagePopup;

// Both characters are made for each test, the attacker in group 0 and the target in group 1. The
// results are filled in by hand and go straight to the struck character's report methods, so a
// case can combine flags freely without a hit having to produce them.
class HitReportTest : public DamageSourceTest {
protected:
    // Carries kDamaging even in the cases that expect a heal or a status word: there the popup
    // kind comes from the damage's sign, the damage type and the other flags.
    static constexpr std::uint32_t kLandedHit = R::kAccepted | R::kLanded | R::kWasAlive | R::kDamaging;
    void SetUp() override {
        DamageSourceTest::SetUp();
        rows({{"plain", {}},
              {"fire", {{"u1ElemAttr0", "1"}}},
              {"quiet", {{"u1NoDamPop", "1"}}},
              {"quietself", {{"u1NoOwDamPop", "1"}}},
              {"pow13", {{"u4PowType", "13"}}}});
        attacker_ = chara(0);
        target_ = chara(1);
    }
    // The reaction report of one hit of the row; the popups it showed.
    std::vector<P> report(const char* rowName, const R& result, std::int32_t target = -1) {
        // -1 stands for the test's own target; a self hit passes attacker_ here.
        if (target == -1) target = target_;
        const std::int32_t h = create(attacker_, target, rowName);
        EXPECT_NE(h, -1) << rowName;
        // The report takes the row beside the source, so both are built from the same label.
        db::BattleDamageSourceInfo row;
        EXPECT_TRUE(row.assign(name(rowName))) << rowName;
        // Drops what an earlier report in the same test left, so the returned list belongs to this
        // call alone. It is returned by value and keeps its contents when the next report clears
        // the recording.
        scene_.damagePopups.clear();
        get(target)->reportHitReaction_(*source(h), 0, row, result);
        // The report works on a reference to the source, so the release has to come after it.
        battle_->releaseDamageSource(h);
        return scene_.damagePopups;
    }
    R hitResult(std::uint32_t flags, std::int32_t damage, std::uint8_t type = 1) const {
        R r;
        r.attacker = attacker_;
        r.resultFlags = flags;
        r.damage = damage;
        r.computedDamage = damage;
        r.damageType = type;
        return r;
    }
    std::int32_t attacker_ = -1, target_ = -1;
};

TEST_F(HitReportTest, TheKindOfThePopupFollowsTheHitsOutcome) {
    struct Case {
        const char* what;
        const char* row;
        std::uint32_t flags, detail;
        std::int32_t damage;
        std::uint8_t type;
        std::int32_t kind;
    };
    // No kLanded and no kDamaging: the base of the hits that were taken up but did not land, to
    // which a case adds kBlocked or kEvaded.
    const std::uint32_t accepted = R::kAccepted | R::kWasAlive;
    // Neighbouring rows often differ in one input to show what decides. A hit for 0 reads as
    // resisted on "plain" and as a miss on "pow13"; kStatusOutcome17 in the detail flags turns a
    // status hit from kStatus into kMiss although kStatusLanded is still set.
    const Case cases[] = {
        {"a damaging hit", "plain", kLandedHit, 0, 300, 1, P::kDamage},
        {"a hit for 0", "plain", kLandedHit, 0, 0, 1, P::kStatusResisted},
        {"a hit for 0 of power type 13", "pow13", kLandedHit, 0, 0, 1, P::kMiss},
        {"a negative damage heals", "plain", kLandedHit, 0, -40, 1, P::kHeal},
        {"not accepted", "plain", R::kWasAlive, 0, 0, 1, P::kMiss},
        {"not accepted, its status resisted", "plain", R::kWasAlive | R::kCarriesStatus | R::kStatusResisted, 0, 0, 1,
         P::kStatusResisted},
        {"evaded outright", "plain", accepted, R::kEvaded, 0, 1, P::kEvaded},
        {"blocked", "plain", accepted | R::kBlocked, 0, 0, 1, P::kMiss},
        {"accepted, neither landed nor blocked", "plain", accepted, 0, 0, 1, P::kNone},
        {"a heal of 100", "plain", kLandedHit, 0, 100, 6, P::kHeal},
        {"a heal of 0 without the ability", "plain", kLandedHit, 0, 0, 7, P::kNone},
        {"a status hit that landed", "plain", kLandedHit | R::kCarriesStatus | R::kStatusLanded, 0, 0, 0, P::kStatus},
        {"a status hit fully resisted", "plain", kLandedHit | R::kCarriesStatus | R::kStatusResisted, 0, 0, 0,
         P::kStatusResisted},
        {"a status hit with outcome 17", "plain", kLandedHit | R::kCarriesStatus | R::kStatusLanded,
         R::kStatusOutcome17, 0, 0, P::kMiss},
        {"a revival status on a living character", "plain", kLandedHit, R::kHpStatusApplied, 0, 0, P::kHeal},
        {"type 8", "plain", kLandedHit, 0, 0, 8, P::kStatus},
        {"a row without damage popups", "quiet", kLandedHit, 0, 300, 1, P::kNone},
        {"the self minimum cut it to 0", "plain", kLandedHit, R::kSelfMinimumCut, 0, 1, P::kNone},
    };
    for (const Case& k : cases) {
        R result = hitResult(k.flags, k.damage, k.type);
        result.detailFlags = k.detail;
        const std::vector<P> shown = report(k.row, result);
        // kNone as the expected kind means that no popup is made at all, not a popup of that kind.
        if (k.kind == P::kNone) {
            EXPECT_TRUE(shown.empty()) << k.what;
            continue;
        }
        ASSERT_EQ(shown.size(), 1u) << k.what;
        EXPECT_EQ(shown[0].kind, k.kind) << k.what;
        EXPECT_EQ(shown[0].sceneObject, get(target_)->sceneObjectHandle) << k.what;
        // The value is a magnitude and the kind holds the direction: a damage of -40 shows as a
        // heal of 40.
        EXPECT_EQ(shown[0].value, k.damage < 0 ? -k.damage : k.damage) << k.what;
    }
    // A heal of 0 on a character with auto ability 128 shows the miss.
    BattleChara* t = get(target_);
    t->styleParam = std::make_unique<BattleCharaStyleParam>();
    t->styleParam->styleTable[0].add(128, 1, 0, FixedName{}, name("aa"));
    battle_->currentStyle = 0;
    // Guards the setup: without the entry in force, the next report would repeat the table's heal
    // of 0 without the ability and show nothing.
    ASSERT_TRUE(t->hasAutoAbility(128, -1));
    const std::vector<P> shown = report("plain", hitResult(kLandedHit, 0, 7));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, P::kMiss);
}

TEST_F(HitReportTest, TheElementRateOfTheStruckCharacterSetsTheElementFlags) {
    struct Case {
        std::int32_t rate;
        std::uint16_t flags;
    };
    // Parameter 16 is the rate of element 0, the one the "fire" row carries. At 100 the element is
    // neutral and no flag is set; 200 gives the very strong flag in place of the strong one, not
    // both.
    const Case cases[] = {{100, 0}, {150, P::kStrongElement}, {200, P::kVeryStrongElement}, {50, P::kWeakElement}};
    // The comparison is cut down to these three bits because the popup also carries others, such
    // as kByPlayerSide, which is checked by itself below.
    const std::uint16_t elementFlags = P::kStrongElement | P::kVeryStrongElement | P::kWeakElement;
    for (const Case& k : cases) {
        get(target_)->param.setValueAndRecompute(16, k.rate, kLayerBase);
        const std::vector<P> shown = report("fire", hitResult(kLandedHit, 300));
        ASSERT_EQ(shown.size(), 1u) << k.rate;
        EXPECT_EQ(shown[0].flags & elementFlags, k.flags) << k.rate;
        EXPECT_EQ(shown[0].flags & P::kByLeader, 0) << "the attacker is not the leader";
        EXPECT_EQ(shown[0].flags & P::kByPlayerSide, P::kByPlayerSide);
    }
    // A weak element of the hit, with none resisted, is strong whatever the rate; a resisted one
    // is weak, and the popup then names no element.
    get(target_)->param.setValueAndRecompute(16, 100, kLayerBase);
    R weak = hitResult(kLandedHit, 300);
    weak.weakElements = 1;
    std::vector<P> shown = report("fire", weak);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].flags & elementFlags, P::kStrongElement);
    EXPECT_EQ(shown[0].elementMask, 1);
    // weakElements still holds bit 0 from the step before; the resisted bit 1 outranks it, so the
    // flag changes from strong to weak and the mask falls from 1 to 0.
    weak.resistedElements = 2;
    shown = report("fire", weak);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].flags & elementFlags, P::kWeakElement);
    EXPECT_EQ(shown[0].elementMask, 0);
}

TEST_F(HitReportTest, ADrainShowsTheDamageOnTheCharacterAndAHealOverTheAttacker) {
    get(attacker_)->setFlag(1);
    // Flag 1, set above, makes the attacker the leader, hence kByLeader in the first popup.
    // kCracked and kKilled are handed on from the result flags to the popup flags, and
    // kNotDesignatedTarget stays clear because the source was aimed at the struck character.
    R result = hitResult(kLandedHit | R::kCracked | R::kKilled, 300);
    result.exType = 1;
    result.attackerGain = 120;
    result.damage2 = 0;
    const std::int32_t noticesBefore = battle_->scriptNotices.count;
    const std::vector<P> shown = report("plain", result);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, P::kDamage);
    EXPECT_EQ(shown[0].value, 300);
    EXPECT_EQ(shown[0].flags & (P::kByLeader | P::kCracked | P::kKilled | P::kNotDesignatedTarget),
              P::kByLeader | P::kCracked | P::kKilled);
    EXPECT_EQ(shown[1].kind, P::kHeal);
    EXPECT_EQ(shown[1].sceneObject, get(attacker_)->sceneObjectHandle);
    EXPECT_EQ(shown[1].value, 120);
    EXPECT_EQ(shown[1].secondValue, 300);
    EXPECT_EQ(shown[1].thirdValue, 10000);
    // Each popup is told to the battle script: the attacker's heal last.
    EXPECT_EQ(battle_->scriptNotices.count - noticesBefore, 2);
    EXPECT_EQ(battle_->scriptNotices.kind, 5);
    EXPECT_EQ(battle_->scriptNotices.chara, attacker_);
    EXPECT_EQ(battle_->scriptNotices.a, 120);
    // A Qvt drain shows the status word over the attacker; a loss a damage number.
    result.exType = 2;
    // at(1) throws when there is no second popup, so a missing one fails the test instead of being
    // read.
    EXPECT_EQ(report("plain", result).at(1).kind, P::kStatus);
    result.exType = 1;
    result.attackerGain = -5;
    EXPECT_EQ(report("plain", result).at(1).kind, P::kDamage);
    // Rows that hide popups hide the attacker's too.
    EXPECT_TRUE(report("quiet", result).empty());
    EXPECT_EQ(report("quietself", result).size(), 1u) << "only the character's own popup is kept back";
}

TEST_F(HitReportTest, ARowWithoutOwnPopupsHidesOnlyASelfHit) {
    const std::int32_t self = attacker_;
    R result = hitResult(kLandedHit, 300);
    // The attacker is its own target here, so the column holds back the single popup; on another
    // character the same row shows it.
    EXPECT_TRUE(report("quietself", result, self).empty());
    EXPECT_EQ(report("quietself", result).size(), 1u);
}

TEST_F(HitReportTest, PopupKindsBecomeTheBattleScriptsNotices) {
    const std::int32_t h = create(attacker_, target_, "plain");
    struct Case {
        std::int32_t kind, notice;
    };
    // -1 means that the kind is not told to the script: the notice count has to stay as it was.
    // Damage, heal and miss are the three here that become notices.
    const Case cases[] = {{P::kDamage, 4}, {P::kHeal, 5}, {P::kMiss, 10}, {P::kStatusResisted, -1},
                          {P::kStatus, -1}, {P::kEvaded, -1}, {P::kNone, -1}};
    for (const Case& k : cases) {
        const std::int32_t before = battle_->scriptNotices.count;
        reportPopupToBattleScript(battle_, *source(h), target_, k.kind, 77);
        if (k.notice == -1) {
            EXPECT_EQ(battle_->scriptNotices.count, before) << k.kind;
            continue;
        }
        EXPECT_EQ(battle_->scriptNotices.count, before + 1) << k.kind;
        EXPECT_EQ(battle_->scriptNotices.kind, k.notice) << k.kind;
        EXPECT_EQ(battle_->scriptNotices.chara, target_);
        EXPECT_EQ(battle_->scriptNotices.a, 77);
        EXPECT_TRUE(battle_->scriptNotices.ability == name("ab"));
    }
    // With no battle there is nothing to notify; the call just has to return.
    reportPopupToBattleScript(nullptr, *source(h), target_, P::kDamage, 1);
    battle_->releaseDamageSource(h);
}

// A heal that could not help a friendly designated target shows a miss over the character,
// only between characters of the player's side.
TEST_F(HitReportTest, AHealThatCouldNotHelpAFriendShowsAMiss) {
    // In group 0 like the attacker, so the pair counts as friends; the last case swaps the owner
    // for the enemy, and the flags of the first case then show nothing.
    const std::int32_t friendTarget = chara(0);
    db::BattleDamageSourceInfo row;
    ASSERT_TRUE(row.assign(name("plain")));
    struct Case {
        const char* what;
        std::int32_t owner;
        std::uint32_t flags, detail;
        bool miss;
    };
    // The miss needs both halves: kDeadUnhittable in the detail flags, and a helping hit, marked
    // by kHealing or kHpStatusApplied. The third and fourth cases each lack one half.
    const Case cases[] = {
        {"dead and unreachable, healing", attacker_, R::kAccepted | R::kHealing, R::kDeadUnhittable, true},
        {"dead and unreachable, a revival", attacker_, R::kAccepted, R::kDeadUnhittable | R::kHpStatusApplied, true},
        {"dead and unreachable, an unknown ability's plain hit", attacker_, R::kAccepted, R::kDeadUnhittable, false},
        {"reachable, a heal without the ability", attacker_, R::kAccepted | R::kHealing, 0, false},
        {"from an enemy", target_, R::kAccepted | R::kHealing, R::kDeadUnhittable, false},
    };
    for (const Case& k : cases) {
        const std::int32_t h = create(k.owner, friendTarget, "plain");
        R result;
        result.attacker = k.owner;
        result.resultFlags = k.flags;
        result.detailFlags = k.detail;
        scene_.damagePopups.clear();
        get(friendTarget)->reportNoReaction_(*source(h), 0, row, result);
        battle_->releaseDamageSource(h);
        ASSERT_EQ(scene_.damagePopups.size(), k.miss ? 1u : 0u) << k.what;
        if (k.miss) {
            EXPECT_EQ(scene_.damagePopups[0].kind, P::kMiss) << k.what;
            EXPECT_EQ(scene_.damagePopups[0].sceneObject, get(friendTarget)->sceneObjectHandle) << k.what;
        }
    }
}

}  // namespace
}  // namespace vireo::battle::test
