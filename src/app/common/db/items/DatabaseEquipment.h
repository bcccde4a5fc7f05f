// Equipment: every weapon, shield, garb and accessory the player owns, known by its id. Ids
// 0..307 hold upgradable pieces (weapons, shields), 308..615 the rest and 616..631 the
// upgradable pieces that found 0..307 full. Upgradable pieces carry an upgrade record: the
// amounts their upgrades added to five value slots, walked against the limits of the three
// "r_bt_upgrade" ranks of their family. The manager is the saved section "DbEquipMan"
// (version 4, revision 0, 18,480 bytes, big-endian; ids 616..631 are not saved). Rows come
// from "r_item", "r_itemwp", "r_bt_upgrade" and "r_item_mat". Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/SaveData.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kSheetItemWeapon = 113;
constexpr std::int32_t kSheetItemMaterial = 115;
constexpr std::int32_t kSheetUpgrade = 116;
constexpr std::int32_t kEquipmentUpgradableEnd = 308;
constexpr std::int32_t kEquipmentRegularEnd = 616;
constexpr std::int32_t kEquipmentCount = 632;
constexpr std::int32_t kEquipmentSectionSize = 18480;

// Equipment ids in a 16-byte name field: "0000000_%07x"; -1 is none.
struct EquipmentId {
    static FixedName getName(std::int32_t id);
    // An empty name, or a first number other than 0, gives -1.
    static std::int32_t fromName(const FixedName& name);
};

struct EquipmentEntry {
    static constexpr std::uint8_t kWorn = 0x1;
    static constexpr std::uint8_t kInStyle = 0x8;

    FixedName name{};  // empty = free
    std::uint8_t flags = 0;
    std::uint8_t flags2 = 0;
    std::uint16_t word = 0;
    const std::uint8_t* itemRecord = nullptr;   // "r_item", re-resolved
    const std::uint8_t* equipRecord = nullptr;  // "r_itemwp", re-resolved
};

struct EquipmentRefund {
    FixedName material{};
    std::int32_t count = 0;
};

// The value one status kind reads from an "r_itemwp" row (0 for a kind without a field).
std::int32_t equipmentKindValue(const std::uint8_t* equipRecord, std::int32_t kind);

class EquipmentUpgrade {
public:
    static constexpr std::int32_t kPositions = 7;

    void clear() { *this = EquipmentUpgrade(); }
    // Derives everything but the upgrade values and count from the piece's name.
    void deriveUpgradeData(const FixedName& name);

    bool isUpgradable() const { return (kindFlags_ & 1) == 0; }
    std::int32_t weaponKind() const { return kindFlags_ >> 1 & 0xF; }
    // Status index 0..7 of a position (-1 none) and its value slot 0..4 (-1 invalid).
    std::int32_t statusIndex(std::int32_t p) const;
    std::int32_t valueSlot(std::int32_t p) const;

    std::int32_t getBaseValue(std::int32_t p) const;
    std::int32_t getUpgradeValue(std::int32_t p) const;
    std::int32_t getValue(std::int32_t p) const;
    std::int32_t getKindValue(std::int32_t kind) const;
    std::int32_t getLimit(std::int32_t p, std::int32_t rank) const;
    std::int32_t getLimit(std::int32_t p) const { return getLimit(p, rank_); }
    std::int32_t getSteps(std::int32_t p, std::int32_t rank) const;
    std::int32_t getSteps(std::int32_t p) const { return getSteps(p, rank_); }
    std::int32_t getStepsDone(std::int32_t p) const;
    std::int32_t getCurrentRank(std::int32_t p) const;

    bool upgrade(std::int32_t p);
    bool downgrade(std::int32_t p, EquipmentRefund* refund);

    FixedName getRankAbilityName(std::int32_t i) const;
    FixedName getNextRankAbilityName(std::int32_t i) const;
    std::int32_t getRankupItemCount(std::int32_t i) const;
    std::int32_t getRankupPrice() const;
    FixedName getRankupItem(std::int32_t i) const;
    std::int32_t getUpgradeLimit() const;
    FixedName getMaterial(std::int32_t p, std::int32_t rank) const;
    std::int32_t getMaterialCount(std::int32_t p, std::int32_t rank) const;
    std::int32_t getMaterialPrice(std::int32_t p, std::int32_t rank) const;
    std::int32_t getDisplayRank() const { return isUpgradable() ? rank_ : 2; }
    std::int32_t getUpgradeCountShown() const { return isUpgradable() ? upgradeCount : 0; }
    std::int32_t getSubParam(std::int32_t i) const;
    float getBreakRate(std::int32_t attribute) const;
    static std::int32_t getUpgradeCountMax();

    std::int32_t rank() const { return rank_; }
    const std::uint8_t* equipRecord() const { return equipRecord_; }
    const std::uint8_t* baseRecord() const { return baseRecord_; }
    const std::uint8_t* rankTable(std::int32_t r) const { return r >= 0 && r < 3 ? rankTables_[r] : nullptr; }

    // Saved fields.
    std::int32_t upgradeValue[5] = {};
    std::int32_t upgradeCount = 0;

private:
    struct Walk {
        std::int32_t limit, steps;
    };
    Walk walk(std::int32_t p, std::int32_t rank, bool stopAtCurrent) const;
    std::int32_t materialValue(std::int32_t rank, std::int32_t index) const;

    const std::uint8_t* equipRecord_ = nullptr;
    const std::uint8_t* baseRecord_ = nullptr;
    const std::uint8_t* rankTables_[3] = {};
    std::uint8_t rank_ = 0;
    std::uint8_t kindFlags_ = 1;
    std::uint8_t subParams_[2] = {};
};

class DatabaseEquipmentManager : public Gf::SaveDataSerializer {
public:
    static void createInstance();  // once, every entry empty
    static DatabaseEquipmentManager* instance();
    static void destroyInstance();

    void resetForNewGame();
    void refreshRecords();
    std::int32_t addPiece(const FixedName& name);
    // The upgrade record moves with the piece; the one left at the overflow id is zeroed.
    std::int32_t moveToRegular(std::int32_t id);
    bool removePiece(std::int32_t id);
    std::int32_t findByName(const FixedName& name) const;
    void renamePiece(std::int32_t id, const FixedName& name);
    EquipmentEntry* getEntry(std::int32_t id);
    EquipmentUpgrade* getUpgrade(std::int32_t id);  // ids 0..307 and 616..631
    static bool isOverflowId(std::int32_t id) { return id > 615; }
    std::int32_t getStatusValue(std::int32_t id, std::int32_t kind);
    // The id of an upgrade record (-1 when it is none of ours).
    std::int32_t onUpgraded(const EquipmentUpgrade* record);

    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    // false (nothing changed, reported) when size is short.
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 4; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return kEquipmentSectionSize; }
    void getName(FixedName* out) override { *out = FixedName::fromText("DbEquipMan"); }

private:
    DatabaseEquipmentManager() = default;
    ~DatabaseEquipmentManager() override;
    std::int32_t firstFree(std::int32_t begin, std::int32_t end) const;
    void resolveEntry(EquipmentEntry& e, bool placeholderOnMissing) const;

    EquipmentEntry entries_[kEquipmentCount];
    EquipmentUpgrade upgrades_[kEquipmentUpgradableEnd + kEquipmentCount - kEquipmentRegularEnd];
};

}  // namespace vireo::db
