/*
 * Gives the named screen its empty root frame as soon as it is constructed.
 */
#include <app/common/gui/product/GuiGeneralProduct.h>

#include <app/common/gui/component/GuiComponent.h>

namespace vireo::gui {

GuiGeneralProduct::GuiGeneralProduct(const char* name) : GuiProduct(name) { setRoot(new GuiFrame()); }

}  // namespace vireo::gui
