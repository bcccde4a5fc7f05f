/*
 * Lets callers read and write saved party state by row name or plain index. Names are first turned
 * into row numbers through resident datasheets, the rows are checked against table sizes where
 * needed, and the party manager then does the storing. A missing manager or unknown name usually
 * ends in a neutral result instead of a failure. Two pieces of state live here and not in the
 * manager: a single database word, and a map completion table guarded by its own mutex.
 */
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace vireo::db {
namespace {

// These numbers are handed to getResidentDatasheet and must agree with its numbering, or names
// would be looked up in another sheet.
constexpr std::int32_t kSheetZoneList = 24;
constexpr std::int32_t kSheetGateTable = 28;
constexpr std::int32_t kSheetHistory = 29;
constexpr std::int32_t kSheetSearchItem = 30;
constexpr std::int32_t kSheetNoticePoint = 36;

DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}

// Returns -1 for a missing sheet, a sheet without a body, a null or empty name, and whatever the
// search itself reports as not found. A result of 0 or more thus proves that name is not null,
// which later code relies on.
std::int32_t rowIndex(std::int32_t sheetNumber, const FixedName* name) {
    const ds::Datasheet* sheet = getResidentDatasheet(sheetNumber);
    if (sheet == nullptr || name == nullptr || name->isEmpty()) return -1;
    return sheet->hasBody() ? sheet->findIdByName(*name, false) : -1;
}

// The row of a table that holds limit rows; a later row is a sheet fault and is reported.
std::int32_t tableRow(std::int32_t sheetNumber, const FixedName* name, std::int32_t limit, const char* what) {
    const std::int32_t row = rowIndex(sheetNumber, name);
    // A row of -1 passes this test and is returned as it is, without a message. Only a found row
    // gets inside, so name can be read there. The print is capped at 16 characters because a full
    // name may have no terminator.
    if (row >= limit) {
        debugPrintf("[DB] %s row %d of <%.16s> lies outside its table\n", what, row, name->chars);
        return -1;
    }
    return row;
}

}  // namespace

std::int32_t getHistoryRowIndex(const FixedName* name) {
    return rowIndex(kSheetHistory, name);
}

std::int32_t getGateRowIndex(const FixedName* name) {
    return rowIndex(kSheetGateTable, name);
}

// False covers a missing manager and a null name as well as a flag that is off.
bool getEventFlag(const FixedName* name) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && name != nullptr && m->getEventFlag(*name);
}

void setEventFlag(const FixedName* name, std::int32_t on) {
    DatabasePartyManager* m = manager();
    if (m != nullptr && name != nullptr) m->setEventFlag(*name, on != 0);
}

std::int32_t getPartyTableValue(std::int32_t index) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getPartyTableValue(index) : 0;
}

// The row is checked against the table here, but index is passed on unchecked for the manager to
// judge.
void setSearchItemValue(const FixedName* name, std::int32_t index, std::int32_t value) {
    DatabasePartyManager* m = manager();
    if (m == nullptr) return;
    const std::int32_t row = tableRow(kSheetSearchItem, name, kSearchItemRows, "r_searchitem");
    if (row >= 0) m->setSearchItemValue(row, index, value);
}

std::int32_t getSearchItemValue(const FixedName* name, std::int32_t index) {
    const DatabasePartyManager* m = manager();
    if (m == nullptr) return 0;
    // A row past the table is the manager's to report.
    const std::int32_t row = rowIndex(kSheetSearchItem, name);
    return row >= 0 ? m->getSearchItemValue(row, index) : 0;
}

// The name picks the history word and bit picks a position within it. An unknown name changes
// nothing.
void setHistoryBit(const FixedName* name, std::int32_t bit, std::int32_t on) {
    DatabasePartyManager* m = manager();
    if (m == nullptr) return;
    const std::int32_t row = tableRow(kSheetHistory, name, kHistoryWords, "r_annalis");
    if (row >= 0) m->setHistoryBit(row, bit, on != 0);
}

bool testHistoryBit(const FixedName* name, std::int32_t bit) {
    const DatabasePartyManager* m = manager();
    if (m == nullptr) return false;
    const std::int32_t row = tableRow(kSheetHistory, name, kHistoryWords, "r_annalis");
    return row >= 0 && m->testHistoryBit(row, bit);
}

void setHistoryValue(const FixedName* name, std::int32_t value) {
    DatabasePartyManager* m = manager();
    if (m == nullptr) return;
    const std::int32_t row = tableRow(kSheetHistory, name, kHistoryWords, "r_annalis");
    if (row >= 0) m->setHistoryValue(row, value);
}

