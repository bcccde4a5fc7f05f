/*
 * Reads and changes the menus' progress record: unlocked clips, the monster book, posts, shops,
 * quests, counters, texts and records. DatabaseMenu owns one MenuData, and the free functions
 * reach it through menu(), check their indices and then read or write a bit, byte or word; without
 * the record they change nothing in it and mostly answer false, 0 or -1. Sheets supply a clip's
 * category and bit, a post's slot and a quest's texts, while callbacks in gEnvironment supply
 * language, area and flags. Debug mode makes several of the tests answer true without touching the
 * stored bits.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldApi.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "DatabaseMenuLocal.h"

namespace vireo::db {
namespace {
// Each sheet number is paired with its field table in the reader aliases below; rows are read by
// that table, so the number and the schema must change together.
constexpr std::int32_t kSheetPostList = 5;
constexpr std::int32_t kSheetQuestCtrl = 93;
constexpr std::int32_t kSheetAtClip = 121;
using Clip = SheetReader<ds::schema::kAtClipFields, kSheetAtClip>;
using Post = SheetReader<ds::schema::kPostListFields, kSheetPostList>;
using Quest = SheetReader<ds::schema::kQuestCtrlFields, kSheetQuestCtrl>;

constexpr std::uint32_t kAreaNoClipNews = 5;
constexpr std::uint32_t kAppFlagNoCategory14 = 1u << 2;
constexpr std::uint32_t kOptionFlagAreaMark = 1u << 8;
constexpr std::uint32_t kUseCounterStop = 10000;

DatabaseMenu* gMenu = nullptr;
MenuEnvironment gEnvironment;
std::atomic<bool> gDebugMode{false};

// The common way to the record: null before createInstance and after destroyInstance, which is why
// callers test it before use.
MenuData* menu() {
    return gMenu != nullptr ? &gMenu->data() : nullptr;
}

// Bit 37 is bit 5 of word 1. No bound is checked here, so callers test the number first; putBit
// uses the same numbering.
bool testBit(const std::uint32_t* words, std::int32_t bit) {
    return (words[bit >> 5] >> (bit & 31) & 1u) != 0;
}
void putBit(std::uint32_t* words, std::int32_t bit, bool on) {
    if (on)
        words[bit >> 5] |= 1u << (bit & 31);
    else
        words[bit >> 5] &= ~(1u << (bit & 31));
}

void copyText(char* out, std::size_t size, const char* text) {
    // Filling the whole field first supplies the terminator and leaves no rest of a longer, older
    // text behind: "abc" in 8 bytes is followed by five zeros. out must really have size bytes,
    // and size must be at least 1, or size - 1 would wrap.
    std::memset(out, 0, size);
    if (text == nullptr) return;
    // The source may be a field of the record itself, terminated or not: bounded by size - 1.
    const std::size_t length = strnlen(text, size - 1);
    std::memmove(out, text, length);
}

std::uint8_t currentLanguageByte() {
    return std::uint8_t(menuLanguageIndex());
}

// A category has 64 bits, kept as two 32-bit words, hence sort ids 0..63. A bad category ends the
// test, so one report is made even if both numbers are wrong.
bool clipInRange(std::int32_t category, std::int32_t sortId) {
    return inRange(category, kClipCategories, "clip category") && inRange(sortId, 64, "clip sort id");
}

const std::uint8_t* clipRow(const FixedName* name) {
    return name != nullptr ? findResidentRow(kSheetAtClip, *name) : nullptr;
}

// Asked both when the existence table is built and when a clip is unlocked by name, so the two
// agree on which clips are dropped. unlockClip, which gets numbers instead of a name, does not ask
// it.
bool clipLeftOut(const FixedName& name, std::uint32_t category) {
    if (name == FixedName::fromText("atcw_fl148") && menuLanguageIndex() != 0) return true;
    return category == 14 && (menuApplicationFlags() & kAppFlagNoCategory14) != 0;
}

// Category 6 raises menu flag 10 in every area; other categories raise flag 8 except in area 5.
// Bit 0 of menuWords[1], the word getArchiveShownWord returns, is set in all cases.
void markClipNews(MenuData& m, std::int32_t category) {
    if (category == 6)
        m.menuFlags |= 1u << 10;
    else if (menuAreaCode() != std::int32_t(kAreaNoClipNews))
        m.menuFlags |= 1u << 8;
    m.menuWords[1] |= 1u;
}

// Writes the index even when it is -1, so callers may use it only after a true result.
bool questBitInRange(std::int32_t questId, std::int32_t bit, std::int32_t* index) {
    *index = questFlagIndex(questId);
    if (*index < 0) return reportRange("quest id", questId);
    return inRange(bit, 8, "quest flag bit");
}

// Gives the 662 positions of the order table: 1..150 become 0..149 and 1001..1512 become 150..661.
// Quests 2001..2128 have flags but no order number, so they give -1 here.
std::int32_t questOrderIndex(std::int32_t questId) {
    if (questId >= 1 && questId <= 150) return questId - 1;
    if (questId >= 1001 && questId <= 1512) return 150 + questId - 1001;
    return -1;
}

bool challengeInRange(std::int32_t c, std::int32_t t, std::int32_t e) {
    return inRange(c, kChallengeCount, "challenge") && inRange(t, kChallengeTiers, "challenge tier") &&
           inRange(e, kChallengeEntries, "challenge entry");
}
}  // namespace

// Helpers shared with the section and the monster-book functions.
bool inRange(std::int32_t value, std::int32_t count, const char* what) {
    if (value >= 0 && value < count) return true;
    return reportRange(what, value);
}

// The result is false by design, so a check can report and fail in one return statement.
bool reportRange(const char* what, std::int32_t value) {
    reportDebugError(nullptr, kMenuSource, __LINE__, kRolePlannerOrProgrammer,
                     "[DB] menu: %s %d is out of range", what, value);
    return false;
}

std::int32_t menuLanguageIndex() {
    const std::int32_t language = gEnvironment.languageIndex != nullptr ? gEnvironment.languageIndex() : 0;
    // The result indexes the nickname table, so a language outside it is read as 0 instead of
    // reaching past the table.
    return language >= 0 && language < kNicknameLanguages ? language : 0;
}
std::int32_t menuAreaCode() {
    return gEnvironment.areaCode != nullptr ? gEnvironment.areaCode() : 0;
}
std::uint32_t menuApplicationFlags() {
    return gEnvironment.applicationFlags != nullptr ? gEnvironment.applicationFlags() : 0;
}

bool isContentOptionOn() {
    return gEnvironment.optionFlags != nullptr && (gEnvironment.optionFlags() & 0x100000u) != 0;
}
bool isApplicationFlag200Set() { return (menuApplicationFlags() & 0x200u) != 0; }

// Replaces all callbacks at once; an entry left null goes back to its fallback. The DatabaseMenu
// constructor already uses language and application flags to build the clip table, so set this
// before createInstance or call buildClipExists again.
void setMenuEnvironment(const MenuEnvironment& environment) {
    gEnvironment = environment;
}

void setDatabaseDebugMode(bool on) {
    gDebugMode.store(on);
}

bool isDatabaseDebugMode() {
    return gDebugMode.load();
}

DatabaseMenu::DatabaseMenu() : data_(new MenuData) {
    // The memory has to be zeroed before reset(), because reset() saves and restores clipExists
    // and would otherwise carry over whatever the allocation held.
    std::memset(static_cast<void*>(data_), 0, sizeof(MenuData));
    reset();
    buildClipExists();
}

DatabaseMenu::~DatabaseMenu() {
    delete data_;
}

void DatabaseMenu::createInstance() {
    if (gMenu == nullptr) gMenu = new DatabaseMenu;
}

DatabaseMenu* DatabaseMenu::instance() {
    return gMenu;
}

void DatabaseMenu::destroyInstance() {
    delete gMenu;
    gMenu = nullptr;
}

// Clears the progress but carries clipExists across, since that table comes from the sheet and not
// from play.
void DatabaseMenu::reset() {
    std::uint32_t exists[kClipCategories][2];
    std::memcpy(exists, data_->clipExists, sizeof exists);
    std::memset(static_cast<void*>(data_), 0, sizeof(MenuData));
    std::memcpy(data_->clipExists, exists, sizeof exists);
    // Zero would be the wrong start for these three: the counter mask begins with all 64 bits set,
    // and a language byte of 0 would claim that the empty texts belong to language 0.
    data_->counterMask = ~std::uint64_t(0);
    data_->longTextLanguage = kNoLanguage;
    data_->shortTextLanguage = kNoLanguage;
}

void DatabaseMenu::buildClipExists() {
    std::memset(data_->clipExists, 0, sizeof data_->clipExists);
    ds::Datasheet* sheet = getResidentDatasheet(kSheetAtClip);
    // Without the sheet the table stays empty, so clipExists answers false for each clip until
    // this is run again with the sheet loaded.
    if (sheet == nullptr) return;
    const std::int32_t rows = sheet->getCount(false);
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint8_t* row = checkedRow(kSheetAtClip, sheet, sheet->getRecordById(i, false));
        FixedName name{};
        if (row == nullptr || sheet->getRowNameById(&name, i, false) != 0) continue;
        const std::uint32_t category = Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u4Category"));
        const std::uint32_t sortId = Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u8SortId"));
        // Tested before the range check, so a clip that is left out anyway causes no report.
        if (clipLeftOut(name, category)) continue;
        // A sort id beyond the category's 64 bits is a sheet fault; the clip cannot be kept.
        if (category >= std::uint32_t(kClipCategories) || sortId >= 64) {
            reportRange("r_atclip sort id", std::int32_t(sortId));
            continue;
        }
        putBit(data_->clipExists[category], std::int32_t(sortId), true);
    }
}

// Sets the starting marks but is no full reset: unlocked clips, the monster book, quests and posts
// keep their state, and menuFlags only gains bits. Call reset() first when an empty record is
// wanted.
void DatabaseMenu::newGame() {
    MenuData& m = *data_;
    const bool area5 = menuAreaCode() == std::int32_t(kAreaNoClipNews);
    if (!area5) m.menuFlags |= 1u << 6;
    m.menuFlags |= (1u << 7) | (1u << 9) | (1u << 19);
    m.wordsB[8] &= ~((1u << 9) | (1u << 10));
    std::memset(m.useCounters, 0, sizeof m.useCounters);
    std::memset(m.wordsA, 0, sizeof m.wordsA);
    // Clears words 0..7 only. Words 8 and 9 are the two menu flag tables and keep their other
    // bits; word 8 just lost bits 9 and 10 above, and word 9 gains bit 9 below.
    std::memset(m.wordsB, 0, 8 * sizeof m.wordsB[0]);
    m.wordsB[9] |= 1u << 9;
    if (area5) {
        m.menuFlags |= (1u << 20) | (1u << 18);
        const std::uint32_t options = gEnvironment.optionFlags != nullptr ? gEnvironment.optionFlags() : 0;
        // Flag 23 needs both area 5 and the option bit, the same pair isArea5Mode tests; flags 18
        // and 20 need the area alone.
        if ((options & kOptionFlagAreaMark) != 0) m.menuFlags |= 1u << 23;
    }
    char name[kNicknameSize] = {};
    if (gEnvironment.snsNickname != nullptr && gEnvironment.snsNickname(name, sizeof name)) {
        // The callback may have filled the buffer to its last byte, so the end is forced before
        // the name is copied into the current language's field.
        name[kNicknameSize - 1] = 0;
        copyText(m.nicknames[menuLanguageIndex()], kNicknameSize, name);
    }
}

// Clips.

bool isClipUnlocked(std::int32_t category, std::int32_t sortId) {
    MenuData* m = menu();
    // The range is checked before debug mode is asked, so a number outside the table is false even
    // when debug mode unlocks everything else.
    if (m == nullptr || !clipInRange(category, sortId)) return false;
    return isDatabaseDebugMode() || testBit(m->clipUnlocked[category], sortId);
}

bool unlockClip(std::int32_t category, std::int32_t sortId) {
    MenuData* m = menu();
    if (m == nullptr || !clipInRange(category, sortId)) return false;
    const bool was = testBit(m->clipUnlocked[category], sortId);
    putBit(m->clipUnlocked[category], sortId, true);
    // News is marked before the repeat test, so unlocking a known clip again still raises the news
    // flags although the result is false.
    markClipNews(*m, category);
    if (was) return false;
    // A clip that is new makes its surroundings unseen again: bit 8 of menuWords[0], the
    // category's seen bit and archive entry 0's seen bit are cleared. For category 3 that is bit 3
    // of wordsA[0], the one isTutorialCategorySeen reads.
    m->menuWords[0] &= ~(1u << 8);
    m->wordsA[0] &= ~(1u << category);
    m->menuWords[2] &= ~1u;
    return true;
}

bool isClipRead(std::int32_t category, std::int32_t sortId) {
    MenuData* m = menu();
    if (m == nullptr || !clipInRange(category, sortId)) return false;
    return isDatabaseDebugMode() || testBit(m->clipRead[category], sortId);
}

void setClipRead(std::int32_t category, std::int32_t sortId) {
    MenuData* m = menu();
    if (m == nullptr || !clipInRange(category, sortId)) return;
    putBit(m->clipRead[category], sortId, true);
}

bool clipExists(std::int32_t category, std::int32_t sortId) {
    MenuData* m = menu();
    if (m == nullptr || !clipInRange(category, sortId)) return false;
    return testBit(m->clipExists[category], sortId);
}

bool isClipUnlockedByName(const FixedName* name) {
    const std::uint8_t* row = clipRow(name);
    // A name without a row is false even in debug mode, because category and bit can only come
    // from the sheet.
    if (menu() == nullptr || row == nullptr) return false;
    return isClipUnlocked(std::int32_t(Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u4Category"))),
                          std::int32_t(Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u8SortId"))));
}

const std::uint8_t* findTipsRecord(const FixedName* name) { return clipRow(name); }

bool readTipsRow(const FixedName* name, TipsRow* out) {
    const std::uint8_t* row = clipRow(name);
    if (row == nullptr || out == nullptr) return false;
    // An empty text is handed out as null, so the caller has a single case for "no text". out is
    // not touched when the function returns false.
    auto nonEmpty = [](const char* t) { return t != nullptr && t[0] != 0 ? t : nullptr; };
    out->title = nonEmpty(Clip::text(row, fieldIndex(ds::schema::kAtClipFields, "sTitleStrId")));
    out->body = nonEmpty(Clip::text(row, fieldIndex(ds::schema::kAtClipFields, "sHelpStrId")));
    out->pack = nonEmpty(Clip::text(row, fieldIndex(ds::schema::kAtClipFields, "sThumbnailId")));
    out->kind = std::int32_t(Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u4Category")));
    out->flagIndex = std::int32_t(Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u8SortId")));
    return true;
}

bool unlockClipByName(const FixedName* name) {
    MenuData* m = menu();
    const std::uint8_t* row = clipRow(name);
    if (m == nullptr || row == nullptr) return false;
    const std::int32_t category =
        std::int32_t(Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u4Category")));
    const std::int32_t sortId = std::int32_t(Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u8SortId")));
    // Refusing here keeps a dropped clip from getting an unlocked bit that the existence table
    // does not have.
    if (clipLeftOut(*name, std::uint32_t(category))) return false;
    // unlockClip raises news marks and clears seen marks before the notify field is looked at, so
    // the words it may change are saved first. A quiet clip gets them all back and keeps only its
    // unlocked bit.
    const std::uint32_t flags = m->menuFlags;
    std::uint32_t words[3];
    std::memcpy(words, m->menuWords, sizeof words);
    const std::uint32_t wordA = m->wordsA[0];
    const bool first = unlockClip(category, sortId);
    // The range is tested again because unlockClip may have refused the numbers, and the read bit
    // below is written without a check of its own.
    if (Clip::u(row, fieldIndex(ds::schema::kAtClipFields, "u1Notify")) == 0 &&
        clipInRange(category, sortId)) {
        // A quiet clip: no news mark, and it counts as seen.
        m->menuFlags = flags;
        std::memcpy(m->menuWords, words, sizeof words);
        m->wordsA[0] = wordA;
        putBit(m->clipRead[category], sortId, true);
    }
    return first;
}

void unlockAllClips() {
    MenuData* m = menu();
    if (m == nullptr) return;
    // A plain copy rather than an OR: afterwards the unlocked bits are exactly those of the
    // sheet's clips. The two arrays must therefore keep the same shape. The seen marks that
    // unlockClip would clear stay as they are.
    std::memcpy(m->clipUnlocked, m->clipExists, sizeof m->clipUnlocked);
    m->menuFlags |= 1u << 10;
    if (menuAreaCode() != std::int32_t(kAreaNoClipNews)) m->menuFlags |= 1u << 8;
    m->menuWords[1] |= 1u;
}

bool isClipAvailable(std::int32_t category, std::int32_t sortId) {
    // With debug mode on, the second test passes for any number in range, so the answer comes down
    // to whether the sheet has the clip.
    return clipExists(category, sortId) && isClipUnlocked(category, sortId);
}

std::uint32_t getArchiveShownWord() {
    MenuData* m = menu();
    return m != nullptr ? m->menuWords[1] : 0;
}

std::uint32_t getArchiveSeenWord() {
    MenuData* m = menu();
    return m != nullptr ? m->menuWords[2] : 0;
}

void setArchiveEntrySeen(std::int32_t entry) {
    MenuData* m = menu();
    // Bit 0 does not last: the first unlock of another clip clears it, and entry 0 counts as
    // unseen again.
    if (m != nullptr && inRange(entry, 32, "archive entry")) m->menuWords[2] |= 1u << entry;
}

// The same application flag that leaves out the clips of category 14 turns this off.
bool areSocialFeaturesOn() { return (menuApplicationFlags() & kAppFlagNoCategory14) == 0; }

bool isTutorialCategorySeen(std::int32_t category) {
    MenuData* m = menu();
    return m != nullptr && inRange(category, kClipCategories, "clip category") && (m->wordsA[0] >> category & 1u) != 0;
}

void setTutorialCategorySeen(std::int32_t category) {
    MenuData* m = menu();
    if (m != nullptr && inRange(category, kClipCategories, "clip category")) m->wordsA[0] |= 1u << category;
}

// Monster book by index.

std::int32_t getMonsterLevelAt(std::int32_t index) {
    MenuData* m = menu();
    return m != nullptr && inRange(index, kMonsterBookSize, "monster index") ? m->monsterLevel[index] : 0;
}

void setMonsterLevelAt(std::int32_t index, std::int32_t level) {
    MenuData* m = menu();
    if (m != nullptr && inRange(index, kMonsterBookSize, "monster index"))
        m->monsterLevel[index] = std::uint8_t(level);
}

std::uint64_t getMonsterMaskAt(std::int32_t index) {
    MenuData* m = menu();
    return m != nullptr && inRange(index, kMonsterBookSize, "monster index") ? m->monsterMask[index] : 0;
}

void setMonsterMaskAt(std::int32_t index, std::uint64_t mask) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(index, kMonsterBookSize, "monster index")) return;
    const std::uint64_t old = m->monsterMask[index];
    m->monsterMask[index] = mask;
    // Counts the step from an incomplete to a full mask. Setting a mask that is already full adds
    // nothing, and the test against INT_MAX keeps the counter from overflowing.
    if (mask == ~std::uint64_t(0) && old != mask && m->completedCount < INT_MAX) ++m->completedCount;
    // Any nonzero mask sets bit 1 of the word getArchiveShownWord returns; clearing a mask does
    // not take the bit back.
    if (mask != 0) m->menuWords[1] |= 2u;
}

bool isMonsterSeenAt(std::int32_t index) {
    MenuData* m = menu();
    return m != nullptr && inRange(index, kMonsterBookSize, "monster index") &&
           testBit(m->monsterSeen, index);
}

void setMonsterSeenAt(std::int32_t index) {
    MenuData* m = menu();
    if (m != nullptr && inRange(index, kMonsterBookSize, "monster index"))
        putBit(m->monsterSeen, index, true);
}

bool isMonsterSecondAt(std::int32_t index) {
    MenuData* m = menu();
    return m != nullptr && inRange(index, kMonsterBookSize, "monster index") &&
           testBit(m->monsterSecond, index);
}

std::int32_t getKillCountAt(std::int32_t index) {
    MenuData* m = menu();
    return m != nullptr && inRange(index, kMonsterBookSize, "monster index") ? m->killCount[index] : 0;
}

void setKillCountAt(std::int32_t index, std::int32_t count) {
    MenuData* m = menu();
    if (m != nullptr && inRange(index, kMonsterBookSize, "monster index"))
        m->killCount[index] = std::uint16_t(std::clamp(count, 0, 0xFFFF));
}

std::int32_t getCompletedMonsterCount() {
    MenuData* m = menu();
    return m != nullptr ? m->completedCount : 0;
}

void revealAllMonsters() {
    MenuData* m = menu();
    if (m == nullptr) return;
    // Writes the masks directly and not through setMonsterMaskAt, so the completed count and the
    // archive bit stay as they were. A later full mask for such a monster is no longer a change
    // and is not counted either.
    for (std::uint64_t& mask : m->monsterMask) mask = ~std::uint64_t(0);
}

// Posts and slots.

bool isPostReceived(std::int32_t row) {
    MenuData* m = menu();
    return m != nullptr && inRange(row, kPostRows, "post row") && testBit(m->postReceived, row);
}

void setPostReceived(std::int32_t row) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(row, kPostRows, "post row")) return;
    // The received bit is set before the sheet is asked, so it stays even if the row or its slot
    // turns out unusable; only the slot bytes are then left alone.
    putBit(m->postReceived, row, true);
    ds::Datasheet* sheet = getResidentDatasheet(kSheetPostList);
    const std::uint8_t* record =
        sheet != nullptr ? checkedRow(kSheetPostList, sheet, sheet->getRecordById(row, false)) : nullptr;
    if (record == nullptr) return;
    const std::uint32_t slot = Post::u(record, fieldIndex(ds::schema::kPostListFields, "uSlot"));
    if (slot >= 5) {
        reportRange("post slot", std::int32_t(slot));
        return;
    }
    // Bytes 0..4 hold the latest post of each slot, and bytes 6 and 7 take the newest post of any
    // slot. Row 12 with slot 2 puts 12 into bytes 2, 6 and 7.
    m->slotBytes[slot] = std::uint8_t(row);
    m->slotBytes[6] = std::uint8_t(row);
    m->slotBytes[7] = std::uint8_t(row);
}

void clearPostReceived(std::int32_t row) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(row, kPostRows, "post row")) return;
    // The slot bytes are not searched, so a cleared post can still be named by one of them.
    putBit(m->postReceived, row, false);
}

bool isPostRead(std::int32_t row) {
    MenuData* m = menu();
    return m != nullptr && inRange(row, kPostRows, "post row") && testBit(m->postRead, row);
}

void setPostRead(std::int32_t row) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(row, kPostRows, "post row")) return;
    putBit(m->postRead, row, true);
    // When the post just read is both the pending one and slot 0's, the pending byte falls back to
    // the selection that selectPostSlot left in byte 5. With bytes 0 and 7 at 12 and byte 5 at 4,
    // reading 12 makes 4 pending. In other cases byte 7 stays, and getCurrentPost hides it by its
    // read bit.
    if (row == m->slotBytes[7] && row == m->slotBytes[0]) m->slotBytes[7] = m->slotBytes[5];
}

std::int32_t getCurrentPost() {
    MenuData* m = menu();
    // Zero in a slot byte means no post, so row 0 can never be reported as the current one.
    if (m == nullptr || m->slotBytes[7] == 0) return -1;
    const std::int32_t row = m->slotBytes[7];
    return testBit(m->postRead, row) ? -1 : row;
}

bool hasPendingNotice() { return getCurrentPost() != -1; }

std::int32_t getPostSlot(std::int32_t position) {
    MenuData* m = menu();
    if (m == nullptr) return -1;
    // Position -1 is shorthand for byte 6. It must be replaced before the range check, which would
    // refuse it.
    if (position == -1) position = 6;
    if (!inRange(position, 8, "post slot position")) return -1;
    return m->slotBytes[position] != 0 ? m->slotBytes[position] : -1;
}

void selectPostSlot(std::int32_t slot) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(slot, 5, "post slot")) return;
    m->slotBytes[5] = m->slotBytes[slot];
    // Byte 6 is left alone while it still holds slot 0's post; byte 5 takes the selection in any
    // case.
    if (m->slotBytes[6] != m->slotBytes[0]) m->slotBytes[6] = m->slotBytes[slot];
}

// Shops.

bool isShopUnlockedAt(std::int32_t saveIndex) {
    MenuData* m = menu();
    if (m == nullptr) return false;
    // Shops past the 256 stored bits count as open once the record exists. setShopUnlockedAt
    // reports such an index and stores nothing, and a negative one is reported and closed.
    if (saveIndex > 255) return true;
    return inRange(saveIndex, 256, "shop index") && testBit(m->shopUnlocked, saveIndex);
}

void setShopUnlockedAt(std::int32_t saveIndex, bool on) {
    MenuData* m = menu();
    if (m != nullptr && inRange(saveIndex, 256, "shop index")) putBit(m->shopUnlocked, saveIndex, on);
}

// Menu bits.

bool isMenuTutorialFlagSet(std::int32_t bit) {
    MenuData* m = menu();
    // This is flagWords[1], the word in which the category functions keep their acknowledged
    // marks: bits 0..2 here are the same bits as isCategoryAcknowledged(0..2).
    return m != nullptr && inRange(bit, 32, "menu tutorial flag") && testBit(&m->flagWords[1], bit);
}

void setMenuTutorialFlag(std::int32_t bit, bool on) {
    MenuData* m = menu();
    if (m != nullptr && inRange(bit, 32, "menu tutorial flag")) putBit(&m->flagWords[1], bit, on);
}

namespace {
// The word and bit of a menu-state bit the record keeps; null (reported) for any other bit.
std::uint32_t* menuStateWord(MenuData* m, std::int32_t bit, std::int32_t* inWord) {
    // Two stretches of bits are kept: 0..31 in stateWord0, and a run that starts at word
    // kMenuStateHighFirstWord. The bit 35 places into that run is bit 3 of stateWordsHigh[1].
    constexpr std::int32_t kHighFirst = kMenuStateHighFirstWord * 32;
    constexpr std::int32_t kHighEnd = kHighFirst + kMenuStateHighWords * 32;
    if (bit >= 0 && bit < 32) {
        *inWord = bit;
        return &m->stateWord0;
    }
    if (bit >= kHighFirst && bit < kHighEnd) {
        *inWord = (bit - kHighFirst) % 32;
        return &m->stateWordsHigh[(bit - kHighFirst) / 32];
    }
    debugPrintf("[DatabaseMenu] menu state bit %d is not kept\n", int(bit));
    return nullptr;
}
}  // namespace

bool getMenuStateBit(std::int32_t bit) {
    MenuData* m = menu();
    std::int32_t b = 0;
    std::uint32_t* word = m != nullptr ? menuStateWord(m, bit, &b) : nullptr;
    return word != nullptr && testBit(word, b);
}

void setMenuStateBit(std::int32_t bit, bool on) {
    MenuData* m = menu();
    std::int32_t b = 0;
    if (std::uint32_t* word = m != nullptr ? menuStateWord(m, bit, &b) : nullptr) putBit(word, b, on);
}

namespace {
// A bit number past the int range would wrap onto a kept bit: it becomes -1 (not kept).
std::int32_t wordBitNumber(std::int32_t word, std::int32_t bit) {
    // The sum is formed in 64 bits: word 134217728 with bit 0 gives 4294967296, which cut to 32
    // bits would name bit 0. A bit above 31 simply carries on, so word 0, bit 40 is word 1, bit 8.
    const std::int64_t n = std::int64_t(word) * 32 + bit;
    return n < 0 || n > INT_MAX ? -1 : std::int32_t(n);
}
}  // namespace

bool getMenuStateWordBit(std::int32_t word, std::int32_t bit) { return getMenuStateBit(wordBitNumber(word, bit)); }

void setMenuStateWordBit(std::int32_t word, std::int32_t bit, bool on) {
    setMenuStateBit(wordBitNumber(word, bit), on);
}

bool isArea5Mode() {
    const std::uint32_t options = gEnvironment.optionFlags != nullptr ? gEnvironment.optionFlags() : 0;
    return (options & kOptionFlagAreaMark) != 0 && menuAreaCode() == 5;
}

bool isMenuFlagSet(std::int32_t bit) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(bit, 32, "menu flag")) return false;
    return isDatabaseDebugMode() || testBit(&m->menuFlags, bit);
}

void setMenuFlag(std::int32_t bit, bool on) {
    MenuData* m = menu();
    if (m != nullptr && inRange(bit, 32, "menu flag")) putBit(&m->menuFlags, bit, on);
}

bool testMenuFlagTable1(std::int32_t bit) {
    MenuData* m = menu();
    // Table 1 is wordsB[8] and ignores debug mode, unlike table 2 and the plain menu flags.
    return m != nullptr && inRange(bit, 32, "menu flag table 1 bit") && testBit(&m->wordsB[8], bit);
}

void setMenuFlagTable1(std::int32_t bit) {
    MenuData* m = menu();
    if (m != nullptr && inRange(bit, 32, "menu flag table 1 bit")) putBit(&m->wordsB[8], bit, true);
}

void clearMenuFlagTable1() {
    if (MenuData* m = menu()) m->wordsB[8] = 0;
}

bool testMenuFlagTable2(std::int32_t bit) {
    MenuData* m = menu();
    // Bit 2 of table 2 reads false in every case, even when it is stored or debug mode is on.
    if (m == nullptr || !inRange(bit, 32, "menu flag table 2 bit") || bit == 2) return false;
    return isDatabaseDebugMode() || testBit(&m->wordsB[9], bit);
}

void setMenuFlagTable2(std::int32_t bit) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(bit, 32, "menu flag table 2 bit")) return;
    putBit(&m->wordsB[9], bit, true);
    // Bit 10 brings bit 11 with it, but setting bit 11 leaves bit 10 alone.
    if (bit == 10) putBit(&m->wordsB[9], 11, true);
}

void clearMenuFlagTable2() {
    if (MenuData* m = menu()) m->wordsB[9] = 0;
}

bool isMenuGlobalFlagSet(std::int32_t bit) { return testMenuFlagTable2(bit); }

// Works on the same word as table 2 but can also clear: switching bit 10 off takes bit 11 off too.
void setMenuGlobalFlag(std::int32_t bit, bool on) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(bit, 32, "menu global flag")) return;
    putBit(&m->wordsB[9], bit, on);
    if (bit == 10) putBit(&m->wordsB[9], 11, on);
}

void clearMenuFlags() {
    if (MenuData* m = menu()) m->menuFlags = 0;
}

void clearMenuGlobalFlags() { clearMenuFlagTable2(); }

void unlockAllMenus() {
    MenuData* m = menu();
    if (m == nullptr) return;
    for (std::uint32_t& word : m->unlockBitsA) word = 0xFFFFFFFFu;
    // Bit 26 is the one unlock bit left off. In table 2, below, all bits are stored as set,
    // although testMenuFlagTable2 still answers false for bit 2.
    putBit(m->unlockBitsA, 26, false);
    m->wordsB[9] = 0xFFFFFFFFu;
}

void clearMenuStateA() {
    MenuData* m = menu();
    if (m == nullptr) return;
    std::memset(m->unlockBitsA, 0, sizeof m->unlockBitsA);
    m->menuWords[0] = 0;
    // This covers all of wordsB, so both menu flag tables go with it, including the bit 9 of table
    // 2 that newGame sets. menuFlags, wordsA and the second set of unlock bits stay.
    std::memset(m->wordsB, 0, sizeof m->wordsB);
}

std::int32_t getMenuBitForRecord(const FixedName& name) { return isClipUnlockedByName(&name) ? 1 : 0; }

// A value of 0 does nothing; it does not lock the clip again. The result is 1 for a first unlock
// and 0 for a clip that was already open.
std::int32_t unlockMenuRecord(const FixedName& name, std::int32_t value) {
    return value != 0 && unlockClipByName(&name) ? 1 : 0;
}

bool isUnlockBitA(std::int32_t bit) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(bit, 256, "unlock bit")) return false;
    return isDatabaseDebugMode() || testBit(m->unlockBitsA, bit);
}

void setUnlockBitA(std::int32_t bit, bool on) {
    MenuData* m = menu();
    if (m != nullptr && inRange(bit, 256, "unlock bit")) putBit(m->unlockBitsA, bit, on);
}

void setMenuUnlockBit(std::int32_t bit, bool on) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(bit, 256, "unlock bit")) return;
    putBit(m->unlockBitsA, bit, on);
    // What sets this apart from setUnlockBitA: switching a bit on raises menu flag 8, here without
    // the exception for area 5 that clips have. Switching it off leaves the flag.
    if (on) m->menuFlags |= 1u << 8;
}

bool isUnlockBitB(std::int32_t bit) {
    MenuData* m = menu();
    return m != nullptr && inRange(bit, 256, "unlock bit") && testBit(m->unlockBitsB, bit);
}

void setUnlockBitB(std::int32_t bit, bool on) {
    MenuData* m = menu();
    if (m != nullptr && inRange(bit, 256, "unlock bit")) putBit(m->unlockBitsB, bit, on);
}

bool isFeatureSet(std::int32_t index) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(index, 64, "feature")) return false;
    return isDatabaseDebugMode() || (m->featureMask >> index & 1u) != 0;
}

void setFeature(std::int32_t index, bool on) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(index, 64, "feature")) return;
    if (on)
        m->featureMask |= std::uint64_t(1) << index;
    else
        m->featureMask &= ~(std::uint64_t(1) << index);
}

// Quests.

std::int32_t questFlagIndex(std::int32_t questId) {
    // Packs the three id ranges without gaps: 150 + 512 + 128 = 790 entries, with 1001 at 150 and
    // 2001 at 662. The first two ranges match questOrderIndex.
    if (questId >= 1 && questId <= 150) return questId - 1;
    if (questId >= 1001 && questId <= 1512) return 150 + questId - 1001;
    if (questId >= 2001 && questId <= 2128) return 662 + questId - 2001;
    return -1;
}

bool isQuestFlagSet(std::int32_t questId, std::int32_t bit) {
    MenuData* m = menu();
    std::int32_t i = 0;
    return m != nullptr && questBitInRange(questId, bit, &i) && (m->questFlags[i] >> bit & 1u) != 0;
}

void setQuestFlag(std::int32_t questId, std::int32_t bit, bool on) {
    MenuData* m = menu();
    std::int32_t i = 0;
    if (m == nullptr || !questBitInRange(questId, bit, &i)) return;
    if (on)
        m->questFlags[i] |= std::uint8_t(1u << bit);
    else
        m->questFlags[i] &= std::uint8_t(~(1u << bit));
}

void toggleQuestFlag(std::int32_t questId, std::int32_t bit) {
    MenuData* m = menu();
    std::int32_t i = 0;
    if (m != nullptr && questBitInRange(questId, bit, &i)) m->questFlags[i] ^= std::uint8_t(1u << bit);
}

std::int32_t acquireQuestNumber(std::int32_t questId) {
    MenuData* m = menu();
    if (m == nullptr) return 0;
    const std::int32_t i = questOrderIndex(questId);
    if (i < 0) {
        // Quests 2001..2128 are valid but carry no number, so they return 0 quietly; an id in no
        // range is reported.
        if (questFlagIndex(questId) < 0) reportRange("quest id", questId);
        return 0;
    }
    // A quest keeps its first number, so asking again changes nothing.
    if (m->questOrder[i] != 0) return m->questOrder[i];
    // Numbers run separately for ids 1..150 and 1001..1512. The next one is the count of those
    // already given plus one: acquiring 5 and then 3 gives them 1 and 2, and 1001 afterwards gets
    // 1 in its own group. Zero means not numbered yet, so a single entry must not be zeroed, or a
    // number would be given twice.
    const std::int32_t first = i < 150 ? 0 : 150;
    const std::int32_t end = i < 150 ? 150 : kQuestOrderCount;
    std::int32_t assigned = 0;
    for (std::int32_t k = first; k < end; ++k)
        if (m->questOrder[k] != 0) ++assigned;
    m->questOrder[i] = std::uint16_t(assigned + 1);
    return m->questOrder[i];
}

std::int32_t getQuestNumber(std::int32_t questId) {
    MenuData* m = menu();
    const std::int32_t i = questOrderIndex(questId);
    return m != nullptr && i >= 0 ? m->questOrder[i] : 0;
}

std::int32_t countQuestsWithBit6(std::int32_t category) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(category, 3, "quest category")) return 0;
    // Borders of the three id ranges in the flag array: category 0 is ids 1..150, 1 is 1001..1512
    // and 2 is 2001..2128. This order is not the one questCategory returns.
    static const std::int32_t kFirst[4] = {0, 150, 662, kQuestFlagBytes};
    std::int32_t n = 0;
    for (std::int32_t k = kFirst[category]; k < kFirst[category + 1]; ++k)
        if ((m->questFlags[k] & 0x40u) != 0) ++n;
    return n;
}

std::int32_t countClearedQuests(std::int32_t kind) {
    // Translates questCategory's order into that of countQuestsWithBit6: kind 0 counts ids
    // 2001..2128, kind 1 ids 1..150 and kind 2 ids 1001..1512.
    static const std::int32_t kCategoryOfKind[3] = {2, 0, 1};
    return kind >= 0 && kind < 3 ? countQuestsWithBit6(kCategoryOfKind[kind]) : 0;
}

namespace {

// The quest's bit in one of the two 25-word quest tables (0 notice, 1 seen); -1 outside.
std::int32_t questMarkBit(std::int32_t questId) {
    // Unlike questFlagIndex, each range starts on a fresh word: 5 words for ids 1..150, 16 for
    // 1001..1512 and 4 for 2001..2128, 25 in all. So 1001 is bit 160, 2001 is bit 672 and 2128 is
    // bit 799, the last of word 24.
    if (questId >= 1 && questId <= 150) return questId - 1;
    if (questId >= 1001 && questId <= 1512) return 5 * 32 + questId - 1001;
    if (questId >= 2001 && questId <= 2128) return 21 * 32 + questId - 2001;
    return -1;
}

constexpr std::int32_t kQuestTableWords = 25;

bool readQuestMark(std::int32_t table, std::int32_t questId) {
    MenuData* m = menu();
    const std::int32_t b = questMarkBit(questId);
    if (m == nullptr) return false;
    if (b < 0) return reportRange("quest id", questId);
    // The tables lie one after the other: quest 1001 in table 1 is word 25 + 5 = 30, bit 0.
    return (m->questTables[table * kQuestTableWords + b / 32] >> (b % 32) & 1u) != 0;
}

void writeQuestMark(std::int32_t table, std::int32_t questId, bool on) {
    MenuData* m = menu();
    const std::int32_t b = questMarkBit(questId);
    if (m == nullptr) return;
    if (b < 0) {
        reportRange("quest id", questId);
        return;
    }
    std::uint32_t& word = m->questTables[table * kQuestTableWords + b / 32];
    if (on)
        word |= 1u << (b % 32);
    else
        word &= ~(1u << (b % 32));
}

// word picks the meaning: 0 for available, 1 for acknowledged.
bool categoryBit(std::int32_t word, std::int32_t category) {
    MenuData* m = menu();
    return m != nullptr && inRange(category, 3, "quest category") && (m->flagWords[word] >> category & 1u) != 0;
}

void writeCategoryBit(std::int32_t word, std::int32_t category, bool on) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(category, 3, "quest category")) return;
    if (on)
        m->flagWords[word] |= 1u << category;
    else
        m->flagWords[word] &= ~(1u << category);
}

}  // namespace

std::int32_t questCategory(std::int32_t questId) {
    // Compares against two limits without checking that the id exists, so 1600 gives 2 and 0 gives
    // 1. Where the id may be wrong, check it first, as setQuestNotice does.
    if (questId > 2000) return 0;
    return questId > 1000 ? 2 : 1;
}

bool isQuestNoticed(std::int32_t questId) { return readQuestMark(0, questId); }

bool setQuestNotice(std::int32_t questId, bool on) {
    MenuData* m = menu();
    // For an id outside the ranges, readQuestMark makes the report and returns false, so nothing
    // is written.
    if (m == nullptr || questMarkBit(questId) < 0) return readQuestMark(0, questId);
    // A quest takes a notice only once its flag bit 0 is set; before that even switching one off
    // is refused.
    if (!isQuestFlagSet(questId, 0)) return false;
    const bool was = readQuestMark(0, questId);
    if (on) {
        m->menuFlags |= 1u << kQuestNewsFlag;
        // Switching a notice on also opens its category: quest 1005 opens category 2. Switching it
        // off later does not close the category.
        setCategoryAvailable(questCategory(questId), true);
    }
    writeQuestMark(0, questId, on);
    return on && !was;
}

bool isQuestSeen(std::int32_t questId) { return readQuestMark(1, questId); }
void setQuestSeen(std::int32_t questId, bool on) { writeQuestMark(1, questId, on); }

bool isCategoryAvailable(std::int32_t category) { return categoryBit(0, category); }

void setCategoryAvailable(std::int32_t category, bool on) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(category, 3, "quest category")) return;
    if (on) m->menuFlags |= 1u << kQuestNewsFlag;
    // This must come before the write to word 0, since it asks for the old state. A category that
    // was not available gets its acknowledged mark; one that already was keeps the mark it has.
    if (!isCategoryAvailable(category)) writeCategoryBit(1, category, true);
    writeCategoryBit(0, category, on);
}

bool isCategoryAcknowledged(std::int32_t category) { return categoryBit(1, category); }
void setCategoryAcknowledged(std::int32_t category, bool on) { writeCategoryBit(1, category, on); }
bool isCategoryNew(std::int32_t category) { return menu() != nullptr && !isCategoryAcknowledged(category); }

void importQuestTexts() {
    if (menu() == nullptr) return;
    ds::Datasheet* sheet = getResidentDatasheet(kSheetQuestCtrl);
    if (sheet == nullptr) return;
    static const std::size_t kTexts[8] = {fieldIndex(ds::schema::kQuestCtrlFields, "sText0"),
                                          fieldIndex(ds::schema::kQuestCtrlFields, "sText1"),
                                          fieldIndex(ds::schema::kQuestCtrlFields, "sText2"),
                                          fieldIndex(ds::schema::kQuestCtrlFields, "sText3"),
                                          fieldIndex(ds::schema::kQuestCtrlFields, "sText4"),
                                          fieldIndex(ds::schema::kQuestCtrlFields, "sText5"),
                                          fieldIndex(ds::schema::kQuestCtrlFields, "sText6"),
                                          fieldIndex(ds::schema::kQuestCtrlFields, "sText7")};
    const std::int32_t rows = sheet->getCount(false);
    for (std::int32_t r = 0; r < rows; ++r) {
        const std::uint8_t* row = checkedRow(kSheetQuestCtrl, sheet, sheet->getRecordById(r, false));
        if (row == nullptr) continue;
        const std::int32_t quest = Quest::i(row, fieldIndex(ds::schema::kQuestCtrlFields, "iQuestIndex"));
        for (std::int32_t j = 0; j < 8; ++j)
            if (Quest::text(row, kTexts[j])[0] != 0) setQuestFlag(quest, j, true);
    }
}

// Counters.

std::int32_t getUseCounter(std::int32_t index) {
    MenuData* m = menu();
    return m != nullptr && inRange(index, 16, "use counter") ? std::int32_t(m->useCounters[index]) : 0;
}

void incrementUseCounter(std::int32_t index) {
    MenuData* m = menu();
    // The last step is from 10000 to 10001; after that the counter stands still.
    if (m != nullptr && inRange(index, 16, "use counter") && m->useCounters[index] <= kUseCounterStop)
        ++m->useCounters[index];
}

bool testCounterBit(std::int32_t bit) {
    MenuData* m = menu();
    return m != nullptr && inRange(bit, 64, "counter bit") && testBit(m->counterBits, bit);
}

void setCounterBit(std::int32_t bit) {
    MenuData* m = menu();
    if (m != nullptr && inRange(bit, 64, "counter bit")) putBit(m->counterBits, bit, true);
}

void resetCounterBit(std::int32_t bit) {
    MenuData* m = menu();
    if (m != nullptr && inRange(bit, 64, "counter bit")) putBit(m->counterBits, bit, false);
}

bool anyCounterBitOfFirst16() {
    MenuData* m = menu();
    return m != nullptr && (m->counterBits[0] & 0xFFFFu) != 0;
}

bool testCounterMask(std::int32_t bit) {
    MenuData* m = menu();
    return m != nullptr && inRange(bit, 64, "counter mask bit") && (m->counterMask >> bit & 1u) != 0;
}

void setCounterMask(std::int32_t bit) {
    MenuData* m = menu();
    // After reset() the mask is full, so this matters only for a bit that resetCounterMask took
    // out.
    if (m != nullptr && inRange(bit, 64, "counter mask bit")) m->counterMask |= std::uint64_t(1) << bit;
}

void resetCounterMask(std::int32_t bit) {
    MenuData* m = menu();
    if (m != nullptr && inRange(bit, 64, "counter mask bit")) m->counterMask &= ~(std::uint64_t(1) << bit);
}

// Texts.

void setNickname(const char* text) {
    // Each language has its own nickname field, so the names given in other languages stay. A null
    // text empties the field.
    if (MenuData* m = menu()) copyText(m->nicknames[menuLanguageIndex()], kNicknameSize, text);
}

namespace {
// These counts live outside the record: reset() does not clear them, and they work before
// createInstance.
std::int32_t gSnsLikeCount = 0;
std::int32_t gSnsPostCount = 0;
std::uint32_t gSnsPurchaseCount = 0;
}  // namespace

std::int32_t getSnsLikeCount() {
    return gSnsLikeCount;
}
void setSnsLikeCount(std::int32_t value) {
    gSnsLikeCount = value;
}
std::int32_t getSnsPostCount() {
    return gSnsPostCount;
}
void setSnsPostCount(std::int32_t value) {
    gSnsPostCount = value;
}
std::uint32_t getSnsPurchaseCount() {
    return gSnsPurchaseCount;
}
void addSnsPurchase() {
    // Stops at the largest value, as one more would wrap the count to 0.
    if (gSnsPurchaseCount != 0xFFFFFFFFu) ++gSnsPurchaseCount;
}
namespace {
TitleCaptionRecord gTitleCaptions[kTitleCaptionRecords];
}  // namespace

bool getTitleCaptionRecord(std::int32_t index, TitleCaptionRecord* out) {
    if (out == nullptr) return false;
    *out = TitleCaptionRecord{};
    // out was emptied just above, so a false result leaves an empty record there and not the
    // caller's old one.
    if (index < 0 || index >= kTitleCaptionRecords || gTitleCaptions[index].format.isEmpty()) return false;
    *out = gTitleCaptions[index];
    return true;
}

namespace testing {
void setTitleCaptionRecord(std::int32_t index, const TitleCaptionRecord& record) {
    if (index >= 0 && index < kTitleCaptionRecords) gTitleCaptions[index] = record;
}
void setSnsPurchaseCount(std::uint32_t value) {
    gSnsPurchaseCount = value;
}
}  // namespace testing

void getNickname(char* out) {
    MenuData* m = menu();
    // With the record, the whole field is written, zeros included, so out must have room for
    // kNicknameSize bytes.
    if (m != nullptr)
        copyText(out, kNicknameSize, m->nicknames[menuLanguageIndex()]);
    else
        out[0] = 0;
}

void setLongText(const char* text) {
    MenuData* m = menu();
    if (m == nullptr) return;
    copyText(m->longText, kLongTextSize, text);
    // The text is stamped with the language it was written in. getLongText returns it while that
    // language is current and an empty text otherwise; the stored text stays and shows again when
    // the language comes back.
    m->longTextLanguage = currentLanguageByte();
}

void getLongText(char* out) {
    MenuData* m = menu();
    if (m != nullptr && m->longTextLanguage == currentLanguageByte())
        copyText(out, kLongTextSize, m->longText);
    else
        out[0] = 0;
}

void setShortText(const char* text) {
    MenuData* m = menu();
    if (m == nullptr) return;
    copyText(m->shortText, kShortTextSize, text);
    m->shortTextLanguage = currentLanguageByte();
}

void DatabaseMenu::copyCheckedText(char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return;
    MenuData* m = menu();
    if (m != nullptr && m->shortTextLanguage == currentLanguageByte()) {
        // Fills the caller's buffer whatever its size: a smaller one gets a shortened, terminated
        // text, and in a larger one the bytes past kShortTextSize are zeroed by the next line.
        copyText(buffer, std::min<std::size_t>(size, kShortTextSize), m->shortText);
        if (size > kShortTextSize) std::memset(buffer + kShortTextSize, 0, size - kShortTextSize);
    } else {
        std::memset(buffer, 0, size);
    }
}

void getShortText(char* out) {
    MenuData* m = menu();
    if (m != nullptr && m->shortTextLanguage == currentLanguageByte())
        copyText(out, kShortTextSize, m->shortText);
    else
        out[0] = 0;
}

// Challenges.

float getChallengeRecord(std::int32_t c, std::int32_t t, std::int32_t e, std::int32_t v) {
    MenuData* m = menu();
    if (m == nullptr || !challengeInRange(c, t, e) || !inRange(v, kChallengeValues, "challenge value"))
        return 0.0f;
    return m->challengeRecords[c][t][e][v];
}

void setChallengeRecord(std::int32_t c, std::int32_t t, std::int32_t e, std::int32_t v, float record) {
    MenuData* m = menu();
    if (m != nullptr && challengeInRange(c, t, e) && inRange(v, kChallengeValues, "challenge value"))
        m->challengeRecords[c][t][e][v] = record;
}

bool getChallengeBit(std::int32_t c, std::int32_t t, std::int32_t e) {
    MenuData* m = menu();
    // The bits are packed as 5 entries to a tier and 15 bits to a challenge: challenge 2, tier 1,
    // entry 3 is bit 3 + 5 + 30 = 38, that is bit 6 of word 1. setChallengeBit must use the same
    // formula, and a change of either size would move stored bits.
    return m != nullptr && challengeInRange(c, t, e) && testBit(m->challengeBits, e + 5 * t + 15 * c);
}

void setChallengeBit(std::int32_t c, std::int32_t t, std::int32_t e, bool on) {
    MenuData* m = menu();
    if (m != nullptr && challengeInRange(c, t, e)) putBit(m->challengeBits, e + 5 * t + 15 * c, on);
}

float getBestRecord(std::int32_t index, std::int32_t value) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(index, 12, "best record") || !inRange(value, 4, "best record value"))
        return 0.0f;
    return m->bestRecords[index][value];
}

void setBestRecord(std::int32_t index, std::int32_t value, float record) {
    MenuData* m = menu();
    if (m != nullptr && inRange(index, 12, "best record") && inRange(value, 4, "best record value"))
        m->bestRecords[index][value] = record;
}

std::int32_t getChallengeByte(std::int32_t challenge) {
    MenuData* m = menu();
    return m != nullptr && inRange(challenge, kChallengeCount, "challenge") ? m->challengeBytes[challenge]
                                                                            : 0;
}

void setChallengeByte(std::int32_t challenge, std::int32_t value) {
    MenuData* m = menu();
    if (m != nullptr && inRange(challenge, kChallengeCount, "challenge"))
        m->challengeBytes[challenge] = std::uint8_t(value);
}

// Names.

FixedName* getTargetName(FixedName* out) {
    MenuData* m = menu();
    *out = m != nullptr ? m->targetName : FixedName{};
    return out;
}

void setTargetName(const FixedName* name) {
    MenuData* m = menu();
    // A null name clears the target, the same as passing an empty one.
    if (m != nullptr) m->targetName = name != nullptr ? *name : FixedName{};
}

bool addMarkedName(const FixedName* name) {
    MenuData* m = menu();
    // An empty name marks a free slot, so it cannot be stored as a name.
    if (m == nullptr || name == nullptr || name->isEmpty()) return false;
    // A name already in the list counts as success and takes no second slot; false for a proper
    // name therefore means the list is full.
    if (findMarkedName(name) >= 0) return true;
    for (FixedName& slot : m->markedNames) {
        if (slot.isEmpty()) {
            slot = *name;
            return true;
        }
    }
    return false;
}

std::int32_t findMarkedName(const FixedName* name) {
    MenuData* m = menu();
    if (m == nullptr || name == nullptr || name->isEmpty()) return -1;
    for (std::int32_t i = 0; i < kMarkedNameCount; ++i)
        if (m->markedNames[i] == *name) return i;
    return -1;
}

// Record highs.

namespace {
std::int32_t currentRecordValue(std::int32_t index) {
    // Index 5 is the exception: its value is ten times the field's tally. The others come from the
    // party table at ten times the index, so index 3 reads entry 30.
    if (index == 5) return 10 * vireo::field::api::GetRecordTally();
    return getPartyTableValue(index * 10);
}
}  // namespace

void raiseRecordHighs() {
    MenuData* m = menu();
    if (m == nullptr) return;
    for (std::int32_t i = 0; i < kRecordHighCount; ++i) {
        // The highs are 16 bits wide, so the value is clamped before it is compared and stored:
        // 70000 becomes 65535, and a negative value can raise nothing.
        const std::int32_t v = std::clamp(currentRecordValue(i), 0, 0xFFFF);
        if (v > m->recordHigh[i]) m->recordHigh[i] = std::uint16_t(v);
    }
}

std::int32_t getRecordValue(std::int32_t index) {
    if (index < 0 || index >= kRecordHighCount) return 0;
    // Needs no menu record, since the value is computed from the current state and not from what
    // was saved.
    return currentRecordValue(index);
}

std::int32_t getStoredRecordHigh(std::int32_t index) {
    MenuData* m = menu();
    if (m == nullptr || index < 0 || index >= kRecordHighCount) return 0;
    return m->recordHigh[index];
}

std::int32_t getRecordHigh(std::int32_t index) {
    MenuData* m = menu();
    if (m == nullptr || !inRange(index, kRecordHighCount, "record high")) return 0;
    // Compares with the live value but stores nothing; raiseRecordHighs does that. The live value
    // is not clamped here, so 70000 is returned as such while the stored high stops at 65535.
    return std::max<std::int32_t>(m->recordHigh[index], currentRecordValue(index));
}

}  // namespace vireo::db
