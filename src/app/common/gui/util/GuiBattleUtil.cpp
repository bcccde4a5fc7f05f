/*
 * Answers which battle styles are equipped, supplies random numbers in a signed unit range and
 * writes an ability's display name.
 */
#include <app/common/gui/util/GuiBattleUtil.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/gui/text/GuiString.h>
#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Vfx/Common/EffectRandom.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>

#include <cstring>

namespace vireo::gui::util {

void getBattleStyleReadiness(bool out[3], bool complete) {
    for (std::int32_t style = 0; style < 3; ++style) {
        bool ready = db::getStyleEquipmentId(style, 0) >= 0;
        if (complete) ready = ready && db::getStyleEquipmentId(style, 1) >= 0 && db::getStyleEquipmentId(style, 2) >= 0;
        out[style] = ready;
    }
}

float signedFloatFromWord(std::uint32_t word) {
    const std::int32_t n = std::int32_t(word);
    // The factor is 2^-31: the word 0x40000000 gives 0.5 and 0x80000000 gives -1. Multiplying in
    // double leaves the narrowing to float as the only rounding.
    return float(double(n) * 4.656612873077393e-10);
}

float randomSignedFloat() {
    // One generator for every effect draw: the engine's, once it exists.
    Varn::Kiva::Engine::Vfx::Common::EffectRandom* random = Varn::Kiva::Engine::Vfx::Kax::GetEffectRandom();
    return signedFloatFromWord(random ? random->Next() : Gf::randomUint());
}

// Each path writes out, so no earlier text remains. A missing row and a row without a text id both
// fall through to the ability's own name.
void setAbilityNameText(GuiString& out, const FixedName& ability) {
    if (ability.isEmpty()) {
        out.set("");
        return;
    }
    db::BattleAbilityInfo row;
    if (row.assign(ability)) {
        const FixedName text = row.getNameTextId();
        if (!text.isEmpty()) {
            // The name's characters may fill the whole array with no terminator, so the copy has
            // one extra byte that stays zero.
            char id[sizeof text.chars + 1] = {};
            std::memcpy(id, text.chars, sizeof text.chars);
            out.set(id);
            return;
        }
    }
    char literal[sizeof ability.chars + 1] = {};
    std::memcpy(literal, ability.chars, sizeof ability.chars);
    out.copyFrom(literal);
}

}  // namespace vireo::gui::util
