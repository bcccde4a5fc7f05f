/*
 * Sets up a screen that cannot take focus, with an empty frame as root.
 */
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiTitleDisplay.h>

namespace vireo::gui {

GuiTitleDisplay::GuiTitleDisplay() : GuiProduct("TitleDisplay") {
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
}

}  // namespace vireo::gui
