// A battle character's enemy information: openings by battle events, the scan order with its
// costs and kept points, part indexes from outside, and the live facts of the character.
#include <app/common/battle/chara/BattleCharaAugurInfo.h>
#include <app/common/db/battle/AugurInfo.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

// Fixture with one view over one record the test owns: the view does the opening, and the tests
// read the outcome straight from `record`. No character is bound, so tests that need live facts
// set `owner` themselves.
class AugurInfoBattleTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // Scan costs are static to BattleCharaAugurInfo, so a table loaded by one test would carry
        // into the next. They are reset here and again in TearDown.
        BattleCharaAugurInfo::resetScanCosts();
        info.setRecord(&record);
    }
    void TearDown() override {
        BattleCharaAugurInfo::resetScanCosts();
        DamageSourceTest::TearDown();
    }
    // Declared before `info`, which is given its address, so the record is destroyed after the
    // view that refers to it.
    db::AugurInfo record;
    BattleCharaAugurInfo info;
};

// addScanPoints adds to the points kept in word 0 of the record, then opens items in number order
// while the next closed one is affordable. It returns whether the call opened something, so false
// can still mean that points were kept.
TEST_F(AugurInfoBattleTest, ScansSpendInOrderAndKeepWhatIsLeft) {
    // One point opens the three free items and stops at item 4 (cost 10), keeping the point.
    EXPECT_TRUE(info.addScanPoints(1));
    for (std::int32_t item : {1, 2, 3}) EXPECT_TRUE(record.isRevealed(item)) << item;
    EXPECT_FALSE(record.isRevealed(4));
    EXPECT_EQ(record.getWord(0), 1u);
    // Nine more open item 4 with nothing left.
    EXPECT_TRUE(info.addScanPoints(9));
    EXPECT_TRUE(record.isRevealed(4));
    EXPECT_FALSE(record.isRevealed(5));
    EXPECT_EQ(record.getWord(0), 0u);
    // Nine cannot open item 5 (10) and never skip it for the cheaper status items further on.
    EXPECT_FALSE(info.addScanPoints(9));
    EXPECT_FALSE(record.isRevealed(5));
    EXPECT_FALSE(record.isRevealed(19));
    EXPECT_EQ(record.getWord(0), 9u);
    // Items already open cost nothing: with 5..17 open, two points reach item 18's level (5).
    for (std::int32_t item = 5; item <= 17; ++item) record.reveal(item);
    // Drops the 9 points kept above. Otherwise the next call would have 9 + 2 = 11, enough for
    // item 18's cost of 5, and would not return false. From zero, 2 are kept and 2 + 3 = 5 pays
    // exactly, leaving nothing for item 19.
    record.setWord(0, 0);
    EXPECT_FALSE(info.addScanPoints(2));
    EXPECT_TRUE(info.addScanPoints(3));
    EXPECT_TRUE(record.isRevealed(18));
    EXPECT_FALSE(record.isRevealed(19));
}

TEST_F(AugurInfoBattleTest, CostsReloadFromTheConstantsAndMissingOnesKeepTheirDefault) {
    // Only levels 1 and 3 get a row, so the expected table mixes loaded values (1 and 4) with
    // defaults for the other levels.
    db::test::addSheet("r_bt_const", {{"iAugurOpenPt1", {{"ffVal", "1"}}}, {"iAugurOpenPt3", {{"ffVal", "4"}}}});
    // The sheet has to be added before this lookup, and the lookup made before BattleConstants is
    // read for the costs.
    db::lookUpResidentDatasheets();
    BattleCharaAugurInfo::loadScanCosts(db::BattleConstants());
    const std::int32_t expected[] = {0, 1, 5, 4, 20, 40, 60};
    for (std::int32_t level = 0; level < BattleCharaAugurInfo::kCostLevelCount; ++level)
        EXPECT_EQ(BattleCharaAugurInfo::getScanCost(level), expected[level]) << level;
    // Four points now open items 1-4 (level 3 costs 4).
    EXPECT_TRUE(info.addScanPoints(4));
    EXPECT_TRUE(record.isRevealed(4));
    EXPECT_FALSE(record.isRevealed(5));
    EXPECT_EQ(record.getWord(0), 0u);
}

TEST_F(AugurInfoBattleTest, BattleEventsOpenTheirItemsOnce) {
    // Element n is item 10 + n, so element 2 is item 12. reveal takes the item number while
    // isElementOpen takes the element. The repeated call returns false because the item is already
    // open.
    EXPECT_TRUE(info.reveal(10 + 2, true));
    EXPECT_FALSE(info.reveal(10 + 2, true));
    EXPECT_TRUE(info.isElementOpen(2));
    info.revealLaunch();
    EXPECT_TRUE(record.isRevealed(18));
    info.revealDefeat();
    EXPECT_TRUE(record.isRevealed(4));
    EXPECT_TRUE(record.isRevealed(5));
    // Status 21 is item 19, 49 is 34, 103 is 37; a status without an item reads as open.
    EXPECT_FALSE(info.isStatusOpen(21));
    info.revealStatus(21);
    info.revealStatus(49);
    info.revealStatus(103);
    EXPECT_TRUE(record.isRevealed(19));
    EXPECT_TRUE(record.isRevealed(34));
    EXPECT_TRUE(record.isRevealed(37));
    EXPECT_TRUE(info.isStatusOpen(21));
    EXPECT_TRUE(info.isStatusOpen(60));
}

