// Search points: one item of a "r_searchitem" row drawn by weight among the slots still under
// their take limits, the take counted in the game database.
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::scene {
namespace {
constexpr std::uint32_t kRoleData = 23;
// Nine 4-byte words: one for each of eight slots, plus a ninth because a slot's take limit sits in
// the word after its own.
constexpr std::uint32_t kRowBytes = 36;

// Puts the word together low byte first, so it needs no alignment and gives the same value on any
// host: bytes 01 02 00 00 read as 0x0201, or 513.
std::uint32_t readWord(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

const char* managerString(const void* row, std::int32_t column, std::int32_t index) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager != nullptr ? manager->getString(row, column, index) : "";
}
// Null means no resolver is installed, and resolveSlot then falls back to managerString.
std::atomic<SceneDataSheet::SearchItemResolver> gResolver{nullptr};

// Bits 8 to 19 of the slot's word are the item index and bits 20 to 27 its weight. The low byte is
// the limit of the slot before. Word 0x06400C05 thus holds index 12, weight 100, and limit 5 for
// the previous slot. The result is never null; an item that can't be resolved comes back as an
// empty string.
const char* resolveSlot(const std::uint8_t* row, std::int32_t slot) {
    const std::int32_t index = std::int32_t(readWord(row + 4 * slot) >> 8 & 0xFFFu);
    // Loaded once into a local, so a resolver swapped on another thread can't change between the
    // null test and the call.
    SceneDataSheet::SearchItemResolver resolver = gResolver.load();
    const char* text = (resolver != nullptr ? resolver : managerString)(row, slot, index);
    return text != nullptr ? text : "";
}

// Without a counter hook each slot reads as never taken, so no non-zero limit is ever reached. The
// message is printed once per run, not once per draw.
std::int32_t takeCount(const FixedName& name, std::int32_t slot) {
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.searchItemCounter == nullptr) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            debugPrintf("[SceneDataSheet] no game database: search-item counters read 0\n");
        return 0;
    }
    return hooks.searchItemCounter(name, slot);
}

const std::uint8_t* findRow(const ds::Datasheet* table, const FixedName& name) {
    // The nine words are read whole: a sheet of shorter records has no usable rows.
    if (table == nullptr || table->body().recordSize() < kRowBytes) return nullptr;
    return table->findRecord(name);
}
}  // namespace

void SceneDataSheet::setSearchItemResolver(SearchItemResolver resolver) {
    gResolver.store(resolver);
}

// Draws without counting the take, which is left to takeSearchItem. Both out pointers may be null,
// and they are written only when a slot is drawn.
bool SceneDataSheet::drawSearchItem(const FixedName& name, FixedName* item, std::int32_t* slot) {
    const ds::Datasheet* table = getTable(kSearchItemTable);
    if (table == nullptr) return false;
    const std::uint8_t* row = findRow(table, name);
    // The comma operator drops the report's own result, so a missing row always returns false.
    if (row == nullptr)
        return reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                                "存在しない検索アイテムが呼ばれた(%s)", name.c_str()),
               false;
    struct Candidate {
        FixedName item;
        std::int32_t slot;
        std::int32_t cumulative;
    } candidates[kSearchItemSlots];
    std::int32_t count = 0, total = 0;
    for (std::int32_t j = 0; j < kSearchItemSlots; ++j) {
        const std::uint32_t word = readWord(row + 4 * j);
        const std::int32_t weight = std::int32_t(word >> 20 & 0xFFu);
        if (weight == 0) continue;
        // The limit is the low byte of the next word, so the last slot reads the ninth word of the
        // row. A limit of 0 means the slot can be taken without end.
        const std::int32_t limit = std::int32_t(readWord(row + 4 * (j + 1)) & 0xFFu);
        if (limit != 0 && takeCount(name, j) >= limit) continue;
        const char* text = resolveSlot(row, j);
        if (*text == '\0') {
            // A reference to no record would be drawn as an empty name: leave the slot out.
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleData,
                             "[SceneDataSheet] search item %s slot %d names no record", name.c_str(), j);
            continue;
        }
        // Summed only after the filters, so the slots left over share the whole range. With
        // weights 50, 30 and 20 and the middle slot used up, the cumulative values are 50 and 70.
        total += weight;
        candidates[count++] = {FixedName::fromText(text), j, total};
    }
    if (count == 0) return false;
    const std::int32_t r = Gf::randomIndex(total);
    for (std::int32_t i = 0; i < count; ++i) {
        // The first running sum above r wins: with sums 50 and 70, r = 49 picks the first
        // candidate and r = 50 the second.
        if (candidates[i].cumulative > r) {
            if (item != nullptr) *item = candidates[i].item;
            if (slot != nullptr) *slot = candidates[i].slot;
            return true;
        }
    }
    return false;
}

bool SceneDataSheet::takeSearchItem(const FixedName& name, FixedName* item) {
    // Set before the draw, so a failed draw leaves the caller with this name; a successful one
    // overwrites it.
    if (item != nullptr) *item = FixedName::fromText("suka");
    std::int32_t slot = -1;
    if (!drawSearchItem(name, item, &slot)) return false;
    // The count stops at 255 instead of wrapping to 0. Limits are one byte, so a count of 255
    // still meets the highest of them.
    const std::int32_t taken = takeCount(name, slot);
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.setSearchItemCounter != nullptr)
        hooks.setSearchItemCounter(name, slot, taken < 255 ? taken + 1 : 255);
    return true;
}

// Reads the current sheet's row directly, ignoring weight and take limits, so it also names slots
// that can no longer be drawn.
FixedName SceneDataSheet::searchItemName(const FixedName& name, std::int32_t slot) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (sheet == nullptr || slot < 0 || slot >= kSearchItemSlots) return FixedName{};
    const std::uint8_t* row = findRow(sheet->getTable(kSearchItemTable), name);
    return row != nullptr ? FixedName::fromText(resolveSlot(row, slot)) : FixedName{};
}

// Gives null for a slot out of range, so test the pointer before calling through it.
SceneDataSheet::SearchItemNameGetter SceneDataSheet::searchItemNameGetter(std::int32_t slot) {
    static const SearchItemNameGetter getters[kSearchItemSlots] = {
        &searchItemName0, &searchItemName1, &searchItemName2, &searchItemName3,
        &searchItemName4, &searchItemName5, &searchItemName6, &searchItemName7,
    };
    return slot >= 0 && slot < kSearchItemSlots ? getters[slot] : nullptr;
}

}  // namespace vireo::scene
