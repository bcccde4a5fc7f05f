// Ability items: a battle ability carried as an item, with a level 1..10, a rolled power, an
// optional bonus passive and a Qvt cost adjustment. The manager owns every ability item of
// the game in 488 slots (0..399 the stock, 400..463 the style buttons, 464..471 temporary,
// 472..487 the stock's overflow) and is the saved section "DbAbiMan" (version 5, revision 1,
// 20,896 bytes, big-endian; slots 464..487 are not saved). Items are read from "r_item_abi"
// and grow by "r_bt_abi_grow"; the random draws (0..99) come from the program's random
// source. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/SaveData.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kSheetItemAbility = 114;
constexpr std::int32_t kSheetAbilityGrowth = 117;
constexpr std::int32_t kAbilitySlotCount = 488;
constexpr std::int32_t kAbilityStockEnd = 400;
constexpr std::int32_t kAbilityStyleEnd = 464;
constexpr std::int32_t kAbilityTemporaryEnd = 472;
constexpr std::int32_t kAbilitySectionSize = 20896;
constexpr std::int32_t kAbilityMaxLevel = 10;

// The item id that marks the placeholder ability item, and the ability it stands for.
inline constexpr FixedName placeholderAbilityItemId{"abi_zz99"};
inline constexpr FixedName placeholderAbilityName{"mgddd_dd"};

// The id of an ability item: the slot in the low 16 bits, kind 1 in the high 16; -1 none.
class AbilityId {
public:
    static constexpr std::int32_t kNone = -1;

    AbilityId() = default;
    explicit AbilityId(std::int32_t value) : value_(value) {}
    static AbilityId fromSlot(std::int32_t slot) {
        return AbilityId(std::int32_t(1u << 16 | std::uint16_t(slot)));
    }
    // Parses the text form; kind 1 gives its slot, anything else (an empty name too) none.
    static AbilityId fromName(const FixedName& name);

    std::int32_t value() const { return value_; }
    std::int32_t slot() const { return value_ == kNone ? -1 : std::int16_t(value_ & 0xFFFF); }
    bool isNone() const { return value_ == kNone; }
    void clear() { value_ = kNone; }
    // "0000001_%07x" of the slot; sixteen zero bytes for none.
    FixedName getName() const;

private:
    std::int32_t value_ = kNone;
};

class AbilityItem {
public:
    static constexpr std::uint8_t kEquipped = 0x1;

    // The ability name ("mgddd_dd" for a placeholder).
    FixedName getName() const;
    // The item name ("abi_zz99" for a placeholder); all zero for an empty slot.
    const FixedName& getItemName() const { return itemName_; }
    FixedName getBonusName() const;
    bool isEmpty() const { return itemName_.isEmpty(); }
    bool isPlaceholder() const { return placeholder_ != 0; }
    std::int32_t getLevel() const { return level_; }
    // The level less one as the menus rank it: 0 for a placeholder and at level 0.
    std::int32_t getGrade() const { return placeholder_ != 0 || level_ == 0 ? 0 : level_ - 1; }
    std::uint8_t getFlags() const { return flags_; }
    void setFlags(std::uint8_t flags) { flags_ = flags; }
    std::int32_t getCategory() const { return category_; }
    const std::uint8_t* growthRecord() const { return growth_; }
    const std::uint8_t* abilityRecord() const { return ability_; }

    // The rank-up item and count for the next level (empty / 0 with ignore, at level 0, and
    // for the name above level 4).
    FixedName getRankupItemName(bool ignore) const;
    std::int32_t getRankupItemCount(bool ignore) const;

    void setFromName(const FixedName& itemName, bool boosted);
    void assignFixed(const FixedName& itemName);
    void rollNew(const FixedName& abilityName, std::int32_t level, bool boosted);
    // false at level 10 and above and without a rank-up item for the current level.
    bool levelUp();
    // Takes the better of both; true only when the shared bonus was upgraded.
    bool compose(const AbilityItem& other);
    void makePlaceholder();
    void clear();
    // Looks the growth and ability rows up again by the ability name.
    void resolveRecords();

    std::int32_t getMaxPower() const;
    bool isMaxPower() const;
    // Its points have reached its level's threshold (the level-up's condition).
    bool isReadyToLevelUp() const { return isMaxPower(); }
    void setMaxPower();
    std::int32_t getPower() const;       // a placeholder answers the manager's value
    std::int32_t getCostAdjust() const;  // a placeholder answers the manager's
    std::int32_t getQvtCost() const;
    std::int32_t getSellPrice() const;
    std::int32_t getRankupPrice() const;
    std::int32_t getComposePrice() const;

