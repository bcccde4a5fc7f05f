// The party manager's life cycle (creation, new game, restore after a load, the lock) and its
// saved section, whose fixtures come from the table in PartyManagerSectionFormat.txt.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"
#include "../MemorySaveCreator.h"

#ifndef PARTY_MANAGER_FORMAT_NOTE
#error "the tests read the section's format note"
#endif

namespace vireo::db::test {
namespace {

// Offset and size are in bytes from the start of the manager's payload, as the note gives them.
// Tests also build one by hand to look at only the first bytes of a longer table.
struct NoteField {
    std::int32_t offset;
    std::int32_t size;
};

// The note's table: "offset size  field | encoding" lines, keyed by the field.
std::map<std::string, NoteField> readNote() {
    // The open check is an EXPECT because an ASSERT can't be used in a function that returns a
    // value. If the file fails to open, the map stays empty and the tests' note.at() calls throw.
    std::ifstream file(PARTY_MANAGER_FORMAT_NOTE);
    EXPECT_TRUE(file.is_open()) << PARTY_MANAGER_FORMAT_NOTE;
    std::map<std::string, NoteField> fields;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        NoteField f{};
        // A row must start with two numbers. Headings and prose fail the extraction here and are
        // skipped, so the note can hold free text around its table.
        if (!(in >> f.offset >> f.size)) continue;
        std::string rest;
        std::getline(in, rest);
        // Takes the name between the leading blanks and the " |". For a rest of "  play time |
        // ...", first is 2 and bar is 11, so substr(2, 9) gives "play time". Field names may
        // therefore contain spaces.
        const std::size_t bar = rest.find(" |");
        const std::size_t first = rest.find_first_not_of(' ');
        if (bar == std::string::npos || first == std::string::npos) continue;
        // Names must be unique in the note: a second row of the same name replaces the first, and
        // the sum of sizes in TheNoteLaysOutTheWholePayload then comes out short.
        fields[rest.substr(first, bar - first)] = f;
    }
    return fields;
}

// Copies the bytes from offset up to offset + size. There is no range check, so the field must lie
// inside b.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& b, NoteField f) {
    return {b.begin() + f.offset, b.begin() + f.offset + f.size};
}

// The saved encoding of a name, exactly kSaveSize bytes long. Comparing it with a slice therefore
// checks the field's noted size as well as its content.
std::vector<std::uint8_t> packed(const char* text) {
    std::vector<std::uint8_t> b(FixedName::kSaveSize);
    FixedName::encodeForSave(FixedName::fromText(text), b.data());
    return b;
}

// What the manager passed to the progress hook, as (kind, value) in call order. This and the run
// mode are globals so that the captureless lambdas in SetUp can reach them; SetUp resets both for
// each test.
std::vector<std::pair<std::int32_t, std::int32_t>> gProgress;
std::int32_t gRunMode = 0;

