// The battle's enemy information by species: records from the 16-block pool, letters that tell
// characters of one species apart, knowledge read from and written back to the monster book.
#include <app/common/battle/chara/BattleAugurRegistry.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugOptions.h>

#include <string>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;

const FixedName kBoar = FixedName::fromText("boar");
const FixedName kBoarTo = FixedName::fromText("boar_to");

// Each test gets a fresh registry over three species, with boar_to marked as a form of boar
// through sBaseBtSpec. registry_ is a member initialiser, so it is built before SetUp has added a
// sheet; records may only be created in the test bodies, once the lookup has run.
class AugurRegistryTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        addSheet("r_bt_chspec", {{"boar", {}}, {"boar_to", {{"sBaseBtSpec", "boar"}}}, {"newt", {}}});
        addSheet("r_monsbk", {{"boar", {{"u9SaveIndex", "3"}}},
                              {"boar_to", {{"u9SaveIndex", "4"}}},
                              {"newt", {{"u9SaveIndex", "5"}}}});
        // The lookup comes after the sheets have been added, since it is what makes their rows
        // reachable.
        db::lookUpResidentDatasheets();
        db::DatabaseMenu::createInstance();
    }
    void TearDown() override {
        // Reset by hand because a member would otherwise be destroyed only after TearDown, when
        // the database menu is already gone.
        registry_.reset();
        db::DatabaseMenu::destroyInstance();
        DamageSourceTest::TearDown();
    }
    // Group 1 is the enemy side; passing 0 gives a player-side character instead.
    BattleChara* enemy(std::int32_t group = 1) { return get(chara(group)); }
    std::unique_ptr<BattleAugurRegistry> registry_ = std::make_unique<BattleAugurRegistry>();
};

TEST_F(AugurRegistryTest, LettersSkipThoseInUseAndWrapOncePastZ) {
    BattleAugurRecord* r = registry_->create(name("boar"));
    ASSERT_NE(r, nullptr);
    // nextLetter() only looks ahead and takes nothing: the first character added below still
    // receives 0.
    EXPECT_EQ(r->nextLetter(), 0);
    BattleChara* a = enemy();
    BattleChara* b = enemy();
    // A letter of -1 asks the record to choose one; the last argument, when true, keeps the
    // character out of countedCount.
    ASSERT_TRUE(r->addChara(a, -1, false));
    ASSERT_TRUE(r->addChara(b, -1, false));
    EXPECT_EQ(a->getLetterIndex(), 0);
    EXPECT_EQ(b->getLetterIndex(), 1);
    EXPECT_EQ(r->lastLetter, 1);
    EXPECT_EQ(r->nextLetter(), 2);
    // With 25 (Z) as the last letter the search starts over at 0, finds 0 and 1 held by a and b,
    // and stops at 2.
    r->lastLetter = 25;
    EXPECT_EQ(r->nextLetter(), 2);
    // A given letter is taken as it is.
    BattleChara* c = enemy();
    ASSERT_TRUE(r->addChara(c, 7, false));
    EXPECT_EQ(c->getLetterIndex(), 7);
    // The given letter also moves the starting point of the search: 2 to 6 are free, yet the next
    // one is 8.
    EXPECT_EQ(r->nextLetter(), 8);
    EXPECT_EQ(r->liveCount, 3);
    EXPECT_EQ(r->registeredCount, 3);
    // Registered twice: refused; removed, then removed again: refused.
    EXPECT_FALSE(r->addChara(a, -1, false));
    EXPECT_TRUE(r->removeChara(a));
    EXPECT_EQ(a->augurRecord, nullptr);
    EXPECT_FALSE(a->augurRegistered);
    EXPECT_FALSE(r->removeChara(a));
    EXPECT_EQ(r->liveCount, 2);
    // registeredCount is a running total that removal does not lower, whereas liveCount follows
    // who is present.
    EXPECT_EQ(r->registeredCount, 3);
    // The result is a position in the list, which closes up on removal: b was added second but is
    // now at 0.
    EXPECT_EQ(r->findChara(b), 0);
    EXPECT_EQ(r->findChara(a), -1);
    r->removeChara(b);
    r->removeChara(c);
}

