// The party manager's flags, work values, keyed values and navigation map. Script-given
// indexes outside their tables change nothing and read 0; no shift is ever made by 32 or
// more.
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdint>
#include <cstring>

namespace vireo::db {
namespace {

// Holds script-visible party state in small tables and checks each position before using it. An
// event flag's name is turned into a number through the r_eventflag sheet, and the number picks
// the bit. While locked_ is set, flag writes other than flg_sys_ptl and all work value writes are
// dropped; keyed values, script modes, quest bits and the map ignore the lock. Map cells pass two
// stages: getOrAddNaviMapEntry makes an entry, setNaviMapPending fills its pending bits, and
// commitNaviMap merges them into the revealed ones.
constexpr std::uint32_t kRolePlanner = 23;
constexpr std::int32_t kWorkMin = -32768;
constexpr std::int32_t kWorkMax = 32767;
constexpr std::int32_t kScriptModeSlots = 7;
constexpr std::int32_t kFieldQuestBits = kFieldQuestBlockWords * 32;
constexpr std::int32_t kNaviKeyBytes = 4;  // three key bytes and the used byte
constexpr const char* const kEventFlagFields[] = {"iFlagIndex"};

bool inRange(std::int32_t v, std::int32_t count) {
    return v >= 0 && v < count;
}

bool revealAllMaps() {
    return (debugOptionWord(kDebugRevealMapsWord) & kDebugRevealMapsSwitch) != 0;
}

}  // namespace

// Event flags ---------------------------------------------------------------------------

std::int32_t DatabasePartyManager::eventFlagNumber(const FixedName& name) {
    // Returns the number stored in the name's row, not the row index. A missing sheet or body, an
    // empty or unknown name and a short row all give -1, which reads as an unset flag and makes a
    // write be dropped.
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = sheets != nullptr ? sheets->find(FixedName::fromText("r_eventflag")) : nullptr;
    if (sheet == nullptr || !sheet->hasBody() || name.isEmpty()) return -1;
    const ds::DatasheetBody& body = sheet->body();
    const std::int32_t row = body.findRowIndex(name);
    std::uint32_t size = 0;
    const std::uint8_t* data = row >= 0 ? body.getRowData(row, &size) : nullptr;
    // A row shorter than its one word would be read past its end.
    if (data == nullptr || size < 4) return -1;
    // Built by the first call that gets this far and kept for later ones.
    static const SheetFields layouts(kEventFlagFields, 1);
    return field::readSigned(data, layouts[0]);
}

bool DatabasePartyManager::testEventFlagNumber(std::int32_t number) const {
    return inRange(number, kEventFlagCount) && eventFlags_.test(std::size_t(number));
}

bool DatabasePartyManager::getEventFlag(const FixedName& name) const {
    return testEventFlagNumber(eventFlagNumber(name));
}

void DatabasePartyManager::setEventFlag(const FixedName& name, bool on) {
    // Locked: any other name is dropped before it is looked up.
    if (locked_ && name != FixedName::fromText("flg_sys_ptl")) return;
    const std::int32_t number = eventFlagNumber(name);
    if (number < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "[DB] unknown event flag <%.16s> is not set",
                         name.chars);
        return;
    }
    setEventFlagNumber(number, on);
}

// The range is checked ahead of the lock, so a bad number is reported even while locked. If
// flg_sys_ptl cannot be resolved it counts as -1, which no number in range equals, and the lock
// then holds back every flag.
void DatabasePartyManager::setEventFlagNumber(std::int32_t number, bool on) {
    if (!inRange(number, kEventFlagCount)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "[DB] event flag %d lies outside the table",
                         number);
        return;
    }
    // While locked only the system flag moves.
    if (locked_ && number != eventFlagNumber(FixedName::fromText("flg_sys_ptl"))) return;
    eventFlags_.set(std::size_t(number), on);
}

// Work values ---------------------------------------------------------------------------

std::int32_t DatabasePartyManager::getPartyTableValue(std::int32_t index) const {
    if (!inRange(index, kPartyTableEntries)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "[DB] work value %d lies outside the table", index);
        return 0;
    }
    // Entries are written as unsigned 16-bit words; the cast brings the sign back, so 65531 reads
    // as -5.
    return std::int16_t(table288_[index]);
}

