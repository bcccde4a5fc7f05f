// Equipment over item, equipment, upgrade and material sheets written with vireo-pack's sheet
// writer: ids and their text form, where pieces land, the upgrade walk with its reports,
// upgrade and downgrade with the refund, and the saved section.
#include <app/common/db/items/DatabaseEquipment.h>
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>

#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Each test gets a fresh manager over the same small sheets, whose numbers are chosen so that
// every expected value can be worked out by hand. A piece goes in through addPiece, which returns
// its id; that id then leads to the entry, to the upgrade state and to the status values. Upgrades
// walk a chain of stages linked by sNextId, and the material's row sets how much a step adds. Ids
// 0 to 307 and 308 to 615 are the two regular areas, and 616 to 631 hold what did not fit.
class EquipmentTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // A fixed seed makes runs repeatable; the refund tests also keep to rates 100 and 0.
        Gf::randomSeed(99);
        // wea_none is left out on purpose: a test adds it to reach the path for names without a
        // row. wea_zz99 is the row that such a weapon name falls back to.
        addSheet("r_item", {{"wea_a0", {{"u8ItemCategory", "1"}}},
                            {"wea_a1", {{"u8ItemCategory", "1"}}},
                            {"wea_low1", {{"u8ItemCategory", "1"}}},
                            {"shi_b0", {{"u8ItemCategory", "9"}}},
                            {"shi_x0", {{"u8ItemCategory", "9"}}},
                            {"cos_c", {{"u8ItemCategory", "8"}}},
                            {"wea_zz99", {{"u8ItemCategory", "1"}}},
                            {"wea_plain", {{"u8ItemCategory", "1"}}}});
        // wea_a0 and wea_a1 form one family through the shared sUpgradeId. The attack of 50 on
        // wea_a1 differs from the 10 of wea_a0 so that a test can tell which row was read.
        addSheet("r_itemwp",
                 {{"wea_a0",
                   {{"sUpgradeId", "up_a"},
                    {"i16AttackModVal", "10"},
                    {"i16MagicModVal", "5"},
                    {"iBreakBonus", "3"},
                    {"i16HpModVal", "7"},
                    {"sAbility", "abi_own"}}},
                  // Rank 1 of the family: its values come from the rank-0 row.
                  {"wea_a1", {{"sUpgradeId", "up_a"}, {"u2Rank", "1"}, {"i16AttackModVal", "50"}}},
                  {"wea_low1", {{"sUpgradeId", "up_c"}, {"u2Rank", "1"}, {"i16AttackModVal", "10"}}},
                  {"shi_b0",
                   {{"sUpgradeId", "up_a"},
                    {"u4WeaponKind", "2"},
                    {"i16HpModVal", "100"},
                    {"i16QvtSpeedModVal", "4"},
                    {"iGuardModVal", "6"},
                    {"i16AttackModVal", "2"}}},
                  {"shi_x0",
                   {{"u4WeaponKind", "1"},
                    {"i16AttackModVal", "1"},
                    {"i16MagicModVal", "1"},
                    {"iBreakBonus", "1"}}},
                  {"wea_zz99", {{"i16AttackModVal", "1"}}},
                  // No upgrade stages at all, rank 1, its own two abilities.
                  {"wea_plain", {{"u2Rank", "1"}, {"sAbility", "abi_p1"}, {"sAbility2", "abi_p2"}}}});
        // Builds one stage row. Only the link to the next stage, the attack limit and the number
        // of attack materials per step vary; an empty next id ends the chain.
        auto table = [](const char* next, const char* limit, const char* count) {
            return std::map<std::string, std::string>{
                {"sNextId", next},          {"i16PhyAtkLimit", limit},   {"i16MagAtkLimit", "9"},
                {"i16MaxHpLimit", "110"},   {"sPhyAtkItemId", "mat1"},   {"sMagAtkItemId", "mat1"},
                {"sMaxHpItemId", "mat1"},   {"sAbi1ItemId", "mat1"},     {"i16Abi1Limit", "2"},
                {"sAbi1Id", "abi_r1"},      {"u6PhyAtkItemCount", count}, {"u16UpgradeLimit", "5"},
                {"u16PhyAtkDovin", "300"},  {"sRankupItem1", "gem"},     {"u6RankupItem1Count", "2"},
                {"iRankupDovin", "1000"}};
        };
        // up_a leads to up_b with a rising attack limit, 20 then 30. up_c leads to up_d with a
        // falling one, 20 then 15, which triggers the report in the limit walk.
        addSheet("r_bt_upgrade", {{"up_a", table("up_b", "20", "10")},
                                  {"up_b", table("", "30", "10")},
                                  {"up_c", table("up_d", "20", "1")},
                                  {"up_d", table("", "15", "1")}});
        // One step adds iPhyModVal to attack, so 10 becomes 14, and iUpgradeModVal to HP, so 100
        // becomes 102.
        addSheet("r_item_mat", {{"mat1", {{"iPhyModVal", "4"}, {"iUpgradeModVal", "2"}, {"u8DowngradeRate", "100"}}}});
        DatabaseEquipmentManager::createInstance();
        manager_ = DatabaseEquipmentManager::instance();
    }
    // The manager goes before the base fixture is torn down, the reverse of the set-up order, and
    // the next test creates its own.
    void TearDown() override {
        DatabaseEquipmentManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Adds a new piece on each call, even for a name already held, and returns the upgrade state
    // that the manager keeps for it.
    EquipmentUpgrade* upgradeOf(const char* piece) {
        const std::int32_t id = manager_->addPiece(name(piece));
        EXPECT_GE(id, 0);
        return manager_->getUpgrade(id);
    }
    DatabaseEquipmentManager* manager_ = nullptr;
};