TEST_F(AugurInfoBattleTest, PartsFromOutsideAreCheckedNotTrusted) {
    // `opened` is the expected bit in the mask. With number 0 the part index decides: part 2 gives
    // 51 + 2 = 53. A nonzero number decides instead: 5 gives 50 + 5 = 55. Number 14 would give 64,
    // one past the last bit of a 64-bit mask, so it must be refused even though part 1 is in
    // range.
    struct Case {
        const char* what;
        std::int32_t part;
        std::int32_t number;
        std::int32_t opened;  // -1: none, with a report
    };
    const Case cases[] = {
        {"part without a number", 2, 0, 53},
        {"part with a number", 0, 5, 55},
        {"part past 4", 7, 0, -1},
        {"negative part", -1, 0, -1},
        {"number past the record", 1, 14, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty mask, so the equality below proves that exactly one bit
        // was set, or none.
        record.setMask(0);
        captureReports();
        info.revealPart(c.part, c.number);
        if (c.opened < 0) {
            EXPECT_EQ(record.getMask(), 0u);
            EXPECT_NE(reports().find("enemy information"), std::string::npos);
        } else {
            EXPECT_EQ(record.getMask(), std::uint64_t(1) << c.opened);
            EXPECT_EQ(reports().find("enemy information"), std::string::npos);
        }
    }
    captureReports();
    EXPECT_TRUE(info.getPartName(7).isEmpty());
    EXPECT_EQ(info.getBreakValue(5), 0u);
    db::BattleCharaSpecDrop drop;
    // A nonzero count beforehand shows that getDrop clears the output for a bad part instead of
    // leaving the caller's old value in place.
    drop.count = 9;
    info.getDrop(&drop, -3);
    EXPECT_EQ(drop.count, 0);
    EXPECT_NE(reports().find("part name: part 7 outside 0..4"), std::string::npos);
}

TEST_F(AugurInfoBattleTest, WithoutRecordOrOwnerEverythingAnswersNothing) {
    // A default view has no record and an owner of -1. Every call must still return, with false,
    // zero or empty text, because views in this state exist in play: a member's has no record.
    BattleCharaAugurInfo none;
    EXPECT_EQ(none.owner, -1);
    none.reveal(3);
    EXPECT_FALSE(none.isRevealed(3));
    EXPECT_FALSE(none.reveal(3, true));
    EXPECT_FALSE(none.addScanPoints(100));
    EXPECT_FALSE(none.getParameter(1));
    EXPECT_TRUE(none.getNameText().isEmpty());
    EXPECT_EQ(none.getMaxHp(), 0u);
    EXPECT_EQ(none.getSlot10(), 0);
    EXPECT_EQ(none.getLevelClass(), 0u);
}

TEST_F(AugurInfoBattleTest, FactsComeFromTheLiveCharacterAndHiddenElementsStayNeutral) {
    const std::int32_t h = chara(1);
    BattleChara* c = get(h);
    c->setHp(420);
    // Live facts are reached through this handle, while what is open comes from the record.
    // getSlot10 gives current HP, here 420 of 1000.
    info.owner = h;
    EXPECT_EQ(info.getSlot10(), 420);
    EXPECT_EQ(info.getMaxHp(), 1000u);
    EXPECT_EQ(info.getSlot8(), c->getDisplayLetterIndex());
    // While item 13 is closed, element 3 reads as rate 100 and affinity 0, whatever the character
    // really has.
    EXPECT_EQ(info.getStatus(3), 100);
    EXPECT_EQ(info.getStatusValue(3), 0);
    info.reveal(13, true);
    // getElementRate takes a bit mask, hence 1u << 3, but getElementAffinity takes the plain index
    // 3.
    EXPECT_EQ(info.getStatus(3), c->getElementRate(1u << 3));
    EXPECT_EQ(info.getStatusValue(3), c->getElementAffinity(3));
    const std::int32_t resistance = info.getResistance(21);
    EXPECT_GE(resistance, 0);
    EXPECT_LE(resistance, 100);
}

// Enemies find the record of their spec when the spec is applied; their hits and launches open
// items through the character's own view, telling the services once per item.
class AugurRecordTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // The record table is shared by the whole process, so it is emptied on both sides of each
        // test.
        db::clearAugurInfoRecords();
        std::vector<Row> specs = {{"wolf", {{"u24MaxHp", "100"}}}, {"hero", {{"u24MaxHp", "100"}, {"u6PcKind", "2"}}}};
        // These 64 extra kinds, with wolf, outnumber the table's slots, which lets a test fill it.
        for (int i = 0; i < db::kAugurRecordCount; ++i) specs.push_back({"k" + std::to_string(i), {{"u24MaxHp", "1"}}});
        db::test::addSheet("r_bt_chspec", specs);
        // "fire" carries elements 2 and 4, so its hits should open items 12 and 14; "plain" sets
        // neither flag.
        rows({{"fire", {{"u1ElemAttr2", "1"}, {"u1ElemAttr4", "1"}}}, {"plain", {{"i20Power", "1"}}}});
    }
    void TearDown() override {
        db::clearAugurInfoRecords();
        DamageSourceTest::TearDown();
    }
};

