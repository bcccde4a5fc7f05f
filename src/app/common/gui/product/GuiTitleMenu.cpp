#include <app/common/gui/product/GuiTitleMenu.h>

namespace vireo::gui {

GuiTitleMenu::GuiTitleMenu() : GuiProduct("#titlemenu") {}

}  // namespace vireo::gui
