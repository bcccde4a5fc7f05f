// The party member record (gauges, parameters, specs, its saved section) and the manager's
// member table (handles with generations, adding, finding, removing).
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>

#include <climits>
#include <cstring>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Big-endian pieces of a payload written after PartyMemberSectionFormat.txt.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // High byte first: 0x1234 becomes 12 34. Bits above the low 16 are dropped, so callers can
    // pass a wider value.
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v);
}
// Handles and ids are stored low half first, though each half is itself big-endian: 0x00020001
// becomes 00 01 00 02, and -1 is FF throughout. The casts to unsigned keep the shift from carrying
// the sign along.
void putHalves(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    put16(b, at, std::uint32_t(v) & 0xFFFFu);
    put16(b, at + 2, std::uint32_t(v) >> 16);
}
// Writes the encoded name in place, without a range check. Names in a row lie 14 bytes apart in
// this payload.
void putName(std::vector<std::uint8_t>& b, std::size_t at, const char* text) {
    FixedName::encodeForSave(FixedName::fromText(text), b.data() + at);
}

// Gives each test a fresh manager over four party rows: "p_hy" with a complete battle spec, "p_ma"
// with one the spec sheet lacks, and two empty rows. The two hero specs differ in maximum HP (500
// and 800) and kind (3 and 4), so a test can see which one was applied.
class PartyMemberTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_bt_chspec", {Row{"bs_hero", {{"sCharaSpec", "cs_hero"}, {"u24MaxHp", "500"},
                                                 {"u12MaxQvt", "5"}, {"u16StatusStr", "40"}, {"u6PcKind", "3"}}},
                                 Row{"bs_hero2", {{"sCharaSpec", "cs_hero2"}, {"u24MaxHp", "800"},
                                                  {"u12MaxQvt", "5"}, {"u6PcKind", "4"}}}});
        addSheet("r_party", {Row{"p_hy", {{"sCharaSpecId", "cs_hero"}, {"sBattleCharaSpecId", "bs_hero"}}},
                             Row{"p_ma", {{"sBattleCharaSpecId", "bs_missing"}}},
                             Row{"p_pe", {}}, Row{"p_ex", {}}});
        DatabasePartyManager::createInstance();
        m_ = DatabasePartyManager::instance();
    }
    void TearDown() override {
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Adds "p_hy", keeps the handle in hero_ and returns the record, or null if the add failed.
    // Call it once per test: a second call is refused as a duplicate and leaves hero_ at -1.
    DatabasePartyMember* hero() {
        hero_ = m_->addMember(name("p_hy"));
        return m_->getMember(hero_);
    }
    DatabasePartyManager* m_ = nullptr;
    std::int32_t hero_ = -1;
};

TEST_F(PartyMemberTest, AddingTakesTheRowsBattleSpecWithFullHpAndAnEmptyGauge) {
    DatabasePartyMember* m = hero();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(name("bs_hero"), m->battleCharaSpec);
    EXPECT_EQ(name("cs_hero"), m->charaSpec);
    // Index 1 is the maximum HP in both arrays: params holds the value taken from the spec,
    // derived the one the gauges are measured against.
    EXPECT_EQ(500, m->params[1]);
    EXPECT_EQ(500, m->derived[1]);
    EXPECT_EQ(500, m->hp);
    // The ratio is stored as a pair, current over maximum, so a later recalculation can scale the
    // gauge. HP starts at 500/500, the other gauge at 0/500.
    EXPECT_EQ(500, m->hpRatio[0]);
    EXPECT_EQ(500, m->hpRatio[1]);
    EXPECT_EQ(0, m->gauge);
    EXPECT_EQ(0, m->gaugeRatio[0]);
    EXPECT_EQ(500, m->gaugeRatio[1]);
    EXPECT_EQ(3, m->specByte);
    EXPECT_EQ(3, m->query(1, 0));
    EXPECT_NE(nullptr, m->partyRow);
    EXPECT_EQ(name("cs_hero"), getMemberSpecName(hero_));
}