    // Values by category. Categories 0..2 read the damage source the ability refers to
    // ("sRefDamSrc"): its power is the base value, its base break value the break value and its
    // break decrease value the break pressure. Category 3 reads the status effect the ability
    // applies ("sAutoAblStEff0") and the one that effect links to.
    std::int32_t getCategory0Power() const;  // (attack count, 1 for 0) x power + base; 0 without source
    std::int32_t getCategory1Power() const;  // the same
    std::int32_t getBreakValue() const;      // truncated; 0 when not above 0
    std::int32_t getBreakRank() const;       // 0, else 1..5 by "iBaseBreakBd1".."iBaseBreakBd4"
    std::int32_t getBreakPressure() const;
    std::int32_t getBreakPressureRank() const;  // by "iBreakPresBd1".."iBreakPresBd4"
    // Frames of the source's first script argument / 60 + power. A reference that names no
    // row falls back to the ability's second reference ("sSubRefDamSrc"); neither gives 0.
    std::int32_t getDuration() const;
    // Power plus the values of the modifiers of kind 40, type 2 of the status effect and of
    // its linked one; 0 without the effect.
    std::int32_t getEffectTotal() const;
    // (power x attack count + base) x 100 / base; 100 without source or base.
    std::int32_t getPowerPercent() const;
    // 0 the cost adjustment; 5 the power for categories 0 and 1, 6 for 2, 7..9 for 3 (else
    // 0); 10 the power percent for categories 0 and 1, else 100; any other kind 0.
    std::int32_t getValue(std::int32_t kind) const;
    // The name with its level as the menus show it (the item name without ability record);
    // flag 0 asks for the GUI's mark on an item short of its best power (no GUI text codes
    // yet, so none is added). Returns out.
    char* getDisplayName(char* out, std::int32_t size, std::int32_t flag) const;
    // The ability's information text; empty without ability record. Returns out.
    char* getInfoText(char* out, std::int32_t size) const;

    // Saved fields (the section and tests).
    struct Stored {
        FixedName itemName, abilityName, bonusName;
        std::uint8_t flags, level;
        std::int8_t costAdjust;
        std::uint8_t spare;
        std::int32_t power;
    };
    Stored stored() const;
    void restore(const Stored& s);

private:
    // The referenced damage source's row; with orSecond the second reference when the first
    // names no row.
    const std::uint8_t* damageSourceRow(bool orSecond) const;
    std::int32_t attackCount() const;

    FixedName itemName_{};
    FixedName abilityName_{};
    FixedName bonusName_{};
    std::uint8_t flags_ = 0;
    std::uint8_t level_ = 0;
    std::int8_t costAdjust_ = 0;
    std::uint8_t spare_ = 0;
    std::int32_t power_ = 0;
    const std::uint8_t* growth_ = nullptr;
    const std::uint8_t* ability_ = nullptr;
    std::int16_t category_ = 0;
    std::int16_t placeholder_ = 0;
};

// The item name of an ability's level: the unfixed "r_item_abi" rows of the ability in sheet
// order, each one of a higher level than the last taken, until the level itself is reached.
// Empty when the ability has no unfixed row.
FixedName findAbilityItemForLevel(const FixedName& abilityName, std::int32_t level);

// The display name of an ability by its name, from the battle-ability sheet: the empty text
// (false) for an empty name or one the sheet does not hold.
bool getAbilityDisplayName(const FixedName& abilityName, char* out, std::int32_t size);

class DatabaseAbilityItemManager : public Gf::SaveDataSerializer {
public:
    static void createInstance();  // once, every slot empty
    static DatabaseAbilityItemManager* instance();
    static void destroyInstance();

    AbilityItem* getItem(AbilityId id);  // null outside 0..487
    std::int32_t getPlaceholderValue() const { return placeholderValue_; }
    std::int32_t getPlaceholderCostAdjust() const { return placeholderCostAdjust_; }
    // Empties slots 0..471 (the overflow keeps its items) and reads the placeholder row again.
    void resetForNewGame();
    void resolveRecords();

    AbilityId addAbilityItem(AbilityId* out, const FixedName& itemName, bool boosted);
    AbilityId addTemporaryAbilityItem(AbilityId* out, const FixedName& itemName);
    AbilityId storeAbilityItem(AbilityId* out, AbilityId id);
    AbilityId setStyleAbilityItem(AbilityId* out, std::int32_t style, std::int32_t button,
                                  const FixedName& itemName);
    // Makes the style slot's item from the source's name (a placeholder stays one), then
    // empties the source; none for a style or button outside its range or no source.
    AbilityId equipAbilityItem(AbilityId* out, AbilityId source, std::int32_t style, std::int32_t button);
    // Each slot is made again from the other's name; placeholder marks go with their items.
    void swapAbilityItems(AbilityId a, AbilityId b);
    bool clearAbilityItem(AbilityId id);
    static bool isStyleSlot(AbilityId id);
    static bool isOverflowSlot(AbilityId id);

    // The saved form: exactly 20,896 bytes (-1 when capacity is smaller).
    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    // Revision 0 stock records re-create their items from the stored names. false (nothing
    // changed, reported) when size is short.
    bool readSavedForm(const std::uint8_t* in, std::int32_t size, std::uint32_t revision);

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 5; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return kAbilitySectionSize; }
    void getName(FixedName* out) override { *out = FixedName::fromText("DbAbiMan"); }

private:
    DatabaseAbilityItemManager() = default;
    ~DatabaseAbilityItemManager() override;
    void readPlaceholderRow();
    std::int32_t firstEmpty(std::int32_t begin, std::int32_t end) const;

    AbilityItem slots_[kAbilitySlotCount];
    std::int32_t placeholderCostAdjust_ = 0;
    std::int32_t placeholderValue_ = 0;
};

}  // namespace vireo::db
