// The leader's auto abilities by style: one table per style and one shared by all styles, each
// summing the arguments of its auto abilities by kind so that a query is a bit or an array
// read; with the style values the derived parameters read.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <memory>

namespace vireo::db {
class BattleAutoAbilityInfo;
}

namespace vireo::battle {

constexpr std::int32_t kAutoAbilityKindBits = 304;
constexpr std::int32_t kAutoAbilityValueCount = 292;
constexpr std::int32_t kStyleCount = 3;

struct ListedAutoAbility {
    // Bits 0-9 the kind, bit 10 the used flag.
    std::uint32_t word = 0;
    // The row's first integer argument.
    std::uint32_t extra = 0;
    // Its second integer argument (the spending thresholds' amount).
    std::uint32_t extra2 = 0;
    FixedName name;
    static constexpr std::uint32_t kUsed = 0x400;
    std::int32_t kind() const { return std::int32_t(word & 0x3ffu); }
    bool used() const { return (word & kUsed) != 0; }
};

class StyleAutoAbilityTable {
public:
    struct Sums {
        std::int16_t sum0 = 0;
        std::int16_t sum1 = 0;
    };

    // Adds one resolved row; an unbound record adds nothing.
    void addAutoAbility(const db::BattleAutoAbilityInfo& info);
    // The same from a row's values. A kind past the table (293 and up) is a data fault: it is
    // reported and not added.
    void add(std::int32_t kind, std::int32_t arg0, std::int32_t arg1, const FixedName& text, const FixedName& name);
    bool hasKind(std::int32_t kind) const;
    // Column 0 sum0, column 1 sum1; 0 for a kind past the values.
    std::int32_t getValue(std::int32_t kind, std::int32_t column) const;
    const FixedName& strongestText(std::int32_t kind) const;
    // n > 0: a fresh list of n empty items, count 0; n <= 0 changes nothing.
    void allocateList(std::int32_t capacity);
    void freeList();
    std::int32_t listCount() const { return listCount_; }
    ListedAutoAbility* listItem(std::int32_t i) { return i >= 0 && i < listCount_ ? &list_[i] : nullptr; }
    bool testExtraFlag(std::int32_t bit) const { return (extraFlags_ >> (bit & 15) & 1u) != 0; }
    void setExtraFlag(std::int32_t bit, bool on);

private:
    void setBit(std::int32_t kind) { kindBits_[kind >> 5] |= 1u << (kind & 31); }

    std::uint32_t kindBits_[(kAutoAbilityKindBits + 31) / 32] = {};
    Sums values_[kAutoAbilityValueCount] = {};
    FixedName strongestText22_;
    FixedName strongestText23_;
    std::uint16_t extraFlags_ = 0;
    std::int32_t listCount_ = 0;
    std::int32_t listCapacity_ = 0;
    std::unique_ptr<ListedAutoAbility[]> list_;
};

class BattleCharaStyleParam {
public:
    // Style s is 0..2; one outside answers 0, false or the empty name (its callers reach it
    // with the battle's current style, which is -1 without a battle).
    bool hasKind(std::int32_t kind, std::int32_t style) const;
    std::int32_t getCombinedValue(std::int32_t kind, std::int32_t column, std::int32_t style) const;
    std::int32_t getStyleValue(std::int32_t kind, std::int32_t column, std::int32_t style) const;
    std::int32_t getSharedValue(std::int32_t kind, std::int32_t column) const;
    // The style table's strongest text for kinds 22 and 23, the empty name otherwise.
    FixedName getStrongestText(std::int32_t kind, std::int32_t style) const;
    std::int32_t getCombinedListCount(std::int32_t style) const;
    // The style's items, then the shared ones; null at or past the combined count.
    ListedAutoAbility* getCombinedListItem(std::int32_t style, std::int32_t index);
    std::int32_t getStyleParamA(std::int32_t style) const { return validStyle(style) ? styleParamA[style] : 0; }
    std::int32_t getStyleParamB(std::int32_t style) const { return validStyle(style) ? styleParamB[style] : 0; }
    std::int32_t getStyleParamC(std::int32_t style) const { return validStyle(style) ? styleParamC[style] : 0; }
    // Clears the used flag of every combined item of that kind in the style.
    void rearmKind(std::int32_t kind, std::int32_t style);

    static bool validStyle(std::int32_t style) { return style >= 0 && style < kStyleCount; }

    StyleAutoAbilityTable styleTable[kStyleCount];
    StyleAutoAbilityTable sharedTable;
    std::int32_t styleParamA[kStyleCount] = {};
    std::int32_t styleParamB[kStyleCount] = {};
    std::int32_t styleParamC[kStyleCount] = {};
};

// What the leader's set is built from, gathered from the party data by the set-up: the
// member's learned names (abilities and auto abilities mixed), each style's auto-ability names
// and its three style values (parameters 5, 6 and 8), and the auto abilities of the three
// styles' slot-4 equipment.
struct StyleAutoAbilitySource {
    static constexpr std::int32_t kLearnedMax = 192;
    static constexpr std::int32_t kStyleNamesMax = 19;
    const FixedName* learned = nullptr;
    std::int32_t learnedCount = 0;
    const FixedName* styleNames[kStyleCount] = {};
    std::int32_t styleNameCounts[kStyleCount] = {};
    std::int32_t styleValues[kStyleCount][3] = {};
    const FixedName* sharedNames = nullptr;
    std::int32_t sharedCount = 0;
};

// Fills the set: the member's auto abilities go into every style table, each style's own names
// into its table, the slot-4 names (kind 0 dropped) into the shared table. A name that is
// neither an ability nor an auto ability is reported and skipped.
void buildStyleAutoAbilities(BattleCharaStyleParam& set, const StyleAutoAbilitySource& source);

}  // namespace vireo::battle