// Gives each test two sheets and a newly created manager. The party sheet has four rows for a
// member table of three, and the two battle specs differ in maximum HP (500 and 900), so a test
// can tell which one was applied. m_ must be fetched again whenever the instance is destroyed and
// created.
class PartyManagerTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_bt_chspec", {Row{"bs_hero", {{"sCharaSpec", "cs_hero"}, {"u24MaxHp", "500"}, {"u12MaxQvt", "5"}}},
                                 Row{"bs_new", {{"sCharaSpec", "cs_new"}, {"u24MaxHp", "900"}, {"u12MaxQvt", "5"}}}});
        addSheet("r_party", {Row{"p_hy", {{"sCharaSpecId", "cs_hero"}, {"sBattleCharaSpecId", "bs_hero"}}},
                             Row{"p_ma", {}}, Row{"p_pe", {}}, Row{"p_ex", {}}});
        // The list is emptied and the hook installed before the manager exists, so a progress call
        // made during creation would be recorded too.
        gProgress.clear();
        gRunMode = 0;
        DatabasePartyManager::setProgressStateHook(
            [](std::int32_t kind, std::int32_t value) { gProgress.push_back({kind, value}); });
        ConfigEnvironment env;
        // Reads the global at each call, so a test changes the mode by assigning gRunMode, without
        // installing a new environment.
        env.runMode = [] { return gRunMode; };
        setConfigEnvironment(env);
        DatabasePartyManager::createInstance();
        m_ = DatabasePartyManager::instance();
    }
    // The manager goes first, while its hook, configuration and sheets are still in place. The
    // hook and the environment are set outside the instance, so they are put back here and not
    // left for the next test.
    void TearDown() override {
        DatabasePartyManager::destroyInstance();
        setConfigEnvironment(ConfigEnvironment{});
        DatabasePartyManager::setProgressStateHook(nullptr);
        DbSheetTest::TearDown();
    }
    // Writes the manager's payload only; the party and the members have sections of their own.
    // Writing is not a pure read: it also records the play time that getPlayTimeAtSave() returns.
    std::vector<std::uint8_t> save() {
        std::vector<std::uint8_t> b(DatabasePartyManager::kSectionPayloadSize);
        EXPECT_EQ(DatabasePartyManager::kSectionPayloadSize, m_->writeSavedForm(b.data(), std::int32_t(b.size())));
        return b;
    }
    // The manager and its members written, a fresh manager made and the sections read into it.
    void saveAndLoad() {
        // Every section is written before the old manager is destroyed, and only these bytes reach
        // the new one. Member pointers taken earlier dangle afterwards, while handles are plain
        // values and stay usable. The caller still has to call restoreAfterLoad(). A failing
        // ASSERT in here ends this helper, not the test that called it.
        std::vector<std::uint8_t> manager = save();
        std::vector<std::uint8_t> party(kPartySectionSize);
        ASSERT_EQ(kPartySectionSize, m_->getParty(0)->writeSavedForm(party.data(), kPartySectionSize));
        std::vector<std::vector<std::uint8_t>> members;
        // All slots are written, the free ones included, so that members[slot] lines up with the
        // slot in the reading loop.
        for (std::int32_t slot = 0; slot < kPartyMemberSlots; ++slot) {
            std::vector<std::uint8_t> b(DatabasePartyMember::kSectionSize);
            m_->memberSection(slot)->writeSavedForm(b.data(), std::int32_t(b.size()));
            members.push_back(b);
        }
        DatabasePartyManager::destroyInstance();
        DatabasePartyManager::createInstance();
        m_ = DatabasePartyManager::instance();
        ASSERT_TRUE(m_->readSavedForm(manager.data(), std::int32_t(manager.size())));
        ASSERT_TRUE(m_->getParty(0)->readSavedForm(party.data(), kPartySectionSize));
        for (std::int32_t slot = 0; slot < kPartyMemberSlots; ++slot) {
            DatabasePartyMember* record = m_->memberSection(slot);
            ASSERT_TRUE(record->readSavedForm(members[slot].data(), std::int32_t(members[slot].size())));
        }
    }
    DatabasePartyManager* m_ = nullptr;
};

TEST_F(PartyManagerTest, CreationKeepsTheFirstInstanceAndResetStartsAFreshGame) {
    // A second creation is ignored: the existing instance stays, and m_ remains valid.
    DatabasePartyManager::createInstance();
    EXPECT_EQ(m_, DatabasePartyManager::instance());
    m_->setMaxGp(500);
    m_->setGp(300);
    m_->setKeyedValue(4, 9, 9);
    m_->reset();
    // The values set above are gone: the GP maximum is back at its default and keyed value 4 has
    // key -1 again, the mark of an unused entry. A play time of -1 means no save has been made
    // yet.
    EXPECT_EQ(999999999, m_->getMaxGp());
    EXPECT_EQ(0, m_->getGp());
    EXPECT_EQ(-1, m_->getKeyedValueKey(4));
    EXPECT_EQ(1u, m_->getPlayCount());
    EXPECT_EQ(-1, m_->getPlayTimeAtSave());
    // One call in all since SetUp cleared the list: both creations, the setters and reset()
    // together add up to a single (0, 0).
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}), gProgress);
}