// Both gauges have a maximum of 500 here. They differ in how a ratio rounds: 1/1000 of 500 is 0.5,
// which HP raises to 1 so that a nonzero ratio never leaves 0 HP, while the gauge truncates it to
// 0.
TEST_F(PartyMemberTest, GaugesClampAndFollowTheirRatios) {
    DatabasePartyMember* m = hero();
    ASSERT_NE(m, nullptr);
    // gauge picks the gauge instead of HP, and ratio picks the setter that takes a over b; without
    // it, a is the value and b is unused.
    struct Case {
        const char* what;
        bool gauge;
        bool ratio;
        std::int32_t a, b;
        std::int32_t value;
    } cases[] = {
        {"setHp (-5) stores 0", false, false, -5, 0, 0},
        {"above the maximum stores the maximum", false, false, 501, 0, 500},
        {"a tiny ratio never yields 0", false, true, 1, 1000, 1},
        {"ratio 0 of anything is 0", false, true, 0, 1000, 0},
        {"ratio above 1 is the maximum", false, true, 7, 3, 500},
        {"gauge truncates", true, true, 1, 1000, 0},
        {"gauge third", true, true, 1, 3, 166},
        {"gauge above", true, false, 9999, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.gauge) {
            c.ratio ? m->setGaugeRatio(c.a, c.b) : m->setGauge(c.a);
            EXPECT_EQ(c.value, m->gauge);
        } else {
            c.ratio ? m->setHpRatio(c.a, c.b) : m->setHp(c.a);
            EXPECT_EQ(c.value, m->hp);
        }
    }
    // Reference 0 changes nothing.
    m->setHp(120);
    // A ratio over 0 is ignored, so the value set just before stays and nothing is divided.
    m->setHpRatio(1, 0);
    EXPECT_EQ(120, m->hp);
}

TEST_F(PartyMemberTest, RecalculationScalesHpByItsRatioAndKeepingGaugesKeepsThem) {
    DatabasePartyMember* m = hero();
    ASSERT_NE(m, nullptr);
    // Stores the ratio 250/500. When the maximum doubles, HP becomes 1000 * 250/500 = 500.
    m->setHp(250);
    m->setParam(1, 1000);  // doubles derived[1]
    EXPECT_EQ(1000, m->derived[1]);
    EXPECT_EQ(500, m->hp);
    // Half the gauge comes to 500, so its maximum has gone up to 1000 together with that of HP.
    // Changing another parameter recalculates and leaves it there.
    m->setGaugeRatio(1, 2);
    m->setParam(3, 10);
    EXPECT_EQ(500, m->gauge);

    m->setHp(100);
    m->recalcSpare = 9;
    m->recalcEnabled = 0;
    // Written directly, as setParam() would recalculate and scale HP by its ratio.
    m->params[1] = 200;
    // Scaling would give 200 * 100/1000 = 20 HP; this call keeps the 100. The stored ratio also
    // stays 100/1000 and is not refreshed to 100/200. It recalculates although recalcEnabled was
    // 0, and leaves the flag at 1 and recalcSpare at 0.
    m->recalculateKeepingGauges();
    EXPECT_EQ(200, m->derived[1]);
    EXPECT_EQ(100, m->hp);
    EXPECT_EQ(100, m->hpRatio[0]);
    EXPECT_EQ(1000, m->hpRatio[1]);
    EXPECT_EQ(0, m->recalcSpare);
    EXPECT_EQ(1, m->recalcEnabled);
}

TEST_F(PartyMemberTest, CappedParametersStopAtTheBattleConstantsLimits) {
    DatabasePartyMember* m = hero();
    ASSERT_NE(m, nullptr);
    // Without the constants sheet the limits are the table's defaults.
    struct Case {
        // Index 1 stops at 15000 and indices 5 and 6 at 1500, tried on both sides of the limit
        // with 1499 and 1501. Index 7 has no cap and keeps 99999.
        std::int32_t index, value, stored;
    } cases[] = {{1, 99999, 15000}, {5, 99999, 1500}, {6, 1501, 1500}, {5, 1499, 1499}, {7, 99999, 99999}};
    for (const Case& c : cases) {
        m->setParam(c.index, c.value);
        EXPECT_EQ(c.stored, m->getParam(c.index)) << c.index;
    }
    // The valid indices are 0..69. A write to 70 is ignored and a read answers 0.
    m->setParam(70, 5);
    EXPECT_EQ(0, m->getParam(70));
}

