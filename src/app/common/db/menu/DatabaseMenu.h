// The menu record: everything the menus remember of the player's progress (archive clips,
// the monster book, posts and slots, shops, menu flag words, quests, counters, per-language
// user texts, timed challenges, marked names and record highs). One record, created once at
// game start, reset by the new-game steps and saved as the section "Menu" (version 11,
// revision 13, 49,152 bytes reserved, 41,019 written big-endian; layout in
// MenuSectionFormat.txt). It lives in memory only: the section is written field by field.
//
// The flat functions below reach it through one global pointer and do nothing, or answer 0
// (-1 for an index), while it does not exist. Numbers that come from scripts (quest ids,
// bits, positions, challenge coordinates) outside their tables read false or 0, change
// nothing and are reported. Main thread, like the menus and scripts that call them.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/SaveData.h>

#include <cstddef>
#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kMenuSectionVersion = 11;
constexpr std::int32_t kMenuSectionRevision = 14;
constexpr std::int32_t kMenuSectionReserved = 49152;
constexpr std::int32_t kMenuSectionSize = 41055;

constexpr std::int32_t kClipCategories = 16;
constexpr std::int32_t kMonsterBookSize = 512;
constexpr std::int32_t kPostRows = 256;
constexpr std::int32_t kQuestFlagBytes = 790;
constexpr std::int32_t kQuestOrderCount = 150 + 512;
constexpr std::int32_t kNicknameSize = 32;
constexpr std::int32_t kNicknameLanguages = 16;
constexpr std::int32_t kLongTextSize = 151;
constexpr std::int32_t kShortTextSize = 31;
constexpr std::int32_t kChallengeCount = 128;
constexpr std::int32_t kChallengeTiers = 3;
constexpr std::int32_t kChallengeEntries = 5;
constexpr std::int32_t kChallengeValues = 4;
constexpr std::int32_t kRecordHighCount = 7;
constexpr std::int32_t kMarkedNameCount = 4;
constexpr std::uint8_t kNoLanguage = 255;
// The menu-state words the record keeps: word 0, and words 100..107 (bits 3200..3455).
constexpr std::int32_t kMenuStateHighFirstWord = 100;
constexpr std::int32_t kMenuStateHighWords = 8;

// The record's tables, in their order. Bit tables are 32-bit words addressed by bit number.
struct MenuData {
    std::uint32_t menuFlags;
    std::uint32_t menuWords[3];
    std::uint32_t clipExists[kClipCategories][2];  // from "r_atclip"; not saved
    std::uint32_t clipUnlocked[kClipCategories][2];
    std::uint32_t clipRead[kClipCategories][2];
    std::uint32_t wordsA[4];   // a word, a 64-bit mask (two words) and a word
    std::uint32_t wordsB[10];  // 8 and 9: the two menu flag tables
    std::uint64_t monsterMask[kMonsterBookSize];
    std::uint8_t monsterLevel[kMonsterBookSize];
    std::uint32_t monsterSeen[16];
    std::uint32_t monsterSecond[16];
    std::int32_t completedCount;
    std::uint32_t postReceived[8];
    std::uint32_t postRead[8];
    std::uint8_t slotBytes[8];  // slots 0..4, selected, last received, current
    std::uint32_t unlockBitsA[8];
    std::uint32_t unlockBitsB[8];
    std::uint16_t killCount[kMonsterBookSize];
    std::uint32_t storyBits;
    std::uint32_t flagWords[2];
    std::uint32_t questTables[50];  // 5, 16, 4 words, then again 5, 16, 4
    std::uint8_t questFlags[kQuestFlagBytes];
    std::uint16_t questOrder[kQuestOrderCount];
    std::uint32_t counterBits[2];
    std::uint32_t counterGroups[48];
    std::uint64_t counterMask;
    std::uint32_t useCounters[16];
    std::uint64_t featureMask;
    char nicknames[kNicknameLanguages][kNicknameSize];
    char longText[kLongTextSize];
    std::uint8_t longTextLanguage;
    FixedName targetName;
    float challengeRecords[kChallengeCount][kChallengeTiers][kChallengeEntries][kChallengeValues];
    std::uint32_t challengeBits[60];
    float bestRecords[12][4];
    std::uint8_t challengeBytes[kChallengeCount];
    std::uint32_t shopUnlocked[8];
    std::uint16_t recordHigh[kRecordHighCount];
    char shortText[kShortTextSize];
    std::uint8_t shortTextLanguage;
    FixedName markedNames[kMarkedNameCount];
    // The menus' state words: word 0 (the shops' tutorials) and 100..107 (the reward shop's
    // seen bits). Word 0 is not menuWords[0], whose bit 8 a new clip clears.
    std::uint32_t stateWord0;
    std::uint32_t stateWordsHigh[kMenuStateHighWords];
};