std::int32_t getHistoryValue(const FixedName* name) {
    const DatabasePartyManager* m = manager();
    if (m == nullptr) return 0;
    const std::int32_t row = tableRow(kSheetHistory, name, kHistoryWords, "r_annalis");
    return row >= 0 ? m->getHistoryValue(row) : 0;
}

bool testGateFlag(const FixedName* name) {
    const DatabasePartyManager* m = manager();
    if (m == nullptr) return false;
    // Unlike the history and search item lookups, a row past this table ends in a fatal error
    // instead of a message and a neutral answer. An unknown name gives -1 and simply reads as
    // false.
    const std::int32_t row = rowIndex(kSheetGateTable, name);
    // The gate table's size is fixed by the saved section: a longer sheet is a build fault.
    if (row >= kGateRows) plat::os::fatal("[DB] r_gatetab row %d of <%.16s> lies outside its table", row, name->chars);
    return row >= 0 && m->testGateFlag(row);
}

namespace {

// The history a notice point belongs to: the text of its row's word 0; empty when the row is
// too short or holds no text.
FixedName noticePointHistory(const FixedName* name) {
    // Reads name without a null check, so it may only be called once rowIndex has found the name.
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetNoticePoint);
    if (sheet == nullptr || !sheet->hasBody()) return FixedName{};
    std::uint32_t size = 0;
    const std::uint8_t* data = sheet->body().findRow(*name, &size);
    // The size check comes first because reading word 0 needs four bytes. That word is not the
    // text itself but the value used to find it in the sheet body.
    return data != nullptr && size >= 4 ? field::toName(sheet->body().text(ds::readRecordWord(data, 0)))
                                        : FixedName{};
}

// The flag's bit, -1 when the name has no row, the alternative is neither 0, 1 nor -1 (the
// phase of the row's history, which must be one of the first five), or the bit lies past the
// table.
std::int32_t noticePointBit(const FixedName* name, std::int32_t alternative) {
    if (alternative < -1 || alternative > 1) return -1;
    const std::int32_t row = rowIndex(kSheetNoticePoint, name);
    if (row < 0) return -1;
    if (alternative == -1) {
        const FixedName history = noticePointHistory(name);
        // An empty history name gives -1 here, so a notice point without a history has no phase
        // and ends up with no bit.
        const std::int32_t index = tableRow(kSheetHistory, &history, kHistoryWords, "r_annalis");
        const DatabasePartyManager* m = manager();
        if (index < 0 || m == nullptr) return -1;
        alternative = m->getHistoryPhase(index);
    }
    // Each row owns two neighbouring bits, one for each alternative. Row 3 uses bit 6 for
    // alternative 0 and bit 7 for alternative 1.
    const std::int32_t bit = row * 2 + alternative;
    if (bit >= kNoticePointFlags) {
        debugPrintf("[DB] r_noticept row %d of <%.16s> lies outside its table\n", row, name->chars);
        return -1;
    }
    return bit;
}

}  // namespace

void setNoticePointFlag(const FixedName* name, std::int32_t on, std::int32_t alternative) {
    DatabasePartyManager* m = manager();
    // The sheets are searched only when there is a manager to hold the flag. Every reason for
    // having no bit arrives as -1, and the call then changes nothing.
    const std::int32_t bit = m != nullptr ? noticePointBit(name, alternative) : -1;
    if (bit >= 0) m->setNoticePointFlag(bit, on != 0);
}

bool testNoticePointFlag(const FixedName* name, std::int32_t alternative) {
    const DatabasePartyManager* m = manager();
    const std::int32_t bit = m != nullptr ? noticePointBit(name, alternative) : -1;
    return bit >= 0 && m->testNoticePointFlag(bit);
}

std::int32_t zoneListIndexOf(std::int32_t zone) {
    char zoneName[FixedName::kSize];
    // The number is padded to at least four digits to match the sheet's row names: zone 12 becomes
    // z0012, while 12345 becomes z12345.
    std::snprintf(zoneName, sizeof zoneName, "z%04d", zone);
    const FixedName name = FixedName::fromText(zoneName);
    return rowIndex(kSheetZoneList, &name);
}

// Works on the current zone only, found anew on each call. Returns 1 when the manager accepted the
// bit, and 0 for a missing manager, an unlisted zone, a row past the table or a refusal.
std::int32_t setZoneBit(std::int32_t bit, std::int32_t on) {
    DatabasePartyManager* m = manager();
    if (m == nullptr) return 0;
    const std::int32_t row = zoneListIndexOf(getCurrentZoneId());
    if (row >= kZoneMaskRows) {
        debugPrintf("[DB] r_zonelist row %d of <z%04d> lies outside its table\n", row, getCurrentZoneId());
        return 0;
    }
    return row >= 0 && m->setZoneMaskBit(row, bit, on != 0) ? 1 : 0;
}

