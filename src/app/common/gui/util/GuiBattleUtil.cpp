#include <app/common/gui/util/GuiBattleUtil.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/gui/GuiString.h>

#include <cstring>

namespace vireo::gui::util {

namespace {
std::uint32_t gRandomState = 1;
}  // namespace

void getBattleStyleReadiness(bool out[3], bool complete) {
    for (std::int32_t style = 0; style < 3; ++style) {
        bool ready = db::getStyleEquipmentId(style, 0) >= 0;
        if (complete) ready = ready && db::getStyleEquipmentId(style, 1) >= 0 && db::getStyleEquipmentId(style, 2) >= 0;
        out[style] = ready;
    }
}

std::int32_t previousAvailableStyle(const bool ready[3], std::int32_t style, std::int32_t direction) {
    if (style < 0 || style > 2) return -1;
    const std::int32_t step = direction < 0 ? 2 : 1;
    for (std::int32_t k = 1; k < 3; ++k) {
        const std::int32_t candidate = (style + k * step) % 3;
        if (ready[candidate]) return candidate;
    }
    return -1;
}

float randomUnit() {
    // The C library's classic generator, kept to 31 bits.
    gRandomState = gRandomState * 1103515245u + 12345u;
    // The largest values would round up to 1 in single precision.
    const float unit = float(double(gRandomState & 0x7FFFFFFFu) / 2147483648.0);
    return unit < 1.0f ? unit : 0.99999994f;
}

void seedRandomUnit(std::uint32_t seed) { gRandomState = seed; }

void setAbilityNameText(GuiString& out, const FixedName& ability) {
    if (ability.isEmpty()) {
        out.set("");
        return;
    }
    db::BattleAbilityInfo row;
    if (row.assign(ability)) {
        const FixedName text = row.getNameTextId();
        if (!text.isEmpty()) {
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
