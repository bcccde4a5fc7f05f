// Small item, bag, shop and style lookups the menu screens share.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {
struct ItemBagEntry;
class AbilityItem;
class BattleAbilityInfo;
class EquipmentUpgrade;
}

namespace vireo::gui {

class GuiActionObject;
class GuiComponent;
class GuiMainMenuFrameList;
class GuiTextBuffer;

// One ability entry of a list: the cleared state has zero data and words and the id -1.
struct AbilityEntryRecord {
    std::uint8_t data[40];
    std::int32_t id;
    std::int32_t words[3];

    AbilityEntryRecord() { clear(); }
    void clear();
};

// What an ability item's upgrade (or merge) costs: the price and up to three materials.
struct UpgradeRequirement {
    std::int32_t price = 0;
    std::int32_t counts[3] = {};
    FixedName names[3] = {};

    // Upgrade: the rank-up price at the item's level and, as the first material, the rank-up
    // item and count of its level (none at level 0); merge: the merge price, no material.
    // Slots 2 and 3 stay empty. A null item leaves everything 0.
    void fill(const db::AbilityItem* item, bool upgrade);
    // Hands a paid requirement back: the price as money; an upgrade's named materials, a
    // merge's consumed copy as one new default ability item ("at010_00_00").
    void refund(bool upgrade) const;
};

// What the next upgrade step of a weapon or shield costs: the step of its first parameter
// position that can still rise, at the stage its value lies in: the price and that stage's
// material (slots 2 and 3 stay empty). position -1 (all 0) when no position can rise.
struct EquipmentUpgradeCost {
    std::int32_t position = -1;
    std::int32_t price = 0;
    std::int32_t counts[3] = {};
    FixedName names[3] = {};

