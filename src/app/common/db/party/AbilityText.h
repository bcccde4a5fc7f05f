// The text of an automatic or passive ability as the menus show it: the ability's caption from
// the text tables with its values put in place of the caption's "%d" marks, in order. Assign
// from a 16-byte ability name first. Main thread.
#pragma once
#include <app/common/db/party/StyleParamCalc.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

class AbilityText {
public:
    // False (and nothing to format) when the name is no automatic or passive ability, or empty.
    bool assign(const FixedName& name);
    bool isValid() const { return valid_; }
    // The caption with the values in place; an invalid text writes the empty text. The length.
    std::int32_t format(char* out, std::int32_t size) const;
    const StyleEffect& effect() const { return effect_; }

private:
    StyleEffect effect_{};
    bool valid_ = false;
};

// An effect entry's caption with its values in place, as AbilityText::format writes it.
std::int32_t formatEffectText(const StyleEffect& effect, char* out, std::int32_t size);

// One of the four ability item names of a garb's "r_itemwp" row by button slot (0 circle,
// 1 cross, 2 triangle, 3 square); the empty name for another slot or a null row.
FixedName getItemAbilityName(const std::uint8_t* weaponRecord, std::int32_t slot);

// Ability ids in the style buttons' range (slots 400..463) are the special ones.
bool isSpecialAbilityId(std::int32_t abilityId);

}  // namespace vireo::db
