// The gauge a character starts a battle with, over spec rows written by the sheet writer; the
// reset of its scene object into battle presentation and its release, read back from the scene
// queue and the effect and sound stand-ins.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/GeneralSe.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

class EntryTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // The three rows cover a start below zero, a plain start with its random part set to 0 so
        // the result is exact, and an empty start.
        db::test::addSheet("r_bt_chspec", {{"debt", {{"u16QvtInit", "10020"}}},
                                           {"fixed", {{"u16QvtInit", "500"}, {"u16QvtInitRnd", "0"}}},
                                           {"zero", {{"u16QvtInit", "0"}}}});
        // Follows the sheet here and in the tests that add their own, so that the lookup finds the
        // new rows.
        db::lookUpResidentDatasheets();
    }
};

TEST_F(EntryTest, AnEnemyStartsFromItsSpecAndOwesANegativeStart) {
    struct Case {
        const char* spec;
        std::int32_t qvt;
        std::int32_t debt;
    };
    // The column counts in hundredths of the gauge's unit: 500 gives 500 * 100 = 50000. A value
    // above 10000 stands for a negative start: 10020 is 20 below zero, so the gauge is 0 and 20 *
    // 100 = 2000 is owed.
    const Case cases[] = {{"debt", 0, 2000}, {"fixed", 50000, 0}, {"zero", 0, 0}};
    for (const Case& k : cases) {
        BattleChara* c = get(chara(1));
        ASSERT_TRUE(c->specHandle.assign(name(k.spec))) << k.spec;
        // A leftover value, so that the expected 0 must have been written by startBattleValues and
        // cannot simply be what was there before.
        c->qvt = 123;
        c->startBattleValues();
        EXPECT_EQ(c->qvt, k.qvt) << k.spec;
        EXPECT_EQ(c->qvtDebt, k.debt) << k.spec;
    }
}

TEST_F(EntryTest, APlayerSideCharacterStartsWithItsShare) {
    BattleChara* c = get(chara(0));
    c->maxQvt = 4000;
    c->startBattleValues();
    EXPECT_EQ(c->qvt, 4000) << "outside a kind-1 scene the share is all";
    // From here the share comes from the constant: 4000 * 25 / 100 = 1000. The scene kind stays 1
    // for the last check too, where mode 4 overrides the share and gives 0.
    scene_.sceneKind = 1;
    scene_.constants["iDefStartQvtPc"] = 25;
    c->startBattleValues();
    EXPECT_EQ(c->qvt, 1000) << "no party member: nothing restored, a quarter";
    scene_.mode = 4;
    c->startBattleValues();
    EXPECT_EQ(c->qvt, 0);
}

TEST_F(EntryTest, TheSavedGaugeFollowsTheNewMaximumAndAnEmptyRecordRestoresNothing) {
    struct Case {
        std::int64_t saved;
        std::int32_t maximum;
        std::int64_t savedMaximum;
        std::int32_t restored;
    };
    // The saved value is scaled by the new maximum over the old: 5000 * 4000 / 10000 = 2000. An
    // old maximum of zero or less must return 0 before the division. In the last row the product
    // is 4 * 10^18, which fits a signed 64-bit number but not a 32-bit one, while the result fits
    // 32 bits again.
    const Case cases[] = {
        {5000, 4000, 10000, 2000},
        {0, 4000, 10000, 0},
        {7, 4000, 0, 0},                          // a fresh or damaged record
        {7, 4000, -5, 0},
        {2000000000, 2000000000, 2000000000, 2000000000},  // the product needs 64 bits
    };
    for (const Case& k : cases)
        EXPECT_EQ(BattleChara::restoreSavedGauge(k.saved, k.maximum, k.savedMaximum), k.restored)
            << k.saved << " " << k.savedMaximum;
}

TEST_F(EntryTest, ADeathZoneMarksItsLivingEnemies) {
    // The status needs a row to be applied from. Without it the enemy could not get status 38.
    db::test::addSheet("r_status_eff", {{"sys38", {{"i16SysIdx", "38"}, {"i16GroupNo", "38"}}}});
    db::lookUpResidentDatasheets();
    scene_.deathZone = true;
    BattleChara* enemy = get(chara(1));
    BattleChara* ally = get(chara(0));
    ASSERT_TRUE(enemy->specHandle.assign(name("zero")));
    // The mark is set while the starting values are filled in. Both characters go through the same
    // call, so the side alone makes the difference.
    enemy->startBattleValues();
    ally->startBattleValues();
    EXPECT_TRUE(enemy->hasStatusEffect(38));
    EXPECT_FALSE(ally->hasStatusEffect(38));
}

