/*
 * Turns an item name, with or without a kind, into an ItemRef that answers questions about price,
 * icon, text, bag count and worn state. Each constructor tries the equipment or ability managers
 * first and falls back to the resident item sheets; one of the fillFrom methods then stores the
 * records and kind that the getters read. An item whose downloadable content is unavailable
 * borrows placeholder rows, which are cached per kind in a file-wide table. Text goes through an
 * installable lookup that falls back to showing the id itself, so that lookup must be set before
 * readable names can appear.
 */
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_gf/FormatString.h>

#include <cstring>

#include <app/common/db/menu/DatabaseMenuLocal.h>

namespace vireo::db {
namespace {
using It = SheetReader<ds::schema::kItemFields, kSheetItem>;
using Wp = SheetReader<ds::schema::kItemWpFields, kSheetItemWeapon>;
#define IT(name) fieldIndex(ds::schema::kItemFields, name)
#define WP(name) fieldIndex(ds::schema::kItemWpFields, name)

// Indexed by kind. A row that was not found is remembered as null with looked set, so it is not
// searched for again until forgetPlaceholderRecords.
struct PlaceholderCache {
    bool looked[kItemKindCount] = {};
    const std::uint8_t* item[kItemKindCount] = {};
    const std::uint8_t* weapon[kItemKindCount] = {};
};
PlaceholderCache gPlaceholders;
// While this is null every lookUpText fails, and lookUpTextOrId shows ids in place of texts.
TextLookup gTextLookup = nullptr;

bool validKind(std::int32_t kind) {
    return kind >= 0 && kind < kItemKindCount;
}

// Indexes the cache directly, so callers must have passed kind through validKind first.
void lookPlaceholder(std::int32_t kind) {
    if (gPlaceholders.looked[kind]) return;
    const FixedName name = itemPlaceholderName(kind);
    gPlaceholders.item[kind] = findResidentRow(kSheetItem, name);
    gPlaceholders.weapon[kind] = findResidentRow(kSheetItemWeapon, name);
    gPlaceholders.looked[kind] = true;
}

// The kind a record gives: its category, with accessories that are garbs or shields by their
// weapon kind.
std::int32_t kindOfRecords(const std::uint8_t* item, const std::uint8_t* weapon, std::int32_t given) {
    if (item == nullptr) return given;
    std::int32_t kind = std::int32_t(It::u(item, IT("u8ItemCategory")));
    // Only category 2 is split further: category 2 with weapon kind 3 gives 9, while category 1
    // with weapon kind 3 stays 1. Without a weapon record the category stands.
    if (kind == 2 && weapon != nullptr) {
        const std::uint32_t weaponKind = Wp::u(weapon, WP("u4WeaponKind"));
        if (weaponKind == 2) kind = 8;
        if (weaponKind == 3) kind = 9;
    }
    return kind;
}


// Null for a negative id as well as for an absent manager, so callers can pass an unresolved id of
// -1 and test only the result.
EquipmentEntry* equipmentEntry(std::int32_t id) {
    DatabaseEquipmentManager* manager = DatabaseEquipmentManager::instance();
    return manager != nullptr && id >= 0 ? manager->getEntry(id) : nullptr;
}

AbilityItem* abilityItem(std::int32_t id) {
    DatabaseAbilityItemManager* manager = DatabaseAbilityItemManager::instance();
    return manager != nullptr && id >= 0 ? manager->getItem(AbilityId::fromSlot(id)) : nullptr;
}

bool isEquipmentKind(std::int32_t kind) {
    return kind == 1 || kind == 2 || kind == 8 || kind == 9;
}
}  // namespace

// Returns the length without the terminator, at most size - 1: "abcdef" into size 4 writes "abc"
// and returns 3. getDescription relies on this when it appends piece by piece. text must not be
// null.
std::int32_t copyBoundedText(char* out, std::int32_t size, const char* text) {
    if (out == nullptr || size <= 0) return 0;
    std::int32_t n = 0;
    while (n < size - 1 && text[n] != 0) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

// Judges by the first letter alone. An empty name starts with 0 and gives -1, which the rest of
// the code treats as kind unknown.
std::int32_t itemKindOfName(const FixedName& name) {
    switch (name.chars[0]) {
    case 'w': return 1;
    case 'a': return 2;
    case 'e': return 6;
    case 'c': return 8;
    case 's': return 9;
    default: return -1;
    }
}

FixedName itemPlaceholderName(std::int32_t kind) {
    switch (kind) {
    case 1: return FixedName::fromText("wea_zz99");
    case 6: return FixedName::fromText("e999");
    case 8: return FixedName::fromText("cos_zz99");
    case 9: return FixedName::fromText("shi_zz99");
    default: return FixedName{};
    }
}

// Null for a kind out of range, including -1, and for one whose placeholder row does not exist.
const std::uint8_t* placeholderItemRecord(std::int32_t kind) {
    if (!validKind(kind)) return nullptr;
    lookPlaceholder(kind);
    return gPlaceholders.item[kind];
}

const std::uint8_t* placeholderWeaponRecord(std::int32_t kind) {
    if (!validKind(kind)) return nullptr;
    lookPlaceholder(kind);
    return gPlaceholders.weapon[kind];
}

// An unknown or empty name falls back to the placeholder of the kind. When that is missing too the
// result is false and neither output is touched. Text and icon are each optional.
bool describeItemRecord(const FixedName& name, std::int32_t kind, char* out, std::int32_t size, std::int32_t* icon) {
    const std::uint8_t* record = name.isEmpty() ? nullptr : findResidentRow(kSheetItem, name);
    if (record == nullptr) record = placeholderItemRecord(kind);
    if (record == nullptr) return false;
    if (out != nullptr && size > 0) lookUpTextOrId(It::name(record, IT("sItemNameStringId")).c_str(), out, size);
    if (icon != nullptr) *icon = std::int32_t(It::u(record, IT("u8MenuIcon")));
    return true;
}

// Drops the cached row pointers, so the next request for each kind searches the resident sheets
// again.
void forgetPlaceholderRecords() {
    gPlaceholders = PlaceholderCache();
}

// A missing record counts as a placeholder. Otherwise rows are compared by address, not by
// content, and the loop fills the cache for every kind it reaches.
bool isPlaceholderWeaponRecord(const std::uint8_t* record) {
    if (record == nullptr) return true;
    for (std::int32_t kind = 0; kind < kItemKindCount; ++kind)
        if (placeholderWeaponRecord(kind) == record) return true;
    return false;
}

void setTextLookup(TextLookup lookup) {
    gTextLookup = lookup;
}

namespace {
GlyphBuilder gGlyphBuilder = nullptr;
}  // namespace

void setGlyphBuilder(GlyphBuilder builder) {
    gGlyphBuilder = builder;
}

// The first byte is cleared before the builder runs, so with no builder, or one that writes
// nothing, the result is false and out is an empty string. n must be at least 1.
bool buildGlyph(char* out, std::int32_t n) {
    if (out == nullptr) return false;
    out[0] = 0;
    if (gGlyphBuilder) gGlyphBuilder(out, n);
    return out[0] != 0;
}

bool lookUpText(const char* id, char* out, std::int32_t size) {
    return gTextLookup != nullptr && id != nullptr && out != nullptr && size > 0 && gTextLookup(id, out, size);
}

std::int32_t lookUpTextOrId(const char* id, char* out, std::int32_t size) {
    if (out == nullptr || size <= 0) return 0;
    if (lookUpText(id, out, size)) {
        // Forces a terminator in case the lookup filled the whole buffer; strlen then cannot run
        // past it.
        out[size - 1] = 0;
        return std::int32_t(std::strlen(out));
    }
    return copyBoundedText(out, size, id != nullptr ? id : "");
}

// Tries the manager that suits the kind and returns once a non-empty entry is found. Other kinds,
// and names the managers do not hold, are resolved from the sheets by name.
ItemRef::ItemRef(std::int32_t kind, const FixedName& item) : name_(item) {
    if (item.isEmpty()) return;
    if (isEquipmentKind(kind)) {
        equipmentId_ = EquipmentId::fromName(item);
        if (equipmentEntry(equipmentId_) != nullptr && !equipmentEntry(equipmentId_)->name.isEmpty()) {
            fillFromEquipment(kind);
            return;
        }
        // The id must go back to -1: otherwise getBagCount would take the item for a resolved
        // piece of equipment and answer 0.
        equipmentId_ = -1;
    } else if (kind == 5) {
        const AbilityId id = AbilityId::fromName(item);
        abilityId_ = id.isNone() ? -1 : id.slot();
        if (AbilityItem* a = abilityItem(abilityId_); a != nullptr && !a->isEmpty()) {
            fillFromAbilityItem();
            return;
        }
        abilityId_ = -1;
    }
    fillFromName(kind);
}

// With no kind given, abilities are tried before equipment, then the sheets. The ids are kept in
// locals and stored only once their entry proves non-empty, so a failed attempt leaves nothing to
// undo.
ItemRef::ItemRef(const FixedName& item) : name_(item) {
    if (item.isEmpty()) return;
    const AbilityId ability = AbilityId::fromName(item);
    if (!ability.isNone()) {
        if (AbilityItem* a = abilityItem(ability.slot()); a != nullptr && !a->isEmpty()) {
            abilityId_ = ability.slot();
            fillFromAbilityItem();
            return;
        }
    }
    const std::int32_t equipment = EquipmentId::fromName(item);
    if (EquipmentEntry* e = equipmentEntry(equipment); e != nullptr && !e->name.isEmpty()) {
        equipmentId_ = equipment;
        fillFromEquipment(itemKindOfName(e->name));
        return;
    }
    fillFromName(itemKindOfName(item));
}

// For unavailable downloadable content the placeholder rows stand in for the item's own, and the
// final kind is read from them. With kind -1 there is no placeholder, so both records are null and
// the kind stays -1.
void ItemRef::fillFromName(std::int32_t kind) {
    resolved_ = name_;
    downloadable_ = isDlcItemUnavailable(name_);
    if (downloadable_) {
        itemRecord_ = placeholderItemRecord(kind);
        weaponRecord_ = placeholderWeaponRecord(kind);
    } else {
        itemRecord_ = findResidentRow(kSheetItem, name_);
        weaponRecord_ = findResidentRow(kSheetItemWeapon, name_);
    }
    kind_ = kindOfRecords(itemRecord_, weaponRecord_, kind);
}

// Reads the entry without a check: equipmentId_ must already name an existing one, as both
// constructors make sure. Availability is judged by the entry's name, not the name asked for.
void ItemRef::fillFromEquipment(std::int32_t kind) {
    const EquipmentEntry* e = equipmentEntry(equipmentId_);
    itemRecord_ = e->itemRecord;
    weaponRecord_ = e->equipRecord;
    resolved_ = e->name;
    kind_ = kindOfRecords(itemRecord_, weaponRecord_, kind);
    downloadable_ = isDlcItemUnavailable(resolved_);
}

// Needs an abilityId_ that has been found to exist. The kind is fixed at 5 whatever the sheet row
// says, and the row may be null.
void ItemRef::fillFromAbilityItem() {
    const AbilityItem* a = abilityItem(abilityId_);
    resolved_ = a->getItemName();
    itemRecord_ = findResidentRow(kSheetItem, resolved_);
    kind_ = 5;
}

// The kind doubles as the bag category. Equipment resolved to an entry of its own answers 0
// without looking in the bags; equipment known only by name is counted there.
std::int32_t ItemRef::getBagCount() const {
    if (name_.isEmpty() || kind_ < 0 || (isEquipmentKind(kind_) && equipmentId_ >= 0)) return 0;
    DatabasePartyManager* party = DatabasePartyManager::instance();
    return party != nullptr && kind_ < kItemKindCount ? party->itemBags().count(kind_, name_) : 0;
}

std::int32_t ItemRef::getIconKind() const {
    if (name_.isEmpty()) return -1;
    if (itemRecord_ != nullptr) return std::int32_t(It::u(itemRecord_, IT("u8MenuIcon")));
    if (std::strncmp(resolved_.chars, "wea_ser", 7) == 0) return 48;
    if (std::strncmp(resolved_.chars, "wea_noe", 7) == 0) return 49;
    return 50;
}

// -1 means no record, which keeps it apart from a real price of 0.
std::int32_t ItemRef::getPurchasePrice() const {
    return itemRecord_ != nullptr ? std::int32_t(It::u(itemRecord_, IT("uPurchasePrice"))) : -1;
}

std::int32_t ItemRef::getRecordSellPrice() const {
    return itemRecord_ != nullptr ? std::int32_t(It::u(itemRecord_, IT("uSellPrice"))) : -1;
}

std::int32_t ItemRef::getGpCost() const {
    return itemRecord_ != nullptr ? std::int32_t(It::u(itemRecord_, IT("uGpCost"))) : -1;
}

std::int32_t ItemRef::getWeaponKind() const {
    return weaponRecord_ != nullptr ? std::int32_t(Wp::u(weaponRecord_, WP("u4WeaponKind"))) : 0;
}

std::int32_t ItemRef::getAccessoryPos() const {
    return weaponRecord_ != nullptr ? std::int32_t(Wp::u(weaponRecord_, WP("u4AccessoryPos"))) : 0;
}

// An id below 0 yields a null entry, so a reference that is neither ability nor equipment falls
// through to false.
bool ItemRef::isEquipped() const {
    if (const AbilityItem* a = abilityItem(abilityId_)) return (a->getFlags() & AbilityItem::kEquipped) != 0;
    if (const EquipmentEntry* e = equipmentEntry(equipmentId_)) return (e->flags & EquipmentEntry::kWorn) != 0;
    return false;
}

FixedName ItemRef::getRequiredItem() const {
    return itemRecord_ != nullptr ? It::name(itemRecord_, IT("sRequiredItem")) : FixedName{};
}

bool ItemRef::isInStyle() const {
    const EquipmentEntry* e = equipmentEntry(equipmentId_);
    return e != nullptr && (e->flags & EquipmentEntry::kInStyle) != 0;
}

bool ItemRef::isOnlyOne() const {
    return itemRecord_ != nullptr && It::u(itemRecord_, IT("u1OnlyOne")) != 0;
}

bool ItemRef::isPresentable() const {
    return itemRecord_ != nullptr && It::u(itemRecord_, IT("u1IsPresentable")) != 0;
}

// Without a row, only placeholders of kind 1 or 9 can be sold, matching the price of 1 that
// getSellPrice gives them.
bool ItemRef::isSellable() const {
    if (itemRecord_ == nullptr) return isPlaceholder() && (kind_ == 1 || kind_ == 9);
    return It::u(itemRecord_, IT("u1IsSellable")) != 0;
}

// The order matters: a placeholder may carry a borrowed row, whose price must not be used, so it
// is handled first. After that a null record means an empty name (-1), an unsellable item gives 0,
// and an ability item's own price goes before the row's.
std::int32_t ItemRef::getSellPrice() const {
    if (isPlaceholder()) return kind_ == 1 || kind_ == 9 ? 1 : -1;
    if (itemRecord_ == nullptr) return -1;
    if (!isSellable()) return 0;
    if (const AbilityItem* a = abilityItem(abilityId_)) return a->getSellPrice();
    return getRecordSellPrice();
}

// An unavailable item, or a named one without a row, is a placeholder at once. Otherwise the
// weapon record decides by address: against the kind's own placeholder, or against those of all
// kinds when the kind is unknown.
bool ItemRef::isPlaceholder() const {
    if (downloadable_) return true;
    if (!name_.isEmpty() && itemRecord_ == nullptr) return true;
    if (weaponRecord_ == nullptr) return false;
    if (kind_ < 0) return isPlaceholderWeaponRecord(weaponRecord_);
    return weaponRecord_ == placeholderWeaponRecord(kind_);
}

// The table maps kind to text number: kind 5 with suffix "h" asks for "$dlc_ite_09h", kind 8 with
// no suffix for "$dlc_ite_10". A kind out of range uses 00.
std::int32_t ItemRef::placeholderText(char* out, std::int32_t size, const char* suffix) const {
    static const std::int32_t kNumber[kItemKindCount] = {0, 1, 2, 3, 4, 9, 6, 0, 10, 11};
    char id[32];
    formatString(id, sizeof id, "$dlc_ite_%02d%s", validKind(kind_) ? kNumber[kind_] : 0, suffix);
    return lookUpTextOrId(id, out, size);
}

std::int32_t ItemRef::getDisplayName(char* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return 0;
    if (name_.isEmpty()) return copyBoundedText(out, size, "");
    if (kind_ < 0) return copyBoundedText(out, size, name_.c_str());
    if (isPlaceholder() || itemRecord_ == nullptr) return placeholderText(out, size, "");
    if (const AbilityItem* a = abilityItem(abilityId_)) return lookUpTextOrId(a->getName().c_str(), out, size);
    return lookUpTextOrId(It::name(itemRecord_, IT("sItemNameStringId")).c_str(), out, size);
}

// Goes through a 128-byte buffer, so at most 127 units come out however large size is. The
// unsigned cast keeps a byte such as 0xE9 at 0x00E9 instead of sign-extending it to 0xFFE9.
std::int32_t ItemRef::getDisplayName(char16_t* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return 0;
    char text[128];
    getDisplayName(text, sizeof text);
    std::int32_t n = 0;
    // Names and ids are ASCII; other bytes pass as their own unit.
    for (; n < size - 1 && text[n] != 0; ++n) out[n] = char16_t(static_cast<unsigned char>(text[n]));
    out[n] = 0;
    return n;
}

std::int32_t ItemRef::getDescription(char* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return 0;
    if (name_.isEmpty()) return copyBoundedText(out, size, "");
    if (kind_ < 0) return copyBoundedText(out, size, name_.c_str());
    if (isPlaceholder() || itemRecord_ == nullptr) return placeholderText(out, size, "h");
    std::int32_t n = lookUpTextOrId(It::name(itemRecord_, IT("sHelpStringId")).c_str(), out, size);
    // Each piece is appended at out + n with size - n left. Every helper returns at most its size
    // - 1, so at least one byte always remains: with size 100 and n 99 the next piece writes just
    // the terminator and adds 0.
    if (kind_ == 4 && std::strncmp(resolved_.chars, "tmap_", 5) == 0) {
        n += lookUpTextOrId("$m_res_fl_mc", out + n, size - n);
        const std::int32_t language = menuLanguageIndex();
        if (language != 0 && language != 9 && language != 10) n += copyBoundedText(out + n, size - n, " ");
        char format[64];
        lookUpTextOrId("$f_ite_txt_02", format, sizeof format);
        // The count goes in through the text's one "%d"; a text with any other conversion is
        // shown as it is rather than read as a format.
        char counted[96];
        // "x%d" passes and gets the count; "%d/%d", "%2d" and "100%" do not and are copied
        // unchanged.
        const char* conversion = std::strchr(format, '%');
        if (conversion != nullptr && conversion[1] == 'd' && std::strchr(conversion + 1, '%') == nullptr)
            formatString(counted, sizeof counted, format, getBagCount());
        else
            copyBoundedText(counted, sizeof counted, format);
        n += copyBoundedText(out + n, size - n, counted);
    }
    return n;
}

// The slot range is checked before the manager is asked; the item must then have both an ability
// record and a name.
bool ItemRef::hasAbility() const {
    if (abilityId_ < 0 || abilityId_ >= kAbilitySlotCount) return false;
    const AbilityItem* a = abilityItem(abilityId_);
    return a != nullptr && a->abilityRecord() != nullptr && !a->getName().isEmpty();
}

// The answer is 0 for a named accessory (kind 2) that is not a placeholder, and -1 for everything
// else.
std::int32_t ItemRef::getAccessoryLevel() const {
    return kind_ == 2 && !name_.isEmpty() && !isPlaceholder() ? 0 : -1;
}

}  // namespace vireo::db
