/*
 * Gathers text ids into a growing list on a screen that takes no focus.
 */
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiDramaticText.h>

#include <cstring>

namespace vireo::gui {

GuiDramaticText::GuiDramaticText() : GuiProduct("#dramatic") {
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
}

void GuiDramaticText::addLine(const char* textId) {
    // The bounded length keeps an unterminated id from being read past its end; null adds an empty
    // line.
    lines_.emplace_back(textId ? textId : "", textId ? strnlen(textId, FixedName::kSize) : 0);
}

}  // namespace vireo::gui
