// The party manager's item records (what obtaining an item counts, by the item's kind) and
// the item operations over the bags: owned counts and pieces, room checks, removals, the
// battle backup and the treasure check.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vireo::db {
namespace {

// Records obtained items in the table of their kind and runs the item operations on the bags. Most
// bags name the item itself, but equipment and ability bags name a piece or ability by id, so
// those entries are resolved through their managers, and removing one must clear both the
// manager's record and the bag entry. The treasure functions follow rows linked by name and stop
// at a cycle.
constexpr std::int32_t kElixirTrophy = 30;

// The sum is made in 64 bits and then held between 0 and the counter type's maximum, so a signed
// 16-bit counter at 32760 plus 20 stops at 32767.
template <class T>
void addSaturating(T& counter, std::int64_t amount) {
    const std::int64_t sum = std::int64_t(counter) + amount;
    counter = T(std::clamp<std::int64_t>(sum, 0, std::int64_t(std::numeric_limits<T>::max())));
}

}  // namespace

// The kind picks the table, and the table's size goes to itemIndex, which answers -1 for a
// position outside it; such an item leaves no count. Kinds without a case are not recorded.
void DatabasePartyManager::recordObtained(const FixedName& name, std::int32_t count) {
    if (count <= 0) return;
    switch (getItemKind(&name)) {
        case 0:
            if (const std::int32_t i = itemIndex(name, 64); i >= 0) addSaturating(itemGetCounts_[i], count);
            // Told on each obtaining of an elixir, whether or not a counter was found.
            if (name == FixedName::fromText("it_elixir")) tellTrophyProgress(kElixirTrophy);
            break;
        case 1:
            if (const std::int32_t i = itemIndex(name, 128); i >= 0) addSaturating(weaponCounters_[i], count);
            break;
        case 2:
            if (const std::int32_t i = itemIndex(name, 256); i >= 0) addSaturating(accessoryCounters_[i], count);
            break;
        case 3:
            if (const std::int32_t i = itemIndex(name, 256); i >= 0) addSaturating(itemCounters16_[i], count);
            break;
        case 5:
            if (const std::int32_t i = itemIndex(name, 1280); i >= 0) addSaturating(abilityGetCounts_[i], count);
            break;
        // Kinds 6 and 8 keep one obtained bit per item, so the count plays no part.
        case 6: markDecorationObtained(name); break;
        case 8: markCostumeObtained(name); break;
        case 9:
            if (const std::int32_t i = itemIndex(name, 128); i >= 0) addSaturating(shieldCounters_[i], count);
            break;
        default: break;
    }
}

// The first backup wins: a second one would replace the saved state with the changed one. The use
// counters are saved beside the bags so that both go back to the same moment.
void DatabasePartyManager::backupItemBags() {
    if (bags_.isBackedUp()) return;
    bags_.backup();
    std::memcpy(itemUseBackup_, itemUse_, sizeof itemUse_);
}

// Without this test itemUse_ would be filled from a copy that no current backup made.
void DatabasePartyManager::restoreItemBags() {
    if (!bags_.isBackedUp()) return;
    bags_.restore();
    std::memcpy(itemUse_, itemUseBackup_, sizeof itemUse_);
}

namespace {

constexpr std::uint32_t kRolePlanner = 23;
constexpr std::int32_t kSheetTreasureBox = 13;
constexpr std::int32_t kAbilityBag = 5;

// Kinds whose bag entries carry a piece id instead of the item name; the item has to be found
// through pieceOf.
bool isPieceKind(std::int32_t kind) {
    return kind == 1 || kind == 2 || kind == 8 || kind == 9;
}

bool hasItemRow(const FixedName* name) {
    return name != nullptr && !name->isEmpty() && findResidentRow(kSheetItem, *name) != nullptr;
}

// The equipment piece or ability item a bag entry names; null for an empty entry.
const EquipmentEntry* pieceOf(const ItemBagEntry& entry) {
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    return e != nullptr ? e->getEntry(EquipmentId::fromName(entry.name)) : nullptr;
}

// Looks at the entries within getSize only; a null bag counts as having no room.
std::int32_t emptyEntries(ItemBag* bag) {
    std::int32_t empty = 0;
    for (std::int32_t i = 0; bag != nullptr && i < bag->getSize(); ++i)
        if (bag->getEntry(i).name.isEmpty()) ++empty;
    return empty;
}

ItemBag* bagOf(std::int32_t kind) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr && kind >= 0 && kind < kItemBagCategories ? m->itemBags().bag(kind) : nullptr;
}

}  // namespace