// What the menu record asks of the application, handed in at start-up (the database sits
// below it). A null entry answers 0 (language 0, area 0, no flags) or no nickname.
struct MenuEnvironment {
    std::int32_t (*languageIndex)() = nullptr;
    std::int32_t (*areaCode)() = nullptr;
    std::uint32_t (*applicationFlags)() = nullptr;  // bit 2: category 14 clips are left out
    std::uint32_t (*optionFlags)() = nullptr;       // bit 8: one more new-game mark in area 5
    // Copies the platform user name ("sns_nickname") into out (terminated); false when none.
    bool (*snsNickname)(char* out, std::size_t size) = nullptr;
};
void setMenuEnvironment(const MenuEnvironment& environment);
// The application's switches the shops read through it: downloadable content in use (option
// flag 0x100000) and flag 0x200 of its flags word; both off without the environment.
bool isContentOptionOn();
bool isApplicationFlag200Set();

// The database's debug switch: while on, every menu unlock, clip and feature bit reads as
// set. Set by the debug tools; any thread.
void setDatabaseDebugMode(bool on);
bool isDatabaseDebugMode();

class DatabaseMenu : public Gf::SaveDataSerializer {
public:
    // Creates the record once (later calls do nothing), with clipExists built from "r_atclip".
    static void createInstance();
    static DatabaseMenu* instance();  // null before createInstance
    static void destroyInstance();

    MenuData& data() { return *data_; }
    const MenuData& data() const { return *data_; }

    // Zeroes every table (clipExists kept), clears slots and texts.
    void reset();
    // The riding bird's name (the short text) into buffer of size bytes, terminated, when it
    // was typed in the current text language; otherwise (and without the record) zeros.
    static void copyCheckedText(char* buffer, std::size_t size);
    // Fills clipExists from every row of "r_atclip".
    void buildClipExists();
    // The first step of a new game.
    void newGame();

    // The saved form: exactly 41,019 bytes into out (-1 when capacity is smaller). The
    // monster-book folds run before writing.
    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity);
    // Reads a section of the given version and revision; fields of later revisions fall back
    // to their defaults. false (nothing changed, reported) when size is short of what that
    // revision holds. The folds run after reading; the user texts end terminated.
    bool readSavedForm(const std::uint8_t* in, std::int32_t size, std::uint32_t version,
                       std::uint32_t revision);
    // The bytes a section of that version and revision holds.
    static std::int32_t savedSize(std::uint32_t version, std::uint32_t revision);
    // ORs the sixteen merged monster-book entries into their targets (levels and kill counts
    // take the larger value).
    void foldMonsterBook();

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return kMenuSectionVersion; }
    std::uint32_t getRevision() override { return kMenuSectionRevision; }
    std::int32_t getSizeEstimate() override { return kMenuSectionReserved; }
    void getName(FixedName* out) override { *out = FixedName::fromText("Menu"); }

private:
    DatabaseMenu();
    ~DatabaseMenu() override;
    MenuData* data_;
};