// The text form ends in the id as hexadecimal, so 42 is written as 2a. Reading it back gives -1
// for an empty name and for a name whose first group is not the equipment one.
TEST_F(EquipmentTest, IdsAndTheirTextForm) {
    EXPECT_EQ(EquipmentId::getName(42), name("0000000_000002a"));
    EXPECT_EQ(EquipmentId::fromName(EquipmentId::getName(42)), 42);
    EXPECT_EQ(EquipmentId::fromName(FixedName{}), -1);
    EXPECT_EQ(EquipmentId::fromName(name("0000001_000001a")), -1);  // an ability id
    EXPECT_EQ(manager_->getEntry(632), nullptr);
    EXPECT_EQ(manager_->getEntry(-1), nullptr);
    // Id 308 is a valid entry but belongs to the second area, which has no upgrade state; the
    // overflow ids up to 631 do have one.
    EXPECT_EQ(manager_->getUpgrade(308), nullptr);
    EXPECT_NE(manager_->getUpgrade(631), nullptr);
    EXPECT_TRUE(DatabaseEquipmentManager::isOverflowId(616));
    EXPECT_FALSE(DatabaseEquipmentManager::isOverflowId(615));
}

TEST_F(EquipmentTest, PiecesLandInTheirAreasAndOverflowIsNotSaved) {
    // The cos_ piece takes the first id of the second area although the first area is still empty.
    EXPECT_EQ(manager_->addPiece(name("cos_c")), 308);
    // Fills ids 0 to 307, so that the next weapon or shield has to go to the overflow area.
    for (int i = 0; i < 308; ++i) ASSERT_EQ(manager_->addPiece(name("wea_a0")), i);
    const std::int32_t over = manager_->addPiece(name("shi_b0"));
    EXPECT_EQ(over, 616);
    EXPECT_EQ(manager_->findByName(name("shi_b0")), 616);
    // Overflow pieces can be upgraded like regular ones: one HP step takes 100 to 102.
    ASSERT_TRUE(manager_->getUpgrade(over)->upgrade(0));
    EXPECT_EQ(manager_->getStatusValue(over, 1), 102);

    std::vector<std::uint8_t> bytes(kEquipmentSectionSize);
    ASSERT_EQ(manager_->writeSavedForm(bytes.data(), kEquipmentSectionSize), kEquipmentSectionSize);
    // The writer refuses a buffer one byte short and answers -1 instead of writing part of the
    // section.
    EXPECT_EQ(manager_->writeSavedForm(bytes.data(), kEquipmentSectionSize - 1), -1);
    manager_->resetForNewGame();
    ASSERT_TRUE(manager_->readSavedForm(bytes.data(), kEquipmentSectionSize));
    // The shield was at 616 when the section was written, so its absence after the load shows that
    // the overflow area is left out.
    EXPECT_EQ(manager_->findByName(name("shi_b0")), -1);
    EXPECT_EQ(manager_->getEntry(307)->name, name("wea_a0"));
    EXPECT_EQ(manager_->getEntry(308)->name, name("cos_c"));

    // Full everywhere: none.
    for (int i = 616; i < 632; ++i) manager_->getEntry(i)->name = name("wea_a0");
    // The load refilled ids 0 to 307 and the loop took the 16 overflow slots, so a further weapon
    // has nowhere to go.
    EXPECT_EQ(manager_->addPiece(name("wea_a0")), -1);
}