TEST_F(AugurRegistryTest, RecordsAreFoundByKeyAndNumberedInOrder) {
    BattleAugurRecord* boar = registry_->create(name("boar"));
    BattleAugurRecord* newt = registry_->create(name("newt"));
    ASSERT_NE(boar, nullptr);
    ASSERT_NE(newt, nullptr);
    EXPECT_EQ(boar->id, 0);
    EXPECT_EQ(newt->id, 1);
    EXPECT_EQ(registry_->find(name("newt")), newt);
    // A failed find() returns null and creates nothing, so the count below is still 2.
    EXPECT_EQ(registry_->find(name("imp")), nullptr);
    EXPECT_EQ(registry_->count, 2);
    EXPECT_EQ(augurPoolFree(), kAugurRecordCount - 2);
    registry_->clear();
    EXPECT_EQ(registry_->count, 0);
    EXPECT_EQ(augurPoolFree(), kAugurRecordCount);
    // Numbers keep counting after a clear.
    EXPECT_EQ(registry_->create(name("boar"))->id, 2);
}

TEST_F(AugurRegistryTest, ASeventeenthSpeciesGetsNoRecord) {
    // None of these names has a row in the sheets, so a record does not depend on one; only the
    // pool's size sets the limit.
    for (std::int32_t i = 0; i < kAugurRecordCount; ++i)
        ASSERT_NE(registry_->create(name(("sp" + std::to_string(i)).c_str())), nullptr) << i;
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(registry_->create(name("one_more")), nullptr);
    EXPECT_NE(capture.Text().find("no record left for \"one_more\""), std::string::npos);
    EXPECT_EQ(registry_->count, kAugurRecordCount);
}

TEST_F(AugurRegistryTest, KnowledgeComesFromTheBookAndGoesBack) {
    // Stored: items 5 (high word bit 5) and 33 (low bit 1); items 6 and 39 exist, unknown.
    db::setMonsterMask(&kBoar, 1u << 5, 1u << 1 | 1u << 26);
    db::setMonsterLevel(&kBoar, 7);
    BattleAugurRecord* r = registry_->create(name("boar"));
    ASSERT_NE(r, nullptr);
    // Item n below 32 is bit n of the stored high word, and from 32 on it is bit n - 32 of the low
    // word, so 58 is low bit 26. Items 0 to 3 were not stored: a new record knows them from the
    // start.
    for (std::int32_t item : {0, 1, 2, 3, 5, 33, 58}) EXPECT_TRUE(r->info.isRevealed(item)) << item;
    EXPECT_FALSE(r->info.isRevealed(6));
    EXPECT_FALSE(r->info.isRevealed(39));
    EXPECT_EQ(r->bookValue, 7);
    // Nothing is written before a character came.
    r->info.reveal(39);
    // The record has had no character yet, so item 39 stays out of the book and the stored mask
    // keeps its old value.
    registry_->storeKnowledge();
    EXPECT_EQ(db::getMonsterMask(&kBoar), (std::uint64_t(1u << 5) << 32) | (1u << 1 | 1u << 26));
    BattleChara* a = enemy();
    r->addChara(a, -1, false);
    r->bookValue = 9;
    registry_->storeKnowledge();
    const std::uint64_t stored = db::getMonsterMask(&kBoar);
    EXPECT_EQ(std::uint32_t(stored >> 32), r->knownHigh());
    EXPECT_NE(std::uint32_t(stored) & (1u << 7), 0u);  // item 39
    EXPECT_EQ(db::getMonsterLevel(&kBoar), 9);
    // While this is set the level is left out of the write: the book keeps 9 although bookValue is
    // 3.
    r->keepBookValue = 1;
    r->bookValue = 3;
    registry_->storeKnowledge();
    EXPECT_EQ(db::getMonsterLevel(&kBoar), 9);
    r->removeChara(a);
}