TEST_F(PartyManagerTest, TheLockFreezesWorkValuesAndFlagsButNotReaders) {
    // A value other than the default is stored first, so that the read under the lock shows the
    // old value being kept and not merely an empty entry.
    m_->setPartyTableValue(3, 2);
    m_->setLocked(true);
    // Dropped without an error and not queued: after unlocking, the 5 has to be set again to take
    // effect.
    m_->setPartyTableValue(3, 5);
    EXPECT_EQ(2, m_->getPartyTableValue(3));
    m_->setTable150Value(1, 0, 9);
    EXPECT_EQ(0, m_->getTable150Value(1, 0));
    m_->setLocked(false);
    m_->setPartyTableValue(3, 5);
    EXPECT_EQ(5, m_->getPartyTableValue(3));
}

TEST_F(PartyManagerTest, ANewGameAddsAMemberForEveryPartyRowUpToThree) {
    captureReports();
    // The sheet has four rows and the table three slots. Rows are added in sheet order, so p_ex,
    // p_hy and p_ma get in, and p_pe is refused with the one "member count is at MAX" report.
    m_->startNewGame();
    EXPECT_EQ(1u, count(reports(), "パーティメンバー数がＭＡＸです。"));
    EXPECT_EQ(3, m_->getMemberCount());
    // The sheet keeps its rows in name order.
    const char* names[] = {"p_ex", "p_hy", "p_ma"};
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        ASSERT_NE(nullptr, m_->memberAtSlot(slot));
        EXPECT_EQ(name(names[slot]), m_->memberAtSlot(slot)->name);
    }
    EXPECT_EQ(-1, m_->findMemberByName(name("p_pe")));
    EXPECT_GT(m_->getStartTime(), 1600000000u);
    // A second new game releases the first one's members.
    m_->startNewGame();
    EXPECT_EQ(3, m_->getMemberCount());
}

// A full restore compares each member's stored specs with its party row. The two specs behave
// differently: a changed chara spec is written into the record, while a changed battle spec only
// lends its parameters and the stored name stays. That is why the second continue reports the
// battle spec again but not the chara spec.
TEST_F(PartyManagerTest, AContinueTakesChangedSpecsAndReRegistersTheHandles) {
    const std::int32_t hero = m_->addMember(name("p_hy"));
    ASSERT_NE(-1, hero);
    m_->getMember(hero)->setHp(123);
    // Replaces the party sheet before the save and load, so the record still carries cs_hero and
    // bs_hero while its row now names cs_other and bs_new.
    addSheet("r_party", {Row{"p_hy", {{"sCharaSpecId", "cs_other"}, {"sBattleCharaSpecId", "bs_new"}}}});
    saveAndLoad();
    captureReports();
    m_->restoreAfterLoad(false);
    // The handle from before the load finds the record in the new manager, since the saved record
    // carries its handle with the generation.
    DatabasePartyMember* m = m_->getMember(hero);
    ASSERT_NE(nullptr, m);
    std::string text = reports();
    EXPECT_EQ(1u, count(text, "p_hyのキャラスペックが変更されました(cs_hero->cs_other)"));
    EXPECT_EQ(1u, count(text, "p_hyのバトルキャラスペックが変更されました(bs_hero->bs_new)"));
    EXPECT_EQ(name("cs_other"), m->charaSpec);
    EXPECT_EQ(name("bs_hero"), m->battleCharaSpec);  // stored name kept
    EXPECT_EQ(900, m->hp);                            // the new spec's parameters, full HP
    EXPECT_EQ(name("cs_other"), getMemberSpecName(hero));
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{0, 0}), gProgress.back());

    // The next continue: the chara spec stays, the battle spec message comes again.
    saveAndLoad();
    captureReports();
    m_->restoreAfterLoad(false);
    text = reports();
    // The leading particle matters: in the battle spec message it is followed by a different word,
    // so this text doesn't match there and counts chara spec messages only.
    EXPECT_EQ(0u, count(text, "のキャラスペックが変更されました"));
    EXPECT_EQ(1u, count(text, "p_hyのバトルキャラスペックが変更されました(bs_hero->bs_new)"));

    // The handle was registered with its generation: a re-add hands out a new one.
    ASSERT_TRUE(m_->removeMember(hero));
    const std::int32_t again = m_->addMember(name("p_hy"));
    EXPECT_NE(hero, again);
    EXPECT_EQ(hero & 0xFFFF, again & 0xFFFF);
    EXPECT_EQ(nullptr, m_->getMember(hero));
}

