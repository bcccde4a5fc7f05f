// The battle screens' shared helpers over the party's styles and abilities, and the HUD's
// random unit. GUI thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {
class GuiString;
}

namespace vireo::gui::util {

// For styles 0-2: the style has a garb, or, with complete, a garb, a weapon and a shield.
void getBattleStyleReadiness(bool out[3], bool complete);
// The nearest other ready style before (direction < 0) or after a style, wrapping among
// 0..2; -1 when no other is ready.
std::int32_t previousAvailableStyle(const bool ready[3], std::int32_t style, std::int32_t direction);
// A 31-bit random integer over 2^31: [0, 1).
float randomUnit();
// The generator starts again from the seed (tests); unseeded it starts from 1, as the C
// library's generator does.
void seedRandomUnit(std::uint32_t seed);
// The ability's display name: the text of its "sStringResId" in the ability sheet, the name
// itself for an ability the sheet lacks or without a text id, empty for an empty name.
void setAbilityNameText(GuiString& out, const FixedName& ability);

}  // namespace vireo::gui::util