TEST_F(AugurRegistryTest, ATransformedFormTakesTheSharedBitsOfItsBaseSpecies) {
    db::setMonsterMask(&kBoar, 0, 0x1f000000u | 1u << 3);
    BattleAugurRecord* r = registry_->create(name("boar_to"));
    ASSERT_NE(r, nullptr);
    // Its own knowledge of items 56..60 (low bits 24..28) gives way to the base's.
    BattleChara* a = enemy();
    r->addChara(a, -1, true);
    // The two masks have their halves swapped. Here bit n is item n, so the upper half holds items
    // 32 to 63, while the book keeps those in its low word. Bit 30 of the upper half (item 62)
    // therefore lands in the low word, and 0xff (items 0 to 7) in the high word.
    r->info.setMask(std::uint64_t(1u << 30) << 32 | 0xffu);
    registry_->storeKnowledge();
    const std::uint32_t low = std::uint32_t(db::getMonsterMask(&kBoarTo));
    EXPECT_EQ(low & 0x1f000000u, 0x1f000000u);
    EXPECT_NE(low & (1u << 30), 0u);
    EXPECT_EQ(std::uint32_t(db::getMonsterMask(&kBoarTo) >> 32), 0xffu);
    // Without the base's stored mask the form keeps its own bits.
    db::setMonsterMask(&kBoar, 0, 0);
    r->info.setMask(std::uint64_t(1u << 25) << 32);
    registry_->storeKnowledge();
    // The write replaces the form's earlier mask and does not merge with it: bit 30 from the first
    // store is gone.
    EXPECT_EQ(std::uint32_t(db::getMonsterMask(&kBoarTo)), 1u << 25);
    // Transformed forms and characters added as not counted leave the encounters.
    BattleAugurRecord* newt = registry_->create(name("newt"));
    BattleChara* b = enemy();
    BattleChara* c = enemy();
    newt->addChara(b, -1, false);
    newt->addChara(c, -1, true);
    EXPECT_EQ(newt->countedCount, 1);
    EXPECT_EQ(r->countedCount, 0);
    // The sum over the records: 1 from newt, whose second character was added as not counted, and
    // 0 from boar_to.
    EXPECT_EQ(registry_->addEncounterCounts(), 1);
    r->removeChara(a);
    newt->removeChara(b);
    newt->removeChara(c);
}

TEST_F(AugurRegistryTest, ThePoolGoesWhenEmptyAndComesBackWithTheNextRegistry) {
    registry_->create(name("boar"));
    // Destroying the registry gives its record back but leaves the pool standing; it takes the
    // separate call below to remove it.
    registry_.reset();
    ASSERT_TRUE(augurPoolExists());
    destroyAugurPool();
    EXPECT_FALSE(augurPoolExists());
    registry_ = std::make_unique<BattleAugurRegistry>();
    EXPECT_TRUE(augurPoolExists());
    EXPECT_EQ(augurPoolFree(), kAugurRecordCount);
}

TEST_F(AugurRegistryTest, PlayerSideCharactersAndTheDebugSwitchMarkEverythingKnown) {
    BattleAugurRecord* r = registry_->create(name("newt"));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->info.isRevealed(5));
    BattleChara* member = enemy(0);
    r->addChara(member, -1, false);
    // Adding a group 0 character is enough to set all 64 bits, on a record that did not know item
    // 5 a moment before.
    EXPECT_EQ(r->info.getMask(), ~std::uint64_t(0));
    r->removeChara(member);
    setDebugOptionBits(2, 1u << 20, true);
    // The switch is read while the record is created, so it is on only around this call; the full
    // mask remains after it is off.
    BattleAugurRecord* boar = registry_->create(name("boar"));
    setDebugOptionBits(2, 1u << 20, false);
    ASSERT_NE(boar, nullptr);
    EXPECT_EQ(boar->info.getMask(), ~std::uint64_t(0));
}

using AugurRegistryDeathTest = AugurRegistryTest;

TEST_F(AugurRegistryDeathTest, ADuplicateKeyStops) {
    // In this style the child process runs the test again from its beginning, so the setup before
    // the death statement happens there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    registry_->create(name("boar"));
    EXPECT_DEATH(registry_->create(name("boar")), "already has a record");
}