// Clips (category 0..15, sort id 0..63).
bool isClipUnlocked(std::int32_t category, std::int32_t sortId);
// Sets the bit and the news marks; true when the bit was clear.
bool unlockClip(std::int32_t category, std::int32_t sortId);
bool isClipRead(std::int32_t category, std::int32_t sortId);
void setClipRead(std::int32_t category, std::int32_t sortId);
bool clipExists(std::int32_t category, std::int32_t sortId);
// By the row name of "r_atclip"; false for an unknown clip.
bool isClipUnlockedByName(const FixedName* name);
// false for an unknown clip or one left out in this language or edition.
bool unlockClipByName(const FixedName* name);
// The "r_atclip" row of that name (the tips the help screens show); null when absent.
const std::uint8_t* findTipsRecord(const FixedName* name);
// The fields of a tips row that the tips window reads: the title and body text ids, the
// picture pack's name (texts of the sheet, null when empty), the kind (the clip category)
// and the read flag's index (the sort id). false, and out untouched, for an unknown tip.
struct TipsRow {
    const char* title = nullptr;
    const char* body = nullptr;
    const char* pack = nullptr;
    std::int32_t kind = 0;
    std::int32_t flagIndex = 0;
};
bool readTipsRow(const FixedName* name, TipsRow* out);
void unlockAllClips();
// Registered and obtained; registered alone while the debug switch is on (it reads every
// obtained bit set).
bool isClipAvailable(std::int32_t category, std::int32_t sortId);

// The archive's two words: shown (menuWords[1]; bit v lists entry v: 0 tutorials, 1 enemy
// report, 2 score results) and seen (menuWords[2]; a clear bit shows the entry's new mark).
// A clip unlock sets shown bit 0 and clears seen bit 0, the first met monster sets shown bit 1.
std::uint32_t getArchiveShownWord();
std::uint32_t getArchiveSeenWord();
void setArchiveEntrySeen(std::int32_t entry);  // 0..31
// A tutorial category's seen bit (wordsA[0] bit category; a clip unlock of the category
// clears it).
// The application's social-network features (environment flag bit 2 clear).
bool areSocialFeaturesOn();
bool isTutorialCategorySeen(std::int32_t category);  // 0..15
void setTutorialCategorySeen(std::int32_t category);

// Monster book by index 0..511.
std::int32_t getMonsterLevelAt(std::int32_t index);
void setMonsterLevelAt(std::int32_t index, std::int32_t level);
std::uint64_t getMonsterMaskAt(std::int32_t index);
// Counts a mask that becomes all ones; a non-zero mask marks the monster book changed.
void setMonsterMaskAt(std::int32_t index, std::uint64_t mask);
bool isMonsterSeenAt(std::int32_t index);
void setMonsterSeenAt(std::int32_t index);
bool isMonsterSecondAt(std::int32_t index);
std::int32_t getKillCountAt(std::int32_t index);
void setKillCountAt(std::int32_t index, std::int32_t count);
std::int32_t getCompletedMonsterCount();
void revealAllMonsters();

// Posts by "r_post_list" row 0..255.
bool isPostReceived(std::int32_t row);
void setPostReceived(std::int32_t row);
// A template post sent: the row is no longer offered.
void clearPostReceived(std::int32_t row);
bool isPostRead(std::int32_t row);
void setPostRead(std::int32_t row);
// -1 when none or already read.
std::int32_t getCurrentPost();
// A notice waits to be posted: the current post is set and not read yet.
bool hasPendingNotice();
// Position 0..7, -1 meaning 6; a stored 0 reads -1 (-1 outside, reported).
std::int32_t getPostSlot(std::int32_t position);
void selectPostSlot(std::int32_t slot);  // 0..4

// Shops by "u8SaveIndex" (above 255 reads set).
bool isShopUnlockedAt(std::int32_t saveIndex);
void setShopUnlockedAt(std::int32_t saveIndex, bool on);

// The menus' first-visit tutorials done (bits 0..31 of the second flag word; 0 the item
// shop's, 1 shop type 3's); cleared with the progress tables.
bool isMenuTutorialFlagSet(std::int32_t bit);
void setMenuTutorialFlag(std::int32_t bit, bool on);
// The menus' state bits, saved with the record: word 0 (bits 0..31: 7 and 8 the ability
// shop's synthesis and level-up tutorials seen) and words 100..107 (bits
// 3200..3455, the reward shop's seen marks). Any other bit reads false and is not set
// (reported).
bool getMenuStateBit(std::int32_t bit);
void setMenuStateBit(std::int32_t bit, bool on);
// Bit `bit` counted from the first bit of word `word`: the bit word x 32 + bit.
bool getMenuStateWordBit(std::int32_t word, std::int32_t bit);
void setMenuStateWordBit(std::int32_t word, std::int32_t bit, bool on);
// Option flag 8 of the environment while the area code is 5.
bool isArea5Mode();