TEST_F(EntryTest, TheLeadersCurrentStyleGaugeComesFromItsMemberAndOthersGetNone) {
    // The party manager is a single shared instance, so the test makes its own and destroys it at
    // the end to leave no members behind for other tests.
    db::DatabasePartyManager::createInstance();
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const std::int32_t record = party->addMember(name("m001"));
    db::DatabasePartyMember* member = party->getMember(record);
    ASSERT_NE(member, nullptr);
    member->setParam(3, 250);
    member->setParam(7, 40);
    member->setParam(13, 20);
    // The derived values are read below, so they must be recalculated after the three parameters
    // are set.
    member->recalculate();
    // Widened before the multiplication, so that a large derived value times 10000 does not
    // overflow 32 bits.
    const std::int64_t max = std::int64_t(member->getDerived(3)) * 10000;
    ASSERT_GT(max, 0);
    BattleChara* leader = get(chara(0));
    leader->memberRecord = record;
    BattleChara* other = get(chara(0));
    other->memberRecord = record;
    // Both characters point to the same member record and differ in flag 1 alone, so the empty
    // gauge of the other one comes from that flag.
    leader->setFlag(1);
    leader->initStyleGauges();
    other->initStyleGauges();
    const BattleChara::StyleGauge& g = leader->styleGauges[0];
    EXPECT_EQ(g.max, max);
    // Derived value 7 is a percentage of the maximum: at 40 the gauge would start at max * 40 /
    // 100.
    EXPECT_EQ(g.value, std::int64_t(member->getDerived(7)) * max / 100);
    // "iQvtDefSpd" defaults to 5.
    EXPECT_EQ(g.ratePerSecond, member->getDerived(13) * 5 * 100);
    EXPECT_EQ(other->styleGauges[0].max, 0) << "only the leader has style gauges";
    db::DatabasePartyManager::destroyInstance();
}

// Returns the command numbers for one object in the order they were queued, leaving out number 0.
// Taking the commands empties the queue for every object, so a caller that needs two objects
// cannot call this twice.
std::vector<std::int32_t> postedOn(std::int32_t object) {
    std::vector<std::int32_t> out;
    for (const scene::SceneApiCall& call : scene::testing::takeCommands())
        if (call.object == object && call.number != 0) out.push_back(call.number);
    return out;
}

TEST_F(EntryTest, AResetStopsTheMotionSwitchesEveryLayerOnAndPopsInForAppearanceKindOne) {
    BattleChara* c = get(chara(1));
    // Bits 20 to 23 of the word hold the appearance kind. Setting the lowest of them selects kind
    // 1 and leaves the rest of the word alone.
    c->reactionWord |= 1u << 20;
    // Creating the character may already have queued commands, effects and sounds. They are
    // dropped so that the order and counts below are those of the reset.
    scene::testing::takeCommands();
    effect::testing::takePlayedEffects();
    sound::testing::takeGeneralSe3dCalls();
    c->resetForBattle(false);
    const std::vector<std::int32_t> posted = postedOn(c->sceneObjectHandle);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), 140) << "the motion stops before the object is placed";
    EXPECT_EQ(std::count(posted.begin(), posted.end(), 18), 30) << "motion layers 0..29";
    EXPECT_EQ(std::count(posted.begin(), posted.end(), 212), 2);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), 79), 1);
    const auto played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(std::string(played[0].resourceName.chars, 15), "v07e451622eb417");
    EXPECT_EQ(played[0].category, 2097205);
    EXPECT_EQ(played[1].category, 2097168);
    EXPECT_EQ(played[0].bindHandle, c->sceneObjectHandle);
    const auto sounds = sound::testing::takeGeneralSe3dCalls();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_STREQ(sounds[0].key.chars, "system_pop");

    EXPECT_EQ(std::count(posted.begin(), posted.end(), 140), 2) << "stopped, then motion 0 without an entry kind";
    EXPECT_EQ(std::count(posted.begin(), posted.end(), 143), 0);

    // Without the appearance kind nothing pops in; an entry kind starts its entry motion.
    c->reactionWord &= ~(0xfu << 20);
    // With the appearance kind cleared above, an entry kind posts 143 once. It must still be 2
    // afterwards, so the reset reads it without using it up.
    c->entryKind = 2;
    c->resetForBattle(false);
    EXPECT_TRUE(effect::testing::takePlayedEffects().empty());
    EXPECT_TRUE(sound::testing::takeGeneralSe3dCalls().empty());
    const std::vector<std::int32_t> again = postedOn(c->sceneObjectHandle);
    EXPECT_EQ(std::count(again.begin(), again.end(), 143), 1);
    EXPECT_EQ(c->entryKind, 2);
}

