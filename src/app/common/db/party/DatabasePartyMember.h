// One of the party manager's three member records: the member's names, its character, its 70
// base parameters and 8 equipment slots, the values the style calculation derives from them,
// HP and the second gauge with the ratios they were last set by, at most 192 learned
// abilities, the automatic abilities and a few status bytes. Each record is the saved section
// "db_ptmem%04d" (layout in PartyMemberSectionFormat.txt beside this header). The manager
// owns the three records; main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <util/lib_gf/SaveData.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kMemberEquipmentSlots = 8;
constexpr std::uint8_t kMemberKindMascot = 17;
constexpr std::uint8_t kPlacementNone = 255;
constexpr std::uint16_t kMemberCappedValueMax = 10000;
constexpr std::int32_t kMemberPointsMax = 999999;

class DatabasePartyMember : public Gf::SaveDataSerializer {
public:
    // memberFlags: bit 0 in use; the party keeps its placement in bits 1..4. A leader (bit 2)
    // takes its equipment from the current party's current style.
    static constexpr std::uint32_t kInUse = 1u << 0;
    static constexpr std::uint32_t kBattle = 1u << 1;
    static constexpr std::uint32_t kLeader = 1u << 2;
    static constexpr std::uint32_t kField = 1u << 3;
    static constexpr std::uint32_t kPartner = 1u << 4;

    static constexpr std::int32_t kParams = 70;
    static constexpr std::int32_t kLearnedMax = 192;
    static constexpr std::int32_t kAutoAbilityMax = 19;
    static constexpr std::int32_t kDerivedExtra = 6;
    static constexpr std::int32_t kSectionSize = 3129;
    static constexpr std::int32_t kSectionReserve = 3536;
    static constexpr std::uint32_t kSectionVersion = 8;

    explicit DatabasePartyMember(std::uint8_t slot = 0);
    ~DatabasePartyMember() override = default;

