// Damage sources a character makes while acting, over ability and damage-source rows written
// by the sheet writer: "?" names completed from the executing ability, the reports, a part
// character's quiet filter, a delayed creation through the command queue and the clip origins;
// the battle API's request, which a main body hands to its parts.
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/damage/BattleDamageSource.h>

#include <cstring>
#include <string>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::count;

// Every test starts with four damage-source rows, the ability "abRt" whose prefix is "ab01", and
// an acting character owner_ aimed at target_. The tests send requests through c_ or the battle
// API, then compare what labels() finds alive with what reports() has collected.
class RuntimeDsTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        battle_->setFlag(5, true);
        db::test::addSheet("r_bt_ability", {{"abRt", {{"sRtDamSrc", "ab01"}}}});
        // "ab01_hit" and "ab01" are the two names the "?" templates can complete to; "late"
        // carries a start delay of 30 frames, and "part2" is meant for part 2 alone.
        rows({{"ab01_hit", {}}, {"ab01", {}}, {"late", {{"i16Delay", "30"}}}, {"part2", {{"u3PartChar", "2"}}}});
        owner_ = chara(1);
        target_ = chara(0);
        c_ = get(owner_);
        c_->actionTarget = target_;
        // Reading the reports also empties them, so this call drops whatever the setup produced
        // and a test counts only its own messages.
        reports();
    }
    // The label of every live damage source.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // The battle's list can hold null entries and objects that are no damage source; both are
        // skipped here.
        for (BattleObject* o : battle_->damageSources)
            if (o != nullptr && o->asBattleDamageSource() != nullptr) {
                const FixedName& l = o->asBattleDamageSource()->label;
                // The length is bounded by 16 because a name that fills its field need not end in
                // a null character.
                out.emplace_back(l.chars, strnlen(l.chars, 16));
            }
        return out;
    }
    std::int32_t owner_ = -1, target_ = -1;
    BattleChara* c_ = nullptr;
};

// Builds a request by name. Only the clip test passes another kind than the default 3.
BattleRuntimeDsRequest request(const char* n, std::int32_t kind = 3) {
    BattleRuntimeDsRequest r;
    r.kind = kind;
    r.name = FixedName::fromText(n);
    return r;
}

// "?" stands for the sRtDamSrc value of the executing ability: with "abRt" running, "?_hit"
// becomes "ab01_hit" and a lone "?" becomes "ab01". The return value is the number of sources
// created.
TEST_F(RuntimeDsTest, ATemplateTakesTheExecutingAbilitysPrefix) {
    c_->currentAbilityName = name("abRt");
    EXPECT_EQ(c_->createRequestedDamageSource(request("?_hit"), false), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"ab01_hit"}));
    EXPECT_EQ(c_->createRequestedDamageSource(request("?"), false), 1) << "the prefix alone";
    EXPECT_EQ(labels().size(), 2u);
}

// currentAbilityName stays unset here, so "?" has nothing to be completed from. The second
// argument is the quiet switch: the same failing request returns 0 both times but leaves a report
// only when it is false.
TEST_F(RuntimeDsTest, WithoutAnExecutingAbilityTheTemplateIsReportedUnlessQuiet) {
    EXPECT_EQ(c_->createRequestedDamageSource(request("?_hit"), true), 0);
    EXPECT_EQ(count(reports(), "の実行アビリティ"), 0u);
    EXPECT_EQ(c_->createRequestedDamageSource(request("?_hit"), false), 0);
    EXPECT_EQ(count(reports(), "の実行アビリティ"), 1u);
    // A name without "?" needs no ability; it fails later, at the row lookup, and has a report of
    // its own.
    EXPECT_EQ(c_->createRequestedDamageSource(request("nosuch"), false), 0);
    EXPECT_EQ(count(reports(), "ACC配置のダメージそーす<nosuch>が見つかりません"), 1u);
    EXPECT_TRUE(labels().empty());
}

TEST_F(RuntimeDsTest, APartCharacterQuietlyIgnoresAnotherPartsSource) {
    // The part number counts together with flag 37: as part 1 the character refuses the row whose
    // u3PartChar is 2, and as part 2 it creates it.
    c_->setFlag(37);
    c_->setPartNumber(1);
    EXPECT_EQ(c_->createRequestedDamageSource(request("part2"), true), 0);
    EXPECT_TRUE(reports().empty() || count(reports(), "part2") == 0u);
    c_->setPartNumber(2);
    EXPECT_EQ(c_->createRequestedDamageSource(request("part2"), true), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"part2"}));
}

