/*
 * Answers queries about monsters and shops by joining read-only sheet rows with progress kept per
 * save index. A monster name goes through findRow to a row, whose u9SaveIndex then addresses the
 * functions ending in At. Kill counts and the extinction states go through resolveRow instead, so
 * an alias shares them with its target, while level, mask and seen state stay with the named row.
 * Shops come as a base row plus dated versions that name it in sBaseId, and one saved bit per shop
 * serves as both unlocked and visited. Story monsters are bits in a single word of the menu
 * record.
 */
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/field/FieldApi.h>
#include <util/lib_gf/WorldTime.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>

#include "DatabaseMenuLocal.h"
#include <app/common/db/resident/DatasheetRef.h>

namespace vireo::db {
namespace {
constexpr std::int32_t kSheetStoryMonster = 102;
constexpr std::uint32_t kRetiredRace = 0x4c;
constexpr unsigned char kFirstPrefix = 120;

// Shared by the whole module. Either callback may be null, so setKillCount tests each one before
// calling it.
MonsterBookObserver gObserver;

using MonsterBook = DatasheetRef<ds::schema::kMonsterBookFields>;
using Shops = DatasheetRef<ds::schema::kShopFields>;
#define MB(name) fieldIndex(ds::schema::kMonsterBookFields, name)
#define SH(name) fieldIndex(ds::schema::kShopFields, name)
using Story = SheetReader<ds::schema::kStoryMonsterFields, kSheetStoryMonster>;

// The cast matters where char is signed: a byte of 128 or more would turn negative and fail the
// test.
bool isPrefixed(const FixedName& name) {
    return static_cast<unsigned char>(name.chars[0]) >= kFirstPrefix;
}

// A stored name as it reads: a prefixed one without its first character.
FixedName readingOf(const FixedName& stored) {
    return isPrefixed(stored) ? FixedName::fromText(stored.chars + 1) : stored;
}

// Retired rows stay in the sheet but are hidden from lookups by name and from the book counts.
// Lookups by index still return them.
bool retired(const std::uint8_t* row) {
    return MonsterBook::u(row, MB("u7NewRace")) == kRetiredRace;
}

// Null, empty and unknown names, and a sheet that is not ok, all end as null, so callers need only
// one test. The filter lets the prefix search pass over retired rows.
const std::uint8_t* findRow(const MonsterBook& book, const FixedName* spec) {
    if (!book.ok() || spec == nullptr || spec->isEmpty()) return nullptr;
    return book.findRecordWithPrefixes(*spec, [](const std::uint8_t* row) { return !retired(row); });
}

// Accepts null so that a failed lookup can be passed straight in; -1 then means no row throughout
// the monster functions.
std::int32_t indexOf(const std::uint8_t* row) {
    return row != nullptr ? std::int32_t(MonsterBook::u(row, MB("u9SaveIndex"))) : -1;
}

// Follows one alias step only; an alias on the target is not looked at. If the target is missing
// or retired, the named row itself is used, so an existing name never resolves to null.
const std::uint8_t* resolveRow(const MonsterBook& book, const FixedName* spec) {
    const std::uint8_t* row = findRow(book, spec);
    if (row == nullptr) return nullptr;
    const FixedName alias = book.text(row, MB("sAliasSpec"));
    const std::uint8_t* target = alias.isEmpty() ? nullptr : findRow(book, &alias);
    return target != nullptr ? target : row;
}

// The resolved row's index, -1 without the record or the row.
std::int32_t resolvedIndex(const FixedName* spec) {
    if (DatabaseMenu::instance() == nullptr) return -1;
    MonsterBook book("r_monsbk");
    return indexOf(resolveRow(book, spec));
}

// A snapshot taken when speciesOf runs. Later writes to the kill count do not show in it, which
// setKillCount relies on to compare old with new. An extinct value of 0 means the species cannot
// die out.
struct Species {
    std::int32_t index;
    std::int32_t kills;
    std::int32_t extinct;
};
// Callers check the row for null first.
Species speciesOf(const std::uint8_t* row) {
    const std::int32_t index = indexOf(row);
    return {index, getKillCountAt(index), std::int32_t(MonsterBook::u(row, MB("u16ExtinctCount")))};
}

// The last survivor's row; null when unset or unknown.
const std::uint8_t* lastOne(const MonsterBook& book, const std::uint8_t* row) {
    const FixedName last = book.text(row, MB("sLastOneSpec"));
    return last.isEmpty() ? nullptr : findRow(book, &last);
}

// The zero test comes first because otherwise a species without a threshold would count as extinct
// at 0 kills.
bool extinct(const Species& s) {
    return s.extinct != 0 && s.kills >= s.extinct;
}
}  // namespace

// Keeps a copy of the struct and replaces the previous observer; there is no list of them.
void setMonsterBookObserver(const MonsterBookObserver& observer) {
    gObserver = observer;
}

const std::uint8_t* findMonsterBookRow(const FixedName* spec) {
    MonsterBook book("r_monsbk");
    return findRow(book, spec);
}

std::int32_t getMonsterIndex(const FixedName* spec) {
    return indexOf(findMonsterBookRow(spec));
}

// A linear scan, with neither alias nor retired filter. The first row with the index wins, and
// null means that no row has it.
const std::uint8_t* getMonsterBookRowByIndex(std::int32_t index) {
    MonsterBook book("r_monsbk");
    for (std::int32_t i = 0; i < book.count(); ++i)
        if (indexOf(book.row(i)) == index) return book.row(i);
    return nullptr;
}

// Lets callers outside reach the same row that kill counts are stored under.
const std::uint8_t* resolveMonsterBookRow(const FixedName* spec) {
    MonsterBook book("r_monsbk");
    return resolveRow(book, spec);
}

FixedName getMonsterBookAlias(const FixedName* spec) {
    MonsterBook book("r_monsbk");
    const std::uint8_t* row = findRow(book, spec);
    return row != nullptr ? book.text(row, MB("sAliasSpec")) : FixedName();
}

std::int32_t getMonsterCategory(const FixedName* spec) {
    MonsterBook book("r_monsbk");
    const std::uint8_t* row = findRow(book, spec);
    return row != nullptr ? std::int32_t(MonsterBook::u(row, MB("u8Family")) & 0x1FFFu) : 0;
}

// Ranks outside 1 to 3 are folded into 0, the same answer as for an unknown name.
std::int32_t getMonsterClass(const FixedName* spec) {
    MonsterBook book("r_monsbk");
    const std::uint8_t* row = findRow(book, spec);
    const std::int32_t rank = row != nullptr ? std::int32_t(MonsterBook::u(row, MB("u8Rank"))) : 0;
    return rank >= 1 && rank <= 3 ? rank : 0;
}

std::int32_t getMonsterLevel(const FixedName* spec) {
    const std::int32_t i = getMonsterIndex(spec);
    return i >= 0 ? getMonsterLevelAt(i) : 0;
}

void setMonsterLevel(const FixedName* spec, std::int32_t level) {
    const std::int32_t i = getMonsterIndex(spec);
    if (i >= 0) setMonsterLevelAt(i, level);
}

std::uint64_t getMonsterMask(const FixedName* spec) {
    const std::int32_t i = getMonsterIndex(spec);
    return i >= 0 ? getMonsterMaskAt(i) : 0;
}

// All 64 bits must be set; a single clear bit makes this false. An unknown name reads as mask 0
// and so is false too.
bool isAnalysed(const FixedName* spec) { return getMonsterIndex(spec) >= 0 && getMonsterMask(spec) == ~std::uint64_t(0); }

// Null counts as retired, so a failed lookup can be passed in directly.
bool isMonsterBookRowRetired(const std::uint8_t* row) { return row == nullptr || retired(row); }

void setMonsterMask(const FixedName* spec, std::uint32_t high, std::uint32_t low) {
    const std::int32_t i = getMonsterIndex(spec);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
    if (i >= 0) setMonsterMaskAt(i, std::uint64_t(high) << 32 | low);
}

bool isMonsterSeen(const FixedName* spec) {
    const std::int32_t i = getMonsterIndex(spec);
    return i >= 0 && isMonsterSeenAt(i);
}

void setMonsterSeen(const FixedName* spec) {
    const std::int32_t i = getMonsterIndex(spec);
    if (i >= 0) setMonsterSeenAt(i);
}

bool isMonsterSecond(const FixedName* spec) {
    const std::int32_t i = getMonsterIndex(spec);
    return i >= 0 && isMonsterSecondAt(i);
}

// Reads through the alias, as setKillCount writes through it. Using getMonsterIndex here would
// read another slot for an aliased name.
std::int32_t getKillCount(const FixedName* spec) {
    const std::int32_t i = resolvedIndex(spec);
    return i >= 0 ? getKillCountAt(i) : 0;
}

// Takes the new total, not an amount to add. Returns 1 when stored, and 0 without the menu, the
// row or a valid index.
std::int32_t setKillCount(const FixedName* spec, std::int32_t total) {
    if (DatabaseMenu::instance() == nullptr) return 0;
    MonsterBook book("r_monsbk");
    const std::uint8_t* row = resolveRow(book, spec);
    if (row == nullptr) return 0;
    // Must be read before the store below, as both notifications compare the old count with the
    // new one.
    const Species s = speciesOf(row);
    if (s.index < 0 || s.index >= kMonsterBookSize) return reportRange("monster index", s.index), 0;
    // A species that never dies out keeps its whole count.
    const std::int32_t stored = std::clamp(s.extinct != 0 ? std::min(total, s.extinct) : total, 0, 0xFFFF);
    setKillCountAt(s.index, stored);
    // Reports the rise in the requested total, not in the stored value. With threshold 500, old
    // count 498 and total 503, 500 is stored but an increase of 5 is reported. A lower total is
    // stored without a call.
    if (total > s.kills && gObserver.killIncrease != nullptr)
        gObserver.killIncrease(*spec, s.index, total - s.kills);
    // Fires only when the count crosses the threshold: 498 to 500 of 500 does, setting 500 again
    // does not. The callback gets the caller's name with the resolved row's index.
    if (s.extinct != 0 && s.kills < s.extinct && stored >= s.extinct && gObserver.extinction != nullptr)
        gObserver.extinction(*spec, s.index);
    return 1;
}

// Reads the named row without following its alias, unlike the kill count. 0 stands for both an
// unknown name and a species that cannot die out.
std::int32_t getExtinctThreshold(const FixedName* spec) {
    MonsterBook book("r_monsbk");
    const std::uint8_t* row = findRow(book, spec);
    return row != nullptr ? std::int32_t(MonsterBook::u(row, MB("u16ExtinctCount"))) : 0;
}

FixedName getLastOneSpec(const FixedName* spec) {
    MonsterBook book("r_monsbk");
    const std::uint8_t* row = findRow(book, spec);
    return row != nullptr ? book.text(row, MB("sLastOneSpec")) : FixedName{};
}

// Returns 0 without menu or row, 1 while the species lives or has no threshold, 2 when it has
// reached its threshold but its last survivor has not, and 3 when it is gone. Names and count are
// written only for 3, and only if both pointers are given; names must have room for
// kExtinctNameCount entries.
std::int32_t getExtinctState(const FixedName* spec, FixedName* names, std::int32_t* count) {
    if (DatabaseMenu::instance() == nullptr) return 0;
    MonsterBook book("r_monsbk");
    const std::uint8_t* row = resolveRow(book, spec);
    if (row == nullptr) return 0;
    const Species s = speciesOf(row);
    if (s.extinct == 0) return 1;
    const std::uint8_t* last = lastOne(book, row);
    // An extinct last survivor settles the matter as 3, even if the species' own kills are below
    // its threshold. Without a last survivor, the species' own count decides.
    if (last == nullptr || !extinct(speciesOf(last))) {
        if (s.kills < s.extinct) return 1;
        if (last != nullptr) return 2;
    }
    if (names != nullptr && count != nullptr) {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < book.count(); ++i) {
            const std::uint8_t* r = book.row(i);
            // Rows that name an original are left out, as are retired ones.
            if (retired(r) || !book.text(r, MB("sOriginalSpec")).isEmpty()) continue;
            const FixedName stored = book.rowName(i);
            // Compares with the name the caller passed, not the resolved one. Both the plain row
            // and its prefixed forms match, and the stored name goes out with its prefix intact.
            if (readingOf(stored) != *spec) continue;
            // Tested before the write, so a match beyond the capacity is reported and dropped
            // instead of overrunning names.
            if (n == kExtinctNameCount) {
                reportDebugError(
                    nullptr, kMenuSource, __LINE__, kRoleBattlePlanner,
                    "1種でひょうじする絶滅名の数が想定以上です。プログラマに増やしてもらってください。");
                break;
            }
            names[n++] = stored;
        }
        // Guarantees at least one name for state 3, for example when an alias was passed and no
        // listed row reads like it.
        if (n == 0) names[n++] = *spec;
        *count = n;
    }
    return 3;
}