// Pieces are resolved one by one up to getSizeWithOver, a different limit from the getSize that
// emptyEntries uses.
std::int32_t countOwned(std::int32_t kind, const FixedName* name) {
    ItemBag* bag = bagOf(kind);
    if (bag == nullptr || name == nullptr || name->isEmpty()) return 0;
    if (!isPieceKind(kind)) return bag->countItem(*name);
    std::int32_t owned = 0;
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) {
        const EquipmentEntry* piece = pieceOf(bag->getEntry(i));
        if (piece != nullptr && piece->name == *name) ++owned;
    }
    return owned;
}

// Only kinds 0, 1, 5 and 9 are held to the room in their bag. Other kinds, empty names, special
// equipment and the abilities that isKind15To21 picks out are accepted outright.
bool canAddItems(const FixedName* name, std::int32_t count) {
    if (name == nullptr || name->isEmpty() || isSpecialEquipment(name)) return true;
    if (const std::uint8_t* row = findResidentRow(kSheetBattleAbility, *name);
        row != nullptr && BattleAbilityRow(row).isKind15To21())
        return true;
    const std::int32_t kind = getItemKind(name);
    if (kind != 0 && kind != 1 && kind != 5 && kind != 9) return true;
    // Each unit is taken to need an entry of its own, so 4 units do not fit 3 empty entries even
    // if the bag already holds the item.
    return emptyEntries(bagOf(kind)) >= count;
}

// Returns 0 only for pieces and ability items, which are removed by id through discardEquipment
// and removeAbility. Other kinds give 1, even when nothing was removed.
std::int32_t removeItems(const FixedName* name, std::int32_t count) {
    const std::int32_t kind = getItemKind(name);
    if (isPieceKind(kind) || kind == kAbilityBag) return 0;
    DatabasePartyManager* m = DatabasePartyManager::instance();
    ItemBag* bag = bagOf(kind);
    if (m == nullptr || bag == nullptr || name == nullptr || name->isEmpty() || count <= 0) return 1;
    if (bag->isStackable()) {
        if (bag->countItem(*name) > 0) m->itemBags().pop(kind, *name, count);
        return 1;
    }
    // A bag that is no stack holds one unit per entry: each unit is an entry of its own.
    for (std::int32_t n = 0; n < count && bag->countItem(*name) > 0; ++n) m->itemBags().pop(kind, *name, 1);
    return 1;
}

// first is a bag position, with a negative one meaning 0, while the result is a piece id.
std::int32_t findOwnedEquipment(const FixedName* name, std::int32_t first) {
    if (!hasItemRow(name)) return -1;
    const std::int32_t kind = getItemKind(name);
    ItemBag* bag = isPieceKind(kind) ? bagOf(kind) : nullptr;
    for (std::int32_t i = first > 0 ? first : 0; bag != nullptr && i < bag->getSizeWithOver(); ++i) {
        const ItemBagEntry entry = bag->getEntry(i);
        const EquipmentEntry* piece = pieceOf(entry);
        if (piece != nullptr && piece->name == *name) return EquipmentId::fromName(entry.name);
    }
    return -1;
}

// Returns an ability id, not a bag position. Equipped items are passed over, so -1 can also mean
// that the matching ones are all in use.
std::int32_t findOwnedAbility(const FixedName* name, std::int32_t first) {
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    ItemBag* bag = bagOf(kAbilityBag);
    if (abilities == nullptr || name == nullptr || name->isEmpty()) return -1;
    for (std::int32_t i = first > 0 ? first : 0; bag != nullptr && i < bag->getSizeWithOver(); ++i) {
        const AbilityId id = AbilityId::fromName(bag->getEntry(i).name);
        const AbilityItem* item = abilities->getItem(id);
        if (item == nullptr || item->isEmpty() || item->getItemName() != *name) continue;
        if ((item->getFlags() & AbilityItem::kEquipped) != 0) continue;
        return id.value();
    }
    return -1;
}

std::int32_t discardEquipment(std::int32_t kind, std::int32_t id) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    if (m == nullptr || e == nullptr || !isPieceKind(kind) || e->getEntry(id) == nullptr) return 0;
    // The entry's name is made from the id alone, so it can still be popped after the piece is
    // gone. A bag entry left behind would name a piece that no longer exists.
    e->removePiece(id);
    return m->itemBags().pop(kind, EquipmentId::getName(id), 1);
}

std::int32_t removeAbility(std::int32_t id) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    if (m == nullptr || abilities == nullptr || abilities->getItem(AbilityId(id)) == nullptr) return 0;
    // The styles let go of the ability before its item is cleared, so they do not hold the id of
    // an empty item in between. Without party 0 the rest still goes on.
    if (DatabaseParty* party = m->getParty(0)) party->removeAbilityFromStyles(id);
    abilities->clearAbilityItem(AbilityId(id));
    return m->itemBags().pop(kAbilityBag, AbilityId(id).getName(), 1);
}

