/*
 * Makes a screen whose root is an empty frame, with nothing inside it.
 */
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiTitleMovieViewMenu.h>

namespace vireo::gui {

GuiTitleMovieViewMenu::GuiTitleMovieViewMenu() : GuiProduct("#novice") {
    setRoot(new GuiFrame());
}

}  // namespace vireo::gui
