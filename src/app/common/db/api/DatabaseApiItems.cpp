/*
 * Resolves item names through the resident sheets to a kind and uses that kind to pick the party
 * bag that is read or changed. Stackable kinds are pushed with a count, while equipment and
 * ability items become single pieces in their own manager, and the bag entry stores the name of
 * the piece's id. Bag entry and piece therefore have to change together: an entry whose id leads
 * to no piece is skipped by the equipment walks. Managers are fetched per call, and the zone hook
 * pointer is the one piece of mutable state kept here.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/api/DatabaseApiLocal.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/io/ExeConfig.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdint>
#include <cstring>

namespace vireo::db {
namespace {

using It = SheetReader<ds::schema::kItemFields, kSheetItem>;
#define IT(name) fieldIndex(ds::schema::kItemFields, name)
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::uint32_t kRoleEither = 23;
constexpr std::int32_t kBattleMenuItemsMax = 32;
constexpr std::int32_t kSheetVireo = 16;
constexpr const char* kTrophyItem = "key_sm_hy";
constexpr std::int32_t kTrophyItemProgress = 15;
constexpr std::int32_t kTrophyItemDefaultThreshold = 50;
// Serves both as the layout given to SheetReader and as the table fieldIndex searches, so an index
// means the same field only when both use this same array.
constexpr const char* kVireoFields[] = {"fVal", "iVal1", "sResourceName", "fPosX", "fPosY", "fPosZ"};

// A raw pointer that is not owned here. It is null until setZoneManagerHook is called, and whoever
// owns the hook has to set null again before destroying it.
ZoneItemHook* gZoneItemHook = nullptr;

void tellZoneHook(const FixedName& name, std::int32_t count) {
    if (gZoneItemHook != nullptr) gZoneItemHook->onItemAdded(name, count);
}

// Row "trophy_lv14" of "r_vireo", its second word; 50 when absent or not above 0.
std::int32_t trophyItemThreshold() {
    // Passing 0 as the default folds a missing row into the same test as a stored 0 or negative
    // value: no row gives 50, a row with 0 gives 50, a row with 20 gives 20.
    const std::int32_t value = getVireoValue1(FixedName::fromText("trophy_lv14"), 0);
    return value > 0 ? value : kTrophyItemDefaultThreshold;
}

// Looks in the battle ability sheet, not the item sheet. addItem asks this first, so a matching
// name is learned by the leader instead of going into a bag.
bool isLearnableAbility(const FixedName& name) {
    const std::uint8_t* row = findResidentRow(kSheetBattleAbility, name);
    return row != nullptr && BattleAbilityRow(row).isKind15To21();
}

DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}

// Null, empty and unknown names all end as a null row. Callers rely on this: once itemRow has
// answered a row, they dereference the name without another null test.
const std::uint8_t* itemRow(const FixedName* name) {
    return name != nullptr && !name->isEmpty() ? findResidentRow(kSheetItem, *name) : nullptr;
}

std::int32_t itemNumber(const FixedName* name) {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetItem);
    if (sheet == nullptr || !sheet->hasBody() || itemRow(name) == nullptr) return 0;
    const std::int32_t id = sheet->findIdByName(*name, false);
    // Keeps the last three decimal digits of the sheet id, so 2045 becomes 45. An id of 3000 also
    // gives 0, the answer for an unknown item, so 0 alone does not prove the item is absent.
    return id >= 0 ? id % 1000 : 0;
}

// Pieces are kept one per entry under their equipment or ability item id.

bool accessoriesIgnored() {
    // The value read from the configuration is the address of a text carried in an integer, hence
    // the cast back to a character pointer. Only the exact text "yes" turns the setting on; a
    // missing value, a null address or any other text leaves it off.
    std::uintptr_t value = 0;
    return io::getExeConfig().getIntList("accessory_ignore", &value, 1) == 1 && value != 0 &&
           std::strcmp(reinterpret_cast<const char*>(value), "yes") == 0;
}

}  // namespace

// The default stands in for a missing row only. A row that holds 0 answers 0, so callers that want
// another floor have to test the value themselves, as trophyItemThreshold does.
std::int32_t getVireoValue1(const FixedName& name, std::int32_t def) {
    const std::uint8_t* row = findResidentRow(kSheetVireo, name);
    return row != nullptr ? SheetReader<kVireoFields, kSheetVireo>::i(row, fieldIndex(kVireoFields, "iVal1")) : def;
}

float getVireoFloat(const FixedName& name, float def) {
    const std::uint8_t* row = findResidentRow(kSheetVireo, name);
    return row != nullptr ? SheetReader<kVireoFields, kSheetVireo>::f(row, fieldIndex(kVireoFields, "fVal")) : def;
}

// A missing row gives null and not an empty text, so the result has to be tested before use.
const char* getVireoText(const FixedName& name) {
    const std::uint8_t* row = findResidentRow(kSheetVireo, name);
    return row != nullptr ? SheetReader<kVireoFields, kSheetVireo>::text(row, fieldIndex(kVireoFields, "sResourceName"))
                          : nullptr;
}

// Works in both directions: either name of a pair gives the other. A name outside the pairs gives
// an empty name, which replacePartnerInPlace takes as nothing to replace.
FixedName replacementPartner(const FixedName& name) {
    static constexpr FixedName kPairs[][2] = {{startWeaponId, startWeaponPairId}, {startShieldId, startShieldPairId}};
    for (const auto& pair : kPairs) {
        if (name == pair[0]) return pair[1];
        if (name == pair[1]) return pair[0];
    }
    return FixedName{};
}

// One direction only. A costume gives its base, but the base itself gives an empty name, so
// acquiring a base never renames the other costume back.
FixedName costumeBaseId(const FixedName& costume) {
    static constexpr FixedName kBases[][2] = {
        {costumeBaId, costumeBaBaseId}, {costumeCaId, costumeCaBaseId}, {costumeJaId, costumeJaBaseId}};
    for (const auto& pair : kBases)
        if (costume == pair[0]) return pair[1];
    return FixedName{};
}

namespace {

// The held partner's bag entry takes a new piece of the name; the styles and members that
// wore the old piece wear the new one. -2 when no partner is held.
std::int32_t replacePartnerInPlace(DatabasePartyManager* m, DatabaseEquipmentManager* e, std::int32_t kind,
                                   const FixedName& name) {
    const FixedName partner = replacementPartner(name);
    ItemBag* bag = m->itemBags().bag(kind);
    // The two negative answers differ for acquirePiece: -2 lets it go on with an ordinary
    // addition, while -1 ends the acquisition.
    if (partner.isEmpty() || bag == nullptr) return -2;
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) {
        // Bag entries hold the name of a piece id, not the item name, so the piece has to be
        // fetched from the manager before its name can be compared.
        const std::int32_t oldId = EquipmentId::fromName(bag->getEntry(i).name);
        const EquipmentEntry* old = e->getEntry(oldId);
        if (old == nullptr || old->name != partner) continue;
        // The new piece is made before anything of the old one is touched. If that fails, the bag,
        // the styles and the members still refer to the old piece, which still exists.
        const std::int32_t id = e->addPiece(name);
        if (id < 0) return -1;
        // Reusing the old piece's entry means the swap needs no free entry, so it also works in a
        // full bag.
        bag->setEntry(i, EquipmentId::getName(id), 1);
        if (DatabaseParty* party = m->getParty(0)) {
            for (std::int32_t s = 0; s < kPartyStyleCount; ++s)
                for (std::int32_t slot = 0; slot < kStyleEquipmentSlots; ++slot)
                    if (party->getStyleEquipment(s, slot) == oldId) party->setStyleEquipment(s, slot, id);
        }
        for (std::int32_t memberSlot = 0; memberSlot < kPartyMemberSlots; ++memberSlot) {
            DatabasePartyMember* member = m->memberAtSlot(memberSlot);
            for (std::int32_t slot = 0; member != nullptr && slot < kMemberEquipmentSlots; ++slot)
                if (member->equipment[slot] == oldId) member->setEquipment(slot, id);
        }
        // The old piece goes last, once the bag entry, the styles and the members have been moved
        // to the new id. Removing it earlier would leave them pointing at a piece that is gone.
        e->removePiece(oldId);
        return id;
    }
    return -2;
}

// A costume is held once: the costume bag's piece of that name, else a held base costume
// ("cos_ba00" under "cos_ba08", and the same for "ca" and "ja") renamed in its entry. -2
// when neither is held.
std::int32_t takeHeldCostume(DatabasePartyManager* m, DatabaseEquipmentManager* e, const FixedName& name) {
    constexpr std::int32_t kCostumeBag = 8;
    const FixedName base = costumeBaseId(name);
    ItemBag* bag = m->itemBags().bag(kCostumeBag);
    std::int32_t baseId = -1;
    for (std::int32_t i = 0; bag != nullptr && i < bag->getSizeWithOver(); ++i) {
        const std::int32_t id = EquipmentId::fromName(bag->getEntry(i).name);
        const EquipmentEntry* piece = e->getEntry(id);
        if (piece == nullptr) continue;
        // An exact match wins even when a base was seen earlier. With the base in entry 0 and the
        // wanted costume in entry 3, the piece of entry 3 is returned and the base keeps its name.
        if (piece->name == name) return id;
        // Only the first base found is remembered, and the walk goes on because a later entry may
        // still be the exact costume.
        if (baseId < 0 && !base.isEmpty() && piece->name == base) baseId = id;
    }
    if (baseId < 0) return -2;
    // The styles keep the piece's id, so they wear the new name; renaming recomputes the leader.
    e->renamePiece(baseId, name);
    // A renamed base counts as obtaining the new costume. The exact match above returns without
    // recording, since nothing new was gained.
    m->recordObtained(name, 1);
    return baseId;
}

}  // namespace

// The acquisition itself; *added tells an overflowing addition (answered -1) from a failure.
static std::int32_t acquirePiece(DatabasePartyManager* m, DatabaseEquipmentManager* e, const FixedName& name, bool* added) {
    *added = false;
    if (m == nullptr || e == nullptr) return -1;
    const std::int32_t kind = getItemKind(&name);
    // The four equipment kinds. Ability items, kind 5, are stackless too but belong to another
    // manager, and addItem sends them there.
    if (kind != 1 && kind != 2 && kind != 8 && kind != 9) return -1;
    if (kind == 8) {
        // A costume already held, or made from its base, counts as a success and returns the
        // existing id, so no second piece is created.
        if (const std::int32_t held = takeHeldCostume(m, e, name); held != -2) {
            *added = held >= 0;
            return held;
        }
    }
    if (const std::int32_t replaced = replacePartnerInPlace(m, e, kind, name); replaced != -2) {
        // replacePartnerInPlace does not record the new piece itself, unlike takeHeldCostume, so
        // it is recorded here, once.
        if (replaced >= 0) m->recordObtained(name, 1), *added = true;
        return replaced;
    }
    // The piece has to exist first because the bag entry is named after its id. If the push then
    // places nothing, the piece is removed again so that none is left without an entry.
    const std::int32_t id = e->addPiece(name);
    if (id < 0) return -1;
    const std::int32_t placed = m->itemBags().push(kind, EquipmentId::getName(id), 1);
    if (placed <= 0) {
        e->removePiece(id);
        return -1;
    }
    m->recordObtained(name, 1);
    *added = true;
    // A push result of 0 or less means nothing was placed, and 2 means placed past the limit. In
    // the second case the piece stays in the bag and added is true, although the answer is -1.
    if (placed == 2) {
        // Added beyond the bag's limit: counted, yet answered as a failure until the overflow
        // is discarded.
        const char* word = kind == 1 ? "weapon" : kind == 2 ? "accessory" : kind == 9 ? "shield" : nullptr;
        if (word != nullptr)
            debugPrintf("[DB] %s over %s -> %s\n", word, name.c_str(), EquipmentId::getName(id).c_str());
        return -1;
    }
    return id;
}

// Drops the added flag, so -1 covers both a failed addition and one that went into the overflow.
// acquirePiece is the one to use where the two must be told apart.
std::int32_t addEquipmentPiece(DatabasePartyManager* m, DatabaseEquipmentManager* e, const FixedName& name) {
    bool added = false;
    return acquirePiece(m, e, name, &added);
}

// Kinds whose bag entries each stand for a single piece with its own id. Functions that write a
// plain item name with a count refuse them, since such an entry would lead to no piece.
bool isItemKindStackless(std::int32_t kind) {
    return kind == 1 || kind == 2 || kind == 5 || kind == 8 || kind == 9;
}

// Answers 0 for an unknown name, yet 0 is also a real bag, so test itemRow where the difference
// matters. Sheet category 2 is split further by the weapon sheet: u4WeaponKind 2 gives kind 8, 3
// gives kind 9, and any other value or a missing weapon row leaves it at 2.
std::int32_t getItemKind(const FixedName* name) {
    const std::uint8_t* row = itemRow(name);
    if (row == nullptr) return 0;
    const std::int32_t kind = std::int32_t(It::u(row, IT("u8ItemCategory")));
    if (kind != 2) return kind;
    const std::uint8_t* weapon = findResidentRow(kSheetItemWeapon, *name);
    const std::uint32_t weaponKind =
        weapon != nullptr ? SheetReader<ds::schema::kItemWpFields, kSheetItemWeapon>::u(
                                weapon, fieldIndex(ds::schema::kItemWpFields, "u4WeaponKind"))
                          : 0;
    return weaponKind == 2 ? 8 : weaponKind == 3 ? 9 : 2;
}

bool isItemKind5(const FixedName* name) {
    return getItemKind(name) == 5;
}

std::int32_t getItemBagSize(std::int32_t category) {
    DatabasePartyManager* m = manager();
    return m != nullptr ? m->itemBags().getSize(category) : 0;
}

bool hasOverflowItems(std::int32_t category) {
    DatabasePartyManager* m = manager();
    return m != nullptr && m->itemBags().hasOverflow(category);
}

std::int32_t getItemBagSizeWithOverflow(std::int32_t category) {
    if (category > 9) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "item bag category %d does not exist", category);
        return 0;
    }
    DatabasePartyManager* m = manager();
    return m != nullptr ? m->itemBags().getSizeWithOver(category) : 0;
}

std::int32_t getItemHeldCount(const FixedName* name) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || itemRow(name) == nullptr) return 0;
    const std::int32_t kind = getItemKind(name);
    if (kind == 1 || kind == 2 || kind == 8 || kind == 9) {
        DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
        ItemBag* bag = m->itemBags().bag(kind);
        if (equipment == nullptr || bag == nullptr) return 0;
        // Pieces carry no count, so they are counted one by one through their ids, overflow
        // included. Three entries whose pieces are named A, B and A give 2 for A.
        std::int32_t held = 0;
        for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) {
            const EquipmentEntry* e = equipment->getEntry(EquipmentId::fromName(bag->getEntry(i).name));
            if (e != nullptr && e->name == *name) ++held;
        }
        return held;
    }
    return m->itemBags().count(kind, *name);
}

std::int32_t getItemRoom(const FixedName* name) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || name == nullptr) return 0;
    const std::int32_t kind = getItemKind(name);
    // These kinds stack, so the room is what is left up to the stack limit, not a number of
    // entries.
    if (kind == 3 || kind == 4 || kind == 7 || kind > 9) return kItemStackLimit - getItemHeldCount(name);
    // At most one of kind 6 fits, so the answer is 1 when none is held and 0 otherwise.
    if (kind == 6) return getItemHeldCount(name) == 0 ? 1 : 0;
    ItemBag* bag = m->itemBags().bag(kind);
    if (bag == nullptr) return 0;
    // For the remaining kinds the room is the number of empty entries within the regular size;
    // overflow entries are left out. A bag of size 20 with 17 entries filled answers 3.
    std::int32_t empty = 0;
    for (std::int32_t i = 0; i < bag->getSize(); ++i)
        if (bag->getEntry(i).name.isEmpty()) ++empty;
    return empty;
}

// Changes the bag only: no obtained record is made, no trophy count rises and the zone hook is not
// told. addItem does all of that.
bool addItemToBag(const FixedName* name, std::int32_t count) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || itemRow(name) == nullptr) return false;
    const std::int32_t kind = getItemKind(name);
    if (isItemKindStackless(kind)) return false;
    return m->itemBags().push(kind, *name, count) > 0;
}

// The caller chooses the bag. The item sheet is not asked, so neither the item's existence nor its
// own kind is checked here.
bool addToItemBag(std::int32_t category, const FixedName* name, std::int32_t count) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || name == nullptr || name->isEmpty() || isItemKindStackless(category) ||
        m->itemBags().bag(category) == nullptr)
        return false;
    return m->itemBags().push(category, *name, count) > 0;
}

void setZoneManagerHook(ZoneItemHook* hook) {
    gZoneItemHook = hook;
}

ZoneItemHook* zoneManagerHook() { return gZoneItemHook; }

bool addItem(const FixedName* name, std::int32_t count, std::int32_t flag) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || name == nullptr) return false;
    // An empty name is a valid request: the count goes to addDovin and the call answers true
    // without touching a bag.
    if (name->isEmpty()) {
        addDovin(count);
        tellZoneHook(*name, count);
        return true;
    }
    bool added = false;
    // Tested before the item sheet, so an ability needs no item row to be learned. The count plays
    // no part in learning.
    if (isLearnableAbility(*name)) {
        // A known ability is no new item.
        const std::int32_t leader = m->getCurrentPartyLeader();
        added = !m->hasMemberAbility(leader, *name) && learnMemberAbility(leader, name);
    } else if (itemRow(name) == nullptr || count <= 0) {
        debugPrintf("[DB] addItem: <%.16s> x %d not added\n", name->chars, count);
        return false;
    } else {
        const std::int32_t kind = getItemKind(name);
        if (isItemKindStackless(kind)) {
            DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
            added = true;
            // Stops at the first piece that cannot be added and keeps those already made. If the
            // second of 3 fails, one piece stays and the answer is false. A piece that lands in
            // the overflow still counts as added, so the loop goes on.
            for (std::int32_t i = 0; i < count && added; ++i) {
                // The flag reaches only ability items; the equipment branch ignores it.
                if (kind == 5)
                    added = !m->addAbilityItemToBag(*name, flag != 0).isNone();
                else
                    acquirePiece(m, e, *name, &added);
            }
        } else {
            // Stackable items go in with their whole count in one push. Any positive result,
            // including 2 for overflow, counts as added and is recorded.
            const std::int32_t placed = m->itemBags().push(kind, *name, count);
            if (placed == 2) debugPrintf("[DB] item over %.16s\n", name->chars);
            if (placed > 0) m->recordObtained(*name, count);
            added = placed > 0;
        }
        // The comparison is bounded by the size of the field, so a name that fills it is not read
        // past its end. The count is raised only for this one item, because a mismatch ends the
        // condition first. With a threshold of 50, going from 48 by 3 reaches 51 and reports
        // progress.
        if (std::strncmp(name->chars, kTrophyItem, sizeof name->chars) == 0 &&
            m->addTrophyItemCount(count) >= trophyItemThreshold())
            tellTrophyProgress(kTrophyItemProgress);
    }
    tellZoneHook(*name, count);
    return added;
}

bool insertItem(std::int32_t category, std::int32_t index, const FixedName* name, std::int32_t count,
                std::int32_t flag) {
    (void)flag;
    DatabasePartyManager* m = manager();
    ItemBag* bag = m != nullptr ? m->itemBags().bag(category) : nullptr;
    // The index has to lie within the regular size, so an overflow entry cannot be a target here,
    // unlike in the functions that use bagWithEntry.
    if (bag == nullptr || itemRow(name) == nullptr || count <= 0 || index < 0 || index >= bag->getSize())
        return false;
    // Only 1 means the entry was filled. On any other answer the function leaves before the
    // obtained mark, the totals and the hook.
    if (m->itemBags().setEntryIfEmpty(category, index, *name, count) != 1) return false;
    markItemObtained(name);
    addItemKindCounter2(name, count);
    tellZoneHook(*name, count);
    return true;
}

namespace {
// The entry of bag 0..9 inside its whole length (overflow included); null otherwise.
ItemBag* bagWithEntry(DatabasePartyManager* m, std::int32_t kind, std::int32_t index) {
    // The category is checked before the bag is fetched, and the index against the length with
    // overflow. Callers use the result mainly as a yes or no for the pair of kind and index.
    if (m == nullptr || kind < 0 || kind >= kItemBagCategories) return nullptr;
    ItemBag* bag = m->itemBags().bag(kind);
    return bag != nullptr && index >= 0 && index < bag->getSizeWithOver() ? bag : nullptr;
}
}  // namespace

// Puts items back into an empty entry. For kind 0 it also takes back a use counted earlier, so
// that returning an unused item leaves the use total balanced.
std::int32_t returnItemsToBag(std::int32_t kind, std::int32_t index, const FixedName* name, std::int32_t count) {
    DatabasePartyManager* m = manager();
    if (bagWithEntry(m, kind, index) == nullptr || name == nullptr) return 0;
    if (m->itemBags().setEntryIfEmpty(kind, index, *name, count) != 1) return 0;
    if (getItemKind(name) == 0) m->uncountItemUse(*name);
    return 1;
}

std::int32_t addItemsCounted(std::int32_t kind, std::int32_t index, const FixedName* name, std::int32_t count,
                             std::int32_t flag) {
    (void)flag;
    DatabasePartyManager* m = manager();
    std::int32_t added = 0;
    if (bagWithEntry(m, kind, index) != nullptr && name != nullptr &&
        m->itemBags().setEntryIfEmpty(kind, index, *name, count) == 1) {
        // The obtained total rises only when the entry was really filled, so a rejected call
        // leaves the totals as they were.
        m->recordObtained(*name, count);
        added = 1;
    }
    if (name != nullptr) tellZoneHook(*name, count);
    return added;
}

std::int32_t setItemCount(std::int32_t kind, std::int32_t index, std::int32_t count) {
    DatabasePartyManager* m = manager();
    // Stackless entries stand for one piece each, so giving them another count would have no
    // meaning.
    if (isItemKindStackless(kind) || bagWithEntry(m, kind, index) == nullptr) return 0;
    // The entry is read first and written back under the same name, so only its count changes.
    const ItemBagEntry entry = m->itemBags().getEntry(kind, index);
    m->itemBags().setEntry(kind, index, entry.name, count);
    return 1;
}

// The same four names that replacementPartner swaps between.
bool isSpecialEquipment(const FixedName* name) {
    if (name == nullptr) return false;
    for (const FixedName& special : {startWeaponId, startWeaponPairId, startShieldId, startShieldPairId})
        if (*name == special) return true;
    return false;
}

namespace {
// The styles and members that wore the piece under its old id wear it under the new one.
void repointPiece(std::int32_t oldId, std::int32_t newId) {
    // Covers the styles of party 0 and every member slot. Only slots that hold the old id change,
    // so it can be called for a piece nobody wears.
    DatabasePartyManager* m = manager();
    if (m == nullptr) return;
    if (DatabaseParty* party = m->getParty(0)) {
        for (std::int32_t s = 0; s < kPartyStyleCount; ++s)
            for (std::int32_t slot = 0; slot < kStyleEquipmentSlots; ++slot)
                if (party->getStyleEquipment(s, slot) == oldId) party->setStyleEquipment(s, slot, newId);
    }
    for (std::int32_t memberSlot = 0; memberSlot < kPartyMemberSlots; ++memberSlot) {
        DatabasePartyMember* member = m->memberAtSlot(memberSlot);
        for (std::int32_t slot = 0; member != nullptr && slot < kMemberEquipmentSlots; ++slot)
            if (member->equipment[slot] == oldId) member->setEquipment(slot, newId);
    }
}

// Pieces made while their regular ids were full sit at ids that are not saved: each one the
// bag proper holds moves to a regular id, or is reported and released when none is free (its
// entry keeps its name with count 99, as the game has always left it).
void reRegisterOverflowPieces(std::int32_t category, ItemBag* bag, DatabaseEquipmentManager* equipment,
                              DatabaseAbilityItemManager* abilities) {
    constexpr std::int32_t kAbilityBag = 5;
    constexpr std::int32_t kDiscardedCount = 99;
    // Covers the regular entries only. discardItemOverflow has emptied the ones beyond them before
    // calling this.
    for (std::int32_t i = 0; i < bag->getSize(); ++i) {
        const ItemBagEntry entry = bag->getEntry(i);
        if (entry.name.isEmpty()) continue;
        if (category == kAbilityBag && abilities != nullptr) {
            const AbilityId id = AbilityId::fromName(entry.name);
            AbilityItem* item = abilities->getItem(id);
            // Entries that lead to no item, and items already at a regular id, need no move and
            // are left as they are.
            if (item == nullptr || item->isEmpty() || !DatabaseAbilityItemManager::isOverflowSlot(id)) continue;
            // Copied while the item is still at its old id; the report below needs the name after
            // the attempt to move it.
            const FixedName shown = item->getItemName();
            const AbilityId stored = abilities->storeAbilityItem(nullptr, id);
            if (!stored.isNone()) {
                bag->setEntry(i, stored.getName(), 1);
                continue;
            }
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleEither, "溢れたアビリティを破棄しました<%.16s>。",
                             shown.chars);
            bag->setEntry(i, entry.name, kDiscardedCount);
            abilities->clearAbilityItem(id);
        } else if ((category == 1 || category == 9) && equipment != nullptr) {
            const std::int32_t id = EquipmentId::fromName(entry.name);
            const EquipmentEntry* piece = equipment->getEntry(id);
            if (piece == nullptr || piece->name.isEmpty() || !DatabaseEquipmentManager::isOverflowId(id)) continue;
            const FixedName shown = piece->name;
            // A negative answer means no regular id was free. Otherwise the piece now lives under
            // the returned id, and the entry has to be renamed to match or it would lead nowhere.
            const std::int32_t moved = equipment->moveToRegular(id);
            if (moved >= 0) {
                bag->setEntry(i, EquipmentId::getName(moved), 1);
                // Whoever wore the piece refers to it by id, so the styles and members have to
                // follow the move as well.
                repointPiece(id, moved);
                continue;
            }
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleEither, "溢れた装備を破棄しました<%.16s>。", shown.chars);
            bag->setEntry(i, entry.name, kDiscardedCount);
            equipment->removePiece(id);
        }
    }
}
}  // namespace

std::int32_t discardItemOverflow(std::int32_t category) {
    constexpr std::int32_t kAbilityBag = 5;
    DatabasePartyManager* m = manager();
    if (m == nullptr || category < 0 || category >= kItemBagCategories) return 0;
    ItemBag* bag = m->itemBags().bag(category);
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    std::int32_t discarded = 0;
    // Starts at the first entry past the regular size. With a size of 40 and a length of 43,
    // entries 40, 41 and 42 are discarded.
    for (std::int32_t i = bag->getSize(); i < bag->getSizeWithOver(); ++i) {
        const ItemBagEntry entry = bag->getEntry(i);
        if (entry.name.isEmpty()) continue;
        // The report falls back on the entry's own name. For stackable items that is the item
        // name; for pieces it is replaced by the name found in the manager.
        FixedName shown = entry.name;
        if (category == kAbilityBag) {
            const AbilityId id = AbilityId::fromName(entry.name);
            AbilityItem* item = abilities != nullptr ? abilities->getItem(id) : nullptr;
            if (item != nullptr && !item->isEmpty()) {
                shown = item->getItemName();
                // The ability item is released together with its entry; otherwise it would keep
                // its slot with no bag entry leading to it.
                abilities->clearAbilityItem(id);
            }
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleEither, "溢れたアビリティを破棄しました<%.16s>。",
                             shown.chars);
        } else {
            if (isItemKindStackless(category) && equipment != nullptr) {
                const std::int32_t id = EquipmentId::fromName(entry.name);
                if (const EquipmentEntry* piece = equipment->getEntry(id); piece != nullptr && !piece->name.isEmpty()) {
                    shown = piece->name;
                    // A piece still worn or kept in a style stays with its owner.
                    if ((piece->flags & (EquipmentEntry::kWorn | EquipmentEntry::kInStyle)) == 0)
                        equipment->removePiece(id);
                }
            }
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleEither, "溢れた装備を破棄しました<%.16s>。", shown.chars);
        }
        bag->setEntry(i, FixedName{}, 0);
        ++discarded;
    }
    // Re-registering comes last because discarding removes pieces and ability items, and the ids
    // this frees can then take pieces still waiting for a regular one.
    bag->clearOverflow();
    reRegisterOverflowPieces(category, bag, equipment, abilities);
    // Counts the entries dropped past the limit. Pieces released while re-registering are reported
    // but not included.
    return discarded;
}

std::int32_t countItemUse(const FixedName* name) {
    DatabasePartyManager* m = manager();
    return m != nullptr && name != nullptr ? m->countItemUse(*name) : 0;
}

// Returns the item's number, not the counter's new value; 0 is the answer when the item or the
// manager is missing.
std::int32_t addItemCounter16(const FixedName* name, std::int32_t amount) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || itemRow(name) == nullptr) return 0;
    const std::int32_t number = itemNumber(name);
    m->addItemCounter16(number, amount);
    return number;
}

// Counts under the raw sheet category, not under getItemKind, so equipment of kinds 8 and 9 is
// counted under category 2.
void addItemKindCounter(const FixedName* name, std::int32_t amount) {
    DatabasePartyManager* m = manager();
    const std::uint8_t* row = itemRow(name);
    if (m != nullptr && row != nullptr)
        m->addItemCategoryCounter(std::int32_t(It::u(row, IT("u8ItemCategory"))), amount);
}

// Adds to the same totals that addItem already records, so calling both for one acquisition would
// count it twice.
void addItemKindCounter2(const FixedName* name, std::int32_t amount) {
    DatabasePartyManager* m = manager();
    if (m != nullptr && itemRow(name) != nullptr) m->recordObtained(*name, amount);
}

void markItemObtained(const FixedName* name) {
    DatabasePartyManager* m = manager();
    if (m != nullptr && itemRow(name) != nullptr) m->markItemObtained(itemNumber(name));
}

namespace {
// The usable entries of bag 0 in bag order, at most 32 (a 33rd is reported and ends the walk);
// take (index, entry) receives each.
template <class Take>
std::int32_t walkBattleItems(Take take) {
    std::int32_t n = 0;
    DatabasePartyManager* m = manager();
    ItemBag* bag = m != nullptr ? m->itemBags().bag(0) : nullptr;
    for (std::int32_t i = 0; bag != nullptr && i < bag->getSizeWithOver(); ++i) {
        const ItemBagEntry entry = bag->getEntry(i);
        if (entry.name.isEmpty()) continue;
        const std::uint8_t* row = itemRow(&entry.name);
        // Items without a row, or not marked for the battle menu, are passed over and take no
        // place in the result.
        if (row == nullptr || It::u(row, IT("u1IsUseBattleMenu")) == 0) continue;
        // Checked only once another usable item turns up, so exactly 32 items fill the list
        // without a report.
        if (n == kBattleMenuItemsMax) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                             "バトルで使用できるアイテムの種類が最大値%dを超えました。", kBattleMenuItemsMax);
            break;
        }
        // The index passed on is the position in the result, not in the bag: usable entries 0, 3
        // and 7 arrive as 0, 1 and 2.
        take(n, entry);
        ++n;
    }
    return n;
}
}  // namespace

// The array needs room for 32 names, and only the first count of them are written. Either pointer
// may be null, so passing no array just counts. The answer is 1 whatever was found.
std::int32_t collectBattleMenuItems(std::int32_t* count, FixedName out[32]) {
    const std::int32_t n = walkBattleItems([out](std::int32_t i, const ItemBagEntry& entry) {
        if (out != nullptr) out[i] = entry.name;
    });
    if (count != nullptr) *count = n;
    return 1;
}

// Takes the same walk as collectBattleMenuItems but copies whole entries, so the held counts come
// along with the names.
std::int32_t getBattleItems(std::int32_t* count, ItemBagEntry out[32]) {
    const std::int32_t n = walkBattleItems([out](std::int32_t i, const ItemBagEntry& entry) {
        if (out != nullptr) out[i] = entry;
    });
    if (count != nullptr) *count = n;
    return 1;
}

void equipFromScript(std::int32_t member, std::int32_t slot, const FixedName* name) {
    DatabasePartyManager* m = manager();
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    if (m == nullptr || e == nullptr || name == nullptr || name->isEmpty()) return;
    DatabasePartyMember* record = m->getMember(member);
    if (record == nullptr || slot < 0 || slot >= kMemberEquipmentSlots) return;
    // Slot 0 holds the weapon, so the setting blocks only the other slots. The check comes before
    // the lookup, so an ignored accessory is not added to the bag either.
    if (slot != 0 && accessoriesIgnored()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleEither, "スクリプトからのアクセサリ装備を無視しました<%.16s>",
                         name->chars);
        return;
    }
    // A piece that already exists under this name is used first, and a new one is acquired only
    // when there is none.
    std::int32_t id = e->findByName(*name);
    if (id < 0) id = addEquipmentPiece(m, e, *name);
    if (id < 0) return;
    // Reports a weapon change but does not prevent it. An empty slot, -1, or the same piece again
    // gives no report.
    if (slot == 0 && record->equipment[0] != -1 && record->equipment[0] != id) {
        const EquipmentEntry* old = e->getEntry(record->equipment[0]);
        const FixedName oldName = old != nullptr ? old->name : FixedName{};
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleEither,
                         "スクリプトから武器が強制的に持ち替えられました<%.16s>→<%.16s>", oldName.chars, name->chars);
    }
    m->setMemberEquipment(member, slot, id);
}

std::int32_t findEquipmentIdByName(const FixedName* name) {
    const DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    return e != nullptr && name != nullptr ? e->findByName(*name) : -1;
}

bool getNextItemInfo(const FixedName* name, NextItemInfo* out) {
    const std::uint8_t* row = itemRow(name);
    // The item must be held, not merely known to the sheet. On every false answer out stays
    // untouched.
    if (row == nullptr || out == nullptr || getItemHeldCount(name) <= 0) return false;
    const FixedName next = It::name(row, IT("sNextItem"));
    const std::int32_t count = It::i(row, IT("iNextItemCount"));
    // Either half is enough: an empty name with a count of 300 is still a result, in the form
    // addItem passes on to addDovin. Only an empty name together with 0 means there is nothing.
    if (next.isEmpty() && count == 0) return false;
    out->name = next;
    out->count = count;
    return true;
}

// Follows the chain of sUpgradeId from the given accessory and stops at the first one held. The
// limit of five steps also ends a chain that leads back to itself.
bool findHeldUpgrade(const FixedName* name, HeldUpgradeInfo* out) {
    constexpr std::int32_t kAccessory = 2;
    constexpr std::int32_t kMaxSteps = 5;
    if (name == nullptr || getItemKind(name) != kAccessory) return false;
    FixedName current = *name;
    for (std::int32_t step = 0; step < kMaxSteps; ++step) {
        const std::uint8_t* row = findResidentRow(kSheetItemWeapon, current);
        const FixedName upgrade =
            row != nullptr ? SheetReader<ds::schema::kItemWpFields, kSheetItemWeapon>::name(
                                 row, fieldIndex(ds::schema::kItemWpFields, "sUpgradeId"))
                           : FixedName{};
        // Tested before the held count, so an accessory at the end of its chain answers false even
        // when it is held.
        if (upgrade.isEmpty()) return false;
        FixedName next{};
        std::int32_t number = 0;
        // A text that starts with a digit is read as a number and not as an item name: "1500"
        // builds up as 1, 15, 150, 1500, and next stays empty. The bound stops before another
        // digit could overflow: 214748363 * 10 + 9 still fits in 32 bits.
        if (upgrade.chars[0] >= '0' && upgrade.chars[0] <= '9') {
            // Decimal digits up to the first other character; the field holds at most 16.
            for (std::size_t i = 0; i < sizeof upgrade.chars && upgrade.chars[i] >= '0' && upgrade.chars[i] <= '9' &&
                                    number <= (INT32_MAX - 9) / 10;
                 ++i)
                number = number * 10 + (upgrade.chars[i] - '0');
        } else {
            next = upgrade;
        }
        if (getItemHeldCount(&current) > 0) {
            // The last value counts from 2. If A leads to B and B to C, and only B is held, the
            // match comes at step 1 and gives A, B, C, 0 and 3; had A itself been held, it would
            // be 2.
            if (out != nullptr) *out = HeldUpgradeInfo{*name, current, next, number, step + 2};
            return true;
        }
        current = next;
    }
    return false;
}

bool upgradeEquipmentInBag(const FixedName* name, const FixedName* newName) {
    constexpr std::int32_t kAccessoryBag = 2;
    constexpr std::int32_t kUpgradeCounter = 7;
    constexpr std::int32_t kTrophyUpgrade = 22;
    constexpr std::int32_t kTrophyUpgrades = 28;
    constexpr std::int32_t kTrophyUpgradesFrom = 30;
    DatabasePartyManager* m = manager();
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    ItemBag* bag = m != nullptr ? m->itemBags().bag(kAccessoryBag) : nullptr;
    if (bag == nullptr || e == nullptr || name == nullptr || newName == nullptr || name->isEmpty()) return false;
    // Only the first matching piece is upgraded, so of two accessories with the same name one
    // stays as it was. Pieces in the overflow are considered too.
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) {
        const std::int32_t id = EquipmentId::fromName(bag->getEntry(i).name);
        const EquipmentEntry* piece = e->getEntry(id);
        if (piece == nullptr || piece->name != *name) continue;
        // Renaming recomputes the leader when a style wears the piece.
        e->renamePiece(id, *newName);
        tellTrophyProgress(kTrophyUpgrade);
        // The piece keeps its id through the rename, so the bag entry and whoever wears it need no
        // change; only the records for the new name are brought up to date.
        m->countAccessory(*newName);
        incrementUseCounter(kUpgradeCounter);
        // Read after the increment, so the current upgrade is included: going from 29 to 30
        // already reports, and so does each later upgrade.
        if (getUseCounter(kUpgradeCounter) >= kTrophyUpgradesFrom) tellTrophyProgress(kTrophyUpgrades);
        return true;
    }
    return false;
}

FixedName* getMemberSlotEquipmentName(std::int32_t member, std::int32_t slot, FixedName* out) {
    // The answer is the out pointer itself. It is emptied before the lookups, so an unknown
    // member, a bad slot or an empty slot leaves an empty name and not an old value.
    if (out == nullptr) return out;
    *out = FixedName{};
    DatabasePartyManager* m = manager();
    const DatabasePartyMember* record = m != nullptr ? m->getMember(member) : nullptr;
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    if (record == nullptr || e == nullptr || slot < 0 || slot >= kMemberEquipmentSlots) return out;
    const EquipmentEntry* entry = e->getEntry(record->equipment[slot]);
    if (entry != nullptr) *out = entry->name;
    return out;
}

FixedName* getStyleItemName(FixedName* out, const FixedName* item) {
    if (out == nullptr) return out;
    *out = FixedName{};
    const std::uint8_t* row = itemRow(item);
    // An item whose downloadable content is unavailable gives an empty name, the same as an
    // unknown item. The row test comes first because it also rules out a null item before it is
    // dereferenced.
    if (row != nullptr && !isDlcItemUnavailable(*item)) *out = It::name(row, IT("sItemNameStringId"));
    return out;
}

}  // namespace vireo::db