// Menu bits 0..31 and the two flag tables.
bool isMenuFlagSet(std::int32_t bit);
void setMenuFlag(std::int32_t bit, bool on);
bool testMenuFlagTable1(std::int32_t bit);
void setMenuFlagTable1(std::int32_t bit);
void clearMenuFlagTable1();
bool testMenuFlagTable2(std::int32_t bit);
void setMenuFlagTable2(std::int32_t bit);
void clearMenuFlagTable2();
bool isUnlockBitA(std::int32_t bit);  // 0..255
void setUnlockBitA(std::int32_t bit, bool on);
bool isUnlockBitB(std::int32_t bit);
// Sets or clears unlock bit A; setting also raises the new-unlock mark (menuFlags bit 8).
// The menus that would hold the mark back while they are busy do not exist in this build.
void setMenuUnlockBit(std::int32_t bit, bool on);
void setUnlockBitB(std::int32_t bit, bool on);
// The menu's global flag words are flag table 2: bit 2 always reads false, the debug mode
// reads every bit set, and writing bit 10 also writes bit 11.
bool isMenuGlobalFlagSet(std::int32_t bit);
void setMenuGlobalFlag(std::int32_t bit, bool on);
// Clears the menu flag word (the bits isMenuFlagSet reads), respectively the global flags.
void clearMenuFlags();
void clearMenuGlobalFlags();
// Sets every unlock bit but 26 (the navigation map stays hidden) and every global flag.
void unlockAllMenus();
// Clears the unlock bits, the notice-pending word and the ten words of flag table B (the two
// flag tables among them).
void clearMenuStateA();
// The menu bit of a menu record (an "r_atclip" row) by name: 1 unlocked, 0 not or unknown.
std::int32_t getMenuBitForRecord(const FixedName& name);
// Unlocks the record's bit (value non-zero) as unlockClipByName does: 1 when newly set; 0 for
// an unknown or left-out record, an unlocked one, or value 0 (a record's bit is never
// cleared here).
std::int32_t unlockMenuRecord(const FixedName& name, std::int32_t value);
bool isFeatureSet(std::int32_t index);  // 0..63
void setFeature(std::int32_t index, bool on);

// Quests (ids 1..150, 1001..1512, 2001..2128; flag bits 0..7).
// The quest's byte in the flag table; -1 for any other id.
std::int32_t questFlagIndex(std::int32_t questId);
bool isQuestFlagSet(std::int32_t questId, std::int32_t bit);
void setQuestFlag(std::int32_t questId, std::int32_t bit, bool on);
void toggleQuestFlag(std::int32_t questId, std::int32_t bit);
// Assigns the next number of the quest's category the first time; 0 for ids above 2000.
std::int32_t acquireQuestNumber(std::int32_t questId);
std::int32_t getQuestNumber(std::int32_t questId);
// Quests of category 0..2 whose flag bit 6 is set.
std::int32_t countQuestsWithBit6(std::int32_t category);
// Cleared quests by kind: 0 main (category 2), 1 ordinary (0), 2 bulletin board (1); 0 else.
std::int32_t countClearedQuests(std::int32_t kind);
// For each "r_quest_ctrl" row, flag bit j for each of its eight texts j that is set.
void importQuestTexts();

// The quest log's marks. Per quest (kinds as above: 1..150 ordinary, 1001..1512 bulletin
// board, 2001..2128 main) a notice bit (the quest has news: "new") and a seen bit, kept in
// questTables (the notice table first, then the seen table); per category 0 main, 1 ordinary,
// 2 bulletin board an available bit (the quest menu lists it) and an acknowledged bit (its
// news mark stays hidden), kept in flagWords[0] and flagWords[1]. Menu flag bit 21 is the
// quest news flag.
constexpr std::int32_t kQuestNewsFlag = 21;
// The category of a quest id: 0 main (above 2000), 1 ordinary (1..1000), 2 bulletin board.
std::int32_t questCategory(std::int32_t questId);
bool isQuestNoticed(std::int32_t questId);
// on for a started quest (flag bit 0): raises the news flag and makes its category
// available. The bit is written only for a started quest. true when on and it was clear.
bool setQuestNotice(std::int32_t questId, bool on);
bool isQuestSeen(std::int32_t questId);
void setQuestSeen(std::int32_t questId, bool on);
bool isCategoryAvailable(std::int32_t category);
// on raises the news flag; a category that becomes available starts acknowledged.
void setCategoryAvailable(std::int32_t category, bool on);
bool isCategoryAcknowledged(std::int32_t category);
void setCategoryAcknowledged(std::int32_t category, bool on);
// True while the category's acknowledged bit is clear.
bool isCategoryNew(std::int32_t category);

