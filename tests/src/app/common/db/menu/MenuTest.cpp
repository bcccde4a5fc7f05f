/*
 * Checks the DatabaseMenu record from both ends: how it is saved and loaded at different
 * revisions, and what the free functions over it read and write. The fixture points the
 * environment at globals, adds the clip, post and quest sheets and then creates the record, in
 * that order. Tests change state through the free functions and look at the raw fields through
 * m(), or the reverse. The save tests go through save() and load(), with MenuSectionImage making
 * the sections of older revisions. Ids outside the tables are expected to leave the whole record
 * as it was.
 */
#include <app/common/db/menu/DatabaseMenu.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"
#include "MenuSectionWriter.h"

namespace vireo::db::test {
namespace {

// The environment's lambdas read these at each call, so a test can change the language or area in
// the middle; SetUp puts them back to zero.
std::int32_t gLanguage = 0;
std::int32_t gArea = 0;
std::uint32_t gAppFlags = 0;
std::uint32_t gOptions = 0;
const char* gSnsName = nullptr;

class MenuTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        gLanguage = 0, gArea = 0, gAppFlags = 0, gOptions = 0, gSnsName = nullptr;
        MenuEnvironment env;
        env.languageIndex = [] { return gLanguage; };
        env.areaCode = [] { return gArea; };
        env.applicationFlags = [] { return gAppFlags; };
        env.optionFlags = [] { return gOptions; };
        env.snsNickname = [](char* out, std::size_t size) {
            if (gSnsName == nullptr) return false;
            std::snprintf(out, size, "%s", gSnsName);
            return true;
        };
        setMenuEnvironment(env);
        // u4Category and u8SortId together are a clip's place in the bit tables. Of these rows
        // "clip_quiet" alone has no u1Notify.
        addSheet("r_atclip", {{"atcw_fl148", {{"u4Category", "3"}, {"u8SortId", "5"}, {"u1Notify", "1"},
                                               {"sTitleStrId", "$tip_t"}, {"sHelpStrId", "$tip_p1"},
                                               {"sThumbnailId", "tutorial003"}}},
                              {"clip_news", {{"u4Category", "2"}, {"u8SortId", "40"}, {"u1Notify", "1"}}},
                              {"clip_quiet", {{"u4Category", "2"}, {"u8SortId", "41"}}},
                              {"clip_six", {{"u4Category", "6"}, {"u8SortId", "0"}, {"u1Notify", "1"}}},
                              {"clip_dlc", {{"u4Category", "14"}, {"u8SortId", "63"}, {"u1Notify", "1"}}}});
        // A post's number is its row, its slot is uSlot: "post_b" is post 1 in slot 3.
        addSheet("r_post_list", {{"post_a", {{"uSlot", "0"}}}, {"post_b", {{"uSlot", "3"}}}});
        addSheet("r_quest_ctrl", {{"q1", {{"iQuestIndex", "1001"}, {"sText0", "a"}, {"sText3", "b"}}},
                                  {"q2", {{"iQuestIndex", "3000"}, {"sText1", "c"}}}});
        DatabaseMenu::createInstance();
    }
    void TearDown() override {
        DatabaseMenu::destroyInstance();
        setDatabaseDebugMode(false);
        setMenuEnvironment(MenuEnvironment{});
        DbSheetTest::TearDown();
    }
    // The reference belongs to the current record: take it again after recreate() or
    // destroyInstance().
    MenuData& m() { return DatabaseMenu::instance()->data(); }
    // Rebuilds the record under the current environment.
    void recreate() {
        // Used after a change to the clip sheet or the environment, so that the clipExists bits
        // are worked out from the new state.
        DatabaseMenu::destroyInstance();
        DatabaseMenu::createInstance();
    }
    std::vector<std::uint8_t> save() {
        // The filler 0xEE makes a byte that writeSavedForm skips stand out from a written zero. On
        // failure the result is cut to an empty vector.
        std::vector<std::uint8_t> bytes(kMenuSectionReserved, 0xEE);
        const std::int32_t n =
            DatabaseMenu::instance()->writeSavedForm(bytes.data(), std::int32_t(bytes.size()));
        EXPECT_EQ(kMenuSectionSize, n);
        bytes.resize(std::size_t(n < 0 ? 0 : n));
        return bytes;
    }
    bool load(const std::vector<std::uint8_t>& bytes, std::uint32_t version, std::uint32_t revision) {
        return DatabaseMenu::instance()->readSavedForm(bytes.data(), std::int32_t(bytes.size()), version,
                                                       revision);
    }
};

// ---- Saved section ----