TEST_F(PartyManagerTest, ALoadedCountBelowTheMembersInUseStillRefusesAFourth) {
    for (const char* member : {"p_hy", "p_ma", "p_pe"}) ASSERT_NE(-1, m_->addMember(name(member)));
    const std::map<std::string, NoteField> note = readNote();
    saveAndLoad();
    // Only the manager's payload is changed and read back. The three member records loaded before
    // stay in use.
    std::vector<std::uint8_t> b = save();
    // The count is a big-endian 32-bit number, so its value sits in the fourth byte: 00 00 00 03
    // becomes 00 00 00 01.
    b[std::size_t(note.at("member count").offset + 3)] = 1;  // an older count of one
    ASSERT_TRUE(m_->readSavedForm(b.data(), std::int32_t(b.size())));
    m_->restoreAfterLoad(true);
    captureReports();
    // Taken at its word, a count of 1 would leave room for two more. The add must still fail,
    // because all three records are occupied.
    EXPECT_EQ(-1, m_->addMember(name("p_ex")));
    EXPECT_EQ(1u, count(reports(), "パーティメンバー数がＭＡＸです。"));
}

TEST_F(PartyManagerTest, RawValuesAreSavedAsGivenAndTheRawNameReadsAtMost15Characters) {
    const std::map<std::string, NoteField> note = readNote();
    FixedName a{}, b{};
    // Raw values are saved as 16 plain bytes, not in the shorter encoding used for names, so a
    // text that fills the array without a terminator has to come back whole.
    std::memcpy(a.chars, "0123456789abcdef", 16);  // no terminator: all sixteen kept
    b = name("raw_b");
    setRawValues(&a, &b);
    std::vector<std::uint8_t> bytes = save();
    EXPECT_EQ(std::vector<std::uint8_t>(a.chars, a.chars + 16), slice(bytes, note.at("raw value A")));
    EXPECT_EQ(std::vector<std::uint8_t>(b.chars, b.chars + 16), slice(bytes, note.at("raw value B")));
    // The raw name comes with a load.
    std::memcpy(bytes.data() + note.at("raw name").offset, "abcdefghijklmnop", 16);
    ASSERT_TRUE(m_->readSavedForm(bytes.data(), std::int32_t(bytes.size())));
    FixedName outA{}, outB{}, raw{};
    getRawValues(&outA, &outB);
    EXPECT_EQ(a, outA);
    EXPECT_EQ(b, outB);
    EXPECT_EQ(0, std::memcmp(getRawName(&raw)->chars, "abcdefghijklmnop", 16));
    char text[32];
    // Returns the characters copied, without the terminator. Sixteen are stored but at most 15 are
    // handed out, and a smaller buffer cuts further: size 4 gives "abc" and 3.
    EXPECT_EQ(15, getRawNameText(text, sizeof text));
    EXPECT_STREQ("abcdefghijklmno", text);
    EXPECT_EQ(3, getRawNameText(text, 4));
    EXPECT_STREQ("abc", text);
    // With a size of 0 there is no room even for the terminator, and the answer is 0.
    EXPECT_EQ(0, getRawNameText(text, 0));
    // Without the manager: empty.
    DatabasePartyManager::destroyInstance();
    // outA still holds the sixteen characters from above, so this shows that the call overwrites
    // its outputs with empty names when no manager exists.
    getRawValues(&outA, &outB);
    EXPECT_TRUE(outA.isEmpty());
    EXPECT_EQ(0, getRawNameText(text, sizeof text));
    EXPECT_STREQ("", text);
    // Leaves an instance behind, as SetUp did, for TearDown to destroy.
    DatabasePartyManager::createInstance();
    m_ = DatabasePartyManager::instance();
}