// A move carries the upgrade state along with the entry and leaves the old slot empty, with its
// upgrade count back at 0.
TEST_F(EquipmentTest, AMovedPieceKeepsItsUpgrades) {
    for (int i = 0; i < 308; ++i) ASSERT_EQ(manager_->addPiece(name("wea_a0")), i);
    const std::int32_t over = manager_->addPiece(name("shi_b0"));
    ASSERT_EQ(over, 616);
    ASSERT_TRUE(manager_->getUpgrade(over)->upgrade(0));
    EXPECT_EQ(manager_->moveToRegular(over), -1);  // nothing free
    // Opens a hole in the middle of the full area; the move below lands exactly there, which shows
    // that free slots are reused.
    ASSERT_TRUE(manager_->removePiece(5));
    EXPECT_FALSE(manager_->removePiece(-1));
    EXPECT_EQ(manager_->moveToRegular(over), 5);
    EXPECT_EQ(manager_->getEntry(5)->name, name("shi_b0"));
    EXPECT_TRUE(manager_->getEntry(over)->name.isEmpty());
    // The base HP of 100 plus one step of 2, now read through the new id.
    EXPECT_EQ(manager_->getStatusValue(5, 1), 102);
    EXPECT_EQ(manager_->getUpgrade(over)->upgradeCount, 0);
    EXPECT_EQ(manager_->moveToRegular(-1), -1);
    // Id 5 is already in a regular area, so there is nothing to move and the answer is -1, as for
    // an invalid id.
    EXPECT_EQ(manager_->moveToRegular(5), -1);
}

// Positions 0 to 2 hold the main values of the weapon kind, and the sub-parameters follow from
// position 3. A main value of the other kind becomes a sub-parameter when it is not zero. As
// parameter numbers, 1 is HP and 5 is attack.
TEST_F(EquipmentTest, PositionsFollowTheWeaponKind) {
    EquipmentUpgrade* weapon = upgradeOf("wea_a0");
    EquipmentUpgrade* shield = upgradeOf("shi_b0");
    // Kind 0: attack, magic, break; the HP is its sub-parameter.
    EXPECT_EQ(weapon->getValue(0), 10);
    EXPECT_EQ(weapon->getValue(1), 5);
    EXPECT_EQ(weapon->getValue(2), 3);
    EXPECT_EQ(weapon->getSubParam(0), 1);
    EXPECT_EQ(weapon->getValue(3), 7);
    // The weapon has one sub-parameter, so the second sub-parameter position has no slot.
    EXPECT_EQ(weapon->valueSlot(4), -1);
    EXPECT_EQ(weapon->valueSlot(5), 4);  // moved down by the missing sub-parameter
    EXPECT_EQ(weapon->valueSlot(6), -1);
    // Any other kind: HP, speed, guard; attack is its sub-parameter.
    EXPECT_EQ(shield->getValue(0), 100);
    EXPECT_EQ(shield->getValue(1), 4);
    EXPECT_EQ(shield->getValue(2), 6);
    EXPECT_EQ(shield->getSubParam(0), 5);
    EXPECT_EQ(shield->getKindValue(5), 2);
    EXPECT_EQ(shield->getKindValue(1), 100);
    EXPECT_EQ(shield->getDisplayRank(), 0);

    // A rank-1 piece reads its base values from the rank-0 row of its family.
    EquipmentUpgrade* ranked = upgradeOf("wea_a1");
    // Both pieces share up_a, so the base is the row of wea_a0 and the value is 10, not the 50 in
    // wea_a1's own row.
    EXPECT_EQ(ranked->baseRecord(), weapon->equipRecord());
    EXPECT_EQ(ranked->getValue(0), 10);

    // Three sub-parameters: reported, the first two used.
    captureReports();
    // Capturing has to start before the piece is added, because the report is made while its data
    // is derived. Attack, magic and break are all 1 here, giving three sub-parameters where two
    // fit.
    EquipmentUpgrade* x = upgradeOf("shi_x0");
    EXPECT_EQ(count(reports(), "<shi_x0>サブパラメータの数が多すぎます(2<3)"), 1u);
    EXPECT_EQ(x->getSubParam(0), 5);
    EXPECT_EQ(x->getSubParam(1), 6);
    EXPECT_EQ(x->valueSlot(5), -1);

    // Without an equipment row: the kind's placeholder, not upgradable.
    EquipmentUpgrade* missing = upgradeOf("wea_none");
    EXPECT_FALSE(missing->isUpgradable());
    EXPECT_EQ(missing->getDisplayRank(), 2);
    EXPECT_FALSE(missing->upgrade(0));
    // The unknown name is kept on the entry, yet its item record is the same row that a real
    // wea_zz99 piece gets.
    EXPECT_EQ(manager_->getEntry(manager_->findByName(name("wea_none")))->itemRecord,
              manager_->getEntry(manager_->addPiece(name("wea_zz99")))->itemRecord);
}

