// Enemy information: what the player knows of an enemy, item by item (0..63), each hidden
// until revealed. IAugurInfo is the interface the menus read; the battle implements it for
// live characters, and AugurInfo answers it from a battle chara spec alone (the monster
// book). Every getter answers 0 (an empty name, a cleared drop) while no spec is bound.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>

#include <cstdint>

namespace vireo::db {

class IAugurInfo {
public:
    virtual ~IAugurInfo() = default;
    // item 0..63; others read false and change nothing.
    virtual bool isRevealed(std::int32_t item) const = 0;
    virtual void setRevealed(std::int32_t item, bool value) = 0;
    virtual void reveal(std::int32_t item) = 0;
    virtual void hide(std::int32_t item) = 0;
    virtual void toggle(std::int32_t item) = 0;
    // Whether the item exists for this enemy at all.
    virtual bool getParameter(std::int32_t item) const = 0;
    virtual FixedName getNameText() const = 0;
    virtual std::int32_t getSlot8() const = 0;
    virtual std::int32_t getSlot9() const = 0;
    virtual std::int32_t getSlot10() const = 0;
    virtual std::uint32_t getMaxHp() const = 0;
    virtual std::uint32_t getLevelClass() const = 0;
    virtual void getSlot13(std::int32_t* out) const = 0;
    virtual void getSlot14(std::int32_t* out) const = 0;
    virtual std::int32_t getStatusValue(std::int32_t index) const = 0;
    virtual std::int32_t getStatus(std::int32_t index) const = 0;
    // 100 minus the resistance, within 0..100.
    virtual std::int32_t getResistance(std::int32_t element) const = 0;
    virtual std::uint32_t getBreakValue(std::int32_t index) const = 0;             // 0..4
    virtual FixedName getPartSpec(std::int32_t index) const = 0;                   // 0..4
    virtual FixedName getPartName(std::int32_t index) const = 0;                   // 0..4
    virtual void getDrop(BattleCharaSpecDrop* out, std::int32_t index) const = 0;  // 0..4
};

class AugurInfo : public IAugurInfo {
public:
    static constexpr std::int32_t kItemCount = 64;
    static constexpr std::int32_t kFirstBreakItem = 51;
    static constexpr std::int32_t kFirstPartItem = 56;

    AugurInfo() = default;

    // Binds the chara spec of "r_bt_chspec", clears the mask and, when found, reveals every item
    // outside 51..55 that does not exist, so absent items never show as hidden. false when
    // the chara spec is missing.
    bool load(const FixedName& spec);
    std::uint64_t getMask() const { return mask_; }
    void setMask(std::uint64_t mask) { mask_ = mask; }
    // The record's kind byte (which battle records sort it by); 0 until its owner sets it.
    std::uint8_t getKind() const { return kind_; }
    void setKind(std::uint8_t kind) { kind_ = kind; }
    std::uint32_t getWord(std::int32_t index) const;  // 0..1; others 0
    void setWord(std::int32_t index, std::uint32_t value);

    bool isRevealed(std::int32_t item) const override;
    void setRevealed(std::int32_t item, bool value) override;
    void reveal(std::int32_t item) override { setRevealed(item, true); }
    void hide(std::int32_t item) override { setRevealed(item, false); }
    void toggle(std::int32_t item) override;
    bool getParameter(std::int32_t item) const override;
    FixedName getNameText() const override;
    std::int32_t getSlot8() const override { return -1; }
    std::int32_t getSlot9() const override { return 0; }
    std::int32_t getSlot10() const override { return 0; }
    std::uint32_t getMaxHp() const override;
    std::uint32_t getLevelClass() const override;
    void getSlot13(std::int32_t* out) const override { *out = 0; }
    void getSlot14(std::int32_t* out) const override { *out = 0; }
    std::int32_t getStatusValue(std::int32_t index) const override;
    std::int32_t getStatus(std::int32_t index) const override;
    std::int32_t getResistance(std::int32_t element) const override;
    std::uint32_t getBreakValue(std::int32_t index) const override;
    FixedName getPartSpec(std::int32_t index) const override;
    FixedName getPartName(std::int32_t index) const override;
    void getDrop(BattleCharaSpecDrop* out, std::int32_t index) const override;

private:
    std::uint64_t mask_ = 0;
    BattleCharaSpecInfo spec_;
    std::uint32_t words_[2] = {};
    std::uint8_t kind_ = 0;
};

// The enemy-information record of one kind of battle character, keyed by its character name
// and made on the first ask when "r_bt_chspec" has a row of that name; null for an empty
// name, a name the sheet lacks or when all kAugurRecordCount records are taken. Records live
// in memory only (the save data keeps none yet). Battle thread only.
constexpr std::int32_t kAugurRecordCount = 64;
AugurInfo* findAugurInfoRecord(const FixedName& spec);
// Forgets every record (a new game).
void clearAugurInfoRecords();

// The battle's maps: an item kind to its information kind (kind + 10), and a status code to
// its information code (21..35 give code - 2, 49 gives 34, 101 and 103..105 give code - 66,
// every other code 0).
std::int32_t augurItemKind(std::int32_t kind);
std::int32_t augurStatusCode(std::int32_t code);

}  // namespace vireo::db