TEST_F(PartyManagerTest, AQuickRestoreKeepsGaugesAndLogsNothing) {
    const std::int32_t hero = m_->addMember(name("p_hy"));
    m_->getMember(hero)->setHp(123);
    addSheet("r_party", {Row{"p_hy", {{"sCharaSpecId", "cs_other"}, {"sBattleCharaSpecId", "bs_new"}}}});
    saveAndLoad();
    captureReports();
    // The quick restore takes the record as saved. The row names bs_new with 900 HP, yet HP stays
    // 123, derived[1] stays at the 500 of bs_hero and no change is reported. The row pointer is
    // not part of the saved form, so it has to be looked up even here.
    m_->restoreAfterLoad(true);
    EXPECT_EQ(0u, count(reports(), "変更されました"));
    ASSERT_NE(nullptr, m_->getMember(hero));
    EXPECT_EQ(123, m_->getMember(hero)->hp);
    EXPECT_EQ(500, m_->getMember(hero)->derived[1]);
    EXPECT_NE(nullptr, m_->getMember(hero)->partyRow);
    EXPECT_EQ(nullptr, m_->memberAtSlot(1));
}

TEST_F(PartyManagerTest, RunMode4DropsTi810FromTheLeaderAfterAContinue) {
    const std::int32_t hero = m_->addMember(name("p_hy"));
    // The return value is the number of members that joined; -1 marks an unused argument.
    ASSERT_EQ(1, joinParty(hero, -1, -1));
    ASSERT_TRUE(setPartyLeader(hero));
    // Written straight into the record, so the count has to be set by hand along with the name.
    m_->getMember(hero)->learned[0] = name("ti810_00");
    m_->getMember(hero)->learnedCount = 1;
    // Mode 0 has to come first. Each pass saves what the pass before left, so once mode 4 has
    // dropped the ability there would be nothing left for mode 0 to keep.
    for (std::int32_t mode : {0, 4}) {
        gRunMode = mode;
        saveAndLoad();
        m_->restoreAfterLoad(false);
        EXPECT_EQ(mode != 4, m_->hasMemberAbility(hero, name("ti810_00"))) << mode;
    }
}

TEST_F(PartyManagerTest, ReloadingTheSheetsFindsTheMembersRowsAgain) {
    // A name without a party row can still be added; its row pointer is simply null.
    const std::int32_t late = m_->addMember(name("p_late"));
    const std::int32_t hero = m_->addMember(name("p_hy"));
    EXPECT_EQ(nullptr, m_->getMemberPartyRow(late));
    addSheet("r_party", {Row{"p_late", {}}});  // the reloaded sheet lacks "p_hy"
    // Rows are looked up again by member name. "p_late" gains a row and "p_hy" loses its own,
    // since a pointer into the replaced sheet can't be kept.
    m_->reloadSheets();
    EXPECT_NE(nullptr, m_->getMemberPartyRow(late));
    EXPECT_EQ(nullptr, m_->getMemberPartyRow(hero));
}

TEST_F(PartyManagerTest, TheNoteLaysOutTheWholePayload) {
    const std::map<std::string, NoteField> note = readNote();
    // An ASSERT, so that a note that could not be read stops the test here and the note.at() calls
    // below are not reached.
    ASSERT_GT(note.size(), 100u);
    std::int32_t total = 0;
    for (const auto& [field, f] : note) total += f.size;
    EXPECT_EQ(DatabasePartyManager::kSectionPayloadSize, total);
    EXPECT_EQ(DatabasePartyManager::kSectionPayloadSize, note.at("end").offset);
    // Fixed numbers on purpose. The other tests take their offsets from the note, so these three
    // pin the note itself at points spread through the payload.
    EXPECT_EQ(42046, note.at("GP spent by kind").offset);
    EXPECT_EQ(43094, note.at("extinct counts").offset);
    EXPECT_EQ(67922, note.at("field quest bytes").offset);
}