// The walk adds whole steps until a stage's limit is reached or passed, then goes on from there
// with the next stage. From 10 that gives 14, 18, 22 for the limit 20, and then 26, 30 for the
// limit 30.
TEST_F(EquipmentTest, TheLimitWalkAndItsReport) {
    EquipmentUpgrade* ranked = upgradeOf("wea_a1");
    // Base 10; rank 0 up to 20 in steps of 4 (3 steps, 22), rank 1 up to 30 (2 steps).
    EXPECT_EQ(ranked->getLimit(0, 0), 22);
    EXPECT_EQ(ranked->getSteps(0, 0), 3);
    EXPECT_EQ(ranked->getLimit(0), 30);
    EXPECT_EQ(ranked->getSteps(0), 5);
    // No step has been done yet, so attack is still in the first stage although the row itself has
    // rank 1.
    EXPECT_EQ(ranked->getCurrentRank(0), 0);
    EXPECT_EQ(ranked->getRankupItem(0), name("gem"));
    EXPECT_EQ(ranked->getRankupItemCount(0), 2);
    EXPECT_EQ(ranked->getRankupPrice(), 1000);
    EXPECT_EQ(ranked->getMaterialPrice(0, 1), 300);

    captureReports();
    // No rank-0 row shares up_c, so this piece's own attack of 10 is the base. The first stage
    // ends at 22, already above the second stage's limit of 15.
    EquipmentUpgrade* low = upgradeOf("wea_low1");
    EXPECT_EQ(low->getLimit(0), 22 + 4);  // the low rank counts one step
    EXPECT_EQ(low->getSteps(0), 4);
    // Asking again must not repeat the report: the count below stays at one after three walks.
    low->getLimit(0);
    EXPECT_EQ(count(reports(), "改造限界が最低値を下回っています(ランク2:15<22)"), 1u);
}