TEST_F(RuntimeDsTest, TheApiRequestGoesToTheCharacterOrQuietlyToAMainBodysParts) {
    // A plain character takes it itself, with its reports.
    EXPECT_EQ(BattleApi::startRuntimeDamageSources(owner_, request("ab01")), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"ab01"}));
    EXPECT_EQ(BattleApi::startRuntimeDamageSources(owner_, request("nosuch")), 0);
    EXPECT_EQ(count(reports(), "ACC配置のダメージそーす<nosuch>が見つかりません"), 1u);
    // A main body with parts 1 and 2: only part 2 takes a row of part 2, and nothing is said.
    BattleChara* body = get(chara(1));
    BattleChara* parts[2] = {get(chara(1)), get(chara(1))};
    // The part kind makes this character a main body, and linkHandles is indexed by part number:
    // parts[0] goes to entry 1 and parts[1] to entry 2.
    body->setPartKindField(1);
    for (std::int32_t i = 0; i < 2; ++i) {
        parts[i]->setFlag(37);
        parts[i]->setPartNumber(i + 1);
        parts[i]->actionTarget = target_;
        body->linkHandles[i + 1] = parts[i]->getHandle();
    }
    // Both parts receive the request. Part 1 refuses the row and part 2 creates one source, so the
    // counts 0 and 1 add up to 1.
    EXPECT_EQ(BattleApi::startRuntimeDamageSources(body->getHandle(), request("part2")), 1);
    EXPECT_EQ(BattleApi::startRuntimeDamageSources(body->getHandle(), request("nosuch")), 0);
    // The report counted above was emptied by that read, so anything found here would come from
    // the two requests through the main body.
    EXPECT_TRUE(reports().empty());
    std::int32_t fromPart2 = 0;
    for (BattleObject* o : battle_->damageSources)
        if (o != nullptr && o->asBattleDamageSource() != nullptr)
            fromPart2 += o->asBattleDamageSource()->owner == parts[1]->getHandle() ? 1 : 0;
    EXPECT_EQ(fromPart2, 1);
    // One source is the plain character's "ab01", the other is part 2's "part2".
    EXPECT_EQ(labels().size(), 2u);
    // The links were set by hand and are undone by hand, so the body goes into the fixture's
    // teardown without them.
    for (std::int32_t i = 1; i < 3; ++i) body->linkHandles[i] = -1;
}

// The call already returns 1 although no source is alive yet: the creation waits as a timed
// command of kind 6. Its due time is the battle time plus the delay at 60 frames a second, 100 +
// 30 * 1000 / 60 = 600.
TEST_F(RuntimeDsTest, AStartDelayCreatesThroughTheCommandQueueLater) {
    battle_->battleTimeMs = 100;
    EXPECT_EQ(c_->createRequestedDamageSource(request("late"), false), 1);
    EXPECT_TRUE(labels().empty());
    const BattleCommand* k = battle_->timedCommands.first;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, 6);
    EXPECT_EQ(k->dueTimeMs, 600) << "30 frames are 500 ms";
}

// Both requests carry kind 1, yet the sources end up with kinds 3 and 7: the clip form called
// decides the kind. These forms return a handle, or -1 when nothing was created.
TEST_F(RuntimeDsTest, ClipFormsPassTheirOriginKinds) {
    const std::int32_t a = c_->createClipDamageSource(request("ab01", 1), true, nullptr);
    const std::int32_t b = c_->createClipDamageSourceAlt(request("ab01", 1), true, nullptr);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    EXPECT_EQ(battle_->getDamageSource(a)->asBattleDamageSource()->kind, 3);
    EXPECT_EQ(battle_->getDamageSource(b)->asBattleDamageSource()->kind, 7);
    // No ability is executing, so "?x" cannot be completed; with false as the second argument the
    // failure shows only in the -1.
    EXPECT_EQ(c_->createClipDamageSource(request("?x", 1), false, nullptr), -1);
    EXPECT_EQ(count(reports(), "ランタイムダメージそーす"), 0u) << "no check, no report";
}

TEST_F(RuntimeDsTest, ASlamLandingStrikesWithTheLaunchersSourceOrTheGroundsAndWithoutAnAttackerNothing) {
    db::test::addSheet("r_bt_ability", {{"abRt", {{"sRtDamSrc", "ab01"}}}, {"abSlam", {{"sSlamDamSrc", "ab01"}}},
                                        {"abPlain", {}}});
    db::test::addSheet("r_bt_const", {{"sGroundDamDef", {{"ssVal", "ground_hit"}}}});
    // The constants sheet was added after the base setup, so the resident sheets are looked up
    // again before the ground's default can be read from it.
    db::lookUpResidentDatasheets();
    BattleChara* landed = get(target_);
    // Reads the names out of the waiting commands of kind 5 without removing them, so the list
    // grows from case to case and each case expects the earlier names too.
    auto taken = [&] {
        std::vector<std::string> out;
        for (const BattleCommand* k = battle_->immediateCommands.first; k != nullptr; k = k->next) {
            if (k->kind != 5) continue;
            EXPECT_EQ(k->operands[0].word(0), owner_) << "the attacker owns it";
            EXPECT_EQ(k->operands[0].word(1), target_) << "the landed character is struck";
            const FixedName n = k->operands[1].asName();
            out.emplace_back(n.chars, strnlen(n.chars, 16));
        }
        return out;
    };
    struct Case {
        std::int32_t reactionSource, overkillAttacker;
        const char* ability;
        std::vector<std::string> made;
    };
    // The first attacker comes from the reaction source and the second from the overkill attacker.
    // "abSlam" names its own slam source, while "abPlain" has none and falls back to
    // sGroundDamDef, "ground_hit". The third case has neither attacker, so the list stays as the
    // second left it.
    const Case cases[] = {
        {owner_, -1, "abSlam", {"ab01"}},
        {-1, owner_, "abPlain", {"ab01", "ground_hit"}},  // the battle's default
        {-1, -1, "abSlam", {"ab01", "ground_hit"}},       // no attacker: nothing more
    };
    for (const Case& k : cases) {
        landed->setReactionSource(k.reactionSource);
        landed->setOverkillAttacker(k.overkillAttacker);
        landed->lastHitAbility = FixedName::fromText(k.ability);
        landed->createSlamDamageSource();
        EXPECT_EQ(taken(), k.made) << k.ability;
    }
    landed->setReactionSource(-1);
    landed->setOverkillAttacker(-1);
}

}  // namespace
}  // namespace vireo::battle::test