void setKeyedValue(std::int32_t key, std::int32_t value) {
    // Key and value are both cut to 16 bits, so key 65537 reaches the same entry as key 1. The
    // getter cuts its key the same way, which keeps the pair consistent.
    if (DatabasePartyManager* m = manager()) m->setKeyedValue(std::int16_t(key), std::int16_t(value));
}

std::int32_t getKeyedValue(std::int32_t key) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getKeyedValueOf(std::int16_t(key)) : 0;
}

std::uint32_t getContentMask() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getContentMask() : 0;
}

void setContentMask(std::uint32_t value) {
    if (DatabasePartyManager* m = manager()) m->setContentMask(value);
}

void acknowledgeContentMask(std::uint32_t value) {
    if (DatabasePartyManager* m = manager()) m->acknowledgeContentMask(value);
}

bool isContentMaskSeen() {
    const DatabasePartyManager* m = manager();
    // With no manager the answer is true, so callers find nothing left to acknowledge.
    return m == nullptr || m->isContentMaskSeen();
}

std::int32_t setZoneStateWordA(std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setZoneStateWordA(value);
    // The value comes back even when there was no manager to store it, so the result does not
    // confirm a write.
    return value;
}

std::int32_t setZoneStateWordB(std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setZoneStateWordB(value);
    return value;
}

std::int32_t getZoneStateWordA() {
    const DatabasePartyManager* m = manager();
    // A missing manager reads as -1 here, where the party words read as 0.
    return m != nullptr ? m->getZoneStateWordA() : -1;
}

std::int32_t getZoneStateWordB() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getZoneStateWordB() : -1;
}

void setZoneAreaName(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->setZoneAreaName(*name);
}

void setScriptAreaName(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->setScriptAreaName(*name);
}

void setAreaNameOverrideB(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->setAreaNameOverride(1, *name);
}

void setRawValues(const FixedName* a, const FixedName* b) {
    if (DatabasePartyManager* m = manager(); m != nullptr && a != nullptr && b != nullptr) m->setRawValues(*a, *b);
}

void getRawValues(FixedName* a, FixedName* b) {
    const DatabasePartyManager* m = manager();
    if (m != nullptr) {
        m->getRawValues(a, b);
        return;
    }
    // Without a manager the outputs are cleared so that callers do not go on with old contents.
    // Either pointer may be null on this path.
    if (a != nullptr) *a = FixedName{};
    if (b != nullptr) *b = FixedName{};
}

FixedName* getRawName(FixedName* out) {
    const DatabasePartyManager* m = manager();
    if (out != nullptr) *out = m != nullptr ? m->getRawName() : FixedName{};
    return out;
}

// Copies the raw name as terminated text and returns its length without the terminator. A buffer
// of size 8 receives at most 7 characters. A null buffer or a size below 1 returns 0 and writes
// nothing.
std::int32_t getRawNameText(char* out, std::int32_t size) {
    if (out == nullptr || size <= 0) return 0;
    FixedName name{};
    getRawName(&name);
    // Sixteen bytes may hold no terminator: the text stops at 15 characters.
    std::int32_t n = 0;
    // The length limits are tested before the character, so a name that fills all its bytes is not
    // read past its end.
    while (n < std::int32_t(FixedName::kSize) - 1 && n < size - 1 && name.chars[n] != 0) {
        out[n] = name.chars[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

// This overload takes a bit number directly and skips the sheet lookup and row check of the
// overload that takes a name.
void setHistoryBit(std::int32_t bit, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setHistoryBit(bit, on != 0);
}

bool testHistoryBit(std::int32_t bit) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testHistoryBit(bit);
}

std::uint32_t getMemberSlotMask() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getMemberSlotMask() : 0;
}

void setMemberSlotMask(std::uint32_t mask) {
    if (DatabasePartyManager* m = manager()) m->setMemberSlotMask(mask);
}

// Tells whether every slot marked in the mask has a member. An empty mask counts as complete, a
// missing manager does not.
bool isMemberSlotMaskComplete() {
    DatabasePartyManager* m = manager();
    if (m == nullptr) return false;
    const std::uint32_t mask = m->getMemberSlotMask();
    // Slot numbers double as bit numbers, starting at 1. A mask of 18 has bits 1 and 4 set, so
    // slots 1 and 4 must be filled. Bit 0 and bits above 4 are ignored.
    for (std::int32_t slot = 1; slot <= 4; ++slot)
        if ((mask >> slot & 1u) != 0 && m->memberAtSlot(slot) == nullptr) return false;
    return true;
}

namespace {
// Held outside the party manager, so it works without one and is not touched by the functions that
// clear party records.
std::int32_t gDatabaseWord = 0;

std::int32_t setPartyWord(std::int32_t which, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setPartyWord(which, value);
    return value;
}

std::int32_t getPartyWord(std::int32_t which) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getPartyWord(which) : 0;
}
}  // namespace

