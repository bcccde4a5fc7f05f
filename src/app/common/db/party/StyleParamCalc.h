// A character's final battle parameters: the 70 values of its status vector computed from its
// base values, the equipment of its style and the abilities of its pieces and buttons (auto
// abilities of "r_btautoablty", passive abilities of "r_pasv_ablty" and the special abilities
// of "r_spablty" that genre counters unlock), within the battle constants' limits. It also
// lists the abilities applied and an effect entry for each. Battle characters, party members
// and the style screens each own one. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kStatusKindCount = 70;
constexpr std::int32_t kCalcSlotCount = 8;
constexpr std::int32_t kCalcGenreCount = 64;
constexpr std::int32_t kCalcAbilityMax = 19;
constexpr std::int32_t kCalcSpecialMax = 12;
constexpr std::int32_t kCalcExtraWords = 6;
constexpr std::int32_t kSheetPassiveAbility = 118;
constexpr std::int32_t kSheetSpecialAbility = 119;

struct StyleEffect {
    FixedName text{};
    FixedName info{};
    std::int32_t value0 = 0;
    std::int32_t value1 = 0;
    std::int32_t source = -1;  // computation slot, 8 + button, -1 special
    std::int32_t genre = 0;
    bool negative0 = false;
    bool negative1 = false;
};

// The computation slot that a style's equipment slot 0-7 fills (-1 outside): a preview puts the
// piece it shows there.
std::int32_t equipSlotOrder(std::int32_t styleSlot);

class StyleParamCalc {
public:
    // baseValues: the owner's 70 values, kept by reference.
    explicit StyleParamCalc(const std::int32_t* baseValues);
    ~StyleParamCalc();  // gives the garb ability items back
    StyleParamCalc(const StyleParamCalc&) = delete;
    StyleParamCalc& operator=(const StyleParamCalc&) = delete;

    void begin(const std::int32_t* baseValues);
    void setSlot(std::int32_t index, std::int32_t equipmentId);
    std::int32_t getSlot(std::int32_t index) const;
    // From a style of the current party: its eight pieces through the slot order and its
    // four abilities, recomputed once.
    void loadStyle(std::int32_t style);
    // The same with the accessories of slot 4 of the three active styles in slots 2, 3, 4;
    // auto abilities of those slots are then left out.
    void loadActiveStyles(std::int32_t style);
    void loadStyleAbilities(std::int32_t style);
    void setStyleAbility(std::int32_t button, std::int32_t abilityId);
    // Items made from the garb's costume abilities stand in for the buttons' style items.
    void refreshGarbAbilities();
    void recalculate();

    void setAutoRecalc(bool on) { autoRecalc_ = on; }
    void setBoostSwitch(bool on) { boostSwitch_ = on; }
    void setActiveStyleAccessories(bool on) { activeStyleAccessories_ = on; }

    std::int32_t getValue(std::int32_t kind) const;
    std::int32_t getModifier(std::int32_t kind) const;
    std::int32_t getCounter(std::int32_t genre) const;
    std::int32_t getSpecialRank(std::int32_t genre) const;
    std::int32_t getEffectCount() const { return effectCount_; }
    const StyleEffect* getEffect(std::int32_t i) const;
    std::int32_t getFirstSpecialEffect() const { return firstSpecialEffect_; }
    std::uint32_t getCopyFlags() const { return copyFlags_; }
    std::int32_t getBoostPercent() const { return boostPercent_; }
    std::int32_t getGarbAbility(std::int32_t button) const;
    // The ability id set on button 0-3 (-1 none or outside).
    std::int32_t getStyleAbility(std::int32_t button) const {
        return button >= 0 && button < 4 ? styleAbilities_[button] : -1;
    }
    std::int32_t getLimit(std::int32_t which) const;  // 0 HP, 1 attack, 2 magic, 3 gauge, 4 speed

    // The effect's text (its id when the text resources have none) followed by its two
    // values; empty past the count.
    std::int32_t getEffectText(char* out, std::int32_t size, std::int32_t i) const;
    // The same with the values whose negative mark is set negated.
    std::int32_t getEffectTextSigned(char* out, std::int32_t size, std::int32_t i) const;
    std::int32_t copyAbilityNames(FixedName* out) const;
    void copyValues(std::int32_t* out) const;
    void copyExtraWords(std::int32_t* out) const;
    // The slot-4 pieces' abilities of the three active styles as auto abilities.
    std::int32_t collectAccessoryAutoAbilities(FixedName* out) const;
    // One effect entry for an ability name: false when it is neither an auto nor a passive
    // ability.
    bool makeEffect(StyleEffect* out, const FixedName& name) const;

private:
    void run(bool boosted, std::int32_t percent);
    void collect();
    void applyAbility(const FixedName& name, std::int32_t source, std::int32_t genre);
    void applySpecialAbilities();
    void applyModifiers();
    void releaseGarbAbilities();
    void addValue(std::int32_t kind, std::int64_t amount);
    bool passiveEffect(const std::uint8_t* autoRow, StyleEffect* out, std::int32_t* kind0, std::int32_t* kind1,
                       std::uint32_t* type, bool report) const;
    void maybeRecalculate();
    std::int32_t effectText(char* out, std::int32_t size, std::int32_t i, bool signedForm) const;

    const std::int32_t* base_;
    std::int32_t slots_[kCalcSlotCount];
    std::int32_t firstSpecialEffect_ = -1;
    std::int32_t extraWords_[kCalcExtraWords] = {};
    std::int32_t values_[kStatusKindCount] = {};
    std::int32_t modifiers_[kStatusKindCount] = {};
    std::int32_t counters_[kCalcGenreCount] = {};
    std::int32_t specialRanks_[kCalcGenreCount] = {};
    FixedName abilityNames_[kCalcAbilityMax] = {};
    std::int32_t abilityNameCount_ = 0;
    StyleEffect effects_[kCalcAbilityMax] = {};
    std::int32_t effectCount_ = 0;
    std::int32_t limits_[5] = {};
    std::uint32_t copyFlags_ = 0;
    bool boostActive_ = false;
    std::int32_t boostPercent_ = 100;
    bool noAccessoryAbilities_ = false;
    bool boostSwitch_ = false;
    bool activeStyleAccessories_ = false;
    std::int32_t styleAbilities_[4] = {-1, -1, -1, -1};
    std::int32_t garbAbilities_[4] = {-1, -1, -1, -1};
    bool autoRecalc_ = false;
    bool garbAbilitiesValid_ = false;
};

}  // namespace vireo::db