    void fill(const db::EquipmentUpgrade* instance);
};

namespace util {

// The upgrade check of a weapon or shield: -1 without an instance; 3 for a piece that cannot
// be upgraded at all; else checkCustomPurchase of its next step's cost.
std::int32_t checkEquipmentUpgrade(const db::EquipmentUpgrade* instance);
// A workshop cost: 1 when the party's money is below the price; 2 when a material is owned
// fewer times than the cost needs, the materials ending at the first empty name; else 0.
std::int32_t checkCustomPurchase(const EquipmentUpgradeCost& cost);
// No step can be added any more: a fixed piece, the upgrade count at its limit, or every
// position at the steps its stage allows. Null counts as at the top.
bool isEquipmentAtMaximum(const db::EquipmentUpgrade* instance);
// Nothing to take back: no upgrade made (null counts as none).
bool isEquipmentAtZero(const db::EquipmentUpgrade* instance);

// -1, 0 or 1 by the names' byte order.
std::int32_t compareNames(const FixedName& a, const FixedName& b);
// By the sort number of each item's "r_item" record (no record sorts last), then by name:
// below 0 when a goes first.
std::int32_t compareByOrder(const FixedName& a, const FixedName& b);
// compareByOrder over bag entries, for ItemBag::sort.
std::int32_t compareEntriesByOrder(const db::ItemBagEntry& a, const db::ItemBagEntry& b);
// By the names as the player reads them: in Japanese the records' kana order first (no record
// sorts last); then the display texts (the name itself without a record) as sort keys, byte
// by byte. 0 for equal keys.
std::int32_t compareByDisplayName(const FixedName& a, const FixedName& b);
// Equipment ids' names by their pieces' item records (a name that is no piece counts as the
// empty name), by order or by display name; ties by equipment id.
std::int32_t compareEquipmentByOrder(const FixedName& a, const FixedName& b);
std::int32_t compareEquipmentByDisplayName(const FixedName& a, const FixedName& b);
// Two owned ability items by id: the higher level class first; then one with an added trait;
// then one ready to level up; then the lower level; then the higher power; else a - b.
std::int32_t compareAbilityItems(std::int32_t a, std::int32_t b);
// Ability items' names (their bag keys) by their item records' order or display names; ties
// by compareAbilityItems.
std::int32_t compareAbilitiesByOrder(const FixedName& a, const FixedName& b);
std::int32_t compareAbilitiesByDisplayName(const FixedName& a, const FixedName& b);

struct StyleColor {
    float r, g, b, a;
};
// The colour that marks style 0, 1 or 2 in lists; white for any other.
StyleColor getStyleColor(std::int32_t style);

// The shops' style page: a panel with the caption "$f_sho_mtxt_29", the window
// "$f_sho_mtxt_30" and a frame list (width 312) of the styles whose garb slot holds an item
// (9 styles once menu bit 23 is unlocked, else 3): each row the style's marked name, its value
// the style index, its colour part 1313 tinted with the style's colour; cursor on row 0. The
// caller appends the panel; list may be null.
constexpr std::int32_t kStyleRowColourPart = 1313;
GuiComponent* createStyleChoiceList(GuiMainMenuFrameList** list);

// The category icon of the kind in icon set 2: kind + 24, -1 for kind 0.
std::int32_t categoryIconIndex(std::int32_t kind);
// Kinds 1-4 as they are, others 0.
std::int32_t toEquipKind(std::int32_t kind);
// 7 gives 3, 8 gives 0, 9 gives 1, any other 2.
std::int32_t toSlotKind(std::int32_t kind);
bool hasRkPrefix(const FixedName& name);
// a = 0: true unless the language is French; any other a: a != 1.
bool isFrenchRule(std::int32_t a);

// Once the money spent reaches 100,000 (above 99,999) the trophy of it is asked for.
void checkTrophyMoney();
// The party leader is "boss" (the riding forms' names are not in the program's data, so only
// that one is told apart).
bool getMountTalkLeaderState();

FixedName defaultItemName();
FixedName defaultAbilityName();
FixedName defaultAbilityItemName();

// Kinds 1, 2, 5, 8 and 9 append "$f_obs_but_12" to the guide; other kinds nothing.
void appendEquipButtonGuide(GuiTextBuffer* buffer, std::int32_t kind);

// Shop kind 4 (the GuiManager's current shop) pays in GP, every other kind in money; without
// a GuiManager the money forms.
const char* getShopCurrencyLabel();
const char* getShopCurrencyTitle();
// The shop lists' headed bar with the goods' window, then the column titles of the price and
// the held count, appended to root.
// The shop lists' column titles over their rows, which start at kShopListX: the price's and
// the held count's windows stand at these x, each as wide as a common window.
constexpr float kShopListX = 640.0f;
constexpr float kShopPriceTitleX = 1059.0f, kShopHeldTitleX = 1170.0f, kShopColumnTitleWidth = 104.0f;
struct ShopColumnTitles {
    GuiActionObject* goods = nullptr;
    GuiActionObject* held = nullptr;
};
ShopColumnTitles appendShopColumnTitles(GuiActionObject* root);
std::int32_t getShopFunds();

// Entries of the kind's bag (its full length) whose name is empty; 0 without the party.
std::int32_t countFreeBagSlots(std::int32_t kind);
// Non-empty entries among the bag's first n: its full length while entries beyond its size
// hold items, else its current size; 0 without the party.
std::int32_t countFilledBagEntries(std::int32_t kind);
// The battle-item bag keeps a potion reachable: out is "it_potion" when an entry holds it.
// Otherwise one count leaves entry 0 (when not empty) and "it_potion" x1 goes into entry 0
// only if that emptied it; out is then the empty name.
void ensureBattleItemPotion(FixedName* out);
// The other owned ability items (the 400 stock entries of bag 5) of the same ability and level
// class; 0 for null or without the party or the ability items.
std::int32_t countOtherCopies(const db::AbilityItem* item);

// The automatic-ability text index (0 or 1) of a piece: by its equipment id, or by its
// "r_itemwp" row when the id is -1 (the row's "sAbility" and "sAbility2"). Empty (0) when it
// has none, the name is no automatic or passive ability, or index is another. The length.
std::int32_t getAutoAbilityName(char* out, std::int32_t size, std::int32_t equipmentId,
                                const std::uint8_t* weaponRecord, std::int32_t index);

// An ability's cost as the ability lists show it: -3 for a linked ability (kinds 15-21) or one
// of use class 7; else its "i17QvtCount" (-1 for the whole gauge passes as it is, and so does
// any cost without an item name); with the name of an owned ability item, the cost plus that
// item's cost adjustment (0 when the name is no ability id or the slot is empty), at least 5.
std::int32_t getAbilityCost(const db::BattleAbilityInfo& ability, const FixedName& abilityItem);

// The monster-book entry of a battle character: its book row's "sOriginalSpec"; without one
// the empty name for a name beginning with 'w', else the name with 'k' for its first letter.
// The empty name without a row (retired rows are none).
FixedName getBookEntryName(const FixedName& chara);
// A book row: 0 when retired or its entry ("sOriginalSpec") is no battle character of
// "r_bt_chspec"; 2 when that entry is analysed; else 1.
std::int32_t getBookState(const std::uint8_t* bookRow);

// The text ids of an item kind (0-9) for the menus' captions: the category name, the
// equipped-slot name and the list heading; the empty text (the heading "$f_ite_mtxt_01") for
// other kinds.
const char* getItemKindTextId(std::int32_t kind);
const char* getItemKindTextId2(std::int32_t kind);
const char* getItemKindTextId3(std::int32_t kind);

}  // namespace util
}  // namespace vireo::gui