TEST_F(PartyMemberTest, SpecsApplyBySheetAndTheEffectiveSpecPrefersTheOverride) {
    DatabasePartyMember* m = hero();
    ASSERT_NE(m, nullptr);
    // An empty or unknown spec is refused before anything is changed, so the parameters stay those
    // of bs_hero.
    EXPECT_FALSE(m->applyCharaSpec(FixedName{}));
    EXPECT_FALSE(m->applyCharaSpec(name("bs_missing")));
    EXPECT_EQ(500, m->params[1]);
    // Stores the battle spec's name and takes the chara spec from its row. An unknown name is
    // stored all the same, but the chara spec then stays as it was.
    m->setSecondarySpec(name("bs_hero2"));
    EXPECT_EQ(name("cs_hero2"), m->charaSpec);
    m->setSecondarySpec(name("bs_missing"));
    EXPECT_EQ(name("bs_missing"), m->battleCharaSpec);
    EXPECT_EQ(name("cs_hero2"), m->charaSpec);  // kept: the table lacks the spec
    // The override wins over battleCharaSpec, which at this point names a spec the sheet lacks.
    // The reset below can therefore still succeed, taking 800 HP and kind 4 from bs_hero2.
    m->battleCharaSpecOverride = name("bs_hero2");
    EXPECT_EQ(name("bs_hero2"), m->getEffectiveBattleCharaSpec());
    EXPECT_TRUE(m->resetCharaSpec());
    EXPECT_EQ(800, m->hp);
    EXPECT_EQ(4, m->specByte);
}

TEST_F(PartyMemberTest, ResetClearsTheRecordButTheSlotHandleAndCharaSpec) {
    DatabasePartyMember* m = hero();
    ASSERT_NE(m, nullptr);
    m->setEquipment(3, 42);
    m->points = 7;
    m->altName = name("alt");
    m->learnAbility(name("rk_a"));
    const std::int32_t handle = m->handle;
    // Empties the record but leaves it its identity: the slot and handle stay, and so does the
    // chara spec. The cleared state is not all zeros: equipment goes to -1, the placement fields
    // to kPlacementNone, and statusByteF and recalcEnabled to 1.
    m->reset();
    EXPECT_EQ(handle, m->handle);
    EXPECT_EQ(name("cs_hero"), m->charaSpec);
    EXPECT_TRUE(m->name.isEmpty());
    EXPECT_TRUE(m->battleCharaSpec.isEmpty());
    EXPECT_EQ(0u, m->learnedCount);
    EXPECT_EQ(-1, m->equipment[3]);
    EXPECT_EQ(0, m->points);
    EXPECT_EQ(kPlacementNone, m->partyIndex);
    EXPECT_EQ(kPlacementNone, m->statusByteK);
    EXPECT_EQ(1, m->statusByteF);
    EXPECT_EQ(1, m->recalcEnabled);
    EXPECT_EQ(nullptr, m->partyRow);
    EXPECT_EQ(0u, m->memberFlags);
}