    // Gf::SaveDataSerializer: "db_ptmem%04d" with the slot.
    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return kSectionVersion; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return kSectionReserve; }
    void getName(FixedName* out) override;
    // The payload as bytes: kSectionSize written (-1 when capacity is short). Reading takes
    // what size holds: a short payload leaves the fields past it untouched and answers false.
    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);

    // Everything but the slot, the handle and the chara spec back to a free record.
    void reset();
    bool isInUse() const { return (memberFlags & kInUse) != 0; }

    // Learns a command ability of "r_bt_ability" or an automatic ability of "r_btautoablty"
    // (names holding "rk" are taken without the sheets); false with a report otherwise, or
    // when 192 are learned. A known name answers true and is kept once.
    bool learnAbility(const FixedName& ability);
    bool forgetAbility(const FixedName& ability);
    bool knowsAbility(const FixedName& ability) const;
    std::int32_t sortAbilities();  // by text, ascending; 1
    std::int32_t clearAbilities();  // 1
    // Copies up to capacity names; the count.
    std::int32_t getLearnedAbilities(FixedName* out, std::int32_t capacity) const;
    std::int32_t getAutoAbilities(FixedName* out, std::int32_t capacity) const;

    // Parameters 0..69 (0 and nothing stored outside). 1, 5 and 6 stop at the battle
    // constants' limits; a change recalculates while recalcEnabled is set.
    std::int32_t getParam(std::int32_t index) const;
    void setParam(std::int32_t index, std::int32_t value);
    void addToParam(std::int32_t index, std::int32_t amount);
    std::int32_t getDerived(std::int32_t index) const;  // 0 outside 0..69

    // HP within 0..derived[1]; the gauge within 0..derived[3] x 100. The ratio setters take
    // current / reference (reference 0 does nothing); a non-zero HP current never yields 0 HP.
    std::int32_t getHp() const { return hp; }
    void setHp(std::int32_t value);
    void setHpRatio(std::int32_t current, std::int32_t reference);
    std::int32_t getGauge() const { return gauge; }
    void setGauge(std::int32_t value);
    void setGaugeRatio(std::int32_t current, std::int32_t reference);
    std::int64_t getHpMax() const { return derived[1]; }
    std::int64_t getGaugeMax() const { return std::int64_t(derived[3]) * 100; }

    // Reruns the style calculation; HP and the gauge follow their kept ratios.
    void recalculate();
    // The same with HP, the gauge and their ratios kept as they are.
    void recalculateKeepingGauges();
    // Parameters, spec byte, full HP and an empty gauge from a battle chara spec; false for
    // the empty name or a spec the table lacks.
    bool applyCharaSpec(const FixedName& spec);
    // The battle chara spec, and the chara spec it names when the table has it.
    void setSecondarySpec(const FixedName& spec);
    FixedName getEffectiveBattleCharaSpec() const;
    bool resetCharaSpec() { return applyCharaSpec(getEffectiveBattleCharaSpec()); }

    // Slots 0..7 (-1 outside); the equipped mark moves from the old piece to the new one.
    void setEquipment(std::int32_t slot, std::int32_t equipmentId);
    std::int32_t getEquipment(std::int32_t slot) const;

    void addPoints(std::int32_t amount);  // stops at kMemberPointsMax
    std::int32_t getCappedValue() const { return cappedValue; }
    std::int32_t setCappedValue(std::int32_t value);  // clamped to 0..10,000; the value kept
    bool getAltName(FixedName* out) const;            // true when not empty
    void setAltName(const FixedName& value) { altName = value; }
    // Kind 1: specByte; 5: points = value; 8: setCappedValue; 9: the capped value; others 0.
    std::int32_t query(std::int32_t kind, std::int32_t value);

    // Learns every teachable command ability of "r_bt_ability" (with filter, those without
    // the reserved flag 3) and every automatic ability, then sorts; the sort's result.
    std::int32_t learnAllAbilities(bool filter);
    // For each row of the named sheet: the ability its "r_item" row names, with an ability
    // item acquired into the bag when it is not a directly learnt one; then sorts.
    void learnAbilitiesFromSheet(const FixedName& sheetName);

    // The record; the party and the manager read and write these directly.
    FixedName name{};
    FixedName charaSpec{};
    FixedName battleCharaSpec{};
    FixedName battleCharaSpecOverride{};
    FixedName learned[kLearnedMax] = {};
    std::int32_t handle = -1;
    DatabaseCharaHandle chara;
    std::uint32_t memberFlags = 0;
    std::uint16_t learnedCount = 0;
    std::uint8_t slot = 0;
    std::uint8_t specByte = 0;
    std::uint8_t partyIndex = kPlacementNone;
    // The party's placement of the member (status bytes B..E); battlePosition and
    // fieldPosition are set and read through the database API.
    std::uint8_t battleSlot = kPlacementNone;
    std::uint8_t battlePosition = kPlacementNone;
    std::uint8_t fieldSlot = kPlacementNone;
    std::uint8_t fieldPosition = kPlacementNone;
    std::uint8_t statusByteK = kPlacementNone;  // not saved
    std::uint8_t statusByteF = 1;
    std::uint8_t statusByteG = 0;
    std::uint8_t statusByteH = 0;
    std::uint8_t statusByteI = 0;  // the costume variant, set and read through the database API
    std::uint8_t statusBytesJ[2] = {};
    std::int32_t hp = 0;
    std::int32_t gauge = 0;
    std::int32_t points = 0;
    std::int32_t params[kParams] = {};
    std::int32_t equipment[kMemberEquipmentSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::uint16_t levelWordA = 0;
    std::uint16_t cappedValue = 0;
    FixedName altName{};
    std::int32_t hpRatio[2] = {};     // {current, reference}
    std::int32_t gaugeRatio[2] = {};  // {current, reference}
    std::int32_t recalcSpare = 0;
    const std::uint8_t* partyRow = nullptr;  // "r_party" row; borrowed from the loaded sheet
    std::int32_t derived[kParams] = {};
    std::int32_t derivedExtra[kDerivedExtra] = {};
    FixedName autoAbilities[kAutoAbilityMax] = {};
    std::uint8_t autoAbilityCount = 0;
    std::uint8_t recalcEnabled = 1;

    // Not saved: the style name the party shows for the member, its colour and a text the
    // filler keeps alive; recalculations run, for tests and the debug views.
    FixedName styleText{};
    std::uint8_t colour = 0;
    const char* text = nullptr;
    std::int32_t recalcCount = 0;
};

// max x current / reference, truncated; 1 instead of 0 while current is not 0.
std::int32_t memberRatio(std::int64_t max, std::int64_t current, std::int64_t reference);

}  // namespace vireo::db