TEST_F(AugurRegistryDeathTest, ClearingARecordWithCharactersStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BattleAugurRecord* r = registry_->create(name("boar"));
    r->addChara(enemy(), -1, false);
    EXPECT_DEATH(registry_->clear(), "still has 1 characters");
    // clear() ran only in the child process; here the character is still registered and has to be
    // taken out before teardown.
    r->removeChara(r->charas[0]);
}

TEST_F(AugurRegistryDeathTest, ACharacterLinkedToAnotherRecordStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BattleAugurRecord* r = registry_->create(name("boar"));
    BattleChara* a = enemy();
    a->augurRecord = r;
    EXPECT_DEATH(r->addChara(a, -1, false), "still linked to a record");
    // The link was set by hand and the record has no entry for it, so it is undone by hand as
    // well.
    a->augurRecord = nullptr;
}

// The battle's own registry: a character of a registered spec is counted in while it takes
// part and out when it leaves or goes; a spec without a record is reported; the battle's end
// writes what was learnt to the monster book, gives every record back and ends the angel pair.
TEST_F(AugurRegistryTest, TheBattleCountsItsCastAndStoresTheKnowledgeAtItsEnd) {
    BattleAugurRecord* boar = battle_->registerAugurSpec(kBoar);
    ASSERT_NE(boar, nullptr);
    // Unlike create(), which stops on a duplicate key, registering a spec again returns the record
    // it already has.
    EXPECT_EQ(battle_->registerAugurSpec(kBoar), boar);  // one record a spec
    // The fixture's characters join at once: these leave first and join with their spec.
    const auto ofSpec = [&](const FixedName& spec) {
        BattleChara* c = enemy();
        // Leaving first matters because the record is picked by currentSpecName on joining; a
        // change of name alone registers nothing.
        c->setJoined(0);
        c->currentSpecName = spec;
        return c;
    };
    BattleChara* a = ofSpec(kBoar);
    BattleChara* b = ofSpec(kBoar);
    a->setJoined(1);
    b->setJoined(1);
    EXPECT_EQ(a->augurRecord, boar);
    EXPECT_EQ(b->getLetterIndex(), 1);
    EXPECT_EQ(boar->liveCount, 2);
    EXPECT_EQ(boar->countedCount, 2);
    b->setJoined(0);
    EXPECT_EQ(b->augurRecord, nullptr);
    EXPECT_EQ(boar->liveCount, 1);

    BattleChara* stray = ofSpec(name("newt"));
    plat::os::testing::DebugOutputCapture capture;
    stray->setJoined(1);
    EXPECT_NE(capture.Text().find("バトルキャラスペック<newt>がスペックリストにエントリーされていません。"), std::string::npos);
    EXPECT_EQ(stray->augurRecord, nullptr);

    // A released character leaves its record at once.
    battle_->releaseBattleChara(a->getHandle());
    // b left earlier and a was just released, so the list is empty without a setJoined(0) for a.
    EXPECT_EQ(boar->charaCount, 0);

    BattleChara* c = ofSpec(kBoar);
    c->setJoined(1);
    boar->info.reveal(39);
    boar->bookValue = 6;
    battle_->attachedControl = std::make_unique<BattleAngelControl>();
    // c is still registered here. The knowledge has to reach the book before the records are given
    // back, since it is held in them.
    battle_->returnToField(false);
    EXPECT_EQ(battle_->attachedControl, nullptr);
    EXPECT_EQ(battle_->augurRegistry.count, 0);
    // The battle's registry and the fixture's registry_ draw on one pool; it is full again because
    // registry_ made no record in this test.
    EXPECT_EQ(augurPoolFree(), kAugurRecordCount);
    EXPECT_NE(std::uint32_t(db::getMonsterMask(&kBoar)) & (1u << 7), 0u);  // item 39
    EXPECT_EQ(db::getMonsterLevel(&kBoar), 6);
}

}  // namespace
}  // namespace vireo::battle::test
