/*
 * Turns an ability name into menu text in two steps: assign works out a StyleEffect from the name
 * and remembers whether that succeeded, and format writes the effect's caption with its numbers in
 * place. formatEffectText does the writing and also serves callers that already hold an effect.
 * Two small helpers read ability names from a weapon row and test an ability id by its slot.
 */
#include <app/common/db/party/AbilityText.h>

#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>

#include <cstdio>
#include <cstring>

namespace vireo::db {
namespace {
using Wp = SheetReader<ds::schema::kItemWpFields, kSheetItemWeapon>;
#define WP(name) fieldIndex(ds::schema::kItemWpFields, name)
}  // namespace

bool AbilityText::assign(const FixedName& name) {
    effect_ = StyleEffect();
    valid_ = false;
    if (name.isEmpty()) return false;
    const std::int32_t none[kStatusKindCount] = {};
    const StyleParamCalc work(none);
    valid_ = work.makeEffect(&effect_, name);
    // Drops whatever a failed makeEffect left behind, so effect() is a default StyleEffect while
    // isValid() is false.
    if (!valid_) effect_ = StyleEffect();
    return valid_;
}

std::int32_t AbilityText::format(char* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return 0;
    out[0] = '\0';
    return valid_ ? formatEffectText(effect_, out, size) : 0;
}

std::int32_t formatEffectText(const StyleEffect& effect, char* out, std::int32_t size) {
    if (out == nullptr || size <= 0) return 0;
    out[0] = '\0';
    char caption[256] = {};
    lookUpTextOrId(effect.text.c_str(), caption, sizeof caption);
    // Each "%d" takes the next value; "%%" stands for the sign itself; nothing else is a mark.
    const std::int32_t values[2] = {effect.value0, effect.value1};
    std::int32_t used = 0, next = 0;
    for (const char* p = caption; *p != '\0' && used < size - 1; ++p) {
        char piece[16] = {*p, '\0'};
        if (p[0] == '%' && p[1] == 'd') {
            // A third or later mark prints 0. Values 5 and 10 turn "+%d%%, %d" into "+5%, 10".
            std::snprintf(piece, sizeof piece, "%d", next < 2 ? values[next] : 0);
            ++next;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            ++p;
        }
        used += copyBoundedText(out + used, size - used, piece);
    }
    return used;
}

FixedName getItemAbilityName(const std::uint8_t* weaponRecord, std::int32_t slot) {
    static const std::size_t kFields[4] = {WP("sCosAbilityCir"), WP("sCosAbilityCro"), WP("sCosAbilityTri"),
                                           WP("sCosAbilitySqu")};
    // The slot indexes kFields, so it is checked before the read.
    if (weaponRecord == nullptr || slot < 0 || slot > 3) return FixedName{};
    return Wp::name(weaponRecord, kFields[slot]);
}

bool isSpecialAbilityId(std::int32_t abilityId) {
    const std::int32_t slot = AbilityId(abilityId).slot();
    return slot >= kAbilityStockEnd && slot < kAbilityStyleEnd;
}

}  // namespace vireo::db

#undef WP