TEST_F(PartyMemberTest, QueriesByKind) {
    DatabasePartyMember* m = hero();
    ASSERT_NE(m, nullptr);
    // The rows run in order and build on each other. Kind 1 reads the spec's kind, 5 stores the
    // points as given, 8 stores a value clamped to 0..10000, and 9 reads back what 8 stored. Kind
    // 2 answers 0.
    struct Case {
        std::int32_t kind, value, answer;
    } cases[] = {{1, 0, 3}, {5, 1234567, 1234567}, {8, 20000, 10000}, {9, 0, 10000}, {8, -4, 0}, {2, 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.answer, m_->memberQuery(hero_, c.kind, c.value)) << c.kind;
    EXPECT_EQ(1234567, m->points);
    // Adding, unlike storing through kind 5, holds the sum to kMemberPointsMax.
    m->addPoints(5);
    EXPECT_EQ(kMemberPointsMax, m->points);
    EXPECT_EQ(0, m_->memberQuery(-1, 1, 0));
    // The handle names slot 5, which doesn't exist, so the command answers 0 just as the query
    // does for -1.
    EXPECT_EQ(0, memberCommand(1, 0x00000005, 0, 0, 0, 0, 0));
}

// The payload as the format note lays it out, every field set to a value of its own.
TEST_F(PartyMemberTest, SavedFormMatchesTheFormatNoteAndRoundTrips) {
    DatabasePartyMember* m = hero();
    ASSERT_NE(m, nullptr);
    // Changes the record's handle without telling the manager, so from here on the test works
    // through m and not through hero_.
    m->handle = 0x00020001;  // written as 00 01 00 02
    m->battleCharaSpecOverride = name("bs_over");
    m->partyIndex = 0;
    m->chara.setId(0x12345);
    m->memberFlags = 0x11;
    m->battleSlot = 1;
    m->battlePosition = 2;
    m->fieldSlot = 3;
    m->fieldPosition = 4;
    m->learnAbility(name("rk_one"));
    // Fifteen characters, the longest name used here, which still has to fit the 14 bytes between
    // two names.
    m->learnAbility(name("rk_two_long_nam"));
    m->statusByteF = 5;
    m->statusByteG = 6;
    m->statusByteH = 7;
    m->statusByteI = 8;
    m->statusBytesJ[0] = 9;
    m->statusBytesJ[1] = 10;
    m->gauge = 77;
    m->points = 999999;
    m->params[69] = -2;
    m->equipment[7] = 0x00030004;
    m->levelWordA = 0xBEEF;
    m->cappedValue = 10000;
    m->altName = name("alt_name");
    m->gaugeRatio[0] = 3;
    m->gaugeRatio[1] = 4;

    std::vector<std::uint8_t> expected(DatabasePartyMember::kSectionSize, 0);
    expected[0] = 0;
    putHalves(expected, 1, 0x00020001);
    putName(expected, 5, "p_hy");
    putName(expected, 19, "cs_hero");
    putName(expected, 33, "bs_hero");
    putName(expected, 47, "bs_over");
    expected[61] = 3;
    expected[62] = 0;
    // An id is split like a handle: 0x12345 becomes 23 45 00 01.
    putHalves(expected, 63, 0x12345);
    put32(expected, 67, 0x11);
    for (std::uint8_t i = 0; i < 4; ++i) expected[71 + i] = std::uint8_t(i + 1);
    put16(expected, 75, 2);
    // All 192 places are written, used or not. They take 192 * 14 = 2688 bytes from offset 77,
    // which puts the status bytes at 2765. The empty ones are encoded and not assumed to be zero;
    // the two learned names then replace the first two.
    for (std::size_t i = 0; i < 192; ++i) putName(expected, 77 + 14 * i, "");
    putName(expected, 77, "rk_one");
    putName(expected, 91, "rk_two_long_nam");
    for (std::uint8_t i = 0; i < 6; ++i) expected[2765 + i] = std::uint8_t(5 + i);
    put32(expected, 2771, 500);
    put32(expected, 2775, 77);
    put32(expected, 2779, 999999);
    // Copied from the record for all 70 parameters. The next two lines then fix index 5 and index
    // 69 by hand, the latter showing that -2 is stored as FF FF FF FE.
    for (std::int32_t i = 0; i < 70; ++i) put32(expected, 2783 + 4 * i, std::uint32_t(m->params[i]));
    put32(expected, 2783 + 4 * 5, 40);
    put32(expected, 2783 + 4 * 69, 0xFFFFFFFEu);
    // Only place 7 was equipped; the others hold -1, the mark for nothing equipped.
    for (std::int32_t i = 0; i < 8; ++i) putHalves(expected, 3063 + 4 * i, i == 7 ? 0x00030004 : -1);
    put16(expected, 3095, 0xBEEF);
    put16(expected, 3097, 10000);
    putName(expected, 3099, "alt_name");
    put32(expected, 3113, 500);
    put32(expected, 3117, 500);
    put32(expected, 3121, 3);
    put32(expected, 3125, 4);
    EXPECT_EQ(0x00, expected[1]);
    EXPECT_EQ(0x01, expected[2]);

    // Eight bytes larger than needed, which shows that the return value is the size written and
    // not that of the buffer. One byte too few gives -1.
    std::vector<std::uint8_t> bytes(DatabasePartyMember::kSectionSize + 8, 0xCC);
    ASSERT_EQ(DatabasePartyMember::kSectionSize, m->writeSavedForm(bytes.data(), std::int32_t(bytes.size())));
    EXPECT_EQ(expected, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + DatabasePartyMember::kSectionSize));
    EXPECT_EQ(-1, m->writeSavedForm(bytes.data(), DatabasePartyMember::kSectionSize - 1));

    // Made for slot 0 because the payload's first byte is 0; a different slot would be reported
    // and kept.
    DatabasePartyMember copy(0);
    ASSERT_TRUE(copy.readSavedForm(expected.data(), std::int32_t(expected.size())));
    std::vector<std::uint8_t> again(DatabasePartyMember::kSectionSize);
    ASSERT_EQ(DatabasePartyMember::kSectionSize, copy.writeSavedForm(again.data(), std::int32_t(again.size())));
    EXPECT_EQ(expected, again);
    EXPECT_EQ(0x12345, copy.chara.getId());
    EXPECT_EQ(-2, copy.params[69]);

    FixedName sectionName{};
    // The section name ends in the slot number, padded to four digits.
    DatabasePartyMember(2).getName(&sectionName);
    EXPECT_EQ(name("db_ptmem0002"), sectionName);
    EXPECT_EQ(8u, m->getVersion());
    EXPECT_EQ(0u, m->getRevision());
    EXPECT_EQ(3536, m->getSizeEstimate());
}