TEST_F(PartyManagerTest, FieldsLandAtTheirNotedOffsets) {
    const std::map<std::string, NoteField> note = readNote();
    // Starts from known values: the play count of 1, the free keys and the 0xFF field quest bytes
    // checked below are what a reset leaves.
    m_->reset();
    m_->setKeyedValue(0, 7, 300);
    m_->setMaxGp(1000);
    m_->setGp(1000);
    // 1000 GP covers the spending. 772 is 0x304, which the check below finds as 00 00 03 04 in the
    // table's first word.
    m_->addGp(-772, 5);  // 0x304 spent as kind 5
    m_->setPlayTimeTicks(0x0000000500000006LL);
    m_->setAreaNameDefault(1, name("area_b"));
    m_->raiseMoneyRecord(0x1234);
    // Setting this bit also raises a counter: the check below finds 1 in the quest clear byte for
    // index 2.
    m_->setKindBit150(15, 2, true);
    // Index 127 lands in the first entry of the defeated counts, a big-endian 16-bit number.
    m_->addDefeatedCount(127, 0x0102);
    // Daily bits are kept in 32-bit words: 33 is 32 + 1, so it is bit 1 of the second word, found
    // below as 00 00 00 02 at offset 4.
    m_->setDailyBitA(33, true);
    const std::vector<std::uint8_t> b = save();
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0x12, 0x34}), slice(b, note.at("peak value")));
    EXPECT_EQ(1, b[std::size_t(note.at("quest clear counts").offset + 2)]);
    EXPECT_EQ((std::vector<std::uint8_t>{0x01, 0x02}), slice(b, {note.at("defeated counts").offset, 2}));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 2}), slice(b, {note.at("daily bits A").offset + 4, 4}));
    // An entry is the value and then the key, 16 bits each: 300 is 01 2C, followed by 00 07. The
    // key of the next entry, at offset 6, is FF FF, the -1 of an unused one.
    EXPECT_EQ((std::vector<std::uint8_t>{0x01, 0x2C, 0x00, 0x07}), slice(b, {note.at("keyed values").offset, 4}));
    EXPECT_EQ((std::vector<std::uint8_t>{0xFF, 0xFF}), slice(b, {note.at("keyed values").offset + 6, 2}));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0x03, 0x04}), slice(b, {note.at("GP spent by kind").offset, 4}));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 5, 0, 0, 0, 6}), slice(b, note.at("play time")));
    EXPECT_EQ(packed("area_b"), slice(b, note.at("area name B default")));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 1}), slice(b, note.at("play count")));
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0x03, 0xE8}), slice(b, note.at("GP maximum")));
    EXPECT_EQ(0xFF, b[std::size_t(note.at("field quest bytes").offset)]);
    EXPECT_EQ(1, b[std::size_t(note.at("presence marker").offset)]);
    // The save itself stored the current play time; after the reset it was -1.
    EXPECT_EQ(m_->getPlayTimeTicks(), m_->getPlayTimeAtSave());
}

TEST_F(PartyManagerTest, ASaveWhileLockedHoldsZone110AndTheFixedHistory) {
    const std::map<std::string, NoteField> note = readNote();
    m_->setCurrentZoneId(42);
    m_->setLastSelectedHistoryId(name("h_live"));
    m_->setLocked(true);
    // While locked, the writer puts zone 110 and a fixed history id in place of the live values.
    // The substitution happens only in the bytes, so the live zone is still 42 afterwards.
    std::vector<std::uint8_t> b = save();
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 110}), slice(b, note.at("current zone id")));
    EXPECT_EQ(packed("h_pt_NA0000_a"), slice(b, note.at("last selected history id")));
    // The live values stay; a read yields what was written, lock or not.
    EXPECT_EQ(42, m_->getCurrentZoneId());
    // Reading is not held back by the lock, and it makes the substituted values the live ones.
    ASSERT_TRUE(m_->readSavedForm(b.data(), std::int32_t(b.size())));
    EXPECT_EQ(110, m_->getCurrentZoneId());
    EXPECT_EQ(name("h_pt_NA0000_a"), m_->getNamed(DatabasePartyManager::StoredName::kLastHistoryId));
    EXPECT_EQ(-1, m_->getPlayTimeAtSave());
    m_->setLocked(false);
    // The 110 written this time is the live zone taken over by the read, not the lock's
    // substitute.
    b = save();
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 110}), slice(b, note.at("current zone id")));
}