// Returns 0 when nothing can run out, 1 while plenty remain, 2 when few or only the last survivor
// remain, and 3 when none do. A species without a threshold gives 0 here but 1 in getExtinctState.
std::int32_t getRemainState(const FixedName* spec) {
    if (DatabaseMenu::instance() == nullptr) return 0;
    MonsterBook book("r_monsbk");
    const std::uint8_t* row = resolveRow(book, spec);
    if (row == nullptr) return 0;
    const Species s = speciesOf(row);
    if (s.extinct == 0) return 0;
    const std::uint8_t* last = lastOne(book, row);
    if (last != nullptr && extinct(speciesOf(last))) return 3;
    // With threshold 100 and few-limit 10, 85 kills leave 15 and give 1, while 90 leave 10 and
    // give 2. At 100 kills the answer is 2 if a last survivor is still alive, otherwise 3.
    if (s.extinct - s.kills > std::int32_t(MonsterBook::u(row, MB("u16FewThreshold")))) return 1;
    if (s.kills < s.extinct || last != nullptr) return 2;
    return 3;
}

// Judges the row holding this index by its own count and threshold; neither alias nor last
// survivor is considered.
bool isMonsterExtinct(std::int32_t index) {
    if (DatabaseMenu::instance() == nullptr || index < 0 || index >= kMonsterBookSize) return false;
    const std::uint8_t* row = getMonsterBookRowByIndex(index);
    return row != nullptr && extinct(speciesOf(row));
}