TEST_F(AugurRecordTest, OneRecordPerSpecNameWhileTheSheetHasIt) {
    db::AugurInfo* wolf = db::findAugurInfoRecord(name("wolf"));
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(db::findAugurInfoRecord(name("wolf")), wolf);
    EXPECT_EQ(db::findAugurInfoRecord(name("ghost")), nullptr);
    EXPECT_EQ(db::findAugurInfoRecord(FixedName{}), nullptr);
    // The table holds 64 kinds: wolf and 63 more; the 65th kind gets none.
    for (int i = 0; i < db::kAugurRecordCount - 1; ++i)
        EXPECT_NE(db::findAugurInfoRecord(name(("k" + std::to_string(i)).c_str())), nullptr) << i;
    EXPECT_EQ(db::findAugurInfoRecord(name(("k" + std::to_string(db::kAugurRecordCount - 1)).c_str())), nullptr);
    // A full table refuses new kinds only; one that already has a record is still found.
    EXPECT_EQ(db::findAugurInfoRecord(name("wolf")), wolf);
    wolf->reveal(20);
    db::clearAugurInfoRecords();
    // The record is looked up again after the clear, and item 20, opened before it, is closed.
    db::AugurInfo* again = db::findAugurInfoRecord(name("wolf"));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isRevealed(20));
}

TEST_F(AugurRecordTest, EnemiesBindTheirKindsRecordAndHitsOpenTheirElementsOnce) {
    BattleChara* enemy = get(chara(1));
    BattleChara* member = get(chara(0));
    ASSERT_TRUE(enemy->applySpec(name("wolf"), -1, 0));
    ASSERT_TRUE(member->applySpec(name("hero"), -1, 0));
    ASSERT_NE(enemy->linkedRecord, nullptr);
    EXPECT_EQ(enemy->linkedRecord, db::findAugurInfoRecord(name("wolf")));
    EXPECT_EQ(enemy->augurInfo.getRecord(), enemy->linkedRecord);
    EXPECT_EQ(enemy->augurInfo.owner, enemy->getHandle());
    // The hero row has a nonzero u6PcKind, and its character gets no record.
    EXPECT_EQ(member->linkedRecord, nullptr);
    EXPECT_EQ(member->augurInfo.getRecord(), nullptr);

    const std::int32_t fire = create(member->getHandle(), enemy->getHandle(), "fire");
    const std::int32_t plain = create(member->getHandle(), enemy->getHandle(), "plain");
    ASSERT_NE(fire, -1);
    // Empties the list of announced items, so what follows counts only these hits. The second fire
    // hit must add nothing to it.
    scene_.revealedItems.clear();
    enemy->augurInfo.revealHitElements(*source(plain), 0);
    EXPECT_TRUE(scene_.revealedItems.empty());
    enemy->augurInfo.revealHitElements(*source(fire), 0);
    enemy->augurInfo.revealHitElements(*source(fire), 0);
    EXPECT_EQ(scene_.revealedItems, (std::vector<std::int32_t>{12, 14}));
    EXPECT_TRUE(enemy->augurInfo.isElementOpen(2));
    EXPECT_TRUE(enemy->augurInfo.isElementOpen(4));
    EXPECT_FALSE(enemy->augurInfo.isElementOpen(3));
    // A second wolf shares what the first taught.
    BattleChara* other = get(chara(1));
    ASSERT_TRUE(other->applySpec(name("wolf"), -1, 0));
    EXPECT_TRUE(other->augurInfo.isElementOpen(2));
    // A launch opens item 18; the member has no record and opens nothing.
    enemy->enterLaunched(false);
    EXPECT_TRUE(enemy->linkedRecord->isRevealed(18));
    // The list still holds the wolf's items and must be emptied before checking that the member
    // announces none.
    scene_.revealedItems.clear();
    member->augurInfo.revealHitElements(*source(fire), 0);
    member->enterLaunched(false);
    EXPECT_TRUE(scene_.revealedItems.empty());
}

TEST_F(AugurRecordTest, ADefeatOpensItemsFourAndFive) {
    BattleChara* enemy = get(chara(1));
    ASSERT_TRUE(enemy->applySpec(name("wolf"), -1, 0));
    ASSERT_NE(enemy->linkedRecord, nullptr);
    // Both items are closed first, so finding them open afterwards can only be the work of die().
    enemy->linkedRecord->hide(4);
    enemy->linkedRecord->hide(5);
    enemy->die(-1, false, 0);
    EXPECT_TRUE(enemy->linkedRecord->isRevealed(4));
    EXPECT_TRUE(enemy->linkedRecord->isRevealed(5));
}

}  // namespace
}  // namespace vireo::battle::test