// Every byte set from a pattern, except what the layout fixes (the 150-bit sets' unused
// bits, a member count of 0..3, the marker): the payload reads and writes back unchanged.
TEST_F(PartyManagerTest, AWholePayloadRoundTripsByteExact) {
    const std::map<std::string, NoteField> note = readNote();
    std::vector<std::uint8_t> b(DatabasePartyManager::kSectionPayloadSize);
    std::uint32_t x = 12345;
    // A linear congruential generator with a fixed seed gives the same bytes on every run. The
    // product wraps modulo 2^32, which is well defined for an unsigned type, and each byte is
    // taken from bits 16..23.
    for (std::uint8_t& byte : b) {
        x = x * 1103515245u + 12345u;
        byte = std::uint8_t(x >> 16);
    }
    const NoteField sets = note.at("quest flag sets");
    for (std::int32_t set = 0; set < 18; ++set) {
        // Word 4 of a set holds bits 128..159: bits 22..31 of it (150..159) are unused.
        const std::size_t word = std::size_t(sets.offset + set * 20 + 16);
        b[word] = 0;
        // The words are big-endian, so this byte holds bits 16..23. The mask keeps 16..21, up to
        // flag 149, the last one in use.
        b[word + 1] &= 0x3F;
    }
    const NoteField reserved = note.at("reserved");
    // The reserved bytes are written as zero whatever was read, so only zeros can come back
    // unchanged.
    std::memset(b.data() + reserved.offset, 0, std::size_t(reserved.size));
    const NoteField members = note.at("member count");
    std::memset(b.data() + members.offset, 0, 4);
    b[std::size_t(members.offset + 3)] = 2;
    b[std::size_t(note.at("presence marker").offset)] = 1;
    ASSERT_TRUE(m_->readSavedForm(b.data(), std::int32_t(b.size())));
    EXPECT_EQ(b, save());
}

TEST_F(PartyManagerTest, DamagedPayloadsAreReportedAndClamped) {
    const std::map<std::string, NoteField> note = readNote();
    std::vector<std::uint8_t> b = save();
    captureReports();
    m_->setGp(77);
    // The size must match the payload exactly; one byte less and the read is refused with a
    // report.
    EXPECT_FALSE(m_->readSavedForm(b.data(), std::int32_t(b.size()) - 1));
    EXPECT_EQ(1u, count(reports(), "db_partyman: 68926 bytes, 68927 expected; not read"));
    const NoteField members = note.at("member count");
    // Sets the top byte of the big-endian count: 0x7F000000 is 2130706432, which is clamped to 3.
    b[std::size_t(members.offset)] = 0x7F;
    ASSERT_TRUE(m_->readSavedForm(b.data(), std::int32_t(b.size())));
    EXPECT_EQ(3, m_->getMemberCount());
    EXPECT_EQ(1u, count(reports(), "db_partyman: member count 2130706432 outside 0..3"));
    // No record is in use, yet the clamped count alone refuses the add. The test with a loaded
    // count of one covers the opposite case, so a new member needs both a count below three and a
    // free record.
    EXPECT_EQ(-1, m_->addMember(name("p_hy")));  // the limit holds
}

// A trailer that writes a four-byte tag after the manager's payload and reads it back.
struct TagTrailer : IPartySectionTrailer {
    // Four characters without the terminator; the reader supplies it from its zero-filled array of
    // five.
    void writeTrailer(Gf::SaveDataSerializer* section) override { section->write("DEST", 4); }
    void readTrailer(Gf::SaveDataSerializer* section, bool present) override {
        // Records what the manager said about the marker and then reads the tag in either case, so
        // a test can see that the trailer is called even when the marker is missing.
        reads.push_back(present);
        char tag[5] = {};
        section->read(tag, 4);
        tags.push_back(tag);
    }
    void setMissingData(bool on) override { missing = on; }
    void resetForNewGame() override { ++resets; }
    std::vector<bool> reads;
    std::vector<std::string> tags;
    bool missing = false;
    std::int32_t resets = 0;
};

