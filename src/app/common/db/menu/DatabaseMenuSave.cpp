/*
 * Converts the menu record to and from its packed save form. writeSavedForm emits the newest
 * layout field by field through Writer; readSavedForm takes the same fields in the same order
 * through Reader, leaving out the blocks that the save's version and revision did not have.
 * Neither cursor checks bounds, so the capacity test and savedSize must hold before the first byte
 * moves. serialize and deserialize wrap the two with a temporary buffer, and both directions fold
 * sixteen monster book entries into others.
 */
#include <app/common/db/menu/DatabaseMenu.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "DatabaseMenuLocal.h"

namespace vireo::db {
namespace {
// Saves without a separate long text keep it in these bytes. The space stays in the layout, zeroed
// on writing, so that what follows keeps its offset.
constexpr std::int32_t kOldTextBytes = 61;

// The fixed part: items 1 to 12 and 17.
constexpr std::int32_t kFixedBytes =
    8 + 256 + 8 + 5632 + 132 + 136 + 20 + 200 + 2114 + 272 + (kNicknameSize + kOldTextBytes) + 31280 + 48;

// Pairs of source and target entry. No target is also a source, so the order of the folds does not
// matter.
const std::int32_t kFolds[16][2] = {{123, 95},  {124, 96},  {139, 97},  {140, 98},  {141, 99},  {142, 100},
                                    {143, 101}, {144, 102}, {145, 103}, {146, 104}, {147, 105}, {148, 106},
                                    {149, 107}, {150, 108}, {151, 109}, {152, 110}};

// A bare cursor that stores the high byte first whatever the host's byte order: 0x1234 becomes 12
// 34. It does not know where the buffer ends.
class Writer {
public:
    explicit Writer(std::uint8_t* p) : p_(p) {}
    void u8(std::uint8_t v) { *p_++ = v; }
    void u16(std::uint16_t v) {
        u8(std::uint8_t(v >> 8));
        u8(std::uint8_t(v));
    }
    void u32(std::uint32_t v) {
        u16(std::uint16_t(v >> 16));
        u16(std::uint16_t(v));
    }
    void u64(std::uint64_t v) {
        u32(std::uint32_t(v >> 32));
        u32(std::uint32_t(v));
    }
    void real(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void words(const std::uint32_t* w, std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i) u32(w[i]);
    }
    void bytes(const void* b, std::int32_t n) {
        std::memcpy(p_, b, std::size_t(n));
        p_ += n;
    }
    void zeros(std::int32_t n) {
        std::memset(p_, 0, std::size_t(n));
        p_ += n;
    }
    // The cursor moves by kSaveSize however short the name is, so names keep a constant width in
    // the save.
    void name(const FixedName& n) {
        FixedName::encodeForSave(n, p_);
        p_ += FixedName::kSaveSize;
    }
    std::uint8_t* at() const { return p_; }

private:
    std::uint8_t* p_;
};

// Reads within a length the caller has checked against savedSize.
class Reader {
public:
    explicit Reader(const std::uint8_t* p) : p_(p) {}
    std::uint8_t u8() { return *p_++; }
    std::uint16_t u16() {
        // The high byte is read in its own statement because C++ does not fix the order in which
        // the operands of | are evaluated; with both calls in one expression the bytes could swap.
        // u32 and u64 need the same split.
        const std::uint16_t hi = u8();
        return std::uint16_t(hi << 8 | u8());
    }
    std::uint32_t u32() {
        const std::uint32_t hi = u16();
        return hi << 16 | u16();
    }
    std::uint64_t u64() {
        const std::uint64_t hi = u32();
        return hi << 32 | u32();
    }
    float real() {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    void words(std::uint32_t* w, std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i) w[i] = u32();
    }
    void bytes(void* b, std::int32_t n) {
        std::memcpy(b, p_, std::size_t(n));
        p_ += n;
    }
    // The saved form holds 16 characters; a name keeps 15, so the 16th is cut.
    FixedName name() {
        FixedName n = FixedName::decodeForSave(p_);
        n.chars[FixedName::kMaxLength] = 0;
        p_ += FixedName::kSaveSize;
        return n;
    }

private:
    const std::uint8_t* p_;
};

// Both numbers must reach far enough: a version below kMenuSectionVersion has none of the revision
// blocks, however high its revision.
bool hasRevision(std::uint32_t version, std::uint32_t revision, std::uint32_t needed) {
    return version >= std::uint32_t(kMenuSectionVersion) && revision >= needed;
}

// Cuts a text read from a save at its last byte.
void terminate(char* text, std::int32_t size) {
    text[size - 1] = 0;
}
}  // namespace

// Each step must agree in revision and size with the matching has() test in readSavedForm, or
// Reader falls out of step with the buffer. Revision 9 adds no bytes and so has no step. A
// revision 3 save needs the fixed part, the long text, 32 bytes of shop bits and the 8-byte
// feature mask.
std::int32_t DatabaseMenu::savedSize(std::uint32_t version, std::uint32_t revision) {
    std::int32_t n = kFixedBytes;
    if (hasRevision(version, revision, 1)) n += kLongTextSize;
    if (hasRevision(version, revision, 2)) n += 32;
    if (hasRevision(version, revision, 3)) n += 8;
    if (hasRevision(version, revision, 4)) n += 2 * kRecordHighCount;
    // The extra byte is the short text's language; the one at revision 7 is the long text's.
    if (hasRevision(version, revision, 5)) n += kShortTextSize + 1;
    if (hasRevision(version, revision, 7)) n += kNicknameLanguages * kNicknameSize + 1;
    if (hasRevision(version, revision, 8)) n += FixedName::kSaveSize;
    if (hasRevision(version, revision, 10)) n += kMarkedNameCount * std::int32_t(FixedName::kSaveSize);
    if (hasRevision(version, revision, 14)) n += 4 + kMenuStateHighWords * 4;
    return n;
}

// Merging by OR and maximum leaves the source alone and changes nothing when repeated, so it can
// run on every save and load. Masks 0x5 and 0x3 give 0x7; kill counts 12 and 30 give 30, not 42.
void DatabaseMenu::foldMonsterBook() {
    MenuData& m = *data_;
    for (const auto& fold : kFolds) {
        const std::int32_t s = fold[0], t = fold[1];
        m.monsterMask[t] |= m.monsterMask[s];
        m.monsterLevel[t] = std::max(m.monsterLevel[t], m.monsterLevel[s]);
        m.killCount[t] = std::max(m.killCount[t], m.killCount[s]);
    }
}

// Returns the number of bytes written, or -1 before anything is changed. The fold alters the live
// record, not just the saved bytes.
std::int32_t DatabaseMenu::writeSavedForm(std::uint8_t* out, std::int32_t capacity) {
    if (out == nullptr || capacity < kMenuSectionSize) return -1;
    foldMonsterBook();
    const MenuData& m = *data_;
    Writer w(out);
    w.u32(m.menuFlags);
    w.u32(m.menuWords[0]);
    for (std::int32_t k = 0; k < kClipCategories; ++k) {
        w.words(m.clipUnlocked[k], 2);
        w.words(m.clipRead[k], 2);
    }
    // Words 8 and 9 of wordsB are stored here, apart from words 0 to 7 near the end; the reader
    // makes the same split.
    w.u32(m.wordsB[8]);
    w.u32(m.wordsB[9]);
    // An entry takes 8 + 1 + 2 = 11 bytes; the 5632 in kFixedBytes covers 512 of them.
    for (std::int32_t i = 0; i < kMonsterBookSize; ++i) {
        w.u64(m.monsterMask[i]);
        w.u8(m.monsterLevel[i]);
        w.u16(m.killCount[i]);
    }
    w.words(m.monsterSeen, 16);
    w.words(m.monsterSecond, 16);
    w.u32(std::uint32_t(m.completedCount));
    w.words(m.postReceived, 8);
    w.words(m.postRead, 8);
    w.bytes(m.slotBytes, 8);
    w.words(m.unlockBitsA, 8);
    w.words(m.unlockBitsB, 8);
    w.u32(m.storyBits);
    w.u32(m.menuWords[1]);
    w.u32(m.menuWords[2]);
    w.words(m.flagWords, 2);
    w.words(m.questTables, 50);
    w.bytes(m.questFlags, kQuestFlagBytes);
    for (std::uint16_t order : m.questOrder) w.u16(order);
    w.words(m.counterBits, 2);
    w.words(m.counterGroups, 48);
    w.u64(m.counterMask);
    w.words(m.useCounters, 16);
    // The fixed part has room for one nickname, the current language's; the whole table follows
    // further down.
    w.bytes(m.nicknames[menuLanguageIndex()], kNicknameSize);
    w.zeros(kOldTextBytes);
    for (const auto& challenge : m.challengeRecords)
        for (const auto& tier : challenge)
            for (const auto& entry : tier)
                for (float v : entry) w.real(v);
    w.words(m.challengeBits, 60);
    for (const auto& best : m.bestRecords)
        for (float v : best) w.real(v);
    w.bytes(m.challengeBytes, kChallengeCount);
    w.bytes(m.longText, kLongTextSize);
    w.words(m.shopUnlocked, 8);
    w.u64(m.featureMask);
    for (std::uint16_t v : m.recordHigh) w.u16(v);
    w.bytes(m.shortText, kShortTextSize);
    w.u8(m.shortTextLanguage);
    w.bytes(m.nicknames, kNicknameLanguages * kNicknameSize);
    w.u8(m.longTextLanguage);
    w.name(m.targetName);
    for (const FixedName& n : m.markedNames) w.name(n);
    // These twelve words are the last 48 bytes of the fixed part, although revision blocks come
    // before them. Only the revision 14 block lies behind them.
    w.words(m.wordsA, 4);
    w.words(m.wordsB, 8);
    w.u32(m.stateWord0);
    w.words(m.stateWordsHigh, kMenuStateHighWords);
    return std::int32_t(w.at() - out);
}

// False leaves the record untouched. A buffer longer than needed is accepted and its surplus
// ignored.
bool DatabaseMenu::readSavedForm(const std::uint8_t* in, std::int32_t size, std::uint32_t version,
                                 std::uint32_t revision) {
    const std::int32_t needed = savedSize(version, revision);
    if (in == nullptr || size < needed) {
        reportDebugError(nullptr, kMenuSource, __LINE__, kRolePlannerOrProgrammer,
                         "Menu: %d bytes for version %u revision %u, %d expected; not read", size, version,
                         revision, needed);
        return false;
    }
    // Read into a copy so that the record changes only as a whole.
    auto copy = std::make_unique<MenuData>(*data_);
    // The copy starts from the live record, so a field that is neither read nor reset keeps its
    // present value. Before revision 7 this applies to the nicknames of the other languages.
    MenuData& m = *copy;
    const auto has = [&](std::uint32_t r) { return hasRevision(version, revision, r); };
    Reader r(in);
    m.menuFlags = r.u32();
    m.menuWords[0] = r.u32();
    for (std::int32_t k = 0; k < kClipCategories; ++k) {
        r.words(m.clipUnlocked[k], 2);
        r.words(m.clipRead[k], 2);
    }
    m.wordsB[8] = r.u32();
    m.wordsB[9] = r.u32();
    for (std::int32_t i = 0; i < kMonsterBookSize; ++i) {
        m.monsterMask[i] = r.u64();
        m.monsterLevel[i] = r.u8();
        m.killCount[i] = r.u16();
    }
    r.words(m.monsterSeen, 16);
    r.words(m.monsterSecond, 16);
    m.completedCount = std::int32_t(r.u32());
    r.words(m.postReceived, 8);
    r.words(m.postRead, 8);
    r.bytes(m.slotBytes, 8);
    r.words(m.unlockBitsA, 8);
    r.words(m.unlockBitsB, 8);
    m.storyBits = r.u32();
    m.menuWords[1] = r.u32();
    m.menuWords[2] = r.u32();
    r.words(m.flagWords, 2);
    r.words(m.questTables, 50);
    r.bytes(m.questFlags, kQuestFlagBytes);
    for (std::uint16_t& order : m.questOrder) order = r.u16();
    r.words(m.counterBits, 2);
    r.words(m.counterGroups, 48);
    m.counterMask = r.u64();
    r.words(m.useCounters, 16);
    const std::int32_t language = menuLanguageIndex();
    r.bytes(m.nicknames[language], kNicknameSize);
    // Read even when it goes unused, to move the cursor past its bytes.
    char oldText[kOldTextBytes];
    r.bytes(oldText, kOldTextBytes);
    for (auto& challenge : m.challengeRecords)
        for (auto& tier : challenge)
            for (auto& entry : tier)
                for (float& v : entry) v = r.real();
    r.words(m.challengeBits, 60);
    for (auto& best : m.bestRecords)
        for (float& v : best) v = r.real();
    r.bytes(m.challengeBytes, kChallengeCount);

    // The old text fills only the first 61 bytes, so the array is cleared beforehand.
    std::memset(m.longText, 0, kLongTextSize);
    if (has(1))
        r.bytes(m.longText, kLongTextSize);
    else
        std::memcpy(m.longText, oldText, kOldTextBytes);
    if (has(2))
        r.words(m.shopUnlocked, 8);
    else
        std::memset(m.shopUnlocked, 0, sizeof m.shopUnlocked);
    m.featureMask = has(3) ? r.u64() : 0;
    for (std::uint16_t& v : m.recordHigh) v = has(4) ? r.u16() : 0;
    std::memset(m.shortText, 0, kShortTextSize);
    m.shortTextLanguage = kNoLanguage;
    if (has(5)) {
        r.bytes(m.shortText, kShortTextSize);
        m.shortTextLanguage = r.u8();
    }
    // The long text must be terminated before its emptiness is judged.
    terminate(m.longText, kLongTextSize);
    // The full table overwrites the single nickname read earlier. Without a stored language, a
    // non-empty long text is taken to be in the current one.
    if (has(7)) {
        r.bytes(m.nicknames, kNicknameLanguages * kNicknameSize);
        m.longTextLanguage = r.u8();
    } else {
        m.longTextLanguage = m.longText[0] != 0 ? std::uint8_t(language) : kNoLanguage;
    }
    m.targetName = has(8) ? r.name() : FixedName{};
    for (FixedName& n : m.markedNames) n = has(10) ? r.name() : FixedName{};
    r.words(m.wordsA, 4);
    r.words(m.wordsB, 8);
    if (has(14)) {
        m.stateWord0 = r.u32();
        r.words(m.stateWordsHigh, kMenuStateHighWords);
    } else {
        // Earlier revisions kept menu-state word 0 in the first menu word.
        m.stateWord0 = m.menuWords[0];
        std::memset(m.stateWordsHigh, 0, sizeof m.stateWordsHigh);
    }
    // Revision 9 is where slots 5 to 7 get values of their own; below it they repeat slot 0. The
    // test is for the exact version, so a lower version keeps its bytes as read.
    if (version == std::uint32_t(kMenuSectionVersion) && revision < 9)
        m.slotBytes[5] = m.slotBytes[6] = m.slotBytes[7] = m.slotBytes[0];

    for (auto& nickname : m.nicknames) terminate(nickname, kNicknameSize);
    terminate(m.shortText, kShortTextSize);
    *data_ = m;
    // The fold works on data_, so it has to follow the assignment.
    foldMonsterBook();
    return true;
}

// The buffer has exactly the capacity writeSavedForm asks for, so its -1 cannot reach write.
void DatabaseMenu::serialize() {
    auto bytes = std::make_unique<std::uint8_t[]>(kMenuSectionSize);
    write(bytes.get(), writeSavedForm(bytes.get(), kMenuSectionSize));
}

void DatabaseMenu::deserialize() {
    // The remainder is clamped between 0 and one section. If it is shorter than the layout needs,
    // readSavedForm refuses it and the record keeps its values.
    const std::int32_t size = std::max(0, std::min(kMenuSectionSize, getCapacity() - getReadPos()));
    auto bytes = std::make_unique<std::uint8_t[]>(std::size_t(kMenuSectionSize));
    read(bytes.get(), size);
    readSavedForm(bytes.get(), size, getLoadedVersion(), getLoadedRevision());
}

}  // namespace vireo::db
