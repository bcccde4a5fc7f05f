// What the menus need about one item named by 16 bytes: a plain item of a bag, an equipment
// instance (its id's text form) or an ability item (its id's text form). ItemRef finds the
// item's kind, its "r_item" and "r_itemwp" records (or its kind's placeholder records when
// the item's package is missing), and answers names, texts, icon, prices, marks and the
// owned count. Item kinds: 0 plain, 1 weapons, 2 accessories, 3 materials, 4 key items,
// 5 abilities, 6 decorations, 7 others, 8 garbs, 9 shields; -1 none. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

// Copies text into out, at most size - 1 characters and a terminator; the number copied
// (0 for no room).
std::int32_t copyBoundedText(char* out, std::int32_t size, const char* text);

constexpr std::int32_t kItemKindCount = 10;

// By the first letter: 'w' 1, 'a' 2, 'e' 6, 'c' 8, 's' 9, any other -1.
std::int32_t itemKindOfName(const FixedName& name);
// Kind 1 "wea_zz99", 6 "e999", 8 "cos_zz99", 9 "shi_zz99"; the empty name for the others.
FixedName itemPlaceholderName(std::int32_t kind);
// The placeholder's rows, looked up once per kind and again after forgetPlaceholderRecords
// (every zone load, since the sheets may have moved).
const std::uint8_t* placeholderItemRecord(std::int32_t kind);
const std::uint8_t* placeholderWeaponRecord(std::int32_t kind);
void forgetPlaceholderRecords();
// One of the kinds' placeholder "r_itemwp" rows; null counts as one.
bool isPlaceholderWeaponRecord(const std::uint8_t* record);

// An item's name and menu icon by its record in the item sheet, or, when the sheet lacks the
// name, by the kind's placeholder record; false (nothing written) when neither exists.
bool describeItemRecord(const FixedName& name, std::int32_t kind, char* out, std::int32_t size, std::int32_t* icon);

// The text of a text id ("$..."): false when there is none. Until the GUI's text resources
// hand in their lookup there is no text, and names fall back to their ids.
using TextLookup = bool (*)(const char* id, char* out, std::int32_t size);
void setTextLookup(TextLookup lookup);
bool lookUpText(const char* id, char* out, std::int32_t size);
// The text of a text id, or the id itself when there is none; the length written.
std::int32_t lookUpTextOrId(const char* id, char* out, std::int32_t size);
// The GUI's in-text icon code n of the current language (the code and its NUL, at most 3
// bytes). Until the GUI hands in its builder there is none: false, out empty.
using GlyphBuilder = void (*)(char* out, std::int32_t n);
void setGlyphBuilder(GlyphBuilder builder);
bool buildGlyph(char* out, std::int32_t n);

class ItemRef {
public:
    // kinds 1, 2, 8, 9 take an equipment id's name, kind 5 an ability item's; the others (and
    // names that are no such id) are read by the item's own name.
    ItemRef(std::int32_t kind, const FixedName& item);
    // An ability item's or equipment's id name, else an item name (kind from its record).
    explicit ItemRef(const FixedName& item);

    std::int32_t getKind() const { return kind_; }
    const FixedName& getName() const { return name_; }
    const FixedName& getResolvedName() const { return resolved_; }
    std::int32_t getEquipmentId() const { return equipmentId_; }
    std::int32_t getAbilityItemId() const { return abilityId_; }
    const std::uint8_t* itemRecord() const { return itemRecord_; }
    const std::uint8_t* weaponRecord() const { return weaponRecord_; }
    bool isDownloadable() const { return downloadable_; }

    // 0 for an empty item, kind -1 and equipment instances; else the count in its kind's bag.
    std::int32_t getBagCount() const;
    std::int32_t getIconKind() const;
    std::int32_t getPurchasePrice() const;  // -1 without a record
    std::int32_t getRecordSellPrice() const;
    std::int32_t getGpCost() const;
    std::int32_t getWeaponKind() const;  // 0 without an "r_itemwp" record
    std::int32_t getAccessoryPos() const;
    bool isEquipped() const;
    bool isInStyle() const;
    // A piece a style holds (in a style's slot): the menus neither discard nor move it.
    bool isLocked() const { return isInStyle(); }
    // Downloadable content whose package is not there: listed nowhere.
    bool isUnavailable() const { return downloadable_; }
    // Equipment's "r_itemwp" weapon kind (0 accessories, 2 garbs, 3 shields); 0 without one.
    std::int32_t getSubKind() const { return getWeaponKind(); }
    // The accessory slot a piece is restricted to (0 any).
    std::int32_t getAccessorySlot() const { return getAccessoryPos(); }
    // An item with its "r_item" record that is not one of a kind.
    bool isDiscardable() const { return itemRecord_ != nullptr && !isOnlyOne(); }
    bool isOnlyOne() const;
    bool isPresentable() const;
    bool isSellable() const;
    std::int32_t getSellPrice() const;
    bool isPlaceholder() const;
    // Written with a terminator into size bytes; the bytes before it.
    std::int32_t getDisplayName(char* out, std::int32_t size) const;
    std::int32_t getDisplayName(char16_t* out, std::int32_t size) const;
    std::int32_t getDescription(char* out, std::int32_t size) const;
    bool hasAbility() const;
    // 0 for an accessory that is no placeholder, else -1.
    std::int32_t getAccessoryLevel() const;
    // The item the record requires the party to hold before a shop lists it; empty without.
    FixedName getRequiredItem() const;

private:
    void fillFromName(std::int32_t kind);
    void fillFromEquipment(std::int32_t kind);
    void fillFromAbilityItem();
    std::int32_t placeholderText(char* out, std::int32_t size, const char* suffix) const;

    FixedName name_{};
    FixedName resolved_{};
    std::int32_t equipmentId_ = -1;
    std::int32_t abilityId_ = -1;
    std::int32_t kind_ = -1;
    const std::uint8_t* itemRecord_ = nullptr;
    const std::uint8_t* weaponRecord_ = nullptr;
    bool downloadable_ = false;
};

}  // namespace vireo::db