TEST_F(PartyManagerTest, ASaveImageCarriesTheMembersAndTheDestinationPointsAfterTheMarker) {
    TagTrailer trailer;
    // The manager is given the address of a local, so it must be cleared before the test returns.
    DatabasePartyManager::setSectionTrailer(&trailer);
    MemoryCreator creator;
    // Static so that the captureless lambda can use it without capturing. It is assigned anew at
    // each run, as the creator is a local.
    static MemoryCreator* gCreator;
    gCreator = &creator;
    // Has to be set before registerSerializers(), which hands each section to this function.
    setSectionRegisterer([](Gf::SaveDataSerializer* s) { gCreator->registerSerializer(s); });
    m_->registerSerializers();
    m_->reset();
    EXPECT_EQ(1, trailer.resets);
    const std::int32_t hero = m_->addMember(name("p_hy"));
    ASSERT_EQ(1, joinParty(hero, -1, -1));
    m_->getMember(hero)->setHp(321);
    m_->setGp(44);
    ASSERT_EQ(1, creator.save());
    // Moves the live state away from the saved one, so that the values checked after the load can
    // only have come from the image.
    m_->removeMember(hero);
    m_->setGp(0);
    ASSERT_EQ(1, creator.load());
    m_->restoreAfterLoad(false);
    ASSERT_NE(nullptr, m_->getMember(hero));
    // A full restore, but the row still names the same specs, so HP keeps its 321 and is not
    // refilled.
    EXPECT_EQ(321, m_->getMember(hero)->hp);
    EXPECT_EQ(44, m_->getGp());
    EXPECT_EQ(1, getPartyMemberCount());
    EXPECT_EQ((std::vector<bool>{true}), trailer.reads);
    EXPECT_EQ((std::vector<std::string>{"DEST"}), trailer.tags);
    EXPECT_FALSE(trailer.missing);

    // A section without the marker flags the destination points as missing first.
    const std::string image(creator.disk.begin(), creator.disk.end());
    // The tag locates the trailer in the image. The byte just before it is the presence marker,
    // which the next ASSERT confirms before it is cleared.
    const std::size_t tag = image.find("DEST");
    ASSERT_NE(std::string::npos, tag);
    ASSERT_EQ(1, creator.disk[tag - 1]);
    creator.disk[tag - 1] = 0;
    creator.load();
    // The trailer is still asked to read, now with present false, after setMissingData(true).
    EXPECT_EQ((std::vector<bool>{true, false}), trailer.reads);
    EXPECT_TRUE(trailer.missing);
    setSectionRegisterer(nullptr);
    DatabasePartyManager::setSectionTrailer(nullptr);
    // The sections belong to the manager, which lives until TearDown, while the creator ends with
    // this test. Each section is therefore taken out of it first: the members, the manager, the
    // party and the item bags.
    for (std::int32_t slot = 0; slot < kPartyMemberSlots; ++slot) creator.unregisterSerializer(m_->memberSection(slot));
    creator.unregisterSerializer(m_);
    creator.unregisterSerializer(m_->getParty(0));
    struct Unregister : ItemBagSet::IBagVisitor {
        // A local struct can't use the test's local variables, so the creator is passed in through
        // this member.
        MemoryCreator* creator;
        void visit(ItemBag* bag) override { creator->unregisterSerializer(bag); }
    } unregister;
    unregister.creator = &creator;
    m_->itemBags().visitBags(&unregister);
}

TEST_F(PartyManagerTest, SectionIdentity) {
    FixedName n{};
    m_->getName(&n);
    EXPECT_EQ(name("db_partyman"), n);
    EXPECT_EQ(2u, m_->getRevision());
    // Larger than the 68927 bytes of the payload, since the trailer follows it in the same
    // section.
    EXPECT_EQ(102400, m_->getSizeEstimate());
    EXPECT_EQ(0u, m_->getVersion() >> 31);
    EXPECT_EQ(0, m_->isWorldState());
}

}  // namespace
}  // namespace vireo::db::test