namespace {
template <class Count>
std::int32_t countBookRows(Count counts) {
    MonsterBook book("r_monsbk");
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < book.count(); ++i) {
        // Stops at the first prefixed name instead of skipping it, so the count depends on the
        // sheet keeping its prefixed rows after all plain ones.
        if (isPrefixed(book.rowName(i))) break;
        const std::uint8_t* row = book.row(i);
        if (!retired(row) && counts(row)) ++n;
    }
    return n;
}
}  // namespace

std::int32_t getMonsterBookRowCount() {
    if (DatabaseMenu::instance() == nullptr) return 0;
    return countBookRows([](const std::uint8_t*) { return true; });
}

// Unlike the counts, this scan also covers prefixed rows, and it applies no retired filter.
bool hasUnviewedMonsterOfType(std::int32_t type) {
    if (DatabaseMenu::instance() == nullptr) return false;
    MonsterBook book("r_monsbk");
    for (std::int32_t i = 0; i < book.count(); ++i) {
        const std::uint8_t* row = book.row(i);
        if (row == nullptr || std::int32_t(MonsterBook::u(row, MB("u7NewRace"))) != type) continue;
        const std::int32_t index = indexOf(row);
        if (index < 0 || index >= kMonsterBookSize) continue;
        // A nonzero mask marks an entry as registered, so this finds one that is registered but
        // not yet seen.
        if (getMonsterMaskAt(index) != 0 && !isMonsterSeenAt(index)) return true;
    }
    return false;
}