TEST_F(PartyMemberTest, DamagedSavedFormsLoadWithinTheRecord) {
    std::vector<std::uint8_t> bytes(DatabasePartyMember::kSectionSize, 0);
    // More than the 192 places in the record. The count must be cut when read, or later walks over
    // learned would run past its end.
    put16(bytes, 75, 500);
    putName(bytes, 5, "p_hy");
    // The payload's slot byte is 0 while this record is slot 1. The mismatch is reported and the
    // record keeps its own slot, which its section name is built from.
    DatabasePartyMember m(1);
    captureReports();
    ASSERT_TRUE(m.readSavedForm(bytes.data(), std::int32_t(bytes.size())));
    EXPECT_EQ(192u, m.learnedCount);
    const std::string text = reports();
    EXPECT_EQ(1u, count(text, "db_ptmem0001: 500 learned abilities, 192 kept"));
    EXPECT_EQ(1u, count(text, "db_ptmem0001: slot 0 read as 1"));
    EXPECT_EQ(1, m.slot);
    // A short payload reads nothing.
    m.name = name("kept");
    // The size is checked before anything is stored, so the name set above survives.
    EXPECT_FALSE(m.readSavedForm(bytes.data(), 100));
    EXPECT_EQ(name("kept"), m.name);
}

TEST_F(PartyMemberTest, HandlesCarryGenerationsAndStaleOnesAnswerNone) {
    hero();
    ASSERT_NE(hero_, -1);
    EXPECT_EQ(0, hero_ & 0xFFFF);
    const std::int32_t mage = m_->addMember(name("p_ma"));
    ASSERT_EQ(1, mage & 0xFFFF);
    // A handle is the slot in bits 0..7, zeros in bits 8..15 and the generation above. Each row
    // breaks one of these. The masked value comes to 0xFF, a slot far outside the table, and the
    // plain 2 names a slot in range that nobody occupies.
    struct Case {
        const char* what;
        std::int32_t handle;
        bool found;
    } cases[] = {
        {"the hero", hero_, true},
        {"-1", -1, false},
        {"bits 8..15", hero_ | 0x100, false},
        {"slot 5 (never indexes past the three)", 0x00000005, false},
        {"slot 0xFFFF", 0x0000FFFF & ~0xFF00, false},
        {"another generation", hero_ + 0x10000, false},
        {"free slot 2", 2, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, m_->getMember(c.handle) != nullptr) << c.what;

    EXPECT_TRUE(m_->removeMember(hero_));
    EXPECT_FALSE(m_->removeMember(hero_));
    EXPECT_EQ(nullptr, m_->getMember(hero_));
    // The slot is free and is used again, but under a new generation. The old handle differs only
    // in its upper half, and that alone keeps it from finding the new member.
    const std::int32_t again = m_->addMember(name("p_hy"));
    ASSERT_NE(-1, again);
    EXPECT_EQ(hero_ & 0xFFFF, again & 0xFFFF);
    EXPECT_NE(hero_ >> 16, again >> 16);
    EXPECT_EQ(nullptr, m_->getMember(hero_));
    EXPECT_NE(nullptr, m_->getMember(again));
}

TEST_F(PartyMemberTest, AddingReportsDuplicatesMissingRowsSpecsAndTheFourthMember) {
    captureReports();
    hero();
    ASSERT_NE(-1, hero_);
    EXPECT_EQ("", reports());
    // Tried while two slots are free, so the refusal can only come from the name already being in
    // the table.
    EXPECT_EQ(-1, m_->addMember(name("p_hy")));
    EXPECT_EQ(1u, count(reports(), "すでに同じ名前のパーティメンバーがいます<p_hy>。"));
    // A missing battle spec or a missing row is reported but doesn't stop the add. Both members
    // take a slot, which is why the count below is 3 and the next add finds the table full.
    EXPECT_NE(-1, m_->addMember(name("p_ma")));
    EXPECT_EQ(1u, count(reports(), "party.xls中の<p_ma>のバトルキャラスペック<bs_missing>がみつかりません。"));
    EXPECT_NE(-1, m_->addMember(name("nobody")));
    EXPECT_EQ(1u, count(reports(), "party.xlsに<nobody>が定義されていません。"));
    EXPECT_EQ(3, m_->getMemberCount());
    EXPECT_EQ(-1, m_->addMember(name("p_pe")));
    EXPECT_EQ(1u, count(reports(), "パーティメンバー数がＭＡＸです。"));
}

TEST_F(PartyMemberTest, TheMembersCharacterIsKeptInTheRecord) {
    hero();
    DatabaseCharaHandle out;
    EXPECT_TRUE(m_->getMemberChara(hero_).isEmpty());
    // The lookup tries the character kept in the record and then one of the member's name; with
    // neither, the handle is empty.
    EXPECT_TRUE(makeMemberHandle(hero_, &out)->isEmpty());  // no character of the name either
    EXPECT_TRUE(m_->setMemberChara(hero_, DatabaseCharaHandle(7)));
    EXPECT_EQ(7, m_->getMemberChara(hero_).getId());
    EXPECT_EQ(7, makeMemberHandle(hero_, &out)->getId());
    EXPECT_FALSE(m_->setMemberChara(-1, DatabaseCharaHandle(7)));
    // out still holds 7 from the call above, so an unknown member has to clear it and not leave it
    // alone.
    EXPECT_TRUE(makeMemberHandle(-1, &out)->isEmpty());
    EXPECT_EQ(name("cs_hero"), m_->getMemberCharaSpec(hero_));
    EXPECT_EQ(FixedName{}, m_->getMemberCharaSpec(0x00000005));
}

TEST_F(PartyMemberTest, FindingByNameIsCachedAndForgetsARemovedMember) {
    hero();
    // The first call searches the table and fills the cache that the second one answers from.
    EXPECT_EQ(hero_, m_->findMemberByName(name("p_hy")));
    EXPECT_EQ(hero_, m_->findMemberByName(name("p_hy")));  // from the cache
    EXPECT_EQ(hero_, findPartyMember(name("p_hy")));
    EXPECT_EQ(-1, m_->findMemberByName(name("p_ma")));
    // Removal has to drop the cached entry too, or the next lookup would return a handle that no
    // longer finds a member.
    m_->removeMember(hero_);
    EXPECT_EQ(-1, m_->findMemberByName(name("p_hy")));
}

TEST_F(PartyMemberTest, PartyMembershipAndTheCurrentPartyIndex) {
    hero();
    const std::int32_t mage = m_->addMember(name("p_ma"));
    // Counts the members that joined and skips the -1.
    EXPECT_EQ(2, joinParty(hero_, mage, -1));
    EXPECT_EQ(0, m_->getMember(hero_)->partyIndex);
    // Answers the number added: party 1 takes nobody, and -1 names nobody.
    EXPECT_EQ(0, m_->addMemberToParty(1, hero_));
    EXPECT_EQ(0, m_->addMemberToParty(0, -1));
    EXPECT_EQ(1, m_->addMemberToParty(0, hero_));  // out and in again
    EXPECT_TRUE(addBattleMember(hero_));
    // Removing takes the member out of its party first.
    EXPECT_TRUE(m_->removeMember(mage));
    EXPECT_EQ(1, getPartyMemberCount());

    captureReports();
    // Command 8 writes the battle members to the reports and answers 0, so its effect can be seen
    // only in the text.
    EXPECT_EQ(0, partyCommand(8, 0, 0, 0, nullptr, nullptr));
    const std::string dump = reports();
    EXPECT_EQ(1u, count(dump, "[btdebug]======= dump battle member ====="));
    EXPECT_EQ(1u, count(dump, "[btdebug] --- member[0] ---"));
    EXPECT_EQ(1u, count(dump, "[btdebug] p_hy"));
    FixedName partyName = name("pt_main");
    // Command 10 names the current party from its last argument and answers 1. It needs a current
    // party, so it answers 0 further down.
    EXPECT_EQ(1, partyCommand(10, 0, 0, 0, nullptr, &partyName));
    EXPECT_EQ(partyName, m_->getCurrentPartyName());

    // There is no party at index 1. The calls that work on the current party must then give their
    // empty answers (null, -1, 0, false) and not fall back to party 0.
    m_->setCurrentPartyIndex(1);
    EXPECT_EQ(nullptr, m_->currentParty());
    EXPECT_EQ(-1, getPartyLeader());
    EXPECT_EQ(0, getPartyMemberCount());
    EXPECT_EQ(0, partyCommand(10, 0, 0, 0, nullptr, &partyName));
    EXPECT_FALSE(addBattleMember(hero_));
    m_->setCurrentPartyIndex(0);
}

}  // namespace
}  // namespace vireo::db::test