void DatabasePartyManager::setPartyTableValue(std::int32_t index, std::int32_t value) {
    if (!inRange(index, kPartyTableEntries)) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "[DB] work value %d lies outside the table", index);
        return;
    }
    // The lock is tested before the clamp, so a dropped write reports no clamping error.
    if (locked_) return;
    // 40000 is stored as 32767; a plain cast to 16 bits would read back as -25536.
    if (value < kWorkMin) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "setWorkの値が小さすぎます<%d,%d>。", index, value);
        value = kWorkMin;
    } else if (value > kWorkMax) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "setWorkの値が大きすぎます<%d,%d>。", index, value);
        value = kWorkMax;
    }
    table288_[index] = std::uint16_t(value);
}

// Keyed values, script modes, field quest bits -----------------------------------------

void DatabasePartyManager::setKeyedValue(std::int16_t key, std::int16_t value) {
    // A key of -1 marks a free slot. The first free one is only remembered while the scan runs on,
    // because the key may sit in a later slot; writing at once would put the key in the table
    // twice.
    std::int16_t(*empty)[2] = nullptr;
    for (auto& slot : keyed_) {
        if (slot[0] == key) {
            slot[1] = value;
            return;
        }
        if (empty == nullptr && slot[0] == -1) empty = &slot;
    }
    // With no match and no free slot the value is dropped without a report.
    if (empty != nullptr) (*empty)[0] = key, (*empty)[1] = value;
}

std::int16_t DatabasePartyManager::getKeyedValueOf(std::int16_t key) const {
    // An absent key reads 0, the same as a stored 0.
    for (const auto& slot : keyed_)
        if (slot[0] == key) return slot[1];
    return 0;
}

std::int32_t DatabasePartyManager::getScriptModeWord(std::int32_t slot) const {
    // The modes are a stretch of scriptWords_ that begins at kScriptModeWordFirst; the slot check
    // keeps a script from reaching the words around it.
    return inRange(slot, kScriptModeSlots) ? scriptWords_[kScriptModeWordFirst + slot] : 0;
}

void DatabasePartyManager::setScriptModeWord(std::int32_t slot, std::int32_t value) {
    if (inRange(slot, kScriptModeSlots)) scriptWords_[kScriptModeWordFirst + slot] = value;
}

bool DatabasePartyManager::testFieldQuestBit(std::int32_t block, std::int32_t bit) const {
    // Bit 37 of a block is bit 5 of its word 1. The range check also rules out negative bits, so
    // the shift stays in 0..31.
    if ((block != 0 && block != 1) || !inRange(bit, kFieldQuestBits)) return false;
    return ((fieldQuestBlocks_[block][bit / 32] >> (bit % 32)) & 1u) != 0;
}

void DatabasePartyManager::setFieldQuestBit(std::int32_t block, std::int32_t bit, bool on) {
    if ((block != 0 && block != 1) || !inRange(bit, kFieldQuestBits)) return;
    std::uint32_t& word = fieldQuestBlocks_[block][bit / 32];
    word = on ? word | (1u << (bit % 32)) : word & ~(1u << (bit % 32));
}

// Navigation map ------------------------------------------------------------------------

namespace {
// The key is the low 16 bits of the map, high byte first, and the low 8 bits of the submap: map
// 0x0123 with submap 5 is stored as 01 23 05.
bool keyMatches(const std::uint8_t* entry, std::int32_t map, std::int32_t subMap) {
    return entry[0] == std::uint8_t(map >> 8) && entry[1] == std::uint8_t(map) && entry[2] == std::uint8_t(subMap);
}
}  // namespace

// Entries are filled from the front, so the first one whose used byte is 0 ends the search
// quietly. The error is for a full table without the key.
std::int32_t DatabasePartyManager::findNaviMapEntry(std::int32_t map, std::int32_t subMap) {
    for (std::int32_t i = 0; i < kNaviMapEntries; ++i) {
        if (naviMap_[i][3] == 0) return -1;
        if (keyMatches(naviMap_[i], map, subMap)) return i;
    }
    reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ナビマップがおかしいですな");
    return -1;
}