std::int32_t getRegisteredMonsterCount() {
    if (DatabaseMenu::instance() == nullptr) return 0;
    return countBookRows([](const std::uint8_t* row) {
        const std::int32_t i = indexOf(row);
        return i >= 0 && i < kMonsterBookSize && getMonsterMaskAt(i) != 0;
    });
}

namespace {
// Gives -1 for a null or unknown name and for a bit that would not fit the 32-bit word, where the
// callers' shifts would be undefined.
std::int32_t storyBit(const FixedName* name) {
    const std::uint8_t* row = name != nullptr ? findResidentRow(kSheetStoryMonster, *name) : nullptr;
    if (row == nullptr) return -1;
    const std::uint32_t bit = Story::u(row, fieldIndex(ds::schema::kStoryMonsterFields, "u4Index"));
    return bit < 32 ? std::int32_t(bit) : -1;
}
}  // namespace

// Three-valued: 1 set, 0 clear, -1 when it cannot be told. Do not use the result as a bool, since
// -1 tests as true.
std::int32_t isStoryMonster(const FixedName* name) {
    DatabaseMenu* menu = DatabaseMenu::instance();
    const std::int32_t bit = storyBit(name);
    if (menu == nullptr || bit < 0) return -1;
    return std::int32_t(menu->data().storyBits >> bit & 1u);
}

void setStoryMonster(const FixedName* name) {
    DatabaseMenu* menu = DatabaseMenu::instance();
    const std::int32_t bit = storyBit(name);
    if (menu != nullptr && bit >= 0) menu->data().storyBits |= 1u << bit;
}

// Shops.