TEST_F(MenuTest, WrittenSectionHasTheFixedSizeAndReadsBackEqual) {
    // Revision 14 adds 36 bytes, the menu-state words, to revision 13.
    EXPECT_EQ(kMenuSectionSize, DatabaseMenu::savedSize(11, 14));
    EXPECT_EQ(kMenuSectionSize - 36, DatabaseMenu::savedSize(11, 13));
    EXPECT_EQ(-1, DatabaseMenu::instance()->writeSavedForm(std::vector<std::uint8_t>(100).data(), 100));
    // Something in every item.
    unlockClip(2, 40);
    setClipRead(4, 63);
    setMenuFlagTable1(3);
    setMonsterMaskAt(7, 0x0123456789ABCDEFull);
    setMonsterLevelAt(7, 9);
    setKillCountAt(7, 513);
    setMonsterSeenAt(500);
    setPostReceived(1);
    setUnlockBitB(200, true);
    setQuestFlag(2128, 7, true);
    acquireQuestNumber(1512);
    setCounterBit(63);
    incrementUseCounter(15);
    setNickname("Ione");
    // The last valid index in every dimension (128 by 3 by 5 by 4): a table saved one entry short
    // would lose it.
    setChallengeRecord(127, 2, 4, 3, -1.5f);
    setChallengeBit(127, 2, 4, true);
    setBestRecord(11, 3, 2.25f);
    setChallengeByte(127, 200);
    setLongText("a long text");
    setShopUnlockedAt(255, true);
    setFeature(63, true);
    setShortText("short");
    FixedName target = name("target");
    setTargetName(&target);
    addMarkedName(&target);
    m().wordsA[3] = 0xA5A5A5A5u;
    m().wordsB[7] = 0x5A5A5A5Au;
    setMenuStateWordBit(107, 31, true);
    const std::vector<std::uint8_t> first = save();
    ASSERT_EQ(std::size_t(kMenuSectionSize), first.size());
    // Big-endian: the mask's high word leads item 4 of index 7.
    const std::size_t item4 = 8 + 256 + 8 + 7 * 11;
    // Index 7 starts at 8 + 256 + 8 + 77 = 349: eight bytes of mask, the level, then the kills,
    // 513 = 0x0201.
    EXPECT_EQ(0x01, first[item4]);
    EXPECT_EQ(0xEF, first[item4 + 7]);
    EXPECT_EQ(9, first[item4 + 8]);
    EXPECT_EQ(0x02, first[item4 + 9]);
    EXPECT_EQ(0x01, first[item4 + 10]);
    const MenuData before = m();
    // The reset makes sure that the equal record comes from the bytes. memcmp spans the whole
    // structure, and saving again must give the same bytes.
    DatabaseMenu::instance()->reset();
    ASSERT_TRUE(load(first, 11, 14));
    EXPECT_EQ(0, std::memcmp(&before, &m(), sizeof(MenuData)));
    EXPECT_EQ(first, save());
    // The last word of the section is menu-state word 107, big-endian.
    EXPECT_EQ(0x80, first[first.size() - 4]);
}

TEST_F(MenuTest, MenuStateBitsAreKeptInWordZeroAndWordsOneHundredToOneHundredSeven) {
    struct Case {
        std::int32_t word, bit;
        bool kept;
    };
    // Two refused cases go wrong through the arithmetic: word 100 with bit 256 would reach
    // position 3456, which is word 108's bit 0, and word 134217728 times 32 is 2^32, which in 32
    // bits wraps to 0, the place of word 0, bit 0.
    const Case cases[] = {{0, 0, true},     {0, 31, true},   {1, 0, false},     {99, 31, false},
                          {100, 0, true},   {102, 4, true},  {107, 31, true},   {108, 0, false},
                          {-1, 0, false},   {100, 256, false}, {134217728, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "word " << c.word << " bit " << c.bit);
        DatabaseMenu::instance()->reset();
        setMenuStateWordBit(c.word, c.bit, true);
        EXPECT_EQ(c.kept, getMenuStateWordBit(c.word, c.bit));
        // Nothing else of the record moved: a bit that is not kept lands nowhere.
        MenuData expected{};
        std::memcpy(&expected, &m(), sizeof expected);
        // Blanks the state words in the copy; what is left must equal a record fresh from reset(),
        // so a stray write anywhere else is caught.
        expected.stateWord0 = 0;
        std::memset(expected.stateWordsHigh, 0, sizeof expected.stateWordsHigh);
        DatabaseMenu::instance()->reset();
        EXPECT_EQ(0, std::memcmp(&expected, &m(), sizeof expected));
    }
    DatabaseMenu::instance()->reset();
    setMenuStateWordBit(102, 4, true);
    // The single-number form counts 32 bits per word: word 102, bit 4 is 3268.
    EXPECT_TRUE(getMenuStateBit(102 * 32 + 4));
    setMenuStateWordBit(102, 4, false);
    EXPECT_FALSE(getMenuStateBit(102 * 32 + 4));
}

TEST_F(MenuTest, ANewClipLeavesTheMenuStateBitsAlone) {
    // Menu-state bit 8 and bit 8 of menuWords[0] are two different places; unlocking a clip clears
    // the latter.
    setMenuStateBit(8, true);
    ASSERT_TRUE(unlockClip(2, 40));
    EXPECT_TRUE(getMenuStateBit(8));
    EXPECT_EQ(m().menuWords[0] & (1u << 8), 0u) << "the clip clears its own word's bit";
}

