/*
 * Makes a screen that stores its argument and has an empty frame as root.
 */
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiTitleLogo.h>

namespace vireo::gui {

GuiTitleLogo::GuiTitleLogo(std::int32_t argument) : GuiProduct("#titlelogo"), argument_(argument) {
    setRoot(new GuiFrame());
}

}  // namespace vireo::gui
