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
// The next word of the effects engine's shared generator read as a signed 32-bit n, times
// 2^-31 in double (exact), rounded to float: -1 exactly for n = -2^31, and 1 for the 64
// largest n, which single precision carries up. Before the effects engine starts the draw
// comes from the program's own generator.
float randomSignedFloat();
// The same conversion of one word (tests feed it their own words).
float signedFloatFromWord(std::uint32_t word);
// The ability's display name: the text of its "sStringResId" in the ability sheet, the name
// itself for an ability the sheet lacks or without a text id, empty for an empty name.
void setAbilityNameText(GuiString& out, const FixedName& ability);

}  // namespace vireo::gui::util