std::int32_t getPartyCounter(std::int32_t index) {
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->getPartyCounter(index) : 0;
}
void setPartyCounter(std::int32_t index, std::int32_t value) {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->setPartyCounter(index, value);
}

bool isMapBoxExplored(std::int32_t map, std::int32_t layer, std::int32_t box) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr && m->isNaviMapCellRevealed(map, layer, box);
}
bool isMapLayerExplored(std::int32_t map, std::int32_t layer) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr && m->isNaviMapTouched(map, layer);
}

namespace {
// A negative mapId marks a free entry, which is why the default is -1.
struct MapCompletion {
    std::int32_t mapId = -1;
    std::int32_t percent = 0;
};
// Held for the whole search and write, so two threads cannot claim the same free entry.
std::mutex gMapCompletionLock;
MapCompletion gMapCompletion[kMapCompletionEntries];
}  // namespace

// Updates the map's entry or takes the first free one. Returns false for a negative id, which
// would be confused with the free mark, and for a new map when the table is full. Maps already
// listed can still be updated then.
bool recordMapCompletion(std::int32_t mapId, std::int32_t percent) {
    if (mapId < 0) return false;
    std::lock_guard<std::mutex> hold(gMapCompletionLock);
    MapCompletion* slot = nullptr;
    for (MapCompletion& e : gMapCompletion) {
        if (e.mapId == mapId) {
            slot = &e;
            break;
        }
        // Remembers the first free entry but keeps searching, since the map may be listed further
        // on. Stopping here could give one map two entries.
        if (e.mapId < 0 && !slot) slot = &e;
    }
    if (!slot) return false;
    slot->mapId = mapId;
    // Values are held within 0 to 100, so 130 is stored as 100.
    slot->percent = std::clamp(percent, 0, 100);
    return true;
}

// Returns -1 for a map with no entry, which keeps it apart from one recorded at 0 percent. The
// test for a negative id matters because -1 would otherwise match a free entry and return 0.
std::int32_t getMapCompletion(std::int32_t mapId) {
    std::lock_guard<std::mutex> hold(gMapCompletionLock);
    for (const MapCompletion& e : gMapCompletion)
        if (e.mapId == mapId && mapId >= 0) return e.percent;
    return -1;
}

void clearMapCompletion() {
    std::lock_guard<std::mutex> hold(gMapCompletionLock);
    // Assigning a default entry puts mapId back to -1, which frees the place for another map.
    for (MapCompletion& e : gMapCompletion) e = MapCompletion{};
}

std::int32_t setPartyWordA(std::int32_t value) {
    return setPartyWord(0, value);
}

std::int32_t getPartyWordA() {
    return getPartyWord(0);
}

std::int32_t setPartyWordB(std::int32_t value) {
    return setPartyWord(1, value);
}

std::int32_t getPartyWordB() {
    return getPartyWord(1);
}

void setDatabaseWord(std::int32_t value) {
    gDatabaseWord = value;
}

std::int32_t getDatabaseWord() {
    return gDatabaseWord;
}

// The argument is ignored here and in the two functions below, so isTrue(0) also returns 1.
std::int32_t isTrue(std::int32_t) {
    return 1;
}

std::int32_t alwaysZero(std::int32_t) {
    return 0;
}

std::int32_t alwaysMinusOne(std::int32_t) {
    return -1;
}

void clearPartyRecordA() {
    if (DatabasePartyManager* m = manager()) m->clearRecordA();
}

void clearPartyRecordB() {
    if (DatabasePartyManager* m = manager()) m->clearRecordB();
}

bool isMenuUnlocked(std::int32_t bit) { return isUnlockBitA(bit); }

namespace {
// Shared by the unlocked and visited queries, which differ only in the table they pass. The two
// tables are set separately: marking a point visited does not unlock it here.
bool teleportBit(std::int32_t table, std::int32_t point) {
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr && m->testTeleportBit(table, point);
}
void setTeleportBit(std::int32_t table, std::int32_t point, bool on) {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->setTeleportBit(table, point, on);
}
}  // namespace

bool isTeleportUnlocked(std::int32_t point) { return teleportBit(DatabasePartyManager::kTeleportUnlocked, point); }
void setTeleportUnlocked(std::int32_t point, bool on) { setTeleportBit(DatabasePartyManager::kTeleportUnlocked, point, on); }
bool isTeleportVisited(std::int32_t point) { return teleportBit(DatabasePartyManager::kTeleportVisited, point); }
void setTeleportVisited(std::int32_t point, bool on) { setTeleportBit(DatabasePartyManager::kTeleportVisited, point, on); }

}  // namespace vireo::db