TEST_F(EntryTest, AFieldPlacedCharacterKeptInPlaceIsNotStoppedAndAPartIsNotReset) {
    BattleChara* c = get(chara(1));
    // Battle flag 23, character flag 71 and the argument true together let the character keep its
    // place. The motion is then not stopped, but the 30 layer commands are still posted.
    battle_->setFlag(23, true);
    c->setFlag(71);
    c->placement.row[3] = {0.5f, 0.0f, 0.0f, 1.0f};
    scene::testing::takeCommands();
    c->resetForBattle(true);
    std::vector<std::int32_t> posted = postedOn(c->sceneObjectHandle);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), 140), 0) << "kept where it stands";
    EXPECT_EQ(std::count(posted.begin(), posted.end(), 18), 30);
    // Keeping the field position off (flag 76) puts it back like any other.
    c->setFlag(76);
    c->resetForBattle(true);
    posted = postedOn(c->sceneObjectHandle);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), 140);
    battle_->setFlag(23, false);

    // Writes 2 into bits 20 to 23 and keeps the other bits. postedOn has already emptied the
    // queue, so the empty result belongs to this last reset.
    c->positionWord = (c->positionWord & ~(0xfu << 20)) | 2u << 20;
    c->resetForBattle(false);
    EXPECT_TRUE(postedOn(c->sceneObjectHandle).empty()) << "a part character";
}

TEST_F(EntryTest, BindingPlacesTheCharacterAndLogsWhere) {
    db::test::addSheet("r_bt_chspec", {{"m001", {{"u16QvtInit", "0"}}}, {"part", {{"fFReserve0", "0"}}}});
    db::lookUpResidentDatasheets();
    BattleChara* c = get(chara(1));
    ASSERT_TRUE(c->specHandle.assign(name("m001")));
    Matrix44 given = at(1.0f, 0.0f, 2.0f);
    captureReports();
    // The first argument becomes the scene object handle, shown as oh:12 in the log, and the
    // position logged is the translation row of the given matrix.
    c->initForSceneObject(12, nullptr, &given);
    char want[96];
    // The log shows just the low 16 bits of the handle, so the expected text masks it in the same
    // way.
    std::snprintf(want, sizeof want, "[BattleChara%d<m001>(oh:12)]_init, 1.000 0.000 2.000", int(c->handle() & 0xffff));
    std::string log = reports();
    EXPECT_NE(log.find(want), std::string::npos) << log;
    EXPECT_EQ(c->placement.row[3].z, 2.0f);
    const std::vector<std::int32_t> posted = postedOn(12);
    EXPECT_EQ(std::vector<std::int32_t>(posted.begin(), posted.begin() + 5), (std::vector<std::int32_t>{54, 57, 82, 54, 57}));
    EXPECT_EQ(posted.back(), 182);
    // A reset takes the stored placement and says so.
    c->initForSceneObject(12, c, nullptr);
    log = reports();
    EXPECT_NE(log.find(std::string("reset ") + want), std::string::npos) << log;
    // A part character is only scaled: 0.5 for a scale that is not positive.
    c->positionWord = (c->positionWord & ~(0xfu << 20)) | 3u << 20;
    ASSERT_TRUE(c->specHandle.assign(name("part")));
    scene::testing::takeCommands();
    c->initForSceneObject(12, nullptr, &given);
    EXPECT_EQ(c->modelScale, 0.5f);
    // The height row was 2 after the first binding and the given matrix also holds 2, so 0 means
    // that a part takes neither of them.
    EXPECT_EQ(c->placement.row[3].z, 0.0f);
    EXPECT_TRUE(postedOn(12).empty());
}

TEST_F(EntryTest, ReleaseGivesTheSceneObjectBackAndForgetsIt) {
    BattleChara* c = get(chara(1));
    // Copied first, because the release sets the member to -1 and the commands could no longer be
    // matched to their object.
    const std::int32_t object = c->sceneObjectHandle;
    ASSERT_GE(object, 0);
    scene::testing::takeCommands();
    c->releaseBattleSceneObjects();
    const std::vector<std::int32_t> posted = postedOn(object);
    EXPECT_EQ(posted, (std::vector<std::int32_t>{142, 142, 18, 18, 140, 140, 182, 98, 99, 131}));
    EXPECT_EQ(c->sceneObjectHandle, -1);
    // With the handle at -1 a second release has nothing to give back. The whole queue is checked
    // here, so a command sent to object -1 would show up too.
    c->releaseBattleSceneObjects();
    EXPECT_TRUE(scene::testing::takeCommands().empty()) << "released once";
}

}  // namespace
}  // namespace vireo::battle::test