// Checks that steps can be undone down to the base value and no further, and that they stop at the
// limit.
TEST_F(EquipmentTest, UpgradeDowngradeAndRefund) {
    EquipmentUpgrade* weapon = upgradeOf("wea_a1");
    ASSERT_TRUE(weapon->upgrade(0));
    EXPECT_EQ(weapon->getValue(0), 14);
    EXPECT_EQ(weapon->getStepsDone(0), 1);
    EquipmentRefund refund;
    ASSERT_TRUE(weapon->downgrade(0, &refund));
    EXPECT_EQ(weapon->getValue(0), 10);
    EXPECT_EQ(refund.material, name("mat1"));
    // One attack step in up_a costs ten mat1, so a full refund is ten.
    EXPECT_EQ(refund.count, 10);  // rate 100: chunks 1, 2, 4, 3 all returned
    // The piece is back at its base value with no step left to undo.
    EXPECT_FALSE(weapon->downgrade(0, &refund));

    // Five steps take attack from 10 to 30, the whole walk over both stages, and also reach the
    // stage's u16UpgradeLimit of 5.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(weapon->upgrade(0)) << i;
    EXPECT_EQ(weapon->getValue(0), 30);
    EXPECT_EQ(weapon->getCurrentRank(0), 2);
    captureReports();
    // The count limit refuses the sixth step with a report, and the value stays as it was.
    EXPECT_FALSE(weapon->upgrade(0));
    EXPECT_EQ(count(reports(), "[DEBUG]over upgrade count limit: 5 >= 5"), 1u);
    EXPECT_EQ(weapon->getValue(0), 30);

    addSheet("r_item_mat", {{"mat1", {{"iPhyModVal", "4"}, {"u8DowngradeRate", "0"}}}});
    // Derives the piece's data again after the sheet was replaced. The steps already done survive
    // this: the next downgrade starts from 30.
    weapon->deriveUpgradeData(name("wea_a1"));
    ASSERT_TRUE(weapon->downgrade(0, &refund));
    // The same refund object held ten mat1 earlier, so this also shows that old contents do not
    // survive later calls. With rate 0 the downgrade still succeeds but returns no material.
    EXPECT_EQ(refund.count, 0);
    EXPECT_TRUE(refund.material.isEmpty());
    EXPECT_EQ(weapon->getValue(0), 26);
}

// wea_plain has no sUpgradeId, so both names have to come from sAbility and sAbility2 of its own
// row, even though its rank is 1.
TEST_F(EquipmentTest, APieceWithoutUpgradeStagesKeepsItsOwnAbilities) {
    const EquipmentUpgrade* plain = upgradeOf("wea_plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->getRankAbilityName(0).c_str(), "abi_p1");
    EXPECT_STREQ(plain->getRankAbilityName(1).c_str(), "abi_p2");
    // With stages, the stage's own ability as before.
    const EquipmentUpgrade* staged = upgradeOf("wea_a0");
    ASSERT_NE(staged, nullptr);
    // For rank 0 the name comes from wea_a0's own row; the stage's abi_r1 is not what is returned
    // here.
    EXPECT_STREQ(staged->getRankAbilityName(0).c_str(), "abi_own");
}

TEST_F(EquipmentTest, SectionRoundTrip) {
    const std::int32_t a = manager_->addPiece(name("wea_a0"));
    const std::int32_t c = manager_->addPiece(name("cos_c"));
    manager_->getEntry(c)->flags = EquipmentEntry::kInStyle;
    manager_->getEntry(c)->word = 0x1234;
    ASSERT_TRUE(manager_->getUpgrade(a)->upgrade(0));
    std::vector<std::uint8_t> bytes(kEquipmentSectionSize);
    ASSERT_EQ(manager_->writeSavedForm(bytes.data(), kEquipmentSectionSize), kEquipmentSectionSize);
    // An entry takes 18 bytes and its word starts at offset 16. The cos_ piece has id 308, and
    // 0x12 is the high byte of 0x1234, so the word is stored high byte first.
    EXPECT_EQ(bytes[308 * 18 + 16], 0x12);
    manager_->resetForNewGame();
    // A section one byte short is refused before anything is taken over, so the entry stays empty.
    EXPECT_FALSE(manager_->readSavedForm(bytes.data(), kEquipmentSectionSize - 1));
    EXPECT_TRUE(manager_->getEntry(a)->name.isEmpty());
    ASSERT_TRUE(manager_->readSavedForm(bytes.data(), kEquipmentSectionSize));
    EXPECT_EQ(manager_->getEntry(c)->word, 0x1234);
    EXPECT_EQ(manager_->getEntry(c)->flags, EquipmentEntry::kInStyle);
    // The record points into a loaded sheet, so it has to be looked up again by name after a load.
    EXPECT_NE(manager_->getEntry(a)->itemRecord, nullptr);
    // The base attack of 10 plus the one saved step of 4.
    EXPECT_EQ(manager_->getStatusValue(a, 5), 14);
    EXPECT_EQ(manager_->getUpgrade(a)->upgradeCount, 1);
}

}  // namespace
}  // namespace vireo::db::test