namespace {
std::uint32_t dayOf(const std::uint8_t* row) {
    return Shops::u(row, SH("u4Day"));
}

// Among the versions of base (day not 0), the latest whose day passes accept; -1 when none.
template <class Accept>
std::int32_t latestVersion(const Shops& shops, const FixedName& base, Accept accept) {
    std::int32_t best = -1;
    std::uint32_t bestDay = 0;
    for (std::int32_t i = 0; i < shops.count(); ++i) {
        const std::uint8_t* row = shops.row(i);
        const std::uint32_t day = dayOf(row);
        if (day == 0 || shops.text(row, SH("sBaseId")) != base || !accept(day)) continue;
        // Of two versions with the same day, the earlier row is kept. With days 3, 7 and 12 and a
        // limit of 9, the row for day 7 wins.
        if (best < 0 || day > bestDay) best = i, bestDay = day;
    }
    return best;
}

const std::size_t kLabels[32] = {
    SH("sItemLabel1"),  SH("sItemLabel2"),  SH("sItemLabel3"),  SH("sItemLabel4"),  SH("sItemLabel5"),
    SH("sItemLabel6"),  SH("sItemLabel7"),  SH("sItemLabel8"),  SH("sItemLabel9"),  SH("sItemLabel10"),
    SH("sItemLabel11"), SH("sItemLabel12"), SH("sItemLabel13"), SH("sItemLabel14"), SH("sItemLabel15"),
    SH("sItemLabel16"), SH("sItemLabel17"), SH("sItemLabel18"), SH("sItemLabel19"), SH("sItemLabel20"),
    SH("sItemLabel21"), SH("sItemLabel22"), SH("sItemLabel23"), SH("sItemLabel24"), SH("sItemLabel25"),
    SH("sItemLabel26"), SH("sItemLabel27"), SH("sItemLabel28"), SH("sItemLabel29"), SH("sItemLabel30"),
    SH("sItemLabel31"), SH("sItemLabel32")};
// Flags are reached by adding the slot number to this index, so the 32 flag fields must stay
// consecutive and in order in the schema. The labels are looked up by name, one by one.
const std::size_t kFirstFlag = SH("u2ItemFlag1");
}  // namespace

// The result is cleared before base is read, so out and base must not be the same object. With no
// version in force yet, the base name itself is returned, without checking that it is in the
// sheet.
FixedName* getCurrentShopVersion(FixedName* out, const FixedName* base) {
    *out = FixedName{};
    if (base == nullptr) return out;
    Shops shops("r_shop");
    const std::uint64_t now = vireo::field::api::GetWorldTime();
    const std::int32_t best = latestVersion(shops, *base, [&](std::uint32_t day) {
        // A version takes over at 6:00 on its day, not at midnight: one for day 10 is not yet
        // current at 5:59 that morning.
        return Gf::WorldTime::fromDayHourMinuteSecond(day, 6, 0, 0) <= now;
    });
    *out = best >= 0 ? shops.rowName(best) : *base;
    return out;
}

// For versions of days 3, 7 and 12, the one of day 7 gives day 3, and day 3 gives the base. A base
// shop or unknown name gives an empty name. As above, out must not be the input object.
FixedName* getPreviousShopVersion(FixedName* out, const FixedName* shop) {
    *out = FixedName{};
    Shops shops("r_shop");
    const std::uint8_t* row = shop != nullptr ? shops.find(*shop) : nullptr;
    if (row == nullptr) return out;
    const FixedName base = shops.text(row, SH("sBaseId"));
    if (base.isEmpty()) return out;
    const std::uint32_t own = dayOf(row);
    const std::int32_t best = latestVersion(shops, base, [&](std::uint32_t day) { return day < own; });
    *out = best >= 0 ? shops.rowName(best) : base;
    return out;
}

// A shop without a base is always open once the menu exists, and so is an unknown one; only dated
// versions consult the saved bit.
bool isShopUnlocked(const FixedName* shop) {
    if (DatabaseMenu::instance() == nullptr) return false;
    Shops shops("r_shop");
    const std::uint8_t* row = shop != nullptr ? shops.find(*shop) : nullptr;
    if (row == nullptr || shops.text(row, SH("sBaseId")).isEmpty()) return true;
    return isShopUnlockedAt(std::int32_t(Shops::u(row, SH("u8SaveIndex"))));
}