// Returns the entry of the key, or claims the first unused one with both bit sets cleared. An
// existing entry comes back as it is, so its bits survive a repeated call.
std::int32_t DatabasePartyManager::getOrAddNaviMapEntry(std::int32_t map, std::int32_t subMap) {
    std::int32_t entry = -1;
    for (std::int32_t i = 0; i < kNaviMapEntries; ++i) {
        if (naviMap_[i][3] == 0) {
            entry = i;
            break;
        }
        if (keyMatches(naviMap_[i], map, subMap)) return i;
    }
    // The table is full: entry 0 is taken over, and what was revealed for its former map is lost.
    if (entry < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ナビマップがおかしいですぞ");
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ナビマップがおかしいですよ");
        entry = 0;
    }
    std::uint8_t* e = naviMap_[entry];
    e[0] = std::uint8_t(map >> 8);
    e[1] = std::uint8_t(map);
    e[2] = std::uint8_t(subMap);
    e[3] = 1;
    std::memset(e + kNaviKeyBytes, 0, kNaviMapBytes);
    // The revealed rows run parallel to naviMap_ under the same index; left uncleared, a reused
    // entry would show the former map's cells.
    std::memset(naviMapRevealed_[entry], 0, sizeof naviMapRevealed_[entry]);
    return entry;
}

// Replaces the pending bits as a whole rather than adding to them; bits must point to at least
// kNaviMapBytes bytes.
bool DatabasePartyManager::setNaviMapPending(std::int32_t entry, const std::uint8_t* bits) {
    if (!inRange(entry, kNaviMapEntries) || bits == nullptr) return false;
    std::memcpy(naviMap_[entry] + kNaviKeyBytes, bits, kNaviMapBytes);
    return true;
}

bool DatabasePartyManager::getNaviMapPending(std::int32_t entry, std::uint8_t* out) const {
    if (!inRange(entry, kNaviMapEntries) || out == nullptr) return false;
    std::memcpy(out, naviMap_[entry] + kNaviKeyBytes, kNaviMapBytes);
    return true;
}

bool DatabasePartyManager::commitNaviMap(std::int32_t map, std::int32_t subMap) {
    const std::int32_t entry = findNaviMapEntry(map, subMap);
    if (entry < 0) return false;
    std::uint8_t* pending = naviMap_[entry] + kNaviKeyBytes;
    std::uint8_t* committed = naviMapRevealed_[entry] + kNaviKeyBytes;
    // Merging keeps cells revealed earlier: committed 0x12 with pending 0x05 gives 0x17.
    for (std::int32_t i = 0; i < kNaviMapBytes; ++i) committed[i] |= pending[i];
    std::memset(pending, 0, kNaviMapBytes);
    return true;
}

bool DatabasePartyManager::isNaviMapCellRevealed(std::int32_t map, std::int32_t subMap, std::int32_t cell) {
    // The debug switch is asked first, so with it on even a cell out of range or an unknown map
    // counts as revealed.
    if (revealAllMaps()) return true;
    if (!inRange(cell, kNaviMapBytes * 8)) return false;
    const std::int32_t entry = findNaviMapEntry(map, subMap);
    if (entry < 0) return false;
    // Cell 19 is bit 3 of byte 2, mask 0x08. Pending bits count as well, so a cell shows before it
    // is committed.
    const std::uint8_t mask = std::uint8_t(1u << (cell % 8));
    return ((naviMap_[entry][kNaviKeyBytes + cell / 8] | naviMapRevealed_[entry][kNaviKeyBytes + cell / 8]) & mask) != 0;
}

bool DatabasePartyManager::isNaviMapTouched(std::int32_t map, std::int32_t subMap) {
    if (revealAllMaps()) return true;
    const std::int32_t entry = findNaviMapEntry(map, subMap);
    if (entry < 0) return false;
    for (std::int32_t i = 0; i < kNaviMapBytes; ++i)
        if ((naviMap_[entry][kNaviKeyBytes + i] | naviMapRevealed_[entry][kNaviKeyBytes + i]) != 0) return true;
    return false;
}

}  // namespace vireo::db