void backupItemBags() {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->backupItemBags();
}

void restoreItemBags() {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->restoreItemBags();
}

namespace {
// A treasure row: the item's name (text word 0), the next row's name (text word 1) and the
// count (word 2); words the row does not hold read empty and 0.
struct TreasureRow {
    FixedName item{};
    FixedName next{};
    std::int32_t count = 0;
};

bool readTreasureRow(const ds::DatasheetBody& body, std::int32_t row, TreasureRow* out) {
    std::uint32_t size = 0;
    const std::uint8_t* data = body.getRowData(row, &size);
    if (data == nullptr) return false;
    *out = TreasureRow{};
    // Each word takes 4 bytes and is read only if the row reaches that far: an 8-byte row gives
    // the item and the link but leaves the count 0.
    if (size >= 4) out->item = field::toName(body.text(ds::readRecordWord(data, 0)));
    if (size >= 8) out->next = field::toName(body.text(ds::readRecordWord(data, 1)));
    if (size >= 12) out->count = std::int32_t(ds::readRecordWord(data, 2));
    return true;
}
}  // namespace

// Returns 0 if a bag is short of room, otherwise 1. A null name, a missing sheet or an unknown row
// leaves nothing to weigh and gives 1.
std::int32_t canOpenTreasure(const FixedName* treasure) {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetTreasureBox);
    if (treasure == nullptr || sheet == nullptr || !sheet->hasBody()) return 1;
    const ds::DatasheetBody& body = sheet->body();
    // Needs are added up per kind before they are compared, because items of one kind share the
    // same empty entries: 2 and 3 of kind 1 each fit 4 entries, but together they need 5.
    std::int64_t need[kItemBagCategories] = {};
    // The links are data: a walk longer than the sheet has rows went round a cycle.
    const std::int32_t rows = body.getRowCount();
    std::int32_t row = body.findRowIndex(*treasure);
    for (std::int32_t step = 0; row >= 0; ++step) {
        // With 3 rows, steps 0 to 2 can visit each row once; a row still to read at step 3 has
        // been visited before.
        if (step == rows) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "[DB] r_treasurebox links of <%.16s> form a cycle",
                             treasure->chars);
            break;
        }
        TreasureRow t;
        if (!readTreasureRow(body, row, &t)) break;
        if (!t.item.isEmpty() && !isSpecialEquipment(&t.item)) {
            const std::int32_t kind = getItemKind(&t.item);
            // The same four kinds that canAddItems checks; others leave their need at 0 and pass.
            if (kind == 0 || kind == 1 || kind == 5 || kind == 9) need[kind] += t.count;
        }
        row = t.next.isEmpty() ? -1 : body.findRowIndex(t.next);
    }
    for (std::int32_t kind = 0; kind < kItemBagCategories; ++kind)
        if (emptyEntries(bagOf(kind)) < need[kind]) return 0;
    return 1;
}

// Writes the linked rows in order and returns how many; out must have room for capacity links. A
// longer chain is cut there without a report, and after a cycle the links read so far are kept.
std::int32_t readTreasureChain(const FixedName* first, TreasureLink* out, std::int32_t capacity) {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetTreasureBox);
    if (first == nullptr || first->isEmpty() || sheet == nullptr || !sheet->hasBody()) return 0;
    const ds::DatasheetBody& body = sheet->body();
    const std::int32_t rows = body.getRowCount();
    std::int32_t row = body.findRowIndex(*first);
    std::int32_t count = 0;
    for (std::int32_t step = 0; row >= 0 && count < capacity; ++step) {
        if (step == rows) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "[DB] r_treasurebox links of <%.16s> form a cycle",
                             first->chars);
            break;
        }
        TreasureRow t;
        if (!readTreasureRow(body, row, &t)) break;
        out[count++] = TreasureLink{t.item, t.count};
        row = t.next.isEmpty() ? -1 : body.findRowIndex(t.next);
    }
    return count;
}

// Growth ends at getSavedSize: 100 entries plus 50 with a saved size of 120 gives 120.
void growItemBag(std::int32_t category, std::int32_t amount) {
    if (category < 0 || category >= kItemBagCategories || amount <= 0) return;
    ItemBag* bag = bagOf(category);
    if (bag == nullptr) return;
    bag->setSize(std::int32_t(std::min<std::int64_t>(std::int64_t(bag->getSize()) + amount, bag->getSavedSize())));
}

}  // namespace vireo::db