// Reads the same bit as isShopUnlocked, but for base shops as well, and answers true rather than
// false without the menu.
bool isShopVisited(const FixedName* shop) {
    if (DatabaseMenu::instance() == nullptr) return true;
    Shops shops("r_shop");
    const std::uint8_t* row = shop != nullptr ? shops.find(*shop) : nullptr;
    return row == nullptr || isShopUnlockedAt(std::int32_t(Shops::u(row, SH("u8SaveIndex"))));
}

void setShopVisited(const FixedName* shop) { setShopUnlocked(shop, true); }

void setShopUnlocked(const FixedName* shop, bool on) {
    Shops shops("r_shop");
    const std::uint8_t* row = shop != nullptr ? shops.find(*shop) : nullptr;
    if (row != nullptr) setShopUnlockedAt(std::int32_t(Shops::u(row, SH("u8SaveIndex"))), on);
}

bool shopSells(const FixedName* shop, const FixedName* item) {
    Shops shops("r_shop");
    const std::uint8_t* row = shop != nullptr ? shops.find(*shop) : nullptr;
    // An empty item must be refused, because it would match the empty label of an unfilled slot.
    if (row == nullptr || item == nullptr || item->isEmpty()) return false;
    for (std::size_t label : kLabels)
        if (shops.text(row, label) == *item) return true;
    return false;
}

// New means that the version is not yet unlocked and the one before it lacked the item. As
// visiting sets the unlock bit, nothing there is new afterwards. Whether this shop sells the item
// at all is left to the caller.
bool isShopItemNew(const FixedName* shop, const FixedName* item) {
    if (DatabaseMenu::instance() == nullptr || item == nullptr || item->isEmpty() || isShopUnlocked(shop))
        return false;
    FixedName previous;
    getPreviousShopVersion(&previous, shop);
    return !previous.isEmpty() && !shopSells(&previous, item);
}

// Slots count from 0, so index 0 reads sItemLabel1 and 31 reads sItemLabel32. Anything outside
// gives an empty name.
FixedName* getShopItemLabel(FixedName* out, const std::uint8_t* shopRow, std::int32_t index) {
    *out = FixedName{};
    Shops shops("r_shop");
    if (shopRow != nullptr && shops.ok() && index >= 0 && index < 32)
        *out = shops.text(shopRow, kLabels[index]);
    return out;
}

std::int32_t getShopItemFlag(const std::uint8_t* shopRow, std::int32_t index) {
    if (shopRow == nullptr || index < 0 || index >= 32) return 0;
    return std::int32_t(Shops::u(shopRow, kFirstFlag + std::size_t(index)));
}

const std::uint8_t* findShopRow(const FixedName* shop) {
    Shops shops("r_shop");
    return shop != nullptr ? shops.find(*shop) : nullptr;
}

FixedName getShopNameTextId(const FixedName* shop) {
    Shops shops("r_shop");
    const std::uint8_t* row = shop != nullptr ? shops.find(*shop) : nullptr;
    return row != nullptr ? shops.text(row, SH("sShopNameStrId")) : FixedName{};
}

std::int32_t getShopKind(const std::uint8_t* shopRow) {
    return shopRow != nullptr ? std::int32_t(Shops::u(shopRow, SH("u3Category"))) : 0;
}

// Orders by category, then by name. The caller's array needs room for up to kShopListCapacity
// names; rows beyond that are dropped in sheet order, before sorting.
std::int32_t listShopsSorted(FixedName* out) {
    Shops shops("r_shop");
    struct Entry {
        std::uint32_t category;
        FixedName name;
    };
    Entry entries[kShopListCapacity];
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < shops.count() && n < kShopListCapacity; ++i)
        entries[n++] = {Shops::u(shops.row(i), SH("u3Category")), shops.rowName(i)};
    std::stable_sort(entries, entries + n, [](const Entry& a, const Entry& b) {
        if (a.category != b.category) return a.category < b.category;
        return FixedName::compare(a.name, b.name) < 0;
    });
    for (std::int32_t i = 0; i < n; ++i) out[i] = entries[i].name;
    return n;
}

// Returns the length without terminators. "abc" into 8 bytes gives 3, with zeros at 3 and 4.
// "abcdef" into 4 bytes is cut to "abc" with one zero, because the second is written only if it
// fits.
std::size_t copyDoubleTerminated(char* out, std::size_t size, const char* text) {
    if (out == nullptr || size == 0) return 0;
    const std::size_t length = text != nullptr ? strnlen(text, size - 1) : 0;
    std::memcpy(out, text, length);
    out[length] = 0;
    if (length + 1 < size) out[length + 1] = 0;
    return length;
}

}  // namespace vireo::db