TEST_F(MenuTest, RevisionThirteenReadsTheMenuStateWordsFromTheFirstMenuWord) {
    // Set first, so that the false below shows that loading cleared the high state words, which
    // revision 13 does not contain.
    setMenuStateWordBit(100, 3, true);
    std::vector<std::uint8_t> bytes = MenuSectionImage{}.write(11, 13);
    bytes[7] = 0x80;  // menuWords[0], bit 7: the ability shop's tutorial seen
    ASSERT_TRUE(load(bytes, 11, 13));
    EXPECT_FALSE(getMenuStateWordBit(100, 3));
    EXPECT_TRUE(getMenuStateBit(7));
    bytes = MenuSectionImage{}.write(11, 14);
    // The last 36 bytes are word 0 and then words 100 to 107; word 100 starts 32 from the end, and
    // its low byte is the fourth.
    bytes[bytes.size() - 32 + 3] = 0x08;  // word 100, bit 3
    ASSERT_TRUE(load(bytes, 11, 14));
    EXPECT_TRUE(getMenuStateWordBit(100, 3));
}

TEST_F(MenuTest, OlderRevisionsFallBackFieldByField) {
    MenuSectionImage image;
    image.oldText = "from item eleven";
    image.longText = "from item thirteen";
    image.shortText = "short";
    image.shortTextLanguage = 0;
    image.longTextLanguage = 0;
    image.markedName = "marked";
    image.slotBytes[0] = 9;
    // Distinct values in bytes 5 to 7, so a value copied from byte 0 (9) can be told from one read
    // in place.
    image.slotBytes[5] = 1, image.slotBytes[6] = 2, image.slotBytes[7] = 3;
    struct Case {
        std::uint32_t revision;
        const char* longText;
        std::uint8_t longLanguage;
        const char* shortText;
        std::uint8_t shortLanguage;
        const char* marked;
        std::uint8_t slot5;
    };
    // The cases lie around the changes of format. The long text has its own block from revision 1
    // and comes from item 11 before; the short text exists from 5 and is empty with kNoLanguage
    // before; slot bytes 5 to 7 are taken as stored from 9 and get byte 0's value before; marked
    // names come from 10.
    const Case cases[] = {
        {0, "from item eleven", 0, "", kNoLanguage, "", 9},
        {4, "from item thirteen", 0, "", kNoLanguage, "", 9},
        {8, "from item thirteen", 0, "short", 0, "", 9},
        {9, "from item thirteen", 0, "short", 0, "", 1},
        {13, "from item thirteen", 0, "short", 0, "marked", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        const std::vector<std::uint8_t> bytes = image.write(11, c.revision);
        // savedSize and the test's writer reach the length separately, so this ties the two
        // layouts together.
        EXPECT_EQ(std::size_t(DatabaseMenu::savedSize(11, c.revision)), bytes.size());
        ASSERT_TRUE(load(bytes, 11, c.revision));
        EXPECT_STREQ(c.longText, m().longText);
        EXPECT_EQ(c.longLanguage, m().longTextLanguage);
        EXPECT_STREQ(c.shortText, m().shortText);
        EXPECT_EQ(c.shortLanguage, m().shortTextLanguage);
        EXPECT_STREQ(c.marked, m().markedNames[0].c_str());
        EXPECT_EQ(c.slot5, m().slotBytes[5]);
        EXPECT_EQ(c.slot5 == 9 ? 9 : 2, m().slotBytes[6]);
        EXPECT_EQ(c.slot5 == 9 ? 9 : 3, m().slotBytes[7]);
    }
    // An old section without a long text has no language for it.
    image.oldText.clear();
    ASSERT_TRUE(load(image.write(11, 0), 11, 0));
    EXPECT_EQ(kNoLanguage, m().longTextLanguage);
}

TEST_F(MenuTest, WrittenSectionLeavesTheOldTextAreaZero) {
    setLongText("typed");
    const std::vector<std::uint8_t> bytes = save();
    const std::size_t item11 = 8 + 256 + 8 + 5632 + 132 + 136 + 20 + 200 + 2114 + 272;
    // Item 11 is 32 bytes of nickname and then 61 of old text: the typed text must go to its own
    // block and leave these zero.
    for (std::size_t i = item11 + 32; i < item11 + 93; ++i) ASSERT_EQ(0, bytes[i]) << i;
}

TEST_F(MenuTest, MergedMonsterEntriesAreFoldedOnSaveAndOnLoad) {
    // On load.
    MenuSectionImage image;
    image.monsters = {{123, 0xF0, 7, 40}, {95, 0x0F, 3, 50}, {152, 1ull << 63, 1, 2}};
    // Entry 123 is folded into 95, 152 into 110 and, below, 124 into 96. Masks are joined, 0xF0 |
    // 0x0F = 0xFF; of levels and kills the larger stays: 7 of 7 and 3, 50 of 40 and 50, not their
    // sum.
    ASSERT_TRUE(load(image.write(11, 13), 11, 13));
    EXPECT_EQ(0xFFu, getMonsterMaskAt(95));
    EXPECT_EQ(7, getMonsterLevelAt(95));
    EXPECT_EQ(50, getKillCountAt(95));
    EXPECT_EQ(1ull << 63, getMonsterMaskAt(110));
    // On save.
    DatabaseMenu::instance()->reset();
    setKillCountAt(124, 90);
    setMonsterLevelAt(124, 2);
    setMonsterMaskAt(124, 0x100);
    setKillCountAt(96, 10);
    setMonsterLevelAt(96, 5);
    // Called for its effect: writing folds the entries in the live record too, as the getters then
    // show.
    save();
    EXPECT_EQ(90, getKillCountAt(96));
    EXPECT_EQ(5, getMonsterLevelAt(96));
    EXPECT_EQ(0x100u, getMonsterMaskAt(96));
}

TEST_F(MenuTest, UnterminatedUserTextsEndTerminatedAfterLoading) {
    MenuSectionImage image;
    image.nickname = std::string(32, 'N');
    image.nicknameSlot0 = std::string(32, 'M');
    image.longText = std::string(151, 'L');
    image.shortText = std::string(31, 'S');
    ASSERT_TRUE(load(image.write(11, 13), 11, 13));
    // The last byte of each field gives way to a terminator: 32 bytes leave 31 characters, 151
    // leave 150, 31 leave 30. The nickname of 'M' from the language table wins over item 11's 'N'.
    EXPECT_EQ(std::string(31, 'M'), std::string(m().nicknames[0]));
    EXPECT_EQ(std::string(150, 'L'), std::string(m().longText));
    EXPECT_EQ(std::string(30, 'S'), std::string(m().shortText));
    char out[kLongTextSize];
    getNickname(out);
    EXPECT_EQ(31u, std::strlen(out));
    // Before the per-language table existed the nickname came from item 11.
    ASSERT_TRUE(load(image.write(11, 6), 11, 6));
    EXPECT_EQ(std::string(31, 'N'), std::string(m().nicknames[0]));
}

TEST_F(MenuTest, ShortSectionIsRefusedAndChangesNothing) {
    setMenuFlag(4, true);
    std::vector<std::uint8_t> bytes = MenuSectionImage{}.write(11, 13);
    bytes.pop_back();
    captureReports();
    EXPECT_FALSE(load(bytes, 11, 13));
    EXPECT_EQ(1u, count(reports(), "not read"));
    EXPECT_TRUE(isMenuFlagSet(4));
    // The same bytes are a whole section of an earlier revision.
    EXPECT_TRUE(load(MenuSectionImage{}.write(11, 10), 11, 10));
}

// ---- Families ----

TEST_F(MenuTest, WithoutTheRecordEverythingAnswersNothing) {
    DatabaseMenu::destroyInstance();
    // Debug mode makes many bits read as set; the missing record has to win over it.
    setDatabaseDebugMode(true);
    EXPECT_FALSE(isClipUnlocked(1, 1));
    EXPECT_FALSE(unlockClip(1, 1));
    EXPECT_FALSE(isMenuFlagSet(1));
    EXPECT_FALSE(isFeatureSet(1));
    EXPECT_EQ(-1, getCurrentPost());
    EXPECT_EQ(-1, getPostSlot(0));
    EXPECT_EQ(-1, findMarkedName(nullptr));
    EXPECT_EQ(0, acquireQuestNumber(1));
    EXPECT_EQ(0, getUseCounter(0));
    char text[kLongTextSize] = "x";
    getLongText(text);
    EXPECT_STREQ("", text);
    setQuestFlag(1, 1, true);
    importQuestTexts();
    unlockAllClips();
    raiseRecordHighs();
}

TEST_F(MenuTest, QuestIdsAddressTheirFlagBytesAndNumbers) {
    struct Case {
        int id;
        int byte;
    };
    // Three id ranges are packed one after another: 1..150 into bytes 0..149, 1001..1512 into
    // 150..661, 2001..2128 into 662..789. So 2128 gives 662 + 127 = 789.
    for (const Case c : {Case{1, 0}, Case{150, 149}, Case{1001, 150}, Case{1512, 661}, Case{2001, 662},
                         Case{2128, 789}, Case{0, -1}, Case{151, -1}, Case{2129, -1}, Case{3000, -1}})
        EXPECT_EQ(c.byte, questFlagIndex(c.id)) << c.id;
    setQuestFlag(1001, 6, true);
    EXPECT_EQ(0x40, m().questFlags[150]);
    toggleQuestFlag(2001, 0);
    EXPECT_EQ(0x01, m().questFlags[662]);
    EXPECT_TRUE(isQuestFlagSet(2001, 0));
    EXPECT_EQ(1, countQuestsWithBit6(1));
    EXPECT_EQ(0, countQuestsWithBit6(0));
    // Acquisition numbers: once each, per category, none above 2000.
    EXPECT_EQ(1, acquireQuestNumber(1002));
    // Numbers are handed out in order of acquisition and kept: 1002 got 1, so 1001 gets 2, and
    // asking for 1002 again returns 1. Quest 5 starts the count of its own category, and 2001 gets
    // 0.
    EXPECT_EQ(2, acquireQuestNumber(1001));
    EXPECT_EQ(1, acquireQuestNumber(1002));
    EXPECT_EQ(1, acquireQuestNumber(5));
    EXPECT_EQ(0, acquireQuestNumber(2001));
    EXPECT_EQ(2, getQuestNumber(1001));
    // Ids and bits outside the tables change nothing, with a report.
    const MenuData before = m();
    captureReports();
    // Nine writes and two reads with an id, index or bit outside its limits; each leaves one
    // report, 11 in all.
    setQuestFlag(3000, 1, true);
    setQuestFlag(1, 8, true);
    toggleQuestFlag(0, 0);
    setChallengeRecord(128, 0, 0, 0, 1.0f);
    setChallengeBit(0, 3, 0, true);
    setChallengeRecord(0, 0, 5, 0, 1.0f);
    setChallengeRecord(0, 0, 0, 4, 1.0f);
    setMenuFlagTable1(32);
    setMenuFlagTable2(-1);
    EXPECT_FALSE(isQuestFlagSet(3000, 1));
    EXPECT_EQ(-1, getPostSlot(8));
    EXPECT_EQ(0, std::memcmp(&before, &m(), sizeof(MenuData)));
    EXPECT_EQ(11u, count(reports(), "out of range"));
}

TEST_F(MenuTest, QuestLogMarksLiveInTheQuestTablesAndFlagWordsAndAreSaved) {
    // Bit positions: the notice table (words 0..24) then the seen table (25..49), each with
    // 5 words of ordinary, 16 of bulletin-board and 4 of main quests.
    struct Case {
        int id;
        int word;
        int bit;
        int category;
    };
    // Word and bit follow from the id's place in its range: 150 is position 149 = 4 * 32 + 21. The
    // 150 ordinary quests take five words, so the next range starts at a fresh word, 5, and 2001
    // at 5 + 16 = 21.
    for (const Case c : {Case{1, 0, 0, 1}, Case{150, 4, 21, 1}, Case{1001, 5, 0, 2}, Case{1512, 20, 31, 2},
                         Case{2001, 21, 0, 0}, Case{2128, 24, 31, 0}}) {
        DatabaseMenu::instance()->reset();
        EXPECT_FALSE(setQuestNotice(c.id, true)) << c.id;  // not started: nothing written
        EXPECT_EQ(0u, m().questTables[c.word]) << c.id;
        EXPECT_FALSE(isCategoryAvailable(c.category));
        // Flag bit 0 marks the quest as started, which setQuestNotice requires.
        setQuestFlag(c.id, 0, true);
        EXPECT_TRUE(setQuestNotice(c.id, true)) << c.id;
        EXPECT_FALSE(setQuestNotice(c.id, true)) << c.id;  // already set
        EXPECT_EQ(1u << c.bit, m().questTables[c.word]) << c.id;
        EXPECT_TRUE(isQuestNoticed(c.id));
        EXPECT_TRUE(isMenuFlagSet(kQuestNewsFlag));
        // A category that becomes available starts acknowledged: no news mark yet.
        EXPECT_TRUE(isCategoryAvailable(c.category));
        EXPECT_FALSE(isCategoryNew(c.category));
        EXPECT_EQ(1u << c.category, m().flagWords[0]);
        setQuestSeen(c.id, true);
        EXPECT_EQ(1u << c.bit, m().questTables[25 + c.word]) << c.id;
        EXPECT_TRUE(isQuestSeen(c.id));
        EXPECT_EQ(c.category, questCategory(c.id));
    }
    setCategoryAvailable(2, true);
    setCategoryAcknowledged(2, false);
    EXPECT_TRUE(isCategoryNew(2));
    setCategoryAvailable(2, true);  // already available: the acknowledged bit stays clear
    EXPECT_TRUE(isCategoryNew(2));
    const MenuData before = m();
    const std::vector<std::uint8_t> bytes = save();
    DatabaseMenu::instance()->reset();
    // The written section has revision 14's length, 36 bytes more than revision 13 needs; a longer
    // section is accepted.
    ASSERT_TRUE(load(bytes, 11, 13));
    EXPECT_EQ(0, std::memcmp(&before, &m(), sizeof(MenuData)));
    // Ids outside the tables read false and change nothing.
    captureReports();
    setQuestSeen(151, true);
    setQuestNotice(3000, true);
    setCategoryAvailable(3, true);
    EXPECT_FALSE(isQuestSeen(0));
    EXPECT_EQ(0, std::memcmp(&before, &m(), sizeof(MenuData)));
    EXPECT_EQ(4u, count(reports(), "out of range"));
}

TEST_F(MenuTest, QuestTextsImportSetsOneBitPerText) {
    captureReports();
    importQuestTexts();
    // Texts 0 and 3 set bits 0 and 3 of quest 1001's byte: 1 + 8 = 0x09. The row with id 3000 is
    // passed over with a report.
    EXPECT_EQ(0x09, m().questFlags[150]);
    EXPECT_EQ(1u, count(reports(), "quest id 3000"));
}

TEST_F(MenuTest, DebugModeReadsEveryClipFeatureAndMenuBitAsSet) {
    EXPECT_FALSE(isClipUnlocked(0, 0));
    EXPECT_FALSE(isFeatureSet(10));
    setDatabaseDebugMode(true);
    for (int c = 0; c < kClipCategories; ++c)
        for (int b = 0; b < 64; ++b) ASSERT_TRUE(isClipUnlocked(c, b) && isClipRead(c, b));
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(isFeatureSet(i));
    EXPECT_TRUE(isMenuFlagSet(31));
    EXPECT_TRUE(isUnlockBitA(255));
    // Bit 2 of this table is the exception: it reads clear even in debug mode.
    EXPECT_TRUE(testMenuFlagTable2(3));
    EXPECT_FALSE(testMenuFlagTable2(2));
}

TEST_F(MenuTest, ClipExistsFollowsTheSheetLanguageAndEdition) {
    EXPECT_TRUE(clipExists(3, 5));
    EXPECT_TRUE(clipExists(14, 63));
    gLanguage = 1;
    gAppFlags = 1u << 2;
    recreate();
    EXPECT_FALSE(clipExists(3, 5));
    EXPECT_FALSE(clipExists(14, 63));
    EXPECT_TRUE(clipExists(2, 40));
    FixedName fl = name("atcw_fl148");
    EXPECT_FALSE(unlockClipByName(&fl));
    EXPECT_FALSE(isClipUnlocked(3, 5));
    // Unlocking by name asks for the language at the time of the call: back in language 0 it works
    // without rebuilding the record.
    gLanguage = 0;
    EXPECT_TRUE(unlockClipByName(&fl));
    EXPECT_TRUE(isClipUnlockedByName(&fl));
}

TEST_F(MenuTest, UnlockingAClipMarksItsNews) {
    struct Case {
        int area;
        int category;
        std::uint32_t flags;
    };
    // A clip of category 6 marks bit 10 in both areas tried; category 2 marks bit 8 in area 0 and
    // nothing in area 5.
    for (const Case c : {Case{0, 6, 1u << 10}, Case{0, 2, 1u << 8}, Case{5, 2, 0}, Case{5, 6, 1u << 10}}) {
        DatabaseMenu::instance()->reset();
        gArea = c.area;
        // Marks left from earlier viewing, for the unlock to clear: bit 8 of menuWords[0], bit 0
        // of menuWords[2] and the category's bit in wordsA[0]. Bit 0 of menuWords[1] is set
        // instead.
        m().menuWords[0] = 1u << 8;
        m().menuWords[2] = 1u;
        m().wordsA[0] = 0xFFFFu;
        EXPECT_TRUE(unlockClip(c.category, 1));
        EXPECT_EQ(c.flags, m().menuFlags);
        EXPECT_EQ(1u, m().menuWords[1]);
        EXPECT_EQ(0u, m().menuWords[0]);
        EXPECT_EQ(0u, m().menuWords[2]);
        EXPECT_EQ(0xFFFFu & ~(1u << c.category), m().wordsA[0]);
        EXPECT_FALSE(unlockClip(c.category, 1));
    }
}

TEST_F(MenuTest, ArchiveWordsAndTutorialSeenBitsLiveInTheMenuWords) {
    EXPECT_EQ(0u, getArchiveShownWord());
    EXPECT_TRUE(unlockClip(2, 1));
    EXPECT_EQ(1u, getArchiveShownWord() & 1u);
    setMonsterMaskAt(7, 1);
    // Clips are archive entry 0 and monsters entry 1, so the word grows from 1 to 3.
    EXPECT_EQ(3u, getArchiveShownWord());
    setArchiveEntrySeen(0);
    setArchiveEntrySeen(2);
    EXPECT_EQ(5u, getArchiveSeenWord());
    EXPECT_EQ(5u, m().menuWords[2]);
    setTutorialCategorySeen(2);
    EXPECT_TRUE(isTutorialCategorySeen(2));
    EXPECT_EQ(1u << 2, m().wordsA[0]);
    // A new clip of the category brings both marks back.
    EXPECT_TRUE(unlockClip(2, 2));
    EXPECT_FALSE(isTutorialCategorySeen(2));
    // 5 with bit 0 cleared by the new clip leaves 4; the mark for entry 2 is not touched.
    EXPECT_EQ(4u, getArchiveSeenWord());
    EXPECT_FALSE(isTutorialCategorySeen(16));
    setArchiveEntrySeen(32);
    EXPECT_EQ(4u, getArchiveSeenWord());
}

TEST_F(MenuTest, ClipAvailabilityNeedsTheRegisteredAndTheObtainedBit) {
    EXPECT_FALSE(isClipAvailable(2, 40));
    EXPECT_TRUE(unlockClip(2, 40));
    EXPECT_TRUE(isClipAvailable(2, 40));
    EXPECT_TRUE(unlockClip(2, 7));  // obtained but not in the sheet
    EXPECT_FALSE(isClipAvailable(2, 7));
    // Debug mode replaces the obtained bit alone: clip 41 is in the sheet and becomes available,
    // 42 is not and stays out. Category 16 is past the last.
    setDatabaseDebugMode(true);
    EXPECT_TRUE(isClipAvailable(2, 41));
    EXPECT_FALSE(isClipAvailable(2, 42));
    EXPECT_FALSE(isClipAvailable(16, 0));
}

TEST_F(MenuTest, ClipChapterSitsBeforeTheNotifyBit) {
    // The largest chapter, 15, beside a set notify bit and 3 beside a clear one show that the
    // four-bit field does not run into its neighbour.
    addSheet("r_atclip", {{"ch3", {{"u4Category", "1"}, {"u8SortId", "9"}, {"u4Chapter", "3"}}},
                          {"ch3n", {{"u4Category", "1"}, {"u8SortId", "10"}, {"u4Chapter", "15"}, {"u1Notify", "1"}}}});
    recreate();
    using Clip = SheetReader<ds::schema::kAtClipFields, 121>;
    const FixedName quiet = name("ch3"), news = name("ch3n");
    const std::uint8_t* row = findTipsRecord(&quiet);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(3u, Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u4Chapter")));
    EXPECT_EQ(0u, Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u1Notify")));
    EXPECT_EQ(9u, Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u8SortId")));
    // The notify bit keeps its meaning next to a full chapter field.
    EXPECT_TRUE(unlockClipByName(&quiet));
    EXPECT_TRUE(isClipRead(1, 9));
    EXPECT_TRUE(unlockClipByName(&news));
    EXPECT_FALSE(isClipRead(1, 10));
}

TEST_F(MenuTest, QuietClipsUnlockWithoutNewsAndCountAsRead) {
    FixedName quiet = name("clip_quiet"), news = name("clip_news"), none = name("no_clip");
    EXPECT_TRUE(unlockClipByName(&quiet));
    EXPECT_EQ(0u, m().menuFlags);
    EXPECT_EQ(0u, m().menuWords[1]);
    EXPECT_TRUE(isClipRead(2, 41));
    EXPECT_TRUE(unlockClipByName(&news));
    EXPECT_EQ(1u << 8, m().menuFlags);
    EXPECT_FALSE(isClipRead(2, 40));
    EXPECT_FALSE(unlockClipByName(&news));
    EXPECT_FALSE(unlockClipByName(&none));
    EXPECT_FALSE(isClipUnlockedByName(&none));
    EXPECT_NE(nullptr, findTipsRecord(&quiet));
    EXPECT_EQ(nullptr, findTipsRecord(&none));
    unlockAllClips();
    // Unlocking all sets exactly the bits of clips that exist, so the two tables match.
    EXPECT_EQ(0, std::memcmp(m().clipUnlocked, m().clipExists, sizeof m().clipExists));
}

// The tips window's fields of a row: its texts (an empty one reads as none), kind and flag.
TEST_F(MenuTest, TipsRowsGiveTheirTextsKindAndFlag) {
    TipsRow row;
    const FixedName named = name("atcw_fl148"), bare = name("clip_six"), none = name("no_such");
    ASSERT_TRUE(readTipsRow(&named, &row));
    EXPECT_STREQ(row.title, "$tip_t");
    EXPECT_STREQ(row.body, "$tip_p1");
    EXPECT_STREQ(row.pack, "tutorial003");
    EXPECT_EQ(row.kind, 3);
    EXPECT_EQ(row.flagIndex, 5);
    // The same row object is filled again, so the null texts must be written over the old ones.
    ASSERT_TRUE(readTipsRow(&bare, &row));
    EXPECT_EQ(row.title, nullptr);
    EXPECT_EQ(row.pack, nullptr);
    EXPECT_EQ(row.kind, 6);
    row.kind = 99;
    // A missing row leaves the output as it was, kind 99 included.
    EXPECT_FALSE(readTipsRow(&none, &row));
    EXPECT_EQ(row.kind, 99);
}

TEST_F(MenuTest, SmallFamiliesKeepTheirRules) {
    // Marked names: four at most.
    const char* names[] = {"n1", "n2", "n3", "n4", "n5"};
    for (int i = 0; i < 4; ++i) {
        FixedName n = name(names[i]);
        EXPECT_TRUE(addMarkedName(&n));
    }
    FixedName fifth = name(names[4]), second = name(names[1]);
    EXPECT_FALSE(addMarkedName(&fifth));
    // The list is full, but a name already in it is still accepted; "n5" is refused.
    EXPECT_TRUE(addMarkedName(&second));
    EXPECT_EQ(1, findMarkedName(&second));
    EXPECT_EQ(-1, findMarkedName(&fifth));
    // Use counters stop once above 10,000.
    m().useCounters[3] = 9999;
    // The check comes before the step: 9999 goes to 10000, then to 10001, and the remaining three
    // calls change nothing.
    for (int i = 0; i < 5; ++i) incrementUseCounter(3);
    EXPECT_EQ(10001, getUseCounter(3));
    // Flag table 2: bit 2 never reads set; bit 10 brings 11.
    setMenuFlagTable2(2);
    EXPECT_FALSE(testMenuFlagTable2(2));
    setMenuFlagTable2(10);
    EXPECT_TRUE(testMenuFlagTable2(11));
    clearMenuFlagTable2();
    EXPECT_FALSE(testMenuFlagTable2(10));
    // Texts read only in the language they were typed in.
    gLanguage = 1;
    // The text keeps the language it was set in, here 1; in language 2 the same getters give an
    // empty string.
    setLongText("typed in one");
    setShortText("short one");
    char out[kLongTextSize];
    getLongText(out);
    EXPECT_STREQ("typed in one", out);
    gLanguage = 2;
    getLongText(out);
    EXPECT_STREQ("", out);
    getShortText(out);
    EXPECT_STREQ("", out);
    // Nicknames per language, cut to 31 bytes.
    setNickname(std::string(40, 'x').c_str());
    // The language is still 2 here, so the nickname goes to that language's slot and language 1
    // reads empty.
    getNickname(out);
    EXPECT_EQ(std::string(31, 'x'), out);
    gLanguage = 1;
    getNickname(out);
    EXPECT_STREQ("", out);
    // Shops above the table read as unlocked.
    EXPECT_TRUE(isShopUnlockedAt(256));
    EXPECT_FALSE(isShopUnlockedAt(255));
    // A mask that becomes all ones counts once.
    setMonsterMaskAt(4, ~0ull);
    setMonsterMaskAt(4, ~0ull);
    EXPECT_EQ(1, getCompletedMonsterCount());
    EXPECT_EQ(2u, m().menuWords[1]);
}

TEST_F(MenuTest, PostsFillTheirSlotsAndTheCurrentPost) {
    EXPECT_EQ(-1, getCurrentPost());
    EXPECT_FALSE(hasPendingNotice());
    setPostReceived(1);  // "post_b": slot 3
    EXPECT_TRUE(isPostReceived(1));
    // Slot 3 holds post number 1. Asking for -1, and for 5 further down, gives the same post
    // without being the slot it was stored in.
    EXPECT_EQ(1, getPostSlot(3));
    EXPECT_EQ(1, getPostSlot(-1));
    EXPECT_EQ(1, getCurrentPost());
    EXPECT_TRUE(hasPendingNotice());
    setPostRead(1);
    EXPECT_EQ(-1, getCurrentPost());
    EXPECT_FALSE(hasPendingNotice()) << "a read post waits no more";
    EXPECT_EQ(-1, getPostSlot(0));
    selectPostSlot(3);
    EXPECT_EQ(1, getPostSlot(5));
}

TEST_F(MenuTest, NewGameSetsItsMarksAndTheNickname) {
    struct Case {
        int area;
        std::uint32_t options;
        std::uint32_t flags;
    };
    const std::uint32_t common = (1u << 7) | (1u << 9) | (1u << 19);
    // Bits 7, 9 and 19 are set in each case. Option bit 8 adds bit 6 in area 0 but bit 23 in area
    // 5, where bits 18 and 20 come on too.
    for (const Case c : {Case{0, 1u << 8, common | (1u << 6)}, Case{5, 0, common | (1u << 20) | (1u << 18)},
                         Case{5, 1u << 8, common | (1u << 20) | (1u << 18) | (1u << 23)}}) {
        DatabaseMenu::instance()->reset();
        gArea = c.area;
        gOptions = c.options;
        gSnsName = "player one";
        m().wordsB[8] = 0xFFFFFFFFu;
        m().useCounters[2] = 7;
        DatabaseMenu::instance()->newGame();
        EXPECT_EQ(c.flags, m().menuFlags);
        EXPECT_EQ(0u, m().useCounters[2]);
        EXPECT_EQ(1u << 9, m().wordsB[9]);
        EXPECT_STREQ("player one", m().nicknames[0]);
    }
}

}  // namespace
}  // namespace vireo::db::test
