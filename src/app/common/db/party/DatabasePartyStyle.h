// One outfit of the party's heroine: a garb (slot 0) with weapon, shield and five accessories,
// four abilities bound to the pad buttons (circle, cross, triangle, square; AbilityId values,
// -1 none), and the name the player gave it. Styles keep the pieces' style mark (bit 3) and the ability items' equipped
// mark in step, and cache their pieces' model names for the scene. A party holds sixteen and
// saves them inside its section, 110 bytes each. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kStyleEquipmentSlots = 8;
constexpr std::int32_t kStyleAbilitySlots = 4;
constexpr std::int32_t kStyleCustomNameSize = 37;  // 36 characters and a terminator
constexpr std::int32_t kStyleDisplayTextSize = 64;
constexpr std::int32_t kStyleSavedSize = 110;

class PartyStyle {
public:
    static constexpr std::uint8_t kAutoClearName = 0x1;

    PartyStyle();

    void reset();
    void fullReset();

    std::int32_t getEquipment(std::int32_t slot) const;
    std::int32_t getAbility(std::int32_t i) const;
    const FixedName& getModelName(std::int32_t slot) const;
    std::uint8_t getColour() const { return colour_; }
    void setColour(std::uint8_t c) { colour_ = c; }
    std::uint8_t getFlags() const { return flags_; }
    const FixedName& getPresetName() const { return presetName_; }
    void setPresetName(const FixedName& name) { presetName_ = name; }

    // Stores the id and its model name; the old piece keeps its style mark only while a style
    // of the current party still holds it. A new garb first drops the custom name when
    // kAutoClearName is set, then the default text is derived again.
    void setEquipment(std::int32_t slot, std::int32_t id);
    void setAbility(std::int32_t i, std::int32_t id);
    // Stores the id and leaves every mark alone (for items the caller has just made again).
    void assignAbility(std::int32_t i, std::int32_t id);
    // Exchanges two button slots; style ability items move through the ability item manager.
    void swapAbilities(std::int32_t i, std::int32_t j);
    bool hasEquipment(std::int32_t id) const;
    bool hasAbility(std::int32_t id) const;
    void removeAbility(std::int32_t id);

    // The default text clears the custom name; at most 36 characters are kept.
    void setCustomName(const char* text);
    const char* getCustomName() const { return customName_; }
    std::uint8_t getCustomLanguage() const { return customLanguage_; }
    void setAutoClearName(bool on);
    bool isAutoClearName() const { return (flags_ & kAutoClearName) != 0; }
    // The custom name in the language it was typed in, else the default text.
    std::int32_t getDisplayName(char* out, std::int32_t size) const;
    const char* getDisplayText() const { return displayText_; }

    void refreshModelNames();
    void refreshDisplayText();

    void writeSavedForm(std::uint8_t* out) const;  // kStyleSavedSize bytes
    void readSavedForm(const std::uint8_t* in);

private:
    std::int32_t equipment_[kStyleEquipmentSlots];
    std::int32_t abilities_[kStyleAbilitySlots];
    FixedName presetName_{};
    char customName_[kStyleCustomNameSize] = {};
    std::uint8_t customLanguage_ = 255;
    std::uint8_t colour_ = 0;
    std::uint8_t extra_[5] = {};
    std::uint8_t flags_ = 0;
    std::uint8_t extra2_[3] = {};
    char displayText_[kStyleDisplayTextSize] = {};
    FixedName modelNames_[kStyleEquipmentSlots] = {};
};

// A 32-bit handle or id in saved sections: its low 16 bits, then its high 16 bits, each
// big-endian.
void writeSavedId(std::uint8_t* p, std::int32_t id);
std::int32_t readSavedId(const std::uint8_t* p);

// The model name of an equipment piece: empty for none, the fallback model of a missing
// package's item, else the first text of its "r_itemwp" row.
FixedName equipmentModelName(std::int32_t id);

}  // namespace vireo::db