// Counters.
std::int32_t getUseCounter(std::int32_t index);  // 0..15
void incrementUseCounter(std::int32_t index);    // stops once above 10,000
bool testCounterBit(std::int32_t bit);           // 0..63
void setCounterBit(std::int32_t bit);
void resetCounterBit(std::int32_t bit);
bool anyCounterBitOfFirst16();
bool testCounterMask(std::int32_t bit);  // 0..63
void setCounterMask(std::int32_t bit);
void resetCounterMask(std::int32_t bit);

// Texts: the nickname of the current language (at most 31 bytes kept), the long text (150)
// and the short text (30) with the language they were typed in; out gets "" in another
// language or without the record. out holds kNicknameSize, kLongTextSize, kShortTextSize.
void setNickname(const char* text);
void getNickname(char* out);
void setLongText(const char* text);
void getLongText(char* out);
void setShortText(const char* text);
void getShortText(char* out);

// The player's two social counters: likes received and posts sent (not saved). Plain loads
// and stores: the GUI thread is their only user.
std::int32_t getSnsLikeCount();
void setSnsLikeCount(std::int32_t value);
std::int32_t getSnsPostCount();
void setSnsPostCount(std::int32_t value);
// Items bought from characters' posts: counts up, stopping at the largest 32-bit value.
std::uint32_t getSnsPurchaseCount();
void addSnsPurchase();
namespace testing {
void setSnsPurchaseCount(std::uint32_t value);
}

// Challenges (challenge 0..127, tier 0..2, entry 0..4, value 0..3; best record 0..11 x 0..3).
float getChallengeRecord(std::int32_t challenge, std::int32_t tier, std::int32_t entry, std::int32_t value);
void setChallengeRecord(std::int32_t challenge, std::int32_t tier, std::int32_t entry, std::int32_t value,
                        float record);
bool getChallengeBit(std::int32_t challenge, std::int32_t tier, std::int32_t entry);
void setChallengeBit(std::int32_t challenge, std::int32_t tier, std::int32_t entry, bool on);
float getBestRecord(std::int32_t index, std::int32_t value);
void setBestRecord(std::int32_t index, std::int32_t value, float record);
std::int32_t getChallengeByte(std::int32_t challenge);
void setChallengeByte(std::int32_t challenge, std::int32_t value);

// Names.
FixedName* getTargetName(FixedName* out);
void setTargetName(const FixedName* name);
// true when present or added; false when all four are taken.
bool addMarkedName(const FixedName* name);
// The index of the name, -1 when absent.
std::int32_t findMarkedName(const FixedName* name);

// Record highs 0..6: raised from the party's table and the field's tally, never lowered.
void raiseRecordHighs();
std::int32_t getRecordHigh(std::int32_t index);
// Value i now (entry 10 x i of the party's table; value 5 ten times the field's tally) and
// the high as stored, without the current value; 0 outside 0..6 (the stored high also
// without the record).
std::int32_t getRecordValue(std::int32_t index);
std::int32_t getStoredRecordHigh(std::int32_t index);

// A title caption record: the format text id, the argument text id and the number a title's
// caption line is formatted from.
struct TitleCaptionRecord {
    FixedName format{};
    FixedName argument{};
    std::int32_t number = 0;
};
constexpr std::int32_t kTitleCaptionRecords = 8;
// Copies record index 0..7; false (out cleared) outside them or while the record is empty.
// No data of this build fills them: every record is empty until their source exists.
bool getTitleCaptionRecord(std::int32_t index, TitleCaptionRecord* out);
namespace testing {
void setTitleCaptionRecord(std::int32_t index, const TitleCaptionRecord& record);
}

}  // namespace vireo::db
